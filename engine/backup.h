#pragma once
// Backup, restore and initialisation of the shared database, for both
// engines: SQL Server writes and reads its backup files itself (paths on the
// server's machine); the embedded SQLite file is copied by this program.

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace manudesk {

// A result with the messages to show, in order; `message` holds them one a line.
struct BackupResult : Outcome {
    QStringList messages;
    QString path; // the backup file written
};

namespace backup_texts {
inline const QString kBackupDone = QStringLiteral("数据备份成功！");
inline const QString kBackupFailed = QStringLiteral("数据备份失败！");
// After kBackupDone: the file written, as its machine names it.
inline const QString kBackupFileIs = QStringLiteral("备份文件：");
inline const QString kRestoreDone = QStringLiteral("数据还原恢复成功！");
inline const QString kRestoreFailed = QStringLiteral("数据还原恢复失败！");
inline const QString kMasterConnectFailed = QStringLiteral("数据库连接失败，无法继续执行还原恢复操作！");
inline const QString kUseMasterFailed = QStringLiteral("切换数据库失败！");
inline const QString kOfflineFailed = QStringLiteral("数据库离线操作失败！");
inline const QString kOnlineFailed = QStringLiteral("数据库重新上线操作失败！");
inline const QString kReconnectFailed = QStringLiteral("数据库重新连接失败，请通过“重新连接数据库”功能重新连接！");
inline const QString kNotOurDatabase =
    QStringLiteral("所选文件不是本系统的数据库备份文件或已经损坏，未执行恢复，当前数据保持不变！");
inline const QString kNoFolder = QStringLiteral("请先选择备份文件保存目录！");
inline const QString kNoFile = QStringLiteral("请先选择备份文件！");
inline const QString kIdentitiesFailed =
    QStringLiteral("恢复后未能调整数据表的编号序列，新登记的数据可能与已删除的数据编号相同，请立即联系管理员！");
// SQL Server reads and writes the files itself: the path is typed, there is no chooser.
inline const QString kNoServerFolder = QStringLiteral("请先填写数据库服务器上的备份文件保存目录！");
inline const QString kNoServerFile = QStringLiteral("请先填写数据库服务器上备份文件的完整路径！");
inline const QString kInitQuestion = QStringLiteral(
    "此操作将清空系统中的全部数据，如果系统中存在有用数据，请务必先备份！请三思而行，确定要继续此操作么？");
inline const QString kInitDone = QStringLiteral("系统初始化完成！");
inline const QString kInitIncomplete = QStringLiteral("系统初始化未全部完成，以下数据表未能清空：");
inline const QString kTableFailedSuffix = QStringLiteral(" 初始化失败！");
inline const QString kOnlyAdmin = QStringLiteral("对不起，只有系统管理员admin有此权限！");
} // namespace backup_texts

// --- file names -------------------------------------------------------------------

// The date and time part of a backup file name: yyyyMMddHHmmss.
QString backup_timestamp(const QDateTime &now);
// folder + separator + base + timestamp + ".bak". The separator is the one
// the folder text uses ("\" unless it only has "/"); none is doubled.
QString backup_file_name(const QString &folder, const QString &base, const QDateTime &now);

// --- SQL Server -----------------------------------------------------------------

struct BoundStatement {
    QString sql;
    QVariantList params;
};

// Paths and names travel as Unicode literals (N'…', quotes doubled): a
// parameter would reach the server in the session's code page, and master's
// may be a Latin one that has no form for a Chinese folder. The catalog is a
// quoted identifier.
QString unicode_literal(const QString &text);
BoundStatement sqlserver_backup_statement(const QString &database, const QString &path);
BoundStatement sqlserver_use_master_statement();
BoundStatement sqlserver_offline_statement(const QString &database);
BoundStatement sqlserver_restore_statement(const QString &database, const QString &path);
BoundStatement sqlserver_online_statement(const QString &database);

// Runs a statement outside any transaction and reads every result the server
// sends back (BACKUP and RESTORE report progress as informational results and
// only finish once those are read). Fails on any error.
Outcome exec_draining(const QSqlDatabase &db, const BoundStatement &statement);

// The steps of a SQL Server restore, as seen by the restore sequence.
class RestoreSession {
public:
    virtual ~RestoreSession() = default;
    // Closes the shared connection and opens one on the catalog "master";
    // a failure's message is the reason to show.
    virtual Outcome open_master() = 0;
    virtual Outcome exec(const BoundStatement &statement) = 0;
    // Closes the master connection and reopens the shared one on its catalog.
    virtual bool reopen_catalog() = 0;
    // The catalog's identity sequences before the restore, and raising the
    // restored ones to them afterwards (read_identity_sequences).
    virtual Fetched<IdentitySequences> identity_sequences() { return Fetched<IdentitySequences>::found({}); }
    virtual Outcome raise_identities(const IdentitySequences &floor)
    {
        Q_UNUSED(floor);
        return Outcome::success();
    }
};

// The restore sequence: master, use master, offline, restore, online. Every
// path out of it ends with the shared connection back on the catalog. The
// identity sequences read before it are restored over the file's older ones,
// so no identity is handed out twice; a restore that cannot read them does
// not start.
BackupResult run_sqlserver_restore(RestoreSession &session, const QString &database, const QString &path);

// --- embedded SQLite -------------------------------------------------------------

// A consistent copy of the live database, written to `target` (replaced when
// it exists only after the copy is complete).
Outcome sqlite_backup_to(const QSqlDatabase &live, const QString &target);
// Checks a candidate backup file: it opens, passes the integrity check and
// carries every table of this system. The message says why not.
Outcome sqlite_check_backup(const QString &file);
// Replaces the live data with the checked file's data through the online
// backup of the engine: one write transaction on the live file, which every
// other connection to it sees as an ordinary change. The identity sequences
// of the live data are carried over into the restored data (never lowered).
// The live data stays as it was when the file is refused or the copy fails.
BackupResult sqlite_restore_from(const QSqlDatabase &live, const QString &file);

// --- on the shared connection, either engine ----------------------------------------

// Backup into a folder (server-side for SQL Server); the file name is made
// from the catalog (or the embedded file's name) and the time.
BackupResult backup_database(const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
// Restore from a file (server-side for SQL Server). After a restore the
// signed-in state is read again from the restored data (account, data key,
// system texts, commission rule), as the login and the start-up read it.
BackupResult restore_database(const QString &file);

// The folder a backup goes to when none was chosen: the desktop (the home
// folder when there is none).
QString default_backup_folder();
// Where the restore's file dialog starts: the folder of this run's last
// backup, else the default backup folder.
QString restore_start_folder();
// True when backups go through SQL Server (paths on the server's machine).
bool backup_on_server();
// What 数据恢复's box starts with: on SQL Server the server-side path of this
// run's last backup (typing it in full is what the box asks for); empty else.
QString restore_file_proposal();

// --- initialisation -------------------------------------------------------------------

// The tables the initialisation empties, in order.
const QStringList &initialisation_tables();

// `message` is the closing message.
struct InitialisationResult : Outcome {
    QStringList failed; // tables whose delete failed
};

using InitialisationProgress = std::function<void(int done, int total)>;
// Empties each table by its own statement, going on after a failure.
InitialisationResult initialise_tables(const QSqlDatabase &db, const InitialisationProgress &progress = {});

} // namespace manudesk
