#pragma once
// The new-manuscripts list: its texts and the move of new manuscripts to the
// next stage. No widgets here.

#include "engine/outcome.h"
#include "engine/stored_state.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

namespace new_articles_texts {
inline const QString kTitle = QStringLiteral("新稿件管理");
inline const QString kTab = QStringLiteral("新稿件");
inline const QString kNextStageTitle = QStringLiteral("新稿件到下一流程");
inline const QString kToWrite = QStringLiteral("待写稿件");
inline const QString kToReview = QStringLiteral("待审稿件");
inline const QString kChooseFirst = QStringLiteral("请选择文稿后再执行此操作！");
inline const QString kNoCurrent = QStringLiteral("当前没有数据被选择，不能执行此操作！");
inline const QString kMarkToWrite = QStringLiteral("确定要将当前选中的稿件标注为【待写稿件】么？");
inline const QString kMarkToReview = QStringLiteral("确定要将当前稿件标注为【待审稿件】么？");
inline const QString kSaveFailed = QStringLiteral("数据保存失败！");
// The dialog's question for a status.
QString change_question(const QString &status);
} // namespace new_articles_texts

// The two stages a new manuscript goes on to.
const QStringList &next_stage_statuses();

// On failure `message` says why nothing was written.
struct StageMove : Outcome {
    int changed = 0; // manuscripts whose row was found and written
};

// Sets 处理情况 of every listed manuscript to `status` ("待写稿件" or
// "待审稿件") in one transaction: all or none. Numbers that no longer
// exist (or were given to another manuscript since `seen` was read) change
// nothing; one no longer in the status read then stops the batch.
StageMove move_to_next_stage(const QSqlDatabase &db, const QStringList &numbers, const QString &status,
                             const ArticlesSeen &seen = {});

} // namespace manudesk
