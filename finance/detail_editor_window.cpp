/*
 * Lets the user add one detail to a ledger entry or change an existing one. The constructor builds
 * the form, loads the entry, checks the right to its side and goes on to new_detail or
 * load_the_detail. Typing an amount zeroes the other side, and leaving the box moves the shown
 * entry amount along with the details. Besides what it shows, the window keeps the records as it
 * read them and passes them along with the edit, so that the save can report a conflict;
 * load_latest then renews that base and keeps the typing. A successful save renews the base too
 * and locks the form.
 */
#include "finance/detail_editor_window.h"

#include "finance/finance_widgets.h"
#include "finance/unsettled_picker_dialog.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

DetailEditorWindow::DetailEditorWindow(bool modify, const QString &entry_number, const QString &detail_number,
                                       QWidget *parent)
    : QDialog(parent)
    , modify_(modify)
    , entry_number_(entry_number)
    , detail_number_(detail_number)
{
    setObjectName(QStringLiteral("添加修改明细账"));
    setWindowTitle(modify ? QStringLiteral("修改明细账") : QStringLiteral("添加明细账"));

    auto *entry = named(new QGroupBox(QStringLiteral("总账信息"), this), QStringLiteral("分组框1"));
    auto *eg = new QGridLayout(entry);
    const QList<QPair<QString, QString>> entry_fields = {{QStringLiteral("总账编号"), QStringLiteral("总账编号")},
                                                         {QStringLiteral("账务责任人"), QStringLiteral("账务责任人")},
                                                         {QStringLiteral("记账人"), QStringLiteral("记 账 人")},
                                                         {QStringLiteral("本方联系人"), QStringLiteral("本方联系人")},
                                                         {QStringLiteral("本方账户"), QStringLiteral("本方账户")},
                                                         {QStringLiteral("对方联系人"), QStringLiteral("对方联系人")},
                                                         {QStringLiteral("对方账户"), QStringLiteral("对方账户")},
                                                         {QStringLiteral("转账方式"), QStringLiteral("转账方式")},
                                                         {QStringLiteral("发生时间"), QStringLiteral("发生时间")},
                                                         {QStringLiteral("总账收入"), QStringLiteral("收入")},
                                                         {QStringLiteral("总账支出"), QStringLiteral("支出")},
                                                         {QStringLiteral("摘要"), QStringLiteral("财务摘要")}};
    // Two fields to a row, each a label and a box: field 5 lands in row 2, with its label in
    // column 2 and its box in column 3.
    for (int i = 0; i < entry_fields.size(); ++i) {
        const QString name = QStringLiteral("编辑框_") + entry_fields.at(i).first;
        // The two amounts need a MoneyEdit, because set_money casts the box to that type.
        const bool amount = name == QStringLiteral("编辑框_总账收入") || name == QStringLiteral("编辑框_总账支出");
        QLineEdit *e = amount ? new MoneyEdit(name, entry) : make_read_only_edit(name, entry);
        e->setReadOnly(true);
        boxes_.insert(name, e);
        eg->addWidget(new QLabel(entry_fields.at(i).second, entry), i / 2, (i % 2) * 2);
        eg->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }

    auto *detail = named(new QGroupBox(QStringLiteral("明细账信息"), this), QStringLiteral("分组框2"));
    auto *dg = new QGridLayout(detail);
    boxes_.insert(QStringLiteral("编辑框_明细编号"), make_read_only_edit(QStringLiteral("编辑框_明细编号"), detail));
    box(QStringLiteral("编辑框_明细编号"))->setMinimumWidth(170);
    boxes_.insert(QStringLiteral("编辑框_文章编号"), make_read_only_edit(QStringLiteral("编辑框_文章编号"), detail));
    boxes_.insert(QStringLiteral("编辑框_明细收入"), new MoneyEdit(QStringLiteral("编辑框_明细收入"), detail));
    boxes_.insert(QStringLiteral("编辑框_明细支出"), new MoneyEdit(QStringLiteral("编辑框_明细支出"), detail));
    boxes_.insert(QStringLiteral("编辑框_转账事由"), make_read_only_edit(QStringLiteral("编辑框_转账事由"), detail));
    reason_combo_ = named(new QComboBox(detail), QStringLiteral("组合框_转账事由"));
    reason_combo_->addItems(detail_editor_reasons());
    // No reason is preselected, matching the empty reason box beside it.
    reason_combo_->setCurrentIndex(-1);
    // Enter in an amount box confirms with 保存; it never opens the picker.
    auto *choose_button = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), detail, false);
    dg->addWidget(new QLabel(QStringLiteral("明细编号"), detail), 0, 0);
    dg->addWidget(box(QStringLiteral("编辑框_明细编号")), 0, 1);
    dg->addWidget(new QLabel(QStringLiteral("文章编号"), detail), 0, 2);
    dg->addWidget(box(QStringLiteral("编辑框_文章编号")), 0, 3);
    dg->addWidget(choose_button, 0, 4);
    dg->addWidget(new QLabel(QStringLiteral("明细收入"), detail), 1, 0);
    dg->addWidget(box(QStringLiteral("编辑框_明细收入")), 1, 1);
    dg->addWidget(new QLabel(QStringLiteral("明细支出"), detail), 1, 2);
    dg->addWidget(box(QStringLiteral("编辑框_明细支出")), 1, 3);
    dg->addWidget(new QLabel(QStringLiteral("转账事由"), detail), 2, 0);
    dg->addWidget(box(QStringLiteral("编辑框_转账事由")), 2, 1);
    dg->addWidget(reason_combo_, 2, 2);

    auto *buttons = named(new QGroupBox(this), QStringLiteral("分组框3"));
    add_button_ = make_button(QStringLiteral("按钮_添加明细"), QStringLiteral("添加"), buttons);
    modify_button_ = make_button(QStringLiteral("按钮_修改明细"), QStringLiteral("修改"), buttons);
    save_button_ = make_button(QStringLiteral("按钮_保存明细"), QStringLiteral("保存"), buttons);
    save_button_->setDefault(true);
    auto *bl = new QHBoxLayout(buttons);
    bl->addWidget(add_button_);
    bl->addWidget(modify_button_);
    bl->addWidget(save_button_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entry);
    layout->addWidget(detail);
    layout->addWidget(buttons);
    layout->addWidget(
        named(new QLabel(QStringLiteral("注意，本窗口一次只能添加或修改一条数据"), this), QStringLiteral("标签20")));

    connect(add_button_, &QPushButton::clicked, this, &DetailEditorWindow::new_detail);
    connect(modify_button_, &QPushButton::clicked, this, &DetailEditorWindow::load_the_detail);
    connect(save_button_, &QPushButton::clicked, this, &DetailEditorWindow::save);
    connect(choose_button, &QPushButton::clicked, this, &DetailEditorWindow::choose);
    // The combo only feeds the box. The save reads the box, which can also be filled by the picker
    // or from the stored detail.
    connect(reason_combo_, &QComboBox::textActivated, this,
            [this](const QString &t) { box(QStringLiteral("编辑框_转账事由"))->setText(t); });

    // A side whose entry amount is zero has no details.
    QLineEdit *in = box(QStringLiteral("编辑框_明细收入"));
    QLineEdit *out = box(QStringLiteral("编辑框_明细支出"));
    // A detail is either income or expense, so an amount on one side zeroes the other: with 200 in
    // expense, typing 5 in income sets expense to 0. That change fires the other handler in turn,
    // which stops at once because 0 is not above the tolerance.
    connect(in, &QLineEdit::textChanged, this, [this, in, out](const QString &t) {
        if (money_from_text(t) > kMoneyTolerance) {
            if (money_is_zero(entry_income_)) {
                Dialogs::information(this, detail_texts::kNoIncomeSide);
                in->setText(QStringLiteral("0"));
            } else {
                out->setText(QStringLiteral("0"));
            }
        }
    });
    connect(out, &QLineEdit::textChanged, this, [this, in, out](const QString &t) {
        if (money_from_text(t) > kMoneyTolerance) {
            if (money_is_zero(entry_expense_)) {
                Dialogs::information(this, detail_texts::kNoExpenseSide);
                out->setText(QStringLiteral("0"));
            } else {
                in->setText(QStringLiteral("0"));
            }
        }
    });
    // The coupling queries the database, so it waits until the box is left or Enter is pressed
    // instead of running at every keystroke. Amounts set by code do not fire this signal, which is
    // why apply_pick and load_latest call the coupling themselves.
    connect(in, &QLineEdit::editingFinished, this, &DetailEditorWindow::couple_income);
    connect(out, &QLineEdit::editingFinished, this, &DetailEditorWindow::couple_expense);

    // The early exits from here on set failed_ and leave the form unfilled.
    if (!SharedDatabase::ensure_open()) {
        failed_ = true;
        return;
    }
    const auto e = load_entry(SharedDatabase::db(), entry_number_);
    if (!read_worked(this, e)) {
        failed_ = true;
        return;
    }
    // The details of a payment are payables; those of a receipt add up to
    // the manuscripts' 实收款合计, whose figures are masked where hidden.
    receipt_mask_ = ledger_amount_masks().value(QStringLiteral("收入"));
    if (e.has_value()) {
        // An entry without an expense above the tolerance is treated as a receipt, even when both
        // its sides are zero.
        if (const QString refusal = ledger_side_refusal(!(e->expense > kMoneyTolerance)); !refusal.isEmpty()) {
            Dialogs::warning(this, refusal);
            failed_ = true;
            return;
        }
    }
    box(QStringLiteral("编辑框_总账编号"))->setText(entry_number_);
    // Runs for a missing entry as well, which leaves read_entry_ empty.
    read_entry_base();
    if (e.has_value()) {
        box(QStringLiteral("编辑框_账务责任人"))->setText(e->responsible);
        box(QStringLiteral("编辑框_记账人"))->setText(e->bookkeeper);
        box(QStringLiteral("编辑框_本方联系人"))->setText(e->own_contact);
        box(QStringLiteral("编辑框_本方账户"))->setText(e->own_account);
        box(QStringLiteral("编辑框_对方联系人"))->setText(e->counterparty);
        box(QStringLiteral("编辑框_对方账户"))->setText(e->counterparty_account);
        box(QStringLiteral("编辑框_转账方式"))->setText(e->transfer_method);
        box(QStringLiteral("编辑框_摘要"))->setText(e->summary);
        box(QStringLiteral("编辑框_发生时间"))
            ->setText(e->occurred.isValid() ? ledger_date_text(e->occurred) : QString());
        show_entry_amounts(*e);
    }
    // One of the two buttons is hidden, and its counterpart's action runs straight away, so the
    // form opens filled.
    if (modify_) {
        add_button_->hide();
        load_the_detail();
    } else {
        modify_button_->hide();
        new_detail();
    }
}

// Switches the detail boxes and the save button together. They go off after a successful save, so
// the same detail cannot be sent twice, and when the detail to modify cannot be loaded. new_detail
// turns them on again.
void DetailEditorWindow::set_detail_editable(bool on)
{
    for (const char *n : {"编辑框_明细收入", "编辑框_明细支出"})
        box(QString::fromUtf8(n))->setEnabled(on);
    for (const char *n : {"编辑框_明细编号", "编辑框_文章编号", "编辑框_转账事由"})
        box(QString::fromUtf8(n))->setEnabled(on);
    reason_combo_->setEnabled(on);
    save_button_->setEnabled(on);
}

void DetailEditorWindow::new_detail()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    set_detail_editable(true);
    // Just a proposal: after the save the box takes the number that was really stored, which the
    // result carries.
    const KeyResult k = propose_detail_number(SharedDatabase::db(), entry_number_);
    if (!k.ok)
        Dialogs::warning(this, k.message);
    box(QStringLiteral("编辑框_明细编号"))->setText(k.key);
    set_money(box(QStringLiteral("编辑框_明细收入")), 0);
    set_money(box(QStringLiteral("编辑框_明细支出")), 0);
    // Stays off until a save succeeds, so one new detail is in work at a time.
    add_button_->setEnabled(false);
}

void DetailEditorWindow::load_the_detail()
{
    modify_button_->setEnabled(false);
    const auto d = load_detail(SharedDatabase::db(), detail_number_);
    if (!d.ok())
        Dialogs::warning(this, d.error);
    if (!d.has_value()) {
        // Without the stored detail there is nothing to modify, so the form is locked instead of
        // letting the user save against nothing.
        set_detail_editable(false);
        return;
    }
    // Kept whole as the base for the conflict check; the amounts also go into stored_income_ and
    // stored_expense_ below, which the coupling uses as this detail's old share.
    read_detail_ = *d;
    read_article_base(d->article);
    box(QStringLiteral("编辑框_明细编号"))->setText(d->number);
    box(QStringLiteral("编辑框_文章编号"))->setText(d->article);
    box(QStringLiteral("编辑框_转账事由"))->setText(d->reason);
    stored_income_ = d->income;
    stored_expense_ = d->expense;
    // Filling must not look like typing: with signals on, the handlers could zero the opposite box
    // or tell the user that the entry has no such side.
    QSignalBlocker b1(box(QStringLiteral("编辑框_明细收入")));
    QSignalBlocker b2(box(QStringLiteral("编辑框_明细支出")));
    put_detail_amount(box(QStringLiteral("编辑框_明细收入")), true, d->income);
    put_detail_amount(box(QStringLiteral("编辑框_明细支出")), false, d->expense);
}

void DetailEditorWindow::read_entry_base()
{
    const QSqlDatabase db = SharedDatabase::db();
    const auto entry = load_entry(db, entry_number_);
    const auto sums = entry_detail_sums(db, entry_number_);
    // A failed read and a missing record both leave the base empty, without a message here.
    read_entry_ = entry.has_value() ? std::optional<LedgerEntry>(*entry) : std::nullopt;
    read_sums_ = sums.has_value() ? std::optional<DetailSums>(*sums) : std::nullopt;
}

void DetailEditorWindow::show_entry_amounts(const LedgerEntry &e)
{
    // The booked amounts are those stored with the entry and stay put while the user edits; the
    // entry amounts set below move with the coupling. The save asks about the difference between
    // the two.
    booked_income_ = e.income;
    booked_expense_ = e.expense;
    put_entry_amount(true, e.income);
    put_entry_amount(false, e.expense);
}

// The member keeps the real figure even when the box shows the mask, so calculations and the save
// must use the member and not the text of the box.
void DetailEditorWindow::put_entry_amount(bool income, double value)
{
    (income ? entry_income_ : entry_expense_) = value;
    QLineEdit *b = box(income ? QStringLiteral("编辑框_总账收入") : QStringLiteral("编辑框_总账支出"));
    const QString mask = income ? receipt_mask_ : QString();
    if (mask.isEmpty())
        set_money(b, value);
    else
        b->setText(mask);
}

// A hidden income shows its mask as the placeholder of an empty box, so the user can still type an
// amount of his own. Expenses carry no mask here, as a user without the right to a payment does
// not get past the constructor.
void DetailEditorWindow::put_detail_amount(QLineEdit *b, bool income, double value)
{
    const QString mask = income ? receipt_mask_ : QString();
    b->setPlaceholderText(mask);
    if (mask.isEmpty())
        set_money(b, value);
    else
        b->clear();
}

double DetailEditorWindow::detail_income() const
{
    QLineEdit *b = box(QStringLiteral("编辑框_明细收入"));
    // An empty box under a mask means the hidden amount is left as it was. With 800 stored, an
    // untouched box gives 800 and a typed 500 gives 500. When adding there is no stored amount, so
    // the box counts as it stands.
    if (modify_ && read_detail_ && !receipt_mask_.isEmpty() && b->text().trimmed().isEmpty())
        return stored_income_;
    return money("编辑框_明细收入");
}

void DetailEditorWindow::load_latest()
{
    if (!SharedDatabase::ensure_open())
        return;
    const QSqlDatabase db = SharedDatabase::db();
    const auto entry = load_entry(db, entry_number_);
    // Nothing has been changed up to this point or the detail read below, so giving up there keeps
    // the old base and the typing.
    if (!read_worked(this, entry) || !entry.has_value())
        return;
    QLineEdit *in = box(QStringLiteral("编辑框_明细收入"));
    QLineEdit *out = box(QStringLiteral("编辑框_明细支出"));
    QLineEdit *article = box(QStringLiteral("编辑框_文章编号"));
    QLineEdit *reason = box(QStringLiteral("编辑框_转账事由"));
    // Blocked for the whole refill, otherwise putting in one amount could zero the other.
    const QSignalBlocker b1(in);
    const QSignalBlocker b2(out);
    if (modify_ && read_detail_) {
        const auto d = load_detail(db, detail_number_);
        if (!read_worked(this, d) || !d.has_value())
            return;
        const StoredDetail base = *read_detail_;
        // The first function fills the boxes as the old base would show them, the second as the
        // stored detail does now. Both go through put_detail_amount, so masked income is treated
        // alike in the two states.
        refill_keeping_typing(
            as_widgets(QList<QLineEdit *>{article, reason, in, out}),
            [&] {
                article->setText(base.article);
                reason->setText(base.reason);
                put_detail_amount(in, true, base.income);
                put_detail_amount(out, false, base.expense);
            },
            [&] {
                article->setText(d->article);
                reason->setText(d->reason);
                put_detail_amount(in, true, d->income);
                put_detail_amount(out, false, d->expense);
            });
        read_detail_ = *d;
        stored_income_ = d->income;
        stored_expense_ = d->expense;
    }
    // Undoes any earlier coupling: booked and shown amounts both return to the stored figures,
    // from which the coupling below starts afresh.
    show_entry_amounts(*entry);
    read_entry_base();
    read_article_base(article->text());
    // The entry amounts follow the typed detail from the stored figures.
    if (detail_income() > kMoneyTolerance)
        couple_income();
    if (money("编辑框_明细支出") > kMoneyTolerance)
        couple_expense();
}

void DetailEditorWindow::read_article_base(const QString &article)
{
    // An article that cannot be read leaves a default base instead of the one of the previous
    // article.
    read_article_ = read_article_booked(SharedDatabase::db(), article).value_or({});
}

void DetailEditorWindow::set_money(QLineEdit *b, double value)
{
    // The cast gives null for a plain line edit, so just the four amount boxes may be passed.
    qobject_cast<MoneyEdit *>(b)->set_amount(value);
}

double DetailEditorWindow::money(const char *name) const
{
    // As in set_money, the name must be that of an amount box.
    return qobject_cast<const MoneyEdit *>(box(QString::fromUtf8(name)))->amount();
}

std::optional<DetailSums> DetailEditorWindow::stored_sums()
{
    // Read afresh at each call, not taken from read_sums_, so the coupling takes in details stored
    // since the window opened. read_sums_ must stay as it was read, being the base of the conflict
    // check.
    return shown_read(this, entry_detail_sums(SharedDatabase::db(), entry_number_));
}

// The entry amount shown follows the details only as far as the booked
// amount allows (coupled_entry_amount); the save asks before it changes.
void DetailEditorWindow::couple_income()
{
    // A side booked at zero has no amount to follow the details.
    if (!(booked_income_ > kMoneyTolerance))
        return;
    const std::optional<DetailSums> sums = stored_sums();
    if (!sums)
        return;
    // The last argument is this detail's old share, which the stored sum still contains. Changing
    // 300 to 500 with details adding up to 900 passes 900, 500 and 300, from which the new sum
    // follows: 900 - 300 + 500 = 1100. An added detail has no old share and passes 0.
    put_entry_amount(
        true, coupled_entry_amount(booked_income_, sums->income, detail_income(), modify_ ? stored_income_ : 0.0));
}

void DetailEditorWindow::couple_expense()
{
    // The counterpart of couple_income; the expense can be read straight from its box because it
    // is not masked.
    if (!(booked_expense_ > kMoneyTolerance))
        return;
    const std::optional<DetailSums> sums = stored_sums();
    if (!sums)
        return;
    put_entry_amount(false, coupled_entry_amount(booked_expense_, sums->expense, money("编辑框_明细支出"),
                                                 modify_ ? stored_expense_ : 0.0));
}

void DetailEditorWindow::choose()
{
    // The side of the entry decides whether the picker offers receipts or payments.
    const bool income = entry_income_ > kMoneyTolerance;
    auto *picker = new UnsettledPicker(UnsettledPicker::Single, income, this);
    if (!picker->ready()) {
        // It has not been handed to exec_owned yet, so it is deleted here and not left to wait for
        // its parent.
        delete picker;
        return;
    }
    exec_owned(picker, [this](UnsettledPicker &p) {
        // Without a pick the form stays as it was.
        if (p.has_single_pick())
            apply_pick(p.single_article(), p.single_reason(), p.single_amount(), p.single_income(),
                       p.single_amount_mask());
    });
}

void DetailEditorWindow::apply_pick(const QString &article, const QString &reason, double amount, bool income,
                                    const QString &mask)
{
    // The base must belong to the article now in the box, because the save passes both on
    // together.
    read_article_base(article);
    box(QStringLiteral("编辑框_文章编号"))->setText(article);
    box(QStringLiteral("编辑框_转账事由"))->setText(reason);
    QLineEdit *amount_box = box(income ? QStringLiteral("编辑框_明细收入") : QStringLiteral("编辑框_明细支出"));
    // An open amount the user may not see: the box waits for his amount.
    amount_box->setPlaceholderText(mask);
    if (!mask.isEmpty()) {
        amount_box->clear();
        // There is no amount to couple yet; that happens when the user has typed one and leaves
        // the box.
        return;
    }
    set_money(amount_box, amount);
    // Both sides are tested after the amount is set, because the handlers on the boxes may have
    // zeroed the opposite side, or this one if the entry has no such side.
    if (detail_income() > kMoneyTolerance)
        couple_income();
    if (money_from_text(box(QStringLiteral("编辑框_明细支出"))->text()) > kMoneyTolerance)
        couple_expense();
}

void DetailEditorWindow::save()
{
    if (!typed_boxes_readable(
            this, {{box(QStringLiteral("编辑框_明细收入")), QStringLiteral("明细收入"), TypedKind::Amount},
                   {box(QStringLiteral("编辑框_明细支出")), QStringLiteral("明细支出"), TypedKind::Amount}}))
        return;
    DetailEdit e;
    e.modify = modify_;
    e.entry_number = entry_number_;
    // A modified detail keeps the number the window was opened with; a new one takes the proposed
    // number from its box.
    e.detail_number = modify_ ? detail_number_ : box(QStringLiteral("编辑框_明细编号"))->text();
    e.article = box(QStringLiteral("编辑框_文章编号"))->text();
    e.reason = box(QStringLiteral("编辑框_转账事由"))->text();
    // Goes through detail_income so that a masked box left empty saves the stored amount.
    e.income = detail_income();
    e.expense = money("编辑框_明细支出");
    // Taken from the members, since the box of a masked receipt holds the mask and no figure.
    e.entry_income = entry_income_;
    e.entry_expense = entry_expense_;
    e.read_entry = read_entry_;
    e.read_sums = read_sums_;
    if (modify_)
        e.read_detail = read_detail_;
    e.read_article = read_article_;
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    // The check works on the sums as they are now, while e.read_sums keeps the earlier ones for
    // the conflict check.
    const auto sums = entry_detail_sums(SharedDatabase::db(), entry_number_);
    if (!sums.ok()) {
        Dialogs::warning(this, sums.error);
        return;
    }
    const SaveCheck c = check_detail_save(e, *sums);
    if (c.outcome != SaveCheck::Ok) {
        Dialogs::information(this, c.message);
        return;
    }
    // A booked entry amount changes only with the user's word.
    const QPointer<DetailEditorWindow> self(this);
    for (const bool income : {true, false}) {
        const double booked = income ? booked_income_ : booked_expense_;
        const double now = income ? e.entry_income : e.entry_expense;
        // A booked 1000 that the coupling moved to 1200 is asked about. A side booked at 0, or one
        // that has not moved, passes without a question.
        if (booked > kMoneyTolerance && !money_is_zero(now - booked)) {
            const bool yes = Dialogs::ok_cancel(this, entry_amount_question(income, booked, now));
            if (!self || !yes)
                return;
        }
    }
    // Asked for again, as the questions above may have stood open for a long while.
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    const DetailSaveResult r = save_ledger_detail(SharedDatabase::db(), e);
    if (!r.ok) {
        const QString message = QStringLiteral("明细账保存失败，未写入任何数据：") + r.message;
        // Never a dead end: what is stored becomes the base, the typing stays.
        if (r.conflict) {
            if (ask_load_latest(this, message) && self)
                load_latest();
        } else {
            Dialogs::critical(this, message);
        }
        return;
    }
    box(QStringLiteral("编辑框_明细编号"))->setText(r.detail_number);
    if (modify_) {
        // The saved amounts become this detail's old share, otherwise a later coupling would take
        // the wrong figure out of the sums.
        stored_income_ = e.income;
        stored_expense_ = e.expense;
        read_detail_ = StoredDetail{entry_number_, r.detail_number, e.article, e.income, e.expense, e.reason};
    }
    // The next save compares with what this one left.
    read_entry_base();
    read_article_base(e.article);
    // The accepted entry amount becomes the booked one: after going from 1000 to 1200, the next
    // question compares with 1200. A side that was booked at zero stays at zero.
    if (booked_income_ > kMoneyTolerance)
        booked_income_ = e.entry_income;
    if (booked_expense_ > kMoneyTolerance)
        booked_expense_ = e.entry_expense;
    set_detail_editable(false);
    // Lets the user go straight on to another detail; in modify mode the button is hidden and this
    // has no visible effect.
    add_button_->setEnabled(true);
    // Sent last, when the window's own base and form already agree with what was stored.
    LedgerNotifier::instance().notify();
}

} // namespace manudesk
