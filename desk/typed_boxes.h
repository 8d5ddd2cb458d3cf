#pragma once
// The boxes of a form checked before a save, each by the reader of its kind:
// the window side of the typed readers.

#include "engine/typed_values.h"

#include <QList>
#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;

namespace manudesk {

// Validator that lets through what could still become readable and accepts
// exactly what the reader reads.
class TypedValidator : public QValidator {
    Q_OBJECT
public:
    explicit TypedValidator(TypedKind kind, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    TypedKind kind() const { return kind_; }

private:
    TypedKind kind_;
};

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
