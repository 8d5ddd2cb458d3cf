#pragma once
// Registers the windows of the data exchange and statistics subsystem.

namespace manudesk {

void register_exchange_windows();

} // namespace manudesk
