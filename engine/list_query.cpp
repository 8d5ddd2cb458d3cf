#include "engine/list_query.h"

#include "engine/app_state.h"
#include "engine/grid_rows.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace manudesk {

namespace {

QString qualified(const QString &table, const QString &column)
{
    return quote_identifier(table) + QLatin1Char('.') + quote_identifier(column);
}

QString strip_brackets(QString item)
{
    item = item.trimmed();
    if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
        item = item.mid(1, item.size() - 2);
    return item.trimmed();
}

} // namespace

QList<ListColumn> table_list_columns(const QString &table, const QStringList &names)
{
    QList<ListColumn> out;
    const TableDef *def = schema_table(table);
    if (!def)
        return out;
    auto add = [&](const ColumnDef &c) {
        if (c.kind == ColumnKind::Picture)
            return;
        ListColumn lc;
        lc.name = c.name;
        lc.expr = qualified(table, c.name);
        lc.kind = c.kind == ColumnKind::Identity ? ColumnKind::Integer : c.kind;
        out << lc;
    };
    if (names.isEmpty()) {
        for (const ColumnDef &c : def->columns)
            add(c);
    } else {
        for (const QString &n : names) {
            if (const ColumnDef *c = def->column(n))
                add(*c);
        }
    }
    return out;
}

const ListColumn *ListSource::column(const QString &name) const
{
    for (const ListColumn &c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString ListSource::identity_expr() const
{
    return qualified(table, identity);
}

const QStringList &mailing_columns()
{
    static const QStringList cols =
        QStringLiteral(
            "寄刊ID,寄刊编号,寄刊时间,寄刊人,邮递单位,邮件编号,寄刊数量,附寄内容,收件人,收件地址,收件电话,备注")
            .split(QLatin1Char(','));
    return cols;
}

ListSource article_list_source(bool with_mailings)
{
    ListSource s;
    s.table = QStringLiteral("文章信息表");
    s.identity = QStringLiteral("文章ID");
    s.key_column = QStringLiteral("文章编号");
    s.columns = table_list_columns(s.table, article_columns());
    if (with_mailings) {
        s.joins = QStringLiteral("LEFT JOIN [寄刊登记表] ON [寄刊登记表].[文章编号] = [文章信息表].[文章编号]");
        // A manuscript mailed twice is two rows: the mailing orders them.
        s.tie_breakers << QStringLiteral("[寄刊登记表].[寄刊ID]");
        s.columns += table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
    }
    return s;
}

QString own_rows_value_for(const AppState &state)
{
    return state.sees_all_articles() ? QString() : state.receiver_text();
}

SqlPart contains_search(const QString &column, const QString &word, SearchWord how, const QSqlDatabase &db)
{
    if (!first_unstorable_char(word, storage_code_page(db)).isEmpty())
        return {QStringLiteral("1 = 0"), {}};
    if (how == SearchWord::Escaped)
        return {column + QLatin1Char(' ') + kLikeEscaped, {like_contains_pattern(word)}};
    return {column + QStringLiteral(" LIKE ?"), {QLatin1Char('%') + word + QLatin1Char('%')}};
}

ConditionResult build_conditions(const ListSource &source, const ListFilter &filter, const Dialect &dialect,
                                 const QStringList &hidden)
{
    ConditionResult r;
    QStringList parts;
    QVariantList params;
    auto add = [&](const SqlPart &p) {
        if (p.isEmpty())
            return;
        parts << QLatin1Char('(') + p.sql + QLatin1Char(')');
        params += p.params;
    };
    auto usable = [&](const QString &name) -> const ListColumn * {
        if (hidden.contains(name))
            return nullptr;
        return source.column(name);
    };

    add(filter.status);

    if (!filter.own_rows_column.isEmpty() && !filter.own_rows_value.isEmpty()) {
        const ListColumn *c = source.column(filter.own_rows_column);
        if (!c) {
            r.message = QStringLiteral("unknown own-rows column %1").arg(filter.own_rows_column);
            return r;
        }
        add({c->expr + QStringLiteral(" = ?"), {filter.own_rows_value}});
    }

    const bool keyword = filter.mode == SearchMode::Keyword || filter.mode == SearchMode::KeywordAndPeriod;
    const bool period = filter.mode == SearchMode::Period || filter.mode == SearchMode::KeywordAndPeriod;

    if (keyword) {
        for (const KeywordTerm &t : filter.keywords) {
            const ListColumn *c = usable(t.field);
            if (!c) {
                r.message = kFieldNotAllowed;
                return r;
            }
            add(contains_search(c->expr, t.word, SearchWord::Escaped, SharedDatabase::db()));
        }
    }

    if (period) {
        const ListColumn *c = usable(filter.date_column);
        if (!c) {
            r.message = kFieldNotAllowed;
            return r;
        }
        if (!filter.start.isValid() || !filter.end.isValid()) {
            r.message = QStringLiteral("起止日期不正确！");
            return r;
        }
        // Stored dates carry a time of day: the end day counts up to its last second.
        add({c->expr + QStringLiteral(" >= ? AND ") + c->expr + QStringLiteral(" < ?"),
             {dialect.bind_date(filter.start.startOfDay()), dialect.bind_date(filter.end.addDays(1).startOfDay())}});
    }

    for (const SqlPart &p : filter.extra)
        add(p);

    r.where.sql = parts.join(QStringLiteral(" AND "));
    r.where.params = params;
    r.ok = true;
    return r;
}

QStringList parse_column_list(const QString &text)
{
    QStringList out;
    for (const QString &raw : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString item = raw.trimmed();
        // "[表].[列]" names its table; the list knows the column by name.
        const int dot = item.lastIndexOf(QLatin1String("].["));
        if (dot >= 0)
            item = item.mid(dot + 2);
        item = strip_brackets(item);
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

QString join_column_list(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << QLatin1Char('[') + n + QLatin1Char(']');
    return out.join(QLatin1Char(','));
}

QStringList resolve_visible_columns(const ListSource &source, const QString &stored, const QStringList &defaults,
                                    const QStringList &hidden)
{
    QStringList chosen = parse_column_list(stored);
    if (chosen.isEmpty())
        chosen = defaults;
    QStringList out{source.key_column};
    for (const QString &name : chosen) {
        if (out.contains(name) || hidden.contains(name) || !source.knows(name))
            continue;
        out << name;
    }
    return out;
}

int normalise_page_size(const QString &text)
{
    // Read as every whole-number box is, so what 保存设置 accepts is what pages.
    const Typed<qlonglong> t = read_typed_whole_number(text);
    return t.ok && !t.empty && t.value > 0 && t.value <= kWholeMax ? int(t.value) : kDefaultPageSize;
}

int page_count_for(qint64 count, int page_size)
{
    if (count <= 0)
        return 0;
    if (page_size <= 0)
        page_size = kDefaultPageSize;
    return int((count + page_size - 1) / page_size);
}

QString page_caption(qint64 count, int pages, int page)
{
    return QStringLiteral("全部【%1】条数据，共【%2】页，当前第【%3】页 ").arg(count).arg(pages).arg(page);
}

namespace {

QString from_where(const ListSource &source, const SqlPart &where)
{
    QString sql = QStringLiteral(" FROM ") + quote_identifier(source.table);
    if (!source.joins.isEmpty())
        sql += QLatin1Char(' ') + source.joins;
    // Identities start at 1, so no "identity > 0" guard: on SQLite it turns
    // the offset's plain walk over the index into a test of every entry.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql;
    return sql;
}

} // namespace

PageWindow page_window(qint64 page_size, qint64 page, qint64 known_count)
{
    PageWindow w;
    if (page_size <= 0)
        page_size = kDefaultPageSize;
    w.first = page_size * qMax<qint64>(0, page - 1);
    w.skip = w.first;
    w.take = page_size;
    if (known_count < 0 || w.first >= known_count)
        return w;
    // A page in the last quarter is read backwards from the end, so the last
    // page costs what the first does. Only there: where every row is looked
    // up (a keyword), SQLite steps to the next row cheaply but seeks the
    // previous one, and a backward walk costs up to about three times as
    // much per row.
    const qint64 take = qMin(page_size, known_count - w.first);
    const qint64 after = known_count - w.first - take;
    if (after * 3 < w.first) {
        w.reversed = true;
        w.skip = after;
        w.take = take;
    }
    return w;
}

namespace {

// Sort value, identity, then the joined tables' identities: a total order,
// so pages never repeat or drop rows on equal sort values.
QStringList order_terms(const ListSource &source, const QString &order_column)
{
    const ListColumn *order = source.column(order_column);
    if (!order)
        order = source.column(source.key_column);
    QStringList terms;
    if (order)
        terms << order->expr;
    terms << source.identity_expr();
    terms += source.tie_breakers;
    return terms;
}

QString order_by(const QStringList &terms, bool descending)
{
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QStringList out;
    for (const QString &e : terms)
        out << e + dir;
    return out.join(QStringLiteral(", "));
}

// The identities a page is read by: [k0] the base table's, [k1]... the
// joined tables'.
QStringList identity_selects(const ListSource &source)
{
    QStringList keys{source.identity_expr() + QStringLiteral(" AS [k0]")};
    for (int i = 0; i < source.tie_breakers.size(); ++i)
        keys << source.tie_breakers.at(i) + QStringLiteral(" AS [k%1]").arg(i + 1);
    return keys;
}

// SELECT <lead><shown columns> FROM <page> AS [分页], joined back to the
// base table by [k0] and to the joined tables' row by [k1]...; `condition`
// (without WHERE) is added. `with_identity` reads the row's identity last,
// for the grid to keep unseen (kRowIdentityColumn).
QString join_back_sql(const ListSource &source, const QStringList &visible, const QString &lead,
                      const QString &page_from, const QString &condition, bool with_identity = false)
{
    QStringList cols;
    for (const QString &name : visible) {
        if (const ListColumn *c = source.column(name))
            cols << c->expr + QStringLiteral(" AS ") + quote_identifier(c->name);
    }
    if (cols.isEmpty())
        cols << source.identity_expr();
    if (with_identity)
        cols << source.identity_expr() + QStringLiteral(" AS ") + quote_identifier(kRowIdentityColumn);

    QString sql = QStringLiteral("SELECT ") + lead + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                + page_from + QStringLiteral(" AS [分页] INNER JOIN ") + quote_identifier(source.table)
                + QStringLiteral(" ON ") + source.identity_expr() + QStringLiteral(" = [分页].[k0]");
    if (!source.joins.isEmpty())
        sql += QLatin1Char(' ') + source.joins;
    QStringList conditions;
    if (!condition.isEmpty())
        conditions << condition;
    for (int i = 0; i < source.tie_breakers.size(); ++i) {
        const QString k = QStringLiteral("[分页].[k%1]").arg(i + 1);
        const QString &t = source.tie_breakers.at(i);
        conditions << QStringLiteral("(%1 = %2 OR %1 IS NULL AND %2 IS NULL)").arg(t, k);
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return sql;
}

} // namespace

BuiltSql build_page_sql(const ListSource &source, const QStringList &visible, const SqlPart &where,
                        const QString &order_column, bool descending, int page_size, int page, DatabaseKind kind,
                        qint64 known_count, bool with_identity)
{
    const PageWindow w = page_window(page_size, page, known_count);
    const QStringList terms = order_terms(source, order_column);

    // The page's identities only, read through the sort order's index; the
    // shown columns are joined back for the rows of the page alone.
    BuiltSql b;
    QString inner = QStringLiteral("SELECT ") + identity_selects(source).join(QStringLiteral(", "))
                  + from_where(source, where) + QStringLiteral(" ORDER BY ")
                  + order_by(terms, descending != w.reversed);
    b.params << where.params;
    if (kind == DatabaseKind::SqlServer) {
        inner += QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
        b.params << w.skip << w.take;
    } else {
        inner += QStringLiteral(" LIMIT ? OFFSET ?");
        b.params << w.take << w.skip;
    }
    b.sql = join_back_sql(source, visible, {}, QLatin1Char('(') + inner + QLatin1Char(')'), {}, with_identity)
          + QStringLiteral(" ORDER BY ") + order_by(terms, descending);
    return b;
}

BuiltSql build_aggregate_sql(const ListSource &source, const SqlPart &where, const QStringList &total_columns)
{
    QStringList sel{QStringLiteral("COUNT(*)")};
    for (const QString &name : total_columns) {
        if (const ListColumn *c = source.column(name))
            sel << QStringLiteral("SUM(") + c->expr + QLatin1Char(')');
    }
    BuiltSql b;
    b.sql = QStringLiteral("SELECT ") + sel.join(QStringLiteral(", ")) + from_where(source, where);
    b.params = where.params;
    return b;
}

QStringList total_columns_of(const QStringList &visible, const QStringList &money)
{
    const QStringList &m = money.isEmpty() ? money_total_columns() : money;
    QStringList out;
    for (const QString &name : visible) {
        if (m.contains(name))
            out << name;
    }
    return out;
}

namespace {

// Through Sql, so a statement started beside an open query is caught.
Outcome run(Sql &q, const BuiltSql &b)
{
    return q.exec(b.sql, b.params) ? Outcome::success() : Outcome::failure(q.error_text());
}

} // namespace

ListCount count_list(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                     const QStringList &total_columns, int page_size)
{
    ListCount r;
    QStringList known;
    for (const QString &name : total_columns) {
        if (source.knows(name))
            known << name;
    }
    const BuiltSql b = build_aggregate_sql(source, where, known);
    Sql q(db);
    if (const Outcome ran = run(q, b); !ran) {
        r.message = ran.message;
        return r;
    }
    if (q.next()) {
        r.count = q.value(0).toLongLong();
        for (int i = 0; i < known.size(); ++i)
            r.totals.insert(known.at(i), q.value(i + 1).toDouble());
    }
    r.pages = page_count_for(r.count, page_size);
    app_state().last_total_record_count = int(r.count);
    r.ok = true;
    return r;
}

namespace {

// 序号, then the shown columns the source knows.
QList<GridField> page_fields(const ListSource &source, const QStringList &visible)
{
    QList<GridField> fields{{QStringLiteral("序号"), ColumnKind::Integer}};
    for (const QString &name : visible) {
        if (const ListColumn *c = source.column(name))
            fields << GridField{c->name, c->kind};
    }
    return fields;
}

} // namespace

Outcome run_paged_query(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                        const SqlPart &where, const QString &order_column, bool descending, int page_size, int page,
                        GridRows *model, qint64 known_count)
{
    const BuiltSql b = build_page_sql(source, visible, where, order_column, descending, page_size, page,
                                      dialect_of(db).kind(), known_count, true);
    Sql q(db);
    if (Outcome ran = run(q, b); !ran) {
        model->clear_rows();
        return ran;
    }
    // 序号: the rows before the page, then the row's place on it.
    if (!model->load(q.query(), page_fields(source, visible), page_window(page_size, page, known_count).first))
        return Outcome::failure({});
    return Outcome::success();
}

namespace {

std::atomic<int> pager_tables{0};

// The SQLite connection handle: a connection opened afresh under the same
// name has lost the temporary tables of the old one.
QString connection_handle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return {};
    return QString::number(quintptr(*static_cast<void *const *>(h.constData())), 16);
}

qint64 total_changes(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT total_changes()")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Rows the pagers wrote to their own tables, per connection handle: they
// are no change to the lists' rows.
QHash<QString, qint64> &pager_changes()
{
    static QHash<QString, qint64> changes;
    return changes;
}

// Adds what a pager writes in its scope to pager_changes.
class OwnWrites {
public:
    explicit OwnWrites(const QSqlDatabase &db) : db_(db), before_(total_changes(db)) {}
    ~OwnWrites()
    {
        const qint64 after = total_changes(db_);
        if (before_ >= 0 && after > before_)
            pager_changes()[connection_handle(db_)] += after - before_;
    }
    OwnWrites(const OwnWrites &) = delete;
    OwnWrites &operator=(const OwnWrites &) = delete;

private:
    QSqlDatabase db_;
    qint64 before_;
};

// Restores of this client (note_database_replaced).
qint64 &database_replacements()
{
    static qint64 n = 0;
    return n;
}

// What the connection knows of the database's state: commits of other
// connections (data_version), its own writes other than the pagers'
// (total_changes()) and this client's restores. Empty where it cannot be
// read (SQL Server).
QString data_stamp(const QSqlDatabase &db)
{
    const QString handle = connection_handle(db);
    if (handle.isEmpty())
        return {};
    Sql q(db);
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return QStringLiteral("?");
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    const qint64 changes = total_changes(db);
    if (changes < 0)
        return QStringLiteral("?");
    return QStringLiteral("%1/%2/%3")
        .arg(version)
        .arg(changes - pager_changes().value(handle))
        .arg(database_replacements());
}

BuiltSql keep_select(const ListSource &source, const SqlPart &where, const QString &order_column, bool descending,
                     bool scan)
{
    QStringList terms = order_terms(source, order_column);
    if (scan)
        terms[0].prepend(QLatin1Char('+'));
    BuiltSql b;
    b.sql = QStringLiteral("SELECT ") + identity_selects(source).join(QStringLiteral(", ")) + from_where(source, where)
          + QStringLiteral(" ORDER BY ") + order_by(terms, descending);
    b.params = where.params;
    return b;
}

// "SCAN <table> USING INDEX ...": every entry of an index is walked and its
// row fetched from the table (a covering index fetches none).
bool walks_index_fetching_rows(const QStringList &plan, const QString &table)
{
    for (const QString &line : plan) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0) != QLatin1String("SCAN"))
            continue;
        if (words.value(words.value(1) == QLatin1String("TABLE") ? 2 : 1) == table)
            return line.contains(QLatin1String(" USING INDEX "));
    }
    return false;
}

} // namespace

QStringList query_plan(const QSqlDatabase &db, const BuiltSql &statement)
{
    BuiltSql explain = statement;
    explain.sql.prepend(QStringLiteral("EXPLAIN QUERY PLAN "));
    Sql q(db);
    QStringList plan;
    if (!run(q, explain))
        return plan;
    const int detail = q.query().record().indexOf(QStringLiteral("detail"));
    while (q.next())
        plan << q.value(detail < 0 ? 3 : detail).toString();
    return plan;
}

BuiltSql build_keep_select(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                           const QString &order_column, bool descending)
{
    const BuiltSql walk = keep_select(source, where, order_column, descending, false);
    if (where.isEmpty() || dialect_of(db).kind() != DatabaseKind::Sqlite
        || !walks_index_fetching_rows(query_plan(db, walk), source.table))
        return walk;
    return keep_select(source, where, order_column, descending, true);
}

ListPager::ListPager() : table_(QStringLiteral("kept_rows_%1").arg(++pager_tables))
{
}

ListPager::~ListPager()
{
    release();
}

bool ListPager::keeps_rows(const QSqlDatabase &db, const SqlPart &where)
{
    // Without conditions the sort order's index (or one sort) serves every page.
    return !where.isEmpty() && dialect_of(db).kind() == DatabaseKind::Sqlite;
}

QString ListPager::signature(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                             const QString &order_column, bool descending) const
{
    QStringList parts{db.connectionName(),
                      connection_handle(db),
                      source.table,
                      source.identity,
                      source.joins,
                      order_by(order_terms(source, order_column), descending),
                      where.sql};
    for (const QVariant &v : where.params)
        parts << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
    return parts.join(QChar(0x1f));
}

void ListPager::release()
{
    kept_ = false;
    kept_for_.clear();
    if (layout_.isEmpty())
        return;
    if (!QSqlDatabase::contains(connection_)) {
        layout_.clear();
        return;
    }
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.isOpen()) {
        // Where it cannot be dropped now, it is emptied; the next query step
        // reuses it, or it goes with the connection.
        const OwnWrites own(db);
        Sql q(db);
        const QString table = QStringLiteral("temp.") + quote_identifier(table_);
        if (q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table))
            layout_.clear();
        else
            q.exec(QStringLiteral("DELETE FROM ") + table);
    }
}

ListCount ListPager::keep(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                          const QString &order_column, bool descending, int page_size)
{
    if (connection_ != db.connectionName())
        release();
    kept_ = false;
    kept_for_.clear();
    ListCount r;
    connection_ = db.connectionName();
    const OwnWrites own(db);
    const QString table = QStringLiteral("temp.") + quote_identifier(table_);
    // Each row's place in the list is its rowid: rows are numbered 1, 2, ...
    // in the order the SELECT hands them over.
    QStringList columns{QStringLiteral("[位置] INTEGER PRIMARY KEY"), QStringLiteral("[k0]")};
    QStringList names{QStringLiteral("[k0]")};
    for (int i = 0; i < source.tie_breakers.size(); ++i) {
        columns << QStringLiteral("[k%1]").arg(i + 1);
        names << QStringLiteral("[k%1]").arg(i + 1);
    }
    Sql q(db);
    // Emptied where it can be: a table cannot be dropped while another
    // statement of the connection is still reading.
    const QString layout = connection_handle(db) + QLatin1Char('/') + QString::number(names.size());
    const bool emptied = layout_ == layout && q.exec(QStringLiteral("DELETE FROM ") + table);
    if (!emptied) {
        if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table)) {
            r.message = q.error_text();
            return r;
        }
        layout_.clear();
        if (!q.exec(QStringLiteral("CREATE TEMP TABLE ") + quote_identifier(table_) + QStringLiteral(" (")
                    + columns.join(QStringLiteral(", ")) + QLatin1Char(')'))) {
            r.message = q.error_text();
            return r;
        }
        layout_ = layout;
    }
    kept_ = true;
    BuiltSql b = build_keep_select(db, source, where, order_column, descending);
    b.sql.prepend(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                  + QStringLiteral(") "));
    Sql insert(db);
    if (const Outcome ran = run(insert, b); !ran) {
        r.message = ran.message;
        release();
        return r;
    }
    // The one pass that kept the rows also counted them.
    r.count = insert.rows_affected();
    r.pages = page_count_for(r.count, page_size);
    r.ok = true;
    kept_for_ = signature(db, source, where, order_column, descending);
    return r;
}

ListCount ListPager::count(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                           const QString &order_column, bool descending, int page_size)
{
    // Read first: a commit that lands while the rows are read counts as a change.
    const QString stamp = data_stamp(db);
    counted_for_.clear();
    if (keeps_rows(db, where)) {
        const ListCount r = keep(db, source, where, order_column, descending, page_size);
        if (r.ok) {
            app_state().last_total_record_count = int(r.count);
            counted_for_ = signature(db, source, where, {}, false);
            stamp_ = stamp;
            return r;
        }
    }
    // Without conditions, or when the rows could not be kept (a statement
    // of the connection still reading holds the temporary store): counted
    // and paged directly.
    release();
    const ListCount r = count_list(db, source, where, {}, page_size);
    if (r.ok) {
        counted_for_ = signature(db, source, where, {}, false);
        stamp_ = stamp;
    }
    return r;
}

Outcome ListPager::load_kept(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                             int page_size, int page, GridRows *model) const
{
    const PageWindow w = page_window(page_size, page);
    BuiltSql b;
    b.sql = join_back_sql(source, visible, QStringLiteral("[分页].[位置] AS [序号], "),
                          QStringLiteral("temp.") + quote_identifier(table_),
                          QStringLiteral("[分页].[位置] BETWEEN ? AND ?"), true)
          + QStringLiteral(" ORDER BY [分页].[位置]");
    b.params << w.first + 1 << w.first + w.take;
    Sql q(db);
    if (Outcome ran = run(q, b); !ran)
        return ran;
    model->load(q.query(), page_fields(source, visible));
    return Outcome::success();
}

Outcome ListPager::load_page(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                             const SqlPart &where, const QString &order_column, bool descending, int page_size,
                             int page, GridRows *model, qint64 known_count, ListCount *recount)
{
    // Changed since counted: by another client, or by this one outside the pagers.
    const bool changed = counted_for_ == signature(db, source, where, {}, false) && data_stamp(db) != stamp_;
    const bool keeps = keeps_rows(db, where);
    const bool current =
        keeps && !changed && kept_ && kept_for_ == signature(db, source, where, order_column, descending);
    if (current && load_kept(db, source, visible, page_size, page, model))
        return Outcome::success();
    if (keeps || changed) {
        // Another order, the kept rows went with their connection, or the
        // database changed: counted (and kept) anew.
        const ListCount n = count(db, source, where, order_column, descending, page_size);
        if (n.ok) {
            if (recount)
                *recount = n;
            known_count = n.count;
        }
        if (kept_ && load_kept(db, source, visible, page_size, page, model))
            return Outcome::success();
    }
    release();
    return run_paged_query(db, source, visible, where, order_column, descending, page_size, page, model, known_count);
}

void note_database_replaced()
{
    ++database_replacements();
}

} // namespace manudesk
