// The exchange windows offscreen, driven by objectName.

#include "exchange/custom_export_window.h"
#include "exchange/exchange_register.h"
#include "exchange/sheet_import_window.h"
#include "exchange/statistics_window.h"
#include "tests/common/ui_driver.h"
#include "tests/exchange/exchange_fixture.h"

#include "desk/openers.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSize>
#include <QPieSeries>
#include <QPointer>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QValueAxis>

using namespace manudesk;
using namespace exchange_fixture;
using namespace ui_driver;

namespace {

// Makes the item with exactly this text the current one, which the move buttons then act on. A
// looser match would not do, because 作者 is also the start of 作者姓名. A failing QVERIFY returns from
// this helper only: the test is marked as failed, but its caller runs on.
void select(QWidget *w, const QString &list, const QString &text)
{
    QListWidget *l = child<QListWidget>(w, list);
    QVERIFY(l);
    const QList<QListWidgetItem *> items = l->findItems(text, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    l->setCurrentItem(items.first());
}

} // namespace

// Each test builds its own window and works it through named widgets, then checks the recorded
// dialog texts, the database or a file. Database, sign-in and temporary directory are shared by
// the whole run, while the tables and the recorded texts are emptied before each test. An
// objectName changed in a window has to be changed here too.
class TestExchangeWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in_admin();
        // A real message box or file picker would wait for someone to answer. In test mode the
        // texts are recorded for shown_texts() and a path can be queued beforehand.
        Dialogs::set_test_mode(true);
    }
    void init()
    {
        QVERIFY(clear());
        // Many checks look at the last text shown, which must not be one left over from the test
        // before.
        Dialogs::clear_shown();
    }

    void registered_titles()
    {
        register_exchange_windows();
        // The full title is the key for the lookup, so a title that differs by one character is
        // not found. The second argument of QVERIFY2 names the one that is missing.
        for (const char *title :
             {"从EXCEL表格导入文章信息", "从EXCEL表格导入期刊信息", "从EXCEL表格导入作者信息", "自定义选择导出文章信息",
              "自定义选择导出期刊信息", "数据统计分析--只统计标注为“已完结稿件”的记录",
              "日常征稿统计(默认显示收稿人当日情况)"})
            QVERIFY2(WindowOpeners::has(QString::fromUtf8(title)), title);
    }

    // Takes one window through a whole import: read the headings, choose source and target fields,
    // and import. Every step builds on the lists the steps before it left behind, so they cannot
    // be reordered freely.
    void import_window()
    {
        const QString file = dir_.filePath(QStringLiteral("import.xlsx"));
        // The text 坏 stands in the amount column of sheet row 3, where a number is needed. That
        // row must fail while row 2 goes in.
        QVERIFY(write_workbook(
            file,
            {{QStringLiteral("文章编号"), QStringLiteral("作者"), QStringLiteral("作者姓名"), QStringLiteral("金额")},
             {QStringLiteral("X"), QStringLiteral("甲"), QStringLiteral("甲全名"), 10},
             {QStringLiteral("Y"), QStringLiteral("乙"), QStringLiteral("乙全名"), QStringLiteral("坏")}}));
        SheetImportWindow w(ImportTarget::Articles);
        QCOMPARE(w.windowTitle(), QStringLiteral("从EXCEL表格导入文章信息"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL文档"))->setText(file);
        // No heading row has been entered yet, so the read is refused.
        click(&w, QStringLiteral("按钮_读入源字段"));
        QCOMPARE(Dialogs::shown_texts().last(), import_texts::kHeaderRowMissing);
        // A row number is a whole number from 1 on; anything else is named, not read as row 0.
        for (const QString &row : {QStringLiteral("0"), QStringLiteral("1.5"), QStringLiteral("3000000000")}) {
            // Zero is out of range, 1.5 is no whole number, and 3000000000 is beyond a 32-bit int,
            // whose largest value is 2147483647.
            child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL列名所在行号"))->setText(row);
            click(&w, QStringLiteral("按钮_读入源字段"));
            QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“EXCEL列名所在行号”")),
                     qPrintable(Dialogs::shown_texts().last()));
            // A refused read must not leave part of the headings in the list.
            QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_可导出字段"))->count(), 0);
        }
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL列名所在行号"))->setText(QStringLiteral("1"));
        click(&w, QStringLiteral("按钮_读入源字段"));
        QListWidget *sources = child<QListWidget>(&w, QStringLiteral("列表框_可导出字段"));
        QCOMPARE(sources->count(), 3); // "文章编号" is never offered
        click(&w, QStringLiteral("按钮_读入接收字段"));

        // "作者" and "作者姓名" may both be chosen; a duplicate may not.
        select(&w, QStringLiteral("列表框_可导出字段"), QStringLiteral("作者姓名"));
        click(&w, QStringLiteral("按钮_导出字段选择"));
        select(&w, QStringLiteral("列表框_可导出字段"), QStringLiteral("作者"));
        click(&w, QStringLiteral("按钮_导出字段选择"));
        QListWidget *chosen = child<QListWidget>(&w, QStringLiteral("列表框_拟导出字段"));
        QCOMPARE(chosen->count(), 2);
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框6"))->title(), QStringLiteral("拟导出字段(2)"));
        // Moving the first item up changes nothing; down swaps.
        chosen->setCurrentRow(0);
        click(&w, QStringLiteral("按钮_上移导出字段"));
        QCOMPARE(chosen->item(0)->text(), QStringLiteral("作者姓名"));
        // The order is still 作者姓名, 作者. Moving the first item down gives 作者, 作者姓名, and the
        // selection goes with the moved item to row 1, so further clicks act on the same field.
        click(&w, QStringLiteral("按钮_下移导出字段"));
        QCOMPARE(chosen->item(1)->text(), QStringLiteral("作者姓名"));
        QCOMPARE(chosen->currentRow(), 1);

        select(&w, QStringLiteral("列表框_可接收字段"), QStringLiteral("作者姓名"));
        click(&w, QStringLiteral("按钮_接收字段选择"));
        // Two source fields now face one target field. The import has to refuse this before it
        // writes a row, which the count of 0 confirms.
        click(&w, QStringLiteral("按钮_执行导入"));
        QCOMPARE(Dialogs::shown_texts().last(), import_texts::kPairCountMismatch);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt(), 0);

        select(&w, QStringLiteral("列表框_可接收字段"), QStringLiteral("文章备注"));
        click(&w, QStringLiteral("按钮_接收字段选择"));
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框8"))->title(), QStringLiteral("拟接收字段(2)"));
        select(&w, QStringLiteral("列表框_可导出字段"), QStringLiteral("金额"));
        click(&w, QStringLiteral("按钮_导出字段选择"));
        select(&w, QStringLiteral("列表框_可接收字段"), QStringLiteral("版费合计"));
        click(&w, QStringLiteral("按钮_接收字段选择"));
        // A close asked for while the rows are imported is refused; the import ends.
        bool closed = true;
        // The timer can fire only when the import lets events through, so the close arrives in the
        // middle of it. As closed starts out true, the check below also fails if the close was
        // never tried.
        QTimer::singleShot(0, &w, [&] { closed = w.close(); });
        click(&w, QStringLiteral("按钮_执行导入"));
        QVERIFY(!closed);
        // A bad row does not undo the good one. The failure is named by its row in the sheet,
        // headings included, so the second data row is 第3行.
        QCOMPARE(w.last_result().imported, 1);
        QCOMPARE(w.last_result().failures.size(), 1);
        QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("第3行")));
        // Pairs: 作者 -> 作者姓名, 作者姓名 -> 文章备注, 金额 -> 版费合计.
        Sql q(db());
        // Fields are paired by their place in the two lists. Had the move down changed only what
        // is displayed, 甲全名 would now be in [作者姓名].
        QVERIFY(q.exec(QStringLiteral("SELECT [作者姓名],[文章备注],[版费合计] FROM [文章信息表]")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("甲"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("甲全名"));
        QCOMPARE(q.value(2).toDouble(), 10.0);
        // The bar counts the rows dealt with, the failed one included.
        QCOMPARE(child<QWidget>(&w, QStringLiteral("进度条1"))->property("value").toInt(), 2);
        w.grab().save(dir_.filePath(QStringLiteral("exchange_import.png")));
    }

    // One finished and one new manuscript tell the two kinds of statistics apart: Profit takes
    // only the finished one, Daily takes both. The window of each kind lives in its own block and
    // is gone before the next is made.
    void statistics_windows()
    {
        // The daily window shows the current day unless told otherwise, so the rows have to be
        // registered today.
        const QString now = QDateTime::currentDateTime().toString(QString::fromLatin1(kStoredDateFormat));
        QVERIFY(add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024030001")},
                                                       {QStringLiteral("处理情况"), QStringLiteral("已完结稿件")},
                                                       {QStringLiteral("推荐人"), QStringLiteral("王")},
                                                       {QStringLiteral("收稿人"), QStringLiteral("YG0001-甲")},
                                                       {QStringLiteral("文章利润"), 120.0},
                                                       {QStringLiteral("实收款合计"), 300.0},
                                                       {QStringLiteral("登记时间"), now}}));
        QVERIFY(add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024030002")},
                                                       {QStringLiteral("处理情况"), QStringLiteral("新稿件")},
                                                       {QStringLiteral("推荐人"), QStringLiteral("李")},
                                                       {QStringLiteral("收稿人"), QStringLiteral("YG0001-甲")},
                                                       {QStringLiteral("实收款合计"), 200.0},
                                                       {QStringLiteral("登记时间"), now}}));
        {
            StatisticsWindow w(StatisticsKind::Profit);
            w.show();
            QTableView *grid = child<QTableView>(&w, QStringLiteral("高级表格1"));
            QCOMPARE(grid->model()->rowCount(), 2); // one group and the totals row
            QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("王"));
            QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("合计"));
            // Only the finished manuscript adds to the profit, so the total is its 120, shown
            // without decimals.
            QCOMPARE(grid->model()->index(1, 2).data().toString(), QStringLiteral("120"));
            QChartView *bar = child<QChartView>(&w, QStringLiteral("柱状图控件1"));
            QChartView *pie = child<QChartView>(&w, QStringLiteral("饼形图控件1"));
            QVERIFY(bar->isVisible());
            QVERIFY(!pie->isVisible());
            QCOMPARE(bar->chart()->title(), QStringLiteral("推荐人荐稿利润情况统计柱状图"));
            QCOMPARE(bar->chart()->series().size(), 1);
            // The two sets are the number of manuscripts and the amount of each group.
            QCOMPARE(qobject_cast<QBarSeries *>(bar->chart()->series().first())->barSets().size(), 2);
            click(&w, QStringLiteral("选择框_饼状图"));
            QVERIFY(pie->isVisible());
            QVERIFY(bar->isVisible()); // several charts at once
            auto *slices = qobject_cast<QPieSeries *>(pie->chart()->series().first());
            // The slice names its group; the legend gives the caption where
            // it has room (a small screen here: the group alone).
            QCOMPARE(slices->slices().first()->label(), QStringLiteral("王"));
            QVERIFY(pie->chart()->legend()->markers(slices).first()->label().startsWith(QStringLiteral("王")));
            click(&w, QStringLiteral("选择框_柱状图"));
            QVERIFY(!bar->isVisible());
            // Lets the event loop run for a moment, so that pending layout and painting are done
            // before the picture is taken.
            QTest::qWait(100);
            w.grab().save(dir_.filePath(QStringLiteral("exchange_profit.png")));

            // The chart prints onto a printer (a PDF file here).
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString pdf = dir_.filePath(QStringLiteral("chart.pdf"));
            printer.setOutputFileName(pdf);
            // Charts are printed by number: 1 is the bar chart and 2 the pie.
            QVERIFY(w.print_chart(2, &printer));
            // The size of a missing file is 0, so this catches a print that wrote nothing as well
            // as a nearly empty document.
            QVERIFY(QFileInfo(pdf).size() > 1000);
        }
        {
            StatisticsWindow w(StatisticsKind::Daily);
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("日常征稿统计(默认显示收稿人当日情况)"));
            // Today's intake per receiver, every status.
            QCOMPARE(w.result().rows.size(), 1);
            QCOMPARE(w.result().rows.first().label, QStringLiteral("YG0001-甲"));
            QCOMPARE(w.result().rows.first().count, 2);
            // The daily amount is the money received, 300 + 200, and not the profit.
            QCOMPARE(w.result().rows.first().amount, 500.0);
            // These are radio buttons, so showing the line chart hides the bar chart. The check
            // boxes of the profit window let several charts stand side by side.
            click(&w, QStringLiteral("单选框_显示曲线图"));
            QVERIFY(child<QChartView>(&w, QStringLiteral("曲线图控件1"))->isVisible());
            QVERIFY(!child<QChartView>(&w, QStringLiteral("柱状图控件1"))->isVisible());
            QCOMPARE(child<QChartView>(&w, QStringLiteral("曲线图控件1"))->chart()->series().size(), 2);
            // A keyword that matches nothing: no groups, empty charts.
            child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("没有"));
            click(&w, QStringLiteral("按钮_查询"));
            QVERIFY(w.result().rows.isEmpty());
            // Without groups the totals row goes as well, so the grid is empty and does not show a
            // total of zero.
            QCOMPARE(child<QTableView>(&w, QStringLiteral("高级表格1"))->model()->rowCount(), 0);
            // Clearing the query must reload the figures by itself; no second click on 按钮_查询
            // follows.
            click(&w, QStringLiteral("按钮_清除查询"));
            QCOMPARE(w.result().rows.size(), 1);
            QTest::qWait(100);
            w.grab().save(dir_.filePath(QStringLiteral("exchange_daily.png")));
        }
    }

    // Bars keep their labels with an unfilled group, and the printed page
    // shows the whole chart, to scale.
    void chart_labels_and_print()
    {
        const QString now = QDateTime::currentDateTime().toString(QString::fromLatin1(kStoredDateFormat));
        // A null and an empty 合作类型 both count as unfilled and must fall into one group. That group
        // then has 2 manuscripts with 4 + 2 = 6 profit, and 代发 has 1 with 3.
        const QList<QPair<QString, QVariant>> rows = {
            {QStringLiteral("WG2024030001"), QVariant(QMetaType::fromType<QString>())},
            {QStringLiteral("WG2024030002"), QStringLiteral("代发")},
            {QStringLiteral("WG2024030003"), QString()}};
        const QList<double> profits = {4, 3, 2};
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY(add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), rows.at(i).first},
                                                           {QStringLiteral("处理情况"), QStringLiteral("已完结稿件")},
                                                           {QStringLiteral("合作类型"), rows.at(i).second},
                                                           {QStringLiteral("文章利润"), profits.at(i)},
                                                           {QStringLiteral("登记时间"), now}}));
        StatisticsWindow w(StatisticsKind::Profit);
        w.resize(1100, 680); // the chart's proportions at a desktop size, whatever this screen is
        w.show();
        QComboBox *dimension = child<QComboBox>(&w, QStringLiteral("组合框_统计角度"));
        dimension->setCurrentIndex(5);
        // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the
        // user, so the signal is sent by hand.
        emit dimension->activated(5);
        QCOMPARE(dimension->currentText(), QStringLiteral("按合作类型统计"));
        QChartView *bar = child<QChartView>(&w, QStringLiteral("柱状图控件1"));
        // value(0) gives a null pointer for an empty list, so a chart without this axis fails at
        // the QVERIFY below and does not crash.
        auto *axis = qobject_cast<QBarCategoryAxis *>(bar->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        // QBarCategoryAxis skips null labels, which would slide the later names under the wrong
        // bars. The unfilled group therefore needs a text of its own.
        QCOMPARE(axis->categories(), (QStringList{kUnfilledGroup, QStringLiteral("代发")}));
        const QList<QBarSet *> sets = qobject_cast<QBarSeries *>(bar->chart()->series().first())->barSets();
        // The first set holds the counts and the second the amounts; the index inside a set is the
        // group's place on the axis.
        QCOMPARE(sets.at(0)->at(0), 2.0);
        QCOMPARE(sets.at(1)->at(0), 6.0);
        QCOMPARE(sets.at(0)->at(1), 1.0);
        QCOMPARE(sets.at(1)->at(1), 3.0);
        QCOMPARE(sets.at(0)->color(), chart_series_colour(0));
        QCOMPARE(sets.at(1)->color(), chart_series_colour(1));
        QTest::qWait(50);

        // Print onto A4 (PDF), then render the page to an image.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString pdf = dir_.filePath(QStringLiteral("bar.pdf"));
        printer.setOutputFileName(pdf);
        QVERIFY(w.print_chart(1, &printer));
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/pdftoppm")), "poppler-utils is needed");
        QProcess p;
        // With -singlefile the tool adds no page number to the name, so the result is exactly
        // bar.png. At 40 dpi the page is small enough to scan pixel by pixel.
        p.start(QStringLiteral("/usr/bin/pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                 dir_.filePath(QStringLiteral("bar"))});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        const QImage page(dir_.filePath(QStringLiteral("bar.png")));
        QVERIFY(!page.isNull());
        // A4 measures about 8.27 by 11.69 inches; times 40 that is 330.7 by 467.6 pixels, rounded
        // up to whole ones.
        QCOMPARE(page.size(), QSize(331, 468)); // A4 at 40 dpi
        // Where a series' colour shows: its bounding box and its tallest
        // column of pixels (a bar; the legend's marker is a few pixels).
        auto find = [&page](const QColor &colour, QRect *box) {
            int tallest = 0;
            for (int x = 0; x < page.width(); ++x) {
                int column = 0;
                for (int y = 0; y < page.height(); ++y) {
                    const QColor c = page.pixelColor(x, y);
                    // The differences of the three channels are added up, and a sum of up to 12
                    // still counts as the same colour. A pixel that is off by 4 in each channel
                    // passes; the blended edges of a bar mostly do not.
                    if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                            + std::abs(c.blue() - colour.blue())
                        <= 12) {
                        *box |= QRect(x, y, 1, 1);
                        ++column;
                    }
                }
                tallest = std::max(tallest, column);
            }
            return tallest;
        };
        // Both calls widen the same rectangle, so in the end it encloses the bars of both series.
        // It starts out null, and uniting a null QRect with a pixel gives just that pixel.
        QRect bars;
        const int count_bar = find(chart_series_colour(0), &bars);
        const int amount_bar = find(chart_series_colour(1), &bars);
        // The bars lie on the page across much of its width, and the
        // tallest amount bar (6) is three times the tallest count bar (2).
        QVERIFY(page.rect().contains(bars));
        QVERIFY2(bars.width() > page.width() / 2, qPrintable(QString::number(bars.width())));
        // The expected ratio is 6 / 2 = 3, with room for rounding to whole pixels: a count bar of
        // 50 allows an amount bar from 126 to 174. Requiring more than 10 pixels keeps a mere
        // legend marker from passing for a bar.
        QVERIFY2(count_bar > 10 && amount_bar > 2.5 * count_bar && amount_bar < 3.5 * count_bar,
                 qPrintable(QStringLiteral("%1 %2").arg(amount_bar).arg(count_bar)));
    }

    // The window is destroyed while its printer dialog waits: the dialog
    // goes with it and nothing is touched afterwards.
    void destroyed_during_print_dialog()
    {
        // The window lives on the heap because it is deleted while one of its own methods is still
        // running.
        auto *w = new StatisticsWindow(StatisticsKind::Profit);
        w->show();
        QPointer<StatisticsWindow> guard(w);
        // Nothing runs the event loop until the printer dialog does, so the deletion happens
        // inside print_current_chart(). The delay gives the dialog time to open first.
        QTimer::singleShot(300, [w] { delete w; });
        w->print_current_chart();
        // A QPointer turns null when its object is destroyed, so this shows that the window was
        // already gone when the call came back.
        QVERIFY(guard.isNull());
    }

    // Right-clicking the pie chart offers "打印当前图表", which prints the pie
    // after the printer dialog (no preview on the way).
    void print_menu_on_right_click()
    {
        StatisticsWindow w(StatisticsKind::Profit);
        w.show();
        click(&w, QStringLiteral("选择框_饼状图"));
        QChartView *pie = child<QChartView>(&w, QStringLiteral("饼形图控件1"));
        // A QChartView is a graphics view, and those take mouse events on their viewport, so the
        // click goes there and not to the view itself.
        QTest::mouseRelease(pie->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QMenu *menu = w.findChild<QMenu *>(QStringLiteral("打印菜单"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The bar chart is visible too, so it is the click that decides which chart gets printed.
        QCOMPARE(w.chart_to_print(), 2);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("打印当前图表"));
        const QString pdf = dir_.filePath(QStringLiteral("menu_pie.pdf"));
        int asked = 0;
        // The hook stands in for the printer dialog. It may set up the printer, and its return
        // value says whether the user accepted; here it sends the output to a PDF.
        StatisticsWindow::printer_dialog_hook() = [&](QPrinter &p) {
            ++asked;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        menu->actions().first()->trigger();
        // The action may do its work after trigger() has returned, so the check keeps the event
        // loop running until the dialog has been asked for.
        QTRY_COMPARE(asked, 1);
        QTRY_VERIFY(QFileInfo(pdf).size() > 1000);
        // A preview would be a window of its own and not a child of w, so all top-level widgets
        // are looked through.
        for (QWidget *t : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QPrintPreviewDialog *>(t) || !t->isVisible());
        // 取消 in the printer dialog prints nothing.
        QFile::remove(pdf);
        StatisticsWindow::printer_dialog_hook() = [&](QPrinter &) {
            ++asked;
            return false;
        };
        w.print_current_chart();
        QCOMPARE(asked, 2);
        // The PDF of the accepted run was removed above, so a file found here could only come from
        // the cancelled one.
        QVERIFY(!QFileInfo::exists(pdf));
        // The hook belongs to the class and outlives this test, while the lambda refers to local
        // variables. Left in place, it would be called by the next window that prints.
        StatisticsWindow::printer_dialog_hook() = nullptr;
    }

    // The value axis reads plain digits, and past 60 groups the bars that
    // are left out are stated in the title, not drawn as one giant bar.
    void value_axis_and_left_out_groups()
    {
        const QString now = QDateTime::currentDateTime().toString(QString::fromLatin1(kStoredDateFormat));
        // Each manuscript has a referrer of its own, which makes 80 groups of one. The profits
        // fall by 1 from 1480000 to 1479921, so the bars are almost equally high.
        for (int i = 0; i < 80; ++i)
            QVERIFY(
                add_row(QStringLiteral("文章信息表"),
                        {{QStringLiteral("文章编号"), QStringLiteral("WG20240399%1").arg(i, 2, 10, QLatin1Char('0'))},
                         {QStringLiteral("处理情况"), QStringLiteral("已完结稿件")},
                         {QStringLiteral("推荐人"), QStringLiteral("荐%1").arg(i)},
                         {QStringLiteral("文章利润"), 1480000.0 - i},
                         {QStringLiteral("登记时间"), now}}));
        StatisticsWindow w(StatisticsKind::Profit);
        w.resize(1280, 760);
        w.show();
        QChartView *bar = child<QChartView>(&w, QStringLiteral("柱状图控件1"));
        auto *y = qobject_cast<QValueAxis *>(bar->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        // Numbers of this size would turn into something like 1.48e+06 in a general format; %.0f
        // writes all the digits.
        QCOMPARE(y->labelFormat(), QStringLiteral("%.0f"));
        // The top of the axis is rounded up from the largest profit, 1480000, to an even 1500000.
        QCOMPARE(QString::asprintf(y->labelFormat().toLatin1().constData(), y->max()), QStringLiteral("1500000"));
        auto *x = qobject_cast<QBarCategoryAxis *>(bar->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        // Of the 80 groups 59 are drawn and 21 are left out, the number the title gives. Added up
        // in one bar, those 21 would come to about 31 million and press the other bars flat.
        QCOMPARE(x->count(), 59);
        QVERIFY(!x->categories().contains(kOtherGroups));
        QVERIFY2(bar->chart()->title().contains(QStringLiteral("另有21组未画出")), qPrintable(bar->chart()->title()));
        StatisticsWindow shown(StatisticsKind::Profit);
        shoot_screen(&shown, QStringLiteral("statistics"));
    }

    // A long read of a workbook ends on 取消 in its progress box: nothing is
    // taken from it and the window says so.
    void long_read_cancelled()
    {
        const QString file = dir_.filePath(QStringLiteral("many_cells.xlsx"));
        // Writes just the two parts of a workbook that are needed, with 2000 rows of 1000 cells.
        // Two million cells keep the read going long enough to be cancelled. The cells carry no
        // reference, so their place follows from their order alone.
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
            "z.writestr('xl/workbook.xml', \"<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/"
            "main'><sheets><sheet name='S' sheetId='1'/></sheets></workbook>\")\n"
            "with z.open('xl/worksheets/sheet1.xml', 'w') as f:\n"
            "    f.write(b'<worksheet><sheetData>')\n"
            "    row = b''.join(b'<c><v>%d</v></c>' % (c % 10) for c in range(1000))\n"
            "    for r in range(2000):\n"
            "        f.write(b'<row>' + row + b'</row>')\n"
            "    f.write(b'</sheetData></worksheet>')\n"
            "z.close()\n");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
        QVERIFY(p.waitForFinished(120000) && p.exitCode() == 0);
        SheetImportWindow w(ImportTarget::Articles);
        w.show();
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL文档"))->setText(file);
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL列名所在行号"))->setText(QStringLiteral("1"));
        // The check after the read compares the whole list of texts, so it must hold nothing but
        // the message about the cancelled read.
        Dialogs::clear_shown();
        bool cancelled = false;
        // Runs from the event loop while the click below is still reading. If the box is not there
        // after 300 ms, cancelled stays false and the test fails, so a read that ends too soon
        // cannot pass for a cancelled one.
        QTimer::singleShot(300, &w, [&] {
            if (auto *box = w.findChild<QProgressDialog *>(QStringLiteral("进度框_读取EXCEL"))) {
                QVERIFY(box->isVisible());
                box->cancel();
                cancelled = true;
            }
        });
        QElapsedTimer timer;
        timer.start();
        click(&w, QStringLiteral("按钮_读入源字段"));
        QVERIFY(cancelled);
        QCOMPARE(Dialogs::shown_texts(), QStringList{kReadCancelled});
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_可导出字段"))->count(), 0);
        // Cancelling has to end the read itself and not just take the box away; the time limit
        // catches a read that carries on.
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        // The box is gone and the button works again, so the user can start another read in the
        // same window.
        QVERIFY(!w.findChild<QProgressDialog *>());
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_读入源字段"))->isEnabled());
    }

    // A full import from a legacy .xls workbook.
    void import_window_from_xls()
    {
        const QString file = dir_.filePath(QStringLiteral("import.xls"));
        // The second data row has no date and a whole number as its amount. The missing date must
        // arrive as null, which is checked at the end.
        QVERIFY(write_xls(file, {{QStringLiteral("作者姓名"), QStringLiteral("金额"), QStringLiteral("登记")},
                                 {QStringLiteral("甲"), 12.5, QDateTime(QDate(2024, 3, 5), QTime(9, 30))},
                                 {QStringLiteral("乙"), 7, QVariant()}}));
        SheetImportWindow w(ImportTarget::Articles);
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL文档"))->setText(file);
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL列名所在行号"))->setText(QStringLiteral("1"));
        click(&w, QStringLiteral("按钮_读入源字段"));
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_可导出字段"))->count(), 3);
        click(&w, QStringLiteral("按钮_读入接收字段"));
        const QList<QPair<QString, QString>> pairs = {{QStringLiteral("作者姓名"), QStringLiteral("作者姓名")},
                                                      {QStringLiteral("金额"), QStringLiteral("版费合计")},
                                                      {QStringLiteral("登记"), QStringLiteral("登记时间")}};
        // Source and target are paired by their place in the two chosen lists, so each round adds
        // one field to both.
        for (const auto &pair : pairs) {
            select(&w, QStringLiteral("列表框_可导出字段"), pair.first);
            click(&w, QStringLiteral("按钮_导出字段选择"));
            select(&w, QStringLiteral("列表框_可接收字段"), pair.second);
            click(&w, QStringLiteral("按钮_接收字段选择"));
        }
        click(&w, QStringLiteral("按钮_执行导入"));
        QVERIFY2(w.last_result().ok, qPrintable(w.last_result().summary()));
        QCOMPARE(w.last_result().imported, 2);
        Sql q(db());
        // The sheet has no 文章编号, so the import gives out the numbers itself. Sorting by them
        // yields the order of the sheet as long as later rows get higher numbers.
        QVERIFY(q.exec(QStringLiteral("SELECT [文章编号],[作者姓名],[版费合计],[登记时间] FROM [文章信息表] "
                                      "ORDER BY [文章编号]")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toString().startsWith(QStringLiteral("WG")));
        QCOMPARE(q.value(1).toString(), QStringLiteral("甲"));
        QCOMPARE(q.value(2).toDouble(), 12.5);
        // An .xls holds a date as a number with a date format, so this shows that the format was
        // recognised and the time kept to the minute.
        QCOMPARE(read_date(q.value(3)), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("乙"));
        QCOMPARE(q.value(2).toDouble(), 7.0);
        // An empty cell must not turn into an empty text or some default date.
        QVERIFY(q.value(3).isNull());
        QVERIFY(!q.next());
    }

    // Moves columns between the two lists with the buttons, then exports and reads the file back.
    // A chosen column leaves the left list, so the two counts add up to 68 throughout.
    void custom_export_window()
    {
        QVERIFY(add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024030001")},
                                                       {QStringLiteral("作者姓名"), QStringLiteral("张三")}}));
        CustomExportWindow w(ExportTarget::Articles);
        click(&w, QStringLiteral("按钮_导出到EXCEL"));
        QCOMPARE(Dialogs::shown_texts().last(), export_texts::kNoColumns);
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[作者姓名]"));
        click(&w, QStringLiteral("按钮_右移"));
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框5"))->title(), QStringLiteral("数据表字段(67)"));
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框6"))->title(), QStringLiteral("自定义导出字段(1)"));
        // 全选 keeps what was chosen, in its place, and adds the rest.
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[文章标题]"));
        click(&w, QStringLiteral("按钮_右移"));
        click(&w, QStringLiteral("按钮_全选"));
        QListWidget *chosen = child<QListWidget>(&w, QStringLiteral("列表框_自定义导出字段"));
        // The two columns chosen by hand plus the 66 that 全选 adds make 68.
        QCOMPARE(chosen->count(), 68);
        QCOMPARE(chosen->item(0)->text(), QStringLiteral("[作者姓名]"));
        QCOMPARE(chosen->item(1)->text(), QStringLiteral("[文章标题]"));
        // The set drops duplicates, so if it is as large as the list, no column was added a second
        // time.
        QSet<QString> all;
        for (int i = 0; i < chosen->count(); ++i)
            all.insert(chosen->item(i)->text());
        QCOMPARE(all.size(), 68);
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_数据表字段"))->count(), 0);
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框5"))->title(), QStringLiteral("数据表字段(0)"));
        QCOMPARE(child<QGroupBox>(&w, QStringLiteral("分组框6"))->title(), QStringLiteral("自定义导出字段(68)"));
        click(&w, QStringLiteral("按钮_清空"));
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_数据表字段"))->count(), 68);
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_自定义导出字段"))->count(), 0);
        // The order of choosing becomes the order in the sheet: the number in column 1, the author
        // in column 2.
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[文章信息表].[文章编号]"));
        click(&w, QStringLiteral("按钮_右移"));
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[作者姓名]"));
        click(&w, QStringLiteral("按钮_右移"));
        const QString path = dir_.filePath(QStringLiteral("window.xlsx"));
        // The path has to be queued before the click, because the export asks for its target file
        // while the click is being handled.
        Dialogs::queue_path(path);
        click(&w, QStringLiteral("按钮_导出到EXCEL"));
        const SheetReadResult sheet = read_sheet(path);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        QCOMPARE(sheet.data.text(1, 2), QStringLiteral("作者姓名"));
        QCOMPARE(sheet.data.text(2, 1), QStringLiteral("WG2024030001"));
        QCOMPARE(sheet.data.text(2, 2), QStringLiteral("张三"));
        w.grab().save(dir_.filePath(QStringLiteral("exchange_export.png")));
    }
};

// These tests create widgets, which need the full QApplication that QTEST_MAIN sets up.
QTEST_MAIN(TestExchangeWindows)
#include "test_exchange_windows.moc"
