#include "stages/review_dialogs.h"

#include "stages/review.h"
#include "stages/stage_widgets.h"

#include "desk/dialogs.h"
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

QWidget *with_unit(QWidget *box, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box, 1);
    l->addWidget(new QLabel(QStringLiteral("元"), w));
    return w;
}

QStringList contact_values()
{
    return distinct_column_values(SharedDatabase::db(), QStringLiteral("文章信息表"), QStringLiteral("期刊联系人"));
}

} // namespace

ReviewStageDialog::ReviewStageDialog(const QString &title, const QStringList &numbers, QWidget *parent)
    : StageDialog(title, parent)
    , numbers_(numbers)
{
    ready_ = ready_ && !numbers_.isEmpty() && !numbers_.first().isEmpty();
    if (ready_)
        seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    // A refusal closes the dialog as a save does; a failed write keeps the entries.
    set_rule({Close::Accept, Close::Reject, Close::Stay, Tell::Information, Tell::Information, Tell::Information});
}

void ReviewStageDialog::add_article_labels(QFormLayout *form, const ReviewArticle &a)
{
    form->addRow(QStringLiteral("文章编号："), make_label(QStringLiteral("标签_文章编号"), numbers_.first(), this));
    form->addRow(QStringLiteral("作者姓名："),
                 make_label(QStringLiteral("标签_作者姓名"), masked_text(QStringLiteral("作者姓名"), a.author), this));
    form->addRow(QStringLiteral("文章标题："),
                 make_label(QStringLiteral("标签_文章标题"), masked_text(QStringLiteral("文章标题"), a.title), this));
    form->addRow(QStringLiteral("推荐人："),
                 make_label(QStringLiteral("标签_推荐人"), masked_text(QStringLiteral("推荐人"), a.referrer), this));
}

QFormLayout *ReviewStageDialog::start_layout()
{
    layout_ = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout_->addLayout(form);
    return form;
}

std::optional<ReviewArticle> ReviewStageDialog::start_form(QFormLayout **form, bool with_labels)
{
    *form = start_layout();
    if (!ready_)
        return std::nullopt;
    const ReviewArticle a = open_article();
    if (!ready_)
        return std::nullopt;
    if (with_labels)
        add_article_labels(*form, a);
    return a;
}

ReviewArticle ReviewStageDialog::open_article()
{
    const std::optional<ReviewArticle> read =
        shown_read(this, load_review_article(SharedDatabase::db(), numbers_.first()));
    if (!read) {
        // A form from a failed read never opens.
        ready_ = false;
        return {};
    }
    const ReviewArticle &a = *read;
    reference_fee_ = a.page_fee;
    return a;
}

QLineEdit *ReviewStageDialog::add_fee_row(QFormLayout *form)
{
    QLineEdit *fee = make_edit(QStringLiteral("编辑框_应交版面费"), this);
    fee->setValidator(new TypedValidator(TypedKind::Amount, fee));
    fee->setText(money_text(reference_fee_));
    // A user who may not see the fee may still set it: the box shows nothing
    // stored, a typed fee is saved and an empty box keeps the stored one.
    fee_masked_ = make_write_only(fee, QStringLiteral("应交版面费"));
    form->addRow(QStringLiteral("应交版面费："), with_unit(fee, this));
    return fee;
}

QString ReviewStageDialog::fee_text() const
{
    return fee_->text();
}

QList<TypedBox> ReviewStageDialog::fee_box() const
{
    return {{fee_, QStringLiteral("应交版面费"), TypedKind::Amount}};
}

// --- submission --------------------------------------------------------------

SubmissionForm::SubmissionForm(const QString &title, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(title, numbers, parent)
{
}

void SubmissionForm::build_form(QFormLayout *form, const ReviewArticle &a, const QString &journal_label,
                                QWidget *reviewer_row)
{
    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->set_source([] { return journal_names(SharedDatabase::db()); });
    journal_->setEditText(a.journal);
    form->addRow(journal_label, journal_);

    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->combo()->set_source(contact_values);
    form->addRow(QStringLiteral("期刊联系人："), contact_);

    date_ = new DateBox(QStringLiteral("编辑框_送审时间"), QStringLiteral("日期框_送审时间"), this);
    form->addRow(QStringLiteral("送审时间："), date_);
    form->addRow(QStringLiteral("审稿人："), reviewer_row);
    fee_ = add_fee_row(form);
}

bool SubmissionForm::boxes_readable()
{
    return typed_boxes_readable(
        this,
        unmasked_boxes(QList<TypedBox>{{date_->edit(), QStringLiteral("送审时间"), TypedKind::Date}} + fee_box()));
}

SubmissionInput SubmissionForm::input() const
{
    SubmissionInput in;
    in.seen = seen_;
    in.journal = unmasked_text(journal_);
    in.contact = unmasked_text(contact_);
    in.date_text = unmasked_text(date_);
    in.reviewer = unmasked_text(reviewer_);
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    return in;
}

SubmissionDialog::SubmissionDialog(const QStringList &numbers, QWidget *parent)
    : SubmissionForm(review_dialog_titles::kSubmission, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, true);
    if (!read)
        return;
    const ReviewArticle &a = *read;
    auto *reviewer_pick = new SuggestField(QStringLiteral("编辑框_审稿人"), QStringLiteral("组合框_审稿人"), this);
    reviewer_pick->combo()->set_source([] {
        return distinct_column_values(SharedDatabase::db(), QStringLiteral("文章信息表"), QStringLiteral("审稿人"));
    });
    reviewer_ = reviewer_pick->edit();
    build_form(form, a, QStringLiteral("发表刊物："), reviewer_pick);

    contact_->edit()->setText(a.contact);
    reviewer_->setText(a.reviewer);
    date_->set_text(a.submitted.isEmpty() ? today_text() : a.submitted);
    // Hidden from the user: what the submission needs is typed afresh, the
    // rest shows the mask and stays as stored.
    mask_stored_box(journal_, QStringLiteral("发表刊物"));
    mask_stored_box(contact_, QStringLiteral("期刊联系人"));
    make_write_only(date_, QStringLiteral("送审时间"));
    make_write_only(reviewer_pick, QStringLiteral("审稿人"));
    layout_->addWidget(
        make_label(QStringLiteral("标签9"), QStringLiteral("如果是重新安排审稿，直接修改相应信息后保存即可"), this));
    add_save_button(layout_);
}

void SubmissionDialog::commit()
{
    if (!boxes_readable())
        return finish(Outcome::refused({}), Close::Stay);
    const StageResult r = save_submission(SharedDatabase::db(), numbers_.first(), input());
    if (r.ok)
        seen_.moved(numbers_, move_target(MoveKind::Submit));
    finish(r);
}

BatchSubmissionDialog::BatchSubmissionDialog(const QStringList &numbers, QWidget *parent)
    : SubmissionForm(review_dialog_titles::kBatchSubmission, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, false);
    if (!read)
        return;
    const ReviewArticle &a = *read;
    reviewer_ = make_edit(QStringLiteral("编辑框_审稿人"), this);
    build_form(form, a, QStringLiteral("拟发刊物："), reviewer_);

    date_->set_text(today_text());
    // The batch needs none of them: a hidden one stays as stored.
    mask_stored_box(journal_, QStringLiteral("发表刊物"));
    mask_stored_box(contact_, QStringLiteral("期刊联系人"));
    mask_stored_box(date_, QStringLiteral("送审时间"));
    mask_stored_box(reviewer_, QStringLiteral("审稿人"));
    result_ = new QPlainTextEdit(this);
    result_->setObjectName(QStringLiteral("编辑框_结果"));
    result_->setReadOnly(true);
    layout_->addWidget(result_);
    add_save_button(layout_);
}

void BatchSubmissionDialog::commit()
{
    if (!boxes_readable())
        return finish(Outcome::refused({}), Close::Stay);
    const BatchLines lines = save_submission_batch(SharedDatabase::db(), numbers_, input());
    // Saving again runs the batch again: from where this save left each manuscript.
    seen_.moved(lines.saved_numbers, move_target(MoveKind::Submit));
    result_buffer_ += lines.text;
    result_->setPlainText(result_buffer_);
    // The lines tell each manuscript's outcome: nothing more to say.
    finish(lines.failed == 0 ? Outcome::success() : Outcome::failure({}), Close::Stay);
}

// --- conclusion --------------------------------------------------------------

ConclusionForm::ConclusionForm(const QString &title, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(title, numbers, parent)
{
}

void ConclusionForm::build_form(QFormLayout *form, const ReviewArticle &a)
{
    submitted_ = make_edit(QStringLiteral("编辑框_送审时间"), this);
    submitted_->setReadOnly(true);
    submitted_->setText(a.submitted);
    form->addRow(QStringLiteral("送审时间："), submitted_);
    reviewer_ = make_edit(QStringLiteral("编辑框_审稿人"), this);
    reviewer_->setReadOnly(true);
    reviewer_->setText(a.reviewer);
    form->addRow(QStringLiteral("审稿人："), reviewer_);
    date_ = new DateBox(QStringLiteral("编辑框_审结时间"), QStringLiteral("日期框_审结时间"), this);
    date_->set_text(today_text());
    form->addRow(QStringLiteral("审结时间："), date_);

    auto *result_row = new QWidget(this);
    auto *rl = new QHBoxLayout(result_row);
    rl->setContentsMargins(0, 0, 0, 0);
    result_ = make_edit(QStringLiteral("编辑框_审稿结果"), result_row);
    result_->setReadOnly(true);
    result_->setText(a.result);
    result_pick_ = new QComboBox(result_row);
    result_pick_->setObjectName(QStringLiteral("组合框_审稿结果"));
    result_pick_->addItems(values::review_results_dialog);
    // The pick list shows what the box holds: nothing while it is empty.
    pair_pick_list(result_pick_, result_);
    rl->addWidget(result_, 1);
    rl->addWidget(result_pick_);
    form->addRow(QStringLiteral("审稿结果："), result_row);

    opinion_ = new QPlainTextEdit(this);
    opinion_->setObjectName(QStringLiteral("编辑框_审稿意见"));
    opinion_->setPlainText(a.opinion);
    form->addRow(QStringLiteral("审稿意见："), opinion_);
    fee_ = add_fee_row(form);
    // Hidden from the user: the result the conclusion needs is picked afresh,
    // the rest shows the mask and stays as stored.
    mask_stored_box(submitted_, QStringLiteral("送审时间"));
    mask_stored_box(reviewer_, QStringLiteral("审稿人"));
    mask_stored_box(date_, QStringLiteral("审结时间"));
    make_write_only(result_, QStringLiteral("审稿结果"));
    mask_stored_box(opinion_, QStringLiteral("审稿意见"));
}

void ConclusionForm::commit()
{
    if (!typed_boxes_readable(
            this,
            unmasked_boxes(QList<TypedBox>{{date_->edit(), QStringLiteral("审结时间"), TypedKind::Date}} + fee_box())))
        return finish(Outcome::refused({}), Close::Stay);
    ConclusionInput in;
    in.seen = seen_;
    in.date_text = unmasked_text(date_);
    in.result = result_->text();
    in.opinion = unmasked_text(opinion_);
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    const StageResult r = write(in);
    if (r.ok)
        seen_.moved(numbers_, status_after_result(in.result));
    // Without a result the dialog stays, with the opinion as typed.
    if (!r.written && in.result.isEmpty()) {
        finish(r, Close::Stay);
        result_pick_->setFocus();
        return;
    }
    finish(r);
}

ConclusionDialog::ConclusionDialog(const QStringList &numbers, QWidget *parent)
    : ConclusionForm(review_dialog_titles::kConclusion, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, true);
    if (!read)
        return;
    const ReviewArticle &a = *read;
    build_form(form, a);
    layout_->addWidget(new QLabel(QStringLiteral("如重新进行审结登记，直接修改相应项目后保存即可"), this));
    add_save_button(layout_);
}

StageResult ConclusionDialog::write(const ConclusionInput &in)
{
    return save_conclusion(SharedDatabase::db(), numbers_.first(), in);
}

BatchConclusionDialog::BatchConclusionDialog(const QStringList &numbers, QWidget *parent)
    : ConclusionForm(review_dialog_titles::kBatchConclusion, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, false);
    if (!read)
        return;
    build_form(form, *read);
    layout_->addWidget(make_label(QStringLiteral("标签10"),
                                  QStringLiteral("当前为批量审结登记模式，请确保所选数据的操作具有一致性。"), this));
    add_save_button(layout_);
}

StageResult BatchConclusionDialog::write(const ConclusionInput &in)
{
    return save_conclusion_batch(SharedDatabase::db(), numbers_, in);
}

// --- scheduling --------------------------------------------------------------

ScheduleForm::ScheduleForm(const QString &title, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(title, numbers, parent)
{
}

void ScheduleForm::build_form(QFormLayout *form, const ReviewArticle &a)
{
    journal_at_open_ = a.journal;
    contact_at_open_ = a.contact;
    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->setEditText(a.journal);
    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->edit()->setText(a.contact);
    form->addRow(QStringLiteral("发表刊物："), journal_);
    form->addRow(QStringLiteral("期刊联系人："), contact_);
    issue_ = make_edit(QStringLiteral("编辑框_安排刊期"), this);
    pages_ = make_edit(QStringLiteral("编辑框_安排页码"), this);
    form->addRow(QStringLiteral("安排刊期："), issue_);
    form->addRow(QStringLiteral("安排页码："), pages_);
    fee_ = add_fee_row(form);
}

void ScheduleForm::commit()
{
    if (!typed_boxes_readable(this, fee_box()))
        return finish(Outcome::refused({}), Close::Stay);
    ScheduleInput in;
    in.seen = seen_;
    in.journal = unmasked_text(journal_);
    in.contact = unmasked_text(contact_);
    in.journal_at_open = journal_at_open_;
    in.contact_at_open = contact_at_open_;
    in.issue = issue_->text();
    in.pages = unmasked_text(pages_);
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    const StageResult r = write(in);
    if (r.ok)
        seen_.moved(numbers_, move_target(MoveKind::Schedule));
    finish(r);
}

ScheduleDialog::ScheduleDialog(const QStringList &numbers, QWidget *parent)
    : ScheduleForm(review_dialog_titles::kSchedule, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, true);
    if (!read)
        return;
    const ReviewArticle &a = *read;
    build_form(form, a);
    journal_->set_source([] { return journal_names(SharedDatabase::db()); });
    contact_->combo()->set_source(contact_values);
    mask_boxes();
    add_save_button(layout_);
}

void ScheduleForm::mask_boxes()
{
    // Hidden from the user: the issue the scheduling needs is typed afresh,
    // the rest shows the mask and stays as stored.
    mask_stored_box(journal_, QStringLiteral("发表刊物"));
    mask_stored_box(contact_, QStringLiteral("期刊联系人"));
    make_write_only(issue_, QStringLiteral("安排刊期"));
    mask_stored_box(pages_, QStringLiteral("安排页码"));
}

StageResult ScheduleDialog::write(const ScheduleInput &in)
{
    return save_schedule(SharedDatabase::db(), numbers_.first(), in);
}

BatchScheduleDialog::BatchScheduleDialog(const QStringList &numbers, QWidget *parent)
    : ScheduleForm(review_dialog_titles::kBatchSchedule, numbers, parent)
{
    QFormLayout *form = nullptr;
    const std::optional<ReviewArticle> read = start_form(&form, false);
    if (!read)
        return;
    const ReviewArticle &a = *read;
    build_form(form, a);
    // The batch stores neither: shown for reference only.
    journal_->setEnabled(false);
    contact_->setEnabled(false);
    issue_->setText(a.issue);
    pages_->setText(a.pages);
    mask_boxes();
    layout_->addWidget(make_label(QStringLiteral("标签10"),
                                  QStringLiteral("当前为批量登记模式，请确保所选数据的操作具有一致性。"), this));
    add_save_button(layout_);
}

StageResult BatchScheduleDialog::write(const ScheduleInput &in)
{
    return save_schedule_batch(SharedDatabase::db(), numbers_, in);
}

} // namespace manudesk
