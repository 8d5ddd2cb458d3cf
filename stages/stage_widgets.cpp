#include "stages/stage_widgets.h"

#include "engine/rights.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace manudesk {

namespace {
const char *const kMaskedProperty = "masked_column";

// The edit a box shows its value in, and the pick lists beside it. A date
// picker is put back to today: it followed the stored date.
QLineEdit *value_edit(QWidget *box, QList<QWidget *> *pickers)
{
    if (auto *date = qobject_cast<DateBox *>(box)) {
        date->picker()->setDate(QDate::currentDate());
        *pickers << date->picker();
        return date->edit();
    }
    if (auto *field = qobject_cast<SuggestField *>(box)) {
        *pickers << field->combo();
        return field->edit();
    }
    if (auto *combo = qobject_cast<QComboBox *>(box)) {
        *pickers << combo;
        return combo->lineEdit();
    }
    return qobject_cast<QLineEdit *>(box);
}
} // namespace

bool mask_stored_box(QWidget *box, const QString &column, bool shows_stored)
{
    const QString mask = mask_of(column);
    if (mask.isEmpty() || !shows_stored)
        return false;
    box->setProperty(kMaskedProperty, true);
    if (auto *text = qobject_cast<QPlainTextEdit *>(box)) {
        text->setPlainText(mask);
        text->setReadOnly(true);
        return true;
    }
    QList<QWidget *> pickers;
    if (auto *combo = qobject_cast<QComboBox *>(box); combo && !combo->isEditable()) {
        combo->clear();
        combo->addItem(mask);
        combo->setEnabled(false);
        return true;
    }
    if (QLineEdit *edit = value_edit(box, &pickers)) {
        if (auto *combo = qobject_cast<QComboBox *>(box))
            combo->clear();
        edit->setText(mask);
        edit->setReadOnly(true);
    }
    // A pick list would offer the stored values of the column.
    for (QWidget *p : pickers)
        if (auto *combo = qobject_cast<RefillCombo *>(p))
            combo->set_source({});
    for (QWidget *p : pickers)
        if (p != box)
            p->setEnabled(false);
    if (qobject_cast<QComboBox *>(box))
        box->setEnabled(false);
    return true;
}

bool make_write_only(QWidget *box, const QString &column, bool shows_stored)
{
    const QString mask = mask_of(column);
    if (mask.isEmpty())
        return false;
    QList<QWidget *> pickers;
    QLineEdit *edit = value_edit(box, &pickers);
    // A pick list would offer the stored values of the column.
    for (QWidget *p : pickers)
        if (auto *combo = qobject_cast<RefillCombo *>(p))
            combo->set_source({});
    // What the Part shows when nothing is stored (today, a count) is no
    // stored value: the box keeps it as an ordinary box.
    if (!shows_stored)
        return true;
    if (auto *text = qobject_cast<QPlainTextEdit *>(box)) {
        text->clear();
        text->setPlaceholderText(mask);
    } else if (edit) {
        edit->clear();
        edit->setPlaceholderText(mask);
    }
    return true;
}

QList<TypedBox> unmasked_boxes(const QList<TypedBox> &boxes)
{
    QList<TypedBox> out;
    for (const TypedBox &b : boxes) {
        const QWidget *holder = b.box ? b.box->parentWidget() : nullptr;
        if (b.box && !b.box->property(kMaskedProperty).toBool()
            && !(holder && holder->property(kMaskedProperty).toBool()))
            out << b;
    }
    return out;
}

QString unmasked_text(const QWidget *box)
{
    if (box->property(kMaskedProperty).toBool())
        return {};
    if (auto *text = qobject_cast<const QPlainTextEdit *>(box))
        return text->toPlainText();
    if (auto *date = qobject_cast<const DateBox *>(box))
        return date->text();
    if (auto *field = qobject_cast<const SuggestField *>(box))
        return field->edit()->text();
    if (auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    if (auto *edit = qobject_cast<const QLineEdit *>(box))
        return edit->text();
    return {};
}

} // namespace manudesk
