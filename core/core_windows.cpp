#include "core_windows.h"

#include "openers.h"

namespace manudesk {

void register_core_windows()
{
    // Each core window adds its opener here, under its window title.
}

} // namespace manudesk
