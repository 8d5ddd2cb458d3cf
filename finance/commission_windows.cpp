/*
 * Builds three dialogs: one edits the company's commission rule, one computes commissions for a
 * list of manuscripts and one sets the commission of a single manuscript. They do no commission
 * arithmetic themselves: they check or prepare the typed text, open the shared database, call the
 * functions of finance/commission and show the message that comes back. The rule and batch dialogs
 * share one set of controls. The rule and single dialogs load stored data while being built and
 * set ready_ once that read has worked, so ready() is to be asked before they are shown.
 */
#include "finance/commission_windows.h"

#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "finance/commission.h"
#include "finance/finance_widgets.h"

#include "desk/dialogs.h"
#include "desk/shown_reads.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace manudesk {

namespace {

// The method and base combos with the percentage box, as both rule windows have them.
void build_rule_controls(QDialog *w, QGridLayout *g, QComboBox **method, QComboBox **base, QLineEdit **percentage)
{
    *method = named(new QComboBox(w), QStringLiteral("组合框_提成方式"));
    (*method)->addItems({commission_texts::kMargin, commission_texts::kPercentage});
    *base = named(new QComboBox(w), QStringLiteral("组合框_基数来源"));
    (*base)->addItems({commission_texts::kMarginBase, commission_texts::kPercentageBase});
    *percentage = new MoneyEdit(QStringLiteral("编辑框_百分比"), w);
    g->addWidget(new QLabel(QStringLiteral("提成方式"), w), 0, 0);
    g->addWidget(*method, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("基数来源"), w), 1, 0);
    g->addWidget(*base, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("提成百分比"), w), 2, 0);
    g->addWidget(*percentage, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), w), 2, 2);
    // The combo pointer itself is copied for the lambda, which outlives this function and its
    // parameters.
    QComboBox *b = *base;
    // textActivated fires on a choice by the user, not on setCurrentText. A stored base put in by
    // code is therefore not replaced by the method's usual one, and the user can still pick
    // another base afterwards.
    QObject::connect(*method, &QComboBox::textActivated, w,
                     [b](const QString &m) { b->setCurrentText(commission_base_for(m)); });
}

} // namespace

CommissionRuleWindow::CommissionRuleWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("员工提成规则设置"));
    setObjectName(QStringLiteral("员工提成规则设置"));
    auto *g = new QGridLayout(this);
    build_rule_controls(this, g, &method_, &base_, &percentage_);
    auto *ok = make_button(QStringLiteral("按钮_确定"), QStringLiteral("确定"), this);
    g->addWidget(ok, 3, 0, 1, 3, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &CommissionRuleWindow::save);
    // Leaving here or after the failed read below keeps ready_ false.
    if (!SharedDatabase::ensure_open())
        return;
    const auto r = load_commission_rule(SharedDatabase::db());
    if (!read_worked(this, r))
        return;
    // An empty table is no failure: the combos stay on their first entries, and the first save
    // creates the row.
    if (r.has_value()) {
        // A stored text that is not in the list leaves the combo on its current entry, since these
        // combos are not editable.
        method_->setCurrentText(r->提成方式);
        base_->setCurrentText(r->基数来源);
        percentage_->setText(money_text(r->提成百分比));
    }
    ready_ = true;
}

void CommissionRuleWindow::save()
{
    // A percentage the reader refuses is named, never saved as 0.
    if (!typed_boxes_readable(this, {{percentage_, QStringLiteral("提成百分比"), TypedKind::Amount}}))
        return;
    CommissionRule r;
    r.提成方式 = method_->currentText();
    r.基数来源 = base_->currentText();
    // The check at the top has already turned back text that cannot be read, so this conversion
    // does not hide a typing error.
    r.提成百分比 = money_from_text(percentage_->text());
    QString error;
    if (!SharedDatabase::ensure_open(&error)) {
        Dialogs::critical(this, commission_texts::kRuleFailed + error);
        return;
    }
    if (const Outcome saved = save_commission_rule(SharedDatabase::db(), r); !saved) {
        Dialogs::critical(this, commission_texts::kRuleFailed + saved.message);
        return;
    }
    Dialogs::information(this, commission_texts::kRuleSaved);
}

BatchCommissionWindow::BatchCommissionWindow(const QStringList &articles, QWidget *parent)
    : QDialog(parent)
    , articles_(articles)
{
    setWindowTitle(QStringLiteral("批量文稿提成计算"));
    setObjectName(QStringLiteral("批量文稿提成计算"));
    auto *g = new QGridLayout(this);
    build_rule_controls(this, g, &method_, &base_, &percentage_);
    // The batch starts from the margin method, not from the stored rule. The base has to be set as
    // well, because setting the method by code does not trigger the link between the two combos.
    method_->setCurrentText(commission_texts::kMargin);
    base_->setCurrentText(commission_texts::kMarginBase);
    progress_ = named(new QProgressBar(this), QStringLiteral("进度条1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    auto *start = make_button(QStringLiteral("按钮_开始计算"), QStringLiteral("开始计算"), this);
    g->addWidget(progress_, 3, 0, 1, 3);
    g->addWidget(start, 4, 0, 1, 3, Qt::AlignHCenter);
    connect(start, &QPushButton::clicked, this, &BatchCommissionWindow::calculate);
}

void BatchCommissionWindow::calculate()
{
    // Reset before the checks, so a run that is turned back does not leave the bar of the previous
    // run at 100.
    progress_->setValue(0);
    if (!typed_boxes_readable(this, {{percentage_, QStringLiteral("提成百分比"), TypedKind::Amount}}))
        return;
    QString error;
    if (!SharedDatabase::ensure_open(&error)) {
        Dialogs::critical(this, commission_texts::kBatchFailed + error);
        return;
    }
    const CommissionBatchResult r = calculate_commissions(
        SharedDatabase::db(), articles_, method_->currentText(), percentage_->text(), [this](int done, int total) {
            // Multiplying first keeps the integer division useful: 3 of 8 gives 300 / 8 = 37,
            // while 3 / 8 would give 0. A total of 0 shows a full bar instead of dividing by zero.
            progress_->setValue(total > 0 ? 100 * done / total : 100);
            // The batch runs in the window's own thread, so the bar repaints only if events are
            // processed here. Clicks and keys are held back, otherwise a second press of the start
            // button could begin another batch inside the running one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (r.ok)
        Dialogs::information(this, r.message);
    else
        Dialogs::critical(this, r.message);
}

SingleCommissionWindow::SingleCommissionWindow(const QString &article, QWidget *parent)
    : QDialog(parent)
    , article_(article)
{
    setWindowTitle(QStringLiteral("文稿提成设置"));
    setObjectName(QStringLiteral("文稿提成设置"));
    auto *g = new QGridLayout(this);
    // The order must match the texts filled in below, which are paired with these labels by
    // position.
    const QList<QPair<QString, QString>> labels = {{QStringLiteral("标签_文章编号"), QStringLiteral("文章编号")},
                                                   {QStringLiteral("标签_文章标题"), QStringLiteral("文章标题")},
                                                   {QStringLiteral("标签_作者姓名"), QStringLiteral("作者姓名")},
                                                   {QStringLiteral("标签_推荐人"), QStringLiteral("推荐人")},
                                                   {QStringLiteral("标签_收稿人"), QStringLiteral("收稿人")},
                                                   {QStringLiteral("标签_应收版费"), QStringLiteral("应收版费")},
                                                   {QStringLiteral("标签_应收代写费"), QStringLiteral("应收代写费")}};
    QList<QLabel *> values;
    for (int i = 0; i < labels.size(); ++i) {
        auto *v = named(new QLabel(this), labels.at(i).first);
        values << v;
        g->addWidget(new QLabel(labels.at(i).second, this), i, 0);
        g->addWidget(v, i, 1);
    }
    amount_ = make_edit(QStringLiteral("编辑框_员工提成"), this);
    g->addWidget(new QLabel(QStringLiteral("应付员工提成"), this), int(labels.size()), 0);
    g->addWidget(amount_, int(labels.size()), 1);
    auto *save_button = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    g->addWidget(save_button, int(labels.size()) + 1, 0, 1, 2, Qt::AlignHCenter);
    connect(save_button, &QPushButton::clicked, this, &SingleCommissionWindow::save);
    if (!SharedDatabase::ensure_open())
        return;
    const auto found = load_single_commission(SharedDatabase::db(), article_);
    if (!read_worked(this, found))
        return;
    // A number that names no manuscript counts as ready too: the labels stay unfilled, and saving
    // an amount then fails because there are no inputs to read.
    ready_ = true;
    if (found.has_value()) {
        const SingleCommission &s = *found;
        // The masks go by column name, not by label: the label 应收版费 is hidden by the right on
        // 版费合计. The manuscript number is shown to everyone.
        const QStringList texts = {s.number,
                                   masked_text(QStringLiteral("文章标题"), s.title),
                                   masked_text(QStringLiteral("作者姓名"), s.author),
                                   masked_text(QStringLiteral("推荐人"), s.referrer),
                                   masked_text(QStringLiteral("收稿人"), s.receiver),
                                   masked_text(QStringLiteral("版费合计"), money_text(s.page_fee_total)),
                                   masked_text(QStringLiteral("代写费合计"), money_text(s.writing_fee_total))};
        for (int i = 0; i < texts.size(); ++i)
            values.at(i)->setText(texts.at(i));
        // Kept at full precision, since the box holds just the displayed digits; save compares
        // against it.
        shown_commission_ = s.commission;
        // A payable: masked and not editable for a user who may not see it.
        amount_->setText(masked_text(QStringLiteral("应付员工提成"), money_text(s.commission)));
        // The disabled controls are for the user's benefit; save_single_commission tests the same
        // right again before it writes.
        if (const QString refusal = commission_refusal(); !refusal.isEmpty()) {
            amount_->setReadOnly(true);
            save_button->setEnabled(false);
            // Says why the window takes nothing.
            auto *why = named(new QLabel(refusal, this), QStringLiteral("标签_只读说明"));
            why->setWordWrap(true);
            why->setStyleSheet(QStringLiteral("color: #b00000;"));
            g->addWidget(why, int(labels.size()) + 2, 0, 1, 2);
        }
    }
}

void SingleCommissionWindow::save()
{
    QString error;
    if (!SharedDatabase::ensure_open(&error)) {
        Dialogs::critical(this, commission_texts::kSaveFailed);
        return;
    }
    // An untouched box saves the stored amount itself, not its shown digits.
    const double now = money_from_box(amount_->text(), shown_commission_);
    // The comparison is deliberately exact. If 33.3333 is stored and the box shows 33.33, an
    // untouched box gives back 33.3333 and that goes to the save. In other cases the raw text is
    // passed on, so that save_single_commission can judge it and refuse what is unreadable or not
    // above zero.
    const QString text = now == shown_commission_ ? money_exact_text(now) : amount_->text();
    const CommissionSaveResult r = save_single_commission(SharedDatabase::db(), article_, text);
    if (r.ok)
        Dialogs::information(this, r.message);
    else
        Dialogs::warning(this, r.message);
}

} // namespace manudesk
