/*
 * Holds the form that ledger entry windows share: entry boxes looked up by name, and a detail grid
 * whose last row is the totals row. Detail lines enter the grid through set_lines and append_lines
 * and come back through lines(), with the unrounded amount, the mask and the picked-against data
 * carried in item roles beside the cell text. Typing in an amount cell runs total_step, which
 * rewrites the totals row and the amount box of the entry's side. A derived window sets
 * income_side_ first and then calls build_form, since the other methods work on the widgets made
 * there. On a save, typed_inputs_readable, entry_from_boxes and may_book check and collect what
 * the boxes hold.
 */
#include "finance/entry_form_dialog.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/typed_values.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// Columns 0, 3 and 4 (row number, author, receiver) are written as bare numbers further down, so
// moving a column means changing set_row, lines and the column count of 7 together.
constexpr int kNumberCol = 1;
constexpr int kArticleCol = 2;
constexpr int kAmountCol = 5;
constexpr int kReasonCol = 6;
// Data of the article cell: the open amount, its category and the 文章ID the
// line was proposed against.
constexpr int kOpenRole = Qt::UserRole + 1;
// Plain Qt::UserRole is taken as well: on the amount cell it holds the amount as put in, so a new
// role has to start past +4.
constexpr int kOpenKindRole = Qt::UserRole + 2;
constexpr int kIdentityRole = Qt::UserRole + 3;
// Data of the amount cell: the mask it shows in place of an open amount the
// user may not see.
constexpr int kMaskRole = Qt::UserRole + 4;

// Clears only the editable flag. The cell can still be selected, which current_detail_row and the
// reason drop-down depend on.
QTableWidgetItem *fixed_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
} // namespace

LedgerEntryDialog::LedgerEntryDialog(QWidget *parent) : QDialog(parent)
{
}

// Both groups become children of the dialog but are put into no layout here; placing them is left
// to the derived window. Each box is stored in boxes_ under its object name, and box() gives null
// for a name that was not added.
void LedgerEntryDialog::build_form(const QStringList &transfer_methods, bool counterparty_recall)
{
    entry_group_ = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *g = new QGridLayout(entry_group_);
    // A MoneyEdit passed in comes back as a plain QLineEdit pointer, which is why set_money and
    // money cast it again.
    auto add_box = [this](const QString &name, QLineEdit *e) {
        boxes_.insert(name, e);
        return e;
    };
    // Puts the edit and its drop-down both into entry_inputs_, so set_entry_editable switches the
    // pair together.
    auto add_suggest = [&](const QString &field, const QStringList &fixed) {
        auto *f =
            new SuggestField(QStringLiteral("编辑框_") + field, QStringLiteral("组合框_") + field, entry_group_, fixed);
        f->layout()->setSpacing(0);
        add_box(QStringLiteral("编辑框_") + field, f->edit());
        entry_inputs_ << f->edit() << f->combo();
        return f;
    };
    const QSqlDatabase db = SharedDatabase::db();
    // Wraps a list reader so that the connection is tested when the list is asked for, not when
    // the form is built. If it cannot be opened, the dialog closes and the list is empty.
    auto guarded = [this](std::function<QStringList()> read) {
        return [this, read] {
            if (!SharedDatabase::ensure_open()) {
                close();
                return QStringList();
            }
            return read();
        };
    };

    add_box(QStringLiteral("编辑框_总账编号"), make_read_only_edit(QStringLiteral("编辑框_总账编号"), entry_group_));
    add_box(QStringLiteral("编辑框_记账人"), make_read_only_edit(QStringLiteral("编辑框_记账人"), entry_group_));
    auto *responsible =
        new SuggestField(QStringLiteral("编辑框_账务责任人"), QStringLiteral("组合框_账务责任人"), entry_group_);
    responsible->layout()->setSpacing(0);
    // The person can be picked from the drop-down but not typed. Only the drop-down joins
    // entry_inputs_, as the edit takes no typing anyway.
    responsible->edit()->setReadOnly(true);
    add_box(QStringLiteral("编辑框_账务责任人"), responsible->edit());
    entry_inputs_ << responsible->combo();
    responsible->combo()->set_source(guarded([] { return responsible_items(SharedDatabase::db()); }));

    SuggestField *own_contact = add_suggest(QStringLiteral("本方联系人"), {});
    own_contact->combo()->set_source(
        guarded([] { return entry_column_values(SharedDatabase::db(), QStringLiteral("本方联系人")); }));
    SuggestField *own_account = add_suggest(QStringLiteral("本方账户"), {});
    own_account->combo()->set_source(
        guarded([] { return entry_column_values(SharedDatabase::db(), QStringLiteral("本方账户")); }));
    SuggestField *counterparty = add_suggest(QStringLiteral("对方联系人"), {});
    counterparty->combo()->set_source(
        guarded([] { return entry_column_values(SharedDatabase::db(), QStringLiteral("对方联系人")); }));
    SuggestField *account = add_suggest(QStringLiteral("对方账户"), {});
    // A cached list of six or more accounts is used without touching the database. With five or
    // fewer the accounts are read from the database, and the cache itself is not filled here.
    account->combo()->set_source([this] {
        if (app_state().counterparty_account_cache.size() > 5)
            return app_state().counterparty_account_cache;
        if (!SharedDatabase::ensure_open()) {
            close();
            return QStringList();
        }
        return counterparty_accounts(SharedDatabase::db());
    });
    SuggestField *method = add_suggest(QStringLiteral("转账方式"), transfer_methods);
    Q_UNUSED(db);

    // Both amount boxes are made whichever side the entry is on, so fill_boxes can set the two
    // without asking for the side; the unused one is hidden at the end of this method.
    auto *income = add_box(QStringLiteral("编辑框_收入"), new MoneyEdit(QStringLiteral("编辑框_收入"), entry_group_));
    auto *expense = add_box(QStringLiteral("编辑框_支出"), new MoneyEdit(QStringLiteral("编辑框_支出"), entry_group_));
    income_label_ = named(new QLabel(QStringLiteral("收入"), entry_group_), QStringLiteral("标签_收入"));
    expense_label_ = named(new QLabel(QStringLiteral("支出"), entry_group_), QStringLiteral("标签_支出"));
    entry_inputs_ << income << expense;

    auto *when = add_box(QStringLiteral("编辑框_发生时间"), make_edit(QStringLiteral("编辑框_发生时间"), entry_group_));
    date_box_ = new_date_time_picker(QStringLiteral("日期框_发生时间"), entry_group_);
    when->setValidator(new TypedValidator(TypedKind::Date, when));
    // A picked time is written with ledger_date_text, the same form fill_boxes uses for a stored
    // date.
    link_date_time_picker(date_box_, when, [](const QDateTime &dt) { return ledger_date_text(dt); });
    entry_inputs_ << when << date_box_;
    auto *summary = add_box(QStringLiteral("编辑框_摘要"), make_edit(QStringLiteral("编辑框_摘要"), entry_group_));
    entry_inputs_ << summary;

    int r = 0;
    // The order of the calls sets the order of the rows. After the last call r is the first free
    // row, which the summary then takes across columns 1 to 3.
    auto row = [&](const QString &l1, QWidget *w1, QWidget *l2w, QWidget *w2) {
        g->addWidget(new QLabel(l1, entry_group_), r, 0);
        g->addWidget(w1, r, 1);
        if (l2w)
            g->addWidget(l2w, r, 2);
        if (w2)
            g->addWidget(w2, r, 3);
        ++r;
    };
    row(QStringLiteral("总账编号"), box(QStringLiteral("编辑框_总账编号")),
        new QLabel(QStringLiteral("记 账 人"), entry_group_), box(QStringLiteral("编辑框_记账人")));
    row(QStringLiteral("账务责任人"), responsible, new QLabel(QStringLiteral("转账方式"), entry_group_), method);
    row(QStringLiteral("本方联系人"), own_contact, new QLabel(QStringLiteral("本方账户"), entry_group_), own_account);
    row(QStringLiteral("对方联系人"), counterparty, new QLabel(QStringLiteral("对方账户"), entry_group_), account);
    // Both sides share one grid cell; the box layout gives hidden widgets no room, so the visible
    // side fills it.
    auto *amounts = new QWidget(entry_group_);
    auto *al = new QHBoxLayout(amounts);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(income_label_);
    al->addWidget(income);
    al->addWidget(expense_label_);
    al->addWidget(expense);
    auto *dates = new QWidget(entry_group_);
    auto *dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    dl->addWidget(when, 1);
    dl->addWidget(date_box_);
    row(QStringLiteral("金额(元)"), amounts, new QLabel(QStringLiteral("发生时间"), entry_group_), dates);
    g->addWidget(new QLabel(QStringLiteral("账务摘要"), entry_group_), r, 0);
    g->addWidget(summary, r, 1, 1, 3);

    if (counterparty_recall) {
        QLineEdit *cp = counterparty->edit();
        QLineEdit *acc = account->edit();
        // Runs on Enter or when the box loses focus, and the recalled account replaces whatever
        // the account box held. An empty counterparty leaves the account alone, and a failed
        // connection does not close the dialog here, unlike in the drop-downs.
        connect(cp, &QLineEdit::editingFinished, this, [cp, acc] {
            if (cp->text().isEmpty() || !SharedDatabase::ensure_open())
                return;
            acc->setText(recall_counterparty_account(SharedDatabase::db(), cp->text()));
        });
    }

    detail_group_ = named(new QGroupBox(QStringLiteral("明细账列表"), this), QStringLiteral("分组框3"));
    grid_ = named(new QTableWidget(detail_group_), QStringLiteral("高级表格1"));
    grid_->setColumnCount(7);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Detail numbers are shown whole.
    grid_->horizontalHeader()->setSectionResizeMode(kNumberCol, QHeaderView::ResizeToContents);
    // cellChanged also fires for changes made by code, role data included. Without the filling_
    // test, total_step would set itself off again by writing the total into this same column.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_ || column != kAmountCol)
            return;
        // What the user types over a masked amount is his: the line books it.
        if (QTableWidgetItem *a = row < detail_count() ? grid_->item(row, kAmountCol) : nullptr;
            a && a->data(kMaskRole).isValid()) {
            // The mask has to go before total_step runs: only then does amount_held turn false and
            // the typed text count in the total. Clearing it changes the item too, hence the guard
            // around it.
            filling_ = true;
            a->setData(kMaskRole, QVariant());
            filling_ = false;
        }
        total_step();
    });
    reason_combo_ = named(new QComboBox(detail_group_), QStringLiteral("组合框_转账事由"));
    reason_combo_->addItems(ledger_reasons());
    reason_combo_->setCurrentText(QStringLiteral("代写代发费"));
    // textActivated fires only for a choice the user makes, even of the reason already shown, so
    // the same reason can be picked again for another row.
    connect(reason_combo_, &QComboBox::textActivated, this, &LedgerEntryDialog::reason_picked);
    all_reasons_ = named(new QCheckBox(QStringLiteral("全部明细事由全部改变为以下"), detail_group_),
                         QStringLiteral("选择框_当前明细事由全部改变"));
    auto *dl2 = new QVBoxLayout(detail_group_);
    dl2->addWidget(grid_, 1);
    auto *reasons = new QHBoxLayout;
    reasons->addWidget(
        named(new QLabel(QStringLiteral("选择改变明细账事由"), detail_group_), QStringLiteral("标签15")));
    reasons->addWidget(reason_combo_);
    reasons->addWidget(all_reasons_);
    reasons->addStretch();
    dl2->addLayout(reasons);

    // The amount box of the other side stays hidden.
    income_label_->setVisible(income_side_);
    income->setVisible(income_side_);
    expense_label_->setVisible(!income_side_);
    expense->setVisible(!income_side_);
}

QLineEdit *LedgerEntryDialog::amount_box() const
{
    return box(income_side_ ? QStringLiteral("编辑框_收入") : QStringLiteral("编辑框_支出"));
}

// The last row is the totals row: a grid of 4 rows has 3 details. qMax keeps a grid without rows
// at 0 instead of -1.
int LedgerEntryDialog::detail_count() const
{
    return qMax(0, grid_->rowCount() - 1);
}

// Reads the rows from `from` down to the last detail; passing locked_rows_ gives just the rows not
// stored yet. A missing cell reads as empty text.
QList<DetailLine> LedgerEntryDialog::lines(int from) const
{
    QList<DetailLine> out;
    auto text = [this](int r, int c) {
        const QTableWidgetItem *i = grid_->item(r, c);
        return i ? i->text() : QString();
    };
    for (int r = from; r < detail_count(); ++r) {
        DetailLine l;
        l.number = text(r, kNumberCol);
        l.article = text(r, kArticleCol);
        l.author = text(r, 3);
        l.receiver = text(r, 4);
        // The amount put in the cell, unless the user typed another.
        const QTableWidgetItem *a = grid_->item(r, kAmountCol);
        const QVariant put = a ? a->data(Qt::UserRole) : QVariant();
        if (amount_held(r)) {
            // Still masked: the open amount as read, never the cell's text.
            l.amount = put.toDouble();
            l.amount_mask = a->data(kMaskRole).toString();
        } else {
            // set_row puts Qt::UserRole on each amount cell it makes, so the plain text reading
            // serves a cell filled some other way.
            l.amount = put.isValid() ? money_from_box(text(r, kAmountCol), put.toDouble())
                                     : money_from_text(text(r, kAmountCol));
        }
        l.reason = text(r, kReasonCol);
        // What the line was proposed against, for the booking's re-read.
        if (const QTableWidgetItem *article = grid_->item(r, kArticleCol)) {
            // set_row leaves this role unset when a line has no open amount, so the optional stays
            // empty here and is not mistaken for an open amount of 0.
            const QVariant open = article->data(kOpenRole);
            if (open.isValid())
                l.open_when_picked = open.toDouble();
            l.open_kind = MoneyKind(article->data(kOpenKindRole).toInt());
            l.article_identity = article->data(kIdentityRole);
        }
        out << l;
    }
    return out;
}

// Masked lines count with their real amounts, so the result may be booked but not shown before the
// mask is looked at, as total_step does.
double LedgerEntryDialog::detail_total() const
{
    double t = 0;
    for (const DetailLine &l : lines())
        t += l.amount;
    return t;
}

// Replaces all seven cells of a row that must already exist. The callers hold filling_ meanwhile,
// or each setItem in the amount column would start a total over a half-filled grid.
void LedgerEntryDialog::set_row(int row, int number, const DetailLine &l)
{
    grid_->setItem(row, 0, fixed_item(QString::number(number)));
    grid_->setItem(row, kNumberCol, fixed_item(l.number));
    QTableWidgetItem *article = fixed_item(l.article);
    if (l.open_when_picked)
        article->setData(kOpenRole, *l.open_when_picked);
    article->setData(kOpenKindRole, int(l.open_kind));
    article->setData(kIdentityRole, l.article_identity);
    grid_->setItem(row, kArticleCol, article);
    grid_->setItem(row, 3, fixed_item(l.author));
    grid_->setItem(row, 4, fixed_item(l.receiver));
    // An open amount the user may not see shows its mask; what he types is his.
    const QString shown = l.amount_mask.isEmpty() ? money_text(l.amount) : l.amount_mask;
    // Rows below locked_rows_ get a fixed amount cell: with locked_rows_ at 2, rows 0 and 1 cannot
    // be edited. If the count is set after the rows are filled, lock_rows has to do this instead.
    auto *amount = row < locked_rows_ ? fixed_item(shown) : new QTableWidgetItem(shown);
    // The real amount is kept even under a mask, and lines() takes it from here while the cell is
    // held.
    amount->setData(Qt::UserRole, l.amount);
    if (!l.amount_mask.isEmpty())
        amount->setData(kMaskRole, l.amount_mask);
    grid_->setItem(row, kAmountCol, amount);
    grid_->setItem(row, kReasonCol, fixed_item(l.reason));
}

// Replaces the whole grid but leaves locked_rows_ and the amount box as they are. The totals row
// gets its label and no sum until total_step is called.
void LedgerEntryDialog::set_lines(const QList<DetailLine> &lines, const QStringList &headers,
                                  const QString &totals_label)
{
    filling_ = true;
    grid_->clearContents();
    grid_->setHorizontalHeaderLabels(headers);
    // One row more than there are lines: three details fill rows 0 to 2 and the totals go in row
    // 3.
    grid_->setRowCount(int(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i)
        set_row(i, i + 1, lines.at(i));
    const int last = int(lines.size());
    for (int c = 0; c < 7; ++c)
        grid_->setItem(last, c, fixed_item(QString()));
    grid_->item(last, 0)->setText(totals_label);
    filling_ = false;
}

// Inserting at detail_count() pushes the totals row down: with 3 details the new line takes row 3
// and the totals move to row 4. It needs the totals row made by set_lines, since in a grid without
// rows the first line would itself be counted as the totals. The caller runs total_step
// afterwards.
void LedgerEntryDialog::append_lines(const QList<DetailLine> &add)
{
    filling_ = true;
    for (const DetailLine &l : add) {
        const int row = detail_count();
        grid_->insertRow(row);
        set_row(row, row + 1, l);
    }
    filling_ = false;
}

// The range test also turns away the totals row and the -1 of current_detail_row. Column 0 is
// numbered anew from 1, while the detail numbers, locked_rows_ and the total are left to the
// caller.
void LedgerEntryDialog::remove_detail_row(int row)
{
    if (row < 0 || row >= detail_count())
        return;
    filling_ = true;
    grid_->removeRow(row);
    for (int r = 0; r < detail_count(); ++r)
        grid_->item(r, 0)->setText(QString::number(r + 1));
    filling_ = false;
}

int LedgerEntryDialog::current_detail_row() const
{
    const int r = grid_->currentRow();
    return r >= 0 && r < detail_count() ? r : -1;
}

QString LedgerEntryDialog::last_detail_number() const
{
    const int n = detail_count();
    const QTableWidgetItem *i = n > 0 ? grid_->item(n - 1, kNumberCol) : nullptr;
    return i ? i->text() : QString();
}

// True implies that the cell exists, which is why lines() and held_mask() read it without a
// further null check.
bool LedgerEntryDialog::amount_held(int row) const
{
    const QTableWidgetItem *a = grid_->item(row, kAmountCol);
    // Held until the user types into the cell (the mask is only painted).
    return a && !a->data(kMaskRole).toString().isEmpty();
}

QString LedgerEntryDialog::held_mask() const
{
    for (int r = 0; r < detail_count(); ++r)
        if (amount_held(r))
            return grid_->item(r, kAmountCol)->data(kMaskRole).toString();
    return {};
}

// Each run overwrites the amount box, so an amount typed there by hand lasts only until the next
// change of a detail amount.
void LedgerEntryDialog::total_step()
{
    const double t = detail_total();
    // A total with a masked open amount in it would tell that amount: the
    // total and the entry amount following it show the mask, and the save
    // books what the lines hold unless the user types the amount.
    const QString mask = stored_amount_mask_.isEmpty() ? held_mask() : stored_amount_mask_;
    const int last = grid_->rowCount() - 1;
    // Before set_lines there is no row and last is -1; then only the amount box is updated.
    if (last >= 0) {
        filling_ = true;
        grid_->item(last, 0)->setText(QStringLiteral("明细合计值"));
        grid_->item(last, kAmountCol)->setText(mask.isEmpty() ? money_text(t) : mask);
        filling_ = false;
    }
    QLineEdit *amount = amount_box();
    // An empty mask also removes the placeholder left by an earlier one.
    amount->setPlaceholderText(mask);
    amount_held_ = !mask.isEmpty();
    if (amount_held_)
        amount->clear();
    else
        set_money(amount, amount_for_total(t));
}

// The box must be one of the two MoneyEdit boxes: for another one the cast gives null, which is
// dereferenced at once. The same holds for the name passed to money().
void LedgerEntryDialog::set_money(QLineEdit *b, double value)
{
    qobject_cast<MoneyEdit *>(b)->set_amount(value);
}

double LedgerEntryDialog::money(const QString &box_name) const
{
    return qobject_cast<const MoneyEdit *>(box(box_name))->amount();
}

// Only takes the edit flag away: a lower count later does not make cells editable again until
// set_row builds them anew. A count above the number of details is cut to fit, and filling_ is
// held because setFlags also raises cellChanged.
void LedgerEntryDialog::lock_rows(int rows)
{
    locked_rows_ = rows;
    filling_ = true;
    for (int r = 0; r < qMin(rows, detail_count()); ++r)
        if (QTableWidgetItem *i = grid_->item(r, kAmountCol))
            i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    filling_ = false;
}

void LedgerEntryDialog::reason_picked(const QString &reason)
{
    // A detail row must be current even when all rows are to change. With 2 locked rows and 5
    // details, the check box then changes rows 2, 3 and 4.
    const int row = current_detail_row();
    if (row < 0)
        return;
    // A stored row is changed through the detail editor, not here.
    if (all_reasons_->isChecked()) {
        for (int r = locked_rows_; r < detail_count(); ++r)
            grid_->item(r, kReasonCol)->setText(reason);
    } else if (row >= locked_rows_) {
        grid_->item(row, kReasonCol)->setText(reason);
    }
}

// Only the Ask outcome is handled here; the caller has to deal with a refusal before coming this
// far.
bool LedgerEntryDialog::may_book(const SaveCheck &c, const LedgerEntry &e)
{
    if (c.outcome == SaveCheck::Ask) {
        // The question runs its own event loop, in which this dialog may be deleted, so self is
        // tested before any member is read again.
        const QPointer<LedgerEntryDialog> self(this);
        const bool yes = Dialogs::ok_cancel(this, c.message);
        if (!self || !yes)
            return false;
    }
    // An entry that was stored without a date may be saved without one; otherwise a date that does
    // not read stops the save.
    if (!e.occurred.isValid() && !stored_date_unset_) {
        Dialogs::warning(this, ledger_texts::kBadDate);
        return false;
    }
    if (!SharedDatabase::ensure_open()) {
        close();
        return false;
    }
    return true;
}

bool LedgerEntryDialog::typed_inputs_readable()
{
    if (!typed_boxes_readable(
            this, {{amount_box(), income_side_ ? QStringLiteral("收入") : QStringLiteral("支出"), TypedKind::Amount},
                   {box(QStringLiteral("编辑框_发生时间")), QStringLiteral("发生时间"), TypedKind::Date}}))
        return false;
    // Held cells are passed over because their text is the mask, not a number. The others are
    // tested from the top, and the first that does not read becomes the current cell.
    for (int r = 0; r < detail_count(); ++r) {
        const QTableWidgetItem *i = grid_->item(r, kAmountCol);
        if (!i || amount_held(r) || read_typed_amount(i->text()).ok)
            continue;
        const QTableWidgetItem *h = grid_->horizontalHeaderItem(kAmountCol);
        Dialogs::warning(this, typed_refusal_message(h ? h->text() : QStringLiteral("金额"), TypedKind::Amount));
        grid_->setCurrentCell(r, kAmountCol);
        grid_->setFocus();
        return false;
    }
    return true;
}

QHash<QString, QString> LedgerEntryDialog::entry_box_labels() const
{
    return box_labels(this, {QStringLiteral("账务责任人"), QStringLiteral("记账人"), QStringLiteral("本方联系人"),
                             QStringLiteral("本方账户"), QStringLiteral("对方联系人"), QStringLiteral("对方账户"),
                             QStringLiteral("转账方式"), QStringLiteral("摘要")});
}

LedgerEntry LedgerEntryDialog::entry_from_boxes() const
{
    LedgerEntry e;
    auto t = [this](const char *name) { return box(QString::fromUtf8(name))->text(); };
    e.number = t("编辑框_总账编号");
    e.responsible = t("编辑框_账务责任人");
    e.bookkeeper = t("编辑框_记账人");
    e.own_contact = t("编辑框_本方联系人");
    e.own_account = t("编辑框_本方账户");
    e.counterparty = t("编辑框_对方联系人");
    e.counterparty_account = t("编辑框_对方账户");
    e.transfer_method = t("编辑框_转账方式");
    e.summary = t("编辑框_摘要");
    // The hidden box of the other side counts 0. An amount box left empty
    // while it masks the total books the total the lines hold.
    const double amount = amount_held_ && amount_box()->text().trimmed().isEmpty()
                            ? amount_for_total(detail_total())
                            : money(income_side_ ? QStringLiteral("编辑框_收入") : QStringLiteral("编辑框_支出"));
    e.income = income_side_ ? amount : 0.0;
    e.expense = income_side_ ? 0.0 : amount;
    e.occurred = date_from_text(t("编辑框_发生时间"));
    return e;
}

// stored_amount_mask_ has to be set before this call, as it decides whether the stored amount
// stays in the box.
void LedgerEntryDialog::fill_boxes(const LedgerEntry &e)
{
    box(QStringLiteral("编辑框_总账编号"))->setText(e.number);
    box(QStringLiteral("编辑框_账务责任人"))->setText(e.responsible);
    box(QStringLiteral("编辑框_记账人"))->setText(e.bookkeeper);
    box(QStringLiteral("编辑框_本方联系人"))->setText(e.own_contact);
    box(QStringLiteral("编辑框_本方账户"))->setText(e.own_account);
    box(QStringLiteral("编辑框_对方联系人"))->setText(e.counterparty);
    box(QStringLiteral("编辑框_对方账户"))->setText(e.counterparty_account);
    box(QStringLiteral("编辑框_转账方式"))->setText(e.transfer_method);
    box(QStringLiteral("编辑框_摘要"))->setText(e.summary);
    set_money(box(QStringLiteral("编辑框_收入")), e.income);
    set_money(box(QStringLiteral("编辑框_支出")), e.expense);
    // Comes after set_money, so the amount just put in is removed again and only the mask shows.
    if (!stored_amount_mask_.isEmpty()) {
        amount_box()->clear();
        amount_box()->setPlaceholderText(stored_amount_mask_);
    }
    // Shown as stored, whatever its year, so an untouched date saves unchanged.
    box(QStringLiteral("编辑框_发生时间"))->setText(e.occurred.isValid() ? ledger_date_text(e.occurred) : QString());
    // Remembered for may_book, which lets a missing date pass for such an entry.
    stored_date_unset_ = !e.occurred.isValid();
}

// The entry number and the bookkeeper are read-only and not in this list; the detail grid is not
// affected either.
void LedgerEntryDialog::set_entry_editable(bool on)
{
    for (QWidget *w : entry_inputs_)
        w->setEnabled(on);
}

} // namespace manudesk
