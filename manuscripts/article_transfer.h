#pragma once
// Transfers of a manuscript to another party (文章转让信息表): the history,
// the proposed number, storing a new or changed transfer together with the
// manuscript's status "已转让稿件", and deleting one.

#include "engine/columns.h"
#include "engine/delete_plan.h"
#include "engine/keys.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace manudesk {

inline const QString kTransferredStatus = QStringLiteral("已转让稿件");

struct TransferRecord {
    QString number;            // 转让编号
    QString article;           // 文章编号
    QString transferor;        // 转让人
    QString receiver;          // 接收人
    QDateTime time;            // 转让时间, invalid when unset
    double amount = 0;         // 转让金额
    QString settlement;        // 结款状态
    QString note;              // 转让备注
    QVariant article_identity; // 文章ID of the manuscript when the window opened (unchecked when invalid)
};

// The stored columns of a transfer.
const Columns<TransferRecord> &transfer_record_columns();

// "2024年3月5日"; empty for an unset date.
QString transfer_date_text(const QDateTime &value);

// The SELECT of the history grid (转让编号 first), with the manuscript as its parameter.
QString transfer_history_sql();
// 0 when the count cannot be read.
int transfer_count(const QSqlDatabase &db, const QString &article);

// The number 新增 proposes: the manuscript number + "ZR" + the next 2 digits.
KeyResult propose_transfer_number(const QSqlDatabase &db, const QString &article);

Fetched<TransferRecord> read_transfer(const QSqlDatabase &db, const QString &number);

struct TransferSaveResult : Outcome {
    QString number; // the stored 转让编号
};

// Adds a transfer (a fresh key; the number in `record` is ignored) or, with
// `original_number`, changes that stored transfer; then sets the
// manuscript's 处理情况 to "已转让稿件". One transaction: on a failure
// nothing is written.
TransferSaveResult store_transfer(const QSqlDatabase &db, const TransferRecord &record,
                                  const QString &original_number = {});

// Deletes one transfer; the manuscript's status stays.
Outcome delete_transfer(const QSqlDatabase &db, const QString &number);
// A transfer a list showed is told from a later one of its number by its 接收人.
DeleteTable transfer_delete_table();

// Every distinct 转让人 (or 接收人) stored for any manuscript, each once.
QStringList distinct_transferors(const QSqlDatabase &db);
QStringList distinct_receivers(const QSqlDatabase &db);

} // namespace manudesk
