// The manuscript overview: its status tabs over a small fixture (the mailing
// join, own rows, the mailing period), the delete, empty and finish
// commands, and the window driven offscreen by objectName.

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "manuscripts/manuscripts_register.h"
#include "manuscripts/overview.h"
#include "manuscripts/overview_window.h"
#include "tests/desk/test_list_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;

namespace {

// The same manuscript as entry 13 of the fixture, so it has to follow the numbers that number_of()
// gives. Its two mailings make it appear as two rows in the joined list.
const QString kMailed = QStringLiteral("WG2024030013");

QString num(int i)
{
    return number_of(i);
}

// One manuscript per status, and the cases the tabs tell apart.
bool add_fixture()
{
    if (!clear_articles())
        return false;
    struct Row {
        int i;
        const char *status;
        const char *cooperation;
        const char *review;
    };
    // Entries 4 and 5 share a status and differ in cooperation, which puts 5 on a second tab.
    // Entries 8, 9 and 10 share 审结稿件 and differ in the review result: passed, failed and neither.
    // Changing an entry changes the counts expected in the tests below.
    const Row rows[] = {
        {1, "新稿件", "代发", ""},        {2, "待写稿件", "代写", ""},         {3, "在写稿件", "代写", ""},
        {4, "写就稿件", "代写", ""},      {5, "写就稿件", "代写代发", ""},     {6, "待审稿件", "代发", ""},
        {7, "在审稿件", "代发", ""},      {8, "审结稿件", "代发", "审稿通过"}, {9, "审结稿件", "代发", "审稿不过"},
        {10, "审结稿件", "代发", "待定"}, {11, "待出刊稿件", "代发", ""},      {12, "待寄刊稿件", "代发", ""},
        {13, "已寄刊稿件", "代发", ""},   {14, "已转让稿件", "代发", ""},      {15, "已完结稿件", "代发", ""},
        {16, "已撤退稿件", "代发", ""},
    };
    for (const Row &r : rows) {
        Article a;
        a.number = num(r.i);
        a.author = QStringLiteral("作者%1").arg(r.i);
        a.title = QStringLiteral("标题%1").arg(r.i);
        a.status = QString::fromUtf8(r.status);
        a.cooperation = QString::fromUtf8(r.cooperation);
        a.review_result = QString::fromUtf8(r.review);
        // The one manuscript received by 李四, which is why the tests on own rows expect a count of
        // 1.
        if (r.i == 5)
            a.receiver = QStringLiteral("YG0002-李四");
        if (!add_article(a))
            return false;
    }
    // One mailing in April and one in May, so that a period of one month can pick a single row of
    // the pair.
    return add_mailing(kMailed + QStringLiteral("YD01"), kMailed, QStringLiteral("2024-04-02 10:00:00"))
        && add_mailing(kMailed + QStringLiteral("YD02"), kMailed, QStringLiteral("2024-05-02 10:00:00"));
}

// Counts the rows a tab would list for the user signed in at the moment of the call. The tab's
// condition and the own-rows fields overwrite those in base, while its search mode, keywords and
// period are kept. A failure gives -1, which matches no expected count and so cannot pass for an
// empty tab.
qint64 rows_on(const ListTabConfig &tab, const ListFilter &base = {})
{
    const QSqlDatabase db = SharedDatabase::db();
    const ListSource source = overview_source();
    ListFilter f = base;
    f.status = tab.condition;
    f.own_rows_column = QStringLiteral("收稿人");
    f.own_rows_value = own_rows_value_for(app_state());
    const ConditionResult c = build_conditions(source, f, dialect_of(db));
    if (!c.ok) {
        qWarning() << c.message;
        return -1;
    }
    const ListCount n = count_list(db, source, c.where, {}, 20);
    if (!n.ok)
        qWarning() << n.message;
    return n.ok ? n.count : -1;
}

// An unknown title gives a default config with an empty title. tabs_select_by_status() compares
// the title first, so a renamed tab fails there instead of being counted without its condition.
ListTabConfig tab_named(const QString &title)
{
    for (const ListTabConfig &t : overview_tabs())
        if (t.title == title)
            return t;
    return {};
}

QString status_of(const QString &number)
{
    return query_scalar(SharedDatabase::db(),
                        QStringLiteral("SELECT [处理情况] FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        .toString();
}

qint64 count_of(const QString &table)
{
    // A table name cannot be bound as a parameter, so it is quoted into the text.
    return query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table))
        .toLongLong();
}

bool set_money_statuses(const QString &number, const QString &income, const QString &expense)
{
    return exec_sql(
        SharedDatabase::db(),
        QStringLiteral("UPDATE [文章信息表] SET [财务收入状态] = ?, [财务支出状态] = ? WHERE [文章编号] = ?"),
        {income, expense, number});
}

// Finds a manuscript by number, since its row shifts when the list reloads. Gives the first row
// for a manuscript listed twice, and -1 when it is not in the list, which the delete test uses as
// its proof.
int row_of(const ListWindow &w, const QString &number)
{
    for (int r = 0; r < w.model()->data_row_count(); ++r)
        if (w.model()->key_at(r) == number)
            return r;
    return -1;
}

} // namespace

// init() rebuilds the 16 manuscripts before each test and data row. Other things a test adds to
// the shared database file, such as a trigger or a ledger row, it takes out itself.
class TestOverview : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        Dialogs::set_test_mode(true);
    }
    void init()
    {
        QVERIFY(add_fixture());
        sign_in_admin();
        app_state().remembered_grid_row = 0;
        Dialogs::clear_shown();
    }

    void tabs_select_by_status_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<qint64>("rows");
        // 16 manuscripts, the mailed one twice.
        QTest::newRow("all") << QStringLiteral("全部稿件") << qint64(17);
        QTest::newRow("new") << QStringLiteral("新稿件") << qint64(1);
        QTest::newRow("to write") << QStringLiteral("待写稿件") << qint64(1);
        QTest::newRow("writing") << QStringLiteral("在写稿件") << qint64(1);
        // Manuscripts 4 and 5.
        QTest::newRow("written") << QStringLiteral("写就稿件") << qint64(2);
        // 待审稿件 also holds the written manuscript of the full service.
        QTest::newRow("to review") << QStringLiteral("待审稿件") << qint64(2);
        QTest::newRow("in review") << QStringLiteral("在审稿件") << qint64(1);
        // A review result that is neither shows on 全部稿件 only.
        QTest::newRow("passed") << QStringLiteral("审过稿件") << qint64(1);
        QTest::newRow("failed") << QStringLiteral("未审过稿件") << qint64(1);
        QTest::newRow("to publish") << QStringLiteral("待出刊稿件") << qint64(1);
        QTest::newRow("to mail") << QStringLiteral("待寄刊稿件") << qint64(1);
        QTest::newRow("mailed twice") << QStringLiteral("已寄刊稿件") << qint64(2);
        QTest::newRow("transferred") << QStringLiteral("已转让稿件") << qint64(1);
        QTest::newRow("finished") << QStringLiteral("已完结稿件") << qint64(1);
        // The status tabs add up to 17, the same as 全部稿件, but by coincidence: manuscript 5 is
        // counted on two of them and manuscript 10 on none. The sum therefore proves nothing about
        // a single tab.
        QTest::newRow("withdrawn") << QStringLiteral("已撤退稿件") << qint64(1);
    }
    void tabs_select_by_status()
    {
        QFETCH(QString, tab);
        QFETCH(qint64, rows);
        // Matches the 15 data rows above, so adding a tab without a data row for it fails here.
        QCOMPARE(overview_tabs().size(), 15);
        QCOMPARE(tab_named(tab).title, tab);
        QCOMPARE(rows_on(tab_named(tab)), rows);
    }

    void tabs_which_hold_a_manuscript()
    {
        QStringList holding;
        for (const ListTabConfig &t : overview_tabs()) {
            ListFilter f;
            f.status = t.condition;
            f.mode = SearchMode::Keyword;
            // The number narrows each tab to manuscript 5, so a tab is listed in the result when
            // its own condition lets that one through.
            f.keywords << KeywordTerm{QStringLiteral("文章编号"), num(5)};
            if (rows_on(t, f) > 0)
                holding << t.title;
        }
        QCOMPARE(holding,
                 (QStringList{QStringLiteral("全部稿件"), QStringLiteral("写就稿件"), QStringLiteral("待审稿件")}));
    }

    void own_rows_and_mailing_period()
    {
        // Without the overview right only the own rows count, on every tab.
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"));
        // Manuscript 5 is the own row here: it shows on 全部稿件 and 待审稿件, and 新稿件 has none.
        QCOMPARE(rows_on(tab_named(QStringLiteral("全部稿件"))), qint64(1));
        QCOMPARE(rows_on(tab_named(QStringLiteral("待审稿件"))), qint64(1));
        QCOMPARE(rows_on(tab_named(QStringLiteral("新稿件"))), qint64(0));
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"), {kSeesAll});
        QCOMPARE(rows_on(tab_named(QStringLiteral("全部稿件"))), qint64(17));

        // A period on the mailing date filters the mailing rows.
        ListFilter f;
        f.mode = SearchMode::Period;
        f.date_column = QStringLiteral("寄刊时间");
        // The mailings are dated 2 April and 2 May, so April keeps one of the two rows.
        // Manuscripts without a mailing have no date to match and drop out, which brings 全部稿件 from
        // 17 down to 1.
        f.start = QDate(2024, 4, 1);
        f.end = QDate(2024, 4, 30);
        QCOMPARE(rows_on(tab_named(QStringLiteral("全部稿件")), f), qint64(1));
        QCOMPARE(rows_on(tab_named(QStringLiteral("已寄刊稿件")), f), qint64(1));
    }

    void delete_is_for_the_administrator_by_number()
    {
        // A staff member whose name reads "admin" is not the administrator.
        sign_in_as(QStringLiteral("YG0009"), QStringLiteral("admin"), {kSeesAll});
        DeleteCheck c = check_delete_articles(app_state(), {num(1)});
        QCOMPARE(c.step, DeleteStep::Refused);
        QCOMPARE(c.message, QStringLiteral("对不起，只有系统管理员admin有此权限！"));

        sign_in_admin();
        c = check_delete_articles(app_state(), {});
        QCOMPARE(c.step, DeleteStep::NothingSelected);
        QCOMPARE(c.message, QStringLiteral("当前没有数据被选择!"));

        // The mailed manuscript ticked on both of its rows is one manuscript.
        c = check_delete_articles(app_state(), {kMailed, kMailed, num(1)});
        QCOMPARE(c.step, DeleteStep::Confirm);
        QCOMPARE(c.numbers, (QStringList{kMailed, num(1)}));
        // The message counts manuscripts and not ticked rows: three numbers went in, two are left.
        QVERIFY(c.message.startsWith(QStringLiteral("当前选择了【2】条记录，")));

        const QSqlDatabase db = SharedDatabase::db();
        // Manuscript 1 gets a task, a transfer and a ledger entry, and the mailed one already has
        // its mailings. Deleting the two together therefore touches each of the dependent tables
        // checked below.
        QVERIFY(exec_sql(
            db, QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号]) VALUES ('XS0001-202403001',?)"),
            {num(1)}));
        QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [文章转让信息表] ([转让编号],[文章编号]) VALUES (?,?)"),
                         {num(1) + QStringLiteral("ZR01"), num(1)}));
        QVERIFY(exec_sql(db,
                         QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入]) "
                                        "VALUES ('ZZ20240300001','ZZ20240300001MX001',?,500)"),
                         {num(1)}));
        const OverviewResult r = delete_articles(db, c.numbers);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Counts deleted manuscripts; the rows removed from the dependent tables are not added. 16
        // - 2 leaves 14.
        QCOMPARE(r.changed, 2);
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(14));
        // Tasks, mailings and transfers go with the manuscript; the booked money
        // stays in the ledger without the number, so a manuscript that gets the
        // number again starts clean.
        QCOMPARE(count_of(QStringLiteral("寄刊登记表")), qint64(0));
        QCOMPARE(count_of(QStringLiteral("代写任务明细表")), qint64(0));
        QCOMPARE(count_of(QStringLiteral("文章转让信息表")), qint64(0));
        QCOMPARE(count_of(QStringLiteral("文稿财务明细表")), qint64(1));
        // The query needs no condition because the count above has shown that the ledger holds a
        // single row.
        QVERIFY(query_scalar(db, QStringLiteral("SELECT [文章编号] FROM [文稿财务明细表]")).isNull());
        // The entry no longer carries a manuscript number that would tie it to this test, so it is
        // removed here before another test can count it.
        QVERIFY(exec_sql(db, QStringLiteral("DELETE FROM [文稿财务明细表]")));
    }

    void delete_is_all_or_nothing()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // The trigger makes the delete fail at manuscript 3 while 2 could go. In SQLite, ABORT
        // undoes just the statement that raised it, so work done by earlier statements of the same
        // call comes back only if the call rolls back. The number is put into the text because a
        // trigger cannot contain bound parameters.
        QVERIFY(exec_sql(db, QStringLiteral("CREATE TRIGGER block_delete BEFORE DELETE ON [文章信息表] "
                                            "WHEN OLD.[文章编号] = '%1' BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                                 .arg(num(3))));
        const OverviewResult r = delete_articles(db, {num(2), num(3)});
        // Dropped before the result is checked: a failed QVERIFY leaves the function at once, and
        // the trigger would then stay in the shared file and block deletes in later tests.
        QVERIFY(exec_sql(db, QStringLiteral("DROP TRIGGER block_delete")));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(overview_texts::kDeleteFailed));
        // Manuscript 2 could have been deleted on its own, so finding it unchanged is the proof
        // that nothing was kept of the failed call.
        QCOMPARE(status_of(num(2)), QStringLiteral("待写稿件"));
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(16));
    }

    void empty_table_and_finish_marking()
    {
        // Three ticked, one settled on both sides: only that one is finished.
        QVERIFY(set_money_statuses(num(12), QStringLiteral("已清账"), QStringLiteral("已清账")));
        // Manuscript 11 is settled on the income side alone and manuscript 1 on the expense side
        // alone, so a check of just one side would finish too many.
        QVERIFY(set_money_statuses(num(11), QStringLiteral("已清账"), QStringLiteral("未清账")));
        QVERIFY(set_money_statuses(num(1), QStringLiteral("待收款"), QStringLiteral("已清账")));
        OverviewResult r = mark_finished_articles(SharedDatabase::db(), {num(12), num(11), num(1)});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.changed, 1);
        // Skipped manuscripts are not reported: the call is ok, changed is 1 and the message stays
        // empty.
        QVERIFY(r.message.isEmpty());
        QCOMPARE(status_of(num(12)), QStringLiteral("已完结稿件"));
        QCOMPARE(status_of(num(11)), QStringLiteral("待出刊稿件"));
        QCOMPARE(status_of(num(1)), QStringLiteral("新稿件"));

        r = empty_article_table(SharedDatabase::db());
        QVERIFY(r.ok);
        QCOMPARE(r.message, QStringLiteral("文章信息已清空！"));
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(0));
        // Emptying the manuscripts takes their mailings along.
        QCOMPARE(count_of(QStringLiteral("寄刊登记表")), qint64(0));
    }

    void window_tabs_buttons_and_menu()
    {
        register_manuscripts_windows();
        // Has to follow the registration, so that the transfer window is without an opener when
        // the overview is created.
        WindowOpeners::remove(QStringLiteral("文章转让登记"));
        std::unique_ptr<ListWindow> w(create_overview_window());
        w->start();
        QCOMPARE(w->windowTitle(), QStringLiteral("文稿总览"));
        QTabBar *tabs = w->findChild<QTabBar *>(QStringLiteral("高级选择夹_文稿总览"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 15);
        // The 17 counts joined rows, not the 16 manuscripts. The comparison is exact, including
        // the blank at the end.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("透明标签_数据页面提示"))->text(),
                 QStringLiteral("全部【17】条数据，共【1】页，当前第【1】页 "));
        // Newest number first.
        QCOMPARE(w->model()->key_at(0), num(16));
        // Tabs are addressed by position, counted from 0 in the order of overview_tabs(); moving a
        // tab changes what this index selects. The list reloads within the call, so the row count
        // can be read straight away.
        tabs->setCurrentIndex(11);
        QCOMPARE(w->row_count(), 2);

        // Windows of other parts that are not registered are not offered.
        QVERIFY(!w->button(QStringLiteral("超级按钮_文稿转让"))->isEnabled());
        QVERIFY(w->button(QStringLiteral("超级按钮_修改稿件状态"))->isEnabled());
        QVERIFY(w->button(QStringLiteral("超级按钮_批量修改字段值"))->isEnabled());
        QVERIFY(w->button(QStringLiteral("超级按钮_删除文稿"))->isEnabled());
        QVERIFY(w->menu_action(QStringLiteral("生成作者文章简明列表"))->isEnabled());
        QVERIFY(w->menu_action(QStringLiteral("保存当前表单列宽配置")));
        // These are checked for being there, not for being enabled; the message of QVERIFY2 names
        // the one that is missing.
        for (const QString &name : {QStringLiteral("超级按钮_收款登记"), QStringLiteral("超级按钮_文稿财务清算"),
                                    QStringLiteral("超级按钮_清空文章信息"), QStringLiteral("超级按钮_表项配置")})
            QVERIFY2(w->button(name), qPrintable(name));
        w->grab().save(dir_.filePath(QStringLiteral("overview.png")));
    }

    void window_batch_change_gets_each_manuscript_once()
    {
        QStringList handed;
        // Keeps the numbers the button hands over. The lambda refers to a local of this test, so
        // it must not stay in the registry after the test returns.
        WindowOpeners::add(door::批量修改字段值,
                           [&](QWidget *, const QVariantMap &args) { handed = ArticlesArgs::from(args).numbers; });
        std::unique_ptr<ListWindow> w(create_overview_window());
        w->start();
        w->tab_bar()->setCurrentIndex(11); // 已寄刊稿件: one manuscript, two rows
        QCOMPARE(w->model()->data_row_count(), 2);
        w->model()->tick_all();
        w->button(QStringLiteral("超级按钮_批量修改字段值"))->click();
        // Both rows are ticked but carry the same number, and the window folds them into one
        // before it opens the door.
        QCOMPARE(handed, QStringList{kMailed});
        register_manuscripts_windows();
    }

    void window_delete_and_settle()
    {
        std::unique_ptr<ListWindow> w(create_overview_window());
        w->start();
        const int row = row_of(*w, num(4));
        QVERIFY(row >= 0);
        w->model()->set_ticked(row, true);

        // Not the administrator: nothing is deleted.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll});
        w->button(QStringLiteral("超级按钮_删除文稿"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("对不起，只有系统管理员admin有此权限！"));
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(16));

        // Settling needs no more than the window's own test.
        w->button(QStringLiteral("超级按钮_文稿财务清算"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("文稿财务清算完毕！"));

        sign_in_admin();
        // Looked up and ticked again before each delete, so the test does not depend on whether
        // the previous command kept the ticks or the order of rows.
        w->model()->set_ticked(row_of(*w, num(4)), true);
        Dialogs::queue_answer(false);
        w->button(QStringLiteral("超级按钮_删除文稿"))->click();
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(16));
        w->model()->set_ticked(row_of(*w, num(4)), true);
        Dialogs::queue_answer(true);
        w->button(QStringLiteral("超级按钮_删除文稿"))->click();
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(15));
        // 15 manuscripts give 16 rows, because the mailed one is still listed twice.
        QCOMPARE(w->row_count(), 16);
        QCOMPARE(row_of(*w, num(4)), -1);

        // With nothing ticked the current row is not deleted.
        Dialogs::clear_shown();
        // A current row is set on purpose, to show that it does not count as a selection here. The
        // marking commands of the new-manuscripts list do fall back to it.
        w->grid()->setCurrentIndex(w->model()->index(0, 1));
        w->button(QStringLiteral("超级按钮_删除文稿"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("当前没有数据被选择!")});
        QCOMPARE(count_of(QStringLiteral("文章信息表")), qint64(15));

        // 文稿财务清算 with nothing ticked.
        Dialogs::clear_shown();
        w->button(QStringLiteral("超级按钮_文稿财务清算"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("请至少选择一条数据！")});
    }
};

QTEST_MAIN(TestOverview)
#include "test_overview.moc"
