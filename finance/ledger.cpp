/*
 * Books, edits and deletes ledger entries with their detail lines, and recomputes the money of the
 * manuscripts those details name. Numbers, open amounts and plans are read beforehand and handed
 * to the window; the write functions later compare them with the stored rows inside their own
 * transaction and refuse when something moved. A write checks first, then changes entry and detail
 * rows, then settles the manuscripts and commits last, so an early return leaves nothing
 * committed. Amounts are compared within a money tolerance, and texts meant for the user pass
 * through the masks of hidden columns.
 */
#include "finance/ledger.h"

#include "engine/edit_model.h"

#include "engine/rights.h"

#include "engine/app_state.h"
#include "engine/columns.h"
#include "engine/db.h"
#include "engine/rows.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace manudesk {

namespace {

// Joins an entry number and a detail's sequence: a detail number is the entry number, then this,
// then digits.
const QString kMx = QStringLiteral("MX");

const QString kEntries = QStringLiteral("财务总账收支表");
const QString kDetails = QStringLiteral("文稿财务明细表");

// The digits after the last "MX" of a detail number, empty when none.
QString detail_tail(const QString &number)
{
    // The last occurrence is taken, so an entry number that itself contains "MX" does not cut the
    // sequence short.
    const int at = number.lastIndexOf(kMx);
    if (at < 0)
        return {};
    // Only plain digits count as a sequence. A tail such as "12a" gives an empty result, and
    // insert_detail then draws a new number.
    const QString tail = number.mid(at + kMx.size());
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(tail).hasMatch() ? tail : QString();
}

const QString kEntryNumber = QStringLiteral("总账编号");
const QString kEntryIdentity = QStringLiteral("总账ID");
const QString kDetailNumber = QStringLiteral("明细编号");

// An entry's columns but its number (a new entry is numbered, a stored one keeps it).
RowValues entry_values(const LedgerEntry &e)
{
    // Leaving the number out lets one set of values serve both the insert, where the key is
    // generated, and the update, where the key selects the row.
    return to_values(e, ledger_entry_columns(), {kEntryNumber});
}

RowValues detail_values(const QString &entry, const QString &article, double income, double expense,
                        const QString &reason)
{
    // The number stays empty here and its column is left out of the result, because insert_detail
    // supplies the key separately.
    const StoredDetail d{entry, {}, article, income, expense, reason};
    return to_values(d, ledger_detail_columns(), {kDetailNumber});
}

// Inserts a detail under the entry: keeps the proposed sequence when it is
// free, else takes the next free number of the entry.
RowWrite insert_detail(const QSqlDatabase &db, const QString &entry, const QString &proposed, const QString &article,
                       double income, double expense, const QString &reason)
{
    const RowValues values = detail_values(entry, article, income, expense, reason);
    // Only the sequence of the proposed number is kept and put behind the real entry number. A
    // line proposed as A7MX002 while the entry was finally stored as A8 becomes A8MX002.
    const QString tail = detail_tail(proposed);
    if (!tail.isEmpty()) {
        RowValues keyed = {{QStringLiteral("明细编号"), entry + kMx + tail}};
        keyed << values;
        // Only a taken key leads on to a generated number. Another failure is returned as it is,
        // since a different key would not cure it.
        const RowWrite w = insert_row(db, kDetails, keyed);
        if (w.ok || !w.key_taken)
            return w;
    }
    return insert_row_with_new_key(db, kDetails, key_formats::ledger_detail(entry), values);
}

// Recomputes each manuscript once, in the order given. With `missing` a
// number that names no manuscript is skipped and noted there (work that only
// takes rows away); without it, it fails the caller's unit.
Outcome settle_all(const QSqlDatabase &db, const QStringList &articles, const BookingProgress &progress = {},
                   QStringList *missing = nullptr)
{
    // One settler serves the whole list, inside the transaction the caller has open on db.
    ArticleMoneySettler settler(db);
    QSet<QString> done;
    for (int i = 0; i < articles.size(); ++i) {
        const QString &a = articles.at(i);
        // Details may carry no manuscript, and several may name the same one; both cases are
        // skipped, so the list can be passed unfiltered.
        if (a.isEmpty() || done.contains(a))
            continue;
        done.insert(a);
        // The step reported is the position in the list, not a count of manuscripts settled: for
        // A, A, B the callback gets 1 and then 3.
        if (progress)
            progress(true, i + 1);
        if (Outcome settled = settler.settle(a, missing); !settled)
            return settled;
    }
    return Outcome::success();
}

// Adds the lines under an entry that already has its number, and collects the stored detail
// numbers in r and the manuscripts in articles for settle_all. It stops at the first failure with
// the message in r; the rows inserted so far then depend on the caller not committing.
bool insert_lines(const QSqlDatabase &db, const QString &entry, bool income_side, const QList<DetailLine> &lines,
                  BookingResult *r, QStringList *articles, const BookingProgress &progress = {})
{
    for (const DetailLine &l : lines) {
        if (progress)
            progress(false, int(r->detail_numbers.size()) + 1);
        // The side comes from the entry, not from the line, so a line's amount lands in one column
        // and the other is stored as zero.
        const double income = income_side ? l.amount : 0.0;
        const double expense = income_side ? 0.0 : l.amount;
        const RowWrite w = insert_detail(db, entry, l.number, l.article, income, expense, l.reason);
        if (!w.ok) {
            r->message = w.message;
            return false;
        }
        // The key as stored is reported, which can differ from the number the line proposed.
        r->detail_numbers << w.key;
        *articles << l.article;
    }
    return true;
}

// One manuscript's names and the two amounts of a single money category. The open amount is owed
// minus paid, and the identity tells the manuscript from a later one under the same number.
struct ArticleMoneyRow {
    QString author;
    QString receiver;
    double owed = 0;
    double paid = 0;
    QVariant identity; // 文章ID
};

// Reads the owed and paid columns named by the category, so one function serves the different
// kinds of money. A failed query and a manuscript that is gone come back as different results,
// because picked_lines skips the second but stops on the first.
Fetched<ArticleMoneyRow> read_article_money(const QSqlDatabase &db, const QString &article, const MoneyCategory &c)
{
    const Fetched<Row> row = read_row(
        db, QStringLiteral("文章信息表"), article,
        {QStringLiteral("作者姓名"), QStringLiteral("收稿人"), c.owed_column, c.paid_column, QStringLiteral("文章ID")});
    if (!row.ok())
        return Fetched<ArticleMoneyRow>::failed(row.error);
    if (!row.has_value())
        return Fetched<ArticleMoneyRow>::missing();
    ArticleMoneyRow m;
    // The names go through the mask here, while the amounts stay real numbers: they are needed for
    // arithmetic and are masked separately when shown.
    m.author = masked_text(QStringLiteral("作者姓名"), row->text(QStringLiteral("作者姓名")));
    m.receiver = masked_text(QStringLiteral("收稿人"), row->text(QStringLiteral("收稿人")));
    m.owed = row->amount(c.owed_column);
    m.paid = row->amount(c.paid_column);
    m.identity = row->value(QStringLiteral("文章ID"));
    return Fetched<ArticleMoneyRow>::found(m);
}

// An open amount as a refusal names it: masked where the line hid it.
QString shown_open(const DetailLine &l, double amount)
{
    return l.amount_mask.isEmpty() ? money_text(amount) : l.amount_mask;
}

// A proposed line books against the open amount it showed: inside the
// booking's transaction the manuscript must still be the one it was made
// for and still owe that amount (another window or client may have booked
// it, or deleted it and given its number to another manuscript).
Outcome check_open_amounts(const QSqlDatabase &db, const QList<DetailLine> &lines)
{
    for (const DetailLine &l : lines) {
        // Lines without a remembered open amount, such as those load_entry_lines builds, have
        // nothing to compare and pass.
        if (!l.open_when_picked || l.article.isEmpty())
            continue;
        // The category must be the one the amount was read from. picked_lines records it in
        // open_kind, as it can differ from the kind that gave the line its reason.
        const MoneyCategory &c = money_category(l.open_kind);
        const auto now = read_article_money(db, l.article, c);
        if (!now.ok())
            return Outcome::failure(now.error);
        // A number that now belongs to another manuscript is treated like a missing one: the
        // amount the user saw was not this row's.
        const bool same_row = now.has_value() && same_identity(now->identity, l.article_identity);
        if (!same_row)
            return Outcome::failure(QStringLiteral("文稿【%1】：").arg(l.article) + stored_texts::kArticleGone);
        const double open = now->owed - now->paid;
        // If a line was picked with 500 open and 200 was booked elsewhere meanwhile, 300 is open
        // now; the difference of 200 refuses the booking.
        if (!money_is_zero(open - *l.open_when_picked))
            return Outcome::refused(
                QStringLiteral("文稿【%1】的%2未结金额已在别处改变（其他用户或其他窗口；打开时为%3，现为%4），未保存。")
                    .arg(l.article, c.label, shown_open(l, *l.open_when_picked), shown_open(l, open)));
    }
    return Outcome::success();
}

// The details the window's amounts were checked against must be the stored
// ones still.
// Inside an entry's save: its amounts against the stored details of each
// side and the lines the save adds; a side whose details would outgrow its
// amount refuses, naming the stored sum.
Outcome check_entry_covers_details(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &fresh)
{
    // These sums do not yet hold the fresh lines, as write_booking inserts them after this check;
    // that is why they are added by hand below.
    const Fetched<DetailSums> sums = entry_detail_sums(db, entry.number);
    if (!sums.has_value())
        return Outcome::failure(sums.error);
    // The fresh lines count on the side insert_lines will book them to, so this test must stay the
    // same as the one in write_booking.
    const bool income_side = entry.income > kMoneyTolerance;
    double added = 0;
    for (const DetailLine &l : fresh)
        added += l.amount;
    // With an income of 1000, stored income details of 700 and two fresh lines of 200, the sum is
    // 1100 and exceeds the entry by 100, so the save is refused. The message names the stored 700,
    // without the fresh lines.
    const double income = sums->income + (income_side ? added : 0);
    const double expense = sums->expense + (income_side ? 0 : added);
    if (income - entry.income > kMoneyTolerance)
        return Outcome::refused(QStringLiteral("明细合计值不能大于总账收入金额，请核对！（已存明细收入合计现为%1元）")
                                    .arg(shown_ledger_amount(true, sums->income)));
    if (expense - entry.expense > kMoneyTolerance)
        return Outcome::refused(QStringLiteral("明细账支出合计不能大于总账支出金额！（已存明细支出合计现为%1元）")
                                    .arg(shown_ledger_amount(false, sums->expense)));
    return Outcome::success();
}

// Compares the totals of both sides with those read earlier; a difference on either side refuses.
// It has to run before the caller changes details of this entry, or the caller's own write would
// look like a change made elsewhere.
Outcome check_detail_sums(const QSqlDatabase &db, const QString &entry_number, const DetailSums &read)
{
    const Fetched<DetailSums> sums = entry_detail_sums(db, entry_number);
    if (!sums.has_value())
        return Outcome::failure(sums.error);
    if (!money_is_zero(sums->income - read.income) || !money_is_zero(sums->expense - read.expense))
        return Outcome::refused(
            QStringLiteral(
                "该总账的明细已在别处修改（其他用户或其他窗口；明细收入合计现为%1，支出合计现为%2），未保存。")
                .arg(shown_ledger_amount(true, sums->income), shown_ledger_amount(false, sums->expense)));
    return Outcome::success();
}

// The paid columns of every money category, each once.
QStringList booked_columns()
{
    QStringList out;
    for (const MoneyKind k : {MoneyKind::Receipt, MoneyKind::PageFee, MoneyKind::WritingFee, MoneyKind::Refund,
                              MoneyKind::Commission, MoneyKind::Other}) {
        // Categories may share a paid column or have none. The column names go into a select list,
        // so repeats and empty names are left out.
        const QString c = money_category(k).paid_column;
        if (!c.isEmpty() && !out.contains(c))
            out << c;
    }
    return out;
}

} // namespace

// One state shared by the whole process, created on the first call. Callers get a reference, so a
// change made through it is seen by the others.
LedgerState &ledger_state()
{
    static LedgerState state;
    return state;
}

// The single notifier of the process, created on first use, so that sender and listeners meet on
// the same object.
LedgerNotifier &LedgerNotifier::instance()
{
    static LedgerNotifier n;
    return n;
}

QStringList registration_transfer_methods()
{
    return {QStringLiteral("网银转账"),    QStringLiteral("银行柜台转账"), QStringLiteral("ATM机转账"),
            QStringLiteral("支付宝转账"),  QStringLiteral("微信转账"),     QStringLiteral("财付通转账"),
            QStringLiteral("现金支付"),    QStringLiteral("淘宝店转账"),   QStringLiteral("QQ钱包转账"),
            QStringLiteral("其他方式转账")};
}

// Not the same list as registration_transfer_methods: this one adds 手机银行转账 and words the QQ item
// differently. A method chosen from one list may therefore be absent from the other.
QStringList entry_editor_transfer_methods()
{
    return {QStringLiteral("网银转账"),   QStringLiteral("银行柜台转账"), QStringLiteral("ATM机转账"),
            QStringLiteral("支付宝转账"), QStringLiteral("微信转账"),     QStringLiteral("财付通转账"),
            QStringLiteral("现金支付"),   QStringLiteral("淘宝店转账"),   QStringLiteral("手机银行转账"),
            QStringLiteral("QQ钱宝支付"), QStringLiteral("其他方式转账")};
}

QStringList ledger_reasons()
{
    return {QStringLiteral("版面费"), QStringLiteral("代写费"),     QStringLiteral("代写代发费"),
            QStringLiteral("中介费"), QStringLiteral("转让费"),     QStringLiteral("邮递费"),
            QStringLiteral("交通费"), QStringLiteral("加班补贴费"), QStringLiteral("劳务费"),
            QStringLiteral("印刷费"), QStringLiteral("退款"),       QStringLiteral("员工提成"),
            QStringLiteral("其他费")};
}

// Derived from ledger_reasons, so a reason added there appears here too, in the same order; 退款 is
// the one taken out.
QStringList detail_editor_reasons()
{
    QStringList r = ledger_reasons();
    r.removeAll(QStringLiteral("退款"));
    return r;
}

// A proposal to show, not a reservation. book_ledger_entry draws a number again when it inserts,
// so the stored one can differ.
KeyResult propose_ledger_entry_number(const QSqlDatabase &db, const QDate &today)
{
    return next_key(db, key_formats::ledger_entry(), today);
}

// Looks at the stored details of the entry. On saving, insert_detail keeps this sequence if it is
// still free and takes another if not.
KeyResult propose_detail_number(const QSqlDatabase &db, const QString &entry_number)
{
    return next_key(db, key_formats::ledger_detail(entry_number));
}

// Continues the numbering from the last row of a grid without asking the database, so lines not
// yet stored are counted as well. The last number must belong to this entry to be continued.
QString next_grid_detail_number(const QString &entry_number, const QString &last_number)
{
    const QString stem = entry_number + kMx;
    qint64 n = 0;
    if (!last_number.isEmpty() && last_number.startsWith(stem)) {
        // For a last number ending in MX007, v is 7 and counting goes on from there. An empty
        // number, another entry's number or a tail that is no number leaves n at 0, and the count
        // starts afresh.
        bool ok = false;
        const qint64 v = last_number.mid(stem.size()).toLongLong(&ok);
        if (ok)
            n = v;
    }
    return next_padded_number(stem, 3, n);
}

QString renumbered_detail_number(const QString &entry_number, int index)
{
    // next_padded_number takes the sequence before the wanted one, so index 1 passes 0, the same
    // start next_grid_detail_number uses for an empty grid. The padding here is 2 digits, against
    // 3 there.
    return next_padded_number(entry_number + kMx, 2, index - 1);
}

namespace ledger_texts {
// Asked by plan_detail_delete when lowering the entry amount would leave the entry with neither
// side. The amount is masked for a user who may not see that side.
QString last_detail_question(const QString &entry, bool income_side, double amount)
{
    return QStringLiteral("这是总账【%1】的最后一笔%2明细。总账%2金额【%3】元不能随之变为0。\r\n"
                          "是否连同该总账一起删除？选择“否”则只删除明细，总账金额保持不变。")
        .arg(entry, income_side ? QStringLiteral("收入") : QStringLiteral("支出"),
             shown_ledger_amount(income_side, amount));
}
} // namespace ledger_texts

QString ledger_date_text(const QDateTime &value)
{
    return format_date_text(value, false);
}

// The one map between an entry and its stored columns. load_entry, the insert, the update and the
// merge in update_ledger_entry all work from it, so a column added here is read, written and
// merged. The identity 总账ID is left out on purpose: it is read separately and not written.
const Columns<LedgerEntry> &ledger_entry_columns()
{
    static const Columns<LedgerEntry> columns = {
        {kEntryNumber, &LedgerEntry::number},
        {QStringLiteral("账务责任人"), &LedgerEntry::responsible},
        {QStringLiteral("记账人"), &LedgerEntry::bookkeeper},
        {QStringLiteral("本方联系人"), &LedgerEntry::own_contact},
        {QStringLiteral("本方账户"), &LedgerEntry::own_account},
        {QStringLiteral("对方联系人"), &LedgerEntry::counterparty},
        {QStringLiteral("对方账户"), &LedgerEntry::counterparty_account},
        {QStringLiteral("转账方式"), &LedgerEntry::transfer_method},
        {QStringLiteral("摘要"), &LedgerEntry::summary},
        {QStringLiteral("收入"), &LedgerEntry::income},
        {QStringLiteral("支出"), &LedgerEntry::expense},
        {QStringLiteral("发生时间"), &LedgerEntry::occurred},
    };
    return columns;
}

// The map used to load and insert a detail. write_detail_columns has its own shorter list for
// edits, so a new column that can be edited must be added there as well.
const Columns<StoredDetail> &ledger_detail_columns()
{
    static const Columns<StoredDetail> columns = {
        {kEntryNumber, &StoredDetail::entry},
        {kDetailNumber, &StoredDetail::number},
        {QStringLiteral("文章编号"), &StoredDetail::article},
        {QStringLiteral("收入"), &StoredDetail::income},
        {QStringLiteral("支出"), &StoredDetail::expense},
        {QStringLiteral("转账事由"), &StoredDetail::reason},
    };
    return columns;
}

// Income is tested first and wins if both amounts are set. The fallback decides for an entry where
// neither amount is above the tolerance.
bool stored_entry_side(const LedgerEntry &entry, bool fallback)
{
    if (entry.income > kMoneyTolerance)
        return true;
    if (entry.expense > kMoneyTolerance)
        return false;
    return fallback;
}

Fetched<LedgerEntry> load_entry(const QSqlDatabase &db, const QString &number)
{
    // The identity is asked for in addition to the mapped columns; later saves and deletes use it
    // to notice that the number has passed to another entry.
    const Fetched<Row> row = read_row(db, kEntries, number, column_names(ledger_entry_columns()) << kEntryIdentity);
    // Having no value can mean no such row or a failed read. Callers word the two differently, so
    // they must not be merged.
    if (!row.has_value())
        return row.ok() ? Fetched<LedgerEntry>::missing() : Fetched<LedgerEntry>::failed(row.error);
    LedgerEntry e = from_row(*row, ledger_entry_columns());
    e.identity = row->value(kEntryIdentity);
    return Fetched<LedgerEntry>::found(e);
}

Fetched<StoredDetail> load_detail(const QSqlDatabase &db, const QString &number)
{
    return read_record(db, kDetails, number, ledger_detail_columns());
}

Fetched<ArticleBooked> read_article_booked(const QSqlDatabase &db, const QString &article)
{
    // The identity is read along with the paid columns, so check_article_booked can tell a changed
    // amount from a replaced manuscript.
    const Fetched<Row> row = read_row(db, QStringLiteral("文章信息表"), article,
                                      booked_columns() << QStringLiteral("文章ID"), QStringLiteral("文章编号"));
    if (!row.has_value())
        return row.ok() ? Fetched<ArticleBooked>::missing() : Fetched<ArticleBooked>::failed(row.error);
    // Only the paid columns go into the subset. check_article_booked walks through its columns, so
    // each one kept here becomes part of the comparison.
    return Fetched<ArticleBooked>::found(
        {article, row->value(QStringLiteral("文章ID")), row_subset(*row, booked_columns())});
}

// The result is either a failure or found sums, not missing: an entry without details, or one that
// does not exist, gives zeros. Callers can therefore treat the absence of a value as an error.
Fetched<DetailSums> entry_detail_sums(const QSqlDatabase &db, const QString &entry_number)
{
    DetailSums s;
    Sql q(db);
    // SUM over no rows is NULL, which COALESCE turns into 0. The aliases give the result columns
    // the names read below.
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM([收入]),0) AS [收入], COALESCE(SUM([支出]),0) AS [支出] "
                               "FROM [文稿财务明细表] WHERE [总账编号] = ?"),
                {entry_number}))
        return Fetched<DetailSums>::failed(q.error_text());
    if (q.next()) {
        const Row r = Row::from_record(q.query().record());
        s.income = r.amount(QStringLiteral("收入"));
        s.expense = r.amount(QStringLiteral("支出"));
    }
    return Fetched<DetailSums>::found(s);
}

Fetched<QList<DetailLine>> load_entry_lines(const QSqlDatabase &db, const QString &entry_number, bool income_side)
{
    QList<DetailLine> out;
    Sql q(db);
    // The left join keeps details whose manuscript has been deleted or was not given; an inner
    // join would drop them from the list while the sums still count them.
    if (!q.exec(QStringLiteral(
                    "SELECT d.[明细编号], d.[文章编号], a.[作者姓名], a.[收稿人], d.[收入], d.[支出], d.[转账事由] "
                    "FROM [文稿财务明细表] d LEFT JOIN [文章信息表] a ON a.[文章编号] = d.[文章编号] "
                    "WHERE d.[总账编号] = ? ORDER BY d.[明细编号]"),
                {entry_number}))
        return Fetched<QList<DetailLine>>::failed(q.error_text());
    while (q.next()) {
        const Row r = Row::from_record(q.query().record());
        DetailLine l;
        l.number = r.text(QStringLiteral("明细编号"));
        l.article = r.text(QStringLiteral("文章编号"));
        l.author = masked_text(QStringLiteral("作者姓名"), r.text(QStringLiteral("作者姓名")));
        l.receiver = masked_text(QStringLiteral("收稿人"), r.text(QStringLiteral("收稿人")));
        // The amount comes from the side asked for. Details of the other side are not filtered
        // out; they appear with whatever their row holds in this column.
        l.amount = r.amount(income_side ? QStringLiteral("收入") : QStringLiteral("支出"));
        l.reason = r.text(QStringLiteral("转账事由"));
        out << l;
    }
    return Fetched<QList<DetailLine>>::found(out);
}

// The open amount is owed minus paid, so hiding either column has to hide the result. The mask of
// the owed column takes precedence when both have one.
QString open_amount_mask(MoneyKind kind)
{
    const MoneyCategory &c = money_category(kind);
    const QString owed = mask_of(c.owed_column);
    return owed.isEmpty() ? mask_of(c.paid_column) : owed;
}

Fetched<QList<DetailLine>> registration_lines(const QSqlDatabase &db, const QString &entry_number,
                                              const QStringList &articles, MoneyKind kind)
{
    // No last number, as a registration starts with an empty grid, and the side follows from the
    // kind of money.
    return picked_lines(db, entry_number, QString(), articles, kind, money_category(kind).income);
}

// Turns ticked manuscripts into proposed lines: one line for each distinct manuscript still
// stored, numbered on from last_number, with its open amount as the amount to book. Nothing is
// written; check_open_amounts repeats the reading when the lines are saved.
Fetched<QList<DetailLine>> picked_lines(const QSqlDatabase &db, const QString &entry_number, const QString &last_number,
                                        const QStringList &articles, MoneyKind kind, bool income_side)
{
    QList<DetailLine> out;
    // On the income side the open amount is read from the receipt category whatever the kind,
    // while the reason still comes from the kind. On the expense side both come from the kind.
    const MoneyCategory &c = money_category(income_side ? MoneyKind::Receipt : kind);
    const QString reason = money_category(kind).reason;
    QString last = last_number;
    // A manuscript is booked once per entry: a second line would book its
    // whole open amount again.
    for (const QString &a : fresh_articles(articles, {})) {
        const auto row = read_article_money(db, a, c);
        if (!row.ok())
            return Fetched<QList<DetailLine>>::failed(row.error);
        if (!row.has_value())
            continue; // gone since it was ticked: nothing to book for it
        DetailLine l;
        // Each number continues from the one before, so skipped manuscripts leave no gap in the
        // sequence.
        l.number = next_grid_detail_number(entry_number, last);
        last = l.number;
        l.article = a;
        l.author = row->author;
        l.receiver = row->receiver;
        // With 1000 owed and 400 paid the line proposes 600. The result is not clamped, so a
        // manuscript paid beyond what it owes gives a negative amount.
        l.amount = row->owed - row->paid;
        l.reason = reason;
        // Held apart from the amount, so that the later check compares with what was read here
        // even if the line's amount has been changed since.
        l.open_when_picked = l.amount;
        l.open_kind = c.kind;
        l.article_identity = row->identity;
        l.amount_mask = open_amount_mask(c.kind);
        out << l;
    }
    return Fetched<QList<DetailLine>>::found(out);
}

// Keeps the picked order and drops what is already present or picked twice. Picking A, B, A, C
// with B present gives A, C, and B and A are noted in skipped, each once. A caller that does not
// need the skipped ones may pass null.
QStringList fresh_articles(const QStringList &picked, const QStringList &present, QStringList *skipped)
{
    QSet<QString> seen(present.begin(), present.end());
    QStringList out;
    for (const QString &a : picked) {
        if (seen.contains(a)) {
            if (skipped && !skipped->contains(a))
                *skipped << a;
            continue;
        }
        seen.insert(a);
        out << a;
    }
    return out;
}

QString skipped_articles_notice(const QStringList &skipped)
{
    return QStringLiteral("以下文稿已在明细账列表中，未重复添加：\n") + skipped.join(QStringLiteral("、"));
}

QStringList responsible_items(const QSqlDatabase &db)
{
    // The admin item does not come from the staff table, so the list still has one item when the
    // query fails or finds no staff.
    QStringList out{QStringLiteral("admin【admin】")};
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT [编号],[姓名] FROM [员工信息表]"))) {
        while (q.next())
            out << q.value(0).toString() + QStringLiteral("【") + q.value(1).toString() + QStringLiteral("】");
    }
    return out;
}

// Gives the distinct stored values of one contact or account column, sorted. An unlisted column or
// a failed query gives an empty list.
QStringList entry_column_values(const QSqlDatabase &db, const QString &column)
{
    // A column name cannot be a bound parameter and has to be put into the SQL text. Only these
    // four names get that far.
    static const QStringList allowed = {QStringLiteral("本方联系人"), QStringLiteral("本方账户"),
                                        QStringLiteral("对方联系人"), QStringLiteral("对方账户")};
    QStringList out;
    if (!allowed.contains(column))
        return out;
    const QString c = quote_identifier(column);
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT %1 FROM [财务总账收支表] GROUP BY %1 ORDER BY %1").arg(c))) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

QStringList counterparty_accounts(const QSqlDatabase &db)
{
    QStringList &cache = app_state().counterparty_account_cache;
    // Six or more cached accounts are returned as they stand. A shorter cache is read again from
    // the database on every call, and the reading replaces it.
    if (cache.size() > 5)
        return cache;
    cache = entry_column_values(db, QStringLiteral("对方账户"));
    return cache;
}

void remember_counterparty_account(const QString &account)
{
    QStringList &cache = app_state().counterparty_account_cache;
    for (const QString &c : cache) {
        // This is a substring test: an account that occurs inside a cached text counts as known,
        // so typing part of a cached account adds nothing.
        if (c.contains(account))
            return;
    }
    cache << account;
}

QString recall_counterparty_account(const QSqlDatabase &db, const QString &counterparty)
{
    // The account used with this counterparty most recently, taken as the entry with the highest
    // 总账ID.
    return query_scalar(
               db,
               dialect_of(db).first_row(QStringLiteral("SELECT [对方账户] FROM [财务总账收支表] WHERE [对方联系人] = ? "
                                                       "ORDER BY [总账ID] DESC")),
               {counterparty})
        .toString();
}

// The checks run from the amounts to the names to the sums, and the first one that fails gives the
// message. Refuse stops the save, Ask lets the user decide, and the empty result means there is
// nothing to object to.
SaveCheck check_registration_save(double income, double expense, const QString &responsible,
                                  const QString &counterparty, double detail_total)
{
    // Income decides the side when both amounts are filled; the expense is then not compared with
    // the details at all.
    const bool is_income = income > kMoneyTolerance;
    if (!is_income && !(expense > kMoneyTolerance))
        return {SaveCheck::Refuse, QStringLiteral("请填写收入或支出金额！单位为【元】")};
    if (responsible.isEmpty() || counterparty.isEmpty())
        return {SaveCheck::Refuse, QStringLiteral("请填写收支责任人和对方户名！")};
    if (is_income) {
        // A registered income must equal its details in both directions, so too little is refused
        // as well as too much.
        if (std::abs(detail_total - income) > kMoneyTolerance)
            return {SaveCheck::Refuse, QStringLiteral("当前总账收入金额与明细账收入合计不一致，请修改！")};
        return {};
    }
    // An expense may be covered in part. For 500, details of 600 are refused, details of 300 raise
    // a question and details of 500 pass.
    if (detail_total - expense > kMoneyTolerance)
        return {SaveCheck::Refuse, QStringLiteral("明细账支出合计不能大于总账支出金额！")};
    if (expense - detail_total > kMoneyTolerance)
        return {SaveCheck::Ask, QStringLiteral("当前明细账支出合计尚小于总账支出金额，确定要先保存么？")};
    return {};
}

// Looser than check_registration_save on the income side: details below the amount lead to a
// question here, not a refusal, since part of an entry may need no detail.
SaveCheck check_entry_editor_save(bool income_side, double amount, const QString &responsible,
                                  const QString &counterparty, double detail_total)
{
    // Written as a negated comparison so that zero, negative amounts and a NaN are all refused.
    if (!(amount > kMoneyTolerance))
        return {SaveCheck::Refuse, income_side ? QStringLiteral("收入金额应当大于0！单位为【元】")
                                               : QStringLiteral("支出金额应当大于0！单位为【元】")};
    if (responsible.isEmpty() || counterparty.isEmpty())
        return {SaveCheck::Refuse, QStringLiteral("请填写财务责任人和对方联系人！")};
    if (income_side) {
        if (detail_total - amount > kMoneyTolerance)
            return {SaveCheck::Refuse, QStringLiteral("明细合计值不能大于总账收入金额，请核对！")};
        if (amount - detail_total > kMoneyTolerance)
            return {SaveCheck::Ask,
                    QStringLiteral(
                        "明细合计值 小于 总账收入金额，是否存在不需要记录明细的账目？如果是，点【确认】继续保存，"
                        "如果需要修改调整，请点【取消】！")};
        return {};
    }
    if (detail_total - amount > kMoneyTolerance)
        return {SaveCheck::Refuse, QStringLiteral("明细账支出合计不能大于总账支出金额！")};
    if (amount - detail_total > kMoneyTolerance)
        return {
            SaveCheck::Ask,
            QStringLiteral(
                "当前明细账支出合计小于总账支出金额，请核实明细是否正确。如果不需要添加明细，或总账中包含了不需明细的"
                "费用，点【确认】直接保存，如需要修改调整，点【取消】返回。")};
    return {};
}

namespace {

// Booking and editing alike: the entry row (written by `write_entry`, which
// sets the entry number or the message), its lines and the recomputation of
// every manuscript booked, in one transaction.
BookingResult write_booking(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &lines,
                            const BookingProgress &progress, const std::function<bool(BookingResult &)> &write_entry,
                            bool date_may_stay_unset = false)
{
    BookingResult r;
    // Tested before the transaction starts, so a bad date touches no row. Only the caller can
    // allow an unset date, as update_ledger_entry does for entries stored without one.
    if (!entry.occurred.isValid() && !date_may_stay_unset) {
        r.message = ledger_texts::kBadDate;
        return r;
    }
    // Taken from the entry as the window holds it, and applied to the new lines as a whole.
    const bool income_side = entry.income > kMoneyTolerance;
    Transaction tx(db);
    if (!tx.started()) {
        r.message = tx.begin_error();
        return r;
    }
    // This must come before the lines are inserted and settled: settling updates the booked money
    // of these manuscripts, and the check would then see this booking as a change made elsewhere.
    if (const Outcome open = check_open_amounts(db, lines); !open) {
        // Assigning through the base copies only the outcome and leaves the booking's own members,
        // such as the numbers, as they are.
        static_cast<Outcome &>(r) = open;
        r.conflict = open.is_refused(); // 载入最新数据 renews the open amounts
        return r;
    }
    // The entry goes before its lines because a new entry gets its number from this insert, and
    // the detail numbers are built on it.
    if (!write_entry(r))
        return r;
    QStringList articles;
    if (!insert_lines(db, r.entry_number, income_side, lines, &r, &articles, progress))
        return r;
    // Runs after the inserts, so the recomputation sees the new details. A line whose manuscript
    // does not exist fails the whole booking here, as no list of missing ones is passed.
    if (const Outcome settled = settle_all(db, articles, progress); !settled) {
        r.message = settled.message;
        return r;
    }
    // After a failed commit the numbers collected belong to no stored row, so they are not handed
    // to the caller.
    if (!tx.commit(&r.message)) {
        r.detail_numbers.clear();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

BookingResult book_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &lines,
                                const BookingProgress &progress)
{
    return write_booking(db, entry, lines, progress, [&](BookingResult &r) {
        // The number in entry is ignored: it was a proposal, and another client may have taken it.
        // The generated key is what the lines are attached to.
        const RowWrite k = insert_row_with_new_key(db, kEntries, key_formats::ledger_entry(), entry_values(entry));
        if (!k.ok) {
            r.message = k.message;
            return false;
        }
        r.entry_number = k.key;
        return true;
    });
}

// Works in two ways. With opened, the row the editor read is the base of a merge, and changes made
// elsewhere to other columns survive. Without it, the entry's columns are overwritten as given. In
// both cases the details on a side must stay within its amount, counting the new lines.
BookingResult update_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &new_lines,
                                  const BookingProgress &progress, const OpenedEntry *opened)
{
    // An entry stored undated may stay so when its date is left alone.
    const bool undated = opened && !opened->entry.occurred.isValid();
    return write_booking(
        db, entry, new_lines, progress,
        [&](BookingResult &r) {
            // The ledger rule holds on what is stored, whatever a grid shows:
            // the details of a side never outgrow its amount.
            auto covers = [&](const LedgerEntry &stored) {
                if (const Outcome within = check_entry_covers_details(db, stored, new_lines); !within) {
                    static_cast<Outcome &>(r) = within;
                    r.conflict = within.is_refused(); // 载入最新数据 shows the stored details
                    return false;
                }
                return true;
            };
            // Without a base the given values are exactly what will be stored, so the amounts can
            // be checked before the update. With a base they are known only after the merge, and
            // the check waits until then.
            if (!opened && !covers(entry))
                return false;
            if (opened) {
                // The details the editor's amount was checked against must be the
                // stored ones still.
                if (const Outcome same = check_detail_sums(db, entry.number, opened->sums); !same) {
                    // Refused rather than merged, because the user's answer to an amount question
                    // rested on the old sums.
                    static_cast<Outcome &>(r) = same;
                    r.conflict = same.is_refused();
                    return false;
                }
                // The entry's own columns merge with what other windows wrote
                // since the editor read it: only a column changed on both sides
                // refuses.
                EditModel model(
                    EditTable::of(kEntries, QStringLiteral("该总账记录已不存在（或编号已被其他总账使用），无法保存！")),
                    column_names(ledger_entry_columns()));
                // The identity is part of the base, so a different entry that has since been given
                // the same number is not taken for the one that was opened.
                model.set_base(entry.number, merged_row(as_row(opened->entry, ledger_entry_columns(), {kEntryNumber}),
                                                        {{QStringLiteral("总账ID"), opened->entry.identity}}));
                const EditSave s = model.save(db, entry_values(entry));
                if (!s.ok) {
                    r.message = s.message;
                    r.refusal = s.refusal;
                    r.conflict = s.conflict();
                    return false;
                }
                // Checked on the merged row: an amount the user left (or never
                // saw) is the stored one, whatever the window held.
                const Fetched<LedgerEntry> merged = load_entry(db, entry.number);
                // The row is read back in the same transaction, so this is the merge result and
                // not yet visible as a finished save. Returning false from here on leaves the
                // merge uncommitted.
                if (!merged.has_value()) {
                    r.message = merged.ok() ? QStringLiteral("该总账记录已不存在，无法保存！") : merged.error;
                    return false;
                }
                // Example: the user changed only the summary while another window lowered the
                // amount to 800. The new lines are measured against 800, not against the amount
                // this window still holds.
                if (!covers(*merged))
                    return false;
                r.entry_number = entry.number;
                return true;
            }
            const RowWrite w = update_row(db, kEntries, entry.number, entry_values(entry));
            if (!w.ok) {
                r.message = w.message;
                return false;
            }
            // An update that matches no row is not an error in itself, so a vanished entry has to
            // be recognised by the count.
            if (w.changed == 0) {
                r.message = QStringLiteral("该总账记录已不存在，无法保存！");
                return false;
            }
            r.entry_number = entry.number;
            return true;
        },
        undated);
}

namespace {

// The entry and its detail sums as they are stored now, against what a
// delete question showed; inside the delete's transaction.
Outcome check_ledger_seen(const QSqlDatabase &db, const QString &entry_number, const LedgerSeen &seen)
{
    // Read through the same function that filled seen, so both sides of the comparison are formed
    // in the same way.
    const Fetched<LedgerSeen> now = read_ledger_seen(db, entry_number);
    if (!now.has_value())
        return Outcome::failure(now.error);
    // The identity matters only if the question was about an existing entry. Details whose entry
    // was already gone can still match, with both entry_found flags false, and so can be deleted.
    const bool same =
        now->entry_found == seen.entry_found && (!seen.entry_found || same_identity(now->identity, seen.identity))
        && money_is_zero(now->income - seen.income) && money_is_zero(now->expense - seen.expense)
        && money_is_zero(now->sums.income - seen.sums.income) && money_is_zero(now->sums.expense - seen.sums.expense);
    if (same)
        return Outcome::success();
    // A deleted entry gets its own message, since there are no current amounts worth naming.
    if (seen.entry_found && !now->entry_found)
        return Outcome::refused(
            QStringLiteral("总账【%1】已被删除（其他用户或其他窗口），未执行删除。").arg(entry_number));
    return Outcome::refused(
        QStringLiteral(
            "总账【%1】或其明细已在别处修改（其他用户或其他窗口），未执行删除。\r\n现存总账收入%2元，支出%3元；"
            "明细收入合计%4元，支出合计%5元。请刷新后重新操作。")
            .arg(entry_number, shown_ledger_amount(true, now->income), shown_ledger_amount(false, now->expense),
                 shown_ledger_amount(true, now->sums.income), shown_ledger_amount(false, now->sums.expense)));
}

// The detail number is left out: it is the key the stored row was loaded by. The amounts are
// compared with the tolerance, the texts exactly.
bool same_detail(const StoredDetail &a, const StoredDetail &b)
{
    return a.entry == b.entry && a.article == b.article && a.reason == b.reason && money_is_zero(a.income - b.income)
        && money_is_zero(a.expense - b.expense);
}

// The deletion done: what was recomputed and what was skipped.
LedgerDeletion deletion_done(const QStringList &articles, const QStringList &missing)
{
    // The deletion counts as done even with a message: that message is then a notice about
    // manuscripts which could not be recomputed.
    LedgerDeletion r;
    r.ok = true;
    r.articles = articles;
    r.missing = missing;
    if (!missing.isEmpty())
        r.message = missing_articles_notice(missing);
    return r;
}

} // namespace

// Takes the snapshot a delete question is built on. An entry that does not exist is a valid answer
// with entry_found false, and the sums of its details are still read; only a failed query gives an
// error.
Fetched<LedgerSeen> read_ledger_seen(const QSqlDatabase &db, const QString &entry_number)
{
    LedgerSeen seen;
    const Fetched<LedgerEntry> e = load_entry(db, entry_number);
    if (!e.ok())
        return Fetched<LedgerSeen>::failed(e.error);
    if (e.has_value()) {
        seen.entry_found = true;
        seen.identity = e->identity;
        seen.income = e->income;
        seen.expense = e->expense;
    }
    const Fetched<DetailSums> sums = entry_detail_sums(db, entry_number);
    if (!sums.has_value())
        return Fetched<LedgerSeen>::failed(sums.error);
    seen.sums = *sums;
    return Fetched<LedgerSeen>::found(seen);
}

QString shown_ledger_amount(bool income_side, double amount)
{
    // The masks are kept by column name, so each side can be hidden on its own; an empty mask
    // means the real amount may be shown.
    const QString mask = ledger_amount_masks().value(income_side ? QStringLiteral("收入") : QStringLiteral("支出"));
    return mask.isEmpty() ? money_text(amount) : mask;
}

// Deletes one detail and, if entry_amount is given, stores that as the new amount of the entry.
// The amount is absolute, not a difference, so it holds good only while the stored figures are
// those it was computed from; seen and seen_detail let the caller have that checked. A null
// pointer skips its check.
LedgerDeletion delete_ledger_detail(const QSqlDatabase &db, const QString &detail_number,
                                    std::optional<double> entry_amount, const LedgerSeen *seen,
                                    const StoredDetail *seen_detail)
{
    LedgerDeletion r;
    Transaction tx(db);
    if (!tx.started()) {
        r.message = tx.begin_error();
        return r;
    }
    // Loaded inside the transaction and before the delete, because the row tells which entry, side
    // and manuscript are affected.
    const auto d = load_detail(db, detail_number);
    if (!d.ok()) {
        r.message = d.error;
        return r;
    }
    if (!d.has_value()) {
        r.refusal = true;
        r.message = QStringLiteral("当前没有数据可删除！");
        return r;
    }
    if (seen_detail && !same_detail(*seen_detail, *d)) {
        r.refusal = true;
        r.message = QStringLiteral("该明细账已在别处修改（其他用户或其他窗口），未执行删除。请刷新后重新操作。");
        return r;
    }
    if (seen) {
        // Must precede the delete, which would itself change the detail sums being compared. The
        // entry is the one the stored detail names.
        if (const Outcome same = check_ledger_seen(db, d->entry, *seen); !same) {
            static_cast<Outcome &>(r) = same;
            return r;
        }
    }
    if (!exec_sql(db, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [明细编号] = ?"), {detail_number}, &r.message))
        return r;
    if (entry_amount) {
        // The side is taken from the stored detail, so the amount goes to the column this detail
        // was counted in.
        const QString side = d->income > kMoneyTolerance ? QStringLiteral("收入") : QStringLiteral("支出");
        const RowWrite w = update_row(db, kEntries, d->entry, {{side, *entry_amount}});
        if (!w.ok) {
            r.message = w.message;
            return r;
        }
    }
    QStringList missing;
    // Runs after the row is gone, so its amount is no longer counted. A manuscript deleted earlier
    // is noted in missing and does not block the deletion.
    if (const Outcome settled = settle_all(db, {d->article}, {}, &missing); !settled) {
        r.message = settled.message;
        return r;
    }
    if (!tx.commit(&r.message))
        return r;
    return deletion_done({d->article}, missing);
}

// Prepares the deletion without writing: it reads the detail and its entry, checks the user's
// right and words the questions. The snapshot stays in the plan, and run_detail_delete hands it on
// so that a change made while the user was thinking refuses the delete.
DetailDeletePlan plan_detail_delete(const QSqlDatabase &db, const QString &detail_number)
{
    DetailDeletePlan p;
    const auto d = load_detail(db, detail_number);
    if (!d.ok()) {
        p.message = d.error;
        return p;
    }
    if (!d.has_value()) {
        p.message = QStringLiteral("当前没有数据可删除！");
        return p;
    }
    p.detail = *d;
    p.income_side = d->income > kMoneyTolerance;
    // A side the user may not book he may not delete either.
    if (const QString refusal = ledger_side_delete_refusal(p.income_side); !refusal.isEmpty()) {
        p.message = refusal;
        p.refusal = true;
        return p;
    }
    const auto seen = read_ledger_seen(db, d->entry);
    if (!seen.has_value()) {
        p.message = seen.error;
        return p;
    }
    p.seen = *seen;
    p.question = QStringLiteral("删除本记录后，将不可恢复。\r\n确定要删除当前选中的数据么？\r\n明细账：%1（总账：%"
                                "2，文章编号：%3，金额：%4元）")
                     .arg(d->number, d->entry, d->article,
                          shown_ledger_amount(p.income_side, p.income_side ? d->income : d->expense));
    if (seen->entry_found) {
        p.old_amount = p.income_side ? seen->income : seen->expense;
        const double other = p.income_side ? seen->expense : seen->income;
        const double old_sum = p.income_side ? seen->sums.income : seen->sums.expense;
        const double own = p.income_side ? d->income : d->expense;
        const double after = p.old_amount - own;
        // An entry that equalled its details before is expected to equal them afterwards, so
        // following is suggested. If the amount was already different from the sum, it was set on
        // its own.
        p.follows_by_default = money_is_zero(p.old_amount - old_sum);
        // An entry of 300 whose only detail is 300 would drop to 0 with no other side. The plan
        // then offers to delete the entry, and new_amount stays unset so that following cannot be
        // chosen.
        if (after <= kMoneyTolerance && other <= kMoneyTolerance) {
            // Following would store an entry with neither side.
            p.entry_question = ledger_texts::last_detail_question(d->entry, p.income_side, p.old_amount);
        } else if (own > kMoneyTolerance && after > kMoneyTolerance) {
            // An entry of 1000 losing a detail of 300 is offered 700. If neither branch applies,
            // the plan holds no further question and the entry amount can only stay.
            p.new_amount = after;
            p.amount_question = entry_amount_question(p.income_side, p.old_amount, after);
        }
    }
    p.ok = true;
    return p;
}

// Carries out the choice made for a plan. A choice the plan did not offer does nothing and returns
// an empty result, which guards against a caller passing an answer to a question that was not
// asked.
LedgerDeletion run_detail_delete(const QSqlDatabase &db, const DetailDeletePlan &plan, DetailDeleteChoice choice)
{
    switch (choice) {
    case DetailDeleteChoice::DeleteEntry:
        if (plan.entry_question.isEmpty())
            return {};
        // The entry goes with exactly the details the question was made from.
        return delete_ledger_entry(db, plan.detail.entry, &plan.seen);
    case DetailDeleteChoice::AmountFollows:
        // new_amount is set only together with the amount question, so its absence means the user
        // was not shown the new figure.
        if (!plan.new_amount)
            return {};
        return delete_ledger_detail(db, plan.detail.number, plan.new_amount, &plan.seen, &plan.detail);
    case DetailDeleteChoice::AmountStays:
        break;
    }
    // No entry amount is passed, so the entry row is left untouched; the snapshot is still
    // checked.
    return delete_ledger_detail(db, plan.detail.number, {}, &plan.seen, &plan.detail);
}

LedgerDeletion delete_ledger_entry(const QSqlDatabase &db, const QString &entry_number, const LedgerSeen *seen)
{
    LedgerDeletion r;
    Transaction tx(db);
    if (!tx.started()) {
        r.message = tx.begin_error();
        return r;
    }
    // Compared before anything is removed. With a null seen the entry is deleted as it stands now.
    if (seen) {
        if (const Outcome same = check_ledger_seen(db, entry_number, *seen); !same) {
            static_cast<Outcome &>(r) = same;
            return r;
        }
    }
    QStringList list;
    Sql q(db);
    // The manuscripts are collected first because the detail rows are what links them to this
    // entry; after the delete they could not be found.
    if (!q.exec(QStringLiteral("SELECT [文章编号] FROM [文稿财务明细表] WHERE [总账编号] = ? ORDER BY [明细编号]"),
                {entry_number})) {
        r.message = q.error_text();
        return r;
    }
    while (q.next())
        list << q.value(0).toString();
    // Ends the select before other statements run on the same connection, so no open result is
    // held during the deletes.
    q.finish();
    // Details go before their entry, so at no step do rows point to an entry already removed.
    if (!exec_sql(db, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [总账编号] = ?"), {entry_number}, &r.message))
        return r;
    if (!exec_sql(db, QStringLiteral("DELETE FROM [财务总账收支表] WHERE [总账编号] = ?"), {entry_number}, &r.message))
        return r;
    QStringList missing;
    // The list may name a manuscript several times or hold empty numbers; settle_all passes over
    // these, and missing manuscripts are noted without failing the delete.
    if (const Outcome settled = settle_all(db, list, {}, &missing); !settled) {
        r.message = settled.message;
        return r;
    }
    if (!tx.commit(&r.message))
        return r;
    return deletion_done(list, missing);
}

EntryDeletePlan plan_entry_delete(const QSqlDatabase &db, const QString &entry_number)
{
    EntryDeletePlan p;
    const Fetched<LedgerSeen> seen = read_ledger_seen(db, entry_number);
    if (!seen.has_value()) {
        p.message = seen.error;
        return p;
    }
    // Details left without an entry do not make a plan here, unlike plan_detail_delete, which can
    // still handle them one at a time.
    if (!seen->entry_found) {
        p.message = QStringLiteral("当前没有数据可删除！");
        return p;
    }
    // A side the user may not book he may not delete either, with its details.
    for (const bool income : {true, false}) {
        // The larger of amount and detail sum is used, so a side counts even if only one of them
        // is set. An entry with no income but 200 of income details still needs the right to the
        // income side.
        const double booked = income ? qMax(seen->income, seen->sums.income) : qMax(seen->expense, seen->sums.expense);
        if (const QString refusal = ledger_side_delete_refusal(income);
            booked > kMoneyTolerance && !refusal.isEmpty()) {
            p.message = refusal;
            p.refusal = true;
            return p;
        }
    }
    p.seen = *seen;
    p.question =
        QStringLiteral("删除本记录后，将连同删除相应明细账，并且删除后不可恢复。\r\n确定要删除当前选中的数据么？"
                       "\r\n总账：%1（收入%2元，支出%3元；明细收入合计%4元，支出合计%5元）")
            .arg(entry_number, shown_ledger_amount(true, seen->income), shown_ledger_amount(false, seen->expense),
                 shown_ledger_amount(true, seen->sums.income), shown_ledger_amount(false, seen->sums.expense));
    p.ok = true;
    return p;
}

// Checks a detail as typed, before anything is written. Exactly one side must be above the
// tolerance, and manuscript and reason are required. It reads nothing itself: the stored sums come
// from the caller.
SaveCheck check_detail_save(const DetailEdit &e, const DetailSums &stored)
{
    const bool income = e.income > kMoneyTolerance;
    const bool expense = e.expense > kMoneyTolerance;
    if (!income && !expense)
        return {SaveCheck::Refuse, detail_texts::kNoAmount};
    if (income && expense)
        return {SaveCheck::Refuse, detail_texts::kBoth};
    if (e.article.isEmpty())
        return {SaveCheck::Refuse, detail_texts::kNoArticle};
    if (e.reason.isEmpty())
        return {SaveCheck::Refuse, detail_texts::kNoReason};
    // Only for a new detail, whose amount is not in the stored sums yet. With an entry expense of
    // 500, 400 stored and 150 typed, 500 - 550 is -50 and the save is refused. For a modified
    // detail the stored sums already contain its old amount; check_detail_side_covered tests it
    // during the save.
    if (!e.modify) {
        if (e.entry_expense - (e.expense + stored.expense) < -kMoneyTolerance)
            return {SaveCheck::Refuse, detail_texts::kExpenseOver};
        if (e.entry_income - (e.income + stored.income) < -kMoneyTolerance)
            return {SaveCheck::Refuse, detail_texts::kIncomeOver};
    }
    return {};
}

double entry_amount_after(double entry_amount, double old_sum, double new_sum)
{
    // The amount follows if it equalled the old sum, or if the new sum would exceed it. An entry
    // of 1000 goes to 800 when its details go from 1000 to 800, stays 1000 when they go from 700
    // to 900, and rises to 1200 when they go from 700 to 1200.
    if (money_is_zero(entry_amount - old_sum) || new_sum - entry_amount > kMoneyTolerance)
        return new_sum;
    return entry_amount;
}

QString entry_amount_question(bool income_side, double old_amount, double new_amount)
{
    return QStringLiteral("总账%1金额将由【%2】元改为【%3】元，确定要修改总账金额么？")
        .arg(income_side ? QStringLiteral("收入") : QStringLiteral("支出"),
             shown_ledger_amount(income_side, old_amount), shown_ledger_amount(income_side, new_amount));
}

double coupled_entry_amount(double entry_amount, double stored_sum, double typed, double stored_own)
{
    // The detail's stored amount is replaced by the typed one in the sum. With 1000 as amount and
    // sum, and 300 changed to 500, the new sum is 1200 and the entry follows. For a detail not
    // stored yet, stored_own must be 0.
    return entry_amount_after(entry_amount, stored_sum, stored_sum + typed - stored_own);
}

namespace {

const QString kEntryGoneOnDetail = QStringLiteral("该总账记录已不存在，无法保存！");
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

// A stored value as a ledger refusal names it: the amounts masked as the
// desk masks them.
QString shown_ledger_value(const QString &column, const QVariant &value)
{
    // The ledger's own mask for a column comes first; a column without one falls back to the
    // general masking of its text.
    const QString mask = ledger_amount_masks().value(column);
    return mask.isEmpty() ? masked_text(column, stored_value_text(value)) : mask;
}

// A merge's refusal: a conflict names the stored values as the ledger shows them.
void take_refusal(const EditSave &s, DetailSaveResult *r)
{
    r->refusal = s.refusal;
    r->conflict = s.conflict();
    // The conflict message is built anew here because it quotes stored values, which must appear
    // masked as elsewhere in the ledger.
    r->message = s.conflict() ? conflict_message(s.conflicts, shown_ledger_value) : s.message;
}

// The entry's amounts (each side whose box is above zero). When the window
// read the entry they merge with what is stored: the entry must be the one
// it read, and both amounts, which the window's figures were computed from,
// unchanged elsewhere.
bool write_entry_amounts(const QSqlDatabase &db, const DetailEdit &e, DetailSaveResult *r)
{
    // A side at or below the tolerance is left out of the values, so saving a detail does not
    // write a zero over the stored amount of that side.
    RowValues amounts;
    if (e.entry_income > kMoneyTolerance)
        amounts << qMakePair(kIncome, QVariant(e.entry_income));
    if (e.entry_expense > kMoneyTolerance)
        amounts << qMakePair(kExpense, QVariant(e.entry_expense));
    if (e.read_entry) {
        // Both amounts are named twice: as the columns of the model and as those that must be
        // unchanged in the store even when the user did not touch them.
        EditModel model(EditTable::of(kEntries, kEntryGoneOnDetail, {}, {}, {kIncome, kExpense}), {kIncome, kExpense});
        model.set_base(e.entry_number, Row({kIncome, kExpense, kEntryIdentity},
                                           {e.read_entry->income, e.read_entry->expense, e.read_entry->identity}));
        const EditSave s = model.save(db, amounts);
        if (!s.ok)
            take_refusal(s, r);
        return s.ok;
    }
    // Reached only without a base. With no amount to write there is nothing to do, and that counts
    // as success.
    if (amounts.isEmpty())
        return true;
    const RowWrite w = update_row(db, kEntries, e.entry_number, amounts);
    if (!w.ok)
        r->message = w.message;
    return w.ok;
}

// The manuscript read for the detail must be that manuscript still, with
// nothing booked for it elsewhere meanwhile; inside the save's transaction.
Outcome check_article_booked(const QSqlDatabase &db, const DetailEdit &e)
{
    // If the user has switched to another manuscript since the reading, the figures read belong to
    // a different row and are not compared.
    if (e.read_article.article.isEmpty() || e.read_article.article != e.article)
        return Outcome::success();
    // The identity goes first: with the number reused, comparing paid amounts would set two
    // different manuscripts against each other.
    if (const Outcome same = check_article_identity(db, e.article, e.read_article.identity); !same)
        return same;
    const Fetched<ArticleBooked> now = read_article_booked(db, e.article);
    if (!now.ok())
        return Outcome::failure(now.error);
    // Named without the amounts: some of them may be hidden from the user.
    for (const QString &c : e.read_article.paid.columns()) {
        // A manuscript that can no longer be read counts as changed, so it refuses just as a
        // differing amount does.
        if (!now.has_value() || !same_stored_value(e.read_article.paid.value(c), now->paid.value(c)))
            return Outcome::refused(
                QStringLiteral("文稿【%1】的已记账金额已在别处改变（其他用户或其他窗口），未保存。").arg(e.article));
    }
    return Outcome::success();
}

// The stored detail's columns. When the window read the detail they merge
// with what is stored: its amounts count though the user left them, as the
// entry amount the window shows was coupled with them; the manuscript and
// the reason merge as any column does.
bool write_detail_columns(const QSqlDatabase &db, const DetailEdit &e, DetailSaveResult *r)
{
    // The order matters: values picks names by position, and the base row below lists article,
    // reason, income and expense in this same order.
    const QStringList columns{QStringLiteral("文章编号"), QStringLiteral("转账事由"), kIncome, kExpense};
    const RowValues values{
        {columns.at(0), e.article}, {columns.at(1), e.reason}, {kIncome, e.income}, {kExpense, e.expense}};
    if (e.read_detail) {
        EditModel model(EditTable::of(kDetails, detail_texts::kDetailGone, {}, {}, {kIncome, kExpense}), columns);
        const StoredDetail &d = *e.read_detail;
        model.set_base(e.detail_number, Row(columns, {d.article, d.reason, d.income, d.expense}));
        const EditSave s = model.save(db, values);
        if (!s.ok)
            take_refusal(s, r);
        return s.ok;
    }
    // Without a base the four columns are overwritten, whatever is stored now.
    const RowWrite w = update_row(db, kDetails, e.detail_number, values);
    if (!w.ok)
        r->message = w.message;
    return w.ok;
}

// Run after both the entry amount and the detail are written, so the sums already include this
// detail and nothing has to be added. Only the side this detail books is tested.
Outcome check_detail_side_covered(const QSqlDatabase &db, const DetailEdit &e)
{
    const bool income = e.income > kMoneyTolerance;
    const Fetched<LedgerEntry> entry = load_entry(db, e.entry_number);
    if (!entry.has_value())
        return entry.ok() ? Outcome::failure(kEntryGoneOnDetail) : Outcome::failure(entry.error);
    const Fetched<DetailSums> sums = entry_detail_sums(db, e.entry_number);
    if (!sums.has_value())
        return Outcome::failure(sums.error);
    // If the entry's income is stored as 1000 and the details now add up to 1050, over is 50 and
    // the save is refused.
    const double over = income ? sums->income - entry->income : sums->expense - entry->expense;
    if (over > kMoneyTolerance)
        return Outcome::refused(income ? detail_texts::kIncomeOver : detail_texts::kExpenseOver);
    return Outcome::success();
}

} // namespace

// Saves a new or changed detail, the entry amounts that go with it and the money of the
// manuscripts concerned as one unit. The comparisons with what the window read stand before the
// detail is written, the coverage rule after it, since the first needs the old state and the
// second the new.
DetailSaveResult save_ledger_detail(const QSqlDatabase &db, const DetailEdit &e)
{
    DetailSaveResult r;
    Transaction tx(db);
    if (!tx.started()) {
        r.message = tx.begin_error();
        return r;
    }
    if (!write_entry_amounts(db, e, &r))
        return r;
    // Changing the entry's amounts above does not alter the detail sums, but writing the detail
    // would, so the comparison has to be made at this point.
    if (e.read_sums) {
        if (const Outcome same = check_detail_sums(db, e.entry_number, *e.read_sums); !same) {
            static_cast<Outcome &>(r) = same;
            r.conflict = same.is_refused();
            return r;
        }
    }
    // Placed before settling, which updates the booked amounts that are compared here.
    if (const Outcome same = check_article_booked(db, e); !same) {
        static_cast<Outcome &>(r) = same;
        r.conflict = same.is_refused();
        return r;
    }
    // The first place is reserved for the detail's present manuscript; the split further down
    // relies on that position.
    QStringList to_settle{e.article};
    if (e.modify) {
        // Loaded before the write, as the old manuscript is known only from the row about to be
        // changed.
        const auto before = load_detail(db, e.detail_number);
        if (!before.ok()) {
            r.message = before.error;
            return r;
        }
        if (!before.has_value()) {
            r.message = detail_texts::kDetailGone;
            return r;
        }
        if (!write_detail_columns(db, e, &r))
            return r;
        // A detail moved to another manuscript no longer counts for the old one.
        to_settle << before->article;
        r.detail_number = e.detail_number;
    } else {
        // The number in e is a proposal: if it is taken, the detail gets another, so the result
        // reports the key that was stored.
        const RowWrite w = insert_detail(db, e.entry_number, e.detail_number, e.article, e.income, e.expense, e.reason);
        if (!w.ok) {
            r.message = w.message;
            return r;
        }
        r.detail_number = w.key;
    }
    // The ledger rule on what is now stored, whatever the window showed or
    // masked: the details of the detail's side never outgrow its entry amount.
    if (const Outcome within = check_detail_side_covered(db, e); !within) {
        static_cast<Outcome &>(r) = within;
        return r;
    }
    // The detail's manuscript must exist; one it was moved away from may
    // have been deleted (older data) and is then skipped.
    QStringList missing;
    // Called without a list for missing ones, so a manuscript number that does not exist fails the
    // save and the detail is not kept.
    if (const Outcome settled = settle_all(db, to_settle.mid(0, 1)); !settled) {
        r.message = settled.message;
        return r;
    }
    // For a new detail this part of the list is empty and nothing happens. For a changed one it
    // holds the manuscript the row named before.
    if (const Outcome settled = settle_all(db, to_settle.mid(1), {}, &missing); !settled) {
        r.message = settled.message;
        return r;
    }
    if (!tx.commit(&r.message))
        return r;
    r.ok = true;
    // A successful save can carry a message too, so callers must look at ok and not take a text as
    // a sign of failure.
    if (!missing.isEmpty())
        r.message = missing_articles_notice(missing);
    return r;
}

} // namespace manudesk
