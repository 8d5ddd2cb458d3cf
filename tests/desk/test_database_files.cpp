// The embedded database file as the user meets it: the connection check
// opens it as it is used and refuses a folder or file the user cannot write,
// with the reason; the login tells a database it cannot read from a wrong
// password; SQLite's reasons reach the user in Chinese; the database, its
// -wal/-shm and its backups are owner-only; a backup or restore that fails on
// its file names the file and leaves the connection as it was.
//
// Root passes every folder and file right, so the refusals are tried with
// the rights of an ordinary user (uid and gid 65534), and every case first
// proves that this user really lacks (or has) the right it is about.

#include "desk/connection_dialog.h"
#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/backup.h"
#include "engine/connection.h"
#include "engine/db.h"
#include "engine/login.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace manudesk;

namespace {

constexpr uid_t kOrdinary = 65534;

// While alive, the process acts with the rights of an ordinary user (when
// it runs as root; otherwise it already is one).
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        groups_.resize(::getgroups(0, nullptr));
        if (!groups_.empty())
            ::getgroups(int(groups_.size()), groups_.data());
        switched_ = ::setgroups(0, nullptr) == 0 && ::setegid(kOrdinary) == 0 && ::seteuid(kOrdinary) == 0;
    }
    ~OrdinaryUser()
    {
        if (!switched_)
            return;
        [[maybe_unused]] const int u = ::seteuid(0);
        [[maybe_unused]] const int g = ::setegid(0);
        [[maybe_unused]] const int s = ::setgroups(groups_.size(), groups_.data());
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;
    // False when running as root and the switch failed: nothing can be proved.
    bool ok() const { return ::geteuid() != 0; }

private:
    std::vector<gid_t> groups_;
    bool switched_ = false;
};

// Hands a path to the ordinary user (only root can, and only root needs to).
bool give_to_ordinary(const QString &path)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), kOrdinary, kOrdinary) == 0;
}

bool set_mode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

int mode_of(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// As the current user: can a file be made in `folder`, can `file` be written?
bool can_create_in(const QString &folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("probe")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.remove();
    return true;
}

bool can_write(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite);
}

ConnectionParams embedded(const QString &path)
{
    ConnectionParams p;
    p.kind = DatabaseKind::Sqlite;
    p.sqlite_path = path;
    return p;
}

QString unwritable_text(const QString &path)
{
    return QStringLiteral("数据库文件（或所在文件夹）不可写入：") + QDir::toNativeSeparators(path);
}

} // namespace

class TestDatabaseFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString live_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The ordinary user must reach the folders below.
        QVERIFY(set_mode(dir_.path(), 0755));
        ::umask(022);
        live_ = dir_.filePath(QStringLiteral("live.db"));
        QVERIFY(test_db::create(live_));
    }

    void cleanupTestCase() { SharedDatabase::close(); }

    // The check opens the file as the program uses it: an unwritable folder
    // (no -shm or journal can be made beside the file) and a read-only file
    // are refused with the reason, a writable one is opened and writes.
    void check_refuses_what_cannot_be_written_data()
    {
        QTest::addColumn<int>("folder_mode");
        QTest::addColumn<int>("file_mode");
        QTest::addColumn<bool>("folder_writable");
        QTest::addColumn<bool>("file_writable");
        QTest::newRow("unwritable folder") << 0555 << 0600 << false << true;
        QTest::newRow("read-only file") << 0755 << 0400 << true << false;
        QTest::newRow("writable") << 0755 << 0600 << true << true;
    }
    void check_refuses_what_cannot_be_written()
    {
        QFETCH(int, folder_mode);
        QFETCH(int, file_mode);
        QFETCH(bool, folder_writable);
        QFETCH(bool, file_writable);
        const QString folder = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("稿务.db"));
        QVERIFY(test_db::create(path));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(give_to_ordinary(folder) && give_to_ordinary(path));
        QVERIFY(set_mode(path, mode_t(file_mode)) && set_mode(folder, mode_t(folder_mode)));

        Outcome opened;
        {
            OrdinaryUser user;
            QVERIFY(user.ok());
            // Not vacuous: the user really has exactly these rights.
            QCOMPARE(can_create_in(folder), folder_writable);
            QCOMPARE(can_write(path), file_writable);
            opened = connect_database(embedded(path));
            if (opened) {
                QVERIFY(SharedDatabase::is_open());
                QVERIFY(
                    test_db::exec(QStringLiteral("UPDATE [系统配置表] SET [使用单位] = ?"), {QStringLiteral("甲")}));
            }
            SharedDatabase::close();
        }
        set_mode(folder, 0755);
        if (folder_writable && file_writable) {
            QVERIFY2(opened.ok, qPrintable(opened.message));
        } else {
            QVERIFY(!opened.ok);
            QCOMPARE(opened.message, unwritable_text(path));
            QVERIFY(!SharedDatabase::is_open());
            // Nothing was left beside the file.
            QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        }
    }

    // A new file, chosen in the dialog's file chooser, in a folder the user
    // cannot write: said before the administrator password is asked for,
    // and nothing is made.
    void new_file_in_an_unwritable_folder()
    {
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
        const QString folder = dir_.filePath(QStringLiteral("closed_new"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(set_mode(folder, 0555));
        const QString path = QDir(folder).filePath(QStringLiteral("new.db"));
        ConnectionDialog d;
        bool asked = false;
        d.ask_admin_password = [&asked](QWidget *) {
            asked = true;
            return QStringLiteral("pw");
        };
        // Chosen in the file chooser, not typed.
        Dialogs::queue_path(path);
        ui_driver::child<QPushButton>(d, QStringLiteral("按钮_选择文件"))->click();
        QCOMPARE(ui_driver::child<QLineEdit>(d, QStringLiteral("编辑框_服务器地址"))->text(),
                 QDir::toNativeSeparators(path));
        Dialogs::clear_shown();
        {
            OrdinaryUser user;
            QVERIFY(user.ok());
            QVERIFY(!can_create_in(folder));
            Dialogs::queue_answer(true); // create it here
            ui_driver::child<QPushButton>(d, QStringLiteral("按钮_连接"))->click();
        }
        QVERIFY(!asked);
        QCOMPARE(Dialogs::shown_texts().size(), 2);
        QCOMPARE(Dialogs::shown_texts().at(1), QStringLiteral("数据库创建失败：") + unwritable_text(path));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(d.end(), ConnectionDialogEnd::Closed);
    }

    // A database error is never a wrong password.
    void login_says_the_database_cannot_be_read()
    {
        const QString connection = QStringLiteral("no_tables");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(dir_.filePath(QStringLiteral("empty.db")));
            QVERIFY(db.open());
            for (const QString &user : {QStringLiteral("admin"), QStringLiteral("YG0001")}) {
                AppState state;
                const Outcome o = sign_in(db, user, QStringLiteral("pw"), state);
                QVERIFY(!o.ok);
                QVERIFY2(o.message.startsWith(QStringLiteral("数据库无法读取")), qPrintable(o.message));
                QVERIFY(!state.signed_in);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    void sqlite_reasons_in_chinese_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("CANTOPEN") << "unable to open database file"
                                  << "无法打开数据库文件";
        QTest::newRow("READONLY") << "attempt to write a readonly database"
                                  << "数据库只读";
        QTest::newRow("BUSY") << "database is locked"
                              << "数据库正被其他用户或程序占用";
        QTest::newRow("CORRUPT") << "database disk image is malformed"
                                 << "数据库文件已损坏";
        QTest::newRow("FULL") << "database or disk is full"
                              << "磁盘空间已满";
        QTest::newRow("NOTADB") << "file is not a database"
                                << "该文件不是数据库文件";
    }
    void sqlite_reasons_in_chinese()
    {
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        const QString shown = sqlite_text_for_user(english + QStringLiteral(" Unable to execute statement"));
        QVERIFY2(shown.startsWith(chinese), qPrintable(shown));
        // The original stays as the detail.
        QVERIFY(shown.contains(english));
        QCOMPARE(sqlite_text_for_user(QStringLiteral("no such table: x")), QStringLiteral("no such table: x"));
    }

    // A real failure of the engine as a statement reports it.
    void statement_failure_in_chinese()
    {
        const QString connection = QStringLiteral("not_a_database");
        const QString path = dir_.filePath(QStringLiteral("text.db"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            Sql q(db);
            QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")));
            QVERIFY2(q.error_text().contains(QStringLiteral("该文件不是数据库文件")), qPrintable(q.error_text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // The database, its -wal and -shm and its backups are owner-only.
    void files_are_owner_only()
    {
        QCOMPARE(mode_of(live_), 0600);
        QVERIFY(test_db::open_shared(live_));
        QVERIFY(test_db::exec(QStringLiteral("UPDATE [系统配置表] SET [使用单位] = ?"), {QStringLiteral("乙")}));
        QCOMPARE(mode_of(live_ + QStringLiteral("-wal")), 0600);
        QCOMPARE(mode_of(live_ + QStringLiteral("-shm")), 0600);
        const QString folder = dir_.filePath(QStringLiteral("backups"));
        const BackupResult r = backup_database(folder);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(mode_of(r.path), 0600);
    }

    // A backup or restore that fails on its file names it and why; the
    // connection stays open (a file that cannot be made is not a lost
    // connection).
    void failed_backup_keeps_the_connection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder in the way of a file") << "blocked";
        QTest::newRow("unwritable folder") << "unwritable";
        QTest::newRow("unreadable restore file") << "unreadable";
        QTest::newRow("missing restore file") << "missing";
    }
    void failed_backup_keeps_the_connection()
    {
        QFETCH(QString, kind);
        QVERIFY(test_db::open_shared(live_));
        test_db::sign_in_admin();
        QString named; // the file or folder the message must name
        BackupResult r;
        if (kind == QLatin1String("blocked")) {
            const QString file = dir_.filePath(QStringLiteral("plain.txt"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            named = QDir::toNativeSeparators(file + QStringLiteral("/sub"));
            r = backup_database(named);
        } else if (kind == QLatin1String("unwritable")) {
            const QString folder = dir_.filePath(QStringLiteral("closed"));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(set_mode(folder, 0555));
            named = QDir::toNativeSeparators(folder);
            OrdinaryUser user;
            QVERIFY(user.ok());
            QVERIFY(!can_create_in(folder));
            r = backup_database(folder);
        } else if (kind == QLatin1String("unreadable")) {
            const QString file = dir_.filePath(QStringLiteral("secret.bak"));
            QVERIFY(QFile::copy(live_, file));
            QVERIFY(set_mode(file, 0600));
            named = QDir::toNativeSeparators(file);
            OrdinaryUser user;
            QVERIFY(user.ok());
            QVERIFY(!QFile(file).open(QIODevice::ReadOnly));
            r = restore_database(file);
        } else {
            named = QDir::toNativeSeparators(dir_.filePath(QStringLiteral("gone.bak")));
            r = restore_database(named);
        }
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(named), qPrintable(r.message));
        QVERIFY2(!r.message.contains(QStringLiteral("连接已断开")), qPrintable(r.message));
        // The user's own names and words: no working file, no system English.
        QVERIFY2(!r.message.contains(QStringLiteral(".part")), qPrintable(r.message));
        for (const char *system : {"denied", "Permission", "No such", "Not a directory"})
            QVERIFY2(!r.message.contains(QLatin1String(system)), qPrintable(r.message));
        QVERIFY(SharedDatabase::is_open());
        QVERIFY(!SharedDatabase::marked_closed());
        QVERIFY(test_db::exec(QStringLiteral("UPDATE [系统配置表] SET [使用单位] = ?"), {QStringLiteral("丙")}));
    }
};

QTEST_MAIN(TestDatabaseFiles)
#include "test_database_files.moc"
