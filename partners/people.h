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
// Adding: a new number, 操作员 the signed-in user. Changing: 操作员 from
// `values` for the administrator, kept for staff, who change only their own.
// `opened` is the author as the window loaded it (load_author): a change then
// writes only what differs from it, and refuses when the author is gone or
// another window changed one of those columns (or the name) meanwhile.
RecordSave save_author(const QSqlDatabase &db, const AppState &state, const QVariantMap &values,
                       const QByteArray &photo, bool adding, const QString &number, const QVariantMap &opened = {});
Outcome delete_author(const QSqlDatabase &db, const AppState &state, const QString &number);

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
// `opened` as for save_author.
RecordSave save_agent(const QSqlDatabase &db, const QVariantMap &values, const QByteArray &photo, bool adding,
                      const QString &number, const QVariantMap &opened = {});
Outcome delete_agent(const QSqlDatabase &db, const QString &number);

} // namespace manudesk
