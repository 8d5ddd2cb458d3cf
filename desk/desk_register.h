#pragma once
// Registers the shell windows of the desk (administration, backup,
// staff) with the opener registry, each with its rights test. Called once at
// start, before the main window.

namespace manudesk {
void register_desk_windows();
}
