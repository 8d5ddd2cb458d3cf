#include "engine/stage_moves.h"

#include "engine/db.h"
#include "engine/schema.h"

namespace manudesk {

using namespace article_status;

namespace {
const QString kArticles = QStringLiteral("文章信息表");
const QString kArticleNumber = QStringLiteral("文章编号");
const QString kStatus = QStringLiteral("处理情况");
const QString kCooperation = QStringLiteral("合作类型");
const QString kResult = QStringLiteral("审稿结果");

StatusTest tab(const QString &status, const QString &column = {}, const QString &value = {})
{
    return StatusTest{status, column, value};
}
} // namespace

const QList<MoveRule> &move_table()
{
    // Each row's starts are the list tabs that offer the command: a tab that
    // lists only some manuscripts of a status names the column it asks.
    static const QList<MoveRule> rules = {
        {MoveKind::NextStage, QStringLiteral("稿件到下一流程"), {tab(kNew)}, {kToWrite, kToReview}},
        {MoveKind::Arrange,
         QStringLiteral("代写安排"),
         {tab(kToWrite), tab(kWriting), tab(kWritten, kCooperation, QStringLiteral("代写"))},
         {kWriting}},
        // Also from a writer's task, whose manuscript may be written for any cooperation.
        {MoveKind::Complete,
         QStringLiteral("代写完成登记"),
         {tab(kToWrite), tab(kWriting), tab(kWritten)},
         {kWritten, kFinished},
         true},
        {MoveKind::AddTask, QStringLiteral("添加任务"), {tab(kToWrite), tab(kWriting)}, {kWriting}},
        {MoveKind::Submit,
         QStringLiteral("送审安排"),
         {tab(kToReview), tab(kWritten, kCooperation, QStringLiteral("代写代发")), tab(kInReview),
          tab(kConcluded, kResult, QStringLiteral("审稿不过"))},
         {kInReview}},
        {MoveKind::Conclude, QStringLiteral("审结登记"), {tab(kInReview)}, {kConcluded, kToReview}},
        {MoveKind::Schedule,
         QStringLiteral("刊期排版登记"),
         {tab(kConcluded, kResult, QStringLiteral("审稿通过"))},
         {kToPublish}},
        {MoveKind::Publish, QStringLiteral("出刊登记"), {tab(kToPublish)}, {kToMail}},
        // A mailing is registered or corrected on every tab of the publication
        // list, also for a manuscript not yet published; it marks it mailed.
        {MoveKind::Mail, QStringLiteral("寄刊登记"), {tab(kToPublish), tab(kToMail), tab(kMailed)}, {kMailed}},
        // The publication list marks on 已寄刊稿件, the ghost-writing list on its 写就稿件 tab.
        {MoveKind::Finish,
         QStringLiteral("文稿完结标注"),
         {tab(kMailed), tab(kWritten, kCooperation, QStringLiteral("代写"))},
         {kFinished}},
        // The overview's marking asks no tab: the money settled on both sides decides.
        {MoveKind::FinishAny, QStringLiteral("文稿完结标注"), {}, {kFinished}},
        // Outside the workflow: from any status to any but the two the review dialogs set.
        {MoveKind::ChangeStatus,
         QStringLiteral("改变稿件状态"),
         {},
         {kNew, kToWrite, kWriting, kWritten, kToReview, kToPublish, kToMail, kMailed, kTransferred, kWithdrawn,
          kFinished}},
    };
    return rules;
}

const MoveRule &move_rule(MoveKind kind)
{
    for (const MoveRule &r : move_table())
        if (r.kind == kind)
            return r;
    return move_table().constFirst();
}

QString move_target(MoveKind kind)
{
    return move_rule(kind).to.value(0);
}

bool move_starts_from(MoveKind kind, const QString &status)
{
    const MoveRule &r = move_rule(kind);
    if (r.from.isEmpty())
        return true;
    for (const StatusTest &t : r.from)
        if (t.status == status)
            return true;
    return false;
}

QString move_refusal(MoveKind kind, const QString &status)
{
    return QStringLiteral("当前稿件为【%1】，不能进行【%2】！")
        .arg(status.isEmpty() ? QStringLiteral("无状态") : status, move_rule(kind).name);
}

QList<StatusTest> move_starts(MoveKind kind, const QString &seen_status)
{
    const MoveRule &r = move_rule(kind);
    if (r.from.isEmpty())
        return seen_status.isNull() ? QList<StatusTest>{} : QList<StatusTest>{StatusTest{seen_status, {}, {}}};
    QList<StatusTest> out;
    for (const StatusTest &t : r.from)
        if (seen_status.isNull() || t.status == seen_status)
            out << t;
    return out;
}

namespace {

// The merge of the columns a window showed: what to write of `values`, or
// the conflicts that refuse the move.
Fetched<RowValues> merge_shown(const QSqlDatabase &db, const Row &shown, const QString &number, const RowValues &values,
                               QList<EditConflict> *conflicts)
{
    QStringList columns;
    for (const auto &v : values)
        if (shown.has(v.first))
            columns << v.first;
    if (columns.isEmpty())
        return Fetched<RowValues>::found(values);
    const Fetched<Row> now = read_row(db, kArticles, number, columns, kArticleNumber);
    if (!now.ok())
        return Fetched<RowValues>::failed(now.error);
    if (!now.has_value())
        return Fetched<RowValues>::found(values); // the identity check refuses it
    RowValues out;
    for (const auto &[column, value] : values) {
        if (columns.contains(column)) {
            const QVariant stored = now->value(column);
            const QVariant base = shown.value(column);
            if (!same_stored_value(stored, base)) {
                // Left as shown: the value stored elsewhere stands.
                if (same_stored_value(value, base))
                    continue;
                if (!same_stored_value(value, stored))
                    *conflicts << EditConflict{column, stored};
            }
        }
        out << qMakePair(column, value);
    }
    return Fetched<RowValues>::found(out);
}

} // namespace

Outcome move_seen_article(const QSqlDatabase &db, MoveKind kind, const ArticlesSeen &seen, const QString &number,
                          const QString &to, const RowValues &values, QList<EditConflict> *conflicts)
{
    const MoveRule &r = move_rule(kind);
    if (to.isEmpty() ? !r.may_keep : !r.to.contains(to))
        return Outcome::refused(QStringLiteral("【%1】不能将稿件改变为【%2】！").arg(r.name, to));
    if (const Outcome same = check_article_identity(db, number, seen.identities.value(number)); !same)
        return same;
    QList<StatusTest> from;
    if (const auto own = seen.left.constFind(number); own != seen.left.cend()) {
        // The window's own last save put it there: the next save goes on from there.
        from = {StatusTest{*own, {}, {}}};
    } else if (const auto it = seen.statuses.constFind(number); it != seen.statuses.cend()) {
        if (!move_starts_from(kind, *it))
            return Outcome::refused(move_refusal(kind, *it));
        // A stored NULL reads as empty text: keep it apart from "not seen".
        from = move_starts(kind, it->isNull() ? QString(QLatin1String("")) : *it);
    } else {
        from = move_starts(kind);
    }
    // Another save of the same move already left it where this one does:
    // the state this save sets, not a change to refuse.
    if (!to.isEmpty() && !from.isEmpty() && move_starts_from(kind, to))
        from << move_starts(kind, to);
    RowValues sets = values;
    if (const auto shown = seen.shown.constFind(number); shown != seen.shown.cend()) {
        QList<EditConflict> found;
        const Fetched<RowValues> merged = merge_shown(db, *shown, number, values, &found);
        if (!merged.ok())
            return Outcome::failure(merged.error);
        if (!found.isEmpty()) {
            if (conflicts)
                *conflicts = found;
            return Outcome::refused(conflict_message(found));
        }
        sets = *merged;
    }
    if (!to.isEmpty())
        sets << qMakePair(kStatus, QVariant(to));
    const TableDef *t = schema_table(kArticles);
    if (const Outcome checked = check_row_columns(*t, sets); !checked)
        return checked;
    // The status is tested in the statement itself: a manuscript another
    // window or client moved on meanwhile is judged by what it holds now.
    QStringList assignments;
    QVariantList params;
    for (const auto &[column, value] : sets) {
        assignments << quote_identifier(column) + QStringLiteral(" = ?");
        const ColumnDef *c = t->column(column);
        if (c && c->kind == ColumnKind::DateTime && value.typeId() == QMetaType::QDateTime)
            params << dialect_of(db).bind_date(value.toDateTime());
        else
            params << value;
    }
    params << number;
    const QString status_test = status_condition(from, &params);
    Sql q(db);
    bool passed = false;
    if (assignments.isEmpty()) {
        // Nothing to write (every value hidden from the user, the status
        // kept): the manuscript must still stand where the move starts.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [文章编号] = ? AND %1").arg(status_test),
                    params))
            return Outcome::failure(q.error_text());
        passed = q.next() && q.value(0).toInt() > 0;
    } else {
        if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET %1 WHERE [文章编号] = ? AND %2")
                        .arg(assignments.join(QStringLiteral(", ")), status_test),
                    params))
            return Outcome::failure(q.error_text());
        passed = q.rows_affected() > 0;
    }
    q.finish();
    if (passed)
        return Outcome::success();
    // Still in the status seen, but not as the tab that offers the move
    // shows it (another cooperation or review result): say which.
    for (const StatusTest &test : from) {
        if (test.column.isEmpty())
            continue;
        const Fetched<Row> now = read_row(db, kArticles, number, {kStatus, test.column}, kArticleNumber);
        if (now.has_value() && now->text(kStatus) == test.status)
            return Outcome::refused(move_refusal(kind, test.status + QStringLiteral("（") + test.column
                                                           + QStringLiteral("：") + now->text(test.column)
                                                           + QStringLiteral("）")));
    }
    return Outcome::refused(stored_texts::kStatusChanged);
}

QString renew_moved_articles(const QSqlDatabase &db, MoveKind kind, ArticlesSeen *seen, bool *renewed)
{
    if (renewed)
        *renewed = false;
    QStringList lines;
    const QStringList numbers = seen->identities.keys();
    for (const QString &number : numbers) {
        Sql q(db);
        if (!q.exec(QStringLiteral("SELECT [处理情况], [文章ID] FROM [文章信息表] WHERE [文章编号] = ?"), {number})
            || !q.next())
            continue;
        // Deleted, or the number went to another: no status to go on from.
        if (!same_identity(q.value(1), seen->identities.value(number)))
            continue;
        const QString now = q.value(0).toString();
        const QString from = seen->left.contains(number) ? seen->left.value(number) : seen->statuses.value(number);
        if (now == from)
            continue;
        const QString shown = now.isEmpty() ? QStringLiteral("无状态") : now;
        if (!move_starts_from(kind, now)) {
            lines << QStringLiteral("稿件【%1】：").arg(number) + move_refusal(kind, now);
            continue;
        }
        seen->left.remove(number);
        seen->statuses.insert(number, now);
        if (renewed)
            *renewed = true;
        lines << QStringLiteral("稿件【%1】现为【%2】，已按此状态载入，再点“保存”即可登记。").arg(number, shown);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace manudesk
