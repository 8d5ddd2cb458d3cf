#pragma once
// The manuscript overview: every manuscript of 文章信息表, joined with its
// mailings, split into 15 status tabs; and the commands of the overview that
// act on the ticked manuscripts (delete, empty the table, finish marking).
// No widgets here.

#include "engine/app_state.h"
#include "engine/delete_plan.h"
#include "engine/list_query.h"
#include "engine/outcome.h"
#include "engine/stored_state.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

namespace overview_texts {
inline const QString kTitle = QStringLiteral("文稿总览");
inline const QString kNoCurrent = QStringLiteral("当前没有数据被选择，不能执行此操作！");
inline const QString kBatchNone = QStringLiteral("批量修改必须选择一条及以上数据!");
inline const QString kCertificateNone = QStringLiteral("没有数据被选择，不能执行操作！");
inline const QString kExportNone = QStringLiteral("请至少选择一项！");
inline const QString kMoneyDetailNone = QStringLiteral("当前没有数据可操作！");
inline const QString kSettleNone = QStringLiteral("请至少选择一条数据！");
inline const QString kCommissionNone =
    QStringLiteral("没有记录被选择，不能执行此操作！请在表单左侧选择列选中相应记录后再点此按钮！");
inline const QString kDeleteRefused = QStringLiteral("对不起，只有系统管理员admin有此权限！");
inline const QString kDeleteNone = QStringLiteral("当前没有数据被选择!");
inline const QString kDeleteFailed = QStringLiteral("文稿删除失败，没有删除任何数据！");
inline const QString kEmptyConfirm =
    QStringLiteral("此操作将清空全部文章信息，请务必谨慎操作。现在请谨慎确认：是否真要执行此操作？");
inline const QString kEmptyDone = QStringLiteral("文章信息已清空！");
inline const QString kEmptyFailed = QStringLiteral("文章信息清空失败！");
inline const QString kFinishNone = QStringLiteral("请在表单左侧选择列 选中 要操作的记录！");
inline const QString kFinishFailed = QStringLiteral("文稿完结标注失败，没有标注任何文稿！");
inline const QString kFinished = QStringLiteral("已完结稿件");
inline const QString kSettled = QStringLiteral("已清账");
// "当前选择了【n】条记录，..."
QString delete_confirm_text(int count);
// "编号X下已有代写任务、寄刊、转让或财务明细记录，不能改用此编号！"
QString number_has_rows_text(const QString &number);
} // namespace overview_texts

// 文章信息表 with 寄刊登记表 left-joined on every tab: a manuscript mailed
// twice is two rows, one never mailed is one row with empty mailing columns.
ListSource overview_source();
// The 15 status tabs in order, each with its condition (values bound).
QList<ListTabConfig> overview_tabs();
// The date columns of the period search (寄刊时间 is the mailing's).
QStringList overview_date_types();
// Fields the search allows in the first condition only.
QStringList overview_first_condition_only_fields();

// The numbers in their first order, each once.
QStringList unique_numbers(const QStringList &numbers);

// What the delete command does with the ticked numbers: refuse (not the
// administrator by number), nothing to delete, or ask before deleting.
enum class DeleteStep { Refused, NothingSelected, Confirm };
struct DeleteCheck {
    DeleteStep step = DeleteStep::Refused;
    QString message;     // refusal, or the confirmation question
    QStringList numbers; // the manuscripts to delete, each once
};
// Only ticked rows count: with nothing ticked the current row is not deleted.
DeleteCheck check_delete_articles(const AppState &state, const QStringList &ticked);

// `message` is what the window shows; empty on a quiet success.
struct OverviewResult : Outcome {
    int changed = 0; // rows deleted or marked
};

// Deletes the manuscripts in one transaction with their tasks, mailings and
// transfers; their finance details stay in the ledger without the number
// (the confirmation says the finance data loses its link).
OverviewResult delete_articles(const QSqlDatabase &db, const QStringList &numbers);
// The delete of the ticked rows: what the list showed (文章ID with the
// number) decides which manuscripts are still the ones it showed; the
// question names them.
DeleteTable article_delete_table();
DeletePlan plan_article_delete(const QSqlDatabase &db, const QList<ShownRow> &shown);
// Runs the plan; `message` names the manuscripts left (gone or changed elsewhere).
OverviewResult delete_articles(const QSqlDatabase &db, const DeletePlan &plan);
// Moves the rows the delete knows (tasks, mailings, transfers, finance
// details) from one manuscript number to another; part of the caller's
// transaction when the number of a manuscript changes.
Outcome move_article_dependants(const QSqlDatabase &db, const QString &from, const QString &to);
// Deletes every 文章信息表 row, whatever tab is shown, with the same dependants.
OverviewResult empty_article_table(const QSqlDatabase &db);
// Sets 处理情况 "已完结稿件" on the ticked manuscripts whose income and
// expense statuses both read "已清账", whatever their status or the tab; the
// others stay as they are, without a word. A manuscript deleted (or its number
// given to another) since the list read it (`seen`) is left out too; one
// moved on elsewhere meanwhile stops the marking, naming it.
OverviewResult mark_finished_articles(const QSqlDatabase &db, const QStringList &ticked, const ArticlesSeen &seen = {});

} // namespace manudesk
