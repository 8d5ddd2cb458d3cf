// The print windows, driven offscreen by objectName.

#include "printing/certificate_window.h"
#include "printing/envelope_window.h"
#include "printing/notice_window.h"
#include "printing/printing_windows.h"
#include "printing/waybill_windows.h"
#include "printing_fixture.h"

#include "core/openers.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace manudesk;
namespace fx = printing_fixture;

namespace {

const QString kA1 = QStringLiteral("WG2024030001");
const QString kA2 = QStringLiteral("WG2024030002");
const QString kA3 = QStringLiteral("WG2024030003");

template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

void grab(QWidget *w, const QString &name)
{
    if (qEnvironmentVariableIsSet("PRINTING_GRAB")) {
        w->resize(1280, 800);
        w->grab().save(QStringLiteral("/tmp/%1.png").arg(name));
    }
}

} // namespace

class TestPrintingWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(fx::open_database(dir_));
        Dialogs::set_test_mode(true);
        register_printing_windows();
        certificate_window_state().batch_gap_ms = 0;
        for (const auto &[number, author, title] :
             {std::tuple{kA1, "张三", "论印刷术"}, std::tuple{kA2, "李四", "论造纸术"}, std::tuple{kA3, "王五", "论指南针"}}) {
            QVERIFY(fx::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), number},
                                                                {QStringLiteral("作者姓名"), QString::fromUtf8(author)},
                                                                {QStringLiteral("文章标题"), QString::fromUtf8(title)},
                                                                {QStringLiteral("收刊人"), QStringLiteral("赵六")},
                                                                {QStringLiteral("寄刊地址"), QStringLiteral("上海市")},
                                                                {QStringLiteral("发表刊物"), QStringLiteral("教育研究")}}));
        }
    }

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
        QVERIFY(WindowOpeners::open(waybill_texts::kManagerTitle, nullptr));
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("只有管理员admin具有此操作权限！")});
    }

    void waybill_print_window()
    {
        QFile::remove(waybill_store_path());
        QFile::remove(settings_path(kJkxxIni));
        {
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
        QCOMPARE(list->item(0)->text(), QStringLiteral("K001*圆通"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_收件人"))->text(), QStringLiteral("赵六"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_寄件人"))->text(), QStringLiteral("无"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_内件品名"))->text(), QStringLiteral("杂志"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_收件人左"))->text(), QStringLiteral("3"));
        QVERIFY(child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());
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
        QCOMPARE(WaybillStore().load(QStringLiteral("K001"))->numbers.value(QStringLiteral("收件人左")), 4.5);
        QCOMPARE(Dialogs::shown_texts(), (QStringList{waybill_texts::kSenderSaved, waybill_texts::kLayoutSaved}));

        child<QPushButton>(&w, QStringLiteral("按钮_打印"))->click();
        QCOMPARE(printed_reports().size(), 1);
        QVERIFY(printed_reports().first().with_dialog);
        QCOMPARE(printed_reports().first().report.control(QStringLiteral("收件人"))->rect_mm.left(), 45.0);
    }

    void waybill_editor_and_manager()
    {
        QFile::remove(waybill_store_path());
        {
            WaybillEditorDialog editor(true, {}, nullptr);
            QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("K001"));
            child<QPushButton>(&editor, QStringLiteral("按钮_保存"))->click();
            QCOMPARE(Dialogs::shown_texts().last(), waybill_texts::kNameEmpty);
            child<QLineEdit>(&editor, QStringLiteral("编辑框_快递单名称"))->setText(QStringLiteral("申通"));
            child<QLineEdit>(&editor, QStringLiteral("编辑框_寄件人宽"))->setText(QStringLiteral("6.5"));
            child<QPushButton>(&editor, QStringLiteral("按钮_保存"))->click();
            QVERIFY(editor.saved());
        }
        // The sample picture fills its box and follows its size.
        const QString picture = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("waybill_sample.png"));
        {
            QImage sample(800, 400, QImage::Format_RGB32);
            sample.fill(Qt::blue);
            QVERIFY(sample.save(picture));
            WaybillEditorDialog change(false, QStringLiteral("K001"), nullptr);
            child<QLineEdit>(&change, QStringLiteral("编辑框_快递单样图"))->setText(picture);
            child<QPushButton>(&change, QStringLiteral("按钮_保存"))->click();
            QVERIFY(change.saved());
        }
        WaybillManagerWindow manager;
        manager.resize(1100, 700);
        manager.show();
        QCoreApplication::processEvents();
        auto *shown = child<QLabel>(&manager, QStringLiteral("图片框1"));
        QVERIFY(shown);
        const int small = shown->pixmap().width();
        QVERIFY(small > 200);
        QVERIFY(small >= shown->contentsRect().width() - 1 || shown->pixmap().height() >= shown->contentsRect().height() - 1);
        manager.resize(1250, 780);
        QCoreApplication::processEvents();
        QVERIFY(shown->pixmap().width() >= small);
        QVERIFY(shown->pixmap().width() >= shown->contentsRect().width() - 1
                || shown->pixmap().height() >= shown->contentsRect().height() - 1);
        grab(&manager, QStringLiteral("waybill_manager"));
        auto *list = child<QListWidget>(&manager, QStringLiteral("列表框1"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("申通"));
        QCOMPARE(child<QLineEdit>(&manager, QStringLiteral("编辑框_寄件人宽"))->text(), QStringLiteral("6.5"));
        QVERIFY(child<QLineEdit>(&manager, QStringLiteral("编辑框_寄件人宽"))->isReadOnly());
        Dialogs::queue_answer(false);
        child<QPushButton>(&manager, QStringLiteral("按钮_删除快递单"))->click();
        QCOMPARE(list->count(), 1);
        Dialogs::queue_answer(true);
        child<QPushButton>(&manager, QStringLiteral("按钮_删除快递单"))->click();
        QCOMPARE(list->count(), 0);
        QCOMPARE(WaybillStore().list().size(), 0);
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
            for (const QString &n : certificate_item_names())
                items.append({n, QStringLiteral("固定"), n == QStringLiteral("正文2") ? QStringLiteral("文章标题") : QString()});
            QVERIFY(store.add(t, items).ok);
        }
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1, kA2, kA3});
        QVERIFY(w.usable());
        grab(&w, QStringLiteral("certificate"));
        auto *grid = child<QTableWidget>(&w, QStringLiteral("高级表格_待打印文章列表"));
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("李四"));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(grid->item(r, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"))->item(0)->text(), QStringLiteral("MB001*荣誉证书"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_正文2"))->text(), QStringLiteral("论印刷术"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_正文1"))->text(), QStringLiteral("固定"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_落款时间"))->text(), chinese_date_text(QDate::currentDate()));
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_正文2数据字段"))->currentText(), QStringLiteral("文章标题"));
        QVERIFY(child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());

        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{certificate_texts::kNoTicked});

        auto *toggle = child<QPushButton>(&w, QStringLiteral("按钮_全选控制"));
        toggle->click();
        QCOMPARE(toggle->text(), QStringLiteral("取消"));
        QCOMPARE(grid->item(2, 0)->checkState(), Qt::Checked);
        toggle->click();
        QCOMPARE(toggle->text(), QStringLiteral("全选"));
        QCOMPARE(grid->item(0, 0)->checkState(), Qt::Unchecked);

        grid->item(1, 0)->setCheckState(Qt::Checked);
        grid->item(2, 0)->setCheckState(Qt::Checked);
        child<QPushButton>(&w, QStringLiteral("按钮_批量打印"))->click();
        QCOMPARE(printed_reports().size(), 2);
        QVERIFY(!printed_reports()[0].with_dialog);
        QVERIFY(!printed_reports()[1].with_dialog);
        QCOMPARE(printed_reports()[0].report.parameters.value(QStringLiteral("正文2")), QStringLiteral("论造纸术"));
        QCOMPARE(printed_reports()[1].report.parameters.value(QStringLiteral("正文2")), QStringLiteral("论指南针"));
        // The preview keeps the last printed manuscript.
        QCOMPARE(w.report().parameters.value(QStringLiteral("正文2")), QStringLiteral("论指南针"));

        // Portrait swaps the page.
        auto *orientation = child<QComboBox>(&w, QStringLiteral("组合框_纸张方向"));
        orientation->setCurrentText(QStringLiteral("纵向"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(w.report().paper_mm, QSizeF(170, 238));
    }

    void certificate_template_commands()
    {
        QFile::remove(certificate_store_path());
        certificate_window_state().remembered_position = 0;
        CertificateWindow w({kA1});
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_证书模板列表"))->count(), 0);
        // No template: saving reports that nothing was saved.
        child<QToolButton>(&w, QStringLiteral("超级按钮_保存模板"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), certificate_texts::kNoTemplate);
        child<QLineEdit>(&w, QStringLiteral("编辑框_RTF模板"))->clear();
        child<QPushButton>(&w, QStringLiteral("按钮_编辑RTF模板"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), certificate_texts::kNoBody);

        CertificateAddDialog add(QStringLiteral("MB001"));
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
        QCOMPARE(add.result(), int(QDialog::Rejected));
    }

    void notice_window()
    {
        NoticeWindow w(kA1);
        grab(&w, QStringLiteral("notice"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_落款名称"))->text(), QStringLiteral("教育研究杂志社"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_顶部标题"))->text(), QStringLiteral("教育研究杂志社"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{notice_texts::kNoBody});
        QVERIFY(!child<ReportView>(&w, QStringLiteral("打印显示器1"))->has_report());

        child<QLineEdit>(&w, QStringLiteral("编辑框_调用模板"))->setText(ensure_report_file(QStringLiteral("ygtz_body.txt")));
        child<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->setText(QStringLiteral("张三丰"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_印章左"))->setText(QStringLiteral("12.5"));
        child<QPushButton>(&w, QStringLiteral("按钮_预览效果"))->click();
        auto *view = child<ReportView>(&w, QStringLiteral("打印显示器1"));
        QVERIFY(view->has_report());
        grab(&w, QStringLiteral("notice_preview"));
        const Report &r = view->report();
        QVERIFY(r.expanded_text(*r.control(QStringLiteral("用稿正文"))).contains(QStringLiteral("尊敬的张三丰作者")));
        QCOMPARE(r.control(QStringLiteral("图章"))->rect_mm.left(), 125.0);
        child<QPushButton>(&w, QStringLiteral("按钮_打印用稿"))->click();
        QCOMPARE(printed_reports().size(), 1);
        QVERIFY(printed_reports().first().with_dialog);
        // The manuscript itself is not changed.
        QCOMPARE(query_scalar(fx::db(), QStringLiteral("SELECT [作者姓名] FROM [文章信息表] WHERE [文章编号] = ?"), {kA1})
                     .toString(),
                 QStringLiteral("张三"));
    }

    void envelope_reads_the_author_shown_when_printing()
    {
        QWidget authors;
        authors.setObjectName(QStringLiteral("作者管理"));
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
        emit sizes->activated(3);
        QCOMPARE(w.size(), (EnvelopeSize{1620, 2290}));

        name->setText(QStringLiteral("李四"));   // another author selected meanwhile
        child<QPushButton>(&w, QStringLiteral("按钮_确定打印"))->click();
        QCOMPARE(printed_reports().size(), 1);
        const Report &r = printed_reports().first().report;
        QCOMPARE(r.paper_mm, QSizeF(229, 162));
        bool found = false;
        for (const ReportControl &c : r.controls)
            found = found || c.text == QStringLiteral("李四  （收）");
        QVERIFY(found);

        child<QLineEdit>(&w, QStringLiteral("编辑框_信封落款"))->setText(QStringLiteral("编辑部"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存落款"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), envelope_texts::kSaved);
        QCOMPARE(load_envelope_sender().signature, QStringLiteral("编辑部"));

        w.show();
        Dialogs::queue_answer(false);
        child<QPushButton>(&w, QStringLiteral("按钮_取消打印"))->click();
        QVERIFY(w.isVisible());
        Dialogs::queue_answer(true);
        child<QPushButton>(&w, QStringLiteral("按钮_取消打印"))->click();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestPrintingWindows)
#include "test_printing_windows.moc"
