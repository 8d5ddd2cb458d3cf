#pragma once
// Dates as the program shows and reads them: "2024-3-5 9:7:0" without leading
// zeros, "2024年3月5日" on printed forms, and a typed date read back.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace manudesk {

// "2024-3-5" or "2024-3-5 9:7:0": no leading zeros; empty for no date.
QString format_date_text(const QDateTime &value, bool date_only);
// "2024-3-5": the day alone; empty for no date.
QString day_text(const QDate &date);
// A stored date as a form shows it: the day alone, or empty when the date is
// unset (NULL, or a text that does not begin with "2").
QString stored_day_text(const QVariant &stored);
// "2024年3月5日"; empty for no date.
QString chinese_date_text(const QDate &date);
// What the date reader makes of a typed text; no date when it reads nothing.
QDateTime date_from_text(const QString &text);

} // namespace manudesk
