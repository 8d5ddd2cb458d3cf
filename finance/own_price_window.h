#pragma once
// 自定价管理: the signed-in staff member's own prices for one journal.

#include "finance/own_price.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;

namespace manudesk {

class OwnPriceWindow : public QDialog {
    Q_OBJECT
public:
    OwnPriceWindow(const QString &journal_number, QWidget *parent = nullptr);
    QLineEdit *box(const QString &name) const { return boxes_.value(name); }
    int row_id() const { return id_; }
    // False when the window could not read what it shows.
    bool ready() const { return ready_; }
    void save();

private:
    void show_prices(const OwnPrice &p);
    // Which row the window works on: none (a new one) or `id`.
    void work_on(int id);

    OwnPrice opened_; // the prices as read or last saved: the base of a change
    QString journal_;
    QString user_;
    int id_ = 0;
    bool ready_ = false;
    QHash<QString, QLineEdit *> boxes_;
    QLabel *id_label_ = nullptr;
};

} // namespace manudesk
