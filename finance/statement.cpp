/*
 * Reads what a manuscript's money statement shows: its heading with two totals, its detail rows
 * and their sums. load_statement stops at the first query that fails, leaving ok false and the
 * error in message. An unknown article is not a failure: the header stays empty and the other
 * queries still run. The masks apply to the grid alone, so the caller must mask the header amounts
 * and sums itself before showing them.
 */
#include "finance/statement.h"

#include "engine/rights.h"

#include "engine/db.h"
#include "engine/grid_rows.h"
#include "engine/rows.h"

namespace manudesk {

Fetched<ArticleFigures> read_article_figures(const QSqlDatabase &db, const QString &article,
                                             const QStringList &amount_columns)
{
    static const QStringList heading = {QStringLiteral("文章编号"), QStringLiteral("文章标题"),
                                        QStringLiteral("作者姓名"), QStringLiteral("推荐人"), QStringLiteral("收稿人")};
    // Heading and amounts come from a single read, so they belong to the same state of the row.
    const Fetched<Row> row = read_row(db, QStringLiteral("文章信息表"), article, heading + amount_columns);
    if (!row.ok())
        return Fetched<ArticleFigures>::failed(row.error);
    if (!row.has_value())
        return Fetched<ArticleFigures>::missing();
    ArticleFigures f;
    // ArticleHeading is filled by position: number, title, author, referrer, receiver. The list of
    // column names above must keep that order.
    f.heading = {row->text(heading.at(0)), row->text(heading.at(1)), row->text(heading.at(2)), row->text(heading.at(3)),
                 row->text(heading.at(4))};
    // The amounts are keyed by column name, so callers look them up without regard to the order
    // they asked in.
    for (const QString &c : amount_columns)
        f.amounts.insert(c, row->amount(c));
    return Fetched<ArticleFigures>::found(f);
}

Statement load_statement(const QSqlDatabase &db, const QString &article, GridRows *model, bool with_payables,
                         bool with_receipts)
{
    Statement s;
    const QString receivable = QStringLiteral("应收款合计"), payable = QStringLiteral("应交款合计");
    const auto h = read_article_figures(db, article, {receivable, payable});
    if (!h.ok()) {
        s.message = h.error;
        return s;
    }
    if (h.has_value()) {
        StatementHeader &hd = s.header.emplace();
        // The cast assigns only the heading part of the header. The two totals are set separately
        // below.
        static_cast<ArticleHeading &>(hd) = h->heading;
        hd.receivable = h->amounts.value(receivable);
        hd.payable = h->amounts.value(payable);
    }
    if (model) {
        Sql q(db);
        // The left joins keep a detail row whose ledger entry or article is not found, with those
        // columns empty. ROW_NUMBER uses the same order as the list, so 序号 runs from 1 downwards
        // without gaps.
        if (!q.exec(QStringLiteral(
                        "SELECT ROW_NUMBER() OVER (ORDER BY d.[明细编号]) AS [序号], d.[明细编号] AS [明细编号], "
                        "d.[文章编号] AS [文章编号], a.[作者姓名] AS [作者姓名], a.[收稿人] AS [收稿人], d.[收入] AS "
                        "[收入], "
                        "d.[支出] AS [支出], d.[转账事由] AS [转账事由], e.[发生时间] AS [发生时间] "
                        "FROM [文稿财务明细表] d LEFT JOIN [财务总账收支表] e ON e.[总账编号] = d.[总账编号] "
                        "LEFT JOIN [文章信息表] a ON a.[文章编号] = d.[文章编号] WHERE d.[文章编号] = ? ORDER BY "
                        "d.[明细编号]"),
                    {article})) {
            s.message = q.error_text();
            return s;
        }
        model->set_tick_column(false);
        model->set_money_columns({QStringLiteral("收入"), QStringLiteral("支出")});
        // What the user may not see never reaches the grid: every row is
        // listed, its hidden amounts masked (the totals too).
        QHash<QString, QString> masks = column_masks({QStringLiteral("作者姓名"), QStringLiteral("收稿人")});
        if (!with_payables)
            masks.insert(QStringLiteral("支出"), kPayableMaskText);
        if (!with_receipts)
            masks.insert(QStringLiteral("收入"), mask_of(QStringLiteral("实收款合计")));
        // The masks have to be set before load(), which brings in the values they hide.
        model->set_masked_columns(masks);
        // The columns are listed in the order of the SELECT above. A change to one needs the same
        // change in the other.
        model->load(q.query(), {{QStringLiteral("序号"), ColumnKind::Integer},
                                {QStringLiteral("明细编号"), ColumnKind::Text},
                                {QStringLiteral("文章编号"), ColumnKind::Text},
                                {QStringLiteral("作者姓名"), ColumnKind::Text},
                                {QStringLiteral("收稿人"), ColumnKind::Text},
                                {QStringLiteral("收入"), ColumnKind::Amount},
                                {QStringLiteral("支出"), ColumnKind::Amount},
                                {QStringLiteral("转账事由"), ColumnKind::Text},
                                {QStringLiteral("发生时间"), ColumnKind::DateTime}});
        model->compute_totals_from_rows();
    }
    Sql t(db);
    // The sums come from the database, not from the grid, so they are also right without a model
    // and unaffected by masks. SUM over no rows is NULL, which COALESCE turns into 0. Receipts of
    // 500 and 200 with a payment of 300 give 700 and 300, and profit() returns 400.
    if (!t.exec(QStringLiteral("SELECT COALESCE(SUM([收入]),0), COALESCE(SUM([支出]),0) FROM [文稿财务明细表] "
                               "WHERE [文章编号] = ?"),
                {article})) {
        s.message = t.error_text();
        return s;
    }
    if (t.next()) {
        s.income = t.value(0).toDouble();
        s.expense = t.value(1).toDouble();
    }
    // Set only here, so ok means that every query that was asked for has worked.
    s.ok = true;
    return s;
}

} // namespace manudesk
