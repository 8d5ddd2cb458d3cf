#pragma once
// 期刊信息报表: the journal list as a printed table (QPainter on the printer),
// shown in a print preview from which the user prints.

#include "engine/list_query.h"
#include "engine/outcome.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace manudesk {

struct PrintedTable {
    QString title;
    QStringList headers;     // "序号" first
    QList<double> widths_cm; // one per header
    QList<QStringList> rows; // cells in header order; 序号 is the running number
};

inline const QString kJournalReportTitle = QStringLiteral("期刊信息报表");

// Column width in centimetres by field name.
double journal_print_width(const QString &column);

// Every journal that meets `where`, with the given journal columns (known
// columns only), ordered by 期刊编号.
// The statement that reads every journal of the print, in the given engine's dialect.
BuiltSql journal_print_sql(const QStringList &columns, const SqlPart &where, DatabaseKind kind);
Fetched<PrintedTable> journal_print_table(const QSqlDatabase &db, const QStringList &columns, const SqlPart &where);

// Paints the table onto the device, wrapping long cells and repeating the
// header on every page; returns the number of pages painted.
int paint_printed_table(QPagedPaintDevice *device, const PrintedTable &table);

} // namespace manudesk
