/*
 * Keeps INI documents in memory as ordered sections of key and value pairs, and supplies the
 * per-user folders and the file name checks. Loading reads the whole file, settles its encoding in
 * decode_bytes and hands the text to parse; edits then touch memory alone until a save writes the
 * whole document back. Comment lines and lines parse cannot use are not kept, so a load and save
 * drops them. ini_read and ini_write run this cycle for a single key. The path helpers at the end
 * turn foreign names into plain file names and test whether a path lies within a folder.
 */
#include "engine/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace manudesk {

namespace {

// Legacy files were written in the Windows Chinese code page. GB18030 is a
// superset of GBK and decodes every GBK byte sequence the same way.
QString decode_gbk(const QByteArray &bytes)
{
    // With neither converter available, Latin-1 maps each byte to one character, so the ASCII part
    // of the file, such as "[" and "=", still parses.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);

    QByteArray out;
    QByteArray in = bytes;
    char *in_ptr = in.data();
    size_t in_left = static_cast<size_t>(in.size());
    char buffer[4096];
    while (in_left > 0) {
        char *out_ptr = buffer;
        size_t out_left = sizeof buffer;
        const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        // Appended before rc is checked, because iconv also leaves output behind when it stops
        // early.
        out.append(buffer, static_cast<qsizetype>(out_ptr - buffer));
        if (rc != static_cast<size_t>(-1))
            break;
        // The 4096-byte buffer is full. iconv has moved in_ptr past what it converted, so the next
        // round continues there.
        if (errno == E2BIG)
            continue;
        // Broken or truncated sequence: mark it and go on with the next byte.
        out.append("\xEF\xBF\xBD");
        // Skipping a single byte lets decoding pick up again at the next good character. A lone
        // lead byte at the end of the file becomes one U+FFFD and ends the loop.
        ++in_ptr;
        --in_left;
        // Puts the converter back into its initial state after the error.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

// The folder with symbolic links resolved as far as it exists, the rest
// cleaned, so that a not-yet-written file can be checked too.
QString resolved_path(const QString &path)
{
    const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = abs;
    QStringList rest;
    // Climbs until a folder exists, collecting the names passed. If /data/file links to /mnt/f and
    // holds no "a", then /data/file/a/b.doc collects "b.doc" and "a" and becomes /mnt/f/a/b.doc.
    for (;;) {
        const QFileInfo info(head);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return abs;
            rest.prepend(canonical);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || head == QLatin1String("/"))
            return abs;
        rest.prepend(head.mid(slash + 1));
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
}

// The result of mkpath is not passed on; a caller learns of a folder that could not be made when
// it opens a file there. An empty location is returned as it is.
QString ensured_dir(QStandardPaths::StandardLocation location)
{
    const QString dir = QStandardPaths::writableLocation(location);
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

} // namespace

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path)
{
    // Remembered even when the load fails, so that set_value and save can then create the file.
    path_ = path;
    return load();
}

bool IniFile::load()
{
    // Cleared before the file is opened: a failed load leaves an empty document, not the previous
    // one.
    sections_.clear();
    crlf_ = false;
    QFile file(path_);
    if (path_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    parse(decode_bytes(file.readAll()));
    return true;
}

bool IniFile::exists() const
{
    return !path_.isEmpty() && QFileInfo(path_).isFile();
}

bool IniFile::save(bool owner_only) const
{
    return save_as(path_, owner_only);
}

// QSaveFile writes a temporary file and renames it in commit, so a failure before that leaves the
// old file as it was. path_ keeps its value, so a later save still goes to the loaded file.
bool IniFile::save_as(const QString &path, bool owner_only) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before the secret goes in, so it is never
    // readable by others, not even for a moment.
    if (owner_only && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = to_text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // A false from here comes after the commit: the new content is already in place, but the mode
    // could not be set.
    if (owner_only)
        return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Names must match exactly, including case. A key that is present with an empty value returns the
// empty text, not the fallback.
QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    if (const Section *s = find_section(section)) {
        for (const auto &entry : s->entries) {
            if (entry.first == key)
                return entry.second;
        }
    }
    return fallback;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    if (const Section *s = find_section(section)) {
        for (const auto &entry : s->entries) {
            if (entry.first == key)
                return true;
        }
    }
    return false;
}

void IniFile::set_value(const QString &section, const QString &key, const QString &value)
{
    // Line breaks would split the entry on the next read.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // parse trims keys too, so the key is found under the same name after a save and load.
    const QString clean_key = key.trimmed();

    Section *s = find_section(section);
    if (!s) {
        sections_.append(Section{section, {}});
        // Taken after the append, which may move the list's elements and leave older pointers
        // dangling.
        s = &sections_.last();
    }
    for (auto &entry : s->entries) {
        if (entry.first == clean_key) {
            entry.second = clean;
            return;
        }
    }
    s->entries.append({clean_key, clean});
}

// A section that loses its last key stays, and is still written as a bare header.
void IniFile::remove_key(const QString &section, const QString &key)
{
    if (Section *s = find_section(section)) {
        s->entries.removeIf([&](const QPair<QString, QString> &e) { return e.first == key; });
    }
}

void IniFile::remove_section(const QString &section)
{
    sections_.removeIf([&](const Section &s) { return s.name == section; });
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : sections_)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = find_section(section)) {
        for (const auto &entry : s->entries)
            names.append(entry.first);
    }
    return names;
}

void IniFile::parse(const QString &text)
{
    sections_.clear();
    // A single CRLF anywhere makes to_text write CRLF on every line.
    crlf_ = text.contains(QLatin1String("\r\n"));
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'), 1);
            if (close < 0) {
                current = nullptr; // broken header: skip its entries
                continue;
            }
            const QString name = trimmed.mid(1, close - 1).trimmed();
            // A repeated section adds to the first one, as lookups only see that.
            current = find_section(name);
            if (!current) {
                sections_.append(Section{name, {}});
                current = &sections_.last();
            }
            continue;
        }
        // An entry before the first header, or under a broken one, belongs to no section and is
        // dropped.
        if (!current)
            continue;
        // "k=a=b" gives key "k" and value "a=b"; "=x" has an empty key and is skipped below.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        bool seen = false;
        for (const auto &entry : current->entries) {
            if (entry.first == key) {
                seen = true; // the first occurrence wins
                break;
            }
        }
        if (!seen)
            current->entries.append({key, line.mid(eq + 1).trimmed()});
    }
}

// Rebuilds the text from memory, with a blank line before each section but the first: section a
// with k=1 and an empty section b give "[a]", "k=1", a blank line, "[b]".
QString IniFile::to_text() const
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    bool first = true;
    for (const Section &s : sections_) {
        if (!first)
            out += eol;
        first = false;
        out += QLatin1Char('[') + s.name + QLatin1Char(']') + eol;
        for (const auto &entry : s.entries)
            out += entry.first + QLatin1Char('=') + entry.second + eol;
    }
    return out;
}

// Byte order marks are tried first, then strict UTF-8, and GBK is the last resort. Pure ASCII
// passes as UTF-8 and does not reach GBK.
QString IniFile::decode_bytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decode_gbk(bytes);
}

// The pointer goes into sections_ and holds only until a section is added or removed.
IniFile::Section *IniFile::find_section(const QString &name)
{
    for (Section &s : sections_) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const IniFile::Section *IniFile::find_section(const QString &name) const
{
    for (const Section &s : sections_) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// Parses the whole file for one value; to read several keys, load one IniFile and ask that.
QString ini_read(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    const IniFile ini(path);
    return ini.value(section, key, fallback);
}

// A missing file starts as an empty document and is created by the save.
bool ini_write(const QString &path, const QString &section, const QString &key, const QString &value, bool owner_only)
{
    IniFile ini(path);
    ini.set_value(section, key, value);
    return ini.save(owner_only);
}

QString config_dir()
{
    return ensured_dir(QStandardPaths::AppConfigLocation);
}

QString data_dir()
{
    return ensured_dir(QStandardPaths::AppDataLocation);
}

// Makes the configuration folder but not a subfolder such as "ini"; save_as creates that when it
// writes.
QString settings_path(const QString &relative)
{
    return QDir(config_dir()).filePath(relative);
}

QString default_database_path()
{
    return QDir(data_dir()).filePath(QStringLiteral("manudesk.db"));
}

QString downloads_dir()
{
    const QString dir = QDir(data_dir()).filePath(QStringLiteral("file"));
    QDir().mkpath(dir);
    return dir;
}

// Traced: "../a\b..doc." becomes "../a/b..doc.", the parts "a" and "b..doc." remain, joined they
// are "a_b..doc.", then "a_b.doc." and at last "a_b.doc". A name of dots and spaces alone comes
// out empty, which callers must handle.
QString clean_file_name(const QString &name)
{
    QString text;
    text.reserve(name.size());
    // Control characters go first: two dots with one between them would otherwise become ".." only
    // after the tests for it.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            continue;
        text.append(c);
    }
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Keep the meaningful parts of a path-like name, never its steps.
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('/'))) {
        const QString p = part.trimmed();
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            continue;
        parts.append(p);
    }
    QString out = parts.join(QLatin1Char('_'));
    // Repeated because one pass can leave a new pair: "...." becomes ".." and then ".".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));

    // No hidden names and nothing Windows would silently trim.
    qsizetype begin = 0;
    qsizetype end = out.size();
    auto edge = [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); };
    while (begin < end && edge(out.at(begin)))
        ++begin;
    while (end > begin && edge(out.at(end - 1)))
        --end;
    return out.mid(begin, end - begin);
}

bool path_is_inside(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString base = resolved_path(folder);
    const QString target = resolved_path(QDir::isAbsolutePath(path) ? path : QDir(folder).filePath(path));
    if (target == base)
        return false;
    // The closing slash keeps a sibling out: "/data/file2/x" starts with "/data/file" but not with
    // "/data/file/". The root already ends in one.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return target.startsWith(prefix);
}

} // namespace manudesk
