#pragma once
// 财务登记: books one ledger entry for the manuscripts a money button selected.

#include "finance/entry_form_dialog.h"

namespace manudesk {

class RegistrationWindow : public LedgerEntryDialog {
    Q_OBJECT
public:
    // Books `kind` for `articles`, as its opener passes them; the side goes
    // with the kind.
    RegistrationWindow(const QStringList &articles, MoneyKind kind, QWidget *parent = nullptr);
    bool ready() const { return !failed_; }
    void save();
    // After a refusal because an open amount changed elsewhere: the open
    // amounts as stored now, the typed entry kept.
    void load_latest();

private:
    QStringList articles_;
    MoneyKind kind_ = MoneyKind::Receipt;
    QPushButton *save_button_ = nullptr;
    bool failed_ = false;
};

} // namespace manudesk
