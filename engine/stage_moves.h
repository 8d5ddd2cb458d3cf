#pragma once
// The table of stage moves: for every command that moves a manuscript on, the
// statuses it may start from (every list tab that offers the command) and the
// statuses it may set. The single and batch dialogs, the list commands and
// their logic all read it; nothing else lists where a move may start.

#include "engine/edit_model.h"
#include "engine/outcome.h"
#include "engine/rows.h"
#include "engine/stored_state.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

// The values of 处理情况 by name.
namespace article_status {
inline const QString kNew = QStringLiteral("新稿件");
inline const QString kToWrite = QStringLiteral("待写稿件");
inline const QString kWriting = QStringLiteral("在写稿件");
inline const QString kWritten = QStringLiteral("写就稿件");
inline const QString kToReview = QStringLiteral("待审稿件");
inline const QString kInReview = QStringLiteral("在审稿件");
inline const QString kConcluded = QStringLiteral("审结稿件");
inline const QString kToPublish = QStringLiteral("待出刊稿件");
inline const QString kToMail = QStringLiteral("待寄刊稿件");
inline const QString kMailed = QStringLiteral("已寄刊稿件");
inline const QString kTransferred = QStringLiteral("已转让稿件");
inline const QString kWithdrawn = QStringLiteral("已撤退稿件");
inline const QString kFinished = QStringLiteral("已完结稿件");
} // namespace article_status

enum class MoveKind {
    NextStage,    // 新稿件到下一流程 and the new list's 标注为 待写稿件 / 待审稿件
    Arrange,      // 文章代写安排, 批量代写安排
    Complete,     // 文章代写完成登记, 批量代写完成登记 (also from the writer's task)
    AddTask,      // 添加任务, and a task moved to another manuscript
    Submit,       // 送审登记, 批量送审
    Conclude,     // 审结登记, 批量审结登记
    Schedule,     // 刊期排版登记, 批量刊期排版登记
    Publish,      // 出刊登记, 批量出刊登记
    Mail,         // 寄刊登记 (新增 and 修改), 批量寄刊
    Finish,       // 文稿完结标注 / 标注为完结稿件 of the stage lists
    FinishAny,    // 文稿完结标注 of the overview: any manuscript settled on both sides
    ChangeStatus, // 改变稿件状态
};

struct MoveRule {
    MoveKind kind;
    QString name;           // the command, as the refusal names it
    QList<StatusTest> from; // the tabs it is offered on; empty: any status
    QStringList to;         // the statuses it may set, the usual one first
    bool may_keep = false;  // may also leave the status as it is
};

const QList<MoveRule> &move_table();
const MoveRule &move_rule(MoveKind kind);
// The status the move usually sets (the first of its table row).
QString move_target(MoveKind kind);

// Whether the move may start from a manuscript in `status` (on some tab).
bool move_starts_from(MoveKind kind, const QString &status);
// The refusal of a move from a status it does not start from.
QString move_refusal(MoveKind kind, const QString &status);

// The move of manuscript `number` that a window read (`seen`), inside the
// caller's transaction; the one place a manuscript's status is checked
// before it is written. Refused with kArticleGone unless it is still that
// manuscript (check_article_identity); with move_refusal when the status the
// window saw is not one the move starts from; with kStatusChanged unless it
// still holds the status the window saw (and what that tab asks) or the one
// its own last save left, or the one the move sets (another save of the
// same move got there first). Then it writes `values` and, when `to` is given,
// 处理情况 := `to` (one of the row's targets; empty only for a move that may
// keep the status), testing the status in the same statement. A manuscript
// the window did not see moves from any status of the row. Of `values`, a
// column the window showed (`seen.shown`) that was changed elsewhere since
// is left as stored when the window writes what it showed, and refused as a
// conflict (listed in `conflicts`) when it writes a third value.
Outcome move_seen_article(const QSqlDatabase &db, MoveKind kind, const ArticlesSeen &seen, const QString &number,
                          const QString &to, const RowValues &values = {}, QList<EditConflict> *conflicts = nullptr);

// After a save of `kind` was refused: the manuscripts of `seen` that were
// moved elsewhere since the window read them (still the same manuscripts,
// their stored status no longer where the window's next save starts).
// Where `kind` starts from the stored status the window takes it, so its
// next save goes on from there; the text says, for each, where it stands
// and whether the next 保存 registers it. Empty when none moved; `renewed`
// says whether the window now goes on from a stored status.
QString renew_moved_articles(const QSqlDatabase &db, MoveKind kind, ArticlesSeen *seen, bool *renewed = nullptr);

// The tests a move makes of a manuscript that the window saw in `seen_status`
// (every start of the row, when empty): those starts of the row in that
// status. A list tab that offers the move asks status_condition of them.
QList<StatusTest> move_starts(MoveKind kind, const QString &seen_status = {});

} // namespace manudesk
