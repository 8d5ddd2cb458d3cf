/*
 * Judges typed text twice: TypedValidator while it is being typed, typed_boxes_readable() once
 * more before a save, because a box can still hold unfinished text then.
 */
#include "desk/typed_boxes.h"

#include "desk/dialogs.h"

#include <QLineEdit>

namespace manudesk {

TypedValidator::TypedValidator(TypedKind kind, QObject *parent) : QValidator(parent), kind_(kind)
{
}

QValidator::State TypedValidator::validate(QString &input, int &) const
{
    if (typed_text_readable(kind_, input))
        return Acceptable;
    // Intermediate lets a half-typed value stand; Invalid makes the line edit refuse the
    // keystroke.
    return typed_text_may_become_readable(kind_, input) ? Intermediate : Invalid;
}

bool typed_boxes_readable(QWidget *parent, const QList<TypedBox> &boxes)
{
    for (const TypedBox &b : boxes) {
        if (!b.box)
            continue;
        QString message;
        // Whole numbers go through their own reader because it also checks min and max; the other
        // kinds need only be readable.
        if (b.kind == TypedKind::WholeNumber)
            message = read_whole_number_box(b.box->text(), b.label, b.min, b.max).message;
        else if (!typed_text_readable(b.kind, b.box->text()))
            message = typed_refusal_message(b.label, b.kind);
        if (message.isEmpty())
            continue;
        Dialogs::warning(parent, message);
        b.box->setFocus();
        b.box->selectAll();
        // Stops at the first refused box, so the user gets one warning at a time.
        return false;
    }
    return true;
}

} // namespace manudesk
