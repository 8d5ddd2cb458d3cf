#pragma once
// Ghost-writing stage logic: task numbers, arranging writers for
// manuscripts (single and batch), registering the completed writing,
// marking finished "代写" manuscripts and the info text for the writer.
// No widgets; the dialogs call these and show the returned message.

#include "stages/stage_result.h"
#include "stages/task_editor.h"
#include <QDate>

#include <optional>

#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

namespace ghost_texts {
inline const QString kTaskInsertFailed = QStringLiteral("生成写手代写明细任务失败！");
inline const QString kArticleUpdateFailed = QStringLiteral("更新文章代写信息和处理情况失败！");
inline const QString kBatchArranged = QStringLiteral("已成功批量作出代写安排登记！");
inline const QString kBatchArrangeFailed = QStringLiteral("批量代写安排登记失败，所有选中稿件均未改动！");
inline const QString kTaskCompleteFailed = QStringLiteral("更新代写任务明细状态失败！");
inline const QString kArticleCompleteFailed = QStringLiteral("更新文章代写信息失败！");
inline const QString kBatchCompleted = QStringLiteral("已成功批量登记代写完成信息！");
inline const QString kBatchCompleteFailed = QStringLiteral("批量登记代写完成信息失败，所有选中稿件均未改动！");
inline const QString kFinishedDone =
    QStringLiteral("执行完毕！【提醒】非【代写】类、收支未清账 稿件 均不会被标注为完结稿！");
inline const QString kWriting = QStringLiteral("在写稿件");
inline const QString kWritten = QStringLiteral("写就稿件");
inline const QString kWaiting = QStringLiteral("待写稿件");
inline const QString kFinished = QStringLiteral("已完结稿件");
// A task completed whose manuscript had moved on: "<status>".
QString task_completed_article_kept(const QString &status);
} // namespace ghost_texts

// The next 任务编号 of a writer: writer number "-" year month and a
// three-digit serial within that month (the client's clock decides the month).
Fetched<QString> next_task_number(const QSqlDatabase &db, const QString &writer_number, const QDate &today = {});

// A new task of the writer for a manuscript under a fresh 任务编号 (the
// write's key), "在写稿件".
RowWrite insert_writer_task(const QSqlDatabase &db, const QString &writer_number, const TaskValues &task);

// "XS0001|张三" -> "XS0001": the text before the first "|".
QString writer_number_of_entry(const QString &entry);
// "写手编号|写手姓名" of every writer, by 写手编号.
Fetched<QStringList> writer_entries(const QSqlDatabase &db);
// 单价 of the writer's fee category; 0 without a category (or an unknown one).
double writer_unit_price(const QSqlDatabase &db, const QString &writer_number);

// What the arrangement dialogs give every manuscript.
struct Arrangement {
    QString writer_entry; // "写手编号|写手姓名", stored in 代写稿人
    QDate start;          // 开始时间 / 代写开始时间
    QString description;  // 任务说明
    double amount = 0;    // 任务金额 = 应交代写费
    // For a user who may not see 任务金额 `amount` is not used: each
    // manuscript is priced at the writer's category price × `quantity` (its
    // stored 代写计价数量 when none), and one arranged before keeps the fee
    // stored for it. One that cannot be priced refuses the save.
    bool priced_by_logic = false;
    std::optional<double> quantity;
};

// What the single arrangement dialog shows at opening.
struct ArrangementStart {
    QString title;
    QString writer_entry; // stored 代写稿人; non-empty: a re-arrangement
    QDate start;          // invalid when unset (a date text not beginning with "2")
    double quantity = 0;  // 代写计价数量
};
// Missing for an unknown number.
Fetched<ArrangementStart> read_arrangement_start(const QSqlDatabase &db, const QString &article_number);

// What an arrangement dialog read of its manuscripts: each one's status and
// identity, and the writer it had then (empty: none). Its own saves renew it.
struct ArrangementSeen {
    ArticlesSeen articles;
    QHash<QString, QString> writers;
    // The roster's name of each writer number the dialog read (a stored
    // writer at opening, the writer list when it was filled): a writer's
    // check compares with it, so a name corrected before is no change.
    QHash<QString, QString> writer_names;
    void arranged(const QStringList &numbers, const QString &writer_entry);
    // Takes the names of roster entries ("编号|姓名") as read.
    void read_writers(const QStringList &entries);
};
ArrangementSeen read_arrangement_seen(const QSqlDatabase &db, const QStringList &article_numbers);

// Whether another window arranged any of the dialog's manuscripts (its
// stored writer is no longer the one read).
bool arranged_elsewhere(const QSqlDatabase &db, const ArrangementSeen &seen);

// Refused when another window arranged the manuscript (`stored_writer`)
// since this one read it: "该文稿已在别处（其他用户或其他窗口）安排给【…】代写，未保存。"
QString arranged_elsewhere_text(const QString &stored_writer);

// The roster's name of a writer number now; missing when there is none.
Fetched<QString> read_writer_name(const QSqlDatabase &db, const QString &writer_number);

// Inside the caller's transaction: the writer of `writer_entry` ("编号|姓名",
// or a bare number) is still stored under that number with the name the
// window read (`seen_name`, the roster's name when it read it; the entry's
// name when it read none), so a task never goes to a writer deleted
// meanwhile or to a later one given the number, and a name corrected before
// the window read it is no refusal. Refused with record_gone("写手") when it
// is gone, naming the stored name when that changed.
Outcome check_writer_entry(const QSqlDatabase &db, const QString &writer_entry, const QString &seen_name = {});

// Inside the caller's transaction, the move of manuscript `number` to
// 在写稿件 by `kind` as a window read it (`seen`): still the manuscript read,
// with the writer it had then (never one arranged elsewhere meanwhile), from
// the status read then. `refusal` holds why not; found true when it had a writer.
Fetched<bool> move_to_writing(const QSqlDatabase &db, const QString &number, const ArrangementSeen &seen, MoveKind kind,
                              Outcome *refusal);

// Arranges one manuscript: a new task, on re-arrangement the manuscript's
// other tasks removed, the manuscript's writer, start, fee due, total due and
// status, and its money recomputed — one transaction. The manuscript must
// still be the one the dialog read (`seen`), in the status read then, with the
// writer it had then: a writer arranged elsewhere meanwhile is never replaced.
StageResult arrange_article(const QSqlDatabase &db, const QString &article_number, const QString &title,
                            const Arrangement &a, const ArrangementSeen &seen = {});
// The same values for several manuscripts, each with a task of its own; a
// manuscript that had a writer keeps only its new task. One transaction:
// all or nothing.
StageResult arrange_articles(const QSqlDatabase &db, const QStringList &article_numbers, const Arrangement &a,
                             const ArrangementSeen &seen = {});

// What the single completion dialog shows.
struct CompletionStart {
    QString title;
    QString author;
    QString writer_entry;
    QDate start;       // invalid when unset
    QDate completed;   // invalid when unset
    QDate handed_over; // invalid when unset
};
// Missing for an unknown number.
Fetched<CompletionStart> read_completion_start(const QSqlDatabase &db, const QString &article_number);

// Every task of the manuscript gets the completion date and "写就稿件"; the
// manuscript its two dates and "写就稿件". One transaction. The manuscript
// must still be the one the dialog read (`seen`), in the status it read.
StageResult complete_article(const QSqlDatabase &db, const QString &article_number, const QDate &completed,
                             const QDate &handed_over, const ArticlesSeen &seen = {});

// 任务完成登记 of a writer's task: while its manuscript stands where the
// completion starts (as stored at the save, wherever it moved meanwhile),
// complete_article. A manuscript that has moved on (another stage, another
// status) is left as it is: the task alone gets its completion date and
// "写就稿件", and the message says so. Either way the typed date is stored.
StageResult complete_writer_task(const QSqlDatabase &db, const QString &article_number, const QString &task_number,
                                 const QDate &completed, const QDate &handed_over, const ArticlesSeen &seen = {});

// The batch completion: dates for each manuscript and its tasks; the status
// "写就稿件" when mark_written, "已完结稿件" when mark_finished (wins), else
// unchanged. One transaction. A manuscript gone since the dialog read it
// (`seen`) is left out; one moved on elsewhere stops the batch.
StageResult complete_articles(const QSqlDatabase &db, const QStringList &article_numbers, const QDate &completed,
                              const QDate &handed_over, bool mark_written, bool mark_finished,
                              const ArticlesSeen &seen = {});

// 标注为完结稿件: "代写" manuscripts whose two money statuses read "已清账"
// become "已完结稿件"; others are skipped. One transaction.
FinishResult mark_finished_ghost_articles(const QSqlDatabase &db, const QStringList &article_numbers);

// The six-line text for the writer (lines joined by CR LF).
Fetched<QString> ghost_writing_info(const QSqlDatabase &db, const QString &article_number);

// A stored date as the dialogs take it: invalid unless its text starts with "2".
QDate stored_dialog_date(const QVariant &value);

} // namespace manudesk
