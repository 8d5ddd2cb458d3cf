#include "manuscripts_windows.h"

#include "core/openers.h"

namespace manudesk {

void register_manuscripts_windows()
{
    // Each manuscript window adds its opener here, under its window title.
}

} // namespace manudesk
