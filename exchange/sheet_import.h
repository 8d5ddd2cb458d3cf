#pragma once
// Import of manuscripts, journals and authors from a worksheet: the header
// row names the sheet's columns, pairs map them onto table columns, and each
// data row becomes one new record with a freshly numbered key.

#include "exchange/sheet_reader.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/outcome.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace manudesk {

enum class ImportTarget { Articles, Journals, Authors };

struct ImportSpec {
    ImportTarget target;
    QString window_title;
    QString table;
    QString key_column;
    QString excluded_header; // sheet header never offered as a source field
    QString key_prefix;      // "WG", "QK", "ZZ"
    bool key_year = false;   // + current year
    bool key_month = false;  // + current month
    int key_width = 4;
    QString no_excel_message; // the window's text when the workbook cannot be read
};

const ImportSpec &import_spec(ImportTarget target);

// A header cell of the sheet: its text and its sheet column.
struct SourceField {
    QString text;
    int column = 0;
};

// The header row's fields, left to right, without the excluded header.
// Empty header cells give empty items.
QList<SourceField> sheet_source_fields(const SheetData &sheet, int header_row, const QString &excluded);

// The table's receiving columns: every column but the first; pictures are
// left out (a sheet cell never holds one), and so are the journal columns
// masked for the user (rights.h). Manuscripts take their key and what the
// record editor lets the user change (editor_changeable_columns), his
// hidden columns included: each row is a new manuscript, his own entry.
QStringList receiving_columns(ImportTarget target, const AppState &state = app_state());

// The key that follows the greatest existing key's sequence, under today's
// year (and month): the sequence is not restarted by a new year or month.
KeyResult next_import_key(const QSqlDatabase &db, ImportTarget target, const QDate &today = {});

struct ImportPair {
    QString source; // header text of the sheet column
    QString column; // receiving column
};

struct ImportRowFailure {
    int sheet_row = 0;
    QString reason;
};

// `ok`: the import ran and was committed; otherwise `message` says why the
// import as a whole failed.
struct ImportResult : Outcome {
    int imported = 0;
    QStringList keys; // keys of the imported rows, in sheet order
    QList<ImportRowFailure> failures;
    // A summary for the user.
    QString summary() const;
};

// Progress: rows done of total; returning false is not supported (the
// import is one unit of work and always runs to its end).
using ImportProgress = std::function<void(int done, int total)>;

// Imports sheet rows header_row + 1 to the sheet's last row (blank rows skipped). Each row is
// inserted with all its mapped values at once; a row whose value does not
// fit its column (a number column given "abc") is left out and reported.
// A manuscript's totals follow their parts by the record editor's formulas
// (a total the sheet gives stands), and a user who may not change 收稿人 is
// the receiver of what he imports. The whole import is one transaction,
// ending with the money recomputation of every imported manuscript.
ImportResult import_sheet(const QSqlDatabase &db, ImportTarget target, const SheetData &sheet, int header_row,
                          const QList<ImportPair> &pairs, const QDate &today = {}, const ImportProgress &progress = {});

// Converts a sheet cell for a column kind (an empty cell gives NULL); fails
// with a reason when it does not fit.
Fetched<QVariant> convert_cell_for_column(const SheetCell &cell, ColumnKind kind, const QSqlDatabase &db);

// Messages of the import windows.
namespace import_texts {
inline const QString kHeaderRowMissing = QStringLiteral("请填写欲读取的EXCEL表格列名所在行号！");
inline const QString kNoExcel = QStringLiteral("你电脑上没有安装EXCEL程序！");
inline const QString kNoExcelAuthors = QStringLiteral("你电脑上可能没有安装EXCEL程序或EXCEL程序异常！");
inline const QString kPairCountMismatch =
    QStringLiteral("当前拟导出字段数和拟接收字段数不一致，请确保一致后再执行导入！");
inline const QString kFileFilter = QStringLiteral("EXCEL2003文档 (*.xls);;EXCEL2007以上文档 (*.xlsx)");
} // namespace import_texts

} // namespace manudesk
