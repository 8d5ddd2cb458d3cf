// The print windows, driven offscreen by objectName.

#include "printing/certificate_window.h"
#include "printing/envelope_window.h"
#include "printing/notice_window.h"
#include "printing/pages_print.h"
#include "printing/printing_register.h"
#include "printing/waybill_windows.h"
#include "tests/common/ui_driver.h"
#include "tests/printing/pdf_probe.h"
#include "tests/printing/printing_fixture.h"

#include "desk/openers.h"
#include "engine/rights.h"
#include "engine/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>

using namespace manudesk;
using namespace ui_driver;
namespace fx = printing_fixture;

namespace {

// initTestCase() stores these with the authors 张三, 李四 and 王五 in this order. Tests that open a
// window on several of them tell by the author or title which row was used.
const QString kA1 = QStringLiteral("WG2024030001");
const QString kA2 = QStringLiteral("WG2024030002");
const QString kA3 = QStringLiteral("WG2024030003");

// With PRINTING_GRAB=<folder>, the window is saved there as a picture and
// printed files are copied there.
QString grab_folder()
{
    // An unset variable reads as an empty string, which switches off both the pictures and the
    // copies.
    return qEnvironmentVariable("PRINTING_GRAB");
}

// The resize happens only when pictures are wanted, so an ordinary run keeps the window's own
// size. The result of save() is ignored: a picture that cannot be written fails no test.
void grab(QWidget *w, const QString &name)
{
    if (!grab_folder().isEmpty()) {
        w->resize(1280, 800);
        w->grab().save(QDir(grab_folder()).filePath(name + QStringLiteral(".png")));
    }
}

// A text expected on a printed page: its top left corner in millimetres
// (the horizontal centre instead when `centred`; any height when y < 0).
struct Spot {
    QString text;
    QPointF mm;
    bool centred = false;
};

// What print() hands to printouts_keep_their_paper(): where to look and what to find there.
// print() clears the file name when a check of its own fails, so that the caller has no page to
// read.
struct Printout {
    QString file;    // the PDF that must hold the page
    QSizeF paper_mm; // the page as it lies
    QList<Spot> spots;
};

// The session printer as a finished job or the printer dialog leaves it:
// US Letter, upright, printing into a PDF file.
void leave_printer_on_letter(const QString &file)
{
    // One printer is shared by the whole session, so whatever is set here is what the next print
    // job starts from. Leaving Letter behind shows whether a job sets its own paper.
    QPrinter &p = session_printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(file);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageOrientation(QPageLayout::Portrait);
}

// Builds the author panel an EnvelopeWindow is given, with the boxes under fixed object names. The
// panel belongs to parent and the boxes to the panel, so the caller deletes nothing.
QWidget *author_panel(QWidget *parent, const QString &name)
{
    auto *authors = new QWidget(parent);
    authors->setObjectName(QStringLiteral("作者管理"));
    const QList<QPair<QString, QString>> boxes = {
        {QStringLiteral("编辑框_邮政编码"), QStringLiteral("100083")},
        {QStringLiteral("编辑框_通联地址"), QStringLiteral("北京市学院路1号")},
        {QStringLiteral("编辑框_工作单位"), QStringLiteral("某大学")},
        {QStringLiteral("编辑框_姓名"), name}};
    for (const auto &[object, text] : boxes)
        (new QLineEdit(text, authors))->setObjectName(object);
    return authors;
}

} // namespace

// The tests share the database, the session printer, the list of printed reports, the certificate
// window's remembered state and the store files on disk. init() resets the user, the messages and
// the printed list; the rest is up to each test, which is why many begin by removing a store file
// or setting remembered_position.
class TestPrintingWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(fx::open_database(dir_));
        // This comes before the first window is made: the tests read messages from shown_texts()
        // and answer questions through queue_answer(), with nobody there to press a button.
        Dialogs::set_test_mode(true);
        register_printing_windows();
        // No pause between the certificates of a batch. The test that closes the window in
        // mid-batch sets a pause for itself and puts 0 back.
        certificate_window_state().batch_gap_ms = 0;
        for (const auto &[number, author, title] :
             {std::tuple{kA1, "张三", "论印刷术"}, std::tuple{kA2, "李四", "论造纸术"},
              std::tuple{kA3, "王五", "论指南针"}}) {
            QVERIFY(
                fx::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), number},
                                                           {QStringLiteral("作者姓名"), QString::fromUtf8(author)},
                                                           {QStringLiteral("文章标题"), QString::fromUtf8(title)},
                                                           {QStringLiteral("收刊人"), QStringLiteral("赵六")},
                                                           {QStringLiteral("寄刊地址"), QStringLiteral("上海市")},
                                                           {QStringLiteral("发表刊物"), QStringLiteral("教育研究")}}));
        }
    }

    // Qt Test calls this before every test function and every data row, so a staff sign-in left by
    // a test that stopped early does not reach the next one.
    void init()
    {
        fx::sign_in_admin();
        Dialogs::clear_shown();
        printed_reports().clear();
    }

    void every_window_is_registered_data()
    {
        QTest::addColumn<QString>("title");
        for (const char *t : {"快递单配置管理", "打印快递单", "信封参数设置", "证书制作和打印", "生成用稿通知"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void every_window_is_registered()
    {
        QFETCH(QString, title);
        QVERIFY(WindowOpeners::has(title));
    }

    void template_manager_is_for_the_administrator_only()
    {
        fx::sign_in_staff({});
        // open() returns true although the user is turned away: the title has an opener and it
        // ran. The refusal shows only in the message.
        QVERIFY(WindowOpeners::open(waybill_texts::kManagerTitle, nullptr));
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("只有管理员admin具有此操作权限！")});
    }

    void waybill_print_window()
    {
        // Both files outlive a test. The number K001 and the initial sender 无 checked below count
        // on starting without them.
        QFile::remove(waybill_store_path());
        QFile::remove(settings_path(kJkxxIni));
        {
            // The inner scope destroys this store before the window opens the same file. The
            // template is saved without a number and the store gives it K001.
            WaybillStore store;
            WaybillTemplate t;
            t.name = QStringLiteral("圆通");
            t.numbers.insert(QStringLiteral("收件人左"), 3);
            t.numbers.insert(QStringLiteral("收件人上"), 2);
            t.numbers.insert(QStringLiteral("收件人宽"), 5);
            t.numbers.insert(QStringLiteral("收件人高"), 1);
            t.numbers.insert(QStringLiteral("收件人字号"), 12);
            QVERIFY(store.save(t, true, {}, {}).ok);
        }
        WaybillPrintWindow w(kA1);
        grab(&w, QStringLiteral("waybill"));
        auto *list = child<QListWidget>(&w, QStringLiteral("列表框1"));
        QCOMPARE(list->count(), 1);
        // The list joins number and name with an asterisk. The template manager's list, tested
        // further down, shows the name alone.
        QCOMPARE(list->item(0)->text(), QStringLiteral("K001*圆通"));
        // The recipient comes from the manuscript's 收刊人 column; the sender and the contents boxes
        // start with defaults.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_收件人"))->text(), QStringLiteral("赵六"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_寄件人"))->text(), QStringLiteral("无"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_内件品名"))->text(), QStringLiteral("杂志"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_收件人左"))->text(), QStringLiteral("3"));
        QVERIFY(child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());
        // Template lengths are centimetres and report rectangles millimetres: 3, 2, 5 and 1 become
        // 30, 20, 50 and 10.
        QCOMPARE(w.report().control(QStringLiteral("收件人"))->rect_mm, QRectF(30, 20, 50, 10));

        // A changed box reaches the page only with the next preview.
        child<QLineEdit>(&w, QStringLiteral("编辑框_收件人"))->setText(QStringLiteral("钱七"));
        QCOMPARE(w.report().control(QStringLiteral("收件人"))->text, QStringLiteral("赵六"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(w.report().control(QStringLiteral("收件人"))->text, QStringLiteral("钱七"));

        child<QLineEdit>(&w, QStringLiteral("编辑框_寄件人"))->setText(QStringLiteral("编辑部"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存寄刊信息"))->click();
        QCOMPARE(load_waybill_sender().name, QStringLiteral("编辑部"));

        child<QLineEdit>(&w, QStringLiteral("编辑框_收件人左"))->setText(QStringLiteral("4.5"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存配置"))->click();
        // A new store reads the file again, so this proves that the layout was written and not
        // just kept in the window.
        QCOMPARE(WaybillStore().load(QStringLiteral("K001"))->numbers.value(QStringLiteral("收件人左")), 4.5);
        // Comparing the whole list also proves that the preview and the edits before it raised no
        // message.
        QCOMPARE(Dialogs::shown_texts(), (QStringList{waybill_texts::kSenderSaved, waybill_texts::kLayoutSaved}));

        child<QPushButton>(&w, QStringLiteral("按钮_打印"))->click();
        QCOMPARE(printed_reports().size(), 1);
        QVERIFY(printed_reports().first().with_dialog);
        // No preview was clicked after the layout changed, yet the printed page has the new left
        // edge: 4.5 cm is 45 mm.
        QCOMPARE(printed_reports().first().report.control(QStringLiteral("收件人"))->rect_mm.left(), 45.0);
    }

    // The print window's tools that change the shared templates take the
    // template manager's test: a staff member changes and deletes nothing.
    void waybill_print_window_template_tools_are_the_managers()
    {
        QFile::remove(waybill_store_path());
        {
            WaybillStore store;
            WaybillTemplate t;
            t.name = QStringLiteral("圆通");
            t.numbers.insert(QStringLiteral("收件人左"), 3);
            QVERIFY(store.save(t, true, {}, {}).ok);
        }
        fx::sign_in_staff({});
        WaybillPrintWindow w(kA1);
        w.show();
        // A template is selected and a box changed first, so that the modify, delete and save
        // tools have something to act on and are stopped by the user's rights alone.
        child<QListWidget>(&w, QStringLiteral("列表框1"))->setCurrentRow(0);
        child<QLineEdit>(&w, QStringLiteral("编辑框_收件人左"))->setText(QStringLiteral("9"));
        // Messages from opening the window must not count among the four refusals expected next.
        Dialogs::clear_shown();
        // Were a tool to open its editor anyway, the test would not hang.
        ModalCloser closer;
        for (const char *tool : {"超级按钮_添加模板", "超级按钮_修改模板", "超级按钮_删除模板", "超级按钮_保存模板"})
            child<QToolButton>(&w, QString::fromUtf8(tool))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList(4, QStringLiteral("只有管理员admin具有此操作权限！")));
        // The store is read again from disk: the template is still there and its left edge is 3,
        // not the 9 typed into the box.
        QCOMPARE(WaybillStore().list().size(), 1);
        QCOMPARE(WaybillStore().load(QStringLiteral("K001"))->numbers.value(QStringLiteral("收件人左")), 3.0);
        // The administrator's delete goes through.
        fx::sign_in_admin();
        // The answer has to be queued before the click, because the delete asks its question while
        // click() is running.
        Dialogs::queue_answer(true);
        // This is the window built under the staff sign-in, so the right is tested when the tool
        // is clicked and not when the window is made.
        child<QToolButton>(&w, QStringLiteral("超级按钮_删除模板"))->click();
        QCOMPARE(WaybillStore().list().size(), 0);
    }

    void waybill_editor_and_manager()
    {
        QFile::remove(waybill_store_path());
        {
            // With true the dialog makes a new template and proposes the first number, K001.
            // Further down, false with a number opens an existing one.
            WaybillEditorDialog editor(true, {}, nullptr);
            QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("K001"));
            // Saving without a name is refused, and the dialog stays usable, so the test goes on
            // filling in the same one.
            child<QPushButton>(&editor, QStringLiteral("按钮_保存"))->click();
            QCOMPARE(Dialogs::shown_texts().last(), waybill_texts::kNameEmpty);
            child<QLineEdit>(&editor, QStringLiteral("编辑框_快递单名称"))->setText(QStringLiteral("申通"));
            child<QLineEdit>(&editor, QStringLiteral("编辑框_寄件人宽"))->setText(QStringLiteral("6.5"));
            // The order is a whole number within its range; nothing else is taken as 0.
            for (const QString &order : {QStringLiteral("1000000"), QStringLiteral("2.5")}) {
                // 1000000 is beyond the range and 2.5 is not whole. The message has to name the
                // box, which tells the user where the mistake is.
                child<QLineEdit>(&editor, QStringLiteral("编辑框_序号"))->setText(order);
                child<QPushButton>(&editor, QStringLiteral("按钮_保存"))->click();
                QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“序号”")),
                         qPrintable(Dialogs::shown_texts().last()));
                QVERIFY(!editor.saved());
            }
            child<QLineEdit>(&editor, QStringLiteral("编辑框_序号"))->setText(QStringLiteral("12"));
            child<QPushButton>(&editor, QStringLiteral("按钮_保存"))->click();
            QVERIFY(editor.saved());
        }
        // The sample picture fills its box and follows its size.
        const QString picture = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                    .filePath(QStringLiteral("waybill_sample.png"));
        {
            // The sample is twice as wide as high. Scaled in proportion it will usually touch its
            // box on one side only, so the checks below accept either width or height.
            QImage sample(800, 400, QImage::Format_RGB32);
            sample.fill(Qt::blue);
            QVERIFY(sample.save(picture));
            // This second save changes nothing but the picture. The width 6.5 found in the manager
            // later shows that the other values came through it.
            WaybillEditorDialog change(false, QStringLiteral("K001"), nullptr);
            child<QLineEdit>(&change, QStringLiteral("编辑框_快递单样图"))->setText(picture);
            child<QPushButton>(&change, QStringLiteral("按钮_保存"))->click();
            QVERIFY(change.saved());
        }
        WaybillManagerWindow manager;
        manager.resize(1100, 700);
        manager.show();
        // The layout has to be carried out before anything is measured; until the events are
        // processed the label may not have its final size.
        QCoreApplication::processEvents();
        auto *shown = child<QLabel>(&manager, QStringLiteral("图片框1"));
        QVERIFY(shown);
        const int small = shown->pixmap().width();
        QVERIFY(small > 200);
        // One pixel of slack allows for rounding when the picture is scaled.
        QVERIFY(small >= shown->contentsRect().width() - 1
                || shown->pixmap().height() >= shown->contentsRect().height() - 1);
        manager.resize(1250, 780);
        QCoreApplication::processEvents();
        // After the window has grown the picture may not be smaller, and the next check wants it
        // to reach its box again, so it was scaled anew and not left at its first size.
        QVERIFY(shown->pixmap().width() >= small);
        QVERIFY(shown->pixmap().width() >= shown->contentsRect().width() - 1
                || shown->pixmap().height() >= shown->contentsRect().height() - 1);
        grab(&manager, QStringLiteral("waybill_manager"));
        auto *list = child<QListWidget>(&manager, QStringLiteral("列表框1"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("申通"));
        QCOMPARE(child<QLineEdit>(&manager, QStringLiteral("编辑框_寄件人宽"))->text(), QStringLiteral("6.5"));
        QVERIFY(child<QLineEdit>(&manager, QStringLiteral("编辑框_寄件人宽"))->isReadOnly());
        // Answering no keeps the entry. Answering yes removes it from the list and, as the last
        // check shows, from the file.
        Dialogs::queue_answer(false);
        child<QPushButton>(&manager, QStringLiteral("按钮_删除快递单"))->click();
        QCOMPARE(list->count(), 1);
        Dialogs::queue_answer(true);
        child<QPushButton>(&manager, QStringLiteral("按钮_删除快递单"))->click();
        QCOMPARE(list->count(), 0);
        QCOMPARE(WaybillStore().list().size(), 0);
    }

    void waybill_manager_closed_while_its_editor_waits()
    {
        QFile::remove(waybill_store_path());
        // The window is deleted inside the timer below. QPointer turns null at that moment, so the
        // test can see it without touching freed memory.
        QPointer<WaybillManagerWindow> manager = new WaybillManagerWindow;
        manager->show();
        bool editor_was_open = false;
        // The owner goes away (the main window closing) while the editor is modal.
        QTimer::singleShot(50, qApp, [&] {
            // This runs in the editor's own event loop. The flag proves that the editor was really
            // open when its owner was deleted; without it the test could pass having tested
            // nothing.
            editor_was_open = qobject_cast<WaybillEditorDialog *>(QApplication::activeModalWidget()) != nullptr;
            delete manager.data();
        });
        // click() returns only after the editor has gone, and by then the window that owns the
        // button no longer exists. The code that follows the editor must therefore not use the
        // window.
        child<QPushButton>(manager, QStringLiteral("按钮_添加快递单"))->click();
        QVERIFY(editor_was_open);
        QVERIFY(manager.isNull());
    }

    void certificate_window_lists_and_prints_in_batch()
    {
        QFile::remove(certificate_store_path());
        {
            CertificateStore store;
            CertificateTemplate t;
            t.number = QStringLiteral("MB001");
            t.name = QStringLiteral("荣誉证书");
            QList<CertificateItem> items;
            // Every item gets the fixed text 固定, but 正文2 is also bound to the 文章标题 column. The
            // checks below tell the two kinds apart.
            for (const QString &n : certificate_item_names())
                items.append(
                    {n, QStringLiteral("固定"), n == QStringLiteral("正文2") ? QStringLiteral("文章标题") : QString()});
            QVERIFY(store.add(t, items).ok);
        }
        // The position is the list row a new window opens on. It outlives the windows, so each
        // test sets the row it needs.
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1, kA2, kA3});
        QVERIFY(w.ready());
        grab(&w, QStringLiteral("certificate"));
        auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
        QCOMPARE(grid->rowCount(), 3);
        // Column 3 holds the author and column 0 the tick box.
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("李四"));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(grid->item(r, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"))->item(0)->text(),
                 QStringLiteral("MB001*荣誉证书"));
        // A bound item shows the first manuscript's value, an unbound one the template's fixed
        // text.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_正文2"))->text(), QStringLiteral("论印刷术"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_正文1"))->text(), QStringLiteral("固定"));
        // The template stores 固定 for this item as well, yet the box shows today's date.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_落款时间"))->text(),
                 chinese_date_text(QDate::currentDate()));
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_正文2数据字段"))->currentText(),
                 QStringLiteral("文章标题"));
        QVERIFY(child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());

        // With nothing ticked the batch gives a message and ends.
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{certificate_texts::kNoTicked});

        auto *toggle = child<QPushButton>(&w, QStringLiteral("按钮_全选控制"));
        toggle->click();
        // The button's text names what the next click will do, so it changes along with the ticks.
        QCOMPARE(toggle->text(), QStringLiteral("取消"));
        QCOMPARE(grid->item(2, 0)->checkState(), Qt::Checked);
        toggle->click();
        QCOMPARE(toggle->text(), QStringLiteral("全选"));
        QCOMPARE(grid->item(0, 0)->checkState(), Qt::Unchecked);

        // The first row stays unticked, so the batch must follow the ticks and not the manuscript
        // on display.
        grid->item(1, 0)->setCheckState(Qt::Checked);
        grid->item(2, 0)->setCheckState(Qt::Checked);
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        QCOMPARE(printed_reports().size(), 2);
        // The printer dialog belongs to the first row of the list. That row is not printed here,
        // so both certificates go out without it.
        QVERIFY(!printed_reports()[0].with_dialog);
        QVERIFY(!printed_reports()[1].with_dialog);
        QCOMPARE(printed_reports()[0].report.parameters.value(QStringLiteral("正文2")), QStringLiteral("论造纸术"));
        QCOMPARE(printed_reports()[1].report.parameters.value(QStringLiteral("正文2")), QStringLiteral("论指南针"));
        // The preview keeps the last printed manuscript.
        QCOMPARE(w.report().parameters.value(QStringLiteral("正文2")), QStringLiteral("论指南针"));

        // Portrait swaps the page.
        auto *orientation = child<QComboBox>(&w, QStringLiteral("组合框_纸张方向"));
        // The new direction is applied by the preview click: the page of 238 x 170 mm turns into
        // 170 x 238.
        orientation->setCurrentText(QStringLiteral("纵向"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(w.report().paper_mm, QSizeF(170, 238));
    }

    void certificate_template_commands()
    {
        QFile::remove(certificate_store_path());
        // If the store file were missing, the window would start with the shipped template, as a
        // later test shows. An existing file without templates keeps the list empty.
        CertificateStore{}; // a file without templates, made before the window
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1});
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"))->count(), 0);
        // No template: saving reports that nothing was saved.
        child<QToolButton>(&w, QStringLiteral("超级按钮_保存模板"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), certificate_texts::kNoTemplate);
        // An empty body path is a case of its own, with its own message. A path to a file that
        // does not exist is tested with the batches.
        child<QLineEdit>(&w, QStringLiteral("编辑框_RTF模板"))->clear();
        child<QPushButton>(&w, QStringLiteral("按钮_编辑RTF模板"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), certificate_texts::kNoBody);

        CertificateAddDialog add(QStringLiteral("MB001"));
        // A new template needs a name; without one the dialog is not confirmed.
        child<QPushButton>(&add, QStringLiteral("按钮_确定并保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), certificate_texts::kNameNeeded);
        QVERIFY(!add.confirmed());
        child<QLineEdit>(&add, QStringLiteral("编辑框_新模板名称"))->setText(QStringLiteral("聘书"));
        child<QPushButton>(&add, QStringLiteral("按钮_确定并保存"))->click();
        QVERIFY(add.confirmed());
        QCOMPARE(add.number(), QStringLiteral("MB001"));
        // 取消 withdraws the confirmation and closes the dialog.
        add.show();
        child<QPushButton>(&add, QStringLiteral("按钮_取消"))->click();
        QVERIFY(!add.confirmed());
        QVERIFY(!add.isVisible());
        // The dialog had been confirmed before it was shown again, so both the flag and the result
        // must be those of the second closing. A caller that tests either one then adds no
        // template.
        QCOMPARE(add.result(), int(QDialog::Rejected));
    }

    void certificate_list_item_maps_to_its_whole_number()
    {
        QFile::remove(certificate_store_path());
        {
            CertificateStore store;
            // MB100 is the beginning of MB1000. Finding a template by the start of its number, or
            // by a fixed number of characters, would confuse the two.
            for (const auto &[number, text] : {std::pair{QStringLiteral("MB100"), QStringLiteral("甲")},
                                               std::pair{QStringLiteral("MB1000"), QStringLiteral("乙")}}) {
                CertificateTemplate t;
                t.number = number;
                t.name = QStringLiteral("证书") + text;
                QList<CertificateItem> items;
                // Each template carries its own text, 甲 or 乙, in every item, so one box is enough
                // to tell which template was loaded.
                for (const QString &n : certificate_item_names())
                    items.append({n, text, QString()});
                const CertificateResult r = store.add(t, items);
                QVERIFY2(r.ok, qPrintable(r.message));
                QCOMPARE(r.number, number);
            }
        }
        // The window is to open on the second row and load that template at once, before any
        // selection is made.
        certificate_window_state().remembered_position = 1;
        CertificateWindow w({kA1});
        auto *list = child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"));
        auto *body1 = child<QLineEdit>(&w, QStringLiteral("编辑框_正文1"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("MB1000*证书乙"));
        QCOMPARE(certificate_window_state().current_template, QStringLiteral("MB1000"));
        QCOMPARE(body1->text(), QStringLiteral("乙"));
        // Changing the current row is enough to load a template. The test goes there and back, so
        // that a box left over from the earlier template would be noticed.
        list->setCurrentRow(0);
        QCOMPARE(certificate_window_state().current_template, QStringLiteral("MB100"));
        QCOMPARE(body1->text(), QStringLiteral("甲"));
        list->setCurrentRow(1);
        QCOMPARE(body1->text(), QStringLiteral("乙"));

        // Lengths are whole millimetres within their range; a refused one names its box and saves nothing.
        auto *width = child<QLineEdit>(&w, QStringLiteral("编辑框_打印宽度"));
        // The width as loaded, kept as text. After each refused save it is compared with the width
        // in the file.
        const QString kept = width->text();
        for (const QString &text : {QStringLiteral("100000"), QStringLiteral("23.8")}) {
            width->setText(text);
            child<QToolButton>(&w, QStringLiteral("超级按钮_保存模板"))->click();
            QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“纸宽”")),
                     qPrintable(Dialogs::shown_texts().last()));
            // The file is read again to show that the refused text changed nothing, not even to a
            // rounded 24 or 23.
            QCOMPARE(QString::number(CertificateStore().load(QStringLiteral("MB1000"))->print_width), kept);
        }
        // This state outlives the window. Left at 1, it would point past the end of a list that
        // holds a single template.
        certificate_window_state().remembered_position = 0;
    }

    // Every length box is read when a preview or a batch starts: a text its
    // reader refuses is named, and nothing is drawn or printed with a 0.
    void certificate_lengths_are_read_before_preview_and_batch_data()
    {
        // box is the object name of the length box, label the name the message must quote, text
        // the entry to be refused: a fraction, letters or a number that is too large.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("paper width") << "编辑框_打印宽度"
                                     << "纸宽"
                                     << "23.8";
        QTest::newRow("content left") << "编辑框_内容左起"
                                      << "内容左"
                                      << "abc";
        QTest::newRow("seal diameter") << "编辑框_印章直径"
                                       << "印章直径"
                                       << "23.8";
        QTest::newRow("seal top too large") << "编辑框_印章上起位"
                                            << "印章上起位"
                                            << "100000";
    }
    void certificate_lengths_are_read_before_preview_and_batch()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, text);
        // Without a store file the window begins with the shipped template, whose lengths are
        // accepted. The text typed below is then the only bad one.
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1, kA2});
        QVERIFY(w.ready());
        // The counts of one and two messages below depend on the window having opened without any.
        QVERIFY(Dialogs::shown_texts().isEmpty());
        // The page as first drawn. A refused preview has to leave this report as it is, so the
        // size is compared again afterwards.
        const QSizeF paper = w.report().paper_mm;
        child<QLineEdit>(&w, box)->setText(text);
        const QString named = QStringLiteral("“%1”").arg(label);

        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY2(Dialogs::shown_texts().last().contains(named), qPrintable(Dialogs::shown_texts().last()));
        QCOMPARE(w.report().paper_mm, paper);

        auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
        grid->item(1, 0)->setCheckState(Qt::Checked);
        // The batch reads the boxes itself and does not rely on the preview having refused them,
        // hence a second message. It has to stop before the first certificate and must not stay
        // marked as running.
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        QCOMPARE(Dialogs::shown_texts().size(), 2);
        QVERIFY2(Dialogs::shown_texts().last().contains(named), qPrintable(Dialogs::shown_texts().last()));
        QVERIFY(printed_reports().isEmpty());
        QVERIFY(!w.batch_running());
    }

    // A user who may not see the author or the title still prints
    // certificates and notices: what a hidden column would put on paper is
    // left empty, never "***" nor the stored value.
    void prints_leave_hidden_values_empty()
    {
        fx::sign_in_staff(QStringLiteral("[作者姓名]"));
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        {
            CertificateWindow w({kA1, kA2});
            QVERIFY(w.ready());
            QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            // A reference to the window's own report, so it is used only while the window lives.
            const Report &r = w.report();
            const QString body = r.expanded_text(*r.control(QStringLiteral("证书内容")));
            QVERIFY2(!body.contains(QStringLiteral("***")) && !body.contains(QStringLiteral("张三")), qPrintable(body));
            // The words around the empty name are still printed: the hidden value is left out, not
            // the line it stands in.
            QVERIFY(body.contains(QStringLiteral("老师：")));
            auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
            // With both manuscripts ticked, the batch has to leave the value out for a row other
            // than the displayed one too.
            grid->item(0, 0)->setCheckState(Qt::Checked);
            grid->item(1, 0)->setCheckState(Qt::Checked);
            child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
            QCOMPARE(printed_reports().size(), 2);
            for (const PrintedReport &p : printed_reports()) {
                const QString printed = p.report.expanded_text(*p.report.control(QStringLiteral("证书内容")));
                QVERIFY2(!printed.contains(QStringLiteral("***")) && !printed.contains(QStringLiteral("张三")),
                         qPrintable(printed));
            }
            // Emptied so that the count at the end of the test covers the notice alone.
            printed_reports().clear();

            // Unbound, a hidden item's box is the user's: what he types prints.
            child<QComboBox>(&w, QStringLiteral("组合框_抬头数据字段"))->setCurrentText(certificate_texts::kNone);
            child<QLineEdit>(&w, QStringLiteral("编辑框_抬头内容"))->setText(QStringLiteral("作者"));
            // The column is still hidden, but the item no longer takes its value from there. The
            // typed 作者 must therefore appear in front of 老师：.
            child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
            QVERIFY(Dialogs::shown_texts().isEmpty());
            QVERIFY(w.report()
                        .expanded_text(*w.report().control(QStringLiteral("证书内容")))
                        .startsWith(QStringLiteral("作者 老师：")));
        }

        // The notice opens; the hidden title's box starts empty and prints as typed.
        fx::sign_in_staff(QStringLiteral("[文章标题]"));
        Dialogs::clear_shown();
        NoticeWindow n(kA1);
        QCOMPARE(child<QLineEdit>(&n, QStringLiteral("编辑框_文章标题"))->text(), QString());
        // A notice cannot be built without a body, so the shipped one is entered; otherwise the
        // message about the missing body would break the check for no messages.
        child<QLineEdit>(&n, QStringLiteral("编辑框_调用模板"))->setText(notice_default_body());
        child<QPushButton>(&n, QStringLiteral("按钮_预览效果"))->click();
        child<QPushButton>(&n, QStringLiteral("按钮_打印用稿"))->click();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(printed_reports().size(), 1);
        printed_reports().clear();
    }

    void notice_window()
    {
        NoticeWindow w(kA1);
        grab(&w, QStringLiteral("notice"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->text(), QStringLiteral("张三"));
        // The name comes from the manuscript's 发表刊物 column with 杂志社 appended. The test adds no
        // journal row for it.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_落款名称"))->text(), QStringLiteral("教育研究杂志社"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_顶部标题"))->text(), QStringLiteral("教育研究杂志社"));
        // Without a body the preview gives a message and the view stays empty.
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{notice_texts::kNoBody});
        QVERIFY(!child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());

        child<QLineEdit>(&w, QStringLiteral("编辑框_调用模板"))->setText(notice_default_body());
        // The box is edited before the preview: the page has to show 张三丰, while the last check
        // finds 张三 still in the database.
        child<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->setText(QStringLiteral("张三丰"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_印章左"))->setText(QStringLiteral("12.5"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        auto *view = child<ReportView>(&w, QStringLiteral("打印显示器1"));
        QVERIFY(view->has_report());
        grab(&w, QStringLiteral("notice_preview"));
        const Report &r = view->report();
        QVERIFY(
            r.expanded_text(*r.control(QStringLiteral("用稿正文"))).contains(QStringLiteral("尊敬的张三丰先生/女士")));
        // The box takes centimetres: 12.5 is drawn at 125 mm.
        QCOMPARE(r.control(QStringLiteral("图章"))->rect_mm.left(), 125.0);
        child<QPushButton>(&w, QStringLiteral("按钮_打印用稿"))->click();
        QCOMPARE(printed_reports().size(), 1);
        QVERIFY(printed_reports().first().with_dialog);
        // The manuscript itself is not changed.
        QCOMPARE(
            query_scalar(fx::db(), QStringLiteral("SELECT [作者姓名] FROM [文章信息表] WHERE [文章编号] = ?"), {kA1})
                .toString(),
            QStringLiteral("张三"));
    }

    // Every printout through a real printer into a PDF: the page keeps its
    // form's paper and the texts sit where the form puts them, printed
    // directly and through the printer dialog (which hands the printer back
    // on US Letter, as the dialog does for a custom paper).
    void printouts_keep_their_paper_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dialog");
        // Six printouts by two routes give twelve rows. The kind is also the text print() goes by,
        // so a new kind needs a branch there.
        for (const char *kind :
             {"waybill", "envelope 2", "envelope 9", "certificate landscape", "certificate portrait", "notice"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, direct").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, dialog").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
        }
    }
    void printouts_keep_their_paper()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dialog);
        // Each row writes a file of its own, for example envelope_2_dialog.pdf, so no row can pass
        // on a page left by another.
        const QString pdf = dir_.filePath(QString(kind).replace(QLatin1Char(' '), QLatin1Char('_'))
                                          + (dialog ? QStringLiteral("_dialog.pdf") : QStringLiteral("_direct.pdf")));
        // Direct prints go to the file the printer holds; the dialog names it.
        leave_printer_on_letter(dialog ? QString() : pdf);
        int dialogs = 0;
        // The hook takes the place of the printer dialog, and returning true means it was
        // accepted. It sets Letter again at that point, so the form's paper has to be applied
        // after the dialog and not just before it.
        print_dialog_hook() = [&](QPrinter &p) {
            ++dialogs;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::Letter));
            p.setPageOrientation(QPageLayout::Portrait);
            return true;
        };
        const Printout expected = print(kind, dialog, pdf);
        // The hook refers to this function's local variables, so it must be gone before they are.
        print_dialog_hook() = nullptr;
        // The printer lives on after the test. With the name left in place, a later job could
        // write over this file.
        session_printer().setOutputFileName({});
        // One dialog for the dialog route and none for the direct one, even when the direct route
        // prints two certificates.
        QCOMPARE(dialogs, dialog ? 1 : 0);

        const pdf_probe::Page page = pdf_probe::read(expected.file);
        QVERIFY2(page.ok, qPrintable(page.error));
        QCOMPARE(page.pages, 1);
        // Half a millimetre allows for rounding. A page left on Letter, about 216 x 279 mm, or one
        // turned the wrong way is far outside it.
        QVERIFY2(qAbs(page.size_mm.width() - expected.paper_mm.width()) < 0.5
                     && qAbs(page.size_mm.height() - expected.paper_mm.height()) < 0.5,
                 qPrintable(QStringLiteral("page %1 x %2 mm").arg(page.size_mm.width()).arg(page.size_mm.height())));
        for (const Spot &spot : expected.spots) {
            const auto box = pdf_probe::find(page, spot.text);
            QVERIFY2(box, qPrintable(QStringLiteral("no \"%1\" on the page").arg(spot.text)));
            // A centred text is measured at its middle, because its left edge moves with the width
            // of the font used.
            const QPointF at = spot.centred ? QPointF(box->center().x(), box->top()) : box->topLeft();
            // The allowance covers the gap between a control's corner and the ink of its text. A
            // negative expected height leaves the height unchecked.
            QVERIFY2(qAbs(at.x() - spot.mm.x()) < 2.0 && (spot.mm.y() < 0 || qAbs(at.y() - spot.mm.y()) < 2.5),
                     qPrintable(QStringLiteral("\"%1\" at %2, %3 mm, expected %4, %5")
                                    .arg(spot.text)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(spot.mm.x())
                                    .arg(spot.mm.y())));
            if (spot.text == QStringLiteral("010-88886666")) {
                // 2 pt after each of 12 characters at 10 pt: wider than bare
                // digits, well inside the 80 mm box.
                QVERIFY2(box->width() > 28 && box->width() < 45, qPrintable(QString::number(box->width())));
            }
        }
    }

    void notice_prints_the_manuscript_it_shows()
    {
        // A page built for another manuscript is still in the session's notice.
        {
            // This window is closed again at the end of the scope, but the notice it built stays
            // behind in the session.
            NoticeWindow first(kA2);
            child<QLineEdit>(&first, QStringLiteral("编辑框_调用模板"))->setText(notice_default_body());
            child<QPushButton>(&first, QStringLiteral("按钮_预览效果"))->click();
        }
        NoticeWindow w(kA1);
        auto *date = child<QDateEdit>(&w, QStringLiteral("日期框_落款时间"));
        QCOMPARE(date->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        // Setting the date fills the text box in the Chinese form: 2024-03-05 becomes 2024年3月5日,
        // without the zeros.
        date->setDate(QDate(2024, 3, 5));
        QCOMPARE(date->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_落款时间"))->text(), QStringLiteral("2024年3月5日"));
        // Printing without a body must be refused here too. Otherwise the page left over from the
        // other manuscript would be printed.
        child<QPushButton>(&w, QStringLiteral("按钮_打印用稿"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{notice_texts::kNoBody});
        QVERIFY(printed_reports().isEmpty());
        child<QLineEdit>(&w, QStringLiteral("编辑框_调用模板"))->setText(notice_default_body());
        // No preview was clicked in this window: the print button builds the page from the boxes
        // itself, and the author must be 张三 and not the 李四 of the earlier notice.
        child<QPushButton>(&w, QStringLiteral("按钮_打印用稿"))->click();
        QCOMPARE(printed_reports().size(), 1);
        const Report &r = printed_reports().first().report;
        QCOMPARE(r.parameters.value(QStringLiteral("作者姓名")), QStringLiteral("张三"));
        QVERIFY(r.expanded_text(*r.control(QStringLiteral("用稿正文"))).contains(QStringLiteral("2024年3月5日")));
    }

    void a_new_installation_shows_the_shipped_certificate()
    {
        // With no store file, the window itself puts the shipped template in place; the test
        // creates none.
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1});
        auto *list = child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("MB001*荣誉证书"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_RTF模板"))->text(), certificate_default_body());
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_证书图片"))->text(), certificate_default_picture());
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_印章路径"))->text(), certificate_default_seal());
        // In the shipped template the heading follows the author and 正文2 the title, so both boxes
        // show the manuscript's values.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_抬头内容"))->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_正文2"))->text(), QStringLiteral("论印刷术"));
        const Report &r = w.report();
        QVERIFY(r.expanded_text(*r.control(QStringLiteral("证书内容"))).startsWith(QStringLiteral("张三 老师：")));
        grab(&w, QStringLiteral("certificate_shipped"));
    }

    // The shipped certificate prints its seal beside the signing date, never
    // over it (the seal is opaque).
    void shipped_certificate_keeps_the_date_clear_of_the_seal()
    {
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1});
        QVERIFY(w.ready());
        // The first row is the one that brings up the printer dialog, and the hook below names the
        // file there. Another row would print without calling it.
        child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"))->item(0, 0)->setCheckState(Qt::Checked);
        const QString pdf = dir_.filePath(QStringLiteral("shipped_certificate.pdf"));
        print_dialog_hook() = [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        print_dialog_hook() = nullptr;
        session_printer().setOutputFileName({});
        QVERIFY(!printed_reports().isEmpty());
        // A batch adds a number to each file, so the page is in the file numbered 1 and not under
        // the name the dialog gave.
        const QString printed = numbered_file_name(pdf, 1);
        const pdf_probe::Page page = pdf_probe::read(printed);
        QVERIFY2(page.ok, qPrintable(page.error));
        // The seal boxes hold millimetres, the unit of the page read back from the PDF. The round
        // seal is represented by the square around it.
        const double left = child<QLineEdit>(&w, QStringLiteral("编辑框_印章左起位"))->text().toDouble();
        const double top = child<QLineEdit>(&w, QStringLiteral("编辑框_印章上起位"))->text().toDouble();
        const double size = child<QLineEdit>(&w, QStringLiteral("编辑框_印章直径"))->text().toDouble();
        const QRectF seal(left, top, size, size);
        for (const char *item : {"落款时间", "落款名称"}) {
            // Blanks are taken out because the page is searched without them, as with 张三（收） in
            // print(), where the layout has two blanks after the name.
            const QString text =
                printed_reports().last().report.parameters.value(QString::fromUtf8(item)).remove(QLatin1Char(' '));
            const auto box = pdf_probe::find(page, text);
            QVERIFY2(box, qPrintable(text));
            QVERIFY2(!box->intersects(seal), qPrintable(QStringLiteral("\"%1\" at %2,%3 under the seal at %4,%5")
                                                            .arg(text)
                                                            .arg(box->left())
                                                            .arg(box->top())
                                                            .arg(left)
                                                            .arg(top)));
        }
        // An optional picture for looking at by hand. It needs the pdftoppm tool, and the result
        // is ignored, so its absence fails nothing.
        const QString shots = qEnvironmentVariable("MANUDESK_SHOTS");
        if (!shots.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), printed,
                               shots + QStringLiteral("/certificate")});
    }

    // 取消 in the first certificate's printer dialog ends the batch; a
    // batch printed to a file never overwrites an earlier batch's files; a
    // body or help file that does not open is said so.
    void certificate_batch_cancel_numbering_and_missing_files()
    {
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1, kA2, kA3});
        QVERIFY(w.ready());
        auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
        for (int r = 0; r < 3; ++r)
            grid->item(r, 0)->setCheckState(Qt::Checked);
        int dialogs = 0;
        // Returning false stands for 取消 in the printer dialog.
        print_dialog_hook() = [&](QPrinter &) {
            ++dialogs;
            return false;
        };
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        // Three rows are ticked but there is one dialog: after the refusal the other two are not
        // tried.
        QCOMPARE(dialogs, 1);
        QVERIFY(printed_reports().isEmpty());

        // A new folder, so the numbering is known to begin at 1.
        QDir folder(dir_.filePath(QStringLiteral("batches")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString pdf = folder.filePath(QStringLiteral("证书.pdf"));
        print_dialog_hook() = [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        // The dialog is answered for the first certificate, and the other two follow it to the
        // same printer and file name.
        QCOMPARE(printed_reports().size(), 3);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(QFileInfo::exists(numbered_file_name(pdf, n)));
        // The content of file 1 is replaced by a marker. If the second batch wrote to that file,
        // the marker would be gone.
        QFile first(numbered_file_name(pdf, 1));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("earlier batch");
        first.close();
        // Numbers 1 to 3 are taken, so this batch of three continues with 4 to 6.
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        print_dialog_hook() = nullptr;
        session_printer().setOutputFileName({});
        QCOMPARE(printed_reports().size(), 6);
        QVERIFY(QFileInfo::exists(numbered_file_name(pdf, 6)));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("earlier batch"));
        // Six files exist, so 7 is the next free number. Another base name in the same folder is
        // counted separately and begins at 1.
        QCOMPARE(first_free_file_number(pdf), 7);
        QCOMPARE(first_free_file_number(folder.filePath(QStringLiteral("其他.pdf"))), 1);

        Dialogs::clear_shown();
        // This list is checked as well: for a file that is not there, the button must give a
        // message and must not try to open it.
        Dialogs::opened_paths().clear();
        const QString missing = dir_.filePath(QStringLiteral("没有.rtf"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_RTF模板"))->setText(missing);
        child<QPushButton>(&w, QStringLiteral("按钮_编辑RTF模板"))->click();
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY(Dialogs::shown_texts().first().contains(QStringLiteral("没有.rtf")));
        QVERIFY(Dialogs::opened_paths().isEmpty());
    }

    void closing_the_certificate_window_ends_its_batch()
    {
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        // The pause has to be clearly longer than the 100 ms after which the timer closes the
        // window. It is what keeps the batch waiting between its two certificates.
        certificate_window_state().batch_gap_ms = 300;
        // The window is made with new because it deletes itself when closed, which an object on
        // the stack must not do. QPointer shows when that has happened.
        QPointer<CertificateWindow> w = new CertificateWindow({kA1, kA2, kA3});
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        auto *grid = child<QTableWidget>(w, QStringLiteral("高级表格_待打印文章列表"));
        // The first row is left out, so no printer dialog comes in the way.
        grid->item(1, 0)->setCheckState(Qt::Checked);
        grid->item(2, 0)->setCheckState(Qt::Checked);
        auto *progress = child<QProgressBar>(w, QStringLiteral("进度条_批量打印"));
        // Stays -1 if the timer never ran or the progress bar was hidden, so the later comparison
        // with 1 covers both.
        int seen = -1;
        // Closed during the pause after the first certificate.
        QTimer::singleShot(100, w, [&] {
            // After the first certificate the bar stands at 1. The value is taken before close(),
            // while the bar still exists.
            seen = progress->isVisible() ? progress->value() : -1;
            w->close();
        });
        // The batch runs inside this click and handles events while it pauses, which is how the
        // timer gets its turn. The window is closed in the middle of its own button's work.
        child<QPushButton>(w, QStringLiteral("按钮_批量打印"))->click();
        certificate_window_state().batch_gap_ms = 0;
        QCOMPARE(seen, 1);
        // The deletion may come with a later event, so the check waits for it instead of expecting
        // it at once.
        QTRY_VERIFY(w.isNull());
        // Two rows were ticked and one was printed: the second certificate must not follow once
        // the window is closed.
        QCOMPARE(printed_reports().size(), 1);
    }

    void envelope_reads_the_author_shown_when_printing()
    {
        // Declared before the envelope window and therefore destroyed after it, since the window
        // still reads this panel when it prints.
        QWidget authors;
        authors.setObjectName(QStringLiteral("作者管理"));
        // Creates one named box owned by the panel and returns it, so that the test can change the
        // name later on.
        auto box = [&](const QString &name, const QString &text) {
            auto *e = new QLineEdit(text, &authors);
            e->setObjectName(name);
            return e;
        };
        box(QStringLiteral("编辑框_邮政编码"), QStringLiteral("100083"));
        box(QStringLiteral("编辑框_通联地址"), QStringLiteral("北京市"));
        box(QStringLiteral("编辑框_工作单位"), QStringLiteral("某大学"));
        QLineEdit *name = box(QStringLiteral("编辑框_姓名"), QStringLiteral("张三"));

        EnvelopeWindow w(&authors);
        grab(&w, QStringLiteral("envelope"));
        auto *sizes = child<QComboBox>(&w, QStringLiteral("组合框1"));
        QCOMPARE(sizes->currentText(), QStringLiteral("2号信封 110*180"));
        QCOMPARE(w.size(), (EnvelopeSize{1100, 1800}));
        sizes->setCurrentIndex(3);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
        // user. The signal is sent by hand to imitate one.
        emit sizes->activated(3);
        QCOMPARE(w.size(), (EnvelopeSize{1620, 2290}));

        name->setText(QStringLiteral("李四")); // another author selected meanwhile
        child<QPushButton>(&w, QStringLiteral("按钮_确定打印"))->click();
        QCOMPARE(printed_reports().size(), 1);
        const Report &r = printed_reports().first().report;
        // The page lies on its long side: 1620 x 2290 tenths of a millimetre becomes 229 mm wide
        // and 162 mm high.
        QCOMPARE(r.paper_mm, QSizeF(229, 162));
        bool found = false;
        // The texts are searched without regard to their place, so a change in the layout's order
        // does not break this test. The name must be the one in the panel at the moment of
        // printing.
        for (const ReportControl &c : r.controls)
            found = found || c.text == QStringLiteral("李四  （收）");
        QVERIFY(found);

        child<QLineEdit>(&w, QStringLiteral("编辑框_信封落款"))->setText(QStringLiteral("编辑部"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存落款"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), envelope_texts::kSaved);
        QCOMPARE(load_envelope_sender().signature, QStringLiteral("编辑部"));

        w.show();
        // The cancel button asks first: no leaves the window open, yes closes it. It has to be
        // shown beforehand for the visibility to mean anything.
        Dialogs::queue_answer(false);
        child<QPushButton>(&w, QStringLiteral("按钮_取消打印"))->click();
        QVERIFY(w.isVisible());
        Dialogs::queue_answer(true);
        child<QPushButton>(&w, QStringLiteral("按钮_取消打印"))->click();
        QVERIFY(!w.isVisible());
    }

private:
    // Drives the window of one printout to print it and says what the page must show.
    Printout print(const QString &kind, bool dialog, const QString &pdf)
    {
        Printout out;
        out.file = pdf;
        if (kind == QStringLiteral("waybill")) {
            QFile::remove(waybill_store_path());
            {
                WaybillStore store;
                WaybillTemplate t;
                t.name = QStringLiteral("圆通");
                // Left edge and top edge in centimetres, then the font size in points. The
                // expected spots further down are the same edges in millimetres: 3 and 2 give 30
                // and 20.
                const QList<std::tuple<QString, double, double, double>> items = {
                    {QStringLiteral("收件人"), 3, 2, 10},
                    {QStringLiteral("收件电话"), 3, 4, 10},
                    {QStringLiteral("寄件人"), 12, 2, 12}};
                for (const auto &[item, left, top, size] : items) {
                    t.numbers.insert(item + QStringLiteral("左"), left);
                    t.numbers.insert(item + QStringLiteral("上"), top);
                    t.numbers.insert(item + QStringLiteral("宽"), 8);
                    t.numbers.insert(item + QStringLiteral("高"), 1);
                    t.numbers.insert(item + QStringLiteral("字号"), size);
                }
                // Two points of extra space after each character of the telephone number. The
                // caller checks the printed width for it.
                t.numbers.insert(QStringLiteral("收件电话字距"), 2);
                // Leaving here returns no paper size and no spots, so the caller's checks fail
                // instead of passing on an unprepared page.
                if (!store.save(t, true, {}, {}).ok)
                    return out;
            }
            WaybillPrintWindow w(kA1);
            child<QLineEdit>(&w, QStringLiteral("编辑框_收件电话"))->setText(QStringLiteral("010-88886666"));
            child<QLineEdit>(&w, QStringLiteral("编辑框_寄件人"))->setText(QStringLiteral("编辑部"));
            // The boxes were changed after the window drew its first page. The direct route prints
            // the window's report as it stands, so the preview has to bring it up to date.
            child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
            // The button always goes through the dialog. The direct route hands the same report to
            // print_report() with false, which prints on the session printer without asking.
            if (dialog)
                child<QPushButton>(&w, QStringLiteral("按钮_打印"))->click();
            else
                print_report(nullptr, w.report(), false);
            // The template sets no paper size, so this is the waybill's default.
            out.paper_mm = QSizeF(230, 127);
            out.spots = {{QStringLiteral("赵六"), {30, 20}},
                         {QStringLiteral("010-88886666"), {30, 40}},
                         {QStringLiteral("编辑部"), {120, 20}}};
        } else if (kind.startsWith(QStringLiteral("envelope"))) {
            // The host owns the panel and is declared before the window, so the panel is there for
            // as long as the window reads it.
            QWidget host;
            QWidget *authors = author_panel(&host, QStringLiteral("张三"));
            EnvelopeWindow w(authors);
            child<QLineEdit>(&w, QStringLiteral("编辑框_信封落款"))->setText(QStringLiteral("编辑部寄"));
            child<QLineEdit>(&w, QStringLiteral("编辑框_寄信邮编"))->setText(QStringLiteral("200000"));
            const bool large = kind.endsWith(QLatin1Char('9'));
            if (large) {
                auto *sizes = child<QComboBox>(&w, QStringLiteral("组合框1"));
                // Entry 4 is the 9号 envelope. The 2号 one is the first entry and needs no
                // selection.
                sizes->setCurrentIndex(4);
                emit sizes->activated(4);
            }
            const EnvelopeSize size = w.size();
            // The direct route has no button, so the page is laid out here from the same values
            // that stand in the panel and the sender boxes.
            if (dialog)
                child<QPushButton>(&w, QStringLiteral("按钮_确定打印"))->click();
            else
                print_report(
                    nullptr,
                    envelope_report(envelope_layout({QStringLiteral("100083"), QStringLiteral("北京市学院路1号"),
                                                     QStringLiteral("某大学"), QStringLiteral("张三")},
                                                    {QStringLiteral("编辑部寄"), QStringLiteral("200000")}, size),
                                    size),
                    false);
            // Short and long side in tenths of a millimetre, written out here and not taken from
            // the window, so that a wrong size in the window is noticed.
            const double s = large ? 2290 : 1100, l = large ? 3240 : 1800;
            out.paper_mm = QSizeF(l / 10, s / 10);
            // The layout's arithmetic, turned into millimetres. For 1100 x 1800 the name is at
            // (1800 / 2 - 50) / 10 = 85 and 1100 / 2 / 10 = 55. The int() drops fractions as the
            // layout does.
            out.spots = {{QStringLiteral("张三（收）"), {int(l / 2 - 50) / 10.0, int(s / 2) / 10.0}},
                         {QStringLiteral("编辑部寄"), {int(l / 4) / 10.0, int(s - 300) / 10.0}},
                         {QStringLiteral("200000"), {int(l / 2 + l / 4) / 10.0, int(s - 200) / 10.0}},
                         {QStringLiteral("北京市学院路1号"), {15, 25}}};
        } else if (kind.startsWith(QStringLiteral("certificate"))) {
            QFile::remove(certificate_store_path());
            certificate_window_state().remembered_position = 0;
            CertificateWindow w({kA1, kA2, kA3});
            const bool portrait = kind.endsWith(QStringLiteral("portrait"));
            // Landscape is what the shipped template starts with, so only the upright page needs a
            // change and a preview to apply it.
            if (portrait) {
                child<QComboBox>(&w, QStringLiteral("组合框_纸张方向"))->setCurrentText(QStringLiteral("纵向"));
                child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
            }
            // The dialog comes with the list's first row only; every
            // certificate printed to a file gets a numbered file.
            auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
            // The dialog route ticks the first row and prints 张三. The direct route ticks the
            // second and third, so 李四 comes out first and 王五 second.
            grid->item(dialog ? 0 : 1, 0)->setCheckState(Qt::Checked);
            if (!dialog)
                grid->item(2, 0)->setCheckState(Qt::Checked);
            child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
            // Even a batch of one gets a number, so the page is not found under the plain name.
            out.file = numbered_file_name(pdf, 1);
            if (!dialog) {
                // The second certificate went to a file of its own.
                const pdf_probe::Page second = pdf_probe::read(numbered_file_name(pdf, 2));
                // A failed search empties the file name, and the caller then fails on reading the
                // page. print() returns a value, so QVERIFY, which returns without one, cannot be
                // used in here.
                if (!pdf_probe::find(second, QStringLiteral("王五")))
                    out.file.clear();
            }
            out.paper_mm = portrait ? QSizeF(170, 238) : QSizeF(238, 170);
            out.spots = {{dialog ? QStringLiteral("张三") : QStringLiteral("李四"), {20, 50}}};
        } else if (kind == QStringLiteral("notice")) {
            NoticeWindow w(kA1);
            child<QLineEdit>(&w, QStringLiteral("编辑框_调用模板"))->setText(notice_default_body());
            // The print button builds the page and asks the dialog. On the direct route the
            // preview builds it and the view's report is printed without asking.
            if (dialog) {
                child<QPushButton>(&w, QStringLiteral("按钮_打印用稿"))->click();
            } else {
                child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
                print_report(nullptr, child<ReportView>(&w, QStringLiteral("打印显示器1"))->report(), false);
            }
            out.paper_mm = QSizeF(210, 297);
            // The title is centred, so 105 is the middle of a page 210 mm wide and not a left
            // edge.
            out.spots = {{QStringLiteral("教育研究杂志社"), {105, 25}, true},
                         {QStringLiteral("尊敬的张三"), {25, 55}},
                         // The body's first-line indent of 560 twips.
                         {QStringLiteral("您好！"), {25 + 560 / 1440.0 * 25.4, -1}}};
        }
        // QFile::copy() does not overwrite, so a copy from an earlier run stays as it is. Empty
        // the folder before comparing new printouts.
        if (!grab_folder().isEmpty())
            QFile::copy(out.file, QDir(grab_folder()).filePath(QFileInfo(out.file).fileName()));
        return out;
    }
};

// These tests create widgets, so the main() made here has to provide a QApplication, as it does
// when Qt Widgets is in use. The .moc include must follow the class it describes.
QTEST_MAIN(TestPrintingWindows)
#include "test_printing_windows.moc"
