#include "finance_widgets.h"
#include "core/shared_widgets.h"

#include <QDoubleValidator>
#include <QHBoxLayout>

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
    auto *v = new QDoubleValidator(e);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale::c());
    e->setValidator(v);
    return e;
}

QLineEdit *make_readonly_edit(QWidget *parent, const QString &name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace manudesk::finance_ui
