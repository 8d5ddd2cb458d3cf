// Publication registration, marking finished and the sample-issue mailing
// against a real SQLite file: mail numbers, history, batch mailing, waybill
// recall; and the mailing dialog driven offscreen by objectName.

#include "tests/common/ui_driver.h"
#include "tests/stages/test_review_fixture.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "engine/schema.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"
#include "stages/mailing.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace manudesk;
using namespace review_fixture;

namespace {
// Three consecutive manuscript numbers that init() stores afresh before each test. A mailing
// number is built by appending YD and a two-digit count to one of them, for example
// WG2015030007YD01.
const QString A = QStringLiteral("WG2015030007");
const QString B = QStringLiteral("WG2015030008");
const QString C = QStringLiteral("WG2015030009");

// A complete form that add_mailing accepts as it stands, so a test can blank or change one field
// and know which check answered. The mailing number is left unset: adding a mailing assigns one,
// and only the change tests fill it in.
MailingFields fields(const QString &count = QStringLiteral("2"))
{
    MailingFields f;
    f.date_text = QStringLiteral("2024-5-6");
    f.sender = QStringLiteral("张三");
    f.courier = QStringLiteral("顺丰");
    f.waybill = QStringLiteral("SF100");
    f.count_text = count;
    f.receiver = QStringLiteral("李四");
    f.address = QStringLiteral("北京市海淀区");
    f.phone = QStringLiteral("13900000000");
    return f;
}

// Counts stored rows rather than trusting a returned result, so a refusal can be shown to have
// written nothing and a change to have added no row.
int mailings_of(const QString &article)
{
    return query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [文章编号] = ?"), {article})
        .toInt();
}

// A column name cannot be bound as a parameter, so it is spliced into the text and must come from
// a literal in these tests; the number is bound. A mailing that does not exist yields a null
// value, which the tests use as proof of absence.
QVariant mailing_field(const QString &number, const QString &column)
{
    return query_scalar(db(), QStringLiteral("SELECT [%1] FROM [寄刊登记表] WHERE [寄刊编号] = ?").arg(column),
                        {number});
}
} // namespace

// One database file serves the whole run and is emptied before each test, so the slots do not
// depend on each other's rows or on their order. The temporary directory is a member because the
// file has to outlive the individual tests.
class TestMailing : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        // Test mode is switched on before anything opens a dialog: later slots read the messages
        // through shown_texts and answer questions through queue_answer, with nobody at the
        // screen.
        Dialogs::set_test_mode(true);
    }
    // Qt Test calls this before each test function and also before each row of a data-driven one,
    // so a status or count left by one row cannot reach the next.
    void init()
    {
        QVERIFY(clear_all());
        sign_in_admin();
        Dialogs::clear_shown();
        for (const QString &n : {A, B, C})
            QVERIFY(add_review_article(n, QStringLiteral("待寄刊稿件")));
    }

    // In the stored column -1 marks a refusal, so a real count of -1 cannot be a row here; the
    // accepted negative case uses -2 for that reason.
    void publication_count_rules_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::newRow("empty") << QString() << QStringLiteral("请填写样刊数量！") << -1;
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("样刊数量不能为0！") << -1;
        // These two expected texts are built by the functions the engine offers for them, so the
        // rows follow a change of wording or of the range limits.
        const QString unreadable = typed_refusal_message(QStringLiteral("样刊数量"), TypedKind::WholeNumber);
        const QString beyond = whole_range_message(QStringLiteral("样刊数量"), kWholeMin, kWholeMax);
        QTest::newRow("no number") << QStringLiteral("abc") << unreadable << -1;
        QTest::newRow("with a point") << QStringLiteral("2.5") << unreadable << -1;
        // 3000000000 is above 2147483647, the largest signed 32-bit integer, and the next row is
        // one below the smallest, -2147483648. The row "greatest" shows that the upper limit
        // itself is still accepted.
        QTest::newRow("beyond the column") << QStringLiteral("3000000000") << beyond << -1;
        QTest::newRow("below the column") << QStringLiteral("-2147483649") << beyond << -1;
        QTest::newRow("greatest") << QStringLiteral("2147483647") << QStringLiteral("已成功保存数据！") << 2147483647;
        // Only zero is refused for its value; a negative count within the range is saved with its
        // sign.
        QTest::newRow("negative") << QStringLiteral("-2") << QStringLiteral("已成功保存数据！") << -2;
        QTest::newRow("one") << QStringLiteral("1") << QStringLiteral("已成功保存数据！") << 1;
    }
    void publication_count_rules()
    {
        QFETCH(QString, count);
        QFETCH(QString, message);
        QFETCH(int, stored);
        // init() leaves the manuscript at 待寄刊稿件, the very status a successful save sets. It is
        // moved back one step first, otherwise the status check at the end would pass even if the
        // save changed nothing.
        QVERIFY(set_field(A, QStringLiteral("处理情况"), QStringLiteral("待出刊稿件")));
        const StageResult r = save_publication(db(), A, QStringLiteral("2024-5-1"), count);
        QCOMPARE(r.message, message);
        // A refused count must leave the status alone as well, so the manuscript still waits for
        // its issue.
        if (stored == -1) {
            QVERIFY(!r.written);
            QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
            return;
        }
        QCOMPARE(field(A, QStringLiteral("样刊数量")).toInt(), stored);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("待寄刊稿件"));
        // The date was typed as 2024-5-1, without leading zeros, and must still read back as 1 May
        // 2024.
        QCOMPARE(read_date(field(A, QStringLiteral("出刊时间"))).date(), QDate(2024, 5, 1));
    }

    void batch_publication_and_finishing()
    {
        // The batch works on manuscripts waiting for their issue.
        for (const QString &n : {A, B, C})
            QVERIFY(set_field(n, QStringLiteral("处理情况"), QStringLiteral("待出刊稿件")));
        // The batch accepts an empty count, which the single save refuses with 请填写样刊数量！; the count
        // then reads as 0 and the status moves on all the same.
        StageResult r = save_publication_batch(db(), {A, B}, QStringLiteral("2024-5-2"), QString());
        QCOMPARE(r.message, QStringLiteral("已成功批量保存出刊数据！"));
        QCOMPARE(field(B, QStringLiteral("样刊数量")).toInt(), 0);
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("待寄刊稿件"));
        // An unknown manuscript is reported, and nothing of the batch is kept.
        r = save_publication_batch(db(), {C, QStringLiteral("WG2015039999")}, QStringLiteral("2024-5-2"),
                                   QStringLiteral("3"));
        // C is valid and stands first in the list, so its count still reading 0 shows that the
        // failure of the second key undid the whole batch and did not merely stop it there.
        QVERIFY(!r.ok);
        QCOMPARE(field(C, QStringLiteral("样刊数量")).toInt(), 0);
        // A count beyond the column or with a point is refused, never stored as 0.
        QVERIFY(set_field(C, QStringLiteral("样刊数量"), 7));
        // C was given the count 7 beforehand because an untouched count reads as 0, and a wrongly
        // written 0 could not be told from it.
        for (const QString &count : {QStringLiteral("3000000000"), QStringLiteral("2.5")}) {
            r = save_publication_batch(db(), {C}, QStringLiteral("2024-5-2"), count);
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(QStringLiteral("“样刊数量”")), qPrintable(r.message));
            QCOMPARE(field(C, QStringLiteral("样刊数量")).toInt(), 7);
        }

        // Only manuscripts whose two money statuses read 已清账 are finished.
        QVERIFY(set_field(B, QStringLiteral("财务支出状态"), QStringLiteral("未清账")));
        // Marked from the tab that offers it (已寄刊稿件) and shows them; 待寄刊稿件
        // offers no marking, and a tab that does not show them changes nothing.
        FinishResult f = mark_articles_finished(db(), {A, B, A}, QStringLiteral("待寄刊稿件"));
        // Having nothing to mark is not an error: the call succeeds and reports zero marked.
        QVERIFY(f.ok);
        QCOMPARE(f.marked, 0);
        // This is the tab that offers marking, but the batch save above left A and B at 待寄刊稿件, so
        // neither is among the manuscripts it shows.
        f = mark_articles_finished(db(), {A, B, A}, QStringLiteral("已寄刊稿件"));
        QVERIFY(f.ok);
        QCOMPARE(f.marked, 0);
        for (const QString &n : {A, B})
            QVERIFY(set_field(n, QStringLiteral("处理情况"), QStringLiteral("已寄刊稿件")));
        f = mark_articles_finished(db(), {A, B, A}, QStringLiteral("已寄刊稿件"));
        QVERIFY(f.ok);
        // Of the three keys given, A appears twice but counts once and B is skipped for its 未清账,
        // which leaves 1.
        QCOMPARE(f.marked, 1);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("已完结稿件"));
        QCOMPARE(field(B, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
    }

    void mail_numbers_and_single_mailings()
    {
        // Asking for the next number does not use it up: the first mailing added right after still
        // receives YD01.
        QCOMPARE(next_mail_number(db(), A).key, A + QStringLiteral("YD01"));
        StageResult r = add_mailing(db(), A, fields());
        QVERIFY2(r.ok, qPrintable(r.message));
        // value(0) gives an empty string when no key came back, so the comparison below fails
        // cleanly where an index access would abort the run.
        QString number = r.keys.value(0);
        QCOMPARE(number, A + QStringLiteral("YD01"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        // The manuscript is already at 已寄刊稿件 after the first mailing, and a further one is still
        // allowed; it takes the next number, YD02.
        r = add_mailing(db(), A, fields());
        QVERIFY(r.ok);
        number = r.keys.value(0);
        QCOMPARE(number, A + QStringLiteral("YD02"));
        QCOMPARE(mailing_field(number, QStringLiteral("寄刊数量")).toInt(), 2);
        QCOMPARE(read_date(mailing_field(number, QStringLiteral("寄刊时间"))).date(), QDate(2024, 5, 6));

        // Refusals and a count that is no integer write nothing.
        MailingFields bad = fields();
        // Each refused form differs from the complete one in a single field, so each message can
        // be tied to one check.
        bad.phone.clear();
        QCOMPARE(add_mailing(db(), A, bad).message, QStringLiteral("收件人、收件电话、收件地址等均不能为空！"));
        QCOMPARE(add_mailing(db(), A, fields(QString())).message, QStringLiteral("样刊数量不能为空！"));
        QCOMPARE(add_mailing(db(), A, fields(QStringLiteral("两本"))).message, QStringLiteral("样刊数量必须是整数！"));
        QCOMPARE(add_mailing(db(), A, fields(QStringLiteral("2.5"))).message, QStringLiteral("样刊数量必须是整数！"));
        // 3000000000 is a whole number, so it passes the integer check and is stopped by the range
        // check, whose message names the column 寄刊数量 while the checks before it say 样刊数量.
        QCOMPARE(add_mailing(db(), A, fields(QStringLiteral("3000000000"))).message,
                 whole_range_message(QStringLiteral("寄刊数量"), kWholeMin, kWholeMax));
        QCOMPARE(mailings_of(A), 2);

        // A change keeps the number and sets the status again.
        QVERIFY(set_field(A, QStringLiteral("处理情况"), QStringLiteral("待寄刊稿件")));
        MailingFields changed = fields(QStringLiteral("5"));
        changed.number = A + QStringLiteral("YD01");
        changed.remark = QStringLiteral("补寄");
        // change_mailing works on a model that already holds the stored row, so the mailing is
        // loaded by its number before the new fields are handed over.
        EditModel model = mailing_model();
        QVERIFY(model.load(db(), changed.number).has_value());
        QVERIFY(change_mailing(db(), A, &model, changed).ok);
        QCOMPARE(mailing_field(changed.number, QStringLiteral("寄刊数量")).toInt(), 5);
        QCOMPARE(mailing_field(changed.number, QStringLiteral("备注")).toString(), QStringLiteral("补寄"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));

        // Deleting keeps the status; deleting again fails.
        QVERIFY(delete_mailing(db(), changed.number).ok);
        // With both mailings gone the manuscript has none left, yet its status is not taken back
        // to 待寄刊稿件.
        QVERIFY(delete_mailing(db(), A + QStringLiteral("YD02")).ok);
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        QCOMPARE(delete_mailing(db(), changed.number).message, QStringLiteral("删除失败！"));
    }

    void mailing_from_every_status_data()
    {
        QTest::addColumn<QString>("status");
        // The rows come from the program's own status list, so a status added there is tested at
        // once. It is expected to be refused unless it is also named among the three mailable ones
        // in the test body.
        for (const QString &status : values::article_status)
            QTest::newRow(qPrintable(status)) << status;
    }

    // 寄刊登记 is offered on every tab of the publication list and marks the
    // manuscript mailed: new, corrected and batch, each also a second time
    // from where the first save left it. A manuscript of another status
    // (no tab offers it) is refused and keeps it, with no mailing.
    void mailing_from_every_status()
    {
        QFETCH(QString, status);
        for (const QString &n : {A, B, C})
            QVERIFY(set_field(n, QStringLiteral("处理情况"), status));
        // The snapshot is read after the statuses are set, so it matches the database when the
        // first save receives it. After a save moves manuscripts, seen.moved() records the new
        // status, so the next save starts from what the previous one left.
        ArticlesSeen seen = read_articles_seen(db(), {A, B, C});
        StageResult r = add_mailing(db(), A, fields(), seen);
        if (!QStringList{QStringLiteral("待出刊稿件"), QStringLiteral("待寄刊稿件"), QStringLiteral("已寄刊稿件")}
                 .contains(status)) {
            // The result must carry the refusal flag besides being unsuccessful, and its message
            // must contain the engine's own text for a mailing move from this status.
            QVERIFY(!r.ok && r.refusal);
            QVERIFY2(r.message.contains(move_refusal(MoveKind::Mail, status)), qPrintable(r.message));
            QVERIFY(!save_batch_mailing(db(), {B, C}, fields(), seen).ok);
            // A went through the single mailing and B and C through the batch, so this loop covers
            // both ways of saving.
            for (const QString &n : {A, B, C}) {
                QCOMPARE(field(n, QStringLiteral("处理情况")).toString(), status);
                QCOMPARE(mailings_of(n), 0);
            }
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        seen.moved({A}, mailing_texts::kMailed);
        MailingFields changed = fields(QStringLiteral("5"));
        changed.number = r.keys.value(0);
        EditModel model = mailing_model();
        QVERIFY(model.load(db(), changed.number).has_value());
        // The correction runs after A has become 已寄刊稿件 and updates the existing row, so it adds
        // nothing to the count checked at the end.
        r = change_mailing(db(), A, &model, changed, seen);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(add_mailing(db(), A, fields(), seen).ok);
        r = save_batch_mailing(db(), {B, C}, fields(), seen);
        QVERIFY2(r.ok, qPrintable(r.message));
        seen.moved({B, C}, mailing_texts::kMailed);
        QVERIFY(save_batch_mailing(db(), {B, C}, fields(), seen).ok);
        // Each manuscript ends with two mailings by a different route: A has two single ones plus
        // a correction that adds no row, while B and C have one from each of the two batches.
        for (const QString &n : {A, B, C}) {
            QCOMPARE(field(n, QStringLiteral("处理情况")).toString(), mailing_texts::kMailed);
            QCOMPARE(mailings_of(n), 2);
        }
    }

    void batch_mailing_numbers_each_manuscript()
    {
        // B starts with YD01 and YD02, so the batch has to continue at YD03 for it while A and C
        // begin at YD01. That shows the numbers are worked out per manuscript and not once for the
        // batch.
        QVERIFY(add_mailing(db(), B, fields()).ok);
        QVERIFY(add_mailing(db(), B, fields()).ok);
        // The unreadable count is present from the start, yet the sender and then the receiver are
        // complained about first, which fixes the order of the checks.
        MailingFields f = fields(QStringLiteral("x"));
        f.waybill = QStringLiteral("EMS777");
        f.sender.clear();
        QCOMPARE(save_batch_mailing(db(), {A, B, C}, f).message, QStringLiteral("请填寄刊人"));
        f.sender = QStringLiteral("张三");
        f.receiver.clear();
        QCOMPARE(save_batch_mailing(db(), {A, B, C}, f).message, QStringLiteral("请填收件人"));
        f.receiver = QStringLiteral("王五");
        // A count that cannot be read is refused, never stored as 0; an empty one is 0.
        for (const QString &count : {QStringLiteral("x"), QStringLiteral("3000000000"), QStringLiteral("2.5")}) {
            f.count_text = count;
            const StageResult refused = save_batch_mailing(db(), {A, B, C}, f);
            QVERIFY(!refused.ok);
            QVERIFY2(refused.message.contains(QStringLiteral("“寄刊数量”")), qPrintable(refused.message));
            // C is last in the list, and its first number must still be free after each refusal;
            // otherwise the numbers expected below would shift.
            QVERIFY(mailing_field(C + QStringLiteral("YD01"), QStringLiteral("收件人")).isNull());
        }
        // Here an empty count is allowed, unlike in add_mailing, which answers 样刊数量不能为空！.
        f.count_text.clear();
        const StageResult r = save_batch_mailing(db(), {A, B, C}, f);
        QCOMPARE(r.message, QStringLiteral("批量寄刊信息保存完毕！"));
        QCOMPARE(mailing_field(A + QStringLiteral("YD01"), QStringLiteral("邮件编号")).toString(),
                 QStringLiteral("EMS777"));
        QCOMPARE(mailing_field(B + QStringLiteral("YD03"), QStringLiteral("邮件编号")).toString(),
                 QStringLiteral("EMS777"));
        QCOMPARE(mailing_field(C + QStringLiteral("YD01"), QStringLiteral("收件人")).toString(),
                 QStringLiteral("王五"));
        QCOMPARE(mailing_field(C + QStringLiteral("YD01"), QStringLiteral("寄刊数量")).toInt(), 0);
        for (const QString &n : {A, B, C})
            QCOMPARE(field(n, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));

        // Waybill recall: the first mailing with that number, of any manuscript.
        const WaybillReceiver w = recall_waybill(db(), QStringLiteral("EMS777"));
        // Three rows now carry EMS777, all with this receiver, while B's two earlier mailings
        // carry SF100 and another receiver and must not be picked.
        QCOMPARE(w.receiver, QStringLiteral("王五"));
        QCOMPARE(w.address, QStringLiteral("北京市海淀区"));
        // An unknown waybill gives an empty receiver instead of an error.
        QCOMPARE(recall_waybill(db(), QStringLiteral("NONE")).receiver, QString());
        // Five mailings hold this same address, two from the start and three from the batch, but
        // it is offered once. The typed text may match in the middle: 海淀 stands inside 北京市海淀区.
        QCOMPARE(matching_addresses(mailing_addresses(db()), QStringLiteral("海淀")),
                 QStringList{QStringLiteral("北京市海淀区")});
        QCOMPARE(matching_addresses(mailing_addresses(db()), QStringLiteral("上海")), QStringList());
    }

    void mailing_dialog_by_object_name()
    {
        // The receiver details are put on the manuscript itself, since 新增 fills the form from
        // there and not from earlier mailings, of which there are none.
        QVERIFY(exec_sql(db(),
                         QStringLiteral("UPDATE [文章信息表] SET [收刊人] = '赵六', [寄刊地址] = '天津', "
                                        "[联系电话] = '022' WHERE [文章编号] = ?"),
                         {A}));
        // The signed-in user's name is what the dialog proposes as sender, so it is set before the
        // dialog is built.
        app_state().current_user_name = QStringLiteral("管理员");
        MailingDialog d(A);
        QVERIFY(d.ready());
        // Boxes and buttons are looked up by object name at each use, so renaming a widget breaks
        // the test even when the dialog looks the same.
        auto box = [&d](const QString &name) { return ui_driver::child<QLineEdit>(d, name); };
        auto button = [&d](const QString &name) { return ui_driver::child<QPushButton>(d, name); };
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("标签_记录数量"))->text(), QStringLiteral("共有0条记录"));
        // A fresh dialog is in browse state: the receiver box and 保存 stay disabled until 新增 or 修改
        // opens the form.
        QVERIFY(!box(QStringLiteral("编辑框_收件人"))->isEnabled());
        QVERIFY(!button(QStringLiteral("按钮_保存"))->isEnabled());

        button(QStringLiteral("按钮_新增"))->click();
        QVERIFY(d.editing());
        QCOMPARE(box(QStringLiteral("编辑框_寄刊编号"))->text(), A + QStringLiteral("YD01"));
        QCOMPARE(box(QStringLiteral("编辑框_寄刊时间"))->text(), format_date_text(QDateTime::currentDateTime(), true));
        QCOMPARE(box(QStringLiteral("编辑框_寄刊人"))->text(), QStringLiteral("管理员"));
        QCOMPARE(box(QStringLiteral("编辑框_收件人"))->text(), QStringLiteral("赵六"));
        QCOMPARE(box(QStringLiteral("编辑框_收件地址"))->text(), QStringLiteral("天津"));
        QCOMPARE(box(QStringLiteral("编辑框_寄刊数量"))->text(), QStringLiteral("1"));
        // 撤销 empties the boxes and returns to browse.
        button(QStringLiteral("按钮_撤销"))->click();
        QVERIFY(!d.editing());
        QCOMPARE(box(QStringLiteral("编辑框_寄刊编号"))->text(), QString());
        // With no mailing in the history there is nothing to change, so the click ends in a
        // message that points to 新增.
        button(QStringLiteral("按钮_修改"))->click();
        QCOMPARE(Dialogs::shown_texts().last(),
                 QStringLiteral("当前没有可修改的寄刊信息！如要登记寄刊信息，请先点新增！"));

        // Two mailings: the boxes then show the first of the history.
        for (int i = 0; i < 2; ++i) {
            // Only the waybill is typed, because 新增 has already filled in the rest that a save
            // requires. W0 and W1 tell the two rows apart afterwards.
            button(QStringLiteral("按钮_新增"))->click();
            box(QStringLiteral("编辑框_邮件编号"))->setText(QStringLiteral("W%1").arg(i));
            button(QStringLiteral("按钮_保存"))->click();
            QVERIFY(!d.editing());
        }
        QCOMPARE(d.history()->data_row_count(), 2);
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("标签_记录数量"))->text(), QStringLiteral("共有2条记录"));
        // The second save created YD02, but the dialog goes back to the first row of the history,
        // so the boxes show YD01 with waybill W0.
        QCOMPARE(d.current_mailing(), A + QStringLiteral("YD01"));
        QCOMPARE(box(QStringLiteral("编辑框_邮件编号"))->text(), QStringLiteral("W0"));
        QCOMPARE(field(A, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));

        // Modify twice: the second click is told off; the save changes the row.
        button(QStringLiteral("按钮_修改"))->click();
        button(QStringLiteral("按钮_修改"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("已点过修改了，不要重复点击，浪费时间，呵呵！"));
        box(QStringLiteral("编辑框_备注"))->setText(QStringLiteral("改过"));
        button(QStringLiteral("按钮_保存"))->click();
        QCOMPARE(mailing_field(A + QStringLiteral("YD01"), QStringLiteral("备注")).toString(), QStringLiteral("改过"));
        // Still two rows: saving after 修改 updates YD01 in place.
        QCOMPARE(mailings_of(A), 2);

        // Delete asks first; Cancel keeps the mailing.
        Dialogs::queue_answer(false);
        // The question is asked inside the click, so the answer has to be queued beforehand.
        button(QStringLiteral("按钮_删除"))->click();
        QCOMPARE(mailings_of(A), 2);
        Dialogs::queue_answer(true);
        button(QStringLiteral("按钮_删除"))->click();
        QCOMPARE(mailings_of(A), 1);
        // Once YD01 is deleted, the remaining mailing becomes the current one.
        QCOMPARE(d.current_mailing(), A + QStringLiteral("YD02"));
        d.grab().save(dir_.filePath(QStringLiteral("mailing_dialog.png")));
    }

    // Enter, Enter after a save must never reach 删除; a delete takes the
    // row highlighted in the history, also while a new mailing is open.
    void enter_after_save_never_deletes()
    {
        MailingDialog d(A);
        QVERIFY(d.ready());
        d.show();
        // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
        // null and the key presses below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto button = [&d](const QString &name) { return ui_driver::child<QPushButton>(d, name); };
        QPushButton *remove = button(QStringLiteral("按钮_删除"));
        // In a Qt dialog Enter presses the default button or a focused auto-default one, so 删除
        // must be neither.
        QVERIFY(!remove->autoDefault() && !remove->isDefault());
        for (int i = 0; i < 2; ++i) {
            // mouseClick sends real press and release events, closer to a user than click(), which
            // triggers the button directly; this test is about where the focus ends up.
            QTest::mouseClick(button(QStringLiteral("按钮_新增")), Qt::LeftButton);
            ui_driver::child<QLineEdit>(d, QStringLiteral("编辑框_邮件编号"))->setText(QStringLiteral("W%1").arg(i));
            // This test puts no receiver details on the manuscript, so the three boxes a save
            // insists on are filled by hand.
            for (const char *box : {"编辑框_收件人", "编辑框_收件地址", "编辑框_收件电话"})
                ui_driver::child<QLineEdit>(d, QString::fromUtf8(box))->setText(QStringLiteral("张"));
            QTest::mouseClick(button(QStringLiteral("按钮_保存")), Qt::LeftButton);
            QVERIFY(!d.editing());
            // After a save the focus rests on 新增, so a stray Enter opens a new form.
            QCOMPARE(QApplication::focusWidget(), button(QStringLiteral("按钮_新增")));
        }
        QCOMPARE(mailings_of(A), 2);
        // Two confirmations are queued on purpose: if either Enter reached 删除, its question would
        // be answered yes and the row count would drop. Queued refusals would hide the mistake.
        Dialogs::queue_answer(true);
        Dialogs::queue_answer(true);
        // The focus widget is looked up again for the second key press, because the first one may
        // have moved the focus by opening the form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(mailings_of(A), 2);
        QVERIFY(d.editing()); // Enter started the next mailing

        auto *grid = d.findChild<QTableView *>(QStringLiteral("高级表格1"));
        // Rows count from zero, so this highlights YD02 while the form holds a new, unsaved
        // mailing.
        grid->selectRow(1);
        Dialogs::clear_shown();
        Dialogs::queue_answer(true);
        remove->click();
        QCOMPARE(mailings_of(A), 1);
        // YD01 surviving shows that the highlighted row decides what is deleted, not the first row
        // and not the number in the open form.
        QVERIFY(mailing_field(A + QStringLiteral("YD01"), QStringLiteral("寄刊编号")).isValid());
        QVERIFY(!mailing_field(A + QStringLiteral("YD02"), QStringLiteral("寄刊编号")).isValid());
    }

    void batch_mailing_dialog_recalls_by_waybill()
    {
        // C's mailing is the only stored one and carries waybill SF100, so the receiver recalled
        // below for A and B can only come from another manuscript.
        QVERIFY(add_mailing(db(), C, fields()).ok);
        BatchMailingDialog d({A, B});
        QVERIFY(d.ready());
        auto box = [&d](const QString &name) { return ui_driver::child<QLineEdit>(d, name); };
        // The batch form proposes no count, whereas the single form starts with 1.
        QVERIFY(box(QStringLiteral("编辑框_样刊数量"))->text().isEmpty());
        // The receiver is emptied first, so the name found later must have been filled in by the
        // recall.
        box(QStringLiteral("编辑框_收件人"))->clear();
        box(QStringLiteral("编辑框_邮件编号"))->setText(QStringLiteral("SF100"));
        // setText() does not emit editingFinished, which a user causes by pressing Enter or
        // leaving the box, so the signal that starts the lookup is sent by hand.
        emit box(QStringLiteral("编辑框_邮件编号"))->editingFinished();
        QCOMPARE(box(QStringLiteral("编辑框_收件人"))->text(), QStringLiteral("李四"));
        QCOMPARE(box(QStringLiteral("编辑框_收件电话"))->text(), QStringLiteral("13900000000"));
        // The count is still empty here, which the batch save accepts.
        d.findChild<QPushButton *>(QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("批量寄刊信息保存完毕！"));
        QCOMPARE(mailings_of(A), 1);
        QCOMPARE(mailings_of(B), 1);
    }
};

// The macro creates the QApplication that the dialogs need. The moc output is included below it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMailing)
#include "test_mailing.moc"
