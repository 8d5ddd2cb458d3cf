#pragma once
// The publication list 出刊管理.

#include "desk/list_window.h"

namespace manudesk {

namespace publication_list_texts {
inline const QString kTitle = QStringLiteral("出刊管理");
inline const QString kPublishOnlyWaiting = QStringLiteral("只有【待出刊稿件】才能进行出刊登记！");
inline const QString kFinishOnlyMailed = QStringLiteral("只有已寄刊稿件可以进行文稿完结标注！");
inline const QString kFinishHint = QStringLiteral("提示：只有收支清账的稿件才可以标注为 完结状态！");
inline const QString kNothingOtherOpen =
    QStringLiteral("当前没有选择相应的记录或所选记录其他支出费均已清账，不能继续执行此操作。");
inline const QString kBatchFieldNeedsRows = QStringLiteral("批量修改必须选择一条及以上数据!");
inline const QString kCertificateNothing = QStringLiteral("当前没有数据被选择，不能执行操作！");
} // namespace publication_list_texts

ListWindowConfig publication_list_config();
// A new publication list, set up and queried (not shown).
ListWindow *create_publication_list(QWidget *parent = nullptr);
// 文稿完结标注 / 标注为已完结稿件.
void mark_finished_command(ListWindow &w);

} // namespace manudesk
