#pragma once
// Registers 新稿件管理, 新稿登记 and 新稿件到下一流程 with the opener registry.

namespace manudesk {
void register_registration_windows();
}
