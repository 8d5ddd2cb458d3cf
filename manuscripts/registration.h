#pragma once
// Registration of a new manuscript: the number proposal, the document name,
// the save (insert with a fresh number, or update of the row just saved)
// with the registration commission, the author look-up, the address helpers
// and the province and city lists of ini/diqu.ini. No widgets here.

#include "engine/app_state.h"
#include "engine/author_fill.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "engine/outcome.h"
#include "engine/stored_state.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace manudesk {

namespace registration_texts {
inline const QString kTitle = QStringLiteral("新稿登记");
inline const QString kRequired =
    QStringLiteral("文章编号、作者名、文章标题等信息不能为空！点新增自动生成文章编号后录入其他相关信息！");
inline const QString kChooseCooperation = QStringLiteral("请选择合作类型！");
inline const QString kAlreadySaved = QStringLiteral("当前内容已保存过，如要增加新数据，请点新增按钮！");
inline const QString kChooseFile = QStringLiteral("请选择要上传的文件！");
inline const QString kFtpConnectFailed =
    QStringLiteral("FTP连接不成功，请检查FTP服务器是否正常运行，或检查FTP连接配置是否正确！");
inline const QString kUploadDone = QStringLiteral("上传完成！");
inline const QString kUploadFailed = QStringLiteral("上传失败！");
inline const QString kAuthorFirst = QStringLiteral("请先填写作者名！");
inline const QString kAddAuthor = QStringLiteral("作者库中不存在当前作者，是否立即录入其信息？");
inline const QString kCloseQuestion = QStringLiteral("当前处于编辑状态，可能有数据需要保存。是否要立即退出？");
inline const QString kMailingTip = QStringLiteral("此处可输入作者的通讯地址、邮编及电话等联络方式。");
inline const QString kSaveFailed = QStringLiteral("数据保存失败！");
inline const QString kArticleGone = QStringLiteral("当前文稿已不存在，未能保存修改！");
inline const QString kNumberMoved =
    QStringLiteral("文章编号%1已被其他稿件占用，本稿已保存为%2，文档名称随之改为“%3”。");
inline const QString kNumberMovedNameKept =
    QStringLiteral("文章编号%1已被其他稿件占用，本稿已保存为%2；文档名称仍为“%3”。");
} // namespace registration_texts

// One column of the form: the column it fills and the control that holds it.
struct RegistrationField {
    QString column;
    QString control;     // objectName of the box or combo
    bool number = false; // decimal box: stored as the number it reads as (empty: 0)
};
// The 30 columns of the form in the order they are written (文章编号 first).
const QList<RegistrationField> &registration_fields();

// The values of one registration: column -> text as the form shows it.
// 代写计费类别 holds the category code (the text before "*").
struct RegistrationEntry {
    QHash<QString, QString> values;
    QString extension; // 后缀名: the extension of the last uploaded document

    QString value(const QString &column) const { return values.value(column); }
};

// "WG" + year + month + the next 4-digit sequence; fails with the reason
// when no number can be made.
KeyResult propose_article_number(const QSqlDatabase &db, const QDate &today = {});
// 复制新增: the number after the one shown, without reading the database;
// a number of another month starts the current month at 0001.
QString copied_article_number(const QString &shown, const QDate &today = {});
// The document name after the number moved on at the save: the rule's name
// starts with the number shown, which gives way to the stored one; a name
// the user typed otherwise stays.
QString document_name_for_number(const QString &name, const QString &shown_number, const QString &stored_number);
// 文章编号-发表刊物-作者-标题, or 文章编号-作者-标题 without a journal.
QString document_name(const QString &number, const QString &journal, const QString &author, const QString &title);

// The required fields, in the order the form checks them; empty when fine.
QString check_registration(const QString &number, const RegistrationEntry &entry);

// On failure `message` says why.
struct RegistrationSave : Outcome {
    QString number; // the stored number (may differ from the proposal)
    bool commission_applied = false;
    double commission = 0;
    Row stored; // the form's columns (with 文章ID) as stored by this save: the base of a 修改
};

// Saves a registration in one transaction: an insert takes the next free
// number at that moment (and retries past a number another client took),
// an update merges the entry into the row of `shown_number` as it is stored
// now (modify_registration); then the registration commission of `rule`
// with the money recomputation. `receiver` is the signed-in user's number
// "-" name.
RegistrationSave save_registration(const QSqlDatabase &db, const RegistrationEntry &entry, bool modify,
                                   const QString &shown_number, const QString &receiver, const CommissionRule &rule,
                                   const QDate &today = {});

// The row a 修改 corrects: 文章信息表 by 文章编号, the form's columns and 后缀名.
EditModel registration_model();
// 修改 of a saved registration, merged through `model` (its base: the row as
// the form's last save stored it) in one transaction: refused when the
// manuscript is gone or its number names another, or when a column the user
// changed was changed elsewhere too; writes the user's columns, the fee
// totals the logic derives from the stored row with them, and `extension`
// (a document uploaded meanwhile); then the commission of `rule` with the
// recomputation. On success the model's base is the row stored now.
EditSave modify_registration(const QSqlDatabase &db, EditModel *model, RowValues changes, const QString &extension,
                             const CommissionRule &rule);

// --- author look-up ---------------------------------------------------------------

// Authors of 作者信息表 whose 姓名 is exactly `name` (all users' authors).
Fetched<int> count_authors_named(const QSqlDatabase &db, const QString &name);

// 收刊人 when it gets the focus empty: the referrer, else the author.
QString default_recipient(const QString &referrer, const QString &author);

// --- provinces and cities -----------------------------------------------------------

// ini/diqu.ini: the user's copy in the settings folder, else the shipped one.
QString diqu_ini_path();
// Section 省名信息, key 省名, split at "|".
QStringList diqu_provinces(const QString &ini_path = diqu_ini_path());
// Section 市级信息, key = the province, split at "|".
QStringList diqu_cities(const QString &province, const QString &ini_path = diqu_ini_path());

} // namespace manudesk
