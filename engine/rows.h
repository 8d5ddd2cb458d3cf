#pragma once
// Row access through the schema registry: insert a row, update a row by its
// key, read one row into a record with typed accessors. Every column name is
// checked against the table's definition before it reaches a statement, and
// every value is bound. run_batch is the one transaction around a batch of
// manuscripts (or any numbers): all steps or none.

#include "engine/keys.h"
#include "engine/outcome.h"
#include "engine/schema.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace manudesk {

// Column name and value, in the order they are written. A QDateTime or
// QDate given for a date column is bound in the dialect's form (an invalid
// one as NULL).
using RowValues = QList<QPair<QString, QVariant>>;

// What a write did.
struct RowWrite : Outcome {
    QString key;                  // the row's key (a generated one, or the identity of a table keyed by it)
    QVariant identity;            // a new row's identity, when the driver tells it
    int changed = 0;              // rows written
    bool key_taken = false;       // refused by a UNIQUE index (the key is in use)
    bool connection_lost = false; // the connection broke: later writes will fail too
};

// One stored row: its columns by name, with readers per kind. A column the
// row does not hold reads as empty (text), 0 or an invalid date.
class Row {
public:
    Row() = default;
    Row(QStringList columns, QVariantList values);
    // The fields of a query's current row, named as the query names them.
    static Row from_record(const QSqlRecord &record);

    const QStringList &columns() const { return columns_; }
    bool has(const QString &column) const { return columns_.contains(column); }
    QVariant value(const QString &column) const;
    bool is_null(const QString &column) const;

    QString text(const QString &column) const;
    // Stored numbers as they are; a text through the amount reader (0 when unreadable).
    double amount(const QString &column) const;
    // Stored dates (SQLite text or DATETIME); invalid when NULL.
    QDateTime date(const QString &column) const;
    // Stored numbers as they are; a text through the whole-number reader (0 when unreadable).
    qlonglong whole(const QString &column) const;

private:
    QStringList columns_;
    QVariantList values_;
};

// The definition of a table outside the registry (a local store's), so its
// rows go through the same checks. `identity` names its identity column, if any.
TableDef local_table(const QString &name, const QString &key, QList<ColumnDef> columns, const QString &identity = {});

// Refuses an empty list, a column the table does not have, one named twice,
// and the identity (the database numbers it).
Outcome check_row_columns(const TableDef &table, const RowValues &values);

// While alive, a refusal of check_row_storable names the box a column's
// value was typed into instead of the column: a window's save opens one
// with its form's column -> box label map. Scopes nest (the innermost that
// names a column wins); one thread's scopes are its own.
class BoxLabels {
public:
    explicit BoxLabels(QHash<QString, QString> labels);
    ~BoxLabels();
    BoxLabels(const BoxLabels &) = delete;
    BoxLabels &operator=(const BoxLabels &) = delete;
    // The label of `column`'s box in the open scopes; empty when none names it.
    static QString of(const QString &column);
};

// Inserts one row. `table` by name must be in the registry; a table of a
// local store passes its own definition.
// On SQL Server (or a connection pretending one): a text longer than its column takes or with a character
// the catalog cannot hold, or a date outside DATETIME's range, refused with
// the column named (its box, see BoxLabels). Nothing is checked on SQLite,
// which stores them all.
Outcome check_row_storable(const QSqlDatabase &db, const TableDef &table, const RowValues &values);
RowWrite insert_row(const QSqlDatabase &db, const TableDef &table, const RowValues &values);
RowWrite insert_row(const QSqlDatabase &db, const QString &table, const RowValues &values);
// Inserts one row under a new key of `format` in the table's key column
// (insert_with_new_key: the number is taken inside the write transaction and
// a taken number gives the next one). `values` holds no key. A dated key
// is numbered for `today` (the current date when invalid).
RowWrite insert_row_with_new_key(const QSqlDatabase &db, const TableDef &table, const KeyFormat &format,
                                 const RowValues &values, const QDate &today = {});
RowWrite insert_row_with_new_key(const QSqlDatabase &db, const QString &table, const KeyFormat &format,
                                 const RowValues &values, const QDate &today = {});

// Sets the given columns (only those) of the rows whose `key_column` (the
// table's key when empty) equals `key`. No matching row is no failure:
// `changed` tells.
RowWrite update_row(const QSqlDatabase &db, const TableDef &table, const QVariant &key, const RowValues &values,
                    const QString &key_column = {});
RowWrite update_row(const QSqlDatabase &db, const QString &table, const QVariant &key, const RowValues &values,
                    const QString &key_column = {});

// Sets the given columns of the rows whose columns equal every value of
// `where` (a key and what the save relies on: a row that no longer matches
// is left alone, and `changed` tells). `key` of the write is the first value.
RowWrite update_rows_where(const QSqlDatabase &db, const TableDef &table, const RowValues &values,
                           const RowValues &where);
RowWrite update_rows_where(const QSqlDatabase &db, const QString &table, const RowValues &values,
                           const RowValues &where);

// The first row (lowest identity) whose `key_column` (the table's key when
// empty) equals `key`: the named columns, or all of them. missing() when no
// row matches.
Fetched<Row> read_row(const QSqlDatabase &db, const TableDef &table, const QVariant &key,
                      const QStringList &columns = {}, const QString &key_column = {});
Fetched<Row> read_row(const QSqlDatabase &db, const QString &table, const QVariant &key,
                      const QStringList &columns = {}, const QString &key_column = {});

// --- batches ------------------------------------------------------------------

// Works on one number; a failure (with its reason) stops the batch.
using BatchStep = std::function<Outcome(const QString &number)>;
// Called before each step: its position counted from 1, the count, the number.
using BatchProgress = std::function<void(int position, int total, const QString &number)>;

// Runs `step` for each number, in order, inside one transaction (joining the
// caller's one). The first failure rolls everything back and its message is
// returned; so is a transaction that cannot start or commit.
Outcome run_batch(const QSqlDatabase &db, const QStringList &numbers, const BatchStep &step,
                  const BatchProgress &progress = {});

} // namespace manudesk
