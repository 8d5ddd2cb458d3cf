/*
 * Turns a choice of columns, a manuscript category and a keyword into one SELECT and writes its
 * rows to a workbook. The offered column items double as the whitelist: the query builder accepts
 * only items that custom_export_columns() returns for the same user state. Masked columns stay out
 * of both the exported set and the keyword search. write_custom_export() does not look at the
 * query's ok flag, so callers must test it first.
 */
#include "exchange/custom_export.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/xlsx_export.h"

namespace manudesk {

namespace {

const QString kAll = QStringLiteral("全部稿件");
// This category and the next are absent from custom_export_categories(), yet the query builder
// knows them: each covers two finance states instead of one value of 处理情况.
const QString kIncomeOpen = QStringLiteral("收款未清稿");
const QString kExpenseOpen = QStringLiteral("交款未清稿");
const QString kReviewed = QStringLiteral("审结稿件");
const QString kQueryFailed = QStringLiteral("数据查询失败：%1");

// "[列]" or "[表].[列]" -> 列; empty when malformed.
QString plain_column(const QString &item, const QString &table)
{
    QString s = item.trimmed();
    const QString qualified = QStringLiteral("[") + table + QStringLiteral("].");
    if (s.startsWith(qualified))
        s = s.mid(qualified.size());
    // A name needs at least one character between its brackets, so "[]" counts as malformed.
    if (s.size() < 3 || !s.startsWith(QLatin1Char('[')) || !s.endsWith(QLatin1Char(']')))
        return {};
    s = s.mid(1, s.size() - 2);
    // A bracket left inside means a foreign qualifier or a broken name: "[X].[Y]" with another
    // table's name is "X].[Y" by now and is refused.
    if (s.contains(QLatin1Char('[')) || s.contains(QLatin1Char(']')))
        return {};
    return s;
}

} // namespace

// Both specs are function-local statics that live until the program ends, so a caller may keep the
// reference, as the export window does.
const CustomExportSpec &custom_export_spec(ExportTarget target)
{
    static const CustomExportSpec articles{ExportTarget::Articles, QStringLiteral("自定义选择导出文章信息"),
                                           QStringLiteral("文章信息表"), QStringLiteral("作者姓名")};
    static const CustomExportSpec journals{ExportTarget::Journals, QStringLiteral("自定义选择导出期刊信息"),
                                           QStringLiteral("合作期刊信息表"), QStringLiteral("期刊类别")};
    return target == ExportTarget::Articles ? articles : journals;
}

// Keeps each item as the list spells it, brackets and qualifier included, because the query
// builder compares chosen items with these as exact text. The bare name serves only to test the
// mask and to drop malformed items.
QStringList custom_export_columns(ExportTarget target, const AppState &state)
{
    const QString list = target == ExportTarget::Articles ? article_list_columns() : journal_list_columns();
    QStringList items;
    for (const QString &raw : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        const QString column = plain_column(item, custom_export_spec(target).table);
        if (column.isEmpty() || is_column_masked(column, state))
            continue;
        items << item;
    }
    return items;
}

// Reads the table's schema instead of the list columns, so a field can be searchable without being
// offered for export. Exclusion goes by name: for manuscripts a name containing 时间 or 日期 is out,
// for journals the two pictures and names containing 价格. The result is empty when the schema lacks
// the table.
QStringList custom_export_query_fields(ExportTarget target, const AppState &state)
{
    QStringList fields;
    const TableDef *t = schema_table(custom_export_spec(target).table);
    if (!t)
        return fields;
    for (const ColumnDef &c : t->columns) {
        if (c.name == u"ID")
            continue;
        if (target == ExportTarget::Articles) {
            if (c.name.contains(QStringLiteral("时间")) || c.name.contains(QStringLiteral("日期")))
                continue;
        } else {
            if (c.name == u"期刊图片" || c.name == u"期刊公章" || c.name.contains(QStringLiteral("价格")))
                continue;
        }
        fields << c.name;
    }
    // A keyword on a masked column would tell its values.
    return unmasked_columns(fields, state);
}

const QStringList &custom_export_categories()
{
    static const QStringList categories = {
        QStringLiteral("全部稿件"),   QStringLiteral("新稿件"),     QStringLiteral("待写稿件"),
        QStringLiteral("在写稿件"),   QStringLiteral("写就稿件"),   QStringLiteral("待审稿件"),
        QStringLiteral("在审稿件"),   QStringLiteral("审过稿件"),   QStringLiteral("未审过稿件"),
        QStringLiteral("待出刊稿件"), QStringLiteral("待寄刊稿件"), QStringLiteral("已寄刊稿件"),
        QStringLiteral("已转让稿件"), QStringLiteral("已完结稿件"), QStringLiteral("已撤退稿件")};
    return categories;
}

// Placeholders are positional: each condition must append its parameters at the same moment, in
// the order category, receiver, keyword. A new condition has to keep to this, or values land in
// the wrong comparison.
CustomExportQuery build_custom_export_query(const CustomExportRequest &request, const AppState &state,
                                            const QSqlDatabase &db)
{
    CustomExportQuery q;
    const CustomExportSpec &spec = custom_export_spec(request.target);
    if (request.items.isEmpty()) {
        q.message = export_texts::kNoColumns;
        return q;
    }
    // Only offered columns reach the statement.
    const QStringList offered = custom_export_columns(request.target, state);
    QStringList select;
    QStringList seen;
    for (const QString &item : request.items) {
        const QString column = plain_column(item, spec.table);
        // An item that fails a check is skipped without a message. Repeats are compared by bare
        // name, so a column chosen twice is exported once, at its first place.
        if (!offered.contains(item) || column.isEmpty() || !is_known_column(spec.table, column)
            || seen.contains(column))
            continue;
        seen << column;
        // The alias keeps the bare column name as the field name, which becomes the heading in row
        // 1.
        select << quote_identifier(spec.table) + QLatin1Char('.') + quote_identifier(column) + QStringLiteral(" AS ")
                      + quote_identifier(column);
    }
    // Items were given but none survived the checks; without this stop the SELECT would have no
    // columns.
    if (select.isEmpty()) {
        q.message = export_texts::kNoColumns;
        return q;
    }
    QStringList conditions;
    if (request.target == ExportTarget::Articles) {
        const QString category = request.category.trimmed();
        if (category == kIncomeOpen) {
            // The brackets matter because the conditions are joined with AND, which binds tighter
            // than OR; without them the receiver limit would apply to the second state only.
            conditions << QStringLiteral("([财务收入状态] = ? OR [财务收入状态] = ?)");
            q.params << QStringLiteral("未清账") << QStringLiteral("待收款");
        } else if (category == kExpenseOpen) {
            conditions << QStringLiteral("([财务支出状态] = ? OR [财务支出状态] = ?)");
            q.params << QStringLiteral("未清账") << QStringLiteral("待交款");
        } else if (category == u"审过稿件" || category == u"未审过稿件") {
            conditions << QStringLiteral("([处理情况] = ? AND [审稿结果] = ?)");
            // 审过稿件 and 未审过稿件 share the status 审结稿件 and differ only in the review result, 审稿通过 or
            // 审稿不过.
            q.params << kReviewed
                     << (category == u"审过稿件" ? QStringLiteral("审稿通过") : QStringLiteral("审稿不过"));
        } else if (!category.isEmpty() && category != kAll) {
            // Other categories are taken as the status itself. A typed text that no row carries
            // gives an empty result, not an error.
            conditions << QStringLiteral("[处理情况] = ?");
            q.params << category;
        }
        // Staff without the overview right export only their own manuscripts.
        if (!state.sees_all_articles()) {
            conditions << QStringLiteral("[收稿人] = ?");
            q.params << state.receiver_text();
        }
    }
    if (request.keyword_on) {
        if (request.keyword.isEmpty()) {
            q.message = export_texts::kNoKeyword;
            return q;
        }
        QString field = request.field.trimmed();
        // Tested before the fallback below: masked fields are missing from the searchable list, so
        // one would otherwise be swapped silently for the fallback field instead of being refused.
        if (is_column_masked(field, state)) {
            q.message = kFieldNotAllowed;
            return q;
        }
        if (!custom_export_query_fields(request.target, state).contains(field) || !is_known_column(spec.table, field))
            field = spec.fallback_field;
        // Tested again because the fallback field may itself be masked for this user.
        if (is_column_masked(field, state)) {
            q.message = kFieldNotAllowed;
            return q;
        }
        const SqlPart part = contains_search(quote_identifier(field), request.keyword, SearchWord::Escaped, db);
        conditions << part.sql;
        q.params += part.params;
    }
    q.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
          + quote_identifier(spec.table);
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const TableDef *t = schema_table(spec.table);
    // The key need not be among the chosen columns. Its table qualifier makes it the stored
    // column, not the alias of the same name.
    if (t && !t->key.isEmpty())
        q.sql +=
            QStringLiteral(" ORDER BY ") + quote_identifier(spec.table) + QLatin1Char('.') + quote_identifier(t->key);
    q.ok = true;
    return q;
}

Outcome write_custom_export(const QSqlDatabase &db, const CustomExportQuery &query, const QString &path,
                            const ExportProgress &progress)
{
    // This object owns the open result set and must stay alive until the export has read the last
    // row.
    Sql q(db);
    if (!q.exec(query.sql, query.params)) {
        SharedDatabase::note_error(q.error());
        return Outcome::failure(kQueryFailed.arg(q.error_text()));
    }
    return export_query_to_xlsx(q.query(), path, progress);
}

} // namespace manudesk
