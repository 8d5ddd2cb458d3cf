// Every window the program registers opens and closes on a small database,
// for the administrator and for a staff member, through its door with what
// its callers pass (and reads all of it); every window that some other
// window asks for by title is one the program registers.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/schema.h"
#include "tests/app/app_fixture.h"
#include "tests/app/door_table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QWidget>

using namespace manudesk;

namespace {

// What makes a window hard to use on the screen it opened on: larger than
// the screen, a box narrower than its content needs, a key column that cuts
// its key.
QStringList layout_problems(QWidget *w)
{
    QStringList out;
    const QString name = w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
    const QRect avail = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    if (frame.width() > avail.width() || frame.height() > avail.height()) {
        out << QStringLiteral("%1: %2x%3 larger than the screen").arg(name).arg(frame.width()).arg(frame.height());
        if (qEnvironmentVariableIsSet("MANUDESK_DEBUG_SIZES"))
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->isVisible() && (c->minimumSizeHint().width() > 400 || c->minimumSizeHint().height() > 300))
                    qDebug() << c->metaObject()->className() << c->objectName() << c->minimumSizeHint()
                             << c->minimumSize() << c->parentWidget()->objectName();
    }
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (!c->isVisible() || c->window() != w)
            continue;
        // Qt's own dialogs (print preview) are Qt's business.
        const QString cls = QString::fromLatin1(c->metaObject()->className());
        if (!cls.startsWith(QLatin1Char('Q')) && !cls.startsWith(QStringLiteral("manudesk::")))
            continue;
        const bool edit = qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c->parentWidget())
                       && !qobject_cast<QAbstractSpinBox *>(c->parentWidget());
        if (!edit && !qobject_cast<QAbstractSpinBox *>(c) && !qobject_cast<QComboBox *>(c))
            continue;
        int need = c->minimumSizeHint().width();
        // A typing box shows at least a few characters of what is typed.
        if (edit)
            need = qMax(need, c->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
        if (c->width() < need)
            out << QStringLiteral("%1: %2 (%3) %4 px < %5")
                       .arg(name, c->objectName(), QString::fromLatin1(c->metaObject()->className()))
                       .arg(c->width())
                       .arg(need);
    }
    for (QTableView *v : w->findChildren<QTableView *>()) {
        if (!v->isVisible() || !v->model() || v->window() != w)
            continue;
        // Keys give way to the amounts only where both cannot show whole.
        int keys_and_numbers = 0;
        for (int col = 0; col < v->model()->columnCount(); ++col) {
            if (v->isColumnHidden(col))
                continue;
            const QString key = typical_key_text(v->model()->headerData(col, Qt::Horizontal).toString());
            int need = key.isEmpty() ? 0 : column_width_for(v, key);
            for (int row = 0; row < v->model()->rowCount() && key.isEmpty(); ++row) {
                const QString text = v->model()->index(row, col).data().toString();
                bool number = false;
                text.toDouble(&number);
                if (number)
                    need = qMax(need, column_width_for(v, text));
            }
            keys_and_numbers += need;
        }
        if (keys_and_numbers > v->viewport()->width())
            continue;
        for (int col = 0; col < v->model()->columnCount(); ++col) {
            const QString header = v->model()->headerData(col, Qt::Horizontal).toString();
            const QString key = typical_key_text(header);
            if (key.isEmpty() || v->isColumnHidden(col) || v->columnWidth(col) == 0)
                continue;
            if (v->columnWidth(col) < column_width_for(v, key))
                out << QStringLiteral("%1: %2 column %3 is %4 px")
                           .arg(name, v->objectName(), header)
                           .arg(v->columnWidth(col));
        }
    }
    return out;
}

QStringList &found_problems()
{
    static QStringList problems;
    return problems;
}

// The window's layout problems, and the named grids whose columns do not
// all show without a horizontal scroll.
QStringList columns_out_of_view(QWidget *w, const QString &id, const QStringList &grids)
{
    QStringList out = layout_problems(w);
    QCoreApplication::processEvents();
    for (const QString &entry : grids) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        const QString through = entry.section(QLatin1Char(':'), 1);
        auto *grid = w->findChild<QTableView *>(name);
        if (!grid || !grid->model()) {
            out << QStringLiteral("%1: %2 missing").arg(id, name);
            continue;
        }
        // Every column, or those up to the one named after a colon ("grid:转账事由").
        int last = grid->model()->columnCount() - 1;
        if (!through.isEmpty())
            for (int c = 0; c <= last; ++c)
                if (grid->model()->headerData(c, Qt::Horizontal).toString() == through) {
                    last = c;
                    break;
                }
        const int end = last < 0 ? 0 : grid->columnViewportPosition(last) + grid->columnWidth(last);
        if (end > grid->viewport()->width())
            out << QStringLiteral("%1 %2: columns %3 px in %4 px")
                       .arg(id, name)
                       .arg(end)
                       .arg(grid->viewport()->width());
    }
    return out;
}

// Checks a modal window's layout (and keeps a picture of it) before the
// closer shuts it.
void check_modal(QWidget *w)
{
    found_problems() << layout_problems(w);
    const QString folder = qEnvironmentVariable("MANUDESK_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(QStringLiteral("%1/modal_%2.png").arg(folder, w->windowTitle()));
}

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
                 {QStringLiteral("WG202403%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("标题%1").arg(n),
                  QString::fromUtf8(status)});
    }
    exec_sql(db, "INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号]) VALUES ('WG2024030005YD01', 'WG2024030005')");
}

void sign_in(bool admin)
{
    if (admin)
        test_db::sign_in_admin();
    else
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"),
                            {test_db::kSeesAll, QStringLiteral("财务管理")});
}

// The work every door gets: a manuscript, two ticked ones, a journal.
DoorWork seeded_work()
{
    DoorWork work;
    work.article = QStringLiteral("WG2024030001");
    work.title = QStringLiteral("标题1");
    work.articles = {QStringLiteral("WG2024030001"), QStringLiteral("WG2024030002")};
    work.journal = QStringLiteral("QK0001");
    work.entry = QStringLiteral("ZZ2024030000001");
    work.detail = QStringLiteral("ZZ2024030000001MX001");
    work.modify = false; // the ledger editors open on a new entry
    return work;
}

// Keys a caller passed and no opener read, as "id: key".
QStringList &unread_args()
{
    static QStringList unread;
    return unread;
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
        apply_program_locale();
        apply_program_look();
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 800));
        Dialogs::set_test_mode(true);
        QVERIFY(test_db::open(dir_, "all.db", "pw"));
        seed(SharedDatabase::db());
        register_all_windows();
        WindowOpeners::on_unread_args = [](const QString &id, const QStringList &keys) {
            for (const QString &k : keys)
                unread_args() << id + QStringLiteral(": ") + k;
        };
    }

    void init() { unread_args().clear(); }

    // Every door opened below read every key its caller passed.
    void cleanup()
    {
        const QStringList unread = unread_args();
        unread_args().clear();
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QLatin1Char('\n'))));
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
        ModalCloser closer(check_modal);
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // Questions are answered "no"/"cancel" so nothing is written or deleted.
        for (int i = 0; i < 20; ++i)
            Dialogs::queue_answer(false);
        QVERIFY(WindowOpeners::open(id, &parent, door_args(id, seeded_work())));
        QCoreApplication::processEvents();
        if (admin) {
            save_shots(&parent, id);
            // At its default size on a 1280x800 screen.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &parent && w->isVisible())
                    found_problems() << layout_problems(w);
        }
        close_top_levels(&parent);
        Dialogs::set_test_mode(true);
        const QStringList problems = found_problems();
        found_problems().clear();
        if (admin)
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Closing the main window ends the program, whatever module windows are
    // open, also those their openers made without an owner.
    void closing_the_main_window_ends_the_program_data()
    {
        QTest::addColumn<QString>("id");
        for (const char *id : {"新稿件管理", "文稿总览", "财务管理", "代写管理", "审稿管理", "出刊管理", "期刊查看管理",
                               "作者管理", "代理管理", "写手管理", "上传文档浏览管理"})
            QTest::newRow(id) << QString::fromUtf8(id);
    }
    void closing_the_main_window_ends_the_program()
    {
        QFETCH(QString, id);
        sign_in(true);
        QVERIFY(WindowOpeners::has(id));
        auto *main = new MainWindow;
        main->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<MainWindow> alive(main);
        main->show();
        QVERIFY(WindowOpeners::open(id, main));
        QCoreApplication::processEvents();
        QWidget *opened = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible() && w->windowTitle() == id)
                opened = w;
        QVERIFY2(opened, qPrintable(id));
        // Opened over the main window, not at the screen's corner.
        QVERIFY(main->frameGeometry().contains(opened->frameGeometry().center())
                || opened->frameGeometry().contains(main->frameGeometry().center()));
        bool timed_out = false;
        QTimer::singleShot(0, main, [main] { main->close(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&timed_out] {
            timed_out = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        QApplication::exec();
        QVERIFY2(!timed_out, qPrintable(id + QStringLiteral(" kept the program running")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || w->windowTitle() != id, qPrintable(id));
        // The connection belongs to the main window: open it again.
        QVERIFY(test_db::open_shared(dir_.filePath("all.db")));
    }

    // Esc and the close button ask the same question; an opener that closes
    // asks before it takes an editor with unsaved edits with it.
    void editors_ask_before_they_go()
    {
        sign_in(true);
        QWidget browser;
        browser.setWindowTitle(QStringLiteral("期刊查看管理"));
        browser.resize(600, 400);
        browser.show();
        // An existing journal opens non-modal; 修改 starts an edit.
        QVERIFY(
            WindowOpeners::open(door::期刊信息编辑窗, &browser, JournalEditorArgs{false, QStringLiteral("QK0001")}));
        QCoreApplication::processEvents();
        auto *editor = browser.findChild<EditorDialog *>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->isModal());
        editor->findChild<QPushButton *>(QStringLiteral("按钮_修改"))->click();
        QVERIFY(editor->has_unsaved_edits());
        Dialogs::clear_shown();
        // Esc: "no" keeps it.
        Dialogs::queue_answer(false);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QCOMPARE(Dialogs::shown().size(), 1);
        // The close button: the same question.
        Dialogs::queue_answer(false);
        QVERIFY(!editor->close());
        QVERIFY(editor->isVisible());
        QCOMPARE(Dialogs::shown().size(), 2);
        QCOMPARE(Dialogs::shown().at(0).text, Dialogs::shown().at(1).text);
        // The browser closing: asked again, and "no" keeps both.
        Dialogs::queue_answer(false);
        QVERIFY(!browser.close());
        QVERIFY(browser.isVisible());
        QVERIFY(editor->isVisible());
        QCOMPARE(Dialogs::shown().size(), 3);
        // "yes" lets both go.
        Dialogs::queue_answer(true);
        QVERIFY(browser.close());
        QVERIFY(!editor->isVisible());
    }

    // The profit statistics with all three charts still fit the screen and
    // show their grid's last column; 出刊管理 and 文稿总览 re-query when the
    // sort changes.
    void crowded_windows_fit()
    {
        sign_in(true);
        QWidget parent;
        parent.show();
        const QString stats = QStringLiteral("数据统计分析--只统计标注为“已完结稿件”的记录");
        QVERIFY(WindowOpeners::open(stats, &parent));
        QCoreApplication::processEvents();
        QWidget *w = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->windowTitle() == stats)
                w = t;
        QVERIFY(w);
        for (const char *name : {"选择框_饼状图", "选择框_显示曲线图"}) {
            auto *box = w->findChild<QAbstractButton *>(QString::fromUtf8(name));
            QVERIFY(box);
            box->click();
        }
        QCoreApplication::processEvents();
        QVERIFY2(layout_problems(w).isEmpty(), qPrintable(layout_problems(w).join(QLatin1Char('\n'))));
        QVERIFY(w->minimumSizeHint().height() <= w->screen()->availableGeometry().height());
        auto *grid = w->findChild<QTableView *>(QStringLiteral("高级表格1"));
        QVERIFY(grid);
        const int last = grid->model()->columnCount() - 1;
        QVERIFY(last >= 0);
        QVERIFY(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width());
        close_top_levels(&parent);

        for (const QString &id : {QStringLiteral("出刊管理"), QStringLiteral("文稿总览")}) {
            QVERIFY(WindowOpeners::open(id, &parent));
            QCoreApplication::processEvents();
            ListWindow *list = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->windowTitle() == id)
                    list = t->findChild<ListWindow *>() ? t->findChild<ListWindow *>() : qobject_cast<ListWindow *>(t);
            QVERIFY2(list, qPrintable(id));
            QVERIFY2(list->config().sort_change_requeries, qPrintable(id));
            close_top_levels(&parent);
        }
    }

    // On a 1280x800 screen these grids show every column (the ledger grids
    // at least up to their amounts and 转账事由) without a horizontal scroll,
    // also with long texts in the rows; and each window fits the screen.
    void money_columns_in_view_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("grids");
        QTest::newRow("财务管理") << QStringLiteral(
            "财务管理") << QStringList{QStringLiteral("高级表格_总账:支出"), QStringLiteral("高级表格_明细:转账事由")};
        QTest::newRow("寄刊登记") << QStringLiteral("寄刊登记") << QStringList{QStringLiteral("高级表格1")};
        QTest::newRow("写手管理") << QStringLiteral("写手管理") << QStringList{QStringLiteral("高级表格1")};
        QTest::newRow("期刊收录平台") << QStringLiteral("期刊收录平台") << QStringList{QStringLiteral("高级表格1")};
    }
    void money_columns_in_view()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, grids);
        sign_in(true);
        const QSqlDatabase db = SharedDatabase::db();
        const QString long_text = QStringLiteral("一段很长很长的转账事由说明文字，足以撑满半个屏幕的宽度还要多一些");
        exec_sql(db, "DELETE FROM [文稿财务明细表]");
        exec_sql(db, "DELETE FROM [财务总账收支表]");
        exec_sql(
            db,
            "INSERT INTO [财务总账收支表] ([总账编号], [收入], [支出], [账务责任人], [对方联系人], [摘要], [发生时间]) "
            "VALUES ('ZZ2024030000001', 123456.75, 0, 'admin-admin', ?, ?, '2024-03-05 00:00:00')",
            {long_text, long_text});
        exec_sql(db,
                 "INSERT INTO [文稿财务明细表] ([明细编号], [总账编号], [文章编号], [收入], [支出], [转账事由]) "
                 "VALUES ('ZZ2024030000001MX001', 'ZZ2024030000001', 'WG2024030001', 123456.75, 0, ?)",
                 {long_text});
        exec_sql(
            db,
            "INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号], [寄刊人], [邮递单位], [邮件编号], [寄刊数量], [收件人]) "
            "VALUES ('WG2024030001YD01', 'WG2024030001', 'admin', ?, 'SF1234567890123', 2, '张三')",
            {long_text});
        exec_sql(db,
                 "INSERT INTO [合作期刊收录平台表] ([期刊编号], [平台名称], [收录网址], [备注说明]) "
                 "VALUES ('QK0001', '中国知网', 'https://example.org/a/very/long/address/of/the/journal', ?)",
                 {long_text});
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        ModalCloser closer([&](QWidget *w) { found_problems() << columns_out_of_view(w, id, grids); });
        for (int i = 0; i < 20; ++i)
            Dialogs::queue_answer(false);
        QVERIFY(WindowOpeners::open(id, &parent, door_args(id, seeded_work())));
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &parent && w->isVisible())
                found_problems() << columns_out_of_view(w, id, grids);
        close_top_levels(&parent);
        Dialogs::set_test_mode(true);
        const QStringList problems = found_problems();
        found_problems().clear();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The small pieces every window shares.
    void shared_widgets()
    {
        // Picking the date the picker shows fills the empty box.
        DateBox box(QStringLiteral("编辑框_测试"), QStringLiteral("日期框_测试"));
        QVERIFY(box.text().isEmpty());
        emit box.picker()->calendarWidget()->clicked(box.picker()->date());
        QCOMPARE(box.text(), format_date_text(box.picker()->date().startOfDay(), true));
        box.set_text(QString());
        QCOMPARE(box.shown_text(), format_date_text(box.picker()->date().startOfDay(), true));
        // Calendars speak Chinese.
        QCOMPARE(box.picker()->calendarWidget()->locale().language(), QLocale::Chinese);

        // A pick list shows its box's value, never a default of its own.
        {
            QLineEdit value;
            QComboBox pick;
            pick.addItems({QStringLiteral("审稿通过"), QStringLiteral("审稿不过")});
            pair_pick_list(&pick, &value);
            QCOMPARE(pick.currentIndex(), -1);
            value.setText(QStringLiteral("审稿不过"));
            QCOMPARE(pick.currentText(), QStringLiteral("审稿不过"));
            pick.setCurrentIndex(0);
            emit pick.activated(0);
            QCOMPARE(value.text(), QStringLiteral("审稿通过"));
        }

        // Typing into a box with suggestions: the list shows and the typed
        // text stays in the box.
        QWidget form;
        auto *edit = new QLineEdit(&form);
        auto *suggest = new SuggestionCombo(
            QStringLiteral("组合框_测试"), edit,
            [](const QString &typed) {
                return QStringList{typed + QStringLiteral("号"), typed + QStringLiteral("路")};
            },
            &form);
        auto *l = new QHBoxLayout(&form);
        l->addWidget(edit);
        l->addWidget(suggest);
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("298"));
        QCOMPARE(edit->text(), QStringLiteral("298"));
        QVERIFY(suggest->completer_of_box()->popup()->isVisible());
        QCOMPARE(suggest->count(), 2);
        QCOMPARE(suggest->itemText(0), QStringLiteral("298号"));
        QVERIFY(suggest->width() >= suggest->minimumSizeHint().width());
    }

    // A refill combo refills on every drop-down and keeps what it shows;
    // picking writes its buddy box and hands the box the keyboard.
    void refill_combo_keeps_typed_text()
    {
        QWidget form;
        auto *l = new QHBoxLayout(&form);
        auto *box = make_edit(QStringLiteral("编辑框_测试"), &form);
        auto *city = new RefillCombo(QStringLiteral("组合框_测试"), &form);
        city->setEditable(true);
        int asked = 0;
        QStringList items{QStringLiteral("北京"), QStringLiteral("上海")};
        city->set_source([&]() -> std::optional<QStringList> {
            ++asked;
            if (items.isEmpty())
                return std::nullopt;
            return items;
        });
        l->addWidget(box);
        l->addWidget(city);
        form.show();
        QApplication::setActiveWindow(&form);

        city->setEditText(QStringLiteral("北京西"));
        city->showPopup();
        city->hidePopup();
        QCOMPARE(asked, 1);
        QCOMPARE(city->count(), 2);
        QCOMPARE(city->currentText(), QStringLiteral("北京西"));
        // A shown item stays chosen across a refill.
        items = {QStringLiteral("天津"), QStringLiteral("上海")};
        city->setEditable(false);
        city->setCurrentIndex(1);
        QSignalSpy changed(city, &QComboBox::currentIndexChanged);
        city->showPopup();
        city->hidePopup();
        QCOMPARE(city->itemText(0), QStringLiteral("天津"));
        QCOMPARE(city->currentText(), QStringLiteral("上海"));
        QCOMPARE(changed.count(), 0);
        // A source that answers nothing leaves the list as it was.
        items.clear();
        city->showPopup();
        city->hidePopup();
        QCOMPARE(asked, 3);
        QCOMPARE(city->count(), 2);

        city->set_buddy(box);
        city->setFocus();
        emit city->textActivated(QStringLiteral("天津"));
        QCOMPARE(box->text(), QStringLiteral("天津"));
        QTRY_COMPARE(QApplication::focusWidget(), box);
    }

    // A date box beside its picker: the picker starts at the box's date, and
    // picking the date it already shows fills a cleared box.
    void date_field_fills_from_picker()
    {
        QWidget form;
        auto *box = make_edit(QStringLiteral("编辑框_日期"), &form);
        box->setText(QStringLiteral("2024-3-5"));
        QDateEdit *picker = make_date_picker(box, QStringLiteral("日期框_日期"), &form);
        QCOMPARE(picker->date(), QDate(2024, 3, 5));
        QCOMPARE(picker->objectName(), QStringLiteral("日期框_日期"));
        box->clear();
        emit picker->calendarWidget()->clicked(picker->date());
        QCOMPARE(box->text(), format_date_text(QDate(2024, 3, 5).startOfDay(), true));
        // A date the program sets leaves the box alone.
        box->setText(QStringLiteral("2024-3-5"));
        picker->setDate(QDate(2025, 1, 1));
        QCOMPARE(box->text(), QStringLiteral("2024-3-5"));
        QVERIFY(box->minimumWidth() >= date_box_min_width(box));
    }

    // However a box's suggestions are offered, the keyboard stays in the box.
    void suggestion_field_keeps_focus_in_box()
    {
        QWidget form;
        auto *l = new QHBoxLayout(&form);
        auto *field = new SuggestField(QStringLiteral("编辑框_寄刊人"), QStringLiteral("组合框_寄刊人"), &form,
                                       {QStringLiteral("张三"), QStringLiteral("李四")});
        auto *address = make_edit(QStringLiteral("编辑框_收件地址"), &form);
        auto *suggest = new SuggestionCombo(
            QStringLiteral("组合框_地址提示"), address,
            [](const QString &typed) { return QStringList{typed + QStringLiteral("路")}; }, &form);
        l->addWidget(field);
        l->addWidget(address);
        l->addWidget(suggest);
        form.show();
        QApplication::setActiveWindow(&form);
        QCOMPARE(field->combo()->currentIndex(), -1);

        field->combo()->setFocus();
        emit field->combo()->textActivated(QStringLiteral("李四"));
        QCOMPARE(field->edit()->text(), QStringLiteral("李四"));
        QTRY_COMPARE(QApplication::focusWidget(), field->edit());

        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("12"));
        QVERIFY(suggest->completer_of_box()->popup()->isVisible());
        // Keys typed with the list open go on into the box.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8"));
        QCOMPARE(address->text(), QStringLiteral("128"));
        QCOMPARE(suggest->itemText(0), QStringLiteral("128路"));
        QCOMPARE(suggest->focusPolicy(), Qt::NoFocus);
        QVERIFY(address->hasFocus());
    }

    void money_edit_exactness_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("binary fraction") << 0.1 + 0.2 << QStringLiteral("0.3");
        QTest::newRow("300.3") << 300.29999999999995 << QStringLiteral("300.3");
        QTest::newRow("15 digits") << 123456789012.34567 << QStringLiteral("123456789012.346");
        // Shown to the 7 decimals within which two amounts are equal.
        QTest::newRow("negative") << -1.0 / 3.0 << QStringLiteral("-0.3333333");
    }

    // A stored amount reads back to the bit while its box is untouched; a
    // changed box reads what was typed.
    void money_edit_exactness()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        MoneyEdit box(QStringLiteral("编辑框_收入"));
        QCOMPARE(box.objectName(), QStringLiteral("编辑框_收入"));
        box.set_amount(stored);
        QCOMPARE(box.text(), shown);
        QVERIFY(box.amount() == stored);
        QVERIFY(box.minimumWidth() >= box.fontMetrics().horizontalAdvance(QStringLiteral("-000000000000.000")));
        box.setText(shown + QStringLiteral("1"));
        QCOMPARE(box.amount(), (shown + QStringLiteral("1")).toDouble());
        box.setText(shown);
        QVERIFY(box.amount() == stored);
        // Never set: the typed text.
        MoneyEdit fresh(QStringLiteral("编辑框_支出"));
        fresh.setText(shown);
        QCOMPARE(fresh.amount(), shown.toDouble());
    }

    // The named controls and a form bound to columns.
    void named_controls_and_record_form()
    {
        QDialog dialog;
        QPushButton *save = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), &dialog);
        QPushButton *quiet = make_button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), &dialog, false);
        QCOMPARE(save->objectName(), QStringLiteral("按钮_保存"));
        QCOMPARE(save->text(), QStringLiteral("保存"));
        QVERIFY(save->autoDefault());
        QVERIFY(!quiet->autoDefault());
        QVERIFY(make_read_only_edit(QStringLiteral("编辑框_编号"), &dialog)->isReadOnly());
        QCOMPARE(make_label(QStringLiteral("标签1"), QStringLiteral("说明"), &dialog)->text(), QStringLiteral("说明"));

        RecordForm form({{QStringLiteral("开户行"), QStringLiteral("编辑框_开户行"), QStringLiteral("开户行：")},
                         {QStringLiteral("账号"), QStringLiteral("编辑框_账号"), QStringLiteral("账号：")},
                         {QStringLiteral("户名"), QStringLiteral("编辑框_户名"), QStringLiteral("户名：")}},
                        2, &dialog);
        const QVariantMap row{{QStringLiteral("开户行"), QStringLiteral("工行")},
                              {QStringLiteral("账号"), QStringLiteral("6222")},
                              {QStringLiteral("户名"), QStringLiteral("王五")}};
        form.set_values(row);
        QCOMPARE(form.values(), row);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("编辑框_账号")), form.edit(QStringLiteral("账号")));
        form.clear({QStringLiteral("户名")});
        QCOMPARE(form.values().value(QStringLiteral("户名")).toString(), QStringLiteral("王五"));
        QVERIFY(form.values().value(QStringLiteral("账号")).toString().isEmpty());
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

    // The program registers exactly the named doors, each once.
    void every_door_is_named_once()
    {
        QStringList named = door::all();
        named.sort();
        QCOMPARE(named.size(), QSet<QString>(named.begin(), named.end()).size());
        QCOMPARE(WindowOpeners::ids(), named);
    }

    // Each argument struct reads back what it writes, and its from() reads
    // exactly the keys its to_map() writes.
    void argument_structs_round_trip_data()
    {
        QTest::addColumn<QVariantMap>("written");
        QTest::addColumn<QVariantMap>("read_back");
        QTest::addColumn<QStringList>("keys_read");
        const auto row = [](const char *name, const auto &args) {
            begin_arg_reads();
            const auto back = std::decay_t<decltype(args)>::from(args.to_map());
            QStringList read = end_arg_reads();
            read.sort();
            QTest::newRow(name) << args.to_map() << back.to_map() << read;
        };
        const QString n = QStringLiteral("WG2024030001");
        const QStringList ns{n, QStringLiteral("WG2024030002")};
        row("ArticleArgs", ArticleArgs{n});
        row("TitledArticleArgs", TitledArticleArgs{n, QStringLiteral("标题1")});
        row("ArticlesArgs", ArticlesArgs{ns});
        row("MoneyRegistrationArgs", MoneyRegistrationArgs{ns, 2});
        row("EntryEditorArgs", EntryEditorArgs{true, QStringLiteral("ZZ1"), true});
        row("DetailEditorArgs", DetailEditorArgs{true, QStringLiteral("ZZ1"), QStringLiteral("ZZ1MX001")});
        row("JournalArgs", JournalArgs{QStringLiteral("QK0001")});
        row("JournalEditorArgs", JournalEditorArgs{false, QStringLiteral("QK0001")});
        row("ContactArgs", ContactArgs{QStringLiteral("20240001")});
        row("ContactEditorArgs", ContactEditorArgs{false, QStringLiteral("20240001")});
        row("QuotationEditorArgs", QuotationEditorArgs{false, QStringLiteral("QK0001"), 7});
        row("AuthorEditorArgs", AuthorEditorArgs{true, QString(), true, QStringLiteral("钱新")});
        row("AuthorPickerArgs", AuthorPickerArgs{QStringLiteral("钱新")});
        row("AgentEditorArgs", AgentEditorArgs{false, QStringLiteral("DL0001")});
    }
    void argument_structs_round_trip()
    {
        QFETCH(QVariantMap, written);
        QFETCH(QVariantMap, read_back);
        QFETCH(QStringList, keys_read);
        QCOMPARE(read_back, written);
        QCOMPARE(keys_read, written.keys());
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

    // A key the opener never reads fails here: a misspelt key, another
    // door's struct, or a flag the window takes from elsewhere.
    void a_key_no_opener_reads_is_reported()
    {
        const QString id = QStringLiteral("测试窗口");
        QString got;
        WindowOpeners::add(id, [&got](QWidget *, const QVariantMap &args) { got = ArticleArgs::from(args).number; });
        QVariantMap args = ArticleArgs{QStringLiteral("WG2024030001")}.to_map();
        QVERIFY(WindowOpeners::open(id, nullptr, args));
        QCOMPARE(got, QStringLiteral("WG2024030001"));
        QVERIFY(unread_args().isEmpty());
        args.insert(QStringLiteral("income"), true);
        QVERIFY(WindowOpeners::open(id, nullptr, args));
        QCOMPARE(unread_args(), QStringList{id + QStringLiteral(": income")});
        // A door nested in the opener keeps its own reads.
        unread_args().clear();
        const QString outer = QStringLiteral("测试外窗");
        WindowOpeners::add(outer, [id](QWidget *, const QVariantMap &) {
            WindowOpeners::open(id, nullptr, ArticleArgs{QStringLiteral("WG2024030002")});
        });
        QVERIFY(WindowOpeners::open(outer, nullptr, ArticleArgs{QStringLiteral("WG2024030001")}));
        QCOMPARE(unread_args(), QStringList{outer + QStringLiteral(": ") + door::key::文章编号});
        unread_args().clear();
        WindowOpeners::remove(id);
        WindowOpeners::remove(outer);
    }
};

int main(int argc, char *argv[])
{
    // Offscreen, the windows open on a 1280x800 screen: the smallest they
    // must fit.
    QTemporaryDir screen_dir;
    ui_driver::use_offscreen_screen(screen_dir, 1280, 800);
    QApplication app(argc, argv);
    TestAllWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_all_windows.moc"
