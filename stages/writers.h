#pragma once
// Writers (写手信息表) and their tasks as the writer window uses them:
// the roster and its search, a writer's record, the writer editor's save,
// the task grid per tab and the task commands.

#include "engine/columns.h"
#include "engine/delete_plan.h"
#include "engine/keys.h"
#include "engine/outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

namespace writer_texts {
inline const QString kNameMissing = QStringLiteral("请填写写手姓名！");
inline const QString kSaveFailed = QStringLiteral("数据保存失败！");
inline const QString kDeleteFailed = QStringLiteral("数据删除失败！");
inline const QString kHasTasks = QStringLiteral("该写手名下还有代写任务，不能删除！");
} // namespace writer_texts

// The writer's columns in the editor's order (写手编号 first).
const QStringList &writer_columns();
// Roster search fields.
const QStringList &writer_search_fields();

struct WriterRecord {
    QString number; // 写手编号
    QString name;   // 写手姓名
    QString qq, phone, mail, wechat, residence, education, degree, major, scope, account;
    QString fee_category;      // 代写计费类别 (the 编号)
    QString fee_category_text; // 编号*写费类名, empty without a category
};

// The stored columns of a writer (写手编号 first; writer_columns names them).
const Columns<WriterRecord> &writer_record_columns();

// Next 写手编号 proposal: "XS" + four digits one above the greatest.
KeyResult next_writer_number(const QSqlDatabase &db);

// Roster entries "写手编号||写手姓名"; with a field and a word, the writers whose
// field contains the word (typed as it is, bound). An unknown field lists all.
Fetched<QStringList> writer_roster(const QSqlDatabase &db, const QString &field = {}, const QString &word = {});
// "XS0001||张三" -> number, name.
QString roster_number(const QString &entry);
QString roster_name(const QString &entry);

Fetched<WriterRecord> load_writer(const QSqlDatabase &db, const QString &number);

// "编号*写费类名" of the categories of 对象类别 "写手", by 排序号.
QStringList writer_fee_category_items(const QSqlDatabase &db);

struct WriterSaveResult : Outcome {
    QString number;        // the key the writer was saved under
    bool conflict = false; // refused: a column the user changed was changed elsewhere too
    bool gone = false;     // refused: the writer was deleted elsewhere
};
// Add: a new key (the proposal if still free); modify: the row of rec.number.
// fee_category_item is the box text "编号*写费类名" (or the bare 编号).
// With `opened` (the writer as the window loaded it: the base) a change
// merges through the edit model: it writes only what differs from the base
// and refuses when the writer is gone, was replaced by another under the
// number, or a column it changes was changed elsewhere too.
WriterSaveResult save_writer(const QSqlDatabase &db, const WriterRecord &rec, bool add,
                             const WriterRecord *opened = nullptr);
// Refused (kHasTasks) while the writer has tasks.
Outcome delete_writer(const QSqlDatabase &db, const QString &number);
// The writer a list showed is told from a later one of its number by his name.
DeleteTable writer_delete_table();

// The task grid of a writer: tab 0 "在写稿件", 1 "写就稿件"; with detail_field
// set, the rows whose field contains detail_word. Totals over 任务金额.
Outcome load_writer_tasks(const QSqlDatabase &db, const QString &writer_number, int tab, const QString &detail_field,
                          const QString &detail_word, GridRows *model);
const QStringList &task_detail_fields();

// Deletes a task and recomputes its manuscript (one transaction).
Outcome delete_task(const QSqlDatabase &db, const QString &task_number);
// A task a list showed is told from a later one of its number by its manuscript.
DeleteTable task_delete_table();
// Recomputes the manuscripts, each once, in one transaction.
Outcome settle_articles(const QSqlDatabase &db, const QStringList &article_numbers);

} // namespace manudesk
