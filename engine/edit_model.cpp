/*
 * Merges a user's edits of one record into the row as stored now. load() or set_base() fixes the
 * base, the row the edits are compared with, so one of them must come before save(). save()
 * rereads the row inside its write transaction, makes sure it is still the same one, refuses on
 * conflicts, writes what differs and takes the row read back as the next base. save_against() runs
 * the same merge through a short-lived model built from values its caller kept.
 */
#include "engine/edit_model.h"

#include "engine/db.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/stored_state.h"

#include <algorithm>

namespace manudesk {

namespace {

// Empty for a table the schema does not list as well as for one without an identity column; either
// way the row is then told apart by its key alone.
QString identity_column(const QString &table)
{
    const TableDef *t = schema_table(table);
    return t ? t->identity : QString();
}

} // namespace

EditModel::EditModel(EditTable table, QStringList columns) : table_(std::move(table)), columns_(std::move(columns))
{
    // The base always holds what tells the row apart from a later one.
    const QString identity = identity_column(table_.table);
    if (!identity.isEmpty() && !columns_.contains(identity))
        columns_ << identity;
    // save() skips a column the base does not hold, so leaving these out of the read would switch
    // off their conflict check without a sign.
    for (const QStringList *extra : {&table_.identifying, &table_.relied}) {
        for (const QString &c : *extra) {
            if (!columns_.contains(c))
                columns_ << c;
        }
    }
}

// A failed or empty read leaves the former base and key in place; look at the result before
// editing on.
Fetched<Row> EditModel::load(const QSqlDatabase &db, const QVariant &key)
{
    const Fetched<Row> row = read_row(db, table_.table, key, columns_, table_.key_column);
    if (row.has_value())
        set_base(key, *row);
    return row;
}

// The row is taken as it is: a column it lacks later counts as changed when the user hands it in,
// and cannot raise a conflict.
void EditModel::set_base(const QVariant &key, const Row &row)
{
    key_ = key;
    base_ = row;
    loaded_ = true;
}

void EditModel::clear()
{
    key_ = QVariant();
    base_ = Row();
    loaded_ = false;
}

QVariant EditModel::identity() const
{
    const QString identity = identity_column(table_.table);
    return identity.isEmpty() ? QVariant() : base_.value(identity);
}

RowValues EditModel::changed_from_base(const RowValues &values) const
{
    RowValues out;
    for (const auto &v : values) {
        // A column the base lacks is kept, as there is nothing to compare it with.
        if (!base_.has(v.first) || !same_stored_value(base_.value(v.first), v.second))
            out << v;
    }
    return out;
}

Fetched<Row> EditModel::read_stored(const QSqlDatabase &db, bool *same_row) const
{
    *same_row = false;
    // One read: the base's columns always hold the row's identity.
    const Fetched<Row> now = read_row(db, table_.table, key_, columns_, table_.key_column);
    // Covers a failed read and a missing row alike, both with `same_row` false; the caller tells
    // them apart by ok().
    if (!now.has_value())
        return now;
    // Only what never changes for a row tells another row: a changed name
    // may be a correction, so the save names it as a conflict instead.
    const QString identity = identity_column(table_.table);
    *same_row = identity.isEmpty() || same_identity(now->value(identity), base_.value(identity));
    return now;
}

EditSave EditModel::save(const QSqlDatabase &db, const RowValues &changes, const EditDerive &derive)
{
    EditSave s;
    Transaction tx(db);
    if (!tx.started()) {
        s.message = tx.begin_error();
        return s;
    }
    bool same_row = false;
    const Fetched<Row> now = read_stored(db, &same_row);
    if (!now.ok()) {
        s.message = now.error;
        return s;
    }
    // Comes before any column is compared: the values of another row under the same number would
    // otherwise pass for changes made elsewhere.
    if (!now.has_value() || !same_row) {
        s.gone = true;
        s.refusal = true;
        s.message = table_.gone;
        tx.rollback();
        return s;
    }
    // Set before the conflict check, so a refusal also carries the row the window adopts as its
    // new base.
    s.stored = *now;

    // Only the user's real changes count; a box typed back to what the
    // window read is no change.
    const RowValues mine = changed_from_base(changes);
    QStringList changed;
    for (const auto &[column, value] : mine) {
        changed << column;
        const QVariant stored = now->value(column);
        // With base 100 and the user's 120: stored 100 is written over, stored 120 means both made
        // the same change, and stored 130 is a conflict.
        if (base_.has(column) && !same_stored_value(stored, base_.value(column)) && !same_stored_value(stored, value))
            s.conflicts << EditConflict{column, stored};
    }
    // A name changed elsewhere says whose row it may be now; a relied
    // column a figure the user sees was computed from: either refuses though
    // the user left it as it was.
    for (const QString &column : table_.identifying + table_.relied) {
        const QVariant stored = now->value(column);
        // Columns the user changed were judged above by the milder rule, where the same new value
        // on both sides is fine. The search through the conflicts keeps a column that is both
        // identifying and relied on from being named twice.
        if (!changed.contains(column) && base_.has(column) && !same_stored_value(stored, base_.value(column))
            && !std::any_of(s.conflicts.cbegin(), s.conflicts.cend(),
                            [&column](const EditConflict &c) { return c.column == column; }))
            s.conflicts << EditConflict{column, stored};
    }
    if (!s.conflicts.isEmpty()) {
        s.refusal = true;
        s.message = conflict_message(s.conflicts);
        tx.rollback();
        return s;
    }

    RowValues writes;
    // Compared with the stored row this time, not the base: a value another client has already
    // stored needs no write, so `written` can be empty after a good save.
    for (const auto &v : mine) {
        if (!same_stored_value(now->value(v.first), v.second))
            writes << v;
    }
    if (derive) {
        QString why;
        // The logic sees the stored row with the user's changes on top, so a total also takes in
        // columns changed elsewhere since the base was read.
        const RowValues derived = derive(merged_row(*now, mine), &why);
        if (!why.isEmpty()) {
            s.refusal = true;
            s.message = why;
            tx.rollback();
            return s;
        }
        // A derived value replaces the user's own for the same column; any other derived column is
        // written just where it differs from the stored row.
        for (const auto &v : derived) {
            bool mine_too = false;
            for (auto &w : writes) {
                if (w.first == v.first) {
                    w.second = v.second;
                    mine_too = true;
                }
            }
            if (!mine_too && !same_stored_value(now->value(v.first), v.second))
                writes << v;
        }
    }

    // With nothing to write the save still commits and succeeds, and the base moves on to the row
    // just read.
    if (!writes.isEmpty()) {
        // The row written is the one just checked: its number and, where the
        // table has one, its identity.
        RowValues where{{table_.key_column.isEmpty() ? schema_table(table_.table)->key : table_.key_column, key_}};
        const QString identity = identity_column(table_.table);
        if (!identity.isEmpty() && now->has(identity))
            where << qMakePair(identity, now->value(identity));
        const RowWrite w = update_rows_where(db, table_.table, writes, where);
        if (!w.ok) {
            s.message = w.message;
            return s;
        }
        // No row matched key and identity any more, which is the same case as a row found gone by
        // the first read.
        if (w.changed == 0) {
            s.gone = true;
            s.refusal = true;
            s.message = table_.gone;
            tx.rollback();
            return s;
        }
        // Read back before the commit, so the new base holds the values in the form the database
        // gave them.
        const Fetched<Row> after = read_row(db, table_.table, key_, columns_, table_.key_column);
        if (!after.has_value()) {
            s.message = after.ok() ? table_.gone : after.error;
            return s;
        }
        s.stored = *after;
    }
    if (QString error; !tx.commit(&error)) {
        s.message = error;
        return s;
    }
    s.ok = true;
    s.written = writes;
    // Reached only after the commit; every failure or refusal above leaves the old base, against
    // which the user can save again.
    set_base(key_, s.stored);
    return s;
}

EditSave save_against(const QSqlDatabase &db, const EditTable &table, const QVariant &key, const RowValues &opened,
                      const RowValues &now, const EditDerive &derive)
{
    QStringList columns;
    for (const auto &v : opened)
        columns << v.first;
    EditModel model(table, columns);
    const TableDef *t = schema_table(table.table);
    const QString key_column = !table.key_column.isEmpty() ? table.key_column : t ? t->key : QString();
    // The key goes in first and `opened` over it, so the base also knows the key column when the
    // caller did not list it. The model ends with this call: a caller that saves again takes its
    // next `opened` from the result's `stored`.
    model.set_base(key, merged_row(Row(QStringList{key_column}, {key}), opened));
    return model.save(db, now, derive);
}

// A caller's `shown` is used instead of masked_text(), so it must itself hide what the user may
// not see.
QString conflict_message(const QList<EditConflict> &conflicts,
                         const std::function<QString(const QString &, const QVariant &)> &shown)
{
    QStringList lines;
    for (const EditConflict &c : conflicts)
        lines << QStringLiteral("【%1】现为：%2")
                     .arg(c.column,
                          shown ? shown(c.column, c.stored) : masked_text(c.column, stored_value_text(c.stored)));
    return edit_texts::kChangedElsewhere + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

Row merged_row(const Row &row, const RowValues &changes)
{
    QStringList columns = row.columns();
    QVariantList values;
    for (const QString &c : columns)
        values << row.value(c);
    // Existing columns keep their place and new ones go to the end; when a column comes twice in
    // `changes`, the later value stands.
    for (const auto &[column, value] : changes) {
        const int at = columns.indexOf(column);
        if (at < 0) {
            columns << column;
            values << value;
        } else {
            values[at] = value;
        }
    }
    return Row(columns, values);
}

} // namespace manudesk
