// Helper for the multi-process key tests and the contention benchmark: one
// client that registers numbered rows on a shared embedded file.
//
//   engine_key_client <database file> <article|ledger> <count> [<gate file>]
//
// Waits until the gate file exists (so that all clients start together),
// inserts <count> rows through insert_with_new_key and prints one line per
// failure and a last line "failures: N". Exit code 0 when all succeeded.

#include "engine/db.h"
#include "engine/keys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace manudesk;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: engine_key_client <db> <article|ledger> <count> [<gate>]\n");
        return 2;
    }
    const bool article = args.at(2) == QLatin1String("article");
    const int count = args.at(3).toInt();
    if (args.size() > 4) {
        while (!QFileInfo::exists(args.at(4)))
            QThread::msleep(2);
    }
    ConnectionParams p;
    p.sqlite_path = args.at(1);
    QString error;
    if (!open_connection(QStringLiteral("client"), p, &error)) {
        std::fprintf(stderr, "open: %s\nfailures: %d\n", error.toUtf8().constData(), count);
        return 1;
    }
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("client"));
    const KeyFormat format = article ? key_formats::article() : key_formats::ledger_entry();
    const QString sql = article ? QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文章标题]) VALUES (?,?)")
                                : QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[账务责任人]) VALUES (?,?)");
    const QString who = QString::number(QCoreApplication::applicationPid());
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const KeyResult r = insert_with_new_key(db, format, [&](const QString &key, QSqlError *err) {
            Sql q(db);
            if (q.exec(sql, {key, who}))
                return true;
            *err = q.error();
            return false;
        });
        if (!r.ok) {
            ++failures;
            std::printf("failed: %s\n", r.message.toUtf8().constData());
        }
    }
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
