/*
 * Checks a user number and password against the database and fills the application state for that
 * user. read_account fetches the account from one of two tables, and apply_account copies it into
 * the state, both at sign-in and when a signed-in state is reloaded. The data key is loaded along
 * with the account each time, whereas the system texts are loaded by the reload or by a direct
 * call. The last user number is kept enciphered in an ini file for the next login.
 */
#include "engine/login.h"

#include "engine/db.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/settings.h"

namespace manudesk {

namespace {
const QString kUnknownUser = QStringLiteral("你输入的用户编号不存在，请重新输入！");
const QString kWrongPassword = QStringLiteral("密码不正确，请重新输入！");
const QString kNoUser = QStringLiteral("请输入用户名称！");
const QString kNoPassword = QStringLiteral("请输入用户密码！");
const QString kUnreadable = QStringLiteral("数据库无法读取，不能验证用户身份。\n%1");
} // namespace

namespace {

// What the login reads of an account.
struct Account {
    QString stored_password;
    QString name;
    QString hidden_columns;
    UserRights rights;
};

// The account of a user number; false when there is none or the read
// failed (*error then says why: never taken for a wrong password).
bool read_account(const QSqlDatabase &db, const QString &user_number, Account *account, QString *error = nullptr)
{
    const Dialect &dialect = dialect_of(db);
    Sql q(db);
    // Used for failed statements only. A missing row returns false with *error untouched, which is
    // how sign_in tells an unknown user from an unreadable database.
    auto failed = [&q, error] {
        if (error)
            *error = q.error_text();
        return false;
    };
    // The administrator has a table of its own that is read without a user number or rights
    // columns, so the name is the number itself and the rights stay at their defaults.
    if (user_number == kAdminNumber) {
        if (!q.exec(dialect.first_row(QStringLiteral("SELECT [管理员密码] FROM [管理员表]"))))
            return failed();
        if (!q.next())
            return false;
        account->stored_password = q.value(0).toString();
        account->name = kAdminNumber;
        account->hidden_columns.clear();
        account->rights = UserRights();
        return true;
    }
    QString columns = QStringLiteral("[密码],[姓名],[对其屏蔽的文稿信息项]");
    // Column names cannot be bound as parameters, so they are written into the statement from the
    // fixed list; the user number is bound.
    for (const QString &right : UserRights::column_names())
        columns += QStringLiteral(",[%1]").arg(right);
    const QString select = QStringLiteral("SELECT %1 FROM [员工信息表] WHERE [编号] = ?").arg(columns);
    if (!q.exec(dialect.first_row(select), {user_number}))
        return failed();
    if (!q.next())
        return false;
    account->stored_password = q.value(0).toString();
    account->name = q.value(1).toString();
    account->hidden_columns = q.value(2).toString();
    account->rights = UserRights();
    const QStringList &rights = UserRights::column_names();
    // The three fixed columns take places 0 to 2, so right i is read from place 3 + i. Changing
    // the fixed columns means changing this offset.
    for (int i = 0; i < rights.size(); ++i)
        account->rights.set(rights[i], q.value(3 + i).toBool());
    return true;
}

void apply_account(const Account &account, AppState &state)
{
    state.current_user_name = account.name;
    state.hidden_article_columns = account.hidden_columns;
    state.user_rights = account.rights;
    state.stored_password_cipher = account.stored_password;
}

} // namespace

Outcome sign_in(const QSqlDatabase &db, const QString &user_number, const QString &password, AppState &state)
{
    if (user_number.isEmpty())
        return {false, kNoUser};
    if (password.isEmpty())
        return {false, kNoPassword};

    Account account;
    QString read_error;
    const bool found = read_account(db, user_number, &account, &read_error);
    // Must come before the tests of `found`, which is false after a failed read as well and would
    // report an unknown user or a wrong password.
    if (!read_error.isEmpty())
        return {false, kUnreadable.arg(read_error)};
    if (!found && user_number != kAdminNumber)
        return {false, kUnknownUser};
    // A missing administrator row ends here as a wrong password, since that number is always a
    // known one. Testing `found` first keeps an unfilled account from reaching verify_password.
    if (!found || !verify_password(account.stored_password, password))
        return {false, kWrongPassword};

    // Everything is set on a copy and assigned in one go, so each refusal above leaves the
    // caller's state as it was.
    AppState next = state;
    next.current_user_number = user_number;
    apply_account(account, next);
    // The name may be empty; the flag, not the name, says someone signed in.
    next.signed_in = true;
    next.login_time = QDateTime::currentDateTime();
    next.data_key = load_data_key(db);
    state = next;
    // The result is ignored: failing to store the number does not undo the sign-in.
    remember_login_user(user_number);
    return {true, {}};
}

// Reads the signed-in user's account again without asking for the password. When no account is
// read, the stored password is cleared and the result is false, but the data key and system texts
// are still refreshed.
bool reload_signed_in_state(const QSqlDatabase &db, AppState &state)
{
    if (!state.signed_in)
        return false;
    Account account;
    const bool found = read_account(db, state.current_user_number, &account);
    if (found)
        apply_account(account, state);
    else
        state.stored_password_cipher.clear();
    state.data_key = load_data_key(db);
    load_system_texts(db, state);
    return found;
}

void load_system_texts(const QSqlDatabase &db, AppState &state)
{
    Sql q(db);
    QString organisation, title;
    if (q.exec(dialect_of(db).first_row(QStringLiteral("SELECT [使用单位],[系统标题] FROM [系统配置表]")))
        && q.next()) {
        organisation = q.value(0).toString();
        title = q.value(1).toString();
    }
    // Each text falls back by itself, so an empty title gets its default while a filled
    // organisation is kept. A failed query or an empty table gives both defaults.
    state.using_organisation = organisation.isEmpty() ? kDefaultUsingOrganisation : organisation;
    state.system_title = title.isEmpty() ? kDefaultSystemTitle : title;
}

QStringList login_user_choices(const QSqlDatabase &db)
{
    // The administrator is not in the employee table, so it is put first here and is offered even
    // when the query fails.
    QStringList out{kAdminNumber};
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT [编号] FROM [员工信息表]"))) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

QString last_login_user()
{
    // The password and kCipherSysdata must match those in remember_login_user, or the stored
    // number cannot be read back.
    return decipher_or_empty(ini_read(settings_path(kSysdataIni), kLoginSection, kLoginUserKey),
                             config_cipher_password(), kCipherSysdata);
}

bool remember_login_user(const QString &user_number)
{
    return ini_write(settings_path(kSysdataIni), kLoginSection, kLoginUserKey,
                     encipher_text(user_number, config_cipher_password(), kCipherSysdata), true);
}

QString load_data_key(const QSqlDatabase &db)
{
    Sql q(db);
    // A failed query and an empty table both give an empty key, with no error passed on.
    if (!q.exec(dialect_of(db).first_row(QStringLiteral("SELECT [dbpw] FROM [sysenpw]"))) || !q.next())
        return {};
    return decipher_or_empty(q.value(0).toString(), data_key_password(), kCipherDataKey);
}

} // namespace manudesk
