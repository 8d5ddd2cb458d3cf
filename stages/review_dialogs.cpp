#include "stages/review_dialogs.h"

#include "stages/review.h"
#include "stages/review_fields.h"

#include "core/db.h"
#include "core/stored_state.h"
#include "core/dialogs.h"
#include "core/shown_reads.h"
#include "core/typed_boxes.h"
#include "core/typed_values.h"
#include "core/money.h"
#include "core/rights.h"
#include "core/schema.h"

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

ReviewStageDialog::ReviewStageDialog(bool batch, const QStringList &numbers, QWidget *parent)
    : QDialog(parent)
    , batch_(batch)
    , numbers_(numbers)
{
    ready_ = SharedDatabase::ensure_open() && !numbers_.isEmpty() && !numbers_.first().isEmpty();
    if (ready_)
        statuses_at_open_ = read_article_statuses(SharedDatabase::db(), numbers_);
}

void ReviewStageDialog::add_article_labels(QFormLayout *form, const ReviewArticle &a)
{
    form->addRow(QStringLiteral("文章编号："), make_label(QStringLiteral("标签_文章编号"), numbers_.first(), this));
    form->addRow(
        QStringLiteral("作者姓名："),
        make_label(QStringLiteral("标签_作者姓名"), masked_text(QStringLiteral("作者姓名"), a.author), this));
    form->addRow(QStringLiteral("文章标题："),
                 make_label(QStringLiteral("标签_文章标题"), masked_text(QStringLiteral("文章标题"), a.title), this));
    form->addRow(QStringLiteral("推荐人："),
                 make_label(QStringLiteral("标签_推荐人"), masked_text(QStringLiteral("推荐人"), a.referrer), this));
}

QFormLayout *ReviewStageDialog::start_layout(const QString &title)
{
    setWindowTitle(title);
    setObjectName(title);
    layout_ = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout_->addLayout(form);
    return form;
}

ReviewArticle ReviewStageDialog::open_article(QFormLayout *form)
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
    if (!batch_)
        add_article_labels(form, a);
    return a;
}

QLineEdit *ReviewStageDialog::add_fee_row(QFormLayout *form)
{
    QLineEdit *fee = make_edit(QStringLiteral("编辑框_应交版面费"), this);
    fee_masked_ = is_column_masked(QStringLiteral("应交版面费"));
    if (fee_masked_) {
        // Shown masked and kept: the save leaves the stored fee alone.
        fee->setText(mask_of(QStringLiteral("应交版面费")));
        fee->setReadOnly(true);
    } else {
        fee->setValidator(new TypedValidator(TypedKind::Amount, fee));
        fee->setText(money_text(reference_fee_));
    }
    form->addRow(QStringLiteral("应交版面费："), with_unit(fee, this));
    return fee;
}

QString ReviewStageDialog::fee_text() const
{
    // A masked fee is never typed: the save sees it unchanged.
    return fee_masked_ ? money_text(reference_fee_) : fee_->text();
}

QList<TypedBox> ReviewStageDialog::fee_box() const
{
    if (fee_masked_)
        return {};
    return {{fee_, QStringLiteral("应交版面费"), TypedKind::Amount}};
}

QPushButton *ReviewStageDialog::add_save_button()
{
    QPushButton *save = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    layout_->addLayout(right_aligned_row({save}));
    return save;
}

bool ReviewStageDialog::database_reachable()
{
    if (SharedDatabase::ensure_open())
        return true;
    reject();
    return false;
}

void ReviewStageDialog::finish_save(const StageResult &r)
{
    Dialogs::information(this, r.message);
    // A refusal closes the dialog as a save does; a failed write keeps the entries.
    if (r.written)
        accept();
    else if (!r.message.startsWith(review_texts::kSaveFailed))
        reject();
}

// --- submission --------------------------------------------------------------

SubmissionDialog::SubmissionDialog(bool batch, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(batch, numbers, parent)
{
    QFormLayout *form =
        start_layout(batch ? review_dialog_titles::kBatchSubmission : review_dialog_titles::kSubmission);
    if (!ready_)
        return;
    const ReviewArticle a = open_article(form);
    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->set_source([] { return journal_names(SharedDatabase::db()); });
    journal_->setEditText(a.journal);
    form->addRow(batch ? QStringLiteral("拟发刊物：") : QStringLiteral("发表刊物："), journal_);

    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->combo()->set_source(contact_values);
    form->addRow(QStringLiteral("期刊联系人："), contact_);

    date_ = new DateBox(QStringLiteral("编辑框_送审时间"), QStringLiteral("日期框_送审时间"), this);
    form->addRow(QStringLiteral("送审时间："), date_);

    if (batch) {
        reviewer_ = make_edit(QStringLiteral("编辑框_审稿人"), this);
        form->addRow(QStringLiteral("审稿人："), reviewer_);
    } else {
        reviewer_pick_ = new SuggestField(QStringLiteral("编辑框_审稿人"), QStringLiteral("组合框_审稿人"), this);
        reviewer_pick_->combo()->set_source([] {
            return distinct_column_values(SharedDatabase::db(), QStringLiteral("文章信息表"), QStringLiteral("审稿人"));
        });
        reviewer_ = reviewer_pick_->edit();
        form->addRow(QStringLiteral("审稿人："), reviewer_pick_);
    }
    fee_ = add_fee_row(form);

    if (batch) {
        date_->set_text(today_text());
        result_ = new QPlainTextEdit(this);
        result_->setObjectName(QStringLiteral("编辑框_结果"));
        result_->setReadOnly(true);
        layout_->addWidget(result_);
    } else {
        contact_->edit()->setText(a.contact);
        reviewer_->setText(a.reviewer);
        date_->set_text(a.submitted.isEmpty() ? today_text() : a.submitted);
        layout_->addWidget(make_label(QStringLiteral("标签9"),
                                      QStringLiteral("如果是重新安排审稿，直接修改相应信息后保存即可"), this));
    }
    connect(add_save_button(), &QPushButton::clicked, this, &SubmissionDialog::save);
}

void SubmissionDialog::save()
{
    if (!database_reachable())
        return;
    if (!typed_boxes_readable(this, QList<TypedBox>{{date_->edit(), QStringLiteral("送审时间"), TypedKind::Date}}
                                        + fee_box()))
        return;
    SubmissionInput in;
    in.statuses_at_open = statuses_at_open_;
    in.journal = journal_->currentText();
    in.contact = contact_->edit()->text();
    in.date_text = date_->text();
    in.reviewer = reviewer_->text();
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    if (batch_) {
        // Stays open: the result box tells each manuscript's outcome.
        const BatchLines lines = save_submission_batch(SharedDatabase::db(), numbers_, in);
        result_buffer_ += lines.text;
        result_->setPlainText(result_buffer_);
        return;
    }
    const StageResult r = save_submission(SharedDatabase::db(), numbers_.first(), in);
    finish_save(r);
}

// --- conclusion --------------------------------------------------------------

ConclusionDialog::ConclusionDialog(bool batch, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(batch, numbers, parent)
{
    QFormLayout *form =
        start_layout(batch ? review_dialog_titles::kBatchConclusion : review_dialog_titles::kConclusion);
    if (!ready_)
        return;
    const ReviewArticle a = open_article(form);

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

    layout_->addWidget(batch ? make_label(QStringLiteral("标签10"),
                                          QStringLiteral("当前为批量审结登记模式，请确保所选数据的操作具有一致性。"),
                                          this)
                             : new QLabel(QStringLiteral("如重新进行审结登记，直接修改相应项目后保存即可"), this));
    connect(add_save_button(), &QPushButton::clicked, this, &ConclusionDialog::save);
}

void ConclusionDialog::save()
{
    if (!database_reachable())
        return;
    if (!typed_boxes_readable(this, QList<TypedBox>{{date_->edit(), QStringLiteral("审结时间"), TypedKind::Date}}
                                        + fee_box()))
        return;
    ConclusionInput in;
    in.statuses_at_open = statuses_at_open_;
    in.date_text = date_->text();
    in.result = result_->text();
    in.opinion = opinion_->toPlainText();
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    const StageResult r = batch_ ? save_conclusion_batch(SharedDatabase::db(), numbers_, in)
                                 : save_conclusion(SharedDatabase::db(), numbers_.first(), in);
    // Without a result the dialog stays, with the opinion as typed.
    if (!r.written && in.result.isEmpty()) {
        Dialogs::information(this, r.message);
        result_pick_->setFocus();
        return;
    }
    finish_save(r);
}

// --- scheduling --------------------------------------------------------------

ScheduleDialog::ScheduleDialog(bool batch, const QStringList &numbers, QWidget *parent)
    : ReviewStageDialog(batch, numbers, parent)
{
    QFormLayout *form = start_layout(batch ? review_dialog_titles::kBatchSchedule : review_dialog_titles::kSchedule);
    if (!ready_)
        return;
    const ReviewArticle a = open_article(form);
    journal_at_open_ = a.journal;
    contact_at_open_ = a.contact;

    journal_ = new RefillCombo(QStringLiteral("组合框_发表刊物"), this);
    journal_->setEditable(true);
    journal_->setEditText(a.journal);
    contact_ = new SuggestField(QStringLiteral("编辑框_期刊联系人"), QStringLiteral("组合框_期刊联系人"), this);
    contact_->edit()->setText(a.contact);
    if (batch) {
        // The batch stores neither: shown for reference only.
        journal_->setEnabled(false);
        contact_->setEnabled(false);
    } else {
        journal_->set_source([] { return journal_names(SharedDatabase::db()); });
        contact_->combo()->set_source(contact_values);
    }
    form->addRow(QStringLiteral("发表刊物："), journal_);
    form->addRow(QStringLiteral("期刊联系人："), contact_);
    issue_ = make_edit(QStringLiteral("编辑框_安排刊期"), this);
    pages_ = make_edit(QStringLiteral("编辑框_安排页码"), this);
    if (batch) {
        issue_->setText(a.issue);
        pages_->setText(a.pages);
    }
    form->addRow(QStringLiteral("安排刊期："), issue_);
    form->addRow(QStringLiteral("安排页码："), pages_);
    fee_ = add_fee_row(form);
    if (batch)
        layout_->addWidget(make_label(QStringLiteral("标签10"),
                                      QStringLiteral("当前为批量登记模式，请确保所选数据的操作具有一致性。"), this));
    connect(add_save_button(), &QPushButton::clicked, this, &ScheduleDialog::save);
}

void ScheduleDialog::save()
{
    if (!database_reachable())
        return;
    if (!typed_boxes_readable(this, fee_box()))
        return;
    ScheduleInput in;
    in.statuses_at_open = statuses_at_open_;
    in.journal = journal_->currentText();
    in.contact = contact_->edit()->text();
    in.journal_at_open = journal_at_open_;
    in.contact_at_open = contact_at_open_;
    in.issue = issue_->text();
    in.pages = pages_->text();
    in.fee_text = fee_text();
    in.reference_fee = reference_fee_;
    const StageResult r = batch_ ? save_schedule_batch(SharedDatabase::db(), numbers_, in)
                                 : save_schedule(SharedDatabase::db(), numbers_.first(), in);
    finish_save(r);
}

} // namespace manudesk
