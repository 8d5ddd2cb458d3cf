// The program's frame: closing the main window asks the windows it owns
// first and never leaves a process without a window (a form that keeps its
// edits, a form whose close waits for an upload); a list opened while the
// connection is lost shows its message and no window.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_window.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/registration.h"
#include "manuscripts/registration_window.h"
#include "tests/app/app_fixture.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace manudesk;

namespace {

QList<QWidget *> visible_windows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w;
    return out;
}

QPointer<ArticleRegistrationWindow> open_form(MainWindow &main)
{
    QPointer<ArticleRegistrationWindow> form;
    if (!WindowOpeners::open(registration_texts::kTitle, &main))
        return form;
    for (ArticleRegistrationWindow *w : main.findChildren<ArticleRegistrationWindow *>())
        if (w->isVisible())
            form = w;
    return form;
}

void type_into(QWidget *form)
{
    ui_driver::child<QLineEdit>(*form, QStringLiteral("编辑框_作者"))->setText(QStringLiteral("张作者"));
    ui_driver::child<QLineEdit>(*form, QStringLiteral("编辑框_文章标题"))->setText(QStringLiteral("长文"));
}

} // namespace

class TestStartAndClose : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Q_INIT_RESOURCE(resources);
        apply_program_locale();
        Dialogs::set_test_mode(true);
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("frame.db"));
        QVERIFY(test_db::create(path_));
        register_all_windows();
    }

    void init()
    {
        // The main window closes the shared connection when it goes.
        QVERIFY(test_db::open_shared(path_));
        test_db::sign_in_admin();
        Dialogs::clear_shown();
        QVERIFY(visible_windows().isEmpty());
    }

    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    // A form that keeps its typed data refuses: the main window stays shown
    // and works; once the form agrees, the program's last window is gone.
    void close_with_a_refusing_form()
    {
        MainWindow main;
        main.show();
        QPointer<ArticleRegistrationWindow> form = open_form(main);
        QVERIFY(form);
        type_into(form);

        Dialogs::queue_answer(false); // 取消
        QVERIFY(!main.close());
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kCloseQuestion});
        QVERIFY(main.isVisible());
        QVERIFY(form && form->isVisible());
        // The program runs on normally: another window still opens.
        QVERIFY(WindowOpeners::open(QStringLiteral("代写管理"), &main));
        QCOMPARE(visible_windows().size(), 3);

        // Closed from the running program, the agreed close ends its loop.
        Dialogs::clear_shown();
        bool closed = false;
        QTimer::singleShot(0, &main, [&] {
            Dialogs::queue_answer(true);
            closed = main.close();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        watchdog.stop();
        QVERIFY(closed);
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kCloseQuestion});
        QVERIFY(visible_windows().isEmpty());
        QTRY_VERIFY(form.isNull());
    }

    // The form's close waits for its upload: the main window stays shown, the
    // form goes when the transfer has ended, and the next close ends all.
    void close_while_an_upload_waits()
    {
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        QVERIFY(ftp_fixture::start_for_program(server, python, dir_.path(), QStringLiteral("throttle")));
        const QString local = dir_.filePath(QStringLiteral("长稿.doc"));
        QVERIFY(ftp_fixture::write_file(local, ftp_fixture::random_bytes(192 * 1024)));

        MainWindow main;
        main.show();
        QPointer<ArticleRegistrationWindow> form = open_form(main);
        QVERIFY(form);
        type_into(form);
        Dialogs::queue_path(local);
        ui_driver::child<QPushButton>(*form, QStringLiteral("按钮_选择"))->click();

        bool refused = false, main_shown = false, form_hidden = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, &main, [&] {
            const FtpTransfer &task = FtpStore::instance().upload_task();
            if (!task.is_running() || task.bytes_done() == 0)
                return;
            poll.stop();
            Dialogs::queue_answer(true);
            refused = !main.close();
            main_shown = main.isVisible();
            form_hidden = form && !form->isVisible();
        });
        poll.start();
        Dialogs::clear_shown();
        ui_driver::child<QPushButton>(*form, QStringLiteral("按钮_上传文稿"))->click();
        QVERIFY(refused);
        QVERIFY(main_shown);
        QVERIFY(form_hidden);
        QTRY_VERIFY(form.isNull());
        QVERIFY(main.isVisible());
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kCloseQuestion});

        QVERIFY(main.close());
        QVERIFY(visible_windows().isEmpty());
    }

    // Every list's door runs the connection guard: with the connection lost
    // the user gets the message and no window appears.
    void lists_need_the_connection_data()
    {
        QTest::addColumn<QString>("id");
        for (const char *id : {"代写管理", "审稿管理", "出刊管理", "新稿件管理", "文稿总览", "期刊查看管理"})
            QTest::newRow(id) << QString::fromUtf8(id);
    }
    void lists_need_the_connection()
    {
        QFETCH(QString, id);
        MainWindow main;
        main.show();
        QVERIFY(WindowOpeners::has(id));

        SharedDatabase::close();
        const QString away = path_ + QStringLiteral(".away");
        QVERIFY(QFile::rename(path_, away));
        QVERIFY(WindowOpeners::open(id, &main));
        QVERIFY(QFile::rename(away, path_));
        QCOMPARE(visible_windows(), QList<QWidget *>{&main});
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY2(Dialogs::shown_texts().first().startsWith(QStringLiteral("数据库连接已断开")),
                 qPrintable(Dialogs::shown_texts().first()));

        // Connected again, the same door opens the list.
        Dialogs::clear_shown();
        QVERIFY(WindowOpeners::open(id, &main));
        QCOMPARE(visible_windows().size(), 2);
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join('|')));
    }
};

QTEST_MAIN(TestStartAndClose)
#include "test_start_and_close.moc"
