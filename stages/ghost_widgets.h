#pragma once
// Small widget helpers of the ghost-writing windows: named controls and the
// date box with its picker.

#include "core/keys.h"
#include "core/typed_values.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

namespace manudesk::ghost_ui {

template <typename W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// An edit box with a date picker beside it; picking writes the date text.
inline QWidget *date_box(QWidget *parent, const QString &edit_name, const QString &picker_name, QLineEdit **edit_out)
{
    auto *row = new QWidget(parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto *edit = named(new QLineEdit(row), edit_name);
    edit->setValidator(new TypedValidator(TypedKind::Date, edit));
    l->addWidget(edit, 1);
    l->addWidget(make_date_picker(edit, picker_name, row));
    *edit_out = edit;
    return row;
}

inline QString day_text(const QDate &d)
{
    return d.isValid() ? format_date_text(d.startOfDay(), true) : QString();
}

// The date typed into a box; invalid when empty or unreadable (dialogs
// refuse unreadable text before they read it).
inline QDate typed_date(const QLineEdit *edit)
{
    return read_typed_date(edit->text()).value.date();
}

} // namespace manudesk::ghost_ui
