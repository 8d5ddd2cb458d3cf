#pragma once
// Review stage logic: the check-info text, submission for review, the review
// conclusion and the issue and page scheduling, singly and in batches. Plain
// functions over the database; the dialogs only read boxes and show texts.

#include "stages/stage_result.h"

#include "engine/columns.h"
#include "engine/rows.h"
#include "engine/stored_state.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace manudesk {

namespace review_texts {
inline const QString kSaved = QStringLiteral("已保存数据！");
inline const QString kSaveFailed = QStringLiteral("数据保存失败！");
inline const QString kNeedDate = QStringLiteral("请填写送审时间！");
inline const QString kNeedReviewer = QStringLiteral("请填写审稿人！");
inline const QString kNeedResult = QStringLiteral("请选择审稿结果！");
inline const QString kNeedIssue = QStringLiteral("请填写安排刊期！");
// The batch's issue box of a user the issue is hidden from, left blank.
inline const QString kKeepsStoredIssue = QStringLiteral("留空则各稿件保留已安排的刊期");
inline const QString kNeedIssueFor = QStringLiteral("以下稿件尚未安排刊期，请填写安排刊期：");
inline const QString kBatchConcluded = QStringLiteral("已成功批量保存文章审结信息！");
inline const QString kBatchScheduled = QStringLiteral("已成功批量保存文章刊期安排信息！");
inline const QString kLineSaved = QStringLiteral("保存成功");
inline const QString kLineFailed = QStringLiteral("数据保存失败");
inline const QString kResubmit = QStringLiteral("修改后复审");
} // namespace review_texts

// What the review dialogs show of one manuscript.
struct ReviewArticle {
    QString number;
    QString title;
    QString author;
    QString referrer;    // 推荐人
    QString journal;     // 发表刊物
    QString contact;     // 期刊联系人
    QString reviewer;    // 审稿人
    QString submitted;   // 送审时间 as dialog text, empty when unset
    QString result;      // 审稿结果
    QString opinion;     // 审稿意见
    QString issue;       // 安排刊期
    QString pages;       // 安排页码
    double page_fee = 0; // 应交版面费: the reference fee
};

const Columns<ReviewArticle> &review_article_columns();
Fetched<ReviewArticle> load_review_article(const QSqlDatabase &db, const QString &number);

// Sets the given columns of one manuscript (in one statement); a number
// without a row is a failure.
Outcome update_article_row(const QSqlDatabase &db, const QString &number, const RowValues &values);

// A fee box against the reference fee: empty or no number reads as 0; the
// box's fee when it differs by more than the money tolerance, else none.
std::optional<double> changed_page_fee(const QString &fee_text, double reference_fee);
// The fee box of a user who may not see the fee: a typed fee, none when empty.
std::optional<double> typed_page_fee(const QString &fee_text);

// --- submission --------------------------------------------------------------

struct SubmissionInput {
    QString journal;
    QString contact;
    QString date_text;
    QString reviewer;
    QString fee_text;
    double reference_fee = 0;
    // Each manuscript as the dialog read it (or its own last save left it):
    // the save moves it only while it is still that manuscript, there.
    ArticlesSeen seen = {};
};

// 送审登记: refuses an empty (or unreadable) date and an empty reviewer.
StageResult save_submission(const QSqlDatabase &db, const QString &number, const SubmissionInput &in);

// 批量送审: nothing refused; one line per manuscript, "保存成功" or
// "数据保存失败", each manuscript saved (with its recomputation) on its own.
struct BatchLines {
    QString text; // lines joined with "\r\n" after each
    int saved = 0;
    int failed = 0;
    QStringList saved_numbers;
};
BatchLines save_submission_batch(const QSqlDatabase &db, const QStringList &numbers, const SubmissionInput &in);

// --- conclusion --------------------------------------------------------------

struct ConclusionInput {
    QString date_text; // 审结时间; empty stores NULL
    QString result;
    QString opinion;
    QString fee_text;
    double reference_fee = 0;
    // Each manuscript as the dialog read it (or its own last save left it):
    // the save moves it only while it is still that manuscript, there.
    ArticlesSeen seen = {};
};

// The status a result leads to: "待审稿件" for "修改后复审", else "审结稿件".
QString status_after_result(const QString &result);

StageResult save_conclusion(const QSqlDatabase &db, const QString &number, const ConclusionInput &in);
// Every manuscript in one unit of work: all saved or none.
StageResult save_conclusion_batch(const QSqlDatabase &db, const QStringList &numbers, const ConclusionInput &in);

// --- issue and page scheduling -----------------------------------------------

struct ScheduleInput {
    QString journal;
    QString contact;
    QString journal_at_open;
    QString contact_at_open;
    QString issue;
    QString pages;
    QString fee_text;
    double reference_fee = 0;
    // Each manuscript as the dialog read it (or its own last save left it):
    // the save moves it only while it is still that manuscript, there.
    ArticlesSeen seen = {};
};

// 刊期排版登记: writes the journal and contact only when they were changed.
StageResult save_schedule(const QSqlDatabase &db, const QString &number, const ScheduleInput &in);
// 批量刊期排版登记: issue, pages, fee and status; journal and contact stay.
// A user the issue is hidden from may leave it blank: each manuscript keeps
// its stored issue, and only manuscripts without one refuse the batch.
StageResult save_schedule_batch(const QSqlDatabase &db, const QStringList &numbers, const ScheduleInput &in);

// --- check-info text ---------------------------------------------------------

// The 13 lines of a manuscript's check information joined with "\r\n";
// hidden columns show "***". A number without a row (or a failed read) gives
// empty values.
QString check_info_text(const QSqlDatabase &db, const QString &number);

} // namespace manudesk
