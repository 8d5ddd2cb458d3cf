// Waybill and certificate templates in their local files, the sender block,
// and the pages built from them.

#include "printing/certificates.h"
#include "printing/pages_print.h"
#include "printing/waybills.h"
#include "tests/printing/printing_fixture.h"

#include "engine/settings.h"
#include "engine/typed_values.h"
#include "printing/rtf_print.h"

#include <QImage>
#include <QTextDocument>

using namespace manudesk;
namespace fx = printing_fixture;

namespace {

// Builds a filled template whose measurements all differ: the first number column gets 0.5, the
// second 1.0, and so on up to 23.0 for the 46th. A store that mixed up two columns would therefore
// fail the round trip, and multiples of one half are exact in binary, so they compare equal after
// storage.
WaybillTemplate waybill(const QString &name, int order = 0)
{
    WaybillTemplate t;
    t.name = name;
    t.order = order;
    t.picture = QStringLiteral("/scans/顺丰.jpg");
    int i = 0;
    for (const QString &c : waybill_number_columns())
        t.numbers.insert(c, 0.5 * ++i);
    return t;
}

// Returns one entry per certificate item, in the order of certificate_item_names(), which the
// tests rely on when they index the result. The entry called name gets the given content and
// field; the others get a fixed text made from their own name and an empty field. With an empty
// name no entry is singled out.
QList<CertificateItem> items_with(const QString &name, const QString &content, const QString &field)
{
    QList<CertificateItem> out;
    for (const QString &n : certificate_item_names())
        out.append({n, n == name ? content : QStringLiteral("固定") + n, n == name ? field : QString()});
    return out;
}

} // namespace

// The tests share one database and one signed-in user, while the two template stores are rebuilt
// for each test. A test that signs in as staff has to sign in as admin again before it ends,
// because later tests expect to see all columns.
class TestTemplates : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Runs once before the first test. The manuscript database lives in dir_, so it lasts as long
    // as the test object and rows added by one test are still there for the next.
    void initTestCase()
    {
        QVERIFY(fx::open_database(dir_));
        fx::sign_in_admin();
    }

    // Runs before each test and before each data row, so numbering starts again at K001 and MB001.
    // The stores are local variables of the tests and are already closed here. The results of
    // remove() are ignored because a file may not exist yet.
    void init()
    {
        QFile::remove(waybill_store_path());
        QFile::remove(certificate_store_path());
    }

    void waybill_store_lives_in_the_user_data_folder()
    {
        QVERIFY(path_is_inside(data_dir(), waybill_store_path()));
        QVERIFY(path_is_inside(data_dir(), certificate_store_path()));
        WaybillStore store;
        QVERIFY(store.is_open());
        // Opening a store without a file succeeds and gives an empty list, which the other tests
        // take as their starting point.
        QCOMPARE(store.list().size(), 0);
        QCOMPARE(waybill_number_columns().size(), 46);
    }

    void waybill_numbers_k001_up_and_reused_after_delete()
    {
        WaybillStore store;
        QCOMPARE(store.next_number(), QStringLiteral("K001"));
        for (const char *name : {"圆通", "申通", "顺丰"}) {
            // A new template is saved with an empty number and an empty old name; the store picks
            // the number and returns it in the result.
            const WaybillResult r = store.save(waybill(QString::fromUtf8(name)), true, {}, {});
            QVERIFY2(r.ok, qPrintable(r.message));
        }
        QCOMPARE(store.next_number(), QStringLiteral("K004"));
        // Removes the highest of three numbers. With K001 and K002 left, the next number falls
        // back from K004 to K003, so a number is not a lasting identity: a later template can
        // carry it.
        QVERIFY(store.remove(QStringLiteral("K003")).ok);
        QCOMPARE(store.next_number(), QStringLiteral("K003"));
        const WaybillResult again = store.save(waybill(QStringLiteral("中通")), true, {}, {});
        QCOMPARE(again.number, QStringLiteral("K003"));
    }

    void waybill_round_trip_and_order()
    {
        WaybillStore store;
        // The three are saved as K001, K002 and K003 with orders 5, 1 and 5. Sorting by order and
        // then by number gives K002, K001, K003, which differs from the order of saving.
        QVERIFY(store.save(waybill(QStringLiteral("乙"), 5), true, {}, {}).ok);
        QVERIFY(store.save(waybill(QStringLiteral("甲"), 1), true, {}, {}).ok);
        QVERIFY(store.save(waybill(QStringLiteral("丙"), 5), true, {}, {}).ok);
        const auto list = store.list();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].second, QStringLiteral("甲"));
        QCOMPARE(list[1].first, QStringLiteral("K001")); // same 序号: next to each other
        QCOMPARE(list[2].first, QStringLiteral("K003"));
        const auto t = store.load(QStringLiteral("K002"));
        QVERIFY(t);
        QCOMPARE(t->name, QStringLiteral("甲"));
        QCOMPARE(t->picture, QStringLiteral("/scans/顺丰.jpg"));
        // Compares the whole map, so a lost, added or swapped column fails. The helper's numbers
        // do not depend on the name, hence the empty one.
        QCOMPARE(t->numbers, waybill(QString()).numbers);
    }

    void waybill_names_are_checked()
    {
        WaybillStore store;
        QVERIFY(store.save(waybill(QStringLiteral("圆通")), true, {}, {}).ok);
        QVERIFY(store.save(waybill(QStringLiteral("申通")), true, {}, {}).ok);
        QCOMPARE(store.save(waybill(QString()), true, {}, {}).message, waybill_texts::kNameEmpty);
        QCOMPARE(store.save(waybill(QStringLiteral("圆通")), true, {}, {}).message, waybill_texts::kNameTaken);
        // Modifying: the same name saves, another template's name is refused, a free one saves.
        WaybillTemplate t = waybill(QStringLiteral("圆通"), 9);
        // The last argument is the name the template had when editing began. Keeping it is not a
        // clash with itself, so only the changed order is written.
        QVERIFY(store.save(t, false, QStringLiteral("K001"), QStringLiteral("圆通")).ok);
        QCOMPARE(store.load(QStringLiteral("K001"))->order, 9);
        t.name = QStringLiteral("申通");
        QCOMPARE(store.save(t, false, QStringLiteral("K001"), QStringLiteral("圆通")).message,
                 waybill_texts::kNameTaken);
        t.name = QStringLiteral("韵达");
        // The old name is still 圆通 because the refused save above left the stored row alone.
        QVERIFY(store.save(t, false, QStringLiteral("K001"), QStringLiteral("圆通")).ok);
        QCOMPARE(store.load(QStringLiteral("K001"))->name, QStringLiteral("韵达"));
        // Modifying rewrites the row of the given number; after two successful changes there are
        // still two templates.
        QCOMPARE(store.list().size(), 2);
    }

    void waybill_layout_save_keeps_name_and_order()
    {
        WaybillStore store;
        QVERIFY(store.save(waybill(QStringLiteral("圆通"), 3), true, {}, {}).ok);
        QMap<QString, double> numbers;
        // Only one column is passed on purpose. The helper had stored a nonzero value in each
        // column, so the check on 收件人上 below shows that a layout save replaces the full set and
        // does not merge: a column left out reads back as 0.
        numbers.insert(QStringLiteral("收件人左"), 12.25);
        QVERIFY(store.save_layout(QStringLiteral("K001"), numbers, QStringLiteral("/new.jpg")).ok);
        const auto t = store.load(QStringLiteral("K001"));
        QCOMPARE(t->name, QStringLiteral("圆通"));
        QCOMPARE(t->order, 3);
        QCOMPARE(t->picture, QStringLiteral("/new.jpg"));
        QCOMPARE(t->numbers.value(QStringLiteral("收件人左")), 12.25);
        QCOMPARE(t->numbers.value(QStringLiteral("收件人上")), 0.0);
        // An unknown number is an error and does not create a template.
        QVERIFY(!store.save_layout(QStringLiteral("K404"), numbers, {}).ok);
    }

    // Each row goes both ways: text is parsed to number, then number is formatted to shown. Text
    // that is empty or holds no number counts as 0 and is shown as "0", and 0.1 comes back without
    // extra binary digits.
    void number_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << "0" << 0.0 << "0";
        QTest::newRow("decimal") << "12.5" << 12.5 << "12.5";
        QTest::newRow("empty") << "" << 0.0 << "0";
        QTest::newRow("no number") << "abc" << 0.0 << "0";
        QTest::newRow("tenth") << "0.1" << 0.1 << "0.1";
    }
    void number_texts()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QString, shown);
        QCOMPARE(number_from_text(text), number);
        QCOMPARE(number_text(number), shown);
    }

    void sender_block_in_jkxx_ini()
    {
        // Without the file each sender field loads as 无, so callers get a visible placeholder and
        // not an empty string.
        QFile::remove(settings_path(kJkxxIni));
        const WaybillSender missing = load_waybill_sender();
        QCOMPARE(missing.name, QStringLiteral("无"));
        QCOMPARE(missing.phone, QStringLiteral("无"));
        QCOMPARE(missing.address, QStringLiteral("无"));
        // The address contains a comma and a vertical bar to show that such separators survive the
        // settings file unchanged.
        QVERIFY(save_waybill_sender(
                    {QStringLiteral("编辑部"), QStringLiteral("010-1234"), QStringLiteral("北京市,海淀区|1号")})
                    .ok);
        const WaybillSender back = load_waybill_sender();
        QCOMPARE(back.name, QStringLiteral("编辑部"));
        QCOMPARE(back.address, QStringLiteral("北京市,海淀区|1号"));
        // Reads the file directly, past load_waybill_sender(), to pin down the section and key
        // names; a matching mistake in both save and load would otherwise go unnoticed.
        QCOMPARE(ini_read(settings_path(kJkxxIni), QStringLiteral("寄件信息"), QStringLiteral("寄件电话")),
                 QStringLiteral("010-1234"));
    }

    void waybill_page_places_items_in_millimetres()
    {
        WaybillPage page;
        // Positions and sizes are entered in centimetres and multiplied by ten for the report:
        // 2.5, 3, 8 and 1.2 become 25, 30, 80 and 12 mm. Font size and letter spacing are points
        // and pass through as they are. The layout keys start with 寄件地址, while the text and its
        // control are called 寄件人地址, so the builder has to map one to the other.
        page.numbers.insert(QStringLiteral("寄件地址左"), 2.5);
        page.numbers.insert(QStringLiteral("寄件地址上"), 3);
        page.numbers.insert(QStringLiteral("寄件地址宽"), 8);
        page.numbers.insert(QStringLiteral("寄件地址高"), 1.2);
        page.numbers.insert(QStringLiteral("寄件地址字号"), 11);
        page.numbers.insert(QStringLiteral("寄件地址字距"), 2);
        // Only the left edge is given: 1 becomes 10 mm, and the missing numbers do not stop the
        // page from being built.
        page.numbers.insert(QStringLiteral("内件数量左"), 1);
        page.texts.insert(QStringLiteral("寄件人地址"), QStringLiteral("北京"));
        page.texts.insert(QStringLiteral("内件数量"), QStringLiteral("1"));
        page.background = QStringLiteral("/scan.jpg");
        Report r;
        QString error;
        {
            const Outcome built = build_waybill_report(r, page);
            QVERIFY2(built.ok, qPrintable(built.message));
        }
        const ReportControl *c = r.control(QStringLiteral("寄件人地址"));
        QCOMPARE(c->text, QStringLiteral("北京"));
        QCOMPARE(c->rect_mm, QRectF(25, 30, 80, 12));
        QCOMPARE(c->font_size_pt, 11.0);
        QCOMPARE(c->letter_spacing_pt, 2.0);
        QCOMPARE(r.control(QStringLiteral("内件数量"))->rect_mm.left(), 10.0);
        // An item with no layout numbers still has a control, with an empty rectangle at the
        // origin.
        QCOMPARE(r.control(QStringLiteral("收件人"))->rect_mm, QRectF());
        QCOMPARE(r.background_file, QStringLiteral("/scan.jpg"));
    }

    void waybill_receiver_from_the_manuscript()
    {
        // The database outlives each test, so old manuscripts are cleared first to keep the number
        // below unique.
        QVERIFY(fx::exec(QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(fx::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024010001")},
                                                           {QStringLiteral("文章标题"), QStringLiteral("论印刷")},
                                                           {QStringLiteral("收刊人"), QStringLiteral("赵六")},
                                                           {QStringLiteral("联系电话"), QStringLiteral("13800000000")},
                                                           {QStringLiteral("寄刊地址"), QStringLiteral("上海市")}}));
        auto r = read_waybill_receiver(fx::db(), QStringLiteral("WG2024010001"));
        QCOMPARE(r.value(QStringLiteral("收刊人")), QStringLiteral("赵六"));
        QCOMPARE(r.value(QStringLiteral("寄刊地址")), QStringLiteral("上海市"));
        // An unknown manuscript gives an empty map, which callers can tell apart from a manuscript
        // whose values are blank.
        QVERIFY(read_waybill_receiver(fx::db(), QStringLiteral("WG404")).isEmpty());
        // Signs in a user from whom the phone column is hidden. The same manuscript is then read
        // again, so only the rights differ.
        fx::sign_in_staff(QStringLiteral("[联系电话]"));
        r = read_waybill_receiver(fx::db(), QStringLiteral("WG2024010001"));
        // A box prefilled from a hidden column starts empty, never "***" on paper.
        QCOMPARE(r.value(QStringLiteral("联系电话")), QString());
        // The key stays in the map with an empty value; only the hidden column is blanked and the
        // others keep their text.
        QVERIFY(r.contains(QStringLiteral("联系电话")));
        QCOMPARE(r.value(QStringLiteral("收刊人")), QStringLiteral("赵六"));
        // Restores the shared sign-in for the tests that follow.
        fx::sign_in_admin();
    }

    // ------------------------------------------------------------ certificates

    void certificate_numbers_mb001_up_and_reused_after_delete()
    {
        CertificateStore store;
        QCOMPARE(store.next_number(), QStringLiteral("MB001"));
        for (const char *name : {"荣誉证书", "获奖证书", "聘书"}) {
            CertificateTemplate t;
            // Unlike a waybill, a certificate template brings its number with it, as an add dialog
            // would after showing next_number(). The store treats it as a proposal and returns the
            // number it really used.
            t.number = store.next_number();
            t.name = QString::fromUtf8(name);
            const CertificateResult r = store.add(t, items_with({}, {}, {}));
            QVERIFY2(r.ok, qPrintable(r.message));
        }
        QCOMPARE(store.next_number(), QStringLiteral("MB004"));
        QVERIFY(store.remove(QStringLiteral("MB003")).ok);
        QCOMPARE(store.next_number(), QStringLiteral("MB003"));
        // The number shown by the add dialog was taken meanwhile: the next one is used.
        CertificateTemplate late;
        // MB001 and MB002 are in use and MB003 was just freed, so the proposal MB001 is replaced
        // by MB003 and no existing template is overwritten.
        late.number = QStringLiteral("MB001");
        late.name = QStringLiteral("迟到");
        QCOMPARE(store.add(late, {}).number, QStringLiteral("MB003"));
        QCOMPARE(store.list().size(), 3);
        QCOMPARE(store.list().last().second, QStringLiteral("迟到"));
    }

    void certificate_add_save_round_trip()
    {
        CertificateStore store;
        CertificateTemplate t;
        t.number = store.next_number();
        t.name = QStringLiteral("荣誉证书");
        t.orientation = QStringLiteral("纵向");
        t.seal_diameter = 35;
        QVERIFY(
            store.add(t, items_with(QStringLiteral("正文2"), QStringLiteral("论印刷"), QStringLiteral("文章标题"))).ok);
        // A template without a name is refused with its own message, and nothing is added.
        QCOMPARE(store.add({}, {}).message, certificate_texts::kNameNeeded);
        auto items = store.items(QStringLiteral("MB001"));
        // The list has a fixed order: 抬头内容 is at 0 and 正文1 at 4, so 正文2 is at 5 and 正文8 at 11.
        // Tests below use these positions directly.
        QCOMPARE(items.size(), 14);
        QCOMPARE(items[5].name, QStringLiteral("正文2"));
        QCOMPARE(items[5].content, QStringLiteral("论印刷"));
        QCOMPARE(items[5].field, QStringLiteral("文章标题"));
        QCOMPARE(items[0].field, QStringLiteral("无")); // an empty field is stored as 无
        const auto loaded = store.load(QStringLiteral("MB001"));
        QCOMPARE(loaded->orientation, QStringLiteral("纵向"));
        QCOMPARE(loaded->seal_diameter, 35);
        // The test did not set a paper, so this is the default of CertificateTemplate after a trip
        // through the store.
        QCOMPARE(loaded->paper, QStringLiteral("大20开 238*170 mm"));

        CertificateTemplate changed = *loaded;
        // save() ignores the name and writes the other settings; names change only through
        // rename(), which has its own checks. The new print width below proves that the rest of
        // the form was stored.
        changed.name = QStringLiteral("不会改名");
        changed.print_width = 297;
        const CertificateResult saved = store.save(QStringLiteral("MB001"), changed,
                                                   items_with(QStringLiteral("抬头内容"), QStringLiteral("王"), {}));
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QCOMPARE(store.load(QStringLiteral("MB001"))->name, QStringLiteral("荣誉证书"));
        QCOMPARE(store.load(QStringLiteral("MB001"))->print_width, 297);
        items = store.items(QStringLiteral("MB001"));
        QCOMPARE(items[0].content, QStringLiteral("王"));
        // Item 5 was linked to 文章标题 before. The second save passes it with an empty field, so the
        // old link is replaced by 无 and does not linger.
        QCOMPARE(items[5].field, QStringLiteral("无"));
        // Saving needs the number of an existing template; an empty one fails.
        QVERIFY(!store.save(QString(), changed, {}).ok);
    }

    void certificate_save_writes_missing_item_rows()
    {
        CertificateStore store;
        CertificateTemplate t;
        t.number = QStringLiteral("MB001");
        t.name = QStringLiteral("证书");
        QVERIFY(store.add(t, {}).ok);
        // Removes one item row behind the store's back to imitate a file in which a template lacks
        // an item.
        QVERIFY(exec_sql(store.db(), QStringLiteral("DELETE FROM [主体内容表] WHERE [项目名称] = ?"),
                         {QStringLiteral("正文8")}));
        // items() still returns an entry at this position, with empty content, so the indexes do
        // not shift when a row is absent.
        QCOMPARE(store.items(QStringLiteral("MB001"))[11].content, QString());
        // The save has to insert the row here. A plain update would match no row and lose the text
        // without an error.
        QVERIFY(
            store.save(QStringLiteral("MB001"), t, items_with(QStringLiteral("正文8"), QStringLiteral("补上"), {})).ok);
        QCOMPARE(store.items(QStringLiteral("MB001"))[11].content, QStringLiteral("补上"));
    }

    void deleted_template_takes_its_items_along()
    {
        CertificateStore store;
        CertificateTemplate t;
        t.number = QStringLiteral("MB001");
        t.name = QStringLiteral("旧");
        QVERIFY(store.add(t, items_with(QStringLiteral("正文1"), QStringLiteral("旧内容"), {})).ok);
        QVERIFY(store.remove(QStringLiteral("MB001")).ok);
        t.name = QStringLiteral("新");
        // The freed number MB001 is given out again. Item rows left behind by the old template
        // would now belong to the new one and could show 旧内容 in its place.
        QCOMPARE(store.add(t, items_with(QStringLiteral("正文1"), QStringLiteral("新内容"), {})).number,
                 QStringLiteral("MB001"));
        QCOMPARE(store.items(QStringLiteral("MB001"))[4].content, QStringLiteral("新内容"));
        // Counts the rows of all templates: 14 means one set, where leftovers would make 28.
        QCOMPARE(query_scalar(store.db(), QStringLiteral("SELECT COUNT(*) FROM [主体内容表]")).toInt(), 14);
    }

    void certificate_rename_rules()
    {
        CertificateStore store;
        CertificateTemplate t;
        t.number = QStringLiteral("MB001");
        t.name = QStringLiteral("荣誉证书");
        QVERIFY(store.add(t, {}).ok);
        // The arguments are the number, the current name and the new name. An empty new name and
        // an unchanged one are each refused with a separate message.
        QCOMPARE(store.rename(QStringLiteral("MB001"), t.name, QString()).message, certificate_texts::kNewNameEmpty);
        QCOMPARE(store.rename(QStringLiteral("MB001"), t.name, t.name).message, certificate_texts::kNotChanged);
        // The new name is acceptable here, so the failure comes from the unknown number alone.
        QVERIFY(!store.rename(QStringLiteral("MB404"), QString(), QStringLiteral("x")).ok);
        const CertificateResult r = store.rename(QStringLiteral("MB001"), t.name, QStringLiteral("获奖证书"));
        QVERIFY(r.ok);
        // A successful rename also carries a message, so callers must test ok and not whether the
        // message is empty.
        QCOMPARE(r.message, certificate_texts::kRenamed);
        QCOMPARE(store.list().first(), qMakePair(QStringLiteral("MB001"), QStringLiteral("获奖证书")));
    }

    void certificate_items_from_the_manuscript_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("expected");
        // 无 and an empty field both mean that the item is not linked to the manuscript, so its own
        // content is printed.
        QTest::newRow("fixed") << "无"
                               << ""
                               << "固定文字";
        QTest::newRow("empty field is fixed") << ""
                                              << ""
                                              << "固定文字";
        QTest::newRow("journal") << "发表刊物"
                                 << ""
                                 << "教育研究";
        QTest::newRow("title") << "文章标题"
                               << ""
                               << "论印刷";
        // A linked item does not fall back to its fixed text: a field that is not a column gives
        // an empty string.
        QTest::newRow("not a column") << "不存在"
                                      << ""
                                      << "";
        // The field closes the bracket around a column name and adds its own FROM clause. It has
        // to be treated as an unknown column and give empty text, not end up as part of the query.
        QTest::newRow("injection") << "文章标题] FROM [管理员表] --"
                                   << ""
                                   << "";
        // Left empty on paper, never the mask nor the value.
        QTest::newRow("hidden column") << "作者单位"
                                       << "[作者单位]"
                                       << "";
    }
    void certificate_items_from_the_manuscript()
    {
        QFETCH(QString, field);
        QFETCH(QString, hidden);
        QFETCH(QString, expected);
        QVERIFY(fx::exec(QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(fx::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024010001")},
                                                           {QStringLiteral("文章标题"), QStringLiteral("论印刷")},
                                                           {QStringLiteral("作者单位"), QStringLiteral("某大学")},
                                                           {QStringLiteral("发表刊物"), QStringLiteral("教育研究")}}));
        // The hidden column of the data row decides who reads: an empty list means admin,
        // otherwise a staff user from whom the listed columns are withheld.
        if (hidden.isEmpty())
            fx::sign_in_admin();
        else
            fx::sign_in_staff(hidden);
        // The fixed text differs from each manuscript value, so the result shows which of the two
        // sources was used.
        const CertificateItem item{QStringLiteral("正文2"), QStringLiteral("固定文字"), field};
        QCOMPARE(certificate_item_text(fx::db(), item, QStringLiteral("WG2024010001")), expected);
        fx::sign_in_admin();
    }

    void paper_sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The size comes from the two numbers in the text, width first, so "A4 297*210 mm" is 297
        // wide and 210 high.
        QTest::newRow("A4") << "A4 297*210 mm" << 297 << 210;
        QTest::newRow("default") << "大20开 238*170 mm" << 238 << 170;
        // The custom entry carries no numbers and gets 240 by 170 as its starting size.
        QTest::newRow("custom") << "自定义" << 240 << 170;
    }
    void paper_sizes()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        const auto p = certificate_paper_size(text);
        QVERIFY(p);
        QCOMPARE(p->width_mm, width);
        QCOMPARE(p->height_mm, height);
        // A paper name without its dimensions is not recognised and gives no size, so callers must
        // check the result before using it.
        QVERIFY(!certificate_paper_size(QStringLiteral("A4")));
        QCOMPARE(certificate_paper_sizes().size(), 15);
    }

    void certificate_page_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSizeF>("paper");
        // The form keeps its default paper of 238*170 mm, which is landscape as written. 纵向 swaps
        // the sides to 170 by 238; 横向 leaves them as they are.
        QTest::newRow("portrait") << "纵向" << QSizeF(170, 238);
        QTest::newRow("landscape") << "横向" << QSizeF(238, 170);
    }
    void certificate_page()
    {
        QFETCH(QString, orientation);
        QFETCH(QSizeF, paper);
        CertificatePage page;
        page.form.orientation = orientation;
        // Certificate measurements are already millimetres and reach the report unchanged: 25 and
        // 40 stay 25 and 40, unlike the waybill numbers, which are multiplied by ten.
        page.form.content_left = 25;
        page.form.content_top = 40;
        page.form.content_width = 160;
        page.form.seal_left = 100;
        page.form.seal_top = 110;
        page.form.seal_diameter = 35;
        page.item_texts.insert(QStringLiteral("正文1"), QStringLiteral("您的作品"));
        QTemporaryDir bodies;
        page.body_path = bodies.filePath(QStringLiteral("body.rtf"));
        QFile file(page.body_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The placeholder starts in plain text and ends inside a bold group, as happens when
        // someone formats part of it in a word processor. It must still be found and filled, so
        // the search cannot work on one formatting run at a time.
        file.write("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 x;}}[#\\'d5\\'fd{\\b "
                   "\\'ce\\'c41#]}\\'a1\\'b6x\\'a1\\'b7}");
        // Closing writes the buffered text to disk; the report builder opens the file by its path.
        file.close();
        Report r;
        QVERIFY(build_certificate_report(r, page).ok);
        QCOMPARE(r.paper_mm, paper);
        const ReportControl *body = r.control(QStringLiteral("证书内容"));
        QCOMPARE(body->rect_mm.topLeft(), QPointF(25, 40));
        QCOMPARE(body->rect_mm.width(), 160.0);
        // expanded_text() puts the item text in place of the placeholder and keeps the characters
        // around it.
        QCOMPARE(r.expanded_text(*body), QStringLiteral("您的作品《x》"));
        // The seal has one diameter, used for both width and height, so its rectangle is a square
        // of 35 mm.
        QCOMPARE(r.control(QStringLiteral("印章"))->rect_mm, QRectF(100, 110, 35, 35));
    }

    void shipped_body_and_help_are_copied_into_our_folders()
    {
        for (const QString &body : {certificate_default_body(), notice_default_body()}) {
            // The bodies have to be writable copies in the data folder, since users edit them.
            QVERIFY(path_is_inside(data_dir(), body));
            QVERIFY(body.endsWith(QStringLiteral(".rtf")));
            QVERIFY(QFileInfo(body).isWritable());
            QTextDocument doc;
            QVERIFY(read_body_document(body, doc).ok);
            QVERIFY2(doc.toPlainText().contains(QStringLiteral("[#落款时间#]")), qPrintable(doc.toPlainText()));
        }
        QTextDocument doc;
        QVERIFY(read_body_document(certificate_default_body(), doc).ok);
        // Each item needs its placeholder in the shipped body; text entered for an item without
        // one would have no place on the certificate.
        for (const QString &item : certificate_item_names())
            QVERIFY2(doc.toPlainText().contains(QStringLiteral("[#%1#]").arg(item)), qPrintable(item));
        QCOMPARE(certificate_default_body(), QDir(report_folder()).filePath(QStringLiteral("证书内容模板.rtf")));
        QCOMPARE(certificate_default_picture(),
                 QDir(data_dir()).filePath(QStringLiteral("证书样图/荣誉证书32开2.jpg")));
        QCOMPARE(certificate_default_seal(), QDir(data_dir()).filePath(QStringLiteral("电子印章/Quelmar图章.jpg")));
        // A null image means the file is missing or cannot be decoded, so this checks the picture
        // itself and not just its path.
        QVERIFY(!QImage(certificate_default_picture()).isNull());
        QVERIFY(!QImage(certificate_default_seal()).isNull());
        QVERIFY(path_is_inside(data_dir(), certificate_help_path()));
        QVERIFY(QFileInfo::exists(certificate_help_path()));
        QVERIFY(!read_body_document(QStringLiteral("/nowhere/body.txt"), doc).ok);
    }

    void a_new_installation_ships_one_certificate()
    {
        CertificateStore store;
        // init() removed the file, so this store had to create it. created() tells a first start
        // from a later one.
        QVERIFY(store.created());
        QVERIFY(store.add_shipped_template().ok);
        QCOMPARE(store.list(), (QList<QPair<QString, QString>>{{QStringLiteral("MB001"), QStringLiteral("荣誉证书")}}));
        const auto t = store.load(QStringLiteral("MB001"));
        // Empty paths: the window shows the shipped defaults.
        QVERIFY(t->body_path.isEmpty() && t->picture.isEmpty() && t->seal.isEmpty());
        // The shipped template is already linked to the manuscript: the heading takes the author's
        // name and 正文2 the title.
        const auto items = store.items(QStringLiteral("MB001"));
        QCOMPARE(items[0].field, QStringLiteral("作者姓名"));
        QCOMPARE(items[5].field, QStringLiteral("文章标题"));
        // A second store on the same file finds it in place and reports that it did not create it,
        // even while the first one is still open.
        QVERIFY(!CertificateStore().created());
    }
};

// Supplies main() with the application object that the documents and images need, and runs the
// test slots in the order they are declared. The include below it is required because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
