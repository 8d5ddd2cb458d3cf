#include "manuscripts/article_transfer.h"

#include "core/typed_values.h"
#include "core/db.h"
#include "core/stored_state.h"
#include "core/rows.h"

namespace manudesk {

namespace {
const QString kTransferTable = QStringLiteral("文章转让信息表");

QStringList distinct_values(const QSqlDatabase &db, const QString &column)
{
    QStringList out;
    Sql q(db);
    const QString col = quote_identifier(column);
    if (!q.exec(QStringLiteral("SELECT %1 FROM [文章转让信息表] WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %1")
                    .arg(col)))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

QString transfer_date_text(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QDateTime parse_transfer_date(const QString &text)
{
    return read_typed_date(text).value;
}

QString transfer_history_sql()
{
    return QStringLiteral("SELECT [转让编号],[转让人],[接收人],[转让时间],[转让金额],[结款状态] "
                          "FROM [文章转让信息表] WHERE [文章编号] = ? ORDER BY [转让编号]");
}

int transfer_count(const QSqlDatabase &db, const QString &article)
{
    return query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章转让信息表] WHERE [文章编号] = ?"), {article})
        .toInt();
}

KeyResult propose_transfer_number(const QSqlDatabase &db, const QString &article)
{
    return next_key(db, key_formats::transfer(article));
}

Fetched<TransferRecord> read_transfer(const QSqlDatabase &db, const QString &number)
{
    const Fetched<Row> read =
        read_row(db, kTransferTable, number,
                 {QStringLiteral("转让编号"), QStringLiteral("文章编号"), QStringLiteral("转让人"),
                  QStringLiteral("接收人"), QStringLiteral("转让时间"), QStringLiteral("转让金额"),
                  QStringLiteral("结款状态"), QStringLiteral("转让备注")});
    if (!read.has_value())
        return read.ok() ? Fetched<TransferRecord>::missing() : Fetched<TransferRecord>::failed(read.error);
    const Row &row = *read;
    TransferRecord r;
    r.number = row.text(QStringLiteral("转让编号"));
    r.article = row.text(QStringLiteral("文章编号"));
    r.transferor = row.text(QStringLiteral("转让人"));
    r.receiver = row.text(QStringLiteral("接收人"));
    r.time = row.date(QStringLiteral("转让时间"));
    r.amount = row.amount(QStringLiteral("转让金额"));
    r.settlement = row.text(QStringLiteral("结款状态"));
    r.note = row.text(QStringLiteral("转让备注"));
    return Fetched<TransferRecord>::found(r);
}

TransferSaveResult store_transfer(const QSqlDatabase &db, const TransferRecord &record,
                                  const QString &original_number)
{
    TransferSaveResult result;
    Transaction tx(db);
    if (!tx.started()) {
        result.message = tx.begin_error();
        return result;
    }
    // The manuscript the window opened must still be there under its number.
    if (const Outcome there = check_article_identity(db, record.article, record.article_identity); !there) {
        result.message = there.message;
        return result;
    }
    const QVariant time = dialect_of(db).bind_date(record.time);
    if (original_number.isEmpty()) {
        const RowWrite added = insert_row_with_new_key(db, kTransferTable, key_formats::transfer(record.article),
                                                       {{QStringLiteral("文章编号"), record.article},
                                                        {QStringLiteral("转让人"), record.transferor},
                                                        {QStringLiteral("接收人"), record.receiver},
                                                        {QStringLiteral("转让时间"), record.time},
                                                        {QStringLiteral("转让金额"), record.amount},
                                                        {QStringLiteral("结款状态"), record.settlement},
                                                        {QStringLiteral("转让备注"), record.note}});
        if (!added.ok) {
            result.message = added.message;
            return result;
        }
        result.number = added.key;
    } else {
        Sql q(db);
        if (!q.exec(QStringLiteral("UPDATE [文章转让信息表] SET [转让人] = ?, [接收人] = ?, [转让时间] = ?, "
                                   "[转让金额] = ?, [结款状态] = ?, [转让备注] = ? "
                                   "WHERE [转让编号] = ? AND [文章编号] = ?"),
                    {record.transferor, record.receiver, time, record.amount, record.settlement, record.note,
                     original_number, record.article})) {
            result.message = q.error_text();
            return result;
        }
        if (q.rows_affected() < 1) {
            result.message = QStringLiteral("转让信息【%1】不存在，未能保存！").arg(original_number);
            return result;
        }
        result.number = original_number;
    }
    QString error;
    if (!exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                  {kTransferredStatus, record.article}, &error)) {
        result.message = error;
        return result;
    }
    if (!tx.commit(&error)) {
        result.message = error;
        return result;
    }
    result.ok = true;
    return result;
}

Outcome delete_transfer(const QSqlDatabase &db, const QString &number)
{
    QString error;
    if (!exec_sql(db, QStringLiteral("DELETE FROM [文章转让信息表] WHERE [转让编号] = ?"), {number}, &error))
        return Outcome::failure(error);
    return Outcome::success();
}

QStringList distinct_transferors(const QSqlDatabase &db)
{
    return distinct_values(db, QStringLiteral("转让人"));
}

QStringList distinct_receivers(const QSqlDatabase &db)
{
    return distinct_values(db, QStringLiteral("接收人"));
}

} // namespace manudesk
