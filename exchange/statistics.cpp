/*
 * Groups the manuscript table by one chosen dimension, with a count and an amount sum for each
 * group, and shapes the resulting rows for a grid, a bar axis and a pie. A request carries a
 * dimension index, a kind and a mode; build_statistics_query turns it into SQL with bound values,
 * and run_statistics checks column rights first, then runs that SQL and merges blank groups. The
 * chart helpers below work on the finished rows alone and need no database. Both halves lean on
 * the fixed dimension and text tables, and the month chart also relies on the order the SQL gives.
 */
#include "exchange/statistics.h"

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace manudesk {

namespace {
const QString kQueryFailed = QStringLiteral("统计查询失败：%1");
// Bound as the value compared with 处理情况, so it has to equal the stored status text exactly.
const QString kFinished = QStringLiteral("已完结稿件");
} // namespace

// The position in this list is the dimension index that requests and chart_groups use, so
// reordering entries changes what an index means. An empty column marks a computed group; its
// header then selects the expression in group_expression, so renaming such a header changes
// behaviour as well as the title.
const QList<StatisticsDimension> &statistics_dimensions()
{
    static const QList<StatisticsDimension> dims = {
        {QStringLiteral("按推荐人统计"), QStringLiteral("推荐人"), QStringLiteral("推荐人"),
         QStringLiteral("推荐人荐稿利润情况统计"), QStringLiteral("推荐人荐稿情况统计"), false},
        {QStringLiteral("按收稿人统计"), QStringLiteral("收稿人"), QStringLiteral("收稿人"),
         QStringLiteral("收稿人收稿利润情况统计"), QStringLiteral("收稿人收稿情况统计"), false},
        {QStringLiteral("按发表刊物统计"), QStringLiteral("发表刊物"), QStringLiteral("发表刊物"),
         QStringLiteral("发表刊物刊文利润情况统计"), QStringLiteral("发表刊物刊文情况统计"), false},
        {QStringLiteral("按年月统计"),
         {},
         QStringLiteral("年月"),
         QStringLiteral("各年月文章利润情况统计"),
         QStringLiteral("各年月文章情况统计"),
         true},
        {QStringLiteral("按年度统计"),
         {},
         QStringLiteral("年度"),
         QStringLiteral("年度文章利润情况统计"),
         QStringLiteral("年度文章情况统计"),
         true},
        {QStringLiteral("按合作类型统计"), QStringLiteral("合作类型"), QStringLiteral("合作类型"),
         QStringLiteral("合作类型文章利润情况统计"), QStringLiteral("合作类型文章情况统计"), false},
        {QStringLiteral("按省市统计"),
         {},
         QStringLiteral("省市"),
         QStringLiteral("各省市文章利润情况统计"),
         QStringLiteral("各省市文章情况统计"),
         false},
        {QStringLiteral("按作者名统计"), QStringLiteral("作者姓名"), QStringLiteral("作者姓名"),
         QStringLiteral("作者文章利润情况统计"), QStringLiteral("作者文章情况统计"), false},
    };
    return dims;
}

// Besides filling a choice list, this is the list build_statistics_query checks a keyword field
// against before the name goes into the SQL text.
const QStringList &statistics_query_fields()
{
    static const QStringList fields = {
        QStringLiteral("文章编号"),     QStringLiteral("作者姓名"),    QStringLiteral("作者通联"),
        QStringLiteral("发表刊物"),     QStringLiteral("文章标题"),    QStringLiteral("推荐人"),
        QStringLiteral("收稿人"),       QStringLiteral("合作类型"),    QStringLiteral("寄刊地址"),
        QStringLiteral("作者单位"),     QStringLiteral("联系电话"),    QStringLiteral("期刊联系人"),
        QStringLiteral("寄刊地址"),     QStringLiteral("安排刊期"),    QStringLiteral("代写稿人"),
        QStringLiteral("审稿人"),       QStringLiteral("审稿意见"),    QStringLiteral("文章备注"),
        QStringLiteral("财务收入状态"), QStringLiteral("财务支出状态")};
    return fields;
}

// These are more than captions: the amount column goes into SUM and the masking check, and the
// count and amount headers become column aliases in the query.
const StatisticsTexts &statistics_texts(StatisticsKind kind)
{
    static const StatisticsTexts profit = {QStringLiteral("数据统计分析--只统计标注为“已完结稿件”的记录"),
                                           QStringLiteral("文章数量"),
                                           QStringLiteral("利润合计"),
                                           QStringLiteral("文章利润"),
                                           QStringLiteral("文章数量"),
                                           QStringLiteral("净利润值"),
                                           QStringLiteral("篇，利润合计为：")};
    static const StatisticsTexts daily = {QStringLiteral("日常征稿统计(默认显示收稿人当日情况)"),
                                          QStringLiteral("文章数"),
                                          QStringLiteral("总金额"),
                                          QStringLiteral("实收款合计"),
                                          QStringLiteral("文章数"),
                                          QStringLiteral("总金额"),
                                          QStringLiteral("篇，总金额为：")};
    return kind == StatisticsKind::Profit ? profit : daily;
}

// Gives the stored columns a group is derived from, for the rights check in run_statistics. It has
// to stay in step with group_expression: year and month are cut out of 文章编号, so they depend on the
// right to see that column.
QStringList statistics_dimension_columns(const StatisticsDimension &dim)
{
    if (!dim.column.isEmpty())
        return {dim.column};
    if (dim.header == u"年月" || dim.header == u"年度")
        return {QStringLiteral("文章编号")};
    return {QStringLiteral("所属省份"), QStringLiteral("所属市县")};
}

namespace {

// The group expression of a dimension in the connection's dialect.
QString group_expression(const QSqlDatabase &db, const StatisticsDimension &dim)
{
    // NULL and empty fall into one group, shown as "未填写".
    if (!dim.column.isEmpty())
        return QStringLiteral("COALESCE(%1,'')").arg(quote_identifier(dim.column));
    // Takes six characters from the third one on: a number such as "AB202403017" gives "202403".
    // The year case below takes four and gives "2024".
    if (dim.header == u"年月")
        return QStringLiteral("SUBSTRING([文章编号],3,6)");
    if (dim.header == u"年度")
        return QStringLiteral("SUBSTRING([文章编号],3,4)");
    // SQLite joins text with ||, while + there would add the two values as numbers. Each half gets
    // its own COALESCE because joining with a NULL would lose the other half too.
    const QString concat =
        dialect_of(db).kind() == DatabaseKind::Sqlite ? QStringLiteral(" || ") : QStringLiteral(" + ");
    return QStringLiteral("COALESCE([所属省份],'')") + concat + QStringLiteral("COALESCE([所属市县],'')");
}

} // namespace

StatisticsQuery build_statistics_query(const QSqlDatabase &db, const StatisticsRequest &request)
{
    StatisticsQuery q;
    const QList<StatisticsDimension> &dims = statistics_dimensions();
    // An index out of range is pulled to the nearest end. run_statistics clamps the same way, so
    // the headers and the SQL describe the same dimension.
    const StatisticsDimension &dim = dims.at(std::clamp(request.dimension, 0, int(dims.size()) - 1));
    const StatisticsTexts &texts = statistics_texts(request.kind);
    const QString group = group_expression(db, dim);
    const QString sum = QStringLiteral("SUM(%1)").arg(quote_identifier(texts.amount_column));

    // Each condition is appended together with its values, because the placeholders are filled by
    // position; adding one without the other would shift all later values.
    QStringList conditions;
    if (request.kind == StatisticsKind::Profit) {
        conditions << QStringLiteral("[处理情况] = ?");
        q.params << kFinished;
    }
    const bool period = request.mode == StatisticsMode::Period || request.mode == StatisticsMode::PeriodAndKeyword;
    const bool keyword = request.mode == StatisticsMode::Keyword || request.mode == StatisticsMode::PeriodAndKeyword;
    if (period) {
        // Both ends are inclusive and cover whole days: with start and end on the same date the
        // range runs from 00:00:00 to 23:59:59 of that day.
        conditions << QStringLiteral("[登记时间] >= ? AND [登记时间] <= ?");
        q.params << dialect_of(db).bind_date(QDateTime(request.start, QTime(0, 0, 0)))
                 << dialect_of(db).bind_date(QDateTime(request.end, QTime(23, 59, 59)));
    }
    // A column name can't be bound as a value, so it must be in the fixed list and known to the
    // table; otherwise the author name is searched instead.
    if (keyword) {
        // The searched column is one of the combo's items, never free text.
        const QString field = statistics_query_fields().contains(request.field)
                                   && is_known_column(QStringLiteral("文章信息表"), request.field)
                                ? request.field
                                : QStringLiteral("作者姓名");
        const SqlPart part = contains_search(quote_identifier(field), request.keyword, SearchWord::Escaped, db);
        conditions << part.sql;
        q.params += part.params;
    }
    // run_statistics reads the three columns by position: label, count, amount. COALESCE turns the
    // sum of a group with only NULL amounts into 0. Passing all texts in one arg call keeps a
    // percent sign in one of them from being taken for a later place marker.
    q.sql = QStringLiteral("SELECT %1 AS %2, COUNT([文章编号]) AS %3, COALESCE(%4,0) AS %5 FROM [文章信息表]")
                .arg(group, quote_identifier(dim.header), quote_identifier(texts.count_header), sum,
                     quote_identifier(texts.amount_header));
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    q.sql += QStringLiteral(" GROUP BY ") + group;
    // Year and month groups are fixed-width digits, so text order is time order, which
    // chart_groups needs to add up neighbouring months. Other groups come largest sum first, with
    // the group itself settling ties.
    if (dim.ordered_by_group)
        q.sql += QStringLiteral(" ORDER BY %1 ASC").arg(group);
    else
        q.sql += QStringLiteral(" ORDER BY %1 DESC, %2 ASC").arg(sum, group);
    return q;
}

StatisticsResult run_statistics(const QSqlDatabase &db, const StatisticsRequest &request)
{
    StatisticsResult result;
    const QList<StatisticsDimension> &dims = statistics_dimensions();
    const StatisticsDimension &dim = dims.at(std::clamp(request.dimension, 0, int(dims.size()) - 1));
    const StatisticsTexts &texts = statistics_texts(request.kind);
    result.headers = {dim.header, texts.count_header, texts.amount_header};
    result.chart_title = request.kind == StatisticsKind::Profit ? dim.profit_title : dim.daily_title;
    // The reference points into the static list, so the pointer difference is the clamped index,
    // not the raw one from the request.
    result.dimension = int(&dim - dims.constData());
    // Groups and keyword fields the user may not see are refused, never shown.
    const bool keyword = request.mode == StatisticsMode::Keyword || request.mode == StatisticsMode::PeriodAndKeyword;
    // The comparison is with the full list, so a group made of two columns, such as province and
    // city, is refused even if only one of them drops out.
    if (unmasked_columns(statistics_dimension_columns(dim)) != statistics_dimension_columns(dim)
        || (keyword && is_column_masked(request.field))) {
        result.message = kFieldNotAllowed;
        return result;
    }
    result.amounts_masked = is_column_masked(texts.amount_column);
    const StatisticsQuery query = build_statistics_query(db, request);
    Sql q(db);
    if (!q.exec(query.sql, query.params)) {
        SharedDatabase::note_error(q.error());
        result.message = kQueryFailed.arg(q.error_text());
        return result;
    }
    // Labels must be unique: a chart axis drops a repeated or empty category
    // and shifts every later label. Blank groups merge under "未填写".
    QHash<QString, int> by_label;
    bool merged = false;
    while (q.next()) {
        StatisticsRow row;
        row.label = q.value(0).toString();
        // NULL, empty and blank-only values can arrive as separate SQL groups; they all get the
        // same label here and meet in the merge below.
        if (row.label.trimmed().isEmpty())
            row.label = kUnfilledGroup;
        row.count = q.value(1).toLongLong();
        row.amount = result.amounts_masked ? 0.0 : q.value(2).toDouble();
        // Totals are added before the merge check, so a row folded into an earlier one still
        // counts, exactly once.
        result.total_count += row.count;
        result.total_amount += row.amount;
        // The map holds positions in result.rows rather than pointers, which stay valid while the
        // list grows.
        const auto it = by_label.constFind(row.label);
        if (it != by_label.constEnd()) {
            result.rows[it.value()].count += row.count;
            result.rows[it.value()].amount += row.amount;
            merged = true;
            continue;
        }
        by_label.insert(row.label, int(result.rows.size()));
        result.rows << row;
    }
    // Merging can lift a row above its neighbours: 100, blank 60 and blank 50 become 100 and 110,
    // so 110 must move up. The stable sort keeps the SQL order among equal amounts. Time groups
    // stay in time order.
    if (merged && !dim.ordered_by_group) {
        std::stable_sort(result.rows.begin(), result.rows.end(),
                         [](const StatisticsRow &a, const StatisticsRow &b) { return a.amount > b.amount; });
    }
    result.ok = true;
    return result;
}

namespace {
// The smallest of 1, 2, 5 times a power of ten at or above v (v > 0).
double round_step(double v)
{
    // For 240 the power is 100; 100 and 200 are too small, so the step is 500. The factor 10
    // covers values such as 730, which gives 1000. The small tolerance keeps a rounding error from
    // pushing an exact fit to the next step.
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= v - 1e-9 * power)
            return m * power;
    return 10 * power;
}
} // namespace

// Counts and amounts share one axis, and zero is always on it because both ends start there.
// Amounts 730 and -120 with small counts give 850 / 5 = 170, so step 200, ends -200 and 800, and 6
// ticks.
AxisRange statistics_axis_range(const QList<StatisticsRow> &rows)
{
    double hi = 0;
    double lo = 0;
    for (const StatisticsRow &r : rows) {
        hi = std::max({hi, r.amount, double(r.count)});
        lo = std::min(lo, r.amount);
    }
    // With no rows, or nothing but zeros, the span would be 0 and round_step would take the
    // logarithm of 0. A top of 1 gives step 0.2 instead.
    if (hi <= 0 && lo >= 0)
        hi = 1;
    // About five intervals between the ends.
    AxisRange range;
    range.step = round_step((hi - lo) / 5);
    // Ends are whole multiples of the step. The 1e-9 keeps a quotient that is a hair past a whole
    // number from adding an empty interval.
    range.min = lo < 0 ? std::floor(lo / range.step + 1e-9) * range.step : 0.0;
    range.max = std::ceil(hi / range.step - 1e-9) * range.step;
    if (range.max <= range.min)
        range.max = range.min + range.step;
    // Ticks include both ends, hence one more than the number of intervals.
    range.ticks = int(std::lround((range.max - range.min) / range.step)) + 1;
    return range;
}

// Shares 5, 40, 10, 30 with three slices keep 40 and 30 in their original order, and the rest
// become one last row of 15. Lists that already fit, or a limit below 2, come back unchanged.
QList<StatisticsRow> pie_groups(const QList<StatisticsRow> &rows, bool by_count, int max_slices)
{
    if (max_slices < 2 || rows.size() <= max_slices)
        return rows;
    // A negative amount can't be a slice, so it ranks as 0. The merged row still adds the real
    // amounts, so the overall sum is unchanged.
    auto share = [by_count](const StatisticsRow &r) { return by_count ? double(r.count) : std::max(0.0, r.amount); };
    QList<qsizetype> order(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[i] = i;
    // The largest shares, kept in the order the grid shows them.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return share(rows.at(a)) > share(rows.at(b)); });
    QList<qsizetype> kept(order.begin(), order.begin() + (max_slices - 1));
    std::sort(kept.begin(), kept.end());
    QList<StatisticsRow> out;
    out.reserve(max_slices);
    for (qsizetype i : kept)
        out << rows.at(i);
    StatisticsRow other{kOtherGroups, 0, 0.0};
    for (auto it = order.begin() + (max_slices - 1); it != order.end(); ++it) {
        other.count += rows.at(*it).count;
        other.amount += rows.at(*it).amount;
    }
    out << other;
    return out;
}

// Expects groups as pie_groups returned them and removes the merged last row, describing it in the
// note instead. Fewer groups than before is the sign that such a row exists; with equal sizes the
// last row is a real group and stays.
QString take_other_groups(QList<StatisticsRow> &groups, qsizetype all_groups, StatisticsKind kind, bool amount_masked)
{
    if (groups.isEmpty() || groups.size() >= all_groups)
        return {};
    // Must come before the subtraction below: with 20 groups cut to 8, 7 remain after this and the
    // note correctly says 13 are not drawn.
    const StatisticsRow other = groups.takeLast();
    QString note = QStringLiteral("（另有%1组未画出：文章共%2").arg(all_groups - groups.size()).arg(other.count);
    if (amount_masked)
        note += QStringLiteral("篇");
    else
        note += statistics_texts(kind).pie_caption_end + money_text(other.amount);
    return note + QStringLiteral("）");
}

QList<StatisticsRow> chart_groups(const QList<StatisticsRow> &rows, int dimension, StatisticsKind kind,
                                  bool amount_masked, int max_groups, QString *note)
{
    note->clear();
    const QList<StatisticsDimension> &dims = statistics_dimensions();
    const bool months = dimension >= 0 && dimension < dims.size() && dims.at(dimension).header == u"年月";
    if (!months) {
        // Masked amounts are all 0 and can't rank anything, so the groups are then chosen by
        // count.
        QList<StatisticsRow> groups = pie_groups(rows, amount_masked, max_groups);
        *note = take_other_groups(groups, rows.size(), kind, amount_masked);
        return groups;
    }
    if (rows.size() <= max_groups)
        return rows;
    // "yyyyMM" groups, oldest first: a year is the months that share its first four characters.
    QList<StatisticsRow> years;
    // Only the last year is compared, so months of a year must be adjacent: 202311, 202312, 202401
    // give 2023 and 2024.
    for (const StatisticsRow &r : rows) {
        const QString year = r.label.left(4);
        if (years.isEmpty() || years.last().label != year)
            years.append({year, 0, 0.0});
        years.last().count += r.count;
        years.last().amount += r.amount;
    }
    *note = QStringLiteral("（共%1个月，按年合计）").arg(rows.size());
    return years;
}

// Multiplies the step by ten until it is whole: 0.05 takes two rounds and gives "%.2f", 200 takes
// none and gives "%.0f". The limit of 7 ends the loop for steps that never come out whole.
QString statistics_axis_label_format(const AxisRange &range)
{
    int decimals = 0;
    for (double step = range.step; decimals < 7 && std::fabs(step - std::round(step)) > 1e-9; step *= 10)
        ++decimals;
    return QStringLiteral("%.%1f").arg(decimals);
}

// The caption end from statistics_texts already holds the unit after the count and the lead-in to
// the amount, so only the amount, or its masked text, follows it.
QString pie_slice_caption(StatisticsKind kind, const StatisticsRow &row, bool amount_masked)
{
    return row.label + QStringLiteral(":文章共") + QString::number(row.count) + statistics_texts(kind).pie_caption_end
         + (amount_masked ? kMaskedText : money_text(row.amount));
}

} // namespace manudesk
