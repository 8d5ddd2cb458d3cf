#include "openers.h"

#include <QHash>
#include <QSet>
#include <QWidget>

namespace manudesk {

namespace {
QHash<QString, WindowOpener> &registry()
{
    static QHash<QString, WindowOpener> map;
    return map;
}
QSet<QString> &asked()
{
    static QSet<QString> set;
    return set;
}
WindowHost &host()
{
    static WindowHost h;
    return h;
}
} // namespace

void WindowOpeners::add(const QString &id, WindowOpener opener)
{
    registry().insert(id, std::move(opener));
}

bool WindowOpeners::has(const QString &id)
{
    asked().insert(id);
    return registry().contains(id);
}

bool WindowOpeners::open(const QString &id, QWidget *parent, const QVariantMap &args)
{
    asked().insert(id);
    auto it = registry().constFind(id);
    if (it == registry().constEnd() || !*it)
        return false;
    (*it)(parent, args);
    return true;
}

void WindowOpeners::remove(const QString &id)
{
    registry().remove(id);
}

QStringList WindowOpeners::ids()
{
    QStringList out = registry().keys();
    out.sort();
    return out;
}

QStringList WindowOpeners::asked_for()
{
    QStringList out(asked().begin(), asked().end());
    out.sort();
    return out;
}

void set_window_host(WindowHost h)
{
    host() = std::move(h);
}

void show_window(QWidget *window)
{
    if (host()) {
        host()(window);
        return;
    }
    // A window given a parent stays a window of its own, never a child
    // painted into its parent.
    if (!window->isWindow())
        window->setWindowFlag(Qt::Window, true);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace manudesk
