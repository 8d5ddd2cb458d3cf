#include "core_windows.h"

#include "admin_windows.h"
#include "backup_windows.h"
#include "staff_windows.h"

namespace manudesk {

void register_core_windows()
{
    register_admin_windows();
    register_backup_windows();
    register_staff_windows();
}

} // namespace manudesk
