#include "finance/own_price.h"

#include "core/db.h"
#include "core/money.h"
#include "core/rights.h"

namespace manudesk {

OwnPrice load_own_price(const QSqlDatabase &db, const QString &journal_number, const QString &staff_number, bool *ok,
                        QString *error)
{
    OwnPrice p;
    p.journal_number = journal_number;
    if (ok)
        *ok = false;
    Sql j(db);
    if (!j.exec(QStringLiteral("SELECT [期刊名称],[本级对代理价] FROM [合作期刊信息表] WHERE [期刊编号] = ?"),
                {journal_number})) {
        if (error)
            *error = j.error_text();
        return p;
    }
    if (j.next()) {
        p.journal_name = j.value(0).toString();
        p.purchase_price = j.value(1).toDouble();
    }
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(
                    QStringLiteral("SELECT [自定价ID],[对作者价],[对代理价],[备注] FROM [期刊员工自定价信息表] "
                                   "WHERE [定价期刊] = ? AND [定价员工] = ? ORDER BY [自定价ID]")),
                {journal_number, staff_number})) {
        if (error)
            *error = q.error_text();
        return p;
    }
    if (q.next()) {
        p.id = q.value(0).toInt();
        p.author_price = q.value(1).toDouble();
        p.agent_price = q.value(2).toDouble();
        p.note = q.value(3).toString();
    }
    if (ok)
        *ok = true;
    return p;
}

OwnPriceSave save_own_price(const QSqlDatabase &db, const AppState &user, const QString &journal_number, int id,
                            const QString &author_price, const QString &agent_price, const QString &note)
{
    OwnPriceSave r;
    r.id = id;
    if (!command_allowed(user, cmd::员工自定价)) {
        r.refused = true;
        r.message = command_rule(cmd::员工自定价).refusal;
        return r;
    }
    // Without a journal every save would add a row that names none.
    if (journal_number.trimmed().isEmpty()) {
        r.refused = true;
        r.message = own_price_texts::kNoJournal;
        return r;
    }
    const double author = money_from_text(author_price);
    const double agent = money_from_text(agent_price);
    if (!(author > kMoneyTolerance)) {
        r.refused = true;
        r.message = own_price_texts::kAuthorPrice;
        return r;
    }
    if (!(agent > kMoneyTolerance)) {
        r.refused = true;
        r.message = own_price_texts::kAgentPrice;
        return r;
    }
    QString error;
    Transaction tx(db);
    if (id > 0) {
        if (!exec_sql(db,
                      QStringLiteral("UPDATE [期刊员工自定价信息表] SET [对作者价] = ?, [对代理价] = ?, [备注] = ? "
                                     "WHERE [自定价ID] = ? AND [定价员工] = ?"),
                      {author, agent, note, id, user.current_user_number}, &error)) {
            r.message = own_price_texts::kFailed;
            return r;
        }
    } else {
        if (!exec_sql(db,
                      QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价],[备注]) "
                                     "VALUES (?,?,?,?,?)"),
                      {user.current_user_number, journal_number, author, agent, note}, &error)) {
            r.message = own_price_texts::kFailed;
            return r;
        }
        // Later saves of this opening update the row just added.
        r.id = query_scalar(db,
                            QStringLiteral("SELECT MAX([自定价ID]) FROM [期刊员工自定价信息表] WHERE [定价员工] = ? AND "
                                           "[定价期刊] = ?"),
                            {user.current_user_number, journal_number})
                   .toInt();
    }
    if (!tx.commit(&error)) {
        r.id = id;
        r.message = own_price_texts::kFailed;
        return r;
    }
    r.ok = true;
    r.message = own_price_texts::kSaved;
    return r;
}

} // namespace manudesk
