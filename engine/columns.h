#pragma once
// One column table per record: each stored column of a record is named once,
// next to the member that holds it. The table gives the read list of a
// SELECT (column_names), the values of an insert or update (to_values) and
// the record of a read row (from_row); the kind of each column is the
// schema's, and rows.h checks every name against the schema before it
// reaches a statement.
//
//     const Columns<TransferRecord> &transfer_record_columns()
//     {
//         static const Columns<TransferRecord> c = {
//             {QStringLiteral("转让编号"), &TransferRecord::number},
//             {QStringLiteral("转让金额"), &TransferRecord::amount},
//             ...
//         };
//         return c;
//     }

#include "engine/outcome.h"
#include "engine/rows.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <type_traits>
#include <variant>

namespace manudesk {

// A text column of a record that keeps its texts by column name.
using TextsByColumn = QHash<QString, QString>;

// A date column shown as text: the record holds the text, the column is only read.
using ShownText = QString (*)(const QVariant &stored);

template <class T>
struct Column {
    using Member = std::variant<QString T::*, double T::*, int T::*, qlonglong T::*, bool T::*, QDate T::*,
                                QDateTime T::*, QByteArray T::*, TextsByColumn T::*>;
    QString name;
    Member member;
    // Read-only text form of the stored value (a date as a dialog shows it).
    ShownText shown = nullptr;
};

template <class T>
using Columns = QList<Column<T>>;

// The conversion of one member type to the value a write binds and back
// from a read row; a NULL reads as empty, 0 or an invalid date.
namespace member_value {
QVariant stored(const QString &v);
QVariant stored(double v);
QVariant stored(int v);
QVariant stored(qlonglong v);
QVariant stored(bool v);
QVariant stored(const QDate &v);
QVariant stored(const QDateTime &v);
QVariant stored(const QByteArray &v);
void read(const Row &row, const QString &column, QString *out);
void read(const Row &row, const QString &column, double *out);
void read(const Row &row, const QString &column, int *out);
void read(const Row &row, const QString &column, qlonglong *out);
void read(const Row &row, const QString &column, bool *out);
void read(const Row &row, const QString &column, QDate *out);
void read(const Row &row, const QString &column, QDateTime *out);
void read(const Row &row, const QString &column, QByteArray *out);
enum class MemberType { Text, Amount, Whole, Flag, Date, Bytes };
template <class V>
constexpr MemberType member_type()
{
    if constexpr (std::is_same_v<V, double>)
        return MemberType::Amount;
    else if constexpr (std::is_same_v<V, int> || std::is_same_v<V, qlonglong>)
        return MemberType::Whole;
    else if constexpr (std::is_same_v<V, bool>)
        return MemberType::Flag;
    else if constexpr (std::is_same_v<V, QDate> || std::is_same_v<V, QDateTime>)
        return MemberType::Date;
    else if constexpr (std::is_same_v<V, QByteArray>)
        return MemberType::Bytes;
    else
        return MemberType::Text;
}
// Refuses a column `table` does not have, and a member type that cannot
// hold the column's kind (a shown text holds any).
Outcome check_fit(const QString &table, const QString &column, MemberType type, bool shown);
} // namespace member_value

// The read list of a SELECT, in the table's order.
template <class T>
QStringList column_names(const Columns<T> &columns)
{
    QStringList out;
    for (const Column<T> &c : columns)
        out << c.name;
    return out;
}

// The record's values of the columns, in the table's order, leaving out
// `leave_out` (a key the insert numbers, a column the save does not change)
// and every shown-only column.
template <class T>
RowValues to_values(const T &record, const Columns<T> &columns, const QStringList &leave_out = {})
{
    RowValues out;
    for (const Column<T> &c : columns) {
        if (c.shown || leave_out.contains(c.name))
            continue;
        std::visit(
            [&](auto member) {
                const auto &value = record.*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, TextsByColumn>)
                    out << qMakePair(c.name, member_value::stored(value.value(c.name)));
                else
                    out << qMakePair(c.name, member_value::stored(value));
            },
            c.member);
    }
    return out;
}

// Fills the record's members from a read row (columns it does not hold read
// as empty); members the table does not name stay as they are.
template <class T>
void fill_from_row(const Row &row, const Columns<T> &columns, T *record)
{
    for (const Column<T> &c : columns) {
        std::visit(
            [&](auto member) {
                auto &value = record->*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, TextsByColumn>)
                    value.insert(c.name, row.text(c.name));
                else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
                    value = c.shown ? c.shown(row.value(c.name)) : row.text(c.name);
                else
                    member_value::read(row, c.name, &value);
            },
            c.member);
    }
}

template <class T>
T from_row(const Row &row, const Columns<T> &columns)
{
    T record{};
    fill_from_row(row, columns, &record);
    return record;
}

// The record's values as a row (the base a compare-and-set change is
// checked against: what the window read).
template <class T>
Row as_row(const T &record, const Columns<T> &columns, const QStringList &leave_out = {})
{
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : to_values(record, columns, leave_out)) {
        names << name;
        values << value;
    }
    return Row(names, values);
}

// The first row whose `key_column` is `key`, as a record; missing() when there is none.
template <class T>
Fetched<T> read_record(const QSqlDatabase &db, const QString &table, const QVariant &key, const Columns<T> &columns,
                       const QString &key_column = {})
{
    const Fetched<Row> row = read_row(db, table, key, column_names(columns), key_column);
    if (!row.ok())
        return Fetched<T>::failed(row.error);
    return row.has_value() ? Fetched<T>::found(from_row(*row, columns)) : Fetched<T>::missing();
}

// Refuses a table naming a column `table` does not have, one named twice,
// or a member that cannot hold its column's kind.
template <class T>
Outcome check_columns(const QString &table, const Columns<T> &columns)
{
    QStringList seen;
    for (const Column<T> &c : columns) {
        if (seen.contains(c.name))
            return Outcome::failure(QStringLiteral("字段【%1】重复").arg(c.name));
        seen << c.name;
        const member_value::MemberType type = std::visit(
            [](auto member) {
                return member_value::member_type<std::decay_t<decltype(std::declval<T &>().*member)>>();
            },
            c.member);
        if (const Outcome fits = member_value::check_fit(table, c.name, type, c.shown != nullptr); !fits)
            return fits;
    }
    return Outcome::success();
}

} // namespace manudesk
