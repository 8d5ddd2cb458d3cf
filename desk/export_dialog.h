#pragma once
// The export windows around the spreadsheet writers: the user picks the file,
// a progress window shows while it is written, then it is opened.

#include "engine/xlsx_export.h"

class QSqlQuery;
class QWidget;

namespace manudesk {

class ListModel;

// Row 1 the grid's header; a ticked data row keeps its grid position (grid
// row r, counting the header as row 0, goes to sheet row r + 1).
Outcome export_ticked_rows_to_xlsx(const ListModel &model, const QString &path, const ExportProgress &progress = {});
// Row 1 empty, the header in row 2, then every row, the totals row last.
Outcome export_grid_to_xlsx(const ListModel &model, const QString &path, const ExportProgress &progress = {});

// The user picks the file, it is written with a progress window, then opened
// with the associated program. A failure says the file could not be written;
// a written file that cannot be opened is named with its place.
using ExportWriter = std::function<Outcome(const QString &path, const ExportProgress &)>;
bool export_with_file_dialog(QWidget *parent, const ExportWriter &writer);
bool export_grid_with_dialog(QWidget *parent, const ListModel &model);
bool export_ticked_rows_with_dialog(QWidget *parent, const ListModel &model);
bool export_query_with_dialog(QWidget *parent, QSqlQuery &query);

// Replaces the opening of a written file (tests); empty: the associated program.
using ExportFileOpener = std::function<bool(const QString &path)>;
void set_export_file_opener(const ExportFileOpener &opener);

} // namespace manudesk
