/*
 * Ties window titles to factories, so that opening a title builds the matching window from the
 * caller's parent and argument map. Dialogs take their manuscript numbers from the arguments or
 * else from the shared application state, and live on the stack for one modal run. The
 * ghost-writing list and the writers window are heap objects that outlive the call, so they are
 * set to delete themselves on close.
 */
#include "stages/ghost_windows_register.h"

#include "core/app_state.h"
#include "core/openers.h"
#include "core/rights.h"
#include "stages/fee_categories_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/ghost_writing_window.h"
#include "stages/writers_window.h"

#include <QWidget>

namespace manudesk {

namespace {

// The numbers a dialog works on: handed over in args, else the hand-over state.
QString article_arg(const QVariantMap &args)
{
    // A missing key gives an invalid QVariant, whose toString() is empty, so an absent argument
    // and an empty one both fall back to the state.
    const QString n = args.value(QStringLiteral("文章编号")).toString();
    return n.isEmpty() ? app_state().current_article_number : n;
}

QStringList articles_arg(const QVariantMap &args)
{
    const QStringList n = args.value(QStringLiteral("文章编号列表")).toStringList();
    return n.isEmpty() ? app_state().selected_article_numbers : n;
}

template <typename D>
void run_modal(D &d)
{
    // When opened() is false the dialog is not executed; it is simply destroyed as the calling
    // lambda returns.
    if (d.opened())
        d.exec();
}

} // namespace

void register_ghost_windows()
{
    WindowOpeners::add(kGhostWritingTitle, [](QWidget *parent, const QVariantMap &) {
        ListWindow *w = create_ghost_writing_window(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::代写管理);
    WindowOpeners::add(QStringLiteral("文章代写安排"), [](QWidget *parent, const QVariantMap &args) {
        ArrangeDialog d({article_arg(args)}, false, parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("批量代写安排"), [](QWidget *parent, const QVariantMap &args) {
        ArrangeDialog d(articles_arg(args), true, parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("文章代写完成登记"), [](QWidget *parent, const QVariantMap &args) {
        CompleteDialog d({article_arg(args)}, false, parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("批量代写完成登记"), [](QWidget *parent, const QVariantMap &args) {
        CompleteDialog d(articles_arg(args), true, parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("生成代写信息"), [](QWidget *parent, const QVariantMap &args) {
        GhostInfoDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(kWritersTitle, [](QWidget *parent, const QVariantMap &) {
        auto *w = new WritersWindow(parent);
        // This early exit needs its own delete: WA_DeleteOnClose is set only further down, and a
        // window that is not shown gets no close to trigger it.
        if (!w->opened()) {
            delete w;
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::写手管理);
    WindowOpeners::add(kFeeCategoriesTitle, [](QWidget *parent, const QVariantMap &) {
        FeeCategoriesWindow d(parent);
        run_modal(d);
    });
}

} // namespace manudesk
