/*
 * Converts amounts between doubles and the text people see, and recomputes a manuscript's stored
 * money columns from its detail and task rows. ArticleMoneySettler reads dues and sums in one
 * query, settle_values turns them into totals and statuses without touching the database, and the
 * updates go back inside the same transaction. The category table ties a MoneyKind to the columns
 * that tell what is owed and paid; collect_open_articles uses it to pick the manuscripts still
 * open, and money_button_action passes these on through the shared AppState. The settle button
 * runs one settler over a whole selection.
 */
#include "core/money.h"

#include "core/stored_state.h"

#include "core/typed_values.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/rows.h"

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
    // Very small values need even more room than large ones: 5e-324 takes 326 characters in fixed
    // notation, which still fits. to_chars writes no terminating zero, so the length has to come
    // from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}
} // namespace

QString money_text(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // At most 15 significant digits: that drops the binary tail of a sum
    // (0.1 + 0.2) and of a large amount (123456789012.345).
    char rounded[64];
    // The general format may choose an exponent (1e+20), which from_chars reads back;
    // fixed_shortest then writes the number out in full. Reading the rounded digits back into a
    // double is what turns 0.30000000000000004 into 0.3.
    const auto r = std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::general, 15);
    double shown = value;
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
        // The residue 0.0999999999999943 becomes 0.1000000 here, and 0.1 once the trailing zeros
        // are gone.
        const auto f = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, 7);
        if (f.ec == std::errc()) {
            text = QString::fromLatin1(buffer, int(f.ptr - buffer));
            // The decimal point stops this loop, so zeros of the integer part survive:
            // 100.00000001 gives 100.0000000, then "100." and finally 100.
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    if (text == QLatin1String("-0") || text == QLatin1String("0"))
        return QStringLiteral("0");  // also -0 and values that round to it
    return text;
}

// Unlike money_text this does not round: 0.1 + 0.2 comes out as 0.30000000000000004, and reading
// the text back gives the same double. Negative zero compares equal to 0 and so loses its sign.
QString money_exact_text(double value)
{
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    return fixed_shortest(value);
}

// Only floating-point values are formatted as money; integers and text keep their own form. A NULL
// gives an empty string, so an unset amount stays distinguishable from a stored 0.
QString shown_value_text(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return money_text(value.toDouble());
    return value.toString();
}

// Returns the unrounded amount while the box still holds the text it was filled with, so saving an
// untouched box does not replace 0.30000000000000004 by 0.3. The finite check matters because
// money_text shows NaN and infinity as "0", and a box reading 0 must not hand those back.
double money_from_box(const QString &text, double shown)
{
    if (std::isfinite(shown) && text.trimmed() == money_text(shown))
        return shown;
    return money_from_text(text);
}

double money_from_text(const QString &text)
{
    // Text that cannot be read as an amount counts as 0, so callers cannot tell it from a typed 0;
    // one that must know has to call read_typed_amount itself.
    const Typed<double> r = read_typed_amount(text);
    return r.ok ? r.value : 0;
}

// ---------------------------------------------------------------------------

const std::array<MoneyCategory, 6> &money_categories()
{
    // The rows must stay in the numeric order of MoneyKind, because money_category uses the kind
    // as an index. Only the receipt row names a status column; for the others category_open
    // compares the owed and the paid column instead.
    static const std::array<MoneyCategory, 6> table = {{
        {MoneyKind::Receipt, QStringLiteral("收款"), QStringLiteral("代写代发费"),
         QStringLiteral("应收款合计"), QStringLiteral("实收款合计"), true, QStringLiteral("财务收入状态")},
        {MoneyKind::PageFee, QStringLiteral("版费支出"), QStringLiteral("版面费"),
         QStringLiteral("应交版面费"), QStringLiteral("实交版面费"), false, {}},
        {MoneyKind::WritingFee, QStringLiteral("写费支出"), QStringLiteral("代写费"),
         QStringLiteral("应交代写费"), QStringLiteral("实交代写费"), false, {}},
        {MoneyKind::Refund, QStringLiteral("退款"), QStringLiteral("退款"),
         QStringLiteral("应退款额"), QStringLiteral("实退款额"), false, {}},
        {MoneyKind::Commission, QStringLiteral("提成支出"), QStringLiteral("员工提成"),
         QStringLiteral("应付员工提成"), QStringLiteral("实付员工提成"), false, {}},
        {MoneyKind::Other, QStringLiteral("其他支出"), QStringLiteral("其他费"),
         QStringLiteral("其他应付款"), QStringLiteral("其他实付款"), false, {}},
    }};
    return table;
}

// The index is not checked, so the kind must be one that has a row in the table. Plain integers go
// through money_kind_from_int first.
const MoneyCategory &money_category(MoneyKind kind)
{
    return money_categories()[std::size_t(kind)];
}

std::optional<MoneyKind> money_kind_from_int(int value)
{
    // The bounds match the six table rows, 0 to 5. A new kind needs both a new row and a higher
    // limit here.
    if (value < 0 || value > 5)
        return std::nullopt;
    return MoneyKind(value);
}

// ---------------------------------------------------------------------------

namespace {
// These texts are stored in the status columns and compared again by category_open, so changing
// one would make rows already written with the old text count as open.
const QString kCleared = QStringLiteral("已清账");
const QString kUncleared = QStringLiteral("未清账");
} // namespace

// Pure arithmetic on what settle has read. With tasks of 200, a page fee of 300 and a commission
// of 50, the total due is 550; with 1000 received and 500 paid out, the profit is 500. Profit
// rests on money actually moved, not on what is due.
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
    // Whatever was paid out under a reason other than the four named ones ends up here as the
    // remainder. Of 1000 paid out, with 400 for writing, 300 for page fees and 100 for commission,
    // 200 is left.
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

    // Total due is held against total paid, not category by category, so paying too much in one
    // category can offset a gap in another.
    if (!money_outstanding(out.应交款合计, s.paid_out))
        out.财务支出状态 = kCleared;
    else if (s.paid_out > kMoneyTolerance)
        out.财务支出状态 = kUncleared;
    else if (money_is_zero(s.paid_out))
        out.财务支出状态 = QStringLiteral("待交款");

    // This status has just two values and gets one on every run, which is why its column is
    // written without the COALESCE that the two finance statuses need.
    out.提成支付状态 = money_outstanding(due.commission, s.commission_paid) ? QStringLiteral("未付清")
                                                                         : QStringLiteral("已付清");
    return out;
}

// Cleared is tested first: where money_outstanding finds nothing owed, a payment of zero still
// gives 已清账 rather than 未支付. A negative payment that leaves the task open matches no rule, and the
// empty result tells settle to leave the task row alone.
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

// The column order is a contract with settle, which reads the results by position 0 to 13. The
// four reasons are bound first, then the article number.
QString settle_read_sql(const Dialect &dialect)
{
    // Everything the rules need in one read: the amounts due, the detail sums
    // by reason, the task sum and the first task (by 任务编号). Scalar
    // subqueries, not derived tables: SQLite would materialise those into a
    // temporary table on every call.
    const QString detail_sum =
        QStringLiteral("(SELECT SUM(%1) FROM [文稿财务明细表] d WHERE d.[文章编号] = m.[文章编号])");
    // Rows with another reason yield NULL from the CASE, and SUM skips them. With no matching row
    // the sum itself is NULL, which settle reads as 0.
    const QString reason_sum = detail_sum.arg(QStringLiteral("CASE WHEN d.[转账事由] = ? THEN d.[支出] END"));
    // The inner %1 survives this step and is filled in later with a column name. Number and amount
    // share one ORDER BY so that both come from the same task.
    const QString first_task = QStringLiteral("(%1)").arg(dialect.first_row(QStringLiteral(
        "SELECT t.[%1] FROM [代写任务明细表] t WHERE t.[文章编号] = m.[文章编号] ORDER BY t.[任务编号]")));
    return QStringLiteral("SELECT m.[应收款合计], m.[应交版面费], m.[应退款额], m.[应付员工提成], m.[其他应付款], ") +
           QStringList{reason_sum,
                       reason_sum,
                       reason_sum,
                       reason_sum,
                       detail_sum.arg(QStringLiteral("d.[收入]")),
                       detail_sum.arg(QStringLiteral("d.[支出]")),
                       QStringLiteral("(SELECT SUM(t.[任务金额]) FROM [代写任务明细表] t "
                                      "WHERE t.[文章编号] = m.[文章编号])"),
                       first_task.arg(QStringLiteral("任务编号")),
                       first_task.arg(QStringLiteral("任务金额"))}
               .join(QStringLiteral(", ")) +
           QStringLiteral(" FROM [文章信息表] m WHERE m.[文章编号] = ?");
}

// A status the rules leave open is bound as NULL and keeps the stored one.
const QString kSettleWriteSql = QStringLiteral(
    "UPDATE [文章信息表] SET [实付员工提成] = ?, [实收款合计] = ?, [应交代写费] = ?, [应交款合计] = ?, "
    "[实交代写费] = ?, [实交版面费] = ?, [实退款额] = ?, [其他实付款] = ?, [支出合计] = ?, [文章利润] = ?, "
    "[提成支付状态] = ?, [财务收入状态] = COALESCE(?, [财务收入状态]), "
    "[财务支出状态] = COALESCE(?, [财务支出状态]) WHERE [文章编号] = ?");

const QString kSettleTaskSql = QStringLiteral(
    "UPDATE [代写任务明细表] SET [结款状态] = ? WHERE [文章编号] = ? AND [任务编号] = ?");

// Gives an unset status as a NULL of string type, the value on which COALESCE in kSettleWriteSql
// falls back to the stored text.
QVariant optional_text(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

} // namespace

struct ArticleMoneySettler::Private {
    QSqlDatabase db;
    // Prepared once and run for every manuscript.
    Sql read, write, task;
    bool prepared = false;

    explicit Private(const QSqlDatabase &d) : db(d), read(d), write(d), task(d) {}

    Outcome failed(Sql &q) { return Outcome::failure(q.error_text()); }

    Outcome prepare()
    {
        // The flag is set only after all three statements are ready, so a failed attempt is
        // repeated on the next call instead of leaving a half-prepared settler in use.
        if (prepared)
            return Outcome::success();
        if (!read.prepare(settle_read_sql(dialect_of(db))))
            return failed(read);
        if (!write.prepare(kSettleWriteSql))
            return failed(write);
        if (!task.prepare(kSettleTaskSql))
            return failed(task);
        prepared = true;
        return Outcome::success();
    }
};

ArticleMoneySettler::ArticleMoneySettler(const QSqlDatabase &db) : d(std::make_unique<Private>(db)) {}

// Defined here because unique_ptr needs the complete Private type to delete it.
ArticleMoneySettler::~ArticleMoneySettler() = default;

// Recomputes everything from the stored rows instead of adding differences, so a second run over
// unchanged rows writes the same values. Call it after the detail or task rows have been changed,
// since it reads them afresh.
Outcome ArticleMoneySettler::settle(const QString &article_number)
{
    QString error;
    Transaction tx(d->db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    if (Outcome ready = d->prepare(); !ready)
        return ready;

    Sql &read = d->read;
    // The reasons must follow the order of positions 5 to 8 below: writing, page fee, refund,
    // commission. Swapping two would book payments under the wrong heading without any SQL error.
    if (!read.run({QStringLiteral("代写费"), QStringLiteral("版面费"), QStringLiteral("退款"),
                   QStringLiteral("员工提成"), article_number}))
        return d->failed(read);
    if (!read.next()) {
        // No such manuscript: whatever the caller wrote under its number
        // belongs to no manuscript, so the caller's unit fails.
        read.finish();
        tx.rollback();
        return Outcome::failure(stored_texts::kArticleGone);
    }

    ArticleMoneyDue due;
    due.receivable = read.value(0).toDouble();
    due.page_fee = read.value(1).toDouble();
    due.refund = read.value(2).toDouble();
    due.commission = read.value(3).toDouble();
    due.other_payable = read.value(4).toDouble();
    ArticleMoneySums sums;
    sums.writing_paid = read.value(5).toDouble();
    sums.page_paid = read.value(6).toDouble();
    sums.refund_paid = read.value(7).toDouble();
    sums.commission_paid = read.value(8).toDouble();
    sums.received = read.value(9).toDouble();
    sums.paid_out = read.value(10).toDouble();
    sums.task_total = read.value(11).toDouble();
    const QVariant first_task = read.value(12);
    const double first_task_amount = read.value(13).toDouble();
    // All values have been copied out by now. Finishing ends the result set but keeps the
    // statement prepared for the next manuscript.
    read.finish();

    const SettledArticleMoney v = settle_values(due, sums);
    Sql &write = d->write;
    // The values follow the placeholders of kSettleWriteSql one by one, with the article number
    // last for the WHERE clause.
    if (!write.run({v.实付员工提成, v.实收款合计, v.应交代写费, v.应交款合计, v.实交代写费, v.实交版面费,
                    v.实退款额, v.其他实付款, v.支出合计, v.文章利润, v.提成支付状态,
                    optional_text(v.财务收入状态), optional_text(v.财务支出状态), article_number}))
        return d->failed(write);

    if (!first_task.isNull()) {
        // All writing payments are held against the first task alone. With tasks of 300 and 200
        // and 300 paid, the first is judged on 300 against 300, while the second keeps its stored
        // status.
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

// For a single manuscript. A loop should keep one ArticleMoneySettler instead, because each call
// here prepares the three statements anew.
Outcome settle_article_money(const QSqlDatabase &db, const QString &article_number)
{
    ArticleMoneySettler settler(db);
    return settler.settle(article_number);
}

// ---------------------------------------------------------------------------

namespace {

// Both engines take a few hundred parameters per statement without trouble.
constexpr int kNumbersPerRead = 400;

// Expects the row layout built by collect_open_articles: the number at 0, then either the status
// at 1 or the owed and paid amounts at 1 and 2.
bool category_open(const MoneyCategory &c, const QSqlQuery &row)
{
    if (!c.status_column.isEmpty())
        return row.value(1).toString() != kCleared;  // NULL (imported rows) counts as open
    return money_outstanding(row.value(1).toDouble(), row.value(2).toDouble());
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
                                ? quote_identifier(c.owed_column) + QStringLiteral(", ") +
                                      quote_identifier(c.paid_column)
                                : quote_identifier(c.status_column);
    QSet<QString> open;
    // 950 numbers are read as 400, 400 and 150. An empty list runs no query and gives an empty
    // result, not a failure.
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

    QStringList out;
    // The database may return rows in any order, so the result is built by walking the ticked
    // numbers again. A number without a row in the table drops out here.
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
    // The right is checked before any query runs. Each early return sets its own outcome and
    // message and leaves ok untouched.
    MoneyButtonResult r;
    r.kind = kind;
    r.income = money_category(kind).income;
    AppState &state = app_state();
    if (!state.has_right(QStringLiteral("财务管理"))) {
        r.outcome = ButtonOutcome::Refused;
        r.message = money_texts::kNoRight;
        return r;
    }
    const Fetched<QStringList> open = collect_open_articles(db, kind, ticked);
    if (!open.ok()) {
        r.outcome = ButtonOutcome::Failed;
        r.message = open.error;
        return r;
    }
    r.selected = open.value_or({});
    if (r.selected.isEmpty()) {
        r.outcome = ButtonOutcome::NothingToDo;
        r.message = nothing_open_message;
        return r;
    }
    // Shared state is written only once there is something to register, so a refused, failed or
    // empty click keeps the previous selection.
    state.selected_article_numbers = r.selected;
    state.money_registration_kind = int(kind);
    state.money_registration_income = r.income;
    r.outcome = ButtonOutcome::OpenRegistration;
    r.ok = true;
    return r;
}

SettleButtonResult settle_button_action(const QSqlDatabase &db, const QStringList &selected,
                                        bool check_rights, const QString &nothing_selected_message)
{
    SettleButtonResult r;
    const AppState &state = app_state();
    // Either of the two rights is enough, and a caller that passes check_rights as false skips the
    // test altogether.
    if (check_rights && !state.has_right(QStringLiteral("总览文稿")) &&
        !state.has_right(QStringLiteral("财务管理"))) {
        r.outcome = ButtonOutcome::Refused;
        r.message = money_texts::kSettleNoRight;
        return r;
    }
    if (selected.isEmpty()) {
        r.outcome = ButtonOutcome::NothingToDo;
        r.message = nothing_selected_message;
        return r;
    }

    // One settler serves the whole batch, so its statements are prepared once.
    ArticleMoneySettler settler(db);
    QSet<QString> done;
    const Outcome settled = run_batch(db, selected, [&](const QString &number) {
        if (done.contains(number))
            return Outcome::success();  // recomputing again would write the same values
        done.insert(number);
        return settler.settle(number);
    });
    const QString error = settled.message;

    if (!settled) {
        r.outcome = ButtonOutcome::Failed;
        r.message = error.isEmpty() ? money_texts::kSettleFailed
                                    : money_texts::kSettleFailed + QLatin1Char('\n') + error;
        return r;
    }
    r.outcome = ButtonOutcome::Done;
    r.ok = true;
    // Counts distinct manuscripts: a selection of A, A, B reports 2.
    r.settled = int(done.size());
    r.message = money_texts::kSettleDone;
    return r;
}

} // namespace manudesk
