/*
 * Reads and writes writers and their tasks for the writer window, with SQL over the tables 写手信息表
 * and 代写任务明细表. One column list ties the fields of WriterRecord to the stored columns, and loading,
 * saving and the editor's base record go through it. Deletes are described by a DeleteTable,
 * planned first and run only if the plan holds. Money on a manuscript is recomputed after a task
 * is deleted or on request. Failures come back as results with a message, except in the fee
 * category list, which is then just empty.
 */
#include "stages/writers.h"

#include "engine/edit_model.h"
#include "engine/list_query.h"

#include "engine/columns.h"
#include "engine/db.h"
#include "engine/grid_rows.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stored_state.h"

namespace manudesk {

// The order matters beyond this function. The first entry is taken as the key column, and the
// window fills its boxes by position from the same order, with 代写计费类别 last because the editor cuts
// the last column off and gives it a box of its own.
const Columns<WriterRecord> &writer_record_columns()
{
    static const Columns<WriterRecord> c = {
        {QStringLiteral("写手编号"), &WriterRecord::number},
        {QStringLiteral("写手姓名"), &WriterRecord::name},
        {QStringLiteral("联系QQ"), &WriterRecord::qq},
        {QStringLiteral("联系手机"), &WriterRecord::phone},
        {QStringLiteral("联系邮箱"), &WriterRecord::mail},
        {QStringLiteral("微信号"), &WriterRecord::wechat},
        {QStringLiteral("现居住地"), &WriterRecord::residence},
        {QStringLiteral("当前学历"), &WriterRecord::education},
        {QStringLiteral("当前学位"), &WriterRecord::degree},
        {QStringLiteral("毕业专业"), &WriterRecord::major},
        {QStringLiteral("写作范围"), &WriterRecord::scope},
        {QStringLiteral("收款账号"), &WriterRecord::account},
        {QStringLiteral("代写计费类别"), &WriterRecord::fee_category},
    };
    return c;
}

const QStringList &writer_columns()
{
    // The names are derived from the record's columns, so a column added there also reaches the
    // SELECT of load_writer and the window's boxes.
    static const QStringList c = column_names(writer_record_columns());
    return c;
}

const QStringList &writer_search_fields()
{
    // This list is both what the window offers and what writer_roster accepts, so a field added
    // here becomes searchable in both places.
    static const QStringList f{QStringLiteral("写手编号"), QStringLiteral("写手姓名"), QStringLiteral("联系QQ"),
                               QStringLiteral("联系手机"), QStringLiteral("联系邮箱"), QStringLiteral("现居住地"),
                               QStringLiteral("写作范围")};
    return f;
}

const QStringList &task_detail_fields()
{
    static const QStringList f{QStringLiteral("文章编号"), QStringLiteral("文章标题"), QStringLiteral("任务说明"),
                               QStringLiteral("结款状态")};
    return f;
}

KeyResult next_writer_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::writer());
}

Fetched<QStringList> writer_roster(const QSqlDatabase &db, const QString &field, const QString &word)
{
    // The column name becomes part of the SQL text, so only a name from writer_search_fields gets
    // that far. The word travels apart in params. With an empty or unlisted field no WHERE is
    // added and the whole roster comes back.
    QString sql = QStringLiteral("SELECT [写手编号], [写手姓名] FROM [写手信息表]");
    QVariantList params;
    if (!field.isEmpty() && writer_search_fields().contains(field)) {
        // The roster search takes the word as typed.
        const SqlPart part = contains_search(quote_identifier(field), word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" WHERE ") + part.sql;
        params += part.params;
    }
    sql += QStringLiteral(" ORDER BY [写手编号]");
    Sql q(db);
    if (!q.exec(sql, params))
        return Fetched<QStringList>::failed(q.error_text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QStringLiteral("||") + q.value(1).toString();
    return Fetched<QStringList>::found(out);
}

QString roster_number(const QString &entry)
{
    // Without a separator section returns the whole entry, so a bare "XS0001" still gives its
    // number.
    return entry.section(QStringLiteral("||"), 0, 0);
}

QString roster_name(const QString &entry)
{
    // Only the first "||" separates, so a name that itself holds "||" stays whole: "XS0001||A||B"
    // gives "A||B".
    const int at = entry.indexOf(QStringLiteral("||"));
    return at < 0 ? QString() : entry.mid(at + 2);
}

Fetched<WriterRecord> load_writer(const QSqlDatabase &db, const QString &number)
{
    // An alias that is none of the writer's own columns, so the joined class name can be read from
    // the same row without a clash.
    const QString category_name = QStringLiteral("类名");
    QStringList select;
    for (const QString &c : writer_columns())
        select << QStringLiteral("w.%1 AS %1").arg(quote_identifier(c));
    select << QStringLiteral("c.[写费类名] AS ") + quote_identifier(category_name);
    Sql q(db);
    // A LEFT JOIN keeps a writer who has no category or whose category row is gone; an inner join
    // would report him as missing.
    if (!q.exec(QStringLiteral("SELECT %1 FROM [写手信息表] w LEFT JOIN [代写计费类别表] c "
                               "ON c.[编号] = w.[代写计费类别] WHERE w.[写手编号] = ?")
                    .arg(select.join(QStringLiteral(", "))),
                {number}))
        return Fetched<WriterRecord>::failed(q.error_text());
    // No row is a different answer from a failed query: the editor tells the user that the writer
    // no longer exists only in this case.
    if (!q.next())
        return Fetched<WriterRecord>::missing();
    const Row row = Row::from_record(q.query().record());
    WriterRecord r = from_row(row, writer_record_columns());
    // fee_category keeps the bare number and the display text is built beside it: number 3 with
    // class name A becomes "3*A".
    if (!r.fee_category.isEmpty())
        r.fee_category_text = r.fee_category + QLatin1Char('*') + row.text(category_name);
    return Fetched<WriterRecord>::found(r);
}

QStringList writer_fee_category_items(const QSqlDatabase &db)
{
    QStringList out;
    Sql q(db);
    if (!q.exec(
            QStringLiteral("SELECT [编号], [写费类名] FROM [代写计费类别表] WHERE [对象类别] = ? ORDER BY [排序号]"),
            {QStringLiteral("写手")}))
        return out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('*') + q.value(1).toString();
    return out;
}

namespace {
// The writer as stored: the box holds "编号*写费类名", the row the 编号.
WriterRecord stored_writer(const WriterRecord &rec)
{
    // Works on a copy so the caller's record keeps its box text. "3*A" is stored as "3", a bare
    // "3" stays "3", and an empty box stays empty.
    WriterRecord stored = rec;
    stored.fee_category = rec.fee_category.section(QLatin1Char('*'), 0, 0).trimmed();
    return stored;
}

RowValues writer_values(const WriterRecord &rec)
{
    // The number column is named separately because neither write takes its key from these values:
    // an insert makes one from the key format and an update gets rec.number.
    return to_values(stored_writer(rec), writer_record_columns(), {writer_columns().first()});
}
} // namespace

WriterSaveResult save_writer(const QSqlDatabase &db, const WriterRecord &rec, bool add, const WriterRecord *opened)
{
    WriterSaveResult r;
    // Checked before the database is touched. A name of blanks only counts as missing.
    if (rec.name.trimmed().isEmpty()) {
        r.message = writer_texts::kNameMissing;
        return r;
    }
    const RowValues values = writer_values(rec);
    if (!add && opened) {
        EditModel model(EditTable::of(QStringLiteral("写手信息表"), stored_texts::record_gone(QStringLiteral("写手")),
                                      QStringLiteral("写手编号"), {QStringLiteral("写手姓名")}),
                        writer_columns());
        // The base passes through stored_writer just like the new values. Otherwise "3*A" on one
        // side and "3" on the other would look like a change of category.
        model.set_base(opened->number, as_row(stored_writer(*opened), writer_record_columns()));
        const EditSave s = model.save(db, values);
        WriterSaveResult merged = merged_save_result<WriterSaveResult>(s, writer_texts::kSaveFailed, opened->number);
        merged.gone = !s.ok && s.gone;
        return merged;
    }
    // A refused value says why, after the window's text.
    return written_save_result<WriterSaveResult>(
        add ? insert_row_with_new_key(db, QStringLiteral("写手信息表"), key_formats::writer(), values)
            : update_row(db, QStringLiteral("写手信息表"), rec.number, values, QStringLiteral("写手编号")),
        writer_texts::kSaveFailed);
}

DeleteTable writer_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("写手信息表");
    t.name_columns = {QStringLiteral("写手姓名")};
    // Tasks carry the writer's number and fees booked on manuscripts: a
    // writer with tasks stays, so a later writer never inherits them.
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        // A failed count also converts to 0, which would read as a writer without tasks. So ok is
        // tested first, and an error stops the delete.
        bool ok = false;
        QString error;
        const int tasks = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [写手编号] = ?"),
                                       {row.key}, &ok, &error)
                              .toInt();
        if (!ok)
            return Outcome::failure(error);
        return tasks > 0 ? Outcome::refused(writer_texts::kHasTasks) : Outcome::success();
    };
    return t;
}

Outcome delete_writer(const QSqlDatabase &db, const QString &number)
{
    // A plan that tests false carries its own reason and is returned as the outcome; run_delete is
    // then not reached.
    const DeletePlan plan = plan_delete(db, writer_delete_table(), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

Outcome load_writer_tasks(const QSqlDatabase &db, const QString &writer_number, int tab, const QString &detail_field,
                          const QString &detail_word, GridRows *model)
{
    // Tab 1 alone means finished work. Any other index lists 在写稿件, without the 完成时间 column.
    const bool written = tab == 1;
    QString columns = QStringLiteral("[任务编号], [文章编号], [文章标题], [任务说明], [开始时间], ");
    if (written)
        columns += QStringLiteral("[完成时间], ");
    columns += QStringLiteral("[任务金额], [任务状态], [结款状态]");
    // The window reads 任务编号 and 文章编号 by column position, so keep these first columns in place. 序号
    // is numbered after the WHERE, so it runs from 1 without gaps in a search result too.
    QString sql = QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY [任务编号]) AS [序号], %1 FROM [代写任务明细表] "
                                 "WHERE [写手编号] = ? AND [任务状态] = ?")
                      .arg(columns);
    // The placeholders are positional: writer, state, then whatever the search part adds. A
    // condition put elsewhere in the SQL must have its value at the same place here.
    QVariantList params{writer_number, written ? QStringLiteral("写就稿件") : QStringLiteral("在写稿件")};
    // A search on a masked column would tell its values.
    if (!detail_field.isEmpty() && is_column_masked(detail_field)) {
        // The grid is emptied so that rows of an earlier load do not stand beside the refusal.
        model->clear_rows();
        return Outcome::failure(kFieldNotAllowed);
    }
    // An unlisted field is passed over and all tasks of the tab are listed, as in the roster
    // search.
    if (!detail_field.isEmpty() && task_detail_fields().contains(detail_field)) {
        // The task search takes the word as typed.
        const SqlPart part = contains_search(quote_identifier(detail_field), detail_word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" AND ") + part.sql;
        params += part.params;
    }
    sql += QStringLiteral(" ORDER BY [序号]");
    Sql q(db);
    if (!q.exec(sql, params)) {
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    model->set_tick_column(true);
    model->set_money_columns({QStringLiteral("任务金额")});
    model->set_masked_columns(column_masks({QStringLiteral("文章标题"), QStringLiteral("任务金额"),
                                            QStringLiteral("开始时间"), QStringLiteral("完成时间")}));
    model->load(q.query());
    // Summed from the loaded rows, so a search shows the total of its matches and not of the whole
    // tab.
    model->compute_totals_from_rows();
    return Outcome::success();
}

DeleteTable task_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("代写任务明细表");
    t.name_columns = {QStringLiteral("文章编号")};
    // row.name holds the 文章编号, because that is the name column set above.
    t.after = [](const QSqlDatabase &db, const PlannedRow &row) {
        // A task left behind by a deleted manuscript goes without a recomputation.
        const QString &article = row.name;
        // With an empty article the query is skipped and ok stays false, which is why the check
        // below asks for a non-empty article before it treats !ok as an error.
        bool ok = false;
        QString error;
        const bool article_exists =
            !article.isEmpty()
            && query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [文章编号] = ?"), {article},
                            &ok, &error)
                       .toInt()
                   > 0;
        if (!article.isEmpty() && !ok)
            return Outcome::failure(error);
        return article_exists ? settle_article_money(db, article) : Outcome::success();
    };
    return t;
}

Outcome delete_task(const QSqlDatabase &db, const QString &task_number)
{
    const DeletePlan plan = plan_delete(db, task_delete_table(), {ShownRow::number(task_number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

Outcome settle_articles(const QSqlDatabase &db, const QStringList &article_numbers)
{
    // Two ticked tasks of one manuscript would settle it twice: A, A, B becomes A, B. The copy
    // leaves the caller's list alone.
    QStringList once = article_numbers;
    once.removeDuplicates();
    return run_batch(db, once, [&](const QString &n) { return settle_article_money(db, n); });
}

} // namespace manudesk
