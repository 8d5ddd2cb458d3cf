#pragma once
// Spreadsheet exports: a query's records into a new .xlsx file (a list
// grid's rows go through desk/export_dialog.h). Text always goes into a string cell (a
// title "=1+1" stays text), numbers into number cells.

#include "engine/outcome.h"

#include <QString>
#include <QVariant>
#include <functional>

class QSqlQuery;

namespace manudesk {

// Reports progress: `done` of `total` rows.
using ExportProgress = std::function<void(int done, int total)>;

// A new .xlsx file with one sheet, written cell by cell (rows and columns from 0).
class XlsxSheetWriter {
public:
    explicit XlsxSheetWriter(const QString &path);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    bool is_open() const;
    // Text as a string cell, numbers as numbers, booleans as booleans, dates
    // as date cells with a date format, null as nothing. Cells must go row by row.
    void write(int row, int column, const QVariant &value);
    void write_text(int row, int column, const QString &text);
    // Writes the file; fails with a reason when it could not be written.
    Outcome close();

private:
    struct Impl;
    Impl *d;
};

// Row 1 the field names, record j in row j + 1. Hidden columns of the
// signed-in user are left out.
Outcome export_query_to_xlsx(QSqlQuery &query, const QString &path, const ExportProgress &progress = {});

inline const QString kExportProgressText = QStringLiteral("正在努力导出数据，请稍候哈....");
// "文件写入失败，不能导出到：<path>"
QString export_failure_text(const QString &path);
// The file was written but the associated program did not open it.
QString export_not_opened_text(const QString &path);

} // namespace manudesk
