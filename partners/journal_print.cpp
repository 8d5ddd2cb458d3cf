/*
 * Reads the journal list into a table of plain text and paints that table on a paged device.
 * journal_print_table runs the statement from journal_print_sql and fills headers, widths and
 * cells; paint_printed_table then works from the result alone, without the database. Headers,
 * widths and the cells of a row share one order with 序号 first, and the painter depends on it.
 * Widths stay in centimetres until painting, when the device's resolution turns them into dots.
 */
#include "partners/journal_print.h"

#include "partners/journals.h"

#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/list_query.h"
#include "engine/rights.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QSqlRecord>

namespace manudesk {

namespace {

// Taken off on both sides of a cell: a column of 2.2 cm leaves 2.0 cm for its text before scaling.
constexpr double kCellPadding = 0.1; // cm
// All rows of a list: one "page" large enough for any table.
constexpr int kAllRows = 100000000;

} // namespace

double journal_print_width(const QString &column)
{
    if (column == QStringLiteral("序号"))
        return 1.2;
    if (column == QStringLiteral("期刊编号"))
        return 2.5;
    if (column == QStringLiteral("期刊名称"))
        return 3.5;
    if (column == QStringLiteral("主管单位"))
        return 4;
    if (column == QStringLiteral("主办单位"))
        return 5;
    return 2.2;
}

BuiltSql journal_print_sql(const QStringList &columns, const SqlPart &where, DatabaseKind kind)
{
    // The statement of the connected engine: SQLite's LIMIT is no T-SQL.
    return build_page_sql(journal_list_source(), columns, where, QStringLiteral("期刊编号"), false, kAllRows, 1, kind);
}

Fetched<PrintedTable> journal_print_table(const QSqlDatabase &db, const QStringList &columns, const SqlPart &where)
{
    PrintedTable t;
    t.title = kJournalReportTitle;
    t.headers << QStringLiteral("序号");
    const ListSource source = journal_list_source();
    QStringList shown;
    // Unknown names and repeats are dropped before headers, widths and statement are built, so the
    // three agree: 期刊名称 asked for twice gives one column.
    for (const QString &c : columns) {
        if (source.knows(c) && !shown.contains(c))
            shown << c;
    }
    t.headers += shown;
    for (const QString &h : std::as_const(t.headers))
        t.widths_cm << journal_print_width(h);
    const BuiltSql b = journal_print_sql(shown, where, dialect_of(db).kind());
    Sql q(db);
    if (!q.exec(b.sql, b.params))
        return Fetched<PrintedTable>::failed(q.error_text());
    int n = 0;
    while (q.next()) {
        // 序号 is counted here and is not a column of the query, so it runs 1, 2, 3 in print order.
        QStringList row{QString::number(++n)};
        for (const QString &c : std::as_const(shown)) {
            const QVariant v = q.value(c);
            // An invalid date marks a value that is not a date-time and is printed as its plain
            // text. A date-time in 1899 or earlier prints as an empty cell.
            const QDateTime dt = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
            row << (dt.isValid() ? (dt.date().year() <= 1899 ? QString() : format_date_text(dt, true)) : v.toString());
        }
        t.rows << row;
    }
    return Fetched<PrintedTable>::found(t);
}

int paint_printed_table(QPagedPaintDevice *device, const PrintedTable &t)
{
    QPainter p;
    if (!p.begin(device))
        return 0;
    // An inch is 2.54 cm, so 300 dots per inch give about 118 dots per centimetre.
    const double dots_per_cm = device->logicalDpiX() / 2.54;
    const QRectF page(0, 0, device->width(), device->height());
    QList<double> widths;
    double total = 0;
    for (double w : t.widths_cm) {
        widths << w * dots_per_cm;
        total += w * dots_per_cm;
    }
    // A table wider than the paper is scaled down to fit.
    const double scale = total > page.width() ? page.width() / total : 1.0;
    // Only the widths shrink, not the fonts or the padding. 25 cm of columns on 20 cm of paper
    // give a scale of 0.8, and a 5 cm column becomes 4 cm.
    for (double &w : widths)
        w *= scale;
    const double pad = kCellPadding * dots_per_cm;

    QFont cell_font = p.font();
    cell_font.setPointSizeF(9);
    QFont head_font = cell_font;
    head_font.setBold(true);
    QFont title_font = cell_font;
    title_font.setPointSizeF(16);
    title_font.setBold(true);

    // Measures the tallest wrapped cell, with at least one text line, plus padding above and
    // below. The font is set first because the measuring uses the painter's current font.
    auto row_height = [&](const QStringList &cells, const QFont &font) {
        p.setFont(font);
        double h = p.fontMetrics().height();
        for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
            const QRectF r = p.boundingRect(QRectF(0, 0, widths.at(i) - 2 * pad, 1e6),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, cells.at(i));
            h = qMax(h, r.height());
        }
        return h + 2 * pad;
    };
    // Walks the widths, not the cells, so a short row still gets its full set of frames.
    auto draw_row = [&](double y, double h, const QStringList &cells, const QFont &font, bool header) {
        p.setFont(font);
        double x = 0;
        for (int i = 0; i < widths.size(); ++i) {
            const QRectF cell(x, y, widths.at(i), h);
            p.drawRect(cell);
            const QString &name = t.headers.value(i);
            // 序号 centred; the long names and units middle-left; the rest left at the top.
            int align = Qt::TextWordWrap;
            if (header || name == QStringLiteral("序号"))
                align |= Qt::AlignCenter;
            else if (name == QStringLiteral("期刊名称") || name == QStringLiteral("主管单位")
                     || name == QStringLiteral("主办单位"))
                align |= Qt::AlignLeft | Qt::AlignVCenter;
            else
                align |= Qt::AlignLeft | Qt::AlignTop;
            p.drawText(cell.adjusted(pad, pad, -pad, -pad), align, cells.value(i));
            x += widths.at(i);
        }
    };

    int pages = 1;
    double y = 0;
    p.setFont(title_font);
    const double title_h = p.fontMetrics().height() * 1.8;
    p.drawText(QRectF(0, 0, page.width(), title_h), Qt::AlignCenter, t.title);
    y = title_h;
    const double head_h = row_height(t.headers, head_font);
    draw_row(y, head_h, t.headers, head_font, true);
    y += head_h;
    for (const QStringList &row : t.rows) {
        // Capped at the space below a repeated header, so a fresh page has room for the row: with
        // a page of 1000 and a header of 40, the row gets at most 960.
        const double h = qMin(row_height(row, cell_font), page.height() - head_h);
        // Decided before the row is drawn, so a row is not split between two pages. The new page
        // starts with the header and without the title.
        if (y + h > page.height()) {
            device->newPage();
            ++pages;
            y = 0;
            draw_row(y, head_h, t.headers, head_font, true);
            y += head_h;
        }
        draw_row(y, h, row, cell_font, false);
        y += h;
    }
    p.end();
    return pages;
}

} // namespace manudesk
