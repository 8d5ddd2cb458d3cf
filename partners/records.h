#pragma once
// Row reads and writes of the partner tables: one row by its key, every
// table and column name checked against the schema registry first.

#include "core/db.h"
#include "core/outcome.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace manudesk {

using Fields = QList<QPair<QString, QVariant>>;

// A save of a keyed record: the key it was saved under.
struct RecordSave : Outcome {
    QString key;
};

// An update: how many rows it changed.
struct RecordUpdate : Outcome {
    int affected = 0;
};

// The listed columns of the row whose key column equals `key`; no value when
// there is no such row.
Fetched<QVariantMap> read_record(const QSqlDatabase &db, const QString &table, const QString &key_column,
                                 const QVariant &key, const QStringList &columns);

// The SQL error goes to the caller so a key clash can be retried.
bool insert_record(const QSqlDatabase &db, const QString &table, const Fields &fields,
                   QSqlError *error = nullptr);
// Updates the row of `key`; `extra_where` (already safe SQL with bound
// values) narrows it, e.g. to a user's own rows.
RecordUpdate update_record(const QSqlDatabase &db, const QString &table, const QString &key_column,
                           const QVariant &key, const Fields &fields, const QString &extra_where = {},
                           const QVariantList &extra_params = {});

// One statement, its failure as the outcome's message.
Outcome exec_outcome(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

// Number of a box text: 0 for empty or non-numeric text.
double number_of_text(const QString &text);
int integer_of_text(const QString &text);
// Decimal text of a stored number (shortest exact form).
QString number_text(const QVariant &value);

// True when the text holds `word` as a plain, case-sensitive substring.
bool contains_plain(const QString &text, const QString &word);

} // namespace manudesk
