#pragma once
// Registers the overview and its dialogs with the opener registry:
// 文稿总览, 改变稿件状态, 批量修改字段值, 作者文章简明列表.

namespace manudesk {
void register_overview_windows();
}
