#pragma once
// What the finance windows share: the wait notice shown while a save
// recomputes money, and the check a ledger window makes as it opens.

#include "desk/dialogs.h"
#include "desk/form_widgets.h"

#include <QWidget>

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

// A window that books or changes one side of the ledger may work only on an
// open database and for a user who may book that side: false (said to the
// user where there is something to say) when it must stay shut.
bool ledger_window_may_open(QWidget *window, bool income_side);

} // namespace manudesk
