/*
 * Stores the company's commission rule and puts staff commissions on manuscripts, computed for a
 * batch or typed for one. Both ways of setting a commission end in write_commission, which stores
 * it with a payable total built from owed amounts read just before, then has the article's money
 * settled. Both test the column mask before they touch the database and hand a refusal back in the
 * result. Saving the rule also refreshes the copy held in app_state(), once the database has taken
 * it.
 */
#include "finance/commission.h"

#include "engine/typed_values.h"

#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"

namespace manudesk {

namespace {

// The column whose mask decides the right to set commissions; write_commission fills this same
// column.
const QString kCommissionColumn = QStringLiteral("应付员工提成");

// 应付员工提成 and 应交款合计 as the commission windows write them; the
// recomputation then derives the final payable total.
Outcome write_commission(const QSqlDatabase &db, const QString &article, double commission, const CommissionInputs &in)
{
    // A commission of 100 with 300 page fee, 200 writing fee and 50 refund due makes 650.
    const double payable = commission + in.page_fee_due + in.writing_fee_due + in.refund_due;
    // No transaction is opened here: the update and the settling stand or fall together only
    // inside the caller's.
    Sql q(db);
    if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET [应付员工提成] = ?, [应交款合计] = ? WHERE [文章编号] = ?"),
                {commission, payable, article}))
        return Outcome::failure(q.error_text());
    return settle_article_money(db, article);
}

} // namespace

QString commission_base_for(const QString &method)
{
    return method == commission_texts::kMargin ? commission_texts::kMarginBase : commission_texts::kPercentageBase;
}

Fetched<CommissionRule> load_commission_rule(const QSqlDatabase &db)
{
    Sql q(db);
    // The query names no order, so the database picks the row. That makes no difference after a
    // save, which writes the same values into every row.
    if (!q.exec(dialect_of(db).first_row(
            QStringLiteral("SELECT [提成方式],[基数来源],[提成百分比] FROM [员工文稿提成规则表]"))))
        return Fetched<CommissionRule>::failed(q.error_text());
    if (!q.next())
        return Fetched<CommissionRule>::missing();
    const Row row = Row::from_record(q.query().record());
    CommissionRule r;
    r.提成方式 = row.text(QStringLiteral("提成方式"));
    r.基数来源 = row.text(QStringLiteral("基数来源"));
    r.提成百分比 = row.amount(QStringLiteral("提成百分比"));
    return Fetched<CommissionRule>::found(r);
}

Outcome save_commission_rule(const QSqlDatabase &db, const CommissionRule &rule)
{
    Transaction tx(db);
    bool ok = true;
    QString error;
    const qint64 rows =
        query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [员工文稿提成规则表]"), {}, &ok, &error).toLongLong();
    // Without this test a failed count could pass for an empty table and lead to an insert.
    if (!ok)
        return Outcome::failure(error);
    // The table has one row and no key: every row is the rule.
    if (rows > 0) {
        if (!exec_sql(
                db, QStringLiteral("UPDATE [员工文稿提成规则表] SET [提成方式] = ?, [基数来源] = ?, [提成百分比] = ?"),
                {rule.提成方式, rule.基数来源, rule.提成百分比}, &error))
            return Outcome::failure(error);
    } else {
        const RowWrite w = insert_row(db, QStringLiteral("员工文稿提成规则表"),
                                      {{QStringLiteral("提成方式"), rule.提成方式},
                                       {QStringLiteral("基数来源"), rule.基数来源},
                                       {QStringLiteral("提成百分比"), rule.提成百分比}});
        if (!w.ok)
            return Outcome::failure(w.message);
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    // Set after the commit, so a failed save leaves the session working with the rule it had.
    app_state().commission_rule = rule;
    return Outcome::success();
}

QString commission_refusal()
{
    return is_column_masked(kCommissionColumn) ? commission_texts::kNoRight : QString();
}

CommissionBatchResult calculate_commissions(const QSqlDatabase &db, const QStringList &articles,
                                            const QString &method_text, const QString &percentage_text,
                                            const std::function<void(int, int)> &progress)
{
    CommissionBatchResult r;
    if (is_column_masked(kCommissionColumn)) {
        r.refusal = true;
        r.message = commission_texts::kNoRight;
        return r;
    }
    // Empty for a method text it does not know; the batch then walks the list without writing.
    const auto method = commission_method(method_text);
    // An unreadable text raises no error here, so the caller checks it first, as
    // BatchCommissionWindow::calculate does.
    const double percentage = money_from_text(percentage_text);
    int done = 0;
    const Outcome batch = run_batch(db, articles, [&](const QString &a) {
        if (method) {
            const Fetched<CommissionInputs> read = read_commission_inputs(db, a);
            if (!read.ok())
                return Outcome::failure(read.error);
            // An unknown number is counted and passed over, while a failed read above ends the
            // whole batch. Three different numbers, one of them unknown, give written 2 and
            // skipped 1.
            if (!read.has_value()) {
                ++r.skipped;
            } else {
                const CommissionInputs &in = *read;
                const double c = commission_amount(*method, in, percentage);
                if (Outcome written = write_commission(db, a, c, in); !written)
                    return written;
                ++r.written;
            }
        }
        // Skipped manuscripts count too, so the progress still reaches the total.
        ++done;
        if (progress)
            progress(done, int(articles.size()));
        return Outcome::success();
    });
    if (!batch) {
        // The failed batch leaves no manuscript changed, so the writes counted before the failure
        // no longer hold.
        r.written = 0;
        r.message = commission_texts::kBatchFailed + batch.message;
        return r;
    }
    r.ok = true;
    r.message = commission_texts::kBatchDone;
    return r;
}

Fetched<SingleCommission> load_single_commission(const QSqlDatabase &db, const QString &article)
{
    const QString page_fees = QStringLiteral("版费合计"), writing_fees = QStringLiteral("代写费合计"),
                  commission = QStringLiteral("应付员工提成");
    const auto f = read_article_figures(db, article, {page_fees, writing_fees, commission});
    if (!f.ok())
        return Fetched<SingleCommission>::failed(f.error);
    if (!f.has_value())
        return Fetched<SingleCommission>::missing();
    SingleCommission s;
    // Fills just the heading part of the struct; the three amounts follow one by one.
    static_cast<ArticleHeading &>(s) = f->heading;
    s.page_fee_total = f->amounts.value(page_fees);
    s.writing_fee_total = f->amounts.value(writing_fees);
    s.commission = f->amounts.value(commission);
    return Fetched<SingleCommission>::found(s);
}

CommissionSaveResult save_single_commission(const QSqlDatabase &db, const QString &article, const QString &amount_text)
{
    CommissionSaveResult r;
    if (is_column_masked(kCommissionColumn)) {
        r.refusal = true;
        r.message = commission_texts::kNoRight;
        return r;
    }
    // Read as every amount box reads ("1,500", "1500元").
    const Typed<double> read = read_typed_amount(amount_text);
    const double amount = read.value;
    // Written as a negated comparison so that a NaN is refused as well. Amounts at or below the
    // tolerance count as zero.
    if (!read.ok || read.empty || !(amount > kMoneyTolerance)) {
        r.refused = true;
        r.message = commission_texts::kBadAmount;
        return r;
    }
    Transaction tx(db);
    QString error;
    // The owed amounts are read now, not kept from the opening: another
    // window may have changed them meanwhile.
    const Fetched<CommissionInputs> in = read_commission_inputs(db, article);
    // The order matters: read, write, commit, stopping at the first that fails and so never
    // committing half a save. An unknown manuscript has no inputs and ends here too, with the same
    // message.
    if (!in.has_value() || !write_commission(db, article, amount, *in) || !tx.commit(&error)) {
        r.message = commission_texts::kSaveFailed;
        return r;
    }
    r.ok = true;
    r.message = commission_texts::kSaved;
    return r;
}

} // namespace manudesk
