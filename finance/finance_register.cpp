/*
 * Ties each finance door to a function that unpacks the argument map into a typed struct and
 * builds the window from it. Most windows go through run_owned and are modal, while the ledger
 * desk and the editor of an existing entry are shown beside their caller. Where a cmd key belongs
 * to a door, it is passed along with the function.
 */
#include "finance/finance_register.h"

#include "finance/commission.h"
#include "finance/commission_windows.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/finance_widgets.h"
#include "finance/ledger.h"
#include "finance/ledger_desk_window.h"
#include "finance/own_price_window.h"
#include "finance/registration_window.h"
#include "finance/statement_window.h"

#include "desk/openers.h"
#include "engine/rights.h"

namespace manudesk {

namespace {

// A modal window that may fail to open; its opener may go while it waits.
template <typename D>
void run_owned(D *w)
{
    // A window that could not set itself up is deleted before it is ever shown.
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
    WindowOpeners::add(
        door::财务登记,
        [](QWidget *parent, const QVariantMap &args) {
            const MoneyRegistrationArgs a = MoneyRegistrationArgs::from(args);
            // A kind number that money_kind_from_int does not accept opens the window for Receipt.
            run_owned(
                new RegistrationWindow(a.numbers, money_kind_from_int(a.kind).value_or(MoneyKind::Receipt), parent));
        },
        cmd::财务登记);
    WindowOpeners::add(
        door::财务管理,
        [](QWidget *, const QVariantMap &) {
            // Made without a parent, so the desk does not go when the window that opened it does.
            auto *w = new LedgerDesk;
            if (!w->ready()) {
                w->close();
                return;
            }
            show_window(w);
        },
        cmd::财务管理);
    WindowOpeners::add(
        door::添加修改总账,
        [](QWidget *parent, const QVariantMap &args) {
            const EntryEditorArgs a = EntryEditorArgs::from(args);
            // A new entry has no number to look an open editor up by, so it skips the search below
            // and runs modally.
            if (!a.modify) {
                run_owned(new EntryEditorWindow(false, a.income, QString(), parent));
                return;
            }
            // One editor per entry: a second door raises the open one.
            if (raise_record_editor(door::添加修改总账, a.entry))
                return;
            auto *w = new EntryEditorWindow(true, a.income, a.entry, parent);
            // Has to be set before the ready test, since on failure close() is what gets the
            // window deleted.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowFlag(Qt::Window);
            if (!w->ready()) {
                w->close();
            } else {
                // Uses the same door and entry as raise_record_editor above; with another key the
                // open editor would not be found and a second one would appear.
                register_record_editor(w, door::添加修改总账, a.entry);
                w->show();
            }
        },
        cmd::财务管理);
    WindowOpeners::add(
        door::添加修改明细账,
        [](QWidget *parent, const QVariantMap &args) {
            const DetailEditorArgs a = DetailEditorArgs::from(args);
            run_owned(new DetailEditorWindow(a.modify, a.entry, a.detail, parent));
        },
        cmd::财务管理);
    WindowOpeners::add(door::文稿经费收支明细, [](QWidget *parent, const QVariantMap &args) {
        run_owned(new StatementWindow(ArticleArgs::from(args).number, parent));
    });
    WindowOpeners::add(
        door::员工提成规则设置,
        [](QWidget *parent, const QVariantMap &) { run_owned(new CommissionRuleWindow(parent)); },
        cmd::文稿员工提成规则设置);
    WindowOpeners::add(door::批量文稿提成计算, [](QWidget *parent, const QVariantMap &args) {
        const QStringList numbers = ArticlesArgs::from(args).numbers;
        // Refused before any work is set up, not after 开始计算.
        if (const QString refusal = commission_refusal(); !refusal.isEmpty()) {
            Dialogs::warning(parent, refusal);
            return;
        }
        // Goes straight to exec_owned, as the refusal was already tested above and no ready() is
        // asked here.
        exec_owned(new BatchCommissionWindow(numbers, parent));
    });
    WindowOpeners::add(door::文稿提成设置, [](QWidget *parent, const QVariantMap &args) {
        run_owned(new SingleCommissionWindow(ArticleArgs::from(args).number, parent));
    });
    WindowOpeners::add(
        door::自定价管理,
        [](QWidget *parent, const QVariantMap &args) {
            run_owned(new OwnPriceWindow(JournalArgs::from(args).number, parent));
        },
        cmd::员工自定价);
}

} // namespace manudesk
