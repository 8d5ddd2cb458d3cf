/*
 * Turns text typed into boxes into dates, amounts and whole numbers, or refuses it. Each reader
 * normalises the text, tests it against a strict pattern and only then converts it, so partly
 * matching text is refused rather than cut short. The box helpers, the refusal messages and the
 * keystroke filter build on the same readers, which means that a change to an accepted form has to
 * be carried into the expected-form texts and the allowed characters as well.
 */
#include "engine/typed_values.h"

#include "engine/db.h"

#include "engine/keys.h"

#include <QRegularExpression>

#include <cmath>

namespace manudesk {

bool is_number_value(const QVariant &value)
{
    // Types not listed, such as Bool, Long and the char types, count as no number.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

namespace {

const QChar kYuan(0x5143); // 元

// Full-width digits as ASCII digits; other characters unchanged.
QString ascii_digits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // The offset within the full-width block is the digit itself: U+FF13 less U+FF10 is 3,
        // giving '3'.
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return out;
}

// The number part of an amount or whole-number text: trimmed, full-width
// digits made ASCII, a trailing 元 dropped.
QString number_core(const QString &text)
{
    QString t = ascii_digits(text.trimmed());
    // The second trim removes a space before the sign: "１２ 元" becomes "12 元" and then "12". One 元
    // is dropped, so "5元元" leaves "5元", which the patterns refuse.
    if (t.endsWith(kYuan))
        t = t.chopped(1).trimmed();
    return t;
}

// Adds three capture groups (hour, minute, second) after those of the pattern it is appended to;
// the group numbers used below depend on that.
const QString kTimePattern = QStringLiteral("(?:\\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?");

} // namespace

namespace {

// A date of one of the typed forms, whatever its year.
Typed<QDateTime> read_date_any_year(const QString &text)
{
    Typed<QDateTime> r;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        r.ok = r.empty = true;
        return r;
    }
    // A time needs a space after the separator forms; 日 ends the date itself.
    static const QRegularExpression separated(QStringLiteral(
        "^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})(?:\\s+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    static const QRegularExpression chinese(QStringLiteral("^([0-9]{4})\u5e74([0-9]{1,2})\u6708([0-9]{1,2})\u65e5")
                                            + kTimePattern + QStringLiteral("$"));
    // first_time is the group number of the hour; minute and second follow it. It is 5 for the
    // separator form and 4 for the Chinese one, because the former spends group 2 on the
    // separator. The \2 in that pattern demands the same separator again, so "2024-3/1" does not
    // match.
    int year = 0, month = 0, day = 0, first_time = 0;
    QRegularExpressionMatch m = separated.match(t);
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(3).toInt();
        day = m.captured(4).toInt();
        first_time = 5;
    } else {
        m = chinese.match(t);
        if (!m.hasMatch())
            return r;
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        first_time = 4;
    }
    // The patterns check digit counts only; a day such as 2024-2-30 is refused here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return r;
    QTime time(0, 0);
    // "2024-3-1 8:05" gives 8, 5 and 0, as missing seconds count as zero. Without a time the value
    // is midnight. "24:00" fits the pattern but is no valid QTime and refuses the whole text.
    if (m.hasCaptured(first_time)) {
        time = QTime(m.captured(first_time).toInt(), m.captured(first_time + 1).toInt(),
                     m.hasCaptured(first_time + 2) ? m.captured(first_time + 2).toInt() : 0);
        if (!time.isValid())
            return r;
    }
    r.ok = true;
    r.value = QDateTime(date, time);
    return r;
}

} // namespace

Typed<QDateTime> read_typed_date(const QString &text)
{
    Typed<QDateTime> r = read_date_any_year(text);
    // SQL Server's DATETIME starts in 1753; an earlier year is a typo ("1024-3-1").
    if (r.ok && !r.empty && r.value.date().year() < kEarliestStoredYear)
        return {};
    return r;
}

bool date_outside_stored_range(const QDateTime &value)
{
    // An invalid value is not reported as outside the range; callers have to test validity
    // separately.
    return value.isValid() && (value.date().year() < kEarliestStoredYear || value.date().year() > 9999);
}

bool date_text_outside_stored_range(const QString &text)
{
    // Uses the reader without the year limit, because read_typed_date has already turned such a
    // text into a plain refusal and the reason would be lost.
    const Typed<QDateTime> r = read_date_any_year(text);
    return r.ok && !r.empty && date_outside_stored_range(r.value);
}

QString stored_date_range_text()
{
    return QStringLiteral("%1年1月1日至9999年12月31日").arg(kEarliestStoredYear);
}

Typed<double> read_typed_amount(const QString &text)
{
    Typed<double> r;
    const QString t = number_core(text);
    if (t.isEmpty()) {
        // A lone 元 is no amount.
        r.ok = r.empty = text.trimmed().isEmpty();
        return r;
    }
    // Commas are accepted only as proper thousands groups: "1,500.00" matches and "15,00" does
    // not. Every part of the pattern is optional, so "+" or "." alone would match too; the
    // separate digit test refuses those.
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)?(?:\\.[0-9]*)?$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (!form.match(t).hasMatch() || !t.contains(digit))
        return r;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // A long run of digits can pass the pattern and still exceed what a double holds.
    if (!ok || !std::isfinite(v))
        return r;
    r.ok = true;
    r.value = v;
    return r;
}

Typed<qlonglong> read_typed_whole_number(const QString &text)
{
    Typed<qlonglong> r;
    const QString t = number_core(text);
    if (t.isEmpty()) {
        r.ok = r.empty = text.trimmed().isEmpty();
        return r;
    }
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)$"));
    if (!form.match(t).hasMatch())
        return r;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong v = plain.toLongLong(&ok);
    // Correctly formed digits beyond 64 bits fail here; read_whole_number_box recognises that case
    // for its message.
    if (!ok)
        return r;
    r.ok = true;
    r.value = v;
    return r;
}

int whole_from_text(const QString &text)
{
    const Typed<qlonglong> r = read_typed_whole_number(text);
    // The range is tested before the narrowing cast, so 3000000000 gives 0 and not a wrapped
    // value.
    return r.ok && r.value >= kWholeMin && r.value <= kWholeMax ? int(r.value) : 0;
}

double number_from_text(const QString &text)
{
    const Typed<double> r = read_typed_amount(text);
    return r.ok ? r.value : 0;
}

QString whole_range_message(const QString &label, qlonglong min, qlonglong max)
{
    QString name = label.trimmed();
    // Labels often carry a colon, ASCII or full-width; both are stripped so the message quotes the
    // bare name.
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return QStringLiteral("“%1”应为%2到%3之间的整数。").arg(name).arg(min).arg(max);
}

WholeNumberRead read_whole_number_box(const QString &text, const QString &label, qlonglong min, qlonglong max)
{
    WholeNumberRead r;
    const Typed<qlonglong> t = read_typed_whole_number(text);
    r.empty = t.empty;
    if (!t.ok) {
        // Digits beyond what a 64-bit number holds are still a whole number, only out of range.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9][0-9,]*$"));
        // "99999999999999999999" is all digits, so it gets the range message, while "2.5" gets the
        // message about the expected form.
        r.message = digits.match(number_core(text)).hasMatch() ? whole_range_message(label, min, max)
                                                               : typed_refusal_message(label, TypedKind::WholeNumber);
        return r;
    }
    // An empty box skips the range test and comes back as ok with value 0, even when min is above
    // 0; callers must look at `empty` first.
    if (!t.empty && (t.value < min || t.value > max)) {
        r.message = whole_range_message(label, min, max);
        return r;
    }
    r.ok = true;
    r.value = t.value;
    return r;
}

bool typed_text_readable(TypedKind kind, const QString &text)
{
    switch (kind) {
    case TypedKind::Date:
        return read_typed_date(text).ok;
    case TypedKind::Amount:
        return read_typed_amount(text).ok;
    case TypedKind::WholeNumber:
        return read_typed_whole_number(text).ok;
    }
    return false;
}

QString typed_expected_form(TypedKind kind)
{
    switch (kind) {
    case TypedKind::Date:
        return QStringLiteral("日期，如 2024-3-1、2024/3/1、2024.3.1 或 2024年3月1日，可带时间 8:05");
    case TypedKind::Amount:
        return QStringLiteral("金额，如 1500、-20.5、1,500.00 或 100.5元");
    case TypedKind::WholeNumber:
        return QStringLiteral("整数，如 12 或 1,500");
    }
    return {};
}

QString typed_refusal_message(const QString &label, TypedKind kind)
{
    QString name = label.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return QStringLiteral("“%1”的内容无法识别，请填写%2。").arg(name, typed_expected_form(kind));
}

bool typed_text_may_become_readable(TypedKind kind, const QString &input)
{
    // Characters a readable text of the kind is made of: anything else can
    // never become readable.
    QString allowed;
    switch (kind) {
    case TypedKind::Date:
        allowed = QStringLiteral("0123456789-/.: \u5e74\u6708\u65e5");
        break;
    case TypedKind::Amount:
        allowed = QStringLiteral("0123456789+-,. ") + kYuan;
        break;
    case TypedKind::WholeNumber:
        // A typed "." stays in the box, so the save names the box rather
        // than the keystroke vanishing ("2.5" turning into "25").
        allowed = QStringLiteral("0123456789+-,. ") + kYuan;
        break;
    }
    // Full-width digits are converted only for the kinds whose readers convert them; the date
    // patterns take ASCII digits alone.
    const QString t = kind == TypedKind::Date ? input : ascii_digits(input);
    // Looks at characters, not at their order: "2024--" passes because it can still be edited into
    // a date, while a letter is refused at once.
    for (const QChar c : t) {
        if (!allowed.contains(c) && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace manudesk
