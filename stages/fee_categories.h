#pragma once
// Ghost-writing fee categories (代写计费类别表): list, key proposal, checks,
// save and delete.

#include "engine/delete_plan.h"
#include "engine/keys.h"
#include "engine/outcome.h"

#include <QSqlDatabase>
#include <QString>

namespace manudesk {

class GridRows;

namespace fee_category_texts {
inline const QString kNameMissing = QStringLiteral("写费类名 不能为空！");
inline const QString kTargetMissing = QStringLiteral("请选择对象类别！");
inline const QString kUnitMissing = QStringLiteral("请选择计价单位！");
inline const QString kNegativeSort = QStringLiteral("排序号不能小于0！");
inline const QString kSaveFailed = QStringLiteral("数据保存失败！");
inline const QString kDeleteFailed = QStringLiteral("数据删除失败！");
inline const QString kInUse = QStringLiteral("该计费类别正被写手或稿件使用，不能删除！");
inline const QString kNothingToEdit = QStringLiteral("当前没有信息可编辑！");
inline const QString kConfirmDelete = QStringLiteral("确定要删除当前所选择的数据么？");
} // namespace fee_category_texts

// What the edit panel holds, as typed.
struct FeeCategoryInput {
    QString code;       // 编号
    QString name;       // 写费类名
    QString target;     // 对象类别: 客户 / 写手
    QString unit_price; // 单价 text; empty reads 0
    QString unit;       // 计价单位: 千字符 / 版 / 篇
    QString note;       // 说明
    QString sort;       // 排序号 text; empty reads 0
};

KeyResult next_fee_category_code(const QSqlDatabase &db);
// The first refusal of the checks, empty when the input may be saved.
QString check_fee_category(const FeeCategoryInput &in);

inline const QString kCategoryGone = QStringLiteral("该计费类别已被删除，未保存。");

struct FeeCategorySaveResult : Outcome {
    QString code;
    bool conflict = false;   // refused: a column the user changed (or the name) was changed elsewhere
    bool gone = false;       // refused: the category was deleted elsewhere
    FeeCategoryInput stored; // the category as stored now (saved, or refused by a conflict)
};
// Insert (a fresh key, the proposal when still free), or a change of 编号
// merged with what is stored against `opened` (the category as the panel
// showed it; without it every column counts as changed): only what the
// user changed is written, a name changed elsewhere is a conflict naming
// it (numbers are handed out again), a category deleted meanwhile refused.
FeeCategorySaveResult save_fee_category(const QSqlDatabase &db, const FeeCategoryInput &in, bool is_new,
                                        const FeeCategoryInput *opened = nullptr);
// Refused (kInUse) while a writer or manuscript names the category.
Outcome delete_fee_category(const QSqlDatabase &db, const QString &code);
// A category a list showed is told from a later one of its number by its name.
DeleteTable fee_category_delete_table();

// 序号, 编号, 写费类名, 对象类别, 单价, 计价单位, 说明, 排序号 by 排序号.
Outcome load_fee_categories(const QSqlDatabase &db, GridRows *model);

} // namespace manudesk
