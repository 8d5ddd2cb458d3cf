// Writers and their tasks: key proposals, the writer save, the roster, the
// task grid, task add and modify with the recomputation, the article picker,
// and the writer window and editors driven offscreen by objectName.

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/keys.h"
#include "stages/ghost_writing.h"
#include "stages/stages_register.h"
#include "stages/task_editor.h"
#include "stages/task_editor_window.h"
#include "stages/writers.h"
#include "stages/writers_window.h"

#include "tests/stages/test_ghost_fixture.h"
#include <QHeaderView>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

using namespace manudesk;
using namespace ghost_fixture;

namespace {

// Fills a task the way the editor would, with a fixed title and start date so that the tests
// differ only in what they pass. An empty article number is allowed and is used to provoke the
// refusal in add_and_modify_task.
TaskValues task_values(const QString &article, double amount, const QString &description = QStringLiteral("说明"))
{
    TaskValues v;
    v.article_number = article;
    v.title = QStringLiteral("标题");
    v.description = description;
    v.start = QDate(2024, 3, 5);
    v.amount = amount;
    return v;
}

} // namespace

// init empties the tables before each test, so every test builds its own writers and manuscripts
// and may count on numbers starting again at XS0001. The first tests call the stage functions
// directly and read the result back from the database; the last two drive the windows and editors,
// which have to arrive at the same stored values.
class TestWriters : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        register_stages_windows();
    }
    // Clears the rows a previous test left and the messages it recorded. The expected keys and row
    // counts below are exact, so one leftover row would shift them.
    void init()
    {
        QVERIFY(clear_tables());
        sign_in_admin();
        Dialogs::clear_shown();
    }

    // Covers the writer record without any window: the number proposal, adding, modifying and the
    // two refusals.
    void writer_numbers_and_save()
    {
        // With no writer stored, the numbering starts at 1.
        QCOMPARE(next_writer_number(db()).key, QStringLiteral("XS0001"));
        QVERIFY(add_writer(QStringLiteral("XS0012"), QStringLiteral("甲")));
        QVERIFY(add_writer(QStringLiteral("XS0009"), QStringLiteral("乙")));
        // The proposal is the highest number plus one. XS0009 was added last and the numbers below
        // it are free, yet 12 + 1 gives XS0013.
        QCOMPARE(next_writer_number(db()).key, QStringLiteral("XS0013"));

        WriterRecord r;
        r.name = QStringLiteral("丙");
        r.phone = QStringLiteral("139");
        r.account = QStringLiteral("6222");
        // The editor's form of a category, code*name. The stored value checked below is just the
        // part before the star, DXF0002.
        r.fee_category = QStringLiteral("DXF0002*高级");
        // The record has no number of its own. With true the save is an addition and takes the
        // proposed number, which comes back in s.number.
        WriterSaveResult s = save_writer(db(), r, true);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(s.number, QStringLiteral("XS0013"));
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [代写计费类别] FROM [写手信息表] WHERE [写手编号] = ?"),
                              {s.number})
                     .toString(),
                 QStringLiteral("DXF0002"));

        // Modify changes only the writer in the record and keeps account and category.
        Fetched<WriterRecord> read = load_writer(db(), s.number);
        QVERIFY(read.has_value());
        WriterRecord loaded = *read;
        loaded.phone = QStringLiteral("138");
        // Hands the category back as the editor would: the combined text if there is one,
        // otherwise the bare code. The save has to store DXF0002 from either form.
        loaded.fee_category = loaded.fee_category_text.isEmpty() ? loaded.fee_category : loaded.fee_category_text;
        QVERIFY(save_writer(db(), loaded, false).ok);
        read = load_writer(db(), s.number);
        QVERIFY(read.has_value());
        loaded = *read;
        QCOMPARE(loaded.phone, QStringLiteral("138"));
        QCOMPARE(loaded.account, QStringLiteral("6222"));
        QCOMPARE(loaded.fee_category, QStringLiteral("DXF0002"));
        read = load_writer(db(), QStringLiteral("XS0012"));
        QVERIFY(read.has_value());
        // XS0012 was added without a phone. Still empty here, it shows that the update was limited
        // to the number in the record.
        QCOMPARE(read->phone, QString());

        // Refusals.
        WriterRecord empty;
        // The name is tested before anything is written, so a blank record is refused even though
        // it would get a number.
        QCOMPARE(save_writer(db(), empty, true).message, writer_texts::kNameMissing);
        WriterRecord ghost;
        // No writer has this number. A modification that finds no row reports failure and does not
        // add the writer instead.
        ghost.number = QStringLiteral("XS9999");
        ghost.name = QStringLiteral("无");
        QCOMPARE(save_writer(db(), ghost, false).message, writer_texts::kSaveFailed);
    }

    // A writer with tasks stays (a later XS number would inherit them); one
    // without tasks goes.
    void writer_with_tasks_is_kept()
    {
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("甲")));
        QVERIFY(add_writer(QStringLiteral("XS0002"), QStringLiteral("乙")));
        // Inserted directly with just the three columns the test needs, so the refusal rests on a
        // task row that names the writer and not on anything add_task does.
        QVERIFY(exec_sql(db(), QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[写手编号],[任务金额]) "
                                              "VALUES ('XS0002-202403001','XS0002',300)")));
        // The Outcome reads as false when refused and carries the text for the user in message.
        const Outcome kept = delete_writer(db(), QStringLiteral("XS0002"));
        QVERIFY(!kept);
        QCOMPARE(kept.message, writer_texts::kHasTasks);
        QVERIFY(delete_writer(db(), QStringLiteral("XS0001")));
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [写手信息表]")).toInt(), 1);
        // The highest number left is XS0002, so the next is XS0003 and the freed XS0001 is not
        // given out again. Had XS0002 been deleted, the next proposal would have been XS0002, and
        // the new writer would have taken over its tasks.
        QCOMPARE(next_writer_number(db()).key, QStringLiteral("XS0003"));
    }

    void roster_search_takes_the_word()
    {
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("张三")));
        QVERIFY(add_writer(QStringLiteral("XS0002"), QStringLiteral("张四")));
        QVERIFY(add_writer(QStringLiteral("XS0003"), QStringLiteral("李五")));
        // value_or({}) turns a failed read into an empty list, so an error shows up as a wrong
        // count.
        QCOMPARE(writer_roster(db()).value_or({}).size(), 3);
        const QStringList found = writer_roster(db(), QStringLiteral("写手姓名"), QStringLiteral("张")).value_or({});
        // Roster entries are number||name in number order. roster_number and roster_name take such
        // an entry apart again.
        QCOMPARE(found, (QStringList{QStringLiteral("XS0001||张三"), QStringLiteral("XS0002||张四")}));
        QCOMPARE(roster_number(found.first()), QStringLiteral("XS0001"));
        QCOMPARE(roster_name(found.first()), QStringLiteral("张三"));
        // A field outside the list lists everyone rather than reaching the SQL.
        QCOMPARE(writer_roster(db(), QStringLiteral("写手姓名] OR 1=1 --"), QStringLiteral("x")).value_or({}).size(),
                 3);
    }

    // One task is added, changed three times and moved between two manuscripts. The figures build
    // on one another: each manuscript has a page fee of 40, the first task costs 500 and later
    // 600, the second costs 1.
    void add_and_modify_task()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.page_fee = 40;
        Article b = a;
        b.number = QStringLiteral("WG2024030002");
        QVERIFY(add_article(a));
        QVERIFY(add_task_writers());
        // b is a copy of a with another number, so it brings the same page fee of 40.
        QVERIFY(add_article(b));

        const TaskSaveResult added =
            add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(a.number, 500));
        QVERIFY2(added.ok, qPrintable(added.message));
        // Task numbers are the writer's month stem followed by a three-digit serial. The second
        // task of the same writer gets 002 below, although it belongs to another manuscript.
        QCOMPARE(added.task_number, month_stem(QStringLiteral("XS0001")) + QStringLiteral("001"));
        // The manuscript stores its writer as number|name with a single bar, unlike the double bar
        // in the roster.
        QCOMPARE(article_value(a.number, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|张三"));
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 500.0);
        // 500 for the writing plus the page fee of 40.
        QCOMPARE(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), 540.0);
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
        QCOMPARE(task_value(added.task_number, QStringLiteral("任务状态")).toString(), QStringLiteral("在写稿件"));
        QCOMPARE(add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(b.number, 1)).task_number,
                 month_stem(QStringLiteral("XS0001")) + QStringLiteral("002"));

        // modify_task is given both the values as loaded and the values wanted. The difference
        // between them decides what is written and whether the fees are recomputed.
        Fetched<TaskValues> found = load_task(db(), added.task_number);
        QVERIFY(found.has_value());
        TaskValues loaded = *found;
        // Only the description: written alone, no recomputation.
        TaskValues v = loaded;
        v.description = QStringLiteral("新说明");
        TaskSaveResult m =
            modify_task(db(), added.task_number, QStringLiteral("XS0001"), QStringLiteral("张三"), loaded, v);
        QVERIFY(m.ok);
        // settled tells whether the manuscript's fees were recomputed. A changed description does
        // not touch them.
        QVERIFY(!m.settled);
        QCOMPARE(task_value(added.task_number, QStringLiteral("任务说明")).toString(), QStringLiteral("新说明"));

        // The amount: 600, recomputed.
        found = load_task(db(), added.task_number);
        QVERIFY(found.has_value());
        loaded = *found;
        v = loaded;
        v.amount = 600;
        m = modify_task(db(), added.task_number, QStringLiteral("XS0001"), QStringLiteral("张三"), loaded, v);
        QVERIFY(m.settled);
        QCOMPARE(task_value(added.task_number, QStringLiteral("任务金额")).toDouble(), 600.0);
        // The new amount of 600 plus the page fee of 40.
        QCOMPARE(article_value(a.number, QStringLiteral("应交款合计")).toDouble(), 640.0);

        // Moving the task to B: B is being written, both manuscripts recomputed.
        found = load_task(db(), added.task_number);
        QVERIFY(found.has_value());
        loaded = *found;
        v = loaded;
        v.article_number = b.number;
        // The loaded identity belongs to manuscript A. Number and identity have to change
        // together, so that the task points to B's row in both.
        v.article_identity =
            read_row_identity(db(), QStringLiteral("文章信息表"), b.number, QStringLiteral("文章编号")).value_or({});
        m = modify_task(db(), added.task_number, QStringLiteral("XS0001"), QStringLiteral("张三"), loaded, v);
        QVERIFY(m.ok);
        QCOMPARE(task_value(added.task_number, QStringLiteral("文章编号")).toString(), b.number);
        // The moved task's 600 plus the 1 of the task B already had.
        QCOMPARE(article_value(b.number, QStringLiteral("应交代写费")).toDouble(), 601.0);
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 0.0);
        // The recomputation takes A's writing fee down to 0 but leaves the writer's name on it,
        // even though it has no task any more.
        QCOMPARE(article_value(a.number, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|张三"));

        // No manuscript: refused, nothing written.
        QCOMPARE(add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values({}, 1)).message,
                 task_texts::kArticleMissing);
        // A number that belongs to no manuscript is refused as well, not just an empty one.
        QVERIFY(
            !add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(QStringLiteral("WG2099"), 1))
                 .ok);
        // Still the two tasks added at the start: neither refused addition left a row, and the
        // move changed the task in place and did not copy it.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表]")).toInt(), 2);
    }

    // Uses two tasks of one manuscript, 100 and 50, to follow the amounts through the grid's total
    // and through a deletion.
    void task_grid_and_delete()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        QVERIFY(add_task_writers());
        QVERIFY(add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(a.number, 100)).ok);
        const TaskSaveResult second = add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"),
                                               task_values(a.number, 50, QStringLiteral("别的")));
        QVERIFY(second.ok);
        ListModel model;
        // Tab 0 with empty field and word, which means no search. The same model is filled again
        // by each call below.
        QVERIFY(load_writer_tasks(db(), QStringLiteral("XS0001"), 0, {}, {}, &model));
        QCOMPARE(model.data_row_count(), 2);
        QCOMPARE(model.header_texts().mid(0, 4), (QStringList{QStringLiteral("选择"), QStringLiteral("序号"),
                                                              QStringLiteral("任务编号"), QStringLiteral("文章编号")}));
        QVERIFY(model.has_totals_row());
        // 100 + 50. The totals row is not counted in data_row_count(), which stays at 2.
        QCOMPARE(model.totals().value(QStringLiteral("任务金额")), 150.0);
        // A part of the text is enough: 别 finds the task described as 别的.
        QVERIFY(load_writer_tasks(db(), QStringLiteral("XS0001"), 0, QStringLiteral("任务说明"), QStringLiteral("别"),
                                  &model));
        QCOMPARE(model.data_row_count(), 1);
        QVERIFY(load_writer_tasks(db(), QStringLiteral("XS0001"), 1, {}, {}, &model));
        QCOMPARE(model.data_row_count(), 0);
        // The columns depend on the tab and are set even when it has no rows.
        QVERIFY(model.header_texts().contains(QStringLiteral("完成时间")));

        QVERIFY(delete_task(db(), second.task_number));
        QCOMPARE(tasks_of(a.number).size(), 1);
        // The deletion recomputes the manuscript from the task that is left, so 150 becomes 100.
        // That remaining task also keeps the status at 在写稿件.
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 100.0);
        QCOMPARE(article_value(a.number, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
    }

    // The four manuscripts are chosen for the edges: an underscore in an author's name, the last
    // evening of March, the first moment of April, and one that is already being written.
    void picker_lists_by_tab_and_search()
    {
        Article a;
        a.number = QStringLiteral("WG2024030001");
        a.author = QStringLiteral("王_一");
        a.registered = QStringLiteral("2024-03-01 10:00:00");
        Article b = a;
        b.number = QStringLiteral("WG2024030002");
        b.author = QStringLiteral("王二");
        // Late on the last day of the range. It is found only if the end date covers the whole day
        // and not just its midnight.
        b.registered = QStringLiteral("2024-03-31 23:00:00");
        Article c = a;
        c.number = QStringLiteral("WG2024030003");
        // One hour after b and the first moment outside the range.
        c.registered = QStringLiteral("2024-04-01 00:00:00");
        Article d = a;
        d.number = QStringLiteral("WG2024030004");
        d.status = QStringLiteral("在写稿件");
        d.writer = QStringLiteral("XS0001|张三");
        for (const Article &x : {a, b, c, d})
            QVERIFY(add_article(x));
        ListModel model;
        PickerQuery q;
        QVERIFY(load_picker_rows(db(), q, &model));
        // a, b and c. d is being written and has a writer, so it belongs to the other tab.
        QCOMPARE(model.data_row_count(), 3);
        q.descending = true;
        QVERIFY(load_picker_rows(db(), q, &model));
        // c has both the highest number and the latest registration, so it comes first when the
        // order is descending.
        QCOMPARE(model.key_at(0), c.number);
        q.tab = 1;
        QVERIFY(load_picker_rows(db(), q, &model));
        QCOMPARE(model.data_row_count(), 1);
        QVERIFY(model.header_texts().contains(QStringLiteral("代写稿人")));
        // Starts from the defaults again, which takes the query back to the first tab and drops
        // the descending order.
        q = PickerQuery{};
        q.mode = 2;
        q.start = QDate(2024, 3, 1);
        q.end = QDate(2024, 3, 31);
        QVERIFY(load_picker_rows(db(), q, &model));
        // a and b. c is one day too late, and d falls within the dates but is on the other tab.
        QCOMPARE(model.data_row_count(), 2);
        // The keyword matches literally ("_" is no wildcard).
        q.mode = 3;
        q.field = QStringLiteral("作者姓名");
        q.word = QStringLiteral("王_");
        // The dates from the previous query are still set and still apply: c has the same author
        // as a and is left out by its April registration.
        QVERIFY(load_picker_rows(db(), q, &model));
        // As a LIKE wildcard, 王_ would also match 王二 and give two rows.
        QCOMPARE(model.data_row_count(), 1);
        QCOMPARE(model.key_at(0), a.number);
    }

    // One long pass over the windows, in which later steps build on the rows and ticks of earlier
    // ones. The messages are not cleared in between, so each check reads the last one.
    void writer_window_and_editors()
    {
        // One category for writers and one for customers, so the editor further down can show that
        // it offers just the first kind.
        QVERIFY(add_category(QStringLiteral("DXF0001"), QStringLiteral("普通"), QStringLiteral("写手"), 50, 1));
        QVERIFY(add_category(QStringLiteral("DXF0002"), QStringLiteral("客户价"), QStringLiteral("客户"), 80, 2));
        QVERIFY(add_writer(QStringLiteral("XS0001"), QStringLiteral("张三"), QStringLiteral("DXF0001")));
        Article a;
        a.number = QStringLiteral("WG2024030001");
        QVERIFY(add_article(a));
        QVERIFY(add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(a.number, 100)).ok);

        WritersWindow w;
        QVERIFY(w.ready());
        QCOMPARE(child<QListWidget>(&w, QStringLiteral("列表框_写手列表"))->count(), 1);
        // Nothing was clicked yet, so the window shows the first writer by itself. The category
        // appears as code*name, put together from the stored code.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_代写计费类别"))->text(), QStringLiteral("DXF0001*普通"));
        // Unticked: tasks are not loaded.
        QCOMPARE(w.task_model()->data_row_count(), 0);
        // Ticking loads the shown writer's tasks at once.
        child<QCheckBox>(&w, QStringLiteral("选择框_显示代写记录"))->setChecked(true);
        QCOMPARE(w.task_model()->data_row_count(), 1);
        {
            // At the size that hid 结款状态 every column shows, none cut
            // below its header.
            auto *tasks = child<QTableView>(&w, QStringLiteral("高级表格1"));
            w.show();
            w.resize(1158, 680);
            // Column widths depend on the final layout, so the window has to be on screen and its
            // pending events handled before anything is measured.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCoreApplication::processEvents();
            const int columns = w.task_model()->columnCount();
            // Guards the measurements below: with no columns, last would be -1 and the width loop
            // would check nothing.
            QVERIFY(columns > 5);
            const int last = columns - 1;
            // The right edge of the last column has to lie within the visible area, so no sideways
            // scrolling is needed to see it.
            QVERIFY2(tasks->columnViewportPosition(last) + tasks->columnWidth(last) <= tasks->viewport()->width(),
                     qPrintable(QStringLiteral("%1 + %2 > %3")
                                    .arg(tasks->columnViewportPosition(last))
                                    .arg(tasks->columnWidth(last))
                                    .arg(tasks->viewport()->width())));
            for (int c = 0; c < columns; ++c) {
                const QString header = w.task_model()->headerData(c, Qt::Horizontal).toString();
                // A column needs the width its header asks for, but never more than 60: a header
                // asking for 45 needs 45, one asking for 120 needs 60.
                QVERIFY2(tasks->columnWidth(c) >= std::min(60, tasks->horizontalHeader()->sectionSizeHint(c)),
                         qPrintable(header));
            }
        }

        // 修改任务 on the totals row is refused.
        auto *grid = child<QTableView>(&w, QStringLiteral("高级表格1"));
        // The model has one data row, so row 1 is the totals row. It can be the current row but
        // stands for no task.
        grid->setCurrentIndex(w.task_model()->index(1, 2));
        child<QPushButton>(&w, QStringLiteral("按钮_修改任务"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("对不起，当前没有数据可以修改！"));
        child<QPushButton>(&w, QStringLiteral("按钮_任务完成登记"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前可能没有选中可操作的数据！"));
        child<QPushButton>(&w, QStringLiteral("按钮_稿件费用清算"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请在表单左侧选中要操作的数据！"));

        // Two ticked tasks of one manuscript book its fee once.
        QVERIFY(add_task(db(), QStringLiteral("XS0001"), QStringLiteral("张三"), task_values(a.number, 20)).ok);
        // The task was added directly in the database, so the open window has to be told to read
        // its tasks again.
        w.load_writer_tasks();
        QCOMPARE(w.task_model()->data_row_count(), 2);
        w.task_model()->tick_all();
        int bookings = 0;
        MoneyRegistrationArgs booked;
        // The opener captures local variables by reference and is kept in a global registry, so it
        // must be removed again before this function ends.
        WindowOpeners::add(door::财务登记, [&](QWidget *, const QVariantMap &args) {
            booked = MoneyRegistrationArgs::from(args);
            ++bookings;
        });
        {
            // A second window with its own ticks. It lives just for this block, so it is gone
            // before the opener is removed.
            WritersWindow paying;
            child<QCheckBox>(&paying, QStringLiteral("选择框_显示代写记录"))->setChecked(true);
            paying.load_writer_tasks();
            paying.task_model()->tick_all();
            child<QPushButton>(&paying, QStringLiteral("按钮_写费支出登记"))->click();
        }
        WindowOpeners::remove(QStringLiteral("财务登记"));
        // Two ticked tasks of 100 and 20 lead to one registration, whose list names the manuscript
        // once. Booking per task would ask for the same fee twice.
        QCOMPARE(bookings, 1);
        QCOMPARE(booked.numbers, QStringList{a.number});
        QCOMPARE(booked.kind, 2); // the writing fee
        child<QPushButton>(&w, QStringLiteral("按钮_稿件费用清算"))->click();
        // Both tasks of the manuscript added up, 100 + 20.
        QCOMPARE(article_value(a.number, QStringLiteral("应交代写费")).toDouble(), 120.0);
        w.resize(1100, 680);
        w.grab().save(dir_.filePath(QStringLiteral("ghost_writers.png")));

        // The writer editor: add proposes the next number and offers writer categories only.
        WriterEditor e(false, {});
        QVERIFY(e.ready());
        QCOMPARE(child<QLineEdit>(&e, QStringLiteral("编辑框_写手编号"))->text(), QStringLiteral("XS0002"));
        QCOMPARE(child<QComboBox>(&e, QStringLiteral("组合框_代写计价类别"))->count(), 1);
        child<QPushButton>(&e, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), writer_texts::kNameMissing);
        child<QLineEdit>(&e, QStringLiteral("编辑框_写手姓名"))->setText(QStringLiteral("李四"));
        child<QPushButton>(&e, QStringLiteral("按钮_保存"))->click();
        // After a successful save the button is disabled, so a second click cannot add the same
        // writer again.
        QVERIFY(!child<QPushButton>(&e, QStringLiteral("按钮_保存"))->isEnabled());
        QCOMPARE(writer_roster(db()).value_or({}).size(), 2);

        // The task editor in modify mode, then a refused save without a manuscript.
        TaskEditor t(QStringLiteral("XS0001"), QStringLiteral("张三"), tasks_of(a.number).first());
        QVERIFY(t.ready());
        QCOMPARE(child<QLineEdit>(&t, QStringLiteral("编辑框_文章编号"))->text(), a.number);
        QCOMPARE(child<QLineEdit>(&t, QStringLiteral("编辑框_任务金额"))->text(), QStringLiteral("100"));
        TaskEditor fresh(QStringLiteral("XS0001"), QStringLiteral("张三"), {});
        child<QPushButton>(&fresh, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), task_texts::kArticleMissing);

        ArticlePicker p;
        QVERIFY(p.ready());
        // Nothing has been picked in the new picker, so the command stops with a message.
        child<QPushButton>(&p, QStringLiteral("按钮_确定代写"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        // Unreadable typed values stop the task save at their box.
        TaskEditor typed(QStringLiteral("XS0001"), QStringLiteral("张三"), tasks_of(a.number).first());
        const int tasks = tasks_of(a.number).size();
        // The same text serves both boxes, since 2024-3-1x is neither a date nor an amount.
        for (const auto &[box, label] :
             {std::pair{"编辑框_开始时间", "开始时间"}, std::pair{"编辑框_任务金额", "任务金额"}}) {
            auto *edit = child<QLineEdit>(&typed, QString::fromUtf8(box));
            // The good text is put back at the end of each pass. Otherwise the bad date would
            // still be there when the amount is tested, and the message would name the wrong box.
            const QString kept = edit->text();
            edit->setText(QStringLiteral("2024-3-1x"));
            child<QPushButton>(&typed, QStringLiteral("按钮_保存"))->click();
            QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“%1”").arg(QString::fromUtf8(label))),
                     qPrintable(Dialogs::shown_texts().last()));
            // focusWidget() gives the editor's own focus child, which works although this editor
            // was never shown.
            QCOMPARE(typed.focusWidget(), edit);
            edit->setText(kept);
        }
        QCOMPARE(tasks_of(a.number).size(), tasks);
        // The stored amount is still 100, so neither of the stopped saves reached the database.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [任务金额] FROM [代写任务明细表] WHERE [任务编号] = ?"),
                              {tasks_of(a.number).first()})
                     .toDouble(),
                 100.0);
    }

    // The editor closed while its article picker waits goes without a crash.
    void task_editor_closed_while_picking()
    {
        // Created on the heap because WA_DeleteOnClose makes Qt delete it on closing. A local
        // object would be destroyed a second time at the end of the function.
        auto *editor = new TaskEditor(QStringLiteral("XS0001"), QStringLiteral("张三"), {});
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        // Becomes null when the editor is destroyed. After pick_article() the test looks at this
        // guard and no longer at the raw pointer.
        QPointer<TaskEditor> guard(editor);
        // Queued beforehand because pick_article() does not return while the picker waits. The
        // timer fires in the picker's event loop and closes the editor from there.
        QTimer::singleShot(0, editor, [editor] {
            QVERIFY(editor->findChild<ArticlePicker *>());
            editor->close();
        });
        editor->pick_article();
        // The deletion is deferred to the event loop, so the check keeps processing events until
        // the guard is null or the time runs out.
        QTRY_VERIFY(!guard);
    }
};

// Provides main() with a QApplication for the widgets. The .moc include has to follow the class,
// as Q_OBJECT is used in this .cpp file.
QTEST_MAIN(TestWriters)
#include "test_writers.moc"
