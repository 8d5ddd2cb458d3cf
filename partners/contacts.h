#pragma once
// Journal contacts with their quotations, and the journals' payment accounts.

#include "engine/delete_plan.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "partners/records.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace manudesk {

class GridRows;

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
    QString name; // the name the entry shows beside the key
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
// A new contact under a new number (the proposal, or the next free one on a clash).
RecordSave add_contact(const QSqlDatabase &db, const QVariantMap &values);
// The editor's contact: a change is merged column by column (engine/edit_model.h);
// the name tells the contact from a later one given its number.
EditModel contact_edit_model();
inline const QString kContactGone = QStringLiteral("该联系人已被删除，未保存。");
// Deletes the contact with its quotations, in one transaction.
Outcome delete_contact(const QSqlDatabase &db, const QString &number);
// Told from a later contact of the number by the name; quotations go with it.
DeleteTable contact_delete_table();
bool load_contact_journals(const QSqlDatabase &db, const QString &number, GridRows *model);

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
bool load_quotation_grid(const QSqlDatabase &db, const QString &journal, GridRows *model);
Quotation load_quotation(const QSqlDatabase &db, int id);
// "联系人姓名*联系人编号" of every contact, by name.
QStringList contact_choices(const QSqlDatabase &db);
inline const QString kQuotationGone = QStringLiteral("该报价已被删除，未保存。");
struct QuotationSave : Outcome {
    bool conflict = false; // refused: a column the user changed was changed elsewhere too
    bool gone = false;     // refused: the quotation was deleted elsewhere
    Quotation stored;      // the quotation as stored now (saved, or refused by a conflict)
};
// Checks and writes; the message (also on success) is what the editor shows.
// A change merges with what is stored against `opened` (the quotation as the
// editor read it; without it every column counts as changed): only the
// columns the user changed are written; a quotation deleted meanwhile is
// refused.
QuotationSave save_quotation(const QSqlDatabase &db, const Quotation &q, bool adding,
                             const Quotation *opened = nullptr);
Outcome delete_quotation(const QSqlDatabase &db, int id);
// Keyed by its 报价ID, never handed out twice.
DeleteTable quotation_delete_table();

// --- payment accounts ---
inline const QString kAccountTable = QStringLiteral("期刊收款账户表");
const QStringList &account_edit_columns(); // 户名 … 备注
const QStringList &account_search_fields();
KeyResult propose_account_number(const QSqlDatabase &db, const QString &journal);
Fetched<QList<DirectoryEntry>> list_accounts(const QSqlDatabase &db, const QString &journal,
                                             const DirectorySearch &search);
Fetched<QVariantMap> load_account(const QSqlDatabase &db, const QString &number);
// A new account of `journal` under a new number. `journal_identity`: the
// 期刊ID read when the window opened (the journal must still be that one).
RecordSave add_account(const QSqlDatabase &db, const QString &journal, const QVariantMap &values,
                       const QVariant &journal_identity = {});
// The editor's account: a change is merged column by column; its journal and
// holder tell it from a later account given its number.
EditModel account_edit_model();
inline const QString kAccountGone = QStringLiteral("该账户已被删除，未保存。");
// Inside a change's transaction: the account's journal must still be the one
// the window opened (a save hook for EditModel::save).
EditDerive account_journal_check(const QSqlDatabase &db, const QString &journal, const QVariant &journal_identity);
Outcome delete_account(const QSqlDatabase &db, const QString &number);
// Told from a later account of the number by its 户名.
DeleteTable account_delete_table();
bool load_account_grid(const QSqlDatabase &db, const QString &journal, GridRows *model);

} // namespace manudesk
