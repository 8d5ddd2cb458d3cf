/*
 * Shows one journal's prices for the signed-in user and saves them through save_own_price. Two
 * members steer each save: opened_ is the base that the typed prices are compared with, and id_ is
 * the row to write, 0 for a new one. Both must follow what the database holds, so save() sets them
 * again after a success, and when a deleted row is to be kept as a new one. A conflict the user
 * resolves moves only opened_, since the row stays the same.
 */
#include "finance/own_price_window.h"

#include "finance/finance_widgets.h"
#include "finance/own_price.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/shown_reads.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace manudesk {

// A database that does not open or a failed read returns before ready_ is set. The boxes exist by
// then but are empty, so the opener has to ask ready().
OwnPriceWindow::OwnPriceWindow(const QString &journal_number, QWidget *parent)
    : QDialog(parent)
    , journal_(journal_number)
    , user_(app_state().current_user_number)
{
    setWindowTitle(QStringLiteral("自定价管理"));
    setObjectName(QStringLiteral("自定价管理"));
    auto *g = new QGridLayout(this);
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("编辑框_期刊编号"), QStringLiteral("期刊编号")},
                                                   {QStringLiteral("编辑框_期刊名称"), QStringLiteral("期刊名称")},
                                                   {QStringLiteral("编辑框_入手价"), QStringLiteral("入手价")},
                                                   {QStringLiteral("编辑框_对作者价"), QStringLiteral("对作者价")},
                                                   {QStringLiteral("编辑框_对代理价"), QStringLiteral("对下级代理价")},
                                                   {QStringLiteral("编辑框_备注"), QStringLiteral("备注说明")}};
    // The position decides the kind of box: 0 to 2 are read-only, 3 and 4 take money, 5 is free
    // text. A field added in the middle shifts these limits.
    for (int i = 0; i < fields.size(); ++i) {
        QLineEdit *e = i < 3 ? make_read_only_edit(fields.at(i).first, this)
                             : (i < 5 ? new MoneyEdit(fields.at(i).first, this) : make_edit(fields.at(i).first, this));
        // box() finds a widget by this name and gives null for an unknown one, so the names used
        // below must match the list exactly.
        boxes_.insert(fields.at(i).first, e);
        g->addWidget(new QLabel(fields.at(i).second, this), i, 0);
        g->addWidget(e, i, 1);
    }
    id_label_ = named(new QLabel(this), QStringLiteral("标签_自定价ID"));
    auto *save_button = make_button(QStringLiteral("按钮_保存自定价"), QStringLiteral("保存"), this);
    g->addWidget(id_label_, int(fields.size()), 0);
    g->addWidget(save_button, int(fields.size()), 1);
    connect(save_button, &QPushButton::clicked, this, &OwnPriceWindow::save);

    if (!SharedDatabase::ensure_open())
        return;
    const Fetched<OwnPrice> read = load_own_price(SharedDatabase::db(), journal_, user_);
    if (!read_worked(this, read))
        return;
    OwnPrice p;
    p.journal_number = journal_;
    if (read.has_value())
        p = *read;
    box(QStringLiteral("编辑框_期刊编号"))->setText(journal_);
    // The journal's own columns as the journal card shows them to this user.
    box(QStringLiteral("编辑框_期刊名称"))->setText(masked_text(QStringLiteral("期刊名称"), p.journal_name));
    box(QStringLiteral("编辑框_入手价"))
        ->setText(masked_text(QStringLiteral("本级对代理价"), money_text(p.purchase_price)));
    opened_ = p;
    // This sets id_, which the next test reads. For a new row the price boxes stay empty instead
    // of showing amounts of 0.
    work_on(p.id);
    if (id_ > 0)
        show_prices(p);
    ready_ = true;
}

void OwnPriceWindow::work_on(int id)
{
    id_ = id;
    id_label_->setText(id > 0 ? QString::number(id) : QString());
}

void OwnPriceWindow::show_prices(const OwnPrice &p)
{
    box(QStringLiteral("编辑框_对作者价"))->setText(money_text(p.author_price));
    box(QStringLiteral("编辑框_对代理价"))->setText(money_text(p.agent_price));
    box(QStringLiteral("编辑框_备注"))->setText(p.note);
}

void OwnPriceWindow::save()
{
    if (!SharedDatabase::ensure_open()) {
        Dialogs::warning(this, own_price_texts::kFailed);
        return;
    }
    const OwnPriceSave r = save_own_price(
        SharedDatabase::db(), app_state(), journal_, id_, box(QStringLiteral("编辑框_对作者价"))->text(),
        box(QStringLiteral("编辑框_对代理价"))->text(), box(QStringLiteral("编辑框_备注"))->text(), &opened_);
    // Conflict and gone are handled before the plain failure, because they also come with ok false
    // and would end there as a mere warning.
    if (r.conflict) {
        // The stored prices become the base; what the user typed stays.
        if (ask_load_latest(this, r.message)) {
            // The old base is needed to tell typing from untouched boxes. With 100 opened, 120
            // typed and 110 stored elsewhere, the box keeps 120 and the next save measures the
            // change from 110.
            const OwnPrice base = opened_;
            refill_keeping_typing(
                as_widgets(QList<QLineEdit *>{box(QStringLiteral("编辑框_对作者价")),
                                              box(QStringLiteral("编辑框_对代理价")),
                                              box(QStringLiteral("编辑框_备注"))}),
                [&] { show_prices(base); }, [&] { show_prices(r.stored); });
            // This happens only when the user accepts. Otherwise the old base stays, and the next
            // save is compared with it again.
            opened_ = r.stored;
        }
        return;
    }
    if (r.gone) {
        // Deleted elsewhere: the typing becomes a new row of this user, or
        // the window goes back to the journal list.
        if (ask_keep_as_new(this, r.message, windowTitle())) {
            // Nothing is written yet: the prices of the base are cleared, and with id_ at 0 the
            // next press of the save button inserts the typed values.
            opened_ = OwnPrice{journal_, opened_.journal_name, opened_.purchase_price, 0, 0, 0, {}};
            work_on(0);
        } else {
            reject();
        }
        return;
    }
    if (!r.ok) {
        // The base and the row id stay as they were, so the user can correct the input and save
        // again.
        Dialogs::warning(this, r.message);
        return;
    }
    // The boxes show the row as stored: the next save sends only what the
    // user changes after this one, never an old value over another client's.
    opened_ = r.stored;
    // After a first save this turns the window from adding to updating, so a second press changes
    // the same row.
    work_on(r.id);
    show_prices(r.stored);
    Dialogs::information(this, r.message);
}

} // namespace manudesk
