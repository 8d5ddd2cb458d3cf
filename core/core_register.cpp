/*
 * Fills the opener registry with one callback per window title, grouped into administration,
 * backup and staff. Most callbacks build a dialog on their own stack and block in exec() until it
 * closes, while the staff list is created on the heap and handed to show_window. Callbacks that
 * call ensure_open() first do nothing when it fails.
 */
#include "core/core_register.h"

#include "core/admin_windows.h"
#include "core/backup_windows.h"
#include "core/db.h"
#include "core/openers.h"
#include "core/rights.h"
#include "core/staff_windows.h"

#include <QVariantMap>

namespace manudesk {

namespace {

void register_admin_windows()
{
    WindowOpeners::add(SystemConfigWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        SystemConfigWindow w(parent);
        // The window can find during construction that it has nothing to run with; ready() is
        // asked before the dialog is shown.
        if (w.ready())
            w.exec();
    }, cmd::系统配置管理);
    // Registered without a command constant, as are the skin and about windows.
    WindowOpeners::add(PasswordWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        PasswordWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(SkinWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        SkinWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(AboutWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        AboutWindow w(parent);
        w.exec();
    });
}

void register_backup_windows()
{
    WindowOpeners::add(BackupWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        BackupWindow w(parent);
        w.exec();
    }, cmd::数据备份);
    WindowOpeners::add(RestoreWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        RestoreWindow w(parent);
        w.exec();
    }, cmd::数据恢复);
    // Starts a procedure instead of a window, so the title is given here and not taken from a
    // class.
    WindowOpeners::add(QStringLiteral("系统初始化"),
                       [](QWidget *parent, const QVariantMap &) { run_system_initialisation(parent); },
                       cmd::系统初始化);
}

void register_staff_windows()
{
    WindowOpeners::add(staff_texts::kListTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        // Must not live on the stack: the list has to outlast this callback.
        show_window(new StaffListWindow(parent));
    }, cmd::员工授权管理);
}

} // namespace

void register_core_windows()
{
    register_admin_windows();
    register_backup_windows();
    register_staff_windows();
}

} // namespace manudesk
