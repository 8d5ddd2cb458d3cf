#pragma once
// The one table of rights tests: every command that is refused to some
// users, the test it runs and the text shown when it refuses.

#include "engine/app_state.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace manudesk {

enum class RightTest {
    None,         // everyone
    Admin,        // the administrator, by user number
    AdminOrRight, // the administrator, or a staff member with any of `rights`
    StaffOnly,    // everyone but the administrator
};

struct CommandRule {
    QString command;
    RightTest test = RightTest::None;
    QStringList rights; // for AdminOrRight
    QString refusal;    // shown when refused
};

// Commands of the rights table. Main-window commands are named by their menu
// item or picture-button text; those of other windows by the names below.
namespace cmd {
// main window
inline const QString 数据备份 = QStringLiteral("数据备份");
inline const QString 数据恢复 = QStringLiteral("数据恢复");
inline const QString 系统初始化 = QStringLiteral("系统初始化");
inline const QString 文稿员工提成规则设置 = QStringLiteral("文稿员工提成规则设置");
inline const QString 员工授权管理 = QStringLiteral("员工授权管理");
inline const QString 文稿总览 = QStringLiteral("文稿总览");
inline const QString 系统配置管理 = QStringLiteral("系统配置管理");
inline const QString 快递单打印配置 = QStringLiteral("快递单打印配置");
inline const QString 从excel导入期刊信息 = QStringLiteral("从excel导入期刊信息");
inline const QString 利润统计分析 = QStringLiteral("利润统计分析");
inline const QString 上传文档管理 = QStringLiteral("上传文档管理");
inline const QString 期刊管理 = QStringLiteral("期刊管理");
inline const QString 写手管理 = QStringLiteral("写手管理");
inline const QString 收稿登记 = QStringLiteral("收稿登记");
inline const QString 代写管理 = QStringLiteral("代写管理");
inline const QString 审稿管理 = QStringLiteral("审稿管理");
inline const QString 出刊管理 = QStringLiteral("出刊管理");
inline const QString 作者管理 = QStringLiteral("作者管理");
inline const QString 财务管理 = QStringLiteral("财务管理");
inline const QString 代理管理 = QStringLiteral("代理管理");
// list windows
inline const QString 财务登记 = QStringLiteral("财务登记");                 // money-registration buttons
inline const QString 财务清算 = QStringLiteral("财务清算");                 // settle buttons
inline const QString 删除当前选择数据 = QStringLiteral("删除当前选择数据"); // 文稿总览 pop-up menu
// journal browser and author list
inline const QString 期刊信息维护 = QStringLiteral("期刊信息维护"); // journals, accounts, quotations, contacts
inline const QString 员工自定价 = QStringLiteral("员工自定价");
inline const QString 清空期刊信息 = QStringLiteral("清空期刊信息");
inline const QString 从EXCEL导入作者 = QStringLiteral("从EXCEL导入作者");
} // namespace cmd

inline const QString kNoModuleRight = QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！");

const QList<CommandRule> &command_rules();
// The rule of a command; a command not in the table is open to everyone.
CommandRule command_rule(const QString &command);

// Whether the user may run the command; a window that asks shows
// command_rule(command).refusal when not (check_command in desk/openers.h).
bool command_allowed(const AppState &state, const QString &command);

// Sees the payable amounts of the record editor.
bool sees_selling_prices(const AppState &state = app_state());

// --- masking ---
// One decision, per user, of which columns he may not see; every grid,
// detail view, statement, combo, export, print and chart asks it.

// Where a masked field must still appear.
inline const QString kMaskedText = QStringLiteral("***");
// Where a payable figure must still appear for a user without 查看出手价.
inline const QString kPayableMaskText = QStringLiteral("****");
// Where the contact data of a manuscript the user may not see must still appear.
inline const QString kContactMaskText = QStringLiteral("****");
// The masks are painted where a value would be, never data: nothing compares
// a shown text with them or reads one back.
// A search, sort or import field the user may not see.
inline const QString kFieldNotAllowed = QStringLiteral("你无权使用此字段！");
// A print that would carry a column the user may not see; %1 names it.
inline const QString kPrintCarriesHidden = QStringLiteral("打印内容含有你无权查看的信息项【%1】，不能打印！");

// The payable figures: what the agency owes or paid out, and its profit.
const QStringList &payable_columns();
bool is_payable_column(const QString &column);
// On the user's hidden list, or a payable figure and the user lacks 查看出手价;
// 文档名称 (number-journal-author-title) with a hidden journal, author or title; a
// mailing's receiver and a task's dates with the manuscript columns they copy.
bool is_column_masked(const QString &column, const AppState &state = app_state());
// The columns of a save, in their order: a masked column the user left empty
// (a box that showed the mask, or a write-only box left blank) keeps its
// stored value; what he entered goes, hidden or not. 处理情况 always goes,
// it is the move itself, and so do `must_set`, what the move sets even empty.
QList<QPair<QString, QVariant>> unmasked_values(const QList<QPair<QString, QVariant>> &values,
                                                const QStringList &must_set = {}, const AppState &state = app_state());
// Every masked column of the user: his hidden list, then the payables he may not see.
QStringList masked_columns(const AppState &state = app_state());
// `columns` without the masked ones, in their order.
QStringList unmasked_columns(const QStringList &columns, const AppState &state = app_state());
// What a masked column shows in place of its value: kMaskedText for a hidden
// column, kPayableMaskText for a payable; empty when it is not masked.
QString mask_of(const QString &column, const AppState &state = app_state());
// `text`, or the column's mask when the column is masked.
QString masked_text(const QString &column, const QString &text, const AppState &state = app_state());
// `text` to prefill a box with, or empty when the column is masked.
QString prefill_text(const QString &column, const QString &text, const AppState &state = app_state());
// The 支出 side of ledger rows is a payable; the 收入 side of a manuscript's
// rows adds up to its 实收款合计.
bool sees_ledger_payments(const AppState &state = app_state());
bool sees_ledger_receipts(const AppState &state = app_state());
// Shown when a user who may not see the 支出 side would book or change it.
inline const QString kNoPaymentRight = QStringLiteral("你不具备查看出手价权限，不能登记或修改支出账！");
// The same refusal where he would delete a payment entry or detail.
inline const QString kNoPaymentDeleteRight = QStringLiteral("你不具备查看出手价权限，不能删除支出账！");
// The ledger's 收入 and 支出 columns the user may not see, with their masks.
QHash<QString, QString> ledger_amount_masks(const AppState &state = app_state());
// Why the user may not book, change or delete amounts on that side of the
// ledger: kNoPaymentRight for the payables without 查看出手价; a receipt is
// never refused, new or stored (what a hidden column would reveal is masked
// instead). Empty when he may.
QString ledger_side_refusal(bool income_side, const AppState &state = app_state());
// The same test, worded for a delete (kNoPaymentDeleteRight).
QString ledger_side_delete_refusal(bool income_side, const AppState &state = app_state());
// The desk's balance line: "总收入…元，总支出…元，结余…元", each figure the
// user may not see masked, and the 结余 masked with either side.
QString ledger_balance_shown(double income, double expense, const AppState &state = app_state());
// `columns` that are masked for the user, each with its mask.
QHash<QString, QString> column_masks(const QStringList &columns, const AppState &state = app_state());

} // namespace manudesk
