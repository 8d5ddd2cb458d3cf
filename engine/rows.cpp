/*
 * Builds and runs parameterised INSERT, UPDATE and single-row SELECT statements from a table
 * definition, and runs batches of steps in one transaction. A write first passes
 * check_row_columns, then check_row_storable, and only then does split_values turn its pairs into
 * quoted names and bound values; that order matters because split_values dereferences the column
 * definition without a test. Overloads taking a table name look it up in the registry and hand
 * over to those taking a TableDef. Refusals come back as results carrying a message. The one
 * shared state is a per-thread stack of box labels, used to word storability refusals.
 */
#include "engine/rows.h"

#include "engine/typed_values.h"

#include <QSet>
#include <QSqlRecord>

namespace manudesk {

namespace {

// Booleans count as numbers here, so a stored true reads as 1 through Row::amount and Row::whole
// instead of going to the typed-text readers.
bool is_numeric(const QVariant &v)
{
    return is_number_value(v) || v.metaType().id() == QMetaType::Bool;
}

QString unknown_column_text(const TableDef &table, const QString &column)
{
    return QStringLiteral("数据表【%1】没有字段【%2】").arg(table.name, column);
}

// Returns null and fills `refusal` for an unknown name; on success `refusal` is left untouched, so
// callers test the pointer, not the outcome.
const TableDef *registry_table(const QString &name, Outcome *refusal)
{
    const TableDef *t = schema_table(name);
    if (!t)
        *refusal = Outcome::failure(QStringLiteral("未知的数据表【%1】").arg(name));
    return t;
}

// The value as it is bound: dates of a date column in the dialect's form.
QVariant bound_value(const QSqlDatabase &db, const ColumnDef &column, const QVariant &value)
{
    if (column.kind != ColumnKind::DateTime)
        return value;
    if (value.metaType().id() == QMetaType::QDateTime)
        return dialect_of(db).bind_date(value.toDateTime());
    // A bare date is bound as the start of that day, so QDate and QDateTime values reach the
    // column in the same form. Anything else given for a date column, such as text, is bound
    // unchanged.
    if (value.metaType().id() == QMetaType::QDate)
        return dialect_of(db).bind_date(value.toDate().startOfDay());
    return value;
}

// Names and bound values of a checked row, in order.
void split_values(const QSqlDatabase &db, const TableDef &table, const RowValues &values, QStringList *names,
                  QVariantList *params)
{
    // Names must have been checked against `table` beforehand: column() gives null for an unknown
    // one and is dereferenced here. Names and params grow in step, which keeps each ? matched to
    // its column.
    for (const auto &[name, value] : values) {
        *names << quote_identifier(name);
        *params << bound_value(db, *table.column(name), value);
    }
}

// Used for columns that select rows rather than receive values, so the identity column is accepted
// here although check_row_columns refuses it.
Outcome check_key_column(const TableDef &table, const QString &key_column)
{
    if (key_column.isEmpty())
        return Outcome::failure(QStringLiteral("数据表【%1】没有主键").arg(table.name));
    if (!table.has_column(key_column))
        return Outcome::failure(unknown_column_text(table, key_column));
    return Outcome::success();
}

// Copies only the message; ok keeps the value a fresh RowWrite starts with, so that default has to
// mean failure.
RowWrite failed_write(const Outcome &why)
{
    RowWrite w;
    w.message = why.message;
    return w;
}

// One INSERT of checked values; fills the write's outcome.
bool exec_insert(const QSqlDatabase &db, const TableDef &table, const RowValues &values, RowWrite *w,
                 QSqlError *err = nullptr)
{
    QStringList names;
    QVariantList params;
    split_values(db, table, values, &names, &params);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // SQL Server hands the new identity back in the insert's own result
    // (Qt's driver would ask with a statement of its own).
    const bool sqlserver = dialect_of(db).kind() == DatabaseKind::SqlServer;
    // Stays empty on other databases and for tables without an identity; below, its being
    // non-empty also decides how the new identity is read.
    const QString output = sqlserver && !table.identity.isEmpty()
                             ? QStringLiteral(" OUTPUT INSERTED.") + quote_identifier(table.identity)
                             : QString();
    Sql q(db);
    // With columns a and b and identity id, SQL Server gets INSERT INTO t (a, b) OUTPUT
    // INSERTED.id VALUES (?, ?), identifiers quoted. %4 stands before VALUES because the OUTPUT
    // clause belongs there.
    if (!q.exec(QStringLiteral("INSERT INTO %1 (%2)%4 VALUES (%3)")
                    .arg(quote_identifier(table.name), names.join(QStringLiteral(", ")),
                         marks.join(QStringLiteral(", ")), output),
                params)) {
        w->ok = false;
        w->message = q.error_text();
        // Tells a taken key apart from other errors. `changed` and `identity` are not touched on
        // this path, so a caller that reuses `w` has to clear them itself.
        w->key_taken = dialect_of(db).is_unique_violation(q.error());
        w->connection_lost = is_connection_lost(q.error());
        if (err)
            *err = q.error();
        return false;
    }
    // Failure marks are cleared explicitly because insert_row_with_new_key passes the same
    // RowWrite to each attempt: after one taken number, key_taken would otherwise stay true on the
    // attempt that succeeded.
    w->ok = true;
    w->message.clear();
    w->key_taken = false;
    w->connection_lost = false;
    if (!output.isEmpty()) {
        w->changed = 1;
        // The insert produced a result row holding the identity; if none can be fetched, identity
        // becomes an invalid QVariant while the write still counts as done.
        w->identity = q.next() ? q.value(0) : QVariant();
        q.finish();
    } else {
        // A successful single-row insert wrote one row, so a count reported as 0 or negative is
        // raised to 1.
        w->changed = qMax(1, q.rows_affected());
        if (!sqlserver)
            w->identity = q.query().lastInsertId();
    }
    return true;
}

} // namespace

// Pads a short value list with null values, so an index found in columns_ is valid in values_ too.
// Three columns with one value end up with two nulls.
Row::Row(QStringList columns, QVariantList values) : columns_(std::move(columns)), values_(std::move(values))
{
    while (values_.size() < columns_.size())
        values_ << QVariant();
}

Row Row::from_record(const QSqlRecord &record)
{
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
        values << record.value(i);
    }
    return Row(columns, values);
}

// Names match exactly, including case. When a query returns two fields of the same name, the first
// one is read.
QVariant Row::value(const QString &column) const
{
    const int at = columns_.indexOf(column);
    return at < 0 ? QVariant() : values_.at(at);
}

bool Row::is_null(const QString &column) const
{
    const QVariant v = value(column);
    return !v.isValid() || v.isNull();
}

QString Row::text(const QString &column) const
{
    return value(column).toString();
}

// Null or absent gives 0, the same as unreadable text; use is_null() where that difference
// matters.
double Row::amount(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return 0;
    if (is_numeric(v))
        return v.toDouble();
    const Typed<double> t = read_typed_amount(v.toString());
    return t.ok ? t.value : 0;
}

QDateTime Row::date(const QString &column) const
{
    return read_date(value(column));
}

qlonglong Row::whole(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return 0;
    if (is_numeric(v))
        return v.toLongLong();
    const Typed<qlonglong> t = read_typed_whole_number(v.toString());
    return t.ok ? t.value : 0;
}

// The identity is put in front of the given columns with kind Identity, so it can be read and used
// as a key while check_row_columns still refuses to write it.
TableDef local_table(const QString &name, const QString &key, QList<ColumnDef> columns, const QString &identity)
{
    TableDef t;
    t.name = name;
    t.key = key;
    t.identity = identity;
    if (!identity.isEmpty())
        columns.prepend({identity, ColumnKind::Identity});
    t.columns = std::move(columns);
    return t;
}

Outcome check_row_columns(const TableDef &table, const RowValues &values)
{
    // An empty list would produce an INSERT or UPDATE without columns, which is not valid SQL.
    if (values.isEmpty())
        return Outcome::failure(QStringLiteral("没有要写入数据表【%1】的字段").arg(table.name));
    QSet<QString> seen;
    for (const auto &[name, value] : values) {
        Q_UNUSED(value);
        const ColumnDef *c = table.column(name);
        if (!c)
            return Outcome::failure(unknown_column_text(table, name));
        // Both tests are needed to cover a column declared with kind Identity and one that is only
        // named as the table's identity.
        if (c->kind == ColumnKind::Identity || name == table.identity)
            return Outcome::failure(QStringLiteral("字段【%1】由数据库编号，不能写入").arg(name));
        if (seen.contains(name))
            return Outcome::failure(QStringLiteral("字段【%1】重复").arg(name));
        seen.insert(name);
    }
    return Outcome::success();
}

namespace {

// One entry per live BoxLabels on this thread, innermost last.
thread_local QList<QHash<QString, QString>> t_box_labels;

} // namespace

BoxLabels::BoxLabels(QHash<QString, QString> labels)
{
    t_box_labels.append(std::move(labels));
}

// Removes the last entry, whichever scope added it, so scopes must end in reverse order of
// creation and on the thread that opened them. Plain local variables guarantee this.
BoxLabels::~BoxLabels()
{
    t_box_labels.removeLast();
}

QString BoxLabels::of(const QString &column)
{
    // Searches from the innermost scope outwards. An empty label counts as not naming the column,
    // so the search goes on to the enclosing scope.
    for (qsizetype i = t_box_labels.size() - 1; i >= 0; --i) {
        const QString label = t_box_labels.at(i).value(column);
        if (!label.isEmpty())
            return label;
    }
    return {};
}

Outcome check_row_storable(const QSqlDatabase &db, const TableDef &table, const RowValues &values)
{
    if (dialect_of(db).kind() != DatabaseKind::SqlServer && storage_code_page(db) == 0)
        return Outcome::success();
    // Fixed to SQL Server rather than taken from the connection, so a connection with a storage
    // code page but another database kind is held to the same text limits.
    const DatabaseKind kind = DatabaseKind::SqlServer;
    for (const auto &[name, value] : values) {
        const ColumnDef *c = table.column(name);
        // Unknown columns are passed over silently, so check_row_columns has to run first to
        // report them. Nulls have no length or range to test.
        if (!c || value.isNull())
            continue;
        const QString label = BoxLabels::of(name);
        const QString shown = label.isEmpty() ? name : label;
        if (c->kind == ColumnKind::Text) {
            const QString text = value.toString();
            const int limit = text_column_limit(table, name, kind);
            // size() counts UTF-16 units, so a character outside the basic plane counts as two. A
            // limit of 0 or less means no length test.
            if (limit > 0 && text.size() > limit)
                return Outcome::failure(QStringLiteral("“%1”的内容过长，最多 %2 个字符。").arg(shown).arg(limit));
            const QString refused = unstorable_text_refusal(shown, text, db);
            if (!refused.isEmpty())
                return Outcome::failure(refused);
        } else if (c->kind == ColumnKind::DateTime) {
            const QDateTime d = read_date(value);
            // Only readable dates are tested; a value read_date cannot read passes. The bounds are
            // inclusive: year 9999 is accepted, 10000 refused.
            if (d.isValid() && (d.date().year() < kEarliestStoredYear || d.date().year() > 9999))
                return Outcome::failure(
                    QStringLiteral("“%1”的日期超出范围（%2年至9999年）。").arg(shown).arg(kEarliestStoredYear));
        }
    }
    return Outcome::success();
}

RowWrite insert_row(const QSqlDatabase &db, const TableDef &table, const RowValues &values)
{
    if (const Outcome checked = check_row_columns(table, values); !checked)
        return failed_write(checked);
    if (const Outcome storable = check_row_storable(db, table, values); !storable)
        return failed_write(storable);
    RowWrite w;
    // The two ways of filling `key` cannot both apply: check_row_columns has already refused a row
    // that supplies the identity, so a key found in `values` belongs to a table with another key
    // column.
    if (exec_insert(db, table, values, &w)) {
        // A table keyed by its identity: the new identity is the key.
        if (!table.key.isEmpty() && table.key == table.identity && w.identity.isValid())
            w.key = w.identity.toString();
        for (const auto &[name, value] : values) {
            if (name == table.key)
                w.key = value.toString();
        }
    }
    return w;
}

RowWrite insert_row(const QSqlDatabase &db, const QString &table, const RowValues &values)
{
    Outcome refusal;
    const TableDef *t = registry_table(table, &refusal);
    return t ? insert_row(db, *t, values) : failed_write(refusal);
}

RowWrite insert_row_with_new_key(const QSqlDatabase &db, const TableDef &table, const KeyFormat &format,
                                 const RowValues &values, const QDate &today)
{
    const QString key_column = format.column.isEmpty() ? table.key : format.column;
    if (const Outcome k = check_key_column(table, key_column); !k)
        return failed_write(k);
    // The key column goes in first with an empty placeholder, so the column check sees the whole
    // row and refuses `values` that already name the key, before any number is taken. The callback
    // below relies on this first position.
    RowValues keyed = {{key_column, QString()}};
    keyed << values;
    if (const Outcome checked = check_row_columns(table, keyed); !checked)
        return failed_write(checked);
    if (const Outcome storable = check_row_storable(db, table, values); !storable)
        return failed_write(storable);
    RowWrite w;
    const KeyResult k = insert_with_new_key(
        db, format,
        [&](const QString &key, QSqlError *err) {
            // Runs once per attempt, each time overwriting the previous candidate key while the
            // other values stay the same.
            keyed.first().second = key;
            return exec_insert(db, table, keyed, &w, err);
        },
        25, today);
    w.ok = k.ok;
    // An attempt may have filled `w` as a success before the whole operation failed, so row count
    // and identity are reset. key_taken and connection_lost keep what the last attempt found.
    if (!k.ok) {
        w.message = k.message;
        w.changed = 0;
        w.identity = QVariant();
        return w;
    }
    w.key = k.key;
    return w;
}

RowWrite insert_row_with_new_key(const QSqlDatabase &db, const QString &table, const KeyFormat &format,
                                 const RowValues &values, const QDate &today)
{
    Outcome refusal;
    const TableDef *t = registry_table(table, &refusal);
    return t ? insert_row_with_new_key(db, *t, format, values, today) : failed_write(refusal);
}

RowWrite update_rows_where(const QSqlDatabase &db, const TableDef &table, const RowValues &values,
                           const RowValues &where)
{
    // Without this refusal the statement would have no condition to limit which rows are changed.
    if (where.isEmpty())
        return failed_write(Outcome::failure(QStringLiteral("数据表【%1】没有主键").arg(table.name)));
    for (const auto &[column, value] : where) {
        Q_UNUSED(value);
        if (const Outcome k = check_key_column(table, column); !k)
            return failed_write(k);
    }
    if (const Outcome checked = check_row_columns(table, values); !checked)
        return failed_write(checked);
    if (const Outcome storable = check_row_storable(db, table, values); !storable)
        return failed_write(storable);
    QStringList names;
    QVariantList params;
    split_values(db, table, values, &names, &params);
    // The bare quoted names become assignments in place; the tests below get the same suffix but
    // are joined with AND.
    for (QString &n : names)
        n += QStringLiteral(" = ?");
    QStringList tests;
    QVariantList test_params;
    split_values(db, table, where, &tests, &test_params);
    for (QString &t : tests)
        t += QStringLiteral(" = ?");
    // Parameters are positional, so SET values must come before WHERE values: UPDATE t SET a = ?,
    // b = ? WHERE id = ? needs a, b, id. A null test value matches no row, since = is not true for
    // NULL.
    params << test_params;
    Sql q(db);
    RowWrite w;
    if (!q.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(quote_identifier(table.name), names.join(QStringLiteral(", ")),
                         tests.join(QStringLiteral(" AND "))),
                params)) {
        w.message = q.error_text();
        w.key_taken = dialect_of(db).is_unique_violation(q.error());
        w.connection_lost = is_connection_lost(q.error());
        return w;
    }
    w.ok = true;
    w.key = where.first().second.toString();
    // Unlike an insert, an update may match nothing, so 0 is kept and only a negative count is
    // raised. ok is true either way; callers relying on a match must look at `changed`.
    w.changed = qMax(0, q.rows_affected());
    return w;
}

RowWrite update_rows_where(const QSqlDatabase &db, const QString &table, const RowValues &values,
                           const RowValues &where)
{
    Outcome refusal;
    const TableDef *t = registry_table(table, &refusal);
    return t ? update_rows_where(db, *t, values, where) : failed_write(refusal);
}

RowWrite update_row(const QSqlDatabase &db, const TableDef &table, const QVariant &key, const RowValues &values,
                    const QString &key_column)
{
    const QString by = key_column.isEmpty() ? table.key : key_column;
    if (const Outcome k = check_key_column(table, by); !k)
        return failed_write(k);
    // A `key_column` that is not unique updates all rows holding `key`, not just the first, unlike
    // read_row.
    return update_rows_where(db, table, values, {{by, key}});
}

RowWrite update_row(const QSqlDatabase &db, const QString &table, const QVariant &key, const RowValues &values,
                    const QString &key_column)
{
    Outcome refusal;
    const TableDef *t = registry_table(table, &refusal);
    return t ? update_row(db, *t, key, values, key_column) : failed_write(refusal);
}

Fetched<Row> read_row(const QSqlDatabase &db, const TableDef &table, const QVariant &key, const QStringList &columns,
                      const QString &key_column)
{
    const QString by = key_column.isEmpty() ? table.key : key_column;
    if (const Outcome k = check_key_column(table, by); !k)
        return Fetched<Row>::failed(k.message);
    // Columns are listed by name even when all are wanted, so the result's positions follow
    // `wanted` and the values can be paired with it by index below.
    const QStringList wanted = columns.isEmpty() ? table.column_names() : columns;
    QStringList quoted;
    for (const QString &c : wanted) {
        if (!table.has_column(c))
            return Fetched<Row>::failed(unknown_column_text(table, c));
        quoted << quote_identifier(c);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(quoted.join(QStringLiteral(", ")), quote_identifier(table.name), quote_identifier(by));
    // Ordering makes the choice repeatable when several rows match. For a table without an
    // identity, which of them comes first is left to the database.
    if (!table.identity.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + quote_identifier(table.identity);
    Sql q(db);
    if (!q.exec(dialect_of(db).first_row(sql), {key}))
        return Fetched<Row>::failed(q.error_text());
    if (!q.next())
        return Fetched<Row>::missing();
    QVariantList values;
    for (int i = 0; i < wanted.size(); ++i)
        values << q.value(i);
    return Fetched<Row>::found(Row(wanted, values));
}

Fetched<Row> read_row(const QSqlDatabase &db, const QString &table, const QVariant &key, const QStringList &columns,
                      const QString &key_column)
{
    Outcome refusal;
    const TableDef *t = registry_table(table, &refusal);
    return t ? read_row(db, *t, key, columns, key_column) : Fetched<Row>::failed(refusal.message);
}

// Steps must write through the same connection `db`, or the rollback does not undo their work. An
// empty list runs no step, commits and succeeds.
Outcome run_batch(const QSqlDatabase &db, const QStringList &numbers, const BatchStep &step,
                  const BatchProgress &progress)
{
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    const int total = int(numbers.size());
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(i + 1, total, numbers.at(i));
        const Outcome done = step(numbers.at(i));
        if (!done) {
            // Undoes the steps that had already succeeded: if the third of five numbers fails, the
            // first two are rolled back and the last two are not tried.
            tx.rollback();
            return done;
        }
    }
    QString error;
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

} // namespace manudesk
