/*
 * Checks, saves, deletes and lists the fee categories stored in 代写计费类别表. A save first runs the
 * input checks, then turns the typed texts into column values and either inserts a row with a new
 * key or merges the change with what is stored now. A delete is planned first and carried out only
 * if the plan holds, which includes a count of the writers and manuscripts that use the category.
 * The list query fixes the column order that its callers read by position.
 */
#include "stages/fee_categories.h"

#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/grid_rows.h"
#include "engine/money.h"
#include "engine/rows.h"
#include "engine/typed_values.h"
#include "stages/publication.h"

namespace manudesk {

using namespace fee_category_texts;

KeyResult next_fee_category_code(const QSqlDatabase &db)
{
    return next_key(db, key_formats::fee_category());
}

// The checks run in order and stop at the first failure, so the user sees one message at a time.
QString check_fee_category(const FeeCategoryInput &in)
{
    if (in.name.isEmpty())
        return kNameMissing;
    if (in.target.isEmpty())
        return kTargetMissing;
    if (in.unit.isEmpty())
        return kUnitMissing;
    if (!read_typed_amount(in.unit_price).ok)
        return typed_refusal_message(QStringLiteral("单价"), TypedKind::Amount);
    const WholeNumberRead sort = read_whole_number_box(in.sort, QStringLiteral("排序号"));
    if (!sort.ok)
        return sort.message;
    // A text such as -1 is a readable whole number and passes the check above, so the sign needs
    // its own test.
    if (sort.value < 0)
        return kNegativeSort;
    return {};
}

namespace {
const QString kCategories = QStringLiteral("代写计费类别表");

// Takes the parsed values without looking at their ok flags, so typed input must have passed
// check_fee_category() first. The opened category goes through the same conversion, so the merge
// compares values, not spellings.
RowValues category_values(const FeeCategoryInput &in)
{
    return {{QStringLiteral("写费类名"), in.name},
            {QStringLiteral("对象类别"), in.target},
            {QStringLiteral("单价"), money_from_text(in.unit_price)},
            {QStringLiteral("计价单位"), in.unit},
            {QStringLiteral("说明"), in.note},
            {QStringLiteral("排序号"), int(read_typed_whole_number(in.sort).value)}};
}
} // namespace

FeeCategorySaveResult save_fee_category(const QSqlDatabase &db, const FeeCategoryInput &in, bool is_new,
                                        const FeeCategoryInput *opened)
{
    FeeCategorySaveResult r;
    r.message = check_fee_category(in);
    if (!r.message.isEmpty()) {
        r.refusal = true;
        return r;
    }
    const RowValues values = category_values(in);
    if (!is_new) {
        // The name is passed along with the key because a number alone does not prove that the row
        // is still the category the user opened.
        const EditSave s = save_against(
            db, EditTable::of(kCategories, kCategoryGone, QStringLiteral("编号"), {QStringLiteral("写费类名")}),
            in.code, opened ? category_values(*opened) : RowValues(), values);
        take_merge(r, s, kSaveFailed);
        r.gone = !s.ok && s.gone;
        r.code = in.code;
        // Hands the stored row back as texts in the form the panel holds, so the caller can refill
        // its boxes and use it as the next base.
        if (shows_stored(s)) {
            const Row &row = s.stored;
            r.stored = FeeCategoryInput{in.code,
                                        row.text(QStringLiteral("写费类名")),
                                        row.text(QStringLiteral("对象类别")),
                                        money_text(row.amount(QStringLiteral("单价"))),
                                        row.text(QStringLiteral("计价单位")),
                                        row.text(QStringLiteral("说明")),
                                        QString::number(row.whole(QStringLiteral("排序号")))};
        }
        return r;
    }
    // The key is settled during the insert and in.code is ignored; the caller learns the real
    // number from r.code.
    const RowWrite w = insert_row_with_new_key(db, kCategories, key_formats::fee_category(), values);
    if (!w.ok || w.changed < 1) {
        r.message = kSaveFailed;
        return r;
    }
    r.ok = true;
    r.code = w.key;
    return r;
}

DeleteTable fee_category_delete_table()
{
    DeleteTable t;
    t.table = kCategories;
    t.key_column = QStringLiteral("编号");
    t.name_columns = {QStringLiteral("写费类名")};
    // Writers and manuscripts name their category by its number: while one
    // does, the category stays, so a later category never takes its place.
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        bool ok = false;
        QString error;
        // The key is bound twice, once for each subquery. Two writers and one manuscript give 3,
        // and the delete is refused.
        const int users =
            query_scalar(db,
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM [写手信息表] WHERE [代写计费类别] = ?) "
                                        "+ (SELECT COUNT(*) FROM [文章信息表] WHERE [代写计费类别] = ?)"),
                         {row.key, row.key}, &ok, &error)
                .toInt();
        // A failed query would read as 0 users, so the error has to be tested before the count or
        // a category in use could be deleted.
        if (!ok)
            return Outcome::failure(error);
        return users > 0 ? Outcome::refused(fee_category_texts::kInUse) : Outcome::success();
    };
    return t;
}

Outcome delete_fee_category(const QSqlDatabase &db, const QString &code)
{
    if (code.isEmpty())
        return Outcome::success(); // nothing chosen: nothing to delete
    const DeletePlan plan = plan_delete(db, fee_category_delete_table(), {ShownRow::number(code)}, {});
    // When the plan is refused, nothing is run and the refusal itself is returned.
    return plan ? Outcome(run_delete(db, plan)) : Outcome(plan);
}

Outcome load_fee_categories(const QSqlDatabase &db, GridRows *model)
{
    Sql q(db);
    // 序号 is a running number made by the query, while 排序号 is the stored sort value. Changing the
    // column order here also means changing the code that reads the grid by position.
    if (!q.exec(
            QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY [排序号]) AS [序号], [编号], [写费类名], [对象类别], "
                           "[单价], [计价单位], [说明], [排序号] FROM [代写计费类别表] ORDER BY [排序号]"))) {
        // Without this the grid would go on showing rows from an earlier load next to an error
        // message.
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    model->set_tick_column(false);
    model->set_money_columns({});
    return Outcome{model->load(q.query()), {}};
}

} // namespace manudesk
