#include "manuscripts/status_change.h"

#include "engine/edit_model.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"
#include "manuscripts/article_editor.h"
#include "manuscripts/overview.h"

namespace manudesk {

namespace status_change_texts {
QString status_confirm_text(const QString &status)
{
    return QStringLiteral("确定要将当前稿件改变为【") + status + QStringLiteral("】么？");
}
} // namespace status_change_texts

namespace {
const QString kArticles = QStringLiteral("文章信息表");
const QString kIdentity = QStringLiteral("文章ID");
const QString kKey = QStringLiteral("文章编号");
const QString kStatus = QStringLiteral("处理情况");
} // namespace

const QStringList &offered_statuses()
{
    // 在审稿件 and 审结稿件 only come from the review dialogs.
    return move_rule(MoveKind::ChangeStatus).to;
}

CommandResult change_article_status(const QSqlDatabase &db, const QString &article_number, const QString &status,
                                    const ArticlesSeen &seen)
{
    CommandResult r;
    if (!offered_statuses().contains(status)) {
        r.message = status_change_texts::kUnknownStatus;
        return r;
    }
    // Moved only from the status the window read, and only while it is the
    // manuscript the window read (not a later one given its number).
    const Outcome done = run_batch(db, {article_number}, [&](const QString &number) {
        return move_seen_article(db, MoveKind::ChangeStatus, seen, number, status);
    });
    if (!done) {
        r.refusal = done.refusal;
        r.message = status_change_texts::kStatusFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.changed = 1;
    r.ok = true;
    return r;
}

QStringList batch_field_columns(const AppState &state)
{
    // Every column the record editor lets this user type, and those it does
    // not show (the stage columns): never what the ledger keeps (the
    // amounts paid and received, the totals and profit, the money
    // statuses), a hidden column, a payable without 查看出手价, 收稿人
    // without the right to hand over, nor 文档名称 and 后缀名, which name the
    // document on the FTP server.
    static const QStringList kept_by_ledger = {
        QStringLiteral("实收款合计"),   QStringLiteral("实交版面费"),   QStringLiteral("实交代写费"),
        QStringLiteral("实退款额"),     QStringLiteral("其他实付款"),   QStringLiteral("实付员工提成"),
        QStringLiteral("应交款合计"),   QStringLiteral("支出合计"),     QStringLiteral("文章利润"),
        QStringLiteral("财务收入状态"), QStringLiteral("财务支出状态"), QStringLiteral("提成支付状态")};
    const EditorRights rights = editor_rights(state);
    const QStringList typed = editor_changeable_columns(rights);
    QStringList out;
    for (const QString &c : schema_table(kArticles)->column_names()) {
        if (c == kIdentity || c == QStringLiteral("文档名称") || c == QStringLiteral("后缀名")
            || kept_by_ledger.contains(c))
            continue;
        if (c != kKey && editor_save_row(c) && !typed.contains(c))
            continue;
        if (is_column_masked(c, state) || (c == QStringLiteral("收稿人") && !rights.change_receiver))
            continue;
        out << c;
    }
    return out;
}

BatchFieldValue prepare_batch_field(const QSqlDatabase &db, const QString &column, const QString &text, int count,
                                    const AppState &state)
{
    BatchFieldValue v;
    // The column name goes into the statement: only a name the dialog offers.
    if (!is_known_column(kArticles, column) || !batch_field_columns(state).contains(column)) {
        v.message = status_change_texts::kUnknownColumn;
        return v;
    }
    if (text.isEmpty()) {
        v.message = status_change_texts::kValueEmpty;
        return v;
    }
    if (column == kKey && count > 1) {
        v.message = status_change_texts::kKeyForMany;
        return v;
    }
    // The statuses the record editor offers this user, "已撤退稿件" only with the right.
    if (column == kStatus && !editor_status_items(editor_rights(state).withdraw).contains(text)) {
        v.message = status_change_texts::kUnknownStatus;
        return v;
    }
    const ColumnDef *def = schema_table(kArticles)->column(column);
    const QString trimmed = text.trimmed();
    if (column == kKey) {
        // A number is matched exactly: spaces around it would make a key no one finds.
        if (trimmed.isEmpty()) {
            v.message = status_change_texts::kValueEmpty;
            return v;
        }
        v.column = column;
        v.value = trimmed;
        v.ok = true;
        return v;
    }
    switch (def->kind) {
    // Numbers read as every box of their kind reads them.
    case ColumnKind::Amount:
    case ColumnKind::Number: {
        const Typed<double> d = read_typed_amount(trimmed);
        if (!d.ok || d.empty) {
            v.message = status_change_texts::kNotNumber;
            return v;
        }
        v.value = d.value;
        break;
    }
    case ColumnKind::Integer: {
        if (!read_typed_whole_number(trimmed).ok) {
            v.message = status_change_texts::kNotInteger;
            return v;
        }
        // Beyond the column's range is refused, never stored as something else.
        const WholeNumberRead n = read_whole_number_box(trimmed, column);
        if (!n.ok) {
            v.message = n.message;
            return v;
        }
        v.value = n.value;
        break;
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = read_date(trimmed);
        if (!dt.isValid()) {
            v.message = status_change_texts::kNotDate;
            return v;
        }
        v.value = dialect_of(db).bind_date(dt);
        break;
    }
    default:
        v.value = text;
        break;
    }
    v.column = column;
    v.ok = true;
    return v;
}

bool is_money_due_column(const QString &column)
{
    static const QStringList due = {QStringLiteral("应收款合计"), QStringLiteral("应交版面费"),
                                    QStringLiteral("应退款额"), QStringLiteral("应付员工提成"),
                                    QStringLiteral("其他应付款")};
    return due.contains(column);
}

CommandResult apply_batch_field(const QSqlDatabase &db, const QStringList &numbers, const BatchFieldValue &value,
                                const ArticlesSeen &seen)
{
    CommandResult r;
    if (!value.ok || !is_known_column(kArticles, value.column) || !batch_field_columns().contains(value.column)) {
        r.message = status_change_texts::kUnknownColumn;
        return r;
    }
    const QStringList unique = unique_numbers(numbers);
    const bool rekey = value.column == kKey;
    if (rekey && unique.size() != 1) {
        r.message = status_change_texts::kKeyForMany;
        return r;
    }
    // A money part carries its totals as the editor's formulas keep them;
    // any amount is followed by the recomputation.
    const QStringList totals = fee_totals_following(kEditorForm, value.column);
    const ColumnDef *def = schema_table(kArticles)->column(value.column);
    const bool settle = is_money_due_column(value.column) || !totals.isEmpty() || def->kind == ColumnKind::Amount;

    const Outcome done = run_batch(db, unique, [&](const QString &number) {
        // Only the manuscript the window read, not a later one given its number.
        if (const Outcome same = check_article_identity(db, number, seen.identities.value(number)); !same)
            return Outcome{false, number + QStringLiteral("：") + same.message, same.refusal};
        RowValues sets{{value.column, value.value}};
        if (!totals.isEmpty()) {
            const Fetched<Row> stored = read_row(db, kArticles, number, schema_table(kArticles)->column_names(), kKey);
            if (!stored.ok())
                return Outcome::failure(stored.error);
            if (stored.has_value())
                sets << fee_totals_derived(kEditorForm, merged_row(*stored, sets), {value.column});
        }
        const RowWrite w = update_row(db, kArticles, number, sets, kKey);
        if (!w.ok)
            return Outcome::failure(w.message);
        const int changed = qMax(0, w.changed);
        r.changed += changed;
        // The manuscript's tasks, mailings, transfers and finance details
        // follow its number; rows already filed under the new number belong
        // to no one and must not be adopted.
        if (rekey && changed > 0) {
            const QString to = value.value.toString();
            if (to != number) {
                if (const Outcome moved = move_article_dependants(db, number, to); !moved)
                    return moved;
            }
        }
        // A changed amount due changes the statuses derived from it.
        return settle ? settle_article_money(db, number) : Outcome::success();
    });
    if (!done) {
        r.changed = 0;
        r.refusal = done.refusal;
        r.message = done.message.isEmpty() ? status_change_texts::kBatchFailed
                                           : status_change_texts::kBatchFailed + QLatin1Char('\n') + done.message;
        return r;
    }
    r.ok = true;
    r.message = status_change_texts::kBatchDone;
    return r;
}

AuthorArticleText author_article_text(const QSqlDatabase &db, const QStringList &numbers, const AppState &state)
{
    const bool hide_author = is_column_masked(QStringLiteral("作者姓名"), state);
    const bool hide_title = is_column_masked(QStringLiteral("文章标题"), state);
    QStringList lines;
    bool all_ok = true;
    Sql q(db);
    for (const QString &number : numbers) {
        if (!q.exec(QStringLiteral("SELECT [作者姓名], [文章标题] FROM [文章信息表] WHERE [文章编号] = ?"), {number})) {
            all_ok = false;
            break;
        }
        if (!q.next())
            continue;
        const QString author = hide_author ? kMaskedText : q.value(0).toString();
        const QString title = hide_title ? kMaskedText : q.value(1).toString();
        lines << author + QStringLiteral("：") + title;
    }
    AuthorArticleText r;
    r.ok = all_ok;
    r.text = lines.join(QStringLiteral("\r\n"));
    return r;
}

} // namespace manudesk
