// Statistics chart benchmark: a profit statistic of 20,000 groups (one
// finished manuscript per referrer) drawn as bar and pie charts, and the
// window closed again. Run offscreen; prints "name: value" lines.

#include "bench/bench_db.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"
#include "exchange/statistics_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace manudesk;

namespace {

// Read once, before main runs. A value that is not a whole number reads as 0, and the fill loop
// then inserts nothing.
const int kGroups = qEnvironmentVariableIsSet("BENCH_STATISTICS_GROUPS")
                      ? qEnvironmentVariableIntValue("BENCH_STATISTICS_GROUPS")
                      : 20000;

void print(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // From here on the standard config and data folders resolve to Qt's test folders, so the run
    // keeps away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QString path;
    QString error;
    const Outcome created = create_bench_database(dir, QStringLiteral("statistics.db"), &path);
    if (!created) {
        print("error", created.message);
        return 1;
    }
    ConnectionParams p;
    p.kind = DatabaseKind::Sqlite;
    p.sqlite_path = path;
    if (!SharedDatabase::open(p, &error)) {
        print("error", error);
        return 1;
    }
    // No sign-in window runs here, so the signed-in state is filled in by hand before the window
    // is built.
    AppState &s = app_state();
    s.signed_in = true;
    s.current_user_number = QStringLiteral("admin");
    s.current_user_name = QStringLiteral("admin");
    const QSqlDatabase db = SharedDatabase::db();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    {
        // One transaction for all groups: with a commit per row SQLite would sync the file
        // thousands of times. An early return leaves the scope without committing.
        Transaction tx(db);
        for (int i = 0; i < kGroups; ++i) {
            // Each row has its own referrer, hence one group per row. For i = 7 the row is
            // WG2026000007, 推荐人7, with a profit of 100 + 7 - 50 = 57; profits run from 50 to 949.
            if (!exec_sql(
                    db,
                    QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[处理情况],[推荐人],[文章利润],[登记时间]) "
                                   "VALUES (?,?,?,?,?)"),
                    {QStringLiteral("WG2026%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("已完结稿件"),
                     QStringLiteral("推荐人%1").arg(i), double(100 + i % 900) - 50, now},
                    &error)) {
                print("error", error);
                return 1;
            }
        }
        if (!tx.commit(&error)) {
            print("error", error);
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    auto *w = new StatisticsWindow(StatisticsKind::Profit);
    w->show();
    app.processEvents();
    // restart() returns the time so far and starts again from zero, so the three spans do not
    // overlap and their sum is the total.
    const qint64 bar_ms = timer.restart();
    // Found by its object name: if the window renames the button, the run ends with an error
    // instead of timing nothing.
    auto *pie = w->findChild<QAbstractButton *>(QStringLiteral("选择框_饼状图"));
    if (!pie) {
        print("error", QStringLiteral("no pie choice"));
        return 1;
    }
    pie->click();
    app.processEvents();
    const qint64 pie_ms = timer.restart();
    delete w;
    app.processEvents();
    const qint64 close_ms = timer.elapsed();

    print("statistics_groups", QString::number(kGroups));
    print("statistics_open_bar_ms", QString::number(bar_ms));
    print("statistics_pie_ms", QString::number(pie_ms));
    print("statistics_close_ms", QString::number(close_ms));
    print("statistics_total_ms", QString::number(bar_ms + pie_ms + close_ms));
    // The limit stays at 2000 ms whatever the group count; a total of exactly 2000 already fails.
    return bar_ms + pie_ms + close_ms < 2000 ? 0 : 1;
}
