/*
 * Reads, saves, lists, deletes and exports employee rows, and supplies the choices for the columns
 * hidden from an employee. Loading and saving go through a StaffRecord; data_columns gives the
 * column order that the INSERT, the UPDATE and data_values share. A new employee gets a number
 * from the key generator, while a change addresses the row by its existing number. Passwords are
 * hashed before they are written, and a loaded record tells just whether one is set.
 */
#include "core/staff.h"

#include "core/schema.h"
#include "core/secrets.h"
#include "core/xlsx_export.h"

namespace manudesk {

namespace {

const QString kTable = QStringLiteral("员工信息表");

// The columns the editor writes besides 编号 and 密码, in the table's order.
const QStringList &data_columns()
{
    // data_values must list its values in exactly this order, since both are joined by position. A
    // column added here needs its value at the same place there, or later values land in the wrong
    // columns.
    static const QStringList cols = [] {
        QStringList c = {QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("性别"),
                         QStringLiteral("出生日期"), QStringLiteral("照片"), QStringLiteral("民族"),
                         QStringLiteral("学历"), QStringLiteral("学位"), QStringLiteral("专业"),
                         QStringLiteral("工作岗位"), QStringLiteral("现居住地"), QStringLiteral("QQ号"),
                         QStringLiteral("手机号"), QStringLiteral("其他联系方式"), QStringLiteral("备注")};
        c << UserRights::column_names();
        c << QStringLiteral("对其屏蔽的文稿信息项");
        return c;
    }();
    return cols;
}

// Separates a null string, stored as NULL, from an empty one, stored as empty text.
QVariant text_or_null(const QString &s)
{
    return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// Builds the values that match data_columns. A missing birth date is passed to bind_date as an
// invalid date, an empty photo becomes NULL, and rights are stored as 1 or 0.
QVariantList data_values(const QSqlDatabase &db, const StaffRecord &r)
{
    QVariantList v;
    v << text_or_null(r.name) << text_or_null(r.id_card) << text_or_null(r.sex)
      << dialect_of(db).bind_date(r.birth.isValid() ? r.birth.startOfDay() : QDateTime())
      << (r.photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(r.photo))
      << text_or_null(r.nation) << text_or_null(r.education) << text_or_null(r.degree)
      << text_or_null(r.major) << text_or_null(r.post) << text_or_null(r.residence) << text_or_null(r.qq)
      << text_or_null(r.mobile) << text_or_null(r.other_contact) << text_or_null(r.remarks);
    for (const QString &right : UserRights::column_names())
        v << (r.rights.get(right) ? 1 : 0);
    v << r.hidden_columns;
    return v;
}

QString bracketed(const QStringList &cols)
{
    QStringList out;
    for (const QString &c : cols)
        out << quote_identifier(c);
    return out.join(QStringLiteral(", "));
}

} // namespace

const QStringList &staff_search_fields()
{
    static const QStringList fields = {QStringLiteral("姓名"), QStringLiteral("编号"), QStringLiteral("身份证号"),
                                       QStringLiteral("工作岗位"), QStringLiteral("现居住地"), QStringLiteral("手机号"),
                                       QStringLiteral("QQ号"), QStringLiteral("其他联系方式"), QStringLiteral("备注")};
    return fields;
}

const QStringList &staff_sort_fields()
{
    static const QStringList fields = {QStringLiteral("编号"), QStringLiteral("姓名")};
    return fields;
}

Fetched<QList<StaffListItem>> list_staff(const QSqlDatabase &db, const StaffQuery &query)
{
    QList<StaffListItem> out;
    // Field and sort names come from combos: whitelisted before they go into SQL.
    const QString sort = staff_sort_fields().contains(query.sort) && is_known_column(kTable, query.sort)
        ? query.sort
        : staff_sort_fields().first();
    QString sql = QStringLiteral("SELECT [编号], [姓名] FROM [员工信息表]");
    QVariantList params;
    if (query.keyword) {
        const QString field = staff_search_fields().contains(query.field) && is_known_column(kTable, query.field)
            ? query.field
            : staff_search_fields().first();
        sql += QStringLiteral(" WHERE %1 LIKE ?").arg(quote_identifier(field));
        // The word may stand anywhere in the field. An empty word matches every row whose field is
        // not NULL.
        params << QStringLiteral("%") + query.word + QStringLiteral("%");
    }
    sql += QStringLiteral(" ORDER BY %1 ASC").arg(quote_identifier(sort));
    Sql q(db);
    if (!q.exec(sql, params))
        return Fetched<QList<StaffListItem>>::failed(q.error_text());
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return Fetched<QList<StaffListItem>>::found(out);
}

Fetched<StaffRecord> load_staff(const QSqlDatabase &db, const QString &number)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [编号], [密码], %1 FROM [员工信息表] WHERE [编号] = ?")
                    .arg(bracketed(data_columns())),
                {number}))
        return Fetched<StaffRecord>::failed(q.error_text());
    // No row is reported as missing, apart from a failed query, so the caller can tell a deleted
    // employee from a database error.
    if (!q.next())
        return Fetched<StaffRecord>::missing();
    StaffRecord r;
    r.number = q.value(QStringLiteral("编号")).toString();
    r.has_password = !q.value(QStringLiteral("密码")).toString().isEmpty();
    r.name = q.value(QStringLiteral("姓名")).toString();
    r.id_card = q.value(QStringLiteral("身份证号")).toString();
    r.sex = q.value(QStringLiteral("性别")).toString();
    const QDateTime birth = read_date(q.value(QStringLiteral("出生日期")));
    // Dates of the year 1899 or earlier stand for "no date".
    if (birth.isValid() && birth.date().year() > 1899)
        r.birth = birth.date();
    r.photo = q.value(QStringLiteral("照片")).toByteArray();
    r.nation = q.value(QStringLiteral("民族")).toString();
    r.education = q.value(QStringLiteral("学历")).toString();
    r.degree = q.value(QStringLiteral("学位")).toString();
    r.major = q.value(QStringLiteral("专业")).toString();
    r.post = q.value(QStringLiteral("工作岗位")).toString();
    r.residence = q.value(QStringLiteral("现居住地")).toString();
    r.qq = q.value(QStringLiteral("QQ号")).toString();
    r.mobile = q.value(QStringLiteral("手机号")).toString();
    r.other_contact = q.value(QStringLiteral("其他联系方式")).toString();
    r.remarks = q.value(QStringLiteral("备注")).toString();
    // A NULL right reads as 0 and is therefore not granted.
    for (const QString &right : UserRights::column_names())
        r.rights.set(right, q.value(right).toInt() != 0);
    r.hidden_columns = q.value(QStringLiteral("对其屏蔽的文稿信息项")).toString();
    return Fetched<StaffRecord>::found(r);
}

KeyResult propose_staff_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::staff());
}

// Adds or changes one employee, depending on the mode. On an add, rec.number is ignored and the
// result carries the number actually used; on a change, rec.number picks the row.
StaffSaveResult save_staff(const QSqlDatabase &db, StaffEditMode mode, const StaffRecord &rec,
                           const QString &password)
{
    StaffSaveResult r;
    if (mode == StaffEditMode::None) {
        r.message = staff_texts::kNoSaveMode;
        return r;
    }
    // "admin" signs in as the administrator; an employee row by that number could never be used.
    if (mode == StaffEditMode::Modify && rec.number == kAdminNumber) {
        r.message = staff_texts::kAdminNumberRefused;
        return r;
    }
    QString hash;
    if (!password.isEmpty()) {
        hash = hash_password(password);
        // Further down an empty hash means "keep the old password". Without this stop, a failed
        // hashing on a change would report success although the new password was not stored.
        if (hash.isEmpty()) {
            r.message = staff_texts::kSaveFailed;
            return r;
        }
    }
    const QVariantList values = data_values(db, rec);

    if (mode == StaffEditMode::Add) {
        // Two placeholders stand for number and password, and one more is appended for each data
        // column, so the count follows data_columns.
        const QString sql = QStringLiteral("INSERT INTO [员工信息表] ([编号], [密码], %1) VALUES (?, ?%2)")
                                .arg(bracketed(data_columns()), QStringLiteral(", ?").repeated(data_columns().size()));
        // The number is known only inside the callback, so the parameters are put together there.
        // The SQL error goes back through e for insert_with_new_key to judge.
        const KeyResult key = insert_with_new_key(db, key_formats::staff(), [&](const QString &number, QSqlError *e) {
            Sql q(db);
            QVariantList params{number, hash};
            params << values;
            if (!q.exec(sql, params)) {
                *e = q.error();
                return false;
            }
            return true;
        });
        if (!key.ok) {
            r.message = staff_texts::kSaveFailed;
            if (!key.message.isEmpty())
                r.message += QLatin1Char('\n') + key.message;
            return r;
        }
        r.ok = true;
        r.number = key.key;
        return r;
    }

    QStringList sets;
    for (const QString &c : data_columns())
        sets << quote_identifier(c) + QStringLiteral(" = ?");
    // Parameters must follow the SET list: the data values, then the hash if there is one, and the
    // number last for the WHERE clause.
    QVariantList params = values;
    if (!hash.isEmpty()) {
        // An empty password box keeps the stored hash.
        sets << QStringLiteral("[密码] = ?");
        params << hash;
    }
    params << rec.number;
    Sql q(db);
    if (!q.exec(QStringLiteral("UPDATE [员工信息表] SET %1 WHERE [编号] = ?").arg(sets.join(QStringLiteral(", "))),
                params)) {
        r.message = staff_texts::kSaveFailed + QLatin1Char('\n') + q.error_text();
        return r;
    }
    // An UPDATE that matches no row is not an SQL error, so the row count has to reveal that the
    // employee has meanwhile been deleted.
    if (q.rows_affected() < 1) {
        r.message = staff_texts::kSaveFailed + QLatin1Char('\n') + staff_texts::kRowGone;
        return r;
    }
    r.ok = true;
    r.number = rec.number;
    return r;
}

Outcome delete_staff(const QSqlDatabase &db, const QString &number)
{
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(user_error_text(db.lastError()));
    QString error;
    // The employee's own journal prices go first, then the employee, in one transaction: if either
    // statement fails, neither deletion remains.
    if (!exec_sql(db, QStringLiteral("DELETE FROM [期刊员工自定价信息表] WHERE [定价员工] = ?"), {number}, &error) ||
        !exec_sql(db, QStringLiteral("DELETE FROM [员工信息表] WHERE [编号] = ?"), {number}, &error)) {
        tx.rollback();
        return Outcome::failure(error);
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

const QStringList &hidden_column_choices()
{
    static const QStringList choices = [] {
        // Entries are compared as whole strings, brackets and table prefix included, so a
        // different spelling in the column lists would let these keys show up as choices.
        const QStringList skip = {QStringLiteral("[文章ID]"), QStringLiteral("[文章信息表].[文章编号]"),
                                  QStringLiteral("[合作期刊信息表].[期刊编号]"), QStringLiteral("[期刊ID]")};
        QStringList out;
        const QStringList all = (article_list_columns() + QLatin1Char(',') + journal_list_columns()).split(QLatin1Char(','));
        for (const QString &item : all)
            if (!skip.contains(item))
                out << item;
        return out;
    }();
    return choices;
}

// Pairs choices and ticks by position and stops at the shorter list. Choices A, B, C with ticks
// on, off, on give "A,C".
QString join_hidden_choice(const QStringList &choices, const QList<bool> &ticked)
{
    QStringList out;
    for (int i = 0; i < choices.size() && i < ticked.size(); ++i)
        if (ticked.at(i))
            out << choices.at(i);
    return out.join(QLatin1Char(','));
}

// Leaves out the password, ID card number, photo and rights columns, so they do not reach the
// exported sheet.
QString staff_export_sql()
{
    return QStringLiteral("SELECT [编号], [姓名], [性别], [出生日期], [民族], [学历], [学位], [专业], [工作岗位], "
                          "[现居住地], [手机号], [QQ号], [其他联系方式], [备注] FROM [员工信息表] ORDER BY [编号]");
}

Outcome export_staff(const QSqlDatabase &db, const QString &path)
{
    Sql q(db);
    if (!q.exec(staff_export_sql()))
        return Outcome::failure(q.error_text());
    return export_query_to_xlsx(q.query(), path);
}

QString staff_date_text(const QDate &date)
{
    return date.isValid() ? format_date_text(date.startOfDay(), true) : QString();
}

// Unreadable or empty text is meant to end as an invalid QDate, which data_values treats as no
// birth date.
QDate parse_staff_date(const QString &text)
{
    const QDateTime dt = read_date(text.trimmed());
    return dt.isValid() ? dt.date() : QDate();
}

} // namespace manudesk
