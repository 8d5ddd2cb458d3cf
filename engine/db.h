#pragma once
// Database layer: the shared connection, the two dialects, parameter-bound
// statements, transactions and error texts for the user.

#include "engine/outcome.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QThread;
struct sqlite3;

namespace manudesk {

enum class DatabaseKind { Sqlite, SqlServer };

// Column kinds of the schema.
enum class ColumnKind { Text, Amount, Number, Integer, DateTime, Boolean, Picture, Identity };

// The few statements and bindings that differ between the two engines.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual DatabaseKind kind() const = 0;

    // `select` starts with "SELECT "; returns it limited to its first row.
    virtual QString first_row(const QString &select) const = 0;
    // SQL type of a column kind; `long_text` asks for an unbounded text.
    virtual QString column_type(ColumnKind kind, bool long_text = false) const = 0;
    // Full column definition of an identity column.
    virtual QString identity_definition(const QString &column) const = 0;
    // A date-time value as it is bound into a statement (NULL when invalid).
    virtual QVariant bind_date(const QDateTime &value) const = 0;
    // True when the error is a violated UNIQUE index or key.
    virtual bool is_unique_violation(const QSqlError &error) const = 0;
};

const Dialect &dialect_for(DatabaseKind kind);
// Dialect of an open connection, from its driver name.
const Dialect &dialect_of(const QSqlDatabase &db);

// DATETIME on SQL Server starts in 1753; dates are read and checked from there on.
inline constexpr int kEarliestStoredYear = 1753;

// Reads a stored date (SQLite text or SQL Server DATETIME) back; invalid when NULL.
QDateTime read_date(const QVariant &value);
// The normalised text form dates are stored in on SQLite.
inline constexpr const char *kStoredDateFormat = "yyyy-MM-dd HH:mm:ss";

// Where and how to connect.
struct ConnectionParams {
    DatabaseKind kind = DatabaseKind::Sqlite;
    QString sqlite_path; // embedded database file
    QString server;      // SQL Server address, may end in \SQLEXPRESS or ",port"
    QString user;
    QString password;
    QString database = QStringLiteral("velderdb_test");
    QString odbc_driver; // empty: the FreeTDS driver installed on this machine
    // False only for the restore's session on "master", whose collation is
    // the server's: its one text, the backup path, is checked on its own.
    bool check_code_page = true;
    int login_timeout_seconds = 8;
    int busy_timeout_ms = 10000;
};

// ODBC connection-string value quoting as FreeTDS reads it: {value} taken
// verbatim up to the first "}" that a ";" or the end follows. A value with
// "};" in it cannot be carried (see odbc_value_refusal).
QString odbc_quote(const QString &value);
// Why a connection value cannot go into the connection string; empty when it can.
// `label` names the box in the message.
QString odbc_value_refusal(const QString &label, const QString &value);
// Every connection value checked; empty when all can be carried.
QString sqlserver_params_refusal(const ConnectionParams &params);
// Collations a new catalog is made with: GBK, or UTF-8 (SQL Server 2019 and later).
inline constexpr const char *kSqlServerCollation = "Chinese_PRC_CI_AS";
inline constexpr const char *kSqlServerUtf8Collation = "Chinese_PRC_90_CI_AS_SC_UTF8";
// The refusal for a catalog whose code page holds no Chinese; empty for 936 and 65001.
QString sqlserver_code_page_refusal(int code_page);
// Code page of the catalog behind an open SQL Server connection (0 for SQLite
// and before the check at connect).
int sqlserver_code_page(const QSqlDatabase &db);
// Tests: the connection's writes obey the storage rules of a SQL Server
// catalog of `code_page` (936: GBK) also on SQLite: text lengths, characters,
// date range. 0 ends it.
void pretend_sqlserver_catalog(const QString &connection_name, int code_page);
// The code page whose rules the connection's writes obey: the catalog's on
// SQL Server, a pretended one, else 0 (SQLite stores every text).
int storage_code_page(const QSqlDatabase &db);
// The first character of `text` that a catalog of `code_page` does not give
// back as sent; empty when all fit. FreeTDS sends a code page 936 catalog
// GB18030 bytes, so 936 keeps only what GBK and GB18030 write alike ("€" not).
QString first_unstorable_char(const QString &text, int code_page);
// Message for a text the catalog cannot hold; names the box when `label` is given.
QString unstorable_text_message(const QString &text, const QString &character, const QString &label = {});
// How long a statement on SQL Server waits for another client's lock.
inline constexpr int kSqlServerLockTimeoutMs = 20000;
// The full ODBC connection string for a SQL Server connection through FreeTDS.
QString sqlserver_connection_string(const ConnectionParams &params);

// Opens (or reopens) a named connection. Returns false with a user text in *error.
// A missing SQLite file is created (scratch and new databases). *unreachable
// is set when the server could not be reached at all (worth another address);
// a server that answered and said no (login, collation) or a driver that
// cannot load leaves it false.
bool open_connection(const QString &connection_name, const ConnectionParams &params, QString *error = nullptr,
                     bool *unreachable = nullptr);

// Opens an embedded file on `connection_name` exactly as the program uses
// it and proves it usable: the file carries the SQLite header and no other
// program's id (looked at before SQLite touches it), one real read finds
// every table of the schema and, when `writable`, a write in a transaction
// that is rolled back succeeds. Refused, the connection is left closed and
// the message says why ("数据库文件（或所在文件夹）不可写入：<path>").
Outcome open_embedded_checked(const QString &connection_name, const ConnectionParams &params, bool writable = true);

// The engine's handle of an open SQLite connection; nullptr for any other.
sqlite3 *sqlite_handle(const QSqlDatabase &db);

// Before a new embedded database is made at `path`: its folder can be made
// and written to (a probe file is made and removed again).
Outcome check_new_database_place(const QString &path);

// Creates an empty file readable and writable by its owner only (0600);
// SQLite gives the -wal and -shm files beside a database its mode. False
// when the file exists or cannot be made; *error says why.
bool create_owner_only_file(const QString &path, QString *error = nullptr);

// True for the filesystem type (statfs f_type) of a network share: NFS,
// SMB, CIFS, SMB2.
bool is_network_filesystem_type(qint64 magic);
// True when the folder of `path` lies on a network share (Linux statfs).
bool on_network_filesystem(const QString &path);
// The warning for an embedded file on a network share, empty otherwise: its
// write-ahead log works only for clients on one computer.
QString network_folder_warning(const ConnectionParams &params);

// Gives a connection that the calling thread opened to `target`. Qt ties a
// connection to the thread of its driver; a login done on a worker thread is
// used by the GUI thread afterwards. False when there is nothing to give.
bool hand_over_connection(const QString &connection_name, QThread *target);

// A NULL of a column kind, typed as the driver must bind it (an untyped NULL
// reaches SQL Server as VARBINARY, which no number, date or bit column takes).
QVariant null_for(ColumnKind kind, const QSqlDatabase &db);

// The process-wide shared connection (named "shared").
class SharedDatabase {
public:
    static inline const QString kName = QStringLiteral("shared");

    // An embedded file is opened only when open_embedded_checked accepts
    // it, and never created: a missing, foreign or unwritable file leaves it
    // closed.
    static bool open(const ConnectionParams &params, QString *error = nullptr, bool *unreachable = nullptr);
    static void close();
    // Closes and unregisters the connection, so that another thread can
    // make it afresh (see hand_over_connection).
    static void release();
    static QSqlDatabase db();
    static const ConnectionParams &params();
    static bool is_open();
    // The connection guard: reopens a closed (or dropped) connection with
    // the checks of a first connection; otherwise it stays closed (lost).
    static bool ensure_open(QString *error = nullptr);
    // Records a failed statement; a connection error marks the connection closed.
    static void note_error(const QSqlError &error);
    static bool marked_closed();

private:
    static ConnectionParams params_;
    static bool marked_closed_;
};

// True when a failed statement means the connection itself is gone.
bool is_connection_lost(const QSqlError &error);
// After a statement of a unit failed: true while the server still holds the
// unit's transaction. A deadlock victim (1205) and some other failures roll
// the whole transaction back on the server; the statements after it would
// then commit one by one, so the unit must end there.
bool unit_transaction_alive(const QSqlDatabase &db, const QSqlError &failure = {});
// A text for a message box, for a failed statement. SQL Server's reasons a
// user meets (duplicate key, lock time-out, deadlock, text too long, date out
// of range) are said in Chinese with the server's text after it.
QString user_error_text(const QSqlError &error);
// The error of a failed statement with the native code of every diagnostic
// record of the server's reply, joined by ";" (Qt keeps only the last one,
// and a duplicate key is followed by "the statement has been terminated").
QSqlError with_all_server_codes(const QSqlError &error, const QSqlQuery &query);
// The server's native error numbers an error carries.
QList<int> server_error_codes(const QSqlError &error);
// SQLite's English reason ("unable to open database file", "attempt to write
// a readonly database", ...) in Chinese, the original after it in brackets;
// any other text comes back as it is.
QString sqlite_text_for_user(const QString &text);

// The refusal for a box's text that the connection's catalog cannot hold; empty when it fits.
QString unstorable_text_refusal(const QString &label, const QString &text,
                                const QSqlDatabase &db = SharedDatabase::db());

// A statement with every value bound as a parameter ("?" placeholders).
//
// SQL Server through FreeTDS serves one active statement per connection: a
// query whose rows are not all read blocks the next statement. A query counts
// as open until next() returns false, finish() is called or it is destroyed;
// debug builds stop when a statement starts beside an open query.
class Sql {
public:
    explicit Sql(const QSqlDatabase &db = SharedDatabase::db());
    ~Sql();
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;

    // Prepares and runs; false on failure (error() / error_text() tell why).
    bool exec(const QString &sql, const QVariantList &params = {});
    // A statement run many times: prepared once, then run with each set of values.
    bool prepare(const QString &sql);
    bool run(const QVariantList &params = {});
    bool next();
    // Ends the result set; values read so far stay in the caller's copies.
    void finish();
    QVariant value(int index) const { return query_.value(index); }
    QVariant value(const QString &column) const { return query_.value(column); }
    int rows_affected() const { return query_.numRowsAffected(); }
    QSqlError error() const { return error_; }
    QString error_text() const { return user_error_text(error_); }
    QSqlQuery &query() { return query_; }
    const QSqlDatabase &database() const { return db_; }

private:
    void release();

    QSqlDatabase db_;
    QSqlQuery query_;
    QSqlError error_;
    QString sql_;
    QString prepared_;
    bool open_ = false;
};

// Debug check that no query on the connection is still open before `what`
// (a statement or a transaction step) runs on it.
void check_no_open_query(const QSqlDatabase &db, const QString &what);

// Runs one statement; convenience for writes. Returns false and fills *error.
bool exec_sql(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
// The first column of the first row, or an invalid QVariant when there is none.
QVariant query_scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {}, bool *ok = nullptr,
                      QString *error = nullptr);

// Square-bracket quoting of a table or column name that is already known
// to be one of ours (see the schema registry whitelist).
QString quote_identifier(const QString &name);

// A unit of work. Nested transactions on one connection join the outermost one;
// an inner scope left without commit() dooms the whole unit. While a unit
// that failed to begin (or is doomed) is open, every statement on its
// connection fails and no inner scope begins.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db = SharedDatabase::db());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool started() const { return started_; }
    // Why the unit did not begin (empty when it did).
    QString begin_error() const { return begin_error_; }
    // Commits (outermost) or marks this scope done; false when the unit failed.
    bool commit(QString *error = nullptr);
    void rollback();

private:
    QSqlDatabase db_;
    bool started_ = false;
    bool outermost_ = false;
    bool finished_ = false;
    bool manual_ = false;
    QString begin_error_;
};

} // namespace manudesk
