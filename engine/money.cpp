/*
 * Turns manuscript amounts between doubles and display text, recomputes a manuscript's stored
 * totals and statuses from its detail and task rows, and decides what the money and settlement
 * buttons may do. A recomputation flows one way: one SELECT yields the amounts due and the sums,
 * settle_values applies the rules without touching the database, and one or two UPDATEs store the
 * result, all inside one transaction. Column tables generate both the SQL text and the parameter
 * lists, so their order ties placeholders to values. The buttons check rights first, then either
 * filter the ticked numbers by category or run the recomputation over them as a batch.
 */
#include "engine/money.h"

#include "engine/columns.h"
#include "engine/stored_state.h"

#include "engine/typed_values.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"

#include <QHash>
#include <QSet>

#include <charconv>
#include <cmath>

namespace manudesk {

namespace {
// Fixed notation, shortest digits that read back as `value` (no exponent).
QString fixed_shortest(double value)
{
    // 1e308 needs ~310 chars.
    char buffer[400];
    // to_chars writes no terminating zero, so the length of the text comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // This fallback may produce an exponent, unlike the normal path.
    if (result.ec != std::errc())
        return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}
} // namespace

// Works in two roundings: first to 15 significant digits through a text round trip, then to 7
// decimals if more are left. The first alone turns 0.30000000000000004 into "0.3"; the second is
// needed where a subtraction has left a larger relative error.
QString money_text(double value)
{
    // Infinity and NaN have no plain decimal form, so they show as zero.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // At most 15 significant digits: that drops the binary tail of a sum
    // (0.1 + 0.2) and of a large amount (123456789012.345).
    char rounded[64];
    const auto r = std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::general, 15);
    double shown = value;
    // Reading the rounded text back gives the double nearest to it, whose shortest form has no
    // binary tail. If the conversion fails, the unrounded value is shown.
    if (r.ec == std::errc())
        std::from_chars(rounded, r.ptr, shown);
    QString text = fixed_shortest(shown);
    // Two amounts within the tolerance are equal, so no more than 7
    // decimals: a difference such as 100.1 - 100 keeps a residue at 15
    // digits ("0.0999999999999943") that the 7th decimal rounds away. With
    // more than 7 decimals the integer part has at most 7 digits, where the
    // double rounds to 7 decimals exactly.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > 7) {
        char buffer[64];
        const auto f = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, 7);
        if (f.ec == std::errc()) {
            text = QString::fromLatin1(buffer, int(f.ptr - buffer));
            // With 7 decimals requested the text has a point, so the loop stops there and cannot
            // eat zeros of the integer part: 100.00000001 becomes "100.0000000", then "100.", and
            // the next step drops the point to give "100".
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // The sign survives rounding: -0.00000004 becomes "-0.0000000", is stripped to "-0", and is
    // turned into "0" here.
    if (text == QLatin1String("-0") || text == QLatin1String("0"))
        return QStringLiteral("0"); // also -0 and values that round to it
    return text;
}

// Skips both roundings of money_text, so 0.1 + 0.2 gives "0.30000000000000004". Negative zero
// equals 0 and loses its sign; a value that is not finite becomes "0" and does not read back.
QString money_exact_text(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    return fixed_shortest(value);
}

QString shown_value_text(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // The choice goes by the type held in the variant, not by the column: an amount that arrives
    // as an integer or as text is passed through unrounded.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return money_text(value.toDouble());
    return value.toString();
}

double money_from_box(const QString &text, double shown)
{
    // The comparison is on text, so a stored 0.30000000000000004 shown as "0.3" comes back in
    // full, while a typed "0.30" is parsed as a new amount. Without the finite check, a NaN shown
    // as "0" would match its own box text and be handed back as NaN.
    if (std::isfinite(shown) && text.trimmed() == money_text(shown))
        return shown;
    return money_from_text(text);
}

double money_from_text(const QString &text)
{
    return number_from_text(text);
}

// ---------------------------------------------------------------------------

const std::array<MoneyCategory, 6> &money_categories()
{
    // Entries must stand in the order of the MoneyKind values, because money_category uses the
    // kind as the index. Only receipts carry a status column; the empty one in the other entries
    // makes the selectors compare owed with paid.
    static const std::array<MoneyCategory, 6> table = {{
        {MoneyKind::Receipt, QStringLiteral("收款"), QStringLiteral("代写代发费"), QStringLiteral("应收款合计"),
         QStringLiteral("实收款合计"), true, QStringLiteral("财务收入状态")},
        {MoneyKind::PageFee,
         QStringLiteral("版费支出"),
         QStringLiteral("版面费"),
         QStringLiteral("应交版面费"),
         QStringLiteral("实交版面费"),
         false,
         {}},
        {MoneyKind::WritingFee,
         QStringLiteral("写费支出"),
         QStringLiteral("代写费"),
         QStringLiteral("应交代写费"),
         QStringLiteral("实交代写费"),
         false,
         {}},
        {MoneyKind::Refund,
         QStringLiteral("退款"),
         QStringLiteral("退款"),
         QStringLiteral("应退款额"),
         QStringLiteral("实退款额"),
         false,
         {}},
        {MoneyKind::Commission,
         QStringLiteral("提成支出"),
         QStringLiteral("员工提成"),
         QStringLiteral("应付员工提成"),
         QStringLiteral("实付员工提成"),
         false,
         {}},
        {MoneyKind::Other,
         QStringLiteral("其他支出"),
         QStringLiteral("其他费"),
         QStringLiteral("其他应付款"),
         QStringLiteral("其他实付款"),
         false,
         {}},
    }};
    return table;
}

const MoneyCategory &money_category(MoneyKind kind)
{
    // The index is not range-checked, so the kind has to be one of the six enumerators; integers
    // from outside go through money_kind_from_int first.
    return money_categories()[std::size_t(kind)];
}

std::optional<MoneyKind> money_kind_from_int(int value)
{
    // The upper bound is the last MoneyKind value and has to grow with the enum and the table.
    if (value < 0 || value > 5)
        return std::nullopt;
    return MoneyKind(value);
}

// ---------------------------------------------------------------------------

namespace {
// Written as a status by the rules below and compared against in category_open, so both sides must
// keep using this one constant.
const QString kCleared = QStringLiteral("已清账");
const QString kUncleared = QStringLiteral("未清账");
} // namespace

// Pure calculation: nothing is read or written here. The amount due for ghost-writing comes from
// the tasks, the other amounts due from the manuscript. With tasks of 300, page fee 500,
// commission 100 and other 50, 应交款合计 is 950.
SettledArticleMoney settle_values(const ArticleMoneyDue &due, const ArticleMoneySums &s)
{
    SettledArticleMoney out;
    out.实付员工提成 = s.commission_paid;
    out.实收款合计 = s.received;
    out.应交代写费 = s.task_total;
    out.应交款合计 = s.task_total + due.page_fee + due.refund + due.commission + due.other_payable;
    out.实交代写费 = s.writing_paid;
    out.实交版面费 = s.page_paid;
    out.实退款额 = s.refund_paid;
    // A remainder, not a sum of its own: it catches spending under any reason outside the four
    // named ones. Paid out 900 with 300 writing, 500 page and 50 commission leaves 50.
    out.其他实付款 = s.paid_out - s.writing_paid - s.page_paid - s.refund_paid - s.commission_paid;
    out.支出合计 = s.paid_out;
    out.文章利润 = s.received - s.paid_out;

    // A negative sum fits none of the rules: the stored status stays.
    if (!money_outstanding(due.receivable, s.received))
        out.财务收入状态 = kCleared;
    else if (money_is_zero(s.received))
        out.财务收入状态 = QStringLiteral("待收款");
    else if (s.received > kMoneyTolerance)
        out.财务收入状态 = kUncleared;

    // The cleared test comes first, so nothing due and nothing paid counts as 已清账, not 待交款.
    // Against 950 due, paying 0 gives 待交款, 900 gives 未清账 and 950 gives 已清账; a payment sum of -50
    // leaves the status unset.
    if (!money_outstanding(out.应交款合计, s.paid_out))
        out.财务支出状态 = kCleared;
    else if (s.paid_out > kMoneyTolerance)
        out.财务支出状态 = kUncleared;
    else if (money_is_zero(s.paid_out))
        out.财务支出状态 = QStringLiteral("待交款");

    // Has just two outcomes and is therefore always written, unlike the two statuses above. A
    // commission of 0 with nothing paid reads as 已付清.
    out.提成支付状态 =
        money_outstanding(due.commission, s.commission_paid) ? QStringLiteral("未付清") : QStringLiteral("已付清");
    return out;
}

// For a task of 300, a payment of 0 gives 未支付, 100 gives 未清账, 300 gives 已清账 and -20 gives no
// status. A task of amount 0 is cleared without any payment.
std::optional<QString> task_payment_status(double task_amount, double writing_paid)
{
    if (!money_outstanding(task_amount, writing_paid))
        return kCleared;
    if (writing_paid > kMoneyTolerance)
        return kUncleared;
    if (money_is_zero(writing_paid))
        return QStringLiteral("未支付");
    return std::nullopt;
}

namespace {

// The amounts due, as the manuscript stores them.
const Columns<ArticleMoneyDue> &due_columns()
{
    // Used twice: settle_read_sql selects these columns and settle() fills the struct from them,
    // so a field listed here is both read and loaded.
    static const Columns<ArticleMoneyDue> columns = {
        {QStringLiteral("应收款合计"), &ArticleMoneyDue::receivable},
        {QStringLiteral("应交版面费"), &ArticleMoneyDue::page_fee},
        {QStringLiteral("应退款额"), &ArticleMoneyDue::refund},
        {QStringLiteral("应付员工提成"), &ArticleMoneyDue::commission},
        {QStringLiteral("其他应付款"), &ArticleMoneyDue::other_payable},
    };
    return columns;
}

// A sum over the manuscript's rows, read under its own name. A reason sum
// takes its 转账事由 as a parameter.
struct SumColumn {
    // Alias in the SELECT and the key under which settle() looks the sum up; it has to be unique
    // among the selected names.
    QString name;
    double ArticleMoneySums::*member;
    // Empty when the expression has no placeholder. A filled reason must go with exactly one "?"
    // in the expression, or the later parameters shift.
    QString reason;
    QString expression;
};

const QList<SumColumn> &sum_columns()
{
    // The CASE has no ELSE, so rows with another reason yield NULL, which SUM ignores. The order
    // of the list below is also the order in which the reasons are bound.
    const QString paid_for = QStringLiteral("CASE WHEN d.[转账事由] = ? THEN d.[支出] END");
    static const QList<SumColumn> columns = {
        {QStringLiteral("代写费实付"), &ArticleMoneySums::writing_paid, QStringLiteral("代写费"), paid_for},
        {QStringLiteral("版面费实付"), &ArticleMoneySums::page_paid, QStringLiteral("版面费"), paid_for},
        {QStringLiteral("退款实付"), &ArticleMoneySums::refund_paid, QStringLiteral("退款"), paid_for},
        {QStringLiteral("员工提成实付"), &ArticleMoneySums::commission_paid, QStringLiteral("员工提成"), paid_for},
        {QStringLiteral("明细收入合计"), &ArticleMoneySums::received, {}, QStringLiteral("d.[收入]")},
        {QStringLiteral("明细支出合计"), &ArticleMoneySums::paid_out, {}, QStringLiteral("d.[支出]")},
    };
    return columns;
}

const QString kTaskTotal = QStringLiteral("任务金额合计");
const QString kFirstTask = QStringLiteral("首个任务编号");
const QString kFirstTaskAmount = QStringLiteral("首个任务金额");

QString settle_read_sql(const Dialect &dialect)
{
    // Everything the rules need in one read: the amounts due, the detail sums
    // by reason, the task sum and the first task (by 任务编号). Scalar
    // subqueries, not derived tables: SQLite would materialise those into a
    // temporary table on every call. Each value is read by its name.
    const QString named = QStringLiteral("%1 AS %2");
    QStringList select;
    for (const QString &c : column_names(due_columns()))
        select << named.arg(QStringLiteral("m.") + quote_identifier(c), quote_identifier(c));
    for (const SumColumn &c : sum_columns())
        select << named.arg(QStringLiteral("(SELECT SUM(%1) FROM [文稿财务明细表] d WHERE d.[文章编号] = m.[文章编号])")
                                .arg(c.expression),
                            quote_identifier(c.name));
    select << named.arg(QStringLiteral("(SELECT SUM(t.[任务金额]) FROM [代写任务明细表] t "
                                       "WHERE t.[文章编号] = m.[文章编号])"),
                        quote_identifier(kTaskTotal));
    // The "%1" inside the inner SELECT is meant to survive this arg() call, since inserted text is
    // not scanned again; the two arg() calls that follow fill it with the column. Both subqueries
    // share filter and order, so that number and amount describe the same task.
    const QString first_task = QStringLiteral("(%1)").arg(dialect.first_row(QStringLiteral(
        "SELECT t.[%1] FROM [代写任务明细表] t WHERE t.[文章编号] = m.[文章编号] ORDER BY t.[任务编号]")));
    select << named.arg(first_task.arg(QStringLiteral("任务编号")), quote_identifier(kFirstTask))
           << named.arg(first_task.arg(QStringLiteral("任务金额")), quote_identifier(kFirstTaskAmount));
    return QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
         + QStringLiteral(" FROM [文章信息表] m WHERE m.[文章编号] = ?");
}

// The parameters of settle_read_sql: the reasons of the reason sums, then the manuscript.
QVariantList settle_read_params(const QString &article_number)
{
    // Placeholders are positional: the reasons sit in the select list and the number in the
    // closing WHERE. That makes five values: 代写费, 版面费, 退款, 员工提成, then the manuscript number.
    QVariantList params;
    for (const SumColumn &c : sum_columns()) {
        if (!c.reason.isEmpty())
            params << c.reason;
    }
    params << article_number;
    return params;
}

// What the recomputation writes to the manuscript.
const Columns<SettledArticleMoney> &settled_columns()
{
    using S = SettledArticleMoney;
    // The order here fixes both the SET list of settle_write_sql and the values bound in settle().
    // Statuses that may stay open are kept out, because a plain "= ?" would overwrite them with
    // NULL.
    static const Columns<S> columns = {
        {QStringLiteral("实付员工提成"), &S::实付员工提成}, {QStringLiteral("实收款合计"), &S::实收款合计},
        {QStringLiteral("应交代写费"), &S::应交代写费},     {QStringLiteral("应交款合计"), &S::应交款合计},
        {QStringLiteral("实交代写费"), &S::实交代写费},     {QStringLiteral("实交版面费"), &S::实交版面费},
        {QStringLiteral("实退款额"), &S::实退款额},         {QStringLiteral("其他实付款"), &S::其他实付款},
        {QStringLiteral("支出合计"), &S::支出合计},         {QStringLiteral("文章利润"), &S::文章利润},
        {QStringLiteral("提成支付状态"), &S::提成支付状态},
    };
    return columns;
}

// A status the rules may leave open: bound as NULL, it keeps the stored one.
struct KeptStatus {
    QString name;
    std::optional<QString> SettledArticleMoney::*member;
};

const QList<KeptStatus> &kept_statuses()
{
    static const QList<KeptStatus> statuses = {
        {QStringLiteral("财务收入状态"), &SettledArticleMoney::财务收入状态},
        {QStringLiteral("财务支出状态"), &SettledArticleMoney::财务支出状态},
    };
    return statuses;
}

// Expects 14 values in this order: the 11 settled columns, the two kept statuses, the manuscript
// number. settle() walks the same two lists when it builds them.
QString settle_write_sql()
{
    QStringList sets;
    for (const QString &c : column_names(settled_columns()))
        sets << quote_identifier(c) + QStringLiteral(" = ?");
    for (const KeptStatus &k : kept_statuses())
        sets << QStringLiteral("%1 = COALESCE(?, %1)").arg(quote_identifier(k.name));
    return QStringLiteral("UPDATE [文章信息表] SET ") + sets.join(QStringLiteral(", "))
         + QStringLiteral(" WHERE [文章编号] = ?");
}

const QString kSettleTaskSql =
    QStringLiteral("UPDATE [代写任务明细表] SET [结款状态] = ? WHERE [文章编号] = ? AND [任务编号] = ?");

// An unset status has to be bound as a real NULL of string type. An empty string would pass
// through COALESCE and erase the stored status.
QVariant optional_text(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

} // namespace

struct ArticleMoneySettler::Private {
    QSqlDatabase db;
    // Prepared once and run for every manuscript.
    Sql read, write, task;
    // Set only after all three statements are ready; after a failure the next settle() call
    // prepares them all again.
    bool prepared = false;

    explicit Private(const QSqlDatabase &d) : db(d), read(d), write(d), task(d) {}

    Outcome failed(Sql &q) { return Outcome::failure(q.error_text()); }

    // Runs on the first settle(), not in the constructor, so that a prepare error can be returned
    // as an Outcome.
    Outcome prepare()
    {
        if (prepared)
            return Outcome::success();
        if (!read.prepare(settle_read_sql(dialect_of(db))))
            return failed(read);
        if (!write.prepare(settle_write_sql()))
            return failed(write);
        if (!task.prepare(kSettleTaskSql))
            return failed(task);
        prepared = true;
        return Outcome::success();
    }
};

ArticleMoneySettler::ArticleMoneySettler(const QSqlDatabase &db) : d(std::make_unique<Private>(db))
{
}

ArticleMoneySettler::~ArticleMoneySettler() = default;

// Reads, computes and writes one manuscript inside its own Transaction. Each error return leaves
// before the commit. The statements stay prepared for the next call, so many numbers can be run
// through one settler.
Outcome ArticleMoneySettler::settle(const QString &article_number, QStringList *missing)
{
    QString error;
    Transaction tx(d->db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    if (Outcome ready = d->prepare(); !ready)
        return ready;

    Sql &read = d->read;
    if (!read.run(settle_read_params(article_number)))
        return d->failed(read);
    // The SELECT is driven by the manuscript row itself, with sums as subqueries, so no row means
    // the manuscript does not exist; one without tasks or detail rows still yields a row.
    if (!read.next()) {
        read.finish();
        if (missing) {
            // Nothing to recompute and nothing written: the caller's unit goes on.
            if (!missing->contains(article_number))
                *missing << article_number;
            // Committing, though nothing was written, ends this unit as a success; a rollback here
            // is what the failing path below uses to take the caller's work down with it.
            if (!tx.commit(&error))
                return Outcome::failure(error);
            return Outcome::success();
        }
        // No such manuscript: whatever the caller wrote under its number
        // belongs to no manuscript, so the caller's unit fails.
        tx.rollback();
        return Outcome::failure(stored_texts::kArticleGone);
    }

    // The values are copied out before finish() closes the result. The statement itself remains
    // prepared.
    const Row row = Row::from_record(read.query().record());
    read.finish();
    const ArticleMoneyDue due = from_row(row, due_columns());
    ArticleMoneySums sums;
    for (const SumColumn &c : sum_columns())
        sums.*c.member = row.amount(c.name);
    sums.task_total = row.amount(kTaskTotal);
    // Kept as a variant for two reasons: NULL tells that the manuscript has no task, and the
    // number goes back into the WHERE clause in the type it was read with.
    const QVariant first_task = row.value(kFirstTask);
    const double first_task_amount = row.amount(kFirstTaskAmount);

    const SettledArticleMoney v = settle_values(due, sums);
    Sql &write = d->write;
    QVariantList values;
    // Values must follow the placeholder order of settle_write_sql: settled columns, kept
    // statuses, manuscript number.
    for (const auto &[column, value] : to_values(v, settled_columns()))
        values << value;
    for (const KeptStatus &k : kept_statuses())
        values << optional_text(v.*k.member);
    values << article_number;
    if (!write.run(values))
        return d->failed(write);

    // Only the first task gets a status, measured against all ghost-writing payments of the
    // manuscript. With tasks of 300 and 200 and 300 paid, the first becomes 已清账 and the second is
    // not touched. When the rules give no status, the UPDATE is skipped and the stored one stays.
    if (!first_task.isNull()) {
        if (const auto status = task_payment_status(first_task_amount, sums.writing_paid)) {
            Sql &task = d->task;
            if (!task.run({*status, article_number, first_task}))
                return d->failed(task);
        }
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

// Prepares the three statements for this single call; loops should hold one ArticleMoneySettler
// instead. Passing no list makes an unknown number an error.
Outcome settle_article_money(const QSqlDatabase &db, const QString &article_number)
{
    ArticleMoneySettler settler(db);
    return settler.settle(article_number);
}

Outcome settle_article_money_if_present(const QSqlDatabase &db, const QString &article_number, QStringList *missing)
{
    // A null list would switch settle() to failing on an unknown number, so a local one stands in
    // when the caller does not want the names.
    QStringList skipped;
    ArticleMoneySettler settler(db);
    return settler.settle(article_number, missing ? missing : &skipped);
}

QString missing_articles_notice(const QStringList &missing)
{
    // Yields the lead-in even for an empty list, so callers test for missing numbers first.
    return QStringLiteral("以下文稿已不存在，未清算：") + missing.join(QStringLiteral("、"));
}

// ---------------------------------------------------------------------------

namespace {

// Both engines take a few hundred parameters per statement without trouble.
constexpr int kNumbersPerRead = 400;

// The row must contain the columns this category reads by name; collect_open_articles selects
// exactly those.
bool category_open(const MoneyCategory &c, const QSqlQuery &row)
{
    if (!c.status_column.isEmpty())
        return row.value(c.status_column).toString() != kCleared; // NULL (imported rows) counts as open
    // A NULL amount converts to 0, so a manuscript with no amount due is not open. Owed 500 and
    // paid 200 is open, owed 500 and paid 500 is not.
    return money_outstanding(row.value(c.owed_column).toDouble(), row.value(c.paid_column).toDouble());
}

} // namespace

Fetched<QStringList> collect_open_articles(const QSqlDatabase &db, MoneyKind kind, const QStringList &ticked)
{
    const MoneyCategory &c = money_category(kind);

    // Each number once, in grid order (a list joining mailings shows a
    // manuscript once per mailing).
    QStringList numbers;
    QSet<QString> seen;
    for (const QString &n : ticked) {
        if (!seen.contains(n)) {
            seen.insert(n);
            numbers << n;
        }
    }

    const QString columns = c.status_column.isEmpty()
                              ? quote_identifier(c.owed_column) + QStringLiteral(", ") + quote_identifier(c.paid_column)
                              : quote_identifier(c.status_column);
    QSet<QString> open;
    // 950 numbers are read as 400, 400 and 150, since mid() stops at the end of the list. With
    // nothing ticked the loop does not run and the result is an empty list, not a failure.
    for (int start = 0; start < numbers.size(); start += kNumbersPerRead) {
        const QStringList chunk = numbers.mid(start, kNumbersPerRead);
        QStringList marks;
        QVariantList params;
        for (const QString &n : chunk) {
            marks << QStringLiteral("?");
            params << n;
        }
        Sql q(db);
        if (!q.exec(QStringLiteral("SELECT [文章编号], %1 FROM [文章信息表] WHERE [文章编号] IN (%2)")
                        .arg(columns, marks.join(QLatin1Char(','))),
                    params))
            return Fetched<QStringList>::failed(q.error_text());
        while (q.next()) {
            if (category_open(c, q.query()))
                open.insert(q.value(0).toString());
        }
    }

    // An IN query promises no row order, so the result is rebuilt from the ticked list. Numbers
    // the database did not return are absent from the set and drop out here.
    QStringList out;
    for (const QString &n : numbers) {
        if (open.contains(n))
            out << n;
    }
    return Fetched<QStringList>::found(out);
}

// ---------------------------------------------------------------------------

MoneyButtonResult money_button_action(const QSqlDatabase &db, MoneyKind kind, const QStringList &ticked,
                                      const QString &nothing_open_message)
{
    // The checks run from rights to data, and each early return sets its own outcome and message.
    // The ok flag is raised only on the last path, when the registration window is to open.
    MoneyButtonResult r;
    r.kind = kind;
    r.income = money_category(kind).income;
    const AppState &state = app_state();
    if (!state.has_right(QStringLiteral("财务管理"))) {
        r.outcome = ButtonOutcome::Refused;
        r.message = money_texts::kNoRight;
        return r;
    }
    // A payment he may not book is refused here, before the list hands
    // anything on: the 财务登记 window would refuse it anyway.
    if (const QString refusal = ledger_side_refusal(r.income, state); !refusal.isEmpty()) {
        r.outcome = ButtonOutcome::Refused;
        r.message = refusal;
        return r;
    }
    const Fetched<QStringList> open = collect_open_articles(db, kind, ticked);
    if (!open.ok()) {
        r.outcome = ButtonOutcome::Failed;
        r.message = open.error;
        return r;
    }
    r.selected = open.value_or({});
    // Reached both when nothing was ticked and when all ticked manuscripts are settled; the one
    // message has to cover both cases.
    if (r.selected.isEmpty()) {
        r.outcome = ButtonOutcome::NothingToDo;
        r.message = nothing_open_message;
        return r;
    }
    r.outcome = ButtonOutcome::OpenRegistration;
    r.ok = true;
    return r;
}

SettleButtonResult settle_button_action(const QSqlDatabase &db, const QStringList &selected, bool check_rights,
                                        const QString &nothing_selected_message)
{
    SettleButtonResult r;
    const AppState &state = app_state();
    // Either of the two rights is enough; the refusal needs both to be absent.
    if (check_rights && !state.has_right(QStringLiteral("总览文稿")) && !state.has_right(QStringLiteral("财务管理"))) {
        r.outcome = ButtonOutcome::Refused;
        r.message = money_texts::kSettleNoRight;
        return r;
    }
    if (selected.isEmpty()) {
        r.outcome = ButtonOutcome::NothingToDo;
        r.message = nothing_selected_message;
        return r;
    }

    // Lives outside the batch callback so that its statements are prepared once for the whole
    // selection.
    ArticleMoneySettler settler(db);
    QSet<QString> done;
    QStringList missing;
    const Outcome settled = run_batch(db, selected, [&](const QString &number) {
        if (done.contains(number))
            return Outcome::success(); // recomputing again would write the same values
        done.insert(number);
        // Another client may have deleted a ticked manuscript: the others
        // are still recomputed.
        return settler.settle(number, &missing);
    });
    const QString error = settled.message;

    // On failure the count stays 0 and the skipped numbers are not handed on, because the batch as
    // a whole did not go through.
    if (!settled) {
        r.outcome = ButtonOutcome::Failed;
        r.message =
            error.isEmpty() ? money_texts::kSettleFailed : money_texts::kSettleFailed + QLatin1Char('\n') + error;
        return r;
    }
    r.outcome = ButtonOutcome::Done;
    r.ok = true;
    r.missing = missing;
    // Skipped numbers are in the done set too, and each stands in the missing list once, so the
    // difference is exact: ticking A, B, B, C with C deleted gives 3 - 1 = 2.
    r.settled = int(done.size() - missing.size());
    r.message = money_texts::kSettleDone;
    if (!missing.isEmpty())
        r.message += QLatin1Char('\n') + missing_articles_notice(missing);
    return r;
}

} // namespace manudesk
