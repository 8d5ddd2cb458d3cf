// Review stage logic against a real SQLite file: submission, conclusion and
// scheduling, single and batch, with statuses, amounts and the recomputation;
// the check-info text.

#include "tests/stages/test_review_fixture.h"

#include "engine/money.h"
#include "stages/review.h"

using namespace manudesk;
using namespace review_fixture;

namespace {
// The fixture builds its data from the tail of the number: A gives author 作者01 and title 标题01 and,
// when a writing amount is passed, task XS0001-202403001. New numbers need different last three
// digits if their tasks are to stay distinct.
const QString A = QStringLiteral("WG2024030001");
const QString B = QStringLiteral("WG2024030002");
const QString C = QStringLiteral("WG2024030003");
} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each slot with the one
// of the same name plus "_data", which supplies its rows. The slots share the one database file in
// dir_, a member so that the folder outlives every test, and rely on init() for a clean start.
class TestReviewLogic : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Runs once before the first test. A failed check here makes Qt Test skip the rest, so no test
    // runs without an open database.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
    }
    // Runs before every test and again before every data row. The rows reuse number A, so the
    // tables must be emptied each time, and signing in as admin undoes the restricted user that
    // the scheduling and check-info tests leave signed in.
    void init()
    {
        QVERIFY(clear_all());
        sign_in_admin();
    }

    // The rows differ only in the text of the fee box; the manuscript always starts with a page
    // fee of 800 and 300 of writing. The expected total is the resulting page fee plus 300, for
    // example 1000 + 300 = 1300.
    void submission_writes_fields_and_fee_rule_data()
    {
        QTest::addColumn<QString>("fee_text");
        QTest::addColumn<double>("page_fee");
        QTest::addColumn<double>("total");
        QTest::newRow("unchanged") << QStringLiteral("800") << 800.0 << 1100.0;
        // The text is 0.00000005 away from 800, which still counts as the same fee, so the stored
        // value stays exactly 800.
        QTest::newRow("within tolerance") << QStringLiteral("800.00000005") << 800.0 << 1100.0;
        QTest::newRow("changed") << QStringLiteral("1000") << 1000.0 << 1300.0;
        // An empty box is a real change from 800 to 0, not "leave as it is": only the 300 of
        // writing remains in the total.
        QTest::newRow("empty is 0") << QString() << 0.0 << 300.0;
    }
    void submission_writes_fields_and_fee_rule()
    {
        QFETCH(QString, fee_text);
        QFETCH(double, page_fee);
        QFETCH(double, total);
        QVERIFY(add_review_article(A, QStringLiteral("待审稿件"), 800, 300));
        // A stored total that the recomputation would change shows whether it ran.
        QVERIFY(set_field(A, QStringLiteral("应交款合计"), 1100));
        const Fetched<ReviewArticle> read = load_review_article(db(), A);
        QVERIFY(read.has_value());
        const ReviewArticle a = *read;
        QCOMPARE(a.submitted, QString());
        // The last member is the fee as it was loaded. The fee text is compared with it to decide
        // whether the user changed the fee.
        SubmissionInput in{QStringLiteral("刊物乙"),
                           QStringLiteral("联系人乙"),
                           QStringLiteral("2024-3-5"),
                           QStringLiteral("审稿人乙"),
                           fee_text,
                           a.page_fee};
        const StageResult r = save_submission(db(), A, in);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("已保存数据！"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        QCOMPARE(field(A, QStringLiteral("发表刊物")).toString(), QStringLiteral("刊物乙"));
        QCOMPARE(field(A, QStringLiteral("期刊联系人")).toString(), QStringLiteral("联系人乙"));
        QCOMPARE(field(A, QStringLiteral("审稿人")).toString(), QStringLiteral("审稿人乙"));
        // Read back through the loader, which must return the date in the form it was typed,
        // without padding the month or day with zeros.
        QCOMPARE(load_review_article(db(), A)->submitted, QStringLiteral("2024-3-5"));
        QCOMPARE(field(A, QStringLiteral("应交版面费")).toDouble(), page_fee);
        QCOMPARE(field(A, QStringLiteral("应交款合计")).toDouble(), total);
        // Recomputed only when the fee changed: its status then is set.
        QCOMPARE(field(A, QStringLiteral("财务支出状态")).toString() == QStringLiteral("已清账"), page_fee == 800.0);
    }

    // Every row breaks one condition and leaves the others valid, so the message shows which check
    // refused the save.
    void submission_refusals_write_nothing_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("reviewer");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << QString() << QStringLiteral("甲") << QStringLiteral("请填写送审时间！");
        // The text is not empty but is no date either, so the check has to parse it; it gets the
        // same message as a missing date.
        QTest::newRow("no date text") << QStringLiteral("明天") << QStringLiteral("甲")
                                      << QStringLiteral("请填写送审时间！");
        QTest::newRow("no reviewer") << QStringLiteral("2024-3-5") << QString() << QStringLiteral("请填写审稿人！");
    }
    void submission_refusals_write_nothing()
    {
        QFETCH(QString, date);
        QFETCH(QString, reviewer);
        QFETCH(QString, message);
        QVERIFY(add_review_article(A, QStringLiteral("待审稿件"), 800));
        // The fee text 900 differs from the reference 800, so an accepted save would change the
        // fee. Finding 800 afterwards shows that the refusal comes before the fee is stored.
        const StageResult r =
            save_submission(db(), A, {QStringLiteral("刊物乙"), {}, date, reviewer, QStringLiteral("900"), 800});
        QVERIFY(!r.ok && !r.written);
        QCOMPARE(r.message, message);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        QCOMPARE(field(A, QStringLiteral("应交版面费")).toDouble(), 800.0);
    }

    // Each manuscript of this batch succeeds or fails by itself and gets its own line in the
    // report, unlike the conclusion batch, where one failure undoes everything.
    void batch_submission_lists_each_number()
    {
        QVERIFY(add_review_article(A, QStringLiteral("待审稿件"), 800, 300));
        // B failed its review: the 未审过稿件 tab offers it again.
        QVERIFY(add_review_article(B, QStringLiteral("审结稿件"), 500, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿不过")));
        // The unknown number goes between A and B so that B's success proves the loop carries on
        // after a failure.
        const QString missing = QStringLiteral("WG2024039999");
        // Fee box left at the first manuscript's fee: every fee stays.
        SubmissionInput in{QStringLiteral("刊物乙"), {}, QStringLiteral("2024-4-1"), {}, QStringLiteral("800"), 800};
        // The input has no reviewer. The single save refuses that, while the batch accepts it.
        BatchLines lines = save_submission_batch(db(), {A, missing, B}, in);
        QCOMPARE(lines.text, A + QStringLiteral("保存成功\r\n") + missing + QStringLiteral("数据保存失败：")
                                 + stored_texts::kArticleGone + QStringLiteral("\r\n") + B
                                 + QStringLiteral("保存成功\r\n"));
        QCOMPARE(lines.saved, 2);
        QCOMPARE(lines.failed, 1);
        // B's own fee is 500, yet it is not replaced by 800: the text is compared with the
        // reference fee in the input, not with what each manuscript has stored.
        QCOMPARE(field(B, QStringLiteral("应交版面费")).toDouble(), 500.0);
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        // The fixture stored 联系人甲 here, so a blank contact in the batch overwrites the old one
        // instead of keeping it.
        QCOMPARE(field(B, QStringLiteral("期刊联系人")).toString(), QString());
        QCOMPARE(field(B, QStringLiteral("审稿人")).toString(), QString());
        // A changed fee: the same fee for each, each with its own total.
        in.fee_text = QStringLiteral("1000");
        lines = save_submission_batch(db(), {A, B}, in);
        QCOMPARE(lines.failed, 0);
        QCOMPARE(field(A, QStringLiteral("应交版面费")).toDouble(), 1000.0);
        // A carries 300 of writing, so 1000 + 300 = 1300; B has none and its total is just the
        // 1000.
        QCOMPARE(field(A, QStringLiteral("应交款合计")).toDouble(), 1300.0);
        QCOMPARE(field(B, QStringLiteral("应交版面费")).toDouble(), 1000.0);
        QCOMPARE(field(B, QStringLiteral("应交款合计")).toDouble(), 1000.0);
    }

    // Passed and failed manuscripts end in the same status and differ only in 审稿结果. A revision
    // sends the manuscript back to wait for another submission.
    void conclusion_status_by_result_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("passed") << QStringLiteral("审稿通过") << QStringLiteral("审结稿件");
        QTest::newRow("failed") << QStringLiteral("审稿不过") << QStringLiteral("审结稿件");
        QTest::newRow("revise") << QStringLiteral("修改后复审") << QStringLiteral("待审稿件");
    }
    void conclusion_status_by_result()
    {
        QFETCH(QString, result);
        QFETCH(QString, status);
        QVERIFY(add_review_article(A, QStringLiteral("在审稿件"), 800));
        const StageResult r = save_conclusion(
            db(), A, {QStringLiteral("2024-4-2"), result, QStringLiteral("意见"), QStringLiteral("800"), 800});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), status);
        QCOMPARE(field(A, QStringLiteral("审稿结果")).toString(), result);
        QCOMPARE(field(A, QStringLiteral("审稿意见")).toString(), QStringLiteral("意见"));
        // Compared as a date rather than as text, so the check does not depend on how the column
        // formats the value.
        QCOMPARE(read_date(field(A, QStringLiteral("审结时间"))).date(), QDate(2024, 4, 2));
    }

    // The steps build on each other: the statuses, results and fees left by one batch are the
    // starting point of the next, so their order matters.
    void conclusion_refusal_and_batch()
    {
        QVERIFY(add_review_article(A, QStringLiteral("在审稿件"), 800, 300));
        QVERIFY(add_review_article(B, QStringLiteral("在审稿件"), 600, 0));
        StageResult r = save_conclusion(db(), A, {QStringLiteral("2024-4-2"), {}, {}, QStringLiteral("800"), 800});
        QCOMPARE(r.message, QStringLiteral("请选择审稿结果！"));
        // The missing result refuses the whole batch with the same message as the single save, and
        // A's status below must still be the one it started with.
        r = save_conclusion_batch(db(), {A, B}, {QStringLiteral("2024-4-2"), {}, {}, QStringLiteral("800"), 800});
        QCOMPARE(r.message, QStringLiteral("请选择审稿结果！"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));

        // Batch with "修改后复审": both go back to 待审稿件; fee unchanged keeps each fee.
        r = save_conclusion_batch(db(), {A, B},
                                  {QStringLiteral("2024-4-2"), QStringLiteral("修改后复审"), QStringLiteral("改"),
                                   QStringLiteral("800"), 800});
        QCOMPARE(r.message, QStringLiteral("已成功批量保存文章审结信息！"));
        for (const QString &n : {A, B}) {
            QCOMPARE(field(n, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
            QCOMPARE(field(n, QStringLiteral("审稿意见")).toString(), QStringLiteral("改"));
        }
        // The text 800 equals the reference 800, so B keeps its 600 although the box shows another
        // amount.
        QCOMPARE(field(B, QStringLiteral("应交版面费")).toDouble(), 600.0);
        // Concluded again: the stored result shows when the dialog opens.
        QCOMPARE(load_review_article(db(), A)->result, QStringLiteral("修改后复审"));

        // Submitted again, then concluded: a changed fee reaches every
        // manuscript, each with its own total.
        for (const QString &n : {A, B})
            QVERIFY(set_field(n, QStringLiteral("处理情况"), QStringLiteral("在审稿件")));
        // 700 against the reference 800 is a change and goes to both: A becomes 700 + 300 = 1000,
        // B 700 + 0 = 700.
        r = save_conclusion_batch(
            db(), {A, B}, {QStringLiteral("2024-4-3"), QStringLiteral("审稿通过"), {}, QStringLiteral("700"), 800});
        QVERIFY(r.ok);
        QCOMPARE(field(A, QStringLiteral("应交款合计")).toDouble(), 1000.0);
        QCOMPARE(field(B, QStringLiteral("应交款合计")).toDouble(), 700.0);
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));

        // One unknown manuscript: the batch is one unit, nothing is written.
        QVERIFY(set_field(A, QStringLiteral("处理情况"), QStringLiteral("在审稿件")));
        // A is valid and comes first, so its old result 审稿通过 surviving shows that the failure of
        // the second number also cancels the first.
        r = save_conclusion_batch(
            db(), {A, QStringLiteral("WG2024039999")},
            {QStringLiteral("2024-4-4"), QStringLiteral("审稿不过"), {}, QStringLiteral("800"), 800});
        QVERIFY(!r.ok);
        // Only the start of the message is fixed here; the text after it may vary.
        QVERIFY(r.message.startsWith(QStringLiteral("数据保存失败！")));
        QCOMPARE(field(A, QStringLiteral("审稿结果")).toString(), QStringLiteral("审稿通过"));
    }

    void scheduling_single_and_batch()
    {
        QVERIFY(add_review_article(A, QStringLiteral("审结稿件"), 800, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿通过")));
        QVERIFY(add_review_article(B, QStringLiteral("审结稿件"), 900, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿通过")));
        ScheduleInput in;
        // The values at opening are kept beside the current ones. Equal pairs mean the user did
        // not touch the field, which decides whether the single save writes it.
        in.journal = in.journal_at_open = QStringLiteral("刊物甲");
        in.contact = in.contact_at_open = QStringLiteral("联系人甲");
        in.fee_text = QStringLiteral("800");
        in.reference_fee = 800;
        // The issue is still empty and the admin may see that column, so the save is refused. A
        // user it is hidden from is treated differently further down.
        StageResult r = save_schedule(db(), A, in);
        QCOMPARE(r.message, QStringLiteral("请填写安排刊期！"));
        QVERIFY(!r.written);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));

        // Unchanged journal and contact are not written (another client's change stays).
        QVERIFY(set_field(A, QStringLiteral("发表刊物"), QStringLiteral("刊物丙")));
        in.issue = QStringLiteral("2024年第5期");
        in.pages = QStringLiteral("12-14");
        r = save_schedule(db(), A, in);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(field(A, QStringLiteral("发表刊物")).toString(), QStringLiteral("刊物丙"));
        QCOMPARE(field(A, QStringLiteral("安排刊期")).toString(), QStringLiteral("2024年第5期"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
        // Scheduled once more from 审过稿件 (the only tab that offers it).
        QVERIFY(set_field(A, QStringLiteral("处理情况"), QStringLiteral("审结稿件")));
        // Now the journal differs from the 刊物甲 seen at opening, so it is written and replaces 刊物丙.
        in.journal = QStringLiteral("刊物丁");
        QVERIFY(save_schedule(db(), A, in).ok);
        QVERIFY(set_field(A, QStringLiteral("处理情况"), QStringLiteral("审结稿件")));
        QCOMPARE(field(A, QStringLiteral("发表刊物")).toString(), QStringLiteral("刊物丁"));

        // Batch: issue and pages for all; journal and contact stay.
        in.journal = QStringLiteral("刊物戊");
        in.fee_text = QStringLiteral("");
        in.issue.clear();
        QCOMPARE(save_schedule_batch(db(), {A, B}, in).message, QStringLiteral("请填写安排刊期！"));
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));
        in.issue = QStringLiteral("第6期");
        in.fee_text = QStringLiteral("800");
        r = save_schedule_batch(db(), {A, B}, in);
        QCOMPARE(r.message, QStringLiteral("已成功批量保存文章刊期安排信息！"));
        QCOMPARE(field(B, QStringLiteral("安排刊期")).toString(), QStringLiteral("第6期"));
        QCOMPARE(field(B, QStringLiteral("安排页码")).toString(), QStringLiteral("12-14"));
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
        // The input says 刊物戊, which differs from the value at opening, but the batch does not
        // write the journal at all.
        QCOMPARE(field(B, QStringLiteral("发表刊物")).toString(), QStringLiteral("刊物甲"));
        QCOMPARE(field(B, QStringLiteral("应交版面费")).toDouble(), 900.0);

        // A user the issue is hidden from leaves the batch's box blank: each
        // manuscript keeps its stored issue; one without an issue refuses the
        // batch, named, and nothing is written.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll}, QStringLiteral("[安排刊期]"));
        // The earlier saves moved both manuscripts to 待出刊稿件, so they are set back before being
        // scheduled again.
        for (const QString &k : {A, B})
            QVERIFY(set_field(k, QStringLiteral("处理情况"), QStringLiteral("审结稿件")));
        QVERIFY(set_field(A, QStringLiteral("安排刊期"), QStringLiteral("第7期")));
        // A null QString variant is bound as SQL NULL, leaving B with no issue to fall back on.
        QVERIFY(set_field(B, QStringLiteral("安排刊期"), QVariant(QMetaType(QMetaType::QString))));
        in.issue.clear();
        in.pages = QStringLiteral("20-21");
        r = save_schedule_batch(db(), {A, B}, in);
        // Only B is named, because A has 第7期 stored. A's unchanged status below shows that it was
        // not saved ahead of the refusal.
        QCOMPARE(r.message, review_texts::kNeedIssueFor + B);
        QVERIFY(!r.written);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));
        QVERIFY(set_field(B, QStringLiteral("安排刊期"), QStringLiteral("第6期")));
        r = save_schedule_batch(db(), {A, B}, in);
        QCOMPARE(r.message, review_texts::kBatchScheduled);
        // With the box blank each manuscript keeps its own issue, while the pages 20-21 from the
        // same input are still written to both.
        QCOMPARE(field(A, QStringLiteral("安排刊期")).toString(), QStringLiteral("第7期"));
        QCOMPARE(field(B, QStringLiteral("安排刊期")).toString(), QStringLiteral("第6期"));
        QCOMPARE(field(A, QStringLiteral("安排页码")).toString(), QStringLiteral("20-21"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
        // What he types is stored for all, hidden or not.
        for (const QString &k : {A, B})
            QVERIFY(set_field(k, QStringLiteral("处理情况"), QStringLiteral("审结稿件")));
        in.issue = QStringLiteral("第8期");
        QVERIFY(save_schedule_batch(db(), {A, B}, in).ok);
        QCOMPARE(field(A, QStringLiteral("安排刊期")).toString(), QStringLiteral("第8期"));
        QCOMPARE(field(B, QStringLiteral("安排刊期")).toString(), QStringLiteral("第8期"));
    }

    void check_info_text_lines()
    {
        // The fixture fills the 应交 columns, but the text takes its amounts from 版费合计, 代写费合计 and
        // 应收款合计, so these are set directly below.
        QVERIFY(add_review_article(A, QStringLiteral("在审稿件")));
        QVERIFY(exec_sql(db(),
                         QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 1500, [代写费合计] = 0.1, "
                                        "[应收款合计] = 1500.1, [总字符数] = 5200, [寄刊地址] = '北京', "
                                        "[文章备注] = '加急' WHERE [文章编号] = ?"),
                         {A}));
        QString text = check_info_text(db(), A);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The lines are joined by CRLF with none at the end; a trailing one would make the split
        // return 14 parts.
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], QStringLiteral("作者姓名：作者01"));
        QCOMPARE(lines[2], QStringLiteral("寄刊地址：北京"));
        QCOMPARE(lines[8], QStringLiteral("文章字符数：5200"));
        // Amounts are printed without padding: 1500 has no decimals, and 0.1 and 1500.1 keep just
        // the one they need.
        QCOMPARE(lines[9], QStringLiteral("应缴版费：1500元"));
        QCOMPARE(lines[10], QStringLiteral("应缴代写费：0.1元"));
        QCOMPARE(lines[11], QStringLiteral("应缴款合计：1500.1元"));
        QCOMPARE(lines[12], QStringLiteral("备注：加急"));
        QVERIFY(!text.endsWith(QStringLiteral("\r\n")));

        // A column hidden from the user shows "***".
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll},
                   QStringLiteral("[寄刊地址],[版费合计]"));
        lines = check_info_text(db(), A).split(QStringLiteral("\r\n"));
        QCOMPARE(lines[2], QStringLiteral("寄刊地址：***"));
        // The mask replaces the whole value, including the unit 元.
        QCOMPARE(lines[9], QStringLiteral("应缴版费：***"));

        // No such manuscript: empty values, zero amounts.
        lines = check_info_text(db(), QStringLiteral("WG2024039999")).split(QStringLiteral("\r\n"));
        // The restricted user is still signed in, so only lines whose columns are not hidden are
        // checked here. The labels stay even when there is no manuscript.
        QCOMPARE(lines[0], QStringLiteral("作者姓名："));
        QCOMPARE(lines[11], QStringLiteral("应缴款合计：0元"));
    }
};

// Starts a QCoreApplication without any GUI, so the tests run on machines with no display. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReviewLogic)
#include "test_review_logic.moc"
