/*
 * Builds and runs the SQL behind paged lists. A ListSource names the table, its joins and its
 * known columns; column names chosen by a caller are looked up there before they enter the SQL,
 * and search values are bound as parameters. build_conditions makes the WHERE part, which
 * count_list and run_paged_query both take, so the total and the pages describe the same rows. The
 * count can be handed on as known_count, which lets pages near the end be read backwards.
 */
#include "core/list_query.h"

#include "core/app_state.h"
#include "core/keys.h"
#include "core/list_model.h"
#include "core/rights.h"
#include "core/schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace manudesk {

namespace {

// The table name is needed because joined tables can share a column: 文章编号 exists in both the
// article and the mailing table.
QString qualified(const QString &table, const QString &column)
{
    return quote_identifier(table) + QLatin1Char('.') + quote_identifier(column);
}

// Brackets come off only as a pair, and blanks inside them go too: "[ 备注 ]" becomes "备注".
QString strip_brackets(QString item)
{
    item = item.trimmed();
    if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
        item = item.mid(1, item.size() - 2);
    return item.trimmed();
}

} // namespace

// With no names given, the schema's columns are taken in schema order; otherwise the order of the
// names counts. An unknown table gives an empty list, and unknown names are dropped silently.
QList<ListColumn> table_list_columns(const QString &table, const QStringList &names)
{
    QList<ListColumn> out;
    const TableDef *def = schema_table(table);
    if (!def)
        return out;
    auto add = [&](const ColumnDef &c) {
        // Picture columns are left out even when asked for by name.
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

// The first match wins. article_list_source adds the article columns before the mailing columns,
// so a name found in both means the article's.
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
    static const QStringList cols = QStringLiteral(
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
        // The LEFT JOIN keeps manuscripts that were never mailed; their mailing columns, 寄刊ID
        // included, are NULL, which build_page_sql has to allow for.
        s.joins = QStringLiteral("LEFT JOIN [寄刊登记表] ON [寄刊登记表].[文章编号] = [文章信息表].[文章编号]");
        // A manuscript mailed twice is two rows: the mailing orders them.
        s.tie_breakers << QStringLiteral("[寄刊登记表].[寄刊ID]");
        s.columns += table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
    }
    return s;
}

// An empty text stands for no own-rows limit: build_conditions then adds no such condition.
QString own_rows_value_for(const AppState &state)
{
    return state.sees_all_articles() ? QString() : state.receiver_text();
}

// Joins the parts with AND and collects their parameters in the same order as their placeholders.
// On an error it returns early with ok unset and the WHERE part still empty, so the caller must
// look at ok before using it.
ConditionResult build_conditions(const ListSource &source, const ListFilter &filter,
                                 const Dialect &dialect, const QStringList &hidden)
{
    ConditionResult r;
    QStringList parts;
    QVariantList params;
    auto add = [&](const SqlPart &p) {
        if (p.isEmpty())
            return;
        // The brackets keep an OR inside one part from reaching over the AND that joins it to the
        // next.
        parts << QLatin1Char('(') + p.sql + QLatin1Char(')');
        params += p.params;
    };
    // A hidden column is refused like an unknown one, so its contents cannot be probed by
    // searching on it.
    auto usable = [&](const QString &name) -> const ListColumn * {
        if (hidden.contains(name))
            return nullptr;
        return source.column(name);
    };

    add(filter.status);

    if (!filter.own_rows_column.isEmpty() && !filter.own_rows_value.isEmpty()) {
        // Looked up without the hidden check, so the limit also holds when its column is hidden.
        // An unknown column is an error and not skipped, as skipping it would show everyone's
        // rows.
        const ListColumn *c = source.column(filter.own_rows_column);
        if (!c) {
            r.error = QStringLiteral("unknown own-rows column %1").arg(filter.own_rows_column);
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
                r.error = kFieldNotAllowed;
                return r;
            }
            // Each keyword becomes a part of its own, so a row has to match all of them.
            add({c->expr + QLatin1Char(' ') + kLikeEscaped, {like_contains_pattern(t.word)}});
        }
    }

    if (period) {
        const ListColumn *c = usable(filter.date_column);
        if (!c) {
            r.error = kFieldNotAllowed;
            return r;
        }
        if (!filter.start.isValid() || !filter.end.isValid()) {
            r.error = QStringLiteral("起止日期不正确！");
            return r;
        }
        // Stored dates carry a time of day: the end day counts up to its last second.
        add({c->expr + QStringLiteral(" >= ? AND ") + c->expr + QStringLiteral(" < ?"),
             {dialect.bind_date(filter.start.startOfDay()),
              dialect.bind_date(filter.end.addDays(1).startOfDay())}});
    }

    for (const SqlPart &p : filter.extra)
        add(p);

    r.where.sql = parts.join(QStringLiteral(" AND "));
    r.where.params = params;
    r.ok = true;
    return r;
}

// Reads a stored column choice. Empty items vanish, but order and duplicates are kept;
// resolve_visible_columns removes the duplicates.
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

// Writes the form parse_column_list reads back. A name with a comma in it would come back as two.
QString join_column_list(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << QLatin1Char('[') + n + QLatin1Char(']');
    return out.join(QLatin1Char(','));
}

// The key column comes first whatever was chosen. The defaults step in only when the stored text
// holds no names at all; if it holds only unknown or hidden ones, the key column is left alone.
QStringList resolve_visible_columns(const ListSource &source, const QString &stored,
                                    const QStringList &defaults, const QStringList &hidden)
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

// Text that is no number, overflows an int, or is zero or negative gives the default size.
int normalise_page_size(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : kDefaultPageSize;
}

int page_count_for(qint64 count, int page_size)
{
    if (count <= 0)
        return 0;
    if (page_size <= 0)
        page_size = kDefaultPageSize;
    // Rounds up: 101 rows at 20 a page give 120 / 20 = 6 pages, and 100 rows give 119 / 20 = 5.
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

// Works out which rows a page needs and from which end to read them. A page below 1 counts as the
// first. With a negative known_count, meaning unknown, or a page past the end, the plain forward
// window is returned.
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
    // With 1000 rows at 20 a page, page 37 has 720 rows before it and 260 after, and 780 is not
    // below 720, so it is read forwards. Page 38 has 740 and 240, and 720 is below 740, so it is
    // read backwards.
    if (after * 3 < w.first) {
        w.reversed = true;
        w.skip = after;
        // A short last page must take only its own rows: of 1005 rows, page 51 holds 5, and taking
        // 20 from the end would bring in 15 of the page before.
        w.take = take;
    }
    return w;
}

// An inner query picks the page's identities, and the outer one joins them back to the table for
// the shown columns. Placeholders stand only in the inner query, so its parameters are all there
// are.
BuiltSql build_page_sql(const ListSource &source, const QStringList &visible, const SqlPart &where,
                        const QString &order_column, bool descending, int page_size, int page,
                        DatabaseKind kind, qint64 known_count)
{
    const PageWindow w = page_window(page_size, page, known_count);
    // An unknown sort column falls back to the key column instead of failing.
    const ListColumn *order = source.column(order_column);
    if (!order)
        order = source.column(source.key_column);

    // Sort value, identity, then the joined tables' identities: a total order,
    // so pages never repeat or drop rows on equal sort values.
    QStringList order_exprs;
    if (order)
        order_exprs << order->expr;
    order_exprs << source.identity_expr();
    order_exprs += source.tie_breakers;
    auto order_by = [&](bool desc) {
        const QString dir = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        QStringList terms;
        for (const QString &e : order_exprs)
            terms << e + dir;
        return terms.join(QStringLiteral(", "));
    };

    // The page's identities only, read through the sort order's index; the
    // shown columns are joined back for the rows of the page alone.
    QStringList keys{source.identity_expr() + QStringLiteral(" AS [k0]")};
    for (int i = 0; i < source.tie_breakers.size(); ++i)
        keys << source.tie_breakers.at(i) + QStringLiteral(" AS [k%1]").arg(i + 1);

    BuiltSql b;
    QStringList cols;
    for (const QString &name : visible) {
        if (const ListColumn *c = source.column(name))
            cols << c->expr + QStringLiteral(" AS ") + quote_identifier(c->name);
    }
    if (cols.isEmpty())
        cols << source.identity_expr();

    // A reversed window flips the inner sort direction, so the page is counted from the end; the
    // outer ORDER BY then puts its rows in the asked order.
    QString inner = QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + from_where(source, where)
        + QStringLiteral(" ORDER BY ") + order_by(descending != w.reversed);
    b.params << where.params;
    // The two dialects take the numbers in opposite order: SQL Server the offset first, SQLite the
    // limit first. Binding by position makes this order matter.
    if (kind == DatabaseKind::SqlServer) {
        inner += QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
        b.params << w.skip << w.take;
    } else {
        inner += QStringLiteral(" LIMIT ? OFFSET ?");
        b.params << w.take << w.skip;
    }

    b.sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + inner
        + QStringLiteral(") AS [分页] INNER JOIN ") + quote_identifier(source.table) + QStringLiteral(" ON ")
        + source.identity_expr() + QStringLiteral(" = [分页].[k0]");
    if (!source.joins.isEmpty())
        b.sql += QLatin1Char(' ') + source.joins;
    QStringList same_row;
    for (int i = 0; i < source.tie_breakers.size(); ++i) {
        const QString k = QStringLiteral("[分页].[k%1]").arg(i + 1);
        const QString &t = source.tie_breakers.at(i);
        // Joining back by article identity brings in every mailing of that article. If one was
        // mailed as 4 and 9 and the page holds only 4, this test drops 9. The NULL half keeps
        // articles without a mailing, since NULL = NULL is not true in SQL.
        same_row << QStringLiteral("(%1 = %2 OR %1 IS NULL AND %2 IS NULL)").arg(t, k);
    }
    if (!same_row.isEmpty())
        b.sql += QStringLiteral(" WHERE ") + same_row.join(QStringLiteral(" AND "));
    b.sql += QStringLiteral(" ORDER BY ") + order_by(descending);
    return b;
}

// Counts over the same joins as the page query, so a manuscript mailed twice counts as two rows
// here as well and the page count fits the list.
BuiltSql build_aggregate_sql(const ListSource &source, const SqlPart &where,
                             const QStringList &total_columns)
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

// Keeps the order of the visible columns. An empty money list means the default set, not no
// totals.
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

// Prepares, binds by position and runs. If prepare fails, exec is skipped and the prepare error is
// the one reported.
bool run(QSqlQuery &q, const QSqlDatabase &db, const BuiltSql &b, QString *error)
{
    q.setForwardOnly(true);
    bool ok = q.prepare(b.sql);
    if (ok) {
        for (int i = 0; i < b.params.size(); ++i)
            q.bindValue(i, b.params.at(i));
        ok = q.exec();
    }
    if (!ok) {
        // Only errors of the shared connection are passed on to SharedDatabase; those of another
        // connection say nothing about its state.
        if (db.connectionName() == SharedDatabase::kName)
            SharedDatabase::note_error(q.lastError());
        if (error)
            *error = user_error_text(q.lastError());
    }
    return ok;
}

} // namespace

ListCount count_list(const QSqlDatabase &db, const ListSource &source, const SqlPart &where,
                     const QStringList &total_columns, int page_size)
{
    ListCount r;
    QStringList known;
    // build_aggregate_sql skips unknown names, so they are filtered out here first: otherwise the
    // totals below would be read from the wrong result columns.
    for (const QString &name : total_columns) {
        if (source.knows(name))
            known << name;
    }
    const BuiltSql b = build_aggregate_sql(source, where, known);
    QSqlQuery q(db);
    if (!run(q, db, b, &r.error))
        return r;
    if (q.next()) {
        r.count = q.value(0).toLongLong();
        // Column 0 is the count, so the totals start at 1. A SUM over no rows is NULL and reads as
        // 0.
        for (int i = 0; i < known.size(); ++i)
            r.totals.insert(known.at(i), q.value(i + 1).toDouble());
    }
    r.pages = page_count_for(r.count, page_size);
    // Each successful count also replaces the shared last total, narrowed to int.
    app_state().last_total_record_count = int(r.count);
    r.ok = true;
    return r;
}

bool run_paged_query(const QSqlDatabase &db, const ListSource &source, const QStringList &visible,
                     const SqlPart &where, const QString &order_column, bool descending,
                     int page_size, int page, ListModel *model, QString *error, qint64 known_count)
{
    // The fields must follow the order of the selected columns. Both this loop and build_page_sql
    // walk the visible names and skip unknown ones, so they stay in step; 序号 comes first and has
    // no column in the query.
    QList<ListModel::Field> fields{{QStringLiteral("序号"), ColumnKind::Integer}};
    for (const QString &name : visible) {
        if (const ListColumn *c = source.column(name))
            fields << ListModel::Field{c->name, c->kind};
    }
    const BuiltSql b = build_page_sql(source, visible, where, order_column, descending, page_size, page,
                                      dialect_of(db).kind(), known_count);
    QSqlQuery q(db);
    if (!run(q, db, b, error)) {
        // Rows of the previous query must not stay on show under a filter or page they do not
        // belong to.
        model->clear_rows();
        return false;
    }
    // 序号: the rows before the page, then the row's place on it.
    return model->load(q, fields, page_window(page_size, page, known_count).first);
}

} // namespace manudesk
