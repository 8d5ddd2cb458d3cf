// The FTP client against a real server (pyftpdlib on 127.0.0.1, started here):
// transfers, listings, renames and deletions, name encodings, failures, stop,
// hostile names and the password kept out of the log.

#include "manuscripts/ftp_connection.h"
#include "manuscripts/ftp_transfer.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <time.h>

using namespace manudesk;
using namespace ftp_fixture;

// Runs the FTP client classes against local servers and checks each step from both ends: the
// FtpResult or signals the client gives, and the bytes found on the server's disk. FtpConnection
// is called directly and blocks until it has a result, while FtpTransfer is started and then
// watched through signal spies that run the event loop. The servers started in initTestCase are
// shared and keep their files from one test to the next, so tests work in folders or under names
// of their own. Tests that need a special or killable server start one locally. The metatype lets
// the transfer kind travel through a test data table.
Q_DECLARE_METATYPE(manudesk::FtpTransfer::Kind)

class TestFtpClient : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last. If a
    // check in it fails, no test is run, so the tests can take the shared servers as started.
    void initTestCase();
    // Qt cannot remove names that are not UTF-8; the system's rm can.
    void cleanupTestCase() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), work_.path()}); }

    // Qt Test runs these slots in the order they are declared here, not in the order of their
    // definitions. Moving one changes what it finds on the shared servers.
    void upload_list_download_round_trip();
    void transfer_task_reports_state_progress_and_log();
    void folders_change_and_go_up();
    void rename_move_and_delete();
    void refused_rename_is_reported();
    void remove_folder_with_everything_in_it();
    void gbk_server_round_trip();
    void unspellable_name_is_refused();
    void wrong_password_is_reported();
    void silent_server_times_out();
    // A slot ending in _data is not a test by itself: it fills the table for the slot of the same
    // name without the ending, which then runs once per row.
    void stop_ends_transfer_data();
    void stop_ends_transfer();
    void hostile_name_stays_in_download_folder();
    void password_never_logged();
    void upload_replaces_on_a_server_that_keeps_names();
    void reupload_stopped_or_killed_keeps_document_data();
    void reupload_stopped_or_killed_keeps_document();
    void dead_or_idle_connection_is_reopened();
    void login_folder_is_the_store_root();
    void rename_onto_existing_name_is_refused();
    void undecodable_names_are_renamed_and_deleted();
    void half_closed_idle_connection_is_not_reused();
    void folder_with_hidden_entries_is_removed_whole();
    void list_times_of_a_utc_server_show_in_local_time();
    void upload_progress_counts_what_the_server_took();

private:
    // Holds the server roots as well as the local files of the tests. Declared before the servers,
    // it is destroyed after them.
    QTemporaryDir work_;
    // Kept with the script path for the tests that start a server of their own after the shared
    // ones are up.
    QString python_;
    QString script_;
    // The shared servers differ in the behaviour words given to them in initTestCase. Files left
    // on them stay for later tests, so a new test should not count the entries of a shared root.
    FtpServer utf8_;
    FtpServer gbk_;
    FtpServer slow_;
    FtpServer silent_;
    FtpServer idle_;
    FtpServer home_;
    FtpServer vsftpd_; // LIST only, GBK, hidden dot files, 421 and half-closed after 1 s idle
};

// Prepares what the tests share: the Python interpreter, the script path and seven running
// servers. The checks stop at the first failure, so a machine without a usable work folder is
// reported before any server is started.
void TestFtpClient::initTestCase()
{
    // Sends QStandardPaths to its test locations, so that nothing looked up through it reaches the
    // user's real settings or data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(work_.isValid());
    python_ = python_with_pyftpdlib();
    script_ = work_.filePath(QStringLiteral("ftp_server.py"));
    // Each row gives the server object, its root on disk and a comma-separated list of behaviour
    // words. The home server has a fourth value, the login folder as a path below its root, which
    // must match the home= word.
    QVERIFY(start_servers(
        work_.path(),
        {{&utf8_, work_.filePath(QStringLiteral("srv-utf8")), QStringLiteral("utf8")},
         {&gbk_, work_.filePath(QStringLiteral("srv-gbk")), QStringLiteral("gbk")},
         {&slow_, work_.filePath(QStringLiteral("srv-slow")), QStringLiteral("throttle")},
         {&silent_, work_.filePath(QStringLiteral("srv-silent")), QStringLiteral("silent")},
         {&idle_, work_.filePath(QStringLiteral("srv-idle")), QStringLiteral("utf8,idle=1")},
         {&home_, work_.filePath(QStringLiteral("srv-home")), QStringLiteral("utf8,home=/users/editor"),
          QStringLiteral("users/editor")},
         {&vsftpd_, work_.filePath(QStringLiteral("srv-vsftpd")), QStringLiteral("gbk,halfclose=1,hide")}}));
}

// Takes one file through the whole cycle: make a folder, upload, list, download, compare. The
// server's disk is read in between, because a name or byte error made the same way in both
// directions would cancel out in a plain round trip.
void TestFtpClient::upload_list_download_round_trip()
{
    FtpConnection ftp(utf8_.account());
    const FtpResult connected = ftp.connect();
    QVERIFY2(connected.ok, qPrintable(connected.message));
    QCOMPARE(ftp.current_folder(), QStringLiteral("/"));

    // Characters that break a URL or a naive path: "#", "?", " ", "%", Chinese.
    const QString name = QStringLiteral("稿件 #1?%20.doc");
    // 307207 bytes: the odd 7 keeps the size off any round block size, so a lost or padded last
    // block shows up in the comparison.
    const QByteArray data = random_bytes(300 * 1024 + 7);
    const QString local = work_.filePath(QStringLiteral("up/source.bin"));
    QVERIFY(write_file(local, data));

    QVERIFY(ftp.make_folder(QStringLiteral("/docs 2024")).ok);
    FtpResult r = ftp.upload(local, QStringLiteral("/docs 2024/") + name);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("docs 2024/") + name)), data);

    // The listing of the root shows the folder, of the folder the file.
    QList<FtpEntry> entries;
    r = ftp.list(&entries);
    QVERIFY2(r.ok, qPrintable(r.message));
    const FtpEntry *folder = find_entry(entries, QStringLiteral("docs 2024"));
    QVERIFY(folder);
    QVERIFY(folder->is_folder);
    // A folder has no size to report, and -1 keeps it apart from an empty file, whose size is 0.
    QCOMPARE(folder->size, qint64(-1));

    // The name has no leading slash, so it is taken relative to the current folder, which is still
    // "/" here.
    r = ftp.list(&entries, QStringLiteral("docs 2024"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).name, name);
    QCOMPARE(entries.at(0).size, qint64(data.size()));
    QVERIFY(!entries.at(0).is_folder);
    QVERIFY(entries.at(0).modified.isValid());
    // The upload happened moments ago, so ten minutes leave room for slow runs and for times cut
    // to the minute, while a time zone mistake of a single hour (3600 s) would fail.
    QVERIFY(qAbs(entries.at(0).modified.secsTo(QDateTime::currentDateTimeUtc())) < 600);

    // Download over an existing local file: replaced by the server's bytes.
    const QString target = work_.filePath(QStringLiteral("down/") + name);
    QVERIFY(write_file(target, "old copy"));
    qint64 last_done = 0;
    // The callback gets the bytes done so far and returns true to go on; returning false stops the
    // transfer. Only the last value is kept, and it must end on the full size.
    r = ftp.download(QStringLiteral("/docs 2024/") + name, target, [&](qint64 done, qint64) {
        last_done = done;
        return true;
    });
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(target), data);
    QCOMPARE(last_done, qint64(data.size()));

    // An empty file is a file too.
    QVERIFY(write_file(work_.filePath(QStringLiteral("up/empty.txt")), QByteArray()));
    // With no data to move there may be nothing to trigger the creation of a file, so the test
    // checks that the download exists as well as that its size is 0.
    QVERIFY(ftp.upload(work_.filePath(QStringLiteral("up/empty.txt")), QStringLiteral("empty.txt")).ok);
    r = ftp.download(QStringLiteral("empty.txt"), work_.filePath(QStringLiteral("down/empty.txt")));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(QFileInfo::exists(work_.filePath(QStringLiteral("down/empty.txt"))));
    QCOMPARE(QFileInfo(work_.filePath(QStringLiteral("down/empty.txt"))).size(), qint64(0));

    // A missing remote file fails and leaves nothing behind locally.
    r = ftp.download(QStringLiteral("/no such.doc"), work_.filePath(QStringLiteral("down/missing.doc")));
    QVERIFY(!r.ok);
    QVERIFY(!r.message.isEmpty());
    QVERIFY(!QFileInfo::exists(work_.filePath(QStringLiteral("down/missing.doc"))));
}

// Checks what a user of FtpTransfer sees: the return value of the start call, the order of states,
// the byte counts, the log and the final message. Both directions are run, then the same object is
// used again.
void TestFtpClient::transfer_task_reports_state_progress_and_log()
{
    const QByteArray data = random_bytes(512 * 1024);
    const QString local = work_.filePath(QStringLiteral("task/原稿.doc"));
    QVERIFY(write_file(local, data));

    FtpTransfer upload;
    // The spies are attached before the start, otherwise the Started state could be missed.
    QSignalSpy states(&upload, &FtpTransfer::state_changed);
    QSignalSpy finished(&upload, &FtpTransfer::finished);
    QSignalSpy logs(&upload, &FtpTransfer::log_line);
    QVERIFY(upload.start_upload(utf8_.account(), local, QStringLiteral("/原稿.doc")));
    QVERIFY(upload.is_running());
    // One at a time per task object.
    QVERIFY(!upload.start_upload(utf8_.account(), local, QStringLiteral("/x.doc")));
    // The wait runs the event loop and returns true only for a signal that arrives during the
    // wait, so the end of a transfer has to be delivered through the loop and not from within the
    // start call.
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("上传完成"));
    QCOMPARE(upload.state(), FtpTransfer::State::Finished);
    QVERIFY(!upload.is_running());
    // Exactly two changes, Started and then Finished: neither the refused second start nor the
    // progress in between may add a state.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).value<FtpTransfer::State>(), FtpTransfer::State::Started);
    QCOMPARE(states.at(1).at(0).value<FtpTransfer::State>(), FtpTransfer::State::Finished);
    QCOMPARE(upload.bytes_done(), qint64(data.size()));
    QCOMPARE(upload.bytes_total(), qint64(data.size()));
    QVERIFY(!logs.isEmpty());
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("原稿.doc"))), data);

    FtpTransfer download;
    QSignalSpy progress(&download, &FtpTransfer::progress);
    QSignalSpy done(&download, &FtpTransfer::finished);
    const QString folder = work_.filePath(QStringLiteral("task/file"));
    QVERIFY(download.start_download(utf8_.account(), QStringLiteral("/原稿.doc"), folder));
    QVERIFY(done.wait(20000));
    QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
    QCOMPARE(done.at(0).at(1).toString(), QStringLiteral("下载完成"));
    // Without a local name the file takes the last part of the remote path, placed in the chosen
    // folder. The folder did not exist before the start.
    QCOMPARE(download.local_path(), QDir(folder).filePath(QStringLiteral("原稿.doc")));
    QCOMPARE(read_file(download.local_path()), data);
    QVERIFY(!progress.isEmpty());
    // The last progress signal has to show done and total both at 524288, so that a progress bar
    // driven by it ends full.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(data.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(data.size()));

    // The same object runs the next transfer once the first has ended.
    QVERIFY(download.start_download(utf8_.account(), QStringLiteral("/原稿.doc"), folder, QStringLiteral("copy.doc")));
    QVERIFY(done.wait(20000));
    QCOMPARE(read_file(QDir(folder).filePath(QStringLiteral("copy.doc"))), data);

    // A local file that is not there is refused before anything starts.
    QVERIFY(!upload.start_upload(utf8_.account(), work_.filePath(QStringLiteral("nothing.doc")),
                                 QStringLiteral("/nothing.doc")));
    QVERIFY(!upload.message().isEmpty());
}

// The current folder is the client's own idea of where it is, and relative names depend on it. The
// test moves down, up, to a missing folder and back to the root, comparing that idea after each
// step.
void TestFtpClient::folders_change_and_go_up()
{
    QVERIFY(QDir().mkpath(utf8_.disk(QStringLiteral("nav/2024/三月"))));
    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);

    FtpResult r = ftp.change_folder(QStringLiteral("nav"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(ftp.current_folder(), QStringLiteral("/nav"));
    // Two levels in one relative path, added to "/nav" to give "/nav/2024/三月".
    QVERIFY(ftp.change_folder(QStringLiteral("2024/三月")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/nav/2024/三月"));

    // Relative names now work against that folder.
    QVERIFY(write_file(work_.filePath(QStringLiteral("nav.txt")), "x"));
    QVERIFY(ftp.upload(work_.filePath(QStringLiteral("nav.txt")), QStringLiteral("here.txt")).ok);
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("nav/2024/三月/here.txt"))));

    QVERIFY(ftp.change_folder(QStringLiteral("..")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/nav/2024"));
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries).ok);
    // here.txt was uploaded one level further down, so only the folder 三月 may be listed. A listing
    // of the folder just left would show the file instead.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).name, QStringLiteral("三月"));

    // A folder that is not there: failure, and the current folder stays.
    r = ftp.change_folder(QStringLiteral("/nav/none"));
    QVERIFY(!r.ok);
    QVERIFY(!r.message.isEmpty());
    QCOMPARE(ftp.current_folder(), QStringLiteral("/nav/2024"));

    QVERIFY(ftp.change_folder(QStringLiteral("/")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/"));

    // A fresh connect starts again at the login folder.
    QVERIFY(ftp.change_folder(QStringLiteral("/nav")).ok);
    // Connecting without an argument uses the account given to the constructor again, but does not
    // carry the folder over.
    QVERIFY(ftp.connect().ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/"));
}

// The starting files are written straight to the server's disk, so a fault in upload cannot
// disturb this test.
void TestFtpClient::rename_move_and_delete()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("rmd/a.doc")), "content a"));
    QVERIFY(QDir().mkpath(utf8_.disk(QStringLiteral("rmd/target"))));
    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);
    QVERIFY(ftp.change_folder(QStringLiteral("/rmd")).ok);

    // A plain new name stays in the same folder.
    FtpResult r = ftp.rename(QStringLiteral("a.doc"), QStringLiteral("改名 #2.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("rmd/a.doc"))));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("rmd/改名 #2.doc"))), QByteArray("content a"));

    // A path moves it.
    r = ftp.move(QStringLiteral("/rmd/改名 #2.doc"), QStringLiteral("/rmd/target/moved.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("rmd/target/moved.doc"))), QByteArray("content a"));

    // Relative to /rmd, which is still the current folder: neither the rename nor the move may
    // have changed it.
    r = ftp.remove_file(QStringLiteral("target/moved.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("rmd/target/moved.doc"))));

    // Deleting what is not there fails with the server's reply.
    r = ftp.remove_file(QStringLiteral("target/moved.doc"));
    QVERIFY(!r.ok);
    // 550 is the FTP reply for a file that is not available. It is kept in reply for code to test,
    // and is also part of the message shown to the user.
    QVERIFY2(r.reply.startsWith(QStringLiteral("550")), qPrintable(r.reply));
    QVERIFY(r.message.contains(r.reply));

    // Empty names are refused without asking the server.
    QVERIFY(!ftp.rename(QStringLiteral("x.doc"), QString()).ok);
}

// A rename takes two FTP commands, RNFR for the old name and RNTO for the new one. The missing
// source must come back as an error with the server's own words, not be lost between the two.
void TestFtpClient::refused_rename_is_reported()
{
    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);
    const FtpResult r = ftp.rename(QStringLiteral("/missing.doc"), QStringLiteral("other.doc"));
    QVERIFY(!r.ok);
    // stopped is kept for an end asked for by the caller, so a refusal by the server must leave it
    // false.
    QVERIFY(!r.stopped);
    QVERIFY2(r.reply.startsWith(QStringLiteral("550")), qPrintable(r.reply));
    QVERIFY2(r.message.contains(r.reply), qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("other.doc"))));

    // The connection is still usable afterwards.
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries).ok);
}

// FTP removes a folder only when it is empty, so the client has to delete the content first,
// deepest level up. The tree has nested folders, an empty one, and names with a space, "#" and
// Chinese characters; the neighbour "keep" shows that the walk stays inside.
void TestFtpClient::remove_folder_with_everything_in_it()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("tree/a.txt")), "a"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("tree/sub/b c.txt")), "b"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("tree/sub/深/層/c#.txt")), "c"));
    QVERIFY(QDir().mkpath(utf8_.disk(QStringLiteral("tree/empty"))));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("keep/k.txt")), "k"));

    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);
    FtpResult r = ftp.remove_folder(QStringLiteral("/tree"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("tree"))));
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("keep/k.txt"))));

    // Removing a folder that is already gone is a failure, not a silent success.
    QVERIFY(!ftp.remove_folder(QStringLiteral("/tree")).ok);
    // Never the whole store.
    r = ftp.remove_folder(QStringLiteral("/"));
    QVERIFY(!r.ok);
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("keep/k.txt"))));
}

// Does the round trip with names in GBK. The check on disk matters most: if the client sent the
// wrong bytes and read them back the same way, its own listing would still look right.
void TestFtpClient::gbk_server_round_trip()
{
    // Flag 0: the server spells names in GBK (and, like many of those, has no MLSD).
    const QString name = QStringLiteral("第3期稿件（修改）.doc");
    const QByteArray data = random_bytes(40 * 1024);
    const QString local = work_.filePath(QStringLiteral("gbk/local.doc"));
    QVERIFY(write_file(local, data));

    FtpConnection ftp(gbk_.account(0));
    QVERIFY(ftp.connect().ok);
    QVERIFY(ftp.make_folder(QStringLiteral("/稿件库")).ok);
    FtpResult r = ftp.upload(local, QStringLiteral("/稿件库/") + name);
    QVERIFY2(r.ok, qPrintable(r.message));
    // The server understood the name: stored under the right characters.
    QCOMPARE(read_file(gbk_.disk(QStringLiteral("稿件库/") + name)), data);

    QVERIFY(ftp.change_folder(QStringLiteral("/稿件库")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/稿件库"));
    QList<FtpEntry> entries;
    r = ftp.list(&entries);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).name, name);
    QCOMPARE(entries.at(0).size, qint64(data.size()));

    // Both names are plain, so they are resolved in /稿件库, and the new one has to be encoded in GBK
    // just like the old.
    QVERIFY(ftp.rename(name, QStringLiteral("终稿.doc")).ok);
    QVERIFY(QFileInfo::exists(gbk_.disk(QStringLiteral("稿件库/终稿.doc"))));

    FtpTransfer download;
    QSignalSpy done(&download, &FtpTransfer::finished);
    // The transfer is given an account, not the connection above, so the encoding flag has to be
    // passed again with it.
    QVERIFY(download.start_download(gbk_.account(0), QStringLiteral("/稿件库/终稿.doc"),
                                    work_.filePath(QStringLiteral("gbk/file"))));
    QVERIFY(done.wait(20000));
    QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
    QCOMPARE(read_file(download.local_path()), data);

    // Read as UTF-8 (flag 1) the same listing is not those names.
    FtpConnection wrong(gbk_.account(1));
    // With the wrong encoding, connecting and listing still succeed; only the names come out
    // different. Undecodable names are therefore not treated as a failed listing.
    QVERIFY(wrong.connect().ok);
    QVERIFY(wrong.list(&entries, QStringLiteral("/")).ok);
    QVERIFY(!find_entry(entries, QStringLiteral("稿件库")));
}

void TestFtpClient::unspellable_name_is_refused()
{
    QVERIFY(write_file(work_.filePath(QStringLiteral("emoji.doc")), "x"));
    // The server already holds files from other tests, so the listing before the call is compared
    // with the one after it.
    const QStringList before = files_under(gbk_.root);
    FtpConnection ftp(gbk_.account(0));
    QVERIFY(ftp.connect().ok);
    // No GBK spelling: refused, not sent with "?" in its place.
    const FtpResult r = ftp.upload(work_.filePath(QStringLiteral("emoji.doc")), QStringLiteral("/稿件\U0001F600.doc"));
    QVERIFY(!r.ok);
    QVERIFY(!r.message.isEmpty());
    QCOMPARE(files_under(gbk_.root), before);

    // A name with a line break would smuggle a second command.
    const FtpResult injected = ftp.remove_file(QStringLiteral("/a.doc\r\nRMD /稿件库"));
    QVERIFY(!injected.ok);
}

// Covers a failed login through both ways in: the one-shot ftp_test_connection, which returns the
// result, and FtpTransfer, which reports it by signal.
void TestFtpClient::wrong_password_is_reported()
{
    FtpAccount account = utf8_.account();
    account.password = QStringLiteral("not the password");
    FtpResult r = ftp_test_connection(account);
    QVERIFY(!r.ok);
    QVERIFY(!r.stopped);
    // 530 is the FTP reply for "not logged in". It lets the caller tell a wrong password from a
    // server that cannot be reached.
    QVERIFY2(r.reply.startsWith(QStringLiteral("530")), qPrintable(r.reply));
    QVERIFY(!r.message.isEmpty());

    QVERIFY(ftp_test_connection(utf8_.account()).ok);

    // No server on the port: a failure too, within the time-outs.
    FtpAccount nobody = utf8_.account();
    nobody.port = 1;
    QVERIFY(!ftp_test_connection(nobody).ok);

    FtpTransfer download;
    QSignalSpy states(&download, &FtpTransfer::state_changed);
    QSignalSpy done(&download, &FtpTransfer::finished);
    // The start call succeeds even with the wrong password, because the login happens only
    // afterwards. The failure has to come through finished and the Failed state.
    QVERIFY(download.start_download(account, QStringLiteral("/a.doc"), work_.filePath(QStringLiteral("pw"))));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QVERIFY(!done.at(0).at(1).toString().isEmpty());
    QCOMPARE(download.state(), FtpTransfer::State::Failed);
    QCOMPARE(states.last().at(0).value<FtpTransfer::State>(), FtpTransfer::State::Failed);
}

void TestFtpClient::silent_server_times_out()
{
    // A server that never greets must not hold the caller forever.
    FtpAccount account = silent_.account();
    // One second instead of the default keeps the test short. The bound of 15 s below is loose on
    // purpose: it shows that the wait ends, not how exact the limit is.
    account.response_timeout_ms = 1000;
    QElapsedTimer timer;
    timer.start();
    const FtpResult r = ftp_test_connection(account);
    QVERIFY(!r.ok);
    QVERIFY(!r.stopped);
    QVERIFY(!r.message.isEmpty());
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
}

// Each row runs the stop test once. The row name also becomes part of the local folder name there,
// so the two runs do not share files.
void TestFtpClient::stop_ends_transfer_data()
{
    QTest::addColumn<FtpTransfer::Kind>("kind");
    QTest::newRow("download") << FtpTransfer::Kind::Download;
    QTest::newRow("upload") << FtpTransfer::Kind::Upload;
}

// Stops a transfer while data is moving and checks that it ends soon, as Stopped and not as Failed
// or Finished.
void TestFtpClient::stop_ends_transfer()
{
    QFETCH(FtpTransfer::Kind, kind);
    // At 64 KiB/s this would take half a minute.
    const QByteArray data = random_bytes(2 * 1024 * 1024);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString local_folder = work_.filePath(QStringLiteral("stop-") + tag);
    QVERIFY(write_file(slow_.disk(QStringLiteral("big.bin")), data));
    // An older file under the download's target name, to show whether a stopped download harms
    // what was there before.
    QVERIFY(write_file(QDir(local_folder).filePath(QStringLiteral("big.bin")), "earlier copy"));

    FtpTransfer transfer;
    QSignalSpy states(&transfer, &FtpTransfer::state_changed);
    QSignalSpy done(&transfer, &FtpTransfer::finished);
    if (kind == FtpTransfer::Kind::Download) {
        QVERIFY(transfer.start_download(slow_.account(), QStringLiteral("/big.bin"), local_folder));
    } else {
        QVERIFY(write_file(QDir(local_folder).filePath(QStringLiteral("up.bin")), data));
        QVERIFY(transfer.start_upload(slow_.account(), QDir(local_folder).filePath(QStringLiteral("up.bin")),
                                      QStringLiteral("/up.bin")));
    }
    // Waits until bytes have really moved. A stop sent earlier could hit the connect or login
    // phase and would not test the data phase.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.bytes_done() > 0, 20000);
    // Only asks for the end. The transfer is over when finished arrives, so the state is read
    // after that signal.
    transfer.stop();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(transfer.state(), FtpTransfer::State::Stopped);
    QCOMPARE(states.last().at(0).value<FtpTransfer::State>(), FtpTransfer::State::Stopped);

    if (kind == FtpTransfer::Kind::Download) {
        // Checked for the download only; for the upload this test looks no further than the state
        // and the signals.
        QVERIFY(transfer.bytes_done() < data.size());
        // The earlier local copy is untouched and no part file is left.
        QCOMPARE(read_file(QDir(local_folder).filePath(QStringLiteral("big.bin"))), QByteArray("earlier copy"));
        QCOMPARE(files_under(local_folder), QStringList{QStringLiteral("big.bin")});
    }
}

void TestFtpClient::hostile_name_stays_in_download_folder()
{
    // The file that the steps in "/hostile/../../evil.txt" lead to, so the download below has
    // something to fetch and succeeds.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("evil.txt")), "owned"));
    // On this server a name may hold backslashes, a path step elsewhere.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("hostile/..\\..\\evil.txt")), "backslashes"));
    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries, QStringLiteral("/hostile")).ok);
    // The listing hands names over as the server sent them, path steps included. Making them fit
    // for the local disk is left to the download.
    const FtpEntry *hostile = find_entry(entries, QStringLiteral("../../evil.txt"));
    QVERIFY(hostile);
    QVERIFY(find_entry(entries, QStringLiteral("..\\..\\evil.txt")));

    const QString base = work_.filePath(QStringLiteral("hostile-dl"));
    // Two levels below base, so that "../../evil.txt" taken literally would land in base itself,
    // where the check of files_under(base) finds it.
    const QString folder = QDir(base).filePath(QStringLiteral("a/b"));
    // Both names must be cut down to evil.txt. The second download then replaces the first, which
    // is why a single file is expected at the end.
    for (const QString &name : {QStringLiteral("../../evil.txt"), QStringLiteral("..\\..\\evil.txt")}) {
        FtpTransfer download;
        QSignalSpy done(&download, &FtpTransfer::finished);
        QVERIFY(download.start_download(utf8_.account(), ftp_join(QStringLiteral("/hostile"), name), folder));
        QVERIFY(done.wait(20000));
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
        // The slash at the end of the prefix matters: without it, a neighbour such as "a/bc" would
        // pass as inside "a/b".
        QVERIFY(download.local_path().startsWith(QDir(folder).absolutePath() + QLatin1Char('/')));
    }
    // Whatever was written is inside the chosen folder.
    QCOMPARE(files_under(base), QStringList{QStringLiteral("a/b/evil.txt")});
    QVERIFY(!QFileInfo::exists(work_.filePath(QStringLiteral("evil.txt"))));

    // A name that cleans to nothing starts nothing.
    FtpTransfer refused;
    // Here the bad name is the local one given by the caller. It is refused at the start, so no
    // finished signal follows.
    QVERIFY(!refused.start_download(utf8_.account(), QStringLiteral("/hostile/x"), folder, QStringLiteral("..")));
    QVERIFY(!refused.message().isEmpty());
}

void TestFtpClient::password_never_logged()
{
    // Gathers the log of the connection and of the transfer in one list. It is declared before the
    // connection because the log callback holds a reference to it.
    QStringList lines;
    FtpConnection ftp(utf8_.account());
    ftp.set_log([&lines](const QString &line) { lines << line; });
    QVERIFY(ftp.connect().ok);
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries).ok);
    FtpAccount wrong = utf8_.account();
    wrong.password = QStringLiteral("Other#Secret-77");
    // The result is not checked here; the call is made for the log lines of a login that fails.
    ftp.connect(wrong);

    FtpTransfer download;
    QSignalSpy logs(&download, &FtpTransfer::log_line);
    QSignalSpy done(&download, &FtpTransfer::finished);
    QVERIFY(write_file(utf8_.disk(QStringLiteral("log.txt")), "log"));
    QVERIFY(
        download.start_download(utf8_.account(), QStringLiteral("/log.txt"), work_.filePath(QStringLiteral("log"))));
    QVERIFY(done.wait(20000));
    for (const QList<QVariant> &args : logs)
        lines << args.at(0).toString();

    // Guards the search below: with an empty log, the check for the password would pass without
    // testing anything.
    QVERIFY(lines.size() > 10);
    int pass_lines = 0;
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(kPassword), qPrintable(line));
        QVERIFY2(!line.contains(wrong.password), qPrintable(line));
        if (line.startsWith(QStringLiteral("> PASS")))
            ++pass_lines;
    }
    // The login was logged, masked.
    QVERIFY(pass_lines >= 3);
    QVERIFY(lines.contains(QStringLiteral("> PASS ****")));
    QVERIFY(lines.contains(QStringLiteral("> USER ") + kUser));
}

// Replacing a document by renaming a finished upload over it does not work on each server. This
// one refuses such a rename, so the client needs another way to put the new document in place.
void TestFtpClient::upload_replaces_on_a_server_that_keeps_names()
{
    FtpServer server;
    const QString root = work_.filePath(QStringLiteral("srv-keep"));
    // Start and wait_ready belong together: a connect made before the server listens would fail.
    QVERIFY(server.start(python_, script_, root, QStringLiteral("utf8,keep")));
    QVERIFY(server.wait_ready());
    QVERIFY(write_file(server.disk(QStringLiteral("稿件.doc")), "old document"));
    const QByteArray data = random_bytes(40 * 1024);
    const QString local = work_.filePath(QStringLiteral("keep.doc"));
    QVERIFY(write_file(local, data));
    FtpConnection ftp(server.account());
    QVERIFY(ftp.connect().ok);
    // A rename onto it is refused here...
    QVERIFY(write_file(server.disk(QStringLiteral("other.doc")), "other"));
    QVERIFY(!ftp.rename(QStringLiteral("/other.doc"), QStringLiteral("稿件.doc")).ok);
    // ...yet an upload replaces it, leaving nothing else behind.
    const FtpResult r = ftp.upload(local, QStringLiteral("/稿件.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(server.disk(QStringLiteral("稿件.doc"))), data);
    // The full list of files is compared, so a temporary upload or a backup of the old document
    // left behind would fail the test.
    QCOMPARE(files_under(root), (QStringList{QStringLiteral("other.doc"), QStringLiteral("稿件.doc")}));
}

void TestFtpClient::reupload_stopped_or_killed_keeps_document_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("stopped") << false;
    QTest::newRow("server killed") << true;
}

// Breaks off an upload over an existing document, once by the user and once by the server's death.
// In both cases the new data must not have touched the stored document.
void TestFtpClient::reupload_stopped_or_killed_keeps_document()
{
    QFETCH(bool, kill);
    // A server of its own, slow enough to be caught mid-way (8 s for the file).
    FtpServer server;
    const QString root = work_.filePath(QStringLiteral("srv-reupload-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(server.start(python_, script_, root, QStringLiteral("utf8,rate=32768")));
    QVERIFY(server.wait_ready());
    // 20483 bytes against 262144 in the new file, both random, so a truncated, mixed or replaced
    // document cannot pass for the old one.
    const QByteArray old_document = random_bytes(20 * 1024 + 3);
    QVERIFY(write_file(server.disk(QStringLiteral("WG2024030001稿件.doc")), old_document));
    const QString local = work_.filePath(QStringLiteral("reupload.doc"));
    QVERIFY(write_file(local, random_bytes(256 * 1024)));

    FtpTransfer upload;
    QSignalSpy done(&upload, &FtpTransfer::finished);
    QVERIFY(upload.start_upload(server.account(), local, QStringLiteral("/WG2024030001稿件.doc")));
    QTRY_VERIFY_WITH_TIMEOUT(upload.bytes_done() > 0, 10000);
    // Let the server write a part of it.
    QTest::qWait(400);
    if (kill)
        server.kill();
    else
        upload.stop();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    // The same broken upload has two names: Stopped when the user asked for it, Failed when the
    // connection was lost.
    QCOMPARE(upload.state(), kill ? FtpTransfer::State::Failed : FtpTransfer::State::Stopped);

    // The stored document is the old one, byte for byte.
    QCOMPARE(read_file(server.disk(QStringLiteral("WG2024030001稿件.doc"))), old_document);
    // After a kill, no one is left to delete the partial file on the server, so the list of files
    // is checked only for the stop.
    if (!kill) {
        // The partial upload went away with the stop.
        QCOMPARE(files_under(root), QStringList{QStringLiteral("WG2024030001稿件.doc")});
        return;
    }
    // Back up again, the server hands out the old document.
    QVERIFY(server.restart());
    FtpConnection ftp(server.account());
    QVERIFY(ftp.connect().ok);
    const QString copy = work_.filePath(QStringLiteral("reupload-copy.doc"));
    const FtpResult r = ftp.download(QStringLiteral("/WG2024030001稿件.doc"), copy);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(copy), old_document);
}

// A connection left alone between two calls may be dead by the next one. The client is expected to
// open a new one and repeat the call, so that the user sees no error.
void TestFtpClient::dead_or_idle_connection_is_reopened()
{
    // The reply clock of the transfer library runs from the last reply: a
    // connection idle for longer than the reply limit failed at once.
    FtpAccount account = utf8_.account();
    // With a limit of 1000 ms, the pauses of 1600 ms below are longer than the reply limit, though
    // this server keeps the connection open.
    account.response_timeout_ms = 1000;
    FtpConnection ftp(account);
    QStringList log;
    ftp.set_log([&log](const QString &line) { log << line; });
    QVERIFY(ftp.connect().ok);
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries).ok);
    QTest::qWait(1600);
    FtpResult r = ftp.change_folder(QStringLiteral("/"));
    QVERIFY2(r.ok, qPrintable(r.message));
    // The success alone would not tell a reopened connection from one that never broke, so the log
    // line of the reconnect is checked too.
    QVERIFY(log.contains(QStringLiteral("* 与FTP服务器的连接已断开，重新连接")));
    QTest::qWait(1600);
    r = ftp.list(&entries);
    QVERIFY2(r.ok, qPrintable(r.message));

    // A server that drops an idle control connection (421, then closed).
    FtpConnection dropped(idle_.account());
    QVERIFY(dropped.connect().ok);
    QVERIFY(write_file(idle_.disk(QStringLiteral("idle.doc")), "idle"));
    // This server closes after 1 s of idle time, so the connection is gone by the time list is
    // called.
    QTest::qWait(1600);
    r = dropped.list(&entries);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(find_entry(entries, QStringLiteral("idle.doc")));
    QTest::qWait(1600);
    // A rename has to survive the lost connection as well, not only commands that read.
    r = dropped.rename(QStringLiteral("/idle.doc"), QStringLiteral("awake.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(QFileInfo::exists(idle_.disk(QStringLiteral("awake.doc"))));

    // Only once: a server that is gone stays a failure.
    FtpServer gone;
    QVERIFY(gone.start(python_, script_, work_.filePath(QStringLiteral("srv-gone")), QStringLiteral("utf8")));
    QVERIFY(gone.wait_ready());
    FtpConnection lost(gone.account());
    QVERIFY(lost.connect().ok);
    gone.kill();
    // The reconnect fails because nothing listens any more, and the call must return that failure
    // instead of trying on.
    QVERIFY(!lost.list(&entries).ok);
}

// The server's real path /users/editor is hidden from callers: they see it as "/". So "/稿件.doc"
// has to be sent as a path below the login folder, and paths reported back have to lose that
// prefix.
void TestFtpClient::login_folder_is_the_store_root()
{
    // A server without chroot puts the account in /users/editor.
    QVERIFY(write_file(home_.disk(QStringLiteral("users/editor/in home.doc")), "home"));
    // Lies at the server's real root, above the login folder. It must not show in the listing, and
    // must survive the deletions at the end.
    QVERIFY(write_file(home_.disk(QStringLiteral("outside.doc")), "outside"));
    FtpConnection ftp(home_.account());
    FtpResult r = ftp.connect();
    QVERIFY2(r.ok, qPrintable(r.message));
    // Kept as bytes, unlike current_folder(), which is text and relative to the login folder.
    QCOMPARE(ftp.login_folder(), QByteArray("/users/editor"));
    QCOMPARE(ftp.current_folder(), QStringLiteral("/"));

    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries).ok);
    QVERIFY(find_entry(entries, QStringLiteral("in home.doc")));
    QVERIFY(!find_entry(entries, QStringLiteral("outside.doc")));

    // "/" of the store is the login folder, both ways and for every command.
    const QByteArray data = random_bytes(50 * 1024);
    const QString local = work_.filePath(QStringLiteral("home/up.doc"));
    QVERIFY(write_file(local, data));
    r = ftp.upload(local, QStringLiteral("/稿件.doc"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(read_file(home_.disk(QStringLiteral("users/editor/稿件.doc"))), data);
    QVERIFY(ftp.make_folder(QStringLiteral("/2024")).ok);
    // Here the new name is a path too, so the login folder has to be put in front of both the
    // source and the target.
    QVERIFY(ftp.rename(QStringLiteral("/稿件.doc"), QStringLiteral("/2024/终稿.doc")).ok);
    QVERIFY(QFileInfo::exists(home_.disk(QStringLiteral("users/editor/2024/终稿.doc"))));
    QVERIFY(ftp.change_folder(QStringLiteral("/2024")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/2024"));
    QVERIFY(ftp.change_folder(QStringLiteral("..")).ok);
    QCOMPARE(ftp.current_folder(), QStringLiteral("/"));

    // FtpTransfer logs in by itself and gets only the account, so it has to find the login folder
    // again before it can resolve the path.
    FtpTransfer download;
    QSignalSpy done(&download, &FtpTransfer::finished);
    QVERIFY(download.start_download(home_.account(), QStringLiteral("/2024/终稿.doc"),
                                    work_.filePath(QStringLiteral("home/dl"))));
    QVERIFY(done.wait(20000));
    QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
    QCOMPARE(read_file(download.local_path()), data);

    FtpTransfer upload;
    QSignalSpy uploaded(&upload, &FtpTransfer::finished);
    QVERIFY(upload.start_upload(home_.account(), local, QStringLiteral("/task.doc")));
    QVERIFY(uploaded.wait(20000));
    QVERIFY2(uploaded.at(0).at(0).toBool(), qPrintable(uploaded.at(0).at(1).toString()));
    QCOMPARE(read_file(home_.disk(QStringLiteral("users/editor/task.doc"))), data);

    QVERIFY(ftp.remove_folder(QStringLiteral("/2024")).ok);
    QVERIFY(!QFileInfo::exists(home_.disk(QStringLiteral("users/editor/2024"))));
    QCOMPARE(read_file(home_.disk(QStringLiteral("outside.doc"))), QByteArray("outside"));
}

// Many servers replace the target of a rename without a word, which would lose a document. The
// client has to find out that the name is taken and say so through exists.
void TestFtpClient::rename_onto_existing_name_is_refused()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("taken/a.doc")), "document a"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("taken/b.doc")), "document b"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("taken/sub/a.doc")), "sub a"));
    FtpConnection ftp(utf8_.account());
    QVERIFY(ftp.connect().ok);

    FtpResult r = ftp.rename(QStringLiteral("/taken/a.doc"), QStringLiteral("b.doc"));
    QVERIFY(!r.ok);
    // Lets the caller tell a taken name from other failures, for instance to ask for another name.
    QVERIFY(r.exists);
    QVERIFY(!r.message.isEmpty());
    // A move onto a taken name, and a folder onto a file, too.
    r = ftp.move(QStringLiteral("/taken/a.doc"), QStringLiteral("/taken/sub/a.doc"));
    QVERIFY(!r.ok);
    QVERIFY(r.exists);
    QVERIFY(!ftp.rename(QStringLiteral("/taken/sub"), QStringLiteral("a.doc")).ok);
    // The contents are compared, not just the names: a rename that failed only after replacing the
    // target would show here.
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("taken/a.doc"))), QByteArray("document a"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("taken/b.doc"))), QByteArray("document b"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("taken/sub/a.doc"))), QByteArray("sub a"));

    // A free name still works, and the same name is no change.
    QVERIFY(ftp.rename(QStringLiteral("/taken/a.doc"), QStringLiteral("c.doc")).ok);
    // The target exists here as well, but it is the file itself, so the check for taken names must
    // let it pass.
    QVERIFY(ftp.rename(QStringLiteral("/taken/c.doc"), QStringLiteral("c.doc")).ok);
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("taken/c.doc"))), QByteArray("document a"));
}

void TestFtpClient::undecodable_names_are_renamed_and_deleted()
{
    // One folder holding a UTF-8 name and a GBK name: under either setting
    // one of them cannot be read, and both must still go.
    const QByteArray gbk_name("\xb8\xe5\xbc\xfe.doc"); // 稿件.doc in GBK
    // The first pass reads names as UTF-8, the second as GBK. The folder is filled again each time
    // because each pass ends by deleting it.
    for (const int conversion : {1, 0}) {
        QVERIFY(write_file(utf8_.disk(QStringLiteral("mixed/终稿.doc")), "utf8"));
        // Written through a helper that takes the name as bytes, since a QString path would be
        // encoded by Qt and could not give these bytes on disk.
        QVERIFY(write_raw_named_file(utf8_.disk(QStringLiteral("mixed")), gbk_name, "gbk"));
        QVERIFY(write_raw_named_file(utf8_.disk(QStringLiteral("mixed/sub")), gbk_name + ".bak", "gbk"));

        FtpConnection ftp(utf8_.account(conversion));
        QVERIFY(ftp.connect().ok);
        QList<FtpEntry> entries;
        QVERIFY(ftp.list(&entries, QStringLiteral("/mixed")).ok);
        // The UTF-8 file, the GBK file and the folder sub. A name that cannot be read must still
        // be listed, or the user could never delete it.
        QCOMPARE(entries.size(), 3);
        if (conversion == 1) {
            const FtpEntry *unreadable = nullptr;
            // Found by its raw bytes, because its text cannot be compared with anything sensible.
            // The pointer stays valid as long as entries is not changed or listed into again.
            for (const FtpEntry &e : entries)
                unreadable = e.raw_name == gbk_name ? &e : unreadable;
            QVERIFY(unreadable);
            QVERIFY(unreadable->display_name().contains(QChar::ReplacementCharacter));
            // Renamed from its own bytes to a readable name.
            const FtpResult r =
                ftp.rename(QStringLiteral("/mixed/") + unreadable->name, QStringLiteral("readable.doc"));
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(read_file(utf8_.disk(QStringLiteral("mixed/readable.doc"))), QByteArray("gbk"));
        }
        // Even after the rename in the first pass, sub still holds a GBK name, so the recursive
        // deletion has to handle raw names too.
        const FtpResult r = ftp.remove_folder(QStringLiteral("/mixed"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("mixed"))));
    }
}

// Creates a QCoreApplication without a GUI, enough for the event loop the spies and timers need.
// The moc file has to be included after the class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestFtpClient)
#include "test_ftp_client.moc"

void TestFtpClient::half_closed_idle_connection_is_not_reused()
{
    // The server answers 421 after 1 s idle and stops sending, the socket
    // left half open. Kept for longer than the server's limit (the reuse
    // limit is 5 s) the connection meets the 421 and the call goes out once
    // more on a new one; past the reuse limit it is not reused at all.
    QVERIFY(write_file(vsftpd_.disk(QStringLiteral("a.doc")), "a"));
    // The pauses of 1800 ms are longer than the server's 1 s and shorter than 5000 ms, so the
    // first pass still tries the old connection and runs into the 421. With 0 the second pass
    // opens a new one instead.
    for (const int reuse_ms : {5000, 0}) {
        FtpAccount account = vsftpd_.account(0);
        account.reuse_idle_ms = reuse_ms;
        FtpConnection ftp(account);
        QVERIFY(ftp.connect().ok);
        QList<FtpEntry> entries;
        // As the browser reloads the folder it shows: into it again, then its listing.
        for (int round = 0; round < 3; ++round) {
            QTest::qWait(1800);
            FtpResult r = ftp.change_folder(QStringLiteral("/"));
            QVERIFY2(r.ok, qPrintable(r.message));
            // In the other rounds the folder change has just renewed the connection before the
            // listing. This extra pause makes the listing itself meet the idle connection.
            if (round == 1)
                QTest::qWait(1800);
            r = ftp.list(&entries);
            QVERIFY2(r.ok, qPrintable(r.message));
            QVERIFY(find_entry(entries, QStringLiteral("a.doc")));
        }
        QTest::qWait(1800);
        FtpResult r = ftp.rename(QStringLiteral("/a.doc"), QStringLiteral("b.doc"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QTest::qWait(1800);
        // Renamed back so that the next pass finds a.doc again, as does the check after the loop.
        r = ftp.rename(QStringLiteral("/b.doc"), QStringLiteral("a.doc"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QTest::qWait(1800);
        // Called after another pause, so the disconnect also has to cope with a connection the
        // server has already given up.
        ftp.disconnect();
    }
    QVERIFY(QFileInfo::exists(vsftpd_.disk(QStringLiteral("a.doc"))));
}

// A folder can look empty in a plain listing and still refuse to be removed. The test checks that
// the deletion finds the names that the listing leaves out, at the top and in a subfolder.
void TestFtpClient::folder_with_hidden_entries_is_removed_whole()
{
    // A plain LIST does not show names starting with ".": the folder goes
    // with them, and with a temporary upload file of an interrupted upload.
    QVERIFY(write_file(vsftpd_.disk(QStringLiteral("gone/visible.doc")), "v"));
    QVERIFY(write_file(vsftpd_.disk(QStringLiteral("gone/.hidden")), "h"));
    QVERIFY(write_file(vsftpd_.disk(QStringLiteral("gone/.upload-1f.part")), "p"));
    QVERIFY(write_file(vsftpd_.disk(QStringLiteral("gone/sub/.keep")), "k"));
    FtpConnection ftp(vsftpd_.account(0));
    QVERIFY(ftp.connect().ok);
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries, QStringLiteral("/gone")).ok);
    QCOMPARE(entries.size(), 2); // visible.doc and sub
    const FtpResult r = ftp.remove_folder(QStringLiteral("/gone"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!QFileInfo::exists(vsftpd_.disk(QStringLiteral("gone"))));

    // An entry that cannot be addressed: refused before anything is deleted.
    FtpConnection hostile(utf8_.account());
    QVERIFY(hostile.connect().ok);
    QVERIFY(write_file(utf8_.disk(QStringLiteral("hostile/keep.doc")), "k"));
    const FtpResult refused = hostile.remove_folder(QStringLiteral("/hostile"));
    QVERIFY(!refused.ok);
    QVERIFY2(refused.message.startsWith(QStringLiteral("删除文件夹失败")), qPrintable(refused.message));
    // keep.doc could have been deleted without trouble. That it is still there shows that the
    // whole folder is checked before the first deletion.
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("hostile/keep.doc"))));
    // Takes the extra file away again so that the shared folder is as it was before.
    QVERIFY(QFile::remove(utf8_.disk(QStringLiteral("hostile/keep.doc"))));
}

void TestFtpClient::list_times_of_a_utc_server_show_in_local_time()
{
    // The LIST server writes its times in UTC; shown here they are local
    // time, whatever the zone the program runs in.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The C library reads TZ only when told to, so the change of the variable needs this call, and
    // so does the way back.
    tzset();
    const QString path = vsftpd_.disk(QStringLiteral("timed.doc"));
    QVERIFY(write_file(path, "t"));
    // Three days old is recent enough for a LIST line to carry a time of day; for old files such
    // lines give the year instead.
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-3);
    // LIST times end at the minute, so the seconds are dropped before the stamp is set, or the
    // texts below could not be equal.
    const QDateTime stamp = QDateTime(when.date(), QTime(when.time().hour(), when.time().minute()), Qt::UTC);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    FtpConnection ftp(vsftpd_.account(0));
    QVERIFY(ftp.connect().ok);
    QList<FtpEntry> entries;
    QVERIFY(ftp.list(&entries, QStringLiteral("/")).ok);
    const FtpEntry *e = find_entry(entries, QStringLiteral("timed.doc"));
    QVERIFY(e);
    QCOMPARE(ftp_time_text(*e), stamp.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Compares with a fixed shift of eight hours, independent of the zone conversion above: 03:20
    // UTC has to show as 11:20:00. If the zone had not taken effect, the previous check alone
    // could pass with UTC on both sides.
    QCOMPARE(ftp_time_text(*e), stamp.addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

void TestFtpClient::upload_progress_counts_what_the_server_took()
{
    // At 64 KiB/s the server takes in 2 MiB in half a minute; the socket
    // buffers take much of it at once. Counted is what the server
    // acknowledged: never far ahead of what reached its disk.
    FtpConnection ftp(slow_.account());
    QVERIFY(ftp.connect().ok);
    const QString local = work_.filePath(QStringLiteral("progress.bin"));
    QVERIFY(write_file(local, random_bytes(2 * 1024 * 1024)));
    qint64 ahead = 0;
    QElapsedTimer timer;
    timer.start();
    // The callback measures during the upload: at each report it compares the claimed bytes with
    // what the server has written so far. After 3 s it returns false, which ends the upload early.
    const FtpResult r = ftp.upload(local, QStringLiteral("/progress.bin"), [&](qint64 done, qint64) {
        qint64 on_disk = 0;
        // The data goes to a temporary file named .upload-* first, so its size is what counts. The
        // Hidden filter is needed because the name starts with a dot.
        for (const QFileInfo &f :
             QDir(slow_.root).entryInfoList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden))
            on_disk += f.size();
        // Keeps the largest lead seen in any report. If the disk is ahead of the count, the
        // difference is negative and the old value stays.
        ahead = std::max(ahead, done - on_disk);
        return timer.elapsed() < 3000; // enough to see it
    });
    // Also proves that the upload was still going when the callback ended it, so the measurement
    // was not cut short by an early failure.
    QVERIFY(r.stopped);
    // The limit of 786432 bytes leaves room for data on its way to the disk, but is well below the
    // 2097152 bytes of the file.
    QVERIFY2(ahead < 768 * 1024, qPrintable(QString::number(ahead)));
}
