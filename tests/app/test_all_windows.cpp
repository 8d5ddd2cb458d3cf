// Every window the program registers opens and closes on a small database,
// for the administrator and for a staff member, and every window that some
// other window asks for by title is one the program registers.

#include "app_fixture.h"
#include "core/app_state.h"
#include "core/core_windows.h"
#include "core/db.h"
#include "core/dialogs.h"
#include "core/main_window.h"
#include "core/openers.h"
#include "core/schema.h"
#include "core/subsystem_windows.h"

#include <QApplication>
#include <QDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace manudesk;

namespace {

void seed(const QSqlDatabase &db)
{
    exec_sql(db, "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别], [本级对作者价], [本级对代理价]) "
                 "VALUES ('QK0001', '测试期刊', '省级', 800, 600)");
    exec_sql(db, "INSERT INTO [作者信息表] ([编号], [姓名], [操作员]) VALUES ('ZZ202400001', '张三', 'admin')");
    exec_sql(db, "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', '李四')");
    exec_sql(db, "INSERT INTO [员工信息表] ([编号], [姓名], [总览文稿], [财务管理]) VALUES ('YG0001', '王五', 1, 1)");
    for (const char *status : {"新稿件", "在写稿件", "待审稿件", "待寄刊稿件", "已寄刊稿件"}) {
        static int n = 0;
        ++n;
        exec_sql(db,
                 "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], [处理情况], "
                 "[财务收入状态], [财务支出状态], [应收款合计], [发表刊物], [登记时间]) "
                 "VALUES (?, '张三', ?, 'admin-admin', '代写代发', ?, '待收款', '待交款', 1000, '测试期刊', "
                 "'2024-03-05 00:00:00')",
                 {QStringLiteral("WG202403%1").arg(n, 4, 10, QLatin1Char('0')),
                  QStringLiteral("标题%1").arg(n), QString::fromUtf8(status)});
    }
    exec_sql(db, "INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号]) VALUES ('WG2024030005YD01', 'WG2024030005')");
}

void sign_in(bool admin)
{
    AppState &s = app_state();
    s.reset();
    s.signed_in = true;
    s.login_time = QDateTime::currentDateTime();
    s.system_title = kDefaultSystemTitle;
    if (admin) {
        s.current_user_number = QStringLiteral("admin");
        s.current_user_name = QStringLiteral("admin");
    } else {
        s.current_user_number = QStringLiteral("YG0001");
        s.current_user_name = QStringLiteral("王五");
        s.user_rights.总览文稿 = true;
        s.user_rights.财务管理 = true;
    }
    s.current_article_number = QStringLiteral("WG2024030001");
    s.selected_article_numbers = {QStringLiteral("WG2024030001"), QStringLiteral("WG2024030002")};
    s.current_journal_number = QStringLiteral("QK0001");
}

// With MANUDESK_SHOTS=<folder>, every window is saved as a picture first.
void save_shots(QWidget *keep, const QString &id)
{
    const QString folder = qEnvironmentVariable("MANUDESK_SHOTS");
    if (folder.isEmpty())
        return;
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != keep && w->isVisible())
            w->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, id).arg(n++));
}

} // namespace

class TestAllWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Q_INIT_RESOURCE(resources);
        Dialogs::set_test_mode(true);
        const QString path = dir_.filePath("all.db");
        QString error;
        QVERIFY2(create_embedded_database(path, "pw", &error), qPrintable(error));
        ConnectionParams p;
        p.sqlite_path = path;
        QVERIFY2(SharedDatabase::open(p, &error), qPrintable(error));
        seed(SharedDatabase::db());
        register_core_windows();
        register_subsystem_windows();
    }

    void every_window_opens_and_closes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("admin");
        for (const QString &id : WindowOpeners::ids()) {
            // These act at once on the whole database or the program.
            if (id == QStringLiteral("系统初始化") || id == QStringLiteral("数据恢复"))
                continue;
            QTest::newRow(qPrintable(id + " admin")) << id << true;
            QTest::newRow(qPrintable(id + " staff")) << id << false;
        }
    }
    void every_window_opens_and_closes()
    {
        QFETCH(QString, id);
        QFETCH(bool, admin);
        sign_in(admin);
        ModalCloser closer;
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // Questions are answered "no"/"cancel" so nothing is written or deleted.
        for (int i = 0; i < 20; ++i)
            Dialogs::queue_answer(false);
        QVERIFY(WindowOpeners::open(id, &parent,
                                    {{QStringLiteral("文章编号"), QStringLiteral("WG2024030001")},
                                     {QStringLiteral("文章编号列表"),
                                      QStringList{QStringLiteral("WG2024030001"), QStringLiteral("WG2024030002")}}}));
        QCoreApplication::processEvents();
        if (admin)
            save_shots(&parent, id);
        close_top_levels({&parent});
        Dialogs::set_test_mode(true);
    }

    // The main window builds with everything registered, for both users.
    void main_window_builds()
    {
        for (bool admin : {true, false}) {
            sign_in(admin);
            MainWindow w;
            w.show();
            QCoreApplication::processEvents();
            w.close();
        }
    }

    // Titles asked for by the windows opened above must all be registered.
    void every_title_asked_for_is_registered()
    {
        const QStringList registered = WindowOpeners::ids();
        QStringList missing;
        for (const QString &id : WindowOpeners::asked_for())
            if (!registered.contains(id))
                missing << id;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestAllWindows)
#include "test_all_windows.moc"
