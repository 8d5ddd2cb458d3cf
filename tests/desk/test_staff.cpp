// Staff accounts against a real SQLite file: numbers, saving with hashed
// passwords, rights and hidden columns at the next login, list, delete and
// export; the two windows driven offscreen by object name.

#include "desk/desk_register.h"
#include "desk/dialogs.h"
#include "desk/openers.h"
#include "desk/staff_windows.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/login.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/staff.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

using test_db::db;

// Reads the password column directly, past load_staff, so a test can check the hash text itself. A
// NULL password turns into an empty string here, which is what the check for a staff member saved
// without a password relies on.
QString stored_hash(const QString &number)
{
    return query_scalar(db(), QStringLiteral("SELECT [密码] FROM [员工信息表] WHERE [编号] = ?"), {number}).toString();
}

int staff_count()
{
    return query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [员工信息表]")).toInt();
}

// Every test shares one database file, so rows and triggers left by one test would reach the next.
// A leftover insert trigger would make each later add fail, and IF EXISTS lets the drops run when
// there is nothing to drop. QVERIFY in a helper returns from the helper only: a failed delete
// skips the remaining steps and marks the test failed, but the caller carries on.
void clear_staff()
{
    QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [员工信息表]")));
    QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [期刊员工自定价信息表]")));
    exec_sql(db(), QStringLiteral("DROP TRIGGER IF EXISTS [deny_staff_insert]"));
    exec_sql(db(), QStringLiteral("DROP TRIGGER IF EXISTS [deny_staff_update]"));
}

// Inserts a row without save_staff, so the caller picks the number and the row gets no password or
// rights. Leaving out the post gives a null QString, which is bound as SQL NULL; an empty but
// non-null string would be stored as ''. The list test depends on that difference when it looks
// for rows whose field is set.
void add_raw(const QString &number, const QString &name, const QString &post = {})
{
    QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [员工信息表] ([编号], [姓名], [工作岗位]) VALUES (?, ?, ?)"),
                     {number, name, post.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(post)}));
}

// Leaves the number unset because an Add assigns it; a test that wants Modify must set the number
// or load the record first. The two rights set here are the ones later tests expect to find on,
// with 财务管理 and 期刊管理 expected off.
StaffRecord sample(const QString &name)
{
    StaffRecord r;
    r.name = name;
    r.sex = QStringLiteral("女");
    r.birth = QDate(1990, 4, 7);
    r.nation = QStringLiteral("汉族");
    r.education = QStringLiteral("本科");
    r.mobile = QStringLiteral("13900000000");
    // The length is given because these are raw bytes: 0x89 plus eight characters makes 9, without
    // the closing zero. 0x89 alone is not valid UTF-8, so a photo that passed through text on its
    // way to the database would not compare equal afterwards.
    r.photo = QByteArray("\x89PNG fake", 9);
    r.rights.代写管理 = true;
    r.rights.查看出手价 = true;
    // Hidden columns are kept as one text of bracketed names joined by commas, the same form
    // join_hidden_choice builds.
    r.hidden_columns = QStringLiteral("[作者姓名],[联系电话]");
    return r;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once at the
// start and init before each test. The temporary directory is a member so that the database, the
// export and the screenshots last for the whole run; it is removed when the object is destroyed.
class TestStaff : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // If a check fails here, Qt Test skips all the tests. The windows are registered once, ahead
    // of the last test, which opens the staff list by its title.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("staff.db"), QStringLiteral("admin-pw")));
        register_desk_windows();
    }

    // Also runs before each data row, so every row of number_proposal starts with an empty table.
    // Clearing the shown messages makes index 0 the first message of the current test, and signing
    // in as administrator undoes any change a test made to the global state.
    void init()
    {
        clear_staff();
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
        test_db::sign_in_admin();
    }

    void number_proposal_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table") << QStringList{} << "YG0001";
        // The higher number is inserted first, so the proposal must come from the largest number,
        // not the latest row: 9 + 1 gives 10, padded to four digits. Going by the last row would
        // give YG0003.
        QTest::newRow("after YG0009") << QStringList{"YG0009", "YG0002"} << "YG0010";
        QTest::newRow("by number, not text") << QStringList{"YG0099", "YG0100"} << "YG0101";
    }

    void number_proposal()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        for (const QString &n : existing)
            add_raw(n, QStringLiteral("某人"));
        const KeyResult k = propose_staff_number(db());
        QVERIFY(k.ok);
        QCOMPARE(k.key, expected);
    }

    void add_stores_every_column_and_a_hash()
    {
        const StaffSaveResult r =
            save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("李四")), QStringLiteral("s3cret"));
        QVERIFY2(r.ok, qPrintable(r.message));
        // The sample has no number, so save_staff chose this one and handed it back in the result.
        // The table was empty, hence YG0001.
        QCOMPARE(r.number, QStringLiteral("YG0001"));
        const QString hash = stored_hash(r.number);
        // The prefix names the Argon2id algorithm. The encoded text carries its own salt, so the
        // test asks verify_password whether the password matches instead of comparing with a fixed
        // hash.
        QVERIFY(hash.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!hash.contains(QLatin1String("s3cret")));
        QVERIFY(verify_password(hash, QStringLiteral("s3cret")));

        StaffRecord back;
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), r.number);
            QVERIFY(loaded.has_value());
            back = *loaded;
        }
        QCOMPARE(back.name, QStringLiteral("李四"));
        QCOMPARE(back.sex, QStringLiteral("女"));
        QCOMPARE(back.birth, QDate(1990, 4, 7));
        QCOMPARE(back.photo, QByteArray("\x89PNG fake", 9));
        QVERIFY(back.rights.代写管理 && back.rights.查看出手价 && !back.rights.财务管理);
        QCOMPARE(back.hidden_columns, QStringLiteral("[作者姓名],[联系电话]"));
        QVERIFY(back.has_password);

        // No birth date stays unset.
        StaffRecord nobirth = sample(QStringLiteral("无生日"));
        nobirth.birth = QDate();
        // An empty password in Add mode is accepted and stores no hash, as the last check of this
        // test shows.
        const StaffSaveResult r2 = save_staff(db(), StaffEditMode::Add, nobirth, QString());
        QVERIFY(r2.ok);
        QCOMPARE(r2.number, QStringLiteral("YG0002"));
        // isNull() holds for SQL NULL but not for an empty string, so this tells an unset date
        // from a blank one.
        QVERIFY(
            query_scalar(db(), QStringLiteral("SELECT [出生日期] FROM [员工信息表] WHERE [编号] = 'YG0002'")).isNull());
        QVERIFY(stored_hash(r2.number).isEmpty());
    }

    // In Modify mode an empty password means keep the stored hash, and any other text replaces it.
    // The test saves once each way and compares the hash column after each save.
    void modify_keeps_or_replaces_the_password()
    {
        const StaffSaveResult added =
            save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("李四")), QStringLiteral("pw-1"));
        QVERIFY(added.ok);
        const QString first = stored_hash(added.number);

        // The record is loaded before it is changed, so it carries its number and the fields the
        // test does not touch go back with the values they had.
        StaffRecord r;
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), added.number);
            QVERIFY(loaded.has_value());
            r = *loaded;
        }
        r.post = QStringLiteral("编辑");
        r.rights.代写管理 = false;
        r.rights.财务管理 = true;
        QVERIFY(save_staff(db(), StaffEditMode::Modify, r, QString()).ok);
        // Identical text shows that the hash was left alone and not computed again.
        QCOMPARE(stored_hash(added.number), first);
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), added.number);
            QVERIFY(loaded.has_value());
            r = *loaded;
        }
        QCOMPARE(r.post, QStringLiteral("编辑"));
        QVERIFY(r.rights.财务管理 && !r.rights.代写管理);

        QVERIFY(save_staff(db(), StaffEditMode::Modify, r, QStringLiteral("pw-2")).ok);
        QVERIFY(verify_password(stored_hash(added.number), QStringLiteral("pw-2")));
        // The old password must stop working; checking only the new one would not show that. The
        // count below proves that Modify changed the row in place and added none.
        QVERIFY(!verify_password(stored_hash(added.number), QStringLiteral("pw-1")));
        QCOMPARE(staff_count(), 1);
    }

    void failed_saves_are_reported()
    {
        // The row is gone.
        StaffRecord ghost = sample(QStringLiteral("不存在"));
        // No row has this number. An UPDATE that matches no row is not an error to SQLite, so
        // success of the statement alone cannot be taken as a successful save.
        ghost.number = QStringLiteral("YG0404");
        StaffSaveResult r = save_staff(db(), StaffEditMode::Modify, ghost, QString());
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(staff_texts::kSaveFailed));

        // The administrator's login name.
        add_raw(kAdminNumber, QStringLiteral("冒名"));
        StaffRecord admin = sample(QStringLiteral("冒名"));
        admin.number = kAdminNumber;
        r = save_staff(db(), StaffEditMode::Modify, admin, QStringLiteral("x"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, staff_texts::kAdminNumberRefused);

        // The database refuses the write.
        QVERIFY(exec_sql(db(), QStringLiteral("CREATE TRIGGER [deny_staff_insert] BEFORE INSERT ON [员工信息表] "
                                              "BEGIN SELECT RAISE(ABORT, 'denied'); END")));
        r = save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("甲")), QStringLiteral("p"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(staff_texts::kSaveFailed));
        // The insert trigger is still in place, yet the answer is the message about the mode and
        // not the failed save: a call without a mode is turned down before any insert.
        QCOMPARE(save_staff(db(), StaffEditMode::None, sample(QStringLiteral("甲")), {}).message,
                 staff_texts::kNoSaveMode);
    }

    void hidden_column_choices_and_their_text()
    {
        const QStringList &c = hidden_column_choices();
        QCOMPARE(c.size(), 101);
        QCOMPARE(c.first(), QStringLiteral("[作者姓名]"));
        for (const QString &skip : {QStringLiteral("[文章ID]"), QStringLiteral("[文章信息表].[文章编号]"),
                                    QStringLiteral("[合作期刊信息表].[期刊编号]"), QStringLiteral("[期刊ID]")})
            QVERIFY(!c.contains(skip));
        // One flag per choice, matched by index. indexOf returns -1 for a name that is not in the
        // list, which must not be used as an index here, so both names ticked below have to stay
        // among the choices.
        QList<bool> ticked(c.size(), false);
        ticked[c.indexOf(QStringLiteral("[联系电话]"))] = true;
        ticked[c.indexOf(QStringLiteral("[作者姓名]"))] = true;
        // The names were ticked in the reverse order, but the joined text follows the order of the
        // choices, where [作者姓名] comes first.
        QCOMPARE(join_hidden_choice(c, ticked), QStringLiteral("[作者姓名],[联系电话]"));
        QCOMPARE(join_hidden_choice(c, QList<bool>(c.size(), false)), QString());
    }

    void rights_and_hidden_columns_load_at_the_next_login()
    {
        StaffRecord r = sample(QStringLiteral("王五"));
        const StaffSaveResult saved = save_staff(db(), StaffEditMode::Add, r, QStringLiteral("login-pw"));
        QVERIFY(saved.ok);

        // sign_in fills the state it is given, so the two logins in this test each get their own
        // and the second cannot inherit rights from the first.
        AppState state;
        Outcome out = sign_in(db(), saved.number, QStringLiteral("login-pw"), state);
        QVERIFY2(out.ok, qPrintable(out.message));
        QVERIFY(state.user_rights.代写管理);
        QVERIFY(state.user_rights.查看出手价);
        QVERIFY(!state.user_rights.财务管理);
        QVERIFY(state.has_right(QStringLiteral("代写管理")));
        QVERIFY(!state.has_right(QStringLiteral("期刊管理")));
        // The stored text has brackets and commas; the state hands out a list of bare names.
        QCOMPARE(state.hidden_columns(), (QStringList{QStringLiteral("作者姓名"), QStringLiteral("联系电话")}));

        // A change takes effect at the following login, with the kept password.
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), saved.number);
            QVERIFY(loaded.has_value());
            r = *loaded;
        }
        r.rights.期刊管理 = true;
        r.hidden_columns.clear();
        // The empty password keeps the hash, which is why the next sign_in still succeeds with
        // login-pw.
        QVERIFY(save_staff(db(), StaffEditMode::Modify, r, QString()).ok);
        AppState next;
        QVERIFY(sign_in(db(), saved.number, QStringLiteral("login-pw"), next).ok);
        QVERIFY(next.has_right(QStringLiteral("期刊管理")));
        QVERIFY(next.hidden_columns().isEmpty());
    }

    void list_search_and_sort()
    {
        // Inserted out of order, so that the default sort by number and the later sort by name
        // both have to move rows. The third row has no post.
        add_raw(QStringLiteral("YG0002"), QStringLiteral("Bob"), QStringLiteral("排版"));
        add_raw(QStringLiteral("YG0001"), QStringLiteral("Zed"), QStringLiteral("编辑"));
        add_raw(QStringLiteral("YG0003"), QStringLiteral("Amy"));

        StaffQuery q;
        QList<StaffListItem> items = list_staff(db(), q).value_or({});
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.first().text(), QStringLiteral("YG0001 Zed"));

        q.sort = QStringLiteral("姓名");
        items = list_staff(db(), q).value_or({});
        QCOMPARE(items.first().name, QStringLiteral("Amy"));

        // The field and the word come into play with this flag. The word matches part of the
        // value: 排 finds 排版 in YG0002.
        q.keyword = true;
        q.field = QStringLiteral("工作岗位");
        q.word = QStringLiteral("排");
        items = list_staff(db(), q).value_or({});
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().number, QStringLiteral("YG0002"));

        // An empty word lists the rows whose field is set.
        q.word.clear();
        // YG0001 and YG0002 have a post, while YG0003 holds NULL there and drops out, leaving 2.
        QCOMPARE(list_staff(db(), q)->size(), 2);

        // Names outside the whitelist fall back to the defaults.
        q.field = QStringLiteral("[姓名] = 'x' OR 1=1 --");
        q.sort = QStringLiteral("[密码]");
        q.word = QStringLiteral("Zed");
        const Fetched<QList<StaffListItem>> listed = list_staff(db(), q);
        // value_or({}) would turn a failed query into an empty list, so success is checked first.
        // One row for the word Zed, out of three, shows that the filter still works on the default
        // field.
        QVERIFY(listed.ok());
        items = listed.value_or({});
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().name, QStringLiteral("Zed"));
    }

    void delete_takes_the_employees_own_prices()
    {
        add_raw(QStringLiteral("YG0001"), QStringLiteral("甲"));
        add_raw(QStringLiteral("YG0002"), QStringLiteral("乙"));
        // Both employees have a price for the same journal, so a delete that went by journal
        // instead of employee would take the wrong row too.
        QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工], [定价期刊]) VALUES "
                                              "('YG0002', 'QK0001'), ('YG0001', 'QK0001')")));
        QVERIFY(delete_staff(db(), QStringLiteral("YG0002")));
        QCOMPARE(staff_count(), 1);
        // query_scalar yields a single value, so the count on the next check is needed to show
        // that no other price row is left.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [定价员工] FROM [期刊员工自定价信息表]")).toString(),
                 QStringLiteral("YG0001"));
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [期刊员工自定价信息表]")).toInt(), 1);
    }

    void export_writes_a_workbook()
    {
        QVERIFY(save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("=1+1")), QStringLiteral("p")).ok);
        const QString path = dir_.filePath(QStringLiteral("staff.xlsx"));
        const Outcome exported = export_staff(db(), path);
        QVERIFY2(exported, qPrintable(exported.message));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An xlsx file is a ZIP archive, and those begin with the letters PK. This checks the
        // container, not the cells.
        QCOMPARE(f.read(2), QByteArray("PK"));
        // The password column must not be named in the export query, so that hashes stay out of
        // the workbook.
        QVERIFY(!staff_export_sql().contains(QLatin1String("密码")));
    }

    // --- windows ---

    void editor_add_save_and_relock()
    {
        StaffEditorWindow w(StaffEditMode::Add, QString());
        w.show();
        QCOMPARE(w.windowTitle(), staff_texts::kAddCaption);
        // The proposed number is on the form before anything is saved; the table is empty, so it
        // is the first one.
        QCOMPARE(child<QLabel>(&w, QStringLiteral("标签_编号"))->text(), QStringLiteral("YG0001"));
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_修改"))->isHidden());
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_学历"))->text(), QStringLiteral("研究生"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_密码"))->echoMode(), QLineEdit::Password);

        child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->setText(QStringLiteral("赵六"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_密码"))->setText(QStringLiteral("zl-pw"));
        child<QCheckBox>(&w, QStringLiteral("选择框_审稿管理"))->setChecked(true);

        // The chooser replaces the hidden list with the ticked items.
        auto *chooser_button = child<QPushButton>(&w, QStringLiteral("按钮_选择屏蔽项"));
        auto *panel = child<QFrame>(&w, QStringLiteral("外形框_屏蔽选择面板"));
        QVERIFY(!panel->isVisible());
        chooser_button->click();
        QVERIFY(panel->isVisible());
        QCOMPARE(chooser_button->text(), QStringLiteral("关闭选择面板"));
        // Nothing is ticked yet, so confirming only gives a message. The panel is used further
        // below without being opened again.
        child<QPushButton>(&w, QStringLiteral("按钮_确定选择"))->click();
        QCOMPARE(messages().value(0), staff_texts::kNothingTicked);
        auto *list = child<QListWidget>(&w, QStringLiteral("选择列表框1"));
        QCOMPARE(list->count(), 101);
        // The list rows follow hidden_column_choices(), so an index into the choices is also a row
        // number. Row 0 is [作者姓名]; it is ticked second but comes first in the resulting text.
        list->item(hidden_column_choices().indexOf(QStringLiteral("[联系电话]")))->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Checked);
        w.grab().save(dir_.filePath(QStringLiteral("staff_editor_chooser.png")));
        child<QPushButton>(&w, QStringLiteral("按钮_确定选择"))->click();
        QVERIFY(!panel->isVisible());
        QCOMPARE(chooser_button->text(), QStringLiteral("选择屏蔽项"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_对其屏蔽的文稿信息项"))->text(),
                 QStringLiteral("[作者姓名],[联系电话]"));

        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        // A successful save ends the edit: the mode goes to None and the fields and the save
        // button are locked until another edit begins.
        QCOMPARE(w.mode(), StaffEditMode::None);
        QVERIFY(w.is_saved());
        QVERIFY(!child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->isEnabled());
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("按钮_保存"))->isEnabled());
        StaffRecord r;
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), QStringLiteral("YG0001"));
            QVERIFY(loaded.has_value());
            r = *loaded;
        }
        QCOMPARE(r.name, QStringLiteral("赵六"));
        QVERIFY(r.rights.审稿管理);
        QCOMPARE(r.hidden_columns, QStringLiteral("[作者姓名],[联系电话]"));
        QVERIFY(verify_password(stored_hash(QStringLiteral("YG0001")), QStringLiteral("zl-pw")));
        // The birth date was never typed in, and a blank field must load as an invalid date, not
        // as some default day.
        QVERIFY(!r.birth.isValid());

        // Saved: closing asks nothing.
        Dialogs::clear_shown();
        w.close();
        QVERIFY(messages().isEmpty());
    }

    // Messages pile up through this test, so the index passed to value() counts on: 0 for the
    // second 新增, 1 for the refused save, 2 for saving and 3 for undoing with no mode set. An extra
    // dialog anywhere would shift the later ones.
    void editor_undo_and_failed_save()
    {
        StaffEditorWindow w(StaffEditMode::Add, QString());
        w.show();
        auto *save = child<QPushButton>(&w, QStringLiteral("按钮_保存"));
        child<QPushButton>(&w, QStringLiteral("按钮_新增"))->click();
        QCOMPARE(messages().value(0), staff_texts::kAlreadyAdding);

        // A refused write is reported and the form stays open for editing.
        QVERIFY(exec_sql(db(), QStringLiteral("CREATE TRIGGER [deny_staff_insert] BEFORE INSERT ON [员工信息表] "
                                              "BEGIN SELECT RAISE(ABORT, 'denied'); END")));
        child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->setText(QStringLiteral("失败"));
        save->click();
        QVERIFY(messages().value(1).startsWith(staff_texts::kSaveFailed));
        QCOMPARE(w.mode(), StaffEditMode::Add);
        QVERIFY(save->isEnabled());
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->isEnabled());
        QCOMPARE(staff_count(), 0);

        // Undo of an unsaved new entry clears and locks.
        child<QPushButton>(&w, QStringLiteral("按钮_撤销"))->click();
        QCOMPARE(child<QLabel>(&w, QStringLiteral("标签_编号"))->text(), staff_texts::kNoNumber);
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->text().isEmpty());
        // click() does nothing on a disabled button, and the undo has locked this one, so it is
        // enabled by hand to reach the handler.
        save->setEnabled(true); // the command itself answers when no mode is set
        save->click();
        QCOMPARE(messages().value(2), staff_texts::kNoSaveMode);
        child<QPushButton>(&w, QStringLiteral("按钮_撤销"))->click();
        QCOMPARE(messages().value(3), staff_texts::kNoEditMode);
    }

    void editor_close_unsaved_asks()
    {
        StaffEditorWindow w(StaffEditMode::Add, QString());
        w.show();
        // The answer is queued before reject() because the question is asked and answered inside
        // that call. No keeps the window open with its entry, and yes lets the second attempt
        // close it.
        Dialogs::queue_answer(false);
        w.reject();
        QCOMPARE(messages(), QStringList{staff_texts::kCloseQuestion});
        QVERIFY(w.isVisible());
        Dialogs::queue_answer(true);
        w.reject();
        QVERIFY(!w.isVisible());
    }

    void editor_modify_keeps_the_password()
    {
        QVERIFY(save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("钱七")), QStringLiteral("keep-me")).ok);
        const QString hash = stored_hash(QStringLiteral("YG0001"));
        StaffEditorWindow w(StaffEditMode::Modify, QStringLiteral("YG0001"));
        w.show();
        QCOMPARE(w.windowTitle(), staff_texts::kModifyCaption);
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_新增"))->isHidden());
        QCOMPARE(child<QPushButton>(&w, QStringLiteral("按钮_添加照片"))->text(), QStringLiteral("更换照片"));
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("编辑框_密码"))->text().isEmpty());
        // The date is shown without leading zeros, and the save has to read the same form back:
        // 1990-4-7 must still load as 7 April 1990 below.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_出生日期"))->text(), QStringLiteral("1990-4-7"));
        QVERIFY(child<QCheckBox>(&w, QStringLiteral("选择框_代写管理"))->isChecked());
        w.grab().save(dir_.filePath(QStringLiteral("staff_editor.png")));

        child<QLineEdit>(&w, QStringLiteral("编辑框_工作岗位"))->setText(QStringLiteral("校对"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        QVERIFY(w.is_saved());
        QCOMPARE(stored_hash(QStringLiteral("YG0001")), hash);
        StaffRecord r;
        {
            const Fetched<StaffRecord> loaded = load_staff(db(), QStringLiteral("YG0001"));
            QVERIFY(loaded.has_value());
            r = *loaded;
        }
        QCOMPARE(r.post, QStringLiteral("校对"));
        QCOMPARE(r.birth, QDate(1990, 4, 7));

        // 修改 starts the next edit; a typed password replaces the hash.
        child<QPushButton>(&w, QStringLiteral("按钮_修改"))->click();
        QCOMPARE(w.mode(), StaffEditMode::Modify);
        child<QLineEdit>(&w, QStringLiteral("编辑框_密码"))->setText(QStringLiteral("new-one"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        QVERIFY(verify_password(stored_hash(QStringLiteral("YG0001")), QStringLiteral("new-one")));
    }

    void list_window_shows_and_selects()
    {
        QVERIFY(save_staff(db(), StaffEditMode::Add, sample(QStringLiteral("孙八")), QStringLiteral("p")).ok);
        add_raw(QStringLiteral("YG0002"), QStringLiteral("周九"));
        StaffListWindow w;
        w.show();
        auto *list = child<QListWidget>(&w, QStringLiteral("列表框_员工列表"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("YG0001 孙八"));
        // The first row is selected as the window opens, so the detail fields are filled without a
        // click.
        QCOMPARE(w.current_staff_number(), QStringLiteral("YG0001"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->text(), QStringLiteral("孙八"));
        QVERIFY(child<QCheckBox>(&w, QStringLiteral("选择框_代写管理"))->isChecked());
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_出生日期"))->text(), QStringLiteral("1990-4-7"));
        w.grab().save(dir_.filePath(QStringLiteral("staff_list.png")));

        list->setCurrentRow(1);
        QCOMPARE(w.current_staff_number(), QStringLiteral("YG0002"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_姓名"))->text(), QStringLiteral("周九"));
        // The raw row has no rights, so the tick shown for the first employee must be cleared when
        // the selection moves, not left over.
        QVERIFY(!child<QCheckBox>(&w, QStringLiteral("选择框_代写管理"))->isChecked());

        child<QLineEdit>(&w, QStringLiteral("编辑框_查询关键词"))->setText(QStringLiteral("孙"));
        // Only 孙八 contains the word. The refresh afterwards lists both employees again although
        // the test leaves the word in the field.
        child<QPushButton>(&w, QStringLiteral("按钮_查询"))->click();
        QCOMPARE(list->count(), 1);
        child<QPushButton>(&w, QStringLiteral("按钮_刷新数据"))->click();
        QCOMPARE(list->count(), 2);
        w.close();
    }

    void staff_window_is_for_the_administrator_only()
    {
        // The user name is set to the administrator's login but the number is an employee's. The
        // window is still refused, so the name alone does not grant access.
        app_state().current_user_number = QStringLiteral("YG0001");
        app_state().current_user_name = kAdminNumber;
        // open() returns true even though the user is refused, so its result does not mean that a
        // window appeared; the recorded message tells the two apart.
        QVERIFY(WindowOpeners::open(staff_texts::kListTitle, nullptr));
        QCOMPARE(messages(), QStringList{staff_texts::kOnlyAdmin});
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included here, after the
// class is defined, or the program will not link.
QTEST_MAIN(TestStaff)
#include "test_staff.moc"
