/*
 * Shows the transfers of one manuscript in a grid and lets the user add, change or delete them
 * through a row of boxes. A grid row supplies only the number; the boxes are filled from a fresh
 * read of that transfer. adding_ and modifying_ hold the mode, at most one of them set, and
 * modify_number_ names the transfer under change. 新增 or 修改 must start a mode before 保存 writes
 * anything. A save or a confirmed delete reloads the history, which shows its first transfer
 * again.
 */
#include "manuscripts/article_transfer_window.h"
#include "desk/form_widgets.h"

#include "manuscripts/article_editor_window.h"
#include "manuscripts/article_transfer.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// Texts of this window.
const QString kAddTwice = QStringLiteral("你已执行过新增，不必重复点击！赶紧填写需要填的信息吧，要不就撤销咯！");
const QString kNoDatabase = QStringLiteral("数据库未打开，不能新增！");
const QString kNothingToModify = QStringLiteral("当前没有可修改的转让信息！如要登记转让信息，请先点新增！");
const QString kModifyTwice = QStringLiteral("已点过修改了，不要重复点击，浪费时间，呵呵！");
const QString kReceiverEmpty = QStringLiteral("接收人不能为空！");
const QString kNothingToSave = QStringLiteral("当前没有数据需保存或数据已保存过！");
const QString kDeleteQuestion = QStringLiteral("确定要删除当前选中的数据么？");
const QString kHint = QStringLiteral("温馨提示：请点“新增”后再填写相关信息！");
const QString kHistory = QStringLiteral("当前文章转让历史记录");

// These are the object names of the boxes: build() creates each box under its constant and box()
// finds it by the same one, so the two cannot drift apart.
const QString kNumberBox = QStringLiteral("编辑框_转让编号");
const QString kTimeBox = QStringLiteral("编辑框_转让时间");
const QString kTransferorBox = QStringLiteral("编辑框_转让人");
const QString kReceiverBox = QStringLiteral("编辑框_接收人");
const QString kAmountBox = QStringLiteral("编辑框_转让金额");
const QString kSettlementBox = QStringLiteral("编辑框_结款状态");
const QString kNoteBox = QStringLiteral("编辑框_转让备注");
} // namespace

ArticleTransferWindow::ArticleTransferWindow(QWidget *parent, const QString &article_number,
                                             const QString &article_title)
    : QDialog(parent)
    , article_number_(article_number)
    , article_title_(article_title)
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("文章转让登记"));
    build();
    // The boxes start disabled, so nothing can be typed until 新增 or 修改 opens them.
    set_boxes_locked(true);
    if (!SharedDatabase::ensure_open())
        return;
    // The transfer is booked against the manuscript as it is now.
    const std::optional<QVariant> identity =
        shown_read(this, read_row_identity(SharedDatabase::db(), QStringLiteral("文章信息表"), article_number_,
                                           QStringLiteral("文章编号")));
    if (!identity)
        return;
    // Set before the history is read: a failed history query shows a warning, but the window still
    // counts as ready. Only a failed connection or identity read leaves ready() false.
    loaded_ = true;
    article_identity_ = *identity;
    show_transfer_history();
}

// Searches the window's children by object name, so it works only after build(). An unknown name
// gives null, and the callers here use the result without a test.
QLineEdit *ArticleTransferWindow::box(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

void ArticleTransferWindow::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("文章编号："), this), 0, 0);
    auto *number = new QLabel(article_number_, this);
    number->setObjectName(QStringLiteral("标签_文章编号"));
    head->addWidget(number, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("文章标题："), this), 1, 0);
    auto *title = new QLabel(article_title_, this);
    title->setObjectName(QStringLiteral("标签_文章标题"));
    head->addWidget(title, 1, 1);
    head->setColumnStretch(1, 1);
    outer->addLayout(head);

    auto *history = new QGroupBox(kHistory, this);
    auto *history_layout = new QVBoxLayout(history);
    model_ = new ListModel(this);
    model_->set_tick_column(false);
    model_->set_money_columns({QStringLiteral("转让金额")});
    model_->set_totals_when_empty(true);
    grid_ = new QTableView(history);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setModel(model_);
    keep_key_columns_readable(grid_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    history_layout->addWidget(grid_);
    count_label_ = new QLabel(history);
    count_label_->setObjectName(QStringLiteral("标签_记录数量"));
    history_layout->addWidget(count_label_);
    outer->addWidget(history);
    // selectRow() does not emit clicked, so show_transfer_history has to fill the boxes itself
    // after selecting the first row.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex &index) { select_row(index.row()); });

    auto *form = new QGridLayout;
    // Places a label at `col`, its box at col + 1 and an optional picker at col + 2. A left field
    // starts at column 0 and a right one at 3: 转让时间 has its label in 3, box in 4 and picker in 5.
    // Each box made here also joins lockable_.
    auto add_box = [&](const QString &name, const QString &label, int row, int col, QWidget *picker = nullptr) {
        auto *b = make_edit(name, this);
        form->addWidget(new QLabel(label, this), row, col);
        form->addWidget(b, row, col + 1);
        if (picker)
            form->addWidget(picker, row, col + 2);
        lockable_ << b;
        return b;
    };
    QLineEdit *number_box = add_box(kNumberBox, QStringLiteral("转让编号："), 0, 0);
    // The number is not the user's to choose: an add gets its key at insert, and a change keeps
    // the stored one. press_modify relies on this box holding the number of the transfer shown.
    number_box->setReadOnly(true);
    QDateEdit *date_picker = new_date_picker(QStringLiteral("日期框_转让时间"), this);
    QLineEdit *time_box = add_box(kTimeBox, QStringLiteral("转让时间："), 0, 3, date_picker);
    time_box->setValidator(new TypedValidator(TypedKind::Date, time_box));
    // A picked date is written in the same form show_transfer uses, such as "2024年3月5日".
    // startOfDay() is there because transfer_date_text takes a QDateTime.
    link_date_picker(date_picker, time_box, [](const QDate &d) { return transfer_date_text(d.startOfDay()); });

    auto make_picker = [this](const QString &name, QStringList (*fill)(const QSqlDatabase &)) {
        // The source runs after build() has returned, so it captures `fill` by value. It checks
        // the connection on each run and offers an empty list when there is none.
        auto *combo = new RefillCombo(name, this);
        combo->set_source(
            [fill] { return SharedDatabase::ensure_open() ? fill(SharedDatabase::db()) : QStringList(); });
        lockable_ << combo;
        return combo;
    };
    RefillCombo *transferors = make_picker(QStringLiteral("组合框_转让人"), &distinct_transferors);
    QLineEdit *transferor = add_box(kTransferorBox, QStringLiteral("转让人："), 1, 0, transferors);
    // activated comes only from a choice by the user, so refilling the list in code does not
    // overwrite what the box holds.
    connect(transferors, &QComboBox::activated, this,
            [transferors, transferor](int) { transferor->setText(transferors->currentText()); });
    RefillCombo *receivers = make_picker(QStringLiteral("组合框_接收人"), &distinct_receivers);
    QLineEdit *receiver = add_box(kReceiverBox, QStringLiteral("接收人："), 1, 3, receivers);
    connect(receivers, &QComboBox::activated, this,
            [receivers, receiver](int) { receiver->setText(receivers->currentText()); });
    QLineEdit *amount_box = add_box(kAmountBox, QStringLiteral("转让金额："), 2, 0);
    amount_box->setValidator(new TypedValidator(TypedKind::Amount, amount_box));
    add_box(kSettlementBox, QStringLiteral("结款状态："), 2, 3);
    QLineEdit *note = add_box(kNoteBox, QStringLiteral("转让备注："), 3, 0);
    // The note spans columns 1 to 5, the width of both field groups above it.
    form->addWidget(note, 3, 1, 1, 5);
    outer->addLayout(form);

    auto *hint = new QLabel(kHint, this);
    outer->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto add_button = [&](const QString &name, const QString &text, void (ArticleTransferWindow::*slot)()) {
        QPushButton *b = make_button(name, text, this, false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    add_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), &ArticleTransferWindow::start_new_transfer);
    add_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), &ArticleTransferWindow::press_modify);
    // 保存 and 撤销 are locked together with the boxes. 新增, 修改 and 删除 stay enabled all the time, so
    // their slots test the state themselves.
    lockable_ << add_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"),
                            &ArticleTransferWindow::store_transfer);
    lockable_ << add_button(QStringLiteral("按钮_撤销"), QStringLiteral("撤销"), &ArticleTransferWindow::press_undo);
    add_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), &ArticleTransferWindow::delete_transfer);
    outer->addLayout(buttons);
    resize(760, 520);
}

void ArticleTransferWindow::set_boxes_locked(bool locked)
{
    for (QWidget *w : std::as_const(lockable_))
        w->setEnabled(!locked);
}

void ArticleTransferWindow::clear_boxes()
{
    for (const QString &name :
         {kNumberBox, kTimeBox, kTransferorBox, kReceiverBox, kAmountBox, kSettlementBox, kNoteBox})
        box(name)->clear();
}

void ArticleTransferWindow::show_transfer_history()
{
    if (!SharedDatabase::ensure_open())
        return;
    const QSqlDatabase db = SharedDatabase::db();
    Sql q(db);
    if (!q.exec(transfer_history_sql(), {article_number_})) {
        Dialogs::warning(this, q.error_text());
        return;
    }
    using F = ListModel::Field;
    // The fields must follow the column order of transfer_history_sql.
    model_->load(q.query(),
                 {F{QStringLiteral("转让编号"), ColumnKind::Text}, F{QStringLiteral("转让人"), ColumnKind::Text},
                  F{QStringLiteral("接收人"), ColumnKind::Text}, F{QStringLiteral("转让时间"), ColumnKind::DateTime},
                  F{QStringLiteral("转让金额"), ColumnKind::Amount}, F{QStringLiteral("结款状态"), ColumnKind::Text}});
    q.finish();
    model_->compute_totals_from_rows();
    count_label_->setText(QStringLiteral("共有%1条记录").arg(transfer_count(db, article_number_)));
    // With no transfers the boxes are left as they are, so a caller that needs them empty must
    // clear them first. Otherwise the first row is shown, also after a save: having added the
    // second transfer, the user sees the first.
    if (model_->data_row_count() > 0) {
        grid_->selectRow(0);
        show_transfer(model_->text(0, 0));
    }
}

void ArticleTransferWindow::show_transfer(const QString &number)
{
    // The stored row replaces whatever the boxes hold: what was typed there
    // (readable or not) has no say in showing it.
    if (!SharedDatabase::ensure_open())
        return;
    const Fetched<TransferRecord> read = read_transfer(SharedDatabase::db(), number);
    if (!read.ok()) {
        Dialogs::warning(this, read.error);
        return;
    }
    // The transfer was deleted after the grid was loaded: the boxes keep their content and no
    // message appears.
    if (!read.has_value())
        return;
    const TransferRecord &r = *read;
    box(kNumberBox)->setText(r.number);
    box(kTimeBox)->setText(transfer_date_text(r.time));
    box(kTransferorBox)->setText(r.transferor);
    box(kReceiverBox)->setText(r.receiver);
    box(kAmountBox)->setText(money_text(r.amount));
    box(kSettlementBox)->setText(r.settlement);
    box(kNoteBox)->setText(r.note);
}

void ArticleTransferWindow::select_row(int row)
{
    // Tested before the mode is touched, so a click on the totals row does not throw away an
    // unsaved entry.
    if (!model_->is_data_row(row))
        return;
    // Picking another transfer ends an unsaved add or change.
    if (adding_ || modifying_) {
        adding_ = modifying_ = false;
        modify_number_.clear();
        set_boxes_locked(true);
    }
    show_transfer(model_->text(row, 0));
}

void ArticleTransferWindow::start_new_transfer()
{
    if (adding_) {
        Dialogs::information(this, kAddTwice);
        return;
    }
    adding_ = true;
    // Starting an add drops a change in progress. store_transfer passes modify_number_ whenever
    // modifying_ is set, so leaving it set would overwrite the old transfer instead of adding one.
    modifying_ = false;
    modify_number_.clear();
    clear_boxes();
    set_boxes_locked(false);
    if (!SharedDatabase::ensure_open()) {
        Dialogs::information(this, kNoDatabase);
        return;
    }
    const KeyResult key = propose_transfer_number(SharedDatabase::db(), article_number_);
    if (!key.ok) {
        Dialogs::warning(this, key.message);
        return;
    }
    // The number is for information only, as the insert takes its own key. The date and the
    // current user are defaults the user may change before saving.
    box(kNumberBox)->setText(key.key);
    box(kTimeBox)->setText(transfer_date_text(QDateTime::currentDateTime()));
    box(kTransferorBox)->setText(app_state().current_user_name);
}

void ArticleTransferWindow::press_modify()
{
    const QString number = box(kNumberBox)->text();
    if (number.isEmpty()) {
        Dialogs::information(this, kNothingToModify);
        return;
    }
    // The number box is filled during an add too, so the test for an empty number above does not
    // catch this case.
    if (adding_) {
        // The proposed number is not stored yet: there is nothing to change.
        Dialogs::information(this, kAddTwice);
        return;
    }
    set_boxes_locked(false);
    if (!SharedDatabase::ensure_open())
        return;
    if (modifying_) {
        Dialogs::information(this, kModifyTwice);
        return;
    }
    modifying_ = true;
    // Kept apart from the box, so the save goes to the transfer that was shown when 修改 was
    // pressed.
    modify_number_ = number;
}

void ArticleTransferWindow::store_transfer()
{
    if (box(kReceiverBox)->text().isEmpty()) {
        Dialogs::information(this, kReceiverEmpty);
        return;
    }
    // Can be reached with 保存 enabled, because press_undo ends the mode without locking the boxes
    // again.
    if (!adding_ && !modifying_) {
        Dialogs::information(this, kNothingToSave);
        return;
    }
    // Comes before the conversions below, so that half-typed text is reported to the user and does
    // not reach date_from_text or money_from_text.
    if (!typed_boxes_readable(this, {{box(kTimeBox), QStringLiteral("转让时间"), TypedKind::Date},
                                     {box(kAmountBox), QStringLiteral("转让金额"), TypedKind::Amount}}))
        return;
    if (!SharedDatabase::ensure_open())
        return;
    // The number is left empty on purpose: an add ignores it, and a change leaves that column out.
    TransferRecord r;
    r.article = article_number_;
    // The identity read when the window opened, not a new one: if another manuscript has since
    // taken this number, the save is refused.
    r.article_identity = article_identity_;
    r.transferor = box(kTransferorBox)->text();
    r.receiver = box(kReceiverBox)->text();
    r.time = date_from_text(box(kTimeBox)->text());
    r.amount = money_from_text(box(kAmountBox)->text());
    r.settlement = box(kSettlementBox)->text();
    r.note = box(kNoteBox)->text();
    // The namespace is needed because the plain name would find this slot and not the free
    // function. An empty number makes it an insert, a filled one an update.
    const TransferSaveResult saved =
        manudesk::store_transfer(SharedDatabase::db(), r, modifying_ ? modify_number_ : QString());
    if (!saved.ok) {
        // Nothing was stored; the entries stay for another try.
        Dialogs::warning(this, saved.message);
        return;
    }
    adding_ = modifying_ = false;
    modify_number_.clear();
    show_transfer_history();
    set_boxes_locked(true);
}

// Undoing an add empties the boxes, number included, so 修改 has nothing to work on until a row is
// clicked. Undoing a change reads the stored transfer of the current grid row again.
void ArticleTransferWindow::press_undo()
{
    if (adding_) {
        clear_boxes();
        adding_ = false;
    } else if (modifying_) {
        modifying_ = false;
        modify_number_.clear();
        // Without a current cell the index is invalid and its row is -1, hence the is_data_row
        // test.
        const int row = grid_->currentIndex().row();
        if (model_->is_data_row(row))
            show_transfer(model_->text(row, 0));
    }
}

void ArticleTransferWindow::delete_transfer()
{
    // The row comes from the grid and not from the boxes, which may hold a number that is only
    // proposed.
    const int row = grid_->currentIndex().row();
    if (!model_->is_data_row(row))
        return;
    if (!SharedDatabase::ensure_open())
        return;
    // The transfer as the grid shows it: its number with its 接收人.
    const DeleteAnswer answer =
        ask_and_delete(this, SharedDatabase::db(), transfer_delete_table(),
                       {ShownRow{model_->text(row, 0), {}, model_->text(row, 2)}}, kDeleteQuestion, QString());
    // Only a cancelled question leaves the grid alone. After any other answer, a failed delete
    // included, it is read again, since the rows shown may be out of date.
    if (answer == DeleteAnswer::Cancelled)
        return;
    // Must come before the reload: if this was the last transfer, show_transfer_history does not
    // touch the boxes, and the deleted entry would stay on screen.
    if (answer == DeleteAnswer::Deleted)
        clear_boxes();
    show_transfer_history();
}

} // namespace manudesk
