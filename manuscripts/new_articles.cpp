#include "manuscripts/new_articles.h"

#include "core/db.h"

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
    Transaction tx(db);
    if (!tx.started()) {
        r.message = new_articles_texts::kSaveFailed + QLatin1Char('\n') + user_error_text(db.lastError());
        return r;
    }
    int changed = 0;
    for (const QString &number : numbers) {
        Sql q(db);
        if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"), {status, number})) {
            r.message = new_articles_texts::kSaveFailed + QLatin1Char('\n') + q.error_text();
            return r;
        }
        changed += qMax(0, q.rows_affected());
    }
    QString error;
    if (!tx.commit(&error)) {
        r.message = new_articles_texts::kSaveFailed + QLatin1Char('\n') + error;
        return r;
    }
    r.ok = true;
    r.changed = changed;
    return r;
}

} // namespace manudesk
