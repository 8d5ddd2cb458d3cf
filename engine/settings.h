#pragma once
// INI files and the per-user folders.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace manudesk {

// A small INI file that keeps section and key names and values verbatim
// (Chinese names, "," and "|" in values). Writes UTF-8; reads UTF-8 or
// legacy GBK files. Keeps the order of sections and keys.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    // Loads the file; a missing file gives an empty document (returns false).
    bool load(const QString &path);
    bool load();
    // Writes the file (creating folders); `owner_only` makes it mode 0600.
    bool save(bool owner_only = false) const;
    bool save_as(const QString &path, bool owner_only = false) const;

    const QString &path() const { return path_; }
    bool exists() const;

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &section, const QString &key) const;
    // Line breaks in the value become spaces (they would split the entry).
    void set_value(const QString &section, const QString &key, const QString &value);
    void remove_key(const QString &section, const QString &key);
    void remove_section(const QString &section);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Parses INI text (already decoded). Comment lines are dropped; a key is
    // split from its value at the first "="; the first of repeated keys wins.
    void parse(const QString &text);
    QString to_text() const;

    // Decodes file bytes: UTF-8 (with or without BOM) when valid, else GBK.
    static QString decode_bytes(const QByteArray &bytes);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    Section *find_section(const QString &name);
    const Section *find_section(const QString &name) const;

    QString path_;
    QList<Section> sections_;
    bool crlf_ = false; // a loaded file's line ends are kept
};

// Reads one key from a file (convenience for one-off reads).
QString ini_read(const QString &path, const QString &section, const QString &key, const QString &fallback = {});
// Writes one key into a file, keeping the rest of it.
bool ini_write(const QString &path, const QString &section, const QString &key, const QString &value,
               bool owner_only = false);

// Per-user folders. Tests enable QStandardPaths test mode to isolate them.
QString config_dir(); // writable settings live here
QString data_dir();   // embedded database, downloads
// A settings file by its relative name: "ini/sys.ini", "ini/sysdata.ini", "main.ini", "ini/jkxx.ini".
QString settings_path(const QString &relative);
QString default_database_path(); // data_dir()/manudesk.db
QString downloads_dir();         // data_dir()/file

// Settings file names.
inline const QString kSysIni = QStringLiteral("ini/sys.ini");
inline const QString kSysdataIni = QStringLiteral("ini/sysdata.ini");
inline const QString kMainIni = QStringLiteral("main.ini");
inline const QString kJkxxIni = QStringLiteral("ini/jkxx.ini");

// Cleans a file name that comes from the database, a server or a file:
// drops path separators, "..", control characters and leading or trailing
// dots and spaces ("a/b.doc" becomes "a_b.doc"). Empty when nothing is left.
QString clean_file_name(const QString &name);
// True when `path` resolves inside `folder` (symbolic links of the existing
// part resolved; a relative `path` is taken relative to `folder`). The folder
// itself is not inside.
bool path_is_inside(const QString &folder, const QString &path);

} // namespace manudesk
