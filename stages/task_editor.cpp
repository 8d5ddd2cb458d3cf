#include "stages/task_editor.h"

#include "engine/columns.h"
#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/grid_rows.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/stored_state.h"
#include "stages/ghost_writing.h"

#include <memory>

namespace manudesk {

namespace {

QVariant bind_day(const QSqlDatabase &db, const QDate &day)
{
    return dialect_of(db).bind_date(day.isValid() ? day.startOfDay() : QDateTime());
}

// The move of the manuscript that gains the task (a new task, or one moved
// to it) as the editor picked it: the table of moves decides where from.
Outcome move_gaining_article(const QSqlDatabase &db, const TaskValues &v)
{
    ArrangementSeen seen;
    if (v.article_identity.isValid() && !v.article_identity.isNull())
        seen.articles.identities.insert(v.article_number, v.article_identity);
    if (!v.article_status.isNull()) {
        seen.articles.statuses.insert(v.article_number, v.article_status);
        seen.writers.insert(v.article_number, v.article_writer);
    }
    Outcome refusal;
    const Fetched<bool> moved = move_to_writing(db, v.article_number, seen, MoveKind::AddTask, &refusal);
    if (!moved.ok())
        return Outcome::failure(moved.error);
    return refusal;
}

// The manuscript's writer and start. Its status is the move's; the amounts
// due are left to the recomputation, which sums every task and every other
// amount due.
Outcome update_task_article(const QSqlDatabase &db, const QString &writer_number, const QString &writer_name,
                            const TaskValues &v)
{
    Sql q(db);
    const QString writer = writer_number + QLatin1Char('|') + writer_name;
    const bool ran =
        q.exec(QStringLiteral("UPDATE [文章信息表] SET [代写稿人] = ?, [代写开始时间] = ? WHERE [文章编号] = ?"),
               {writer, bind_day(db, v.start), v.article_number});
    if (!ran)
        return Outcome::failure(q.error_text());
    if (q.rows_affected() < 1)
        return Outcome::failure(QStringLiteral("稿件%1不存在！").arg(v.article_number));
    return Outcome::success();
}

// The start every task save shares: a picked manuscript, then its unit of
// work; none, with the refusal in `r`, when either is missing.
std::unique_ptr<Transaction> start_task_save(const QSqlDatabase &db, const TaskValues &v, TaskSaveResult *r)
{
    if (v.article_number.isEmpty()) {
        r->message = task_texts::kArticleMissing;
        return nullptr;
    }
    auto tx = std::make_unique<Transaction>(db);
    if (!tx->started()) {
        r->message = task_texts::kSaveFailed + tx->begin_error();
        return nullptr;
    }
    return tx;
}

// The manuscript's side of a task save inside its unit of work: the move of
// the manuscript gaining the task (when it does), then its writer and start.
// False, with the reason in `r`, when either is refused or fails.
bool write_task_article(const QSqlDatabase &db, Transaction &tx, bool gains, const QString &writer_number,
                        const QString &writer_name, const TaskValues &v, TaskSaveResult *r, bool current = true)
{
    // Never a task for a writer deleted meanwhile or for a later one given the number.
    if (const Outcome writer = check_writer_entry(db, writer_number + QLatin1Char('|') + writer_name); !writer) {
        r->refusal = writer.refusal;
        r->message = task_texts::kSaveFailed + writer.message;
        return false;
    }
    if (gains) {
        if (const Outcome moved = move_gaining_article(db, v); !moved) {
            r->refusal = moved.refusal;
            r->message = task_texts::kSaveFailed + moved.message;
            return false;
        }
    }
    // An earlier task leaves the manuscript's writer and start as they are.
    if (!current)
        return true;
    if (const Outcome updated = update_task_article(db, writer_number, writer_name, v); !updated) {
        tx.rollback();
        r->message = task_texts::kSaveFailed + updated.message;
        return false;
    }
    return true;
}

// Whether task `task_number` of the writer is the manuscript's current one:
// the manuscript is written by that writer and no later task of his is on it.
Fetched<bool> is_current_task(const QSqlDatabase &db, const QString &article_number, const QString &writer_number,
                              const QString &task_number)
{
    bool ok = false;
    QString error;
    const QString writer = query_scalar(db, QStringLiteral("SELECT [代写稿人] FROM [文章信息表] WHERE [文章编号] = ?"),
                                        {article_number}, &ok, &error)
                               .toString();
    if (!ok)
        return Fetched<bool>::failed(error);
    if (writer_number_of_entry(writer) != writer_number)
        return Fetched<bool>::found(false);
    const int later = query_scalar(db,
                                   QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] = ? AND "
                                                  "[写手编号] = ? AND [任务编号] > ?"),
                                   {article_number, writer_number, task_number}, &ok, &error)
                          .toInt();
    if (!ok)
        return Fetched<bool>::failed(error);
    return Fetched<bool>::found(later == 0);
}

} // namespace

const Columns<TaskValues> &task_record_columns()
{
    static const Columns<TaskValues> c = {
        {QStringLiteral("文章编号"), &TaskValues::article_number}, {QStringLiteral("文章标题"), &TaskValues::title},
        {QStringLiteral("任务说明"), &TaskValues::description},    {QStringLiteral("开始时间"), &TaskValues::start},
        {QStringLiteral("任务金额"), &TaskValues::amount},
    };
    return c;
}

Fetched<TaskValues> load_task(const QSqlDatabase &db, const QString &task_number)
{
    const Fetched<Row> row = read_row(db, QStringLiteral("代写任务明细表"), task_number,
                                      column_names(task_record_columns()), QStringLiteral("任务编号"));
    if (!row.has_value())
        return row.ok() ? Fetched<TaskValues>::missing() : Fetched<TaskValues>::failed(row.error);
    TaskValues out = from_row(*row, task_record_columns());
    out.read = *row;
    if (!out.article_number.isEmpty()) {
        const Fetched<QVariant> identity =
            read_row_identity(db, QStringLiteral("文章信息表"), out.article_number, QStringLiteral("文章编号"));
        if (!identity.ok())
            return Fetched<TaskValues>::failed(identity.error);
        out.article_identity = identity.value_or({});
    }
    return Fetched<TaskValues>::found(out);
}

TaskSaveResult add_task(const QSqlDatabase &db, const QString &writer_number, const QString &writer_name,
                        const TaskValues &v)
{
    TaskSaveResult r;
    const std::unique_ptr<Transaction> tx = start_task_save(db, v, &r);
    if (!tx || !write_task_article(db, *tx, true, writer_number, writer_name, v, &r))
        return r;
    QString error;
    const RowWrite k = insert_writer_task(db, writer_number, v);
    Outcome settled;
    if (k.ok) {
        settled = settle_article_money(db, v.article_number);
        error = settled.message;
    }
    if (!k.ok || !settled || !tx->commit(&error)) {
        tx->rollback();
        r.message = task_texts::kSaveFailed + (k.ok ? error : k.message);
        return r;
    }
    r.ok = true;
    r.task_number = k.key;
    r.settled = true;
    return r;
}

TaskSaveResult modify_task(const QSqlDatabase &db, const QString &task_number, const QString &writer_number,
                           const QString &writer_name, const TaskValues &loaded, const TaskValues &v)
{
    TaskSaveResult r;
    r.task_number = task_number;
    const std::unique_ptr<Transaction> tx = start_task_save(db, v, &r);
    if (!tx)
        return r;
    const bool moved = v.article_number != loaded.article_number;
    // No write under a manuscript deleted (or renumbered to another) since
    // the task was read.
    if (!loaded.article_number.isEmpty()) {
        if (const Outcome same = check_article_identity(db, loaded.article_number, loaded.article_identity); !same) {
            r.message = task_texts::kSaveFailed + same.message;
            return r;
        }
    }
    // The manuscript's writer and start follow its current task only: a
    // correction of an earlier one never sets back a re-arrangement.
    bool current = moved;
    if (!moved) {
        const Fetched<bool> is_current = is_current_task(db, v.article_number, writer_number, task_number);
        if (!is_current.ok()) {
            r.message = task_texts::kSaveFailed + is_current.error;
            return r;
        }
        current = *is_current;
    }
    // A manuscript the task moves to must be the one picked, where it was picked.
    if (!write_task_article(db, *tx, moved, writer_number, writer_name, v, &r, current))
        return r;
    QString error;
    // Only the changed task columns are written.
    RowValues sets;
    if (moved)
        sets << qMakePair(QStringLiteral("文章编号"), QVariant(v.article_number));
    if (v.title != loaded.title)
        sets << qMakePair(QStringLiteral("文章标题"), QVariant(v.title));
    if (v.description != loaded.description)
        sets << qMakePair(QStringLiteral("任务说明"), QVariant(v.description));
    if (v.start != loaded.start)
        sets << qMakePair(QStringLiteral("开始时间"), bind_day(db, v.start));
    const bool amount_changed = !money_is_zero(v.amount - loaded.amount);
    if (amount_changed)
        sets << qMakePair(QStringLiteral("任务金额"), QVariant(v.amount));
    // Compared with what is stored now: a task deleted meanwhile, or one
    // whose changed columns (or manuscript) another window changed, is refused.
    // The task's manuscript tells it from a later task given its number.
    EditModel model(EditTable::of(QStringLiteral("代写任务明细表"),
                                  stored_texts::record_gone(QStringLiteral("代写任务")), QStringLiteral("任务编号"),
                                  {QStringLiteral("文章编号")}),
                    column_names(task_record_columns()));
    model.set_base(task_number, loaded.read);
    const EditSave w = model.save(db, sets);
    bool ok = w.ok;
    error = w.message;
    r.conflict = w.conflict();
    r.gone = !w.ok && w.gone;
    // A task moved to another manuscript changes the task sums of both.
    if (ok && (amount_changed || moved)) {
        Outcome settled = settle_article_money(db, v.article_number);
        if (settled && moved && !loaded.article_number.isEmpty())
            settled = settle_article_money(db, loaded.article_number);
        ok = settled.ok;
        error = settled.message;
        r.settled = ok;
    }
    if (!ok || !tx->commit(&error)) {
        tx->rollback();
        r.settled = false;
        r.message = task_texts::kSaveFailed + error;
        return r;
    }
    r.ok = true;
    return r;
}

const QStringList &picker_search_fields()
{
    static const QStringList f{QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
                               QStringLiteral("发表刊物"), QStringLiteral("推荐人"),   QStringLiteral("收稿人"),
                               QStringLiteral("合作类型"), QStringLiteral("作者单位"), QStringLiteral("寄刊地址"),
                               QStringLiteral("收刊人"),   QStringLiteral("联系电话")};
    return f;
}

const QStringList &picker_sort_fields()
{
    static const QStringList f{QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QStringLiteral("推荐人"),
                               QStringLiteral("文章标题"), QStringLiteral("所属省份"), QStringLiteral("所属市县"),
                               QStringLiteral("作者单位"), QStringLiteral("登记时间"), QStringLiteral("合作类型"),
                               QStringLiteral("代写稿人"), QStringLiteral("发表刊物")};
    return f;
}

Outcome load_picker_rows(const QSqlDatabase &db, const PickerQuery &query, GridRows *model)
{
    const ListSource source = article_list_source();
    QStringList columns{QStringLiteral("文章编号"), QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
                        QStringLiteral("登记时间"), QStringLiteral("文章备注")};
    if (query.tab == 1)
        columns << QStringLiteral("代写稿人") << QStringLiteral("代写开始时间");
    // The user's masked columns are left out; the number is the row's key.
    const QStringList masked = masked_columns();
    columns = QStringList{columns.first()} + unmasked_columns(columns.mid(1));

    ListFilter filter;
    filter.status = {QStringLiteral("[文章信息表].[处理情况] = ?"),
                     {query.tab == 1 ? QStringLiteral("在写稿件") : QStringLiteral("待写稿件")}};
    filter.mode = SearchMode(query.mode);
    if (query.mode == 1 || query.mode == 3) {
        const QString field = picker_search_fields().contains(query.field) ? query.field : QStringLiteral("作者姓名");
        filter.keywords << KeywordTerm{field, query.word};
    }
    filter.date_column = query.date_column;
    filter.start = query.start;
    filter.end = query.end;
    const ConditionResult c = build_conditions(source, filter, dialect_of(db), masked);
    if (!c.ok)
        return Outcome::failure(c.message);
    // Sorting by a masked column would tell its values.
    if (masked.contains(query.sort_field))
        return Outcome::failure(kFieldNotAllowed);
    QStringList select;
    QList<GridField> fields{{QStringLiteral("序号"), ColumnKind::Integer}};
    for (const QString &name : columns) {
        const ListColumn *col = source.column(name);
        select << col->expr + QStringLiteral(" AS ") + quote_identifier(name);
        fields << GridField{name, col->kind};
    }
    const QString sort =
        picker_sort_fields().contains(query.sort_field) ? query.sort_field : QStringLiteral("文章编号");
    const QString sql =
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY %1 %2, %3) AS [序号], %4 FROM [文章信息表] "
                       "WHERE [文章信息表].[文章ID] > 0%5 ORDER BY [序号]")
            .arg(source.column(sort)->expr, query.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                 source.identity_expr(), select.join(QStringLiteral(", ")),
                 c.where.isEmpty() ? QString() : QStringLiteral(" AND (") + c.where.sql + QLatin1Char(')'));
    Sql q(db);
    if (!q.exec(sql, c.where.params)) {
        model->clear_rows();
        return Outcome::failure(q.error_text());
    }
    model->set_tick_column(true);
    model->set_money_columns({});
    return Outcome{model->load(q.query(), fields), {}};
}

} // namespace manudesk
