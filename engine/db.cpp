#include "engine/db.h"

#include "engine/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QtEndian>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <iconv.h>
#include <iterator>

#include <sql.h>
#include <sqlext.h>

namespace manudesk {

namespace {

class SqliteDialect final : public Dialect {
public:
    DatabaseKind kind() const override { return DatabaseKind::Sqlite; }
    QString first_row(const QString &select) const override { return select + QStringLiteral(" LIMIT 1"); }
    QString column_type(ColumnKind kind, bool) const override
    {
        switch (kind) {
        case ColumnKind::Text:
        case ColumnKind::DateTime:
            return QStringLiteral("TEXT");
        case ColumnKind::Amount:
        case ColumnKind::Number:
            return QStringLiteral("REAL");
        case ColumnKind::Integer:
        case ColumnKind::Boolean:
        case ColumnKind::Identity:
            return QStringLiteral("INTEGER");
        case ColumnKind::Picture:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }
    QString identity_definition(const QString &column) const override
    {
        return quote_identifier(column) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QVariant bind_date(const QDateTime &value) const override
    {
        if (!value.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return value.toString(QString::fromLatin1(kStoredDateFormat));
    }
    bool is_unique_violation(const QSqlError &error) const override
    {
        // SQLITE_CONSTRAINT_UNIQUE (2067) and SQLITE_CONSTRAINT_PRIMARYKEY (1555).
        const QString code = error.nativeErrorCode();
        return code == QLatin1String("2067") || code == QLatin1String("1555")
            || error.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
    }
};

class SqlServerDialect final : public Dialect {
public:
    DatabaseKind kind() const override { return DatabaseKind::SqlServer; }
    QString first_row(const QString &select) const override
    {
        QString s = select.trimmed();
        if (s.startsWith(QLatin1String("SELECT DISTINCT "), Qt::CaseInsensitive))
            return QStringLiteral("SELECT DISTINCT TOP 1 ") + s.mid(16);
        if (s.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive))
            return QStringLiteral("SELECT TOP 1 ") + s.mid(7);
        return s;
    }
    QString column_type(ColumnKind kind, bool long_text) const override
    {
        switch (kind) {
        case ColumnKind::Text:
            return long_text ? QStringLiteral("NVARCHAR(MAX)") : QStringLiteral("NVARCHAR(255)");
        case ColumnKind::DateTime:
            return QStringLiteral("DATETIME");
        case ColumnKind::Amount:
        case ColumnKind::Number:
            return QStringLiteral("FLOAT");
        case ColumnKind::Integer:
        case ColumnKind::Identity:
            return QStringLiteral("INT");
        case ColumnKind::Boolean:
            return QStringLiteral("BIT");
        case ColumnKind::Picture:
            return QStringLiteral("VARBINARY(MAX)");
        }
        return QStringLiteral("NVARCHAR(255)");
    }
    QString identity_definition(const QString &column) const override
    {
        return quote_identifier(column) + QStringLiteral(" INT IDENTITY(1,1) NOT NULL PRIMARY KEY");
    }
    QVariant bind_date(const QDateTime &value) const override
    {
        if (!value.isValid())
            return QVariant(QMetaType::fromType<QDateTime>());
        // DATETIME has no time zone; bind the local wall-clock value.
        QDateTime local = value;
        local.setTimeSpec(Qt::LocalTime);
        return local;
    }
    bool is_unique_violation(const QSqlError &error) const override
    {
        // 2601: duplicate key in a unique index; 2627: in a unique or primary
        // key constraint; anywhere in the reply (3621 follows them). The texts
        // are the us_english ones the connection asks for.
        const QList<int> codes = server_error_codes(error);
        const QString text = error.databaseText();
        return codes.contains(2601) || codes.contains(2627)
            || text.contains(QLatin1String("Cannot insert duplicate key"))
            || text.contains(QLatin1String("Violation of UNIQUE KEY constraint"))
            || text.contains(QLatin1String("Violation of PRIMARY KEY constraint"));
    }
};

const SqliteDialect g_sqlite;
const SqlServerDialect g_sqlserver;

// Nesting depth of open transactions per connection name.
QMutex g_tx_mutex;
QHash<QString, int> g_tx_depth;
QHash<QString, bool> g_tx_doomed;
// Transactions alive on a connection that did not begin: while one is, every
// statement on that connection is refused (it would commit on its own).
QHash<QString, int> g_tx_unstarted;

const QString kUnitFailed = QStringLiteral("事务未能开始或已失败，该语句未执行。");

// True while the connection's open unit of work did not begin or is doomed.
bool unit_refuses(const QString &name)
{
    QMutexLocker lock(&g_tx_mutex);
    if (g_tx_unstarted.value(name) > 0)
        return true;
    return g_tx_depth.value(name) > 0 && g_tx_doomed.value(name);
}

QString default_odbc_driver()
{
    // Debian's tdsodbc puts the driver here; naming the file works without
    // a registered driver entry in odbcinst.ini.
    const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/odbc/libtdsodbc.so"),
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return c;
    return QStringLiteral("FreeTDS");
}

} // namespace

const Dialect &dialect_for(DatabaseKind kind)
{
    if (kind == DatabaseKind::SqlServer)
        return g_sqlserver;
    return g_sqlite;
}

const Dialect &dialect_of(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QODBC") ? dialect_for(DatabaseKind::SqlServer)
                                                     : dialect_for(DatabaseKind::Sqlite);
}

QDateTime read_date(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // The stored form by hand: the format parser costs tens of microseconds a
    // call, and a list page reads a date per row.
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')
        && text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':')) {
        auto num = [&text](int pos, int len) {
            int v = 0;
            for (int i = pos; i < pos + len; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const int y = num(0, 4), mo = num(5, 2), da = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
        if (y >= 0 && mo >= 0 && da >= 0 && h >= 0 && mi >= 0 && se >= 0) {
            const QDate d(y, mo, da);
            const QTime t(h, mi, se);
            if (d.isValid() && t.isValid())
                return QDateTime(d, t);
        }
    }
    QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(kStoredDateFormat));
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return d.startOfDay();
    // Unpadded date texts ("2024-3-5", "2024-3-5 9:7:0").
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList ymd = parts.value(0).split(QLatin1Char('-'));
    if (ymd.size() == 3) {
        const QDate date(ymd[0].toInt(), ymd[1].toInt(), ymd[2].toInt());
        if (date.isValid()) {
            QTime time(0, 0);
            if (parts.size() > 1) {
                const QStringList hms = parts[1].split(QLatin1Char(':'));
                time = QTime(hms.value(0).toInt(), hms.value(1).toInt(), hms.value(2).toInt());
                if (!time.isValid())
                    time = QTime(0, 0);
            }
            return QDateTime(date, time);
        }
    }
    return {};
}

QVariant null_for(ColumnKind kind, const QSqlDatabase &db)
{
    switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Number:
        return QVariant(QMetaType::fromType<double>());
    case ColumnKind::Integer:
    case ColumnKind::Identity:
        return QVariant(QMetaType::fromType<int>());
    case ColumnKind::Boolean:
        return QVariant(QMetaType::fromType<bool>());
    case ColumnKind::DateTime:
        return dialect_of(db).bind_date(QDateTime());
    case ColumnKind::Picture:
        return QVariant(QMetaType::fromType<QByteArray>());
    case ColumnKind::Text:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

QString odbc_quote(const QString &value)
{
    return QLatin1Char('{') + value + QLatin1Char('}');
}

QString odbc_value_refusal(const QString &label, const QString &value)
{
    if (value.contains(QLatin1String("};")))
        return QStringLiteral("%1中不能含有“};”。").arg(label);
    // Qt's ODBC driver reads a connection string that names ".dsn" as a file DSN.
    if (value.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
        return QStringLiteral("%1中不能含有“.dsn”。").arg(label);
    if (value.contains(QChar(0)))
        return QStringLiteral("%1中含有无效字符。").arg(label);
    return {};
}

QString sqlserver_params_refusal(const ConnectionParams &p)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("服务器地址"), p.server},     {QStringLiteral("数据库用户名"), p.user},
        {QStringLiteral("数据库密码"), p.password},   {QStringLiteral("数据库名"), p.database},
        {QStringLiteral("ODBC 驱动"), p.odbc_driver},
    };
    for (const auto &v : values) {
        const QString why = odbc_value_refusal(v.first, v.second);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

QString sqlserver_code_page_refusal(int code_page)
{
    if (code_page == 936 || code_page == 65001)
        return {};
    return QStringLiteral("数据库的排序规则（代码页 %1）不能保存中文。请用排序规则 %2"
                          "（SQL Server 2019 及以上也可用 %3）创建数据库 velderdb_test。")
        .arg(code_page)
        .arg(QLatin1String(kSqlServerCollation), QLatin1String(kSqlServerUtf8Collation));
}

QString sqlserver_connection_string(const ConnectionParams &p)
{
    QString server = p.server.trimmed();
    QString port;
    // "host,port" names a port explicitly.
    const int comma = server.lastIndexOf(QLatin1Char(','));
    if (comma > 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    const QString driver = p.odbc_driver.isEmpty() ? default_odbc_driver() : p.odbc_driver;
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + odbc_quote(driver);
    parts << QStringLiteral("SERVER=") + odbc_quote(server);
    if (!port.isEmpty())
        parts << QStringLiteral("PORT=") + odbc_quote(port);
    parts << QStringLiteral("DATABASE=") + odbc_quote(p.database);
    parts << QStringLiteral("UID=") + odbc_quote(p.user);
    parts << QStringLiteral("PWD=") + odbc_quote(p.password);
    parts << QStringLiteral("ClientCharset=UTF-8");
    // 7.4 carries UTF-8 collations; English server messages keep the error
    // texts we recognise (duplicate keys) the same on every server.
    parts << QStringLiteral("TDS_Version=7.4");
    parts << QStringLiteral("Language=us_english");
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

namespace {

// The connection `name`, made anew when it was made for another driver.
QSqlDatabase connection_for_driver(const QString &name, const QString &driver)
{
    QSqlDatabase db =
        QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase::addDatabase(driver, name);
    if (db.driverName() != driver) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        db = QSqlDatabase::addDatabase(driver, name);
    }
    return db;
}

// A file URI for SQLite with query parameters ("mode=rw", "immutable=1").
QString sqlite_uri(const QString &path, const QString &query)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + QLatin1Char('?')
         + query;
}

// Opens the connection as the program uses it, without a statement yet.
// `create`: a missing file becomes a new database; otherwise opening fails.
bool open_sqlite_file(const QString &name, const ConnectionParams &p, bool create, QString *error)
{
    QSqlDatabase db = connection_for_driver(name, QStringLiteral("QSQLITE"));
    db.close();
    if (p.sqlite_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有指定数据库文件。");
        return false;
    }
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(p.busy_timeout_ms);
    if (create) {
        QDir().mkpath(QFileInfo(p.sqlite_path).absolutePath());
        // Staff records and password hashes: owner-only from the start.
        if (!QFileInfo::exists(p.sqlite_path) && !create_owner_only_file(p.sqlite_path, error))
            return false;
        db.setDatabaseName(p.sqlite_path);
    } else {
        // mode=rw: a file removed since it was checked is not made anew.
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db.setDatabaseName(sqlite_uri(p.sqlite_path, QStringLiteral("mode=rw")));
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("无法打开数据库文件：") + sqlite_text_for_user(db.lastError().text());
        return false;
    }
    return true;
}

void apply_sqlite_pragmas(const QSqlDatabase &db, const ConnectionParams &p)
{
    QSqlQuery q(db);
    // WAL lets several clients on one machine read while one writes.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(p.busy_timeout_ms));
}

bool open_sqlite(const QString &name, const ConnectionParams &p, bool create, QString *error)
{
    if (!open_sqlite_file(name, p, create, error))
        return false;
    apply_sqlite_pragmas(QSqlDatabase::database(name, false), p);
    return true;
}

// The bytes of `text` in `charset`; false when a character has no form there.
bool encode_as(const QString &text, const char *charset, QByteArray *out)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    QByteArray in = text.toUtf8();
    QByteArray buf(in.size() * 4 + 8, '\0');
    char *src = in.data();
    size_t src_left = size_t(in.size());
    char *dst = buf.data();
    size_t dst_left = size_t(buf.size());
    const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == size_t(-1) || src_left != 0)
        return false;
    *out = buf.left(buf.size() - int(dst_left));
    return true;
}

// True when a catalog of `code_page` gives every character of `text` back as sent.
bool code_page_keeps(const QString &text, int code_page)
{
    if (code_page == 0 || code_page == 65001)
        return true;
    if (code_page == 936) {
        // FreeTDS converts to GB18030; the server reads the bytes as code
        // page 936 (GBK). Where the two differ ("€": a2e3 against 80) the
        // server stores another character.
        QByteArray gbk, gb18030;
        if (encode_as(text, "GBK", &gbk) && encode_as(text, "GB18030", &gb18030))
            return gbk == gb18030;
    } else {
        QByteArray bytes;
        if (encode_as(text, "CP" + QByteArray::number(code_page), &bytes))
            return true;
    }
    // A character the code page has no form for, or a code page this machine
    // has no table for: only ASCII is certain.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QMutex g_code_page_mutex;
QHash<QString, int> g_code_pages;

// One batch without parameters, its result read to the end.
bool run_plain_batch(const QSqlDatabase &db, const QString &sql, QVariant *first = nullptr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return false;
    if (first && q.next())
        *first = q.value(0);
    while (q.next()) {
    }
    return true;
}

// True when the server answered the login with a refusal (wrong user or
// password, no access to the catalog), not when it was never reached.
bool login_refused(const QSqlError &e)
{
    // 18456 login failed, 18452 untrusted, 18486 locked out, 18487/18488
    // password expired or must change, 4060 the catalog cannot be opened.
    static const QList<int> refusals = {18456, 18452, 18486, 18487, 18488, 4060};
    for (int code : server_error_codes(e))
        if (refusals.contains(code))
            return true;
    return e.databaseText().contains(QLatin1String("Login failed"), Qt::CaseInsensitive);
}

bool open_sqlserver(const QString &name, const ConnectionParams &p, QString *error, bool *unreachable)
{
    const QString refused = sqlserver_params_refusal(p);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    QSqlDatabase db = connection_for_driver(name, QStringLiteral("QODBC"));
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("没有可用的 ODBC 数据库驱动。");
        return false;
    }
    {
        QMutexLocker lock(&g_code_page_mutex);
        g_code_pages.remove(name);
    }
    db.setDatabaseName(sqlserver_connection_string(p));
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(p.login_timeout_seconds));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        const QString detail = e.text().trimmed();
        if (login_refused(e)) {
            if (error)
                *error = QStringLiteral(
                             "数据库服务器拒绝了登录：数据库用户名或密码不正确，或该用户无权访问数据库 %1。\n（%2）")
                             .arg(p.database, detail);
        } else if (detail.contains(QLatin1String("[Driver Manager]"))) {
            // The ODBC manager could not load the driver: no server was asked.
            if (error)
                *error = QStringLiteral("无法加载 ODBC 数据库驱动（FreeTDS）。\n（%1）").arg(detail);
        } else {
            if (unreachable)
                *unreachable = true;
            if (error)
                *error = QStringLiteral("无法连接数据库服务器：服务器地址不正确、服务器未运行或网络不通。\n（%1）")
                             .arg(detail);
        }
        return false;
    }
    // Text parameters travel in the catalog's code page (the ODBC driver binds
    // no wide strings for FreeTDS): only a Chinese or UTF-8 catalog keeps them.
    QVariant code_page;
    if (!run_plain_batch(db,
                         QStringLiteral("SELECT COLLATIONPROPERTY(CONVERT(NVARCHAR(128), "
                                        "DATABASEPROPERTYEX(DB_NAME(), 'Collation')), 'CodePage')"),
                         &code_page)) {
        if (error)
            *error = QStringLiteral("无法读取数据库的排序规则：") + db.lastError().text();
        db.close();
        return false;
    }
    const QString wrong = p.check_code_page ? sqlserver_code_page_refusal(code_page.toInt()) : QString();
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        db.close();
        return false;
    }
    {
        QMutexLocker lock(&g_code_page_mutex);
        g_code_pages.insert(name, code_page.toInt());
    }
    // A statement waits for another client's lock at most this long, then fails.
    if (!run_plain_batch(db, QStringLiteral("SET LOCK_TIMEOUT %1").arg(kSqlServerLockTimeoutMs))) {
        if (error)
            *error = QStringLiteral("无法设置数据库连接：") + db.lastError().text();
        db.close();
        return false;
    }
    return true;
}

const QString kNoSuchFile = QStringLiteral("数据库文件不存在。");
const QString kNotOurs = QStringLiteral("该文件不是本系统的数据库。");

} // namespace

bool is_network_filesystem_type(qint64 magic)
{
    switch (quint32(magic)) {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
        return true;
    default:
        return false;
    }
}

bool on_network_filesystem(const QString &path)
{
#ifdef Q_OS_LINUX
    const QString folder = QFileInfo(path).absolutePath();
    struct statfs info {};
    if (statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return is_network_filesystem_type(qint64(info.f_type));
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString network_folder_warning(const ConnectionParams &params)
{
    if (params.kind != DatabaseKind::Sqlite || params.sqlite_path.isEmpty()
        || !on_network_filesystem(params.sqlite_path))
        return {};
    return QStringLiteral("数据库文件位于网络文件夹中。本地数据库文件只能由同一台计算机上的客户端共用，"
                          "多台计算机共用同一数据库时请使用 SQL Server 数据库。");
}

bool open_connection(const QString &name, const ConnectionParams &p, QString *error, bool *unreachable)
{
    if (unreachable)
        *unreachable = false;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase old = QSqlDatabase::database(name, false);
        old.close();
    }
    if (p.kind == DatabaseKind::Sqlite)
        return open_sqlite(name, p, true, error);

    return open_sqlserver(name, p, error, unreachable);
}

namespace {

const QString kUnwritable = QStringLiteral("数据库文件（或所在文件夹）不可写入：%1");
const QString kUnreadable = QStringLiteral("数据库文件无法读取：%1\n%2");

// The first bytes, looked at before SQLite opens the file: it would take an
// empty file for a new database and write one into it.
Outcome check_embedded_header(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Outcome::failure(kNoSuchFile);
    QByteArray header;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return Outcome::failure(kUnreadable.arg(QDir::toNativeSeparators(path), f.errorString()));
        header = f.read(100);
    }
    static const QByteArray magic("SQLite format 3\0", 16);
    if (header.size() < 100 || !header.startsWith(magic))
        return Outcome::failure(kNotOurs);
    const quint32 app_id = qFromBigEndian<quint32>(header.constData() + 68);
    // Files made by our own setup carry our id; files from the setup script none.
    if (app_id != 0 && app_id != quint32(kSqliteApplicationId))
        return Outcome::failure(kNotOurs);
    return Outcome::success();
}

int sqlite_primary_code(const QSqlError &error)
{
    bool numeric = false;
    const int n = error.nativeErrorCode().toInt(&numeric);
    return numeric ? (n & 0xff) : -1;
}

constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteReadonly = 8;
constexpr int kSqliteCantOpen = 14;

} // namespace

sqlite3 *sqlite_handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool create_owner_only_file(const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    // Made with its mode, so it is never readable by others, not even for a moment.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // The user's folder and the reason in his words: a working file's own
        // name (a backup's hidden ".part") means nothing to him.
        const int code = errno;
        QString reason;
        switch (code) {
        case EACCES:
        case EPERM:
            reason = QStringLiteral("没有在该文件夹中写入文件的权限");
            break;
        case EROFS:
            reason = QStringLiteral("该文件夹所在的磁盘只读");
            break;
        case ENOSPC:
        case EDQUOT:
            reason = QStringLiteral("磁盘空间已满");
            break;
        case ENOENT:
        case ENOTDIR:
            reason = QStringLiteral("文件夹不存在");
            break;
        case EEXIST:
            reason = QStringLiteral("文件已存在");
            break;
        default:
            reason = QStringLiteral("系统错误代码%1").arg(code);
        }
        if (error)
            *error = QStringLiteral("无法在文件夹“%1”中创建文件：%2")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), reason);
        return false;
    }
    ::close(fd);
    return true;
#else
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("无法创建文件：%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
#endif
}

Outcome check_new_database_place(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!QDir().mkpath(info.absolutePath()))
        return Outcome::failure(kUnwritable.arg(shown));
    const QString probe = info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.check").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    if (!create_owner_only_file(probe))
        return Outcome::failure(kUnwritable.arg(shown));
    QFile::remove(probe);
    return Outcome::success();
}

Outcome open_embedded_checked(const QString &name, const ConnectionParams &p, bool writable)
{
    auto refuse = [&name](const QString &why) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::database(name, false).close();
        return Outcome::failure(why);
    };
    const QString shown_path = QDir::toNativeSeparators(QFileInfo(p.sqlite_path).absoluteFilePath());
    // Rights say it in one line; any other reason (a full disk) is added.
    auto unwritable = [&shown_path](const QSqlError &e) {
        const int code = sqlite_primary_code(e);
        if (code == kSqliteCantOpen || code == kSqliteReadonly || code == kSqlitePerm)
            return kUnwritable.arg(shown_path);
        return kUnwritable.arg(shown_path) + QLatin1Char('\n') + sqlite_text_for_user(e.text());
    };
    const Outcome header = check_embedded_header(p.sqlite_path);
    if (!header)
        return refuse(header.message);
    QString error;
    if (!open_sqlite_file(name, p, false, &error))
        return refuse(error);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // A file the user may not write opens read-only without a word; known
    // before the read, which would leave a -wal and -shm of its mode behind.
    sqlite3 *handle = sqlite_handle(db);
    if (writable && handle && sqlite3_db_readonly(handle, "main") == 1)
        return refuse(kUnwritable.arg(shown_path));

    // One real read, before anything is written: a file of another program
    // stays as it is. A file we can read whose -shm or -journal cannot be made
    // beside it fails here with CANTOPEN.
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
            const QSqlError e = q.lastError();
            q.finish();
            const int code = sqlite_primary_code(e);
            if (writable && (code == kSqliteCantOpen || code == kSqliteReadonly))
                return refuse(kUnwritable.arg(shown_path));
            return refuse(kUnreadable.arg(shown_path, sqlite_text_for_user(e.text())));
        }
    }
    if (!looks_like_manudesk_database(db))
        return refuse(kNotOurs);
    apply_sqlite_pragmas(db, p);
    if (!writable)
        return Outcome::success();

    // The write test: what a save will do, undone. An unwritable folder
    // refuses the journal.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const QSqlError e = q.lastError();
        q.finish();
        // Another client writes for longer than the busy timeout: the file
        // takes writes, just not this moment.
        if (sqlite_primary_code(e) == kSqliteBusy)
            return Outcome::success();
        return refuse(unwritable(e));
    }
    const bool wrote = q.exec(QStringLiteral("CREATE TABLE [manudesk_write_check] ([x] INTEGER)"));
    const QSqlError e = q.lastError();
    q.finish();
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    if (!wrote)
        return refuse(unwritable(e));
    return Outcome::success();
}

bool hand_over_connection(const QString &name, QThread *target)
{
    if (!target || !QSqlDatabase::contains(name))
        return false;
    QSqlDriver *driver = QSqlDatabase::database(name, false).driver();
    if (!driver || driver->thread() != QThread::currentThread())
        return false;
    driver->moveToThread(target);
    return driver->thread() == target;
}

ConnectionParams SharedDatabase::params_;
bool SharedDatabase::marked_closed_ = false;

bool SharedDatabase::open(const ConnectionParams &params, QString *error, bool *unreachable)
{
    if (unreachable)
        *unreachable = false;
    params_ = params;
    bool ok;
    if (params.kind == DatabaseKind::Sqlite) {
        // Opened as it is used, and checked before anything writes to it.
        const Outcome checked = open_embedded_checked(kName, params, true);
        if (!checked && error)
            *error = checked.message;
        ok = checked.ok;
        // A file made before an index was added gets it now. Only a writable
        // file, and never a reason to refuse the file: the lists are slower
        // without it, not wrong.
        if (ok && QFileInfo(params.sqlite_path).isWritable()) {
            const Outcome added = add_missing_indexes(db());
            if (!added)
                qWarning("manudesk: index not added: %s", qPrintable(added.message));
        }
    } else {
        ok = open_connection(kName, params, error, unreachable);
    }
    marked_closed_ = !ok;
    return ok;
}

void SharedDatabase::close()
{
    if (QSqlDatabase::contains(kName))
        QSqlDatabase::database(kName, false).close();
    marked_closed_ = true;
}

void SharedDatabase::release()
{
    close();
    if (QSqlDatabase::contains(kName))
        QSqlDatabase::removeDatabase(kName);
}

QSqlDatabase SharedDatabase::db()
{
    return QSqlDatabase::database(kName, false);
}

const ConnectionParams &SharedDatabase::params()
{
    return params_;
}

bool SharedDatabase::is_open()
{
    return QSqlDatabase::contains(kName) && db().isOpen() && !marked_closed_;
}

bool SharedDatabase::ensure_open(QString *error)
{
    if (is_open())
        return true;
    if (params_.kind == DatabaseKind::Sqlite && params_.sqlite_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库尚未连接。");
        return false;
    }
    // open() checks an embedded file first: one that went missing is not
    // made anew as an empty database, and the connection stays lost.
    return open(params_, error);
}

void SharedDatabase::note_error(const QSqlError &error)
{
    if (is_connection_lost(error)) {
        marked_closed_ = true;
        return;
    }
    // The ODBC driver reports a dropped server as an ordinary statement
    // error; a probe tells the two apart.
    if (error.isValid() && QSqlDatabase::contains(kName) && db().driverName() == QLatin1String("QODBC") && db().isOpen()
        && !run_plain_batch(db(), QStringLiteral("SELECT 1")))
        marked_closed_ = true;
}

bool is_connection_lost(const QSqlError &error)
{
    if (error.type() != QSqlError::ConnectionError)
        return false;
    // Qt's SQLite driver files every failed step under ConnectionError; only
    // a file that cannot be opened or read means the connection is gone.
    const QString code = error.nativeErrorCode();
    bool numeric = false;
    const int n = code.toInt(&numeric);
    if (numeric) {
        const int primary = n & 0xff;
        return primary == 10 /* IOERR */ || primary == 14 /* CANTOPEN */ || primary == 26 /* NOTADB */
            || primary == 11 /* CORRUPT */;
    }
    return true;
}

bool unit_transaction_alive(const QSqlDatabase &db, const QSqlError &failure)
{
    if (is_connection_lost(failure) || server_error_codes(failure).contains(1205))
        return false;
    if (sqlite3 *h = sqlite_handle(db))
        return sqlite3_get_autocommit(h) == 0;
    if (db.driverName() != QLatin1String("QODBC"))
        return true;
    // The server decides what a failure rolled back: ask it.
    QVariant count;
    return run_plain_batch(db, QStringLiteral("SELECT @@TRANCOUNT"), &count) && count.toInt() > 0;
}

bool SharedDatabase::marked_closed()
{
    return marked_closed_;
}

QList<int> server_error_codes(const QSqlError &error)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    QList<int> out;
    for (const QString &code : error.nativeErrorCode().split(separators, Qt::SkipEmptyParts))
        out << code.toInt();
    return out;
}

namespace {

// Every diagnostic record of an ODBC handle: native codes in order, and
// the texts when asked for.
QStringList odbc_native_codes(SQLSMALLINT type, SQLHANDLE handle, QStringList *texts = nullptr)
{
    QStringList codes;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r =
            SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)
            break;
        codes << QString::number(native);
        if (texts)
            *texts << QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                                         qMin<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    return codes;
}

SQLHANDLE odbc_handle(const QVariant &v)
{
    // Qt hands the ODBC handles over as SQLHANDLE (a void *).
    if (!v.isValid() || (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<const SQLHANDLE *>(v.constData());
}

// SQL Server's reasons a user meets, by number, with the us_english text the
// connection asks for as a second way to know them.
QString sqlserver_reason(const QList<int> &codes, const QString &text)
{
    struct Reason {
        QList<int> numbers;
        const char *english;
        const char *chinese;
    };
    static const Reason reasons[] = {
        {{2601, 2627}, "Cannot insert duplicate key", "数据重复：该编号（或其他不能重复的值）已存在，请刷新后重试"},
        {{1222}, "Lock request time out period exceeded", "数据正被其他用户占用，等待超时，请稍后再试"},
        {{1205}, "was deadlocked on lock resources", "与其他用户的操作相互冲突，本次操作已撤销，请重试"},
        {{8152, 2628}, "would be truncated", "输入的内容超出了数据库允许的长度"},
        {{242}, "out-of-range value", "日期超出了数据库允许的范围（1753年至9999年）"},
    };
    for (const Reason &r : reasons) {
        for (int n : r.numbers)
            if (codes.contains(n))
                return QString::fromUtf8(r.chinese);
        if (text.contains(QLatin1String(r.english), Qt::CaseInsensitive))
            return QString::fromUtf8(r.chinese);
    }
    return {};
}

// The error of a failed call on the connection handle itself.
QSqlError odbc_connection_error(SQLHANDLE dbc, const QString &what)
{
    QStringList texts;
    const QStringList codes = odbc_native_codes(SQL_HANDLE_DBC, dbc, &texts);
    return QSqlError(what, texts.join(QLatin1Char(' ')), QSqlError::TransactionError, codes.join(QLatin1Char(';')));
}

} // namespace

QSqlError with_all_server_codes(const QSqlError &error, const QSqlQuery &query)
{
    if (!error.isValid() || !query.result())
        return error;
    SQLHANDLE statement = odbc_handle(query.result()->handle());
    if (!statement)
        return error;
    const QStringList codes = odbc_native_codes(SQL_HANDLE_STMT, statement);
    if (codes.isEmpty())
        return error;
    return QSqlError(error.driverText(), error.databaseText(), error.type(), codes.join(QLatin1Char(';')));
}

QString user_error_text(const QSqlError &error)
{
    if (!error.isValid())
        return {};
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    if (detail.contains(QLatin1String("[SQL Server]"))) {
        // The driver's tags say nothing to a user; the server's words stay as the detail.
        static const QRegularExpression tags(QStringLiteral("\\[(FreeTDS|SQL Server)\\]"));
        QString server = detail;
        server.remove(tags);
        server = server.simplified();
        const QString reason = sqlserver_reason(server_error_codes(error), server);
        detail = reason.isEmpty() ? server : QStringLiteral("%1（%2）").arg(reason, server);
    } else {
        detail = sqlite_text_for_user(detail);
    }
    if (is_connection_lost(error))
        return QStringLiteral("数据库连接已断开，请重新连接数据库后再试。\n%1").arg(detail);
    return QStringLiteral("数据库操作失败：%1").arg(detail);
}

QString sqlite_text_for_user(const QString &text)
{
    struct Reason {
        const char *english;
        const char *chinese;
    };
    // The texts of the codes a user meets: CANTOPEN, READONLY, BUSY, LOCKED,
    // CORRUPT, FULL, NOTADB, IOERR, PERM.
    static const Reason reasons[] = {
        {"unable to open database file", "无法打开数据库文件（文件不存在，或无权访问该文件及其所在文件夹）"},
        {"attempt to write a readonly database", "数据库只读，无法写入（文件或所在文件夹没有写入权限）"},
        {"database is locked", "数据库正被其他用户或程序占用，请稍后再试"},
        {"database table is locked", "数据表正被占用，请稍后再试"},
        {"database disk image is malformed", "数据库文件已损坏"},
        {"database or disk is full", "磁盘空间已满，数据无法写入"},
        {"file is not a database", "该文件不是数据库文件"},
        {"file is encrypted or is not a database", "该文件不是数据库文件"},
        {"disk I/O error", "读写数据库文件时发生磁盘错误"},
        {"access permission denied", "没有访问数据库文件的权限"},
    };
    for (const Reason &r : reasons) {
        if (text.contains(QLatin1String(r.english), Qt::CaseInsensitive))
            return QStringLiteral("%1（%2）").arg(QString::fromUtf8(r.chinese), text.trimmed());
    }
    return text;
}

namespace {

// Open queries per connection name, with the statement that opened each.
QMutex g_open_mutex;
QMultiHash<QString, QString> g_open_queries;

} // namespace

void check_no_open_query(const QSqlDatabase &db, const QString &what)
{
#ifndef NDEBUG
    QMutexLocker lock(&g_open_mutex);
    const QString name = db.connectionName();
    if (g_open_queries.contains(name))
        qFatal("manudesk: \"%s\" started on connection %s while a query is still open: \"%s\"",
               qPrintable(what.simplified()), qPrintable(name), qPrintable(g_open_queries.value(name).simplified()));
#else
    Q_UNUSED(db)
    Q_UNUSED(what)
#endif
}

Sql::Sql(const QSqlDatabase &db) : db_(db), query_(db)
{
}

Sql::~Sql()
{
    release();
}

void Sql::release()
{
    if (!open_)
        return;
    open_ = false;
    QMutexLocker lock(&g_open_mutex);
    g_open_queries.remove(db_.connectionName(), sql_);
}

int sqlserver_code_page(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_code_page_mutex);
    return g_code_pages.value(db.connectionName(), 0);
}

QString first_unstorable_char(const QString &text, int code_page)
{
    if (code_page_keeps(text, code_page))
        return {};
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        if (!code_page_keeps(c, code_page))
            return c;
        i += n - 1;
    }
    return {};
}

QString unstorable_text_message(const QString &text, const QString &character, const QString &label)
{
    const QString what =
        label.isEmpty() ? QStringLiteral("“%1”").arg(text.left(40)) : QStringLiteral("“%1”").arg(label);
    // GBK has "€", but the driver sends it in its GB18030 form, which the
    // catalog reads as another character: the reason is the driver's.
    QByteArray gbk;
    const QString why =
        encode_as(character, "GBK", &gbk)
            ? QStringLiteral("数据库驱动程序以 GB18030 编码发送该字符，GBK 排序规则的数据库会把它存成其他字符")
            : QStringLiteral("数据库的排序规则只能保存 GBK 字符");
    return QStringLiteral("%1中的字符“%2”不能存入数据库（%3），请改用其他字符。").arg(what, character, why);
}

namespace {

QHash<QString, int> g_pretended_code_pages;

} // namespace

void pretend_sqlserver_catalog(const QString &connection_name, int code_page)
{
    QMutexLocker lock(&g_code_page_mutex);
    if (code_page)
        g_pretended_code_pages.insert(connection_name, code_page);
    else
        g_pretended_code_pages.remove(connection_name);
}

int storage_code_page(const QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QODBC"))
        return sqlserver_code_page(db);
    QMutexLocker lock(&g_code_page_mutex);
    return g_pretended_code_pages.value(db.connectionName(), 0);
}

QString unstorable_text_refusal(const QString &label, const QString &text, const QSqlDatabase &db)
{
    const int code_page = storage_code_page(db);
    const QString c = first_unstorable_char(text, code_page);
    return c.isEmpty() ? QString() : unstorable_text_message(text, c, label);
}

bool Sql::next()
{
    const bool more = query_.next();
    if (!more)
        release();
    return more;
}

void Sql::finish()
{
    query_.finish();
    release();
}

bool Sql::exec(const QString &sql, const QVariantList &params)
{
    return prepare(sql) && run(params);
}

bool Sql::prepare(const QString &sql)
{
    error_ = QSqlError();
    release();
    prepared_.clear();
    query_ = QSqlQuery(db_);
    if (unit_refuses(db_.connectionName())) {
        error_ = QSqlError(kUnitFailed, kUnitFailed, QSqlError::TransactionError);
        return false;
    }
    check_no_open_query(db_, sql);
    query_.setForwardOnly(true);
    if (!query_.prepare(sql)) {
        error_ = query_.lastError();
        if (db_.connectionName() == SharedDatabase::kName)
            SharedDatabase::note_error(error_);
        return false;
    }
    prepared_ = sql;
    return true;
}

bool Sql::run(const QVariantList &params)
{
    error_ = QSqlError();
    release();
    if (prepared_.isEmpty()) {
        error_ =
            QSqlError(QStringLiteral("no statement"), QStringLiteral("没有准备好的语句。"), QSqlError::StatementError);
        return false;
    }
    const QString &sql = prepared_;
    if (query_.isActive())
        query_.finish();
    if (unit_refuses(db_.connectionName())) {
        error_ = QSqlError(kUnitFailed, kUnitFailed, QSqlError::TransactionError);
        return false;
    }
    check_no_open_query(db_, sql);
    const int code_page = storage_code_page(db_);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
#ifndef NDEBUG
        // An untyped NULL reaches SQL Server as VARBINARY, which no number,
        // date or bit column takes: bind NULLs with their type.
        if (!v.isValid())
            qFatal("manudesk: untyped NULL bound in \"%s\"", qPrintable(sql.simplified()));
#endif
        if (code_page && v.metaType().id() == QMetaType::QString) {
            const QString c = first_unstorable_char(v.toString(), code_page);
            if (!c.isEmpty()) {
                error_ = QSqlError(QString(), unstorable_text_message(v.toString(), c), QSqlError::StatementError);
                return false;
            }
        }
        query_.bindValue(i, v);
    }
    if (!query_.exec()) {
        error_ = with_all_server_codes(query_.lastError(), query_);
        // The ODBC driver reports a dropped server as an ordinary statement
        // error; the probe tells the caller which it was.
        if (db_.driverName() == QLatin1String("QODBC") && !is_connection_lost(error_)
            && !run_plain_batch(db_, QStringLiteral("SELECT 1")))
            error_ = QSqlError(error_.driverText(), error_.databaseText(), QSqlError::ConnectionError);
        if (db_.connectionName() == SharedDatabase::kName)
            SharedDatabase::note_error(error_);
        return false;
    }
    // FreeTDS answers a write on a dropped connection with success and no
    // row count; a write without a count is checked with a probe.
    if (!query_.isSelect() && query_.numRowsAffected() < 0 && db_.driverName() == QLatin1String("QODBC")) {
        static const QRegularExpression write(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (write.match(sql).hasMatch() && !run_plain_batch(db_, QStringLiteral("SELECT 1"))) {
            error_ = QSqlError(QStringLiteral("connection lost"), QStringLiteral("与数据库服务器的连接已断开"),
                               QSqlError::ConnectionError);
            if (db_.connectionName() == SharedDatabase::kName)
                SharedDatabase::note_error(error_);
            return false;
        }
    }
    if (query_.isSelect()) {
        sql_ = sql;
        open_ = true;
        QMutexLocker lock(&g_open_mutex);
        g_open_queries.insert(db_.connectionName(), sql_);
    }
    return true;
}

bool exec_sql(const QSqlDatabase &db, const QString &sql, const QVariantList &params, QString *error)
{
    Sql q(db);
    if (!q.exec(sql, params)) {
        if (error)
            *error = q.error_text();
        return false;
    }
    return true;
}

QVariant query_scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params, bool *ok, QString *error)
{
    Sql q(db);
    if (!q.exec(sql, params)) {
        if (ok)
            *ok = false;
        if (error)
            *error = q.error_text();
        return {};
    }
    if (ok)
        *ok = true;
    if (q.next())
        return q.value(0);
    return {};
}

QString quote_identifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

namespace {

bool restore_autocommit(SQLHANDLE dbc)
{
    return SQL_SUCCEEDED(
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER));
}

bool in_autocommit(SQLHANDLE dbc)
{
    SQLUINTEGER mode = SQL_AUTOCOMMIT_ON;
    return !SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &mode, SQL_IS_UINTEGER, nullptr))
        || mode == SQL_AUTOCOMMIT_ON;
}

// The ODBC connection handle of an open SQL Server connection; nullptr otherwise.
SQLHANDLE odbc_dbc(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QODBC") && db.driver() && db.isOpen() ? odbc_handle(db.driver()->handle())
                                                                                   : nullptr;
}

// A connection whose driver cannot be put back into autocommit is closed:
// left in manual mode, the driver takes the next unit's begin as done and
// its statements commit one by one. Nothing is pending in it; the guard
// opens it afresh.
void drop_connection(QSqlDatabase db, const char *after)
{
    qWarning("manudesk: autocommit not restored after %s; connection closed", after);
    if (db.connectionName() == SharedDatabase::kName)
        SharedDatabase::close();
    else
        db.close();
}

// Ends a unit that is given up and leaves the connection as the unit found
// it. The server may refuse the rollback (a deadlock victim's transaction is
// gone already: 3903), and the driver then stays in manual mode; so
// autocommit is set back whatever the server answered, and a connection
// where that fails too is closed.
void roll_back_unit(QSqlDatabase db, bool manual)
{
    if (manual) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return;
    }
    SQLHANDLE dbc = odbc_dbc(db);
    if (!dbc) {
        db.rollback();
        return;
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    if (!restore_autocommit(dbc) && !restore_autocommit(dbc))
        drop_connection(db, "a rollback");
}

} // namespace

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    const QString name = db_.connectionName();
    QMutexLocker lock(&g_tx_mutex);
    // A unit that failed to begin, or is doomed, never lets a later scope
    // begin: its statements would run outside any transaction.
    if (g_tx_unstarted.value(name) > 0 || (g_tx_depth.value(name) > 0 && g_tx_doomed.value(name))) {
        ++g_tx_unstarted[name];
        begin_error_ = kUnitFailed;
        return;
    }
    int &depth = g_tx_depth[name];
    if (depth == 0) {
        lock.unlock();
        QSqlError failure;
        check_no_open_query(db_, QStringLiteral("BEGIN TRANSACTION"));
        if (db_.driverName() == QLatin1String("QSQLITE")) {
            // Take the write lock at once: a deferred transaction that reads
            // and then writes fails instead of waiting when another client
            // wrote in between.
            QSqlQuery q(db_);
            started_ = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!started_)
                failure = q.lastError();
            manual_ = true;
        } else {
            // The shared connection a unit had to close, or one that
            // dropped, is opened afresh by the guard before a unit begins.
            if (name == SharedDatabase::kName && db_.driverName() == QLatin1String("QODBC")
                && !SharedDatabase::is_open())
                SharedDatabase::ensure_open();
            // A driver left in manual mode would take the begin as done and
            // send none: the unit's statements would commit one by one.
            if (SQLHANDLE dbc = odbc_dbc(db_); dbc && !in_autocommit(dbc) && !restore_autocommit(dbc)) {
                drop_connection(db_, "a unit");
                if (name == SharedDatabase::kName)
                    SharedDatabase::ensure_open();
            }
            started_ = db_.transaction();
            if (!started_)
                failure = db_.lastError();
        }
        lock.relock();
        outermost_ = true;
        g_tx_doomed[name] = false;
        if (!started_) {
            begin_error_ = failure.isValid() ? user_error_text(failure) : kUnitFailed;
            if (db_.connectionName() == SharedDatabase::kName)
                SharedDatabase::note_error(failure);
        }
    } else {
        started_ = true;
    }
    if (started_)
        ++g_tx_depth[name];
    else
        ++g_tx_unstarted[name];
}

Transaction::~Transaction()
{
    if (started_ && !finished_)
        rollback();
    if (!started_) {
        QMutexLocker lock(&g_tx_mutex);
        --g_tx_unstarted[db_.connectionName()];
    }
}

bool Transaction::commit(QString *error)
{
    if (!started_ || finished_) {
        if (error)
            *error = started_ ? QStringLiteral("事务已结束。")
                              : QStringLiteral("事务未能开始，未写入任何数据：") + begin_error_;
        return false;
    }
    finished_ = true;
    const QString name = db_.connectionName();
    QMutexLocker lock(&g_tx_mutex);
    int &depth = g_tx_depth[name];
    --depth;
    if (!outermost_)
        return !g_tx_doomed.value(name);
    const bool doomed = g_tx_doomed.value(name);
    const bool manual = manual_;
    lock.unlock();
    if (doomed) {
        roll_back_unit(db_, manual);
        if (error)
            *error = QStringLiteral("操作未能完成，所有修改已撤销。");
        return false;
    }
    check_no_open_query(db_, QStringLiteral("COMMIT"));
    bool ok;
    QSqlError e;
    SQLHANDLE dbc = odbc_dbc(db_);
    if (manual) {
        ok = QSqlQuery(db_).exec(QStringLiteral("COMMIT"));
    } else if (dbc) {
        // The commit and the switch back to autocommit apart: FreeTDS follows
        // the COMMIT with a ROLLBACK of its own there, and what the server
        // committed stays saved when that one fails.
        ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
        if (!ok) {
            e = odbc_connection_error(dbc, QStringLiteral("Unable to commit transaction"));
        } else if (!restore_autocommit(dbc) && !restore_autocommit(dbc)) {
            // Left in manual mode, later statements would wait for a commit
            // that never comes (nothing is pending in it).
            drop_connection(db_, "a commit");
        }
    } else {
        ok = db_.commit();
    }
    if (!ok) {
        if (!e.isValid())
            e = db_.lastError();
        roll_back_unit(db_, manual);
        if (error)
            *error = user_error_text(e);
    }
    return ok;
}

void Transaction::rollback()
{
    if (!started_ || finished_)
        return;
    finished_ = true;
    const QString name = db_.connectionName();
    QMutexLocker lock(&g_tx_mutex);
    int &depth = g_tx_depth[name];
    --depth;
    if (!outermost_) {
        g_tx_doomed[name] = true;
        return;
    }
    const bool manual = manual_;
    g_tx_doomed[name] = false;
    lock.unlock();
    roll_back_unit(db_, manual);
}

} // namespace manudesk
