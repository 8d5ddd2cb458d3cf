/*
 * Keeps a registry of window openers by id, so that code can open a window knowing just its name.
 * An opener is added with an optional rights command; open looks it up, tests the right, reports
 * to on_open and then runs it. Registry, asked ids and window host are shared by the whole process
 * and have no locking.
 */
#include "openers.h"

#include "rights.h"

#include <QHash>
#include <QSet>
#include <QWidget>

namespace manudesk {

namespace {
struct Registration {
    WindowOpener opener;
    QString rights_command;
};
QHash<QString, Registration> &registry()
{
    // A function-local static exists from its first use, so add may run even during static
    // initialisation of other files.
    static QHash<QString, Registration> map;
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

std::function<void(const QString &, bool)> WindowOpeners::on_open;

void WindowOpeners::add(const QString &id, WindowOpener opener, const QString &rights_command)
{
    registry().insert(id, {std::move(opener), rights_command});
}

bool WindowOpeners::has(const QString &id)
{
    asked().insert(id);
    return registry().contains(id);
}

// True means that an opener was found, not that the window opened: a refused right also returns
// true, after check_command has run.
bool WindowOpeners::open(const QString &id, QWidget *parent, const QVariantMap &args)
{
    asked().insert(id);
    auto it = registry().constFind(id);
    if (it == registry().constEnd() || !it->opener)
        return false;
    // Copied: the opener may register or remove windows while it runs.
    const Registration r = *it;
    const bool pass = r.rights_command.isEmpty() || command_allowed(app_state(), r.rights_command);
    if (on_open)
        on_open(id, pass);
    if (!pass) {
        check_command(parent, r.rights_command);
        return true;
    }
    r.opener(parent, args);
    return true;
}

QString WindowOpeners::rights_command(const QString &id)
{
    return registry().value(id).rights_command;
}

// An unknown id has an empty rights command and therefore counts as allowed; use has to find out
// whether it exists.
bool WindowOpeners::allowed(const QString &id)
{
    const QString c = rights_command(id);
    return c.isEmpty() || command_allowed(app_state(), c);
}

bool WindowOpeners::check(const QString &id, QWidget *parent)
{
    const QString c = rights_command(id);
    return c.isEmpty() || check_command(parent, c);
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
    // An installed host takes over completely, including showing the window.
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
