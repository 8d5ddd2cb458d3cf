#pragma once
// Journal contacts with their quotations, and the journals' payment accounts.

#include "core/keys.h"
#include "partners/records.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace manudesk {

class ListModel;

// A directory search: the field and sort column must be items the window offers.
struct DirectorySearch {
    bool active = false;
    QString field;
    QString word; // as typed; bound as a parameter
    QString sort;
};

// An entry of a directory list: key and shown text.
struct DirectoryEntry {
    QString key;
    QString text;
};

// The rows of a directory query (key, name, then any further columns) as
// entries shown "key<separator>name"; `keep`, when given, passes over a row.
Fetched<QList<DirectoryEntry>> directory_entries(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                                                 QChar separator, const std::function<bool(const Sql &)> &keep = {});

// --- contacts ---
inline const QString kContactTable = QStringLiteral("期刊联系人信息表");
const QStringList &contact_edit_columns(); // the twelve columns the editor writes
const QStringList &contact_search_fields();
const QStringList &contact_sort_fields();
const QStringList &trust_values();
KeyResult propose_contact_number(const QSqlDatabase &db);
Fetched<QList<DirectoryEntry>> list_contacts(const QSqlDatabase &db, const DirectorySearch &search);
Fetched<QVariantMap> load_contact(const QSqlDatabase &db, const QString &number);
// Adding takes a new number (the proposal, or the next free one on a clash).
RecordSave save_contact(const QSqlDatabase &db, const QVariantMap &values, bool adding, const QString &number);
// Deletes the contact with its quotations, in one transaction.
Outcome delete_contact(const QSqlDatabase &db, const QString &number);
bool load_contact_journals(const QSqlDatabase &db, const QString &number, ListModel *model);

// --- quotations ---
struct Quotation {
    int id = 0;
    QString journal;
    QString contact_number;
    QString contact_name;
    QString basis;             // 计价标准
    QString price_text;        // 合作价格 as typed
    QString requirements;      // 有关要求
    QString note;              // 备注
    QVariant journal_identity; // 期刊ID read when the window opened
};
bool load_quotation_grid(const QSqlDatabase &db, const QString &journal, ListModel *model);
Quotation load_quotation(const QSqlDatabase &db, int id);
// "联系人姓名*联系人编号" of every contact, by name.
QStringList contact_choices(const QSqlDatabase &db);
// Checks and writes; the message (also on success) is what the editor shows.
Outcome save_quotation(const QSqlDatabase &db, const Quotation &q, bool adding);
Outcome delete_quotation(const QSqlDatabase &db, int id);

// --- payment accounts ---
inline const QString kAccountTable = QStringLiteral("期刊收款账户表");
const QStringList &account_edit_columns(); // 户名 … 备注
const QStringList &account_search_fields();
KeyResult propose_account_number(const QSqlDatabase &db, const QString &journal);
Fetched<QList<DirectoryEntry>> list_accounts(const QSqlDatabase &db, const QString &journal,
                                             const DirectorySearch &search);
Fetched<QVariantMap> load_account(const QSqlDatabase &db, const QString &number);
// `journal_identity`: the 期刊ID read when the window opened.
RecordSave save_account(const QSqlDatabase &db, const QString &journal, const QVariantMap &values, bool adding,
                        const QString &number, const QVariant &journal_identity = {});
Outcome delete_account(const QSqlDatabase &db, const QString &number);
bool load_account_grid(const QSqlDatabase &db, const QString &journal, ListModel *model);

} // namespace manudesk
