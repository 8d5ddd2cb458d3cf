// Helper for the lock-timeout test: another client that takes the write lock
// of a shared embedded file and keeps it.
//
//   engine_lock_holder <database file> <held file> <release file>
//
// Takes the write lock, creates <held file>, waits until <release file>
// exists (at most 60 s), then gives the lock up without writing.

#include "engine/db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace manudesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: engine_lock_holder <db> <held> <release>\n");
        return 2;
    }
    ConnectionParams p;
    p.sqlite_path = args.at(1);
    QString error;
    if (!open_connection(QStringLiteral("holder"), p, &error)) {
        std::fprintf(stderr, "open: %s\n", error.toUtf8().constData());
        return 1;
    }
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("holder"));
    Transaction tx(db);
    if (!tx.started()) {
        std::fprintf(stderr, "begin: %s\n", tx.begin_error().toUtf8().constData());
        return 1;
    }
    QFile held(args.at(2));
    if (!held.open(QIODevice::WriteOnly))
        return 1;
    held.close();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args.at(3)) && waited.elapsed() < 60000)
        QThread::msleep(5);
    tx.rollback();
    return 0;
}
