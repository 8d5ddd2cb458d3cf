// Key contention benchmark: 8 client processes register 500 manuscripts each
// on one embedded file at the same time, against one process registering all
// 4,000 alone. Prints "name: value" lines: failed registrations, duplicate
// keys, gaps, and the two times.

#include "engine/db.h"
#include "engine/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace manudesk;

namespace {

#ifndef KEY_CLIENT_PATH
// Used when the build sets no path; QProcess then looks the bare name up in the PATH.
#define KEY_CLIENT_PATH "core_key_client"
#endif

const int kClients =
    qEnvironmentVariableIsSet("BENCH_KEYS_CLIENTS") ? qEnvironmentVariableIntValue("BENCH_KEYS_CLIENTS") : 8;
const int kPerClient =
    qEnvironmentVariableIsSet("BENCH_KEYS_PER_CLIENT") ? qEnvironmentVariableIntValue("BENCH_KEYS_PER_CLIENT") : 500;

// A run's results. `ok` is set only at the very end of run(), so any early return leaves it false
// and main stops without printing figures.
struct Run {
    bool ok = false;
    int failures = 0; // registrations the clients reported as failed
    int rows = 0;
    int duplicates = 0;
    int gaps = 0;
    qint64 ms = 0;
};

void print(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
    std::fflush(stdout);
}

// Starts `clients` processes that each register `per_client` manuscripts on a
// fresh file, lets them go at once and times them until the last one ends.
Run run(const QString &dir, const QString &tag, int clients, int per_client)
{
    Run r;
    const QString path = dir + QStringLiteral("/") + tag + QStringLiteral(".db");
    const QString gate = dir + QStringLiteral("/") + tag + QStringLiteral(".go");
    QString error;
    if (const Outcome created = create_embedded_database(path, QStringLiteral("bench-pw")); !created) {
        print("error", created.message);
        return r;
    }
    // QProcess can be neither copied nor moved, hence the pointers. Leaving run() early destroys
    // them, and the QProcess destructor kills a client that is still running.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(KEY_CLIENT_PATH), {path, QStringLiteral("article"), QString::number(per_client), gate});
        if (!p->waitForStarted(10000)) {
            print("error", p->errorString());
            return r;
        }
        procs.push_back(std::move(p));
    }
    QElapsedTimer timer;
    QFile go(gate);
    // Creating this empty file is the start signal whose path each client received as its last
    // argument. The timer starts just after it, so launching the processes is not counted.
    if (!go.open(QIODevice::WriteOnly))
        return r;
    go.close();
    timer.start();
    for (auto &p : procs) {
        p->waitForFinished(-1);
        // Overwritten on every pass, so the last value stands for the slowest client whatever
        // order they end in: ends at 5 s and 3 s give 5 s both times.
        r.ms = timer.elapsed();
        const QString out = QString::fromUtf8(p->readAll());
        const qsizetype at = out.lastIndexOf(QStringLiteral("failures: "));
        // The 10 is the length of "failures: ". A client that printed no such line, for example
        // after a crash, counts with all its registrations as failed.
        r.failures += at < 0 ? per_client : out.mid(at + 10).trimmed().toInt();
    }
    ConnectionParams cp;
    cp.sqlite_path = path;
    if (!open_connection(tag, cp, &error)) {
        print("error", error);
        return r;
    }
    {
        // The inner block ends the life of this handle before removeDatabase below, which needs
        // the connection to be no longer in use.
        const QSqlDatabase db = QSqlDatabase::database(tag);
        r.rows = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt();
        // Surplus rows beyond the distinct keys: 4000 rows with 3998 distinct keys give 2.
        r.duplicates =
            r.rows - query_scalar(db, QStringLiteral("SELECT COUNT(DISTINCT [文章编号]) FROM [文章信息表]")).toInt();
        // The month's sequence should run 1..rows without holes.
        const qint64 top =
            query_scalar(db, QStringLiteral("SELECT MAX(CAST(SUBSTR([文章编号], 9) AS INTEGER)) FROM [文章信息表]"))
                .toLongLong();
        // SUBSTR skips the eight characters before the sequence, and the cast makes 10000 rank
        // above 9999, which a text comparison would not. A highest number of 4002 with 4000
        // distinct keys means 2 gaps.
        r.gaps = int(top - (r.rows - r.duplicates));
    }
    QSqlDatabase::database(tag).close();
    QSqlDatabase::removeDatabase(tag);
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const Run many = run(dir.path(), QStringLiteral("many"), kClients, kPerClient);
    // Registers the same total as the run before, 8 * 500 = 4000 by default, and starts only after
    // that run has ended, so the two do not compete.
    const Run one = run(dir.path(), QStringLiteral("one"), 1, kClients * kPerClient);
    if (!many.ok || !one.ok)
        return 1;

    print("contention_clients", QString::number(kClients));
    print("contention_per_client", QString::number(kPerClient));
    print("contention_rows", QString::number(many.rows));
    print("contention_failures", QString::number(many.failures));
    print("contention_duplicates", QString::number(many.duplicates));
    print("contention_gaps", QString::number(many.gaps));
    print("contention_ms", QString::number(many.ms));
    print("single_process_rows", QString::number(one.rows));
    print("single_process_failures", QString::number(one.failures));
    print("single_process_ms", QString::number(one.ms));
    // A time of 0 ms counts as 1 to avoid dividing by zero; 6000 ms against 4000 ms prints 1.50.
    print("contention_vs_single", QString::number(double(many.ms) / double(std::max<qint64>(1, one.ms)), 'f', 2));
    // Gaps, times and the single process's failures are printed but do not affect the exit code.
    return many.failures == 0 && many.duplicates == 0 ? 0 : 1;
}
