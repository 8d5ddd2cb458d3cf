#pragma once
// Export of manuscripts or journals with a chosen set of columns, in a
// chosen order, optionally narrowed by a category and a keyword.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/xlsx_export.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace manudesk {

enum class ExportTarget { Articles, Journals };

struct CustomExportSpec {
    ExportTarget target;
    QString window_title;
    QString table;
    QString fallback_field; // keyword field when the combo is left empty
};
const CustomExportSpec &custom_export_spec(ExportTarget target);

// The bracketed column items offered, in list order, without the user's
// hidden columns ("[作者姓名]", the key as "[文章信息表].[文章编号]").
QStringList custom_export_columns(ExportTarget target, const AppState &state);
// The columns the keyword may search.
QStringList custom_export_query_fields(ExportTarget target, const AppState &state = app_state());
// The manuscript categories: the overview's tab titles, in tab order.
const QStringList &custom_export_categories();

struct CustomExportRequest {
    ExportTarget target = ExportTarget::Articles;
    QStringList items; // chosen column items, in export order
    QString category = QStringLiteral("全部稿件");
    bool keyword_on = false;
    QString field;
    QString keyword;
};

// On failure `message` says why no export runs.
struct CustomExportQuery : Outcome {
    QString sql;
    QVariantList params;
};
// Builds the SELECT; every column item is checked against the offered list.
// `db` is the connection it will run on (a search word it cannot hold finds nothing).
CustomExportQuery build_custom_export_query(const CustomExportRequest &request, const AppState &state,
                                            const QSqlDatabase &db = SharedDatabase::db());

// Runs the query and writes the workbook (row 1 the column names).
Outcome write_custom_export(const QSqlDatabase &db, const CustomExportQuery &query, const QString &path,
                            const ExportProgress &progress = {});

namespace export_texts {
inline const QString kNoColumns = QStringLiteral("请加入要导出的字段！");
inline const QString kNoKeyword = QStringLiteral("你选择了附加查询条件，请输入查询关键词！");
} // namespace export_texts

} // namespace manudesk
