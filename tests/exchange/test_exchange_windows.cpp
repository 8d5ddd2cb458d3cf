// The exchange windows offscreen, driven by objectName.

#include "exchange/custom_export_window.h"
#include "exchange/exchange_windows.h"
#include "exchange/sheet_import_window.h"
#include "exchange/statistics_window.h"
#include "exchange_fixture.h"

#include "core/openers.h"

#include <QAbstractButton>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace manudesk;
using namespace exchange_fixture;

namespace {

template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

void click(QWidget *w, const QString &name)
{
    QAbstractButton *b = child<QAbstractButton>(w, name);
    QVERIFY(b);
    b->click();
}

void select(QWidget *w, const QString &list, const QString &text)
{
    QListWidget *l = child<QListWidget>(w, list);
    QVERIFY(l);
    const QList<QListWidgetItem *> items = l->findItems(text, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    l->setCurrentItem(items.first());
}

} // namespace

class TestExchangeWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"));
        Dialogs::set_test_mode(true);
    }
    void init()
    {
        QVERIFY(clear());
        Dialogs::clear_shown();
    }

    void registered_titles()
    {
        register_exchange_windows();
        for (const char *title : {"从EXCEL表格导入文章信息", "从EXCEL表格导入期刊信息", "从EXCEL表格导入作者信息",
                                  "自定义选择导出文章信息", "自定义选择导出期刊信息",
                                  "数据统计分析--只统计标注为“已完结稿件”的记录", "日常征稿统计(默认显示收稿人当日情况)"})
            QVERIFY2(WindowOpeners::has(QString::fromUtf8(title)), title);
    }

    void import_window()
    {
        const QString file = dir_.filePath(QStringLiteral("import.xlsx"));
        QVERIFY(write_workbook(file, {{QStringLiteral("文章编号"), QStringLiteral("作者"), QStringLiteral("作者姓名"),
                                       QStringLiteral("金额")},
                                      {QStringLiteral("X"), QStringLiteral("甲"), QStringLiteral("甲全名"), 10},
                                      {QStringLiteral("Y"), QStringLiteral("乙"), QStringLiteral("乙全名"), QStringLiteral("坏")}}));
        SheetImportWindow w(ImportTarget::Articles);
        QCOMPARE(w.windowTitle(), QStringLiteral("从EXCEL表格导入文章信息"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL文档"))->setText(file);
        click(&w, QStringLiteral("按钮_读入源字段"));
        QCOMPARE(Dialogs::shown_texts().last(), import_texts::kHeaderRowMissing);
        child<QLineEdit>(&w, QStringLiteral("编辑框_EXCEL列名所在行号"))->setText(QStringLiteral("1"));
        click(&w, QStringLiteral("按钮_读入源字段"));
        QListWidget *sources = child<QListWidget>(&w, QStringLiteral("列表框_可导出字段"));
        QCOMPARE(sources->count(), 3);   // "文章编号" is never offered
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
        click(&w, QStringLiteral("按钮_下移导出字段"));
        QCOMPARE(chosen->item(1)->text(), QStringLiteral("作者姓名"));
        QCOMPARE(chosen->currentRow(), 1);

        select(&w, QStringLiteral("列表框_可接收字段"), QStringLiteral("作者姓名"));
        click(&w, QStringLiteral("按钮_接收字段选择"));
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
        QTimer::singleShot(0, &w, [&] { closed = w.close(); });
        click(&w, QStringLiteral("按钮_执行导入"));
        QVERIFY(!closed);
        QCOMPARE(w.last_result().imported, 1);
        QCOMPARE(w.last_result().failures.size(), 1);
        QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("第3行")));
        // Pairs: 作者 -> 作者姓名, 作者姓名 -> 文章备注, 金额 -> 版费合计.
        Sql q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT [作者姓名],[文章备注],[版费合计] FROM [文章信息表]")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("甲"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("甲全名"));
        QCOMPARE(q.value(2).toDouble(), 10.0);
        QCOMPARE(child<QWidget>(&w, QStringLiteral("进度条1"))->property("value").toInt(), 2);
        w.grab().save(QStringLiteral("/tmp/exchange_import.png"));
    }

    void statistics_windows()
    {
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
            QCOMPARE(grid->model()->rowCount(), 2);   // one group and the totals row
            QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("王"));
            QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("合计"));
            QCOMPARE(grid->model()->index(1, 2).data().toString(), QStringLiteral("120"));
            QChartView *bar = child<QChartView>(&w, QStringLiteral("柱状图控件1"));
            QChartView *pie = child<QChartView>(&w, QStringLiteral("饼形图控件1"));
            QVERIFY(bar->isVisible());
            QVERIFY(!pie->isVisible());
            QCOMPARE(bar->chart()->title(), QStringLiteral("推荐人荐稿利润情况统计柱状图"));
            QCOMPARE(bar->chart()->series().size(), 1);
            QCOMPARE(qobject_cast<QBarSeries *>(bar->chart()->series().first())->barSets().size(), 2);
            click(&w, QStringLiteral("选择框_饼状图"));
            QVERIFY(pie->isVisible());
            QVERIFY(bar->isVisible());   // several charts at once
            auto *slices = qobject_cast<QPieSeries *>(pie->chart()->series().first());
            QCOMPARE(slices->slices().first()->label(), QStringLiteral("王:文章共1篇，利润合计为：120"));
            click(&w, QStringLiteral("选择框_柱状图"));
            QVERIFY(!bar->isVisible());
            QTest::qWait(100);
            w.grab().save(QStringLiteral("/tmp/exchange_profit.png"));

            // The chart prints onto a printer (a PDF file here).
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QString pdf = dir_.filePath(QStringLiteral("chart.pdf"));
            printer.setOutputFileName(pdf);
            QVERIFY(w.print_chart(2, &printer));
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
            QCOMPARE(w.result().rows.first().amount, 500.0);
            click(&w, QStringLiteral("单选框_显示曲线图"));
            QVERIFY(child<QChartView>(&w, QStringLiteral("曲线图控件1"))->isVisible());
            QVERIFY(!child<QChartView>(&w, QStringLiteral("柱状图控件1"))->isVisible());
            QCOMPARE(child<QChartView>(&w, QStringLiteral("曲线图控件1"))->chart()->series().size(), 2);
            // A keyword that matches nothing: no groups, empty charts.
            child<QLineEdit>(&w, QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("没有"));
            click(&w, QStringLiteral("按钮_查询"));
            QVERIFY(w.result().rows.isEmpty());
            QCOMPARE(child<QTableView>(&w, QStringLiteral("高级表格1"))->model()->rowCount(), 0);
            click(&w, QStringLiteral("按钮_清除查询"));
            QCOMPARE(w.result().rows.size(), 1);
            QTest::qWait(100);
            w.grab().save(QStringLiteral("/tmp/exchange_daily.png"));
        }
    }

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
        click(&w, QStringLiteral("按钮_全选"));
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_自定义导出字段"))->count(), 67);
        click(&w, QStringLiteral("按钮_清空"));
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_数据表字段"))->count(), 68);
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_自定义导出字段"))->count(), 0);
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[文章信息表].[文章编号]"));
        click(&w, QStringLiteral("按钮_右移"));
        select(&w, QStringLiteral("列表框_数据表字段"), QStringLiteral("[作者姓名]"));
        click(&w, QStringLiteral("按钮_右移"));
        const QString path = dir_.filePath(QStringLiteral("window.xlsx"));
        Dialogs::queue_path(path);
        click(&w, QStringLiteral("按钮_导出到EXCEL"));
        const SheetReadResult sheet = read_sheet(path);
        QVERIFY2(sheet.ok, qPrintable(sheet.error));
        QCOMPARE(sheet.data.text(1, 2), QStringLiteral("作者姓名"));
        QCOMPARE(sheet.data.text(2, 1), QStringLiteral("WG2024030001"));
        QCOMPARE(sheet.data.text(2, 2), QStringLiteral("张三"));
        w.grab().save(QStringLiteral("/tmp/exchange_export.png"));
    }
};

QTEST_MAIN(TestExchangeWindows)
#include "test_exchange_windows.moc"
