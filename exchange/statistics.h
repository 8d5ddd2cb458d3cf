#pragma once
// Manuscripts counted in groups: the profit statistics of finished
// manuscripts and the daily intake statistics, with the figures the grid and
// the bar, pie and curve charts show.

#include "engine/outcome.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace manudesk {

enum class StatisticsKind { Profit, Daily };

// 0 no condition, 1 keyword, 2 period, 3 period and keyword.
enum class StatisticsMode { None = 0, Keyword = 1, Period = 2, PeriodAndKeyword = 3 };

struct StatisticsDimension {
    QString item;   // text of the dimension combo
    QString column; // grouped column; empty for the computed groups
    QString header; // the first result column's name
    QString profit_title;
    QString daily_title;
    bool ordered_by_group = false; // year-month and year: oldest first
};
// The 8 dimensions in combo order.
const QList<StatisticsDimension> &statistics_dimensions();
// The 20 items of the keyword field combo (one of them twice).
const QStringList &statistics_query_fields();
// The dimension's grouped columns (the computed groups included).
QStringList statistics_dimension_columns(const StatisticsDimension &dim);
// The group of the manuscripts whose grouped column is empty or NULL.
inline const QString kUnfilledGroup = QStringLiteral("未填写");

// What differs between the two windows.
struct StatisticsTexts {
    QString window_title;
    QString count_header;  // "文章数量" / "文章数"
    QString amount_header; // "利润合计" / "总金额"
    QString amount_column; // summed column
    QString count_series;  // bar and curve series names
    QString amount_series;
    QString pie_caption_end; // "篇，利润合计为：" / "篇，总金额为："
};
const StatisticsTexts &statistics_texts(StatisticsKind kind);

struct StatisticsRequest {
    StatisticsKind kind = StatisticsKind::Profit;
    int dimension = 0;
    StatisticsMode mode = StatisticsMode::None;
    QString field = QStringLiteral("作者姓名"); // column searched by the keyword
    QString keyword;                            // as typed; matched literally
    QDate start;
    QDate end;
};

struct StatisticsRow {
    QString label;
    qint64 count = 0;
    double amount = 0.0;
};

struct StatisticsResult : Outcome {
    QStringList headers; // group, count, amount
    QList<StatisticsRow> rows;
    qint64 total_count = 0;
    double total_amount = 0.0;
    QString chart_title;
    int dimension = 0; // the dimension the rows are grouped by
    // The summed column is masked for the user: amounts stay 0 and show as "***".
    bool amounts_masked = false;
};

// The statement and its parameters (for the tests and the window alike).
struct StatisticsQuery {
    QString sql;
    QVariantList params;
};
StatisticsQuery build_statistics_query(const QSqlDatabase &db, const StatisticsRequest &request);
// A group or keyword column masked for the signed-in user is refused
// (rights.h); a masked summed column leaves the amounts out.
StatisticsResult run_statistics(const QSqlDatabase &db, const StatisticsRequest &request);

// Value-axis range of the bar and curve charts: from 0 (or below the
// smallest negative amount) to at or above the largest value shown (counts
// and amounts), both multiples of a round tick step (1, 2 or 5 times a power
// of ten), so every tick label is a round figure.
struct AxisRange {
    double min = 0.0;
    double max = 1.0;
    double step = 0.2;
    int ticks = 6; // labels from min to max, step apart
};
AxisRange statistics_axis_range(const QList<StatisticsRow> &rows);

// The groups a chart shows: the `max_slices` - 1 largest shares as they are
// and the rest summed up as one "其他" slice; a pie with thousands of
// slices or bars can be neither drawn nor read.
inline const QString kOtherGroups = QStringLiteral("其他");
QList<StatisticsRow> pie_groups(const QList<StatisticsRow> &rows, bool by_count, int max_slices = 30);

// Takes the summed-up "其他" group off `groups` (made by pie_groups from
// `all_groups` groups) and says what it holds, for the chart's title: drawn,
// it would flatten every other bar or slice. Empty when nothing was summed.
// The groups the bar and curve charts draw, and in *note what the title
// adds. Months (按年月统计) are a time line: every month is drawn, in order;
// past `max_groups` months they are drawn summed by year and the note says
// so. Other dimensions draw their largest groups (pie_groups), the note
// saying what the rest hold.
QList<StatisticsRow> chart_groups(const QList<StatisticsRow> &rows, int dimension, StatisticsKind kind,
                                  bool amount_masked, int max_groups, QString *note);
QString take_other_groups(QList<StatisticsRow> &groups, qsizetype all_groups, StatisticsKind kind,
                          bool amount_masked = false);

// The value axis's label format for `range`: plain digits, with the
// decimals its step needs ("1500000", never "1.5e+06").
QString statistics_axis_label_format(const AxisRange &range);

// The pie slice caption: group ":文章共" count + the window's ending + amount.
QString pie_slice_caption(StatisticsKind kind, const StatisticsRow &row, bool amount_masked = false);

} // namespace manudesk
