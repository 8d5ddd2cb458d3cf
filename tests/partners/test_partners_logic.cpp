// Partner data against a real SQLite file: journals, browser filters,
// contacts, quotations, accounts, authors and agents.

#include "engine/author_fill.h"
#include "partners/contacts.h"
#include "partners/journal_lookups.h"
#include "partners/journals.h"
#include "partners/people.h"
#include "partners/records.h"
#include "tests/common/test_db.h"

#include "desk/list_model.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {

using test_db::db;

// Checks the partner data functions by writing to a real SQLite file, mostly through the functions
// themselves and by raw SQL where a fixed number or a special state is needed, and then reading
// the result back. The file is opened once, while init() empties the partner tables and signs the
// administrator in before each slot, so numbering starts afresh and a slot may rely only on its
// own rows. Slots about staff rights switch the user in the shared application state. The helpers
// build a journal record, run filter conditions against the journal table, and count rows.
JournalRecord journal(const QString &name, const QString &category = {}, const QString &level = {},
                      double author_price = 0, double agent_price = 0)
{
    JournalRecord r;
    r.texts.insert(QStringLiteral("期刊名称"), name);
    r.texts.insert(QStringLiteral("期刊类别"), category);
    r.texts.insert(QStringLiteral("期刊级别"), level);
    r.author_price = author_price;
    r.agent_price = agent_price;
    return r;
}

// Runs filter conditions as one query and returns the matching journal numbers in ascending order,
// so results can be compared with a fixed list. With no conditions it returns the whole journal
// table.
QStringList matching_numbers(const QList<SqlPart> &parts)
{
    QStringList where;
    QVariantList params;
    for (const SqlPart &p : parts) {
        // An empty part means "no restriction". It has to be skipped, because an empty pair of
        // brackets would not be valid SQL.
        if (p.isEmpty())
            continue;
        where << QLatin1Char('(') + p.sql + QLatin1Char(')');
        // The values are appended in the same order as the conditions, since the placeholders are
        // bound by position. The brackets above keep an OR inside one condition from reaching into
        // the next.
        params += p.params;
    }
    QString sql = QStringLiteral("SELECT [期刊编号] FROM [合作期刊信息表]");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY [期刊编号]");
    Sql q(db());
    QStringList out;
    // A failed query is only logged here; the caller then gets an empty list to compare.
    if (!q.exec(sql, params))
        qWarning() << q.error_text();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The table name is quoted, but the condition goes into the statement as it stands, so pass only
// text written in this test.
int count(const QString &table, const QString &where = {})
{
    return query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table)
                                  + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

} // namespace

// Qt runs the slots in this order. A slot whose name ends in _data is no test of its own: it
// supplies the rows for the slot of the same name without the ending, and init() runs before each
// of those rows.
class TestPartnersLogic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void journal_numbers_and_crud();
    void journal_keeps_pictures_and_reads_numbers();
    void journal_delete_takes_quotations_in_one_transaction();
    void journal_number_reused_without_dependants();
    void contact_number_reused_without_quotations();
    void browser_filters_data();
    void browser_filters();
    void admin_edit_price_items_read_journal_prices();
    void price_range_checks_data();
    void price_range_checks();
    void price_panel_and_contact_names();
    void lookup_lists();
    void platforms();
    void contacts_crud_and_search();
    void quotations();
    void accounts();
    void authors_own_rows();
    void author_picker_fill();
    void agents();

private:
    // Holds the database file for the whole run and is removed with the test object.
    QTemporaryDir dir_;
};

void TestPartnersLogic::initTestCase()
{
    // Creating a temporary directory can fail; checking it first keeps that apart from a failure
    // to open the database.
    QVERIFY(dir_.isValid());
    QVERIFY(test_db::open(dir_, QStringLiteral("partners.db")));
}

// Gives each slot and each data row the same start: empty partner tables and the administrator
// signed in. A slot that writes to a further table has to add it to the list, or its rows would
// leak into the slots after it.
void TestPartnersLogic::init()
{
    for (const char *t :
         {"合作期刊信息表", "期刊联系人报价表", "期刊联系人信息表", "期刊收款账户表", "合作期刊收录平台表",
          "期刊类别表", "期刊级别表", "发行周期表", "作者信息表", "下级代理信息表", "期刊员工自定价信息表"})
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM ") + quote_identifier(QString::fromUtf8(t))));
    // Needed every time, because several slots end with a staff member signed in.
    test_db::sign_in_admin();
}

void TestPartnersLogic::journal_numbers_and_crud()
{
    // Proposing a number stores nothing; with an empty table the first one is QK0001.
    QCOMPARE(propose_journal_number(db()).key, QStringLiteral("QK0001"));
    QVERIFY(!add_journal(db(), journal(QString())).ok); // name required
    QCOMPARE(add_journal(db(), journal(QString())).message, QStringLiteral("期刊名称不能为空！"));
    // Both refused calls must leave the table empty, and the add that follows still receives
    // QK0001.
    QCOMPARE(count(kJournalTable), 0);

    RecordSave a = add_journal(db(), journal(QStringLiteral("中国教育")));
    QVERIFY2(a.ok, qPrintable(a.message));
    QCOMPARE(a.key, QStringLiteral("QK0001"));
    // QK0099 is followed by QK0100; the numeric part decides, not text order.
    QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [合作期刊信息表] SET [期刊编号] = 'QK0099'")));
    QCOMPARE(propose_journal_number(db()).key, QStringLiteral("QK0100"));

    // An edit model is loaded with a number first and then saved with just the columns that
    // changed.
    EditModel m = journal_edit_model();
    QVERIFY(m.load(db(), QStringLiteral("QK0099")).has_value());
    const EditSave u = m.save(db(), {{QStringLiteral("主办单位"), QStringLiteral("某大学")}});
    QVERIFY2(u.ok, qPrintable(u.message));
    QCOMPARE(count(kJournalTable), 1); // an update adds no row
    const Fetched<JournalRecord> read = load_journal(db(), QStringLiteral("QK0099"));
    QVERIFY(read.has_value());
    QCOMPARE(read->texts.value(QStringLiteral("主办单位")), QStringLiteral("某大学"));
    // A journal deleted meanwhile is not reported as saved.
    QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [合作期刊信息表]")));
    // The model still holds QK0099 from the earlier load. The update now finds no row, and that
    // must come back as a failure with its own message.
    const EditSave gone = m.save(db(), {{QStringLiteral("主办单位"), QStringLiteral("某学院")}});
    QVERIFY(!gone.ok);
    QCOMPARE(gone.message, kJournalGone);
}

void TestPartnersLogic::journal_keeps_pictures_and_reads_numbers()
{
    JournalRecord j = journal(QStringLiteral("图片刊"));
    // The length is given explicitly. The bytes include 0x89, 0x1a and line-break characters, so
    // any text conversion on the way to the database or back would change them.
    j.picture = QByteArray("\x89PNG\r\n\x1a\nabc", 11);
    j.seal = QByteArray("seal-bytes");
    j.pages = whole_from_text(QStringLiteral("16"));
    j.agent_price = money_from_text(QStringLiteral("12.5"));
    // Text that is no amount becomes 0 here, as the comparison of author_price with 0.0 below
    // confirms. The empty string gives 0 for whole numbers in the same way.
    j.author_price = money_from_text(QStringLiteral("abc"));
    const RecordSave s = add_journal(db(), j);
    QVERIFY(s.ok);

    Fetched<JournalRecord> read = load_journal(db(), s.key);
    QVERIFY(read.has_value());
    // A copy is taken because "read" is assigned again further down.
    JournalRecord r = *read;
    QCOMPARE(r.picture, j.picture);
    QCOMPARE(r.seal, j.seal);
    QCOMPARE(r.pages, 16);
    QCOMPARE(r.agent_price, 12.5);
    QCOMPARE(r.author_price, 0.0);
    QCOMPARE(whole_from_text(QString()), 0);

    // A change that chose no new pictures keeps the stored ones.
    EditModel m = journal_edit_model();
    QVERIFY(m.load(db(), s.key).has_value());
    // Only 主办单位 is handed over. Columns not named in the map, here picture and seal, must keep
    // their stored bytes.
    QVERIFY(m.save(db(), {{QStringLiteral("主办单位"), QStringLiteral("某社")}}).ok);
    read = load_journal(db(), s.key);
    QVERIFY(read.has_value());
    const JournalRecord again = *read;
    QCOMPARE(again.picture, j.picture);
    QCOMPARE(again.seal, j.seal);
}

// Deleting a journal has to remove its dependent rows as well, and either all of it happens or
// none.
void TestPartnersLogic::journal_delete_takes_quotations_in_one_transaction()
{
    const QString a = add_journal(db(), journal(QStringLiteral("甲"))).key;
    const QString b = add_journal(db(), journal(QStringLiteral("乙"))).key;
    // Two quotations go to the first journal and one to the second. The leading 0 is the id of a
    // quotation not yet stored, and the final true asks for an insert.
    for (const QString &j : {a, a, b})
        QVERIFY(save_quotation(
            db(), {0, j, QStringLiteral("20240001"), QStringLiteral("王"), {}, QStringLiteral("5"), {}, {}}, true));
    QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES (?,?,?)"),
                     {a + QStringLiteral("ZH01"), a, QStringLiteral("户")}));

    const Outcome deleted = delete_journals(db(), {a});
    QVERIFY2(deleted, qPrintable(deleted.message));
    QCOMPARE(matching_numbers({}), QStringList{b});
    // Of the three quotations only the one of the second journal is left: 3 - 2 = 1.
    QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 1);
    QCOMPARE(count(kAccountTable), 0); // the accounts go with the journal

    // A failing statement undoes the whole action: no quotation is lost.
    QVERIFY(exec_sql(db(), QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON [合作期刊信息表] "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(!delete_journals(db(), {b}));
    // The trigger is part of the database file, not of this slot. Left in place it would also
    // block clear_journals() below and the clean-up in init().
    QVERIFY(exec_sql(db(), QStringLiteral("DROP TRIGGER no_delete")));
    QCOMPARE(matching_numbers({}), QStringList{b});
    QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 1);

    QVERIFY(clear_journals(db()));
    QCOMPARE(count(kJournalTable), 0);
    QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 0);
}

namespace {
// Gives a journal one row in every table keyed by its number.
bool add_journal_dependants(const QString &j)
{
    // The calls are chained with &&, so the first failure ends the chain and returns false. The
    // journal must exist beforehand, because save_platform() refuses an unknown one.
    return save_quotation(
               db(), {0, j, QStringLiteral("20240001"), QStringLiteral("王"), {}, QStringLiteral("5"), {}, {}}, true)
        && exec_sql(db(), QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES (?,?,?)"),
                    {j + QStringLiteral("ZH01"), j, QStringLiteral("旧期刊社户名 999 建行")})
        && save_platform(db(), {0, j, QStringLiteral("知网"), {}, {}}, true)
        && exec_sql(db(),
                    QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价]) "
                                   "VALUES ('YG0001',?,1500)"),
                    {j});
}

// Adds up the rows in the same four tables, so a journal prepared by the helper above counts 4 and
// a fully deleted one counts 0. The staff price table names the journal in a different column,
// [定价期刊].
int dependants_of(const QString &j)
{
    return count(QStringLiteral("期刊联系人报价表"), QStringLiteral("[期刊编号] = '%1'").arg(j))
         + count(kAccountTable, QStringLiteral("[期刊编号] = '%1'").arg(j))
         + count(QStringLiteral("合作期刊收录平台表"), QStringLiteral("[期刊编号] = '%1'").arg(j))
         + count(QStringLiteral("期刊员工自定价信息表"), QStringLiteral("[定价期刊] = '%1'").arg(j));
}
} // namespace

// The highest journal deleted (or all cleared): the next journal gets its
// number again but none of its quotations, accounts, platforms or prices.
void TestPartnersLogic::journal_number_reused_without_dependants()
{
    const QString a = add_journal(db(), journal(QStringLiteral("甲"))).key;
    const QString b = add_journal(db(), journal(QStringLiteral("乙"))).key;
    QVERIFY(add_journal_dependants(a));
    QVERIFY(add_journal_dependants(b));
    QCOMPARE(dependants_of(b), 4);
    // The second journal, QK0002, has the highest number. Deleting it makes QK0002 the next free
    // number again, which is the case where leftover rows would attach themselves to a new
    // journal.
    const Outcome deleted = delete_journals(db(), {b});
    QVERIFY2(deleted, qPrintable(deleted.message));
    // The first journal's rows must not be touched by deleting its neighbour.
    QCOMPARE(dependants_of(a), 4);
    const QString again = add_journal(db(), journal(QStringLiteral("丙"))).key;
    QCOMPARE(again, b);
    QCOMPARE(dependants_of(again), 0);

    const Outcome cleared = clear_journals(db());
    QVERIFY2(cleared, qPrintable(cleared.message));
    // Whole tables are counted here, so a leftover row is found whichever journal number it
    // carries.
    for (const QString &t : {QStringLiteral("期刊联系人报价表"), kAccountTable, QStringLiteral("合作期刊收录平台表"),
                             QStringLiteral("期刊员工自定价信息表")})
        QCOMPARE(count(t), 0);
    // With no journal left the numbering starts over, and the new journal takes the first one's
    // number, QK0001.
    QCOMPARE(add_journal(db(), journal(QStringLiteral("丁"))).key, a);
    QCOMPARE(dependants_of(a), 0);
}

// A deleted contact's number goes to the next person without its quotations.
void TestPartnersLogic::contact_number_reused_without_quotations()
{
    const QString j = add_journal(db(), journal(QStringLiteral("刊"))).key;
    const QVariantMap first{{QStringLiteral("联系人姓名"), QStringLiteral("周编辑")}};
    // The number is taken from the result and not written out, because it contains the current
    // year.
    const QString number = add_contact(db(), first).key;
    QVERIFY(save_quotation(db(), {0, j, number, QStringLiteral("周编辑"), {}, QStringLiteral("1500"), {}, {}}, true));
    const Outcome deleted = delete_contact(db(), number);
    QVERIFY2(deleted, qPrintable(deleted.message));
    const QVariantMap second{{QStringLiteral("联系人姓名"), QStringLiteral("李编辑")}};
    // The deleted contact was the only one, so the next contact gets exactly the same number.
    QCOMPARE(add_contact(db(), second).key, number);
    ListModel model;
    // Quotations can be reached from the contact and from the journal. Both views are checked,
    // since a leftover row might appear in just one of them.
    QVERIFY(load_contact_journals(db(), number, &model));
    QCOMPARE(model.data_row_count(), 0);
    QVERIFY(load_quotation_grid(db(), j, &model));
    QCOMPARE(model.data_row_count(), 0);
}

void TestPartnersLogic::browser_filters_data()
{
    // The column names and types must match the QFETCH lines of browser_filters(). An empty field
    // means no keyword filter, and an empty price item means no price filter, whatever low and
    // high say.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("price_item");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("expected");

    // The numbers follow from the order in which browser_filters() adds its journals; changing
    // that order changes the expected lists.
    const QStringList all{"QK0001", "QK0002", "QK0003", "QK0004"};
    QTest::newRow("everything") << kAllCategories << kAllLevels << QString() << QString() << QString() << 0.0 << 0.0
                                << all;
    QTest::newRow("level tab") << kAllCategories << QStringLiteral("省级") << QString() << QString() << QString() << 0.0
                               << 0.0 << QStringList{"QK0001", "QK0003"};
    QTest::newRow("category") << QStringLiteral("教育") << kAllLevels << QString() << QString() << QString() << 0.0
                              << 0.0 << QStringList{"QK0001", "QK0002"};
    QTest::newRow("category and level") << QStringLiteral("教育") << QStringLiteral("国家级") << QString() << QString()
                                        << QString() << 0.0 << 0.0 << QStringList{"QK0002"};
    // Both ends of the range are inclusive: 10 to 10 finds QK0002, whose author price is exactly
    // 10.
    QTest::newRow("price exactly 10") << kAllCategories << kAllLevels << QString() << QString()
                                      << QStringLiteral("本级对作者价") << 10.0 << 10.0 << QStringList{"QK0002"};
    // The agent prices of the first four journals are 3, 8, 20 and 1, so the range 0 to 6 finds
    // the first and the fourth.
    QTest::newRow("agent price range") << kAllCategories << kAllLevels << QString() << QString()
                                       << QStringLiteral("本级对代理价") << 0.0 << 6.0
                                       << QStringList{"QK0001", "QK0004"};
    // The user is YG0001, who has set an own price, 50, only for QK0003. The own price YG0002 set
    // for QK0001 must not count, and journals without an own price do not match.
    QTest::newRow("own price") << kAllCategories << kAllLevels << QString() << QString()
                               << QStringLiteral("编辑对作者价") << 0.0 << 100.0 << QStringList{"QK0003"};
    QTest::newRow("percent literal") << kAllCategories << kAllLevels << QStringLiteral("期刊名称")
                                     << QStringLiteral("100%") << QString() << 0.0 << 0.0 << QStringList{"QK0003"};
    QTest::newRow("underscore literal") << kAllCategories << kAllLevels << QStringLiteral("期刊名称")
                                        << QStringLiteral("a_b") << QString() << 0.0 << 0.0 << QStringList{"QK0004"};
    // Keyword and level are combined with AND: 学 occurs in 教育学刊, which is also 省级.
    QTest::newRow("keyword and level") << kAllCategories << QStringLiteral("省级") << QStringLiteral("期刊名称")
                                       << QStringLiteral("学") << QString() << 0.0 << 0.0 << QStringList{"QK0001"};
}

void TestPartnersLogic::browser_filters()
{
    QFETCH(QString, category);
    QFETCH(QString, level);
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(QString, price_item);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, expected);

    // init() has emptied the table, so these calls produce QK0001, QK0002 and so on in this order.
    // The last two arguments are the author price and the agent price.
    add_journal(db(), journal(QStringLiteral("教育学刊"), QStringLiteral("教育"), QStringLiteral("省级"), 5, 3));
    add_journal(db(), journal(QStringLiteral("教育研究"), QStringLiteral("教育"), QStringLiteral("国家级"), 10, 8));
    add_journal(db(), journal(QStringLiteral("100%科技"), QStringLiteral("科技"), QStringLiteral("省级"), 30, 20));
    add_journal(db(), journal(QStringLiteral("a_b 期刊"), QStringLiteral("科技"), QStringLiteral("国家级"), 2, 1));
    add_journal(db(), journal(QStringLiteral("axb 期刊"), QStringLiteral("其他"), QStringLiteral("其他"), 50, 50));
    QVERIFY(exec_sql(
        db(), QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0005' AND ? = 0"),
        {field.isEmpty() && price_item.isEmpty() && category == kAllCategories && level == kAllLevels ? 0 : 1}));
    QVERIFY(exec_sql(db(),
                     QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价]) "
                                    "VALUES ('YG0001','QK0003',50,40),('YG0002','QK0001',50,40)")));
    // The price items that begin with 编辑 depend on the user, so a staff member is signed in before
    // the conditions are built.
    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));

    // These two conditions are always built. The values for "all categories" and "all levels"
    // restrict nothing, so the other filters can be tried alone.
    QList<SqlPart> parts{journal_category_condition(category), journal_level_condition(level)};
    if (!field.isEmpty()) {
        // The field name becomes part of the SQL text and is therefore checked against the offered
        // fields first; the word itself is bound as a value.
        QVERIFY(journal_search_fields().contains(field));
        // The pattern and the LIKE clause belong together: the pattern escapes "%" and "_" in the
        // word, and the clause names the escape character.
        parts << SqlPart{QStringLiteral("[合作期刊信息表].") + quote_identifier(field) + QLatin1Char(' ')
                             + kLikeEscaped,
                         {like_contains_pattern(word)}};
    }
    if (!price_item.isEmpty())
        parts << journal_price_condition(price_item, low, high, app_state().current_user_number);
    QStringList got = matching_numbers(parts);
    got.removeAll(QStringLiteral("QK0005"));
    QCOMPARE(got, expected);
}

// For the administrator the same 编辑 items read the prices stored with the journal. No staff price
// exists in this slot, so a match can come only from the journal table.
void TestPartnersLogic::admin_edit_price_items_read_journal_prices()
{
    add_journal(db(), journal(QStringLiteral("甲刊"), QStringLiteral("教育"), QStringLiteral("省级"), 5, 3));
    add_journal(db(), journal(QStringLiteral("乙刊"), QStringLiteral("教育"), QStringLiteral("省级"), 10, 8));
    test_db::sign_in_admin();
    const QString admin = app_state().current_user_number;
    // The agent prices are 3 and 8; only 3 lies between 0 and 5.
    QCOMPARE(matching_numbers({journal_price_condition(QStringLiteral("编辑对代理价"), 0, 5, admin)}),
             QStringList{QStringLiteral("QK0001")});
    // The author prices are 5 and 10; only 10 lies between 6 and 20.
    QCOMPARE(matching_numbers({journal_price_condition(QStringLiteral("编辑对作者价"), 6, 20, admin)}),
             QStringList{QStringLiteral("QK0002")});
}

// An empty message marks a pair that must be accepted; any other text is the exact refusal
// expected.
void TestPartnersLogic::price_range_checks_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("5") << QStringLiteral("请填写最高价和最低价！");
    QTest::newRow("reversed") << QStringLiteral("20") << QStringLiteral("10")
                              << QStringLiteral("最高价不得小于最低价！");
    QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("10")
                              << QStringLiteral("最低价 和 最高价 均不能小于0");
    // The low price is above the high one by 0.00000005. So small a difference counts as equal,
    // which keeps rounding noise from being refused as a reversed range.
    QTest::newRow("within tolerance") << QStringLiteral("10.00000005") << QStringLiteral("10") << QString();
    QTest::newRow("equal") << QStringLiteral("10") << QStringLiteral("10") << QString();
    // Thousands separators and a trailing 元 are read as part of an amount.
    QTest::newRow("grouped") << QStringLiteral("1,000") << QStringLiteral("2,000元") << QString();
    // Guards against reading only up to the comma: "2,000" would then be 2, which is below 1000,
    // and the reversed range would pass.
    QTest::newRow("grouped reversed") << QStringLiteral("2,000") << QStringLiteral("1000")
                                      << QStringLiteral("最高价不得小于最低价！");
    // The comma does not separate a group of three digits, so the text is refused instead of being
    // taken for 100. The message names the box that has to be corrected.
    QTest::newRow("low unreadable") << QStringLiteral("1,00") << QStringLiteral("10")
                                    << typed_refusal_message(QStringLiteral("最低价"), TypedKind::Amount);
    QTest::newRow("high unreadable") << QStringLiteral("1") << QStringLiteral("ten")
                                     << typed_refusal_message(QStringLiteral("最高价"), TypedKind::Amount);
}

void TestPartnersLogic::price_range_checks()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, message);
    const PriceRange r = check_price_range(low, high);
    // The result and the message have to agree: accepted means no message, refused means exactly
    // the expected one.
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.message, message);
    // The parsed bound is compared only after acceptance, so that "2,000元" is known to arrive as a
    // number.
    if (r.ok)
        QCOMPARE(r.high, money_from_text(high));
}

void TestPartnersLogic::price_panel_and_contact_names()
{
    const QString j = add_journal(db(), journal(QStringLiteral("刊"), {}, {}, 12.5, 7)).key;
    QVERIFY(exec_sql(
        db(), QStringLiteral("INSERT INTO [合作期刊收录平台表] ([期刊编号],[平台名称]) VALUES (?,'知网'),(?,'万方')"),
        {j, j}));
    QVERIFY(exec_sql(
        db(),
        QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价],[备注]) "
                       "VALUES ('YG0001',?,30,20,'自定')"),
        {j}));
    // YG0001 has an own price for this journal, yet the administrator must see the journal's own
    // 12.5 and 7. The numbers appear without trailing zeros.
    JournalPricePanel admin = journal_price_panel(db(), j, app_state());
    QCOMPARE(admin.author_price, QStringLiteral("12.5"));
    QCOMPARE(admin.agent_price, QStringLiteral("7"));
    QCOMPARE(admin.platforms, QStringLiteral("知网，万方"));
    // For the staff member the same call must return the own price 30 and the own note instead.
    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));
    JournalPricePanel own = journal_price_panel(db(), j, app_state());
    QCOMPARE(own.author_price, QStringLiteral("30"));
    QCOMPARE(own.note, QStringLiteral("自定"));

    for (const auto &c : {qMakePair(QStringLiteral("20240001"), QStringLiteral("A")),
                          qMakePair(QStringLiteral("20240002"), QStringLiteral("B")),
                          qMakePair(QStringLiteral("20240003"), QStringLiteral("C"))}) {
        QVERIFY(exec_sql(db(),
                         QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名]) VALUES (?,?)"),
                         {c.first, c.second}));
        QVERIFY(save_quotation(db(), {0, j, c.first, c.second, {}, QStringLiteral("1"), {}, {}}, true));
    }
    // The names come in the reverse of the order in which the quotations were saved, and each one,
    // the last included, is followed by the separator.
    QCOMPARE(journal_contact_names(db(), j), QStringLiteral("C，B，A，"));
    // An unknown journal gives an empty text, not a lone separator.
    QCOMPARE(journal_contact_names(db(), QStringLiteral("QK9999")), QString());
}

void TestPartnersLogic::lookup_lists()
{
    QVERIFY(load_lookup_items(db(), LookupKind::Level).value_or({}).isEmpty());
    QVERIFY(insert_lookup_item(db(), LookupKind::Level, QStringLiteral("省级")));
    QVERIFY(insert_lookup_item(db(), LookupKind::Level, QStringLiteral("国家级")));
    QList<LookupItem> items = load_lookup_items(db(), LookupKind::Level).value_or({});
    QCOMPARE(items.size(), 2);
    // Entries are addressed by id, so it does not matter in which order the two levels were
    // loaded: one is renamed, the other deleted, and the renamed one must remain.
    QVERIFY(update_lookup_item(db(), LookupKind::Level, items.at(0).id, QStringLiteral("核心")));
    // An id of 0 stands for an entry not yet stored. Deleting it counts as success and must leave
    // both rows in place.
    QVERIFY(delete_lookup_item(db(), LookupKind::Level, 0)); // the unsaved item deletes nothing
    QVERIFY(delete_lookup_item(db(), LookupKind::Level, items.at(1).id));
    items = load_lookup_items(db(), LookupKind::Level).value_or({});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).value, QStringLiteral("核心"));
    // The level list for the journal windows has to show the renamed entry too.
    QCOMPARE(journal_levels(db()), QStringList{QStringLiteral("核心")});
    QVERIFY(insert_lookup_item(db(), LookupKind::Cycle, QStringLiteral("月刊")));
    // One level is still stored at this point, so a count of 1 shows that the two kinds are kept
    // apart.
    QCOMPARE(load_lookup_items(db(), LookupKind::Cycle).value_or({}).size(), 1);
}

void TestPartnersLogic::platforms()
{
    // A platform belongs to a journal that exists.
    QVERIFY(!save_platform(db(), {0, QStringLiteral("QK0001"), QStringLiteral("知网"), {}, {}}, true));
    // Raw SQL gives the journal the fixed number the calls below use.
    QVERIFY(
        exec_sql(db(), QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','刊')")));
    const Outcome refused = save_platform(db(), {0, QStringLiteral("QK0001"), {}, {}, {}}, true);
    QVERIFY(!refused);
    QCOMPARE(refused.message, QStringLiteral("请输入平台名称！"));
    QVERIFY(save_platform(db(), {0, QStringLiteral("QK0001"), QStringLiteral("知网"), QStringLiteral("http://x"), {}},
                          true));
    QList<Platform> ps = load_platforms(db(), QStringLiteral("QK0001")).value_or({});
    QCOMPARE(ps.size(), 1);
    // The loaded platform carries its id. With false as the last argument the save changes that
    // row and adds none.
    ps[0].name = QStringLiteral("维普");
    QVERIFY(save_platform(db(), ps.at(0), false));
    QCOMPARE(load_platforms(db(), QStringLiteral("QK0001")).value_or({}).at(0).name, QStringLiteral("维普"));
    QVERIFY(delete_platform(db(), ps.at(0).id));
    QVERIFY(load_platforms(db(), QStringLiteral("QK0001")).value_or({}).isEmpty());
}

void TestPartnersLogic::contacts_crud_and_search()
{
    // Contact numbers are the current year followed by four digits, so the expected values are
    // worked out at run time.
    const QString year = QString::number(QDate::currentDate().year());
    QCOMPARE(propose_contact_number(db()).key, year + QStringLiteral("0001"));
    QVERIFY(exec_sql(
        db(), QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名]) VALUES ('20190007','旧')")));
    QCOMPARE(propose_contact_number(db()).key, year + QStringLiteral("0001")); // a new year starts again

    QVariantMap v{{QStringLiteral("联系人姓名"), QStringLiteral("Wang")},
                  {QStringLiteral("联系QQ1"), QStringLiteral("5123")}};
    RecordSave s = add_contact(db(), v);
    QVERIFY(s.ok);
    QCOMPARE(s.key, year + QStringLiteral("0001"));
    v[QStringLiteral("联系人姓名")] = QStringLiteral("li_%");
    v[QStringLiteral("联系QQ1")] = QStringLiteral("777");
    // The same map is reused with a new name and QQ; the number continues to 0002 within the year.
    QCOMPARE(add_contact(db(), v).key, year + QStringLiteral("0002"));
    QVERIFY(!add_contact(db(), {{QStringLiteral("联系人姓名"), QString()}}).ok);

    DirectorySearch search{true, QStringLiteral("联系QQ1"), QStringLiteral("12"), QStringLiteral("联系人编号")};
    // The word may stand anywhere in the field: "12" occurs in 5123 but not in 777, and the older
    // contact has no QQ at all.
    QList<DirectoryEntry> hits = list_contacts(db(), search).value_or({});
    QCOMPARE(hits.size(), 1);
    // A list entry is the number and the name joined by "*".
    QCOMPARE(hits.at(0).text, year + QStringLiteral("0001*Wang"));
    // The name search is case-sensitive and takes "%" and "_" as typed characters.
    search = {true, QStringLiteral("联系人姓名"), QStringLiteral("wang"), QStringLiteral("联系人编号")};
    QVERIFY(list_contacts(db(), search).value_or({}).isEmpty());
    search.word = QStringLiteral("_%");
    // Taken as wildcards, "_%" would match any name that is not empty; taken literally it occurs
    // only in "li_%".
    QCOMPARE(list_contacts(db(), search).value_or({}).size(), 1);
    // A field the window does not offer is no filter.
    search = {true, QStringLiteral("1=1) OR ([联系人姓名]"), QStringLiteral("x"), QStringLiteral("联系人姓名")};
    // All three contacts come back: the one from 2019 and the two added here. None of their names
    // contains "x", so a filter that took effect would have returned fewer.
    QCOMPARE(list_contacts(db(), search).value_or({}).size(), 3);

    v[QStringLiteral("备注")] = QStringLiteral("改");
    EditModel contact = contact_edit_model();
    QVERIFY(contact.load(db(), year + QStringLiteral("0002")).has_value());
    QVERIFY(contact.save(db(), {{QStringLiteral("备注"), QStringLiteral("改")}}).ok);
    QCOMPARE(load_contact(db(), year + QStringLiteral("0002")).value_or({}).value(QStringLiteral("备注")).toString(),
             QStringLiteral("改"));
    QVERIFY(delete_contact(db(), year + QStringLiteral("0002")));
    // Loading a deleted contact gives an empty map.
    QVERIFY(load_contact(db(), year + QStringLiteral("0002")).value_or({}).isEmpty());
}

void TestPartnersLogic::quotations()
{
    const QString j = add_journal(db(), journal(QStringLiteral("刊"))).key;
    QVERIFY(exec_sql(
        db(), QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名]) VALUES ('20240001','张')")));
    // In this list the name comes before the number, the other way round from the contact
    // directory.
    QCOMPARE(contact_choices(db()), QStringList{QStringLiteral("张*20240001")});
    Quotation q{0, j, QString(), QString(), {}, QStringLiteral("3"), {}, {}};
    Outcome saved = save_quotation(db(), q, true);
    QVERIFY(!saved);
    // Only the beginning is compared, because the message may go on after these words.
    QVERIFY(saved.message.startsWith(QStringLiteral("联系人姓名和编号不能为空！")));
    q.contact_number = QStringLiteral("20240001");
    q.contact_name = QStringLiteral("张");
    q.price_text = QStringLiteral("-1");
    saved = save_quotation(db(), q, true);
    QVERIFY(!saved);
    QCOMPARE(saved.message, QStringLiteral("合作价格不能小于0"));
    // A price of 0 and a blank price are both allowed, and each pass inserts a row of its own,
    // which makes the two rows counted below.
    for (const QString &price : {QStringLiteral("0"), QString()}) {
        q.price_text = price;
        saved = save_quotation(db(), q, true);
        QVERIFY(saved);
        QCOMPARE(saved.message, QStringLiteral("数据保存成功！"));
    }
    ListModel model;
    QVERIFY(load_quotation_grid(db(), j, &model));
    QCOMPARE(model.data_row_count(), 2);
    // Column 1 of the grid carries the quotation's id, which load_quotation() and
    // delete_quotation() take.
    const int id = model.raw_value(0, 1).toInt();
    Quotation loaded = load_quotation(db(), id);
    QCOMPARE(loaded.price_text, QStringLiteral("0"));
    loaded.price_text = QStringLiteral("8.25");
    // The false asks for a change of the stored row, found by the id inside the loaded quotation.
    QVERIFY(save_quotation(db(), loaded, false));
    QCOMPARE(load_quotation(db(), id).price_text, QStringLiteral("8.25"));
    // Modifying without a chosen quotation changes nothing and says so.
    Quotation none = loaded;
    // An id of 0 matches no stored quotation, so a change must report failure instead of a success
    // that altered nothing.
    none.id = 0;
    saved = save_quotation(db(), none, false);
    QVERIFY(!saved);
    QCOMPARE(saved.message, QStringLiteral("数据保存失败！"));
    QVERIFY(delete_quotation(db(), id));
    QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 1);
    // The contact's quotations go with the contact.
    QVERIFY(delete_contact(db(), QStringLiteral("20240001")));
    QVERIFY(load_quotation_grid(db(), j, &model));
    QCOMPARE(model.data_row_count(), 0);
    // The table is counted as well as the grid, since a row that merely failed to show would
    // otherwise go unnoticed.
    QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 0);
}

void TestPartnersLogic::accounts()
{
    const QString j = QStringLiteral("QK0003");
    // An account belongs to a journal that exists.
    QVERIFY(!add_account(db(), j, {{QStringLiteral("户名"), QStringLiteral("某杂志社")}}).ok);
    // Two journals are created so that the numbering and the searches below can be shown to stay
    // within one of them.
    for (const QString &n : {j, QStringLiteral("QK0004")})
        QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES (?,'刊')"),
                         {n}));
    // An account number is the journal's number, ZH and two digits.
    QCOMPARE(propose_account_number(db(), j).key, QStringLiteral("QK0003ZH01"));
    QVariantMap v{{QStringLiteral("户名"), QStringLiteral("某杂志社")},
                  {QStringLiteral("账号"), QStringLiteral("6222_001")}};
    RecordSave s = add_account(db(), j, v);
    QVERIFY(s.ok);
    QCOMPARE(s.key, QStringLiteral("QK0003ZH01"));
    v[QStringLiteral("账号")] = QStringLiteral("6222x001");
    QCOMPARE(add_account(db(), j, v).key, QStringLiteral("QK0003ZH02"));
    // The count runs separately for each journal: QK0003 has reached ZH02, while QK0004 begins at
    // ZH01.
    QCOMPARE(add_account(db(), QStringLiteral("QK0004"), v).key, QStringLiteral("QK0004ZH01"));
    QVERIFY(!add_account(db(), j, {{QStringLiteral("户名"), QString()}}).ok);

    DirectorySearch search{true, QStringLiteral("账号"), QStringLiteral("2_0"), QStringLiteral("账户编号")};
    // The typed word keeps "_" as a wildcard, as in the directory of old.
    QCOMPARE(list_accounts(db(), j, search).value_or({}).size(), 2);
    search.word = QStringLiteral("x");
    QList<DirectoryEntry> hits = list_accounts(db(), j, search).value_or({});
    // The account of QK0004 holds the same 6222x001, but the list is limited to the journal passed
    // in, which leaves one hit.
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.at(0).text, QStringLiteral("QK0003ZH02 某杂志社"));

    v[QStringLiteral("备注")] = QStringLiteral("备");
    EditModel account = account_edit_model();
    QVERIFY(account.load(db(), QStringLiteral("QK0003ZH01")).has_value());
    QVERIFY(
        account.save(db(), {{QStringLiteral("备注"), QStringLiteral("备")}}, account_journal_check(db(), j, {})).ok);
    QCOMPARE(load_account(db(), QStringLiteral("QK0003ZH01")).value_or({}).value(QStringLiteral("备注")).toString(),
             QStringLiteral("备"));
    ListModel model;
    QVERIFY(load_account_grid(db(), j, &model));
    QCOMPARE(model.data_row_count(), 2);
    QVERIFY(delete_account(db(), QStringLiteral("QK0003ZH01")));
    // An empty search lists what is left of this journal's two accounts after the delete.
    QCOMPARE(list_accounts(db(), j, {}).value_or({}).size(), 1);
}

void TestPartnersLogic::authors_own_rows()
{
    const QString year = QString::number(QDate::currentDate().year());
    // Author numbers are ZZ, the current year and five digits.
    QCOMPARE(propose_author_number(db()).key, QStringLiteral("ZZ") + year + QStringLiteral("00001"));

    test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("YG0001"));
    // The application state is passed in because the author is stored under the signed-in user,
    // which later decides who may see or change the row.
    RecordSave mine = add_author(db(), app_state(), {{QStringLiteral("姓名"), QStringLiteral("张三")}}, {});
    QVERIFY(mine.ok);
    QCOMPARE(mine.key, QStringLiteral("ZZ") + year + QStringLiteral("00001"));
    test_db::sign_in_as(QStringLiteral("YG0002"), QStringLiteral("YG0002"));
    const QByteArray photo("photo");
    RecordSave theirs = add_author(
        db(), app_state(),
        {{QStringLiteral("姓名"), QStringLiteral("李四")}, {QStringLiteral("出生日期"), QStringLiteral("1975-6-1")}},
        photo);
    QVERIFY(theirs.ok);

    // Staff see their own authors only; the administrator (by number) sees all.
    QCOMPARE(list_authors(db(), app_state(), {}).value_or({}).size(), 1);
    // Asking for another user's author by its number gives an empty result, just as if it were not
    // there.
    QVERIFY(load_author(db(), mine.key, app_state()).value_or({}).isEmpty());
    EditModel others = author_edit_model(app_state());
    // Loading into the edit model does not look at the owner. The refusal comes from the check
    // handed to save(), so a caller has to pass author_owner_check().
    QVERIFY(others.load(db(), mine.key).has_value());
    QVERIFY(!others.save(db(), {{QStringLiteral("姓名"), QStringLiteral("改")}}, author_owner_check(app_state())).ok);
    // The connection must still accept statements after the refused save.
    QVERIFY(exec_sql(db(), QStringLiteral("SELECT 1")));
    // Another user's author is not deleted, and the delete says so.
    QVERIFY(delete_author(db(), app_state(), mine.key).is_refused());
    QCOMPARE(count(kAuthorTable), 2);

    QVariantMap row = load_author(db(), theirs.key, app_state()).value_or({});
    QCOMPARE(row.value(QStringLiteral("照片")).toByteArray(), photo);
    QCOMPARE(read_date(row.value(QStringLiteral("出生日期"))).date(), QDate(1975, 6, 1));
    QCOMPARE(row.value(QStringLiteral("操作员")).toString(), QStringLiteral("YG0002"));

    // This is a copy, so the shared state keeps its user name.
    AppState named_admin = app_state();
    named_admin.current_user_name = QStringLiteral("admin"); // a name is not the administrator
    QCOMPARE(list_authors(db(), named_admin, {}).value_or({}).size(), 1);

    test_db::sign_in_admin();
    QCOMPARE(list_authors(db(), app_state(), {}).value_or({}).size(), 2);
    // A new author belongs to whoever adds it: the 操作员 value in the map is ignored, and admin is
    // stored.
    RecordSave admin_add = add_author(
        db(), app_state(),
        {{QStringLiteral("姓名"), QStringLiteral("王五")}, {QStringLiteral("操作员"), QStringLiteral("YG0001")}}, {});
    QVERIFY(admin_add.ok);
    QCOMPARE(load_author(db(), admin_add.key, app_state()).value_or({}).value(QStringLiteral("操作员")).toString(),
             QStringLiteral("admin"));
    EditModel handing = author_edit_model(app_state());
    QVERIFY(handing.load(db(), mine.key).has_value());
    // With an existing author the administrator may change 操作员 and so hand the row to another
    // user.
    QVERIFY(
        handing.save(db(), {{QStringLiteral("操作员"), QStringLiteral("YG0002")}}, author_owner_check(app_state())).ok);
    row = load_author(db(), mine.key, app_state()).value_or({});
    QCOMPARE(row.value(QStringLiteral("操作员")).toString(), QStringLiteral("YG0002"));
    // This author was added without a date of birth, and the stored value reads back as 1 January
    // 1980.
    QCOMPARE(read_date(row.value(QStringLiteral("出生日期"))).date(), QDate(1980, 1, 1)); // empty date box

    DirectorySearch search{true, QStringLiteral("姓名"), QStringLiteral("张"), QStringLiteral("编号")};
    QCOMPARE(list_authors(db(), app_state(), search).value_or({}).size(), 1);
    search.word.clear();
    // A cleared word means no filter, so the administrator gets all three authors.
    QCOMPARE(list_authors(db(), app_state(), search).value_or({}).size(), 3);
    QVERIFY(delete_author(db(), app_state(), mine.key));
    QCOMPARE(count(kAuthorTable), 2);
}

void TestPartnersLogic::author_picker_fill()
{
    // The second author has neither postcode nor mobile number, which shows how the contact line
    // looks with gaps. The rows belong to YG0009, who is not the signed-in user.
    for (const auto &a : {QStringList{"ZZ202400001", "张三", "甲大学", "北京路1号", "100000", "13900000001"},
                          QStringList{"ZZ202400002", "张三", "乙学院", "上海路2号", "", ""},
                          QStringList{"ZZ202400003", "李四", "丙", "", "", ""}})
        QVERIFY(exec_sql(
            db(),
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[工作单位],[通联地址],[邮政编码],[手机1],[操作员]) "
                           "VALUES (?,?,?,?,?,?,'YG0009')"),
            {a[0], a[1], a[2], a[3], a[4], a[5]}));
    // The picker looks up by name across owners: it takes no application state and finds both
    // authors named 张三, whoever entered them.
    const QList<DirectoryEntry> named = *authors_named(db(), QStringLiteral("张三"));
    QCOMPARE(named.size(), 2);
    QCOMPARE(named.at(1).text, QStringLiteral("ZZ202400002*张三"));

    const PickedAuthor second = read_picked_author(db(), named.at(1).key);
    // The second argument is the mailing address already present. It is empty here, so the
    // author's address is filled in.
    AuthorFill f = author_fill(picked_author_columns(second), QString());
    QCOMPARE(f.organisation, QStringLiteral("乙学院"));
    // Missing values leave their labels standing, so the line has the same shape for each author.
    QCOMPARE(f.contact, QStringLiteral("上海路2号  邮编： 手机号："));
    QVERIFY(f.sets_mailing);
    QCOMPARE(f.mailing_address, QStringLiteral("上海路2号"));
    const PickedAuthor first = read_picked_author(db(), named.at(0).key);
    // An address is already there and must not be overwritten, so sets_mailing is false while the
    // contact line is still built.
    f = author_fill(picked_author_columns(first), QStringLiteral("已有地址"));
    QCOMPARE(f.contact, QStringLiteral("北京路1号  邮编：100000 手机号：13900000001"));
    QVERIFY(!f.sets_mailing);
    // An unknown number gives a record with an empty name, not an error.
    QVERIFY(read_picked_author(db(), QStringLiteral("ZZ000")).name.isEmpty());
}

void TestPartnersLogic::agents()
{
    // Agent numbers are HZR and four digits, with no year in them.
    QCOMPARE(propose_agent_number(db()).key, QStringLiteral("HZR0001"));
    QVariantMap v{{QStringLiteral("姓名"), QStringLiteral("赵")},
                  {QStringLiteral("微信号"), QStringLiteral("wx1")},
                  {QStringLiteral("诚信等级"), QStringLiteral("一星诚信")}};
    RecordSave a = add_agent(db(), v, QByteArray("pic"));
    QVERIFY(a.ok);
    QCOMPARE(a.key, QStringLiteral("HZR0001"));
    v[QStringLiteral("姓名")] = QStringLiteral("钱");
    // The map still contains the 微信号 of the first agent, and the add succeeds all the same: that
    // value need not be unique.
    QCOMPARE(add_agent(db(), v, {}).key, QStringLiteral("HZR0002"));
    QCOMPARE(propose_agent_number(db()).key, QStringLiteral("HZR0003"));

    QVariantMap row = load_agent(db(), a.key).value_or({});
    QCOMPARE(row.value(QStringLiteral("照片")).toByteArray(), QByteArray("pic"));
    EditModel agent = agent_edit_model();
    QVERIFY(agent.load(db(), a.key).has_value());
    // Only the note is passed, so the 微信号 and the photo checked below must come through unchanged.
    QVERIFY(agent.save(db(), {{QStringLiteral("备注"), QStringLiteral("改")}}).ok);
    row = load_agent(db(), a.key).value_or({});
    QCOMPARE(row.value(QStringLiteral("微信号")).toString(), QStringLiteral("wx1"));
    QCOMPARE(row.value(QStringLiteral("照片")).toByteArray(), QByteArray("pic")); // no new photo: kept
    // A number that does not exist gives no value on load, so the caller can notice it before
    // saving.
    QVERIFY(!agent_edit_model().load(db(), QStringLiteral("HZR0099")).has_value());

    DirectorySearch s{true, QStringLiteral("姓名"), QString(), QStringLiteral("姓名")};
    // An empty word restricts nothing, so both agents are listed.
    QCOMPARE(list_agents(db(), s).value_or({}).size(), 2);
    s.word = QStringLiteral("钱");
    // In the agent directory number and name are joined by a space, not by "*" as for contacts and
    // authors.
    QCOMPARE(list_agents(db(), s).value_or({}).at(0).text, QStringLiteral("HZR0002 钱"));
    QVERIFY(delete_agent(db(), a.key));
    QCOMPARE(list_agents(db(), {}).value_or({}).size(), 1);
}

// No widgets are used here, so this macro starts a plain core application and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestPartnersLogic)
#include "test_partners_logic.moc"
