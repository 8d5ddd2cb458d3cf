#pragma once
// The printing tests work on the shared test database.

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "tests/common/test_db.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace printing_fixture {

using test_db::add_row;
using test_db::db;
using test_db::exec;
using test_db::sign_in_admin;

inline bool open_database(QTemporaryDir &dir)
{
    return test_db::open(dir, QStringLiteral("printing.db"));
}

// The staff member the printing tests sign in as, with these manuscript
// columns hidden.
inline manudesk::AppState &sign_in_staff(const QString &hidden)
{
    return test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"), {}, hidden);
}

} // namespace printing_fixture
