#pragma once
// Process-wide state: the signed-in user, the connection values, settings
// loaded at start-up, the constant column lists and what the lists remember
// between them. Exactly one of each per process.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace manudesk {

// The 14 module rights of a staff account, in the staff table's column order.
struct UserRights {
    bool 系统管理 = false;
    bool 客户管理 = false;
    bool 期刊管理 = false;
    bool 写手管理 = false;
    bool 财务管理 = false;
    bool 作者管理 = false;
    bool 代理管理 = false;
    bool 收稿登记 = false;
    bool 代写管理 = false;
    bool 审稿管理 = false;
    bool 出刊管理 = false;
    bool 文稿转让 = false;
    bool 总览文稿 = false;
    bool 查看出手价 = false;

    // By column name; false for an unknown name.
    bool get(const QString &column) const;
    bool set(const QString &column, bool value);
    static const QStringList &column_names();
};

struct FtpSettings {
    QString host;
    int port = 0;
    QString user;
    QString password;
    int name_conversion = 0; // 0 none, 1 names converted between UTF-8 and GB2312
};

struct CommissionRule {
    QString 提成方式;
    QString 基数来源;
    double 提成百分比 = 0.0;
};

struct AppState {
    // Signed-in state.
    bool signed_in = false; // set by a successful login (a name may be empty)
    QString current_user_number;
    QString current_user_name;
    UserRights user_rights;
    QString hidden_article_columns; // "[列1],[列2]"
    QString stored_password_cipher; // the account's stored password hash
    QDateTime login_time;
    QString data_key;
    QString system_title;
    QString using_organisation;

    // Settings loaded at start-up.
    FtpSettings ftp_settings;
    CommissionRule commission_rule;

    // What the lists remember between them (the grid row every list starts
    // on). What a window works on travels through its door (desk/doors.h).
    int last_total_record_count = 0;
    int remembered_grid_row = 0;
    QStringList counterparty_account_cache;

    // Administrator by user number (never by a display name).
    bool is_admin() const;
    // Module right: the administrator or the named right.
    bool has_right(const QString &right_column) const;
    // Sees every manuscript, not only the own rows.
    bool sees_all_articles() const;
    // The own-rows value of 收稿人: number "-" name.
    QString receiver_text() const;
    // Hidden column names (unbracketed), empty for the administrator.
    QStringList hidden_columns() const;
    bool is_column_hidden(const QString &column) const;

    void reset();
};

AppState &app_state();

// The constant lists.
// The 68 displayable manuscript columns, unbracketed, in display order.
const QStringList &article_columns();
// The bracketed list text, the second column qualified with its table.
QString article_list_columns();
// The 37 displayable journal columns, unbracketed.
const QStringList &journal_columns();
QString journal_list_columns();
// The 23 money columns that get a total in the "合计" row.
const QStringList &money_total_columns();
// The 25 search and sort fields of the list windows.
const QStringList &search_field_names();

} // namespace manudesk
