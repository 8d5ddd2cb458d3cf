#include "stages/review.h"

#include "stages/review_fields.h"

#include "engine/app_state.h"
#include "engine/columns.h"
#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

#include <QPair>
#include <QVariant>

namespace manudesk {

namespace {

using ColumnValues = RowValues;

QVariant date_value(const QSqlDatabase &db, const QString &text)
{
    return dialect_of(db).bind_date(date_from_text(text));
}

// One move of the review stage: its columns plus the page-fee rule, then
// the recomputation when the fee changed (or always, when asked).
struct ReviewMove {
    MoveKind kind;
    QString to;
    ColumnValues sets;
    QString fee_text;
    double reference_fee = 0;
    bool settle_always = false;
    const ArticlesSeen *seen = nullptr;
    // A single dialog's: the columns it showed that were changed elsewhere too.
    QList<EditConflict> *conflicts = nullptr;
};

// Runs inside the caller's transaction.
Outcome write_stage_row(const QSqlDatabase &db, const QString &number, const ReviewMove &m)
{
    ColumnValues sets = m.sets;
    // A user who may not see the fee sets it by typing one; his empty box
    // keeps the stored fee.
    const std::optional<double> fee = is_column_masked(QStringLiteral("应交版面费"))
                                        ? typed_page_fee(m.fee_text)
                                        : changed_page_fee(m.fee_text, m.reference_fee);
    QString error;
    if (fee) {
        bool ok = false;
        const QVariant writing = query_scalar(
            db, QStringLiteral("SELECT [应交代写费] FROM [文章信息表] WHERE [文章编号] = ?"), {number}, &ok, &error);
        if (!ok)
            return Outcome::failure(error);
        sets << qMakePair(QStringLiteral("应交版面费"), QVariant(*fee))
             << qMakePair(QStringLiteral("应交款合计"), QVariant(*fee + writing.toDouble()));
    }
    if (const Outcome updated = move_seen_article(db, m.kind, *m.seen, number, m.to, sets, m.conflicts); !updated)
        return updated;
    if (fee || m.settle_always)
        return settle_article_money(db, number);
    return Outcome::success();
}

QString failed_text(const QString &error)
{
    return error.isEmpty() ? review_texts::kSaveFailed : review_texts::kSaveFailed + QLatin1Char('\n') + error;
}

// The outcome of a unit of work as the dialogs show it.
StageResult stage_result(const Outcome &done, const QString &done_text)
{
    StageResult r;
    r.ok = r.written = done.ok;
    r.refusal = done.refusal;
    r.message = done.ok ? done_text : failed_text(done.message);
    return r;
}

// The stage columns of each manuscript, all in one unit of work; a batch's
// failure names the manuscript.
Outcome write_rows(const QSqlDatabase &db, const QStringList &numbers, const ReviewMove &m, bool name_failure)
{
    return run_batch(db, numbers, [&](const QString &n) {
        const Outcome written = write_stage_row(db, n, m);
        if (!written && name_failure)
            return Outcome{false, n + QStringLiteral("：") + written.message, written.refusal};
        return written;
    });
}

StageResult refused(const QString &text)
{
    StageResult r;
    r.message = text;
    r.refusal = true;
    return r;
}

// The dialogs refuse unreadable dates and fees before a save; refused here as
// well so no caller stores them as NULL or 0.
QString unreadable_text(const QString &date_label, const QString &date_text, const QString &fee_text)
{
    if (!date_label.isEmpty() && !read_typed_date(date_text).ok)
        return typed_refusal_message(date_label, TypedKind::Date);
    if (!read_typed_amount(fee_text).ok)
        return typed_refusal_message(QStringLiteral("应交版面费"), TypedKind::Amount);
    return {};
}

} // namespace

Outcome update_article_row(const QSqlDatabase &db, const QString &number, const RowValues &values)
{
    const RowWrite w = update_row(db, QStringLiteral("文章信息表"), number, values, QStringLiteral("文章编号"));
    if (!w.ok)
        return Outcome::failure(w.message);
    if (w.changed == 0)
        return Outcome::failure(QStringLiteral("没有找到文章编号为【%1】的文稿。").arg(number));
    return Outcome::success();
}

const Columns<ReviewArticle> &review_article_columns()
{
    static const Columns<ReviewArticle> columns = {
        {QStringLiteral("文章标题"), &ReviewArticle::title},
        {QStringLiteral("作者姓名"), &ReviewArticle::author},
        {QStringLiteral("推荐人"), &ReviewArticle::referrer},
        {QStringLiteral("发表刊物"), &ReviewArticle::journal},
        {QStringLiteral("期刊联系人"), &ReviewArticle::contact},
        {QStringLiteral("审稿人"), &ReviewArticle::reviewer},
        {QStringLiteral("送审时间"), &ReviewArticle::submitted, stored_day_text},
        {QStringLiteral("审稿结果"), &ReviewArticle::result},
        {QStringLiteral("审稿意见"), &ReviewArticle::opinion},
        {QStringLiteral("安排刊期"), &ReviewArticle::issue},
        {QStringLiteral("安排页码"), &ReviewArticle::pages},
        {QStringLiteral("应交版面费"), &ReviewArticle::page_fee},
    };
    return columns;
}

Fetched<ReviewArticle> load_review_article(const QSqlDatabase &db, const QString &number)
{
    Fetched<ReviewArticle> a =
        read_record(db, QStringLiteral("文章信息表"), number, review_article_columns(), QStringLiteral("文章编号"));
    if (a.has_value())
        a->number = number;
    return a;
}

std::optional<double> typed_page_fee(const QString &fee_text)
{
    if (fee_text.trimmed().isEmpty())
        return std::nullopt;
    return money_from_text(fee_text);
}

std::optional<double> changed_page_fee(const QString &fee_text, double reference_fee)
{
    const double fee = money_from_text(fee_text);
    if (money_is_zero(fee - reference_fee))
        return std::nullopt;
    return fee;
}

// --- submission --------------------------------------------------------------

namespace {

StageResult one_row(const QSqlDatabase &db, const QString &number, ReviewMove m, const QString &done_text)
{
    QList<EditConflict> conflicts;
    m.conflicts = &conflicts;
    StageResult r = stage_result(write_rows(db, {number}, m, false), done_text);
    if (!conflicts.isEmpty()) {
        // The refusal names the stored values; the dialog offers 载入最新数据.
        r.conflict = true;
        r.message = conflict_message(conflicts);
    }
    return r;
}

StageResult all_rows(const QSqlDatabase &db, const QStringList &numbers, const ReviewMove &m, const QString &done_text)
{
    return stage_result(write_rows(db, numbers, m, true), done_text);
}

ReviewMove submission_move(const QSqlDatabase &db, const SubmissionInput &in, bool settle_always)
{
    // A masked column left empty keeps its stored value (the single dialog's
    // write-only date and reviewer); the batch's boxes are its own input.
    return ReviewMove{
        MoveKind::Submit,
        move_target(MoveKind::Submit),
        unmasked_values(
            {
                {QStringLiteral("发表刊物"), in.journal},
                {QStringLiteral("期刊联系人"), in.contact},
                {QStringLiteral("送审时间"), date_value(db, in.date_text)},
                {QStringLiteral("审稿人"), in.reviewer},
            },
            settle_always ? QStringList{QStringLiteral("期刊联系人"), QStringLiteral("审稿人")} : QStringList{}),
        in.fee_text,
        in.reference_fee,
        settle_always,
        &in.seen};
}

} // namespace

StageResult save_submission(const QSqlDatabase &db, const QString &number, const SubmissionInput &in)
{
    // A hidden date or reviewer left blank in its write-only box keeps the
    // stored one; only a submission with none at all is refused.
    auto stored = [&](const QString &column) {
        return is_column_masked(column)
                 ? query_scalar(
                       db,
                       QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?").arg(quote_identifier(column)),
                       {number})
                       .toString()
                 : QString();
    };
    // A date that cannot be read would be stored as no date at all.
    if (in.date_text.trimmed().isEmpty() ? stored(QStringLiteral("送审时间")).isEmpty()
                                         : !date_from_text(in.date_text).isValid())
        return refused(review_texts::kNeedDate);
    if (const QString t = unreadable_text(QStringLiteral("送审时间"), in.date_text, in.fee_text); !t.isEmpty())
        return refused(t);
    if (in.reviewer.isEmpty() && stored(QStringLiteral("审稿人")).isEmpty())
        return refused(review_texts::kNeedReviewer);
    return one_row(db, number, submission_move(db, in, false), review_texts::kSaved);
}

BatchLines save_submission_batch(const QSqlDatabase &db, const QStringList &numbers, const SubmissionInput &in)
{
    BatchLines out;
    if (const QString t = unreadable_text(QStringLiteral("送审时间"), in.date_text, in.fee_text); !t.isEmpty()) {
        out.text = t + QStringLiteral("\r\n");
        out.failed = int(numbers.size());
        return out;
    }
    const ReviewMove m = submission_move(db, in, true);
    for (const QString &number : numbers) {
        // Each manuscript on its own: a failed one leaves the others saved.
        const Outcome written = write_rows(db, {number}, m, false);
        const bool ok = written.ok;
        // A refusal says why, after the line's word.
        out.text += number + (ok ? review_texts::kLineSaved : review_texts::kLineFailed)
                  + (written.refusal ? QStringLiteral("：") + written.message : QString()) + QStringLiteral("\r\n");
        if (ok)
            out.saved_numbers << number;
        ok ? ++out.saved : ++out.failed;
    }
    return out;
}

// --- conclusion --------------------------------------------------------------

QString status_after_result(const QString &result)
{
    // The conclusion's row: a passed or failed review is concluded, one to
    // revise goes back to wait for review.
    const QStringList &to = move_rule(MoveKind::Conclude).to;
    return result == review_texts::kResubmit ? to.value(1) : to.value(0);
}

static ReviewMove conclusion_move(const QSqlDatabase &db, const ConclusionInput &in)
{
    return ReviewMove{MoveKind::Conclude, status_after_result(in.result),
                      // The result leads the move: typed afresh, it is set also when hidden.
                      unmasked_values(
                          {
                              {QStringLiteral("审结时间"), date_value(db, in.date_text)},
                              {QStringLiteral("审稿结果"), in.result},
                              {QStringLiteral("审稿意见"), in.opinion},
                          },
                          {QStringLiteral("审稿结果")}),
                      in.fee_text, in.reference_fee, false, &in.seen};
}

StageResult save_conclusion(const QSqlDatabase &db, const QString &number, const ConclusionInput &in)
{
    if (const QString t = unreadable_text(QStringLiteral("审结时间"), in.date_text, in.fee_text); !t.isEmpty())
        return refused(t);
    if (in.result.isEmpty())
        return refused(review_texts::kNeedResult);
    return one_row(db, number, conclusion_move(db, in), review_texts::kSaved);
}

StageResult save_conclusion_batch(const QSqlDatabase &db, const QStringList &numbers, const ConclusionInput &in)
{
    if (const QString t = unreadable_text(QStringLiteral("审结时间"), in.date_text, in.fee_text); !t.isEmpty())
        return refused(t);
    if (in.result.isEmpty())
        return refused(review_texts::kNeedResult);
    return all_rows(db, numbers, conclusion_move(db, in), review_texts::kBatchConcluded);
}

// --- scheduling --------------------------------------------------------------

static ReviewMove schedule_move(const ScheduleInput &in, ColumnValues sets, bool keep_blank_issue = false)
{
    sets << qMakePair(QStringLiteral("安排刊期"), QVariant(in.issue))
         << qMakePair(QStringLiteral("安排页码"), QVariant(in.pages));
    // Hidden columns keep their stored values, but the issue the move needs
    // (unless a stored one stays, left blank in the batch).
    sets = unmasked_values(sets, keep_blank_issue ? QStringList{} : QStringList{QStringLiteral("安排刊期")});
    return ReviewMove{
        MoveKind::Schedule, move_target(MoveKind::Schedule), sets, in.fee_text, in.reference_fee, false, &in.seen};
}

StageResult save_schedule(const QSqlDatabase &db, const QString &number, const ScheduleInput &in)
{
    if (const QString t = unreadable_text(QStringLiteral(""), QString(), in.fee_text); !t.isEmpty())
        return refused(t);
    if (in.issue.isEmpty())
        return refused(review_texts::kNeedIssue);
    ColumnValues sets;
    if (in.journal != in.journal_at_open)
        sets << qMakePair(QStringLiteral("发表刊物"), QVariant(in.journal));
    if (in.contact != in.contact_at_open)
        sets << qMakePair(QStringLiteral("期刊联系人"), QVariant(in.contact));
    return one_row(db, number, schedule_move(in, sets), review_texts::kSaved);
}

StageResult save_schedule_batch(const QSqlDatabase &db, const QStringList &numbers, const ScheduleInput &in)
{
    if (const QString t = unreadable_text(QStringLiteral(""), QString(), in.fee_text); !t.isEmpty())
        return refused(t);
    const bool keep_stored = in.issue.isEmpty() && is_column_masked(QStringLiteral("安排刊期"));
    if (in.issue.isEmpty() && !keep_stored)
        return refused(review_texts::kNeedIssue);
    if (keep_stored) {
        // He cannot see the stored issues: blank keeps each one, and only a
        // manuscript that has none needs one typed.
        QStringList without;
        for (const QString &number : numbers) {
            Sql q(db);
            if (!q.exec(QStringLiteral("SELECT [安排刊期] FROM [文章信息表] WHERE [文章编号] = ?"), {number})) {
                StageResult failed;
                static_cast<Outcome &>(failed) = Outcome::failure(q.error_text());
                return failed;
            }
            if (q.next() && q.value(0).toString().trimmed().isEmpty())
                without << number;
        }
        if (!without.isEmpty())
            return refused(review_texts::kNeedIssueFor + without.join(QStringLiteral("，")));
    }
    return all_rows(db, numbers, schedule_move(in, {}, keep_stored), review_texts::kBatchScheduled);
}

// --- check-info text ---------------------------------------------------------

QString check_info_text(const QSqlDatabase &db, const QString &number)
{
    struct Line {
        const char16_t *label;
        const char16_t *column;
        bool amount;
    };
    static const Line lines[] = {
        {u"作者姓名：", u"作者姓名", false},    {u"作者单位：", u"作者单位", false},
        {u"寄刊地址：", u"寄刊地址", false},    {u"邮政编码：", u"邮政编码", false},
        {u"联系电话：", u"联系电话", false},    {u"收刊人：", u"收刊人", false},
        {u"文章标题：", u"文章标题", false},    {u"发表刊物：", u"发表刊物", false},
        {u"文章字符数：", u"总字符数", false},  {u"应缴版费：", u"版费合计", true},
        {u"应缴代写费：", u"代写费合计", true}, {u"应缴款合计：", u"应收款合计", true},
        {u"备注：", u"文章备注", false},
    };
    QStringList columns;
    for (const Line &l : lines)
        columns << quote_identifier(QString::fromUtf16(l.column));
    Sql q(db);
    const bool read =
        q.exec(QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?").arg(columns.join(QLatin1Char(','))),
               {number});
    const bool found = read && q.next();
    QStringList out;
    int i = 0;
    for (const Line &l : lines) {
        const QString column = QString::fromUtf16(l.column);
        const QVariant v = found ? q.value(i) : QVariant();
        ++i;
        QString value;
        if (is_column_masked(column))
            value = kMaskedText;
        else if (l.amount)
            value = money_text(v.toDouble()) + QStringLiteral("元");
        else if (column == QStringLiteral("总字符数"))
            value = v.isNull() ? QString() : money_text(v.toDouble());
        else
            value = v.toString();
        out << QString::fromUtf16(l.label) + value;
    }
    return out.join(QStringLiteral("\r\n"));
}

} // namespace manudesk
