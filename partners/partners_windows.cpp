/*
 * Calls the registration functions for the journal, contact, people and journal report windows in
 * turn, as one entry point.
 */
#include "partners/partners_windows.h"

#include "partners/contact_windows.h"
#include "partners/journal_print.h"
#include "partners/journal_windows.h"
#include "partners/people_windows.h"

#include "core/openers.h"

namespace manudesk {

void register_partners_windows()
{
    register_journal_windows();
    register_contact_windows();
    register_people_windows();
    register_journal_print();
}

} // namespace manudesk
