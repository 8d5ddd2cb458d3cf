// The unsettled-manuscripts picker's conditions, the ledger desk's list and
// the money statement, against a real SQLite file.

#include "finance/ledger.h"
#include "finance/ledger_list.h"
#include "finance/statement.h"
#include "finance/unsettled.h"
#include "tests/finance/finance_fixture.h"

#include "desk/list_model.h"
#include "engine/money.h"

#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;

namespace {

// Reads the row keys in display order. Stopping at data_row_count() leaves out the 合计 row, which
// sits at the index just after the last data row.
QStringList keys(const ListModel &m)
{
    QStringList out;
    for (int r = 0; r < m.data_row_count(); ++r)
        out << m.key_at(r);
    return out;
}

// Works on a copy of `base`, and its own tab number replaces whatever `base.tab` held. A failed
// load is only logged here; the caller still gets the keys the model then holds.
QStringList list_tab(int tab, const UnsettledQuery &base = {})
{
    UnsettledQuery q = base;
    q.tab = tab;
    ListModel m;
    if (const Outcome loaded = load_unsettled_tab(db(), q, &m); !loaded)
        qWarning() << loaded.message;
    return keys(m);
}

const QString kWithdrawn = QStringLiteral("已撤退稿件");

} // namespace

// All tests share one SQLite file in the temporary directory and one signed-in user. init() resets
// the rows but not the user, so a test that signs in as someone else has to restore the admin
// before it ends.
class TestPickerStatement : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Runs once, before the first test. The directory is checked first because the database file
    // is created inside it.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in_admin();
    }
    // QtTest calls this before every test function and every data row, which is why the tests can
    // reuse numbers such as WG2024030001 without colliding.
    void init() { QVERIFY(clear()); }

    void picker_tabs_and_reasons()
    {
        const auto &tabs = unsettled_tabs();
        // The position in this list is the tab number used by the queries and by
        // unsettled_amount() in the tests below, so reordering the tabs changes what those numbers
        // select.
        QCOMPARE(tabs.size(), 7);
        QCOMPARE(tabs.at(0).title, QStringLiteral("待收款"));
        QCOMPARE(tabs.at(6).title, QStringLiteral("其他未付清"));
        // The reason is looked up by the tab's title. 版费 becomes 版面费 and 提成 becomes 员工提成, so it
        // cannot be had by merely cutting 未清 off the title.
        QCOMPARE(unsettled_reason(QStringLiteral("收款未清")), QStringLiteral("代写代发费"));
        QCOMPARE(unsettled_reason(QStringLiteral("上交版费未清")), QStringLiteral("版面费"));
        QCOMPARE(unsettled_reason(QStringLiteral("代写费未清")), QStringLiteral("代写费"));
        QCOMPARE(unsettled_reason(QStringLiteral("退款未清")), QStringLiteral("退款"));
        QCOMPARE(unsettled_reason(QStringLiteral("提成未付清")), QStringLiteral("员工提成"));
        QCOMPARE(unsettled_reason(QStringLiteral("其他未付清")), QStringLiteral("其他费"));
        // Tabs 0 and 1 concern money coming in; tabs 2 to 6 concern money going out.
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(tabs.at(i).income, i < 2);
    }

    // Which manuscripts each tab lists: status or open amounts, and withdrawn
    // manuscripts only where money must still be paid back or out.
    void picker_conditions_data()
    {
        // `columns` holds the values stored on the manuscript under test, and `listed` says
        // whether the tab numbered `tab` must show it.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<bool>("listed");
        const QString s = QStringLiteral("处理情况");
        QTest::newRow("awaiting payment")
            << 0 << QVariantMap{{QStringLiteral("财务收入状态"), QStringLiteral("待收款")}} << true;
        QTest::newRow("awaiting payment, withdrawn")
            << 0 << QVariantMap{{QStringLiteral("财务收入状态"), QStringLiteral("待收款")}, {s, kWithdrawn}} << false;
        QTest::newRow("partly paid") << 1 << QVariantMap{{QStringLiteral("财务收入状态"), QStringLiteral("未清账")}}
                                     << true;
        // Tabs 0 and 1 go by the stored status, and each status belongs to one tab: 未清账 shows
        // under 1 and must not show under 0 as well.
        QTest::newRow("partly paid is not awaiting")
            << 0 << QVariantMap{{QStringLiteral("财务收入状态"), QStringLiteral("未清账")}} << false;
        QTest::newRow("page fee open") << 2
                                       << QVariantMap{{QStringLiteral("应交版面费"), 500},
                                                      {QStringLiteral("实交版面费"), 100}}
                                       << true;
        // In binary doubles 0.1 + 0.2 comes out slightly above 0.3, so a plain inequality between
        // due and paid would report this settled fee as open.
        QTest::newRow("page fee paid, small amounts")
            << 2 << QVariantMap{{QStringLiteral("应交版面费"), 0.3}, {QStringLiteral("实交版面费"), 0.1 + 0.2}}
            << false;
        QTest::newRow("page fee of withdrawn")
            << 2 << QVariantMap{{QStringLiteral("应交版面费"), 500}, {s, kWithdrawn}} << false;
        QTest::newRow("writing fee open")
            << 3 << QVariantMap{{QStringLiteral("应交代写费"), 800}, {QStringLiteral("实交代写费"), 300}} << true;
        // Tabs 4, 5 and 6 keep withdrawn manuscripts, unlike tabs 0 and 2 above. These rows store
        // no paid amount, and the full sum due counts as open.
        QTest::newRow("refund of withdrawn")
            << 4 << QVariantMap{{QStringLiteral("应退款额"), 100}, {s, kWithdrawn}} << true;
        QTest::newRow("commission of withdrawn")
            << 5 << QVariantMap{{QStringLiteral("应付员工提成"), 10}, {s, kWithdrawn}} << true;
        QTest::newRow("other of withdrawn")
            << 6 << QVariantMap{{QStringLiteral("其他应付款"), 10}, {s, kWithdrawn}} << true;
        QTest::newRow("other paid") << 6
                                    << QVariantMap{{QStringLiteral("其他应付款"), 10},
                                                   {QStringLiteral("其他实付款"), 10}}
                                    << false;
    }
    void picker_conditions()
    {
        QFETCH(int, tab);
        QFETCH(QVariantMap, columns);
        QFETCH(bool, listed);
        // Rows that do not set the status themselves get an ordinary one, so that only the rows
        // naming kWithdrawn exercise the withdrawal rule.
        if (!columns.contains(QStringLiteral("处理情况")))
            columns.insert(QStringLiteral("处理情况"), QStringLiteral("在审稿件"));
        QVERIFY(add_article(QStringLiteral("WG2024030001"), columns));
        // This second manuscript is present for every row. A tab that listed everything would
        // return it too and fail the exact comparison below, even where `listed` is true.
        QVERIFY(add_article(QStringLiteral("WG2024030002"))); // nothing open
        QCOMPARE(list_tab(tab), listed ? QStringList{QStringLiteral("WG2024030001")} : QStringList());
    }

    void picker_search_and_amounts()
    {
        // The two authors differ only in the middle character, which an unescaped LIKE "_" would
        // match in both. The registration times lie on either side of the end of March: 18:00 on
        // the 31st and midnight on 1 April.
        QVERIFY(add_article(QStringLiteral("WG2024030001"),
                            {{QStringLiteral("作者姓名"), QStringLiteral("王_五")},
                             {QStringLiteral("应交代写费"), 800},
                             {QStringLiteral("实交代写费"), 300},
                             {QStringLiteral("登记时间"), QStringLiteral("2024-03-31 18:00:00")}}));
        QVERIFY(add_article(QStringLiteral("WG2024030002"),
                            {{QStringLiteral("作者姓名"), QStringLiteral("王A五")},
                             {QStringLiteral("应交代写费"), 100},
                             {QStringLiteral("登记时间"), QStringLiteral("2024-04-01 00:00:00")}}));
        UnsettledQuery q;
        q.mode = SearchMode::Keyword;
        q.keywords << KeywordTerm{QStringLiteral("作者姓名"), QStringLiteral("王_")}; // "_" matches literally
        QCOMPARE(list_tab(3, q), QStringList{QStringLiteral("WG2024030001")});
        // A column name cannot be bound as an SQL parameter the way the search word can, so the
        // field has to be recognised before it is used in a statement.
        q.keywords = {KeywordTerm{QStringLiteral("作者姓名; DROP TABLE x"), QStringLiteral("王")}};
        QCOMPARE(list_tab(3, q), QStringList()); // an unknown field lists nothing
        // The whole end day counts.
        UnsettledQuery p;
        // With the end given as 31 March, the manuscript registered at 18:00 that day is in and
        // the one at 00:00 on 1 April is out. Comparing against the bare date would lose the
        // first.
        p.mode = SearchMode::Period;
        p.start = QDate(2024, 3, 1);
        p.end = QDate(2024, 3, 31);
        QCOMPARE(list_tab(3, p), QStringList{QStringLiteral("WG2024030001")});
        UnsettledQuery sorted;
        sorted.descending = true;
        QCOMPARE(list_tab(3, sorted), QStringList({QStringLiteral("WG2024030002"), QStringLiteral("WG2024030001")}));

        // The open amount is due less paid, 800 - 300 = 500. An unknown manuscript gives no value
        // rather than 0, so the two cases stay distinguishable.
        const auto found = unsettled_amount(db(), QStringLiteral("WG2024030001"), 3);
        QVERIFY(found.has_value());
        QCOMPARE(*found, 500.0);
        QVERIFY(!unsettled_amount(db(), QStringLiteral("WG-none"), 3).has_value());
    }

    void picker_receipt_amounts()
    {
        QVERIFY(add_article(QStringLiteral("WG2024030001"),
                            {{QStringLiteral("应收款合计"), 1000}, {QStringLiteral("实收款合计"), 400}}));
        // The same manuscript gives different figures by tab: tab 0 proposes the whole receivable
        // of 1000, while tab 1 takes off the 400 already received and proposes 600.
        QCOMPARE(unsettled_amount(db(), QStringLiteral("WG2024030001"), 0).value_or(0), 1000.0);
        QCOMPARE(unsettled_amount(db(), QStringLiteral("WG2024030001"), 1).value_or(0), 600.0);
    }

    void picker_hides_hidden_columns()
    {
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        app_state().hidden_article_columns = QStringLiteral("[作者姓名],[应交版面费]");
        QVERIFY(add_article(QStringLiteral("WG2024030001"), {{QStringLiteral("应交版面费"), 5}}));
        UnsettledQuery q;
        // Tab 2 selects on 应交版面费, which is itself hidden from this user. The condition must still
        // work, and the row keep its key, although the column is absent from the model.
        q.tab = 2;
        ListModel m;
        QVERIFY(load_unsettled_tab(db(), q, &m).ok);
        QCOMPARE(m.column_of(QStringLiteral("作者姓名")), -1);
        QCOMPARE(m.column_of(QStringLiteral("应交版面费")), -1);
        QCOMPARE(m.key_at(0), QStringLiteral("WG2024030001"));
        // The sign-in is done once in initTestCase(), so the tests that follow depend on the admin
        // being put back here.
        sign_in_admin();
    }

    void desk_period_and_keyword()
    {
        auto add_entry = [](const QString &number, const QString &who, const QString &when, double in, double out) {
            return exec(
                QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[对方联系人],[发生时间],[收入],[支出]) "
                               "VALUES (?,?,?,?,?)"),
                {number, who, when, in, out});
        };
        // The entries sit on the edges of March: its first second, its last second, and the first
        // second of April. The fourth gets a number only, leaving its contact and time null.
        QVERIFY(add_entry(QStringLiteral("ZZ20240300001"), QStringLiteral("李四"),
                          QStringLiteral("2024-03-01 00:00:00"), 100, 0));
        QVERIFY(add_entry(QStringLiteral("ZZ20240300002"), QStringLiteral("李%"), QStringLiteral("2024-03-31 23:59:59"),
                          0, 30));
        QVERIFY(add_entry(QStringLiteral("ZZ20240400001"), QStringLiteral("王五"),
                          QStringLiteral("2024-04-01 00:00:00"), 5.5, 0));
        QVERIFY(exec(QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES ('ZZ20240400002')")));

        // Runs a filter the way a list is loaded: conditions first, then page 1 with 20 rows,
        // enough for all four entries. A failed load returns "failed", which cannot be mistaken
        // for an empty result.
        auto listed = [](const LedgerFilter &f) {
            const ConditionResult c = ledger_conditions(db(), f);
            ListModel m;
            const LedgerPage p = load_ledger_page(db(), c.where, 20, 1, &m);
            return p.ok ? keys(m) : QStringList{QStringLiteral("failed")};
        };
        LedgerFilter f;
        QCOMPARE(listed(f).first(), QStringLiteral("ZZ20240400002")); // newest number first
        // Both edge entries of March are included. The April entry and the one without a time are
        // left out.
        f.mode = SearchMode::Period;
        f.start = QDate(2024, 3, 1);
        f.end = QDate(2024, 3, 31);
        QCOMPARE(listed(f), QStringList({QStringLiteral("ZZ20240300002"), QStringLiteral("ZZ20240300001")}));
        f.mode = SearchMode::Keyword;
        f.word = QStringLiteral("%"); // literal
        QCOMPARE(listed(f), QStringList{QStringLiteral("ZZ20240300002")});
        f.word.clear(); // every entry whose field is not null
        // The start and end dates are still set from the period search, yet 王五's entry of 1 April
        // is among the three, so keyword mode ignores them. The entry with a null contact is the
        // one missing.
        QCOMPARE(listed(f).size(), 3);

        ListModel m;
        // Page 2 at two rows a page. The count of 4, the 2 pages and the income of 100 + 5.5 =
        // 105.5 cover the whole filter, not just the rows loaded into the model.
        const LedgerPage p = load_ledger_page(db(), {}, 2, 2, &m);
        QVERIFY(p.ok);
        QCOMPARE(p.count, 4);
        QCOMPARE(p.pages, 2);
        QCOMPARE(p.totals.value(QStringLiteral("收入")), 105.5);
        // The grid's 合计 row totals the page shown (ZZ20240300002 and ZZ20240300001).
        QVERIFY(m.is_totals_row(2));
        QCOMPARE(m.totals().value(QStringLiteral("收入")), 100.0);
        QCOMPARE(m.totals().value(QStringLiteral("支出")), 30.0);
        // Summed over the whole ledger: 105.5 - 30 = 75.5. The entry with null amounts adds
        // nothing and must not turn the sums into null.
        QCOMPARE(ledger_balance_text(db()), QStringLiteral("总收入105.5元，总支出30元，结余75.5元"));
    }

    void statement_figures()
    {
        QVERIFY(add_article(QStringLiteral("WG2024030001"), {{QStringLiteral("文章标题"), QStringLiteral("标题")},
                                                             {QStringLiteral("作者姓名"), QStringLiteral("王五")},
                                                             {QStringLiteral("应收款合计"), 4000},
                                                             {QStringLiteral("应交款合计"), 1500},
                                                             {QStringLiteral("文章利润"), 999}}));
        // Single-digit month, day, hour and minute are chosen so that the check on the displayed
        // time below can tell whether leading zeros are dropped.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO [财务总账收支表] ([总账编号],[发生时间]) VALUES ('ZZ20240300001','2024-03-05 09:05:00')")));
        const QString insert =
            QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],[转账事由]) "
                           "VALUES (?,?,?,?,?,?)");
        QVERIFY(exec(insert, {QStringLiteral("ZZ20240300001"), QStringLiteral("ZZ20240300001MX001"),
                              QStringLiteral("WG2024030001"), 3000, 0, QStringLiteral("代写代发费")}));
        QVERIFY(exec(insert, {QStringLiteral("ZZ20240300001"), QStringLiteral("ZZ20240300001MX002"),
                              QStringLiteral("WG2024030001"), 1000, 0, QStringLiteral("代写代发费")}));
        // Its entry is gone: the row still shows, without a date.
        QVERIFY(exec(insert, {QStringLiteral("ZZ20240300009"), QStringLiteral("ZZ20240300009MX001"),
                              QStringLiteral("WG2024030001"), 0, 1500, QStringLiteral("版面费")}));
        // A detail of another manuscript under the same entry. If the statement selected by entry
        // instead of by manuscript, there would be four rows and receipts of 4007.
        QVERIFY(exec(insert, {QStringLiteral("ZZ20240300001"), QStringLiteral("ZZ20240300001MX003"),
                              QStringLiteral("WG2024030002"), 7, 0, QStringLiteral("代写代发费")}));

        ListModel m;
        const Statement s = load_statement(db(), QStringLiteral("WG2024030001"), &m);
        QVERIFY2(s.ok, qPrintable(s.message));
        QVERIFY(s.header.has_value());
        QCOMPARE(s.header->author, QStringLiteral("王五"));
        QCOMPARE(s.header->receivable, 4000.0);
        // 3000 + 1000 received less 1500 paid gives 2500.
        QCOMPARE(s.profit(), 2500.0); // from the details, not the stored 文章利润
        QCOMPARE(m.data_row_count(), 3);
        QVERIFY(m.is_totals_row(3));
        QCOMPARE(m.totals().value(QStringLiteral("收入")), 4000.0);
        QCOMPARE(m.totals().value(QStringLiteral("支出")), 1500.0);
        const int when = m.column_of(QStringLiteral("发生时间"));
        QCOMPARE(m.text(0, when), QStringLiteral("2024-3-5 9:5:0"));
        // Row 2 is the detail whose entry does not exist. Its time is empty text, and the row
        // itself must not drop out when details are matched to entries.
        QCOMPARE(m.text(2, when), QString());

        // The model still holds the previous statement, so this also checks that its three rows
        // are cleared. An unknown manuscript is not an error: the load succeeds without a header.
        const Statement none = load_statement(db(), QStringLiteral("WG-none"), &m);
        QVERIFY(none.ok);
        QVERIFY(!none.header.has_value());
        QCOMPARE(m.data_row_count(), 0);
    }
};

// These tests touch models and the database but no widgets, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestPickerStatement)
#include "test_picker_statement.moc"
