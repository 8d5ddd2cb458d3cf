/*
 * Turns the text of the registration form into stored manuscript rows. The field table drives both
 * the values written and the columns of the edit model, so a new form column starts there.
 * save_registration checks the entry and then either inserts under a fresh key or hands over to
 * modify_registration; both paths write the row, apply the commission and read the row back inside
 * one transaction. The remaining functions work out numbers, document names and recipients, count
 * authors and read the place lists.
 */
#include "manuscripts/registration.h"

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/settings.h"

#include <QFile>

namespace manudesk {

namespace {

RegistrationField text_field(const char16_t *column, const char16_t *control)
{
    return {QString::fromUtf16(column), QString::fromUtf16(control), false};
}
RegistrationField number_field(const char16_t *column, const char16_t *control)
{
    return {QString::fromUtf16(column), QString::fromUtf16(control), true};
}

// Number boxes are trimmed and converted; text boxes are bound exactly as typed, spaces included.
// A column missing from the entry reads as an empty string.
QVariant bound_value(const RegistrationField &f, const RegistrationEntry &entry)
{
    const QString text = entry.value(f.column);
    if (f.number)
        return money_from_text(text.trimmed());
    return text;
}

// An invalid date, the default of the callers' `today`, stands for the current day; passing a
// valid one fixes the month used in numbers.
QDate day_or_today(const QDate &today)
{
    return today.isValid() ? today : QDate::currentDate();
}

QStringList split_items(const QString &value)
{
    // QString::split would turn an empty string into a list with one empty item, which would show
    // up as a blank choice.
    if (value.isEmpty())
        return {};
    return value.split(QLatin1Char('|'));
}

} // namespace

const QList<RegistrationField> &registration_fields()
{
    // Built once on the first call and kept for the life of the program, so callers may hold the
    // reference. Column names must match 文章信息表, since they go into the row values unchanged.
    static const QList<RegistrationField> fields = {
        text_field(u"文章编号", u"编辑框_文章编号"),
        text_field(u"作者姓名", u"编辑框_作者"),
        text_field(u"推荐人", u"编辑框_推荐人"),
        text_field(u"文章标题", u"编辑框_文章标题"),
        text_field(u"所属省份", u"组合框_所属省份"),
        text_field(u"所属市县", u"组合框_所属市县"),
        text_field(u"作者单位", u"编辑框_作者单位"),
        text_field(u"作者通联", u"编辑框_作者通联"),
        text_field(u"邮政编码", u"编辑框_邮编"),
        text_field(u"寄刊地址", u"编辑框_寄刊地址"),
        text_field(u"收刊人", u"编辑框_收刊人"),
        text_field(u"联系电话", u"编辑框_联系电话"),
        text_field(u"合作类型", u"组合框_合作类型"),
        number_field(u"总字符数", u"编辑框_总字符数"),
        text_field(u"发表刊物", u"编辑框_发表刊物"),
        text_field(u"版费计价单位", u"组合框_版费计价单位"),
        number_field(u"版费计价数量", u"编辑框_版费计价数量"),
        number_field(u"版费单价", u"编辑框_版费单价"),
        number_field(u"版费合计", u"编辑框_版费合计"),
        text_field(u"代写计费类别", u"编辑框_代写计价类别"),
        text_field(u"代写计价单位", u"组合框_代写计价单位"),
        number_field(u"代写计价数量", u"编辑框_代写计价数量"),
        number_field(u"代写单价", u"编辑框_代写单价"),
        number_field(u"代写费合计", u"编辑框_代写费合计"),
        number_field(u"其他应收费", u"编辑框_其他应收费"),
        number_field(u"应收款合计", u"编辑框_应收款合计"),
        number_field(u"优惠金额", u"编辑框_优惠金额"),
        text_field(u"经费说明", u"编辑框_经费说明"),
        text_field(u"文章备注", u"编辑框_文章备注"),
        text_field(u"文档名称", u"编辑框_文档名称"),
    };
    return fields;
}

KeyResult propose_article_number(const QSqlDatabase &db, const QDate &today)
{
    return next_key(db, key_formats::article(), day_or_today(today));
}

// Takes the digits after this month's stem as the last used number: stem + "0012" passes 12 on,
// giving stem + "0013". Another stem, or a tail that is not a number, passes 0 and so starts at
// 0001. The result is only a proposal, as the insert draws its own key.
QString copied_article_number(const QString &shown, const QDate &today)
{
    const QString prefix = key_formats::article().stem(day_or_today(today));
    if (shown.left(prefix.size()) == prefix) {
        bool ok = false;
        const qint64 n = shown.mid(prefix.size()).toLongLong(&ok);
        return next_padded_number(prefix, 4, ok ? n : 0);
    }
    return next_padded_number(prefix, 4, 0);
}

QString document_name(const QString &number, const QString &journal, const QString &author, const QString &title)
{
    const QString dash = QStringLiteral("-");
    if (journal.isEmpty())
        return number + dash + author + dash + title;
    return number + dash + journal + dash + author + dash + title;
}

// An empty result means the entry passes; save_registration relies on that and stops at any other
// text.
QString check_registration(const QString &number, const RegistrationEntry &entry)
{
    if (number.isEmpty() || entry.value(QStringLiteral("作者姓名")).isEmpty()
        || entry.value(QStringLiteral("文章标题")).isEmpty())
        return registration_texts::kRequired;
    if (entry.value(QStringLiteral("合作类型")).isEmpty())
        return registration_texts::kChooseCooperation;
    return {};
}

EditModel registration_model()
{
    QStringList columns;
    for (const RegistrationField &f : registration_fields()) {
        // 文章编号 is the key that finds the row, so it must not be among the columns that can be
        // edited. That leaves 29 form columns, plus 后缀名.
        if (f.column != QStringLiteral("文章编号"))
            columns << f.column;
    }
    columns << QStringLiteral("后缀名");
    return EditModel(
        EditTable::of(QStringLiteral("文章信息表"), registration_texts::kArticleGone, QStringLiteral("文章编号")),
        columns);
}

EditSave modify_registration(const QSqlDatabase &db, EditModel *model, RowValues changes, const QString &extension,
                             const CommissionRule &rule)
{
    EditSave s;
    // An empty extension means no new document was uploaded, so the stored one is left alone
    // instead of being blanked.
    if (!extension.isEmpty())
        changes << qMakePair(QStringLiteral("后缀名"), QVariant(extension));
    // Collected before the save because the callback below needs to know which columns the user
    // touched, judged against the model's current base.
    QStringList changed;
    for (const auto &c : model->changed_from_base(changes))
        changed << c.first;
    // Opened before the row is written so that the edit, the commission and the recomputed totals
    // are committed together or not at all.
    Transaction tx(db);
    if (!tx.started()) {
        s.message = registration_texts::kSaveFailed + QLatin1Char('\n') + tx.begin_error();
        return s;
    }
    // Kept so that a failure after model->save can put the model back to the state it had before
    // this call.
    const Row old_base = model->base();
    s = model->save(db, changes, [&](const Row &merged, QString *why) -> RowValues {
        // A journal or category picked by a user who may not see its price:
        // the price comes from what is stored, never from a box.
        RowValues priced;
        const QString page_price = QStringLiteral("版费单价");
        // All three conditions must hold: the journal changed, the price is hidden from this user,
        // and the price itself is not among the changes. The last argument of unit_page_price
        // tells whether the manuscript has a referrer.
        if (changed.contains(QStringLiteral("发表刊物")) && is_column_masked(page_price)
            && !changed.contains(page_price))
            priced << qMakePair(page_price,
                                QVariant(unit_page_price(db, merged.text(QStringLiteral("发表刊物")),
                                                         !merged.text(QStringLiteral("推荐人")).isEmpty())));
        const QString writing_price = QStringLiteral("代写单价");
        if (changed.contains(QStringLiteral("代写计费类别")) && is_column_masked(writing_price)
            && !changed.contains(writing_price)) {
            const Fetched<FeeCategoryPrice> p = fee_category_price(db, merged.text(QStringLiteral("代写计费类别")));
            // A failed look-up is reported through `why` with no values. A look-up that succeeds
            // without finding a price is no error: the stored price then stays.
            if (!p.ok()) {
                *why = p.error;
                return {};
            }
            if (p.has_value())
                priced << qMakePair(writing_price, QVariant(p->unit_price));
        }
        // Prices filled in here count as changed too, so that the totals depending on them are
        // worked out again as if the user had typed the price.
        QStringList derived_changed = changed;
        for (const auto &p : priced)
            derived_changed << p.first;
        RowValues out = priced;
        // The totals must be computed from the row with the new prices laid over it; using
        // `merged` alone would multiply by the old price.
        out << fee_totals_derived(kRegistrationForm, priced.isEmpty() ? merged : merged_row(merged, priced),
                                  derived_changed);
        return out;
    });
    if (!s.ok) {
        // A refusal already carries its full explanation, so only other errors get the general
        // "save failed" line in front.
        if (!s.refusal)
            s.message = registration_texts::kSaveFailed + QLatin1Char('\n') + s.message;
        return s;
    }
    // For failures after the row was written but before the commit. The base goes back to the old
    // row, because the new values were not committed and a retry must again see the user's edits
    // as changes.
    auto failed = [&](const QString &message) {
        model->set_base(model->key(), old_base);
        s.ok = false;
        s.message = registration_texts::kSaveFailed + QLatin1Char('\n') + message;
        return s;
    };
    const QString number = model->key().toString();
    const CommissionResult c = apply_registration_commission(db, number, rule);
    if (!c.ok)
        return failed(c.message);
    // The commission and the recomputation may have changed the row.
    const Fetched<Row> now =
        read_row(db, QStringLiteral("文章信息表"), number, model->columns(), QStringLiteral("文章编号"));
    // ok() without a value means the row was not found; otherwise the database error is passed on.
    if (!now.has_value())
        return failed(now.ok() ? registration_texts::kArticleGone : now.error);
    if (QString error; !tx.commit(&error))
        return failed(error);
    // Only after the commit does the model take the new row as its base, so the next edit is
    // compared with what is really stored, derived totals included.
    model->adopt(*now);
    s.stored = *now;
    return s;
}

RegistrationSave save_registration(const QSqlDatabase &db, const RegistrationEntry &entry, bool modify,
                                   const QString &shown_number, const QString &receiver, const CommissionRule &rule,
                                   const QDate &today)
{
    RegistrationSave r;
    // The shown number must be filled even for an insert, although the insert stores under a key
    // of its own.
    r.message = check_registration(shown_number, entry);
    if (!r.message.isEmpty())
        return r;

    // The boxes of the form; the number is the row's key, never one of its values.
    RowValues values;
    for (const RegistrationField &f : registration_fields()) {
        if (f.column != QStringLiteral("文章编号"))
            values << qMakePair(f.column, bound_value(f, entry));
    }
    if (modify) {
        // Merged into the row as stored now: only what differs is written.
        EditModel model = registration_model();
        // The base is read at this moment, so a box counts as changed when it differs from the row
        // as stored now. No transaction is open here; modify_registration starts its own.
        const Fetched<Row> base = model.load(db, shown_number);
        if (!base.has_value()) {
            r.message = base.ok() ? registration_texts::kArticleGone
                                  : registration_texts::kSaveFailed + QLatin1Char('\n') + base.error;
            return r;
        }
        const EditSave s = modify_registration(db, &model, values, entry.extension, rule);
        r.message = s.message;
        if (!s.ok)
            return r;
        // The commission fields of the result keep their defaults on this path; only an insert
        // fills them.
        r.ok = true;
        r.number = shown_number;
        r.stored = s.stored;
        return r;
    }

    Transaction tx(db);
    if (!tx.started()) {
        r.message = registration_texts::kSaveFailed + QLatin1Char('\n') + tx.begin_error();
        return r;
    }
    // One day serves both the key and 登记时间, so the month in the number and the registration date
    // agree even if midnight passes during the save.
    const QDate day = day_or_today(today);
    // Columns the form does not offer: a new manuscript starts as 新稿件 with income and payment both
    // pending, and its time is the start of the day.
    values << qMakePair(QStringLiteral("后缀名"), QVariant(entry.extension))
           << qMakePair(QStringLiteral("处理情况"), QVariant(QStringLiteral("新稿件")))
           << qMakePair(QStringLiteral("财务收入状态"), QVariant(QStringLiteral("待收款")))
           << qMakePair(QStringLiteral("财务支出状态"), QVariant(QStringLiteral("待交款")))
           << qMakePair(QStringLiteral("收稿人"), QVariant(receiver))
           << qMakePair(QStringLiteral("登记时间"), dialect_of(db).bind_date(day.startOfDay()));
    const RowWrite w = insert_row_with_new_key(db, QStringLiteral("文章信息表"), key_formats::article(), values, day);
    if (!w.ok) {
        r.message = registration_texts::kSaveFailed + QLatin1Char('\n') + w.message;
        return r;
    }
    // Set before the commission and the commit, so a caller must look at `ok` before using the
    // number.
    r.number = w.key;

    const CommissionResult c = apply_registration_commission(db, r.number, rule);
    if (!c.ok) {
        r.message = registration_texts::kSaveFailed + QLatin1Char('\n') + c.message;
        return r;
    }
    // The form's columns as stored now: the base of a later 修改.
    const Fetched<Row> stored = read_row(db, QStringLiteral("文章信息表"), r.number, registration_model().columns(),
                                         QStringLiteral("文章编号"));
    if (QString error; !tx.commit(&error)) {
        r.message = registration_texts::kSaveFailed + QLatin1Char('\n') + error;
        return r;
    }
    // Failing to read the row back does not fail the save: the manuscript is committed and
    // `stored` merely stays empty.
    if (stored.has_value())
        r.stored = *stored;
    r.ok = true;
    r.commission_applied = c.applied;
    r.commission = c.commission;
    return r;
}

QString document_name_for_number(const QString &name, const QString &shown_number, const QString &stored_number)
{
    // The number is replaced only when it stands as a whole first part. With "N1" shown and "N2"
    // stored, "N1-a-b" becomes "N2-a-b" and plain "N1" becomes "N2", while "N12-a" stays because
    // the next character is not a dash. The size test must come before at(), which may not read
    // past the end.
    if (shown_number.isEmpty() || shown_number == stored_number || !name.startsWith(shown_number)
        || (name.size() > shown_number.size() && name.at(shown_number.size()) != QLatin1Char('-')))
        return name;
    return stored_number + name.mid(shown_number.size());
}

Fetched<int> count_authors_named(const QSqlDatabase &db, const QString &name)
{
    bool good = false;
    QString error;
    const QVariant n =
        query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [作者信息表] WHERE [姓名] = ?"), {name}, &good, &error);
    // A count of 0 is a found value meaning no such author; a failed query is kept apart so that
    // it is not taken for an unknown author.
    if (!good)
        return Fetched<int>::failed(error);
    return Fetched<int>::found(n.toInt());
}

QString default_recipient(const QString &referrer, const QString &author)
{
    return referrer.isEmpty() ? author : referrer;
}

QString diqu_ini_path()
{
    // The copy in the settings folder wins when it exists; otherwise the path points into the Qt
    // resources built into the program.
    const QString own = settings_path(QStringLiteral("ini/diqu.ini"));
    if (QFile::exists(own))
        return own;
    return QStringLiteral(":/ini/diqu.ini");
}

QStringList diqu_provinces(const QString &ini_path)
{
    return split_items(ini_read(ini_path, QStringLiteral("省名信息"), QStringLiteral("省名")));
}

QStringList diqu_cities(const QString &province, const QString &ini_path)
{
    // The province serves as the key within the section, so without one there is nothing to look
    // up.
    if (province.isEmpty())
        return {};
    return split_items(ini_read(ini_path, QStringLiteral("市级信息"), province));
}

} // namespace manudesk
