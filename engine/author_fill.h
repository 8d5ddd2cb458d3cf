#pragma once
// How a picked author fills the boxes of a registration form. The
// registration window and the author picker (which also serves forms that
// only have the boxes) both fill through here.

#include <QString>
#include <QVariantMap>

namespace manudesk {

// What loading an author writes into the form; the mailing address and the
// phone only when the form's 寄刊地址 is empty.
struct AuthorFill {
    QString organisation; // 作者单位
    QString postcode;     // 邮编
    QString contact;      // 作者通联
    bool sets_mailing = false;
    QString mailing_address; // 寄刊地址
    QString phone;           // 收刊电话
};
// `author` holds the 作者信息表 columns 工作单位, 邮政编码, 通联地址, 手机1.
AuthorFill author_fill(const QVariantMap &author, const QString &current_mailing_address);

} // namespace manudesk
