#pragma once
// Publication stage logic: registering publication (date and sample count)
// and marking mailed manuscripts with settled money as finished.

#include "stages/review.h"

#include "engine/stored_state.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

namespace publication_texts {
inline const QString kNeedCount = QStringLiteral("请填写样刊数量！");
inline const QString kZeroCount = QStringLiteral("样刊数量不能为0！");
inline const QString kSaved = QStringLiteral("已成功保存数据！");
inline const QString kBatchSaved = QStringLiteral("已成功批量保存出刊数据！");
} // namespace publication_texts

// 出刊登记: refuses an empty count, a count of 0 and a text that is no whole
// number within the column's range (naming the box). Each manuscript moves
// only while it is the one the dialog read (`seen`), in the status read then.
StageResult save_publication(const QSqlDatabase &db, const QString &number, const QString &date_text,
                             const QString &count_text, const ArticlesSeen &seen = {});
// 批量出刊登记: an empty count stores 0; an unreadable count and one outside
// the column's range are refused; every manuscript in one unit of work.
StageResult save_publication_batch(const QSqlDatabase &db, const QStringList &numbers, const QString &date_text,
                                   const QString &count_text, const ArticlesSeen &seen = {});

// Sets "已完结稿件" on each manuscript (each once) that the list's tab in
// `tab_status` shows (as the table of moves asks) and whose two money
// statuses read "已清账"; the others stay as they are. One transaction.
FinishResult mark_articles_finished(const QSqlDatabase &db, const QStringList &numbers, const QString &tab_status);

} // namespace manudesk
