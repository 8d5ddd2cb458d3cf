// Custom exports: offered columns, the whitelist, categories and keywords,
// and the workbook read back.

#include "exchange/custom_export.h"
#include "exchange/sheet_reader.h"
#include "tests/exchange/exchange_fixture.h"

#include <QProcess>

using namespace manudesk;
using namespace exchange_fixture;

namespace {

// Takes a request the whole way, from query to workbook to read_sheet, and returns the first
// column of the data rows. The request must therefore have the number as its first item. A refused
// query or failed write comes back as one entry starting with "!", so the caller's QCOMPARE shows
// the message instead of just a missing row.
QStringList exported_numbers(const QTemporaryDir &dir, const CustomExportRequest &request)
{
    const CustomExportQuery q = build_custom_export_query(request, app_state());
    if (!q.ok)
        return {QStringLiteral("!") + q.message};
    const QString path = dir.filePath(QStringLiteral("filter.xlsx"));
    const Outcome written = write_custom_export(db(), q, path);
    if (!written)
        return {QStringLiteral("!") + written.message};
    const SheetReadResult sheet = read_sheet(path);
    QStringList numbers;
    // Rows and columns count from 1 and row 1 holds the headings, so the data starts at row 2.
    for (int r = 2; r <= sheet.data.row_count(); ++r)
        numbers << sheet.data.text(r, 1);
    return numbers;
}

} // namespace

// The four manuscripts and one journal are added once and then only read; what differs between the
// tests is the signed-in user and the request. A row added or altered for one test would change
// the expected numbers of the others.
class TestCustomExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        QVERIFY(clear());
        // The receiver is stored as number and name joined by a dash. Rows 1, 3 and 4 carry this
        // one, which is what own_rows_only relies on.
        const QString kA = QStringLiteral("YG0001-甲");
        auto add = [&](const QString &number, const QString &status, const QString &author, const QString &title,
                       const QString &income, const QString &receiver, const QString &review = {}) {
            // A missing review is stored as a null string and not as an empty one, so the first
            // three manuscripts have no review result.
            return add_row(QStringLiteral("文章信息表"),
                           {{QStringLiteral("文章编号"), number},
                            {QStringLiteral("处理情况"), status},
                            {QStringLiteral("作者姓名"), author},
                            {QStringLiteral("文章标题"), title},
                            {QStringLiteral("财务收入状态"), income},
                            {QStringLiteral("收稿人"), receiver},
                            {QStringLiteral("审稿结果"),
                             review.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(review)},
                            {QStringLiteral("应收款合计"), 1200.5},
                            {QStringLiteral("登记时间"), QStringLiteral("2024-03-05 09:30:00")}});
        };
        // The title looks like a formula: if the export wrote it as one, it would not come back as
        // the text it is.
        QVERIFY(add(QStringLiteral("WG2024030001"), QStringLiteral("已完结稿件"), QStringLiteral("张三"),
                    QStringLiteral("=1+1"), QStringLiteral("已清账"), kA));
        // The leading zeros of this title would be lost if the export turned it into a number.
        QVERIFY(add(QStringLiteral("WG2024030002"), QStringLiteral("已完结稿件"), QStringLiteral("李四"),
                    QStringLiteral("0012"), QStringLiteral("待收款"), QStringLiteral("YG0002-乙")));
        // The author's name has a per cent sign in it, which the "per cent literal" case searches
        // for.
        QVERIFY(add(QStringLiteral("WG2024030003"), QStringLiteral("新稿件"), QStringLiteral("张50%"),
                    QStringLiteral("t"), QStringLiteral("未清账"), kA));
        QVERIFY(add(QStringLiteral("WG2024030004"), QStringLiteral("审结稿件"), QStringLiteral("王五"),
                    QStringLiteral("t"), QStringLiteral("已清账"), kA, QStringLiteral("审稿通过")));
        QVERIFY(add_row(QStringLiteral("合作期刊信息表"), {{QStringLiteral("期刊编号"), QStringLiteral("QK0001")},
                                                           {QStringLiteral("期刊名称"), QStringLiteral("甲刊")},
                                                           {QStringLiteral("期刊类别"), QStringLiteral("教育")}}));
    }
    // Signing in again undoes the narrower user that offered_columns and own_rows_only leave
    // behind. workbook_read_back, for one, asks for [应收款合计], which offered_columns had hidden.
    void init() { sign_in_admin(); }

    // Compares what the administrator is offered with what a user with hidden columns is offered,
    // then checks that the query builder keeps to the same offer.
    void offered_columns()
    {
        QStringList items = custom_export_columns(ExportTarget::Articles, app_state());
        QCOMPARE(items.size(), 68);
        QVERIFY(items.contains(QStringLiteral("[文章信息表].[文章编号]")));
        QVERIFY(items.contains(QStringLiteral("[应收款合计]")));
        QCOMPARE(custom_export_columns(ExportTarget::Journals, app_state()).size(), 37);

        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("甲"), {kSeesAll});
        // One string hides columns for both targets. Of the 68 article columns, [应收款合计] goes by
        // name and thirteen more for want of the right, which leaves 54; [期刊名称] is taken from the
        // journal columns instead.
        app_state().hidden_article_columns = QStringLiteral("[应收款合计],[期刊名称]");
        items = custom_export_columns(ExportTarget::Articles, app_state());
        QVERIFY(!items.contains(QStringLiteral("[应收款合计]")));
        // Without 查看出手价 the payables go as well: the thirteen of them that
        // are manuscript columns (owed, paid out, profit).
        QCOMPARE(items.size(), 54);
        QVERIFY(!items.contains(QStringLiteral("[实交版面费]")));
        QVERIFY(!items.contains(QStringLiteral("[应付员工提成]")));
        QVERIFY(!custom_export_columns(ExportTarget::Journals, app_state()).contains(QStringLiteral("[期刊名称]")));
        // A hidden column is no keyword field: the keyword would tell its values.
        QVERIFY(!custom_export_query_fields(ExportTarget::Articles).contains(QStringLiteral("应收款合计")));
        QVERIFY(!custom_export_query_fields(ExportTarget::Articles).contains(QStringLiteral("登记时间")));
        QVERIFY(!custom_export_query_fields(ExportTarget::Journals).contains(QStringLiteral("期刊公章")));
        // An item that is not offered never reaches the statement.
        CustomExportRequest r;
        // One hidden item, one that is offered and one that is no column at all. The query is
        // still good, because the other two are dropped without a message and [作者姓名] remains.
        r.items = {QStringLiteral("[应收款合计]"), QStringLiteral("[作者姓名]"),
                   QStringLiteral("[x]) FROM [管理员表]--")};
        const CustomExportQuery q = build_custom_export_query(r, app_state());
        QVERIFY(q.ok);
        QVERIFY(!q.sql.contains(QStringLiteral("应收款合计")));
        QVERIFY(!q.sql.contains(QStringLiteral("管理员表")));
        // Once its single item is dropped, the request is as good as empty and gets the same
        // message as one without columns.
        r.items = {QStringLiteral("[应收款合计]")};
        QCOMPARE(build_custom_export_query(r, app_state()).message, export_texts::kNoColumns);
    }

    void messages()
    {
        CustomExportRequest r;
        QCOMPARE(build_custom_export_query(r, app_state()).message, export_texts::kNoColumns);
        r.items = {QStringLiteral("[作者姓名]")};
        // The keyword is still empty. That is refused when the filter is switched on, while the
        // cases with the filter off run without one.
        r.keyword_on = true;
        QCOMPARE(build_custom_export_query(r, app_state()).message, export_texts::kNoKeyword);
    }

    // The chosen columns in the chosen order; text stays text.
    void workbook_read_back()
    {
        CustomExportRequest r;
        r.items = {QStringLiteral("[文章信息表].[文章编号]"), QStringLiteral("[文章标题]"),
                   QStringLiteral("[应收款合计]"), QStringLiteral("[登记时间]")};
        // The category leaves manuscripts 1 and 2, so the sheet has three rows: the headings and
        // two of data.
        r.category = QStringLiteral("已完结稿件");
        const CustomExportQuery q = build_custom_export_query(r, app_state());
        QVERIFY(q.ok);
        const QString path = dir_.filePath(QStringLiteral("articles.xlsx"));
        const Outcome written = write_custom_export(db(), q, path);
        QVERIFY2(written, qPrintable(written.message));
        const SheetReadResult sheet = read_sheet(path);
        QVERIFY2(sheet.ok, qPrintable(sheet.message));
        QCOMPARE(sheet.data.row_count(), 3);
        // The heading is the bare column name, without the brackets and table name of the item.
        QCOMPARE(sheet.data.text(1, 1), QStringLiteral("文章编号"));
        QCOMPARE(sheet.data.text(1, 2), QStringLiteral("文章标题"));
        QCOMPARE(sheet.data.text(1, 4), QStringLiteral("登记时间"));
        QCOMPARE(sheet.data.text(2, 1), QStringLiteral("WG2024030001"));
        // The kind is checked as well as the text, since text alone does not tell a string cell
        // from a formula.
        QCOMPARE(sheet.data.cell(2, 2).kind, SheetCell::Kind::Text);
        QCOMPARE(sheet.data.text(2, 2), QStringLiteral("=1+1"));
        QCOMPARE(sheet.data.text(3, 2), QStringLiteral("0012"));
        QCOMPARE(sheet.data.cell(2, 3).kind, SheetCell::Kind::Number);
        QCOMPARE(sheet.data.cell(2, 3).number, 1200.5);
        // read_sheet gives a date as text without leading zeros: 09:30:00 on 2024-03-05 becomes
        // 9:30:0 on 2024-3-5.
        QCOMPARE(sheet.data.text(2, 4), QStringLiteral("2024-3-5 9:30:0"));
        // A date cell with a date format, as another reader sees it.
        QCOMPARE(sheet.data.cell(2, 4).kind, SheetCell::Kind::Date);
        // D2 is the fourth column of the first data row. openpyxl tells a date from a number by
        // the cell's number format, so a right serial number without a date format fails here.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, openpyxl\n"
                                "c = openpyxl.load_workbook(sys.argv[1]).worksheets[0]['D2']\n"
                                "print(type(c.value).__name__, c.is_date, c.value.isoformat())\n"),
                 path});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QStringLiteral("datetime True 2024-03-05T09:30:00"));
    }

    void categories_and_keywords_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("keyword_on");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("numbers");
        // The numbers are expected in rising order, and QCOMPARE on lists checks the order too, so
        // the export has to keep it.
        const QString n1 = QStringLiteral("WG2024030001"), n2 = QStringLiteral("WG2024030002"),
                      n3 = QStringLiteral("WG2024030003"), n4 = QStringLiteral("WG2024030004");
        QTest::newRow("all") << "全部稿件" << false << ""
                             << "" << QStringList{n1, n2, n3, n4};
        QTest::newRow("all, keyword") << "全部稿件" << true << "作者姓名"
                                      << "张" << QStringList{n1, n3};
        // Manuscripts 1 and 3 both have 张 in the author's name, but 3 is a 新稿件: category and
        // keyword must both hold.
        QTest::newRow("finished, keyword") << "已完结稿件" << true << "作者姓名"
                                           << "张" << QStringList{n1};
        // As a wildcard the sign would match all four rows; taken literally it is found only in
        // 张50%.
        QTest::newRow("per cent literal") << "全部稿件" << true << "作者姓名"
                                          << "%" << QStringList{n3};
        // Only manuscript 4 has a review result, 审稿通过.
        QTest::newRow("reviewed and passed") << "审过稿件" << false << ""
                                             << "" << QStringList{n4};
        // Both 待收款 and 未清账 count as open; the two rows with 已清账 drop out.
        QTest::newRow("income open") << "收款未清稿" << false << ""
                                     << "" << QStringList{n2, n3};
        // The field text must not get into the statement, where its OR 1=1 would bring back every
        // row. The search uses a default field instead, and 李 finds manuscript 2 there.
        QTest::newRow("unknown field falls back") << "全部稿件" << true << "[作者姓名] OR 1=1 --"
                                                  << "李" << QStringList{n2};
    }
    void categories_and_keywords()
    {
        QFETCH(QString, category);
        QFETCH(bool, keyword_on);
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        QFETCH(QStringList, numbers);
        CustomExportRequest r;
        r.items = {QStringLiteral("[文章信息表].[文章编号]")};
        r.category = category;
        r.keyword_on = keyword_on;
        r.field = field;
        r.keyword = keyword;
        QCOMPARE(exported_numbers(dir_, r), numbers);
    }

    // Staff who see only their own manuscripts export only those.
    void own_rows_only()
    {
        // Signed in without kSeesAll, so rows are limited to those whose receiver is YG0001-甲.
        // Manuscript 2 belongs to YG0002-乙 and stays out.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("甲"));
        CustomExportRequest r;
        r.items = {QStringLiteral("[文章信息表].[文章编号]")};
        QCOMPARE(exported_numbers(dir_, r), (QStringList{QStringLiteral("WG2024030001"), QStringLiteral("WG2024030003"),
                                                         QStringLiteral("WG2024030004")}));
    }

    void journals()
    {
        CustomExportRequest r;
        r.target = ExportTarget::Journals;
        r.items = {QStringLiteral("[合作期刊信息表].[期刊编号]"), QStringLiteral("[期刊名称]")};
        r.category = QStringLiteral("已完结稿件"); // journals have no category
        QCOMPARE(exported_numbers(dir_, r), QStringList{QStringLiteral("QK0001")});
        r.keyword_on = true;
        r.field = QString();
        // 教 occurs in the journal's 教育 but not in its name 甲刊, so a hit shows which field was
        // searched.
        r.keyword = QStringLiteral("教"); // falls back to 期刊类别
        QCOMPARE(exported_numbers(dir_, r), QStringList{QStringLiteral("QK0001")});
    }
};

// The tests open no widgets, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCustomExport)
#include "test_custom_export.moc"
