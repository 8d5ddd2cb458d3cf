/*
 * Gives each local SQLite file its own named Qt connection, opened and given its tables in the
 * constructor and removed in the destructor. Callers check is_open() before using db(), since a
 * failed open or table statement leaves the connection closed with the reason in error().
 */
#include "printing/local_store.h"

#include "engine/typed_values.h"

#include "engine/db.h"
#include "engine/settings.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

namespace manudesk {

namespace {
QAtomicInt g_counter;
}

LocalStore::LocalStore(const QString &path, const QStringList &ddl) : path_(path)
{
    // The counter keeps names distinct, so two stores on the same path do not replace each other's
    // connection.
    name_ = QStringLiteral("printing_local_%1").arg(g_counter.fetchAndAddRelaxed(1));
    // SQLite creates a missing file but not its folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    // Must be set before open() to take effect; a locked file is then waited for up to five
    // seconds.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        error_ = db.lastError().text();
        return;
    }
    // Runs at every opening, so each statement has to accept tables that already exist; the first
    // failure closes the store.
    for (const QString &statement : ddl) {
        QString err;
        if (!exec_sql(db, statement, {}, &err)) {
            error_ = err;
            db.close();
            return;
        }
    }
    open_ = true;
}

LocalStore::~LocalStore()
{
    {
        // The inner block ends this handle's life before removeDatabase, which warns about a
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase LocalStore::db() const
{
    return QSqlDatabase::database(name_, false);
}

QString local_data_path(const QString &file_name)
{
    return QDir(QDir(data_dir()).filePath(QStringLiteral("data"))).filePath(clean_file_name(file_name));
}

QString number_text(double value)
{
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace manudesk
