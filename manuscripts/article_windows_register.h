#pragma once
// Registers the manuscript detail view, record editor and transfer window
// with the opener registry, under their window titles.
//
// Openers take the manuscript from args "article_number" (and, for the
// transfer window, "article_title"), else from current_article_number /
// current_article_title. All three are modal.

namespace manudesk {
void register_article_windows();
}
