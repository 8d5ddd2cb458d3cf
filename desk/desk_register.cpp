/*
 * Fills the opener registry with shell windows, pairing each door name with a lambda that does its
 * work when the door is opened, not at start. Some entries also pass a cmd:: value to go with the
 * door. Windows made as locals run modally through exec() and are gone when the lambda returns.
 * None of the lambdas reads its QVariantMap argument.
 */
#include "desk/desk_register.h"

#include "desk/admin_windows.h"
#include "desk/backup_windows.h"
#include "desk/openers.h"
#include "desk/staff_windows.h"
#include "engine/db.h"
#include "engine/rights.h"

#include <QVariantMap>

namespace manudesk {

namespace {

void register_admin_windows()
{
    WindowOpeners::add(
        door::系统配置管理,
        [](QWidget *parent, const QVariantMap &) {
            // Without an open database no window is built and the request ends here.
            if (!SharedDatabase::ensure_open())
                return;
            SystemConfigWindow w(parent);
            // A window that is not ready after construction is destroyed without being run.
            if (w.ready())
                w.exec();
        },
        cmd::系统配置管理);
    WindowOpeners::add(door::密码修改, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        PasswordWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(door::设置皮肤, [](QWidget *parent, const QVariantMap &) {
        SkinWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(door::系统信息, [](QWidget *parent, const QVariantMap &) {
        AboutWindow w(parent);
        w.exec();
    });
}

void register_backup_windows()
{
    WindowOpeners::add(
        door::备份数据,
        [](QWidget *parent, const QVariantMap &) {
            BackupWindow w(parent);
            w.exec();
        },
        cmd::数据备份);
    WindowOpeners::add(
        door::数据恢复,
        [](QWidget *parent, const QVariantMap &) {
            RestoreWindow w(parent);
            w.exec();
        },
        cmd::数据恢复);
    WindowOpeners::add(
        door::系统初始化, [](QWidget *parent, const QVariantMap &) { run_system_initialisation(parent); },
        cmd::系统初始化);
}

void register_staff_windows()
{
    WindowOpeners::add(
        door::员工管理,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            // Made with new, so its life does not end with this lambda as that of a local would.
            show_window(new StaffListWindow(parent));
        },
        cmd::员工授权管理);
}

} // namespace

void register_desk_windows()
{
    register_admin_windows();
    register_backup_windows();
    register_staff_windows();
}

} // namespace manudesk
