/*
 * Turns fetched rows into maps by column name and into column-value pairs for writing, inserts
 * records under generated keys, and guards writes that belong to a journal. The guard has one core
 * check, usable directly or wrapped as a derive step for a merged save. Failures are passed on as
 * message text in the returned outcome.
 */
#include "partners/records.h"

#include "engine/stored_state.h"

#include "engine/money.h"
#include "engine/typed_values.h"

#include <climits>

namespace manudesk {

QVariantMap row_map(const Fetched<Row> &row)
{
    QVariantMap out;
    if (row.has_value()) {
        for (const QString &c : row->columns())
            out.insert(c, row->value(c));
    }
    return out;
}

Fetched<QVariantMap> fetched_row_map(const Fetched<Row> &row)
{
    // ok() without a value means the read worked and found no row, so the two cases must stay
    // apart.
    if (!row.has_value())
        return row.ok() ? Fetched<QVariantMap>::missing() : Fetched<QVariantMap>::failed(row.error);
    return Fetched<QVariantMap>::found(row_map(row));
}

Fields text_fields(const QStringList &columns, const QVariantMap &values)
{
    Fields f;
    // A column that `values` lacks still gets its pair, with empty text, so the result has one
    // entry per column.
    for (const QString &c : columns)
        f << qMakePair(c, QVariant(values.value(c).toString()));
    return f;
}

RecordSave insert_keyed_record(const QSqlDatabase &db, const QString &table, const KeyFormat &format,
                               const Fields &fields, const QString &failure)
{
    const RowWrite k = insert_row_with_new_key(db, table, format, fields);
    RecordSave r;
    r.ok = k.ok;
    r.key = k.key;
    // The write's own message wins; `failure` fills in when the write failed without one.
    r.message = k.ok ? QString() : (k.message.isEmpty() ? failure : k.message);
    return r;
}

Outcome check_journal_exists(const QSqlDatabase &db, const QString &journal, const QVariant &identity)
{
    if (journal.isEmpty())
        return Outcome::failure(kJournalGone);
    // Counting rows cannot tell a journal from a later one under the same number, so a known
    // identity takes this stricter path.
    if (identity.isValid() && !identity.isNull())
        return check_row_identity(db, QStringLiteral("合作期刊信息表"), journal, identity, kJournalGone,
                                  QStringLiteral("期刊编号"));
    bool ok = false;
    QString error;
    const int n = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表] WHERE [期刊编号] = ?"),
                               {journal}, &ok, &error)
                      .toInt();
    // A failed read reports its own error; otherwise n would be 0 and the journal would be
    // reported as deleted.
    if (!ok)
        return Outcome::failure(error);
    return n > 0 ? Outcome::success() : Outcome::failure(kJournalGone);
}

EditDerive journal_still_there(const QSqlDatabase &db, const QString &journal, const QVariant &identity)
{
    // `db` is captured by reference and must outlive the returned step; the other two are copies.
    // `why` stays untouched when the journal is there.
    return [&db, journal, identity](const Row &, QString *why) {
        if (!journal.isEmpty()) {
            if (const Outcome there = check_journal_exists(db, journal, identity); !there)
                *why = there.message;
        }
        return RowValues();
    };
}

QVariant read_journal_identity(const QSqlDatabase &db, const QString &journal)
{
    const Fetched<QVariant> id =
        read_row_identity(db, QStringLiteral("合作期刊信息表"), journal, QStringLiteral("期刊编号"));
    return id.has_value() ? *id : QVariant();
}

Outcome exec_outcome(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QString error;
    if (!exec_sql(db, sql, params, &error))
        return Outcome::failure(error);
    return Outcome::success();
}

QString number_text(const QVariant &value)
{
    return money_text(value.toDouble());
}

bool contains_plain(const QString &text, const QString &word)
{
    return text.contains(word, Qt::CaseSensitive);
}

} // namespace manudesk
