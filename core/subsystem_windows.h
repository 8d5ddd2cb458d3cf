#pragma once
// Registers the windows of every subsystem library that is built. Used by the
// program entry and by the tests that exercise the whole program; each
// MANUDESK_HAS_<SUBSYSTEM> is defined by CMake when that library is linked.

#ifdef MANUDESK_HAS_MANUSCRIPTS
#include "manuscripts/manuscripts_windows.h"
#endif
#ifdef MANUDESK_HAS_STAGES
#include "stages/stages_windows.h"
#endif
#ifdef MANUDESK_HAS_FINANCE
#include "finance/finance_windows.h"
#endif
#ifdef MANUDESK_HAS_PARTNERS
#include "partners/partners_windows.h"
#endif
#ifdef MANUDESK_HAS_PRINTING
#include "printing/printing_windows.h"
#endif
#ifdef MANUDESK_HAS_EXCHANGE
#include "exchange/exchange_windows.h"
#endif


namespace manudesk {

// Each subsystem library registers its windows here; until a window is
// registered, its menu item and picture button stay greyed out.
inline void register_subsystem_windows()
{
#ifdef MANUDESK_HAS_MANUSCRIPTS
    register_manuscripts_windows();
#endif
#ifdef MANUDESK_HAS_STAGES
    register_stages_windows();
#endif
#ifdef MANUDESK_HAS_FINANCE
    register_finance_windows();
#endif
#ifdef MANUDESK_HAS_PARTNERS
    register_partners_windows();
#endif
#ifdef MANUDESK_HAS_PRINTING
    register_printing_windows();
#endif
#ifdef MANUDESK_HAS_EXCHANGE
    register_exchange_windows();
#endif
}


} // namespace manudesk
