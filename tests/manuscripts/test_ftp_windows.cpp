// The FTP windows offscreen, driven by objectName against a real server:
// FTP账号设置, 上传文档浏览管理 with its 上传文件 dialog, and the transfer window.

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "manuscripts/ftp_browser_window.h"
#include "manuscripts/ftp_settings_window.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/ftp_transfer_window.h"
#include "manuscripts/manuscripts_register.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace manudesk;
using namespace ftp_fixture;
using namespace ui_driver;

namespace {

// Fills the settings held in memory and leaves the ini file alone. The windows take their account
// from here when they connect, so a test can switch server, or spoil the password, between two
// clicks.
void use_server(const FtpServer &server)
{
    FtpSettings &s = app_state().ftp_settings;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port;
    s.user = kUser;
    s.password = kPassword;
    // The saving step in settings_window() leaves 0 here, so the value is set again with the rest
    // before the next test.
    s.name_conversion = 1;
}

// Compares the whole text, case included, and gives the first match. The result -1 also serves the
// tests as proof that an entry has left the list.
int row_of(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text)
            return i;
    }
    return -1;
}

void select(QListWidget *list, const QString &text)
{
    const int row = row_of(list, text);
    // The check has to come before item(row): for row -1 that call gives a null pointer, which the
    // last line would dereference. The missing text is printed as the failure message.
    QVERIFY2(row >= 0, qPrintable(text));
    // The current row and the selection are separate states in Qt. Both are set, because the tests
    // read currentItem() afterwards while other steps clear only the selection.
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
}

// Fires a context menu entry by its objectName without popping the menu up, so no menu loop blocks
// the test. The handler has run by the time this returns, which lets callers check the result on
// the next line.
void trigger(FtpBrowserWindow *w, const QString &action)
{
    auto *a = w->context_menu()->findChild<QAction *>(action);
    QVERIFY2(a, qPrintable(action));
    a->trigger();
}

// Finds the window among the top-level widgets, since the openers hand back no pointer. A closed
// window is still found until it is destroyed, so the tests that close one wait for null here;
// otherwise the next test could pick up the old window.
FtpBrowserWindow *browser()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<FtpBrowserWindow *>(w))
            return b;
    }
    return nullptr;
}

// The browser, connected and showing `folder` of the store's root; null on failure.
FtpBrowserWindow *browser_in(const QString &folder)
{
    // A true result from open() does not prove that a window exists: for a refused user it is true
    // as well, see openers_and_rights(). Hence the second condition.
    if (!WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr) || !browser())
        return nullptr;
    FtpBrowserWindow *w = browser();
    auto *list = w->findChild<QListWidget *>(QStringLiteral("超级列表框1"));
    w->findChild<QPushButton *>(QStringLiteral("按钮_连接FTP"))->click();
    // The folder must already be on the server's disk, as the list is filled by the connect just
    // above. Tests therefore write their files before they call this.
    select(list, folder);
    w->findChild<QAction *>(QStringLiteral("打开文件夹"))->trigger();
    // For "box" the view must say "/box/", with a slash at both ends. Any other path means the
    // folder was not entered, and the caller gets null.
    return w->view().folder_text() == QLatin1Char('/') + folder + QLatin1Char('/') ? w : nullptr;
}

// Takes pictures only when MANUDESK_SHOTS names a folder, which must exist already because saving
// does not create it. The result is not checked, so a picture that cannot be written fails no
// test.
void save_picture(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("MANUDESK_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(QDir(folder).filePath(name));
}

} // namespace

// Qt Test runs the private slots in the order declared here, apart from the specially named ones:
// initTestCase() once at the start, init() before each test and each data row, and a slot ending
// in _data to supply the rows for its namesake. The server disks and the database live through the
// whole run, so what one test leaves there is visible to the next.
class TestFtpWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void settings_window();
    void openers_and_rights();
    void browser_navigates_and_edits();
    void browser_downloads_and_uploads();
    void transfer_window_log_and_stop();
    void browser_refuses_a_taken_name();
    void browser_asks_before_replacing_a_document_data();
    void browser_asks_before_replacing_a_document();
    void browser_closed_during_a_download();
    void transfer_window_outlives_its_opener();
    void browser_keeps_the_shown_folder_when_a_listing_fails();

private:
    // Holds the disks of both servers, the database and the local files. Members are destroyed in
    // reverse order, so as the first one this folder is removed after the server objects are gone.
    QTemporaryDir work_;
    // The server that init() selects; a test that needs the slow one switches over itself.
    FtpServer utf8_;
    // Started in the "throttle" mode, so that a transfer lasts long enough to be interrupted
    // halfway.
    FtpServer slow_;
};

void TestFtpWindows::initTestCase()
{
    // Turns Qt's standard locations into test locations, and so comes ahead of every step that
    // might ask for one.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(work_.isValid());
    // From here on dialogs do not wait for a user: their texts are collected in shown_texts(), and
    // answers and paths come from what a test has queued beforehand.
    Dialogs::set_test_mode(true);
    QVERIFY(start_servers(work_.path(),
                          {{&utf8_, work_.filePath(QStringLiteral("srv-utf8")), QStringLiteral("utf8")},
                           {&slow_, work_.filePath(QStringLiteral("srv-slow")), QStringLiteral("throttle")}}));
    // The manuscripts whose documents an upload may replace.
    QVERIFY(test_db::open(work_, QStringLiteral("windows.db")));
    // Makes the windows known to WindowOpeners under their names; the tests open the browser by
    // name and rely on this.
    register_manuscripts_windows();
}

// Undoes what an earlier test changed in memory: recorded dialog texts, a staff sign-in, a wrong
// password or the slow server. Files on the server disks are not removed, which is why the browser
// tests work in folders of their own.
void TestFtpWindows::init()
{
    Dialogs::clear_shown();
    test_db::sign_in_admin();
    use_server(utf8_);
}

// Walks one account through the window: first the check with a wrong and a right password, then
// saving, then two reopened windows that save only part of the fields. Each save is checked in the
// stored settings and in app_state(), since both must follow.
void TestFtpWindows::settings_window()
{
    const QString ini = settings_path(kMainIni);
    // Written before the window is built, so that the ini file and the settings in memory agree on
    // 1 when the radio buttons get their state.
    QVERIFY(ini_write(ini, QStringLiteral("FTP"), QStringLiteral("shift"), QStringLiteral("1")));
    FtpSettingsWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("FTP账号设置"));
    QVERIFY(child<QRadioButton>(&w, QStringLiteral("单选框1"))->isChecked());
    QVERIFY(!child<QRadioButton>(&w, QStringLiteral("单选框0"))->isChecked());
    // The stored account is not shown; the port, no secret, is.
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_主机IP"))->text(), QString());
    QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_端口号"))->text(), QString::number(utf8_.port));
    QLineEdit *password = child<QLineEdit>(&w, QStringLiteral("编辑框_FTP密码"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    child<QLineEdit>(&w, QStringLiteral("编辑框_主机IP"))->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(&w, QStringLiteral("编辑框_端口号"))->setText(QString::number(utf8_.port));
    child<QLineEdit>(&w, QStringLiteral("编辑框_FTP用户名"))->setText(kUser);
    // The settings in memory hold the right password at this point, so the failure below shows
    // that the check uses what is typed in the boxes.
    password->setText(QStringLiteral("wrong"));
    click(&w, QStringLiteral("按钮_检测"));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("FTP服务器连接失败！")});
    password->setText(kPassword);
    Dialogs::clear_shown();
    click(&w, QStringLiteral("按钮_检测"));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("当前FTP配置能正常连接！")});
    save_picture(&w, QStringLiteral("ftp_settings.png"));

    // Chooses the value that differs from the 1 written to the ini file above, so the 0 read back
    // later can only come from this save.
    child<QRadioButton>(&w, QStringLiteral("单选框0"))->click();
    Dialogs::clear_shown();
    click(&w, QStringLiteral("按钮_保存设置"));
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    // Only the start is compared, because the text goes on with the port, which belongs to the
    // running server.
    QVERIFY(Dialogs::shown_texts().first().startsWith(
        QStringLiteral("FTP配置保存完毕！\n已保存：主机IP 127.0.0.1、端口号")));
    QCOMPARE(ini_read(ini, QStringLiteral("FTP"), QStringLiteral("shift")), QStringLiteral("0"));
    FtpSettings read = read_ftp_settings();
    QCOMPARE(read.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(read.port, utf8_.port);
    QCOMPARE(read.user, kUser);
    QCOMPARE(read.password, kPassword);
    QCOMPARE(app_state().ftp_settings.name_conversion, 0);

    // Opened again, only a new port typed: it is saved with the stored account.
    FtpSettingsWindow again;
    // Every other box stays empty. An empty account box means "keep what is stored", so the host,
    // user and password must survive this save, and the message must say that the account is
    // unchanged.
    child<QLineEdit>(&again, QStringLiteral("编辑框_端口号"))->setText(QStringLiteral("2121"));
    Dialogs::clear_shown();
    click(&again, QStringLiteral("按钮_保存设置"));
    QCOMPARE(Dialogs::shown_texts(),
             QStringList{QStringLiteral(
                 "FTP配置保存完毕！\n已保存：端口号2121、中文编码转换方案（无需转换）；原有的FTP账号未改变")});
    read = read_ftp_settings();
    QCOMPARE(read.port, 2121);
    QCOMPARE(read.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(read.password, kPassword);
    QCOMPARE(app_state().ftp_settings.port, 2121);
    QCOMPARE(app_state().ftp_settings.user, kUser);

    // Back to port 21 with the account boxes left empty.
    FtpSettingsWindow third;
    QCOMPARE(child<QLineEdit>(&third, QStringLiteral("编辑框_端口号"))->text(), QStringLiteral("2121"));
    child<QLineEdit>(&third, QStringLiteral("编辑框_端口号"))->setText(QStringLiteral("21"));
    Dialogs::clear_shown();
    click(&third, QStringLiteral("按钮_保存设置"));
    QCOMPARE(Dialogs::shown_texts(),
             QStringList{QStringLiteral(
                 "FTP配置保存完毕！\n已保存：端口号21、中文编码转换方案（无需转换）；原有的FTP账号未改变")});
    QCOMPARE(read_ftp_settings().port, 21);
    QCOMPARE(read_ftp_settings().user, kUser);
    QCOMPARE(app_state().ftp_settings.port, 21);
    // A second save in the same window types back the port it opened with:
    // compared with what is stored now, that is a change too.
    child<QLineEdit>(&third, QStringLiteral("编辑框_端口号"))->setText(QStringLiteral("2121"));
    click(&third, QStringLiteral("按钮_保存设置"));
    QCOMPARE(read_ftp_settings().port, 2121);
    QCOMPARE(app_state().ftp_settings.port, 2121);
    // Points the settings in memory back at the running server, since nothing here was started for
    // port 2121.
    app_state().ftp_settings.port = utf8_.port;
}

void TestFtpWindows::openers_and_rights()
{
    QVERIFY(WindowOpeners::has(QStringLiteral("FTP账号设置")));
    QVERIFY(WindowOpeners::has(QStringLiteral("上传文档浏览管理")));

    // Staff are refused, by number: a staff member named "admin" too.
    app_state().current_user_number = QStringLiteral("YG0001");
    // The opener reports true although the user is refused: the request was handled. The refusal
    // shows only in the missing window and the single message.
    QVERIFY(WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr));
    QVERIFY(!browser());
    QCOMPARE(Dialogs::shown_texts().size(), 1);

    app_state().current_user_number = QStringLiteral("admin");
    QVERIFY(WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr));
    FtpBrowserWindow *w = browser();
    QVERIFY(w);
    // A second door shows the same window.
    QVERIFY(WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr));
    // Counts the windows instead of calling browser(), which stops at the first one and would not
    // notice a second.
    int browsers = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        browsers += qobject_cast<FtpBrowserWindow *>(t) ? 1 : 0;
    QCOMPARE(browsers, 1);
    w->close();
    // Closing does not destroy the window at once, so the check keeps the event loop running until
    // it is gone.
    QTRY_VERIFY(!browser());
}

void TestFtpWindows::browser_navigates_and_edits()
{
    // The content "one" is three bytes long, which is the "3 B" expected in the label further
    // down.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("nav/doc 1.doc")), "one"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("nav/old.doc")), "old"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("nav/tree/a/b.txt")), "b"));

    QVERIFY(WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr));
    FtpBrowserWindow *w = browser();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("上传文档浏览管理"));
    auto *list = child<QListWidget>(w, QStringLiteral("超级列表框1"));
    QPushButton *up = child<QPushButton>(w, QStringLiteral("按钮_回上级目录"));
    // Opening the window does not connect; the list stays empty until the connect button is
    // clicked.
    QCOMPARE(list->count(), 0);

    click(w, QStringLiteral("按钮_连接FTP"));
    QVERIFY(Dialogs::shown_texts().isEmpty());
    QVERIFY(row_of(list, QStringLiteral("nav")) >= 0);
    // isVisibleTo() tells whether the button itself is hidden inside the window, whatever the
    // state of the window on screen.
    QVERIFY(!up->isVisibleTo(w));

    // Into the folder by double click; files do not open.
    select(list, QStringLiteral("nav"));
    QVERIFY(child<QLabel>(w, QStringLiteral("透明标签1"))->text().startsWith(QStringLiteral("修改时间：")));
    // Emits the signal directly in place of real mouse events. The folder is entered within this
    // call, so the path can be compared straight away.
    emit list->itemDoubleClicked(list->currentItem());
    QCOMPARE(w->view().folder_text(), QStringLiteral("/nav/"));
    // The three entries are "doc 1.doc", "old.doc" and "tree"; the list has no extra entry for the
    // parent folder.
    QCOMPARE(list->count(), 3);
    QVERIFY(up->isVisibleTo(w));
    select(list, QStringLiteral("doc 1.doc"));
    QVERIFY(child<QLabel>(w, QStringLiteral("透明标签1"))->text().endsWith(QStringLiteral("文件大小：3 B")));
    emit list->itemDoubleClicked(list->currentItem());
    QCOMPARE(w->view().folder_text(), QStringLiteral("/nav/"));

    // Delete a file after the confirmation; a cancelled one stays.
    select(list, QStringLiteral("doc 1.doc"));
    // Answers are queued before the action is triggered, because the question is asked and
    // answered inside trigger().
    Dialogs::queue_answer(false);
    trigger(w, QStringLiteral("删除选中文件"));
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("nav/doc 1.doc"))));
    select(list, QStringLiteral("doc 1.doc"));
    Dialogs::queue_answer(true);
    trigger(w, QStringLiteral("删除选中文件"));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("nav/doc 1.doc"))));
    QCOMPARE(row_of(list, QStringLiteral("doc 1.doc")), -1);

    // A folder with everything in it.
    Dialogs::clear_shown();
    // The folder holds a file two levels down, tree/a/b.txt. An FTP server normally removes only
    // empty folders, so the contents have to go first.
    select(list, QStringLiteral("tree"));
    Dialogs::queue_answer(true);
    trigger(w, QStringLiteral("删除选中目录"));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("确定要删除当前选中的文件目录及其中的全部文件么？")});
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("nav/tree"))));

    // Nothing selected.
    list->clearSelection();
    Dialogs::clear_shown();
    trigger(w, QStringLiteral("删除选中文件"));
    trigger(w, QStringLiteral("删除选中目录"));
    QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("请选择要删除的文件！"),
                                                  QStringLiteral("请选择要删除的文件夹（文件目录）！")}));

    // Rename in place; a refused rename is reported and the old name comes back.
    select(list, QStringLiteral("old.doc"));
    // Changing the item's text is what an edit in the list does when it is finished, so this
    // starts the rename on the server.
    list->currentItem()->setText(QStringLiteral("新名.doc"));
    QVERIFY(QFileInfo::exists(utf8_.disk(QStringLiteral("nav/新名.doc"))));
    // The entries of the view and the rows of the list share their index, so the entry must take
    // over the new name too; otherwise later actions on this row would use the old one.
    QCOMPARE(w->view().entries().at(list->currentRow()).name, QStringLiteral("新名.doc"));
    // Removes the file directly on the disk while the list still shows it. The next rename then
    // names a file the server no longer has and is refused.
    QVERIFY(QFile::remove(utf8_.disk(QStringLiteral("nav/新名.doc"))));
    Dialogs::clear_shown();
    list->currentItem()->setText(QStringLiteral("again.doc"));
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    // Said once what failed, the server's reply as the detail.
    QVERIFY2(
        Dialogs::shown_texts().first().startsWith(QStringLiteral("重命名失败：服务器拒绝了此操作\n服务器回复：550")),
        qPrintable(Dialogs::shown_texts().first()));
    // Putting the old name back changes the item's text once more. The single message counted
    // above shows that this does not start another rename.
    QCOMPARE(list->currentItem()->text(), QStringLiteral("新名.doc"));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("nav/again.doc"))));
    save_picture(w, QStringLiteral("ftp_browser.png"));

    click(w, QStringLiteral("按钮_回上级目录"));
    QVERIFY(w->view().at_root());
    QVERIFY(!up->isVisibleTo(w));
    QVERIFY(row_of(list, QStringLiteral("nav")) >= 0);

    // A failed connect keeps the list.
    const int before = list->count();
    // Changes only the settings in memory; the open window picks the password up at its next
    // connect.
    app_state().ftp_settings.password = QStringLiteral("wrong");
    Dialogs::clear_shown();
    click(w, QStringLiteral("按钮_连接FTP"));
    // What failed, with the server's reply on a line of its own.
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    QVERIFY(Dialogs::shown_texts().first().startsWith(QStringLiteral("连接失败\n登录FTP服务器失败")));
    QVERIFY(Dialogs::shown_texts().first().endsWith(QStringLiteral("\n服务器回复：530 Authentication failed.")));
    QCOMPARE(list->count(), before);
    w->close();
    QTRY_VERIFY(!browser());
}

void TestFtpWindows::browser_downloads_and_uploads()
{
    // 300 KiB, that is 307200 bytes, of random content, so that a lost, doubled or converted byte
    // shows up when the saved file is compared.
    const QByteArray data = random_bytes(300 * 1024);
    QVERIFY(write_file(utf8_.disk(QStringLiteral("box/稿件.doc")), data));
    // Has the same name as the file uploaded into /box/ later. If the upload went to the root,
    // this content would change.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("上传.doc")), "root file"));

    FtpBrowserWindow *w = browser_in(QStringLiteral("box"));
    QVERIFY(w);
    auto *list = child<QListWidget>(w, QStringLiteral("超级列表框1"));

    // Nothing selected; then a cancelled folder choice downloads nothing.
    list->clearSelection();
    click(w, QStringLiteral("按钮_下载文档"));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("请选择要下载的文件！")});
    select(list, QStringLiteral("稿件.doc"));
    Dialogs::clear_shown();
    // An empty path stands for a cancelled folder choice. Only the dialog's title may be recorded,
    // and no transfer window may appear.
    Dialogs::queue_path(QString());
    click(w, QStringLiteral("按钮_下载文档"));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("选择保存路径")});
    QVERIFY(!FtpTransferWindow::current());

    const QString folder = work_.filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(folder));
    Dialogs::clear_shown();
    Dialogs::queue_path(folder);
    // The click returns only when the download has ended, so the completion message and the file
    // can be checked without waiting.
    click(w, QStringLiteral("按钮_下载文档"));
    QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("选择保存路径"), QStringLiteral("文件下载完成！")}));
    QCOMPARE(read_file(QDir(folder).filePath(QStringLiteral("稿件.doc"))), data);
    // The transfer window closes on completion.
    QTRY_VERIFY(!FtpTransferWindow::current() || !FtpTransferWindow::current()->isVisible());

    // Upload from the 上传文件 dialog, straight into /box/.
    const QString local = work_.filePath(QStringLiteral("local/上传.doc"));
    QVERIFY(write_file(local, "new upload"));
    Dialogs::clear_shown();
    bool driven = false;
    // Must be set up before the click on the upload button, because that click does not return
    // while the dialog is open. A failed check inside the function leaves only the function, so
    // "driven" stays false and the test fails after the click.
    close_next_modal([&](QWidget *modal) {
        auto *dialog = qobject_cast<FtpUploadWindow *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("上传文件"));
        // The dialog takes the folder without the closing slash: the view's "/box/" becomes
        // "/box".
        QCOMPARE(dialog->target_folder(), QStringLiteral("/box"));
        click(dialog, QStringLiteral("按钮_执行上传")); // empty box first
        child<QLineEdit>(dialog, QStringLiteral("编辑框_拟上传文件"))->setText(local);
        save_picture(dialog, QStringLiteral("ftp_upload.png"));
        click(dialog, QStringLiteral("按钮_执行上传"));
        click(dialog, QStringLiteral("按钮_关闭窗口"));
        driven = true;
    });
    click(w, QStringLiteral("按钮_上传文档"));
    QVERIFY(driven);
    QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("请选择要上传的文件"), QStringLiteral("上传完成！")}));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("box/上传.doc"))), QByteArray("new upload"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("上传.doc"))), QByteArray("root file"));
    // The browser lists it after the dialog closed.
    QVERIFY(row_of(list, QStringLiteral("上传.doc")) >= 0);
    w->close();
    QTRY_VERIFY(!browser());
}

void TestFtpWindows::transfer_window_log_and_stop()
{
    // A failed download: the window stays with its log, the password in none of it.
    app_state().ftp_settings.password = QStringLiteral("Wrong#Secret-9");
    // Starting succeeds although the login will fail; the failure comes out of
    // wait_for_download().
    QVERIFY(start_download_task(QStringLiteral("/a.doc"), work_.filePath(QStringLiteral("tw"))));
    // A QPointer turns null when the window is destroyed, which is how the end of this part can
    // wait for it.
    QPointer<FtpTransferWindow> window = FtpTransferWindow::current();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(child<QLabel>(window, QStringLiteral("标签1"))->text(), QStringLiteral("数据传输中，请耐心等待......"));
    const FtpWaitResult failed = wait_for_download();
    QCOMPARE(failed.state, FtpTransfer::State::Failed);
    QVERIFY(window && window->isVisible());
    const QString log = child<QPlainTextEdit>(window, QStringLiteral("编辑框_日志框"))->toPlainText();
    // The command itself must be in the log with its argument masked. This also shows that the log
    // reached the login, so the missing password below is not due to an empty log.
    QVERIFY(log.contains(QStringLiteral("> PASS ****")));
    QVERIFY(!log.contains(QStringLiteral("Wrong#Secret-9")));
    QVERIFY(log.contains(failed.message));
    click(window, QStringLiteral("按钮_关闭"));
    QTRY_VERIFY(!window);

    // 按钮_关闭 stops a running download and ends the wait.
    use_server(slow_);
    // 2 MiB at the throttled speed leaves time for the timer to catch the transfer while it is
    // running.
    QVERIFY(write_file(slow_.disk(QStringLiteral("big.bin")), random_bytes(2 * 1024 * 1024)));
    QVERIFY(start_download_task(QStringLiteral("/big.bin"), work_.filePath(QStringLiteral("tw"))));
    window = FtpTransferWindow::current();
    QVERIFY(window);
    bool clicked = false;
    auto *timer = new QTimer(this);
    // The timer fires inside the event loop of wait_for_download(), which is the only way to click
    // while this function is waiting.
    connect(timer, &QTimer::timeout, this, [&, timer] {
        if (FtpStore::instance().download_task().bytes_done() > 0 && window) {
            // Stopped first, because the wait below handles events too and would otherwise let the
            // timer enter this function again.
            timer->stop();
            // The bar follows within a few ticks.
            QTRY_VERIFY_WITH_TIMEOUT(child<QProgressBar>(window, QStringLiteral("进度条1"))->value() > 0, 10000);
            save_picture(window, QStringLiteral("ftp_transfer.png"));
            click(window, QStringLiteral("按钮_关闭"));
            clicked = true;
        }
    });
    timer->start(20);
    const FtpWaitResult w = wait_for_download(1000);
    // The timer's function refers to local variables, so the timer goes before they do, even if it
    // never got to click.
    delete timer;
    QVERIFY(clicked);
    QVERIFY(w.stopped());
    QTRY_VERIFY(!window);
    // A stopped download may leave no file under the final name, as half a document would look
    // like a whole one.
    QVERIFY(!QFileInfo::exists(work_.filePath(QStringLiteral("tw/big.bin"))));
}

void TestFtpWindows::browser_refuses_a_taken_name()
{
    QVERIFY(write_file(utf8_.disk(QStringLiteral("names/WG2024030001.doc")), "first"));
    QVERIFY(write_file(utf8_.disk(QStringLiteral("names/WG2024030002.doc")), "second"));
    FtpBrowserWindow *w = browser_in(QStringLiteral("names"));
    QVERIFY(w);
    auto *list = child<QListWidget>(w, QStringLiteral("超级列表框1"));

    select(list, QStringLiteral("WG2024030001.doc"));
    Dialogs::clear_shown();
    // The target name belongs to another file. Some servers replace the target of a rename
    // silently, so the contents of both files are compared below as well as the list.
    list->currentItem()->setText(QStringLiteral("WG2024030002.doc"));
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    QVERIFY(Dialogs::shown_texts().first().startsWith(QStringLiteral("重命名失败：")));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("WG2024030001.doc"));
    // Exactly one match: the renamed row went back to its old name, and the other file's row is
    // still there.
    QCOMPARE(list->findItems(QStringLiteral("WG2024030002.doc"), Qt::MatchExactly).size(), 1);
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("names/WG2024030001.doc"))), QByteArray("first"));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("names/WG2024030002.doc"))), QByteArray("second"));
    w->close();
    QTRY_VERIFY(!browser());
}

// 上传新文档 into the store's root under a manuscript's document name asks
// first, naming the manuscript; "no" uploads nothing. A name no row holds,
// or a folder below the root, is uploaded without a question.
void TestFtpWindows::browser_asks_before_replacing_a_document_data()
{
    // "named" says whether the manuscript's row holds the uploaded file's name, "asked" whether a
    // question is due, and "answer" counts only when one is. Each row has its own manuscript
    // number, so the inserted rows and the files of different cases stay apart.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::newRow("document, yes") << QStringLiteral("WG2024060001-张三-论稻作.doc") << QString() << true << true
                                   << true;
    QTest::newRow("document, no") << QStringLiteral("WG2024060002-张三-论稻作.doc") << QString() << true << false
                                  << true;
    // With no dot in the name there is no extension to split off; the row must still be found by
    // the whole name.
    QTest::newRow("document without extension, no")
        << QStringLiteral("WG2024060003-张三-说明") << QString() << true << false << true;
    QTest::newRow("no row names it") << QStringLiteral("WG2024060004-张三-草稿.doc") << QString() << false << false
                                     << false;
    // The database row does name this file, so only the folder "sub" keeps the question away.
    QTest::newRow("below the root") << QStringLiteral("WG2024060005-张三-论稻作.doc") << QStringLiteral("sub") << true
                                    << false << false;
}

void TestFtpWindows::browser_asks_before_replacing_a_document()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(bool, named);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    // Splits the name the way the table stores it. "WG2024060001-张三-论稻作.doc" gives the number
    // "WG2024060001" (12 characters), the document name "WG2024060001-张三-论稻作" and the extension
    // "doc". Without a dot the result is -1, and the row gets the whole name with "." as its
    // extension.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString number = file.left(12);
    const QString title = QStringLiteral("论稻作");
    QVERIFY(
        exec_sql(SharedDatabase::db(),
                 QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文章标题],[文档名称],[后缀名]) "
                                "VALUES (?,?,?,?)"),
                 {number, title, dot < 0 ? file : file.left(dot), dot < 0 ? QStringLiteral(".") : file.mid(dot + 1)}));
    const QString remote = folder.isEmpty() ? file : folder + QLatin1Char('/') + file;
    // For number WG2024060004 the document name becomes "WG2024060004-别的". The manuscript still
    // exists, but the uploaded file is not its document.
    if (!named) // the row names another file
        QVERIFY(exec_sql(SharedDatabase::db(),
                         QStringLiteral("UPDATE [文章信息表] SET [文档名称] = ? WHERE [文章编号] = ?"),
                         {number + QStringLiteral("-别的"), number}));
    QVERIFY(write_file(utf8_.disk(remote), "the manuscript's document"));
    const QString local = work_.filePath(QStringLiteral("replace/") + file);
    QVERIFY(write_file(local, "replacement"));

    FtpBrowserWindow *w = nullptr;
    // browser_in() always enters a folder, so for the root the window is opened and connected
    // here.
    if (folder.isEmpty()) {
        QVERIFY(WindowOpeners::open(QStringLiteral("上传文档浏览管理"), nullptr));
        w = browser();
        QVERIFY(w);
        click(w, QStringLiteral("按钮_连接FTP"));
        QCOMPARE(w->view().folder_text(), QStringLiteral("/"));
    } else {
        w = browser_in(folder);
        QVERIFY(w);
    }
    Dialogs::clear_shown();
    // Queued only when a question is due; otherwise the answer would be used by nobody in this
    // case.
    if (asked)
        Dialogs::queue_answer(answer);
    bool driven = false;
    close_next_modal([&](QWidget *modal) {
        auto *dialog = qobject_cast<FtpUploadWindow *>(modal);
        QVERIFY(dialog);
        child<QLineEdit>(dialog, QStringLiteral("编辑框_拟上传文件"))->setText(local);
        click(dialog, QStringLiteral("按钮_执行上传"));
        click(dialog, QStringLiteral("按钮_关闭窗口"));
        driven = true;
    });
    click(w, QStringLiteral("按钮_上传文档"));
    QVERIFY(driven);
    // After "yes" both texts are expected, after "no" only the question, and without a question
    // only the completion message. The content on the server follows the same rule: it stays the
    // old document only after "no".
    QStringList expected;
    if (asked)
        expected << FtpUploadWindow::kReplaceDocument.arg(file, number, title);
    if (!asked || answer)
        expected << QStringLiteral("上传完成！");
    QCOMPARE(Dialogs::shown_texts(), expected);
    QCOMPARE(read_file(utf8_.disk(remote)),
             !asked || answer ? QByteArray("replacement") : QByteArray("the manuscript's document"));
    w->close();
    QTRY_VERIFY(!browser());
}

void TestFtpWindows::browser_closed_during_a_download()
{
    use_server(slow_);
    QVERIFY(write_file(slow_.disk(QStringLiteral("closing/big.bin")), random_bytes(2 * 1024 * 1024)));
    // The window is destroyed during this test, and the QPointer lets the timer and the last
    // checks see that.
    QPointer<FtpBrowserWindow> w = browser_in(QStringLiteral("closing"));
    QVERIFY(w);
    select(child<QListWidget>(w, QStringLiteral("超级列表框1")), QStringLiteral("big.bin"));

    // The user closes the browser while it waits for the download.
    const QString folder = work_.filePath(QStringLiteral("closing"));
    Dialogs::clear_shown();
    Dialogs::queue_path(folder);
    bool closed = false;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [&, timer] {
        // Waits for the first bytes, so that the close meets a transfer under way and not one
        // still connecting.
        if (FtpStore::instance().download_task().bytes_done() > 0 && w) {
            timer->stop();
            w->close();
            closed = true;
        }
    });
    timer->start(20);
    // Returns only after the wait for the download has ended. The timer closes the window from
    // within this call.
    click(w, QStringLiteral("按钮_下载文档"));
    delete timer;
    QVERIFY(closed);
    // The download was stopped, nothing was written, nothing more was said,
    // and the window closed once its wait had ended.
    QCOMPARE(FtpStore::instance().download_task().state(), FtpTransfer::State::Stopped);
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("big.bin"))));
    QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("选择保存路径")});
    QTRY_VERIFY(!w);
    // The transfer window may still be open after the stop. It is closed here so that the next
    // test does not find it through current().
    if (FtpTransferWindow::current())
        FtpTransferWindow::current()->close();
    QTRY_VERIFY(!FtpTransferWindow::current());
}

void TestFtpWindows::transfer_window_outlives_its_opener()
{
    // The window that starts a transfer may close before the user read the log.
    auto *opener = new QWidget;
    opener->show();
    // Makes the opener the active window, the natural choice for a parent. A transfer window that
    // became its child would be destroyed along with it below.
    QApplication::setActiveWindow(opener);
    app_state().ftp_settings.password = QStringLiteral("wrong");
    QVERIFY(start_download_task(QStringLiteral("/a.doc"), work_.filePath(QStringLiteral("opener"))));
    QPointer<FtpTransferWindow> window = FtpTransferWindow::current();
    QVERIFY(window);
    QVERIFY(window->isWindow());
    const FtpWaitResult failed = wait_for_download();
    QCOMPARE(failed.state, FtpTransfer::State::Failed);
    delete opener;
    // Lets pending events run, so that a delayed close or deletion would take effect before the
    // window is checked.
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(child<QPlainTextEdit>(window, QStringLiteral("编辑框_日志框"))->toPlainText().contains(failed.message));
    click(window, QStringLiteral("按钮_关闭"));
    QTRY_VERIFY(!window);
}

// Supplies main() with a QApplication and runs the slots of the class. As the class with Q_OBJECT
// is declared in a .cpp file, its generated moc code has to be included here, after the
// declaration.
QTEST_MAIN(TestFtpWindows)
#include "test_ftp_windows.moc"

void TestFtpWindows::browser_keeps_the_shown_folder_when_a_listing_fails()
{
    // "locked" opens on the server but its listing is refused: the browser
    // says so and stays where it was, and a delete acts on what it shows.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("guarded/a.doc")), "a"));
    // The same file name in both folders is deliberate: if the browser took "locked" as its folder
    // after the failed listing, the delete below would hit this file and not guarded/a.doc.
    QVERIFY(write_file(utf8_.disk(QStringLiteral("guarded/locked/a.doc")), "locked a"));
    FtpBrowserWindow *w = browser_in(QStringLiteral("guarded"));
    QVERIFY(w);
    auto *list = child<QListWidget>(w, QStringLiteral("超级列表框1"));
    QCOMPARE(list->count(), 2);
    select(list, QStringLiteral("locked"));
    Dialogs::clear_shown();
    trigger(w, QStringLiteral("打开文件夹"));
    QCOMPARE(Dialogs::shown_texts().size(), 1);
    QVERIFY2(Dialogs::shown_texts().first().startsWith(QStringLiteral("列目录失败")),
             qPrintable(Dialogs::shown_texts().first()));
    // Path, entries and the button for going up must all still belong to /guarded/, since later
    // actions combine the path with the selected entry.
    QCOMPARE(w->view().folder_text(), QStringLiteral("/guarded/"));
    QCOMPARE(list->count(), 2);
    QVERIFY(child<QPushButton>(w, QStringLiteral("按钮_回上级目录"))->isVisibleTo(w));

    select(list, QStringLiteral("a.doc"));
    Dialogs::clear_shown();
    Dialogs::queue_answer(true);
    // The delete has to remove /guarded/a.doc. The file of the same name in "locked" keeps its
    // content, and "locked" itself stays in the list.
    trigger(w, QStringLiteral("删除选中文件"));
    QVERIFY(!QFileInfo::exists(utf8_.disk(QStringLiteral("guarded/a.doc"))));
    QCOMPARE(read_file(utf8_.disk(QStringLiteral("guarded/locked/a.doc"))), QByteArray("locked a"));
    QCOMPARE(row_of(list, QStringLiteral("a.doc")), -1);
    QVERIFY(row_of(list, QStringLiteral("locked")) >= 0);
    w->close();
    QTRY_VERIFY(!browser());
}
