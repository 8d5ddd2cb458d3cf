/*
 * Ties the manuscript windows to the doors that open them. register_manuscripts_windows() adds one
 * opener per door; an opener gets the parent and a map of arguments and builds its window only
 * when it is called. Dialogs live on the stack and block in exec(), while the FTP browser and the
 * registration form are created with new and outlive the call. The transfer window has no door
 * here: it follows the store's hand-over signal.
 */
#include "manuscripts/manuscripts_register.h"

#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "manuscripts/article_detail_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/article_transfer_window.h"
#include "manuscripts/ftp_browser_window.h"
#include "manuscripts/ftp_settings_window.h"
#include "manuscripts/ftp_store.h"
#include "manuscripts/ftp_transfer_window.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/overview.h"
#include "manuscripts/overview_window.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"

#include <QApplication>
#include <QPointer>
#include <QVariantMap>

namespace manudesk {

namespace {

// Opens the transfer window for every transfer the store hands over.
void install_ftp_transfer_window()
{
    // A second connection would call open() twice per transfer, and Qt cannot recognise a
    // duplicate lambda connection by itself.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // instance() creates the store on first use, owned by the application object, so the
    // QApplication has to exist before registration.
    QObject::connect(&FtpStore::instance(), &FtpStore::transfer_handed_over, qApp, [] { FtpTransferWindow::open(); });
}

void register_ftp_windows()
{
    WindowOpeners::add(door::FTP账号设置, [](QWidget *parent, const QVariantMap &) {
        FtpSettingsWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(
        door::上传文档浏览管理,
        [](QWidget *parent, const QVariantMap &) {
            // One browser: a second door shows the open one.
            static QPointer<FtpBrowserWindow> open;
            // Null at first and again after the browser has been deleted; otherwise the same
            // window is shown again, where it stands.
            if (!open) {
                open = new FtpBrowserWindow(parent);
                // Centres a new browser on its parent. With the parent's centre at (500, 400) and
                // a 600 x 400 browser, whose rect centre is (299, 199), it moves to (201, 201).
                if (parent && parent->isVisible())
                    open->move(parent->geometry().center() - open->rect().center());
            }
            show_window(open);
        },
        cmd::上传文档管理);
}

void register_registration_windows()
{
    // Both windows belong to the 收稿登记 module: every door runs its test.
    WindowOpeners::add(
        door::新稿件管理,
        [](QWidget *parent, const QVariantMap &) {
            // Passes a function rather than a window, so open_list_window can decide whether one
            // has to be built.
            open_list_window([] { return create_new_articles_window(); }, parent);
        },
        cmd::收稿登记);
    WindowOpeners::add(
        door::新稿登记,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            // The cast gives null when the parent is not a ListWindow.
            auto *w = new ArticleRegistrationWindow(qobject_cast<ListWindow *>(parent));
            // No pointer to the form is kept here, so it has to delete itself on close.
            w->setAttribute(Qt::WA_DeleteOnClose);
            show_window(w);
        },
        cmd::收稿登记);
    WindowOpeners::add(door::新稿件到下一流程, [](QWidget *parent, const QVariantMap &args) {
        const TitledArticleArgs a = TitledArticleArgs::from(args);
        if (!SharedDatabase::ensure_open())
            return;
        NextStageDialog d(a.number, a.title, parent);
        d.exec();
    });
}

void register_article_windows()
{
    WindowOpeners::add(door::文稿信息明细, [](QWidget *parent, const QVariantMap &args) {
        ArticleDetailWindow w(parent, ArticleArgs::from(args).number);
        // A constructor returns no result, so ready() tells whether the window may run; if not, it
        // is destroyed unshown.
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(door::文稿信息修改, [](QWidget *parent, const QVariantMap &args) {
        // One editor per manuscript: a door reached while it runs raises it.
        const QString number = ArticleArgs::from(args).number;
        // Asked before the editor is built, so a second door for the same number creates nothing.
        if (raise_record_editor(door::文稿信息修改, number))
            return;
        ArticleEditorWindow w(parent, number);
        if (!w.ready())
            return;
        // Has to come before exec(), which blocks while events run: a second door used meanwhile
        // finds the editor through this entry. An editor that is not ready is never entered.
        register_record_editor(&w, door::文稿信息修改, number);
        w.exec();
    });
    WindowOpeners::add(door::文章转让登记, [](QWidget *parent, const QVariantMap &args) {
        const TitledArticleArgs a = TitledArticleArgs::from(args);
        ArticleTransferWindow w(parent, a.number, a.title);
        if (w.ready())
            w.exec();
    });
}

void register_overview_windows()
{
    WindowOpeners::add(
        door::文稿总览, [](QWidget *parent, const QVariantMap &) { open_overview_window(parent); }, cmd::文稿总览);
    WindowOpeners::add(door::改变稿件状态, [](QWidget *parent, const QVariantMap &args) {
        const TitledArticleArgs a = TitledArticleArgs::from(args);
        StatusChangeWindow w(parent, a.number, a.title);
        w.exec();
    });
    WindowOpeners::add(door::批量修改字段值, [](QWidget *parent, const QVariantMap &args) {
        // Works on the whole list of numbers from the arguments, not on a single manuscript.
        BatchFieldWindow w(parent, ArticlesArgs::from(args).numbers);
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(door::作者文章简明列表, [](QWidget *parent, const QVariantMap &args) {
        AuthorArticlesWindow w(parent, ArticlesArgs::from(args).numbers);
        w.exec();
    });
}

} // namespace

void register_manuscripts_windows()
{
    // Each manuscript window adds its opener here, under its window title.
    install_ftp_transfer_window();
    register_ftp_windows();
    register_registration_windows();
    register_article_windows();
    register_overview_windows();
}

} // namespace manudesk
