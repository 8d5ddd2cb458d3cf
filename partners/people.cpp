/*
 * Stores, lists, loads, edits and deletes authors and agents, each kept in a table keyed by 编号.
 * Column lists drive the work: the same list names the columns that are loaded, inserted and
 * offered to the edit model. New records pass through keyed_insert(), and deletes are first
 * planned from a delete table and then run. For authors the signed-in user in AppState matters:
 * staff list, load and delete only those whose 操作员 they are, while the administrator is not
 * limited. Agents have no such owner.
 */
#include "partners/people.h"

#include "partners/records.h"

#include "engine/app_state.h"
#include "engine/list_query.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {

// Inserts the fields under a fresh key inside one transaction. An empty photo is left out, so 照片
// is not named in the insert at all. The message holds the reason of whichever step failed, the
// insert or the commit.
RecordSave keyed_insert(const QSqlDatabase &db, const KeyFormat &format, const QString &table, const Fields &fields,
                        const QByteArray &photo)
{
    Fields all = fields;
    if (!photo.isEmpty())
        all << qMakePair(QStringLiteral("照片"), QVariant(photo));
    Transaction tx(db);
    const RowWrite w = insert_row_with_new_key(db, table, format, all);
    RecordSave r;
    // The commit is tried only after a good insert; a failed one leaves the transaction
    // uncommitted.
    r.ok = w.ok && tx.commit(&r.message);
    if (!w.ok)
        r.message = w.message;
    // Copied on failure too, so callers must test ok before they use the key.
    r.key = w.key;
    return r;
}

// The window's failure text, with the reason after it when there is one.
QString failure_with_reason(const QString &failure, const QString &reason)
{
    return reason.isEmpty() ? failure : failure + QLatin1Char('\n') + reason;
}

} // namespace

// Shared by load_author(), add_author() and author_edit_columns(). A name added here must be a
// column of the author table and also the key under which the values map carries it.
const QStringList &author_text_columns()
{
    static const QStringList cols =
        QStringLiteral("姓名,性别,籍贯,民族,职称,学历,学位,专业,研究方向,工作单位,通联地址,"
                       "邮政编码,手机1,手机2,座机,QQ号1,QQ号2,邮箱1,邮箱2,微信号,其他联系方式,备注")
            .split(QLatin1Char(','));
    return cols;
}

// These are labels, not all of them columns: list_authors() translates 专业方向 and 所在单位 and uses the
// others as column names. A new label needs to be a real column or get its own branch there.
const QStringList &author_search_items()
{
    static const QStringList items = QStringLiteral("姓名,专业方向,所在单位,通联地址,备注").split(QLatin1Char(','));
    return items;
}

const QStringList &author_sort_fields()
{
    static const QStringList items = {QStringLiteral("编号"), QStringLiteral("姓名")};
    return items;
}

// Only a proposal: add_author() draws its own key when it inserts, so the saved number can differ
// from the one shown before.
KeyResult propose_author_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::author());
}

// Builds the WHERE clause from up to two conditions joined by AND. Values are appended to params
// in the order their placeholders appear in the SQL: the 操作员 number first, then the search word.
Fetched<QList<DirectoryEntry>> list_authors(const QSqlDatabase &db, const AppState &state,
                                            const DirectorySearch &search)
{
    QStringList where;
    QVariantList params;
    if (!state.is_admin()) {
        where << QStringLiteral("[操作员] = ?");
        params << state.current_user_number;
    }
    if (search.active) {
        // The offered items map to columns; the typed word is a bound parameter,
        // unescaped, so "%" and "_" keep their wildcard meaning.
        QStringList columns;
        // Searching 专业方向 looks in two columns, 专业 and 研究方向, and a hit in either is enough. A field
        // that is not an offered item leaves columns empty.
        if (search.field == QStringLiteral("专业方向"))
            columns = {QStringLiteral("专业"), QStringLiteral("研究方向")};
        else if (search.field == QStringLiteral("所在单位"))
            columns = {QStringLiteral("工作单位")};
        else if (author_search_items().contains(search.field))
            columns = {search.field};
        QStringList any;
        for (const QString &c : columns) {
            const SqlPart part = contains_search(quote_identifier(c), search.word, SearchWord::AsTyped, db);
            any << part.sql;
            params += part.params;
        }
        // The brackets keep the OR inside its own condition: without them "操作员 AND 专业 OR 研究方向"
        // would also list other staff's authors that match on 研究方向. With no columns the search is
        // dropped and the list is not narrowed.
        if (!any.isEmpty())
            where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // A column name cannot be a bound parameter, so only a listed field gets into ORDER BY;
    // anything else sorts by 编号.
    const QString sort = author_sort_fields().contains(search.sort) ? search.sort : author_sort_fields().first();
    QString sql = QStringLiteral("SELECT [编号],[姓名] FROM [作者信息表]");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + quote_identifier(sort);
    return directory_entries(db, sql, params, QLatin1Char('*'));
}

Fetched<QVariantMap> load_author(const QSqlDatabase &db, const QString &number, const AppState &state)
{
    QStringList cols{QStringLiteral("编号")};
    cols += author_text_columns();
    // 操作员 has to be among the columns read, since the ownership test below compares it.
    cols << QStringLiteral("出生日期") << QStringLiteral("操作员") << QStringLiteral("照片");
    Fetched<QVariantMap> row = fetched_row_map(read_row(db, kAuthorTable, number, cols, QStringLiteral("编号")));
    // Staff see only their own authors: another's is as good as none.
    if (row.has_value() && !state.is_admin()
        && row->value(QStringLiteral("操作员")).toString() != state.current_user_number)
        return Fetched<QVariantMap>::missing();
    return row;
}

// Turns the typed birth date into the value to bind. Blank text, spaces included, becomes 1
// January 1980; text that gives no valid date becomes a null QVariant.
QVariant author_birth_date(const QSqlDatabase &db, const QString &text)
{
    const Dialect &d = dialect_of(db);
    if (text.trimmed().isEmpty())
        return d.bind_date(QDate(1980, 1, 1).startOfDay());
    const QDateTime dt = read_typed_date(text).value;
    // The time of day is dropped: 1975-03-08 14:30 is bound as 1975-03-08 00:00.
    return dt.isValid() ? d.bind_date(QDateTime(dt.date(), QTime(0, 0))) : QVariant();
}

RecordSave add_author(const QSqlDatabase &db, const AppState &state, const QVariantMap &values, const QByteArray &photo)
{
    // Has to come before the insert: author_birth_date() would turn an unreadable date into null,
    // and the author would be saved without it and without a message.
    if (!read_typed_date(values.value(QStringLiteral("出生日期")).toString()).ok) {
        RecordSave r;
        r.message = typed_refusal_message(QStringLiteral("出生日期"), TypedKind::Date);
        return r;
    }
    Fields f = text_fields(author_text_columns(), values);
    f << qMakePair(QStringLiteral("出生日期"),
                   author_birth_date(db, values.value(QStringLiteral("出生日期")).toString()));
    // The owner is the signed-in user, whatever the values map says, so a staff member finds the
    // new author in his own list.
    f << qMakePair(QStringLiteral("操作员"), QVariant(state.current_user_number));
    RecordSave r = keyed_insert(db, key_formats::author(), kAuthorTable, f, photo);
    if (!r.ok)
        r.message = failure_with_reason(QStringLiteral("添加作者失败！"), r.message);
    return r;
}

// Copies the shared list before appending. Unlike in add_author(), 操作员 is an ordinary changeable
// column here; author_owner_check() limits what staff may put in it.
QStringList author_edit_columns()
{
    return QStringList(author_text_columns())
        << QStringLiteral("出生日期") << QStringLiteral("操作员") << QStringLiteral("照片");
}

EditModel author_edit_model(const AppState &state)
{
    // For staff the record is identified by its 操作员 as well as by its name; the administrator's
    // model uses the name alone.
    QStringList identifying{QStringLiteral("姓名")};
    if (!state.is_admin())
        identifying << QStringLiteral("操作员");
    return EditModel(EditTable::of(kAuthorTable, stored_texts::record_gone(QStringLiteral("作者")),
                                   QStringLiteral("编号"), identifying),
                     author_edit_columns());
}

// Returns a check to run on the merged row. It refuses by filling why, and the empty RowValues
// means it derives no columns. The user's number and role are copied in, so the check does not
// depend on state staying alive or unchanged.
EditDerive author_owner_check(const AppState &state)
{
    const bool admin = state.is_admin();
    const QString me = state.current_user_number;
    return [admin, me](const Row &merged, QString *why) {
        if (!admin && merged.text(QStringLiteral("操作员")) != me)
            *why = QStringLiteral("修改作者失败！只有系统管理员可以把作者交给其他员工，操作员须仍为您本人（%1）。")
                       .arg(me);
        return RowValues();
    };
}

namespace {
const QString kNotOwnAuthor = QStringLiteral("只能删除您本人登记的作者，未删除。");
} // namespace

// Only staff get the dependants step, which serves here as an ownership test; for the
// administrator it stays unset.
DeleteTable author_delete_table(const AppState &state)
{
    DeleteTable t;
    t.table = kAuthorTable;
    t.name_columns = {QStringLiteral("姓名")};
    // A staff member deletes only the authors he keeps.
    if (!state.is_admin()) {
        const QString me = state.current_user_number;
        t.dependants = [me](const QSqlDatabase &db, const PlannedRow &row) {
            bool ok = false;
            QString error;
            // The keeper is read from the database by key rather than taken from the list, so an
            // author handed to someone else since the list was loaded is refused.
            const QString keeper =
                query_scalar(db, QStringLiteral("SELECT [操作员] FROM [作者信息表] WHERE [编号] = ?"), {row.key}, &ok,
                             &error)
                    .toString();
            // A failed query is reported as a failure with its own error, not as the refusal for
            // someone else's author.
            if (!ok)
                return Outcome::failure(error);
            return keeper == me ? Outcome::success() : Outcome::refused(kNotOwnAuthor);
        };
    }
    return t;
}

// Plans the delete from the number alone and runs it only if the plan holds; otherwise the plan's
// own outcome is returned and run_delete() is not called.
Outcome delete_author(const QSqlDatabase &db, const AppState &state, const QString &number)
{
    const DeletePlan plan = plan_delete(db, author_delete_table(state), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

// An exact match on the whole name, not a search. Namesakes all come back, ordered by 编号.
Fetched<QList<DirectoryEntry>> authors_named(const QSqlDatabase &db, const QString &name)
{
    return directory_entries(db,
                             QStringLiteral("SELECT [编号],[姓名] FROM [作者信息表] WHERE [姓名] = ? ORDER BY [编号]"),
                             {name}, QLatin1Char('*'));
}

// A column absent from the row reads as an empty string, while number is set in any case. A filled
// number therefore does not prove that the author was found.
PickedAuthor read_picked_author(const QSqlDatabase &db, const QString &number)
{
    PickedAuthor p;
    p.number = number;
    const QVariantMap row =
        row_map(read_row(db, kAuthorTable, number,
                         {QStringLiteral("姓名"), QStringLiteral("工作单位"), QStringLiteral("通联地址"),
                          QStringLiteral("邮政编码"), QStringLiteral("手机1")},
                         QStringLiteral("编号")));
    p.name = row.value(QStringLiteral("姓名")).toString();
    p.unit = row.value(QStringLiteral("工作单位")).toString();
    p.address = row.value(QStringLiteral("通联地址")).toString();
    p.postcode = row.value(QStringLiteral("邮政编码")).toString();
    p.mobile = row.value(QStringLiteral("手机1")).toString();
    return p;
}

// The keys are the column names read_picked_author() asks for, plus 编号; keep the two in step.
QVariantMap picked_author_columns(const PickedAuthor &author)
{
    return {{QStringLiteral("编号"), author.number},       {QStringLiteral("姓名"), author.name},
            {QStringLiteral("工作单位"), author.unit},     {QStringLiteral("通联地址"), author.address},
            {QStringLiteral("邮政编码"), author.postcode}, {QStringLiteral("手机1"), author.mobile}};
}

// Used to load, insert and edit agents. 照片 is not in it, as it is binary and is added separately
// where needed.
const QStringList &agent_edit_columns()
{
    static const QStringList cols =
        QStringLiteral("姓名,所在单位,手机1,手机2,座机,QQ号1,QQ号2,邮箱1,邮箱2,微信号,通联地址,"
                       "邮政编码,诚信等级,备注")
            .split(QLatin1Char(','));
    return cols;
}

// Each entry goes into the SQL as a column name without translation, unlike the author search
// items.
const QStringList &agent_search_fields()
{
    static const QStringList items =
        QStringLiteral("编号,姓名,所在单位,通联地址,手机1,手机2,QQ号1,QQ号2,邮箱1,邮箱2").split(QLatin1Char(','));
    return items;
}

const QStringList &agent_sort_fields()
{
    static const QStringList items = {QStringLiteral("编号"), QStringLiteral("姓名")};
    return items;
}

const QStringList &agent_trust_values()
{
    static const QStringList items =
        QStringLiteral("尚在考察,一星诚信,二星诚信,三星诚信,四星诚信,五星诚信,不诚信").split(QLatin1Char(','));
    return items;
}

KeyResult propose_agent_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::agent());
}

// Has at most one condition, so no brackets are needed. An inactive search or an unlisted field
// gives the full list, and an unlisted sort falls back to 编号.
Fetched<QList<DirectoryEntry>> list_agents(const QSqlDatabase &db, const DirectorySearch &search)
{
    QString sql = QStringLiteral("SELECT [编号],[姓名] FROM [下级代理信息表]");
    QVariantList params;
    if (search.active && agent_search_fields().contains(search.field)) {
        // Bound parameter, unescaped: the typed "%" and "_" stay wildcards.
        const SqlPart part = contains_search(quote_identifier(search.field), search.word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" WHERE ") + part.sql;
        params += part.params;
    }
    const QString sort = agent_sort_fields().contains(search.sort) ? search.sort : agent_sort_fields().first();
    sql += QStringLiteral(" ORDER BY ") + quote_identifier(sort);
    return directory_entries(db, sql, params, QLatin1Char(' '));
}

Fetched<QVariantMap> load_agent(const QSqlDatabase &db, const QString &number)
{
    QStringList cols{QStringLiteral("编号")};
    cols += agent_edit_columns();
    // 其他个人信息 is only read here; neither add_agent() nor agent_edit_model() writes it.
    cols << QStringLiteral("照片") << QStringLiteral("其他个人信息");
    return fetched_row_map(read_row(db, kAgentTable, number, cols, QStringLiteral("编号")));
}

// Saves the text columns as given under a new key. On failure the fixed text comes first and the
// database's reason, if there is one, on the next line.
RecordSave add_agent(const QSqlDatabase &db, const QVariantMap &values, const QByteArray &photo)
{
    RecordSave r =
        keyed_insert(db, key_formats::agent(), kAgentTable, text_fields(agent_edit_columns(), values), photo);
    if (!r.ok)
        r.message = failure_with_reason(QStringLiteral("数据保存失败！"), r.message);
    return r;
}

EditModel agent_edit_model()
{
    // 姓名 is the only identifying column for every user, since agents carry no 操作员.
    return EditModel(EditTable::of(kAgentTable, stored_texts::record_gone(QStringLiteral("合作人")),
                                   QStringLiteral("编号"), {QStringLiteral("姓名")}),
                     QStringList(agent_edit_columns()) << QStringLiteral("照片"));
}

// Sets no dependants step, so planning an agent's delete involves no ownership test like the one
// for authors.
DeleteTable agent_delete_table()
{
    DeleteTable t;
    t.table = kAgentTable;
    t.name_columns = {QStringLiteral("姓名")};
    return t;
}

// Works as delete_author() does, but needs no AppState because the delete table is the same for
// every user.
Outcome delete_agent(const QSqlDatabase &db, const QString &number)
{
    const DeletePlan plan = plan_delete(db, agent_delete_table(), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

} // namespace manudesk
