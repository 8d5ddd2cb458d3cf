#pragma once
// The manuscript record editor's logic: loading the record, the rights of
// the window, the document-name rule, the pick lists, and the save that
// writes the changed columns in one transaction and recomputes the money.

#include "engine/app_state.h"
#include "engine/edit_model.h"
#include "engine/outcome.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace manudesk {

// Who may do what in the editor.
struct EditorRights {
    bool change_receiver = false; // 收稿人: the administrator (by number) or 总览文稿
    bool see_payables = false;    // the seven payable figures: sees_selling_prices()
    bool withdraw = false;        // status "已撤退稿件": the administrator or 总览文稿
    QStringList hidden;           // the user's hidden columns: shown "***", never written
    bool hides(const QString &column) const { return hidden.contains(column); }
    // 文档名称 carries author and title: masked with either.
    bool document_name_masked = false;
    bool hides_document_name() const { return document_name_masked; }
};
EditorRights editor_rights(const AppState &state = app_state());

// How a save row compares and writes its box.
enum class EditorValueKind { Text, Number, Date, Category, Extension, Status };

struct EditorSaveRow {
    QString column; // 文章信息表 column
    QString box;    // objectName of the control holding the value ("" for the extension)
    EditorValueKind kind = EditorValueKind::Text;
    bool counts = false;  // an amount: the save ends with the recomputation
    bool payable = false; // skipped for users who do not see selling prices
};
// The rows of the save, in the order of the writes.
const QList<EditorSaveRow> &editor_save_rows();
// The row of `column`; null for a column the editor does not show.
const EditorSaveRow *editor_save_row(const QString &column);
// The columns whose box a user with `rights` may type into, in the order of
// the save rows: never the figures the bookings keep (实收款合计, 应交款合计,
// 支出合计, 文章利润), the derived money statuses, the key, 文档名称 (it follows
// author and title and renames the document) or 后缀名; payables only with
// 查看出手价, 收稿人 only with the right to hand over, no hidden column.
QStringList editor_changeable_columns(const EditorRights &rights);

// The record the editor works on: 文章信息表 by 文章编号, the columns of the
// save rows (the base of every save, renewed by each one).
EditModel editor_model();
// The category pick-list text of a stored 代写计费类别: 编号*写费类名, empty
// without a category or when its row is gone.
QString editor_category_text(const QSqlDatabase &db, const QString &code);

// A loaded value as its box shows it: numbers as plain text, dates as
// "2024-3-5" (empty when unset or before 2000), texts as they are.
QString editor_display_text(EditorValueKind kind, const QVariant &value);

// What the logic derives from the stored row with the user's changes
// applied (`merged`; `changed` the columns the user changed): the fee totals
// whose parts changed, and 处理情况 "待审稿件" when 合作类型 became "代发" on
// a manuscript in "待写稿件" (a status the user picked wins).
RowValues editor_derived(const Row &merged, const QStringList &changed);

// 文章编号-发表刊物-作者姓名-文章标题 (the journal left out when empty).
QString editor_document_name(const QString &article_number, const QString &journal, const QString &author,
                             const QString &title);

// The status pick list: 12 items, "已撤退稿件" as the 13th with the right.
QStringList editor_status_items(bool withdraw);
// "admin-admin" then 编号-姓名 of every staff member by 编号.
QStringList editor_receiver_items(const QSqlDatabase &db);
// Provinces and the cities of one province from ini/diqu.ini.
QStringList province_items();
QStringList city_items(const QString &province);

// True for a character 版费计价数量 accepts as typed: "." "/" and 0-9.
bool editor_quantity_char_allowed(QChar c);

// What a save did. On failure `message` says why; a conflict or a record
// gone is refused with `merge` telling which (the stored row for 载入最新数据).
struct EditorSaveResult : Outcome {
    EditSave merge;
    QStringList written;  // columns written, in order
    bool settled = false; // the money was recomputed
    // A new 文档名称 whose document must first take the new name on the
    // store; the column is written by store_document_name() once it has.
    bool rename_document = false;
    QString rename_from;   // the document's file now: "/" + name + "." + extension
    QString rename_to;     // new name + "." + the document's extension
    QString document_name; // the new 文档名称
    // What names the document when the rename fails: the stored name, or
    // the name a file uploaded from the window was given.
    QString stored_document_name;
    bool store_fallback = false; // that name is not the stored one: write it
    bool missing_ok = true;      // no file under the stored name: only the column changes
};

// Why a typed 应交代写费 is refused: the manuscript has no writer task or
// several (the fee due is their sum).
QString writing_fee_refusal(int tasks);

// Merges the user's `changes` into the manuscript of `model` in one
// transaction: refused when the manuscript is gone or its number names
// another, or when a column the user changed was changed elsewhere too;
// writes the user's columns and what editor_derived() computes, with the
// task amounts of a typed 应交代写费, then recomputes the money when an
// amount was written. Columns the user may not change are never written.
// `upload_extension` is the extension of a file uploaded from the window
// ("" when none), `uploaded_name` the file name it got on the store and
// `uploaded_document_name` the 文档名称 it was uploaded under. Such a file
// is the document: a name changed after the upload renames it (with its own
// extension), never the document stored before. On success the model's base
// is the row stored now.
EditorSaveResult save_editor_changes(const QSqlDatabase &db, EditModel *model, RowValues changes,
                                     const EditorRights &rights, const QString &upload_extension = {},
                                     const QString &uploaded_name = {}, const QString &uploaded_document_name = {});

// Writes 文档名称 once the store holds the document under that name.
Outcome store_document_name(const QSqlDatabase &db, const QString &article_number, const QString &name);

} // namespace manudesk
