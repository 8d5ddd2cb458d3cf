/*
 * Supplies the stage dialogs with today's date text and with pick-list values read from the
 * database; a failed query gives an empty list, just as an empty table does.
 */
#include "stages/review_fields.h"

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

namespace manudesk {

QString today_text()
{
    return format_date_text(QDateTime::currentDateTime(), true);
}

QStringList distinct_column_values(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QStringList out;
    // Identifiers cannot be bound as parameters, so the names are checked here and quoted below
    // before they enter the SQL.
    if (!is_known_column(table, column))
        return out;
    const QString col = quote_identifier(column);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1").arg(col, quote_identifier(table))))
        return out;
    while (q.next()) {
        const QString v = q.value(0).toString();
        // NULL and empty text both read as an empty string, and neither is offered.
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QStringList journal_names(const QSqlDatabase &db)
{
    QStringList out;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [期刊名称] FROM [合作期刊信息表]")))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace manudesk
