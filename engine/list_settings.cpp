/*
 * Keeps one list window's display settings as text in an ini file. The object holds just the tag
 * and the path, so every getter goes to the file and every setter writes straight through. Getters
 * with a default replace missing text themselves. The setters store what they get, so a caller
 * asks page_size_refusal before saving a page size.
 */
#include "engine/list_settings.h"

#include "engine/list_query.h"
#include "engine/settings.h"
#include "engine/typed_values.h"

#include <QStringList>

namespace manudesk {

ListSettings::ListSettings(const QString &tag, const QString &path)
    : tag_(tag)
    , path_(path.isEmpty() ? settings_path(kSysIni) : path)
{
}

// Each call reads the file afresh: other windows write the same file.
QString ListSettings::read(const QString &section, const QString &key) const
{
    // Trimming makes a value of blanks count as unset, so the callers' isEmpty() tests apply the
    // default to it too.
    return ini_read(path_, section, key).trimmed();
}

bool ListSettings::write(const QString &section, const QString &key, const QString &value) const
{
    return ini_write(path_, section, key, value);
}

QString ListSettings::page_size_text() const
{
    // Stored text comes back even when it is no number: "abc" shows in the box as "abc", while
    // page_size() gives 20 for it.
    const QString v = read(display_section(), kPageSizeKey);
    return v.isEmpty() ? QString::number(kDefaultPageSize) : v;
}

int ListSettings::page_size() const
{
    return normalise_page_size(read(display_section(), kPageSizeKey));
}

bool ListSettings::save_page_size(const QString &text) const
{
    return write(display_section(), kPageSizeKey, text.trimmed());
}

QString ListSettings::page_size_refusal(const QString &text)
{
    const WholeNumberRead r = read_whole_number_box(text, kPageSizeKey, 1, kMaxPageSize);
    if (!r.ok)
        return r.message;
    // An empty box passes the reader as ok, so it is refused here with the range message.
    return r.empty ? whole_range_message(kPageSizeKey, 1, kMaxPageSize) : QString();
}

QString ListSettings::columns(const QString &tab) const
{
    return read(columns_section(), tab);
}

bool ListSettings::save_columns(const QString &tab, const QString &columns) const
{
    return write(columns_section(), tab, columns);
}

QList<int> ListSettings::widths(const QString &tab) const
{
    QList<int> out;
    const QString v = read(widths_section(), tab);
    if (v.isEmpty())
        return out;
    // Empty parts are kept, so an entry's place stays its column number: "80||x|120" gives 80, -1,
    // -1, 120.
    for (const QString &part : v.split(QLatin1Char('|'))) {
        bool ok = false;
        const int w = part.trimmed().toInt(&ok);
        out << (ok && w >= 0 ? w : -1);
    }
    return out;
}

bool ListSettings::save_widths(const QString &tab, const QList<int> &widths) const
{
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    return write(widths_section(), tab, parts.join(QLatin1Char('|')));
}

QString ListSettings::tab_height_text() const
{
    const QString v = read(tab_section(), kTabHeightKey);
    return v.isEmpty() ? QString::number(kDefaultTabHeight) : v;
}

int ListSettings::tab_height() const
{
    bool ok = false;
    const int h = tab_height_text().toInt(&ok);
    // "0", "-5" and "abc" all give 28.
    return ok && h > 0 ? h : kDefaultTabHeight;
}

bool ListSettings::save_tab_height(const QString &text) const
{
    return write(tab_section(), kTabHeightKey, text.trimmed());
}

} // namespace manudesk
