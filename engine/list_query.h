#pragma once
// The paged list query behind every list window: the whitelist of columns a
// list may show, search, sort and filter on, the WHERE conditions built from
// the search state, the page query (the page's identities read in the sort
// order, joined back), the one aggregate query that gives the row count and
// the money totals, and the pager that keeps a filtered list's rows in order.

#include "engine/db.h"
#include "engine/outcome.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace manudesk {

class GridRows;
struct AppState;

// One column a list knows: its name (the grid header) and the SQL
// expression it reads. Only known columns ever reach a statement.
struct ListColumn {
    QString name;
    QString expr; // "[文章信息表].[作者姓名]"
    ColumnKind kind = ColumnKind::Text;
};

// The columns of a schema table, qualified by the table; all of its
// displayable columns when `names` is empty (pictures are left out).
QList<ListColumn> table_list_columns(const QString &table, const QStringList &names = {});

// A SQL fragment with the values bound to its "?" placeholders.
struct SqlPart {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

// How a search box's word meets the column: escaped, its "%" and "_" match
// themselves; or as typed, they stay wildcards (the lists that always took it so).
enum class SearchWord { Escaped, AsTyped };
// The condition of every search box: `column` (a quoted, known column or
// expression) holds `word` anywhere. A word the catalog cannot hold is in no
// row: the condition matches nothing and the word is not sent, which the
// driver would refuse as it refuses such a save.
SqlPart contains_search(const QString &column, const QString &word, SearchWord how, const QSqlDatabase &db);

// What one list reads: base table, identity, key, joins and the whitelist.
struct ListSource {
    QString table;             // "文章信息表"
    QString identity;          // "文章ID": the tie-breaker of the order
    QString key_column;        // "文章编号": always the first shown column
    QString joins;             // join text written in code, e.g. a LEFT JOIN
    QStringList tie_breakers;  // further ORDER BY expressions (identities of joined tables)
    QList<ListColumn> columns; // the whitelist

    const ListColumn *column(const QString &name) const;
    bool knows(const QString &name) const { return column(name) != nullptr; }
    QString identity_expr() const;
};

// The manuscript list source: 文章信息表 with all its displayable columns;
// `with_mailings` adds the LEFT JOIN of 寄刊登记表 and its 12 columns.
ListSource article_list_source(bool with_mailings = false);
// The 12 mailing columns a joined list may show.
const QStringList &mailing_columns();

enum class SearchMode { None = 0, Keyword = 1, Period = 2, KeywordAndPeriod = 3 };

struct KeywordTerm {
    QString field; // a known column name
    QString word;  // as typed; escaped for LIKE when the condition is built
};

// The search state of a list, turned into conditions by build_conditions.
struct ListFilter {
    SqlPart status;          // the tab's condition, written in code
    QString own_rows_column; // e.g. "收稿人"; empty: the list has no own-rows rule
    QString own_rows_value;  // number "-" name; empty when the user sees all rows
    SearchMode mode = SearchMode::None;
    QList<KeywordTerm> keywords; // used in the keyword modes
    QString date_column;         // used in the period modes
    QDate start;
    QDate end;            // the whole end day is included
    QList<SqlPart> extra; // conditions of the list's own (category, level, price)
};

// The own-rows value of the signed-in user: empty when the user sees every manuscript.
QString own_rows_value_for(const AppState &state);

struct ConditionResult : Outcome {
    SqlPart where; // joined by AND, without "WHERE"; may be empty
};

// Builds the conditions. Field and date-column names go through the source's
// whitelist and must not be hidden; every value is a parameter; a keyword is
// matched literally (`LIKE ? ESCAPE '\'`); a period runs from the start day's
// midnight to before the midnight after the end day.
ConditionResult build_conditions(const ListSource &source, const ListFilter &filter, const Dialect &dialect,
                                 const QStringList &hidden = {});

// "[作者姓名],[文章信息表].[文章编号]" -> 作者姓名, 文章编号 (brackets and table dropped).
QStringList parse_column_list(const QString &text);
// 作者姓名, 文章标题 -> "[作者姓名],[文章标题]".
QString join_column_list(const QStringList &names);

// The shown columns of a tab: the key first, then the stored list (or the
// defaults when nothing is stored), keeping only known columns, dropping
// hidden names (exact match) and repeats. The key is never dropped.
QStringList resolve_visible_columns(const ListSource &source, const QString &stored, const QStringList &defaults,
                                    const QStringList &hidden);

// A page size from a box or a setting; 0, negative, empty or non-numeric give 20.
int normalise_page_size(const QString &text);
inline constexpr int kDefaultPageSize = 20;
// Pages for a row count: rounded up; 0 rows give 0 pages.
int page_count_for(qint64 count, int page_size);
// "全部【n】条数据，共【p】页，当前第【c】页 "
QString page_caption(qint64 count, int pages, int page);

struct BuiltSql {
    QString sql;
    QVariantList params;
};

// Where a page lies among the rows in the list's order: `first` rows come
// before it. With the row count known, a page in the last quarter is read
// backwards from the end (`reversed`): `skip` rows, then `take` rows.
struct PageWindow {
    qint64 first = 0;
    qint64 skip = 0;
    qint64 take = 0;
    bool reversed = false;
};
PageWindow page_window(qint64 page_size, qint64 page, qint64 known_count = -1);

// The page query: the page's identities (and the joined tables' identities)
// read in the order <col> <dir>, <identity> <dir>, ... with LIMIT/OFFSET
// (OFFSET ... FETCH on SQL Server 2012 and later), joined back for the shown
// columns, in the list's order. `order_column` must be a known column (else
// the key is used). With `known_count` (the row count of the same conditions)
// a page in the last quarter is read from the end; the rows are the same.
// `with_identity` adds the row's identity last (kRowIdentityColumn), which a
// grid keeps unseen.
BuiltSql build_page_sql(const ListSource &source, const QStringList &visible, const SqlPart &where,
                        const QString &order_column, bool descending, int page_size, int page,
                        DatabaseKind kind = DatabaseKind::Sqlite, qint64 known_count = -1, bool with_identity = false);
// COUNT(*) and one SUM per total column, over the same FROM, joins and WHERE.
BuiltSql build_aggregate_sql(const ListSource &source, const SqlPart &where, const QStringList &total_columns);

// The money columns among the shown ones that get a total.
QStringList total_columns_of(const QStringList &visible, const QStringList &money = {});

struct ListCount : Outcome {
    qint64 count = 0;
    int pages = 0;
    QHash<QString, double> totals;
};

// Runs the aggregate query; stores the count in last_total_record_count.
ListCount count_list(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                     const QStringList &total_columns, int page_size);

// Runs the page query and loads it into the model (tick column as the model is
// set), 序号 first: page_window(...).first plus the row's place on the page.
// `known_count`: the count_list result for the same conditions, or -1.
Outcome run_paged_query(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                        const SqlPart &where, const QString &order_column, bool descending, int page_size, int page,
                        GridRows *model, qint64 known_count = -1);

// The statement that keeps (or reads) the identities of the rows meeting
// `where` in the list's order. Where SQLite would find them by walking the
// sort order's index and fetching every row to test a condition that no
// index serves (a keyword), the sort term is written "+expr": the rows are
// then found by one scan (or through an index that serves the conditions)
// and sorted afterwards, which at a million manuscripts is ten times less
// work than the walk when the sort order is unrelated to the row order.
BuiltSql build_keep_select(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                           const QString &order_column, bool descending);
// SQLite's plan of a statement ("SCAN ...", "SEARCH ... USING INDEX ...").
QStringList query_plan(const QSqlDatabase &db, const BuiltSql &statement);

// The query and page steps of one list window. Where the list has
// conditions, SQLite would test row after row along the sort order's index
// to find a deep page (a keyword can use no index at all), so the query step
// keeps the matching rows' identities in the list's order in a temporary
// table of the connection, numbered by their place, and counts them in the
// same pass (build_keep_select); a page step then joins its rows by place,
// at any depth. The table lives in SQLite's temporary store (a file), so the
// process does not grow with the list. It is rebuilt by every query step and
// refresh, and by a page step after the database changed since (another
// client's commit: PRAGMA data_version; this connection's own writes, from
// another window: total_changes()), so a row moved off the list or deleted
// elsewhere leaves no gap; it is dropped with the pager. A list without
// conditions, and every list on SQL Server, is paged through the sort order
// directly (build_page_sql); on SQLite its count is taken anew after a change
// too.
// A restore replaces the whole database through this client's own
// connection, which neither data_version nor total_changes() counts: the
// restore calls this so every kept list of this client is rebuilt at its
// next step, as after another client's write.
void note_database_replaced();

class ListPager {
public:
    ListPager();
    ~ListPager();
    ListPager(const ListPager &) = delete;
    ListPager &operator=(const ListPager &) = delete;

    // Query step: the row count of the conditions (stored in
    // last_total_record_count), keeping their rows where that is done.
    ListCount count(const QSqlDatabase &db, const ListSource &source, const SqlPart &where, const QString &order_column,
                    bool descending, int page_size);
    // Page step: one page into the model, 序号 first. Kept rows are read by
    // their place, and 序号 is that place. Kept rows of another query (the
    // sort changed since the query step, the connection was opened afresh)
    // or of a database changed since they were kept are kept anew first.
    // `known_count`: the count of the query step, or -1. Where the rows were
    // counted anew, `recount` (when given) gets the new count.
    Outcome load_page(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                      const SqlPart &where, const QString &order_column, bool descending, int page_size, int page,
                      GridRows *model, qint64 known_count = -1, ListCount *recount = nullptr);
    // Drops the kept rows (the list closes).
    void release();
    // Whether this query is paged through kept rows.
    static bool keeps_rows(const QSqlDatabase &db, const SqlPart &where);
    // Whether rows are kept now.
    bool holds_rows() const { return kept_; }

private:
    QString signature(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                      const QString &order_column, bool descending) const;
    ListCount keep(const QSqlDatabase &db, const ListSource &source, const SqlPart &where, const QString &order_column,
                   bool descending, int page_size);
    Outcome load_kept(const QSqlDatabase &db, const ListSource &source, const QStringList &visible, int page_size,
                      int page, GridRows *model) const;

    QString table_;       // the temporary table, one per pager
    QString connection_;  // the connection it lives on
    QString kept_for_;    // signature of the query whose rows it keeps
    QString counted_for_; // signature (without the order) of the query last counted
    QString stamp_;       // the database's state when it was counted
    QString layout_;      // connection handle and key count of the table made, empty: none
    bool kept_ = false;
};

// One tab of a list: its title and the rows it shows of the source.
struct ListTabConfig {
    QString title;
    SqlPart condition;               // status condition, written in code; empty: none
    QString joins;                   // added to the source's joins on this tab
    QStringList tie_breakers;        // identities of the joined tables
    QList<ListColumn> extra_columns; // columns of the joined tables
};

} // namespace manudesk
