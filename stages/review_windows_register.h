#pragma once
// Registers the review, publication and mailing windows with the opener registry.

namespace manudesk {
void register_review_windows();
}
