#include "stages/publication.h"

#include "stages/review_fields.h"

#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {

Outcome write_publication(const QSqlDatabase &db, const QString &number, const QString &date_text, int count,
                          const ArticlesSeen &seen)
{
    // A date the user may not see stays as stored.
    return move_seen_article(
        db, MoveKind::Publish, seen, number, move_target(MoveKind::Publish),
        unmasked_values({{QStringLiteral("出刊时间"), dialect_of(db).bind_date(date_from_text(date_text))},
                         {QStringLiteral("样刊数量"), count}}));
}

StageResult run(const QSqlDatabase &db, const QStringList &numbers, const QString &date_text, int count,
                const QString &done_text, const ArticlesSeen &seen)
{
    const Outcome done = run_batch(db, numbers, [&](const QString &number) {
        const Outcome written = write_publication(db, number, date_text, count, seen);
        return written || numbers.size() == 1
                 ? written
                 : Outcome{false, number + QStringLiteral("：") + written.message, written.refusal};
    });
    StageResult r;
    r.ok = r.written = done.ok;
    r.refusal = done.refusal;
    r.message = done.ok ? done_text : review_texts::kSaveFailed + QLatin1Char('\n') + done.message;
    return r;
}

} // namespace

StageResult save_publication(const QSqlDatabase &db, const QString &number, const QString &date_text,
                             const QString &count_text, const ArticlesSeen &seen)
{
    StageResult r;
    r.refusal = true; // every early return below refuses the input
    if (!read_typed_date(date_text).ok) {
        r.message = typed_refusal_message(QStringLiteral("出刊时间"), TypedKind::Date);
        return r;
    }
    if (count_text.isEmpty()) {
        r.message = publication_texts::kNeedCount;
        return r;
    }
    const WholeNumberRead count = read_whole_number_box(count_text, QStringLiteral("样刊数量"));
    if (!count.ok || count.empty) {
        r.message = count.ok ? publication_texts::kNeedCount : count.message;
        return r;
    }
    if (count.value == 0) {
        r.message = publication_texts::kZeroCount;
        return r;
    }
    return run(db, {number}, date_text, int(count.value), publication_texts::kSaved, seen);
}

StageResult save_publication_batch(const QSqlDatabase &db, const QStringList &numbers, const QString &date_text,
                                   const QString &count_text, const ArticlesSeen &seen)
{
    StageResult r;
    r.refusal = true; // every early return below refuses the input
    if (!read_typed_date(date_text).ok) {
        r.message = typed_refusal_message(QStringLiteral("出刊时间"), TypedKind::Date);
        return r;
    }
    // An empty box stores 0 here; a text that is no count, or one beyond the
    // column, is refused rather than stored as 0.
    const WholeNumberRead count = read_whole_number_box(count_text, QStringLiteral("样刊数量"));
    if (!count.ok) {
        r.message = count.message;
        return r;
    }
    return run(db, numbers, date_text, int(count.value), publication_texts::kBatchSaved, seen);
}

FinishResult mark_articles_finished(const QSqlDatabase &db, const QStringList &numbers, const QString &tab_status)
{
    FinishResult r;
    // A manuscript mailed twice is ticked on two rows.
    QStringList once = numbers;
    once.removeDuplicates();
    // Only what the list's tab shows, as it asks (the table of moves), and
    // only with both money sides settled; the others stay as they are.
    QVariantList tab_params;
    const QString tab_test = status_condition(move_starts(MoveKind::Finish, tab_status), &tab_params);
    const QString sql = QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ? "
                                       "AND [财务收入状态] = ? AND [财务支出状态] = ? AND ")
                      + tab_test;
    const bool starts = move_starts_from(MoveKind::Finish, tab_status);
    const Outcome done = run_batch(db, starts ? once : QStringList{}, [&](const QString &number) {
        const QVariantList params =
            QVariantList{move_target(MoveKind::Finish), number, QStringLiteral("已清账"), QStringLiteral("已清账")}
            + tab_params;
        Sql q(db);
        if (!q.exec(sql, params))
            return Outcome::failure(q.error_text());
        r.marked += qMax(0, q.rows_affected());
        return Outcome::success();
    });
    r.ok = done.ok;
    r.message = done.message;
    if (!r.ok)
        r.marked = 0;
    return r;
}

} // namespace manudesk
