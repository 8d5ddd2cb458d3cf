// Money recomputation benchmark: 10000 manuscripts, each with two tasks and
// five finance detail rows, recomputed on an embedded database file.
// Prints "name: value" lines; the statement counts come from SQLite itself.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>

using namespace manudesk;

namespace {

const QString kConn = QStringLiteral("bench_money");
const int kArticles =
    qEnvironmentVariableIsSet("BENCH_MONEY_ARTICLES") ? qEnvironmentVariableIntValue("BENCH_MONEY_ARTICLES") : 10000;

// Raised by the trace callback and set back to 0 before each of the three timed parts; it stays 0
// when no SQLite handle was found.
long long g_statements = 0;

// Callback for sqlite3_trace_v2: for statement events the last argument points to the SQL text.
int count_statement(unsigned, void *, void *, void *x)
{
    // Statements run by triggers come as "-- ..." comments; there are none here.
    const char *sql = static_cast<const char *>(x);
    if (!(sql && sql[0] == '-' && sql[1] == '-'))
        ++g_statements;
    return 0;
}

// Gives the raw SQLite handle behind a Qt connection, or null for another driver. The type name is
// checked before the cast because the variant holds the pointer itself, so constData() is a
// pointer to that pointer.
sqlite3 *handle_of(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void print(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
}

// Pads to six digits, so 42 gives WG2024000042. Both fill() and the list of numbers to settle use
// it, which keeps them on the same manuscripts.
QString number_of(int i)
{
    return QStringLiteral("WG2024%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Inserts all test rows in one transaction with three prepared statements, and returns false at
// the first failed insert, before any commit. Values are bound by position, so their order must
// match the column lists; each exec() starts the binding again at the first placeholder.
bool fill(const QSqlDatabase &db)
{
    Transaction tx(db);
    QSqlQuery article(db), task(db), detail(db);
    article.prepare(QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[应收款合计],[应交版面费],[应退款额],"
                                   "[应付员工提成],[其他应付款]) VALUES (?,?,?,?,?,?)"));
    task.prepare(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额]) VALUES (?,?,?)"));
    detail.prepare(
        QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],[转账事由]) "
                       "VALUES (?,?,?,?,?,?)"));
    const QString reasons[5] = {QStringLiteral("代写代发费"), QStringLiteral("代写费"), QStringLiteral("版面费"),
                                QStringLiteral("员工提成"), QStringLiteral("邮递费")};
    for (int i = 0; i < kArticles; ++i) {
        const QString n = number_of(i);
        for (const QVariant &v :
             {QVariant(n), QVariant(1000.0 + i), QVariant(300.0), QVariant(0.0), QVariant(50.0), QVariant(0.0)})
            article.addBindValue(v);
        if (!article.exec())
            return false;
        for (int t = 0; t < 2; ++t) {
            // Manuscript 12 gets XS00012-202403001 and XS00012-202403002, with amounts of 300 and
            // 200, 500 together.
            task.addBindValue(
                QStringLiteral("XS%1-202403%2").arg(i, 5, 10, QLatin1Char('0')).arg(t + 1, 3, 10, QLatin1Char('0')));
            task.addBindValue(n);
            task.addBindValue(t == 0 ? 300.0 : 200.0);
            if (!task.exec())
                return false;
        }
        // The five detail rows of a manuscript share this entry number and differ in the suffix
        // MX001 to MX005; manuscript 12 has ZZ20240000012.
        const QString entry = QStringLiteral("ZZ2024%1").arg(i, 7, 10, QLatin1Char('0'));
        for (int d = 0; d < 5; ++d) {
            detail.addBindValue(entry);
            detail.addBindValue(entry + QStringLiteral("MX%1").arg(d + 1, 3, 10, QLatin1Char('0')));
            detail.addBindValue(n);
            // Only the first row carries income, 600 + i, which stays 400 below the receivable of
            // 1000 + i set above. The other four carry expenses of 10.1, 20.1, 30.1 and 40.1,
            // together 100.4.
            detail.addBindValue(d == 0 ? 600.0 + i : 0.0);
            detail.addBindValue(d == 0 ? 0.0 : 10.0 * d + 0.1);
            detail.addBindValue(reasons[d]);
            if (!detail.exec())
                return false;
        }
    }
    return tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench_money.db"));
    QString error;
    if (const Outcome created = create_embedded_database(path, QStringLiteral("bench-pw")); !created) {
        std::fprintf(stderr, "create: %s\n", created.message.toUtf8().constData());
        return 1;
    }
    ConnectionParams p;
    p.kind = DatabaseKind::Sqlite;
    p.sqlite_path = path;
    if (!open_connection(kConn, p, &error)) {
        std::fprintf(stderr, "open: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The connection is already open, so false asks Qt not to open it. The handle is not const
    // because it must be emptied before the connection is removed at the end.
    QSqlDatabase db = QSqlDatabase::database(kConn, false);

    // The schema creates the indexes the recomputation relies on;
    // BENCH_MONEY_NO_INDEX=1 drops them to show the cost without.
    int dropped = 0;
    if (qEnvironmentVariableIntValue("BENCH_MONEY_NO_INDEX") == 1) {
        for (const IndexDef &ix : schema_indexes()) {
            if (ix.table != QStringLiteral("文稿财务明细表") && ix.table != QStringLiteral("代写任务明细表"))
                continue;
            // The name is rebuilt as IX_, the table and its columns joined by underscores, so it
            // has to follow the schema's own naming: columns A and B of table T give IX_T_A_B.
            QSqlQuery(db).exec(QStringLiteral("DROP INDEX %1")
                                   .arg(quote_identifier(QStringLiteral("IX_") + ix.table + QLatin1Char('_')
                                                         + ix.columns.join(QLatin1Char('_')))));
            ++dropped;
        }
    }
    print("indexes_dropped_by_bench", QString::number(dropped));

    QElapsedTimer timer;
    timer.start();
    if (!fill(db)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    print("manuscripts", QString::number(kArticles));
    print("fill_s", QString::number(timer.elapsed() / 1000.0));

    sqlite3 *handle = handle_of(db);
    // Installed after the fill, so the inserts are not counted. Without a handle the times are
    // still printed and the statement counts left out.
    if (handle)
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, count_statement, nullptr);

    // 1. All manuscripts in one unit, as the 财务清算 button does.
    QStringList numbers;
    // Built before the timer restarts, so making the strings is not part of the settling time.
    for (int i = 0; i < kArticles; ++i)
        numbers << number_of(i);
    g_statements = 0;
    timer.restart();
    {
        Transaction tx(db);
        // One settler serves all manuscripts inside the one transaction. Being declared after tx,
        // it is destroyed before it.
        ArticleMoneySettler settler(db);
        for (const QString &n : numbers) {
            const Outcome settled = settler.settle(n);
            if (!settled) {
                std::fprintf(stderr, "settle: %s\n", settled.message.toUtf8().constData());
                return 1;
            }
        }
        if (!tx.commit(&error)) {
            std::fprintf(stderr, "commit: %s\n", error.toUtf8().constData());
            return 1;
        }
    }
    // Time and count are both taken after the commit, so its cost is included.
    const double one_unit_s = timer.elapsed() / 1000.0;
    const long long one_unit_statements = g_statements;
    print("settle_all_in_one_transaction_s", QString::number(one_unit_s));
    // The 2 are the transaction's own begin and commit: a count of 60002 for 10000 manuscripts
    // gives 6 each.
    if (handle)
        print("statements_per_manuscript", QString::number(double(one_unit_statements - 2) / kArticles));

    // 2. Each manuscript on its own (statements prepared anew, own transaction),
    //    as a single save does.
    g_statements = 0;
    timer.restart();
    for (const QString &n : numbers) {
        const Outcome settled = settle_article_money(db, n);
        if (!settled) {
            std::fprintf(stderr, "settle: %s\n", settled.message.toUtf8().constData());
            return 1;
        }
    }
    print("settle_each_in_own_transaction_s", QString::number(timer.elapsed() / 1000.0));
    // Nothing is subtracted here, since each manuscript has its own begin and commit, so this
    // figure is not directly comparable with the one above.
    if (handle)
        print("statements_per_manuscript_with_begin_commit", QString::number(double(g_statements) / kArticles));

    // 3. The selector over all of them ticked.
    g_statements = 0;
    timer.restart();
    // An error yields an empty list, so it shows up as 0 selected manuscripts and does not stop
    // the benchmark.
    const QStringList open = collect_open_articles(db, MoneyKind::Receipt, numbers).value_or({});
    print("select_open_income_of_all_s", QString::number(timer.elapsed() / 1000.0));
    print("select_open_income_selected", QString::number(open.size()));
    if (handle)
        print("select_statements", QString::number(g_statements));

    // Tracing is switched off while the handle is still valid, before the connection closes.
    if (handle)
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    // Drops this function's reference to the connection; removeDatabase warns and leaves queries
    // unusable while a handle is still held.
    db = QSqlDatabase();
    // With false, looking the connection up does not reopen it if it is closed.
    QSqlDatabase::database(kConn, false).close();
    QSqlDatabase::removeDatabase(kConn);
    return 0;
}
