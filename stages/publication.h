#pragma once
// Publication stage logic: registering publication (date and sample count)
// and marking mailed manuscripts with settled money as finished.

#include "stages/review.h"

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

// The integer value of a count box: 0 when empty or no number.
int count_value(const QString &text);

// 出刊登记: refuses an empty count and a count of 0 (no number counts as 0).
StageResult save_publication(const QSqlDatabase &db, const QString &number, const QString &date_text,
                             const QString &count_text);
// 批量出刊登记: refuses nothing; every manuscript in one unit of work.
StageResult save_publication_batch(const QSqlDatabase &db, const QStringList &numbers,
                                   const QString &date_text, const QString &count_text);

// Sets "已完结稿件" on each manuscript (each once) whose two money statuses
// read "已清账" and, when given, whose 合作类型 is `cooperation`; the others
// stay as they are. One transaction.
FinishResult mark_articles_finished(const QSqlDatabase &db, const QStringList &numbers,
                                    const QString &cooperation = {});

} // namespace manudesk
