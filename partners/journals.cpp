/*
 * Maps journals to their table: reading, adding and deleting them, and building the list, search
 * and price queries. One column list drives load_journal, the edit model and the record form of
 * add_journal, so those three agree on what a journal holds. Deleting goes through one table of
 * dependants, whether for chosen journals or for all of them. The condition builders return SQL
 * with its bound values and run nothing themselves. Functions that return an outcome or a fetched
 * record report a database error, while the plain list and text look-ups come back empty.
 */
#include "partners/journals.h"

#include "partners/records.h"

#include "engine/app_state.h"
#include "engine/grid_rows.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {

// The column journals are looked up by. It is read with a record but kept out of edits and
// inserts.
const QString kIncludedNumbers = QStringLiteral("期刊编号");

// The conditions below name the journal table itself, so a query using them must not hide that
// table behind an alias. Inside the price subquery this prefix also ties the inner row to the
// outer journal.
QString qualified(const QString &column)
{
    return quote_identifier(kJournalTable) + QLatin1Char('.') + quote_identifier(column);
}

} // namespace

// Split once and kept for the whole run. The names go into SQL as they stand, so a blank after a
// comma would become part of a column name.
const QStringList &journal_text_columns()
{
    static const QStringList cols =
        QStringLiteral(
            "期刊名称,主管单位,主办单位,国内刊号,国际刊号,邮发代号,期刊荣誉,期刊类别,期刊级别,发行周期,主要栏目,"
            "收稿范围,版数要求,字数要求,对稿件内容要求,对作者职称要求,对作者学历要求,对作者单位要求,计价标准,收款方式,"
            "确定用稿方式,发票费用,证书费用,期刊联系人,联系电话,联系QQ,联系邮箱,其他联系方式,当前刊期,期刊备注")
            .split(QLatin1Char(','));
    return cols;
}

// Only a proposal: add_journal drops any number among its values and passes the same key format to
// the insert.
KeyResult propose_journal_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::journal());
}

// A column added here is read by load_journal, becomes editable through journal_edit_columns and
// is written by the record form of add_journal.
const Columns<JournalRecord> &journal_record_columns()
{
    static const Columns<JournalRecord> columns = [] {
        Columns<JournalRecord> c = {{kIncludedNumbers, &JournalRecord::number}};
        // The text columns all bind to the one texts member; the columns after them have a member
        // each.
        for (const QString &text : journal_text_columns())
            c << Column<JournalRecord>{text, &JournalRecord::texts};
        c << Column<JournalRecord>{QStringLiteral("单期页数"), &JournalRecord::pages}
          << Column<JournalRecord>{QStringLiteral("本级对代理价"), &JournalRecord::agent_price}
          << Column<JournalRecord>{QStringLiteral("本级对作者价"), &JournalRecord::author_price}
          << Column<JournalRecord>{QStringLiteral("是否开具发票"), &JournalRecord::invoice}
          << Column<JournalRecord>{QStringLiteral("是否配发证书"), &JournalRecord::certificate}
          << Column<JournalRecord>{QStringLiteral("期刊图片"), &JournalRecord::picture}
          << Column<JournalRecord>{QStringLiteral("期刊公章"), &JournalRecord::seal};
        return c;
    }();
    return columns;
}

Fetched<JournalRecord> load_journal(const QSqlDatabase &db, const QString &number)
{
    const Fetched<Row> read =
        read_row(db, kJournalTable, number, column_names(journal_record_columns()), kIncludedNumbers);
    // A journal that is gone and a read that failed stay apart, so a caller can tell a deleted
    // journal from a database error.
    if (!read.has_value())
        return read.ok() ? Fetched<JournalRecord>::missing() : Fetched<JournalRecord>::failed(read.error);
    return Fetched<JournalRecord>::found(from_row(*read, journal_record_columns()));
}

QStringList journal_edit_columns()
{
    QStringList out = column_names(journal_record_columns());
    // The number is the key the edit model finds its row by, so it must not be among the columns
    // being edited.
    out.removeAll(kIncludedNumbers);
    return out;
}

EditModel journal_edit_model()
{
    return EditModel(EditTable::of(kJournalTable, kJournalGone, kIncludedNumbers), journal_edit_columns());
}

RecordSave add_journal(const QSqlDatabase &db, const RowValues &values)
{
    Fields fields;
    QString name;
    for (const auto &v : values) {
        if (v.first == QStringLiteral("期刊名称"))
            name = v.second.toString();
        // An empty picture box stores no picture.
        const bool no_picture = v.second.typeId() == QMetaType::QByteArray && v.second.toByteArray().isEmpty();
        // Only a value held as a byte array counts as an empty picture; an empty text still goes
        // to the insert. With a number, the name "A" and an empty 期刊图片, just the name is left in
        // fields.
        if (v.first != kIncludedNumbers && !no_picture)
            fields << v;
    }
    // Values without a 期刊名称 entry end here too, because name then keeps its empty start value.
    // Nothing has been written yet.
    if (name.isEmpty()) {
        RecordSave r;
        r.message = QStringLiteral("期刊名称不能为空！");
        return r;
    }
    return insert_keyed_record(db, kJournalTable, key_formats::journal(), fields, QStringLiteral("数据保存失败"));
}

RecordSave add_journal(const QSqlDatabase &db, const JournalRecord &record)
{
    return add_journal(db, to_values(record, journal_record_columns(), {kIncludedNumbers}));
}

namespace {

// Rows keyed by a journal's number: a later journal that gets the number
// again must not inherit them (a payment to a dead journal's account).
struct JournalDependant {
    const char16_t *table;
    const char16_t *column;
};
// Both delete_journals and clear_journals walk this list, so a new table keyed by journal number
// belongs here. The last table calls its number column 定价期刊, which is why each entry names its
// column.
constexpr JournalDependant kJournalDependants[] = {
    {u"期刊联系人报价表", u"期刊编号"},
    {u"期刊收款账户表", u"期刊编号"},
    {u"合作期刊收录平台表", u"期刊编号"},
    {u"期刊员工自定价信息表", u"定价期刊"},
};

} // namespace

DeleteTable journal_delete_table()
{
    DeleteTable t;
    t.table = kJournalTable;
    t.name_columns = {QStringLiteral("期刊名称")};
    // Runs for one planned journal and removes its rows table by table. The first failed DELETE
    // stops the loop and its outcome goes back, so the caller can give up the deletion. Table and
    // column come from the constants above; only the key is bound.
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        for (const JournalDependant &d : kJournalDependants) {
            const Outcome gone = exec_outcome(
                db,
                QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                    .arg(quote_identifier(QString::fromUtf16(d.table)), quote_identifier(QString::fromUtf16(d.column))),
                {row.key});
            if (!gone)
                return gone;
        }
        return Outcome::success();
    };
    return t;
}

Outcome delete_journals(const QSqlDatabase &db, const QStringList &numbers)
{
    QList<ShownRow> shown;
    for (const QString &n : numbers)
        shown << ShownRow::number(n);
    // If planning fails, the plan's own outcome is returned and run_delete is not called.
    const DeletePlan plan = plan_delete(db, journal_delete_table(), shown, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

Outcome clear_journals(const QSqlDatabase &db)
{
    // The journals' quotations, accounts, platforms and own prices go with them.
    Transaction tx(db);
    // All the deletes share one transaction: a failure in any table rolls back those already
    // emptied, so journals never lose their dependants without going themselves.
    QString error;
    for (const JournalDependant &d : kJournalDependants) {
        if (!exec_sql(db, QStringLiteral("DELETE FROM ") + quote_identifier(QString::fromUtf16(d.table)), {}, &error)) {
            tx.rollback();
            return Outcome::failure(error);
        }
    }
    if (!exec_sql(db, QStringLiteral("DELETE FROM [合作期刊信息表]"), {}, &error)) {
        tx.rollback();
        return Outcome::failure(error);
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

ListSource journal_list_source()
{
    ListSource s;
    s.table = kJournalTable;
    // The row identity is 期刊ID, while other tables refer to a journal by 期刊编号; the two are not
    // interchangeable.
    s.identity = QStringLiteral("期刊ID");
    s.key_column = QStringLiteral("期刊编号");
    s.columns = table_list_columns(kJournalTable);
    return s;
}

const QStringList &journal_default_columns()
{
    static const QStringList cols =
        QStringLiteral("期刊名称,主管单位,主办单位,国内刊号,国际刊号,邮发代号").split(QLatin1Char(','));
    return cols;
}

QStringList journal_search_fields()
{
    // The identity is no search field; the pictures are no list columns.
    QStringList out;
    for (const ListColumn &c : journal_list_source().columns) {
        if (c.name == QStringLiteral("期刊ID"))
            continue;
        out << c.name;
    }
    return out;
}

QStringList journal_sort_fields()
{
    // Every column but the pictures, which cannot be sorted by.
    QStringList out;
    for (const ListColumn &c : journal_list_source().columns)
        out << c.name;
    return out;
}

const QStringList &journal_price_items()
{
    static const QStringList items = {QStringLiteral("编辑对作者价"), QStringLiteral("编辑对代理价"),
                                      QStringLiteral("本级对作者价"), QStringLiteral("本级对代理价")};
    return items;
}

// Only the 本级 items can be hidden by rights; the 编辑 items always stay. With 本级对代理价 masked, the
// other three are returned in their usual order.
QStringList user_journal_price_items(const AppState &state)
{
    QStringList out;
    for (const QString &item : journal_price_items())
        if (!item.startsWith(QStringLiteral("本级")) || !is_column_masked(item, state))
            out << item;
    return out;
}

// Tests run in order: blank, unreadable, reversed, negative. The first that fails sets the
// message. low and high may already be filled in a refused range, so callers must look at ok
// first.
PriceRange check_price_range(const QString &low, const QString &high)
{
    PriceRange r;
    if (low.trimmed().isEmpty() || high.trimmed().isEmpty()) {
        r.message = QStringLiteral("请填写最高价和最低价！");
        return r;
    }
    // The low price is read first, so when both texts are unreadable the message names 最低价.
    for (const auto &[text, label] :
         {std::pair{low, QStringLiteral("最低价")}, std::pair{high, QStringLiteral("最高价")}}) {
        if (!read_typed_amount(text).ok) {
            r.message = typed_refusal_message(label, TypedKind::Amount);
            return r;
        }
    }
    r.low = money_from_text(low);
    r.high = money_from_text(high);
    // Equal prices are a valid range: 100 to 100 gives 0 and passes. For low 100 and high 80 the
    // difference is -20, which is refused. The tolerance absorbs rounding in the amounts.
    if (r.high - r.low < -kMoneyTolerance) {
        r.message = QStringLiteral("最高价不得小于最低价！");
        return r;
    }
    if (r.high < -kMoneyTolerance || r.low < -kMoneyTolerance) {
        r.message = QStringLiteral("最低价 和 最高价 均不能小于0");
        return r;
    }
    r.ok = true;
    return r;
}

// An empty condition means no filter; the all-categories entry of the list is treated like no
// choice. The level condition works the same way.
SqlPart journal_category_condition(const QString &category)
{
    if (category.isEmpty() || category == kAllCategories)
        return {};
    return {qualified(QStringLiteral("期刊类别")) + QStringLiteral(" = ?"), {category}};
}

SqlPart journal_level_condition(const QString &level)
{
    if (level.isEmpty() || level == kAllLevels)
        return {};
    return {qualified(QStringLiteral("期刊级别")) + QStringLiteral(" = ?"), {level}};
}

SqlPart journal_price_condition(const QString &item, double low, double high, const QString &user_number)
{
    // The administrator keeps no own prices: for him the "编辑…" items read
    // the journal's own prices, as his price panel does.
    const bool admin = user_number == QStringLiteral("admin");
    // The swap comes before the mask test, so an administrator's 编辑对作者价 is tested as 本级对作者价, the
    // column really read.
    QString journal_column = item;
    if (admin && item == QStringLiteral("编辑对作者价"))
        journal_column = QStringLiteral("本级对作者价");
    else if (admin && item == QStringLiteral("编辑对代理价"))
        journal_column = QStringLiteral("本级对代理价");
    if (journal_column == QStringLiteral("本级对作者价") || journal_column == QStringLiteral("本级对代理价")) {
        // Narrowing a range on a hidden price would read it.
        if (is_column_masked(journal_column))
            return {QStringLiteral("1 = 0"), {}};
        // Both bounds are inclusive and bound in the order low, high. A journal whose price is
        // NULL matches no range.
        const QString col = qualified(journal_column);
        return {col + QStringLiteral(" >= ? AND ") + col + QStringLiteral(" <= ?"), {low, high}};
    }
    // The column name is picked from fixed texts because it is spliced into the SQL. An unknown
    // item matches no journal instead of dropping the filter.
    QString own;
    if (item == QStringLiteral("编辑对作者价"))
        own = QStringLiteral("[对作者价]");
    else if (item == QStringLiteral("编辑对代理价"))
        own = QStringLiteral("[对代理价]");
    else
        return {QStringLiteral("1 = 0"), {}};
    // EXISTS keeps each journal to one row even if the user has several prices for it. One price
    // row must meet both bounds. The values follow the placeholders: user, low, high.
    return {QStringLiteral("EXISTS (SELECT 1 FROM [期刊员工自定价信息表] p WHERE p.[定价期刊] = ")
                + qualified(QStringLiteral("期刊编号")) + QStringLiteral(" AND p.[定价员工] = ? AND p.") + own
                + QStringLiteral(" >= ? AND p.") + own + QStringLiteral(" <= ?)"),
            {user_number, low, high}};
}

// A failed query gives an empty list, just as an empty table does, so callers cannot tell them
// apart.
static QStringList column_values(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    Sql q(db);
    if (q.exec(sql)) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

QStringList journal_levels(const QSqlDatabase &db)
{
    return column_values(db, QStringLiteral("SELECT [期刊级别] FROM [期刊级别表] ORDER BY [期刊级别]"));
}

// Categories come in the order of their ID, whereas levels are sorted by their text.
QStringList journal_categories(const QSqlDatabase &db)
{
    return column_values(db, QStringLiteral("SELECT [期刊类别] FROM [期刊类别表] ORDER BY [期刊类别ID]"));
}

// The administrator sees the journal's own prices and note, anyone else the prices and note they
// set themselves. Without a matching row those fields keep their defaults, and the platforms are
// still filled in.
JournalPricePanel journal_price_panel(const QSqlDatabase &db, const QString &number, const AppState &state)
{
    JournalPricePanel p;
    Sql q(db);
    if (state.is_admin()) {
        const Fetched<Row> row =
            read_row(db, kJournalTable, number,
                     {QStringLiteral("本级对作者价"), QStringLiteral("本级对代理价"), QStringLiteral("期刊备注")},
                     kIncludedNumbers);
        if (row.has_value()) {
            p.author_price = number_text(row->value(QStringLiteral("本级对作者价")));
            p.agent_price = number_text(row->value(QStringLiteral("本级对代理价")));
            p.note = row->text(QStringLiteral("期刊备注"));
        }
    } else if (q.exec(QStringLiteral("SELECT p.[对作者价],p.[对代理价],p.[备注] FROM [期刊员工自定价信息表] p "
                                     "JOIN [合作期刊信息表] j ON p.[定价期刊] = j.[期刊编号] "
                                     "WHERE j.[期刊编号] = ? AND p.[定价员工] = ? ORDER BY p.[自定价ID]"),
                      {number, state.current_user_number})
               && q.next()) {
        // Just one row is taken: if the user has several prices for this journal, the one with the
        // lowest 自定价ID counts.
        p.author_price = number_text(q.value(0));
        p.agent_price = number_text(q.value(1));
        p.note = q.value(2).toString();
    }
    // At most one row was fetched, so the result may still be open; it is closed before the
    // platform query uses the same connection.
    q.finish();
    const QStringList names = [&] {
        QStringList out;
        Sql n(db);
        if (n.exec(QStringLiteral("SELECT [平台名称] FROM [合作期刊收录平台表] WHERE [期刊编号] = ? ORDER BY [收录ID]"),
                   {number})) {
            while (n.next())
                out << n.value(0).toString();
        }
        return out;
    }();
    p.platforms = names.join(QStringLiteral("，"));
    return p;
}

// Tab 0 lists the contacts' quotations, any other value the employees' own prices. The inner joins
// leave out rows whose contact or employee no longer exists. ROW_NUMBER uses the same order as the
// query, so 序号 runs 1, 2, 3 down the grid.
Outcome load_journal_quotation_tab(const QSqlDatabase &db, const QString &number, int tab, GridRows *model)
{
    model->set_tick_column(false);
    model->set_money_columns({});
    const QString sql =
        tab == 0
            ? QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY q.[报价ID]) AS [序号], q.[报价ID], c.[联系人姓名], "
                             "q.[计价标准], q.[合作价格] FROM [期刊联系人报价表] q "
                             "JOIN [期刊联系人信息表] c ON c.[联系人编号] = q.[联系人编号] WHERE q.[期刊编号] = ? "
                             "ORDER BY q.[报价ID]")
            : QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY p.[自定价ID]) AS [序号], p.[自定价ID], "
                             "s.[姓名] AS [员工名], p.[对作者价], p.[对代理价] FROM [期刊员工自定价信息表] p "
                             "JOIN [员工信息表] s ON s.[编号] = p.[定价员工] WHERE p.[定价期刊] = ? "
                             "ORDER BY p.[自定价ID]");
    Sql q(db);
    if (!q.exec(sql, {number})) {
        // Without this the grid would go on showing the rows of the journal loaded before.
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    // A failed load is reported by the flag alone, with an empty message.
    return Outcome{model->load(q.query()), {}};
}

QString journal_contact_names(const QSqlDatabase &db, const QString &number)
{
    // The contact editor never writes a contact's journal number, so the
    // persons come from the journal's quotations as well.
    QString text;
    QStringList seen;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT c.[联系人编号], c.[联系人姓名] FROM [期刊联系人信息表] c WHERE c.[期刊编号] = ? "
                               "UNION SELECT c.[联系人编号], c.[联系人姓名] FROM [期刊联系人报价表] q "
                               "JOIN [期刊联系人信息表] c ON c.[联系人编号] = q.[联系人编号] WHERE q.[期刊编号] = ? "
                               "ORDER BY 1"),
                {number, number}))
        return text;
    while (q.next()) {
        const QString key = q.value(0).toString();
        // UNION merges only rows equal in both number and name, so a number met again under
        // another name is skipped here.
        if (seen.contains(key))
            continue;
        seen << key;
        // Each name is put in front, so the order is the reverse of the contact numbers and the
        // text ends with a separator: A, then B, gives "B，A，".
        text = q.value(1).toString() + QStringLiteral("，") + text;
    }
    return text;
}

} // namespace manudesk
