#pragma once
// Small widgets and helpers shared by the review, publication and mailing
// dialogs: an edit box with a date picker, a pick list that refills itself
// each time it drops down, and the date texts of the dialogs.

#include "core/form_widgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QSqlDatabase;

namespace manudesk {

// A stored date as a dialog shows it: the unpadded date text, or empty when
// the date is unset (NULL, or a text that does not begin with "2").
QString dialog_date_text(const QVariant &stored);
// A dialog's date text back as a date; invalid when empty or unreadable
// (dialogs refuse unreadable text before they get here).
QDateTime parse_dialog_date(const QString &text);
// Today's date as a dialog shows it.
QString today_text();

// Combo box whose items come from a callback every time it drops down;
// picking an item copies it into a buddy edit box (when set).
class RefillCombo : public QComboBox {
    Q_OBJECT
public:
    explicit RefillCombo(const QString &name, QWidget *parent = nullptr);
    void set_source(std::function<QStringList()> source) { source_ = std::move(source); }
    void set_buddy(QLineEdit *edit);
    void showPopup() override;

private:
    std::function<QStringList()> source_;
    QLineEdit *buddy_ = nullptr;
};

// The dialogs' date box with its picker (picking writes the date text).
class DateField : public DateBox {
public:
    using DateBox::DateBox;
};

// An edit box with a pick list beside it (the list fills the box).
class PickField : public QWidget {
    Q_OBJECT
public:
    PickField(const QString &edit_name, const QString &combo_name, QWidget *parent = nullptr);
    QLineEdit *edit() const { return edit_; }
    RefillCombo *combo() const { return combo_; }

private:
    QLineEdit *edit_ = nullptr;
    RefillCombo *combo_ = nullptr;
};

// Distinct stored values of one column, grouped by it (pick lists). The
// table and column must be known to the schema; empty otherwise.
QStringList distinct_column_values(const QSqlDatabase &db, const QString &table, const QString &column);
// Every 期刊名称 of 合作期刊信息表.
QStringList journal_names(const QSqlDatabase &db);

// A label with an objectName.
QLabel *named_label(const QString &name, const QString &text, QWidget *parent);

} // namespace manudesk
