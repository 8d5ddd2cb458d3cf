/*
 * Keeps one fixed list of tabs, each joining the columns to show, an SQL condition and a money
 * category, and answers everything else from that list. The tab's position is the shared key:
 * titles are turned into it, the listing takes its columns and condition by it, and the single
 * pick finds its owed and paid columns through it. The two income tabs select on the stored status
 * text, the others on owed minus paid. The first position has its own rule for amount and mask, so
 * reordering the list changes results.
 */
#include "finance/unsettled.h"

#include "engine/app_state.h"
#include "engine/grid_rows.h"
#include "engine/rights.h"
#include "engine/rows.h"

#include <limits>

namespace manudesk {

namespace {

const QString kWithdrawn = QStringLiteral("已撤退稿件");

QStringList base_columns()
{
    return {QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
            QStringLiteral("收稿人"),   QStringLiteral("发表刊物"), QStringLiteral("安排刊期"),
            QStringLiteral("推荐人"),   QStringLiteral("登记时间")};
}

QStringList short_columns()
{
    return {QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
            QStringLiteral("收稿人"),   QStringLiteral("发表刊物"), QStringLiteral("推荐人"),
            QStringLiteral("登记时间")};
}

// Column names cannot be bound as parameters, so they are quoted into the text while the values go
// through placeholders. Owed 500 with paid 300 gives 200 and is listed; owed 300 with paid 500
// gives -200 and is not.
SqlPart open_condition(const MoneyCategory &c, bool not_withdrawn)
{
    SqlPart p;
    // Open when owed exceeds paid by more than the money tolerance; an
    // unset amount counts 0.
    p.sql = QStringLiteral("COALESCE([文章信息表].%1,0) - COALESCE([文章信息表].%2,0) > ?")
                .arg(quote_identifier(c.owed_column), quote_identifier(c.paid_column));
    p.params << kMoneyTolerance;
    if (not_withdrawn) {
        // The placeholders are filled by position. This clause goes in front of the amount test,
        // so its value must be prepended too, giving the order withdrawn text, tolerance. COALESCE
        // keeps rows whose status is NULL, which a bare <> would drop.
        p.sql = QStringLiteral("COALESCE([文章信息表].[处理情况],'') <> ? AND ") + p.sql;
        p.params.prepend(kWithdrawn);
    }
    return p;
}

// No amounts are compared here: a manuscript appears only while its stored income status equals
// the given text exactly. The two values stand in the order of the two placeholders.
SqlPart income_condition(const QString &status)
{
    return {QStringLiteral("COALESCE([文章信息表].[处理情况],'') <> ? AND [文章信息表].[财务收入状态] = ?"),
            {kWithdrawn, status}};
}

} // namespace

const QList<UnsettledTab> &unsettled_tabs()
{
    // The lambda runs once, at the first call, and the list then lives until the program ends, so
    // callers may hold references to its entries.
    static const QList<UnsettledTab> tabs = [] {
        QList<UnsettledTab> t;
        const QStringList receipt_cols = base_columns() << QStringLiteral("合作类型") << QStringLiteral("版费合计")
                                                        << QStringLiteral("代写费合计") << QStringLiteral("应收款合计");
        t << UnsettledTab{QStringLiteral("待收款"), true, QStringList(receipt_cols) << QStringLiteral("财务收入状态"),
                          income_condition(QStringLiteral("待收款")), MoneyKind::Receipt};
        // The shared receipt columns are copied before anything is appended, because << extends
        // the list it is applied to.
        t << UnsettledTab{QStringLiteral("收款未清"), true,
                          QStringList(receipt_cols) << QStringLiteral("实收款合计") << QStringLiteral("财务收入状态"),
                          income_condition(QStringLiteral("未清账")), MoneyKind::Receipt};
        t << UnsettledTab{QStringLiteral("上交版费未清"), false,
                          base_columns() << QStringLiteral("应交版面费") << QStringLiteral("实交版面费")
                                         << QStringLiteral("财务支出状态") << QStringLiteral("期刊联系人"),
                          open_condition(money_category(MoneyKind::PageFee), true), MoneyKind::PageFee};
        t << UnsettledTab{QStringLiteral("代写费未清"), false,
                          base_columns() << QStringLiteral("应交代写费") << QStringLiteral("实交代写费")
                                         << QStringLiteral("财务支出状态") << QStringLiteral("代写稿人"),
                          open_condition(money_category(MoneyKind::WritingFee), true), MoneyKind::WritingFee};
        // Passing false leaves withdrawn manuscripts in the list, so a refund still owed on one
        // can be picked. The two tabs after this do the same.
        t << UnsettledTab{QStringLiteral("退款未清"), false,
                          base_columns() << QStringLiteral("应退款额") << QStringLiteral("实退款额")
                                         << QStringLiteral("财务支出状态"),
                          open_condition(money_category(MoneyKind::Refund), false), MoneyKind::Refund};
        t << UnsettledTab{QStringLiteral("提成未付清"), false,
                          short_columns() << QStringLiteral("应付员工提成") << QStringLiteral("实付员工提成")
                                          << QStringLiteral("提成支付状态"),
                          open_condition(money_category(MoneyKind::Commission), false), MoneyKind::Commission};
        t << UnsettledTab{QStringLiteral("其他未付清"), false,
                          short_columns() << QStringLiteral("其他应付款") << QStringLiteral("其他实付款")
                                          << QStringLiteral("财务支出状态"),
                          open_condition(money_category(MoneyKind::Other), false), MoneyKind::Other};
        return t;
    }();
    return tabs;
}

int unsettled_tab_index(const QString &title)
{
    const auto &tabs = unsettled_tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).title == title)
            return i;
    }
    return -1;
}

QString unsettled_reason(const QString &title)
{
    // The index is tested before at(), which must not be called with -1.
    const int i = unsettled_tab_index(title);
    return i < 0 ? QString() : money_category(unsettled_tabs().at(i).kind).reason;
}

MoneyKind unsettled_kind(const QString &title)
{
    const int i = unsettled_tab_index(title);
    return i < 0 ? MoneyKind::Receipt : unsettled_tabs().at(i).kind;
}

Outcome load_unsettled_tab(const QSqlDatabase &db, const UnsettledQuery &query, GridRows *model)
{
    const auto &tabs = unsettled_tabs();
    // The empty message lets the caller tell this case from a real error and show nothing.
    if (query.tab < 0 || query.tab >= tabs.size())
        return Outcome::failure({});
    const UnsettledTab &tab = tabs.at(query.tab);
    const ListSource source = article_list_source(false);
    const QStringList hidden = masked_columns();
    const QStringList visible = resolve_visible_columns(source, join_column_list(tab.columns), tab.columns, hidden);

    ListFilter f;
    f.status = tab.condition;
    f.mode = query.mode;
    f.keywords = query.keywords;
    f.date_column = query.date_column;
    f.start = query.start;
    f.end = query.end;
    // The tab's condition travels in the same filter as the user's keywords and dates, and the
    // hidden columns are passed along with it.
    const ConditionResult c = build_conditions(source, f, dialect_of(db), hidden);
    if (!c.ok || hidden.contains(query.sort_field)) {
        // The order of a masked column would tell its values.
        return Outcome::failure(c.ok ? kFieldNotAllowed : c.message);
    }
    model->set_tick_column(true);
    model->set_money_columns(money_total_columns());
    // Every matching row on one page.
    if (Outcome loaded = run_paged_query(db, source, visible, c.where, query.sort_field, query.descending,
                                         std::numeric_limits<int>::max() / 2, 1, model);
        !loaded)
        return loaded;
    // The totals are summed from the loaded rows, so this has to follow the load. With all matches
    // on one page they cover the whole result.
    model->compute_totals_from_rows();
    return Outcome::success();
}

Fetched<double> unsettled_amount(const QSqlDatabase &db, const QString &article, int tab)
{
    const auto &tabs = unsettled_tabs();
    if (tab < 0 || tab >= tabs.size())
        return Fetched<double>::missing();
    const MoneyCategory &c = money_category(tabs.at(tab).kind);
    const Fetched<Row> row = read_row(db, QStringLiteral("文章信息表"), article, {c.owed_column, c.paid_column});
    // A database error keeps its text, while a manuscript that does not exist is reported as
    // missing.
    if (!row.ok())
        return Fetched<double>::failed(row.error);
    if (!row.has_value())
        return Fetched<double>::missing();
    const double owed = row->amount(c.owed_column);
    const double paid = row->amount(c.paid_column);
    // Both income tabs use the Receipt columns but differ here: with 800 owed and 300 paid, tab 0
    // hands over 800 and tab 1 hands over 500.
    return Fetched<double>::found(tab == 0 ? owed : owed - paid);
}

QString unsettled_amount_mask(int tab)
{
    const auto &tabs = unsettled_tabs();
    if (tab < 0 || tab >= tabs.size())
        return {};
    const MoneyCategory &c = money_category(tabs.at(tab).kind);
    const QString owed = mask_of(c.owed_column);
    // Tab 0 hands over only the owed figure, so a mask on the paid column does not matter there.
    // For the others the difference would give away either column, and the owed mask wins when
    // both are set.
    return owed.isEmpty() && tab != 0 ? mask_of(c.paid_column) : owed;
}

} // namespace manudesk
