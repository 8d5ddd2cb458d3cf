#include "finance_windows.h"

#include "core/openers.h"

namespace manudesk {

void register_finance_windows()
{
    // Each window of this subsystem adds its opener here, under its window title.
}

} // namespace manudesk
