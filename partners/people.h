#pragma once
// Authors (with the picker of the registration window) and agents.

#include "partners/contacts.h"

#include <QByteArray>
#include <QVariantMap>

namespace manudesk {

struct AppState;

// --- authors ---
inline const QString kAuthorTable = QStringLiteral("作者信息表");
// The text columns the editor writes besides 编号, 出生日期, 操作员 and 照片.
const QStringList &author_text_columns();
const QStringList &author_search_items();
const QStringList &author_sort_fields();
KeyResult propose_author_number(const QSqlDatabase &db);
// Staff see only the authors whose 操作员 is their own number; the
// administrator (by number) sees all.
Fetched<QList<DirectoryEntry>> list_authors(const QSqlDatabase &db, const AppState &state,
                                            const DirectorySearch &search);
// Every column of an author the user may see; empty otherwise.
Fetched<QVariantMap> load_author(const QSqlDatabase &db, const QString &number, const AppState &state);
// The stored form of a typed birth date: empty gives 1980-1-1, a non-date NULL.
QVariant author_birth_date(const QSqlDatabase &db, const QString &text);
// A new author under a new number; 操作员 is the signed-in user.
RecordSave add_author(const QSqlDatabase &db, const AppState &state, const QVariantMap &values,
                      const QByteArray &photo);
// The columns the editor changes: the texts, 出生日期, 操作员 and 照片.
QStringList author_edit_columns();
// The editor's author: a change is merged column by column (engine/edit_model.h);
// the name tells the author from a later one given the number, and for staff,
// who change only their own authors, the owner too.
EditModel author_edit_model(const AppState &state);
// Inside a change's transaction: staff never hand an author to another.
EditDerive author_owner_check(const AppState &state);
// A staff member's delete of an author he does not keep is refused.
Outcome delete_author(const QSqlDatabase &db, const AppState &state, const QString &number);
// Told from a later author of the number by the name.
DeleteTable author_delete_table(const AppState &state);

// --- author picker ---
struct PickedAuthor {
    QString number;
    QString name;
    QString unit;     // 工作单位
    QString address;  // 通联地址
    QString postcode; // 邮政编码
    QString mobile;   // 手机1
};
Fetched<QList<DirectoryEntry>> authors_named(const QSqlDatabase &db, const QString &name);
PickedAuthor read_picked_author(const QSqlDatabase &db, const QString &number);
// The picked author as the columns a registration form fills from.
QVariantMap picked_author_columns(const PickedAuthor &author);

// --- agents ---
inline const QString kAgentTable = QStringLiteral("下级代理信息表");
const QStringList &agent_edit_columns(); // the 14 columns after 编号
const QStringList &agent_search_fields();
const QStringList &agent_sort_fields();
const QStringList &agent_trust_values();
KeyResult propose_agent_number(const QSqlDatabase &db);
Fetched<QList<DirectoryEntry>> list_agents(const QSqlDatabase &db, const DirectorySearch &search);
Fetched<QVariantMap> load_agent(const QSqlDatabase &db, const QString &number);
// A new agent under a new number.
RecordSave add_agent(const QSqlDatabase &db, const QVariantMap &values, const QByteArray &photo);
// The editor's agent: merged column by column; the name tells the agent from
// a later one given the number.
EditModel agent_edit_model();
Outcome delete_agent(const QSqlDatabase &db, const QString &number);
// Told from a later agent of the number by the name.
DeleteTable agent_delete_table();

} // namespace manudesk
