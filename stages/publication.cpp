#include "stages/publication.h"

#include "stages/review_fields.h"

#include "core/db.h"
#include "core/rights.h"
#include "core/rows.h"
#include "core/stored_state.h"
#include "core/typed_values.h"

namespace manudesk {

namespace {

const QString kToMail = QStringLiteral("待寄刊稿件");

Outcome write_publication(const QSqlDatabase &db, const QString &number, const QString &date_text, int count,
                          const ArticlesSeen &seen)
{
    // Only a manuscript still waiting for its issue (the window's only tab),
    // as the dialog read it.
    // A date the user may not see stays as stored.
    const RowValues sets =
        unmasked_values({{QStringLiteral("出刊时间"), dialect_of(db).bind_date(date_from_text(date_text))},
                         {QStringLiteral("样刊数量"), count},
                         {QStringLiteral("处理情况"), kToMail}});
    return move_seen_article(db, seen, number, {QStringLiteral("待出刊稿件")}, sets);
}

StageResult run(const QSqlDatabase &db, const QStringList &numbers, const QString &date_text, int count,
                const QString &done_text, const ArticlesSeen &seen)
{
    const Outcome done = run_batch(db, numbers, [&](const QString &number) {
        const Outcome written = write_publication(db, number, date_text, count, seen);
        return written || numbers.size() == 1 ? written
                                              : Outcome::failure(number + QStringLiteral("：") + written.message);
    });
    StageResult r;
    r.ok = r.written = done.ok;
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

FinishResult mark_articles_finished(const QSqlDatabase &db, const QStringList &numbers, const QString &cooperation)
{
    FinishResult r;
    // A manuscript mailed twice is ticked on two rows.
    QStringList once = numbers;
    once.removeDuplicates();
    QString sql = QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ? "
                                 "AND [财务收入状态] = ? AND [财务支出状态] = ?");
    if (!cooperation.isEmpty())
        sql += QStringLiteral(" AND [合作类型] = ?");
    const Outcome done = run_batch(db, once, [&](const QString &number) {
        QVariantList params{QStringLiteral("已完结稿件"), number, QStringLiteral("已清账"), QStringLiteral("已清账")};
        if (!cooperation.isEmpty())
            params << cooperation;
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
