// Profit and daily statistics against a fixture of manuscripts.

#include "exchange/statistics.h"
#include "exchange/statistics_window.h"
#include "tests/exchange/exchange_fixture.h"

#include <QSet>

#include <cmath>

using namespace manudesk;
using namespace exchange_fixture;

namespace {

// The status that a Profit run counts. The one fixture row with another status carries a profit of
// 9999, so a missing status filter would show up at once in the sums.
const QString kFinished = QStringLiteral("已完结稿件");

// Inserts one manuscript row and returns whether the insert worked. Profit runs sum the profit
// column and Daily runs the received column, so a row can weigh differently in the two kinds.
// Province and city are the same for every row. The cooperation type is not set here, so it stays
// NULL until unfilled_group() writes it.
bool article(const QString &number, const QString &status, const QString &referrer, const QString &receiver,
             double profit, double received, const QDateTime &registered,
             const QString &author = QStringLiteral("作者"))
{
    return add_row(QStringLiteral("文章信息表"),
                   {{QStringLiteral("文章编号"), number},
                    {QStringLiteral("处理情况"), status},
                    {QStringLiteral("推荐人"), referrer},
                    {QStringLiteral("收稿人"), receiver},
                    {QStringLiteral("文章利润"), profit},
                    {QStringLiteral("实收款合计"), received},
                    {QStringLiteral("作者姓名"), author},
                    {QStringLiteral("所属省份"), QStringLiteral("浙江")},
                    {QStringLiteral("所属市县"), QStringLiteral("杭州")},
                    {QStringLiteral("登记时间"), registered.toString(QString::fromLatin1(kStoredDateFormat))}});
}

// Looks up the index that a request expects by the visible caption, so the tests do not depend on
// the order of the dimension list. A caption that is not in the list gives -1.
int dimension(const QString &item)
{
    for (int i = 0; i < statistics_dimensions().size(); ++i) {
        if (statistics_dimensions().at(i).item == item)
            return i;
    }
    return -1;
}

} // namespace

// Qt Test runs initTestCase() once, then the other private slots in the order of their
// declaration, and a slot ending in _data feeds rows to its namesake. The database tests share the
// five rows from initTestCase() and count on exact totals, so a test that changes the table has to
// restore it, as unfilled_group() does.
class TestStatistics : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The day under test. The fixture dates rows by it and the period tests query it, so both move
    // together.
    const QDate day_{2024, 3, 5};

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in_admin();
        // The table must start empty because the tests compare complete group lists and totals.
        QVERIFY(clear());
        // The two outermost seconds of the day and the first second after it. They pin the edges
        // of a period: the first two belong to day_, the third only to a period that reaches the
        // next day.
        const QDateTime morning(day_, QTime(0, 0, 0));
        const QDateTime evening(day_, QTime(23, 59, 59));
        const QDateTime next_day(day_.addDays(1), QTime(0, 0, 0));
        const QString a = QStringLiteral("YG0001-甲"), b = QStringLiteral("YG0002-乙");
        QVERIFY(article(QStringLiteral("WG2024030001"), kFinished, QStringLiteral("王"), a, 100, 500, morning));
        // This author and the "500先生" of the next row are a pair: with "%" read as a wildcard, the
        // keyword "50%" would match both instead of this one.
        QVERIFY(article(QStringLiteral("WG2024030002"), kFinished, QStringLiteral("王"), b, 50.5, 300, evening,
                        QStringLiteral("50%先生")));
        // Numbered in February but registered in March, so grouping by number and grouping by
        // registration date give different months.
        QVERIFY(article(QStringLiteral("WG2024020003"), kFinished, QStringLiteral("李"), a, 400, 0, next_day,
                        QStringLiteral("500先生")));
        // Unfinished, so its 9999 stays out of Profit runs, while its 800 counts in Daily runs. It
        // is also the only number from 2023, which is why the year grouping finds 2024 alone.
        QVERIFY(article(QStringLiteral("WG2023120004"), QStringLiteral("新稿件"), QStringLiteral("李"), b, 9999, 800,
                        morning));
        // A loss registered outside the tested days. It checks that negative sums are kept and
        // sorted last, and that a Profit run without a period ignores the registration date.
        QVERIFY(article(QStringLiteral("WG2024030005"), kFinished, QStringLiteral("赵"), a, -30, 0,
                        QDateTime(QDate(2023, 1, 1), QTime(8, 0))));
    }

    // Only finished manuscripts count; groups by the summed profit, largest first.
    void profit_by_referrer()
    {
        StatisticsRequest r;
        r.kind = StatisticsKind::Profit;
        r.dimension = dimension(QStringLiteral("按推荐人统计"));
        const StatisticsResult s = run_statistics(db(), r);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(s.headers,
                 (QStringList{QStringLiteral("推荐人"), QStringLiteral("文章数量"), QStringLiteral("利润合计")}));
        QCOMPARE(s.chart_title, QStringLiteral("推荐人荐稿利润情况统计"));
        QCOMPARE(s.rows.size(), 3);
        // 李 leads with 400 from one finished row. Were the unfinished row included, the count
        // would be 2 and the amount 10399.
        QCOMPARE(s.rows.at(0).label, QStringLiteral("李"));
        QCOMPARE(s.rows.at(0).count, 1);
        QCOMPARE(s.rows.at(0).amount, 400.0);
        QCOMPARE(s.rows.at(1).label, QStringLiteral("王"));
        QCOMPARE(s.rows.at(1).count, 2);
        QCOMPARE(s.rows.at(1).amount, 150.5);
        QCOMPARE(s.rows.at(2).amount, -30.0);
        // Four finished rows: 400 + 100 + 50.5 - 30 = 520.5. The totals include the group with a
        // loss.
        QCOMPARE(s.total_count, 4);
        QCOMPARE(s.total_amount, 520.5);
    }

    // One day, per receiver: the period covers the whole day, the next
    // midnight is outside; all statuses count.
    void daily_per_receiver()
    {
        StatisticsRequest r;
        r.kind = StatisticsKind::Daily;
        r.dimension = dimension(QStringLiteral("按收稿人统计"));
        r.mode = StatisticsMode::Period;
        // Start and end are both inclusive days, so equal dates mean one full day and not an empty
        // span.
        r.start = day_;
        r.end = day_;
        const StatisticsResult s = run_statistics(db(), r);
        QVERIFY(s.ok);
        QCOMPARE(s.headers.at(2), QStringLiteral("总金额"));
        QCOMPARE(s.rows.size(), 2);
        // The 300 registered at 23:59:59 and the 800 of the unfinished row make 1100, which puts
        // this receiver ahead of the one with 500. The 400-profit row falls on the next midnight
        // and is left out.
        QCOMPARE(s.rows.at(0).label, QStringLiteral("YG0002-乙"));
        QCOMPARE(s.rows.at(0).count, 2);
        QCOMPARE(s.rows.at(0).amount, 1100.0);
        QCOMPARE(s.rows.at(1).label, QStringLiteral("YG0001-甲"));
        QCOMPARE(s.rows.at(1).amount, 500.0);
        // A day without manuscripts: no groups.
        r.start = r.end = QDate(2020, 1, 1);
        QVERIFY(run_statistics(db(), r).rows.isEmpty());
    }

    // Year-month groups come from the number, oldest first.
    void by_year_month_and_province()
    {
        StatisticsRequest r;
        r.kind = StatisticsKind::Profit;
        r.dimension = dimension(QStringLiteral("按年月统计"));
        StatisticsResult s = run_statistics(db(), r);
        QCOMPARE(s.headers.first(), QStringLiteral("年月"));
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows.at(0).label, QStringLiteral("202402")); // registered in March, numbered February
        QCOMPARE(s.rows.at(1).label, QStringLiteral("202403"));
        // Rows 0001, 0002 and 0005. The last was registered in January 2023, yet its number places
        // it in March 2024.
        QCOMPARE(s.rows.at(1).count, 3);
        r.dimension = dimension(QStringLiteral("按年度统计"));
        s = run_statistics(db(), r);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(s.rows.first().label, QStringLiteral("2024"));
        r.dimension = dimension(QStringLiteral("按省市统计"));
        s = run_statistics(db(), r);
        QCOMPARE(s.rows.size(), 1);
        // The label joins province and city without a separator.
        QCOMPARE(s.rows.first().label, QStringLiteral("浙江杭州"));
    }

    // The keyword matches literally; the field comes from the combo's list only.
    void keyword_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("count");
        // The counts are finished manuscripts only, four in the fixture, so 4 means that the
        // keyword filtered nothing.
        QTest::newRow("per cent is literal") << "作者姓名"
                                             << "50%" << 1;
        QTest::newRow("plain") << "作者姓名"
                               << "先生" << 2;
        // No author contains an underscore. As a single-character wildcard it would match all four
        // finished rows.
        QTest::newRow("underscore is literal") << "作者姓名"
                                               << "_" << 0;
        QTest::newRow("empty keyword matches all") << "作者姓名"
                                                   << "" << 4;
        // A field name outside the list does not reach the query as text. The search runs on a
        // listed field instead and finds the same single row as the author search above.
        QTest::newRow("unknown field falls back") << "[处理情况]) OR (1=1"
                                                  << "50%" << 1;
    }
    void keyword()
    {
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        QFETCH(int, count);
        // The dimension keeps its default, since only the total is compared and that does not
        // depend on the grouping.
        StatisticsRequest r;
        r.kind = StatisticsKind::Profit;
        r.mode = StatisticsMode::Keyword;
        r.field = field;
        r.keyword = keyword;
        QCOMPARE(run_statistics(db(), r).total_count, count);
    }

    void period_and_keyword()
    {
        StatisticsRequest r;
        r.kind = StatisticsKind::Daily;
        r.dimension = dimension(QStringLiteral("按作者名统计"));
        r.mode = StatisticsMode::PeriodAndKeyword;
        r.field = QStringLiteral("作者姓名");
        r.keyword = QStringLiteral("先生");
        r.start = day_;
        // The end day is included, so the row at the next midnight takes part. It has received 0,
        // so it adds a second group but nothing to the total of 300. The other two rows of day_
        // drop out because their author lacks the keyword.
        r.end = day_.addDays(1);
        const StatisticsResult s = run_statistics(db(), r);
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.chart_title, QStringLiteral("作者文章情况统计"));
        QCOMPARE(s.total_amount, 300.0);
    }

    // The columns are the amounts, the expected axis ends and the first tick labels. The axis
    // includes zero even when the amounts lie on one side of it.
    void axis_range_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QStringList>("labels"); // the first three tick labels
        // Without amounts the axis still needs a length, so it runs from 0 to 1 in steps of 0.2.
        QTest::newRow("none") << QList<double>{} << 0.0 << 1.0 << QStringList{"0.0", "0.2", "0.4"};
        QTest::newRow("34") << QList<double>{34} << 0.0 << 40.0 << QStringList{"0", "10", "20"};
        QTest::newRow("340 and 360") << QList<double>{340, 360} << 0.0 << 400.0 << QStringList{"0", "100", "200"};
        // An amount that sits exactly on a tick ends the axis there; no empty step is added above
        // it.
        QTest::newRow("exact") << QList<double>{500} << 0.0 << 500.0 << QStringList{"0", "100", "200"};
        // Both ends are rounded outwards to the step of 50: -30 goes down to -50 and 150.5 goes up
        // to 200.
        QTest::newRow("negative") << QList<double>{-30, 150.5} << -50.0 << 200.0 << QStringList{"-50", "0", "50"};
        QTest::newRow("negative, large") << QList<double>{-500, 2499} << -1000.0 << 3000.0
                                         << QStringList{"-1000", "0", "1000"};
        // The upper end is 50 and not 0, one step above zero.
        QTest::newRow("all negative") << QList<double>{-120} << -150.0 << 50.0 << QStringList{"-150", "-100", "-50"};
        QTest::newRow("small") << QList<double>{0.3} << 0.0 << 1.0 << QStringList{"0.0", "0.2", "0.4"};
        // Plain digits, never "5e+05, 1e+06, 1.5e+06".
        QTest::newRow("millions") << QList<double>{1480000} << 0.0 << 1500000.0
                                  << QStringList{"0", "500000", "1000000"};
        QTest::newRow("half steps") << QList<double>{2.3} << 0.0 << 2.5 << QStringList{"0.0", "0.5", "1.0"};
    }
    void axis_range()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QStringList, labels);
        QList<StatisticsRow> rows;
        for (double a : amounts)
            rows << StatisticsRow{QStringLiteral("x"), 1, a};
        const AxisRange range = statistics_axis_range(rows);
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero,
        // so an expected 0.0 has to be met exactly.
        QCOMPARE(range.min, min);
        QCOMPARE(range.max, max);
        for (const StatisticsRow &row : rows)
            QVERIFY(row.amount <= range.max && row.amount >= range.min);
        // Every tick is a whole multiple of a step of 1, 2 or 5 times a power of ten.
        const double power = std::pow(10.0, std::floor(std::log10(range.step)));
        // Splits the step into a leading digit and a power of ten. A step of 0.2 has the power 0.1
        // and the mantissa 2; a step of 50 has the power 10 and the mantissa 5.
        const double mantissa = range.step / power;
        QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0),
                 qPrintable(QString::number(range.step)));
        // If the lower end is a whole number of steps, so is every tick above it, and zero falls
        // on a tick. The tolerance absorbs the rounding of steps such as 0.2.
        QVERIFY(std::abs(range.min / range.step - std::round(range.min / range.step)) < 1e-9);
        // The tick count includes both ends, so there is one interval fewer than ticks: 0 to 40 by
        // 10 has five ticks and four intervals.
        QCOMPARE(range.min + (range.ticks - 1) * range.step, range.max);
        // The tick labels as the chart prints them with the axis's format.
        const QByteArray format = statistics_axis_label_format(range).toLatin1();
        QStringList shown;
        for (int i = 0; i < 3 && i < range.ticks; ++i)
            shown << QString::asprintf(format.constData(), range.min + i * range.step);
        QCOMPARE(shown, labels);
    }

    // Past 30 groups a pie shows the 29 largest and one "其他" slice that
    // holds the rest; the figures still add up to the totals.
    void pie_groups_cap()
    {
        // Amounts cycle from -10 to 89, so 200 rows share the top value and the 29 named slices
        // must all show 89. The negative amounts end up in the rest, which checks that they are
        // summed too.
        QList<StatisticsRow> rows;
        for (int i = 0; i < 20000; ++i)
            rows << StatisticsRow{QStringLiteral("作者%1").arg(i), 1 + i % 7, double(i % 100) - 10};
        const QList<StatisticsRow> pie = pie_groups(rows, false);
        QCOMPARE(pie.size(), 30);
        QCOMPARE(pie.last().label, kOtherGroups);
        qint64 count = 0;
        double amount = 0;
        for (const StatisticsRow &r : pie) {
            count += r.count;
            amount += r.amount;
        }
        qint64 all_count = 0;
        double all_amount = 0;
        for (const StatisticsRow &r : rows) {
            all_count += r.count;
            all_amount += r.amount;
        }
        QCOMPARE(count, all_count);
        QCOMPARE(amount, all_amount);
        for (int i = 0; i + 1 < pie.size(); ++i)
            QCOMPARE(pie.at(i).amount, 89.0); // the largest shares
        // Exactly 30 groups still fit, so nothing is merged and the last row keeps its own label.
        const QList<StatisticsRow> few = rows.mid(0, 30);
        QCOMPARE(pie_groups(few, true).size(), 30);
        QCOMPARE(pie_groups(few, true).last().label, QStringLiteral("作者29"));
    }

    // What a chart leaves out is not drawn as one giant "其他" group: it is
    // taken off and its size stated for the title.
    void other_groups_stated_apart()
    {
        QList<StatisticsRow> rows;
        for (int i = 0; i < 5000; ++i)
            rows << StatisticsRow{QStringLiteral("作者%1").arg(i), 1, 10.0};
        // A limit of 60 leaves 59 groups and one slice for the other 5000 - 59 = 4941, worth 4941
        // * 10 = 49410.
        QList<StatisticsRow> groups = pie_groups(rows, false, 60);
        // Removes the collected slice from the list in place and returns the text about it. It
        // needs the original number of rows, because the slice itself does not tell how many
        // groups it holds.
        const QString note = take_other_groups(groups, rows.size(), StatisticsKind::Profit);
        QCOMPARE(groups.size(), 59);
        for (const StatisticsRow &r : groups)
            QVERIFY(r.label != kOtherGroups);
        QCOMPARE(note, QStringLiteral("（另有4941组未画出：文章共4941篇，利润合计为：49410）"));
        // With no collected slice in the list, a second call returns an empty text and leaves the
        // groups alone.
        QCOMPARE(take_other_groups(groups, groups.size(), StatisticsKind::Profit), QString());
        QCOMPARE(groups.size(), 59);
        // With the last argument set, the text gives the number of manuscripts but no amount.
        QList<StatisticsRow> masked = pie_groups(rows, true, 30);
        QCOMPARE(take_other_groups(masked, rows.size(), StatisticsKind::Daily, true),
                 QStringLiteral("（另有4971组未画出：文章共4971篇）"));
    }

    // Months are a time line: every month is drawn in order, and past 60
    // months they are summed by year, which the title says.
    void month_chart_draws_every_month_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QString>("note");
        // Sixty is the last size that is still drawn month by month, so there is no note.
        QTest::newRow("60 months") << 60 << 60 << QString();
        // The 75 months from March 2018 are 10 in 2018, 60 in 2019 to 2023 and 5 in 2024, which
        // makes 7 yearly groups.
        QTest::newRow("75 months") << 75 << 7 << QStringLiteral("（共75个月，按年合计）");
    }
    void month_chart_draws_every_month()
    {
        QFETCH(int, months);
        QFETCH(int, drawn);
        QFETCH(QString, note);
        int month_dimension = -1;
        for (int i = 0; i < statistics_dimensions().size(); ++i)
            if (statistics_dimensions().at(i).item == QStringLiteral("按年月统计"))
                month_dimension = i;
        QVERIFY(month_dimension >= 0);
        // From March 2018 on; the smallest months come first, where a cut
        // by size would take them.
        QList<StatisticsRow> rows;
        // Month i carries i + 1 manuscripts and ten times that amount, so a lost or doubled month
        // changes the sums checked below.
        qint64 count = 0;
        for (int i = 0; i < months; ++i) {
            const QDate d = QDate(2018, 3, 1).addMonths(i);
            rows << StatisticsRow{d.toString(QStringLiteral("yyyyMM")), i + 1, 10.0 * (i + 1)};
            count += i + 1;
        }
        QString said;
        const QList<StatisticsRow> groups =
            chart_groups(rows, month_dimension, StatisticsKind::Profit, false, 60, &said);
        QCOMPARE(groups.size(), qsizetype(drawn));
        QCOMPARE(said, note);
        qint64 drawn_count = 0;
        double drawn_amount = 0;
        for (int i = 0; i < groups.size(); ++i) {
            drawn_count += groups.at(i).count;
            drawn_amount += groups.at(i).amount;
            // Labels are yyyyMM or yyyy, where text order equals time order, so comparing strings
            // is enough.
            if (i > 0)
                QVERIFY(groups.at(i - 1).label < groups.at(i).label);
        }
        QCOMPARE(drawn_count, count);
        QCOMPARE(drawn_amount, 10.0 * count);
        if (months > 60) {
            QCOMPARE(groups.first().label, QStringLiteral("2018"));
            // March to December 2018 are the first ten months: 1 + 2 + ... + 10 = 55.
            QCOMPARE(groups.first().count, qint64(1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10));
        }
        // Any other dimension draws its largest groups and names the rest.
        const QList<StatisticsRow> authors = chart_groups(rows, 0, StatisticsKind::Profit, false, 30, &said);
        // Both data rows exceed the limit of 30, so 29 groups remain: the collected slice is taken
        // off and described in the text, which replaces the earlier note.
        QCOMPARE(authors.size(), qsizetype(std::min(months, 29 + (months <= 30 ? 1 : 0))));
        QCOMPARE(said.isEmpty(), months <= 30);
    }

    void pie_caption()
    {
        // The kind chooses the wording for the amount, and the number is printed without padding
        // zeros.
        QCOMPARE(pie_slice_caption(StatisticsKind::Profit, {QStringLiteral("王"), 2, 150.5}),
                 QStringLiteral("王:文章共2篇，利润合计为：150.5"));
        QCOMPARE(pie_slice_caption(StatisticsKind::Daily, {QStringLiteral("王"), 2, 800}),
                 QStringLiteral("王:文章共2篇，总金额为：800"));
        QCOMPARE(statistics_query_fields().size(), 20);
    }

    // Manuscripts without a value in the grouped column form one group of
    // their own, "未填写", whether the column is NULL, empty or blank.
    void unfilled_group()
    {
        // A sixth finished row, left without a cooperation type, so its NULL joins that of row
        // 0005.
        QVERIFY(article(QStringLiteral("WG2024030006"), kFinished, QStringLiteral("王"), QStringLiteral("YG0001-甲"),
                        78000, 0, QDateTime(day_, QTime(9, 0))));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [合作类型] = ? WHERE [文章编号] = ?"),
                     {QStringLiteral("代发"), QStringLiteral("WG2024030001")}));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [合作类型] = ? WHERE [文章编号] = ?"),
                     {QString(), QStringLiteral("WG2024030002")}));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [合作类型] = ? WHERE [文章编号] = ?"),
                     {QStringLiteral("  "), QStringLiteral("WG2024020003")}));
        StatisticsRequest r;
        r.kind = StatisticsKind::Profit;
        r.dimension = dimension(QStringLiteral("按合作类型统计"));
        const StatisticsResult s = run_statistics(db(), r);
        // The table is restored before the result is checked, because a failing check leaves the
        // function at once and would leave the extra row behind for later tests. The result is
        // already held in s.
        QVERIFY(
            exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {QStringLiteral("WG2024030006")}));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [合作类型] = NULL")));
        QVERIFY2(s.ok, qPrintable(s.message));
        // NULL (0005, 0006), empty (0002) and blank (0003) are one group.
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows.at(0).label, kUnfilledGroup);
        QCOMPARE(s.rows.at(0).count, 4);
        // The unfinished row 0004 has no cooperation type either, but the status filter keeps it
        // out of the sum.
        QCOMPARE(s.rows.at(0).amount, 78000 + 50.5 + 400 - 30);
        QCOMPARE(s.rows.at(1).label, QStringLiteral("代发"));
        QCOMPARE(s.rows.at(1).count, 1);
        QCOMPARE(s.rows.at(1).amount, 100.0);
        QCOMPARE(s.total_count, 5);
        QCOMPARE(pie_slice_caption(StatisticsKind::Profit, s.rows.at(0)),
                 QStringLiteral("未填写:文章共4篇，利润合计为：78420.5"));
    }

    // Fixed colours, well apart, none near the white background; pie
    // neighbours differ even past the palette's end.
    void palette()
    {
        const QList<QColor> &p = chart_palette();
        QVERIFY(p.size() >= 12);
        // A colour distance weighted for the eye: green counts most, and the weights of red and
        // blue shift with the mean red of the pair. Black to white gives about 765, so the limit
        // of 90 used below is roughly an eighth of the full range.
        auto distance = [](const QColor &a, const QColor &b) {
            const double r = (a.red() + b.red()) / 2.0;
            const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
            return std::sqrt((2 + r / 256) * dr * dr + 4 * dg * dg + (2 + (255 - r) / 256) * db * db);
        };
        for (int i = 0; i < p.size(); ++i) {
            // Lightness runs from 0 to 255 for white, so the bound keeps slices visible on a white
            // background.
            QVERIFY2(p.at(i).lightness() < 200, qPrintable(p.at(i).name()));
            for (int j = i + 1; j < p.size(); ++j)
                QVERIFY2(distance(p.at(i), p.at(j)) > 90, qPrintable(p.at(i).name() + p.at(j).name()));
        }
        QCOMPARE(chart_series_colour(0), p.at(0));
        QCOMPARE(chart_series_colour(1), p.at(1));
        // The sizes just past one and two rounds of the palette are the hard ones: plain cycling
        // would give the last slice the first colour again, and in a circle those two touch.
        for (int n : {1, 2, 3, int(p.size()), int(p.size()) + 1, 2 * int(p.size()) + 1}) {
            const QList<QColor> slices = pie_slice_colours(n);
            QCOMPARE(slices.size(), n);
            for (int i = 0; i + 1 < n; ++i)
                QVERIFY(slices.at(i) != slices.at(i + 1));
            // The last slice borders the first. With two slices the loop has already compared
            // them, and with one they are the same slice.
            if (n > 2)
                QVERIFY2(slices.last() != slices.first(), qPrintable(QString::number(n)));
        }
        // Every slice of a pie within the palette's size has a colour of its own.
        QSet<QRgb> distinct;
        for (const QColor &c : pie_slice_colours(int(p.size())))
            distinct.insert(c.rgb());
        QCOMPARE(distinct.size(), p.size());
    }
};

// Runs without a GUI application or a display; the colours tested here are plain values and
// nothing is drawn.
QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
