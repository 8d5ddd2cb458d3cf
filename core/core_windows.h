#pragma once
// Registers the windows of the application core (administration, staff)
// with the opener registry. Called once at start, before the main window.

namespace manudesk {
void register_core_windows();
}
