/*
 * Hands out the numbers of new records and carries the database's own identity counters forward. A
 * KeyFormat gives the stem of a key; the greatest sequence number stored under that stem, plus one
 * and padded with zeros, makes the next key. insert_with_new_key() reads and inserts in one write
 * transaction and tries again when the number turns out to be taken. The identity functions work
 * as a pair: one reads each table's highest number used, the other raises counters that lie below
 * such a reading. The rest prepares search words and search columns.
 */
#include "engine/keys.h"

#include "engine/rights.h"

#include "engine/app_state.h"
#include "engine/schema.h"

namespace manudesk {

namespace {

// `infix` stands between the date and the digits. `scoped` marks a format whose prefix comes from
// an owner's key, so each owner has a sequence of its own.
KeyFormat make(const QString &table, const QString &column, const QString &prefix, KeyDatePart date,
               const QString &infix, int width, bool scoped = false)
{
    KeyFormat f;
    f.table = table;
    f.column = column;
    f.prefix = prefix;
    f.date_part = date;
    f.infix = infix;
    f.width = width;
    f.scoped = scoped;
    return f;
}

// Takes ASCII digits only, since QChar's own digit test also accepts those of other scripts. An
// empty tail is refused: a key that is just the stem has no number.
bool all_digits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// Everything before the sequence digits. For article() in March 2031 it is "WG" + "2031" + "03" =
// "WG203103"; a new month gives a new stem, so the sequence starts at 1 again.
QString KeyFormat::stem(const QDate &today) const
{
    QString s = prefix;
    switch (date_part) {
    case KeyDatePart::None:
        break;
    case KeyDatePart::Year:
        s += QString::number(today.year());
        break;
    case KeyDatePart::YearMonth:
        s += QString::number(today.year()) + month_text(today);
        break;
    }
    return s + infix;
}

// Replaces the prefix and keeps date, infix and width. The one table with a hyphen after the
// owner's key must match writer_task(), or its keys would be counted under another stem.
KeyFormat KeyFormat::for_scope(const QString &owner_key) const
{
    KeyFormat f = *this;
    if (table == QLatin1String("代写任务明细表"))
        f.prefix = owner_key + QLatin1Char('-');
    else
        f.prefix = owner_key;
    return f;
}

namespace key_formats {
KeyFormat article()
{
    return make(QStringLiteral("文章信息表"), QStringLiteral("文章编号"), QStringLiteral("WG"), KeyDatePart::YearMonth,
                {}, 4);
}
// With "XS0001" in March 2031 the first key is "XS0001-203103001".
KeyFormat writer_task(const QString &w)
{
    return make(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), w + QLatin1Char('-'),
                KeyDatePart::YearMonth, {}, 3, true);
}
KeyFormat ledger_entry()
{
    return make(QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), QStringLiteral("ZZ"),
                KeyDatePart::YearMonth, {}, 5);
}
// Under entry "ZZ20310300001" the first detail is "ZZ20310300001MX001"; the letters keep the
// detail's digits apart from those of the entry.
KeyFormat ledger_detail(const QString &e)
{
    return make(QStringLiteral("文稿财务明细表"), QStringLiteral("明细编号"), e, KeyDatePart::None,
                QStringLiteral("MX"), 3, true);
}
KeyFormat mailing(const QString &a)
{
    return make(QStringLiteral("寄刊登记表"), QStringLiteral("寄刊编号"), a, KeyDatePart::None, QStringLiteral("YD"), 2,
                true);
}
KeyFormat transfer(const QString &a)
{
    return make(QStringLiteral("文章转让信息表"), QStringLiteral("转让编号"), a, KeyDatePart::None,
                QStringLiteral("ZR"), 2, true);
}
KeyFormat journal_account(const QString &j)
{
    return make(QStringLiteral("期刊收款账户表"), QStringLiteral("账户编号"), j, KeyDatePart::None,
                QStringLiteral("ZH"), 2, true);
}
// Without a prefix the stem is the bare year, so the keys are all digits, such as "20310001".
KeyFormat contact()
{
    return make(QStringLiteral("期刊联系人信息表"), QStringLiteral("联系人编号"), {}, KeyDatePart::Year, {}, 4);
}
// Has the same "ZZ" as ledger_entry(), but the two never mix: a sequence is looked for only in the
// format's own table and column.
KeyFormat author()
{
    return make(QStringLiteral("作者信息表"), QStringLiteral("编号"), QStringLiteral("ZZ"), KeyDatePart::Year, {}, 5);
}
KeyFormat writer()
{
    return make(QStringLiteral("写手信息表"), QStringLiteral("写手编号"), QStringLiteral("XS"), KeyDatePart::None, {},
                4);
}
KeyFormat fee_category()
{
    return make(QStringLiteral("代写计费类别表"), QStringLiteral("编号"), QStringLiteral("DXF"), KeyDatePart::None, {},
                4);
}
KeyFormat journal()
{
    return make(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"), QStringLiteral("QK"), KeyDatePart::None,
                {}, 4);
}
KeyFormat agent()
{
    return make(QStringLiteral("下级代理信息表"), QStringLiteral("编号"), QStringLiteral("HZR"), KeyDatePart::None, {},
                4);
}
KeyFormat staff()
{
    return make(QStringLiteral("员工信息表"), QStringLiteral("编号"), QStringLiteral("YG"), KeyDatePart::None, {}, 4);
}
KeyFormat waybill_template()
{
    return make(QStringLiteral("快递单输出位置信息表"), QStringLiteral("编号"), QStringLiteral("K"), KeyDatePart::None,
                {}, 3);
}
KeyFormat certificate_template()
{
    return make(QStringLiteral("证书模板主表"), QStringLiteral("编号"), QStringLiteral("MB"), KeyDatePart::None, {}, 3);
}
} // namespace key_formats

// `n` is the last number used. With width 4, 9 gives "0010" and 9999 gives "10000": the width is a
// minimum and nothing is cut off.
QString next_padded_number(const QString &prefix, int width, qint64 n)
{
    QString digits = QString::number(n + 1);
    if (digits.size() < width)
        digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    return prefix + digits;
}

namespace {

// Greatest sequence number among the keys of the scope (0 when none).
Fetched<qint64> greatest_sequence(const QSqlDatabase &db, const KeyFormat &f, const QString &stem)
{
    // Every key of the scope starts with the stem; the tail must be a number.
    // Compare numerically: in text order "YD100" sorts before "YD99".
    if (dialect_of(db).kind() == DatabaseKind::Sqlite) {
        // The range on the binary collation uses the key's index (":" follows
        // "9" and every key in it starts with the stem); SQLite takes the
        // maximum itself, so a month of 10,000 keys costs no round trips.
        const int from = int(stem.size()) + 1;
        Sql q(db);
        // `from` is the position of the first character after the stem, counted from 1. For the 8
        // characters of "WG203103" it is 9, and the allowed lengths 9 to 26 leave a tail of 1 to
        // 18 digits, which fits 64 bits. The values are bound by position, hence `from` three
        // times.
        if (!q.exec(QStringLiteral("SELECT MAX(CAST(SUBSTR(%1, ?) AS INTEGER)) FROM %2 WHERE %1 >= ? AND %1 < ? "
                                   "AND LENGTH(%1) BETWEEN ? AND ? AND SUBSTR(%1, ?) NOT GLOB '*[^0-9]*'")
                        .arg(quote_identifier(f.column), quote_identifier(f.table)),
                    {from, stem, stem + QLatin1Char(':'), from, from + 17, from}))
            return Fetched<qint64>::failed(q.error_text());
        // MAX over no rows is NULL, which reads as 0 and makes the first key number 1.
        return Fetched<qint64>::found(q.next() ? std::max<qint64>(0, q.value(0).toLongLong()) : 0);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2%3 WHERE %1 LIKE ? ESCAPE '\\'")
                      .arg(quote_identifier(f.column), quote_identifier(f.table), key_read_lock_hint(db));
    const QVariantList params{escape_like_wildcards(stem) + QLatin1Char('%')};
    Sql q(db);
    if (!q.exec(sql, params))
        return Fetched<qint64>::failed(q.error_text());
    qint64 best = 0;
    while (q.next()) {
        const QString key = q.value(0).toString();
        // LIKE may ignore case, depending on the column's collation; this keeps only keys with
        // exactly this stem.
        if (!key.startsWith(stem))
            continue;
        const QStringView tail = QStringView(key).mid(stem.size());
        // Same limits as the SQLite query: any number of 18 digits fits qint64, one of 19 may not.
        if (!all_digits(tail) || tail.size() > 18)
            continue;
        best = std::max(best, tail.toLongLong());
    }
    return Fetched<qint64>::found(best);
}

KeyResult key_from(const KeyFormat &f, const QString &stem, qint64 n)
{
    // Past its width the sequence simply takes one more digit; the greatest
    // key is found by number, so the longer key is seen as the newest.
    KeyResult r;
    r.ok = true;
    r.key = next_padded_number(stem, f.width, n);
    return r;
}

KeyResult failed(const QString &message)
{
    KeyResult r;
    r.message = message;
    return r;
}

} // namespace

// Reserves nothing: until a row with the key is inserted, a second call returns the same one. An
// invalid `today` stands for the current date.
KeyResult next_key(const QSqlDatabase &db, const KeyFormat &format, const QDate &today)
{
    const QDate day = today.isValid() ? today : QDate::currentDate();
    const QString stem = format.stem(day);
    const Fetched<qint64> n = greatest_sequence(db, format, stem);
    if (!n.has_value()) {
        KeyResult r;
        r.message = n.error;
        return r;
    }
    return key_from(format, stem, *n);
}

// UPDLOCK lets one transaction at a time read the keys this way, and HOLDLOCK keeps the range
// locked until it ends, so no new key slips in. Outside a transaction the locks go with the
// statement and protect nothing after it.
QString key_read_lock_hint(const QSqlDatabase &db)
{
    // SQLite serialises writers with BEGIN IMMEDIATE instead.
    return dialect_of(db).kind() == DatabaseKind::SqlServer ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") : QString();
}

// `insert` must write the row with the key it is given, on this same connection so that it belongs
// to the transaction, and put the database's error in its second argument when it fails.
// `attempts` counts the calls of `insert`.
KeyResult insert_with_new_key(const QSqlDatabase &db, const KeyFormat &format, const KeyedInsert &insert, int attempts,
                              const QDate &today)
{
    // Fixed once, so that tries on both sides of midnight stay under one stem.
    const QDate day = today.isValid() ? today : QDate::currentDate();
    const QString stem = format.stem(day);
    // Reading the greatest key and inserting happen in one write transaction
    // (joining the caller's), so other clients wait instead of taking the
    // same number; the UNIQUE index and the retry below remain the last guard.
    Transaction tx(db);
    if (!tx.started()) {
        const QString why = tx.begin_error();
        return failed(why.isEmpty() ? QStringLiteral("数据库正忙，无法开始保存，请稍后再试！") : why);
    }
    KeyResult r = next_key(db, format, day);
    if (!r.ok)
        return r;
    // Cuts the number back out of the key: "WG2031030013" with stem "WG203103" gives 13.
    qint64 tried = r.key.mid(stem.size()).toLongLong();
    for (int i = 0; i < attempts; ++i) {
        QSqlError err;
        if (insert(r.key, &err)) {
            QString error;
            if (!tx.commit(&error))
                return failed(error);
            return r;
        }
        // Another number helps only when this one was taken; every other error goes to the user at
        // once.
        if (!dialect_of(db).is_unique_violation(err))
            return failed(user_error_text(err));
        // Someone else took the number: go past both it and the newest key.
        const Fetched<qint64> seen = greatest_sequence(db, format, stem);
        if (!seen.has_value())
            return failed(seen.error);
        // If 13 was refused while the greatest key read is still 12, max(12, 13) leads to 14.
        // Going by the read alone would offer 13 again until the attempts ran out.
        r = key_from(format, stem, std::max(*seen, tried));
        tried = r.key.mid(stem.size()).toLongLong();
    }
    return failed(QStringLiteral("多次尝试后仍无法生成不重复的编号，请稍后再试！"));
}

// The month needs its two digits: the stem "WG20311" for January would also begin every key of
// November, "WG203111".
QString month_text(const QDate &date)
{
    const int m = date.month();
    return m > 9 ? QString::number(m) : QLatin1Char('0') + QString::number(m);
}

QString current_month_text()
{
    return month_text(QDate::currentDate());
}

// The result works only in a LIKE with ESCAPE '\', as the key query has it. The bracket is escaped
// because it opens a character set on SQL Server; "5%_a" becomes "5\%\_a".
QString escape_like_wildcards(const QString &word)
{
    QString out;
    out.reserve(word.size() * 2);
    for (QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// An empty word gives "%%", which matches every text that is not NULL.
QString like_contains_pattern(const QString &word)
{
    return QLatin1Char('%') + escape_like_wildcards(word) + QLatin1Char('%');
}

// Masked columns are left out, since a hit in one would give away the value it hides.
QStringList visible_search_fields()
{
    return unmasked_columns(search_field_names());
}

namespace {

bool table_exists(const QSqlDatabase &db, const QString &table)
{
    return db.tables().contains(table);
}

} // namespace

// Takes the greater of the engine's counter and the highest identity stored. With the counter at
// 57 and the last rows deleted down to 52 the answer is 57, so the numbers 53 to 57 count as used.
// Tables not in the database are skipped, while one failed query fails the whole reading.
Fetched<IdentitySequences> read_identity_sequences(const QSqlDatabase &db)
{
    const bool sqlite = dialect_of(db).kind() == DatabaseKind::Sqlite;
    IdentitySequences out;
    for (const TableDef &t : schema_tables()) {
        if (t.identity.isEmpty() || !table_exists(db, t.name))
            continue;
        Sql q(db);
        const QString engine = sqlite ? QStringLiteral("(SELECT [seq] FROM [sqlite_sequence] WHERE [name] = ?)")
                                      : QStringLiteral("IDENT_CURRENT(?)");
        // Either part can be NULL, for a table that never had a row for example, and then counts
        // as 0. The table's name is the one bound value for both engines.
        if (!q.exec(QStringLiteral("SELECT COALESCE(%1, 0), COALESCE((SELECT MAX(%2) FROM %3), 0)")
                        .arg(engine, quote_identifier(t.identity), quote_identifier(t.name)),
                    {t.name})
            || !q.next())
            return Fetched<IdentitySequences>::failed(q.error_text());
        out.insert(t.name, qMax(q.value(0).toLongLong(), q.value(1).toLongLong()));
    }
    return Fetched<IdentitySequences>::found(out);
}

// Only raises: with a floor of 57, a counter at 40 is moved up and one at 60 stays. Lowering one
// would hand out identities again, and an identity is what tells a row from a later one with the
// same number.
Outcome raise_identity_sequences(const QSqlDatabase &db, const IdentitySequences &floor)
{
    const Fetched<IdentitySequences> now = read_identity_sequences(db);
    if (!now.has_value())
        return Outcome::failure(now.error);
    const bool sqlite = dialect_of(db).kind() == DatabaseKind::Sqlite;
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    for (auto it = floor.cbegin(); it != floor.cend(); ++it) {
        const TableDef *t = schema_table(it.key());
        if (!t || t->identity.isEmpty() || !now->contains(t->name) || now->value(t->name) >= it.value())
            continue;
        QString error;
        bool ok;
        if (sqlite) {
            // SQLite keeps no entry for a table that has had no insert yet, so an UPDATE could
            // find nothing to change; removing and adding works in both cases. After a floor of 57
            // the next row gets 58.
            ok = exec_sql(db, QStringLiteral("DELETE FROM [sqlite_sequence] WHERE [name] = ?"), {t->name}, &error)
              && exec_sql(db, QStringLiteral("INSERT INTO [sqlite_sequence] ([name], [seq]) VALUES (?, ?)"),
                          {t->name, it.value()}, &error);
        } else {
            // The next identity is the reseed value or one above it, as the
            // table's history decides: one above the floor is free either way.
            // The name is the registry's own; the value a number.
            QString name = quote_identifier(t->name);
            // The quoted name stands inside a string literal here, so its apostrophes are doubled.
            name.replace(QLatin1Char('\''), QStringLiteral("''"));
            ok = exec_sql(db, QStringLiteral("DBCC CHECKIDENT (N'%1', RESEED, %2)").arg(name).arg(it.value() + 1), {},
                          &error);
        }
        // Returns before the commit, so counters raised earlier in the loop are not committed
        // alone.
        if (!ok)
            return Outcome::failure(error);
    }
    QString error;
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

} // namespace manudesk
