#pragma once
// The boxes of a form checked before a save, each by the reader of its kind:
// the window side of the typed readers.

#include "core/typed_values.h"

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace manudesk {

// A box to check before a save: its label as the dialog shows it.
struct TypedBox {
    QLineEdit *box = nullptr;
    QString label;
    TypedKind kind = TypedKind::Date;
    // The range of a whole-number box.
    qlonglong min = kWholeMin;
    qlonglong max = kWholeMax;
};
// The first box whose text its reader refuses (or, for a whole number, whose
// value lies outside its range) is named in a warning and gets the focus;
// false then, and the caller writes nothing.
bool typed_boxes_readable(QWidget *parent, const QList<TypedBox> &boxes);

} // namespace manudesk
