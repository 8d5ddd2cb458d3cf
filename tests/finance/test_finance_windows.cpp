// The finance windows driven offscreen by objectName.

#include "finance/commission.h"
#include "finance/commission_windows.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/finance_register.h"
#include "finance/ledger.h"
#include "finance/ledger_desk_window.h"
#include "finance/registration_window.h"
#include "finance/statement_window.h"
#include "finance/unsettled_picker_dialog.h"
#include "tests/common/ui_driver.h"
#include "tests/finance/finance_fixture.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/rights.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;
using namespace ui_driver;

namespace {
const QString kA = QStringLiteral("WG2024030001");
const QString kB = QStringLiteral("WG2024030002");
const QString kC = QStringLiteral("WG2024030003");

// With FINANCE_GRAB=<folder>, the window is saved there as a picture.
void grab(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("FINANCE_GRAB");
    // Without the variable nothing is shown or saved, so a normal run leaves these windows hidden
    // and the checks must not rely on them being visible.
    if (!folder.isEmpty()) {
        w->show();
        w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
}

// Reads the income side straight from the table, so masking in a window can't affect the result.
// For an expense entry use load_entry() instead.
double entry_amount(const QString &entry)
{
    return query_scalar(db(), QStringLiteral("SELECT [收入] FROM [财务总账收支表] WHERE [总账编号] = ?"), {entry})
        .toDouble();
}

QVariant detail_value(const QString &entry, const QString &column)
{
    // The column name is put into the text because SQL can't bind an identifier. The query doesn't
    // choose among details, so it suits just an entry that has a single one.
    return query_scalar(db(), QStringLiteral("SELECT [%1] FROM [文稿财务明细表] WHERE [总账编号] = ?").arg(column),
                        {entry});
}

bool asked(const QString &part)
{
    // Searches everything shown since the last clear_shown(), not just the latest dialog, so the
    // text must be specific enough not to match an earlier question of the same test. Plain
    // messages don't count.
    for (const Dialogs::Shown &m : Dialogs::shown())
        if ((m.kind == Dialogs::Kind::OkCancel || m.kind == Dialogs::Kind::Question) && m.text.contains(part))
            return true;
    return false;
}

// The count also runs from the last clear_shown(), so a test that expects a number of questions
// must know what was asked before.
int questions()
{
    int n = 0;
    for (const Dialogs::Shown &m : Dialogs::shown())
        n += m.kind == Dialogs::Kind::OkCancel || m.kind == Dialogs::Kind::Question;
    return n;
}

// Books a receipt through the same functions the windows use. The amount is independent of the
// manuscripts' open amounts: if it is larger, the difference becomes the entry's unitemised rest.
// An empty list books an entry without details.
QString book_receipt(const QStringList &articles, double amount)
{
    // The number is needed before the booking because the detail numbers are built from it. It
    // isn't set in the entry, so the caller gets the number the booking itself returns.
    const QString e = propose_ledger_entry_number(db()).key;
    QList<DetailLine> lines = *registration_lines(db(), e, articles, MoneyKind::Receipt);
    LedgerEntry entry;
    entry.responsible = QStringLiteral("admin【admin】");
    entry.counterparty = QStringLiteral("李四");
    entry.income = amount;
    entry.occurred = QDateTime::currentDateTime();
    return book_ledger_entry(db(), entry, lines).entry_number;
}
} // namespace

// The windows under test share the database, the signed-in user and the log of dialogs. Test mode
// must be on before the first window opens, and init() resets the shared state, so each test may
// read the log from its start.
class TestFinanceWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        // In test mode dialogs are logged and answered from the queue. Otherwise the first message
        // box would wait for a user who isn't there.
        Dialogs::set_test_mode(true);
        // Puts the finance windows into the opener table that openers_apply_rights() looks them up
        // in.
        register_finance_windows();
    }
    void init()
    {
        QVERIFY(clear());
        sign_in_admin();
        // Several tests read the last text shown or count the questions, so the log has to start
        // empty.
        Dialogs::clear_shown();
    }

    // Every ledger figure follows the one masking decision: with 实收款合计
    // hidden and without 查看出手价 the desk masks both sides, its balance
    // and the 合计 rows; the editors of stored receipts open with the amounts
    // masked and kept unless typed; 财务登记 books a receipt with the open
    // amounts masked; 应付员工提成 is masked and kept like the other payables.
    void ledger_and_commission_figures_masked()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 2100.33}, {QStringLiteral("应付员工提成"), 70}}));
        // Booked while the administrator is still signed in, so that the restricted user meets a
        // stored receipt he didn't enter.
        const QString entry = book_receipt({kA}, 2100.33);
        // An expense entry without details gives the desk a figure on the other side, so the
        // masking of expenses is checked too.
        QVERIFY(exec(
            QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[收入],[支出]) VALUES ('ZZ20240300009',0,300)")));
        // This user may open the finance windows but has 实收款合计 in his hidden columns and lacks the
        // right 查看出手价. Both conditions matter for the mask.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {QStringLiteral("财务管理")},
                   QStringLiteral("[实收款合计]"));
        {
            LedgerDesk desk;
            QVERIFY(desk.ready());
            const QString label = child<QLabel>(&desk, QStringLiteral("透明标签_总账结余"))->text();
            // The comparison is exact, and the masks differ in length: three stars for the income,
            // four for the expense and the balance.
            QCOMPARE(label, QStringLiteral("总收入***元，总支出****元，结余****元"));
            for (ListModel *m : {desk.entry_model(), desk.detail_model()}) {
                for (int row = 0; row < m->rowCount(); ++row) {
                    for (int col = 0; col < m->columnCount(); ++col) {
                        // Looking for 2100 inside a cell catches any way of writing 2100.33. The
                        // 300 must match the whole cell, because the entry number ZZ20240300009
                        // contains those digits as well.
                        const QString cell = m->data(m->index(row, col)).toString();
                        QVERIFY2(!cell.contains(QStringLiteral("2100")) && cell != QStringLiteral("300"),
                                 qPrintable(cell));
                    }
                }
            }
        }
        Dialogs::clear_shown();
        {
            // A stored receipt is his to change: its amounts show the mask and
            // stay as stored unless he types one.
            EntryEditorWindow modify(true, true, entry);
            QVERIFY(modify.ready());
            QLineEdit *amount = modify.box(QStringLiteral("编辑框_收入"));
            // The mask is the placeholder and the text stays empty. That lets the save tell an
            // untouched box, which keeps the stored amount, from a figure the user typed.
            QCOMPARE(amount->text(), QString());
            QCOMPARE(amount->placeholderText(), kMaskedText);
            // Row 0 is the entry's one detail and row 1 the totals row. A total over a single
            // detail would give that amount away, so it is masked too.
            QCOMPARE(modify.grid()->item(0, 5)->text(), kMaskedText);
            QCOMPARE(modify.grid()->item(1, 5)->text(), kMaskedText);
            modify.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("补记"));
            click(&modify, QStringLiteral("按钮_保存总账"));
            QCOMPARE(
                query_scalar(db(), QStringLiteral("SELECT [摘要] FROM [财务总账收支表] WHERE [总账编号] = ?"), {entry})
                    .toString(),
                QStringLiteral("补记"));
            QCOMPARE(entry_amount(entry), 2100.33);
            // With the amount untouched nothing in the ledger changes, so there is nothing to
            // confirm.
            QCOMPARE(questions(), 0);
            // His own amount is stored; the questions name no stored figure.
            click(&modify, QStringLiteral("按钮_修改总账"));
            QCOMPARE(amount->text(), QString());
            amount->setText(QStringLiteral("2500"));
            click(&modify, QStringLiteral("按钮_保存总账"));
            QCOMPARE(entry_amount(entry), 2500.0);
            // The count was 0 after the previous save, so both questions belong to this one.
            QCOMPARE(questions(), 2);
        }
        {
            DetailEditorWindow detail(true, entry, entry + QStringLiteral("MX001"));
            QVERIFY(detail.ready());
            // The entry's amount shows the mask as its text, while the detail's own box below is
            // empty with the mask as placeholder, ready for typing.
            QCOMPARE(detail.box(QStringLiteral("编辑框_总账收入"))->text(), kMaskedText);
            QLineEdit *in = detail.box(QStringLiteral("编辑框_明细收入"));
            QCOMPARE(in->text(), QString());
            QCOMPARE(in->placeholderText(), kMaskedText);
            detail.box(QStringLiteral("编辑框_转账事由"))->setText(QStringLiteral("其他费"));
            click(&detail, QStringLiteral("按钮_保存明细"));
            QCOMPARE(detail_value(entry, QStringLiteral("转账事由")).toString(), QStringLiteral("其他费"));
            // Saving a new reason must not write the empty amount box as 0: the detail keeps
            // 2100.33 and the entry its 2500.
            QCOMPARE(detail_value(entry, QStringLiteral("收入")).toDouble(), 2100.33);
            QCOMPARE(entry_amount(entry), 2500.0);
        }
        {
            DetailEditorWindow detail(true, entry, entry + QStringLiteral("MX001"));
            QVERIFY(detail.ready());
            QLineEdit *in = detail.box(QStringLiteral("编辑框_明细收入"));
            in->setText(QStringLiteral("2400"));
            // setText() doesn't emit editingFinished, so the test emits it to run the step that
            // follows a user leaving the box.
            emit in->editingFinished();
            QCOMPARE(detail.box(QStringLiteral("编辑框_总账收入"))->text(), kMaskedText);
            click(&detail, QStringLiteral("按钮_保存明细"));
            QCOMPARE(detail_value(entry, QStringLiteral("收入")).toDouble(), 2400.0);
            // The manuscript's received total is recomputed from its details, so it follows the
            // detail from 2100.33 to 2400.
            QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 2400.0);
            // Details of 2400 still fit into the entry's 2500, so the entry stays and 100 remain
            // unitemised. The ledger check at the end of the test names that rest.
            QCOMPARE(entry_amount(entry), 2500.0);
        }
        // Covers the texts of all dialogs since the log was last cleared, questions included.
        // Neither the old nor the new received amount may appear, not even the one he typed
        // himself.
        for (const QString &text : Dialogs::shown_texts())
            QVERIFY2(!text.contains(QStringLiteral("2100")) && !text.contains(QStringLiteral("2400")),
                     qPrintable(text));
        {
            // The administrator sees the rows the hide-all user left.
            sign_in_admin();
            EntryEditorWindow admin(true, true, entry);
            QVERIFY(admin.ready());
            // The administrator reads the real figures from the same rows, which shows that the
            // mask was a matter of display and was not stored.
            QCOMPARE(admin.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("2500"));
            QCOMPARE(admin.grid()->item(0, 5)->text(), QStringLiteral("2400"));
            QCOMPARE(admin.box(QStringLiteral("编辑框_摘要"))->text(), QStringLiteral("补记"));
            sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {QStringLiteral("财务管理")},
                       QStringLiteral("[实收款合计]"));
        }
        {
            // A receipt is his to book: the open amounts of 王五 (800.5) and
            // 赵六 (300) would tell the hidden 实收款合计, so the cells, the
            // total and the amount box show the mask; left so, the booking
            // takes the open amounts read, a typed cell is his own figure.
            QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 1000.5}, {QStringLiteral("实收款合计"), 200}}));
            QVERIFY(add_article(kC, {{QStringLiteral("应收款合计"), 300}}));
            Dialogs::clear_shown();
            RegistrationWindow registration({kB, kC}, MoneyKind::Receipt);
            QVERIFY(registration.ready());
            QTableWidget *g = registration.grid();
            // Rows 0 and 1 are the two manuscripts and row 2 is the total.
            for (int row = 0; row < 3; ++row)
                QCOMPARE(g->item(row, 5)->text(), kMaskedText);
            QLineEdit *income = registration.box(QStringLiteral("编辑框_收入"));
            QCOMPARE(income->text(), QString());
            QCOMPARE(income->placeholderText(), kMaskedText);
            registration.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
            registration.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("李四"));
            click(&registration, QStringLiteral("按钮_保存总账"));
            QVERIFY2(Dialogs::shown_texts().last().startsWith(QStringLiteral("账务信息保存成功！")),
                     qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            // 1100.5 is the total of both open amounts, 800.5 + 300. It would reveal as much as
            // the single figures, so the dialogs must not name it either.
            for (const QString &text : Dialogs::shown_texts())
                QVERIFY2(!text.contains(QStringLiteral("800.5")) && !text.contains(QStringLiteral("1100.5")),
                         qPrintable(text));
            // Recomputed from the ledger: its one detail is the open amount booked.
            QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 800.5);
            QCOMPARE(article_value(kC, QStringLiteral("实收款合计")).toDouble(), 300.0);
            // Three receipts add up here: the 2500 changed above and this booking of 800.5 + 300.
            // The payment entry has 0 on the income side.
            QCOMPARE(query_scalar(db(), QStringLiteral("SELECT SUM([收入]) FROM [财务总账收支表]")).toDouble(),
                     2500 + 800.5 + 300);

            // Gives the first manuscript an open amount again: 1500 less the 800.5 already
            // received.
            QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [应收款合计] = 1500 WHERE [文章编号] = ?"), {kB}));
            RegistrationWindow typed({kB, kC}, MoneyKind::Receipt);
            QVERIFY(typed.ready());
            // With one cell typed and the other still masked, the total must stay masked too:
            // subtracting the typed 120 from it would give the hidden amount.
            typed.grid()->item(0, 5)->setText(QStringLiteral("120"));
            QCOMPARE(typed.grid()->item(2, 5)->text(), kMaskedText);
            typed.grid()->item(1, 5)->setText(QStringLiteral("30"));
            // Every figure is his own now.
            QCOMPARE(typed.grid()->item(2, 5)->text(), QStringLiteral("150"));
            // The amount box follows the totals row, 120 + 30 = 150. This window is not saved, so
            // the ledger check below doesn't count it.
            QCOMPARE(typed.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("150"));
        }

        SingleCommissionWindow single(kA);
        QVERIFY(single.ready());
        QCOMPARE(child<QLineEdit>(&single, QStringLiteral("编辑框_员工提成"))->text(), kPayableMaskText);
        // With the commission masked the window offers no save. The two calls below show that the
        // functions refuse as well, so the rule doesn't depend on a disabled button.
        QVERIFY(!child<QPushButton>(&single, QStringLiteral("按钮_保存"))->isEnabled());
        QVERIFY(save_single_commission(db(), kA, QStringLiteral("500")).is_refused());
        QVERIFY(
            calculate_commissions(db(), {kA, kB}, commission_texts::kPercentage, QStringLiteral("10")).is_refused());
        QCOMPARE(article_value(kA, QStringLiteral("应付员工提成")).toDouble(), 70.0);
        // The 70 is the commission alone, as this manuscript has no other payable. The refused 500
        // and the refused batch left it as it was.
        QCOMPARE(article_value(kA, QStringLiteral("应交款合计")).toDouble(), 70.0);
        // The payment entry holds no details: all of it is its confirmed rest.
        VERIFY_LEDGER({{QStringLiteral("ZZ20240300009"), 300}, {entry, 100}});
    }

    void registration_books_once()
    {
        QVERIFY(add_article(
            kA, {{QStringLiteral("作者姓名"), QStringLiteral("王五")}, {QStringLiteral("应收款合计"), 1000.5}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 200}}));
        // Opened for two manuscripts, the window fills its grid from their open amounts, 1000.5
        // and 200, adds a totals row and proposes the sum, 1200.5, as the entry amount.
        RegistrationWindow w({kA, kB}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(w.grid()->item(2, 0)->text(), QStringLiteral("明细合计值"));
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("1200.5"));
        // isHidden() tests whether the box itself was hidden. isVisible() would be false for every
        // box here, because the window isn't shown.
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("编辑框_支出"))->isHidden());
        QCOMPARE(w.grid()->item(0, 3)->text(), QStringLiteral("王五"));
        grab(&w, QStringLiteral("finance_registration"));

        // Saving without the two required names gives just the message. The counts further down,
        // one entry and two details, include nothing from this attempt.
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请填写收支责任人和对方户名！"));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("李四"));
        // Editing an amount cell moves the entry amount with it.
        w.grid()->item(1, 5)->setText(QStringLiteral("100"));
        // The box takes the new sum, 1000.5 + 100.
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("1100.5"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("按钮_保存总账"))->isEnabled());
        // Said so, and what was booked can no longer be edited.
        QVERIFY(Dialogs::shown_texts().last().startsWith(QStringLiteral("账务信息保存成功！")));
        QVERIFY(!w.box(QStringLiteral("编辑框_对方联系人"))->isEnabled());
        QCOMPARE(int(w.grid()->editTriggers()), int(QAbstractItemView::NoEditTriggers));
        // Pressing a disabled button does nothing in Qt, so the counts that follow show that a
        // second press books no second entry.
        child<QPushButton>(&w, QStringLiteral("按钮_保存总账"))->click();
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        // The first manuscript received its full 1000.5 and is settled. The second got 100 of its
        // 200 and stays open.
        QCOMPARE(article_value(kA, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        QCOMPARE(article_value(kB, QStringLiteral("财务收入状态")).toString(), QStringLiteral("未清账"));
        VERIFY_LEDGER();
    }

    // Sums of doubles show as typed; an untouched box saves the exact sum.
    void amounts_shown_as_typed()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100.1}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 200.2}}));
        RegistrationWindow w({kA, kB}, MoneyKind::Receipt);
        QLineEdit *income = w.box(QStringLiteral("编辑框_收入"));
        // 100.1 and 200.2 have no exact form as doubles, so their sum could show a tail of digits
        // if it were printed at full precision. The box must show 300.3.
        QCOMPARE(income->text(), QStringLiteral("300.3"));
        QCOMPARE(w.grid()->item(2, 5)->text(), QStringLiteral("300.3"));
        // The box must be wide enough for a long amount with sign and decimals, or its end would
        // be cut off from view.
        QVERIFY(income->minimumWidth() >= income->fontMetrics().horizontalAdvance(QStringLiteral("-123456789012.345")));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("李四"));
        click(&w, QStringLiteral("按钮_保存总账"));
        const QString entry = w.box(QStringLiteral("编辑框_总账编号"))->text();
        QCOMPARE(load_entry(db(), entry)->income, 100.1 + 200.2);
        VERIFY_LEDGER();

        LedgerDesk desk;
        QCOMPARE(child<QLabel>(&desk, QStringLiteral("透明标签_总账结余"))->text(),
                 QStringLiteral("总收入300.3元，总支出0元，结余300.3元"));
        // The column is looked up by name, so the test doesn't depend on the order of the columns.
        const int col = desk.entry_model()->column_of(QStringLiteral("收入"));
        QCOMPARE(desk.entry_model()->data(desk.entry_model()->index(0, col)).toString(), QStringLiteral("300.3"));
        StatementWindow st(kB);
        // The statement covers one manuscript, so it shows that manuscript's 200.2 and not the
        // 300.3 of the whole entry.
        QCOMPARE(child<QLabel>(&st, QStringLiteral("标签_利润"))->text(), QStringLiteral("200.2元"));
    }

    void desk_lists_and_deletes()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString entry = book_receipt({kA, kB}, 150);
        LedgerDesk desk;
        QVERIFY(desk.ready());
        QCOMPARE(desk.entry_model()->data_row_count(), 1);
        // Opening the desk already makes the first entry current. The shared ledger state follows
        // it, and so does the detail list, without a click.
        QCOMPARE(ledger_state().current_entry_number, entry);
        QCOMPARE(desk.detail_model()->data_row_count(), 2);
        QCOMPARE(child<QLabel>(&desk, QStringLiteral("透明标签_总账结余"))->text(),
                 QStringLiteral("总收入150元，总支出0元，结余150元"));
        QCOMPARE(child<QLabel>(&desk, QStringLiteral("标签_明细条数"))->text(), QStringLiteral("明细账条数：2"));
        grab(&desk, QStringLiteral("finance_desk"));

        // The totals row is no entry.
        desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(1, 0));
        click(&desk, QStringLiteral("按钮_修改总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请在账目列表中选择要修改的账目！"));
        click(&desk, QStringLiteral("按钮_删除总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可删除！"));

        // The entry must be made current first, because the detail list shows the details of the
        // current entry. Detail row 1 is then the second manuscript's 50.
        desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(0, 0));
        desk.detail_grid()->setCurrentIndex(desk.detail_model()->index(1, 0));
        // The answer has to be queued before the click, since the question comes up and is
        // answered while the click is being handled.
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除明细账"));
        // The question names the detail and the entry amount it takes along.
        QVERIFY(asked(QStringLiteral("总账收入金额将由【150】元改为【100】元")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        // The entry was fully itemised, 150 = 100 + 50, so it follows its details down to 100 and
        // no rest has to be confirmed.
        VERIFY_LEDGER();
        QCOMPARE(desk.detail_model()->data_row_count(), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);

        // The first attempt is declined and must leave the entry. The second is confirmed and
        // takes the remaining detail along, which brings the first manuscript's received total
        // back to 0.
        Dialogs::queue_answer(false);
        click(&desk, QStringLiteral("按钮_删除总账"));
        QVERIFY(asked(QStringLiteral("总账：") + entry));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("执行删除成功！"));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(desk.entry_model()->data_row_count(), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
    }

    // A booked entry opens with its own amount; saving other fields keeps
    // it and asks nothing; stored rows cannot be edited here.
    void entry_editor_modify_keeps_booked_amount()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 600}}));
        const QString entry = book_receipt({kA}, 600);
        // Raises the entry to 1000 behind the window's back while its detail stays at 600, which
        // gives a booked entry with an unitemised rest of 400.
        QVERIFY(exec(QStringLiteral("UPDATE [财务总账收支表] SET [收入] = 1000 WHERE [总账编号] = ?"), {entry}));
        EntryEditorWindow w(true, true, entry);
        QVERIFY(w.ready());
        QCOMPARE(w.windowTitle(), QStringLiteral("修改总账信息"));
        QCOMPARE(w.stored_rows(), 1);
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("1000"));
        // The totals row shows the sum of the details, 600, while the amount box keeps the entry's
        // own 1000. The editor must not copy one into the other when it opens.
        QCOMPARE(w.grid()->item(1, 5)->text(), QStringLiteral("600"));
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_添加总账"))->isHidden());
        QVERIFY(!(w.grid()->item(0, 5)->flags() & Qt::ItemIsEditable));
        w.grid()->setCurrentCell(0, 0);
        auto *reason = child<QComboBox>(&w, QStringLiteral("组合框_转账事由"));
        // setCurrentText() doesn't emit textActivated, which Qt reserves for a choice by the user,
        // so the test emits it. The stored row must still keep its old reason.
        reason->setCurrentText(QStringLiteral("其他费"));
        emit reason->textActivated(QStringLiteral("其他费"));
        QCOMPARE(w.grid()->item(0, 6)->text(), QStringLiteral("代写代发费"));
        grab(&w, QStringLiteral("finance_entry_editor"));
        w.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("只改摘要"));
        click(&w, QStringLiteral("按钮_保存总账"));
        // A question here would mean that the save meant to change the amount, for instance from
        // 1000 down to the details' 600.
        QCOMPARE(questions(), 0);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有添加明细信息，不执行明细保存。如果要修改单条明"
                                                               "细数据，请在财务管理界面选择单条明细进行修改！"));
        QCOMPARE(load_entry(db(), entry)->income, 1000.0);
        QCOMPARE(load_entry(db(), entry)->summary, QStringLiteral("只改摘要"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        // The confirmed rest is the entry's 1000 less the detail's 600.
        VERIFY_LEDGER({{entry, 400}});

        // An entry without details opens with its own amount and saves.
        const QString bare = book_receipt({}, 75.5);
        EntryEditorWindow b(true, true, bare);
        QCOMPARE(b.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("75.5"));
        // The totals of an entry without details are 0. Saving it must keep 75.5 and not take over
        // that 0.
        click(&b, QStringLiteral("按钮_保存总账"));
        QCOMPARE(load_entry(db(), bare)->income, 75.5);
    }

    void entry_editor_adds_picked_rows()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 200}}));
        // No entry number and both flags false: the editor starts a new entry instead of opening a
        // stored one.
        EntryEditorWindow w(false, false, QString());
        QVERIFY(w.ready());
        // The picked category decides side and amounts: the open page fees of 300 and 200 go to
        // the expense side, 500 together.
        w.add_picked({kA, kB}, QStringLiteral("上交版费未清"));
        QCOMPARE(w.detail_count(), 2);
        QCOMPARE(w.box(QStringLiteral("编辑框_支出"))->text(), QStringLiteral("500"));
        click(&w, QStringLiteral("按钮_整理明细编号"));
        // The button renumbers the rows with a two-digit suffix, MX02, where details otherwise end
        // in three digits as in MX001. The stored row must carry the number the grid showed.
        QVERIFY(w.grid()->item(1, 1)->text().endsWith(QStringLiteral("MX02")));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("期刊社"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[明细编号] LIKE '%MX02'")), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实交版面费")).toDouble(), 200.0);
    }

    // An amount or date that cannot be read stops the booking at its box or
    // cell: no entry, no detail, no recomputation.
    void entry_editor_refuses_unreadable_values_data()
    {
        QTest::addColumn<QString>("box"); // objectName, or "cell" for the second detail's amount
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // Built like a date but with month 13, so checking the pattern alone wouldn't be enough to
        // refuse it.
        QTest::newRow("no such month") << "编辑框_发生时间"
                                       << "2024-13-1"
                                       << "发生时间";
        QTest::newRow("words for a date") << "编辑框_发生时间"
                                          << "下周一"
                                          << "发生时间";
        // The comma is followed by two digits and not three. Such a text is refused rather than
        // read as 500 or 5.
        QTest::newRow("badly grouped amount") << "编辑框_支出"
                                              << "5,00"
                                              << "支出";
        QTest::newRow("words in a detail") << "cell"
                                           << "两百"
                                           << "发生金额";
    }

    void entry_editor_refuses_unreadable_values()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 200}}));
        // Starts from an entry that is complete and would be booked, with two details and both
        // names filled in, so that the one bad value set below is the sole reason to stop.
        EntryEditorWindow w(false, false, QString());
        QVERIFY(w.ready());
        w.add_picked({kA, kB}, QStringLiteral("上交版费未清"));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("期刊社"));
        if (box == QLatin1String("cell"))
            w.grid()->item(1, 5)->setText(text);
        else
            w.box(box)->setText(text);
        click(&w, QStringLiteral("按钮_保存总账"));
        // The message must name the box or column in quotes, so that the user knows which value to
        // correct.
        QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“%1”").arg(label)),
                 qPrintable(Dialogs::shown_texts().last()));
        // focusWidget() gives the child that last got the focus within this window, even if the
        // window isn't active or shown. A grid cell has no box of its own, so that row is left
        // out.
        if (box != QLatin1String("cell"))
            QCOMPARE(w.focusWidget(), w.box(box));
        // The values have to be checked before anything is written. An entry stored ahead of its
        // bad detail would show up in these counts.
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实交版面费")).toDouble(), 0.0);
    }

    void entry_editor_modify_adds_rows_once()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 40}}));
        // A small amount without details, so that the step to 140 can't be taken for an amount
        // that was already there.
        const QString entry = book_receipt({}, 0.5);
        QVERIFY(!entry.isEmpty());
        EntryEditorWindow w(true, true, entry);
        w.add_picked({kA, kB}, QStringLiteral("待收款"));
        // The box takes the sum of the picked rows, 100 + 40, in place of the booked 0.5. Nothing
        // is stored yet.
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("140"));
        // Picked again: not added a second time, and the user is told.
        w.add_picked({kB}, QStringLiteral("待收款"));
        QCOMPARE(w.detail_count(), 2);
        QVERIFY(Dialogs::shown_texts().last().contains(kB));
        // The booked 0.5 becomes 140 only with the user's word.
        Dialogs::queue_answer(false);
        click(&w, QStringLiteral("按钮_保存总账"));
        QVERIFY(asked(QStringLiteral("总账收入金额将由【0.5】元改为【140】元")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(load_entry(db(), entry)->income, 0.5);
        // No answer is queued this time, so the question takes its default, which for this one
        // lets the change through. The rows declined before are still in the grid and are saved
        // now.
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QCOMPARE(load_entry(db(), entry)->income, 140.0);
        VERIFY_LEDGER();
        // Opens the saved entry for another change. The two rows are stored by now, so this save
        // must not add them again: the count stays at 2.
        click(&w, QStringLiteral("按钮_修改总账"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QVERIFY(Dialogs::shown_texts().last().startsWith(QStringLiteral("当前没有添加明细信息")));
        // A stored row deleted here: asked, done with the entry amount and
        // the recomputation, reported.
        w.grid()->setCurrentCell(1, 0);
        Dialogs::queue_answer(false);
        click(&w, QStringLiteral("按钮_删除明细账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        // Again nothing is queued, and the default lets the delete go on. The entry follows its
        // details from 140 to 140 - 40 = 100.
        click(&w, QStringLiteral("按钮_删除明细账"));
        QVERIFY(asked(QStringLiteral("总账收入金额将由【140】元改为【100】元")));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("执行删除成功！"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(w.detail_count(), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("100"));
        VERIFY_LEDGER();
    }

    // Add mode after a save: a booked detail is deleted only after a
    // question; rows not saved yet stay in the grid.
    void entry_editor_add_mode_delete_asks()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 200}}));
        EntryEditorWindow w(false, false, QString());
        w.add_picked({kA}, QStringLiteral("上交版费未清"));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("期刊社"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        // Once saved, the row is a stored detail and becomes read-only, although the window was
        // opened to add a new entry.
        QVERIFY(!(w.grid()->item(0, 5)->flags() & Qt::ItemIsEditable));
        w.add_picked({kB}, QStringLiteral("上交版费未清"));
        QCOMPARE(w.detail_count(), 2);
        w.grid()->setCurrentCell(0, 0);
        // Row 0 is the booked detail and row 1 is not saved yet. Declining must leave both, in the
        // table and in the grid.
        Dialogs::queue_answer(false);
        click(&w, QStringLiteral("按钮_删除明细账"));
        QVERIFY(asked(w.entry_number() + QStringLiteral("MX001")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(w.detail_count(), 2);
        // The entry's last detail: the entry is offered for deletion, "no"
        // by default, and its amount stays (never an entry of 0 and 0).
        click(&w, QStringLiteral("按钮_删除明细账"));
        QVERIFY(asked(ledger_texts::last_detail_question(w.entry_number(), false, 300)));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("执行删除成功！"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(w.detail_count(), 1);
        // The unsaved row has moved up to row 0. Reloading the grid from the database after the
        // delete would have lost it.
        QCOMPARE(w.grid()->item(0, 2)->text(), kB);
        QCOMPARE(article_value(kA, QStringLiteral("实交版面费")).toDouble(), 0.0);
        QCOMPARE(load_entry(db(), w.entry_number())->expense, 300.0);
        // With its only booked detail gone, the entry's whole 300 is unitemised.
        VERIFY_LEDGER({{w.entry_number(), 300}});
    }

    // The last detail of an entry opened for a change: "yes" deletes the
    // entry with it, and the editor of the gone entry closes.
    void entry_editor_deletes_entry_with_its_last_detail()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        const QString entry = book_receipt({kA}, 100);
        // The editor may delete itself when its entry goes, so the test holds it by a QPointer,
        // which turns null in that case.
        QPointer<EntryEditorWindow> w = new EntryEditorWindow(true, true, entry);
        w->show();
        w->grid()->setCurrentCell(0, 0);
        // Answers are used in the order they are queued, so this one must come before the answer
        // about the entry.
        Dialogs::queue_answer(true); // delete the detail
        Dialogs::queue_answer(true); // and the entry
        click(w.data(), QStringLiteral("按钮_删除明细账"));
        QVERIFY(asked(ledger_texts::last_detail_question(entry, true, 100)));
        QVERIFY(!load_entry(db(), entry).has_value());
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        // Either outcome counts as closed: the window is gone or just hidden. Deleting a null
        // pointer afterwards does nothing.
        QVERIFY(!w || !w->isVisible());
        delete w.data();
        VERIFY_LEDGER();
    }

    // A partly itemised entry keeps its amount unless the user says it follows.
    void desk_delete_of_a_partly_itemised_entry()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString entry = book_receipt({kA, kB}, 150);
        // Raises the entry from 150 to 200 with the details unchanged, so 50 of it are unitemised
        // and the entry no longer follows by itself.
        QVERIFY(
            exec_sql(db(), QStringLiteral("UPDATE [财务总账收支表] SET [收入] = 200 WHERE [总账编号] = ?"), {entry}));
        LedgerDesk desk;
        desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(0, 0));
        desk.detail_grid()->setCurrentIndex(desk.detail_model()->index(1, 0));
        // One answer for two questions: it confirms the delete, and the question about the amount
        // is left to its default.
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除明细账"));
        // Asked apart from the delete; unanswered, the amount stays.
        QVERIFY(asked(QStringLiteral("总账收入金额将由【200】元改为【150】元")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(load_entry(db(), entry)->income, 200.0);
        // The entry kept 200 while its details fell to 100, so the rest has grown from 50 to 100.
        VERIFY_LEDGER({{entry, 100}});
        desk.detail_grid()->setCurrentIndex(desk.detail_model()->index(0, 0));
        // Now both are answered with yes: delete the detail, and let the entry follow.
        Dialogs::queue_answer(true);
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除明细账"));
        QVERIFY(asked(QStringLiteral("总账收入金额将由【200】元改为【100】元")));
        // The entry drops by the deleted 100, from 200 to 100. No detail is left, so this 100 is
        // exactly the rest the ledger check is given.
        QCOMPARE(load_entry(db(), entry)->income, 100.0);
        VERIFY_LEDGER({{entry, 100}});
    }

    // The commission box reads amounts as every amount box does.
    void single_commission_reads_grouped_amounts()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("版费合计"), 3000}, {QStringLiteral("应交版面费"), 1000}}));
        SingleCommissionWindow w(kA);
        auto *box = child<QLineEdit>(&w, QStringLiteral("编辑框_员工提成"));
        // A manuscript without a commission opens with 0 in the box and not with an empty one.
        QCOMPARE(box->text(), QStringLiteral("0"));
        box->setText(QStringLiteral("1,500"));
        click(&w, QStringLiteral("按钮_保存"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("提成保存成功！"));
        QCOMPARE(article_value(kA, QStringLiteral("应付员工提成")).toDouble(), 1500.0);
        // The payable total is recomputed with the save: page fee 1000 plus commission 1500.
        QCOMPARE(article_value(kA, QStringLiteral("应交款合计")).toDouble(), 2500.0);

        // The rule's percentage: a text the amount reader refuses is named, not saved as 0.
        CommissionRuleWindow rule;
        auto *percentage = child<QLineEdit>(&rule, QStringLiteral("编辑框_百分比"));
        // A single digit after the comma is no valid grouping. Reading it as 12 or 1.2 would store
        // a rule the user didn't mean.
        percentage->setText(QStringLiteral("1,2"));
        click(&rule, QStringLiteral("按钮_确定"));
        QVERIFY2(Dialogs::shown_texts().last().contains(QStringLiteral("“提成百分比”")),
                 qPrintable(Dialogs::shown_texts().last()));
        // The table was empty before, so no row shows that the refused rule was not stored in
        // part, for example with a percentage of 0.
        QCOMPARE(count(QStringLiteral("员工文稿提成规则表")), 0);
        percentage->setText(QStringLiteral("12.5"));
        click(&rule, QStringLiteral("按钮_确定"));
        QCOMPARE(load_commission_rule(db())->提成百分比, 12.5);
    }

    // Each desk acts on its own highlighted rows.
    void two_desks_delete_their_own_rows()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString first = book_receipt({kA}, 100);
        const QString second = book_receipt({kB}, 50);
        // Both desks are open at once and share the ledger state, so a delete that went by the
        // shared current entry could hit the other desk's row.
        LedgerDesk one;
        LedgerDesk two;
        // Newest first: row 0 is the second entry.
        one.entry_grid()->setCurrentIndex(one.entry_model()->index(1, 0));
        two.entry_grid()->setCurrentIndex(two.entry_model()->index(0, 0));
        QCOMPARE(one.current_entry_number(), first);
        QCOMPARE(two.current_entry_number(), second);
        Dialogs::queue_answer(true);
        click(&one, QStringLiteral("按钮_删除总账"));
        QVERIFY(asked(QStringLiteral("总账：") + first));
        // The first entry is gone and the second untouched, even though the second desk was the
        // last one to select a row.
        QVERIFY(!load_entry(db(), first).has_value());
        QVERIFY(load_entry(db(), second).has_value());
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 50.0);
        // The other desk still works on its own entry and detail.
        QCOMPARE(two.current_entry_number(), second);
        two.detail_grid()->setCurrentIndex(two.detail_model()->index(0, 0));
        QCOMPARE(two.current_detail_number(), second + QStringLiteral("MX001"));
        // Moves the first desk's selection just before the second desk deletes, so that the second
        // desk has to go by its own highlighted detail.
        one.entry_grid()->setCurrentIndex(one.entry_model()->index(0, 0));
        Dialogs::queue_answer(true);
        click(&two, QStringLiteral("按钮_删除明细账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        // Its last detail: the entry stays with its amount unless the user deletes it too.
        VERIFY_LEDGER({{second, 50}});
    }

    // Closing the desk leaves an open entry editor, with its unsaved rows, alive.
    void entry_editor_outlives_desk()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        const QString entry = book_receipt({}, 100);
        // On the heap and held by a QPointer, because the desk deletes itself when closed and the
        // test waits for that.
        QPointer<LedgerDesk> desk = new LedgerDesk;
        desk->show();
        desk->entry_grid()->setCurrentIndex(desk->entry_model()->index(0, 0));
        click(desk, QStringLiteral("按钮_修改总账"));
        QCOMPARE(desk->open_editors().size(), 1);
        // The desk lists the editors it opened but must not own them in a way that destroys them
        // along with it. The QPointer would show that by turning null.
        QPointer<EntryEditorWindow> editor = desk->open_editors().first();
        editor->add_picked({kA}, QStringLiteral("待收款"));
        desk->close();
        // The deletion comes through the event loop after close(), so the test waits for it
        // instead of checking at once.
        QTRY_VERIFY(!desk);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->detail_count(), 1);
        // The editor still saves without its desk. The picked 100 equals the entry's 100, so the
        // amount stays and no rest is left.
        click(editor, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(load_entry(db(), entry)->income, 100.0);
        VERIFY_LEDGER();
        editor->close();
        QTRY_VERIFY(!editor);
    }

    // The non-modal entry editor closed while its picker waits: the picker
    // goes with it and nothing touches the editor afterwards.
    void entry_editor_closed_while_picking()
    {
        const QString entry = book_receipt({}, 10);
        QPointer<EntryEditorWindow> w = new EntryEditorWindow(true, true, entry);
        // The editor then deletes itself on close, which is the case of interest: batch_add() is
        // still running when its window goes.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // The timer is set first because batch_add() returns only after the picker has closed. It
        // fires in the picker's event loop and closes the editor underneath. With the editor as
        // context object, the call is dropped if the editor is already gone.
        QTimer::singleShot(50, w.data(), [w] { w->close(); });
        w->batch_add();
        QTRY_VERIFY(!w);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
    }

    void desk_period_checks()
    {
        LedgerDesk desk;
        // Empty boxes take the dates their pickers show (today).
        Dialogs::clear_shown();
        // Both date boxes are still empty. The query fills them from the pickers instead of asking
        // for dates, and the box shows the date it used.
        click(&desk, QStringLiteral("按钮_时段查询"));
        QVERIFY(!Dialogs::shown_texts().contains(QStringLiteral("请选择起始日期 和  终止日期！")));
        QCOMPARE(child<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->text(),
                 format_date_text(QDate::currentDate().startOfDay(), true));
        child<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("no date"));
        click(&desk, QStringLiteral("按钮_时段查询"));
        QVERIFY(Dialogs::shown_texts().last().startsWith(QStringLiteral("“起始日期”的内容无法识别")));
        // The start lies one day after the end. The combined query is pressed this time, so the
        // check of the period is seen to apply there too.
        child<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("2024-4-1"));
        child<QLineEdit>(&desk, QStringLiteral("编辑框_终止日期"))->setText(QStringLiteral("2024-3-31"));
        click(&desk, QStringLiteral("按钮_时段和关键词组合查询"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("起始日期 不能大于  终止日期！"));
        // The ledger is empty, so no entry can be selected, and a detail can't be added without
        // one.
        click(&desk, QStringLiteral("按钮_添加明细账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("添加明细账以前请选中相应的总账记录！"));
    }

    void detail_editor_couples_entry_amount()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 60}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        // The entry is booked at 100 with a detail of 60, which leaves room for 40 more before the
        // entry has to grow.
        const QString entry = book_receipt({kA}, 100);
        DetailEditorWindow w(false, entry, QString());
        QVERIFY(w.ready());
        // The next free number is proposed: the booked detail has MX001, so the new one gets
        // MX002.
        QCOMPARE(w.box(QStringLiteral("编辑框_明细编号"))->text(), entry + QStringLiteral("MX002"));
        QCOMPARE(w.box(QStringLiteral("编辑框_总账收入"))->text(), QStringLiteral("100"));
        // Enter in an amount box confirms with 保存, never opens the picker.
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_保存明细"))->isDefault());
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("按钮_选择"))->autoDefault());
        // An expense entry side of 0 refuses expense details.
        w.box(QStringLiteral("编辑框_明细支出"))->setText(QStringLiteral("5"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前总账支出为0，不存在支出明细！"));
        QCOMPARE(w.box(QStringLiteral("编辑框_明细支出"))->text(), QStringLiteral("0"));
        // 60 + 50 = 110 is more than the booked 100, so the window shows the entry amount it would
        // need. The table still holds 100 until the save.
        w.apply_pick(kB, QStringLiteral("代写代发费"), 50, true);
        QCOMPARE(w.box(QStringLiteral("编辑框_总账收入"))->text(), QStringLiteral("110"));
        grab(&w, QStringLiteral("finance_detail_editor"));
        // The outgrown entry changes only with the user's word.
        Dialogs::queue_answer(false);
        // Declining stops the whole save and not just the change of the amount, so the detail
        // isn't stored either and the count stays at 1.
        click(&w, QStringLiteral("按钮_保存明细"));
        QVERIFY(asked(QStringLiteral("总账收入金额将由【100】元改为【110】元")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        // With nothing queued the default lets the change through, and the detail is stored
        // together with the new entry amount.
        click(&w, QStringLiteral("按钮_保存明细"));
        QCOMPARE(load_entry(db(), entry)->income, 110.0);
        VERIFY_LEDGER();
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 50.0);
        // After the save the window can't store the same detail twice. A further one has to be
        // started with the add button.
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("按钮_保存明细"))->isEnabled());
        QVERIFY(child<QPushButton>(&w, QStringLiteral("按钮_添加明细"))->isEnabled());
    }

    // A detail that fits into the confirmed rest leaves the entry amount.
    void detail_editor_keeps_confirmed_rest()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 600}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 100}}));
        // The entry is built by hand because book_receipt() makes income entries, and this case
        // needs the expense side.
        const QString e = propose_ledger_entry_number(db()).key;
        LedgerEntry entry;
        entry.responsible = QStringLiteral("admin【admin】");
        entry.counterparty = QStringLiteral("期刊社");
        entry.expense = 1000;
        entry.occurred = QDateTime::currentDateTime();
        QVERIFY(book_ledger_entry(db(), entry, *registration_lines(db(), e, {kA}, MoneyKind::PageFee)).ok);
        DetailEditorWindow w(false, e, QString());
        w.apply_pick(kB, QStringLiteral("版面费"), 100, false);
        // 600 + 100 = 700 still fits into 1000, so the entry amount stays. The new detail uses up
        // part of the rest, which falls from 400 to 300.
        QCOMPARE(w.box(QStringLiteral("编辑框_总账支出"))->text(), QStringLiteral("1000"));
        click(&w, QStringLiteral("按钮_保存明细"));
        QCOMPARE(questions(), 0);
        QCOMPARE(load_entry(db(), e)->expense, 1000.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        VERIFY_LEDGER({{e, 300}});
    }

    void picker_expense_side()
    {
        QVERIFY(add_article(
            kA, {{QStringLiteral("应交版面费"), 300}, {QStringLiteral("财务收入状态"), QStringLiteral("待收款")}}));
        // The second argument false asks for the expense side. The first two tabs are switched off
        // and the picker starts on the third.
        UnsettledPicker p(UnsettledPicker::Batch, false);
        QVERIFY(p.ready());
        QVERIFY(!p.tab_bar()->isTabEnabled(0));
        QVERIFY(!p.tab_bar()->isTabEnabled(1));
        QCOMPARE(p.tab_bar()->currentIndex(), 2);
        QCOMPARE(p.model()->data_row_count(), 1);
        grab(&p, QStringLiteral("finance_picker"));
        // Confirming without a selection asks whether to leave. After "yes" the list of picks is
        // empty, but the category of the open tab is still reported.
        Dialogs::queue_answer(true);
        click(&p, QStringLiteral("按钮_确定进入明细"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据被选择，是否要退出选择？"));
        QVERIFY(p.picked_articles().isEmpty());
        QCOMPARE(p.picked_category(), QStringLiteral("上交版费未清"));

        UnsettledPicker single(UnsettledPicker::Single, false);
        // In single mode the current row is the pick, and no box has to be ticked. The column of
        // the current cell doesn't matter.
        single.grid()->setCurrentIndex(single.model()->index(0, 2));
        click(&single, QStringLiteral("按钮_确定进入明细"));
        QVERIFY(single.has_single_pick());
        QCOMPARE(single.single_article(), kA);
        QCOMPARE(single.single_reason(), QStringLiteral("版面费"));
        // The pick brings article, reason and open amount together, which are the values a detail
        // editor takes in apply_pick().
        QCOMPARE(single.single_amount(), 300.0);
    }

    void statement_window()
    {
        QVERIFY(add_article(
            kA, {{QStringLiteral("应收款合计"), 100}, {QStringLiteral("作者姓名"), QStringLiteral("王五")}}));
        book_receipt({kA}, 100);
        StatementWindow w(kA);
        QVERIFY(w.ready());
        // The profit is what was received less what was paid out: the receipt of 100 and no
        // payment.
        QCOMPARE(child<QLabel>(&w, QStringLiteral("标签_利润"))->text(), QStringLiteral("100元"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->text(), QStringLiteral("王五"));
        QCOMPARE(w.model()->data_row_count(), 1);
        grab(&w, QStringLiteral("finance_statement"));
    }

    void openers_apply_rights()
    {
        // Other modules open these windows by title, so a renamed or missing registration would
        // show up here. The titles are plain char strings because QVERIFY2 takes one as its
        // message.
        for (const char *t : {"财务登记", "财务管理", "添加修改总账", "添加修改明细账", "文稿经费收支明细",
                              "员工提成规则设置", "批量文稿提成计算", "文稿提成设置", "自定价管理"})
            QVERIFY2(WindowOpeners::has(QString::fromUtf8(t)), t);
        // The administrator has no own prices.
        WindowOpeners::open(QStringLiteral("自定价管理"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("只有员工可操作此项！"));
        // A staff member without any rights meets two different refusals below: the rule settings
        // are for the administrator alone, while the ledger desk needs a right that can be
        // granted.
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"));
        WindowOpeners::open(QStringLiteral("员工提成规则设置"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("对不起，只有系统管理员admin有此权限！"));
        WindowOpeners::open(QStringLiteral("财务管理"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！"));
    }

    void commission_rule_window()
    {
        CommissionRuleWindow w;
        auto *method = child<QComboBox>(&w, QStringLiteral("组合框_提成方式"));
        // Choosing the second method must also set the base that belongs to it. setCurrentIndex()
        // doesn't emit textActivated, so the test emits it for that step to run.
        method->setCurrentIndex(1);
        emit method->textActivated(method->currentText());
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_基数来源"))->currentText(), QStringLiteral("文稿总价"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_百分比"))->setText(QStringLiteral("6.5"));
        click(&w, QStringLiteral("按钮_确定"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("保存完毕！"));
        // The saved rule is read from the application state, so it takes effect without a restart.
        QCOMPARE(app_state().commission_rule.提成百分比, 6.5);
        grab(&w, QStringLiteral("finance_rule"));
    }
};

// Widgets need a QApplication, which this main creates. The GUI-less variant would not be enough
// here.
QTEST_MAIN(TestFinanceWindows)
#include "test_finance_windows.moc"
