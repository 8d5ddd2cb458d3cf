#include "manuscripts/article_editor.h"

#include "core/db.h"
#include "core/keys.h"
#include "core/money.h"
#include "core/rights.h"
#include "core/rows.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/stored_state.h"
#include "core/typed_values.h"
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

// The category number of a pick-list text: before the first "*", empty without one.
QString category_code(const QString &text)
{
    const qsizetype star = text.indexOf(QLatin1Char('*'));
    return star < 0 ? QString() : text.left(star);
}

IniFile diqu_file()
{
    // Shipped with the program; a copy in the settings folder takes precedence.
    IniFile ini;
    if (!ini.load(settings_path(kDiquIni)))
        ini.load(QStringLiteral(":/ini/diqu.ini"));
    return ini;
}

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
        if (to.isEmpty() || to == uploaded_name)
            return Fetched<bool>::found(false);
        result->rename_document = true;
        result->rename_from = QLatin1Char('/') + uploaded_name;
        result->rename_to = to;
        result->document_name = new_name;
        result->stored_document_name = uploaded_document_name;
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
    result->rename_document = true;
    result->rename_from = QLatin1Char('/') + from;
    result->rename_to = to;
    result->document_name = new_name;
    result->stored_document_name = stored;
    return Fetched<bool>::found(true);
}
} // namespace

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

QStringList editor_changeable_columns(const EditorRights &rights)
{
    static const QStringList kept_by_bookings = {QStringLiteral("实收款合计"), QStringLiteral("应交款合计"),
                                                 QStringLiteral("支出合计"), QStringLiteral("文章利润"),
                                                 QStringLiteral("文档名称")};
    QStringList out;
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (r.kind == K::Extension || kept_by_bookings.contains(r.column) || rights.hides(r.column)
            || (r.payable && !rights.see_payables) || (r.column == QStringLiteral("收稿人") && !rights.change_receiver))
            continue;
        out << r.column;
    }
    return out;
}

Fetched<EditorRecord> load_editor_record(const QSqlDatabase &db, const QString &article_number)
{
    QStringList cols;
    for (const EditorSaveRow &r : editor_save_rows())
        cols << QStringLiteral("a.") + quote_identifier(r.column);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1, c.[写费类名] AS [写费类名_], a.[文章ID] AS [文章ID_] FROM [文章信息表] a "
                               "LEFT JOIN [代写计费类别表] c ON c.[编号] = a.[代写计费类别] "
                               "WHERE a.[文章编号] = ?")
                    .arg(cols.join(QLatin1Char(','))),
                {article_number}))
        return Fetched<EditorRecord>::failed(q.error_text());
    EditorRecord rec;
    if (q.next()) {
        rec.found = true;
        const QSqlRecord r = q.query().record();
        int i = 0;
        for (const EditorSaveRow &row : editor_save_rows())
            rec.values.insert(row.column, r.value(i++));
        rec.identity = r.value(QStringLiteral("文章ID_"));
        const QVariant category_name = r.value(QStringLiteral("写费类名_"));
        if (!category_name.isNull())
            rec.category_text = rec.values.value(QStringLiteral("代写计费类别")).toString() + QLatin1Char('*')
                              + category_name.toString();
    }
    return Fetched<EditorRecord>::found(rec);
}

QString editor_display_text(EditorValueKind kind, const QVariant &value)
{
    switch (kind) {
    case K::Number:
        return money_text(value.toDouble());
    case K::Date: {
        const QString text = format_date_text(read_date(value), true);
        return text.startsWith(QLatin1Char('2')) ? text : QString();
    }
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

QHash<QString, QString> editor_box_texts(const EditorRecord &record, const QString &article_number,
                                         const EditorRights &rights)
{
    QHash<QString, QString> boxes;
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (r.box.isEmpty())
            continue;
        QString text =
            r.kind == K::Category ? record.category_text : editor_display_text(r.kind, record.values.value(r.column));
        if (rights.hides(r.column))
            text = kMaskedText;
        else if (r.payable && !rights.see_payables)
            text = kPayableMask;
        boxes.insert(r.box, text);
    }
    // The name follows the rule from the start, as the boxes are filled.
    boxes.insert(QStringLiteral("编辑框_文档名称"),
                 rights.hides_document_name()
                     ? kMaskedText
                     : editor_document_name(article_number, boxes.value(QStringLiteral("编辑框_发表刊物")),
                                            boxes.value(QStringLiteral("编辑框_作者名")),
                                            boxes.value(QStringLiteral("编辑框_文章标题"))));
    return boxes;
}

QString editor_document_name(const QString &article_number, const QString &journal, const QString &author,
                             const QString &title)
{
    QStringList parts = {article_number};
    if (!journal.isEmpty())
        parts << journal;
    parts << author << title;
    return parts.join(QLatin1Char('-'));
}

Fetched<QDateTime> parse_editor_date(const QString &text)
{
    const Typed<QDateTime> r = read_typed_date(text);
    if (!r.ok)
        return Fetched<QDateTime>::failed(typed_expected_form(TypedKind::Date));
    return Fetched<QDateTime>::found(r.value);
}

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

QStringList city_items(const QString &province)
{
    if (province.isEmpty())
        return {};
    return split_items(diqu_file().value(QStringLiteral("市级信息"), province));
}

bool editor_quantity_char_allowed(QChar c)
{
    return c.unicode() >= 46 && c.unicode() <= 57;
}

QString writing_fee_refusal(int tasks)
{
    if (tasks <= 0)
        return QStringLiteral("当前文稿没有代写任务，应交代写费由代写任务金额合计得出，不能直接修改！");
    return QStringLiteral("当前文稿有%1个代写任务，应交代写费由各任务金额合计得出，请在写手管理中修改各任务金额！")
        .arg(tasks);
}

EditorSaveResult save_editor_changes(const QSqlDatabase &db, const QString &article_number, const EditorRecord &loaded,
                                     const QHash<QString, QString> &boxes, const QString &upload_extension,
                                     const EditorRights &rights, const QString &uploaded_name,
                                     const QString &uploaded_document_name)
{
    EditorSaveResult result;
    if (!loaded.found) {
        result.message = QStringLiteral("文稿【%1】已不存在，修改未能保存！").arg(article_number);
        return result;
    }
    auto loaded_text = [&](const QString &column) { return loaded.values.value(column).toString(); };

    // What the window offers only with a right is refused here as well.
    const QString receiver_box = boxes.value(QStringLiteral("编辑框_收稿人"));
    const QString status_box = boxes.value(QStringLiteral("编辑框_稿件处理情况"));
    if ((!rights.change_receiver && receiver_box != loaded_text(QStringLiteral("收稿人")))
        || (!rights.withdraw && status_box == kWithdrawn && loaded_text(QStringLiteral("处理情况")) != kWithdrawn)) {
        result.message = kNoModuleRight;
        return result;
    }

    const Dialect &dialect = dialect_of(db);
    Transaction tx(db);
    if (!tx.started()) {
        result.message = tx.begin_error();
        return result;
    }
    // The manuscript the window opened, not a later one given its number.
    if (const Outcome there = check_article_identity(db, article_number, loaded.identity); !there) {
        result.message = there.message;
        return result;
    }
    // Compare and set: the columns this save writes, and with an amount all
    // the amounts its formulas were worked out from, must still hold what
    // the window read; another window's change is not overwritten.
    {
        auto box_differs = [&](const EditorSaveRow &r) {
            const QString box = boxes.value(r.box);
            switch (r.kind) {
            case K::Text:
                return box != loaded_text(r.column);
            case K::Status:
                return !box.isEmpty() && box != loaded_text(r.column);
            case K::Number:
                return read_typed_amount(box).ok
                    && !money_is_zero(money_from_text(box) - loaded.values.value(r.column).toDouble());
            case K::Date:
                return box.trimmed() != editor_display_text(K::Date, loaded.values.value(r.column));
            case K::Category:
                return box != loaded.category_text;
            case K::Extension:
                return !upload_extension.isEmpty() && upload_extension != loaded_text(r.column);
            }
            return false;
        };
        QStringList relied;
        bool amounts = false;
        for (const EditorSaveRow &r : editor_save_rows()) {
            if (r.payable && !rights.see_payables)
                continue;
            if (box_differs(r)) {
                relied << r.column;
                amounts = amounts || r.counts;
            }
        }
        if (amounts) {
            for (const EditorSaveRow &r : editor_save_rows()) {
                if (r.counts && !(r.payable && !rights.see_payables) && !relied.contains(r.column))
                    relied << r.column;
            }
        }
        QVariantList read;
        for (const QString &c : relied)
            read << loaded.values.value(c);
        if (const Outcome same =
                check_row_unchanged(db, QStringLiteral("文章信息表"), article_number, Row(relied, read),
                                    stored_texts::kArticleGone, QStringLiteral("文章编号"));
            !same) {
            result.message = same.message;
            return result;
        }
    }
    // One column of the manuscript. A manuscript another client deleted
    // since it was loaded takes no write, and the save says so.
    auto write = [&](const QString &column, const QVariant &value) -> Outcome {
        const RowWrite w =
            update_row(db, QStringLiteral("文章信息表"), article_number, {{column, value}}, QStringLiteral("文章编号"));
        if (w && w.changed == 0)
            return Outcome::failure(QStringLiteral("文稿【%1】已不存在").arg(article_number));
        return w;
    };

    bool amount_changed = false;
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (r.payable && !rights.see_payables)
            continue;
        // A column the user may not see keeps its stored value; a masked
        // document name is the one the window uploaded under, if any.
        if (rights.hides(r.column))
            continue;
        const bool masked_name = r.column == QStringLiteral("文档名称") && rights.hides_document_name();
        const QString box = !masked_name                     ? boxes.value(r.box)
                          : uploaded_document_name.isEmpty() ? loaded_text(r.column)
                                                             : uploaded_document_name;
        QVariant value;
        bool differs = false;
        switch (r.kind) {
        case K::Text:
            differs = box != loaded_text(r.column);
            value = box;
            break;
        case K::Status:
            differs = !box.isEmpty() && box != loaded_text(r.column);
            value = box;
            break;
        case K::Number: {
            if (!read_typed_amount(box).ok) {
                result.message = typed_refusal_message(r.column, TypedKind::Amount);
                return result;
            }
            const double now = money_from_text(box);
            differs = !money_is_zero(now - loaded.values.value(r.column).toDouble());
            value = now;
            break;
        }
        case K::Date: {
            differs = box.trimmed() != editor_display_text(K::Date, loaded.values.value(r.column));
            if (!differs)
                break;
            const Fetched<QDateTime> read = parse_editor_date(box);
            if (!read.ok()) {
                result.message = typed_refusal_message(r.column, TypedKind::Date);
                return result;
            }
            const QDateTime date = read.value_or({});
            value = dialect.bind_date(date); // an emptied box is an unset date: NULL
            break;
        }
        case K::Category:
            differs = box != loaded.category_text;
            value = category_code(box);
            break;
        case K::Extension:
            differs = !upload_extension.isEmpty() && upload_extension != loaded_text(r.column);
            value = upload_extension;
            break;
        }
        // A file uploaded under another name than the one to be stored
        // takes the name, also when the box is back at the loaded name.
        if (r.column == QStringLiteral("文档名称") && !uploaded_name.isEmpty()
            && ftp_document_file_name(box, upload_extension) != uploaded_name)
            differs = true;
        if (!differs)
            continue;
        if (r.column == QStringLiteral("文档名称")) {
            const Fetched<bool> waits = document_waits_for_store(db, article_number, box, upload_extension,
                                                                 uploaded_name, uploaded_document_name, &result);
            if (!waits.ok()) {
                result.message = QStringLiteral("保存【%1】失败：%2").arg(r.column, waits.error);
                return result;
            }
            if (*waits)
                continue;
        }
        // The fee due is the sum of the writer tasks: a typed fee goes into
        // the manuscript's only task; with none or several it cannot be
        // spread without guessing, so the edit is refused.
        if (r.column == QStringLiteral("应交代写费")) {
            const int tasks =
                query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] = ?"),
                             {article_number})
                    .toInt();
            if (tasks != 1) {
                result.message = writing_fee_refusal(tasks);
                return result;
            }
        }
        if (const Outcome written = write(r.column, value); !written) {
            result.message = QStringLiteral("保存【%1】失败：%2").arg(r.column, written.message);
            return result;
        }
        result.written << r.column;
        result.written_values.insert(r.column, value);
        if (r.kind == K::Category)
            result.category_text = box;
        amount_changed = amount_changed || r.counts;

        if (r.column == QStringLiteral("合作类型") && box == QStringLiteral("代发")
            && loaded_text(QStringLiteral("处理情况")) == QStringLiteral("待写稿件")) {
            // Only from the status the window read: a writer may have started meanwhile.
            if (const Outcome written = move_article_status(db, article_number, {QStringLiteral("待写稿件")},
                                                            {{QStringLiteral("处理情况"), QStringLiteral("待审稿件")}});
                !written) {
                result.message = QStringLiteral("保存【处理情况】失败：%1").arg(written.message);
                return result;
            }
            result.written_values.insert(QStringLiteral("处理情况"), QStringLiteral("待审稿件"));
        } else if (r.column == QStringLiteral("应交代写费")) {
            QString error;
            if (!exec_sql(db, QStringLiteral("UPDATE [代写任务明细表] SET [任务金额] = ? WHERE [文章编号] = ?"),
                          {value, article_number}, &error)) {
                result.message = QStringLiteral("保存代写任务金额失败：%1").arg(error);
                return result;
            }
        }
    }

    if (amount_changed) {
        const Outcome settled = settle_article_money(db, article_number);
        if (!settled) {
            result.message = QStringLiteral("文稿财务重新计算失败：%1").arg(settled.message);
            return result;
        }
        result.settled = true;
    }
    if (QString error; !tx.commit(&error)) {
        result.message = error;
        result.written.clear();
        result.written_values.clear();
        result.settled = false;
        result.rename_document = false;
        return result;
    }
    result.ok = true;
    return result;
}

void adopt_saved_values(EditorRecord *record, const EditorSaveResult &result)
{
    for (auto it = result.written_values.constBegin(); it != result.written_values.constEnd(); ++it)
        record->values.insert(it.key(), it.value());
    if (result.written_values.contains(QStringLiteral("代写计费类别")))
        record->category_text = result.category_text;
}

Outcome store_document_name(const QSqlDatabase &db, const QString &article_number, const QString &name)
{
    QString error;
    if (!exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [文档名称] = ? WHERE [文章编号] = ?"),
                  {name, article_number}, &error))
        return Outcome::failure(error);
    return Outcome::success();
}

} // namespace manudesk
