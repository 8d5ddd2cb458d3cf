// Every door to a window runs the window's one rights test, and a staff
// member's masked columns (his hidden list, the payables without 查看出手价)
// show nowhere: not in statements, detail views, cards, combos, imports,
// exports or statistics.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "exchange/custom_export.h"
#include "exchange/custom_export_window.h"
#include "exchange/sheet_import.h"
#include "exchange/sheet_import_window.h"
#include "exchange/statistics.h"
#include "finance/statement_window.h"
#include "finance/unsettled.h"
#include "finance/unsettled_picker_dialog.h"
#include "manuscripts/article_detail.h"
#include "manuscripts/article_detail_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "partners/journal_windows.h"
#include "stages/ghost_writing.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "stages/task_editor.h"
#include "stages/task_editor_window.h"
#include "tests/app/app_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace manudesk;

namespace {

// Registered id of the statistics window, not its caption. The refusal hook reports ids, so a test
// can compare this string with an entry of `refused_`, and it has to match the registration
// character for character.
const QString kProfit = QStringLiteral("数据统计分析--只统计标注为“已完结稿件”的记录");
// Number and name together form the 收稿人 value `YG0002-赵六` of both seeded manuscripts, so this
// staff member signs in as the receiver of the rows he is tested on.
const QString kStaffNumber = QStringLiteral("YG0002");
const QString kStaffName = QStringLiteral("赵六");

// `hidden` takes bracketed column names joined by commas, such as `[作者姓名],[推荐人]`. Tests that are
// only about rights leave it out.
void sign_in(const QString &number, const QString &name, const QStringList &rights, const QString &hidden = {})
{
    test_db::sign_in_as(number, name, rights, hidden);
}

// With MANUDESK_SHOTS=<folder>, the window is saved as a picture.
void shot(QWidget *w, const QString &name)
{
    // With the variable unset the string is empty and nothing is written, so a normal run leaves
    // no pictures behind. The folder has to exist beforehand, because saving a picture does not
    // create directories.
    const QString folder = qEnvironmentVariable("MANUDESK_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

// A window's door: the main window's menu items and picture buttons, a
// button of another window, or the registry itself (list buttons and
// pop-up menus open windows through it).
struct Door {
    // `knock()` handles the first three kinds. "直接" has no control to press, so the caller runs it
    // through `WindowOpeners::open()` itself; passed to `knock()` it comes back as not found.
    QString kind; // "菜单", "图形按钮", "按钮", "直接"
    // Filled for the kind "按钮" and empty for the others, whose controls are reached through the
    // main window or not at all.
    QString host; // registered window holding the button
    // For menu items and picture buttons `knock()` puts the prefix `菜单项_` or `图形按钮_` in front to
    // get the objectName. For "按钮" this is already the complete objectName.
    QString name; // menu item text, picture button text or button objectName
};

} // namespace

// Lets a `Door` travel through a QtTest data column and `QFETCH`. The macro specializes a Qt
// template, so it stands at global scope, outside the unnamed namespace, and ahead of the class
// that uses the type.
Q_DECLARE_METATYPE(Door)

class TestDoors : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Kept for the whole run so that `reopen()` can attach to the same seeded file again between
    // tests.
    QString path_;
    // One main window serves all tests. Deleting it closes the shared connection, so the cleanup
    // after each test spares it and `cleanupTestCase()` alone destroys it.
    MainWindow *main_ = nullptr;
    // Filled by the recording opener of the refusal test, not by the hook; real openers leave no
    // trace here.
    QStringList opened_;  // targets whose opener ran
    QStringList refused_; // targets the registry refused
    QStringList unread_;  // "id: key" passed to a door and read by no opener

    // Two manuscripts with figures that can be told apart. WG2024030001 is open and consistent in
    // itself: payables 345.25 + 333.5 = 678.75, and profit 1000 received - 433.5 paid = 566.5. The
    // masking test searches for these very strings, so a changed amount here must be changed there
    // too.
    void seed()
    {
        const QSqlDatabase db = SharedDatabase::db();
        exec_sql(db,
                 "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别], [本级对作者价], [本级对代理价]) "
                 "VALUES ('QK0001', '测试期刊', '国家级核心X', 800, 600)");
        exec_sql(db, "INSERT INTO [作者信息表] ([编号], [姓名], [操作员]) VALUES ('ZZ202400001', '张三', 'YG0002')");
        exec_sql(db, "INSERT INTO [员工信息表] ([编号], [姓名]) VALUES ('YG0002', '赵六')");
        // Waiting for a writer, money open, the staff member's own row.
        exec_sql(db,
                 "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [推荐人], [文章标题], [收稿人], [合作类型], "
                 "[处理情况], [财务收入状态], [财务支出状态], [应收款合计], [实收款合计], [应交款合计], [应交版面费], "
                 "[应交代写费], [支出合计], [文章利润], [发表刊物], [登记时间]) "
                 "VALUES ('WG2024030001', '张三', '推荐甲', '秘密标题', 'YG0002-赵六', '代写代发', '待写稿件', "
                 "'未清账', '未清账', 1200.5, 1000, 678.75, 345.25, 333.5, 433.5, 566.5, '测试期刊', "
                 "'2024-03-05 00:00:00')");
        // The finished manuscript, and so the one row the profit statistics count: the masking
        // test expects a count of 1 and looks for its profit 521.75. Its title is the first title
        // plus one character, which matters to the text searches below.
        exec_sql(db, "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [推荐人], [文章标题], [收稿人], [合作类型], "
                     "[处理情况], [财务收入状态], [财务支出状态], [应收款合计], [文章利润], [登记时间]) "
                     "VALUES ('WG2024030002', '张三', '推荐甲', '秘密标题二', 'YG0002-赵六', '代发', '已完结稿件', "
                     "'已清账', '已清账', 900, 521.75, '2024-03-06 00:00:00')");
        // The ledger entry carries the sums of its two detail rows: 1000 received in MX001 and
        // 433.5 paid in MX002. The detail rows tie it to WG2024030001, so the money statement has
        // one receipt that stays visible and one payment that must be masked.
        exec_sql(db, "INSERT INTO [财务总账收支表] ([总账编号], [收入], [支出], [发生时间]) "
                     "VALUES ('ZZ20240300001', 1000, 433.5, '2024-03-07 00:00:00')");
        exec_sql(db, "INSERT INTO [文稿财务明细表] ([总账编号], [明细编号], [文章编号], [转账事由], [收入], [支出]) "
                     "VALUES ('ZZ20240300001', 'ZZ20240300001MX001', 'WG2024030001', '代写代发费', 1000, 0)");
        exec_sql(db, "INSERT INTO [文稿财务明细表] ([总账编号], [明细编号], [文章编号], [转账事由], [收入], [支出]) "
                     "VALUES ('ZZ20240300001', 'ZZ20240300001MX002', 'WG2024030001', '版面费', 0, 433.5)");
    }

    // Does nothing while the connection is open, so it can run before each test. A failing
    // `QVERIFY` in a helper leaves just the helper; QtTest still records the failure.
    void reopen()
    {
        if (SharedDatabase::is_open())
            return;
        QVERIFY(test_db::open_shared(path_));
    }

    // The staff member the window's test must refuse: every right but the
    // ones the rule accepts, named "admin" so that a test by name would let
    // him in.
    void sign_in_refused(const QString &command)
    {
        // Starts from the full set and takes away what the rule accepts. For a rule that accepts
        // A, the staff member holds everything except A; for a rule that lists no rights nothing
        // is removed, and he must be refused although he holds them all.
        QStringList rights = UserRights::column_names();
        for (const QString &r : command_rule(command).rights)
            rights.removeAll(r);
        sign_in(QStringLiteral("YG0009"), QStringLiteral("admin"), rights);
    }

    // Opens a list window through its door; the list shown, or null.
    ListWindow *open_list(const QString &id)
    {
        // True here does not prove that a window came up: the refusal test below gets true for a
        // refused staff member as well. That is why the list is searched for among the visible
        // windows instead of being assumed.
        if (!WindowOpeners::open(id, main_))
            return nullptr;
        QCoreApplication::processEvents();
        // If several lists are visible, the last one met wins, and the order of the top-level
        // widgets is not fixed. The helper therefore relies on one list per test, which
        // `cleanup()` ensures by closing the windows of the test before.
        ListWindow *list = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *l = qobject_cast<ListWindow *>(w); l && l->isVisible())
                list = l;
        return list;
    }

    // Runs a door; true when the door was found.
    bool knock(const Door &door)
    {
        // The action is looked up by objectName and triggered as a click would do it, so the
        // handler wired to the menu item runs, not a shortcut through the registry.
        if (door.kind == QStringLiteral("菜单")) {
            for (QAction *a : main_->findChildren<QAction *>())
                if (a->objectName() == QStringLiteral("菜单项_") + door.name) {
                    a->trigger();
                    return true;
                }
            return false;
        }
        if (door.kind == QStringLiteral("图形按钮")) {
            auto *b = main_->findChild<QAbstractButton *>(QStringLiteral("图形按钮_") + door.name);
            // The pointer itself is the answer: null when no such picture button exists. A found
            // button says nothing about whether its window was allowed to open.
            if (b)
                b->click();
            return b;
        }
        if (door.kind == QStringLiteral("按钮")) {
            // The host opens as its own window; its button is the door.
            const QList<QWidget *> before = QApplication::topLevelWidgets();
            // The result is not looked at. If the host is refused or does not appear, no new
            // window holds the button and the function ends in false, which the caller reports as
            // a door not found.
            WindowOpeners::open(door.host, main_);
            QCoreApplication::processEvents();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Skips windows that were there before the host was opened, so a button of the
                // same name in an older window cannot be pressed by mistake. A host that is
                // already open would be skipped too, so callers close earlier windows before
                // knocking again.
                if (before.contains(w) || !w->isVisible())
                    continue;
                if (auto *b = w->findChild<QAbstractButton *>(door.name)) {
                    // The click may open or close windows, so the function returns at once and
                    // does not go on through a list of widgets taken before it.
                    b->click();
                    return true;
                }
            }
            return false;
        }
        return false;
    }

    // Inserts the manuscript `own` with `status` and its receipt and page fee
    // open, opens `list` on the tab of that status and makes the row current;
    // the row, or -1.
    int open_on_own_row(const QString &list, const QString &status, const QString &own, ListWindow **shown)
    {
        const QSqlDatabase db = SharedDatabase::db();
        // The callers remove their row after the click, but a check that fails earlier returns
        // before that. Deleting first keeps such a leftover from disturbing the next data row,
        // which uses the same number.
        exec_sql(db, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {own});
        // The two placeholders are number and status, in that order. Received 0 of 500 and page
        // fee 0 of 300 leave both sides open, so receipt and payment buttons alike have something
        // to book.
        exec_sql(db,
                 QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], "
                                "[处理情况], [财务收入状态], [财务支出状态], [应收款合计], [实收款合计], [应交版面费], "
                                "[实交版面费], [登记时间]) VALUES (?, '李四', '本表的稿件', 'YG0002-赵六', '代发', ?, "
                                "'未清账', '未清账', 500, 0, 300, 0, '2024-03-08 00:00:00')"),
                 {own, status});
        // `*shown` is set even when no list opened, so the caller's pointer is null and not stale.
        // Callers check the returned row before they use it.
        ListWindow *w = *shown = open_list(list);
        if (!w)
            return -1;
        for (int i = 0; i < w->tab_bar()->count(); ++i)
            if (w->tab_bar()->tabText(i) == status)
                w->tab_bar()->setCurrentIndex(i);
        // A list without a tab of that title stays on the tab it had. Comparing the title turns
        // this into -1, so a test cannot go on with another tab's rows.
        if (w->current_tab_title() != status)
            return -1;
        // The model can hold rows that are no manuscripts, so `is_data_row()` is asked before the
        // key is read.
        for (int r = 0; r < w->model()->rowCount(); ++r)
            if (w->model()->is_data_row(r) && w->model()->key_at(r) == own) {
                // The row becomes current but is not ticked. A test whose command works on ticks
                // sets the tick itself, with the row number returned here.
                w->grid()->setCurrentIndex(w->model()->index(r, 2));
                return r;
            }
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Registers the compiled-in resources by hand, which Qt needs when they are linked from a
        // static library. It comes before any window is built.
        Q_INIT_RESOURCE(resources);
        // Set before any window exists: from here on the tests read messages through
        // `Dialogs::shown_texts()` and supply answers through `queue_answer()`, with nobody there
        // to click.
        Dialogs::set_test_mode(true);
        path_ = dir_.filePath("doors.db");
        QVERIFY(test_db::create(path_, "pw"));
        reopen();
        // Needs the connection `reopen()` has just opened. The rows are written once and shared by
        // all tests, so a test that adds a manuscript has to take it out again.
        seed();
        register_all_windows();
        // The main window is built under the administrator and kept when a test signs in someone
        // else. The refusals checked below must therefore come from the moment a door is used, not
        // from how the menus were built.
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        main_ = new MainWindow;
        // Records refusals only. That a permitted door led somewhere is shown by the test's own
        // opener or by the window that appears.
        WindowOpeners::on_open = [this](const QString &id, bool allowed) {
            if (!allowed)
                refused_ << id;
        };
        // One entry per key, such as `财务登记: kind`, so that a failure names both the window and the
        // argument it did not read.
        WindowOpeners::on_unread_args = [this](const QString &id, const QStringList &keys) {
            for (const QString &k : keys)
                unread_ << id + QStringLiteral(": ") + k;
        };
    }

    void cleanupTestCase()
    {
        // Both hooks capture this test object. They are cleared before the main window goes, so
        // nothing that happens during its destruction calls into them.
        WindowOpeners::on_open = nullptr;
        WindowOpeners::on_unread_args = nullptr;
        delete main_; // closes the shared connection
        main_ = nullptr;
    }

    void init()
    {
        // QtTest calls `init()` before each data row, not just once per test function, so each row
        // starts with an open connection and empty records.
        reopen();
        opened_.clear();
        refused_.clear();
        unread_.clear();
        Dialogs::clear_shown();
        Dialogs::set_test_mode(true);
        // Fresh registrations: a row below replaces its target's opener.
        register_all_windows();
    }

    // Closes what the test left open, so that `open_list()` and `knock()` find no windows of an
    // earlier row. The main window is spared because its destruction would close the database
    // connection.
    void cleanup() { close_top_levels({main_}); }

    // Builds the rows from the registry, the menus and the picture buttons, so a newly registered
    // window with a rights test is covered without an edit here. Buttons inside other windows
    // cannot be derived that way and must be added to the list by hand.
    void every_door_refuses_staff_without_the_right_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Door>("door");
        // Buttons of other windows that open a window with a rights test.
        const QList<QPair<QString, Door>> buttons = {
            {QStringLiteral("从EXCEL表格导入期刊信息"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_从EXCEL导入")}},
            {QStringLiteral("期刊基础信息配置"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_添加期刊1")}},
            {QStringLiteral("期刊信息编辑窗"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_添加期刊")}},
            {QStringLiteral("期刊信息编辑窗"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_修改期刊")}},
            {QStringLiteral("期刊联系人管理"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_期刊联系人管理")}},
            {QStringLiteral("添加修改期刊账户"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_添改期刊账号")}},
            {QStringLiteral("期刊账号管理"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_查看期刊账号")}},
            {QStringLiteral("期刊报价查看"),
             {QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_报价查看")}},
            {QStringLiteral("从EXCEL表格导入作者信息"),
             {QStringLiteral("按钮"), QStringLiteral("作者管理"), QStringLiteral("按钮_从EXCEL导入作者")}},
            {QStringLiteral("财务登记"),
             {QStringLiteral("按钮"), QStringLiteral("代写管理"), QStringLiteral("按钮_收款登记")}},
            {QStringLiteral("财务登记"),
             {QStringLiteral("按钮"), QStringLiteral("出刊管理"), QStringLiteral("按钮_收款登记")}},
            {QStringLiteral("财务登记"),
             {QStringLiteral("按钮"), QStringLiteral("审稿管理"), QStringLiteral("按钮_收款登记")}},
        };
        // The registry drives the loop and the button list is merely searched. An entry whose
        // window is not registered, or is skipped by the test below, yields no row.
        for (const QString &id : WindowOpeners::ids()) {
            const QString command = WindowOpeners::rights_command(id);
            // Open to everyone, or to staff only (the administrator is the one refused).
            if (command.isEmpty() || command_rule(command).test == RightTest::StaffOnly)
                continue;
            // Each remaining window gets at least this row, even when no menu, picture or button
            // leads to it.
            QList<Door> doors{{QStringLiteral("直接"), {}, {}}};
            for (const MainMenu &m : main_menus())
                for (const MainCommand &c : m.items)
                    if (c.opener == id)
                        doors << Door{QStringLiteral("菜单"), {}, c.text};
            for (const PictureButton &b : picture_buttons())
                if (b.command.opener == id)
                    doors << Door{QStringLiteral("图形按钮"), {}, b.text};
            for (const auto &b : buttons)
                if (b.first == id)
                    doors << b.second;
            // The host is part of the row name because three lists have a button called 按钮_收款登记.
            // One row reads `财务登记 按钮 代写管理按钮_收款登记`.
            for (const Door &d : doors)
                QTest::newRow(qPrintable(id + QLatin1Char(' ') + d.kind + QLatin1Char(' ') + d.host + d.name))
                    << id << d;
        }
    }
    // Swaps the real opener for one that just notes the target, under the unchanged rights
    // command, then uses the same door twice: as a staff member who must be stopped and as the
    // administrator who must get through. The second half proves that the first was stopped by the
    // rights test and not by a dead control.
    void every_door_refuses_staff_without_the_right()
    {
        QFETCH(QString, target);
        QFETCH(Door, door);
        // Read before the opener is replaced and handed back to `add()`. An empty command means
        // open to everyone, so leaving it out would remove the very test being checked.
        const QString command = WindowOpeners::rights_command(target);
        const CommandRule rule = command_rule(command);
        WindowOpeners::add(
            target, [this, target](QWidget *, const QVariantMap &) { opened_ << target; }, command);
        ModalCloser closer;
        // Questions asked on the way are answered with no. Ten is a reserve, not a number of
        // questions the test expects.
        for (int i = 0; i < 10; ++i)
            Dialogs::queue_answer(false);

        sign_in_refused(command);
        // True is expected although the staff member is refused; the refusal itself is checked
        // through the opener and the message.
        if (door.kind == QStringLiteral("直接"))
            QVERIFY(WindowOpeners::open(target, main_));
        else
            QVERIFY2(knock(door), qPrintable(door.name));
        QCoreApplication::processEvents();
        QVERIFY2(opened_.isEmpty(), qPrintable(opened_.join(',')));
        // Looks for the rule's refusal among all messages instead of comparing the whole list,
        // since a host window may have shown others.
        QVERIFY2(Dialogs::shown_texts().contains(rule.refusal), qPrintable(Dialogs::shown_texts().join('|')));

        // The administrator goes through the same door (the door leads there).
        // The list money buttons first need a manuscript with money open.
        if (target == QStringLiteral("财务登记") && door.kind == QStringLiteral("按钮"))
            return;
        // Host windows from the first half must be gone, or `knock()` would take them for older
        // windows and skip them. The records are emptied too, so the administrator's result stands
        // alone.
        close_top_levels({main_});
        opened_.clear();
        refused_.clear();
        Dialogs::clear_shown();
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        if (door.kind == QStringLiteral("直接"))
            QVERIFY(WindowOpeners::open(target, main_));
        else
            QVERIFY(knock(door));
        QCoreApplication::processEvents();
        // Compares the whole list, so a door that runs its opener twice, or opens a second
        // recorded target, fails as well.
        QCOMPARE(opened_, QStringList{target});
        QVERIFY(refused_.isEmpty());
    }

    // A window works on what its door passes and on nothing else.
    void windows_ignore_values_another_window_left_data()
    {
        QTest::addColumn<QString>("id");
        for (const char *id : {"文稿信息明细", "文稿信息修改", "文章转让登记", "改变稿件状态", "新稿件到下一流程"})
            QTest::newRow(id) << QString::fromUtf8(id);
    }
    void windows_ignore_values_another_window_left()
    {
        QFETCH(QString, id);
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        QStringList texts;
        // The texts are collected while the window is up, since it may be gone once `open()`
        // returns. The emptiness check keeps the first window's texts when further ones follow.
        ModalCloser closer([&texts](QWidget *w) {
            if (texts.isEmpty())
                texts = shown_texts(w);
        });
        QVERIFY(WindowOpeners::open(id, main_, ArticleArgs{QStringLiteral("WG2024030002")}));
        QCoreApplication::processEvents();
        const QString all = texts.join(QLatin1Char('|'));
        // Both halves are needed: the number passed must appear, and the other seeded manuscript
        // must not. Without the first, an empty window would pass.
        QVERIFY2(all.contains(QStringLiteral("WG2024030002")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("WG2024030001")), qPrintable(all));
    }

    // What a door passes is what the window gets, even when it is empty: a
    // dialog with nothing to work on stays shut, a form shows no manuscript.
    void windows_take_what_their_door_passes_data()
    {
        // Each row gives the arguments, whether a window may come up, and texts that must then be
        // found in it or in the messages.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("shows");
        // Made with the same `to_map()` a real door uses, but naming no manuscript, so the window
        // receives its arguments and finds nothing to work on.
        const QVariantMap no_number = ArticleArgs{}.to_map();
        const QVariantMap no_numbers = ArticlesArgs{}.to_map();
        const QList<QPair<QString, QVariantMap>> shut = {
            {review_dialog_titles::kSubmission, no_number},  {review_dialog_titles::kBatchSubmission, no_numbers},
            {review_dialog_titles::kConclusion, no_number},  {review_dialog_titles::kSchedule, no_number},
            {publication_dialog_titles::kSingle, no_number}, {publication_dialog_titles::kBatch, no_numbers},
            {mailing_dialog_titles::kSingle, no_number},     {mailing_dialog_titles::kBatch, no_numbers},
        };
        for (const auto &[id, args] : shut)
            QTest::newRow(qPrintable(id)) << id << args << false << QStringList();
        for (const char *id : {"文稿信息明细", "文章转让登记", "改变稿件状态"})
            QTest::newRow(id) << QString::fromUtf8(id) << no_number << true << QStringList();
        // The editor opens only on a manuscript that exists, and says so.
        QTest::newRow("文稿信息修改") << QStringLiteral("文稿信息修改") << no_number << false
                                      << QStringList{QStringLiteral("已不存在")};
        QTest::newRow("作者文章简明列表") << QStringLiteral("作者文章简明列表") << no_numbers << true << QStringList();
        // The overview passes its own selection and money kind.
        QTest::newRow("财务登记") << QStringLiteral(
            "财务登记") << MoneyRegistrationArgs{{QStringLiteral("WG2024030002")}, int(MoneyKind::Receipt)}.to_map()
                                  << true << QStringList{QStringLiteral("WG2024030002"), QStringLiteral("代写代发费")};
    }
    void windows_take_what_their_door_passes()
    {
        QFETCH(QString, id);
        QFETCH(QVariantMap, args);
        QFETCH(bool, opens);
        QFETCH(QStringList, shows);
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        // Kept apart from `texts`, because a window may come up without showing any text and still
        // counts as opened.
        bool opened = false;
        QStringList texts;
        ModalCloser closer([&](QWidget *w) {
            if (!opened)
                texts = shown_texts(w);
            opened = true;
        });
        QVERIFY(WindowOpeners::open(id, main_, args));
        QCoreApplication::processEvents();
        // Window texts and messages are searched together, as a door that stays shut speaks
        // through messages. The bar between texts marks where each ends: 秘密标题 followed by a bar is
        // the first manuscript's whole title, while the permitted 秘密标题二 does not match. The last
        // text gets its bar in the check itself.
        const QString all = (texts + Dialogs::shown_texts()).join(QLatin1Char('|'));
        QCOMPARE(opened, opens);
        for (const QString &text : shows)
            QVERIFY2(all.contains(text), qPrintable(text + QStringLiteral(" not in ") + all));
        // Nothing of a manuscript the door did not name.
        for (const QString &other : {QStringLiteral("WG2024030001"), QStringLiteral("秘密标题|")})
            QVERIFY2(!(all + QLatin1Char('|')).contains(other), qPrintable(other + QStringLiteral(" in ") + all));
        QVERIFY2(unread_.isEmpty(), qPrintable(unread_.join(',')));
    }

    // A list opens its single or batch dialog for its own ticks or current
    // row only: an empty tab opens nothing.
    void lists_open_dialogs_for_their_own_rows_only()
    {
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        QStringList opened;
        // The opener holds a reference to a local list, so it must not outlive this test. `init()`
        // registers the real windows again before the next one runs.
        WindowOpeners::add(door::文章代写安排, [&opened](QWidget *, const QVariantMap &args) {
            opened << door::文章代写安排 + QLatin1Char(':') + ArticleArgs::from(args).number;
        });
        WindowOpeners::add(door::批量代写安排, [&opened](QWidget *, const QVariantMap &args) {
            opened << door::批量代写安排 + QLatin1Char(':') + ArticlesArgs::from(args).numbers.join(QLatin1Char(','));
        });
        ListWindow *list = open_list(QStringLiteral("代写管理"));
        QVERIFY(list);
        list->tab_bar()->setCurrentIndex(1); // 在写稿件: no manuscript here
        // Makes sure the tab really is empty. With a row in it, the refusal below would prove
        // nothing about rows borrowed from another tab.
        QCOMPARE(list->model()->data_row_count(), 0);

        QVERIFY(!list->open_single_or_batch(QStringLiteral("文章代写安排"), QStringLiteral("批量代写安排")));
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(',')));
        // Exactly one message, the list's own hint that nothing is selected.
        QCOMPARE(Dialogs::shown_texts(), QStringList{list->config().messages.no_selection});

        // Its own row still opens the single dialog.
        list->tab_bar()->setCurrentIndex(0); // 待写稿件
        // The single row is the seeded WG2024030001. Made current without a tick, it must lead to
        // the single dialog and not to the batch one, which the comparison of `opened` confirms.
        QCOMPARE(list->model()->data_row_count(), 1);
        list->grid()->setCurrentIndex(list->model()->index(0, 2));
        QVERIFY(list->open_single_or_batch(door::文章代写安排, door::批量代写安排));
        QCOMPARE(opened, QStringList{QStringLiteral("文章代写安排:WG2024030001")});
        QVERIFY2(unread_.isEmpty(), qPrintable(unread_.join(',')));
    }

    // A list's command hands the door the list's own current row.
    void lists_pass_their_own_row_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("status");  // of the row, and the tab that shows it
        // Either kind of control fits in one column because the test looks for a button of that
        // objectName first and then for a menu item of that text.
        QTest::addColumn<QString>("control"); // button objectName or menu item text
        QTest::addColumn<QString>("target");
        const QString review = QStringLiteral("审稿管理");
        const QString waiting = QStringLiteral("待审稿件");
        const QString statement = QStringLiteral("文稿经费收支明细");
        const QString waybill = QStringLiteral("打印快递单");
        QTest::newRow("审稿管理 文稿信息修改")
            << review << waiting << QStringLiteral("按钮_文稿信息修改") << QStringLiteral("文稿信息修改");
        QTest::newRow("审稿管理 经费明细")
            << review << waiting << QStringLiteral("按钮_查看当前文稿经费明细") << statement;
        QTest::newRow("审稿管理 生成核对信息")
            << review << waiting << QStringLiteral("生成核对信息") << QStringLiteral("生成核对信息");
        QTest::newRow("出刊管理 打印快递单")
            << QStringLiteral("出刊管理") << QStringLiteral("待寄刊稿件") << waybill << waybill;
        QTest::newRow("文稿总览 经费明细")
            << QStringLiteral("文稿总览") << waiting << QStringLiteral("超级按钮_文稿经费明细") << statement;
        QTest::newRow("文稿总览 打印快递单") << QStringLiteral("文稿总览") << waiting << waybill << waybill;
    }
    void lists_pass_their_own_row()
    {
        QFETCH(QString, list);
        QFETCH(QString, status);
        QFETCH(QString, control);
        QFETCH(QString, target);
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        // Not one of the seeded numbers, so a list that passed on some other manuscript could not
        // match by chance.
        const QString own = QStringLiteral("WG2024030003");
        QStringList opened;
        WindowOpeners::add(target,
                           [&opened](QWidget *, const QVariantMap &args) { opened << ArticleArgs::from(args).number; });
        ListWindow *w = nullptr;
        QVERIFY(open_on_own_row(list, status, own, &w) >= 0);

        if (auto *b = w->findChild<QAbstractButton *>(control)) {
            b->click();
        } else {
            // Searches the top level of the list's menu only; an item inside a submenu would not
            // be found and would fail the check below.
            QAction *item = nullptr;
            for (QAction *a : w->menu()->actions())
                if (a->text() == control)
                    item = a;
            QVERIFY2(item, qPrintable(control));
            item->trigger();
        }
        // Removed before the comparisons, since a failing one returns at once and would leave the
        // extra manuscript for later tests.
        exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {own});
        QCOMPARE(opened, QStringList{own});
        QVERIFY2(unread_.isEmpty(), qPrintable(unread_.join(',')));
    }

    // The money buttons of the lists hand the finance registration its
    // manuscripts and money kind through its door, and nothing it does not read.
    void money_buttons_hand_the_registration_its_input_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        // 0 goes with the receipt buttons, 1 with 按钮_版费支出登记. A plain int, because that is how the
        // door's arguments carry the kind.
        QTest::addColumn<int>("kind");
        const QString receipt = QStringLiteral("按钮_收款登记");
        QTest::newRow("新稿件管理") << QStringLiteral("新稿件管理") << QStringLiteral("新稿件") << receipt << 0;
        QTest::newRow("代写管理") << QStringLiteral("代写管理") << QStringLiteral("待写稿件") << receipt << 0;
        QTest::newRow("审稿管理") << QStringLiteral("审稿管理") << QStringLiteral("待审稿件") << receipt << 0;
        QTest::newRow("审稿管理 版费") << QStringLiteral("审稿管理") << QStringLiteral("待审稿件")
                                       << QStringLiteral("按钮_版费支出登记") << 1;
        QTest::newRow("出刊管理") << QStringLiteral("出刊管理") << QStringLiteral("待出刊稿件") << receipt << 0;
        QTest::newRow("文稿总览") << QStringLiteral("文稿总览") << QStringLiteral("待审稿件")
                                  << QStringLiteral("超级按钮_收款登记") << 0;
    }
    void money_buttons_hand_the_registration_its_input()
    {
        QFETCH(QString, list);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(int, kind);
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"), {});
        const QString own = QStringLiteral("WG2024030004");
        QList<MoneyRegistrationArgs> booked;
        WindowOpeners::add(door::财务登记, [&booked](QWidget *, const QVariantMap &args) {
            booked << MoneyRegistrationArgs::from(args);
        });
        ListWindow *w = nullptr;
        const int row = open_on_own_row(list, status, own, &w);
        QVERIFY(row >= 0);
        // The row is current already; the tick makes it the list's marked selection as well, so
        // both ways of choosing name the same manuscript.
        w->model()->set_ticked(row, true);
        auto *b = w->findChild<QAbstractButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
        exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {own});
        // Checked before `first()`, which must not be called on an empty list; a failing
        // `QCOMPARE` leaves the test here.
        QCOMPARE(booked.size(), 1);
        QCOMPARE(booked.first().numbers, QStringList{own});
        QCOMPARE(booked.first().kind, kind);
        QVERIFY2(unread_.isEmpty(), qPrintable(unread_.join(',')));
    }

    // The strictest test: the staff member with every right still does not
    // get the profit statistics by its picture button, nor the journal import
    // from the journal browser.
    void former_open_doors_stay_shut()
    {
        sign_in(kStaffNumber, kStaffName, UserRights::column_names());
        ModalCloser closer;
        main_->findChild<QAbstractButton *>(QStringLiteral("图形按钮_统计分析"))->click();
        QVERIFY(
            knock({QStringLiteral("按钮"), QStringLiteral("期刊查看管理"), QStringLiteral("超级按钮_从EXCEL导入")}));
        // The order follows the two doors. 期刊查看管理 is missing from the list, which shows that the
        // journal browser itself opened and just its import button was refused.
        QCOMPARE(refused_, (QStringList{kProfit, QStringLiteral("从EXCEL表格导入期刊信息")}));
        QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("只有管理员有权操作此功能！"),
                                                      QStringLiteral("只有管理员admin具有此操作权限！")}));
    }

    // Signs in one staff member and visits each place that could show a masked value, each in its
    // own block so that its window is destroyed before the next is built. Where a place also takes
    // a field name as input, the function behind it is called directly, because leaving a field
    // out of a combo does not stop a request that names it.
    void masked_figures_show_nowhere()
    {
        // 期刊级别 belongs to the journals and is checked on the journal card; the other five are
        // manuscript columns and return in `names`.
        const QString hidden = QStringLiteral("[作者姓名],[推荐人],[文章标题],[应收款合计],[文章利润],[期刊级别]");
        // The rights open the windows concerned but leave out 查看出手价, so the payables are masked on
        // top of his hidden list.
        sign_in(kStaffNumber, kStaffName,
                {QStringLiteral("代写管理"), QStringLiteral("出刊管理"), QStringLiteral("财务管理"),
                 QStringLiteral("期刊管理")},
                hidden);
        const QSqlDatabase db = SharedDatabase::db();
        // Hidden values, and the payables: 应交款合计, 应交版面费, 应交代写费,
        // 支出合计 (= the paid-out row) and the profit.
        const QStringList values = {QStringLiteral("张三"),   QStringLiteral("推荐甲"),     QStringLiteral("秘密标题"),
                                    QStringLiteral("1200.5"), QStringLiteral("678.75"),     QStringLiteral("345.25"),
                                    QStringLiteral("333.5"),  QStringLiteral("433.5"),      QStringLiteral("566.5"),
                                    QStringLiteral("521.75"), QStringLiteral("国家级核心X")};
        // The order matters to the import check, which splits the list at 文章利润. The four names
        // before it are hidden columns he may still enter himself; from 文章利润 on, five names must
        // not be offered.
        const QStringList names = {
            QStringLiteral("作者姓名"),   QStringLiteral("推荐人"),     QStringLiteral("文章标题"),
            QStringLiteral("应收款合计"), QStringLiteral("文章利润"),   QStringLiteral("应交款合计"),
            QStringLiteral("应交版面费"), QStringLiteral("应交代写费"), QStringLiteral("支出合计")};
        // The one decision behind every place below.
        for (const QString &n : names)
            QVERIFY2(is_column_masked(n), qPrintable(n));
        // The counter-check: a column that is neither hidden nor a payable stays visible, so
        // masking everything would fail.
        QVERIFY(!is_column_masked(QStringLiteral("实收款合计")));

        { // the money statement
            StatementWindow w(QStringLiteral("WG2024030001"));
            shot(&w, QStringLiteral("statement"));
            QVERIFY2(leaks(shown_texts(&w), values).isEmpty(), qPrintable(leaks(shown_texts(&w), values).join('\n')));
            QVERIFY(shown_texts(&w).contains(QStringLiteral("1000"))); // the receipt stays
        }
        { // the detail view
            const Fetched<ArticleDetail> loaded = load_article_detail(db, QStringLiteral("WG2024030001"), app_state());
            QVERIFY(loaded.has_value());
            const ArticleDetail d = *loaded;
            QVERIFY2(leaks(d.texts.values(), values).isEmpty(), qPrintable(leaks(d.texts.values(), values).join('\n')));
            // The masks differ: four stars for a payable, three for 文章利润, which is on his hidden
            // list. A change to either text shows up here.
            QCOMPARE(d.texts.value(QStringLiteral("编辑框_应交版面费")), QStringLiteral("****"));
            QCOMPARE(d.texts.value(QStringLiteral("编辑框_文章利润")), QStringLiteral("***"));
            // The window is checked apart from the loaded data, as it could show a value that did
            // not come through `texts`.
            ArticleDetailWindow w(nullptr, QStringLiteral("WG2024030001"));
            shot(&w, QStringLiteral("detail"));
            QVERIFY2(leaks(shown_texts(&w), values).isEmpty(), qPrintable(leaks(shown_texts(&w), values).join('\n')));
        }
        { // the journal card
            JournalCardWindow w(QStringLiteral("QK0001"));
            shot(&w, QStringLiteral("card"));
            QVERIFY2(leaks(shown_texts(&w), values).isEmpty(), qPrintable(leaks(shown_texts(&w), values).join('\n')));
            QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_期刊级别"))->text(), QStringLiteral("***"));
        }
        { // the unsettled picker: grid and every combo
            UnsettledPicker w(UnsettledPicker::Single, true);
            QVERIFY(w.ready());
            // Stricter than the statement: the column names must be absent too, from headers and
            // combos alike, so that a masked column cannot be picked for searching or sorting.
            QVERIFY2(leaks(shown_texts(&w), values + names).isEmpty(),
                     qPrintable(leaks(shown_texts(&w), values + names).join('\n')));
            ListModel model;
            UnsettledQuery q;
            q.mode = SearchMode::Keyword;
            // The word would match the seeded 推荐甲. Were the search allowed, the rows it finds
            // would reveal the hidden value without showing it, so the loader has to refuse the
            // field.
            q.keywords << KeywordTerm{QStringLiteral("推荐人"), QStringLiteral("推荐")};
            Outcome loaded = load_unsettled_tab(db, q, &model);
            QVERIFY(!loaded.ok);
            QCOMPARE(loaded.message, kFieldNotAllowed);
            q.mode = SearchMode::None;
            // Sorting gives away the ranking of hidden amounts, so it is refused like the search.
            // The mode is reset first, so this refusal can come from the sort field alone.
            q.sort_field = QStringLiteral("应收款合计");
            loaded = load_unsettled_tab(db, q, &model);
            QVERIFY(!loaded.ok);
            QCOMPARE(loaded.message, kFieldNotAllowed);
        }
        { // the article picker of the task editor
            ArticlePicker w;
            QVERIFY2(leaks(shown_texts(&w), values + names).isEmpty(),
                     qPrintable(leaks(shown_texts(&w), values + names).join('\n')));
            ListModel model;
            PickerQuery q;
            q.sort_field = QStringLiteral("作者姓名");
            const Outcome refused = load_picker_rows(db, q, &model);
            QVERIFY(!refused);
            QCOMPARE(refused.message, kFieldNotAllowed);
            q.sort_field = QStringLiteral("文章编号");
            QVERIFY(load_picker_rows(db, q, &model));
            // -1 means that the column is not in the model at all, rather than loaded and then
            // hidden in the grid.
            QCOMPARE(model.column_of(QStringLiteral("作者姓名")), -1);
        }
        { // the import's receiving fields
            SheetImportWindow w(ImportTarget::Articles);
            // The field list is filled by this button, so it is pressed before the entries are
            // read.
            w.findChild<QAbstractButton *>(QStringLiteral("按钮_读入接收字段"))->click();
            const QStringList offered = items_of(&w, QStringLiteral("列表框_可接收字段"));
            // What the record editor lets the user change: never the figures the bookings keep.
            QVERIFY(!offered.contains(QStringLiteral("实收款合计")));
            QVERIFY(offered.contains(QStringLiteral("文章编号")));
            // Each row is a new manuscript, his own entry: his hidden columns
            // are offered, the payables he may not enter are not.
            const QStringList payables = names.mid(names.indexOf(QStringLiteral("文章利润")));
            QVERIFY2(leaks(offered, payables).isEmpty(), qPrintable(leaks(offered, payables).join('\n')));
            for (const QString &own : names.first(names.indexOf(QStringLiteral("文章利润"))))
                QVERIFY2(offered.contains(own), qPrintable(own));
        }
        { // the custom export: columns and the keyword field
            CustomExportWindow w(ExportTarget::Articles);
            const QStringList offered =
                items_of(&w, QStringLiteral("列表框_数据表字段")) + items_of(&w, QStringLiteral("组合框_查询字段"));
            // An empty list would pass the leak check without proving anything.
            QVERIFY(!offered.isEmpty());
            QVERIFY2(leaks(offered, names).isEmpty(), qPrintable(leaks(offered, names).join('\n')));
            CustomExportRequest r;
            r.target = ExportTarget::Articles;
            // The one exported column is permitted, so the refusal has to come from the keyword
            // field. Otherwise, searching for 1200.5 would confirm a hidden amount by returning
            // the row.
            r.items = {QStringLiteral("[文章信息表].[文章编号]")};
            r.keyword_on = true;
            r.field = QStringLiteral("应收款合计");
            r.keyword = QStringLiteral("1200.5");
            const CustomExportQuery q = build_custom_export_query(r, app_state());
            QVERIFY(!q.ok);
            QCOMPARE(q.message, kFieldNotAllowed);
        }
        { // the statistics: a masked group is refused, a masked sum left out
            StatisticsRequest r;
            r.kind = StatisticsKind::Profit;
            r.dimension = 0; // 推荐人
            StatisticsResult s = run_statistics(db, r);
            QVERIFY(!s.ok);
            QCOMPARE(s.message, kFieldNotAllowed);
            // Grouping by receiver is allowed, but the profit is masked: the finished manuscript
            // is counted, giving 1, while the sum stays 0.0 and not 521.75. `amounts_masked` tells
            // the caller that this zero is no real total.
            r.dimension = 1; // 收稿人
            s = run_statistics(db, r);
            QVERIFY(s.ok);
            QVERIFY(s.amounts_masked);
            QCOMPARE(s.total_count, 1);
            QCOMPARE(s.total_amount, 0.0);
            QVERIFY(!pie_slice_caption(r.kind, s.rows.value(0), true).contains(QStringLiteral("521.75")));
        }
        { // the text copied for the writer
            const Fetched<QString> info = ghost_writing_info(db, QStringLiteral("WG2024030001"));
            QVERIFY(info.ok());
            QVERIFY(leaks({*info}, values).isEmpty());
            // The line stays in the copied text with stars in place of the title; it is not
            // dropped.
            QVERIFY(info->contains(QStringLiteral("文章标题：***")));
        }
        { // the batch field dialog offers what the record editor lets him change
            BatchFieldWindow w(nullptr, {QStringLiteral("WG2024030001")});
            const QStringList offered = items_of(&w, QStringLiteral("组合框_字段名称"));
            QVERIFY(offered.contains(QStringLiteral("处理情况")));
            // 收稿人 is not masked for him, yet it must not be offered either, so it is added to the
            // forbidden names for this check.
            QVERIFY2(leaks(offered, names + QStringList{QStringLiteral("收稿人")}).isEmpty(),
                     qPrintable(offered.join(',')));
            // Here the column is permitted and the value is at fault: a status that is not known
            // is refused with its own message. The last call of this block repeats it with a known
            // status and must succeed.
            BatchFieldValue v = prepare_batch_field(db, QStringLiteral("处理情况"), QStringLiteral("已撤退稿件"), 1);
            QVERIFY(!v.ok);
            QCOMPARE(v.message, status_change_texts::kUnknownStatus);
            // Called directly, past the combo: one column that is merely not editable and one that
            // is masked. Both get the same answer, so the message does not tell which of the two
            // reasons applies.
            for (const QString &c : {QStringLiteral("收稿人"), QStringLiteral("应交版面费")}) {
                v = prepare_batch_field(db, c, QStringLiteral("1"), 1);
                QVERIFY(!v.ok);
                QCOMPARE(v.message, status_change_texts::kUnknownColumn);
            }
            QVERIFY(prepare_batch_field(db, QStringLiteral("处理情况"), QStringLiteral("待审稿件"), 1).ok);
        }
    }
};

// Supplies `main()` with a QApplication, which the windows need. The moc output is included below
// it because the `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_MAIN(TestDoors)
#include "test_doors.moc"
