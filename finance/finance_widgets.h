#pragma once
// Small widgets the finance windows share.

#include "core/dialogs.h"
#include "core/form_widgets.h"
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QTableWidget;

namespace manudesk::finance_ui {

// A drop-down that rebuilds its items each time it is about to open.
class SuggestComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SuggestComboBox(QWidget *parent = nullptr) : QComboBox(parent) {}
    std::function<QStringList()> refill;
    void showPopup() override;
};

// An edit box with a drop-down of suggestions beside it: picking an item
// copies it into the edit box; only the edit box is read.
struct SuggestField {
    QWidget *widget = nullptr;
    QLineEdit *edit = nullptr;
    SuggestComboBox *combo = nullptr;
};
SuggestField make_suggest_field(QWidget *parent, const QString &edit_name, const QString &combo_name,
                                const QStringList &fixed_items = {});

// A box for amounts, wide enough for 15 significant digits and a sign.
QLineEdit *make_money_edit(QWidget *parent, const QString &name);
void fit_money_box(QLineEdit *box);
QLineEdit *make_readonly_edit(QWidget *parent, const QString &name);

} // namespace manudesk::finance_ui

namespace manudesk {

// The small untitled wait notice "请耐心等待，正在进行费用清算....." shown
// while a save recomputes the money of its manuscripts; it closes with the
// object. It takes no user input meanwhile.
class SettleNotice {
public:
    explicit SettleNotice(QWidget *over);
    ~SettleNotice();
    SettleNotice(const SettleNotice &) = delete;
    SettleNotice &operator=(const SettleNotice &) = delete;
    static const QString &text();

private:
    QWidget *window_ = nullptr;
};

} // namespace manudesk
