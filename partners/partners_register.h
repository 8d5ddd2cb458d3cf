#pragma once
// Registers every window of the partners subsystem with the opener registry,
// each with its rights test: journals, their contacts, quotations and
// accounts, the journal report, authors and agents.

namespace manudesk {
void register_partners_windows();
}
