#pragma once
// Manuscripts whose money of one category is still open, one tab per
// category, for picking the manuscripts of a ledger booking.

#include "engine/list_query.h"
#include "engine/money.h"
#include "engine/outcome.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

struct UnsettledTab {
    QString title;       // 待收款, 收款未清, ...
    bool income = false; // offered on the income side
    QStringList columns; // shown after 序号, 文章编号 first
    SqlPart condition;   // added to the search conditions
    MoneyKind kind;      // the category booked (its reason)
};

const QList<UnsettledTab> &unsettled_tabs();
// The tab index of a title, -1 when unknown.
int unsettled_tab_index(const QString &title);
// The reason a picked tab books: 待收款 and 收款未清 "代写代发费", ...; empty for an unknown title.
QString unsettled_reason(const QString &title);
// The category of a picked tab; Receipt for an unknown title.
MoneyKind unsettled_kind(const QString &title);

struct UnsettledQuery {
    int tab = 0;
    SearchMode mode = SearchMode::None;
    QList<KeywordTerm> keywords; // the pairs in use
    QString date_column = QStringLiteral("登记时间");
    QDate start;
    QDate end; // the whole end day counts
    QString sort_field = QStringLiteral("文章编号");
    bool descending = false;
};

// Lists every matching manuscript of the tab (no paging) into the model:
// tick column, 序号, the tab's columns (hidden ones left out), totals row.
// A tab index out of range fails without a message.
Outcome load_unsettled_tab(const QSqlDatabase &db, const UnsettledQuery &query, GridRows *model);

// The amount a single pick hands to the detail editor, read from the
// manuscript: 待收款 its 应收款合计, 收款未清 应收款合计 − 实收款合计, the
// others owed − paid of their category. Missing for an unknown number or tab.
Fetched<double> unsettled_amount(const QSqlDatabase &db, const QString &article, int tab);
// The mask of that amount when it would reveal a column the user may not
// see (the pick then hands no amount: the user types it); empty otherwise.
QString unsettled_amount_mask(int tab);

} // namespace manudesk
