#pragma once
// Names on the FTP document store: their encoding on the server, remote paths
// and URLs, listing lines, and the local file a download may write.

#include "engine/outcome.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace manudesk {

// How the server spells names. The settings flag "shift" was made for a
// client whose own texts were GB2312: 0 meant the server used the same code
// page, 1 that it used UTF-8 and names needed converting. Our texts are
// Unicode, so the flag now just names the server's encoding.
enum class FtpNameEncoding { Gbk, Utf8 };
FtpNameEncoding ftp_name_encoding(int name_conversion);

// Server bytes to text, losing nothing: a byte the encoding cannot read
// becomes an unpaired surrogate (U+DC80..U+DCFF) that ftp_encode_name turns
// back into the same byte, so such a name can still be renamed or deleted.
QString ftp_decode_name(const QByteArray &raw, FtpNameEncoding encoding);
// Text to server bytes; false when a character has no spelling there.
bool ftp_encode_name(const QString &name, FtpNameEncoding encoding, QByteArray *out);
// A decoded name as a person sees it: unreadable bytes show as U+FFFD.
QString ftp_display_name(const QString &name);

// GBK (GB2312 superset) through iconv; both directions strict except decoding,
// which replaces unreadable bytes.
QString gbk_to_unicode(const QByteArray &gbk);
bool unicode_to_gbk(const QString &text, QByteArray *out);

// Remote paths are absolute, "/" separated, without a trailing "/" except the
// root itself: "/", "/2024", "/2024/a.doc".
// `path` relative to `folder` (or absolute), with "." and ".." resolved
// (never above the root) and repeated "/" folded.
QString ftp_resolve_path(const QString &folder, const QString &path);
QString ftp_parent_folder(const QString &path); // "/a/b" -> "/a", "/a" -> "/"
QString ftp_file_name(const QString &path);     // last segment
QString ftp_join(const QString &folder, const QString &name);

// Text that may go into a command line: no CR, LF or NUL.
bool ftp_name_is_sendable(const QString &text);

// The URL of an absolute remote path. Every segment is percent-encoded from
// its server bytes; the leading "%2F" makes the path absolute rather than
// relative to the login folder. A folder URL ends with "/".
QByteArray ftp_url(const QString &host, int port, const QByteArray &server_path, bool folder);
// Absolute path text to server bytes (segment by segment); false when a name
// cannot be spelled in the server's encoding or holds CR/LF/NUL.
bool ftp_server_path(const QString &path, FtpNameEncoding encoding, QByteArray *out);

// One entry of a folder listing.
struct FtpEntry {
    QString name;        // decoded from raw_name without loss (ftp_decode_name)
    QByteArray raw_name; // as the server spelled it
    qint64 size = -1;    // bytes; -1 for a folder
    // Invalid when the server gave none. MLSD times are UTC; LIST times are
    // the server's clock as written (kept with the UTC spec so nothing
    // shifts them) until the connection has learnt that clock's offset.
    QDateTime modified;
    bool modified_is_utc = false;
    bool modified_has_time = false; // to the minute, not a date alone
    bool is_folder = false;
    bool is_link = false;
    QString display_name() const { return ftp_display_name(name); }
};
// "yyyy-MM-dd HH:mm:ss" of the entry's time: UTC times in local time, LIST
// times of an unknown clock as the server wrote them; "" without a time.
QString ftp_time_text(const FtpEntry &entry);

// One line of an MLSD answer (RFC 3659 facts). False for "." / ".." entries
// (cdir, pdir) and lines that do not parse.
bool ftp_parse_mlsd_line(const QByteArray &line, FtpEntry *entry);
// One line of a LIST answer, Unix "ls -l" or DOS/IIS style. False for the
// "total" line, "." / ".." and lines that do not parse. `today` places dates
// given without a year.
bool ftp_parse_list_line(const QByteArray &line, FtpEntry *entry, const QDate &today = QDate::currentDate());
// A whole answer, CR LF or LF separated.
QList<FtpEntry> ftp_parse_listing(const QByteArray &data, bool mlsd, const QDate &today = QDate::currentDate());

// The extension of a path's file name, without the dot: "doc" for
// "/x/a.b.doc"; "" when the file name has none ("C:\\a.b\\readme").
QString file_extension_of(const QString &path);

// A manuscript's document on the store: its file name is 文档名称 + "." +
// 后缀名, cleaned like every other name (a "/" in a title gives no path).
// A file without an extension is stored under 文档名称 alone, with this
// 后缀名, since an empty 后缀名 means no document was uploaded.
inline const QString kFtpNoExtension = QStringLiteral(".");
// The 后缀名 to store for an uploaded local file.
QString ftp_document_extension(const QString &local_path);
// The document's file name on the store; "" when nothing usable is left.
QString ftp_document_file_name(const QString &document_name, const QString &extension);
// The 文档名称 of that file as a listing reads it back: cleaned like the file
// name and spelled through the server's encoding and back, so the stored
// name is the one the store shows and a later download asks for the same
// bytes. `document_name` itself when no file name is left.
QString ftp_listed_document_name(const QString &document_name, const QString &extension, FtpNameEncoding encoding);

// The local file a download of `server_name` may write in `folder`: the name
// cleaned of separators, ".." and control characters, and the result checked
// to stay inside `folder`. Fails with the reason when nothing usable is left.
Fetched<QString> ftp_local_target(const QString &folder, const QString &server_name);

} // namespace manudesk
