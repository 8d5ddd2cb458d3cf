/*
 * Loads and saves one staff member's prices for one journal. The load puts two independent reads
 * into one OwnPrice. The save checks the right, the journal and both prices before it writes, then
 * chooses by id: above 0 it merges with the stored row, otherwise it inserts one and reads its id
 * back. The caller has to pass that id to its next save, or the same prices would be inserted a
 * second time.
 */
#include "finance/own_price.h"

#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"

namespace manudesk {

Fetched<OwnPrice> load_own_price(const QSqlDatabase &db, const QString &journal_number, const QString &staff_number)
{
    OwnPrice p;
    p.journal_number = journal_number;
    // An unknown journal is no error: only a failed read ends the load, and the staff member's row
    // is looked for either way.
    const Fetched<Row> journal = read_row(db, QStringLiteral("合作期刊信息表"), journal_number,
                                          {QStringLiteral("期刊名称"), QStringLiteral("本级对代理价")});
    if (!journal.ok())
        return Fetched<OwnPrice>::failed(journal.error);
    if (journal.has_value()) {
        p.journal_name = journal->text(QStringLiteral("期刊名称"));
        p.purchase_price = journal->amount(QStringLiteral("本级对代理价"));
    }
    Sql q(db);
    // Several rows may exist for one journal and staff member. Ordering by 自定价ID makes the lowest
    // id the one opened each time.
    if (!q.exec(dialect_of(db).first_row(
                    QStringLiteral("SELECT [自定价ID],[对作者价],[对代理价],[备注] FROM [期刊员工自定价信息表] "
                                   "WHERE [定价期刊] = ? AND [定价员工] = ? ORDER BY [自定价ID]")),
                {journal_number, staff_number}))
        return Fetched<OwnPrice>::failed(q.error_text());
    // Without a row the id stays 0, which save_own_price takes as the order to insert.
    if (q.next()) {
        const Row row = Row::from_record(q.query().record());
        p.id = int(row.whole(QStringLiteral("自定价ID")));
        p.author_price = row.amount(QStringLiteral("对作者价"));
        p.agent_price = row.amount(QStringLiteral("对代理价"));
        p.note = row.text(QStringLiteral("备注"));
    }
    // The result has a value even when neither row exists, so callers tell a new price by id 0,
    // not by has_value().
    return Fetched<OwnPrice>::found(p);
}

namespace {
const QString kOwnPrices = QStringLiteral("期刊员工自定价信息表");

// The opened prices and the typed ones both go through here, so the merge compares the same
// columns on both sides. 定价期刊 is left out: the insert adds it itself, and an update does not send
// it.
RowValues own_price_values(const QString &staff, double author, double agent, const QString &note)
{
    return {{QStringLiteral("定价员工"), staff},
            {QStringLiteral("对作者价"), author},
            {QStringLiteral("对代理价"), agent},
            {QStringLiteral("备注"), note}};
}
} // namespace

OwnPriceSave save_own_price(const QSqlDatabase &db, const AppState &user, const QString &journal_number, int id,
                            const QString &author_price, const QString &agent_price, const QString &note,
                            const OwnPrice *opened)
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
    // The price must exceed kMoneyTolerance, not just 0. The negated form also refuses a NaN, for
    // which > is false.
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
    if (id > 0) {
        // Only what the user changed, merged with what is stored now; the
        // row stays this staff member's.
        const QString me = user.current_user_number;
        // With 100 and 80 opened and 120 and 80 typed, only 对作者价 differs from this base and counts
        // as the user's change.
        const RowValues base = opened ? own_price_values(me, opened->author_price, opened->agent_price, opened->note)
                                      : RowValues{{QStringLiteral("定价员工"), me}};
        bool not_mine = false;
        const EditSave s =
            save_against(db, EditTable::of(kOwnPrices, own_price_texts::kGone), id, base,
                         own_price_values(me, author, agent, note), [me, &not_mine](const Row &merged, QString *why) {
                             // Base and new values both carry `me`, so the owner never counts as a
                             // change and a row that now belongs to someone else shows here. The
                             // flag carries that out of the callback, to be reported as gone.
                             if (merged.text(QStringLiteral("定价员工")) != me) {
                                 not_mine = true;
                                 *why = own_price_texts::kGone;
                             }
                             return RowValues();
                         });
        r.conflict = s.conflict();
        r.gone = !s.ok && (s.gone || not_mine);
        if (!s.ok) {
            r.refused = s.refusal;
            r.refusal = s.refusal;
            r.message = own_price_texts::kFailed + QLatin1Char('\n') + s.message;
        } else {
            r.ok = true;
            r.message = own_price_texts::kSaved;
        }
        // A conflict hands back the stored prices too, so the window can offer them. The journal's
        // name and purchase price are not filled in here.
        if (s.ok || s.conflict()) {
            r.stored.journal_number = journal_number;
            r.stored.id = id;
            r.stored.author_price = s.stored.amount(QStringLiteral("对作者价"));
            r.stored.agent_price = s.stored.amount(QStringLiteral("对代理价"));
            r.stored.note = s.stored.text(QStringLiteral("备注"));
        }
        return r;
    }
    // The insert and the reading back of its id share one transaction, so the id is known before
    // the commit.
    Transaction tx(db);
    {
        const RowWrite w = insert_row(db, kOwnPrices,
                                      RowValues{{QStringLiteral("定价期刊"), journal_number}}
                                          + own_price_values(user.current_user_number, author, agent, note));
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
        // The id read back belongs to a row that was not committed. The caller's own id is
        // restored, or its next save would try to update that row.
        r.id = id;
        r.message = own_price_texts::kFailed;
        return r;
    }
    r.ok = true;
    r.message = own_price_texts::kSaved;
    r.stored = OwnPrice{journal_number, {}, 0, r.id, author, agent, note};
    return r;
}

} // namespace manudesk
