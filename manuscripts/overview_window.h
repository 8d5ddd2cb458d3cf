#pragma once
// The 文稿总览 window: a list window over every manuscript with 15 status
// tabs, a button area of three pages and its right-click menu. The windows
// of other parts open by title; those not registered leave their buttons
// and menu items disabled.

#include "core/list_window.h"

namespace manudesk {

// Window titles the overview opens.
namespace overview_targets {
inline const QString kTransfer = QStringLiteral("文章转让登记");
inline const QString kEditor = QStringLiteral("文稿信息修改");
inline const QString kDetail = QStringLiteral("文稿信息明细");
inline const QString kStatus = QStringLiteral("改变稿件状态");
inline const QString kBatchField = QStringLiteral("批量修改字段值");
inline const QString kAuthorList = QStringLiteral("作者文章简明列表");
inline const QString kCertificates = QStringLiteral("证书制作和打印");
inline const QString kImport = QStringLiteral("从EXCEL表格导入文章信息");
inline const QString kCustomExport = QStringLiteral("自定义选择导出文章信息");
inline const QString kMoneyStatement = QStringLiteral("文稿经费收支明细");
inline const QString kFinanceRegistration = QStringLiteral("财务登记");
inline const QString kCommission = QStringLiteral("文稿提成设置");
inline const QString kBatchCommission = QStringLiteral("批量文稿提成计算");
inline const QString kWritingInfo = QStringLiteral("生成代写信息");
inline const QString kCheckInfo = QStringLiteral("生成核对信息");
inline const QString kAcceptance = QStringLiteral("生成用稿通知");
inline const QString kWaybill = QStringLiteral("打印快递单");
} // namespace overview_targets

// The overview's list configuration with its buttons and menu items.
ListWindowConfig overview_config();
// A new overview window, not yet started; buttons and menu items whose
// target window is not registered are disabled.
ListWindow *create_overview_window(QWidget *parent = nullptr);
// The opener of 文稿总览: the rights test, then the one overview window
// (raised when it is open already).
void open_overview_window(QWidget *parent);

} // namespace manudesk
