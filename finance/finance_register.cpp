#include "finance/finance_register.h"

#include "finance/commission_windows.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/ledger.h"
#include "finance/ledger_desk.h"
#include "finance/own_price_window.h"
#include "finance/registration_window.h"
#include "finance/statement_window.h"
#include "finance/finance_widgets.h"

#include "core/app_state.h"
#include "core/openers.h"
#include "core/rights.h"

namespace manudesk {

namespace {

// A modal window that may fail to open; its opener may go while it waits.
template <typename D>
void run_owned(D *w)
{
    if (!w->ready()) {
        delete w;
        return;
    }
    exec_owned(w);
}

} // namespace

void register_finance_windows()
{
    // Every door runs the window's own rights test; a caller that tested
    // already passes it silently.
    // args: 文章编号列表, kind (0 to 5); the money buttons that pass nothing
    // hand both over in selected_article_numbers and money_registration_kind.
    WindowOpeners::add(QStringLiteral("财务登记"), [](QWidget *parent, const QVariantMap &args) {
        const AppState &s = app_state();
        const QStringList articles =
            args_or_handed_over(args, QStringLiteral("文章编号列表"), s.selected_article_numbers);
        const int kind = arg_or_handed_over(args, QStringLiteral("kind"), s.money_registration_kind);
        run_owned(new RegistrationWindow(articles, money_kind_from_int(kind).value_or(MoneyKind::Receipt), parent));
    }, cmd::财务登记);
    WindowOpeners::add(QStringLiteral("财务管理"), [](QWidget *, const QVariantMap &) {
        auto *w = new LedgerDesk;
        if (!w->ready()) {
            w->close();
            return;
        }
        show_window(w);
    }, cmd::财务管理);
    // args: 修改 (bool), 总账编号, 收入 (bool; default money_registration_income)
    WindowOpeners::add(QStringLiteral("添加修改总账"), [](QWidget *parent, const QVariantMap &args) {
        const bool modify = args.value(QStringLiteral("修改")).toBool();
        const bool income = args.contains(QStringLiteral("收入")) ? args.value(QStringLiteral("收入")).toBool()
                                                                  : app_state().money_registration_income;
        const QString entry = arg_or_handed_over(args, QStringLiteral("总账编号"), ledger_state().current_entry_number);
        if (!modify) {
            run_owned(new EntryEditorWindow(false, income, QString(), parent));
            return;
        }
        // One editor per entry: a second door raises the open one.
        if (raise_record_editor(QStringLiteral("添加修改总账"), entry))
            return;
        auto *w = new EntryEditorWindow(true, income, entry, parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowFlag(Qt::Window);
        if (!w->ready()) {
            w->close();
        } else {
            register_record_editor(w, QStringLiteral("添加修改总账"), entry);
            w->show();
        }
    }, cmd::财务管理);
    // args: 修改 (bool), 总账编号, 明细编号
    WindowOpeners::add(QStringLiteral("添加修改明细账"), [](QWidget *parent, const QVariantMap &args) {
        const LedgerState &s = ledger_state();
        run_owned(new DetailEditorWindow(args.value(QStringLiteral("修改")).toBool(),
                                         arg_or_handed_over(args, QStringLiteral("总账编号"), s.current_entry_number),
                                         arg_or_handed_over(args, QStringLiteral("明细编号"), s.current_detail_number),
                                         parent));
    }, cmd::财务管理);
    WindowOpeners::add(QStringLiteral("文稿经费收支明细"), [](QWidget *parent, const QVariantMap &args) {
        run_owned(new StatementWindow(
            arg_or_handed_over(args, QStringLiteral("文章编号"), app_state().current_article_number), parent));
    });
    WindowOpeners::add(QStringLiteral("员工提成规则设置"), [](QWidget *parent, const QVariantMap &) {
        run_owned(new CommissionRuleWindow(parent));
    }, cmd::文稿员工提成规则设置);
    WindowOpeners::add(QStringLiteral("批量文稿提成计算"), [](QWidget *parent, const QVariantMap &args) {
        const QStringList articles =
            args_or_handed_over(args, QStringLiteral("文章编号列表"), app_state().selected_article_numbers);
        exec_owned(new BatchCommissionWindow(articles, parent));
    });
    WindowOpeners::add(QStringLiteral("文稿提成设置"), [](QWidget *parent, const QVariantMap &args) {
        const QStringList selected = app_state().selected_article_numbers;
        const QString article = arg_or_handed_over(args, QStringLiteral("文章编号"), selected.value(0));
        app_state().current_article_number = article;
        run_owned(new SingleCommissionWindow(article, parent));
    });
    WindowOpeners::add(
        QStringLiteral("自定价管理"),
        [](QWidget *parent, const QVariantMap &args) {
            run_owned(new OwnPriceWindow(
                arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number), parent));
        },
        cmd::员工自定价);
}

} // namespace manudesk
