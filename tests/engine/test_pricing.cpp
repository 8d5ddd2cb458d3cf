// Registration pricing against a real SQLite file: fee categories, journal
// list, unit prices for the administrator and for staff, referrer data, the
// fee formulas of both forms and the commission at registration.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/schema.h"
#include "tests/common/test_db.h"

#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {

// Checks the pricing functions, partly against one SQLite file that stays open for the whole run.
// Before each test and each data row, init empties the tables and resets the application state, so
// every test inserts the journals, prices, agents or articles it needs. The fee formulas and the
// commission amount are checked on values in memory alone. registration_commission then brings the
// parts together: it stores an article, applies a rule and reads the changed columns back.
// Expected figures are chosen so that a wrong source or a wrong order gives a different number.
const QString kConn = QStringLiteral("test_pricing");
// The article that registration_commission stores and article_value reads back.
const QString kArticle = QStringLiteral("WG2024030001");

// Looks the connection up by name on each call instead of keeping a handle, because a kept one
// would still be in use when cleanupTestCase removes the connection. The false stops Qt from
// opening it on the quiet.
QSqlDatabase db()
{
    return QSqlDatabase::database(kConn, false);
}

// The default for at is evaluated where the helper is called, so passing it on reports a failure
// at the caller's line instead of in here.
bool exec_or_fail(const QString &sql, const QVariantList &params = {},
                  std::source_location at = std::source_location::current())
{
    return test_db::exec_or_fail(db(), sql, params, at);
}

// The prices are QVariant so that a test can store NULL for a journal without prices.
void insert_journal(const QString &number, const QString &name, const QVariant &author_price,
                    const QVariant &agent_price)
{
    exec_or_fail(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[本级对作者价],[本级对代理价]) "
                                "VALUES (?,?,?,?)"),
                 {number, name, author_price, agent_price});
}

// Takes the journal's number, such as QK0001, while unit_page_price is asked by journal name, so
// the lookup has to go through the journal table.
void insert_own_price(const QString &user, const QString &journal, double author_price, double agent_price)
{
    exec_or_fail(QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价]) "
                                "VALUES (?,?,?,?)"),
                 {user, journal, author_price, agent_price});
}

// The number goes in last and replaces any 文章编号 already in columns. QVERIFY in a helper returns
// only from the helper: the test is marked as failed, but its next lines still run.
void insert_article(const QString &number, const QVariantMap &columns)
{
    QVariantMap row = columns;
    row.insert(QStringLiteral("文章编号"), number);
    QVERIFY(test_db::add_row(db(), QStringLiteral("文章信息表"), row));
}

QVariant article_value(const QString &column)
{
    return test_db::article_value(db(), kArticle, column);
}

} // namespace

class TestPricing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fee_categories();
    void journal_list();
    void unit_page_price_data();
    void unit_page_price();
    void referrer_list();
    void referrer_contact_data();
    void referrer_contact();
    void fee_formulas_data();
    void fee_formulas();
    void totals_from_the_record_data();
    void totals_from_the_record();
    void commission_amount_data();
    void commission_amount();
    void registration_commission_data();
    void registration_commission();

private:
    // Deletes the database file when the test object is destroyed, which is after cleanupTestCase
    // has closed the connection.
    QTemporaryDir dir_;
};

void TestPricing::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The tests create no tables themselves, so the file must have the full set of them once this
    // call returns.
    QVERIFY(test_db::open_named(dir_, QStringLiteral("pricing.db"), kConn));
}

void TestPricing::init()
{
    // A test that writes to a further table must add it here, or its rows would leak into later
    // tests and data rows.
    QVERIFY(test_db::clear(db(), {QStringLiteral("文章信息表"), QStringLiteral("代写任务明细表"),
                                  QStringLiteral("文稿财务明细表"), QStringLiteral("代写计费类别表"),
                                  QStringLiteral("合作期刊信息表"), QStringLiteral("期刊员工自定价信息表"),
                                  QStringLiteral("下级代理信息表")}));
    // This state belongs to the whole process, and registration_commission stores a rule in it
    // that later tests must not see.
    app_state().reset();
}

void TestPricing::cleanupTestCase()
{
    // Both calls work without a named handle, so nothing refers to the connection when it is
    // removed.
    QSqlDatabase::database(kConn, false).close();
    QSqlDatabase::removeDatabase(kConn);
}

// ---------------------------------------------------------------------------

void TestPricing::fee_categories()
{
    const QString sql =
        QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[对象类别],[单价],[计价单位],[排序号]) "
                       "VALUES (?,?,?,?,?,?)");
    exec_or_fail(sql, {QStringLiteral("DXF0001"), QStringLiteral("普通论文"), QStringLiteral("客户"), 300.5,
                       QStringLiteral("千字符"), 2});
    // This category is meant for writers (写手), not clients (客户). Its sort number 0 would put it
    // first if the filter on 对象类别 were missing.
    exec_or_fail(sql, {QStringLiteral("DXF0002"), QStringLiteral("写手计费"), QStringLiteral("写手"), 50,
                       QStringLiteral("版"), 0});
    // The name itself has a *, the sign that also separates code and name in a list item. The code
    // must therefore end at the first one: DXF0003*加急*论文 gives DXF0003.
    exec_or_fail(sql, {QStringLiteral("DXF0003"), QStringLiteral("加急*论文"), QStringLiteral("客户"), 0.1,
                       QStringLiteral("篇"), 1});

    const Fetched<QStringList> fetched = client_fee_category_items(db());
    QVERIFY(fetched.ok());
    const QStringList items = fetched.value_or({});
    // 排序号 decides the order, not the code: DXF0003 has 1 and comes before DXF0001 with 2.
    QCOMPARE(items, (QStringList{QStringLiteral("DXF0003*加急*论文"), QStringLiteral("DXF0001*普通论文")}));

    QCOMPARE(fee_category_code(items[0]), QStringLiteral("DXF0003"));
    QCOMPARE(fee_category_code(QString()), QString());
    const Fetched<FeeCategoryPrice> p = fee_category_price(db(), items[0]);
    QVERIFY(p.has_value());
    // The price is stored as a floating-point number; as text it must be the short 0.1 without a
    // tail of digits.
    QCOMPARE(money_text(p->unit_price), QStringLiteral("0.1"));
    QCOMPARE(p->unit, QStringLiteral("篇"));
    // A category that no longer exists gives no value at all, so a caller can tell it from one
    // with the price 0. The same holds for an empty choice.
    QVERIFY(!fee_category_price(db(), QStringLiteral("DXF0009*已删除")).has_value());
    QVERIFY(!fee_category_price(db(), QString()).has_value());
}

void TestPricing::journal_list()
{
    // QK0002 is stored first and must be listed first, so the list is not sorted by 期刊编号.
    insert_journal(QStringLiteral("QK0002"), QStringLiteral("乙刊"), 1, 1);
    insert_journal(QStringLiteral("QK0001"), QStringLiteral("甲刊"), 1, 1);
    const Fetched<QList<JournalItem>> fetched = journal_items(db());
    QVERIFY(fetched.ok());
    const QList<JournalItem> items = fetched.value_or({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].name, QStringLiteral("乙刊"));
    QCOMPARE(items[1].name, QStringLiteral("甲刊"));
    QVERIFY(items[0].id != items[1].id);
    // Looking the id up again shows that it belongs to the journal listed beside it, and was not
    // just some distinct number.
    QCOMPARE(
        query_scalar(db(), QStringLiteral("SELECT [期刊名称] FROM [合作期刊信息表] WHERE [期刊ID] = ?"), {items[1].id})
            .toString(),
        QStringLiteral("甲刊"));
}

// A user named "admin" here means the administrator, who gets the journal's own prices; other
// users get only the prices they set themselves. The flag referrer switches from the author price
// to the agent price.
void TestPricing::unit_page_price_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("referrer");
    QTest::addColumn<double>("price");

    QTest::newRow("administrator, author price") << "admin"
                                                 << "甲刊" << false << 800.0;
    QTest::newRow("administrator, agent price with referrer") << "admin"
                                                              << "甲刊" << true << 600.0;
    // 丙刊 exists but its prices are NULL, which must be read as 0.
    QTest::newRow("administrator, journal without prices") << "admin"
                                                           << "丙刊" << false << 0.0;
    QTest::newRow("administrator, no such journal") << "admin"
                                                    << "无此刊" << true << 0.0;
    QTest::newRow("staff, own author price") << "YG0001"
                                             << "甲刊" << false << 750.5;
    QTest::newRow("staff, own agent price") << "YG0001"
                                            << "甲刊" << true << 650.25;
    // 乙刊 has the general price 500 and a price of 1 set by YG0003. YG0001 set none, so the answer
    // is 0: neither of the others is used instead.
    QTest::newRow("staff, missing own price") << "YG0001"
                                              << "乙刊" << false << 0.0;
    // YG0002 has no prices of his own. Getting 750.5 would mean that the user was ignored, and 800
    // that the general price was taken.
    QTest::newRow("staff, another's own price is not his") << "YG0002"
                                                           << "甲刊" << false << 0.0;
    QTest::newRow("staff, no such journal") << "YG0001"
                                            << "无此刊" << false << 0.0;
    QTest::newRow("empty journal box") << "admin"
                                       << "" << false << 0.0;
}

void TestPricing::unit_page_price()
{
    QFETCH(QString, user);
    QFETCH(QString, journal);
    QFETCH(bool, referrer);
    QFETCH(double, price);

    insert_journal(QStringLiteral("QK0001"), QStringLiteral("甲刊"), 800.0, 600.0);
    insert_journal(QStringLiteral("QK0002"), QStringLiteral("乙刊"), 500.0, 400.0);
    // A typed null variant is bound as SQL NULL, unlike 0.0, which would be a real price.
    insert_journal(QStringLiteral("QK0003"), QStringLiteral("丙刊"), QVariant(QMetaType::fromType<double>()),
                   QVariant(QMetaType::fromType<double>()));
    insert_own_price(QStringLiteral("YG0001"), QStringLiteral("QK0001"), 750.5, 650.25);
    insert_own_price(QStringLiteral("YG0003"), QStringLiteral("QK0002"), 1.0, 1.0);

    // The namespace must be written out, because inside the class the test slot of the same name
    // hides the function. QCOMPARE allows a relative error for doubles, so an expected 0.0 matches
    // only an exact zero.
    QCOMPARE(manudesk::unit_page_price(db(), journal, user, referrer), price);

    // The signed-in user's variant; a staff member named "admin" is no administrator.
    test_db::sign_in_as(user, QStringLiteral("admin"));
    // Without a user argument the price must follow the user who has just signed in and be the
    // same as above.
    QCOMPARE(manudesk::unit_page_price(db(), journal, referrer), price);
}

void TestPricing::referrer_list()
{
    insert_article(QStringLiteral("WG2024030001"), {{QStringLiteral("推荐人"), QStringLiteral("李四")}});
    insert_article(QStringLiteral("WG2024030002"), {{QStringLiteral("推荐人"), QStringLiteral("李四")}});
    // This is empty text but not a null string. A plain QString() would be stored as NULL and
    // repeat the case of the next article.
    insert_article(QStringLiteral("WG2024030003"), {{QStringLiteral("推荐人"), QString(QLatin1String(""))}});
    insert_article(QStringLiteral("WG2024030004"), {});
    insert_article(QStringLiteral("WG2024030005"), {{QStringLiteral("推荐人"), QStringLiteral("王五")}});
    const Fetched<QStringList> fetched = referrer_items(db());
    QVERIFY(fetched.ok());
    QStringList items = fetched.value_or({});
    // Five articles give three entries: 李四 once although two articles name him, 王五, and one empty
    // entry.
    QCOMPARE(items.size(), 3);
    // NULL and empty text must fall together into a single empty entry.
    QCOMPARE(items.count(QString()), 1);
    QVERIFY(items.contains(QStringLiteral("李四")));
    QVERIFY(items.contains(QStringLiteral("王五")));
}

void TestPricing::referrer_contact_data()
{
    // The first three columns are what the form holds; the other three are whether the lookup
    // applies and what the form should hold afterwards.
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("new_address");
    QTest::addColumn<QString>("new_phone");

    // The old phone is replaced, not added to, and the two numbers are joined by a comma and a
    // space.
    QTest::newRow("both phones") << "甲代理"
                                 << ""
                                 << "旧电话" << true << "甲地址"
                                 << "13800000001, 13800000002";
    QTest::newRow("only the second phone") << "乙代理"
                                           << ""
                                           << "" << true << "乙地址"
                                           << "13900000002";
    QTest::newRow("only the first phone") << "丙代理"
                                          << ""
                                          << "" << true << "丙地址"
                                          << "13700000001";
    // The lookup applies although nobody is found, so the phone of a former referrer does not stay
    // beside the new name.
    QTest::newRow("unknown referrer empties the phone") << "无名"
                                                        << ""
                                                        << "旧电话" << true << ""
                                                        << "";
    // An address that is already filled in blocks the whole lookup: the phone stays as well,
    // although 甲代理 has numbers of his own.
    QTest::newRow("address already filled") << "甲代理"
                                            << "已有地址"
                                            << "旧电话" << false << "已有地址"
                                            << "旧电话";
    QTest::newRow("no referrer") << ""
                                 << ""
                                 << "旧电话" << false << ""
                                 << "旧电话";
}

void TestPricing::referrer_contact()
{
    QFETCH(QString, referrer);
    QFETCH(QString, address);
    QFETCH(QString, phone);
    QFETCH(bool, applies);
    QFETCH(QString, new_address);
    QFETCH(QString, new_phone);

    const QString sql = QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名],[通联地址],[手机1],[手机2]) "
                                       "VALUES (?,?,?,?,?)");
    exec_or_fail(sql, {QStringLiteral("HZR0001"), QStringLiteral("甲代理"), QStringLiteral("甲地址"),
                       QStringLiteral("13800000001"), QStringLiteral("13800000002")});
    // The missing phone is a null QString here and a typed null variant for the next agent. Both
    // are stored as NULL, and neither may leave a stray comma in the result.
    exec_or_fail(sql, {QStringLiteral("HZR0002"), QStringLiteral("乙代理"), QStringLiteral("乙地址"), QString(),
                       QStringLiteral("13900000002")});
    exec_or_fail(sql, {QStringLiteral("HZR0003"), QStringLiteral("丙代理"), QStringLiteral("丙地址"),
                       QStringLiteral("13700000001"), QVariant(QMetaType::fromType<QString>())});
    // A second agent of the same name: the first one counts.
    exec_or_fail(sql, {QStringLiteral("HZR0004"), QStringLiteral("甲代理"), QStringLiteral("别处"), QStringLiteral("1"),
                       QStringLiteral("2")});

    // The name is qualified because the slot referrer_contact hides the free function here.
    const ReferrerContact c = manudesk::referrer_contact(db(), referrer, address, phone);
    QCOMPARE(c.applies, applies);
    QCOMPARE(c.mailing_address, new_address);
    QCOMPARE(c.phone, new_phone);
}

// ---------------------------------------------------------------------------

void TestPricing::fee_formulas_data()
{
    using Boxes = QHash<QString, QString>;
    // The form travels as an int and is cast back to FeeForm in the test.
    QTest::addColumn<int>("form");
    QTest::addColumn<Boxes>("boxes");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<Boxes>("expected");
    // The boxes the call should report as rewritten, in the order in which they are worked out.
    QTest::addColumn<QStringList>("written");

    const int reg = kRegistrationForm, edit = kEditorForm;
    const QString qty = QStringLiteral("编辑框_版费计价数量"), price = QStringLiteral("编辑框_版费单价"),
                  page = QStringLiteral("编辑框_版费合计"), wqty = QStringLiteral("编辑框_代写计价数量"),
                  wprice = QStringLiteral("编辑框_代写单价"), wtotal = QStringLiteral("编辑框_代写费合计"),
                  other = QStringLiteral("编辑框_其他应收费"), discount = QStringLiteral("编辑框_优惠金额"),
                  recv = QStringLiteral("编辑框_应收款合计"), pay = QStringLiteral("编辑框_应交款合计");

    // 3 x 200 = 600 for the pages, then 600 + 500 + 50 - 100 = 1050. The writing total of 500 is
    // taken as it stands, since none of its parts changed.
    QTest::newRow("page fee carries through to the receivable")
        << reg << Boxes{{qty, "3"}, {price, "200"}, {wtotal, "500"}, {other, "50"}, {discount, "100"}} << price
        << Boxes{{page, "600"}, {recv, "1050"}} << QStringList{page, recv};
    // The empty price counts as 0, so 3 x 0 replaces the old 600, and the receivable drops to 0
    // with it.
    QTest::newRow("cleared unit price gives 0") << reg << Boxes{{qty, "3"}, {price, ""}, {page, "600"}, {recv, "600"}}
                                                << price << Boxes{{page, "0"}, {recv, "0"}} << QStringList{page, recv};
    // The total and the receivable are not in the input at all, so writing "0" into them counts as
    // a change.
    QTest::newRow("empty boxes read as 0")
        << reg << Boxes{{wqty, "2.5"}} << wqty << Boxes{{wtotal, "0"}, {recv, "0"}} << QStringList{wtotal, recv};
    QTest::newRow("registration keeps the fraction")
        << reg << Boxes{{wqty, "2.5"}, {wprice, "100"}} << wprice << Boxes{{wtotal, "250"}, {recv, "250"}}
        << QStringList{wtotal, recv};
    // The quantity is cut, not rounded, and before the product: 2.9 becomes 2, and 2 x 100 = 200.
    // Cutting the product instead would give 290.
    QTest::newRow("editor drops the fraction") << edit << Boxes{{wqty, "2.9"}, {wprice, "100"}} << wqty
                                               << Boxes{{wtotal, "200"}, {recv, "200"}} << QStringList{wtotal, recv};
    // 600 + 500 + 50 - 0.1 = 1149.9. A discount is no part of the page or writing total, so only
    // the receivable is written.
    QTest::newRow("discount alone") << reg << Boxes{{page, "600"}, {wtotal, "500"}, {other, "50"}, {discount, "0.1"}}
                                    << discount << Boxes{{recv, "1149.9"}} << QStringList{recv};
    // 3 x 200 would be 600, but the user typed 650 into the total itself. It is kept and carried
    // into the receivable.
    QTest::newRow("typed total feeds the receivable")
        << edit << Boxes{{qty, "3"}, {price, "200"}, {page, "650"}} << page << Boxes{{page, "650"}, {recv, "650"}}
        << QStringList{recv};
    // Both results equal the text already in the boxes, so the list is empty and the caller has
    // nothing to update.
    QTest::newRow("unchanged result is not written again")
        << reg << Boxes{{qty, "3"}, {price, "200"}, {page, "600"}, {recv, "600"}} << qty
        << Boxes{{page, "600"}, {recv, "600"}} << QStringList{};
    // 300 + 200.5 + 0 + 0.25 = 500.75, with the empty refund box read as 0.
    QTest::newRow("editor payable") << edit
                                    << Boxes{{QStringLiteral("编辑框_应交代写费"), "300"},
                                             {QStringLiteral("编辑框_应交版面费"), "200.5"},
                                             {QStringLiteral("编辑框_应退款额"), ""},
                                             {QStringLiteral("编辑框_其他应付款"), "0.25"}}
                                    << QStringLiteral("编辑框_应退款额") << Boxes{{pay, "500.75"}} << QStringList{pay};
    // The payable box must stay missing from the map; value() then returns an empty string, which
    // is what is compared.
    QTest::newRow("registration has no payable formula")
        << reg << Boxes{{QStringLiteral("编辑框_应交代写费"), "300"}} << QStringLiteral("编辑框_应交代写费")
        << Boxes{{pay, ""}} << QStringList{};
}

void TestPricing::fee_formulas()
{
    using Boxes = QHash<QString, QString>;
    QFETCH(int, form);
    // The alias is needed because the comma in QHash<QString, QString> would split the macro's
    // argument in two. It must name the same type as in the data function, or the fetch fails.
    QFETCH(Boxes, boxes);
    QFETCH(QString, changed);
    QFETCH(Boxes, expected);
    QFETCH(QStringList, written);

    // The call changes boxes in place and returns the names of those it wrote, so the loop below
    // sees the new texts.
    QCOMPARE(apply_fee_formulas(FeeForm(form), changed, boxes), written);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(boxes.value(it.key()), it.value());
}

// ---------------------------------------------------------------------------

// The same formulas on a record's columns: only totals whose parts the user
// changed are worked out, from the record as merged; a total the user typed
// stands, and a part he did not change keeps the record's value.
void TestPricing::totals_from_the_record_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<double>>("totals");
    // The order counts: the receivable is built on the page total and must come after it.
    const QStringList receivable = {QStringLiteral("版费合计"), QStringLiteral("应收款合计")};
    QTest::newRow("nothing changed") << int(kEditorForm) << QStringList{QStringLiteral("文章备注")} << QStringList()
                                     << QList<double>();
    // 650 + 500 + 50 - 100 = 1100. The page total is the stored 650, not 2.5 x 300 = 750, because
    // none of its parts was changed.
    QTest::newRow("other fee: the total from the stored parts")
        << int(kEditorForm) << QStringList{QStringLiteral("其他应收费")} << QStringList{QStringLiteral("应收款合计")}
        << QList<double>{650 + 500 + 50 - 100};
    // The new page total of 750 replaces the stored 650 before the sum is made: 750 + 500 + 50 -
    // 100 = 1200.
    QTest::newRow("unit price: page total, then receivable")
        << int(kEditorForm) << QStringList{QStringLiteral("版费单价")} << receivable
        << QList<double>{2.5 * 300, 2.5 * 300 + 500 + 50 - 100};
    // Price and total are both marked as changed. The typed total wins, so only the receivable is
    // worked out, again from 650.
    QTest::newRow("typed page total stands")
        << int(kEditorForm) << QStringList{QStringLiteral("版费单价"), QStringLiteral("版费合计")}
        << QStringList{QStringLiteral("应收款合计")} << QList<double>{650 + 500 + 50 - 100};
    // The quantity 2.5 is cut to 2, giving 200 for the writing and 650 + 200 + 50 - 100 = 800 in
    // all.
    QTest::newRow("editor drops the writing fraction")
        << int(kEditorForm) << QStringList{QStringLiteral("代写计价数量")}
        << QStringList{QStringLiteral("代写费合计"), QStringLiteral("应收款合计")}
        << QList<double>{2 * 100, 650 + 200 + 50 - 100};
    // The same change on the other form uses the full 2.5, which gives 250 and 850.
    QTest::newRow("registration keeps it") << int(kRegistrationForm) << QStringList{QStringLiteral("代写计价数量")}
                                           << QStringList{QStringLiteral("代写费合计"), QStringLiteral("应收款合计")}
                                           << QList<double>{2.5 * 100, 650 + 250 + 50 - 100};
    QTest::newRow("payables only in the editor")
        << int(kEditorForm) << QStringList{QStringLiteral("应退款额")} << QStringList{QStringLiteral("应交款合计")}
        << QList<double>{10 + 20 + 30 + 40};
}

void TestPricing::totals_from_the_record()
{
    QFETCH(int, form);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, columns);
    QFETCH(QList<double>, totals);
    // 版费合计 650 is not 2.5 x 300 on purpose: it is the stored figure.
    const Row merged({QStringLiteral("版费计价数量"), QStringLiteral("版费单价"), QStringLiteral("版费合计"),
                      QStringLiteral("代写计价数量"), QStringLiteral("代写单价"), QStringLiteral("代写费合计"),
                      QStringLiteral("其他应收费"), QStringLiteral("优惠金额"), QStringLiteral("应收款合计"),
                      QStringLiteral("应交代写费"), QStringLiteral("应交版面费"), QStringLiteral("应退款额"),
                      QStringLiteral("其他应付款"), QStringLiteral("应交款合计")},
                     {2.5, 300.0, 650.0, 2.5, 100.0, 500.0, 50.0, 100.0, 9999.0, 10.0, 20.0, 30.0, 40.0, 1.0});
    // The stored 9999 and 1 for the two grand totals match no formula, so a total that was copied
    // instead of worked out would be noticed.
    const RowValues out = fee_totals_derived(FeeForm(form), merged, changed);
    QStringList got;
    for (const auto &[column, value] : out)
        got << column;
    // Comparing the names first also fixes the number of results, so the loop can use the same
    // index for totals. Each data row needs as many totals as columns.
    QCOMPARE(got, columns);
    // Sums of doubles may differ in the last digits, so the difference is tested as money instead
    // of for equality.
    for (int i = 0; i < out.size(); ++i)
        QVERIFY2(money_is_zero(out.at(i).second.toDouble() - totals.at(i)), qPrintable(out.at(i).first));
    // What a changed box carries through, while the user types.
    QCOMPARE(fee_totals_following(kEditorForm, QStringLiteral("版费单价")),
             (QStringList{QStringLiteral("版费合计"), QStringLiteral("应收款合计")}));
}

void TestPricing::commission_amount_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("page_total");
    QTest::addColumn<double>("agent_price");
    QTest::addColumn<double>("receivable");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<double>("commission");

    // The enum values are stored as int in the data table and cast back in the test.
    const int margin = int(CommissionMethod::Margin), pct = int(CommissionMethod::Percentage);
    // 600 - 2 x 200 = 200. The percentage of 10 must have no effect on this method.
    QTest::newRow("margin") << margin << 2.0 << 600.0 << 200.0 << 0.0 << 10.0 << 200.0;
    QTest::newRow("margin, 3000 for 2 pages at 800") << margin << 2.0 << 3000.0 << 800.0 << 0.0 << 0.0 << 1400.0;
    // 600 - 2 x 400 = -200: a loss is passed on as a negative commission and not raised to 0.
    QTest::newRow("margin, negative") << margin << 2.0 << 600.0 << 400.0 << 0.0 << 0.0 << -200.0;
    // 1050 x 10 / 100 = 105, so the percentage is a number of hundredths. The page figures are
    // filled in to show that they are ignored.
    QTest::newRow("percentage") << pct << 2.0 << 600.0 << 200.0 << 1050.0 << 10.0 << 105.0;
    QTest::newRow("percentage, 6 of 5000") << pct << 0.0 << 0.0 << 0.0 << 5000.0 << 6.0 << 300.0;
    QTest::newRow("percentage, empty box") << pct << 0.0 << 0.0 << 0.0 << 5000.0 << 0.0 << 0.0;
}

void TestPricing::commission_amount()
{
    QFETCH(int, method);
    QFETCH(double, quantity);
    QFETCH(double, page_total);
    QFETCH(double, agent_price);
    QFETCH(double, receivable);
    QFETCH(double, percentage);
    QFETCH(double, commission);
    // Carries the figures of both methods, so each row can also fill the ones its method must not
    // use.
    CommissionInputs in;
    in.page_fee_quantity = quantity;
    in.page_fee_total = page_total;
    in.journal_agent_price = agent_price;
    in.receivable_total = receivable;
    QCOMPARE(manudesk::commission_amount(CommissionMethod(method), in, percentage), commission);
}

void TestPricing::registration_commission_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<double>("commission");

    // 600 - 2 x 200 = 200, with the agent price taken from the journal that the article names; the
    // 50 percent are not used.
    QTest::newRow("margin") << "差价提成" << 50.0 << "甲刊" << true << 200.0;
    // Without a matching journal the agent price counts as 0, so the whole page total of 600
    // becomes the commission.
    QTest::newRow("margin, no matching journal") << "差价提成" << 0.0 << "无此刊" << true << 600.0;
    // The first 重名刊 has the agent price 100, which gives 600 - 2 x 100 = 400. The second one, with
    // 250, would give 100.
    QTest::newRow("margin, journal name twice: the first") << "差价提成" << 0.0 << "重名刊" << true << 400.0;
    QTest::newRow("percentage") << "比例提成" << 10.0 << "甲刊" << true << 105.0;
    // The 7 is the commission already stored with the article: with no rule, it must not be
    // touched.
    QTest::newRow("no rule") << "" << 10.0 << "甲刊" << false << 7.0;
    QTest::newRow("unknown rule") << "固定提成" << 10.0 << "甲刊" << false << 7.0;
}

void TestPricing::registration_commission()
{
    QFETCH(QString, method);
    QFETCH(double, percentage);
    QFETCH(QString, journal);
    QFETCH(bool, applied);
    QFETCH(double, commission);

    insert_journal(QStringLiteral("QK0001"), QStringLiteral("甲刊"), 300.0, 200.0);
    insert_journal(QStringLiteral("QK0002"), QStringLiteral("重名刊"), 300.0, 100.0);
    insert_journal(QStringLiteral("QK0003"), QStringLiteral("重名刊"), 300.0, 250.0);
    // The 7 and 33 are marks left in the record. Whether they survive shows if the article was
    // recomputed or left alone.
    insert_article(kArticle, {{QStringLiteral("发表刊物"), journal},
                              {QStringLiteral("版费计价数量"), 2.0},
                              {QStringLiteral("版费合计"), 600.0},
                              {QStringLiteral("应收款合计"), 1050.0},
                              {QStringLiteral("应付员工提成"), 7.0},
                              {QStringLiteral("应交代写费"), 33.0}});

    CommissionRule rule;
    rule.提成方式 = method;
    rule.提成百分比 = percentage;
    const CommissionResult r = apply_registration_commission(db(), kArticle, rule);
    // A rule that does not apply is no failure: ok must be true in every row, and only applied
    // tells the cases apart.
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.applied, applied);
    QCOMPARE(article_value(QStringLiteral("应付员工提成")).toDouble(), commission);
    if (applied) {
        // The recomputation ran: no tasks, so 应交代写费 is 0 and the totals follow.
        QCOMPARE(r.commission, commission);
        QCOMPARE(article_value(QStringLiteral("应交代写费")).toDouble(), 0.0);
        // The writing fee is 0 and no other payable was set, so the total payable equals the
        // commission.
        QCOMPARE(article_value(QStringLiteral("应交款合计")).toDouble(), commission);
        QCOMPARE(article_value(QStringLiteral("提成支付状态")).toString(), QStringLiteral("未付清"));
        QCOMPARE(article_value(QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
    } else {
        // With no rule applied the recomputation must not run either: the 33 is still there, and
        // the payment status was never filled in.
        QCOMPARE(article_value(QStringLiteral("应交代写费")).toDouble(), 33.0);
        QVERIFY(article_value(QStringLiteral("提成支付状态")).isNull());
    }

    // The rule loaded at start-up is the default one.
    app_state().commission_rule = rule;
    // No rule is passed, so the one just stored in the application state is used. The article
    // number does not exist, and that must not count as an error.
    QVERIFY(apply_registration_commission(db(), QStringLiteral("WG2099010001")).ok);
}

// Needs no display, since the pricing code is tested without any windows; form boxes appear only
// as names and texts.
QTEST_GUILESS_MAIN(TestPricing)
#include "test_pricing.moc"
