#pragma once
// Registers the ghost-writing windows (list, dialogs, writers, tasks, fee categories).

namespace manudesk {
void register_ghost_windows();
}
