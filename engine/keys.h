#pragma once
// Key numbering, date texts and search-text escaping.

#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/outcome.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>

namespace manudesk {

// The date part a key carries after its prefix.
enum class KeyDatePart { None, Year, YearMonth };

// One key format: scope prefix (fixed text or the owner's key), date part,
// an infix after the date, and the width of the zero-filled sequence.
struct KeyFormat {
    QString table;
    QString column;
    QString prefix; // "WG", "XS"; for scoped keys set by for_scope()
    KeyDatePart date_part = KeyDatePart::None;
    QString infix; // text after the date part ("MX", "YD", ...)
    int width = 4;
    bool scoped = false; // prefix is the owner's key + a separator

    // The stem every key of this scope starts with, for the given day.
    QString stem(const QDate &today) const;
    // A copy whose prefix is built from the owner's key (writer, entry, manuscript, journal).
    KeyFormat for_scope(const QString &owner_key) const;
};

// The key formats of the system.
namespace key_formats {
KeyFormat article();                                      // 文章信息表.文章编号       WG yyyyMM ####
KeyFormat writer_task(const QString &writer_number);      // 代写任务明细表.任务编号  XS0001- yyyyMM ###
KeyFormat ledger_entry();                                 // 财务总账收支表.总账编号   ZZ yyyyMM #####
KeyFormat ledger_detail(const QString &entry_number);     // 文稿财务明细表.明细编号  <entry> MX ###
KeyFormat mailing(const QString &article_number);         // 寄刊登记表.寄刊编号    <article> YD ##
KeyFormat transfer(const QString &article_number);        // 文章转让信息表.转让编号 <article> ZR ##
KeyFormat journal_account(const QString &journal_number); // 期刊收款账户表.账户编号 <journal> ZH ##
KeyFormat contact();                                      // 期刊联系人信息表.联系人编号 yyyy ####
KeyFormat author();                                       // 作者信息表.编号             ZZ yyyy #####
KeyFormat writer();                                       // 写手信息表.写手编号         XS ####
KeyFormat fee_category();                                 // 代写计费类别表.编号         DXF ####
KeyFormat journal();                                      // 合作期刊信息表.期刊编号     QK ####
KeyFormat agent();                                        // 下级代理信息表.编号         HZR ####
KeyFormat staff();                                        // 员工信息表.编号             YG ####
KeyFormat waybill_template();                             // 快递单输出位置信息表.编号   K ###
KeyFormat certificate_template();                         // 证书模板主表.编号           MB ###
} // namespace key_formats

// The prefix followed by n + 1, zero-filled to width digits (never cut).
QString next_padded_number(const QString &prefix, int width, qint64 n);

// On failure `message` says why no key could be made.
struct KeyResult : Outcome {
    QString key;
};

// The next key of a format: one above the greatest existing sequence of its
// scope, compared by number (keys whose tail is not a number are ignored);
// a dated scope starts again at 1. A sequence that outgrows its width takes
// one more digit (WG2026129999 -> WG20261210000). `today` defaults to the
// current date.
KeyResult next_key(const QSqlDatabase &db, const KeyFormat &format, const QDate &today = {});

// Generates a key and runs `insert` with it, both inside one write
// transaction (joining the caller's one), so concurrent clients queue for
// the number instead of colliding. When the insert still hits the UNIQUE
// index, takes the next number and retries. `insert` returns false on
// failure and fills the error; a failure dooms the caller's transaction.
using KeyedInsert = std::function<bool(const QString &key, QSqlError *error)>;
KeyResult insert_with_new_key(const QSqlDatabase &db, const KeyFormat &format, const KeyedInsert &insert,
                              int attempts = 25, const QDate &today = {});

// Table hint that makes a key read inside a transaction hold its range
// until commit: " WITH (UPDLOCK, HOLDLOCK)" on SQL Server, empty on SQLite.
QString key_read_lock_hint(const QSqlDatabase &db);

// The identity sequences of the tables that have an identity column: the
// last identity each has handed out (the engine's sequence, or the greatest
// stored identity when that is higher). Tables the database lacks are left out.
using IdentitySequences = QHash<QString, qint64>;
Fetched<IdentitySequences> read_identity_sequences(const QSqlDatabase &db);
// Raises every table's sequence to at least its value in `floor` (never
// lowers one), so that no identity handed out before is handed out again
// (a restore brings back older sequences). Inside the caller's transaction.
Outcome raise_identity_sequences(const QSqlDatabase &db, const IdentitySequences &floor);

// The current month as two digits.
QString current_month_text();
QString month_text(const QDate &date);

// Escapes a search word for `LIKE ? ESCAPE '\'`: "\", "%", "_" and "[" are
// each preceded by "\", so they match literally on SQLite and SQL Server.
QString escape_like_wildcards(const QString &word);
// "%word%" with the word escaped, for a contains-search.
QString like_contains_pattern(const QString &word);
// The LIKE operator text to put after a column: "LIKE ? ESCAPE '\'".
inline const QString kLikeEscaped = QStringLiteral("LIKE ? ESCAPE '\\'");

// The 25 search fields less those the signed-in user may not see (rights.h masking).
QStringList visible_search_fields();

} // namespace manudesk
