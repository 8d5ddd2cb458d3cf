#include "finance/finance_widgets.h"

#include "engine/db.h"
#include "engine/rights.h"

#include <QLabel>

namespace manudesk {

const QString &SettleNotice::text()
{
    static const QString t = QStringLiteral("请耐心等待，正在进行费用清算.....");
    return t;
}

SettleNotice::SettleNotice(QWidget *over)
{
    window_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setObjectName(QStringLiteral("费用清算提示"));
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *label = new QLabel(text(), window_);
    label->setObjectName(QStringLiteral("透明标签1"));
    label->setMargin(16);
    label->adjustSize();
    window_->adjustSize();
    if (over) {
        const QRect r = over->window()->geometry();
        window_->move(r.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    window_->show();
    // Paint it now, without running the event loop (no input may reach the
    // windows while the save runs).
    window_->repaint();
}

SettleNotice::~SettleNotice()
{
    delete window_;
}

bool ledger_window_may_open(QWidget *window, bool income_side)
{
    if (!SharedDatabase::ensure_open())
        return false;
    // The payables are not his to book or change without the right; a hidden
    // column only masks what he may not see.
    if (const QString refusal = ledger_side_refusal(income_side); !refusal.isEmpty()) {
        Dialogs::warning(window, refusal);
        return false;
    }
    return true;
}

} // namespace manudesk
