/*
 * Holds the rules of the manuscript overview: the tabs and search fields it gives the list, and
 * the commands that delete, empty, renumber and mark manuscripts. A delete of ticked rows takes
 * three steps: check_delete_articles for rights and ticks, plan_article_delete for the question,
 * delete_articles to run the plan. Emptying and marking go through run_batch and finished(), which
 * turns a failed batch into a result with no changes. Delete, empty and renumber share
 * kArticleDependants, so a table added there takes part in all three.
 */
#include "manuscripts/overview.h"

#include "engine/stage_moves.h"
#include "engine/stored_state.h"

#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"

#include <QSet>

#include <functional>

namespace manudesk {

namespace overview_texts {
QString delete_confirm_text(int count)
{
    return QStringLiteral("当前选择了【") + QString::number(count)
         + QStringLiteral("】条记录，如果当前所选文稿有财务数据，删除后会导致财务数据失去与文稿信息的连接。"
                          "确定要删除全部所选文稿么？");
}
QString number_has_rows_text(const QString &number)
{
    return QStringLiteral("编号") + number
         + QStringLiteral("下已有代写任务、寄刊、转让或财务明细记录，不能改用此编号！");
}
} // namespace overview_texts

namespace {
// Carries the table name so that it stays unambiguous in a query that joins the mailings.
const QString kStatusIs = QStringLiteral("[文章信息表].[处理情况] = ?");

ListTabConfig tab(const QString &title, const SqlPart &condition)
{
    ListTabConfig t;
    t.title = title;
    t.condition = condition;
    return t;
}

// The title serves as caption and as bound value, so it has to equal the stored 处理情况 exactly.
ListTabConfig status_tab(const QString &title)
{
    return tab(title, {kStatusIs, {title}});
}
} // namespace

ListSource overview_source()
{
    return article_list_source(true);
}

QList<ListTabConfig> overview_tabs()
{
    // The tabs overlap and leave gaps. A 写就稿件 row with 合作类型 代写代发 is listed under both 写就稿件 and
    // 待审稿件. A 审结稿件 row whose 审稿结果 is neither 审稿通过 nor 审稿不过 appears under 全部稿件 alone.
    const QString reviewed = QStringLiteral("审结稿件");
    return {
        tab(QStringLiteral("全部稿件"), {}),
        status_tab(QStringLiteral("新稿件")),
        status_tab(QStringLiteral("待写稿件")),
        status_tab(QStringLiteral("在写稿件")),
        status_tab(QStringLiteral("写就稿件")),
        // Written manuscripts of the full service go to review without a stop.
        tab(QStringLiteral("待审稿件"),
            {QStringLiteral(
                 "[文章信息表].[处理情况] = ? OR ([文章信息表].[处理情况] = ? AND [文章信息表].[合作类型] = ?)"),
             {QStringLiteral("待审稿件"), QStringLiteral("写就稿件"), QStringLiteral("代写代发")}}),
        status_tab(QStringLiteral("在审稿件")),
        tab(QStringLiteral("审过稿件"),
            {kStatusIs + QStringLiteral(" AND [文章信息表].[审稿结果] = ?"), {reviewed, QStringLiteral("审稿通过")}}),
        tab(QStringLiteral("未审过稿件"),
            {kStatusIs + QStringLiteral(" AND [文章信息表].[审稿结果] = ?"), {reviewed, QStringLiteral("审稿不过")}}),
        status_tab(QStringLiteral("待出刊稿件")),
        status_tab(QStringLiteral("待寄刊稿件")),
        status_tab(QStringLiteral("已寄刊稿件")),
        status_tab(QStringLiteral("已转让稿件")),
        status_tab(QStringLiteral("已完结稿件")),
        status_tab(QStringLiteral("已撤退稿件")),
    };
}

QStringList overview_date_types()
{
    return {QStringLiteral("登记时间"), QStringLiteral("代写开始时间"), QStringLiteral("代写完成时间"),
            QStringLiteral("送审时间"), QStringLiteral("审结时间"),     QStringLiteral("出刊时间"),
            QStringLiteral("寄刊时间")};
}

QStringList overview_first_condition_only_fields()
{
    return {QStringLiteral("作者姓名"), QStringLiteral("推荐人"), QStringLiteral("作者单位"),
            QStringLiteral("寄刊地址"), QStringLiteral("收刊人"), QStringLiteral("联系电话")};
}

// Drops empty entries as well as repeats: "A2", "", "A1", "A2" becomes "A2", "A1". The set answers
// the lookup while the list keeps the order.
QStringList unique_numbers(const QStringList &numbers)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &n : numbers) {
        if (n.isEmpty() || seen.contains(n))
            continue;
        seen.insert(n);
        out << n;
    }
    return out;
}

DeleteCheck check_delete_articles(const AppState &state, const QStringList &ticked)
{
    // Rights are tested before the ticks, so a user without them gets the refusal even with
    // nothing ticked. `numbers` is filled and not empty only when the step is Confirm.
    DeleteCheck c;
    // The administrator by user number, whatever the display name.
    if (!command_allowed(state, cmd::删除当前选择数据)) {
        c.step = DeleteStep::Refused;
        c.message = command_rule(cmd::删除当前选择数据).refusal;
        return c;
    }
    c.numbers = unique_numbers(ticked);
    if (c.numbers.isEmpty()) {
        c.step = DeleteStep::NothingSelected;
        c.message = overview_texts::kDeleteNone;
        return c;
    }
    c.step = DeleteStep::Confirm;
    // The count is of manuscripts, not rows: one mailed twice and ticked on both rows counts as 1.
    c.message = overview_texts::delete_confirm_text(int(c.numbers.size()));
    return c;
}

namespace {
// A batch that failed changed nothing: the failure text, with the reason when there is one.
OverviewResult finished(OverviewResult r, const Outcome &done, const QString &failure)
{
    // The callback may have counted rows before a later one failed, so the count is set back to 0
    // to match the undone batch.
    if (!done) {
        r.changed = 0;
        r.message = done.message.isEmpty() ? failure : failure + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

namespace {
// Rows keyed by a manuscript's number. Tasks, mailings and transfers go with
// the manuscript; finance details stay in their ledger entries but lose the
// number, so a later manuscript given the same number inherits no money.
const char16_t *const kArticleDependants[] = {u"代写任务明细表", u"寄刊登记表", u"文章转让信息表"};
const QString kDetachDetails = QStringLiteral("UPDATE [文稿财务明细表] SET [文章编号] = NULL");

// Applies one condition to every table, dependants first and 文章信息表 last, and stops at the first
// failed statement. What was deleted before that point is undone only by the caller's transaction.
// An empty `where` with no parameters acts on whole tables.
bool remove_article_rows(Sql &q, const QString &where, const QVariantList &params, int *removed)
{
    for (const char16_t *t : kArticleDependants) {
        if (!q.exec(QStringLiteral("DELETE FROM ") + quote_identifier(QString::fromUtf16(t)) + where, params))
            return false;
    }
    // The delete from 文章信息表 has to run last, because rows_affected() then counts manuscripts and
    // not tasks or finance rows. qMax keeps an unknown count of -1 from lowering the total.
    if (!q.exec(kDetachDetails + where, params) || !q.exec(QStringLiteral("DELETE FROM [文章信息表]") + where, params))
        return false;
    *removed += qMax(0, q.rows_affected());
    return true;
}

} // namespace

// Works in two passes, so a conflict in the last table is found before the first one is changed.
// Going from W1 to W2 with a single mailing already under W2 fails with nothing written. Passing
// the same number twice also fails once the manuscript has such rows, since they are found under
// `to`.
Outcome move_article_dependants(const QSqlDatabase &db, const QString &from, const QString &to)
{
    Sql q(db);
    QStringList tables;
    for (const char16_t *t : kArticleDependants)
        tables << QString::fromUtf16(t);
    tables << QStringLiteral("文稿财务明细表");
    // Rows already filed under the new number belong to no manuscript and
    // must not be adopted by this one.
    for (const QString &t : tables) {
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(t)
                        + QStringLiteral(" WHERE [文章编号] = ?"),
                    {to}))
            return Outcome::failure(q.error_text());
        if (q.next() && q.value(0).toLongLong() > 0)
            return Outcome::failure(overview_texts::number_has_rows_text(to));
    }
    // No transaction is opened here: an error in the third table leaves the first two renumbered
    // until the caller rolls back.
    for (const QString &t : tables) {
        if (!q.exec(QStringLiteral("UPDATE ") + quote_identifier(t)
                        + QStringLiteral(" SET [文章编号] = ? WHERE [文章编号] = ?"),
                    {to, from}))
            return Outcome::failure(q.error_text());
    }
    return Outcome::success();
}

namespace {
// With `all` set, the batch gets a list of one empty entry, so the callback runs exactly once. It
// ignores that entry and passes an empty condition, which makes each statement cover its whole
// table. `r.changed` is filled through the pointer given to remove_article_rows.
OverviewResult remove_articles(const QSqlDatabase &db, const QStringList &numbers, bool all, const QString &failure)
{
    OverviewResult r;
    Sql q(db);
    const QString where = QStringLiteral(" WHERE [文章编号] = ?");
    auto remove = [&](const QString &condition, const QVariantList &params) {
        if (!remove_article_rows(q, condition, params, &r.changed))
            return Outcome::failure(q.error_text());
        return Outcome::success();
    };
    // Emptying the table is one step of its own.
    const Outcome done = all ? run_batch(db, {QString()}, [&](const QString &) { return remove(QString(), {}); })
                             : run_batch(db, numbers, [&](const QString &number) { return remove(where, {number}); });
    return finished(r, done, failure);
}
} // namespace

// Describes a manuscript delete to the general plan code: the key, the columns that name a
// manuscript, and a callback for the rows tied to it. The callback leaves 文章信息表 itself alone; it
// deals with the dependants of one number and reports the first error.
DeleteTable article_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("文章信息表");
    t.key_column = QStringLiteral("文章编号");
    t.name_columns = {QStringLiteral("作者姓名"), QStringLiteral("文章标题")};
    t.dependants = [](const QSqlDatabase &db, const PlannedRow &row) {
        const QString &number = row.key;
        Sql q(db);
        const QString where = QStringLiteral(" WHERE [文章编号] = ?");
        for (const char16_t *table : kArticleDependants) {
            if (!q.exec(QStringLiteral("DELETE FROM ") + quote_identifier(QString::fromUtf16(table)) + where, {number}))
                return Outcome::failure(q.error_text());
        }
        if (!q.exec(kDetachDetails + where, {number}))
            return Outcome::failure(q.error_text());
        return Outcome::success();
    };
    return t;
}

// `shown` is passed on whole, while the question counts distinct numbers: rows for A, A and B ask
// about 2 manuscripts.
DeletePlan plan_article_delete(const QSqlDatabase &db, const QList<ShownRow> &shown)
{
    QStringList numbers;
    for (const ShownRow &s : shown)
        numbers << s.key;
    return plan_delete(db, article_delete_table(), shown,
                       overview_texts::delete_confirm_text(int(unique_numbers(numbers).size())),
                       overview_texts::kDeleteNone);
}

OverviewResult delete_articles(const QSqlDatabase &db, const DeletePlan &plan)
{
    OverviewResult r;
    const DeleteDone done = run_delete(db, plan);
    // Copies just the Outcome part of the result; `changed` lies outside it and is set separately
    // from the deleted rows.
    static_cast<Outcome &>(r) = done;
    r.changed = int(done.deleted.size());
    // Only a real failure gets the general failure line in front. A refusal or a success keeps the
    // message of run_delete as it is.
    if (done.kind() == Outcome::Kind::Failed)
        r.message = done.message.isEmpty() ? overview_texts::kDeleteFailed
                                           : overview_texts::kDeleteFailed + QLatin1Char('\n') + done.message;
    return r;
}

// The way in for callers that have numbers but no list rows. Each number is wrapped as a ShownRow
// and goes through the same plan and run, without the question being shown. A plan that cannot go
// ahead is returned as the result, with `changed` at 0.
OverviewResult delete_articles(const QSqlDatabase &db, const QStringList &numbers)
{
    QList<ShownRow> shown;
    for (const QString &n : unique_numbers(numbers))
        shown << ShownRow::number(n);
    const DeletePlan plan = plan_article_delete(db, shown);
    if (!plan) {
        OverviewResult r;
        static_cast<Outcome &>(r) = plan;
        return r;
    }
    return delete_articles(db, plan);
}

OverviewResult empty_article_table(const QSqlDatabase &db)
{
    OverviewResult r = remove_articles(db, {}, true, overview_texts::kEmptyFailed);
    if (r.ok)
        r.message = overview_texts::kEmptyDone;
    return r;
}

// Skipping and failing are kept apart: a manuscript that is gone, replaced or not settled returns
// success uncounted, while a database error or a failed move stops the batch. With A settled on
// both sides, B on income only and C deleted, the result is ok with `changed` 1.
OverviewResult mark_finished_articles(const QSqlDatabase &db, const QStringList &ticked, const ArticlesSeen &seen)
{
    OverviewResult r;
    const QStringList numbers = unique_numbers(ticked);
    if (numbers.isEmpty()) {
        r.message = overview_texts::kFinishNone;
        return r;
    }
    const QString settled = overview_texts::kSettled;
    const Outcome done = run_batch(db, numbers, [&](const QString &number) {
        const Outcome same = check_article_identity(db, number, seen.identities.value(number));
        if (same.is_refused())
            return Outcome::success();
        if (!same)
            return same;
        const Fetched<Row> money =
            read_row(db, QStringLiteral("文章信息表"), number,
                     {QStringLiteral("财务收入状态"), QStringLiteral("财务支出状态")}, QStringLiteral("文章编号"));
        if (!money.ok())
            return Outcome::failure(money.error);
        // has_value() comes first because a read can succeed and still find no row, and the texts
        // may be looked at only when there is one.
        if (!money.has_value() || money->text(QStringLiteral("财务收入状态")) != settled
            || money->text(QStringLiteral("财务支出状态")) != settled)
            return Outcome::success();
        const Outcome moved =
            move_seen_article(db, MoveKind::FinishAny, seen, number, move_target(MoveKind::FinishAny));
        if (!moved)
            return Outcome{false, number + QStringLiteral("：") + moved.message, moved.refusal};
        ++r.changed;
        return moved;
    });
    return finished(r, done, overview_texts::kFinishFailed);
}

} // namespace manudesk
