#pragma once
// A shared database for the printing tests: a real SQLite file made from the
// schema registry in a temporary folder, with per-user folders isolated.

#include "core/app_state.h"
#include "core/db.h"
#include "core/dialogs.h"
#include "core/schema.h"
#include "tests/common/shared_test_db.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace printing_fixture {

inline QSqlDatabase db()
{
    return manudesk::SharedDatabase::db();
}

inline bool open_database(QTemporaryDir &dir)
{
    return shared_test_db::open(dir, QStringLiteral("printing.db"));
}

inline bool exec(const QString &sql, const QVariantList &params = {})
{
    return shared_test_db::exec(sql, params);
}

// A row with the given columns.
inline bool add_row(const QString &table, const QVariantMap &columns)
{
    QStringList names, marks;
    QVariantList params;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << manudesk::quote_identifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(manudesk::quote_identifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                params);
}

inline void sign_in_admin()
{
    auto &s = manudesk::app_state();
    s.reset();
    s.signed_in = true;
    s.current_user_number = QStringLiteral("admin");
    s.current_user_name = QStringLiteral("admin");
}

inline void sign_in_staff(const QString &hidden)
{
    auto &s = manudesk::app_state();
    s.reset();
    s.signed_in = true;
    s.current_user_number = QStringLiteral("YG0001");
    s.current_user_name = QStringLiteral("王五");
    s.hidden_article_columns = hidden;
}

} // namespace printing_fixture
