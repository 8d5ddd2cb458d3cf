#include "finance/commission.h"

#include "core/db.h"
#include "core/money.h"
#include "core/pricing.h"

namespace manudesk {

namespace {

// 应付员工提成 and 应交款合计 as the commission windows write them; the
// recomputation then derives the final payable total.
bool write_commission(const QSqlDatabase &db, const QString &article, double commission, const CommissionInputs &in,
                      QString *error)
{
    const double payable = commission + in.page_fee_due + in.writing_fee_due + in.refund_due;
    if (!exec_sql(db,
                  QStringLiteral("UPDATE [文章信息表] SET [应付员工提成] = ?, [应交款合计] = ? WHERE [文章编号] = ?"),
                  {commission, payable, article}, error))
        return false;
    const Outcome settled = settle_article_money(db, article);
    if (!settled && error)
        *error = settled.message;
    return settled.ok;
}

} // namespace

QString commission_base_for(const QString &method)
{
    return method == commission_texts::kMargin ? commission_texts::kMarginBase : commission_texts::kPercentageBase;
}

CommissionRule load_commission_rule(const QSqlDatabase &db, bool *found, bool *ok, QString *error)
{
    CommissionRule r;
    if (found)
        *found = false;
    if (ok)
        *ok = true;
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(
            QStringLiteral("SELECT [提成方式],[基数来源],[提成百分比] FROM [员工文稿提成规则表]")))) {
        if (ok)
            *ok = false;
        if (error)
            *error = q.error_text();
        return r;
    }
    if (q.next()) {
        if (found)
            *found = true;
        r.提成方式 = q.value(0).toString();
        r.基数来源 = q.value(1).toString();
        r.提成百分比 = q.value(2).toDouble();
    }
    return r;
}

bool save_commission_rule(const QSqlDatabase &db, const CommissionRule &rule, QString *error)
{
    Transaction tx(db);
    bool ok = true;
    const qint64 rows = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [员工文稿提成规则表]"), {}, &ok, error)
                            .toLongLong();
    if (!ok)
        return false;
    const QVariantList values{rule.提成方式, rule.基数来源, rule.提成百分比};
    // The table has one row and no key: every row is the rule.
    const QString sql = rows > 0
        ? QStringLiteral("UPDATE [员工文稿提成规则表] SET [提成方式] = ?, [基数来源] = ?, [提成百分比] = ?")
        : QStringLiteral("INSERT INTO [员工文稿提成规则表] ([提成方式],[基数来源],[提成百分比]) VALUES (?,?,?)");
    if (!exec_sql(db, sql, values, error) || !tx.commit(error))
        return false;
    app_state().commission_rule = rule;
    return true;
}

CommissionBatchResult calculate_commissions(const QSqlDatabase &db, const QStringList &articles,
                                            const QString &method_text, const QString &percentage_text,
                                            const std::function<void(int, int)> &progress)
{
    CommissionBatchResult r;
    const auto method = commission_method(method_text);
    const double percentage = money_from_text(percentage_text);
    Transaction tx(db);
    int done = 0;
    for (const QString &a : articles) {
        if (method) {
            const Fetched<CommissionInputs> read = read_commission_inputs(db, a);
            QString error;
            if (!read.ok()) {
                r.message = commission_texts::kBatchFailed + read.error;
                return r;
            }
            const CommissionInputs in = read.value_or({});
            if (!read.has_value()) {
                ++r.skipped;
            } else {
                const double c = commission_amount(*method, in, percentage);
                if (!write_commission(db, a, c, in, &error)) {
                    r.message = commission_texts::kBatchFailed + error;
                    return r;
                }
                ++r.written;
            }
        }
        ++done;
        if (progress)
            progress(done, int(articles.size()));
    }
    QString error;
    if (!tx.commit(&error)) {
        r.written = 0;
        r.message = commission_texts::kBatchFailed + error;
        return r;
    }
    r.ok = true;
    r.message = commission_texts::kBatchDone;
    return r;
}

SingleCommission load_single_commission(const QSqlDatabase &db, const QString &article, bool *ok, QString *error)
{
    SingleCommission s;
    if (ok)
        *ok = true;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [文章编号],[文章标题],[作者姓名],[推荐人],[收稿人],[版费合计],[代写费合计],"
                               "[应付员工提成] FROM [文章信息表] WHERE [文章编号] = ?"),
                {article})) {
        if (ok)
            *ok = false;
        if (error)
            *error = q.error_text();
        return s;
    }
    if (!q.next())
        return s;
    s.found = true;
    s.number = q.value(0).toString();
    s.title = q.value(1).toString();
    s.author = q.value(2).toString();
    s.referrer = q.value(3).toString();
    s.receiver = q.value(4).toString();
    s.page_fee_total = q.value(5).toDouble();
    s.writing_fee_total = q.value(6).toDouble();
    s.commission = q.value(7).toDouble();
    return s;
}

CommissionSaveResult save_single_commission(const QSqlDatabase &db, const QString &article, const QString &amount_text)
{
    CommissionSaveResult r;
    bool numeric = false;
    const double amount = amount_text.trimmed().toDouble(&numeric);
    if (!numeric || !(amount > kMoneyTolerance)) {
        r.refused = true;
        r.message = commission_texts::kBadAmount;
        return r;
    }
    Transaction tx(db);
    QString error;
    // The owed amounts are read now, not kept from the opening: another
    // window may have changed them meanwhile.
    const Fetched<CommissionInputs> in = read_commission_inputs(db, article);
    if (!in.has_value() || !write_commission(db, article, amount, *in, &error) || !tx.commit(&error)) {
        r.message = commission_texts::kSaveFailed;
        return r;
    }
    r.ok = true;
    r.message = commission_texts::kSaved;
    return r;
}

} // namespace manudesk
