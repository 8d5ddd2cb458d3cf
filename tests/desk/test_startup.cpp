// Start-up paths, the constant lists, the stored connection values, the
// instance-suffix retry and the connection dialog.

#include "desk/connection_dialog.h"
#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/connection.h"
#include "engine/db.h"
#include "engine/login.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "tests/common/tds_listener.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace manudesk;
using namespace ui_driver;

// Drives the engine's start-up and connection code and the real dialogs through QtTest, with
// lambdas taking the place of windows and slow servers and Dialogs in test mode recording message
// texts and handing out queued answers. Settings files, app_state() and the SharedDatabase
// connection are shared by the whole process, so init() clears them before a test touches them.
// Slots ending in _data fill a table, and the slot of the same name runs once per row. Most
// connection checks look at both the reported outcome and what was left on disk, since a refused
// attempt must leave no stored values.
Q_DECLARE_METATYPE(ConnectionDialogEnd)
Q_DECLARE_METATYPE(LoginWindowEnd)
Q_DECLARE_METATYPE(StartupResult)
Q_DECLARE_METATYPE(manudesk::ConnectionParams)

namespace {
// Mixes Chinese and ASCII characters, so the shared database is created with a password that is
// not plain ASCII. The sign-in checks further down use databases with passwords of their own.
const QString kAdminPassword = QStringLiteral("管理员-pw");

// QFile::remove() just returns false for a file that is not there, and the result is ignored, so
// this can run before any settings have been written. Both files must go: one holds the stored
// connection, the other the FTP section.
void remove_settings()
{
    QFile::remove(settings_path(kSysdataIni));
    QFile::remove(settings_path(kMainIni));
}
} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase() first, init()
// before each test function and each data row, and cleanupTestCase() last. The temporary folder
// lives as long as this object, so files made by one test are still there for later ones; tests
// therefore use file names of their own.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set once in initTestCase() and then opened or copied by several tests. A test that adds rows
    // to it has to take them out again, because the file is not rebuilt between tests.
    QString good_db_;

    // Only fills in the kind and the path and leaves server, user and password at their defaults.
    // The path is not looked at, so it may name a file that does not exist.
    ConnectionParams embedded(const QString &path)
    {
        ConnectionParams p;
        p.kind = DatabaseKind::Sqlite;
        p.sqlite_path = path;
        return p;
    }

private slots:
    // The order matters: the standard paths and dialogs are switched to test mode before anything
    // is written or shown, so that no real user folder is used and no message box blocks the run.
    // A failed QVERIFY here stops the remaining tests from running.
    void initTestCase()
    {
        // Resources linked in from a static library are not registered by Qt on its own, so this
        // has to come before any code that reads them.
        Q_INIT_RESOURCE(resources);
        QStandardPaths::setTestModeEnabled(true);
        Dialogs::set_test_mode(true);
        good_db_ = dir_.filePath("good.db");
        QVERIFY(test_db::create(good_db_, kAdminPassword));
    }

    // Also runs before each data row. Clearing the recorded messages lets tests compare the whole
    // list exactly, and removing the settings makes stored_connection_exists() start out false.
    void init()
    {
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
        remove_settings();
        app_state().reset();
        SharedDatabase::close();
    }

    // The connection is closed while the temporary folder still exists; dir_ deletes the folder
    // when the test object is destroyed, and some platforms refuse to delete a file that is still
    // open.
    void cleanupTestCase()
    {
        remove_settings();
        SharedDatabase::close();
    }

    // ---- the constant lists ----

    void column_lists_match_the_schema()
    {
        // The counts are written out so that adding or dropping a column has to be a deliberate
        // change here too. The set comparison catches duplicates: 68 names with one repeated give
        // a set of 67 and fail.
        const struct {
            QString table;
            const QStringList &columns;
            int count;
        } lists[] = {{QStringLiteral("文章信息表"), article_columns(), 68},
                     {QStringLiteral("合作期刊信息表"), journal_columns(), 37}};
        for (const auto &l : lists) {
            const TableDef *table = schema_table(l.table);
            QVERIFY(table);
            QCOMPARE(l.columns.size(), l.count);
            QCOMPARE(QSet<QString>(l.columns.begin(), l.columns.end()).size(), l.count);
            // Starts at -1 so that position 0 is accepted for the first column. Positions must
            // rise strictly but may leave gaps: 0, 1, 3 passes, while 0, 3, 1 fails at the last
            // step because 1 is not above 3.
            int last = -1;
            for (const QString &c : l.columns) {
                const int at = table->column_index(c);
                QVERIFY2(at >= 0, qPrintable(l.table + ": " + c));
                QVERIFY2(at > last, qPrintable(QStringLiteral("out of table order: ") + c));
                last = at;
            }
        }
        // The number column carries its table name while its neighbours do not, which keeps it
        // unambiguous when a query joins another table that has a column of the same name.
        QVERIFY(article_list_columns().startsWith(QStringLiteral("[文章ID],[文章信息表].[文章编号],[作者姓名],")));
        QVERIFY(article_list_columns().endsWith(QStringLiteral(",[处理情况],[文章备注]")));
        QVERIFY(journal_list_columns().startsWith(QStringLiteral("[期刊ID],[合作期刊信息表].[期刊编号],[期刊名称],")));

        // Search fields are manuscript columns; totals are money columns of some table.
        QCOMPARE(search_field_names().size(), 25);
        // Together with the size check, the two ends catch a list that was reordered or shifted,
        // which the membership loop below would not notice.
        QCOMPARE(search_field_names().first(), QStringLiteral("文章编号"));
        QCOMPARE(search_field_names().last(), QStringLiteral("文章备注"));
        for (const QString &c : search_field_names())
            QVERIFY2(article_columns().contains(c), qPrintable(c));
        // One of the two names below is the beginning of the other. contains() on a string list
        // compares whole entries, so both have to be present on their own.
        QCOMPARE(money_total_columns().size(), 23);
        QVERIFY(money_total_columns().contains(QStringLiteral("应收款")));
        QVERIFY(money_total_columns().contains(QStringLiteral("应收款合计")));
    }

    // ---- start-up paths ----

    void startup_paths_data()
    {
        QTest::addColumn<QString>("stored"); // "", "good", "missing"
        // The enum values travel as lists of int, and one is taken from the front each time the
        // matching window opens. An empty list means that window should not open at all.
        QTest::addColumn<QList<int>>("dialog_ends");
        QTest::addColumn<QList<int>>("login_ends");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<StartupResult>("result");

        using C = ConnectionDialogEnd;
        using L = LoginWindowEnd;
        // Lets the rows name the enumerators while the column stores plain ints, the type QFETCH
        // asks for later.
        auto d = [](std::initializer_list<C> l) {
            QList<int> o;
            for (C c : l)
                o << int(c);
            return o;
        };
        auto g = [](std::initializer_list<L> l) {
            QList<int> o;
            for (L c : l)
                o << int(c);
            return o;
        };

        // With nothing stored there is nothing to try, so no notice is expected and the dialog
        // comes first.
        QTest::newRow("no settings file")
            << "" << d({C::Connected}) << g({L::SignedIn}) << "dialog,login" << StartupResult::SignedIn;
        QTest::newRow("stored values that work")
            << "good" << d({}) << g({L::SignedIn}) << "notice,login" << StartupResult::SignedIn;
        // The failed attempt shows its notice and then falls through to the dialog; the login
        // follows only once the dialog reports Connected.
        QTest::newRow("stored values that fail")
            << "missing" << d({C::Connected}) << g({L::SignedIn}) << "notice,dialog,login" << StartupResult::SignedIn;
        QTest::newRow("dialog cancelled") << "" << d({C::Exit}) << g({}) << "dialog" << StartupResult::Exit;
        QTest::newRow("login cancelled") << "good" << d({}) << g({L::Exit}) << "notice,login" << StartupResult::Exit;
        // Closed means the window went away without a choice and counts as an illegal login,
        // whereas Exit in the rows above is a deliberate cancel and ends the run without that
        // warning. The same split applies to the login window.
        QTest::newRow("dialog closed without login")
            << "" << d({C::Closed}) << g({}) << "dialog" << StartupResult::IllegalLogin;
        QTest::newRow("login closed without login")
            << "good" << d({}) << g({L::Closed}) << "notice,login" << StartupResult::IllegalLogin;
        // The first login window sends the user back, the dialog reports Connected, and the second
        // login window signs in. The stored values are not tried again, so "notice" appears only
        // once in the expected calls.
        QTest::newRow("back to the dialog, then signed in")
            << "good" << d({C::Connected}) << g({L::BackToConnection, L::SignedIn}) << "notice,login,dialog,login"
            << StartupResult::SignedIn;
    }

    // Each hook appends its name to one list, so the joined text gives both which windows opened
    // and in what order. The connect hook is left unset, so stored values go through the engine's
    // own connecting code against real files.
    void startup_paths()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, dialog_ends);
        QFETCH(QList<int>, login_ends);
        QFETCH(QString, calls);
        QFETCH(StartupResult, result);

        // For an empty value nothing is written, and init() has already removed the settings,
        // which gives the "no settings file" case. No test creates gone.db, so it is missing
        // whenever this row runs.
        if (stored == "good")
            QVERIFY(write_stored_connection(embedded(good_db_)));
        else if (stored == "missing")
            QVERIFY(write_stored_connection(embedded(dir_.filePath("gone.db"))));

        QStringList seen;
        QStringList warned;
        StartupHooks hooks;
        hooks.warn = [&](const QString &text) { warned << text; };
        hooks.show_notice = [&] { seen << "notice"; };
        hooks.hide_notice = [] {};
        // Only reports an outcome and opens no database, so this test covers the order of steps
        // and not what the dialog does.
        hooks.connection_dialog = [&] {
            seen << "dialog";
            // takeFirst() must not be called on an empty list. An unexpected extra call therefore
            // answers Closed, and the extra entry in the call list makes the comparison below
            // fail.
            return ConnectionDialogEnd(dialog_ends.isEmpty() ? int(ConnectionDialogEnd::Closed)
                                                             : dialog_ends.takeFirst());
        };
        hooks.login_window = [&] {
            seen << "login";
            const auto end =
                LoginWindowEnd(login_ends.isEmpty() ? int(LoginWindowEnd::Closed) : login_ends.takeFirst());
            if (end == LoginWindowEnd::SignedIn) {
                // A staff member whose name is empty: still a login.
                app_state().signed_in = true;
                app_state().current_user_number = "YG0001";
                app_state().current_user_name.clear();
            }
            return end;
        };

        QCOMPARE(run_startup(hooks), result);
        QCOMPARE(seen.join(','), calls);
        // The list is searched rather than compared as a whole, because a failed stored connection
        // can add a warning of its own. The check works both ways: the text must appear for
        // IllegalLogin and must be absent for SignedIn and Exit.
        const bool illegal = warned.contains(kIllegalLoginText);
        QCOMPARE(illegal, result == StartupResult::IllegalLogin);
        if (stored == "missing")
            QVERIFY(!QFile::exists(dir_.filePath("gone.db"))); // not created by the attempt
    }

    // Calls finish_startup() twice on an open database: first with an empty rule table and no FTP
    // settings, then with both filled in. The second call shows that values are read afresh and
    // not kept from the first.
    void finish_loads_rule_and_ftp_settings()
    {
        QVERIFY(connect_database(embedded(good_db_)));
        // A dummy entry, so that the empty cache seen afterwards proves finish_startup() clears
        // it.
        app_state().counterparty_account_cache << "x";
        finish_startup();
        QVERIFY(app_state().counterparty_account_cache.isEmpty());
        QCOMPARE(app_state().commission_rule.提成方式, QString()); // empty table
        QCOMPARE(app_state().ftp_settings.port, 0);

        QVERIFY(exec_sql(SharedDatabase::db(),
                         "INSERT INTO [员工文稿提成规则表] ([提成方式],[基数来源],[提成百分比]) VALUES (?,?,?)",
                         {"比例提成", "文稿总价", 12.5}));
        // The FTP values have to be enciphered with this same password and kCipherFtp, or
        // finish_startup() could not turn them back into the plain texts compared below.
        const QString pw = config_cipher_password();
        const QString main = settings_path(kMainIni);
        // "shift" is written as plain text and comes back as name_conversion 1. The other four are
        // enciphered, the port included: it is stored as the text "2121" and must come back as the
        // number 2121.
        QVERIFY(ini_write(main, "FTP", "shift", "1"));
        QVERIFY(ini_write(main, "FTP", "IP", encipher_text("10.0.0.5", pw, kCipherFtp)));
        QVERIFY(ini_write(main, "FTP", "port", encipher_text("2121", pw, kCipherFtp)));
        QVERIFY(ini_write(main, "FTP", "username", encipher_text("up", pw, kCipherFtp)));
        // The semicolon starts a comment in many ini readers, so this value shows that such
        // characters survive storing and reading.
        QVERIFY(ini_write(main, "FTP", "userpw", encipher_text("p;w}", pw, kCipherFtp)));
        finish_startup();
        QCOMPARE(app_state().commission_rule.提成方式, QStringLiteral("比例提成"));
        QCOMPARE(app_state().commission_rule.基数来源, QStringLiteral("文稿总价"));
        QCOMPARE(app_state().commission_rule.提成百分比, 12.5);
        const FtpSettings &f = app_state().ftp_settings;
        QCOMPARE(f.name_conversion, 1);
        QCOMPARE(f.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(f.port, 2121);
        QCOMPARE(f.user, QStringLiteral("up"));
        QCOMPARE(f.password, QStringLiteral("p;w}"));
        // Leaves the shared database with an empty rule table again, the state in which this test
        // found it.
        QVERIFY(exec_sql(SharedDatabase::db(), "DELETE FROM [员工文稿提成规则表]"));
    }

    // ---- stored values and connecting ----

    void stored_values_are_enciphered_round_trip_data()
    {
        // A struct can be a test column only because it is registered with Q_DECLARE_METATYPE at
        // the top of the file.
        QTest::addColumn<ConnectionParams>("params");
        ConnectionParams server;
        server.kind = DatabaseKind::SqlServer;
        server.server = "db-host\\SQLEXPRESS";
        // Long enough that the enciphered text cannot contain them by chance.
        server.user = "manudesk_operator";
        // Contains the characters that separate, close and assign values in connection strings and
        // ini files, so a missing escape on writing or reading would change it.
        server.password = "p;a}ss=word-2024";
        QTest::newRow("sql server") << server;
        // The file need not exist, since the values are only stored and read back. The folder name
        // is outside ASCII to check the text encoding as well.
        QTest::newRow("embedded") << embedded("/data/目录/manudesk.db");
    }

    // Checks the values twice: once through read_stored_connection(), and once in the raw file,
    // where the section name must be readable and the values must not.
    void stored_values_are_enciphered_round_trip()
    {
        QFETCH(ConnectionParams, params);
        QVERIFY(!stored_connection_exists());
        QVERIFY(write_stored_connection(params));
        QVERIFY(stored_connection_exists());
        const ConnectionParams back = read_stored_connection();
        QCOMPARE(int(back.kind), int(params.kind));
        QCOMPARE(back.sqlite_path, params.sqlite_path);
        QCOMPARE(back.server, params.server);
        QCOMPARE(back.user, params.user);
        QCOMPARE(back.password, params.password);

        QFile f(settings_path(kSysdataIni));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(kDatabaseSection));
        // Any text contains the empty string, so the fields a kind leaves unset have to be skipped
        // or the check would fail for no reason. The server row skips the path; the embedded row
        // skips server, user and password.
        for (const QString &secret : {params.server, params.user, params.password, params.sqlite_path})
            if (!secret.isEmpty())
                QVERIFY2(!text.contains(secret), qPrintable(secret));
        // Masks out everything except reading by group and others, then compares with an empty
        // set. A file with mode 0600 passes and one with 0644 fails; the owner's own bits play no
        // part.
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void embedded_connect_refuses_missing_and_foreign_files()
    {
        // SQLite by default creates a file that is not there when it opens one, so a mistyped path
        // could silently become a new, empty database. The file must still be missing after the
        // attempt.
        const QString missing = dir_.filePath("nothing.db");
        QVERIFY(!connect_database(embedded(missing)));
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!SharedDatabase::is_open());

        // A valid SQLite file with somebody else's table. It is made through open_connection(),
        // which accepts a new file, while connect_database() below must turn the same file down.
        const QString foreign = dir_.filePath("foreign.db");
        {
            ConnectionParams p = embedded(foreign);
            QVERIFY(open_connection("foreign", p));
            QVERIFY(exec_sql(QSqlDatabase::database("foreign"), "CREATE TABLE t (x)"));
            QSqlDatabase::database("foreign").close();
        }
        // Comes after the connection is closed and no QSqlDatabase object for that name is left;
        // otherwise Qt warns that the connection is still in use.
        QSqlDatabase::removeDatabase("foreign");
        QVERIFY(!connect_database(embedded(foreign)));
        QVERIFY(!SharedDatabase::is_open());

        QVERIFY(connect_database(embedded(good_db_)));
        QVERIFY(SharedDatabase::is_open());
        SharedDatabase::close();
        // Takes no parameters, so after close() it has to find the connection values from the
        // earlier successful connect by itself.
        QVERIFY(reconnect_database());
        QVERIFY(SharedDatabase::is_open());
    }

    // The rule behind the rows: an exact, case-sensitive suffix on the host part is removed, and
    // otherwise one is added. The host part ends at the first comma, so a port stays at the end.
    void sqlexpress_toggle_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("toggled");
        QTest::newRow("appended") << "10.0.0.2"
                                  << "10.0.0.2\\SQLEXPRESS";
        QTest::newRow("removed") << "db\\SQLEXPRESS"
                                 << "db";
        QTest::newRow("lower case is not the suffix") << "db\\sqlexpress"
                                                      << "db\\sqlexpress\\SQLEXPRESS";
        // Empty input has no special case and gives the bare suffix; refusing an empty server name
        // is left to the dialog.
        QTest::newRow("empty") << ""
                               << "\\SQLEXPRESS";
        // The suffix goes in front of the comma. Appended at the very end, it would become part of
        // the port instead of the host name.
        QTest::newRow("host,port appended") << "10.0.0.5,1499"
                                            << "10.0.0.5\\SQLEXPRESS,1499";
        QTest::newRow("host,port removed") << "db\\SQLEXPRESS,1499"
                                           << "db,1499";
        // Everything from the comma on is carried over unchanged, including the space.
        QTest::newRow("host, port keeps its space") << "db, 1499"
                                                    << "db\\SQLEXPRESS, 1499";
    }

    void sqlexpress_toggle()
    {
        QFETCH(QString, server);
        QFETCH(QString, toggled);
        QCOMPARE(toggle_sqlexpress(server), toggled);
    }

    // "tried" lists the addresses in the order the connector saw them, and "kept" is what the
    // parameters hold afterwards.
    void retry_with_toggled_address_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("works"); // the one address that connects, "" none
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("tried");
        QTest::addColumn<QString>("kept");
        QTest::newRow("suffix added") << "srv"
                                      << "srv\\SQLEXPRESS" << true << "srv|srv\\SQLEXPRESS"
                                      << "srv\\SQLEXPRESS";
        QTest::newRow("suffix removed") << "srv\\SQLEXPRESS"
                                        << "srv" << true << "srv\\SQLEXPRESS|srv"
                                        << "srv";
        QTest::newRow("first try works") << "srv"
                                         << "srv" << true << "srv"
                                         << "srv";
        QTest::newRow("port stays a port") << "srv,1433"
                                           << "srv\\SQLEXPRESS,1433" << true << "srv,1433|srv\\SQLEXPRESS,1433"
                                           << "srv\\SQLEXPRESS,1433";
        // The lower-case ending is not recognised, so the retry adds a second suffix instead of
        // going to "srv". Neither attempt matches, and the parameters keep the toggled address
        // even though connecting failed.
        QTest::newRow("lower-case suffix gets another")
            << "srv\\sqlexpress"
            << "srv" << false << "srv\\sqlexpress|srv\\sqlexpress\\SQLEXPRESS"
            << "srv\\sqlexpress\\SQLEXPRESS";
    }

    // The connector accepts exactly one address and records each one it is given. The parameters
    // are passed by pointer because a retry changes the server in place, which is how the caller
    // learns which address to store.
    void retry_with_toggled_address()
    {
        QFETCH(QString, typed);
        QFETCH(QString, works);
        QFETCH(bool, ok);
        QFETCH(QString, tried);
        QFETCH(QString, kept);
        ConnectionParams p;
        p.kind = DatabaseKind::SqlServer;
        p.server = typed;
        QStringList seen;
        const bool result = connect_with_retry(&p, [&](const ConnectionParams &q) {
            seen << q.server;
            return q.server == works;
        });
        QCOMPARE(result, ok);
        QCOMPARE(seen.join('|'), tried);
        QCOMPARE(p.server, kept);
    }

    // For an embedded database the address is a file path, where an instance suffix has no
    // meaning, so one failure is final.
    void embedded_kind_is_not_retried()
    {
        ConnectionParams p = embedded("x.db");
        int calls = 0;
        QVERIFY(!connect_with_retry(&p, [&](const ConnectionParams &) {
            ++calls;
            return false;
        }));
        QCOMPARE(calls, 1);
    }

    // ---- the connection dialog ----

    void dialog_checks_in_order_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // All three fields are empty here as well, yet only the help message is expected, which
        // shows that the open help text is checked before any field.
        QTest::newRow("help shown") << true << ""
                                    << ""
                                    << ""
                                    << "请先关闭数据库接接帮助说明";
        QTest::newRow("no server") << false << ""
                                   << "sa"
                                   << "pw"
                                   << "请填写服务器名称或IP地址！";
        QTest::newRow("no user") << false << "srv"
                                 << ""
                                 << "pw"
                                 << "请填写数据库用户名！";
        QTest::newRow("no password") << false << "srv"
                                     << "sa"
                                     << ""
                                     << "请填写数据库密码！";
        // The only row that gets past the field checks and reaches the connector, which refuses
        // both the typed and the toggled address.
        QTest::newRow("fails twice") << false << "srv"
                                     << "sa"
                                     << "pw"
                                     << "数据库连接失败，请检查相关设置是否正确。";
    }

    // Fills in the form, clicks connect and expects exactly one message, so a failing check must
    // end the click before the next check adds a text of its own.
    void dialog_checks_in_order()
    {
        QFETCH(bool, help);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);

        ConnectionDialog d;
        int attempts = 0;
        d.connector = [&](const ConnectionParams &) {
            ++attempts;
            return false;
        };
        // Index 1 is the server kind. The default, index 0, is the embedded kind, which takes a
        // file path and has its user field disabled.
        child<QComboBox>(d, "组合框_数据库类型")->setCurrentIndex(1);
        child<QLineEdit>(d, "编辑框_服务器地址")->setText(server);
        child<QLineEdit>(d, "编辑框_数据库用户名")->setText(user);
        child<QLineEdit>(d, "编辑框_数据库密码")->setText(password);
        if (help) {
            child<QPushButton>(d, "按钮_帮助")->click();
            QCOMPARE(child<QPushButton>(d, "按钮_帮助")->text(), QStringLiteral("关闭帮助"));
            auto *box = d.findChild<QPlainTextEdit *>("编辑框1");
            QVERIFY(box);
            QVERIFY(box->toPlainText().contains("SQLEXPRESS"));
        }
        child<QPushButton>(d, "按钮_连接")->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{message});
        // Two attempts for a failed connection, "srv" and then "srv\SQLEXPRESS"; none when a check
        // stopped the click first.
        QCOMPARE(attempts, message.startsWith("数据库连接失败") ? 2 : 0);
        QCOMPARE(d.end(), ConnectionDialogEnd::Closed);
        QVERIFY(!stored_connection_exists());
        if (help) {
            child<QPushButton>(d, "按钮_帮助")->click();
            QCOMPARE(child<QPushButton>(d, "按钮_帮助")->text(), QStringLiteral("显示帮助"));
        }
    }

    // Files the dialog refuses are only read: no WAL switch, no -wal/-shm
    // beside them, no header written into an empty file.
    void dialog_leaves_a_refused_file_unchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("other program's database") << "foreign";
        // The file header remembers WAL mode, so even opening such a file for reading can make
        // SQLite put -wal and -shm files next to it.
        QTest::newRow("other program's database in WAL mode") << "foreign-wal";
        // SQLite treats a file of zero length as a valid, empty database, so an ordinary open
        // would succeed.
        QTest::newRow("empty file") << "empty";
        QTest::newRow("text file") << "text";
        // Has all the right tables, so a check on table names alone would accept it.
        QTest::newRow("our tables under another program's id") << "other-id";
    }

    // Prepares a file, takes a snapshot of its bytes and its folder, lets the dialog refuse it,
    // and compares both again.
    void dialog_leaves_a_refused_file_unchanged()
    {
        QFETCH(QString, kind);
        // One folder per row, so that the listing shows nothing but this database and whatever
        // SQLite might add beside it.
        const QString folder = dir_.filePath("refused-" + kind);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/data.db";
        // Opening for writing is enough to create the file; the "empty" row writes nothing into
        // it.
        if (kind == "empty" || kind == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "text")
                f.write("not a database at all, but longer than a header would be ...........................\n");
        } else if (kind == "other-id") {
            QVERIFY(QFile::copy(good_db_, path));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-id");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The application id is a number in the SQLite file header. Changing it leaves the
            // tables as they were, so it is what sets this copy apart from the accepted database.
            QVERIFY(exec_sql(db, "PRAGMA application_id = 1234"));
            db.close();
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kind);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            if (kind == "foreign-wal")
                QCOMPARE(query_scalar(db, "PRAGMA journal_mode=WAL").toString(), QString("wal"));
            QVERIFY(exec_sql(db, "CREATE TABLE notes (x TEXT)"));
            QVERIFY(exec_sql(db, "INSERT INTO notes VALUES ('kept')"));
            // When the last connection closes, SQLite folds the -wal file into the database and
            // deletes it. The folder check below relies on this.
            db.close();
        }
        // The QSqlDatabase objects above have left their scope by now, as removal requires.
        // Removing a name that was never added does nothing, so both calls can run for every row.
        QSqlDatabase::removeDatabase(kind);
        QSqlDatabase::removeDatabase("other-id");
        auto bytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        };
        const QByteArray before = bytes();
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Confirms the starting point: a -wal file left over from the preparation would otherwise
        // look as if the dialog had made it.
        QCOMPARE(files, QStringList{"data.db"});

        ConnectionDialog d;
        // The kind is left at its default, embedded, where this same field holds the file path.
        child<QLineEdit>(d, "编辑框_服务器地址")->setText(QDir::toNativeSeparators(path));
        child<QPushButton>(d, "按钮_连接")->click();
        // The refusal says why.
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{"数据库连接失败，请检查相关设置是否正确。\n该文件不是本系统的数据库。"});
        QCOMPARE(d.end(), ConnectionDialogEnd::Closed);
        QVERIFY(!SharedDatabase::is_open());
        QVERIFY(!stored_connection_exists());
        QCOMPARE(bytes(), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        // The guard is refused the same way.
        QVERIFY(!SharedDatabase::ensure_open());
        // Compared a second time because ensure_open() is a separate attempt to open the file and
        // could have changed it on its own.
        QCOMPARE(bytes(), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    }

    // A server attempt and its retry run on a worker thread: the GUI thread
    // keeps processing events, the notice shows, the dialog takes no input.
    void dialog_server_attempt_keeps_the_gui_responsive()
    {
        ConnectionDialog d;
        d.show();
        QThread *const gui = QThread::currentThread();
        // Counted up by the timer on the GUI thread and read by the connector on the worker
        // thread, so the counters both sides use are atomic. The string list cannot be, and has a
        // mutex instead.
        std::atomic<int> ticks{0};
        std::atomic<int> attempts{0};
        std::atomic<int> ticks_during_attempts{0};
        std::atomic<bool> on_gui_thread{false};
        QStringList tried;
        QMutex tried_mutex;
        d.connector = [&](const ConnectionParams &p) {
            ++attempts;
            if (QThread::currentThread() == gui)
                on_gui_thread = true;
            {
                QMutexLocker lock(&tried_mutex);
                tried << p.server;
            }
            // The timer fires about every 10 ms, so a 400 ms wait allows roughly 40 ticks while
            // the GUI thread is free, and none if the wait blocks it. The test only asks for more
            // than 0, so a slow machine does not fail it.
            const int before = ticks;
            QThread::msleep(400); // a server that takes its time to answer
            ticks_during_attempts += ticks - before;
            return p.server == "srv\\SQLEXPRESS,1433";
        };
        // Plain bools are enough here: only the timer's handler sets them, on the GUI thread, and
        // the checks read them on that same thread.
        bool notice_seen = false, dialog_took_input = false;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            // Until the first attempt has started there may be no notice yet, and the clicks below
            // would reach a dialog that is still allowed to take input.
            if (attempts == 0)
                return;
            auto *n = d.findChild<ConnectingNotice *>();
            if (n && n->isVisible())
                notice_seen = true;
            // The notice is modal; clicks and closes meanwhile do nothing.
            child<QPushButton>(d, "按钮_连接")->click();
            // If one of these clicks got through, it would leave a trace: cancel asks a question,
            // which would show up in the recorded texts, and help changes the caption of its
            // button. Both are checked at the end.
            child<QPushButton>(d, "按钮_取消")->click();
            child<QPushButton>(d, "按钮_帮助")->click();
            // The order of the conditions matters: close() is only tried while the notice exists
            // and is the active modal widget, and a return value of true would mean the dialog had
            // accepted being closed.
            if (!n || QApplication::activeModalWidget() != n || d.close())
                dialog_took_input = true;
        });
        timer.start();
        child<QComboBox>(d, "组合框_数据库类型")->setCurrentIndex(1);
        child<QLineEdit>(d, "编辑框_服务器地址")->setText("srv,1433");
        child<QLineEdit>(d, "编辑框_数据库用户名")->setText("sa");
        child<QLineEdit>(d, "编辑框_数据库密码")->setText("pw");
        // Returns only after both attempts are over, yet events are processed meanwhile, which is
        // how the timer can act during the click.
        child<QPushButton>(d, "按钮_连接")->click();
        timer.stop();

        QVERIFY(!on_gui_thread);
        QCOMPARE(int(attempts), 2);
        QCOMPARE(tried.join('|'), QString("srv,1433|srv\\SQLEXPRESS,1433"));
        QVERIFY2(ticks_during_attempts > 0, "the GUI thread stood still during the attempt");
        QVERIFY(notice_seen);
        QVERIFY(!dialog_took_input);
        QVERIFY(d.findChild<ConnectingNotice *>() == nullptr);
        QCOMPARE(child<QPushButton>(d, "按钮_帮助")->text(), QStringLiteral("显示帮助"));
        QVERIFY(Dialogs::shown_texts().isEmpty());
        QCOMPARE(d.end(), ConnectionDialogEnd::Connected);
        // The stored address is the one that answered on the retry, not the "srv,1433" that was
        // typed.
        QCOMPARE(read_stored_connection().server, QString("srv\\SQLEXPRESS,1433"));
    }

    void startup_server_attempt_runs_in_the_background()
    {
        ConnectionParams server;
        server.kind = DatabaseKind::SqlServer;
        server.server = "srv";
        server.user = "sa";
        server.password = "pw";
        QVERIFY(write_stored_connection(server));
        QThread *const gui = QThread::currentThread();
        std::atomic<int> ticks{0};
        std::atomic<int> ticks_during_attempt{0};
        // Starts as true so that the test also fails if the connector is never called. The worker
        // writes it, and it is read only after run_startup() has returned.
        bool on_gui_thread = true;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start();
        StartupHooks hooks;
        // Replaces the real connecting step with a slow one that accepts the stored address at
        // once, so no retry is involved.
        hooks.connect = [&](const ConnectionParams &p) {
            on_gui_thread = QThread::currentThread() == gui;
            const int before = ticks;
            QThread::msleep(400);
            ticks_during_attempt += ticks - before;
            return p.server == "srv";
        };
        QStringList seen;
        hooks.connection_dialog = [&] {
            seen << "dialog";
            return ConnectionDialogEnd::Exit;
        };
        hooks.login_window = [&] {
            seen << "login";
            return LoginWindowEnd::Exit;
        };
        QCOMPARE(run_startup(hooks), StartupResult::Exit);
        timer.stop();
        // The attempt succeeded, so the login window opens directly; an entry from the dialog
        // would mean the result of the worker had been lost.
        QCOMPARE(seen, QStringList{"login"});
        QVERIFY(!on_gui_thread);
        QVERIFY(ticks_during_attempt > 0);
    }

    // ---- SQL Server refusals, through the real driver against a capture listener ----

    void dialog_says_why_a_server_refused_data()
    {
        QTest::addColumn<QString>("collation");
        QTest::addColumn<QString>("typed_password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("reason");
        // The number of login requests the listener recorded. It tells an attempt the server
        // turned down from one that ended before any login was sent.
        QTest::addColumn<int>("logins");
        // Every failure is tried under the other name (here the same listener:
        // FreeTDS goes by the port); the first reason comes first.
        QTest::newRow("latin1 catalog") << "latin1" << tds_fixture::kPassword << true << QString(kSqlServerCollation)
                                        << 2;
        QTest::newRow("wrong password") << "chinese"
                                        << "wrong-pw" << true << "数据库服务器拒绝了登录" << 2;
        // A value in braces ends at the closing brace in an ODBC connection string, so "};" inside
        // a password would cut it short. It is refused before anything is sent, hence 0 logins.
        QTest::newRow("password that cannot be sent") << "chinese"
                                                      << "a};b" << true << "数据库密码中不能含有“};”" << 0;
        QTest::newRow("not reached") << "chinese" << tds_fixture::kPassword << false << "无法连接数据库服务器" << 0;
    }
    // No connector is set, so the click goes through the real driver to the listener, which has to
    // stay alive until its requests have been counted.
    void dialog_says_why_a_server_refused()
    {
        QFETCH(QString, collation);
        QFETCH(QString, typed_password);
        QFETCH(bool, listening);
        QFETCH(QString, reason);
        QFETCH(int, logins);
        tds_fixture::Listener l(collation);
        QVERIFY(l.started());
        // Includes the listener's port. In the "not reached" row the listener runs all the same,
        // and its count of 0 shows that nothing went to it.
        QString server = l.params().server;
        if (!listening)
            server = QStringLiteral("127.0.0.1,1"); // a port nothing listens on
        ConnectionDialog d;
        child<QComboBox>(d, "组合框_数据库类型")->setCurrentIndex(1);
        child<QLineEdit>(d, "编辑框_服务器地址")->setText(server);
        child<QLineEdit>(d, "编辑框_数据库用户名")->setText("sa");
        child<QLineEdit>(d, "编辑框_数据库密码")->setText(typed_password);
        child<QPushButton>(d, "按钮_连接")->click();
        QCOMPARE(d.end() == ConnectionDialogEnd::Connected, false);
        const QStringList shown = Dialogs::shown_texts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith("数据库连接失败，请检查相关设置是否正确。\n"), qPrintable(shown.first()));
        // Has to be checked before the positions are compared: indexOf() gives -1 for a missing
        // text, and -1 would count as coming first.
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        // The reason about the address as typed, then the retry's.
        QVERIFY2(shown.first().indexOf(reason) < shown.first().indexOf("以“127.0.0.1\\SQLEXPRESS,"),
                 qPrintable(shown.first()));
        int seen = 0;
        // Each match adds 1. With the typed and the toggled address both reaching this listener, a
        // refused login is seen twice.
        for (const QJsonObject &r : l.requests())
            seen += r.value("type") == "login";
        QCOMPARE(seen, logins);
        QVERIFY(!stored_connection_exists());
    }

    // The same refusal, this time from stored values at start-up: the right server with a wrong
    // password, again through the real driver.
    void startup_says_why_the_stored_server_refused()
    {
        tds_fixture::Listener l;
        QVERIFY(l.started());
        QVERIFY(write_stored_connection(l.params(QStringLiteral("wrong-pw"))));
        StartupHooks hooks;
        QStringList warned;
        hooks.warn = [&](const QString &text) { warned << text; };
        QStringList seen;
        hooks.connection_dialog = [&] {
            // Records how many warnings had been given when the dialog opened, so "dialog:1"
            // proves both the order and that there was a single warning.
            seen << "dialog:" + QString::number(warned.size());
            return ConnectionDialogEnd::Exit;
        };
        hooks.login_window = [&] {
            seen << "login";
            return LoginWindowEnd::Exit;
        };
        QCOMPARE(run_startup(hooks), StartupResult::Exit);
        // Told before the dialog opens.
        QCOMPARE(seen, QStringList{"dialog:1"});
        QVERIFY2(warned.first().contains("数据库服务器拒绝了登录"), qPrintable(warned.first()));
        SharedDatabase::release();
    }

    // The connector turns down "srv" and accepts only the toggled form, so this checks that the
    // successful retry, not the typed text, is what gets stored and offered next time.
    void dialog_stores_the_address_that_connected()
    {
        ConnectionDialog d;
        d.connector = [](const ConnectionParams &p) { return p.server == "srv\\SQLEXPRESS"; };
        child<QComboBox>(d, "组合框_数据库类型")->setCurrentIndex(1);
        child<QLineEdit>(d, "编辑框_服务器地址")->setText("srv");
        child<QLineEdit>(d, "编辑框_数据库用户名")->setText("sa");
        child<QLineEdit>(d, "编辑框_数据库密码")->setText("a;b}c");
        child<QPushButton>(d, "按钮_连接")->click();
        QVERIFY(Dialogs::shown_texts().isEmpty());
        QCOMPARE(d.end(), ConnectionDialogEnd::Connected);
        const ConnectionParams stored = read_stored_connection();
        QCOMPARE(int(stored.kind), int(DatabaseKind::SqlServer));
        QCOMPARE(stored.server, QStringLiteral("srv\\SQLEXPRESS"));
        QCOMPARE(stored.password, QStringLiteral("a;b}c"));

        // The next dialog opens with the stored values.
        ConnectionDialog again;
        QCOMPARE(child<QComboBox>(again, "组合框_数据库类型")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(again, "编辑框_服务器地址")->text(), QStringLiteral("srv\\SQLEXPRESS"));
        QCOMPARE(child<QLineEdit>(again, "编辑框_数据库用户名")->text(), QStringLiteral("sa"));
    }

    void dialog_creates_a_missing_embedded_file()
    {
        // The "new" folder does not exist yet, so creating the database has to create the folder
        // as well.
        const QString path = dir_.filePath("new/created.db");
        // Declining comes first on purpose: it must leave no file behind, or the second round
        // would find one and not ask.
        for (bool agree : {false, true}) {
            Dialogs::clear_shown();
            ConnectionDialog d;
            QCOMPARE(child<QComboBox>(d, "组合框_数据库类型")->currentIndex(), 0); // embedded by default
            QCOMPARE(QDir::fromNativeSeparators(child<QLineEdit>(d, "编辑框_服务器地址")->text()),
                     default_database_path());
            QVERIFY(!child<QLineEdit>(d, "编辑框_数据库用户名")->isEnabled());
            int asked = 0;
            // Takes the place of the password prompt and counts its calls; it may be asked only
            // after the user has agreed to create the file.
            d.ask_admin_password = [&](QWidget *) {
                ++asked;
                return QStringLiteral("new-admin");
            };
            child<QLineEdit>(d, "编辑框_服务器地址")->setText(QDir::toNativeSeparators(path));
            // Queued before the click, because the question is asked and answered while click() is
            // still running.
            Dialogs::queue_answer(agree);
            child<QPushButton>(d, "按钮_连接")->click();
            QCOMPARE(Dialogs::shown().size(), 1);
            QVERIFY(Dialogs::shown().first().text.startsWith("数据库文件不存在"));
            QCOMPARE(asked, agree ? 1 : 0);
            QCOMPARE(QFile::exists(path), agree);
            QCOMPARE(d.end(), agree ? ConnectionDialogEnd::Connected : ConnectionDialogEnd::Closed);
        }
        QVERIFY(SharedDatabase::is_open());
        const ConnectionParams stored = read_stored_connection();
        QCOMPARE(int(stored.kind), int(DatabaseKind::Sqlite));
        QCOMPARE(stored.sqlite_path, QFileInfo(path).absoluteFilePath());
        // The administrator signs in with the password chosen at creation.
        AppState state;
        // Signs in on a local AppState, so the shared one stays untouched.
        QVERIFY(sign_in(SharedDatabase::db(), "admin", "new-admin", state).ok);
    }

    void dialog_offers_an_administrator_for_an_empty_account_table()
    {
        const QString path = dir_.filePath("no-admin.db");
        QVERIFY(test_db::create(path, "first"));
        QVERIFY(connect_database(embedded(path)));
        // Turns a complete database into one without any administrator. It is then closed, so that
        // the dialog has to open the file itself.
        QVERIFY(exec_sql(SharedDatabase::db(), "DELETE FROM [管理员表]"));
        SharedDatabase::close();

        ConnectionDialog d;
        // Captured by reference, so the prompt can give an empty password at first and a real one
        // later in the same dialog.
        QString typed;
        d.ask_admin_password = [&typed](QWidget *) { return typed; };
        child<QLineEdit>(d, "编辑框_服务器地址")->setText(path);
        const QString question = QStringLiteral("数据库中还没有管理员账号，是否现在设置管理员(admin)的密码？");
        // Declined, or no password given: nobody could sign in, so the
        // connection is not stored and the dialog stays.
        for (bool agree : {false, true}) {
            Dialogs::clear_shown();
            Dialogs::queue_answer(agree);
            child<QPushButton>(d, "按钮_连接")->click();
            QCOMPARE(Dialogs::shown_texts().size(), 2);
            QCOMPARE(Dialogs::shown_texts().first(), question);
            QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("连接信息未保存")));
            QCOMPARE(d.end(), ConnectionDialogEnd::Closed);
            // Compares the path rather than asking whether anything is stored, which states
            // exactly what must not have been saved.
            QVERIFY(read_stored_connection().sqlite_path != QFileInfo(path).absoluteFilePath());
            QVERIFY(!SharedDatabase::is_open());
        }
        // The same dialog is used once more after two failed rounds, so those must have left it
        // able to try again.
        typed = QStringLiteral("seeded");
        Dialogs::clear_shown();
        Dialogs::queue_answer(true);
        child<QPushButton>(d, "按钮_连接")->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{question});
        QCOMPARE(d.end(), ConnectionDialogEnd::Connected);
        QCOMPARE(read_stored_connection().sqlite_path, QFileInfo(path).absoluteFilePath());
        AppState state;
        QVERIFY(sign_in(SharedDatabase::db(), "admin", "seeded", state).ok);
    }

    // The dialog is never shown. Its result starts as Rejected, so the first check means that
    // unequal entries did not accept it, and correcting the second field alone is enough to go on.
    void dialog_password_prompt_needs_two_equal_entries()
    {
        AdminPasswordDialog d;
        auto *first = child<QLineEdit>(d, "编辑框_管理员密码");
        auto *second = child<QLineEdit>(d, "编辑框_确认密码");
        first->setText("abc");
        second->setText("abd");
        child<QPushButton>(d, "按钮_确定")->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{"两次输入的密码不一致，请重新输入！"});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        second->setText("abc");
        child<QPushButton>(d, "按钮_确定")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.password(), QStringLiteral("abc"));
    }

    // The only ways out are the cancel button with a confirmed question or a successful
    // connection. The dialog is shown first because the checks rely on isVisible().
    void dialog_cancel_asks_and_close_is_ignored()
    {
        ConnectionDialog d;
        d.show();
        QVERIFY(!d.close()); // title bar / Alt+F4
        d.reject();          // Escape
        QVERIFY(d.isVisible());
        Dialogs::queue_answer(false);
        child<QPushButton>(d, "按钮_取消")->click();
        QVERIFY(d.isVisible());
        QCOMPARE(Dialogs::shown_texts(), QStringList{"确定要取消登录么？"});
        // The same button with the other answer: now the dialog goes away and reports Exit, which
        // run_startup() treats as a deliberate cancel.
        Dialogs::queue_answer(true);
        child<QPushButton>(d, "按钮_取消")->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.end(), ConnectionDialogEnd::Exit);
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
