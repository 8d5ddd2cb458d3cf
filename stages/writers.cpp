#include "stages/writers.h"

#include "core/db.h"
#include "core/list_model.h"
#include "core/money.h"
#include "core/rights.h"
#include "core/rows.h"
#include "core/stored_state.h"

namespace manudesk {

const QStringList &writer_columns()
{
    static const QStringList c{
        QStringLiteral("写手编号"), QStringLiteral("写手姓名"), QStringLiteral("联系QQ"), QStringLiteral("联系手机"),
        QStringLiteral("联系邮箱"), QStringLiteral("微信号"), QStringLiteral("现居住地"), QStringLiteral("当前学历"),
        QStringLiteral("当前学位"), QStringLiteral("毕业专业"), QStringLiteral("写作范围"), QStringLiteral("收款账号"),
        QStringLiteral("代写计费类别")};
    return c;
}

const QStringList &writer_search_fields()
{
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
    QString sql = QStringLiteral("SELECT [写手编号], [写手姓名] FROM [写手信息表]");
    QVariantList params;
    if (!field.isEmpty() && writer_search_fields().contains(field)) {
        // The roster search takes the word as typed.
        sql += QStringLiteral(" WHERE %1 LIKE ?").arg(quote_identifier(field));
        params << QStringLiteral("%") + word + QStringLiteral("%");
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
    return entry.section(QStringLiteral("||"), 0, 0);
}

QString roster_name(const QString &entry)
{
    const int at = entry.indexOf(QStringLiteral("||"));
    return at < 0 ? QString() : entry.mid(at + 2);
}

Fetched<WriterRecord> load_writer(const QSqlDatabase &db, const QString &number)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT w.*, c.[写费类名] AS [类名] FROM [写手信息表] w LEFT JOIN [代写计费类别表] c "
                               "ON c.[编号] = w.[代写计费类别] WHERE w.[写手编号] = ?"),
                {number}))
        return Fetched<WriterRecord>::failed(q.error_text());
    if (!q.next())
        return Fetched<WriterRecord>::missing();
    auto v = [&q](const char *c) { return q.value(QString::fromUtf8(c)).toString(); };
    WriterRecord r;
    r.number = v("写手编号");
    r.name = v("写手姓名");
    r.qq = v("联系QQ");
    r.phone = v("联系手机");
    r.mail = v("联系邮箱");
    r.wechat = v("微信号");
    r.residence = v("现居住地");
    r.education = v("当前学历");
    r.degree = v("当前学位");
    r.major = v("毕业专业");
    r.scope = v("写作范围");
    r.account = v("收款账号");
    r.fee_category = v("代写计费类别");
    if (!r.fee_category.isEmpty())
        r.fee_category_text = r.fee_category + QLatin1Char('*') + v("类名");
    return Fetched<WriterRecord>::found(r);
}

QStringList writer_fee_category_items(const QSqlDatabase &db)
{
    QStringList out;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [编号], [写费类名] FROM [代写计费类别表] WHERE [对象类别] = ? ORDER BY [排序号]"),
                {QStringLiteral("写手")}))
        return out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('*') + q.value(1).toString();
    return out;
}

namespace {
// The stored columns of a writer after 写手编号, in their order.
RowValues writer_values(const WriterRecord &rec)
{
    const QString category = rec.fee_category.section(QLatin1Char('*'), 0, 0).trimmed();
    const QStringList texts{rec.name,      rec.qq,     rec.phone, rec.mail,  rec.wechat,  rec.residence,
                            rec.education, rec.degree, rec.major, rec.scope, rec.account, category};
    RowValues values;
    for (int i = 0; i < texts.size(); ++i)
        values << qMakePair(writer_columns().at(i + 1), QVariant(texts.at(i)));
    return values;
}
} // namespace

WriterSaveResult save_writer(const QSqlDatabase &db, const WriterRecord &rec, bool add, const WriterRecord *opened)
{
    WriterSaveResult r;
    if (rec.name.trimmed().isEmpty()) {
        r.message = writer_texts::kNameMissing;
        return r;
    }
    const RowValues values = writer_values(rec);
    if (!add && opened) {
        QStringList names;
        QVariantList read;
        for (const auto &[column, value] : writer_values(*opened)) {
            names << column;
            read << value;
        }
        const RowWrite w = update_changed_columns(db, QStringLiteral("写手信息表"), opened->number, {},
                                                  Row(names, read), values, stored_texts::record_gone(QStringLiteral("写手")),
                                                  QStringLiteral("写手编号"), {QStringLiteral("写手姓名")});
        if (!w.ok) {
            r.message = writer_texts::kSaveFailed + QLatin1Char('\n') + w.message;
            return r;
        }
        r.ok = true;
        r.number = opened->number;
        return r;
    }
    const RowWrite w =
        add ? insert_row_with_new_key(db, QStringLiteral("写手信息表"), key_formats::writer(), values)
            : update_row(db, QStringLiteral("写手信息表"), rec.number, values, QStringLiteral("写手编号"));
    if (!w.ok || w.changed < 1) {
        // A refused value says why, after the window's text.
        r.message = w.message.isEmpty() ? writer_texts::kSaveFailed : writer_texts::kSaveFailed + QLatin1Char('\n') + w.message;
        return r;
    }
    r.ok = true;
    r.number = w.key;
    return r;
}

Outcome delete_writer(const QSqlDatabase &db, const QString &number)
{
    // Tasks carry the writer's number and fees booked on manuscripts: a writer
    // with tasks stays, so a later writer never inherits them.
    Transaction tx(db);
    bool ok = false;
    QString error;
    const int tasks = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [写手编号] = ?"),
                                   {number}, &ok, &error)
                          .toInt();
    if (!ok)
        return Outcome::failure(error);
    if (tasks > 0)
        return Outcome::failure(writer_texts::kHasTasks);
    if (!exec_sql(db, QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = ?"), {number}, &error) ||
        !tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

Outcome load_writer_tasks(const QSqlDatabase &db, const QString &writer_number, int tab, const QString &detail_field,
                          const QString &detail_word, ListModel *model)
{
    const bool written = tab == 1;
    QString columns = QStringLiteral("[任务编号], [文章编号], [文章标题], [任务说明], [开始时间], ");
    if (written)
        columns += QStringLiteral("[完成时间], ");
    columns += QStringLiteral("[任务金额], [任务状态], [结款状态]");
    QString sql = QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY [任务编号]) AS [序号], %1 FROM [代写任务明细表] "
                                 "WHERE [写手编号] = ? AND [任务状态] = ?")
                      .arg(columns);
    QVariantList params{writer_number, written ? QStringLiteral("写就稿件") : QStringLiteral("在写稿件")};
    // A search on a masked column would tell its values.
    if (!detail_field.isEmpty() && is_column_masked(detail_field)) {
        model->clear_rows();
        return Outcome::failure(kFieldNotAllowed);
    }
    if (!detail_field.isEmpty() && task_detail_fields().contains(detail_field)) {
        // The task search takes the word as typed.
        sql += QStringLiteral(" AND %1 LIKE ?").arg(quote_identifier(detail_field));
        params << QStringLiteral("%") + detail_word + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY [序号]");
    Sql q(db);
    if (!q.exec(sql, params)) {
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    model->set_tick_column(true);
    model->set_money_columns({QStringLiteral("任务金额")});
    model->set_masked_columns(column_masks({QStringLiteral("文章标题"), QStringLiteral("任务金额")}));
    model->load(q.query());
    model->compute_totals_from_rows();
    return Outcome::success();
}

Outcome delete_task(const QSqlDatabase &db, const QString &task_number)
{
    Transaction tx(db);
    const QString article =
        query_scalar(db, QStringLiteral("SELECT [文章编号] FROM [代写任务明细表] WHERE [任务编号] = ?"), {task_number})
            .toString();
    QString error;
    if (!exec_sql(db, QStringLiteral("DELETE FROM [代写任务明细表] WHERE [任务编号] = ?"), {task_number}, &error)) {
        tx.rollback();
        return Outcome::failure(error);
    }
    // A task left behind by a deleted manuscript goes without a recomputation.
    const bool article_exists =
        !article.isEmpty()
        && query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [文章编号] = ?"), {article}).toInt() > 0;
    if (article_exists) {
        if (const Outcome settled = settle_article_money(db, article); !settled) {
            tx.rollback();
            return settled;
        }
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

Outcome settle_articles(const QSqlDatabase &db, const QStringList &article_numbers)
{
    QStringList once = article_numbers;
    once.removeDuplicates();
    return run_batch(db, once, [&](const QString &n) { return settle_article_money(db, n); });
}

} // namespace manudesk
