// The detail view: masking by hidden columns and contact rights, the last
// mailing and the writer's fee, against a real SQLite file.

#include "manuscripts/article_detail.h"
#include "manuscripts/article_detail_window.h"
#include "manuscripts/manuscripts_register.h"
#include "tests/common/test_db.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace manudesk;

namespace {
// The number ties the rows of all four tables together: init() stores the manuscript under it, and
// mailings, writing tasks and ledger lines point to it through [文章编号]. Mailing numbers are built
// from it too, as in WG2024030007YD01.
const QString kArticle = QStringLiteral("WG2024030007");

using test_db::db;
using test_db::exec_or_fail;

} // namespace

// init() stores one known manuscript, a test signs somebody in and adds rows as needed, then
// load_article_detail() is called and its texts are compared by the object names of the boxes and
// labels they are meant for. The last test opens the window itself to see the same texts arrive in
// the widgets. Two masks are told apart throughout: "***" for a column on the user's hidden list,
// "****" for a value the user has no right to.
class TestArticleDetail : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the tests. If a check fails here the remaining tests are not
    // run, so they can rely on an open database without testing for it.
    void initTestCase()
    {
        Dialogs::set_test_mode(true);
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("detail.db"), QStringLiteral("pw")));
    }

    // QtTest calls this before every test function and every data row, so rows added by one case
    // never reach the next. The values are picked for the checks: 1050.5 keeps its fraction, the
    // receiver "YG0001-李四" makes the manuscript that user's own, 1899-12-30 stands as an unset
    // publication date, and the writer is left out.
    void init()
    {
        // Mailings, tasks and ledger lines are emptied as well as manuscripts, because the tests
        // add them under the same article number. A leftover payment would change the fee still
        // owed in writer_fee().
        exec_or_fail(QStringLiteral("DELETE FROM [文章信息表]"));
        exec_or_fail(QStringLiteral("DELETE FROM [寄刊登记表]"));
        exec_or_fail(QStringLiteral("DELETE FROM [代写任务明细表]"));
        exec_or_fail(QStringLiteral("DELETE FROM [文稿财务明细表]"));
        exec_or_fail(
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[应收款合计],[应交款合计],[收稿人],"
                           "[作者单位],[作者通联],[邮政编码],[寄刊地址],[收刊人],[联系电话],[财务收入状态],"
                           "[财务支出状态],[出刊时间],[登记时间],[处理情况],[代写稿人]) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {kArticle, QStringLiteral("张三"), 1050.5, 300, QStringLiteral("YG0001-李四"), QStringLiteral("某大学"),
             QStringLiteral("通联"), QStringLiteral("100000"), QStringLiteral("北京某路"), QStringLiteral("张三"),
             QStringLiteral("13800000000"), QStringLiteral("未清账"), QStringLiteral("待交款"),
             QStringLiteral("1899-12-30 00:00:00"), QStringLiteral("2024-03-05 10:20:00"), QStringLiteral("在审稿件"),
             QString()});
    }

    // The database is closed here, while dir_ still exists: the directory is removed only when the
    // test object is destroyed, and by then nothing should hold the file open.
    void cleanupTestCase()
    {
        app_state().reset();
        SharedDatabase::close();
    }

    // Each row signs in one kind of user against the same manuscript. The columns give who signs
    // in, whether the overview right is granted, the hidden list, and the expected text of the
    // author, receivable, payable and income-status fields, then whether the contact fields are
    // readable.
    void masking_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overview");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("income_label");
        QTest::addColumn<bool>("contacts_shown");

        // The list is one string of bracketed column names joined by commas. It covers a plain
        // text, an amount and a status, so that the mask is checked on a box, on a number and
        // inside a label.
        const QString hidden = QStringLiteral("[作者姓名],[应收款合计],[财务收入状态]");
        // The number "admin" alone gives full sight here: the name is an ordinary one and no right
        // is granted, yet payables and contacts are readable.
        QTest::newRow("administrator by number") << "admin"
                                                 << "某人" << false << QString() << "张三"
                                                 << "1050.5"
                                                 << "300"
                                                 << "财务收入状态：未清账" << true;
        // The reverse of the row above: the name is "admin" but the number is not. Payables stay
        // masked and contacts hidden, so the name must not be used to decide who is administrator.
        QTest::newRow("name admin is no administrator") << "YG0009"
                                                        << "admin" << false << QString() << "张三"
                                                        << "1050.5"
                                                        << "****"
                                                        << "财务收入状态：未清账" << false;
        // The overview right opens the contacts of a manuscript received by somebody else, but not
        // the payables, which depend on a right of their own.
        QTest::newRow("staff with overview") << "YG0002"
                                             << "王五" << true << QString() << "张三"
                                             << "1050.5"
                                             << "****"
                                             << "财务收入状态：未清账" << true;
        // No right is granted; the contacts are readable because the stored receiver "YG0001-李四"
        // is this user. The next row differs only in the user and loses them.
        QTest::newRow("staff, own manuscript") << "YG0001"
                                               << "李四" << false << QString() << "张三"
                                               << "1050.5"
                                               << "****"
                                               << "财务收入状态：未清账" << true;
        QTest::newRow("staff, other's manuscript") << "YG0002"
                                                   << "王五" << false << QString() << "张三"
                                                   << "1050.5"
                                                   << "****"
                                                   << "财务收入状态：未清账" << false;
        // The payable is not on the hidden list and still reads "****", while the listed
        // receivable reads "***". The income label keeps its caption and masks only the value
        // after the colon.
        QTest::newRow("hidden columns") << "YG0002"
                                        << "王五" << true << hidden << "***"
                                        << "***"
                                        << "****"
                                        << "财务收入状态：***" << true;
        // The hidden list masks a contact column the contact rule shows.
        QTest::newRow("hidden contact column, own row") << "YG0001"
                                                        << "李四" << false << QStringLiteral("[作者单位]") << "张三"
                                                        << "1050.5"
                                                        << "****"
                                                        << "财务收入状态：未清账" << true;
    }

    void masking()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, overview);
        QFETCH(QString, hidden);
        // The sign-in must come before the load, since load_article_detail() takes the rights and
        // the hidden list from app_state().
        test_db::sign_in_as(number, name, overview ? QStringList{test_db::kSeesAll} : QStringList{}, hidden);

        const Fetched<ArticleDetail> loaded = load_article_detail(db(), kArticle, app_state());
        QVERIFY2(loaded.has_value(), qPrintable(loaded.error));
        const ArticleDetail d = *loaded;
        QVERIFY(d.found);
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_文章编号")), kArticle);
        QTEST(d.texts.value(QStringLiteral("编辑框_作者名")), "author");
        QTEST(d.texts.value(QStringLiteral("编辑框_应收款合计")), "receivable");
        // Payables are masked without the selling-price right (查看出手价).
        QTEST(d.texts.value(QStringLiteral("编辑框_应交款合计")), "payable");
        QTEST(d.texts.value(QStringLiteral("标签_收款状态")), "income_label");
        // This status is the same in all rows: it is not on any of the hidden lists used here, and
        // the lack of the selling-price right masks the payable amount but not the payable status.
        QCOMPARE(d.texts.value(QStringLiteral("标签_交款状态")), QStringLiteral("财务支出状态：待交款"));

        QFETCH(bool, contacts_shown);
        const QStringList values = {QStringLiteral("某大学"),   QStringLiteral("通联"), QStringLiteral("100000"),
                                    QStringLiteral("北京某路"), QStringLiteral("张三"), QStringLiteral("13800000000")};
        const QStringList boxes = {QStringLiteral("编辑框_作者单位"), QStringLiteral("编辑框_作者通联"),
                                   QStringLiteral("编辑框_邮政编码"), QStringLiteral("编辑框_寄刊地址"),
                                   QStringLiteral("编辑框_收刊人"),   QStringLiteral("编辑框_联系电话")};
        // values and boxes are parallel lists, so index i must name the same field in both. The
        // missing contact right is tested first: "****" takes precedence, and "***" appears only
        // for a user who could otherwise read the field.
        for (int i = 0; i < boxes.size(); ++i) {
            // A contact column on the hidden list is masked like any other.
            const bool hidden_box = hidden.contains(QLatin1Char('[') + boxes[i].mid(4) + QLatin1Char(']'));
            QCOMPARE(d.texts.value(boxes[i]), !contacts_shown ? QStringLiteral("****")
                                              : hidden_box    ? QStringLiteral("***")
                                                              : values[i]);
        }
    }

    // The registration time 2024-03-05 10:20:00 is shown as 2024-3-5, without time or leading
    // zeros, and the stored 1899-12-30 is shown as empty text instead of a date.
    void dates_and_mailing()
    {
        test_db::sign_in_admin();
        exec_or_fail(QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[邮递单位],[邮件编号]) "
                                    "VALUES (?,?,?,?)"),
                     {kArticle + QStringLiteral("YD01"), kArticle, QStringLiteral("顺丰"), QStringLiteral("SF1")});
        // A second mailing for the same manuscript, with the higher number YD02. The detail view
        // must show this one, EMS and E2, and not the first one it could find.
        exec_or_fail(QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[邮递单位],[邮件编号]) "
                                    "VALUES (?,?,?,?)"),
                     {kArticle + QStringLiteral("YD02"), kArticle, QStringLiteral("EMS"), QStringLiteral("E2")});
        ArticleDetail d;
        {
            const Fetched<ArticleDetail> loaded = load_article_detail(db(), kArticle, app_state());
            QVERIFY(loaded.has_value());
            d = *loaded;
        }
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_登记时间")), QStringLiteral("2024-3-5"));
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_出刊时间")), QString());
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_邮递单位")), QStringLiteral("EMS"));
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_邮件编号")), QStringLiteral("E2"));

        // The mailing boxes are masked by their own names.
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("李四"), {}, QStringLiteral("[邮件编号]"));
        {
            const Fetched<ArticleDetail> loaded = load_article_detail(db(), kArticle, app_state());
            QVERIFY(loaded.has_value());
            d = *loaded;
        }
        // Only the listed column is masked; the carrier of the same mailing stays readable.
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_邮递单位")), QStringLiteral("EMS"));
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_邮件编号")), QStringLiteral("***"));
    }

    // The label text and its visibility are separate results. A row gives the writer, the task
    // amount (an invalid QVariant means that no task is stored), the payments made and both
    // expected results.
    void writer_fee_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QVariant>("task");
        QTest::addColumn<QVariantList>("paid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        // Without a writer the text is still worked out, 500 owed of 500, but the label is not to
        // be shown. Visibility follows the writer and not the amount.
        QTest::newRow("no writer") << QString() << QVariant(500.0) << QVariantList{}
                                   << "代写费：500【未结清】，欠：500元" << false;
        // Payments are added up: 120 + 80 = 200, which leaves 500 - 200 = 300 owed.
        QTest::newRow("part paid") << "XS0001|赵六" << QVariant(500.0) << QVariantList{120.0, 80.0}
                                   << "代写费：500【未结清】，欠：300元" << true;
        QTest::newRow("paid") << "XS0001|赵六" << QVariant(500.0) << QVariantList{500.0} << "代写费：500【已结清】"
                              << true;
        // A writer without a task gives a fee of 0, which counts as settled, and the label is
        // shown all the same.
        QTest::newRow("no task") << "XS0001|赵六" << QVariant() << QVariantList{} << "代写费：0【已结清】" << true;
        QTest::newRow("within tolerance")
            << "XS0001|赵六" << QVariant(0.3) << QVariantList{0.1, 0.2} << "代写费：0.3【已结清】" << true;
    }

    void writer_fee()
    {
        QFETCH(QString, writer);
        QFETCH(QVariant, task);
        QFETCH(QVariantList, paid);
        test_db::sign_in_admin();
        // No WHERE clause is needed, since init() leaves exactly one manuscript in the table.
        exec_or_fail(QStringLiteral("UPDATE [文章信息表] SET [代写稿人] = ?"), {writer});
        // The "no task" row must leave the task table empty. Binding the invalid value would store
        // a task without an amount, which is another case.
        if (task.isValid())
            exec_or_fail(
                QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额]) VALUES (?,?,?)"),
                {QStringLiteral("XS0001-202403001"), kArticle, task});
        // The counter gives each payment its own detail number, MX001, MX002 and so on, under one
        // ledger number.
        int n = 0;
        for (const QVariant &amount : paid) {
            ++n;
            exec_or_fail(QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],"
                                        "[转账事由]) VALUES (?,?,?,?,?,?)"),
                         {QStringLiteral("ZZ20240300001"), QStringLiteral("ZZ20240300001MX00%1").arg(n), kArticle, 0,
                          amount, QStringLiteral("代写费")});
        }
        // Income and other reasons do not count.
        exec_or_fail(QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],"
                                    "[转账事由]) VALUES (?,?,?,?,?,?)"),
                     {QStringLiteral("ZZ20240300002"), QStringLiteral("ZZ20240300002MX001"), kArticle, 900, 70,
                      QStringLiteral("版面费")});
        // The line just stored would show if it were counted: its expense of 70 would turn the 300
        // owed in the "part paid" row into 230.
        ArticleDetail d;
        {
            const Fetched<ArticleDetail> loaded = load_article_detail(db(), kArticle, app_state());
            QVERIFY(loaded.has_value());
            d = *loaded;
        }
        QTEST(d.texts.value(QStringLiteral("标签_代写费")), "text");
        QTEST(d.writer_fee_visible, "visible");
    }

    // A number that matches no manuscript is not an error. The load succeeds with found false,
    // texts come out empty, amounts as 0 and the fee as settled and not shown, so a caller has to
    // look at found to tell this from a real but empty manuscript.
    void unknown_number()
    {
        test_db::sign_in_admin();
        ArticleDetail d;
        {
            const Fetched<ArticleDetail> loaded =
                load_article_detail(db(), QStringLiteral("WG2099010001"), app_state());
            QVERIFY(loaded.has_value());
            d = *loaded;
        }
        QVERIFY(!d.found);
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_作者名")), QString());
        QCOMPARE(d.texts.value(QStringLiteral("编辑框_应收款合计")), QStringLiteral("0"));
        QCOMPARE(d.texts.value(QStringLiteral("标签_代写费")), QStringLiteral("代写费：0【已结清】"));
        QVERIFY(!d.writer_fee_visible);
    }

    // This user is neither the receiver nor holds a right, and the author is on the hidden list,
    // so both masks appear in one window: "***" for the author and "****" for the mailing address.
    void window_by_object_name()
    {
        test_db::sign_in_as(QStringLiteral("YG0002"), QStringLiteral("王五"), {}, QStringLiteral("[作者姓名]"));
        register_manuscripts_windows();
        QVERIFY(WindowOpeners::has(QStringLiteral("文稿信息明细")));

        ArticleDetailWindow w(nullptr, kArticle);
        QVERIFY(w.ready());
        QCOMPARE(w.article_number(), kArticle);
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_文章编号"))->text(), kArticle);
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_作者名"))->text(), QStringLiteral("***"));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("编辑框_寄刊地址"))->text(), QStringLiteral("****"));
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("编辑框_应收款合计"))->isReadOnly());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_稿件处理情况"))->text(), QStringLiteral("在审稿件"));
        // isHidden() is used because the window is never shown: isVisible() would be false for any
        // child widget and prove nothing.
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("标签_代写费"))->isHidden());
        w.resize(1100, 600);
        // Rendering works without showing the window. The picture lies in the temporary directory
        // and is removed along with it.
        w.grab().save(dir_.filePath(QStringLiteral("article_detail.png")));
    }

private:
    // Holds the SQLite file and the picture. Its life is that of the test object, so it outlasts
    // cleanupTestCase(), which closes the database.
    QTemporaryDir dir_;
};

QTEST_MAIN(TestArticleDetail)
#include "test_article_detail.moc"
