// Login: the password checks and what a successful login loads, through the
// logic and through the login window driven by objectName.

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/login_window.h"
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

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

Q_DECLARE_METATYPE(LoginWindowEnd)

namespace {
// The capital A matters: refusals() types the same text with a small a and expects it to be
// refused.
const QString kAdminPassword = QStringLiteral("Adm1n;pw}");

// One staff account as the tests know it. The password is plain text here and is hashed when the
// row is inserted; rights lists the right columns set to 1, and hidden is stored as it stands.
struct Staff {
    QString number;
    QString name;
    QString password;
    QStringList rights;
    QString hidden;
};

// Tests refer to these entries by index, so new ones belong at the end. The second has an empty
// name and the third is named admin, to show that neither decides whether someone is signed in or
// is the administrator.
const Staff kStaff[] = {
    {"YG0001", "张三", "zs-pass", {"代写管理", "查看出手价"}, "[作者姓名],[联系电话]"},
    {"YG0002", "", "blank-name", {"收稿登记"}, ""},
    {"YG0003", "admin", "not-admin", {}, ""},
};
} // namespace

// Tests share one SQLite database made in initTestCase(), while the signed-in state is reset
// before each. A test that alters an account or the system texts restores them, because later ones
// compare with kStaff and the default titles.
class TestLogin : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Read once straight from the database; each kind of login has to load the same key into its
    // state.
    QString data_key_;

    // Asked for anew at each use, because the dropped-connection test replaces the shared
    // connection and a stored handle would go stale.
    QSqlDatabase db() { return SharedDatabase::db(); }

    // Types into the window and clicks 登录.
    void log_in(LoginWindow &w, const QString &number, const QString &password)
    {
        set_text(w, "编辑框_用户编号", number);
        set_text(w, "编辑框_登录密码", password);
        click(w, "图形按钮_登录");
    }

private slots:
    void initTestCase()
    {
        // Qt needs this call when a resource file is linked in from a static library; otherwise
        // its contents may not be found.
        Q_INIT_RESOURCE(resources);
        // Switches QStandardPaths to its test locations before any settings path is asked for, so
        // paths built on it stay apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(settings_path(kSysdataIni));
        const QString path = dir_.filePath("login.db");
        QVERIFY(test_db::create(path, kAdminPassword));
        QString error;
        ConnectionParams p;
        p.kind = DatabaseKind::Sqlite;
        p.sqlite_path = path;
        QVERIFY(connect_database(p));

        // Column names, placeholders and values grow together, one of each per right. They must
        // stay in step, since values are bound by position: 4 fixed columns plus one for every
        // right.
        for (const Staff &s : kStaff) {
            QString columns = "[编号],[姓名],[密码],[对其屏蔽的文稿信息项]";
            QString marks = "?,?,?,?";
            QVariantList values{s.number, s.name, hash_password(s.password), s.hidden};
            for (const QString &right : UserRights::column_names()) {
                columns += ",[" + right + "]";
                marks += ",?";
                values << (s.rights.contains(right) ? 1 : 0);
            }
            QVERIFY(exec_sql(db(), QString("INSERT INTO [员工信息表] (%1) VALUES (%2)").arg(columns, marks), values,
                             &error));
        }
        data_key_ = load_data_key(db());
        QCOMPARE(data_key_.size(), 64);
    }

    // Resetting the state keeps a login from one test out of the next. The remembered user number
    // in the settings file is left alone, so a window may open with it filled in; the tests that
    // log in overwrite both boxes.
    void init()
    {
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
        app_state().reset();
    }

    void cleanupTestCase()
    {
        QFile::remove(settings_path(kSysdataIni));
        SharedDatabase::close();
    }

    // The server dropped the connection while the window stood open: the
    // next 登录 meets the drop, reopens through the connection guard and
    // asks again, never "the connection is lost" until 数据库设置.
    void login_after_a_dropped_connection_reconnects()
    {
        // Kept so that the test can return to the SQLite database at its end.
        const ConnectionParams embedded = SharedDatabase::params();
        // The first rule cuts the connection once, at the query on the administrator table; after
        // that the second rule answers the same query with a valid hash. Only a login that
        // reconnects and repeats its query can succeed.
        tds_fixture::Listener l(
            QStringLiteral("chinese"),
            {QJsonObject{{"match", "管理员表"}, {"drop", true}, {"times", 1}},
             tds_fixture::rows("管理员表", {{"管理员密码", "text"}}, {{hash_password(kAdminPassword)}})});
        QVERIFY(l.started());
        QVERIFY(connect_database(l.params()));
        {
            LoginWindow w;
            log_in(w, "admin", kAdminPassword);
            int logins = 0;
            for (const QJsonObject &r : l.requests())
                logins += r.value("type") == "login" ? 1 : 0;
            // One login comes from connect_database() and one from the reopening. The query count
            // below is 2 for the same reason: the dropped query and its repeat.
            QCOMPARE(logins, 2);
            QCOMPARE(l.matching("管理员表").size(), 2);
            for (const QString &shown : Dialogs::shown_texts())
                QVERIFY2(!shown.contains("连接已断开"), qPrintable(shown));
            QVERIFY(SharedDatabase::is_open());
        }
        SharedDatabase::release();
        // The remaining tests need the SQLite database back as the shared connection.
        QVERIFY(connect_database(embedded));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no user") << ""
                                 << "x"
                                 << "请输入用户名称！";
        QTest::newRow("no password") << "admin"
                                     << ""
                                     << "请输入用户密码！";
        QTest::newRow("unknown user") << "YG9999"
                                      << "x"
                                      << "你输入的用户编号不存在，请重新输入！";
        // The administrator's name is case-sensitive. ADMIN is looked up as a staff number, so
        // even the right password gives the unknown-user message.
        QTest::newRow("ADMIN is not the administrator")
            << "ADMIN" << kAdminPassword << "你输入的用户编号不存在，请重新输入！";
        QTest::newRow("administrator, wrong password") << "admin"
                                                       << "adm1n;pw}"
                                                       << "密码不正确，请重新输入！";
        QTest::newRow("staff, wrong password") << "YG0001"
                                               << "ZS-PASS"
                                               << "密码不正确，请重新输入！";
        // Data rows are built after initTestCase(), so the stored hash can be read here. Typing it
        // must fail, which shows that the entry is checked against the hash and not compared with
        // the stored text.
        QTest::newRow("staff, the stored hash as password")
            << "YG0001"
            << query_scalar(SharedDatabase::db(), "SELECT [密码] FROM [员工信息表] WHERE [编号]='YG0001'").toString()
            << "密码不正确，请重新输入！";
        // Pasted into the SQL, this text would match every account and lead to the password
        // message. Bound as a value, it is just a number nobody has.
        QTest::newRow("number is bound, not pasted") << "x' OR '1'='1"
                                                     << "x"
                                                     << "你输入的用户编号不存在，请重新输入！";
    }

    // Each case expects exactly one message, a window that has not ended, and no signed-in user.
    void refusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(QString, message);
        LoginWindow w;
        log_in(w, number, password);
        QCOMPARE(Dialogs::shown_texts(), QStringList{message});
        QCOMPARE(w.end(), LoginWindowEnd::Closed);
        QVERIFY(!app_state().signed_in);
        // The typed texts stay for the next try.
        QCOMPARE(child<QLineEdit>(w, "编辑框_用户编号")->text(), number);
    }

    void administrator_signs_in()
    {
        LoginWindow w;
        QCOMPARE(child<QLabel>(w, "透明标签1")->text(), kDefaultSystemTitle + " " + kVersionText);
        QCOMPARE(app_state().using_organisation, kDefaultUsingOrganisation);
        // One second is taken off so that the comparison also holds for a login time kept in whole
        // seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        log_in(w, "admin", kAdminPassword);
        QVERIFY(Dialogs::shown_texts().isEmpty());
        QCOMPARE(w.end(), LoginWindowEnd::SignedIn);
        const AppState &s = app_state();
        QVERIFY(s.signed_in);
        QVERIFY(s.is_admin());
        QCOMPARE(s.current_user_number, QStringLiteral("admin"));
        QCOMPARE(s.current_user_name, QStringLiteral("admin"));
        // The administrator's power comes from is_admin() alone; the single right flags stay off
        // and must not be read as a refusal.
        for (const QString &right : UserRights::column_names())
            QVERIFY(!s.user_rights.get(right));
        QVERIFY(s.hidden_article_columns.isEmpty());
        QVERIFY(verify_password(s.stored_password_cipher, kAdminPassword));
        QCOMPARE(s.data_key, data_key_);
        QVERIFY(s.login_time >= before);
    }

    // Passes an index into kStaff instead of the account itself, since a test column needs a type
    // known to the Qt meta-type system.
    void staff_sign_in_loads_rights_and_hidden_columns_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("YG0001") << 0;
        QTest::newRow("empty name") << 1;
        QTest::newRow("named admin") << 2;
    }

    void staff_sign_in_loads_rights_and_hidden_columns()
    {
        QFETCH(int, index);
        const Staff &staff = kStaff[index];
        LoginWindow w;
        log_in(w, staff.number, staff.password);
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join('|')));
        QCOMPARE(w.end(), LoginWindowEnd::SignedIn);
        const AppState &s = app_state();
        QVERIFY(s.signed_in);   // also with an empty name
        QVERIFY(!s.is_admin()); // also when named "admin"
        QCOMPARE(s.current_user_number, staff.number);
        QCOMPARE(s.current_user_name, staff.name);
        // Goes through all rights, so one wrongly granted is found as well as one missing.
        for (const QString &right : UserRights::column_names())
            QCOMPARE(s.user_rights.get(right), staff.rights.contains(right));
        QCOMPARE(s.hidden_article_columns, staff.hidden);
        QCOMPARE(s.data_key, data_key_);
        QVERIFY(verify_password(s.stored_password_cipher, staff.password));
    }

    // After a restore the account is read again from the data; a gone
    // account keeps no stored hash that a password change could check.
    void reload_reads_the_account_again()
    {
        // Uses its own state object and calls the login logic directly, without a window, so
        // app_state() stays untouched.
        AppState s;
        QVERIFY(sign_in(db(), "YG0003", "not-admin", s).ok);
        const QDateTime login_time = s.login_time;
        // Changes name, password, right and hidden columns at once, as restored data might, behind
        // the back of the signed-in state.
        QVERIFY(exec_sql(db(),
                         "UPDATE [员工信息表] SET [姓名]='改名', [密码]=?, [代写管理]=1, "
                         "[对其屏蔽的文稿信息项]='[文章利润]' WHERE [编号]='YG0003'",
                         {hash_password("restored")}));
        QVERIFY(reload_signed_in_state(db(), s));
        QCOMPARE(s.current_user_number, QStringLiteral("YG0003"));
        QCOMPARE(s.current_user_name, QStringLiteral("改名"));
        QVERIFY(s.user_rights.get("代写管理"));
        QCOMPARE(s.hidden_article_columns, QStringLiteral("[文章利润]"));
        QVERIFY(verify_password(s.stored_password_cipher, "restored"));
        QCOMPARE(s.data_key, data_key_);
        // Reloading is not a new login, so the time of the first one has to survive.
        QCOMPARE(s.login_time, login_time);

        QVERIFY(exec_sql(db(), "DELETE FROM [员工信息表] WHERE [编号]='YG0003'"));
        QVERIFY(!reload_signed_in_state(db(), s));
        QVERIFY(s.stored_password_cipher.isEmpty());
        // Puts the deleted account back, because the pick list test expects all three numbers. The
        // right columns are not named, as this account has none.
        const Staff &staff = kStaff[2];
        QString columns = "[编号],[姓名],[密码],[对其屏蔽的文稿信息项]";
        QVERIFY(exec_sql(db(), QString("INSERT INTO [员工信息表] (%1) VALUES (?,?,?,?)").arg(columns),
                         {staff.number, staff.name, hash_password(staff.password), staff.hidden}));
    }

    // The first window is destroyed before the second is built, so the number can come only from
    // the settings file. The password is not offered again.
    void next_start_offers_the_last_user()
    {
        {
            LoginWindow w;
            log_in(w, "YG0001", "zs-pass");
            QCOMPARE(w.end(), LoginWindowEnd::SignedIn);
        }
        // Stored enciphered.
        const QString raw = ini_read(settings_path(kSysdataIni), kLoginSection, kLoginUserKey);
        QVERIFY(!raw.isEmpty());
        QVERIFY(!raw.contains("YG0001"));
        LoginWindow next;
        QCOMPARE(child<QLineEdit>(next, "编辑框_用户编号")->text(), QStringLiteral("YG0001"));
        QVERIFY(child<QLineEdit>(next, "编辑框_登录密码")->text().isEmpty());
    }

    void enter_in_password_box_logs_in()
    {
        LoginWindow w;
        child<QLineEdit>(w, "编辑框_用户编号")->setText("admin");
        auto *pw = child<QLineEdit>(w, "编辑框_登录密码");
        pw->setText(kAdminPassword);
        // Return in the password box has to do the work of the login button; no click follows.
        QTest::keyClick(pw, Qt::Key_Return);
        QCOMPARE(w.end(), LoginWindowEnd::SignedIn);
    }

    void pick_list_starts_with_admin()
    {
        LoginWindow w;
        w.show();
        auto *combo = child<RefillCombo>(w, "组合框_用户编号");
        // The entries are read while the list is open, as a user would see them.
        combo->showPopup();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        combo->hidePopup();
        QCOMPARE(items.value(0), QStringLiteral("admin"));
        // Only the place of admin is fixed. The staff numbers are compared as a set, so their
        // order is free.
        QCOMPARE(QSet<QString>(items.begin() + 1, items.end()), (QSet<QString>{"YG0001", "YG0002", "YG0003"}));
        // Emitting the signal stands for picking the third entry, which is a staff number and not
        // admin.
        emit combo->activated(2);
        QCOMPARE(child<QLineEdit>(w, "编辑框_用户编号")->text(), items[2]);
    }

    void window_endings()
    {
        {
            LoginWindow w;
            w.show();
            // The answer has to be queued before the click, because the question is asked and
            // answered while the click is handled. No keeps the window open, and the second round
            // with yes ends it.
            Dialogs::queue_answer(false);
            child<QToolButton>(w, "图形按钮_取消登录")->click();
            QVERIFY(w.isVisible());
            QCOMPARE(Dialogs::shown_texts(), QStringList{"确定要取消登录么？"});
            Dialogs::queue_answer(true);
            child<QToolButton>(w, "图形按钮_取消登录")->click();
            QCOMPARE(w.end(), LoginWindowEnd::Exit);
        }
        {
            LoginWindow w;
            w.show();
            w.reject(); // Escape does nothing
            QVERIFY(w.isVisible());
            child<QToolButton>(w, "图形按钮_回数据库连接")->click();
            QCOMPARE(w.end(), LoginWindowEnd::BackToConnection);
        }
        {
            // Alt+F4 (the window manager's close) ends the program without a question.
            Dialogs::clear_shown();
            LoginWindow w;
            w.show();
            w.close();
            QCOMPARE(w.end(), LoginWindowEnd::Exit);
            // The cancel question from the first block was cleared before this window was built,
            // so an empty list really means that closing asked nothing.
            QVERIFY(Dialogs::shown_texts().isEmpty());
        }
    }

    void configured_title_is_shown()
    {
        QVERIFY(exec_sql(db(), "UPDATE [系统配置表] SET [系统标题] = ?, [使用单位] = ?", {"稿务通", "某某公司"}));
        LoginWindow w;
        // Building the window is enough to load the configured texts; the title is followed by a
        // space and the version.
        QCOMPARE(child<QLabel>(w, "透明标签1")->text(), QStringLiteral("稿务通 ") + kVersionText);
        QCOMPARE(app_state().system_title, QStringLiteral("稿务通"));
        QCOMPARE(app_state().using_organisation, QStringLiteral("某某公司"));
        // An empty text and NULL are both tried, and each has to fall back to its default. This
        // also restores the defaults, and load_system_texts() is called directly, without a
        // window.
        QVERIFY(exec_sql(db(), "UPDATE [系统配置表] SET [系统标题] = '', [使用单位] = NULL"));
        load_system_texts(db(), app_state());
        QCOMPARE(app_state().system_title, kDefaultSystemTitle);
        QCOMPARE(app_state().using_organisation, kDefaultUsingOrganisation);
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
