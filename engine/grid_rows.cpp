/*
 * Decides how a query's result column reads in a grid: by its name in the schema first, and by the
 * type of its values for a name that no table has, such as a computed column.
 */
#include "engine/grid_rows.h"

#include "engine/schema.h"

namespace manudesk {

namespace {

// Kind of a column known by name in the schema (dates are text on SQLite).
ColumnKind schema_kind(const QString &name, bool *found)
{
    // The first table with a column of this name decides, whichever table the query read.
    for (const TableDef &t : schema_tables()) {
        if (const ColumnDef *c = t.column(name)) {
            *found = true;
            return c->kind == ColumnKind::Identity ? ColumnKind::Integer : c->kind;
        }
    }
    *found = false;
    return ColumnKind::Text;
}

ColumnKind kind_of_type(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Number;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return ColumnKind::Integer;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return ColumnKind::DateTime;
    case QMetaType::Bool:
        return ColumnKind::Boolean;
    case QMetaType::QByteArray:
        return ColumnKind::Picture;
    // Strings end here, as does any type not listed above.
    default:
        return ColumnKind::Text;
    }
}

} // namespace

ColumnKind result_column_kind(const QString &name, QMetaType type)
{
    bool found = false;
    // `found` is needed because Text is also a proper answer from the schema.
    const ColumnKind k = schema_kind(name, &found);
    return found ? k : kind_of_type(type);
}

} // namespace manudesk
