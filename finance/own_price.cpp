#include "finance/own_price.h"

#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"

namespace manudesk {

Fetched<OwnPrice> load_own_price(const QSqlDatabase &db, const QString &journal_number, const QString &staff_number)
{
    OwnPrice p;
    p.journal_number = journal_number;
    const Fetched<Row> journal = read_row(db, QStringLiteral("合作期刊信息表"), journal_number,
                                          {QStringLiteral("期刊名称"), QStringLiteral("本级对代理价")});
    if (!journal.ok())
        return Fetched<OwnPrice>::failed(journal.error);
    if (journal.has_value()) {
        p.journal_name = journal->text(QStringLiteral("期刊名称"));
        p.purchase_price = journal->amount(QStringLiteral("本级对代理价"));
    }
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(
                    QStringLiteral("SELECT [自定价ID],[对作者价],[对代理价],[备注] FROM [期刊员工自定价信息表] "
                                   "WHERE [定价期刊] = ? AND [定价员工] = ? ORDER BY [自定价ID]")),
                {journal_number, staff_number}))
        return Fetched<OwnPrice>::failed(q.error_text());
    if (q.next()) {
        const Row row = Row::from_record(q.query().record());
        p.id = int(row.whole(QStringLiteral("自定价ID")));
        p.author_price = row.amount(QStringLiteral("对作者价"));
        p.agent_price = row.amount(QStringLiteral("对代理价"));
        p.note = row.text(QStringLiteral("备注"));
    }
    return Fetched<OwnPrice>::found(p);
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
        const RowWrite w = insert_row(db, QStringLiteral("期刊员工自定价信息表"),
                                      {{QStringLiteral("定价员工"), user.current_user_number},
                                       {QStringLiteral("定价期刊"), journal_number},
                                       {QStringLiteral("对作者价"), author},
                                       {QStringLiteral("对代理价"), agent},
                                       {QStringLiteral("备注"), note}});
        if (!w.ok) {
            r.message = own_price_texts::kFailed;
            return r;
        }
        // Later saves of this opening update the row just added.
        r.id =
            query_scalar(db,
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
