#pragma once
// A real SQLite database made from the schema registry in a temporary folder
// and opened as the shared connection, with per-user folders isolated. The
// area fixtures build their own helpers on top of it.

#include "core/db.h"
#include "core/schema.h"

#include <QDebug>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace shared_test_db {

inline bool open(QTemporaryDir &dir, const QString &file_name)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString path = dir.filePath(file_name);
    QString error;
    if (!manudesk::create_embedded_database(path, QStringLiteral("pw-for-tests"), &error)) {
        qWarning() << error;
        return false;
    }
    manudesk::ConnectionParams p;
    p.kind = manudesk::DatabaseKind::Sqlite;
    p.sqlite_path = path;
    if (!manudesk::SharedDatabase::open(p, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

// Runs one statement on the shared connection; a failure is logged with its SQL.
inline bool exec(const QString &sql, const QVariantList &params = {})
{
    QString error;
    const bool ok = manudesk::exec_sql(manudesk::SharedDatabase::db(), sql, params, &error);
    if (!ok)
        qWarning() << error << sql;
    return ok;
}

} // namespace shared_test_db
