#pragma once
// Helpers of the whole-program tests: windows opened through the registry
// may run exec(); these close them again.

#include "core/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Closes whatever modal window is up, so an opener that runs exec() returns;
// `before` sees the window first.
class ModalCloser : public QObject {
public:
    explicit ModalCloser(std::function<void(QWidget *)> before = {})
    {
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [before] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                if (before)
                    before(w);
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Closes every visible top-level window but `keep`; a window that asks
// before closing gets "yes".
inline void close_top_levels(const QList<QWidget *> &keep)
{
    manudesk::Dialogs::set_test_mode(true);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!keep.contains(w) && w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void close_top_levels(QWidget *keep)
{
    close_top_levels(QList<QWidget *>{keep});
}
