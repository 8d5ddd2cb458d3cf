/*
 * Keeps the connection values enciphered in an ini file and opens the shared connection with them.
 * attempt_connection makes one try or goes through connect_with_retry, directly for an embedded
 * file and on a worker thread for SQL Server. The overloads taking a bool connector wrap it with
 * with_reasons and drop the message. A retry changes the caller's params in place, so afterwards
 * they hold the address tried last.
 */
#include "engine/connection.h"

#include "engine/secrets.h"
#include "engine/settings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace manudesk {

namespace {
QString decipher(const IniFile &ini, const QString &key)
{
    // Password and cipher constant must match those in write_stored_connection, or stored values
    // no longer decipher.
    return decipher_or_empty(ini.value(kDatabaseSection, key), config_cipher_password(), kCipherSysdata);
}
} // namespace

bool stored_connection_exists()
{
    return QFileInfo::exists(settings_path(kSysdataIni));
}

ConnectionParams read_stored_connection()
{
    IniFile ini(settings_path(kSysdataIni));
    ConnectionParams p;
    const QString kind = decipher(ini, kDatabaseKindKey);
    const QString server = decipher(ini, kServerAddressKey);
    // Only the exact embedded text selects SQLite, whose path sits under the server key; any other
    // kind text is taken as SQL Server.
    if (kind == kKindEmbedded) {
        p.kind = DatabaseKind::Sqlite;
        p.sqlite_path = server;
    } else {
        p.kind = DatabaseKind::SqlServer;
        p.server = server;
        p.user = decipher(ini, kDatabaseUserKey);
        p.password = decipher(ini, kDatabasePasswordKey);
    }
    return p;
}

bool write_stored_connection(const ConnectionParams &p)
{
    IniFile ini(settings_path(kSysdataIni));
    const QString pw = config_cipher_password();
    const bool embedded = p.kind == DatabaseKind::Sqlite;
    ini.set_value(kDatabaseSection, kDatabaseKindKey,
                  encipher_text(embedded ? kKindEmbedded : kKindSqlServer, pw, kCipherSysdata));
    ini.set_value(kDatabaseSection, kServerAddressKey,
                  encipher_text(embedded ? p.sqlite_path : p.server, pw, kCipherSysdata));
    // An embedded database has no login, so empty texts replace the user and password of an
    // earlier SQL Server connection.
    ini.set_value(kDatabaseSection, kDatabaseUserKey, encipher_text(embedded ? QString() : p.user, pw, kCipherSysdata));
    ini.set_value(kDatabaseSection, kDatabasePasswordKey,
                  encipher_text(embedded ? QString() : p.password, pw, kCipherSysdata));
    return ini.save(true);
}

Outcome connect_database(const ConnectionParams &params)
{
    // The shared connection checks an embedded file before it opens it.
    QString error;
    // Set only when a SQL Server could not be reached; a rejected login, an unsuitable code page
    // or a bad embedded file leaves it false and becomes a refusal.
    bool unreachable = false;
    if (!SharedDatabase::open(params, &error, &unreachable))
        return unreachable ? Outcome::failure(error) : Outcome::refused(error);
    return Outcome::success();
}

QString toggle_sqlexpress(const QString &server)
{
    // "host,port": the instance belongs to the host, never to the port.
    const int comma = server.lastIndexOf(QLatin1Char(','));
    // "srv,1433" splits into "srv" and ",1433", giving "srv\SQLEXPRESS,1433"; the port part keeps
    // its comma.
    const QString host = comma > 0 ? server.left(comma) : server;
    const QString port = comma > 0 ? server.mid(comma) : QString();
    if (!host.contains(QLatin1String("SQLEXPRESS"), Qt::CaseSensitive))
        return host + kSqlExpressSuffix + port;
    return host.left(host.size() - kSqlExpressSuffix.size()) + port;
}

ReasonedConnector with_reasons(const Connector &connect)
{
    // Captured by copy, because the returned function may outlive the argument.
    return
        [connect](const ConnectionParams &p) { return connect(p) ? Outcome::success() : Outcome::failure(QString()); };
}

bool connect_with_retry(ConnectionParams *params, const Connector &connect)
{
    return connect_with_retry(params, with_reasons(connect)).ok;
}

Outcome connect_with_retry(ConnectionParams *params, const ReasonedConnector &connect)
{
    const Outcome first = connect(*params);
    if (first || params->kind != DatabaseKind::SqlServer)
        return first;
    // Every failure is tried again: a default instance that refuses the
    // login may stand beside an Express instance that takes it.
    params->server = toggle_sqlexpress(params->server);
    const Outcome second = connect(*params);
    // Without a first reason, as with a wrapped bool connector, there is nothing to combine.
    if (second || first.message.isEmpty())
        return second;
    // The first reason is the one about the address as typed.
    Outcome both = first;
    both.message += QLatin1Char('\n');
    // An absent or identical second reason is not repeated; only the address tried is named.
    both.message += second.message.isEmpty() || second.message == first.message
                      ? QStringLiteral("以“%1”重试也未能连接。").arg(params->server)
                      : QStringLiteral("以“%1”重试：%2").arg(params->server, second.message);
    return both;
}

bool attempt_connection(ConnectionParams *params, const Connector &connect, bool retry)
{
    return attempt_connection(params, with_reasons(connect), retry).ok;
}

Outcome attempt_connection(ConnectionParams *params, const ReasonedConnector &connect, bool retry)
{
    // For SQL Server this runs on the worker, so the connector must not touch widgets.
    auto run = [params, &connect, retry] { return retry ? connect_with_retry(params, connect) : connect(*params); };
    if (params->kind != DatabaseKind::SqlServer)
        return run();

    // The worker makes the shared connection afresh; one of this thread's
    // would not be its to reopen.
    SharedDatabase::release();
    // Taken here because inside the worker currentThread() would name the worker itself.
    QThread *const caller = QThread::currentThread();
    Outcome ok;
    QEventLoop loop;
    // The handover runs in the worker, since a driver can only be moved away by the thread it
    // belongs to.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ok = run();
        hand_over_connection(SharedDatabase::kName, caller);
    }));
    // Connected before the start so the signal cannot be missed; the quit is queued to this thread
    // and waits for exec().
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop also ends when the program quits; the worker still uses our locals.
    worker->wait();
    return ok;
}

bool reconnect_database()
{
    // params() holds the values of the last open, even a failed one. This path has no retry and
    // blocks the calling thread.
    SharedDatabase::close();
    return connect_database(SharedDatabase::params()).ok;
}

} // namespace manudesk
