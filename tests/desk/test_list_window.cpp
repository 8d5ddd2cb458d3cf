// A list window configured in the test, driven offscreen by objectName:
// search, paging, ticks, settings, the opening rule and the
// display-column configuration.

#include "desk/column_config_window.h"
#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "engine/settings.h"
#include "tests/common/ui_driver.h"
#include "tests/desk/test_list_fixture.h"

#include "engine/keys.h"
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;
using namespace ui_driver;

namespace {

// The tag heads this list's settings: the page size is read back from an ini section that starts
// with it, and ListSettings(kTag) stores the columns. Window, column dialog and direct settings
// calls must share it, or a test would save under one name and read under another.
const QString kTag = QStringLiteral("测试列表");

// Starts from the stock manuscript list and replaces its tag, source, tabs, date types and
// no-selection message. The two tabs differ on purpose: the first reads articles alone, one row
// each, while the second joins the mailing register, so an article mailed twice gives two rows.
ListWindowConfig test_config()
{
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = kTag;
    c.tab_control_name = QStringLiteral("高级选择夹_测试");
    c.source = article_list_source();
    ListTabConfig fresh;
    fresh.title = QStringLiteral("新稿件");
    // The tab title doubles as the status value bound to the placeholder. Renaming a tab therefore
    // also changes which articles it lists.
    fresh.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {fresh.title}};
    ListTabConfig mailed;
    mailed.title = QStringLiteral("已寄刊稿件");
    mailed.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {mailed.title}};
    // Built with the join switched on, but only its joins and tie-breakers are taken, and only for
    // the mailed tab. Putting them on c.source would touch the first tab too, whose tests count
    // one row per article.
    const ListSource joined = article_list_source(true);
    mailed.joins = joined.joins;
    mailed.tie_breakers = joined.tie_breakers;
    mailed.extra_columns = table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
    c.tabs = {fresh, mailed};
    c.date_types = {QStringLiteral("登记时间"), QStringLiteral("寄刊时间")};
    c.messages.no_selection = QStringLiteral("没有数据被选择，不能执行此项！");
    return c;
}

} // namespace

// All slots work on one database, opened once and never reset between tests, so a test that
// changes rows has to put them back. The 25 articles of the first tab and their fees, equal to
// their numbers, are the base for the counts and sums below. Each test builds its own ListWindow,
// and most leave it unshown.
class TestListWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        Dialogs::set_test_mode(true);
        // With the standard page size of 20, 25 articles give one full page and one of 5, enough
        // to check paging at both ends.
        QVERIFY(add_articles(25));
        Article a;
        a.number = QStringLiteral("WG2024049001");
        a.status = QStringLiteral("已寄刊稿件");
        a.author = QStringLiteral("寄刊作者");
        QVERIFY(add_article(a));
        // Two mailings for one article make the joined tab show it twice, which the refresh check
        // in opens_searches_and_pages() counts.
        QVERIFY(add_mailing(a.number + QStringLiteral("YD01"), a.number, QStringLiteral("2024-04-02 10:00:00")));
        QVERIFY(add_mailing(a.number + QStringLiteral("YD02"), a.number, QStringLiteral("2024-05-02 10:00:00")));
    }
    // Runs before each test. Removing the ini file drops saved page sizes, widths and columns, so
    // a window starts from its standard settings. The remembered row goes back to 0 because tests
    // expect the first row to be current after opening. A test that needs other rights signs in
    // again itself.
    void init()
    {
        QFile::remove(settings_path(kSysIni));
        sign_in_admin();
        app_state().remembered_grid_row = 0;
        Dialogs::clear_shown();
    }

    // Walks one window through paging, keyword, period and two-condition searches. The steps build
    // on each other: page, tab and search mode left by one step are the start of the next, so they
    // cannot be reordered freely.
    void opens_searches_and_pages()
    {
        ListWindow w(test_config());
        w.start();
        QLabel *caption = child<QLabel>(&w, QStringLiteral("透明标签_数据页面提示"));
        QVERIFY(caption);
        // 25 rows at 20 a page round up to 2 pages.
        QCOMPARE(caption->text(), QStringLiteral("全部【25】条数据，共【2】页，当前第【1】页 "));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_每页记录数"))->text(), QStringLiteral("20"));
        QCOMPARE(w.model()->header_texts(),
                 (QStringList{QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("文章编号"),
                              QStringLiteral("作者姓名"), QStringLiteral("文章标题"), QStringLiteral("处理情况")}));
        // 20 data rows plus the totals row; data_row_count() leaves the totals row out, rowCount()
        // does not.
        QCOMPARE(w.model()->rowCount(), 21);
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_查询字段"))->currentText(), QStringLiteral("文章编号"));
        // The first row is current, and what the list hands its doors.
        QCOMPARE(w.current_article(), number_of(1));
        QCOMPARE(w.current_article_title(), QStringLiteral("标题1"));
        // With nothing ticked, the selection falls back to the current row.
        QCOMPARE(w.selected_articles(), QStringList{number_of(1)});

        click(&w, QStringLiteral("上一页按钮"));
        QCOMPARE(messages(), QStringList{QStringLiteral("已是第一页！")});
        click(&w, QStringLiteral("下一页按钮"));
        QCOMPARE(caption->text(), QStringLiteral("全部【25】条数据，共【2】页，当前第【2】页 "));
        // Page 2 holds 25 - 20 = 5 rows and starts at article 21.
        QCOMPARE(w.model()->data_row_count(), 5);
        QCOMPARE(w.model()->key_at(0), number_of(21));
        click(&w, QStringLiteral("下一页按钮"));
        QCOMPARE(messages().last(), QStringLiteral("已是最后一页！"));
        click(&w, QStringLiteral("第一页按钮"));
        QCOMPARE(w.page(), 1);
        click(&w, QStringLiteral("最后一页按钮"));
        QCOMPARE(w.page(), 2);

        // Keyword: empty refused, then a literal search on the title.
        Dialogs::clear_shown();
        // The refusal must come before any query: the list still counts 25 rows afterwards.
        click(&w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(messages(), QStringList{QStringLiteral("请输入要查询的关键词！")});
        QCOMPARE(w.row_count(), 25);
        child<QComboBox>(&w, QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("文章标题"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("标题2"));
        click(&w, QStringLiteral("按钮_关键词查询"));
        QCOMPARE(w.row_count(), 7); // 标题2, 标题20 .. 标题25
        // The window stood on page 2 before the search. A search has to restart at page 1, since a
        // shorter result may have no second page: 7 rows fill only one.
        QCOMPARE(w.page(), 1);
        // A tab change keeps the search mode.
        w.tab_bar()->setCurrentIndex(1);
        // The kept keyword is applied to the other tab, where the mailed article was added without
        // a title and so cannot match.
        QCOMPARE(w.row_count(), 0);
        // With no rows the page count is 0, yet the current page still reads 1.
        QCOMPARE(caption->text(), QStringLiteral("全部【0】条数据，共【0】页，当前第【1】页 "));
        // Refresh drops the search, unlike a tab change. The first tab then shows its full 25 rows
        // again as well.
        click(&w, QStringLiteral("按钮_刷新"));
        QCOMPARE(w.row_count(), 2); // mailed twice: two rows
        w.tab_bar()->setCurrentIndex(0);
        QCOMPARE(w.row_count(), 25);

        // Period search: an unreadable date, then a period.
        Dialogs::clear_shown();
        // Only the start date is unreadable, so exactly one message is expected and it has to name
        // that box. The end date also shows that a one-digit month is accepted.
        child<QLineEdit>(&w, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("x"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_终止日期"))->setText(QStringLiteral("2024-3-10"));
        click(&w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().startsWith(QStringLiteral("“起始日期”的内容无法识别")));
        // The same day at both ends finds all 25 rows, so the end day counts as part of the
        // period. The next search starts one day later and finds none.
        child<QLineEdit>(&w, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("2024-3-10"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_终止日期"))->setText(QStringLiteral("2024-3-10"));
        click(&w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(w.row_count(), 25);
        child<QLineEdit>(&w, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("2024-3-11"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_终止日期"))->setText(QStringLiteral("2024-3-31"));
        click(&w, QStringLiteral("按钮_时段查询"));
        QCOMPARE(w.row_count(), 0);
        // An empty result does not end the search: the mode stays Period.
        QCOMPARE(w.search_mode(), SearchMode::Period);

        // Two conditions: checks, then both apply.
        click(&w, QStringLiteral("按钮_多条件组合查询"));
        // isVisibleTo() asks whether the panel would show if the window did. The window is never
        // shown in this test, so isVisible() would be false either way.
        QVERIFY(child<QWidget>(&w, QStringLiteral("分组框4"))->isVisibleTo(&w));
        // Opening the panel also sets the first search field anew; it stood at 文章标题 from the
        // keyword search.
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_查询字段"))->currentText(), QStringLiteral("发表刊物"));
        Dialogs::clear_shown();
        child<QComboBox>(&w, QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("作者姓名"));
        child<QComboBox>(&w, QStringLiteral("组合框_查询字段2"))->setCurrentText(QStringLiteral("作者姓名"));
        // The same field on both sides is refused, and the message wording is compared exactly,
        // character by character.
        click(&w, QStringLiteral("按钮_双组合查询"));
        QCOMPARE(messages(), QStringList{QStringLiteral("第一条件和条二条件查询字段不能相同！")});
        child<QComboBox>(&w, QStringLiteral("组合框_查询字段2"))->setCurrentText(QStringLiteral("文章标题"));
        // Both conditions must hold. 作者1 fits authors 1 and 10 to 19, eleven rows; 标题11 fits one
        // title; together only article 11 remains.
        child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("作者1"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_关键词2"))->setText(QStringLiteral("标题11"));
        click(&w, QStringLiteral("按钮_双组合查询"));
        QCOMPARE(w.row_count(), 1);
        QCOMPARE(w.keyword_kind(), 11);
        // The same button closes the panel, and the keyword kind goes back from the two-condition
        // value to the single one.
        click(&w, QStringLiteral("按钮_多条件组合查询"));
        QVERIFY(!child<QWidget>(&w, QStringLiteral("分组框4"))->isVisibleTo(&w));
        QCOMPARE(w.keyword_kind(), 10);
    }

    // Another client moves a manuscript off the tab and deletes another
    // while the list is open: the next page step shows the list as it is
    // now, counted anew, without the moved row and without a gap.
    void pages_follow_changes_by_another_client()
    {
        ListWindow w(test_config());
        w.start();
        QLabel *caption = child<QLabel>(&w, QStringLiteral("透明标签_数据页面提示"));
        QCOMPARE(caption->text(), QStringLiteral("全部【25】条数据，共【2】页，当前第【1】页 "));
        const QString other = QStringLiteral("other_client");
        // The writes go through a second named connection, so the window's own connection has no
        // part in them, as with another program on the same database.
        QVERIFY(open_connection(other, SharedDatabase::params()));
        {
            // The inner block ends the life of this handle before removeDatabase() is called. Qt
            // warns that a connection is still in use if a QSqlDatabase copy outlives that call.
            const QSqlDatabase writer = QSqlDatabase::database(other);
            QVERIFY(exec_sql(writer, QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                             {QStringLiteral("待审稿件"), number_of(3)}));
            QVERIFY(exec_sql(writer, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {number_of(5)}));
        }
        QSqlDatabase::database(other).close();
        QSqlDatabase::removeDatabase(other);

        click(&w, QStringLiteral("下一页按钮"));
        // 25 rows less the moved and the deleted one make 23: a page of 20 and one of 3.
        QCOMPARE(caption->text(), QStringLiteral("全部【23】条数据，共【2】页，当前第【2】页 "));
        QCOMPARE(w.model()->data_row_count(), 3);
        // Without 3 and 5, page 1 takes 1, 2, 4 and 6 to 22, which is 20 rows, so page 2 begins at
        // 23. A start computed from the old list would be 21 and repeat two rows.
        QCOMPARE(w.model()->key_at(0), number_of(23));
        // Column 1 is the running number. It counts on across pages, so the first row of page 2 is
        // 21 although its article is number 23.
        QCOMPARE(w.model()->raw_value(0, 1).toInt(), 21);
        click(&w, QStringLiteral("第一页按钮"));
        QStringList shown;
        for (int r = 0; r < w.model()->data_row_count(); ++r)
            shown << w.model()->key_at(r);
        // Page 1 is full again: the gaps left by 3 and 5 are filled from the rows behind them.
        QCOMPARE(shown.size(), 20);
        QVERIFY(!shown.contains(number_of(3)));
        QVERIFY(!shown.contains(number_of(5)));
        // Article 4 moves up to the third place, which 3 held before.
        QCOMPARE(shown.at(2), number_of(4));

        // Put back for the other tests.
        QVERIFY(exec_sql(SharedDatabase::db(),
                         QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                         {QStringLiteral("新稿件"), number_of(3)}));
        // The row was deleted, so it is inserted afresh with the values the other tests count on.
        // The fee of 5 matters: the totals tests expect each fee to equal the article's number.
        Article a;
        a.number = number_of(5);
        a.author = QStringLiteral("作者5");
        a.title = QStringLiteral("标题5");
        a.status = QStringLiteral("新稿件");
        a.page_fee = 5;
        QVERIFY(add_article(a));
        // This client's own write, from another window, shows too.
        click(&w, QStringLiteral("最后一页按钮"));
        QCOMPARE(caption->text(), QStringLiteral("全部【25】条数据，共【2】页，当前第【2】页 "));
        // With both articles back, the page boundary is where it was at the start, and page 2
        // begins at 21.
        QCOMPARE(w.model()->key_at(0), number_of(21));
    }

    // A huge page loads under the wait cursor; an ordinary one does not.
    void huge_page_shows_the_wait_cursor()
    {
        ListWindow w(test_config());
        w.start();
        QList<int> shapes;
        // The model announces its reset in the middle of a load, which is the moment to look at
        // the cursor; after the click the cursor is already restored. -1 records that no override
        // cursor was set.
        connect(w.model(), &QAbstractItemModel::modelAboutToBeReset, this, [&] {
            const QCursor *c = QGuiApplication::overrideCursor();
            shapes << (c ? int(c->shape()) : -1);
        });
        w.first_page();
        // Going to the first page resets the model exactly once, without an override cursor.
        QCOMPARE(shapes, QList<int>{-1});
        shapes.clear();
        // 100000 is the largest page size the settings message allows. Only 25 rows load here, so
        // a large table is not needed to bring up the wait cursor.
        child<QLineEdit>(&w, QStringLiteral("编辑框_每页记录数"))->setText(QStringLiteral("100000"));
        click(&w, QStringLiteral("按钮_刷新"));
        QCOMPARE(w.model()->data_row_count(), 25);
        // Without this check the loop below would pass on an empty list and prove nothing.
        QVERIFY(!shapes.isEmpty());
        for (int shape : shapes)
            QCOMPARE(shape, int(Qt::WaitCursor));
        // Override cursors form a stack. One left behind would keep the wait cursor over the whole
        // application.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The first window saves inside a block and is destroyed before the second opens, so the
    // second can know the values only from the settings file.
    void page_size_and_widths_are_saved_per_tab()
    {
        {
            ListWindow w(test_config());
            w.start();
            child<QLineEdit>(&w, QStringLiteral("编辑框_每页记录数"))->setText(QStringLiteral("10"));
            click(&w, QStringLiteral("按钮_保存每页记录数设置"));
            QCOMPARE(messages().last(), QStringLiteral("【成功】每页显示记录数配置保存成功！"));
            click(&w, QStringLiteral("按钮_刷新"));
            // 25 rows at 10 a page make 3 pages.
            QCOMPARE(w.page_count(), 3);
            // Column 3 is 作者姓名 in the standard column order, after the tick, number and key
            // columns. An odd width such as 123 cannot be mistaken for a standard one.
            w.grid()->setColumnWidth(3, 123);
            QAction *save = w.menu_action(QStringLiteral("保存表单列宽配置"));
            QVERIFY(save);
            save->trigger();
            QCOMPARE(messages().last(), QStringLiteral("【成功】表单自定义列宽保存成功！"));
            // A page size of 0 is refused at 保存设置 (the stored 10 stays);
            // a query pages by 20 and the box says so.
            child<QLineEdit>(&w, QStringLiteral("编辑框_每页记录数"))->setText(QStringLiteral("0"));
            click(&w, QStringLiteral("按钮_保存每页记录数设置"));
            QCOMPARE(messages().last(), QStringLiteral("“每页显示记录数”应为1到100000之间的整数。"));
            click(&w, QStringLiteral("按钮_刷新"));
            // A box holding 0 falls back to the standard 20, so the count returns to 2 pages, and
            // the box is rewritten so that it shows the size really used.
            QCOMPARE(w.page_size(), 20);
            QCOMPARE(w.page_count(), 2);
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_每页记录数"))->text(), QStringLiteral("20"));
        }
        // Read straight from the file: the refused 0 must not have overwritten the saved 10,
        // although the window paged by 20 afterwards.
        QCOMPARE(
            ini_read(settings_path(kSysIni), kTag + QStringLiteral("数据显示配置"), QStringLiteral("每页显示记录数")),
            QStringLiteral("10"));
        ListWindow again(test_config());
        again.start();
        QCOMPARE(again.page_size(), 10);
        QCOMPARE(again.grid()->columnWidth(3), 123);
        // The other tab keeps the standard widths, the key column wide
        // enough for a whole key.
        again.tab_bar()->setCurrentIndex(1);
        // Column 2 holds the article number. Its standard width is at least 100 and grows with the
        // grid's font until a sample key fits, so the expected value is computed rather than
        // fixed.
        QCOMPARE(again.grid()->columnWidth(2),
                 qMax(100, column_width_for(again.grid(), QStringLiteral("WG2024040001"))));
    }

    // The totals row sums the page shown; the caption keeps the count of
    // every matching row.
    void totals_row_sums_the_page_shown()
    {
        ListWindowConfig c = test_config();
        c.default_columns << QStringLiteral("版费合计");
        ListWindow w(c);
        w.start();
        QCOMPARE(w.row_count(), 25);
        // 版费合计 of the rows is their number: page 1 holds 1 to 20.
        QCOMPARE(w.model()->totals().value(QStringLiteral("版费合计")), 210.0);
        click(&w, QStringLiteral("下一页按钮"));
        QCOMPARE(w.page(), 2);
        // 21 + 22 + 23 + 24 + 25 = 115. A total over the whole list would be 325 on both pages.
        QCOMPARE(w.model()->totals().value(QStringLiteral("版费合计")), 115.0);
        QCOMPARE(w.row_count(), 25);
    }

    // The totals row shows its sum as amounts are shown: to 7 decimals,
    // not with the residue of the binary sum.
    void totals_row_shows_the_amount_text()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // Clearing the fees first leaves just two rows with an amount, so the total is 100.1 -
        // 100. In binary that comes to about 0.0999999999999943, which has to be displayed as 0.1.
        QVERIFY(exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 0")));
        QVERIFY(exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 100.1 WHERE [文章编号] = ?"),
                         {number_of(1)}));
        QVERIFY(exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [版费合计] = -100 WHERE [文章编号] = ?"),
                         {number_of(2)}));
        ListWindowConfig c = test_config();
        c.default_columns << QStringLiteral("版费合计");
        ListWindow w(c);
        w.start();
        const ListModel *m = w.model();
        QVERIFY(m->has_totals_row());
        // The totals row lies directly behind the data rows, so its index is data_row_count().
        QCOMPARE(m->text(m->data_row_count(), m->column_of(QStringLiteral("版费合计"))), QStringLiteral("0.1"));
        // Gives the 25 articles back their own numbers as fees, the state
        // totals_row_sums_the_page_shown() relies on.
        for (int r = 1; r <= 25; ++r)
            QVERIFY(exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [版费合计] = ? WHERE [文章编号] = ?"),
                             {double(r), number_of(r)}));
    }

    // Picking the date a picker already shows fills its box; the period
    // search asks for both dates while a box is empty, never taking today.
    void period_search_needs_both_dates()
    {
        ListWindow w(test_config());
        w.start();
        auto *start_box = child<QLineEdit>(&w, QStringLiteral("编辑框_起始日期"));
        auto *end_box = child<QLineEdit>(&w, QStringLiteral("编辑框_终止日期"));
        auto *start_pick = child<QDateEdit>(&w, QStringLiteral("日期框_起始日期"));
        auto *end_pick = child<QDateEdit>(&w, QStringLiteral("日期框_终止日期"));
        QVERIFY(start_box && end_box && start_pick && end_pick);
        const QString kAsk = QStringLiteral("请选择好起始日期、截止日期！");
        // Both buttons that use the period are tried. The keyword is filled in so that the
        // combined search has only the dates left to ask for.
        for (const QString &button : {QStringLiteral("按钮_时段查询"), QStringLiteral("按钮_时段和关键词组合查询")}) {
            child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("作者"));
            Dialogs::clear_shown();
            click(&w, button);
            QCOMPARE(messages(), QStringList{kAsk});
            QVERIFY(start_box->text().isEmpty() && end_box->text().isEmpty());
            // A refused search leaves the mode untouched, so a later page step still runs the
            // plain list.
            QCOMPARE(w.search_mode(), SearchMode::None);
        }
        // Setting the date from code must not fill the box; only a click in the calendar counts as
        // a choice.
        start_pick->setDate(QDate(2024, 3, 1));
        QVERIFY(start_box->text().isEmpty());
        // The picker already stands on this date, so its value does not change and a date-changed
        // signal would never come. The calendar's click signal is what has to fill the box.
        emit start_pick->calendarWidget()->clicked(QDate(2024, 3, 1));
        QCOMPARE(start_box->text(), format_date_text(QDate(2024, 3, 1).startOfDay(), true));
        Dialogs::clear_shown();
        click(&w, QStringLiteral("按钮_时段查询"));
        // One date is not enough: the search still asks, and the missing end date stays empty.
        QCOMPARE(messages(), QStringList{kAsk});
        QVERIFY(end_box->text().isEmpty());
        // The articles lie between 1 March 2024 and today, so this period finds all 25.
        emit end_pick->calendarWidget()->clicked(QDate::currentDate());
        Dialogs::clear_shown();
        click(&w, QStringLiteral("按钮_时段查询"));
        QVERIFY(messages().isEmpty());
        QCOMPARE(w.search_mode(), SearchMode::Period);
        QCOMPARE(w.row_count(), 25);
        child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->clear();
    }

    // Checks the order of choice when an action is opened: several ticked rows give the batch
    // dialog, one ticked row gives the single dialog, no tick falls back to the current row, and
    // an empty list gives only a message.
    void ticks_and_opening_rule()
    {
        ListWindow w(test_config());
        w.start();
        click(&w, QStringLiteral("按钮_执行全选"));
        // Select-all ticks the page shown, 20 of 25 articles, and skips the totals row.
        QCOMPARE(w.model()->count_ticked(), 20);
        click(&w, QStringLiteral("按钮_清除全选"));
        QCOMPARE(w.model()->count_ticked(), 0);

        // The two callbacks only write down which of them ran and with what, so one comparison
        // covers both the choice of dialog and the numbers handed over.
        QStringList opened;
        auto single = [&](const QString &number) { opened << QStringLiteral("single:") + number; };
        auto batch = [&](const QStringList &numbers) {
            opened << QStringLiteral("batch:") + numbers.join(QLatin1Char(','));
        };

        // Nothing ticked: the current row opens the single dialog.
        w.grid()->setCurrentIndex(w.model()->index(2, 1));
        // Rows count from 0, so row 2 is article 3.
        QVERIFY(w.open_single_or_batch(single, batch));
        QCOMPARE(opened, QStringList{QStringLiteral("single:") + number_of(3)});

        // One ticked row wins over the current row.
        opened.clear();
        // Row 2 is still current while row 4 is ticked; article 5 has to be the one opened.
        w.model()->set_ticked(4, true);
        QVERIFY(w.open_single_or_batch(single, batch));
        QCOMPARE(opened, QStringList{QStringLiteral("single:") + number_of(5)});

        // Several: the notice, then the batch dialog.
        opened.clear();
        Dialogs::clear_shown();
        // Row 4 is ticked again so that the case holds whether or not the previous opening cleared
        // its tick.
        w.model()->set_ticked(4, true);
        w.model()->set_ticked(6, true);
        QVERIFY(w.open_single_or_batch(single, batch));
        // The numbers arrive in row order: rows 4 and 6 are articles 5 and 7.
        QCOMPARE(opened, QStringList{QStringLiteral("batch:") + number_of(5) + QLatin1Char(',') + number_of(7)});
        QCOMPARE(messages(), QStringList{w.config().messages.batch_notice});

        // None: an empty tab gives the list's message.
        opened.clear();
        Dialogs::clear_shown();
        child<QComboBox>(&w, QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("文章标题"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("没有这个"));
        click(&w, QStringLiteral("按钮_关键词查询"));
        // Without data there is no totals row either, so rowCount() is 0 and not 1.
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(w.current_article().isEmpty());
        // false tells the caller that nothing was opened; neither callback may have run.
        QVERIFY(!w.open_single_or_batch(single, batch));
        QVERIFY(opened.isEmpty());
        QCOMPARE(messages(), QStringList{QStringLiteral("没有数据被选择，不能执行此项！")});

        // Double click without a manuscript.
        Dialogs::clear_shown();
        // An invalid index stands for a double click that hits no row. Its message is worded
        // differently from the configured no-selection text above.
        emit w.grid()->doubleClicked(QModelIndex());
        QCOMPARE(messages(), QStringList{QStringLiteral("当前没有数据被选择，不能执行此操作！")});
    }

    // Signs in a staff member with no rights and two hidden columns. Rows are limited to those the
    // user received, and hidden columns stay out of the grid and out of the choices for searching,
    // sorting and dates.
    void staff_sees_own_rows_without_hidden_columns()
    {
        Article a;
        a.number = QStringLiteral("WG2024049100");
        a.status = QStringLiteral("新稿件");
        a.receiver = QStringLiteral("YG0007-王五");
        QVERIFY(add_article(a));
        sign_in_as(QStringLiteral("YG0007"), QStringLiteral("王五"), {}, QStringLiteral("[作者姓名],[登记时间]"));
        // The saved column list asks for the hidden 作者姓名 on purpose: hiding has to win over a
        // saved configuration.
        ListSettings(kTag).save_columns(QStringLiteral("新稿件"), QStringLiteral("[作者姓名],[文章标题]"));
        ListWindow w(test_config());
        w.start();
        // The tab now holds 26 articles, but only the new one names this user as receiver.
        QCOMPARE(w.row_count(), 1);
        QCOMPARE(w.model()->key_at(0), a.number);
        QVERIFY(!w.model()->header_texts().contains(QStringLiteral("作者姓名")));
        QVERIFY(w.model()->header_texts().contains(QStringLiteral("文章标题")));
        // Leaving the field in one of these lists would let the user search or sort by a column
        // that is not shown.
        for (const QString &combo :
             {QStringLiteral("组合框_查询字段"), QStringLiteral("组合框_查询字段2"), QStringLiteral("组合框_排序字段")})
            QCOMPARE(child<QComboBox>(&w, combo)->findText(QStringLiteral("作者姓名")), -1);
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_日期类型"))->findText(QStringLiteral("登记时间")), -1);
        // Removed again because the other tests count 25 articles on this tab.
        exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {a.number});
    }

    // Follows one column list from the settings into the configuration window, back into the
    // settings and on to a list window. The user may see all rows but has 作者姓名 hidden, so the
    // filter on candidates can be checked as well.
    void display_column_configuration()
    {
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll}, QStringLiteral("[作者姓名]"));
        ListSettings(kTag).save_columns(QStringLiteral("新稿件"), QStringLiteral("[文章标题],[处理情况]"));
        ColumnConfigTarget t;
        t.tag = kTag;
        t.tab_titles = {QStringLiteral("新稿件"), QStringLiteral("已寄刊稿件")};
        t.candidates = default_candidate_columns(QStringLiteral("出刊管理"));
        ColumnConfigWindow cfg(t);
        QCOMPARE(cfg.shown_items(), (QStringList{QStringLiteral("[文章标题]"), QStringLiteral("[处理情况]")}));
        QCOMPARE(child<QGroupBox>(&cfg, QStringLiteral("分组框6"))->title(), QStringLiteral("表单显示项目(2)"));
        const QStringList cands = cfg.candidate_items();
        // A candidate is missing for one of several reasons: hidden from the user, never offered,
        // such as the key column, or already among the shown items, such as 文章标题.
        QVERIFY(!cands.contains(QStringLiteral("[作者姓名]")));
        QVERIFY(!cands.contains(QStringLiteral("[文章ID]")));
        QVERIFY(!cands.contains(QStringLiteral("[文章信息表].[文章编号]")));
        QVERIFY(!cands.contains(QStringLiteral("[文章标题]")));
        QCOMPARE(cands.last(), QStringLiteral("[备注]")); // mailing columns follow for this tag
        QVERIFY(!default_candidate_columns(QStringLiteral("审稿管理")).contains(QStringLiteral("[寄刊编号]")));

        // Move 联系电话 in, put it first, save.
        auto *cand = child<QListWidget>(&cfg, QStringLiteral("列表框_待选择项目"));
        // The row is looked up by its text, so the step does not depend on the order of the
        // candidates.
        cand->setCurrentRow(cands.indexOf(QStringLiteral("[联系电话]")));
        click(&cfg, QStringLiteral("按钮_右移"));
        auto *shown = child<QListWidget>(&cfg, QStringLiteral("列表框_表单显示项目"));
        // The moved item was added at the end, index 2. Two moves bring it to the front; the
        // selection has to follow the item, since it is not set again between the clicks.
        shown->setCurrentRow(2);
        click(&cfg, QStringLiteral("按钮_上移"));
        click(&cfg, QStringLiteral("按钮_上移"));
        click(&cfg, QStringLiteral("按钮_上移")); // already first: stays
        QCOMPARE(cfg.shown_items(), (QStringList{QStringLiteral("[联系电话]"), QStringLiteral("[文章标题]"),
                                                 QStringLiteral("[处理情况]")}));
        QCOMPARE(child<QGroupBox>(&cfg, QStringLiteral("分组框6"))->title(), QStringLiteral("表单显示项目(3)"));
        Dialogs::clear_shown();
        click(&cfg, QStringLiteral("按钮_保存配置"));
        QCOMPARE(messages(), QStringList{QStringLiteral("新稿件表单显示项目保存完毕！刷新后可显示新配置效果！")});
        // The stored text keeps the order of the list, which is also the order of the grid
        // columns.
        QCOMPARE(ListSettings(kTag).columns(QStringLiteral("新稿件")),
                 QStringLiteral("[联系电话],[文章标题],[处理情况]"));

        // The list shows them at its next query step.
        ListWindow w(test_config());
        w.start();
        // The key column comes first although the saved list does not name it.
        QCOMPARE(w.visible_columns(), (QStringList{QStringLiteral("文章编号"), QStringLiteral("联系电话"),
                                                   QStringLiteral("文章标题"), QStringLiteral("处理情况")}));

        // Another tab: its own (empty) list; "全选" shows every allowed column; "清空" empties.
        cfg.select_tab(1);
        QVERIFY(cfg.shown_items().isEmpty());
        // Taken while nothing is shown, so it counts every column this user may have. Select-all
        // has to move exactly that many over, and clearing has to bring them all back.
        const int all = cfg.candidate_items().size();
        click(&cfg, QStringLiteral("按钮_全选"));
        QCOMPARE(cfg.shown_items().size(), all);
        QVERIFY(cfg.candidate_items().isEmpty());
        click(&cfg, QStringLiteral("按钮_清空"));
        QVERIFY(cfg.shown_items().isEmpty());
        QCOMPARE(cfg.candidate_items().size(), all);
    }

    // As a user sees it: the window at the size it takes on the screen,
    // with 多条件组合查询 open; a page and its 合计 row in sight.
    void multi_condition_panel_keeps_the_totals_row_in_sight()
    {
        ListWindow w(test_config());
        w.start();
        w.show();
        // Heights are settled only once the window is really on the screen, so the measurement has
        // to wait for exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *grid = w.findChild<QTableView *>();
        QVERIFY(grid);
        const int closed_height = grid->viewport()->height();
        click(&w, QStringLiteral("按钮_多条件组合查询"));
        QCOMPARE(child<QPushButton>(&w, QStringLiteral("按钮_多条件组合查询"))->text(), QStringLiteral("关闭组合查询"));
        QVERIFY(child<QGroupBox>(&w, QStringLiteral("分组框5"))->isVisible());
        // Gives the layout time to settle; measuring straight after the click could still read the
        // old height.
        QTest::qWait(50);
        // One row of conditions more, not two.
        const int lost = closed_height - grid->viewport()->height();
        // The limit is twice the height of one condition row. A panel that stacked its two
        // conditions would cost the grid about that much; side by side they cost one. The lost
        // pixels are printed on failure.
        QVERIFY2(lost < 2 * child<QGroupBox>(&w, QStringLiteral("分组框4"))->height(),
                 qPrintable(QString::number(lost)));
        shoot_screen(&w, QStringLiteral("list_multi_condition"));
        click(&w, QStringLiteral("按钮_多条件组合查询"));
        QVERIFY(!child<QGroupBox>(&w, QStringLiteral("分组框5"))->isVisible());
    }

    void screenshots()
    {
        ListWindow w(test_config());
        w.start();
        // A fixed size keeps the saved pictures comparable from run to run. They go to the
        // temporary directory and are not compared with anything; the test fails only if showing
        // or saving fails.
        w.resize(1100, 650);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("manudesk_list_window.png"))));
        ColumnConfigTarget t{kTag, {QStringLiteral("新稿件")}, default_candidate_columns(kTag), {}};
        ColumnConfigWindow cfg(t);
        cfg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cfg));
        QVERIFY(cfg.grab().save(QDir::temp().filePath(QStringLiteral("manudesk_column_config.png"))));
    }
};

// Creates the application object and runs the slots in the order they are declared. The include
// that follows is needed because a class with Q_OBJECT defined in a .cpp file must have its moc
// output compiled in the same file.
QTEST_MAIN(TestListWindow)
#include "test_list_window.moc"
