// Commission rule, batch and single commissions, and staff own prices,
// against a real SQLite file.

#include "finance/commission.h"
#include "finance/own_price.h"
#include "tests/finance/finance_fixture.h"

#include "engine/money.h"
#include "engine/pricing.h"

#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;

namespace {
const QString kA = QStringLiteral("WG2024030001");
const QString kB = QStringLiteral("WG2024030002");

// Adds a journal whose price both kinds of test read: the margin batch finds it through the
// manuscript's 发表刊物, which holds the name and not the number, while the own price tests look it up
// by 期刊编号.
bool add_journal(const QString &number, const QString &name, double agent_price)
{
    return exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[本级对代理价]) VALUES (?,?,?)"),
                {number, name, agent_price});
}
} // namespace

// The tests share one SQLite file in dir_, the application state and the signed-in user. Each one
// inserts the rows it needs and relies on init() for a clean start, so none depends on the order
// in which they run.
class TestCommission : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
    }
    // Qt runs this before each test function and again before each data row, which lets batch()
    // insert the same manuscripts and journals for every row. It also brings back the
    // administrator after a test that signed in as staff, and clear() drops the trigger left by
    // batch_failure_rolls_back().
    void init()
    {
        QVERIFY(clear());
        sign_in_admin();
    }

    void rule_created_then_updated()
    {
        // An empty optional means that no rule was ever saved, which differs from a rule with a
        // percentage of 0.
        QVERIFY(!load_commission_rule(db()).has_value());
        CommissionRule r{QStringLiteral("比例提成"), QStringLiteral("文稿总价"), 5.5};
        QVERIFY(save_commission_rule(db(), r).ok);
        r.提成百分比 = 6;
        QVERIFY(save_commission_rule(db(), r).ok);
        // One row after two saves shows that the second save replaced the rule instead of adding
        // another.
        QCOMPARE(count(QStringLiteral("员工文稿提成规则表")), 1);
        const auto back = load_commission_rule(db());
        QVERIFY(back.has_value());
        QCOMPARE(back->提成百分比, 6.0);
        // Saving also refreshes the rule held in the application state, so code that reads it
        // there needs no reload.
        QCOMPARE(app_state().commission_rule.提成方式, QStringLiteral("比例提成"));
        QCOMPARE(commission_base_for(QStringLiteral("差价提成")), QStringLiteral("期刊本级对代理价"));
        QCOMPARE(commission_base_for(QStringLiteral("比例提成")), QStringLiteral("文稿总价"));
    }

    void batch_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<double>("expected");
        // Margin is the page fee total less quantity times the journal's price: 3000 - 2 * 800 =
        // 1400. The percentage argument stays empty because this method doesn't use it.
        QTest::newRow("margin") << QStringLiteral("差价提成") << QString() << QStringLiteral("期刊甲") << 1400.0;
        // A journal name with no row in the table counts as a price of 0, so the whole 3000
        // becomes the commission.
        QTest::newRow("margin, no journal")
            << QStringLiteral("差价提成") << QString() << QStringLiteral("无此刊") << 3000.0;
        // The margin isn't cut off at 0: 3000 - 2 * 1600 = -200 is stored as it is.
        QTest::newRow("margin, negative")
            << QStringLiteral("差价提成") << QString() << QStringLiteral("期刊乙") << -200.0;
        // The percentage applies to 应收款合计, not to the page fee: 5000 * 6 / 100 = 300.
        QTest::newRow("percentage") << QStringLiteral("比例提成") << QStringLiteral("6") << QStringLiteral("期刊甲")
                                    << 300.0;
        // An empty percentage reads as 0. The batch still runs and writes a commission of 0, which
        // counts as written.
        QTest::newRow("percentage, empty")
            << QStringLiteral("比例提成") << QString() << QStringLiteral("期刊甲") << 0.0;
    }
    void batch()
    {
        QFETCH(QString, method);
        QFETCH(QString, percentage);
        QFETCH(QString, journal);
        QFETCH(double, expected);
        QVERIFY(add_journal(QStringLiteral("QK0001"), QStringLiteral("期刊甲"), 800));
        QVERIFY(add_journal(QStringLiteral("QK0002"), QStringLiteral("期刊乙"), 1600));
        for (const QString &n : {kA, kB})
            QVERIFY(add_article(n, {{QStringLiteral("版费合计"), 3000},
                                    {QStringLiteral("版费计价数量"), 2},
                                    {QStringLiteral("发表刊物"), journal},
                                    {QStringLiteral("应收款合计"), 5000},
                                    {QStringLiteral("应交版面费"), 1000},
                                    {QStringLiteral("应退款额"), 50}}));
        QList<int> progress;
        // The unknown number stands between two good ones, to show that a missing manuscript is
        // skipped without ending the batch. Progress counts the numbers handled, skipped ones
        // included, hence 1, 2, 3 with two written.
        const CommissionBatchResult r = calculate_commissions(db(), {kA, QStringLiteral("WG-none"), kB}, method,
                                                              percentage, [&](int done, int) { progress << done; });
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("提成计算完成！"));
        QCOMPARE(r.written, 2);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(progress, QList<int>({1, 2, 3}));
        for (const QString &n : {kA, kB}) {
            // For the first margin row the payable total checked below is 1000 + 50 + 1400 = 2450.
            // The negative margin lowers it: 1000 + 50 - 200 = 850.
            QCOMPARE(article_value(n, QStringLiteral("应付员工提成")).toDouble(), expected);
            // The recomputation has the last word on the payable total.
            QCOMPARE(article_value(n, QStringLiteral("应交款合计")).toDouble(), 1000 + 50 + expected);
            // A commission of 0 or less leaves nothing to pay, so its status is 已付清 although no
            // payment was booked.
            QCOMPARE(article_value(n, QStringLiteral("提成支付状态")).toString(),
                     expected > kMoneyTolerance ? QStringLiteral("未付清") : QStringLiteral("已付清"));
        }
        // The window's figure is the one formula of the engine.
        const Fetched<CommissionInputs> in = read_commission_inputs(db(), kA);
        QVERIFY(in.ok());
        // The method can be dereferenced without a check because the data rows use just the two
        // known names.
        QCOMPARE(commission_amount(*commission_method(method), in.value_or({}), money_from_text(percentage)), expected);
    }

    void batch_unknown_method_changes_nothing()
    {
        // The 7 is there to tell "left alone" from "set to 0". An unknown method is no error: the
        // batch reports ok with nothing written.
        QVERIFY(add_article(kA, {{QStringLiteral("应付员工提成"), 7}}));
        const CommissionBatchResult r = calculate_commissions(db(), {kA}, QStringLiteral("其他"), QStringLiteral("5"));
        QVERIFY(r.ok);
        QCOMPARE(r.written, 0);
        QCOMPARE(article_value(kA, QStringLiteral("应付员工提成")).toDouble(), 7.0);
    }

    void batch_failure_rolls_back()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 100}}));
        // The trigger refuses just the second manuscript's update. The first would get 100 * 10 /
        // 100 = 10, so finding 0 there afterwards shows that both updates belong to one
        // transaction.
        QVERIFY(exec(QStringLiteral("CREATE TRIGGER [fail_trigger] BEFORE UPDATE ON [文章信息表] "
                                    "WHEN NEW.[文章编号] = 'WG2024030002' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const CommissionBatchResult r =
            calculate_commissions(db(), {kA, kB}, QStringLiteral("比例提成"), QStringLiteral("10"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(commission_texts::kBatchFailed));
        QCOMPARE(article_value(kA, QStringLiteral("应付员工提成")).toDouble(), 0.0);
    }

    void single_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << QStringLiteral("0") << false << 0.0;
        QTest::newRow("text") << QStringLiteral("abc") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("negative") << QStringLiteral("-5") << false << 0.0;
        // The limit is strictly above 0 with no smallest unit, and the stored amount isn't
        // rounded.
        QTest::newRow("tiny") << QStringLiteral("0.0000002") << true << 0.0000002;
        QTest::newRow("plain") << QStringLiteral("250.5") << true << 250.5;
        // Read as every amount box reads.
        QTest::newRow("grouped") << QStringLiteral("1,500") << true << 1500.0;
        QTest::newRow("with 元") << QStringLiteral("1500元") << true << 1500.0;
        QTest::newRow("full-width digits") << QStringLiteral("１５００") << true << 1500.0;
        QTest::newRow("two points") << QStringLiteral("1.5.0") << false << 0.0;
    }
    void single()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        // The commission starts at 9 so that a refused save, which must leave 9, can't be mistaken
        // for one that stored 0.
        QVERIFY(add_article(kA, {{QStringLiteral("版费合计"), 3000},
                                 {QStringLiteral("代写费合计"), 400},
                                 {QStringLiteral("应交版面费"), 1000},
                                 {QStringLiteral("应付员工提成"), 9}}));
        const auto s = load_single_commission(db(), kA);
        QVERIFY(s.has_value());
        QCOMPARE(s->page_fee_total, 3000.0);
        QCOMPARE(s->commission, 9.0);
        const CommissionSaveResult r = save_single_commission(db(), kA, amount);
        QCOMPARE(r.ok, accepted);
        QCOMPARE(r.message, accepted ? QStringLiteral("提成保存成功！") : QStringLiteral("提成金额只能为大于0的数！"));
        const double stored = article_value(kA, QStringLiteral("应付员工提成")).toDouble();
        QCOMPARE(stored, accepted ? value : 9.0);
        // The payable total was not given to the fixture row, so it has an expected value just
        // after a save recomputes it: 1000 + 250.5 = 1250.5 for the plain amount.
        if (accepted)
            QCOMPARE(article_value(kA, QStringLiteral("应交款合计")).toDouble(), 1000 + stored);
    }

    void single_unknown_manuscript_fails()
    {
        // The amount is valid, so the failure can come from the missing manuscript alone.
        const CommissionSaveResult r = save_single_commission(db(), QStringLiteral("WG-none"), QStringLiteral("5"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("提成保存失败！"));
    }

    void own_price_refused_to_administrator()
    {
        QVERIFY(add_journal(QStringLiteral("QK0001"), QStringLiteral("期刊甲"), 800));
        // Journal and both prices are valid, which leaves the administrator's role as the one
        // reason to refuse.
        const OwnPriceSave r = save_own_price(db(), app_state(), QStringLiteral("QK0001"), 0, QStringLiteral("900"),
                                              QStringLiteral("850"), {});
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("只有员工可操作此项！"));
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表")), 0);
    }

    void own_price_checks_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("message");
        const QString j = QStringLiteral("QK0001");
        // Both prices are wrong here, and the message shows that the author price is checked
        // first.
        QTest::newRow("author zero first")
            << j << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("对作者价需大于0");
        QTest::newRow("author text") << j << QStringLiteral("abc") << QStringLiteral("5")
                                     << QStringLiteral("对作者价需大于0");
        QTest::newRow("agent empty") << j << QStringLiteral("5") << QString() << QStringLiteral("对代理价需大于0");
        // Without a current journal no row naming none is added.
        QTest::newRow("no journal") << QString() << QStringLiteral("5") << QStringLiteral("5")
                                    << QStringLiteral("当前没有选中期刊，不能保存自定价！");
    }
    void own_price_checks()
    {
        QFETCH(QString, journal);
        QFETCH(QString, author);
        QFETCH(QString, agent);
        QFETCH(QString, message);
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        // The second round shows that a refusal leaves nothing behind that would let the same
        // input through, or change the message.
        for (int i = 0; i < 2; ++i) {
            const OwnPriceSave r = save_own_price(db(), app_state(), journal, 0, author, agent, {});
            QVERIFY(r.refused);
            QCOMPARE(r.message, message);
        }
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表")), 0);
    }

    void own_price_add_then_update()
    {
        QVERIFY(add_journal(QStringLiteral("QK0001"), QStringLiteral("期刊甲"), 800));
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        // Without a row of his own the staff member still gets a value: the journal's name and its
        // price as purchase price, with id 0. Passing that 0 to the save adds a row, and the id it
        // returns must go into the next save to make it an update.
        OwnPrice p = *load_own_price(db(), QStringLiteral("QK0001"), QStringLiteral("YG0001"));
        QCOMPARE(p.journal_name, QStringLiteral("期刊甲"));
        QCOMPARE(p.purchase_price, 800.0);
        QCOMPARE(p.id, 0);
        OwnPriceSave r = save_own_price(db(), app_state(), QStringLiteral("QK0001"), p.id, QStringLiteral("900"),
                                        QStringLiteral("850.5"), QStringLiteral("备注"));
        QVERIFY(r.ok);
        QVERIFY(r.id > 0);
        // A second save of the same opening updates the row just added.
        r = save_own_price(db(), app_state(), QStringLiteral("QK0001"), r.id, QStringLiteral("950"),
                           QStringLiteral("850.5"), QStringLiteral("备注"));
        QVERIFY(r.ok);
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表")), 1);
        p = *load_own_price(db(), QStringLiteral("QK0001"), QStringLiteral("YG0001"));
        QCOMPARE(p.id, r.id);
        QCOMPARE(p.author_price, 950.0);
        QCOMPARE(p.agent_price, 850.5);
        // Another staff member's row is his own.
        QCOMPARE(load_own_price(db(), QStringLiteral("QK0001"), QStringLiteral("YG0002"))->id, 0);
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"));
        // The other staff member passes the id of a row that isn't his. The save must check the
        // owner as well as the id, or the price of 950 would become 1.
        QVERIFY(!save_own_price(db(), app_state(), QStringLiteral("QK0001"), r.id, QStringLiteral("1"),
                                QStringLiteral("1"), {})
                     .ok);
        QCOMPARE(load_own_price(db(), QStringLiteral("QK0001"), QStringLiteral("YG0001"))->author_price, 950.0);
    }
};

// A main without GUI is enough, since these tests call the functions directly and create no
// widget.
QTEST_GUILESS_MAIN(TestCommission)
#include "test_commission.moc"
