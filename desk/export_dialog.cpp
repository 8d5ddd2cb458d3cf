/*
 * Writes a grid or its ticked rows to a spreadsheet file, and wraps such a write in a file
 * chooser, a progress window and the opening of the result. The *_with_dialog functions differ
 * only in the writer lambda they pass to export_with_file_dialog. That lambda holds its model or
 * query by reference, which is enough because it is called before the function returns. One
 * replaceable opener is shared by the whole process.
 */
#include "desk/export_dialog.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"

#include <QPointer>
#include <QProgressDialog>
#include <QSqlQuery>

namespace manudesk {

namespace {
ExportFileOpener &file_opener()
{
    static ExportFileOpener opener;
    return opener;
}
} // namespace

namespace {
// What a sheet cell gets: the value, or the mask painted in place of a masked one.
QVariant cell_value(const ListModel &model, int row, int column)
{
    return model.is_masked(row, column) ? QVariant(model.text(row, column)) : model.raw_value(row, column);
}
} // namespace

Outcome export_ticked_rows_to_xlsx(const ListModel &model, const QString &path, const ExportProgress &progress)
{
    XlsxSheetWriter w(path);
    if (!w.is_open())
        return w.close();
    const QStringList headers = model.header_texts();
    for (int c = 0; c < headers.size(); ++c)
        w.write_text(0, c, headers.at(c));
    const int rows = model.data_row_count();
    for (int r = 0; r < rows; ++r) {
        if (!model.is_ticked(r))
            continue;
        // Grid row r + 1 (the header is grid row 0) goes to sheet row r + 2.
        for (int c = 0; c < headers.size(); ++c) {
            // A check column is skipped but keeps its number, so the columns after it stay under
            // their own headers.
            if (!model.is_check_column(c))
                w.write(r + 1, c, cell_value(model, r, c));
        }
        // Only ticked rows report, by grid position: with rows 3 and 7 of 10 ticked, the calls are
        // 3/10 and 7/10.
        if (progress)
            progress(r + 1, rows);
    }
    return w.close();
}

Outcome export_grid_to_xlsx(const ListModel &model, const QString &path, const ExportProgress &progress)
{
    XlsxSheetWriter w(path);
    if (!w.is_open())
        return w.close();
    const QStringList headers = model.header_texts();
    for (int c = 0; c < headers.size(); ++c)
        w.write_text(1, c, headers.at(c));
    // rowCount() instead of data_row_count(), so the totals row is written too.
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            if (!model.is_check_column(c))
                w.write(r + 2, c, cell_value(model, r, c));
        }
        if (progress)
            progress(r + 1, rows);
    }
    return w.close();
}

void set_export_file_opener(const ExportFileOpener &opener)
{
    file_opener() = opener;
}

bool export_with_file_dialog(QWidget *parent, const ExportWriter &writer)
{
    QString path = Dialogs::save_file(parent, QStringLiteral("导出到EXCEL"), QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");

    // The progress window runs events while the file is written: the parent
    // may be closed meanwhile, taking its child windows with it.
    const QPointer<QWidget> owner(parent);
    // A range of 0 to 0 shows a busy bar until a total is reported. The QPointer turns null if the
    // parent is destroyed and takes this window along.
    QPointer<QProgressDialog> progress = new QProgressDialog(kExportProgressText, QString(), 0, 0, parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setCancelButton(nullptr);
    // Holds the local pointer by reference, so a writer must not keep this callback after it
    // returns.
    const ExportProgress report = [&progress](int done, int total) {
        if (!progress)
            return;
        if (total > 0 && progress->maximum() != total)
            progress->setMaximum(total);
        progress->setValue(total > 0 ? qMin(done, total) : 0);
    };
    const bool ok = writer(path, report).ok;
    // Removed before a message box can appear; deleting null does nothing if the window has
    // already gone.
    delete progress.data();
    // Null once the parent has been destroyed, so the messages below then open without one.
    QWidget *still_there = owner.data();
    if (!ok) {
        Dialogs::critical(still_there, export_failure_text(path));
        return false;
    }
    const bool opened = file_opener() ? file_opener()(path) : Dialogs::open_with_system(path);
    if (!opened)
        Dialogs::information(still_there, export_not_opened_text(path));
    // True means the file was written, even if it could not be opened.
    return true;
}

bool export_grid_with_dialog(QWidget *parent, const ListModel &model)
{
    return export_with_file_dialog(
        parent, [&model](const QString &path, const ExportProgress &p) { return export_grid_to_xlsx(model, path, p); });
}

bool export_ticked_rows_with_dialog(QWidget *parent, const ListModel &model)
{
    return export_with_file_dialog(parent, [&model](const QString &path, const ExportProgress &p) {
        return export_ticked_rows_to_xlsx(model, path, p);
    });
}

bool export_query_with_dialog(QWidget *parent, QSqlQuery &query)
{
    return export_with_file_dialog(parent, [&query](const QString &path, const ExportProgress &p) {
        return export_query_to_xlsx(query, path, p);
    });
}

} // namespace manudesk
