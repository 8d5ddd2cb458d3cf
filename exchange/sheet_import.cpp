#include "exchange/sheet_import.h"

#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/typed_values.h"
#include "manuscripts/article_editor.h"

#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace manudesk {

namespace {

const QString kNothingSaved = QStringLiteral("导入失败，没有保存任何数据。原因：%1");
const QString kDatabaseBusy = QStringLiteral("数据库正被其他用户写入，请稍后再试。");
const QString kKeyReadFailed = QStringLiteral("读取已有编号失败：%1");
const QString kNotNumber = QStringLiteral("“%1”列的值“%2”不是数字");
const QString kNotInteger = QStringLiteral("“%1”列的值“%2”不是整数");
const QString kDigitsUnknown =
    QStringLiteral("“%1”列的值“%2”超出数字能精确保存的位数，请在EXCEL中把该列设为文本后再导入");
const QString kNotDate = QStringLiteral("“%1”列的值“%2”不是日期");
const QString kDateOutOfRange = QStringLiteral("“%1”列的值“%2”超出了数据库能保存的日期范围（%3）");
const QString kNotBoolean = QStringLiteral("“%1”列的值“%2”不是是/否值");
const QString kSaveFailed = QStringLiteral("保存失败：%1");
const QString kKeyTaken = QStringLiteral("编号“%1”已存在");
const QString kImported = QStringLiteral("成功导入%1条记录。");
const QString kFailedRows = QStringLiteral("以下%1行未导入：");
const QString kRowLine = QStringLiteral("第%1行：%2");
const QString kMoreRows = QStringLiteral("……另有%1行");
const QString kNotStatus = QStringLiteral("“处理情况”列的值“%1”不是你可以设置的稿件状态");
const QString kSettleFailed = QStringLiteral("导入文稿“%1”的经费重算失败：%2");

QList<ImportSpec> build_specs()
{
    QList<ImportSpec> specs;
    specs << ImportSpec{ImportTarget::Articles,
                        QStringLiteral("从EXCEL表格导入文章信息"),
                        QStringLiteral("文章信息表"),
                        QStringLiteral("文章编号"),
                        QStringLiteral("文章编号"),
                        QStringLiteral("WG"),
                        true,
                        true,
                        4,
                        import_texts::kNoExcel};
    specs << ImportSpec{ImportTarget::Journals,
                        QStringLiteral("从EXCEL表格导入期刊信息"),
                        QStringLiteral("合作期刊信息表"),
                        QStringLiteral("期刊编号"),
                        QStringLiteral("期刊编号"),
                        QStringLiteral("QK"),
                        false,
                        false,
                        4,
                        import_texts::kNoExcel};
    specs << ImportSpec{ImportTarget::Authors,
                        QStringLiteral("从EXCEL表格导入作者信息"),
                        QStringLiteral("作者信息表"),
                        QStringLiteral("编号"),
                        QStringLiteral("编号"),
                        QStringLiteral("ZZ"),
                        true,
                        false,
                        5,
                        import_texts::kNoExcelAuthors};
    return specs;
}

// The stem before the sequence for today: prefix, year, month.
QString key_stem(const ImportSpec &spec, const QDate &today)
{
    QString stem = spec.key_prefix;
    if (spec.key_year)
        stem += QString::number(today.year()).rightJustified(4, QLatin1Char('0'));
    if (spec.key_month)
        stem += month_text(today);
    return stem;
}

int date_digits(const ImportSpec &spec)
{
    return (spec.key_year ? 4 : 0) + (spec.key_month ? 2 : 0);
}

bool all_digits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The sequence of the greatest key of the table (0 when there is none): the
// greatest date part first, then the greatest sequence as a number, so
// "QK10" never beats "QK0100" and a grown "WG20240110000" beats
// "WG2024019999". A tail longer than the width must not start with "0"
// (only a sequence that outgrew its width is longer). Inside a transaction
// the read holds the key range until commit.
Fetched<qint64> greatest_sequence(const QSqlDatabase &db, const ImportSpec &spec, const QDate &today)
{
    // New keys go under today's stem: on SQL Server only those keys are held
    // (until commit); older periods are read without a lock, since no client
    // writes keys under them any more.
    const QString hint = key_read_lock_hint(db);
    if (!hint.isEmpty()) {
        Sql lock(db);
        if (!lock.exec(QStringLiteral("SELECT %1 FROM %2%3 WHERE %1 LIKE ?")
                           .arg(quote_identifier(spec.key_column), quote_identifier(spec.table), hint),
                       {key_stem(spec, today.isValid() ? today : QDate::currentDate()) + QStringLiteral("%")}))
            return Fetched<qint64>::failed(lock.error_text());
        while (lock.next()) {
        }
    }
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ?")
                    .arg(quote_identifier(spec.key_column), quote_identifier(spec.table)),
                {spec.key_prefix + QStringLiteral("%")}))
        return Fetched<qint64>::failed(q.error_text());
    const int date_len = date_digits(spec);
    QString best_date;
    qint64 best = -1;
    while (q.next()) {
        const QString key = q.value(0).toString().trimmed();
        if (!key.startsWith(spec.key_prefix))
            continue;
        const QStringView rest = QStringView(key).mid(spec.key_prefix.size());
        const QStringView tail = rest.mid(date_len);
        if (rest.size() < date_len + spec.key_width || tail.size() > 18 || !all_digits(rest))
            continue;
        if (tail.size() > spec.key_width && tail.front() == u'0')
            continue;
        const QString date = rest.left(date_len).toString();
        const qint64 n = tail.toLongLong();
        if (best < 0 || date > best_date || (date == best_date && n > best)) {
            best_date = date;
            best = n;
        }
    }
    return Fetched<qint64>::found(qMax<qint64>(best, 0));
}

// What a new manuscript holds besides the sheet's values, as the record
// editor and 新稿登记 store it: the receiver of a user who may not hand the
// manuscript over is he himself (else he would never see it again), and the
// totals follow their parts by the editor's formulas; a total the sheet
// gives (a cell not empty) stands, as a typed one does.
void complete_new_article(RowValues *values, const EditorRights &rights)
{
    const QString receiver = QStringLiteral("收稿人");
    if (!rights.change_receiver) {
        values->removeIf([&](const QPair<QString, QVariant> &v) { return v.first == receiver; });
        *values << qMakePair(receiver, QVariant(app_state().receiver_text()));
    }
    QStringList columns;
    QVariantList data;
    QStringList typed;
    for (const auto &[column, value] : std::as_const(*values)) {
        columns << column;
        data << value;
        if (!value.isNull() && !value.toString().trimmed().isEmpty())
            typed << column;
    }
    for (const auto &[column, total] : fee_totals_of_new(kEditorForm, Row(columns, data), typed)) {
        const auto at = std::find_if(values->begin(), values->end(),
                                     [&column](const QPair<QString, QVariant> &v) { return v.first == column; });
        if (at != values->end())
            at->second = total;
        else
            *values << qMakePair(column, total);
    }
}

// The key after `last` under today's date parts; past its width the
// sequence takes one more digit.
QString key_from_sequence(const ImportSpec &spec, qint64 last, const QDate &today)
{
    return next_padded_number(key_stem(spec, today), spec.key_width, last);
}

} // namespace

const ImportSpec &import_spec(ImportTarget target)
{
    static const QList<ImportSpec> specs = build_specs();
    return specs.at(int(target));
}

QList<SourceField> sheet_source_fields(const SheetData &sheet, int header_row, const QString &excluded)
{
    QList<SourceField> fields;
    if (header_row < 1)
        return fields;
    for (int c = 1; c <= sheet.column_count(); ++c) {
        const QString text = sheet.text(header_row, c);
        if (text == excluded)
            continue;
        fields << SourceField{text, c};
    }
    return fields;
}

QStringList receiving_columns(ImportTarget target, const AppState &state)
{
    QStringList names;
    const TableDef *t = schema_table(import_spec(target).table);
    if (!t)
        return names;
    for (int i = 1; i < t->columns.size(); ++i) {
        const ColumnDef &c = t->columns.at(i);
        if (c.kind == ColumnKind::Picture || c.kind == ColumnKind::Identity)
            continue;
        names << c.name;
    }
    if (target == ImportTarget::Articles) {
        // What the record editor lets this user change, and the key: never
        // the figures the bookings keep or the statuses derived from them.
        // Every row is a new manuscript, his own entry as on 新稿登记: a
        // column hidden from him is offered (it hides stored values, and the
        // import changes no stored record). 应交代写费 is the sum of the
        // writer tasks, which a new manuscript has none of.
        EditorRights rights = editor_rights(state);
        rights.hidden.clear();
        rights.document_name_masked = false;
        const QStringList changeable = editor_changeable_columns(rights);
        names.removeIf([&](const QString &c) {
            return c != QStringLiteral("文章编号") && (!changeable.contains(c) || c == QStringLiteral("应交代写费"));
        });
        return names;
    }
    return target == ImportTarget::Authors ? names : unmasked_columns(names, state);
}

KeyResult next_import_key(const QSqlDatabase &db, ImportTarget target, const QDate &today)
{
    KeyResult result;
    const ImportSpec &spec = import_spec(target);
    const Fetched<qint64> last = greatest_sequence(db, spec, today);
    if (!last.has_value()) {
        result.message = kKeyReadFailed.arg(last.error);
        return result;
    }
    result.ok = true;
    result.key = key_from_sequence(spec, *last, today.isValid() ? today : QDate::currentDate());
    return result;
}

Fetched<QVariant> convert_cell_for_column(const SheetCell &cell, ColumnKind kind, const QSqlDatabase &db)
{
    const QString text = cell.as_text();
    const bool empty = cell.is_empty() || (cell.kind == SheetCell::Kind::Text && text.trimmed().isEmpty());
    switch (kind) {
    case ColumnKind::Text:
        // Digits a double cannot hold are refused rather than invented.
        if (cell.digits_unknown())
            return Fetched<QVariant>::failed(kDigitsUnknown.arg(QString(), text));
        // An empty cell is the empty text, not NULL (a null QString binds as NULL).
        return Fetched<QVariant>::found(text.isNull() ? QString(QLatin1String("")) : text);
    case ColumnKind::Amount:
    case ColumnKind::Number: {
        if (empty)
            return Fetched<QVariant>::found(null_for(kind, db));
        if (cell.kind == SheetCell::Kind::Number) {
            return Fetched<QVariant>::found(cell.number);
        }
        bool ok = false;
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(d) || cell.kind != SheetCell::Kind::Text) {
            return Fetched<QVariant>::failed(kNotNumber.arg(QString(), text));
        }
        return Fetched<QVariant>::found(d);
    }
    case ColumnKind::Integer:
    case ColumnKind::Identity: {
        if (empty)
            return Fetched<QVariant>::found(null_for(kind, db));
        double d = 0;
        bool ok = false;
        if (cell.kind == SheetCell::Kind::Number) {
            d = cell.number;
            ok = true;
        } else if (cell.kind == SheetCell::Kind::Text) {
            d = QLocale::c().toDouble(text.trimmed(), &ok);
        }
        if (!ok || !std::isfinite(d) || std::fabs(d - std::round(d)) > 1e-9
            || std::fabs(d) > double(std::numeric_limits<int>::max())) {
            return Fetched<QVariant>::failed(kNotInteger.arg(QString(), text));
        }
        return Fetched<QVariant>::found(qlonglong(std::llround(d)));
    }
    case ColumnKind::DateTime: {
        if (empty)
            return Fetched<QVariant>::found(null_for(kind, db));
        QDateTime dt;
        if (cell.kind == SheetCell::Kind::Date)
            dt = cell.date;
        else if (cell.kind == SheetCell::Kind::Number)
            dt = sheet_serial_to_datetime(cell.number);
        else if (cell.kind == SheetCell::Kind::Text)
            dt = date_from_text(text);
        // A date, but one the database cannot hold: say so, with the range.
        if (date_outside_stored_range(dt)
            || (!dt.isValid() && cell.kind == SheetCell::Kind::Text && date_text_outside_stored_range(text)))
            return Fetched<QVariant>::failed(kDateOutOfRange.arg(QString(), text, stored_date_range_text()));
        if (!dt.isValid()) {
            return Fetched<QVariant>::failed(kNotDate.arg(QString(), text));
        }
        return Fetched<QVariant>::found(dialect_of(db).bind_date(dt));
    }
    case ColumnKind::Boolean: {
        if (empty)
            return Fetched<QVariant>::found(null_for(kind, db));
        if (cell.kind == SheetCell::Kind::Boolean || cell.kind == SheetCell::Kind::Number) {
            return Fetched<QVariant>::found(cell.number != 0.0);
        }
        const QString t = text.trimmed().toLower();
        if (t == u"是" || t == u"true" || t == u"1" || t == u"yes") {
            return Fetched<QVariant>::found(true);
        }
        if (t == u"否" || t == u"false" || t == u"0" || t == u"no") {
            return Fetched<QVariant>::found(false);
        }
        return Fetched<QVariant>::failed(kNotBoolean.arg(QString(), text));
    }
    case ColumnKind::Picture:
        break;
    }
    return Fetched<QVariant>::failed(kNotNumber.arg(QString(), text));
}

QString ImportResult::summary() const
{
    QString text = ok ? kImported.arg(imported) : message;
    if (!failures.isEmpty()) {
        text += QLatin1Char('\n') + kFailedRows.arg(failures.size());
        const int shown = std::min<int>(20, int(failures.size()));
        for (int i = 0; i < shown; ++i)
            text += QLatin1Char('\n') + kRowLine.arg(failures.at(i).sheet_row).arg(failures.at(i).reason);
        if (failures.size() > shown)
            text += QLatin1Char('\n') + kMoreRows.arg(failures.size() - shown);
    }
    return text;
}

ImportResult import_sheet(const QSqlDatabase &db, ImportTarget target, const SheetData &sheet, int header_row,
                          const QList<ImportPair> &pairs, const QDate &today_in, const ImportProgress &progress)
{
    ImportResult result;
    const ImportSpec &spec = import_spec(target);
    const TableDef *table = schema_table(spec.table);
    const QDate today = today_in.isValid() ? today_in : QDate::currentDate();
    // The import is one unit: when it fails, nothing of it is kept, and the
    // user is told so.
    auto fail = [&result](const QString &why) {
        result.ok = false;
        result.imported = 0;
        result.keys.clear();
        result.message = kNothingSaved.arg(why);
        return result;
    };
    if (!table)
        return fail(kSaveFailed.arg(spec.table));
    // Each pair's sheet column: the last one with that header (later columns
    // overwrote earlier ones). Receiving columns outside the whitelist are dropped.
    struct Mapping {
        int sheet_column;
        QString column;
        ColumnKind kind;
    };
    const QStringList allowed = receiving_columns(target);
    QList<Mapping> mappings;
    for (const ImportPair &p : pairs) {
        if (!allowed.contains(p.column) || !is_known_column(spec.table, p.column))
            continue;
        int found = 0;
        if (header_row >= 1) {
            for (int c = 1; c <= sheet.column_count(); ++c) {
                if (sheet.text(header_row, c) == p.source && p.source != spec.excluded_header)
                    found = c;
            }
        }
        if (found == 0)
            continue;
        mappings << Mapping{found, p.column, table->column(p.column)->kind};
    }

    const int first = std::max(1, header_row + 1);
    const int last = sheet.row_count();
    const int total = std::max(0, last - first + 1);

    // One write transaction: the greatest key is read once and the rows take
    // the numbers after it; other clients wait for the commit.
    Transaction tx(db);
    if (!tx.started()) {
        const QString why = tx.begin_error();
        return fail(why.isEmpty() ? kDatabaseBusy : why);
    }
    Fetched<qint64> greatest = greatest_sequence(db, spec, today);
    if (!greatest.ok())
        return fail(kKeyReadFailed.arg(greatest.error));
    qint64 sequence = *greatest;
    const EditorRights rights = editor_rights();
    const QStringList statuses = editor_status_items(rights.withdraw);
    for (int r = first; r <= last; ++r) {
        // A blank sheet row is no record.
        if (sheet.row_is_empty(r)) {
            if (progress)
                progress(r - first + 1, total);
            continue;
        }
        // Later pairs to the same column win, as a later update would.
        RowValues values = {{spec.key_column, QVariant()}};
        QString reason;
        bool row_ok = true;
        for (const Mapping &m : mappings) {
            const Fetched<QVariant> converted = convert_cell_for_column(sheet.cell(r, m.sheet_column), m.kind, db);
            if (!converted.has_value()) {
                reason =
                    QString(converted.error).replace(QStringLiteral("“”列"), QStringLiteral("“%1”列").arg(m.column));
                row_ok = false;
                break;
            }
            const auto same = [&m](const QPair<QString, QVariant> &v) { return v.first == m.column; };
            if (const auto at = std::find_if(values.begin(), values.end(), same); at != values.end())
                at->second = *converted;
            else
                values << qMakePair(m.column, *converted);
        }
        // A status the user could not pick in the record editor is not taken from a file either.
        if (row_ok && target == ImportTarget::Articles) {
            for (const auto &[column, value] : values) {
                const QString status = value.toString();
                if (column == QStringLiteral("处理情况") && !status.isEmpty() && !statuses.contains(status)) {
                    reason = kNotStatus.arg(status);
                    row_ok = false;
                }
            }
        }
        if (!row_ok) {
            result.failures << ImportRowFailure{r, reason};
            if (progress)
                progress(r - first + 1, total);
            continue;
        }
        if (target == ImportTarget::Articles)
            complete_new_article(&values, rights);
        // A key cell of the sheet (mapped onto the first value) names the
        // record; an empty one leaves the generated key.
        const QString given_key = values.first().second.toString().trimmed();
        bool inserted = false;
        const qsizetype failures_before = result.failures.size();
        for (int attempt = 0; attempt < 25 && !inserted; ++attempt) {
            const QString key = given_key.isEmpty() ? key_from_sequence(spec, sequence, today) : given_key;
            values.first().second = key;
            const RowWrite w = insert_row(db, *table, values);
            if (w.ok) {
                inserted = true;
                result.keys << key;
                ++result.imported;
                // A key from the sheet may now be the greatest one.
                if (given_key.isEmpty()) {
                    ++sequence;
                } else {
                    greatest = greatest_sequence(db, spec, today);
                    if (!greatest.ok())
                        return fail(kKeyReadFailed.arg(greatest.error));
                    sequence = *greatest;
                }
                break;
            }
            // A failure that ended the server's transaction (a deadlock
            // victim) undid the rows before it, and the rows after it would
            // be kept one by one: the import is one unit, it ends here.
            if (w.connection_lost || !unit_transaction_alive(db))
                return fail(kSaveFailed.arg(w.message));
            if (w.key_taken) {
                if (!given_key.isEmpty()) {
                    result.failures << ImportRowFailure{r, kKeyTaken.arg(given_key)};
                    break;
                }
                // Another client took the number: continue after the greatest one.
                greatest = greatest_sequence(db, spec, today);
                if (!greatest.ok())
                    return fail(kKeyReadFailed.arg(greatest.error));
                sequence = *greatest;
                continue;
            }
            result.failures << ImportRowFailure{r, kSaveFailed.arg(w.message)};
            break;
        }
        if (!inserted && result.failures.size() == failures_before)
            result.failures << ImportRowFailure{r, kSaveFailed.arg(spec.key_column)};
        if (progress)
            progress(r - first + 1, total);
    }
    // The money of every imported manuscript is recomputed before the commit,
    // so no imported status contradicts the amounts.
    if (target == ImportTarget::Articles && !result.keys.isEmpty()) {
        ArticleMoneySettler settler(db);
        for (const QString &key : std::as_const(result.keys))
            if (const Outcome settled = settler.settle(key); !settled)
                return fail(kSettleFailed.arg(key, settled.message));
    }
    if (QString error; !tx.commit(&error))
        return fail(error);
    result.ok = true;
    return result;
}

} // namespace manudesk
