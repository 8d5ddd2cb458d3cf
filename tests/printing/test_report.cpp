// The report layer: template files, parameters and drawing.

#include "printing/report_print.h"
#include "printing/rtf_print.h"

#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace manudesk;

namespace {

// Dark pixels inside and outside a rectangle given in millimetres.
struct Ink {
    // Both counts use the same darkness test, so together they give the dark pixels of the whole
    // image.
    int inside = 0;
    int outside = 0;
};

// An empty rectangle is allowed: it still makes a box of 3 by 3 pixels at (-1, -1), so `outside`
// then counts the whole image but for the 2 by 2 pixels in its top left corner. Tests pass
// QRectF() this way to ask whether a page has any ink.
Ink count_ink(const QImage &image, const QRectF &mm, double dpi)
{
    // Pixels per millimetre, as an inch has 25.4 mm: 96 dpi gives about 3.78.
    const double k = dpi / 25.4;
    // int() cuts off fractions, so the box starts one pixel early and is widened by 3: one for
    // that early start, two for the fractions lost from position and size. For 50, 30, 60 x 15 mm
    // at 96 dpi this gives x 187 to 415 and y 112 to 170, while the exact right edge lies at
    // 415.7. Without the margin, smoothed edge pixels could count as outside.
    const QRect box(int(mm.left() * k) - 1, int(mm.top() * k) - 1, int(mm.width() * k) + 3, int(mm.height() * k) + 3);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (box.contains(x, y) ? ink.inside : ink.outside)++;
    return ink;
}

// Tests rely on the order of the controls (0 the text, 1 the line, 2 the picture) and on the paper
// size: some remove the line with removeAt(1), and the image width is checked against 200 mm.
Report sample_report()
{
    Report r;
    r.paper_mm = QSizeF(200, 100);
    // This fills the mark [#作者姓名#] in the text control below.
    r.parameters.insert(QStringLiteral("作者姓名"), QStringLiteral("李四"));
    ReportControl text;
    text.name = QStringLiteral("收件人");
    text.rect_mm = QRectF(50, 30, 60, 15);
    text.text = QStringLiteral("寄给 [#作者姓名#] WWW");
    text.font_size_pt = 14;
    text.letter_spacing_pt = 1.5;
    text.color = QColor(10, 20, 30);
    // One value carries both directions: centred across, at the bottom edge down the box.
    text.align = Qt::AlignHCenter | Qt::AlignBottom;
    text.wrap = true;
    r.controls.append(text);
    ReportControl line;
    line.name = QStringLiteral("横线");
    line.kind = ReportControlKind::Line;
    // The height is 0 because the line runs level from x 10 to 110 mm at y 80; its thickness comes
    // from line_width_mm.
    line.rect_mm = QRectF(10, 80, 100, 0);
    line.line_width_mm = 0.5;
    r.controls.append(line);
    ReportControl pic;
    pic.name = QStringLiteral("印章");
    pic.kind = ReportControlKind::Picture;
    pic.rect_mm = QRectF(150, 10, 30, 30);
    pic.picture_file = QStringLiteral("/nowhere/seal.png");
    // Hidden, so the tests that count ink on this report need no picture file.
    pic.visible = false;
    r.controls.append(pic);
    return r;
}

// The samples, written by hand: word_gbk.rtf as Word saves it (GBK bytes
// under \ansicpg936, a font name in GBK, a mark split over runs by a format
// change, tables and destinations without text, a field, a picture, \uN
// with two fallback bytes); wordpad_unicode.rtf as WordPad saves it
// (\ansicpg1252, \uN with one fallback "?", \uc0).
Report one_control_page(const QSizeF &paper, const QString &name, ReportControlKind kind, const QRectF &rect)
{
    // Anything not passed in keeps its default, so callers add text, picture or size afterwards
    // through the setters, which find the control by the name given here.
    Report r;
    r.paper_mm = paper;
    ReportControl c;
    c.name = name;
    c.kind = kind;
    c.rect_mm = rect;
    r.controls.append(c);
    return r;
}

// A file that is missing or can't be opened gives an empty array, not a failure at this point; the
// calling test has to notice it.
QByteArray sample(const QString &file)
{
    QFile f(QFINDTESTDATA(QStringLiteral("data/") + file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the format of the first character of the first place where the text occurs, or an empty
// format if it does not occur.
QTextCharFormat format_at(QTextDocument &doc, const QString &text)
{
    const int at = doc.toPlainText().indexOf(text);
    if (at < 0)
        return {};
    QTextCursor c(&doc);
    // A cursor's charFormat() describes the character before it, so the cursor must stand one past
    // the start. At `at` itself it would report the preceding character, which may belong to
    // another run.
    c.setPosition(at + 1);
    return c.charFormat();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the ending runs once for each row, reading it with
// QFETCH.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test, so that paths taken from QStandardPaths lead to separate test
    // folders and not to the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void template_round_trip()
    {
        QTemporaryDir dir;
        const Report r = sample_report();
        // The folder "sub" does not exist in the fresh temporary directory, so save() has to
        // create it.
        const QString path = dir.filePath(QStringLiteral("sub/form.json"));
        QString error;
        {
            const Outcome saved = r.save(path);
            QVERIFY2(saved.ok, qPrintable(saved.message));
        }
        Report back;
        {
            const Outcome loaded = back.load(path);
            QVERIFY2(loaded.ok, qPrintable(loaded.message));
        }
        QCOMPARE(back.paper_mm, r.paper_mm);
        QCOMPARE(back.parameters, r.parameters);
        QCOMPARE(back.controls.size(), 3);
        const ReportControl *t = back.control(QStringLiteral("收件人"));
        // Stops the test here if the name is not found, before the pointer is used below.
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
        // Comparing the whole JSON also covers what to_json() writes beyond the fields checked
        // above.
        QCOMPARE(back.to_json(), r.to_json());
    }

    // Each row fails at a later stage than the one before: parsing, the top-level type, the format
    // name, then the controls. The last row has the right format name, so only the repeated
    // control name can get it refused; controls are looked up by name, so names have to be unique.
    void rejects_foreign_files_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{nope");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("other format") << QByteArray(R"({"format":"x","controls":[]})");
        QTest::newRow("duplicate name") << QByteArray(
            R"({"format":"manudesk-report","controls":[{"name":"a"},{"name":"a"}]})");
    }
    void rejects_foreign_files()
    {
        QFETCH(QByteArray, json);
        // Starts from a filled report, so that a failed read which had already cleared or replaced
        // the controls would show in the count.
        Report r = sample_report();
        QVERIFY(!r.from_json(json).ok);
        QCOMPARE(r.controls.size(), 3); // left as it was
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "尊敬的[#作者姓名#]："
                             << "尊敬的张三：";
        QTest::newRow("twice") << "[#作者姓名#]/[#作者姓名#]"
                               << "张三/张三";
        // A name without a value keeps its mark, so a missing parameter stays visible in the text.
        QTest::newRow("unknown kept") << "[#未知#]"
                                      << "[#未知#]";
        // Here the name is known and its value is empty, so the mark disappears, unlike the
        // unknown name above.
        QTest::newRow("empty value") << "a[#空#]b"
                                     << "ab";
        // The value for 套 is itself a mark with a known name. It has to come out as it is, so
        // inserted values must not be scanned again.
        QTest::newRow("value with marks is not expanded again") << "[#套#]"
                                                                << "[#作者姓名#]";
        // The first mark lacks the closing "#]" and the second the opening "[#". Read as one long
        // mark from the first "[#" to the last "#]", the name would be "作者姓名] [作者姓名", which has no
        // value either.
        QTest::newRow("broken marks") << "[#作者姓名] [作者姓名#]"
                                      << "[#作者姓名] [作者姓名#]";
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
        // The four numbers differ from each other and from the original rectangle, so a setter
        // that changed the wrong side would show.
        QCOMPARE(r.control(QStringLiteral("收件人"))->rect_mm, QRectF(5, 6, 7, 8));
        // An unknown name is reported by the return value.
        QVERIFY(!r.set_text(QStringLiteral("没有"), QStringLiteral("x")));
    }

    // The boxes lie in the middle and near two opposite corners of the 200 x 100 mm page; the last
    // one ends at 195 and 95 mm. Each has its own resolution, so an error in offset or scale moves
    // ink out of the box.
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
        // The line at y 80 mm would count as ink outside the box; the picture is hidden and can
        // stay.
        r.controls.removeAt(1); // no line
        r.set_rect(QStringLiteral("收件人"), rect);
        const QImage image = r.render_image(dpi);
        // The page width is rounded to the nearest pixel: 200 mm at 96 dpi is 755.9, so 756.
        QCOMPARE(image.width(), int(200 * dpi / 25.4 + 0.5));
        const Ink ink = count_ink(image, rect, dpi);
        // Shows that text was drawn at all; a blank page would pass the next check too.
        QVERIFY2(ink.inside > 20, qPrintable(QString::number(ink.inside)));
        QCOMPARE(ink.outside, 0);
    }

    // The text is the only control that could draw here, so each step gives it one reason not to
    // and then expects a page without ink.
    void hidden_empty_and_zero_sized_controls_draw_nothing()
    {
        Report r = sample_report();
        r.controls.removeAt(1);
        r.set_visible(QStringLiteral("收件人"), false);
        // The resolution passed to count_ink does not matter with an empty rectangle, as 0 mm is
        // pixel 0 at any scale.
        QCOMPARE(count_ink(r.render_image(), QRectF(), 96).outside, 0);
        // Each reason is undone before the next is set, so that a blank page has just one cause.
        // Without this the later checks would pass because of the earlier setting.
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
        Report r = one_control_page({100, 100}, QStringLiteral("印章"), ReportControlKind::Picture, {60, 60, 20, 20});
        r.set_picture(QStringLiteral("印章"), file);
        const Ink ink = count_ink(r.render_image(96), r.controls.first().rect_mm, 96);
        // The box is about 76 pixels wide and high at 96 dpi, so a filled one has over 5000 dark
        // pixels; 100 only proves that the picture was drawn.
        QVERIFY(ink.inside > 100);
        QCOMPARE(ink.outside, 0);

        // The background shows in previews; it prints only when asked to.
        r.controls.clear();
        r.background_file = file;
        // The second argument of render_image() chooses between preview (false) and print (true);
        // print_background matters for the latter.
        QVERIFY(count_ink(r.render_image(96, false), QRectF(), 96).outside > 1000);
        QCOMPARE(count_ink(r.render_image(96, true), QRectF(), 96).outside, 0);
        r.print_background = true;
        QVERIFY(count_ink(r.render_image(96, true), QRectF(), 96).outside > 1000);
    }

    // These names are what code uses to reach the controls, so renaming one in a shipped template
    // has to show up here.
    void shipped_templates_hold_their_controls_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("waybill") << "kdd.json" << QStringList{"寄件人",   "寄件人地址", "寄件人电话", "收件人",
                                                              "收件地址", "收件电话",   "内件品名",   "内件数量"};
        QTest::newRow("certificate") << "certificate.json" << QStringList{"证书内容", "印章"};
        QTest::newRow("notice") << "ygtz.json" << QStringList{"标题", "标题图片", "用稿正文", "图章"};
    }
    void shipped_templates_hold_their_controls()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, controls);
        Report r;
        QString error;
        {
            const Outcome loaded = r.load(report_template_path(file));
            QVERIFY2(loaded.ok, qPrintable(loaded.message));
        }
        for (const QString &c : controls)
            QVERIFY2(r.control(c), qPrintable(c));
    }

    void rtf_bodies_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("Word, GBK") << sample(QStringLiteral("word_gbk.rtf"))
                                   << QStringList{
                                          QStringLiteral("用稿通知"),
                                          QStringLiteral("尊敬的[#作者姓名#]：\t您好 丂“[#文章标题#]”\u2028link"),
                                          QStringLiteral("© end \\ {x}"), QString()};
        QTest::newRow("WordPad, \\u") << sample(QStringLiteral("wordpad_unicode.rtf"))
                                      << QStringList{QStringLiteral("尊敬的[#作者姓名#]："), QStringLiteral("Title"),
                                                     QStringLiteral("Tab\tafter\u2028next"),
                                                     QStringLiteral("你好 \uf0b7x"), QString()};
    }
    void rtf_bodies()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, paragraphs);
        QTextDocument doc;
        QString error;
        {
            const Outcome read = read_rtf(rtf, doc);
            QVERIFY2(read.ok, qPrintable(read.message));
        }
        QStringList got;
        // Walks the document block by block, one block for each paragraph; text() leaves out the
        // paragraph separator.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            got << b.text();
        QCOMPARE(got, paragraphs);

        // Marks split over runs are filled; unknown marks stay.
        fill_placeholders(doc, {{QStringLiteral("作者姓名"), QStringLiteral("张三")}});
        QVERIFY(doc.toPlainText().contains(QStringLiteral("尊敬的张三：")));
        // No value is given for 文章标题, so its mark must stay. Only the Word sample holds that mark,
        // so for the WordPad row both sides are false.
        QCOMPARE(doc.toPlainText().contains(QStringLiteral("[#文章标题#]")),
                 QTest::currentDataTag() == QLatin1String("Word, GBK"));
    }

    void rtf_formats()
    {
        QTextDocument word;
        QVERIFY(read_rtf(sample(QStringLiteral("word_gbk.rtf")), word).ok);
        const QTextBlock heading = word.begin();
        // The alignment may also carry vertical flags; the mask leaves only the horizontal part to
        // compare.
        QCOMPARE(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QTextCharFormat f = format_at(word, QStringLiteral("用稿通知"));
        QVERIFY(f.font().bold());
        // RTF counts font sizes in half points, so \fs36 means 18.
        QCOMPARE(f.fontPointSize(), 18.0);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
        // Looks inside the mark, from its second character on, to check the formatting in the
        // middle of a mark and not only where it begins.
        f = format_at(word, QStringLiteral("者姓名"));
        QVERIFY(f.font().bold());
        QCOMPARE(f.fontPointSize(), 12.0);
        f = format_at(word, QStringLiteral("标题#]"));
        QCOMPARE(f.foreground().color(), QColor(255, 0, 0));
        QVERIFY(f.fontUnderline());
        QVERIFY(f.fontItalic());
        QVERIFY(!format_at(word, QStringLiteral("您好")).font().bold());
        const QTextBlockFormat body = heading.next().blockFormat();
        // RTF measures in twips, 1440 to the inch, and the document in pixels at 96 to the inch:
        // 420 twips become 28 and the 120 below become 8.
        QCOMPARE(body.textIndent(), 420 / 1440.0 * 96);
        QCOMPARE(body.bottomMargin(), 120 / 1440.0 * 96);
        // The last block is the empty paragraph at the end, so the last one with text is the block
        // before it.
        QCOMPARE(word.lastBlock().previous().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        QTextDocument pad;
        QVERIFY(read_rtf(sample(QStringLiteral("wordpad_unicode.rtf")), pad).ok);
        QCOMPARE(format_at(pad, QStringLiteral("Title")).foreground().color(), QColor(0, 0, 255));
        QCOMPARE(format_at(pad, QStringLiteral("尊敬")).fontFamilies().toStringList(),
                 QStringList{QStringLiteral("宋体")});
        QCOMPARE(format_at(pad, QStringLiteral("Tab")).fontPointSize(), 11.0);
        // With \slmult1 the line spacing counts in 240ths of a single line: 276 / 240 = 1.15, held
        // as 115 percent.
        QCOMPARE(pad.begin().blockFormat().lineHeight(), 115.0); // \sl276\slmult1

        // The filled value takes the format where its mark began.
        fill_placeholders(word, {{QStringLiteral("文章标题"), QStringLiteral("论印刷术")}});
        f = format_at(word, QStringLiteral("论印刷术"));
        QCOMPARE(f.foreground().color(), QColor(255, 0, 0));
        // The end of this mark was italic, as checked above with 标题#], but its beginning was not.
        // Red alone would not tell the two apart.
        QVERIFY(!f.fontItalic());
    }

    // Damaged input must still read as ok and keep the text before the damage. The check is for
    // contained text, so a row states what has to survive and not the exact result.
    void broken_rtf_reads_what_it_can_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed") << QByteArray("{\\rtf1 abc") << "abc";
        QTest::newRow("too many closing") << QByteArray("{\\rtf1 a}}}b}") << "a";
        // One hex digit and then the end of the data: it makes no byte, and the digit stays as
        // plain text.
        QTest::newRow("cut escape") << QByteArray("{\\rtf1 a\\'4") << "a4";
        QTest::newRow("bad escape") << QByteArray("{\\rtf1 a\\'zzb}") << "ab";
        // \bin announces raw bytes to be skipped. The count goes far past the end, so it has to be
        // limited to the data that is left.
        QTest::newRow("binary past the end") << QByteArray("{\\rtf1 a\\bin999999 xyz}") << "a";
        // None of these numbers fits in 32 bits, so reading them must neither overflow nor stop
        // the reader before it gets to "b".
        QTest::newRow("huge numbers") << QByteArray("{\\rtf1 \\fs99999999999999\\u-99999999999 a\\uc99999999999 b}")
                                      << "b";
        // 5000 nested groups, to show that depth alone does not exhaust the reader.
        QTest::newRow("deep groups") << QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + "x" + QByteArray(5000, '}')
                                            + "}"
                                     << "x";
        QTest::newRow("lone backslash") << QByteArray("{\\rtf1 a\\") << "a";
    }
    void broken_rtf_reads_what_it_can()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        QVERIFY(read_rtf(rtf, doc).ok);
        QVERIFY2(doc.toPlainText().contains(text), qPrintable(doc.toPlainText()));
    }

    void body_files_rtf_or_text()
    {
        QTemporaryDir dir;
        const QString rtf = dir.filePath(QStringLiteral("body.rtf"));
        const QString gbk = dir.filePath(QStringLiteral("body.txt"));
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(sample(QStringLiteral("wordpad_unicode.rtf"))) > 0);
        // Closing writes out the buffered bytes; read_body_document() opens the file by its path
        // afterwards.
        f.close();
        QFile t(gbk);
        QVERIFY(t.open(QIODevice::WriteOnly)
                && t.write("\xd7\xf0\xbe\xb4\xb5\xc4[#\xd7\xf7\xd5\xdf\xd0\xd5\xc3\xfb#]") > 0);
        t.close();
        QTextDocument doc;
        QVERIFY(read_body_document(rtf, doc).ok);
        QVERIFY(doc.toPlainText().startsWith(QStringLiteral("尊敬的[#作者姓名#]")));
        QVERIFY(read_body_document(gbk, doc).ok);
        // The same document is read into twice. The exact comparison shows that the second read
        // replaces the first text and that a file without RTF is taken as plain text, here in GBK.
        QCOMPARE(doc.toPlainText(), QStringLiteral("尊敬的[#作者姓名#]"));
        QVERIFY(!read_body_document(dir.filePath(QStringLiteral("none.rtf")), doc).ok);
        // Unlike read_body_document(), read_rtf() does not fall back to plain text.
        QVERIFY(!read_rtf("plain words", doc).ok);

        // On the page: the rich-text box inks inside its rectangle only, with
        // its marks filled.
        Report r = one_control_page({150, 100}, QStringLiteral("正文"), ReportControlKind::RichText, {20, 30, 100, 40});
        // A copy, so the rectangle used below does not depend on later changes to the report.
        const ReportControl body = r.controls.first();
        QVERIFY(r.set_rich_text_file(QStringLiteral("正文"), rtf).ok);
        // The file is good here; only the unknown control name makes the call fail.
        QVERIFY(!r.set_rich_text_file(QStringLiteral("无此框"), rtf).ok);
        r.parameters.insert(QStringLiteral("作者姓名"), QStringLiteral("张三"));
        const Ink ink = count_ink(r.render_image(150), body.rect_mm, 150);
        QVERIFY2(ink.inside > 200, qPrintable(QString::number(ink.inside)));
        QCOMPARE(ink.outside, 0);
        // The template format keeps the document.
        Report copy;
        QVERIFY(copy.from_json(r.to_json()).ok);
        QCOMPARE(copy.control(QStringLiteral("正文"))->kind, ReportControlKind::RichText);
        // Equal images mean that the body, its rectangle and the parameter that fills its mark all
        // came through the JSON.
        QCOMPARE(copy.render_image(150), r.render_image(150));
        QVERIFY(!r.set_rich_text_file(QStringLiteral("正文"), dir.filePath(QStringLiteral("none.rtf"))).ok);
        // A body that can't be read leaves the box empty, although it held a drawn document
        // before. The old text must not stay on the page in place of the requested one.
        QCOMPARE(count_ink(r.render_image(150), QRectF(), 150).outside, 0);
    }

    void letter_spacing_is_the_same_on_every_device_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::newRow("preview") << 96.0;
        QTest::newRow("printer") << 1200.0;
    }
    void letter_spacing_is_the_same_on_every_device()
    {
        QFETCH(double, dpi);
        // 12 characters, 3 pt after each: 11 gaps of 3 pt more ink width.
        Report r = one_control_page({120, 20}, QStringLiteral("电话"), ReportControlKind::Text, {5, 5, 110, 10});
        r.set_text(QStringLiteral("电话"), QStringLiteral("010-88886666"));
        r.set_font_size(QStringLiteral("电话"), 10);
        // Measures from the leftmost to the rightmost dark column, in millimetres, so that results
        // at different resolutions can be compared. The limit of 160 also takes in lighter edge
        // pixels. A blank page gives a negative width.
        auto ink_width_mm = [&](const Report &report) {
            const QImage image = report.render_image(dpi);
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 160) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return (right - left + 1) * 25.4 / dpi;
        };
        // Measured first without spacing, so that the width of the characters, which depends on
        // the font found, drops out of the difference.
        const double plain = ink_width_mm(r);
        r.set_letter_spacing(QStringLiteral("电话"), 3.0);
        const double spaced = ink_width_mm(r);
        // 33 pt at 72 to the inch is about 11.64 mm, whatever the resolution.
        const double expected = 11 * 3.0 * 25.4 / 72.0;
        // At 96 dpi a pixel is about 0.26 mm, so the tolerance allows a little over two pixels of
        // rounding.
        QVERIFY2(qAbs(spaced - plain - expected) < 0.6,
                 qPrintable(QStringLiteral("%1 mm more, expected %2").arg(spaced - plain).arg(expected)));
    }

    void a_user_copy_wins_over_the_shipped_template()
    {
        // Paths starting with ":" are Qt resources built into the program. This holds only while
        // the report folder has no kdd.json of its own.
        QVERIFY(report_template_path(QStringLiteral("kdd.json")).startsWith(QLatin1Char(':')));
        Report r = sample_report();
        const QString own = QDir(report_folder()).filePath(QStringLiteral("kdd.json"));
        QVERIFY(r.save(own).ok);
        QCOMPARE(report_template_path(QStringLiteral("kdd.json")), own);
        // A name with a path in it never leaves the report folder.
        QVERIFY(report_template_path(QStringLiteral("../kdd.json")).startsWith(QLatin1Char(':'))
                || report_template_path(QStringLiteral("../kdd.json")).startsWith(report_folder()));
        // Without this, later lookups of kdd.json, also in the next run, would find this copy and
        // the first check above would fail.
        QFile::remove(own);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
