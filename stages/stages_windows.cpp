/*
 * Registers the ghost-writing windows and then the review windows through one call.
 */
#include "stages/stages_windows.h"

#include "core/openers.h"
#include "stages/ghost_windows_register.h"
#include "stages/review_windows_register.h"

namespace manudesk {

void register_stages_windows()
{
    register_ghost_windows();
    register_review_windows();
}

} // namespace manudesk
