// On a 1440x900 screen, with rows holding the widest values a day's work
// meets (seven-digit amounts, long names), every window that shows a grid
// shows each number, date and key of the rows in view whole, and its 合计 row
// in view; locked boxes look locked.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/db.h"
#include "exchange/statistics_window.h"
#include "finance/commission.h"
#include "finance/commission_windows.h"
#include "finance/finance_widgets.h"
#include "manuscripts/article_editor_window.h"
#include "tests/app/app_fixture.h"
#include "tests/app/door_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {

// Fills one test database with wide values, opens windows through their door ids and measures what
// their grids and charts really draw. The measuring helpers return lists of problem texts instead
// of asserting, so one run names all the cut cells of a window at once. Windows that open modally
// are measured inside a ModalCloser callback, the others after the open call returns. The seeded
// rows are shared: the slots run in order of declaration, and what one changes in the database
// stays changed for those after it.
const QString kLongName = QStringLiteral("欧阳司马慕容");
// Goes into titles and notes, which must_be_whole lets a grid cut. Its job is to compete for width
// with the number, date and key columns beside it.
const QString kLongText = QStringLiteral("一段很长很长的说明文字，足以撑满半个屏幕的宽度还要多一些");

// The keys written here are the ones widest_work hands to the windows: QK0001 ties journal,
// contact, quote and account together, and WG2024120001 ties an article to its ledger details.
// Change a key here and there together, or windows open on records that do not exist.
void seed(const QSqlDatabase &db)
{
    exec_sql(db, "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别], [本级对作者价], [本级对代理价]) "
                 "VALUES ('QK0001', '中国现代教育装备与信息技术研究', '省级', 1234567.5, 1234567.5)");
    exec_sql(db,
             "INSERT INTO [期刊联系人信息表] ([联系人编号], [联系人姓名], [期刊编号], [联系手机1]) "
             "VALUES ('20240001', ?, 'QK0001', '13912345678')",
             {kLongName});
    exec_sql(db,
             "INSERT INTO [期刊联系人报价表] ([期刊编号], [联系人编号], [联系人姓名], [计价标准], [合作价格], "
             "[有关要求], [备注]) VALUES ('QK0001', '20240001', ?, '每版面', 1234567.89, ?, ?)",
             {kLongName, kLongText, kLongText});
    exec_sql(db,
             "INSERT INTO [期刊收款账户表] ([账户编号], [期刊编号], [户名], [账号], [开户单位], [开户地], [备注]) "
             "VALUES ('QK0001ZH01', 'QK0001', ?, '6222021234567890123', '中国工商银行股份有限公司北京分行', "
             "'北京', ?)",
             {kLongName, kLongText});
    exec_sql(db, "INSERT INTO [作者信息表] ([编号], [姓名], [操作员]) VALUES ('ZZ202400001', ?, 'admin')", {kLongName});
    exec_sql(db, "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', ?)", {kLongName});
    exec_sql(db, "INSERT INTO [员工信息表] ([编号], [姓名], [总览文稿], [财务管理]) VALUES ('YG0001', '王五', 1, 1)");
    // Picked by n % 5, so 110 articles give 22 of each status. n = 1 takes index 1, which makes
    // WG2024120001, the article most tests open, a 在写稿件; index 0 first comes at n = 5.
    const char *statuses[] = {"新稿件", "在写稿件", "待审稿件", "待寄刊稿件", "已寄刊稿件"};
    // More than a page (20 rows) of each status, every amount seven digits.
    for (int n = 1; n <= 110; ++n)
        exec_sql(db,
                 "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [推荐人], [合作类型], "
                 "[处理情况], [财务收入状态], [财务支出状态], [版费合计], [代写费合计], [应收款合计], [实收款合计], "
                 "[应交版面费], [实交版面费], [应交代写费], [实交代写费], [应交款合计], [支出合计], [文章利润], "
                 "[发表刊物], [安排刊期], [登记时间]) "
                 "VALUES (?, ?, ?, 'admin-admin', ?, '代写代发', ?, '未清账', '未清账', 1234567.89, 1234567.89, "
                 "2469135.78, 1234567.89, 1234567.89, 1234567.89, 1234567.89, 1234567.89, 2469135.78, "
                 "2469135.78, -1234567.89, '中国现代教育装备与信息技术研究', '2024年第12期', '2024-12-25 00:00:00')",
                 {QStringLiteral("WG2024120%1").arg(n, 3, 10, QLatin1Char('0')), kLongName, kLongText, kLongName,
                  QString::fromUtf8(statuses[n % 5])});
    // The 1999 date is what entry_editor_shows_the_entry looks for, so it has to stay far from the
    // present day.
    exec_sql(db,
             "INSERT INTO [财务总账收支表] ([总账编号], [账务责任人], [记账人], [对方联系人], [对方账户], [收入], "
             "[支出], [发生时间], [摘要]) VALUES ('ZZ2024120000001', 'admin-admin', 'admin', ?, "
             "'6222021234567890123', 0, 1234567.89, '1999-12-18 00:00:00', ?)",
             {kLongName, kLongText});
    exec_sql(db,
             "INSERT INTO [财务总账收支表] ([总账编号], [账务责任人], [记账人], [对方联系人], [收入], [支出], "
             "[发生时间], [摘要]) VALUES ('ZZ2024120000002', 'admin-admin', 'admin', ?, 1800, 0, "
             "'2024-12-18 00:00:00', ?)",
             {kLongName, kLongText});
    // Three details of 411522.63 add up to 1234567.89, the 支出 of the entry they belong to, so
    // entry and details agree.
    for (int n = 1; n <= 3; ++n)
        exec_sql(db,
                 "INSERT INTO [文稿财务明细表] ([总账编号], [明细编号], [文章编号], [收入], [支出], [转账事由]) "
                 "VALUES ('ZZ2024120000001', ?, 'WG2024120001', 0, 411522.63, ?)",
                 {QStringLiteral("ZZ2024120000001MX00%1").arg(n), kLongText});
}

// One set of keys serves all the doors: door_args takes from it what the door with a given id
// needs. Each key must exist in what seed wrote.
DoorWork widest_work()
{
    DoorWork work;
    work.article = QStringLiteral("WG2024120001");
    work.title = kLongText;
    work.articles = {QStringLiteral("WG2024120001"), QStringLiteral("WG2024120002")};
    work.journal = QStringLiteral("QK0001");
    work.entry = QStringLiteral("ZZ2024120000001");
    work.detail = QStringLiteral("ZZ2024120000001MX001");
    work.modify = true;
    return work;
}

// Width at which the grid's delegate draws `text` without eliding it.
int whole_width(const QTableView *v, const QModelIndex &i, const QString &text)
{
    // The model may give a cell its own font, and a bold one runs wider than the view's. Measuring
    // with the view's font alone would let a cut text pass.
    QFont font = v->font();
    if (const QVariant f = i.data(Qt::FontRole); f.isValid())
        font = f.value<QFont>();
    // Qt's item delegate leaves the focus frame margin plus one pixel on both sides of a text.
    // With a margin of 2 from the style, a text 70 px wide needs 70 + 2 * 3 = 76 px.
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    return QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
}

// What a reader must get whole: numbers, dates and keys.
bool must_be_whole(const QString &text, const QString &header)
{
    // Takes a date alone or with a time, seconds optional: 2024-12-25 and 2024-12-25 00:00:00
    // match, 2024年第12期 does not. The anchors keep a note that merely contains a date from counting
    // as one.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}( \\d{1,2}:\\d{1,2}(:\\d{1,2})?)?$"));
    bool number = false;
    text.toDouble(&number);
    return number || date.match(text).hasMatch() || !typical_key_text(header).isEmpty();
}

// Cells in view cut short, and a 合计 row out of view.
QStringList unreadable_cells(QTableView *v, const QString &where)
{
    QStringList out;
    QAbstractItemModel *m = v->model();
    // A view without a model, or one not visible such as on a tab page behind, has nothing on
    // screen to measure and yields no problems.
    if (!m || !v->isVisible())
        return out;
    const int vw = v->viewport()->width();
    const int vh = v->viewport()->height();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (v->isRowHidden(r))
            continue;
        const int y = v->rowViewportPosition(r);
        // The label may stand in the first or the second column. In a model of one column the
        // second index is invalid and its data empty, so the comparison is simply false.
        const bool totals = m->index(r, 0).data().toString() == QStringLiteral("合计")
                         || m->index(r, 1).data().toString() == QStringLiteral("合计");
        // The totals row must fit with its full height, and this comes before the skip below,
        // which would pass over a row scrolled right out. With a viewport of 600 px and rows of
        // 30, a totals row at 580 ends at 610 and is reported.
        if (totals && (y < 0 || y + v->rowHeight(r) > vh))
            out << QStringLiteral("%1 %2: 合计 row at %3 px in %4 px").arg(where, v->objectName()).arg(y).arg(vh);
        // Other rows count as soon as their top edge is in view, even if the bottom is cut,
        // because only the width of their texts is judged.
        if (y < 0 || y >= vh)
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            const int x = v->columnViewportPosition(c);
            const int w = v->columnWidth(c);
            // Columns wholly to the left or right of the viewport can be scrolled to and are not
            // judged; one that is partly in view is.
            if (v->isColumnHidden(c) || w == 0 || x >= vw || x + w <= 0)
                continue;
            const QModelIndex i = m->index(r, c);
            const QString text = i.data().toString();
            const QString header = m->headerData(c, Qt::Horizontal).toString();
            if (text.isEmpty() || !must_be_whole(text, header))
                continue;
            // The part of the cell inside the viewport. In a viewport 500 px wide, a column at 450
            // with width 100 shows 50 px, and one at -20 with width 100 shows 80, so a column cut
            // by the edge is reported like one that is too narrow.
            const int shown = qMin(x + w, vw) - qMax(x, 0);
            if (shown < whole_width(v, i, text))
                out << QStringLiteral("%1 %2: \"%3\" in %4 (row %5) cut to %6 px")
                           .arg(where, v->objectName(), text, header)
                           .arg(r)
                           .arg(shown);
        }
    }
    return out;
}

// Cells of the column headed `column` in view, cut short; counts those seen.
QStringList cut_texts(QTableView *v, const QString &where, const QString &column, int *seen)
{
    QStringList out;
    QAbstractItemModel *m = v->model();
    if (!m || !v->isVisible())
        return out;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c) || m->headerData(c, Qt::Horizontal).toString() != column)
            continue;
        const int x = v->columnViewportPosition(c);
        // Unlike unreadable_cells, this does not skip a column outside the viewport. At 600 with
        // width 100 in a viewport of 500, shown is 500 - 600 = -100, less than any text needs, so
        // a column pushed out of view is reported too.
        const int shown = qMin(x + v->columnWidth(c), v->viewport()->width()) - qMax(x, 0);
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data().toString();
            if (text.isEmpty() || text == QStringLiteral("合计") || v->rowViewportPosition(r) < 0
                || v->rowViewportPosition(r) >= v->viewport()->height())
                continue;
            // Counted before the width is judged, so the caller can tell a grid whose texts all
            // fit from one where nothing was measured.
            ++*seen;
            if (shown < whole_width(v, i, text))
                out << QStringLiteral("%1: \"%2\" in %3 (row %4) cut to %5 px")
                           .arg(where, text, column)
                           .arg(r)
                           .arg(shown);
        }
    }
    return out;
}

// Texts of the charts in view that Qt elided ("20…") or that run past the
// chart's edges.
QStringList cut_chart_texts(QChartView *v, const QString &where, int *seen)
{
    QStringList out;
    if (!v->isVisible())
        return out;
    const QRect inside = v->viewport()->rect();
    // The scene lists nested items as well, so axis labels, titles and legend captions are found
    // without knowing the chart's structure.
    for (QGraphicsItem *item : v->scene()->items()) {
        auto *t = dynamic_cast<QGraphicsTextItem *>(item);
        if (!t || !t->isVisible() || t->toPlainText().isEmpty())
            continue;
        // What a clip (the legend's) leaves of it; nothing left: not shown.
        QRectF part = t->sceneBoundingRect();
        // The clip path is in the item's own coordinates and has to be mapped to the scene before
        // it can be intersected with the bounding rectangle.
        if (t->isClipped())
            part &= t->mapToScene(t->clipPath()).boundingRect();
        if (part.isEmpty())
            continue;
        ++*seen;
        const QString text = t->toPlainText();
        // Scene coordinates are turned into viewport ones, the system in which the visible
        // rectangle is given. An elided text is reported as such and its position not judged, so a
        // text gives one problem at most.
        const QRect at = v->mapFromScene(part).boundingRect();
        // Qt Charts elides with "...".
        if (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))
            out << QStringLiteral("%1 %2: \"%3\" elided").arg(where, v->objectName(), text);
        else if (!inside.contains(at))
            out << QStringLiteral("%1 %2: \"%3\" at %4,%5 %6x%7 outside %8x%9")
                       .arg(where, v->objectName(), text)
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height())
                       .arg(inside.width())
                       .arg(inside.height());
    }
    return out;
}

// Lets pending events run first, since layouts and column widths may still be waiting to be
// applied, then checks the window's outer width against the screen and each of its tables.
// findChildren also reaches into dialogs parented to w, so tables whose window() is another one
// are left out; those are measured when their own window is passed in.
QStringList unreadable_grids(QWidget *w)
{
    QStringList out;
    QCoreApplication::processEvents();
    const QString where = w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
    if (w->frameGeometry().width() > w->screen()->availableGeometry().width())
        out << QStringLiteral("%1: wider than the screen").arg(where);
    for (QTableView *v : w->findChildren<QTableView *>())
        if (v->window() == w)
            out << unreadable_cells(v, where);
    return out;
}

// Collects problems from both the modal callback and the test body of
// grids_show_their_values_whole. That test empties it before asserting, so that no row inherits
// the problems of the one before.
QStringList &found()
{
    static QStringList problems;
    return problems;
}

// Finds a visible top-level window by its exact title, or returns null. Callers let events run
// after opening and must check the result before using it.
QWidget *shown_window(const QString &title)
{
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->windowTitle() == title)
            return t;
    return nullptr;
}

} // namespace

// dir_ holds the database file and so has to live as long as the test object. The signed-in user
// outlasts a slot, which is why the tests that open windows sign in for themselves instead of
// relying on the slot before.
class TestReadableWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Runs once before the other slots and before their data functions. Locale and look come
    // before any window is built, because the widths measured depend on them, and the database
    // must be open before seed writes to it. A failure here makes Qt Test skip the remaining
    // tests.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Q_INIT_RESOURCE(resources);
        apply_program_locale();
        apply_program_look();
        // The size is demanded only of the offscreen platform, where main sets it; on a real
        // display the tests take the screen as it is.
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1440, 900));
        Dialogs::set_test_mode(true);
        QVERIFY(test_db::open(dir_, "readable.db", "pw"));
        seed(SharedDatabase::db());
        register_all_windows();
    }

    // Every window, as the administrator: what its grids show in view reads whole.
    void grids_show_their_values_whole_data()
    {
        QTest::addColumn<QString>("id");
        // The rows come from the registry that initTestCase filled, so a window registered later
        // is covered without a change here, apart from the two ids left out.
        for (const QString &id : WindowOpeners::ids())
            if (id != QStringLiteral("系统初始化") && id != QStringLiteral("数据恢复"))
                QTest::newRow(qPrintable(id)) << id;
    }
    void grids_show_their_values_whole()
    {
        QFETCH(QString, id);
        test_db::sign_in_admin();
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        // A modal window keeps the open call from returning until it is closed, so it can be
        // measured only from this callback. Modeless windows are still standing afterwards and are
        // measured by the loop below.
        ModalCloser closer([&shots](QWidget *w) {
            found() << unreadable_grids(w);
            if (!shots.isEmpty())
                w->grab().save(QStringLiteral("%1/%2.png").arg(shots, w->windowTitle()));
        });
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // Queued ahead so that a question asked while a window opens is answered with no instead
        // of finding no answer.
        for (int i = 0; i < 20; ++i)
            Dialogs::queue_answer(false);
        QVERIFY(WindowOpeners::open(id, &parent, door_args(id, widest_work())));
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &parent && w->isVisible()) {
                found() << unreadable_grids(w);
                if (!shots.isEmpty())
                    w->grab().save(QStringLiteral("%1/%2.png").arg(shots, w->windowTitle()));
            }
        // Closed before the verdict: a failing QVERIFY2 returns at once, and windows left open
        // would be measured again in the next row.
        close_top_levels(&parent);
        Dialogs::set_test_mode(true);
        // Copied and cleared before the check for the same reason, as a failed check leaves the
        // function and would hand these problems to the next id.
        const QStringList problems = found();
        found().clear();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The small grids fit their rows as the lists do, at the first show and
    // after a save: a platform's name, an account's 户名 beside an empty
    // 开户地, the statement's 收稿人 read whole.
    void grid_texts_fit_at_first_show_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("column");
        QTest::newRow("期刊收录平台") << QString(door::期刊收录平台) << QStringLiteral("平台名称");
        QTest::newRow("添加修改期刊账户") << QString(door::添加修改期刊账户) << QStringLiteral("户名");
        QTest::newRow("文稿经费收支明细") << QString(door::文稿经费收支明细) << QStringLiteral("收稿人");
    }
    void grid_texts_fit_at_first_show()
    {
        QFETCH(QString, id);
        QFETCH(QString, column);
        test_db::sign_in_admin();
        const QSqlDatabase db = SharedDatabase::db();
        // This body runs once for each data row on the same database, so the table is emptied
        // first; otherwise the platform row would pile up with every run.
        QVERIFY(exec_sql(db, "DELETE FROM [合作期刊收录平台表]"));
        QVERIFY(exec_sql(db,
                         "INSERT INTO [合作期刊收录平台表] ([期刊编号], [平台名称], [收录网址], [备注说明]) "
                         "VALUES ('QK0001', '中国学术期刊网络出版总库', 'https://kns.cnki.net/kns8/defaultresult', ?)",
                         {kLongText}));
        // The new 户名 has ten characters where the seeded one had six, while the columns around it
        // shrink to nothing or two characters. Widths must follow the contents to show it whole.
        QVERIFY(exec_sql(db, "UPDATE [期刊收款账户表] SET [开户地] = NULL, [户名] = '欧阳司马慕容东方文化', "
                             "[备注] = '加急'"));
        QVERIFY(exec_sql(db, "UPDATE [文章信息表] SET [收稿人] = 'YG0001-张一' WHERE [文章编号] = 'WG2024120001'"));
        QStringList problems;
        int seen = 0;
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        ModalCloser closer([&](QWidget *w) {
            QCoreApplication::processEvents();
            // The suffix in when goes into the problem text and tells a cut at the first show from
            // one after the save.
            auto check = [&](const QString &when) {
                for (QTableView *v : w->findChildren<QTableView *>())
                    if (v->window() == w)
                        problems << cut_texts(v, w->windowTitle() + when, column, &seen);
            };
            check(QString());
            if (!shots.isEmpty())
                w->grab().save(QStringLiteral("%1/fit-%2.png").arg(shots, w->windowTitle()));
            // A save reads the grid anew: the widths stay fitted.
            if (id == door::期刊收录平台) {
                // The new name has 13 characters against the 12 of the stored one, so widths kept
                // from the first show would be too small for it.
                ui_driver::click(w, QStringLiteral("按钮_新增"));
                ui_driver::set_text(w, QStringLiteral("编辑框_平台名称"), QStringLiteral("万方数据知识服务平台期刊库"));
                ui_driver::click(w, QStringLiteral("按钮_保存"));
                QCoreApplication::processEvents();
                check(QStringLiteral(" after a save"));
            }
        });
        QWidget parent;
        parent.show();
        QVERIFY(WindowOpeners::open(id, &parent, door_args(id, widest_work())));
        close_top_levels(&parent);
        // All measuring happens in the callback. If no modal window came up, or the column was
        // renamed, the problem list would be empty too, and only this count shows that nothing was
        // checked.
        QVERIFY2(seen > 0, qPrintable(id));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A profit statistic over 74 months, charts side by side at 1440x900: the
    // year labels, the pie's note and its captions read whole.
    void chart_texts_read_whole_data()
    {
        QTest::addColumn<QList<int>>("charts"); // 1 bar, 2 pie, 3 curve
        QTest::newRow("bar and curve") << QList<int>{1, 3};
        QTest::newRow("pie") << QList<int>{2};
        QTest::newRow("bar and pie") << QList<int>{1, 2};
        QTest::newRow("all three") << QList<int>{1, 2, 3};
    }
    void chart_texts_read_whole()
    {
        QFETCH(QList<int>, charts);
        test_db::sign_in_admin();
        const QSqlDatabase db = SharedDatabase::db();
        // The body runs once for each combination of charts and needs its 74 articles alone each
        // time. seed writes no 已完结稿件, so its own rows are untouched.
        QVERIFY(exec_sql(db, "DELETE FROM [文章信息表] WHERE [处理情况] = '已完结稿件'"));
        const QDate first(2018, 1, 1);
        // m = 0 gives January 2018 and m = 73 gives February 2024: six full years and two months,
        // enough to crowd the axis.
        for (int m = 0; m < 74; ++m)
            QVERIFY(exec_sql(db,
                             "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [收稿人], [处理情况], [文章利润], "
                             "[登记时间]) VALUES (?, '张三', 'admin-admin', '已完结稿件', 1234567.89, ?)",
                             {QStringLiteral("WG%10001").arg(first.addMonths(m).toString(QStringLiteral("yyyyMM"))),
                              first.addMonths(m).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}));
        StatisticsWindow w(StatisticsKind::Profit);
        w.show();
        auto *dimension = w.findChild<QComboBox *>(QStringLiteral("组合框_统计角度"));
        QVERIFY(dimension);
        dimension->setCurrentIndex(dimension->findText(QStringLiteral("按年月统计")));
        // In the order of the chart codes, so code c has its box at c - 1.
        const QStringList boxes = {QStringLiteral("选择框_柱状图"), QStringLiteral("选择框_饼状图"),
                                   QStringLiteral("选择框_显示曲线图")};
        for (int c = 1; c <= 3; ++c) {
            auto *box = w.findChild<QAbstractButton *>(boxes.at(c - 1));
            QVERIFY(box);
            // Clicks only where the state differs, so the result does not depend on which boxes
            // start checked. A real click also sends the signals that setChecked would leave out.
            if (box->isChecked() != charts.contains(c))
                box->click();
        }
        w.run();
        // The charts lay themselves out in posted events.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
        // One article a month gives one row a month. The articles from seed are registered in
        // December 2024, outside this span, so counting them would show up as a 75th row.
        QCOMPARE(w.result().rows.size(), 74);
        QStringList problems;
        int seen = 0;
        for (QChartView *v : w.findChildren<QChartView *>())
            problems << cut_chart_texts(v, QTest::currentDataTag(), &seen);
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        if (!shots.isEmpty())
            w.grab().save(QStringLiteral("%1/statistics-%2.png").arg(shots, QTest::currentDataTag()));
        QVERIFY(seen > 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Alone, the pie's legend has room for the whole captions.
        if (charts == QList<int>{2}) {
            auto *pie = w.findChild<QChartView *>(QStringLiteral("饼形图控件1"));
            // 201801 is the first month inserted; its single article makes the count 1 and the
            // total equal to that article's own profit.
            QCOMPARE(pie->chart()->legend()->markers().value(0)->label(),
                     QStringLiteral("201801:文章共1篇，利润合计为：1234567.89"));
        }
    }

    // The lists keep a whole page and its 合计 row in view with the three
    // search conditions open.
    void lists_with_every_condition_open_data()
    {
        QTest::addColumn<QString>("id");
        for (const char *id : {"文稿总览", "新稿件管理", "代写管理", "审稿管理", "出刊管理"})
            QTest::newRow(id) << QString::fromUtf8(id);
    }
    void lists_with_every_condition_open()
    {
        QFETCH(QString, id);
        test_db::sign_in_admin();
        QWidget parent;
        parent.show();
        QVERIFY(WindowOpeners::open(id, &parent));
        QCoreApplication::processEvents();
        // For these lists the door's id is also the window's title, so it serves for both opening
        // and finding.
        QWidget *w = shown_window(id);
        QVERIFY2(w, qPrintable(id));
        auto *multi = w->findChild<QPushButton *>(QStringLiteral("按钮_多条件组合查询"));
        // A list without this button is measured as it stands. Where the button exists, the layout
        // change after the click is applied by the event run at the start of unreadable_grids.
        if (multi)
            multi->click();
        const QStringList problems = unreadable_grids(w);
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        if (!shots.isEmpty())
            w->grab().save(QStringLiteral("%1/%2.png").arg(shots, id));
        close_top_levels(&parent);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Locked, masked and read-only boxes wear the disabled boxes' background;
    // amounts never set show 0.
    void locked_boxes_look_locked()
    {
        const QString fresh = QStringLiteral("WG2024129999");
        // The amount columns are left out of the insert on purpose, so the editor meets values
        // that were not set.
        QVERIFY(exec_sql(SharedDatabase::db(),
                         "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], "
                         "[处理情况], [登记时间]) VALUES (?, '张三', '新稿', 'admin', '代写代发', '新稿件', "
                         "'2024-12-25 00:00:00')",
                         {fresh}));
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        // Both rounds open the same record, so a difference in what the boxes show comes from the
        // user's rights alone.
        for (bool admin : {true, false}) {
            if (admin)
                test_db::sign_in_admin();
            else
                test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"), {test_db::kSeesAll});
            ArticleEditorWindow w(nullptr, fresh);
            QVERIFY(w.ready());
            w.show();
            // Without this the editor itself would still be locked and its boxes would look locked
            // for that reason, proving nothing about masking.
            w.press_modify();
            QVERIFY(!w.is_locked());
            auto box = [&w](const char *name) { return w.findChild<QLineEdit *>(QString::fromUtf8(name)); };
            // The counterpart to the masked boxes: an ordinary box must look open, or a window
            // that locked everything would pass.
            QVERIFY(box("编辑框_作者名") && !shows_locked(box("编辑框_作者名")));
            QCOMPARE(box("编辑框_实收款合计")->text(), QStringLiteral("0"));
            for (const char *payable : {"编辑框_应交代写费", "编辑框_支出合计"}) {
                QLineEdit *b = box(payable);
                QVERIFY2(b, payable);
                // One comparison for both users: the administrator must read 0, and the other user
                // must read something other than 0, since a masked amount must not reveal that it
                // is zero.
                QCOMPARE(b->text() == QStringLiteral("0"), admin);
                // Masked: takes nothing, and looks so.
                if (!admin) {
                    QVERIFY2(b->isReadOnly(), payable);
                    QVERIFY2(shows_locked(b), payable);
                    QCOMPARE(b->palette().color(QPalette::Active, QPalette::Base),
                             b->palette().color(QPalette::Disabled, QPalette::Base));
                }
            }
            if (!admin && !shots.isEmpty())
                w.grab().save(shots + QStringLiteral("/record_editor_masked.png"));
            // Ends the state press_modify began before closing, as the next round opens the same
            // record again.
            w.lock_editor();
            w.close();
        }
    }

    // The ledger entry editor on a stored entry: its keys look locked and its
    // date picker shows the entry's date, not today's.
    void entry_editor_shows_the_entry()
    {
        test_db::sign_in_admin();
        QWidget parent;
        parent.show();
        QVERIFY(WindowOpeners::open(door::添加修改总账, &parent,
                                    EntryEditorArgs{true, QStringLiteral("ZZ2024120000001"), false}));
        QCoreApplication::processEvents();
        QWidget *w = shown_window(QStringLiteral("修改总账信息"));
        QVERIFY(w);
        auto *picker = w->findChild<QDateTimeEdit *>(QStringLiteral("日期框_发生时间"));
        QVERIFY(picker);
        // Matches the date in seed. As it lies in 1999, a picker left at the current date cannot
        // pass by chance.
        QCOMPARE(picker->date(), QDate(1999, 12, 18));
        for (const char *name : {"编辑框_总账编号", "编辑框_记账人", "编辑框_账务责任人"})
            QVERIFY2(shows_locked(w->findChild<QLineEdit *>(QString::fromUtf8(name))), name);
        close_top_levels(&parent);
    }

    // Without 查看出手价 the batch commission refuses before it opens, and the
    // single one says why it takes nothing.
    void commission_windows_say_why()
    {
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"), {test_db::kSeesAll});
        QVERIFY(!commission_refusal().isEmpty());
        QWidget parent;
        parent.show();
        // Drops messages from earlier tests, because the comparison below expects the refusal to
        // be the only text shown.
        Dialogs::clear_shown();
        // QFAIL returns only from this lambda: it marks the test as failed, while the function
        // around it runs on.
        ModalCloser closer([](QWidget *w) { QFAIL(qPrintable(w->windowTitle() + QStringLiteral(" opened"))); });
        // The call is expected to succeed although no window appears: the door was found and run,
        // and the refusal is told by message.
        QVERIFY(WindowOpeners::open(door::批量文稿提成计算, &parent, ArticlesArgs{{QStringLiteral("WG2024120001")}}));
        QCOMPARE(Dialogs::shown_texts(), QStringList{commission_refusal()});
        SingleCommissionWindow single(QStringLiteral("WG2024120001"));
        QVERIFY(single.ready());
        single.show();
        auto *why = single.findChild<QLabel *>(QStringLiteral("标签_只读说明"));
        QVERIFY(why && why->isVisible());
        QCOMPARE(why->text(), commission_refusal());
        close_top_levels(&parent);
        // The other side of the case: with the administrator's rights the label must not exist at
        // all, so this window can be checked without being shown.
        test_db::sign_in_admin();
        SingleCommissionWindow open(QStringLiteral("WG2024120001"));
        QVERIFY(!open.findChild<QLabel *>(QStringLiteral("标签_只读说明")));
    }

    // The wait notice of a delete is gone before its message shows.
    void ledger_delete_notice_ends_before_its_message()
    {
        test_db::sign_in_admin();
        QWidget parent;
        parent.show();
        QVERIFY(WindowOpeners::open(door::财务管理, &parent));
        QCoreApplication::processEvents();
        QWidget *desk = shown_window(QStringLiteral("财务管理"));
        QVERIFY(desk);
        QStringList notices_shown;
        // Called as a message is shown, the one moment at which a leftover notice can be caught;
        // after the click returns it would be gone either way. It records the text of the message
        // that overlapped.
        Dialogs::on_shown = [&](const Dialogs::Shown &shown) {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->objectName() == QStringLiteral("费用清算提示"))
                    notices_shown << shown.text;
        };
        Dialogs::clear_shown();
        // Answers the confirmation with yes; it has to be queued before the click, which does not
        // return until the delete is over.
        Dialogs::queue_answer(true);
        desk->findChild<QPushButton *>(QStringLiteral("按钮_删除总账"))->click();
        // The hook holds references to locals of this function, so it is removed before the checks
        // below, any of which may return early.
        Dialogs::on_shown = nullptr;
        QVERIFY2(Dialogs::shown_texts().last().startsWith(QStringLiteral("执行删除成功！")),
                 qPrintable(Dialogs::shown_texts().join(QLatin1Char('\n'))));
        QVERIFY2(notices_shown.isEmpty(), qPrintable(notices_shown.join(QLatin1Char('\n'))));
        close_top_levels(&parent);
    }
};

int main(int argc, char *argv[])
{
    // Offscreen, the windows open on a 1440x900 screen.
    QTemporaryDir screen_dir;
    // Must come before the QApplication, which loads the platform and its screen when it is
    // constructed. screen_dir is declared first so that it outlives the application.
    ui_driver::use_offscreen_screen(screen_dir, 1440, 900);
    QApplication app(argc, argv);
    TestReadableWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_readable_windows.moc"
