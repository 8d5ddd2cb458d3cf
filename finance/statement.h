#pragma once
// One manuscript's money statement: its header, every detail row booked to
// it with the date of its ledger entry, and the profit from those rows.

#include "engine/outcome.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

// How the finance windows head a manuscript.
struct ArticleHeading {
    QString number, title, author, referrer, receiver;
};

// A manuscript's heading and the amounts of the named 文章信息表 columns.
struct ArticleFigures {
    ArticleHeading heading;
    QHash<QString, double> amounts;
};
// Missing for an unknown number.
Fetched<ArticleFigures> read_article_figures(const QSqlDatabase &db, const QString &article,
                                             const QStringList &amount_columns);

struct StatementHeader : ArticleHeading {
    double receivable = 0; // 应收款合计
    double payable = 0;    // 应交款合计
};

struct Statement : Outcome {
    std::optional<StatementHeader> header; // empty for an unknown number
    double income = 0;                     // sum of 收入 of its detail rows
    double expense = 0;                    // sum of 支出
    double profit() const { return income - expense; }
};

// Header and sums; the detail rows go into `model` when one is given
// (序号, 明细编号, 文章编号, 作者姓名, 收稿人, 收入, 支出, 转账事由, 发生时间,
// totals over 收入 and 支出). Every row is listed: without `with_payables`
// the 支出 column is masked (for a user who may not see payables), without
// `with_receipts` the 收入 column (it adds up to a hidden 实收款合计), cells
// and totals alike; a masked column shows its mask.
Statement load_statement(const QSqlDatabase &db, const QString &article, GridRows *model = nullptr,
                         bool with_payables = true, bool with_receipts = true);

} // namespace manudesk
