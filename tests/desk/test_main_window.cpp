// The main window: menu order, picture buttons and their layout, the status
// bar, and commands routed through the rights test and the opener registry.

#include "desk/dialogs.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/connection.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/startup.h"
#include "tests/common/test_db.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace manudesk;
using namespace test_db;

namespace {
// This id must match the opener key held by the main window's tables exactly. The menu entry
// 利润统计分析 records this text in opened_, so it serves both as a key in rule_of and as an expected
// result.
const QString kProfit = QStringLiteral("数据统计分析--只统计标注为“已完结稿件”的记录");

} // namespace

// All tests share one database file, created once, but each starts with a fresh connection, an
// administrator signed in and recording openers in place of real windows. The recorders capture
// this object, so cleanup takes them out of the global registry after each test.
class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The reconnect test renames this file away for a moment and must put it back, because init
    // connects to the same path before each later test.
    QString db_path_;
    // Opener ids in the order the window called them. A test with several phases clears the list
    // between them, so that each comparison sees the ids of its own phase.
    QStringList opened_;

    // Looks the action up by object name, not by its visible text, so a caption that also appears
    // on a picture button is no trouble. A missing item ends the whole run through qFatal, which
    // lets callers use the result without a null check.
    QAction *menu_action(MainWindow &w, const QString &text)
    {
        for (QAction *a : w.findChildren<QAction *>())
            if (a->objectName() == QStringLiteral("菜单项_") + text)
                return a;
        qFatal("no menu item %s", qPrintable(text));
        return nullptr;
    }

    // Works as menu_action does, with the button prefix. The argument is the button's text, which
    // can differ from the menu text for the same window: 上传管理 here is 上传文档管理 in the menu.
    QToolButton *button(MainWindow &w, const QString &text)
    {
        auto *b = w.findChild<QToolButton *>(QStringLiteral("图形按钮_") + text);
        if (!b)
            qFatal("no button %s", qPrintable(text));
        return b;
    }

    // Index 0 holds the user, 1 the time online and 2 the connection state. The label is used
    // without a null check, so a renamed panel crashes the test instead of failing it.
    QString panel(MainWindow &w, int i)
    {
        return w.findChild<QLabel *>(QStringLiteral("状态条1_面板%1").arg(i))->text();
    }

    // The subsystems register their windows with these tests.
    static QString rule_of(const QString &opener)
    {
        // Maps an opener id to the command whose right guards it. An id that is not listed, such
        // as 密码修改, gives an empty string, and its window then opens for staff with no rights at
        // all.
        static const QHash<QString, QString> rules = {{"备份数据", cmd::数据备份},
                                                      {"数据恢复", cmd::数据恢复},
                                                      {"系统初始化", cmd::系统初始化},
                                                      {"员工管理", cmd::员工授权管理},
                                                      {"系统配置管理", cmd::系统配置管理},
                                                      {"员工提成规则设置", cmd::文稿员工提成规则设置},
                                                      {"文稿总览", cmd::文稿总览},
                                                      {"上传文档浏览管理", cmd::上传文档管理},
                                                      {"从EXCEL表格导入期刊信息", cmd::从excel导入期刊信息},
                                                      {kProfit, cmd::利润统计分析},
                                                      {"快递单配置管理", cmd::快递单打印配置},
                                                      {"期刊查看管理", cmd::期刊管理},
                                                      {"写手管理", cmd::写手管理},
                                                      {"新稿件管理", cmd::收稿登记},
                                                      {"代写管理", cmd::代写管理},
                                                      {"审稿管理", cmd::审稿管理},
                                                      {"出刊管理", cmd::出刊管理},
                                                      {"作者管理", cmd::作者管理},
                                                      {"财务管理", cmd::财务管理},
                                                      {"代理管理", cmd::代理管理}};
        return rules.value(opener);
    }

    // Menus and picture buttons can share an opener, so some ids are added twice, with the same
    // recorder and the same rule each time. Menu entries with an empty opener are skipped because
    // there is no window to register for them.
    void register_all()
    {
        for (const MainMenu &m : main_menus())
            for (const MainCommand &c : m.items)
                if (!c.opener.isEmpty())
                    WindowOpeners::add(
                        c.opener, [this, id = c.opener](QWidget *, const QVariantMap &) { opened_ << id; },
                        rule_of(c.opener));
        for (const PictureButton &b : picture_buttons())
            WindowOpeners::add(
                b.command.opener, [this, id = b.command.opener](QWidget *, const QVariantMap &) { opened_ << id; },
                rule_of(b.command.opener));
    }

    // Goes through the tables without skipping anything, so remove() also receives empty ids, ids
    // shared by a menu and a button, and ids a test has already removed.
    void unregister_all()
    {
        for (const MainMenu &m : main_menus())
            for (const MainCommand &c : m.items)
                WindowOpeners::remove(c.opener);
        for (const PictureButton &b : picture_buttons())
            WindowOpeners::remove(b.command.opener);
    }

private slots:
    void initTestCase()
    {
        // A resource collection that sits in a static library can be dropped by the linker unless
        // it is initialised by name. The macro must be used outside any namespace, which holds
        // here because the class is global.
        Q_INIT_RESOURCE(resources);
        // Dialog texts are then read back through Dialogs::shown_texts(), and no test has to
        // answer a message box.
        Dialogs::set_test_mode(true);
        db_path_ = dir_.filePath("main.db");
        QVERIFY(test_db::create(db_path_, "pw"));
    }

    // Runs before each test. The connection has to be made anew because destroying a MainWindow
    // closes the shared one, so a test that built a window leaves it closed for the next.
    void init()
    {
        Dialogs::clear_shown();
        opened_.clear();
        ConnectionParams p;
        p.kind = DatabaseKind::Sqlite;
        p.sqlite_path = db_path_;
        QVERIFY(connect_database(p));
        sign_in_as("admin", "admin");
        // Registration comes before any MainWindow is built, since the window decides which
        // entries are greyed from the openers it finds in the registry.
        register_all();
    }

    void cleanup() { unregister_all(); }

    void menus_in_order()
    {
        MainWindow w;
        QStringList menus;
        QStringList items;
        // Each top-level action is expected to carry a submenu, and a->menu() is used without a
        // check. A separator would appear as an entry with empty text, such as "系统功能/", so the
        // expected list also fixes that there are none.
        for (QAction *a : w.menuBar()->actions()) {
            menus << a->text();
            for (QAction *i : a->menu()->actions())
                items << a->text() + "/" + i->text();
        }
        QCOMPARE(menus, (QStringList{"系统功能", "文稿管理", "期刊管理", "数据统计", "辅助功能", "系统帮助"}));
        const QStringList expected = {"系统功能/数据备份",
                                      "系统功能/数据恢复",
                                      "系统功能/系统初始化",
                                      "系统功能/FTP连接设置",
                                      "系统功能/员工授权管理",
                                      "系统功能/用户密码修改",
                                      "系统功能/系统皮肤设置",
                                      "系统功能/系统配置管理",
                                      "系统功能/重新连接数据库",
                                      "系统功能/退出系统",
                                      "文稿管理/文稿员工提成规则设置",
                                      "文稿管理/代写计费类别管理",
                                      "文稿管理/收稿登记",
                                      "文稿管理/代写管理",
                                      "文稿管理/审稿管理",
                                      "文稿管理/出刊管理",
                                      "文稿管理/文稿总览",
                                      "文稿管理/从excel导入文稿信息",
                                      "文稿管理/上传文档管理",
                                      "期刊管理/期刊详情管理",
                                      "期刊管理/从excel导入期刊信息",
                                      "期刊管理/期刊联系人管理",
                                      "数据统计/利润统计分析",
                                      "数据统计/日常征稿情况统计",
                                      "辅助功能/快递单打印配置",
                                      "辅助功能/日常征稿统计",
                                      "系统帮助/关于软件"};
        QCOMPARE(items, expected);
    }

    void layout_formula_at_example_size()
    {
        // The arguments are the area's width and height, then the sizes of the title, the version
        // text and one button. Four columns split the width 1000 into five gaps of 200, and the
        // three rows lie 175 apart.
        const MainLayout l = compute_main_layout(1000, 720, QSize(980, 40), QSize(60, 20), QSize(100, 80));
        QCOMPARE(l.centres.size(), 12);
        const double rows[] = {212.5, 387.5, 562.5};
        const double cols[] = {200, 400, 600, 800};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                // Buttons are numbered row by row, four to a row. For r = 1 and c = 2 the index is
                // 6, the centre is (600, 387.5) and the corner is (550, 347), cut down from 347.5.
                QCOMPARE(l.centres[r * 4 + c], QPointF(cols[c], rows[r]));
                // top = centre - height/2, truncated: 172.5 -> 172
                QCOMPARE(l.buttons[r * 4 + c].topLeft(), QPoint(int(cols[c]) - 50, int(rows[r] - 40)));
            }
        // Title and version are centred in the width: (1000 - 980) / 2 = 10 and (1000 - 60) / 2 =
        // 470.
        QCOMPARE(l.title.width(), 980);
        QCOMPARE(l.title.left(), 10);
        QCOMPARE(l.version.left(), 470);
    }

    void buttons_follow_the_window_size()
    {
        MainWindow w;
        w.resize(1100, 760);
        w.show();
        // The geometry is read after the window is really on screen, when the resize and show
        // events have been handled.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *area = w.findChild<QWidget *>("图片框1");
        QVERIFY(area);
        const QList<PictureButton> &defs = picture_buttons();
        QCOMPARE(defs.size(), 12);
        // The expected places come from the picture area's real size, not from 1100 x 760, so the
        // height of the menu and status bars does not matter. Title and version sizes stay empty
        // because only button rectangles are compared. The first button's size stands for all
        // twelve.
        const MainLayout l =
            compute_main_layout(area->width(), area->height(), QSize(), QSize(), button(w, defs[0].text)->size());
        for (int i = 0; i < defs.size(); ++i)
            QCOMPARE(button(w, defs[i].text)->geometry(), l.buttons[i]);
        // Row by row: 期刊管理 top-left, 统计分析 bottom-right.
        QCOMPARE(defs.first().name, QStringLiteral("图形按钮_期刊管理"));
        QCOMPARE(defs[4].name, QStringLiteral("图形按钮_收稿登记"));
        QCOMPARE(defs.last().name, QStringLiteral("图形按钮_统计分析"));
        QVERIFY(!button(w, "期刊管理")->icon().isNull());
    }

    void unregistered_windows_are_greyed()
    {
        // Both removals must come before the window is built. 系统信息 is the opener behind the menu
        // entry 关于软件, which has to stay visible although it is greyed.
        WindowOpeners::remove("代写管理");
        WindowOpeners::remove("系统信息");
        MainWindow w;
        QVERIFY(!button(w, "代写管理")->isEnabled());
        QVERIFY(!menu_action(w, "代写管理")->isEnabled());
        QVERIFY(!menu_action(w, "关于软件")->isEnabled());
        QVERIFY(menu_action(w, "关于软件")->isVisible());
        QVERIFY(button(w, "审稿管理")->isEnabled());
        // Reconnecting and quitting act on the window and the connection themselves instead of
        // going through a recorder, so they stay usable whatever is registered.
        QVERIFY(menu_action(w, "重新连接数据库")->isEnabled());
        QVERIFY(menu_action(w, "退出系统")->isEnabled());
    }

    void administrator_opens_everything()
    {
        MainWindow w;
        for (const PictureButton &b : picture_buttons())
            button(w, b.text)->click();
        // Twelve clicks give twelve recorded ids. With the empty dialog list this shows that no
        // button was refused and none opened two windows.
        QCOMPARE(opened_.size(), 12);
        QVERIFY(Dialogs::shown_texts().isEmpty());
        opened_.clear();
        menu_action(w, "期刊详情管理")->trigger();
        menu_action(w, "利润统计分析")->trigger();
        menu_action(w, "员工授权管理")->trigger();
        // A menu text and its opener id can differ: 期刊详情管理 opens 期刊查看管理, and 员工授权管理 opens 员工管理.
        QCOMPARE(opened_, (QStringList{"期刊查看管理", kProfit, "员工管理"}));
    }

    void staff_with_one_right()
    {
        // The one right held is 代写管理, so both the button and the menu entry of that name must open
        // the window without a message.
        sign_in_as("YG0001", "王五", {"代写管理"});
        MainWindow w;
        button(w, "代写管理")->click();
        menu_action(w, "代写管理")->trigger();
        QCOMPARE(opened_, (QStringList{"代写管理", "代写管理"}));
        QVERIFY(Dialogs::shown_texts().isEmpty());

        // These buttons share one refusal text. They stay enabled and refuse on the click, since
        // click() on a disabled button would do nothing and leave the dialog list empty.
        for (const QString &b : {QStringLiteral("期刊管理"), QStringLiteral("写手管理"), QStringLiteral("收稿登记"),
                                 QStringLiteral("审稿管理"), QStringLiteral("出刊管理"), QStringLiteral("作者管理"),
                                 QStringLiteral("财务管理"), QStringLiteral("代理管理")}) {
            Dialogs::clear_shown();
            button(w, b)->click();
            QCOMPARE(Dialogs::shown_texts(), QStringList{"你不具备此模块操作权限，请联系管理员admin授予！"});
        }
        // These two buttons have refusal texts of their own, so they are compared apart from the
        // loop, in click order.
        Dialogs::clear_shown();
        button(w, "文稿总览")->click();
        button(w, "上传管理")->click();
        QCOMPARE(Dialogs::shown_texts(), (QStringList{"对不起，只有系统管理员admin或有文稿总览权的人有此操作权限！",
                                                      "只有管理员有权操作此功能！"}));

        // Both doors to the profit statistics run the window's one test.
        opened_.clear();
        Dialogs::clear_shown();
        button(w, "统计分析")->click();
        menu_action(w, "利润统计分析")->trigger();
        QVERIFY(opened_.isEmpty());
        QCOMPARE(Dialogs::shown_texts(), (QStringList{"只有管理员有权操作此功能！", "只有管理员有权操作此功能！"}));
    }

    void staff_named_admin_is_refused_administration()
    {
        // The number is YG0009 and just the name reads admin. The six refusals below show that the
        // rights test does not take the name as proof of being the administrator.
        sign_in_as("YG0009", "admin");
        MainWindow w;
        for (const QString &item :
             {QStringLiteral("数据备份"), QStringLiteral("系统配置管理"), QStringLiteral("快递单打印配置"),
              QStringLiteral("从excel导入期刊信息"), QStringLiteral("利润统计分析"), QStringLiteral("员工授权管理")})
            menu_action(w, item)->trigger();
        QVERIFY(opened_.isEmpty());
        QCOMPARE(Dialogs::shown_texts().size(), 6);
        // Changing one's own password needs no right, so the same user who was refused six times
        // still reaches this window.
        menu_action(w, "用户密码修改")->trigger();
        QCOMPARE(opened_, QStringList{"密码修改"});
    }

    void status_bar_and_caption()
    {
        // 125 seconds is two full minutes and five seconds, so a short delay in the test does not
        // change the panel text. The login time is set before the window first fills its panels.
        app_state().login_time = QDateTime::currentDateTime().addSecs(-125);
        MainWindow w;
        QCOMPARE(panel(w, 0), QStringLiteral("当前用户：admin【admin】"));
        QCOMPARE(panel(w, 1), QStringLiteral("在线时长：2分钟"));
        QCOMPARE(panel(w, 2), QStringLiteral("当前数据连接状态：正常"));
        QCOMPARE(w.windowTitle(), kDefaultSystemTitle + " " + kVersionText);
        QCOMPARE(w.findChild<QLabel *>("透明标签1")->text(), kDefaultSystemTitle);

        auto *timer = w.findChild<QTimer *>("时钟1");
        QVERIFY(timer && timer->isActive());
        QVERIFY(timer->interval() >= 1000 && timer->interval() <= 10000);
        // Recording a connection error does not need to touch the window at once: the panel picks
        // the state up on the next tick. The tick is raised by hand below instead of waiting up to
        // ten seconds for the timer.
        SharedDatabase::note_error(QSqlError("gone", "gone", QSqlError::ConnectionError));
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(panel(w, 2), QStringLiteral("当前数据连接状态：掉线"));

        // update_main_caption() takes no window, so it has to find the live one by itself and put
        // the new title before the version text.
        app_state().system_title = "稿务通";
        update_main_caption();
        QCOMPARE(w.windowTitle(), QStringLiteral("稿务通 ") + kVersionText);
    }

    void reconnect_command()
    {
        MainWindow w;
        // Closing first makes sure that the success message and the state 正常 come from the command
        // and not from the connection init made.
        SharedDatabase::close();
        menu_action(w, "重新连接数据库")->trigger();
        QCOMPARE(Dialogs::shown_texts(), QStringList{"数据库连接成功，可继续进行其他操作。"});
        QCOMPARE(panel(w, 2), QStringLiteral("当前数据连接状态：正常"));

        Dialogs::clear_shown();
        const QString moved = db_path_ + ".away";
        // With the file gone the command must report failure and must not go on with a new, empty
        // SQLite file under the same name.
        QVERIFY(QFile::rename(db_path_, moved));
        menu_action(w, "重新连接数据库")->trigger();
        // The file is put back before the comparisons, because a failing QCOMPARE leaves the
        // function at once and later tests would then find no database.
        QVERIFY(QFile::rename(moved, db_path_));
        QCOMPARE(Dialogs::shown_texts(), QStringList{"数据库连接失败！有可能现在网络正忙，请稍后再试。"});
        QCOMPARE(panel(w, 2), QStringLiteral("当前数据连接状态：掉线"));
    }

    // The inner block sets the point of destruction. Quitting closes the window on screen, and the
    // connection is checked after the destructor has run at the closing brace.
    void quit_closes_and_destruction_closes_the_connection()
    {
        {
            MainWindow w;
            w.show();
            menu_action(w, "退出系统")->trigger();
            QVERIFY(!w.isVisible());
        }
        QVERIFY(!SharedDatabase::is_open());
    }
};

// Widgets need a QApplication, which this macro creates. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
