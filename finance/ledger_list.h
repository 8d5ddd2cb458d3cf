#pragma once
// The queries of the ledger desk: the paged entry list with its filters,
// the detail rows of an entry and the overall balance.

#include "engine/list_query.h"
#include "engine/outcome.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

// 财务总账收支表 as a list source.
ListSource ledger_list_source();
// The shown columns after 序号.
QStringList ledger_list_columns();
// The fields of 组合框_查询字段.
QStringList ledger_search_fields();

struct LedgerFilter {
    SearchMode mode = SearchMode::None;
    QString field = QStringLiteral("对方联系人");
    QString word; // as typed; matched literally
    QDate start;
    QDate end; // the whole end day counts
};
ConditionResult ledger_conditions(const QSqlDatabase &db, const LedgerFilter &filter);

struct LedgerPage : Outcome {
    qint64 count = 0;
    int pages = 0;
    int page = 1;
    QHash<QString, double> totals; // over every matching entry
};
// Counts (with the 收入 and 支出 totals of every matching entry) and loads one
// page, newest number first; the grid's 合计 row totals that page.
LedgerPage load_ledger_page(const QSqlDatabase &db, const SqlPart &where, int page_size, int page, GridRows *model,
                            bool count_again = true, const LedgerPage &previous = {});

// The detail rows of an entry into the model (no tick column, totals over
// 收入 and 支出); columns hidden from the user are left out.
Outcome load_ledger_details(const QSqlDatabase &db, const QString &entry_number, GridRows *model);

// "总收入…元，总支出…元，结余…元" over all entries (zeros when unreadable).
QString ledger_balance_text(const QSqlDatabase &db);

} // namespace manudesk
