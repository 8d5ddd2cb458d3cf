#pragma once
// The general ledger: entries of 财务总账收支表 with their detail rows in
// 文稿财务明细表. Proposals for new numbers, the checks before a save, and
// the bookings themselves; every booking writes its entry, its details and
// the recomputation of the manuscripts concerned in one transaction.

#include "engine/columns.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/outcome.h"
#include "engine/rows.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace manudesk {

struct LedgerEntry {
    QString number;               // 总账编号
    QString responsible;          // 账务责任人
    QString bookkeeper;           // 记账人
    QString own_contact;          // 本方联系人
    QString own_account;          // 本方账户
    QString counterparty;         // 对方联系人
    QString counterparty_account; // 对方账户
    QString transfer_method;      // 转账方式
    QString summary;              // 摘要
    double income = 0;            // 收入
    double expense = 0;           // 支出
    QDateTime occurred;           // 发生时间
    QVariant identity;            // 总账ID of a stored entry
};

// One detail row as an editor's grid holds it.
struct DetailLine {
    QString number;    // 明细编号 (proposed or stored)
    QString article;   // 文章编号
    QString author;    // 作者姓名 (shown only)
    QString receiver;  // 收稿人 (shown only)
    double amount = 0; // on the entry's side
    QString reason;    // 转账事由
    // A proposed line: the manuscript's open amount of category `open_kind`
    // and its 文章ID when the line was made. The booking re-reads both in its
    // transaction and refuses when another window or client changed them.
    std::optional<double> open_when_picked;
    MoneyKind open_kind = MoneyKind::Receipt;
    QVariant article_identity;
    // Not empty when the open amount would reveal a column the user may not
    // see: the grid shows this mask and the line books `amount` (the open
    // amount read) until the user types another.
    QString amount_mask;
};
// The mask of a category's open amount (owed − paid) for the user, empty
// when he sees both columns.
QString open_amount_mask(MoneyKind kind);

// A manuscript as a detail editor read it: its identity and what has been
// booked for it (the paid columns of every money category).
struct ArticleBooked {
    QString article;
    QVariant identity;
    Row paid;
};
// Empty for an unknown number.
Fetched<ArticleBooked> read_article_booked(const QSqlDatabase &db, const QString &article);

// A stored detail row.
struct StoredDetail {
    QString entry;
    QString number;
    QString article;
    double income = 0;
    double expense = 0;
    QString reason;
};

struct DetailSums {
    double income = 0;
    double expense = 0;
};

// A stored entry as an editor read it, with the sums of its details then:
// the base a change is checked against inside its transaction.
struct OpenedEntry {
    LedgerEntry entry;
    DetailSums sums;
};

// Process-wide ledger hand-over: the last current entry and detail of any
// desk, for openers that name none. A desk works on its own rows only.
struct LedgerState {
    QString current_entry_number;
    QString current_detail_number;
    int remembered_entry_row = 0; // desk's entry row, kept across openings
};
LedgerState &ledger_state();

// Tells an open ledger desk that entries or details changed.
class LedgerNotifier : public QObject {
    Q_OBJECT
public:
    static LedgerNotifier &instance();
    void notify() { emit ledger_changed(); }
signals:
    void ledger_changed();
};

// --- texts and lists -------------------------------------------------------

namespace ledger_texts {
inline const QString kBadDate = QStringLiteral("发生时间格式不正确，请重新选择或填写！");
// Asked when the detail is the last one of its entry's only side.
QString last_detail_question(const QString &entry, bool income_side, double amount);
} // namespace ledger_texts

// 组合框_转账方式 of the registration (10 items) and of the entry editor (11 items).
QStringList registration_transfer_methods();
QStringList entry_editor_transfer_methods();
// 组合框_转账事由: 13 items; the detail editor's 12 (no "退款").
QStringList ledger_reasons();
QStringList detail_editor_reasons();

// --- numbers and dates ------------------------------------------------------

// Proposal for a new entry number, "ZZ" + yyyyMM + 5 digits.
KeyResult propose_ledger_entry_number(const QSqlDatabase &db, const QDate &today = {});
// Proposal for the next detail number of an entry, from what is stored.
KeyResult propose_detail_number(const QSqlDatabase &db, const QString &entry_number);
// The next number of an editor's grid: one above the digits after
// entry + "MX" of the last detail number (none or foreign: 001).
QString next_grid_detail_number(const QString &entry_number, const QString &last_number);
// entry + "MX" + i with at least two digits (the entry editor's renumbering).
QString renumbered_detail_number(const QString &entry_number, int index);

// 发生时间 as the boxes show it ("2024-3-5 9:5:0"); date_from_text reads it back, invalid when
// the text does not read as a date-time.
QString ledger_date_text(const QDateTime &value);

// --- reading ----------------------------------------------------------------

// The stored columns of an entry (its number first, no identity) and of a detail.
const Columns<LedgerEntry> &ledger_entry_columns();
const Columns<StoredDetail> &ledger_detail_columns();

// One stored entry or detail; missing when the number names none.
Fetched<LedgerEntry> load_entry(const QSqlDatabase &db, const QString &number);
// The side a stored entry books on: income when it holds a 收入, expense when
// it holds a 支出, `fallback` when it holds neither.
bool stored_entry_side(const LedgerEntry &entry, bool fallback);
Fetched<StoredDetail> load_detail(const QSqlDatabase &db, const QString &number);
// The sums of an entry's stored details (0 when it has none).
Fetched<DetailSums> entry_detail_sums(const QSqlDatabase &db, const QString &entry_number);
// The stored details of an entry ordered by 明细编号, amounts on the given side.
Fetched<QList<DetailLine>> load_entry_lines(const QSqlDatabase &db, const QString &entry_number, bool income_side);

// One proposed detail row per manuscript (unknown numbers are left out):
// its open amount of the category (owed − paid, shown as it is even when 0
// or negative) and the category's reason; numbered 001.. within the entry.
Fetched<QList<DetailLine>> registration_lines(const QSqlDatabase &db, const QString &entry_number,
                                              const QStringList &articles, MoneyKind kind);
// One line per picked manuscript, for the entry editor's batch add; the
// amount on the income side is always the open receipt.
Fetched<QList<DetailLine>> picked_lines(const QSqlDatabase &db, const QString &entry_number, const QString &last_number,
                                        const QStringList &articles, MoneyKind kind, bool income_side);

// The picked manuscripts not yet in `present` (the grid's), each once, in
// order; the others go to *skipped.
QStringList fresh_articles(const QStringList &picked, const QStringList &present, QStringList *skipped = nullptr);
// The notice for manuscripts that were not added again.
QString skipped_articles_notice(const QStringList &skipped);

// Suggestions of the entry fields.
QStringList responsible_items(const QSqlDatabase &db);
// Distinct values of one suggestion column of 财务总账收支表 (本方联系人,
// 本方账户, 对方联系人, 对方账户); other names give nothing.
QStringList entry_column_values(const QSqlDatabase &db, const QString &column);
// 对方账户 drop-down: the cache when it holds more than 5, else re-read into it.
QStringList counterparty_accounts(const QSqlDatabase &db);
// Adds a saved account to the cache unless an entry already contains it.
void remember_counterparty_account(const QString &account);
// The account of the latest entry with that counterparty, empty when none.
QString recall_counterparty_account(const QSqlDatabase &db, const QString &counterparty);

// --- checks ----------------------------------------------------------------

struct SaveCheck {
    enum Verdict { Ok, Refuse, Ask } outcome = Ok;
    QString message;
};

// 财务登记: amount, people, sums.
SaveCheck check_registration_save(double income, double expense, const QString &responsible,
                                  const QString &counterparty, double detail_total);
// 添加修改总账: the amount of the side, people, sums.
SaveCheck check_entry_editor_save(bool income_side, double amount, const QString &responsible,
                                  const QString &counterparty, double detail_total);

// --- writing ----------------------------------------------------------------

// An entry's booked amount follows its details only when it was fully
// itemised (amount = old detail sum) or when the details would exceed it;
// otherwise the unitemised rest the user confirmed stays.
double entry_amount_after(double entry_amount, double old_sum, double new_sum);
// The question that confirms a change of a booked entry amount.
QString entry_amount_question(bool income_side, double old_amount, double new_amount);

// Reports the row being written (settling false) or recomputed (true),
// counted from 1, while a booking runs.
using BookingProgress = std::function<void(bool settling, int row)>;

struct BookingResult : Outcome {
    QString entry_number;       // the number stored (a fresh one when the proposal was taken)
    QStringList detail_numbers; // the numbers stored, in line order
    bool conflict = false;      // refused: a column the user changed was changed elsewhere too
};

// Inserts the entry and its lines (each carrying its amount on the entry's
// side, 0 on the other) and recomputes every manuscript booked, all in one
// transaction. A taken entry number gives the next free one; a line keeps
// the tail of its proposed number unless that is taken.
BookingResult book_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &lines,
                                const BookingProgress &progress = {});
// Updates a stored entry and adds new lines to it, then recomputes the
// manuscripts of the new lines; one transaction.
// With `opened` the entry row takes only the columns that differ from it,
// and the save refuses (naming the stored values) when the entry or its
// details changed since the editor read them.
BookingResult update_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &new_lines,
                                  const BookingProgress &progress = {}, const OpenedEntry *opened = nullptr);

// A deletion and the manuscripts it recomputed. Rows naming a manuscript
// that no longer exists are deleted too; `missing` names those manuscripts
// (not recomputed) and `message` says so when there are any.
struct LedgerDeletion : Outcome {
    QStringList articles;
    QStringList missing;
};

// What a delete question showed of an entry: its amounts (entry_found false
// when no entry has the number) and the sums of its details. The delete
// reads them again inside its transaction and refuses, naming the stored
// figures, when they differ: nothing another client booked meanwhile is
// deleted or reckoned with unseen.
struct LedgerSeen {
    bool entry_found = false;
    QVariant identity; // 总账ID
    double income = 0;
    double expense = 0;
    DetailSums sums;
};
Fetched<LedgerSeen> read_ledger_seen(const QSqlDatabase &db, const QString &entry_number);
// A ledger amount of one side (收入 or 支出) as the signed-in user may see it.
QString shown_ledger_amount(bool income_side, double amount);

// Deletes one detail row and recomputes its manuscript; the entry's amounts
// stay unless entry_amount (confirmed by the user) gives the new amount of
// the detail's side. One transaction. With `seen` (and `seen_detail`, the
// detail as the question showed it) the delete refuses when the entry, its
// detail sums or the detail changed since.
LedgerDeletion delete_ledger_detail(const QSqlDatabase &db, const QString &detail_number,
                                    std::optional<double> entry_amount = {}, const LedgerSeen *seen = nullptr,
                                    const StoredDetail *seen_detail = nullptr);
// What deleting one stored detail may do to its entry, for the questions
// before it. The delete itself is asked first; whether the entry amount
// follows (goes down by the detail's amount) is asked separately. Following
// is the default of a fully itemised entry (amount = detail sum of its side),
// "the amount stays" that of a partly itemised one. When following would
// leave the entry with neither side (its last detail), the entry itself is
// offered for deletion instead and the amount never follows.
// ok: read without error and the detail exists; else the message says why not.
struct DetailDeletePlan : Outcome {
    StoredDetail detail;
    LedgerSeen seen; // the entry and its detail sums the questions were made from
    bool income_side = false;
    double old_amount = 0;
    std::optional<double> new_amount; // the amount when it follows; unset when it cannot
    bool follows_by_default = false;  // the entry was fully itemised
    QString question;                 // the delete question: names the detail and its entry
    QString amount_question;          // whether the amount follows; empty when it cannot
    QString entry_question;           // whether the entry goes too; set for its last detail
};
DetailDeletePlan plan_detail_delete(const QSqlDatabase &db, const QString &detail_number);
// The answer to the questions of a plan.
enum class DetailDeleteChoice { AmountStays, AmountFollows, DeleteEntry };
// Runs the plan as answered: the detail (or the whole entry), the entry
// amount when it follows, and the recomputation in one transaction; refused
// when the entry, its detail sums or the detail are no longer what the plan read.
LedgerDeletion run_detail_delete(const QSqlDatabase &db, const DetailDeletePlan &plan,
                                 DetailDeleteChoice choice = DetailDeleteChoice::AmountStays);

// Deletes an entry with all its detail rows and recomputes their manuscripts.
// With `seen` it refuses when the entry or its detail sums changed since.
LedgerDeletion delete_ledger_entry(const QSqlDatabase &db, const QString &entry_number,
                                   const LedgerSeen *seen = nullptr);
// The question before deleting an entry, naming its amounts and detail sums
// as read now; `seen` is what the delete compares.
struct EntryDeletePlan : Outcome {
    LedgerSeen seen;
    QString question;
};
EntryDeletePlan plan_entry_delete(const QSqlDatabase &db, const QString &entry_number);

// --- the detail editor -----------------------------------------------------

struct DetailEdit {
    bool modify = false;
    QString entry_number;
    QString detail_number; // proposed (add) or the stored row's (modify)
    QString article;
    QString reason;
    double income = 0;
    double expense = 0;
    double entry_income = 0;  // 编辑框_总账收入
    double entry_expense = 0; // 编辑框_总账支出
    // What the window read, compared again inside the save's transaction:
    // the entry (its identity and booked amounts) and the sums of its
    // details, the detail itself (modify), and the manuscript the detail
    // books against (read_article_booked). Unset parts are not compared.
    std::optional<LedgerEntry> read_entry;
    std::optional<DetailSums> read_sums;
    std::optional<StoredDetail> read_detail;
    ArticleBooked read_article;
};

namespace detail_texts {
inline const QString kNoAmount = QStringLiteral("请填写明细收入或明细支出金额！单位为【元】");
inline const QString kBoth = QStringLiteral("收入或支出不能同时存在");
inline const QString kNoArticle = QStringLiteral("请选择录入文章编号！");
inline const QString kNoReason = QStringLiteral("请选择录入转账事由！");
inline const QString kExpenseOver =
    QStringLiteral("同一总账条目下，明细总支出不能大于总账支出！请核实【明细支出】数据是否正确！");
inline const QString kIncomeOver =
    QStringLiteral("同一总账条目下，明细总收入不能大于总账收入！请核实【明细收入】数据是否正确！");
inline const QString kNoIncomeSide = QStringLiteral("当前总账收入为0，不存在收入明细！");
inline const QString kNoExpenseSide = QStringLiteral("当前总账支出为0，不存在支出明细！");
inline const QString kDetailGone = QStringLiteral("该明细账已不存在，无法修改！");
} // namespace detail_texts

// The checks of the save; `stored` are the entry's stored detail sums.
SaveCheck check_detail_save(const DetailEdit &edit, const DetailSums &stored);
// The entry amount a side shows while a detail is edited: entry_amount_after
// of the stored amount, for the stored sum of the side plus the typed amount
// (less the detail's stored amount in modify mode).
double coupled_entry_amount(double entry_amount, double stored_sum, double typed, double stored_own);

struct DetailSaveResult : Outcome {
    QString detail_number;
    bool conflict = false; // refused: what the window read changed elsewhere (载入最新数据 renews it)
};
// Writes the detail, the entry's amounts (each side whose box is above
// zero) and recomputes the manuscript, and in modify mode also the
// manuscript the detail was moved away from; one transaction. Refuses,
// writing nothing, when what the window read (`read_*`) changed meanwhile.
DetailSaveResult save_ledger_detail(const QSqlDatabase &db, const DetailEdit &edit);

} // namespace manudesk
