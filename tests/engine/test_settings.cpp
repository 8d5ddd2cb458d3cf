/*
 * Checks INI reading and writing, the application folders and the two helpers that keep file names
 * within a folder. Most INI tests write a file, load it through IniFile or ini_read(), and compare
 * either the parsed values or the raw bytes on disk, so that encoding, line ends and order are
 * covered as well as content. The slots share one temporary folder but use different names inside
 * it, so none relies on what another left there. Test mode is switched on first, which keeps the
 * folder functions away from the user's real data.
 */
#include "engine/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace manudesk;

namespace {

// Gives the raw bytes, without text translation, so that BOM and line-end checks see what is on
// disk. A file that can't be opened yields an empty array, the same as an empty file.
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces existing content, because WriteOnly truncates. A short write counts as failure, so a
// test doesn't go on with half a fixture.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void round_trip_keeps_names_values_and_order();
    void second_save_is_unchanged();
    void crlf_file_keeps_line_ends();
    void reads_legacy_gbk_file();
    void reads_utf8_with_bom();
    void parser_edge_cases();
    void owner_only_file_mode();
    void missing_file_gives_defaults();
    void ini_write_keeps_rest_of_file();
    void folders_are_isolated_and_created();

    void clean_file_name_table_data();
    void clean_file_name_table();
    void path_is_inside_table_data();
    void path_is_inside_table();
    void path_is_inside_follows_symlinks();

private:
    // Created with the test object and deleted with it, files included. Creation can fail without
    // an exception, which is why initTestCase() checks isValid(). A new test should pick a file
    // name not yet used here.
    QTemporaryDir tmp_;
};

void TestSettings::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(tmp_.isValid());
}

void TestSettings::round_trip_keeps_names_values_and_order()
{
    // Neither "sub" nor "sub/dir" exists yet, so save_as() has to create the missing parent
    // folders.
    const QString path = tmp_.filePath(QStringLiteral("sub/dir/sys.ini"));
    IniFile ini;
    ini.set_value(QStringLiteral("新稿件管理表单项目"), QStringLiteral("新稿件"),
                  QStringLiteral("[文章编号],[作者姓名]"));
    ini.set_value(QStringLiteral("新稿件管理表单列宽配置"), QStringLiteral("新稿件"), QStringLiteral("80|120|60"));
    ini.set_value(QStringLiteral("新稿件管理数据显示配置"), QStringLiteral("每页显示记录数"), QStringLiteral("20"));
    // The value itself contains "=". A line is split at its first "=" only, so "userpw=v1:ab=c=="
    // gives the key "userpw" and the value "v1:ab=c==". Base64 padding depends on this.
    ini.set_value(QStringLiteral("FTP"), QStringLiteral("userpw"), QStringLiteral("v1:ab=c=="));
    ini.set_value(QStringLiteral("FTP"), QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    ini.set_value(QStringLiteral("FTP"), QStringLiteral("ip"), QStringLiteral("lower"));
    // A "[" inside a section name must survive the round trip too, as the header is written
    // "[a[b]".
    ini.set_value(QStringLiteral("a[b"), QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(ini.save_as(path));

    IniFile back(path);
    QVERIFY(back.exists());
    // Sections and keys come back in the order they were first set, not sorted. Users who know
    // their file by sight keep its layout.
    QCOMPARE(back.sections(),
             (QStringList{QStringLiteral("新稿件管理表单项目"), QStringLiteral("新稿件管理表单列宽配置"),
                          QStringLiteral("新稿件管理数据显示配置"), QStringLiteral("FTP"), QStringLiteral("a[b")}));
    QCOMPARE(back.value(QStringLiteral("新稿件管理表单项目"), QStringLiteral("新稿件")),
             QStringLiteral("[文章编号],[作者姓名]"));
    QCOMPARE(back.value(QStringLiteral("新稿件管理表单列宽配置"), QStringLiteral("新稿件")),
             QStringLiteral("80|120|60"));
    QCOMPARE(back.value(QStringLiteral("新稿件管理数据显示配置"), QStringLiteral("每页显示记录数")),
             QStringLiteral("20"));
    QCOMPARE(back.value(QStringLiteral("FTP"), QStringLiteral("userpw")), QStringLiteral("v1:ab=c=="));
    // Keys are case-sensitive.
    QCOMPARE(back.keys(QStringLiteral("FTP")),
             (QStringList{QStringLiteral("userpw"), QStringLiteral("IP"), QStringLiteral("ip")}));
    QCOMPARE(back.value(QStringLiteral("FTP"), QStringLiteral("IP")), QStringLiteral("127.0.0.1"));
    QCOMPARE(back.value(QStringLiteral("FTP"), QStringLiteral("ip")), QStringLiteral("lower"));
    QCOMPARE(back.value(QStringLiteral("a[b"), QStringLiteral("k")), QStringLiteral("v"));

    // Plain UTF-8 on disk, no BOM, names as they are.
    const QByteArray bytes = read_all(path);
    // The BOM and "\r" checks fix the format of a new file: bare UTF-8 with "\n" line ends. The
    // next check wants header and entry on adjacent lines with no spaces around "=".
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.contains(QStringLiteral("[新稿件管理表单项目]\n新稿件=[文章编号],[作者姓名]\n").toUtf8()));

    // Changing a value keeps its place; removing works.
    back.set_value(QStringLiteral("FTP"), QStringLiteral("userpw"), QStringLiteral("x"));
    back.remove_key(QStringLiteral("FTP"), QStringLiteral("ip"));
    back.remove_section(QStringLiteral("a[b"));
    // "userpw" is still first although it was set again, so an update happens in place and isn't a
    // removal followed by an append.
    QCOMPARE(back.keys(QStringLiteral("FTP")), (QStringList{QStringLiteral("userpw"), QStringLiteral("IP")}));
    QVERIFY(!back.sections().contains(QStringLiteral("a[b")));
}

void TestSettings::second_save_is_unchanged()
{
    const QString path = tmp_.filePath(QStringLiteral("twice.ini"));
    QVERIFY(write_all(path, QStringLiteral("[数据库信息]\n服务器地址=v1:AAA=\n数据库用户名=sa\n\n"
                                           "[LOGIN]\nusername=v1:x\n")
                                .toUtf8()));
    // The first save may normalise the text, so its output is the reference, not the fixture. From
    // then on, loading and saving must reproduce the same bytes; otherwise a file would drift with
    // each run.
    IniFile ini(path);
    QVERIFY(ini.save());
    const QByteArray first = read_all(path);
    QVERIFY(IniFile(path).save());
    QCOMPARE(read_all(path), first);
    QCOMPARE(IniFile(path).value(QStringLiteral("数据库信息"), QStringLiteral("服务器地址")),
             QStringLiteral("v1:AAA="));
}

void TestSettings::crlf_file_keeps_line_ends()
{
    const QString path = tmp_.filePath(QStringLiteral("crlf.ini"));
    QVERIFY(write_all(path, QByteArray("[FTP]\r\nIP=1.2.3.4\r\nport=21\r\n")));
    IniFile ini(path);
    QCOMPARE(ini.value(QStringLiteral("FTP"), QStringLiteral("IP")), QStringLiteral("1.2.3.4"));
    // The new key goes at the end of its section and must take the "\r\n" style of the loaded
    // file. The exact byte comparison below would catch one stray "\n".
    ini.set_value(QStringLiteral("FTP"), QStringLiteral("shift"), QStringLiteral("0"));
    QVERIFY(ini.save());
    const QByteArray bytes = read_all(path);
    QCOMPARE(bytes, QByteArray("[FTP]\r\nIP=1.2.3.4\r\nport=21\r\nshift=0\r\n"));
}

void TestSettings::reads_legacy_gbk_file()
{
    // "[数据库信息]\n服务器地址=本机\n" in GBK; "," "|" and "=" in values stay.
    const QByteArray gbk = QByteArray("[\xCA\xFD\xBE\xDD\xBF\xE2\xD0\xC5\xCF\xA2]\r\n"
                                      "\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xD8\xD6\xB7=\xB1\xBE\xBB\xFA\r\n"
                                      "; comment\r\n"
                                      "list=[\xCE\xC4\xD5\xC2\xB1\xE0\xBA\xC5],a|b=c\r\n");
    const QString path = tmp_.filePath(QStringLiteral("legacy.ini"));
    QVERIFY(write_all(path, gbk));
    // No encoding is passed in: the loader has to work it out from the bytes. The same call reads
    // UTF-8 in the other tests, so bytes like these must be recognised as GBK.
    IniFile ini(path);
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("数据库信息")});
    QCOMPARE(ini.value(QStringLiteral("数据库信息"), QStringLiteral("服务器地址")), QStringLiteral("本机"));
    // The leading "[" belongs to the value and doesn't open a section, because the line starts
    // with a key. The "=" after "b" stays in the value as well.
    QCOMPARE(ini.value(QStringLiteral("数据库信息"), QStringLiteral("list")), QStringLiteral("[文章编号],a|b=c"));

    // Saving turns it into UTF-8, and it reads the same.
    QVERIFY(ini.save());
    // Loading again from disk proves that the converted file is recognised as UTF-8 and isn't
    // decoded as GBK a second time.
    IniFile back(path);
    QCOMPARE(back.value(QStringLiteral("数据库信息"), QStringLiteral("服务器地址")), QStringLiteral("本机"));
    QCOMPARE(back.value(QStringLiteral("数据库信息"), QStringLiteral("list")), QStringLiteral("[文章编号],a|b=c"));
    QVERIFY(read_all(path).contains(QStringLiteral("服务器地址=本机").toUtf8()));

    // A broken trailing byte does not lose the rest.
    QCOMPARE(IniFile::decode_bytes(QByteArray("\xB1\xBE\xBB\xFA\xB1")).left(2), QStringLiteral("本机"));
}

void TestSettings::reads_utf8_with_bom()
{
    const QString path = tmp_.filePath(QStringLiteral("bom.ini"));
    QVERIFY(write_all(path, QByteArray("\xEF\xBB\xBF") + QStringLiteral("[皮肤]\nskin=蓝色\n").toUtf8()));
    // If the BOM were kept as text, the first line would not begin with "[" and the section would
    // be lost.
    IniFile ini(path);
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("皮肤")});
    QCOMPARE(ini.value(QStringLiteral("皮肤"), QStringLiteral("skin")), QStringLiteral("蓝色"));
    QVERIFY(ini.save());
    // The BOM is not written back, so a loaded file ends up in the same form as a newly created
    // one.
    QVERIFY(!read_all(path).startsWith("\xEF\xBB\xBF"));
}

void TestSettings::parser_edge_cases()
{
    IniFile ini;
    // Each line is one rule. Entries before the first header, lines without "=" and lines with an
    // empty key are dropped. Spaces around section names, keys and values are trimmed, so "  key
    // =  spaced value  " gives "key" and "spaced value".
    ini.parse(QStringLiteral("orphan=1\n"
                             "# comment\n"
                             "[ A ]\n"
                             "  key  =  spaced value  \n"
                             "no equals sign\n"
                             "=nameless\n"
                             "dup=first\n"
                             "dup=second\n"
                             "empty=\n"
                             "[broken\n"
                             "lost=1\n"
                             "[B]\n"
                             "x=1\n"
                             "[A]\n"
                             "later=2\n"));
    // The second "[A]" adds to the first instead of opening another section: "later" joins the end
    // of A's keys, and A stays ahead of B.
    QCOMPARE(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(ini.keys(QStringLiteral("A")), (QStringList{QStringLiteral("key"), QStringLiteral("dup"),
                                                         QStringLiteral("empty"), QStringLiteral("later")}));
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("key")), QStringLiteral("spaced value"));
    // For a repeated key the first value wins, and the key is listed once.
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("dup")), QStringLiteral("first"));
    QVERIFY(ini.contains(QStringLiteral("A"), QStringLiteral("empty")));
    // The fallback is for absent keys only. "empty=" is present, so its empty value is returned
    // and "fb" is not.
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("empty"), QStringLiteral("fb")), QString());
    // A header without its closing bracket ends the section before it, so "lost" doesn't fall into
    // A. Filing it there would attach the entry to the wrong section.
    QVERIFY(!ini.contains(QStringLiteral("A"), QStringLiteral("lost")));

    // A value with a line break cannot smuggle in another key.
    ini.set_value(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("1\n[C]\ny=2"));
    // Goes through to_text() and a fresh parse because the damage would show only there: written
    // raw, the value would yield a section C and a key y.
    IniFile again;
    again.parse(ini.to_text());
    QCOMPARE(again.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(again.keys(QStringLiteral("B")), QStringList{QStringLiteral("x")});
}

void TestSettings::owner_only_file_mode()
{
    const QString path = tmp_.filePath(QStringLiteral("ini/sysdata.ini"));
    // The last argument asks for a file only its owner can use. The "ini" folder doesn't exist yet
    // and is created on the way.
    QVERIFY(
        ini_write(path, QStringLiteral("数据库信息"), QStringLiteral("数据库密码"), QStringLiteral("v1:secret"), true));
    // The struct keyword is needed because the stat() function has the same name as the type.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permission bits. Exactly 0600 is expected:
    // read and write for the owner, nothing for group or others.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions{});

    // An existing world-readable file is tightened too.
    const QString open_path = tmp_.filePath(QStringLiteral("open.ini"));
    QVERIFY(write_all(open_path, "[LOGIN]\nusername=x\n"));
    // Sets the mode to 0644 explicitly so that the starting point doesn't depend on the umask.
    // Writing must then narrow it to 0600, not keep the mode of the old file.
    QVERIFY(QFile::setPermissions(open_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ReadOther));
    QVERIFY(ini_write(open_path, QStringLiteral("LOGIN"), QStringLiteral("username"), QStringLiteral("y"), true));
    QCOMPARE(::stat(QFile::encodeName(open_path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(ini_read(open_path, QStringLiteral("LOGIN"), QStringLiteral("username")), QStringLiteral("y"));
}

void TestSettings::missing_file_gives_defaults()
{
    const QString path = tmp_.filePath(QStringLiteral("nothing/here.ini"));
    IniFile ini;
    // load() reports a missing file by returning false, and the object stays usable as an empty
    // one, so callers may skip the check and rely on fallbacks.
    QVERIFY(!ini.load(path));
    QVERIFY(!ini.exists());
    QVERIFY(ini.sections().isEmpty());
    QCOMPARE(ini.value(QStringLiteral("数据显示配置"), QStringLiteral("每页显示记录数"), QStringLiteral("20")),
             QStringLiteral("20"));
    QCOMPARE(ini_read(path, QStringLiteral("FTP"), QStringLiteral("shift"), QStringLiteral("0")), QStringLiteral("0"));
    // Reading must not leave a file or folder behind.
    QVERIFY(!QFileInfo::exists(path));
}

void TestSettings::ini_write_keeps_rest_of_file()
{
    const QString path = tmp_.filePath(QStringLiteral("main.ini"));
    QVERIFY(ini_write(path, QStringLiteral("FTP"), QStringLiteral("IP"), QStringLiteral("10.0.0.1")));
    QVERIFY(ini_write(path, QStringLiteral("FTP"), QStringLiteral("port"), QStringLiteral("21")));
    QVERIFY(ini_write(path, QStringLiteral("skin"), QStringLiteral("skinfile"), QStringLiteral("a.skn")));
    // Each ini_write() call is a complete load, change and save. This fourth call changes the IP
    // in place, and neither "port" nor the other section may suffer from it.
    QVERIFY(ini_write(path, QStringLiteral("FTP"), QStringLiteral("IP"), QStringLiteral("10.0.0.2")));
    IniFile ini(path);
    QCOMPARE(ini.keys(QStringLiteral("FTP")), (QStringList{QStringLiteral("IP"), QStringLiteral("port")}));
    QCOMPARE(ini.value(QStringLiteral("FTP"), QStringLiteral("IP")), QStringLiteral("10.0.0.2"));
    QCOMPARE(ini.value(QStringLiteral("skin"), QStringLiteral("skinfile")), QStringLiteral("a.skn"));
}

void TestSettings::folders_are_isolated_and_created()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Qt puts its test-mode folders under ".qttest", so this proves that config_dir() goes through
    // QStandardPaths and that test mode is in force.
    QVERIFY(config_dir().contains(QStringLiteral("/.qttest/")));
    // The folder functions create what they return, so callers can write into the result without
    // making it first.
    QVERIFY(QFileInfo(config_dir()).isDir());
    QVERIFY(QFileInfo(data_dir()).isDir());
    QCOMPARE(settings_path(kSysdataIni), QDir(config_dir()).filePath(QStringLiteral("ini/sysdata.ini")));
    QCOMPARE(default_database_path(), QDir(data_dir()).filePath(QStringLiteral("manudesk.db")));
    QCOMPARE(downloads_dir(), QDir(data_dir()).filePath(QStringLiteral("file")));
    QVERIFY(QFileInfo(downloads_dir()).isDir());
    QVERIFY(!home.isEmpty());
}

void TestSettings::clean_file_name_table_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Both slash kinds separate parts, ".." parts vanish and the remaining parts are joined with
    // "_". So "a/../../b" leaves "a" and "b" and becomes "a_b", while "../x" leaves just "x".
    QTest::newRow("parent") << "../x"
                            << "x";
    QTest::newRow("climbing") << "a/../../b"
                              << "a_b";
    QTest::newRow("backslash parent") << "..\\x"
                                      << "x";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "etc_passwd";
    QTest::newRow("windows absolute") << "C:\\Windows\\win.ini"
                                      << "C:_Windows_win.ini";
    // Control characters are removed without a substitute, so the halves close up to
    // "control.doc".
    QTest::newRow("control") << QStringLiteral("con\x01trol\n.doc") << "control.doc";
    QTest::newRow("chinese") << QStringLiteral("文档.docx") << QStringLiteral("文档.docx");
    QTest::newRow("chinese spaces kept inside") << QStringLiteral("我的 文档.docx") << QStringLiteral("我的 文档.docx");
    QTest::newRow("empty") << ""
                           << "";
    // Names made of dots or separators alone come out empty. Callers must be ready for an empty
    // result and choose a name of their own.
    QTest::newRow("dotdot") << ".."
                            << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dots") << "...."
                          << "";
    // Leading dots go, so a cleaned name can't become a hidden file. Trailing dots and spaces go
    // too, and a run of dots inside shrinks to one.
    QTest::newRow("hidden") << ".bashrc"
                            << "bashrc";
    QTest::newRow("trailing dot and space") << " report.doc. "
                                            << "report.doc";
    QTest::newRow("inner double dot") << "a..b.doc"
                                      << "a.b.doc";
    QTest::newRow("only separators") << "/\\/"
                                     << "";
}

void TestSettings::clean_file_name_table()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString cleaned = clean_file_name(name);
    QCOMPARE(cleaned, expected);
    // These hold for every row, whatever its expected text says, so a new row with a wrong
    // expectation would still be caught.
    QVERIFY(!cleaned.contains(QLatin1Char('/')));
    QVERIFY(!cleaned.contains(QLatin1Char('\\')));
    QVERIFY(!cleaned.contains(QLatin1String("..")));
    // An empty name is left out because joining it would give the folder itself, which
    // path_is_inside() doesn't count as inside.
    if (!cleaned.isEmpty())
        QVERIFY(path_is_inside(tmp_.path(), QDir(tmp_.path()).filePath(cleaned)));
}

void TestSettings::path_is_inside_table_data()
{
    QTest::addColumn<QString>("path"); // relative to the folder, or "/..." absolute
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain") << "x.doc" << true;
    QTest::newRow("chinese") << QStringLiteral("文档.docx") << true;
    // The path need not exist yet, nor its parent folders, so a target can be checked before it is
    // created.
    QTest::newRow("nested new") << "new/deeper/x" << true;
    QTest::newRow("parent") << "../x" << false;
    // Steps are followed one by one: "a", back to the folder, out to its parent, then "b", which
    // is outside. "a/../b" goes back only once and stays inside.
    QTest::newRow("climbing") << "a/../../b" << false;
    QTest::newRow("down and up") << "a/../b" << true;
    // On Unix a backslash is an ordinary character, so this is one odd file name and not a step
    // upwards.
    QTest::newRow("backslash is a name on unix") << "..\\x" << true;
    QTest::newRow("control") << QStringLiteral("con\x01trol") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("folder itself") << "." << false;
    // "folderbc" begins with the text "folder", so a plain string prefix test would wrongly accept
    // it. The comparison has to end at a path separator.
    QTest::newRow("sibling prefix") << "../folderbc/x" << false;
    QTest::newRow("absolute elsewhere") << "/etc/passwd" << false;
}

void TestSettings::path_is_inside_table()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    const QString folder = tmp_.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(tmp_.filePath(QStringLiteral("folderbc"))));
    QCOMPARE(path_is_inside(folder, path), inside);
    // A relative path is taken from the folder, not the working directory, so its absolute form
    // must give the same answer. Rows starting with "/" are skipped, since gluing "/etc/passwd"
    // behind the folder would put it inside.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        QCOMPARE(path_is_inside(folder, folder + QLatin1Char('/') + path), inside);
}

void TestSettings::path_is_inside_follows_symlinks()
{
    const QString folder = tmp_.filePath(QStringLiteral("links"));
    const QString outside = tmp_.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(outside));
    // The link sits in the folder but points out of it. By its text the path looks inside, and
    // x.doc doesn't exist, so the existing part of the path must be resolved before comparing.
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/escape")));
    QVERIFY(!path_is_inside(folder, folder + QStringLiteral("/escape/x.doc")));
    // The folder reached through a link of its own still counts.
    const QString alias = tmp_.filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(folder, alias));
    // Checked in both directions, because links have to be resolved in the folder argument as well
    // as in the path. Resolving just one side would make the same place look like two.
    QVERIFY(path_is_inside(alias, folder + QStringLiteral("/x.doc")));
    QVERIFY(path_is_inside(folder, alias + QStringLiteral("/x.doc")));
}

// A main() without a GUI is enough here, as the tests touch only files and strings.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
