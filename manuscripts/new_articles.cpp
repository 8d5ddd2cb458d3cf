/*
 * Moves new manuscripts to their next status in one batch that writes all or nothing. The status
 * is checked against the NextStage rule first; then each number passes an identity check and a
 * guarded move, both measured against `seen`, which the caller reads beforehand.
 */
#include "manuscripts/new_articles.h"

#include "engine/db.h"
#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"

namespace manudesk {

QString new_articles_texts::change_question(const QString &status)
{
    return QStringLiteral("确定要将当前稿件改变为【") + status + QStringLiteral("】么？");
}

const QStringList &next_stage_statuses()
{
    // NextStageDialog fills its combo box from this same list, so a status offered there is also
    // one accepted below.
    return move_rule(MoveKind::NextStage).to;
}

StageMove move_to_next_stage(const QSqlDatabase &db, const QStringList &numbers, const QString &status,
                             const ArticlesSeen &seen)
{
    StageMove r;
    if (!next_stage_statuses().contains(status)) {
        r.message = new_articles_texts::kSaveFailed;
        return r;
    }
    if (numbers.isEmpty()) {
        r.message = new_articles_texts::kChooseFirst;
        return r;
    }
    int changed = 0;
    const Outcome done = run_batch(db, numbers, [&](const QString &number) {
        // A manuscript deleted (or its number given to another) meanwhile is
        // left out; one moved on elsewhere stays where it is and stops the batch.
        const Outcome same = check_article_identity(db, number, seen.identities.value(number));
        // Success without counting: the number is skipped and the batch goes on. Of three numbers
        // with one deleted meanwhile, the result is ok with `changed` 2.
        if (same.is_refused())
            return Outcome::success();
        if (!same)
            return Outcome::failure(new_articles_texts::kSaveFailed);
        const Outcome moved = move_seen_article(db, MoveKind::NextStage, seen, number, status);
        if (!moved)
            return Outcome{false, number + QStringLiteral("：") + moved.message, moved.refusal};
        ++changed;
        return Outcome::success();
    });
    if (!done) {
        r.refusal = done.refusal;
        r.message = new_articles_texts::kSaveFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = true;
    r.changed = changed;
    return r;
}

} // namespace manudesk
