/*
 * Takes the program from launch to a signed-in user and tidies up at exit. run_startup tries a
 * stored connection once, then moves between the connection dialog and the login window until one
 * of them ends the loop. After the loop state.signed_in alone decides the result. A signed-in run
 * goes on to finish_startup, which reads through the shared database connection, so that
 * connection has to be open by then.
 */
#include "engine/startup.h"

#include "engine/connection.h"
#include "engine/secrets.h"
#include "engine/settings.h"

#include <QCoreApplication>

namespace manudesk {

StartupResult run_startup(const StartupHooks &hooks, AppState &state)
{
    enum class Next { ConnectionDialog, Login, Done };
    Next next = Next::ConnectionDialog;

    if (stored_connection_exists()) {
        ConnectionParams stored = read_stored_connection();
        if (hooks.show_notice)
            hooks.show_notice();
        // The hook answers with a plain bool, so with_reasons adapts it to the connector type that
        // attempt_connection takes.
        const ReasonedConnector connect =
            hooks.connect ? with_reasons(hooks.connect) : ReasonedConnector(&connect_database);
        const Outcome ok = attempt_connection(&stored, connect, false);
        if (hooks.hide_notice)
            hooks.hide_notice();
        next = ok ? Next::Login : Next::ConnectionDialog;
        // The dialog that follows is no place to guess why.
        if (!ok && !ok.message.isEmpty() && hooks.warn)
            hooks.warn(kStoredConnectionFailed.arg(ok.message));
    }

    while (next != Next::Done) {
        if (next == Next::ConnectionDialog) {
            // Unlike the notice and warning hooks, connection_dialog and login_window are called
            // without a test, so a caller must set both; an empty std::function throws when
            // called.
            switch (hooks.connection_dialog()) {
            case ConnectionDialogEnd::Connected:
                next = Next::Login;
                break;
            case ConnectionDialogEnd::Exit:
                return StartupResult::Exit;
            case ConnectionDialogEnd::Closed:
                next = Next::Done;
                break;
            }
        } else {
            switch (hooks.login_window()) {
            // Both ends leave the loop alike, because signed_in is what tells them apart
            // afterwards.
            case LoginWindowEnd::SignedIn:
            case LoginWindowEnd::Closed:
                next = Next::Done;
                break;
            case LoginWindowEnd::BackToConnection:
                next = Next::ConnectionDialog;
                break;
            case LoginWindowEnd::Exit:
                return StartupResult::Exit;
            }
        }
    }

    // The flag, not the name: a staff member's name may be empty.
    const auto warn = [&hooks](const QString &text) {
        if (hooks.warn && !text.isEmpty())
            hooks.warn(text);
    };
    // A connection dialog that was merely closed also arrives here, without the login window
    // having been shown.
    if (!state.signed_in) {
        warn(kIllegalLoginText);
        return StartupResult::IllegalLogin;
    }
    warn(finish_startup(state));
    return StartupResult::SignedIn;
}

QString finish_startup(AppState &state)
{
    state.counterparty_account_cache.clear();
    state.commission_rule = read_commission_rule(SharedDatabase::db());
    state.ftp_settings = read_ftp_settings();
    // Several computers cannot share an embedded file on a network folder.
    return network_folder_warning(SharedDatabase::params());
}

FtpSettings read_ftp_settings()
{
    IniFile ini(settings_path(kMainIni));
    const QString section = QStringLiteral("FTP");
    const QString pw = config_cipher_password();
    // Reads one key of the section and deciphers it. The "shift" key below bypasses this helper
    // because it is stored as plain text.
    auto value = [&](const QString &key) { return decipher_or_empty(ini.value(section, key), pw, kCipherFtp); };
    FtpSettings s;
    s.name_conversion = ini.value(section, QStringLiteral("shift"), QStringLiteral("0")).trimmed().toInt();
    s.host = value(QStringLiteral("IP"));
    // toInt gives 0 for text that is no number, so a missing or unreadable port ends up as 0.
    s.port = value(QStringLiteral("port")).trimmed().toInt();
    s.user = value(QStringLiteral("username"));
    s.password = value(QStringLiteral("userpw"));
    return s;
}

CommissionRule read_commission_rule(const QSqlDatabase &db)
{
    CommissionRule rule;
    Sql q(db);
    const QString select =
        dialect_of(db).first_row(QStringLiteral("SELECT [提成方式],[基数来源],[提成百分比] FROM [员工文稿提成规则表]"));
    // A failed query and an empty table both leave the rule at its defaults; the caller cannot
    // tell them apart.
    if (q.exec(select) && q.next()) {
        rule.提成方式 = q.value(0).toString();
        rule.基数来源 = q.value(1).toString();
        rule.提成百分比 = q.value(2).toDouble();
    }
    return rule;
}

void exit_cleanup()
{
    SharedDatabase::close();
    app_state().reset();
}

void register_exit_cleanup()
{
    // Qt runs a post routine once for each time it was added, so the flag keeps a repeated call
    // from scheduling the clean-up twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qAddPostRoutine(exit_cleanup);
}

} // namespace manudesk
