/*
 * Books one ledger entry with its detail lines for the given articles. The constructor proposes an
 * entry number, reads the lines under it and totals them. save() checks the entry against that
 * total, asks may_book and then books; if an open amount has changed meanwhile, load_latest()
 * reads the lines again for another try. After a success the form is locked, so one window books
 * at most one entry.
 */
#include "finance/registration_window.h"
#include "finance/finance_widgets.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/shown_reads.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kTitle = QStringLiteral("财务登记");
// The order matters beyond the display: save() writes the stored detail numbers into column 1,
// 明细账编号.
const QStringList kHeaders = {QStringLiteral("序号"),     QStringLiteral("明细账编号"), QStringLiteral("文章编号"),
                              QStringLiteral("作者姓名"), QStringLiteral("收稿人"),     QStringLiteral("发生金额"),
                              QStringLiteral("转账事由")};
} // namespace

RegistrationWindow::RegistrationWindow(const QStringList &articles, MoneyKind kind, QWidget *parent)
    : LedgerEntryDialog(parent)
    , articles_(articles)
    , kind_(kind)
{
    // The side goes with the category: receipts are income, the rest expense.
    income_side_ = money_category(kind_).income;
    setWindowTitle(kTitle);
    setObjectName(kTitle);
    build_form(registration_transfer_methods(), true);
    save_button_ = make_button(QStringLiteral("按钮_保存总账"), QStringLiteral("保存账务信息"), this);
    connect(save_button_, &QPushButton::clicked, this, &RegistrationWindow::save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entry_group_);
    layout->addWidget(detail_group_, 1);
    layout->addWidget(save_button_, 0, Qt::AlignHCenter);
    resize(900, 640);

    // The side must be known by now, as the check depends on it. A refusal leaves a fully laid out
    // window, and the opener learns of it through ready().
    if (!ledger_window_may_open(this, income_side_)) {
        failed_ = true;
        return;
    }
    const QSqlDatabase db = SharedDatabase::db();
    // The number is only a proposal. Booking may store another one, which save() then puts into
    // the box.
    const KeyResult k = propose_ledger_entry_number(db);
    box(QStringLiteral("编辑框_总账编号"))->setText(k.key);
    box(QStringLiteral("编辑框_记账人"))->setText(app_state().current_user_name);
    box(QStringLiteral("编辑框_发生时间"))->setText(ledger_date_text(QDateTime::currentDateTime()));
    const std::optional<QList<DetailLine>> lines = shown_read(this, registration_lines(db, k.key, articles_, kind_));
    if (!lines) {
        failed_ = true;
        return;
    }
    // The lines go in before the total step, which works from them.
    set_lines(*lines, kHeaders, QStringLiteral("明细合计值"));
    total_step();
}

void RegistrationWindow::load_latest()
{
    if (!SharedDatabase::ensure_open())
        return;
    // The lines are read under the number already in the box, not under a new proposal. If the
    // read fails, the lines shown before stay.
    const std::optional<QList<DetailLine>> read =
        shown_read(this, registration_lines(SharedDatabase::db(), box(QStringLiteral("编辑框_总账编号"))->text(),
                                            articles_, kind_));
    if (!read)
        return;
    // An amount the user typed stays; one that followed the details follows them still.
    refill_keeping_typing(
        {amount_box()}, [this] { total_step(); },
        [this, &read] {
            // The first callback totals the old lines, this one the new. If the lines rise from
            // 300 to 350, an amount left at 300 becomes 350, while a typed 280 stays.
            set_lines(*read, kHeaders, QStringLiteral("明细合计值"));
            total_step();
        });
}

void RegistrationWindow::save()
{
    // Unreadable input stops here, before the boxes are turned into an entry.
    if (!typed_inputs_readable())
        return;
    LedgerEntry e = entry_from_boxes();
    const double total = detail_total();
    const SaveCheck c = check_registration_save(e.income, e.expense, e.responsible, e.counterparty, total);
    if (c.outcome == SaveCheck::Refuse) {
        Dialogs::warning(this, c.message);
        return;
    }
    // Each outcome other than Refuse is left to may_book. When it says no, nothing has been
    // written and the form stays open for editing.
    if (!may_book(c, e))
        return;
    // One booking per opening.
    save_button_->setEnabled(false);
    e.bookkeeper = box(QStringLiteral("编辑框_记账人"))->text();
    BookingResult r;
    {
        // The inner block ends the notice and the labels with the booking, before a message or
        // question is shown.
        const SettleNotice notice(this);
        const BoxLabels labels(entry_box_labels());
        r = book_ledger_entry(SharedDatabase::db(), e, lines());
    }
    if (!r.ok) {
        const QString message = QStringLiteral("账务信息保存失败，未写入任何数据：") + r.message;
        // Only a failure gives the button back. After a success it stays disabled.
        save_button_->setEnabled(true);
        // Never a dead end: the open amounts are read anew, the typing stays.
        if (r.conflict) {
            if (ask_load_latest(this, message))
                load_latest();
        } else {
            Dialogs::critical(this, message);
        }
        return;
    }
    // Show the numbers actually stored (a taken proposal moves on).
    box(QStringLiteral("编辑框_总账编号"))->setText(r.entry_number);
    // The loop stops at the shorter of the two lists, so surplus numbers never reach a grid row
    // that does not exist.
    for (int i = 0; i < r.detail_numbers.size() && i < detail_count(); ++i)
        grid_->item(i, 1)->setText(r.detail_numbers.at(i));
    // What is booked is shown, no longer edited: a second booking needs a new opening.
    entry_group_->setEnabled(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Listeners are told before the message appears, so they need not wait for it.
    LedgerNotifier::instance().notify();
    Dialogs::information(this, QStringLiteral("账务信息保存成功！总账编号：") + r.entry_number);
}

} // namespace manudesk
