#include "manuscripts/new_articles.h"

#include "core/db.h"
#include "core/rows.h"

namespace manudesk {

QString new_articles_texts::change_question(const QString &status)
{
    return QStringLiteral("确定要将当前稿件改变为【") + status + QStringLiteral("】么？");
}

const QStringList &next_stage_statuses()
{
    static const QStringList statuses = {new_articles_texts::kToWrite, new_articles_texts::kToReview};
    return statuses;
}

StageMove move_to_next_stage(const QSqlDatabase &db, const QStringList &numbers, const QString &status)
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
        Sql q(db);
        if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"), {status, number}))
            return Outcome::failure(q.error_text());
        changed += qMax(0, q.rows_affected());
        return Outcome::success();
    });
    if (!done) {
        r.message = new_articles_texts::kSaveFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = true;
    r.changed = changed;
    return r;
}

} // namespace manudesk
