/*
 * Turns the boxes of six review forms into save inputs, runs the saves and reports how they ended.
 * The base constructor reads the manuscripts' seen state and the first manuscript. If that
 * succeeds, a derived constructor fills the boxes, masks what the user may not see, adds the save
 * button and, in a single dialog, registers the stored columns on show. A commit then checks the
 * typed boxes, gathers the input with seen_ inside, saves, and brings seen_ up to date. Masking
 * has to follow filling, and anything that touches boxes needs ready_, since they stay null
 * without it.
 */
#include "stages/review_dialogs.h"

#include "stages/review.h"
#include "stages/stage_widgets.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Adding the box to this layout makes the wrapper its parent, whatever parent it was created with.
// The stretch of 1 gives the box the spare width and leaves the unit label at its own size.
QWidget *with_unit(QWidget *box, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box, 1);
    l->addWidget(new QLabel(QStringLiteral("元"), w));
    return w;
}

// Handed to the contact lists as a function, so the query runs when a list asks for its values and
// not while the form is built.
QStringList contact_values()
{
    return distinct_column_values(SharedDatabase::db(), QStringLiteral("文章信息表"), QStringLiteral("期刊联系人"));
}

} // namespace

ReviewStageDialog::ReviewStageDialog(const QString &title, const QStringList &numbers, bool single, QWidget *parent)
    : StageDialog(title, parent)
    , single_(single)
    , numbers_(numbers)
{
    // The order of the tests matters: first() may not be called on an empty list. Only the first
    // number is tested for text, as it is the one read into article_.
    ready_ = ready_ && !numbers_.isEmpty() && !numbers_.first().isEmpty();
    // Read before open_article, so on opening seen_ is never newer than the values in the boxes.
    // The other way round, a change stored between the two reads would count as seen although the
    // form shows the older data.
    if (ready_)
        seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    // A refusal closes the dialog as a save does; a failed write keeps the entries.
    set_rule({Close::Accept, Close::Reject, Close::Stay, Tell::Information, Tell::Information, Tell::Information});
    layout_ = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout_->addLayout(form_);
    if (ready_)
        open_article();
    // Tested again because open_article clears ready_ when its read fails.
    if (ready_ && single_)
        add_article_labels();
}

// The number is shown as it is; the other three texts pass through masked_text under their column
// names, so a hidden column does not leak through a label.
void ReviewStageDialog::add_article_labels()
{
    const ReviewArticle &a = article_;
    form_->addRow(QStringLiteral("文章编号："), make_label(QStringLiteral("标签_文章编号"), numbers_.first(), this));
    form_->addRow(QStringLiteral("作者姓名："),
                  make_label(QStringLiteral("标签_作者姓名"), masked_text(QStringLiteral("作者姓名"), a.author), this));
    form_->addRow(QStringLiteral("文章标题："),
                  make_label(QStringLiteral("标签_文章标题"), masked_text(QStringLiteral("文章标题"), a.title), this));
    form_->addRow(QStringLiteral("推荐人："),
                  make_label(QStringLiteral("标签_推荐人"), masked_text(QStringLiteral("推荐人"), a.referrer), this));
}

void ReviewStageDialog::open_article()
{
    const std::optional<ReviewArticle> read =
        shown_read(this, load_review_article(SharedDatabase::db(), numbers_.first()));
    if (!read) {
        // A form from a failed read never opens.
        ready_ = false;
        // article_ keeps its empty defaults and the reference fee stays 0. The derived
        // constructors see ready_ false and build no boxes.
        return;
    }
    article_ = *read;
    // In a batch this is the first manuscript's fee, and fee_input hands that one value to the
    // save for the whole list.
    reference_fee_ = article_.page_fee;
}

// Returns the box but does not store it: the caller must assign it to fee_, which boxes_readable,
// fee_input and show_fee use. It does set fee_masked_ itself. The stored fee is filled in first,
// so that masking has the last word on what the box shows.
QLineEdit *ReviewStageDialog::add_fee_row(QFormLayout *form)
{
    QLineEdit *fee = make_edit(QStringLiteral("编辑框_应交版面费"), this);
    fee->setValidator(new TypedValidator(TypedKind::Amount, fee));
    fee->setText(money_text(reference_fee_));
    // A user who may not see the fee may still set it: the box shows nothing
    // stored, a typed fee is saved and an empty box keeps the stored one.
    fee_masked_ = make_write_only(fee, QStringLiteral("应交版面费"), true);
    form->addRow(QStringLiteral("应交版面费："), with_unit(fee, this));
    return fee;
}

// Appends to the outer layout below the form rows, so it is called after every other widget has
// been added; the batch submission's result box goes in before it.
void ReviewStageDialog::end_form(const QString &note_name, const QString &note)
{
    if (!note.isEmpty())
        layout_->addWidget(make_label(note_name, note, this));
    add_save_button(layout_);
}

// The fee box is added to whatever the caller lists, so callers name only their other typed boxes.
// Boxes under a mask are filtered out first, as their content is not the user's typing.
bool ReviewStageDialog::boxes_readable(const QList<TypedBox> &boxes)
{
    if (typed_boxes_readable(
            this, unmasked_boxes(boxes + QList<TypedBox>{{fee_, QStringLiteral("应交版面费"), TypedKind::Amount}})))
        return true;
    // The message was already shown, hence the empty text. Stay has to be given explicitly,
    // because the rule set in the constructor closes the dialog on a refusal.
    finish(Outcome::refused({}), Close::Stay);
    return false;
}

// Ends a save in one of three ways: a conflict offers the stored data and keeps the dialog open, a
// success renews seen_, and any other failure only gets reported. An empty `close` leaves the
// choice to the rule set in the constructor.
void ReviewStageDialog::finish_move(const StageResult &r, const QString &status, std::optional<Close> close)
{
    if (r.conflict) {
        // Never a dead end: the typing stays and the next save goes through.
        if (ask_load_latest(this, r.message, windowTitle()))
            load_latest();
        finish(Outcome::refused({}), Close::Stay);
        return;
    }
    // Must come before finish, which may close the dialog. Without it seen_ would still describe
    // the manuscripts as they were before this dialog's own save.
    if (r.ok) {
        seen_.moved(numbers_, status);
        read_shown();
    }
    finish(r, close);
}

// Called last in the single dialogs' constructors. The columns are remembered because read_shown
// runs again after each successful save and each reload.
void ReviewStageDialog::keep_shown(const QStringList &columns)
{
    shown_columns_ = columns;
    read_shown();
}

// Replaces the entry for the one manuscript with the row as stored now. A batch leaves at once,
// since its boxes show only the first manuscript and say nothing about the others' values.
void ReviewStageDialog::read_shown()
{
    if (shown_columns_.isEmpty() || !single_)
        return;
    const Fetched<Row> row = read_row(SharedDatabase::db(), QStringLiteral("文章信息表"), numbers_.first(),
                                      shown_columns_, QStringLiteral("文章编号"));
    // Unread, the save writes as before and the move's checks still hold.
    if (row.has_value())
        seen_.shown.insert(numbers_.first(), *row);
}

void ReviewStageDialog::load_latest()
{
    const Fetched<ReviewArticle> latest = load_review_article(SharedDatabase::db(), numbers_.first());
    // A read without a value leaves the boxes, article_ and the reference fee untouched. Only a
    // real error is told; a missing value without one ends quietly.
    if (!latest.has_value()) {
        if (!latest.ok())
            Dialogs::warning(this, latest.error);
        return;
    }
    const ReviewArticle seen = article_;
    // The first fill shows the manuscript as it was last loaded, the second as it is stored now,
    // which separates untouched boxes from typed ones. If the contact opened as A and is now
    // stored as C, an untouched box turns to C, while a typed B stays B.
    refill_keeping_typing(
        shown_boxes(), [&] { show_article(seen); }, [&] { show_article(*latest); });
    // Replaced only after the refill, which still needs the old values. The scheduling also takes
    // its at-open journal and contact from here.
    article_ = *latest;
    // Has to follow the fee box. If the fee opened as 800 and is now 1000, an untouched box shows
    // 1000; against a reference of 800 it would count as a fee the user changed.
    reference_fee_ = article_.page_fee;
    read_shown();
}

void ReviewStageDialog::show_fee(const ReviewArticle &a)
{
    if (!fee_masked_)
        fee_->setText(money_text(a.page_fee));
}

// --- submission --------------------------------------------------------------

SubmissionForm::SubmissionForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent)
    : ReviewStageDialog(title, numbers, single, parent)
{
    // Passes the address and not a copy, so the tracking sees seen_ as later saves change it. This
    // runs even when the dialog is not ready.
    track_moves(MoveKind::Submit, &seen_);
}

// The caller sets reviewer_ first and passes the widget holding it, because one dialog offers
// suggestions and the other a plain box. Only the journal and the fee are filled here; contact,
// date and reviewer texts are up to the caller.
void SubmissionForm::build_form(const QString &journal_label, QWidget *reviewer_row)
{
    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->set_source([] { return journal_names(SharedDatabase::db()); });
    journal_->setEditText(article_.journal);
    form_->addRow(journal_label, journal_);

    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->combo()->set_source(contact_values);
    form_->addRow(QStringLiteral("期刊联系人："), contact_);

    date_ = new DateBox(QStringLiteral("编辑框_送审时间"), QStringLiteral("日期框_送审时间"), this);
    form_->addRow(QStringLiteral("送审时间："), date_);
    form_->addRow(QStringLiteral("审稿人："), reviewer_row);
    fee_ = add_fee_row(form_);
}

// An empty return means the user has already been told, so the commits just stop. Texts go through
// unmasked_text, which keeps mask handling out of the save functions.
std::optional<SubmissionInput> SubmissionForm::input()
{
    if (!boxes_readable({{date_->edit(), QStringLiteral("送审时间"), TypedKind::Date}}))
        return std::nullopt;
    auto in = fee_input<SubmissionInput>();
    in.journal = unmasked_text(journal_);
    in.contact = unmasked_text(contact_);
    in.date_text = unmasked_text(date_);
    in.reviewer = unmasked_text(reviewer_);
    return in;
}

SubmissionDialog::SubmissionDialog(const QStringList &numbers, QWidget *parent)
    : SubmissionForm(review_dialog_titles::kSubmission, numbers, true, parent)
{
    if (!ready_)
        return;
    auto *reviewer_pick = new SuggestField(QStringLiteral("编辑框_审稿人"), QStringLiteral("组合框_审稿人"), this);
    reviewer_pick->combo()->set_source([] {
        return distinct_column_values(SharedDatabase::db(), QStringLiteral("文章信息表"), QStringLiteral("审稿人"));
    });
    reviewer_ = reviewer_pick->edit();
    build_form(QStringLiteral("发表刊物："), reviewer_pick);

    contact_->edit()->setText(article_.contact);
    reviewer_->setText(article_.reviewer);
    // Nothing stored means today is proposed; a stored date is shown unchanged, so registering
    // again does not silently move it.
    date_->set_text(article_.submitted.isEmpty() ? today_text() : article_.submitted);
    // Hidden from the user: every box of the submission is his to enter (a
    // stored value stays when left blank, a box over nothing is an ordinary box).
    make_write_only(journal_, QStringLiteral("发表刊物"), !article_.journal.isEmpty());
    make_write_only(contact_, QStringLiteral("期刊联系人"), !article_.contact.isEmpty());
    // Judged by the stored date and not by the box, which may hold the proposed today. With
    // nothing stored, that proposal stays visible and editable even for a user the column is
    // hidden from.
    make_write_only(date_, QStringLiteral("送审时间"), !article_.submitted.isEmpty());
    make_write_only(reviewer_pick, QStringLiteral("审稿人"), !article_.reviewer.isEmpty());
    end_form(QStringLiteral("标签9"), QStringLiteral("如果是重新安排审稿，直接修改相应信息后保存即可"));
    // These five columns match the boxes in show_article and shown_boxes. A column added to one of
    // the three belongs in the others too, or a reload and the merge on saving would cover
    // different fields.
    keep_shown({QStringLiteral("发表刊物"), QStringLiteral("期刊联系人"), QStringLiteral("送审时间"),
                QStringLiteral("审稿人"), QStringLiteral("应交版面费")});
}

// Repeats the constructor's fill, including the fallback to today, so showing the opened
// manuscript again gives each box what it started with. The test is on the column: a hidden
// column's box is skipped even where it is an ordinary, empty one.
void SubmissionDialog::show_article(const ReviewArticle &a)
{
    if (!is_column_masked(QStringLiteral("发表刊物")))
        journal_->setEditText(a.journal);
    if (!is_column_masked(QStringLiteral("期刊联系人")))
        contact_->edit()->setText(a.contact);
    if (!is_column_masked(QStringLiteral("审稿人")))
        reviewer_->setText(a.reviewer);
    if (!is_column_masked(QStringLiteral("送审时间")))
        date_->set_text(a.submitted.isEmpty() ? today_text() : a.submitted);
    show_fee(a);
}

// Lists the inner line edits, not the combined widgets around them, as those hold the typed text.
QList<QWidget *> SubmissionDialog::shown_boxes() const
{
    return {journal_->lineEdit(), contact_->edit(), reviewer_, date_->edit(), fee_};
}

void SubmissionDialog::commit()
{
    if (const std::optional<SubmissionInput> in = input())
        finish_move(save_submission(SharedDatabase::db(), numbers_.first(), *in), move_target(MoveKind::Submit));
}

BatchSubmissionDialog::BatchSubmissionDialog(const QStringList &numbers, QWidget *parent)
    : SubmissionForm(review_dialog_titles::kBatchSubmission, numbers, false, parent)
{
    if (!ready_)
        return;
    reviewer_ = make_edit(QStringLiteral("编辑框_审稿人"), this);
    build_form(QStringLiteral("拟发刊物："), reviewer_);

    date_->set_text(today_text());
    // The journal shown is the first manuscript's: masked, left blank each
    // keeps its own. Date, contact and reviewer start as the batch's own input.
    make_write_only(journal_, QStringLiteral("发表刊物"), !article_.journal.isEmpty());
    make_write_only(contact_, QStringLiteral("期刊联系人"), false);
    result_ = new QPlainTextEdit(this);
    result_->setObjectName(QStringLiteral("编辑框_结果"));
    result_->setReadOnly(true);
    layout_->addWidget(result_);
    end_form();
}

// Does not go through finish_move, because the manuscripts can end differently. With three numbers
// and one failure, seen_ moves for the two saved ones only, the result counts as a failure and the
// dialog stays open for another try.
void BatchSubmissionDialog::commit()
{
    const std::optional<SubmissionInput> in = input();
    if (!in)
        return;
    const BatchLines lines = save_submission_batch(SharedDatabase::db(), numbers_, *in);
    // Saving again runs the batch again: from where this save left each manuscript.
    seen_.moved(lines.saved_numbers, move_target(MoveKind::Submit));
    // Lines pile up over repeated saves, so the outcome of an earlier run stays readable above the
    // new one.
    result_buffer_ += lines.text;
    result_->setPlainText(result_buffer_);
    // The lines tell each manuscript's outcome: nothing more to say.
    finish(lines.failed == 0 ? Outcome::success() : Outcome::failure({}), Close::Stay);
}

// --- conclusion --------------------------------------------------------------

ConclusionForm::ConclusionForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent)
    : ReviewStageDialog(title, numbers, single, parent)
{
    track_moves(MoveKind::Conclude, &seen_);
    if (!ready_)
        return;
    const ReviewArticle &a = article_;
    submitted_ = make_edit(QStringLiteral("编辑框_送审时间"), this);
    submitted_->setReadOnly(true);
    submitted_->setText(a.submitted);
    form_->addRow(QStringLiteral("送审时间："), submitted_);
    reviewer_ = make_edit(QStringLiteral("编辑框_审稿人"), this);
    reviewer_->setReadOnly(true);
    reviewer_->setText(a.reviewer);
    form_->addRow(QStringLiteral("审稿人："), reviewer_);
    date_ = new DateBox(QStringLiteral("编辑框_审结时间"), QStringLiteral("日期框_审结时间"), this);
    // Starts at today even when the manuscript was concluded before; the stored conclusion date is
    // not part of what was read.
    date_->set_text(today_text());
    form_->addRow(QStringLiteral("审结时间："), date_);

    auto *result_row = new QWidget(this);
    auto *rl = new QHBoxLayout(result_row);
    rl->setContentsMargins(0, 0, 0, 0);
    // This read-only box holds the result that gets saved; the list beside it is only the way to
    // choose one.
    result_ = make_edit(QStringLiteral("编辑框_审稿结果"), result_row);
    result_->setReadOnly(true);
    result_->setText(a.result);
    result_pick_ = new QComboBox(result_row);
    result_pick_->setObjectName(QStringLiteral("组合框_审稿结果"));
    // Filled before the two are paired: Qt selects the first item when an empty list gets entries,
    // and at this point that selection cannot reach the result box.
    result_pick_->addItems(values::review_results_dialog);
    // The pick list shows what the box holds: nothing while it is empty.
    pair_pick_list(result_pick_, result_);
    rl->addWidget(result_, 1);
    rl->addWidget(result_pick_);
    form_->addRow(QStringLiteral("审稿结果："), result_row);

    opinion_ = new QPlainTextEdit(this);
    opinion_->setObjectName(QStringLiteral("编辑框_审稿意见"));
    opinion_->setPlainText(a.opinion);
    form_->addRow(QStringLiteral("审稿意见："), opinion_);
    fee_ = add_fee_row(form_);
    // Hidden from the user: the conclusion's date (today) is his own, the
    // result and opinion are his to enter (a stored one stays when left
    // blank); what the dialog only shows is masked and stays as stored.
    mask_stored_box(submitted_, QStringLiteral("送审时间"), !a.submitted.isEmpty());
    mask_stored_box(reviewer_, QStringLiteral("审稿人"), !a.reviewer.isEmpty());
    // Passes true even when no result is stored, unlike the opinion below, which becomes
    // write-only only over stored text.
    make_write_only(result_, QStringLiteral("审稿结果"), true);
    make_write_only(opinion_, QStringLiteral("审稿意见"), !a.opinion.isEmpty());
}

void ConclusionForm::commit()
{
    if (!boxes_readable({{date_->edit(), QStringLiteral("审结时间"), TypedKind::Date}}))
        return;
    auto in = fee_input<ConclusionInput>();
    in.date_text = unmasked_text(date_);
    // Taken straight from the box, so a result left blank arrives as empty text, which the
    // no_result test below relies on.
    in.result = result_->text();
    in.opinion = unmasked_text(opinion_);
    const StageResult r = single_ ? save_conclusion(SharedDatabase::db(), numbers_.first(), in)
                                  : save_conclusion_batch(SharedDatabase::db(), numbers_, in);
    // Without a result the dialog stays, with the opinion as typed.
    const bool no_result = !r.written && in.result.isEmpty();
    // The target depends on the chosen result, so move_target is not used here: "修改后复审" sends the
    // manuscript back to "待审稿件", any other result to "审结稿件". finish_move applies it only after a
    // successful save.
    finish_move(r, status_after_result(in.result), no_result ? std::optional(Close::Stay) : std::nullopt);
    // Set after finish_move, once its messages are done and the dialog is known to stay open.
    if (no_result)
        result_pick_->setFocus();
}

ConclusionDialog::ConclusionDialog(const QStringList &numbers, QWidget *parent)
    : ConclusionForm(review_dialog_titles::kConclusion, numbers, true, parent)
{
    if (!ready_)
        return;
    end_form({}, QStringLiteral("如重新进行审结登记，直接修改相应项目后保存即可"));
    // Leaves out the submission date and the reviewer: a reload refreshes those two boxes, but
    // this dialog never writes them.
    keep_shown({QStringLiteral("审稿结果"), QStringLiteral("审稿意见"), QStringLiteral("应交版面费")});
}

void ConclusionDialog::show_article(const ReviewArticle &a)
{
    if (!is_column_masked(QStringLiteral("送审时间")))
        submitted_->setText(a.submitted);
    if (!is_column_masked(QStringLiteral("审稿人")))
        reviewer_->setText(a.reviewer);
    if (!is_column_masked(QStringLiteral("审稿结果")))
        result_->setText(a.result);
    if (!is_column_masked(QStringLiteral("审稿意见")))
        opinion_->setPlainText(a.opinion);
    show_fee(a);
}

QList<QWidget *> ConclusionDialog::shown_boxes() const
{
    return {submitted_, reviewer_, result_, opinion_, fee_};
}

BatchConclusionDialog::BatchConclusionDialog(const QStringList &numbers, QWidget *parent)
    : ConclusionForm(review_dialog_titles::kBatchConclusion, numbers, false, parent)
{
    // The base has already built and filled the boxes, so only the note and the button remain. No
    // columns are registered, as the values shown belong to the first manuscript alone.
    if (ready_)
        end_form(QStringLiteral("标签10"), QStringLiteral("当前为批量审结登记模式，请确保所选数据的操作具有一致性。"));
}

// --- scheduling --------------------------------------------------------------

ScheduleForm::ScheduleForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent)
    : ReviewStageDialog(title, numbers, single, parent)
{
    track_moves(MoveKind::Schedule, &seen_);
    if (!ready_)
        return;
    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->setEditText(article_.journal);
    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->edit()->setText(article_.contact);
    form_->addRow(QStringLiteral("发表刊物："), journal_);
    form_->addRow(QStringLiteral("期刊联系人："), contact_);
    // Issue and pages are left empty here. The single dialog keeps them so, even when values are
    // stored; the batch fills them from the first manuscript.
    issue_ = make_edit(QStringLiteral("编辑框_安排刊期"), this);
    pages_ = make_edit(QStringLiteral("编辑框_安排页码"), this);
    form_->addRow(QStringLiteral("安排刊期："), issue_);
    form_->addRow(QStringLiteral("安排页码："), pages_);
    fee_ = add_fee_row(form_);
}

void ScheduleForm::commit()
{
    // Nothing but the fee needs parsing, and boxes_readable adds that box itself; issue and pages
    // are free text.
    if (!boxes_readable({}))
        return;
    auto in = fee_input<ScheduleInput>();
    in.journal = unmasked_text(journal_);
    in.contact = unmasked_text(contact_);
    // The save compares these with the boxes to see whether journal or contact was changed. After
    // a reload article_ is the newer state, so an untouched box still counts as unchanged.
    in.journal_at_open = article_.journal;
    in.contact_at_open = article_.contact;
    in.issue = issue_->text();
    in.pages = unmasked_text(pages_);
    finish_move(single_ ? save_schedule(SharedDatabase::db(), numbers_.first(), in)
                        : save_schedule_batch(SharedDatabase::db(), numbers_, in),
                move_target(MoveKind::Schedule));
}

// Must run after the boxes are filled: for issue and pages the stored value is judged by the text
// in the box. In the single dialog both are still empty at that point, so they remain ordinary
// boxes.
void ScheduleForm::mask_boxes()
{
    // Hidden from the user: the issue the scheduling needs is typed afresh;
    // journal and contact are write-only over a stored value (left blank it
    // stays) and ordinary boxes over nothing.
    make_write_only(journal_, QStringLiteral("发表刊物"), !article_.journal.isEmpty());
    make_write_only(contact_, QStringLiteral("期刊联系人"), !article_.contact.isEmpty());
    make_write_only(issue_, QStringLiteral("安排刊期"), !issue_->text().isEmpty());
    make_write_only(pages_, QStringLiteral("安排页码"), !pages_->text().isEmpty());
}

ScheduleDialog::ScheduleDialog(const QStringList &numbers, QWidget *parent)
    : ScheduleForm(review_dialog_titles::kSchedule, numbers, true, parent)
{
    if (!ready_)
        return;
    journal_->set_source([] { return journal_names(SharedDatabase::db()); });
    contact_->combo()->set_source(contact_values);
    mask_boxes();
    end_form();
    // Issue and pages are absent because this dialog never shows their stored values; a reload
    // therefore leaves what was typed there alone.
    keep_shown({QStringLiteral("发表刊物"), QStringLiteral("期刊联系人"), QStringLiteral("应交版面费")});
}

void ScheduleDialog::show_article(const ReviewArticle &a)
{
    if (!is_column_masked(QStringLiteral("发表刊物")))
        journal_->setEditText(a.journal);
    if (!is_column_masked(QStringLiteral("期刊联系人")))
        contact_->edit()->setText(a.contact);
    show_fee(a);
}

QList<QWidget *> ScheduleDialog::shown_boxes() const
{
    return {journal_->lineEdit(), contact_->edit(), fee_};
}

BatchScheduleDialog::BatchScheduleDialog(const QStringList &numbers, QWidget *parent)
    : ScheduleForm(review_dialog_titles::kBatchSchedule, numbers, false, parent)
{
    if (!ready_)
        return;
    // The batch stores neither: shown for reference only.
    journal_->setEnabled(false);
    // Disabled boxes are still read by commit, but the batch save leaves both columns as they are.
    // That is also why neither list gets a source here.
    contact_->setEnabled(false);
    // The first manuscript's issue and pages are only a proposal, yet left unchanged they go to
    // the save for the whole batch.
    issue_->setText(article_.issue);
    pages_->setText(article_.pages);
    mask_boxes();
    // He cannot see the issues: blank keeps each manuscript's own.
    if (is_column_masked(QStringLiteral("安排刊期"))) {
        // Read after mask_boxes, which may have set a placeholder. An existing text X becomes
        // "X（留空则各稿件保留已安排的刊期）"; without one the hint stands alone.
        const QString mask = issue_->placeholderText();
        issue_->setPlaceholderText(mask.isEmpty() ? review_texts::kKeepsStoredIssue
                                                  : mask + QStringLiteral("（") + review_texts::kKeepsStoredIssue
                                                        + QStringLiteral("）"));
    }
    end_form(QStringLiteral("标签10"), QStringLiteral("当前为批量登记模式，请确保所选数据的操作具有一致性。"));
}

} // namespace manudesk
