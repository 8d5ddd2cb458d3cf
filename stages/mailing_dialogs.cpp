/*
 * Builds and runs two entry forms over the same set of boxes: one keeps the mailing history of a
 * single manuscript, the other records one mailing for several manuscripts. In the first,
 * EditPanel drives the work through hooks: 新增 or 修改 sets a flag, the save reads that flag to
 * choose between adding and changing, and the history is then read again. The mailing on show is
 * held in `mailing_` as it was read, so a change can be merged with what others stored meanwhile.
 * Both dialogs pass `seen_`, the manuscripts' state as last read, to every save and move it
 * forward after a success. Stored receiver data reaches the boxes only through show_receiver,
 * which hides what the user may not see. Both constructors can stop early, so ready() has to be
 * checked before a dialog is used.
 */
#include "stages/mailing_dialogs.h"

#include "engine/stage_moves.h"

#include "stages/stage_widgets.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/list_model.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Gives a box its source of stored values. The query runs when the returned function is called,
// not when the form is built, so it sees the table as it is then. `column` is captured by value
// because the callers pass temporaries.
std::function<QStringList()> mailing_values(const QString &column)
{
    return [column] { return distinct_column_values(SharedDatabase::db(), QStringLiteral("寄刊登记表"), column); };
}

// The boxes of a mailing in a form; `count_name` differs between the dialogs.
void build_boxes(QWidget *parent, QFormLayout *form, MailingBoxes &b, const QString &count_name,
                 const QString &suggestion_name, const QStringList *addresses)
{
    b.date = new DateBox(QStringLiteral("编辑框_寄刊时间"), QStringLiteral("日期框_寄刊时间"), parent);
    form->addRow(QStringLiteral("寄刊时间："), b.date);
    b.sender = new SuggestField(QStringLiteral("编辑框_寄刊人"), QStringLiteral("组合框_寄刊人"), parent);
    b.sender->combo()->set_source(mailing_values(QStringLiteral("寄刊人")));
    form->addRow(QStringLiteral("寄刊人："), b.sender);
    b.courier = new SuggestField(QStringLiteral("编辑框_邮递单位"), QStringLiteral("组合框_邮递单位"), parent);
    b.courier->combo()->set_source(mailing_values(QStringLiteral("邮递单位")));
    form->addRow(QStringLiteral("邮递单位："), b.courier);
    b.waybill = make_edit(QStringLiteral("编辑框_邮件编号"), parent);
    form->addRow(QStringLiteral("邮件编号："), b.waybill);
    b.count = make_edit(count_name, parent);
    // The count box owns its validator, so the two are destroyed together. Typing is checked once
    // more by typed_boxes_of_readable before a save.
    b.count->setValidator(new TypedValidator(TypedKind::WholeNumber, b.count));
    form->addRow(QStringLiteral("寄刊数量："), b.count);
    b.enclosed = make_edit(QStringLiteral("编辑框_附寄内容"), parent);
    form->addRow(QStringLiteral("附寄内容："), b.enclosed);
    b.receiver = new SuggestField(QStringLiteral("编辑框_收件人"), QStringLiteral("组合框_收件人"), parent);
    b.receiver->combo()->set_source(mailing_values(QStringLiteral("收件人")));
    form->addRow(QStringLiteral("收件人："), b.receiver);

    // The address needs three widgets in one form row: the box itself, a list of stored addresses
    // and the suggestions for what is typed. The stretch of 1 gives the spare width to the box.
    auto *address_row = new QWidget(parent);
    auto *al = new QHBoxLayout(address_row);
    al->setContentsMargins(0, 0, 0, 0);
    b.address = make_edit(QStringLiteral("编辑框_收件地址"), address_row);
    b.address_pick = new RefillCombo(QStringLiteral("组合框_收件地址"), address_row);
    b.address_pick->set_buddy(b.address);
    b.address_pick->set_source(mailing_values(QStringLiteral("收件地址")));
    narrow_drop_down(b.address_pick);
    // The lambda keeps the pointer, not a copy of the list, so emptying the list later also
    // empties the suggestions. The list must therefore live as long as the combo; both dialogs
    // pass their own member `addresses_`.
    b.suggestions = new SuggestionCombo(
        suggestion_name, b.address, [addresses](const QString &typed) { return matching_addresses(*addresses, typed); },
        address_row);
    al->addWidget(b.address, 1);
    al->addWidget(b.address_pick);
    al->addWidget(b.suggestions);
    form->addRow(QStringLiteral("收件地址："), address_row);

    b.phone = make_edit(QStringLiteral("编辑框_收件电话"), parent);
    form->addRow(QStringLiteral("收件电话："), b.phone);
    b.remark = make_edit(QStringLiteral("编辑框_备注"), parent);
    form->addRow(QStringLiteral("备注："), b.remark);
}

// The receiver boxes of a user who may not see the manuscript's receiver:
// they show nothing stored and offer no stored values; what is typed is
// saved, and a box left empty takes the stored receiver.
void mask_receiver_boxes(MailingBoxes &b, QStringList *addresses)
{
    if (make_write_only(b.receiver, QStringLiteral("收件人"), true))
        b.receiver->combo()->set_source({});
    // The address has two sources of stored values, the pick list and the suggestions, and both
    // must be emptied or one would still reveal them. The phone below has no list, so its result
    // is not needed.
    if (make_write_only(b.address, QStringLiteral("收件地址"), true)) {
        b.address_pick->set_source({});
        addresses->clear();
    }
    make_write_only(b.phone, QStringLiteral("收件电话"), true);
}

// A stored receiver value as a box may show it: nothing when hidden.
void show_receiver(const MailingBoxes &b, const QString &receiver, const QString &address, const QString &phone)
{
    // Overwrites all three boxes, whatever they hold. Manuscript receivers, stored mailings and
    // waybill lookups all pass through here, so the hiding rule is applied in one place.
    b.receiver->edit()->setText(prefill_text(QStringLiteral("收件人"), receiver));
    b.address->setText(prefill_text(QStringLiteral("收件地址"), address));
    b.phone->setText(prefill_text(QStringLiteral("收件电话"), phone));
}

// The typed boxes of a mailing, checked before a save.
bool typed_boxes_of_readable(QWidget *parent, const MailingBoxes &b)
{
    // Only the date and the count have a typed form; the other boxes are free text. On false the
    // callers stop before anything is written.
    return typed_boxes_readable(parent, {{b.date->edit(), QStringLiteral("寄刊时间"), TypedKind::Date},
                                         {b.count, QStringLiteral("寄刊数量"), TypedKind::WholeNumber}});
}

// The receiver last sent to under the waybill number in the box.
void fill_waybill_receiver(const MailingBoxes &b)
{
    // Replaces receiver, address and phone together, so the callers first test that the user has
    // not already entered a receiver.
    const WaybillReceiver w = recall_waybill(SharedDatabase::db(), b.waybill->text());
    show_receiver(b, w.receiver, w.address, w.phone);
}

// Copies the boxes as raw text, with date and count not yet converted. `number` stays empty, since
// the shared boxes have none; MailingDialog::read_boxes adds it.
MailingFields fields_of(const MailingBoxes &b)
{
    MailingFields f;
    f.date_text = b.date->text();
    f.sender = b.sender->edit()->text();
    f.courier = b.courier->edit()->text();
    f.waybill = b.waybill->text();
    f.count_text = b.count->text();
    f.enclosed = b.enclosed->text();
    f.receiver = b.receiver->edit()->text();
    f.address = b.address->text();
    f.phone = b.phone->text();
    f.remark = b.remark->text();
    return f;
}

} // namespace

// --- 寄刊登记 ------------------------------------------------------------------

MailingDialog::MailingDialog(const QString &article_number, QWidget *parent) : QDialog(parent), article_(article_number)
{
    setWindowTitle(mailing_dialog_titles::kSingle);
    setObjectName(windowTitle());
    // Without an open database or an article number the constructor stops here, and the widget
    // pointers stay null.
    ready_ = SharedDatabase::ensure_open() && !article_.isEmpty();
    if (!ready_)
        return;
    const QSqlDatabase db = SharedDatabase::db();
    seen_ = read_articles_seen(db, {article_});
    addresses_ = mailing_addresses(db);
    // The receiver is read before any widget is made, so a failed read leaves an empty dialog with
    // ready() false. The copy kept in `receiver_` later prefills each new mailing.
    const std::optional<ArticleReceiver> receiver = shown_read(this, load_article_receiver(db, article_));
    ready_ = receiver.has_value();
    if (!ready_)
        return;
    receiver_ = *receiver;

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("文章编号："), this));
    head->addWidget(make_label(QStringLiteral("标签_文章编号"), article_, this));
    head->addSpacing(20);
    head->addWidget(new QLabel(QStringLiteral("文章标题："), this));
    head->addWidget(make_label(QStringLiteral("标签_文章标题"), receiver_.title, this), 1);
    layout->addLayout(head);
    layout->addWidget(new QLabel(QStringLiteral("修改既有记录，在下表选中，点“修改”！添加新记录，点“新增”"), this));

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("当前文章寄刊历史记录"), this));
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    model_ = new ListModel(this);
    model_->set_tick_column(false);
    model_->set_money_columns({});
    // The receiver is the manuscript's: hidden with it.
    model_->set_masked_columns(column_masks({QStringLiteral("收件人")}));
    // The selection model comes into being with this call, so the currentRowChanged connection
    // further down has to come after it. Setting another model later would replace the selection
    // model and lose that connection.
    grid_->setModel(model_);
    keep_key_columns_readable(grid_);
    // The whole history in sight: all eight columns.
    keep_columns_in_view(grid_);
    left->addWidget(grid_, 1);
    count_label_ = make_label(QStringLiteral("标签_记录数量"), QString(), this);
    left->addWidget(count_label_);
    body->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    number_ = make_edit(QStringLiteral("编辑框_寄刊编号"), this);
    number_->setReadOnly(true);
    form->addRow(QStringLiteral("寄刊编号："), number_);
    build_boxes(this, form, boxes_, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("组合框1"), &addresses_);
    // Has to follow build_boxes, whose widgets it changes, and the loading of `addresses_`, which
    // it may empty. In the other order the stored addresses would be offered again.
    mask_receiver_boxes(boxes_, &addresses_);
    right->addLayout(form);
    right->addWidget(new QLabel(QStringLiteral("温馨提示：请点“新增”后再填写相关信息！"), this));
    auto *buttons = new QHBoxLayout;
    new_ = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    modify_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    undo_ = make_button(QStringLiteral("按钮_撤销"), QStringLiteral("撤销"), this);
    delete_ = make_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), this, false);
    for (QPushButton *b : {new_, modify_, save_, undo_, delete_})
        buttons->addWidget(b);
    right->addLayout(buttons);
    body->addLayout(right, 2);
    layout->addLayout(body, 1);
    fit_to_screen(this, QSize(1180, 560));

    // The panel calls back into the dialog through these hooks. modify() and save() return whether
    // they went through; the other three report nothing.
    EditPanel::Hooks hooks;
    hooks.add = [this] { add_new(); };
    hooks.modify = [this] { return modify(); };
    hooks.save = [this] { return save(); };
    hooks.saved = [this] { saved(); };
    hooks.undo = [this] { undo(); };
    // The address pick list and the suggestions are handed over along with the plain boxes, as
    // they too can change the address. `number_` is left out because it is read-only at all times.
    edit_ = new EditPanel({new_, modify_, save_, undo_, delete_},
                          {boxes_.date, boxes_.sender, boxes_.courier, boxes_.waybill, boxes_.count, boxes_.enclosed,
                           boxes_.receiver, boxes_.address, boxes_.address_pick, boxes_.suggestions, boxes_.phone,
                           boxes_.remark},
                          hooks, this);
    // Another mailing can be chosen to change or delete at any time.
    edit_->keep_enabled({modify_, delete_});
    // No hook is set for deleting, so the click goes straight to remove(), which also has to cope
    // with an edit in progress.
    connect(delete_, &QPushButton::clicked, this, &MailingDialog::remove);
    connect(boxes_.waybill, &QLineEdit::editingFinished, this, &MailingDialog::recall_waybill_receiver);
    // While an edit is open, choosing another row leaves the boxes alone, so typing is not lost.
    // The highlighted row and `current_` can then differ, which is why remove() asks the grid
    // first.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (edit_->editing() || !model_->is_data_row(index.row()))
            return;
        show_mailing(model_->key_at(index.row()));
    });

    // Comes last because it fills the model, the count label and the boxes, all of which must
    // exist by now.
    load_history();
}

bool MailingDialog::editing() const
{
    // `edit_` is null when the constructor stopped early; the answer is then false.
    return edit_ && edit_->editing();
}

// Empties the number along with the boxes but leaves `current_` and `mailing_` as they are. The
// empty number is what makes modify() refuse after an undone 新增, until a mailing is shown again.
void MailingDialog::clear_boxes()
{
    number_->clear();
    boxes_.date->set_text(QString());
    for (QLineEdit *e : {boxes_.sender->edit(), boxes_.courier->edit(), boxes_.waybill, boxes_.count, boxes_.enclosed,
                         boxes_.receiver->edit(), boxes_.address, boxes_.phone, boxes_.remark})
        e->clear();
}

MailingFields MailingDialog::read_boxes() const
{
    MailingFields f = fields_of(boxes_);
    f.number = number_->text();
    return f;
}

// Starts a new mailing: the boxes are emptied, then filled with the next number, today's date, the
// current user, the manuscript's receiver and a count of 1. The flag set first sends the next
// save() down the adding path. If no number can be had, the user is told and the boxes stay empty.
void MailingDialog::add_new()
{
    new_flag_ = true;
    clear_boxes();
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    const KeyResult k = next_mail_number(SharedDatabase::db(), article_);
    if (!k.ok) {
        Dialogs::warning(this, k.message.isEmpty() ? mailing_texts::kNoDatabase
                                                   : mailing_texts::kNoDatabase + QLatin1Char('\n') + k.message);
        return;
    }
    number_->setText(k.key);
    boxes_.date->set_text(today_text());
    boxes_.sender->edit()->setText(app_state().current_user_name);
    // The receiver comes from the manuscript as read when the dialog opened, not from the mailing
    // that was on show before.
    show_receiver(boxes_, receiver_.receiver, receiver_.address, receiver_.phone);
    boxes_.count->setText(QStringLiteral("1"));
}

bool MailingDialog::modify()
{
    if (number_->text().isEmpty()) {
        Dialogs::information(this, mailing_texts::kNothingToModify);
        return false;
    }
    // 修改 stays enabled during an edit, so it can be pressed twice; the second press only brings a
    // notice and the edit goes on. Pressed during a 新增 it leaves `new_flag_` set, and save() and
    // undo() test that flag first, so the entry remains a new mailing.
    if (modify_flag_)
        Dialogs::information(this, mailing_texts::kModifyTwice);
    else
        modify_flag_ = true;
    return true;
}

// Checks from cheap to costly: readable date and count, then the field rules, then the database.
// Each false return leaves the typing in place, except where the user gives up a mailing deleted
// elsewhere. Only the last path, after a successful write, returns true.
bool MailingDialog::save()
{
    if (!typed_boxes_of_readable(this, boxes_))
        return false;
    const MailingFields f = read_boxes();
    const QString refusal = check_mailing_fields(f);
    if (!refusal.isEmpty()) {
        Dialogs::information(this, refusal);
        return false;
    }
    if (!SharedDatabase::ensure_open()) {
        reject();
        return false;
    }
    // A change is merged against the row as it was read, so without a loaded mailing there is
    // nothing to compare with. A new mailing needs no such row.
    if (!new_flag_ && !mailing_.loaded()) {
        Dialogs::information(this, mailing_texts::kNothingToModify);
        return false;
    }
    MailingChange r;
    // add_mailing returns only the StageResult part, so just that part of `r` is assigned. The
    // conflict and gone branches below serve the changing path.
    if (new_flag_)
        static_cast<StageResult &>(r) = add_mailing(SharedDatabase::db(), article_, f, seen_);
    else
        r = change_mailing(SharedDatabase::db(), article_, &mailing_, f, seen_);
    if (r.conflict) {
        // The typing stays; the boxes left as read show what is stored now.
        if (ask_load_latest(this, r.message, windowTitle())) {
            // The old base has to be taken before adopt() puts the stored row in its place, or
            // typed boxes could no longer be told from untouched ones. For example, with sender 甲
            // as read and 乙 stored now, a box still showing 甲 turns to 乙, while a typed 丙 stays.
            // If the user declines, the base is unchanged and the next save compares with it
            // again.
            const MailingFields base = from_row(mailing_.base(), mailing_record_columns());
            const MailingFields stored = from_row(r.stored, mailing_record_columns());
            mailing_.adopt(r.stored);
            refill_keeping_typing(
                {boxes_.date->edit(), boxes_.sender->edit(), boxes_.courier->edit(), boxes_.waybill, boxes_.count,
                 boxes_.enclosed, boxes_.receiver->edit(), boxes_.address, boxes_.phone, boxes_.remark},
                [&] { show_fields(base); }, [&] { show_fields(stored); });
        }
        return false;
    }
    if (r.gone) {
        // Deleted elsewhere: the typing becomes a new mailing under the next
        // number, or the dialog goes back to the history as stored.
        if (ask_keep_as_new(this, r.message, windowTitle())) {
            // With the flags switched, the next save adds instead of changing. The typed boxes are
            // not touched; only the number is replaced, or emptied when none can be had.
            new_flag_ = true;
            modify_flag_ = false;
            const KeyResult k = next_mail_number(SharedDatabase::db(), article_);
            number_->setText(k.ok ? k.key : QString());
        } else {
            new_flag_ = modify_flag_ = false;
            // This path returns false although the edit is over, so the panel is set to idle by
            // hand.
            edit_->set_mode(EditPanel::Mode::Idle);
            clear_boxes();
            load_history();
        }
        return false;
    }
    if (!r.ok) {
        // The entries stay so nothing typed is lost. A manuscript moved
        // elsewhere is named with where it stands; where a mailing may be
        // registered from there, the next save goes on from it.
        QString message = r.message;
        // Only a refusal can come from a manuscript that has moved; a technical failure leaves
        // `seen_` as it was. The split below follows the same line: refusals are told as
        // information, failures as warnings.
        if (r.refusal) {
            const QString renewed = renew_moved_articles(SharedDatabase::db(), MoveKind::Mail, &seen_);
            if (!renewed.isEmpty())
                message += QLatin1Char('\n') + renewed;
        }
        if (r.refusal)
            Dialogs::information(this, message);
        else
            Dialogs::warning(this, message);
        return false;
    }
    // The next save starts from where this one left the manuscript.
    seen_.moved({article_}, move_target(MoveKind::Mail));
    // Both flags drop only after a successful write. Reading the history again is left to saved(),
    // the hook for a completed save.
    new_flag_ = modify_flag_ = false;
    return true;
}

void MailingDialog::saved()
{
    // Shows the first row of the fresh history, which need not be the mailing just saved.
    load_history();
    // Enter after a save starts the next mailing, never reaches 删除.
    new_->setDefault(true);
    new_->setFocus();
}

// An abandoned new mailing leaves empty boxes. An abandoned change reads the mailing from the
// database again, which also renews the base for the next change. The new flag is tested first
// because both can be set.
void MailingDialog::undo()
{
    if (new_flag_) {
        clear_boxes();
        new_flag_ = false;
        modify_flag_ = false;
    } else if (modify_flag_) {
        modify_flag_ = false;
        show_mailing(current_);
    }
}

void MailingDialog::remove()
{
    // The row highlighted in the history is the one the user means.
    const QModelIndex selected = grid_->currentIndex();
    int row = -1;
    // A current index can be valid without its row being selected, so both are tested. If no row
    // qualifies, `row` stays -1 and the mailing in `current_` is the one meant.
    if (selected.isValid() && grid_->selectionModel()->isRowSelected(selected.row(), {})
        && model_->is_data_row(selected.row())) {
        row = selected.row();
        current_ = model_->key_at(row);
    }
    if (current_.isEmpty()) {
        if (Dialogs::ok_cancel(this, mailing_texts::kAskDelete))
            Dialogs::information(this, mailing_texts::kSelectToDelete);
        return;
    }
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    // The mailing as the history shows it: its number with its 寄刊ID.
    if (row < 0)
        for (int r = 0; r < model_->data_row_count(); ++r)
            if (model_->key_at(r) == current_)
                row = r;
    // A mailing not found in the list is passed with its number alone and the other parts empty.
    const ShownRow shown = row >= 0 ? model_->shown_row(row) : ShownRow{current_, {}, {}};
    const DeleteAnswer answer = ask_and_delete(this, SharedDatabase::db(), mailing_delete_table(), {shown},
                                               mailing_texts::kAskDelete, mailing_texts::kDeleteFailed);
    // Cancelling touches neither the boxes nor the flags, so an edit in progress can go on.
    if (answer == DeleteAnswer::Cancelled)
        return;
    // The list is read again, since the history on screen may no longer match what is stored.
    if (answer == DeleteAnswer::NotDeleted) {
        load_history();
        return;
    }
    // 删除 works during an edit too, so a successful deletion also ends any add or change in
    // progress before the history is shown afresh.
    new_flag_ = modify_flag_ = false;
    edit_->set_mode(EditPanel::Mode::Idle);
    load_history();
    new_->setFocus();
}

// Refills the list and shows its first mailing, or empties the boxes when there is none. It
// replaces what the boxes hold, so it belongs after an edit has ended.
void MailingDialog::load_history()
{
    const Outcome loaded = load_mailing_history(SharedDatabase::db(), article_, model_);
    if (!loaded && !loaded.message.isEmpty())
        Dialogs::warning(this, loaded.message);
    const int rows = model_->data_row_count();
    count_label_->setText(QStringLiteral("共有") + QString::number(rows) + QStringLiteral("条记录"));
    current_.clear();
    if (rows > 0) {
        // Without the blocker, setting the current row would run the currentRowChanged handler and
        // load the mailing a second time. The direct call also works while the panel is still
        // editing, when that handler would return at once.
        const QSignalBlocker block(grid_->selectionModel());
        grid_->setCurrentIndex(model_->index(0, 1));
        show_mailing(model_->key_at(0));
    } else {
        clear_boxes();
    }
}

void MailingDialog::show_mailing(const QString &mail_number)
{
    // Loading also makes the row the base for a later change. An empty number counts as missing
    // without a query. When nothing is found, `current_` and `mailing_` are cleared together, so
    // save() has no old row to change.
    const Fetched<Row> loaded =
        mail_number.isEmpty() ? Fetched<Row>::missing() : mailing_.load(SharedDatabase::db(), mail_number);
    if (!loaded.has_value()) {
        current_.clear();
        mailing_.clear();
        return;
    }
    current_ = mail_number;
    show_fields(from_row(*loaded, mailing_record_columns()));
}

void MailingDialog::show_fields(const MailingFields &f)
{
    // Fills the boxes without touching `current_` or the base, which lets save() use it to show
    // the old and the stored version in turn.
    number_->setText(f.number);
    boxes_.date->set_text(f.date_text);
    boxes_.sender->edit()->setText(f.sender);
    boxes_.courier->edit()->setText(f.courier);
    boxes_.waybill->setText(f.waybill);
    boxes_.count->setText(f.count_text);
    boxes_.enclosed->setText(f.enclosed);
    show_receiver(boxes_, f.receiver, f.address, f.phone);
    boxes_.remark->setText(f.remark);
}

void MailingDialog::recall_waybill_receiver()
{
    // Leaving the waybill box fires this in any mode, so it acts only during an edit, with a
    // waybill entered and receiver and address both empty. A receiver already entered is thus
    // kept.
    if (!editing() || boxes_.waybill->text().isEmpty() || !boxes_.receiver->edit()->text().isEmpty()
        || !boxes_.address->text().isEmpty())
        return;
    fill_waybill_receiver(boxes_);
}

// --- 批量寄刊 ------------------------------------------------------------------

BatchMailingDialog::BatchMailingDialog(const QStringList &article_numbers, QWidget *parent)
    : StageDialog(mailing_dialog_titles::kBatch, parent)
    , numbers_(article_numbers)
{
    // The base class has already set `ready_`; an empty selection turns it off as well, which also
    // keeps numbers_.first() below from running on an empty list.
    ready_ = ready_ && !numbers_.isEmpty();
    if (!ready_)
        return;
    set_rule({Close::Accept, Close::Stay, Close::Stay, Tell::Information, Tell::Information, Tell::Information});
    const QSqlDatabase db = SharedDatabase::db();
    seen_ = read_articles_seen(db, numbers_);
    // The base class gets a pointer to the same `seen_` that commit() passes to the save, so a
    // renewal there reaches the next attempt.
    track_moves(MoveKind::Mail, &seen_);
    addresses_ = mailing_addresses(db);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    build_boxes(this, form, boxes_, QStringLiteral("编辑框_样刊数量"), QStringLiteral("组合框_自动显示地址"),
                &addresses_);
    mask_receiver_boxes(boxes_, &addresses_);
    layout->addLayout(form);
    add_save_button(layout);
    connect(boxes_.waybill, &QLineEdit::editingFinished, this, &BatchMailingDialog::recall_waybill_receiver);

    // There is no 新增 step here, so the defaults are set as soon as the form is built.
    boxes_.date->set_text(today_text());
    boxes_.sender->edit()->setText(app_state().current_user_name);
    // Only the first manuscript supplies the receiver: for three numbers, the boxes start with the
    // receiver of the first, and what they hold at saving goes to all three.
    const std::optional<ArticleReceiver> first = shown_read(this, load_article_receiver(db, numbers_.first()));
    ready_ = first.has_value();
    if (!ready_)
        return;
    show_receiver(boxes_, first->receiver, first->address, first->phone);
}

void BatchMailingDialog::commit()
{
    // Unreadable input ends the attempt with an empty message and keeps the dialog open, so the
    // entries can be corrected.
    if (!typed_boxes_of_readable(this, boxes_))
        return finish(Outcome::refused({}), Close::Stay);
    // One set of fields is saved for all numbers. `seen_` moves on only after success, and before
    // finish(), which may close the dialog.
    const StageResult r = save_batch_mailing(SharedDatabase::db(), numbers_, fields_of(boxes_), seen_);
    if (r.ok)
        seen_.moved(numbers_, move_target(MoveKind::Mail));
    finish(r);
}

void BatchMailingDialog::recall_waybill_receiver()
{
    // No test for editing is needed, as this form takes entries from the moment it opens.
    if (boxes_.waybill->text().isEmpty() || !boxes_.receiver->edit()->text().isEmpty())
        return;
    fill_waybill_receiver(boxes_);
}

} // namespace manudesk
