#pragma once
// The one delete every list uses. Several clients share the rows, so a list
// may show a row another client has deleted meanwhile, its number given to
// a new row: a delete by number alone would take the new row. Here the list
// hands over what it showed of each selected row (number, and its identity
// or name); the plan reads the rows as stored at the press and names them in
// the question; the delete, in one transaction, deletes only rows that are
// still what the list showed (with their dependants) and names the others.
//
//     const DeletePlan plan = plan_delete(db, table, shown, question);
//     if (!plan) say plan.message; else if (ask plan.question) {
//         const DeleteDone done = run_delete(db, plan); say done.message; }

#include "engine/outcome.h"
#include "engine/rows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace manudesk {

namespace delete_texts {
inline const QString kSkipped = QStringLiteral("以下记录已在别处删除或改变，未删除：");
inline const QString kSkippedAtPress = QStringLiteral("以下记录已在别处删除或改变，不会删除：");
inline const QString kNothingToDelete = QStringLiteral("当前没有数据可删除！");
// How many rows a question names before "等N条".
inline constexpr int kNamedRows = 5;
} // namespace delete_texts

// What a list showed of one row.
struct ShownRow {
    QString key;       // the number (or the identity of a table keyed by it)
    QVariant identity; // the row's identity column, when the list read it
    QString name;      // the name or title beside the number
    bool any = false;  // a caller without a list: whatever row holds the number now

    static ShownRow number(const QString &key) { return ShownRow{key, {}, {}, true}; }
};

// One row as the plan read it at the press.
struct PlannedRow {
    QString key;
    QVariant identity; // as stored at the press (tables with an identity)
    QString name;      // as stored at the press (the first name column)
    QString label;     // "key（name）", as the messages name it
};

using DeleteHook = std::function<Outcome(const QSqlDatabase &, const PlannedRow &)>;

// Which rows a door deletes and what tells one from a later row of the
// same number.
struct DeleteTable {
    QString table;
    QString key_column;       // the column the list shows as number (the table's key when empty)
    QStringList name_columns; // named in the question; the first tells rows apart where there is no identity
    // Inside the delete's transaction, for a row still as shown: `dependants`
    // deletes (or refuses for) the rows that belong to it before the row
    // goes, `after` recomputes what depended on it.
    DeleteHook dependants;
    DeleteHook after;
};

struct DeletePlan : Outcome {
    DeleteTable table;
    QList<PlannedRow> rows; // still what the list showed at the press
    QStringList skipped;    // already gone or changed at the press, as the list showed them
    QString question;       // the door's question, then the rows it deletes (and those it will not)
};

// Reads the rows `shown` at the press. Refused, naming them, when none is
// still what the list showed; refused with `nothing` when `shown` is empty.
DeletePlan plan_delete(const QSqlDatabase &db, const DeleteTable &table, const QList<ShownRow> &shown,
                       const QString &question, const QString &nothing = delete_texts::kNothingToDelete);

struct DeleteDone : Outcome {
    QStringList deleted; // the keys deleted
    QStringList skipped; // labels of the rows left (gone or changed), at the press or since
};

// Deletes, in one transaction, each planned row that is still the row the
// plan read (its identity, or its name where the table has none), with its
// dependants. `message` names the rows left; empty when there are none.
DeleteDone run_delete(const QSqlDatabase &db, const DeletePlan &plan);

// "key（name）" of one row; the key alone without a name.
QString delete_label(const QString &key, const QString &name);
// The rows a question or message names: "a、b、c" or "a、…、e等N条".
QString delete_labels_text(const QStringList &labels);

} // namespace manudesk
