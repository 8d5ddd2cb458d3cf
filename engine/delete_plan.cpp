/*
 * Deletes rows picked from a list in two steps. plan_delete reads each shown row again, sets aside
 * those gone or changed, and builds the question and labels. run_delete takes that plan, reads
 * each planned row once more inside one transaction and deletes only the rows that are still the
 * same. The plan carries the key, identity and name between the steps, and a plan without ok
 * deletes nothing.
 */
#include "engine/delete_plan.h"

#include "engine/db.h"
#include "engine/schema.h"
#include "engine/stored_state.h"

#include <QSet>

namespace manudesk {

namespace {

QString key_column_of(const TableDef &t, const DeleteTable &d)
{
    return d.key_column.isEmpty() ? t.key : d.key_column;
}

// Only what the comparison and the labels need: the identity, then the name columns, each once.
QStringList read_columns(const TableDef &t, const DeleteTable &d)
{
    QStringList cols;
    if (!t.identity.isEmpty())
        cols << t.identity;
    for (const QString &c : d.name_columns)
        if (!cols.contains(c))
            cols << c;
    // Without identity and names the key is read instead, so the column list is never empty.
    if (cols.isEmpty())
        cols << key_column_of(t, d);
    return cols;
}

QString first_name(const Row &row, const DeleteTable &d)
{
    return d.name_columns.isEmpty() ? QString() : row.text(d.name_columns.first());
}

// Empty names are left out: key "7" with names "A", "" and "B" gives "7（A，B）".
QString row_label(const QString &key, const Row &row, const DeleteTable &d)
{
    QStringList names;
    for (const QString &c : d.name_columns)
        if (!row.text(c).isEmpty())
            names << row.text(c);
    return delete_label(key, names.join(QStringLiteral("，")));
}

// Whether the stored row is the one the list showed: its identity where
// the list read it, else its name (numbers are handed out again).
bool same_as_shown(const TableDef &t, const DeleteTable &d, const Row &row, const ShownRow &shown)
{
    if (shown.any)
        return true;
    // A null or invalid shown identity proves nothing, so the name decides then.
    if (!t.identity.isEmpty() && shown.identity.isValid() && !shown.identity.isNull())
        return same_identity(row.value(t.identity), shown.identity);
    // With neither identity nor name to compare, finding the key is enough.
    if (d.name_columns.isEmpty())
        return true;
    return same_stored_value(row.value(d.name_columns.first()), shown.name);
}

} // namespace

QString delete_label(const QString &key, const QString &name)
{
    return name.isEmpty() ? key : key + QStringLiteral("（") + name + QStringLiteral("）");
}

QString delete_labels_text(const QStringList &labels)
{
    if (labels.size() <= delete_texts::kNamedRows)
        return labels.join(QStringLiteral("、"));
    // The number is the total, not the rest: with a limit of 3, five labels give three names and
    // "等5条".
    return labels.mid(0, delete_texts::kNamedRows).join(QStringLiteral("、"))
         + QStringLiteral("等%1条").arg(labels.size());
}

DeletePlan plan_delete(const QSqlDatabase &db, const DeleteTable &table, const QList<ShownRow> &shown,
                       const QString &question, const QString &nothing)
{
    DeletePlan p;
    p.table = table;
    const TableDef *t = schema_table(table.table);
    if (!t) {
        p.message = QStringLiteral("未知的表【%1】。").arg(table.table);
        return p;
    }
    const QString key_column = key_column_of(*t, table);
    const QStringList cols = read_columns(*t, table);
    QSet<QString> seen;
    QStringList labels;
    for (const ShownRow &s : shown) {
        // Repeats are dropped silently; planned twice, a row would be gone at its second turn in
        // run_delete and be reported as skipped.
        if (s.key.isEmpty() || seen.contains(s.key))
            continue;
        seen.insert(s.key);
        const Fetched<Row> row = read_row(db, *t, s.key, cols, key_column);
        if (!row.ok()) {
            p.message = row.error;
            return p;
        }
        if (!row.has_value() || !same_as_shown(*t, table, *row, s)) {
            // Labelled with the name from the list, since the stored row may be missing or a
            // different one.
            p.skipped << delete_label(s.key, s.name);
            continue;
        }
        PlannedRow r;
        r.key = s.key;
        // Taken from the stored row, not from the list, so run_delete compares with the very row
        // the question names.
        r.identity = t->identity.isEmpty() ? QVariant() : row->value(t->identity);
        r.name = first_name(*row, table);
        r.label = row_label(s.key, *row, table);
        p.rows << r;
        labels << r.label;
    }
    // No usable key at all gets the caller's text; keys whose rows were all set aside get the
    // skipped text below.
    if (seen.isEmpty()) {
        p.refusal = true;
        p.message = nothing;
        return p;
    }
    if (p.rows.isEmpty()) {
        p.refusal = true;
        p.message = delete_texts::kSkipped + delete_labels_text(p.skipped);
        return p;
    }
    p.question = question + QStringLiteral("\r\n共【%1】条：").arg(p.rows.size()) + delete_labels_text(labels);
    if (!p.skipped.isEmpty())
        p.question += QStringLiteral("\r\n") + delete_texts::kSkippedAtPress + delete_labels_text(p.skipped);
    p.ok = true;
    return p;
}

// An early return leaves the transaction uncommitted, yet deleted may already hold keys by then,
// so it counts only when ok is set.
DeleteDone run_delete(const QSqlDatabase &db, const DeletePlan &plan)
{
    DeleteDone r;
    const TableDef *t = schema_table(plan.table.table);
    if (!t || !plan.ok) {
        r.message = plan.message;
        return r;
    }
    const QString key_column = key_column_of(*t, plan.table);
    const QStringList cols = read_columns(*t, plan.table);
    r.skipped = plan.skipped;
    // Begun before the rows are read again, so that checks, dependants and deletes belong to one
    // unit.
    Transaction tx(db);
    if (!tx.started()) {
        r.message = tx.begin_error();
        return r;
    }
    for (const PlannedRow &p : plan.rows) {
        const Fetched<Row> row = read_row(db, *t, p.key, cols, key_column);
        if (!row.ok()) {
            r.message = row.error;
            return r;
        }
        // The row the question named: the same identity, or where the table
        // has none, the same name.
        const bool same =
            row.has_value()
            && (t->identity.isEmpty() ? plan.table.name_columns.isEmpty()
                                            || same_stored_value(row->value(plan.table.name_columns.first()), p.name)
                                      : same_identity(row->value(t->identity), p.identity));
        if (!same) {
            r.skipped << p.label;
            continue;
        }
        // Dependants go before their row and the after step follows its delete; a failure in
        // either ends the whole run.
        if (plan.table.dependants) {
            if (const Outcome done = plan.table.dependants(db, p); !done) {
                static_cast<Outcome &>(r) = done;
                return r;
            }
        }
        QString sql = QStringLiteral("DELETE FROM ") + quote_identifier(t->name) + QStringLiteral(" WHERE ")
                    + quote_identifier(key_column) + QStringLiteral(" = ?");
        QVariantList params{p.key};
        // The identity in the condition keeps a different row that now has the same key from being
        // deleted; where the identity is the key, it would only repeat the condition.
        if (!t->identity.isEmpty() && t->identity != key_column) {
            sql += QStringLiteral(" AND ") + quote_identifier(t->identity) + QStringLiteral(" = ?");
            params << p.identity;
        }
        if (!exec_sql(db, sql, params, &r.message))
            return r;
        if (plan.table.after) {
            if (const Outcome done = plan.table.after(db, p); !done) {
                static_cast<Outcome &>(r) = done;
                return r;
            }
        }
        r.deleted << p.key;
    }
    if (!tx.commit(&r.message))
        return r;
    // A partial run still succeeds: with three rows planned and one changed since, two are
    // deleted, ok is true and the message names the third. If all were skipped, it becomes a
    // refusal.
    if (!r.skipped.isEmpty())
        r.message = delete_texts::kSkipped + delete_labels_text(r.skipped);
    r.ok = !r.deleted.isEmpty();
    r.refusal = !r.ok;
    return r;
}

} // namespace manudesk
