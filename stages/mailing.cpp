/*
 * Reads and writes the rows of 寄刊登记表 and moves a manuscript to its mailed status together with a
 * new or changed mailing. Input arrives as the texts of MailingFields, is checked, turned into a
 * date and a count, and written inside run_batch, whose step for a manuscript stores the mailing
 * first and then calls set_mailed, so that both stand or fall together. Single and batch adding
 * share add_mailing_row, while a change goes through an EditModel the caller has loaded. Column
 * masking affects checks and writes alike: an empty receiver box hidden from the user is no input
 * error, and its value comes from stored data.
 */
#include "stages/mailing.h"

#include "stages/publication.h"
#include "stages/review_fields.h"

#include "engine/columns.h"
#include "engine/db.h"
#include "engine/grid_rows.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

namespace manudesk {

namespace {

// Meant for writes that went wrong: the general text comes first and the error, if there is one,
// on a second line. Refusals bypass it and keep their own message.
QString failed(const QString &error)
{
    return error.isEmpty() ? review_texts::kSaveFailed : review_texts::kSaveFailed + QLatin1Char('\n') + error;
}

// Runs after the mailing row is written, within the same run_batch step, so a refusal here also
// undoes the mailing.
Outcome set_mailed(const QSqlDatabase &db, const QString &article_number, const ArticlesSeen &seen)
{
    // A manuscript of the publication list's tabs with a mailing is mailed;
    // but not one moved (or deleted) elsewhere since the dialog read it.
    return move_seen_article(db, MoveKind::Mail, seen, article_number, move_target(MoveKind::Mail));
}

// A NULL count gives an empty box and not "0", which keeps an unset count apart from a stored
// zero; a stored 3 gives "3".
QString stored_count_text(const QVariant &stored)
{
    return stored.isNull() || !stored.isValid() ? QString() : QString::number(stored.toLongLong());
}

const QString kMailNumber = QStringLiteral("寄刊编号");
const QString kSent = QStringLiteral("寄刊时间");
const QString kCount = QStringLiteral("寄刊数量");

// A receiver box of a user who may not see the receiver shows nothing
// stored: left empty, a new mailing takes the manuscript's receiver and a
// changed one keeps its own.
bool receiver_kept(const QString &column, const QString &text)
{
    return text.isEmpty() && is_column_masked(column);
}

// An empty receiver box the user could have filled in.
bool receiver_missing(const QString &column, const QString &text)
{
    return text.isEmpty() && !is_column_masked(column);
}

// The boxes show the date and the count as text; they are stored typed.
RowValues mailing_values(const MailingFields &f, int count)
{
    RowValues values;
    // A kept receiver box is left out of the values altogether. Passing its empty text on would
    // overwrite the stored receiver when a mailing is changed.
    for (const auto &v : to_values(f, mailing_record_columns(), {kMailNumber}))
        if (!receiver_kept(v.first, v.second.toString()))
            values << v;
    // The count comes from the parameter and not from `f.count_text`, so the caller has to parse
    // it. The date is converted here and must have passed read_typed_date before.
    values << qMakePair(kSent, QVariant(date_from_text(f.date_text))) << qMakePair(kCount, QVariant(count));
    return values;
}

// A new mailing's receiver boxes left empty by a user who may not see them:
// the manuscript's own receiver, read here and never shown.
Fetched<MailingFields> with_stored_receiver(const QSqlDatabase &db, const QString &article_number, MailingFields f)
{
    // The pointers lead into `f`, which is this function's own copy. The caller's fields therefore
    // stay as typed, and in a batch each manuscript starts again from empty boxes instead of
    // inheriting the receiver of the one before.
    const QList<QPair<QString *, QString>> boxes = {{&f.receiver, QStringLiteral("收件人")},
                                                    {&f.address, QStringLiteral("收件地址")},
                                                    {&f.phone, QStringLiteral("收件电话")}};
    bool any = false;
    for (const auto &b : boxes)
        any = any || receiver_kept(b.second, *b.first);
    if (!any)
        return Fetched<MailingFields>::found(f);
    const Fetched<Row> row = read_row(
        db, QStringLiteral("文章信息表"), article_number,
        {QStringLiteral("收刊人"), QStringLiteral("寄刊地址"), QStringLiteral("联系电话")}, QStringLiteral("文章编号"));
    if (!row.ok())
        return Fetched<MailingFields>::failed(row.error);
    // The order must match `boxes`, because the two lists are paired by index: 0 is 收刊人 for 收件人, 1
    // is 寄刊地址 for 收件地址, 2 is 联系电话 for 收件电话. An unknown manuscript gives empty texts here and is
    // left for set_mailed to refuse.
    const QStringList stored = {row.has_value() ? row->text(QStringLiteral("收刊人")) : QString(),
                                row.has_value() ? row->text(QStringLiteral("寄刊地址")) : QString(),
                                row.has_value() ? row->text(QStringLiteral("联系电话")) : QString()};
    // The test is repeated for each box so that only the hidden, empty ones are filled. If just
    // the address is such a box, a typed receiver and phone stay untouched.
    for (int i = 0; i < boxes.size(); ++i)
        if (receiver_kept(boxes.at(i).second, *boxes.at(i).first))
            *boxes.at(i).first = stored.at(i);
    return Fetched<MailingFields>::found(f);
}

// Inserts one mailing under a fresh number of its manuscript and marks the
// manuscript mailed; the write's key is the number used.
RowWrite add_mailing_row(const QSqlDatabase &db, const QString &article_number, const MailingFields &given, int count,
                         const ArticlesSeen &seen)
{
    const Fetched<MailingFields> f = with_stored_receiver(db, article_number, given);
    // No value can only mean a failed read here, since with_stored_receiver returns either found
    // or failed.
    if (!f.has_value()) {
        RowWrite failed_read;
        failed_read.message = f.error;
        return failed_read;
    }
    RowWrite w =
        insert_row_with_new_key(db, QStringLiteral("寄刊登记表"), key_formats::mailing(article_number),
                                RowValues{{QStringLiteral("文章编号"), article_number}} + mailing_values(*f, count));
    if (w.ok) {
        // When the move fails, the row has already been inserted, so the write is turned into a
        // failure and the caller must roll it back. This is why the function is to be called only
        // inside run_batch.
        if (const Outcome mailed = set_mailed(db, article_number, seen); !mailed) {
            w.ok = false;
            w.message = mailed.message;
            w.refusal = mailed.refusal;
        }
    }
    return w;
}

} // namespace

// The one mapping between columns and boxes, used to read a mailing, to build the values written
// and to list the columns of the edit model. A column added here takes part in all three.
const Columns<MailingFields> &mailing_record_columns()
{
    static const Columns<MailingFields> c = {
        {kMailNumber, &MailingFields::number},
        {kSent, &MailingFields::date_text, stored_day_text},
        {QStringLiteral("寄刊人"), &MailingFields::sender},
        {QStringLiteral("邮递单位"), &MailingFields::courier},
        {QStringLiteral("邮件编号"), &MailingFields::waybill},
        {kCount, &MailingFields::count_text, stored_count_text},
        {QStringLiteral("附寄内容"), &MailingFields::enclosed},
        {QStringLiteral("收件人"), &MailingFields::receiver},
        {QStringLiteral("收件地址"), &MailingFields::address},
        {QStringLiteral("收件电话"), &MailingFields::phone},
        {QStringLiteral("备注"), &MailingFields::remark},
    };
    return c;
}

// Computes a number without reserving it. add_mailing_row takes its own at the insert, so the
// number finally stored can differ from the one returned here.
KeyResult next_mail_number(const QSqlDatabase &db, const QString &article_number)
{
    return next_key(db, key_formats::mailing(article_number));
}

Fetched<ArticleReceiver> load_article_receiver(const QSqlDatabase &db, const QString &article_number)
{
    ArticleReceiver r;
    const Fetched<Row> row = read_row(
        db, QStringLiteral("文章信息表"), article_number,
        {QStringLiteral("文章标题"), QStringLiteral("收刊人"), QStringLiteral("寄刊地址"), QStringLiteral("联系电话")},
        QStringLiteral("文章编号"));
    // Having no value covers two cases that callers must be able to tell apart: a read that worked
    // but found no such manuscript, and a read that failed.
    if (!row.has_value())
        return row.ok() ? Fetched<ArticleReceiver>::missing() : Fetched<ArticleReceiver>::failed(row.error);
    // The title is shown, the rest prefills boxes: a hidden column shows
    // "***" or leaves its box empty.
    r.title = masked_text(QStringLiteral("文章标题"), row->text(QStringLiteral("文章标题")));
    // The empty box left by a hidden column is what receiver_kept recognises at saving. A
    // placeholder such as "***" in the box would be taken for typed text and stored.
    r.receiver = prefill_text(QStringLiteral("收刊人"), row->text(QStringLiteral("收刊人")));
    r.address = prefill_text(QStringLiteral("寄刊地址"), row->text(QStringLiteral("寄刊地址")));
    r.phone = prefill_text(QStringLiteral("联系电话"), row->text(QStringLiteral("联系电话")));
    return Fetched<ArticleReceiver>::found(r);
}

Outcome load_mailing_history(const QSqlDatabase &db, const QString &article_number, GridRows *model)
{
    Sql q(db);
    // 序号 is counted along 寄刊ID while the rows are sorted by 寄刊编号, so it rises down the grid only
    // as long as both orders agree. 行标识 carries the 寄刊ID, which tells a mailing from a later one
    // given the same number.
    if (!q.exec(QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY [寄刊ID]) AS [序号],[寄刊编号],[寄刊时间],[寄刊人],"
                               "[邮递单位],[邮件编号],[寄刊数量],[收件人],[寄刊ID] AS [行标识] "
                               "FROM [寄刊登记表] WHERE [文章编号] = ? "
                               "ORDER BY [寄刊编号]"),
                {article_number})) {
        // Emptying the grid keeps the rows of a manuscript shown before from standing under the
        // new one after a failed query.
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    return Outcome{model->load(q.query()), {}};
}

Fetched<MailingFields> load_mailing(const QSqlDatabase &db, const QString &mail_number)
{
    return read_record(db, QStringLiteral("寄刊登记表"), mail_number, mailing_record_columns(), kMailNumber);
}

// Returns the first complaint only, in the order date, receiver boxes, count. A receiver box that
// is empty because its column is hidden passes.
QString check_mailing_fields(const MailingFields &f)
{
    if (!read_typed_date(f.date_text).ok)
        return typed_refusal_message(QStringLiteral("寄刊时间"), TypedKind::Date);
    if (receiver_missing(QStringLiteral("收件人"), f.receiver) || receiver_missing(QStringLiteral("收件电话"), f.phone)
        || receiver_missing(QStringLiteral("收件地址"), f.address))
        return mailing_texts::kNeedReceiver;
    if (f.count_text.isEmpty())
        return mailing_texts::kNeedCount;
    // The count is tested twice for the sake of the message: a text like "abc" ends here, while
    // read_whole_number_box below also refuses a number the column cannot hold. The savers cast
    // the value to int without a further test, so they rely on this check having passed.
    if (!read_typed_whole_number(f.count_text).ok)
        return mailing_texts::kCountNotInteger;
    return read_whole_number_box(f.count_text, QStringLiteral("寄刊数量")).message;
}

StageResult add_mailing(const QSqlDatabase &db, const QString &article_number, const MailingFields &f,
                        const ArticlesSeen &seen)
{
    StageResult r;
    r.message = check_mailing_fields(f);
    r.refusal = !r.message.isEmpty();
    if (r.refusal)
        return r;
    QString number;
    // A list of one manuscript lets the single save use the same unit of work as the batch.
    // Outcome has no place for the key, so it leaves through `number`; that is set even when the
    // step fails, which is why it joins `keys` only once the whole batch is done.
    const Outcome done = run_batch(db, {article_number}, [&](const QString &article) {
        const RowWrite w = add_mailing_row(db, article, f, int(read_typed_whole_number(f.count_text).value), seen);
        number = w.key;
        return Outcome{w.ok, w.message, w.refusal};
    });
    r.ok = r.written = done.ok;
    r.refusal = done.refusal;
    // A refusal names its cause; only a write that went wrong failed.
    r.message = done.ok ? QString() : done.refusal ? done.message : failed(done.message);
    if (done.ok)
        r.keys << number;
    return r;
}

// The columns come from mailing_record_columns, so the merge covers every column that
// mailing_values can write.
EditModel mailing_model()
{
    QStringList columns;
    for (const QString &c : column_names(mailing_record_columns()))
        columns << c;
    return EditModel(
        EditTable::of(QStringLiteral("寄刊登记表"), stored_texts::record_gone(QStringLiteral("寄刊信息")), kMailNumber),
        columns);
}

MailingChange change_mailing(const QSqlDatabase &db, const QString &article_number, EditModel *model,
                             const MailingFields &f, const ArticlesSeen &seen)
{
    MailingChange r;
    r.message = check_mailing_fields(f);
    r.refusal = !r.message.isEmpty();
    if (r.refusal)
        return r;
    // The mailing the dialog shows, of its manuscript; its number and
    // manuscript stay.
    const EditModel before = *model;
    // Declared outside the step because the conflict, the stored row and the gone flag are read
    // from it after run_batch has returned.
    EditSave s;
    const Outcome done = run_batch(db, {article_number}, [&](const QString &article) {
        s = model->save(db, mailing_values(f, int(read_typed_whole_number(f.count_text).value)));
        if (!s.ok)
            return Outcome{false, s.message, s.refusal};
        return set_mailed(db, article, seen);
    });
    // Applies when the row was saved but the unit of work failed later. The database then holds
    // the old values again, and a model still based on the new ones would see no difference at the
    // next save and leave the changed boxes unwritten.
    if (!done.ok && s.ok)
        *model = before; // rolled back with the move
    r.ok = r.written = done.ok;
    r.refusal = done.refusal;
    r.conflict = s.conflict();
    r.gone = !s.ok && s.gone;
    r.stored = s.stored;
    r.message = done.ok ? QString() : done.refusal ? done.message : failed(done.message);
    return r;
}

DeleteTable mailing_delete_table()
{
    DeleteTable t;
    t.table = QStringLiteral("寄刊登记表");
    // Named by number alone: its other columns may be hidden from the user.
    t.key_column = kMailNumber;
    return t;
}

// A plan that is refused stops the && before anything is deleted. A refused plan and a failed
// delete end in the same text; their own messages are not passed on.
StageResult delete_mailing(const QSqlDatabase &db, const QString &mail_number)
{
    StageResult r;
    const DeletePlan plan = plan_delete(db, mailing_delete_table(), {ShownRow::number(mail_number)}, {});
    r.ok = r.written = plan && run_delete(db, plan).ok;
    if (!r.ok)
        r.message = mailing_texts::kDeleteFailed;
    return r;
}

// Asks for different things than the single dialog: the sender is required, address and phone are
// not, and the count may be left empty.
StageResult save_batch_mailing(const QSqlDatabase &db, const QStringList &article_numbers, const MailingFields &f,
                               const ArticlesSeen &seen)
{
    StageResult r;
    r.refusal = true; // every early return below refuses the input
    if (f.sender.isEmpty()) {
        r.message = mailing_texts::kNeedSender;
        return r;
    }
    if (receiver_missing(QStringLiteral("收件人"), f.receiver)) {
        r.message = mailing_texts::kNeedBatchReceiver;
        return r;
    }
    if (!read_typed_date(f.date_text).ok) {
        r.message = typed_refusal_message(QStringLiteral("寄刊时间"), TypedKind::Date);
        return r;
    }
    // An empty box stores 0; a text that is no count, or one beyond the
    // column, is refused rather than stored as 0.
    const WholeNumberRead read = read_whole_number_box(f.count_text, QStringLiteral("寄刊数量"));
    if (!read.ok) {
        r.message = read.message;
        return r;
    }
    // One count serves all manuscripts: an empty box stores 0 for each, "3" stores 3 for each.
    const int count = int(read.value);
    // Input checks end here. From now on the flag must come from the batch, or a failed write
    // would be reported as a refusal.
    r.refusal = false;
    // The message is prefixed with the manuscript's number so the user can see which one stopped
    // the batch. Hidden receiver boxes are filled separately for each manuscript inside
    // add_mailing_row.
    const Outcome done = run_batch(db, article_numbers, [&](const QString &article) {
        const RowWrite w = add_mailing_row(db, article, f, count, seen);
        return w.ok ? Outcome::success() : Outcome{false, article + QStringLiteral("：") + w.message, w.refusal};
    });
    r.ok = r.written = done.ok;
    r.refusal = done.refusal;
    r.message = done.ok ? mailing_texts::kBatchSaved : done.refusal ? done.message : failed(done.message);
    return r;
}

WaybillReceiver recall_waybill(const QSqlDatabase &db, const QString &waybill)
{
    // The first mailing (lowest 寄刊ID) with that waybill.
    static const Columns<WaybillReceiver> columns = {
        {QStringLiteral("收件人"), &WaybillReceiver::receiver},
        {QStringLiteral("收件地址"), &WaybillReceiver::address},
        {QStringLiteral("收件电话"), &WaybillReceiver::phone},
    };
    // Looks the record up by 邮件编号 instead of the table's usual 寄刊编号. An unknown waybill and a
    // failed read both give empty fields, so the caller cannot tell them apart.
    const Fetched<WaybillReceiver> read =
        read_record(db, QStringLiteral("寄刊登记表"), waybill, columns, QStringLiteral("邮件编号"));
    return read.has_value() ? *read : WaybillReceiver{};
}

QStringList mailing_addresses(const QSqlDatabase &db)
{
    return distinct_column_values(db, QStringLiteral("寄刊登记表"), QStringLiteral("收件地址"));
}

// Keeps the order of the given list and compares case-sensitively anywhere in the address. An
// empty typed text is contained in every string, so it returns the whole list.
QStringList matching_addresses(const QStringList &addresses, const QString &typed)
{
    QStringList out;
    for (const QString &a : addresses) {
        if (a.contains(typed))
            out << a;
    }
    return out;
}

} // namespace manudesk
