/*
 * Formats dates as unpadded text for display, with an invalid date giving an empty string, and
 * leaves parsing of typed text to read_typed_date.
 */
#include "engine/date_text.h"

#include "engine/db.h"
#include "engine/typed_values.h"

namespace manudesk {

QString format_date_text(const QDateTime &value, bool date_only)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    QString s = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    if (date_only)
        return s;
    const QTime t = value.time();
    return s + QStringLiteral(" %1:%2:%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

QString day_text(const QDate &date)
{
    return date.isValid() ? format_date_text(date.startOfDay(), true) : QString();
}

QString stored_day_text(const QVariant &stored)
{
    // Formatting comes first because the test below looks at the year's first digit: 2024-03-05
    // gives "2024-3-5", while 1900-01-01 gives "1900-1-1" and is shown as empty.
    const QString text = format_date_text(read_date(stored), true);
    return text.startsWith(QLatin1Char('2')) ? text : QString();
}

QString chinese_date_text(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QDateTime date_from_text(const QString &text)
{
    return read_typed_date(text).value;
}

} // namespace manudesk
