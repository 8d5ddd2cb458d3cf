#pragma once
// The database every test works on: a real SQLite file made from the schema
// registry in a temporary folder, opened as the shared connection, with the
// per-user folders in Qt's test mode. Signing in sets the session state as
// a successful login would.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <QVariant>

#include <source_location>

namespace test_db {

inline const QString kAdminPassword = QStringLiteral("pw-for-tests");
// The right that lets a staff member see every manuscript.
inline const QString kSeesAll = QStringLiteral("总览文稿");

// A new database file at `path`; false, with the reason logged, when it
// cannot be made.
inline bool create(const QString &path, const QString &admin_password = kAdminPassword)
{
    QStandardPaths::setTestModeEnabled(true);
    const manudesk::Outcome created = manudesk::create_embedded_database(path, admin_password);
    if (!created) {
        qWarning() << "cannot create" << path << created.message;
        return false;
    }
    return true;
}

// Opens `path` as the shared connection.
inline bool open_shared(const QString &path)
{
    manudesk::ConnectionParams p;
    p.kind = manudesk::DatabaseKind::Sqlite;
    p.sqlite_path = path;
    QString error;
    if (!manudesk::SharedDatabase::open(p, &error)) {
        qWarning() << "cannot open" << path << error;
        return false;
    }
    return true;
}

// A new database `file_name` in `dir`, opened as a connection of its own
// named `connection` (for logic that must work on the handle it is given).
inline bool open_named(const QTemporaryDir &dir, const QString &file_name, const QString &connection,
                       const QString &admin_password = kAdminPassword)
{
    const QString path = dir.filePath(file_name);
    if (!create(path, admin_password))
        return false;
    manudesk::ConnectionParams p;
    p.kind = manudesk::DatabaseKind::Sqlite;
    p.sqlite_path = path;
    QString error;
    if (!manudesk::open_connection(connection, p, &error)) {
        qWarning() << "cannot open" << path << error;
        return false;
    }
    return true;
}

// A new database `file_name` in `dir`, opened as the shared connection.
inline bool open(const QTemporaryDir &dir, const QString &file_name, const QString &admin_password = kAdminPassword)
{
    const QString path = dir.filePath(file_name);
    return create(path, admin_password) && open_shared(path);
}

inline QSqlDatabase db()
{
    return manudesk::SharedDatabase::db();
}

// Each helper below works on the connection it is given; the form without a
// connection works on the shared one.

// Runs one statement; a failure is logged with its SQL.
inline bool exec(const QSqlDatabase &on, const QString &sql, const QVariantList &params = {})
{
    QString error;
    const bool ok = manudesk::exec_sql(on, sql, params, &error);
    if (!ok)
        qWarning() << error << sql;
    return ok;
}

inline bool exec(const QString &sql, const QVariantList &params = {})
{
    return exec(db(), sql, params);
}

// The same, failing the running test when the statement fails.
inline bool exec_or_fail(const QSqlDatabase &on, const QString &sql, const QVariantList &params = {},
                         std::source_location at = std::source_location::current())
{
    QString error;
    const bool ok = manudesk::exec_sql(on, sql, params, &error);
    return QTest::qVerify(ok, "exec_sql", qPrintable(error + QStringLiteral(" <- ") + sql), at.file_name(),
                          int(at.line()));
}

inline bool exec_or_fail(const QString &sql, const QVariantList &params = {},
                         std::source_location at = std::source_location::current())
{
    return exec_or_fail(db(), sql, params, at);
}

inline QVariant scalar(const QSqlDatabase &on, const QString &sql, const QVariantList &params = {})
{
    return manudesk::query_scalar(on, sql, params);
}

inline QVariant scalar(const QString &sql, const QVariantList &params = {})
{
    return scalar(db(), sql, params);
}

// Empties the named tables.
inline bool clear(const QSqlDatabase &on, const QStringList &tables)
{
    for (const QString &t : tables)
        if (!exec(on, QStringLiteral("DELETE FROM ") + manudesk::quote_identifier(t)))
            return false;
    return true;
}

inline bool clear(const QStringList &tables)
{
    return clear(db(), tables);
}

// A row with the given columns.
inline bool add_row(const QSqlDatabase &on, const QString &table, const QVariantMap &columns)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << manudesk::quote_identifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    return exec(on,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(manudesk::quote_identifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                params);
}

inline bool add_row(const QString &table, const QVariantMap &columns)
{
    return add_row(db(), table, columns);
}

// One column of the row of `table` whose `key_column` is `key`.
inline QVariant value(const QSqlDatabase &on, const QString &table, const QString &key_column, const QVariant &key,
                      const QString &column)
{
    return scalar(on,
                  QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(manudesk::quote_identifier(column), manudesk::quote_identifier(table),
                           manudesk::quote_identifier(key_column)),
                  {key});
}

inline QVariant value(const QString &table, const QString &key_column, const QVariant &key, const QString &column)
{
    return value(db(), table, key_column, key, column);
}

// Every column of that row by name; empty when there is none.
inline QVariantMap row(const QSqlDatabase &on, const QString &table, const QString &key_column, const QVariant &key)
{
    QVariantMap out;
    manudesk::Sql q(on);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                    .arg(manudesk::quote_identifier(table), manudesk::quote_identifier(key_column)),
                {key})
        || !q.next())
        return out;
    const QSqlRecord rec = q.query().record();
    for (int i = 0; i < rec.count(); ++i)
        out.insert(rec.fieldName(i), rec.value(i));
    return out;
}

// One column of the manuscript `number`.
inline QVariant article_value(const QSqlDatabase &on, const QString &number, const QString &column)
{
    return value(on, QStringLiteral("文章信息表"), QStringLiteral("文章编号"), number, column);
}

inline QVariant article_value(const QString &number, const QString &column)
{
    return article_value(db(), number, column);
}

inline qint64 count(const QSqlDatabase &on, const QString &table, const QString &where = {},
                    const QVariantList &params = {})
{
    return scalar(on,
                  QStringLiteral("SELECT COUNT(*) FROM %1%2")
                      .arg(manudesk::quote_identifier(table),
                           where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                  params)
        .toLongLong();
}

inline qint64 count(const QString &table, const QString &where = {}, const QVariantList &params = {})
{
    return count(db(), table, where, params);
}

// The session of `number` after a successful login, with the given rights
// (column names of the staff table) and hidden manuscript columns
// ("[列1],[列2]").
inline manudesk::AppState session(const QString &number, const QString &name, const QStringList &rights = {},
                                  const QString &hidden_columns = {})
{
    manudesk::AppState s;
    s.signed_in = true;
    s.login_time = QDateTime::currentDateTime();
    s.system_title = manudesk::kDefaultSystemTitle;
    s.current_user_number = number;
    s.current_user_name = name;
    for (const QString &r : rights)
        if (!s.user_rights.set(r, true))
            qWarning() << "no such right" << r;
    s.hidden_article_columns = hidden_columns;
    return s;
}

// Signs `number` in; every other session value starts fresh.
inline manudesk::AppState &sign_in_as(const QString &number, const QString &name, const QStringList &rights = {},
                                      const QString &hidden_columns = {})
{
    manudesk::AppState &s = manudesk::app_state();
    s = session(number, name, rights, hidden_columns);
    return s;
}

inline manudesk::AppState &sign_in_admin()
{
    return sign_in_as(QStringLiteral("admin"), QStringLiteral("admin"));
}

} // namespace test_db
