#pragma once
// The whole-program tests work on the shared test database and drive their
// windows with the shared UI driver; windows opened through the registry may
// run exec(), and these close them again.

#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

using ui_driver::close_top_levels;
using ui_driver::ModalCloser;
