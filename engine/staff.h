#pragma once
// Staff accounts: the list, one employee's record, saving with a hashed
// password, the number proposal, the hidden-column choices and the export.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/delete_plan.h"
#include "engine/keys.h"
#include "engine/outcome.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace manudesk {

// One row of 员工信息表, without its password.
struct StaffRecord {
    QString number;            // 编号
    QString name;              // 姓名
    QString id_card;           // 身份证号
    QString sex;               // 性别
    QDate birth;               // 出生日期, invalid when unset
    QByteArray photo;          // 照片
    QString nation;            // 民族
    QString education;         // 学历
    QString degree;            // 学位
    QString major;             // 专业
    QString post;              // 工作岗位
    QString residence;         // 现居住地
    QString qq;                // QQ号
    QString mobile;            // 手机号
    QString other_contact;     // 其他联系方式
    QString remarks;           // 备注
    UserRights rights;         // the 14 rights
    QString hidden_columns;    // 对其屏蔽的文稿信息项: "[列1],[列2]"
    bool has_password = false; // the stored 密码 is not empty
    QString password_hash;     // the stored 密码: a new one set elsewhere meanwhile is a conflict; never shown
};

enum class StaffEditMode { None, Add, Modify };

// The search fields of 员工管理, in the combo's order (the first is shown).
const QStringList &staff_search_fields();
// The sort fields, in the combo's order.
const QStringList &staff_sort_fields();

struct StaffQuery {
    bool keyword = false;                   // false: every employee
    QString field = QStringLiteral("姓名"); // one of staff_search_fields()
    QString word;                           // used as typed inside "%...%"
    QString sort = QStringLiteral("编号");  // one of staff_sort_fields()
};

struct StaffListItem {
    QString number;
    QString name;
    // "编号 姓名", as the list shows it.
    QString text() const { return number + QLatin1Char(' ') + name; }
};

// The employees for the list. Field and sort names outside the whitelists
// fall back to the defaults.
Fetched<QList<StaffListItem>> list_staff(const QSqlDatabase &db, const StaffQuery &query);

// Reads one employee; missing when there is no such row.
Fetched<StaffRecord> load_staff(const QSqlDatabase &db, const QString &number);

// The proposed number of a new employee: "YG" and one above the greatest.
KeyResult propose_staff_number(const QSqlDatabase &db);

struct StaffSaveResult : Outcome {
    QString number;        // the number the row was saved under
    bool conflict = false; // refused: a column the user changed was changed elsewhere too
    bool gone = false;     // refused: the employee was deleted elsewhere
};

// Saves an employee. Add: a new row under the next free number. Modify: the
// row of rec.number; with `opened` (the employee as the editor read it: the
// base) the change merges through the edit model, writing only what differs
// from the base and refusing when the employee is gone, another took the
// number, or a column it changes was changed elsewhere too. `password` empty
// keeps the stored hash (a new employee then has no password and cannot sign
// in); otherwise its Argon2id hash is stored.
StaffSaveResult save_staff(const QSqlDatabase &db, StaffEditMode mode, const StaffRecord &rec, const QString &password,
                           const StaffRecord *opened = nullptr);

// Deletes an employee together with his own journal prices (their rows
// would otherwise pass to the next employee given the same number).
Outcome delete_staff(const QSqlDatabase &db, const QString &number);
// A member a list showed is told from a later one of his number by his name.
DeleteTable staff_delete_table();

// The 101 columns offered by the hidden-column chooser, bracketed, in order.
const QStringList &hidden_column_choices();
// The chooser's result: the ticked items in list order joined by ",".
QString join_hidden_choice(const QStringList &choices, const QList<bool> &ticked);

// The query of the staff export ("To EXCEL").
QString staff_export_sql();
// Writes the staff export to an .xlsx file.
Outcome export_staff(const QSqlDatabase &db, const QString &path);

namespace staff_texts {
inline const QString kListTitle = QStringLiteral("员工管理");
inline const QString kEditorTitle = QStringLiteral("添加或修改员工信息");
inline const QString kAddCaption = QStringLiteral("添加新员工");
inline const QString kModifyCaption = QStringLiteral("修改当前员工信息");
inline const QString kNothingToModify = QStringLiteral("当前没有信息可以修改！");
inline const QString kDeleteQuestion = QStringLiteral("数据删除后不可恢复，确定要删除当前选中联系人及其信息么？");
inline const QString kDeleteTitle = QStringLiteral("郑重提示：");
inline const QString kListTip = QStringLiteral("可通过右键菜单删除数据！");
inline const QString kNoSaveMode =
    QStringLiteral("当前数据已保存过或没有数据可存，点击新增或修改可重新进入可保存状态！");
inline const QString kNoEditMode = QStringLiteral("当前为非编辑状态，无需执行此操作！");
inline const QString kAlreadyAdding =
    QStringLiteral("当前已处于新增状态，不要重复点击，浪费时间哦！赶紧录入相关数据吧！");
inline const QString kCloseQuestion = QStringLiteral("关闭前请确认是否有需要保存的数据。确定要关闭窗体么？");
inline const QString kCloseTitle = QStringLiteral("温馨提示：");
inline const QString kNothingTicked = QStringLiteral("当前没有项目被选择！");
inline const QString kNoNumber = QStringLiteral("无编号");
inline const QString kSaveFailed = QStringLiteral("员工信息保存失败！");
inline const QString kAdminNumberRefused = QStringLiteral("员工编号不能为admin，admin是系统管理员的登录账号！");
inline const QString kRowGone = QStringLiteral("该员工记录已不存在。");
// A conflict names a password set elsewhere without its hash.
inline const QString kPasswordChanged = QStringLiteral("（已被重新设置）");
inline const QString kDeleteFailed = QStringLiteral("员工信息删除失败！");
inline const QString kOnlyAdmin = QStringLiteral("只有系统管理员admin有此操作权限！");
} // namespace staff_texts

} // namespace manudesk
