/*
 * Turns a user's edits of one manuscript into a stored row, and supplies the texts, pick lists and
 * rights that editing needs. The table of save rows ties each column to its box, value kind and
 * money role; the model, the rights check and the save all read it. A save filters and types the
 * changes, merges them through the EditModel inside one transaction with a callback that derives
 * dependent values, then recomputes the money if an amount was written. A document rename takes
 * two steps: the save only reports it, and store_document_name() writes the column once the store
 * has followed.
 */
#include "manuscripts/article_editor.h"

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/settings.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"
#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_names.h"

#include <QFile>
#include <QSqlRecord>

namespace manudesk {

namespace {
using K = EditorValueKind;

EditorSaveRow row(const char *column, const char *box, K kind, bool counts = false, bool payable = false)
{
    return {QString::fromUtf8(column), QString::fromUtf8(box), kind, counts, payable};
}

const QString kWithdrawn = QStringLiteral("已撤退稿件");
const QString kDiquIni = QStringLiteral("ini/diqu.ini");

// Reads the file again on every call. The two sources are not merged: once the copy in the
// settings folder loads, nothing is taken from the built-in one.
IniFile diqu_file()
{
    // Shipped with the program; a copy in the settings folder takes precedence.
    IniFile ini;
    if (!ini.load(settings_path(kDiquIni)))
        ini.load(QStringLiteral(":/ini/diqu.ini"));
    return ini;
}

// "a|b" gives two items. The empty case is handled apart because split() on an empty text returns
// one empty item, which would show as a blank entry in the pick list.
QStringList split_items(const QString &value)
{
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char('|'));
}

// A new 文档名称 whose document sits on the store under another name: fills
// the rename into *result and answers true (the column waits for the
// store). False when only the column changes; failed when the read failed.
Fetched<bool> document_waits_for_store(const QSqlDatabase &db, const QString &article_number, const QString &new_name,
                                       const QString &upload_extension, const QString &uploaded_name,
                                       const QString &uploaded_document_name, EditorSaveResult *result)
{
    if (!uploaded_name.isEmpty()) {
        // The file uploaded from the window is the document, with its own
        // extension; the one stored before is left as it is.
        const QString to = ftp_document_file_name(new_name, upload_extension);
        // A name that yields no file name, or the one the file already has, leaves nothing to
        // rename.
        if (to.isEmpty() || to == uploaded_name)
            return Fetched<bool>::found(false);
        result->rename_document = true;
        // The source is a path from the store's root, the target a bare file name: "/7-A.docx"
        // becomes "7-B.docx".
        result->rename_from = QLatin1Char('/') + uploaded_name;
        result->rename_to = to;
        result->document_name = document_name_on_store(new_name, upload_extension);
        result->stored_document_name = uploaded_document_name;
        // The row does not hold the name the file was uploaded under, so if the rename fails that
        // name still has to be written.
        result->store_fallback = true;
        result->missing_ok = false;
        return Fetched<bool>::found(true);
    }
    // The name stored now, not the one loaded at opening: an earlier save of
    // this window or another client may have renamed the document since.
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [文档名称],[后缀名] FROM [文章信息表] WHERE [文章编号] = ?"), {article_number}))
        return Fetched<bool>::failed(q.error_text());
    if (!q.next())
        return Fetched<bool>::found(false);
    const QString stored = q.value(0).toString();
    const QString ext = q.value(1).toString();
    // Both names as the upload gives them: cleaned, so they stay in the
    // store's root.
    const QString from = ftp_document_file_name(stored, ext);
    const QString to = ftp_document_file_name(new_name, ext);
    // No document recorded, or the same file name: only the column changes.
    if (ext.isEmpty() || stored.isEmpty() || from.isEmpty() || to.isEmpty() || from == to)
        return Fetched<bool>::found(false);
    // store_fallback and missing_ok keep their defaults here: the row already holds the name to
    // fall back on, and a file missing from the store is tolerated.
    result->rename_document = true;
    result->rename_from = QLatin1Char('/') + from;
    result->rename_to = to;
    result->document_name = document_name_on_store(new_name, ext);
    result->stored_document_name = stored;
    return Fetched<bool>::found(true);
}
} // namespace

// A snapshot of the state at the time of the call. The document name is asked about separately
// because hides() only knows columns listed by name, while this one is also masked through the
// data it carries.
EditorRights editor_rights(const AppState &state)
{
    EditorRights r;
    r.change_receiver = state.sees_all_articles();
    r.see_payables = sees_selling_prices(state);
    r.withdraw = state.sees_all_articles();
    r.hidden = state.hidden_columns();
    r.document_name_masked = is_column_masked(QStringLiteral("文档名称"), state);
    return r;
}

// The list is built once and lives as long as the program, so the pointers editor_save_row() hands
// out stay valid. Its order decides the order of the written columns in the save result. A row
// flagged as an amount makes the save recompute the money, and a payable row is closed to users
// without the right to see those figures.
const QList<EditorSaveRow> &editor_save_rows()
{
    static const QList<EditorSaveRow> rows = {
        row("收稿人", "编辑框_收稿人", K::Text),
        row("作者姓名", "编辑框_作者名", K::Text),
        row("所属省份", "组合框_所属省份", K::Text),
        row("所属市县", "组合框_所属市县", K::Text),
        row("作者单位", "编辑框_作者单位", K::Text),
        row("作者通联", "编辑框_作者通联", K::Text),
        row("邮政编码", "编辑框_邮编", K::Text),
        row("推荐人", "编辑框_推荐人", K::Text),
        row("寄刊地址", "编辑框_寄刊地址", K::Text),
        row("收刊人", "编辑框_收刊人", K::Text),
        row("联系电话", "编辑框_联系电话", K::Text),
        row("合作类型", "编辑框_合作类型", K::Text),
        row("文章标题", "编辑框_文章标题", K::Text),
        row("登记时间", "编辑框_登记时间", K::Date),
        row("总字符数", "编辑框_总字符数", K::Number),
        row("版费计价单位", "编辑框_版费计价单位", K::Text),
        row("版费计价数量", "编辑框_版费计价数量", K::Number),
        row("版费单价", "编辑框_版费单价", K::Number, true),
        row("代写计费类别", "编辑框_代写计价类别", K::Category),
        row("代写计价单位", "编辑框_代写计价单位", K::Text),
        row("代写计价数量", "编辑框_代写计价数量", K::Number, true),
        row("代写单价", "编辑框_代写单价", K::Number, true),
        row("发表刊物", "编辑框_发表刊物", K::Text),
        row("期刊联系人", "编辑框_期刊联系人", K::Text),
        row("送审时间", "编辑框_送审时间", K::Date),
        row("审稿结果", "编辑框_审稿结果", K::Text),
        row("安排刊期", "编辑框_安排刊期", K::Text),
        row("出刊时间", "编辑框_出刊时间", K::Date),
        row("版费合计", "编辑框_版费合计", K::Number, true),
        row("代写费合计", "编辑框_代写费合计", K::Number, true),
        row("其他应收费", "编辑框_其他应收费", K::Number, true),
        row("优惠金额", "编辑框_优惠金额", K::Number, true),
        row("应收款合计", "编辑框_应收款合计", K::Number, true),
        row("实收款合计", "编辑框_实收款合计", K::Number, true),
        row("应交款合计", "编辑框_应交款合计", K::Number, true, true),
        row("应交代写费", "编辑框_应交代写费", K::Number, true, true),
        row("应交版面费", "编辑框_应交版面费", K::Number, true, true),
        row("应退款额", "编辑框_应退款额", K::Number, true, true),
        row("其他应付款", "编辑框_其他应付款", K::Number, true, true),
        row("支出合计", "编辑框_支出合计", K::Number, true, true),
        row("文章利润", "标签_文章利润", K::Number, true, true),
        row("经费说明", "编辑框_经费说明", K::Text),
        row("文章备注", "编辑框_文章备注", K::Text),
        row("文档名称", "编辑框_文档名称", K::Text),
        row("后缀名", "", K::Extension),
        row("处理情况", "编辑框_稿件处理情况", K::Status),
    };
    return rows;
}

const EditorSaveRow *editor_save_row(const QString &column)
{
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (r.column == column)
            return &r;
    }
    return nullptr;
}

QStringList editor_changeable_columns(const EditorRights &rights)
{
    // Not the same as the list of this name in save_editor_changes(): 文档名称 is barred here because
    // nobody types it, yet the save accepts it as a change.
    static const QStringList kept_by_bookings = {QStringLiteral("实收款合计"), QStringLiteral("应交款合计"),
                                                 QStringLiteral("支出合计"), QStringLiteral("文章利润"),
                                                 QStringLiteral("文档名称")};
    QStringList out;
    for (const EditorSaveRow &r : editor_save_rows()) {
        // The extension is left out by its kind, since it has no box at all. The other tests
        // mirror the filter and refusals of the save, so a new restriction belongs in both places.
        if (r.kind == K::Extension || kept_by_bookings.contains(r.column) || rights.hides(r.column)
            || (r.payable && !rights.see_payables) || (r.column == QStringLiteral("收稿人") && !rights.change_receiver))
            continue;
        out << r.column;
    }
    return out;
}

// The columns come from the save rows, so a column added there is also loaded, compared and merged
// without a second list to maintain.
EditModel editor_model()
{
    QStringList columns;
    for (const EditorSaveRow &r : editor_save_rows())
        columns << r.column;
    return EditModel(
        EditTable::of(QStringLiteral("文章信息表"), stored_texts::kArticleGone, QStringLiteral("文章编号")), columns);
}

// Code 3 with the name 论文 gives "3*论文". A failed query and a missing category both return an empty
// text, so a caller cannot tell them apart.
QString editor_category_text(const QSqlDatabase &db, const QString &code)
{
    if (code.isEmpty())
        return {};
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [写费类名] FROM [代写计费类别表] WHERE [编号] = ?"), {code}) || !q.next())
        return {};
    return code + QLatin1Char('*') + q.value(0).toString();
}

QString editor_display_text(EditorValueKind kind, const QVariant &value)
{
    switch (kind) {
    case K::Number:
        // An unset number converts to 0 and is shown as that amount, not as an empty box.
        return money_text(value.toDouble());
    case K::Date: {
        const QString text = format_date_text(read_date(value), true);
        // The first digit of the year decides: 2024-3-5 is shown, 1999-5-1 leaves the box empty.
        return text.startsWith(QLatin1Char('2')) ? text : QString();
    }
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

// Works only from the row and the column names passed in, without a query of its own, so the
// caller has to include in `changed` every column whose effect it wants. For example, 合作类型 changed
// to 代发 on a row still at 待写稿件 adds 待审稿件; a row that has moved on keeps its status.
RowValues editor_derived(const Row &merged, const QStringList &changed)
{
    RowValues out = fee_totals_derived(kEditorForm, merged, changed);
    // Only from the status stored now: a writer may have started meanwhile.
    if (changed.contains(QStringLiteral("合作类型")) && !changed.contains(QStringLiteral("处理情况"))
        && merged.text(QStringLiteral("合作类型")) == QStringLiteral("代发")
        && merged.text(QStringLiteral("处理情况")) == QStringLiteral("待写稿件"))
        out << qMakePair(QStringLiteral("处理情况"), QVariant(QStringLiteral("待审稿件")));
    return out;
}

// Only an empty journal is dropped. An empty author or title keeps its place, so number 12 with
// author 张 and no title gives "12-张-".
QString editor_document_name(const QString &article_number, const QString &journal, const QString &author,
                             const QString &title)
{
    QStringList parts = {article_number};
    if (!journal.isEmpty())
        parts << journal;
    parts << author << title;
    return parts.join(QLatin1Char('-'));
}

// The withdrawn status is taken out wherever it stands in the value list and put back last, and
// only with the right. save_editor_changes() checks the same right again.
QStringList editor_status_items(bool withdraw)
{
    QStringList items;
    for (const QString &s : values::article_status)
        if (s != kWithdrawn)
            items << s;
    if (withdraw)
        items << kWithdrawn;
    return items;
}

// The administrator's entry is added without asking the table, so the list has at least that item
// even when the query fails.
QStringList editor_receiver_items(const QSqlDatabase &db)
{
    QStringList items = {QStringLiteral("admin-admin")};
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [编号],[姓名] FROM [员工信息表] ORDER BY [编号]")))
        return items;
    while (q.next())
        items << q.value(0).toString() + QLatin1Char('-') + q.value(1).toString();
    return items;
}

QStringList province_items()
{
    return split_items(diqu_file().value(QStringLiteral("省名信息"), QStringLiteral("省名")));
}

// The province is itself the key in the section, so it must be spelled as province_items()
// returned it.
QStringList city_items(const QString &province)
{
    if (province.isEmpty())
        return {};
    return split_items(diqu_file().value(QStringLiteral("市级信息"), province));
}

// The codes 46 to 57 are ".", "/" and the ten digits in one unbroken run. Comma (44) and minus
// (45) lie just below it and are rejected.
bool editor_quantity_char_allowed(QChar c)
{
    return c.unicode() >= 46 && c.unicode() <= 57;
}

// Meant for any count but one. With zero there is no task to carry the amount; with 3 the text
// names the three tasks among which the user has to decide.
QString writing_fee_refusal(int tasks)
{
    if (tasks <= 0)
        return QStringLiteral("当前文稿没有代写任务，应交代写费由代写任务金额合计得出，不能直接修改！");
    return QStringLiteral("当前文稿有%1个代写任务，应交代写费由各任务金额合计得出，请在写手管理中修改各任务金额！")
        .arg(tasks);
}

// The checks that need no database come first, so those refusals end before a transaction is
// opened. After that, each failing step returns without reaching the commit, and the result is set
// to match a save that did not happen.
EditorSaveResult save_editor_changes(const QSqlDatabase &db, EditModel *model, RowValues changes,
                                     const EditorRights &rights, const QString &upload_extension,
                                     const QString &uploaded_name, const QString &uploaded_document_name)
{
    EditorSaveResult result;
    const QString article_number = model->key().toString();
    // Fills the outer result and its merge part alike, so a caller reading either one finds the
    // same message and the refusal flag.
    auto refuse = [&result](const QString &message) {
        result.message = message;
        result.refusal = true;
        result.merge.refusal = true;
        result.merge.message = message;
        return result;
    };
    if (!model->loaded())
        return refuse(stored_texts::kArticleGone);

    // Only what this user may change here: never a masked column, nor the
    // figures the bookings keep (their boxes are read-only).
    static const QStringList kept_by_bookings = {QStringLiteral("实收款合计"), QStringLiteral("应交款合计"),
                                                 QStringLiteral("支出合计"), QStringLiteral("文章利润"),
                                                 QStringLiteral("后缀名")};
    RowValues mine;
    for (const auto &[column, value] : changes) {
        const EditorSaveRow *row = editor_save_row(column);
        // These columns are dropped silently and the remaining changes still go through. A
        // forbidden 收稿人 or withdrawal is refused further down instead, which stops the whole save.
        if (!row || kept_by_bookings.contains(column) || rights.hides(column) || (row->payable && !rights.see_payables)
            || (column == QStringLiteral("文档名称") && rights.hides_document_name()))
            continue;
        // A text that is no date or amount is refused, never stored.
        QVariant typed = value;
        // Only texts are converted: "12.5" in an amount column goes on as the number 12.5. Values
        // that arrive already typed, and blank texts, pass through as they are.
        if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty()) {
            if (row->kind == K::Date) {
                const Typed<QDateTime> d = read_typed_date(value.toString());
                if (!d.ok)
                    return refuse(typed_refusal_message(column, TypedKind::Date));
                typed = d.value;
            } else if (row->kind == K::Number) {
                const Typed<double> a = read_typed_amount(value.toString());
                if (!a.ok)
                    return refuse(typed_refusal_message(column, TypedKind::Amount));
                typed = a.value;
            }
        }
        mine << qMakePair(column, typed);
    }
    // Comes after the conversion, so the model compares dates and amounts rather than the spelling
    // in the boxes. The rights checks below then see only real changes.
    mine = model->changed_from_base(mine);
    // Looks in `mine` as it stands at the time of the call, so later removals and additions count.
    // On a miss *value keeps its old content; test the answer before using it.
    auto mine_value = [&mine](const QString &column, QVariant *value) {
        for (const auto &v : mine) {
            if (v.first == column) {
                *value = v.second;
                return true;
            }
        }
        return false;
    };
    // What the window offers only with a right is refused here as well.
    QVariant v;
    // Runs on the reduced changes, so a receiver passed along untouched does not cause a refusal.
    if ((!rights.change_receiver && mine_value(QStringLiteral("收稿人"), &v))
        || (!rights.withdraw && mine_value(QStringLiteral("处理情况"), &v) && v.toString() == kWithdrawn))
        return refuse(kNoModuleRight);
    // A status is only ever picked; an empty box changes nothing.
    if (mine_value(QStringLiteral("处理情况"), &v) && v.toString().isEmpty())
        mine.removeIf([](const auto &c) { return c.first == QStringLiteral("处理情况"); });
    // A file uploaded from the window is the document from now on.
    if (!upload_extension.isEmpty())
        mine << qMakePair(QStringLiteral("后缀名"), QVariant(upload_extension));
    // The document's name: the user's (the rule rebuilt it from his edits),
    // else the one an upload under a masked name was given, else the stored.
    QVariant name_value;
    // Taken before a name may be appended below, so it marks the user's own edit and not one added
    // here.
    const bool name_changed = mine_value(QStringLiteral("文档名称"), &name_value);
    const QString new_name = name_changed                      ? name_value.toString()
                           : !uploaded_document_name.isEmpty() ? uploaded_document_name
                                                               : model->base().text(QStringLiteral("文档名称"));
    // A file uploaded under another name than the one to be stored takes
    // the name, also when the box is back at the loaded name.
    if (!name_changed && !uploaded_name.isEmpty()
        && (ftp_document_file_name(new_name, upload_extension) != uploaded_name
            || new_name != model->base().text(QStringLiteral("文档名称"))))
        mine << qMakePair(QStringLiteral("文档名称"), QVariant(new_name));
    // The callback decides by this list what to derive, so it is built only after the last
    // addition to and removal from `mine`.
    QStringList changed;
    for (const auto &c : mine)
        changed << c.first;

    // A transaction that cannot start is an error, not a refusal, so both refusal flags stay
    // false.
    Transaction tx(db);
    if (!tx.started()) {
        result.message = tx.begin_error();
        result.merge.message = result.message;
        return result;
    }
    // A successful merge renews the model's base. The old one is kept to put back if a later step
    // fails.
    const Row old_base = model->base();
    bool renames = false;
    // Called during the merge with the stored row and the user's changes on top. It returns
    // further values to write, or sets *why and returns nothing to stop the save. It also has side
    // effects the code below relies on: `renames` and the rename fields of `result`.
    const EditDerive derive = [&](const Row &merged, QString *why) -> RowValues {
        // A category picked by a user who may not see its price or unit:
        // they come from the category as stored, never from a box.
        RowValues priced;
        const bool price_hidden = is_column_masked(QStringLiteral("代写单价"));
        const bool unit_hidden = is_column_masked(QStringLiteral("代写计价单位"));
        if (changed.contains(QStringLiteral("代写计费类别")) && (price_hidden || unit_hidden)) {
            const Fetched<FeeCategoryPrice> p = fee_category_price(db, merged.text(QStringLiteral("代写计费类别")));
            if (!p.ok()) {
                *why = p.error;
                return {};
            }
            // A category without a row is no error here: price and unit are then left as they are
            // in the merged row.
            if (p.has_value()) {
                if (price_hidden && !changed.contains(QStringLiteral("代写单价")))
                    priced << qMakePair(QStringLiteral("代写单价"), QVariant(p->unit_price));
                if (unit_hidden && !changed.contains(QStringLiteral("代写计价单位")))
                    priced << qMakePair(QStringLiteral("代写计价单位"), QVariant(p->unit));
            }
        }
        // The looked-up price and unit count as changed and are laid over the merged row.
        // Otherwise the totals would be worked out as if the price had stayed the same: at
        // quantity 3, a price going from 20 to 30 would not move the total from 60 to 90.
        QStringList derived_changed = changed;
        for (const auto &p : priced)
            derived_changed << p.first;
        RowValues out = priced;
        out << editor_derived(priced.isEmpty() ? merged : merged_row(merged, priced), derived_changed);
        // The fee due is the sum of the writer tasks: a typed fee goes into
        // the manuscript's only task; with none or several it cannot be
        // spread without guessing, so the edit is refused.
        if (changed.contains(QStringLiteral("应交代写费"))) {
            // Counted now, inside the transaction, and not when the window was opened, since tasks
            // may have been added or removed in between.
            const int tasks =
                query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] = ?"),
                             {article_number})
                    .toInt();
            if (tasks != 1) {
                *why = writing_fee_refusal(tasks);
                return {};
            }
        }
        if (changed.contains(QStringLiteral("文档名称"))) {
            // The row keeps the stored name until the store holds the
            // document under the new one (store_document_name).
            const Fetched<bool> waits = document_waits_for_store(db, article_number, new_name, upload_extension,
                                                                 uploaded_name, uploaded_document_name, &result);
            if (!waits.ok()) {
                *why = QStringLiteral("保存【文档名称】失败：%1").arg(waits.error);
                return {};
            }
            renames = *waits;
            if (renames) {
                // Returning the name stored at this moment as a derived value keeps the new one
                // out of the row. Until the store has renamed the file, the row thus still names a
                // document that can be found.
                const Fetched<Row> now = read_row(db, QStringLiteral("文章信息表"), article_number,
                                                  {QStringLiteral("文档名称")}, QStringLiteral("文章编号"));
                out << qMakePair(QStringLiteral("文档名称"),
                                 QVariant(now.has_value() ? now->text(QStringLiteral("文档名称")) : QString()));
            }
        }
        return out;
    };
    const EditSave merged = model->save(db, mine, derive);
    result.merge = merged;
    if (!merged.ok) {
        result.message = merged.message;
        result.refusal = merged.refusal;
        // The callback may have filled in the rename before the merge failed. Without this reset
        // the caller would rename the document for a save that never took place.
        result.rename_document = false;
        return result;
    }
    // For failures after the merge. The model's base and everything the result has promised so far
    // are taken back, because nothing was committed; a base left at the new values would hide the
    // user's unsaved changes from the next save.
    auto failed = [&](const QString &message) {
        model->set_base(model->key(), old_base);
        result.ok = false;
        result.message = message;
        result.merge.ok = false;
        result.merge.message = message;
        result.written.clear();
        result.settled = false;
        result.rename_document = false;
        return result;
    };
    bool amounts = false;
    // Walks the save rows instead of the merge's own list, so the written columns are reported in
    // the fixed order.
    for (const EditorSaveRow &r : editor_save_rows()) {
        const auto w = std::find_if(merged.written.begin(), merged.written.end(),
                                    [&r](const auto &c) { return c.first == r.column; });
        if (w == merged.written.end() || (r.column == QStringLiteral("文档名称") && renames))
            continue; // the name is written once the store has renamed the document
        result.written << r.column;
        // Goes by what was written, not by what the user typed, so a total that was only derived
        // also leads to the recomputation.
        amounts = amounts || r.counts;
        if (r.column == QStringLiteral("应交代写费")) {
            QString error;
            // For a typed fee the callback has made sure there is exactly one task, so the
            // condition on the manuscript's number reaches only that one. This has to come before
            // the recomputation: the fee due is the sum of the task amounts, and a task still at
            // 200 would not support a typed 300.
            if (!exec_sql(db, QStringLiteral("UPDATE [代写任务明细表] SET [任务金额] = ? WHERE [文章编号] = ?"),
                          {w->second, article_number}, &error))
                return failed(QStringLiteral("保存代写任务金额失败：%1").arg(error));
        }
    }
    if (amounts) {
        // Runs inside the same transaction, so changed amounts and the totals resting on them are
        // committed together or not at all.
        const Outcome settled = settle_article_money(db, article_number);
        if (!settled)
            return failed(QStringLiteral("文稿财务重新计算失败：%1").arg(settled.message));
        result.settled = true;
        // The recomputation changed amounts: the stored row is the next base.
        const Fetched<Row> now =
            read_row(db, QStringLiteral("文章信息表"), article_number, model->columns(), QStringLiteral("文章编号"));
        // No row without an error means the manuscript is gone; otherwise the read itself failed
        // and its message is passed on.
        if (!now.has_value())
            return failed(now.ok() ? stored_texts::kArticleGone : now.error);
        // Without the new base, the next save from this window would take the recomputed amounts
        // for changes made elsewhere.
        model->adopt(*now);
        result.merge.stored = *now;
    }
    // The commit can still fail, and then the model's base has to go back as well.
    if (QString error; !tx.commit(&error))
        return failed(error);
    result.ok = true;
    result.merge.ok = true;
    return result;
}

// A separate statement after the save's transaction has ended, as the rename on the store happens
// in between. Pass the new document name when that rename worked; when it failed and
// store_fallback is set, pass stored_document_name.
Outcome store_document_name(const QSqlDatabase &db, const QString &article_number, const QString &name)
{
    QString error;
    if (!exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [文档名称] = ? WHERE [文章编号] = ?"),
                  {name, article_number}, &error))
        return Outcome::failure(error);
    return Outcome::success();
}

} // namespace manudesk
