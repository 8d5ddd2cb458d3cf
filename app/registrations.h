#pragma once
// The program's list of window registrations: the desk's and every
// subsystem's, in the order they build on each other.

namespace manudesk {

// Registers every window of the program with the opener registry; until a
// window is registered, its menu item and picture button stay greyed out.
void register_all_windows();

} // namespace manudesk
