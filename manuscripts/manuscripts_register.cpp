#include "manuscripts/manuscripts_register.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/list_window.h"
#include "core/openers.h"
#include "core/rights.h"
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

const QString kNumber = QStringLiteral("文章编号");
const QString kTitle = QStringLiteral("文章标题");
const QString kNumbers = QStringLiteral("文章编号列表");

QString handed_over_number(const QVariantMap &args)
{
    return arg_or_handed_over(args, kNumber, app_state().current_article_number);
}

// The title captured with the current manuscript, for that manuscript only.
QString handed_over_title(const QVariantMap &args, const QString &number)
{
    const AppState &s = app_state();
    return arg_or_handed_over(args, kTitle, number == s.current_article_number ? s.current_article_title : QString());
}

// Opens the transfer window for every transfer the store hands over.
void install_ftp_transfer_window()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(&FtpStore::instance(), &FtpStore::transfer_handed_over, qApp,
                     [] { FtpTransferWindow::open(); });
}

void register_ftp_windows()
{
    WindowOpeners::add(FtpSettingsWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        FtpSettingsWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(FtpBrowserWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        // One browser: a second door shows the open one.
        static QPointer<FtpBrowserWindow> open;
        if (!open) {
            open = new FtpBrowserWindow(parent);
            if (parent && parent->isVisible())
                open->move(parent->geometry().center() - open->rect().center());
        }
        show_window(open);
    }, cmd::上传文档管理);
}

void register_registration_windows()
{
    // Both windows belong to the 收稿登记 module: every door runs its test.
    WindowOpeners::add(new_articles_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        open_list_window([] { return create_new_articles_window(); }, parent);
    }, cmd::收稿登记);
    WindowOpeners::add(registration_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        auto *w = new ArticleRegistrationWindow(qobject_cast<ListWindow *>(parent));
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::收稿登记);
    WindowOpeners::add(new_articles_texts::kNextStageTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        const QString number = handed_over_number(args);
        NextStageDialog d(number, handed_over_title(args, number), parent);
        d.exec();
    });
}

void register_article_windows()
{
    WindowOpeners::add(ArticleDetailWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        ArticleDetailWindow w(parent, handed_over_number(args));
        if (w.loaded())
            w.exec();
    });
    WindowOpeners::add(ArticleEditorWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        // One editor per manuscript: a door reached while it runs raises it.
        const QString number = handed_over_number(args);
        if (raise_record_editor(ArticleEditorWindow::kTitle, number))
            return;
        ArticleEditorWindow w(parent, number);
        if (!w.loaded())
            return;
        register_record_editor(&w, ArticleEditorWindow::kTitle, number);
        w.exec();
    });
    WindowOpeners::add(ArticleTransferWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        const QString number = handed_over_number(args);
        ArticleTransferWindow w(parent, number, handed_over_title(args, number));
        if (w.loaded())
            w.exec();
    });
}

void register_overview_windows()
{
    WindowOpeners::add(overview_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        open_overview_window(parent);
    }, cmd::文稿总览);
    // The dialogs take what the caller hands over, else the hand-over values.
    WindowOpeners::add(status_change_texts::kStatusTitle, [](QWidget *parent, const QVariantMap &args) {
        const QString number = handed_over_number(args);
        StatusChangeWindow w(parent, number, handed_over_title(args, number));
        w.exec();
    });
    WindowOpeners::add(status_change_texts::kBatchTitle, [](QWidget *parent, const QVariantMap &args) {
        BatchFieldWindow w(parent, args_or_handed_over(args, kNumbers, app_state().selected_article_numbers));
        if (w.usable())
            w.exec();
    });
    WindowOpeners::add(status_change_texts::kAuthorListTitle, [](QWidget *parent, const QVariantMap &args) {
        AuthorArticlesWindow w(parent, args_or_handed_over(args, kNumbers, app_state().selected_article_numbers));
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
