// Times the list window's steps on a seeded SQLite database made from the
// schema registry (the indexes it ships, no others). A page step is timed
// against the simplest correct query for the same page: the identities read
// in the sort order with LIMIT/OFFSET, joined back for the page's columns. A
// query step is timed against the plain scan-and-sort of the same rows: the
// identities of the matching rows found the plain way (a scan, or the index
// of the conditions, never the sort order's index) and sorted afterwards.
// It runs at each manuscript count given (default 100000 and 1000000), on two
// files: one registered in date order ("ordered") and one whose sort columns
// are unrelated to the row order ("shuffled": dates and numbers shuffled, as
// imports produce), for every sort column, with and without a keyword and a
// status tab, for the first, middle and last pages, and prints
// "name: value" lines, then whether the goals hold at each count
// ("goals_met: 1"). Memory: the growth of the resident set over the steps at
// each count ("rss_growth_kb"), which must not grow with the count.
// Usage: bench_list [manuscripts...]

#include "desk/list_model.h"
#include "desk/list_window.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/list_query.h"
#include "engine/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

using namespace manudesk;

namespace {

void print(const QByteArray &name, double value)
{
    std::printf("%s: %.2f\n", name.constData(), value);
    std::fflush(stdout);
}

long rss_kb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Runs of two steps after one warm-up run each, in milliseconds, each list
// sorted. The runs alternate, so both see the same load of a shared machine;
// slow steps (over 400 ms) get `slow_runs` runs, the others more.
template <typename F, typename G>
std::pair<QList<double>, QList<double>> sample_pair(F &&f, G &&g, int slow_runs)
{
    QElapsedTimer warm;
    warm.start();
    f();
    g();
    const qint64 warm_ns = warm.nsecsElapsed();
    const int runs = warm_ns > 400'000'000 ? slow_runs : warm_ns > 100'000'000 ? 7 : 15;
    QList<double> a, b;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        a << timer.nsecsElapsed() / 1e6;
        timer.restart();
        g();
        b << timer.nsecsElapsed() / 1e6;
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a, b};
}

// Medians of a page step and its floor.
template <typename F, typename G>
std::pair<double, double> time_pair_ms(F &&f, G &&g)
{
    const auto [a, b] = sample_pair(f, g, 3);
    return {a.at(a.size() / 2), b.at(b.size() / 2)};
}

// A step timed against its floor: the medians (for the ratio), and the
// step's best run (for the cap: on a machine shared with other work the best
// run is the least disturbed).
struct Timing {
    double median = 0;
    double best = 0;
    double floor_median = 0;
};

template <typename F, typename G>
Timing time_against(F &&f, G &&g)
{
    const auto [a, b] = sample_pair(f, g, 7);
    return {a.at(a.size() / 2), a.first(), b.at(b.size() / 2)};
}

// `shuffled`: registration dates and numbers in an order unrelated to the
// rows' identities.
bool seed(const QSqlDatabase &db, int n, bool shuffled)
{
    const QStringList surnames = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
    const QStringList given = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "军", "杰", "涛"};
    const QStringList statuses = values::article_status;
    const QStringList kinds = {"代发", "代写", "代写代发"};
    const QStringList income = {"已清账", "未清账", "待收款"};
    const QStringList journals = {"教育研究", "现代医学", "工程技术", "经济管理", "农业科学"};
    QRandomGenerator rng(42);
    Transaction tx(db);
    QSqlQuery q(db);
    q.prepare("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[推荐人],[文章标题],[所属省份],[作者单位],[联系电话],"
              "[收稿人],[合作类型],[登记时间],[版费合计],[应收款合计],[实收款合计],[应交款合计],[支出合计],[文章利润],"
              "[发表刊物],[财务收入状态],[财务支出状态],[提成支付状态],[处理情况],[文章备注]) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0));
    QList<int> place(n);
    std::iota(place.begin(), place.end(), 1);
    if (shuffled)
        std::shuffle(place.begin(), place.end(), std::mt19937(7));
    for (int i = 1; i <= n; ++i) {
        const int at = place.at(i - 1);
        const QDateTime when = base.addSecs(qint64(at) * 1500 + rng.bounded(1000));
        const QString number = QStringLiteral("WG%1%2").arg(when.toString("yyyyMM")).arg(at, 6, 10, QLatin1Char('0'));
        const QString author = surnames.at(rng.bounded(surnames.size())) + given.at(rng.bounded(given.size()));
        const double fee = 500 + rng.bounded(3000);
        const QVariantList values = {number,
                                     author,
                                     surnames.at(rng.bounded(surnames.size())) + "老师",
                                     QStringLiteral("关于%1领域第%2个问题的研究与实践").arg(journals.at(i % 5)).arg(i),
                                     "河南省",
                                     QStringLiteral("第%1中学").arg(rng.bounded(500)),
                                     QStringLiteral("138%1").arg(rng.bounded(100000000), 8, 10, QLatin1Char('0')),
                                     QStringLiteral("YG%1-员工%1").arg(rng.bounded(20) + 1, 4, 10, QLatin1Char('0')),
                                     kinds.at(rng.bounded(kinds.size())),
                                     when.toString(kStoredDateFormat),
                                     fee,
                                     fee + 200,
                                     fee,
                                     fee * 0.6,
                                     fee * 0.5,
                                     fee * 0.5,
                                     journals.at(rng.bounded(journals.size())),
                                     income.at(rng.bounded(income.size())),
                                     income.at(rng.bounded(income.size())),
                                     "已付清",
                                     statuses.at(rng.bounded(statuses.size())),
                                     "备注"};
        for (int k = 0; k < values.size(); ++k)
            q.bindValue(k, values.at(k));
        if (!q.exec())
            return false;
    }
    return tx.commit();
}

struct Filter {
    const char *name;
    int tab;      // 0: all manuscripts, 1: the 待审稿件 tab
    QString word; // keyword on 作者姓名, empty: none
};

struct Sort {
    const char *name;
    QString column;
    bool indexed;
};

// The filter's WHERE clause (empty without conditions), its values appended to `params`.
QString where_of(const Filter &f, QVariantList &params)
{
    QStringList conds;
    if (f.tab == 1) {
        conds << QStringLiteral("[处理情况] = ?");
        params << QStringLiteral("待审稿件");
    }
    if (!f.word.isEmpty()) {
        conds << QStringLiteral("[作者姓名] LIKE ? ESCAPE '\\'");
        params << QStringLiteral("%") + f.word + QStringLiteral("%");
    }
    return conds.isEmpty() ? QString() : QStringLiteral("WHERE ") + conds.join(QStringLiteral(" AND "));
}

// Runs a statement and reads every value of every row.
std::function<void()> read_all(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    return [db, sql, params] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        if (!q.exec())
            std::fprintf(stderr, "failed: %s <- %s\n", qPrintable(q.lastError().text()), qPrintable(sql));
        while (q.next()) {
            for (int k = 0; k < q.record().count(); ++k)
                q.value(k);
        }
    };
}

// The simplest correct query for a page, written out here rather than taken
// from the list code: the identities in the sort order with LIMIT/OFFSET,
// joined back for the shown columns, every value read.
std::function<void()> floor_query(const QSqlDatabase &db, const QStringList &visible, const QString &sort,
                                  const Filter &f, qint64 offset, int size)
{
    QStringList cols;
    for (const QString &c : visible)
        cols << QStringLiteral("[t].[%1]").arg(c);
    QVariantList params;
    const QString where = where_of(f, params);
    const QString sql =
        QStringLiteral(
            "SELECT %1 FROM (SELECT [文章ID] FROM [文章信息表] %2 ORDER BY [%3], [文章ID] LIMIT ? OFFSET ?) AS [p] "
            "INNER JOIN [文章信息表] AS [t] ON [t].[文章ID] = [p].[文章ID] ORDER BY [t].[%3], [t].[文章ID]")
            .arg(cols.join(QStringLiteral(", ")), where, sort);
    params << size << offset;
    return read_all(db, sql, params);
}

// The plain scan-and-sort of the rows a query step finds, written out here:
// the matching rows found the plain way and sorted afterwards ("+column"
// keeps SQLite from walking the sort order's index), every identity read.
std::function<void()> scan_and_sort(const QSqlDatabase &db, const QString &sort, const Filter &f)
{
    QVariantList params;
    const QString where = where_of(f, params);
    const QString sql =
        QStringLiteral("SELECT [文章ID] FROM [文章信息表] %1 ORDER BY +[%2], [文章ID]").arg(where, sort);
    return read_all(db, sql, params);
}

struct Worst {
    double indexed_ratio = 0;
    double indexed_ms = 0;
    double unindexed_ratio = 0;
    double keyword_page_ms = 0; // any sort, with a keyword
    double query_step_ms = 0;
    double query_ratio = 0; // query step over the scan-and-sort of its rows
    double rss_growth_kb = 0;
};

bool run_at(int n, bool shuffled, Worst &worst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.db");
    QString error;
    if (const Outcome created = create_embedded_database(path, "bench-password"); !created) {
        std::fprintf(stderr, "%s\n", qPrintable(created.message));
        return false;
    }
    ConnectionParams p;
    p.sqlite_path = path;
    if (!SharedDatabase::open(p, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const QSqlDatabase db = SharedDatabase::db();
    QElapsedTimer seeding;
    seeding.start();
    if (!seed(db, n, shuffled)) {
        std::fprintf(stderr, "seeding failed\n");
        return false;
    }
    const QByteArray at = "n" + QByteArray::number(n) + (shuffled ? "_shuffled_" : "_ordered_");
    print(at + "manuscripts", n);
    print(at + "seed_s", seeding.elapsed() / 1000.0);
    const long rss_before = rss_kb();

    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = "性能测试";
    c.source = article_list_source();
    ListTabConfig all;
    all.title = "全部稿件";
    ListTabConfig review;
    review.title = "待审稿件";
    review.condition = {"[文章信息表].[处理情况] = ?", {"待审稿件"}};
    c.tabs = {all, review};
    c.default_columns = {"作者姓名", "文章标题", "处理情况",   "收稿人",
                         "登记时间", "版费合计", "应收款合计", "财务收入状态"};
    c.sort_fields = {"文章编号", "登记时间", "作者姓名"};
    c.date_types = {"登记时间"};
    c.column_settings = false;
    {
        ListWindow w(c);
        w.start();
        auto *keyword_field = w.findChild<QComboBox *>("组合框_查询字段");
        auto *keyword = w.findChild<QLineEdit *>("编辑框_关键词");
        auto *sort_field = w.findChild<QComboBox *>("组合框_排序字段");

        const QList<Sort> sorts = {
            {"number", "文章编号", true}, {"date", "登记时间", true}, {"author", "作者姓名", false}};
        const QList<Filter> filters = {
            {"all", 0, {}}, {"keyword", 0, "张伟"}, {"tab", 1, {}}, {"keyword_tab", 1, "张伟"}};
        for (const Sort &so : sorts) {
            sort_field->setCurrentText(so.column);
            for (const Filter &f : filters) {
                w.tab_bar()->setCurrentIndex(f.tab);
                auto query_step = [&] {
                    if (f.word.isEmpty()) {
                        w.search_reset();
                    } else {
                        keyword_field->setCurrentText("作者姓名");
                        keyword->setText(f.word);
                        w.search_keyword();
                    }
                };
                const QByteArray prefix = at + so.name + "_" + f.name + "_";
                const Timing step = time_against(query_step, scan_and_sort(db, so.column, f));
                // Floors under 1 ms count as 1 ms.
                const double step_ratio = step.median / std::max(step.floor_median, 1.0);
                print(prefix + "rows", double(w.row_count()));
                print(prefix + "query_step_ms", step.median);
                print(prefix + "query_step_best_ms", step.best);
                print(prefix + "query_floor_ms", step.floor_median);
                print(prefix + "query_ratio", step_ratio);
                worst.query_step_ms = std::max(worst.query_step_ms, step.best);
                worst.query_ratio = std::max(worst.query_ratio, step_ratio);
                const int pages = w.page_count();
                for (auto [label, page] : {std::pair{"first", 1}, std::pair{"middle", std::max(1, (pages + 1) / 2)},
                                           std::pair{"last", std::max(1, pages)}}) {
                    const auto [ms, fl] = time_pair_ms([&] { w.go_to_page(page); },
                                                       floor_query(db, w.visible_columns(), so.column, f,
                                                                   qint64(w.page_size()) * (page - 1), w.page_size()));
                    // Floors under 0.5 ms count as 0.5 ms.
                    const double ratio = ms / std::max(fl, 0.5);
                    print(prefix + label + "_page_ms", ms);
                    print(prefix + label + "_floor_ms", fl);
                    print(prefix + label + "_ratio", ratio);
                    if (!f.word.isEmpty())
                        worst.keyword_page_ms = std::max(worst.keyword_page_ms, ms);
                    if (so.indexed) {
                        worst.indexed_ratio = std::max(worst.indexed_ratio, ratio);
                        worst.indexed_ms = std::max(worst.indexed_ms, ms);
                    } else {
                        worst.unindexed_ratio = std::max(worst.unindexed_ratio, ratio);
                    }
                }
            }
        }
        print(at + "grid_rows", w.model()->rowCount());
    }
    worst.rss_growth_kb = double(rss_kb() - rss_before);
    print(at + "rss_growth_kb", worst.rss_growth_kb);
    SharedDatabase::close();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << std::max(1, atoi(argv[i]));
    if (counts.isEmpty())
        counts = {100000, 1000000};

    AppState &state = app_state();
    state.signed_in = true;
    state.current_user_number = "admin";
    state.current_user_name = "admin";

    bool all_met = true;
    for (int n : counts) {
        Worst worst;
        for (bool shuffled : {false, true}) {
            Worst w;
            if (!run_at(n, shuffled, w))
                return 1;
            worst.indexed_ratio = std::max(worst.indexed_ratio, w.indexed_ratio);
            worst.indexed_ms = std::max(worst.indexed_ms, w.indexed_ms);
            worst.unindexed_ratio = std::max(worst.unindexed_ratio, w.unindexed_ratio);
            worst.keyword_page_ms = std::max(worst.keyword_page_ms, w.keyword_page_ms);
            worst.query_step_ms = std::max(worst.query_step_ms, w.query_step_ms);
            worst.query_ratio = std::max(worst.query_ratio, w.query_ratio);
        }
        const QByteArray at = "n" + QByteArray::number(n) + "_";
        print(at + "worst_indexed_page_ms", worst.indexed_ms);
        print(at + "worst_indexed_ratio", worst.indexed_ratio);
        print(at + "worst_unindexed_ratio", worst.unindexed_ratio);
        print(at + "worst_keyword_page_ms", worst.keyword_page_ms);
        print(at + "worst_query_step_best_ms", worst.query_step_ms);
        print(at + "worst_query_ratio", worst.query_ratio);
        // The goals: a page step sorted by an indexed column within 1.5 times
        // the simplest query and under 50 ms (up to 100,000 manuscripts) or
        // 100 ms (beyond), a keyword page under the same cap, one sorted by
        // an unindexed column within 1.5 times; a query step within 1.5 times
        // the scan-and-sort of its rows and under 100 ms or 400 ms.
        const bool small = n <= 100000;
        const double page_cap = small ? 50 : 100;
        const double step_cap = small ? 100 : 400;
        const bool met = worst.indexed_ratio <= 1.5 && worst.indexed_ms < page_cap && worst.keyword_page_ms < page_cap
                      && worst.unindexed_ratio <= 1.5 && worst.query_ratio <= 1.5 && worst.query_step_ms < step_cap;
        print(at + "goals_met", met ? 1 : 0);
        all_met = all_met && met;
    }
    print("goals_met", all_met ? 1 : 0);
    return 0;
}
