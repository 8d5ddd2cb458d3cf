#pragma once
// Administration logic: the system configuration row, the signed-in user's
// password change and the skins.

#include "engine/outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

// --- system configuration ---------------------------------------------------

struct SystemConfig {
    QString organisation; // 使用单位
    QString title;        // 系统标题
};

// The first row of 系统配置表 as stored (no fallback texts applied); missing
// when the table is empty.
Fetched<SystemConfig> read_system_config(const QSqlDatabase &db);
// The texts the window shows: empty values give the built-in texts.
SystemConfig displayed_system_config(const SystemConfig &stored);
// Rewrites the first row (adds one when the table is empty); the texts are
// stored as they are, empty ones too. On success the signed-in state's
// system_title and using_organisation follow; on failure they are kept.
// The window then refreshes the main window's caption.
Outcome save_system_config(const QSqlDatabase &db, const QString &organisation, const QString &title);

// --- password change ----------------------------------------------------------

// True when the typed text is the signed-in user's password (the hash held
// in the signed-in state).
bool old_password_matches(const QString &typed);

// Checks the new password and stores its Argon2id hash in the signed-in
// user's row (管理员表 for the administrator, 员工信息表 for an employee).
// `unlocked`: the old password was confirmed. The hash in the signed-in
// state changes only when the database took the new one.
Outcome change_password(const QSqlDatabase &db, bool unlocked, const QString &new_password,
                        const QString &confirm_password);

namespace admin_texts {
inline const QString kWrongOldPassword = QStringLiteral("你输入的原密码不正确！");
inline const QString kUnlockFirst = QStringLiteral("请输入原密码解锁后再输入新密码！");
inline const QString kEmptyNewPassword = QStringLiteral("新密码不能为空，请输入字母或数字作为新密码！");
inline const QString kPasswordMismatch = QStringLiteral("两次输入的密码不一致，请重新输入！");
inline const QString kPasswordChanged = QStringLiteral("密码修改成功，请牢记新密码！");
inline const QString kPasswordChangeFailed = QStringLiteral("密码修改失败，原密码仍然有效！");
inline const QString kConfigSaveFailed = QStringLiteral("系统配置保存失败！");
} // namespace admin_texts

// --- skins --------------------------------------------------------------------

// Skins are numbered 1 to 42; 1 is the plain look of the platform style,
// 2 to 42 tint the application palette with a colour of their own.
inline constexpr int kSkinCount = 42;
// The remembered skin: main.ini, section "skin", key "value"; 1 when unset or invalid.
int saved_skin();
bool save_skin(int skin);
// The hue (0 to 359) a skin's colours are built from; -1 for skin 1.
// The desk builds the palette (desk/admin_windows.h).
int skin_hue(int skin);

// --- about texts ----------------------------------------------------------------

struct AboutText {
    QString label;
    QString value;
};
// The eight lines of 系统信息, in display order.
QList<AboutText> about_texts();

} // namespace manudesk
