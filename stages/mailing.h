#pragma once
// Sample-issue mailing logic: mail numbers, a manuscript's mailing history,
// adding, changing and deleting mailings, the batch mailing, the waybill
// recall and the address suggestions.

#include "stages/review.h"

#include "engine/columns.h"
#include "engine/delete_plan.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "engine/stored_state.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

class GridRows;

namespace mailing_texts {
inline const QString kNoDatabase = QStringLiteral("数据库未打开，不能新增！");
inline const QString kNothingToModify = QStringLiteral("当前没有可修改的寄刊信息！如要登记寄刊信息，请先点新增！");
inline const QString kModifyTwice = QStringLiteral("已点过修改了，不要重复点击，浪费时间，呵呵！");
inline const QString kNeedReceiver = QStringLiteral("收件人、收件电话、收件地址等均不能为空！");
inline const QString kNeedCount = QStringLiteral("样刊数量不能为空！");
inline const QString kCountNotInteger = QStringLiteral("样刊数量必须是整数！");
inline const QString kAskDelete = QStringLiteral("确定要删除当前选中的数据么？");
inline const QString kSelectToDelete = QStringLiteral("请先选择要删除的寄刊信息！");
inline const QString kDeleteFailed = QStringLiteral("删除失败！");
inline const QString kNeedSender = QStringLiteral("请填寄刊人");
inline const QString kNeedBatchReceiver = QStringLiteral("请填收件人");
inline const QString kBatchSaved = QStringLiteral("批量寄刊信息保存完毕！");
inline const QString kMailed = QStringLiteral("已寄刊稿件");
} // namespace mailing_texts

// The next mail number of a manuscript: its number + "YD" + two digits.
KeyResult next_mail_number(const QSqlDatabase &db, const QString &article_number);

// The boxes of one mailing.
struct MailingFields {
    QString number;     // 寄刊编号 (read-only in the dialog)
    QString date_text;  // 寄刊时间 as dialog text
    QString sender;     // 寄刊人
    QString courier;    // 邮递单位
    QString waybill;    // 邮件编号
    QString count_text; // 寄刊数量
    QString enclosed;   // 附寄内容
    QString receiver;   // 收件人
    QString address;    // 收件地址
    QString phone;      // 收件电话
    QString remark;     // 备注
};

// The stored columns of a mailing; the date and the count are only read
// through them (the boxes hold their text).
const Columns<MailingFields> &mailing_record_columns();

// Receiver data of a manuscript: 收刊人, 寄刊地址, 联系电话 and its title.
struct ArticleReceiver {
    QString title;
    QString receiver;
    QString address;
    QString phone;
};
// As the signed-in user may see them. Missing for an unknown number.
Fetched<ArticleReceiver> load_article_receiver(const QSqlDatabase &db, const QString &article_number);

// The history grid: 序号, 寄刊编号, 寄刊时间, 寄刊人, 邮递单位, 邮件编号,
// 寄刊数量, 收件人, ordered by 寄刊编号.
Outcome load_mailing_history(const QSqlDatabase &db, const QString &article_number, GridRows *model);
// One mailing by its number; no value when there is none.
Fetched<MailingFields> load_mailing(const QSqlDatabase &db, const QString &mail_number);

// Checks of the single dialog's save; empty when the fields pass.
QString check_mailing_fields(const MailingFields &f);

// Adds a mailing of the manuscript under a new mail number (taking the next
// one when another client got there first) and sets the manuscript to
// "已寄刊稿件", in one unit of work. keys holds the number used. The
// manuscript must still be the one the dialog read (`seen`), in the status
// read then or already mailed.
StageResult add_mailing(const QSqlDatabase &db, const QString &article_number, const MailingFields &f,
                        const ArticlesSeen &seen = {});
// A mailing as the correction edits it: the row read by its 寄刊编号, told
// from a later one of that number by its 寄刊ID.
EditModel mailing_model();
// Changes a mailing (not its number nor its manuscript) and sets the
// manuscript to "已寄刊稿件", on the same terms. A merge on `model` (loaded
// with the mailing shown): a mailing gone is refused, only the boxes that
// differ from what was read are written, and a box changed elsewhere too is
// a conflict carrying the stored row; on success the stored row is the base.
struct MailingChange : StageResult {
    Row stored;        // the mailing as stored now (a conflict's 载入最新数据)
    bool gone = false; // refused: the mailing was deleted elsewhere
};
MailingChange change_mailing(const QSqlDatabase &db, const QString &article_number, EditModel *model,
                             const MailingFields &f, const ArticlesSeen &seen = {});
// Deletes a mailing; the manuscript's status stays.
StageResult delete_mailing(const QSqlDatabase &db, const QString &mail_number);
// A mailing the history showed is told from a later one of its number by its 寄刊ID.
DeleteTable mailing_delete_table();

// 批量寄刊: the same mailing for each manuscript, each with its own next
// number; the count is the box's integer value (0 when empty or no number).
StageResult save_batch_mailing(const QSqlDatabase &db, const QStringList &article_numbers, const MailingFields &f,
                               const ArticlesSeen &seen = {});

// The first mailing with a waybill number (any manuscript); all empty when none.
struct WaybillReceiver {
    QString receiver;
    QString address;
    QString phone;
};
WaybillReceiver recall_waybill(const QSqlDatabase &db, const QString &waybill);

// Every distinct 收件地址 of 寄刊登记表, and the ones containing a typed text.
QStringList mailing_addresses(const QSqlDatabase &db);
QStringList matching_addresses(const QStringList &addresses, const QString &typed);

} // namespace manudesk
