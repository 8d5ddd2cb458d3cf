#pragma once
// Subsystems register the windows they own here, so the main window and the
// lists can open a window of another subsystem without including it.

#include "desk/doors.h"
#include "engine/app_state.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <concepts>
#include <functional>

class QWidget;

namespace manudesk {

// A window is registered under its title, e.g. "员工管理", "备份数据",
// "新稿件管理", "上传文档浏览管理"; commands without a window of their own
// (the system initialisation) under their menu text ("系统初始化").

// Opens a window; `args` carries what the caller hands over (may be empty).
using WindowOpener = std::function<void(QWidget *parent, const QVariantMap &args)>;

// What an opener works on is what its caller passes in `args`, built from
// the door's argument struct (desk/doors.h) and read back with its from();
// an opener never falls back to a value another window left behind.

// A window's rights test is registered with it: `rights_command` names the
// rule of rights.h (the strictest one any door to the window applies), and
// open() runs it for every door — menu, picture button, list button or
// pop-up menu — so no caller can skip it. Empty: open to everyone.
class WindowOpeners {
public:
    static void add(const QString &id, WindowOpener opener, const QString &rights_command = {});
    static bool has(const QString &id);
    // False when no subsystem registered the window. A user the window's
    // rights test refuses gets its message and nothing opens (still true).
    static bool open(const QString &id, QWidget *parent, const QVariantMap &args = {});
    // The same with a door's argument struct (desk/doors.h).
    template <typename Args>
    requires requires(const Args &a)
    {
        {
            a.to_map()
            } -> std::convertible_to<QVariantMap>;
    }
    static bool open(const QString &id, QWidget *parent, const Args &args) { return open(id, parent, args.to_map()); }
    // The rights command registered with a window; empty when it has none.
    static QString rights_command(const QString &id);
    // Whether the signed-in user passes the window's rights test.
    static bool allowed(const QString &id);
    // The same, showing the window's refusal; for a door that must ask
    // before it looks at its own selection.
    static bool check(const QString &id, QWidget *parent);
    // Test hook: told of every open() of a registered window, and whether
    // the rights test let it through.
    static std::function<void(const QString &id, bool allowed)> on_open;
    // Told of the keys a caller passed that the opener never read (a
    // misspelt key, or a door passed another door's struct); without a hook
    // they are logged as a warning.
    static std::function<void(const QString &id, const QStringList &unread)> on_unread_args;
    static void remove(const QString &id);
    // Every registered id, sorted.
    static QStringList ids();
    // Every id some window asked for (has or open), registered or not.
    static QStringList asked_for();
};

// Where non-modal windows live: the main window installs a host that puts
// them into its client area; by default they are shown as top-level windows.
using WindowHost = std::function<void(QWidget *window)>;
void set_window_host(WindowHost host);
// Shows a non-modal window: owned by the main window when it has no owner,
// centred over its opener (or the main window) and fitted to the screen.
void show_window(QWidget *window);
// The main window registers itself as the owner of ownerless windows.
void set_main_window_owner(QWidget *owner);
// Fits `window` to the screen and centres it over `over` (or the screen).
void place_window(QWidget *window, const QWidget *over);

// One editor window per record per process: a second door to a record
// that an editor already edits raises that editor instead of opening another.
// True, with the open editor raised and activated, when there is one.
bool raise_record_editor(const QString &kind, const QString &key);
// Registers `window` as the editor of record `key` of `kind` until it is destroyed.
void register_record_editor(QWidget *window, const QString &kind, const QString &key);

// Runs a command's rights test; on refusal shows the command's message and
// returns false.
bool check_command(QWidget *parent, const QString &command, const AppState &state = app_state());

} // namespace manudesk
