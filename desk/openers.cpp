/*
 * Maps window ids to the functions that open them and tests the user's rights on the way. open()
 * is the central path: look up, test, run the opener, then report arguments that were not read.
 * The second half places and shows windows, giving ownerless ones to the main window, and
 * remembers which record is open in which editor so that a second request can raise it. The state
 * sits in function-local statics, without any locking, so it belongs to the GUI thread.
 */
#include "desk/openers.h"

#include "desk/dialogs.h"
#include "desk/doors.h"
#include "engine/rights.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <QHash>
#include <QSet>

namespace manudesk {

namespace {
struct Registration {
    WindowOpener opener;
    // Empty means that the window needs no right.
    QString rights_command;
};
// Created at first use, so an add() during static initialisation already finds the table.
QHash<QString, Registration> &registry()
{
    static QHash<QString, Registration> map;
    return map;
}
// Ids passed to has() or open(), registered or not. Nothing here removes them, so asked_for()
// covers the whole run.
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
std::function<void(const QString &, const QStringList &)> WindowOpeners::on_unread_args;

void WindowOpeners::add(const QString &id, WindowOpener opener, const QString &rights_command)
{
    // A second registration under the same id replaces the first.
    registry().insert(id, {std::move(opener), rights_command});
}

bool WindowOpeners::has(const QString &id)
{
    asked().insert(id);
    return registry().contains(id);
}

// True means that the id has an opener, not that a window appeared: a refused user also gets true,
// after the warning.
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
        // Tests again and shows the refusal text; its result is already known here.
        check_command(parent, r.rights_command);
        return true;
    }
    // Brackets the opener so that the names it reads are collected. With arguments a and b of
    // which only a is read, b is reported.
    begin_arg_reads();
    r.opener(parent, args);
    const QStringList read = end_arg_reads();
    QStringList unread;
    for (auto a = args.keyBegin(); a != args.keyEnd(); ++a)
        if (!read.contains(*a))
            unread << *a;
    if (!unread.isEmpty()) {
        if (on_unread_args)
            on_unread_args(id, unread);
        else
            qWarning("%s: no opener reads %s", qPrintable(id), qPrintable(unread.join(QLatin1Char(','))));
    }
    return true;
}

// An unknown id gives an empty command, which allowed() and check() take as no right needed.
QString WindowOpeners::rights_command(const QString &id)
{
    return registry().value(id).rights_command;
}

bool WindowOpeners::allowed(const QString &id)
{
    const QString c = rights_command(id);
    return c.isEmpty() || command_allowed(app_state(), c);
}

// Like allowed(), but a refusal is also shown to the user.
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
    // Hash order is arbitrary; sorting gives callers a stable list.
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

namespace {
QPointer<QWidget> &main_owner()
{
    // Turns null by itself when the owner is destroyed.
    static QPointer<QWidget> owner;
    return owner;
}
} // namespace

void set_main_window_owner(QWidget *owner)
{
    main_owner() = owner;
}

void place_window(QWidget *window, const QWidget *over)
{
    QScreen *screen = over ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    if (avail.isValid()) {
        // Never larger than the screen; the layouts shrink down to it.
        const QSize fit = window->size().boundedTo(avail.size() - QSize(8, 32));
        // The minimum size wins over the screen. On 1366 by 768 available pixels a window is cut
        // to 1358 by 736 unless its minimum is larger.
        if (fit != window->size())
            window->resize(fit.expandedTo(window->minimumSize()));
    }
    QRect frame(QPoint(0, 0), window->size());
    // Centres after the resize, over a visible window if there is one, otherwise on the screen.
    frame.moveCenter(over && over->isVisible() ? over->frameGeometry().center()
                                               : (avail.isValid() ? avail.center() : frame.center()));
    if (avail.isValid()) {
        // The inner qMax keeps the upper bound from falling below the lower one, as qBound
        // requires; a window wider than the screen then starts at its left edge.
        frame.moveLeft(qBound(avail.left(), frame.left(), qMax(avail.left(), avail.right() - frame.width())));
        frame.moveTop(qBound(avail.top(), frame.top(), qMax(avail.top(), avail.bottom() - frame.height() - 24)));
    }
    window->move(frame.topLeft());
}

void show_window(QWidget *window)
{
    // A window opened without an owner belongs to the main window, so it
    // ends with it and closing the main window ends the program.
    if (!window->parentWidget() && main_owner() && main_owner() != window)
        window->setParent(main_owner(), window->windowFlags() | Qt::Window);
    // A window given a parent stays a window of its own, never a child
    // painted into its parent.
    if (!window->isWindow())
        window->setWindowFlag(Qt::Window, true);
    // A window already on screen keeps its place and size.
    if (!window->isVisible()) {
        // Set once a size was given explicitly, which adjustSize() would overwrite.
        if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
        const QWidget *over = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (main_owner() && (!over || !over->isVisible()))
            over = main_owner();
        place_window(window, over);
    }
    if (host()) {
        host()(window);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {
QHash<QString, QPointer<QWidget>> &record_editors()
{
    static QHash<QString, QPointer<QWidget>> editors;
    return editors;
}
QString record_editor_id(const QString &kind, const QString &key)
{
    // The separator keeps pairs apart: without it, ab with c and a with bc would share one id.
    return kind + QChar(0x1f) + key;
}
} // namespace

// True means that an open editor was brought forward and the caller needs no new one. An empty key
// matches nothing.
bool raise_record_editor(const QString &kind, const QString &key)
{
    if (key.isEmpty())
        return false;
    const QPointer<QWidget> open = record_editors().value(record_editor_id(kind, key));
    // A closed editor waiting for its deletion no longer counts.
    if (!open || !open->isVisible())
        return false;
    if (open->isMinimized())
        open->showNormal();
    open->show();
    open->raise();
    open->activateWindow();
    return true;
}

void register_record_editor(QWidget *window, const QString &kind, const QString &key)
{
    if (!window || key.isEmpty())
        return;
    const QString id = record_editor_id(kind, key);
    record_editors().insert(id, window);
    QObject::connect(window, &QObject::destroyed, [id] {
        auto &editors = record_editors();
        // Erases just a dead entry; an editor registered since under the same id is still alive
        // and stays.
        if (auto it = editors.find(id); it != editors.end() && it->isNull())
            editors.erase(it);
    });
}

bool check_command(QWidget *parent, const QString &command, const AppState &state)
{
    if (command_allowed(state, command))
        return true;
    Dialogs::warning(parent, command_rule(command).refusal);
    return false;
}

} // namespace manudesk
