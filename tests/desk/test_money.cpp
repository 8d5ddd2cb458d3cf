// Money recomputation, outstanding selectors and the money/settle button
// decisions against a real SQLite file.

#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"
#include "tests/common/test_db.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace manudesk;

namespace {

// The connection is known by this name alone; helpers fetch a handle through db() when they need
// one and keep none.
const QString kConn = QStringLiteral("test_money");
// The manuscript under test. kNoise is a second number in the same tables, used to show that sums
// and updates stay within one manuscript.
const QString kArticle = QStringLiteral("WG2024030001");
const QString kNoise = QStringLiteral("WG2024030099");

// The second argument keeps Qt from reopening a closed connection behind the test's back. Do not
// store the result in a member or global, since removeDatabase expects no live handles.
QSqlDatabase db()
{
    return QSqlDatabase::database(kConn, false);
}

// The default argument is evaluated where the helper is called, so a failed statement is reported
// at the line of the test and not in here.
bool exec_or_fail(const QString &sql, const QVariantList &params = {},
                  std::source_location at = std::source_location::current())
{
    return test_db::exec_or_fail(db(), sql, params, at);
}

// Inserts a manuscript with the given columns (test-chosen names).
void insert_article(const QString &number, const QVariantMap &columns = {})
{
    // The number is written into the copy last, so it wins over a 文章编号 in the given columns.
    // Columns that are not given stay out of the insert. QVERIFY inside a helper returns from the
    // helper alone: the test is marked failed but runs on.
    QVariantMap row = columns;
    row.insert(QStringLiteral("文章编号"), number);
    QVERIFY(test_db::add_row(db(), QStringLiteral("文章信息表"), row));
}

// The default status 旧状态 is a text that settling does not write, so finding it afterwards proves
// that the task row was left untouched.
void insert_task(const QString &task_number, const QString &article, const QVariant &amount,
                 const QString &status = QStringLiteral("旧状态"))
{
    exec_or_fail(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额],[结款状态]) "
                                "VALUES (?,?,?,?)"),
                 {task_number, article, amount, status});
}

// Numbers the detail rows and is never reset, so a detail number is not used twice in a run even
// though the tables are emptied between tests. The first row gets ZZ20240300001MX001.
int g_detail = 0;
// Parameters run reason, income, expense, while the statement binds the reason last. All rows
// share one ledger number, so just the article number tells whose money a row is.
void insert_detail(const QString &article, const QString &reason, const QVariant &income, const QVariant &expense)
{
    ++g_detail;
    exec_or_fail(
        QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],[转账事由]) "
                       "VALUES (?,?,?,?,?,?)"),
        {QStringLiteral("ZZ20240300001"), QStringLiteral("ZZ20240300001MX%1").arg(g_detail, 3, 10, QLatin1Char('0')),
         article, income, expense, reason});
}

// Returns the whole row as a map, which lets a test compare a before and after picture covering
// all columns, not just those it thought of.
QVariantMap article_row(const QString &number)
{
    return test_db::row(db(), QStringLiteral("文章信息表"), QStringLiteral("文章编号"), number);
}

QString task_status(const QString &task_number)
{
    return test_db::value(db(), QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), task_number,
                          QStringLiteral("结款状态"))
        .toString();
}

// Empties the three tables that the helpers above write to. A test that starts filling another
// table has to add it here, or its rows reach the next test.
void clear_tables()
{
    QVERIFY(test_db::clear(
        db(), {QStringLiteral("文章信息表"), QStringLiteral("代写任务明细表"), QStringLiteral("文稿财务明细表")}));
}

// A neighbour whose money must never leak into the manuscript under test.
void insert_noise()
{
    // The amounts 5, 777, 333 and 444 differ from one another and from the amounts under test. A
    // sum that forgot the article number would gain 444 of income or 333 of expense and miss its
    // expected value.
    insert_article(kNoise, {{QStringLiteral("应收款合计"), 5}});
    insert_task(QStringLiteral("XS0009-202403001"), kNoise, 777);
    insert_detail(kNoise, QStringLiteral("代写费"), 0, 333);
    insert_detail(kNoise, QStringLiteral("代写代发费"), 444, 0);
}

using Detail = QVariantList; // reason, income, expense
// Builds one entry for the details column of settle_data. The order reason, income, expense must
// match the way settle() unpacks the list.
Detail detail(const char *reason, double income, double expense)
{
    return {QString::fromUtf8(reason), income, expense};
}

} // namespace

// Works on one SQLite file for the whole run, with empty tables and a reset application state
// before each test. Qt Test pairs a slot with its rows by name, so settle takes its rows from
// settle_data; renaming one of the two breaks the pair.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void money_text_data();
    void money_text();

    void typed_date_data();
    void typed_date();
    void typed_number_data();
    void typed_number();
    void typed_refusal_names_box_and_form();
    void whole_number_box_data();
    void whole_number_box();

    void settle_data();
    void settle();
    void settle_twice_gives_the_same_row();
    void settle_unknown_article_fails_and_writes_nothing();
    void settle_failure_writes_nothing();
    void settle_joins_caller_transaction();

    void selector_condition_data();
    void selector_condition();
    void each_selector_reads_its_own_category();
    void selector_takes_each_ticked_article_once();

    void money_button_data();
    void money_button();
    void settle_button_rights_data();
    void settle_button_rights();
    void settle_button_settles_each_once();
    void settle_button_reports_failure();

private:
    // Removed with the test object, after cleanupTestCase has closed the connection, so the
    // database file is no longer in use when the directory goes.
    QTemporaryDir dir_;
};

void TestMoney::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(test_db::open_named(dir_, QStringLiteral("money.db"), kConn));
}

// Runs before each data row, not just once per test function. Rows can therefore insert the same
// article number again, and a signed-in user does not carry over from one row to the next.
void TestMoney::init()
{
    clear_tables();
    app_state().reset();
}

void TestMoney::cleanupTestCase()
{
    // The handle is a temporary that is gone by the end of this statement. A named variable would
    // still be alive when removeDatabase runs, and Qt would warn that the connection is in use.
    QSqlDatabase::database(kConn, false).close();
    QSqlDatabase::removeDatabase(kConn);
}

// ---------------------------------------------------------------------------

void TestMoney::money_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 1050.0 << "1050";
    QTest::newRow("zero") << 0.0 << "0";
    // Plain number formatting would give "-0" here.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The sum is stored as 0.30000000000000004. Cut to 15 significant digits it reads 0.3 again.
    QTest::newRow("sum shown with 15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("editor sum") << 300.29999999999995 << "300.3";
    QTest::newRow("ledger sum") << 2000.2000000000003 << "2000.2";
    QTest::newRow("statement sum") << 99.89999999999999 << "99.9";
    QTest::newRow("15 digits kept") << 123456789.012345 << "123456789.012345";
    // The smallest amount that is still shown. General number formatting would switch to "1e-07",
    // which the amount reader refuses, as the exponent row of typed_number_data shows.
    QTest::newRow("tolerance, no exponent") << 0.0000001 << "0.0000001";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("negative") << -1400.5 << "-1400.5";
    // Fifteen digits are not enough here: the difference is about 0.0999999999999943. Rounding to
    // seven decimals as well is what gives 0.1.
    QTest::newRow("difference") << 100.1 - 100 << "0.1";
    QTest::newRow("negative difference") << 100 - 100.1 << "-0.1";
    // Residues like this remain when equal sums are subtracted. Seven decimals turn it into zero,
    // and the minus sign has to go with it.
    QTest::newRow("profit residue") << -0.000000000000056843418860808 << "0";
    QTest::newRow("page total residue") << 0.0000000000000000277555756156289 << "0";
    // This is 0.4 of a unit in the seventh decimal and rounds down to 0; the next row is 0.6 of a
    // unit and rounds up to 0.0000001.
    QTest::newRow("below the tolerance") << 0.00000004 << "0";
    QTest::newRow("rounds up at the 7th decimal") << 0.00000006 << "0.0000001";
    QTest::newRow("12 integer digits") << 123456789012.345 << "123456789012.345";
    QTest::newRow("large difference") << 1000000.3 - 1000000 << "0.3";
    // A value that is not finite has no decimal form, so the text falls back to "0". The test
    // function stops after checking that text.
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "0";
}

void TestMoney::money_text()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The namespace is needed because the test slot has the same name and would hide the function.
    QCOMPARE(manudesk::money_text(value), text);
    // The round trip below cannot hold for infinity, whose text "0" is infinitely far from the
    // value.
    if (!std::isfinite(value))
        return;
    // What is shown is the value to 15 digits; an untouched box gives the
    // value itself back, a changed one what was typed.
    QVERIFY(std::abs(money_from_text(text) - value) <= std::max(std::abs(value) * 1e-14, 0.00000005));
    // The box is untouched when its text equals what the value would show, and then the stored
    // value comes back instead of the parsed text. QCOMPARE allows doubles a small relative
    // difference, so the residue rows are the telling ones: there a parsed "0" would not pass for
    // the value.
    QCOMPARE(money_from_box(text, value), value);
    // Spaces around the shown text do not count as a change, so the stored value still comes back.
    QCOMPARE(money_from_box(QStringLiteral(" %1 ").arg(text), value), value);
    // No row shows 12.5, so this text counts as typed for each of them.
    QCOMPARE(money_from_box(QStringLiteral("12.5"), value), 12.5);
    // The exact text is the form for passing a value on without loss, unlike the shown text, which
    // turns 0.00000004 into 0.
    QCOMPARE(money_from_text(money_exact_text(value)), value);
    // Column values printed or shown elsewhere take the same form.
    QCOMPARE(shown_value_text(QVariant(value)), text);
    // A NULL column is shown as empty text, not as "0", so a missing amount stays distinct from a
    // zero one.
    QCOMPARE(shown_value_text(QVariant()), QString());
}

// ---------------------------------------------------------------------------
// Readers of typed values. "" in `expected` means refused; an empty text is
// readable and empty.

void TestMoney::typed_date_data()
{
    // Accepted rows have a four-digit year first and one kind of separator throughout; month, day
    // and time may lack leading zeros. The expected text is always the padded stored form, with
    // midnight when no time was typed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // stored form, "-" for empty, "" refused
    QTest::newRow("unpadded") << "2024-3-1"
                              << "2024-03-01 00:00:00";
    QTest::newRow("padded") << "2024-03-01"
                            << "2024-03-01 00:00:00";
    QTest::newRow("slashes") << "2024/3/1"
                             << "2024-03-01 00:00:00";
    QTest::newRow("dots") << "2024.5.1"
                          << "2024-05-01 00:00:00";
    QTest::newRow("chinese") << "2024年3月1日"
                             << "2024-03-01 00:00:00";
    QTest::newRow("short time") << "2024-3-1 8:05"
                                << "2024-03-01 08:05:00";
    QTest::newRow("full time") << "2024/03/01 08:05:00"
                               << "2024-03-01 08:05:00";
    QTest::newRow("chinese with time") << "2024年3月1日 8:05"
                                       << "2024-03-01 08:05:00";
    QTest::newRow("stored unpadded time") << "2024-3-5 9:7:0"
                                          << "2024-03-05 09:07:00";
    QTest::newRow("surrounding spaces") << "  2026/12/17 "
                                        << "2026-12-17 00:00:00";
    QTest::newRow("empty") << ""
                           << "-";
    QTest::newRow("blank") << "   "
                           << "-";
    QTest::newRow("mixed separators") << "2024-3/1"
                                      << "";
    // 2024 is a leap year, so February ends on the 29th. The day must be refused and not rolled
    // over to 1 March.
    QTest::newRow("no such day") << "2024-2-30"
                                 << "";
    QTest::newRow("month 13") << "2024-13-1"
                              << "";
    QTest::newRow("two-digit year") << "24-3-1"
                                    << "";
    QTest::newRow("day first") << "1/3/2024"
                               << "";
    QTest::newRow("no day") << "2024-3"
                            << "";
    QTest::newRow("words") << "tomorrow"
                           << "";
    // A bad time makes the whole text unreadable; it does not fall back to the date with midnight.
    QTest::newRow("hour 25") << "2024-3-1 25:00"
                             << "";
    QTest::newRow("time without date") << "8:05"
                                       << "";
    QTest::newRow("trailing text") << "2024-3-1 late"
                                   << "";
    QTest::newRow("chinese without 日") << "2024年3月1"
                                        << "";
    QTest::newRow("english month") << "17 Dec 2026"
                                   << "";
    // The shared database's DATETIME starts in 1753: an earlier year is a typo.
    QTest::newRow("year typo") << "1024-3-1"
                               << "";
    QTest::newRow("before 1753") << "1752-12-31"
                                 << "";
    // The first day of 1753 is accepted and the day before it, in the row above, is refused, which
    // fixes the limit on both sides.
    QTest::newRow("first year stored") << "1753-1-1"
                                       << "1753-01-01 00:00:00";
}

// Runs each text through the reader and through the validator used in the edit boxes. The two must
// agree, or a box would take a text that saving then refuses, or hold back one that could be read.
void TestMoney::typed_date()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const Typed<QDateTime> r = read_typed_date(text);
    int pos = 0;
    QString input = text;
    const TypedValidator validator(TypedKind::Date);
    // For a refused text the validator may answer Intermediate or Invalid. The test rules out just
    // Acceptable, because a half-typed date has to be allowed on the way to a full one.
    if (expected.isEmpty()) {
        QVERIFY(!r.ok);
        QVERIFY(validator.validate(input, pos) != QValidator::Acceptable);
        return;
    }
    QVERIFY(r.ok);
    QCOMPARE(validator.validate(input, pos), QValidator::Acceptable);
    // Blank text is a successful read with empty set and an invalid date. Callers must look at
    // empty before they use the value, since ok alone does not promise a date.
    QCOMPARE(r.empty, expected == QLatin1String("-"));
    QCOMPARE(r.value.isValid(), !r.empty);
    if (!r.empty)
        QCOMPARE(r.value.toString(QString::fromLatin1(kStoredDateFormat)), expected);
}

void TestMoney::typed_number_data()
{
    // Each text is read twice, as an amount and as a whole number. For refused texts the value
    // columns hold 0 as filler and are not compared with the reader's value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("amount_ok");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("whole_ok");
    QTest::addColumn<qlonglong>("whole");
    QTest::newRow("digits") << "1500" << true << 1500.0 << true << 1500LL;
    QTest::newRow("grouped") << "1,500" << true << 1500.0 << true << 1500LL;
    // Commas must stand in groups of three counted from the right, after at most three leading
    // digits. "1,50" and "15,000,0" below break this and are refused, not read with the commas
    // dropped.
    QTest::newRow("grouped millions") << "-1,234,567" << true << -1234567.0 << true << -1234567LL;
    QTest::newRow("decimal") << "100.5" << true << 100.5 << false << 0LL;
    QTest::newRow("yuan") << "100.5元" << true << 100.5 << false << 0LL;
    QTest::newRow("yuan after space") << " 12 元 " << true << 12.0 << true << 12LL;
    QTest::newRow("grouped decimal yuan") << "1,500.25元" << true << 1500.25 << false << 0LL;
    QTest::newRow("full-width digits") << "１２３" << true << 123.0 << true << 123LL;
    QTest::newRow("plus sign") << "+7" << true << 7.0 << true << 7LL;
    QTest::newRow("leading point") << ".5" << true << 0.5 << false << 0LL;
    // A trailing point is fine for an amount but not for a whole number, although the value 3 is
    // whole: the point itself is what refuses it.
    QTest::newRow("trailing point") << "3." << true << 3.0 << false << 0LL;
    QTest::newRow("negative decimal") << "-0.25" << true << -0.25 << false << 0LL;
    // Blank text reads as 0 with ok set, in contrast to a lone sign, point or 元, which are refused
    // because they hold no digit.
    QTest::newRow("empty") << "" << true << 0.0 << true << 0LL;
    QTest::newRow("blank") << "  " << true << 0.0 << true << 0LL;
    QTest::newRow("lone yuan") << "元" << false << 0.0 << false << 0LL;
    QTest::newRow("lone sign") << "-" << false << 0.0 << false << 0LL;
    QTest::newRow("lone point") << "." << false << 0.0 << false << 0LL;
    QTest::newRow("bad grouping") << "1,50" << false << 0.0 << false << 0LL;
    QTest::newRow("group of four") << "15,000,0" << false << 0.0 << false << 0LL;
    QTest::newRow("leading comma") << ",500" << false << 0.0 << false << 0LL;
    QTest::newRow("two points") << "1.2.3" << false << 0.0 << false << 0LL;
    QTest::newRow("exponent") << "1e3" << false << 0.0 << false << 0LL;
    QTest::newRow("inner space") << "1 500" << false << 0.0 << false << 0LL;
    QTest::newRow("words") << "abc" << false << 0.0 << false << 0LL;
    QTest::newRow("other currency") << "$100" << false << 0.0 << false << 0LL;
    QTest::newRow("yuan first") << "元100" << false << 0.0 << false << 0LL;
    QTest::newRow("infinity") << "inf" << false << 0.0 << false << 0LL;
    // A double holds 1e20, but a 64-bit integer ends near 9.22e18, so the amount is read and the
    // whole number is refused.
    QTest::newRow("whole too large") << "99999999999999999999" << true << 1e20 << false << 0LL;
    // Read, but beyond a whole-number column: whole_from_text gives 0.
    QTest::newRow("beyond 32 bits") << "2147483648" << true << 2147483648.0 << true << 2147483648LL;
}

// Checks the strict readers, the lenient functions that turn a refusal into 0, and the validators
// against the same row, so the three cannot drift apart unnoticed.
void TestMoney::typed_number()
{
    QFETCH(QString, text);
    QFETCH(bool, amount_ok);
    QFETCH(double, amount);
    QFETCH(bool, whole_ok);
    QFETCH(qlonglong, whole);
    const Typed<double> a = read_typed_amount(text);
    QCOMPARE(a.ok, amount_ok);
    if (a.ok)
        QCOMPARE(a.value, amount);
    const Typed<qlonglong> w = read_typed_whole_number(text);
    QCOMPARE(w.ok, whole_ok);
    if (w.ok)
        QCOMPARE(w.value, whole);
    // A money text reads the same way; only the refusal turns into 0.
    QCOMPARE(money_from_text(text), a.ok ? amount : 0.0);
    // There are two ways to get 0 from a text that is not zero: the reader refused it, or it read
    // a number outside the column's range. 2147483648 is the second case, with w.ok true and the
    // result still 0.
    QCOMPARE(whole_from_text(text), w.ok && whole >= kWholeMin && whole <= kWholeMax ? int(whole) : 0);
    // Validators accept exactly what the readers read.
    int pos = 0;
    QString input = text;
    // Comparing the two booleans tests both directions: a readable text must be Acceptable, and an
    // unreadable one must not be.
    QCOMPARE(TypedValidator(TypedKind::Amount).validate(input, pos) == QValidator::Acceptable, amount_ok);
    QCOMPARE(TypedValidator(TypedKind::WholeNumber).validate(input, pos) == QValidator::Acceptable, whole_ok);
}

void TestMoney::whole_number_box_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("min");
    QTest::addColumn<qlonglong>("max");
    QTest::addColumn<QString>("message"); // empty: read
    QTest::addColumn<qlonglong>("value");
    // Three different refusals are told apart: the text is no whole number, it does not fit the
    // column, or it lies outside the narrower limits of this box. The message names the limits
    // that were passed in.
    const QString unreadable = typed_refusal_message(QStringLiteral("页数"), TypedKind::WholeNumber);
    const QString column = whole_range_message(QStringLiteral("页数"), kWholeMin, kWholeMax);
    const QString small = whole_range_message(QStringLiteral("页数"), 1, 100);
    QTest::newRow("in range") << "42" << kWholeMin << kWholeMax << QString() << 42LL;
    QTest::newRow("greatest int") << "2147483647" << kWholeMin << kWholeMax << QString() << 2147483647LL;
    QTest::newRow("least int") << "-2147483648" << kWholeMin << kWholeMax << QString() << -2147483648LL;
    QTest::newRow("beyond int") << "3000000000" << kWholeMin << kWholeMax << column << 0LL;
    QTest::newRow("grouped beyond int") << "3,000,000,000" << kWholeMin << kWholeMax << column << 0LL;
    // read_typed_whole_number refuses this text, yet the box must answer with the range message,
    // since the user did type a whole number and it is simply too large.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << kWholeMin << kWholeMax << column << 0LL;
    QTest::newRow("point") << "2.5" << kWholeMin << kWholeMax << unreadable << 0LL;
    QTest::newRow("words") << "两页" << kWholeMin << kWholeMax << unreadable << 0LL;
    QTest::newRow("below the box") << "0" << 1LL << 100LL << small << 0LL;
    QTest::newRow("above the box") << "101" << 1LL << 100LL << small << 0LL;
    // Empty text is ok with the value 0 even though the box starts at 1. Whether a blank is
    // allowed is left to the caller, who can see it from the empty flag.
    QTest::newRow("empty is the box's rule") << "" << 1LL << 100LL << QString() << 0LL;
}

void TestMoney::whole_number_box()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, min);
    QFETCH(qlonglong, max);
    QFETCH(QString, message);
    QFETCH(qlonglong, value);
    // The label is passed with its colon, while the expected messages were built without one. They
    // can match only if the colon is dropped before the name goes into the message.
    const WholeNumberRead r = read_whole_number_box(text, QStringLiteral("页数："), min, max);
    QCOMPARE(r.message, message);
    QCOMPARE(r.ok, message.isEmpty());
    if (r.ok)
        QCOMPARE(r.value, value);
    QCOMPARE(r.empty, text.isEmpty());

    // Typed key by key, no digit, sign, comma or point is dropped on the
    // way: "2.5" stays "2.5" for the save to refuse, never "25".
    TypedValidator validator(TypedKind::WholeNumber);
    // Rows with other characters, such as 两页, are left out of the key-by-key check. The empty text
    // matches the pattern, but its loop runs zero times.
    static const QRegularExpression number_chars(QStringLiteral("^[0-9.,+ -]*$"));
    if (number_chars.match(text).hasMatch()) {
        // Each beginning of the text is checked as if just typed: "2", "2." and "2.5". A line edit
        // throws away a key whose result is Invalid, so one Invalid on the way would silently
        // change the number.
        for (int n = 1; n <= text.size(); ++n) {
            QString typed = text.left(n);
            int pos = n;
            QVERIFY2(validator.validate(typed, pos) != QValidator::Invalid, qPrintable(typed));
        }
    }
}

void TestMoney::typed_refusal_names_box_and_form()
{
    // The message must quote the box's name without its colon and show a date the reader accepts,
    // so that the user can copy the form.
    const QString m = typed_refusal_message(QStringLiteral("转让时间："), TypedKind::Date);
    QVERIFY2(m.contains(QStringLiteral("“转让时间”")), qPrintable(m));
    QVERIFY(m.contains(QStringLiteral("2024-3-1")));
    QVERIFY(typed_refusal_message(QStringLiteral("报价"), TypedKind::Amount).contains(QStringLiteral("1,500")));
    // Typing can pass through forms the reader refuses, but never letters.
    int pos = 0;
    QString partial = QStringLiteral("2024年3");
    // Intermediate lets typing go on, here towards 2024年3月1日. Invalid, as for the letter below,
    // makes the line edit refuse the key itself.
    QCOMPARE(TypedValidator(TypedKind::Date).validate(partial, pos), QValidator::Intermediate);
    QString letters = QStringLiteral("12a");
    QCOMPARE(TypedValidator(TypedKind::Amount).validate(letters, pos), QValidator::Invalid);
}

// ---------------------------------------------------------------------------

void TestMoney::settle_data()
{
    // The expected map lists just the columns a row is about. The rules that tie the derived
    // columns together are checked for all rows in settle() itself.
    QTest::addColumn<QVariantMap>("initial");       // manuscript columns before
    QTest::addColumn<QVariantList>("tasks");        // {任务编号, 任务金额} in insertion order
    QTest::addColumn<QVariantList>("details");      // {转账事由, 收入, 支出}
    QTest::addColumn<QVariantMap>("expected");      // manuscript columns after
    QTest::addColumn<QVariantMap>("task_expected"); // 任务编号 -> 结款状态 after

    // Short names for the three status columns: in for money to receive, out for money to pay, com
    // for staff commission.
    const QString in = QStringLiteral("财务收入状态");
    const QString out = QStringLiteral("财务支出状态");
    const QString com = QStringLiteral("提成支付状态");
    // Sets the five owed amounts to 0 unless the row gives its own. 应交代写费 is left out on purpose,
    // because settling works it out from the task rows.
    auto zero_due = [](QVariantMap m = {}) {
        for (const char *c : {"应收款合计", "应交版面费", "应退款额", "应付员工提成", "其他应付款"})
            if (!m.contains(QString::fromUtf8(c)))
                m.insert(QString::fromUtf8(c), 0.0);
        return m;
    };

    // The 99 is a stale amount with no task behind it and must become 0. Both old statuses must
    // change too: with nothing owed and nothing paid, an account counts as settled.
    QTest::newRow("nothing due, nothing paid")
        << zero_due(
               {{QStringLiteral("应交代写费"), 99.0}, {in, QStringLiteral("待收款")}, {out, QStringLiteral("待交款")}})
        << QVariantList{} << QVariantList{}
        << QVariantMap{{in, QStringLiteral("已清账")},      {out, QStringLiteral("已清账")},
                       {com, QStringLiteral("已付清")},     {QStringLiteral("文章利润"), 0.0},
                       {QStringLiteral("应交代写费"), 0.0}, {QStringLiteral("应交款合计"), 0.0},
                       {QStringLiteral("实收款合计"), 0.0}, {QStringLiteral("支出合计"), 0.0}}
        << QVariantMap{};

    // NULL amounts have to count as zero in the sums. If a NULL were carried through, the profit
    // and the statuses would come out NULL as well.
    QTest::newRow("imported row, every amount and status NULL") << QVariantMap{} << QVariantList{} << QVariantList{}
                                                                << QVariantMap{{in, QStringLiteral("已清账")},
                                                                               {out, QStringLiteral("已清账")},
                                                                               {com, QStringLiteral("已付清")},
                                                                               {QStringLiteral("文章利润"), 0.0}}
                                                                << QVariantMap{};

    // 1000 is owed and nothing has arrived, which reads 待收款. The next row has 600 of 1000 and
    // reads 未清账, so the two statuses tell "none yet" from "some".
    QTest::newRow("nothing received of 1000")
        << zero_due({{QStringLiteral("应收款合计"), 1000.0}}) << QVariantList{} << QVariantList{}
        << QVariantMap{{in, QStringLiteral("待收款")}} << QVariantMap{};

    QTest::newRow("partial receipt 600 of 1000") << zero_due({{QStringLiteral("应收款合计"), 1000.0}}) << QVariantList{}
                                                 << QVariantList{detail("代写代发费", 600, 0)}
                                                 << QVariantMap{{in, QStringLiteral("未清账")},
                                                                {QStringLiteral("实收款合计"), 600.0},
                                                                {QStringLiteral("文章利润"), 600.0}}
                                                 << QVariantMap{};

    // The receipts 400 + 600 are added whatever their reason. The second is booked as 版面费 but is
    // income, so the paid page fee must stay 0.
    QTest::newRow("full receipt in two rows of any reason")
        << zero_due({{QStringLiteral("应收款合计"), 1000.0}}) << QVariantList{}
        << QVariantList{detail("代写代发费", 400, 0), detail("版面费", 600, 0)}
        << QVariantMap{{in, QStringLiteral("已清账")},
                       {QStringLiteral("实收款合计"), 1000.0},
                       {QStringLiteral("实交版面费"), 0.0}}
        << QVariantMap{};

    // The gap is 0.00000005, half of the tolerance 0.0000001, so the account counts as settled.
    // The next row has the same distance on the other side.
    QTest::newRow("receipt short by less than the tolerance")
        << zero_due({{QStringLiteral("应收款合计"), 1000.0}}) << QVariantList{}
        << QVariantList{detail("代写代发费", 999.99999995, 0)} << QVariantMap{{in, QStringLiteral("已清账")}}
        << QVariantMap{};

    QTest::newRow("receipt 1000.00000005 against 1000")
        << zero_due({{QStringLiteral("应收款合计"), 1000.0}}) << QVariantList{}
        << QVariantList{detail("代写代发费", 1000.00000005, 0)} << QVariantMap{{in, QStringLiteral("已清账")}}
        << QVariantMap{};

    // Too much on either side still reads 已清账: 1200 received against 1000 and 700 paid against
    // 500. The profit uses the real amounts, 1200 - 700 = 500.
    QTest::newRow("overpayment") << zero_due(
        {{QStringLiteral("应收款合计"), 1000.0}, {QStringLiteral("应交版面费"), 500.0}})
                                 << QVariantList{}
                                 << QVariantList{detail("代写代发费", 1200, 0), detail("版面费", 0, 700)}
                                 << QVariantMap{{in, QStringLiteral("已清账")},
                                                {out, QStringLiteral("已清账")},
                                                {QStringLiteral("实交版面费"), 700.0},
                                                {QStringLiteral("文章利润"), 500.0}}
                                 << QVariantMap{};

    // Each expense reason reaches its own paid column; the rest reach 其他实付款.
    struct Reason {
        // An expense reason and the paid column where its amount must arrive, both as UTF-8
        // literals.
        const char *reason;
        const char *column;
    };
    for (const Reason &r : {Reason{"代写费", "实交代写费"}, Reason{"版面费", "实交版面费"}, Reason{"退款", "实退款额"},
                            Reason{"员工提成", "实付员工提成"}, Reason{"中介费", "其他实付款"},
                            Reason{"其他费", "其他实付款"}, Reason{"代写代发费", "其他实付款"}}) {
        QVariantMap expected = {{QStringLiteral("支出合计"), 80.0},
                                {QStringLiteral("文章利润"), -80.0},
                                {QStringLiteral("实收款合计"), 0.0}};
        // All five paid columns are expected at 0 first and then one is overwritten with 80. Each
        // row so proves that the amount reaches its column and also that it reaches no second one.
        for (const char *c : {"实交代写费", "实交版面费", "实退款额", "实付员工提成", "其他实付款"})
            expected.insert(QString::fromUtf8(c), 0.0);
        expected.insert(QString::fromUtf8(r.column), 80.0);
        QTest::addRow("expense %s", r.reason)
            << zero_due() << QVariantList{} << QVariantList{detail(r.reason, 0, 80)} << expected << QVariantMap{};
    }

    // The reason decides the paid column for expenses alone. The same reason on an income row adds
    // to the receipts and leaves the ghost-writing payment at 0.
    QTest::newRow("income booked as 代写费 is no ghost-writing payment")
        << zero_due() << QVariantList{} << QVariantList{detail("代写费", 100, 0)}
        << QVariantMap{{QStringLiteral("实交代写费"), 0.0},
                       {QStringLiteral("实收款合计"), 100.0},
                       {QStringLiteral("其他实付款"), 0.0}}
        << QVariantMap{};

    // The total owed is 200 + 100 + 50 + 25 from the manuscript plus 300 from the task, 675 in
    // all. With nothing paid, the payable, the commission and the task each get their own word for
    // "unpaid".
    QTest::newRow("payable total and nothing paid")
        << zero_due({{QStringLiteral("应交版面费"), 200.0},
                     {QStringLiteral("应退款额"), 100.0},
                     {QStringLiteral("应付员工提成"), 50.0},
                     {QStringLiteral("其他应付款"), 25.0}})
        << QVariantList{QVariantList{QStringLiteral("XS0001-202403001"), 300.0}} << QVariantList{}
        << QVariantMap{{QStringLiteral("应交款合计"), 675.0},
                       {QStringLiteral("应交代写费"), 300.0},
                       {out, QStringLiteral("待交款")},
                       {com, QStringLiteral("未付清")}}
        << QVariantMap{{QStringLiteral("XS0001-202403001"), QStringLiteral("未支付")}};

    QTest::newRow("payable partly paid") << zero_due({{QStringLiteral("应交版面费"), 500.0}}) << QVariantList{}
                                         << QVariantList{detail("版面费", 0, 200)}
                                         << QVariantMap{{out, QStringLiteral("未清账")},
                                                        {QStringLiteral("实交版面费"), 200.0}}
                                         << QVariantMap{};

    // 80 of 100 is paid. Commission knows two states, so a part payment reads 未付清 just like none
    // at all, while the payable status changes to 未清账.
    QTest::newRow("commission partly paid") << zero_due({{QStringLiteral("应付员工提成"), 100.0}}) << QVariantList{}
                                            << QVariantList{detail("员工提成", 0, 80)}
                                            << QVariantMap{{com, QStringLiteral("未付清")},
                                                           {QStringLiteral("实付员工提成"), 80.0},
                                                           {QStringLiteral("其他实付款"), 0.0},
                                                           {out, QStringLiteral("未清账")}}
                                            << QVariantMap{};

    QTest::newRow("commission paid") << zero_due({{QStringLiteral("应付员工提成"), 100.0}}) << QVariantList{}
                                     << QVariantList{detail("员工提成", 0, 100)}
                                     << QVariantMap{{com, QStringLiteral("已付清")}, {out, QStringLiteral("已清账")}}
                                     << QVariantMap{};

    // A receipt total of -100 is neither zero, part nor full, so the status is left as it was. It
    // starts as 未清账, which differs from the 待收款 that a zero total would give.
    QTest::newRow("negative receipts keep the income status")
        << zero_due({{QStringLiteral("应收款合计"), 1000.0}, {in, QStringLiteral("未清账")}}) << QVariantList{}
        << QVariantList{detail("代写代发费", -100, 0)}
        << QVariantMap{{in, QStringLiteral("未清账")}, {QStringLiteral("实收款合计"), -100.0}} << QVariantMap{};

    // The same holds for payments: with -50 paid, the payable and task statuses keep their old
    // texts, while the amounts are still brought up to date, 500 + 300 = 800.
    QTest::newRow("negative payments keep the payable and task statuses")
        << zero_due({{QStringLiteral("应交版面费"), 500.0}, {out, QStringLiteral("待交款")}})
        << QVariantList{QVariantList{QStringLiteral("XS0001-202403001"), 300.0}}
        << QVariantList{detail("代写费", 0, -50)}
        << QVariantMap{{out, QStringLiteral("待交款")},
                       {QStringLiteral("实交代写费"), -50.0},
                       {QStringLiteral("应交款合计"), 800.0}}
        << QVariantMap{{QStringLiteral("XS0001-202403001"), QStringLiteral("旧状态")}};

    // Two tasks of 300 and 200, 300 paid: the first task by 任务编号 is settled.
    const QString t1 = QStringLiteral("XS0001-202403001");
    // The rows below insert t2 before t1 where the order matters, so a result on t1 shows that the
    // first task is chosen by number and not by insertion.
    const QString t2 = QStringLiteral("XS0001-202403002");
    // The first task is covered, 300 - 300 = 0, but the manuscript still owes 500 - 300 = 200. The
    // task can therefore read 已清账 while the payable status reads 未清账. The second task is not
    // written at all.
    QTest::newRow("two tasks, the 300 task first")
        << zero_due() << QVariantList{QVariantList{t2, 200.0}, QVariantList{t1, 300.0}}
        << QVariantList{detail("代写费", 0, 300)}
        << QVariantMap{{QStringLiteral("应交代写费"), 500.0},
                       {QStringLiteral("实交代写费"), 300.0},
                       {out, QStringLiteral("未清账")}}
        << QVariantMap{{t1, QStringLiteral("已清账")}, {t2, QStringLiteral("旧状态")}};
    // The rule compares the first task alone with all ghost-writing payments:
    // 200 − 300 is not above the tolerance, so this one reads "已清账" too.
    QTest::newRow("two tasks, the 200 task first")
        << zero_due() << QVariantList{QVariantList{t2, 300.0}, QVariantList{t1, 200.0}}
        << QVariantList{detail("代写费", 0, 300)}
        << QVariantMap{{QStringLiteral("应交代写费"), 500.0}, {QStringLiteral("实交代写费"), 300.0}}
        << QVariantMap{{t1, QStringLiteral("已清账")}, {t2, QStringLiteral("旧状态")}};
    // 300 - 100 leaves 200 open, so the first task reads 未清账, and the second again keeps its old
    // text.
    QTest::newRow("two tasks, 100 paid") << zero_due() << QVariantList{QVariantList{t1, 300.0}, QVariantList{t2, 200.0}}
                                         << QVariantList{detail("代写费", 0, 100)}
                                         << QVariantMap{{QStringLiteral("应交代写费"), 500.0}}
                                         << QVariantMap{{t1, QStringLiteral("未清账")}, {t2, QStringLiteral("旧状态")}};
}

// Builds a manuscript from the row's data beside the noise manuscript, settles it once, then
// checks the listed columns, the rules between derived columns, the task statuses and that the
// noise row is unchanged.
void TestMoney::settle()
{
    QFETCH(QVariantMap, initial);
    QFETCH(QVariantList, tasks);
    QFETCH(QVariantList, details);
    QFETCH(QVariantMap, expected);
    QFETCH(QVariantMap, task_expected);

    insert_noise();
    // Taken before settling, so the last check can compare the complete noise row and not just its
    // money columns.
    const QVariantMap noise_before = article_row(kNoise);
    insert_article(kArticle, initial);
    for (const QVariant &t : tasks)
        insert_task(t.toList()[0].toString(), kArticle, t.toList()[1]);
    for (const QVariant &d : details)
        insert_detail(kArticle, d.toList()[0].toString(), d.toList()[1], d.toList()[2]);

    // The outcome works as a condition and carries a message, which is printed when settling
    // fails.
    const Outcome settled = settle_article_money(db(), kArticle);
    QVERIFY2(settled, qPrintable(settled.message));

    const QVariantMap row = article_row(kArticle);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Amounts are compared with ==, which is stricter than QCOMPARE with its relative margin,
        // and the failure text names the column. A NULL would also read as 0.0 here. Status
        // columns are compared as text.
        if (it.value().typeId() == QMetaType::Double)
            QVERIFY2(row.value(it.key()).toDouble() == it.value().toDouble(),
                     qPrintable(QStringLiteral("%1: %2 != %3")
                                    .arg(it.key(), row.value(it.key()).toString(), it.value().toString())));
        else
            QCOMPARE(row.value(it.key()).toString(), it.value().toString());
    }
    // The derived columns always hold together.
    const auto v = [&](const char *c) { return row.value(QString::fromUtf8(c)).toDouble(); };
    // Profit is receipts minus expenses, and 其他实付款 is what remains of the expenses after the four
    // named kinds. With one 中介费 of 80 that gives 80 - 0 - 0 - 0 - 0 = 80.
    QCOMPARE(v("文章利润"), v("实收款合计") - v("支出合计"));
    QCOMPARE(v("其他实付款"), v("支出合计") - v("实交代写费") - v("实交版面费") - v("实退款额") - v("实付员工提成"));

    for (auto it = task_expected.begin(); it != task_expected.end(); ++it)
        QCOMPARE(task_status(it.key()), it.value().toString());
    QCOMPARE(article_row(kNoise), noise_before);
}

void TestMoney::settle_twice_gives_the_same_row()
{
    // Amounts such as 0.1, 0.2 and 0.3 have no exact binary form, so a result that was added up on
    // top of an earlier one, instead of from the sources, would show in the second run.
    insert_article(kArticle, {{QStringLiteral("应收款合计"), 1000.0},
                              {QStringLiteral("应交版面费"), 0.1},
                              {QStringLiteral("应付员工提成"), 0.2}});
    insert_task(QStringLiteral("XS0002-202403001"), kArticle, 0.3);
    insert_task(QStringLiteral("XS0002-202403002"), kArticle, 250.25);
    insert_detail(kArticle, QStringLiteral("代写代发费"), 333.3, 0);
    insert_detail(kArticle, QStringLiteral("代写费"), 0, 0.1);
    insert_detail(kArticle, QStringLiteral("邮递费"), 0, 12.5);
    QVERIFY(settle_article_money(db(), kArticle));
    const QVariantMap first = article_row(kArticle);
    const QString first_task = task_status(QStringLiteral("XS0002-202403001"));
    QVERIFY(settle_article_money(db(), kArticle));
    // The complete row is compared, so any derived column that changes when settling is repeated
    // makes the test fail. Repeating must be harmless, as the buttons can settle the same
    // manuscript again and again.
    QCOMPARE(article_row(kArticle), first);
    QCOMPARE(task_status(QStringLiteral("XS0002-202403001")), first_task);
    // 333.3 of 1000 has arrived. This check makes sure the first run really settled something, and
    // that the two rows are not equal merely because nothing was written.
    QCOMPARE(first.value(QStringLiteral("财务收入状态")).toString(), QStringLiteral("未清账"));
}

void TestMoney::settle_unknown_article_fails_and_writes_nothing()
{
    insert_noise();
    // Details and a task of a manuscript that was deleted stay as they are;
    // a caller that wrote under the number learns that no manuscript has it.
    insert_task(QStringLiteral("XS0003-202403001"), kArticle, 100);
    insert_detail(kArticle, QStringLiteral("代写费"), 0, 100);
    const QVariantMap noise = article_row(kNoise);
    // The task and the detail exist, but there is no manuscript row. Settling must report that and
    // must not count an update that touched zero rows as success.
    const Outcome settled = settle_article_money(db(), kArticle);
    QVERIFY(!settled);
    QCOMPARE(settled.message, stored_texts::kArticleGone);
    QCOMPARE(task_status(QStringLiteral("XS0003-202403001")), QStringLiteral("旧状态"));
    QCOMPARE(article_row(kNoise), noise);
    // The one row is the noise manuscript, so no new manuscript was created under the unknown
    // number.
    QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt(), 1);
}

void TestMoney::settle_failure_writes_nothing()
{
    insert_article(kArticle, {{QStringLiteral("应收款合计"), 1000.0}});
    insert_task(QStringLiteral("XS0004-202403001"), kArticle, 100);
    insert_detail(kArticle, QStringLiteral("代写代发费"), 600, 0);
    const QVariantMap before = article_row(kArticle);
    // ABORT takes back just the failing statement and leaves the transaction open. The manuscript
    // update made before it has to be rolled back by the settling code itself, which is what this
    // test is after.
    exec_or_fail(QStringLiteral("CREATE TRIGGER [拒绝任务更新] BEFORE UPDATE ON [代写任务明细表] "
                                "BEGIN SELECT RAISE(ABORT, 'task update refused'); END"));
    const Outcome settled = settle_article_money(db(), kArticle);
    // The trigger is dropped before any check can leave the function. Emptying the tables does not
    // remove triggers, so it would otherwise block task updates in later tests.
    exec_or_fail(QStringLiteral("DROP TRIGGER [拒绝任务更新]"));
    QVERIFY(!settled);
    QVERIFY(!settled.message.isEmpty());
    // The manuscript update before the failing task update was taken back.
    QCOMPARE(article_row(kArticle), before);
    // A second attempt must work at once, which also shows that the failure left no transaction
    // open on the connection.
    QVERIFY(settle_article_money(db(), kArticle));
    QCOMPARE(article_row(kArticle).value(QStringLiteral("实收款合计")).toDouble(), 600.0);
}

void TestMoney::settle_joins_caller_transaction()
{
    insert_article(kArticle, {{QStringLiteral("应收款合计"), 1000.0}});
    insert_detail(kArticle, QStringLiteral("代写代发费"), 600, 0);
    {
        // The caller already holds a transaction. Settling has to work inside it without
        // committing, because the rollback below must still be able to undo its writes.
        Transaction outer(db());
        QVERIFY(outer.started());
        QVERIFY(settle_article_money(db(), kArticle));
        outer.rollback();
    }
    // The column was NULL before settling. If the inner call had committed for itself, it would
    // hold 600.
    QVERIFY(article_row(kArticle).value(QStringLiteral("实收款合计")).isNull());
}

// ---------------------------------------------------------------------------

void TestMoney::selector_condition_data()
{
    // kind is the number of a MoneyKind: 0 stands for receipts, judged by status, and 1 to 5 for
    // the payable categories, judged by owed minus paid.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("owed");
    QTest::addColumn<QVariant>("paid");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<bool>("selected");

    // Typed: an untyped NULL is what SQL Server cannot take.
    const QVariant null(QMetaType::fromType<double>());
    // The same six cases run for each payable category, with the category's label in the row name
    // so that a failure says which one broke.
    for (int k = 1; k <= 5; ++k) {
        const QByteArray kind = money_category(MoneyKind(k)).label.toUtf8();
        QTest::addRow("%s: settled", kind.constData()) << k << QVariant(500.0) << QVariant(500.0) << null << false;
        // The difference must be greater than the tolerance: 0.0000001 is not selected, 0.0000002
        // in the next row is.
        QTest::addRow("%s: open by exactly the tolerance", kind.constData())
            << k << QVariant(0.0000001) << QVariant(0.0) << null << false;
        QTest::addRow("%s: open by twice the tolerance", kind.constData())
            << k << QVariant(0.0000002) << QVariant(0.0) << null << true;
        QTest::addRow("%s: open", kind.constData()) << k << QVariant(500.0) << QVariant(200.0) << null << true;
        QTest::addRow("%s: overpaid", kind.constData()) << k << QVariant(500.0) << QVariant(700.0) << null << false;
        // NULL amounts count as nothing owed here. For receipts it is the other way round: a NULL
        // status is selected, as the imported row below shows.
        QTest::addRow("%s: NULL amounts", kind.constData()) << k << null << null << null << false;
    }
    // Receipts go by the income status alone.
    QTest::newRow("收款: NULL status (imported row)") << 0 << null << null << null << true;
    QTest::newRow("收款: 待收款") << 0 << QVariant(1000.0) << QVariant(0.0) << QVariant(QStringLiteral("待收款"))
                                  << true;
    QTest::newRow("收款: 未清账") << 0 << QVariant(1000.0) << QVariant(600.0) << QVariant(QStringLiteral("未清账"))
                                  << true;
    QTest::newRow("收款: 已清账") << 0 << QVariant(1000.0) << QVariant(1000.0) << QVariant(QStringLiteral("已清账"))
                                  << false;
    // The full 1000 is still unpaid by the amounts, yet the row is not selected, because receipts
    // follow the stored status and do not recompute it.
    QTest::newRow("收款: 已清账 though amounts differ")
        << 0 << QVariant(1000.0) << QVariant(0.0) << QVariant(QStringLiteral("已清账")) << false;
}

void TestMoney::selector_condition()
{
    QFETCH(int, kind);
    QFETCH(QVariant, owed);
    QFETCH(QVariant, paid);
    QFETCH(QVariant, status);
    QFETCH(bool, selected);
    const MoneyCategory &c = money_category(MoneyKind(kind));
    // The columns are taken from the category table, so one test body serves all kinds. The income
    // status is filled in for kind 0 alone and stays NULL for the others, where it must make no
    // difference.
    QVariantMap cols = {{c.owed_column, owed}, {c.paid_column, paid}};
    if (kind == 0)
        cols.insert(QStringLiteral("财务收入状态"), status);
    insert_article(kArticle, cols);
    const Fetched<QStringList> out = collect_open_articles(db(), MoneyKind(kind), {kArticle});
    QVERIFY(out.ok());
    QCOMPARE(*out, selected ? QStringList{kArticle} : QStringList{});
}

void TestMoney::each_selector_reads_its_own_category()
{
    // Manuscript k owes money of kind k only.
    QStringList all;
    for (int k = 0; k < 6; ++k) {
        // k + 10 padded to four digits gives WG2024030010 for kind 0 up to WG2024030015 for kind
        // 5.
        const QString number = QStringLiteral("WG202403%1").arg(k + 10, 4, 10, QLatin1Char('0'));
        QVariantMap cols = {{QStringLiteral("财务收入状态"), QStringLiteral("已清账")}};
        // Starts at 1 because receipts are chosen by status. The status is preset to 已清账,
        // otherwise the NULL would put all six manuscripts in the receipts list.
        for (int j = 1; j < 6; ++j)
            cols.insert(money_category(MoneyKind(j)).owed_column, j == k ? 10.0 : 0.0);
        if (k == 0)
            cols.insert(QStringLiteral("财务收入状态"), QStringLiteral("未清账"));
        insert_article(number, cols);
        all << number;
    }
    // Each selector is offered all six numbers and must return the one that owes its kind of
    // money. Two categories reading the same column would return a second number or the wrong one.
    for (int k = 0; k < 6; ++k) {
        const Fetched<QStringList> open = collect_open_articles(db(), MoneyKind(k), all);
        QVERIFY(open.ok());
        QCOMPARE(*open, QStringList{all[k]});
    }
}

void TestMoney::selector_takes_each_ticked_article_once()
{
    const QString a = QStringLiteral("WG2024030001"), b = QStringLiteral("WG2024030002"),
                  c = QStringLiteral("WG2024030003");
    for (const QString &n : {a, b})
        insert_article(n, {{QStringLiteral("应交版面费"), 100.0}});
    // Owed and paid are both 100, so c is among the ticked numbers but has nothing open.
    insert_article(c, {{QStringLiteral("应交版面费"), 100.0}, {QStringLiteral("实交版面费"), 100.0}});
    // A list joining mailings shows b and a twice; a missing number is skipped.
    QCOMPARE(
        collect_open_articles(db(), MoneyKind::PageFee, {b, a, c, b, a, QStringLiteral("WG2099010001")}).value_or({}),
        (QStringList{b, a}));
    const Fetched<QStringList> none = collect_open_articles(db(), MoneyKind::PageFee, {});
    QVERIFY(none.ok());
    QCOMPARE(none.value_or({}), QStringList{});

    // More numbers than one read takes.
    QStringList many;
    // These 950 numbers belong to no manuscript. The real one is added last as number 951, so it
    // is found only if the reading goes on to the end of the list.
    for (int i = 0; i < 950; ++i)
        many << QStringLiteral("WG2024049%1").arg(i, 3, 10, QLatin1Char('0'));
    many << a;
    QCOMPARE(collect_open_articles(db(), MoneyKind::PageFee, many).value_or({}), QStringList{a});
}

// ---------------------------------------------------------------------------

void TestMoney::money_button_data()
{
    // outcome holds a ButtonOutcome as an int. message is the text expected back, and in the
    // NothingToDo row it is also the text handed to the function.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");

    const int open = int(ButtonOutcome::OpenRegistration);
    const int refused = int(ButtonOutcome::Refused);
    QTest::newRow("administrator, receipt") << "admin"
                                            << "管理员" << QStringList{} << 0 << open << "";
    QTest::newRow("finance right, refund")
        << "YG0001"
        << "张三" << QStringList{QStringLiteral("财务管理"), QStringLiteral("查看出手价")} << 3 << open << "";
    // A payment he may not book is refused at the button, not in 财务登记.
    QTest::newRow("finance right without 查看出手价, refund")
        << "YG0001"
        << "张三" << QStringList{QStringLiteral("财务管理")} << 3 << refused << kNoPaymentRight;
    // The same user as in the row above: without 查看出手价 he may not book a payment, but a receipt,
    // kind 0, is open to him.
    QTest::newRow("finance right without 查看出手价, receipt")
        << "YG0001"
        << "张三" << QStringList{QStringLiteral("财务管理")} << 0 << open << "";
    QTest::newRow("other rights only") << "YG0001"
                                       << "张三" << QStringList{QStringLiteral("总览文稿"), QStringLiteral("出刊管理")}
                                       << 1 << refused << money_texts::kNoRight;
    // The administrator is known by number, not by name, so YG0002 with the name admin and no
    // rights is refused like anyone else.
    QTest::newRow("named admin is no administrator")
        << "YG0002"
        << "admin" << QStringList{} << 1 << refused << money_texts::kNoRight;
    QTest::newRow("nothing open") << "admin"
                                  << "管理员" << QStringList{} << 5 << int(ButtonOutcome::NothingToDo)
                                  << "当前没有选择相应的记录或所选记录其他支出费均已清账，不能继续执行此操作。";
}

void TestMoney::money_button()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QStringList, rights);
    QFETCH(int, kind);
    QFETCH(int, outcome);
    QFETCH(QString, message);

    const QString a = QStringLiteral("WG2024030001"), b = QStringLiteral("WG2024030002");
    // Manuscript a is open for receipts, through its NULL status, and for page fee and refund.
    // Manuscript b is settled and owes nothing, so kinds 0 and 3 must pick a alone and kind 5 must
    // find nothing.
    insert_article(a, {{QStringLiteral("应收款合计"), 10.0},
                       {QStringLiteral("应交版面费"), 10.0},
                       {QStringLiteral("应退款额"), 10.0}});
    insert_article(b, {{QStringLiteral("财务收入状态"), QStringLiteral("已清账")}});
    test_db::sign_in_as(number, name, rights);

    // The caller's own text for an empty selection is passed just for the row that expects it. The
    // other rows list a twice, which must still give one entry in selected.
    const MoneyButtonResult r = outcome == int(ButtonOutcome::NothingToDo)
                                  ? money_button_action(db(), MoneyKind(kind), {a, b}, message)
                                  : money_button_action(db(), MoneyKind(kind), {b, a, a});
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message, message);
    if (outcome == int(ButtonOutcome::OpenRegistration)) {
        QCOMPARE(r.selected, QStringList{a});
        QCOMPARE(int(r.kind), kind);
        // income tells the registration window whether it books a receipt or a payment, and kind 0
        // is the one receipt.
        QCOMPARE(r.income, kind == 0);
    } else {
        QVERIFY(r.selected.isEmpty());
    }
}

void TestMoney::settle_button_rights_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rights");
    // With check_rights false the caller asks for no rights test, so a user without any rights may
    // settle from that list.
    QTest::addColumn<bool>("check_rights");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("administrator") << "admin"
                                   << "管理员" << QStringList{} << true << true;
    QTest::newRow("overview right") << "YG0001"
                                    << "张三" << QStringList{QStringLiteral("总览文稿")} << true << true;
    QTest::newRow("finance right") << "YG0001"
                                   << "张三" << QStringList{QStringLiteral("财务管理")} << true << true;
    QTest::newRow("no right") << "YG0001"
                              << "张三" << QStringList{QStringLiteral("审稿管理")} << true << false;
    QTest::newRow("named admin is no administrator") << "YG0002"
                                                     << "admin" << QStringList{} << true << false;
    QTest::newRow("list without a rights test") << "YG0001"
                                                << "张三" << QStringList{} << false << true;
}

void TestMoney::settle_button_rights()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QStringList, rights);
    QFETCH(bool, check_rights);
    QFETCH(bool, allowed);
    insert_article(kArticle, {{QStringLiteral("应收款合计"), 10.0}});
    test_db::sign_in_as(number, name, rights);
    const SettleButtonResult r = settle_button_action(db(), {kArticle}, check_rights);
    QCOMPARE(r.outcome, allowed ? ButtonOutcome::Done : ButtonOutcome::Refused);
    QCOMPARE(r.message, allowed ? money_texts::kSettleDone : money_texts::kSettleNoRight);
    // The stored status proves what happened, beyond the returned message: 待收款 after a permitted
    // run, and still NULL, read here as empty text, after a refusal.
    QCOMPARE(article_row(kArticle).value(QStringLiteral("财务收入状态")).toString(),
             allowed ? QStringLiteral("待收款") : QString());

    // Rights are judged before the selection: a user without them gets Refused even for an empty
    // list, and the request to select something goes to permitted users.
    const SettleButtonResult empty =
        settle_button_action(db(), {}, check_rights, QStringLiteral("请至少选择一条数据！"));
    QCOMPARE(empty.outcome, allowed ? ButtonOutcome::NothingToDo : ButtonOutcome::Refused);
    if (allowed)
        QCOMPARE(empty.message, QStringLiteral("请至少选择一条数据！"));
}

void TestMoney::settle_button_settles_each_once()
{
    const QString a = QStringLiteral("WG2024030001"), b = QStringLiteral("WG2024030002");
    insert_article(a, {{QStringLiteral("应收款合计"), 10.0}});
    insert_article(b, {{QStringLiteral("应收款合计"), 10.0}});
    insert_detail(b, QStringLiteral("代写代发费"), 10, 0);
    test_db::sign_in_as(QStringLiteral("admin"), QStringLiteral("管理员"));
    // a is listed twice but settled once, so the count is 2 and not 3. b has received its 10 of 10
    // and reads 已清账, while a has received nothing and reads 待收款.
    const SettleButtonResult r = settle_button_action(db(), {a, b, a});
    QCOMPARE(r.outcome, ButtonOutcome::Done);
    QCOMPARE(r.settled, 2);
    QCOMPARE(article_row(a).value(QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
    QCOMPARE(article_row(b).value(QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
}

void TestMoney::settle_button_reports_failure()
{
    const QString a = QStringLiteral("WG2024030001"), b = QStringLiteral("WG2024030002");
    insert_article(a, {{QStringLiteral("应收款合计"), 10.0}});
    insert_article(b, {{QStringLiteral("应收款合计"), 10.0}});
    // Just b gets a task, so the trigger below lets a through and stops at b. That places the
    // failure after one manuscript has already been settled.
    insert_task(QStringLiteral("XS0005-202403001"), b, 10);
    exec_or_fail(QStringLiteral("CREATE TRIGGER [拒绝任务更新] BEFORE UPDATE ON [代写任务明细表] "
                                "BEGIN SELECT RAISE(ABORT, 'task update refused'); END"));
    test_db::sign_in_as(QStringLiteral("admin"), QStringLiteral("管理员"));
    const SettleButtonResult r = settle_button_action(db(), {a, b});
    exec_or_fail(QStringLiteral("DROP TRIGGER [拒绝任务更新]"));
    QCOMPARE(r.outcome, ButtonOutcome::Failed);
    // The message begins with the fixed text; the test leaves open what follows it.
    QVERIFY(r.message.startsWith(money_texts::kSettleFailed));
    QVERIFY(r.message != money_texts::kSettleDone);
    // One unit: the manuscript settled before the failure is taken back too.
    QVERIFY(article_row(a).value(QStringLiteral("财务收入状态")).isNull());
}

// No window is shown here, so an application object without a GUI is enough and the tests also run
// where there is no display. The .moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
