/*
 * Registers the core windows by running the administration, backup and staff registrations in
 * turn.
 */
#include "core/core_windows.h"

#include "core/admin_windows.h"
#include "core/backup_windows.h"
#include "core/staff_windows.h"

namespace manudesk {

void register_core_windows()
{
    register_admin_windows();
    register_backup_windows();
    register_staff_windows();
}

} // namespace manudesk
