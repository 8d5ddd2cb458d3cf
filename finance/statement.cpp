#include "finance/statement.h"

#include "core/db.h"
#include "core/list_model.h"

namespace manudesk {

Statement load_statement(const QSqlDatabase &db, const QString &article, ListModel *model, bool with_payables)
{
    Statement s;
    Sql h(db);
    if (!h.exec(QStringLiteral("SELECT [文章编号],[文章标题],[作者姓名],[推荐人],[收稿人],[应收款合计],[应交款合计] "
                               "FROM [文章信息表] WHERE [文章编号] = ?"),
                {article})) {
        s.message = h.error_text();
        return s;
    }
    if (h.next()) {
        StatementHeader &hd = s.header;
        hd.found = true;
        hd.number = h.value(0).toString();
        hd.title = h.value(1).toString();
        hd.author = h.value(2).toString();
        hd.referrer = h.value(3).toString();
        hd.receiver = h.value(4).toString();
        hd.receivable = h.value(5).toDouble();
        hd.payable = h.value(6).toDouble();
    }
    if (model) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "SELECT ROW_NUMBER() OVER (ORDER BY d.[明细编号]) AS [序号], d.[明细编号] AS [明细编号], "
            "d.[文章编号] AS [文章编号], a.[作者姓名] AS [作者姓名], a.[收稿人] AS [收稿人], d.[收入] AS [收入], "
            "d.[支出] AS [支出], d.[转账事由] AS [转账事由], e.[发生时间] AS [发生时间] "
            "FROM [文稿财务明细表] d LEFT JOIN [财务总账收支表] e ON e.[总账编号] = d.[总账编号] "
            "LEFT JOIN [文章信息表] a ON a.[文章编号] = d.[文章编号] WHERE d.[文章编号] = ?%1 ORDER BY d.[明细编号]")
                      .arg(with_payables ? QString() : QStringLiteral(" AND COALESCE(d.[支出],0) = 0")));
        q.addBindValue(article);
        if (!q.exec()) {
            s.message = user_error_text(q.lastError());
            return s;
        }
        model->set_tick_column(false);
        model->set_money_columns({QStringLiteral("收入"), QStringLiteral("支出")});
        model->load(q, {{QStringLiteral("序号"), ColumnKind::Integer},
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
    s.ok = true;
    return s;
}

} // namespace manudesk
