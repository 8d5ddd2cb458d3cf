#include "partners_windows.h"

#include "contact_windows.h"
#include "journal_print.h"
#include "journal_windows.h"
#include "people_windows.h"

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
