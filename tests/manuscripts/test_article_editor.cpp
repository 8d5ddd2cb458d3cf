// The record editor: its save (only changed columns, one transaction with
// the money recomputation, side effects), its rights and locking, driven
// through the window offscreen against a real SQLite file.

#include "manuscripts/article_editor.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/manuscripts_register.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"

#include "tests/manuscripts/ftp_server_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {
// The number is also the first part of the document name stored by init() and of the file names
// expected on the FTP server, so all of these are built from this constant.
const QString kArticle = QStringLiteral("WG2024030007");

using test_db::db;
using test_db::exec_or_fail;

// Reads the value from the database again. The checks need what was stored, which can differ from
// what a box shows after a save that failed or was only partly carried out.
QVariant column(const QString &name, const QString &article = kArticle)
{
    return test_db::article_value(article, name);
}

// Signs in with the manuscript handed over, as a list does before opening the editor.
void sign_in(const QString &number, const QString &name, bool overview = false, bool selling = false)
{
    // The two rights are independent: overview concerns other people's manuscripts and the
    // receiver, 查看出手价 concerns the payable amounts. Without either flag a plain member of staff is
    // signed in. No hidden list is passed; a test that needs one calls test_db::sign_in_as()
    // itself.
    QStringList rights;
    if (overview)
        rights << test_db::kSeesAll;
    if (selling)
        rights << QStringLiteral("查看出手价");
    test_db::sign_in_as(number, name, rights);
}

// Stores only the task. The manuscript's own 应交代写费 does not follow until the money is recomputed,
// by a save that changes an amount or by settle_article_money().
void add_task(const QString &number, double amount)
{
    exec_or_fail(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额]) VALUES (?,?,?)"),
                 {number, kArticle, amount});
}

// Boxes are found by object name, so the names in the form are part of what these tests depend on:
// renaming a widget there breaks them.
QLineEdit *box(QWidget &w, const QString &name)
{
    return ui_driver::child<QLineEdit>(w, name);
}
} // namespace

// Most tests follow one path: open the window, which starts locked, unlock it with press_modify(),
// set boxes by object name, call press_save(), then compare three things: last_save(), the stored
// columns and the texts of the dialogs shown. Tests that touch the document also run a real FTP
// server and compare its files. Sign-in, FTP settings, dialog record and database are shared by
// the whole process, so init() resets what the tests count on.
class TestArticleEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // In test mode the dialogs can be checked through shown_texts() and answered in advance
        // with queue_answer(), so no test waits for a person. This has to be on before the first
        // window opens.
        Dialogs::set_test_mode(true);
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("editor.db"), QStringLiteral("pw")));
    }

    // Runs before every test and data row. The stored amounts agree with each other, 2 × 100 = 200
    // for both the page fee and the receivable total, and no task exists, so the payables are 0.
    // Were they inconsistent, opening and saving could write corrected totals and the tests that
    // expect no write would fail.
    void init()
    {
        // The administrator is the default because no right then stands in the way. Tests about
        // rights or masks sign in again before they open a window.
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"));
        // Tests count the dialogs or read the first one, so texts left by an earlier test have to
        // go.
        Dialogs::clear_shown();
        // failed_write_leaves_nothing_half_written() creates this trigger. Left in place it would
        // refuse every later change of the note, and a test that failed halfway could not remove
        // it itself.
        exec_or_fail(QStringLiteral("DROP TRIGGER IF EXISTS [refuse_note]"));
        exec_or_fail(QStringLiteral("DELETE FROM [文章信息表]"));
        exec_or_fail(QStringLiteral("DELETE FROM [代写任务明细表]"));
        // A manuscript whose stored name follows the rule, so an untouched
        // window has nothing to save.
        exec_or_fail(
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[文档名称],[后缀名],[收稿人],"
                           "[合作类型],[处理情况],[登记时间],[送审时间],[版费计价数量],[版费单价],[版费合计],"
                           "[应收款合计],[应交代写费],[应交款合计],[文章备注]) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {kArticle, QStringLiteral("张三"), QStringLiteral("论文"), kArticle + QStringLiteral("-张三-论文"),
             QStringLiteral("doc"), QStringLiteral("YG0001-李四"), QStringLiteral("代写代发"),
             QStringLiteral("待写稿件"), QStringLiteral("2024-03-05 10:20:00"), QStringLiteral("2024-04-01 00:00:00"),
             2, 100, 200, 200, 0, 0, QStringLiteral("旧备注")});
    }

    void cleanupTestCase()
    {
        app_state().reset();
        SharedDatabase::close();
    }

    // A save without edits must succeed and yet write no column and start no recomputation. If the
    // window read its boxes back in another form than it loaded them, a date without its time for
    // example, the written list would not be empty.
    void untouched_save_writes_nothing()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        QVERIFY(w.ready());
        QVERIFY(w.is_locked());
        // Saving while locked refuses.
        w.press_save();
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY(Dialogs::shown_texts().first().startsWith(QStringLiteral("当前状态不允许保存！")));
        w.press_modify();
        QVERIFY(!w.is_locked());
        w.press_save();
        QVERIFY(w.last_save().ok);
        QCOMPARE(w.last_save().written, QStringList());
        QVERIFY(!w.last_save().settled);
        // A successful save locks the window again, even when there was nothing to write. Further
        // edits need press_modify() first.
        QVERIFY(w.is_locked());
    }

    // The written list holds exactly the edited column. Rewriting all columns would overwrite what
    // another client changed in the meantime. A note is no amount, so the money is not recomputed.
    void only_changed_columns()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("新备注"));
        w.press_save();
        QCOMPARE(w.last_save().written, QStringList{QStringLiteral("文章备注")});
        QVERIFY(!w.last_save().settled);
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("新备注"));
    }

    // Each save compares with what the previous one wrote.
    void second_save_compares_with_the_first()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        QLineEdit *note = box(w, QStringLiteral("编辑框_文章备注"));
        w.press_modify();
        note->setText(QStringLiteral("新"));
        w.press_save();
        QCOMPARE(w.last_save().written, QStringList{QStringLiteral("文章备注")});
        w.press_modify();
        // This is the text the window was opened with. Compared with the first load it would count
        // as unchanged and "新" would stay in the database; compared with the previous save it is a
        // change and gets written.
        note->setText(QStringLiteral("旧备注"));
        w.press_save();
        QCOMPARE(w.last_save().written, QStringList{QStringLiteral("文章备注")});
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("旧备注"));

        // An amount and a status moved by the save: saving again writes nothing.
        w.press_modify();
        // Two edits with consequences: the price makes the save recompute the money, and the
        // change from 代写代发 to 代发 moves the status from 待写稿件 to 待审稿件 though nobody typed it.
        box(w, QStringLiteral("编辑框_版费单价"))->setText(QStringLiteral("150"));
        box(w, QStringLiteral("编辑框_合作类型"))->setText(QStringLiteral("代发"));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
        QVERIFY(w.last_save().settled);
        QCOMPARE(column(QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        // The box has to take over the status that the save chose. Otherwise the window would
        // still hold 待写稿件, and the next save could take that for an edit and move the status back.
        QCOMPARE(box(w, QStringLiteral("编辑框_稿件处理情况"))->text(), QStringLiteral("待审稿件"));
        w.press_modify();
        w.press_save();
        QCOMPARE(w.last_save().written, QStringList());
        QVERIFY(!w.last_save().settled);
        QCOMPARE(column(QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        QCOMPARE(column(QStringLiteral("版费单价")).toDouble(), 150.0);
        QVERIFY(Dialogs::shown_texts().isEmpty());
    }

    // A new 文档名称 renames the document on the store first; the column
    // follows only what the store did.
    void document_rename_on_the_store()
    {
        // The document tests need python3 with pyftpdlib. Where it is missing they are skipped and
        // do not fail.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        const QString base = kArticle + QStringLiteral("-张三-");
        const QByteArray document = ftp_fixture::random_bytes(5000);
        // The file on the server has the name and extension that init() stored, so the window
        // finds the document it is about to rename.
        QVERIFY(ftp_fixture::write_file(server.disk(base + QStringLiteral("论文.doc")), document));

        ArticleEditorWindow w(nullptr, kArticle);
        QLineEdit *title = box(w, QStringLiteral("编辑框_文章标题"));
        QLineEdit *name = box(w, QStringLiteral("编辑框_文档名称"));
        // Twice in one window: the second rename starts from the first one's name.
        for (const QString &t : {QStringLiteral("论文四甲"), QStringLiteral("论文四乙")}) {
            w.press_modify();
            title->setText(t);
            w.press_save();
            QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
            QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            // The comparison is sensitive to order: columns are listed in the editor's own order.
            // The document name is written although only the title was typed, because the name is
            // rebuilt from the title.
            QCOMPARE(w.last_save().written, (QStringList{QStringLiteral("文章标题"), QStringLiteral("文档名称")}));
            QCOMPARE(column(QStringLiteral("文档名称")).toString(), base + t);
            // The whole folder is compared, so a copy left under the old name would fail the test
            // as well as a missing file.
            QCOMPARE(ftp_fixture::files_under(server.root), QStringList{base + t + QStringLiteral(".doc")});
        }
        QCOMPARE(ftp_fixture::read_file(server.disk(base + QStringLiteral("论文四乙.doc"))), document);

        // The store cannot be reached: the name stays, the user is told, the rest is saved.
        const int port = server.port;
        // Nothing is expected to listen on port 1, so the connection fails while the real server
        // keeps running. The right port is put back further down.
        app_state().ftp_settings.port = 1;
        w.press_modify();
        title->setText(QStringLiteral("论文四丙"));
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("改了"));
        w.press_save();
        // A rename that fails does not fail the save: title and note are stored, and only the
        // document name is held back so that the column still names the file that exists.
        QVERIFY(w.last_save().ok);
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY(Dialogs::shown_texts().first().startsWith(QStringLiteral("FTP服务器上的文稿未能改名")));
        QVERIFY(Dialogs::shown_texts().first().contains(base + QStringLiteral("论文四乙")));
        QCOMPARE(column(QStringLiteral("文档名称")).toString(), base + QStringLiteral("论文四乙"));
        // The box goes back to the stored name as well, although the new title would give 论文四丙.
        // What the window shows and what is on the server stay the same.
        QCOMPARE(name->text(), base + QStringLiteral("论文四乙"));
        QCOMPARE(column(QStringLiteral("文章标题")).toString(), QStringLiteral("论文四丙"));
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("改了"));
        QVERIFY(w.is_locked());
        // The settings are shared by the whole program, so the next upload from this window would
        // fail without this.
        app_state().ftp_settings.port = port;

        // A file uploaded from the window under the new name is the document:
        // the old one is not renamed onto it.
        Dialogs::clear_shown();
        const QString local = dir_.filePath(QStringLiteral("新稿.doc"));
        const QByteArray fresh = ftp_fixture::random_bytes(4000);
        QVERIFY(ftp_fixture::write_file(local, fresh));
        w.press_modify();
        // The title is set before the upload, so the name has already been rebuilt to 论文五 when the
        // file is sent.
        title->setText(QStringLiteral("论文五"));
        box(w, QStringLiteral("编辑框_拟传文稿"))->setText(local);
        w.press_upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("上传完成！")});
        w.press_save();
        QCOMPARE(column(QStringLiteral("文档名称")).toString(), base + QStringLiteral("论文五"));
        QCOMPARE(ftp_fixture::read_file(server.disk(base + QStringLiteral("论文五.doc"))), fresh);
        // Both files exist with their own contents. Renaming the old document to the new name
        // would have replaced the file just uploaded.
        QCOMPARE(ftp_fixture::read_file(server.disk(base + QStringLiteral("论文四乙.doc"))), document);

        // No document under the stored name: only the column changes.
        Dialogs::clear_shown();
        // Removes the file the row now points to. The missing source is no reason for a message:
        // there is nothing to rename, and the new name is stored as typed.
        QVERIFY(QFile::remove(server.disk(base + QStringLiteral("论文五.doc"))));
        w.press_modify();
        name->setText(QStringLiteral("另名"));
        w.press_save();
        QVERIFY(Dialogs::shown_texts().isEmpty());
        QCOMPARE(column(QStringLiteral("文档名称")).toString(), QStringLiteral("另名"));
    }

    // A file of another extension uploaded from the window is the document:
    // a name changed after the upload renames that file, with its own
    // extension; a rename that cannot be made leaves the name the file has.
    void upload_then_edit_renames_the_upload()
    {
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        // The server's folder is named after its mode and lies in dir_, which all tests share, so
        // files of another test in "utf8" mode may still be there. The comparisons of the whole
        // folder below need it empty; write_file() creates it again.
        QDir(server.root).removeRecursively();
        const QString base = kArticle + QStringLiteral("-张三-");
        const QByteArray old_document = ftp_fixture::random_bytes(3000);
        QVERIFY(ftp_fixture::write_file(server.disk(base + QStringLiteral("论文.doc")), old_document));
        const QString local = dir_.filePath(QStringLiteral("新稿.pdf"));
        const QByteArray fresh = ftp_fixture::random_bytes(6000);
        QVERIFY(ftp_fixture::write_file(local, fresh));
        // Joins name and extension as stored at the moment of the call, so each use checks that
        // both columns together name a file that really exists. The two must change together when
        // a PDF takes the place of a DOC.
        auto stored_file = [] {
            return column(QStringLiteral("文档名称")).toString() + QLatin1Char('.')
                 + column(QStringLiteral("后缀名")).toString();
        };

        ArticleEditorWindow w(nullptr, kArticle);
        QLineEdit *title = box(w, QStringLiteral("编辑框_文章标题"));
        w.press_modify();
        box(w, QStringLiteral("编辑框_拟传文稿"))->setText(local);
        w.press_upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("上传完成！")});
        Dialogs::clear_shown();
        // The upload was made under the old title. The save has to place that file under the new
        // name and with its own extension pdf, not with the doc of the earlier document.
        title->setText(QStringLiteral("新论文"));
        w.press_save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(stored_file(), base + QStringLiteral("新论文.pdf"));
        QCOMPARE(ftp_fixture::read_file(server.disk(stored_file())), fresh);
        // The earlier document stays as it was.
        QCOMPARE(ftp_fixture::files_under(server.root),
                 (QStringList{base + QStringLiteral("新论文.pdf"), base + QStringLiteral("论文.doc")}));

        // Uploaded, edited, the server gone before the save: the row is
        // written, the stored document and its name stay, and the upload
        // waits under the window's own name for the next save.
        w.press_modify();
        title->setText(QStringLiteral("再论"));
        const QByteArray third = ftp_fixture::random_bytes(5000);
        QVERIFY(ftp_fixture::write_file(local, third));
        w.press_upload();
        Dialogs::clear_shown();
        title->setText(QStringLiteral("三论"));
        // The server goes after the upload has finished and before the save, so the file has been
        // sent but can no longer be given its final name.
        server.kill();
        w.press_save();
        QVERIFY(w.last_save().ok);
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY2(Dialogs::shown_texts().first().startsWith(
                     kDocumentNotPlaced.arg(base + QStringLiteral("三论.pdf"), QString())),
                 qPrintable(Dialogs::shown_texts().first()));
        // Row and box still name the second document, whose contents are unchanged, while the
        // title in the same row is already the new one. A document name pointing to a file that
        // was never placed would lose the document.
        QCOMPARE(stored_file(), base + QStringLiteral("新论文.pdf"));
        QCOMPARE(box(w, QStringLiteral("编辑框_文档名称"))->text(), base + QStringLiteral("新论文"));
        QCOMPARE(ftp_fixture::read_file(server.disk(stored_file())), fresh);
        QCOMPARE(column(QStringLiteral("文章标题")).toString(), QStringLiteral("三论"));

        // The same folder is served again, but on a new port, so the program's settings have to be
        // updated before the next save.
        QVERIFY(server.restart());
        app_state().ftp_settings.port = server.port;
        Dialogs::clear_shown();
        w.press_modify();
        // The failed save put the stored name back into the box, and the title is not edited
        // again, so nothing else would bring the name to 三论.
        w.rebuild_document_name(); // the rule's name again
        w.press_save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(stored_file(), base + QStringLiteral("三论.pdf"));
        // The bytes of the third file arrive without a second upload: the window kept it waiting
        // across the failed save and the restart.
        QCOMPARE(ftp_fixture::read_file(server.disk(stored_file())), third);
        QCOMPARE(ftp_fixture::files_under(server.root),
                 (QStringList{base + QStringLiteral("三论.pdf"), base + QStringLiteral("新论文.pdf"),
                              base + QStringLiteral("论文.doc")}));
    }

    // Closed (Esc, answered OK) while an upload waits: the window goes once
    // the transfer has ended, and says nothing more.
    void closed_while_uploading()
    {
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("throttle"));
        const QString local = dir_.filePath(QStringLiteral("慢稿.pdf"));
        // At the 64 KiB/s of the "throttle" mode 128 KiB take about two seconds, which leaves the
        // 50 ms timer many chances to act while the transfer is running.
        const QByteArray data = ftp_fixture::random_bytes(128 * 1024);
        QVERIFY(ftp_fixture::write_file(local, data));

        ArticleEditorWindow w(nullptr, kArticle);
        w.show();
        w.press_modify();
        box(w, QStringLiteral("编辑框_拟传文稿"))->setText(local);
        // Set inside the timer's handler and checked after the upload has returned. It also shows
        // that the handler ran at all: if the transfer ended unseen, it would stay false.
        bool hidden_while_waiting = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, &w, [&w, &poll, &hidden_while_waiting] {
            const FtpTransfer &task = FtpStore::instance().upload_task();
            // Waits until bytes have really gone out, so that the window is closed in the middle
            // of a transfer and not while it is still connecting.
            if (!task.is_running() || task.bytes_done() == 0)
                return;
            // Stopped before the key press, since closing runs the confirmation and further ticks
            // could press Escape again.
            poll.stop();
            QVERIFY(w.transferring());
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
            QTest::keyClick(&w, Qt::Key_Escape);
            // Both must hold at this moment: the window has gone from the screen, but the object
            // still belongs to a running transfer and must not be destroyed yet.
            hidden_while_waiting = !w.isVisible() && w.transferring();
        });
        // Started before press_upload(), because that call returns only when the transfer is over;
        // the timer fires from the event loop running inside it.
        poll.start();
        w.press_upload();
        QVERIFY(hidden_while_waiting);
        // The closing question is the only text. The usual message about the finished upload must
        // not appear for a window the user has already closed.
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{QStringLiteral("关闭前请确认是否有需要保存的数据。确定要关闭窗体么？")});
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Never saved with the manuscript, the upload is not kept.
        QTRY_COMPARE(ftp_fixture::files_under(server.root).filter(QStringLiteral(".staged-")), QStringList());
        // The row keeps its old extension: an upload changes the manuscript only through a save,
        // and none was made.
        QCOMPARE(column(QStringLiteral("后缀名")).toString(), QStringLiteral("doc"));
    }

    // Follows the totals first in the boxes while typing, then in the database after the save. The
    // page fee keeps its fraction, 2.5 × 100 = 250; the writing fee counts whole units, 2 × 100 =
    // 200; together they make the 450 receivable.
    void formulas_and_recomputation()
    {
        // The task is stored without recomputing, so the manuscript still says 0 is due to the
        // writer. The save has to bring it to 120.
        add_task(QStringLiteral("XS0001-202403001"), 120);
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        box(w, QStringLiteral("编辑框_版费计价数量"))->setText(QStringLiteral("2.5"));
        QCOMPARE(box(w, QStringLiteral("编辑框_版费合计"))->text(), QStringLiteral("250"));
        QCOMPARE(box(w, QStringLiteral("编辑框_应收款合计"))->text(), QStringLiteral("250"));
        // The editor drops the fraction of the writing quantity.
        box(w, QStringLiteral("编辑框_代写单价"))->setText(QStringLiteral("100"));
        box(w, QStringLiteral("编辑框_代写计价数量"))->setText(QStringLiteral("2.5"));
        QCOMPARE(box(w, QStringLiteral("编辑框_代写费合计"))->text(), QStringLiteral("200"));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
        // The columns come in the editor's order, not in the order typed: the quantity stands
        // before the price. The due fee and the payable total are absent because the recomputation
        // changes them, not the comparison of the boxes.
        QCOMPARE(w.last_save().written, (QStringList{QStringLiteral("版费计价数量"), QStringLiteral("代写计价数量"),
                                                     QStringLiteral("代写单价"), QStringLiteral("版费合计"),
                                                     QStringLiteral("代写费合计"), QStringLiteral("应收款合计")}));
        QVERIFY(w.last_save().settled);
        QCOMPARE(column(QStringLiteral("应收款合计")).toDouble(), 450.0);
        // The recomputation ran: the due writing fee follows the task.
        QCOMPARE(column(QStringLiteral("应交代写费")).toDouble(), 120.0);
        QCOMPARE(column(QStringLiteral("应交款合计")).toDouble(), 120.0);
    }

    // A change to 代发 moves the status on by itself, but only if the user did not choose a status
    // in the same edit.
    void status_move_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("status");
        QTest::newRow("代发 moves on") << QString() << "待审稿件";
        QTest::newRow("picked status wins") << "在审稿件"
                                            << "在审稿件";
    }

    void status_move()
    {
        QFETCH(QString, picked);
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        box(w, QStringLiteral("编辑框_合作类型"))->setText(QStringLiteral("代发"));
        // An empty value means that the status box is left alone. The choice is made after the
        // type is changed, so a status set by that change could not hide it.
        if (!picked.isEmpty())
            box(w, QStringLiteral("编辑框_稿件处理情况"))->setText(picked);
        w.press_save();
        QVERIFY(w.last_save().ok);
        QTEST(column(QStringLiteral("处理情况")).toString(), "status");
    }

    // The typed fee due is the manuscript's total: it goes into the only
    // task; with none or several the save is refused and nothing changes.
    void writing_fee_sets_the_only_task_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("due");
        // A task starts at 50. With one task the typed 300 replaces it; with two the due fee stays
        // at 2 × 50 = 100, since there is no telling how to split the 300; without a task there is
        // nowhere to put it.
        QTest::newRow("one task") << 1 << true << 300.0;
        QTest::newRow("two tasks refused") << 2 << false << 100.0;
        QTest::newRow("no task refused") << 0 << false << 0.0;
    }

    void writing_fee_sets_the_only_task()
    {
        QFETCH(int, tasks);
        QFETCH(bool, saved);
        for (int i = 1; i <= tasks; ++i)
            add_task(QStringLiteral("XS0001-20240300%1").arg(i), 50);
        // Brings the manuscript's due fee in line with the tasks before the window loads it.
        // Without this the row would still say 0, and the refused case with two tasks could not
        // end at 100.
        QVERIFY(settle_article_money(db(), kArticle));
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        box(w, QStringLiteral("编辑框_应交代写费"))->setText(QStringLiteral("300"));
        w.press_save();
        QCOMPARE(w.last_save().ok, saved);
        // The refusal depends on the number of tasks, so the expected text comes from the same
        // function the editor uses.
        if (!saved)
            QCOMPARE(w.last_save().message, writing_fee_refusal(tasks));
        // The task table is checked apart from the manuscript: a refused save must not have
        // touched a task either. SUM over no rows is NULL, which COALESCE turns into the 0
        // expected when there is no task.
        QCOMPARE(
            query_scalar(db(), QStringLiteral("SELECT COALESCE(SUM([任务金额]), 0) FROM [代写任务明细表]")).toDouble(),
            saved ? 300.0 : 50.0 * tasks);
        QTEST(column(QStringLiteral("应交代写费")).toDouble(), "due");
    }

    // A user who sees "****" can still change receivables. The masks must neither be read back as
    // amounts nor replaced by a computed total, and the save must leave the payable columns out of
    // its list.
    void without_selling_right_payables_untouched()
    {
        add_task(QStringLiteral("XS0001-202403001"), 50);
        sign_in(QStringLiteral("YG0001"), QStringLiteral("李四"));
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        QCOMPARE(box(w, QStringLiteral("编辑框_应交代写费"))->text(), QStringLiteral("****"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_文章利润"))->text(), QStringLiteral("****"));
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("员工备注"));
        // An edit of an amount is needed here: it starts the formulas and the recomputation, the
        // steps that could put a number in a masked box or write one to the task.
        box(w, QStringLiteral("编辑框_版费单价"))->setText(QStringLiteral("120"));
        QCOMPARE(box(w, QStringLiteral("编辑框_应交款合计"))->text(), QStringLiteral("****"));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
        for (const QString &c : w.last_save().written)
            QVERIFY2(
                !QStringList({QStringLiteral("应交代写费"), QStringLiteral("应交款合计"), QStringLiteral("文章利润")})
                     .contains(c),
                qPrintable(c));
        // The one task is just where a typed writing fee would go, so an unchanged 50 shows that
        // the mask was not taken for an entry.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [任务金额] FROM [代写任务明细表]")).toDouble(), 50.0);
    }

    // A hidden column shows "***", read-only, and a save keeps it as stored;
    // 文档名称 names the hidden author, so it is masked and kept too, and
    // changing the journal does not rebuild it.
    void hidden_columns_shown_masked_and_kept()
    {
        // The selling-price right is granted so that the missing right masks nothing. What is
        // masked in this test comes from the hidden list.
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("李四"), {QStringLiteral("查看出手价")},
                            QStringLiteral("[作者姓名],[应收款合计]"));
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        for (const char *name : {"编辑框_作者名", "编辑框_应收款合计", "编辑框_文档名称"}) {
            QCOMPARE(box(w, QString::fromUtf8(name))->text(), kMaskedText);
            QVERIFY2(box(w, QString::fromUtf8(name))->isReadOnly(), name);
        }
        // Typed into anyway, and beside a change the user may make.
        box(w, QStringLiteral("编辑框_作者名"))->setText(QStringLiteral("冒名"));
        box(w, QStringLiteral("编辑框_应收款合计"))->setText(QStringLiteral("1"));
        // A journal normally becomes part of the document name. Here the rebuilt name would reveal
        // the hidden author or carry the mask into the file name, so the box must go on showing
        // the mask.
        box(w, QStringLiteral("编辑框_发表刊物"))->setText(QStringLiteral("新刊"));
        QCOMPARE(box(w, QStringLiteral("编辑框_文档名称"))->text(), kMaskedText);
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("员工备注"));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
        QCOMPARE(column(QStringLiteral("作者姓名")).toString(), QStringLiteral("张三"));
        QCOMPARE(column(QStringLiteral("应收款合计")).toDouble(), 200.0);
        QCOMPARE(column(QStringLiteral("文档名称")).toString(), kArticle + QStringLiteral("-张三-论文"));
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("员工备注"));
        QCOMPARE(column(QStringLiteral("发表刊物")).toString(), QStringLiteral("新刊"));
    }

    void failed_write_leaves_nothing_half_written()
    {
        // The trigger lets the database refuse one column in the middle of a save. RAISE(ABORT)
        // takes back only the statement that fired it; earlier statements of the same transaction
        // remain until the program rolls back, and that rollback is what the test checks.
        exec_or_fail(QStringLiteral("CREATE TRIGGER [refuse_note] BEFORE UPDATE OF [文章备注] ON [文章信息表] "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        // Author and price would be accepted on their own, and the price would also change the
        // totals. Finding them unchanged afterwards shows that they were undone together with the
        // note.
        box(w, QStringLiteral("编辑框_作者名"))->setText(QStringLiteral("王五"));
        box(w, QStringLiteral("编辑框_版费单价"))->setText(QStringLiteral("300"));
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("写不进去"));
        w.press_save();
        QVERIFY(!w.last_save().ok);
        QVERIFY2(w.last_save().message.contains(QStringLiteral("refused")), qPrintable(w.last_save().message));
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        // After a failure the window stays unlocked, so the user can correct the entry and save
        // again without typing everything anew.
        QVERIFY(!w.is_locked());
        QCOMPARE(column(QStringLiteral("作者姓名")).toString(), QStringLiteral("张三"));
        QCOMPARE(column(QStringLiteral("版费单价")).toDouble(), 100.0);
        QCOMPARE(column(QStringLiteral("应收款合计")).toDouble(), 200.0);
    }

    // Another client deleted the manuscript after the editor loaded it: the
    // save says so and asks whether to close; 否 keeps what was typed.
    void save_of_a_deleted_manuscript_fails()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        // The window has to be visible first, or the check at the end that it stayed open would
        // mean nothing.
        w.show();
        w.press_modify();
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("新备注"));
        // Deletes the row behind the window's back. An UPDATE that finds no row is no error in
        // SQL, so the save has to notice the missing manuscript by itself.
        exec_or_fail(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kArticle});
        // The answer is meant for the question whether to close. The message before it takes none,
        // so of the two texts shown the last one is the question.
        Dialogs::queue_answer(false);
        w.press_save();
        QVERIFY(!w.last_save().ok);
        QVERIFY(w.last_save().message.contains(QStringLiteral("该文稿已被删除")));
        QCOMPARE(Dialogs::shown_texts().size(), 2);
        QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("是否关闭本窗口")));
        QVERIFY(w.isVisible());
        QVERIFY(!w.is_locked());
        QCOMPARE(box(w, QStringLiteral("编辑框_文章备注"))->text(), QStringLiteral("新备注"));
    }

    void dates()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        QCOMPARE(box(w, QStringLiteral("编辑框_登记时间"))->text(), QStringLiteral("2024-3-5"));
        QCOMPARE(box(w, QStringLiteral("编辑框_出刊时间"))->text(), QString());
        w.press_modify();
        // One date is emptied and another filled in for the first time; the registration date is
        // not touched. The box of the latter shows 2024-3-5 without the time, so comparing its
        // text with the stored value carelessly would cut 10:20 off.
        box(w, QStringLiteral("编辑框_送审时间"))->clear();
        box(w, QStringLiteral("编辑框_出刊时间"))->setText(QStringLiteral("2024-6-9"));
        w.press_save();
        QCOMPARE(w.last_save().written, (QStringList{QStringLiteral("送审时间"), QStringLiteral("出刊时间")}));
        // An emptied date is unset (NULL); an untouched one keeps its time.
        QVERIFY(column(QStringLiteral("送审时间")).isNull());
        QCOMPARE(read_date(column(QStringLiteral("出刊时间"))).date(), QDate(2024, 6, 9));
        QCOMPARE(read_date(column(QStringLiteral("登记时间"))).time(), QTime(10, 20));

        // Text that is no date is refused, nothing written.
        w.press_modify();
        // The note is a valid edit beside the unreadable date. It must not be stored either: the
        // entries are checked before anything is written.
        box(w, QStringLiteral("编辑框_登记时间"))->setText(QStringLiteral("明天"));
        box(w, QStringLiteral("编辑框_文章备注"))->setText(QStringLiteral("x"));
        w.press_save();
        QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“登记时间”")),
                 qPrintable(Dialogs::shown_texts().last()));
        // The cursor goes to the box that has to be corrected. focusWidget() gives the child last
        // given the focus within this window, so it works without showing the window.
        QCOMPARE(w.focusWidget(), box(w, QStringLiteral("编辑框_登记时间")));
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("旧备注"));
        // The logic refuses it as well, for any caller.
        EditModel model = w.model();
        QVERIFY(
            !save_editor_changes(db(), &model, {{QStringLiteral("登记时间"), QStringLiteral("明天")}}, editor_rights())
                 .ok);
        // The other typed forms are read, and an amount that cannot be read is refused too.
        box(w, QStringLiteral("编辑框_登记时间"))->setText(QStringLiteral("2024年3月1日 8:05"));
        // The text contains the letter O in place of zeros. The date beside it is readable now, so
        // the message has to name this column, and again nothing is stored. The window is still
        // unlocked, as the refused saves did not lock it.
        box(w, QStringLiteral("编辑框_总字符数"))->setText(QStringLiteral("5OOO"));
        w.press_save();
        QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("“总字符数”")));
        QCOMPARE(column(QStringLiteral("文章备注")).toString(), QStringLiteral("旧备注"));
        // A comma between the thousands is accepted, so 5,000 is stored as 5000. The date and the
        // note typed before the refusals are saved along with it.
        box(w, QStringLiteral("编辑框_总字符数"))->setText(QStringLiteral("5,000"));
        w.press_save();
        QVERIFY(w.last_save().ok);
        QCOMPARE(read_date(column(QStringLiteral("登记时间"))), QDateTime(QDate(2024, 3, 1), QTime(8, 5)));
        QCOMPARE(column(QStringLiteral("总字符数")).toDouble(), 5000.0);
    }

    // The name is made of number, journal, author and title joined by "-", and an empty part is
    // left out with its dash: with a journal WG2024030007-某期刊-张三-论文, without one
    // WG2024030007-张三-论文.
    void document_name_rule()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        w.press_modify();
        QLineEdit *name = box(w, QStringLiteral("编辑框_文档名称"));
        box(w, QStringLiteral("编辑框_发表刊物"))->setText(QStringLiteral("某期刊"));
        QCOMPARE(name->text(), kArticle + QStringLiteral("-某期刊-张三-论文"));
        box(w, QStringLiteral("编辑框_发表刊物"))->clear();
        box(w, QStringLiteral("编辑框_文章标题"))->setText(QStringLiteral("新题"));
        QCOMPARE(name->text(), kArticle + QStringLiteral("-张三-新题"));
        w.press_save();
        QVERIFY(w.last_save().rename_document);
        // The source is given as a path from the store's root and the target as a bare file name,
        // both with the extension from the row.
        QCOMPARE(w.last_save().rename_from, QStringLiteral("/") + kArticle + QStringLiteral("-张三-论文.doc"));
        QCOMPARE(w.last_save().rename_to, kArticle + QStringLiteral("-张三-新题.doc"));
        // A name with path steps is cleaned as the upload cleans it: it stays in the store's root.
        w.press_modify();
        // No server runs in this test, so the first rename was not made and the stored name is
        // still the original. That is why this second rename starts from 论文.doc again and not from
        // 新题.doc.
        name->setText(QStringLiteral("../x"));
        w.press_save();
        QVERIFY(w.last_save().ok);
        QVERIFY(w.last_save().rename_document);
        QCOMPARE(w.last_save().rename_from, QStringLiteral("/") + kArticle + QStringLiteral("-张三-论文.doc"));
        QCOMPARE(w.last_save().rename_to, QStringLiteral("x.doc"));
    }

    // The columns tie each right to what it opens: the receiver fields and the thirteenth status
    // go with the overview right, the payable boxes with the selling-price right, and the
    // administrator has both without being granted either.
    void rights_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overview");
        QTest::addColumn<bool>("selling");
        QTest::addColumn<bool>("receiver_enabled");
        QTest::addColumn<bool>("payables_editable");
        QTest::addColumn<int>("status_items");
        QTest::newRow("administrator") << "admin"
                                       << "admin" << false << false << true << true << 13;
        // The name "admin" with another number gets what plain staff gets; only the number makes
        // an administrator.
        QTest::newRow("name admin only") << "YG0009"
                                         << "admin" << false << false << false << false << 12;
        QTest::newRow("overview right") << "YG0002"
                                        << "王五" << true << false << true << false << 13;
        QTest::newRow("selling-price right") << "YG0002"
                                             << "王五" << false << true << false << true << 12;
        QTest::newRow("plain staff") << "YG0001"
                                     << "李四" << false << false << false << false << 12;
    }

    void rights()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, overview);
        QFETCH(bool, selling);
        // Has to come before the window is made: the window is built for the user signed in at
        // that time.
        sign_in(number, name, overview, selling);
        ArticleEditorWindow w(nullptr, kArticle);
        // Locked: nothing editable, 修改 available.
        QVERIFY(!box(w, QStringLiteral("编辑框_文章标题"))->isEnabled());
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("按钮_修改"))->isEnabled());
        // The file to upload is part of the edit: locked with the rest.
        QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->isEnabled());
        w.press_modify();
        QVERIFY(box(w, QStringLiteral("编辑框_文章标题"))->isEnabled());
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->isEnabled());
        // Both ways to set the receiver are checked, the box and the list beside it. Closing only
        // one would leave the other open to a user without the right.
        QTEST(box(w, QStringLiteral("编辑框_收稿人"))->isEnabled(), "receiver_enabled");
        QTEST(w.findChild<QComboBox *>(QStringLiteral("组合框_收稿人"))->isEnabled(), "receiver_enabled");
        QFETCH(bool, payables_editable);
        for (const char *b : {"编辑框_应交代写费", "编辑框_应交版面费", "编辑框_应退款额", "编辑框_其他应付款"})
            QCOMPARE(box(w, QString::fromUtf8(b))->isReadOnly(), !payables_editable);
        // The total is read-only in all rows, the administrator's included, because it is the
        // result of the payable parts and not an entry.
        QVERIFY(box(w, QStringLiteral("编辑框_应交款合计"))->isReadOnly());
        // Reading and editing go together: whoever cannot edit the payables sees "****" in their
        // total, and whoever can sees the number.
        QCOMPARE(box(w, QStringLiteral("编辑框_支出合计"))->text() == QStringLiteral("****"), !payables_editable);
        QTEST(int(w.findChild<QComboBox *>(QStringLiteral("组合框_处理情况"))->count()), "status_items");

        // The save refuses what the window would not offer.
        EditModel model = w.model();
        const EditorSaveResult r = save_editor_changes(
            db(), &model, {{QStringLiteral("处理情况"), QStringLiteral("已撤退稿件")}}, editor_rights());
        QVERIFY2(r.ok == (overview || number == QStringLiteral("admin")), qPrintable(r.message));
    }

    void quantity_filter_and_close()
    {
        ArticleEditorWindow w(nullptr, kArticle);
        w.show();
        w.press_modify();
        QLineEdit *quantity = box(w, QStringLiteral("编辑框_版费计价数量"));
        quantity->clear();
        quantity->setFocus();
        // Real key events are needed, since setText() would not go through the filter that looks
        // at typed characters. Of the five, "a" and "-" are refused with one message each, while
        // digits and "/" pass, which leaves "1/2".
        QTest::keyClicks(quantity, QStringLiteral("1a/-2"));
        QCOMPARE(quantity->text(), QStringLiteral("1/2"));
        QCOMPARE(Dialogs::shown_texts(),
                 (QStringList{QStringLiteral("此编辑框只能输入数字！"), QStringLiteral("此编辑框只能输入数字！")}));
        w.grab().save(dir_.filePath(QStringLiteral("article_editor.png")));
        {
            // As it opens by itself on the screen.
            ArticleEditorWindow shown(nullptr, kArticle);
            ui_driver::shoot_screen(&shown, QStringLiteral("record_editor"));
        }

        // Unlocked: closing asks; Cancel keeps the window.
        Dialogs::queue_answer(false);
        w.close();
        QVERIFY(w.isVisible());
        // A queued answer is used up by one question, so the second attempt needs its own.
        Dialogs::queue_answer(true);
        w.close();
        QVERIFY(!w.isVisible());
    }

    // Openers are registered by window title, and other parts of the program find the windows by
    // these texts. The window is then made directly to check that the article number passed in
    // reaches both the object and its label.
    void registered_opener()
    {
        register_manuscripts_windows();
        QVERIFY(WindowOpeners::has(QStringLiteral("文稿信息修改")));
        QVERIFY(WindowOpeners::has(QStringLiteral("文章转让登记")));
        QVERIFY(WindowOpeners::has(QStringLiteral("文稿信息明细")));
        ArticleEditorWindow w(nullptr, kArticle);
        QCOMPARE(w.article_number(), kArticle);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_文章编号"))->text(), kArticle);
    }

private:
    // Puts the script and the server's folder into dir_ and points the program's FTP settings at
    // the new server. The folder is named after the mode, so two tests using the same mode work on
    // the same files unless one of them clears the folder. The server itself belongs to the
    // calling test and ends with it.
    void start_server(ftp_fixture::FtpServer &server, const QString &python, const QString &mode)
    {
        QVERIFY(ftp_fixture::start_for_program(server, python, dir_.path(), mode));
    }

    // Holds the database, the local files to upload, the server script and the server's folders.
    // It lives as long as the test object, so files persist from one test to the next, unlike the
    // rows that init() stores anew.
    QTemporaryDir dir_;
};

QTEST_MAIN(TestArticleEditor)
#include "test_article_editor.moc"
