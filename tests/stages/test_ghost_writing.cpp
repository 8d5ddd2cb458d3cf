// Ghost-writing stage: task numbers, arrangement (single, batch,
// re-arrangement), completion, marking finished, the info text, the list's
// tabs, and the arrangement dialog and list driven offscreen by objectName.

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "manuscripts/article_editor.h"
#include "stages/ghost_dialogs.h"
#include "stages/ghost_writing.h"
#include "stages/ghost_writing_window.h"
#include "stages/stages_register.h"
#include "stages/task_editor.h"
#include "tests/stages/test_ghost_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

using namespace manudesk;
using namespace ghost_fixture;

namespace {

// The start date is fixed at 5 March 2024, while task numbers are expected to carry the current
// month. A number built from the start date by mistake would therefore show up in the tests.
Arrangement arrangement(const QString &writer, double amount, const QString &description = QStringLiteral("要求"))
{
    Arrangement a;
    a.writer_entry = writer;
    a.start = QDate(2024, 3, 5);
    a.description = description;
    a.amount = amount;
    return a;
}

} // namespace

// Each test begins with three stored writers, XS0001 to XS0003, and no manuscripts or tasks. The
// data tests call the arranging, completing and saving functions and then read both the manuscript
// and its tasks, because the two must change together. The dialog and list tests go through
// widgets found by objectName, with questions answered from the queue. WindowOpeners is shared by
// the whole program, so a test that replaces an opener has to put things back.
class TestGhostWriting : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        register_stages_windows();
    }
    // The writers are added after the clearing, which empties their table too.
    void init()
    {
        QVERIFY(clear_tables());
        QVERIFY(add_task_writers());
        sign_in_admin();
        Dialogs::clear_shown();
    }

    // A new number is the greatest one stored for that writer and month plus one, not a count of
    // tasks. XS0001 has a single task in January 2020, numbered 009, and the next number for that
    // month is 010; a count would give 002.
    void task_numbers_run_per_writer_and_month()
    {
        const QString stem = month_stem(QStringLiteral("XS0001"));
        QCOMPARE(next_task_number(db(), QStringLiteral("XS0001")).value_or({}), stem + QStringLiteral("001"));
        // An earlier month and another writer do not count.
        QVERIFY(exec_sql(db(),
                         QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[写手编号]) VALUES (?,?),(?,?)"),
                         {QStringLiteral("XS0001-202001009"), QStringLiteral("XS0001"),
                          month_stem(QStringLiteral("XS0002")) + QStringLiteral("007"), QStringLiteral("XS0002")}));
        // The two inserted tasks would lead to 010 or 008 if the month or the writer were ignored;
        // the answer stays 001.
        QCOMPARE(next_task_number(db(), QStringLiteral("XS0001")).value_or({}), stem + QStringLiteral("001"));
        QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[写手编号]) VALUES (?,?)"),
                         {stem + QStringLiteral("001"), QStringLiteral("XS0001")}));
        QCOMPARE(next_task_number(db(), QStringLiteral("XS0001")).value_or({}), stem + QStringLiteral("002"));
        // The month of the clock, not of the typed start date.
        QCOMPARE(next_task_number(db(), QStringLiteral("XS0001"), QDate(2020, 1, 20)).value_or({}),
                 QStringLiteral("XS0001-202001010"));
    }

    // One arrangement must write the task, the manuscript's writer and status, and the sums due.
    // The page fee of 30 and the writing fee of 150 make the 180 expected in 应交款合计.
    void single_arrangement_writes_task_article_and_money()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.page_fee = 30;
        QVERIFY(add_article(a));
        const StageResult r = arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 150));
        QVERIFY2(r.ok, qPrintable(r.message));
        // The number takes the month of the clock although the work starts on 5 March 2024.
        const QString task = month_stem(QStringLiteral("XS0001")) + QStringLiteral("001");
        QCOMPARE(r.keys, QStringList{task});
        QCOMPARE(tasks_of(a.number), QStringList{task});
        QCOMPARE(task_value(task, QStringLiteral("任务状态")).toString(), QStringLiteral("在写稿件"));
        // The entry XS0001|张三 is split for the task, which keeps only the number, while the
        // manuscript stores the whole entry.
        QCOMPARE(task_value(task, QStringLiteral("写手编号")).toString(), QStringLiteral("XS0001"));
        QCOMPARE(task_value(task, QStringLiteral("任务金额")).toDouble(), 150.0);
        QCOMPARE(task_value(task, QStringLiteral("任务说明")).toString(), QStringLiteral("要求"));
        QCOMPARE(read_date(task_value(task, QStringLiteral("开始时间"))).date(), QDate(2024, 3, 5));
        // An arranged task has no completion time at all, as opposed to a placeholder date.
        QVERIFY(task_value(task, QStringLiteral("完成时间")).isNull());
        QCOMPARE(article_value(a.number, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|张三"));
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 150.0);
        QCOMPARE(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), 180.0);
        // The recomputation ran: nothing paid yet.
        QCOMPARE(article_value(a.number, QStringLiteral("财务支出状态")).toString(), QStringLiteral("待交款"));
        QCOMPARE(task_value(task, QStringLiteral("结款状态")).toString(), QStringLiteral("未支付"));
    }

    // Arranges the same manuscript three times: singly, in a batch, then singly again with the
    // first writer. Each time the earlier task must go, and the fee due is that of the last
    // arrangement, not the sum 100 + 120 + 90.
    void rearrangement_leaves_one_task()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        QVERIFY(arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 100)).ok);
        // The batch dialog replaces the earlier writer's task as the single one does.
        QVERIFY(arrange_articles(db(), {a.number}, arrangement(QStringLiteral("XS0002|李四"), 120)).ok);
        QCOMPARE(tasks_of(a.number), QStringList{month_stem(QStringLiteral("XS0002")) + QStringLiteral("001")});
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 120.0);

        // What the dialog would start from: the manuscript already names a writer, so the next
        // call is a re-arrangement.
        const Fetched<ArrangementStart> s = read_arrangement_start(db(), a.number);
        QVERIFY(s.has_value() && !s->writer_entry.isEmpty());
        const StageResult r = arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 90));
        QVERIFY(r.ok);
        // The one stored task is the one the call reports, so r.keys can be relied on to find it.
        QCOMPARE(tasks_of(a.number), r.keys);
        // XS0001's earlier task went with the batch re-arrangement.
        QCOMPARE(r.keys.first(), month_stem(QStringLiteral("XS0001")) + QStringLiteral("001"));
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 90.0);
        QCOMPARE(article_value(a.number, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|张三"));
    }

    // What the manuscript owes its writers after a re-arrangement, a task
    // edit or a typed fee: always the sum of its tasks, beside every other
    // amount due, and its status moves only when its task really changes.
    // Start: a finished manuscript (page fee 1000, refund 300) arranged with
    // one task of 100, so 应交款合计 is 1400.
    void writer_fee_cases_data()
    {
        // The action selects the branch of the test and the amount is what that branch types. The
        // tasks, fee, payable and status columns are the state expected afterwards, also where the
        // action is refused. The payable sum is always 1000 + 300 + the fee.
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("payable");
        QTest::addColumn<QString>("status");
        const QString finished = QStringLiteral("已完结稿件");
        const QString writing = QStringLiteral("在写稿件");
        QTest::newRow("batch re-arrangement 100 -> 120")
            << QStringLiteral("batch") << 120.0 << true << 1 << 120.0 << 1420.0 << writing;
        QTest::newRow("single re-arrangement 100 -> 120")
            << QStringLiteral("single") << 120.0 << true << 1 << 120.0 << 1420.0 << writing;
        // The amount is not used in this case: only the description changes, so fee, total and the
        // finished status must all stay.
        QTest::newRow("task description only")
            << QStringLiteral("task description") << 0.0 << true << 1 << 100.0 << 1400.0 << finished;
        QTest::newRow("task amount 100 -> 200")
            << QStringLiteral("task amount") << 200.0 << true << 1 << 200.0 << 1500.0 << finished;
        // A further task of 50 brings the fee to 100 + 50 = 150 and the total to 1450.
        QTest::newRow("second task added")
            << QStringLiteral("task add") << 50.0 << true << 2 << 150.0 << 1450.0 << writing;
        // With a single task the fee typed in the manuscript editor becomes that task's amount:
        // 300 for the fee, 1600 in total.
        QTest::newRow("editor fee, one task")
            << QStringLiteral("editor") << 300.0 << true << 1 << 300.0 << 1600.0 << finished;
        // With tasks of 100 and 50, a typed fee of 300 would no longer equal their sum, so it is
        // refused and the 150 stays.
        QTest::newRow("editor fee, two tasks refused")
            << QStringLiteral("editor two tasks") << 300.0 << false << 2 << 150.0 << 1450.0 << writing;
    }
    void writer_fee_cases()
    {
        // The columns tasks, fee and payable are not fetched here; QTEST further down compares
        // with them by name.
        QFETCH(QString, action);
        QFETCH(double, amount);
        QFETCH(bool, ok);
        QFETCH(QString, status);
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.page_fee = 1000;
        QVERIFY(add_article(a));
        QVERIFY(arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 100)).ok);
        // Where the manuscript stays: a move starts there (being written), a
        // task change keeps it (finished).
        QVERIFY(exec_sql(
            db(), QStringLiteral("UPDATE [文章信息表] SET [应退款额] = 300, [处理情况] = ? WHERE [文章编号] = ?"),
            {status, a.number}));
        // The refund was written with plain SQL, which leaves the stored total as it was. This
        // recomputes it to 1000 + 100 + 300 = 1400.
        QVERIFY(settle_article_money(db(), a.number));
        QCOMPARE(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), 1400.0);
        const QString task = tasks_of(a.number).value(0);
        const Fetched<TaskValues> found = load_task(db(), task);
        QVERIFY(found.has_value());
        // The loaded values are kept unchanged, because modify_task is given both them and the
        // edited copy.
        const TaskValues loaded = *found;

        bool done = false;
        QString message;
        if (action == QStringLiteral("batch")) {
            // Both re-arrangements go to another writer, so the 100 of XS0001 must vanish from the
            // fee and not be added to the new 120.
            const StageResult r =
                arrange_articles(db(), {a.number}, arrangement(QStringLiteral("XS0002|李四"), amount));
            done = r.ok;
        } else if (action == QStringLiteral("single")) {
            const StageResult r =
                arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0002|李四"), amount));
            done = r.ok;
        } else if (action.startsWith(QStringLiteral("task "))) {
            TaskValues v = loaded;
            if (action == QStringLiteral("task description"))
                v.description = QStringLiteral("只改说明");
            else
                v.amount = amount;
            // A new task starts as a copy of the loaded values, which ties it to the same
            // manuscript; only its writer and amount differ.
            const TaskSaveResult r =
                action == QStringLiteral("task add")
                    ? add_task(db(), QStringLiteral("XS0002"), QStringLiteral("李四"), v)
                    : modify_task(db(), task, QStringLiteral("XS0001"), QStringLiteral("张三"), loaded, v);
            done = r.ok;
            message = r.message;
        } else {
            if (action == QStringLiteral("editor two tasks")) {
                // Sets up the second task within this branch, so the manuscript already has two
                // when the editor tries to save the fee.
                TaskValues v = loaded;
                v.amount = 50;
                QVERIFY(add_task(db(), QStringLiteral("XS0002"), QStringLiteral("李四"), v).ok);
            }
            EditModel model = editor_model();
            QVERIFY(model.load(db(), a.number).has_value());
            const EditorSaveResult r =
                save_editor_changes(db(), &model, {{QStringLiteral("应交代写费"), amount}}, editor_rights());
            done = r.ok;
            message = r.message;
            // The refusal states how many tasks stand in the way, here 2.
            if (!ok)
                QCOMPARE(message, writing_fee_refusal(2));
        }
        QVERIFY2(done == ok, qPrintable(message));
        // QTEST needs the same type as the data column, hence the cast of size() to int.
        QTEST(int(tasks_of(a.number).size()), "tasks");
        QTEST(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), "fee");
        QTEST(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), "payable");
        QTEST(article_value(a.number, QStringLiteral("处理情况")).toString(), "status");
        // The fee due is what the tasks sum to.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT SUM([任务金额]) FROM [代写任务明细表] WHERE [文章编号] = ?"),
                              {a.number})
                     .toDouble(),
                 article_value(a.number, QStringLiteral("应交代写费")).toDouble());
    }

    // Two failures, one in a single arrangement and one in a batch. Each must leave neither a task
    // without its manuscript nor a manuscript half arranged.
    void failed_arrangement_changes_nothing()
    {
        // No such manuscript: the task insert is undone with the failed update.
        const StageResult r = arrange_article(db(), QStringLiteral("WG2099010001"), QStringLiteral("无"),
                                              arrangement(QStringLiteral("XS0001|张三"), 10));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, stored_texts::kArticleGone);
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表]")).toInt(), 0);

        // A batch with one bad number is refused as a whole.
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        // The valid number comes first, so work for it might already be done when the unknown one
        // is met. No task and an unchanged status show that it does not remain.
        const StageResult b = arrange_articles(db(), {a.number, QStringLiteral("WG2099010001")},
                                               arrangement(QStringLiteral("XS0001|张三"), 10));
        QVERIFY(!b.ok);
        QVERIFY(b.message.startsWith(ghost_texts::kBatchArrangeFailed));
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表]")).toInt(), 0);
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), QStringLiteral("待写稿件"));
    }

    // Numbers follow the order of the given list, not the order of the manuscript numbers:
    // WG2024030003 is named first and gets 001, WG2024030001 gets 002.
    void batch_arrangement_numbers_tasks_in_order()
    {
        for (int i = 1; i <= 3; ++i) {
            Article a;
            a.number = QStringLiteral("WG202403000%1").arg(i);
            a.title = QStringLiteral("标题%1").arg(i);
            // A different page fee for each manuscript shows that every total is worked out from
            // its own row: the third one has 3 + 50 = 53.
            a.page_fee = i;
            QVERIFY(add_article(a));
        }
        const StageResult r = arrange_articles(db(), {QStringLiteral("WG2024030003"), QStringLiteral("WG2024030001")},
                                               arrangement(QStringLiteral("XS0003|王五"), 50));
        QVERIFY(r.ok);
        QCOMPARE(r.message, ghost_texts::kBatchArranged);
        const QString stem = month_stem(QStringLiteral("XS0003"));
        QCOMPARE(tasks_of(QStringLiteral("WG2024030003")), QStringList{stem + QStringLiteral("001")});
        QCOMPARE(tasks_of(QStringLiteral("WG2024030001")), QStringList{stem + QStringLiteral("002")});
        QCOMPARE(task_value(stem + QStringLiteral("001"), QStringLiteral("文章标题")).toString(),
                 QStringLiteral("标题3"));
        QCOMPARE(article_value(QStringLiteral("WG2024030003"), QStringLiteral("应交款合计")).toDouble(), 53.0);
        // The second manuscript was stored but not named in the batch, so it must still be waiting
        // for a writer.
        QCOMPARE(article_value(QStringLiteral("WG2024030002"), QStringLiteral("处理情况")).toString(),
                 QStringLiteral("待写稿件"));
    }

    // The two ticks matter only for a batch; the single call has no such arguments and always
    // moves the manuscript to 写就稿件. In a batch, finished outranks written, and with neither tick
    // the manuscript keeps the 在写稿件 that the arrangement gave it.
    void completion_single_and_batch_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("status");
        QTest::newRow("single") << false << false << false << QStringLiteral("写就稿件");
        QTest::newRow("batch none ticked") << true << false << false << QStringLiteral("在写稿件");
        QTest::newRow("batch written") << true << true << false << QStringLiteral("写就稿件");
        QTest::newRow("batch both") << true << true << true << QStringLiteral("已完结稿件");
        QTest::newRow("batch finished") << true << false << true << QStringLiteral("已完结稿件");
    }
    void completion_single_and_batch()
    {
        QFETCH(bool, batch);
        QFETCH(bool, written);
        QFETCH(bool, finished);
        QFETCH(QString, status);
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        QVERIFY(arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 10)).ok);
        // A second task of the manuscript (from the task editor).
        QVERIFY(exec_sql(
            db(),
            QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[写手编号],[文章编号],[任务金额],[任务状态]) "
                           "VALUES (?,?,?,?,?)"),
            {QStringLiteral("XS0002-202403001"), QStringLiteral("XS0002"), a.number, 10, QStringLiteral("在写稿件")}));
        // Two different days, so a mix-up of the completion and hand-over dates would be noticed.
        const QDate done(2024, 4, 1), handed(2024, 4, 3);
        const StageResult r = batch ? complete_articles(db(), {a.number}, done, handed, written, finished)
                                    : complete_article(db(), a.number, done, handed);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, batch ? ghost_texts::kBatchCompleted : QString());
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), status);
        QCOMPARE(read_date(article_value(a.number, QStringLiteral("代写完成时间"))).date(), done);
        QCOMPARE(read_date(article_value(a.number, QStringLiteral("代写稿交作者时间"))).date(), handed);
        // The tasks become 写就稿件 in every row, also where the batch leaves the manuscript's own
        // status alone. This includes the task of the second writer, which the arrangement did not
        // create.
        for (const QString &t : tasks_of(a.number)) {
            QCOMPARE(task_value(t, QStringLiteral("任务状态")).toString(), QStringLiteral("写就稿件"));
            QCOMPARE(read_date(task_value(t, QStringLiteral("完成时间"))).date(), done);
        }
        // Guards the loop above, which would also pass if the completion had removed the tasks.
        QCOMPARE(tasks_of(a.number).size(), 2);
    }

    // A stored 1899-12-30 stands for no date. The reading function must report it as invalid, so
    // that the dialog offers today for the completion and not a day in 1899.
    void completion_start_shows_unset_dates_as_unset()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [代写完成时间] = ? WHERE [文章编号] = ?"),
                         {QStringLiteral("1899-12-30 00:00:00"), a.number}));
        const Fetched<CompletionStart> s = read_completion_start(db(), a.number);
        QVERIFY(s.has_value());
        QVERIFY(!s->start.isValid());
        QVERIFY(!s->completed.isValid());
        QVERIFY(!s->handed_over.isValid());
        // Completing a number that is not stored is an error, not an update of nothing that
        // reports success.
        QVERIFY(!complete_article(db(), QStringLiteral("WG2099010001"), QDate(2024, 1, 1), QDate(2024, 1, 1)).ok);

        CompleteDialog d(a.number);
        QVERIFY(d.ready());
        const QString today = format_date_text(QDateTime::currentDateTime(), true);
        // Only the completion and hand-over dates are proposed as today. A missing start date
        // stays blank, since the manuscript was never arranged.
        QCOMPARE(child<QLineEdit>(&d, QStringLiteral("编辑框_代写开始时间"))->text(), QString());
        QCOMPARE(child<QLineEdit>(&d, QStringLiteral("编辑框_代写完成时间"))->text(), today);
        QCOMPARE(child<QLineEdit>(&d, QStringLiteral("编辑框_代写稿交作者时间"))->text(), today);
        QCOMPARE(child<QLabel>(&d, QStringLiteral("标签_文章作者"))->text(), a.author);
        // The month and day are typed without leading zeros; the reader takes them, and 6 May 2024
        // is stored.
        child<QLineEdit>(&d, QStringLiteral("编辑框_代写完成时间"))->setText(QStringLiteral("2024-5-6"));
        child<QPushButton>(&d, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(read_date(article_value(a.number, QStringLiteral("代写完成时间"))).date(), QDate(2024, 5, 6));
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
    }

    // A manuscript is marked only if it is of the type 代写 and has its accounts settled. The second
    // one differs from the first only in its expense status and the third only in its type, so
    // each condition is tested alone.
    void mark_finished_takes_settled_ghost_articles_only()
    {
        Article done;
        done.number = QStringLiteral("WG2024030001");
        done.status = QStringLiteral("写就稿件");
        Article unpaid = done;
        unpaid.number = QStringLiteral("WG2024030002");
        unpaid.expense = QStringLiteral("未清账");
        Article other = done;
        other.number = QStringLiteral("WG2024030003");
        other.cooperation = QStringLiteral("代写代发");
        for (const Article &a : {done, unpaid, other})
            QVERIFY(add_article(a));
        // Manuscripts that do not qualify are passed over without failing the call, and the result
        // counts only those changed.
        QCOMPARE(mark_finished_ghost_articles(db(), {done.number, unpaid.number, other.number}).marked, 1);
        QCOMPARE(article_value(done.number, QStringLiteral("处理情况")).toString(), QStringLiteral("已完结稿件"));
        QCOMPARE(article_value(unpaid.number, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
        QCOMPARE(article_value(other.number, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
    }

    // The text is compared whole, because users paste it elsewhere: the lines end in \r\n, the
    // date has no leading zeros, and 150.5 keeps its one decimal. The line 任务编号 carries the
    // manuscript number, not the number of the task.
    void info_text_has_six_lines()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.title = QStringLiteral("论文");
        QVERIFY(add_article(a));
        QVERIFY(arrange_article(db(), a.number, a.title, arrangement(QStringLiteral("XS0001|张三"), 150.5)).ok);
        const Fetched<QString> info = ghost_writing_info(db(), a.number);
        QVERIFY(info.ok());
        QCOMPARE(*info, QStringLiteral("任务编号：WG2024030001\r\n文章标题：论文\r\n代写要求：要求\r\n"
                                       "送写时间：2024-3-5\r\n任务总金额：150.5\r\n代写人：XS0001|张三"));
        // Without a task the lines stay, empty.
        Article b;
        b.number = QStringLiteral("WG2024030002");
        QVERIFY(add_article(b));
        QVERIFY(
            ghost_writing_info(db(), b.number).value_or({}).startsWith(QStringLiteral("任务编号：WG2024030002\r\n")));

        GhostInfoDialog d(a.number);
        QVERIFY(d.ready());
        QVERIFY(child<QPlainTextEdit>(&d, QStringLiteral("编辑框1"))->toPlainText().contains(QStringLiteral("论文")));
        // The clipboard is checked for \r\n, which the text box cannot show: QPlainTextEdit
        // returns its text with plain \n line ends.
        child<QPushButton>(&d, QStringLiteral("按钮1"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("复制核对内容成功！"));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("任务编号：WG2024030001\r\n")));
    }

    // Five manuscripts, but each of the three tabs shows just one. The second tab accepts the type
    // 代写代发, while the third lists the 写就稿件 of the type 代写 and leaves out the one of the type 代写代发.
    // The manuscript with the status 新稿件 appears nowhere.
    void list_tabs_follow_status_and_cooperation()
    {
        const QList<QPair<QString, QString>> rows{
            {QStringLiteral("待写稿件"), QStringLiteral("代写")},
            {QStringLiteral("在写稿件"), QStringLiteral("代写代发")},
            {QStringLiteral("写就稿件"), QStringLiteral("代写")},
            {QStringLiteral("写就稿件"), QStringLiteral("代写代发")},
            {QStringLiteral("新稿件"), QStringLiteral("代写")},
        };
        for (int i = 0; i < rows.size(); ++i) {
            Article a;
            a.number = QStringLiteral("WG202403000%1").arg(i + 1);
            a.status = rows.at(i).first;
            a.cooperation = rows.at(i).second;
            QVERIFY(add_article(a));
        }
        std::unique_ptr<ListWindow> w(create_ghost_writing_window());
        QCOMPARE(w->windowTitle(), QStringLiteral("代写管理"));
        QCOMPARE(w->tab_bar()->objectName(), QStringLiteral("高级选择夹_代写管理"));
        QVERIFY(child<QLabel>(w.get(), QStringLiteral("标签6")));
        const QList<qint64> expected{1, 1, 1};
        for (int tab = 0; tab < 3; ++tab) {
            w->tab_bar()->setCurrentIndex(tab);
            QCOMPARE(w->row_count(), expected.at(tab));
        }
        // The loop ends on the third tab, so this is the written manuscript, the third in the list
        // of rows.
        QCOMPARE(w->model()->key_at(0), QStringLiteral("WG2024030003"));
        w->resize(1200, 640);
        w->grab().save(dir_.filePath(QStringLiteral("ghost_list.png")));
    }

    void list_commands_ask_and_refuse()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.status = QStringLiteral("在写稿件");
        QVERIFY(add_article(a));
        QStringList opened;
        // Recording handlers take the place of the real windows, so a command can be checked by
        // what it would open. They write to local variables by reference and must not stay
        // registered once this test has returned.
        WindowOpeners::add(QStringLiteral("文章代写安排"), [&](QWidget *, const QVariantMap &args) {
            opened << args.value(QStringLiteral("文章编号")).toString();
        });
        int bookings = 0;
        MoneyRegistrationArgs booked;
        WindowOpeners::add(door::财务登记, [&](QWidget *, const QVariantMap &args) {
            booked = MoneyRegistrationArgs::from(args);
            ++bookings;
        });
        std::unique_ptr<ListWindow> w(create_ghost_writing_window());
        // The manuscript is being written, so it is found on the second tab.
        w->tab_bar()->setCurrentIndex(1);
        w->grid()->setCurrentIndex(w->model()->index(0, 2));

        // Arranging again: Cancel opens nothing, OK opens the single dialog.
        Dialogs::queue_answer(false);
        w->button(QStringLiteral("按钮_代写安排"))->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前文章已安排写手代写过了，需要重新安排么？"));
        Dialogs::queue_answer(true);
        w->button(QStringLiteral("按钮_代写安排"))->click();
        QCOMPARE(opened, QStringList{a.number});

        // The fee payment is refused on 待写稿件, even for the administrator.
        w->tab_bar()->setCurrentIndex(0);
        Dialogs::clear_shown();
        w->button(QStringLiteral("按钮_代写费支出登记"))->click();
        // The whole list is compared, not just its last entry: the refusal must be the only
        // dialog, with no question before it.
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{QStringLiteral("代写中 或 已写就 的稿件 才能进行代写费支出登记！")});
        // On 在写稿件 a ticked manuscript with its fee outstanding opens the booking.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [应交代写费] = 10, [实交代写费] = 0")));
        w->tab_bar()->setCurrentIndex(1);
        // The booking works on ticked rows, so making the row current would not be enough.
        w->model()->set_ticked(0, true);
        w->button(QStringLiteral("按钮_代写费支出登记"))->click();
        QCOMPARE(bookings, 1);
        // The opener receives its arguments as a QVariantMap; reading them back shows that the
        // kind of payment and the manuscript number survive the trip.
        QCOMPARE(booked.kind, int(MoneyKind::WritingFee));
        QCOMPARE(booked.numbers, QStringList{a.number});
        // Paid to within the tolerance: nothing to book.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [实交代写费] = 9.99999995")));
        w->button(QStringLiteral("按钮_代写费支出登记"))->click();
        QCOMPARE(bookings, 1);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有文稿被选择，或者所选文稿相应费用为清费状态！"));
        WindowOpeners::remove(QStringLiteral("财务登记"));

        // The menu offers its tab-bound items by tab.
        QVERIFY(w->menu_action(QStringLiteral("标注为完结稿件")));
        // Registers the stage windows once more, since this test has put its own handler in for
        // one of the names.
        register_stages_windows();
    }

    // The proposed amount is the unit price of the writer's category times the quantity: 50 × 3 =
    // 150, then 50 × 4 = 200 once the quantity is changed. It is only a proposal, and an amount
    // typed afterwards is what gets saved.
    void arrangement_dialog_prices_the_writer()
    {
        QVERIFY(add_category(QStringLiteral("DXF0001"), QStringLiteral("普通"), QStringLiteral("写手"), 50, 1));
        // Replaces the XS0001 stored by init, which has no category.
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("张三"), QStringLiteral("DXF0001")));
        QVERIFY(add_writer(QStringLiteral("XS0002"), QStringLiteral("李四")));
        // Leaves two writers, so the length of the list and its row numbers are known.
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = 'XS0003'")));
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.quantity = 3;
        a.page_fee = 20;
        QVERIFY(add_article(a));

        ArrangeDialog d(a.number);
        QVERIFY(d.ready());
        auto *amount = child<QLineEdit>(&d, QStringLiteral("编辑框_任务金额"));
        QCOMPARE(amount->text(), QStringLiteral("0")); // no writer confirmed yet
        QCOMPARE(child<QLineEdit>(&d, QStringLiteral("编辑框_代写开始时间"))->text(),
                 format_date_text(QDateTime::currentDateTime(), true));
        auto *choose = child<QPushButton>(&d, QStringLiteral("按钮_选择代写人"));
        choose->click();
        // The same button opens and closes the writer list, and its caption tells which comes
        // next.
        QCOMPARE(choose->text(), QStringLiteral("关闭选择"));
        auto *list = child<QListWidget>(&d, QStringLiteral("选择列表框_选择代写人"));
        QCOMPARE(list->count(), 2);
        list->setCurrentRow(0);
        child<QPushButton>(&d, QStringLiteral("按钮_确定选择"))->click();
        QCOMPARE(child<QLineEdit>(&d, QStringLiteral("编辑框_代写稿人"))->text(), QStringLiteral("XS0001|张三"));
        QCOMPARE(amount->text(), QStringLiteral("150"));
        child<QLineEdit>(&d, QStringLiteral("编辑框_代写计费数量"))->setText(QStringLiteral("4"));
        QCOMPARE(amount->text(), QStringLiteral("200"));
        // A writer without a category prices at 0.
        choose->click();
        // Changing to the writer without a category must reset the amount; keeping the 200 of the
        // previous writer would save a wrong fee.
        list->setCurrentRow(1);
        child<QPushButton>(&d, QStringLiteral("按钮_确定选择"))->click();
        QCOMPARE(amount->text(), QStringLiteral("0"));
        amount->setText(QStringLiteral("180"));
        child<QPushButton>(&d, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(article_value(a.number, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|李四"));
        // The page fee of 20 plus the typed 180.
        QCOMPARE(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), 200.0);
        QCOMPARE(tasks_of(a.number).size(), 1);

        // A refused save leaves everything as it was.
        ArrangeDialog again(a.number);
        child<QLineEdit>(&again, QStringLiteral("编辑框_任务金额"))->clear();
        child<QPushButton>(&again, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("任务金额必须填写！"));
        QCOMPARE(tasks_of(a.number).size(), 1);
        // The first arrangement is still in force: a missing amount is refused and not saved as 0.
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 180.0);
    }

    // Both arrangement dialogs: the writer list leaves no gap once closed,
    // and a picker beside a stored date shows that date, not today.
    void arrangement_dialogs_keep_their_shape_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single") << false;
        QTest::newRow("batch") << true;
    }
    // Runs the same steps on either dialog through their common base ArrangeForm.
    void arrangement_dialogs_keep_their_shape()
    {
        QFETCH(bool, batch);
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("张三")));
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.writer = QStringLiteral("XS0001|张三");
        QVERIFY(add_article(a));
        Article b;
        b.number = QStringLiteral("WG2024030002");
        QVERIFY(add_article(b));
        // There is no WHERE, so both manuscripts get the stored date. The batch dialog must show
        // today all the same, which therefore cannot be explained by a missing date.
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [代写开始时间] = '2024-03-05 00:00:00'")));
        std::unique_ptr<ArrangeForm> d;
        if (batch)
            d = std::make_unique<BatchArrangeDialog>(QStringList{a.number, b.number});
        else
            d = std::make_unique<ArrangeDialog>(a.number);
        QVERIFY(d->ready());
        d->show();
        // The height is measured only after the window is on screen, when its layout has its final
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        const QString picker = batch ? QStringLiteral("日期框_送写时间") : QStringLiteral("日期框_代写开始时间");
        // The batch starts at today; the single dialog at the stored start.
        QCOMPARE(child<QDateEdit>(d.get(), picker)->date(), batch ? QDate::currentDate() : QDate(2024, 3, 5));
        const int height = d->height();
        auto *choose = child<QPushButton>(d.get(), QStringLiteral("按钮_选择代写人"));
        choose->click();
        // The resize may come from queued layout events, so they are processed before the height
        // is read.
        QCoreApplication::processEvents();
        QVERIFY(d->height() > height);
        choose->click();
        QCoreApplication::processEvents();
        // Back to the exact starting height: closing the list must also give up the room it took.
        QCOMPARE(d->height(), height);
        // The list can also be closed by confirming a writer, and that way must leave no gap
        // either.
        choose->click();
        child<QListWidget>(d.get(), QStringLiteral("选择列表框_选择代写人"))->setCurrentRow(0);
        child<QPushButton>(d.get(), QStringLiteral("按钮_确定选择"))->click();
        QCoreApplication::processEvents();
        QCOMPARE(d->height(), height);
    }

    // A date or amount that cannot be read stops the save at its box; the
    // forms the readers take are saved as typed.
    void arrangement_reads_typed_values_data()
    {
        // A row names the box to type into and the text. Where refusal is filled, the save must
        // stop and name that label; otherwise start and amount are the values to be found in the
        // manuscript.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // the box's label, empty when saved
        QTest::addColumn<QString>("start");   // stored 代写开始时间 when saved
        QTest::addColumn<double>("amount");
        const QString start = QStringLiteral("编辑框_代写开始时间");
        const QString amount = QStringLiteral("编辑框_任务金额");
        // The date rows expect 180 as the amount, because the test types that before it fills the
        // box under test.
        QTest::newRow("slashed date") << start << "2024/3/1"
                                      << ""
                                      << "2024-03-01 00:00:00" << 180.0;
        QTest::newRow("chinese date") << start << "2024年3月1日"
                                      << ""
                                      << "2024-03-01 00:00:00" << 180.0;
        QTest::newRow("dotted date") << start << "2024.5.1"
                                     << ""
                                     << "2024-05-01 00:00:00" << 180.0;
        // The amount rows leave start empty, which skips the date comparison.
        QTest::newRow("amount in yuan") << amount << "100.5元"
                                        << ""
                                        << "" << 100.5;
        // A comma that sets off three digits is a thousands separator, so 1,500 is read as 1500.
        QTest::newRow("grouped amount") << amount << "1,500"
                                        << ""
                                        << "" << 1500.0;
        // A well-formed date that does not exist: February 2024 has 29 days. It must be refused,
        // not carried over to 1 March.
        QTest::newRow("no date") << start << "2024-2-30"
                                 << "送写时间"
                                 << "" << 0.0;
        QTest::newRow("words for a date") << start << "next week"
                                          << "送写时间"
                                          << "" << 0.0;
        QTest::newRow("words for an amount") << amount << "a hundred"
                                             << "任务金额"
                                             << "" << 0.0;
        // The group after the comma has only two digits. Reading this as 150 would be a guess, so
        // it is refused.
        QTest::newRow("badly grouped amount") << amount << "1,50"
                                              << "任务金额"
                                              << "" << 0.0;
    }

    void arrangement_reads_typed_values()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QString, start);
        QFETCH(double, amount);
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("张三")));
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        ArrangeDialog d(a.number);
        QVERIFY(d.ready());
        // The writer is chosen before the amount is typed, because confirming a writer makes the
        // dialog work out the amount again and would overwrite it.
        child<QPushButton>(&d, QStringLiteral("按钮_选择代写人"))->click();
        child<QListWidget>(&d, QStringLiteral("选择列表框_选择代写人"))->setCurrentRow(0);
        child<QPushButton>(&d, QStringLiteral("按钮_确定选择"))->click();
        child<QLineEdit>(&d, QStringLiteral("编辑框_任务金额"))->setText(QStringLiteral("180"));
        auto *typed = child<QLineEdit>(&d, box);
        typed->setText(text);
        // The dialog is shown because a refused save is checked for staying visible and for
        // putting the focus into the faulty box.
        d.show();
        child<QPushButton>(&d, QStringLiteral("按钮_保存"))->click();
        if (!refusal.isEmpty()) {
            // The message quotes the label the user sees, for example “送写时间”, and not the
            // objectName of the box.
            QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“%1”").arg(refusal)),
                     qPrintable(Dialogs::shown_texts().last()));
            QCOMPARE(d.result(), 0);
            QVERIFY(d.isVisible());
            QCOMPARE(d.focusWidget(), typed);
            // The bad value is caught before anything is written: there is no task and the
            // manuscript has no writer.
            QVERIFY(tasks_of(a.number).isEmpty());
            QVERIFY(article_value(a.number, QStringLiteral("代写稿人")).toString().isEmpty());
            return;
        }
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), amount);
        if (!start.isEmpty())
            QCOMPARE(read_date(article_value(a.number, QStringLiteral("代写开始时间")))
                         .toString(QString::fromLatin1(kStoredDateFormat)),
                     start);
    }

    // Neither number is stored, yet the batch dialog is ready: it opens without reading the
    // manuscripts' data into its boxes.
    void batch_dialog_checks_and_stays_open()
    {
        BatchArrangeDialog d({QStringLiteral("WG2024030001"), QStringLiteral("WG2024030002")});
        QVERIFY(d.ready());
        QVERIFY(child<QLineEdit>(&d, QStringLiteral("编辑框_送写时间")));
        // Pricing by quantity belongs to the single dialog. findChild is called directly because a
        // null result is what is expected here.
        QVERIFY(!d.findChild<QLineEdit *>(QStringLiteral("编辑框_代写计费数量")));
        child<QPushButton>(&d, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("代写人不能缺少！"));
        QCOMPARE(d.result(), 0);
        // Answering no to the question about leaving must keep the dialog open.
        Dialogs::queue_answer(false);
        child<QPushButton>(&d, QStringLiteral("按钮_取消"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("要退出当前操作么？"));
        d.show();
        QVERIFY(d.isVisible());
        d.grab().save(dir_.filePath(QStringLiteral("ghost_batch_arrange.png")));
    }
};

QTEST_MAIN(TestGhostWriting)
#include "test_ghost_writing.moc"
