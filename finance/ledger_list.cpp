/*
 * Reads the ledger for display: one page of entries, the details of one entry, and the balance
 * over all entries. ledger_conditions turns a filter into a WHERE part, which load_ledger_page
 * applies both to the count and to the page so that they agree. Rows go straight into the caller's
 * GridRows model, whose money and masked columns are set before each load. Failures come back in
 * the result and are left to the caller to show.
 */
#include "finance/ledger_list.h"

#include "engine/app_state.h"
#include "engine/grid_rows.h"
#include "engine/money.h"
#include "engine/rights.h"

namespace manudesk {

namespace {
// Shared by the count, which sums these columns, and by both grids, which treat them as money.
const QStringList kTotals = {QStringLiteral("收入"), QStringLiteral("支出")};
}

ListSource ledger_list_source()
{
    ListSource s;
    s.table = QStringLiteral("财务总账收支表");
    s.identity = QStringLiteral("总账ID");
    s.key_column = QStringLiteral("总账编号");
    s.columns = table_list_columns(s.table);
    return s;
}

// The order here is the order in the grid.
QStringList ledger_list_columns()
{
    return {QStringLiteral("总账编号"), QStringLiteral("账务责任人"), QStringLiteral("对方联系人"),
            QStringLiteral("收入"), QStringLiteral("支出")};
}

// Fills the desk's field box and is also the list that ledger_conditions accepts, so a field added
// here becomes searchable at once.
QStringList ledger_search_fields()
{
    return {QStringLiteral("账务责任人"), QStringLiteral("记账人"), QStringLiteral("对方联系人"),
            QStringLiteral("对方账户"), QStringLiteral("摘要")};
}

ConditionResult ledger_conditions(const QSqlDatabase &db, const LedgerFilter &filter)
{
    ListFilter f;
    f.mode = filter.mode;
    // A field outside the list adds no keyword term, so its name does not reach the query.
    if (ledger_search_fields().contains(filter.field))
        f.keywords << KeywordTerm{filter.field, filter.word};
    f.date_column = QStringLiteral("发生时间");
    f.start = filter.start;
    f.end = filter.end;
    return build_conditions(ledger_list_source(), f, dialect_of(db));
}

LedgerPage load_ledger_page(const QSqlDatabase &db, const SqlPart &where, int page_size, int page, GridRows *model,
                            bool count_again, const LedgerPage &previous)
{
    // Starting from the previous page keeps its count, pages and totals when count_again is false
    // or a read fails.
    LedgerPage p = previous;
    p.ok = false; // a failed reload is no success, whatever the page before was
    const ListSource source = ledger_list_source();
    model->set_tick_column(false);
    model->set_money_columns(kTotals);
    // An entry's amount is the sum of its details: masked as they are.
    model->set_masked_columns(ledger_amount_masks());
    if (count_again) {
        const ListCount n = count_list(db, source, where, kTotals, page_size);
        if (!n.ok) {
            p.message = n.message;
            return p;
        }
        p.count = n.count;
        p.pages = n.pages;
        p.totals = n.totals;
    }
    // Brings the page into range: page 3 with 2 pages left after a delete gives 2, and with 0
    // pages the result is 1.
    p.page = qBound(1, page, qMax(1, p.pages));
    if (const Outcome loaded = run_paged_query(db, source, ledger_list_columns(), where, QStringLiteral("总账编号"),
                                               true, page_size, p.page, model);
        !loaded) {
        p.message = loaded.message;
        return p;
    }
    // The 合计 row totals the page shown, as the other lists do.
    model->compute_totals_from_rows();
    p.ok = true;
    return p;
}

// The LEFT JOIN keeps details that have no matching article; their article columns are simply
// empty.
Outcome load_ledger_details(const QSqlDatabase &db, const QString &entry_number, GridRows *model)
{
    const QStringList hidden = masked_columns();
    struct Col {
        const char *expr;
        const char *name;
        ColumnKind kind;
        bool article;
    };
    static const Col cols[] = {
        {"d.[明细编号]", "明细编号", ColumnKind::Text, false}, {"d.[文章编号]", "文章编号", ColumnKind::Text, false},
        {"a.[作者姓名]", "作者姓名", ColumnKind::Text, true},  {"a.[收稿人]", "收稿人", ColumnKind::Text, true},
        {"d.[收入]", "收入", ColumnKind::Amount, false},       {"d.[支出]", "支出", ColumnKind::Amount, false},
        {"d.[转账事由]", "转账事由", ColumnKind::Text, false}, {"a.[发表刊物]", "发表刊物", ColumnKind::Text, true},
        {"a.[安排刊期]", "安排刊期", ColumnKind::Text, true},
    };
    // Numbered in the same order as the final ORDER BY, so 序号 runs 1, 2, 3 down the grid.
    QStringList select{QStringLiteral("ROW_NUMBER() OVER (ORDER BY d.[明细编号]) AS [序号]")};
    QList<GridField> fields{{QStringLiteral("序号"), ColumnKind::Integer}};
    for (const Col &c : cols) {
        const QString name = QString::fromUtf8(c.name);
        // A hidden article column is left out of the query altogether, while the amounts stay as
        // columns and are masked in the model.
        if (c.article && hidden.contains(name))
            continue;
        // select and fields grow together, so the query's columns and the model's fields keep the
        // same order.
        select << QString::fromUtf8(c.expr) + QStringLiteral(" AS ") + quote_identifier(name);
        fields << GridField{name, c.kind};
    }
    model->set_tick_column(false);
    model->set_money_columns(kTotals);
    model->set_masked_columns(ledger_amount_masks());
    Sql q(db);
    if (!q.exec(
            QStringLiteral("SELECT %1 FROM [文稿财务明细表] d LEFT JOIN [文章信息表] a ON a.[文章编号] = d.[文章编号] "
                           "WHERE d.[总账编号] = ? ORDER BY d.[明细编号]")
                .arg(select.join(QStringLiteral(", "))),
            {entry_number})) {
        // Removes the rows of the entry shown before, which would otherwise appear to belong to
        // this one.
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    model->load(q.query(), fields);
    // Only after load, which still reads from the query.
    q.finish();
    model->compute_totals_from_rows();
    return Outcome::success();
}

// Sums the whole table, whatever filter the list has. COALESCE turns the NULL that SUM gives for
// an empty table into 0.
QString ledger_balance_text(const QSqlDatabase &db)
{
    Sql q(db);
    double in = 0, out = 0;
    const bool good =
        q.exec(QStringLiteral("SELECT COALESCE(SUM([收入]),0), COALESCE(SUM([支出]),0) FROM [财务总账收支表]"))
        && q.next();
    if (good) {
        in = q.value(0).toDouble();
        out = q.value(1).toDouble();
    }
    return ledger_balance_shown(in, out);
}

} // namespace manudesk
