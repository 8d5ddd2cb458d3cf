// Transfers of a manuscript: key sequence, status, change and delete, and
// the window driven offscreen, against a real SQLite file.

#include "manuscripts/article_transfer.h"
#include "manuscripts/article_transfer_window.h"
#include "tests/common/test_db.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using namespace manudesk;

namespace {
// Manuscript that init() inserts before each test. Every transfer number expected below is this
// text followed by ZR and two digits, as in WG2024030007ZR01.
const QString kArticle = QStringLiteral("WG2024030007");

using test_db::db;
using test_db::exec_or_fail;

// Reads the column with plain SQL instead of through the transfer functions, so a comparison shows
// what is really in the table.
QString status()
{
    return query_scalar(db(), QStringLiteral("SELECT [处理情况] FROM [文章信息表] WHERE [文章编号] = ?"), {kArticle})
        .toString();
}

// Only fills a record in memory. It sets no number, because store_transfer picks one for a new
// transfer and returns it in its result.
TransferRecord transfer(const QString &receiver, double amount = 100)
{
    TransferRecord r;
    r.article = kArticle;
    r.transferor = QStringLiteral("李四");
    r.receiver = receiver;
    r.time = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    r.amount = amount;
    return r;
}
} // namespace

// QtTest runs initTestCase once, init before each test slot and cleanupTestCase last. All slots
// share one open database, so init() rebuilds the rows and no test may rely on what another one
// left. The first three tests call the storage functions directly; the last drives the window and
// checks the same tables.
class TestArticleTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // From here on the tests read message texts from shown_texts() and supply answers through
        // queue_answer().
        Dialogs::set_test_mode(true);
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("transfer.db"), QStringLiteral("pw")));
    }

    void init()
    {
        // The name matters: window_flow expects it in the transferor box of a new transfer.
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("李四"));
        Dialogs::clear_shown();
        // change_and_failures creates this trigger, and it stays in the database file. Dropping it
        // here rather than at the end of that test also covers a failed check, which leaves the
        // slot early. Left in place, it would refuse every later status update.
        exec_or_fail(QStringLiteral("DROP TRIGGER IF EXISTS [refuse_status]"));
        exec_or_fail(QStringLiteral("DELETE FROM [文章信息表]"));
        exec_or_fail(QStringLiteral("DELETE FROM [文章转让信息表]"));
        exec_or_fail(QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文章标题],[处理情况]) VALUES (?,?,?)"),
                     {kArticle, QStringLiteral("论文"), QStringLiteral("待出刊稿件")});
    }

    void cleanupTestCase()
    {
        // The database is closed while dir_ still exists, since the directory is removed only when
        // the test object is destroyed.
        app_state().reset();
        SharedDatabase::close();
    }

    void key_sequence_and_status()
    {
        // Proposing reserves nothing: the first store below still gets ZR01.
        QCOMPARE(propose_transfer_number(db(), kArticle).key, kArticle + QStringLiteral("ZR01"));
        TransferSaveResult first = store_transfer(db(), transfer(QStringLiteral("甲")));
        QVERIFY2(first.ok, qPrintable(first.message));
        QCOMPARE(first.number, kArticle + QStringLiteral("ZR01"));
        QCOMPARE(status(), kTransferredStatus);
        const TransferSaveResult second = store_transfer(db(), transfer(QStringLiteral("乙")));
        QCOMPARE(second.number, kArticle + QStringLiteral("ZR02"));

        // Deleting the last one proposes its number again; the status stays.
        QVERIFY(delete_transfer(db(), second.number));
        QCOMPARE(propose_transfer_number(db(), kArticle).key, kArticle + QStringLiteral("ZR02"));
        QVERIFY(delete_transfer(db(), first.number));
        QCOMPARE(transfer_count(db(), kArticle), 0);
        QCOMPARE(status(), kTransferredStatus);

        // Sequences are per manuscript.
        QCOMPARE(propose_transfer_number(db(), QStringLiteral("WG2024030008")).key, QStringLiteral("WG2024030008ZR01"));
    }

    void change_and_failures()
    {
        const TransferSaveResult added = store_transfer(db(), transfer(QStringLiteral("甲"), 100));
        // Puts the status back so that the later comparison shows a change sets it too, not just
        // an add. No WHERE is needed, as the table holds one row.
        exec_or_fail(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待出刊稿件'"));
        TransferRecord changed = transfer(QStringLiteral("丙"), 250.5);
        // The third argument makes this a change of the stored row instead of an add, so the count
        // below stays at 1.
        const TransferSaveResult r = store_transfer(db(), changed, added.number);
        QVERIFY(r.ok);
        const Fetched<TransferRecord> fetched = read_transfer(db(), added.number);
        QVERIFY(fetched.ok());
        QVERIFY(fetched.has_value());
        const TransferRecord read = *fetched;
        QCOMPARE(read.receiver, QStringLiteral("丙"));
        QCOMPARE(read.amount, 250.5);
        QCOMPARE(status(), kTransferredStatus);
        QCOMPARE(transfer_count(db(), kArticle), 1);

        // An amount another client kept as money text reads as its value.
        exec_or_fail(QStringLiteral("UPDATE [文章转让信息表] SET [转让金额] = '1,500.50' WHERE [转让编号] = ?"),
                     {added.number});
        QCOMPARE(read_transfer(db(), added.number)->amount, 1500.5);

        // A change of a transfer that is not stored fails and sets no status.
        exec_or_fail(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待出刊稿件'"));
        QVERIFY(!store_transfer(db(), changed, kArticle + QStringLiteral("ZR09")).ok);
        QCOMPARE(status(), QStringLiteral("待出刊稿件"));

        // A failed status write leaves no transfer behind.
        exec_or_fail(QStringLiteral("CREATE TRIGGER [refuse_status] BEFORE UPDATE OF [处理情况] ON [文章信息表] "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const TransferSaveResult failed = store_transfer(db(), transfer(QStringLiteral("丁")));
        QVERIFY(!failed.ok);
        QVERIFY(!failed.message.isEmpty());
        QCOMPARE(transfer_count(db(), kArticle), 1);
    }

    void dates_and_pick_lists()
    {
        // The time of day is dropped, and month and day get no leading zero: 3月5日, not 03月05日.
        QCOMPARE(transfer_date_text(QDateTime(QDate(2024, 3, 5), QTime(9, 0))), QStringLiteral("2024年3月5日"));
        QCOMPARE(date_from_text(QStringLiteral("2024年3月5日")).date(), QDate(2024, 3, 5));
        QCOMPARE(date_from_text(QStringLiteral("2024-12-25")).date(), QDate(2024, 12, 25));
        QVERIFY(!date_from_text(QStringLiteral("昨天")).isValid());

        // Stored twice with the same people, so the lists below must drop duplicates.
        store_transfer(db(), transfer(QStringLiteral("甲")));
        store_transfer(db(), transfer(QStringLiteral("甲")));
        // A transfer is written only for a manuscript that exists.
        TransferRecord other = transfer(QStringLiteral("乙"));
        other.article = QStringLiteral("WG2024030008");
        QVERIFY(!store_transfer(db(), other).ok);
        exec_or_fail(QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文章标题]) VALUES (?,?)"),
                     {other.article, QStringLiteral("另一篇")});
        other.transferor = QStringLiteral("王五");
        // The record refused above is accepted once its manuscript row exists.
        store_transfer(db(), other);
        QCOMPARE(distinct_transferors(db()), (QStringList{QStringLiteral("李四"), QStringLiteral("王五")}));
        // 乙 comes before 甲 although 甲 was stored first, so the list is not in storage order.
        QCOMPARE(distinct_receivers(db()), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    }

    void window_flow()
    {
        ArticleTransferWindow w(nullptr, kArticle, QStringLiteral("论文"));
        QVERIFY(w.ready());
        auto box = [&w](const char *name) { return w.findChild<QLineEdit *>(QString::fromUtf8(name)); };
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_文章编号"))->text(), kArticle);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_文章标题"))->text(), QStringLiteral("论文"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_记录数量"))->text(), QStringLiteral("共有0条记录"));
        QCOMPARE(w.history_model()->data_row_count(), 0);
        // No transfers: the totals row still shows, with 0.
        auto totals_row = [&w] {
            const ListModel *m = w.history_model();
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->text(m->data_row_count(), c);
            return m->rowCount() == m->data_row_count() + 1 ? cells : QStringList();
        };
        QCOMPARE(totals_row(), (QStringList{QStringLiteral("合计"), {}, {}, {}, QStringLiteral("0"), {}}));
        QVERIFY(!box("编辑框_接收人")->isEnabled());

        // Saving in the viewing state.
        w.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->setEnabled(true);
        box("编辑框_接收人")->setText(QStringLiteral("甲"));
        // Neither an add nor a change is in progress, so the text in the box does not count as
        // something to save.
        w.store_transfer();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据需保存或数据已保存过！"));
        box("编辑框_接收人")->clear();

        w.start_new_transfer();
        QCOMPARE(box("编辑框_转让编号")->text(), kArticle + QStringLiteral("ZR01"));
        QCOMPARE(box("编辑框_转让人")->text(), QStringLiteral("李四"));
        QVERIFY(box("编辑框_转让时间")->text().contains(QStringLiteral("年")));
        // A second start only shows a message; the add already begun keeps its number.
        w.start_new_transfer();
        QCOMPARE(Dialogs::shown_texts().last(),
                 QStringLiteral("你已执行过新增，不必重复点击！赶紧填写需要填的信息吧，要不就撤销咯！"));
        QCOMPARE(box("编辑框_转让编号")->text(), kArticle + QStringLiteral("ZR01"));
        w.store_transfer();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("接收人不能为空！"));
        box("编辑框_接收人")->setText(QStringLiteral("甲"));
        // What cannot be read is refused at its box, never stored as 0 or NULL.
        const QString status_before = status();
        // Each case gives the box, the text typed and the label the message must quote. "1,50" is
        // refused because its comma does not group thousands, while "1,500.5元" is accepted further
        // down.
        for (const auto &[name, text, label] :
             {std::tuple{"编辑框_转让金额", "abc", "转让金额"}, std::tuple{"编辑框_转让金额", "1,50", "转让金额"},
              std::tuple{"编辑框_转让时间", "2026/13/17", "转让时间"},
              std::tuple{"编辑框_转让时间", "昨天", "转让时间"}}) {
            const QString kept = box(name)->text();
            box(name)->setText(QString::fromUtf8(text));
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("按钮_保存")), Qt::LeftButton);
            QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“%1”").arg(QString::fromUtf8(label))),
                     qPrintable(Dialogs::shown_texts().last()));
            // focusWidget() reports the child that last received setFocus, so this works although
            // the window is never shown.
            QCOMPARE(w.focusWidget(), box(name));
            // The add stays open after a refusal, so the user can correct the box and save again.
            QVERIFY(w.adding());
            QCOMPARE(transfer_count(db(), kArticle), 0);
            QCOMPARE(status(), status_before);
            // Restores the good text so that the next case has a single bad box.
            box(name)->setText(kept);
        }
        // The separator and the unit are removed on saving: the box then shows 1500.5.
        box("编辑框_转让金额")->setText(QStringLiteral("1,500.5元"));
        box("编辑框_转让时间")->setText(QStringLiteral("2026/12/17"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("按钮_保存")), Qt::LeftButton);
        QVERIFY(!w.adding());
        QCOMPARE(status(), kTransferredStatus);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("标签_记录数量"))->text(), QStringLiteral("共有1条记录"));
        QCOMPARE(box("编辑框_转让金额")->text(), QStringLiteral("1500.5"));
        QCOMPARE(read_date(query_scalar(db(), QStringLiteral("SELECT [转让时间] FROM [文章转让信息表]"))).date(),
                 QDate(2026, 12, 17));
        QVERIFY(!box("编辑框_接收人")->isEnabled());

        w.press_modify();
        w.press_modify();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("已点过修改了，不要重复点击，浪费时间，呵呵！"));
        box("编辑框_结款状态")->setText(QStringLiteral("已结清"));
        w.store_transfer();
        QCOMPARE(transfer_count(db(), kArticle), 1);
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [结款状态] FROM [文章转让信息表]")).toString(),
                 QStringLiteral("已结清"));
        w.grab().save(dir_.filePath(QStringLiteral("article_transfer.png")));

        // A refused date does not stand between the user and the stored row:
        // clicking it shows the stored transfer and ends the change.
        w.press_modify();
        box("编辑框_转让时间")->setText(QStringLiteral("2026-13-45"));
        // Both boxes are now wrong, yet the message names the time, so its refusal is reported
        // ahead of the amount's.
        box("编辑框_转让金额")->setText(QStringLiteral("abc"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("按钮_保存")), Qt::LeftButton);
        QVERIFY(Dialogs::shown_texts().last().contains(QStringLiteral("“转让时间”")));
        // The count is kept to show that the click opens no further message.
        const int shown = Dialogs::shown_texts().size();
        auto *history = w.findChild<QTableView *>(QStringLiteral("高级表格1"));
        emit history->clicked(w.history_model()->index(0, 0));
        QCOMPARE(Dialogs::shown_texts().size(), shown);
        QCOMPARE(box("编辑框_转让时间")->text(), transfer_date_text(QDateTime(QDate(2026, 12, 17), QTime(0, 0))));
        QCOMPARE(box("编辑框_转让金额")->text(), QStringLiteral("1500.5"));
        QVERIFY(!box("编辑框_接收人")->isEnabled());

        // Delete the selected transfer; the totals row deletes nothing.
        auto *grid = w.findChild<QTableView *>(QStringLiteral("高级表格1"));
        // With one transfer stored, row 0 is data and row 1 is the totals row.
        grid->setCurrentIndex(w.history_model()->index(1, 0));
        w.delete_transfer();
        QCOMPARE(transfer_count(db(), kArticle), 1);
        grid->setCurrentIndex(w.history_model()->index(0, 0));
        // Declining the confirmation keeps the row and its selection, so the next call can delete
        // it without selecting again.
        Dialogs::queue_answer(false);
        w.delete_transfer();
        QCOMPARE(transfer_count(db(), kArticle), 1);
        Dialogs::queue_answer(true);
        w.delete_transfer();
        QCOMPARE(transfer_count(db(), kArticle), 0);
        QCOMPARE(totals_row(), (QStringList{QStringLiteral("合计"), {}, {}, {}, QStringLiteral("0"), {}}));
        QCOMPARE(box("编辑框_转让编号")->text(), QString());
        QCOMPARE(status(), kTransferredStatus);
    }

private:
    QTemporaryDir dir_;
};

// Creates the application object that widgets need and runs the slots. The .moc include has to
// follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestArticleTransfer)
#include "test_article_transfer.moc"
