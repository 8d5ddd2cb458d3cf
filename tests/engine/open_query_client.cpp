// Helper for the open-query test: starts a statement while a query on the
// same connection still has unread rows, the way FreeTDS cannot serve.
//
//   engine_open_query_client <database file> <plain|prepared|transaction>
//
// A debug build stops at the second statement; exit code 0 means it did not.

#include "engine/db.h"

#include <QCoreApplication>

#include <cstdio>

using namespace manudesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: engine_open_query_client <db> <plain|prepared|transaction>\n");
        return 2;
    }
    ConnectionParams p;
    p.sqlite_path = args.at(1);
    if (!open_connection(QStringLiteral("c"), p))
        return 1;
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("c"));
    exec_sql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS [t] ([v] INTEGER)"));
    exec_sql(db, QStringLiteral("INSERT INTO [t] ([v]) VALUES (1), (2)"));
    Sql open(db);
    if (!open.exec(QStringLiteral("SELECT [v] FROM [t] ORDER BY [v]")) || !open.next())
        return 1;
    const QString mode = args.at(2);
    if (mode == QLatin1String("prepared")) {
        Sql later(db);
        later.prepare(QStringLiteral("UPDATE [t] SET [v] = ?"));
    } else if (mode == QLatin1String("transaction")) {
        Transaction tx(db);
    } else {
        exec_sql(db, QStringLiteral("UPDATE [t] SET [v] = 3"));
    }
    return 0;
}
