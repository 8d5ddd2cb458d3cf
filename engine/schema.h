#pragma once
// The schema registry: every table of the shared database, its columns in
// order with their kinds, its key, and the value sets. Generates the DDL of
// both dialects and creates and seeds a new embedded database.

#include "engine/db.h"
#include "engine/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace manudesk {

struct ColumnDef {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    bool long_text = false; // notes, opinions and requirements: unbounded text
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QString identity;           // identity column, empty when none
    QString key;                // key column (generated text key, or the identity)
    bool generated_key = false; // key is a generated text key: gets a UNIQUE index

    const ColumnDef *column(const QString &name) const;
    bool has_column(const QString &name) const;
    QStringList column_names() const;
    // Position of a column, -1 when the table has no such column.
    int column_index(const QString &name) const;
    // Name of the UNIQUE index on a generated key ("UX_<table>_<key>"), empty when none.
    QString unique_index_name() const;
};

// All tables of the shared database, in a fixed order.
const QList<TableDef> &schema_tables();
const TableDef *schema_table(const QString &name);
// Whitelist check for a table or column name coming from a combo, a setting or a file.
bool is_known_column(const QString &table, const QString &column);

// CREATE TABLE of one table, without a terminator.
QString create_table_statement(const TableDef &table, DatabaseKind kind);
// CREATE UNIQUE INDEX of a generated key; empty when the table has none.
QString create_index_statement(const TableDef &table, DatabaseKind kind = DatabaseKind::Sqlite);
// Longest text a column takes in the dialect; 0 when unbounded.
int text_column_limit(const TableDef &table, const QString &column, DatabaseKind kind);

// A plain (non-unique) index for frequent look-ups and list filters.
struct IndexDef {
    QString table;
    QStringList columns;
};
const QList<IndexDef> &schema_indexes();
QString create_secondary_index_statement(const IndexDef &index, bool if_not_exists = false);

// DDL script of a dialect: CREATE TABLE for every table, then the indexes.
QString schema_ddl(DatabaseKind kind);
// The same as separate statements, for execution.
QStringList schema_statements(DatabaseKind kind);

// Creates every table on an open, empty database (one transaction).
Outcome create_schema(const QSqlDatabase &db);
// Seeds a new database: the administrator row (Argon2id hash of admin_password),
// the data-key row, one configuration row.
Outcome seed_database(const QSqlDatabase &db, const QString &admin_password);
// Creates a new embedded database file at path (must not exist) with schema and seed.
Outcome create_embedded_database(const QString &path, const QString &admin_password);
// Adds the plain indexes an embedded file made before they existed lacks
// (SQLite). Each runs on its own; the first failure is reported, the
// others are still tried.
Outcome add_missing_indexes(const QSqlDatabase &db);
// Succeeds when an open database has every table of the registry; the
// message names the missing ones otherwise.
Outcome looks_like_manudesk_database(const QSqlDatabase &db);

// Built-in texts of the configuration row.
inline const QString kDefaultSystemTitle = QStringLiteral("QuelmarTessamund");
inline const QString kDefaultUsingOrganisation = QStringLiteral("Quelmar软件");
inline const QString kAdminNumber = QStringLiteral("admin");

// SQLite application id stamped on embedded databases we create ("MDK1").
inline constexpr int kSqliteApplicationId = 0x4D444B31;

// Value sets.
namespace values {
// 处理情况, in the order of the workflow.
inline const QStringList article_status = {
    QStringLiteral("新稿件"),     QStringLiteral("待写稿件"),   QStringLiteral("在写稿件"),
    QStringLiteral("写就稿件"),   QStringLiteral("待审稿件"),   QStringLiteral("在审稿件"),
    QStringLiteral("审结稿件"),   QStringLiteral("待出刊稿件"), QStringLiteral("待寄刊稿件"),
    QStringLiteral("已寄刊稿件"), QStringLiteral("已转让稿件"), QStringLiteral("已撤退稿件"),
    QStringLiteral("已完结稿件")};

// 合作类型
inline const QStringList cooperation_types = {QStringLiteral("代写代发"), QStringLiteral("代写"),
                                              QStringLiteral("代发")};

// 财务收入状态, 财务支出状态, 提成支付状态 of a manuscript.
inline const QStringList income_status = {QStringLiteral("待收款"), QStringLiteral("未清账"), QStringLiteral("已清账")};
inline const QStringList expense_status = {QStringLiteral("待交款"), QStringLiteral("未清账"),
                                           QStringLiteral("已清账")};
inline const QStringList commission_status = {QStringLiteral("未付清"), QStringLiteral("已付清")};

// 代写任务明细表: 任务状态 and the writer's payment status 结款状态.
inline const QStringList task_status = {QStringLiteral("在写稿件"), QStringLiteral("写就稿件")};
inline const QStringList task_payment_status = {QStringLiteral("已清账"), QStringLiteral("未清账"),
                                                QStringLiteral("未支付")};

// 财务总账收支表.转账方式
inline const QStringList transfer_methods = {
    QStringLiteral("网银转账"),   QStringLiteral("银行柜台转账"), QStringLiteral("ATM机转账"),
    QStringLiteral("支付宝转账"), QStringLiteral("微信转账"),     QStringLiteral("财付通转账"),
    QStringLiteral("现金支付"),   QStringLiteral("淘宝店转账"),   QStringLiteral("手机银行转账"),
    QStringLiteral("QQ钱宝支付"), QStringLiteral("其他方式转账")};

// 文稿财务明细表.转账事由
inline const QStringList transfer_reasons = {
    QStringLiteral("版面费"), QStringLiteral("代写费"), QStringLiteral("代写代发费"), QStringLiteral("中介费"),
    QStringLiteral("转让费"), QStringLiteral("邮递费"), QStringLiteral("交通费"),     QStringLiteral("加班补贴费"),
    QStringLiteral("劳务费"), QStringLiteral("印刷费"), QStringLiteral("退款"),       QStringLiteral("员工提成"),
    QStringLiteral("其他费")};

// 期刊联系人信息表.诚信情况
inline const QStringList contact_integrity = {QStringLiteral("诚信待定"),   QStringLiteral("一星级诚信"),
                                              QStringLiteral("二星级诚信"), QStringLiteral("三星级诚信"),
                                              QStringLiteral("四星级诚信"), QStringLiteral("五星级诚信")};

// 下级代理信息表.诚信等级
inline const QStringList agent_integrity = {
    QStringLiteral("尚在考察"), QStringLiteral("一星诚信"), QStringLiteral("二星诚信"), QStringLiteral("三星诚信"),
    QStringLiteral("四星诚信"), QStringLiteral("五星诚信"), QStringLiteral("不诚信")};

// 代写计费类别表.对象类别
inline const QString fee_object_client = QStringLiteral("客户");
inline const QString fee_object_writer = QStringLiteral("写手");
inline const QStringList fee_object_kinds = {fee_object_client, fee_object_writer};

// 员工文稿提成规则表: 提成方式 and the 基数来源 shown with each (same order).
inline const QStringList commission_methods = {QStringLiteral("差价提成"), QStringLiteral("比例提成")};
inline const QStringList commission_bases = {QStringLiteral("期刊本级对代理价"), QStringLiteral("文稿总价")};

// 审稿结果: what the review dialogs write, and what the record editor offers.
inline const QStringList review_results_dialog = {QStringLiteral("审稿通过"), QStringLiteral("审稿不过"),
                                                  QStringLiteral("修改后复审")};
inline const QStringList review_results_editor = {QStringLiteral("审稿通过"), QStringLiteral("审稿不过，修改"),
                                                  QStringLiteral("审稿不过，退稿")};
} // namespace values
} // namespace manudesk
