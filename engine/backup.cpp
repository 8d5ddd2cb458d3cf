#include "engine/backup.h"

#include "engine/app_state.h"
#include "engine/list_query.h"
#include "engine/login.h"
#include "engine/schema.h"
#include "engine/settings.h"
#include "engine/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

namespace manudesk {

// --- file names -------------------------------------------------------------------

QString backup_timestamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString backup_file_name(const QString &folder, const QString &base, const QDateTime &now)
{
    const QString sep = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\')) ? QStringLiteral("/")
                                                                                                 : QStringLiteral("\\");
    QString dir = folder;
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    return dir + sep + base + backup_timestamp(now) + QStringLiteral(".bak");
}

// --- SQL Server -----------------------------------------------------------------

QString unicode_literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("N'") + quoted + QLatin1Char('\'');
}

BoundStatement sqlserver_backup_statement(const QString &database, const QString &path)
{
    return {QStringLiteral("BACKUP DATABASE %1 TO DISK = %2\r\n"
                           "WITH NOFORMAT, NOINIT, NAME = %3, SKIP, NOREWIND, NOUNLOAD, STATS = 10\r\n")
                .arg(quote_identifier(database), unicode_literal(path),
                     unicode_literal(database + QStringLiteral("-完整 数据库 备份"))),
            {}};
}

BoundStatement sqlserver_use_master_statement()
{
    return {QStringLiteral("USE [master]\r\n"), {}};
}

BoundStatement sqlserver_offline_statement(const QString &database)
{
    return {
        QStringLiteral("ALTER DATABASE %1\r\nSET OFFLINE WITH ROLLBACK IMMEDIATE\r\n").arg(quote_identifier(database)),
        {}};
}

BoundStatement sqlserver_restore_statement(const QString &database, const QString &path)
{
    return {QStringLiteral("RESTORE DATABASE %1 FROM DISK = %2 WITH FILE = 1, NOUNLOAD, REPLACE, STATS = 10\r\n")
                .arg(quote_identifier(database), unicode_literal(path)),
            {}};
}

BoundStatement sqlserver_online_statement(const QString &database)
{
    return {QStringLiteral("ALTER DATABASE %1 SET ONLINE").arg(quote_identifier(database)), {}};
}

Outcome exec_draining(const QSqlDatabase &db, const BoundStatement &statement)
{
    // Drained here rather than through Sql: an error may come in any result.
    check_no_open_query(db, statement.sql);
    // A path the server's code page cannot hold would name another file.
    for (const QVariant &v : statement.params) {
        const QString c = v.metaType().id() == QMetaType::QString
                            ? first_unstorable_char(v.toString(), storage_code_page(db))
                            : QString();
        if (!c.isEmpty())
            return Outcome::refused(unstorable_text_message(v.toString(), c));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(statement.sql);
    if (ok) {
        for (const QVariant &v : statement.params)
            q.addBindValue(v);
        ok = q.exec();
    }
    // An error may also arrive in one of the later results.
    while (ok && q.nextResult()) {
    }
    if (ok && q.lastError().type() != QSqlError::NoError)
        ok = false;
    if (!ok)
        return Outcome::failure(user_error_text(with_all_server_codes(q.lastError(), q)));
    return Outcome::success();
}

namespace {

// The messages one a line, as the window shows them.
BackupResult finished(BackupResult r)
{
    r.message = r.messages.join(QLatin1Char('\n'));
    return r;
}

} // namespace

BackupResult run_sqlserver_restore(RestoreSession &session, const QString &database, const QString &path)
{
    using namespace backup_texts;
    BackupResult r;
    r.path = path;
    // Read while the catalog still holds them: the file brings older ones.
    const Fetched<IdentitySequences> floor = session.identity_sequences();
    if (!floor.has_value()) {
        r.messages << kRestoreFailed << floor.error;
        return finished(r);
    }
    auto back_to_catalog = [&] {
        if (!session.reopen_catalog()) {
            r.messages << kReconnectFailed;
            return;
        }
        if (!r.ok)
            return;
        // The reseed needs rights of its own (README): its refusal says why.
        if (const Outcome raised = session.raise_identities(*floor); !raised) {
            r.messages << kIdentitiesFailed;
            if (!raised.message.isEmpty())
                r.messages << raised.message;
        }
    };
    // Each refusal is said with the server's reason after it, as a backup's is.
    auto said = [&r](const QString &what, const Outcome &step) {
        r.messages << what;
        if (!step.ok && !step.message.isEmpty())
            r.messages << step.message;
    };
    if (const Outcome master = session.open_master(); !master) {
        said(kMasterConnectFailed, master);
        back_to_catalog();
        return finished(r);
    }
    if (const Outcome use = session.exec(sqlserver_use_master_statement()); !use) {
        said(kUseMasterFailed, use);
        back_to_catalog();
        return finished(r);
    }
    if (const Outcome offline = session.exec(sqlserver_offline_statement(database)); !offline) {
        said(kOfflineFailed, offline);
        back_to_catalog();
        return finished(r);
    }
    const Outcome restored = session.exec(sqlserver_restore_statement(database, path));
    r.ok = restored.ok;
    said(r.ok ? kRestoreDone : kRestoreFailed, restored);
    if (const Outcome online = session.exec(sqlserver_online_statement(database)); !online)
        said(kOnlineFailed, online);
    back_to_catalog();
    return finished(r);
}

namespace {

const QString kMasterConnection = QStringLiteral("manudesk_restore_master");

class SharedRestoreSession final : public RestoreSession {
public:
    Outcome open_master() override
    {
        // Our own session must not hold the catalog while it goes offline.
        SharedDatabase::close();
        ConnectionParams p = SharedDatabase::params();
        p.database = QStringLiteral("master");
        // master has the server's collation, often a Latin one; nothing of
        // ours is stored there, and the path travels as Unicode text.
        p.check_code_page = false;
        QString error;
        if (!open_connection(kMasterConnection, p, &error))
            return Outcome::failure(error);
        return Outcome::success();
    }
    Outcome exec(const BoundStatement &statement) override
    {
        return exec_draining(QSqlDatabase::database(kMasterConnection, false), statement);
    }
    bool reopen_catalog() override
    {
        if (QSqlDatabase::contains(kMasterConnection)) {
            QSqlDatabase::database(kMasterConnection, false).close();
            QSqlDatabase::removeDatabase(kMasterConnection);
        }
        SharedDatabase::close();
        return SharedDatabase::open(SharedDatabase::params());
    }
    Fetched<IdentitySequences> identity_sequences() override
    {
        QString error;
        if (!SharedDatabase::ensure_open(&error))
            return Fetched<IdentitySequences>::failed(error);
        return read_identity_sequences(SharedDatabase::db());
    }
    Outcome raise_identities(const IdentitySequences &floor) override
    {
        return raise_identity_sequences(SharedDatabase::db(), floor);
    }
};

// --- SQLite helpers ---

// A private connection to a file, closed and removed when it goes out of scope.
class ScratchConnection {
public:
    explicit ScratchConnection(const QString &path)
        : name_(QStringLiteral("manudesk_scratch_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        opened_ = db.open();
        if (!opened_)
            error_ = db.lastError().text();
    }
    ~ScratchConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool opened() const { return opened_; }
    QString error() const { return error_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
    bool opened_ = false;
    QString error_;
};

// Checks an open candidate; *reason says why it is refused.
bool check_candidate(const QSqlDatabase &db, QString *reason)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
        if (reason)
            *reason = QStringLiteral("文件无法作为数据库读取。");
        return false;
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        if (reason)
            *reason = QStringLiteral("数据库文件已损坏：") + q.value(0).toString();
        return false;
    }
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
        if (reason)
            *reason = QStringLiteral("文件无法作为数据库读取。");
        return false;
    }
    // Files made by our own setup carry our id; files from the setup script carry none.
    const qint64 app_id = q.value(0).toLongLong();
    q.finish();
    if (app_id != 0 && app_id != kSqliteApplicationId) {
        if (reason)
            *reason = QStringLiteral("文件属于其他程序。");
        return false;
    }
    const Outcome complete = looks_like_manudesk_database(db);
    if (!complete) {
        if (reason)
            *reason = QStringLiteral("缺少数据表：") + complete.message;
        return false;
    }
    return true;
}

QString unique_path(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    for (int i = 2;; ++i) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(i).arg(info.suffix()));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

// --- embedded SQLite -------------------------------------------------------------

Outcome sqlite_backup_to(const QSqlDatabase &live, const QString &target)
{
    // A failure here is about the backup file, never about the live
    // database: it names the file and leaves the connection state alone.
    const QFileInfo info(target);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!QDir().mkpath(info.absolutePath())) {
        return Outcome::failure(QStringLiteral("无法创建目录：") + QDir::toNativeSeparators(info.absolutePath()));
    }
    // VACUUM INTO refuses an existing file unless it is empty: an empty
    // owner-only file beside the target takes the copy, then replaces it.
    const QString temp = info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    QString why;
    if (!create_owner_only_file(temp, &why))
        return Outcome::failure(QStringLiteral("备份文件无法写入：%1\n%2").arg(shown, why));
    Sql q(live);
    if (!q.exec(QStringLiteral("VACUUM INTO ?"), {temp})) {
        const QString reason = sqlite_text_for_user(q.error().text());
        QFile::remove(temp);
        return Outcome::failure(QStringLiteral("备份文件无法写入：%1\n%2").arg(shown, reason));
    }
    q.finish();
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        return Outcome::failure(QStringLiteral("无法替换文件：") + shown);
    }
    QFile moved(temp);
    if (!moved.rename(target)) {
        const QString reason = moved.errorString();
        QFile::remove(temp);
        return Outcome::failure(QStringLiteral("无法写入文件：%1\n%2").arg(shown, reason));
    }
    return Outcome::success();
}

Outcome sqlite_check_backup(const QString &file)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (!QFileInfo(file).isFile()) {
        return Outcome::failure(QStringLiteral("文件不存在：") + shown);
    }
    // Checked on a private copy, so the chosen file is never written to.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("candidate.db"));
    QFile source_file(file);
    if (!dir.isValid() || !source_file.copy(copy)) {
        return Outcome::failure(QStringLiteral("文件无法读取：%1\n%2").arg(shown, source_file.errorString()));
    }
    ScratchConnection c(copy);
    if (!c.opened()) {
        return Outcome::failure(sqlite_text_for_user(c.error()));
    }
    QString reason;
    if (!check_candidate(c.db(), &reason))
        return Outcome::failure(reason);
    return Outcome::success();
}

BackupResult sqlite_restore_from(const QSqlDatabase &live, const QString &file)
{
    using namespace backup_texts;
    BackupResult r;
    r.path = file;
    QString reason;
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (!QFileInfo(file).isFile()) {
        r.messages << kNotOurDatabase << QStringLiteral("文件不存在：") + shown;
        return finished(r);
    }
    sqlite3 *dest = sqlite_handle(live);
    if (!dest) {
        r.messages << kRestoreFailed << QStringLiteral("当前数据库未连接。");
        return finished(r);
    }

    // Everything below works on one private copy: what was checked is what is restored.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("restore.db"));
    {
        QFile source_file(file);
        if (!dir.isValid() || !source_file.copy(copy)) {
            r.messages << kRestoreFailed
                       << QStringLiteral("备份文件无法读取：%1\n%2").arg(shown, source_file.errorString());
            return finished(r);
        }
    }
    ScratchConnection source(copy);
    if (!source.opened() || !check_candidate(source.db(), &reason)) {
        r.messages << kNotOurDatabase;
        if (!source.opened())
            reason = sqlite_text_for_user(source.error());
        r.messages << (reason.isEmpty() ? shown : shown + QLatin1Char('\n') + reason);
        return finished(r);
    }
    {
        // The restored data hands out no identity the live data already
        // handed out: the live sequences go into the copy before it is copied.
        const Fetched<IdentitySequences> floor = read_identity_sequences(live);
        if (!floor.has_value()) {
            r.messages << kRestoreFailed << floor.error;
            return finished(r);
        }
        if (const Outcome raised = raise_identity_sequences(source.db(), *floor); !raised) {
            r.messages << kRestoreFailed << raised.message;
            return finished(r);
        }
    }
    {
        // A WAL destination takes only pages of its own size.
        Sql q(source.db());
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.finish();
        bool ok = false;
        const int live_page = query_scalar(live, QStringLiteral("PRAGMA page_size"), {}, &ok).toInt();
        const int source_page = query_scalar(source.db(), QStringLiteral("PRAGMA page_size")).toInt();
        if (ok && live_page > 0 && source_page != live_page) {
            if (!q.exec(QStringLiteral("PRAGMA page_size=%1").arg(live_page)) || !q.exec(QStringLiteral("VACUUM"))) {
                r.messages << kRestoreFailed << q.error_text();
                return finished(r);
            }
        }
    }
    sqlite3 *src = sqlite_handle(source.db());
    if (!src) {
        r.messages << kRestoreFailed;
        return finished(r);
    }

    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", src, "main");
    if (!backup) {
        r.messages << kRestoreFailed << sqlite_text_for_user(QString::fromUtf8(sqlite3_errmsg(dest)));
        return finished(r);
    }
    // One step for all pages: the live file changes in a single write
    // transaction. Busy readers or writers of other clients are waited for.
    int rc;
    int waits = 0;
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waits > 100)
            break;
        QThread::msleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        r.messages << kRestoreFailed << sqlite_text_for_user(QString::fromUtf8(sqlite3_errstr(rc)));
        return finished(r);
    }
    r.ok = true;
    r.messages << kRestoreDone;
    // This connection wrote every page: its kept lists are stale.
    note_database_replaced();
    return finished(r);
}

// --- on the shared connection -------------------------------------------------------

namespace {

// The folder of this run's last successful backup.
QString g_last_backup_folder;
QString g_last_backup_file;

// The restored tables hold another administrator hash, data key and
// configuration: read them as the login and the start-up did.
void reload_signed_in_state_after_restore()
{
    if (!SharedDatabase::is_open())
        return;
    AppState &state = app_state();
    reload_signed_in_state(SharedDatabase::db(), state);
    state.commission_rule = read_commission_rule(SharedDatabase::db());
}

} // namespace

QString default_backup_folder()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QDir::homePath();
    return QDir::toNativeSeparators(desktop);
}

QString restore_start_folder()
{
    return g_last_backup_folder.isEmpty() ? default_backup_folder() : g_last_backup_folder;
}

bool backup_on_server()
{
    return SharedDatabase::params().kind == DatabaseKind::SqlServer;
}

QString restore_file_proposal()
{
    return backup_on_server() ? g_last_backup_file : QString();
}

BackupResult backup_database(const QString &folder, const QDateTime &now)
{
    using namespace backup_texts;
    BackupResult r;
    if (folder.trimmed().isEmpty()) {
        r.messages << (backup_on_server() ? kNoServerFolder : kNoFolder);
        return finished(r);
    }
    QString error;
    if (!SharedDatabase::ensure_open(&error)) {
        r.messages << kBackupFailed << error;
        return finished(r);
    }
    const ConnectionParams &p = SharedDatabase::params();
    if (p.kind == DatabaseKind::SqlServer) {
        r.path = backup_file_name(folder.trimmed(), p.database, now);
        const Outcome written = exec_draining(SharedDatabase::db(), sqlserver_backup_statement(p.database, r.path));
        r.ok = written.ok;
        error = written.message;
    } else {
        const QString base = QFileInfo(p.sqlite_path).completeBaseName();
        const QDir dir(QDir::fromNativeSeparators(folder.trimmed()));
        r.path = unique_path(dir.filePath(base + backup_timestamp(now) + QStringLiteral(".bak")));
        const Outcome written = sqlite_backup_to(SharedDatabase::db(), r.path);
        r.ok = written.ok;
        error = written.message;
    }
    r.messages << (r.ok ? kBackupDone : kBackupFailed);
    if (!r.ok && !error.isEmpty())
        r.messages << error;
    if (r.ok) {
        // The restore needs the file's full path (on SQL Server, typed).
        const QString shown = p.kind == DatabaseKind::SqlServer ? r.path : QDir::toNativeSeparators(r.path);
        r.messages << kBackupFileIs + shown;
        g_last_backup_folder = folder.trimmed();
        g_last_backup_file = shown;
    }
    return finished(r);
}

BackupResult restore_database(const QString &file)
{
    using namespace backup_texts;
    if (file.trimmed().isEmpty()) {
        BackupResult r;
        r.messages << (backup_on_server() ? kNoServerFile : kNoFile);
        return finished(r);
    }
    const ConnectionParams &p = SharedDatabase::params();
    BackupResult r;
    if (p.kind == DatabaseKind::SqlServer) {
        SharedRestoreSession session;
        r = run_sqlserver_restore(session, p.database, file.trimmed());
    } else {
        QString error;
        if (!SharedDatabase::ensure_open(&error)) {
            r.messages << kRestoreFailed << error;
            return finished(r);
        }
        r = sqlite_restore_from(SharedDatabase::db(), file);
    }
    if (r.ok)
        reload_signed_in_state_after_restore();
    return finished(r);
}

// --- initialisation -------------------------------------------------------------------

const QStringList &initialisation_tables()
{
    // The last two hold rows keyed by a journal or staff number; kept, they
    // would attach themselves to the next journal or employee given that number.
    static const QStringList tables = {
        QStringLiteral("财务总账收支表"),    QStringLiteral("代写任务明细表"),   QStringLiteral("寄刊登记表"),
        QStringLiteral("期刊联系人报价表"),  QStringLiteral("期刊联系人信息表"), QStringLiteral("合作期刊信息表"),
        QStringLiteral("期刊收款账户表"),    QStringLiteral("文稿财务明细表"),   QStringLiteral("文章信息表"),
        QStringLiteral("文章转让信息表"),    QStringLiteral("下级代理信息表"),   QStringLiteral("写手信息表"),
        QStringLiteral("员工信息表"),        QStringLiteral("作者信息表"),       QStringLiteral("期刊员工自定价信息表"),
        QStringLiteral("合作期刊收录平台表")};
    return tables;
}

InitialisationResult initialise_tables(const QSqlDatabase &db, const InitialisationProgress &progress)
{
    using namespace backup_texts;
    InitialisationResult r;
    const QStringList &tables = initialisation_tables();
    for (int i = 0; i < tables.size(); ++i) {
        // One statement per table, no transaction: a table that fails keeps
        // its rows and the others are still emptied.
        if (!exec_sql(db, QStringLiteral("DELETE FROM ") + quote_identifier(tables.at(i))))
            r.failed << tables.at(i);
        if (progress)
            progress(i + 1, tables.size());
    }
    r.ok = r.failed.isEmpty();
    if (r.ok) {
        r.message = kInitDone;
    } else {
        QStringList lines{kInitIncomplete};
        for (const QString &t : r.failed)
            lines << t + kTableFailedSuffix;
        r.message = lines.join(QLatin1Char('\n'));
    }
    return r;
}

} // namespace manudesk
