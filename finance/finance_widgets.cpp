#include "finance/finance_widgets.h"
#include "core/form_widgets.h"

#include "core/typed_values.h"

#include <QHBoxLayout>
#include <QLabel>

namespace manudesk::finance_ui {

void SuggestComboBox::showPopup()
{
    if (refill) {
        const QStringList items = refill();
        blockSignals(true);
        clear();
        addItems(items);
        setCurrentIndex(-1);
        blockSignals(false);
    }
    QComboBox::showPopup();
}

SuggestField make_suggest_field(QWidget *parent, const QString &edit_name, const QString &combo_name,
                                const QStringList &fixed_items)
{
    SuggestField f;
    f.widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(f.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    f.edit = named(new QLineEdit(f.widget), edit_name);
    f.combo = named(new SuggestComboBox(f.widget), combo_name);
    f.combo->addItems(fixed_items);
    f.combo->setCurrentIndex(-1);
    narrow_drop_down(f.combo);
    layout->addWidget(f.edit, 1);
    layout->addWidget(f.combo);
    QLineEdit *edit = f.edit;
    QObject::connect(f.combo, &QComboBox::textActivated, edit, [edit](const QString &text) {
        edit->setText(text);
        edit->setFocus();
    });
    return f;
}

QLineEdit *make_money_edit(QWidget *parent, const QString &name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setValidator(new TypedValidator(TypedKind::Amount, e));
    fit_money_box(e);
    return e;
}

void fit_money_box(QLineEdit *box)
{
    const int text = box->fontMetrics().horizontalAdvance(QStringLiteral("-000000000000.000"));
    box->setMinimumWidth(text + 16);
}

QLineEdit *make_readonly_edit(QWidget *parent, const QString &name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace manudesk::finance_ui

namespace manudesk {

const QString &SettleNotice::text()
{
    static const QString t = QStringLiteral("请耐心等待，正在进行费用清算.....");
    return t;
}

SettleNotice::SettleNotice(QWidget *over)
{
    window_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setObjectName(QStringLiteral("费用清算提示"));
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *label = new QLabel(text(), window_);
    label->setObjectName(QStringLiteral("透明标签1"));
    label->setMargin(16);
    label->adjustSize();
    window_->adjustSize();
    if (over) {
        const QRect r = over->window()->geometry();
        window_->move(r.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    window_->show();
    // Paint it now, without running the event loop (no input may reach the
    // windows while the save runs).
    window_->repaint();
}

SettleNotice::~SettleNotice()
{
    delete window_;
}

} // namespace manudesk
