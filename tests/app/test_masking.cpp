// A staff member with hidden columns and without 查看出手价 opens every
// window the program registers, for manuscripts in every stage, and sees
// none of the hidden or payable figures: not in a box, label, grid, chart,
// info text or printed page. The administrator, opening the same windows,
// sees them (so the search can fail). The stage dialogs saved by that staff
// member leave every payable as it was.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/staff.h"
#include "engine/typed_values.h"
#include "finance/entry_editor_window.h"
#include "finance/ledger.h"
#include "finance/ledger_desk_window.h"
#include "finance/registration_window.h"
#include "finance/statement_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "printing/report_print.h"
#include "stages/ghost_dialogs.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "stages/task_editor_window.h"
#include "tests/app/app_fixture.h"
#include "tests/app/door_table.h"
#include "tests/finance/finance_fixture.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {

// Bracketed names joined by commas, the form in which seed stores it in 对其屏蔽的文稿信息项 and sign_in
// hands it to the session, so stored row and session hide the same columns. kHiddenValues below
// holds one searchable value for each column named here, in the same order; a column added here
// needs its value there and in seed's INSERT.
const QString kHidden = QStringLiteral("[作者姓名],[推荐人],[文章标题],[收刊人],[联系电话],[应收款合计]");
const QString kStaff = QStringLiteral("YG0001");
const QString kStaffName = QStringLiteral("钱一");
const QString kPublisher = QStringLiteral("YG0002");
const QString kPublisherName = QStringLiteral("孙二");
// Details of an entry are numbered by the entry plus MX and three digits, so ZZ20240300001MX001 is
// the first receipt. The tests build such numbers by hand, which ties them to the order in which
// seed books the details.
const QString kEntry = QStringLiteral("ZZ20240300001");    // the receipts
const QString kPayEntry = QStringLiteral("ZZ20240300002"); // the payments
const QString kJournal = QStringLiteral("QK0001");

// The distinctive values of the hidden columns.
const QStringList kHiddenValues = {QStringLiteral("隐作者甲"),    QStringLiteral("隐荐人乙"),
                                   QStringLiteral("隐题丙"),      QStringLiteral("隐收刊丁"),
                                   QStringLiteral("13912345678"), QStringLiteral("7654.32")};

// The payable columns whose stored values must show nowhere.
const QStringList kPayables = {
    QStringLiteral("应交版面费"), QStringLiteral("应交代写费"), QStringLiteral("应退款额"),
    QStringLiteral("其他应付款"), QStringLiteral("应交款合计"), QStringLiteral("支出合计"),
    QStringLiteral("文章利润"),   QStringLiteral("实交版面费"), QStringLiteral("实交代写费"),
    QStringLiteral("实退款额"),   QStringLiteral("其他实付款"), QStringLiteral("实付员工提成")};

// The index is that of values::article_status: seed gives manuscript i the status at(i), so a test
// that wants a certain stage asks for its index. Index 0 gives WG2024030001, index 9 gives
// WG2024030010.
QString article_number(int i)
{
    // Padded with zeros to four digits, so the numbers sort in the order of the stages.
    return QStringLiteral("WG202403%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// One manuscript in every stage, all received by the publisher so both staff
// members see them; the money comes from ledger rows and one writer task and
// is recomputed, so every figure is what a booking would leave.
void seed(const QSqlDatabase &db)
{
    // The journal's name is the one every manuscript below stores in 发表刊物, and its number is
    // kJournal, so windows opened on either find the same row.
    exec_sql(db, "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别], [本级对作者价], [本级对代理价]) "
                 "VALUES ('QK0001', '测试期刊', '省级', 800, 600)");
    exec_sql(db, "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', '李写')");
    exec_sql(db, "INSERT INTO [作者信息表] ([编号], [姓名], [操作员]) VALUES ('ZZ202400001', '公开作者', 'admin')");
    // Both staff members get the same stored hidden columns. They differ only in the rights that
    // sign_in gives them.
    for (const QString &n : {kStaff, kPublisher})
        exec_sql(db, "INSERT INTO [员工信息表] ([编号], [姓名], [对其屏蔽的文稿信息项]) VALUES (?, ?, ?)",
                 {n, n == kStaff ? kStaffName : kPublisherName, kHidden});
    // The two entry totals are the sums of their details: each manuscript books 3000.13 in
    // receipts, and 2222.47 + 1111.37 + 333.57 + 555.77 + 444.67 = 4667.85 in payments. Changing
    // an amount in the list below means changing the factor here, or entry and details no longer
    // agree.
    const int count = int(values::article_status.size());
    exec_sql(db,
             "INSERT INTO [财务总账收支表] ([总账编号], [收入], [支出], [发生时间]) "
             "VALUES (?, ?, 0, '2024-03-07 00:00:00')",
             {kEntry, 3000.13 * count});
    exec_sql(db,
             "INSERT INTO [财务总账收支表] ([总账编号], [收入], [支出], [发生时间]) "
             "VALUES (?, 0, ?, '2024-03-08 00:00:00')",
             {kPayEntry, 4667.85 * count});
    // Both counters run on over all manuscripts and are not reset. The first manuscript has
    // receipt MX001 and payments MX001 to MX005, the second receipt MX002 and payments from MX006.
    // Payment MX002 is therefore the 版面费 of the first manuscript, which the window test opens.
    int detail = 0;
    int pay_detail = 0;
    for (int i = 0; i < values::article_status.size(); ++i) {
        const QString n = article_number(i);
        // Only some of the money is given here. The writing fee due is carried by the task row and
        // the paid amounts by the details, so both must be inserted before the money is settled at
        // the end of the round. The titles end in the index, as in 隐题丙0, but all start with the
        // one text that is searched for.
        exec_sql(db,
                 "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [推荐人], [文章标题], [收刊人], [联系电话], "
                 "[寄刊地址], [收稿人], [合作类型], [处理情况], [应收款合计], [应交版面费], [应退款额], "
                 "[应付员工提成], [其他应付款], [发表刊物], [登记时间], [文档名称], [后缀名], [代写稿人]) "
                 "VALUES (?, '隐作者甲', '隐荐人乙', ?, '隐收刊丁', '13912345678', '公开路1号', ?, '代写代发', ?, "
                 "7654.32, 1234.56, 345.61, 600, 456.71, '测试期刊', '2024-03-05 00:00:00', ?, 'doc', "
                 "'XS0001|李写')",
                 {n, QStringLiteral("隐题丙%1").arg(i), kPublisher + QLatin1Char('-') + kPublisherName,
                  values::article_status.at(i), n + QStringLiteral("-测试期刊-隐作者甲-隐题丙%1").arg(i)});
        // One task for each manuscript, numbered by the writer, the month and a running number,
        // XS0001-202403001 for the first. Its amount differs from the 2222.47 paid for writing, so
        // a leak tells which of the two was shown.
        exec_sql(db,
                 "INSERT INTO [代写任务明细表] ([任务编号], [文章编号], [写手编号], [文章标题], [开始时间], "
                 "[任务金额], [任务状态]) VALUES (?, ?, 'XS0001', ?, '2024-03-06 00:00:00', 2345.67, '在写稿件')",
                 {QStringLiteral("XS0001-202403%1").arg(i + 1, 3, 10, QLatin1Char('0')), n,
                  QStringLiteral("隐题丙%1").arg(i)});
        // What was received, and what was paid out under each reason.
        const QList<QPair<QString, double>> paid = {{QStringLiteral("代写费"), 2222.47},
                                                    {QStringLiteral("版面费"), 1111.37},
                                                    {QStringLiteral("退款"), 333.57},
                                                    {QStringLiteral("员工提成"), 555.77},
                                                    {QStringLiteral("其他"), 444.67}};
        exec_sql(db,
                 "INSERT INTO [文稿财务明细表] ([总账编号], [明细编号], [文章编号], [转账事由], [收入], [支出]) "
                 "VALUES (?, ?, ?, '代写代发费', 3000.13, 0)",
                 {kEntry, kEntry + QStringLiteral("MX%1").arg(++detail, 3, 10, QLatin1Char('0')), n});
        // The order of this list fixes the detail numbers: 代写费 takes the first number of each
        // manuscript, 版面费 the second. Every reason has its own amount, so a figure found in a
        // window points to one column.
        for (const auto &[reason, amount] : paid)
            exec_sql(db,
                     "INSERT INTO [文稿财务明细表] ([总账编号], [明细编号], [文章编号], [转账事由], [收入], [支出]) "
                     "VALUES (?, ?, ?, ?, 0, ?)",
                     {kPayEntry, kPayEntry + QStringLiteral("MX%1").arg(++pay_detail, 3, 10, QLatin1Char('0')), n,
                      reason, amount});
        // Comes last in the round because it settles from the rows inserted above. A failing
        // QVERIFY in a helper returns from the helper only; it marks the running test as failed,
        // but the caller goes on to its next statement.
        QVERIFY(settle_article_money(db, n));
    }
    exec_sql(db,
             "INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号], [收件人], [收件地址], [收件电话], [寄刊数量]) "
             "VALUES (?, ?, '公开收件人', '公开路1号', '010-1', 1)",
             {article_number(9) + QStringLiteral("YD01"), article_number(9)});
}

// The stored payables of every manuscript (and the task amounts), as text.
QMap<QString, QString> stored_payables(const QSqlDatabase &db)
{
    // Keys are the manuscript number, a dot and the column, such as WG2024030001.应交版面费. Values are
    // kept as exact text, so that two snapshots can be compared as strings, without a tolerance
    // that could hide a small change.
    QMap<QString, QString> out;
    Sql q(db);
    QStringList cols;
    for (const QString &c : kPayables)
        cols << quote_identifier(c);
    if (q.exec(QStringLiteral("SELECT [文章编号], %1 FROM [文章信息表]").arg(cols.join(QLatin1Char(',')))))
        while (q.next())
            for (int i = 0; i < kPayables.size(); ++i)
                out.insert(q.value(0).toString() + QLatin1Char('.') + kPayables.at(i),
                           money_exact_text(q.value(i + 1).toDouble()));
    Sql t(db);
    // The tasks of a manuscript are summed into one entry under the made-up column 任务金额. A
    // manuscript without a task gets no such entry at all, and a lookup of it gives an empty text.
    if (t.exec(QStringLiteral("SELECT [文章编号], SUM([任务金额]) FROM [代写任务明细表] GROUP BY [文章编号]")))
        while (t.next())
            out.insert(t.value(0).toString() + QStringLiteral(".任务金额"), money_exact_text(t.value(1).toDouble()));
    return out;
}

// The texts of every printed page and preview the window holds, read back
// from a PDF as a printer would get it.
QStringList printed_texts(QWidget *root, const QString &folder)
{
    // Two sources are joined: reports printed since the list was last cleared, and those held by
    // preview widgets under this root. Clearing the printed ones right after taking them keeps the
    // next window from being charged with this one's pages.
    QList<Report> reports;
    for (const PrintedReport &p : printed_reports())
        reports << p.report;
    printed_reports().clear();
    for (ReportView *v : root->findChildren<ReportView *>())
        if (v->has_report())
            reports << v->report();
    QStringList out;
    // Static, so the page numbers run on over every call and no later report writes over the PDF
    // of an earlier one in the shared folder.
    static int n = 0;
    for (const Report &r : reports) {
        const QString pdf = QDir(folder).filePath(QStringLiteral("page%1.pdf").arg(++n));
        // A report that cannot be printed gives no file, and so adds no text.
        if (!print_on_session_printer(r, pdf))
            continue;
        QProcess p;
        // The external tool pdftotext must be on the path. With -layout it keeps the arrangement
        // of the page, and the final dash sends the text to standard output, where it is read as
        // UTF-8.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (p.waitForFinished(60000) && p.exitCode() == 0)
            out << QString::fromUtf8(p.readAllStandardOutput());
        else
            out << QStringLiteral("<pdftotext failed>");
    }
    return out;
}

// Clicks what builds a window's printed page, so its text can be read.
void build_pages(QWidget *root)
{
    // Each button is looked up by its object name, and one that is absent, not visible or not
    // enabled is passed over, so the same list can be tried on every window. The clicks must come
    // before the texts are collected, since it is they that bring about the pages.
    for (const char *name : {"按钮_预览效果", "按钮_打印", "按钮_打印用稿", "按钮_确定打印"})
        if (auto *b = root->findChild<QAbstractButton *>(QString::fromUtf8(name));
            b && b->isVisible() && b->isEnabled())
            b->click();
}

// Two lists kept in step: the text at an index was shown by the window whose id stands at the same
// index in the other. Whoever appends to one must append to the other.
struct Seen {
    QStringList texts;
    QStringList where; // window id per text
};

// Keeps what each user saw across all data rows and test slots, for as long as the program runs.
// The first request for a user creates an empty entry. The administrator's entry is the evidence
// that the_administrator_sees_them reads afterwards.
Seen &seen_by(const QString &who)
{
    static QMap<QString, Seen> all;
    return all[who];
}

// The hidden values and the payables of the first manuscript as they are
// shown (every manuscript holds the same).
QStringList secrets(const QSqlDatabase &db)
{
    // The payables are read back from the database and not written down here, because settling
    // works some of them out. The list thus follows the seed when its amounts change.
    QStringList out = kHiddenValues;
    const QMap<QString, QString> p = stored_payables(db);
    for (const QString &c : kPayables + QStringList{QStringLiteral("任务金额")}) {
        // To the cent: a shown figure starts with it, however many digits follow.
        QString v = QString::number(p.value(article_number(0) + QLatin1Char('.') + c).toDouble(), 'f', 2);
        // Trailing zeros go so that a figure is found however many digits a window shows: 1234.50
        // becomes 1234.5, which is also the start of 1234.50. The loop stops at the decimal point,
        // so 600.00 becomes 600. and then 600, and does not lose the zeros of the whole part.
        while (v.endsWith(QLatin1Char('0')))
            v.chop(1);
        if (v.endsWith(QLatin1Char('.')))
            v.chop(1);
        if (!out.contains(v))
            out << v;
    }
    return out;
}

// --- a user who hides every column he may hide -------------------------------

const QString kHidesAll = QStringLiteral("YG0003");
// This user is stored nowhere in 员工信息表. The manuscripts for him carry YG0003-周三 as their 收稿人, and
// his hidden columns come from the sign-in alone.
const QString kHidesAllName = QStringLiteral("周三");
const QString kFull = QStringLiteral("WG2025010001"); // every column stored, distinctively
// Waiting for a writer, at their 代写计价数量.
const QString kPriced = QStringLiteral("WG2025010002");      // 3.2
const QString kBatchFirst = QStringLiteral("WG2025010003");  // 2
const QString kBatchSecond = QStringLiteral("WG2025010004"); // 5
const QString kForTask = QStringLiteral("WG2025010005");     // 1.5
const QString kUnpriced = QStringLiteral("WG2025010006");    // 0: no quantity

// Columns whose values come from a fixed set or a fixed form: stored, not searched for.
const QStringList kFixedForm = {QStringLiteral("处理情况"),     QStringLiteral("合作类型"),
                                QStringLiteral("财务收入状态"), QStringLiteral("财务支出状态"),
                                QStringLiteral("提成支付状态"), QStringLiteral("审稿结果"),
                                QStringLiteral("版费计价单位"), QStringLiteral("代写计价单位"),
                                QStringLiteral("后缀名"),       QStringLiteral("收稿人")};

// Stores kFull with a distinctive value in every column (with a task and a
// mailing that copy them) and the manuscripts to price; returns the values
// as a window would show them.
QStringList seed_every_column(const QSqlDatabase &db)
{
    // Walks the columns of the schema instead of a written list, so a column added to the table
    // gets a distinctive value and is searched for without a change here. What it returns is each
    // value in the forms a window may show, not the raw stored value.
    QStringList shown;
    exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                 "VALUES ('DXF0001', '写手普通', '写手', 45.5, '篇', 1)");
    exec_sql(db,
             "INSERT INTO [写手信息表] ([写手编号], [写手姓名], [代写计费类别]) VALUES ('XS0001', '李写', 'DXF0001')");
    exec_sql(db, "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0002', '王写')");
    const TableDef *table = schema_table(QStringLiteral("文章信息表"));
    QStringList columns, marks;
    QVariantList values;
    QHash<QString, QVariant> stored;
    int i = 0;
    for (const ColumnDef &c : table->columns) {
        // Counted before the skip below, so the number is the column's place in the table. It is
        // what makes each value distinct: the twelfth column would store 7012.37 as an amount,
        // 8012 as an integer, 2019-01-13 as a date or 隐12值 as text.
        ++i;
        // The identity is left to the database, and the number is appended after the loop as
        // kFull.
        if (c.kind == ColumnKind::Identity || c.name == QStringLiteral("文章编号"))
            continue;
        QVariant v;
        QStringList as_shown;
        switch (c.kind) {
        case ColumnKind::Amount:
        case ColumnKind::Number:
            v = 7000 + i + 0.37;
            as_shown << money_text(v.toDouble());
            break;
        case ColumnKind::Integer:
            v = 8000 + i;
            as_shown << v.toString();
            break;
        case ColumnKind::DateTime: {
            // One day per column, so no two date columns share a date. Both the program's own form
            // and the plain yyyy-MM-dd form are searched for, because a window may show either.
            const QDate d = QDate(2019, 1, 1).addDays(i);
            v = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            as_shown << format_date_text(d.startOfDay(), true) << d.toString(QStringLiteral("yyyy-MM-dd"));
            break;
        }
        default:
            v = QStringLiteral("隐%1值").arg(i);
            as_shown << v.toString();
        }
        // XS0001 is also the number of the seeded writer 李写, who may show in the writer list. Only
        // the name 隐写手, which no writer row holds, can prove that the text came from this column.
        if (c.name == QStringLiteral("代写稿人")) {
            v = QStringLiteral("XS0001|隐写手");
            as_shown = QStringList{QStringLiteral("隐写手")};
        }
        // These columns hold words the program chooses from, which may stand in any window as
        // labels or choices. They replace the distinctive value and clear its shown form, so they
        // are stored but never searched for. 待写稿件 lets the manuscript be arranged, and 收稿人 makes
        // it the hiding user's own.
        const QHash<QString, QString> fixed = {
            {QStringLiteral("处理情况"), QStringLiteral("待写稿件")},
            {QStringLiteral("合作类型"), QStringLiteral("代写代发")},
            {QStringLiteral("财务收入状态"), QStringLiteral("待收款")},
            {QStringLiteral("财务支出状态"), QStringLiteral("待交款")},
            {QStringLiteral("提成支付状态"), QStringLiteral("未付清")},
            {QStringLiteral("审稿结果"), QStringLiteral("审稿通过")},
            {QStringLiteral("版费计价单位"), QStringLiteral("版")},
            {QStringLiteral("代写计价单位"), QStringLiteral("篇")},
            {QStringLiteral("后缀名"), QStringLiteral("doc")},
            {QStringLiteral("收稿人"), kHidesAll + QLatin1Char('-') + kHidesAllName},
        };
        if (fixed.contains(c.name)) {
            v = fixed.value(c.name);
            as_shown.clear();
        }
        // The three lists must grow together, one entry each per column, because the statement
        // below pairs names and question marks with the bound values by position alone.
        columns << quote_identifier(c.name);
        marks << QStringLiteral("?");
        values << v;
        // Kept by column name so that the journal, the task and the mailing below can copy the
        // very values stored in the manuscript.
        stored.insert(c.name, v);
        shown << as_shown;
    }
    columns << QStringLiteral("[文章编号]");
    marks << QStringLiteral("?");
    values << kFull;
    exec_sql(db,
             QStringLiteral("INSERT INTO [文章信息表] (%1) VALUES (%2)")
                 .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             values);
    // The journal it names, a task and a mailing that copy its values.
    exec_sql(db, "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称]) VALUES ('QK0001', ?)",
             {stored.value(QStringLiteral("发表刊物"))});
    // The task repeats the title, the two dates and the fee due. A dialog that reads the task
    // instead of the manuscript therefore shows one of the searched values too, if it forgets to
    // hide it.
    exec_sql(db,
             "INSERT INTO [代写任务明细表] ([任务编号], [文章编号], [写手编号], [文章标题], [开始时间], [完成时间], "
             "[任务金额], [任务状态]) VALUES ('XS0001-201901001', ?, 'XS0001', ?, ?, ?, ?, '在写稿件')",
             {kFull, stored.value(QStringLiteral("文章标题")), stored.value(QStringLiteral("代写开始时间")),
              stored.value(QStringLiteral("代写完成时间")), stored.value(QStringLiteral("应交代写费"))});
    // Takes the number YD01 of this manuscript, so the next mailing made through the dialog is
    // YD02, the number that hidden_columns_keep_their_stored_values looks for.
    exec_sql(db,
             "INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号], [收件人], [收件地址], [收件电话], [寄刊数量]) "
             "VALUES (?, ?, ?, ?, ?, 1)",
             {kFull + QStringLiteral("YD01"), kFull, stored.value(QStringLiteral("收刊人")),
              stored.value(QStringLiteral("寄刊地址")), stored.value(QStringLiteral("联系电话"))});
    // At the category price of 45.5 these quantities give 145.6, 91, 227.5 and 68.25, all
    // different, so an amount that was priced with another manuscript's quantity is noticed. The
    // quantity 0 is the case that cannot be priced.
    const QList<QPair<QString, double>> priced = {
        {kPriced, 3.2}, {kBatchFirst, 2}, {kBatchSecond, 5}, {kForTask, 1.5}, {kUnpriced, 0}};
    // These rows hold none of the searched values. They are at 待写稿件 so that a writer can be
    // arranged for them at once.
    for (const auto &[number, quantity] : priced)
        exec_sql(db,
                 "INSERT INTO [文章信息表] ([文章编号], [文章标题], [处理情况], [合作类型], [代写计价数量], [收稿人]) "
                 "VALUES (?, '价题', '待写稿件', '代写', ?, ?)",
                 {number, quantity, kHidesAll + QLatin1Char('-') + kHidesAllName});
    return shown;
}

// The task amounts and fee due of a manuscript.
QList<double> task_amounts(const QSqlDatabase &db, const QString &number)
{
    // Only the amounts, in the order of the task numbers. A manuscript without a task gives an
    // empty list, which the tests read as the proof that a refused save wrote nothing.
    QList<double> out;
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT [任务金额] FROM [代写任务明细表] WHERE [文章编号] = ? ORDER BY [任务编号]"),
               {number}))
        while (q.next())
            out << q.value(0).toDouble();
    return out;
}

// --- the main road, as the administrator and as the user hiding everything ---

// A journal and categories both users price alike: the staff member's own
// price for the journal is the journal's.
void seed_main_road(const QSqlDatabase &db)
{
    // The journal asks 330 of authors and 300 of agents. The row for the staff member repeats both
    // figures, so a lookup that prefers his own price still stores the same money as the
    // administrator's.
    exec_sql(db, "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [本级对作者价], [本级对代理价]) "
                 "VALUES ('QK0009', '路刊', 330, 300)");
    exec_sql(db,
             "INSERT INTO [期刊员工自定价信息表] ([定价员工], [定价期刊], [对作者价], [对代理价]) "
             "VALUES (?, 'QK0009', 330, 300)",
             {kHidesAll});
    // The one category for customers. Its 120 a unit is what the registration looks up; with the 2
    // units typed there the writing fee charged is 240.
    exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                 "VALUES ('DXF0009', '客户代写', '客户', 120, '千字符', 1)");
    // The two writers' prices must differ, because the road arranges first one and then the other.
    // Its quantity of 2 gives a fee of 100 at 50 a unit and 160 at 80, and the later figure must
    // replace the earlier.
    exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                 "VALUES ('DXF0011', '写手低', '写手', 50, '篇', 2)");
    exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                 "VALUES ('DXF0012', '写手高', '写手', 80, '篇', 3)");
    // The test picks writers by row: it relies on 低写 standing in row 0 of the writer list and 高写
    // in row 1.
    exec_sql(db,
             "INSERT INTO [写手信息表] ([写手编号], [写手姓名], [代写计费类别]) VALUES ('XS0011', '低写', 'DXF0011')");
    exec_sql(db,
             "INSERT INTO [写手信息表] ([写手编号], [写手姓名], [代写计费类别]) VALUES ('XS0012', '高写', 'DXF0012')");
}

// The row of a manuscript and its tasks as text, but what names the
// manuscript or its registering user.
QMap<QString, QString> road_row(const QSqlDatabase &db, const QString &number)
{
    // The result is one flat map, so two manuscripts can be compared with a plain ==. Columns that
    // must differ between any two manuscripts or between the two users are left out. A manuscript
    // that does not exist gives an empty map.
    QMap<QString, QString> out;
    const QStringList own = {QStringLiteral("文章ID"), QStringLiteral("文章编号"), QStringLiteral("收稿人"),
                             QStringLiteral("文档名称"), QStringLiteral("后缀名")};
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT * FROM [文章信息表] WHERE [文章编号] = ?"), {number}) && q.next()) {
        const QSqlRecord record = q.query().record();
        for (int i = 0; i < record.count(); ++i)
            if (!own.contains(record.fieldName(i)))
                out.insert(record.fieldName(i), q.value(i).toString());
    }
    q.finish();
    Sql t(db);
    // Tasks are keyed by their place in the order of task numbers, as 任务1.任务金额, and the task
    // number itself is not selected because it would differ between manuscripts. An additional
    // task shows up as additional keys.
    if (t.exec(QStringLiteral("SELECT [写手编号], [任务金额], [任务状态], [开始时间], [完成时间] FROM [代写任务明细表] "
                              "WHERE [文章编号] = ? ORDER BY [任务编号]"),
               {number}))
        for (int n = 1; t.next(); ++n)
            for (int i = 0; i < 5; ++i)
                out.insert(QStringLiteral("任务%1.%2").arg(n).arg(t.query().record().fieldName(i)),
                           t.value(i).toString());
    return out;
}

// Reads through road_row, so a column left out there, such as 收稿人 or 文档名称, comes back empty, as
// does a misspelled one. Turned into a number, that empty text reads as 0.
QString road_text(const QSqlDatabase &db, const QString &number, const char *column)
{
    return road_row(db, number).value(QString::fromUtf8(column));
}

// Asks the table directly, because road_row leaves 文档名称 out.
QString stored_document_name(const QSqlDatabase &db, const QString &number)
{
    return query_scalar(db, QStringLiteral("SELECT [文档名称] FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        .toString();
}

// Every stored text cell of every table that holds a mask: a mask is painted,
// never data.
QStringList stored_masks(const QSqlDatabase &db)
{
    // Goes through every table the database names, so a mask saved into an unexpected place, such
    // as a ledger summary, is found as well. Callers require the returned list to be empty.
    QStringList out;
    for (const QString &table : db.tables()) {
        // SQLite keeps its own tables under this prefix; they hold no data of the program.
        if (table.startsWith(QStringLiteral("sqlite_")))
            continue;
        Sql q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(quote_identifier(table)))) {
            // A table that cannot be read is put into the result with its error. The callers then
            // fail, instead of taking a table that was not searched for one without masks.
            out << table + QStringLiteral(": ") + q.error_text();
            continue;
        }
        while (q.next()) {
            const QSqlRecord r = q.query().record();
            for (int i = 0; i < r.count(); ++i) {
                const QVariant v = q.value(i);
                // Searches within the text and does not ask for equality, so a mask built into a
                // longer value, such as a document name, is caught. Cells of other types cannot
                // hold it.
                if (v.metaType().id() == QMetaType::QString && v.toString().contains(kMaskedText))
                    out << table + QLatin1Char('.') + r.fieldName(i) + QLatin1Char('=') + v.toString();
            }
        }
    }
    return out;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share the open database. The
// first ones work on masking.db; every_hidden_column_stays_hidden then opens all_hidden.db, which
// the two slots after it go on using; the last two each open and close a database of their own.
// Moving a slot changes the data it finds.
class TestMasking : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The file of masking.db, kept because a window opened by a test may close the shared
    // database. The slots that need it open it again from here.
    QString path_;

    // The staff member gets the right to see all manuscripts and every management right listed,
    // but not 查看出手价; the publisher gets 出刊管理 alone. Any name other than the administrator's or
    // kStaff signs in as the publisher, so a new user needs a branch of his own.
    void sign_in(const QString &who)
    {
        if (who == QStringLiteral("admin"))
            test_db::sign_in_admin();
        else if (who == kStaff)
            test_db::sign_in_as(kStaff, kStaffName,
                                {test_db::kSeesAll, QStringLiteral("期刊管理"), QStringLiteral("写手管理"),
                                 QStringLiteral("财务管理"), QStringLiteral("作者管理"), QStringLiteral("代理管理"),
                                 QStringLiteral("收稿登记"), QStringLiteral("代写管理"), QStringLiteral("审稿管理"),
                                 QStringLiteral("出刊管理"), QStringLiteral("系统管理"), QStringLiteral("客户管理"),
                                 QStringLiteral("文稿转让")},
                                kHidden);
        else
            test_db::sign_in_as(kPublisher, kPublisherName, {QStringLiteral("出刊管理")}, kHidden);
    }

    // The hidden list is built from what the program offers to hide, so a column that becomes
    // hideable later is hidden here too. As with sign_in's staff member, 查看出手价 is left out of the
    // rights, which masks the payables as well.
    void sign_in_hiding_all()
    {
        test_db::sign_in_as(kHidesAll, kHidesAllName,
                            {test_db::kSeesAll, QStringLiteral("写手管理"), QStringLiteral("代写管理"),
                             QStringLiteral("审稿管理"), QStringLiteral("出刊管理")},
                            hidden_column_choices().join(QLatin1Char(',')));
    }

private slots:
    void initTestCase()
    {
        // Sends Qt's standard folders to separate test locations, so that the settings and data of
        // the person running the tests are not touched. It must come before anything asks for such
        // a folder.
        QStandardPaths::setTestModeEnabled(true);
        // Registers the compiled-in resources explicitly. Qt needs this call when they come from a
        // static library, where the linker may otherwise drop them.
        Q_INIT_RESOURCE(resources);
        apply_program_locale();
        Dialogs::set_test_mode(true);
        QVERIFY(test_db::open(dir_, "masking.db", "pw"));
        path_ = dir_.filePath(QStringLiteral("masking.db"));
        // Seeded once for all slots that use masking.db. Those slots change it as they go, so a
        // test that needs a certain stage sets 处理情况 itself before it starts.
        seed(SharedDatabase::db());
        register_all_windows();
        // The figures really differ from one another and from what is shown.
        const QStringList s = secrets(SharedDatabase::db());
        QCOMPARE(QSet<QString>(s.begin(), s.end()).size(), s.size());
        // A payable that settled to 0 would become the text 0, which stands in countless harmless
        // texts. The seed must leave each payable different from 0 for the search to mean
        // something.
        for (const QString &v : s)
            QVERIFY2(!v.isEmpty() && v != QStringLiteral("0"), qPrintable(v));
    }

    // One row for each registered window and user, read from the openers themselves, so a window
    // registered later is covered without a change here. It must run after initTestCase has
    // registered the windows, which Qt Test's order gives.
    void every_window_shows_no_masked_figure_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("who");
        for (const QString &id : WindowOpeners::ids()) {
            // These act at once on the whole database or the program.
            if (id == QStringLiteral("系统初始化") || id == QStringLiteral("数据恢复"))
                continue;
            for (const QString &who : {QStringLiteral("admin"), kStaff, kPublisher})
                QTest::newRow(qPrintable(id + QLatin1Char(' ') + who)) << id << who;
        }
    }
    // Opens one window once for each stage, on the manuscript in that stage, and gathers every
    // text from its widgets, pages and messages. Only after the loop are the texts judged, so one
    // failure lists all the leaks of that window.
    void every_window_shows_no_masked_figure()
    {
        QFETCH(QString, id);
        QFETCH(QString, who);
        const QString folder = dir_.filePath(QStringLiteral("pages"));
        QDir().mkpath(folder);
        QStringList texts;
        bool list_opened = false;
        // The order matters: the pages must be built first, because clicking can change what the
        // window shows and is what creates the reports printed_texts reads.
        auto collect = [&](QWidget *w) {
            build_pages(w);
            texts << shown_texts(w) << printed_texts(w, folder);
        };
        for (int i = 0; i < values::article_status.size(); ++i) {
            // The window of the previous round, or of the previous data row, may have closed the
            // shared database.
            if (!SharedDatabase::is_open())
                QVERIFY(test_db::open_shared(path_));
            // Repeated in each round, so that every opening starts from the same user and rights,
            // whatever the window before it did to the session.
            sign_in(who);
            printed_reports().clear();
            QWidget parent;
            parent.resize(800, 600);
            parent.show();
            {
                // Questions are answered "no"/"cancel" so nothing is written or deleted.
                for (int q = 0; q < 20; ++q)
                    Dialogs::queue_answer(false);
                // It is given collect as well, for windows that run modally: open does not return
                // while such a window is up, so the loop over the visible windows further down
                // would come too late to read it.
                ModalCloser closer(collect);
                DoorWork work;
                work.article = article_number(i);
                work.articles = {article_number(i)};
                work.journal = kJournal;
                work.entry = kPayEntry;
                // Payment MX002 is the 版面费 of the first manuscript, 1111.37, and so a payable that
                // a finance window must not show to the staff member.
                work.detail = kPayEntry + QStringLiteral("MX002");
                work.money_kind = 1; // the page fee: a payable
                WindowOpeners::open(id, &parent, door_args(id, work));
                QCoreApplication::processEvents();
                // Reads whatever is still open after the opener returned. The parent is skipped
                // because the test made it, and hidden windows because no user sees them.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w != &parent && w->isVisible()) {
                        collect(w);
                        // The list may be the window itself or sit inside another one, so both are
                        // asked.
                        list_opened = list_opened || qobject_cast<ListWindow *>(w) || w->findChild<ListWindow *>();
                    }
                // Messages are taken as well, since a refusal or a question could name a hidden
                // value.
                texts << Dialogs::shown_texts();
                close_top_levels(&parent);
            }
            Dialogs::set_test_mode(true);
            // A list shows every stage at once: one opening does.
            if (list_opened)
                break;
        }
        // Stored for every user before the administrator's row returns, because his texts are what
        // the next test needs.
        Seen &seen = seen_by(who);
        for (const QString &t : texts) {
            seen.texts << t;
            seen.where << id;
        }
        // The administrator may see every figure, so his rows only collect.
        if (who == QStringLiteral("admin"))
            return;
        // The secrets are read again now and not at the start, so they match the figures as stored
        // at the time of the check.
        const QStringList found = leaks(texts, secrets(SharedDatabase::db()));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The same windows show the administrator every figure: the search above
    // looks where the figures are.
    void the_administrator_sees_them()
    {
        // Relies on the administrator's rows of the test before it having run in the same process;
        // started alone, this slot finds an empty collection and reports every secret as missing.
        // Each secret is searched for by itself, so the failure names exactly those that no window
        // showed.
        const Seen &seen = seen_by(QStringLiteral("admin"));
        QStringList missing;
        for (const QString &s : secrets(SharedDatabase::db()))
            if (leaks(seen.texts, {s}).isEmpty())
                missing << s;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // Each stage dialog saved by the staff member moves the manuscript on and
    // shows no payable. A fee box he may type into starts empty: left so, every
    // payable stays as stored; a typed fee is saved with its total. A task he
    // may not see the amount of keeps the fee stored by the earlier arrangement.
    void stage_dialogs_keep_the_payables_data()
    {
        // Six dialogs, each single and as a batch, give twelve rows. The three that carry the
        // journal fee get a second row each way with 99.5 typed, which makes eighteen.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("status_before");
        QTest::addColumn<QString>("status_after");
        QTest::addColumn<QString>("fee"); // typed into the fee box
        // The order follows the road of a manuscript, but no row needs the one before it, as the
        // test sets the stage named in the third field itself. The first field only names the row.
        const struct {
            const char *title, *dialog, *before, *after;
        } rows[] = {
            {"送审登记", "送审", "待审稿件", "在审稿件"},       {"审结登记", "审结", "在审稿件", "审结稿件"},
            {"刊期排版登记", "排版", "审结稿件", "待出刊稿件"}, {"出刊登记", "出刊", "待出刊稿件", "待寄刊稿件"},
            {"文章代写安排", "安排", "待写稿件", "在写稿件"},   {"文章代写完成登记", "完成", "在写稿件", "写就稿件"}};
        for (bool batch : {false, true})
            for (const auto &r : rows) {
                const QString name = QString::fromUtf8(r.title) + (batch ? QStringLiteral(" batch") : QString());
                QTest::newRow(qPrintable(name)) << QString::fromUtf8(r.dialog) << batch << QString::fromUtf8(r.before)
                                                << QString::fromUtf8(r.after) << QString();
                // The review dialogs carry the journal fee.
                if (QStringList{QStringLiteral("送审"), QStringLiteral("审结"), QStringLiteral("排版")}.contains(
                        QString::fromUtf8(r.dialog)))
                    QTest::newRow(qPrintable(name + QStringLiteral(" fee typed")))
                        << QString::fromUtf8(r.dialog) << batch << QString::fromUtf8(r.before)
                        << QString::fromUtf8(r.after) << QStringLiteral("99.5");
            }
    }
    // Takes a snapshot of the payables, saves one dialog as the staff member, and compares. Two
    // things are proved together: the manuscript did move on, and nothing but a typed fee and its
    // total changed.
    void stage_dialogs_keep_the_payables()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, batch);
        QFETCH(QString, status_before);
        QFETCH(QString, status_after);
        QFETCH(QString, fee);
        if (!SharedDatabase::is_open())
            QVERIFY(test_db::open_shared(path_));
        const QSqlDatabase db = SharedDatabase::db();
        sign_in(kStaff);
        // The same manuscripts serve all rows, so each row finds the payables as the row before
        // left them. That is why the comparison uses a fresh snapshot and not the seeded amounts.
        const QStringList numbers =
            batch ? QStringList{article_number(1), article_number(2)} : QStringList{article_number(1)};
        for (const QString &n : numbers)
            // A concluded one as the 审过稿件 tab shows it.
            QVERIFY(exec_sql(db, "UPDATE [文章信息表] SET [处理情况] = ?, [审稿结果] = '审稿通过' WHERE [文章编号] = ?",
                             {status_before, n}));
        const QMap<QString, QString> before = stored_payables(db);
        Dialogs::clear_shown();
        // Questions asked during the save are answered yes, since a declined one would leave the
        // manuscript where it was.
        for (int q = 0; q < 5; ++q)
            Dialogs::queue_answer(true);

        // In each conditional one arm is turned into a pointer to QDialog explicitly, because
        // pointers to two different dialog classes have no common type of their own; the other arm
        // then converts to it. 安排 and 完成 take a single number when not a batch, the others a list.
        std::unique_ptr<QDialog> d;
        if (dialog == QStringLiteral("送审"))
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchSubmissionDialog>(numbers))
                      : std::make_unique<SubmissionDialog>(numbers);
        else if (dialog == QStringLiteral("审结"))
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchConclusionDialog>(numbers))
                      : std::make_unique<ConclusionDialog>(numbers);
        else if (dialog == QStringLiteral("排版"))
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchScheduleDialog>(numbers))
                      : std::make_unique<ScheduleDialog>(numbers);
        else if (dialog == QStringLiteral("出刊"))
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchPublicationDialog>(numbers))
                      : std::make_unique<PublicationDialog>(numbers);
        else if (dialog == QStringLiteral("安排"))
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchArrangeDialog>(numbers))
                      : std::make_unique<ArrangeDialog>(numbers.first());
        else
            d = batch ? std::unique_ptr<QDialog>(std::make_unique<BatchCompleteDialog>(numbers))
                      : std::make_unique<CompleteDialog>(numbers.first());
        d->show();
        // The task amount is priced by the save, never typed; the journal fee
        // box shows nothing stored and takes what is typed.
        if (auto *amount = d->findChild<QLineEdit *>(QStringLiteral("编辑框_任务金额"))) {
            QVERIFY(amount->isReadOnly());
            QCOMPARE(amount->text(), kPayableMaskText);
        }
        // Names the entries of the snapshot that are allowed to change. It stays empty when the
        // dialog has no fee box or no fee is typed, and then every payable must be exactly as
        // before.
        QStringList fee_set;
        if (auto *box = d->findChild<QLineEdit *>(QStringLiteral("编辑框_应交版面费"))) {
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->text(), QString());
            QCOMPARE(box->placeholderText(), kPayableMaskText);
            box->setText(fee);
            if (!fee.isEmpty())
                for (const QString &n : numbers)
                    fee_set << n + QStringLiteral(".应交版面费") << n + QStringLiteral(".应交款合计");
        }
        // One list of entries serves all the dialogs: a box that the dialog does not have is
        // skipped, and one that already holds text is left as the dialog filled it.
        auto fill = [&](const char *name, const QString &text) {
            if (auto *e = d->findChild<QLineEdit *>(QString::fromUtf8(name)); e && e->text().isEmpty())
                e->setText(text);
        };
        fill("编辑框_审稿人", QStringLiteral("审稿甲"));
        fill("编辑框_审稿结果", QStringLiteral("审稿通过"));
        fill("编辑框_安排刊期", QStringLiteral("2024年5期"));
        fill("编辑框_代写稿人", QStringLiteral("XS0001|李写"));
        if (auto *written = d->findChild<QCheckBox *>(QStringLiteral("选择框1")); written && written->isEnabled())
            written->setChecked(true);
        ui_driver::click(d.get(), QStringLiteral("按钮_保存"));
        QCoreApplication::processEvents();

        // Without this check a save that was refused would pass the test, because it leaves every
        // payable unchanged too.
        for (const QString &n : numbers)
            QCOMPARE(query_scalar(db, QStringLiteral("SELECT [处理情况] FROM [文章信息表] WHERE [文章编号] = ?"), {n})
                         .toString(),
                     status_after);
        const QMap<QString, QString> after = stored_payables(db);
        // A typed fee is stored, and the total due moves by as much.
        for (const QString &n : numbers) {
            if (fee.isEmpty())
                break;
            const QString fee_key = n + QStringLiteral(".应交版面费");
            const QString total_key = n + QStringLiteral(".应交款合计");
            QCOMPARE(after.value(fee_key).toDouble(), 99.5);
            // The old fee is taken out of the total and the new one put in. With a stored fee of
            // 1234.56 the total due must fall by 1135.06 when 99.5 is typed. The total is compared
            // with a tolerance because it is a result of floating point sums.
            const double expected = before.value(total_key).toDouble() - before.value(fee_key).toDouble() + 99.5;
            QVERIFY2(money_is_zero(after.value(total_key).toDouble() - expected), qPrintable(after.value(total_key)));
        }
        QStringList changed;
        // Goes by the keys of the earlier snapshot, so a payable that vanished is reported too, as
        // changed to nothing. The messages shown are added to the failure, since a refusal often
        // explains it.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.value(it.key()) != it.value() && !fee_set.contains(it.key()))
                changed << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ")
                               + after.value(it.key());
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n')) + QLatin1Char('\n')
                                               + Dialogs::shown_texts().join(QLatin1Char('\n'))));
    }

    // Booking or changing a payment shows and writes payables: refused to a
    // user without 查看出手价 at every door; receipts stay open to him.
    void payments_need_the_selling_price_right_data()
    {
        // Each payment has a receipt as its counterpart where the door takes both, so a door that
        // refuses everything fails the test just as one that refuses nothing. The last column
        // tells what the staff member is to expect; the administrator is never refused.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<bool>("refused");
        QTest::newRow("财务登记 payment")
            << QStringLiteral("财务登记") << QVariantMap{{QStringLiteral("kind"), 1}} << true;
        QTest::newRow("财务登记 receipt")
            << QStringLiteral("财务登记") << QVariantMap{{QStringLiteral("kind"), 0}} << false;
        QTest::newRow("添加修改总账 payment") << QStringLiteral("添加修改总账")
                                              << QVariantMap{{QStringLiteral("修改"), true},
                                                             {QStringLiteral("收入"), false},
                                                             {QStringLiteral("总账编号"), kPayEntry}}
                                              << true;
        QTest::newRow("添加修改总账 new payment")
            << QStringLiteral("添加修改总账") << QVariantMap{{QStringLiteral("收入"), false}} << true;
        QTest::newRow("添加修改总账 receipt") << QStringLiteral("添加修改总账")
                                              << QVariantMap{{QStringLiteral("修改"), true},
                                                             {QStringLiteral("收入"), true},
                                                             {QStringLiteral("总账编号"), kEntry}}
                                              << false;
        QTest::newRow("添加修改明细账 payment")
            << QStringLiteral("添加修改明细账")
            << QVariantMap{{QStringLiteral("修改"), true},
                           {QStringLiteral("总账编号"), kPayEntry},
                           {QStringLiteral("明细编号"), kPayEntry + QStringLiteral("MX001")}}
            << true;
    }
    // Each row is run for both users. The opener must return true even where the payment is
    // refused, so the refusal is recognised by its message and not by the return value.
    void payments_need_the_selling_price_right()
    {
        QFETCH(QString, id);
        QFETCH(QVariantMap, args);
        QFETCH(bool, refused);
        if (!SharedDatabase::is_open())
            QVERIFY(test_db::open_shared(path_));
        for (const QString &who : {kStaff, QStringLiteral("admin")}) {
            sign_in(who);
            Dialogs::clear_shown();
            QWidget parent;
            parent.show();
            {
                ModalCloser closer;
                QVERIFY(WindowOpeners::open(id, &parent, args));
                QCoreApplication::processEvents();
                close_top_levels(&parent);
            }
            Dialogs::set_test_mode(true);
            // Checks both ways: the message must be there for a refused payment and must not be
            // there for a receipt or for the administrator.
            QCOMPARE(Dialogs::shown_texts().contains(kNoPaymentRight), refused && who == kStaff);
        }
    }

    // Deleting is refused as booking is: a payment entry or detail to a user
    // without 查看出手价, whatever the door; a receipt stays his.
    void payment_deletes_need_the_selling_price_right()
    {
        if (!SharedDatabase::is_open())
            QVERIFY(test_db::open_shared(path_));
        const QSqlDatabase db = SharedDatabase::db();
        // Only the plans are made here and neither is carried out, so the entries of masking.db
        // remain for the slots that follow.
        for (const QString &who : {kStaff, QStringLiteral("admin")}) {
            sign_in(who);
            const bool refused = who == kStaff;
            const EntryDeletePlan entry = plan_entry_delete(db, kPayEntry);
            QCOMPARE(entry.ok, !refused);
            const DetailDeletePlan detail = plan_detail_delete(db, kPayEntry + QStringLiteral("MX001"));
            QCOMPARE(detail.ok, !refused);
            if (refused) {
                // The plans must be marked as refusals, which sets a missing right apart from a
                // delete that fails for some other reason.
                QVERIFY(entry.refusal && detail.refusal);
                // The refusal names the delete, not a booking.
                QCOMPARE(entry.message, kNoPaymentDeleteRight);
                QCOMPARE(detail.message, kNoPaymentDeleteRight);
            }
            QVERIFY(plan_detail_delete(db, kEntry + QStringLiteral("MX001")).ok);
        }
    }

    // The batch field dialog, as the staff member and the publisher, offers
    // none of the derived statuses, booked amounts, payables or the key, and
    // refuses them when named.
    void batch_field_dialog_offers_all_but_what_rights_remove_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("staff") << kStaff;
        QTest::newRow("publisher") << kPublisher;
        QTest::newRow("admin") << QStringLiteral("admin");
    }
    void batch_field_dialog_offers_all_but_what_rights_remove()
    {
        // A column has to be barred in two places: in the list of the window, and in
        // prepare_batch_field, which is called directly with the name. Leaving it out of the list
        // alone would not stop a caller that names it.
        QFETCH(QString, who);
        if (!SharedDatabase::is_open())
            QVERIFY(test_db::open_shared(path_));
        sign_in(who);
        BatchFieldWindow w(nullptr, {article_number(0)});
        const QStringList offered = items_of(&w, QStringLiteral("组合框_字段名称"));
        QVERIFY(offered.contains(QStringLiteral("合作类型")));
        // Every plain column is offered, whoever may see it.
        for (const char *c : {"审稿人", "审稿意见", "审结时间", "安排页码", "代写开始时间", "代写完成时间",
                              "代写稿交作者时间", "转让时间", "转让对象", "转让说明", "样刊数量", "文章编号"})
            QVERIFY2(offered.contains(QString::fromUtf8(c)), c);
        // Never the identity, nor the document's file name (renamed with its file only).
        QStringList refused = {QStringLiteral("文章ID"), QStringLiteral("文档名称"), QStringLiteral("后缀名")};
        // For the administrator only the identity and the file name columns remain refused. Both
        // staff members hide the same columns and lack 查看出手价, so they share this longer list.
        if (who != QStringLiteral("admin"))
            refused << kPayables << QStringLiteral("作者姓名") << QStringLiteral("推荐人") << QStringLiteral("文章标题")
                    << QStringLiteral("收刊人") << QStringLiteral("联系电话") << QStringLiteral("应收款合计")
                    << QStringLiteral("文档名称");
        // Handing manuscripts over takes the overview right.
        if (who == kPublisher)
            refused << QStringLiteral("收稿人");
        for (const QString &c : refused) {
            QVERIFY2(!offered.contains(c), qPrintable(c));
            const BatchFieldValue v = prepare_batch_field(SharedDatabase::db(), c, QStringLiteral("1"), 1);
            QVERIFY2(!v.ok, qPrintable(c));
            // A column refused for lack of a right gets the same answer as one that does not
            // exist.
            QCOMPARE(v.message, status_change_texts::kUnknownColumn);
        }
    }

    // A user who hides every column he may hide and lacks 查看出手价 opens
    // every stage dialog, with its writer list and its new mailing: no stored
    // value of a hidden column shows anywhere.
    void every_hidden_column_stays_hidden_data()
    {
        QTest::addColumn<QString>("id");
        namespace d = manudesk::door;
        for (const QString &id :
             {d::文章代写安排, d::批量代写安排, d::文章代写完成登记, d::批量代写完成登记, d::生成代写信息, d::送审登记,
              d::批量送审, d::审结登记, d::批量审结登记, d::刊期排版登记, d::批量刊期排版登记, d::出刊登记,
              d::批量出刊登记, d::寄刊登记, d::批量寄刊, d::生成核对信息})
            QTest::newRow(qPrintable(id)) << id;
    }
    void every_hidden_column_stays_hidden()
    {
        QFETCH(QString, id);
        // Filled on the first data row, which also opens and seeds all_hidden.db; the later rows
        // reuse both. Inside this slot the name stands for the list and hides the helper function
        // secrets().
        static QStringList secrets;
        if (secrets.isEmpty()) {
            QVERIFY(test_db::open(dir_, "all_hidden.db", "pw"));
            secrets = seed_every_column(SharedDatabase::db());
            // Guards the search itself: if the schema gave few columns or none, the list would be
            // short and the test would pass without having looked for much.
            QVERIFY(secrets.size() > 60);
        }
        QVERIFY(SharedDatabase::is_open());
        sign_in_hiding_all();
        QStringList texts;
        // Reads the window as it opened, then again after each of the two buttons, because the
        // click can fill boxes or lists that were empty before.
        auto collect = [&](QWidget *w) {
            texts << shown_texts(w);
            // The writer list and a new mailing's proposals as well.
            for (const char *name : {"按钮_选择代写人", "按钮_新增"})
                if (auto *b = w->findChild<QAbstractButton *>(QString::fromUtf8(name)); b && b->isEnabled()) {
                    b->click();
                    texts << shown_texts(w);
                }
        };
        QWidget parent;
        parent.show();
        {
            // Declined answers keep the dialogs from writing, so that kFull still holds all its
            // values for the next data row.
            for (int q = 0; q < 5; ++q)
                Dialogs::queue_answer(false);
            ModalCloser closer(collect);
            DoorWork work;
            work.article = kFull;
            // Batch doors get a pair. Only kFull holds searched values; kPriced gives the batch a
            // second, ordinary manuscript.
            work.articles = {kFull, kPriced};
            WindowOpeners::open(id, &parent, door_args(id, work));
            QCoreApplication::processEvents();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &parent && w->isVisible())
                    collect(w);
            texts << Dialogs::shown_texts();
            close_top_levels(&parent);
        }
        Dialogs::set_test_mode(true);
        // A window that never opened shows no secret either, so at least one text must have been
        // read.
        QVERIFY(!texts.isEmpty());
        const QStringList found = leaks(texts, secrets);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The same user arranges writers and adds a task: each amount is the
    // writer's category price (45.5) times the manuscript's quantity, the fee
    // stored by an earlier arrangement stays, and what cannot be priced is
    // refused, never written as 0.
    void every_task_priced_without_being_shown()
    {
        // Still all_hidden.db, as opened and seeded by the slot before. The steps below build on
        // one another: kForTask has to come out of the refused batches without a task, because the
        // last step expects to give it its first.
        const QSqlDatabase db = SharedDatabase::db();
        sign_in_hiding_all();
        // Does what a user does: opens the writer list, selects a row and confirms. Row 0 is
        // expected to be 李写, who has a price category, and row 1 王写, who has none.
        auto pick_writer = [](QWidget *d, int row) {
            ui_driver::click(d, QStringLiteral("按钮_选择代写人"));
            d->findChild<QListWidget *>(QStringLiteral("选择列表框_选择代写人"))->setCurrentRow(row);
            ui_driver::click(d, QStringLiteral("按钮_确定选择"));
        };
        // The fee in the manuscript and the amount in the task are stored separately, so the steps
        // below check one through this and the other through task_amounts.
        auto fee_of = [&](const QString &n) {
            return query_scalar(db, QStringLiteral("SELECT [应交代写费] FROM [文章信息表] WHERE [文章编号] = ?"), {n})
                .toDouble();
        };

        // One manuscript: 45.5 × 3.2.
        {
            ArrangeDialog d(kPriced);
            QVERIFY(d.ready());
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_任务金额"))->text(), kPayableMaskText);
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_代写计费数量"))->text(), kMaskedText);
            // Nothing stored to hide: the move's own date starts at today.
            auto *start = d.findChild<QLineEdit *>(QStringLiteral("编辑框_代写开始时间"));
            QCOMPARE(read_typed_date(start->text()).value.date(), QDate::currentDate());
            pick_writer(&d, 0);
            start->setText(QStringLiteral("2025-1-6"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(task_amounts(db, kPriced).size(), 1);
        // Amounts are compared by their difference, since 45.5 × 3.2 need not come out as exactly
        // 145.6 in floating point.
        QVERIFY(money_is_zero(task_amounts(db, kPriced).first() - 145.6));
        QVERIFY(money_is_zero(fee_of(kPriced) - 145.6));

        // A batch: each at its own quantity, 45.5 × 2 and 45.5 × 5.
        {
            BatchArrangeDialog d({kBatchFirst, kBatchSecond});
            pick_writer(&d, 0);
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_送写时间"))->setText(QStringLiteral("2025-1-6"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(money_is_zero(fee_of(kBatchFirst) - 91));
        QVERIFY(money_is_zero(fee_of(kBatchSecond) - 227.5));
        QCOMPARE(task_amounts(db, kBatchSecond).size(), 1);
        QVERIFY(money_is_zero(task_amounts(db, kBatchSecond).first() - 227.5));

        // A writer without a category, or a manuscript without a quantity,
        // cannot be priced: refused, nothing written.
        for (const auto &[writer_row, numbers] :
             QList<QPair<int, QStringList>>{{1, {kForTask}}, {0, {kForTask, kUnpriced}}}) {
            // Two cases run here. First a writer without a category for a manuscript that has a
            // quantity; then a priced writer for a pair of which only kUnpriced lacks the
            // quantity.
            Dialogs::clear_shown();
            BatchArrangeDialog d(numbers);
            pick_writer(&d, writer_row);
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_送写时间"))->setText(QStringLiteral("2025-1-6"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
            QVERIFY(d.result() != int(QDialog::Accepted));
            QVERIFY2(Dialogs::shown_texts().join(QLatin1Char('|')).contains(kTaskNotPriced),
                     qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            // In the second case this includes kForTask, which could have been priced by itself at
            // 68.25. A batch is thus stored as a whole or not at all.
            for (const QString &n : numbers) {
                QVERIFY(task_amounts(db, n).isEmpty());
                QCOMPARE(
                    query_scalar(db, QStringLiteral("SELECT [处理情况] FROM [文章信息表] WHERE [文章编号] = ?"), {n})
                        .toString(),
                    QStringLiteral("待写稿件"));
            }
        }

        // Arranged again: the fee stored for it stays the task's amount.
        const double stored = fee_of(kFull);
        // A stored fee of 0 would not show whether it was kept, so the value from the seed must be
        // a real amount.
        QVERIFY(!money_is_zero(stored));
        {
            ArrangeDialog d(kFull);
            pick_writer(&d, 0);
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_代写开始时间"))->setText(QStringLiteral("2025-1-6"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // Still one task: arranging again must not put a second one beside the task that the seed
        // stored for this manuscript.
        QCOMPARE(task_amounts(db, kFull).size(), 1);
        QVERIFY(money_is_zero(task_amounts(db, kFull).first() - stored));

        // A new task from the writer window: 45.5 × 1.5.
        {
            // The amount is checked in the table after the editor is gone, because this user's
            // windows never show it to him.
            TaskEditor editor(QStringLiteral("XS0001"), QStringLiteral("李写"), QString());
            editor.set_article(kForTask, QString());
            editor.save();
        }
        QCOMPARE(task_amounts(db, kForTask).size(), 1);
        QVERIFY(money_is_zero(task_amounts(db, kForTask).first() - 68.25));
    }

    // Saves of the same user: what a move needs is typed into boxes that show
    // nothing stored and is saved; every other hidden column keeps its value,
    // and a new mailing left without a receiver takes the manuscript's.
    void hidden_columns_keep_their_stored_values()
    {
        // Takes kFull through 送审, 审结 and 排版 and then to a mailing, each through its dialog. The
        // manuscript was arranged to a writer by the slot before, so its stage is set by hand at
        // the two points where the chain starts.
        const QSqlDatabase db = SharedDatabase::db();
        sign_in_hiding_all();
        // 审结时间 is the conclusion's own date: today, as for anyone.
        const QStringList kept = {QStringLiteral("发表刊物"), QStringLiteral("期刊联系人"), QStringLiteral("审稿意见"),
                                  QStringLiteral("安排页码"), QStringLiteral("送审时间")};
        auto stored = [&](const QString &column) {
            return query_scalar(
                       db,
                       QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?").arg(quote_identifier(column)),
                       {kFull})
                .toString();
        };
        // The values to be kept are read from the table and not from the seed, so they are right
        // even if an earlier slot has changed them.
        QHash<QString, QString> before;
        for (const QString &c : kept)
            before.insert(c, stored(c));
        QVERIFY(exec_sql(db, "UPDATE [文章信息表] SET [处理情况] = '待审稿件' WHERE [文章编号] = ?", {kFull}));
        {
            SubmissionDialog d({kFull});
            QVERIFY(d.ready());
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_送审时间"))->setText(QStringLiteral("2025-2-3"));
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿人"))->setText(QStringLiteral("新审稿人"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
        }
        QCOMPARE(stored(QStringLiteral("处理情况")), QStringLiteral("在审稿件"));
        QCOMPARE(stored(QStringLiteral("审稿人")), QStringLiteral("新审稿人"));
        // 送审时间 is typed in this step, so from here on the expected value is the new one. The date
        // is checked first; after that the two later dialogs must leave it alone.
        before.insert(QStringLiteral("送审时间"), stored(QStringLiteral("送审时间")));
        QVERIFY(before.value(QStringLiteral("送审时间")).startsWith(QStringLiteral("2025-02-03")));
        {
            ConclusionDialog d({kFull});
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿结果"))->text(), QString());
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿结果"))->setText(QStringLiteral("审稿通过"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
        }
        QCOMPARE(stored(QStringLiteral("处理情况")), QStringLiteral("审结稿件"));
        {
            ScheduleDialog d({kFull});
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_安排刊期"))->setText(QStringLiteral("2025年3期"));
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
        }
        QCOMPARE(stored(QStringLiteral("处理情况")), QStringLiteral("待出刊稿件"));
        QCOMPARE(stored(QStringLiteral("安排刊期")), QStringLiteral("2025年3期"));
        // Checked once after all three moves, so a value lost in any of them is found.
        for (const QString &c : kept)
            QCOMPARE(stored(c), before.value(c));

        // A new mailing, its receiver boxes left empty.
        QVERIFY(exec_sql(db, "UPDATE [文章信息表] SET [处理情况] = '待寄刊稿件' WHERE [文章编号] = ?", {kFull}));
        {
            MailingDialog d(kFull);
            QVERIFY(d.ready());
            ui_driver::click(&d, QStringLiteral("按钮_新增"));
            // The placeholder tells the user that the manuscript has a value he may not see, while
            // the text stays empty. If the mask were the text, a save would store it as the
            // receiver.
            for (const char *name : {"编辑框_收件人", "编辑框_收件地址", "编辑框_收件电话"}) {
                auto *box = d.findChild<QLineEdit *>(QString::fromUtf8(name));
                QCOMPARE(box->text(), QString());
                QCOMPARE(box->placeholderText(), kMaskedText);
            }
            ui_driver::click(&d, QStringLiteral("按钮_保存"));
        }
        // Sets the new mailing beside the manuscript it belongs to, in one row: the first three
        // result columns are the mailing's receiver, address and telephone, the last three the
        // manuscript's own.
        Sql q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT m.[收件人], m.[收件地址], m.[收件电话], a.[收刊人], a.[寄刊地址], "
                                      "a.[联系电话] FROM [寄刊登记表] m JOIN [文章信息表] a ON a.[文章编号] = "
                                      "m.[文章编号] WHERE m.[寄刊编号] = ?"),
                       {kFull + QStringLiteral("YD02")}));
        QVERIFY(q.next());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(q.value(i).toString(), q.value(i + 3).toString());
    }

    // The main road, move by move, once as the administrator and once as a
    // user hiding every column he may hide, without 查看出手价, with the same
    // typed input, each on a pair of manuscripts (single moves take both,
    // batches the pair): the stored rows are equal after every move, the fees
    // follow their formulas, and no box of the hidden user shows a looked-up
    // price or an open amount. His payments are refused at every door.
    void main_road_stores_what_the_administrator_stores()
    {
        // A folder of this slot's own, so the two users start from the same empty tables and the
        // journal prices seeded below are the only ones.
        QTemporaryDir dir;
        QVERIFY(test_db::open(dir, "road.db", "pw"));
        const QSqlDatabase db = SharedDatabase::db();
        seed_main_road(db);
        // The prices looked up and what follows from them with the entries typed below: 330 a page
        // times 3 is 990, 120 a unit times 2 is 240, and 990 + 240 + 50 − 10 is 1270. None of them
        // may stand in a box of the hidden user.
        const QStringList prices = {QStringLiteral("330"), QStringLiteral("990"), QStringLiteral("1270"),
                                    QStringLiteral("120"), QStringLiteral("240")};
        auto sign_in_road = [this](bool hides) {
            if (!hides) {
                test_db::sign_in_admin();
                return;
            }
            // Every right he may hold but 查看出手价.
            test_db::sign_in_as(kHidesAll, kHidesAllName,
                                {test_db::kSeesAll, QStringLiteral("写手管理"), QStringLiteral("代写管理"),
                                 QStringLiteral("审稿管理"), QStringLiteral("出刊管理"), QStringLiteral("财务管理"),
                                 QStringLiteral("收稿登记")},
                                hidden_column_choices().join(QLatin1Char(',')));
        };
        auto pick_writer = [](QWidget *d, int row) {
            ui_driver::click(d, QStringLiteral("按钮_选择代写人"));
            d->findChild<QListWidget *>(QStringLiteral("选择列表框_选择代写人"))->setCurrentRow(row);
            ui_driver::click(d, QStringLiteral("按钮_确定选择"));
        };
        // QVERIFY2 returns from this lambda only, so a missing box does not end the test at once.
        // The loop over the moves asks currentTestFailed for that reason.
        auto set = [](QWidget *w, const char *name, const QString &text) {
            auto *e = w->findChild<QLineEdit *>(QString::fromUtf8(name));
            QVERIFY2(e, name);
            e->setText(text);
        };
        // A booking of 财务登记 for the pair; false when the window stayed
        // shut. What the hidden user was shown of an open amount goes to `leaks`.
        QStringList leaks;
        // Returns false without booking anything when the window is not ready, which is how a
        // refused payment shows. The list `leaks` is a variable of this slot and hides the helper
        // function of the same name.
        auto book = [&](const QStringList &pair, MoneyKind kind, bool hides) {
            RegistrationWindow w(pair, kind);
            if (!w.ready())
                return false;
            if (hides) {
                // The open amounts tell the hidden 应收款合计: masked.
                for (int row = 0; row < w.grid()->rowCount(); ++row)
                    if (QTableWidgetItem *cell = w.grid()->item(row, 5); cell && cell->text() != kMaskedText)
                        leaks << cell->text();
                if (!w.box(QStringLiteral("编辑框_收入"))->text().isEmpty())
                    leaks << w.box(QStringLiteral("编辑框_收入"))->text();
            }
            w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
            w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("路作者"));
            w.save();
            return true;
        };
        // One step of the road. The name only serves the failure text; the flag tells the step
        // whether the hidden user is signed in, for the few places where the two see different
        // boxes.
        struct Move {
            const char *name;
            std::function<void(const QStringList &pair, bool hides)> run;
        };
        QStringList entries; // each user's receipt entry, then the administrator's payment
        // The order is the order of the stages: every move starts from the state the one before it
        // stored, so a move cannot be taken out or shifted without adjusting those after it.
        const QList<Move> moves = {
            {"新稿件到下一流程", [&](const QStringList &pair,
                                     bool) { QVERIFY(move_to_next_stage(db, pair, QStringLiteral("待写稿件")).ok); }},
            {"批量代写安排",
             [&](const QStringList &pair, bool hides) {
                 BatchArrangeDialog d(pair);
                 QVERIFY(d.ready());
                 pick_writer(&d, 0);
                 // The amount is a payable: the administrator types what the
                 // writer's price gives (50 a unit, 2 units); the hidden user's
                 // is priced by the logic.
                 if (!hides)
                     set(&d, "编辑框_任务金额", QStringLiteral("100"));
                 ui_driver::click(&d, QStringLiteral("按钮_保存"));
                 QVERIFY2(d.result() == QDialog::Accepted, qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
             }},
            {"代写安排",
             [&](const QStringList &pair, bool) {
                 // The same writer as in the batch, arranged one manuscript at a time. The
                 // compared rows include the tasks, so a second arrangement that treats the two
                 // users differently is noticed.
                 for (const QString &n : pair) {
                     ArrangeDialog d(n);
                     QVERIFY(d.ready());
                     pick_writer(&d, 0);
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                     QCOMPARE(d.result(), int(QDialog::Accepted));
                 }
             }},
            {"代写安排 to another writer",
             [&](const QStringList &pair, bool hides) {
                 for (const QString &n : pair) {
                     ArrangeDialog d(n);
                     QVERIFY(d.ready());
                     if (hides)
                         QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_代写稿人"))->text(), QString());
                     // Row 1 is the writer at 80 a unit, so the fee must rise from 100 to 160.
                     // This is the figure checked after the whole road.
                     pick_writer(&d, 1);
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                     QCOMPARE(d.result(), int(QDialog::Accepted));
                 }
             }},
            {"代写完成",
             [&](const QStringList &pair, bool) {
                 for (const QString &n : pair) {
                     CompleteDialog d(n);
                     QVERIFY(d.ready());
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                 }
             }},
            {"送审",
             [&](const QStringList &pair, bool) {
                 for (const QString &n : pair) {
                     SubmissionDialog d({n});
                     QVERIFY(d.ready());
                     set(&d, "编辑框_审稿人", QStringLiteral("审稿甲"));
                     // Nothing stored: an ordinary box, for either user.
                     auto *contact = d.findChild<QLineEdit *>(QStringLiteral("编辑框_期刊联系人"));
                     QVERIFY(contact && !contact->isReadOnly() && contact->text().isEmpty());
                     contact->setText(QStringLiteral("联系甲"));
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                 }
             }},
            {"审结",
             [&](const QStringList &pair, bool) {
                 for (const QString &n : pair) {
                     ConclusionDialog d({n});
                     set(&d, "编辑框_审稿结果", QStringLiteral("审稿通过"));
                     d.findChild<QPlainTextEdit *>(QStringLiteral("编辑框_审稿意见"))
                         ->setPlainText(QStringLiteral("可用"));
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                 }
             }},
            {"刊期排版",
             [&](const QStringList &pair, bool) {
                 for (const QString &n : pair) {
                     ScheduleDialog d({n});
                     set(&d, "编辑框_安排刊期", QStringLiteral("2025年5期"));
                     set(&d, "编辑框_安排页码", QStringLiteral("12-13"));
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                 }
             }},
            {"出刊",
             [&](const QStringList &pair, bool) {
                 // Only the first manuscript of the pair moves here, and the second in the batch
                 // move that follows. The comparison after each still holds, because it sets the
                 // first of one user against the first of the other.
                 PublicationDialog d({pair.at(0)});
                 ui_driver::click(&d, QStringLiteral("按钮_保存"));
             }},
            {"批量出刊",
             [&](const QStringList &pair, bool) {
                 BatchPublicationDialog d({pair.at(1)});
                 ui_driver::click(&d, QStringLiteral("按钮_保存"));
             }},
            {"寄刊",
             [&](const QStringList &pair, bool) {
                 for (const QString &n : pair) {
                     MailingDialog d(n);
                     QVERIFY(d.ready());
                     ui_driver::click(&d, QStringLiteral("按钮_新增"));
                     set(&d, "编辑框_收件人", QStringLiteral("路作者"));
                     set(&d, "编辑框_收件地址", QStringLiteral("北京海淀路1号"));
                     set(&d, "编辑框_收件电话", QStringLiteral("13800000001"));
                     ui_driver::click(&d, QStringLiteral("按钮_保存"));
                     // A mailing still being edited after the save was refused, and the messages
                     // added to the failure tell why.
                     QVERIFY2(!d.editing(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
                 }
             }},
            {"财务登记 receipt",
             [&](const QStringList &pair, bool hides) {
                 QVERIFY(book(pair, MoneyKind::Receipt, hides));
                 QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('|'))));
                 QVERIFY2(Dialogs::shown_texts().value(0).startsWith(QStringLiteral("账务信息保存成功！")),
                          qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
                 // The entry number is what follows the full-width colon in the message. The moves
                 // run for the administrator first, so his receipt is at index 0 and the hidden
                 // user's at index 1.
                 entries << Dialogs::shown_texts().value(0).section(QStringLiteral("："), 1);
             }},
            {"删除账目 of the receipt",
             [&](const QStringList &, bool hides) {
                 const QString entry = entries.at(hides ? 1 : 0);
                 const EntryDeletePlan plan = plan_entry_delete(db, entry);
                 QVERIFY2(plan.ok, qPrintable(plan.message));
                 // Each user deletes his own receipt, and the rows must again be equal afterwards.
                 // The move after this one books it anew, because the later checks need a booked
                 // receipt.
                 QVERIFY(delete_ledger_entry(db, entry, &plan.seen).ok);
             }},
            {"财务登记 receipt again",
             [&](const QStringList &pair, bool hides) { QVERIFY(book(pair, MoneyKind::Receipt, hides)); }},
        };

        // 新稿登记 with a journal and a fee category picked, twice each.
        QStringList numbers; // the administrator's pair, then the hidden user's
        QStringList copies;  // 复制新增 of each user's second
        // The administrator registers first, twice, then the hidden user, twice. The list of
        // numbers is split by this order further down. All typed entries are the same for both.
        for (const bool hides : {false, true}) {
            sign_in_road(hides);
            for (int twice = 0; twice < 2; ++twice) {
                ArticleRegistrationWindow w;
                set(&w, "编辑框_作者", QStringLiteral("路作者"));
                set(&w, "编辑框_文章标题", QStringLiteral("路标题"));
                set(&w, "编辑框_版费计价数量", QStringLiteral("3"));
                set(&w, "编辑框_代写计价数量", QStringLiteral("2"));
                set(&w, "编辑框_其他应收费", QStringLiteral("50"));
                set(&w, "编辑框_优惠金额", QStringLiteral("10"));
                auto *journal = w.findChild<QLineEdit *>(QStringLiteral("编辑框_发表刊物"));
                journal->setText(QStringLiteral("路刊"));
                // Setting the text from code does not move the focus, so the event that a user
                // causes by leaving the box is sent by hand. The unit price of 330 is never typed
                // in this test and has to come from the journal named here.
                QFocusEvent out(QEvent::FocusOut);
                QCoreApplication::sendEvent(journal, &out);
                auto *category = w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"));
                // Only the customers' category is offered for the charge; the two for writers are
                // in the same table and must not be in this list.
                QCOMPARE(category->count(), 1);
                category->setCurrentIndex(0);
                // Qt emits activated only when a user picks an entry, not when the index is set
                // from code, so it is emitted by hand.
                emit category->activated(0);
                // Holds for both users: hiding columns must not lock any box of a new registration
                // beyond the three that are read-only for everybody.
                for (QLineEdit *e : w.findChildren<QLineEdit *>()) {
                    QVERIFY2(!e->isReadOnly() || e->objectName() == QStringLiteral("编辑框_文章编号")
                                 || e->objectName() == QStringLiteral("编辑框_代写计价类别")
                                 || e->objectName() == QStringLiteral("编辑框_拟传文稿"),
                             qPrintable(e->objectName()));
                    if (hides)
                        QVERIFY2(!prices.contains(e->text()),
                                 qPrintable(e->objectName() + QLatin1Char('=') + e->text()));
                }
                if (hides)
                    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_版费单价"))->placeholderText(),
                             kMaskedText);
                Dialogs::clear_shown();
                ui_driver::click(&w, QStringLiteral("按钮_保存"));
                QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
                numbers << w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章编号"))->text();
                // The first registration of each user stays as saved; the second is also corrected
                // and copied. The two of a pair therefore differ in 文章备注, which does no harm, as
                // rows are compared between the users and not within a pair.
                if (twice == 0)
                    continue;
                // 修改 corrects his own row: his boxes keep what he typed, the
                // looked-up prices stay held, and a remark he types is stored.
                ui_driver::click(&w, QStringLiteral("按钮_修改"));
                for (QLineEdit *e : w.findChildren<QLineEdit *>()) {
                    QVERIFY2(e->text() != kMaskedText && (!hides || !prices.contains(e->text())),
                             qPrintable(e->objectName() + QLatin1Char('=') + e->text()));
                }
                QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者"))->text(), QStringLiteral("路作者"));
                auto *remark = w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章备注"));
                QVERIFY(!remark->isReadOnly() && remark->isEnabled());
                remark->setText(QStringLiteral("路备注"));
                ui_driver::click(&w, QStringLiteral("按钮_保存"));
                QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
                QCOMPARE(road_text(db, numbers.last(), "文章备注"), QStringLiteral("路备注"));
                // Read from the table, since the hidden user's box shows no price. A save that
                // took the empty box for the price would have stored 0 here.
                QCOMPARE(road_text(db, numbers.last(), "版费单价").toDouble(), 330.0);
                for (QLineEdit *e : w.findChildren<QLineEdit *>())
                    QVERIFY2(e->text() != kMaskedText && (!hides || !prices.contains(e->text())),
                             qPrintable(e->objectName() + QLatin1Char('=') + e->text()));
                // 复制新增 keeps every entry, the held prices too; the copy
                // names no document of its own.
                ui_driver::click(&w, QStringLiteral("按钮_复制新增"));
                QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->text(), QString());
                ui_driver::click(&w, QStringLiteral("按钮_保存"));
                QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
                const QString copy = w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章编号"))->text();
                QVERIFY(copy != numbers.last());
                // Equal in all but the columns that road_row leaves out, the number and the
                // document's name among them. The copy therefore has the corrected remark too.
                QCOMPARE(road_row(db, copy), road_row(db, numbers.last()));
                QCOMPARE(road_text(db, copy, "代写单价").toDouble(), 120.0);
                // Two dashes in a row would mean that one part of the name was empty, such as a
                // journal or an author that the user cannot see.
                QVERIFY(!stored_document_name(db, copy).contains(QStringLiteral("--")));
                QVERIFY(stored_document_name(db, copy).startsWith(copy + QStringLiteral("-路刊-路作者-")));
                copies << copy;
            }
        }
        // Four registrations must have four numbers; otherwise two of the rows compared below
        // would be one and the same.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 4);
        QCOMPARE(road_row(db, copies.at(0)), road_row(db, copies.at(1)));
        // Index 0 is the administrator's pair and index 1 the hidden user's, everywhere below.
        const QList<QStringList> pairs = {numbers.mid(0, 2), numbers.mid(2, 2)};
        // `right`: columns the administrator's right alone may change.
        auto compare = [&](const QString &after, const QStringList &right = {}) {
            for (int i = 0; i < 2; ++i) {
                const QMap<QString, QString> admin = road_row(db, pairs.at(0).at(i));
                const QMap<QString, QString> hidden = road_row(db, pairs.at(1).at(i));
                QStringList differ;
                // Walks the administrator's columns only. What the hidden user's row has in
                // addition, such as one more task, is caught by comparing the sizes afterwards.
                for (auto it = admin.cbegin(); it != admin.cend(); ++it)
                    if (hidden.value(it.key()) != it.value() && !right.contains(it.key()))
                        differ << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" / ")
                                      + hidden.value(it.key());
                if (hidden.size() != admin.size())
                    differ << QStringLiteral("columns %1 / %2").arg(admin.size()).arg(hidden.size());
                QVERIFY2(differ.isEmpty(), qPrintable(after + QLatin1Char('\n') + differ.join(QLatin1Char('\n'))));
            }
        };
        compare(QStringLiteral("新稿登记"));
        // The fees as their formulas give them from the stored parts.
        for (const QString &n : numbers) {
            const QMap<QString, QString> r = road_row(db, n);
            // With the entries typed above the parts are 3 × 330 = 990 and 2 × 120 = 240, and the
            // total due 990 + 240 + 50 − 10 = 1270. They are worked out from the stored row, so
            // the check follows if the typed entries change.
            auto num = [&](const char *c) { return r.value(QString::fromUtf8(c)).toDouble(); };
            QCOMPARE(num("版费单价"), 330.0);
            QVERIFY(money_is_zero(num("版费合计") - num("版费计价数量") * num("版费单价")));
            QCOMPARE(num("代写单价"), 120.0);
            QVERIFY(money_is_zero(num("代写费合计") - num("代写计价数量") * num("代写单价")));
            QVERIFY(money_is_zero(num("应收款合计")
                                  - (num("版费合计") + num("代写费合计") + num("其他应收费") - num("优惠金额"))));
        }

        for (const Move &m : moves) {
            for (int i = 0; i < 2; ++i) {
                sign_in_road(i == 1);
                // Cleared for each run because the receipt move takes its entry number from the
                // first message shown.
                Dialogs::clear_shown();
                m.run(pairs.at(i), i == 1);
                // A failed check inside a move leaves only its lambda. Stopping here keeps the
                // later moves from failing on a state that was never reached, and compare is asked
                // in the same way.
                if (QTest::currentTestFailed())
                    return;
            }
            compare(QString::fromUtf8(m.name));
            if (QTest::currentTestFailed())
                return;
        }
        for (const QString &n : numbers) {
            // Re-arranged to the writer at 80 a unit: the fee follows him.
            QCOMPARE(road_text(db, n, "应交代写费").toDouble(), 160.0);
            QCOMPARE(road_text(db, n, "处理情况"), QStringLiteral("已寄刊稿件"));
            // The mailing stores what was typed, for either user.
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT [收件人], [收件地址], [收件电话] FROM [寄刊登记表] WHERE [文章编号] = ?"));
            q.addBindValue(n);
            QVERIFY(q.exec() && q.next());
            QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(),
                     QStringLiteral("路作者北京海淀路1号13800000001"));
            // Exactly one mailing for each manuscript.
            QVERIFY(!q.next());
            QVERIFY(!road_text(db, n, "出刊时间").isEmpty());
            QVERIFY(!road_text(db, n, "代写完成时间").isEmpty());
            QCOMPARE(road_text(db, n, "审稿意见"), QStringLiteral("可用"));
            QCOMPARE(road_text(db, n, "期刊联系人"), QStringLiteral("联系甲"));
            // The receipt booked the open amount.
            QCOMPARE(road_text(db, n, "实收款合计").toDouble(), road_text(db, n, "应收款合计").toDouble());
        }

        // 修改账目 from the ledger desk on each user's receipt: the editor takes
        // the side from the stored entry, never from a masked cell; 摘要
        // changes, the amounts stay.
        for (const bool hides : {false, true}) {
            sign_in_road(hides);
            const QString article = pairs.at(hides ? 1 : 0).at(0);
            // The receipt is looked up through its detail, so this is the one booked again after
            // the delete. Both manuscripts of the pair are in the same entry, so the first is
            // enough to find it.
            const QString entry = query_scalar(db,
                                               QStringLiteral("SELECT [总账编号] FROM [文稿财务明细表] "
                                                              "WHERE [文章编号] = ? AND [收入] > 0"),
                                               {article})
                                      .toString();
            QVERIFY(!entry.isEmpty());
            const LedgerEntry before = *load_entry(db, entry);
            QVERIFY(before.income > 0);
            LedgerDesk desk;
            QVERIFY(desk.ready());
            int row = -1;
            // The row is found by the key of the model and not by the text of a cell, which may be
            // masked for the hidden user.
            for (int r = 0; r < desk.entry_model()->data_row_count(); ++r)
                if (desk.entry_model()->key_at(r) == entry)
                    row = r;
            QVERIFY(row >= 0);
            desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(row, 1));
            Dialogs::clear_shown();
            ui_driver::click(&desk, QStringLiteral("按钮_修改总账"));
            QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            QCOMPARE(desk.open_editors().size(), 1);
            EntryEditorWindow *editor = desk.open_editors().first();
            editor->box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("改过的摘要"));
            editor->save();
            const QString said = Dialogs::shown_texts().join(QLatin1Char('|'));
            // The first message would mean that the editor took the receipt for a payment, the
            // second that it read its amount as not above 0. Either could come from taking a
            // masked cell for the value.
            QVERIFY2(!said.contains(kNoPaymentRight) && !said.contains(QStringLiteral("应当大于0")), qPrintable(said));
            const LedgerEntry after = *load_entry(db, entry);
            QCOMPARE(after.summary, QStringLiteral("改过的摘要"));
            QCOMPARE(after.income, before.income);
            QCOMPARE(after.expense, 0.0);
        }
        {
            const QStringList breaches = finance_fixture::ledger_breaches();
            QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join(QLatin1Char('\n'))));
        }
        // The statement of the hidden user's manuscript lists every detail,
        // no hidden figure in sight.
        {
            sign_in_road(true);
            const QString article = pairs.at(1).at(0);
            StatementWindow st(article);
            QVERIFY(st.ready());
            // Hiding works on the cells and not on the rows: every booked detail must still have
            // its line, or the user would miss a booking without knowing it.
            const int details =
                query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文稿财务明细表] WHERE [文章编号] = ?"),
                             {article})
                    .toInt();
            QVERIFY(details > 0);
            QCOMPARE(st.model()->data_row_count(), details);
            QStringList figures;
            // A total of 0 is left out, because its text would be found in many others. The check
            // below makes sure that at least one figure remains to be searched for.
            for (const char *c : {"实收款合计", "应收款合计", "应交款合计"})
                if (const double v = road_text(db, article, c).toDouble(); v > 0)
                    figures << money_text(v);
            QVERIFY(!figures.isEmpty());
            // Gathers the boxes, the labels and every cell of the model, including rows that are
            // not scrolled into view. A figure counts as shown even if it is only part of a longer
            // text.
            QStringList shown;
            for (QLineEdit *e : st.findChildren<QLineEdit *>())
                shown << e->text();
            for (QLabel *l : st.findChildren<QLabel *>())
                shown << l->text();
            for (int r = 0; r < st.model()->rowCount(); ++r)
                for (int c = 0; c < st.model()->columnCount(); ++c)
                    shown << st.model()->data(st.model()->index(r, c)).toString();
            for (const QString &t : shown)
                for (const QString &f : figures)
                    QVERIFY2(!t.contains(f), qPrintable(t + QStringLiteral(" shows ") + f));
        }

        // A payment: the administrator books it; the hidden user is refused
        // at every door, the delete included, and his rows stay as they were.
        const QStringList paid = {QStringLiteral("实交代写费"), QStringLiteral("财务支出状态"),
                                  QStringLiteral("支出合计"), QStringLiteral("文章利润")};
        sign_in_road(false);
        Dialogs::clear_shown();
        QVERIFY(book(pairs.at(0), MoneyKind::WritingFee, false));
        // The entry number is needed twice: for the hidden user's attempt to delete it, and for
        // the administrator's own delete at the end.
        const QString payment = Dialogs::shown_texts().value(0).section(QStringLiteral("："), 1);
        QCOMPARE(road_text(db, pairs.at(0).at(0), "实交代写费").toDouble(), 160.0);
        sign_in_road(true);
        Dialogs::clear_shown();
        // The window must not become ready at all, so nothing is typed or saved, and the refusal
        // must be the only message.
        QVERIFY(!book(pairs.at(1), MoneyKind::WritingFee, true));
        QCOMPARE(Dialogs::shown_texts(), QStringList{kNoPaymentRight});
        // The hidden user is given the real number of the administrator's payment. The plan itself
        // must refuse, since this call passes through no window that could have stopped him
        // earlier.
        const EntryDeletePlan refused = plan_entry_delete(db, payment);
        QVERIFY(!refused.ok && refused.refusal);
        QCOMPARE(refused.message, kNoPaymentDeleteRight);
        const DetailDeletePlan detail = plan_detail_delete(db, payment + QStringLiteral("MX001"));
        QVERIFY(!detail.ok && detail.refusal);
        QCOMPARE(detail.message, kNoPaymentDeleteRight);
        QCOMPARE(road_text(db, pairs.at(0).at(0), "实交代写费").toDouble(), 160.0);
        QCOMPARE(road_text(db, pairs.at(1).at(0), "实交代写费").toDouble(), 0.0);
        compare(QStringLiteral("财务登记 payment"), paid);
        // Deleted by the administrator, both roads are alike again.
        sign_in_road(false);
        const EntryDeletePlan plan = plan_entry_delete(db, payment);
        QVERIFY2(plan.ok, qPrintable(plan.message));
        QVERIFY(delete_ledger_entry(db, payment, &plan.seen).ok);
        // No permitted difference this time: the four payment columns of the administrator's pair
        // must have gone back to what the unpaid pair holds.
        compare(QStringLiteral("删除账目 of the payment"));

        // The record editor's category pick with 代写单价 hidden: the price
        // comes from the category, never from the box, and the total follows.
        exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                     "VALUES ('DXF0010', '客户精写', '客户', 200, '千字符', 4)");
        // Its sort number of 0 puts it ahead of DXF0009, the category stored in the manuscript. A
        // picker that simply showed its first entry would now be noticed.
        exec_sql(db, "INSERT INTO [代写计费类别表] ([编号], [写费类名], [对象类别], [单价], [计价单位], [排序号]) "
                     "VALUES ('DXF0008', '客户首列', '客户', 90, '千字符', 0)");
        // The picker names the stored category, not the first of its list,
        // and none for a user who hides it.
        sign_in_road(true);
        {
            ArticleEditorWindow w(nullptr, pairs.at(1).at(0));
            QVERIFY(w.ready());
            QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"))->currentIndex(), -1);
        }
        // Hides the price and the totals but not the category itself, so this user can see and
        // pick a category while its price stays masked.
        test_db::sign_in_as(kHidesAll, kHidesAllName, {test_db::kSeesAll, QStringLiteral("收稿登记")},
                            QStringLiteral("[代写单价],[代写费合计],[应收款合计]"));
        {
            ArticleEditorWindow w(nullptr, pairs.at(1).at(0));
            QVERIFY(w.ready());
            auto *category = w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"));
            QVERIFY2(category->currentText().startsWith(QStringLiteral("DXF0009*")),
                     qPrintable(category->currentText()));
            // Unlocks the editor; the pick below has to come after it to count as a change.
            w.press_modify();
            // The entries begin with the category's number followed by an asterisk, so the number
            // is enough to find one.
            const int at = category->findText(QStringLiteral("DXF0010"), Qt::MatchStartsWith);
            QVERIFY(at >= 0);
            category->setCurrentIndex(at);
            emit category->activated(at);
            // All three must still show the mask after the pick, although the price has just been
            // looked up and both totals depend on it.
            for (const char *box : {"编辑框_代写单价", "编辑框_代写费合计", "编辑框_应收款合计"}) {
                const QString shown = w.findChild<QLineEdit *>(QString::fromUtf8(box))->text();
                QVERIFY2(shown == kMaskedText, qPrintable(QString::fromUtf8(box) + QLatin1Char('=') + shown));
            }
            w.press_save();
            QVERIFY2(w.last_save().ok, qPrintable(w.last_save().message));
        }
        const QMap<QString, QString> r = road_row(db, pairs.at(1).at(0));
        auto num = [&](const char *c) { return r.value(QString::fromUtf8(c)).toDouble(); };
        QCOMPARE(r.value(QStringLiteral("代写计费类别")), QStringLiteral("DXF0010"));
        // The new category's price times the 2 units gives 400. A save that had read the masked
        // box could not have arrived at either figure.
        QCOMPARE(num("代写单价"), 200.0);
        QCOMPARE(num("代写费合计"), 400.0);
        QVERIFY(money_is_zero(num("应收款合计")
                              - (num("版费合计") + num("代写费合计") + num("其他应收费") - num("优惠金额"))));
        // A mask is painted, never stored.
        const QStringList masks = stored_masks(db);
        QVERIFY2(masks.isEmpty(), qPrintable(masks.join(QLatin1Char('\n'))));
        // Closed while the temporary folder still exists; the folder and the file in it go when
        // this slot returns.
        SharedDatabase::close();
    }

    // 新稿登记's 修改 by a user hiding 作者姓名 corrects his own row: the
    // document gets a real name on the server and in 文档名称, never the
    // mask; 复制新增 keeps the author and names no document of the copy.
    void registration_modify_keeps_the_document_named()
    {
        // The document check needs a real FTP server, which the fixture runs in Python. Where the
        // module is not installed the slot is skipped and not failed.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        QTemporaryDir dir;
        QVERIFY(test_db::open(dir, "documents.db", "pw"));
        const QSqlDatabase db = SharedDatabase::db();
        // Only the author is hidden, because his name is the part of the document's name that this
        // test is about; the title stays visible and is the one thing corrected.
        test_db::sign_in_as(kHidesAll, kHidesAllName, {test_db::kSeesAll, QStringLiteral("收稿登记")},
                            QStringLiteral("[作者姓名]"));
        ftp_fixture::FtpServer server;
        QVERIFY(ftp_fixture::start_for_program(server, python, dir.path(), QStringLiteral("utf8")));
        // Emptied and made anew, so that the lists of files further down contain nothing but what
        // this test sends.
        QVERIFY(QDir(server.root).removeRecursively() && QDir().mkpath(server.root));
        const QString local = dir.filePath(QStringLiteral("稿.doc"));
        QVERIFY(ftp_fixture::write_file(local, ftp_fixture::random_bytes(4000)));
        auto box = [](QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QString::fromUtf8(name)); };
        auto said = [] { return Dialogs::shown_texts().join(QLatin1Char('|')).toUtf8(); };

        ArticleRegistrationWindow w;
        box(&w, "编辑框_作者")->setText(QStringLiteral("路作者"));
        box(&w, "编辑框_文章标题")->setText(QStringLiteral("路标题"));
        box(&w, "编辑框_拟传文稿")->setText(local);
        Dialogs::clear_shown();
        // The upload comes before the first save. The save then has to store a document name that
        // agrees with the number shown in the window.
        w.upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kUploadDone});
        Dialogs::clear_shown();
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QVERIFY2(Dialogs::shown_texts().isEmpty(), said().constData());
        const QString number = box(&w, "编辑框_文章编号")->text();
        // No journal was entered, so the name has just the number, the author and the title. The
        // author is the name that was typed, although the column is hidden from this user.
        QCOMPARE(stored_document_name(db, number), number + QStringLiteral("-路作者-路标题"));

        // 修改: only the title is corrected.
        ui_driver::click(&w, QStringLiteral("按钮_修改"));
        QCOMPARE(box(&w, "编辑框_作者")->text(), QStringLiteral("路作者"));
        QVERIFY(!box(&w, "编辑框_作者")->isReadOnly());
        box(&w, "编辑框_文章标题")->setText(QStringLiteral("新标题"));
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QVERIFY2(Dialogs::shown_texts().isEmpty(), said().constData());
        const QString renamed = number + QStringLiteral("-路作者-新标题");
        QCOMPARE(stored_document_name(db, number), renamed);
        QCOMPARE(road_text(db, number, "作者姓名"), QStringLiteral("路作者"));
        // Exactly one file, under the new name: the correction renames the document on the server
        // and leaves no copy under the old title.
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{renamed + QStringLiteral(".doc")});
        QCOMPARE(box(&w, "编辑框_文档名称")->text(), renamed);

        // 复制新增: every entry kept, no document, nothing chosen to upload.
        ui_driver::click(&w, QStringLiteral("按钮_复制新增"));
        // If the chosen file or the progress stayed from the first registration, the copy would
        // look as if it had a document of its own.
        QCOMPARE(box(&w, "编辑框_拟传文稿")->text(), QString());
        QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("进度条"))->value(), 0);
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QVERIFY2(Dialogs::shown_texts().isEmpty(), said().constData());
        const QString copy = box(&w, "编辑框_文章编号")->text();
        QVERIFY(copy != number);
        QCOMPARE(road_text(db, copy, "作者姓名"), QStringLiteral("路作者"));
        QCOMPARE(road_text(db, copy, "文章标题"), QStringLiteral("新标题"));
        // The copy gets a name made from its own number, but the empty 后缀名 checked next shows that
        // no file belongs to it, and the server still holds the one document of the original.
        QCOMPARE(stored_document_name(db, copy), copy + QStringLiteral("-路作者-新标题"));
        QCOMPARE(query_scalar(db, QStringLiteral("SELECT [后缀名] FROM [文章信息表] WHERE [文章编号] = ?"), {copy})
                     .toString(),
                 QString());
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{renamed + QStringLiteral(".doc")});
        const QStringList masks = stored_masks(db);
        QVERIFY2(masks.isEmpty(), qPrintable(masks.join(QLatin1Char('\n'))));
        SharedDatabase::close();
    }
};

// The QApplication is built before the test object, since widgets cannot exist without it. qExec
// runs the slots and gives 0 when none has failed, which becomes the exit code of the program.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMasking test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_masking.moc"
