/*
 * Turns names between server bytes and text, builds server paths and URLs, and reads folder
 * listings. A listing is split into lines, each parsed into an entry that keeps its name as raw
 * bytes; decoding to text is a separate step. Decoding hides unreadable bytes in lone surrogates,
 * so encoding the text gives back the very bytes the server sent, and a file stays addressable
 * even when its name looks broken. On the way out, a path is resolved as text, encoded segment by
 * segment and then percent-encoded. Text with its escapes replaced is for showing and for local
 * files; it no longer leads back to the server's name.
 */
#include "manuscripts/ftp_names.h"

#include "engine/settings.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace manudesk {

namespace {

// Runs iconv over `in`; false at the first byte it cannot convert.
bool run_iconv(const char *to, const char *from, const QByteArray &in, QByteArray *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray result;
    // A first guess that is seldom outgrown; the extra 16 bytes keep the buffer non-empty for
    // empty input.
    result.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t src_left = static_cast<size_t>(in.size());
    char *dst = result.data();
    size_t dst_left = static_cast<size_t>(result.size());
    bool ok = true;
    // iconv moves all four cursors as it goes, so after E2BIG the next pass resumes where the last
    // one stopped. Empty input skips the loop and succeeds with an empty result.
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1))
            break;
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // resize() may move the buffer, so the write position is saved as an offset and turned
        // into a pointer again afterwards.
        const qsizetype used = dst - result.data();
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dst_left = static_cast<size_t>(result.size() - used);
    }
    iconv_close(cd);
    if (!ok)
        return false;
    result.resize(dst - result.data());
    *out = result;
    return true;
}

// Unreadable bytes (always >= 0x80) live in text as U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

// Escapes share their range with ordinary low surrogates, so the unit before decides. U+1F480 is
// stored as D83D DC80: its DC80 follows a high surrogate and is therefore half a character, not
// byte 0x80.
bool is_escape_at(const QString &text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0xDC80 || u > 0xDCFF)
        return false;
    return i == 0 || !QChar::isHighSurrogate(text.at(i - 1).unicode());
}

// toUtf8() would put a substitute in place of a lone surrogate, which quietly names a different
// file. Encoding asks here first and refuses instead.
bool has_unpaired_surrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return true;
        }
    }
    return false;
}

void append_code_point(QString *out, char32_t cp)
{
    if (cp > 0xFFFF) {
        out->append(QChar(QChar::highSurrogate(cp)));
        out->append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out->append(QChar(char16_t(cp)));
    }
}

// Strict UTF-8 (no overlong forms, no surrogates); other bytes escaped.
QString decode_utf8(const QByteArray &raw)
{
    QString out;
    out.reserve(raw.size());
    const auto *p = reinterpret_cast<const unsigned char *>(raw.constData());
    const qsizetype n = raw.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.append(QChar(char16_t(c)));
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // Smallest code point that needs this many bytes; anything below it is an overlong form.
        // C0 AF would decode to 0x2F, a "/", but 0x2F is less than 0x80, so both bytes end up
        // escaped.
        char32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, least = 0x10000;
        }
        // len is still 0 for a stray continuation byte or a lead byte from 0xF8 up. The length
        // test comes before the loop so that a sequence cut off at the end is not read past the
        // data.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        ok = ok && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!ok) {
            // One byte is given up, not the whole sequence, so a good character right after a
            // broken one survives: E4 41 becomes U+DCE4 followed by "A".
            out.append(QChar(char16_t(kEscapeBase + c)));
            ++i;
            continue;
        }
        append_code_point(&out, cp);
        i += len;
    }
    return out;
}

// GBK through iconv, a byte it cannot read escaped.
QString decode_gbk(const QByteArray &raw)
{
    // Without a GBK converter the bytes are read as UTF-8. The round-trip check in
    // ftp_decode_name() then fails as well, because encoding needs the same converter, and the
    // bytes above ASCII are escaped.
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return decode_utf8(raw);
    QString out;
    QByteArray buffer;
    buffer.resize(raw.size() * 4 + 16);
    char *src = const_cast<char *>(raw.constData());
    size_t src_left = static_cast<size_t>(raw.size());
    while (src_left > 0) {
        char *dst = buffer.data();
        size_t dst_left = static_cast<size_t>(buffer.size());
        const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
        // Whatever was converted before iconv stopped goes out first, so that an escape added
        // below lands in its right place. The buffer is then free for the next pass.
        out += QString::fromUtf8(buffer.constData(), dst - buffer.data());
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut short at the end.
        out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(*src))));
        // Steps over the one escaped byte by hand, since iconv leaves src at the input it
        // rejected; without this the loop would never end. The call below puts the converter back
        // into its initial state.
        ++src;
        --src_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// Text without escapes to server bytes.
bool encode_plain(QStringView text, FtpNameEncoding encoding, QByteArray *out)
{
    if (has_unpaired_surrogate(text))
        return false;
    if (encoding == FtpNameEncoding::Utf8) {
        *out = text.toUtf8();
        return true;
    }
    // Fails as a whole at the first character GBK lacks, such as an emoji, rather than sending an
    // approximate name.
    return run_iconv("GBK", "UTF-8", text.toUtf8(), out);
}

// Empty parts are dropped, so leading, trailing and doubled slashes make no difference: "//a/b/"
// gives "a" and "b".
QStringList path_segments(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(p);
    return parts;
}

} // namespace

// Any value other than 1, including the account's default of 0, means GBK.
FtpNameEncoding ftp_name_encoding(int name_conversion)
{
    return name_conversion == 1 ? FtpNameEncoding::Utf8 : FtpNameEncoding::Gbk;
}

// For reading only: unreadable bytes become replacement characters, so the bytes cannot be
// recovered from the result.
QString gbk_to_unicode(const QByteArray &gbk)
{
    return ftp_display_name(decode_gbk(gbk));
}

// Stricter than ftp_encode_name(): an escape counts as a lone surrogate here and makes the
// conversion fail.
bool unicode_to_gbk(const QString &text, QByteArray *out)
{
    return encode_plain(text, FtpNameEncoding::Gbk, out);
}

// Keeps the rule that ftp_encode_name() on the result yields exactly `raw`. Rename, delete and
// download depend on it to reach the file that was listed.
QString ftp_decode_name(const QByteArray &raw, FtpNameEncoding encoding)
{
    const QString text = encoding == FtpNameEncoding::Utf8 ? decode_utf8(raw) : decode_gbk(raw);
    // A converter that does not spell a name back byte for byte (rare GBK
    // codes) would lose it: escape every byte above ASCII then.
    QByteArray back;
    if (ftp_encode_name(text, encoding, &back) && back == raw)
        return text;
    QString escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        escaped.append(QChar(char16_t(b < 0x80 ? b : kEscapeBase + b)));
    }
    return escaped;
}

// Cuts the name at its escapes, converts the runs between them and puts the escaped bytes back
// untouched. "a", U+DCE4, "b" becomes 61 E4 62 in either encoding. `out` is written only on
// success.
bool ftp_encode_name(const QString &name, FtpNameEncoding encoding, QByteArray *out)
{
    QByteArray bytes;
    qsizetype start = 0;
    // Runs one step past the end so that the last run is flushed too; `end` is tested first, which
    // keeps is_escape_at() inside the string.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        if (!end && !is_escape_at(name, i))
            continue;
        if (i > start) {
            QByteArray part;
            if (!encode_plain(QStringView(name).mid(start, i - start), encoding, &part))
                return false;
            bytes += part;
        }
        if (!end)
            bytes += char(name.at(i).unicode() - kEscapeBase);
        start = i + 1;
    }
    *out = bytes;
    return true;
}

QString ftp_display_name(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (is_escape_at(name, i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

// The dot is looked for after the last separator of either kind, so a dot in a folder name does
// not count: "a.b/c" has no extension, "x.tar.gz" has "gz", and a name ending in a dot gives an
// empty one.
QString file_extension_of(const QString &path)
{
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(separator + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString ftp_document_extension(const QString &local_path)
{
    const QString extension = file_extension_of(local_path);
    return extension.isEmpty() ? kFtpNoExtension : extension;
}

// The counterpart of ftp_document_extension(): its marker for "no extension" must not turn into a
// real suffix on the server.
QString ftp_document_file_name(const QString &document_name, const QString &extension)
{
    if (extension.isEmpty() || extension == kFtpNoExtension)
        return clean_file_name(document_name);
    return clean_file_name(document_name + QLatin1Char('.') + extension);
}

// Predicts the document name a later listing will show, by cleaning the file name, sending it
// through the encoding and back, and taking the extension off again.
QString ftp_listed_document_name(const QString &document_name, const QString &extension, FtpNameEncoding encoding)
{
    const QString file = ftp_document_file_name(document_name, extension);
    if (file.isEmpty())
        return document_name;
    QByteArray raw;
    // A name the server cannot spell is refused when the file is placed.
    const QString listed = ftp_encode_name(file, encoding, &raw) ? ftp_decode_name(raw, encoding) : file;
    if (extension.isEmpty() || extension == kFtpNoExtension)
        return listed;
    const QString suffix = QLatin1Char('.') + extension;
    // Cleaning or the round trip may have changed the suffix; chopping by length would then cut
    // into the name, so the given name is used instead.
    return listed.endsWith(suffix) ? listed.chopped(suffix.size()) : document_name;
}

// A time not marked as UTC is the server's own clock and is shown as it stands; converting it
// would shift it by an offset nobody knows. No valid time gives an empty text.
QString ftp_time_text(const FtpEntry &entry)
{
    if (!entry.modified.isValid())
        return {};
    const QDateTime shown = entry.modified_is_utc ? entry.modified.toLocalTime() : entry.modified;
    return shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ".." at the top stays at the top, so the result cannot climb above "/". From "/a/b", "../c"
// gives "/a/c" and "/../x" gives "/x"; an empty path gives the folder itself.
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

// The parent of "/" is "/" again, so a loop that walks upwards must test for the root itself.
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

// CR and LF end a command on the control connection, so the rest of such a name would be taken for
// another command. A NUL would end the text early where it is passed as a C string.
bool ftp_name_is_sendable(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

// Expects a resolved path: "." and ".." are encoded like ordinary names here. One segment that
// cannot be encoded fails the whole path and leaves `out` alone; a path without segments becomes
// "/".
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
    // An IPv6 address holds colons itself and needs brackets to be told apart from the port.
    if (h.contains(':') && !h.startsWith('['))
        h = '[' + h + ']';
    url += h;
    url += ':';
    url += QByteArray::number(port > 0 ? port : 21);
    // The path of an FTP URL counts from the login folder; the encoded slash makes it start at the
    // server's root. The folder "/a b/c" becomes "/%2Fa%20b/c/" after the port.
    url += "/%2F";
    QByteArrayList encoded;
    for (const QByteArray &segment : server_path.split('/')) {
        if (!segment.isEmpty())
            encoded.append(segment.toPercentEncoding());
    }
    url += encoded.join('/');
    // libcurl lists a folder when the URL ends in a slash and fetches a file otherwise. The root
    // needs no extra one, as it already ends in the encoded slash.
    if (folder && !encoded.isEmpty())
        url += '/';
    return url;
}

bool ftp_parse_mlsd_line(const QByteArray &line, FtpEntry *entry)
{
    // The first space ends the facts, and everything after it is the name, further spaces
    // included. A line that starts with a space has no facts and is refused.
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
        // Splits at the first "=" only, so a link's "type=OS.unix=slink:/x" keeps
        // "OS.unix=slink:/x" as its value for the link test below.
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
            // Drops fractions of a second, which may follow the 14 digits.
            const QByteArray stamp = value.left(14);
            QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyyMMddHHmmss"));
            if (t.isValid()) {
                // Relabels the parsed digits as UTC without moving them, since MLSD times are
                // given in UTC.
                t.setTimeSpec(Qt::UTC);
                e.modified = t;
                e.modified_is_utc = true;
                e.modified_has_time = true;
            }
        }
    }
    // These stand for the listed folder and its parent. Kept as entries, they would lead a walk
    // through the tree back to where it came from.
    if (type == "cdir" || type == "pdir")
        return false;
    if (name == "." || name == "..")
        return false;
    // Types other than "dir", including a missing one, count as files, and a file without a usable
    // size gets 0. Folders have -1.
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

    // Captures kind, size, month, day, time or year, and name. The lazy middle part skips link
    // count, owner and group, however many words they take, until a number stands right before a
    // month. A single blank is taken before the name, so a name's own leading blanks survive.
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
        static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                           QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                           QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                           QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
        const int month = int(months.indexOf(m.captured(3).toLower())) + 1;
        const int day = m.captured(4).toInt();
        const QString when = m.captured(5);
        if (when.contains(QLatin1Char(':'))) {
            // "Mon dd hh:mm": within the last half year, so this year unless
            // that lies in the future.
            const int hour = when.section(QLatin1Char(':'), 0, 0).toInt();
            const int minute = when.section(QLatin1Char(':'), 1, 1).toInt();
            QDate date(today.year(), month, day);
            // One day of slack allows for a server whose clock or zone is ahead. In early January
            // a line saying "Dec 31" would lie almost a year ahead, so it gets the previous year.
            if (date.isValid() && date > today.addDays(1))
                date = QDate(today.year() - 1, month, day);
            if (date.isValid()) {
                // Holds the server's clock reading, not real UTC: modified_is_utc is deliberately
                // not set here. The UTC label just keeps daylight saving from altering the digits.
                e.modified = QDateTime(date, QTime(hour, minute), Qt::UTC);
                e.modified_has_time = true;
            }
        } else {
            // Older entries show a year in place of the time, so midnight is a filler and
            // modified_has_time is not set.
            const QDate date(when.toInt(), month, day);
            if (date.isValid())
                e.modified = QDateTime(date, QTime(0, 0), Qt::UTC);
        }
        name = m.captured(6);
        // Links are listed as "name -> target" and just the name addresses the entry. Other kinds
        // keep an arrow as part of their name.
        if (e.is_link) {
            const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow > 0)
                name.truncate(arrow);
        }
    } else if (const auto d = dos_re.match(text); d.hasMatch()) {
        const int month = d.captured(1).toInt();
        const int day = d.captured(2).toInt();
        int year = d.captured(3).toInt();
        // Two-digit years turn over at 70: 69 means 2069 and 70 means 1970.
        if (d.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        int hour = d.captured(4).toInt();
        const int minute = d.captured(5).toInt();
        const QString half = d.captured(6).toLower();
        // 12 AM is hour 0, 12 PM stays 12 and 1 PM becomes 13. Without AM or PM the hour is
        // already on the 24-hour clock.
        if (half == QLatin1String("pm") && hour < 12)
            hour += 12;
        else if (half == QLatin1String("am") && hour == 12)
            hour = 0;
        const QDate date(year, month, day);
        if (date.isValid()) {
            e.modified = QDateTime(date, QTime(hour, minute), Qt::UTC);
            e.modified_has_time = true;
        }
        const QString size = d.captured(7);
        e.is_folder = size.compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
        e.size = e.is_folder ? -1 : size.toLongLong();
        name = d.captured(8);
    } else {
        // Lines in neither format, such as "total 12", are not entries.
        return false;
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    e.raw_name = name.toLatin1();
    *entry = e;
    return true;
}

// Lines that do not parse are skipped without an error, and the rest keep the server's order. Only
// a closing CR is cut off, because blanks at the end of a line may belong to the name.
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

Fetched<QString> ftp_local_target(const QString &folder, const QString &server_name)
{
    // Escapes are replaced before cleaning, since lone surrogates make no usable local name.
    // Server names that differ only in unreadable bytes can thus give the same target.
    const QString name = clean_file_name(ftp_display_name(server_name));
    if (folder.isEmpty() || name.isEmpty())
        return Fetched<QString>::failed(QStringLiteral("文件名“%1”不能用作本地文件名").arg(server_name));
    const QString path = QDir(folder).filePath(name);
    // A second check on the finished path: filePath() returns an absolute name as it is, without
    // the folder in front.
    if (!path_is_inside(folder, path))
        return Fetched<QString>::failed(QStringLiteral("文件名“%1”指向下载目录之外").arg(server_name));
    return Fetched<QString>::found(QDir::cleanPath(path));
}

} // namespace manudesk
