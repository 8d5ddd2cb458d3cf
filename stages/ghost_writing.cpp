/*
 * Arranges manuscripts for ghost-writing and registers their completion, keeping the manuscript
 * row, its task rows and its money in step. A window first reads identities, statuses and writers
 * into a snapshot (ArrangementSeen or ArticlesSeen); the save hands it back, and it is compared
 * with the database so that a change made elsewhere is refused instead of overwritten. Each
 * manuscript's steps run through run_batch, and an Outcome tells a refusal, which is a reason for
 * the user, from a technical failure. The single and batch calls share arrange_one and
 * write_completion, so both follow the same rules.
 */
#include "stages/ghost_writing.h"

#include "stages/publication.h"

#include "engine/columns.h"
#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"

namespace manudesk {

using namespace ghost_texts;

namespace {

// An invalid day is handed on as an empty QDateTime, so callers can pass a blank date without
// testing it first.
QVariant bind_day(const QSqlDatabase &db, const QDate &day)
{
    // Stored as the date of the date text, midnight.
    return dialect_of(db).bind_date(day.isValid() ? day.startOfDay() : QDateTime());
}

// The task row of one manuscript for one arrangement, with a fresh key.
RowWrite insert_task(const QSqlDatabase &db, const QString &article_number, const QString &title, const Arrangement &a)
{
    // Only the number before the bar goes into the task row, while the manuscript row keeps the
    // whole number|name entry.
    return insert_writer_task(db, writer_number_of_entry(a.writer_entry),
                              TaskValues{article_number, title, a.description, a.start, a.amount});
}

// The manuscript's ghost-writing columns; false when the row is missing.
Outcome update_arranged_article(const QSqlDatabase &db, const QString &article_number, const Arrangement &a)
{
    Sql q(db);
    // The amount is bound twice because a column on the right of SET still has its old value, so
    // the total cannot be built from 应交代写费 here. COALESCE counts a NULL page fee as zero: an
    // amount of 300 gives a total of 300 with no page fee and 800 with one of 500.
    if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET [代写稿人] = ?, [代写开始时间] = ?, [应交代写费] = ?, "
                               "[应交款合计] = ? + COALESCE([应交版面费], 0), [处理情况] = ? WHERE [文章编号] = ?"),
                {a.writer_entry, bind_day(db, a.start), a.amount, a.amount, kWriting, article_number}))
        return Outcome::failure(q.error_text());
    // An UPDATE that matches no row is not an SQL error, so the row count is the only sign that
    // the manuscript is gone.
    if (q.rows_affected() < 1)
        return Outcome::failure(QStringLiteral("稿件%1不存在！").arg(article_number));
    return Outcome::success();
}

// The arrangement as written for one manuscript. A user who may not see the
// amount has it priced here: a fee stored by an earlier arrangement stays,
// else the writer's category price × the quantity. A failed read or a
// refusal carries the text to show.
struct PricedArrangement : Outcome {
    // A copy of the given arrangement whose amount may have been replaced; use it only when the
    // Outcome part is ok.
    Arrangement a;
};
PricedArrangement arrangement_for(const QSqlDatabase &db, const QString &article_number, const Arrangement &given)
{
    PricedArrangement r;
    r.a = given;
    r.ok = true;
    // Without priced_by_logic the caller's amount stands, even zero, and nothing is read.
    if (!given.priced_by_logic)
        return r;
    const Fetched<Row> stored =
        read_row(db, QStringLiteral("文章信息表"), article_number,
                 {QStringLiteral("代写稿人"), QStringLiteral("应交代写费")}, QStringLiteral("文章编号"));
    if (!stored.ok()) {
        // Assigning through the base reference replaces only the Outcome part; r.a keeps the given
        // values.
        static_cast<Outcome &>(r) = Outcome::failure(kArticleUpdateFailed + QLatin1Char('\n') + stored.error);
        return r;
    }
    // The fee stays only for the writer it was stored for: another writer is
    // paid at his own category price.
    if (stored.has_value() && !stored->text(QStringLiteral("代写稿人")).isEmpty()
        && writer_number_of_entry(stored->text(QStringLiteral("代写稿人")))
               == writer_number_of_entry(given.writer_entry)) {
        // Only the numbers before the bar were compared, so a renamed writer keeps his fee: stored
        // W7|A with 200 and given W7|B stays at 200, while W8|C goes on to pricing. A NULL or zero
        // fee reads as 0, counts as not priced yet and also falls through.
        const double fee = stored->value(QStringLiteral("应交代写费")).toDouble();
        if (!money_is_zero(fee)) {
            r.a.amount = fee;
            return r;
        }
    }
    const TaskPrice price =
        price_writer_task(db, writer_number_of_entry(given.writer_entry), article_number, given.quantity);
    if (!price) {
        // A refusal keeps its own text and its flag, so the entry points can show it as a reason;
        // only a failure gets the update-failed prefix.
        static_cast<Outcome &>(r) = price.refusal
                                      ? Outcome::refused(price.message)
                                      : Outcome::failure(kArticleUpdateFailed + QLatin1Char('\n') + price.message);
        return r;
    }
    r.a.amount = price.amount;
    return r;
}

} // namespace

// Filters a stored date for use in a dialog. A value that cannot be read, or whose date text does
// not begin with 2, comes back as an invalid QDate. With a year-first text, 1899-12-30 is dropped
// and 2024-05-01 passes.
QDate stored_dialog_date(const QVariant &value)
{
    const QDateTime dt = read_date(value);
    if (!dt.isValid() || !format_date_text(dt, true).startsWith(QLatin1Char('2')))
        return {};
    return dt.date();
}

// Inserts no task. insert_writer_task obtains its own key when it inserts, so the number returned
// here may differ from the one finally stored.
Fetched<QString> next_task_number(const QSqlDatabase &db, const QString &writer_number, const QDate &today)
{
    const KeyResult r = next_key(db, key_formats::writer_task(writer_number), today);
    return r.ok ? Fetched<QString>::found(r.key) : Fetched<QString>::failed(r.message);
}

RowWrite insert_writer_task(const QSqlDatabase &db, const QString &writer_number, const TaskValues &task)
{
    // The writer number and the status are added here and not taken from the caller's TaskValues,
    // so a new task starts as kWriting. The returned key is what arrange_one later uses to tell
    // this task from older ones.
    RowValues values = to_values(task, task_record_columns());
    values << qMakePair(QStringLiteral("写手编号"), QVariant(writer_number))
           << qMakePair(QStringLiteral("任务状态"), QVariant(kWriting));
    return insert_row_with_new_key(db, QStringLiteral("代写任务明细表"), key_formats::writer_task(writer_number),
                                   values);
}

// Takes the text before the first bar and trims it: "W7 |A" gives W7. An entry without a bar is
// taken whole as the number, and an empty entry gives an empty number, which check_writer_entry
// refuses.
QString writer_number_of_entry(const QString &entry)
{
    return entry.section(QLatin1Char('|'), 0, 0).trimmed();
}

// Lists the writers as number|name, the form that is stored in 代写稿人 and that read_writers and
// check_writer_entry split again. An empty table gives a found, empty list, not a failure.
Fetched<QStringList> writer_entries(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [写手编号], [写手姓名] FROM [写手信息表] ORDER BY [写手编号]")))
        return Fetched<QStringList>::failed(q.error_text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return Fetched<QStringList>::found(out);
}

// An absent price becomes 0.0, so the result alone does not tell a writer without a price from one
// priced at zero.
double writer_unit_price(const QSqlDatabase &db, const QString &writer_number)
{
    return writer_category_price(db, writer_number).value_or(0.0);
}

Fetched<ArrangementStart> read_arrangement_start(const QSqlDatabase &db, const QString &article_number)
{
    ArrangementStart s;
    const Fetched<Row> row = read_row(db, QStringLiteral("文章信息表"), article_number,
                                      {QStringLiteral("文章标题"), QStringLiteral("代写稿人"),
                                       QStringLiteral("代写开始时间"), QStringLiteral("代写计价数量")},
                                      QStringLiteral("文章编号"));
    // A missing row is kept apart from a failed read. A missing result still passes ok(), so
    // callers that test only ok() go on with empty defaults through value_or.
    if (!row.has_value())
        return row.ok() ? Fetched<ArrangementStart>::missing() : Fetched<ArrangementStart>::failed(row.error);
    s.title = row->text(QStringLiteral("文章标题"));
    s.writer_entry = row->text(QStringLiteral("代写稿人"));
    s.start = stored_dialog_date(row->value(QStringLiteral("代写开始时间")));
    s.quantity = row->value(QStringLiteral("代写计价数量")).toDouble();
    return Fetched<ArrangementStart>::found(s);
}

namespace {
// The manuscript's tasks other than the one just made.
Outcome drop_other_tasks(const QSqlDatabase &db, const QString &article_number, const QString &kept)
{
    // Must run after the new task is inserted, because kept is that task's key. Finding nothing to
    // delete counts as success.
    Sql q(db);
    if (!q.exec(QStringLiteral("DELETE FROM [代写任务明细表] WHERE [文章编号] = ? AND [任务编号] <> ?"),
                {article_number, kept}))
        return Outcome::failure(q.error_text());
    return Outcome::success();
}
} // namespace

// Brings the snapshot up to date after this window's own save; otherwise its next save would take
// its own arrangement for one made elsewhere. Numbers without a recorded identity are skipped, as
// read_arrangement_seen does.
void ArrangementSeen::arranged(const QStringList &numbers, const QString &writer_entry)
{
    articles.moved(numbers, move_target(MoveKind::Arrange));
    for (const QString &n : numbers)
        if (articles.identities.contains(n))
            writers.insert(n, writer_entry);
}

ArrangementSeen read_arrangement_seen(const QSqlDatabase &db, const QStringList &article_numbers)
{
    ArrangementSeen out;
    out.articles = read_articles_seen(db, article_numbers);
    for (const QString &n : article_numbers) {
        // Repeated numbers are read once, and a number without an identity gets no writer entry,
        // so the later writer comparison does not apply to it.
        if (!out.articles.identities.contains(n) || out.writers.contains(n))
            continue;
        const QString writer =
            query_scalar(db, QStringLiteral("SELECT [代写稿人] FROM [文章信息表] WHERE [文章编号] = ?"), {n})
                .toString();
        // An empty writer is recorded too. It means "read as not arranged", which lets a later
        // arrangement by someone else show up as a difference.
        out.writers.insert(n, writer);
        // The stored entry keeps the name of its arrangement; the roster's
        // name now is what this window reads of that writer.
        const QString number = writer_number_of_entry(writer);
        // Several manuscripts can share one writer, so each name is read only until it is known.
        if (number.isEmpty() || out.writer_names.contains(number))
            continue;
        // A name that cannot be read is left out without an error; check_writer_entry then falls
        // back to the name in the entry itself.
        if (const Fetched<QString> name = read_writer_name(db, number); name.has_value())
            out.writer_names.insert(number, *name);
    }
    return out;
}

// Takes the names from entries such as W7|A, recording A under W7 and replacing a name recorded
// earlier. An entry without a bar carries no name; storing it would blank a name already known.
void ArrangementSeen::read_writers(const QStringList &entries)
{
    for (const QString &e : entries)
        if (e.contains(QLatin1Char('|')))
            writer_names.insert(writer_number_of_entry(e), e.section(QLatin1Char('|'), 1).trimmed());
}

// Missing means there is no such writer; a found but empty string means the writer exists without
// a name.
Fetched<QString> read_writer_name(const QSqlDatabase &db, const QString &writer_number)
{
    const Fetched<Row> row = read_row(db, QStringLiteral("写手信息表"), writer_number, {QStringLiteral("写手姓名")},
                                      QStringLiteral("写手编号"));
    if (!row.has_value())
        return row.ok() ? Fetched<QString>::missing() : Fetched<QString>::failed(row.error);
    return Fetched<QString>::found(row->text(QStringLiteral("写手姓名")));
}

// Compares the stored writers with the snapshot and stops at the first difference; an empty
// snapshot gives false. It only reads, so a change can still come between this call and the save,
// which is why move_to_writing compares again.
bool arranged_elsewhere(const QSqlDatabase &db, const ArrangementSeen &seen)
{
    for (auto it = seen.writers.cbegin(); it != seen.writers.cend(); ++it) {
        const QString now =
            query_scalar(db, QStringLiteral("SELECT [代写稿人] FROM [文章信息表] WHERE [文章编号] = ?"), {it.key()})
                .toString();
        if (now != *it)
            return true;
    }
    return false;
}

QString arranged_elsewhere_text(const QString &stored_writer)
{
    // The entry goes through masked_text because the message would otherwise reveal a writer to a
    // user for whom that column is hidden.
    return QStringLiteral("该文稿已在别处（其他用户或其他窗口）安排给【%1】代写，未保存。")
        .arg(masked_text(QStringLiteral("代写稿人"), stored_writer));
}

Outcome check_writer_entry(const QSqlDatabase &db, const QString &writer_entry, const QString &seen_name)
{
    const QString number = writer_number_of_entry(writer_entry);
    // An empty number and a number without a row are refused with the same text: either way there
    // is no writer to give the task to.
    const QString gone = stored_texts::record_gone(QStringLiteral("写手"));
    if (number.isEmpty())
        return Outcome::refused(gone);
    const Fetched<Row> row =
        read_row(db, QStringLiteral("写手信息表"), number, {QStringLiteral("写手姓名")}, QStringLiteral("写手编号"));
    if (!row.ok())
        return Outcome::failure(row.error);
    if (!row.has_value())
        return Outcome::refused(gone);
    // The table has no identity: a changed name may be another writer given
    // the number, so it refuses, naming the stored name.
    const QString stored = row->text(QStringLiteral("写手姓名"));
    // The expected name comes from the snapshot, then from the entry, and failing both from the
    // table itself, which makes the comparison pass. Take an old entry W7|A whose writer was B in
    // the table when the window read it: B is compared with B and accepted, where the entry's A
    // would have been refused.
    const QString read = !seen_name.isEmpty()                    ? seen_name
                       : writer_entry.contains(QLatin1Char('|')) ? writer_entry.section(QLatin1Char('|'), 1).trimmed()
                                                                 : stored;
    if (stored != read)
        return Outcome::refused(conflict_message({EditConflict{QStringLiteral("写手姓名"), stored}}));
    return Outcome::success();
}

Fetched<bool> move_to_writing(const QSqlDatabase &db, const QString &number, const ArrangementSeen &seen, MoveKind kind,
                              Outcome *refusal)
{
    *refusal = Outcome::success();
    // Identity is checked first, since comparing writers or statuses means nothing if the number
    // now belongs to another manuscript. The result has to be read in order: a failed Fetched is a
    // technical error, then *refusal decides, and only when that is ok does the bool count.
    if (const Outcome same = check_article_identity(db, number, seen.articles.identities.value(number)); !same) {
        *refusal = same;
        return Fetched<bool>::found(false);
    }
    const Fetched<ArrangementStart> stored = read_arrangement_start(db, number);
    if (!stored.ok())
        return Fetched<bool>::failed(stored.error);
    // A number absent from seen.writers skips the comparison below, while one read as not arranged
    // is present with an empty entry and is compared. If the writer has since been removed there
    // is no one to name, so the refusal speaks of a changed status.
    const QString writer = stored.value_or({}).writer_entry;
    // Another window arranged it since this one read it: never replaced.
    if (const auto it = seen.writers.constFind(number); it != seen.writers.cend() && *it != writer) {
        *refusal = Outcome::refused(writer.isEmpty() ? stored_texts::kStatusChanged : arranged_elsewhere_text(writer));
        return Fetched<bool>::found(false);
    }
    if (const Outcome moved = move_seen_article(db, kind, seen.articles, number, move_target(kind)); !moved) {
        *refusal = moved;
        return Fetched<bool>::found(false);
    }
    // Based on the writer read before the move: true means the manuscript had been arranged
    // already and may have earlier tasks to remove.
    return Fetched<bool>::found(!writer.isEmpty());
}

namespace {

// One manuscript's arrangement inside the caller's transaction: the checks,
// its task, a re-arranged manuscript's other tasks removed, its columns and money.
Outcome arrange_one(const QSqlDatabase &db, const QString &number, const QString &title, const Arrangement &given,
                    const ArrangementSeen &seen, QString *task_number)
{
    // The order of the steps matters. Pricing reads the stored fee before update_arranged_article
    // overwrites it, the new task must exist before the others are dropped, and the money is
    // settled once the new fee is in place. The first unsuccessful step ends the work on this
    // manuscript.
    Outcome refusal;
    const Fetched<bool> arranged_before = move_to_writing(db, number, seen, MoveKind::Arrange, &refusal);
    if (!arranged_before.ok())
        return Outcome::failure(arranged_before.error);
    if (!refusal)
        return refusal;
    // A fee the user may not see is priced by the logic (or kept as stored).
    const PricedArrangement arranged = arrangement_for(db, number, given);
    // Only the Outcome part is returned, so the message and the refusal flag survive.
    if (!arranged)
        return arranged;
    // From here on the priced copy is used, not given, whose amount may be out of date.
    const Arrangement &a = arranged.a;
    if (const Outcome writer =
            check_writer_entry(db, a.writer_entry, seen.writer_names.value(writer_number_of_entry(a.writer_entry)));
        !writer)
        return writer;
    const RowWrite key = insert_task(db, number, title, a);
    if (!key.ok)
        return Outcome::failure(kTaskInsertFailed + QLatin1Char('\n') + key.message);
    // A manuscript arranged again gets the new writer's task only: the
    // earlier task would still count as owed.
    if (*arranged_before) {
        // The new key is the one task spared, so this also removes earlier tasks of the same
        // writer.
        if (const Outcome dropped = drop_other_tasks(db, number, key.key); !dropped)
            return dropped;
    }
    if (const Outcome updated = update_arranged_article(db, number, a); !updated)
        return updated;
    if (const Outcome settled = settle_article_money(db, number); !settled)
        return settled;
    *task_number = key.key;
    return Outcome::success();
}

} // namespace

StageResult arrange_article(const QSqlDatabase &db, const QString &article_number, const QString &title,
                            const Arrangement &given, const ArrangementSeen &seen)
{
    StageResult r;
    QString task;
    // A batch of one sends the single manuscript through the same run_batch path as a list.
    const Outcome done = run_batch(db, {article_number}, [&](const QString &number) {
        return arrange_one(db, number, title, given, seen, &task);
    });
    if (!done) {
        r.refusal = done.refusal;
        r.message = done.refusal ? done.message : kArticleUpdateFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = r.written = true;
    // The task number is reported only after the whole batch has succeeded.
    r.keys << task;
    return r;
}

StageResult arrange_articles(const QSqlDatabase &db, const QStringList &article_numbers, const Arrangement &a,
                             const ArrangementSeen &seen)
{
    StageResult r;
    const Outcome done = run_batch(db, article_numbers, [&](const QString &number) {
        // One Arrangement serves the whole list, so the title has to be read for each manuscript.
        // A missing row gives an empty title here and is left to the checks in arrange_one. With
        // priced_by_logic each manuscript is also priced separately.
        const Fetched<ArrangementStart> read = read_arrangement_start(db, number);
        if (!read.ok())
            return Outcome::failure(read.error);
        QString task;
        const Outcome one = arrange_one(db, number, read.value_or({}).title, a, seen, &task);
        // The number is put before the message so the user can see which manuscript stopped the
        // batch; the refusal flag is passed on unchanged.
        if (!one)
            return Outcome{false, number + QStringLiteral("：") + one.message, one.refusal};
        r.keys << task;
        return one;
    });
    if (!done) {
        r.refusal = done.refusal;
        r.message = kBatchArrangeFailed + QLatin1Char('\n') + done.message;
        // If the third of five manuscripts is refused, two keys have been collected by then; an
        // unsuccessful batch reports none of them.
        r.keys.clear();
        return r;
    }
    r.ok = r.written = true;
    r.message = kBatchArranged;
    return r;
}

Fetched<CompletionStart> read_completion_start(const QSqlDatabase &db, const QString &article_number)
{
    CompletionStart s;
    const Fetched<Row> row =
        read_row(db, QStringLiteral("文章信息表"), article_number,
                 {QStringLiteral("文章标题"), QStringLiteral("作者姓名"), QStringLiteral("代写稿人"),
                  QStringLiteral("代写开始时间"), QStringLiteral("代写完成时间"), QStringLiteral("代写稿交作者时间")},
                 QStringLiteral("文章编号"));
    if (!row.has_value())
        return row.ok() ? Fetched<CompletionStart>::missing() : Fetched<CompletionStart>::failed(row.error);
    s.title = row->text(QStringLiteral("文章标题"));
    s.author = row->text(QStringLiteral("作者姓名"));
    s.writer_entry = row->text(QStringLiteral("代写稿人"));
    // Each of these dates may be invalid, which stands for an absent or unusable stored value and
    // not for a failed read.
    s.start = stored_dialog_date(row->value(QStringLiteral("代写开始时间")));
    s.completed = stored_dialog_date(row->value(QStringLiteral("代写完成时间")));
    s.handed_over = stored_dialog_date(row->value(QStringLiteral("代写稿交作者时间")));
    return Fetched<CompletionStart>::found(s);
}

namespace {

// One manuscript's completion: its dates (and `status` when set) only while
// it is the manuscript the dialog read, in the status it read; then its tasks.
// Runs inside the caller's transaction.
Outcome write_completion(const QSqlDatabase &db, const QString &number, const QDate &completed,
                         const QDate &handed_over, const QString &status, const ArticlesSeen &seen)
{
    // A hidden date left blank stays as stored, on the tasks as well.
    const RowValues sets = unmasked_values({{QStringLiteral("代写完成时间"), bind_day(db, completed)},
                                            {QStringLiteral("代写稿交作者时间"), bind_day(db, handed_over)}});
    // A blank date means "clear it" only to a user who can see the column. A valid date is
    // therefore written in either case, a blank one only when the column is not masked, and
    // otherwise 完成时间 is left out of the task update.
    const bool task_dates = completed.isValid() || !is_column_masked(QStringLiteral("代写完成时间"));
    // The manuscript goes first, so a refusal returns before its tasks are touched. An empty
    // status is allowed and comes from complete_articles when neither mark is set.
    if (const Outcome moved = move_seen_article(db, MoveKind::Complete, seen, number, status, sets); !moved)
        return moved;
    QString error;
    // The condition names only the manuscript, so all its tasks become written together. The row
    // count is not checked: a manuscript without tasks can still be completed.
    const bool ran =
        task_dates ? exec_sql(
            db, QStringLiteral("UPDATE [代写任务明细表] SET [完成时间] = ?, [任务状态] = ? WHERE [文章编号] = ?"),
            {bind_day(db, completed), kWritten, number}, &error)
                   : exec_sql(db, QStringLiteral("UPDATE [代写任务明细表] SET [任务状态] = ? WHERE [文章编号] = ?"),
                              {kWritten, number}, &error);
    if (!ran)
        return Outcome::failure(kTaskCompleteFailed + QLatin1Char('\n') + error);
    return Outcome::success();
}

} // namespace

StageResult complete_article(const QSqlDatabase &db, const QString &article_number, const QDate &completed,
                             const QDate &handed_over, const ArticlesSeen &seen)
{
    StageResult r;
    const Outcome done = run_batch(db, {article_number}, [&](const QString &number) {
        return write_completion(db, number, completed, handed_over, move_target(MoveKind::Complete), seen);
    });
    if (!done) {
        // A refusal says why, not that an update failed.
        r.refusal = done.refusal;
        // The fallback for an empty message makes sure that an unsuccessful result carries some
        // text to show.
        r.message = done.message.isEmpty() ? kArticleCompleteFailed
                  : done.refusal           ? done.message
                                           : kArticleCompleteFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = r.written = true;
    return r;
}

// Text for a successful save in which only the task changed. An empty status is shown as 无状态 so
// that the brackets are not left blank.
QString ghost_texts::task_completed_article_kept(const QString &status)
{
    return QStringLiteral("代写任务已登记完成。稿件当前为【%1】，稿件信息未改动。")
        .arg(status.isEmpty() ? QStringLiteral("无状态") : status);
}

namespace {
// The completion date on one task: a hidden date left blank stays as stored,
// a typed one is stored whatever the manuscript does.
Outcome write_task_completion(const QSqlDatabase &db, const QString &number, const QString &task_number,
                              const QDate &completed)
{
    const bool task_dates = completed.isValid() || !is_column_masked(QStringLiteral("代写完成时间"));
    QString error;
    // Both numbers are in the condition, so a task number paired with another manuscript changes
    // nothing. Unlike write_completion, this leaves the manuscript's other tasks as they are.
    const bool ran = task_dates
                       ? exec_sql(db,
                                  QStringLiteral("UPDATE [代写任务明细表] SET [完成时间] = ?, [任务状态] = ? "
                                                 "WHERE [任务编号] = ? AND [文章编号] = ?"),
                                  {bind_day(db, completed), kWritten, task_number, number}, &error)
                       : exec_sql(db,
                                  QStringLiteral("UPDATE [代写任务明细表] SET [任务状态] = ? WHERE [任务编号] = ? AND "
                                                 "[文章编号] = ?"),
                                  {kWritten, task_number, number}, &error);
    return ran ? Outcome::success() : Outcome::failure(kTaskCompleteFailed + QLatin1Char('\n') + error);
}
} // namespace

StageResult complete_writer_task(const QSqlDatabase &db, const QString &article_number, const QString &task_number,
                                 const QDate &completed, const QDate &handed_over, const ArticlesSeen &seen)
{
    // The task is this window's subject; its manuscript is judged by what it
    // holds at the save, so a move made elsewhere before or while the dialog
    // was open ends the same way: still where a completion starts, it is
    // completed; moved on, the task alone is.
    StageResult r;
    // Both variables are set inside the batch and read after it succeeds, to decide whether the
    // user must be told that the manuscript was left alone.
    QString kept_status;
    bool article_moved = false;
    const Outcome done = run_batch(db, {article_number}, [&](const QString &number) {
        // Identity is still judged by the snapshot; only the status is read afresh, because a
        // changed status is acceptable here and a different manuscript is not.
        if (const Outcome same = check_article_identity(db, number, seen.identities.value(number)); !same)
            return same;
        const Fetched<Row> now = read_row(db, QStringLiteral("文章信息表"), number, {QStringLiteral("处理情况")},
                                          QStringLiteral("文章编号"));
        if (!now.ok())
            return Outcome::failure(now.error);
        const QString status = now.value_or(Row()).text(QStringLiteral("处理情况"));
        if (move_starts_from(MoveKind::Complete, status)) {
            // The checks in write_completion work from a snapshot, so they get a copy holding the
            // status just read; with the old one, a move made elsewhere would refuse the save. The
            // caller's own snapshot stays unchanged.
            ArticlesSeen as_stored = seen;
            as_stored.left.remove(number);
            as_stored.statuses.insert(number, status);
            article_moved = true;
            // On this path all tasks of the manuscript are completed, not only task_number.
            return write_completion(db, number, completed, handed_over, move_target(MoveKind::Complete), as_stored);
        }
        kept_status = status;
        return write_task_completion(db, number, task_number, completed);
    });
    if (!done) {
        r.refusal = done.refusal;
        r.message = done.message.isEmpty() ? kArticleCompleteFailed
                  : done.refusal           ? done.message
                                           : kArticleCompleteFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = r.written = true;
    // The message accompanies a success. It stays empty when the manuscript was completed along
    // with its task.
    if (!article_moved)
        r.message = task_completed_article_kept(kept_status);
    return r;
}

StageResult complete_articles(const QSqlDatabase &db, const QStringList &article_numbers, const QDate &completed,
                              const QDate &handed_over, bool mark_written, bool mark_finished, const ArticlesSeen &seen)
{
    StageResult r;
    // The completion's row: written, or finished straight away (which wins), or kept.
    const QStringList &to = move_rule(MoveKind::Complete).to;
    // With both marks set the second assignment replaces the first, and with neither the status
    // stays empty, so only dates and tasks are written. QStringList::value gives an empty string
    // for an index beyond the list instead of asserting.
    QString status;
    if (mark_written)
        status = to.value(0);
    if (mark_finished)
        status = to.value(1);
    const Outcome done = run_batch(db, article_numbers, [&](const QString &number) {
        // A manuscript deleted (or its number given to another) meanwhile is
        // left out; one moved on elsewhere stops the batch, naming it.
        const Outcome same = check_article_identity(db, number, seen.identities.value(number));
        // Returning success lets the batch go on without writing this manuscript: of five numbers
        // with one deleted meanwhile, four are completed and the result is still ok. A check that
        // fails technically ends the batch instead.
        if (same.is_refused())
            return Outcome::success();
        if (!same)
            return same;
        const Outcome written = write_completion(db, number, completed, handed_over, status, seen);
        if (!written)
            return Outcome{false, number + QStringLiteral("：") + written.message, written.refusal};
        return written;
    });
    if (!done) {
        r.refusal = done.refusal;
        // The general prefix is kept for refusals too, unlike in complete_article, because the
        // text after it concerns one manuscript of the list.
        r.message =
            done.message.isEmpty() ? kBatchCompleteFailed : kBatchCompleteFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = r.written = true;
    r.message = kBatchCompleted;
    return r;
}

FinishResult mark_finished_ghost_articles(const QSqlDatabase &db, const QStringList &article_numbers)
{
    // The list's 写就稿件 tab, which shows only "代写" manuscripts.
    return mark_articles_finished(db, article_numbers, article_status::kWritten);
}

// Builds the text from two reads, the manuscript and one of its tasks. Finding no row in either is
// not a failure: the labels remain and their values stay empty.
Fetched<QString> ghost_writing_info(const QSqlDatabase &db, const QString &article_number)
{
    Sql a(db);
    if (!a.exec(QStringLiteral("SELECT [文章标题], [代写稿人] FROM [文章信息表] WHERE [文章编号] = ?"),
                {article_number}))
        return Fetched<QString>::failed(a.error_text());
    QString title, writer_entry;
    if (a.next()) {
        title = a.value(0).toString();
        writer_entry = a.value(1).toString();
    }
    // Ends the first statement before another one runs on the same connection; its values have
    // already been copied out.
    a.finish();
    // The current writer's newest task; a manuscript arranged again in a batch
    // keeps older tasks beside it.
    const QString writer = writer_number_of_entry(writer_entry);
    Sql t(db);
    // The CASE puts the current writer's tasks ahead of the rest, and the descending number then
    // puts the newest first, so the first row is enough. With task A1 of the current writer and B2
    // and B3 of another, A1 is used; without A1 it would be B3.
    if (!t.exec(QStringLiteral("SELECT [任务金额], [开始时间], [任务说明] FROM [代写任务明细表] WHERE [文章编号] = ? "
                               "ORDER BY CASE WHEN [写手编号] = ? THEN 0 ELSE 1 END, [任务编号] DESC"),
                {article_number, writer}))
        return Fetched<QString>::failed(t.error_text());
    QString amount, start, description;
    if (t.next()) {
        amount = money_text(t.value(0).toDouble());
        start = format_date_text(read_date(t.value(1)), true);
        description = t.value(2).toString();
    }
    // A copied text masks what the user may not see (the fee is a payable).
    const QStringList lines{
        QStringLiteral("任务编号：") + article_number,
        QStringLiteral("文章标题：") + masked_text(QStringLiteral("文章标题"), title),
        QStringLiteral("代写要求：") + description,
        QStringLiteral("送写时间：") + masked_text(QStringLiteral("代写开始时间"), start),
        QStringLiteral("任务总金额：") + masked_text(QStringLiteral("任务金额"), amount),
        QStringLiteral("代写人：") + masked_text(QStringLiteral("代写稿人"), writer_entry),
    };
    return Fetched<QString>::found(lines.join(QStringLiteral("\r\n")));
}

} // namespace manudesk
