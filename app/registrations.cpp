/*
 * Fills the opener registry by calling the desk's register function first and then those of the
 * six subsystems; main runs it before the saved skin is applied and anyone signs in.
 */
#include "app/registrations.h"

#include "desk/desk_register.h"
#include "exchange/exchange_register.h"
#include "finance/finance_register.h"
#include "manuscripts/manuscripts_register.h"
#include "partners/partners_register.h"
#include "printing/printing_register.h"
#include "stages/stages_register.h"

namespace manudesk {

void register_all_windows()
{
    register_desk_windows();
    register_manuscripts_windows();
    register_stages_windows();
    register_finance_windows();
    register_partners_windows();
    register_printing_windows();
    register_exchange_windows();
}

} // namespace manudesk
