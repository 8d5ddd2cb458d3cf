/*
 * Keeps the connection settings enciphered in an ini file and opens the shared database
 * connection. Reading and writing use the same password and cipher constant, so the two must
 * change together. connect_database wraps SharedDatabase::open with checks for SQLite files, and
 * reconnect_database goes through it again with the parameters SharedDatabase holds.
 */
#include "connection.h"

#include "schema.h"
#include "secrets.h"
#include "settings.h"

#include <QFileInfo>

namespace manudesk {

namespace {
QString decipher(const IniFile &ini, const QString &key)
{
    return decipher_or_empty(ini.value(kDatabaseSection, key), config_cipher_password(),
                             kCipherSysdata);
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
    // Any kind other than the embedded one, an empty text included, is read as SQL Server.
    const QString kind = decipher(ini, kDatabaseKindKey);
    const QString server = decipher(ini, kServerAddressKey);
    if (kind == kKindEmbedded) {
        p.kind = DatabaseKind::Sqlite;
        // The server address entry doubles as the file path for an embedded database.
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
    // An embedded database writes empty texts here, so the user and password of an earlier SQL
    // Server setup do not stay in the file.
    ini.set_value(kDatabaseSection, kDatabaseUserKey,
                  encipher_text(embedded ? QString() : p.user, pw, kCipherSysdata));
    ini.set_value(kDatabaseSection, kDatabasePasswordKey,
                  encipher_text(embedded ? QString() : p.password, pw, kCipherSysdata));
    return ini.save(true);
}

bool connect_database(const ConnectionParams &params, QString *error)
{
    if (params.kind == DatabaseKind::Sqlite) {
        // Opening a missing file would leave an empty database behind.
        if (params.sqlite_path.isEmpty() || !QFileInfo(params.sqlite_path).isFile()) {
            // A refused file also drops the connection that was open before, so the caller is left
            // without one.
            SharedDatabase::close();
            if (error)
                *error = QStringLiteral("数据库文件不存在。");
            return false;
        }
    }
    if (!SharedDatabase::open(params, error))
        return false;
    // The test queries the database and so can only run once it is open; a file that fails it is
    // closed again.
    if (params.kind == DatabaseKind::Sqlite && !looks_like_manudesk_database(SharedDatabase::db())) {
        SharedDatabase::close();
        if (error)
            *error = QStringLiteral("该文件不是本系统的数据库。");
        return false;
    }
    return true;
}

QString toggle_sqlexpress(const QString &server)
{
    if (!server.contains(QLatin1String("SQLEXPRESS"), Qt::CaseSensitive))
        return server + kSqlExpressSuffix;
    // Cuts by length, which relies on the suffix standing at the end of the name.
    return server.left(server.size() - kSqlExpressSuffix.size());
}

bool connect_with_retry(ConnectionParams *params, const Connector &connect)
{
    if (connect(*params))
        return true;
    if (params->kind != DatabaseKind::SqlServer)
        return false;
    // Changes the caller's parameters: after a successful second try they hold the server name
    // that worked, and after a failed one the toggled name stays. SQLite never gets here, as its
    // path has no such second form.
    params->server = toggle_sqlexpress(params->server);
    return connect(*params);
}

bool reconnect_database()
{
    // The parameters are read after the close, so SharedDatabase has to keep them across it.
    SharedDatabase::close();
    return connect_database(SharedDatabase::params());
}

} // namespace manudesk
