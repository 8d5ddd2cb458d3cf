/*
 * Hands the opener registry one callback per window title, so a window is built only when its
 * title is opened. Each callback first makes sure the shared database is open and otherwise
 * returns without showing anything.
 */
#include "manuscripts/registration_windows_register.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/list_window.h"
#include "core/openers.h"
#include "core/rights.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/registration_window.h"

namespace manudesk {

void register_registration_windows()
{
    // Both windows belong to the 收稿登记 module: every door runs its test.
    WindowOpeners::add(new_articles_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        ListWindow *w = create_new_articles_window();
        // The pointer is not kept here, so closing the window has to free it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->start();
        show_window(w);
    }, cmd::收稿登记);
    WindowOpeners::add(registration_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        // A parent that is not a ListWindow casts to null, which leaves the form with no list to
        // refresh after a save.
        auto *w = new ArticleRegistrationWindow(qobject_cast<ListWindow *>(parent));
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::收稿登记);
    WindowOpeners::add(new_articles_texts::kNextStageTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        // The current article fills in only for a missing key; an empty number passed in args
        // stays empty.
        const QString number = args.value(QStringLiteral("文章编号"), app_state().current_article_number).toString();
        const QString title = args.value(QStringLiteral("文章标题"), app_state().current_article_title).toString();
        // Can live on the stack because exec() blocks until the dialog is closed.
        NextStageDialog d(number, title, parent);
        d.exec();
    });
}

} // namespace manudesk
