/*
 * Builds the form values from one author row and the address already in the form, touching no
 * database or widget itself.
 */
#include "engine/author_fill.h"

namespace manudesk {

AuthorFill author_fill(const QVariantMap &author, const QString &current_mailing_address)
{
    AuthorFill f;
    const QString address = author.value(QStringLiteral("通联地址")).toString();
    const QString postcode = author.value(QStringLiteral("邮政编码")).toString();
    const QString mobile = author.value(QStringLiteral("手机1")).toString();
    f.organisation = author.value(QStringLiteral("工作单位")).toString();
    f.postcode = postcode;
    // The labels stay even when a column is missing or empty: only 通联地址 "A" gives "A  邮编： 手机号：".
    f.contact = address + QStringLiteral("  邮编：") + postcode + QStringLiteral(" 手机号：") + mobile;
    // Spaces alone count as filled; then sets_mailing stays false and both fields stay empty,
    // meaning no value rather than a blank to write.
    if (current_mailing_address.isEmpty()) {
        f.sets_mailing = true;
        f.mailing_address = address;
        f.phone = mobile;
    }
    return f;
}

} // namespace manudesk
