#include "stages_windows.h"

#include "core/openers.h"

namespace manudesk {

void register_stages_windows()
{
    // Each window of this subsystem adds its opener here, under its window title.
}

} // namespace manudesk
