#pragma once
// Registers every window of the processing stages with the opener registry,
// each with its rights test: the ghost-writing list and dialogs, writers and
// fee categories; the review and publication lists with their dialogs and
// the mailing dialogs.

namespace manudesk {
void register_stages_windows();
}
