#pragma once
// Connecting the shared database: the stored connection values, the
// connect call, the instance-suffix retry and the reconnect command.

#include "engine/db.h"
#include "engine/outcome.h"

#include <QString>
#include <functional>

namespace manudesk {

// ini/sysdata.ini, section 数据库信息.
inline const QString kDatabaseSection = QStringLiteral("数据库信息");
inline const QString kServerAddressKey = QStringLiteral("服务器地址");
inline const QString kDatabaseUserKey = QStringLiteral("数据库用户名");
inline const QString kDatabasePasswordKey = QStringLiteral("数据库密码");
// Which kind of database the values are for; the embedded file keeps its
// path under 服务器地址.
inline const QString kDatabaseKindKey = QStringLiteral("数据库类型");
inline const QString kKindEmbedded = QStringLiteral("嵌入式数据库");
inline const QString kKindSqlServer = QStringLiteral("SQL Server");

inline const QString kSqlExpressSuffix = QStringLiteral("\\SQLEXPRESS");

// True when ini/sysdata.ini exists (a connection was stored before).
bool stored_connection_exists();
// The stored values, deciphered. A missing kind means SQL Server (the
// section then holds only the three server values).
ConnectionParams read_stored_connection();
// Stores the values that connected, enciphered, in an owner-only file.
bool write_stored_connection(const ConnectionParams &params);

// Opens the shared connection. Shows nothing; the message says why not, a
// refusal when trying another address cannot help.
// An embedded file must exist and hold our tables; it is checked before
// anything is written to it, and a missing or foreign file is left as it is.
Outcome connect_database(const ConnectionParams &params);

// The address tried after a failed attempt: "\SQLEXPRESS" appended when the
// host does not contain "SQLEXPRESS" (case-sensitive), else its last 11
// characters removed. In "host,port" only the host part changes.
QString toggle_sqlexpress(const QString &server);

using Connector = std::function<bool(const ConnectionParams &)>;
// A connect that says why it failed: refused (the server answered and said
// no, or the values cannot be sent) or failed (the server was not reached).
using ReasonedConnector = std::function<Outcome(const ConnectionParams &)>;
// `connect` as a reasoned one: false is an unreached server, without words.
ReasonedConnector with_reasons(const Connector &connect);

// One attempt, and for SQL Server a second one with the toggled address.
// `params` receives the values that connected (or those of the last try).
bool connect_with_retry(ConnectionParams *params, const Connector &connect);
// The same with reasons: after any failure the other address is tried; when
// both fail the message keeps the first reason, the retry's after it.
Outcome connect_with_retry(ConnectionParams *params, const ReasonedConnector &connect);

// The attempt of the start-up and the connection dialog: `connect`, and with
// `retry` connect_with_retry. A SQL Server login can last its whole time-out,
// twice with the retry, so it runs on a worker thread while this thread keeps
// processing events; the shared connection it opened belongs to this thread
// when the call returns. Meanwhile the caller's windows must leave the shared
// connection alone (the dialog is disabled). An embedded file opens at once.
bool attempt_connection(ConnectionParams *params, const Connector &connect, bool retry);
Outcome attempt_connection(ConnectionParams *params, const ReasonedConnector &connect, bool retry);

// The reconnect command: closes and reopens the shared connection with the
// values it was opened with.
bool reconnect_database();

} // namespace manudesk
