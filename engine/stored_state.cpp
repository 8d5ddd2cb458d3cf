/*
 * Answers two questions for a save: is the row still the one the window opened, and do two stored
 * values mean the same. Identity checks look up the table's definition, read the row's identity
 * column and compare it with the one seen earlier, keeping a failed read apart from a refusal.
 * read_articles_seen collects the statuses and identities that later checks start from, and
 * status_condition turns accepted statuses into SQL with bound parameters.
 */
#include "engine/stored_state.h"

#include "engine/db.h"
#include "engine/money.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

#include <QDateTime>

namespace manudesk {

namespace {

const QString kArticles = QStringLiteral("文章信息表");
const QString kArticleNumber = QStringLiteral("文章编号");

// Invalid, NULL and zero-length text count as empty; text made of blanks does not.
bool is_empty(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

QString stored_value_text(const QVariant &v)
{
    if (is_empty(v))
        return QStringLiteral("（空）");
    // Booleans are not number values, so they fall through to toString at the end.
    if (is_number_value(v))
        return money_text(v.toDouble());
    // A picture's bytes mean nothing as text.
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("（图片）");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QString::fromLatin1(kStoredDateFormat));
    return v.toString();
}

QString stored_texts::record_gone(const QString &record)
{
    return QStringLiteral("该%1已被删除，未保存。").arg(record);
}

bool same_stored_value(const QVariant &a, const QVariant &b)
{
    // Settles each case with an empty side, so the comparisons below see two real values. NULL
    // against 0.0 is equal, NULL against 5 is not, and NULL against the text "0" is not, since
    // only a number type gets the zero rule.
    if (is_empty(a) || is_empty(b)) {
        // A number column left NULL reads back as 0 in the boxes.
        if (is_number_value(a) && is_empty(b))
            return money_is_zero(a.toDouble());
        if (is_number_value(b) && is_empty(a))
            return money_is_zero(b.toDouble());
        return is_empty(a) && is_empty(b);
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // One numeric side is enough: 12.5 and the text "12.50" differ by 0 and are equal. If either
    // side does not convert, the values go on to the date and text comparisons.
    if (is_number_value(a) || is_number_value(b)) {
        bool ok_a = false;
        bool ok_b = false;
        const double x = a.toDouble(&ok_a);
        const double y = b.toDouble(&ok_b);
        if (ok_a && ok_b)
            return money_is_zero(x - y);
    }
    const auto is_date = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
    };
    // A plain date becomes the start of its day, so the date 2024-3-1 equals the date and time
    // 2024-3-1 00:00.
    const auto moment = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : read_date(v);
    };
    if (is_date(a) || is_date(b)) {
        const QDateTime x = moment(a);
        const QDateTime y = moment(b);
        // Two values without a usable moment count as equal. When just one lacks it, the text
        // comparison at the end decides.
        if (!x.isValid() && !y.isValid())
            return true;
        if (x.isValid() && y.isValid())
            return x == y;
    }
    return a.toString() == b.toString();
}

Fetched<QVariant> read_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key,
                                    const QString &key_column)
{
    const TableDef *t = schema_table(table);
    // An unknown table and a table without an identity column give the same failure.
    if (!t || t->identity.isEmpty())
        return Fetched<QVariant>::failed(QStringLiteral("表【%1】没有标识列。").arg(table));
    const Fetched<Row> row = read_row(db, *t, key, {t->identity}, key_column);
    // No value has two meanings here: the read worked but found no row (missing), or the read
    // itself failed and carries an error.
    if (!row.has_value())
        return row.ok() ? Fetched<QVariant>::missing() : Fetched<QVariant>::failed(row.error);
    return Fetched<QVariant>::found(row->value(t->identity));
}

bool same_identity(const QVariant &now, const QVariant &seen)
{
    // Compares as 64-bit integers, so the same number held in different variant types still
    // matches. Seen 7 and now 9 means the key was given to another row.
    return !seen.isValid() || seen.isNull() || now.toLongLong() == seen.toLongLong();
}

Outcome check_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key, const QVariant &identity,
                           const QString &gone, const QString &key_column)
{
    const TableDef *t = schema_table(table);
    // An unknown table skips this branch and gets its failure from read_row_identity below.
    if (t && t->identity.isEmpty()) {
        // No identity to compare: the row must be there.
        const Fetched<Row> row = read_row(db, *t, key, {key_column.isEmpty() ? t->key : key_column}, key_column);
        if (!row.ok())
            return Outcome::failure(row.error);
        return row.has_value() ? Outcome::success() : Outcome::refused(gone);
    }
    const Fetched<QVariant> now = read_row_identity(db, table, key, key_column);
    // The failure test comes before the missing test, so that a broken connection is not reported
    // to the user as a deleted row.
    if (!now.ok())
        return Outcome::failure(now.error);
    if (!now.has_value())
        return Outcome::refused(gone);
    if (!same_identity(*now, identity))
        return Outcome::refused(gone);
    return Outcome::success();
}

Outcome check_article_identity(const QSqlDatabase &db, const QString &article_number, const QVariant &identity)
{
    return check_row_identity(db, kArticles, article_number, identity, stored_texts::kArticleGone, kArticleNumber);
}

// Parameters are appended in the order of the question marks, so the two must change together. For
// the tests {"", no column} and {"A", column c, "B"} the parameters are "", "A", "B". An empty
// status also matches NULL.
QString status_condition(const QList<StatusTest> &from, QVariantList *params)
{
    if (from.isEmpty())
        return QStringLiteral("1 = 1");
    const TableDef *t = schema_table(kArticles);
    QStringList tests;
    for (const StatusTest &s : from) {
        QString test = s.status.isEmpty() ? QStringLiteral("([处理情况] = ? OR [处理情况] IS NULL)")
                                          : QStringLiteral("[处理情况] = ?");
        *params << s.status;
        if (!s.column.isEmpty()) {
            // The column comes from the table of moves; a name it does not know passes nothing.
            if (!t->has_column(s.column))
                return QStringLiteral("1 = 0");
            // A column name cannot be bound as a parameter, so it goes into the SQL quoted, after
            // the check against the table definition.
            test += QStringLiteral(" AND ") + quote_identifier(s.column) + QStringLiteral(" = ?");
            *params << s.value;
        }
        tests << QLatin1Char('(') + test + QLatin1Char(')');
    }
    return QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void ArticlesSeen::moved(const QStringList &numbers, const QString &status)
{
    // Numbers the window never read are passed over; a later move of the same manuscript replaces
    // the earlier one.
    for (const QString &n : numbers)
        if (identities.contains(n))
            left.insert(n, status);
}

ArticlesSeen read_articles_seen(const QSqlDatabase &db, const QStringList &article_numbers)
{
    ArticlesSeen out;
    for (const QString &n : article_numbers) {
        if (n.isEmpty() || out.statuses.contains(n))
            continue;
        Sql q(db);
        // A number whose row is missing or whose query fails is left out. Looking it up in
        // identities then gives an invalid value, which same_identity accepts for any row. A NULL
        // status is kept as empty text, the form status_condition matches to NULL.
        if (q.exec(QStringLiteral("SELECT [处理情况], [文章ID] FROM [文章信息表] WHERE [文章编号] = ?"), {n})
            && q.next()) {
            out.statuses.insert(n, q.value(0).toString());
            out.identities.insert(n, q.value(1));
        }
    }
    return out;
}

Row row_subset(const Row &row, const QStringList &columns)
{
    QStringList names;
    QVariantList values;
    for (const QString &c : columns) {
        // The result follows the order of `columns`; a name listed twice is taken once and one the
        // row lacks is dropped.
        if (row.has(c) && !names.contains(c)) {
            names << c;
            values << row.value(c);
        }
    }
    return Row(names, values);
}

} // namespace manudesk
