/*
 * Builds and runs the forms that assign manuscripts to a writer, register their completion and
 * show a text to copy. The constructors build the widgets first, then read the stored state and
 * fill and mask the boxes; a failed read clears ready_ or leaves opened_ false. In the stage
 * dialogs commit() checks the boxes, passes the values to the engine together with the state seen
 * on opening, and hands the result to finish(), where the dialog's rule settles closing and
 * telling. That seen state is updated after a successful save, so a later save compares against
 * what the dialog itself wrote.
 */
#include "stages/ghost_dialogs.h"

#include "desk/dialogs.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/stage_moves.h"
#include "stages/ghost_widgets.h"
#include "stages/ghost_writing.h"
#include "stages/stage_widgets.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

using namespace ghost_ui;

namespace {
const QString kQuitAsk = QStringLiteral("要退出当前操作么？");
const QString kQuitTitle = QStringLiteral("提示：");
const QString kChoose = QStringLiteral("选择代写人");
const QString kCloseChoice = QStringLiteral("关闭选择");

using Close = StageDialog::Close;
using Tell = StageDialog::Tell;
// A single dialog closes after every save: quietly when saved, after a
// warning otherwise. A batch dialog tells every outcome and stays open
// unless saved.
const StageDialog::Rule kSingleRule{Close::Accept, Close::Reject, Close::Reject,
                                    Tell::Nothing, Tell::Warning, Tell::Warning};
const StageDialog::Rule kBatchRule{Close::Accept,     Close::Stay,   Close::Stay,
                                   Tell::Information, Tell::Warning, Tell::Information};
} // namespace

// ---------------------------------------------------------------------------

ArrangeForm::ArrangeForm(const QString &title, const QStringList &article_numbers, QWidget *parent)
    : StageDialog(title, parent)
    , numbers_(article_numbers)
    , seen_(std::make_unique<ArrangementSeen>())
{
    // The save arranges each manuscript only as read here.
    if (ready_)
        *seen_ = read_arrangement_seen(SharedDatabase::db(), numbers_);
}

// Defined here because the header only forward-declares ArrangementSeen, and the unique_ptr needs
// the complete type to delete it.
ArrangeForm::~ArrangeForm() = default;

// Closes a save for both arrange dialogs. A saved result first updates seen_; a refused one may
// refresh the moved manuscripts, so that pressing save again can succeed.
void ArrangeForm::finish_arrangement(const StageResult &r, const Arrangement &a)
{
    if (r.ok) {
        // Done before finish(): a dialog that stays in use must treat the writer it has just
        // stored as its own, not as an arrangement made elsewhere.
        seen_->arranged(numbers_, a.writer_entry);
        finish(r);
        return;
    }
    // Moved elsewhere without another writer: said, and the next save goes
    // on from where it stands. One arranged elsewhere is never replaced.
    StageResult told = r;
    bool renewed = false;
    // A failed write that is no refusal skips the renewal and is told as it is. A refusal caused
    // by another arrangement skips it too, so the old seen state remains and a repeated save
    // cannot overwrite that writer.
    if (r.refusal && !arranged_elsewhere(SharedDatabase::db(), *seen_)) {
        const QString said = renew_moved_articles(SharedDatabase::db(), MoveKind::Arrange, &seen_->articles, &renewed);
        if (!said.isEmpty())
            told.message += QLatin1Char('\n') + said;
    }
    // A renewed state forces Stay, even under kSingleRule, which would otherwise close on a
    // refusal and lose the chance to save again. Without a renewal nullopt leaves the choice to
    // the dialog's rule.
    finish(told, renewed ? std::optional<Close>(Close::Stay) : std::nullopt);
}

// The writer box is read-only, so its text comes from the stored entry or from the picker list,
// not from typing. Each derived constructor calls this before it fills the box.
void ArrangeForm::add_writer_rows(QFormLayout *form)
{
    writer_ = make_edit(QStringLiteral("编辑框_代写稿人"), this);
    writer_->setReadOnly(true);
    choose_ = make_button(QStringLiteral("按钮_选择代写人"), kChoose, this);
    auto *writer_row = new QHBoxLayout;
    writer_row->addWidget(writer_, 1);
    writer_row->addWidget(choose_);
    form->addRow(QStringLiteral("代写稿人："), writer_row);

    choice_group_ = named(new QGroupBox(this), QStringLiteral("分组框_选择代写人"));
    auto *cl = new QVBoxLayout(choice_group_);
    writers_ = named(new QListWidget(choice_group_), QStringLiteral("选择列表框_选择代写人"));
    auto *confirm = make_button(QStringLiteral("按钮_确定选择"), QStringLiteral("确定选择"), choice_group_);
    cl->addWidget(writers_);
    cl->addWidget(confirm);
    form->addRow(choice_group_);
    // Kept because show_writer_choice() hides the list through the form's row; it must be set
    // before the call below.
    form_ = form;
    // The dialog is not visible yet, so this hides the row and sets the caption without resizing.
    show_writer_choice(false);
    connect(choose_, &QPushButton::clicked, this, &ArrangeForm::toggle_writer_choice);
    connect(confirm, &QPushButton::clicked, this, &ArrangeForm::confirm_writer);
}

void ArrangeForm::add_amount_rows(QFormLayout *form)
{
    amount_ = new MoneyEdit(QStringLiteral("编辑框_任务金额"), this);
    amount_masked_ = is_column_masked(QStringLiteral("任务金额"));
    // The mask text is not a number. read_arrangement() therefore skips both the empty check and
    // the readability check for this box, and update_amount() leaves it alone.
    if (amount_masked_) {
        amount_->setReadOnly(true);
        amount_->setText(mask_of(QStringLiteral("任务金额")));
    }
    form->addRow(QStringLiteral("任务金额："), amount_);
    description_ = make_edit(QStringLiteral("编辑框_任务说明"), this);
    form->addRow(QStringLiteral("任务说明："), description_);
}

// Call it after stored_writer_ and stored_start_ have been filled, since they decide whether a box
// counts as holding a stored value. In the batch dialog both stay empty, so neither box is marked
// as stored.
void ArrangeForm::mask_boxes()
{
    // Hidden from the user: the writer and start are his to choose; a stored
    // one shows the mask and stays when left blank.
    make_write_only(writer_, QStringLiteral("代写稿人"), !stored_writer_.isEmpty());
    make_write_only(start_box_, QStringLiteral("代写开始时间"), stored_start_.isValid());
}

void ArrangeForm::add_buttons(QFormLayout *form)
{
    // Installs the dialog's top layout, which show_writer_choice() later uses to shrink the
    // window. The form must already hold its rows' widgets by the time the dialog is shown.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *cancel_button = make_button(QStringLiteral("按钮_取消"), QStringLiteral("取消"), this);
    add_save_button(layout, {cancel_button});
    // Goes through the virtual cancel(), so the single dialog rejects at once while the batch
    // dialog asks first.
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel(); });
}

void ArrangeForm::show_writer_choice(bool on)
{
    // The row goes with the list, and the dialog shrinks back: no gap is left.
    form_->setRowVisible(choice_group_, on);
    // The caption doubles as the open or closed state: toggle_writer_choice() compares it with
    // kChoose, so both texts must be changed here and nowhere else.
    choose_->setText(on ? kCloseChoice : kChoose);
    if (!on && isVisible()) {
        // The layout has to be recalculated first; otherwise sizeHint() could still include the
        // hidden row. The width the user chose is kept.
        layout()->activate();
        resize(width(), sizeHint().height());
    }
}

void ArrangeForm::toggle_writer_choice()
{
    if (choose_->text() == kChoose) {
        show_writer_choice(true);
        // Cleared before the read, so a failed read leaves an open but empty list rather than
        // entries from an earlier opening.
        writers_->clear();
        if (const auto entries = shown_read(this, writer_entries(SharedDatabase::db()))) {
            writers_->addItems(*entries);
            // A writer picked here is the one read now.
            seen_->read_writers(*entries);
        }
        return;
    }
    if (writers_->currentItem())
        writer_->setText(writers_->currentItem()->text());
    show_writer_choice(false);
}

// With no row selected the box keeps its text, and writer_confirmed() still runs; the single
// dialog then prices again from the writer already in the box.
void ArrangeForm::confirm_writer()
{
    if (writers_->currentItem())
        writer_->setText(writers_->currentItem()->text());
    show_writer_choice(false);
    writer_confirmed();
}

// Checks the boxes in the order writer, start, amount and reports the first that is missing. On
// nullopt finish() has already been called, so the caller must simply return and not finish again.
std::optional<Arrangement> ArrangeForm::read_arrangement(const QString &writer_missing)
{
    // A write-only box left blank: the stored writer or start stays.
    const QString writer = writer_->text().isEmpty() ? stored_writer_ : writer_->text();
    // A blank start is accepted only when a valid stored date was kept. That happens in a
    // re-arrangement whose start column is masked; otherwise the blank box is refused below.
    const bool start_kept = start_->text().trimmed().isEmpty() && stored_start_.isValid();
    QString refusal;
    if (writer.isEmpty())
        refusal = writer_missing;
    else if (!start_kept && start_->text().trimmed().isEmpty())
        refusal = QStringLiteral("送写时间不能为空！");
    else if (!amount_masked_ && amount_->text().trimmed().isEmpty())
        refusal = QStringLiteral("任务金额必须填写！");
    if (!refusal.isEmpty()) {
        // Closing follows the rule here: the single dialog closes after the warning, the batch
        // dialog stays with its entries.
        finish(Outcome::refused(refusal));
        return std::nullopt;
    }
    QList<TypedBox> typed{{start_, QStringLiteral("送写时间"), TypedKind::Date},
                          {quantity_, QStringLiteral("计费数量"), TypedKind::Amount}};
    // A masked amount box holds the mask text, which would fail as an amount.
    if (!amount_masked_)
        typed << TypedBox{amount_, QStringLiteral("任务金额"), TypedKind::Amount};
    if (!typed_boxes_readable(this, unmasked_boxes(typed))) {
        // The refusal carries no text, and Stay overrides the rule so that even the single dialog
        // stays open for the entry to be corrected.
        finish(Outcome::refused({}), Close::Stay);
        return std::nullopt;
    }
    Arrangement a;
    a.writer_entry = writer;
    // The kept date is taken from the stored value, because the masked box is blank and has
    // nothing to parse.
    a.start = start_kept ? stored_start_ : typed_date(start_);
    a.description = description_->text();
    a.amount = amount_->amount();
    // Priced by the logic from the stored figures: the box shows nothing.
    a.priced_by_logic = amount_masked_;
    // The batch form creates no quantity box, so the pointer is null there. A blank or masked box
    // leaves the quantity of the arrangement unset instead of turning it into zero.
    if (quantity_ && !unmasked_text(quantity_).isEmpty())
        a.quantity = money_from_box(quantity_->text(), shown_quantity_);
    return a;
}

// The order of the second half matters: the change signal is connected first, then price and shown
// quantity are set, then the quantity text, and the masks come last, over the filled boxes.
ArrangeDialog::ArrangeDialog(const QString &article_number, QWidget *parent)
    : ArrangeForm(QStringLiteral("文章代写安排"), {article_number}, parent)
{
    set_rule(kSingleRule);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("文章编号："),
                 named(new QLabel(numbers_.value(0), this), QStringLiteral("标签_文章编号")));
    title_label_ = named(new QLabel(this), QStringLiteral("标签_文章标题"));
    form->addRow(QStringLiteral("文章标题："), title_label_);
    add_writer_rows(form);
    start_box_ = new DateBox(QStringLiteral("编辑框_代写开始时间"), QStringLiteral("日期框_代写开始时间"), this);
    start_ = start_box_->edit();
    form->addRow(QStringLiteral("送写时间："), start_box_);
    quantity_ = make_edit(QStringLiteral("编辑框_代写计费数量"), this);
    quantity_->setValidator(new TypedValidator(TypedKind::Amount, quantity_));
    form->addRow(QStringLiteral("计费数量"), quantity_);
    add_amount_rows(form);
    add_buttons(form);

    // The widgets exist already, but without an open database there is nothing to fill them with.
    if (!ready_)
        return;
    const QSqlDatabase db = SharedDatabase::db();
    // Connected before the quantity is filled, so that filling it also computes the first amount.
    connect(quantity_, &QLineEdit::textChanged, this, &ArrangeDialog::update_amount);
    const std::optional<ArrangementStart> read = shown_read(this, read_arrangement_start(db, numbers_.value(0)));
    if (!read) {
        // A form from a failed read never opens.
        ready_ = false;
        return;
    }
    const ArrangementStart &s = *read;
    // A stored writer marks a re-arrangement; a manuscript without one starts at unit price 0
    // until a writer is confirmed.
    rearrangement_ = !s.writer_entry.isEmpty();
    title_ = s.title;
    title_label_->setText(masked_text(QStringLiteral("文章标题"), s.title));
    writer_->setText(s.writer_entry);
    // Kept only under a mask. For a user who sees the column, an empty box really means no writer
    // and must be refused rather than silently replaced.
    if (is_column_masked(QStringLiteral("代写稿人")))
        stored_writer_ = s.writer_entry;
    if (is_column_masked(QStringLiteral("代写开始时间")))
        stored_start_ = s.start;
    // The price of the writer in the box: the stored one until another is confirmed.
    unit_price_ = rearrangement_ ? writer_unit_price(db, writer_number_of_entry(s.writer_entry)) : 0.0;
    // The picker beside the box shows the stored date too.
    start_box_->set_text(day_text(s.start.isValid() ? s.start : QDate::currentDate()));
    // Must precede setText() below, which fires update_amount(), and that reads both
    // shown_quantity_ and unit_price_. With a price of 50 and a stored quantity of 2, an unmasked
    // amount box opens at 100.
    shown_quantity_ = s.quantity;
    quantity_->setText(money_text(s.quantity));
    mask_boxes();
    mask_stored_box(quantity_, QStringLiteral("代写计价数量"));
}

// Fetches the price of the writer now in the box and recomputes the amount. An empty box keeps the
// previous price.
void ArrangeDialog::writer_confirmed()
{
    if (!writer_->text().isEmpty()) {
        unit_price_ = writer_unit_price(SharedDatabase::db(), writer_number_of_entry(writer_->text()));
        update_amount();
    }
}

// Overwrites the amount with unit price times quantity: a price of 30 and a quantity of 2.5 give
// 75. An amount typed by hand lasts until the quantity changes or a writer is confirmed. A blank
// or masked quantity leaves the amount as it stands.
void ArrangeDialog::update_amount()
{
    if (!amount_masked_ && !unmasked_text(quantity_).isEmpty())
        amount_->set_amount(unit_price_ * money_from_box(quantity_->text(), shown_quantity_));
}

// Passes seen_ along so that the engine can compare the manuscript with what was read on opening.
// An empty result means read_arrangement() has already told the refusal.
void ArrangeDialog::commit()
{
    const std::optional<Arrangement> a = read_arrangement(QStringLiteral("代写稿人不能缺少！"));
    if (a)
        finish_arrangement(arrange_article(SharedDatabase::db(), numbers_.value(0), title_, *a, *seen_), *a);
}

// Offers no quantity box and reads no stored arrangement, so the amount typed here is not derived
// from a writer's price. quantity_ stays null for the life of the dialog.
BatchArrangeDialog::BatchArrangeDialog(const QStringList &article_numbers, QWidget *parent)
    : ArrangeForm(QStringLiteral("批量代写安排"), article_numbers, parent)
{
    set_rule(kBatchRule);
    auto *form = new QFormLayout;
    add_writer_rows(form);
    start_box_ = new DateBox(QStringLiteral("编辑框_送写时间"), QStringLiteral("日期框_送写时间"), this);
    start_ = start_box_->edit();
    form->addRow(QStringLiteral("送写时间："), start_box_);
    add_amount_rows(form);
    add_buttons(form);
    if (!ready_)
        return;
    // Today is an ordinary editable default, set before the masks are applied.
    start_box_->set_text(day_text(QDate::currentDate()));
    mask_boxes();
}

void BatchArrangeDialog::commit()
{
    const std::optional<Arrangement> a = read_arrangement(QStringLiteral("代写人不能缺少！"));
    if (a)
        finish_arrangement(arrange_articles(SharedDatabase::db(), numbers_, *a, *seen_), *a);
}

void BatchArrangeDialog::cancel()
{
    if (Dialogs::question(this, kQuitAsk, kQuitTitle))
        reject();
}

// ---------------------------------------------------------------------------

CompleteForm::CompleteForm(const QString &title, const QStringList &article_numbers, QWidget *parent)
    : StageDialog(title, parent)
    , numbers_(article_numbers)
{
    // Hands over the address, not a copy: seen_ is still empty here, and the derived constructors
    // fill it after building their widgets.
    track_moves(MoveKind::Complete, &seen_);
}

// Both mark boxes must have been created by the derived constructor before this call, which also
// installs the dialog's top layout.
void CompleteForm::add_marks_and_buttons(QFormLayout *form)
{
    auto *checks = new QHBoxLayout;
    checks->addWidget(mark_written_);
    checks->addWidget(mark_finished_);
    form->addRow(checks);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *cancel_button = make_button(QStringLiteral("按钮_取消"), QStringLiteral("取消"), this);
    add_save_button(layout, {cancel_button});
    // Both completion dialogs ask before closing here, whereas among the arrange dialogs only the
    // batch one does.
    connect(cancel_button, &QPushButton::clicked, this, [this] {
        if (Dialogs::question(this, kQuitAsk, kQuitTitle))
            reject();
    });
}

// The label and the widget names come from the caller because the two dialogs name these boxes
// differently. The edits inside the date boxes are kept for reading the dates at save time.
void CompleteForm::add_date_rows(QFormLayout *form, const QString &completed_label, const QString &completed_edit,
                                 const QString &completed_picker, const QString &handed_edit,
                                 const QString &handed_picker)
{
    completed_box_ = new DateBox(completed_edit, completed_picker, this);
    handed_over_box_ = new DateBox(handed_edit, handed_picker, this);
    completed_ = completed_box_->edit();
    handed_over_ = handed_over_box_->edit();
    form->addRow(completed_label, completed_box_);
    form->addRow(QStringLiteral("交付作者时间："), handed_over_box_);
}

// Call it after the dates have been filled in. The flags tell whether a box holds a stored date or
// merely today's default, which the text alone cannot show.
void CompleteForm::mask_dates(bool completed_stored, bool handed_over_stored)
{
    // Hidden from the user: the completion's dates are his to enter; today
    // stays an ordinary default, a stored date shows the mask and stays
    // when left blank.
    make_write_only(completed_box_, QStringLiteral("代写完成时间"), completed_stored);
    make_write_only(handed_over_box_, QStringLiteral("代写稿交作者时间"), handed_over_stored);
}

// Records the new status in seen_ before finishing, so that a further save starts from it. An
// empty status means the save did not set one, and a failed save leaves seen_ untouched.
void CompleteForm::finish_completion(const StageResult &r, const QString &status)
{
    if (r.ok && !status.isEmpty())
        seen_.moved(numbers_, status);
    finish(r);
}

// Skips masked boxes in the check. On false finish() has already run with Stay, so the form
// remains open under either rule and the caller must just return.
bool CompleteForm::dates_readable(const QString &completed_label)
{
    if (typed_boxes_readable(this, unmasked_boxes({{completed_, completed_label, TypedKind::Date},
                                                   {handed_over_, QStringLiteral("交付作者时间"), TypedKind::Date}})))
        return true;
    finish(Outcome::refused({}), Close::Stay);
    return false;
}

CompleteDialog::CompleteDialog(const QString &article_number, QWidget *parent, const QString &task_number)
    : CompleteForm(QStringLiteral("文章代写完成登记"), {article_number}, parent)
    , task_(task_number)
{
    set_rule(kSingleRule);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("文章编号："),
                 named(new QLabel(numbers_.value(0), this), QStringLiteral("标签_文章编号")));
    QLabel *author = named(new QLabel(this), QStringLiteral("标签_文章作者"));
    form->addRow(QStringLiteral("文章作者："), author);
    QLineEdit *title = make_edit(QStringLiteral("编辑框_文章标题"), this);
    QLineEdit *writer = make_edit(QStringLiteral("编辑框_代写稿人"), this);
    title->setReadOnly(true);
    writer->setReadOnly(true);
    form->addRow(QStringLiteral("文章标题："), title);
    form->addRow(QStringLiteral("代写稿人："), writer);
    auto *start = new DateBox(QStringLiteral("编辑框_代写开始时间"), QStringLiteral("日期框_代写开始时间"), this);
    form->addRow(QStringLiteral("代写开始时间："), start);
    add_date_rows(form, QStringLiteral("代写完成时间："), QStringLiteral("编辑框_代写完成时间"),
                  QStringLiteral("日期框_代写完成时间"), QStringLiteral("编辑框_代写稿交作者时间"),
                  QStringLiteral("日期框_代写稿交作者时间"));
    mark_written_ = named(new QCheckBox(QStringLiteral("标记为“写就稿件”"), this), QStringLiteral("选择框1"));
    mark_finished_ = named(new QCheckBox(QStringLiteral("标记为“完结稿件”"), this), QStringLiteral("选择框2"));
    // The single dialog always moves the manuscript to 写就稿件.
    mark_written_->setChecked(true);
    // Both marks are shown for information: commit() in this dialog does not read them.
    mark_written_->setEnabled(false);
    mark_finished_->setEnabled(false);
    add_marks_and_buttons(form);

    if (!ready_)
        return;
    // The save moves each manuscript only from what is read here.
    seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    const QDate today = QDate::currentDate();
    const std::optional<CompletionStart> read =
        shown_read(this, read_completion_start(SharedDatabase::db(), numbers_.value(0)));
    if (!read) {
        // A form from a failed read never opens.
        ready_ = false;
        return;
    }
    const CompletionStart &s = *read;
    author->setText(masked_text(QStringLiteral("作者姓名"), s.author));
    title->setText(masked_text(QStringLiteral("文章标题"), s.title));
    writer->setText(s.writer_entry);
    start->set_text(day_text(s.start));
    // A stored completion date wins over today, so registering again does not quietly shift it.
    // The hand-over date follows the same pattern.
    completed_box_->set_text(day_text(s.completed.isValid() ? s.completed : today));
    handed_over_box_->set_text(day_text(s.handed_over.isValid() ? s.handed_over : today));
    // Masks go on after the texts are set, and the flag keeps an empty writer from being presented
    // as a hidden stored one.
    mask_stored_box(writer, QStringLiteral("代写稿人"), !s.writer_entry.isEmpty());
    mask_stored_box(start, QStringLiteral("代写开始时间"), s.start.isValid());
    mask_dates(s.completed.isValid(), s.handed_over.isValid());
}

void CompleteDialog::commit()
{
    if (!dates_readable(QStringLiteral("代写完成时间")))
        return;
    const QSqlDatabase db = SharedDatabase::db();
    // Without a task number the manuscript itself is completed; with one, that writer's task is
    // completed, and the manuscript may stay where it is.
    const StageResult r = task_.isEmpty() ? complete_article(db, numbers_.value(0), typed_date(completed_),
                                                             typed_date(handed_over_), seen_)
                                          : complete_writer_task(db, numbers_.value(0), task_, typed_date(completed_),
                                                                 typed_date(handed_over_), seen_);
    // A task completed beside a manuscript that moved on is said: the
    // manuscript was left as it is.
    if (r.ok && !r.message.isEmpty())
        Dialogs::information(this, r.message);
    // A message on a saved result means the manuscript was left alone, so an empty status is
    // passed and seen_ keeps its old one. The message is shown separately above because
    // kSingleRule tells nothing after a successful save.
    finish_completion(r, r.message.isEmpty() ? move_target(MoveKind::Complete) : QString());
}

// Reads no stored dates, since several manuscripts may differ; both boxes start at today and are
// masked as holding nothing stored. Unlike in the single dialog, the two marks stay enabled and
// decide the target status.
BatchCompleteDialog::BatchCompleteDialog(const QStringList &article_numbers, QWidget *parent)
    : CompleteForm(QStringLiteral("批量代写完成登记"), article_numbers, parent)
{
    set_rule(kBatchRule);
    auto *form = new QFormLayout;
    add_date_rows(form, QStringLiteral("写就时间："), QStringLiteral("编辑框_写就时间"),
                  QStringLiteral("日期框_写就时间"), QStringLiteral("编辑框_交作者时间"),
                  QStringLiteral("日期框_交作者时间"));
    mark_written_ = named(new QCheckBox(QStringLiteral("标记为“代写完成稿件”"), this), QStringLiteral("选择框1"));
    mark_finished_ = named(new QCheckBox(QStringLiteral("标记为“已完结稿件”"), this), QStringLiteral("选择框2"));
    add_marks_and_buttons(form);
    if (!ready_)
        return;
    // The save moves each manuscript only from what is read here.
    seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    const QDate today = QDate::currentDate();
    completed_box_->set_text(day_text(today));
    handed_over_box_->set_text(day_text(today));
    mask_dates(false, false);
}

void BatchCompleteDialog::commit()
{
    // The status passed on must match what the marks asked for. The finished mark wins when both
    // are ticked, the written mark alone gives the ordinary target, and with neither the status is
    // empty, so seen_ is not changed.
    if (dates_readable(QStringLiteral("写就时间")))
        finish_completion(complete_articles(SharedDatabase::db(), numbers_, typed_date(completed_),
                                            typed_date(handed_over_), mark_written_->isChecked(),
                                            mark_finished_->isChecked(), seen_),
                          mark_finished_->isChecked()  ? move_rule(MoveKind::Complete).to.value(1)
                          : mark_written_->isChecked() ? move_target(MoveKind::Complete)
                                                       : QString());
}

// ---------------------------------------------------------------------------

GhostInfoDialog::GhostInfoDialog(const QString &article_number, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("生成代写信息"));
    setObjectName(windowTitle());
    text_ = named(new QPlainTextEdit(this), QStringLiteral("编辑框1"));
    auto *copy = make_button(QStringLiteral("按钮1"), QStringLiteral("复制信息"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addWidget(copy, 0, Qt::AlignRight);
    connect(copy, &QPushButton::clicked, this, &GhostInfoDialog::copy_text);
    resize(420, 260);
    // Returning early leaves opened_ false, which ready() reports to the caller; the same holds
    // when the text cannot be read below.
    if (!SharedDatabase::ensure_open())
        return;
    const std::optional<QString> info = shown_read(this, ghost_writing_info(SharedDatabase::db(), article_number));
    if (!info)
        return;
    text_->setPlainText(*info);
    // Set last, once the text is in the box.
    opened_ = true;
}

// Copies the text as it now stands in the box, including edits made by the user, and reports
// whether the clipboard took it.
void GhostInfoDialog::copy_text()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The text travels with CR LF line ends, as the writer's tools expect.
    QString text = text_->toPlainText();
    // Existing CR LF pairs are reduced to LF first; otherwise their LF would be expanded again
    // into CR CR LF. For example "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (clipboard)
        clipboard->setText(text);
    // setText() returns no result, so the text is read back and compared; a missing clipboard or a
    // differing text counts as failure.
    if (clipboard && clipboard->text() == text)
        Dialogs::information(this, QStringLiteral("复制核对内容成功！"));
    else
        Dialogs::warning(this, QStringLiteral("复制核对内容失败！"));
}

} // namespace manudesk
