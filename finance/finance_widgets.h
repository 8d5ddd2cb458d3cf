#pragma once
// The wait notice the finance windows show while a save recomputes money.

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

} // namespace manudesk
