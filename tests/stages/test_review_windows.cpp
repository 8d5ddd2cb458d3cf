// The review and publication lists and the check-info window, offscreen by
// objectName: tab conditions against a fixture, the stage commands' tab
// rules and opening rule, the mailing join and the menu per tab.

#include "tests/common/ui_driver.h"
#include "tests/stages/test_review_fixture.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "stages/publication_window.h"
#include "stages/review.h"
#include "stages/review_dialogs.h"
#include "stages/review_window.h"
#include "stages/stages_register.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

using namespace manudesk;
using namespace review_fixture;
using namespace ui_driver;

namespace {
// Builds a fixture number with the counter zero-padded to four digits, so n(5) is WG2024030005 and
// n(21) is WG2024030021. The padding keeps text order and counting order the same.
QString n(int i)
{
    return QStringLiteral("WG202403%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Reads the keys row by row in the order shown and keeps duplicates, so a comparison checks
// sorting as well as content, and a manuscript joined to two mailings counts twice.
QStringList keys(ListWindow &w)
{
    QStringList out;
    for (int r = 0; r < w.model()->data_row_count(); ++r)
        out << w.model()->key_at(r);
    return out;
}

} // namespace

// The tests share one database that initTestCase fills once, and Qt Test runs the slots in the
// order they are declared. init resets the signed-in user, the recorded messages and the recorded
// dialogs, but not the tables. A test that changes n(1) to n(10) in a way a later test would
// notice therefore has to set the row back, and the manuscripts from n(21) on are deleted by the
// tests that add them. dir_ holds the database and the screenshots.
class TestReviewWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // One entry per stage dialog that would have opened, in the form title:number, or
    // title:number,number for a batch. It is filled by the openers from initTestCase and emptied
    // in init.
    QStringList opened_;

private slots:
    // Runs once, before the first test. If a check fails here, Qt Test skips the tests, so none of
    // them runs on a half-filled database.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        // From here on the tests read messages back through Dialogs::shown_texts() instead of
        // answering a box.
        Dialogs::set_test_mode(true);
        // Called before the recorders are added, so that a recorder is the last opener added under
        // its title.
        register_stages_windows();
        // The stage dialogs are recorded, not shown.
        for (const QString &t :
             {QStringLiteral("财务登记"), QStringLiteral("送审登记"), QStringLiteral("批量送审"),
              QStringLiteral("审结登记"), QStringLiteral("批量审结登记"), QStringLiteral("刊期排版登记"),
              QStringLiteral("批量刊期排版登记"), QStringLiteral("出刊登记"), QStringLiteral("批量出刊登记"),
              QStringLiteral("寄刊登记"), QStringLiteral("批量寄刊")}) {
            // The title is captured by value because the opener runs long after the loop and its
            // list are gone. Capturing this is fine, as the test object outlives the windows that
            // call the opener.
            WindowOpeners::add(t, [this, t](QWidget *, const QVariantMap &args) {
                // The list argument is looked at first. Two ticked manuscripts give
                // 批量送审:WG2024030001,WG2024030002, while a single dialog, which passes no list,
                // gives 送审登记:WG2024030002.
                opened_ << t + QLatin1Char(':')
                               + (args.contains(QStringLiteral("文章编号列表"))
                                      ? args.value(QStringLiteral("文章编号列表")).toStringList().join(QLatin1Char(','))
                                      : args.value(QStringLiteral("文章编号")).toString());
            });
        }
        // Emptied first, because the tests compare whole tabs and any other row would show up in
        // them.
        QVERIFY(clear_all());
        QVERIFY(add_review_article(n(1), QStringLiteral("待审稿件")));
        // n(2) and n(3) share the status 写就稿件 and differ in the service alone, which is what
        // decides whether the first review tab lists them.
        QVERIFY(add_review_article(n(2), QStringLiteral("写就稿件"), 0, 0, QStringLiteral("代写代发")));
        QVERIFY(add_review_article(n(3), QStringLiteral("写就稿件"), 0, 0, QStringLiteral("代写")));
        QVERIFY(add_review_article(n(4), QStringLiteral("在审稿件")));
        QVERIFY(add_review_article(n(5), QStringLiteral("审结稿件"), 0, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿通过")));
        QVERIFY(add_review_article(n(6), QStringLiteral("审结稿件"), 0, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿不过")));
        // This result begins with the one n(6) has. A tab that matched by prefix or substring
        // would list n(7) beside n(6), so the row proves that the result is compared whole.
        QVERIFY(add_review_article(n(7), QStringLiteral("审结稿件"), 0, 0, QStringLiteral("代发"),
                                   QStringLiteral("审稿不过，退稿")));
        QVERIFY(add_review_article(n(8), QStringLiteral("待出刊稿件")));
        QVERIFY(add_review_article(n(9), QStringLiteral("已寄刊稿件")));
        QVERIFY(add_review_article(n(10), QStringLiteral("已寄刊稿件")));
        // n(9) gets two mailings and n(10) none. Together they show that the join repeats a
        // manuscript for each mailing and still keeps one that has no mailing.
        QVERIFY(add_mailing(n(9) + QStringLiteral("YD01"), n(9), QStringLiteral("2024-04-02 10:00:00")));
        QVERIFY(add_mailing(n(9) + QStringLiteral("YD02"), n(9), QStringLiteral("2024-05-02 10:00:00")));
        // Leaves n(10) unsettled, so marking it finished has to be refused while n(9) beside it
        // goes through.
        QVERIFY(set_field(n(10), QStringLiteral("财务收入状态"), QStringLiteral("未清账")));
    }
    // Runs before each test. Some tests end signed in as 李四 with few rights or hidden columns, so
    // the administrator is signed in again here.
    void init()
    {
        sign_in_admin();
        Dialogs::clear_shown();
        opened_.clear();
        // The application state outlives the windows, so a row remembered from one test's grid
        // could otherwise carry over to the next list.
        app_state().remembered_grid_row = 0;
    }

    // Each tab change has to load the grid again, since the keys are read straight after
    // setCurrentIndex with no other command in between.
    void review_tabs_list_their_manuscripts()
    {
        std::unique_ptr<ListWindow> w(create_review_list());
        QTabBar *tabs = w->findChild<QTabBar *>(QStringLiteral("高级选择夹_审稿管理"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(keys(*w), (QStringList{n(1), n(2)})); // 代写代发 in 写就稿件 too, 代写 not
        tabs->setCurrentIndex(1);
        QCOMPARE(keys(*w), QStringList{n(4)});
        tabs->setCurrentIndex(2);
        QCOMPARE(keys(*w), QStringList{n(5)});
        tabs->setCurrentIndex(3);
        QCOMPARE(keys(*w), QStringList{n(6)}); // another result shows on no tab

        // A keyword on tab 0 filters both halves of its condition.
        tabs->setCurrentIndex(0);
        w->findChild<QComboBox *>(QStringLiteral("组合框_查询字段"))->setCurrentText(QStringLiteral("作者姓名"));
        w->findChild<QLineEdit *>(QStringLiteral("编辑框_关键词"))->setText(QStringLiteral("作者02"));
        click(w.get(), QStringLiteral("按钮_关键词查询"));
        // n(1) is on this tab through 待审稿件 and n(2) through 写就稿件 with 代写代发. A keyword tied to the
        // second half alone would leave n(1) in the list.
        QCOMPARE(keys(*w), QStringList{n(2)});
        // The picture is there to be looked at. The result of save() is not checked, so a failed
        // write does not fail the test.
        w->grab().save(dir_.filePath(QStringLiteral("review_list.png")));
    }

    // Walks one window through several tabs and users. The recorded messages and openings pile up
    // until they are cleared, so the steps that compare a whole list clear it first.
    void review_stage_commands_follow_their_tabs()
    {
        std::unique_ptr<ListWindow> w(create_review_list());
        QTabBar *tabs = w->tab_bar();
        // 审结登记 and 刊期排版登记 are refused on 待审稿件 before anything is collected.
        click(w.get(), QStringLiteral("按钮_审结登记"));
        click(w.get(), QStringLiteral("按钮_刊期排版登记"));
        QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("只有【在审稿件】 可以进行审结登记！"),
                                                      QStringLiteral("只有【审过稿件】 可以进行此操作！")}));
        // Nothing ticked: the current row opens the single dialog.
        w->grid()->setCurrentIndex(w->model()->index(1, 2));
        // Row 1 of the first tab is n(2), so the number passed on shows that the command took the
        // current row and not simply the first one.
        click(w.get(), QStringLiteral("按钮_送审安排"));
        QCOMPARE(opened_, QStringList{QStringLiteral("送审登记:") + n(2)});
        // Two ticked: the notice, then the batch dialog.
        opened_.clear();
        // The check below reads the first message, which would still be one of the two refusals
        // above if they were not cleared.
        Dialogs::clear_shown();
        // The current row is still n(2), yet both numbers are passed on: ticks take precedence
        // over the current row, and the batch gets them in grid order.
        w->model()->set_ticked(0, true);
        w->model()->set_ticked(1, true);
        click(w.get(), QStringLiteral("按钮_送审安排"));
        QCOMPARE(opened_, QStringList{QStringLiteral("批量送审:") + n(1) + QLatin1Char(',') + n(2)});
        QVERIFY(Dialogs::shown_texts().first().startsWith(QStringLiteral("现在即将进入批量处理界面")));

        // 审过稿件 refuses a submission even with ticked rows.
        tabs->setCurrentIndex(2);
        // Row 0 of this tab is n(5), the one manuscript with the result 审稿通过.
        w->model()->set_ticked(0, true);
        opened_.clear();
        Dialogs::clear_shown();
        click(w.get(), QStringLiteral("按钮_送审安排"));
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("已审结并通过的稿件不能再作审稿安排！")});
        QVERIFY(opened_.isEmpty());
        // With no more than this one manuscript chosen, the single dialog opens and not the batch
        // one. The same tab that refuses a submission allows the scheduling.
        click(w.get(), QStringLiteral("按钮_刊期排版登记"));
        QCOMPARE(opened_, QStringList{QStringLiteral("刊期排版登记:") + n(5)});

        // Money buttons test the user's rights first.
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"), {kSeesAll});
        Dialogs::clear_shown();
        w->model()->set_ticked(0, true);
        click(w.get(), QStringLiteral("按钮_收款登记"));
        click(w.get(), QStringLiteral("按钮_文稿财务清算"));
        // Two clicks, two messages: the receipt is refused for this user, while the settlement
        // next to it completes without that right.
        QCOMPARE(Dialogs::shown_texts(), (QStringList{QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！"),
                                                      QStringLiteral("文稿财务清算完毕！")}));
        // An administrator with nothing outstanding gets the list's text.
        sign_in_admin();
        Dialogs::clear_shown();
        // Still holds the scheduling dialog opened above, which would make the empty check below
        // fail.
        opened_.clear();
        click(w.get(), QStringLiteral("按钮_版费支出登记"));
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{QStringLiteral("请在表单最左侧选择列选中要操作的文稿！已清费的文稿不能执行此操作。")});
        QVERIFY(opened_.isEmpty());
    }

    // A payment the user may not book is refused at the button: nothing
    // opens, the page is not read again and his ticks stay.
    void refused_money_button_keeps_the_ticks()
    {
        // Gives n(8) open amounts on both sides, 300 to pay and 500 to receive. With nothing
        // outstanding the buttons could refuse for that reason, and the test would say nothing
        // about rights.
        QVERIFY(set_field(n(8), QStringLiteral("应交版面费"), 300));
        QVERIFY(set_field(n(8), QStringLiteral("应收款合计"), 500));
        QVERIFY(set_field(n(8), QStringLiteral("财务收入状态"), QStringLiteral("待收款")));
        std::unique_ptr<ListWindow> w(create_publication_list());
        // 李四 holds 财务管理 here, which covers receipts. The refusal below shows that booking a
        // payment takes more than that.
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"), {kSeesAll, QStringLiteral("财务管理")});
        w->model()->set_ticked(0, true);
        click(w.get(), QStringLiteral("按钮_版费支出登记"));
        QCOMPARE(Dialogs::shown_texts(), QStringList{kNoPaymentRight});
        QVERIFY(opened_.isEmpty());
        // Reading the page again would drop the tick, so a key still ticked shows that the refusal
        // came before any reload. The next click depends on this tick.
        QCOMPARE(w->model()->ticked_keys(), QStringList{n(8)});
        // A receipt stays his: the registration opens for the ticked row.
        click(w.get(), QStringLiteral("按钮_收款登记"));
        // The recorded messages are printed on failure, as they tell why the registration did not
        // open.
        QVERIFY2(opened_ == QStringList{QStringLiteral("财务登记:") + n(8)},
                 qPrintable(Dialogs::shown_texts().join(QLatin1Char('\n'))));
        // Puts n(8) back to settled with nothing owed, since publication_tabs_join_the_mailings
        // uses the same manuscript later.
        QVERIFY(set_field(n(8), QStringLiteral("应交版面费"), 0));
        QVERIFY(set_field(n(8), QStringLiteral("应收款合计"), 0));
        QVERIFY(set_field(n(8), QStringLiteral("财务收入状态"), QStringLiteral("已清账")));
    }

    // 批量刊期排版登记 for a user the issue is hidden from: the box shows no
    // stored issue and says that left blank it keeps each manuscript's own.
    void batch_schedule_with_the_issue_hidden()
    {
        // n(5) needs a stored issue, because an empty box over an empty column would prove nothing
        // about hiding.
        QVERIFY(set_field(n(5), QStringLiteral("安排刊期"), QStringLiteral("2024年第3期")));
        sign_in_as(QStringLiteral("YG0002"), QStringLiteral("李四"), {kSeesAll}, QStringLiteral("[安排刊期]"));
        BatchScheduleDialog d({n(5), n(6)});
        auto *issue = d.findChild<QLineEdit *>(QStringLiteral("编辑框_安排刊期"));
        QVERIFY(issue);
        // The box stays truly empty and the notice goes into the placeholder, which is not part of
        // text(). A mask put into the box itself could be taken for a typed issue.
        QCOMPARE(issue->text(), QString());
        QVERIFY2(issue->placeholderText().contains(review_texts::kKeepsStoredIssue),
                 qPrintable(issue->placeholderText()));
        // A null QVariant of string type, which Qt binds as SQL NULL, so the column goes back to
        // holding no value and not an empty string.
        QVERIFY(set_field(n(5), QStringLiteral("安排刊期"), QVariant(QMetaType(QMetaType::QString))));
    }

    void publication_tabs_join_the_mailings()
    {
        std::unique_ptr<ListWindow> w(create_publication_list());
        QTabBar *tabs = w->findChild<QTabBar *>(QStringLiteral("高级选择夹_出刊管理"));
        QVERIFY(tabs);
        QCOMPARE(keys(*w), QStringList{n(8)});
        // 出刊登记 only on 待出刊稿件; 寄刊登记 on every tab.
        click(w.get(), QStringLiteral("按钮_出刊登记"));
        QCOMPARE(opened_, QStringList{QStringLiteral("出刊登记:") + n(8)});
        tabs->setCurrentIndex(2);
        // Three rows for two manuscripts: n(9) once for each of its mailings, and n(10) once
        // although it has none. An inner join would lose n(10).
        QCOMPARE(keys(*w), (QStringList{n(9), n(9), n(10)})); // mailed twice: two rows
        QCOMPARE(w->row_count(), 3);
        opened_.clear();
        click(w.get(), QStringLiteral("按钮_出刊登记"));
        // The last message is taken, as this test has not cleared the list since it began.
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("只有【待出刊稿件】才能进行出刊登记！"));
        QVERIFY(opened_.isEmpty());

        // Menu items per tab.
        QVERIFY(w->menu_action(QStringLiteral("标注为已完结稿件")));
        tabs->setCurrentIndex(0);
        // Raises the grid's context menu signal directly, as no mouse event is sent in this test.
        // It follows the tab change because the items are expected to match the tab at the moment
        // the menu is asked for.
        QMetaObject::invokeMethod(w->grid(), "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
        QVERIFY(!w->menu_action(QStringLiteral("标注为已完结稿件"))->isVisible());
        QVERIFY(!w->menu_action(QStringLiteral("打印快递单"))->isVisible());
        // The request returns with the menu still open, so it is closed before the tab changes
        // underneath it.
        w->menu()->hide();
        tabs->setCurrentIndex(2);
        QMetaObject::invokeMethod(w->grid(), "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
        QVERIFY(w->menu_action(QStringLiteral("标注为已完结稿件"))->isVisible());
        QVERIFY(w->menu_action(QStringLiteral("打印快递单"))->isVisible());
        w->menu()->hide();

        // Marking finished: the hint always; only settled manuscripts change.
        Dialogs::clear_shown();
        // Ticks all three rows, so n(9) is passed twice and n(10) once. The hint still appears a
        // single time.
        w->model()->tick_all();
        click(w.get(), QStringLiteral("按钮_文稿完结标注"));
        QCOMPARE(Dialogs::shown_texts(),
                 QStringList{QStringLiteral("提示：只有收支清账的稿件才可以标注为 完结状态！")});
        QCOMPARE(field(n(9), QStringLiteral("处理情况")).toString(), QStringLiteral("已完结稿件"));
        QCOMPARE(field(n(10), QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        // Both rows of n(9) leave the tab with its new status, and the refused n(10) stays.
        QCOMPARE(keys(*w), QStringList{n(10)});
        tabs->setCurrentIndex(1);
        Dialogs::clear_shown();
        click(w.get(), QStringLiteral("按钮_文稿完结标注"));
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("只有已寄刊稿件可以进行文稿完结标注！")});
        // Returns n(9) to the status the fixture gave it.
        QVERIFY(set_field(n(9), QStringLiteral("处理情况"), QStringLiteral("已寄刊稿件")));
        w->grab().save(dir_.filePath(QStringLiteral("publication_list.png")));
    }

    // Follows n(21) from submission to conclusion. The order matters: the conclusion dialog is
    // opened on the manuscript that the first dialog has just moved to 在审稿件.
    void submission_dialogs_by_object_name()
    {
        QVERIFY(add_review_article(n(21), QStringLiteral("待审稿件"), 800));
        QVERIFY(add_review_article(n(22), QStringLiteral("待审稿件"), 800));
        {
            SubmissionDialog d({n(21)});
            QVERIFY(d.ready());
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_送审时间"))->text(),
                     format_date_text(QDateTime::currentDateTime(), true));
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("编辑框_应交版面费"))->text(), QStringLiteral("800"));
            d.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿人"))->setText(QStringLiteral("审稿人甲"));
            click(&d, QStringLiteral("按钮_保存"));
            QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("已保存数据！"));
            // Read from the database and not from the dialog, so the message about saved data is
            // backed by the stored row.
            QCOMPARE(field(n(21), QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
            d.grab().save(dir_.filePath(QStringLiteral("submission.png")));
        }
        {
            // The result pick list shows what the result box holds: nothing yet.
            ConclusionDialog c({n(21)});
            QVERIFY(c.ready());
            QVERIFY(c.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿结果"))->text().isEmpty());
            QCOMPARE(c.findChild<QComboBox *>(QStringLiteral("组合框_审稿结果"))->currentText(), QString());
            // 保存 without a result: told so, and the dialog keeps the typed opinion.
            c.show();
            c.findChild<QPlainTextEdit *>(QStringLiteral("编辑框_审稿意见"))
                ->setPlainText(QStringLiteral("需要修改第三节"));
            click(&c, QStringLiteral("按钮_保存"));
            QCOMPARE(Dialogs::shown_texts().last(), review_texts::kNeedResult);
            // This check has meaning because the dialog was shown before the click; a dialog that
            // was never shown is invisible in any case.
            QVERIFY(c.isVisible());
            // 0 is QDialog::Rejected, also the value before a dialog finishes, so the refused save
            // did not accept it.
            QCOMPARE(c.result(), 0);
            QCOMPARE(c.findChild<QPlainTextEdit *>(QStringLiteral("编辑框_审稿意见"))->toPlainText(),
                     QStringLiteral("需要修改第三节"));
        }
        BatchSubmissionDialog b({n(21), n(22)});
        QVERIFY(b.ready());
        click(&b, QStringLiteral("按钮_保存"));
        // One line per manuscript in the order passed in, each ending in a line break. n(21) is
        // already 在审稿件 and is saved again all the same.
        QCOMPARE(b.findChild<QPlainTextEdit *>(QStringLiteral("编辑框_结果"))->toPlainText(),
                 n(21) + QStringLiteral("保存成功\n") + n(22) + QStringLiteral("保存成功\n"));
        QCOMPARE(field(n(22), QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        // Removes both manuscripts, so the shared table is back to n(1) to n(10).
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] IN (?,?)"), {n(21), n(22)}));
    }

    // A display box of a hidden column masks only what is stored: over
    // nothing stored it is the same empty box every user gets.
    void conclusion_masks_only_stored_values()
    {
        // The new manuscript has neither a submission time nor a reviewer, so the first dialog
        // meets two hidden columns with nothing to hide.
        QVERIFY(add_review_article(n(23), QStringLiteral("在审稿件"), 800));
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll}, QStringLiteral("[送审时间],[审稿人]"));
        {
            ConclusionDialog c({n(23)});
            QVERIFY(c.ready());
            for (const char16_t *name : {u"编辑框_送审时间", u"编辑框_审稿人"}) {
                auto *box = c.findChild<QLineEdit *>(QString::fromUtf16(name));
                QVERIFY(box->text().isEmpty());
                // The placeholder has to be empty too, or it would tell the user something about a
                // column hidden from him.
                QVERIFY(box->placeholderText().isEmpty());
            }
        }
        // Stores just one of the two hidden columns, so the second dialog shows both cases side by
        // side: the reviewer masked, the time still blank.
        QVERIFY(set_field(n(23), QStringLiteral("审稿人"), QStringLiteral("审稿人乙")));
        {
            ConclusionDialog c({n(23)});
            QVERIFY(c.ready());
            QCOMPARE(c.findChild<QLineEdit *>(QStringLiteral("编辑框_审稿人"))->text(), kMaskedText);
            QVERIFY(c.findChild<QLineEdit *>(QStringLiteral("编辑框_送审时间"))->text().isEmpty());
        }
        sign_in_admin();
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {n(23)}));
    }

    void check_info_copies_the_edited_text()
    {
        // Set before the window is built, because the window composes its text from the stored
        // row; 1500 appears in it as 应缴版费：1500元.
        QVERIFY(set_field(n(1), QStringLiteral("版费合计"), 1500));
        CheckInfoWindow w(n(1));
        QVERIFY(w.ready());
        auto *box = w.findChild<QPlainTextEdit *>(QStringLiteral("编辑框1"));
        QVERIFY(box);
        QVERIFY(box->toPlainText().contains(QStringLiteral("应缴版费：1500元")));
        box->setPlainText(QStringLiteral("作者姓名：改\n备注：无"));
        click(&w, QStringLiteral("按钮1"));
        // The clipboard holds what was typed over the composed text, with the box's \n turned into
        // \r\n.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("作者姓名：改\r\n备注：无"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("复制核对内容成功！"));
        w.grab().save(dir_.filePath(QStringLiteral("check_info.png")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestReviewWindows)
#include "test_review_windows.moc"
