#pragma once

namespace manudesk {

// Registers the printing windows with the opener registry: 快递单配置管理,
// 打印快递单, 信封参数设置, 证书制作和打印 and 生成用稿通知.
void register_printing_windows();

} // namespace manudesk
