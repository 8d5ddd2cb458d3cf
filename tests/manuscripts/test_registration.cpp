// Registration of new manuscripts: numbers, the save on a real SQLite file
// (insert and modify, a number taken meanwhile, statuses, receiver, fee
// totals, commission, one transaction), the author look-up and the province
// lists; then the form driven offscreen by objectName, with an upload to a
// real FTP server.

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/settings.h"
#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/manuscripts_register.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/registration.h"
#include "manuscripts/registration_window.h"
#include "tests/common/ui_driver.h"
#include "tests/desk/test_list_fixture.h"
#include "tests/manuscripts/ftp_server_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace manudesk;

namespace {

using test_db::db;

// Gives the part of an article number that stands before its four digit counter. For a day in July
// 2031 it is WG203107, so the first number of that month reads WG2031070001. With no argument the
// day is today, taken anew at each call.
QString prefix(const QDate &day = QDate::currentDate())
{
    return key_formats::article().stem(day);
}

// Builds a stem for the month before the current one. addMonths(-1) shortens the day where the
// earlier month is shorter, so the 31st of March gives the last day of February and not a day in
// March. The result therefore differs from prefix() on every day of the year.
QString earlier_prefix()
{
    return prefix(QDate::currentDate().addMonths(-1));
}

// Puts a bare row into the table, with a number and the status 新稿件 and nothing else. Tests use it
// both to prepare existing numbers and to play another client that takes a proposed number before
// the save. The result of the insert is returned, so callers wrap it in QVERIFY.
bool insert_number(const QString &number)
{
    return exec_sql(db(), QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[处理情况]) VALUES (?,?)"),
                    {number, QStringLiteral("新稿件")});
}

// Reads one field of one stored manuscript directly from the database, past the code under test. A
// column name cannot be bound as a parameter, so it is quoted and joined into the statement, while
// the number is bound. The QVariant is returned unconverted so that a test can tell a null from a
// stored 0 or empty text.
QVariant column(const QString &number, const QString &name)
{
    return query_scalar(db(),
                        QStringLiteral("SELECT ") + quote_identifier(name)
                            + QStringLiteral(" FROM [文章信息表] WHERE [文章编号] = ?"),
                        {number});
}

// Counts all manuscripts. init() empties the table, so the count equals what the running test has
// inserted, and it shows whether a save inserted a row, updated one or wrote nothing.
int article_count()
{
    return query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt();
}

// A filled-in form: fees as the form's formulas leave them.
RegistrationEntry sample_entry()
{
    // The entry is keyed by database column, but the fee formulas work on control names. The
    // numbers are therefore computed first in a separate table of boxes and carried over to
    // columns at the end. The totals come to 3 x 200 = 600 for 版费合计, 2 x 250 = 500 for 代写费合计 and
    // 600 + 500 + 50 - 100 = 1050 for 应收款合计.
    RegistrationEntry e;
    e.values = {
        {QStringLiteral("作者姓名"), QStringLiteral("张作者")},
        {QStringLiteral("推荐人"), QString()},
        {QStringLiteral("文章标题"), QStringLiteral("论稻作")},
        {QStringLiteral("合作类型"), QStringLiteral("代写代发")},
        {QStringLiteral("所属省份"), QStringLiteral("北京")},
        {QStringLiteral("发表刊物"), QStringLiteral("农业学刊")},
        {QStringLiteral("版费计价单位"), QStringLiteral("版")},
        {QStringLiteral("代写计费类别"), QStringLiteral("DXF0001")},
        {QStringLiteral("文章备注"), QStringLiteral("It's \"quoted\"; DROP TABLE x")},
    };
    // Quantities, other charges and discount go in before any price, so that each run of the
    // formulas below finds its factors present.
    QHash<QString, QString> boxes = {
        {QStringLiteral("编辑框_版费计价数量"), QStringLiteral("3")},
        {QStringLiteral("编辑框_代写计价数量"), QStringLiteral("2")},
        {QStringLiteral("编辑框_其他应收费"), QStringLiteral("50")},
        {QStringLiteral("编辑框_优惠金额"), QStringLiteral("100")},
    };
    // A price is entered and the formulas are run with the name of the box that changed, as if the
    // user had typed it. The second price follows the same way, and after it the grand total
    // covers both fees.
    boxes.insert(QStringLiteral("编辑框_版费单价"), QStringLiteral("200"));
    apply_fee_formulas(kRegistrationForm, QStringLiteral("编辑框_版费单价"), boxes);
    boxes.insert(QStringLiteral("编辑框_代写单价"), QStringLiteral("250"));
    apply_fee_formulas(kRegistrationForm, QStringLiteral("编辑框_代写单价"), boxes);
    // Translates control names into column names through the form's own field list. A field
    // without an entry in boxes gets no value here; 总字符数 is such a case, and saves_new_manuscripts
    // relies on it to see what is stored for an empty number.
    for (const RegistrationField &f : registration_fields()) {
        if (boxes.contains(f.control))
            e.values.insert(f.column, boxes.value(f.control));
    }
    // The extension is held without its dot, in the form the 后缀名 column stores it.
    e.extension = QStringLiteral("docx");
    return e;
}

// Finds an input of the form by objectName. The names are Chinese string literals in UTF-8, hence
// the explicit conversion. form_computes_saves_and_locks declares a local lambda of the same name,
// which hides this helper there.
QLineEdit *box(QWidget *w, const char *name)
{
    return ui_driver::child<QLineEdit>(w, QString::fromUtf8(name));
}

QPushButton *button(QWidget *w, const char *name)
{
    return ui_driver::child<QPushButton>(w, QString::fromUtf8(name));
}

// Types the two entries a fresh form lacks for a valid save, since it opens with a proposed number
// and a cooperation type already set. Setting the texts also makes the form compose its document
// name from number, author and title.
void fill_form(QWidget *w, const QString &author, const QString &title)
{
    box(w, "编辑框_作者")->setText(author);
    box(w, "编辑框_文章标题")->setText(title);
}

// Makes a commission rule for save_registration. An empty method stands for no commission, and
// percent matters to 比例提成 alone: the 差价提成 tests leave it at 0 and still get their amount.
CommissionRule rule(const QString &method, double percent = 0)
{
    CommissionRule r;
    r.提成方式 = method;
    r.提成百分比 = percent;
    return r;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each of its rows. All tests share one database and one temporary directory, which is
// deleted together with this object. A test that changes anything init() does not reset has to put
// it back itself.
class TestRegistration : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Runs once before the tests and sets up what they all read: the database, one journal and one
    // ghost-writing category. init() leaves these two rows alone, so their prices stay valid from
    // test to test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(list_fixture::open_database(dir_));
        // In test mode the dialogs don't wait for a user. Their texts are collected for
        // shown_texts(), and questions and file choices are answered from what a test has queued.
        // Without it the first message box would block the run.
        Dialogs::set_test_mode(true);
        // The journal costs 300 for authors and 200 for agents. The gap matters to the commission
        // tests: 差价提成 subtracts the agent price, and with the author price the results would
        // differ.
        QVERIFY(exec_sql(db(),
                         QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[本级对作者价],"
                                        "[本级对代理价]) VALUES (?,?,?,?)"),
                         {QStringLiteral("QK0001"), QStringLiteral("农业学刊"), 300.0, 200.0}));
        // The single category, at 250 per 千字符. The form test expects exactly one entry in its list
        // and picks it by index 0, so a second category here would break that test.
        QVERIFY(exec_sql(db(),
                         QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[对象类别],[单价],"
                                        "[计价单位],[排序号]) VALUES (?,?,?,?,?,?)"),
                         {QStringLiteral("DXF0001"), QStringLiteral("普通稿"), QStringLiteral("客户"), 250.0,
                          QStringLiteral("千字符"), 1}));
    }
    // Runs before each test function and again before each data row. Manuscripts and authors are
    // emptied so that numbering starts at 0001, the administrator is signed in again after tests
    // that signed in someone else, and texts shown earlier are forgotten.
    void init()
    {
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [作者信息表]")));
        list_fixture::sign_in_admin();
        Dialogs::clear_shown();
    }

    // Each row gives the numbers already stored and the number to be proposed next. A new month
    // starts at 0001 whatever an earlier month reached. In the last two rows the greatest number
    // is inserted first, so a proposal made from the latest row would be found out.
    void proposes_numbers_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("empty table") << QStringList{} << prefix() + QStringLiteral("0001");
        QTest::newRow("earlier month") << QStringList{earlier_prefix() + QStringLiteral("0042")}
                                       << prefix() + QStringLiteral("0001");
        QTest::newRow("0009 -> 0010") << QStringList{prefix() + QStringLiteral("0009"),
                                                     prefix() + QStringLiteral("0002")}
                                      << prefix() + QStringLiteral("0010");
        // The greatest by number, not by text.
        QTest::newRow("numeric order") << QStringList{prefix() + QStringLiteral("0100"),
                                                      prefix() + QStringLiteral("0099")}
                                       << prefix() + QStringLiteral("0101");
    }
    // Fills the table with the row's numbers and compares the key of the proposal. The proposal is
    // a suggestion and reserves nothing, which is why the save tests let another client take it.
    void proposes_numbers()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, proposal);
        for (const QString &n : existing)
            QVERIFY(insert_number(n));
        QCOMPARE(propose_article_number(db()).key, proposal);
    }

    // Pairs the number a form shows with the number its copy should get. A number of the current
    // month is counted up by one; one of an earlier month, or none at all, gives the first number
    // of the current month.
    void copies_numbers_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("copy");
        QTest::newRow("current month") << prefix() + QStringLiteral("0010") << prefix() + QStringLiteral("0011");
        QTest::newRow("earlier month") << earlier_prefix() + QStringLiteral("0010")
                                       << prefix() + QStringLiteral("0001");
        QTest::newRow("empty") << QString() << prefix() + QStringLiteral("0001");
    }
    // The table is empty here and 0010 still leads to 0011, so the count goes on from the number
    // shown and not from the stored rows. A clash with a stored number is left to the save, which
    // moves on to a free one.
    void copies_numbers()
    {
        QFETCH(QString, shown);
        QFETCH(QString, copy);
        QCOMPARE(copied_article_number(shown), copy);
    }

    // Number, journal, author and title are joined by hyphens. An empty journal drops out together
    // with its hyphen, so the name has three parts and no double hyphen.
    void document_names()
    {
        QCOMPARE(document_name(QStringLiteral("WG2024030001"), QString(), QStringLiteral("张三"), QStringLiteral("题")),
                 QStringLiteral("WG2024030001-张三-题"));
        QCOMPARE(document_name(QStringLiteral("WG2024030001"), QStringLiteral("刊"), QStringLiteral("张三"),
                               QStringLiteral("题")),
                 QStringLiteral("WG2024030001-刊-张三-题"));
    }

    // One row for each entry a save insists on. The row without a title also lacks the cooperation
    // type and still expects kRequired, which fixes the order of the checks: number, author and
    // title first, the cooperation type after them.
    void refuses_missing_fields_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cooperation");
        QTest::addColumn<QString>("message");
        const QString n = prefix() + QStringLiteral("0001");
        QTest::newRow("no number") << QString() << "a"
                                   << "t"
                                   << "代写" << registration_texts::kRequired;
        QTest::newRow("no author") << n << ""
                                   << "t"
                                   << "代写" << registration_texts::kRequired;
        QTest::newRow("no title") << n << "a"
                                  << ""
                                  << "" << registration_texts::kRequired;
        QTest::newRow("no cooperation") << n << "a"
                                        << "t"
                                        << "" << registration_texts::kChooseCooperation;
    }
    // A refused save has to leave the table empty and return the message that fits. Both are
    // checked, because a message alone would not show that the refusal came before the insert.
    void refuses_missing_fields()
    {
        QFETCH(QString, number);
        QFETCH(QString, author);
        QFETCH(QString, title);
        QFETCH(QString, cooperation);
        QFETCH(QString, message);
        // Starts from a complete entry and replaces just the three fields under test, so that no
        // other gap can be the cause of the refusal.
        RegistrationEntry e = sample_entry();
        e.values[QStringLiteral("作者姓名")] = author;
        e.values[QStringLiteral("文章标题")] = title;
        e.values[QStringLiteral("合作类型")] = cooperation;
        const RegistrationSave r = save_registration(db(), e, false, number, QStringLiteral("admin-admin"), {});
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(article_count(), 0);
    }

    // Crosses the kind of user, the commission rule and the taken proposal. The expected
    // commission is -1 where none is to be written, because 0 is a real result: the margin row
    // must store a commission of 0.
    void saves_new_manuscripts_data()
    {
        QTest::addColumn<QString>("user_number");
        QTest::addColumn<QString>("user_name");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("proposal_taken");
        QTest::addColumn<double>("commission"); // -1: none written
        QTest::newRow("admin, no rule") << "admin"
                                        << "admin"
                                        << "" << 0.0 << false << -1.0;
        QTest::newRow("staff, number taken") << "YG0003"
                                             << "李四"
                                             << "" << 0.0 << true << -1.0;
        // 版费合计 600 - 3 x 200.
        QTest::newRow("margin") << "admin"
                                << "admin"
                                << "差价提成" << 0.0 << false << 0.0;
        // Ten percent of 应收款合计, which sample_entry() leaves at 1050, gives 105. The base is the
        // whole amount receivable and not 版费合计, which would give 60.
        QTest::newRow("percentage") << "YG0003"
                                    << "李四"
                                    << "比例提成" << 10.0 << true << 105.0;
    }
    // Saves the sample entry as a new manuscript and reads the row back column by column. The same
    // checks hold for all rows; the commission alone splits them at the end.
    void saves_new_manuscripts()
    {
        QFETCH(QString, user_number);
        QFETCH(QString, user_name);
        QFETCH(QString, method);
        QFETCH(double, percent);
        QFETCH(bool, proposal_taken);
        QFETCH(double, commission);

        // With 0004 stored, 0005 is proposed. If another client then takes 0005, the save has to
        // end at 0006 instead of failing or overwriting that client's row.
        QVERIFY(insert_number(prefix() + QStringLiteral("0004")));
        const QString proposal = propose_article_number(db()).key;
        QCOMPARE(proposal, prefix() + QStringLiteral("0005"));
        if (proposal_taken)
            QVERIFY(insert_number(proposal)); // another client was quicker
        // The receiver is stored as user number and name joined by a hyphen, such as YG0003-李四.
        const QString receiver = user_number + QLatin1Char('-') + user_name;
        const RegistrationEntry e = sample_entry();
        const RegistrationSave r = save_registration(db(), e, false, proposal, receiver, rule(method, percent));
        QVERIFY2(r.ok, qPrintable(r.message));
        // The number has to be read from the result after a save, since it may differ from the one
        // passed in. The checks below use r.number for this reason.
        QCOMPARE(r.number, proposal_taken ? prefix() + QStringLiteral("0006") : proposal);

        QCOMPARE(column(r.number, QStringLiteral("处理情况")).toString(), QStringLiteral("新稿件"));
        QCOMPARE(column(r.number, QStringLiteral("收稿人")).toString(), receiver);
        // Only the date is compared here, so a time of day in the stored value would not matter.
        // The test with a given day checks the full value.
        QCOMPARE(read_date(column(r.number, QStringLiteral("登记时间"))).date(), QDate::currentDate());
        QCOMPARE(column(r.number, QStringLiteral("版费合计")).toDouble(), 600.0);
        QCOMPARE(column(r.number, QStringLiteral("代写费合计")).toDouble(), 500.0);
        QCOMPARE(column(r.number, QStringLiteral("应收款合计")).toDouble(), 1050.0);
        QCOMPARE(column(r.number, QStringLiteral("代写计费类别")).toString(), QStringLiteral("DXF0001"));
        QCOMPARE(column(r.number, QStringLiteral("后缀名")).toString(), QStringLiteral("docx"));
        // The sample remark holds both kinds of quote, a semicolon and SQL words. It has to come
        // back character for character, which it does when the values are bound and not pasted
        // into the statement.
        QCOMPARE(column(r.number, QStringLiteral("文章备注")).toString(), e.value(QStringLiteral("文章备注")));
        // Empty number boxes are stored as 0.
        QCOMPARE(column(r.number, QStringLiteral("总字符数")).toDouble(), 0.0);
        // A null also converts to 0.0, so the comparison above would pass without a stored value.
        // This line makes sure a real 0 was written.
        QVERIFY(!column(r.number, QStringLiteral("总字符数")).isNull());

        // Without a rule no commission is written and both finance states keep the values of a new
        // manuscript, waiting for receipt and for payment. With a rule the amount is stored, and
        // the totals depending on it are computed again.
        if (commission < 0) {
            QVERIFY(!r.commission_applied);
            QCOMPARE(column(r.number, QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
            QCOMPARE(column(r.number, QStringLiteral("财务支出状态")).toString(), QStringLiteral("待交款"));
        } else {
            QVERIFY(r.commission_applied);
            QCOMPARE(column(r.number, QStringLiteral("应付员工提成")).toDouble(), commission);
            // The recomputation ran: the payable total includes the commission.
            QCOMPARE(column(r.number, QStringLiteral("应交款合计")).toDouble(), commission);
        }
    }

    // Quantity and total are set directly and the formulas are not run again, so that the margin
    // is not zero: 600 - 2 x 200 = 200. With the author price of 300 the result would be 600 - 2 x
    // 300 = 0, which tells the two prices apart.
    void margin_commission_uses_the_agent_price()
    {
        RegistrationEntry e = sample_entry();
        e.values[QStringLiteral("版费计价数量")] = QStringLiteral("2");
        e.values[QStringLiteral("版费合计")] = QStringLiteral("600");
        const RegistrationSave r = save_registration(db(), e, false, propose_article_number(db()).key,
                                                     QStringLiteral("admin-admin"), rule(QStringLiteral("差价提成")));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.commission, 200.0);
        QCOMPARE(column(r.number, QStringLiteral("应付员工提成")).toDouble(), 200.0);
    }

    // Both the proposal and the save take a day as their last argument. They have to be given the
    // same one, or the month within the number and the registration date could disagree.
    void numbers_and_dates_for_the_given_day()
    {
        // The key's month and 登记时间 come from the day the save is made for.
        const QDate day(2031, 7, 9);
        const RegistrationSave r = save_registration(db(), sample_entry(), false, propose_article_number(db(), day).key,
                                                     QStringLiteral("admin-admin"), {}, day);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, QStringLiteral("WG2031070001"));
        // The stored date carries no time of day: it reads back as the very start of the given
        // day.
        QCOMPARE(read_date(column(r.number, QStringLiteral("登记时间"))), day.startOfDay());
        QCOMPARE(column(r.number, QStringLiteral("处理情况")).toString(), QStringLiteral("新稿件"));
    }

    // A save with the modify flag set updates the row with the given number. It changes what the
    // form holds, but leaves alone what belongs to the manuscript's progress: the status and the
    // first receiver.
    void modifies_the_saved_row()
    {
        const RegistrationSave first = save_registration(db(), sample_entry(), false, propose_article_number(db()).key,
                                                         QStringLiteral("YG0003-李四"), {});
        QVERIFY(first.ok);
        // Moved on meanwhile: a correction must not put it back.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                         {QStringLiteral("待审稿件"), first.number}));
        RegistrationEntry e = sample_entry();
        // The new total is set by hand to match the dropped discount: 600 + 500 + 50 - 0 = 1150.
        // Ten percent of it is the commission of 115 checked below.
        e.values[QStringLiteral("文章标题")] = QStringLiteral("论稻作（修订）");
        e.values[QStringLiteral("优惠金额")] = QStringLiteral("0");
        e.values[QStringLiteral("应收款合计")] = QStringLiteral("1150");
        e.extension = QStringLiteral("pdf");
        // The modifying user is admin-admin, while the row was received by YG0003-李四. The receiver
        // is compared afterwards to show that a correction does not hand the manuscript to whoever
        // corrects it.
        const RegistrationSave r = save_registration(db(), e, true, first.number, QStringLiteral("admin-admin"),
                                                     rule(QStringLiteral("比例提成"), 10));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, first.number);
        // Still one row: the modification reached the existing manuscript and added no second one.
        QCOMPARE(article_count(), 1);
        QCOMPARE(column(r.number, QStringLiteral("文章标题")).toString(), QStringLiteral("论稻作（修订）"));
        QCOMPARE(column(r.number, QStringLiteral("后缀名")).toString(), QStringLiteral("pdf"));
        QCOMPARE(column(r.number, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        QCOMPARE(column(r.number, QStringLiteral("收稿人")).toString(), QStringLiteral("YG0003-李四"));
        QCOMPARE(column(r.number, QStringLiteral("应付员工提成")).toDouble(), 115.0);

        // A row deleted meanwhile is reported, not shown as saved.
        const RegistrationSave gone =
            save_registration(db(), e, true, prefix() + QStringLiteral("0999"), QStringLiteral("admin-admin"), {});
        QVERIFY(!gone.ok);
        QCOMPARE(gone.message, registration_texts::kArticleGone);
    }

    // The commission is computed from stored finance data after the row itself is written. If that
    // second part fails, the new row must go as well, so both have to be in one transaction.
    void a_failed_recomputation_stores_nothing()
    {
        // A database without the finance details: the commission's recomputation fails.
        const QString path = dir_.filePath(QStringLiteral("broken.db"));
        // A database file of its own, because the test drops a table that the other tests need in
        // the shared one.
        QVERIFY(test_db::create(path, QStringLiteral("pw")));
        {
            // The connection object lives in an inner block so that it is gone before
            // removeDatabase() is called below. Qt expects no QSqlDatabase to refer to a
            // connection when it is removed, and otherwise warns and leaves its queries unusable.
            QSqlDatabase broken = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("broken"));
            broken.setDatabaseName(path);
            QVERIFY(broken.open());
            QVERIFY(exec_sql(broken, QStringLiteral("DROP TABLE [文稿财务明细表]")));
            const RegistrationSave r =
                save_registration(broken, sample_entry(), false, prefix() + QStringLiteral("0001"),
                                  QStringLiteral("admin-admin"), rule(QStringLiteral("比例提成"), 10));
            // The message begins with the general text for a failed save, and what follows may
            // vary. The empty table then proves that no half-finished manuscript stayed behind.
            QVERIFY(!r.ok);
            QVERIFY(r.message.startsWith(registration_texts::kSaveFailed));
            QCOMPARE(query_scalar(broken, QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt(), 0);
            broken.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("broken"));
    }

    // Covers the three small rules behind the author buttons: how authors are counted by name,
    // which boxes a chosen author fills, and who is named as the recipient by default.
    void author_look_up()
    {
        for (const QString &n : {QStringLiteral("ZZ202400001"), QStringLiteral("ZZ202400002")})
            QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名]) VALUES (?,?)"),
                             {n, QStringLiteral("王五")}));
        // The count is an optional, so -1 here would mean that the query failed, which is distinct
        // from no match. The whole name has to be equal: 王 does not find the two authors called
        // 王五.
        QCOMPARE(count_authors_named(db(), QStringLiteral("王五")).value_or(-1), 2);
        QCOMPARE(count_authors_named(db(), QStringLiteral("王")).value_or(-1), 0);

        const QVariantMap author = {{QStringLiteral("工作单位"), QStringLiteral("农大")},
                                    {QStringLiteral("邮政编码"), QStringLiteral("100000")},
                                    {QStringLiteral("通联地址"), QStringLiteral("北京海淀")},
                                    {QStringLiteral("手机1"), QStringLiteral("139")}};
        // The second argument is the mailing address the form already holds. As it is empty, the
        // author's address is offered for it too. The contact line joins address, postcode and
        // mobile number in one text, with the two spaces after the address being part of the
        // expected format.
        const AuthorFill empty = author_fill(author, QString());
        QCOMPARE(empty.organisation, QStringLiteral("农大"));
        QCOMPARE(empty.contact, QStringLiteral("北京海淀  邮编：100000 手机号：139"));
        QVERIFY(empty.sets_mailing);
        QCOMPARE(empty.mailing_address, QStringLiteral("北京海淀"));
        QCOMPARE(empty.phone, QStringLiteral("139"));
        // An address the user has already typed is kept, and the fill says so through
        // sets_mailing.
        QVERIFY(!author_fill(author, QStringLiteral("已有地址")).sets_mailing);

        // The recommender is the default recipient; the author takes the place only when no
        // recommender is given.
        QCOMPARE(default_recipient(QStringLiteral("荐"), QStringLiteral("作")), QStringLiteral("荐"));
        QCOMPARE(default_recipient(QString(), QStringLiteral("作")), QStringLiteral("作"));
    }

    // Provinces and their cities are read from an ini file. One key lists the provinces, and a
    // second section has one key for each province with its cities; both lists are split at the
    // bar character.
    void provinces_and_cities()
    {
        const QString ini = dir_.filePath(QStringLiteral("diqu.ini"));
        QVERIFY(ini_write(ini, QStringLiteral("省名信息"), QStringLiteral("省名"), QStringLiteral("北京|河北")));
        QVERIFY(ini_write(ini, QStringLiteral("市级信息"), QStringLiteral("河北"), QStringLiteral("石家庄|保定")));
        QCOMPARE(diqu_provinces(ini), (QStringList{QStringLiteral("北京"), QStringLiteral("河北")}));
        QCOMPARE(diqu_cities(QStringLiteral("河北"), ini),
                 (QStringList{QStringLiteral("石家庄"), QStringLiteral("保定")}));
        // A province without an entry gives an empty list and not a list holding one empty name. A
        // missing file is treated the same way, so the form can still open without it.
        QVERIFY(diqu_cities(QStringLiteral("山西"), ini).isEmpty());
        QVERIFY(diqu_provinces(dir_.filePath(QStringLiteral("missing.ini"))).isEmpty());
    }

    // --- the form ---------------------------------------------------------------

    void form_computes_saves_and_locks()
    {
        // A staff member signs in instead of the administrator, so that the receiver stored
        // further down can be seen to come from the signed-in user.
        test_db::sign_in_as(QStringLiteral("YG0003"), QStringLiteral("李四"));
        // The list is created without a parent and deleted by hand on the last line. It is started
        // before the form exists, so the new manuscript cannot have been part of its first load.
        ListWindow *list = create_new_articles_window();
        list->start();
        ArticleRegistrationWindow w(list);
        // Looks inputs up by findChild directly, which returns null for a name that does not
        // exist. The lambda hides the file's box() helper within this test.
        auto box = [&w](const char *name) { return w.findChild<QLineEdit *>(QString::fromUtf8(name)); };
        // A fresh form offers the next number in a box that cannot be edited, a default
        // cooperation type and the stored categories. The later steps depend on this state.
        const QString proposal = box("编辑框_文章编号")->text();
        QCOMPARE(proposal, prefix() + QStringLiteral("0001"));
        QVERIFY(box("编辑框_文章编号")->isReadOnly());
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("组合框_合作类型"))->currentText(),
                 QStringLiteral("代写代发"));
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"))->count(), 1);

        box("编辑框_作者")->setText(QStringLiteral("张作者"));
        box("编辑框_文章标题")->setText(QStringLiteral("论稻作"));
        // The document name follows number, author and title while they are typed, before anything
        // is saved.
        QCOMPARE(box("编辑框_文档名称")->text(), proposal + QStringLiteral("-张作者-论稻作"));
        // Fees follow each other through the formulas.
        box("编辑框_版费计价数量")->setText(QStringLiteral("3"));
        box("编辑框_版费单价")->setText(QStringLiteral("200"));
        box("编辑框_代写计价数量")->setText(QStringLiteral("2"));
        box("编辑框_代写单价")->setText(QStringLiteral("250"));
        box("编辑框_其他应收费")->setText(QStringLiteral("50"));
        box("编辑框_优惠金额")->setText(QStringLiteral("100"));
        // The fees are 3 x 200 = 600 and 2 x 250 = 500, and with 50 added and 100 taken off the
        // receivable is 1050. All of it has been recomputed from single edits, without a save.
        QCOMPARE(box("编辑框_版费合计")->text(), QStringLiteral("600"));
        QCOMPARE(box("编辑框_应收款合计")->text(), QStringLiteral("1050"));
        // An empty price counts as 0. The page fee falls from 600 to 0 and the receivable to 0 +
        // 500 + 50 - 100 = 450. This 450 is kept and checked again on the copied manuscript.
        box("编辑框_版费单价")->clear();
        QCOMPARE(box("编辑框_版费合计")->text(), QStringLiteral("0"));
        QCOMPARE(box("编辑框_应收款合计")->text(), QStringLiteral("450"));
        // A category sets the ghost-writing price and unit.
        QComboBox *category = w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"));
        // The signal is emitted by hand because Qt sends activated() for a choice made by the
        // user, and not when code sets the index.
        emit category->activated(0);
        // The box shows the code and name joined by an asterisk, whereas the database column takes
        // the code alone, as the check after the save shows.
        QCOMPARE(box("编辑框_代写计价类别")->text(), QStringLiteral("DXF0001*普通稿"));
        QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价单位"))->currentText(),
                 QStringLiteral("千字符"));

        // Another client takes the proposal before the save: the number moves
        // on, the document name with it, and the user is told.
        QVERIFY(insert_number(proposal));
        // The button is clicked instead of calling save(), so the connection from button to method
        // is covered as well.
        w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
        const QString stored = prefix() + QStringLiteral("0002");
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kNumberMoved.arg(
                                             proposal, stored, stored + QStringLiteral("-张作者-论稻作"))});
        Dialogs::clear_shown();
        QCOMPARE(box("编辑框_文章编号")->text(), stored);
        QCOMPARE(box("编辑框_文档名称")->text(), stored + QStringLiteral("-张作者-论稻作"));
        // The row must hold the name made from the number finally stored. A name with the old
        // number would point to the other client's manuscript.
        QCOMPARE(column(stored, QStringLiteral("文档名称")).toString(), stored + QStringLiteral("-张作者-论稻作"));
        QVERIFY(w.saved());
        QCOMPARE(column(stored, QStringLiteral("收稿人")).toString(), QStringLiteral("YG0003-李四"));
        QCOMPARE(column(stored, QStringLiteral("代写计费类别")).toString(), QStringLiteral("DXF0001"));
        // After a save the inputs are locked and only the ways onward are offered. To change the
        // manuscript the user first has to choose 修改, which keeps a second click from storing it
        // twice.
        QVERIFY(!box("编辑框_作者")->isEnabled());
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->isEnabled());
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("按钮_新增"))->isEnabled());
        // The list shows the new manuscript without a refresh of its own.
        QVERIFY(list->model()->ticked_keys().isEmpty());
        // Searches all rows by key and does not assume a position, as the sort order of the list
        // is of no concern here.
        bool listed = false;
        for (int row = 0; row < list->model()->data_row_count(); ++row)
            listed = listed || list->model()->key_at(row) == stored;
        QVERIFY(listed);

        // Saving again writes nothing.
        w.save();
        // save() is called directly, since the button is disabled by now. The method itself has to
        // refuse too. Two rows exist: the one the other client inserted and the form's own.
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kAlreadySaved});
        QCOMPARE(article_count(), 2);

        // 修改 updates the same row.
        w.findChild<QPushButton *>(QStringLiteral("按钮_修改"))->click();
        // 修改 unlocks the form. The save that follows updates the stored number, so the count stays
        // at two.
        QVERIFY(box("编辑框_作者")->isEnabled());
        box("编辑框_文章标题")->setText(QStringLiteral("论稻作二"));
        w.save();
        QCOMPARE(column(stored, QStringLiteral("文章标题")).toString(), QStringLiteral("论稻作二"));
        QCOMPARE(article_count(), 2);

        // 复制新增 keeps the entries and renames the document after the next number.
        w.findChild<QPushButton *>(QStringLiteral("按钮_复制新增"))->click();
        // The copy counts on from the stored 0002 to 0003 and composes the document name afresh,
        // while author, title and fees stay. 新增 remains closed until the copy is saved, as the
        // form holds unsaved work.
        QCOMPARE(box("编辑框_文章编号")->text(), prefix() + QStringLiteral("0003"));
        QCOMPARE(box("编辑框_文档名称")->text(), prefix() + QStringLiteral("0003-张作者-论稻作二"));
        QCOMPARE(box("编辑框_作者")->text(), QStringLiteral("张作者"));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_新增"))->isEnabled());
        w.save();
        QCOMPARE(article_count(), 3);
        QCOMPARE(column(prefix() + QStringLiteral("0003"), QStringLiteral("应收款合计")).toDouble(), 450.0);

        // 新增 empties the cooperation type: the save asks for it.
        Dialogs::clear_shown();
        // Unlike a copy, 新增 clears the entries. The totals become empty and not 0, because the
        // form is reset and not recalculated.
        w.findChild<QPushButton *>(QStringLiteral("按钮_新增"))->click();
        QCOMPARE(box("编辑框_作者")->text(), QString());
        QCOMPARE(box("编辑框_应收款合计")->text(), QString());
        box("编辑框_作者")->setText(QStringLiteral("甲"));
        box("编辑框_文章标题")->setText(QStringLiteral("乙"));
        w.save();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kChooseCooperation});
        QVERIFY(!w.saved());

        // Closing unsaved asks; Cancel keeps it open.
        w.show();
        // The texts are cleared first so that the close question is the only one expected.
        // QWidget::close() returns false when the window declines to close, which is how the
        // cancelled answer shows.
        Dialogs::clear_shown();
        Dialogs::queue_answer(false);
        QVERIFY(!w.close());
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kCloseQuestion});
        // Draws the window into a picture in the temporary directory. The test checks that drawing
        // and writing succeed and does not judge the picture.
        QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("manudesk_registration.png"))));
        Dialogs::queue_answer(true);
        QVERIFY(w.close());
        delete list;
    }

    void author_buttons_follow_the_registry()
    {
        // The registry is shared by the whole process, so an opener that may have been added
        // elsewhere is taken out before the first form is built.
        WindowOpeners::remove(QStringLiteral("选择作者对话窗"));
        {
            ArticleRegistrationWindow w;
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("按钮_载入作者"))->isEnabled());
        }
        // Keeps the arguments the form passes on, so that they can be checked after the click. The
        // opener below refers to this local variable, so it has to be removed from the registry
        // before the test ends.
        QVariantMap picked;
        // The opener receives the form as parent and calls its fill_author by name, which works
        // because the method is known to Qt's meta-object system. Both are in one thread, so the
        // call runs immediately and the boxes are filled when click() returns.
        WindowOpeners::add(QStringLiteral("选择作者对话窗"), [&picked](QWidget *parent, const QVariantMap &args) {
            picked = args;
            QMetaObject::invokeMethod(
                parent, "fill_author",
                Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("工作单位"), QStringLiteral("农大")},
                                                {QStringLiteral("通联地址"), QStringLiteral("海淀")}})));
        });
        ArticleRegistrationWindow w;
        QPushButton *load = w.findChild<QPushButton *>(QStringLiteral("按钮_载入作者"));
        QVERIFY(load->isEnabled());
        // No author has been typed yet, so the form asks for a name first instead of opening a
        // dialog with nothing to look for.
        load->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kAuthorFirst});
        QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名]) VALUES (?,?)"),
                         {QStringLiteral("ZZ202400001"), QStringLiteral("王五")}));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者"))->setText(QStringLiteral("王五"));
        load->click();
        // The typed name travels to the dialog under the key 姓名. The values come back through
        // fill_author, and the address also goes into the empty mailing address box.
        QCOMPARE(picked.value(QStringLiteral("姓名")).toString(), QStringLiteral("王五"));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者单位"))->text(), QStringLiteral("农大"));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_寄刊地址"))->text(), QStringLiteral("海淀"));
        WindowOpeners::remove(QStringLiteral("选择作者对话窗"));
    }

    // Follows one document from the choice of the file to its final name on the server. The upload
    // comes first under a temporary name; the save then writes the row and gives the file the name
    // recorded there.
    void uploads_the_document()
    {
        // The server is a Python script that needs pyftpdlib. Without it the test is skipped and
        // does not fail, so the rest of the suite still runs on such a machine.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        const QString script = dir_.filePath(QStringLiteral("ftp_server.py"));
        QVERIFY(ftp_fixture::write_file(script, ftp_fixture::kServerScript));
        ftp_fixture::FtpServer server;
        QVERIFY(server.start(python, script, dir_.filePath(QStringLiteral("ftproot")), QStringLiteral("utf8")));
        QVERIFY(server.wait_ready());
        // The form reads the server settings from the application state when it transfers, so they
        // are set here to the port the test server was given.
        app_state().ftp_settings = {QStringLiteral("127.0.0.1"), server.port, ftp_fixture::kUser,
                                    ftp_fixture::kPassword, 1}; // a UTF-8 server
        // The file name has a second dot on purpose. The extension must be what follows the last
        // one, doc, and not v2.doc.
        const QString local = dir_.filePath(QStringLiteral("稿件.v2.doc"));
        const QByteArray data = ftp_fixture::random_bytes(70000);
        QVERIFY(ftp_fixture::write_file(local, data));

        ArticleRegistrationWindow w;
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者"))->setText(QStringLiteral("张作者"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章标题"))->setText(QStringLiteral("论稻作"));
        const QString name = w.findChild<QLineEdit *>(QStringLiteral("编辑框_文档名称"))->text();
        // Asking for an upload before a file is chosen ends with a hint and does not reach the
        // server.
        w.upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kChooseFile});
        Dialogs::clear_shown();
        // Queues the answer of the file dialog before the button that opens it is clicked. The
        // reverse order would leave the dialog without an answer.
        Dialogs::queue_path(local);
        w.findChild<QPushButton *>(QStringLiteral("按钮_选择"))->click();
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->text(), local);
        Dialogs::clear_shown();
        w.findChild<QPushButton *>(QStringLiteral("按钮_上传文稿"))->click();
        QVERIFY2(Dialogs::shown_texts() == QStringList{registration_texts::kUploadDone},
                 qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        // Until the row is written the file has a name of this form's own.
        const QStringList staged = ftp_fixture::files_under(server.root);
        // Exactly one file, under a temporary name that keeps the extension. The document name
        // shown in the form is not in use on the server yet, so editing it at this point costs no
        // rename.
        QCOMPARE(staged.size(), 1);
        QVERIFY2(staged.first().startsWith(QStringLiteral(".staged-"))
                     && staged.first().endsWith(QStringLiteral(".doc")),
                 qPrintable(staged.first()));
        QCOMPARE(w.document_extension(), QStringLiteral("doc"));
        // The texts are not cleared between upload and save, so the single upload message compared
        // next also proves that the save said nothing.
        w.save();
        QVERIFY2(Dialogs::shown_texts() == QStringList{registration_texts::kUploadDone},
                 qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        const QString number = w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章编号"))->text();
        QCOMPARE(column(number, QStringLiteral("后缀名")).toString(), QStringLiteral("doc"));
        QCOMPARE(column(number, QStringLiteral("文档名称")).toString(), name);
        // The temporary name is gone and the file bears the name and extension stored in the row.
        // Reading it back byte for byte shows that transfer and rename did not alter it.
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{name + QStringLiteral(".doc")});
        QCOMPARE(ftp_fixture::read_file(server.disk(name + QStringLiteral(".doc"))), data);

        // A server that is gone: the connect message with its reason, nothing else.
        Dialogs::clear_shown();
        // Points the settings at a port where no server of this test listens. The file chosen
        // earlier is still entered, so the upload gets as far as connecting. modify() comes first
        // because the form is locked after its save.
        app_state().ftp_settings.port = 1;
        w.modify();
        w.upload();
        QCOMPARE(Dialogs::shown_texts().size(), 1);
        QVERIFY2(Dialogs::shown_texts().first().startsWith(registration_texts::kFtpConnectFailed
                                                           + QStringLiteral("\n连接FTP服务器失败：")),
                 qPrintable(Dialogs::shown_texts().first()));
        w.save();
    }

    // The stored 文档名称 and 后缀名 name a file on the server after every
    // save: the upload waits under the form's own name, the row is written,
    // then the file takes the name the row is to hold (after the stored
    // number when another client took the proposal); a server gone at the
    // save leaves the row without a document until the next save.
    void document_name_follows_edits_after_upload_data()
    {
        // The value names what happens between the upload and the save. The test body branches on
        // it several times, so a new row needs its own expectations at the end.
        QTest::addColumn<QString>("edit");
        QTest::newRow("title edited before the save") << "title";
        QTest::newRow("author edited in 修改") << "modify";
        QTest::newRow("number taken meanwhile") << "number";
        QTest::newRow("rename refused: server gone") << "gone";
    }
    // All rows take the same road: upload, one event, save, then a comparison of row, form and
    // server. The branches before the save set the event up, and those after it hold what differs.
    void document_name_follows_edits_after_upload()
    {
        QFETCH(QString, edit);
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        // The rows share one directory, so the store is emptied before each of them. The listing
        // at the end must contain this row's file and no other.
        QDir(server.root).removeRecursively();
        QVERIFY(QDir().mkpath(server.root));
        const QString local = dir_.filePath(QStringLiteral("稿.pdf"));
        const QByteArray data = ftp_fixture::random_bytes(9000);
        QVERIFY(ftp_fixture::write_file(local, data));

        ArticleRegistrationWindow w;
        fill_form(&w, QStringLiteral("张作者"), QStringLiteral("论稻作"));
        const QString proposal = box(&w, "编辑框_文章编号")->text();
        // The path is written straight into the box. The file dialog has its own coverage in
        // uploads_the_document.
        box(&w, "编辑框_拟传文稿")->setText(local);
        w.upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kUploadDone});
        Dialogs::clear_shown();
        QCOMPARE(ftp_fixture::files_under(server.root).size(), 1);
        QVERIFY(ftp_fixture::files_under(server.root).first().startsWith(QStringLiteral(".staged-")));

        // The title changes after the upload, so the final name must come from the form's state at
        // the save and not from the time of the transfer.
        if (edit == QLatin1String("title") || edit == QLatin1String("gone"))
            box(&w, "编辑框_文章标题")->setText(QStringLiteral("论水稻"));
        if (edit == QLatin1String("number"))
            QVERIFY(insert_number(proposal));
        if (edit == QLatin1String("gone"))
            server.kill();
        // Here a complete save comes first and places the file under its first name. The author
        // then changes, and the second save has to rename a file that already has its final name.
        if (edit == QLatin1String("modify")) {
            w.save();
            QVERIFY(Dialogs::shown_texts().isEmpty());
            w.modify();
            box(&w, "编辑框_作者")->setText(QStringLiteral("李作者"));
        }
        w.save();
        QVERIFY(w.saved());
        // Read again and not taken from the proposal, because in one of the rows the number moves
        // on during the save.
        const QString number = box(&w, "编辑框_文章编号")->text();
        const QString stored = column(number, QStringLiteral("文档名称")).toString();
        QCOMPARE(box(&w, "编辑框_文档名称")->text(), stored);
        if (edit == QLatin1String("gone")) {
            // The row is written; with the server gone the file keeps this
            // form's own name and the row names no document yet.
            QCOMPARE(column(number, QStringLiteral("后缀名")).toString(), QString());
            // The name is stored although the file could not be placed; the empty extension is
            // what marks the row as having no document. This way the registration survives a lost
            // connection.
            QCOMPARE(stored, proposal + QStringLiteral("-张作者-论水稻"));
            QCOMPARE(Dialogs::shown_texts().size(), 1);
            // The second placeholder, the reason, is filled with an empty text. What remains is
            // the fixed beginning of the message, and the reason itself is checked on its own
            // afterwards.
            QVERIFY2(Dialogs::shown_texts().first().startsWith(
                         kDocumentNotPlaced.arg(stored + QStringLiteral(".pdf"), QString())),
                     qPrintable(Dialogs::shown_texts().first()));
            QVERIFY(Dialogs::shown_texts().first().contains(QStringLiteral("连接FTP服务器失败")));
            // The server back: 修改 and 保存 give the file its name.
            QVERIFY(server.restart());
            // The restarted server may listen on another port, so the settings are brought up to
            // date before the next save.
            app_state().ftp_settings.port = server.port;
            Dialogs::clear_shown();
            w.modify();
            w.save();
            QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        }
        // From here on the checks hold for all four rows, including the one whose server came
        // back. One file exists, under the stored name and with its bytes unchanged, so neither a
        // temporary nor an outdated copy is left.
        QCOMPARE(column(number, QStringLiteral("后缀名")).toString(), QStringLiteral("pdf"));
        QCOMPARE(ftp_fixture::read_file(server.disk(stored + QStringLiteral(".pdf"))), data);
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{stored + QStringLiteral(".pdf")});
        if (edit == QLatin1String("title")) {
            QCOMPARE(stored, proposal + QStringLiteral("-张作者-论水稻"));
            QVERIFY(Dialogs::shown_texts().isEmpty());
        } else if (edit == QLatin1String("modify")) {
            QCOMPARE(stored, proposal + QStringLiteral("-李作者-论稻作"));
            QVERIFY(Dialogs::shown_texts().isEmpty());
        } else if (edit == QLatin1String("number")) {
            // The table was empty when the form opened, so the proposal was 0001. With that taken
            // by another client, the save ends at 0002 and the file is named after it.
            QCOMPARE(number, prefix() + QStringLiteral("0002"));
            QCOMPARE(stored, number + QStringLiteral("-张作者-论稻作"));
            QCOMPARE(Dialogs::shown_texts(),
                     QStringList{registration_texts::kNumberMoved.arg(proposal, number, stored)});
        }
    }

    // 修改 corrects a row this form saved; before a first save there is none.
    void modify_only_after_a_save()
    {
        // The button and the method are checked separately: the button must be disabled, and a
        // direct call to modify() must have no effect either. Otherwise a first save would look
        // for a row to update that doesn't exist.
        ArticleRegistrationWindow w;
        QPushButton *modify = button(&w, "按钮_修改");
        QVERIFY(!modify->isEnabled());
        fill_form(&w, QStringLiteral("张作者"), QStringLiteral("论稻作"));
        w.modify(); // not offered: the next save still inserts
        QVERIFY(!w.modifying());
        w.save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(article_count(), 1);
        // Kept to check at the end that a later modification did not touch this first manuscript.
        const QString first = box(&w, "编辑框_文章编号")->text();
        QVERIFY(modify->isEnabled());

        // A new registration has no row yet: 修改 is withdrawn until it is saved.
        button(&w, "按钮_复制新增")->click();
        QVERIFY(!modify->isEnabled());
        w.save();
        QCOMPARE(article_count(), 2);
        QVERIFY(modify->isEnabled());
        // After the copy is saved, 修改 refers to the copy. The remark must reach its row and leave
        // the first one empty, as the last two comparisons show.
        modify->click();
        QVERIFY(w.modifying());
        QVERIFY(button(&w, "按钮_保存")->isEnabled());
        box(&w, "编辑框_文章备注")->setText(QStringLiteral("改过"));
        w.save();
        QVERIFY(Dialogs::shown_texts().isEmpty());
        QCOMPARE(article_count(), 2);
        QCOMPARE(column(box(&w, "编辑框_文章编号")->text(), QStringLiteral("文章备注")).toString(),
                 QStringLiteral("改过"));
        QCOMPARE(column(first, QStringLiteral("文章备注")).toString(), QString());
    }

    // 修改 of a manuscript deleted elsewhere: the typing becomes a new
    // registration, or the form closes; either way the user is told which.
    void modify_after_a_delete_elsewhere_data()
    {
        // The value is the answer to the question the form asks: true keeps the typed entries as a
        // new registration, false gives them up.
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept as a new registration") << true;
        QTest::newRow("dropped") << false;
    }
    // The row is deleted between 修改 and the save, so the update finds nothing to change. The form
    // must neither report success nor bring the deleted manuscript back under its old number
    // unasked.
    void modify_after_a_delete_elsewhere()
    {
        QFETCH(bool, keep);
        ArticleRegistrationWindow w;
        // The window has to be visible at the start, or its being hidden after the second answer
        // would prove nothing.
        w.show();
        fill_form(&w, QStringLiteral("张作者"), QStringLiteral("论稻作"));
        w.save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        const QString number = box(&w, "编辑框_文章编号")->text();
        button(&w, "按钮_修改")->click();
        box(&w, "编辑框_文章备注")->setText(QStringLiteral("改过"));
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {number}));
        Dialogs::queue_answer(keep);
        w.save();
        // Looks for the final message among the shown texts, since the question asked before it is
        // recorded as well.
        QVERIFY2(Dialogs::shown_texts().contains(keep ? gone_texts::kKeptAsNew : gone_texts::kDropped),
                 qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        // Zero rows in both cases. Keeping the entries only turns the form into an unsaved
        // registration; the row is inserted by the next save.
        QCOMPARE(article_count(), 0);
        if (!keep) {
            QVERIFY(!w.isVisible());
            return;
        }
        // The form has left modify mode, which is what makes the next save insert. Had it stayed
        // there, that save would meet the missing row again.
        QVERIFY(!w.modifying());
        QCOMPARE(box(&w, "编辑框_文章备注")->text(), QStringLiteral("改过"));
        // Saved under a number of its own (the proposal may be renumbered, and said).
        w.save();
        QCOMPARE(article_count(), 1);
        const QString copy = box(&w, "编辑框_文章编号")->text();
        QVERIFY(!w.modifying());
        QCOMPARE(column(copy, QStringLiteral("文章标题")).toString(), QStringLiteral("论稻作"));
        QCOMPARE(column(copy, QStringLiteral("文章备注")).toString(), QStringLiteral("改过"));
    }

    // 修改 by a user hiding the prices: a journal and a category picked are
    // priced by the save from what is stored then, never from a box.
    void modify_prices_a_hidden_pick()
    {
        // The last argument lists the columns this user may not see, the prices and totals among
        // them. The quantities are not on the list, so the user can still type them.
        test_db::sign_in_as(QStringLiteral("YG0003"), QStringLiteral("李四"), {},
                            QStringLiteral("[版费单价],[代写单价],[版费合计],[代写费合计],[应收款合计]"));
        // The staff member has prices of their own for the journal. The author price of 330 takes
        // precedence over the general 300, so the expected numbers are based on this row.
        QVERIFY(exec_sql(
            db(), QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价]) "
                                 "VALUES ('YG0003','QK0001',330,300)")));
        ArticleRegistrationWindow w;
        fill_form(&w, QStringLiteral("张作者"), QStringLiteral("论稻作"));
        box(&w, "编辑框_版费计价数量")->setText(QStringLiteral("3"));
        box(&w, "编辑框_代写计价数量")->setText(QStringLiteral("2"));
        w.save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        const QString number = box(&w, "编辑框_文章编号")->text();
        // No journal and no category were picked before the first save, so there is no price to
        // store yet and 0 stands in the row.
        QCOMPARE(column(number, QStringLiteral("版费单价")).toDouble(), 0.0);

        button(&w, "按钮_修改")->click();
        QVERIFY(w.modifying());
        QLineEdit *journal = box(&w, "编辑框_发表刊物");
        journal->setText(QStringLiteral("农业学刊"));
        // The form looks at the journal when the cursor leaves the box. Setting the text does not
        // move the focus, so the event is sent by hand; sendEvent() delivers it at once, which
        // allows an event on the stack.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(journal, &out);
        emit w.findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"))->activated(0);
        // Picking a journal and a category must not reveal a price or a total through the boxes.
        // They stay empty, and the save has to work the amounts out by itself.
        for (const char *name : {"编辑框_版费单价", "编辑框_代写单价", "编辑框_版费合计", "编辑框_代写费合计"})
            QVERIFY2(box(&w, name)->text().isEmpty(), name);
        // Prices changed elsewhere before the save: the stored ones count.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [期刊员工自定价信息表] SET [对作者价] = 350")));
        // Both prices now differ from those at the time of picking, 350 instead of 330 and 260
        // instead of 250. A price remembered by the form would show up in the results below.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [代写计费类别表] SET [单价] = 260")));
        w.save();
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(column(number, QStringLiteral("发表刊物")).toString(), QStringLiteral("农业学刊"));
        // The page fee is 3 x 350 = 1050 and the ghost-writing fee 2 x 260 = 520. Together they
        // give the receivable of 1570, as no other charge or discount was entered.
        QCOMPARE(column(number, QStringLiteral("版费单价")).toDouble(), 350.0);
        QCOMPARE(column(number, QStringLiteral("版费合计")).toDouble(), 1050.0);
        QCOMPARE(column(number, QStringLiteral("代写单价")).toDouble(), 260.0);
        QCOMPARE(column(number, QStringLiteral("代写费合计")).toDouble(), 520.0);
        QCOMPARE(column(number, QStringLiteral("应收款合计")).toDouble(), 1570.0);
        // init() does not reset these two tables. The staff price is removed and the category goes
        // back to 250, so that later tests find the prices of initTestCase().
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [期刊员工自定价信息表]")));
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [代写计费类别表] SET [单价] = 250")));
    }

    // Each form stores the extension of its own upload, never another's.
    void extension_belongs_to_the_form()
    {
        // Two forms are open at once, one with an upload and one without. The extension has to
        // belong to the form that made the upload; kept in a place shared by both, it would end up
        // in the wrong row.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        const QString pdf = dir_.filePath(QStringLiteral("稿件.pdf"));
        QVERIFY(ftp_fixture::write_file(pdf, ftp_fixture::random_bytes(3000)));

        ArticleRegistrationWindow uploaded;
        fill_form(&uploaded, QStringLiteral("甲"), QStringLiteral("有稿"));
        box(&uploaded, "编辑框_拟传文稿")->setText(pdf);
        uploaded.upload();
        QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kUploadDone});
        QCOMPARE(uploaded.document_extension(), QStringLiteral("pdf"));

        // Another form opened meanwhile, saved without an upload.
        ArticleRegistrationWindow other;
        // Saved while the first form still holds an uploaded but unsaved document, which is when a
        // mix-up could happen.
        fill_form(&other, QStringLiteral("乙"), QStringLiteral("无稿"));
        other.save();
        const QString other_number = box(&other, "编辑框_文章编号")->text();
        QCOMPARE(column(other_number, QStringLiteral("后缀名")).toString(), QString());
        // ... and corrected later: still no extension of its own.
        other.modify();
        other.save();
        QCOMPARE(column(other_number, QStringLiteral("后缀名")).toString(), QString());

        uploaded.save();
        // Read after the save on purpose. Both forms were opened on an empty table and proposed
        // the same number, and the other one was saved first, so this form's number has moved on.
        const QString with_document = box(&uploaded, "编辑框_文章编号")->text();
        QCOMPARE(column(with_document, QStringLiteral("后缀名")).toString(), QStringLiteral("pdf"));

        // 新增 and 复制新增 start a manuscript without a document.
        button(&uploaded, "按钮_复制新增")->click();
        uploaded.save();
        QCOMPARE(column(box(&uploaded, "编辑框_文章编号")->text(), QStringLiteral("后缀名")).toString(), QString());
        button(&uploaded, "按钮_新增")->click();
        fill_form(&uploaded, QStringLiteral("丙"), QStringLiteral("又无稿"));
        // 新增 has cleared the cooperation type, and without one the save would be refused. After
        // 复制新增 this step is not needed, since the copy keeps it.
        combo_select(&uploaded, QStringLiteral("组合框_合作类型"), QStringLiteral("代写"));
        uploaded.save();
        QCOMPARE(column(box(&uploaded, "编辑框_文章编号")->text(), QStringLiteral("后缀名")).toString(), QString());
        // The later manuscripts of the same form must not have changed the row that does have a
        // document. Four rows result: the two forms, the copy and the new registration.
        QCOMPARE(column(with_document, QStringLiteral("后缀名")).toString(), QStringLiteral("pdf"));
        QCOMPARE(article_count(), 4);
    }

    // 修改 with a new upload and a corrected title, refused because another
    // client changed a column the form changed too: nothing is renamed, the
    // row and the server still agree, and the upload waits in the form.
    void refused_modify_renames_nothing()
    {
        // The order within a save is tested here. The row has to be accepted by the database
        // before a file is renamed, because a refused update after a rename would leave the row
        // pointing to a name that no longer exists.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        // The two documents differ in length as well as content, so reading the stored file back
        // tells clearly which of them lies under the name.
        const QByteArray first = ftp_fixture::random_bytes(4000);
        const QByteArray second = ftp_fixture::random_bytes(5000);
        const QString first_file = dir_.filePath(QStringLiteral("谷子.doc"));
        const QString second_file = dir_.filePath(QStringLiteral("谷子二.doc"));
        QVERIFY(ftp_fixture::write_file(first_file, first));
        QVERIFY(ftp_fixture::write_file(second_file, second));

        ArticleRegistrationWindow w;
        fill_form(&w, QStringLiteral("周八"), QStringLiteral("论谷子"));
        box(&w, "编辑框_拟传文稿")->setText(first_file);
        w.upload();
        w.save();
        const QString number = box(&w, "编辑框_文章编号")->text();
        const QString stored = number + QStringLiteral("-周八-论谷子");
        QCOMPARE(column(number, QStringLiteral("文档名称")).toString(), stored);
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{stored + QStringLiteral(".doc")});

        // The first pass changes only texts, the second also uploads a new document. Both are
        // refused, and the form is still unsaved when the second begins, so the row must look the
        // same after each pass.
        for (const bool with_upload : {false, true}) {
            w.modify();
            // A changed title would lead to another document name, so any early rename would
            // become visible on the server.
            box(&w, "编辑框_文章标题")->setText(with_upload ? QStringLiteral("论谷子三") : QStringLiteral("论谷子二"));
            box(&w, "编辑框_文章备注")->setText(QStringLiteral("本窗改过"));
            if (with_upload) {
                box(&w, "编辑框_拟传文稿")->setText(second_file);
                w.upload();
            }
            // Another client changes the remark meanwhile.
            QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [文章备注] = ? WHERE [文章编号] = ?"),
                             {QStringLiteral("他处改过"), number}));
            Dialogs::clear_shown();
            Dialogs::queue_answer(false); // not 载入最新数据: the form keeps what it shows
            w.save();
            QVERIFY(!w.saved());
            QCOMPARE(Dialogs::shown_texts().size(), 1);
            // The message names the column in conflict together with the value now stored, so that
            // the user can decide with both in view.
            QVERIFY2(Dialogs::shown_texts().first().contains(QStringLiteral("【文章备注】现为：他处改过")),
                     qPrintable(Dialogs::shown_texts().first()));
            // Name, extension and title are all still those of the first save. The title was not
            // in conflict itself, yet it is not written either: a refused modification is refused
            // as a whole.
            QCOMPARE(column(number, QStringLiteral("文档名称")).toString(), stored);
            QCOMPARE(column(number, QStringLiteral("后缀名")).toString(), QStringLiteral("doc"));
            QCOMPARE(column(number, QStringLiteral("文章标题")).toString(), QStringLiteral("论谷子"));
            QCOMPARE(ftp_fixture::read_file(server.disk(stored + QStringLiteral(".doc"))), first);
            const QStringList files = ftp_fixture::files_under(server.root);
            // Filtering by the author's name leaves out the temporary file, whose name does not
            // contain it. The total then accounts for that file: one after the first pass, two
            // after the second.
            QCOMPARE(files.filter(QStringLiteral("周八")), QStringList{stored + QStringLiteral(".doc")});
            QCOMPARE(files.size(), with_upload ? 2 : 1); // the form's own upload waits beside it
        }
    }

    // The form saved with a document; another window then changed the title
    // and renamed the file. 修改 of the remark alone in the still-open form
    // keeps that name and file; a later change of the author renames from it.
    void modify_keeps_a_rename_made_elsewhere()
    {
        // The form still holds the title it saved, while the row has been given a new one
        // elsewhere. Writing back every box would undo that change, so the save may write only
        // what the user changed in this form.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        const QByteArray data = ftp_fixture::random_bytes(3000);
        const QString local = dir_.filePath(QStringLiteral("麦子.doc"));
        QVERIFY(ftp_fixture::write_file(local, data));

        ArticleRegistrationWindow w;
        fill_form(&w, QStringLiteral("吴九"), QStringLiteral("论麦子"));
        box(&w, "编辑框_拟传文稿")->setText(local);
        w.upload();
        w.save();
        QVERIFY(w.saved());
        const QString number = box(&w, "编辑框_文章编号")->text();
        const QString renamed = number + QStringLiteral("-吴九-论小麦");
        // File and row are renamed together, as another window would leave them. Changing just one
        // of them would test a mismatch and not a rename.
        QVERIFY(QFile::rename(server.disk(number + QStringLiteral("-吴九-论麦子.doc")),
                              server.disk(renamed + QStringLiteral(".doc"))));
        QVERIFY(exec_sql(db(),
                         QStringLiteral("UPDATE [文章信息表] SET [文章标题] = ?, [文档名称] = ? WHERE [文章编号] = ?"),
                         {QStringLiteral("论小麦"), renamed, number}));
        Dialogs::clear_shown();
        w.modify();
        // The remark is the only entry changed, so neither the title nor the document name may be
        // written from the form's older values.
        box(&w, "编辑框_文章备注")->setText(QStringLiteral("只改备注"));
        w.save();
        QVERIFY2(w.saved(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QVERIFY2(Dialogs::shown_texts().isEmpty(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(column(number, QStringLiteral("文章备注")).toString(), QStringLiteral("只改备注"));
        QCOMPARE(column(number, QStringLiteral("文章标题")).toString(), QStringLiteral("论小麦"));
        QCOMPARE(column(number, QStringLiteral("文档名称")).toString(), renamed);
        // The form takes over the name found in the row after its save. The next step builds on
        // this.
        QCOMPARE(box(&w, "编辑框_文档名称")->text(), renamed);
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{renamed + QStringLiteral(".doc")});

        // The ordinary road: a second 修改 changing the author renames the file.
        w.modify();
        // The new name combines the author typed here with the title 论小麦 set elsewhere. A form
        // still working with its own old title would produce 论麦子 and look for a file that is no
        // longer there.
        box(&w, "编辑框_作者")->setText(QStringLiteral("郑十"));
        w.save();
        QVERIFY(w.saved());
        const QString now = number + QStringLiteral("-郑十-论小麦");
        QCOMPARE(column(number, QStringLiteral("文档名称")).toString(), now);
        QCOMPARE(ftp_fixture::files_under(server.root), QStringList{now + QStringLiteral(".doc")});
        QCOMPARE(ftp_fixture::read_file(server.disk(now + QStringLiteral(".doc"))), data);
    }

    // Two forms (as two clients) upload before any name is typed: each file
    // has its form's own name, and each saved row names its own file.
    void two_forms_upload_before_any_name()
    {
        // With author and title empty there is no document name, so two uploads named after it
        // would meet under the same name and one would replace the other. The temporary names have
        // to keep them apart.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        const QByteArray data_a = ftp_fixture::random_bytes(3000);
        const QByteArray data_b = ftp_fixture::random_bytes(3500);
        QVERIFY(ftp_fixture::write_file(dir_.filePath(QStringLiteral("a.doc")), data_a));
        QVERIFY(ftp_fixture::write_file(dir_.filePath(QStringLiteral("b.doc")), data_b));

        ArticleRegistrationWindow a;
        ArticleRegistrationWindow b;
        // The windows are passed as pointers, as a widget cannot be copied. The messages are
        // cleared in each round, so every upload is checked for its own single confirmation.
        for (auto [w, file] : {std::pair{&a, "a.doc"}, std::pair{&b, "b.doc"}}) {
            QVERIFY(box(w, "编辑框_文档名称")->text().isEmpty());
            box(w, "编辑框_拟传文稿")->setText(dir_.filePath(QString::fromUtf8(file)));
            Dialogs::clear_shown();
            w->upload();
            QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kUploadDone});
        }
        QCOMPARE(ftp_fixture::files_under(server.root).size(), 2);
        // Two files with the temporary prefix: the second upload has not replaced the first.
        QCOMPARE(ftp_fixture::files_under(server.root).filter(QStringLiteral(".staged-")).size(), 2);

        fill_form(&a, QStringLiteral("甲"), QStringLiteral("先存"));
        fill_form(&b, QStringLiteral("乙"), QStringLiteral("后存"));
        Dialogs::clear_shown();
        // Both forms proposed the same number, so the second save may report a changed one. The
        // loop below therefore does not demand silence, but no text may quote an empty name.
        a.save();
        b.save();
        for (const QString &text : Dialogs::shown_texts())
            QVERIFY2(!text.contains(QStringLiteral("“”")), qPrintable(text));
        // Puts the file name together from the stored columns and not from the form, because the
        // row is what has to lead to the right file later.
        auto file_of = [](ArticleRegistrationWindow &w) {
            const QString number = box(&w, "编辑框_文章编号")->text();
            return column(number, QStringLiteral("文档名称")).toString() + QLatin1Char('.')
                 + column(number, QStringLiteral("后缀名")).toString();
        };
        QCOMPARE(ftp_fixture::read_file(server.disk(file_of(a))), data_a);
        QCOMPARE(ftp_fixture::read_file(server.disk(file_of(b))), data_b);
        // Sorted before it is compared with the listing, so the result does not depend on which
        // form was saved first.
        QStringList both{file_of(a), file_of(b)};
        both.sort();
        QCOMPARE(ftp_fixture::files_under(server.root), both);
    }

    // Two clients register the same proposed number and name: the second
    // save moves to the next number and its document with it; a name that
    // another manuscript's row or a foreign file holds is refused, naming it.
    void same_number_and_name_replace_nothing()
    {
        // Shows that giving a document its final name never replaces another file, whichever way
        // the same name comes about: through an equal number, a name typed by hand or a file no
        // row knows.
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, QStringLiteral("utf8"));
        QList<QByteArray> data;
        // Four documents, each one byte longer than the last. The first two go to the two
        // competing forms, the others to the two names typed by hand.
        for (int i = 0; i < 4; ++i) {
            data << ftp_fixture::random_bytes(2000 + i);
            QVERIFY(ftp_fixture::write_file(dir_.filePath(QStringLiteral("same%1.doc").arg(i)), data.last()));
        }
        const QByteArray foreign = "a file nobody registered";
        QVERIFY(ftp_fixture::write_file(server.disk(QStringLiteral("外来.doc")), foreign));

        // Both forms are opened before either is saved, which is what gives them the same
        // proposal.
        ArticleRegistrationWindow first;
        ArticleRegistrationWindow second;
        const QString proposal = box(&first, "编辑框_文章编号")->text();
        QCOMPARE(box(&second, "编辑框_文章编号")->text(), proposal);
        int i = 0;
        for (ArticleRegistrationWindow *w : {&first, &second}) {
            fill_form(w, QStringLiteral("张三"), QStringLiteral("同一篇稿"));
            box(w, "编辑框_拟传文稿")->setText(dir_.filePath(QStringLiteral("same%1.doc").arg(i++)));
            w->upload();
        }
        first.save();
        // The messages are cleared between the saves, so the notice about the moved number can be
        // assigned to the second form.
        Dialogs::clear_shown();
        second.save();
        const QString moved = box(&second, "编辑框_文章编号")->text();
        QVERIFY(moved != proposal);
        const QString first_name = proposal + QStringLiteral("-张三-同一篇稿");
        const QString second_name = moved + QStringLiteral("-张三-同一篇稿");
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{registration_texts::kNumberMoved.arg(proposal, moved, second_name)});
        QCOMPARE(column(proposal, QStringLiteral("文档名称")).toString(), first_name);
        QCOMPARE(column(moved, QStringLiteral("文档名称")).toString(), second_name);
        // Each name leads to the document of its own form. Had the second save kept the first
        // number, the two names would have been equal.
        QCOMPARE(ftp_fixture::read_file(server.disk(first_name + QStringLiteral(".doc"))), data.at(0));
        QCOMPARE(ftp_fixture::read_file(server.disk(second_name + QStringLiteral(".doc"))), data.at(1));

        // Names typed by hand: one another row names, one a foreign file has.
        const QStringList taken = {first_name, QStringLiteral("外来")};
        // The first name is held by a stored manuscript, the second by a file on the server
        // without a row. Both have to be refused, so looking in just one of the two places would
        // not be enough.
        for (int k = 0; k < taken.size(); ++k) {
            ArticleRegistrationWindow w;
            fill_form(&w, QStringLiteral("张三"), QStringLiteral("同一篇稿"));
            box(&w, "编辑框_文档名称")->setText(taken.at(k));
            // With k at 0 and 1 this picks same2.doc and same3.doc, whose contents have not been
            // used on the server yet.
            box(&w, "编辑框_拟传文稿")->setText(dir_.filePath(QStringLiteral("same%1.doc").arg(2 + k)));
            w.upload();
            Dialogs::clear_shown();
            w.save();
            const QString number = box(&w, "编辑框_文章编号")->text();
            const QString file = taken.at(k) + QStringLiteral(".doc");
            QCOMPARE(Dialogs::shown_texts().size(), 1);
            QVERIFY2(Dialogs::shown_texts().first().startsWith(kDocumentNotPlaced.arg(file, QString())),
                     qPrintable(Dialogs::shown_texts().first()));
            // The reason names the file that stands in the way, so that the user knows which name
            // to change.
            QVERIFY(Dialogs::shown_texts().first().contains(kDocumentNameTaken.arg(file)));
            // The row names no document; nothing was replaced.
            QCOMPARE(column(number, QStringLiteral("后缀名")).toString(), QString());
            QCOMPARE(ftp_fixture::read_file(server.disk(first_name + QStringLiteral(".doc"))), data.at(0));
            QCOMPARE(ftp_fixture::read_file(server.disk(QStringLiteral("外来.doc"))), foreign);
        }
        // The refused uploads are cleared away after their forms are gone, and this may take a
        // moment. QTRY_COMPARE keeps the event loop running and tries again until the list is
        // empty or its time is up.
        QTRY_COMPARE(ftp_fixture::files_under(server.root).filter(QStringLiteral(".staged-")), QStringList());
    }

    // The form opened as the program opens it, with an upload that takes a
    // while: what the user can do during the wait, and how it ends.
    void upload_waits_data()
    {
        // The mode tells the test server how to behave: slow, or accepting nothing in answer. The
        // second column is what happens while the form is waiting.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("during");
        // Closed (close question answered OK) while the document is sent:
        // the window stays until the transfer has ended, then goes.
        QTest::newRow("closed while sending") << "throttle"
                                              << "close";
        // Closed while the connection to a server that never answers is made.
        QTest::newRow("closed while connecting") << "silent"
                                                 << "close";
        // The server goes away while sending: the form shows the failure.
        QTest::newRow("server gone while sending") << "throttle"
                                                   << "kill";
    }
    // The upload waits inside the click while events go on being handled. A timer started
    // beforehand uses that time to close the window or stop the server, and the results are
    // examined once the click has returned.
    void upload_waits()
    {
        QFETCH(QString, mode);
        QFETCH(QString, during);
        const QString python = ftp_fixture::python_with_pyftpdlib();
        if (python.isEmpty())
            QSKIP("python3-pyftpdlib is not installed");
        ftp_fixture::FtpServer server;
        start_server(server, python, mode);
        const QString local = dir_.filePath(QStringLiteral("长稿.doc"));
        const QByteArray data = ftp_fixture::random_bytes(192 * 1024); // three seconds at 64 KiB/s
        QVERIFY(ftp_fixture::write_file(local, data));

        // The form is opened through the registry and not built on the stack. It deletes itself
        // when closed, which a local variable would not survive.
        register_manuscripts_windows();
        QVERIFY(WindowOpeners::open(registration_texts::kTitle, nullptr));
        // A QPointer becomes null when the window is destroyed. This lets the test wait for the
        // deletion and ask for it without touching freed memory.
        QPointer<ArticleRegistrationWindow> w;
        // The opener does not hand the window back, so it is looked for among the top level
        // windows. Only a visible one counts.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *r = qobject_cast<ArticleRegistrationWindow *>(top); r && r->isVisible())
                w = r;
        }
        QVERIFY(w);
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        fill_form(w, QStringLiteral("张作者"), QStringLiteral("长文"));
        const QString name = box(w, "编辑框_文档名称")->text();
        Dialogs::queue_path(local);
        button(w, "按钮_选择")->click();

        // These are set from within the timer and checked after the click. A failing check inside
        // the lambda would leave only the lambda, so the observations are kept here instead.
        bool save_blocked = false;
        bool hidden_alive = false;
        // Acts once the document is on its way (or, with a server that never
        // answers, a while into the connect).
        QElapsedTimer since;
        since.start();
        // Runs in the event loop of the waiting upload, every 50 milliseconds until its condition
        // is met.
        QTimer poll;
        poll.setInterval(50);
        // The window is the context of this connection, so the timer cannot call the lambda once
        // the window has been destroyed.
        connect(&poll, &QTimer::timeout, w.data(), [&] {
            const FtpTransfer &task = FtpStore::instance().upload_task();
            const bool moving = task.is_running() && task.bytes_done() > 0;
            // For the slow server it waits until bytes have really been sent, as an earlier action
            // would hit the connect instead. The silent server never gets that far, so half a
            // second of waiting has to do.
            if (!(mode == QLatin1String("silent") ? since.elapsed() > 500 : moving))
                return;
            // Stopped before acting, so that the close or the kill happens once even though events
            // continue to be handled.
            poll.stop();
            // The wait runs: nothing may be saved before the extension is known.
            save_blocked =
                w->transferring() && !button(w, "按钮_保存")->isEnabled() && !button(w, "按钮_上传文稿")->isEnabled();
            if (during == QLatin1String("close")) {
                // The answer to the close question has to be queued before close() is called,
                // because the question is asked within that call.
                Dialogs::queue_answer(true);
                w->close();
                // Hidden but still there: the upload that was clicked has not returned and goes on
                // using the window, so the deletion has to wait for it.
                hidden_alive = w && !w->isVisible();
            } else {
                server.process.kill();
            }
        });
        poll.start();
        Dialogs::clear_shown();
        button(w, "按钮_上传文稿")->click(); // returns when the wait has ended
        // True only if the timer acted and found the form busy with both buttons disabled. It also
        // catches the case that the upload ended before the timer had its turn.
        QVERIFY(save_blocked);

        if (during == QLatin1String("close")) {
            QVERIFY(hidden_alive);
            // After the close nothing more is said; the window goes away.
            QCOMPARE(Dialogs::shown_texts(), QStringList{registration_texts::kCloseQuestion});
            QTRY_VERIFY(w.isNull());
            // Closing the form stored no manuscript, although author and title were filled in.
            QCOMPARE(article_count(), 0);
            if (mode == QLatin1String("throttle")) {
                // The upload was never saved with a manuscript: it is not kept.
                QTRY_COMPARE(ftp_fixture::files_under(server.root), QStringList());
            }
        } else {
            QVERIFY(w);
            QCOMPARE(Dialogs::shown_texts().size(), 1);
            // Said once what failed, with the reason.
            QVERIFY2(Dialogs::shown_texts().first().startsWith(QStringLiteral("上传失败：")),
                     qPrintable(Dialogs::shown_texts().first()));
            QVERIFY(!Dialogs::shown_texts().first().contains(QStringLiteral("上传失败！")));
            QProgressBar *bar = w->findChild<QProgressBar *>(QStringLiteral("进度条"));
            // The progress bar returns to zero and carries the failure text, so a half-filled bar
            // does not suggest that the transfer goes on.
            QCOMPARE(bar->value(), 0);
            QCOMPARE(bar->text(), registration_texts::kUploadFailed);
            // No extension is remembered after the failure. The save that follows is allowed and
            // stores a manuscript without a document.
            QVERIFY(w->document_extension().isEmpty());
            QVERIFY(button(w, "按钮_保存")->isEnabled());
            w->save();
            QCOMPARE(column(box(w, "编辑框_文章编号")->text(), QStringLiteral("后缀名")).toString(), QString());
            // Everything is saved by now, so the window closes without a question; no answer has
            // been queued for one.
            QVERIFY(w->close());
            QTRY_VERIFY(w.isNull());
        }
    }

private:
    // Every test starts with an empty store.
    void start_server(ftp_fixture::FtpServer &server, const QString &python, const QString &mode)
    {
        // Starts the server in the given mode with its files below the shared directory. A QVERIFY
        // that fails here returns from this helper, not from the calling test, which goes on but
        // is marked as failed.
        QVERIFY(ftp_fixture::start_for_program(server, python, dir_.path(), mode));
        // The directory is shared, so files of an earlier test may still be there. Removing and
        // creating the root again gives each caller a listing that holds its own files alone.
        QVERIFY(QDir(server.root).removeRecursively());
        QVERIFY(QDir().mkpath(server.root));
    }

    // Selects an entry by its text. A text not in the list gives the index -1, which clears the
    // selection. The choice is made by code, so activated() is not sent; a test that needs it
    // emits the signal itself.
    static void combo_select(QWidget *w, const QString &name, const QString &text)
    {
        QComboBox *c = w->findChild<QComboBox *>(name);
        c->setCurrentIndex(c->findText(text));
    }
};

// Provides main() with a QApplication, which the widgets need, and runs the class. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestRegistration)
#include "test_registration.moc"
