#pragma once
// Three small commands on chosen manuscripts: setting the status of one
// manuscript outside the stage workflow, writing one value into one column
// of several manuscripts, and the author-and-title lines of several
// manuscripts for copying. No widgets here.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/outcome.h"
#include "engine/stored_state.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace manudesk {

namespace status_change_texts {
inline const QString kStatusTitle = QStringLiteral("改变稿件状态");
inline const QString kBatchTitle = QStringLiteral("批量修改字段值");
inline const QString kAuthorListTitle = QStringLiteral("作者文章简明列表");

inline const QString kTargetLabel = QStringLiteral("拟修改成的状态：");
inline const QString kStatusFailed = QStringLiteral("稿件状态修改失败！");
inline const QString kUnknownStatus = QStringLiteral("不能改变为此稿件状态！");
// "确定要将当前稿件改变为【s】么？"
QString status_confirm_text(const QString &status);

inline const QString kWarning =
    QStringLiteral("【提醒】此操作会使所有被选择数据的同一字段变为相同的值，请确认你的操作是经过慎重考虑了的。");
inline const QString kValueEmpty = QStringLiteral("请填写字段值");
inline const QString kBatchConfirm =
    QStringLiteral("所有被选数据的同一字段内容都将变成你设置的内容，确定要这样操作么？");
inline const QString kBatchDone = QStringLiteral("修改完成！");
inline const QString kBatchFailed = QStringLiteral("修改失败，所选数据均未修改！");
inline const QString kUnknownColumn = QStringLiteral("不能修改此字段！");
inline const QString kKeyForMany = QStringLiteral("文章编号不能批量修改为同一个值，修改文章编号时只能选择一条数据！");
inline const QString kNotNumber = QStringLiteral("字段值必须是数字！");
inline const QString kNotInteger = QStringLiteral("字段值必须是整数！");
inline const QString kNotDate = QStringLiteral("字段值必须是日期，例如：2024-3-5");
inline const QString kAuthorListFailed = QStringLiteral("作者文章信息读取失败！");
inline const QString kDefaultColumn = QStringLiteral("合作类型");
} // namespace status_change_texts

// --- status change ------------------------------------------------------------------------

// The eleven statuses offered, in order; the dialog starts on "待寄刊稿件".
const QStringList &offered_statuses();
inline const QString kInitialOfferedStatus = QStringLiteral("待寄刊稿件");

// `message` is the failure text; empty on success.
struct CommandResult : Outcome {
    int changed = 0;
};

// Sets 处理情况 of one manuscript; nothing else of it changes. A status
// outside the offered ones is refused; a number that no row has is a failure.
// The manuscript moves only while it is the one the window read (`seen`) and
// holds the status read then.
CommandResult change_article_status(const QSqlDatabase &db, const QString &article_number, const QString &status,
                                    const ArticlesSeen &seen = {});

// --- batch field change ----------------------------------------------------------------------

// The columns the batch dialog offers: every column of the manuscript table
// that the record editor lets the user type or does not show, and 文章编号;
// never what the ledger keeps, the identity, the document's file name, a
// column the user may not see, nor 收稿人 without the right to change it.
QStringList batch_field_columns(const AppState &state = app_state());

// A typed value checked against the column's kind: text as typed; numbers,
// integers and dates converted (a date goes in the stored form).
// On failure `message` says why the value or column is refused.
struct BatchFieldValue : Outcome {
    QString column;
    QVariant value; // what is bound
};
// `count` is the number of distinct manuscripts selected: 文章编号 is a
// key, so it can be set for one manuscript only.
BatchFieldValue prepare_batch_field(const QSqlDatabase &db, const QString &column, const QString &text, int count,
                                    const AppState &state = app_state());

// Writes the value into the column of every manuscript (each once), in one
// transaction: all of them change or none, and none when one of them is no
// longer the manuscript the window read (`seen`; deleted, or its number given
// to another). A money part carries the totals the editor's formulas keep
// from it, and an amount is followed by the recomputation of each
// manuscript in the same transaction.
CommandResult apply_batch_field(const QSqlDatabase &db, const QStringList &numbers, const BatchFieldValue &value,
                                const ArticlesSeen &seen = {});

// The amounts due that the money recomputation reads.
bool is_money_due_column(const QString &column);

// --- author's article list --------------------------------------------------------------------

// One line per manuscript, in the given order: author + "：" + title, joined
// by CR LF. Unknown numbers are skipped; a hidden column shows as "***".
// A failed read keeps the lines read before it and fails.
struct AuthorArticleText : Outcome {
    QString text;
};
AuthorArticleText author_article_text(const QSqlDatabase &db, const QStringList &numbers,
                                      const AppState &state = app_state());

} // namespace manudesk
