// Imports of manuscripts, journals and authors from real workbooks into a
// real SQLite file: mapping, keys, bad rows and the one transaction.

#include "exchange/sheet_import.h"
#include "tests/exchange/exchange_fixture.h"

#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/staff.h"
#include "tests/common/tds_listener.h"

using namespace manudesk;
using namespace exchange_fixture;

// Makes ImportTarget storable in a QVariant, which QTest::addColumn and QFETCH need to pass it
// from keys_data to keys.
Q_DECLARE_METATYPE(manudesk::ImportTarget)

namespace {

// Turns nested lists into a sheet in memory, so most tests need no file. Rows may differ in
// length, and an empty list stands for a blank row.
SheetData sheet_of(const Cells &rows)
{
    SheetData d;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant v = rows.at(r).at(c);
            SheetCell cell;
            // An invalid QVariant leaves the cell unset, which is not the same as a cell set to
            // the empty text.
            if (!v.isValid())
                continue;
            // Doubles and ints become number cells and the rest goes through toString, so "abc" or
            // " 7 " reaches the importer as text and exercises its own conversion.
            if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int) {
                cell.kind = SheetCell::Kind::Number;
                cell.number = v.toDouble();
            } else {
                cell.kind = SheetCell::Kind::Text;
                cell.text = v.toString();
            }
            // The lists count from 0 and the sheet from 1: the first header is cell (1, 1) and the
            // first data row is sheet row 2. The row numbers expected in failures below count the
            // same way.
            d.set(r + 1, c + 1, cell);
        }
    }
    return d;
}

// The manuscripts the signed-in user's lists hold: his own, or all.
int own_list_count()
{
    ListFilter filter;
    filter.own_rows_column = QStringLiteral("收稿人");
    // The value comes from whoever is signed in at the moment of the call, so a test has to count
    // before it signs in someone else.
    filter.own_rows_value = own_rows_value_for(app_state());
    const ListSource source = article_list_source();
    const ConditionResult where = build_conditions(source, filter, dialect_of(db()));
    // A failure gives -1, which no expected count equals, so a broken query cannot pass for an
    // empty list.
    if (!where.ok)
        return -1;
    const ListCount n = count_list(db(), source, where.where, {}, kDefaultPageSize);
    return n.ok ? int(n.count) : -1;
}

} // namespace

// The tests share one SQLite file in dir_ and one signed-in user. Qt Test runs the slots in the
// order they are declared: initTestCase once, then init before each test function and each data
// row. A test that signs in as a staff user switches back to the administrator at its end, because
// the tests after it expect the administrator's columns and rights.
class TestSheetImport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        // The offered columns and the stored rows depend on the user, so the tests start from the
        // administrator and switch only where a right matters.
        sign_in_admin();
    }
    // Expected first keys such as ZZ202400001 and the plain COUNT(*) checks hold only when no rows
    // are left over from the test or data row before.
    void init() { QVERIFY(clear()); }

    void source_and_receiving_fields()
    {
        const SheetData d = sheet_of(
            {{QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QVariant(), QStringLiteral("文章标题")}});
        // The excluded header is a manuscript's own key column, so four sheet columns give three
        // fields. Each field keeps its sheet column number: 2, 3 and 4, not 1, 2 and 3.
        const QList<SourceField> f = sheet_source_fields(d, 1, import_spec(ImportTarget::Articles).excluded_header);
        QCOMPARE(f.size(), 3);
        QCOMPARE(f.at(0).text, QStringLiteral("作者姓名"));
        QCOMPARE(f.at(0).column, 2);
        QCOMPARE(f.at(1).text, QString()); // an empty header gives an empty item
        QCOMPARE(f.at(2).column, 4);

        // The key is left out as a source header above but is the first receiving column here. A
        // sheet can therefore supply a key only from a column with another header, as
        // keys_from_the_sheet does with 刊号.
        const QStringList articles = receiving_columns(ImportTarget::Articles);
        QVERIFY(!articles.contains(QStringLiteral("文章ID")));
        QCOMPARE(articles.first(), QStringLiteral("文章编号"));
        const QStringList journals = receiving_columns(ImportTarget::Journals);
        QVERIFY(journals.contains(QStringLiteral("期刊编号")));
        QVERIFY(!journals.contains(QStringLiteral("期刊图片")));
        const QStringList authors = receiving_columns(ImportTarget::Authors);
        QVERIFY(!authors.contains(QStringLiteral("编号")));
        QVERIFY(!authors.contains(QStringLiteral("照片")));
        QCOMPARE(authors.first(), QStringLiteral("姓名"));
    }

    // The key continues the greatest sequence under today's date parts.
    void keys_data()
    {
        QTest::addColumn<ImportTarget>("target");
        QTest::addColumn<QStringList>("existing");
        // The date is passed in rather than read from the clock, so the expected keys do not
        // change with the day of the run.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        const QDate march(2024, 3, 15);
        QTest::newRow("empty manuscripts")
            << ImportTarget::Articles << QStringList() << march << QStringLiteral("WG2024030001");
        // The sequence goes on from 0057 of January 2024 although December 2023 reached 9999: an
        // older month's higher number does not decide. The date part then becomes 202403, giving
        // 0058 under the new month.
        QTest::newRow("manuscripts: no restart in a new month")
            << ImportTarget::Articles << QStringList{QStringLiteral("WG2024010057"), QStringLiteral("WG2023129999")}
            << march << QStringLiteral("WG2024030058");
        // WGX has no number, and the last key has a five-digit sequence padded with zeros. Neither
        // counts, so 0005 leads to 0006 and not to 0100. A five-digit sequence that really outgrew
        // the width does count, see ten_thousand_manuscripts.
        QTest::newRow("manuscripts: odd keys ignored")
            << ImportTarget::Articles
            << QStringList{QStringLiteral("WG2024010005"), QStringLiteral("WGX"), QStringLiteral("WG20240100099")}
            << march << QStringLiteral("WG2024030006");
        QTest::newRow("empty journals") << ImportTarget::Journals << QStringList() << march << QStringLiteral("QK0001");
        QTest::newRow("journals by number, not text")
            << ImportTarget::Journals << QStringList{QStringLiteral("QK0099"), QStringLiteral("QK0100")} << march
            << QStringLiteral("QK0101");
        QTest::newRow("empty authors") << ImportTarget::Authors << QStringList() << march
                                       << QStringLiteral("ZZ202400001");
        // Author keys carry the year and five digits: 00012 of 2023 is followed by 00013 under
        // 2024.
        QTest::newRow("authors: no restart in a new year")
            << ImportTarget::Authors << QStringList{QStringLiteral("ZZ202300012")} << march
            << QStringLiteral("ZZ202400013");
    }
    void keys()
    {
        QFETCH(ImportTarget, target);
        QFETCH(QStringList, existing);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        // The spec names the table and its key column, so one body serves all three targets. The
        // rows added hold nothing but their key.
        const ImportSpec &spec = import_spec(target);
        for (const QString &k : existing)
            QVERIFY(add_row(spec.table, {{spec.key_column, k}}));
        const KeyResult key = next_import_key(db(), target, today);
        QVERIFY2(key.ok, qPrintable(key.message));
        QCOMPARE(key.key, expected);
    }

    // A full sequence takes one more digit, for the next key and in an import.
    void full_sequence_grows()
    {
        QVERIFY(add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK9999")}}));
        // Asking for the next key reserves nothing: the import below is given QK10000 again as its
        // first key.
        const KeyResult key = next_import_key(db(), ImportTarget::Journals);
        QVERIFY(key.ok);
        QCOMPARE(key.key, QStringLiteral("QK10000"));
        const SheetData d =
            sheet_of({{QStringLiteral("期刊名称")}, {QStringLiteral("甲刊")}, {QStringLiteral("乙刊")}});
        const ImportResult r = import_sheet(db(), ImportTarget::Journals, d, 1,
                                            {{QStringLiteral("期刊名称"), QStringLiteral("期刊名称")}});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.keys, (QStringList{QStringLiteral("QK10000"), QStringLiteral("QK10001")}));
        // As text QK10001 sorts before QK9999. Getting QK10002 here shows that the keys are
        // compared as numbers once their widths differ.
        QCOMPARE(next_import_key(db(), ImportTarget::Journals).key, QStringLiteral("QK10002"));
    }

    // 10,000 manuscripts into a month whose sequence stands at 9,000: all land
    // in one go, numbered on past the width, and nothing is left half done.
    void ten_thousand_manuscripts()
    {
        const QDate today(2026, 12, 3);
        {
            // The 9,000 inserts share one transaction, since a commit per row would be slow on a
            // file. The block ends it before the import starts its own on the same connection.
            Transaction tx(db());
            // The helper returns the number after the one it is given, so i = 1 passes 0 and
            // yields WG2026120001, and i = 9000 yields WG2026129000.
            for (int i = 1; i <= 9000; ++i)
                QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [文章信息表] ([文章编号]) VALUES (?)"),
                                 {next_padded_number(QStringLiteral("WG202612"), 4, i - 1)}));
            QVERIFY(tx.commit());
        }
        SheetData d;
        SheetCell head;
        head.kind = SheetCell::Kind::Text;
        head.text = QStringLiteral("文章标题");
        d.set(1, 1, head);
        // Rows 2 to 10001 are the 10,000 data rows under the header. Each title carries its own
        // sheet row number, so a stored key can be traced back to its row.
        for (int r = 2; r <= 10001; ++r) {
            SheetCell c;
            c.kind = SheetCell::Kind::Text;
            c.text = QStringLiteral("标题%1").arg(r);
            d.set(r, 1, c);
        }
        const ImportResult r = import_sheet(db(), ImportTarget::Articles, d, 1,
                                            {{QStringLiteral("文章标题"), QStringLiteral("文章标题")}}, today);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.imported, 10000);
        QVERIFY(r.failures.isEmpty());
        // The key at index i has sequence 9001 + i: index 998 is 9999, index 999 is the first with
        // five digits, and the last, 9999, is 19000.
        QCOMPARE(r.keys.first(), QStringLiteral("WG2026129001"));
        QCOMPARE(r.keys.at(998), QStringLiteral("WG2026129999"));
        QCOMPARE(r.keys.at(999), QStringLiteral("WG20261210000"));
        QCOMPARE(r.keys.last(), QStringLiteral("WG20261219000"));
        // 9,000 seeded and 10,000 imported keys, counted as distinct values: none was handed out
        // twice while the width grew.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(DISTINCT [文章编号]) FROM [文章信息表]")).toInt(), 19000);
        // The last sheet row holds the last key, so keys follow the order of the rows.
        QCOMPARE(
            scalar(QStringLiteral("SELECT [文章标题] FROM [文章信息表] WHERE [文章编号] = 'WG20261219000'")).toString(),
            QStringLiteral("标题10001"));
        QCOMPARE(next_import_key(db(), ImportTarget::Articles, today).key, QStringLiteral("WG20261219001"));
    }

    // When the import cannot finish, nothing is kept and the message says so.
    void failed_import_saves_nothing()
    {
        // Another client holds the write lock for longer than the wait.
        ConnectionParams p;
        // Both extra connections open the file that db() uses, so they compete for the same SQLite
        // write lock.
        p.sqlite_path = db().databaseName();
        // A short wait lets the import give up after about 50 ms instead of holding up the test
        // run.
        p.busy_timeout_ms = 50;
        QString error;
        QVERIFY2(open_connection(QStringLiteral("import_other"), p, &error), qPrintable(error));
        {
            // The QSqlDatabase copies live in this inner block because removeDatabase must not run
            // while a copy or a query on the connection still exists.
            QSqlDatabase other = QSqlDatabase::database(QStringLiteral("import_other"));
            // BEGIN IMMEDIATE takes the write lock at once, not at the first write. SQLite allows
            // one writer at a time, so the import cannot write until the ROLLBACK below.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(exec_sql(other, QStringLiteral("INSERT INTO [作者信息表] ([编号]) VALUES ('ZZ202400007')")));
            QVERIFY2(open_connection(QStringLiteral("import_short"), p, &error), qPrintable(error));
            const SheetData d = sheet_of({{QStringLiteral("姓名")}, {QStringLiteral("甲")}, {QStringLiteral("乙")}});
            // The import runs on import_short, so the 50 ms set above is the wait that applies to
            // it.
            const ImportResult r =
                import_sheet(QSqlDatabase::database(QStringLiteral("import_short")), ImportTarget::Authors, d, 1,
                             {{QStringLiteral("姓名"), QStringLiteral("姓名")}});
            QVERIFY(!r.ok);
            QCOMPARE(r.imported, 0);
            QVERIFY2(r.summary().contains(QStringLiteral("没有保存任何数据")), qPrintable(r.summary()));
            // The summary ends in a reason: a failure before any row was judged must still leave
            // something after "原因：".
            QVERIFY2(!r.summary().endsWith(QStringLiteral("原因：")), qPrintable(r.summary()));
            // This also takes back the other client's own author, so the final count of 0 covers
            // both connections.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
            QSqlDatabase::database(QStringLiteral("import_short")).close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("import_other"));
        QSqlDatabase::removeDatabase(QStringLiteral("import_short"));
        // Counted through db() once the lock is gone, so it shows what is really stored in the
        // file.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [作者信息表]")).toInt(), 0);
    }

    // Mapping, ignored and duplicate headers, bad values and key-only rows.
    void imports_manuscripts()
    {
        const QDate today(2024, 3, 15);
        QVERIFY(add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), QStringLiteral("WG2024010057")}}));
        // The headers are in sheet row 2 below a line of explanation, so the data are rows 3 to 7:
        // a good row, one with a bad amount, one with a padded number and a date serial, a blank
        // row, and one with a value in an unmapped column only.
        const SheetData d = sheet_of({
            {QStringLiteral("说明行")},
            {QStringLiteral("作者"), QStringLiteral("金额"), QStringLiteral("未知列"), QStringLiteral("登记"),
             QStringLiteral("作者"), QStringLiteral("文章编号")},
            {QStringLiteral("甲"), 100.5, QStringLiteral("x"), QStringLiteral("2024-3-5"), QStringLiteral("甲2"),
             QStringLiteral("WG1")},
            {QStringLiteral("乙"), QStringLiteral("abc"), QVariant(), QVariant(), QStringLiteral("乙2")},
            {QStringLiteral("丙"), QStringLiteral(" 7 "), QVariant(), 45356.0, QVariant()},
            {},
            {QVariant(), QVariant(), QStringLiteral("只有未知列")},
        });
        // The headers 作者 and 文章编号 behave differently: the first occurs twice and is mapped, the
        // second is in no pair, so its WG1 must not turn up as a key.
        const QList<ImportPair> pairs = {
            {QStringLiteral("作者"), QStringLiteral("作者姓名")},
            {QStringLiteral("金额"), QStringLiteral("版费合计")},
            {QStringLiteral("登记"), QStringLiteral("登记时间")},
            {QStringLiteral("不存在"), QStringLiteral("文章标题")},         // header not in the sheet: nothing written
            {QStringLiteral("未知列"), QStringLiteral("[文章标题]; DROP")}, // not a receiving column: dropped
        };
        int last_done = 0;
        // Progress counts sheet rows, not records: rows 3 to 7 make a total of 5, including the
        // blank row and the one that fails.
        const ImportResult r = import_sheet(db(), ImportTarget::Articles, d, 2, pairs, today, [&](int done, int total) {
            QCOMPARE(total, 5);
            last_done = done;
        });
        // A bad row does not make the import fail: ok stays true and the row is listed in
        // failures.
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(last_done, 5);
        QCOMPARE(r.imported, 3); // the blank row 6 is no record
        QCOMPARE(r.failures.size(), 1);
        // The number is the row of the sheet itself, not an index into the data, so the user can
        // find it in the workbook.
        QCOMPARE(r.failures.first().sheet_row, 4);
        QVERIFY2(r.failures.first().reason.contains(QStringLiteral("版费合计")), qPrintable(r.failures.first().reason));
        QVERIFY(r.failures.first().reason.contains(QStringLiteral("abc")));
        QVERIFY(r.summary().contains(QStringLiteral("第4行")));
        // The keys run on from the seeded 0057 without a gap: sheet rows 3, 5 and 7 get 0058, 0059
        // and 0060, and the failed row 4 uses none.
        QCOMPARE(r.keys, (QStringList{QStringLiteral("WG2024030058"), QStringLiteral("WG2024030059"),
                                      QStringLiteral("WG2024030060")}));

        Sql q(db());
        // The pattern keeps the seeded January key out, so the result holds the three imported
        // records in the order of their rows.
        QVERIFY(q.exec(QStringLiteral("SELECT [文章编号],[作者姓名],[版费合计],[登记时间],[文章标题],[处理情况] "
                                      "FROM [文章信息表] WHERE [文章编号] LIKE ? ORDER BY [文章编号]"),
                       {QStringLiteral("WG202403%")}));
        // Two "作者" columns: the later one wins.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("WG2024030058"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("甲2"));
        QCOMPARE(q.value(2).toDouble(), 100.5);
        QCOMPARE(read_date(q.value(3)), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // Two pairs aim at the title, one with an unknown header and one with a target that is no
        // receiving column. Both are dropped, so the title is NULL and not the empty text.
        QVERIFY(q.value(4).isNull());
        QVERIFY(q.value(5).isNull()); // only mapped columns are written
        // This is sheet row 5. Its second 作者 cell is empty and still wins over 丙 in the first, by
        // the same rule that chose 甲2 above.
        QVERIFY(q.next());
        // An empty text cell is stored as the empty text.
        QCOMPARE(q.value(1).toString(), QString());
        // toString gives an equal result for NULL and for the empty text, so a separate check has
        // to tell them apart.
        QVERIFY(!q.value(1).isNull());
        // The sheet gave this amount as the text " 7 ": the spaces around a number do no harm.
        QCOMPARE(q.value(2).toDouble(), 7.0);
        QCOMPARE(read_date(q.value(3)), QDateTime(QDate(2024, 3, 5), QTime(0, 0))); // a serial number
        QVERIFY(q.next());                    // a row with only an unmapped value still becomes a record with its key
        QCOMPARE(q.value(2).toDouble(), 0.0); // an empty total follows its parts, none here
        QVERIFY(!q.next());
    }

    // Numbers imported into text columns: an .xlsx keeps its own text, an
    // .xls refuses the row whose digits a double does not hold.
    void numbers_into_text_columns()
    {
        const QString xlsx = dir_.filePath(QStringLiteral("big.xlsx"));
        QProcess p;
        // The workbook is written by openpyxl and not by the fixture, so the large number is
        // stored in the file the way another program writes it.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys\nfrom openpyxl import Workbook\nwb = Workbook()\nws = wb.active\n"
                                "ws.append(['备注', '电话'])\nws.append([1e308, 13800000000])\nwb.save(sys.argv[1])\n"),
                 xlsx});
        QVERIFY(p.waitForFinished(60000));
        // A missing Python module skips the test, as it says nothing about the importer.
        if (p.exitCode() != 0)
            QSKIP("python3-openpyxl is not available");
        const QString xls = dir_.filePath(QStringLiteral("big.xls"));
        // A double holds every integer exactly only up to 2^53, about 9.0e15. The 20-digit remark
        // lies beyond that and cannot be given back digit by digit, while the 11-digit phone
        // numbers can.
        QVERIFY(write_xls(xls, {{QStringLiteral("备注"), QStringLiteral("电话")},
                                {12345678901234567890.0, 13800000000.0},
                                {QStringLiteral("文字"), 13900000000.0}}));
        const QList<ImportPair> pairs = {{QStringLiteral("备注"), QStringLiteral("文章备注")},
                                         {QStringLiteral("电话"), QStringLiteral("联系电话")}};

        SheetReadResult sheet = read_sheet(xlsx);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        // No date is passed here, so the key depends on the day of the run, and the checks look
        // the record up by r.keys.first().
        ImportResult r = import_sheet(db(), ImportTarget::Articles, sheet.data, 1, pairs);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.imported, 1);
        QCOMPARE(scalar(QStringLiteral("SELECT [文章备注] FROM [文章信息表] WHERE [文章编号] = ?"), {r.keys.first()})
                     .toString(),
                 QStringLiteral("1e+308"));
        // A phone number kept as a number in the sheet must reach the text column as plain digits,
        // without an exponent or a decimal point.
        QCOMPARE(scalar(QStringLiteral("SELECT [联系电话] FROM [文章信息表] WHERE [文章编号] = ?"), {r.keys.first()})
                     .toString(),
                 QStringLiteral("13800000000"));

        sheet = read_sheet(xls);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        // The second import goes into the same table after the first, so its checks use its own
        // result and not a count of all rows.
        r = import_sheet(db(), ImportTarget::Articles, sheet.data, 1, pairs);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.failures.size(), 1);
        // Row 2 has a usable phone number, but one value that cannot be stored refuses the whole
        // row. Row 3, with text as its remark, is the one imported.
        QCOMPARE(r.failures.first().sheet_row, 2);
        QVERIFY2(r.failures.first().reason.contains(QStringLiteral("文章备注")), qPrintable(r.failures.first().reason));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [文章备注] LIKE ?"),
                        {QStringLiteral("%99936%")})
                     .toInt(),
                 0);
    }

    // A user with only 出刊管理 imports what the record editor lets him
    // change: 应付员工提成 and the money statuses are not taken from the
    // sheet, a status he could not pick refuses its row, and the money of
    // every imported manuscript is recomputed before the commit. He may not
    // hand a manuscript over, so he is its 收稿人, as on 新稿登记, and finds
    // what he imported in his lists.
    void import_as_a_publishing_only_user()
    {
        sign_in_as(QStringLiteral("YG0007"), QStringLiteral("出刊员"), {QStringLiteral("出刊管理")}, {});
        // The offered columns are worked out for the user signed in now, so the sign-in has to
        // come first.
        const QStringList offered = receiving_columns(ImportTarget::Articles);
        for (const char *c : {"收稿人", "财务收入状态", "财务支出状态", "提成支付状态", "应付员工提成", "实收款合计",
                              "文章利润", "文档名称", "应交版面费"})
            QVERIFY2(!offered.contains(QString::fromUtf8(c)), c);
        for (const char *c : {"文章编号", "作者姓名", "处理情况", "应收款合计"})
            QVERIFY2(offered.contains(QString::fromUtf8(c)), c);

        const QStringList headers = {QStringLiteral("作者"),     QStringLiteral("收稿人"),   QStringLiteral("状态"),
                                     QStringLiteral("收款状态"), QStringLiteral("支出状态"), QStringLiteral("提成"),
                                     QStringLiteral("应收")};
        // Starts with one empty row, to which the loop appends the headers.
        Cells rows = {{}};
        for (const QString &h : headers)
            rows[0] << h;
        // Sheet row 2 names another 收稿人 and gives statuses and a commission this user may not set.
        // It is still imported, without those values.
        rows << QVariantList{QStringLiteral("甲"),
                             QStringLiteral("admin-admin"),
                             QStringLiteral("待寄刊稿件"),
                             QStringLiteral("已清账"),
                             QStringLiteral("已清账"),
                             880.0,
                             500.0};
        // Sheet row 3 differs from row 2 in its author and its status, so the status is what
        // refuses it.
        rows << QVariantList{QStringLiteral("乙"),
                             QStringLiteral("admin-admin"),
                             QStringLiteral("已撤退稿件"),
                             QStringLiteral("已清账"),
                             QStringLiteral("已清账"),
                             880.0,
                             500.0};
        // Sheet row 4 leaves 收稿人 blank, to show that he is entered there too and not just where
        // the sheet names someone else.
        rows << QVariantList{
            QStringLiteral("丙"), QVariant(), QStringLiteral("待寄刊稿件"), QStringLiteral("已清账"), QVariant(),
            QVariant(),           300.0};
        const QString path = dir_.filePath(QStringLiteral("publisher.xlsx"));
        QVERIFY(write_workbook(path, rows));
        const SheetReadResult sheet = read_sheet(path);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        // The pairs name columns that were not offered to him. The import has to drop them by
        // itself and cannot rely on the list shown to the user.
        const QList<ImportPair> pairs = {{QStringLiteral("作者"), QStringLiteral("作者姓名")},
                                         {QStringLiteral("收稿人"), QStringLiteral("收稿人")},
                                         {QStringLiteral("状态"), QStringLiteral("处理情况")},
                                         {QStringLiteral("收款状态"), QStringLiteral("财务收入状态")},
                                         {QStringLiteral("支出状态"), QStringLiteral("财务支出状态")},
                                         {QStringLiteral("提成"), QStringLiteral("应付员工提成")},
                                         {QStringLiteral("应收"), QStringLiteral("应收款合计")}};
        const ImportResult r = import_sheet(db(), ImportTarget::Articles, sheet.data, 1, pairs);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Rows 2 and 4 are imported. The refused status costs only row 3, while the columns he may
        // not set cost no row at all.
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.failures.size(), 1);
        QCOMPARE(r.failures.first().sheet_row, 3);
        QVERIFY2(r.failures.first().reason.contains(QStringLiteral("已撤退稿件")),
                 qPrintable(r.failures.first().reason));

        Sql q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT [作者姓名],[收稿人],[处理情况],[财务收入状态],[财务支出状态],"
                                      "[应付员工提成],[应收款合计] FROM [文章信息表] WHERE [文章编号] = ?"),
                       {r.keys.first()}));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("甲"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("YG0007-出刊员"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("待寄刊稿件"));
        // Recomputed from the (absent) bookings, not the sheet's "已清账".
        QCOMPARE(q.value(3).toString(), QStringLiteral("待收款"));
        // This equals the sheet's value but is recomputed as well: without a payable nothing is
        // left to pay.
        QCOMPARE(q.value(4).toString(), QStringLiteral("已清账"));
        // An unset commission may be stored as NULL or as 0. What must not appear is the sheet's
        // 880.
        QVERIFY(q.value(5).isNull() || q.value(5).toDouble() == 0.0);
        QCOMPARE(q.value(6).toDouble(), 500.0);
        q.finish();
        // The last key belongs to sheet row 4, whose 收稿人 cell was blank.
        QCOMPARE(scalar(QStringLiteral("SELECT [收稿人] FROM [文章信息表] WHERE [文章编号] = ?"), {r.keys.last()})
                     .toString(),
                 QStringLiteral("YG0007-出刊员"));
        // Both records carry his name and so pass the own-rows filter. This has to run before the
        // administrator signs in again, as the filter value follows the current user.
        QCOMPARE(own_list_count(), 2);
        sign_in_admin();
    }

    // The fee workbook, imported once as the administrator and once as a
    // staff user hiding every column he may hide, without 查看出手价 and
    // 总览文稿: the totals follow their parts by the record editor's
    // formulas (a total the sheet gives stands), the statuses and the profit
    // follow what is stored, and both store the same rows but where a right
    // says otherwise. The hidden author and title are his own entries.
    void fee_workbook_stores_what_the_editor_would()
    {
        // The headers are the column names themselves, so the loop below can pair each with
        // itself.
        const QStringList headers = {"作者姓名",     "文章标题",   "版费单价", "版费计价数量", "代写单价",
                                     "代写计价数量", "其他应收费", "优惠金额", "版费合计",     "应交版面费"};
        Cells rows = {{}};
        for (const QString &h : headers)
            rows[0] << h;
        // The row; a discount, a fractional quantity and a payable;
        // a page-fee total given by the sheet.
        rows << QVariantList{"甲", "题一", 330, 3, 120, 2, 50, QVariant(), QVariant(), QVariant()};
        // Worked through: page fee 200 × 2.5 = 500, writing fee 100 × 2 = 200 because the fraction
        // of 2.5 is dropped there, receivable 500 + 200 + 0 − 100 = 600. The last 600 is a payable
        // and does not enter that sum.
        rows << QVariantList{"乙", "题二", 200, 2.5, 100, 2.5, 0, 100, QVariant(), 600};
        // The parts would make 330 × 3 = 990, but the sheet gives 900 and that stands. With no
        // writing fee, the receivable is 900 too.
        rows << QVariantList{"丙", "题三", 330, 3, QVariant(), QVariant(), QVariant(), QVariant(), 900, QVariant()};
        const QString path = dir_.filePath(QStringLiteral("fees.xlsx"));
        QVERIFY(write_workbook(path, rows));
        const SheetReadResult sheet = read_sheet(path);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        QList<ImportPair> pairs;
        for (const QString &h : headers)
            pairs << ImportPair{h, h};

        // 应交代写费 is the sum of the writer tasks: the recomputation would
        // drop a typed one on a manuscript without tasks.
        QVERIFY(!receiving_columns(ImportTarget::Articles).contains(QStringLiteral("应交代写费")));
        const ImportResult admin = import_sheet(db(), ImportTarget::Articles, sheet.data, 1, pairs);
        QVERIFY2(admin.ok && admin.imported == 3, qPrintable(admin.summary()));

        const QString hidden = hidden_column_choices().join(QLatin1Char(','));
        // Makes sure the list really hides the author, the title, a price and a total, or the
        // staff import below would show little.
        for (const char *c : {"[作者姓名]", "[文章标题]", "[版费单价]", "[应收款合计]"})
            QVERIFY2(hidden.contains(QString::fromUtf8(c)), c);
        sign_in_as(QStringLiteral("YG0003"), QStringLiteral("全藏"),
                   {QStringLiteral("收稿登记"), QStringLiteral("出刊管理"), QStringLiteral("财务管理")}, hidden);
        const QStringList offered = receiving_columns(ImportTarget::Articles);
        // Hiding a column does not stop it from being imported. The one header missing is 应交版面费,
        // which this user lacks the right to enter.
        for (const QString &h : headers)
            QVERIFY2(offered.contains(h) == (h != QStringLiteral("应交版面费")), qPrintable(h));
        // The pairs are the administrator's, unchanged, so the payable of 600 in the second row is
        // dropped for this user and the row is still imported.
        const ImportResult staff = import_sheet(db(), ImportTarget::Articles, sheet.data, 1, pairs);
        QVERIFY2(staff.ok && staff.imported == 3, qPrintable(staff.summary()));
        // Six manuscripts are stored by now, but the administrator's three are not his.
        QCOMPARE(own_list_count(), 3);
        sign_in_admin();

        // The row as the editor computes it: 330 × 3 + 120 × 2 + 50.
        const QString first = admin.keys.first();
        QCOMPARE(test_db::article_value(first, QStringLiteral("版费合计")).toDouble(), 990.0);
        QCOMPARE(test_db::article_value(first, QStringLiteral("代写费合计")).toDouble(), 240.0);
        QCOMPARE(test_db::article_value(first, QStringLiteral("应收款合计")).toDouble(), 1280.0);
        QCOMPARE(test_db::article_value(first, QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
        // The second row is the one with a payable, and nothing is booked against it yet.
        QCOMPARE(test_db::article_value(admin.keys.at(1), QStringLiteral("财务支出状态")).toString(),
                 QStringLiteral("待交款"));
        // Every row against the formulas, written here in SQL: the editor's
        // 代写费合计 drops the quantity's fraction; a given total stands.
        const QString wrong = QStringLiteral(
            "SELECT [文章编号] FROM [文章信息表] WHERE [版费合计] IS NULL OR [代写费合计] IS NULL "
            "OR [应收款合计] IS NULL OR [文章利润] IS NULL "
            "OR ABS([版费合计] - CASE WHEN [文章标题] = '题三' THEN 900 ELSE [版费计价数量] * [版费单价] END) > 1e-7 "
            "OR ABS([代写费合计] - CAST(COALESCE([代写计价数量], 0) AS INTEGER) * COALESCE([代写单价], 0)) > 1e-7 "
            "OR ABS([应收款合计] - ([版费合计] + [代写费合计] + COALESCE([其他应收费], 0) "
            "- COALESCE([优惠金额], 0))) > 1e-7 "
            "OR [财务收入状态] <> CASE WHEN [应收款合计] > 1e-7 THEN '待收款' ELSE '已清账' END "
            "OR [财务支出状态] <> CASE WHEN COALESCE([应交版面费], 0) > 1e-7 THEN '待交款' ELSE '已清账' END "
            "OR ABS([文章利润]) > 1e-7");
        // The query selects the key of any row that breaks a formula, so NULL means none does,
        // over the six rows of both imports. It tests the totals for NULL first, because a
        // comparison with NULL is not true in SQL and would let such a row through. The margin of
        // 1e-7 allows for rounding in doubles.
        QVERIFY2(scalar(wrong).isNull(), qPrintable(scalar(wrong).toString()));

        // The two imports store the same rows but the registering user and
        // the payable the staff user may not enter, with what follows it.
        const QStringList right_says = {"文章ID", "文章编号", "收稿人", "应交版面费", "应交款合计", "财务支出状态"};
        // Both imports took all three rows, so the keys at one index belong to the same sheet row.
        for (int i = 0; i < 3; ++i) {
            QVariantMap a = test_db::row(db(), "文章信息表", "文章编号", admin.keys.at(i));
            QVariantMap b = test_db::row(db(), "文章信息表", "文章编号", staff.keys.at(i));
            // These columns differ by design and are removed from both sides. A column that comes
            // to depend on the user has to be added to the list, or the comparison below fails.
            for (const QString &c : right_says) {
                a.remove(c);
                b.remove(c);
            }
            // Walks the table's remaining columns, those not in the sheet included. Values are
            // compared as text, so NULL and the empty text count as equal here.
            for (auto it = a.cbegin(); it != a.cend(); ++it)
                QVERIFY2(it.value().toString() == b.value(it.key()).toString(),
                         qPrintable(QStringLiteral("%1: %2 / %3")
                                        .arg(it.key(), it.value().toString(), b.value(it.key()).toString())));
        }
        QCOMPARE(test_db::article_value(staff.keys.first(), QStringLiteral("作者姓名")).toString(),
                 QStringLiteral("甲"));
        QCOMPARE(test_db::article_value(staff.keys.first(), QStringLiteral("文章标题")).toString(),
                 QStringLiteral("题一"));
        QCOMPARE(test_db::article_value(staff.keys.first(), QStringLiteral("收稿人")).toString(),
                 QStringLiteral("YG0003-全藏"));
    }

    // A header row with nothing below it is a valid import of no records, not an error, whether it
    // is the last row or lies beyond the sheet.
    void header_row_at_or_after_the_last_row()
    {
        const SheetData d = sheet_of({{QStringLiteral("姓名")}, {QStringLiteral("甲")}});
        ImportResult r = import_sheet(db(), ImportTarget::Authors, d, 2, {});
        QVERIFY(r.ok);
        QCOMPARE(r.imported, 0);
        r = import_sheet(db(), ImportTarget::Authors, d, 5, {});
        QVERIFY(r.ok);
        QCOMPARE(r.imported, 0);
        // No pairs at all: one key-only record per data row.
        r = import_sheet(db(), ImportTarget::Authors, d, 1, {});
        QCOMPARE(r.imported, 1);
        // The name in the data row is not stored, since no pair maps it. The row still counts as a
        // record because it is not blank.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [作者信息表] WHERE [姓名] IS NULL")).toInt(), 1);
    }

    // Rows above the header are not data; a sheet whose first rows are empty
    // is read to its last row.
    void leading_empty_rows()
    {
        const SheetData d = sheet_of({{},
                                      {},
                                      {QStringLiteral("姓名"), QStringLiteral("出生日期")},
                                      {QStringLiteral("甲"), QStringLiteral("1980/2/3")},
                                      {QStringLiteral("乙"), QStringLiteral("不详")},
                                      {QStringLiteral("丙"), QVariant()}});
        // The header is in row 3, so the data are rows 4 to 6. Row 5 fails on a birth date that is
        // no date, while row 6 passes with a blank one.
        const ImportResult r = import_sheet(db(), ImportTarget::Authors, d, 3,
                                            {{QStringLiteral("姓名"), QStringLiteral("姓名")},
                                             {QStringLiteral("出生日期"), QStringLiteral("出生日期")}},
                                            QDate(2024, 3, 1));
        QVERIFY(r.ok);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.failures.size(), 1);
        QCOMPARE(r.failures.first().sheet_row, 5);
        QVERIFY(r.failures.first().reason.contains(QStringLiteral("出生日期")));
        QCOMPARE(read_date(scalar(QStringLiteral("SELECT [出生日期] FROM [作者信息表] WHERE [姓名] = ?"),
                                  {QStringLiteral("甲")})),
                 QDateTime(QDate(1980, 2, 3), QTime(0, 0)));
        // 操作员 has no pair and stays NULL: an author import does not fill in the user who ran it.
        QVERIFY(scalar(QStringLiteral("SELECT [操作员] FROM [作者信息表] WHERE [姓名] = ?"), {QStringLiteral("丙")})
                    .isNull());
        // The year comes from the date passed in. The failed row between the two leaves no gap in
        // the numbers.
        QCOMPARE(r.keys, (QStringList{QStringLiteral("ZZ202400001"), QStringLiteral("ZZ202400002")}));
    }

    // A key given by the sheet names the record; a taken one fails that row
    // only; an empty one leaves the generated key.
    void keys_from_the_sheet()
    {
        QVERIFY(add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK0003")}}));
        // The key column is headed 刊号 because 期刊编号, the excluded header, would not be read as a
        // source. Rows 2 and 3 bring their own key, rows 4 to 6 leave it blank.
        const SheetData d = sheet_of({{QStringLiteral("刊号"), QStringLiteral("期刊名称"),
                                       QStringLiteral("是否开具发票"), QStringLiteral("单期页数")},
                                      {QStringLiteral("QK0500"), QStringLiteral("甲刊"), QStringLiteral("是"), 120},
                                      {QStringLiteral("QK0003"), QStringLiteral("乙刊"), QStringLiteral("否"), 80},
                                      {QVariant(), QStringLiteral("丙刊"), QStringLiteral("也许"), 1},
                                      {QVariant(), QStringLiteral("丁刊"), QVariant(), 12.5},
                                      {QVariant(), QStringLiteral("戊刊"), 0, 3}});
        const ImportResult r = import_sheet(db(), ImportTarget::Journals, d, 1,
                                            {{QStringLiteral("刊号"), QStringLiteral("期刊编号")},
                                             {QStringLiteral("期刊名称"), QStringLiteral("期刊名称")},
                                             {QStringLiteral("是否开具发票"), QStringLiteral("是否开具发票")},
                                             {QStringLiteral("单期页数"), QStringLiteral("单期页数")}});
        QVERIFY(r.ok);
        // The greatest key is read again after a sheet key: the next row follows it.
        QCOMPARE(r.keys, (QStringList{QStringLiteral("QK0500"), QStringLiteral("QK0501")}));
        // Rows 3, 4 and 5 fail for a taken key, a bad yes/no value and a fractional page count.
        // Rows 4 and 5 would have needed a generated key, yet row 6 still gets QK0501.
        QCOMPARE(r.failures.size(), 3);
        QCOMPARE(r.failures.at(0).sheet_row, 3);
        QVERIFY(r.failures.at(0).reason.contains(QStringLiteral("QK0003")));
        QCOMPARE(r.failures.at(1).sheet_row, 4); // "也许" is no yes/no value
        QCOMPARE(r.failures.at(2).sheet_row, 5); // 12.5 pages
        QCOMPARE(
            scalar(QStringLiteral("SELECT [期刊名称] FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0500'")).toString(),
            QStringLiteral("甲刊"));
        // Sheet row 6 gave the number 0 instead of 否, and a number is accepted as a yes/no value.
        QCOMPARE(
            scalar(QStringLiteral("SELECT [是否开具发票] FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0501'")).toInt(),
            0);
        // The seeded journal and the two imported ones.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表]")).toInt(), 3);
    }

    // A row the database refuses is reported; the others are kept.
    void refused_row_is_reported()
    {
        // In SQLite, RAISE(ABORT) undoes the one statement and leaves the transaction open, so the
        // rows before it survive and the import can go on. The deadlock test at the end covers the
        // opposite case.
        QVERIFY(exec(QStringLiteral("CREATE TRIGGER [refuse_bad] BEFORE INSERT ON [作者信息表] "
                                    "WHEN NEW.[姓名] = '坏' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const SheetData d = sheet_of(
            {{QStringLiteral("姓名")}, {QStringLiteral("好")}, {QStringLiteral("坏")}, {QStringLiteral("好2")}});
        const ImportResult r =
            import_sheet(db(), ImportTarget::Authors, d, 1, {{QStringLiteral("姓名"), QStringLiteral("姓名")}});
        // Dropped before the checks, because a failing QVERIFY leaves the function at once and the
        // trigger would then stay for the tests that follow.
        QVERIFY(exec(QStringLiteral("DROP TRIGGER [refuse_bad]")));
        QVERIFY(r.ok);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.failures.size(), 1);
        QCOMPARE(r.failures.first().sheet_row, 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM [作者信息表]")).toInt(), 2);
    }

    // A date the database cannot hold is refused saying so, with the range;
    // a text that is no date stays "不是日期".
    void dates_outside_the_stored_range_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Begins with the closing quote, so each row below only has to supply the start of the
        // message with its own value.
        const QString range = QStringLiteral("”超出了数据库能保存的日期范围（1753年1月1日至9999年12月31日）");
        // The empty quotes at the start are the place of the column name: the test converts a
        // single cell and passes no name.
        QTest::newRow("1600") << QStringLiteral("1600-01-01") << QStringLiteral("“”列的值“1600-01-01") + range;
        QTest::newRow("1752 chinese") << QStringLiteral("1752年12月31日")
                                      << QStringLiteral("“”列的值“1752年12月31日") + range;
        // The year is out of range too, but month 13 makes it no date at all, and that is what the
        // message has to say.
        QTest::newRow("no date") << QStringLiteral("1600-13-01") << QStringLiteral("“”列的值“1600-13-01”不是日期");
        // The first day the range allows. An empty message stands for a value that is accepted.
        QTest::newRow("1753") << QStringLiteral("1753-1-1") << QString();
    }
    void dates_outside_the_stored_range()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        SheetCell cell;
        cell.kind = SheetCell::Kind::Text;
        cell.text = text;
        const Fetched<QVariant> v = convert_cell_for_column(cell, ColumnKind::DateTime, db());
        // A value is present exactly when no message is expected, and the error text is then
        // empty.
        QCOMPARE(v.has_value(), message.isEmpty());
        QCOMPARE(v.error, message);
        // A date cell of such a year says the same.
        if (!message.contains(QStringLiteral("范围")))
            return;
        SheetCell date;
        // A date cell brings a ready QDateTime and skips the parsing of text, so the range has to
        // be checked on this path as well. Only the word for the range is compared here, not the
        // whole message.
        date.kind = SheetCell::Kind::Date;
        date.date = QDateTime(QDate(1600, 1, 1), QTime(0, 0));
        date.text = QStringLiteral("1600-1-1");
        QVERIFY(convert_cell_for_column(date, ColumnKind::DateTime, db()).error.contains(QStringLiteral("范围")));
    }

    // A workbook on disk, through the reader, into the table.
    void from_a_workbook_file()
    {
        const QString file = dir_.filePath(QStringLiteral("authors.xlsx"));
        // One phone number is a number and the other a text, both bound for the same text column.
        QVERIFY(write_workbook(file, {{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("手机1")},
                                      {QStringLiteral("X1"), QStringLiteral("甲"), 13800000000.0},
                                      {QStringLiteral("X2"), QStringLiteral("乙"), QStringLiteral("0571-1")}}));
        const SheetReadResult sheet = read_sheet(file);
        QVERIFY(sheet.ok);
        // The excluded header is passed directly here. It takes 编号 out of the three headers and
        // leaves two.
        const QList<SourceField> fields = sheet_source_fields(sheet.data, 1, QStringLiteral("编号"));
        QCOMPARE(fields.size(), 2);
        const ImportResult r = import_sheet(db(), ImportTarget::Authors, sheet.data, 1,
                                            {{QStringLiteral("姓名"), QStringLiteral("姓名")},
                                             {QStringLiteral("手机1"), QStringLiteral("手机1")},
                                             {QStringLiteral("编号"), QStringLiteral("备注")}});
        QCOMPARE(r.imported, 2);
        QCOMPARE(scalar(QStringLiteral("SELECT [手机1] FROM [作者信息表] WHERE [姓名] = ?"), {QStringLiteral("甲")})
                     .toString(),
                 QStringLiteral("13800000000"));
        // The excluded header is never a source, even when named in a pair.
        QVERIFY(scalar(QStringLiteral("SELECT [备注] FROM [作者信息表] WHERE [姓名] = ?"), {QStringLiteral("甲")})
                    .isNull());
    }

    // On SQL Server, through the real driver: blank cells travel as typed
    // NULLs (never VARBINARY), and the key read holds only this month's keys.
    void sqlserver_blank_cells_and_key_read()
    {
        // Stands in for the server and records what the driver sends, so the checks can look at
        // the parameters as they travel and not just at the call.
        tds_fixture::Listener l;
        QVERIFY(l.started());
        QString error;
        QVERIFY2(open_connection(QStringLiteral("import_wire"), l.params(), &error), qPrintable(error));
        // This local db hides the fixture's db() for the rest of the function: what follows runs
        // on the SQL Server connection, not on the SQLite file.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("import_wire"));
        // The order matches the columns of the UPDATE below: amount, integer, date and yes/no.
        const QList<ColumnKind> kinds{ColumnKind::Amount, ColumnKind::Integer, ColumnKind::DateTime,
                                      ColumnKind::Boolean};
        // The key comes first in this list, so the blanks are at 1 to 4. The statement has its
        // WHERE last, which is why the key is passed at the end there.
        QVariantList params{QStringLiteral("WG2026050001")};
        for (ColumnKind k : kinds) {
            // A default SheetCell is a blank cell. Converting it succeeds and yields a null value,
            // not an error.
            const Fetched<QVariant> v = convert_cell_for_column(SheetCell{}, k, db);
            QVERIFY(v.has_value());
            params << *v;
        }
        QVERIFY2(exec_sql(db,
                          QStringLiteral("UPDATE [文章信息表] SET [版费合计] = ?, [样刊数量] = ?, [登记时间] = ?, "
                                         "[是否开具发票] = ? WHERE [文章编号] = ?"),
                          {params.at(1), params.at(2), params.at(3), params.at(4), params.at(0)}, &error),
                 qPrintable(error));
        const QList<QJsonObject> sent = l.matching(QStringLiteral("^UPDATE"));
        QCOMPARE(sent.size(), 1);
        const QJsonArray ps = sent.first().value(QStringLiteral("params")).toArray();
        // Parameters 0 to 3 are the four blanks. The key at 4 has a value and is left out.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(ps.at(i).toObject().value(QStringLiteral("null")).toBool());
            QVERIFY(ps.at(i).toObject().value(QStringLiteral("type")).toString() != QStringLiteral("VARBINARY"));
        }
        // An empty text cell travels as the empty text, not as NULL.
        const Fetched<QVariant> text = convert_cell_for_column(SheetCell{}, ColumnKind::Text, db);
        QVERIFY(text.has_value());
        // Forgets the first UPDATE, so that the next search finds only the one with the remark.
        l.clear();
        QVERIFY(exec_sql(db, QStringLiteral("UPDATE [文章信息表] SET [文章备注] = ?"), {*text.value}));
        const QJsonObject remark =
            l.matching(QStringLiteral("^UPDATE")).value(0).value(QStringLiteral("params")).toArray().at(0).toObject();
        QCOMPARE(remark.value(QStringLiteral("null")).toBool(), false);
        QCOMPARE(remark.value(QStringLiteral("value")).toString(), QString());

        l.clear();
        const KeyResult k = next_import_key(db, ImportTarget::Articles, QDate(2026, 5, 1));
        QVERIFY2(k.ok, qPrintable(k.message));
        // UPDLOCK keeps the keys that were read locked until the transaction ends, so a second
        // import asking in the same way waits and does not get the same next key.
        const QList<QJsonObject> locked = l.matching(QStringLiteral("UPDLOCK"));
        QCOMPARE(locked.size(), 1);
        // The value is a LIKE pattern built from the year and month of the date passed in, so the
        // locking read is limited to the keys of May 2026.
        QCOMPARE(locked.first()
                     .value(QStringLiteral("params"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("value"))
                     .toString(),
                 QStringLiteral("WG202605%"));
        db.close();
    }

    // A deadlock victim's transaction is gone on the server: the rows before
    // it were undone and the rows after it would commit one by one. The
    // import fails as a whole, sends no further row and commits nothing.
    void sqlserver_deadlock_fails_the_whole_import()
    {
        // The first rule lets one author insert through, then answers the next with error 1205 and
        // drops the transaction, as SQL Server does with a deadlock victim. The second rule
        // returns an id to a statement that asks for the inserted row.
        tds_fixture::Listener l(
            QStringLiteral("chinese"),
            {QJsonObject{{"match", "^INSERT INTO \\[作者信息表\\]"},
                         {"skip", 1},
                         {"rollback", true},
                         {"errors", QJsonArray{QJsonArray{1205,
                                                          "Transaction (Process ID 53) was deadlocked on lock "
                                                          "resources with another process and has been chosen as "
                                                          "the deadlock victim. Rerun the transaction.",
                                                          13}}}},
             tds_fixture::rows("OUTPUT INSERTED", {{"id", "int"}}, {{1}})});
        QVERIFY(l.started());
        QString error;
        QVERIFY2(open_connection(QStringLiteral("import_wire"), l.params(), &error), qPrintable(error));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("import_wire"));
        const SheetData sheet = sheet_of(
            {{QStringLiteral("姓名")}, {QStringLiteral("甲")}, {QStringLiteral("乙")}, {QStringLiteral("丙")}});
        // Drops what was sent while connecting, so the counts below cover the import alone.
        l.clear();
        const ImportResult r = import_sheet(db, ImportTarget::Authors, sheet, 1,
                                            {{QStringLiteral("姓名"), QStringLiteral("姓名")}}, QDate(2026, 5, 1));
        // Unlike a row refused by a trigger, this is not one entry in failures: the whole import
        // is reported as failed.
        QVERIFY(!r.ok);
        QCOMPARE(r.imported, 0);
        // The first author had been inserted and given a key before the error. The result must not
        // list it, because the server has undone it.
        QVERIFY(r.keys.isEmpty());
        QVERIFY2(r.message.startsWith(QStringLiteral("导入失败，没有保存任何数据")), qPrintable(r.message));
        // The user gets the reason in plain words, a conflict with other users, and not the
        // server's own text.
        QVERIFY2(r.message.contains(QStringLiteral("与其他用户的操作相互冲突")), qPrintable(r.message));
        // The first row went out, the second was the victim, the third never left.
        QCOMPARE(l.matching(QStringLiteral("^INSERT INTO \\[作者信息表\\]")).size(), 2);
        // In the TDS protocol a transaction request of type 7 is a commit. None may appear, since
        // after the rollback it could only confirm an import that has lost its first row.
        for (const QJsonObject &request : l.requests())
            QVERIFY2(request.value("type") != "transaction" || request.value("request").toInt() != 7,
                     "nothing committed");
        db.close();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSheetImport)
#include "test_sheet_import.moc"
