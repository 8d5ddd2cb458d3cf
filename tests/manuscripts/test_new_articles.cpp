// The new-manuscripts list: the move to the next stage on a real SQLite
// file, and the list and its dialog driven offscreen by objectName (own
// rows, marking ticked rows, the receipt button, the registry).

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "manuscripts/manuscripts_register.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/new_articles_window.h"
#include "tests/desk/test_list_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace manudesk;
using namespace list_fixture;

namespace {

// Reads the database and not the list model, so a check on a status holds even when the window has
// not reloaded.
QString status_of(const QString &number)
{
    return query_scalar(db(), QStringLiteral("SELECT [处理情况] FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        .toString();
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as which
// manuscripts are listed.
QStringList keys(ListWindow &w)
{
    QStringList out;
    for (int row = 0; row < w.model()->data_row_count(); ++row)
        out << w.model()->key_at(row);
    return out;
}

} // namespace

// The database file in dir_ serves the whole class, while init() puts the manuscripts back before
// each test. The opener registry is static and init() does not touch it, so a test that adds its
// own opener also removes it.
class TestNewArticles : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        Dialogs::set_test_mode(true);
    }
    // QtTest runs this before each data row too, so the four rows of moves_to_the_next_stage() all
    // start from manuscripts 1 to 5 in status 新稿件. When a check fails here, the test function that
    // follows is not run.
    void init()
    {
        QVERIFY(clear_articles());
        QVERIFY(add_articles(5));
        sign_in_admin();
        // This value sits in the shared app_state() and would otherwise carry over from a window
        // of an earlier test.
        app_state().remembered_grid_row = 0;
        Dialogs::clear_shown();
    }

    void moves_to_the_next_stage_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("changed");
        QTest::newRow("three") << QStringList{number_of(1), number_of(2), number_of(3)} << "待审稿件" << true << 3;
        // A number without a row is no error: two numbers go in, one row changes, and the call
        // still reports ok with changed = 1.
        QTest::newRow("one gone") << QStringList{number_of(4), QStringLiteral("WG1999010001")} << "待写稿件" << true
                                  << 1;
        // Number 1 exists, so the refusal comes from the target status alone.
        QTest::newRow("not a next stage") << QStringList{number_of(1)} << "已完结稿件" << false << 0;
        // An empty selection is refused even with a valid target, rather than reported as a
        // success with zero changes.
        QTest::newRow("nothing") << QStringList{} << "待写稿件" << false << 0;
    }
    void moves_to_the_next_stage()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, status);
        QFETCH(bool, ok);
        QFETCH(int, changed);
        const StageMove r = move_to_next_stage(db(), numbers, status);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.changed, changed);
        // After a refusal the rows must still read 新稿件. The prefix test skips WG1999010001, which
        // has no row to read; number_of() has to keep giving numbers that begin with WG2024, or
        // this loop checks nothing.
        for (const QString &n : numbers) {
            if (n.startsWith(QStringLiteral("WG2024")))
                QCOMPARE(status_of(n), ok ? status : QStringLiteral("新稿件"));
        }
    }

    void staff_sees_own_new_manuscripts()
    {
        Article mine;
        mine.number = QStringLiteral("WG2024040001");
        mine.status = QStringLiteral("新稿件");
        // Own rows are matched on number and name joined by a hyphen, so this must agree with both
        // parts of the sign-in below.
        mine.receiver = QStringLiteral("YG0007-王五");
        QVERIFY(add_article(mine));
        // A copy with the same receiver, so it can be missing from the list only because of its
        // status. The five manuscripts from init() are missing because of their receiver.
        Article moved = mine;
        moved.number = QStringLiteral("WG2024040002");
        moved.status = QStringLiteral("待写稿件");
        QVERIFY(add_article(moved));
        sign_in_as(QStringLiteral("YG0007"), QStringLiteral("王五"));
        std::unique_ptr<ListWindow> w(create_new_articles_window());
        w->start();
        QCOMPARE(keys(*w), QStringList{mine.number});
        QCOMPARE(w->windowTitle(), new_articles_texts::kTitle);
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("组合框_查询字段"))->currentText(),
                 QStringLiteral("作者姓名"));
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("组合框_排序字段"))->currentText(),
                 QStringLiteral("文章编号"));
        // The overview right shows every new manuscript.
        sign_in_as(QStringLiteral("YG0007"), QStringLiteral("王五"), {kSeesAll});
        // Building the query again applies the new sign-in to a window that is already open. The
        // count becomes 5 + 1 = 6; the manuscript in 待写稿件 stays out whatever the rights.
        w->build_list_query();
        QCOMPARE(w->row_count(), 6);
    }

    void marks_ticked_rows()
    {
        std::unique_ptr<ListWindow> w(create_new_articles_window());
        w->start();
        QCOMPARE(w->row_count(), 5);
        QStringList texts;
        for (QAction *a : w->menu()->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("生成核对信息"), QStringLiteral("标注为 待写稿件"),
                                     QStringLiteral("标注为 待审稿件"), QStringLiteral("生成用稿通知"),
                                     QStringLiteral("下载打开文稿"), QStringLiteral("保存列宽配置")}));

        // The list starts in ascending order, so rows 0, 2 and 4 are the manuscripts 1, 3 and 5.
        for (int row : {0, 2, 4})
            w->model()->set_ticked(row, true);
        // Cancel changes nothing.
        Dialogs::queue_answer(false);
        w->menu_action(QStringLiteral("标注为 待审稿件"))->trigger();
        QCOMPARE(Dialogs::shown_texts(), QStringList{new_articles_texts::kMarkToReview});
        QCOMPARE(w->row_count(), 5);
        // The rows are not ticked again. Manuscripts 1, 3 and 5 are still the ones marked, because
        // cancelling leaves the ticks in place.
        Dialogs::queue_answer(true);
        w->menu_action(QStringLiteral("标注为 待审稿件"))->trigger();
        // The command reloads the list itself, and rows that have left 新稿件 drop out without a call
        // from the test.
        QCOMPARE(keys(*w), (QStringList{number_of(2), number_of(4)}));
        for (int i : {1, 3, 5})
            QCOMPARE(status_of(number_of(i)), QStringLiteral("待审稿件"));

        // Nothing ticked: the current row.
        Dialogs::clear_shown();
        // The list now holds numbers 2 and 4, so row 1 is number 4.
        w->grid()->setCurrentIndex(w->model()->index(1, 1));
        Dialogs::queue_answer(true);
        w->menu_action(QStringLiteral("标注为 待写稿件"))->trigger();
        QCOMPARE(Dialogs::shown_texts(), QStringList{new_articles_texts::kMarkToWrite});
        QCOMPARE(status_of(number_of(4)), QStringLiteral("待写稿件"));
        QCOMPARE(keys(*w), QStringList{number_of(2)});
    }

    void an_empty_list_refuses()
    {
        QVERIFY(clear_articles());
        // Buttons are disabled when their window has no opener, and click() does nothing on a
        // disabled button. The empty opener, added before the window is created, lets the click
        // reach the check for a selection.
        WindowOpeners::add(new_articles_texts::kNextStageTitle, [](QWidget *, const QVariantMap &) {});
        std::unique_ptr<ListWindow> w(create_new_articles_window());
        w->start();
        QCOMPARE(w->row_count(), 0);
        for (const QString &item : {QStringLiteral("标注为 待写稿件"), QStringLiteral("标注为 待审稿件")}) {
            Dialogs::clear_shown();
            w->menu_action(item)->trigger();
            QCOMPARE(Dialogs::shown_texts(), QStringList{new_articles_texts::kChooseFirst});
        }
        Dialogs::clear_shown();
        w->button(QStringLiteral("按钮_稿件到下一流程"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{new_articles_texts::kChooseFirst});
        WindowOpeners::remove(new_articles_texts::kNextStageTitle);
    }

    void receipt_button()
    {
        QStringList opened;
        // Writes each call down as numbers, a colon and the kind, such as number 3 followed by
        // ":0". The lambda holds a reference to the local list, so the opener has to be removed
        // before this test ends.
        WindowOpeners::add(door::财务登记, [&opened](QWidget *, const QVariantMap &args) {
            const MoneyRegistrationArgs a = MoneyRegistrationArgs::from(args);
            opened << a.numbers.join(QLatin1Char(',')) + QLatin1Char(':') + QString::number(a.kind);
        });
        QVERIFY(exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [财务收入状态] = ? WHERE [文章编号] = ?"),
                         {QStringLiteral("待收款"), number_of(3)}));
        std::unique_ptr<ListWindow> w(create_new_articles_window());
        w->start();
        QPushButton *receipt = w->button(QStringLiteral("按钮_收款登记"));
        QVERIFY(receipt->isEnabled());
        // Settled only (and nothing ticked): the message, nothing opens.
        w->model()->set_ticked(0, true);
        receipt->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{money_texts::kNothingOpen});
        QVERIFY(opened.isEmpty());
        // Row 0 is not unticked, yet number 3 alone is handed over: rows with nothing to receive
        // are left out and do not block the others.
        w->model()->set_ticked(2, true);
        receipt->click();
        QCOMPARE(opened, QStringList{number_of(3) + QStringLiteral(":0")});

        // The same finance right as at every other door of the booking window.
        opened.clear();
        Dialogs::clear_shown();
        // With kSeesAll the rows stay visible, so the refusal comes from the missing finance right
        // and not from an empty list.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {kSeesAll});
        w->build_list_query();
        w->model()->set_ticked(2, true);
        receipt->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{kNoModuleRight});
        QVERIFY(opened.isEmpty());
        WindowOpeners::remove(QStringLiteral("财务登记"));
    }

    void next_stage_dialog()
    {
        // The dialog is neither shown nor run with exec(); clicking its button is enough to drive
        // it and set its result.
        NextStageDialog d(number_of(2), QStringLiteral("标题2"));
        QCOMPARE(d.windowTitle(), QStringLiteral("新稿件到下一流程"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("标签2"))->text(), QStringLiteral("编号：") + number_of(2));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("标签3"))->text(), QStringLiteral("题目：标题2"));
        QComboBox *status = d.findChild<QComboBox *>(QStringLiteral("组合框1"));
        QCOMPARE(status->currentText(), QStringLiteral("待写稿件"));
        status->setCurrentText(QStringLiteral("待审稿件"));
        Dialogs::queue_answer(false);
        d.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
        QCOMPARE(Dialogs::shown_texts(), QStringList{QStringLiteral("确定要将当前稿件改变为【待审稿件】么？")});
        // Declining leaves the result at 0, its starting value, so the status in the table is
        // checked as well.
        QCOMPARE(d.result(), 0);
        QCOMPARE(status_of(number_of(2)), QStringLiteral("新稿件"));
        Dialogs::queue_answer(true);
        d.findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(status_of(number_of(2)), QStringLiteral("待审稿件"));
    }

    void registry_and_rights()
    {
        // Removed first so that the disabled state does not depend on which tests ran before.
        WindowOpeners::remove(QStringLiteral("文稿信息修改"));
        WindowOpeners::remove(QStringLiteral("新稿登记"));
        {
            std::unique_ptr<ListWindow> w(create_new_articles_window());
            QVERIFY(!w->button(QStringLiteral("按钮_信息修改"))->isEnabled());
            QVERIFY(!w->button(QStringLiteral("按钮_添加新稿件"))->isEnabled());
            QVERIFY(!w->menu_action(QStringLiteral("生成用稿通知"))->isEnabled());
        }
        register_manuscripts_windows();
        for (const QString &title :
             {QStringLiteral("新稿件管理"), QStringLiteral("新稿登记"), QStringLiteral("新稿件到下一流程")})
            QVERIFY(WindowOpeners::has(title));
        // A new window is created after the registration, since the first was built while the
        // openers were absent.
        std::unique_ptr<ListWindow> w(create_new_articles_window());
        QVERIFY(w->button(QStringLiteral("按钮_添加新稿件"))->isEnabled());
        QVERIFY(w->button(QStringLiteral("按钮_稿件到下一流程"))->isEnabled());

        // Without the module right neither window opens.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        for (const QString &title : {QStringLiteral("新稿件管理"), QStringLiteral("新稿登记")}) {
            Dialogs::clear_shown();
            // The right is checked on this way in. create_new_articles_window() builds the list
            // for a user without rights too, as staff_sees_own_new_manuscripts() relies on.
            WindowOpeners::open(title, nullptr);
            QCOMPARE(Dialogs::shown_texts(), QStringList{kNoModuleRight});
        }
        w->resize(1000, 600);
        w->start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Goes to the system's temporary directory under a fixed name, so unlike files in dir_ it
        // remains after the run, and the next run overwrites it.
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("manudesk_new_articles.png"))));
    }
};

QTEST_MAIN(TestNewArticles)
#include "test_new_articles.moc"
