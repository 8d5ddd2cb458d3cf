// Program entry: sets up the process, registers every window with the opener
// registry, signs a user in and runs the main window.

#include "app/registrations.h"
#include "desk/admin_windows.h"
#include "desk/connection_dialog.h"
#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/login_window.h"
#include "desk/main_window.h"
#include "engine/admin.h"
#include "engine/startup.h"

#include <QApplication>
#include <QScreen>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("manudesk"));
    Q_INIT_RESOURCE(resources);

    using namespace manudesk;
    // Chinese dates, numbers, calendar pop-ups and Qt's own texts.
    apply_program_locale();
    apply_program_look();
    app_state().reset();
    register_exit_cleanup();

    register_all_windows();
    apply_saved_skin();

    std::unique_ptr<ConnectingNotice> notice;
    StartupHooks hooks;
    hooks.show_notice = [&notice] {
        notice = std::make_unique<ConnectingNotice>();
        notice->show_now();
    };
    hooks.hide_notice = [&notice] { notice.reset(); };
    hooks.connection_dialog = [] { return ConnectionDialog::run(); };
    hooks.login_window = [] { return LoginWindow::run(); };
    hooks.warn = [](const QString &text) { Dialogs::warning(nullptr, text); };

    // The illegal-login message and a confirmed cancel both end with code 0.
    if (run_startup(hooks) != StartupResult::SignedIn)
        return 0;

    MainWindow window;
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    app.exec();
    return 0;
}
