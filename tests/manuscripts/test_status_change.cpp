// Status change, batch field change and the author's article list: the
// logic against a real SQLite file, and the three dialogs offscreen.

#include "desk/dialogs.h"
#include "engine/schema.h"
#include "engine/typed_values.h"
#include "manuscripts/article_editor.h"
#include "manuscripts/overview.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "tests/desk/test_list_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;

namespace {

// Reads one cell of one article. The column name cannot be bound, so it goes in through
// quote_identifier, while the number is a bound parameter. The tests tell two cases apart by the
// result: an invalid value means no article has that number, a null one that the cell was never
// filled.
QVariant column_of(const QString &number, const QString &column)
{
    return query_scalar(SharedDatabase::db(),
                        QStringLiteral("SELECT ") + quote_identifier(column)
                            + QStringLiteral(" FROM [文章信息表] WHERE [文章编号] = ?"),
                        {number});
}

// Counts through the overview's own tab condition and not a hand-written WHERE, so a batch write
// is judged by whether the overview would list the articles afterwards.
qint64 reviewed_passed_rows()
{
    ListTabConfig tab;
    for (const ListTabConfig &t : overview_tabs())
        if (t.title == QStringLiteral("审过稿件"))
            tab = t;
    ListFilter f;
    // The tab's condition travels as the status part of the filter. build_conditions then turns it
    // into the WHERE text for the dialect of the open connection.
    f.status = tab.condition;
    const ConditionResult c = build_conditions(overview_source(), f, dialect_of(SharedDatabase::db()));
    return count_list(SharedDatabase::db(), overview_source(), c.where, {}, 20).count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, init before
// each test function and each data row. The database file lives in dir_ and is shared by the whole
// run, so whatever init does not reset is carried into the next test.
class TestStatusChange : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // A failed check here makes Qt Test skip the whole class, so no test runs without an open
    // database. Test mode has to be on before the first window: it lets a click return with its
    // text recorded and its question answered from the queue, with no one at the screen.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        Dialogs::set_test_mode(true);
    }
    // Gives each test articles 1 to 3 in status 审结稿件 and an administrator. A test may therefore
    // sign in as staff or change a row and leave it so; the next one starts afresh, with no dialog
    // texts left over.
    void init()
    {
        QVERIFY(clear_articles());
        QVERIFY(add_articles(3, QStringLiteral("审结稿件")));
        sign_in_admin();
        Dialogs::clear_shown();
    }

    void status_change_sets_the_status_only()
    {
        // Taken before the change, since the stored time is not known in advance; the comparison
        // afterwards shows that the update left it alone.
        const QVariant registered = column_of(number_of(1), QStringLiteral("登记时间"));
        CommandResult r = change_article_status(SharedDatabase::db(), number_of(1), QStringLiteral("待审稿件"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(column_of(number_of(1), QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        QCOMPARE(column_of(number_of(1), QStringLiteral("登记时间")), registered);
        QCOMPARE(column_of(number_of(1), QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        // Article 2 must keep its status, which shows that the update is limited to the number
        // passed in.
        QCOMPARE(column_of(number_of(2), QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));

        // Statuses of the review dialogs are not offered; a lost row is no success.
        QCOMPARE(offered_statuses().size(), 11);
        QVERIFY(!offered_statuses().contains(QStringLiteral("在审稿件")));
        // The text begins with a status in use, so the check has to compare the whole text, not
        // its start. If it were pasted into the statement, the quote would close the literal and
        // the rest would change the condition.
        r = change_article_status(SharedDatabase::db(), number_of(2), QStringLiteral("审结稿件' OR 1=1 --"));
        QVERIFY(!r.ok);
        // The status is a valid one, but no article has this number. An update that hits no row
        // raises no SQL error, so the function has to notice it and report it; the message joins
        // the general heading with the reason.
        r = change_article_status(SharedDatabase::db(), QStringLiteral("WG2099010001"), QStringLiteral("新稿件"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("稿件状态修改失败！")));
        QVERIFY(r.message.contains(stored_texts::kArticleGone));
    }

    // The batch dialog offers every column the user may change: not the
    // identity, the document's file name (only the editor renames it with the
    // file), nor what the ledger keeps; the rights rule takes more away.
    void batch_columns_are_every_column_the_user_may_change()
    {
        // Read while the administrator from init is signed in, so what is absent here is withheld
        // from everyone by rule and not by a missing right.
        const QStringList all = batch_field_columns();
        for (const char *c : {"文章ID", "文档名称", "后缀名", "财务收入状态", "财务支出状态", "提成支付状态",
                              "实收款合计", "应交款合计", "支出合计", "文章利润", "实交版面费", "实付员工提成"})
            QVERIFY2(!all.contains(QString::fromUtf8(c)), c);
        // The counterpart of the loop above: a rule that held back too much would fail here, and
        // QVERIFY2 prints the name of the column concerned.
        for (const char *c : {"文章编号", "合作类型", "作者姓名", "收稿人", "处理情况", "审稿人", "审稿意见",
                              "审结时间", "安排页码", "代写开始时间", "代写完成时间", "代写稿交作者时间", "转让时间",
                              "转让对象", "转让说明", "样刊数量", "应交代写费", "应收款合计"})
            QVERIFY2(all.contains(QString::fromUtf8(c)), c);
        for (const char *c : {"审稿意见", "样刊数量", "转让时间"}) {
            // One text is tried on three kinds of column. It must be accepted as plain text and as
            // a date, while the integer column 样刊数量 passes this check with either outcome.
            const BatchFieldValue v =
                prepare_batch_field(SharedDatabase::db(), QString::fromUtf8(c), QStringLiteral("2024-3-5"), 1);
            QVERIFY2(v.ok || QString::fromUtf8(c) == QStringLiteral("样刊数量"), c);
        }
        // A hidden column is not offered, nor written; nor are the payables
        // without 查看出手价, nor 收稿人 without the right to hand over.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {}, QStringLiteral("[联系电话]"));
        // The list depends on who is signed in, so it is fetched again after the change of user;
        // the administrator's list above would still hold the withheld columns.
        const QStringList staff = batch_field_columns();
        for (const char *c : {"联系电话", "应交版面费", "应退款额", "其他应付款", "收稿人"})
            QVERIFY2(!staff.contains(QString::fromUtf8(c)), c);
        // The amount due from the author stays on offer, so the missing right takes away the
        // payables and not every money column.
        QVERIFY(staff.contains(QStringLiteral("应收款合计")));
        // The value check applies the same rule as the list. A caller that passes a column name
        // without taking it from the list is refused too, once for a hidden column and once for a
        // missing right.
        QVERIFY(!prepare_batch_field(SharedDatabase::db(), QStringLiteral("联系电话"), QStringLiteral("1"), 1).ok);
        QVERIFY(!prepare_batch_field(SharedDatabase::db(), QStringLiteral("应交版面费"), QStringLiteral("1"), 1).ok);
    }

    // Qt Test pairs this with batch_value_checked_by_column by the _data suffix and runs that
    // function once per row. The count is the number of selected manuscripts; it matters for the
    // key column, which can be given to one manuscript only.
    void batch_value_checked_by_column_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QVariant>("value");

        // A column that does not exist and one that exists but may not be written give the same
        // message, so the rows below share this text.
        const QString unknown = status_change_texts::kUnknownColumn;
        QTest::newRow("unknown column") << QStringLiteral("不存在的列") << QStringLiteral("x") << 1 << unknown
                                        << QVariant();
        QTest::newRow("identity") << QStringLiteral("文章ID") << QStringLiteral("1") << 1 << unknown << QVariant();
        // The name must match a column as a whole. Here two real column names are joined so that,
        // put into an UPDATE, they would set two columns at once.
        QTest::newRow("injected name") << QStringLiteral("[处理情况]=1,[文章编号]") << QStringLiteral("x") << 1
                                       << unknown << QVariant();
        QTest::newRow("empty value") << QStringLiteral("期刊联系人") << QString() << 1 << QStringLiteral("请填写字段值")
                                     << QVariant();
        // The spaces at both ends are part of the expected value: text columns are stored as
        // typed, without trimming.
        QTest::newRow("text as typed") << QStringLiteral("期刊联系人") << QStringLiteral(" 王五 ") << 3 << QString()
                                       << QVariant(QStringLiteral(" 王五 "));
        QTest::newRow("money") << QStringLiteral("应收款合计") << QStringLiteral("1000.05") << 3 << QString()
                               << QVariant(1000.05);
        // The comma is read as a group separator, so 1,500 becomes 1500 and is neither refused nor
        // cut to 1.
        QTest::newRow("money grouped") << QStringLiteral("应收款合计") << QStringLiteral("1,500") << 3 << QString()
                                       << QVariant(1500.0);
        QTest::newRow("integer column") << QStringLiteral("样刊数量") << QStringLiteral("3") << 3 << QString()
                                        << QVariant(qint64(3));
        // A fraction is refused for an integer column, not rounded to 3 or cut to 2.
        QTest::newRow("integer not whole") << QStringLiteral("样刊数量") << QStringLiteral("2.5") << 3
                                           << status_change_texts::kNotInteger << QVariant();
        QTest::newRow("money not a number") << QStringLiteral("应收款合计") << QStringLiteral("一千") << 3
                                            << status_change_texts::kNotNumber << QVariant();
        QTest::newRow("number") << QStringLiteral("总字符数") << QStringLiteral("3500") << 3 << QString()
                                << QVariant(3500.0);
        // Month and day are padded and a midnight time is added, so 2024-3-5 becomes 2024-03-05
        // 00:00:00. In this form comparing the texts gives the same order as comparing the dates.
        QTest::newRow("date") << QStringLiteral("送审时间") << QStringLiteral("2024-3-5") << 3 << QString()
                              << QVariant(QStringLiteral("2024-03-05 00:00:00"));
        QTest::newRow("not a date") << QStringLiteral("送审时间") << QStringLiteral("下周") << 3
                                    << status_change_texts::kNotDate << QVariant();
        // This row and the next differ in the count alone: the same new number is accepted for one
        // manuscript and refused for two, because two articles cannot share a key.
        QTest::newRow("key") << QStringLiteral("文章编号") << QStringLiteral("WG2024039999") << 1 << QString()
                             << QVariant(QStringLiteral("WG2024039999"));
        QTest::newRow("key for many") << QStringLiteral("文章编号") << QStringLiteral("WG2024039999") << 2
                                      << status_change_texts::kKeyForMany << QVariant();
        // This column follows from the amounts. Writing it directly could contradict them, so it
        // is refused even though the text is one of its normal values.
        QTest::newRow("derived status") << QStringLiteral("财务收入状态") << QStringLiteral("已清账") << 1 << unknown
                                        << QVariant();
        QTest::newRow("booked amount") << QStringLiteral("实收款合计") << QStringLiteral("1000") << 1 << unknown
                                       << QVariant();
        QTest::newRow("document name") << QStringLiteral("文档名称") << QStringLiteral("x") << 1 << unknown
                                       << QVariant();
    }
    // The message is compared first, so a failing row prints the text it got. An empty expected
    // message also means that ok must be true, and the value is looked at only then, since a
    // refused input has none to compare.
    void batch_value_checked_by_column()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, message);
        QFETCH(QVariant, value);
        const BatchFieldValue v = prepare_batch_field(SharedDatabase::db(), column, text, count);
        QCOMPARE(v.message, message);
        QCOMPARE(v.ok, message.isEmpty());
        if (v.ok)
            QCOMPARE(v.value, value);
    }

    void batch_change_writes_every_selected_manuscript()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // The starting point: without this zero, the three rows counted after the write could have
        // been in the tab already.
        QCOMPARE(reviewed_passed_rows(), qint64(0));
        const QStringList all = {number_of(1), number_of(2), number_of(3)};
        BatchFieldValue v = prepare_batch_field(db, QStringLiteral("审稿结果"), QStringLiteral("审稿通过"), 3);
        CommandResult r = apply_batch_field(db, all, v);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("修改完成！"));
        // changed counts the articles written, so a partly applied batch could not pass for a
        // complete one.
        QCOMPARE(r.changed, 3);
        QCOMPARE(reviewed_passed_rows(), qint64(3));

        // A date goes in the stored form, so date searches find it.
        v = prepare_batch_field(db, QStringLiteral("出刊时间"), QStringLiteral("2024-6-1"), 2);
        QVERIFY(apply_batch_field(db, {number_of(1), number_of(2)}, v).ok);
        QCOMPARE(column_of(number_of(2), QStringLiteral("出刊时间")).toString(), QStringLiteral("2024-06-01 00:00:00"));
        // Article 3 was not in the list and its date is still null, so the write reaches the
        // listed numbers and no others.
        QVERIFY(column_of(number_of(3), QStringLiteral("出刊时间")).isNull());
    }

    void batch_change_of_money()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // An amount due is followed by the recomputation: nothing received yet.
        BatchFieldValue v = prepare_batch_field(db, QStringLiteral("应收款合计"), QStringLiteral("1000"), 2);
        // Only articles 1 and 2 are passed, which leaves article 3 as the untouched reference for
        // the recomputed status below.
        QVERIFY(apply_batch_field(db, {number_of(1), number_of(2)}, v).ok);
        QCOMPARE(column_of(number_of(1), QStringLiteral("应收款合计")).toDouble(), 1000.0);
        // With 1000 due and nothing received the status moves from 已清账 to 待收款, although the batch
        // wrote only the amount. Had the recomputation been left out, the old status would still
        // stand here.
        QCOMPARE(column_of(number_of(1), QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
        QCOMPARE(column_of(number_of(3), QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));

        // What the bookings keep is never written by a batch, even when a
        // caller hands it over.
        BatchFieldValue booked;
        // Built by hand with ok already true, so it never went through prepare_batch_field.
        // apply_batch_field must therefore check the column itself and not rely on the flag.
        booked.ok = true;
        booked.column = QStringLiteral("实收款合计");
        booked.value = 1000.0;
        QVERIFY(!apply_batch_field(db, {number_of(1)}, booked).ok);
        QVERIFY(column_of(number_of(1), QStringLiteral("实收款合计")).toDouble() < 1000.0);
    }

    void batch_change_is_all_or_nothing()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // The trigger makes SQLite abort any update of article 3, the last in the list, so the
        // failure can come after the first two were already changed inside the transaction.
        QVERIFY(exec_sql(db, QStringLiteral("CREATE TRIGGER block_update BEFORE UPDATE ON [文章信息表] "
                                            "WHEN OLD.[文章编号] = '%1' BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                                 .arg(number_of(3))));
        const BatchFieldValue v = prepare_batch_field(db, QStringLiteral("期刊联系人"), QStringLiteral("王五"), 3);
        const CommandResult r = apply_batch_field(db, {number_of(1), number_of(2), number_of(3)}, v);
        // Dropped before the result is checked. A failed QVERIFY leaves the function at once, and
        // a trigger left behind would break later tests that update article 3.
        QVERIFY(exec_sql(db, QStringLiteral("DROP TRIGGER block_update")));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(status_change_texts::kBatchFailed));
        // Article 1 could be updated without trouble, so its empty field shows that the failure on
        // article 3 undid the whole batch.
        QVERIFY(column_of(number_of(1), QStringLiteral("期刊联系人")).toString().isEmpty());

        // The number of another manuscript is refused by the key: nothing changes.
        const BatchFieldValue key = prepare_batch_field(db, QStringLiteral("文章编号"), number_of(2), 1);
        // The preparation accepts the number although article 2 holds it; the clash comes to light
        // only when it is written. The caller must therefore look at the result of both steps.
        QVERIFY(key.ok);
        QVERIFY(!apply_batch_field(db, {number_of(1)}, key).ok);
        QVERIFY(column_of(number_of(1), QStringLiteral("作者姓名")).isValid());
    }

    // A number changed through the batch write (one manuscript) takes every
    // dependant along.
    void key_change_moves_every_dependant()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // Builds an accepted value directly, so the checks below test what the write itself
        // refuses, without help from prepare_batch_field.
        auto key_value = [](const QString &number) {
            BatchFieldValue v;
            v.ok = true;
            v.column = QStringLiteral("文章编号");
            v.value = number;
            return v;
        };
        const QString from = number_of(1);
        const QString to = QStringLiteral("WG2024039999");
        // The tables that refer to a manuscript by its number. Each gets one row under the old
        // number, so after the change the expected counts are 0 under the old and 1 under the new.
        const QStringList tables = {QStringLiteral("代写任务明细表"), QStringLiteral("寄刊登记表"),
                                    QStringLiteral("文章转让信息表"), QStringLiteral("文稿财务明细表")};
        for (const QString &t : tables)
            QVERIFY(exec_sql(
                db, QStringLiteral("INSERT INTO ") + quote_identifier(t) + QStringLiteral(" ([文章编号]) VALUES (?)"),
                {from}));
        auto rows_of = [&](const QString &table, const QString &number) {
            return query_scalar(db,
                                QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table)
                                    + QStringLiteral(" WHERE [文章编号] = ?"),
                                {number})
                .toInt();
        };

        QVERIFY(prepare_batch_field(db, QStringLiteral("文章编号"), to, 1).ok);
        const BatchFieldValue v = key_value(to);
        const CommandResult r = apply_batch_field(db, {from}, v);
        QVERIFY2(r.ok, qPrintable(r.message));
        // An invalid value means that no row is left under the old number. Together with the next
        // check it shows that the article was renumbered and not copied.
        QVERIFY(!column_of(from, QStringLiteral("作者姓名")).isValid());
        QVERIFY(column_of(to, QStringLiteral("作者姓名")).isValid());
        for (const QString &t : tables) {
            QCOMPARE(rows_of(t, from), 0);
            QCOMPARE(rows_of(t, to), 1);
        }

        // Rows left under a number by no manuscript are not adopted: refused, nothing changes.
        const QString stray = QStringLiteral("WG2024038888");
        // One row in one of the dependent tables is enough. If the change went through, this row
        // would from then on count as belonging to the renumbered article.
        QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [寄刊登记表] ([文章编号]) VALUES (?)"), {stray}));
        const CommandResult refused = apply_batch_field(db, {to}, key_value(stray));
        QVERIFY(!refused.ok);
        QVERIFY(refused.message.contains(overview_texts::number_has_rows_text(stray)));
        QVERIFY(column_of(to, QStringLiteral("作者姓名")).isValid());
        for (const QString &t : tables)
            QCOMPARE(rows_of(t, to), 1);

        // The same number again changes nothing and keeps the rows.
        QVERIFY(apply_batch_field(db, {to}, key_value(to)).ok);
        // Setting a number to itself must not run into the check for rows already there: the rows
        // found under it are the manuscript's own.
        QCOMPARE(rows_of(QStringLiteral("文稿财务明细表"), to), 1);
        // Several manuscripts never get one number, whatever the caller passes.
        QVERIFY(!apply_batch_field(db, {to, number_of(2)}, v).ok);
        // These rows are test data outside the article table, so they are removed here and later
        // tests do not meet rows under numbers that are used again.
        for (const QString &t : tables)
            QVERIFY(exec_sql(db, QStringLiteral("DELETE FROM ") + quote_identifier(t)));
    }

    void author_article_list()
    {
        const QSqlDatabase db = SharedDatabase::db();
        // The lines follow the order of the numbers passed in, here 2 before 1. The number without
        // an article is left out and leaves no blank line, and the line break stands between
        // entries, not after the last.
        QCOMPARE(author_article_text(db, {number_of(2), QStringLiteral("WG2099010001"), number_of(1)}).text,
                 QStringLiteral("作者2：标题2\r\n作者1：标题1"));
        QCOMPARE(author_article_text(db, {}).text, QString());
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll}, QStringLiteral("[作者姓名]"));
        // A hidden author column is masked with *** while the title still shows. The text leaves
        // the program as plain text, so the column right has to be applied when it is built.
        QCOMPARE(author_article_text(db, {number_of(3)}).text, QStringLiteral("***：标题3"));
    }

    void status_dialog()
    {
        StatusChangeWindow w(nullptr, number_of(1), QStringLiteral("标题1"));
        QCOMPARE(w.windowTitle(), QStringLiteral("改变稿件状态"));
        // The children are found by objectName, so these names are part of what the window must
        // keep; a renamed widget gives a null pointer here.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签2"))->text(), QStringLiteral("编号：") + number_of(1));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签3"))->text(), QStringLiteral("题目：标题1"));
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("组合框1"));
        QCOMPARE(combo->count(), 11);
        // The box starts on this entry even though the article's status is 审结稿件, so the preset
        // does not show the stored status.
        QCOMPARE(combo->currentText(), QStringLiteral("待寄刊稿件"));
        w.show();

        combo->setCurrentText(QStringLiteral("待审稿件"));
        // click() runs the handler before it returns, so the answer has to be in the queue
        // beforehand. With No the window stays open and the row keeps its status.
        Dialogs::queue_answer(false);
        w.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("确定要将当前稿件改变为【待审稿件】么？")});
        QVERIFY(w.isVisible());
        QCOMPARE(column_of(number_of(1), QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));

        Dialogs::queue_answer(true);
        w.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
        // An accepted result is how the opener of the dialog learns that something was written.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(column_of(number_of(1), QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        QCOMPARE(column_of(number_of(2), QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));
    }

    void batch_dialog()
    {
        // Articles 1 and 3 are chosen with a gap between them, so a write by range instead of by
        // list would also change article 2 and show below.
        BatchFieldWindow w(nullptr, {number_of(1), number_of(3)});
        QVERIFY(w.ready());
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("组合框_字段名称"));
        QCOMPARE(combo->currentText(), QStringLiteral("合作类型"));
        QCOMPARE(combo->findText(QStringLiteral("文章ID")), -1);
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("标签3"))->text().startsWith(QStringLiteral("【提醒】")));
        w.show();

        auto *ok = w.findChild<QPushButton *>(QStringLiteral("按钮_确定修改"));
        // Nothing is typed yet, so the input is refused before the confirmation question; no
        // answer needs to be queued.
        ok->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("请填写字段值")});

        combo->setCurrentText(QStringLiteral("总字符数"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_字段值"))->setText(QStringLiteral("两千"));
        ok->click();
        // The recorded texts pile up over the clicks, so only the last one is compared.
        QCOMPARE(Dialogs::shown_texts().last(), status_change_texts::kNotNumber);

        // Emptied so that the next comparison can demand the exact sequence: first the question,
        // then the message of success, and nothing else.
        Dialogs::clear_shown();
        combo->setCurrentText(QStringLiteral("合作类型"));
        w.findChild<QLineEdit *>(QStringLiteral("编辑框_字段值"))->setText(QStringLiteral("代写代发"));
        Dialogs::queue_answer(true);
        ok->click();
        QCOMPARE(Dialogs::shown_texts(),
                 (QStringList{QStringLiteral("所有被选数据的同一字段内容都将变成你设置的内容，确定要这样操作么？"),
                              QStringLiteral("修改完成！")}));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(column_of(number_of(1), QStringLiteral("合作类型")).toString(), QStringLiteral("代写代发"));
        QCOMPARE(column_of(number_of(2), QStringLiteral("合作类型")).toString(), QStringLiteral("代发"));
        QCOMPARE(column_of(number_of(3), QStringLiteral("合作类型")).toString(), QStringLiteral("代写代发"));
    }

    void author_list_dialog()
    {
        AuthorArticlesWindow w(nullptr, {number_of(3), number_of(1)});
        QCOMPARE(w.windowTitle(), QStringLiteral("作者文章简明列表"));
        // The text is built with \r\n, but QPlainTextEdit hands its content back with \n alone,
        // hence the different line break in the expected text.
        QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"))->toPlainText(),
                 QStringLiteral("作者3：标题3\n作者1：标题1"));
        w.show();
        // The pictures go to the temporary directory, which is removed together with the test
        // object.
        w.grab().save(dir_.filePath(QStringLiteral("author_articles.png")));
        BatchFieldWindow b(nullptr, {number_of(1)});
        b.show();
        b.grab().save(dir_.filePath(QStringLiteral("batch_field.png")));
        // The title is left out here, so the window must also open with the number alone.
        StatusChangeWindow s(nullptr, number_of(1));
        s.show();
        s.grab().save(dir_.filePath(QStringLiteral("status_change.png")));
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStatusChange)
#include "test_status_change.moc"
