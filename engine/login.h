#pragma once
// Signing a user in: the password check against the administrator and staff
// tables, and what a successful login loads into the process-wide state.

#include "engine/app_state.h"
#include "engine/outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

// ini/sysdata.ini, section LOGIN: the last signed-in user number (enciphered).
inline const QString kLoginSection = QStringLiteral("LOGIN");
inline const QString kLoginUserKey = QStringLiteral("username");

// Checks the typed number and password; on success fills the signed-in state
// (rights, hidden columns, stored hash, login time, data key) and remembers
// the number for the next start. Refusals leave `state` untouched.
// The message is the refusal text when the sign-in fails.
Outcome sign_in(const QSqlDatabase &db, const QString &user_number, const QString &password, AppState &state);

// After the data was replaced (a restore): reads again what the login read
// for the signed-in account (stored hash, name, rights, hidden columns), the
// data key and the system texts; the user number and login time stay. False
// when the account is gone; its stored hash is then cleared, so a password
// change fails as the next login would.
bool reload_signed_in_state(const QSqlDatabase &db, AppState &state);

// system_title and using_organisation from the first configuration row,
// with the built-in texts when empty.
void load_system_texts(const QSqlDatabase &db, AppState &state);

// The pick list of user numbers: "admin" first, then every staff number.
QStringList login_user_choices(const QSqlDatabase &db);

// The user number of the last successful login, "" when none.
QString last_login_user();
bool remember_login_user(const QString &user_number);

// The data key of the database, deciphered; "" when there is none.
QString load_data_key(const QSqlDatabase &db);

} // namespace manudesk
