#include "engine/pricing.h"

#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/money.h"

#include <QSet>

#include <cmath>

namespace manudesk {

namespace {
const QString kAdmin = QStringLiteral("admin");

template <typename T>
Fetched<T> failed(const Sql &q)
{
    return Fetched<T>::failed(q.error_text());
}
} // namespace

// ---------------------------------------------------------------------------

Fetched<QStringList> client_fee_category_items(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [编号], [写费类名] FROM [代写计费类别表] WHERE [对象类别] = ? "
                               "ORDER BY [排序号], [编号]"),
                {QStringLiteral("客户")}))
        return failed<QStringList>(q);
    QStringList items;
    while (q.next())
        items << q.value(0).toString() + QLatin1Char('*') + q.value(1).toString();
    return Fetched<QStringList>::found(items);
}

QString fee_category_code(const QString &item)
{
    return item.section(QLatin1Char('*'), 0, 0);
}

Fetched<FeeCategoryPrice> fee_category_price(const QSqlDatabase &db, const QString &item)
{
    const QString code = fee_category_code(item);
    if (code.isEmpty())
        return Fetched<FeeCategoryPrice>::missing();
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(
                    QStringLiteral("SELECT [单价], [计价单位] FROM [代写计费类别表] WHERE [编号] = ? ORDER BY [编号]")),
                {code}))
        return Fetched<FeeCategoryPrice>::failed(q.error_text());
    if (!q.next())
        return Fetched<FeeCategoryPrice>::missing();
    FeeCategoryPrice out;
    out.unit_price = q.value(0).toDouble();
    out.unit = q.value(1).toString();
    return Fetched<FeeCategoryPrice>::found(out);
}

// ---------------------------------------------------------------------------

Fetched<QList<JournalItem>> journal_items(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [期刊名称], [期刊ID] FROM [合作期刊信息表] ORDER BY [期刊ID]")))
        return failed<QList<JournalItem>>(q);
    QList<JournalItem> items;
    while (q.next())
        items.append({q.value(0).toString(), q.value(1).toInt()});
    return Fetched<QList<JournalItem>>::found(items);
}

double unit_page_price(const QSqlDatabase &db, const QString &journal_name, const QString &user_number,
                       bool has_referrer)
{
    if (journal_name.isEmpty())
        return 0;
    const Dialect &dialect = dialect_of(db);
    Sql q(db);
    bool ran = false;
    if (user_number == kAdmin) {
        ran = q.exec(dialect.first_row(QStringLiteral("SELECT [本级对作者价], [本级对代理价] FROM [合作期刊信息表] "
                                                      "WHERE [期刊名称] = ? ORDER BY [期刊ID]")),
                     {journal_name});
    } else {
        // The own price row for the first journal of that name.
        const QString journal_number = dialect.first_row(
            QStringLiteral("SELECT j.[期刊编号] FROM [合作期刊信息表] j WHERE j.[期刊名称] = ? ORDER BY j.[期刊ID]"));
        ran = q.exec(
            dialect.first_row(QStringLiteral("SELECT p.[对作者价], p.[对代理价] FROM [期刊员工自定价信息表] p "
                                             "WHERE p.[定价员工] = ? AND p.[定价期刊] = (%1) ORDER BY p.[自定价ID]")
                                  .arg(journal_number)),
            {user_number, journal_name});
    }
    if (!ran || !q.next())
        return 0;
    return q.value(has_referrer ? 1 : 0).toDouble();
}

double unit_page_price(const QSqlDatabase &db, const QString &journal_name, bool has_referrer)
{
    const AppState &state = app_state();
    if (!state.signed_in)
        return 0;
    return unit_page_price(db, journal_name, state.current_user_number, has_referrer);
}

// ---------------------------------------------------------------------------

Fetched<QStringList> referrer_items(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [推荐人] FROM [文章信息表] GROUP BY [推荐人] ORDER BY [推荐人]")))
        return failed<QStringList>(q);
    QStringList items;
    QSet<QString> seen; // NULL and "" both show as the empty item
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (!seen.contains(v)) {
            seen.insert(v);
            items << v;
        }
    }
    return Fetched<QStringList>::found(items);
}

ReferrerContact referrer_contact(const QSqlDatabase &db, const QString &referrer, const QString &mailing_address,
                                 const QString &phone)
{
    ReferrerContact out;
    out.mailing_address = mailing_address;
    out.phone = phone;
    if (!mailing_address.isEmpty() || referrer.isEmpty())
        return out;
    out.applies = true;
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(QStringLiteral(
                    "SELECT [通联地址], [手机1], [手机2] FROM [下级代理信息表] WHERE [姓名] = ? ORDER BY [编号]")),
                {referrer})
        || !q.next()) {
        out.phone.clear();
        return out;
    }
    out.mailing_address = q.value(0).toString();
    out.phone = q.value(1).toString();
    const QString second = q.value(2).toString();
    if (!second.isEmpty())
        out.phone = out.phone.isEmpty() ? second : out.phone + QStringLiteral(", ") + second;
    return out;
}

// ---------------------------------------------------------------------------

double page_fee_total(double quantity, double unit_price)
{
    return quantity * unit_price;
}

Fetched<double> writer_category_price(const QSqlDatabase &db, const QString &writer_number)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT c.[单价] FROM [写手信息表] w JOIN [代写计费类别表] c ON c.[编号] = "
                               "w.[代写计费类别] WHERE w.[写手编号] = ?"),
                {writer_number}))
        return failed<double>(q);
    if (!q.next())
        return Fetched<double>::missing();
    return Fetched<double>::found(q.value(0).toDouble());
}

double writer_task_amount(double unit_price, double quantity)
{
    return unit_price * quantity;
}

TaskPrice price_writer_task(const QSqlDatabase &db, const QString &writer_number, const QString &article_number,
                            std::optional<double> quantity)
{
    TaskPrice r;
    if (!quantity) {
        Sql q(db);
        if (!q.exec(QStringLiteral("SELECT [代写计价数量] FROM [文章信息表] WHERE [文章编号] = ?"), {article_number})) {
            r.message = q.error_text();
            return r;
        }
        quantity = q.next() ? q.value(0).toDouble() : 0.0;
    }
    const Fetched<double> price = writer_category_price(db, writer_number);
    if (!price.ok()) {
        r.message = price.error;
        return r;
    }
    if (!price.has_value() || !(*quantity > kMoneyTolerance)) {
        r.message = kTaskNotPriced;
        r.refusal = true;
        return r;
    }
    r.ok = true;
    r.amount = writer_task_amount(*price, *quantity);
    return r;
}

double registration_writing_fee_total(double quantity, double unit_price)
{
    return quantity * unit_price;
}

double editor_writing_fee_total(double quantity, double unit_price)
{
    return std::trunc(quantity) * unit_price;
}

double receivable_total(double page_fee_total, double writing_fee_total, double other_receivable, double discount)
{
    return page_fee_total + writing_fee_total + other_receivable - discount;
}

double payable_total(double writing_fee_due, double page_fee_due, double refund_due, double other_payable)
{
    return writing_fee_due + page_fee_due + refund_due + other_payable;
}

const QList<FeeFormula> &fee_formulas()
{
    static const QList<FeeFormula> list = {
        {kRegistrationForm | kEditorForm,
         {QStringLiteral("编辑框_版费计价数量"), QStringLiteral("编辑框_版费单价")},
         QStringLiteral("编辑框_版费合计"),
         [](const QList<double> &v) { return page_fee_total(v[0], v[1]); }},
        {kRegistrationForm,
         {QStringLiteral("编辑框_代写计价数量"), QStringLiteral("编辑框_代写单价")},
         QStringLiteral("编辑框_代写费合计"),
         [](const QList<double> &v) { return registration_writing_fee_total(v[0], v[1]); }},
        {kEditorForm,
         {QStringLiteral("编辑框_代写计价数量"), QStringLiteral("编辑框_代写单价")},
         QStringLiteral("编辑框_代写费合计"),
         [](const QList<double> &v) { return editor_writing_fee_total(v[0], v[1]); }},
        {kRegistrationForm | kEditorForm,
         {QStringLiteral("编辑框_版费合计"), QStringLiteral("编辑框_代写费合计"), QStringLiteral("编辑框_其他应收费"),
          QStringLiteral("编辑框_优惠金额")},
         QStringLiteral("编辑框_应收款合计"),
         [](const QList<double> &v) { return receivable_total(v[0], v[1], v[2], v[3]); }},
        {kEditorForm,
         {QStringLiteral("编辑框_应交代写费"), QStringLiteral("编辑框_应交版面费"), QStringLiteral("编辑框_应退款额"),
          QStringLiteral("编辑框_其他应付款")},
         QStringLiteral("编辑框_应交款合计"),
         [](const QList<double> &v) { return payable_total(v[0], v[1], v[2], v[3]); }},
    };
    return list;
}

QStringList apply_fee_formulas(FeeForm form, const QString &changed_box, QHash<QString, QString> &boxes)
{
    QStringList written;
    QStringList pending = {changed_box};
    // The formulas form a chain without cycles; the bound only guards it.
    for (int guard = 0; !pending.isEmpty() && guard < 64; ++guard) {
        const QString box = pending.takeFirst();
        for (const FeeFormula &f : fee_formulas()) {
            if (!(f.forms & form) || !f.triggers.contains(box))
                continue;
            QList<double> values;
            for (const QString &t : f.triggers)
                values << money_from_text(boxes.value(t));
            const QString text = money_text(f.compute(values));
            if (boxes.value(f.result) == text)
                continue;
            boxes.insert(f.result, text);
            written << f.result;
            pending << f.result;
        }
    }
    return written;
}

namespace {
// A formula box is 编辑框_ + its column.
QString formula_column(const QString &box)
{
    return box.mid(box.indexOf(QLatin1Char('_')) + 1);
}
} // namespace

RowValues fee_totals_derived(FeeForm form, const Row &merged, const QStringList &changed)
{
    RowValues out;
    QStringList moved = changed;
    Row row = merged;
    // The list runs parts before the totals they feed: one pass carries a
    // change through.
    for (const FeeFormula &f : fee_formulas()) {
        if (!(f.forms & form))
            continue;
        const QString result = formula_column(f.result);
        if (changed.contains(result))
            continue;
        QList<double> values;
        bool triggered = false;
        for (const QString &t : f.triggers) {
            const QString column = formula_column(t);
            triggered = triggered || moved.contains(column);
            values << row.amount(column);
        }
        if (!triggered)
            continue;
        const double total = f.compute(values);
        out << qMakePair(result, QVariant(total));
        row = merged_row(row, {{result, total}});
        moved << result;
    }
    return out;
}

QStringList fee_totals_following(FeeForm form, const QString &column)
{
    QStringList out;
    QStringList moved = {column};
    for (const FeeFormula &f : fee_formulas()) {
        if (!(f.forms & form))
            continue;
        for (const QString &t : f.triggers) {
            if (moved.contains(formula_column(t))) {
                const QString result = formula_column(f.result);
                out << result;
                moved << result;
                break;
            }
        }
    }
    return out;
}

RowValues fee_totals_of_new(FeeForm form, const Row &row, const QStringList &typed)
{
    QStringList totals;
    for (const FeeFormula &f : fee_formulas())
        if (f.forms & form)
            totals << formula_column(f.result);
    QStringList changed = typed;
    for (const FeeFormula &f : fee_formulas()) {
        if (!(f.forms & form))
            continue;
        for (const QString &t : f.triggers) {
            const QString column = formula_column(t);
            if (!totals.contains(column) && !changed.contains(column))
                changed << column;
        }
    }
    return fee_totals_derived(form, row, changed);
}

// ---------------------------------------------------------------------------

std::optional<CommissionMethod> commission_method(const QString &text)
{
    if (text == QStringLiteral("差价提成"))
        return CommissionMethod::Margin;
    if (text == QStringLiteral("比例提成"))
        return CommissionMethod::Percentage;
    return std::nullopt;
}

double commission_amount(CommissionMethod method, const CommissionInputs &in, double percentage)
{
    if (method == CommissionMethod::Margin)
        return in.page_fee_total - in.page_fee_quantity * in.journal_agent_price;
    return in.receivable_total * percentage / 100;
}

Fetched<CommissionInputs> read_commission_inputs(const QSqlDatabase &db, const QString &article_number)
{
    const QString agent_price = dialect_of(db).first_row(
        QStringLiteral("SELECT j.[本级对代理价] FROM [合作期刊信息表] j WHERE j.[期刊名称] = m.[发表刊物] "
                       "ORDER BY j.[期刊ID]"));
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT m.[版费计价数量], m.[版费合计], m.[应收款合计], m.[应交版面费], "
                               "m.[应交代写费], m.[应退款额], (%1) FROM [文章信息表] m "
                               "WHERE m.[文章编号] = ?")
                    .arg(agent_price),
                {article_number}))
        return Fetched<CommissionInputs>::failed(q.error_text());
    if (!q.next())
        return Fetched<CommissionInputs>::missing();
    CommissionInputs in;
    in.page_fee_quantity = q.value(0).toDouble();
    in.page_fee_total = q.value(1).toDouble();
    in.receivable_total = q.value(2).toDouble();
    in.page_fee_due = q.value(3).toDouble();
    in.writing_fee_due = q.value(4).toDouble();
    in.refund_due = q.value(5).toDouble();
    in.journal_agent_price = q.value(6).toDouble();
    return Fetched<CommissionInputs>::found(in);
}

CommissionResult apply_registration_commission(const QSqlDatabase &db, const QString &article_number,
                                               const CommissionRule &rule)
{
    CommissionResult r;
    r.ok = true;
    const auto method = commission_method(rule.提成方式);
    if (!method)
        return r;

    Transaction tx(db);
    if (!tx.started()) {
        r.ok = false;
        r.message = tx.begin_error();
        return r;
    }
    const Fetched<CommissionInputs> in = read_commission_inputs(db, article_number);
    if (!in.ok()) {
        r.ok = false;
        r.message = in.error;
        return r;
    }
    if (!in.has_value()) {
        r.ok = tx.commit(&r.message);
        return r;
    }
    r.commission = commission_amount(*method, *in, rule.提成百分比);
    bool written = exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [应付员工提成] = ? WHERE [文章编号] = ?"),
                            {r.commission, article_number}, &r.message);
    if (written) {
        const Outcome settled = settle_article_money(db, article_number);
        written = settled.ok;
        r.message = settled.message;
    }
    if (!written || !tx.commit(&r.message)) {
        r.ok = false;
        return r;
    }
    r.applied = true;
    return r;
}

CommissionResult apply_registration_commission(const QSqlDatabase &db, const QString &article_number)
{
    return apply_registration_commission(db, article_number, app_state().commission_rule);
}

} // namespace manudesk
