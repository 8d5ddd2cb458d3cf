#pragma once
// Money rules of a manuscript: the recomputation of its actual amounts,
// totals, profit and statuses from its tasks and finance detail rows; the six
// money categories; the selectors of manuscripts whose money is outstanding;
// and the decisions behind the lists' money buttons and 财务清算 buttons.

#include "engine/outcome.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

namespace manudesk {

// Amounts are doubles, never rounded; they compare with this tolerance.
inline constexpr double kMoneyTolerance = 0.0000001;

// |value| <= tolerance.
inline bool money_is_zero(double value)
{
    return value <= kMoneyTolerance && value >= -kMoneyTolerance;
}
// owed exceeds paid by more than the tolerance.
inline bool money_outstanding(double owed, double paid)
{
    return owed - paid > kMoneyTolerance;
}

// An amount as a person sees it: rounded to 7 decimals (the tolerance within
// which two amounts are equal) and at most 15 significant digits, trailing
// zeros dropped, in plain decimal notation (no exponent): 0.1 + 0.2 -> "0.3",
// 100.1 - 100 -> "0.1", 1050 -> "1050", 1e-7 -> "0.0000001", 1e-9 -> "0".
// Every box, grid, label, totals row and printout uses it; stored values are
// never rounded.
QString money_text(double value);
// Shortest text that reads back as exactly the same double, for the few
// places that hand a value on rather than show it.
QString money_exact_text(double value);
// A column value as a person sees it: amounts by money_text, anything else
// as its text (NULL empty).
QString shown_value_text(const QVariant &value);
// A money text as a number, read as a money box reads it: empty reads as 0.
// Boxes check their text with read_typed_amount before a save; here an
// unreadable text also reads as 0.
double money_from_text(const QString &text);
// A box that was filled with money_text(shown): its text as a number, and
// `shown` itself while the text is still what was put there, so a box the
// user did not touch gives back the stored value unrounded.
double money_from_box(const QString &text, double shown);

// ---------------------------------------------------------------------------
// Money categories: what the money buttons select and the finance
// registration books.

enum class MoneyKind { Receipt = 0, PageFee = 1, WritingFee = 2, Refund = 3, Commission = 4, Other = 5 };

struct MoneyCategory {
    MoneyKind kind;
    QString label;       // "收款", "版费支出", ...
    QString reason;      // 转账事由 of the detail rows booked for it
    QString owed_column; // 文章信息表 column of the amount due
    QString paid_column; // 文章信息表 column of the amount paid
    bool income;         // booked on the income side
    // Receipts are selected by their status, not by the amounts: a manuscript
    // is open unless this column reads "已清账" (NULL counts as open).
    QString status_column;
};

const std::array<MoneyCategory, 6> &money_categories();
const MoneyCategory &money_category(MoneyKind kind);
// Kind from the hand-over integer; empty outside 0..5.
std::optional<MoneyKind> money_kind_from_int(int value);

// ---------------------------------------------------------------------------
// Recomputation.

// Sums over one manuscript's tasks and finance detail rows (0 when no rows).
struct ArticleMoneySums {
    double task_total = 0;      // T: 任务金额 of its tasks
    double writing_paid = 0;    // W: 支出 for "代写费"
    double page_paid = 0;       // P: 支出 for "版面费"
    double refund_paid = 0;     // R: 支出 for "退款"
    double commission_paid = 0; // C: 支出 for "员工提成"
    double received = 0;        // I: every 收入
    double paid_out = 0;        // E: every 支出
};

// Amounts due as the windows that know them set them.
struct ArticleMoneyDue {
    double receivable = 0;    // 应收款合计
    double page_fee = 0;      // 应交版面费
    double refund = 0;        // 应退款额
    double commission = 0;    // 应付员工提成
    double other_payable = 0; // 其他应付款
};

// What the recomputation writes to the manuscript. An empty status means the
// rules give none (a negative sum): the stored status stays as it is.
struct SettledArticleMoney {
    double 实付员工提成 = 0;
    double 实收款合计 = 0;
    double 应交代写费 = 0;
    double 应交款合计 = 0;
    double 实交代写费 = 0;
    double 实交版面费 = 0;
    double 实退款额 = 0;
    double 其他实付款 = 0;
    double 支出合计 = 0;
    double 文章利润 = 0;
    std::optional<QString> 财务收入状态;
    std::optional<QString> 财务支出状态;
    QString 提成支付状态;
};

SettledArticleMoney settle_values(const ArticleMoneyDue &due, const ArticleMoneySums &sums);
// 结款状态 of a task of amount task_amount when writing_paid was paid for
// ghost-writing; empty when the rules give none (negative payments).
std::optional<QString> task_payment_status(double task_amount, double writing_paid);

// Recomputes one manuscript's actual amounts, totals, profit, its three money
// statuses and the 结款状态 of its first task (by 任务编号), in one
// transaction (joining the caller's, if any). Fails with a user text; then
// nothing of this manuscript has been written. A number that names no
// manuscript fails too (stored_texts::kArticleGone, and the caller's unit
// with it): whatever the caller wrote under that number belongs to no one.
Outcome settle_article_money(const QSqlDatabase &db, const QString &article_number);

// The same for work that only takes rows away (ledger deletes, 财务清算):
// a number that names no manuscript writes nothing and is no error; it is
// added to *missing (each once) so the caller can say which were skipped.
Outcome settle_article_money_if_present(const QSqlDatabase &db, const QString &article_number, QStringList *missing);
// The notice naming manuscripts that were skipped because they no longer exist.
QString missing_articles_notice(const QStringList &missing);

// The same for many manuscripts in a row: keeps its statements prepared.
class ArticleMoneySettler {
public:
    explicit ArticleMoneySettler(const QSqlDatabase &db);
    ~ArticleMoneySettler();
    ArticleMoneySettler(const ArticleMoneySettler &) = delete;
    ArticleMoneySettler &operator=(const ArticleMoneySettler &) = delete;

    // With `missing`, a number that names no manuscript is skipped (added
    // there) instead of failing.
    Outcome settle(const QString &article_number, QStringList *missing = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// ---------------------------------------------------------------------------
// Outstanding selectors. Each takes the ticked manuscript numbers in grid
// order, reads each manuscript from the database and returns, in the same
// order and each once, those whose money of its category is outstanding.
// Unknown numbers are skipped; a failed read says why.

Fetched<QStringList> collect_open_articles(const QSqlDatabase &db, MoneyKind kind, const QStringList &ticked);

// ---------------------------------------------------------------------------
// Button decisions. They test the signed-in user's rights (app_state()) and
// return what the window shows or opens; they show nothing themselves.

namespace money_texts {
inline const QString kNoRight = QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！");
inline const QString kNothingOpen =
    QStringLiteral("请在表单最左侧选择列选中要操作的文稿！已清费的文稿不能执行此操作。");
inline const QString kSettleNoRight =
    QStringLiteral("此操作需管理员身份，如果不是管理员，需获得文稿总览权或财务管理权，请联系管理员授权！");
inline const QString kNothingSelected = QStringLiteral("没有数据被选择，不能执行此操作！");
inline const QString kSettleDone = QStringLiteral("文稿财务清算完毕！");
inline const QString kSettleFailed = QStringLiteral("文稿财务清算失败！");
} // namespace money_texts

enum class ButtonOutcome {
    Refused,          // no right: show message
    NothingToDo,      // empty selection: show message
    Failed,           // a database error: show message
    OpenRegistration, // money button: open 财务登记 modal, then refresh the page
    Done,             // 财务清算: show message, then refresh the page
};

// `ok` when the registration window is to open.
struct MoneyButtonResult : Outcome {
    ButtonOutcome outcome = ButtonOutcome::Refused;
    QStringList selected;
    MoneyKind kind = MoneyKind::Receipt;
    bool income = false;
};

// A money button of a list: the administrator (by number) or the 财务管理
// right, and for a payment the right to the payables (ledger_side_refusal);
// runs the kind's selector over the ticked numbers. When something is
// outstanding, `selected` and `kind` are what the list hands the 财务登记
// window (MoneyRegistrationArgs).
// nothing_open_message is the list's own text for an empty selection.
MoneyButtonResult money_button_action(const QSqlDatabase &db, MoneyKind kind, const QStringList &ticked,
                                      const QString &nothing_open_message = money_texts::kNothingOpen);

// `ok` when every selected manuscript that still exists was recomputed.
struct SettleButtonResult : Outcome {
    ButtonOutcome outcome = ButtonOutcome::Refused;
    int settled = 0;
    QStringList missing; // selected numbers that name no manuscript any more
};

// The 财务清算 button: the administrator (by number), the 总览文稿 or the
// 财务管理 right (check_rights false for a list that tests nothing more);
// recomputes every selected manuscript (the list's selected_articles(), each
// once) in one transaction. A number whose manuscript was deleted meanwhile
// is skipped and named in the message; the list's refresh drops its row.
SettleButtonResult settle_button_action(const QSqlDatabase &db, const QStringList &selected, bool check_rights = true,
                                        const QString &nothing_selected_message = money_texts::kNothingSelected);

} // namespace manudesk
