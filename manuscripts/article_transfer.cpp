/*
 * Reads, adds, changes and deletes the transfers of a manuscript on a connection the caller hands
 * in. One column list ties the record's fields to the stored columns, and reading, adding and
 * changing all go through it. A save checks the manuscript, writes the transfer row and then the
 * manuscript's status, in that order and inside one transaction. Nothing but that column list is
 * kept between calls.
 */
#include "manuscripts/article_transfer.h"

#include "engine/columns.h"
#include "engine/db.h"
#include "engine/rows.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {
const QString kTransferTable = QStringLiteral("文章转让信息表");

// The column goes into the SQL text because parameters bind values, not identifiers; hence
// quote_identifier. NULLs are dropped, but a stored empty string still comes back as an entry. A
// failed query gives the same empty list as a table without values.
QStringList distinct_values(const QSqlDatabase &db, const QString &column)
{
    QStringList out;
    Sql q(db);
    const QString col = quote_identifier(column);
    if (!q.exec(
            QStringLiteral("SELECT %1 FROM [文章转让信息表] WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %1").arg(col)))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

QString transfer_date_text(const QDateTime &value)
{
    return chinese_date_text(value.date());
}

QString transfer_history_sql()
{
    // The transfer window reads this result by position: the number from column 0, 接收人 from column
    // 2. Reordering the columns here means changing the window too.
    return QStringLiteral("SELECT [转让编号],[转让人],[接收人],[转让时间],[转让金额],[结款状态] "
                          "FROM [文章转让信息表] WHERE [文章编号] = ? ORDER BY [转让编号]");
}

int transfer_count(const QSqlDatabase &db, const QString &article)
{
    return query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章转让信息表] WHERE [文章编号] = ?"), {article})
        .toInt();
}

// Only a proposal for display: store_transfer takes a fresh key when it inserts, so the stored
// number can differ from this one.
KeyResult propose_transfer_number(const QSqlDatabase &db, const QString &article)
{
    return next_key(db, key_formats::transfer(article));
}

const Columns<TransferRecord> &transfer_record_columns()
{
    // article_identity has no entry, so it is neither read nor stored; it serves only the check in
    // store_transfer.
    static const Columns<TransferRecord> columns = {
        {QStringLiteral("转让编号"), &TransferRecord::number},
        {QStringLiteral("文章编号"), &TransferRecord::article},
        {QStringLiteral("转让人"), &TransferRecord::transferor},
        {QStringLiteral("接收人"), &TransferRecord::receiver},
        {QStringLiteral("转让时间"), &TransferRecord::time},
        {QStringLiteral("转让金额"), &TransferRecord::amount},
        {QStringLiteral("结款状态"), &TransferRecord::settlement},
        {QStringLiteral("转让备注"), &TransferRecord::note},
    };
    return columns;
}

Fetched<TransferRecord> read_transfer(const QSqlDatabase &db, const QString &number)
{
    return read_record(db, kTransferTable, number, transfer_record_columns());
}

TransferSaveResult store_transfer(const QSqlDatabase &db, const TransferRecord &record, const QString &original_number)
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
    const QString number = QStringLiteral("转让编号");
    const QString article = QStringLiteral("文章编号");
    if (original_number.isEmpty()) {
        const RowWrite added = insert_row_with_new_key(db, kTransferTable, key_formats::transfer(record.article),
                                                       to_values(record, transfer_record_columns(), {number}));
        if (!added.ok) {
            result.message = added.message;
            return result;
        }
        result.number = added.key;
    } else {
        // Only a transfer of this manuscript is changed; its number and manuscript stay.
        const RowWrite changed =
            update_rows_where(db, kTransferTable, to_values(record, transfer_record_columns(), {number, article}),
                              {{number, original_number}, {article, record.article}});
        if (!changed.ok) {
            result.message = changed.message;
            return result;
        }
        // An update that matches no row is not an SQL error. It means the transfer is gone or
        // belongs to another manuscript, and without this test the status below would be set for a
        // transfer that was not saved.
        if (changed.changed < 1) {
            result.message = QStringLiteral("转让信息【%1】不存在，未能保存！").arg(original_number);
            return result;
        }
        result.number = original_number;
    }
    // Runs after a change as well as after an add, so editing an old transfer sets the status
    // again, whatever it held by then.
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
    // Set only after the commit went through; each earlier return carries a message instead.
    result.ok = true;
    return result;
}

DeleteTable transfer_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("文章转让信息表");
    t.name_columns = {QStringLiteral("接收人")};
    return t;
}

Outcome delete_transfer(const QSqlDatabase &db, const QString &number)
{
    const DeletePlan plan = plan_delete(db, transfer_delete_table(), {ShownRow::number(number)}, {});
    // A plan that fails is returned as the outcome itself, and run_delete is not called.
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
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
