#pragma once
// Registers the windows of the manuscript records with the opener registry.

namespace manudesk {
void register_manuscripts_windows();
}
