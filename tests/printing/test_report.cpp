// The report layer: template files, parameters and drawing.

#include "printing/report.h"

#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {

// Dark pixels inside and outside a rectangle given in millimetres.
struct Ink {
    int inside = 0;
    int outside = 0;
};

Ink count_ink(const QImage &image, const QRectF &mm, double dpi)
{
    const double k = dpi / 25.4;
    const QRect box(int(mm.left() * k) - 1, int(mm.top() * k) - 1, int(mm.width() * k) + 3, int(mm.height() * k) + 3);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (box.contains(x, y) ? ink.inside : ink.outside)++;
    return ink;
}

Report sample_report()
{
    Report r;
    r.paper_mm = QSizeF(200, 100);
    r.parameters.insert(QStringLiteral("作者姓名"), QStringLiteral("李四"));
    ReportControl text;
    text.name = QStringLiteral("收件人");
    text.rect_mm = QRectF(50, 30, 60, 15);
    text.text = QStringLiteral("寄给 [#作者姓名#] WWW");
    text.font_size_pt = 14;
    text.letter_spacing_pt = 1.5;
    text.color = QColor(10, 20, 30);
    text.align = Qt::AlignHCenter | Qt::AlignBottom;
    text.wrap = true;
    r.controls.append(text);
    ReportControl line;
    line.name = QStringLiteral("横线");
    line.kind = ReportControlKind::Line;
    line.rect_mm = QRectF(10, 80, 100, 0);
    line.line_width_mm = 0.5;
    r.controls.append(line);
    ReportControl pic;
    pic.name = QStringLiteral("印章");
    pic.kind = ReportControlKind::Picture;
    pic.rect_mm = QRectF(150, 10, 30, 30);
    pic.picture_file = QStringLiteral("/nowhere/seal.png");
    pic.visible = false;
    r.controls.append(pic);
    return r;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    void template_round_trip()
    {
        QTemporaryDir dir;
        const Report r = sample_report();
        const QString path = dir.filePath(QStringLiteral("sub/form.json"));
        QString error;
        QVERIFY2(r.save(path, &error), qPrintable(error));
        Report back;
        QVERIFY2(back.load(path, &error), qPrintable(error));
        QCOMPARE(back.paper_mm, r.paper_mm);
        QCOMPARE(back.parameters, r.parameters);
        QCOMPARE(back.controls.size(), 3);
        const ReportControl *t = back.control(QStringLiteral("收件人"));
        QVERIFY(t);
        QCOMPARE(t->rect_mm, QRectF(50, 30, 60, 15));
        QCOMPARE(t->text, r.controls[0].text);
        QCOMPARE(t->font_size_pt, 14.0);
        QCOMPARE(t->letter_spacing_pt, 1.5);
        QCOMPARE(t->color, QColor(10, 20, 30));
        QCOMPARE(t->align, Qt::AlignHCenter | Qt::AlignBottom);
        QVERIFY(t->wrap);
        QCOMPARE(back.control(QStringLiteral("横线"))->kind, ReportControlKind::Line);
        QCOMPARE(back.control(QStringLiteral("横线"))->line_width_mm, 0.5);
        QCOMPARE(back.control(QStringLiteral("印章"))->kind, ReportControlKind::Picture);
        QVERIFY(!back.control(QStringLiteral("印章"))->visible);
        QCOMPARE(back.to_json(), r.to_json());
    }

    void rejects_foreign_files_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{nope");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("other format") << QByteArray(R"({"format":"x","controls":[]})");
        QTest::newRow("duplicate name")
            << QByteArray(R"({"format":"manudesk-report","controls":[{"name":"a"},{"name":"a"}]})");
    }
    void rejects_foreign_files()
    {
        QFETCH(QByteArray, json);
        Report r = sample_report();
        QVERIFY(!r.from_json(json));
        QCOMPARE(r.controls.size(), 3);   // left as it was
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "尊敬的[#作者姓名#]：" << "尊敬的张三：";
        QTest::newRow("twice") << "[#作者姓名#]/[#作者姓名#]" << "张三/张三";
        QTest::newRow("unknown kept") << "[#未知#]" << "[#未知#]";
        QTest::newRow("empty value") << "a[#空#]b" << "ab";
        QTest::newRow("value with marks is not expanded again") << "[#套#]" << "[#作者姓名#]";
        QTest::newRow("broken marks") << "[#作者姓名] [作者姓名#]" << "[#作者姓名] [作者姓名#]";
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QMap<QString, QString> values = {{QStringLiteral("作者姓名"), QStringLiteral("张三")},
                                               {QStringLiteral("空"), QString()},
                                               {QStringLiteral("套"), QStringLiteral("[#作者姓名#]")}};
        QCOMPARE(expand_placeholders(text, values), expected);
    }

    void setters_reach_named_controls()
    {
        Report r = sample_report();
        QVERIFY(r.set_text(QStringLiteral("收件人"), QStringLiteral("x")));
        QVERIFY(r.set_left(QStringLiteral("收件人"), 5));
        QVERIFY(r.set_top(QStringLiteral("收件人"), 6));
        QVERIFY(r.set_width(QStringLiteral("收件人"), 7));
        QVERIFY(r.set_height(QStringLiteral("收件人"), 8));
        QCOMPARE(r.control(QStringLiteral("收件人"))->rect_mm, QRectF(5, 6, 7, 8));
        QVERIFY(!r.set_text(QStringLiteral("没有"), QStringLiteral("x")));
    }

    void text_box_inks_inside_its_rectangle_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("dpi");
        QTest::newRow("middle 96 dpi") << QRectF(50, 30, 60, 15) << 96.0;
        QTest::newRow("top left 150 dpi") << QRectF(5, 5, 40, 12) << 150.0;
        QTest::newRow("bottom right 72 dpi") << QRectF(140, 80, 55, 15) << 72.0;
    }
    void text_box_inks_inside_its_rectangle()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, dpi);
        Report r = sample_report();
        r.controls.removeAt(1);   // no line
        r.set_rect(QStringLiteral("收件人"), rect);
        const QImage image = r.render_image(dpi);
        QCOMPARE(image.width(), int(200 * dpi / 25.4 + 0.5));
        const Ink ink = count_ink(image, rect, dpi);
        QVERIFY2(ink.inside > 20, qPrintable(QString::number(ink.inside)));
        QCOMPARE(ink.outside, 0);
    }

    void hidden_empty_and_zero_sized_controls_draw_nothing()
    {
        Report r = sample_report();
        r.controls.removeAt(1);
        r.set_visible(QStringLiteral("收件人"), false);
        QCOMPARE(count_ink(r.render_image(), QRectF(), 96).outside, 0);
        r.set_visible(QStringLiteral("收件人"), true);
        r.set_font_size(QStringLiteral("收件人"), 0);
        QCOMPARE(count_ink(r.render_image(), QRectF(), 96).outside, 0);
        r.set_font_size(QStringLiteral("收件人"), 12);
        r.set_rect(QStringLiteral("收件人"), QRectF());
        QCOMPARE(count_ink(r.render_image(), QRectF(), 96).outside, 0);
    }

    void pictures_and_background()
    {
        QTemporaryDir dir;
        QImage black(40, 40, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QString file = dir.filePath(QStringLiteral("seal.png"));
        QVERIFY(black.save(file));
        Report r;
        r.paper_mm = QSizeF(100, 100);
        ReportControl pic;
        pic.name = QStringLiteral("印章");
        pic.kind = ReportControlKind::Picture;
        pic.rect_mm = QRectF(60, 60, 20, 20);
        pic.picture_file = file;
        r.controls.append(pic);
        const Ink ink = count_ink(r.render_image(96), pic.rect_mm, 96);
        QVERIFY(ink.inside > 100);
        QCOMPARE(ink.outside, 0);

        // The background shows in previews; it prints only when asked to.
        r.controls.clear();
        r.background_file = file;
        QVERIFY(count_ink(r.render_image(96, false), QRectF(), 96).outside > 1000);
        QCOMPARE(count_ink(r.render_image(96, true), QRectF(), 96).outside, 0);
        r.print_background = true;
        QVERIFY(count_ink(r.render_image(96, true), QRectF(), 96).outside > 1000);
    }

    void shipped_templates_hold_their_controls_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("waybill") << "kdd.json"
                                 << QStringList{"寄件人", "寄件人地址", "寄件人电话", "收件人", "收件地址", "收件电话",
                                                "内件品名", "内件数量"};
        QTest::newRow("certificate") << "certificate.json" << QStringList{"证书内容", "印章"};
        QTest::newRow("notice") << "ygtz.json" << QStringList{"标题", "标题图片", "用稿正文", "图章"};
    }
    void shipped_templates_hold_their_controls()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, controls);
        Report r;
        QString error;
        QVERIFY2(r.load(report_template_path(file), &error), qPrintable(error));
        for (const QString &c : controls)
            QVERIFY2(r.control(c), qPrintable(c));
    }

    void a_user_copy_wins_over_the_shipped_template()
    {
        QVERIFY(report_template_path(QStringLiteral("kdd.json")).startsWith(QLatin1Char(':')));
        Report r = sample_report();
        const QString own = QDir(report_folder()).filePath(QStringLiteral("kdd.json"));
        QVERIFY(r.save(own));
        QCOMPARE(report_template_path(QStringLiteral("kdd.json")), own);
        // A name with a path in it never leaves the report folder.
        QVERIFY(report_template_path(QStringLiteral("../kdd.json")).startsWith(QLatin1Char(':')) ||
                report_template_path(QStringLiteral("../kdd.json")).startsWith(report_folder()));
        QFile::remove(own);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
