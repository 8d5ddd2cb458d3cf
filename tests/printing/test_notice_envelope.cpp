// The acceptance notice's fields, seal and page; the envelope's layout and
// sender settings.

#include "printing/envelopes.h"
#include "printing/notice.h"
#include "printing/pages_print.h"
#include "tests/printing/printing_fixture.h"

#include "engine/settings.h"

using namespace manudesk;
namespace fx = printing_fixture;

namespace {
// The number of the one manuscript reset_rows() inserts. A number outside the table, such as WG404
// below, gives the case without a manuscript.
const QString kArticle = QStringLiteral("WG2024030007");

// Encodes a red 8 x 8 square as a real PNG in memory, so the seal test can compare the written
// file byte for byte and also check that it decodes as an image.
QByteArray png_bytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// One database in dir_ serves the whole run. The notice tests that read it start from
// reset_rows(); the page and envelope tests pass their values in directly. The signed-in user is
// shared as well, so a test that signs in as staff signs the administrator in again at its end.
class TestNoticeEnvelope : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Leaves one manuscript, published in the given journal, and no journal rows. A QVERIFY that
    // fails in here returns from this helper alone; the test that called it is marked failed but
    // runs on.
    void reset_rows(const QString &journal)
    {
        QVERIFY(fx::exec(QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(fx::exec(QStringLiteral("DELETE FROM [合作期刊信息表]")));
        QVERIFY(fx::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), kArticle},
                                                           {QStringLiteral("作者姓名"), QStringLiteral("张三")},
                                                           {QStringLiteral("文章标题"), QStringLiteral("论印刷术")},
                                                           {QStringLiteral("安排刊期"), QStringLiteral("2024年第5期")},
                                                           {QStringLiteral("发表刊物"), journal}}));
        // The seal has one fixed path, so a file from an earlier test would upset the check that
        // no seal was written. The result is ignored because there may be nothing to remove.
        QFile::remove(notice_seal_path());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx::open_database(dir_));
        fx::sign_in_admin();
    }

    void notice_fields_and_seal_from_the_journal()
    {
        reset_rows(QStringLiteral("教育研究"));
        const QByteArray first = png_bytes();
        QVERIFY(fx::add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK0001")},
                                                               {QStringLiteral("期刊名称"), QStringLiteral("教育研究")},
                                                               {QStringLiteral("期刊公章"), first}}));
        // A second journal of the same name whose seal is no image: had it been picked, both the
        // byte comparison and the decoding below would fail.
        QVERIFY(fx::add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK0002")},
                                                               {QStringLiteral("期刊名称"), QStringLiteral("教育研究")},
                                                               {QStringLiteral("期刊公章"), QByteArray("other")}}));
        // A fixed date makes the signing date predictable: 9 November 2016 becomes 2016年11月9日,
        // with no zero before the 9.
        const NoticeFields f = fill_notice_fields(fx::db(), kArticle, QDate(2016, 11, 9));
        QCOMPARE(f.article_number, kArticle);
        QCOMPARE(f.author, QStringLiteral("张三"));
        QCOMPARE(f.title, QStringLiteral("论印刷术"));
        QCOMPARE(f.issue, QStringLiteral("2024年第5期"));
        // The signature is the journal's name with 杂志社 appended, and the top title repeats it.
        QCOMPARE(f.sign_name, QStringLiteral("教育研究杂志社"));
        QCOMPARE(f.top_title, f.sign_name);
        QCOMPARE(f.sign_date, QStringLiteral("2016年11月9日"));
        // The first journal's seal, bytes unchanged (PNG under the .jpg name), inside our folder.
        QCOMPARE(f.seal_path, notice_seal_path());
        QVERIFY(path_is_inside(data_dir(), f.seal_path));
        QFile seal(f.seal_path);
        QVERIFY(seal.open(QIODevice::ReadOnly));
        QCOMPARE(seal.readAll(), first);
        // Qt also looks at the content when it picks a decoder, so PNG data loads under the other
        // suffix.
        QVERIFY(!QImage(f.seal_path).isNull());
    }

    void notice_without_journal_or_manuscript()
    {
        // Without a journal name the signature is the bare suffix 杂志社, and no seal file may
        // appear.
        reset_rows(QString());
        NoticeFields f = fill_notice_fields(fx::db(), kArticle);
        QCOMPARE(f.sign_name, QStringLiteral("杂志社"));
        QVERIFY(f.seal_path.isEmpty());
        QVERIFY(!QFileInfo::exists(notice_seal_path()));

        // This journal exists but has no seal: its name still goes into the signature while the
        // seal path stays empty.
        reset_rows(QStringLiteral("无章刊"));
        QVERIFY(
            fx::add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK0003")},
                                                           {QStringLiteral("期刊名称"), QStringLiteral("无章刊")}}));
        f = fill_notice_fields(fx::db(), kArticle);
        QCOMPARE(f.sign_name, QStringLiteral("无章刊杂志社"));
        QVERIFY(f.seal_path.isEmpty());

        // For an unknown manuscript the number asked for is handed back, the author is empty and
        // the top title falls back to the suffix. The journal row still present plays no part,
        // since no manuscript leads to it.
        f = fill_notice_fields(fx::db(), QStringLiteral("WG404"));
        QCOMPARE(f.article_number, QStringLiteral("WG404"));
        QVERIFY(f.author.isEmpty());
        QCOMPARE(f.top_title, QStringLiteral("杂志社"));
    }

    void notice_hides_hidden_columns()
    {
        reset_rows(QStringLiteral("教育研究"));
        // Hidden columns are given as bracketed names separated by commas. The title is not among
        // them and must still be filled.
        fx::sign_in_staff(QStringLiteral("[作者姓名],[安排刊期]"));
        const NoticeFields f = fill_notice_fields(fx::db(), kArticle);
        // Prefilled boxes of hidden columns start empty.
        QCOMPARE(f.author, QString());
        QCOMPARE(f.issue, QString());
        QCOMPARE(f.title, QStringLiteral("论印刷术"));
        fx::sign_in_admin();
    }

    void notice_page_fills_placeholders()
    {
        // The page is filled by hand, without the database, so build_notice_report() is tested
        // apart from fill_notice_fields().
        NoticePage page;
        page.title_text = QStringLiteral("教育研究杂志社");
        page.title_font = QStringLiteral("黑体");
        page.title_size = 28;
        page.title_color = Qt::red;
        page.number = kArticle;
        page.author = QStringLiteral("李四"); // as edited in the window
        page.title = QStringLiteral("论印刷术");
        page.issue = QStringLiteral("2024年第5期");
        page.sign_name = QStringLiteral("教育研究杂志社");
        page.sign_date = QStringLiteral("2024年3月5日");
        // A plain text body is still taken.
        QTemporaryDir bodies;
        page.body_path = bodies.filePath(QStringLiteral("body.txt"));
        QFile body(page.body_path);
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.write(QStringLiteral(
                       "尊敬的[#作者姓名#]：《[#文章标题#]》([#文稿编号#])拟刊于[#拟排刊期#]。[#落款名称#][#落款时间#]")
                       .toUtf8());
        body.close();
        page.seal_path = QStringLiteral("/seal.jpg");
        // Seal positions are in centimetres and the report works in millimetres: 12.5 and 14 must
        // arrive as 125 and 140.
        page.seal_left_cm = 12.5;
        page.seal_top_cm = 14;
        Report r;
        QVERIFY(build_notice_report(r, page).ok);
        // Each [#name#] mark in the body is replaced by the page's value, so the author is the
        // edited 李四 and not the stored 张三.
        QCOMPARE(r.expanded_text(*r.control(QStringLiteral("用稿正文"))),
                 QStringLiteral("尊敬的李四：《论印刷术》(WG2024030007)拟刊于2024年第5期。教育研究杂志社2024年3月5日"));
        const ReportControl *title = r.control(QStringLiteral("标题"));
        QVERIFY(title->visible);
        QCOMPARE(title->text, page.title_text);
        QCOMPARE(title->font_size_pt, 28.0);
        QCOMPARE(title->color, QColor(Qt::red));
        QVERIFY(!r.control(QStringLiteral("标题图片"))->visible);
        const ReportControl *seal = r.control(QStringLiteral("图章"));
        QCOMPARE(seal->rect_mm.topLeft(), QPointF(125, 140));
        QCOMPARE(seal->picture_file, QStringLiteral("/seal.jpg"));

        // Picture title with an empty picture: the text title is hidden.
        page.text_title = false;
        // The same Report is built a second time, so the build must also undo what the first one
        // left visible.
        QVERIFY(build_notice_report(r, page).ok);
        QVERIFY(!r.control(QStringLiteral("标题"))->visible);
        QVERIFY(r.control(QStringLiteral("标题图片"))->visible);
        QCOMPARE(r.control(QStringLiteral("标题图片"))->picture_file, QString());
    }

    // ------------------------------------------------------------ envelopes

    void envelope_sizes_data()
    {
        // s is the short side and l the long side in tenths of a millimetre, so 110 mm is 1100.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("l");
        QTest::newRow("2") << "2号信封 110*180 mm" << 1100 << 1800;
        QTest::newRow("5") << "5号信封 110*220 mm" << 1100 << 2200;
        QTest::newRow("6") << "6号信封 120*230 mm" << 1200 << 2300;
        // The label reads 169 but the expected short side is 1620, so this size cannot be obtained
        // by parsing the label.
        QTest::newRow("7 is 162 wide") << "7号信封 169*229 mm" << 1620 << 2290;
        QTest::newRow("9") << "9号信封 229*324 mm" << 2290 << 3240;
        // A label that matches no known envelope, or an empty one, returns the size passed in,
        // here 1200 x 2300.
        QTest::newRow("unknown keeps") << "3号信封" << 1200 << 2300;
        QTest::newRow("empty keeps") << "" << 1200 << 2300;
    }
    void envelope_sizes()
    {
        QFETCH(QString, item);
        QFETCH(int, s);
        QFETCH(int, l);
        QCOMPARE(envelope_size_for(item, EnvelopeSize{1200, 2300}), (EnvelopeSize{s, l}));
    }

    void envelope_positions_data()
    {
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("l");
        QTest::addColumn<QPoint>("name");
        QTest::addColumn<QPoint>("signature");
        QTest::addColumn<QPoint>("postcode");
        // The points follow from the size. For 1100 x 1800 the name is at 1800 / 2 - 50 = 850 and
        // 1100 / 2 = 550, the signature at 1800 / 4 = 450 and 1100 - 300 = 800, the sender's
        // postcode at 900 + 450 = 1350 and 1100 - 200 = 900. Fractions are dropped: 2290 / 4 gives
        // 572.
        QTest::newRow("2") << 1100 << 1800 << QPoint(850, 550) << QPoint(450, 800) << QPoint(1350, 900);
        QTest::newRow("5") << 1100 << 2200 << QPoint(1050, 550) << QPoint(550, 800) << QPoint(1650, 900);
        QTest::newRow("6") << 1200 << 2300 << QPoint(1100, 600) << QPoint(575, 900) << QPoint(1725, 1000);
        QTest::newRow("7") << 1620 << 2290 << QPoint(1095, 810) << QPoint(572, 1320) << QPoint(1717, 1420);
        QTest::newRow("9") << 2290 << 3240 << QPoint(1570, 1145) << QPoint(810, 1990) << QPoint(2430, 2090);
    }
    void envelope_positions()
    {
        QFETCH(int, s);
        QFETCH(int, l);
        QFETCH(QPoint, name);
        QFETCH(QPoint, signature);
        QFETCH(QPoint, postcode);
        const auto texts = envelope_layout({QStringLiteral("100083"), QStringLiteral("北京市学院路1号"),
                                            QStringLiteral("某大学"), QStringLiteral("张三")},
                                           {QStringLiteral("某某编辑部"), QStringLiteral("200000")}, {s, l});
        // Six postcode digits come first, then the address block, the name, the signature and the
        // sender's postcode. The tests rely on this order.
        QCOMPARE(texts.size(), 10);
        // One text per digit, 5 mm apart: x runs from 130 to 380 at the fixed height 80.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(texts[i], (EnvelopeText{QPoint(130 + 50 * i, 80), QString(QStringLiteral("100083").at(i))}));
        // Address and workplace share one text: an empty line stands between them and 18 blanks
        // indent the workplace.
        QCOMPARE(texts[6],
                 (EnvelopeText{QPoint(150, 250), QStringLiteral("北京市学院路1号\r\n\r\n                  某大学")}));
        QCOMPARE(texts[7], (EnvelopeText{name, QStringLiteral("张三  （收）")}));
        QCOMPARE(texts[8], (EnvelopeText{signature, QStringLiteral("某某编辑部")}));
        QCOMPARE(texts[9], (EnvelopeText{postcode, QStringLiteral("200000")}));
    }

    void envelope_postcode_boxes_data()
    {
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<int>("boxes");
        QTest::newRow("six digits") << "100083" << 6;
        QTest::newRow("five") << "10008" << 0;
        QTest::newRow("seven") << "1000833" << 0;
        QTest::newRow("empty") << "" << 0;
        // Three characters that take six bytes in GBK: the length must be counted in characters,
        // so no boxes are filled.
        QTest::newRow("three wide characters") << "北京市" << 0;
    }
    void envelope_postcode_boxes()
    {
        QFETCH(QString, postcode);
        QFETCH(int, boxes);
        // The four other texts are present even when empty, so the total is boxes + 4 and the
        // index boxes is the address block.
        const auto texts = envelope_layout({postcode, {}, {}, {}}, {}, {});
        QCOMPARE(texts.size(), boxes + 4);
        // No author: two empty lines and 18 blanks, the mark alone.
        QCOMPARE(texts[boxes].text, QStringLiteral("\r\n\r\n") + QString(18, QLatin1Char(' ')));
        QCOMPARE(texts[boxes + 1].text, QStringLiteral("  （收）"));
    }

    void envelope_page_is_the_envelope_lying()
    {
        const EnvelopeSize size{1100, 2200};
        const auto texts =
            envelope_layout({QStringLiteral("100083"), QStringLiteral("地址"), QString(), QStringLiteral("张三")},
                            {QStringLiteral("落款"), QStringLiteral("200000")}, size);
        const Report r = envelope_report(texts, size);
        QCOMPARE(r.paper_mm, QSizeF(220, 110));
        QCOMPARE(r.controls.size(), texts.size());
        // Index 7 is the name after six digits and the address: 2200 / 2 - 50 = 1050 tenths is 105
        // mm.
        QCOMPARE(r.controls[7].rect_mm.topLeft(), QPointF(105, 55));
        QCOMPARE(r.controls[7].text, QStringLiteral("张三  （收）"));
    }

    void envelope_sender_settings()
    {
        // With the file gone, the first load shows that missing settings read as empty texts.
        QFile::remove(envelope_sender_path());
        QVERIFY(path_is_inside(data_dir(), envelope_sender_path()));
        EnvelopeSender s = load_envelope_sender();
        QVERIFY(s.signature.isEmpty() && s.postcode.isEmpty());
        QVERIFY(save_envelope_sender({QStringLiteral("某某编辑部 寄"), QStringLiteral("200000")}).ok);
        s = load_envelope_sender();
        QCOMPARE(s.signature, QStringLiteral("某某编辑部 寄"));
        QCOMPARE(s.postcode, QStringLiteral("200000"));
        // Saving empty values must overwrite the stored ones, not keep them.
        QVERIFY(save_envelope_sender({}).ok);
        s = load_envelope_sender();
        QVERIFY(s.signature.isEmpty() && s.postcode.isEmpty());
    }
};

// QTEST_MAIN supplies main(). The .moc include below it is needed because a Q_OBJECT class is
// declared in a source file.
QTEST_MAIN(TestNoticeEnvelope)
#include "test_notice_envelope.moc"
