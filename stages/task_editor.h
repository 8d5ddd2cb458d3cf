#pragma once
// The task editor's save and the article picker's list.

#include "engine/columns.h"
#include "engine/outcome.h"
#include "engine/rows.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

namespace task_texts {
inline const QString kArticleMissing = QStringLiteral("请选择需代写的文章！");
inline const QString kSaveFailed = QStringLiteral("代写任务保存失败！");
} // namespace task_texts

struct TaskValues {
    QString article_number;
    QString title;
    QString description;
    QDate start;
    double amount = 0;
    // As load_task read them: the stored task columns and the identity of
    // its manuscript (of a new task: of the manuscript picked), the base a
    // change is compared with.
    Row read = {};
    QVariant article_identity = {};
    // The manuscript's 处理情况 and 代写稿人 when the editor picked it (null:
    // not seen): a task added or moved to it moves it on only from there.
    QString article_status = {};
    QString article_writer = {};
};

struct TaskSaveResult : Outcome {
    QString task_number;
    bool settled = false;  // the money was recomputed
    bool conflict = false; // refused: a column the user changed was changed elsewhere too
    bool gone = false;     // refused: the task was deleted elsewhere
};

// The stored columns of a task a window edits (its writer and status are the stage's).
const Columns<TaskValues> &task_record_columns();

Fetched<TaskValues> load_task(const QSqlDatabase &db, const QString &task_number);

// Add: the manuscript's writer, start and status "在写稿件", a new task of
// the writer, the money recomputed (the amounts due come from it); one
// transaction.
TaskSaveResult add_task(const QSqlDatabase &db, const QString &writer_number, const QString &writer_name,
                        const TaskValues &v);
// Modify: the manuscript's writer and start, the changed task columns only,
// and the money of the manuscripts concerned when the amount or the
// manuscript changed. The status changes only for a manuscript the task
// moves to; one transaction. Refuses, writing nothing, when the task or the
// manuscript it was read under is gone (or its number given to another), or
// when a column this save changes was changed elsewhere too since `loaded`
// was read (the edit model's merge; the task's manuscript tells the task
// from a later one under its number).
TaskSaveResult modify_task(const QSqlDatabase &db, const QString &task_number, const QString &writer_number,
                           const QString &writer_name, const TaskValues &loaded, const TaskValues &v);

// The picker.
struct PickerQuery {
    int tab = 0;   // 0 待写文稿, 1 在写文稿
    int mode = 0;  // 0 none, 1 keyword, 2 dates, 3 both
    QString field; // search field
    QString word;  // as typed; matched literally
    QString date_column = QStringLiteral("登记时间");
    QDate start, end; // both days included
    QString sort_field = QStringLiteral("文章编号");
    bool descending = false;
};
const QStringList &picker_search_fields();
const QStringList &picker_sort_fields();
Outcome load_picker_rows(const QSqlDatabase &db, const PickerQuery &query, GridRows *model);

} // namespace manudesk
