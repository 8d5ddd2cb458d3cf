#include "finance/entry_editor_window.h"
#include "finance/finance_widgets.h"

#include "finance/ledger_desk_window.h"
#include "finance/unsettled.h"
#include "finance/unsettled_picker_dialog.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/shown_reads.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/rights.h"
#include "engine/rows.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace manudesk {

namespace {
const QStringList kNewHeaders = {QStringLiteral("序号"),     QStringLiteral("明细账编号"), QStringLiteral("文章编号"),
                                 QStringLiteral("作者姓名"), QStringLiteral("收稿人"),     QStringLiteral("发生金额"),
                                 QStringLiteral("转账事由")};
} // namespace

EntryEditorWindow::EntryEditorWindow(bool modify, bool income_side, const QString &entry_number, QWidget *parent)
    : LedgerEntryDialog(parent)
    , modify_(modify)
    , stored_(modify)
    , entry_number_(modify ? entry_number : QString())
{
    income_side_ = income_side;
    setWindowTitle(modify ? QStringLiteral("修改总账信息") : QStringLiteral("添加修改总账"));
    setObjectName(QStringLiteral("添加修改总账"));
    build_form(entry_editor_transfer_methods(), false);

    auto *buttons = named(new QGroupBox(this), QStringLiteral("分组框2"));
    add_button_ = make_button(QStringLiteral("按钮_添加总账"), QStringLiteral("添加总账"), buttons);
    modify_button_ = make_button(QStringLiteral("按钮_修改总账"), QStringLiteral("修改总账"), buttons);
    save_button_ = make_button(QStringLiteral("按钮_保存总账"), QStringLiteral("保存总账"), buttons);
    save_hint_ = named(new QLabel(buttons), QStringLiteral("标签_保存提示"));
    save_hint_->hide();
    auto *bl = new QHBoxLayout(buttons);
    bl->addWidget(add_button_);
    bl->addWidget(modify_button_);
    bl->addWidget(save_button_);
    bl->addWidget(save_hint_);
    bl->addStretch();

    auto *batch = make_button(QStringLiteral("按钮_添加明细账"), QStringLiteral("批量添加明细账"), detail_group_);
    auto *remove = make_button(QStringLiteral("按钮_删除明细账"), QStringLiteral("删除明细账"), detail_group_, false);
    renumber_button_ =
        make_button(QStringLiteral("按钮_整理明细编号"), QStringLiteral("重定义明细账编号"), detail_group_);
    auto *row = new QHBoxLayout;
    row->addWidget(batch);
    row->addWidget(remove);
    row->addWidget(renumber_button_);
    row->addStretch();
    static_cast<QVBoxLayout *>(detail_group_->layout())->addLayout(row);

    connect(add_button_, &QPushButton::clicked, this, &EntryEditorWindow::new_entry);
    connect(modify_button_, &QPushButton::clicked, this, &EntryEditorWindow::modify_again);
    connect(save_button_, &QPushButton::clicked, this, &EntryEditorWindow::save);
    connect(batch, &QPushButton::clicked, this, &EntryEditorWindow::batch_add);
    connect(remove, &QPushButton::clicked, this, &EntryEditorWindow::delete_detail);
    connect(renumber_button_, &QPushButton::clicked, this, &EntryEditorWindow::renumber);
    // Income and expense exclude each other.
    QLineEdit *in = box(QStringLiteral("编辑框_收入"));
    QLineEdit *out = box(QStringLiteral("编辑框_支出"));
    connect(in, &QLineEdit::textChanged, this, [out](const QString &t) {
        if (money_from_text(t) > kMoneyTolerance)
            out->setText(QStringLiteral("0"));
    });
    connect(out, &QLineEdit::textChanged, this, [in](const QString &t) {
        if (money_from_text(t) > kMoneyTolerance)
            in->setText(QStringLiteral("0"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entry_group_);
    layout->addWidget(buttons);
    layout->addWidget(detail_group_, 1);
    resize(900, 680);

    // A stored entry's side is the stored one, whatever the door thought
    // (a list's cell may be masked and read as nothing).
    if (modify_ && SharedDatabase::ensure_open()) {
        const Fetched<LedgerEntry> stored = load_entry(SharedDatabase::db(), entry_number_);
        if (stored.has_value())
            income_side_ = stored_entry_side(*stored, income_side_);
    }
    if (!ledger_window_may_open(this, income_side_)) {
        failed_ = true;
        return;
    }
    if (modify_) {
        stored_amount_mask_ = side_mask();
        add_button_->hide();
        renumber_button_->hide();
        load_entry_fields();
        if (failed_)
            return;
        load_details();
    } else {
        modify_button_->hide();
        new_entry();
    }
}

QString EntryEditorWindow::side_mask() const
{
    return ledger_amount_masks().value(income_side_ ? QStringLiteral("收入") : QStringLiteral("支出"));
}

QStringList EntryEditorWindow::headers() const
{
    if (!modify_)
        return kNewHeaders;
    return {QStringLiteral("序号"),     QStringLiteral("明细编号"),
            QStringLiteral("文章编号"), QStringLiteral("作者姓名"),
            QStringLiteral("收稿人"),   income_side_ ? QStringLiteral("收入") : QStringLiteral("支出"),
            QStringLiteral("转账事由")};
}

void EntryEditorWindow::new_entry()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    set_entry_editable(true);
    save_button_->setEnabled(true);
    for (QLineEdit *e : std::as_const(boxes_))
        e->clear();
    locked_rows_ = 0;
    // A new entry's amount is the user's own.
    stored_amount_mask_.clear();
    amount_box()->setPlaceholderText(QString());
    set_lines({}, kNewHeaders, QStringLiteral("合计"));
    stored_rows_ = 0;
    stored_ = false;
    booked_amount_ = booked_sum_ = 0;
    add_button_->setEnabled(false);
    const KeyResult k = propose_ledger_entry_number(SharedDatabase::db());
    if (!k.ok)
        Dialogs::warning(this, k.message);
    entry_number_ = k.key;
    box(QStringLiteral("编辑框_总账编号"))->setText(k.key);
    box(QStringLiteral("编辑框_记账人"))->setText(app_state().current_user_name);
    box(QStringLiteral("编辑框_发生时间"))->setText(ledger_date_text(QDateTime::currentDateTime()));
}

void EntryEditorWindow::load_entry_fields()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    const auto e = load_entry(SharedDatabase::db(), entry_number_);
    if (!reads_.worked(this, e)) {
        failed_ = true;
        return;
    }
    if (e.has_value()) {
        fill_boxes(*e);
        booked_amount_ = income_side_ ? e->income : e->expense;
    } else {
        // Deleted by another window or client since it was listed.
        Dialogs::warning(this, QStringLiteral("该总账记录已不存在！"));
        failed_ = true;
        has_opened_ = false;
    }
    modify_button_->setEnabled(false);
}

void EntryEditorWindow::remember_stored()
{
    const auto e = load_entry(SharedDatabase::db(), entry_number_);
    const auto sums = entry_detail_sums(SharedDatabase::db(), entry_number_);
    // Without the stored base the next save would write blind: it is refused.
    has_opened_ = reads_.worked(this, e) && reads_.worked(this, sums) && e.has_value() && sums.has_value();
    if (has_opened_) {
        opened_.entry = *e;
        opened_.sums = *sums;
    }
}

double EntryEditorWindow::amount_for_total(double total) const
{
    // A new entry follows its details; a booked one keeps its amount unless
    // it was fully itemised or the details outgrow it (the save asks).
    if (!stored_)
        return total;
    return money_is_zero(total - booked_sum_) ? booked_amount_ : entry_amount_after(booked_amount_, booked_sum_, total);
}

void EntryEditorWindow::load_details()
{
    const std::optional<QList<DetailLine>> read =
        reads_.take(this, load_entry_lines(SharedDatabase::db(), entry_number_, income_side_));
    if (!read) {
        failed_ = true;
        return;
    }
    QList<DetailLine> l = *read;
    // Stored amounts of a side the user may not see keep their mask.
    for (DetailLine &line : l)
        line.amount_mask = stored_amount_mask_;
    locked_rows_ = int(l.size());
    set_lines(l, headers(), QStringLiteral("合计"));
    stored_rows_ = int(l.size());
    booked_sum_ = 0;
    for (const DetailLine &line : l)
        booked_sum_ += line.amount;
    total_step();
    remember_stored();
}

void EntryEditorWindow::modify_again()
{
    set_entry_editable(true);
    save_button_->setEnabled(true);
    load_entry_fields();
    // The details too: the amount is checked against what is stored now.
    reload_stored_details();
    // The boxes now show the stored entry: so does the base the save merges with.
    if (!failed_)
        remember_stored();
}

void EntryEditorWindow::reload_stored_details()
{
    if (!stored_)
        return;
    const QList<DetailLine> unsaved = lines(stored_rows_);
    load_details();
    append_lines(unsaved);
    total_step();
}

void EntryEditorWindow::load_latest()
{
    const OpenedEntry base = opened_;
    refill_keeping_typing(
        as_widgets(boxes_.values()), [&] { fill_boxes(base.entry); },
        [&] {
            remember_stored();
            fill_boxes(opened_.entry);
            booked_amount_ = income_side_ ? opened_.entry.income : opened_.entry.expense;
            // The stored details with the rows not saved yet: the next save
            // checks the amount against them; a typed amount stays.
            reload_stored_details();
        });
}

void EntryEditorWindow::batch_add()
{
    reason_combo_->setCurrentText(income_side_ ? QStringLiteral("代写代发费") : QStringLiteral("版面费"));
    auto *picker = new UnsettledPicker(UnsettledPicker::Batch, income_side_, this);
    if (!picker->ready()) {
        delete picker;
        return;
    }
    // The editor is non-modal: closed while the picker waits, it is gone.
    exec_owned(picker, [this](UnsettledPicker &p) { add_picked(p.picked_articles(), p.picked_category()); });
}

void EntryEditorWindow::add_picked(const QStringList &articles, const QString &category)
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    // A manuscript is booked once per entry.
    QStringList present;
    for (const DetailLine &l : lines())
        present << l.article;
    QStringList skipped;
    const QStringList fresh = fresh_articles(articles, present, &skipped);
    const std::optional<QList<DetailLine>> picked =
        shown_read(this, picked_lines(SharedDatabase::db(), entry_number_, last_detail_number(), fresh,
                                      unsettled_kind(category), income_side_));
    if (!picked)
        return;
    append_lines(*picked);
    total_step();
    if (!skipped.isEmpty())
        Dialogs::information(this, skipped_articles_notice(skipped));
}

void EntryEditorWindow::delete_detail()
{
    const int row = current_detail_row();
    if (row < 0) {
        Dialogs::information(this, QStringLiteral("请选择需要删除的数据！"));
        return;
    }
    if (!stored_ || row >= stored_rows_) {
        remove_detail_row(row);
        total_step();
        return;
    }
    // A booked detail: ask, naming it and any change of the entry amount;
    // rows added but not saved yet stay in the grid.
    const std::optional<DetailDeleteDone> done = delete_detail_asking(this, grid_->item(row, 1)->text());
    if (!done)
        return;
    if (done->choice == DetailDeleteChoice::DeleteEntry) {
        // The entry this editor changes is gone with its last detail.
        LedgerNotifier::instance().notify();
        Dialogs::information(this, QStringLiteral("执行删除成功！"));
        close();
        return;
    }
    const QList<DetailLine> unsaved = lines(stored_rows_);
    if (done->choice == DetailDeleteChoice::AmountFollows)
        booked_amount_ = *done->plan.new_amount;
    load_details();
    append_lines(unsaved);
    total_step();
    LedgerNotifier::instance().notify();
    Dialogs::information(this, QStringLiteral("执行删除成功！"));
}

void EntryEditorWindow::renumber()
{
    if (detail_count() == 0) {
        Dialogs::information(this, QStringLiteral("当前没有数据可整理!"));
        return;
    }
    for (int r = locked_rows_; r < detail_count(); ++r)
        grid_->item(r, 1)->setText(renumbered_detail_number(entry_number_, r + 1));
    Dialogs::information(this, QStringLiteral("明细账编号整理完毕，已对现行数据重新编号!"));
}

void EntryEditorWindow::save()
{
    // An entry shown from a failed read is never saved over the stored one.
    if (!reads_.may_save(this) || !typed_inputs_readable())
        return;
    LedgerEntry e = entry_from_boxes();
    const double amount = income_side_ ? e.income : e.expense;
    const double total = detail_total();
    SaveCheck c = check_entry_editor_save(income_side_, amount, e.responsible, e.counterparty, total);
    if (c.outcome == SaveCheck::Refuse) {
        Dialogs::warning(this, c.message);
        return;
    }
    const QPointer<EntryEditorWindow> self(this);
    // A booked amount changes only with the user's word.
    const bool amount_changed = stored_ && !money_is_zero(amount - booked_amount_);
    if (amount_changed) {
        const bool yes = Dialogs::ok_cancel(this, entry_amount_question(income_side_, booked_amount_, amount));
        if (!self || !yes)
            return;
    }
    // The unitemised rest of a booked entry was confirmed when it was booked.
    if (c.outcome == SaveCheck::Ask && stored_ && !amount_changed
        && money_is_zero((amount - total) - (booked_amount_ - booked_sum_)))
        c.outcome = SaveCheck::Ok;
    if (!may_book(c, e))
        return;
    const QList<DetailLine> fresh = lines(stored_rows_);
    e.number = entry_number_;
    BookingResult r;
    {
        // Progress as the rows are written and settled; painted directly,
        // no events run while the booking's transaction is open.
        std::unique_ptr<SettleNotice> notice;
        if (!fresh.isEmpty()) {
            save_hint_->show();
            notice = std::make_unique<SettleNotice>(this);
        }
        const int before = stored_rows_;
        const BookingProgress progress = [this, before](bool settling, int row) {
            save_hint_->setText(
                (settling ? QStringLiteral("正在清算第%1条") : QStringLiteral("正在保存第%1条")).arg(before + row));
            save_hint_->repaint();
        };
        const BoxLabels labels(entry_box_labels());
        r = stored_ ? update_ledger_entry(SharedDatabase::db(), e, fresh, progress, has_opened_ ? &opened_ : nullptr)
                    : book_ledger_entry(SharedDatabase::db(), e, fresh, progress);
        save_hint_->hide();
    }
    if (!r.ok) {
        if (r.conflict) {
            // Never a dead end: the stored entry becomes the base, the typing stays.
            if (ask_load_latest(this, QStringLiteral("总账保存失败，未写入任何数据：") + r.message) && self)
                load_latest();
            return;
        }
        Dialogs::critical(this, QStringLiteral("总账保存失败，未写入任何数据：") + r.message);
        return;
    }
    remember_counterparty_account(e.counterparty_account);
    entry_number_ = r.entry_number;
    box(QStringLiteral("编辑框_总账编号"))->setText(r.entry_number);
    for (int i = 0; i < r.detail_numbers.size(); ++i)
        grid_->item(stored_rows_ + i, 1)->setText(r.detail_numbers.at(i));
    stored_rows_ = detail_count();
    lock_rows(stored_rows_);
    booked_amount_ = amount;
    booked_sum_ = total;
    set_entry_editable(false);
    save_button_->setEnabled(false);
    add_button_->setEnabled(true);
    modify_button_->setEnabled(true);
    // From now on this window works on the stored entry.
    stored_ = true;
    stored_amount_mask_ = side_mask();
    remember_stored();
    if (fresh.isEmpty() && modify_)
        Dialogs::information(this, QStringLiteral("当前没有添加明细信息，不执行明细保存。如果要修改单条明细数据，请在财"
                                                  "务管理界面选择单条明细进行修改！"));
    LedgerNotifier::instance().notify();
}

} // namespace manudesk
