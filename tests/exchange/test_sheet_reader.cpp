// Reading real .xlsx workbooks (written by libxlsxwriter and by openpyxl)
// and refusing broken or oversized ones.

#include "exchange/sheet_import.h"
#include "exchange/sheet_reader.h"
#include "tests/exchange/exchange_fixture.h"

#include <QProcess>

using namespace manudesk;
using namespace exchange_fixture;

// Writes small workbooks into one temporary directory, reads them back with read_sheet and
// compares cells, sheet names and refusal messages with what went in. Well-formed input comes from
// the fixture's writers or from openpyxl, while odd or broken input is raw XML zipped by a python
// child process, so a python3 must be at hand. Tests with a _data partner run once for each row it
// declares, and the empty string in a refusal column means the read must succeed. Refusals are
// checked by a piece of the Chinese message, so rewording a message in the reader breaks tests
// here. Tests share only the directory, and each one makes the files it reads.
class TestSheetReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // The directory and its contents are removed with the test object, so tests leave their files
    // lying. The name is the only thing that keeps two tests apart: reusing one overwrites the
    // earlier file.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // A workbook of one sheet "S" with the given sheet XML, made afresh.
    bool make_one_sheet(const QString &file, const QByteArray &sheet)
    {
        // Data rows of one test reuse the same file name, so the workbook of the row before has to
        // go. The result is ignored because on the first row there is nothing to remove.
        QFile::remove(file);
        // Only two parts are written, with no relationships, content types or styles. Tests built
        // on this therefore also require the reader to find sheet1.xml for the one sheet without
        // them.
        return make_zip(file, {{QStringLiteral("xl/workbook.xml"),
                                "<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheets>"
                                "<sheet name='S' sheetId='1'/></sheets></workbook>"},
                               {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
    }

    // The process's peak resident memory in KB (VmHWM), reset to the
    // present first when asked; -1 where the system does not tell.
    static qint64 peak_memory_kb(bool reset)
    {
        // Writing 5 to clear_refs makes Linux lower the recorded peak to the present resident
        // size. QFile may buffer the byte until it closes, so the file has to go out of scope at
        // the end of this block, before the status is read below.
        if (reset) {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
                return -1;
        }
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        // Files under /proc report a size of 0, so the text is read whole and then split. A line
        // such as "VmHWM:   51200 kB" loses its 6-character label, is trimmed to "51200 kB" and
        // gives 51200.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // Runs a python script with the file as its argument; true when it succeeded.
    static bool run_python(const QString &script, const QString &file)
    {
        // The arguments go to python as a list without a shell, so the script may hold quotes and
        // line breaks as they are. With -c the file arrives as sys.argv[1].
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
        // A python that cannot be started, runs past 60 seconds, crashes or ends with an uncaught
        // exception gives false; the caller cannot tell these apart.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A zip made by python's zipfile from name -> content.
    bool make_zip(const QString &file, const QMap<QString, QByteArray> &parts)
    {
        // Each content is first written to a file part0, part1 and so on, and the script only
        // names those files. That keeps large or binary parts off the command line. Names and
        // paths are put between single quotes unescaped, so they must contain no quote or
        // backslash.
        QString script =
            QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n");
        int i = 0;
        // QMap iterates in key order, so the parts enter the zip sorted by name, for example
        // sharedStrings.xml, then workbook.xml, then worksheets/sheet1.xml, whatever order the
        // caller listed them in.
        for (auto it = parts.begin(); it != parts.end(); ++it, ++i) {
            const QString part_file = path(QStringLiteral("part%1").arg(i));
            QFile f(part_file);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(it.value());
            // Closing flushes the content to disk; python opens the part by name later and would
            // otherwise find it short.
            f.close();
            // The two-argument form of arg() fills both places in one pass, so a percent sign in a
            // path is not taken for a placeholder.
            script += QStringLiteral("z.write(%1, %2)\n")
                          .arg(QStringLiteral("'") + part_file + QStringLiteral("'"),
                               QStringLiteral("'") + it.key() + QStringLiteral("'"));
        }
        // Closing the archive writes its central directory, the index a zip reader starts from.
        script += QStringLiteral("z.close()\n");
        return run_python(script, file);
    }

private slots:
    // Qt runs this before the tests, and a failure here stops them all, so the others need not
    // check the directory again.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void cell_references_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // Letters count in base 26 with A as 1 and no zero digit: BH is 2*26+8 = 60 and XFD is
        // 24*676+6*26+4 = 16384, the last column of the format. A row of 0 marks a reference that
        // must be refused.
        QTest::newRow("A1") << "A1" << 1 << 1;
        QTest::newRow("z9") << "z9" << 9 << 26;
        QTest::newRow("AA10") << "AA10" << 10 << 27;
        QTest::newRow("BH3") << "BH3" << 3 << 60;
        QTest::newRow("XFD1048576") << "XFD1048576" << 1048576 << 16384;
        QTest::newRow("no row") << "AB" << 0 << 0;
        QTest::newRow("no column") << "12" << 0 << 0;
        QTest::newRow("row zero") << "A0" << 0 << 0;
    }
    void cell_references()
    {
        QFETCH(QString, ref);
        QFETCH(int, row);
        QFETCH(int, column);
        int r = 0;
        int c = 0;
        const bool ok = parse_cell_reference(ref, &r, &c);
        // Real rows start at 1, so the expected row doubles as the expected success. After a
        // refusal the two outputs are not looked at.
        QCOMPARE(ok, row > 0);
        if (ok) {
            QCOMPARE(r, row);
            QCOMPARE(c, column);
        }
    }

    void serial_dates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDateTime>("expected");
        // The 1900 system starts at serial 1 and counts a 29 February 1900 that never existed as
        // serial 60. So 59 is 28 February but 61 is 1 March, and a plain day offset would be one
        // off on one side of the gap.
        QTest::newRow("1900-01-01") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("before phantom leap day") << 59.0 << false << QDateTime(QDate(1900, 2, 28), QTime(0, 0));
        QTest::newRow("after phantom leap day") << 61.0 << false << QDateTime(QDate(1900, 3, 1), QTime(0, 0));
        QTest::newRow("2024-03-05 12:00") << 45356.5 << false << QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        // The serial lies 0.00000001 of a day, under a millisecond, before midnight. Cutting it
        // off would give 23:59:59 on 5 March; rounding has to carry into the next date.
        QTest::newRow("rounds to the second") << 45356.99999999 << false << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
        // The 1904 system counts from 0, so a serial of 0 is a real date here.
        QTest::newRow("1904 system") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0));
        // A negative serial has no date in the 1900 system; the answer is an invalid QDateTime,
        // which is what the default constructor gives.
        QTest::newRow("negative") << -1.0 << false << QDateTime();
    }
    void serial_dates()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QDateTime, expected);
        QCOMPARE(sheet_serial_to_datetime(serial, date1904), expected);
    }

    // Shared strings (default writer) and inline strings (constant-memory writer)
    // read back alike: texts, numbers, dates, booleans and empty cells.
    void reads_cells_data()
    {
        QTest::addColumn<bool>("inline_strings");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void reads_cells()
    {
        QFETCH(bool, inline_strings);
        const QString file = path(inline_strings ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        // The gaps matter as much as the values: column 4 is empty between filled cells, row 4 is
        // empty between filled rows and row 5 has a single cell. The same name stands in rows 2
        // and 5, so one shared string may serve two cells.
        const Cells rows = {
            {QStringLiteral("作者姓名"), QStringLiteral("版费合计"), QStringLiteral("登记时间"), QVariant(),
             QStringLiteral("是否"), QStringLiteral("编号")},
            {QStringLiteral("张三"), 1200.5, QDateTime(QDate(2024, 3, 5), QTime(9, 30)), QVariant(), true,
             QStringLiteral("0012")},
            {QStringLiteral("=1+1"), 0.1, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), QStringLiteral("x"), false,
             QVariant()},
            {},
            {QStringLiteral("张三")},
        };
        QVERIFY(write_workbook(file, rows, inline_strings));
        const SheetReadResult r = read_sheet(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The empty row 4 still counts, since row 5 follows it, and the widest row sets the column
        // count. Rows and columns are numbered from 1.
        QCOMPARE(r.data.row_count(), 5);
        QCOMPARE(r.data.column_count(), 6);
        QCOMPARE(r.data.text(1, 1), QStringLiteral("作者姓名"));
        QCOMPARE(r.data.cell(2, 1).kind, SheetCell::Kind::Text);
        QCOMPARE(r.data.text(5, 1), QStringLiteral("张三"));
        QCOMPARE(r.data.cell(2, 2).kind, SheetCell::Kind::Number);
        QCOMPARE(r.data.cell(2, 2).number, 1200.5);
        // The text is the short form a person typed, not the longer decimal expansion of the
        // double behind it.
        QCOMPARE(r.data.text(3, 2), QStringLiteral("0.1"));
        QCOMPARE(r.data.cell(2, 3).kind, SheetCell::Kind::Date);
        QCOMPARE(r.data.cell(2, 3).date, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        // A date at midnight reads as the day alone, without 00:00.
        QCOMPARE(r.data.text(3, 3), QStringLiteral("2024-12-31"));
        // The empty cell keeps its place; were it dropped, the boolean after it would turn up in
        // column 4.
        QVERIFY(r.data.cell(2, 4).is_empty());
        QCOMPARE(r.data.text(2, 4), QString());
        QCOMPARE(r.data.cell(2, 5).kind, SheetCell::Kind::Boolean);
        QCOMPARE(r.data.text(2, 5), QStringLiteral("TRUE"));
        QCOMPARE(r.data.text(3, 5), QStringLiteral("FALSE"));
        QCOMPARE(r.data.text(3, 1), QStringLiteral("=1+1")); // text, never a formula
        // The leading zeros survive because the cell was written as text and nothing turns it into
        // the number 12.
        QCOMPARE(r.data.text(2, 6), QStringLiteral("0012"));
        QVERIFY(r.data.cell(4, 1).is_empty());
    }

    void chosen_sheet()
    {
        const QString file = path(QStringLiteral("two.xlsx"));
        // The last argument holds the rows of a second sheet, which the fixture names 第二页, as the
        // names compared below show.
        QVERIFY(
            write_workbook(file, {{QStringLiteral("一")}}, false, QStringLiteral("首页"), {{QStringLiteral("二"), 2}}));
        // Without a name the first sheet is read, and the list of names still covers both, so a
        // caller can offer the choice.
        SheetReadResult r = read_sheet(file);
        QVERIFY(r.ok);
        QCOMPARE(r.sheet_names, (QStringList{QStringLiteral("首页"), QStringLiteral("第二页")}));
        QCOMPARE(r.sheet_name, QStringLiteral("首页"));
        QCOMPARE(r.data.text(1, 1), QStringLiteral("一"));
        r = read_sheet(file, QStringLiteral("第二页"));
        QVERIFY(r.ok);
        QCOMPARE(r.data.text(1, 1), QStringLiteral("二"));
        QCOMPARE(r.data.text(1, 2), QStringLiteral("2"));
        // An unknown name is an error that repeats the name; the reader must not fall back to the
        // first sheet, or the wrong data would be imported.
        r = read_sheet(file, QStringLiteral("没有"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("没有")));
    }

    void openpyxl_workbook()
    {
        const QString file = path(QStringLiteral("openpyxl.xlsx"));
        // The data starts at B3 and skips row 5, so the test shows that cells keep the position of
        // their reference instead of moving up or left.
        const QString script = QStringLiteral("import sys, datetime\n"
                                              "from openpyxl import Workbook\n"
                                              "wb = Workbook()\n"
                                              "ws = wb.active\n"
                                              "ws.title = '导入'\n"
                                              "ws['B3'] = '姓名'\n"
                                              "ws['C3'] = '金额'\n"
                                              "ws['D3'] = '日期'\n"
                                              "ws['B4'] = '李四'\n"
                                              "ws['C4'] = 42\n"
                                              "ws['D4'] = datetime.datetime(2023, 1, 31, 8, 15)\n"
                                              "ws['B6'] = '王五'\n"
                                              "ws['C6'] = -3.25\n"
                                              "wb.save(sys.argv[1])\n");
        // Whatever makes the script fail skips the test, because a missing openpyxl ends python
        // with the same kind of failure as another error.
        if (!run_python(script, file))
            QSKIP("python3-openpyxl is not available");
        const SheetReadResult r = read_sheet(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.sheet_name, QStringLiteral("导入"));
        // Counts run from A1 to the last used row and column, so the unused rows 1, 2 and 5 and
        // column A are included: 6 rows, and 4 columns up to D.
        QCOMPARE(r.data.row_count(), 6);
        QCOMPARE(r.data.column_count(), 4);
        QCOMPARE(r.data.text(3, 2), QStringLiteral("姓名"));
        QCOMPARE(r.data.text(4, 3), QStringLiteral("42"));
        QCOMPARE(r.data.cell(4, 4).date, QDateTime(QDate(2023, 1, 31), QTime(8, 15)));
        QCOMPARE(r.data.text(6, 3), QStringLiteral("-3.25"));
        QVERIFY(r.data.cell(5, 2).is_empty());
    }

    // Hostile or broken files give a clear reason, never a crash or an endless read.
    void refuses_bad_files()
    {
        // Not a zip at all.
        const QString junk = path(QStringLiteral("junk.xlsx"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no workbook");
        f.close();
        SheetReadResult r = read_sheet(junk);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("不是有效的EXCEL文档")));

        // A missing file.
        r = read_sheet(path(QStringLiteral("missing.xlsx")));
        // The test asks only for some reason, as the wording for a missing file is not fixed here.
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());

        // Malformed sheet XML.
        const QByteArray workbook =
            "<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheets>"
            "<sheet name='S' sheetId='1'/></sheets></workbook>";
        const QString broken = path(QStringLiteral("broken.xlsx"));
        // The row ends while its cell is still open and the worksheet element is never closed. The
        // valid value before that point must not make the read succeed.
        QVERIFY(make_zip(broken, {{QStringLiteral("xl/workbook.xml"), workbook},
                                  {QStringLiteral("xl/worksheets/sheet1.xml"),
                                   "<worksheet><sheetData><row r='1'><c r='A1'><v>1</v></row></sheetData>"}}));
        r = read_sheet(broken);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("格式错误")), qPrintable(r.message));

        // A shared-string index out of range.
        const QString bad_index = path(QStringLiteral("badindex.xlsx"));
        // The workbook has no shared strings part at all, so index 7 points at nothing. The read
        // must fail as a whole instead of leaving the cell empty.
        QVERIFY(make_zip(bad_index, {{QStringLiteral("xl/workbook.xml"), workbook},
                                     {QStringLiteral("xl/worksheets/sheet1.xml"),
                                      "<worksheet><sheetData><row r='1'><c r='A1' t='s'><v>7</v></c></row>"
                                      "</sheetData></worksheet>"}}));
        r = read_sheet(bad_index);
        QVERIFY(!r.ok);

        // A part that unpacks beyond the limit (a zip bomb in small).
        QByteArray big = "<worksheet><sheetData>";
        for (int i = 1; i <= 2000; ++i)
            big += "<row r='" + QByteArray::number(i) + "'><c r='A" + QByteArray::number(i) + "'><v>1</v></c></row>";
        big += "</sheetData></worksheet>";
        const QString bomb = path(QStringLiteral("bomb.xlsx"));
        QVERIFY(make_zip(
            bomb, {{QStringLiteral("xl/workbook.xml"), workbook}, {QStringLiteral("xl/worksheets/sheet1.xml"), big}}));
        // The same file first reads with the default limits, which proves that the refusals below
        // come from the lowered limit and not from the file.
        QVERIFY(read_sheet(bomb).ok);
        SheetLimits small;
        // Two thousand rows of some forty characters unpack to far more than 4096 bytes, though
        // the zipped file is small.
        small.max_part_bytes = 4096;
        r = read_sheet(bomb, {}, small);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("过大")));
        // A central directory that understates the size never yields more
        // than it claims: the part reads as broken.
        {
            QFile z(bomb);
            QVERIFY(z.open(QIODevice::ReadWrite));
            QByteArray bytes = z.readAll();
            const QByteArray name = "xl/worksheets/sheet1.xml";
            // A central directory entry starts with PK 1 2, has 46 fixed bytes and then the part's
            // name. The workbook part has an entry of its own, so the loop compares names until it
            // meets the sheet's; if none matches, indexOf gives -1 and the check after the loop
            // fails.
            const qsizetype at = bytes.indexOf(QByteArray("PK\x01\x02", 4), 0);
            qsizetype entry = at;
            while (entry >= 0 && bytes.mid(entry + 46, name.size()) != name)
                entry = bytes.indexOf(QByteArray("PK\x01\x02", 4), entry + 4);
            QVERIFY(entry >= 0);
            // Bytes 24 to 27 of the entry hold the unpacked size, lowest byte first, so these four
            // lines claim 100 bytes. The packed data stays as it was.
            bytes[entry + 24] = char(100);
            bytes[entry + 25] = 0;
            bytes[entry + 26] = 0;
            bytes[entry + 27] = 0;
            // The changed bytes go to a file of their own, since the unchanged one is read again
            // below.
            const QString lying = path(QStringLiteral("lying.xlsx"));
            QFile out(lying);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            out.close();
            r = read_sheet(lying);
            QVERIFY(!r.ok);
            QVERIFY(!r.message.isEmpty());
        }
        SheetLimits few_cells;
        // The sheet holds 2000 cells against a limit of 100, while its part size stays within the
        // default, so the cell count alone causes the refusal.
        few_cells.max_cells = 100;
        r = read_sheet(bomb, {}, few_cells);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("过多")));
    }

    // A cell longer than the format allows, or a small file whose texts
    // expand without end, is refused before anything uses it.
    void caps_cell_text_data()
    {
        QTest::addColumn<QByteArray>("strings"); // sharedStrings.xml body, empty: none
        QTest::addColumn<QByteArray>("cells");   // the cells of row 1
        QTest::addColumn<int>("cell_count");     // copies of the cells, each in its own row
        QTest::addColumn<qint64>("max_shared_strings");
        QTest::addColumn<QString>("refusal"); // empty: the sheet reads
        // The cap is 32767 characters, so the first length must pass and the second, one more,
        // must not.
        const QByteArray at_limit(32767, 'a');
        const QByteArray over_limit(32768, 'b');
        const QByteArray long_shared(30000, 'c');
        QTest::newRow("inline at the cap") << QByteArray() << "<c t='inlineStr'><is><t>" + at_limit + "</t></is></c>"
                                           << 1 << qint64(1000000) << QString();
        // The cells carry no reference of their own, so the row and column in this message have to
        // come from counting.
        QTest::newRow("inline over the cap")
            << QByteArray() << "<c t='inlineStr'><is><t>" + over_limit + "</t></is></c>" << 1 << qint64(1000000)
            << QStringLiteral("第1行第1列的内容超过32767个字符");
        QTest::newRow("formula text over the cap") << QByteArray() << "<c t='str'><v>" + over_limit + "</v></c>" << 1
                                                   << qint64(1000000) << QStringLiteral("超过32767个字符");
        // Each run fits by itself, but the cell shows them joined: 32767 + 1 = 32768 characters.
        // The cap has to be applied to the sum.
        QTest::newRow("rich shared string over the cap")
            << "<si><r><t>" + at_limit + "</t></r><r><t>x</t></r></si>" << QByteArray("<c t='s'><v>0</v></c>") << 1
            << qint64(1000000) << QStringLiteral("超过32767个字符");
        // 2,000 cells of one 30,000-character string: 60 million characters
        // from a file of a few kilobytes.
        QTest::newRow("one shared string in many cells")
            << "<si><t>" + long_shared + "</t></si>" << QByteArray("<c t='s'><v>0</v></c>") << 2000 << qint64(1000000)
            << QStringLiteral("文字内容过多");
        // Eleven entries exceed the limit of 10 although the sheet uses only the first, so the
        // table is counted by itself and not by its use.
        QTest::newRow("too many shared strings")
            << QByteArray("<si><t>1</t></si>").repeated(11) << QByteArray("<c t='s'><v>0</v></c>") << 1 << qint64(10)
            << QStringLiteral("文字条目过多");
    }
    void caps_cell_text()
    {
        QFETCH(QByteArray, strings);
        QFETCH(QByteArray, cells);
        QFETCH(int, cell_count);
        QFETCH(qint64, max_shared_strings);
        QFETCH(QString, refusal);
        QByteArray sheet = "<worksheet><sheetData>";
        for (int r = 1; r <= cell_count; ++r)
            sheet += "<row r='" + QByteArray::number(r) + "'>" + cells + "</row>";
        sheet += "</sheetData></worksheet>";
        QMap<QString, QByteArray> parts = {
            {QStringLiteral("xl/workbook.xml"),
             "<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheets>"
             "<sheet name='S' sheetId='1'/></sheets></workbook>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}};
        // Rows that need no shared strings leave the part out, as a workbook with only inline
        // texts may.
        if (!strings.isEmpty())
            parts.insert(QStringLiteral("xl/sharedStrings.xml"), "<sst>" + strings + "</sst>");
        const QString file = path(QStringLiteral("cap.xlsx"));
        QFile::remove(file);
        QVERIFY(make_zip(file, parts));
        // Guards the point of the test: the input must stay small on disk, so that only what it
        // expands to can be the reason for a refusal.
        QVERIFY(QFileInfo(file).size() < 200 * 1024);
        SheetLimits limits;
        limits.max_shared_strings = max_shared_strings;
        const SheetReadResult r = read_sheet(file, {}, limits);
        if (refusal.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.data.text(1, 1).size(), 32767);
        } else {
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(refusal), qPrintable(r.message));
            // A refused read hands back no cells, so a caller cannot import the part read before
            // the failure.
            QCOMPARE(r.data.cell_count(), 0);
        }
    }

    void number_cells_keep_their_digits_data()
    {
        QTest::addColumn<QByteArray>("value"); // <v> as the file writes it
        QTest::addColumn<QString>("text");
        QTest::newRow("card number") << QByteArray("6222021234567891") << QStringLiteral("6222021234567891");
        QTest::newRow("negative") << QByteArray("-6222021234567891") << QStringLiteral("-6222021234567891");
        QTest::newRow("2^53") << QByteArray("9007199254740992") << QStringLiteral("9007199254740992");
        // A double cannot hold 9007199254740993 and would give a number ending in 992, so this
        // passes only if the text comes from the file's digits.
        QTest::newRow("beyond 2^53, the file's digits")
            << QByteArray("9007199254740993") << QStringLiteral("9007199254740993");
        QTest::newRow("20 digits") << QByteArray("12345678901234567890") << QStringLiteral("12345678901234567890");
        // Beyond 2^53 the file's own text: its digits are all that is known.
        QTest::newRow("exponent form") << QByteArray("1E+20") << QStringLiteral("1E+20");
        QTest::newRow("1e+308, not 309 digits") << QByteArray("1e+308") << QStringLiteral("1e+308");
        // Below 2^53 the text is made from the number, so the exponent is written out: 1.5E+3
        // becomes 1500.
        QTest::newRow("small exponent") << QByteArray("1.5E+3") << QStringLiteral("1500");
        QTest::newRow("fraction") << QByteArray("1200.5") << QStringLiteral("1200.5");
        // The tail is what 0.1 + 0.2 leaves in binary; the text drops it and gives 0.3.
        QTest::newRow("binary tail") << QByteArray("0.30000000000000004") << QStringLiteral("0.3");
    }
    void number_cells_keep_their_digits()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("digits.xlsx"));
        QVERIFY(make_one_sheet(file, "<worksheet><sheetData><row r='1'><c r='A1'><v>" + value
                                         + "</v></c></row></sheetData></worksheet>"));
        const SheetReadResult r = read_sheet(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.data.cell(1, 1).kind, SheetCell::Kind::Number);
        QCOMPARE(r.data.text(1, 1), text);
        // What a text column of the import receives.
        const Fetched<QVariant> stored = convert_cell_for_column(r.data.cell(1, 1), ColumnKind::Text, QSqlDatabase());
        QVERIFY(stored.has_value());
        QCOMPARE(stored->toString(), text);
    }

    // A workbook of about 100 KB whose one cell unpacks to 100 million
    // characters is refused while it unpacks, with no more than a little of
    // it in memory.
    void huge_cell_refused_while_read()
    {
        const QString file = path(QStringLiteral("huge_cell.xlsx"));
        // Python streams the cell into the zip in 100 chunks of 1 MiB. The content is not passed
        // through make_zip, which would hold it in this process, the one whose memory is measured.
        const QString script =
            QStringLiteral("import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
                           "z.writestr('xl/workbook.xml', \"<workbook "
                           "xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                           "<sheets><sheet name='S' sheetId='1'/></sheets></workbook>\")\n"
                           "with z.open('xl/worksheets/sheet1.xml', 'w') as f:\n"
                           "    f.write(b\"<worksheet><sheetData><row r='1'><c r='A1' t='inlineStr'><is><t>\")\n"
                           "    chunk = b'a' * (1 << 20)\n"
                           "    for i in range(100):\n"
                           "        f.write(chunk)\n"
                           "    f.write(b'</t></is></c></row></sheetData></worksheet>')\n"
                           "z.close()\n");
        QVERIFY(run_python(script, file));
        QVERIFY2(QFileInfo(file).size() < 200 * 1024, qPrintable(QString::number(QFileInfo(file).size())));

        // The peak is reset just before the read, so what earlier tests used does not count.
        // Nothing large may come between the two measurements.
        const qint64 before = peak_memory_kb(true);
        const SheetReadResult r = read_sheet(file);
        const qint64 peak = peak_memory_kb(false);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("超过32767个字符")), qPrintable(r.message));
        QCOMPARE(r.data.cell_count(), 0);
        // The check is left out where the system gives no figures. The text alone would take 100
        // MiB as bytes and twice that as UTF-16, so staying under 100 MiB of growth shows it was
        // not held whole.
        if (before > 0 && peak > 0)
            QVERIFY2(peak - before < 100 * 1024, qPrintable(QStringLiteral("%1 KB more").arg(peak - before)));
    }

    // Document type declarations (and with them entities) never occur in a
    // workbook; a comment or CDATA section is watched like any text.
    void xml_declarations_and_sections_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("refusal"); // empty: reads
        const QByteArray cells = "<sheetData><row r='1'><c r='A1' t='str'><v>x</v></c></row></sheetData>";
        // The entity is declared but not used, so the refusal must come from the declaration
        // itself and not from expanding it.
        QTest::newRow("entity declaration") << "<!DOCTYPE w [<!ENTITY a 'aaaa'>]><worksheet>" + cells + "</worksheet>"
                                            << QStringLiteral("文档类型声明");
        // The tag-like word inside the comment must not be taken for an element, or the cell after
        // it would be misread.
        QTest::newRow("comment kept") << "<worksheet><!-- a <note> -->" + cells + "</worksheet>" << QString();
        // Inside CDATA a < is plain text, so 400000 of them make one long cell value, and the
        // usual cap on cell text applies.
        QTest::newRow("long CDATA") << "<worksheet><sheetData><row r='1'><c r='A1' t='str'><v><![CDATA["
                                           + QByteArray(400000, '<') + "]]></v></c></row></sheetData></worksheet>"
                                    << QStringLiteral("超过32767个字符");
        // The long value sits inside a tag, where the cap on cell text does not reach, so markup
        // needs a limit of its own.
        QTest::newRow("long attribute") << "<worksheet a='" + QByteArray(5 * 1024 * 1024, 'q') + "'>" + cells
                                               + "</worksheet>"
                                        << QStringLiteral("标记过长");
    }
    void xml_declarations_and_sections()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, refusal);
        const QString file = path(QStringLiteral("decl.xlsx"));
        QVERIFY(make_one_sheet(file, sheet));
        const SheetReadResult r = read_sheet(file);
        if (refusal.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.data.text(1, 1), QStringLiteral("x"));
        } else {
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(refusal), qPrintable(r.message));
        }
    }

    void xls_files()
    {
        // A broken file fails cleanly.
        const QString file = path(QStringLiteral("junk.xls"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        SheetReadResult r = read_sheet(file);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("不是有效的EXCEL文档")));

        // A real BIFF8 workbook: texts, numbers and dates keep their kinds.
        const QString real = path(QStringLiteral("real.xls"));
        // The third row mixes kinds within columns: 0012 stays text below a name, 7 reads as a
        // number without decimals, and the last cell is empty.
        QVERIFY(write_xls(real, {{QStringLiteral("作者姓名"), QStringLiteral("版费合计"), QStringLiteral("登记时间")},
                                 {QStringLiteral("张三"), 1200.5, QDateTime(QDate(2024, 3, 5), QTime(9, 30))},
                                 {QStringLiteral("0012"), 7, QVariant()}}));
        r = read_sheet(real);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.sheet_name, QStringLiteral("导入"));
        QCOMPARE(r.data.row_count(), 3);
        QCOMPARE(r.data.text(1, 1), QStringLiteral("作者姓名"));
        QCOMPARE(r.data.cell(2, 2).kind, SheetCell::Kind::Number);
        QCOMPARE(r.data.cell(2, 2).number, 1200.5);
        QCOMPARE(r.data.cell(2, 3).kind, SheetCell::Kind::Date);
        QCOMPARE(r.data.cell(2, 3).date, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        QCOMPARE(r.data.text(3, 1), QStringLiteral("0012"));
        QCOMPARE(r.data.text(3, 2), QStringLiteral("7"));
        QVERIFY(r.data.cell(3, 3).is_empty());
    }

    // An .xls holds numbers only as doubles: a text column takes the digits
    // a double holds exactly and refuses the rest, never inventing digits.
    void xls_digits_beyond_a_double_refused()
    {
        const QString file = path(QStringLiteral("digits.xls"));
        // The first number has 20 digits and no double holds it exactly. The second lies below
        // 2^53 and is exact, so both outcomes come from one file.
        QVERIFY(write_xls(file, {{QStringLiteral("卡号")}, {12345678901234567890.0}, {6222021234567891.0}}));
        const SheetReadResult r = read_sheet(file);
        QVERIFY2(r.ok, qPrintable(r.message));
        const SheetCell &big = r.data.cell(2, 1);
        QCOMPARE(big.kind, SheetCell::Kind::Number);
        // In an .xlsx the file's own digits can stand in for the number, but here there is only
        // the double, so the cell itself has to say that its digits are not known.
        QVERIFY(big.digits_unknown());
        QVERIFY2(!r.data.text(2, 1).contains(QStringLiteral("12345678901234599936")), qPrintable(r.data.text(2, 1)));
        const Fetched<QVariant> refused = convert_cell_for_column(big, ColumnKind::Text, QSqlDatabase());
        QVERIFY(!refused.has_value());
        QVERIFY2(refused.error.contains(QStringLiteral("位数")), qPrintable(refused.error));
        // An amount column still takes the number.
        QCOMPARE(convert_cell_for_column(big, ColumnKind::Amount, QSqlDatabase())->toDouble(), 12345678901234567890.0);
        // The 16-digit number is below 2^53 = 9007199254740992, so the double gives back each
        // digit and the text column accepts it.
        const Fetched<QVariant> card = convert_cell_for_column(r.data.cell(3, 1), ColumnKind::Text, QSqlDatabase());
        QVERIFY(card.has_value());
        QCOMPARE(card->toString(), QStringLiteral("6222021234567891"));
    }
};

// This main creates a QCoreApplication only, so the tests run without a display. The .moc include
// after it is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "test_sheet_reader.moc"
