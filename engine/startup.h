#pragma once
// Start-up: from nothing to a signed-in user (stored connection, connection
// dialog, login window), the settings loaded after the login, and the exit
// clean-up. The windows are passed in, so the paths can be tested headless.

#include "engine/app_state.h"
#include "engine/db.h"

#include <QString>
#include <functional>

namespace manudesk {

inline const QString kIllegalLoginText = QStringLiteral("当前系统遭遇非法登录，不能继续运行！");
inline const QString kStoredConnectionFailed = QStringLiteral("无法用保存的连接设置连接数据库：\n%1");

// The version text shown after the system title.
inline const QString kVersionText = QStringLiteral("V1.0");

// How the connection dialog ended.
enum class ConnectionDialogEnd {
    Connected, // values connected and were stored
    Exit,      // the user cancelled and confirmed: end the program
    Closed,    // closed otherwise
};

// How the login window ended.
enum class LoginWindowEnd {
    SignedIn,
    BackToConnection,
    Exit, // cancel confirmed, or the window's Alt+F4
    Closed,
};

enum class StartupResult {
    SignedIn,     // show the main window
    Exit,         // the user ended the program on purpose: exit code 0
    IllegalLogin, // the windows closed without a login: message shown, exit code 0
};

struct StartupHooks {
    std::function<ConnectionDialogEnd()> connection_dialog;
    std::function<LoginWindowEnd()> login_window;
    // The "connecting" notice around the attempt with stored values.
    std::function<void()> show_notice;
    std::function<void()> hide_notice;
    // Connects with the stored values (default: connect_database).
    std::function<bool(const ConnectionParams &)> connect;
    // Shows a warning: the illegal login, an embedded file on a network folder.
    std::function<void(const QString &text)> warn;
};

// Runs the start-up; on SignedIn the settings of finish_startup are loaded.
StartupResult run_startup(const StartupHooks &hooks, AppState &state = app_state());

// After the login: empties the account cache and loads the commission rule
// and the FTP settings. Returns what to warn the user of (empty for nothing).
QString finish_startup(AppState &state = app_state());

// The FTP settings of main.ini, section FTP (enciphered values deciphered).
FtpSettings read_ftp_settings();
// The first row of 员工文稿提成规则表; empty values when there is none.
CommissionRule read_commission_rule(const QSqlDatabase &db);

// The exit clean-up: closes the shared connection and frees the state.
// Registered once at entry; runs however the program ends.
void register_exit_cleanup();
void exit_cleanup();

} // namespace manudesk
