/*
 * Keeps the courier waybill templates in a local SQLite table and supplies the sender and receiver
 * texts that go with them. The item list is the root of the layout: the number column names are
 * built from it, and the table creation, the row definition, the reads and the writes all loop
 * over those names, so they stay in step. Each store method that touches the table first checks
 * that the file is open, then reads or writes through the row layer or plain SQL. The sender lives
 * in an ini file, and the receiver comes from a manuscript in the database the caller passes in.
 */
#include "printing/waybills.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/settings.h"

namespace manudesk {

namespace {

const QString kTable = QStringLiteral("快递单输出位置信息表");

QStringList waybill_ddl()
{
    QStringList cols = {QStringLiteral("[编号] TEXT NOT NULL"), QStringLiteral("[快递单名称] TEXT NOT NULL"),
                        QStringLiteral("[序号] INTEGER NOT NULL DEFAULT 0"), QStringLiteral("[快递单样图] TEXT")};
    // The number columns are generated, never typed out: seven items with six columns and one with
    // four give 7 × 6 + 4 = 46.
    for (const QString &c : waybill_number_columns())
        cols << QStringLiteral("%1 REAL NOT NULL DEFAULT 0").arg(quote_identifier(c));
    // IF NOT EXISTS lets these statements run on a file that already has the table, but they do
    // not add columns to it, so a new item or suffix needs its own ALTER TABLE. The two unique
    // indexes make the database itself refuse a second template with the same number or name.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] (%2)").arg(kTable, cols.join(QStringLiteral(", "))),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [ux_快递单编号] ON [%1] ([编号])").arg(kTable),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [ux_快递单名称] ON [%1] ([快递单名称])").arg(kTable)};
}

// The local table as the row layer checks it.
const TableDef &waybill_table()
{
    // Built once, on the first call, and then shared, so the returned reference stays valid. The
    // names and kinds here must match the columns created in waybill_ddl().
    static const TableDef t = [] {
        QList<ColumnDef> columns = {{QStringLiteral("编号"), ColumnKind::Text},
                                    {QStringLiteral("快递单名称"), ColumnKind::Text},
                                    {QStringLiteral("序号"), ColumnKind::Integer},
                                    {QStringLiteral("快递单样图"), ColumnKind::Text}};
        for (const QString &c : waybill_number_columns())
            columns.append({c, ColumnKind::Number});
        return local_table(kTable, QStringLiteral("编号"), columns);
    }();
    return t;
}

// The template of the first row whose `column` equals `value`.
std::optional<WaybillTemplate> read_template(const QSqlDatabase &db, const QString &column, const QString &value)
{
    // Both public loads end here and differ only in the column searched. Whatever the reason no
    // row came back, the caller gets nullopt.
    const Fetched<Row> row = read_row(db, waybill_table(), value, {}, column);
    if (!row.has_value())
        return std::nullopt;
    WaybillTemplate t;
    t.number = row->text(QStringLiteral("编号"));
    t.name = row->text(QStringLiteral("快递单名称"));
    t.order = int(row->whole(QStringLiteral("序号")));
    t.picture = row->text(QStringLiteral("快递单样图"));
    for (const QString &c : waybill_number_columns())
        t.numbers.insert(c, row->amount(c));
    return t;
}

// Turns a number map into values for every number column. A column absent from the map is written
// as 0 rather than left alone: a map holding just 收件人左 = 2.5 writes 2.5 there and 0 in the other
// 45, so callers must pass the full set.
RowValues number_values(const QMap<QString, double> &numbers)
{
    RowValues out;
    for (const QString &c : waybill_number_columns())
        out.append({c, numbers.value(c, 0.0)});
    return out;
}

} // namespace

const QStringList &waybill_items()
{
    static const QStringList items = {
        QStringLiteral("收件人"),   QStringLiteral("收件地址"), QStringLiteral("收件电话"), QStringLiteral("寄件人"),
        QStringLiteral("寄件地址"), QStringLiteral("寄件电话"), QStringLiteral("内件品名"), QStringLiteral("内件数量")};
    return items;
}

QStringList waybill_item_columns(const QString &item)
{
    QStringList suffixes = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("宽"), QStringLiteral("高")};
    // 内件数量 gets position and size only; the other items also have a font size and a spacing. Code
    // that expects six columns for each item would ask for two that do not exist.
    if (item != QStringLiteral("内件数量"))
        suffixes << QStringLiteral("字号") << QStringLiteral("字距");
    QStringList out;
    for (const QString &s : suffixes)
        out << item + s;
    return out;
}

const QStringList &waybill_number_columns()
{
    // The order follows waybill_items() and, within an item, its suffixes: 收件人左, 收件人上 and so on up
    // to 内件数量高.
    static const QStringList cols = [] {
        QStringList out;
        for (const QString &item : waybill_items())
            out << waybill_item_columns(item);
        return out;
    }();
    return cols;
}

QString waybill_store_path()
{
    return local_data_path(QStringLiteral("kddpz.db"));
}

WaybillStore::WaybillStore(const QString &path) : store_(path, waybill_ddl())
{
}

// A store that is not open and a failed query both give an empty list, which looks the same as a
// store without templates.
QList<QPair<QString, QString>> WaybillStore::list() const
{
    QList<QPair<QString, QString>> out;
    if (!is_open())
        return out;
    Sql q(db());
    if (!q.exec(QStringLiteral("SELECT [编号], [快递单名称] FROM [%1] ORDER BY [序号], [编号]").arg(kTable)))
        return out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::optional<WaybillTemplate> WaybillStore::load(const QString &number) const
{
    if (!is_open())
        return std::nullopt;
    return read_template(db(), QStringLiteral("编号"), number);
}

std::optional<WaybillTemplate> WaybillStore::load_by_name(const QString &name) const
{
    if (!is_open())
        return std::nullopt;
    return read_template(db(), QStringLiteral("快递单名称"), name);
}

// The number is for display: save() does not use it for a new template but lets the insert settle
// the key with the same format.
QString WaybillStore::next_number() const
{
    if (!is_open())
        return {};
    return next_key(db(), key_formats::waybill_template()).key;
}

// Refusals come back as a message with ok left unset. On success, number holds the key really
// written, which for a new template may differ from t.number; that field is not read here.
WaybillResult WaybillStore::save(const WaybillTemplate &t, bool adding, const QString &key, const QString &current_name)
{
    WaybillResult r;
    if (!is_open()) {
        r.message = waybill_texts::kOpenFailed;
        return r;
    }
    if (t.name.isEmpty()) {
        r.message = waybill_texts::kNameEmpty;
        return r;
    }
    // An edit that keeps its name skips the lookup, since the row found would be its own.
    if (adding || t.name != current_name) {
        Sql q(db());
        if (!q.exec(QStringLiteral("SELECT [编号] FROM [%1] WHERE [快递单名称] = ?").arg(kTable), {t.name})) {
            r.message = q.error_text();
            return r;
        }
        // A row with this name blocks the save unless it is the template being edited. Renaming
        // K002 to a name held by K001 is refused, while finding K002 itself is not.
        if (q.next() && (adding || q.value(0).toString() != key)) {
            r.message = waybill_texts::kNameTaken;
            return r;
        }
    }
    RowValues values = {{QStringLiteral("快递单名称"), t.name},
                        {QStringLiteral("序号"), t.order},
                        {QStringLiteral("快递单样图"), t.picture}};
    values << number_values(t.numbers);
    if (adding) {
        const RowWrite k = insert_row_with_new_key(db(), waybill_table(), key_formats::waybill_template(), values);
        r.ok = k.ok;
        r.number = k.key;
        r.message = k.message;
        return r;
    }
    const RowWrite w = update_row(db(), waybill_table(), key, values);
    if (!w.ok) {
        r.message = w.message;
        return r;
    }
    // The update can run without error and still match nothing, for example when the template was
    // deleted in the meantime. That must not pass as a save.
    if (w.changed < 1) {
        r.message = waybill_texts::kOpenFailed;
        return r;
    }
    r.ok = true;
    r.number = key;
    return r;
}

// Name and 序号 are left out of the values, so the stored ones survive a layout save. The picture is
// always written, so an empty one replaces what was stored.
WaybillResult WaybillStore::save_layout(const QString &key, const QMap<QString, double> &numbers,
                                        const QString &picture)
{
    WaybillResult r;
    if (!is_open()) {
        r.message = waybill_texts::kOpenFailed;
        return r;
    }
    RowValues values = {{QStringLiteral("快递单样图"), picture}};
    values << number_values(numbers);
    const RowWrite w = update_row(db(), waybill_table(), key, values);
    if (!w.ok) {
        r.message = w.message;
        return r;
    }
    r.ok = w.changed > 0;
    r.number = key;
    return r;
}

WaybillResult WaybillStore::remove(const QString &key)
{
    WaybillResult r;
    if (!is_open()) {
        r.message = waybill_texts::kOpenFailed;
        return r;
    }
    QString error;
    // The outcome is that of the statement alone; the number of rows deleted is not looked at.
    r.ok = exec_sql(db(), QStringLiteral("DELETE FROM [%1] WHERE [编号] = ?").arg(kTable), {key}, &error);
    r.message = error;
    return r;
}

WaybillSender load_waybill_sender()
{
    // An entry absent from the ini file reads as 无, so the caller gets that text rather than an
    // empty one.
    IniFile ini(settings_path(kJkxxIni));
    const QString s = waybill_texts::kSenderSection;
    const QString missing = waybill_texts::kMissing;
    // The braces fill WaybillSender by position, so the order must stay name, phone, address.
    return {ini.value(s, QStringLiteral("寄件人"), missing), ini.value(s, QStringLiteral("寄件电话"), missing),
            ini.value(s, QStringLiteral("寄件地址"), missing)};
}

Outcome save_waybill_sender(const WaybillSender &sender)
{
    // The existing file is opened first and three entries are set in it. A failed write is
    // reported with the path, so the user can see which file could not be written.
    IniFile ini(settings_path(kJkxxIni));
    const QString s = waybill_texts::kSenderSection;
    ini.set_value(s, QStringLiteral("寄件人"), sender.name);
    ini.set_value(s, QStringLiteral("寄件电话"), sender.phone);
    ini.set_value(s, QStringLiteral("寄件地址"), sender.address);
    if (!ini.save()) {
        return Outcome::failure(QStringLiteral("无法写入 %1").arg(ini.path()));
    }
    return Outcome::success();
}

// Template columns and report boxes use different names for two sender items. Both the lookup of a
// box and the filling of a page must go through this mapping for 寄件地址 and 寄件电话.
QString waybill_report_box(const QString &item)
{
    if (item == QStringLiteral("寄件地址"))
        return QStringLiteral("寄件人地址");
    if (item == QStringLiteral("寄件电话"))
        return QStringLiteral("寄件人电话");
    return item;
}

// Reads just the four columns the waybill needs, keyed in the result by their column names. The
// database is the caller's, not the local template store.
QMap<QString, QString> read_waybill_receiver(const QSqlDatabase &db, const QString &article_number)
{
    QMap<QString, QString> out;
    const QStringList cols = {QStringLiteral("文章标题"), QStringLiteral("收刊人"), QStringLiteral("联系电话"),
                              QStringLiteral("寄刊地址")};
    const Fetched<Row> row = read_row(db, QStringLiteral("文章信息表"), article_number, cols);
    if (!row.has_value())
        return out;
    // The title is shown, the rest prefills the boxes printed on the
    // waybill: a hidden column shows "***" or leaves its box empty.
    for (const QString &c : cols)
        out.insert(c, c == QStringLiteral("文章标题") ? masked_text(c, row->text(c)) : prefill_text(c, row->text(c)));
    return out;
}

} // namespace manudesk
