/*
 * Reads and writes three kinds of database record: journal contacts, the prices they quote, and
 * the payment accounts of journals. Lists for choosing a record run through directory_entries and
 * grids through load_grid, while single records are read by key into a map or a Quotation. Adding
 * checks the input first and then inserts. Contact and account changes are described by an
 * EditModel for other code to run, but save_quotation carries out its own merge. Each delete is
 * planned from a DeleteTable and runs only if the plan succeeds. The column lists decide what is
 * read, what may be written and which names may enter the SQL text.
 */
#include "partners/contacts.h"

#include "partners/records.h"

#include "engine/grid_rows.h"
#include "engine/list_query.h"
#include "engine/money.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {

// Fills a grid model from one query. The tick column and money columns are reset before the query
// runs, so settings from an earlier use of the model do not carry over. If the query fails the
// rows are cleared, so the grid does not keep showing the rows of another contact or journal.
bool load_grid(const QSqlDatabase &db, const QString &sql, const QVariantList &params, GridRows *model)
{
    model->set_tick_column(false);
    model->set_money_columns({});
    Sql q(db);
    if (!q.exec(sql, params)) {
        model->clear_rows();
        return false;
    }
    return model->load(q.query());
}

} // namespace

// The query must select the key first and the name second; further columns are there for `keep`,
// which sees the query standing on the current row. Key "7", name "Li" and separator '*' give the
// label "7*Li". A failed query returns its error text, so callers can tell it from a search that
// found nothing.
Fetched<QList<DirectoryEntry>> directory_entries(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                                                 QChar separator, const std::function<bool(const Sql &)> &keep)
{
    Sql q(db);
    if (!q.exec(sql, params))
        return Fetched<QList<DirectoryEntry>>::failed(q.error_text());
    QList<DirectoryEntry> out;
    while (q.next()) {
        if (keep && !keep(q))
            continue;
        out << DirectoryEntry{q.value(0).toString(), q.value(0).toString() + separator + q.value(1).toString(),
                              q.value(1).toString()};
    }
    return Fetched<QList<DirectoryEntry>>::found(out);
}

// The contact number must stay first: add_contact and contact_edit_model drop it with mid(1), so
// it is never among the values written. Putting another column first would make that column
// silently unsaved.
const QStringList &contact_edit_columns()
{
    static const QStringList cols = QStringLiteral("联系人编号,联系人姓名,联系手机1,联系手机2,联系座机,联系QQ1,联系QQ2,"
                                                   "电子邮箱1,电子邮箱2,微信号,诚信情况,备注")
                                        .split(QLatin1Char(','));
    return cols;
}

// Also the list of columns a search may name: list_contacts puts the field into its SQL only if it
// is found here.
const QStringList &contact_search_fields()
{
    static const QStringList items =
        QStringLiteral("联系人姓名,联系人编号,联系QQ1,联系QQ2,联系手机1,联系手机2,联系座机,"
                       "电子邮箱1,电子邮箱2")
            .split(QLatin1Char(','));
    return items;
}

// The first entry is the order used when a search asks for an unknown one.
const QStringList &contact_sort_fields()
{
    static const QStringList items = {QStringLiteral("联系人编号"), QStringLiteral("联系人姓名")};
    return items;
}

const QStringList &trust_values()
{
    static const QStringList items =
        QStringLiteral("诚信待定,一星级诚信,二星级诚信,三星级诚信,四星级诚信,五星级诚信").split(QLatin1Char(','));
    return items;
}

// Only a proposal: add_contact passes the key format to the insert, not this number, so the stored
// number can differ from the one proposed.
KeyResult propose_contact_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::contact());
}

// A search field that is not in contact_search_fields switches the filter off, so all contacts are
// listed instead of an error being returned.
Fetched<QList<DirectoryEntry>> list_contacts(const QSqlDatabase &db, const DirectorySearch &search)
{
    const QString sort = contact_sort_fields().contains(search.sort) ? search.sort : contact_sort_fields().first();
    const bool searching = search.active && contact_search_fields().contains(search.field);
    QString sql = QStringLiteral("SELECT [联系人编号],[联系人姓名]");
    // The searched column becomes the third one, index 2, where the filter at the end reads it.
    if (searching)
        sql += QStringLiteral(",") + quote_identifier(search.field);
    sql += QStringLiteral(" FROM [期刊联系人信息表]");
    QVariantList params;
    if (searching) {
        // The typed word is a bound parameter; the plain substring test below decides.
        const SqlPart part = contains_search(quote_identifier(search.field), search.word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" WHERE ") + part.sql;
        params += part.params;
    }
    sql += QStringLiteral(" ORDER BY ") + quote_identifier(sort);
    // The SQL condition can let through too much, as "_" and "%" in the word act as wildcards
    // there: "a_c" also finds "abc", which this test drops. Without a search there is no column 2,
    // so `!searching` has to be tested first.
    return directory_entries(db, sql, params, QLatin1Char('*'), [&](const Sql &q) {
        return !searching || contains_plain(q.value(2).toString(), search.word);
    });
}

// Reads three columns beyond the editable ones. They are there to be shown; since
// contact_edit_columns lacks them, saving a contact does not write them.
Fetched<QVariantMap> load_contact(const QSqlDatabase &db, const QString &number)
{
    QStringList cols = contact_edit_columns();
    cols << QStringLiteral("合作价格") << QStringLiteral("计价标准") << QStringLiteral("有关要求");
    return fetched_row_map(read_row(db, kContactTable, number, cols, QStringLiteral("联系人编号")));
}

// Only the name is checked, and a map without a name counts as empty. A number in `values` is
// ignored, because the insert makes its own from the key format.
RecordSave add_contact(const QSqlDatabase &db, const QVariantMap &values)
{
    if (values.value(QStringLiteral("联系人姓名")).toString().isEmpty()) {
        RecordSave r;
        r.message = QStringLiteral("联系人编号 和 联系人姓名 不能为空！");
        return r;
    }
    return insert_keyed_record(db, kContactTable, key_formats::contact(),
                               text_fields(contact_edit_columns().mid(1), values), QStringLiteral("数据保存失败！"));
}

EditModel contact_edit_model()
{
    return EditModel(
        EditTable::of(kContactTable, kContactGone, QStringLiteral("联系人编号"), {QStringLiteral("联系人姓名")}),
        contact_edit_columns().mid(1));
}

DeleteTable contact_delete_table()
{
    DeleteTable t;
    t.table = kContactTable;
    t.key_column = QStringLiteral("联系人编号");
    t.name_columns = {QStringLiteral("联系人姓名")};
    // The contact's quotations go with it: a later contact given the same
    // number must not show them.
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        return exec_outcome(db, QStringLiteral("DELETE FROM [期刊联系人报价表] WHERE [联系人编号] = ?"), {row.key});
    };
    return t;
}

// A plan that fails is returned as the outcome and nothing is deleted.
Outcome delete_contact(const QSqlDatabase &db, const QString &number)
{
    const DeletePlan plan = plan_delete(db, contact_delete_table(), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

// Row numbers and rows follow the same order, so quotations 4, 9 and 12 show as 1, 2 and 3. The
// inner join leaves out a quotation whose journal has no row.
bool load_contact_journals(const QSqlDatabase &db, const QString &number, GridRows *model)
{
    return load_grid(
        db,
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY q.[报价ID]) AS [序号], q.[报价ID], j.[期刊名称], "
                       "q.[计价标准], q.[合作价格] FROM [期刊联系人报价表] q "
                       "JOIN [合作期刊信息表] j ON j.[期刊编号] = q.[期刊编号] WHERE q.[联系人编号] = ? "
                       "ORDER BY q.[报价ID]"),
        {number}, model);
}

// The name shown comes from the contact's own row, while load_quotation reads the copy kept in the
// quotation, so the two can differ after a contact is renamed.
bool load_quotation_grid(const QSqlDatabase &db, const QString &journal, GridRows *model)
{
    return load_grid(
        db,
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY q.[报价ID]) AS [序号], q.[报价ID], q.[联系人编号], "
                       "c.[联系人姓名], q.[计价标准], q.[合作价格], q.[有关要求], q.[备注] "
                       "FROM [期刊联系人报价表] q JOIN [期刊联系人信息表] c ON c.[联系人编号] = q.[联系人编号] "
                       "WHERE q.[期刊编号] = ? ORDER BY q.[报价ID]"),
        {journal}, model);
}

// When no row is found the result is a default Quotation with no `id` assigned. The journal
// identity is not filled in here either; a caller that saves the quotation has to set it for the
// journal check.
Quotation load_quotation(const QSqlDatabase &db, int id)
{
    Quotation q;
    const QVariantMap row = row_map(read_row(
        db, QStringLiteral("期刊联系人报价表"), id,
        {QStringLiteral("期刊编号"), QStringLiteral("联系人编号"), QStringLiteral("联系人姓名"),
         QStringLiteral("计价标准"), QStringLiteral("合作价格"), QStringLiteral("有关要求"), QStringLiteral("备注")},
        QStringLiteral("报价ID")));
    if (row.isEmpty())
        return q;
    q.id = id;
    q.journal = row.value(QStringLiteral("期刊编号")).toString();
    q.contact_number = row.value(QStringLiteral("联系人编号")).toString();
    q.contact_name = row.value(QStringLiteral("联系人姓名")).toString();
    q.basis = row.value(QStringLiteral("计价标准")).toString();
    q.price_text = number_text(row.value(QStringLiteral("合作价格")));
    q.requirements = row.value(QStringLiteral("有关要求")).toString();
    q.note = row.value(QStringLiteral("备注")).toString();
    return q;
}

// The label is the name, '*', then the number, the reverse of list_contacts: "Li*7" here, "7*Li"
// there. Code that splits a label must know which list it came from. A failed query gives an empty
// list, just as having no contacts does.
QStringList contact_choices(const QSqlDatabase &db)
{
    QStringList out;
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT [联系人编号],[联系人姓名] FROM [期刊联系人信息表] ORDER BY [联系人姓名]"))) {
        while (q.next())
            out << q.value(1).toString() + QLatin1Char('*') + q.value(0).toString();
    }
    return out;
}

namespace {
const QString kQuotationTable = QStringLiteral("期刊联系人报价表");

// Both the opened and the edited quotation pass through here before they are compared, so prices
// are compared as amounts and not by their spelling. The journal number is left out: a change
// cannot move a quotation to another journal, and an insert adds the number itself.
RowValues quotation_values(const Quotation &q)
{
    return {{QStringLiteral("联系人编号"), q.contact_number},
            {QStringLiteral("联系人姓名"), q.contact_name},
            {QStringLiteral("计价标准"), q.basis},
            {QStringLiteral("合作价格"), money_from_text(q.price_text)},
            {QStringLiteral("有关要求"), q.requirements},
            {QStringLiteral("备注"), q.note}};
}

// Turns a stored row back into a Quotation after a save. The journal comes from the caller because
// quotation_values does not carry it.
Quotation quotation_from(int id, const QString &journal, const Row &row)
{
    Quotation q;
    q.id = id;
    q.journal = journal;
    q.contact_number = row.text(QStringLiteral("联系人编号"));
    q.contact_name = row.text(QStringLiteral("联系人姓名"));
    q.basis = row.text(QStringLiteral("计价标准"));
    q.price_text = number_text(row.value(QStringLiteral("合作价格")));
    q.requirements = row.text(QStringLiteral("有关要求"));
    q.note = row.text(QStringLiteral("备注"));
    return q;
}
} // namespace

// Input is checked before the database is touched, and those refusals set `refusal` to set them
// apart from a save that failed. A change is then merged against `opened`, while a new quotation
// is inserted in a transaction of its own.
QuotationSave save_quotation(const QSqlDatabase &db, const Quotation &q, bool adding, const Quotation *opened)
{
    QuotationSave r;
    const auto refuse = [&r](const QString &message) {
        r.refusal = true;
        r.message = message;
        return r;
    };
    if (q.contact_number.isEmpty() || q.contact_name.isEmpty())
        return refuse(QStringLiteral("联系人姓名和编号不能为空！如果没有联系人可选，请先到联系人管理中 添加联系人。"));
    // This must come before the conversion below, which has no way to report text that is not an
    // amount.
    if (!read_typed_amount(q.price_text).ok)
        return refuse(typed_refusal_message(QStringLiteral("合作价格"), TypedKind::Amount));
    const double price = money_from_text(q.price_text);
    // The tolerance keeps a tiny negative rounding remainder from being refused; zero is allowed.
    if (price < -kMoneyTolerance)
        return refuse(QStringLiteral("合作价格不能小于0"));
    if (!adding && q.id <= 0) {
        // No quotation chosen: there is nothing to change.
        return refuse(QStringLiteral("数据保存失败！"));
    }
    const QString failed = QStringLiteral("数据保存失败！");
    if (!adding) {
        // Only what the user changed, merged with what is stored now.
        const EditSave s = save_against(db, EditTable::of(kQuotationTable, kQuotationGone), q.id,
                                        opened ? quotation_values(*opened) : RowValues(), quotation_values(q),
                                        journal_still_there(db, q.journal, q.journal_identity));
        // Copies the merge result first, so the success message set below replaces whatever text
        // it brought.
        take_merge(r, s, failed);
        r.gone = !s.ok && s.gone;
        if (s.ok)
            r.message = QStringLiteral("数据保存成功！");
        // Hands back the row as it now stands, including changes made by others, so the editor can
        // show it and use it as the base of its next save.
        if (shows_stored(s))
            r.stored = quotation_from(q.id, q.journal, s.stored);
        return r;
    }
    // The journal check and the insert share one transaction; the early returns leave it without a
    // commit.
    Transaction tx(db);
    if (!tx.started()) {
        r.message = failed + tx.begin_error();
        return r;
    }
    if (const Outcome there = check_journal_exists(db, q.journal, q.journal_identity); !there) {
        r.message = failed + there.message;
        return r;
    }
    const RowWrite w =
        insert_row(db, kQuotationTable, RowValues{{QStringLiteral("期刊编号"), q.journal}} + quotation_values(q));
    // The order matters: the commit is reached only after an insert that changed at least one row,
    // and success needs the commit as well.
    r.ok = w.ok && w.changed > 0 && tx.commit();
    r.message = r.ok ? QStringLiteral("数据保存成功！") : failed;
    return r;
}

// No key column is named, so the default of DeleteTable applies. save_quotation likewise names
// none, while load_quotation gives it explicitly.
DeleteTable quotation_delete_table()
{
    DeleteTable t;
    t.table = kQuotationTable;
    t.name_columns = {QStringLiteral("联系人姓名")};
    return t;
}

Outcome delete_quotation(const QSqlDatabase &db, int id)
{
    const DeletePlan plan = plan_delete(db, quotation_delete_table(), {ShownRow::number(QString::number(id))}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

// Unlike the contact list, this one holds no key column, so it is used whole, without mid(1).
const QStringList &account_edit_columns()
{
    static const QStringList cols = QStringLiteral("户名,账号,开户单位,开户地,备注").split(QLatin1Char(','));
    return cols;
}

const QStringList &account_search_fields()
{
    static const QStringList items = QStringLiteral("户名,账号,账户编号,开户单位,开户地,备注").split(QLatin1Char(','));
    return items;
}

// The format depends on the journal, and add_account builds its key from the same one.
KeyResult propose_account_number(const QSqlDatabase &db, const QString &journal)
{
    return next_key(db, key_formats::journal_account(journal));
}

// There is no second test after the query as in list_contacts, so wildcards in the word take
// effect: "a_c" also lists "abc".
Fetched<QList<DirectoryEntry>> list_accounts(const QSqlDatabase &db, const QString &journal,
                                             const DirectorySearch &search)
{
    QString sql = QStringLiteral("SELECT [账户编号],[户名] FROM [期刊收款账户表] WHERE [期刊编号] = ?");
    QVariantList params{journal};
    if (search.active && account_search_fields().contains(search.field)) {
        // The typed word goes in as a bound parameter, unescaped: "%" and "_" stay wildcards.
        const SqlPart part = contains_search(quote_identifier(search.field), search.word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" AND ") + part.sql;
        // Appended after the journal number, because parameters are bound in the order of their
        // question marks.
        params += part.params;
    }
    sql += QStringLiteral(" ORDER BY [账户编号]");
    return directory_entries(db, sql, params, QLatin1Char(' '));
}

Fetched<QVariantMap> load_account(const QSqlDatabase &db, const QString &number)
{
    QStringList cols{QStringLiteral("账户编号"), QStringLiteral("期刊编号")};
    cols += account_edit_columns();
    return fetched_row_map(read_row(db, kAccountTable, number, cols, QStringLiteral("账户编号")));
}

// The journal is checked inside the same transaction as the insert, so both stand or fall with one
// commit.
RecordSave add_account(const QSqlDatabase &db, const QString &journal, const QVariantMap &values,
                       const QVariant &journal_identity)
{
    RecordSave r;
    if (values.value(QStringLiteral("户名")).toString().isEmpty()) {
        r.message = QStringLiteral("联系人编号 和 联系人姓名 不能为空！");
        return r;
    }
    Fields f = text_fields(account_edit_columns(), values);
    // The journal number comes from the argument; one in `values` is not used.
    f.prepend(qMakePair(QStringLiteral("期刊编号"), QVariant(journal)));
    Transaction tx(db);
    if (!tx.started()) {
        r.message = QStringLiteral("数据保存失败！") + tx.begin_error();
        return r;
    }
    if (const Outcome there = check_journal_exists(db, journal, journal_identity); !there) {
        r.message = QStringLiteral("数据保存失败！") + there.message;
        return r;
    }
    r = insert_keyed_record(db, kAccountTable, key_formats::journal_account(journal), f,
                            QStringLiteral("数据保存失败！"));
    // The insert has already reported success, but nothing is kept until the commit, so a failed
    // commit takes `ok` back and supplies the message.
    if (r.ok && !tx.commit(&r.message))
        r.ok = false;
    return r;
}

EditModel account_edit_model()
{
    return EditModel(EditTable::of(kAccountTable, kAccountGone, QStringLiteral("账户编号"),
                                   {QStringLiteral("期刊编号"), QStringLiteral("户名")}),
                     account_edit_columns());
}

// Returns a check to be run later, during a save. It captures by value because it outlives this
// call. It derives no values: a missing journal is reported through `why`, which is otherwise left
// untouched and must not be null.
EditDerive account_journal_check(const QSqlDatabase &db, const QString &journal, const QVariant &journal_identity)
{
    return [db, journal, journal_identity](const Row &, QString *why) {
        if (const Outcome there = check_journal_exists(db, journal, journal_identity); !there)
            *why = QStringLiteral("数据保存失败！") + there.message;
        return RowValues();
    };
}

DeleteTable account_delete_table()
{
    DeleteTable t;
    t.table = kAccountTable;
    t.key_column = QStringLiteral("账户编号");
    t.name_columns = {QStringLiteral("户名")};
    return t;
}

Outcome delete_account(const QSqlDatabase &db, const QString &number)
{
    const DeletePlan plan = plan_delete(db, account_delete_table(), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

bool load_account_grid(const QSqlDatabase &db, const QString &journal, GridRows *model)
{
    return load_grid(db,
                     QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY [账户编号]) AS [序号],[账户编号],[户名],[账号],"
                                    "[开户单位],[开户地],[备注] FROM [期刊收款账户表] WHERE [期刊编号] = ? "
                                    "ORDER BY [账户编号]"),
                     {journal}, model);
}

} // namespace manudesk
