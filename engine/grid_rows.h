#pragma once
// What a read fills when it shows rows in a grid: the logic runs the query
// and hands its records to a GridRows; the desk's list model is one. So the
// logic knows which columns a grid shows and how, never the grid.

#include "engine/db.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace manudesk {

// A last result column of this name is not shown: it is the row's identity,
// kept so a delete can tell the row from a later one given its number.
inline const QString kRowIdentityColumn = QStringLiteral("行标识");

// One shown column of a grid: its name and how its cells read.
struct GridField {
    QString name;
    ColumnKind kind = ColumnKind::Text;
};

class GridRows {
public:
    virtual ~GridRows() = default;

    // Options; set before loading.
    virtual void set_tick_column(bool on) = 0;
    // Names that get a total; empty: no totals row.
    virtual void set_money_columns(const QStringList &names) = 0;
    // Columns the user may not see, by name, with the text each shows in
    // place of its values.
    virtual void set_masked_columns(const QHash<QString, QString> &masks) = 0;

    // Replaces the rows with every record of an executed query; `fields`
    // describe its columns in order (a missing entry is read as text).
    // With `numbered_from` >= 0, fields[0] is not read: it numbers the rows
    // on from that value (a page's 序号 counts on from the rows before it).
    virtual bool load(QSqlQuery &query, const QList<GridField> &fields, qint64 numbered_from = -1) = 0;
    // Same, the kinds taken from the column names and values.
    virtual bool load(QSqlQuery &query) = 0;
    virtual void clear_rows() = 0;
    // The totals of a grid that holds all its rows: summed from them.
    virtual void compute_totals_from_rows() = 0;
};

// Kind of a result column: by its name in the schema (dates are text on
// SQLite), else by the type of its values.
ColumnKind result_column_kind(const QString &name, QMetaType type);

} // namespace manudesk
