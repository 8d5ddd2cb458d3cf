#pragma once
// The ghost-writing list 代写管理: a list window with its tabs, buttons and menu.

#include "desk/list_window.h"

namespace manudesk {

inline const QString kGhostWritingTitle = QStringLiteral("代写管理");

ListWindowConfig ghost_writing_list_config();
// A ready list (started); the caller shows it.
ListWindow *create_ghost_writing_window(QWidget *parent = nullptr);

} // namespace manudesk
