// The journal browser and editor driven offscreen by objectName.

#include "partners/journal_browser_window.h"
#include "partners/journal_windows.h"
#include "partners/journals.h"
#include "partners/partners_register.h"
#include "tests/common/test_db.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/schema.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

// Drives the journal browser and editor by finding their widgets by object name, clicking them,
// and comparing what the grid, the recorded messages and the database then hold. initTestCase()
// opens one SQLite file that the slots share, and nothing empties it between them. Qt runs the
// slots in the order declared here, so rows left by one slot are still there for the next, and a
// slot that needs an empty journal table deletes the rows itself. Where a click asks for
// confirmation, the slot queues the answer first and reads the recorded texts afterwards.
class TestJournalWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void browser_tabs_categories_and_delete();
    void editor_adds_then_updates();
    void browser_folds_panels_and_ignores_the_totals_row();
    void editor_offers_lookups_added_meanwhile();
    void clearing_every_journal_empties_the_price_panel();

private:
    // Holds the database file and the saved screenshots. As a member it outlives the single slots;
    // the directory is removed together with the test object.
    QTemporaryDir dir_;
};

void TestJournalWindows::initTestCase()
{
    // Switched on before any window exists, so that messages are collected for shown_texts() and
    // confirmations take their answer from queue_answer().
    Dialogs::set_test_mode(true);
    QVERIFY(test_db::open(dir_, QStringLiteral("w.db")));
    test_db::sign_in_admin();
    register_partners_windows();
}

// After 清空期刊信息 the panel shows no deleted journal's prices.
void TestJournalWindows::clearing_every_journal_empties_the_price_panel()
{
    const QSqlDatabase db = SharedDatabase::db();
    JournalRecord r;
    r.texts.insert(QStringLiteral("期刊名称"), QStringLiteral("丁刊"));
    QVERIFY(add_journal(db, r).ok);
    // There is no WHERE clause: earlier slots left journals behind, and whichever row the window
    // selects first must show the price 300.
    QVERIFY(exec_sql(db, QStringLiteral("UPDATE [合作期刊信息表] SET [本级对作者价] = 300, [本级对代理价] = 200, "
                                        "[期刊备注] = '旧备注'")));
    // The price panel depends on who is signed in. The administrator sees the journal's own
    // prices, which are the ones just set.
    test_db::sign_in_admin();
    JournalBrowserWindow w;
    auto *author_price = w.findChild<QLineEdit *>(QStringLiteral("编辑框_对作者价格"));
    // Only "more than none" is checked, because the exact number depends on the rows earlier slots
    // left.
    QVERIFY(w.list()->row_count() > 0);
    QCOMPARE(author_price->text(), QStringLiteral("300"));
    Dialogs::clear_shown();
    // The answer has to be queued before the click, since the handler asks for confirmation while
    // click() is still running.
    Dialogs::queue_answer(true);
    w.findChild<QPushButton *>(QStringLiteral("超级按钮_清空期刊信息"))->click();
    QCOMPARE(w.list()->row_count(), 0);
    QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表]")).toInt(), 0);
    // The update above gave all three columns a value, so a box that kept its old content would
    // show up here.
    for (const char *box : {"编辑框_对作者价格", "编辑框_对下级代理价格", "编辑框_备注"})
        QVERIFY2(w.findChild<QLineEdit *>(QString::fromUtf8(box))->text().isEmpty(), box);
}

void TestJournalWindows::browser_tabs_categories_and_delete()
{
    const QSqlDatabase db = SharedDatabase::db();
    QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [期刊级别表] ([期刊级别]) VALUES ('省级'),('国家级')")));
    QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [期刊类别表] ([期刊类别]) VALUES ('教育')")));
    for (const auto &j : {QStringList{"甲刊", "教育", "省级"}, QStringList{"乙刊", "科技", "省级"},
                          QStringList{"丙刊", "教育", "国家级"}}) {
        JournalRecord r;
        r.texts.insert(QStringLiteral("期刊名称"), j[0]);
        r.texts.insert(QStringLiteral("期刊类别"), j[1]);
        r.texts.insert(QStringLiteral("期刊级别"), j[2]);
        QVERIFY(add_journal(db, r).ok);
        // MAX picks the journal just added, because the numbers rise with each add. Each of the
        // three journals thus gets exactly one quotation.
        QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[合作价格]) "
                                            "SELECT MAX([期刊编号]), 1 FROM [合作期刊信息表]")));
    }
    JournalBrowserWindow w;
    ListWindow *list = w.list();
    QCOMPARE(list->row_count(), 3);
    auto *tabs = list->findChild<QTabBar *>(QStringLiteral("高级选择夹_期刊级别"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);               // 全部级别 + two levels
    // The levels were inserted with 省级 first, so finding it on the last tab also shows that the
    // tabs are sorted and not in insertion order.
    tabs->setCurrentIndex(tabs->count() - 1); // 省级 (levels by name)
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("省级"));
    QCOMPARE(list->row_count(), 2);
    auto *categories = w.findChild<QListWidget *>(QStringLiteral("列表框1"));
    categories->setCurrentRow(1); // 教育
    // Tab and category narrow together: 甲刊 and 乙刊 are 省级, and of these only 甲刊 is 教育.
    QCOMPARE(list->row_count(), 1);
    tabs->setCurrentIndex(0);
    // Going back to the first tab lifts the level but keeps the category, which leaves 甲刊 and 丙刊.
    QCOMPARE(list->row_count(), 2);

    // Keyword: the list's own search; the refresh drops it.
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("丙"));
    w.findChild<QPushButton *>(QStringLiteral("按钮_关键词查询"))->click();
    QCOMPARE(list->row_count(), 1);
    w.findChild<QPushButton *>(QStringLiteral("按钮_刷新"))->click();
    // Two rows and not three: the refresh clears the keyword while the category 教育 stays chosen.
    QCOMPARE(list->row_count(), 2);

    // Price: checks first, then the filter.
    Dialogs::clear_shown();
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_最低价"))->setText(QStringLiteral("20"));
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_最高价"))->setText(QStringLiteral("10"));
    w.findChild<QPushButton *>(QStringLiteral("按钮_价格查询"))->click();
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("最高价不得小于最低价！")});

    // Delete: nothing ticked, then every row of the page (never the totals row).
    Dialogs::clear_shown();
    w.findChild<QPushButton *>(QStringLiteral("超级按钮_删除期刊"))->click();
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("请先选择要删除的期刊！")});
    w.findChild<QPushButton *>(QStringLiteral("按钮_执行全选"))->click();
    Dialogs::queue_answer(true);
    w.findChild<QPushButton *>(QStringLiteral("超级按钮_删除期刊"))->click();
    QCOMPARE(list->row_count(), 0);
    // Only the two 教育 journals on the page were ticked. 乙刊, hidden by the category, survives with
    // its one quotation, so each table keeps 3 - 2 = 1 row.
    QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [期刊联系人报价表]")).toInt(), 1);
    QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表]")).toInt(), 1);

    // Staff are refused the administrator's commands.
    app_state().current_user_number = QStringLiteral("YG0001");
    Dialogs::clear_shown();
    w.findChild<QPushButton *>(QStringLiteral("超级按钮_添加期刊"))->click();
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("只有管理员有此操作权限！")});
    // The application state is shared by the whole process; without this line the later slots
    // would run as staff.
    app_state().current_user_number = QStringLiteral("admin");
    QVERIFY(w.grab().save(dir_.filePath(QStringLiteral("journal_browser.png"))));
}

void TestJournalWindows::editor_adds_then_updates()
{
    // Clears what the browser slot left, so that the proposed number starts again at QK0001.
    QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [合作期刊信息表]")));
    JournalEditorWindow w(true, {});
    QCOMPARE(w.box(QStringLiteral("期刊编号"))->text(), QStringLiteral("QK0001"));
    Dialogs::clear_shown();
    w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("期刊名称不能为空！")});
    w.box(QStringLiteral("期刊名称"))->setText(QStringLiteral("新刊"));
    w.box(QStringLiteral("本级对代理价"))->setText(QStringLiteral("12.5"));
    // Pages beyond the column, or with a point, are refused with the box named: nothing is stored as 0.
    for (const QString &pages : {QStringLiteral("3000000000"), QStringLiteral("2.5")}) {
        Dialogs::clear_shown();
        w.box(QStringLiteral("单期页数"))->setText(pages);
        w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY2(Dialogs::shown_texts().first().contains(QStringLiteral("“单期页数”")),
                 qPrintable(Dialogs::shown_texts().first()));
        // Save must stay enabled after a refusal, or the user could not correct the box and try
        // again.
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
        QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表]")).toInt(),
                 0);
    }
    // Thousands separators are accepted, so "2,000" is stored as 2000.
    w.box(QStringLiteral("单期页数"))->setText(QStringLiteral("2,000"));
    w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
    QCOMPARE(load_journal(SharedDatabase::db(), QStringLiteral("QK0001"))->pages, 2000);
    // A successful save locks the button. The 修改 button unlocks it again, and the next save then
    // updates the same row, which is why the count stays at 1.
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
    w.findChild<QPushButton *>(QStringLiteral("按钮_修改"))->click();
    w.box(QStringLiteral("主办单位"))->setText(QStringLiteral("某社"));
    w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
    QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表]")).toInt(), 1);
    const Fetched<JournalRecord> read = load_journal(SharedDatabase::db(), QStringLiteral("QK0001"));
    QVERIFY(read.has_value());
    const JournalRecord &r = *read;
    QCOMPARE(r.texts.value(QStringLiteral("主办单位")), QStringLiteral("某社"));
    // The price was typed before the first save, so it must survive an update that changed only
    // 主办单位.
    QCOMPARE(r.agent_price, 12.5);
    QVERIFY(w.grab().save(dir_.filePath(QStringLiteral("journal_editor.png"))));
}

void TestJournalWindows::browser_folds_panels_and_ignores_the_totals_row()
{
    JournalRecord r;
    r.texts.insert(QStringLiteral("期刊名称"), QStringLiteral("丁刊"));
    QVERIFY(add_journal(SharedDatabase::db(), r).ok);
    JournalBrowserWindow w;
    // isVisible() is false for the children of a window that was never shown, so the visibility
    // checks below need this call.
    w.show();
    bool titled = false;
    for (QGroupBox *g : w.findChildren<QGroupBox *>())
        titled = titled || g->title() == QStringLiteral("关键词查询");
    QVERIFY(titled);

    auto *left = w.findChild<QPushButton *>(QStringLiteral("按钮_左缩进"));
    auto *right = w.findChild<QPushButton *>(QStringLiteral("按钮_右缩进"));
    QVERIFY(left && right);
    QCOMPARE(left->text(), QStringLiteral("<<"));
    QCOMPARE(right->text(), QStringLiteral(">>"));
    auto *categories = w.findChild<QListWidget *>(QStringLiteral("列表框1"));
    auto *quotes = w.findChild<QTableView *>(QStringLiteral("高级表格2"));
    left->click();
    right->click();
    QVERIFY(!categories->isVisible());
    QVERIFY(!quotes->isVisible());
    QCOMPARE(left->text(), QStringLiteral(">>"));
    QCOMPARE(right->text(), QStringLiteral("<<"));
    // The fold buttons must stay outside the panels they hide, otherwise a folded panel could not
    // be opened again.
    QVERIFY(left->isVisible() && right->isVisible());
    left->click();
    right->click();
    QVERIFY(categories->isVisible());
    QVERIFY(quotes->isVisible());

    // A double click on the totals row does nothing, without a message.
    ListModel *model = w.list()->model();
    QVERIFY(model->has_totals_row());
    // The totals row follows the last data row, so its index equals the number of data rows.
    const QModelIndex totals = model->index(model->data_row_count(), 1);
    w.list()->grid()->setCurrentIndex(totals);
    Dialogs::clear_shown();
    // The signal is emitted directly, which needs no mouse position. The current index was moved
    // to the same row first, so both agree.
    emit w.list()->grid()->doubleClicked(totals);
    QVERIFY(Dialogs::shown_texts().isEmpty());
}

void TestJournalWindows::editor_offers_lookups_added_meanwhile()
{
    // The look-up window stands in: it adds a category while the editor is open.
    WindowOpeners::add(QStringLiteral("期刊基础信息配置"), [](QWidget *, const QVariantMap &) {
        exec_sql(SharedDatabase::db(), QStringLiteral("INSERT INTO [期刊类别表] ([期刊类别]) VALUES ('新类别')"));
    });
    JournalEditorWindow w(true, {});
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("组合框_期刊类别"));
    QVERIFY(combo);
    // findText() gives -1 for a missing entry, so the combo box was filled before the category
    // existed and has to be reloaded after the click.
    QCOMPARE(combo->findText(QStringLiteral("新类别")), -1);
    w.findChild<QPushButton *>(QStringLiteral("按钮_期刊基础配置"))->click();
    QVERIFY(combo->findText(QStringLiteral("新类别")) > 0);
}

// Widgets need a QApplication, which this macro creates. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestJournalWindows)
#include "test_journal_windows.moc"
