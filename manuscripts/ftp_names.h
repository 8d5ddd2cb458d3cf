#pragma once
// Names on the FTP document store: their encoding on the server, remote paths
// and URLs, listing lines, and the local file a download may write.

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

// Server bytes to text; bytes the encoding cannot read become U+FFFD.
QString ftp_decode_name(const QByteArray &raw, FtpNameEncoding encoding);
// Text to server bytes; false when a character has no spelling there.
bool ftp_encode_name(const QString &name, FtpNameEncoding encoding, QByteArray *out);

// GBK (GB2312 superset) through iconv; both directions strict except decoding,
// which replaces unreadable bytes.
QString gbk_to_unicode(const QByteArray &gbk);
bool unicode_to_gbk(const QString &text, QByteArray *out);

// Remote paths are absolute, "/" separated, without a trailing "/" except the
// root itself: "/", "/2024", "/2024/a.doc".
// `path` relative to `folder` (or absolute), with "." and ".." resolved
// (never above the root) and repeated "/" folded.
QString ftp_resolve_path(const QString &folder, const QString &path);
QString ftp_parent_folder(const QString &path);          // "/a/b" -> "/a", "/a" -> "/"
QString ftp_file_name(const QString &path);              // last segment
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
    QString name;            // as shown to the user
    QByteArray raw_name;     // as the server spelled it
    qint64 size = -1;        // bytes; -1 for a folder
    QDateTime modified;      // invalid when the server gave none
    bool is_folder = false;
    bool is_link = false;
};

// One line of an MLSD answer (RFC 3659 facts). False for "." / ".." entries
// (cdir, pdir) and lines that do not parse.
bool ftp_parse_mlsd_line(const QByteArray &line, FtpEntry *entry);
// One line of a LIST answer, Unix "ls -l" or DOS/IIS style. False for the
// "total" line, "." / ".." and lines that do not parse. `today` places dates
// given without a year.
bool ftp_parse_list_line(const QByteArray &line, FtpEntry *entry,
                         const QDate &today = QDate::currentDate());
// A whole answer, CR LF or LF separated.
QList<FtpEntry> ftp_parse_listing(const QByteArray &data, bool mlsd,
                                  const QDate &today = QDate::currentDate());

// The local file a download of `server_name` may write in `folder`: the name
// cleaned of separators, ".." and control characters, and the result checked
// to stay inside `folder`. False (and `message` set) when nothing usable is left.
bool ftp_local_target(const QString &folder, const QString &server_name,
                      QString *local_path, QString *message = nullptr);

} // namespace manudesk
