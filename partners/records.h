#pragma once
// Row reads and writes of the partner tables: one row by its key, every
// table and column name checked against the schema registry first.

#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/outcome.h"
#include "engine/rows.h"
#include "engine/typed_values.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace manudesk {

using Fields = RowValues;

// A save of a keyed record: the key it was saved under.
struct RecordSave : Outcome {
    QString key;
};

// The columns of a read row by name; empty when there was none.
QVariantMap row_map(const Fetched<Row> &row);
// The same, keeping a failed read's error and telling "none" from an empty row.
Fetched<QVariantMap> fetched_row_map(const Fetched<Row> &row);

// The text of each column's value, in the order of `columns`.
Fields text_fields(const QStringList &columns, const QVariantMap &values);

// A new row under a fresh key: the key, or the write's message (`failure`
// when the write gives none).
RecordSave insert_keyed_record(const QSqlDatabase &db, const QString &table, const KeyFormat &format,
                               const Fields &fields, const QString &failure);

// One statement, its failure as the outcome's message.
Outcome exec_outcome(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

// Inside a save's transaction: the journal a quotation, account or platform
// is written for must exist (a deleted journal's number may be given to the
// next journal, which must not inherit the row). With `identity` (the 期刊ID
// the window read at opening) it must still be that journal.
Outcome check_journal_exists(const QSqlDatabase &db, const QString &journal, const QVariant &identity = {});
// The same check as a merged save's derive step: derives nothing, and
// refuses the save when the journal is gone (an empty `journal` checks nothing).
EditDerive journal_still_there(const QSqlDatabase &db, const QString &journal, const QVariant &identity);
// The 期刊ID of the journal as stored now; invalid when there is none (or
// the read failed, which the save's own check then reports).
QVariant read_journal_identity(const QSqlDatabase &db, const QString &journal);
inline const QString kJournalGone = QStringLiteral("该期刊已被删除（或编号已被其他期刊使用），未保存。");

// Box texts are read with money_from_text and whole_from_text (engine/typed_values.h).
// Decimal text of a stored number (shortest exact form).
QString number_text(const QVariant &value);

// True when the text holds `word` as a plain, case-sensitive substring.
bool contains_plain(const QString &text, const QString &word);

} // namespace manudesk
