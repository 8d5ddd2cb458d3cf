#pragma once
// Small widget helpers of the ghost-writing windows: named controls and the
// date box with its picker.

#include "core/keys.h"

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
    auto *picker = named(new QDateEdit(QDate::currentDate(), row), picker_name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    QObject::connect(picker, &QDateEdit::userDateChanged, edit,
                     [edit](const QDate &d) { edit->setText(format_date_text(d.startOfDay(), true)); });
    l->addWidget(edit, 1);
    l->addWidget(picker);
    *edit_out = edit;
    return row;
}

inline QString day_text(const QDate &d)
{
    return d.isValid() ? format_date_text(d.startOfDay(), true) : QString();
}

// The date typed into a box; invalid when empty or unreadable.
inline QDate typed_date(const QLineEdit *edit)
{
    return read_date(edit->text().trimmed()).date();
}

} // namespace manudesk::ghost_ui
