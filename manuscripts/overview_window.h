#pragma once
// The 文稿总览 window: a list window over every manuscript with 15 status
// tabs, a button area of three pages and its right-click menu. The windows
// of other parts open by their doors (desk/doors.h); those not registered leave their buttons
// and menu items disabled.

#include "desk/list_window.h"

namespace manudesk {

// The overview's list configuration with its buttons and menu items.
ListWindowConfig overview_config();
// A new overview window, not yet started; buttons and menu items whose
// target window is not registered are disabled.
ListWindow *create_overview_window(QWidget *parent = nullptr);
// The opener of 文稿总览: the rights test, then the one overview window
// (raised when it is open already).
void open_overview_window(QWidget *parent);

} // namespace manudesk
