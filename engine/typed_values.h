#pragma once
// Readers of the values people type into boxes: dates, amounts and whole
// numbers. Every box of a kind reads through its reader, so a text is either
// read the same way everywhere or refused everywhere; it is never quietly
// taken as NULL or 0.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace manudesk {

// True for the value types a driver hands back for numbers (not bool, not
// text): what a sheet writes as a number and a row reads as it is.
bool is_number_value(const QVariant &value);

enum class TypedKind { Date, Amount, WholeNumber };

// What a reader made of a text. An empty (or blank) text is readable and
// `empty`; what it means is up to the box (a NULL date, a 0 amount).
template <typename T>
struct Typed {
    bool ok = false;    // readable (empty included)
    bool empty = false; // nothing typed
    T value{};
};

// "2024-3-1", "2024-03-01", "2024/3/1", "2024.3.1" or "2024年3月1日",
// optionally followed by a time "8:05" or "08:05:00".
Typed<QDateTime> read_typed_date(const QString &text);
// A date the database cannot hold (DATETIME runs from 1753 to 9999), and a
// text of a date form whose date is such a one ("1600-01-01"): the reader
// refuses it, and a message can say why.
bool date_outside_stored_range(const QDateTime &value);
bool date_text_outside_stored_range(const QString &text);
// "1753年1月1日至9999年12月31日"
QString stored_date_range_text();
// Digits with an optional sign and decimal point, optionally with ","
// grouping by thousands, full-width digits, surrounding spaces and a
// trailing "元".
Typed<double> read_typed_amount(const QString &text);
// As an amount, without a decimal point.
Typed<qlonglong> read_typed_whole_number(const QString &text);

// Whole-number columns are 32-bit integers on every database.
inline constexpr qlonglong kWholeMin = -2147483647LL - 1;
inline constexpr qlonglong kWholeMax = 2147483647LL;

// A whole-number box read with its range. `ok` is false for a text the
// reader refuses ("2.5" among them) and for a value outside [min, max];
// `message` then names the box. An empty box is ok and `empty`: whether that
// is allowed is the box's own rule.
struct WholeNumberRead : Typed<qlonglong> {
    QString message;
};
WholeNumberRead read_whole_number_box(const QString &text, const QString &label, qlonglong min = kWholeMin,
                                      qlonglong max = kWholeMax);
// A box text as a whole number of a 32-bit column, read as the boxes are
// checked ("1,500" included); text that is no such number gives 0, so callers
// check the box first.
int whole_from_text(const QString &text);
// A box text as a decimal number, read as amount boxes are checked; text
// that is no such number gives 0, so callers check the box first.
double number_from_text(const QString &text);
// "“label”应为min到max之间的整数。"
QString whole_range_message(const QString &label, qlonglong min, qlonglong max);

// True when the kind's reader reads the text (empty included).
bool typed_text_readable(TypedKind kind, const QString &text);
// The forms a box of the kind takes, for messages.
QString typed_expected_form(TypedKind kind);
// Message for a box whose text cannot be read.
QString typed_refusal_message(const QString &label, TypedKind kind);

// Whether a box's text that is not readable yet could still become so as
// the user types on (a validator's "intermediate"): every character belongs
// to a readable text of the kind.
bool typed_text_may_become_readable(TypedKind kind, const QString &input);

} // namespace manudesk
