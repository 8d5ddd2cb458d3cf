#pragma once
// Staff commissions: the company-wide rule, the batch calculation by the
// margin or percentage method, and a commission typed for one manuscript.

#include "engine/app_state.h"
#include "engine/outcome.h"
#include "finance/statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace manudesk {

namespace commission_texts {
inline const QString kMargin = QStringLiteral("差价提成");
inline const QString kPercentage = QStringLiteral("比例提成");
inline const QString kMarginBase = QStringLiteral("期刊本级对代理价");
inline const QString kPercentageBase = QStringLiteral("文稿总价");
inline const QString kRuleSaved = QStringLiteral("保存完毕！");
inline const QString kRuleFailed = QStringLiteral("保存失败！");
inline const QString kBatchDone = QStringLiteral("提成计算完成！");
inline const QString kBatchFailed = QStringLiteral("提成计算失败，所有文稿均未改变：");
inline const QString kBadAmount = QStringLiteral("提成金额只能为大于0的数！");
inline const QString kSaved = QStringLiteral("提成保存成功！");
inline const QString kSaveFailed = QStringLiteral("提成保存失败！");
// 应付员工提成 is a payable: a user who may not see it neither sets nor computes it.
inline const QString kNoRight = QStringLiteral("你不具备查看出手价权限，不能设置或计算员工提成！");
} // namespace commission_texts

// 基数来源 that goes with a method: the margin's base, else the percentage's.
QString commission_base_for(const QString &method);

// The first row of 员工文稿提成规则表; missing when the table is empty.
Fetched<CommissionRule> load_commission_rule(const QSqlDatabase &db);
// Writes the rule into the one row (creating it when the table is empty)
// and, when that succeeded, into app_state().commission_rule.
Outcome save_commission_rule(const QSqlDatabase &db, const CommissionRule &rule);

// Why the signed-in user may not set or compute commissions (they are
// payables he may not see); empty when he may.
QString commission_refusal();

struct CommissionBatchResult : Outcome {
    int written = 0; // manuscripts given a commission
    int skipped = 0; // numbers that name no manuscript
};

// Computes, writes (应付员工提成, 应交款合计) and recomputes each manuscript by
// the method named; the whole batch in one transaction. Any other method
// text changes nothing. `progress` gets (done, total) after each manuscript.
CommissionBatchResult calculate_commissions(const QSqlDatabase &db, const QStringList &articles, const QString &method,
                                            const QString &percentage_text,
                                            const std::function<void(int, int)> &progress = {});

struct SingleCommission : ArticleHeading {
    double page_fee_total = 0;    // 版费合计
    double writing_fee_total = 0; // 代写费合计
    double commission = 0;        // 应付员工提成
};
// Missing for an unknown number.
Fetched<SingleCommission> load_single_commission(const QSqlDatabase &db, const QString &article);

struct CommissionSaveResult : Outcome {
    bool refused = false; // the amount check failed; nothing written
};
// Writes a typed commission of one manuscript and recomputes it.
CommissionSaveResult save_single_commission(const QSqlDatabase &db, const QString &article, const QString &amount_text);

} // namespace manudesk
