#include "manuscripts/ftp_names.h"

#include "core/settings.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <iconv.h>

namespace manudesk {

namespace {

// Runs iconv over `in`. With `lossy`, an unreadable byte becomes U+FFFD (the
// target must be UTF-8 then); otherwise the first one fails the conversion.
bool run_iconv(const char *to, const char *from, const QByteArray &in, bool lossy, QByteArray *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray result;
    result.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t src_left = static_cast<size_t>(in.size());
    char *dst = result.data();
    size_t dst_left = static_cast<size_t>(result.size());
    bool ok = true;
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - result.data();
            result.resize(result.size() * 2);
            dst = result.data() + used;
            dst_left = static_cast<size_t>(result.size() - used);
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut short at the end).
        if (!lossy) {
            ok = false;
            break;
        }
        if (dst_left < 3) {
            const qsizetype used = dst - result.data();
            result.resize(result.size() + 16);
            dst = result.data() + used;
            dst_left = static_cast<size_t>(result.size() - used);
        }
        *dst++ = '\xEF';
        *dst++ = '\xBF';
        *dst++ = '\xBD';
        dst_left -= 3;
        ++src;
        --src_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    if (!ok)
        return false;
    result.resize(dst - result.data());
    *out = result;
    return true;
}

QStringList path_segments(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(p);
    return parts;
}

} // namespace

FtpNameEncoding ftp_name_encoding(int name_conversion)
{
    return name_conversion == 1 ? FtpNameEncoding::Utf8 : FtpNameEncoding::Gbk;
}

QString gbk_to_unicode(const QByteArray &gbk)
{
    QByteArray utf8;
    if (!run_iconv("UTF-8", "GBK", gbk, true, &utf8))
        return QString::fromLatin1(gbk);
    return QString::fromUtf8(utf8);
}

bool unicode_to_gbk(const QString &text, QByteArray *out)
{
    return run_iconv("GBK", "UTF-8", text.toUtf8(), false, out);
}

QString ftp_decode_name(const QByteArray &raw, FtpNameEncoding encoding)
{
    if (encoding == FtpNameEncoding::Utf8)
        return QString::fromUtf8(raw);
    return gbk_to_unicode(raw);
}

bool ftp_encode_name(const QString &name, FtpNameEncoding encoding, QByteArray *out)
{
    if (encoding == FtpNameEncoding::Utf8) {
        *out = name.toUtf8();
        return true;
    }
    return unicode_to_gbk(name, out);
}

QString ftp_resolve_path(const QString &folder, const QString &path)
{
    QStringList parts;
    if (!path.startsWith(QLatin1Char('/')))
        parts = path_segments(folder);
    for (const QString &p : path_segments(path)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(p);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString ftp_parent_folder(const QString &path)
{
    QStringList parts = path_segments(path);
    if (!parts.isEmpty())
        parts.removeLast();
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString ftp_file_name(const QString &path)
{
    const QStringList parts = path_segments(path);
    return parts.isEmpty() ? QString() : parts.last();
}

QString ftp_join(const QString &folder, const QString &name)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

bool ftp_name_is_sendable(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

bool ftp_server_path(const QString &path, FtpNameEncoding encoding, QByteArray *out)
{
    if (!ftp_name_is_sendable(path))
        return false;
    QByteArray bytes;
    for (const QString &segment : path_segments(path)) {
        QByteArray raw;
        if (!ftp_encode_name(segment, encoding, &raw))
            return false;
        bytes += '/';
        bytes += raw;
    }
    *out = bytes.isEmpty() ? QByteArray("/") : bytes;
    return true;
}

QByteArray ftp_url(const QString &host, int port, const QByteArray &server_path, bool folder)
{
    QByteArray url = "ftp://";
    QByteArray h = host.trimmed().toUtf8();
    if (h.contains(':') && !h.startsWith('['))
        h = '[' + h + ']';
    url += h;
    url += ':';
    url += QByteArray::number(port > 0 ? port : 21);
    url += "/%2F";
    QByteArrayList encoded;
    for (const QByteArray &segment : server_path.split('/')) {
        if (!segment.isEmpty())
            encoded.append(segment.toPercentEncoding());
    }
    url += encoded.join('/');
    if (folder && !encoded.isEmpty())
        url += '/';
    return url;
}

bool ftp_parse_mlsd_line(const QByteArray &line, FtpEntry *entry)
{
    const qsizetype space = line.indexOf(' ');
    if (space <= 0)
        return false;
    const QByteArray facts = line.left(space);
    const QByteArray name = line.mid(space + 1);
    if (name.isEmpty())
        return false;

    FtpEntry e;
    e.raw_name = name;
    QByteArray type;
    qint64 size = -1;
    for (const QByteArray &fact : facts.split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            type = value.toLower();
        } else if (key == "size" || key == "sizd") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (ok && key == "size")
                size = n;
        } else if (key == "modify") {
            const QByteArray stamp = value.left(14);
            QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp),
                                                QStringLiteral("yyyyMMddHHmmss"));
            if (t.isValid()) {
                t.setTimeSpec(Qt::UTC);
                e.modified = t;
            }
        }
    }
    if (type == "cdir" || type == "pdir")
        return false;
    if (name == "." || name == "..")
        return false;
    if (type == "dir") {
        e.is_folder = true;
        e.size = -1;
    } else {
        e.is_link = type.startsWith("os.unix=slink") || type.startsWith("os.unix=symlink");
        e.size = size < 0 ? 0 : size;
    }
    *entry = e;
    return true;
}

bool ftp_parse_list_line(const QByteArray &line, FtpEntry *entry, const QDate &today)
{
    // Bytes kept one to one in a Latin-1 string, so the name comes back as
    // the server's bytes whatever its encoding.
    const QString text = QString::fromLatin1(line);

    static const QRegularExpression unix_re(
        QStringLiteral("^([-dlcbpsD])[-rwxsStTlL]{9}\\S*\\s+(?:.*?\\s)?(\\d+)\\s+"
                       "(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\\s+(\\d{1,2})\\s+"
                       "(\\d{1,2}:\\d{2}|\\d{4})\\s(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dos_re(
        QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{2,4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
                       "(<DIR>|\\d+)\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);

    FtpEntry e;
    QString name;
    if (const auto m = unix_re.match(text); m.hasMatch()) {
        const QChar kind = m.captured(1).at(0);
        e.is_folder = kind == QLatin1Char('d') || kind == QLatin1Char('D');
        e.is_link = kind == QLatin1Char('l');
        e.size = e.is_folder ? -1 : m.captured(2).toLongLong();
        static const QStringList months = {
            QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
            QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
            QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
        const int month = int(months.indexOf(m.captured(3).toLower())) + 1;
        const int day = m.captured(4).toInt();
        const QString when = m.captured(5);
        if (when.contains(QLatin1Char(':'))) {
            // "Mon dd hh:mm": within the last half year, so this year unless
            // that lies in the future.
            const int hour = when.section(QLatin1Char(':'), 0, 0).toInt();
            const int minute = when.section(QLatin1Char(':'), 1, 1).toInt();
            QDate date(today.year(), month, day);
            if (date.isValid() && date > today.addDays(1))
                date = QDate(today.year() - 1, month, day);
            if (date.isValid())
                e.modified = QDateTime(date, QTime(hour, minute));
        } else {
            const QDate date(when.toInt(), month, day);
            if (date.isValid())
                e.modified = QDateTime(date, QTime(0, 0));
        }
        name = m.captured(6);
        if (e.is_link) {
            const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow > 0)
                name.truncate(arrow);
        }
    } else if (const auto d = dos_re.match(text); d.hasMatch()) {
        const int month = d.captured(1).toInt();
        const int day = d.captured(2).toInt();
        int year = d.captured(3).toInt();
        if (d.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        int hour = d.captured(4).toInt();
        const int minute = d.captured(5).toInt();
        const QString half = d.captured(6).toLower();
        if (half == QLatin1String("pm") && hour < 12)
            hour += 12;
        else if (half == QLatin1String("am") && hour == 12)
            hour = 0;
        const QDate date(year, month, day);
        if (date.isValid())
            e.modified = QDateTime(date, QTime(hour, minute));
        const QString size = d.captured(7);
        e.is_folder = size.compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
        e.size = e.is_folder ? -1 : size.toLongLong();
        name = d.captured(8);
    } else {
        return false;
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    e.raw_name = name.toLatin1();
    *entry = e;
    return true;
}

QList<FtpEntry> ftp_parse_listing(const QByteArray &data, bool mlsd, const QDate &today)
{
    QList<FtpEntry> entries;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        FtpEntry e;
        if (mlsd ? ftp_parse_mlsd_line(line, &e) : ftp_parse_list_line(line, &e, today))
            entries.append(e);
    }
    return entries;
}

bool ftp_local_target(const QString &folder, const QString &server_name,
                      QString *local_path, QString *message)
{
    const QString name = clean_file_name(server_name);
    if (folder.isEmpty() || name.isEmpty()) {
        if (message)
            *message = QStringLiteral("文件名“%1”不能用作本地文件名").arg(server_name);
        return false;
    }
    const QString path = QDir(folder).filePath(name);
    if (!path_is_inside(folder, path)) {
        if (message)
            *message = QStringLiteral("文件名“%1”指向下载目录之外").arg(server_name);
        return false;
    }
    *local_path = QDir::cleanPath(path);
    return true;
}

} // namespace manudesk
