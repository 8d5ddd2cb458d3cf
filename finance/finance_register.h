#pragma once
// Registers the windows of this subsystem with the opener registry.

namespace manudesk {
void register_finance_windows();
}
