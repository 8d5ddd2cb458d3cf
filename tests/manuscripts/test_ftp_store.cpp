// The FTP document store: settings in main.ini, the transfer tasks and their
// waits, the browser's folder on a real server, name texts, and opening a
// manuscript's document into file/.

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "manuscripts/document_dialogs.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/registration_window.h"
#include "tests/common/test_db.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace manudesk;
using namespace ftp_fixture;

namespace {

// Writes straight into the shared app_state(), so main.ini is not touched. Setting all five fields
// at once undoes whatever an earlier test left behind, such as a wrong password or port 1.
// Conversion 1 suits the UTF-8 servers; GBK tests pass 0.
void use_server(const FtpServer &server, int name_conversion = 1)
{
    FtpSettings &s = app_state().ftp_settings;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port;
    s.user = kUser;
    s.password = kPassword;
    s.name_conversion = name_conversion;
}

// Linear search for an exact name, returning the first match or -1. The index belongs to the
// entries as they stand now, so look it up again after a reload, a deletion or a change of folder.
int index_of(const FtpFolderView &view, const QString &name)
{
    for (int i = 0; i < view.entries().size(); ++i) {
        if (view.entries().at(i).name == name)
            return i;
    }
    return -1;
}

// Stops the running download once some bytes have arrived.
void stop_download_when_moving(QObject *context)
{
    // Parented to the context, so the timer still goes away with the test object if the download
    // never moves.
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        FtpTransfer &task = FtpStore::instance().download_task();
        // Requiring bytes as well as a running task makes the stop land in the middle of a
        // transfer, not during connect or login.
        if (task.is_running() && task.bytes_done() > 0) {
            task.stop();
            // deleteLater, because this lambda is running inside the timer's own signal; a direct
            // delete would destroy the sender and the lambda while both are in use.
            timer->deleteLater();
        }
    });
    // Polled from the event loop, so it works while a wait is processing events. Arm it before
    // calling a wait, since the wait does not return until the transfer has ended.
    timer->start(20);
}

// Adds one manuscript row with its document name and extension, the two values
// open_article_document builds the file name from. The rows stay for the rest of the run, so each
// test uses numbers of its own.
bool add_document(const QString &number, const QString &name, const QString &extension)
{
    QString error;
    const bool ok = exec_sql(SharedDatabase::db(),
                             QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文档名称],[后缀名]) VALUES (?,?,?)"),
                             {number, name, extension}, &error);
    // Callers wrap this in QVERIFY, which would print just the failed expression; the warning puts
    // the SQL error into the test log.
    if (!ok)
        qWarning() << error;
    return ok;
}

} // namespace

// Runs the FTP store against real server processes that are started once and shared by the tests.
// Files on the servers, database rows and the FtpStore singleton outlive a test, so each one works
// with its own file names and manuscript numbers. What init() resets before every test is the
// dialog record, the opened paths and the connection settings; a test that needs another server or
// a wrong password changes the settings itself.
class TestFtpStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void settings_round_trip();
    void file_extension_of_data();
    void file_extension_of();
    void size_text_data();
    void size_text();
    void folder_text();

    void folder_view_navigates_renames_and_deletes();
    void refused_rename_is_reported();
    void gbk_names_round_trip();
    void hostile_names();
    void upload_goes_straight_into_the_folder();
    void waits_end_on_failure();
    void wait_ends_when_stopped();

    void open_document_downloads_into_file_folder();
    void open_document_without_document();
    void open_document_existing_copy();
    void open_document_failures();

    void upload_confirmed_late_then_reload_after_idling();
    void store_lives_in_the_login_folder();
    void document_without_extension_or_with_slash_opens();
    void registered_document_lists_and_downloads_data();
    void registered_document_lists_and_downloads();
    void rename_onto_taken_name_is_refused();
    void folder_with_undecodable_name_is_deleted();
    void failed_listing_keeps_the_shown_folder();
    void links_to_folders_open_as_folders();
    void killed_upload_leaves_no_temporary_after_the_next();
    void upload_progress_follows_the_server();
    void busy_connection_says_so();

    // Qt cannot remove names that are not UTF-8; the system's rm can.
    void cleanupTestCase() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), work_.path()}); }

private:
    // Holds the server folders, the local files and the database. Declared before the servers, so
    // it is destroyed after them.
    QTemporaryDir work_;
    FtpServer utf8_;
    FtpServer gbk_;
    // Throttled, so a 2 MB transfer lasts long enough to be stopped or killed midway.
    FtpServer slow_;
    // Takes in 32768 bytes a second: the 192 KiB of the late upload need 196608 / 32768 = 6
    // seconds.
    FtpServer late_;
    // Logs in to /home/editor, below the server's own root, to tell the login folder and the root
    // apart.
    FtpServer home_;
    // Takes in 524288 bytes a second at an even pace, so 3 MiB last about 6 seconds and progress
    // can be sampled on the way.
    FtpServer reader_;
};

// Runs once before the tests. The order counts: test-mode paths and dialogs first, then the
// servers, the emptied download folder and the database.
void TestFtpStore::initTestCase()
{
    // Moves the standard paths to test locations before anything asks for one; otherwise main.ini
    // and file/ would be the real user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(work_.isValid());
    // Dialogs are then recorded, with answers taken from a queue, so no message box can block the
    // run.
    Dialogs::set_test_mode(true);

    // Each entry names the server, its folder and its mode. home_ also gets the login folder
    // twice: as the path the server reports, and as the matching folder below its root on disk.
    QVERIFY(start_servers(
        work_.path(), {{&utf8_, work_.filePath(QStringLiteral("srv-utf8")), QStringLiteral("utf8")},
                       {&gbk_, work_.filePath(QStringLiteral("srv-gbk")), QStringLiteral("gbk")},
                       {&slow_, work_.filePath(QStringLiteral("srv-slow")), QStringLiteral("throttle")},
                       {&late_, work_.filePath(QStringLiteral("srv-late")), QStringLiteral("utf8,rate=32768")},
                       {&reader_, work_.filePath(QStringLiteral("srv-reader")), QStringLiteral("utf8,steady=524288")},
                       {&home_, work_.filePath(QStringLiteral("srv-home")), QStringLiteral("utf8,home=/home/editor"),
                        QStringLiteral("home/editor")}}));

    // Test-mode folders outlive a run: start with an empty file/.
    QVERIFY(QDir(downloads_dir()).removeRecursively());

    // The manuscripts for open_article_document.
    QVERIFY(test_db::open(work_, QStringLiteral("store.db")));
}

// Runs before each test. Tests compare the shown texts and opened paths as whole lists, so
// leftovers from an earlier test would make them fail.
void TestFtpStore::init()
{
    Dialogs::clear_shown();
    Dialogs::opened_paths().clear();
    use_server(utf8_);
}

void TestFtpStore::settings_round_trip()
{
    FtpSettingsInput in;
    in.host = QStringLiteral("ftp.example.cn");
    in.port_text = QStringLiteral("2121");
    in.user = QStringLiteral("稿件员");
    // The characters =, ; and # have a meaning of their own in ini files; a password stored
    // carelessly would come back cut short or split.
    in.password = QStringLiteral("Secret=;#1");
    in.name_conversion = 1;
    // A state of its own, so saving does not redirect the shared app_state() to ftp.example.cn.
    AppState state;
    const Outcome saved = save_ftp_settings(in, state);
    QVERIFY2(saved, qPrintable(saved.message));
    QCOMPARE(state.ftp_settings.host, in.host);
    QCOMPARE(state.ftp_settings.port, 2121);

    // Start-up reads back what the window wrote.
    const FtpSettings read = read_ftp_settings();
    QCOMPARE(read.host, in.host);
    QCOMPARE(read.port, 2121);
    QCOMPARE(read.user, in.user);
    QCOMPARE(read.password, in.password);
    QCOMPARE(read.name_conversion, 1);
    // The flag can also be read by itself, and both readers must agree on it.
    QCOMPARE(read_ftp_name_conversion(), 1);

    // Enciphered on disk, owner-only, the flag plain.
    const QString path = settings_path(kMainIni);
    // Reads the bytes of the file itself, because going through the settings reader would decipher
    // them and prove nothing about what is on disk.
    const QByteArray raw = read_file(path);
    QVERIFY(!raw.contains("Secret"));
    QVERIFY(!raw.contains("ftp.example.cn"));
    QVERIFY(!raw.contains(in.user.toUtf8()));
    QCOMPARE(ini_read(path, QStringLiteral("FTP"), QStringLiteral("shift")), QStringLiteral("1"));
    // Masks out the four group and other bits and expects none of them set; the owner's bits are
    // left out of the comparison.
    QCOMPARE(
        QFile(path).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());

    // Other sections of main.ini stay. The window shows no stored values, so
    // empty boxes with "无需转换" change the encoding alone: the account stays.
    QVERIFY(ini_write(path, QStringLiteral("skin"), QStringLiteral("value"), QStringLiteral("3")));
    in = FtpSettingsInput();
    // The window shows the stored port; left as it is, the port stays.
    in.port_text = QStringLiteral("2121");
    // Host, user and password are empty in this input. Saving must keep the stored ones and write
    // just the changed flag.
    QVERIFY(save_ftp_settings(in, state));
    QCOMPARE(ini_read(path, QStringLiteral("FTP"), QStringLiteral("shift")), QStringLiteral("0"));
    QCOMPARE(ini_read(path, QStringLiteral("skin"), QStringLiteral("value")), QStringLiteral("3"));
    QCOMPARE(read_ftp_settings().host, QStringLiteral("ftp.example.cn"));
    QCOMPARE(read_ftp_settings().port, 2121);
    QCOMPARE(read_ftp_settings().user, QStringLiteral("稿件员"));
    QCOMPARE(read_ftp_settings().password, QStringLiteral("Secret=;#1"));
    QCOMPARE(read_ftp_name_conversion(), 0);
    // The running state has to keep the account too, not only the file; otherwise the program
    // would lose its login until the next start.
    QCOMPARE(state.ftp_settings.host, QStringLiteral("ftp.example.cn"));
    QCOMPARE(state.ftp_settings.password, QStringLiteral("Secret=;#1"));
    QCOMPARE(state.ftp_settings.name_conversion, 0);

    // A file that cannot be written is reported, not shown as saved.
    QFile::remove(path);
    // A folder blocks the write for every account, including root, whom missing write permissions
    // would not stop.
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be
    const Outcome refused = save_ftp_settings(in, state);
    QVERIFY(!refused);
    QVERIFY(!refused.message.isEmpty());
    // rmdir removes an empty folder and nothing else, so this also shows that the refused save
    // left nothing inside, and it frees the path again.
    QVERIFY(QDir().rmdir(path));
}

void TestFtpStore::file_extension_of_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.doc"
                           << "doc";
    QTest::newRow("several dots") << "a.b.doc"
                                  << "doc";
    // Backslash paths must work on any platform, and the extension keeps its case: DOCX is not
    // turned into docx.
    QTest::newRow("windows path") << "C:\\稿件\\a.b.DOCX"
                                  << "DOCX";
    QTest::newRow("unix path") << "/home/u/稿件.pdf"
                               << "pdf";
    QTest::newRow("no extension") << "readme"
                                  << "";
    // A dot before the last separator belongs to a folder. Taking everything after the last dot
    // would give "v2\readme" here.
    QTest::newRow("dot only in folder") << "C:\\dir.v2\\readme"
                                        << "";
    QTest::newRow("dot only in unix folder") << "/tmp/dir.v2/readme"
                                             << "";
    // A dot with nothing after it counts as no extension.
    QTest::newRow("trailing dot") << "a."
                                  << "";
}

void TestFtpStore::file_extension_of()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    // The namespace is needed: inside this class the plain name means the test slot, which hides
    // the free function.
    QCOMPARE(manudesk::file_extension_of(path), extension);
}

// Pins down where the unit changes and how each one rounds. The unit moves on at 1000, while the
// division is by 1024.
void TestFtpStore::size_text_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // Folders carry size -1 in the listing and are shown with that number as it is.
    QTest::newRow("folder") << qint64(-1) << "-1 B";
    QTest::newRow("empty") << qint64(0) << "0 B";
    QTest::newRow("999") << qint64(999) << "999 B";
    // 1000 bytes already count as KB, and 1000 / 1024 in whole numbers is 0; the same goes for
    // 1023.
    QTest::newRow("1000") << qint64(1000) << "0 KB";
    QTest::newRow("1023") << qint64(1023) << "0 KB";
    // KB are cut off, not rounded: 1536 / 1024 = 1.5 is shown as 1.
    QTest::newRow("1536") << qint64(1536) << "1 KB";
    // The last size shown in KB: 1023999 / 1024 is just under 1000 and is cut to 999.
    QTest::newRow("999 KB") << qint64(999 * 1024 + 1023) << "999 KB";
    // One byte more than the row above switches to Mb, now with rounded decimals: 1024000 /
    // 1048576 = 0.9766 becomes 0.98.
    QTest::newRow("1000 KB") << qint64(1000 * 1024) << "0.98 Mb";
    // Whole values carry no decimals: "1", not "1.00".
    QTest::newRow("1 MB") << qint64(1048576) << "1 Mb";
    // Mb is the largest unit, so 1500 is not turned into a larger one.
    QTest::newRow("1500 MB") << qint64(1500) * 1048576 << "1500 Mb";
}

void TestFtpStore::size_text()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(ftp_size_text(size), text);
}

// A folder's text ends in a slash, and the root, which already is one, must not become "//".
void TestFtpStore::folder_text()
{
    QCOMPARE(ftp_folder_text(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(ftp_folder_text(QStringLiteral("/2024")), QStringLiteral("/2024/"));
    QCOMPARE(ftp_folder_text(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
}

// Walks one tree the way the browser does: in, rename, delete, reload and up again. Every step is
// checked both in the view and on the server's disk, since the view alone could show a change that
// never happened.
void TestFtpStore::folder_view_navigates_renames_and_deletes()
{
    // The space and the # would be mangled if names were handled as URLs.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("view/2024/稿件 #1.doc")), "one"));
    // A file at this level and one a level deeper, so that removing "tree" later has to work
    // through nested folders.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("view/2024/tree/a.txt")), "a"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("view/2024/tree/sub/b.txt")), "b"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("view/keep.doc")), "keep"));

    FtpFolderView view;
    FtpResult r = view.connect();
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(view.at_root());
    QCOMPARE(view.folder_text(), QStringLiteral("/"));
    int i = index_of(view, QStringLiteral("view"));
    QVERIFY(i >= 0);
    QVERIFY(view.entries().at(i).is_folder);
    QVERIFY(view.info_text(i).endsWith(QStringLiteral("文件大小：-1 B")));

    QVERIFY(view.open_folder(i).ok);
    QVERIFY(!view.at_root());
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("2024"))).ok);
    QCOMPARE(view.folder_text(), QStringLiteral("/view/2024/"));
    QCOMPARE(view.entries().size(), 2);
    // A file does not open as a folder.
    QVERIFY(!view.open_folder(index_of(view, QStringLiteral("稿件 #1.doc"))).ok);
    // After the refusal the view must still stand where it was; otherwise the next command would
    // act in the wrong folder.
    QCOMPARE(view.folder_text(), QStringLiteral("/view/2024/"));

    // Renamed in place, in the same folder.
    i = index_of(view, QStringLiteral("稿件 #1.doc"));
    // The %20 is literal text. It must arrive on disk as those three characters and not be decoded
    // into a space.
    r = view.rename(i, QStringLiteral("终稿 %20.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    // The entry is changed in place, so the same index stays valid after a rename without a
    // reload.
    QCOMPARE(view.entries().at(i).name, QStringLiteral("终稿 %20.doc"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("view/2024/终稿 %20.doc"))), QByteArray("one"));
    // A new name may not be a path.
    QVERIFY(!view.rename(i, QStringLiteral("../moved.doc")).ok);
    QVERIFY(!view.rename(i, QString()).ok);
    // The file is still here under its old name, so neither refused rename reached the server.
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("view/2024/终稿 %20.doc"))));

    QVERIFY(view.remove_file(i).ok);
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("view/2024/终稿 %20.doc"))));
    QVERIFY(view.reload().ok);
    // What remains is "tree"; the reload asks the server afresh and does not rely on the view's
    // own bookkeeping.
    QCOMPARE(view.entries().size(), 1);

    // Deletes the folder with everything below it, here a.txt and sub/b.txt.
    r = view.remove_folder(index_of(view, QStringLiteral("tree")));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("view/2024/tree"))));
    QVERIFY(view.reload().ok);
    QVERIFY(view.entries().isEmpty());

    // Up: /view/2024/ -> /view/ -> /.
    QVERIFY(view.go_up().ok);
    QCOMPARE(view.folder_text(), QStringLiteral("/view/"));
    QVERIFY(index_of(view, QStringLiteral("keep.doc")) >= 0);
    QVERIFY(view.go_up().ok);
    QVERIFY(view.at_root());
    QVERIFY(index_of(view, QStringLiteral("view")) >= 0);
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("view/keep.doc"))));
}

void TestFtpStore::refused_rename_is_reported()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("gone.doc")), "x"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    const int i = index_of(view, QStringLiteral("gone.doc"));
    QVERIFY(i >= 0);
    // Someone else removed it meanwhile: the server answers 550.
    QVERIFY(QFile::remove(utf8_.disk(QStringLiteral("gone.doc"))));
    const FtpResult r = view.rename(i, QStringLiteral("renamed.doc"));
    QVERIFY(!r.ok);
    QVERIFY2(r.reply.startsWith(QStringLiteral("550")), qPrintable(r.reply));
    // The view may take over the new name only after the server has agreed; here it has to keep
    // the old one.
    QCOMPARE(view.entries().at(i).name, QStringLiteral("gone.doc"));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("renamed.doc"))));
    // Deleting it fails the same way.
    QVERIFY(!view.remove_file(i).ok);
}

// The round trip covers each command that sends a name: opening, downloading, renaming and
// deleting. A name listed in GBK but sent back in UTF-8 would not be found on this server.
void TestFtpStore::gbk_names_round_trip()
{
    // Flag 0: the server spells names in GBK; listed names go back in GBK.
    use_server(gbk_, 0);
    // The full-width brackets and the Chinese names have different bytes in GBK and UTF-8, so a
    // wrong encoding cannot pass unnoticed.
    QVERIFY(write_file(gbk_.disk(QStringLiteral("稿件库/第3期（修改）.doc")), "gbk content"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("稿件库"))).ok);
    QCOMPARE(view.folder_text(), QStringLiteral("/稿件库/"));
    int i = index_of(view, QStringLiteral("第3期（修改）.doc"));
    QVERIFY(i >= 0);

    // The task gets the path from the view and a local folder; the local file name is left to the
    // store, which is why the result is read through downloaded_file_path().
    QVERIFY(start_download_task(view.entry_path(i), work_.filePath(QStringLiteral("gbk-dl"))));
    FtpWaitResult w = wait_for_download(1000, view.entries().at(i).size);
    QVERIFY2(w.completed(), qPrintable(w.message));
    QCOMPARE(read_file(FtpStore::instance().downloaded_file_path()), QByteArray("gbk content"));
    QCOMPARE(FtpStore::instance().download_state_text(), QStringLiteral("下载完成"));

    FtpResult r = view.rename(i, QStringLiteral("终稿.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(QFileInfo::exists(gbk_.disk(QStringLiteral("稿件库/终稿.doc"))));
    QVERIFY(view.remove_file(i).ok);
    QVERIFY(!QFileInfo::exists(gbk_.disk(QStringLiteral("稿件库/终稿.doc"))));
    QVERIFY(view.go_up().ok);
    // The folder is empty by now, but its own name must also go out in GBK to be deleted.
    QVERIFY(view.remove_folder(index_of(view, QStringLiteral("稿件库"))).ok);
    QVERIFY(!QFileInfo::exists(gbk_.disk(QStringLiteral("稿件库"))));
}

void TestFtpStore::hostile_names()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("hostile/plain.txt")), "plain"));
    // Put where "/hostile/../../evil.txt" would end up, as steps above the root stay at the root.
    // If the name were used as a path, this is the file that would be deleted or renamed.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("evil.txt")), "root file"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("hostile"))).ok);
    // The test wrote only plain.txt into this folder; the server adds this entry to the listing
    // itself.
    const int i = index_of(view, QStringLiteral("../../evil.txt"));
    QVERIFY(i >= 0);
    // A listed name with path steps is never sent back as a path.
    QVERIFY(view.entry_path(i).isEmpty());
    QVERIFY(!view.remove_file(i).ok);
    QVERIFY(!view.rename(i, QStringLiteral("x.txt")).ok);
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("evil.txt"))));

    // As a local name it stays in the download folder.
    const QString base = work_.filePath(QStringLiteral("hostile-store"));
    // Two levels deep on purpose: "in/here/../../evil.txt" would be a file directly in the base
    // folder, and the check of everything under base would show it.
    const QString folder = QDir(base).filePath(QStringLiteral("in/here"));
    QVERIFY(start_download_task(QStringLiteral("/hostile/plain.txt"), folder, QStringLiteral("../../evil.txt")));
    const FtpWaitResult w = wait_for_download();
    QVERIFY2(w.completed(), qPrintable(w.message));
    QVERIFY(path_is_inside(folder, FtpStore::instance().downloaded_file_path()));
    // Exactly one file under base, and the next check places it in in/here, so nothing was written
    // beside the intended folder.
    QCOMPARE(files_under(base).size(), 1);
    QVERIFY(files_under(base).first().startsWith(QStringLiteral("in/here/")));
}

// Uploads one local file twice, first into a folder under its own name, then into the root under a
// given name. Files of the same name in both places show up any upload that lands in the wrong
// one.
void TestFtpStore::upload_goes_straight_into_the_folder()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("same.doc")), "root copy"));
    QVERIFY(QDir().mkpath(utf8_.disk(QStringLiteral("sub"))));
    const QString local = work_.filePath(QStringLiteral("up/same.doc"));
    const QByteArray data = random_bytes(200 * 1024);
    QVERIFY(write_file(local, data));

    FtpStore &store = FtpStore::instance();
    // The spy must be in place before the upload starts, because the signal has already been
    // counted by the time upload_document returns.
    QSignalSpy handed(&store, &FtpStore::transfer_handed_over);
    // With an empty remote name the local file name is used, so the file arrives as /sub/same.doc.
    const Outcome started = upload_document(local, {}, QStringLiteral("/sub"));
    QVERIFY2(started, qPrintable(started.message));
    QCOMPARE(handed.size(), 1);
    // Handing over is not yet starting: the state text is still empty here and reaches 上传完成 by the
    // end of the wait.
    QCOMPARE(store.upload_state_text(), QString());
    FtpWaitResult w = wait_for_upload();
    QVERIFY2(w.completed(), qPrintable(w.message));
    QCOMPARE(store.upload_state_text(), QStringLiteral("上传完成"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("sub/same.doc"))), data);
    // The root file of the same name is untouched.
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("same.doc"))), QByteArray("root copy"));

    // The root, under a remote name (as the registration does), replacing.
    QVERIFY(upload_document(local, QStringLiteral("same.doc")));
    QVERIFY(wait_for_upload().completed());
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("same.doc"))), data);
    // The percentage stays at 100 after the transfer has ended and is not reset.
    QVERIFY(store.progress_percent() == 100);

    // A remote name that is a path is refused.
    const Outcome refused = upload_document(local, QStringLiteral("../x.doc"), QStringLiteral("/sub"));
    // Refused at once by upload_document itself, so there is no task to wait for.
    QVERIFY(!refused);
    QVERIFY(!refused.message.isEmpty());
}

// A failure must end the wait and be told apart from both completion and a stop by the user; a
// wait that looked for success alone would hang here.
void TestFtpStore::waits_end_on_failure()
{
    app_state().ftp_settings.password = QStringLiteral("wrong password");
    QVERIFY(!reconnect_ftp());
    QVERIFY(!reconnect_ftp_result().message.isEmpty());

    QVERIFY(write_file(utf8_.disk(QStringLiteral("f.doc")), "f"));
    // Starting succeeds although the login will fail: the task connects later, so the error comes
    // from the wait and not from this call.
    QVERIFY(start_download_task(QStringLiteral("/f.doc"), work_.filePath(QStringLiteral("fail"))));
    FtpWaitResult w = wait_for_download(500);
    QVERIFY(!w.completed());
    QVERIFY(!w.stopped());
    QCOMPARE(w.state, FtpTransfer::State::Failed);
    QVERIFY(!w.message.isEmpty());
    QVERIFY(FtpStore::instance().download_state_text() != QStringLiteral("下载完成"));
    // A failed download must not leave an empty or partial file that could pass for the document.
    QVERIFY(!QFileInfo::exists(work_.filePath(QStringLiteral("fail/f.doc"))));

    const QString local = work_.filePath(QStringLiteral("fail-up.doc"));
    QVERIFY(write_file(local, "u"));
    QVERIFY(upload_document(local));
    w = wait_for_upload();
    QCOMPARE(w.state, FtpTransfer::State::Failed);
    // After a failed upload the text stays at 上传开始, so the text alone does not reveal the failure;
    // use the state in the wait's result.
    QCOMPARE(FtpStore::instance().upload_state_text(), QStringLiteral("上传开始"));

    // A remote file that is not there fails as well.
    use_server(utf8_);
    // Logs in again with the right password, so the failure below comes from the missing file and
    // not from the account.
    QVERIFY(reconnect_ftp());
    QVERIFY(start_download_task(QStringLiteral("/not there.doc"), work_.filePath(QStringLiteral("fail"))));
    w = wait_for_download();
    QCOMPARE(w.state, FtpTransfer::State::Failed);
}

void TestFtpStore::wait_ends_when_stopped()
{
    use_server(slow_);
    QVERIFY(write_file(slow_.disk(QStringLiteral("big.bin")), random_bytes(2 * 1024 * 1024)));
    // Still running when the second start is tried, because 2 MB take a while on the throttled
    // server.
    QVERIFY(start_download_task(QStringLiteral("/big.bin"), work_.filePath(QStringLiteral("stop"))));
    // One download at a time.
    const Outcome refused = start_download_task(QStringLiteral("/big.bin"), work_.filePath(QStringLiteral("stop2")));
    QVERIFY(!refused);
    QVERIFY(!refused.message.isEmpty());
    // Armed after the refused start and before the wait, which needs the timer to bring it to an
    // end.
    stop_download_when_moving(this);
    const FtpWaitResult w = wait_for_download(500);
    QVERIFY(w.stopped());
    QVERIFY(!w.completed());
    // What had arrived by then must not remain under the final name.
    QVERIFY(!QFileInfo::exists(work_.filePath(QStringLiteral("stop/big.bin"))));
}

void TestFtpStore::open_document_downloads_into_file_folder()
{
    const QByteArray data = random_bytes(100 * 1024);
    QVERIFY(write_file(utf8_.disk(QStringLiteral("WG2024030001稿件.docx")), data));
    QVERIFY(add_document(QStringLiteral("WG2024030001"), QStringLiteral("WG2024030001稿件"), QStringLiteral("docx")));

    // Runs the whole path: look up the row, join name and extension, download into file/ and hand
    // the file to the desktop, which in test mode just records the path.
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030001")), OpenDocumentEnd::Opened);
    const QString expected = QDir(downloads_dir()).filePath(QStringLiteral("WG2024030001稿件.docx"));
    QCOMPARE(Dialogs::opened_paths(), QStringList{expected});
    QCOMPARE(read_file(expected), data);
    // A download that goes well shows no message at all.
    QVERIFY(Dialogs::shown_texts().isEmpty());

    // A hostile document name is cleaned and stays in file/.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("evil.doc")), "evil"));
    QVERIFY(add_document(QStringLiteral("WG2024030009"), QStringLiteral("../../evil"), QStringLiteral("doc")));
    Dialogs::opened_paths().clear();
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030009")), OpenDocumentEnd::Opened);
    // The exact local name is left open here; what counts is that it lies inside file/ and holds
    // the right content.
    QCOMPARE(Dialogs::opened_paths().size(), 1);
    QVERIFY(path_is_inside(downloads_dir(), Dialogs::opened_paths().first()));
    QCOMPARE(read_file(Dialogs::opened_paths().first()), QByteArray("evil"));

    // Stopped by the user: nothing opened.
    use_server(slow_);
    QVERIFY(write_file(slow_.disk(QStringLiteral("slow.bin")), random_bytes(2 * 1024 * 1024)));
    QVERIFY(add_document(QStringLiteral("WG2024030010"), QStringLiteral("slow"), QStringLiteral("bin")));
    Dialogs::opened_paths().clear();
    // open_article_document waits inside itself, so the timer has to be armed before the call.
    stop_download_when_moving(this);
    // A stop by the user has a result of its own, so it is not reported as a failed download.
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030010")), OpenDocumentEnd::Stopped);
    QVERIFY(Dialogs::opened_paths().isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(downloads_dir()).filePath(QStringLiteral("slow.bin"))));
}

void TestFtpStore::open_document_without_document()
{
    QVERIFY(add_document(QStringLiteral("WG2024030002"), QStringLiteral("无文档"), QString()));
    // A server that would fail shows that no connect was tried.
    app_state().ftp_settings.port = 1;
    // NoDocument, and not ConnectFailed, shows that the row was judged before any connection was
    // made.
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030002")), OpenDocumentEnd::NoDocument);
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("当前记录没有上传过文档！")});
    Dialogs::clear_shown();
    // A number without a row ends the same way as a row without a document.
    QCOMPARE(open_article_document(nullptr, QStringLiteral("no such number")), OpenDocumentEnd::NoDocument);
    QVERIFY(Dialogs::opened_paths().isEmpty());
}

void TestFtpStore::open_document_existing_copy()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("copy.doc")), "server copy"));
    QVERIFY(add_document(QStringLiteral("WG2024030003"), QStringLiteral("copy"), QStringLiteral("doc")));
    const QString local = QDir(downloads_dir()).filePath(QStringLiteral("copy.doc"));
    // The two copies differ in content, so reading the file afterwards tells which one was opened.
    QVERIFY(write_file(local, "local copy"));

    // Cancel: the local copy opens, the server is not asked.
    app_state().ftp_settings.port = 1;
    // The question is answered from the queue, so the answer must be there before the call that
    // asks it.
    Dialogs::queue_answer(false);
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030003")), OpenDocumentEnd::Opened);
    QCOMPARE(Dialogs::shown_texts(),
             QStringList{QStringLiteral("当前要下载的文件已经存在于指定目录，是否要重新下载？")});
    QCOMPARE(Dialogs::opened_paths(), QStringList{local});
    QCOMPARE(read_file(local), QByteArray("local copy"));

    // OK: a fresh copy.
    use_server(utf8_);
    Dialogs::opened_paths().clear();
    Dialogs::queue_answer(true);
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030003")), OpenDocumentEnd::Opened);
    QCOMPARE(Dialogs::opened_paths(), QStringList{local});
    // The fresh download replaces the local copy under the same name and does not save a second
    // file beside it.
    QCOMPARE(read_file(local), QByteArray("server copy"));
}

void TestFtpStore::open_document_failures()
{
    QVERIFY(add_document(QStringLiteral("WG2024030004"), QStringLiteral("missing"), QStringLiteral("doc")));
    const QString local = QDir(downloads_dir()).filePath(QStringLiteral("missing.doc"));

    app_state().ftp_settings.password = QStringLiteral("wrong");
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030004")), OpenDocumentEnd::ConnectFailed);
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    // Compares the beginning only: after the code 530 comes the server's own wording.
    QVERIFY(Dialogs::shown_texts().first().startsWith(
        QStringLiteral("文稿所在FTP服务器打开失败，请检查相关配置是否正确！\n登录FTP服务器失败：用户名或密码不正确\n服"
                       "务器回复：530")));

    // Not on the server: reported, nothing opened, an earlier copy kept.
    use_server(utf8_);
    QVERIFY(write_file(local, "earlier"));
    Dialogs::clear_shown();
    // The earlier copy makes the program ask first whether to download again; this says yes.
    Dialogs::queue_answer(true);
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030004")), OpenDocumentEnd::DownloadFailed);
    // First the question about the existing copy, then the failure, which is why the failure is
    // looked up at index 1.
    QCOMPARE(Dialogs::shown_texts().size(), 2);
    // Said once what failed, the server's reply as the detail.
    QVERIFY2(
        Dialogs::shown_texts().at(1).startsWith(QStringLiteral("文稿下载失败：服务器上没有这个文件\n服务器回复：550")),
        qPrintable(Dialogs::shown_texts().at(1)));
    QVERIFY(Dialogs::opened_paths().isEmpty());
    // The old copy survives, so a download must not overwrite the final file before it has
    // succeeded.
    QCOMPARE(read_file(local), QByteArray("earlier"));
}

void TestFtpStore::upload_confirmed_late_then_reload_after_idling()
{
    // The server takes about 6 s to take in what the network buffered at
    // once, and confirms only then.
    use_server(late_);
    QVERIFY(write_file(late_.disk(QStringLiteral("WG2024030020稿件.doc")), "earlier document"));
    // Connected before the upload and not used again until after it, so that this connection
    // really sits idle for those seconds.
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    const QByteArray data = random_bytes(192 * 1024);
    const QString local = work_.filePath(QStringLiteral("late/稿件.doc"));
    QVERIFY(write_file(local, data));

    QElapsedTimer timer;
    timer.start();
    const Outcome started = upload_document(local, QStringLiteral("WG2024030020稿件.doc"), QStringLiteral("/"));
    QVERIFY2(started, qPrintable(started.message));
    const FtpWaitResult w = wait_for_upload();
    QVERIFY2(w.completed(), qPrintable(w.message));
    // The lower limit matters. The network takes the 192 KiB at once, so a wait that ended when
    // the data was sent would be back long before the 6 seconds are over and report success too
    // early.
    QVERIFY2(timer.elapsed() > 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(FtpStore::instance().upload_state_text(), QStringLiteral("上传完成"));
    QCOMPARE(read_file(late_.disk(QStringLiteral("WG2024030020稿件.doc"))), data);
    // Nothing of the temporary name is left.
    QCOMPARE(files_under(late_.root), QStringList{QStringLiteral("WG2024030020稿件.doc")});

    // The browser's connection idled through all that: the reload works.
    const FtpResult r = view.reload();
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(view.entries().size(), 1);
    // 196608 bytes, not the 16 of "earlier document": the reload shows the new file and not the
    // old listing.
    QCOMPARE(view.entries().at(0).size, qint64(data.size()));
}

void TestFtpStore::store_lives_in_the_login_folder()
{
    // A server without chroot: the account's folder is /home/editor.
    use_server(home_);
    // Lies in the server's real root, outside the login folder.
    QVERIFY(write_file(home_.disk(QStringLiteral("elsewhere.doc")), "not ours"));
    const QByteArray data = random_bytes(30 * 1024);
    const QString local = work_.filePath(QStringLiteral("home/论文.docx"));
    QVERIFY(write_file(local, data));

    // The registration's upload: the store's root is the login folder.
    QVERIFY(reconnect_ftp());
    // No folder is given, so the file goes to the store's root, which has to be home/editor on
    // this server's disk and not the top folder.
    QVERIFY(upload_document(local, QStringLiteral("WG2024030030-论文.docx")));
    FtpWaitResult w = wait_for_upload();
    QVERIFY2(w.completed(), qPrintable(w.message));
    QCOMPARE(read_file(home_.disk(QStringLiteral("home/editor/WG2024030030-论文.docx"))), data);

    QVERIFY(add_document(QStringLiteral("WG2024030030"), QStringLiteral("WG2024030030-论文"), QStringLiteral("docx")));
    QCOMPARE(open_article_document(nullptr, QStringLiteral("WG2024030030")), OpenDocumentEnd::Opened);
    QCOMPARE(read_file(Dialogs::opened_paths().value(0)), data);

    // The browser opens there and goes no higher.
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.at_root());
    QVERIFY(index_of(view, QStringLiteral("WG2024030030-论文.docx")) >= 0);
    // "home" exists in the server's real root; seeing it would mean that the browser had opened
    // there.
    QVERIFY(index_of(view, QStringLiteral("home")) < 0);
    // Going up at the root succeeds and changes nothing, so callers need not treat it as an error.
    QVERIFY(view.go_up().ok);
    QVERIFY(view.at_root());

    // The browser's upload into a folder of it.
    QVERIFY(QDir().mkpath(home_.disk(QStringLiteral("home/editor/2024"))));
    QVERIFY(upload_document(local, {}, QStringLiteral("/2024")));
    w = wait_for_upload();
    QVERIFY2(w.completed(), qPrintable(w.message));
    QCOMPARE(read_file(home_.disk(QStringLiteral("home/editor/2024/论文.docx"))), data);
}

void TestFtpStore::document_without_extension_or_with_slash_opens()
{
    // As the registration uploads: 文档名称 and the stored 后缀名 give the name.
    struct Case {
        // The manuscript number, the document title and the local file to upload, relative to
        // work_.
        QString number, title, local;
    };
    // The first file has no extension; the second title contains a slash, which cannot be part of
    // a file name.
    const QList<Case> cases = {
        {QStringLiteral("WG2024030040"), QStringLiteral("WG2024030040-李四-说明"), QStringLiteral("noext/readme")},
        {QStringLiteral("WG2024030041"), QStringLiteral("WG2024030041-李四-A/B测试"), QStringLiteral("slash/测试.pdf")},
    };
    for (const Case &c : cases) {
        const QByteArray data = random_bytes(10 * 1024);
        const QString local = work_.filePath(c.local);
        QVERIFY(write_file(local, data));
        const QString extension = ftp_document_extension(local);
        // The remote name is made from title and extension by the same helpers the registration
        // uses. Opening the document has to arrive at the same name again, so both sides must keep
        // to one rule.
        const Outcome started = upload_document(local, ftp_document_file_name(c.title, extension), QStringLiteral("/"));
        QVERIFY2(started, qPrintable(started.message));
        const FtpWaitResult w = wait_for_upload();
        QVERIFY2(w.completed(), qPrintable(w.message));
        // The title goes in unchanged, slash included, so the cleaning has to happen on opening as
        // well. What is stored for a file without an extension must still count as a document,
        // unlike the null extension in open_document_without_document.
        QVERIFY(add_document(c.number, c.title, extension));

        Dialogs::opened_paths().clear();
        QCOMPARE(open_article_document(nullptr, c.number), OpenDocumentEnd::Opened);
        QCOMPARE(Dialogs::opened_paths().size(), 1);
        QCOMPARE(read_file(Dialogs::opened_paths().first()), data);
        QVERIFY(path_is_inside(downloads_dir(), Dialogs::opened_paths().first()));
    }
    // Opened paths were cleared in each round, so this is the second case, where A/B has become
    // A_B.
    QCOMPARE(QFileInfo(Dialogs::opened_paths().first()).fileName(), QStringLiteral("WG2024030041-李四-A_B测试.pdf"));
    // A document without an extension gets no trailing dot.
    QVERIFY(QFileInfo::exists(QDir(downloads_dir()).filePath(QStringLiteral("WG2024030040-李四-说明"))));
}

// Whatever encoding is chosen, the name a registration stores is the name
// the store lists its file under, and opening it downloads that file.
void TestFtpStore::registered_document_lists_and_downloads_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("conversion");
    QTest::addColumn<QString>("title");
    // Both encodings run against both servers, including the pairs that do not match. There the
    // name may look odd on the server's disk, but storing, listing and opening must still agree.
    QTest::newRow("UTF-8 server, 无需转换") << "utf8" << 0 << QStringLiteral("论稻作（上）");
    QTest::newRow("UTF-8 server, UTF8到GB2312") << "utf8" << 1 << QStringLiteral("论稻作（上）");
    QTest::newRow("GBK server, 无需转换") << "gbk" << 0 << QStringLiteral("论稻作（上）");
    QTest::newRow("GBK server, UTF8到GB2312") << "gbk" << 1 << QStringLiteral("论稻作（上）");
    QTest::newRow("title with a slash, 无需转换") << "utf8" << 0 << QStringLiteral("A/B测试");
}

// Goes through the real registration window: upload, save, then find and open the document again.
// What ties the steps together is the document name in the database.
void TestFtpStore::registered_document_lists_and_downloads()
{
    QFETCH(QString, server);
    QFETCH(int, conversion);
    QFETCH(QString, title);
    test_db::sign_in_admin();
    use_server(server == QLatin1String("gbk") ? gbk_ : utf8_, conversion);
    const QByteArray data = random_bytes(5000);
    const QString local = work_.filePath(QStringLiteral("reg/稿件.doc"));
    QVERIFY(write_file(local, data));

    ArticleRegistrationWindow w;
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者"))->setText(QStringLiteral("张作者"));
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章标题"))->setText(title);
    w.findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->setText(local);
    // Upload before save, in the order of the window's use; the saved row then refers to a file
    // that is already on the server.
    w.upload();
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("上传完成！")});
    Dialogs::clear_shown();
    w.save();
    // No message is expected from saving; if one appears, its text is printed as the reason for
    // the failure.
    QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
    // The number comes from the window, not from the test, so the row is looked up by what the
    // window shows.
    const QString number = w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章编号"))->text();

    QSqlQuery q(SharedDatabase::db());
    QVERIFY(q.prepare(QStringLiteral("SELECT [文档名称],[后缀名] FROM [文章信息表] WHERE [文章编号] = ?")));
    q.addBindValue(number);
    QVERIFY(q.exec() && q.next());
    const QString stored = q.value(0).toString();
    QCOMPARE(q.value(1).toString(), QStringLiteral("doc"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_文档名称"))->text(), stored);
    // Listed in the store's root under the stored name, as the browser shows it.
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    // Compares with the name as stored, not as typed. For "A/B测试" this means that the slash is
    // already gone from the stored name, since a file on the server cannot have one.
    QVERIFY2(index_of(view, stored + QStringLiteral(".doc")) >= 0, qPrintable(stored));
    Dialogs::opened_paths().clear();
    QCOMPARE(open_article_document(nullptr, number), OpenDocumentEnd::Opened);
    QCOMPARE(Dialogs::opened_paths().size(), 1);
    QCOMPARE(read_file(Dialogs::opened_paths().first()), data);
}

// Many servers carry out such a rename and silently replace the target, which would lose a
// manuscript. The contents of both files are therefore compared, not just the reply.
void TestFtpStore::rename_onto_taken_name_is_refused()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("two/WG2024030050.doc")), "first manuscript"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("two/WG2024030051.doc")), "second manuscript"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("two"))).ok);
    const int i = index_of(view, QStringLiteral("WG2024030050.doc"));
    const FtpResult r = view.rename(i, QStringLiteral("WG2024030051.doc"));
    QVERIFY(!r.ok);
    // A flag of its own lets the caller tell a taken name from other failures without reading the
    // message.
    QVERIFY(r.exists);
    QCOMPARE(view.entries().at(i).name, QStringLiteral("WG2024030050.doc"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("two/WG2024030050.doc"))), QByteArray("first manuscript"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("two/WG2024030051.doc"))), QByteArray("second manuscript"));
    QVERIFY(view.reload().ok);
    QCOMPARE(view.entries().size(), 2);
}

void TestFtpStore::folder_with_undecodable_name_is_deleted()
{
    // Under "UTF8到GB2312" a GBK name cannot be read; it goes all the same.
    const QByteArray gbk_name("\xb5\xda"
                              "3"
                              "\xc6\xda.doc"); // 第3期.doc in GBK
    QVERIFY(write_raw_named_file(utf8_.disk(QStringLiteral("old names")), gbk_name, "gbk"));
    // A second unreadable name, left in place for remove_folder after the first has been renamed.
    QVERIFY(write_raw_named_file(utf8_.disk(QStringLiteral("old names")), gbk_name + ".bak", "gbk"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("old names/新.doc")), "utf8"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("old names"))).ok);
    QCOMPARE(view.entries().size(), 3);
    int unreadable = -1;
    // Looks for the raw bytes, because the decoded name is damaged and cannot identify the entry.
    for (int i = 0; i < view.entries().size(); ++i)
        unreadable = view.entries().at(i).raw_name == gbk_name ? i : unreadable;
    QVERIFY(unreadable >= 0);
    // For display the unreadable bytes become replacement characters. Such a text cannot be turned
    // back into the name, so commands have to send raw_name.
    QVERIFY(view.entries().at(unreadable).display_name().contains(QChar::ReplacementCharacter));
    QVERIFY(view.info_text(unreadable).startsWith(QStringLiteral("修改时间：")));
    // The old name goes out as raw bytes and the new one in UTF-8, which is how a damaged name can
    // be repaired from the browser.
    const FtpResult renamed = view.rename(unreadable, QStringLiteral("第3期.doc"));
    QVERIFY2(renamed.ok, qPrintable(renamed.message));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("old names/第3期.doc"))), QByteArray("gbk"));

    QVERIFY(view.go_up().ok);
    // Still inside are the .bak with its GBK name and 新.doc. The server would refuse to remove a
    // folder that is not empty, so both kinds of name must be deleted first.
    const FtpResult r = view.remove_folder(index_of(view, QStringLiteral("old names")));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("old names"))));
}

// The main function and the moc code need just the class declaration above, so the slots defined
// further down are run as well.
QTEST_MAIN(TestFtpStore)
#include "test_ftp_store.moc"

void TestFtpStore::failed_listing_keeps_the_shown_folder()
{
    // "locked" opens on the server but its listing is refused.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("shown/a.doc")), "a"));
    // The same file name as in the parent folder, so a deletion in the wrong folder would succeed
    // and be noticed.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("shown/locked/a.doc")), "locked a"));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("shown"))).ok);
    QCOMPARE(view.folder(), QStringLiteral("/shown"));
    const int locked = index_of(view, QStringLiteral("locked"));
    QVERIFY(locked >= 0);
    const FtpResult r = view.open_folder(locked);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith(QStringLiteral("列目录失败")), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("\n服务器回复：550")), qPrintable(r.message));
    // Folder and entries are still the ones shown, and a command acts there.
    QCOMPARE(view.folder(), QStringLiteral("/shown"));
    QCOMPARE(view.entries().size(), 2);
    // If the connection had stayed in /shown/locked after the failed listing, this would delete
    // the a.doc in there; the check of "locked a" below rules that out.
    QVERIFY(view.remove_file(index_of(view, QStringLiteral("a.doc"))).ok);
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("shown/a.doc"))));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("shown/locked/a.doc"))), QByteArray("locked a"));
    // A successful deletion takes the entry out of the view without a reload.
    QCOMPARE(view.entries().size(), 1);
    // The connection stays where the browser is.
    QVERIFY(view.reload().ok);
    QCOMPARE(view.folder(), QStringLiteral("/shown"));
}

void TestFtpStore::links_to_folders_open_as_folders()
{
    // LIST shows links as links; one to a folder opens as a folder and is
    // deleted as a link, never with what it points at.
    use_server(gbk_, 0);
    QVERIFY(write_file(gbk_.disk(QStringLiteral("linking/real/inside.doc")), "inside"));
    // The target is relative to the link's own folder, so it leads to linking/real.
    QVERIFY(QFile::link(QStringLiteral("real"), gbk_.disk(QStringLiteral("linking/to-folder"))));
    QVERIFY(QFile::link(QStringLiteral("real/inside.doc"), gbk_.disk(QStringLiteral("linking/to-file.doc"))));
    FtpFolderView view;
    QVERIFY(view.connect().ok);
    QVERIFY(view.open_folder(index_of(view, QStringLiteral("linking"))).ok);
    const int folder_link = index_of(view, QStringLiteral("to-folder"));
    const int file_link = index_of(view, QStringLiteral("to-file.doc"));
    QVERIFY(folder_link >= 0 && file_link >= 0);
    QVERIFY(view.entries().at(folder_link).is_folder);
    QVERIFY(!view.entries().at(file_link).is_folder);
    QVERIFY(view.open_folder(folder_link).ok);
    // The path keeps the link's name and is not resolved to /linking/real, so going up returns to
    // the folder the user came from.
    QCOMPARE(view.folder(), QStringLiteral("/linking/to-folder"));
    QVERIFY(index_of(view, QStringLiteral("inside.doc")) >= 0);
    QVERIFY(view.go_up().ok);
    const FtpResult r = view.remove_folder(index_of(view, QStringLiteral("to-folder")));
    QVERIFY2(r.ok, qPrintable(r.message));
    // Asks about the link itself; exists() would follow it to the target.
    QVERIFY(!QFileInfo(gbk_.disk(QStringLiteral("linking/to-folder"))).isSymLink());
    // Deleting the contents first, as for a real folder, would have gone through the link and
    // removed this file.
    QCOMPARE(read_file(gbk_.disk(QStringLiteral("linking/real/inside.doc"))), QByteArray("inside"));
}

void TestFtpStore::killed_upload_leaves_no_temporary_after_the_next()
{
    // The server dies mid-upload: its temporary file stays behind. The next
    // upload into that folder sweeps it once it is older than an hour (a
    // younger one may belong to an upload still running elsewhere).
    use_server(slow_);
    const QString local = work_.filePath(QStringLiteral("killed/稿件.doc"));
    const QByteArray data = random_bytes(256 * 1024);
    QVERIFY(write_file(local, data));
    QVERIFY(upload_document(local, QStringLiteral("killed.doc"), QStringLiteral("/")));
    // Waits until data is moving, so that the temporary file exists when the server is killed.
    QTRY_VERIFY_WITH_TIMEOUT(FtpStore::instance().upload_task().bytes_done() > 0, 10000);
    slow_.kill();
    const FtpWaitResult w = wait_for_upload();
    QVERIFY(!w.completed());
    // After a failure the percentage falls back to 0 and does not stay where the transfer broke
    // off.
    QCOMPARE(FtpStore::instance().progress_percent(), 0);
    QStringList left;
    for (const QString &f : files_under(slow_.root)) {
        if (f.startsWith(QStringLiteral(".upload-")))
            left << f;
    }
    // Exactly one left-over proves the starting point; without it the sweep below would have
    // nothing to remove and the test would pass for no reason.
    QCOMPARE(left.size(), 1);
    QVERIFY(slow_.restart());
    // Takes the settings over from the server again after its restart, the port included.
    use_server(slow_);
    // Has the prefix of the store's own temporary files, so nothing but its age protects it from
    // the sweep.
    const QString young = QStringLiteral(".upload-0a.part");
    QVERIFY(write_file(slow_.disk(young), "another client's"));
    QFile stale(slow_.disk(left.first()));
    QVERIFY(stale.open(QIODevice::ReadWrite));
    // Two hours old, well past the limit of one. Setting the time needs an open file, hence the
    // open above.
    QVERIFY(stale.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    stale.close();

    const QString small = work_.filePath(QStringLiteral("killed/small.doc"));
    QVERIFY(write_file(small, "small"));
    // The same final name as the killed upload, which must not get in the way of the new one.
    QVERIFY(upload_document(small, QStringLiteral("killed.doc"), QStringLiteral("/")));
    const FtpWaitResult again = wait_for_upload();
    QVERIFY2(again.completed(), qPrintable(again.message));
    QVERIFY(!QFileInfo::exists(slow_.disk(left.first())));
    QVERIFY(QFileInfo::exists(slow_.disk(young)));
    QCOMPARE(read_file(slow_.disk(QStringLiteral("killed.doc"))), QByteArray("small"));
    // The server's folder outlives this test, so the planted file is taken away by hand.
    QVERIFY(QFile::remove(slow_.disk(young)));
}

void TestFtpStore::upload_progress_follows_the_server()
{
    // 3 MB to a server that takes in 512 KiB a second: the socket buffers
    // take it all at once, so only what reached the server tells how far it is.
    use_server(reader_);
    const QByteArray data = random_bytes(3 * 1024 * 1024);
    const QString local = work_.filePath(QStringLiteral("reader/大稿.doc"));
    QVERIFY(write_file(local, data));
    QList<QPair<qint64, int>> seen; // elapsed ms, percent
    QElapsedTimer timer;
    timer.start();
    // Fires while wait_for_upload processes events, taking a reading about every 100 ms without
    // disturbing the transfer.
    QTimer sample;
    sample.setInterval(100);
    connect(&sample, &QTimer::timeout, &sample, [&] {
        // Readings count only while the upload is in the Started state; those before or after
        // would look like a standstill.
        if (FtpStore::instance().upload_task().state() == FtpTransfer::State::Started)
            seen << qMakePair(timer.elapsed(), FtpStore::instance().progress_percent());
    });
    const Outcome started = upload_document(local, QStringLiteral("大稿.doc"), QStringLiteral("/"));
    QVERIFY2(started, qPrintable(started.message));
    sample.start();
    const FtpWaitResult w = wait_for_upload();
    sample.stop();
    QVERIFY2(w.completed(), qPrintable(w.message));
    QCOMPARE(read_file(reader_.disk(QStringLiteral("大稿.doc"))), data);

    // It moves at least every second until it is done, through the middle.
    qint64 still = 0;
    // The time at which the current percentage was first seen.
    qint64 since = 0;
    // Lies outside 0 to 100, so the first reading always begins a new stretch.
    int last = -2;
    bool middle = false;
    // Finds the longest time the percentage stood still. Readings of 300:4, 400:4, 500:4 and 600:9
    // give a standstill of 500 - 300 = 200 ms. Time spent at 100 is left out, since the server may
    // still be confirming then.
    for (const auto &[at, percent] : std::as_const(seen)) {
        if (percent != last) {
            last = percent;
            since = at;
        } else if (percent < 100) {
            still = std::max(still, at - since);
        }
        // Without this, a jump from near 0 straight to 100 could pass as long as each standstill
        // was short.
        middle = middle || (percent > 30 && percent < 70);
    }
    // About 6 seconds at 100 ms should give some 60 readings; with very few of them, the checks
    // below would say little.
    QVERIFY2(seen.size() > 20, qPrintable(QString::number(seen.size())));
    QStringList trace;
    // Writes each reading as time:percent, so that a failure shows the whole course.
    for (const auto &[at, percent] : std::as_const(seen))
        trace << QStringLiteral("%1:%2").arg(at).arg(percent);
    QVERIFY2(still <= 1000, qPrintable(QStringLiteral("still for %1 ms: ").arg(still) + trace.join(QLatin1Char(' '))));
    QVERIFY(middle);
}

void TestFtpStore::busy_connection_says_so()
{
    // While the browser runs a command on the shared connection, 下载打开文稿
    // says the server is busy: the settings are not at fault.
    QVERIFY(add_document(QStringLiteral("WG2024030031"), QStringLiteral("忙时"), QStringLiteral("doc")));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("忙时.doc")), "busy"));
    // Starts with a value the test does not expect, so a timer that never fired would fail the
    // comparison below.
    OpenDocumentEnd end = OpenDocumentEnd::Opened;
    // Fires about 100 ms into the command. This works because run_command keeps handling events on
    // this thread while the command runs, which also means that user actions can arrive in the
    // middle of one.
    QTimer::singleShot(100, this, [&end] { end = open_article_document(nullptr, QStringLiteral("WG2024030031")); });
    const FtpResult r = FtpStore::instance().run_command([](FtpConnection &) {
        // Holds the connection until well after the timer at 100 ms, leaving some 500 ms in which
        // opening the document must find it busy.
        QThread::msleep(600);
        return FtpResult::success();
    });
    QVERIFY(r.ok);
    QCOMPARE(end, OpenDocumentEnd::ConnectFailed);
    // The full list is compared, so the advice to check the configuration, shown when a login
    // fails, must not appear as well.
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("FTP服务器正在执行其他指令，请稍候再试")});
    QVERIFY(Dialogs::opened_paths().isEmpty());
}
