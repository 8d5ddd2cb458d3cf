#include "partners/records.h"

#include "core/money.h"
#include "core/typed_values.h"

#include <climits>
#include "core/schema.h"

namespace manudesk {

namespace {

// Why the columns may not be used; empty when every one is in the schema.
QString unknown_column(const QString &table, const QStringList &columns)
{
    for (const QString &c : columns) {
        if (!is_known_column(table, c))
            return QStringLiteral("unknown column %1.%2").arg(table, c);
    }
    return {};
}

QStringList names_of(const Fields &fields)
{
    QStringList out;
    for (const auto &f : fields)
        out << f.first;
    return out;
}

} // namespace

Fetched<QVariantMap> read_record(const QSqlDatabase &db, const QString &table, const QString &key_column,
                                 const QVariant &key, const QStringList &columns)
{
    const QString unknown = unknown_column(table, columns + QStringList{key_column});
    if (!unknown.isEmpty())
        return Fetched<QVariantMap>::failed(unknown);
    QStringList cols;
    for (const QString &c : columns)
        cols << quote_identifier(c);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(cols.join(QLatin1Char(',')), quote_identifier(table), quote_identifier(key_column)),
                {key}))
        return Fetched<QVariantMap>::failed(q.error_text());
    if (!q.next())
        return Fetched<QVariantMap>::missing();
    QVariantMap out;
    for (int i = 0; i < columns.size(); ++i)
        out.insert(columns.at(i), q.value(i));
    return Fetched<QVariantMap>::found(out);
}

bool insert_record(const QSqlDatabase &db, const QString &table, const Fields &fields, QSqlError *error)
{
    const QString why = unknown_column(table, names_of(fields));
    if (!why.isEmpty()) {
        if (error)
            *error = QSqlError(why, why, QSqlError::StatementError);
        return false;
    }
    QStringList cols, marks;
    QVariantList params;
    for (const auto &f : fields) {
        cols << quote_identifier(f.first);
        marks << QStringLiteral("?");
        params << f.second;
    }
    Sql q(db);
    const bool done = q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quote_identifier(table), cols.join(QLatin1Char(',')),
                                      marks.join(QLatin1Char(','))),
                             params);
    if (!done && error)
        *error = q.error();
    return done;
}

RecordUpdate update_record(const QSqlDatabase &db, const QString &table, const QString &key_column,
                           const QVariant &key, const Fields &fields, const QString &extra_where,
                           const QVariantList &extra_params)
{
    RecordUpdate r;
    r.message = unknown_column(table, names_of(fields) + QStringList{key_column});
    if (!r.message.isEmpty())
        return r;
    QStringList sets;
    QVariantList params;
    for (const auto &f : fields) {
        sets << quote_identifier(f.first) + QStringLiteral(" = ?");
        params << f.second;
    }
    params << key;
    params += extra_params;
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(quote_identifier(table), sets.join(QLatin1Char(',')), quote_identifier(key_column));
    if (!extra_where.isEmpty())
        sql += QStringLiteral(" AND (") + extra_where + QLatin1Char(')');
    Sql q(db);
    if (!q.exec(sql, params)) {
        r.message = q.error_text();
        return r;
    }
    r.ok = true;
    r.affected = q.rows_affected();
    return r;
}

Outcome exec_outcome(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QString error;
    if (!exec_sql(db, sql, params, &error))
        return Outcome::failure(error);
    return Outcome::success();
}

double number_of_text(const QString &text)
{
    return money_from_text(text);
}

int integer_of_text(const QString &text)
{
    const Typed<qlonglong> r = read_typed_whole_number(text);
    return r.ok && r.value >= INT_MIN && r.value <= INT_MAX ? int(r.value) : 0;
}

QString number_text(const QVariant &value)
{
    return money_text(value.toDouble());
}

bool contains_plain(const QString &text, const QString &word)
{
    return text.contains(word, Qt::CaseSensitive);
}

} // namespace manudesk
