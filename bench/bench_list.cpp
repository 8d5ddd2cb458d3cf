// Times the list component's page step on a seeded SQLite database against
// the same SQL run directly, and shows that memory follows the page, not N.
// Usage: bench_list [manuscripts]   (default 100000). Prints "name: value".

#include "core/app_state.h"
#include "core/db.h"
#include "core/list_model.h"
#include "core/list_query.h"
#include "core/list_window.h"
#include "core/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace manudesk;

namespace {

void print(const char *name, double value, const char *unit = "")
{
    std::printf("%s: %.2f%s\n", name, value, unit);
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

// Median of a few runs, in milliseconds.
template <typename F>
double time_ms(F &&f, int runs = 7)
{
    QList<double> t;
    f();   // warm the page cache
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t << timer.nsecsElapsed() / 1e6;
    }
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

bool seed(const QSqlDatabase &db, int n)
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
    for (int i = 1; i <= n; ++i) {
        const QDateTime when = base.addSecs(qint64(i) * 1500 + rng.bounded(1000));
        const QString number = QStringLiteral("WG%1%2").arg(when.toString("yyyyMM")).arg(i, 6, 10, QLatin1Char('0'));
        const QString author = surnames.at(rng.bounded(surnames.size())) + given.at(rng.bounded(given.size()));
        const double fee = 500 + rng.bounded(3000);
        const QVariantList values = {
            number, author, surnames.at(rng.bounded(surnames.size())) + "老师",
            QStringLiteral("关于%1领域第%2个问题的研究与实践").arg(journals.at(i % 5)).arg(i),
            "河南省", QStringLiteral("第%1中学").arg(rng.bounded(500)), QStringLiteral("138%1").arg(rng.bounded(100000000), 8, 10, QLatin1Char('0')),
            QStringLiteral("YG%1-员工%1").arg(rng.bounded(20) + 1, 4, 10, QLatin1Char('0')),
            kinds.at(rng.bounded(kinds.size())), when.toString(kStoredDateFormat),
            fee, fee + 200, fee, fee * 0.6, fee * 0.5, fee * 0.5, journals.at(rng.bounded(journals.size())),
            income.at(rng.bounded(income.size())), income.at(rng.bounded(income.size())), "已付清",
            statuses.at(rng.bounded(statuses.size())), "备注"};
        for (int k = 0; k < values.size(); ++k)
            q.bindValue(k, values.at(k));
        if (!q.exec())
            return false;
    }
    return tx.commit();
}

// The indexes the lists' filters, sorts and joins need.
const QStringList kIndexes = {
    "CREATE INDEX IF NOT EXISTS [IX_文章信息表_处理情况] ON [文章信息表] ([处理情况])",
    "CREATE INDEX IF NOT EXISTS [IX_文章信息表_收稿人] ON [文章信息表] ([收稿人])",
    "CREATE INDEX IF NOT EXISTS [IX_文章信息表_登记时间] ON [文章信息表] ([登记时间])",
    "CREATE INDEX IF NOT EXISTS [IX_寄刊登记表_文章编号] ON [寄刊登记表] ([文章编号])",
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.db");
    QString error;
    if (!create_embedded_database(path, "bench-password", &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ConnectionParams p;
    p.sqlite_path = path;
    if (!SharedDatabase::open(p, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = SharedDatabase::db();
    QElapsedTimer seeding;
    seeding.start();
    if (!seed(db, n)) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    for (const QString &s : kIndexes)
        exec_sql(db, s);
    exec_sql(db, "ANALYZE");
    print("manuscripts", n);
    print("seed_s", seeding.elapsed() / 1000.0);
    const long rss_before = rss_kb();

    AppState &state = app_state();
    state.signed_in = true;
    state.current_user_number = "admin";
    state.current_user_name = "admin";

    ListWindowConfig c;
    c.tag = "性能测试";
    c.source = article_list_source();
    ListTabConfig all;
    all.title = "全部稿件";
    ListTabConfig review;
    review.title = "待审稿件";
    review.condition = {"[文章信息表].[处理情况] = ?", {"待审稿件"}};
    c.tabs = {all, review};
    c.default_columns = {"作者姓名", "文章标题", "处理情况", "收稿人", "登记时间", "版费合计", "应收款合计",
                         "财务收入状态"};
    c.date_types = {"登记时间"};
    ListWindow w(c);
    w.start();
    auto *keyword_field = w.findChild<QComboBox *>("组合框_查询字段");
    auto *keyword = w.findChild<QLineEdit *>("编辑框_关键词");

    struct Case {
        const char *name;
        int tab;
        QString word;
    };
    const QList<Case> cases = {{"all", 0, {}}, {"keyword", 0, "张伟"}, {"status_tab", 1, {}}};
    double worst_ratio = 0;
    double worst_ms = 0;
    for (const Case &cs : cases) {
        w.tab_bar()->setCurrentIndex(cs.tab);
        if (cs.word.isEmpty()) {
            w.search_reset();
        } else {
            keyword_field->setCurrentText("作者姓名");
            keyword->setText(cs.word);
            w.search_keyword();
        }
        const int pages = w.page_count();
        const QByteArray prefix = QByteArray(cs.name) + "_";
        print((prefix + "rows").constData(), double(w.row_count()));
        print((prefix + "query_step_ms").constData(), time_ms([&] { w.build_list_query(); }, 5));
        for (auto [label, page] : {std::pair{"first", 1}, std::pair{"middle", std::max(1, pages / 2)},
                                   std::pair{"last", std::max(1, pages)}}) {
            const double step = time_ms([&] { w.go_to_page(page); });
            // The floor: the same page SQL, run and read directly.
            const BuiltSql sql = build_page_sql(article_list_source(), w.visible_columns(), w.conditions(), "文章编号",
                                                false, w.page_size(), page);
            const double floor = time_ms([&] {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.prepare(sql.sql);
                for (int i = 0; i < sql.params.size(); ++i)
                    q.bindValue(i, sql.params.at(i));
                q.exec();
                while (q.next()) {
                    for (int k = 0; k < q.record().count(); ++k)
                        q.value(k);
                }
            });
            print((prefix + label + "_page_ms").constData(), step);
            print((prefix + label + "_floor_ms").constData(), floor);
            print((prefix + label + "_ratio").constData(), floor > 0 ? step / floor : 0);
            worst_ratio = std::max(worst_ratio, floor > 0 ? step / floor : 0);
            worst_ms = std::max(worst_ms, step);
        }
    }
    print("grid_rows", w.model()->rowCount());
    print("rss_growth_kb", double(rss_kb() - rss_before));
    print("worst_page_ms", worst_ms);
    print("worst_ratio", worst_ratio);
    return 0;
}
