/*
 * Lists, loads, saves, deletes and exports the rows of the staff table. An editor gets a
 * StaffRecord from load_staff and hands it back to save_staff, if possible together with the
 * record as it was opened, which serves as the base for finding conflicting changes. data_columns
 * and data_row define between them what is written, and must agree position by position. Column
 * names from a query go into SQL only after a whitelist check. Database errors travel back as text
 * inside the returned results.
 */
#include "engine/staff.h"
#include "engine/list_query.h"

#include "engine/edit_model.h"
#include "engine/rights.h"
#include "engine/stored_state.h"

#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "engine/xlsx_export.h"

namespace manudesk {

namespace {

const QString kTable = QStringLiteral("员工信息表");

// The columns the editor writes besides 编号 and 密码, in the table's order.
const QStringList &data_columns()
{
    // Built once: fifteen fixed columns, the rights, then the hidden-items column. data_row pairs
    // values with these names by position, so a new column must go into both at the same place, or
    // the values after it land in the wrong columns.
    static const QStringList cols = [] {
        QStringList c = {QStringLiteral("姓名"),     QStringLiteral("身份证号"),     QStringLiteral("性别"),
                         QStringLiteral("出生日期"), QStringLiteral("照片"),         QStringLiteral("民族"),
                         QStringLiteral("学历"),     QStringLiteral("学位"),         QStringLiteral("专业"),
                         QStringLiteral("工作岗位"), QStringLiteral("现居住地"),     QStringLiteral("QQ号"),
                         QStringLiteral("手机号"),   QStringLiteral("其他联系方式"), QStringLiteral("备注")};
        c << UserRights::column_names();
        c << QStringLiteral("对其屏蔽的文稿信息项");
        return c;
    }();
    return cols;
}

// A null QString becomes a typed NULL, while an empty but non-null one is stored as empty text.
QVariant text_or_null(const QString &s)
{
    return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// The editor's columns with their values, in data_columns() order; an unset
// birth date is stored as NULL (today's date would invent one).
RowValues data_row(const StaffRecord &r)
{
    QVariantList v;
    v << text_or_null(r.name) << text_or_null(r.id_card) << text_or_null(r.sex) << r.birth
      << (r.photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(r.photo)) << text_or_null(r.nation)
      << text_or_null(r.education) << text_or_null(r.degree) << text_or_null(r.major) << text_or_null(r.post)
      << text_or_null(r.residence) << text_or_null(r.qq) << text_or_null(r.mobile) << text_or_null(r.other_contact)
      << text_or_null(r.remarks);
    // Walks the same list data_columns appended, which keeps each 1 or 0 beside its own right.
    for (const QString &right : UserRights::column_names())
        v << (r.rights.get(right) ? 1 : 0);
    v << r.hidden_columns;
    RowValues row;
    const QStringList &columns = data_columns();
    for (int i = 0; i < columns.size(); ++i)
        row.append({columns.at(i), v.at(i)});
    return row;
}

} // namespace

// The first entry is the fallback of list_staff for an unknown field, so the order matters beyond
// display.
const QStringList &staff_search_fields()
{
    static const QStringList fields = {
        QStringLiteral("姓名"),     QStringLiteral("编号"),         QStringLiteral("身份证号"),
        QStringLiteral("工作岗位"), QStringLiteral("现居住地"),     QStringLiteral("手机号"),
        QStringLiteral("QQ号"),     QStringLiteral("其他联系方式"), QStringLiteral("备注")};
    return fields;
}

const QStringList &staff_sort_fields()
{
    static const QStringList fields = {QStringLiteral("编号"), QStringLiteral("姓名")};
    return fields;
}

// A name must be both offered by the lists above and known to the schema. Sorting by 手机号, a real
// column that is not a sort field, therefore falls back to 编号. Without a keyword the list holds
// every member.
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
        // The condition and its parameters come as a pair; both must be added, or the placeholders
        // and the bound values no longer match.
        const SqlPart part = contains_search(quote_identifier(field), query.word, SearchWord::AsTyped, db);
        sql += QStringLiteral(" WHERE ") + part.sql;
        params += part.params;
    }
    sql += QStringLiteral(" ORDER BY %1 ASC").arg(quote_identifier(sort));
    Sql q(db);
    if (!q.exec(sql, params))
        return Fetched<QList<StaffListItem>>::failed(q.error_text());
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return Fetched<QList<StaffListItem>>::found(out);
}

// Three outcomes: found, missing when the read worked but no row has the number, and failed with
// the error text.
Fetched<StaffRecord> load_staff(const QSqlDatabase &db, const QString &number)
{
    const Fetched<Row> read =
        read_row(db, kTable, number, QStringList{QStringLiteral("编号"), QStringLiteral("密码")} + data_columns());
    if (!read.has_value())
        return read.ok() ? Fetched<StaffRecord>::missing() : Fetched<StaffRecord>::failed(read.error);
    const Row &row = *read;
    StaffRecord r;
    r.number = row.text(QStringLiteral("编号"));
    r.password_hash = row.text(QStringLiteral("密码"));
    r.has_password = !r.password_hash.isEmpty();
    r.name = row.text(QStringLiteral("姓名"));
    r.id_card = row.text(QStringLiteral("身份证号"));
    r.sex = row.text(QStringLiteral("性别"));
    // 1899-12-30 is dropped and leaves r.birth at its default, while 1900-01-01 is kept.
    const QDateTime birth = row.date(QStringLiteral("出生日期"));
    // Dates of the year 1899 or earlier stand for "no date".
    if (birth.isValid() && birth.date().year() > 1899)
        r.birth = birth.date();
    r.photo = row.value(QStringLiteral("照片")).toByteArray();
    r.nation = row.text(QStringLiteral("民族"));
    r.education = row.text(QStringLiteral("学历"));
    r.degree = row.text(QStringLiteral("学位"));
    r.major = row.text(QStringLiteral("专业"));
    r.post = row.text(QStringLiteral("工作岗位"));
    r.residence = row.text(QStringLiteral("现居住地"));
    r.qq = row.text(QStringLiteral("QQ号"));
    r.mobile = row.text(QStringLiteral("手机号"));
    r.other_contact = row.text(QStringLiteral("其他联系方式"));
    r.remarks = row.text(QStringLiteral("备注"));
    // Any non-zero value grants the right; NULL converts to 0 and does not.
    for (const QString &right : UserRights::column_names())
        r.rights.set(right, row.value(right).toInt() != 0);
    r.hidden_columns = row.text(QStringLiteral("对其屏蔽的文稿信息项"));
    return Fetched<StaffRecord>::found(r);
}

// Only a proposal: an Add in save_staff ignores rec.number and has insert_row_with_new_key make
// the number, from the same format.
KeyResult propose_staff_number(const QSqlDatabase &db)
{
    return next_key(db, key_formats::staff());
}

// Add inserts under a new number. Modify merges against `opened` when it is given, and otherwise
// overwrites the row by number. The administrator's number is refused in Modify alone, as Add does
// not use rec.number. The password arrives as typed and goes no further than its hash.
StaffSaveResult save_staff(const QSqlDatabase &db, StaffEditMode mode, const StaffRecord &rec, const QString &password,
                           const StaffRecord *opened)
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
        // Stops before anything is written. Carried on, the empty hash would read as "keep the old
        // password" in Modify, and would add a member without one in Add.
        if (hash.isEmpty()) {
            r.message = staff_texts::kSaveFailed;
            return r;
        }
    }
    const RowValues values = data_row(rec);

    if (mode == StaffEditMode::Add) {
        return written_save_result<StaffSaveResult>(
            insert_row_with_new_key(db, kTable, key_formats::staff(),
                                    RowValues{{QStringLiteral("密码"), hash}} + values),
            staff_texts::kSaveFailed);
    }

    RowValues changes = values;
    // An empty password box keeps the stored hash.
    if (!hash.isEmpty())
        changes.append({QStringLiteral("密码"), hash});
    if (opened) {
        // The password is an edited column too: two new passwords are a conflict.
        const QString password_column = QStringLiteral("密码");
        // Each hash has its own salt, so a typed password differs from the stored hash even when
        // it is the same password, and counts as a change.
        EditModel model(EditTable::of(kTable, staff_texts::kRowGone, QStringLiteral("编号"), {QStringLiteral("姓名")}),
                        QStringList(data_columns()) << password_column);
        // The base is set in two steps: first the number and the old hash, which data_row does not
        // supply, then the rest merged onto it. The second step reads model.base(), so the order
        // is fixed. Base and changes both pass through data_row, so an untouched field has the
        // same value on both sides.
        model.set_base(opened->number, Row(QStringList{QStringLiteral("编号"), password_column},
                                           {opened->number, opened->password_hash}));
        model.set_base(opened->number, merged_row(model.base(), data_row(*opened)));
        EditSave s = model.save(db, changes);
        if (s.conflict())
            s.message = conflict_message(s.conflicts, [](const QString &column, const QVariant &stored) {
                // A password conflict gets a fixed text, so that the stored hash is not shown.
                return column == QStringLiteral("密码") ? staff_texts::kPasswordChanged
                                                        : masked_text(column, stored_value_text(stored));
            });
        StaffSaveResult merged = merged_save_result<StaffSaveResult>(s, staff_texts::kSaveFailed, rec.number);
        merged.gone = !s.ok && s.gone;
        return merged;
    }
    // Without the opened record there is nothing to compare with: these values replace whatever
    // the row holds now.
    const RowWrite written = update_row(db, kTable, rec.number, changes);
    if (!written.ok) {
        r.message = staff_texts::kSaveFailed + QLatin1Char('\n') + written.message;
        return r;
    }
    // The statement ran but changed no row, which is reported as the member being gone.
    if (written.changed < 1) {
        r.message = staff_texts::kSaveFailed + QLatin1Char('\n') + staff_texts::kRowGone;
        return r;
    }
    r.ok = true;
    r.number = rec.number;
    return r;
}

// The deletion rules for a member, as delete_staff passes them to plan_delete. The dependants step
// removes the member's rows from the price table by bound key, and returns the database's error
// text when that fails.
DeleteTable staff_delete_table()
{
    DeleteTable t;
    t.table = kTable;
    t.key_column = QStringLiteral("编号");
    t.name_columns = {QStringLiteral("姓名")};
    // The member's own prices go with him: a later member of the number starts without them.
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        QString error;
        return exec_sql(db, QStringLiteral("DELETE FROM [期刊员工自定价信息表] WHERE [定价员工] = ?"), {row.key},
                        &error)
                 ? Outcome::success()
                 : Outcome::failure(error);
    };
    return t;
}

// Planning comes first, and a plan that fails is returned as the outcome without run_delete being
// called.
Outcome delete_staff(const QSqlDatabase &db, const QString &number)
{
    const DeletePlan plan = plan_delete(db, staff_delete_table(), {ShownRow::number(number)}, {});
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

const QStringList &hidden_column_choices()
{
    static const QStringList choices = [] {
        // Compared as whole text, brackets and table prefix included, so an entry must be spelled
        // exactly as in the column lists or it will not be skipped.
        const QStringList skip = {QStringLiteral("[文章ID]"), QStringLiteral("[文章信息表].[文章编号]"),
                                  QStringLiteral("[合作期刊信息表].[期刊编号]"), QStringLiteral("[期刊ID]")};
        QStringList out;
        // Split at every comma, so a column expression that contains one would fall apart into two
        // choices.
        const QStringList all =
            (article_list_columns() + QLatin1Char(',') + journal_list_columns()).split(QLatin1Char(','));
        for (const QString &item : all)
            if (!skip.contains(item))
                out << item;
        return out;
    }();
    return choices;
}

// Ticks belong to choices by position: [a], [b], [c] with yes, no, yes give "[a],[c]". Surplus
// entries of the longer list are ignored, and no ticks give an empty text.
QString join_hidden_choice(const QStringList &choices, const QList<bool> &ticked)
{
    QStringList out;
    for (int i = 0; i < choices.size() && i < ticked.size(); ++i)
        if (ticked.at(i))
            out << choices.at(i);
    return out.join(QLatin1Char(','));
}

// A fixed column list rather than data_columns: the password hash, the ID card number, the photo,
// the rights and the hidden items stay out of the export.
QString staff_export_sql()
{
    return QStringLiteral("SELECT [编号], [姓名], [性别], [出生日期], [民族], [学历], [学位], [专业], [工作岗位], "
                          "[现居住地], [手机号], [QQ号], [其他联系方式], [备注] FROM [员工信息表] ORDER BY [编号]");
}

Outcome export_staff(const QSqlDatabase &db, const QString &path)
{
    // Must live until the export returns, since the rows are read through its query.
    Sql q(db);
    if (!q.exec(staff_export_sql()))
        return Outcome::failure(q.error_text());
    return export_query_to_xlsx(q.query(), path);
}

} // namespace manudesk
