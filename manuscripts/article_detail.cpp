/*
 * Gathers the display texts of one manuscript into a map keyed by box name, with masks already
 * applied for the given user. A table of fields drives both the SELECT list and the loop that
 * fills the map, so a new field needs one entry there. The status labels, the last mailing and the
 * writer's fee are added afterwards from extra columns and separate queries. A failing query ends
 * the load with its error, whereas an unknown number still yields a detail, with its found flag
 * false.
 */
#include "manuscripts/article_detail.h"

#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QSqlRecord>

namespace manudesk {

namespace {
DetailField f(const char *box, const char *label, const char *column, DetailField::Kind kind)
{
    return {QString::fromUtf8(box), QString::fromUtf8(label), QString::fromUtf8(column), kind};
}

// A NULL number becomes 0 and is shown as money text, while NULL text becomes an empty string.
// Contact values are formatted like plain text here; hiding them is left to load_article_detail().
QString value_text(const QVariant &value, DetailField::Kind kind)
{
    switch (kind) {
    case DetailField::Number:
        return money_text(value.toDouble());
    case DetailField::Date:
        return stored_day_text(value);
    case DetailField::Text:
    case DetailField::Contact:
        break;
    }
    return value.isNull() ? QString() : value.toString();
}

const QString kIncomePrefix = QStringLiteral("财务收入状态：");
const QString kExpensePrefix = QStringLiteral("财务支出状态：");
} // namespace

// The column is what gets selected and must exist in the table; box and label may differ from it,
// as with 代写人, which reads 代写稿人. Box names must be unique, because a repeated one would overwrite
// the earlier text in the map.
const QList<DetailField> &detail_fields()
{
    using K = DetailField;
    static const QList<DetailField> fields = {
        f("编辑框_文章编号", "文章编号", "文章编号", K::Text),
        f("编辑框_作者名", "作 者 名", "作者姓名", K::Text),
        f("编辑框_推荐人", "推 荐 人", "推荐人", K::Text),
        f("编辑框_合作类型", "合作类型", "合作类型", K::Text),
        f("编辑框_登记时间", "登记时间", "登记时间", K::Date),
        f("编辑框_总字符数", "总字符数", "总字符数", K::Number),
        f("编辑框_发表刊物", "发表刊物", "发表刊物", K::Text),
        f("编辑框_期刊联系人", "期刊联系人", "期刊联系人", K::Text),
        f("编辑框_送审时间", "送审时间", "送审时间", K::Date),
        f("编辑框_审结时间", "审结时间", "审结时间", K::Date),
        f("编辑框_文章标题", "文章标题", "文章标题", K::Text),
        f("编辑框_文档名称", "文档名称", "文档名称", K::Text),
        f("编辑框_代写开始时间", "代写开始时间", "代写开始时间", K::Date),
        f("编辑框_代写完成时间", "代写完成时间", "代写完成时间", K::Date),
        f("编辑框_代写人", "代写人", "代写稿人", K::Text),
        f("标签_稿件处理情况", "稿件处理情况：", "处理情况", K::Text),
        f("编辑框_版费计价单位", "版费计价单位", "版费计价单位", K::Text),
        f("编辑框_版费计价数量", "版费计价数量", "版费计价数量", K::Number),
        f("编辑框_版费单价", "版费单价", "版费单价", K::Number),
        f("编辑框_版费合计", "版费合计", "版费合计", K::Number),
        f("编辑框_代写计价单位", "代写计价单位", "代写计价单位", K::Text),
        f("编辑框_代写计价数量", "代写计价数量", "代写计价数量", K::Number),
        f("编辑框_代写单价", "代写单价", "代写单价", K::Number),
        f("编辑框_代写费合计", "代写费合计", "代写费合计", K::Number),
        f("编辑框_其他应收费", "其他应收费", "其他应收费", K::Number),
        f("编辑框_应收款合计", "应收款合计", "应收款合计", K::Number),
        f("编辑框_实收款合计", "实收款合计", "实收款合计", K::Number),
        f("编辑框_审稿人", "审 稿 人", "审稿人", K::Text),
        f("编辑框_审稿结果", "审稿结果", "审稿结果", K::Text),
        f("编辑框_安排刊期", "安排刊期", "安排刊期", K::Text),
        f("编辑框_安排页码", "安排页码", "安排页码", K::Text),
        f("编辑框_出刊时间", "出刊时间", "出刊时间", K::Date),
        f("编辑框_应交款合计", "应交款合计", "应交款合计", K::Number),
        f("编辑框_应交版面费", "应交版面费", "应交版面费", K::Number),
        f("编辑框_应交代写费", "应交代写费", "应交代写费", K::Number),
        f("编辑框_支出合计", "支出合计", "支出合计", K::Number),
        f("编辑框_文章利润", "文章利润", "文章利润", K::Number),
        f("编辑框_审稿意见", "审稿意见", "审稿意见", K::Text),
        f("编辑框_文章备注", "文章备注", "文章备注", K::Text),
        f("编辑框_作者单位", "作者单位", "作者单位", K::Contact),
        f("编辑框_作者通联", "作者通联", "作者通联", K::Contact),
        f("编辑框_邮政编码", "邮政编码", "邮政编码", K::Contact),
        f("编辑框_寄刊地址", "寄刊地址", "寄刊地址", K::Contact),
        f("编辑框_收刊人", "收刊人", "收刊人", K::Contact),
        f("编辑框_联系电话", "收件电话", "联系电话", K::Contact),
    };
    return fields;
}

// The same six columns are marked Contact in detail_fields(), and the two lists must be kept in
// step.
const QStringList &detail_contact_columns()
{
    static const QStringList cols = {QStringLiteral("作者单位"), QStringLiteral("作者通联"),
                                     QStringLiteral("邮政编码"), QStringLiteral("寄刊地址"),
                                     QStringLiteral("收刊人"),   QStringLiteral("联系电话")};
    return cols;
}

bool sees_contact_data(const AppState &state, const QString &receiver)
{
    if (state.sees_all_articles())
        return true;
    // The empty test matters: without it a manuscript with no receiver would match a user whose
    // own receiver text is empty.
    return state.signed_in && !receiver.isEmpty() && receiver == state.receiver_text();
}

QString writer_fee_text(double task_amount, double paid)
{
    // The fee counts as settled when the payment falls short by no more than the tolerance, and
    // also when it is overpaid. A task of 300 with 200 paid gives -100, so 100 is shown as owed;
    // with neither task nor payment the difference is 0 and the text says settled.
    if (paid - task_amount >= -kMoneyTolerance)
        return QStringLiteral("代写费：%1【已结清】").arg(money_text(task_amount));
    return QStringLiteral("代写费：%1【未结清】，欠：%2元")
        .arg(money_text(task_amount), money_text(task_amount - paid));
}

Fetched<ArticleDetail> load_article_detail(const QSqlDatabase &db, const QString &article_number, const AppState &state)
{
    ArticleDetail d;
    QStringList cols;
    for (const DetailField &field : detail_fields())
        cols << quote_identifier(field.column);
    // These three are not in the field table but are needed below: the receiver decides who sees
    // contact data, the other two fill the status labels.
    cols << QStringLiteral("[收稿人]") << QStringLiteral("[财务收入状态]") << QStringLiteral("[财务支出状态]");

    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?").arg(cols.join(QLatin1Char(','))),
                {article_number}))
        return Fetched<ArticleDetail>::failed(q.error_text());
    QSqlRecord row;
    if (q.next()) {
        d.found = true;
        // The record is copied out so that its values remain usable after finish() has released
        // the statement for the queries that follow.
        row = q.query().record();
    }
    q.finish();
    const QString receiver = d.found ? row.value(QStringLiteral("收稿人")).toString() : QString();
    // For an unknown number the receiver is empty, so contact data then shows only the mask text
    // unless the user sees all articles.
    const bool contact_visible = sees_contact_data(state, receiver);

    for (const DetailField &field : detail_fields()) {
        const QVariant value = d.found ? row.value(field.column) : QVariant();
        QString text = value_text(value, field.kind);
        // Contact fields pass two tests: first whether this user may see the manuscript's contact
        // data at all, then the mask on the column itself. Other fields have only the column mask,
        // and 文章编号 is exempt from it, being the number the caller already supplied.
        if (field.kind == DetailField::Contact) {
            if (!contact_visible)
                text = kContactMaskText;
            else if (is_column_masked(field.column, state))
                text = mask_of(field.column, state);
        } else if (field.column != QStringLiteral("文章编号") && is_column_masked(field.column, state)) {
            text = mask_of(field.column, state);
        }
        d.texts.insert(field.box, text);
    }

    // A masked status keeps its prefix in front of the mask, and for an unknown number the prefix
    // stands alone.
    auto status_text = [&](const QString &prefix, const QString &column) {
        if (is_column_masked(column, state))
            return prefix + kMaskedText;
        return prefix + (d.found ? row.value(column).toString() : QString());
    };
    d.texts.insert(QStringLiteral("标签_收款状态"), status_text(kIncomePrefix, QStringLiteral("财务收入状态")));
    d.texts.insert(QStringLiteral("标签_交款状态"), status_text(kExpensePrefix, QStringLiteral("财务支出状态")));

    // The last mailing: the newest row by its identity.
    QString carrier, mail_number;
    Sql mail(db);
    if (!mail.exec(QStringLiteral("SELECT [邮递单位],[邮件编号] FROM [寄刊登记表] WHERE [文章编号] = ? "
                                  "ORDER BY [寄刊ID]"),
                   {article_number}))
        return Fetched<ArticleDetail>::failed(mail.error_text());
    // Rows come in ascending order and each overwrites the one before, so the values left at the
    // end belong to the highest 寄刊ID. With no mailing both stay empty.
    while (mail.next()) {
        carrier = mail.value(0).toString();
        mail_number = mail.value(1).toString();
    }
    const QString carrier_col = QStringLiteral("邮递单位");
    const QString mail_col = QStringLiteral("邮件编号");
    d.texts.insert(QStringLiteral("编辑框_邮递单位"), is_column_masked(carrier_col, state) ? kMaskedText : carrier);
    d.texts.insert(QStringLiteral("编辑框_邮件编号"), is_column_masked(mail_col, state) ? kMaskedText : mail_number);

    // Writer's fee: the first task's amount against what was paid for ghost-writing.
    bool ok = true;
    QString error;
    // Only the task with the lowest number counts. Without a task the value is null and becomes 0
    // in the fee text.
    const QVariant task =
        query_scalar(db,
                     dialect_of(db).first_row(QStringLiteral(
                         "SELECT [任务金额] FROM [代写任务明细表] WHERE [文章编号] = ? ORDER BY [任务编号]")),
                     {article_number}, &ok, &error);
    if (!ok)
        return Fetched<ArticleDetail>::failed(error);
    // SUM over no rows gives NULL, which likewise counts as 0 paid.
    const QVariant paid = query_scalar(
        db, QStringLiteral("SELECT SUM([支出]) FROM [文稿财务明细表] WHERE [文章编号] = ? AND [转账事由] = ?"),
        {article_number, QStringLiteral("代写费")}, &ok, &error);
    if (!ok)
        return Fetched<ArticleDetail>::failed(error);
    // The writer's fee is what the agency pays: a payable figure.
    d.texts.insert(QStringLiteral("标签_代写费"), is_column_masked(QStringLiteral("应交代写费"), state)
                                                      ? mask_of(QStringLiteral("应交代写费"), state)
                                                      : writer_fee_text(task.toDouble(), paid.toDouble()));
    // This tests the text placed in the writer's box, after masking, so it must follow the field
    // loop. An empty writer hides the fee label.
    d.writer_fee_visible = !d.texts.value(QStringLiteral("编辑框_代写人")).isEmpty();

    return Fetched<ArticleDetail>::found(d);
}

} // namespace manudesk
