// The finance windows driven offscreen by objectName.

#include "finance/commission_windows.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/finance_windows.h"
#include "finance/ledger.h"
#include "finance/ledger_desk.h"
#include "finance/registration_window.h"
#include "finance/statement_window.h"
#include "finance/unsettled_picker.h"
#include "finance_fixture.h"

#include "core/dialogs.h"
#include "core/list_model.h"
#include "core/openers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;

namespace {
const QString kA = QStringLiteral("WG2024030001");
const QString kB = QStringLiteral("WG2024030002");

template <typename T>
T *find(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

void click(QWidget *w, const QString &name)
{
    QPushButton *b = find<QPushButton>(w, name);
    QVERIFY(b);
    b->click();
}

void grab(QWidget *w, const QString &name)
{
    if (qEnvironmentVariableIsSet("FINANCE_GRAB")) {
        w->show();
        w->grab().save(QStringLiteral("/tmp/%1.png").arg(name));
    }
}

QString book_receipt(const QStringList &articles, double amount)
{
    const QString e = propose_ledger_entry_number(db()).key;
    QList<DetailLine> lines = registration_lines(db(), e, articles, MoneyKind::Receipt);
    LedgerEntry entry;
    entry.responsible = QStringLiteral("admin【admin】");
    entry.counterparty = QStringLiteral("李四");
    entry.income = amount;
    entry.occurred = QDateTime::currentDateTime();
    return book_ledger_entry(db(), entry, lines).entry_number;
}
} // namespace

class TestFinanceWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        Dialogs::set_test_mode(true);
        register_finance_windows();
    }
    void init()
    {
        QVERIFY(clear());
        sign_in(QStringLiteral("admin"), QStringLiteral("admin"));
        Dialogs::clear_shown();
    }

    void registration_books_once()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("作者姓名"), QStringLiteral("王五")}, {QStringLiteral("应收款合计"), 1000.5}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 200}}));
        AppState &s = app_state();
        s.selected_article_numbers = {kA, kB};
        s.money_registration_kind = 0;
        s.money_registration_income = true;
        RegistrationWindow w;
        // Later hand-overs do not reach an open window.
        s.selected_article_numbers.clear();
        QVERIFY(!w.failed_to_open());
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(w.grid()->item(2, 0)->text(), QStringLiteral("明细合计值"));
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("1200.5"));
        QVERIFY(find<QLineEdit>(&w, QStringLiteral("编辑框_支出"))->isHidden());
        QCOMPARE(w.grid()->item(0, 3)->text(), QStringLiteral("王五"));
        grab(&w, QStringLiteral("finance_registration"));

        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请填写收支责任人和对方户名！"));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("李四"));
        // Editing an amount cell moves the entry amount with it.
        w.grid()->item(1, 5)->setText(QStringLiteral("100"));
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("1100.5"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QVERIFY(!find<QPushButton>(&w, QStringLiteral("按钮_保存总账"))->isEnabled());
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QCOMPARE(article_value(kA, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        QCOMPARE(article_value(kB, QStringLiteral("财务收入状态")).toString(), QStringLiteral("未清账"));
    }

    void desk_lists_and_deletes()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString entry = book_receipt({kA, kB}, 150);
        LedgerDesk desk;
        QVERIFY(!desk.failed_to_open());
        QCOMPARE(desk.entry_model()->data_row_count(), 1);
        QCOMPARE(ledger_state().current_entry_number, entry);
        QCOMPARE(desk.detail_model()->data_row_count(), 2);
        QCOMPARE(find<QLabel>(&desk, QStringLiteral("透明标签_总账结余"))->text(),
                 QStringLiteral("总收入150元，总支出0元，结余150元"));
        QCOMPARE(find<QLabel>(&desk, QStringLiteral("标签_明细条数"))->text(), QStringLiteral("明细账条数：2"));
        grab(&desk, QStringLiteral("finance_desk"));

        // The totals row is no entry.
        desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(1, 0));
        click(&desk, QStringLiteral("按钮_修改总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请在账目列表中选择要修改的账目！"));
        click(&desk, QStringLiteral("按钮_删除总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据可删除！"));

        desk.entry_grid()->setCurrentIndex(desk.entry_model()->index(0, 0));
        desk.detail_grid()->setCurrentIndex(desk.detail_model()->index(1, 0));
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除明细账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(desk.detail_model()->data_row_count(), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);

        Dialogs::queue_answer(false);
        click(&desk, QStringLiteral("按钮_删除总账"));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除总账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("执行删除成功！"));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(desk.entry_model()->data_row_count(), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
    }

    void entry_editor_modify_shows_detail_total()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        const QString entry = book_receipt({kA}, 100);
        QVERIFY(exec(QStringLiteral("UPDATE [财务总账收支表] SET [收入] = 130 WHERE [总账编号] = ?"), {entry}));
        EntryEditorWindow w(true, true, entry);
        QVERIFY(!w.failed_to_open());
        QCOMPARE(w.windowTitle(), QStringLiteral("修改总账信息"));
        QCOMPARE(w.stored_rows(), 1);
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("100"));
        QVERIFY(find<QPushButton>(&w, QStringLiteral("按钮_添加总账"))->isHidden());
        grab(&w, QStringLiteral("finance_entry_editor"));
        // Saving unchanged asks nothing and adds no detail.
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(Dialogs::shown_texts().last(),
                 QStringLiteral("当前没有添加明细信息，不执行明细保存。如果要修改单条明细数据，请在财务管理界面选择单条明细进行修改！"));
        QCOMPARE(load_entry(db(), entry)->income, 100.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
    }

    void entry_editor_adds_picked_rows()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 200}}));
        EntryEditorWindow w(false, false, QString());
        QVERIFY(!w.failed_to_open());
        w.add_picked({kA, kB}, QStringLiteral("上交版费未清"));
        QCOMPARE(w.detail_count(), 2);
        QCOMPARE(w.box(QStringLiteral("编辑框_支出"))->text(), QStringLiteral("500"));
        click(&w, QStringLiteral("按钮_整理明细编号"));
        QVERIFY(w.grid()->item(1, 1)->text().endsWith(QStringLiteral("MX02")));
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("期刊社"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[明细编号] LIKE '%MX02'")), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实交版面费")).toDouble(), 200.0);
    }

    void entry_editor_modify_adds_rows_once()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 40}}));
        const QString entry = book_receipt({}, 0.5);
        QVERIFY(!entry.isEmpty());
        EntryEditorWindow w(true, true, entry);
        w.add_picked({kA, kB}, QStringLiteral("待收款"));
        QCOMPARE(w.box(QStringLiteral("编辑框_收入"))->text(), QStringLiteral("140"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QCOMPARE(load_entry(db(), entry)->income, 140.0);
        click(&w, QStringLiteral("按钮_修改总账"));
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QVERIFY(Dialogs::shown_texts().last().startsWith(QStringLiteral("当前没有添加明细信息")));
        // A stored row deleted here is gone at once and its manuscript settled.
        w.grid()->setCurrentCell(1, 0);
        click(&w, QStringLiteral("按钮_删除明细账"));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        QCOMPARE(w.detail_count(), 1);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);
    }

    void desk_period_checks()
    {
        LedgerDesk desk;
        // Empty boxes take the dates their pickers show (today).
        Dialogs::clear_shown();
        click(&desk, QStringLiteral("按钮_时段查询"));
        QVERIFY(!Dialogs::shown_texts().contains(QStringLiteral("请选择起始日期 和  终止日期！")));
        QCOMPARE(find<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->text(),
                 format_date_text(QDate::currentDate().startOfDay(), true));
        find<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("no date"));
        click(&desk, QStringLiteral("按钮_时段查询"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("请选择起始日期 和  终止日期！"));
        find<QLineEdit>(&desk, QStringLiteral("编辑框_起始日期"))->setText(QStringLiteral("2024-4-1"));
        find<QLineEdit>(&desk, QStringLiteral("编辑框_终止日期"))->setText(QStringLiteral("2024-3-31"));
        click(&desk, QStringLiteral("按钮_时段和关键词组合查询"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("起始日期 不能大于  终止日期！"));
        click(&desk, QStringLiteral("按钮_添加明细账"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("添加明细账以前请选中相应的总账记录！"));
    }

    void detail_editor_couples_entry_amount()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 60}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString entry = book_receipt({kA}, 100);
        DetailEditorWindow w(false, entry, QString());
        QVERIFY(!w.failed_to_open());
        QCOMPARE(w.box(QStringLiteral("编辑框_明细编号"))->text(), entry + QStringLiteral("MX002"));
        QCOMPARE(w.box(QStringLiteral("编辑框_总账收入"))->text(), QStringLiteral("100"));
        // An expense entry side of 0 refuses expense details.
        w.box(QStringLiteral("编辑框_明细支出"))->setText(QStringLiteral("5"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前总账支出为0，不存在支出明细！"));
        QCOMPARE(w.box(QStringLiteral("编辑框_明细支出"))->text(), QStringLiteral("0"));
        w.apply_pick(kB, QStringLiteral("代写代发费"), 50, true);
        QCOMPARE(w.box(QStringLiteral("编辑框_总账收入"))->text(), QStringLiteral("110"));
        grab(&w, QStringLiteral("finance_detail_editor"));
        click(&w, QStringLiteral("按钮_保存明细"));
        QCOMPARE(load_entry(db(), entry)->income, 110.0);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 50.0);
        QVERIFY(!find<QPushButton>(&w, QStringLiteral("按钮_保存明细"))->isEnabled());
        QVERIFY(find<QPushButton>(&w, QStringLiteral("按钮_添加明细"))->isEnabled());
    }

    void picker_expense_side()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}, {QStringLiteral("财务收入状态"), QStringLiteral("待收款")}}));
        UnsettledPicker p(UnsettledPicker::Batch, false);
        QVERIFY(!p.failed_to_open());
        QVERIFY(!p.tab_bar()->isTabEnabled(0));
        QVERIFY(!p.tab_bar()->isTabEnabled(1));
        QCOMPARE(p.tab_bar()->currentIndex(), 2);
        QCOMPARE(p.model()->data_row_count(), 1);
        grab(&p, QStringLiteral("finance_picker"));
        Dialogs::queue_answer(true);
        click(&p, QStringLiteral("按钮_确定进入明细"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("当前没有数据被选择，是否要退出选择？"));
        QVERIFY(p.picked_articles().isEmpty());
        QCOMPARE(p.picked_category(), QStringLiteral("上交版费未清"));

        UnsettledPicker single(UnsettledPicker::Single, false);
        single.grid()->setCurrentIndex(single.model()->index(0, 2));
        click(&single, QStringLiteral("按钮_确定进入明细"));
        QVERIFY(single.has_single_pick());
        QCOMPARE(single.single_article(), kA);
        QCOMPARE(single.single_reason(), QStringLiteral("版面费"));
        QCOMPARE(single.single_amount(), 300.0);
    }

    void statement_window()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}, {QStringLiteral("作者姓名"), QStringLiteral("王五")}}));
        book_receipt({kA}, 100);
        StatementWindow w(kA);
        QVERIFY(!w.failed_to_open());
        QCOMPARE(find<QLabel>(&w, QStringLiteral("标签_利润"))->text(), QStringLiteral("100元"));
        QCOMPARE(find<QLineEdit>(&w, QStringLiteral("编辑框_作者姓名"))->text(), QStringLiteral("王五"));
        QCOMPARE(w.model()->data_row_count(), 1);
        grab(&w, QStringLiteral("finance_statement"));
    }

    void openers_apply_rights()
    {
        for (const char *t : {"财务登记", "财务管理", "添加修改总账", "添加修改明细账", "文稿经费收支明细",
                              "员工提成规则设置", "批量文稿提成计算", "文稿提成设置", "自定价管理"})
            QVERIFY2(WindowOpeners::has(QString::fromUtf8(t)), t);
        // The administrator has no own prices.
        WindowOpeners::open(QStringLiteral("自定价管理"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("只有员工可操作此项！"));
        sign_in(QStringLiteral("YG0001"), QStringLiteral("张三"));
        WindowOpeners::open(QStringLiteral("员工提成规则设置"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("对不起，只有系统管理员admin有此权限！"));
        WindowOpeners::open(QStringLiteral("财务管理"), nullptr);
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！"));
    }

    void commission_rule_window()
    {
        CommissionRuleWindow w;
        auto *method = find<QComboBox>(&w, QStringLiteral("组合框_提成方式"));
        method->setCurrentIndex(1);
        emit method->textActivated(method->currentText());
        QCOMPARE(find<QComboBox>(&w, QStringLiteral("组合框_基数来源"))->currentText(), QStringLiteral("文稿总价"));
        find<QLineEdit>(&w, QStringLiteral("编辑框_百分比"))->setText(QStringLiteral("6.5"));
        click(&w, QStringLiteral("按钮_确定"));
        QCOMPARE(Dialogs::shown_texts().last(), QStringLiteral("保存完毕！"));
        QCOMPARE(app_state().commission_rule.提成百分比, 6.5);
        grab(&w, QStringLiteral("finance_rule"));
    }
};

QTEST_MAIN(TestFinanceWindows)
#include "test_finance_windows.moc"
