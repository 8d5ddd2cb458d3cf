#pragma once
// Small widget helpers of the ghost-writing windows: named controls and the
// date box with its picker.

#include "desk/form_widgets.h"
#include "desk/typed_boxes.h"
#include "engine/date_text.h"
#include "engine/keys.h"
#include "engine/typed_values.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

namespace manudesk::ghost_ui {

// An edit box with a date picker beside it; picking writes the date text.
inline QWidget *date_box(QWidget *parent, const QString &edit_name, const QString &picker_name, QLineEdit **edit_out,
                         QDateEdit **picker_out = nullptr)
{
    auto *row = new DateBox(edit_name, picker_name, parent);
    *edit_out = row->edit();
    if (picker_out)
        *picker_out = row->picker();
    return row;
}

// The date typed into a box; invalid when empty or unreadable (dialogs
// refuse unreadable text before they read it).
inline QDate typed_date(const QLineEdit *edit)
{
    return read_typed_date(edit->text()).value.date();
}

} // namespace manudesk::ghost_ui
