// Journal contacts, quotations and payment accounts driven offscreen by objectName.

#include "partners/contact_windows.h"
#include "partners/journals.h"
#include "partners/partners_register.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

// Counts the whole table with no condition, so the expected numbers include whatever earlier tests
// left in it.
int count_rows(const QString &table)
{
    return query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table))
        .toInt();
}

} // namespace

// The tests share one database and nothing empties the tables between them, so the order of the
// slots matters: the contact directory expects to start without contacts, and the journal numbers
// go on counting from test to test.
class TestContactWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void windows_are_registered();
    void contact_directory_adds_modifies_and_deletes();
    void staff_cannot_open_the_contact_directory();
    void quotation_refuses_a_negative_price();
    void account_editor_numbers_by_journal();

private:
    // Kept out of the slots section, since Qt Test would otherwise try to treat the helper as a
    // test.
    QString add_journal(const QString &name);
    QTemporaryDir dir_;
};

// The windows have to be registered before a test asks WindowOpeners for one by its title. If the
// database does not open, the check ends this function and the tests are skipped.
void TestContactWindows::initTestCase()
{
    Dialogs::set_test_mode(true);
    QVERIFY(test_db::open(dir_, QStringLiteral("c.db")));
    register_partners_windows();
}

// Resets the user and the recorded dialog texts only; stored rows stay for the next test.
void TestContactWindows::init()
{
    test_db::sign_in_admin();
    Dialogs::clear_shown();
}

QString TestContactWindows::add_journal(const QString &name)
{
    JournalRecord r;
    r.texts.insert(QStringLiteral("期刊名称"), name);
    // The manudesk:: prefix is needed because the member function of the same name hides the free
    // one; without it the call would look for a member that takes these arguments. The returned
    // key is the number given to the new journal.
    const RecordSave s = manudesk::add_journal(SharedDatabase::db(), r);
    return s.key;
}

void TestContactWindows::windows_are_registered()
{
    // The titles are the keys by which other windows open these, so a changed title would break an
    // opener without any compile error.
    for (const char *title : {"期刊联系人管理", "添加修改期刊联系人", "期刊联系人详情", "期刊报价查看", "期刊报价编辑",
                              "期刊账号管理", "添加修改期刊账户", "期刊信息报表"})
        QVERIFY2(WindowOpeners::has(QString::fromUtf8(title)), title);
}

void TestContactWindows::contact_directory_adds_modifies_and_deletes()
{
    // Contact numbers are the current year plus four digits, so the expected values are built from
    // today's date: in 2030 the first would be 20300001.
    const QString year = QString::number(QDate::currentDate().year());
    ContactDirectoryWindow w;
    auto *list = w.findChild<QListWidget *>(QStringLiteral("列表框_姓名"));
    QVERIFY(list);
    QCOMPARE(list->count(), 0);

    // Add through the editor the directory opens.
    {
        // The editor lives in its own block and is gone before the directory is checked. It
        // suggests the next free number as soon as it opens, before anything is saved.
        ContactEditorWindow e(true, QString(), &w);
        QCOMPARE(text_of(e, "编辑框_联系人编号"), year + QStringLiteral("0001"));
        // The number is already filled in, so this refusal comes from the empty name.
        click(e, "按钮_保存");
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("联系人编号 和 联系人姓名 不能为空！")});
        set_text(e, "编辑框_联系人姓名", QStringLiteral("张编辑"));
        set_text(e, "编辑框_联系QQ1", QStringLiteral("5512"));
        // The signal is emitted directly because textActivated stands for a choice by the user;
        // setCurrentText would change the box without raising it, and the handler would not run.
        e.findChild<QComboBox *>(QStringLiteral("组合框_诚信情况"))->textActivated(QStringLiteral("三星级诚信"));
        click(e, "按钮_保存");
        QCOMPARE(e.number(), year + QStringLiteral("0001"));
        // Saving is locked after a success, so a second click cannot store the same contact twice.
        // 新增 has to unlock it again, or the click for the second contact would do nothing.
        QVERIFY(!e.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
        // 新增 starts the next contact with the next number.
        click(e, "按钮_新增");
        QCOMPARE(text_of(e, "编辑框_联系人编号"), year + QStringLiteral("0002"));
        set_text(e, "编辑框_联系人姓名", QStringLiteral("李主编"));
        click(e, "按钮_保存");
    }
    // The directory does not watch the editor, so it is refilled by hand before its list is
    // counted.
    w.reset_search();
    QCOMPARE(list->count(), 2);
    list->setCurrentRow(0);
    QCOMPARE(text_of(w, "编辑框_联系人姓名"), QStringLiteral("张编辑"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_诚信"))->text(), QStringLiteral("三星级诚信"));
    QCOMPARE(w.current_key(), year + QStringLiteral("0001"));

    // Search by QQ: a plain substring.
    w.findChild<QComboBox *>(QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("联系QQ1"));
    // The stored value is 5512, so 12 matches at its end and a search by prefix would find
    // nothing. The second contact has no QQ number and drops out.
    set_text(w, "编辑框_查询关键词", QStringLiteral("12"));
    click(w, "按钮_查询");
    QCOMPARE(list->count(), 1);
    // Also ends the search: both contacts are back although the keyword was not cleared by the
    // test.
    click(w, "按钮_更新数据");
    QCOMPARE(list->count(), 2);

    // Modify the shown contact.
    {
        ContactEditorWindow e(false, w.current_key(), &w);
        QVERIFY(e.findChild<QPushButton *>(QStringLiteral("按钮_新增"))->isHidden());
        QCOMPARE(text_of(e, "编辑框_联系人姓名"), QStringLiteral("张编辑"));
        set_text(e, "编辑框_联系人姓名", QStringLiteral("张副编"));
        click(e, "按钮_保存");
    }
    w.refill();
    // The entry joins number and name with an asterisk.
    QCOMPARE(list->item(0)->text(), year + QStringLiteral("0001*张副编"));

    // A quotation of the contact shows under 经手刊物.
    const QString journal = add_journal(QStringLiteral("甲刊"));
    // Written straight to the table, with the contact's former name. The quotation is still found,
    // so it belongs to the contact by number, and the journal name shown below comes from the
    // journal's own record, as only its number is stored here.
    QVERIFY(exec_sql(
        SharedDatabase::db(),
        QStringLiteral(
            "INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名],[合作价格]) VALUES (?,?,?,?)"),
        {journal, year + QStringLiteral("0001"), QStringLiteral("张编辑"), 300.5}));
    w.refill();
    QCOMPARE(w.journals_model()->data_row_count(), 1);
    QCOMPARE(w.journals_model()->text(0, 2), QStringLiteral("甲刊"));

    // Delete: Cancel keeps it, OK removes it with its quotation.
    Dialogs::queue_answer(false);
    click(w, "按钮_删除联系人");
    QCOMPARE(count_rows(QStringLiteral("期刊联系人信息表")), 2);
    Dialogs::queue_answer(true);
    // The quotation has to go with its contact, otherwise a row would stay behind that points to a
    // number no longer there. The list shrinks without a refill from the test, so the window
    // updates itself after deleting.
    click(w, "按钮_删除联系人");
    QCOMPARE(count_rows(QStringLiteral("期刊联系人信息表")), 1);
    QCOMPARE(count_rows(QStringLiteral("期刊联系人报价表")), 0);
    QCOMPARE(list->count(), 1);
    QVERIFY(w.grab().save(dir_.filePath(QStringLiteral("contacts.png"))));
}

void TestContactWindows::staff_cannot_open_the_contact_directory()
{
    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));
    QWidget parent;
    // open reports success because the title has an opener; the refusal itself shows only in the
    // message recorded by the dialogs.
    QVERIFY(WindowOpeners::open(QStringLiteral("期刊联系人管理"), &parent));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("只有管理员有此操作权限！")});
}

void TestContactWindows::quotation_refuses_a_negative_price()
{
    const QString journal = add_journal(QStringLiteral("乙刊"));
    // The number lies far ahead of the current year, so it cannot collide with contacts numbered
    // by the editor.
    QVERIFY(exec_sql(
        SharedDatabase::db(),
        QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名]) VALUES ('20990001','王联系')")));
    QuotationWindow w(journal);
    QCOMPARE(text_of(w, "编辑框_期刊名称"), QStringLiteral("乙刊"));
    QCOMPARE(w.model()->data_row_count(), 0);
    click(w, "按钮_删除报价");
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("请选择要删除的数据！")});

    QuotationEditorWindow e(true, journal, 0, &w);
    // The editor calls this after a successful save so that the grid behind it is up to date. It
    // holds a reference to w, which is declared first and so outlives the editor.
    e.on_saved = [&w] { w.reload(); };
    click(e, "按钮_保存");
    QVERIFY(Dialogs::shown_texts().last().startsWith(QStringLiteral("联系人姓名和编号不能为空！")));
    auto *contacts = e.findChild<QComboBox *>(QStringLiteral("组合框_联系人列表"));
    QVERIFY(contacts->findText(QStringLiteral("王联系*20990001")) >= 0);
    // Choosing an entry fills the contact's fields; the part after the asterisk is the number.
    contacts->textActivated(QStringLiteral("王联系*20990001"));
    QCOMPARE(text_of(e, "编辑框_联系人编号"), QStringLiteral("20990001"));
    set_text(e, "编辑框_合作价格", QStringLiteral("-5"));
    click(e, "按钮_保存");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("合作价格不能小于0"));
    QCOMPARE(query_scalar(SharedDatabase::db(),
                          QStringLiteral("SELECT COUNT(*) FROM [期刊联系人报价表] WHERE [期刊编号] = ?"), {journal})
                 .toInt(),
             0);
    // A refusal leaves the save button usable, so the user can correct the price and try again in
    // the same window.
    QVERIFY(e.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
    // A price that cannot be read is refused at its box, never stored as 0.
    for (const QString &text : {QStringLiteral("1,50"), QStringLiteral("abc"), QStringLiteral("12.5.1")}) {
        // 1,50 fails because the comma is not followed by a full group of three digits; the other
        // two are not numbers at all.
        set_text(e, "编辑框_合作价格", text);
        click(e, "按钮_保存");
        QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“合作价格”")),
                 qPrintable(Dialogs::shown_texts().last()));
        QCOMPARE(e.focusWidget(), e.findChild<QLineEdit *>(QStringLiteral("编辑框_合作价格")));
        QCOMPARE(query_scalar(SharedDatabase::db(),
                              QStringLiteral("SELECT COUNT(*) FROM [期刊联系人报价表] WHERE [期刊编号] = ?"), {journal})
                     .toInt(),
                 0);
    }
    // The group separator the box lets through is read as the reader reads it.
    set_text(e, "编辑框_合作价格", QStringLiteral("1,500"));
    // The box's own input check and the reader behind the save button must agree: both accept
    // 1,500, and the stored value is 1500.
    QVERIFY(e.findChild<QLineEdit *>(QStringLiteral("编辑框_合作价格"))->hasAcceptableInput());
    click(e, "按钮_保存");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("数据保存成功！"));
    QCOMPARE(query_scalar(SharedDatabase::db(),
                          QStringLiteral("SELECT [合作价格] FROM [期刊联系人报价表] WHERE [期刊编号] = ?"), {journal})
                 .toDouble(),
             1500.0);
    // Removes the quotation just stored, so the one added next is the only row and the count of 1
    // below is clear.
    QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [期刊联系人报价表] WHERE [期刊编号] = ?"),
                     {journal}));
    click(e, "按钮_添加");
    contacts->textActivated(QStringLiteral("王联系*20990001"));
    // Zero is the lowest price allowed: the refusal applies below 0, not at it.
    set_text(e, "编辑框_合作价格", QStringLiteral("0"));
    click(e, "按钮_保存");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("数据保存成功！"));
    // The row was stored by the editor and the test did not reload the grid, so this count also
    // shows that on_saved was called.
    QCOMPARE(w.model()->data_row_count(), 1);
    // 计价标准 and 合作价格 stand out in pink; the other columns do not.
    const QColor pink(255, 168, 255);
    QCOMPARE(w.model()->index(0, 4).data(Qt::BackgroundRole).value<QColor>(), pink);
    QCOMPARE(w.model()->index(0, 5).data(Qt::BackgroundRole).value<QColor>(), pink);
    QVERIFY(!w.model()->index(0, 3).data(Qt::BackgroundRole).isValid());

    // Selecting the row makes it current; modify and delete work on it.
    w.grid()->setCurrentIndex(w.model()->index(0, 1));
    // A number above 0 marks a selected quotation; 0 is what the editor gets when it adds a new
    // one.
    QVERIFY(w.current_quote() > 0);
    QCOMPARE(w.current_contact(), QStringLiteral("20990001"));
    {
        QuotationEditorWindow m(false, journal, w.current_quote(), &w);
        QVERIFY(m.findChild<QPushButton *>(QStringLiteral("按钮_添加"))->isHidden());
        QCOMPARE(text_of(m, "编辑框_联系人姓名"), QStringLiteral("王联系"));
        // Changing a quotation follows the same price rule as adding one, and a fraction below
        // zero is refused as well.
        set_text(m, "编辑框_合作价格", QStringLiteral("-0.5"));
        click(m, "按钮_保存");
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("合作价格不能小于0"));
        set_text(m, "编辑框_合作价格", QStringLiteral("120.25"));
        click(m, "按钮_保存");
    }
    QCOMPARE(query_scalar(SharedDatabase::db(),
                          QStringLiteral("SELECT [合作价格] FROM [期刊联系人报价表] WHERE [期刊编号] = ?"), {journal})
                 .toDouble(),
             120.25);
    // This editor was given no on_saved, so the grid is reloaded by hand, and the row is selected
    // again before deleting.
    w.reload();
    w.grid()->setCurrentIndex(w.model()->index(0, 1));
    Dialogs::queue_answer(true);
    click(w, "按钮_删除报价");
    QCOMPARE(w.model()->data_row_count(), 0);
}

void TestContactWindows::account_editor_numbers_by_journal()
{
    // Journals QK0001.. exist from the tests before; make sure QK0003 is ours.
    QString journal;
    // Normally the first call gives QK0003, after one journal each from the two tests before; run
    // alone, the loop adds three. The check in the body ends the test if the number has passed
    // QK0003, where the loop would never stop. Comparing as text works because the digits are
    // padded.
    while ((journal = add_journal(QStringLiteral("丙刊"))) != QStringLiteral("QK0003"))
        QVERIFY(journal < QStringLiteral("QK0003"));
    AccountEditorWindow e(journal);
    QCOMPARE(e.findChild<QLabel *>(QStringLiteral("标签_期刊编号"))->text(), journal);
    // The fields are locked until 修改 or 新增 is pressed, so nothing can be typed into a record that
    // is only shown.
    QVERIFY(!e.findChild<QLineEdit *>(QStringLiteral("编辑框_户名"))->isEnabled());
    click(e, "按钮_修改");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可修改！如要添加交款记录，请单击新增按钮！"));
    click(e, "按钮_新增");
    // An account number is the journal's number, ZH and a two-digit count within that journal, so
    // QK0003 starts at QK0003ZH01 and the next is QK0003ZH02.
    QCOMPARE(text_of(e, "编辑框_账户编号"), QStringLiteral("QK0003ZH01"));
    set_text(e, "编辑框_户名", QStringLiteral("丙刊编辑部"));
    set_text(e, "编辑框_账号", QStringLiteral("6222000011112222"));
    click(e, "按钮_保存");
    QCOMPARE(query_scalar(SharedDatabase::db(),
                          QStringLiteral("SELECT [期刊编号] FROM [期刊收款账户表] WHERE [账户编号] = ?"),
                          {QStringLiteral("QK0003ZH01")})
                 .toString(),
             journal);
    click(e, "按钮_新增");
    QCOMPARE(text_of(e, "编辑框_账户编号"), QStringLiteral("QK0003ZH02"));
    set_text(e, "编辑框_户名", QStringLiteral("丙刊财务"));
    click(e, "按钮_保存");
    // After a save the grid's first account is shown again, locked.
    QCOMPARE(text_of(e, "编辑框_账户编号"), QStringLiteral("QK0003ZH01"));
    // Works on the account shown, which is the first and not the one just added; the place is
    // therefore looked up under QK0003ZH01.
    click(e, "按钮_修改");
    set_text(e, "编辑框_开户地", QStringLiteral("北京"));
    click(e, "按钮_保存");
    QCOMPARE(query_scalar(SharedDatabase::db(),
                          QStringLiteral("SELECT [开户地] FROM [期刊收款账户表] WHERE [账户编号] = ?"),
                          {QStringLiteral("QK0003ZH01")})
                 .toString(),
             QStringLiteral("北京"));

    // The directory lists the journal's accounts; a search narrows them; delete from the menu.
    AccountDirectoryWindow d(journal);
    auto *list = d.findChild<QListWidget *>(QStringLiteral("列表框_姓名"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("QK0003ZH01 丙刊编辑部"));
    d.findChild<QComboBox *>(QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("账号"));
    // 1111 stands in the middle of the first account's number. The second account was saved
    // without one, so a single entry remains.
    set_text(d, "编辑框_查询关键词", QStringLiteral("1111"));
    click(d, "按钮_查询");
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    QCOMPARE(text_of(d, "编辑框_账户编号"), QStringLiteral("QK0003ZH01"));
    Dialogs::queue_answer(true);
    // Called directly in place of the menu entry; the question is still asked and takes the queued
    // answer.
    d.delete_current();
    QCOMPARE(count_rows(QStringLiteral("期刊收款账户表")), 1);
    QCOMPARE(list->count(), 1); // search ended: the other account

    // The editor deletes the shown account after asking.
    e.reload();
    // The other window removed the first account, so after its reload the editor shows the second
    // one, and that is the one deleted here.
    Dialogs::queue_answer(true);
    click(e, "按钮_删除");
    QCOMPARE(count_rows(QStringLiteral("期刊收款账户表")), 0);
    // With no account left the click is refused before any question, so no answer is queued.
    click(e, "按钮_删除");
    QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可删除！"));
}

// Supplies main() with the application object the widgets need; the moc output follows because the
// test class is declared in this source file.
QTEST_MAIN(TestContactWindows)
#include "test_contact_windows.moc"
