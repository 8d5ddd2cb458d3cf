// Names on the FTP store without a server: listing lines, paths, URLs,
// name encodings and local download targets.

#include "manuscripts/ftp_names.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using namespace manudesk;

// Checks the functions that turn FTP server replies and names into entries, paths, URLs and local
// file names, using only fixed strings and one temporary folder. Qt Test runs initTestCase first,
// which fixes the time zone that the time checks rely on. Slots ending in _data fill a table, and
// the slot of the same name then runs once per row. Names are followed in both directions: raw
// server bytes are decoded to text, and text is encoded again to the bytes a server path or URL
// needs.
class TestFtpNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate test locations, so code that asks for a
        // standard folder does not get the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        // Eight hours east of UTC, as the agency's offices are.
        qputenv("TZ", "Asia/Shanghai");
        // Changing the environment variable alone need not reach the C library's time functions.
        // tzset makes them read TZ again, before a test converts a time.
        tzset();
    }

    void list_line_data();
    void list_line();
    void mlsd_line_data();
    void mlsd_line();
    void listing_skips_noise();
    void resolve_path_data();
    void resolve_path();
    void url_encodes_segments();
    void gbk_conversion();
    void server_path_refuses_what_cannot_be_sent();
    void local_target_data();
    void local_target();
    void names_decode_without_loss_data();
    void names_decode_without_loss();
    void times_shown_as_the_server_means_them();
    void document_file_name_data();
    void document_file_name();
};

// Rows with parsed set to false carry filler in the remaining columns, because list_line returns
// before reading them. Expected years depend on the reference date of 10 March 2024 that list_line
// passes in.
void TestFtpNames::list_line_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QDateTime>("modified");

    // The line gives no year. 2 March is not after the reference date of 10 March 2024, so the
    // year is 2024.
    QTest::newRow("unix file, this year")
        << QByteArray("-rw-r--r--   1 owner    group      123456 Mar 02 13:45 report.doc") << true
        << QByteArray("report.doc") << qint64(123456) << false << QDateTime(QDate(2024, 3, 2), QTime(13, 45));
    // 20 November 2024 would lie after 10 March 2024, so the entry has to belong to 2023.
    QTest::newRow("unix time in the future is last year")
        << QByteArray("-rw-r--r--   1 owner    group          10 Nov 20 08:05 old.txt") << true << QByteArray("old.txt")
        << qint64(10) << false << QDateTime(QDate(2023, 11, 20), QTime(8, 5));
    // A year in place of the clock time means midnight. The listed 4096 is not kept for a folder,
    // whose size is -1, and a name that looks like a year must still be read as the name.
    QTest::newRow("unix folder with year")
        << QByteArray("drwxr-xr-x   2 owner    group        4096 Jan 01  2022 2022") << true << QByteArray("2022")
        << qint64(-1) << true << QDateTime(QDate(2022, 1, 1), QTime(0, 0));
    // Runs of spaces separate the columns but belong to the name once it starts, so the line can't
    // simply be split and joined again with single spaces.
    QTest::newRow("unix name with spaces")
        << QByteArray("-rw-rw-rw-   1 user     group          5 Feb  9  2021 my  file .txt") << true
        << QByteArray("my  file .txt") << qint64(5) << false << QDateTime(QDate(2021, 2, 9), QTime(0, 0));
    // With one column fewer, the size is the fourth field instead of the fifth, so a fixed column
    // number would not find it.
    QTest::newRow("unix without group") << QByteArray("-rw-r--r-- 1 ftp 77 Mar 01 10:00 a.doc") << true
                                        << QByteArray("a.doc") << qint64(77) << false
                                        << QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    // The text from the arrow on is dropped. The link counts as a non-folder and keeps its listed
    // size.
    QTest::newRow("unix symlink keeps the link name")
        << QByteArray("lrwxrwxrwx   1 owner    group          7 Mar 01 10:00 latest -> a.doc") << true
        << QByteArray("latest") << qint64(7) << false << QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    // The parser hands over the bytes undecoded, since the name's encoding is chosen separately.
    QTest::newRow("unix GBK name bytes kept")
        << QByteArray("-rw-r--r--   1 o g 3 Mar 01 10:00 \xb8\xe5\xbc\xfe.doc") << true
        << QByteArray("\xb8\xe5\xbc\xfe.doc") << qint64(3) << false << QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    // The date reads month, day, two-digit year: 03-05-24 is 5 March 2024.
    QTest::newRow("dos folder") << QByteArray("03-05-24  09:15AM       <DIR>          2024 docs") << true
                                << QByteArray("2024 docs") << qint64(-1) << true
                                << QDateTime(QDate(2024, 3, 5), QTime(9, 15));
    // 12:30PM stays 12:30. Adding twelve hours to every PM time would give 24:30.
    QTest::newRow("dos file afternoon, four-digit year")
        << QByteArray("12-31-2023  12:30PM              2048 year end.xls") << true << QByteArray("year end.xls")
        << qint64(2048) << false << QDateTime(QDate(2023, 12, 31), QTime(12, 30));
    // The hour 12 with AM is hour 0, so 12:05AM becomes 00:05.
    QTest::newRow("dos midnight") << QByteArray("01-02-24  12:05AM                 1 x") << true << QByteArray("x")
                                  << qint64(1) << false << QDateTime(QDate(2024, 1, 2), QTime(0, 5));
    QTest::newRow("total line") << QByteArray("total 24") << false << QByteArray() << qint64(0) << false << QDateTime();
    // The folder itself and its parent are refused, so that a listing holds real children only.
    QTest::newRow("dot entry") << QByteArray("drwxr-xr-x   2 owner    group        4096 Mar 01 10:00 .") << false
                               << QByteArray() << qint64(0) << false << QDateTime();
    QTest::newRow("dot-dot entry") << QByteArray("drwxr-xr-x   2 owner    group        4096 Mar 01 10:00 ..") << false
                                   << QByteArray() << qint64(0) << false << QDateTime();
    QTest::newRow("garbage") << QByteArray("hello world") << false << QByteArray() << qint64(0) << false << QDateTime();
}

void TestFtpNames::list_line()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    FtpEntry e;
    QCOMPARE(ftp_parse_list_line(line, &e, QDate(2024, 3, 10)), parsed);
    if (!parsed)
        return;
    // QTEST compares with the named column of the current row, so that column needs no QFETCH.
    QTEST(e.raw_name, "name");
    QTEST(e.size, "size");
    QTEST(e.is_folder, "folder");
    // The server's clock as written, in no zone of ours.
    QFETCH(QDateTime, modified);
    // The table builds its times in local time. Rebuilding them from date and time as UTC matters
    // because QDateTime compares moments: 13:45 in Shanghai is 05:45 UTC and would not match.
    QCOMPARE(e.modified, QDateTime(modified.date(), modified.time(), Qt::UTC));
    // The value has a UTC spec only as a neutral holder. This flag is what says the clock is the
    // server's own.
    QVERIFY(!e.modified_is_utc);
}

// There is no column for the time: the rows that parse all carry 20240302134501, which mlsd_line
// compares with one constant.
void TestFtpNames::mlsd_line_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("folder");

    QTest::newRow("file") << QByteArray(
        "modify=20240302134501;perm=radfw;size=123456;type=file;unique=801g4; report.doc")
                          << true << QByteArray("report.doc") << qint64(123456) << false;
    QTest::newRow("folder") << QByteArray("modify=20240302134501;perm=flcdmpe;type=dir;unique=801g5; 2024") << true
                            << QByteArray("2024") << qint64(-1) << true;
    // Fact names match in any letter case, the fraction .123 is dropped from the time, and spaces
    // after the first one stay in the name.
    QTest::newRow("upper-case facts, name with spaces")
        << QByteArray("Type=file;Size=7;Modify=20240302134501.123; a  b .txt") << true << QByteArray("a  b .txt")
        << qint64(7) << false;
    // The type fact marks the listed folder and its parent, and both are refused like the dot
    // entries of a LIST reply.
    QTest::newRow("current folder") << QByteArray("type=cdir;modify=20240302134501; .") << false << QByteArray()
                                    << qint64(0) << false;
    QTest::newRow("parent folder") << QByteArray("type=pdir;modify=20240302134501; ..") << false << QByteArray()
                                   << qint64(0) << false;
    // The name starts after the space that ends the facts. Without that space there is no name and
    // the line fails.
    QTest::newRow("no name") << QByteArray("type=file;size=1;") << false << QByteArray() << qint64(0) << false;
}

void TestFtpNames::mlsd_line()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    FtpEntry e;
    QCOMPARE(ftp_parse_mlsd_line(line, &e), parsed);
    if (!parsed)
        return;
    QTEST(e.raw_name, "name");
    QTEST(e.size, "size");
    QTEST(e.is_folder, "folder");
    QCOMPARE(e.modified, QDateTime(QDate(2024, 3, 2), QTime(13, 45, 1), Qt::UTC));
    QVERIFY(e.modified_is_utc);
}

void TestFtpNames::listing_skips_noise()
{
    // Mixes CRLF and bare LF endings with a total line, a dot entry and a blank line. None of
    // these may end the parsing early or leave a carriage return on a name.
    const QByteArray data = "total 8\r\n"
                            "drwxr-xr-x 2 o g 4096 Mar 01 10:00 .\r\n"
                            "drwxr-xr-x 2 o g 4096 Mar 01 10:00 sub\r\n"
                            "\r\n"
                            "-rw-r--r-- 1 o g 12 Mar 01 10:00 a.doc\n";
    const QList<FtpEntry> entries = ftp_parse_listing(data, false, QDate(2024, 3, 10));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).raw_name, QByteArray("sub"));
    QCOMPARE(entries.at(1).raw_name, QByteArray("a.doc"));
}

void TestFtpNames::resolve_path_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("relative") << "/a"
                              << "b.doc"
                              << "/a/b.doc";
    QTest::newRow("absolute") << "/a"
                              << "/c/d"
                              << "/c/d";
    QTest::newRow("up") << "/a/b"
                        << ".."
                        << "/a";
    // Steps above the root are ignored, so two of them from "/" still leave "/x".
    QTest::newRow("not above root") << "/"
                                    << "../../x"
                                    << "/x";
    QTest::newRow("folds slashes and dots") << "/"
                                            << "//a/./b//"
                                            << "/a/b";
    QTest::newRow("empty is the folder") << "/a/b"
                                         << ""
                                         << "/a/b";
    QTest::newRow("trailing slash folder") << "/a/"
                                           << "x"
                                           << "/a/x";
}

void TestFtpNames::resolve_path()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QTEST(ftp_resolve_path(folder, path), "resolved");
    // These checks don't use the row. The parent of the root is the root, so walking upwards
    // settles there, and a trailing slash doesn't count as a level.
    QCOMPARE(ftp_parent_folder(QStringLiteral("/a/b")), QStringLiteral("/a"));
    QCOMPARE(ftp_parent_folder(QStringLiteral("/a/")), QStringLiteral("/"));
    QCOMPARE(ftp_parent_folder(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(ftp_join(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
}

void TestFtpNames::url_encodes_segments()
{
    QByteArray raw;
    QVERIFY(ftp_server_path(QStringLiteral("/稿件 #1/a?b%c.doc"), FtpNameEncoding::Utf8, &raw));
    // The server path is plain encoded bytes. Percent escapes are added only by ftp_url.
    QCOMPARE(raw, QStringLiteral("/稿件 #1/a?b%c.doc").toUtf8());
    QCOMPARE(ftp_url(QStringLiteral("127.0.0.1"), 2121, raw, false),
             QByteArray("ftp://127.0.0.1:2121/%2F%E7%A8%BF%E4%BB%B6%20%231/a%3Fb%25c.doc"));
    // Port 0 falls back to 21, and the root gets no second slash although it is asked for as a
    // folder.
    QCOMPARE(ftp_url(QStringLiteral("h"), 0, "/", true), QByteArray("ftp://h:21/%2F"));
    // The last argument marks a folder and adds the closing slash. The leading %2F makes the path
    // start at the server's root; in FTP URLs a plain slash would mean the login folder.
    QCOMPARE(ftp_url(QStringLiteral("h"), 21, "/a", true), QByteArray("ftp://h:21/%2Fa/"));
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    QCOMPARE(ftp_url(QStringLiteral("::1"), 21, "/a", false), QByteArray("ftp://[::1]:21/%2Fa"));

    // The same name in GBK bytes.
    QVERIFY(ftp_server_path(QStringLiteral("/稿件.doc"), FtpNameEncoding::Gbk, &raw));
    QCOMPARE(raw, QByteArray("/\xb8\xe5\xbc\xfe.doc"));
}

void TestFtpNames::gbk_conversion()
{
    // These numbers select the encoding, and the conversion column of
    // names_decode_without_loss_data uses them too.
    QCOMPARE(ftp_name_encoding(0), FtpNameEncoding::Gbk);
    QCOMPARE(ftp_name_encoding(1), FtpNameEncoding::Utf8);

    const QString name = QStringLiteral("第3期 稿件·修改稿.doc");
    QByteArray gbk;
    QVERIFY(unicode_to_gbk(name, &gbk));
    // Without this check, a converter that passed UTF-8 through in both directions would also
    // survive the round trip below.
    QVERIFY(gbk != name.toUtf8());
    QCOMPARE(gbk_to_unicode(gbk), name);
    QCOMPARE(ftp_decode_name(name.toUtf8(), FtpNameEncoding::Utf8), name);

    // No GBK spelling: refused rather than sent as "?".
    QVERIFY(!unicode_to_gbk(QStringLiteral("稿件\U0001F600.doc"), &gbk));
    // Broken bytes from a server still give a name.
    QCOMPARE(gbk_to_unicode(QByteArray("a\xff"
                                       "b")),
             QStringLiteral("a\uFFFDb"));
}

void TestFtpNames::server_path_refuses_what_cannot_be_sent()
{
    QByteArray raw;
    // FTP commands end at a line break, so the text after it would reach the server as a command
    // of its own.
    QVERIFY(!ftp_server_path(QStringLiteral("/a\r\nDELE b"), FtpNameEncoding::Utf8, &raw));
    QVERIFY(!ftp_server_path(QStringLiteral("/a\nb"), FtpNameEncoding::Gbk, &raw));
    // The same name is refused in GBK and accepted in UTF-8 below: the refusal depends on whether
    // the chosen encoding can spell it.
    QVERIFY(!ftp_server_path(QStringLiteral("/\U0001F600"), FtpNameEncoding::Gbk, &raw));
    QVERIFY(ftp_server_path(QStringLiteral("/\U0001F600"), FtpNameEncoding::Utf8, &raw));
}

void TestFtpNames::local_target_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "稿件.doc" << true << "稿件.doc";
    // Dot steps are removed, not turned into underscores, and only the remaining part names the
    // file.
    QTest::newRow("parent steps") << "../../evil.txt" << true << "evil.txt";
    QTest::newRow("backslash steps") << "..\\..\\evil.txt" << true << "evil.txt";
    // The leading slash vanishes while the inner one becomes an underscore, which keeps the result
    // a single file name.
    QTest::newRow("absolute") << "/etc/passwd" << true << "etc_passwd";
    QTest::newRow("control characters") << "a\x01\nb.doc" << true << "ab.doc";
    // Nothing remains after the dots are removed, so there is no target and the caller gets an
    // error text instead.
    QTest::newRow("only dots") << ".." << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestFtpNames::local_target()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("dl"));
    QVERIFY(QDir().mkpath(folder));
    const Fetched<QString> target = ftp_local_target(folder, name);
    // A mismatch ends the test here, so the dereference further down is reached only when a value
    // is present.
    QCOMPARE(target.has_value(), usable);
    if (!usable) {
        QVERIFY(!target.error.isEmpty());
        return;
    }
    const QString path = *target;
    // The file must sit directly in the chosen folder, neither above it nor in a subfolder.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QTEST(QFileInfo(path).fileName(), "file");
}

// A null shown text skips the display check for that row. The byte round trip is tested for every
// row.
void TestFtpNames::names_decode_without_loss_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("conversion");
    QTest::addColumn<QString>("shown");
    // 稿件 in GBK is B8E5 BCFE, in UTF-8 E7A8BF E4BBB6.
    QTest::newRow("utf8 name") << QByteArray("\xe7\xa8\xbf\xe4\xbb\xb6.doc") << 1 << QStringLiteral("稿件.doc");
    QTest::newRow("gbk name") << QByteArray("\xb8\xe5\xbc\xfe.doc") << 0 << QStringLiteral("稿件.doc");
    // Each unreadable byte gets its own U+FFFD: four bytes, four marks, even though E5 BC could
    // begin a longer sequence.
    QTest::newRow("gbk bytes read as utf8")
        << QByteArray("\xb8\xe5\xbc\xfe.doc") << 1 << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.doc");
    QTest::newRow("utf8 cut short") << QByteArray("a\xe7\xa8") << 1 << QStringLiteral("a\uFFFD\uFFFD");
    // C0 AF is an overlong spelling of "/". Accepting it would put a path separator into a name.
    // The literal is split because "b" would otherwise be read as part of the hex escape.
    QTest::newRow("utf8 overlong slash") << QByteArray("a\xc0\xaf"
                                                       "b")
                                         << 1 << QStringLiteral("a\uFFFD\uFFFDb");
    // ED A0 80 would spell U+D800, half of a surrogate pair, which is not valid in UTF-8.
    QTest::newRow("utf8 surrogate") << QByteArray("\xed\xa0\x80") << 1 << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("utf8 beyond bmp") << QByteArray("\xf0\x9f\x98\x80") << 1 << QStringLiteral("\U0001F600");
    QTest::newRow("gbk broken lead byte") << QByteArray("a\xff"
                                                        "b")
                                          << 0 << QStringLiteral("a\uFFFDb");
    QTest::newRow("gbk lead without trail") << QByteArray("x\xb8") << 0 << QStringLiteral("x\uFFFD");
    // The bytes pair up as GBK until AC, which is followed by "." and so has no valid trail byte.
    // Only the way back to the bytes matters here.
    QTest::newRow("utf8 bytes read as gbk") << QByteArray("\xe7\xa8\xbf\xe4\xbb\xb6\xe2\x82\xac.doc") << 0 << QString();
}

// Decodes a raw name, encodes it again and expects identical bytes, even for unreadable input. The
// decoded name must therefore carry the bad bytes in some form, and ftp_display_name replaces them
// with U+FFFD for showing.
void TestFtpNames::names_decode_without_loss()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, conversion);
    QFETCH(QString, shown);
    const FtpNameEncoding encoding = ftp_name_encoding(conversion);
    const QString name = ftp_decode_name(raw, encoding);
    // Whatever it reads as, the name spells back to the server's bytes.
    QByteArray back;
    QVERIFY(ftp_encode_name(name, encoding, &back));
    QCOMPARE(back, raw);
    // Building a whole path must keep the bytes as well, since this is the form in which a listed
    // name goes back to the server.
    QVERIFY(ftp_server_path(QStringLiteral("/a/") + name, encoding, &back));
    QCOMPARE(back, "/a/" + raw);
    if (!shown.isNull())
        QCOMPARE(ftp_display_name(name), shown);
    // What a person sees has no stray halves of characters.
    const QString display = ftp_display_name(name);
    // A character beyond the BMP takes two QChars, high half first, so a low half is allowed only
    // right after a high one.
    for (qsizetype i = 0; i < display.size(); ++i) {
        if (display.at(i).isLowSurrogate())
            QVERIFY(i > 0 && display.at(i - 1).isHighSurrogate());
    }
    // A display text with U+FFFD is a new name, not the server's.
    if (display != name && encoding == FtpNameEncoding::Gbk)
        QVERIFY(!ftp_encode_name(display, encoding, &back));
}

void TestFtpNames::times_shown_as_the_server_means_them()
{
    FtpEntry list;
    QVERIFY(ftp_parse_list_line("-rw-r--r-- 1 o g 3 Mar 02 13:45 a.doc", &list, QDate(2024, 3, 10)));
    // LIST: the server's clock, unconverted.
    QCOMPARE(ftp_time_text(list), QStringLiteral("2024-03-02 13:45:00"));
    FtpEntry dos;
    // No reference date is passed because this format carries its own year.
    QVERIFY(ftp_parse_list_line("03-10-24  02:30AM  1 b.doc", &dos));
    // On this date 02:30 does not exist in US time zones with daylight saving, so a conversion
    // through such a zone would shift it.
    QCOMPARE(ftp_time_text(dos), QStringLiteral("2024-03-10 02:30:00"));
    // MLSD: UTC, shown in local time.
    FtpEntry mlsd;
    QVERIFY(ftp_parse_mlsd_line("modify=20240302134501;size=3;type=file; a.doc", &mlsd));
    // 13:45:01 UTC plus the eight hours set in initTestCase gives 21:45:01.
    QCOMPARE(ftp_time_text(mlsd), QStringLiteral("2024-03-02 21:45:01"));
    // An entry without a time gives empty text rather than a made-up date.
    QCOMPARE(ftp_time_text(FtpEntry()), QString());
}

void TestFtpNames::document_file_name_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("file");
    // Only the part after the last dot is the extension, and a backslash separates folders on
    // whatever system the test runs.
    QTest::newRow("plain") << "C:\\稿件\\a.b.doc"
                           << "WG2024030001-张三-论文"
                           << "doc"
                           << "WG2024030001-张三-论文.doc";
    QTest::newRow("title with slash") << "/home/u/x.pdf"
                                      << "WG2024030001-张三-A/B测试"
                                      << "pdf"
                                      << "WG2024030001-张三-A_B测试.pdf";
    QTest::newRow("title with steps") << "x.doc"
                                      << "../../etc"
                                      << "doc"
                                      << "etc.doc";
    // A single "." stands for having no extension, and the file name then gets no trailing dot.
    QTest::newRow("no extension") << "/home/u/readme"
                                  << "WG2024030002-李四-说明"
                                  << "."
                                  << "WG2024030002-李四-说明";
    // The dot in dir.v2 belongs to a folder, so the search must stay within the last path part.
    QTest::newRow("dot only in folder") << "C:\\dir.v2\\readme"
                                        << "WG1"
                                        << "."
                                        << "WG1";
    // With the document name cleaned away to nothing, the extension alone becomes the name,
    // without a leading dot.
    QTest::newRow("nothing left") << "a.doc"
                                  << "/"
                                  << "doc"
                                  << "doc";
}

void TestFtpNames::document_file_name()
{
    QFETCH(QString, local);
    QFETCH(QString, document);
    QFETCH(QString, extension);
    // The extension is checked first, then the expected value is fed on, so a failure points to
    // one of the two functions.
    QCOMPARE(ftp_document_extension(local), extension);
    QTEST(ftp_document_file_name(document, extension), "file");
    // A stored 后缀名 from before reads the same.
    QCOMPARE(ftp_document_file_name(QStringLiteral("a"), QString()), QStringLiteral("a"));
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFtpNames)
#include "test_ftp_names.moc"
