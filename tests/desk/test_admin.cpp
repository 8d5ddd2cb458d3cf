// System configuration, password change, skins and the about texts, against
// a real SQLite file; the windows driven offscreen by object name.

#include "desk/admin_windows.h"
#include "desk/dialogs.h"
#include "engine/admin.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/login.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/settings.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {
// The one staff account of these tests; initTestCase inserts it with kOldPassword, and tests that
// change the password successfully put that one back.
const QString kEmployee = QStringLiteral("YG0003");
const QString kOldPassword = QStringLiteral("old-pw");

// Reads the hash from the table and not from the session, so a test can compare the two.
QString stored_staff_hash(const QString &number)
{
    return query_scalar(SharedDatabase::db(), QStringLiteral("SELECT [密码] FROM [员工信息表] WHERE [编号] = ?"),
                        {number})
        .toString();
}

// There is no WHERE because the query counts on a single administrator row.
QString stored_admin_hash()
{
    return query_scalar(SharedDatabase::db(), QStringLiteral("SELECT [管理员密码] FROM [管理员表]")).toString();
}

// Makes each UPDATE and INSERT on the table abort with an SQL error, while reads and deletes go on
// working. The trigger names are fixed, so only one table can be blocked at a time: a second call
// before allow_writes() would fail on the existing name.
void fail_writes_to(const QString &table)
{
    QVERIFY(exec_sql(
        SharedDatabase::db(),
        QStringLiteral("CREATE TRIGGER [deny_update] BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'denied'); END")
            .arg(quote_identifier(table))));
    // Inserts are blocked too because a save may add a row instead of changing one, as it does
    // when the configuration table is empty.
    QVERIFY(exec_sql(
        SharedDatabase::db(),
        QStringLiteral("CREATE TRIGGER [deny_insert] BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'denied'); END")
            .arg(quote_identifier(table))));
}

// IF EXISTS lets this run when nothing is blocked, which is the usual case when init() calls it.
void allow_writes()
{
    exec_sql(SharedDatabase::db(), QStringLiteral("DROP TRIGGER IF EXISTS [deny_update]"));
    exec_sql(SharedDatabase::db(), QStringLiteral("DROP TRIGGER IF EXISTS [deny_insert]"));
}

} // namespace

// The tests share one database file, one AppState and one settings file, and Qt Test runs them in
// the order they are declared. What a test changes is still there for the next one unless it or
// init() puts it back.
class TestAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Copies the hash now in the table into the session, as the tests expect both to be equal
    // before a password change. It has to be called again after the stored hash was changed in
    // some other way.
    void sign_in_employee()
    {
        test_db::sign_in_as(kEmployee, QStringLiteral("王五")).stored_password_cipher = stored_staff_hash(kEmployee);
    }

    void sign_in_admin() { test_db::sign_in_admin().stored_password_cipher = stored_admin_hash(); }

private slots:
    // Runs once before the first test. The employee's password is stored as a hash, so sign-in and
    // verification work on it as on a real account.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("admin.db"), QStringLiteral("admin-pw")));
        QVERIFY(exec_sql(SharedDatabase::db(),
                         QStringLiteral("INSERT INTO [员工信息表] ([编号], [姓名], [密码]) VALUES (?, ?, ?)"),
                         {kEmployee, QStringLiteral("王五"), hash_password(kOldPassword)}));
        Dialogs::set_test_mode(true);
        // A skin saved by an earlier run would otherwise still be in the settings when the skin
        // tests start.
        QFile::remove(settings_path(kMainIni));
    }

    // Runs before each test. A failed QVERIFY returns from the test at once and skips any clean-up
    // after it, so blocked tables are released here and not at the end of the tests. Emptying the
    // recorded messages lets a test count from zero.
    void init()
    {
        allow_writes();
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
    }

    // --- configuration ---

    void configuration_empty_table_shows_builtin_texts_and_save_adds_row()
    {
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [系统配置表]")));
        const Fetched<SystemConfig> stored = read_system_config(SharedDatabase::db());
        // An empty table is a successful read without a value, which callers can tell from a
        // failed read.
        QVERIFY(stored.ok());
        QVERIFY(!stored.has_value());
        // The built-in texts come in only for display: what was read from the table stays empty.
        const SystemConfig shown = displayed_system_config(stored.value_or({}));
        QCOMPARE(shown.organisation, QStringLiteral("Quelmar软件"));
        QCOMPARE(shown.title, QStringLiteral("QuelmarTessamund"));

        const Outcome r = save_system_config(SharedDatabase::db(), QStringLiteral("某单位"), QString());
        QVERIFY2(r.ok, qPrintable(r.message));
        // Nothing was there to update, so the save must have inserted the row.
        QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM [系统配置表]")).toInt(), 1);
        const SystemConfig again = read_system_config(SharedDatabase::db()).value_or({});
        QCOMPARE(again.organisation, QStringLiteral("某单位"));
        QVERIFY(again.title.isEmpty()); // an empty title is stored as it is
        // The session takes over the saved texts at once, the empty title included, without a new
        // sign-in.
        QVERIFY(app_state().system_title.isEmpty());
        QCOMPARE(app_state().using_organisation, QStringLiteral("某单位"));
    }

    void configuration_rewrites_only_the_first_row()
    {
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [系统配置表]")));
        // Two rows are put in on purpose, so that an UPDATE without a restriction to one row would
        // show up as a changed T2.
        QVERIFY(exec_sql(
            SharedDatabase::db(),
            QStringLiteral("INSERT INTO [系统配置表] ([使用单位], [系统标题]) VALUES ('一', 'T1'), ('二', 'T2')")));
        QVERIFY(save_system_config(SharedDatabase::db(), QStringLiteral("新单位"), QStringLiteral("新标题")).ok);
        Sql q(SharedDatabase::db());
        // Ordering by rowid returns the rows as they were inserted, so the first one read is the
        // one the save has to change.
        QVERIFY(q.exec(QStringLiteral("SELECT [使用单位], [系统标题] FROM [系统配置表] ORDER BY rowid")));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("新标题"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("T2"));
    }

    void configuration_failed_save_is_reported_and_state_kept()
    {
        // The old title and the one being saved differ, so the last check can tell whether the
        // session was changed before the write had succeeded.
        app_state().system_title = QStringLiteral("旧标题");
        fail_writes_to(QStringLiteral("系统配置表"));
        const Outcome r = save_system_config(SharedDatabase::db(), QStringLiteral("x"), QStringLiteral("坏标题"));
        QVERIFY(!r.ok);
        // Only the beginning is compared, which leaves room for a reason after the fixed text.
        QVERIFY(r.message.startsWith(admin_texts::kConfigSaveFailed));
        QCOMPARE(app_state().system_title, QStringLiteral("旧标题"));
    }

    // Takes the window through its cycle: it opens locked, the modify button unlocks it, and a
    // successful save locks it again.
    void configuration_window_locks_and_unlocks()
    {
        sign_in_admin();
        SystemConfigWindow w;
        w.show();
        auto *save = child<QPushButton>(&w, QStringLiteral("按钮_保存"));
        auto *modify = child<QPushButton>(&w, QStringLiteral("按钮_修改"));
        auto *title = child<QLineEdit>(&w, QStringLiteral("编辑框_系统标题"));
        QVERIFY(save && modify && title);
        QVERIFY(w.is_locked());
        QVERIFY(!title->isEnabled());
        modify->click();
        // The two buttons exclude each other here: once editing has begun, save can be pressed and
        // modify cannot.
        QVERIFY(title->isEnabled() && save->isEnabled() && !modify->isEnabled());
        title->setText(QStringLiteral("窗口标题"));
        save->click();
        QVERIFY(w.is_locked());
        // Reads the table again, because the text in the box would look right even if nothing had
        // been written.
        QCOMPARE(read_system_config(SharedDatabase::db())->title, QStringLiteral("窗口标题"));
        QVERIFY(Dialogs::shown().isEmpty()); // a save shows no message
        // The picture goes into the temporary folder; nothing compares it, but painting the window
        // is exercised.
        w.grab().save(dir_.filePath(QStringLiteral("config_window.png")));

        // A failed save keeps the window unlocked.
        modify->click();
        // The writes are blocked only after the good save above. The triggers stay when the test
        // ends, and the next init() drops them.
        fail_writes_to(QStringLiteral("系统配置表"));
        save->click();
        QVERIFY(!w.is_locked());
        // The list was empty after the good save, so the one entry belongs to the failed save.
        QCOMPARE(Dialogs::shown().size(), 1);
    }

    // --- password change ---

    void password_old_password_check()
    {
        sign_in_employee();
        QVERIFY(!old_password_matches(QStringLiteral("wrong")));
        // "OLD-PW" must be refused, so the comparison is case-sensitive.
        QVERIFY(!old_password_matches(kOldPassword.toUpper()));
        QVERIFY(old_password_matches(kOldPassword));
    }

    // Each row breaks one rule and keeps the others as far as it can. The locked row has two
    // equal, filled passwords, so only the lock can refuse it; the empty row has two equal texts,
    // so it can't be taken for a mismatch.
    void password_checks_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << false << "a"
                                << "a" << admin_texts::kUnlockFirst;
        QTest::newRow("empty") << true << ""
                               << "" << admin_texts::kEmptyNewPassword;
        QTest::newRow("mismatch") << true << "abc"
                                  << "abd" << admin_texts::kPasswordMismatch;
    }

    // A refused change must leave both copies of the hash alone, the one in the table and the one
    // in the session.
    void password_checks()
    {
        QFETCH(bool, unlocked);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        sign_in_employee();
        const QString before = stored_staff_hash(kEmployee);
        const Outcome r = change_password(SharedDatabase::db(), unlocked, first, second);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(stored_staff_hash(kEmployee), before);
        QCOMPARE(app_state().stored_password_cipher, before);
    }

    void password_change_succeeds_and_next_login_needs_it()
    {
        sign_in_employee();
        // Noted beforehand to show that an employee's change doesn't reach the administrator's
        // hash.
        const QString admin_before = stored_admin_hash();
        const Outcome r =
            change_password(SharedDatabase::db(), true, QStringLiteral("new-pw"), QStringLiteral("new-pw"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, admin_texts::kPasswordChanged);
        const QString stored = stored_staff_hash(kEmployee);
        // An Argon2 hash contains a random salt, so hashing the same password twice gives two
        // different strings. Equality here means that the session holds the very string that was
        // stored.
        QCOMPARE(app_state().stored_password_cipher, stored);
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(verify_password(stored, QStringLiteral("new-pw")));
        QCOMPARE(stored_admin_hash(), admin_before);

        // Signing in fills the AppState it is given, so a separate one keeps these attempts out of
        // the shared session.
        AppState next;
        QVERIFY(!sign_in(SharedDatabase::db(), kEmployee, kOldPassword, next).ok);
        QVERIFY(sign_in(SharedDatabase::db(), kEmployee, QStringLiteral("new-pw"), next).ok);

        // Put the old password back for the other tests.
        QVERIFY(change_password(SharedDatabase::db(), true, kOldPassword, kOldPassword).ok);
    }

    // The counterpart for the administrator, whose hash is in another table: this time the
    // employee's hash has to stay. The administrator's password remains "root-2" afterwards, which
    // sign_in_admin() copes with because it copies the stored hash.
    void password_change_of_the_administrator()
    {
        sign_in_admin();
        const QString staff_before = stored_staff_hash(kEmployee);
        QVERIFY(change_password(SharedDatabase::db(), true, QStringLiteral("root-2"), QStringLiteral("root-2")).ok);
        QVERIFY(verify_password(stored_admin_hash(), QStringLiteral("root-2")));
        QCOMPARE(stored_staff_hash(kEmployee), staff_before);
        AppState next;
        QVERIFY(sign_in(SharedDatabase::db(), kAdminNumber, QStringLiteral("root-2"), next).ok);
        QVERIFY(!sign_in(SharedDatabase::db(), kAdminNumber, QStringLiteral("admin-pw"), next).ok);
    }

    void password_failed_update_is_reported_and_hash_kept()
    {
        sign_in_employee();
        const QString before = app_state().stored_password_cipher;
        // The UPDATE now raises an SQL error, the first of the two ways in which the change can
        // fail here.
        fail_writes_to(QStringLiteral("员工信息表"));
        Outcome r = change_password(SharedDatabase::db(), true, QStringLiteral("x1"), QStringLiteral("x1"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(admin_texts::kPasswordChangeFailed));
        QCOMPARE(app_state().stored_password_cipher, before);
        QCOMPARE(stored_staff_hash(kEmployee), before);
        // Without this the second half would fail because of the trigger and prove nothing about
        // the missing account.
        allow_writes();

        // The account was deleted meanwhile: no row takes the password.
        app_state().current_user_number = QStringLiteral("YG0999");
        // An UPDATE that matches no row is not an error in SQL, so the change has to notice by
        // itself that nothing was stored.
        r = change_password(SharedDatabase::db(), true, QStringLiteral("x1"), QStringLiteral("x1"));
        QVERIFY(!r.ok);
        QCOMPARE(app_state().stored_password_cipher, before);
    }

    // Follows one user through the window. The messages add up in a single list that isn't cleared
    // in between, so the index given to value() is the number of messages before that step.
    void password_window_flow()
    {
        sign_in_employee();
        PasswordWindow w;
        w.show();
        auto *old_box = child<QLineEdit>(&w, QStringLiteral("编辑框_输入原密码"));
        auto *new_box = child<QLineEdit>(&w, QStringLiteral("编辑框_输入新密码"));
        auto *confirm = child<QLineEdit>(&w, QStringLiteral("编辑框_确认新密码"));
        auto *ok = child<QPushButton>(&w, QStringLiteral("按钮_确定修改"));
        QVERIFY(old_box && new_box && confirm && ok);
        QCOMPARE(old_box->echoMode(), QLineEdit::Password);
        QVERIFY(!new_box->isEnabled() && !confirm->isEnabled());

        // The right old password without Enter leaves the boxes locked.
        old_box->setText(kOldPassword);
        // The new boxes are still empty, yet the message is about unlocking: the lock is checked
        // before the new password.
        ok->click();
        QCOMPARE(Dialogs::shown_texts().value(0), admin_texts::kUnlockFirst);

        old_box->setText(QStringLiteral("wrong"));
        // Return in the old-password box is what triggers the check; filling in the text alone
        // does nothing.
        QTest::keyClick(old_box, Qt::Key_Return);
        QCOMPARE(Dialogs::shown_texts().value(1), admin_texts::kWrongOldPassword);
        QVERIFY(!new_box->isEnabled());

        old_box->setText(kOldPassword);
        QTest::keyClick(old_box, Qt::Key_Return);
        QVERIFY(new_box->isEnabled() && confirm->isEnabled());
        QCOMPARE(new_box->palette().color(QPalette::Base), QColor(255, 255, 255));
        w.grab().save(dir_.filePath(QStringLiteral("password_window.png")));

        new_box->setText(QStringLiteral("pw-3"));
        confirm->setText(QStringLiteral("pw-4"));
        ok->click();
        QCOMPARE(Dialogs::shown_texts().value(2), admin_texts::kPasswordMismatch);
        // After a mismatch the boxes stay open, so the next step has to correct only the
        // confirmation.
        QVERIFY(new_box->isEnabled());

        confirm->setText(QStringLiteral("pw-3"));
        ok->click();
        QCOMPARE(Dialogs::shown_texts().value(3), admin_texts::kPasswordChanged);
        // A successful change locks the window again, so another one needs the old password once
        // more.
        QVERIFY(!new_box->isEnabled());
        QCOMPARE(new_box->text(), QStringLiteral("pw-3")); // the boxes keep their texts
        QVERIFY(verify_password(stored_staff_hash(kEmployee), QStringLiteral("pw-3")));
        // The function asks for no old password, only for the unlocked flag, so a test can restore
        // the account directly.
        QVERIFY(change_password(SharedDatabase::db(), true, kOldPassword, kOldPassword).ok);
    }

    // --- skins ---

    void skin_is_remembered_in_main_ini()
    {
        QFile::remove(settings_path(kMainIni));
        // Without a settings file the skin is 1.
        QCOMPARE(saved_skin(), 1);
        QVERIFY(save_skin(7));
        QCOMPARE(ini_read(settings_path(kMainIni), QStringLiteral("skin"), QStringLiteral("value")),
                 QStringLiteral("7"));
        QCOMPARE(saved_skin(), 7);
        // One above the 42 entries the skin window offers.
        QVERIFY(!save_skin(43));
        // Writes past save_skin(), as a hand-edited file would. A number out of range is then
        // ignored on reading and the default comes back.
        QVERIFY(
            ini_write(settings_path(kMainIni), QStringLiteral("skin"), QStringLiteral("value"), QStringLiteral("99")));
        QCOMPARE(saved_skin(), 1);
        // Two skins must differ visibly, otherwise the choice would have no effect.
        QVERIFY(skin_palette(2).color(QPalette::Window) != skin_palette(30).color(QPalette::Window));
    }

    void skin_window_writes_the_choice()
    {
        QFile::remove(settings_path(kMainIni));
        SkinWindow w;
        w.show();
        auto *combo = child<QComboBox>(&w, QStringLiteral("组合框1"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 42);
        QCOMPARE(combo->currentText(), QStringLiteral("1"));
        QVERIFY(!QFile::exists(settings_path(kMainIni))); // showing writes nothing
        // Setting the index from code doesn't emit activated(), which Qt keeps for a choice made
        // by the user, so the signal is emitted by hand. Skins count from 1 and indexes from 0:
        // index 11 is stored as skin 12.
        combo->setCurrentIndex(11);
        emit combo->activated(11);
        QCOMPARE(ini_read(settings_path(kMainIni), QStringLiteral("skin"), QStringLiteral("value")),
                 QStringLiteral("12"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), skin_palette(12).color(QPalette::Window));
        w.grab().save(dir_.filePath(QStringLiteral("skin_window.png")));
        // The palette belongs to the whole application, so the default goes back for the windows
        // of later tests.
        apply_skin(1);
    }

    // --- about ---

    void about_window_shows_eight_read_only_texts()
    {
        const QList<AboutText> texts = about_texts();
        QCOMPARE(texts.size(), 8);
        AboutWindow w;
        w.show();
        for (const AboutText &t : texts) {
            QVERIFY(!t.value.isEmpty());
            // Searched as a plain QWidget because the boxes are not all of one type: there are
            // eight texts but only seven line edits.
            QWidget *box = w.findChild<QWidget *>(QStringLiteral("编辑框_") + t.label);
            QVERIFY2(box, qPrintable(t.label));
        }
        const auto lines = w.findChildren<QLineEdit *>();
        QCOMPARE(lines.size(), 7);
        for (QLineEdit *e : lines)
            QVERIFY(e->isReadOnly());
        w.grab().save(dir_.filePath(QStringLiteral("about_window.png")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAdmin)
#include "test_admin.moc"
