/*
 * Reads and writes the system configuration, changes the signed-in user's password, remembers the
 * skin and supplies the about texts. Both database writes follow one order: check, write, confirm
 * that a row changed, and only then update the shared app_state(), so a failed save leaves the
 * running session as it was. The skin number goes to the main ini file instead and touches neither
 * the database nor the session.
 */
#include "engine/admin.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/settings.h"
#include "engine/startup.h"

#include <QCoreApplication>

namespace manudesk {

// --- system configuration ---------------------------------------------------

Fetched<SystemConfig> read_system_config(const QSqlDatabase &db)
{
    Sql q(db);
    const QString sql = dialect_of(db).first_row(QStringLiteral("SELECT [使用单位], [系统标题] FROM [系统配置表]"));
    // A failed query and an empty table are reported apart, because save_system_config() stops on
    // the first and inserts a row on the second.
    if (!q.exec(sql))
        return Fetched<SystemConfig>::failed(q.error_text());
    if (!q.next())
        return Fetched<SystemConfig>::missing();
    SystemConfig out;
    out.organisation = q.value(0).toString();
    out.title = q.value(1).toString();
    return Fetched<SystemConfig>::found(out);
}

SystemConfig displayed_system_config(const SystemConfig &stored)
{
    // Works on a copy and fills each text separately: an empty organisation with the title "X"
    // gives the built-in organisation and "X".
    SystemConfig out = stored;
    if (out.organisation.isEmpty())
        out.organisation = kDefaultUsingOrganisation;
    if (out.title.isEmpty())
        out.title = kDefaultSystemTitle;
    return out;
}

Outcome save_system_config(const QSqlDatabase &db, const QString &organisation, const QString &title)
{
    Outcome r;
    const Fetched<SystemConfig> stored = read_system_config(db);
    // A failed read must end here. Taken for an empty table, it would lead to an INSERT beside a
    // row that may already exist.
    if (!stored.ok()) {
        r.message = admin_texts::kConfigSaveFailed + QLatin1Char('\n') + stored.error;
        return r;
    }
    Sql q(db);
    bool written = false;
    if (!stored.has_value()) {
        written = q.exec(QStringLiteral("INSERT INTO [系统配置表] ([使用单位], [系统标题]) VALUES (?, ?)"),
                         {organisation, title});
    } else if (dialect_of(db).kind() == DatabaseKind::SqlServer) {
        // There is no WHERE clause, so TOP (1) is what keeps the update to a single row.
        written = q.exec(QStringLiteral("UPDATE TOP (1) [系统配置表] SET [使用单位] = ?, [系统标题] = ?"),
                         {organisation, title});
    } else {
        // The first row is the one a plain scan returns first: the lowest rowid.
        written = q.exec(QStringLiteral("UPDATE [系统配置表] SET [使用单位] = ?, [系统标题] = ? "
                                        "WHERE rowid = (SELECT MIN(rowid) FROM [系统配置表])"),
                         {organisation, title});
    }
    if (written && q.rows_affected() == 0) {
        // Another client emptied the table in between.
        written = false;
    }
    if (!written) {
        r.message = admin_texts::kConfigSaveFailed;
        if (q.error().isValid())
            r.message += QLatin1Char('\n') + q.error_text();
        return r;
    }
    // The session takes the texts exactly as stored, so an empty title arrives here empty; the
    // built-in texts come from displayed_system_config().
    app_state().system_title = title;
    app_state().using_organisation = organisation;
    r.ok = true;
    return r;
}

// --- password change ----------------------------------------------------------

bool old_password_matches(const QString &typed)
{
    // Compares with the hash kept in the session and does not query the database, which is why
    // change_password() must renew that copy.
    return verify_password(app_state().stored_password_cipher, typed);
}

Outcome change_password(const QSqlDatabase &db, bool unlocked, const QString &new_password,
                        const QString &confirm_password)
{
    Outcome r;
    // The checks run from cheap to costly, and the first that fails decides the message; nothing
    // is hashed or written before all three pass.
    if (!unlocked) {
        r.message = admin_texts::kUnlockFirst;
        return r;
    }
    if (new_password.isEmpty()) {
        r.message = admin_texts::kEmptyNewPassword;
        return r;
    }
    if (new_password != confirm_password) {
        r.message = admin_texts::kPasswordMismatch;
        return r;
    }
    // Hashed once, and the same string goes to the row and to the session. An empty result means
    // hashing failed and must not reach the database.
    const QString hash = hash_password(confirm_password);
    if (hash.isEmpty()) {
        r.message = admin_texts::kPasswordChangeFailed;
        return r;
    }
    AppState &state = app_state();
    Sql q(db);
    bool ok;
    // The administrator's password lives in a table of its own, keyed by name; employees are found
    // by their number.
    if (state.is_admin()) {
        ok =
            q.exec(QStringLiteral("UPDATE [管理员表] SET [管理员密码] = ? WHERE [管理员名] = ?"), {hash, kAdminNumber});
    } else {
        ok = q.exec(QStringLiteral("UPDATE [员工信息表] SET [密码] = ? WHERE [编号] = ?"),
                    {hash, state.current_user_number});
    }
    // No row changed: the account was deleted meanwhile; the login would
    // still not know the new password.
    if (!ok || q.rows_affected() < 1) {
        r.message = admin_texts::kPasswordChangeFailed;
        if (q.error().isValid())
            r.message += QLatin1Char('\n') + q.error_text();
        return r;
    }
    // Without this the next old_password_matches() would still ask for the replaced password.
    state.stored_password_cipher = hash;
    r.ok = true;
    r.message = admin_texts::kPasswordChanged;
    return r;
}

// --- skins --------------------------------------------------------------------

int saved_skin()
{
    bool ok = false;
    // Text that is no number, or one outside 1 to 42, falls back to skin 1: "7" gives 7, while
    // "43", "abc" and an empty value give 1.
    const int n =
        ini_read(settings_path(kMainIni), QStringLiteral("skin"), QStringLiteral("value")).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= kSkinCount ? n : 1;
}

bool save_skin(int skin)
{
    // An out-of-range number is refused before writing, so the skin remembered earlier stays.
    if (skin < 1 || skin > kSkinCount)
        return false;
    return ini_write(settings_path(kMainIni), QStringLiteral("skin"), QStringLiteral("value"), QString::number(skin));
}

// Multiplies before dividing, so the rounding does not add up over the skins: skin 2 gives 0, skin
// 3 gives 360 / 41 = 8 and skin 42 gives 14400 / 41 = 351. Dividing first would end at 320 and
// leave a gap in the wheel.
int skin_hue(int skin)
{
    if (skin < 2 || skin > kSkinCount)
        return -1;
    // 41 hues round the colour wheel.
    return (skin - 2) * 360 / (kSkinCount - 1);
}

// --- about texts ----------------------------------------------------------------

QList<AboutText> about_texts()
{
    // The version line takes kVersionText; the other values are literals kept here.
    return {
        {QStringLiteral("产品名称"), QStringLiteral("manudesk 文稿业务管理系统")},
        {QStringLiteral("版本号"), kVersionText},
        {QStringLiteral("版权所有"), QStringLiteral("manudesk 开发组")},
        {QStringLiteral("作者"), QStringLiteral("manudesk 开发组")},
        {QStringLiteral("发布日期"), QStringLiteral("开发版本，尚未正式发布")},
        {QStringLiteral("联系QQ"), QStringLiteral("暂无")},
        {QStringLiteral("联系电话"), QStringLiteral("暂无")},
        {QStringLiteral("功能说明"),
         QStringLiteral("本系统用于文稿代写代发业务的日常管理：收稿登记、代写、审稿、出刊和寄刊的流程管理，"
                        "财务收支登记与结算，合作期刊、期刊联系人、作者、代理和写手资料的维护，"
                        "快递单、证书和用稿通知的打印，Excel 导入导出以及统计分析。\n"
                        "既可单机使用（内置数据库文件），也可多台电脑通过 SQL Server 数据库联网使用。"
                        "管理员为员工建立账户，按功能模块授权，并可对个别员工屏蔽指定的文稿和期刊信息项；"
                        "登录密码在数据库中只保存不可还原的散列值，数据库连接和 FTP 账号等设置加密保存。")},
    };
}

} // namespace manudesk
