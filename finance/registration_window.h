#pragma once
// 财务登记: books one ledger entry for the manuscripts a money button selected.

#include "finance/entry_form.h"

namespace manudesk {

class RegistrationWindow : public LedgerEntryDialog {
    Q_OBJECT
public:
    // Reads selected_article_numbers, money_registration_kind and
    // money_registration_income now; later changes do not reach it.
    explicit RegistrationWindow(QWidget *parent = nullptr);
    bool failed_to_open() const { return failed_; }
    void save();

private:
    QStringList articles_;
    MoneyKind kind_ = MoneyKind::Receipt;
    QPushButton *save_button_ = nullptr;
    bool failed_ = false;
};

} // namespace manudesk
