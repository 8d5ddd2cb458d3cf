#pragma once
// Registers every window of the manuscript records with the opener registry,
// each with its rights test: FTP settings, browser and transfer window; 新稿件管理,
// 新稿登记, 新稿件到下一流程; the detail view, record editor and transfer
// window; the overview and its dialogs.

namespace manudesk {
void register_manuscripts_windows();
}
