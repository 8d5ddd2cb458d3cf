// Authors, the author picker, agents and the journal list print, offscreen by objectName.

#include "partners/journal_print.h"
#include "partners/journals.h"
#include "partners/partners_register.h"
#include "partners/people_windows.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/schema.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

// A form with the registration window's boxes but without its hand-over method.
class RegistrationStandIn : public QWidget {
public:
    // The boxes are children of the form and carry their names as objectName, so they can be
    // looked up by name and are deleted with it.
    RegistrationStandIn()
    {
        for (const char *n :
             {"编辑框_作者", "编辑框_作者单位", "编辑框_邮编", "编辑框_作者通联", "编辑框_寄刊地址", "编辑框_联系电话"})
            (new QLineEdit(this))->setObjectName(QString::fromUtf8(n));
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here, and they share one database that is
// not emptied between them. Order therefore matters: the first author test expects running number
// 00001 and a total of one author for the administrator, which holds while no earlier slot has
// added an author. A new slot that adds authors belongs after it.
class TestPeopleWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and init() before each of them, both called by Qt Test because of
    // their names.
    void initTestCase();
    void init();
    void windows_are_registered();
    void staff_author_is_invisible_to_other_staff();
    void administrator_sees_the_owner_saved();
    void birth_date_box_and_picker_show_what_is_stored();
    void registration_mode_prefills_and_resets();
    void picker_hands_the_chosen_author_over();
    void agent_add_and_modify();
    void journal_list_prints();

private:
    // Holds the database, the photo, the screenshot and the PDF; the directory is removed when the
    // test object is destroyed.
    QTemporaryDir dir_;
};

void TestPeopleWindows::initTestCase()
{
    // Comes before any window is created, because the tests answer dialogs from a queue and read
    // back the texts shown.
    Dialogs::set_test_mode(true);
    QVERIFY(test_db::open(dir_, QStringLiteral("p.db")));
    // These are the two staff numbers the tests sign in with later; YG0002 is also the one an
    // author is handed to.
    QVERIFY(
        exec_sql(SharedDatabase::db(),
                 QStringLiteral("INSERT INTO [员工信息表] ([编号],[姓名]) VALUES ('YG0001','甲'),('YG0002','乙')")));
    register_partners_windows();
}

void TestPeopleWindows::init()
{
    // Some tests end signed in as a staff member, so the administrator is restored before the next
    // one starts.
    test_db::sign_in_admin();
    // Without this, texts from an earlier test would still be in the list, and the comparison of
    // the whole list in the author test would fail.
    Dialogs::clear_shown();
}

void TestPeopleWindows::windows_are_registered()
{
    for (const char *title : {"作者管理", "添加或修改作者信息", "选择作者对话窗", "代理管理", "添加修改下级合作人"})
        QVERIFY2(WindowOpeners::has(QString::fromUtf8(title)), title);
}

void TestPeopleWindows::staff_author_is_invisible_to_other_staff()
{
    // The expected number is built from the current year, so in 2030 the first author would be
    // ZZ203000001.
    const QString prefix = QStringLiteral("ZZ") + QString::number(QDate::currentDate().year());
    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));
    const QString photo_path = dir_.filePath(QStringLiteral("face.bin"));
    {
        // The inner block ends the life of the QFile, which closes and flushes it before the
        // editor is given its path.
        QFile f(photo_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end. It is 2 bytes, 12 characters of text and 1 byte, 15 in all.
        f.write(QByteArray("\x00\x01not-an-image\xff", 15));
    }
    // Created on the heap and deleted by hand below, before the next staff member signs in. The
    // editor opened from it is found as its child and goes with it.
    auto *dir = new AuthorDirectoryWindow;
    auto *list = dir->findChild<QListWidget *>(QStringLiteral("列表框_作者列表"));
    QCOMPARE(list->count(), 0);
    // Import is the administrator's; the button is off while nothing is registered.
    QVERIFY(!dir->findChild<QPushButton *>(QStringLiteral("按钮_从EXCEL导入作者"))->isEnabled());
    click(*dir, "按钮_修改作者");
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("当前没有信息可以修改！")});

    click(*dir, "按钮_添加作者");
    auto *editor = dir->findChild<AuthorEditorWindow *>();
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("标签_编号"))->text(), prefix + QStringLiteral("00001"));
    QVERIFY(editor->findChild<QComboBox *>(QStringLiteral("组合框_操作员"))->isHidden());
    set_text(*editor, "编辑框_姓名", QStringLiteral("赵作者"));
    // Setting a combo box from code does not emit textActivated, which Qt keeps for a choice by
    // the user, so the signal is emitted directly to stand for that choice.
    editor->findChild<QComboBox *>(QStringLiteral("组合框_性别"))->textActivated(QStringLiteral("女"));
    set_text(*editor, "编辑框_工作单位", QStringLiteral("农大"));
    // The path has to be queued before the click, since the click is what asks for a file.
    Dialogs::queue_path(photo_path);
    click(*editor, "按钮_添加照片");
    click(*editor, "按钮_保存");
    const QString number = editor->number();
    QCOMPARE(number, prefix + QStringLiteral("00001"));
    // The directory refreshed after the save and, though it started empty,
    // selects its first entry again: the new author is in the panel.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(text_of(*dir, "编辑框_姓名"), QStringLiteral("赵作者"));
    list->setCurrentRow(0);
    QCOMPARE(text_of(*dir, "编辑框_性别"), QStringLiteral("女"));
    // No birth date was entered; 1980-1-1 is what an author saved without one gets.
    QCOMPARE(text_of(*dir, "编辑框_出生日期"), QStringLiteral("1980-1-1"));
    // A failed load becomes an empty map, so the comparisons below fail with a readable difference
    // instead of reading an empty result.
    const QVariantMap row = load_author(SharedDatabase::db(), number, app_state()).value_or({});
    QCOMPARE(row.value(QStringLiteral("操作员")).toString(), QStringLiteral("YG0001"));
    // All 15 bytes came back, so the zero byte at the start did not cut the photo short.
    QCOMPARE(row.value(QStringLiteral("照片")).toByteArray().size(), 15);
    // Closing asks first; Cancel keeps it open.
    Dialogs::queue_answer(false);
    QVERIFY(!editor->close());
    Dialogs::queue_answer(true);
    QVERIFY(editor->close());
    QVERIFY(dir->grab().save(dir_.filePath(QStringLiteral("authors.png"))));
    delete dir;

    // Another staff member sees nothing of it, nor can change it.
    test_db::sign_in_as(QStringLiteral("YG0002"), QStringLiteral("YG0002"));
    AuthorDirectoryWindow other;
    QCOMPARE(other.findChild<QListWidget *>(QStringLiteral("列表框_作者列表"))->count(), 0);
    // Opens the editor for changing, not adding, on the number owned by YG0001. The boxes stay
    // empty because the load finds nothing for this user, and save() must refuse as well, even
    // with a name filled in.
    AuthorEditorWindow foreign(false, number, false, QString());
    QVERIFY(text_of(foreign, "编辑框_姓名").isEmpty());
    set_text(foreign, "编辑框_姓名", QStringLiteral("改名"));
    QVERIFY(!foreign.save());
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("修改作者失败！"));

    // The administrator sees it.
    test_db::sign_in_admin();
    // The count of one relies on no earlier slot having added an author.
    AuthorDirectoryWindow all;
    QCOMPARE(all.findChild<QListWidget *>(QStringLiteral("列表框_作者列表"))->count(), 1);
}

// The editor's birth date box and its picker show the stored date: a loaded
// 1975-3-4 beside the picker's same day, and an author added with an empty
// box shows the date that was stored for it.
void TestPeopleWindows::birth_date_box_and_picker_show_what_is_stored()
{
    AuthorEditorWindow adding(true, QString(), false, QString());
    set_text(adding, "编辑框_姓名", QStringLiteral("钱生日"));
    QVERIFY(text_of(adding, "编辑框_出生日期").isEmpty());
    QVERIFY(adding.save());
    const QString number = adding.number();
    const QVariantMap stored = load_author(SharedDatabase::db(), number, app_state()).value_or({});
    QCOMPARE(read_date(stored.value(QStringLiteral("出生日期"))).date(), QDate(1980, 1, 1));
    QCOMPARE(text_of(adding, "编辑框_出生日期"), QStringLiteral("1980-1-1"));

    // Writes the date behind the editor's back, with a time part and leading zeros, to show that
    // the box drops both: 1975-03-04 00:00:00 becomes 1975-3-4.
    QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("UPDATE [作者信息表] SET [出生日期] = ? WHERE [编号] = ?"),
                     {QStringLiteral("1975-03-04 00:00:00"), number}));
    // A second editor is needed because the first one filled its boxes before the update.
    AuthorEditorWindow editing(false, number, false, QString());
    QCOMPARE(text_of(editing, "编辑框_出生日期"), QStringLiteral("1975-3-4"));
    QCOMPARE(editing.findChild<QDateEdit *>(QStringLiteral("日期框_出生日期"))->date(), QDate(1975, 3, 4));
}

void TestPeopleWindows::administrator_sees_the_owner_saved()
{
    // admin is no staff number, yet a new author of his is saved as his: the combo says so.
    AuthorEditorWindow editor(true, QString(), false, QString());
    auto *owner = editor.findChild<QComboBox *>(QStringLiteral("组合框_操作员"));
    QVERIFY(!owner->isHidden());
    QCOMPARE(owner->currentText(), QStringLiteral("admin"));
    set_text(editor, "编辑框_姓名", QStringLiteral("管作者"));
    QVERIFY(editor.save());
    const QVariantMap row = load_author(SharedDatabase::db(), editor.number(), app_state()).value_or({});
    // Compared with the combo's text and not with a constant, so that what is shown and what is
    // stored cannot drift apart.
    QCOMPARE(row.value(QStringLiteral("操作员")).toString(), owner->currentText());
    // Handing it to a staff member is still his choice.
    click(editor, "按钮_修改");
    owner->setCurrentText(QStringLiteral("YG0002"));
    QVERIFY(editor.save());
    QCOMPARE(load_author(SharedDatabase::db(), editor.number(), app_state())
                 .value_or({})
                 .value(QStringLiteral("操作员"))
                 .toString(),
             QStringLiteral("YG0002"));
}

void TestPeopleWindows::registration_mode_prefills_and_resets()
{
    // A plain widget without any boxes: the name in the editor can come from the arguments alone.
    QWidget registration;
    AuthorEditorArgs args;
    args.for_registration = true;
    args.name = QStringLiteral("钱新");
    QVERIFY(WindowOpeners::open(door::添加或修改作者信息, &registration, args));
    auto *editor = registration.findChild<AuthorEditorWindow *>();
    QVERIFY(editor);
    QCOMPARE(text_of(*editor, "编辑框_姓名"), QStringLiteral("钱新"));
    QVERIFY(editor->findChild<QPushButton *>(QStringLiteral("按钮_修改"))->isHidden());
    click(*editor, "按钮_保存");
    click(*editor, "按钮_新增");
    // In registration mode a new entry starts again from the name handed in, where an ordinary one
    // would have no name to return to.
    QCOMPARE(text_of(*editor, "编辑框_姓名"), QStringLiteral("钱新"));
    Dialogs::queue_answer(true);
    QVERIFY(editor->close());
}

void TestPeopleWindows::picker_hands_the_chosen_author_over()
{
    const QSqlDatabase db = SharedDatabase::db();
    // Two authors share a name but have different owners; the administrator signed in by init()
    // sees both. The second has no postcode or phone, which tests how empty parts are written. The
    // 1990 in the numbers keeps them apart from those generated for the current year.
    QVERIFY(exec_sql(
        db, QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[工作单位],[通联地址],[邮政编码],[手机1],[操作员]) "
                           "VALUES ('ZZ199000001','孙同名','一中','东街1号','100001','13900000001','YG0001'),"
                           "('ZZ199000002','孙同名','二中','西街2号','','','YG0002')")));
    RegistrationStandIn form;
    {
        // Each picker lives in its own block, so the checks after it read what was written to the
        // form and not the state of a picker still open.
        AuthorPickerWindow picker(QStringLiteral("孙同名"), &form);
        auto *list = picker.findChild<QListWidget *>(QStringLiteral("选择列表框1"));
        QCOMPARE(list->count(), 2);
        // The first match is selected and ticked on opening, so confirming at once loads row 0.
        // The later picks in this test rely on that.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(picker.findChild<QLabel *>(QStringLiteral("标签_所在单位"))->text(), QStringLiteral("一中"));
        list->setCurrentRow(1);
        QCOMPARE(picker.findChild<QLabel *>(QStringLiteral("标签_通联地址"))->text(), QStringLiteral("西街2号"));
        click(picker, "按钮_确定载入");
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }
    QCOMPARE(text_of(form, "编辑框_作者单位"), QStringLiteral("二中"));
    // The labels for postcode and phone stay in the text even when their values are empty.
    QCOMPARE(text_of(form, "编辑框_作者通联"), QStringLiteral("西街2号  邮编： 手机号："));
    QCOMPARE(text_of(form, "编辑框_寄刊地址"), QStringLiteral("西街2号"));

    // A mailing address already there stays, with its phone.
    set_text(form, "编辑框_联系电话", QStringLiteral("010-1"));
    {
        // Confirms row 0 this time. The workplace changes from 二中 to 一中, while the mailing address
        // from the first pick and the phone typed above are kept, although this author has a
        // different address and phone.
        AuthorPickerWindow picker(QStringLiteral("孙同名"), &form);
        click(picker, "按钮_确定载入");
    }
    QCOMPARE(text_of(form, "编辑框_作者单位"), QStringLiteral("一中"));
    QCOMPARE(text_of(form, "编辑框_寄刊地址"), QStringLiteral("西街2号"));
    QCOMPARE(text_of(form, "编辑框_联系电话"), QStringLiteral("010-1"));

    // Nothing of that name: nothing to load, nothing written (no earlier pick reused).
    set_text(form, "编辑框_作者单位", QString());
    {
        AuthorPickerWindow picker(QStringLiteral("无此人"), &form);
        click(picker, "按钮_确定载入");
    }
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可载入！请选择要载入的作者"));
    QVERIFY(text_of(form, "编辑框_作者单位").isEmpty());

    // 取消载入: Cancel keeps the picker, OK closes it without writing.
    AuthorPickerWindow picker(QStringLiteral("孙同名"), &form);
    // Shown explicitly because the checks below use isVisible(), which is false for a window never
    // shown.
    picker.show();
    Dialogs::queue_answer(false);
    click(picker, "按钮_取消载入");
    QVERIFY(picker.isVisible());
    Dialogs::queue_answer(true);
    click(picker, "按钮_取消载入");
    QVERIFY(!picker.isVisible());
    QVERIFY(text_of(form, "编辑框_作者单位").isEmpty());

    // Through the registry, with the name read from the form.
    QVariantMap handed;
    auto *e = form.findChild<QLineEdit *>(QStringLiteral("编辑框_作者"));
    e->setText(QStringLiteral("孙同名"));
    // The handler is set up before the opener is called, because the picker comes up as a modal
    // window and the click has to happen while it is open.
    close_next_modal([](QWidget *p) {
        QVERIFY(dynamic_cast<AuthorPickerWindow *>(p));
        click(p, QStringLiteral("按钮_确定载入"));
    });
    QVERIFY(WindowOpeners::open(QStringLiteral("选择作者对话窗"), &form));
    // The box was empty until here, so this value can only come from the pick made through the
    // registry.
    QCOMPARE(text_of(form, "编辑框_作者单位"), QStringLiteral("一中"));
}

void TestPeopleWindows::agent_add_and_modify()
{
    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));
    AgentDirectoryWindow dir;
    auto *list = dir.findChild<QListWidget *>(QStringLiteral("列表框_下级合作人列表"));
    // Expects a database without agents, and HZR0001 below depends on the same, so no earlier slot
    // may add one.
    QCOMPARE(list->count(), 0);
    click(dir, "按钮_修改下级合作人");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可修改！"));
    {
        AgentEditorWindow e(true, QString(), &dir);
        // The directory is captured by reference and must outlive the editor, which the inner
        // block ensures. The list count checked after the save depends on this callback.
        e.on_changed = [&dir] { dir.reset_search(); };
        QCOMPARE(e.findChild<QLabel *>(QStringLiteral("标签_编号"))->text(), QStringLiteral("HZR0001"));
        set_text(e, "编辑框_姓名", QStringLiteral("周代理"));
        e.findChild<QComboBox *>(QStringLiteral("组合框_诚信等级"))->textActivated(QStringLiteral("二星诚信"));
        set_text(e, "编辑框_微信号", QStringLiteral("wx-zhou"));
        click(e, "按钮_保存");
        QCOMPARE(e.number(), QStringLiteral("HZR0001"));
        // Locked after the save except 微信号.
        QVERIFY(!e.findChild<QLineEdit *>(QStringLiteral("编辑框_姓名"))->isEnabled());
        QVERIFY(e.findChild<QLineEdit *>(QStringLiteral("编辑框_微信号"))->isEnabled());
        QCOMPARE(list->count(), 1);
        // 新增 keeps the trust grade and WeChat id for the next agent.
        click(e, "按钮_新增");
        QCOMPARE(e.findChild<QLabel *>(QStringLiteral("标签_编号"))->text(), QStringLiteral("HZR0002"));
        QCOMPARE(text_of(e, "编辑框_诚信等级"), QStringLiteral("二星诚信"));
        QVERIFY(text_of(e, "编辑框_姓名").isEmpty());
    }
    // Selects the agent first, since current_key() below has to name the one to edit.
    list->setCurrentRow(0);
    QCOMPARE(list->item(0)->text(), QStringLiteral("HZR0001 周代理"));
    QCOMPARE(text_of(dir, "编辑框_诚信等级"), QStringLiteral("二星诚信"));
    {
        AgentEditorWindow e(false, dir.current_key(), &dir);
        QCOMPARE(text_of(e, "编辑框_微信号"), QStringLiteral("wx-zhou"));
        set_text(e, "编辑框_所在单位", QStringLiteral("三中"));
        click(e, "按钮_保存");
    }
    // This editor was given no on_changed callback, so the directory is reloaded by hand before
    // its panel is read.
    dir.refill();
    QCOMPARE(text_of(dir, "编辑框_所在单位"), QStringLiteral("三中"));
    QCOMPARE(text_of(dir, "编辑框_微信号"), QStringLiteral("wx-zhou"));
    QVERIFY(dir.findChild<QPlainTextEdit *>(QStringLiteral("超级编辑框_其他个人信息")));
}

void TestPeopleWindows::journal_list_prints()
{
    QVERIFY(WindowOpeners::has(kJournalReportTitle));
    const QSqlDatabase db = SharedDatabase::db();
    // Sixty rows with a long organiser name are enough to run past one A4 page, which the page
    // count at the end relies on.
    for (int i = 0; i < 60; ++i) {
        JournalRecord r;
        r.texts.insert(QStringLiteral("期刊名称"), QStringLiteral("印刷刊%1").arg(i));
        r.texts.insert(QStringLiteral("主办单位"),
                       QStringLiteral("一个名字相当长的主办单位，用来看换行是否正常的那种单位"));
        QVERIFY(add_journal(db, r).ok);
    }
    QCOMPARE(journal_print_width(QStringLiteral("主办单位")), 5.0);
    QCOMPARE(journal_print_width(QStringLiteral("国内刊号")), 2.2);
    // 没有此列 is not a known column and is left out without an error: four names are asked for, three
    // remain, and 序号 is put in front, which makes four headers.
    const Fetched<PrintedTable> read = journal_print_table(db,
                                                           {QStringLiteral("期刊编号"), QStringLiteral("期刊名称"),
                                                            QStringLiteral("没有此列"), QStringLiteral("主办单位")},
                                                           {});
    QVERIFY2(read.ok(), qPrintable(read.error));
    PrintedTable t = *read;
    QCOMPARE(t.headers, (QStringList{QStringLiteral("序号"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称"),
                                     QStringLiteral("主办单位")}));
    QCOMPARE(t.rows.size(), 60);
    // 序号 counts from 1, so the row at index 59 carries 60.
    QCOMPARE(t.rows.at(59).at(0), QStringLiteral("60"));
    QCOMPARE(t.rows.at(0).at(1), QStringLiteral("QK0001"));
    // Conditions narrow it, values bound.
    t = journal_print_table(db, {QStringLiteral("期刊名称")},
                            {QStringLiteral("[合作期刊信息表].[期刊名称] = ?"), {QStringLiteral("印刷刊7")}})
            .value_or({});
    // The condition is an equality, so 印刷刊7 does not bring in 印刷刊17 or 印刷刊27.
    QCOMPARE(t.rows.size(), 1);

    // On SQL Server the statement is T-SQL: no LIMIT.
    const BuiltSql server = journal_print_sql({QStringLiteral("期刊名称")}, {}, DatabaseKind::SqlServer);
    QVERIFY(!server.sql.contains(QStringLiteral("LIMIT")));
    QVERIFY(journal_print_sql({QStringLiteral("期刊名称")}, {}, DatabaseKind::Sqlite)
                .sql.contains(QStringLiteral("LIMIT")));

    // Reads the whole list again, because t was narrowed to a single row above.
    t = journal_print_table(db, {QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("主办单位")},
                            {})
            .value_or({});
    const QString pdf = dir_.filePath(QStringLiteral("list.pdf"));
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    const int pages = paint_printed_table(&writer, t);
    // More than one page shows that the rows flow on to a new page instead of running off the
    // first.
    QVERIFY(pages > 1);
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPeopleWindows)
#include "test_people_windows.moc"
