// The three spreadsheet exports, read back by an independent reader
// (python3-openpyxl): the right cells, text staying text, numbers numbers.

#include "desk/dialogs.h"
#include "desk/export_dialog.h"
#include "desk/list_model.h"
#include "engine/list_query.h"
#include "engine/rights.h"
#include "tests/common/ui_driver.h"
#include "tests/desk/test_list_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;
using namespace ui_driver;

namespace {

// Every non-empty cell of the first sheet: "A1" -> {value, type}.
struct Cell {
    // A date arrives as ISO text, because JSON has no date type and the script turns such values
    // into text with isoformat. The type below is what tells a date from a text that looks like
    // one.
    QVariant value;
    QString type; // openpyxl data type: "s" string, "n" number, "b" boolean, "d" date
};

// The first usable interpreter, or an empty string when there is none; initTestCase asks first, so
// that read_sheet is not started with an empty program name.
QString python()
{
    // The system interpreter carries the Debian python3-openpyxl package.
    for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        // An absolute path is checked on disk, a bare name is looked up in PATH.
        if (p.startsWith(QLatin1Char('/')) ? QFile::exists(p) : !QStandardPaths::findExecutable(p).isEmpty())
            return p;
    }
    return {};
}

// Runs the script in a separate Python process and takes its JSON from standard output. Cells are
// added to the hash without clearing it, so callers pass an empty one. A cell without a value gets
// no key, which is why the tests check for emptiness with contains(). On failure it returns false
// and leaves both outputs untouched.
bool read_sheet(const QString &path, QHash<QString, Cell> *cells, int *max_row)
{
    // The workbook is loaded without data_only, so openpyxl returns a formula cell as its formula
    // text with data type "f". A real formula =1+1 and the text "=1+1" thus give the same value,
    // and only the type "s" proves that the export wrote text.
    const char *script = R"(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
out = {"max_row": ws.max_row, "cells": []}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            out["cells"].append([c.coordinate, c.value, c.data_type])
print(json.dumps(out, ensure_ascii=False, default=lambda v: v.isoformat()))
)";
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // False also covers a process that did not start or ran longer than 60 seconds. An exception
    // in the script, for instance a missing openpyxl, ends Python with a nonzero code, and its
    // traceback goes to the test log.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return false;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    *max_row = o.value(QStringLiteral("max_row")).toInt();
    for (const QJsonValue &v : o.value(QStringLiteral("cells")).toArray()) {
        // The order set by the script: coordinate, value, data type.
        const QJsonArray a = v.toArray();
        cells->insert(a.at(0).toString(), Cell{a.at(1).toVariant(), a.at(2).toString()});
    }
    return true;
}

// Message boxes shown, without the file dialogs.

} // namespace

// Each export writes into dir_ and read_sheet reads the file back for comparison by cell address.
// QtTest runs the slots in the order of declaration, and they share the database, model_, the
// signed-in user and the state of Dialogs. A test that changes one of these puts it back, as the
// later ones count on the five rows, no ticks and the administrator's rights.
class TestXlsxExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Filled once in initTestCase, totals included, then exported by the grid, ticked-row and
    // dialog tests. The masking test builds a model of its own.
    ListModel model_;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase keeps the test functions from running too, so a machine without
        // Python reports a skip and not a row of failures.
        if (python().isEmpty())
            QSKIP("python3 is not installed");
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in_admin();
        // The dialog test depends on this: it queues the chosen paths and reads back the messages
        // and the opened files.
        Dialogs::set_test_mode(true);

        // Five manuscripts; titles that a spreadsheet would read as formulas or numbers.
        const QStringList titles = {QStringLiteral("=1+1"), QStringLiteral("0012"), QStringLiteral("普通标题"),
                                    QStringLiteral("+86 138"), QStringLiteral("@SUM(A1)")};
        // Title i belongs to article i + 1, so "=1+1" is on the first data row and "@SUM(A1)" on
        // the fifth. The fees run 100.25, 200.5, 300.75, 401 and 501.25.
        for (int i = 0; i < titles.size(); ++i) {
            Article a;
            a.number = number_of(i + 1);
            a.title = titles.at(i);
            a.status = QStringLiteral("新稿件");
            a.page_fee = 100.25 * (i + 1);
            // Only the second article gets the 1899-12-30 placeholder, which must come out as an
            // empty cell. It is looked for at F4 in the grid sheet, F3 in the ticked sheet and D3
            // in the query sheet.
            a.registered = i == 1 ? QStringLiteral("1899-12-30 00:00:00") : QStringLiteral("2024-03-05 00:00:00");
            QVERIFY(add_article(a));
        }
        // This order fixes the column letters: the grid puts its tick and number columns in A and
        // B, so these four fields fall in C, D, E and F.
        const QStringList visible = {QStringLiteral("文章编号"), QStringLiteral("文章标题"), QStringLiteral("版费合计"),
                                     QStringLiteral("登记时间")};
        const QSqlDatabase db = SharedDatabase::db();
        // The totals come from this separate count over the list, not from the loaded page, and
        // set_totals hands them to the model below.
        const ListCount n = count_list(db, article_list_source(), {}, total_columns_of(visible), 20);
        // Sorted by number, with a page of 20 for five articles, so the model holds all of them
        // and model row r is article r + 1. The fixed cell addresses in the tests rest on that.
        QVERIFY(
            run_paged_query(db, article_list_source(), visible, {}, QStringLiteral("文章编号"), false, 20, 1, &model_));
        model_.set_totals(n.totals);
    }

    // Model row r lands on sheet row r + 3, below the empty first row and the header: article 1 is
    // on row 3 and article 5 on row 7.
    void grid_export()
    {
        const QString path = dir_.filePath(QStringLiteral("grid.xlsx"));
        const Outcome written = export_grid_to_xlsx(model_, path);
        QVERIFY2(written, qPrintable(written.message));
        QHash<QString, Cell> cells;
        int max_row = 0;
        QVERIFY(read_sheet(path, &cells, &max_row));
        // Row 1 empty, the header in row 2, five rows, the totals row last (row 8).
        QVERIFY(!cells.contains(QStringLiteral("A1")) && !cells.contains(QStringLiteral("B1")));
        QCOMPARE(cells.value(QStringLiteral("A2")).value.toString(), QStringLiteral("选择"));
        QCOMPARE(cells.value(QStringLiteral("B2")).value.toString(), QStringLiteral("序号"));
        QCOMPARE(cells.value(QStringLiteral("C2")).value.toString(), QStringLiteral("文章编号"));
        QCOMPARE(max_row, 8);
        // The tick column stays empty.
        for (int r = 3; r <= 8; ++r)
            QVERIFY(!cells.contains(QStringLiteral("A%1").arg(r)));
        QCOMPARE(cells.value(QStringLiteral("C3")).value.toString(), number_of(1));
        // Text stays text.
        QCOMPARE(cells.value(QStringLiteral("D3")).value.toString(), QStringLiteral("=1+1"));
        // The value alone would also match a formula cell; the type settles it.
        QCOMPARE(cells.value(QStringLiteral("D3")).type, QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("D4")).value.toString(), QStringLiteral("0012"));
        // As a number this would have come back as 12, without its leading zeros.
        QCOMPARE(cells.value(QStringLiteral("D4")).type, QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("D7")).value.toString(), QStringLiteral("@SUM(A1)"));
        // Numbers stay numbers.
        QCOMPARE(cells.value(QStringLiteral("B3")).type, QStringLiteral("n"));
        QCOMPARE(cells.value(QStringLiteral("B3")).value.toDouble(), 1.0);
        QCOMPARE(cells.value(QStringLiteral("E3")).type, QStringLiteral("n"));
        QCOMPARE(cells.value(QStringLiteral("E3")).value.toDouble(), 100.25);
        // Dates as date cells; placeholders empty.
        QCOMPARE(cells.value(QStringLiteral("F3")).value.toString(), QStringLiteral("2024-03-05T00:00:00"));
        QCOMPARE(cells.value(QStringLiteral("F3")).type, QStringLiteral("d"));
        QVERIFY(!cells.contains(QStringLiteral("F4")));
        // The totals row.
        QCOMPARE(cells.value(QStringLiteral("B8")).value.toString(), QStringLiteral("合计"));
        // The fees are 100.25 times 1 to 5, and 1 + 2 + 3 + 4 + 5 = 15, which gives 1503.75.
        QCOMPARE(cells.value(QStringLiteral("E8")).value.toDouble(), 100.25 * 15);
        // The sum is stored as a plain number; a SUM formula in the cell would read back as type
        // "f".
        QCOMPARE(cells.value(QStringLiteral("E8")).type, QStringLiteral("n"));
    }

    // This sheet has its header in row 1, and a ticked row keeps its place in the grid instead of
    // moving up. Model row r goes to sheet row r + 2, so ticked rows 1 and 4 land on 3 and 6, with
    // gaps between them.
    void ticked_rows_export()
    {
        model_.untick_all();
        model_.set_ticked(1, true); // grid rows 2 and 5
        model_.set_ticked(4, true);
        const QString path = dir_.filePath(QStringLiteral("ticked.xlsx"));
        QVERIFY(export_ticked_rows_to_xlsx(model_, path));
        QHash<QString, Cell> cells;
        int max_row = 0;
        QVERIFY(read_sheet(path, &cells, &max_row));
        QCOMPARE(cells.value(QStringLiteral("C1")).value.toString(), QStringLiteral("文章编号"));
        QCOMPARE(cells.value(QStringLiteral("C3")).value.toString(), number_of(2));
        QCOMPARE(cells.value(QStringLiteral("C6")).value.toString(), number_of(5));
        // Rows 2, 4 and 5 belong to unticked articles. Row 7 is where a totals row would follow,
        // and this export has none.
        for (int r : {2, 4, 5, 7})
            QVERIFY2(!cells.contains(QStringLiteral("C%1").arg(r)), qPrintable(QString::number(r)));
        // The sheet ends at the last ticked row, 4 + 2 = 6.
        QCOMPARE(max_row, 6);
        QCOMPARE(cells.value(QStringLiteral("D3")).type, QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("E6")).value.toDouble(), 100.25 * 5);
        QCOMPARE(cells.value(QStringLiteral("F6")).type, QStringLiteral("d"));
        QVERIFY(!cells.contains(QStringLiteral("F3"))); // 1899 stays empty
        // The model is shared, so the ticks are taken off again for the tests that follow.
        model_.untick_all();
    }

    // A masked cell holds nothing to read: its text is the mask painted in
    // its place, in the grid, the totals row and the sheet alike.
    void masked_cells_hold_nothing()
    {
        ListModel m;
        m.set_money_columns({QStringLiteral("版费合计")});
        m.set_masked_columns({{QStringLiteral("版费合计"), kPayableMaskText}});
        Sql q(SharedDatabase::db());
        QVERIFY(q.exec(QStringLiteral("SELECT [文章编号], [版费合计] FROM [文章信息表] ORDER BY [文章编号]")));
        QVERIFY(m.load(q.query(), {{QStringLiteral("文章编号"), ColumnKind::Text},
                                   {QStringLiteral("版费合计"), ColumnKind::Amount}}));
        m.compute_totals_from_rows();
        const int fee = m.column_of(QStringLiteral("版费合计"));
        QCOMPARE(m.data_row_count(), 5);
        // The bound is inclusive on purpose: index data_row_count() is the totals row, whose sum
        // would give away the masked amounts.
        for (int r = 0; r <= m.data_row_count(); ++r) {
            QVERIFY(m.is_masked(r, fee));
            // The mask is not just painted over the amount: the raw value is gone as well, so code
            // that bypasses text() finds nothing.
            QVERIFY(!m.raw_value(r, fee).isValid());
            QCOMPARE(m.text(r, fee), kPayableMaskText);
            QVERIFY(!m.is_masked(r, m.column_of(QStringLiteral("文章编号"))));
        }
        const QString path = dir_.filePath(QStringLiteral("masked.xlsx"));
        QVERIFY(export_grid_to_xlsx(m, path));
        QHash<QString, Cell> cells;
        int max_row = 0;
        QVERIFY(read_sheet(path, &cells, &max_row));
        // Runs to max_row so that the totals row is checked along with the data rows.
        for (int r = 3; r <= max_row; ++r)
            QCOMPARE(cells.value(QStringLiteral("C%1").arg(r)).value.toString(), kPayableMaskText);
    }

    void query_export_leaves_hidden_columns_out()
    {
        // The last argument names the field hidden from this user. The query below still selects
        // it, so leaving it out is the work of the export.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll}, QStringLiteral("[版费合计]"));
        QSqlQuery q(SharedDatabase::db());
        QVERIFY(q.exec(QStringLiteral("SELECT [文章ID],[文章编号],[文章标题],[版费合计],[登记时间] FROM [文章信息表] "
                                      "ORDER BY [文章ID]")));
        const QString path = dir_.filePath(QStringLiteral("query.xlsx"));
        QVERIFY(export_query_to_xlsx(q, path));
        // Back to the administrator before the cells are checked: a failing check returns from the
        // function at once and would leave the restricted user signed in for later tests.
        sign_in_admin();
        QHash<QString, Cell> cells;
        int max_row = 0;
        QVERIFY(read_sheet(path, &cells, &max_row));
        // One header row and five articles; this export has no empty first row and no totals.
        QCOMPARE(max_row, 6);
        QCOMPARE(cells.value(QStringLiteral("A1")).value.toString(), QStringLiteral("文章ID"));
        // Selected fifth, the date moves up to column D because the hidden fee leaves no gap, and
        // column E stays unused.
        QCOMPARE(cells.value(QStringLiteral("D1")).value.toString(), QStringLiteral("登记时间"));
        QVERIFY(!cells.contains(QStringLiteral("E1")));
        QCOMPARE(cells.value(QStringLiteral("A2")).type, QStringLiteral("n"));
        QCOMPARE(cells.value(QStringLiteral("C2")).value.toString(), QStringLiteral("=1+1"));
        QCOMPARE(cells.value(QStringLiteral("C2")).type, QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("D2")).value.toString(), QStringLiteral("2024-03-05T00:00:00"));
        QCOMPARE(cells.value(QStringLiteral("D2")).type, QStringLiteral("d"));
        QVERIFY(!cells.contains(QStringLiteral("D3"))); // 1899 stays empty
    }

    // A query without rows is a success, not an error: the file is still written, with the column
    // name as its only cell.
    void empty_query_gives_header_only()
    {
        QSqlQuery q(SharedDatabase::db());
        QVERIFY(q.exec(QStringLiteral("SELECT [文章编号] FROM [文章信息表] WHERE 1 = 0")));
        const QString path = dir_.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY(export_query_to_xlsx(q, path));
        QHash<QString, Cell> cells;
        int max_row = 0;
        QVERIFY(read_sheet(path, &cells, &max_row));
        QCOMPARE(max_row, 1);
        QCOMPARE(cells.size(), 1);
    }

    void dialog_flow_opens_the_file_or_reports_failure()
    {
        // Messages and opened paths are kept by Dialogs across tests, so both are emptied before
        // anything is counted.
        Dialogs::clear_shown();
        Dialogs::opened_paths().clear();
        // Chosen without a suffix, to show that the export adds ".xlsx" and opens the file under
        // the completed name.
        const QString good = dir_.filePath(QStringLiteral("chosen"));
        Dialogs::queue_path(good);
        QVERIFY(export_grid_with_dialog(nullptr, model_));
        QVERIFY(QFile::exists(good + QStringLiteral(".xlsx")));
        QCOMPARE(Dialogs::opened_paths(), QStringList{good + QStringLiteral(".xlsx")});
        QVERIFY(messages().isEmpty());

        // A folder that does not exist: nothing opened, the failure said.
        const QString bad = dir_.filePath(QStringLiteral("no/such/folder/x.xlsx"));
        Dialogs::queue_path(bad);
        QVERIFY(!export_grid_with_dialog(nullptr, model_));
        // Still the one path from the first export.
        QCOMPARE(Dialogs::opened_paths().size(), 1);
        QCOMPARE(messages(), QStringList{export_failure_text(bad)});
        QVERIFY(export_failure_text(bad).startsWith(QStringLiteral("文件写入失败")));

        // Written but not opened: the user is told where the file is.
        Dialogs::clear_shown();
        // Stands in for a system that cannot open the file. The export itself still returns true
        // below, since the file was written.
        set_export_file_opener([](const QString &) { return false; });
        const QString unopened = dir_.filePath(QStringLiteral("unopened.xlsx"));
        Dialogs::queue_path(unopened);
        QVERIFY(export_grid_with_dialog(nullptr, model_));
        // The opener outlives this test, so the replacement is removed before the checks that
        // could return early.
        set_export_file_opener({});
        QVERIFY(QFile::exists(unopened));
        QCOMPARE(messages(), QStringList{export_not_opened_text(unopened)});
        QVERIFY(messages().first().contains(QDir::toNativeSeparators(unopened)));

        // Cancelled file dialog: nothing happens.
        Dialogs::clear_shown();
        // An empty path stands for a cancelled dialog. The result is false as for a failed write,
        // but without a message.
        Dialogs::queue_path(QString());
        QVERIFY(!export_grid_with_dialog(nullptr, model_));
        QVERIFY(messages().isEmpty());
    }
};

// The dialogs are widgets, so this test needs the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestXlsxExport)
#include "test_xlsx_export.moc"
