/*
 * Turns record members into the variants a write binds, turns the columns of a read row back into
 * members, and checks that a member's type suits its column. The templates in columns.h choose the
 * stored and read overloads by member type, while check_columns passes that type to check_fit as a
 * MemberType.
 */
#include "engine/columns.h"

#include "engine/schema.h"

namespace manudesk::member_value {

QVariant stored(const QString &v)
{
    return v;
}

QVariant stored(double v)
{
    return v;
}

QVariant stored(int v)
{
    return v;
}

QVariant stored(qlonglong v)
{
    return v;
}

// A flag is stored as 1 or 0 (SQL Server's BIT takes both).
QVariant stored(bool v)
{
    return v ? 1 : 0;
}

// rows.h binds a date in the dialect's form, an invalid one as NULL.
QVariant stored(const QDate &v)
{
    // The invalid case still yields a variant of type QDateTime; a plain QVariant() would be
    // untyped, which Sql::run stops on in debug builds.
    return v.isValid() ? QVariant(v.startOfDay()) : QVariant(QDateTime());
}

QVariant stored(const QDateTime &v)
{
    return v;
}

QVariant stored(const QByteArray &v)
{
    return v;
}

void read(const Row &row, const QString &column, QString *out)
{
    *out = row.text(column);
}

void read(const Row &row, const QString &column, double *out)
{
    *out = row.amount(column);
}

void read(const Row &row, const QString &column, int *out)
{
    *out = int(row.whole(column));
}

void read(const Row &row, const QString &column, qlonglong *out)
{
    *out = row.whole(column);
}

// Nonzero counts as true, so a 2 reads as true and is stored back as 1.
void read(const Row &row, const QString &column, bool *out)
{
    *out = row.whole(column) != 0;
}

// The time of day is dropped: 2024-03-05 14:30 reads as 2024-03-05 and is stored back as the start
// of that day.
void read(const Row &row, const QString &column, QDate *out)
{
    *out = row.date(column).date();
}

void read(const Row &row, const QString &column, QDateTime *out)
{
    *out = row.date(column);
}

void read(const Row &row, const QString &column, QByteArray *out)
{
    *out = row.value(column).toByteArray();
}

Outcome check_fit(const QString &table, const QString &column, MemberType type, bool shown)
{
    const TableDef *t = schema_table(table);
    if (!t)
        return Outcome::failure(QStringLiteral("未知的数据表【%1】").arg(table));
    const ColumnDef *c = t->column(column);
    if (!c)
        return Outcome::failure(QStringLiteral("数据表【%1】没有字段【%2】").arg(table, column));
    // A shown column must still exist, but its kind is free because to_values never writes it.
    if (shown)
        return Outcome::success();
    // Starts as a refusal, so a kind without a case below does not pass.
    bool fits = false;
    switch (c->kind) {
    case ColumnKind::Text:
        fits = type == MemberType::Text;
        break;
    case ColumnKind::Amount:
    case ColumnKind::Number:
        fits = type == MemberType::Amount || type == MemberType::Whole;
        break;
    case ColumnKind::Integer:
        fits = type == MemberType::Whole || type == MemberType::Amount || type == MemberType::Flag;
        break;
    case ColumnKind::DateTime:
        fits = type == MemberType::Date;
        break;
    case ColumnKind::Boolean:
        fits = type == MemberType::Flag;
        break;
    case ColumnKind::Picture:
        fits = type == MemberType::Bytes;
        break;
    case ColumnKind::Identity:
        fits = false; // the database numbers it
        break;
    }
    if (!fits)
        return Outcome::failure(QStringLiteral("字段【%1】的类型与记录不符").arg(column));
    return Outcome::success();
}

} // namespace manudesk::member_value
