// The list service against a real SQLite file: conditions, paging, count
// and totals, the grid model and the display settings.

#include "desk/list_model.h"
#include "desk/list_window.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/list_query.h"
#include "engine/list_settings.h"
#include "engine/schema.h"
#include "engine/settings.h"
#include "tests/desk/test_list_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;

namespace {

// What one run of the list service gave. ok stays false when any step failed, and the other fields
// are then empty, so a test checks ok before it trusts an empty list. count comes from the
// counting query and numbers from the page query, which lets a test compare the two.
struct Result {
    bool ok = false;
    qint64 count = 0;
    QStringList numbers; // 文章编号 of every listed row, in order
    QHash<QString, double> totals;
};

// Runs the same chain as a list: conditions, then count and totals, then one page. The page holds
// 1000 rows, far more than any test adds, so numbers covers the whole result. hidden only affects
// which fields the filter may use; visible_extra adds columns to the page and, where they can be
// summed, to the totals.
Result list_all(const ListSource &source, const ListFilter &filter, const QStringList &hidden = {},
                const QStringList &visible_extra = {}, const QString &order = QStringLiteral("文章编号"))
{
    Result r;
    const QSqlDatabase db = SharedDatabase::db();
    // A filter that names a hidden or unknown field is refused here, before any query runs; the
    // caller sees ok == false and the reason goes to the log.
    const ConditionResult c = build_conditions(source, filter, dialect_of(db), hidden);
    if (!c.ok) {
        qWarning() << c.message;
        return r;
    }
    // The key column is put in first because the rows are read back by key below.
    QStringList visible{source.key_column};
    visible += visible_extra;
    const ListCount n = count_list(db, source, c.where, total_columns_of(visible), 1000);
    if (!n.ok)
        return r;
    ListModel model;
    if (!run_paged_query(db, source, visible, c.where, order, false, 1000, 1, &model))
        return r;
    for (int i = 0; i < model.data_row_count(); ++i)
        r.numbers << model.key_at(i);
    r.count = n.count;
    r.totals = n.totals;
    r.ok = true;
    return r;
}

// The column carries its table's name so that the same condition also works in the joined list,
// and the status is bound as a parameter rather than written into the text.
SqlPart status_is(const QString &status)
{
    return {QStringLiteral("[文章信息表].[处理情况] = ?"), {status}};
}

// 23 manuscripts whose keys do not follow their identities, with tied and
// NULL registration dates, two authors and two statuses; some are mailed
// once, some twice.
bool add_tied_articles()
{
    // 7 and 23 have no common factor, so (n * 7) % 23 + 1 visits each number from 1 to 23 once, in
    // the order 1, 8, 15, 22, 6 and so on. Rows are inserted in that order, so the identities do
    // not rise with the keys and a wrong tie-breaker shows up.
    for (int n = 0; n < 23; ++n) {
        const int i = (n * 7) % 23 + 1;
        Article a;
        a.number = number_of(i);
        // The seven multiples of 3 up to 21 are 已寄刊稿件, which leaves 16 rows in the 新稿件 tab. The
        // tests below count on that number.
        a.status = i % 3 == 0 ? QStringLiteral("已寄刊稿件") : QStringLiteral("新稿件");
        // Twelve odd numbers go to 张伟 and eleven even ones to 李娜, so a sort by author leaves long
        // runs of equal values for the tie-breakers to order.
        a.author = i % 2 ? QStringLiteral("张伟") : QStringLiteral("李娜");
        // (i * 5) % 4 equals i % 4, so the dates are 10 to 13 March, each shared by five or six
        // rows.
        a.registered = QStringLiteral("2024-03-1%1 08:00:00").arg((i * 5) % 4);
        if (!add_article(a))
            return false;
        // Numbers with i % 4 == 1 (1, 5, 9, 13, 17, 21) get two mailings, and YD02 goes in before
        // YD01 so that the mailing identities run against the mailing numbers. These six second
        // mailings turn 23 manuscripts into 29 joined rows. In the 新稿件 tab, 9 and 21 drop out as
        // multiples of 3, which gives 16 + 4 = 20.
        if (i % 4 == 1
            && !add_mailing(number_of(i) + QStringLiteral("YD02"), number_of(i), QStringLiteral("2024-04-01 10:00:00")))
            return false;
        // The month is i % 2 + 3: April for the odd numbers, the same moment as their YD02, and
        // March for the even ones. The two mailings of one manuscript therefore tie on 寄刊时间 and
        // just their identity can order them. Numbers with i % 4 of 0 or 3 are not mailed and have
        // NULL there.
        if ((i % 4 == 1 || i % 4 == 2)
            && !add_mailing(number_of(i) + QStringLiteral("YD01"), number_of(i),
                            QStringLiteral("2024-0%1-01 10:00:00").arg(i % 2 + 3)))
            return false;
    }
    // The pattern matches the rows dated 13 March, those with i % 4 == 3: six rows end up without
    // a date. The space after 13 keeps the match on the day.
    return exec_sql(SharedDatabase::db(),
                    QStringLiteral("UPDATE [文章信息表] SET [登记时间] = NULL WHERE [登记时间] LIKE '%13 %'"));
}

// The plain query: every matching row in the list's order, as "序号 key/mailing".
QStringList plain_rows(const ListSource &src, const SqlPart &where, const QString &order, bool desc)
{
    // A source with tie-breakers is taken to be the joined one, since its rows need a second
    // identity to be told apart. The mailing number is selected just in that case; otherwise NULL
    // fills its place and both forms have two columns.
    const bool joined = !src.tie_breakers.isEmpty();
    const QString dir = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // The reference the paged reads are compared with: one statement without LIMIT or OFFSET,
    // sorted by the wanted column and then by identity in the same direction. All five texts are
    // filled in by one arg() call, so a percent sign inside an inserted text is not taken for a
    // place marker. order must be a column the source knows, because the result of column() is
    // used without a test.
    QString plain = QStringLiteral("SELECT [文章信息表].[文章编号], %1 FROM [文章信息表] %2 WHERE %3 ORDER BY %4%5, "
                                   "[文章信息表].[文章ID]%5")
                        .arg(joined ? QStringLiteral("[寄刊登记表].[寄刊编号]") : QStringLiteral("NULL"), src.joins,
                             where.isEmpty() ? QStringLiteral("1 = 1") : where.sql, src.column(order)->expr, dir);
    // Two mailings of one manuscript share its identity, so the mailing identity has to decide
    // between them.
    if (joined)
        plain += QStringLiteral(", [寄刊登记表].[寄刊ID]") + dir;
    QStringList rows;
    // An error is returned as a single row, so the comparison in the test fails and prints the
    // database's message.
    Sql q(SharedDatabase::db());
    if (!q.exec(plain, where.params))
        return {QStringLiteral("failed: ") + q.error_text()};
    // 序号 counts from 1 over the whole list, not per page. A row reads like "1
    // WG2024030001/WG2024030001YD02", and one without a mailing ends in the slash because NULL
    // reads as empty text.
    while (q.next())
        rows << QStringLiteral("%1 %2/%3").arg(rows.size() + 1).arg(q.value(0).toString(), q.value(1).toString());
    return rows;
}

// The rows a model shows, in the same form.
QStringList shown_rows(const ListModel &model)
{
    QStringList got;
    // A negative index means the column is not shown, and the part after the slash stays empty, as
    // plain_rows() writes it for an unjoined source. For a joined source the caller must therefore
    // show 寄刊编号, or the two forms cannot agree.
    const int mailing = model.column_of(QStringLiteral("寄刊编号"));
    // Column 1 of the model is 序号, after the tick box in column 0. data_row_count() leaves out the
    // totals row.
    for (int r = 0; r < model.data_row_count(); ++r)
        got << QStringLiteral("%1 %2/%3")
                   .arg(model.raw_value(r, 1).toLongLong())
                   .arg(model.key_at(r), mailing < 0 ? QString() : model.text(r, mailing));
    return got;
}

// The 新稿件 tab of the joined list, sorted by 作者姓名, five rows a page.
struct TiedTab {
    // On the rows of add_tied_articles() this tab has 20 rows, so four full pages of five.
    ListSource src = article_list_source(true);
    SqlPart where = status_is(QStringLiteral("新稿件"));
    QStringList visible = {QStringLiteral("文章编号"), QStringLiteral("寄刊编号")};
    QString order = QStringLiteral("作者姓名");
    int size = 5;
};

// Temporary tables on the shared connection (the pagers' kept rows).
int temp_tables()
{
    // sqlite_temp_master belongs to the connection, so this counts what the shared connection
    // holds and no other. A failed query gives -1, which matches none of the counts the tests
    // expect.
    Sql q(SharedDatabase::db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM [sqlite_temp_master] WHERE [type] = 'table'")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Builds the name an index has in the database, for example IX_文章信息表_处理情况_登记时间_文章ID. The test on
// old files drops indexes by this name, so a change in the naming has to be made here too.
QString index_name(const IndexDef &i)
{
    return QStringLiteral("IX_") + i.table + QLatin1Char('_') + i.columns.join(QLatin1Char('_'));
}

} // namespace

// Tests of the list service, from the filter conditions up to the list window, which share one
// SQLite file in dir_. Qt Test calls initTestCase() once and init() before each test and each data
// row, so rows do not carry over. Anything else a test changes, such as the open database, it must
// put back itself.
class TestListQuery : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // If a check fails here, Qt Test runs none of the tests, since they all need the open
    // database.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
    }
    // Signing in again matters as well as clearing: the test of own rows leaves other users
    // behind, and the signed-in user decides which rows a list may show.
    void init()
    {
        QVERIFY(clear_articles());
        sign_in_admin();
    }

    // Three manuscripts that differ in their receiver show that the row filter compares the whole
    // "number-name" text: neither the same name nor a similar number is enough.
    void own_rows_only_for_staff_without_overview()
    {
        Article a;
        a.number = number_of(1);
        a.status = QStringLiteral("新稿件");
        a.receiver = QStringLiteral("YG0002-李四");
        QVERIFY(add_article(a));
        a.number = number_of(2);
        a.receiver = QStringLiteral("YG0001-张三");
        QVERIFY(add_article(a));
        // Same name, other number: not his row.
        a.number = number_of(3);
        a.receiver = QStringLiteral("YG0009-张三");
        QVERIFY(add_article(a));

        // f names the column to compare but not yet the value. own_rows_value_for() reads the
        // signed-in user at the moment of the call, so the value has to be fetched again after
        // each sign-in.
        const ListSource src = article_list_source();
        ListFilter f;
        f.status = status_is(QStringLiteral("新稿件"));
        f.own_rows_column = QStringLiteral("收稿人");

        // Signed in without rights, 张三 gets the value YG0001-张三 and sees one of the three rows.
        // The count must be filtered as well, and it is also left in
        // app_state().last_total_record_count.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        f.own_rows_value = own_rows_value_for(app_state());
        Result r = list_all(src, f);
        QVERIFY(r.ok);
        QCOMPARE(r.numbers, QStringList{number_of(2)});
        QCOMPARE(r.count, 1);
        QCOMPARE(app_state().last_total_record_count, 1);

        // The overview right and the administrator see every row.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll});
        // The same person with the overview right: the filter still names its column, yet all
        // three rows are counted.
        f.own_rows_value = own_rows_value_for(app_state());
        QCOMPARE(list_all(src, f).count, 3);
        // A staff member named "admin" is no administrator.
        sign_in_as(QStringLiteral("YG0005"), QStringLiteral("admin"));
        // The rights decide, not the name: this user gets a value to filter by, while the
        // administrator gets an empty one.
        QCOMPARE(own_rows_value_for(app_state()), QStringLiteral("YG0005-admin"));
        sign_in_admin();
        QVERIFY(own_rows_value_for(app_state()).isEmpty());
    }

    // Column names reach the SQL text and cannot be bound as parameters, so each name is checked
    // against the source's own list. The test goes through stored column choices, search fields,
    // the date field and the sort field.
    void hidden_columns_are_dropped_by_exact_name()
    {
        const ListSource src = article_list_source();
        const QStringList hidden = {QStringLiteral("联系电话")};
        // Trace of the stored text: 联系电话 is hidden, 作者姓名 stays, 联系电话X is unknown, the qualified
        // 文章编号 is the key and moves to the front, the second 作者姓名 is a repeat and 不存在 is unknown.
        // Two columns remain. A match on part of a name would confuse 联系电话 with 联系电话X.
        const QStringList cols = resolve_visible_columns(
            src, QStringLiteral("[联系电话],[作者姓名],[联系电话X],[文章信息表].[文章编号],[作者姓名],[不存在]"), {},
            hidden);
        // Key first, no hidden, unknown or repeated names.
        QCOMPARE(cols, (QStringList{QStringLiteral("文章编号"), QStringLiteral("作者姓名")}));
        // Nothing stored: the defaults, also filtered.
        QCOMPARE(
            resolve_visible_columns(src, QString(), {QStringLiteral("作者姓名"), QStringLiteral("联系电话")}, hidden),
            (QStringList{QStringLiteral("文章编号"), QStringLiteral("作者姓名")}));
        // The key never goes, even when listed as hidden.
        QCOMPARE(resolve_visible_columns(src, QString(), {}, {QStringLiteral("文章编号")}).value(0),
                 QStringLiteral("文章编号"));

        // A hidden or unknown field cannot be searched or filtered on.
        ListFilter f;
        // Allowing a search on a hidden field would reveal its content through which rows match,
        // so the whole filter is refused rather than the field skipped.
        f.mode = SearchMode::Keyword;
        f.keywords = {{QStringLiteral("联系电话"), QStringLiteral("138")}};
        QVERIFY(!build_conditions(src, f, dialect_of(SharedDatabase::db()), hidden).ok);
        // A text that is no column name fails the lookup, whatever SQL it contains. No hidden list
        // is passed here, so the refusal comes from the unknown name alone.
        f.keywords = {{QStringLiteral("[作者姓名]) OR 1=1 --"), QStringLiteral("x")}};
        QVERIFY(!build_conditions(src, f, dialect_of(SharedDatabase::db())).ok);
        f.mode = SearchMode::Period;
        f.date_column = QStringLiteral("文章标题; DROP TABLE x");
        // The dates are valid, so the date column is the one thing left to refuse.
        f.start = f.end = QDate(2024, 3, 1);
        QVERIFY(!build_conditions(src, f, dialect_of(SharedDatabase::db())).ok);

        // An unknown sort column falls back to the key; it never reaches SQL.
        const BuiltSql b =
            build_page_sql(src, {QStringLiteral("文章编号")}, {}, QStringLiteral("x]; DROP"), false, 20, 1);
        // Unlike a search field, an unknown sort column is no error: the list still has a defined
        // order, that of its key.
        QVERIFY(!b.sql.contains(QStringLiteral("DROP")));
        QVERIFY(b.sql.contains(QStringLiteral("ORDER BY [文章信息表].[文章编号] ASC")));

        // The page's identities are read with LIMIT/OFFSET on SQLite and
        // OFFSET ... FETCH on SQL Server, the parameters in statement order.
        SqlPart where;
        where.sql = QStringLiteral("[处理情况] = ?");
        where.params = {QStringLiteral("新稿件")};
        // Page 3 with 20 rows skips (3 - 1) * 20 = 40. SQLite takes the limit first and then the
        // offset, so the values are 20, 40; SQL Server takes them the other way round, 40, 20. The
        // status comes first in both, because WHERE stands before them in the statement. A swapped
        // pair would still run and return wrong rows.
        const BuiltSql lite = build_page_sql(src, {}, where, {}, false, 20, 3, DatabaseKind::Sqlite);
        QVERIFY(lite.sql.contains(QStringLiteral(" LIMIT ? OFFSET ?)")));
        QVERIFY(!lite.sql.contains(QStringLiteral("FETCH")));
        QCOMPARE(lite.params, (QVariantList{QStringLiteral("新稿件"), qint64(20), qint64(40)}));
        const BuiltSql server = build_page_sql(src, {}, where, {}, false, 20, 3, DatabaseKind::SqlServer);
        QVERIFY(server.sql.contains(QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY)")));
        QVERIFY(!server.sql.contains(QStringLiteral("LIMIT")));
        QCOMPARE(server.params, (QVariantList{QStringLiteral("新稿件"), qint64(40), qint64(20)}));
    }

    // Each word holds a character with a meaning in LIKE or in SQL text, and the titles in the
    // test include a near match that would be found too if that meaning came through.
    void keyword_matches_literally_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // As a wildcard, the percent sign would make this find 500篇 as well.
        QTest::newRow("percent") << QStringLiteral("50%") << QStringList{QStringLiteral("50%的方法")};
        // As a wildcard, the underscore stands for any one character and would also match axb研究.
        QTest::newRow("underscore") << QStringLiteral("a_b") << QStringList{QStringLiteral("a_b研究")};
        // In SQL Server's LIKE, brackets list a set of characters, so [x] would match a plain x,
        // as in 论x.
        QTest::newRow("bracket") << QStringLiteral("[x]") << QStringList{QStringLiteral("论[x]")};
        // The backslash is the escape character of the LIKE conditions. Left undoubled it would
        // vanish from the word, and cd路径 would be found instead.
        QTest::newRow("backslash") << QStringLiteral("c\\d") << QStringList{QStringLiteral("c\\d路径")};
        QTest::newRow("quote") << QStringLiteral("o'k") << QStringList{QStringLiteral("o'k")};
        // The control case: a word without special characters matches anywhere in the title and
        // finds both rows, in key order.
        QTest::newRow("plain") << QStringLiteral("50")
                               << QStringList{QStringLiteral("50%的方法"), QStringLiteral("500篇")};
    }
    void keyword_matches_literally()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        // Title i is stored under number_of(i + 1), which is how the check below gets from a key
        // back to its title.
        const QStringList titles = {QStringLiteral("50%的方法"), QStringLiteral("500篇"),  QStringLiteral("a_b研究"),
                                    QStringLiteral("axb研究"),   QStringLiteral("论[x]"),  QStringLiteral("论x"),
                                    QStringLiteral("c\\d路径"),  QStringLiteral("cd路径"), QStringLiteral("o'k")};
        for (int i = 0; i < titles.size(); ++i) {
            Article a;
            a.number = number_of(i + 1);
            a.title = titles.at(i);
            a.status = QStringLiteral("新稿件");
            QVERIFY(add_article(a));
        }
        ListFilter f;
        f.mode = SearchMode::Keyword;
        f.keywords = {{QStringLiteral("文章标题"), word}};
        const Result r = list_all(article_list_source(), f, {}, {QStringLiteral("文章标题")});
        QVERIFY(r.ok);
        QStringList found;
        // The last four digits of the key are the position plus one: WG2024030003 gives 3 and so
        // titles.at(2).
        for (const QString &n : r.numbers)
            found << titles.at(n.right(4).toInt() - 1);
        QCOMPARE(found, expected);
        QCOMPARE(r.count, expected.size());
    }

    // Five moments around the edges of March: a second before it, its first second, the morning
    // and the last second of its last day, and midnight of 1 April. The middle three belong to the
    // period.
    void period_includes_the_whole_end_day()
    {
        const QStringList when = {QStringLiteral("2024-02-29 23:59:59"), QStringLiteral("2024-03-01 00:00:00"),
                                  QStringLiteral("2024-03-31 09:30:00"), QStringLiteral("2024-03-31 23:59:59"),
                                  QStringLiteral("2024-04-01 00:00:00")};
        for (int i = 0; i < when.size(); ++i) {
            Article a;
            a.number = number_of(i + 1);
            a.status = QStringLiteral("新稿件");
            a.registered = when.at(i);
            QVERIFY(add_article(a));
        }
        ListFilter f;
        f.mode = SearchMode::Period;
        f.date_column = QStringLiteral("登记时间");
        f.start = QDate(2024, 3, 1);
        // The end is a date without a time. Compared as 2024-03-31 00:00:00 it would lose both
        // rows of that day, so the condition has to reach up to, but not include, the next
        // midnight.
        f.end = QDate(2024, 3, 31);
        Result r = list_all(article_list_source(), f);
        QCOMPARE(r.numbers, (QStringList{number_of(2), number_of(3), number_of(4)}));

        // One day, with a keyword: both apply.
        f.mode = SearchMode::KeywordAndPeriod;
        // Start and end on the same day still cover 24 hours: rows 3 and 4 lie in it, and the
        // keyword 0004 leaves row 4.
        f.start = f.end = QDate(2024, 3, 31);
        f.keywords = {{QStringLiteral("文章编号"), QStringLiteral("0004")}};
        r = list_all(article_list_source(), f);
        QCOMPARE(r.numbers, QStringList{number_of(4)});
    }

    // Tabs can add joined tables and conditions of their own. Here a manuscript mailed twice, one
    // not mailed and one with another status go through the joined source, and then a condition
    // with OR is combined with the filter on own rows.
    void status_tabs_with_joins()
    {
        Article a;
        a.number = number_of(1);
        a.status = QStringLiteral("已寄刊稿件");
        QVERIFY(add_article(a));
        a.number = number_of(2);
        QVERIFY(add_article(a));
        a.number = number_of(3);
        a.status = QStringLiteral("待寄刊稿件");
        QVERIFY(add_article(a));
        // Mailed twice: one row per mailing.
        QVERIFY(
            add_mailing(number_of(1) + QStringLiteral("YD01"), number_of(1), QStringLiteral("2024-03-05 10:00:00")));
        QVERIFY(
            add_mailing(number_of(1) + QStringLiteral("YD02"), number_of(1), QStringLiteral("2024-04-05 10:00:00")));

        // The join must keep manuscripts without a mailing: row 1 appears twice, once per mailing,
        // and row 2 once with empty mailing columns. The count is of joined rows, so it is 3 and
        // not 2.
        const ListSource joined = article_list_source(true);
        ListFilter f;
        f.status = status_is(QStringLiteral("已寄刊稿件"));
        Result r = list_all(joined, f, {}, {QStringLiteral("寄刊编号")});
        QVERIFY(r.ok);
        QCOMPARE(r.numbers, (QStringList{number_of(1), number_of(1), number_of(2)}));
        QCOMPARE(r.count, 3);

        // A period on the joined mailing date.
        f.mode = SearchMode::Period;
        // Only the mailing of 5 March lies in the period. The one of 5 April is outside, and row 2
        // has no mailing date, which no period matches.
        f.date_column = QStringLiteral("寄刊时间");
        f.start = QDate(2024, 3, 1);
        f.end = QDate(2024, 3, 31);
        r = list_all(joined, f, {}, {QStringLiteral("寄刊编号")});
        QCOMPARE(r.numbers, QStringList{number_of(1)});
        // The unjoined source does not know the mailing columns.
        QVERIFY(!build_conditions(article_list_source(), f, dialect_of(SharedDatabase::db())).ok);

        // A tab whose condition is a disjunction: the other conditions apply to both halves.
        clear_articles();
        // Starting from a new Article drops the values left from the rows above. Below, a field
        // not set again keeps its value from the row before, so row 3 is still 写就稿件 and 代写代发.
        a = Article();
        a.number = number_of(1);
        a.status = QStringLiteral("待审稿件");
        a.receiver = QStringLiteral("YG0001-张三");
        QVERIFY(add_article(a));
        a.number = number_of(2);
        a.status = QStringLiteral("写就稿件");
        a.cooperation = QStringLiteral("代写代发");
        QVERIFY(add_article(a));
        a.number = number_of(3);
        a.receiver = QStringLiteral("YG0002-李四");
        QVERIFY(add_article(a));
        a.number = number_of(4);
        a.receiver = QStringLiteral("YG0001-张三");
        a.cooperation = QStringLiteral("代写");
        QVERIFY(add_article(a));
        ListFilter review;
        // AND binds tighter than OR, so this reads: 待审稿件, or 写就稿件 with 代写代发. If another condition
        // were put in front without parentheses, it would hold for the first half alone, and row
        // 3, which belongs to another receiver, would come through the second half. Row 4 fails on
        // its cooperation type.
        review.status = {
            QStringLiteral(
                "[文章信息表].[处理情况] = ? OR [文章信息表].[处理情况] = ? AND [文章信息表].[合作类型] = ?"),
            {QStringLiteral("待审稿件"), QStringLiteral("写就稿件"), QStringLiteral("代写代发")}};
        review.own_rows_column = QStringLiteral("收稿人");
        review.own_rows_value = QStringLiteral("YG0001-张三");
        r = list_all(article_list_source(), review);
        QCOMPARE(r.numbers, (QStringList{number_of(1), number_of(2)}));
    }

    // The page count is rounded up, and the first 序号 is (page - 1) * size + 1, so page 2 of 20
    // starts at 21.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("first"); // 序号 of the first row shown, 0 for none
        QTest::addColumn<int>("shown");
        QTest::newRow("first page") << 41 << 20 << 1 << 3 << 1 << 20;
        QTest::newRow("third page") << 60 << 20 << 3 << 3 << 41 << 20;
        QTest::newRow("last partial") << 41 << 20 << 3 << 3 << 41 << 1;
        QTest::newRow("exactly a page") << 20 << 20 << 1 << 1 << 1 << 20;
        QTest::newRow("two full pages") << 40 << 20 << 2 << 2 << 21 << 20;
        // A page past the end is not moved back to the last one: it succeeds and shows nothing,
        // while the page count stays 3.
        QTest::newRow("past the end") << 41 << 20 << 4 << 3 << 0 << 0;
        QTest::newRow("no rows") << 0 << 20 << 1 << 0 << 0 << 0;
        // An empty list has zero pages, so a caller may well ask for page 0. That must work like
        // an empty page and not lead to a negative offset.
        QTest::newRow("page 0 of no rows") << 0 << 20 << 0 << 0 << 0 << 0;
    }
    // Counts and then reads one page, as a list does. Count and pages describe the whole result,
    // so they are checked even where the page itself is empty.
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, size);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, first);
        QFETCH(int, shown);
        QVERIFY(add_articles(rows));
        const ListSource src = article_list_source();
        const QSqlDatabase db = SharedDatabase::db();
        const ListCount n = count_list(db, src, {}, {}, size);
        QVERIFY(n.ok);
        QCOMPARE(n.count, rows);
        QCOMPARE(n.pages, pages);
        ListModel model;
        QVERIFY(run_paged_query(db, src, {QStringLiteral("文章编号")}, {}, QStringLiteral("文章编号"), false, size,
                                page, &model));
        QCOMPARE(model.data_row_count(), shown);
        // Keys run from 1 without gaps and are the sort order here, so the 序号 of a row is also the
        // number in its key. With no rows shown there is nothing to look up.
        if (shown > 0) {
            QCOMPARE(model.raw_value(0, 1).toInt(), first);
            QCOMPARE(model.key_at(0), number_of(first));
        }
        // The totals row belongs to rows that are shown, so an empty page has none, even if the
        // list has rows on other pages.
        QCOMPARE(model.has_totals_row(), shown > 0);
    }

    void pages_never_repeat_or_drop_rows_on_equal_sort_values()
    {
        // Without a tie-breaker the database may order equal values differently for each
        // statement, and a row could then appear on two pages while another appears on none.
        QVERIFY(add_articles(47)); // one status, one receiver: all sort values equal
        const ListSource src = article_list_source();
        const QSqlDatabase db = SharedDatabase::db();
        for (bool desc : {false, true}) {
            QStringList seen;
            // 47 rows in pages of 10 make five pages, the last with seven rows.
            for (int page = 1; page <= page_count_for(47, 10); ++page) {
                ListModel model;
                QVERIFY(run_paged_query(db, src, {QStringLiteral("文章编号"), QStringLiteral("处理情况")}, {},
                                        QStringLiteral("处理情况"), desc, 10, page, &model));
                for (int r = 0; r < model.data_row_count(); ++r)
                    seen << model.key_at(r);
            }
            // Both sizes are needed: if one row were repeated and another lost, the list would
            // still hold 47 keys, but the set just 46.
            QCOMPARE(seen.size(), 47);
            QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 47);
        }
    }

    // Every page of a list, read forward or from the end, holds the rows of
    // the plain query in the same order with the same 序号: sort values tie,
    // some are NULL, identities do not follow the keys, and a manuscript with
    // two mailings is two rows of the joined list. The pager, which keeps
    // the rows of a list with conditions, gives the same pages.
    void pages_match_the_plain_query_data()
    {
        // Crosses sort column, direction, tab, keyword and join: 4 columns * 8 combinations for
        // the plain source and 5 * 8 for the joined one make 72 data rows.
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("keyword");
        for (bool joined : {false, true}) {
            QStringList orders = {QStringLiteral("登记时间"), QStringLiteral("处理情况"), QStringLiteral("文章编号"),
                                  QStringLiteral("作者姓名")};
            // Just the joined source knows 寄刊时间, so it is added as a sort column for that source
            // alone.
            if (joined)
                orders << QStringLiteral("寄刊时间");
            for (const QString &order : orders) {
                for (bool desc : {false, true}) {
                    for (bool tab : {false, true}) {
                        for (bool keyword : {false, true}) {
                            // The name of a data row spells out its combination, so a failure
                            // tells which case to run again.
                            const QString name = QStringLiteral("%1 %2%3%4%5")
                                                     .arg(order, desc ? "desc" : "asc", tab ? " tab" : "",
                                                          keyword ? " keyword" : "", joined ? " joined" : "");
                            QTest::newRow(qPrintable(name)) << order << desc << tab << joined << keyword;
                        }
                    }
                }
            }
        }
    }
    // Compares each page with the slice of the plain query's rows at the same place. Since the
    // compared text holds 序号, key and mailing, a shifted, doubled or wrongly numbered row fails as
    // surely as a missing one.
    void pages_match_the_plain_query()
    {
        QFETCH(QString, order);
        QFETCH(bool, desc);
        QFETCH(bool, tab);
        QFETCH(bool, joined);
        QFETCH(bool, keyword);
        const QSqlDatabase db = SharedDatabase::db();
        QVERIFY(add_tied_articles());

        const ListSource src = article_list_source(joined);
        ListFilter f;
        if (tab)
            f.status = status_is(QStringLiteral("新稿件"));
        if (keyword) {
            // 张 matches the odd numbers. That gives 12 rows, or 18 when joined; within the tab it
            // gives 8, or 12 when joined.
            f.mode = SearchMode::Keyword;
            f.keywords = {{QStringLiteral("作者姓名"), QStringLiteral("张")}};
        }
        const ConditionResult c = build_conditions(src, f, dialect_of(db));
        QVERIFY(c.ok);

        // The same conditions feed the plain query and the paged ones, so the comparison is about
        // order and paging, not about filtering.
        const QStringList expected = plain_rows(src, c.where, order, desc);
        // Fixed sizes guard the test itself: if the rows of add_tied_articles() changed, both
        // sides could still agree while the ties or double mailings were gone. With a keyword the
        // lower bound of 7 keeps more than one page at size 7, and the upper bound shows that the
        // keyword removed rows.
        if (!keyword)
            QCOMPARE(expected.size(), joined ? (tab ? 20 : 29) : (tab ? 16 : 23));
        else
            QVERIFY(expected.size() > 7 && expected.size() < (joined ? 20 : 16));

        const QStringList visible = {QStringLiteral("文章编号"),
                                     joined ? QStringLiteral("寄刊编号") : QStringLiteral("文章标题")};
        // Size 1 puts each tie on a page border, 4 and 7 usually leave a partial last page, and
        // 100 takes the whole list in one page.
        for (int size : {1, 4, 7, 100}) {
            const int pages = page_count_for(expected.size(), size);
            // With -1 the count is unknown and each page is read from the front. With the real
            // count, pages near the end may be read backwards and turned round, which must not
            // show in the result.
            for (qint64 known : {qint64(-1), qint64(expected.size())}) {
                // Runs one page past the end, where mid() gives an empty list and the model must
                // be empty too.
                for (int page = 1; page <= pages + 1; ++page) {
                    ListModel model;
                    QVERIFY(run_paged_query(db, src, visible, c.where, order, desc, size, page, &model, known));
                    const QStringList got = shown_rows(model);
                    QCOMPARE(got, expected.mid((page - 1) * size, size));
                }
            }
            // The pager: one query step, then the pages from the end back to the first.
            ListPager pager;
            // count() is the query step: it counts and, for a list with conditions, keeps the
            // sorted rows for the pages that follow.
            const ListCount n = pager.count(db, src, c.where, order, desc, size);
            QVERIFY(n.ok);
            QCOMPARE(n.count, expected.size());
            QCOMPARE(n.pages, pages);
            QCOMPARE(app_state().last_total_record_count, expected.size());
            // Without a tab or keyword there are no conditions, so nothing is kept and the pages
            // are read directly.
            QCOMPARE(pager.holds_rows(), tab || keyword);
            // Going backwards shows that a page does not depend on the one before it having been
            // loaded.
            for (int page = pages + 1; page >= 1; --page) {
                ListModel model;
                QVERIFY(pager.load_page(db, src, visible, c.where, order, desc, size, page, &model, n.count));
                QCOMPARE(shown_rows(model), expected.mid((page - 1) * size, size));
            }
        }
    }

    // The list window steps through a joined tab sorted by a tied column:
    // forward, back, to the last page and into the last quarter, every page
    // as the plain query has it.
    void list_window_pages_match_the_plain_query()
    {
        // Goes through the window's own controls and page buttons, so this also covers what the
        // other tests leave out: how the window puts the source together from its configuration
        // and keeps track of the current page.
        QVERIFY(add_tied_articles());
        ListWindowConfig c = ListWindowConfig::manuscript_list();
        c.tag = QStringLiteral("分页测试");
        // The window's source is unjoined and the tab brings the join along with its tie-breakers
        // and extra columns. Without the tie-breakers, two mailings of one manuscript would have
        // no fixed order between them.
        c.source = article_list_source();
        ListTabConfig fresh;
        fresh.title = QStringLiteral("新稿件");
        fresh.condition = status_is(fresh.title);
        const ListSource joined = article_list_source(true);
        fresh.joins = joined.joins;
        fresh.tie_breakers = joined.tie_breakers;
        fresh.extra_columns = table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
        c.tabs = {fresh};
        c.default_columns = {QStringLiteral("寄刊编号"), QStringLiteral("处理情况")};
        c.sort_fields = {QStringLiteral("文章编号"), QStringLiteral("作者姓名")};
        c.column_settings = false;
        ListWindow w(c);
        w.start();
        // The controls are found by object name, so renaming one in the window breaks this test.
        // Index 1 of the direction box is descending, as the expected rows below are.
        w.findChild<QComboBox *>(QStringLiteral("组合框_排序字段"))->setCurrentText(QStringLiteral("作者姓名"));
        w.findChild<QComboBox *>(QStringLiteral("组合框_排序方式"))->setCurrentIndex(1);
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_每页记录数"))->setText(QStringLiteral("3"));
        // Changing the controls is not relied on to run a query; this call reads them and starts
        // the list again with three rows a page.
        w.build_list_query();

        // The source the window is expected to arrive at: the plain one plus the tab's join,
        // tie-breakers and columns.
        ListSource src = article_list_source();
        src.joins = joined.joins;
        src.tie_breakers = joined.tie_breakers;
        src.columns += fresh.extra_columns;
        const QStringList expected =
            plain_rows(src, status_is(QStringLiteral("新稿件")), QStringLiteral("作者姓名"), true);
        QCOMPARE(expected.size(), 20);
        // 20 rows in pages of three: six full pages and a seventh with two rows.
        QCOMPARE(w.page_count(), 7);
        // Takes the page number from the window, so it can be called after any step. Page 6, for
        // example, is compared with the rows from position 15 on.
        auto page_is_right = [&] { return shown_rows(*w.model()) == expected.mid((w.page() - 1) * 3, 3); };
        QVERIFY(page_is_right());
        for (int p = 2; p <= 7; ++p) {
            w.next_page();
            QCOMPARE(w.page(), p);
            QVERIFY2(page_is_right(), qPrintable(QString::number(p)));
        }
        w.previous_page();
        QVERIFY(page_is_right());
        w.first_page();
        w.last_page();
        // The last page starts after 6 * 3 = 18 rows and holds the two that are left. Going there
        // from page 1 is a jump, unlike the steps before.
        QCOMPARE(shown_rows(*w.model()), expected.mid(18));
        w.go_to_page(6);
        QVERIFY(page_is_right());
        // The tab's rows are kept while the list is open, and dropped when it closes.
        QCOMPARE(temp_tables(), 1);
        // w still exists after close(), so it is the closing that drops the table and not the
        // destructor.
        w.close();
        QCOMPARE(temp_tables(), 0);
    }

    // The statement that keeps a list's rows: under a keyword (no index
    // serves it) the rows are found by a scan, or through the index of the
    // other conditions, and sorted; never by walking the sort order's index
    // and fetching every row to test the keyword. A status tab or a period on
    // 登记时间 is found through its index.
    void keeping_statement_plan_data()
    {
        // The expected plan of the statement that keeps the rows: how SQLite gets at 文章信息表, and
        // whether it sorts afterwards. The texts are those SQLite writes into its query plan.
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("keyword");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("found"); // the plan line of 文章信息表
        QTest::addColumn<bool>("sorted");   // sorted after finding the rows
        const QString scan = QStringLiteral("SCAN 文章信息表");
        // The index has 处理情况 first and 登记时间 next, so the rows of one status already come out in
        // date order.
        const QString by_status_date =
            QStringLiteral("SEARCH 文章信息表 USING INDEX IX_文章信息表_处理情况_登记时间_文章ID");
        // COVERING means that the index alone answers the statement: status, number and identity
        // are all in it, and the table is not touched.
        const QString by_status_number =
            QStringLiteral("SEARCH 文章信息表 USING COVERING INDEX IX_文章信息表_处理情况_文章编号_文章ID");
        const QString by_date = QStringLiteral("SEARCH 文章信息表 USING INDEX IX_文章信息表_登记时间_文章ID");
        for (const QString &order :
             {QStringLiteral("文章编号"), QStringLiteral("登记时间"), QStringLiteral("作者姓名")})
            QTest::newRow(qPrintable(QStringLiteral("keyword by ") + order))
                << order << false << true << false << scan << true;
        // The status is looked up in the index, whose order already fits, so no sort follows. The
        // keyword needs the author, which is not in the index, so this one is not covering.
        QTest::newRow("keyword and tab by 登记时间")
            << QStringLiteral("登记时间") << true << true << false << by_status_date << false;
        QTest::newRow("tab by 文章编号") << QStringLiteral("文章编号") << true << false << false << by_status_number
                                         << false;
        // The date index narrows the rows to the period but delivers them by date, so a sort by
        // author has to follow.
        QTest::newRow("keyword and period by 作者姓名")
            << QStringLiteral("作者姓名") << false << true << true << by_date << true;
    }
    // No rows are added, because just the plan is compared and the tables are empty after init().
    void keeping_statement_plan()
    {
        QFETCH(QString, order);
        QFETCH(bool, tab);
        QFETCH(bool, keyword);
        QFETCH(bool, period);
        QFETCH(QString, found);
        QFETCH(bool, sorted);
        const QSqlDatabase db = SharedDatabase::db();
        const ListSource src = article_list_source();
        ListFilter f;
        if (tab)
            f.status = status_is(QStringLiteral("新稿件"));
        if (keyword)
            f.keywords = {{QStringLiteral("作者姓名"), QStringLiteral("张")}};
        // The dates below are filled in for each case; the mode decides whether they or the
        // keyword take part in the conditions.
        f.mode = keyword && period ? SearchMode::KeywordAndPeriod
               : keyword           ? SearchMode::Keyword
               : period            ? SearchMode::Period
                                   : SearchMode::None;
        f.date_column = QStringLiteral("登记时间");
        f.start = QDate(2024, 3, 1);
        f.end = QDate(2024, 3, 31);
        const ConditionResult c = build_conditions(src, f, dialect_of(db));
        QVERIFY(c.ok);
        // An index can be read from either end, so the direction must change neither the access
        // path nor the need to sort.
        for (bool desc : {false, true}) {
            const QStringList plan = query_plan(db, build_keep_select(db, src, c.where, order, desc));
            QString line;
            // The space before the name picks the line that reads the table and passes over text
            // where the name is part of an index name, as in IX_文章信息表_登记时间_文章ID.
            for (const QString &l : plan) {
                if (l.contains(QStringLiteral(" 文章信息表")))
                    line = l;
            }
            // SQLite adds the compared columns after the index name. Requiring the end of the line
            // or a space there keeps an index with a longer name from passing for the expected
            // one.
            QVERIFY2(line == found || line.startsWith(found + QLatin1Char(' ')), qPrintable(plan.join(" | ")));
            QCOMPARE(plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY")), sorted);
        }
    }

    // Kept rows follow the database: after another client (a second
    // connection on the file) or another window of this client (the same
    // connection) changed the rows, the next page step counts and keeps them
    // anew, so a manuscript moved off the tab or deleted leaves no gap and
    // the count follows. Another window keeping its own rows changes nothing.
    void kept_rows_follow_changes_elsewhere_data()
    {
        // The two cases are told apart because a change from another connection and one from the
        // same connection have to be noticed by different means.
        QTest::addColumn<bool>("other_client");
        QTest::newRow("other client") << true;
        QTest::newRow("other window") << false;
    }
    // Keeps the rows, changes the tables behind the pager's back and then asks for a page with the
    // old count. The page must come from the changed rows and the new count must be handed back.
    void kept_rows_follow_changes_elsewhere()
    {
        QFETCH(bool, other_client);
        QVERIFY(add_tied_articles());
        const QSqlDatabase db = SharedDatabase::db();
        const TiedTab t;
        const QStringList before = plain_rows(t.src, t.where, t.order, false);
        QCOMPARE(before.size(), 20);
        // Takes a row of plain_rows() apart: "7 WG2024030007/" gives the key between the space and
        // the slash, and mailing_of() gives what follows the slash, here nothing.
        auto key_of = [](const QString &row) {
            return row.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0);
        };
        auto mailing_of = [](const QString &row) { return row.section(QLatin1Char('/'), 1); };

        ListPager pager;
        // This pager has a condition and keeps its 20 rows; unkept has none and reads its 29 rows
        // directly. Both are asked again after the change.
        QCOMPARE(pager.count(db, t.src, t.where, t.order, false, t.size).count, 20);
        ListPager unkept;
        QCOMPARE(unkept.count(db, t.src, {}, t.order, false, t.size).count, 29);
        {
            ListPager other_window;
            // Another pager on the same connection writes its own kept rows. That is a write too,
            // but not one to the list's tables, so it must not make the first pager start over.
            QVERIFY(other_window.count(db, t.src, status_is(QStringLiteral("已寄刊稿件")), t.order, true, t.size).ok);
            QVERIFY(other_window.holds_rows());
            ListCount recount;
            ListModel model;
            QVERIFY(pager.load_page(db, t.src, t.visible, t.where, t.order, false, t.size, 2, &model, 20, &recount));
            // recount is filled in only when the rows were counted anew, so ok still being false
            // shows that the kept rows were used.
            QVERIFY(!recount.ok);
            QCOMPARE(shown_rows(model), before.mid(t.size, t.size));
        }

        // Row 7's manuscript is deleted, row 2's moved off the tab, and the
        // second mailing of another manuscript deleted.
        const QString gone = key_of(before.at(6));
        const QString moved = key_of(before.at(1));
        QString second;
        for (const QString &row : before) {
            // Looks for a second mailing of a manuscript that the other two changes leave alone,
            // so that three separate rows are affected. If several fit, the last one is taken.
            if (mailing_of(row).endsWith(QStringLiteral("YD02")) && key_of(row) != gone && key_of(row) != moved)
                second = mailing_of(row);
        }
        QVERIFY(!second.isEmpty());
        const QString other = QStringLiteral("other_client");
        if (other_client)
            QVERIFY(open_connection(other, SharedDatabase::params()));
        {
            // A copy of a connection must be gone before removeDatabase(), so writer lives in a
            // block of its own.
            const QSqlDatabase writer = other_client ? QSqlDatabase::database(other) : db;
            QVERIFY(exec_sql(writer, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {gone}));
            QVERIFY(exec_sql(writer, QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                             {QStringLiteral("待审稿件"), moved}));
            QVERIFY(exec_sql(writer, QStringLiteral("DELETE FROM [寄刊登记表] WHERE [寄刊编号] = ?"), {second}));
        }
        if (other_client) {
            QSqlDatabase::database(other).close();
            QSqlDatabase::removeDatabase(other);
        }
        const QStringList after = plain_rows(t.src, t.where, t.order, false);
        // Of 20 rows at least three go: one or more with the deleted manuscript, one or more with
        // the moved one, and the single mailing. 17 is therefore the upper limit.
        QVERIFY(after.size() <= 17);

        // The page step after the change: the rows kept anew, counted anew.
        ListCount recount;
        ListModel model;
        // Passes the old count of 20 on purpose, as a window would that knows nothing of the
        // change.
        QVERIFY(pager.load_page(db, t.src, t.visible, t.where, t.order, false, t.size, 2, &model, 20, &recount));
        QVERIFY(recount.ok);
        QCOMPARE(recount.count, after.size());
        QCOMPARE(recount.pages, page_count_for(after.size(), t.size));
        QCOMPARE(app_state().last_total_record_count, after.size());
        QCOMPARE(shown_rows(model), after.mid(t.size, t.size));
        // Once kept anew, the rows serve all pages without another count, which again.ok staying
        // false shows.
        for (int page = 1; page <= recount.pages; ++page) {
            ListCount again;
            QVERIFY(pager.load_page(db, t.src, t.visible, t.where, t.order, false, t.size, page, &model, after.size(),
                                    &again));
            QVERIFY(!again.ok);
            QCOMPARE(shown_rows(model), after.mid((page - 1) * t.size, t.size));
        }
        // A list paged directly (no conditions) is counted anew too.
        const QStringList all = plain_rows(t.src, {}, t.order, false);
        // The moved manuscript still belongs to the list without conditions, so here just two
        // changes are certain to remove rows: 29 - 2 = 27.
        QVERIFY(all.size() <= 27);
        QVERIFY(unkept.load_page(db, t.src, t.visible, {}, t.order, false, t.size, 1, &model, 29, &recount));
        QCOMPARE(recount.count, all.size());
        QCOMPARE(shown_rows(model), all.mid(0, t.size));
    }

    // Kept rows of another query or of a connection opened afresh are kept
    // anew; a statement still reading keeps the table from being dropped;
    // releasing the pager drops it.
    void kept_rows_are_kept_anew_when_needed()
    {
        // Follows one pager through the cases in which its kept rows no longer fit the page that
        // is asked for, and watches the temporary tables to see that none is left over or dropped
        // too early.
        QVERIFY(add_tied_articles());
        const QSqlDatabase db = SharedDatabase::db();
        const TiedTab t;
        const QStringList after = plain_rows(t.src, t.where, t.order, false);
        ListPager pager;
        const ListCount n = pager.count(db, t.src, t.where, t.order, false, t.size);
        QCOMPARE(n.count, 20);
        QCOMPARE(temp_tables(), 1);

        // A statement of the connection still reading: the kept rows' table
        // cannot be dropped. The same list empties and reuses it; a list of
        // another layout (no joined table) is counted and paged directly.
        {
            // A raw query: Sql would (rightly) stop a debug build here.
            QSqlQuery reading(db);
            // Forward-only with a single next() leaves the statement unfinished: SQLite has not
            // delivered all rows, and while it is still reading, tables on this connection cannot
            // be dropped.
            reading.setForwardOnly(true);
            QVERIFY(reading.exec(QStringLiteral("SELECT [文章编号] FROM [文章信息表]")));
            QVERIFY(reading.next());
            // The same list has the same columns, so its table can be emptied and filled again
            // instead of being dropped and created.
            QCOMPARE(pager.count(db, t.src, t.where, t.order, false, t.size).count, after.size());
            QVERIFY(pager.holds_rows());
            ListModel model;
            QVERIFY(pager.load_page(db, t.src, t.visible, t.where, t.order, false, t.size, 2, &model, after.size()));
            QCOMPARE(shown_rows(model), after.mid(t.size, t.size));

            // The unjoined list needs a table without the mailing column. The old one cannot be
            // dropped yet, so the pager goes without kept rows and the pages must still be right.
            const ListSource plain = article_list_source();
            const QStringList unjoined = plain_rows(plain, t.where, t.order, false);
            const ListCount n = pager.count(db, plain, t.where, t.order, false, t.size);
            QCOMPARE(n.count, unjoined.size());
            QVERIFY(!pager.holds_rows());
            QVERIFY(pager.load_page(db, plain, {QStringLiteral("文章编号")}, t.where, t.order, false, t.size, 2, &model,
                                    n.count));
            QCOMPARE(shown_rows(model), unjoined.mid(t.size, t.size));
        }

        // The sort changed without a query step.
        const QStringList by_number = plain_rows(t.src, t.where, QStringLiteral("文章编号"), true);
        ListModel model;
        QVERIFY(pager.load_page(db, t.src, t.visible, t.where, QStringLiteral("文章编号"), true, t.size, 2, &model,
                                n.count));
        QCOMPARE(shown_rows(model), by_number.mid(t.size, t.size));

        // The connection opened afresh lost the table.
        SharedDatabase::close();
        // Temporary tables end with their connection. The pager still believes it has one and has
        // to find out that it is gone. From here on the connection is fetched through
        // SharedDatabase::db() again, because db was taken before the close.
        QVERIFY(SharedDatabase::ensure_open());
        QCOMPARE(temp_tables(), 0);
        // Page 3 starts after 2 * 5 = 10 rows.
        QVERIFY(pager.load_page(SharedDatabase::db(), t.src, t.visible, t.where, QStringLiteral("文章编号"), true,
                                t.size, 3, &model, n.count));
        QCOMPARE(shown_rows(model), by_number.mid(2 * t.size, t.size));
        QCOMPARE(temp_tables(), 1);

        // Without conditions nothing is kept; releasing drops the table.
        QVERIFY(pager.load_page(SharedDatabase::db(), t.src, t.visible, {}, t.order, false, t.size, 1, &model, -1));
        QVERIFY(!pager.holds_rows());
        QCOMPARE(temp_tables(), 0);
        {
            // Two pagers on one connection keep their rows in separate tables. When other goes out
            // of scope it drops its own and leaves that of pager in place.
            ListPager other;
            QVERIFY(other.count(SharedDatabase::db(), t.src, t.where, t.order, false, t.size).ok);
            QVERIFY(pager.count(SharedDatabase::db(), t.src, t.where, t.order, false, t.size).ok);
            QCOMPARE(temp_tables(), 2);
        }
        QCOMPARE(temp_tables(), 1);
        pager.release();
        QCOMPARE(temp_tables(), 0);
    }

    // A file made before the list indexes were added gets them when it is
    // opened; one that cannot be added fails neither the open nor the others.
    void old_files_get_the_list_indexes()
    {
        // Kept so that the shared database can be opened again at the end; the later tests go on
        // using it.
        const ConnectionParams shared = SharedDatabase::params();
        const QString path = dir_.filePath(QStringLiteral("old.db"));
        QVERIFY(test_db::create(path));
        const QString blocked = QStringLiteral("IX_文章信息表_收稿人");
        {
            // Prepares the file through a connection of its own, before the shared one opens it.
            // The block ends the connection object's life ahead of removeDatabase().
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old_file"));
            old.setDatabaseName(path);
            QVERIFY(old.open());
            // The file was created with the present schema; dropping its indexes turns it into an
            // older one. A DROP INDEX fails for an unknown name, so this also checks index_name().
            for (const IndexDef &i : schema_indexes())
                QVERIFY(exec_sql(old, QStringLiteral("DROP INDEX ") + quote_identifier(index_name(i))));
            // A table in the way of one index.
            QVERIFY(
                exec_sql(old, QStringLiteral("CREATE TABLE ") + quote_identifier(blocked) + QStringLiteral(" (x)")));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old_file"));

        ConnectionParams p = shared;
        p.sqlite_path = path;
        // Must stand before the open: Qt Test then expects the warning, and the test fails if it
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("index not added: ") + blocked));
        QVERIFY(SharedDatabase::open(p));
        QSet<QString> present;
        {
            // The query lives in a block so that it is finished before the shared connection
            // changes files again.
            Sql q(SharedDatabase::db());
            QVERIFY(q.exec(QStringLiteral("SELECT [name] FROM [sqlite_master] WHERE [type] = 'index'")));
            while (q.next())
                present.insert(q.value(0).toString());
        }
        // Each index must be there except the blocked one, whose failure must not stop those after
        // it.
        for (const IndexDef &i : schema_indexes())
            QCOMPARE(present.contains(index_name(i)), index_name(i) != blocked);
        // A name written out in full, so that index_name() is not the only witness to the naming.
        QVERIFY(present.contains(QStringLiteral("IX_文章信息表_处理情况_登记时间_文章ID")));
        QVERIFY(SharedDatabase::open(shared));
    }

    // first is the position of the page's first row in the list, counted from 0. skip and take say
    // what to read, and with reversed they count from the end of the list.
    void page_window_reads_the_last_quarter_from_the_end_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("skip");
        QTest::addColumn<qint64>("take");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("count unknown") << 20 << 3 << qint64(-1) << qint64(40) << qint64(40) << qint64(20) << false;
        QTest::newRow("first page") << 20 << 1 << qint64(41) << qint64(0) << qint64(0) << qint64(20) << false;
        // Page 3 of 41 rows holds one row. Read backwards, nothing is skipped and just one row may
        // be taken; taking 20 would bring in rows of page 2.
        QTest::newRow("last partial") << 20 << 3 << qint64(41) << qint64(40) << qint64(0) << qint64(1) << true;
        // Rows 21 to 40 have a single row behind them, so reading from the end skips 1 instead of
        // 20.
        QTest::newRow("middle of three") << 20 << 2 << qint64(41) << qint64(20) << qint64(1) << qint64(20) << true;
        QTest::newRow("exact middle") << 20 << 2 << qint64(60) << qint64(20) << qint64(20) << qint64(20) << false;
        // This case and the next mark the border. Both have 60 rows before page 4: with 20 rows
        // behind it the page is read forward, and with 19 behind it from the end.
        QTest::newRow("fourth of five") << 20 << 4 << qint64(100) << qint64(60) << qint64(60) << qint64(20) << false;
        QTest::newRow("fourth of five, short")
            << 20 << 4 << qint64(99) << qint64(60) << qint64(19) << qint64(20) << true;
        // The case it is made for: the last page of 100000 rows skips nothing instead of 99980
        // rows.
        QTest::newRow("last full") << 20 << 5000 << qint64(100000) << qint64(99980) << qint64(0) << qint64(20) << true;
        // The page starts at 60 and the list ends at 41, so there is no distance from the end to
        // count. It is read forward and finds nothing.
        QTest::newRow("past the end") << 20 << 4 << qint64(41) << qint64(60) << qint64(60) << qint64(20) << false;
        QTest::newRow("page 0") << 20 << 0 << qint64(0) << qint64(0) << qint64(0) << qint64(20) << false;
    }
    // page_window() is plain arithmetic and needs no rows, so each result is compared directly
    // with its data column.
    void page_window_reads_the_last_quarter_from_the_end()
    {
        QFETCH(int, size);
        QFETCH(int, page);
        QFETCH(qint64, count);
        const PageWindow w = page_window(size, page, count);
        QTEST(w.first, "first");
        QTEST(w.skip, "skip");
        QTEST(w.take, "take");
        QTEST(w.reversed, "reversed");
    }

    // SQL Server 2012 and later: an ORDER BY inside a derived table needs
    // OFFSET ... FETCH (or TOP), FETCH needs at least one row, every derived
    // table an alias, and T-SQL knows no LIMIT.
    void sql_server_page_text()
    {
        // Builds statements for SQL Server without running them and checks their text for the
        // rules that SQL Server enforces.
        const ListSource joined = article_list_source(true);
        SqlPart where;
        where.sql = QStringLiteral("[文章信息表].[作者姓名] LIKE ? ESCAPE '\\' AND [文章信息表].[处理情况] = ?");
        where.params = {QStringLiteral("%张%"), QStringLiteral("已寄刊稿件")};
        // With 95 rows known, page 5 is the last and holds 15 of them, so both the forward and the
        // reversed form of the statement are built.
        for (qint64 known : {qint64(-1), qint64(95)}) {
            for (int page : {1, 3, 5}) {
                const BuiltSql b =
                    build_page_sql(joined, {QStringLiteral("文章编号"), QStringLiteral("寄刊编号")}, where,
                                   QStringLiteral("寄刊时间"), true, 20, page, DatabaseKind::SqlServer, known);
                const QString &sql = b.sql;
                QVERIFY(!sql.contains(QStringLiteral("LIMIT")));
                QVERIFY(!sql.contains(QStringLiteral("NULLS ")));
                // Each place marker needs its value; a piece of SQL added or repeated without its
                // parameters shows up here.
                QCOMPARE(sql.count(QLatin1Char('?')), b.params.size());
                // Parentheses balance; each derived table is ordered only
                // with OFFSET ... FETCH and is named.
                int depth = 0;
                // Positions of the parentheses still open. At each closing one the last position
                // is taken off, which gives the text between the matching pair, inner pairs first.
                QList<int> opened;
                for (int i = 0; i < sql.size(); ++i) {
                    if (sql.at(i) == QLatin1Char('(')) {
                        ++depth;
                        opened << i;
                    } else if (sql.at(i) == QLatin1Char(')')) {
                        QVERIFY(--depth >= 0);
                        const int from = opened.takeLast();
                        const QString body = sql.mid(from + 1, i - from - 1);
                        // Parentheses around a condition do not begin with SELECT and are passed
                        // over; what does is treated as a derived table and needs its alias right
                        // after the closing one.
                        if (body.startsWith(QStringLiteral("SELECT "))) {
                            QVERIFY2(sql.mid(i + 1).startsWith(QStringLiteral(" AS [")), qPrintable(sql));
                            // The search also sees an ORDER BY deeper inside, so a table around an
                            // ordered one has to end with OFFSET ... FETCH as well.
                            if (body.contains(QStringLiteral(" ORDER BY ")))
                                QVERIFY(body.endsWith(QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY")));
                        }
                    }
                }
                QCOMPARE(depth, 0);
                // The last parameter is the number of rows to fetch, and SQL Server refuses FETCH
                // NEXT 0 ROWS.
                QVERIFY(b.params.last().toLongLong() >= 1);
                // The order inside a derived table does not bind the outer statement, so the outer
                // one sorts again. It uses the list's own direction for all three columns, also
                // when the page was read from the end.
                QVERIFY(
                    sql.endsWith(QStringLiteral(" ORDER BY [寄刊登记表].[寄刊时间] DESC, [文章信息表].[文章ID] DESC, "
                                                "[寄刊登记表].[寄刊ID] DESC")));
            }
        }
    }

    void page_size_guard_and_caption()
    {
        // The page size is typed by the user. Zero, nothing, letters and negative numbers all give
        // 20, and spaces around a valid number do not matter.
        QCOMPARE(normalise_page_size(QStringLiteral("0")), 20);
        QCOMPARE(normalise_page_size(QString()), 20);
        QCOMPARE(normalise_page_size(QStringLiteral("abc")), 20);
        QCOMPARE(normalise_page_size(QStringLiteral("-5")), 20);
        QCOMPARE(normalise_page_size(QStringLiteral(" 35 ")), 35);
        // Rounded up: 41 rows need a third page for one row, while 40 fill two exactly.
        QCOMPARE(page_count_for(41, 20), 3);
        QCOMPARE(page_count_for(40, 20), 2);
        QCOMPARE(page_count_for(0, 20), 0);
        // A page size of 0 gives one page instead of a division by zero.
        QCOMPARE(page_count_for(5, 0), 1);
        // The space at the end is part of the caption and is compared too.
        QCOMPARE(page_caption(41, 3, 2), QStringLiteral("全部【41】条数据，共【3】页，当前第【2】页 "));
        QCOMPARE(page_caption(0, 0, 1), QStringLiteral("全部【0】条数据，共【0】页，当前第【1】页 "));
    }

    // Three manuscripts shown two to a page: the third is not visible, but its money has to be in
    // the totals. Each row also takes a different status per column, for the colours.
    void totals_cover_all_pages_and_status_colours()
    {
        const QStringList income = {QStringLiteral("待收款"), QStringLiteral("未清账"), QStringLiteral("已清账")};
        const QStringList expense = {QStringLiteral("待交款"), QStringLiteral("未清账"), QStringLiteral("已清账")};
        const QStringList commission = {QStringLiteral("未付清"), QStringLiteral("已付清"), QStringLiteral("待收")};
        for (int i = 0; i < 3; ++i) {
            Article a;
            a.number = number_of(i + 1);
            a.status = QStringLiteral("新稿件");
            // The three amounts have no exact binary form, so their sum is compared with a
            // tolerance below. 1000.5 has one, so 3001.5 can be compared as text.
            a.page_fee = 0.1 * (i + 1); // 0.1 + 0.2 + 0.3
            a.receivable = 1000.5;
            a.income_status = income.at(i);
            a.expense_status = expense.at(i);
            a.commission_status = commission.at(i);
            QVERIFY(add_article(a));
        }
        const ListSource src = article_list_source();
        const QSqlDatabase db = SharedDatabase::db();
        const QStringList visible = {QStringLiteral("文章编号"),     QStringLiteral("版费合计"),
                                     QStringLiteral("应收款合计"),   QStringLiteral("财务收入状态"),
                                     QStringLiteral("财务支出状态"), QStringLiteral("提成支付状态"),
                                     QStringLiteral("文章标题")};
        // Of the seven visible columns just the two money columns can be summed, hence two totals.
        const ListCount n = count_list(db, src, {}, total_columns_of(visible), 2);
        QVERIFY(n.ok);
        QCOMPARE(n.totals.keys().size(), 2);

        // Page 1 of 2 rows; the totals are those of all three rows.
        ListModel model;
        QVERIFY(run_paged_query(db, src, visible, {}, QStringLiteral("文章编号"), false, 2, 1, &model));
        model.set_totals(n.totals);
        // Two data rows and the totals row, which the model appends after them as row 2.
        QCOMPARE(model.rowCount(), 3);
        // The tick box and 序号 come before the visible columns: 1 + 1 + 7 = 9.
        QCOMPARE(model.columnCount(), 1 + 1 + visible.size());
        QCOMPARE(model.header_texts().mid(0, 3),
                 (QStringList{QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("文章编号")}));
        QVERIFY(model.is_totals_row(2));
        QCOMPARE(model.text(2, 1), QStringLiteral("合计"));
        const int fee = model.column_of(QStringLiteral("版费合计"));
        QVERIFY(qAbs(model.raw_value(2, fee).toDouble() - 0.6) < 1e-9);
        QCOMPARE(model.text(2, model.column_of(QStringLiteral("应收款合计"))), QStringLiteral("3001.5"));
        QVERIFY(model.text(2, model.column_of(QStringLiteral("文章标题"))).isEmpty());
        // Money is shown in its shortest exact text, never rounded.
        QCOMPARE(model.text(0, fee), QStringLiteral("0.1"));
        QCOMPARE(model.data(model.index(0, fee), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));

        // A cell without a background gives an invalid QColor, which is what the checks for no
        // colour rely on.
        auto colour = [&](int row, const QString &col) {
            return model.data(model.index(row, model.column_of(col)), Qt::BackgroundRole).value<QColor>();
        };
        QCOMPARE(colour(0, QStringLiteral("财务收入状态")), QColor(255, 255, 0));
        QCOMPARE(colour(0, QStringLiteral("财务支出状态")), QColor(255, 0, 255));
        QCOMPARE(colour(0, QStringLiteral("提成支付状态")), QColor(192, 96, 0));
        // The same text 未清账 is red under income and orange under expense, so the colour depends on
        // the column as well as on the status.
        QCOMPARE(colour(1, QStringLiteral("财务收入状态")), QColor(255, 0, 0));
        QCOMPARE(colour(1, QStringLiteral("财务支出状态")), QColor(255, 128, 0));
        QVERIFY(!colour(1, QStringLiteral("提成支付状态")).isValid());
        // The totals row has no status and stays uncoloured.
        QVERIFY(
            !model.data(model.index(2, model.column_of(QStringLiteral("财务收入状态"))), Qt::BackgroundRole).isValid());

        // A grid that holds all its rows sums them itself.
        ListModel all;
        // A page size of 20 brings in all three rows, so the sum over the loaded rows equals that
        // of the whole list. With two rows a page it would be too small.
        QVERIFY(run_paged_query(db, src, visible, {}, QStringLiteral("文章编号"), false, 20, 1, &all));
        all.compute_totals_from_rows();
        QCOMPARE(all.text(3, all.column_of(QStringLiteral("应收款合计"))), QStringLiteral("3001.5"));
    }

    // Without data rows there is no totals row either, so the grid is really empty. Row -1 is what
    // a view reports when it has no current row, and it must be refused like row 0.
    void empty_result_has_no_totals_row()
    {
        ListModel model;
        QVERIFY(run_paged_query(SharedDatabase::db(), article_list_source(), {QStringLiteral("文章编号")}, {},
                                QString(), false, 20, 1, &model));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.has_current_article(0));
        QVERIFY(!model.has_current_article(-1));
    }

    // Three stored dates for the three forms a cell can have: date and time, nothing, and date
    // alone. The empty sort column falls back to the key, so the rows stand in the order of their
    // numbers.
    void dates_and_placeholders_in_cells()
    {
        Article a;
        a.number = number_of(1);
        a.registered = QStringLiteral("2024-03-05 09:07:00");
        QVERIFY(add_article(a));
        a.number = number_of(2);
        // This date is a placeholder for none and is shown as an empty cell.
        a.registered = QStringLiteral("1899-12-30 00:00:00");
        QVERIFY(add_article(a));
        a.number = number_of(3);
        a.registered = QStringLiteral("2025-01-01 00:00:00");
        QVERIFY(add_article(a));
        ListModel model;
        QVERIFY(run_paged_query(SharedDatabase::db(), article_list_source(),
                                {QStringLiteral("文章编号"), QStringLiteral("登记时间")}, {}, QString(), false, 20, 1,
                                &model));
        const int c = model.column_of(QStringLiteral("登记时间"));
        // Numbers are shown without leading zeros, and a time of midnight is left out, as the
        // third row shows.
        QCOMPARE(model.text(0, c), QStringLiteral("2024-3-5 9:7:0"));
        QCOMPARE(model.text(1, c), QString());
        QCOMPARE(model.text(2, c), QStringLiteral("2025-1-1"));
        // The stored form is read by hand; what is no date stays no date.
        QCOMPARE(read_date(QStringLiteral("2024-12-31 23:59:58")), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
        // 30 February has the right form but does not exist. The other has the right length, but a
        // sign where a digit belongs; a plain number conversion would read -024 as a year.
        for (const QString &bad : {QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("-024-03-05 10:00:00")})
            QVERIFY2(!read_date(bad).isValid(), qPrintable(bad));
    }

    // The totals row looks like any other row to the view, so each way of ticking or selecting has
    // to leave it out: tick_all(), setData(), the item flags and the current row.
    void tick_helpers_and_collect()
    {
        QVERIFY(add_articles(5));
        ListModel model;
        QVERIFY(run_paged_query(SharedDatabase::db(), article_list_source(), {QStringLiteral("文章编号")}, {},
                                QString(), false, 20, 1, &model));
        QCOMPARE(model.rowCount(), 6); // five rows and the totals row

        model.tick_all();
        QCOMPARE(model.count_ticked(), 5);
        // Five data rows take the indexes 0 to 4, so index 5 is the totals row.
        QVERIFY(!model.is_ticked(5)); // the totals row never counts
        QVERIFY(!model.setData(model.index(5, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!(model.flags(model.index(5, 0)) & Qt::ItemIsUserCheckable));
        model.untick_all();
        QCOMPARE(model.count_ticked(), 0);

        // Nothing ticked, the totals row current: nothing selected.
        QVERIFY(ticked_or_current_articles(model, 5).isEmpty());
        // Nothing ticked: the current data row counts.
        QCOMPARE(ticked_or_current_articles(model, 1), QStringList{number_of(2)});
        // One ticked row wins over the current row.
        QVERIFY(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
        // Row 3 is the fourth manuscript. The current row 0 is not added to the ticked one.
        QCOMPARE(ticked_or_current_articles(model, 0), QStringList{number_of(4)});
        // Several ticked rows, top to bottom.
        model.set_ticked(1, true);
        // Row 3 was ticked before row 1, yet the result follows the rows and not the order of
        // ticking.
        QCOMPARE(ticked_or_current_articles(model, 0), (QStringList{number_of(2), number_of(4)}));
    }

    // Defaults first, then saving, then reading through a second object, so that the values must
    // have gone through the file.
    void settings_round_trip()
    {
        const QString path = dir_.filePath(QStringLiteral("ini/sys.ini"));
        ListSettings st(QStringLiteral("出刊管理"), path);
        // Nothing has been saved under this name yet, so these are the defaults: 20 rows a page, a
        // tab height of 28 and no stored widths.
        QCOMPARE(st.page_size_text(), QStringLiteral("20"));
        QCOMPARE(st.page_size(), 20);
        QCOMPARE(st.tab_height(), 28);
        QVERIFY(st.widths(QStringLiteral("待出刊稿件")).isEmpty());

        QVERIFY(st.save_page_size(QStringLiteral("35")));
        // Columns are stored for each tab, so the two saves must not overwrite each other.
        QVERIFY(st.save_columns(QStringLiteral("已寄刊稿件"), QStringLiteral("[作者姓名],[寄刊编号]")));
        QVERIFY(st.save_columns(QStringLiteral("待出刊稿件"), QStringLiteral("[文章标题]")));
        // A width of 0 has to come back as 0 and not be taken for a missing value.
        QVERIFY(st.save_widths(QStringLiteral("已寄刊稿件"), {30, 50, 100, 0, 120}));
        QVERIFY(st.save_tab_height(QStringLiteral("40")));

        ListSettings again(QStringLiteral("出刊管理"), path);
        QCOMPARE(again.page_size(), 35);
        QCOMPARE(again.columns(QStringLiteral("已寄刊稿件")), QStringLiteral("[作者姓名],[寄刊编号]"));
        QCOMPARE(again.columns(QStringLiteral("待出刊稿件")), QStringLiteral("[文章标题]"));
        QCOMPARE(again.widths(QStringLiteral("已寄刊稿件")), (QList<int>{30, 50, 100, 0, 120}));
        QCOMPARE(again.tab_height(), 40);

        // Sections and keys as other copies of the program read them.
        QCOMPARE(ini_read(path, QStringLiteral("出刊管理数据显示配置"), QStringLiteral("每页显示记录数")),
                 QStringLiteral("35"));
        // Widths are stored as one text with bars between them; a change of this form would leave
        // existing settings unreadable.
        QCOMPARE(ini_read(path, QStringLiteral("出刊管理表单列宽配置"), QStringLiteral("已寄刊稿件")),
                 QStringLiteral("30|50|100|0|120"));
        // Another window's settings stay apart.
        QCOMPARE(ListSettings(QStringLiteral("审稿管理"), path).page_size(), 20);

        // A page size of 0 or text falls back to 20.
        QVERIFY(st.save_page_size(QStringLiteral("0")));
        // Saving accepts the 0, and the fallback to 20 happens on reading, so a file edited by
        // hand is covered too.
        QCOMPARE(st.page_size(), 20);
        QVERIFY(
            ini_write(path, QStringLiteral("出刊管理表单列宽配置"), QStringLiteral("x"), QStringLiteral("30|abc|70")));
        // An unreadable width becomes -1 and keeps its place. Leaving it out would move 70 to the
        // column before.
        QCOMPARE(st.widths(QStringLiteral("x")), (QList<int>{30, -1, 70}));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here. QTEST_MAIN
// supplies main() with the application object that the list window's widgets need.
QTEST_MAIN(TestListQuery)
#include "test_list_query.moc"
