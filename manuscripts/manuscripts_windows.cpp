/*
 * Fills the opener registry so that manuscript windows can be opened by title without knowing
 * their classes. The transfer window and the registration, article and overview groups go in
 * through their own functions; the settings window and the browser are added here as lambdas.
 */
#include "manuscripts/manuscripts_windows.h"

#include "core/app_state.h"
#include "core/openers.h"
#include "core/rights.h"
#include "manuscripts/ftp_browser_window.h"
#include "manuscripts/ftp_settings_window.h"
#include "manuscripts/ftp_transfer_window.h"
#include "manuscripts/article_windows_register.h"
#include "manuscripts/overview_windows_register.h"
#include "manuscripts/registration_windows_register.h"

#include <QPointer>

namespace manudesk {

void register_manuscripts_windows()
{
    // Each manuscript window adds its opener here, under its window title.
    install_ftp_transfer_window();

    WindowOpeners::add(FtpSettingsWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        FtpSettingsWindow w(parent);
        w.exec();
    });
    WindowOpeners::add(FtpBrowserWindow::kTitle, [](QWidget *parent, const QVariantMap &) {
        // One browser: a second door shows the open one.
        static QPointer<FtpBrowserWindow> open;
        // QPointer turns null when the browser is destroyed, so the next call builds a new one
        // instead of showing a dead pointer.
        if (!open) {
            open = new FtpBrowserWindow(parent);
            if (parent && parent->isVisible())
                open->move(parent->geometry().center() - open->rect().center());
        }
        show_window(open);
    }, cmd::上传文档管理);

    register_registration_windows();
    register_article_windows();
    register_overview_windows();
}

} // namespace manudesk
