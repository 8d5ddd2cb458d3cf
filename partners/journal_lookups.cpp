/*
 * Reads and writes the three look-up lists of the journal record and the platforms that index a
 * journal. The functions that take a LookupKind turn it into a table name, a value column and an
 * ID column, so one set of statements serves the three lists. Deletes are planned first and run
 * only when the plan holds. A platform is saved in one of two ways: a new one is inserted in a
 * transaction after a check on its journal, a changed one is merged with the stored row.
 */
#include "partners/journal_lookups.h"

#include "partners/records.h"

#include "engine/db.h"
#include "engine/edit_model.h"

namespace manudesk {

QString lookup_table(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Category:
        return QStringLiteral("期刊类别表");
    case LookupKind::Level:
        return QStringLiteral("期刊级别表");
    case LookupKind::Cycle:
        return QStringLiteral("发行周期表");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled enumerators points here when a kind is added.
    return {};
}

QString lookup_value_column(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Category:
        return QStringLiteral("期刊类别");
    case LookupKind::Level:
        return QStringLiteral("期刊级别");
    case LookupKind::Cycle:
        return QStringLiteral("发行周期");
    }
    return {};
}

// Built from the value column: Level gives 期刊级别 and so 期刊级别ID.
QString lookup_id_column(LookupKind kind)
{
    return lookup_value_column(kind) + QStringLiteral("ID");
}

// Ordered by ID, which LookupListsWindow relies on when it selects the last row as the newest
// entry. A failed query comes back with its error text, an empty table as an empty list.
Fetched<QList<LookupItem>> load_lookup_items(const QSqlDatabase &db, LookupKind kind)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                    .arg(quote_identifier(lookup_id_column(kind)), quote_identifier(lookup_value_column(kind)),
                         quote_identifier(lookup_table(kind)))))
        return Fetched<QList<LookupItem>>::failed(q.error_text());
    QList<LookupItem> out;
    while (q.next())
        out << LookupItem{q.value(0).toInt(), q.value(1).toString()};
    return Fetched<QList<LookupItem>>::found(out);
}

// Writes the value alone and names no ID. An empty value is not refused here; the window checks
// that before calling.
Outcome insert_lookup_item(const QSqlDatabase &db, LookupKind kind, const QString &value)
{
    const RowWrite w = insert_row(db, lookup_table(kind), {{lookup_value_column(kind), value}});
    return Outcome{w.ok, w.message};
}

// The key column is passed explicitly because it differs from list to list.
Outcome update_lookup_item(const QSqlDatabase &db, LookupKind kind, int id, const QString &value)
{
    const RowWrite w =
        update_row(db, lookup_table(kind), id, {{lookup_value_column(kind), value}}, lookup_id_column(kind));
    return Outcome{w.ok, w.message};
}

DeleteTable lookup_delete_table(LookupKind kind)
{
    DeleteTable t;
    t.table = lookup_table(kind);
    t.key_column = lookup_id_column(kind);
    t.name_columns = {lookup_value_column(kind)};
    return t;
}

Outcome delete_lookup_item(const QSqlDatabase &db, LookupKind kind, int id)
{
    if (id <= 0)
        return Outcome::success(); // an item never saved: nothing stored to delete
    // A refused plan becomes the result itself, so run_delete is reached only with a plan that
    // holds.
    const DeletePlan plan = plan_delete(db, lookup_delete_table(kind), {ShownRow::number(QString::number(id))}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

QString lookup_empty_message(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Category:
        return QStringLiteral("不能保存空值 ，请输入期刊类别！");
    case LookupKind::Level:
        return QStringLiteral("不能保存空值 ，请输入期刊级别！");
    case LookupKind::Cycle:
        return QStringLiteral("不能保存空值 ，请输入要保存的出刊周期！");
    }
    return {};
}

QString lookup_save_failed_message(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Category:
        return QStringLiteral("期刊类别保存失败！");
    case LookupKind::Level:
        return QStringLiteral("期刊级别保存失败！");
    case LookupKind::Cycle:
        return QStringLiteral("发行周期项目保存失败！");
    }
    return {};
}

QString journal_name_of(const QSqlDatabase &db, const QString &number)
{
    return query_scalar(db, QStringLiteral("SELECT [期刊名称] FROM [合作期刊信息表] WHERE [期刊编号] = ?"), {number})
        .toString();
}

// The values are read by position, so the order of the SELECT list must match the fields of
// Platform. journal_identity stays empty; a caller that wants to save must fill it.
Fetched<QList<Platform>> load_platforms(const QSqlDatabase &db, const QString &journal)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [收录ID],[期刊编号],[平台名称],[收录网址],[备注说明] "
                               "FROM [合作期刊收录平台表] WHERE [期刊编号] = ? ORDER BY [收录ID]"),
                {journal}))
        return Fetched<QList<Platform>>::failed(q.error_text());
    QList<Platform> out;
    while (q.next())
        out << Platform{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toString(), {}};
    return Fetched<QList<Platform>>::found(out);
}

namespace {
// The columns a user can type. Both the opened and the typed platform pass through here, so the
// merge compares the same column names.
RowValues platform_values(const Platform &p)
{
    return {{QStringLiteral("平台名称"), p.name},
            {QStringLiteral("收录网址"), p.address},
            {QStringLiteral("备注说明"), p.note}};
}
} // namespace

PlatformSave save_platform(const QSqlDatabase &db, const Platform &p, bool adding, const Platform *opened)
{
    PlatformSave r;
    // A change needs a stored ID, an add does not. With both faults present the missing name is
    // the one reported.
    if (p.name.isEmpty() || (!adding && p.id <= 0)) {
        r.refusal = true;
        r.message = p.name.isEmpty() ? QStringLiteral("请输入平台名称！") : QStringLiteral("保存失败！");
        return r;
    }
    const QString table = QStringLiteral("合作期刊收录平台表");
    const QString failed = QStringLiteral("保存失败！");
    if (!adding) {
        // Only what the user changed, merged with what is stored now.
        const EditSave s =
            save_against(db, EditTable::of(table, kPlatformGone), p.id, opened ? platform_values(*opened) : RowValues(),
                         platform_values(p), journal_still_there(db, p.journal, p.journal_identity));
        take_merge(r, s, failed);
        r.gone = s.gone;
        // Filled only when the merge has a stored row to show; otherwise stored keeps its
        // defaults.
        if (shows_stored(s))
            r.stored = Platform{p.id,
                                p.journal,
                                s.stored.text(QStringLiteral("平台名称")),
                                s.stored.text(QStringLiteral("收录网址")),
                                s.stored.text(QStringLiteral("备注说明")),
                                p.journal_identity};
        return r;
    }
    // The journal check and the insert share one transaction, and each early return leaves before
    // the commit.
    Transaction tx(db);
    if (!tx.started()) {
        r.message = failed + tx.begin_error();
        return r;
    }
    if (const Outcome there = check_journal_exists(db, p.journal, p.journal_identity); !there) {
        r.message = failed + there.message;
        return r;
    }
    // The commit is tried only after a successful insert, and a failed commit also counts as a
    // failed save.
    r.ok = insert_row(db, table, RowValues{{QStringLiteral("期刊编号"), p.journal}} + platform_values(p)).ok
        && tx.commit();
    if (!r.ok)
        r.message = failed;
    return r;
}

DeleteTable platform_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("合作期刊收录平台表");
    t.name_columns = {QStringLiteral("平台名称")};
    return t;
}

Outcome delete_platform(const QSqlDatabase &db, int id)
{
    const DeletePlan plan = plan_delete(db, platform_delete_table(), {ShownRow::number(QString::number(id))}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

} // namespace manudesk
