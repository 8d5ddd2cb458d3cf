#pragma once
// Pricing of a new manuscript: the ghost-writing fee categories offered to
// clients, the journal list and the page-fee unit price for the signed-in
// user, the referrer's address and phones, the fee formulas by which the
// money boxes of the registration form and the record editor follow each
// other, and the staff commission (one formula for registration and for the
// finance commission windows).

#include "engine/app_state.h"
#include "engine/outcome.h"
#include "engine/rows.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace manudesk {

// ---------------------------------------------------------------------------
// Ghost-writing fee categories for clients.

// "编号*写费类名" of every 代写计费类别表 row with 对象类别 "客户", by 排序号.
Fetched<QStringList> client_fee_category_items(const QSqlDatabase &db);
// The 编号 part of a list item: the text before the first "*".
QString fee_category_code(const QString &item);

struct FeeCategoryPrice {
    double unit_price = 0; // 单价 -> 代写单价
    QString unit;          // 计价单位 -> 代写计价单位
};
// The category named by a list item (its 编号 part); missing for an unknown one.
Fetched<FeeCategoryPrice> fee_category_price(const QSqlDatabase &db, const QString &item);

// ---------------------------------------------------------------------------
// Ghost-writing tasks: what a writer is paid.

// Why a task cannot be priced for a user who may not see its amount.
inline const QString kTaskNotPriced =
    QStringLiteral("无法计算任务金额：代写稿人没有代写计费类别，或稿件没有代写计价数量！");

// 单价 of the writer's fee category; missing for a writer without a category
// (or with an unknown one).
Fetched<double> writer_category_price(const QSqlDatabase &db, const QString &writer_number);
// 任务金额 = 单价 × 代写计价数量.
double writer_task_amount(double unit_price, double quantity);
// The writer's task amount for a manuscript, at `quantity` or, when none is
// given, at the manuscript's stored 代写计价数量. Refused (kTaskNotPriced)
// when the writer has no category or the quantity is not above 0: the amount
// is never guessed as 0.
struct TaskPrice : Outcome {
    double amount = 0;
};
TaskPrice price_writer_task(const QSqlDatabase &db, const QString &writer_number, const QString &article_number,
                            std::optional<double> quantity = std::nullopt);

// ---------------------------------------------------------------------------
// Journals and the page-fee unit price.

struct JournalItem {
    QString name; // 期刊名称, what a manuscript stores in 发表刊物
    int id = 0;   // 期刊ID, the drop-down's item data
};
Fetched<QList<JournalItem>> journal_items(const QSqlDatabase &db);

// 版费单价 for a journal: the administrator (by number) takes the journal's
// own prices, anyone else his own prices for it (期刊员工自定价信息表); the
// agent price when a referrer is filled in, else the author price. 0 when
// the journal or the own price is missing.
double unit_page_price(const QSqlDatabase &db, const QString &journal_name, const QString &user_number,
                       bool has_referrer);
// The same for the signed-in user.
double unit_page_price(const QSqlDatabase &db, const QString &journal_name, bool has_referrer);

// ---------------------------------------------------------------------------
// Referrers.

// Every distinct 推荐人 of 文章信息表 (the empty value once, when present).
Fetched<QStringList> referrer_items(const QSqlDatabase &db);

struct ReferrerContact {
    bool applies = false;    // false: leave 寄刊地址 and 收刊电话 as they are
    QString mailing_address; // new 寄刊地址
    QString phone;           // new 收刊电话
};
// The referrer's address and phones for the mailing boxes, only while
// 寄刊地址 is empty and 推荐人 is not. An unknown referrer empties the phone.
ReferrerContact referrer_contact(const QSqlDatabase &db, const QString &referrer, const QString &mailing_address,
                                 const QString &phone);

// ---------------------------------------------------------------------------
// Fee formulas.

double page_fee_total(double quantity, double unit_price);
double registration_writing_fee_total(double quantity, double unit_price);
// The editor drops the fraction of the quantity.
double editor_writing_fee_total(double quantity, double unit_price);
double receivable_total(double page_fee_total, double writing_fee_total, double other_receivable, double discount);
double payable_total(double writing_fee_due, double page_fee_due, double refund_due, double other_payable);

enum FeeForm { kRegistrationForm = 1, kEditorForm = 2 };

struct FeeFormula {
    int forms = 0;        // FeeForm bits
    QStringList triggers; // box objectNames, in argument order
    QString result;       // box objectName
    double (*compute)(const QList<double> &values) = nullptr;
};
const QList<FeeFormula> &fee_formulas();

// After `changed_box` of `form` changed: runs every formula it triggers,
// writes the results (money_text) into `boxes` (objectName -> text; missing
// boxes read as empty) and carries on with each result box that changed.
// Returns the boxes written with a new text, in order.
QStringList apply_fee_formulas(FeeForm form, const QString &changed_box, QHash<QString, QString> &boxes);

// The same formulas on a record's columns, for a save that derives its
// totals from the stored row with the user's changes applied (`merged`):
// every total one of whose parts is in `changed` (or was derived here) is
// computed anew; a total in `changed` itself was typed by the user and stands.
RowValues fee_totals_derived(FeeForm form, const Row &merged, const QStringList &changed);
// The totals that follow `column` of `form`, directly or through another total.
QStringList fee_totals_following(FeeForm form, const QString &column);
// The totals of a record being made (an import's new row) from its parts:
// every part counts as entered, so each total of `form` is computed, but a
// total in `typed` was entered itself and stands.
RowValues fee_totals_of_new(FeeForm form, const Row &row, const QStringList &typed);

// ---------------------------------------------------------------------------
// Commission.

enum class CommissionMethod { Margin, Percentage };
// "差价提成" or "比例提成"; empty for anything else (no rule stored).
std::optional<CommissionMethod> commission_method(const QString &text);

struct CommissionInputs {
    double page_fee_quantity = 0;   // 版费计价数量
    double page_fee_total = 0;      // 版费合计
    double journal_agent_price = 0; // 本级对代理价 of the journal named by 发表刊物, 0 when none
    double receivable_total = 0;    // 应收款合计
    double page_fee_due = 0;        // 应交版面费
    double writing_fee_due = 0;     // 应交代写费
    double refund_due = 0;          // 应退款额
};

// Margin: 版费合计 − 版费计价数量 × 本级对代理价 (may be negative);
// percentage: 应收款合计 × percentage / 100.
double commission_amount(CommissionMethod method, const CommissionInputs &in, double percentage);

// Reads a manuscript's commission inputs; missing when it does not exist.
Fetched<CommissionInputs> read_commission_inputs(const QSqlDatabase &db, const QString &article_number);

// Succeeds also when no rule is stored (nothing applied).
struct CommissionResult : Outcome {
    bool applied = false; // a commission was written and the money recomputed
    double commission = 0;
};

// At registration: by the rule's method writes 应付员工提成 and recomputes
// the manuscript, in one transaction. No rule stored: nothing happens.
CommissionResult apply_registration_commission(const QSqlDatabase &db, const QString &article_number,
                                               const CommissionRule &rule);
// The same with the rule loaded at start-up (app_state().commission_rule).
CommissionResult apply_registration_commission(const QSqlDatabase &db, const QString &article_number);

} // namespace manudesk
