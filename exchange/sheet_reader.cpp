/*
 * Reads one worksheet of an .xlsx or .xls workbook into a sparse cell store, holding rows,
 * columns, cells, text and unpacked bytes to the caller's limits. The file's suffix picks the
 * reader. For .xlsx one archive part is open at a time: workbook, relations, shared strings,
 * styles and last the sheet, whose cells point into the strings and styles read before it. For
 * .xls FreeXL hands over the cells by position. Both fill a SheetData, which pools its texts and
 * sorts its cells when they are read back; a failure travels back as a message in the result.
 */
#include "exchange/sheet_reader.h"

#include "engine/keys.h"
#include "engine/money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace manudesk {

namespace {

// %1 is the path when the file itself cannot be opened as a workbook, and the part's name when one
// inside the archive cannot be read.
const QString kNotWorkbook = QStringLiteral("不是有效的EXCEL文档：%1");
const QString kCannotOpen = QStringLiteral("EXCEL文档打开失败：%1");
const QString kTooLarge = QStringLiteral("EXCEL文档内容过大，已拒绝读取：%1");
const QString kBadXml = QStringLiteral("EXCEL文档内容格式错误（%1 第%2行）：%3");
const QString kBadPart = QStringLiteral("EXCEL文档内容格式错误（%1）：%2");
const QString kNoSheet = QStringLiteral("EXCEL文档中没有名为“%1”的工作表");
const QString kTooManyCells = QStringLiteral("EXCEL工作表的单元格过多，已拒绝读取");
const QString kCellTooLong = QStringLiteral("EXCEL工作表第%1行第%2列的内容超过%3个字符，已拒绝读取");
const QString kStringTooLong = QStringLiteral("EXCEL文档中有超过%1个字符的文字，已拒绝读取");
const QString kTooManyStrings = QStringLiteral("EXCEL文档中的文字条目过多，已拒绝读取");
const QString kTooMuchText = QStringLiteral("EXCEL工作表的文字内容过多，已拒绝读取");

// Counts the text placed in cells so that a small file cannot expand into
// gigabytes (one long shared string used by many cells).
class TextBudget {
public:
    // Keeps a reference, so the limits must outlive the budget; both readers pass their own
    // parameter, which does.
    explicit TextBudget(const SheetLimits &limits) : limits_(limits) {}
    Outcome take(int row, int column, const SheetCell &cell)
    {
        // Dates, booleans and numbers pass uncounted, a number's kept source text included.
        if (cell.kind != SheetCell::Kind::Text && cell.kind != SheetCell::Kind::Error)
            return Outcome::success();
        return take(row, column, cell.text.size());
    }
    // A text of `chars` characters placed in a cell.
    Outcome take(int row, int column, qsizetype chars)
    {
        // The single cell is checked before the sum, so that the message can name its row and
        // column.
        if (chars > limits_.max_cell_chars)
            return Outcome::failure(kCellTooLong.arg(row).arg(column).arg(limits_.max_cell_chars));
        // Counted per cell, not per distinct text: a shared string of 1000 characters used by 5000
        // cells takes 5,000,000 from the budget, though the pool holds it once.
        used_ += chars;
        if (used_ > limits_.max_text_chars)
            return Outcome::failure(kTooMuchText);
        return Outcome::success();
    }

private:
    const SheetLimits &limits_;
    qint64 used_ = 0;
};

} // namespace

// Whole numbers below 2^53 are printed exactly, larger ones from the file's own text or as an
// approximation, and numbers with a fraction go through money_text.
QString SheetCell::as_text() const
{
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Number: {
        // Account and card numbers are whole numbers of 16 and more digits:
        // rounding them to the digits an amount shows would change them.
        if (std::isfinite(number) && number == std::trunc(number)) {
            // 2^53 itself may stand for a larger number the double could not hold.
            if (std::fabs(number) < kSheetExactWhole)
                return QString::number(qlonglong(number));
            // Beyond that only the file's own text is true ("1e+308" is not
            // 309 digits); a file without one (.xls) shows the double as the
            // approximation it is, never as invented digits.
            const QString own = source.trimmed();
            // Only a leading plus is dropped: "+12345678901234567890" gives its twenty digits, and
            // an exponent stays as the file wrote it.
            if (!own.isEmpty())
                return own.startsWith(QLatin1Char('+')) ? own.mid(1) : own;
            // Seventeen significant digits are enough to tell any double from its neighbours; 1e20
            // comes out as "1e+20", with no row of zeros that would look exact.
            return QString::number(number, 'g', 17);
        }
        return money_text(number);
    }
    case Kind::Boolean:
        return number != 0.0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date:
        // A date cell without a valid date still has its number, so that is shown.
        if (!date.isValid())
            return money_text(number);
        // The flag is true when the time is exactly midnight, as it is for a serial without a
        // fraction.
        return format_date_text(date, date.time() == QTime(0, 0));
    }
    return {};
}

// Matches the case in which as_text falls back to the 17-digit form. There is no test for a whole
// value because doubles of 2^53 and more have no fraction.
bool SheetCell::digits_unknown() const
{
    return kind == Kind::Number && source.trimmed().isEmpty() && std::isfinite(number)
        && std::fabs(number) >= kSheetExactWhole;
}

// Rebuilds a cell from its slot. What aux means depends on the kind: a pool index for Text and
// Error, a pool index or -1 for a Number's source, an index into dates_ for Date. A position with
// no slot gives a default-constructed cell.
SheetCell SheetData::cell(int row, int column) const
{
    const Slot *slot = find(index(row, column));
    SheetCell c;
    if (!slot)
        return c;
    c.kind = SheetCell::Kind(slot->kind);
    c.number = slot->number;
    switch (c.kind) {
    case SheetCell::Kind::Text:
    case SheetCell::Kind::Error:
        c.text = text_at(slot->aux).toString();
        break;
    case SheetCell::Kind::Number:
        // -1 marks a number stored without its source text; the source then stays empty, which
        // digits_unknown relies on.
        if (slot->aux >= 0)
            c.source = text_at(slot->aux).toString();
        break;
    case SheetCell::Kind::Date:
        c.date = dates_.value(slot->aux);
        break;
    default:
        break;
    }
    return c;
}

// Settles first because row counts are not kept up while writes come out of order. A row whose
// cells were all emptied has no entry after that.
bool SheetData::row_is_empty(int row) const
{
    settle();
    return !row_cells_.contains(row);
}

// Before settling, slots_ may hold several values of one cell, or emptied ones, which must not be
// counted.
qsizetype SheetData::cell_count() const
{
    settle();
    return qsizetype(slots_.size());
}

namespace {
// A block of the text pool; a longer text gets a block of its own.
constexpr qsizetype kTextBlockChars = qsizetype(1) << 20;
// A place: block (20 bits), start in the block (22), length (22).
constexpr int kPlaceBits = 22;
// Twenty-two ones, 4194303, which is also the longest text a place can describe. Block 2, start 5,
// length 3 is packed as 2 << 44 | 5 << 22 | 3.
constexpr quint64 kPlaceMask = (quint64(1) << kPlaceBits) - 1;
} // namespace

// An index outside the pool gives an empty view. The view points into a block of the pool, so it
// must not be used after this sheet is gone.
QStringView SheetData::text_at(qint32 index) const
{
    if (index < 0 || std::size_t(index) >= text_places_.size())
        return {};
    const quint64 place = text_places_[std::size_t(index)];
    const char16_t *block = text_blocks_[std::size_t(place >> (2 * kPlaceBits))].constData();
    return QStringView(block + ((place >> kPlaceBits) & kPlaceMask), qsizetype(place & kPlaceMask));
}

// Open addressing with linear probing. *slot receives the place of the match or, with a negative
// result, the free place where the text belongs. The table must have a free place, or the search
// for a text not in it would not end.
qint32 SheetData::find_text(QStringView text, size_t hash, qsizetype *slot) const
{
    // Works as a mask because the table size is a power of two: 1024, doubled at each growth. With
    // 1024 places, a probe that finds 1023 taken goes on at 0.
    const qsizetype mask = qsizetype(text_table_.size()) - 1;
    for (qsizetype i = qsizetype(hash) & mask;; i = (i + 1) & mask) {
        const qint32 index = text_table_[std::size_t(i)];
        if (index < 0 || text_at(index) == text) {
            *slot = i;
            return index;
        }
    }
}

// A text's place depends on the table size, so each index is entered anew. The indexes themselves
// do not change, and slots that already hold them stay right.
void SheetData::grow_text_table()
{
    std::vector<qint32> old;
    old.swap(text_table_);
    text_table_.assign(std::max<std::size_t>(1024, old.size() * 2), -1);
    for (const qint32 index : old) {
        if (index < 0)
            continue;
        qsizetype slot = 0;
        find_text(text_at(index), qHash(text_at(index)), &slot);
        text_table_[std::size_t(slot)] = index;
    }
}

// Returns the index of an equal text if the pool has one, else appends the text. Equal texts
// therefore share one index and one copy of their characters.
qint32 SheetData::keep_text(QStringView text)
{
    // The length has to fit its 22 bits; a longer one would spill into the bits of the start.
    text = text.left(qsizetype(kPlaceMask));
    // Kept at most half full, so a probe ends soon at a free slot.
    if (2 * (text_places_.size() + 1) > text_table_.size())
        grow_text_table();
    // The search comes after any growth, since growing would move the free place that it returns.
    const size_t hash = qHash(text);
    qsizetype slot = 0;
    if (const qint32 found = find_text(text, hash, &slot); found >= 0)
        return found;
    const qsizetype n = text.size();
    // A block never grows past what it reserved: the texts in it stay where they are.
    if (text_blocks_.empty() || text_blocks_.back().size() + n > text_blocks_.back().capacity()) {
        // The room left in the previous block is given up. A text of 3,000,000 characters reserves
        // that many here, a short one the usual 1,048,576.
        text_blocks_.emplace_back();
        text_blocks_.back().reserve(std::max(n, kTextBlockChars));
    }
    QList<char16_t> &block = text_blocks_.back();
    // Taken before the resize, while the size is still where the new text begins.
    const quint64 start = quint64(block.size());
    block.resize(block.size() + n);
    std::copy(text.utf16(), text.utf16() + n, block.data() + start);
    // Shifts bind tighter than |, so the three fields are packed without parentheses: block, then
    // start, then length in the lowest bits.
    text_places_.push_back(quint64(text_blocks_.size() - 1) << (2 * kPlaceBits) | start << kPlaceBits | quint64(n));
    const qint32 index = qint32(text_places_.size() - 1);
    // Enters the text at the free place that find_text reported, which nothing has taken since.
    text_table_[std::size_t(slot)] = index;
    return index;
}

// Lets many cells point at one text already in the pool, without building a string for each. The
// index must come from keep_text of this same sheet.
void SheetData::set_kept_text(int row, int column, qint32 text_index)
{
    // Columns stay below 65536 because dividing a key by 65536 must give back its row. A position
    // or index out of range is ignored without a report.
    if (row < 1 || column < 1 || column >= 65536 || text_index < 0 || std::size_t(text_index) >= text_places_.size())
        return;
    place(Slot{index(row, column), 0.0, text_index, quint8(SheetCell::Kind::Text)}, true);
    rows_ = std::max(rows_, row);
    columns_ = std::max(columns_, column);
}

// Stores one value, with the parts that do not fit a slot kept aside in the text pool or dates_.
// Positions count from 1, and one out of range is ignored.
void SheetData::set(int row, int column, const SheetCell &cell)
{
    if (row < 1 || column < 1 || column >= 65536)
        return;
    Slot slot{index(row, column), cell.number, -1, quint8(cell.kind)};
    switch (cell.kind) {
    // Emptying a cell does not widen rows_ and columns_, and does not shrink them either.
    case SheetCell::Kind::Empty:
        place(slot, false);
        return;
    case SheetCell::Kind::Text:
    case SheetCell::Kind::Error:
        slot.aux = keep_text(cell.text);
        break;
    case SheetCell::Kind::Number:
        if (!cell.source.isEmpty())
            slot.aux = keep_text(cell.source);
        break;
    case SheetCell::Kind::Date:
        // Dates are only appended, not looked up for an equal one, so the indexes held by earlier
        // slots stay valid.
        dates_.append(cell.date);
        slot.aux = qint32(dates_.size() - 1);
        break;
    case SheetCell::Kind::Boolean:
        break;
    }
    place(slot, true);
    rows_ = std::max(rows_, row);
    columns_ = std::max(columns_, column);
}

// While settled_ is true, slots_ is in strictly rising key order, holds no empty slot, and
// row_cells_ agrees with it. Writing in sheet order keeps that true at the cost of one append per
// cell.
void SheetData::place(const Slot &slot, bool has_value)
{
    // A sheet's cells come row by row, left to right: appended in order they
    // need no index. Anything else is settled (sorted) when next read.
    if (!slots_.empty() && slots_.back().key == slot.key) {
        slots_.back() = slot; // the same cell again: the later value wins
        settled_ = false;     // an emptied cell leaves its row count behind
        return;
    }
    if (!has_value && (slots_.empty() || slots_.back().key < slot.key))
        return; // emptying a cell never set
    // A key below the last one breaks the order. The slot is still appended, and sorting is put
    // off until a read, so many stray writes cost one sort.
    if (!slots_.empty() && slots_.back().key > slot.key)
        settled_ = false;
    slots_.push_back(slot);
    // Row counts are kept up only while settled, because settle counts them afresh otherwise. The
    // division takes the column out of the key.
    if (settled_)
        ++row_cells_[int(slot.key / 65536)];
}

// Though const, this rewrites slots_ and row_cells_. The first read after unordered writes must
// therefore not happen in two threads at once.
void SheetData::settle() const
{
    if (settled_)
        return;
    // Later values of a cell win: sorted stably, the last of equal keys stays.
    std::stable_sort(slots_.begin(), slots_.end(), [](const Slot &a, const Slot &b) { return a.key < b.key; });
    std::deque<Slot> kept;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // Another slot with the same key follows, so this one is out of date. Keys 5, 5, 7 with
        // the last one Empty leave just the second 5.
        if (i + 1 < slots_.size() && slots_[i + 1].key == slots_[i].key)
            continue;
        // An Empty slot has to survive until here, so that it can displace the earlier values of
        // its cell; then it goes too.
        if (slots_[i].kind != quint8(SheetCell::Kind::Empty))
            kept.push_back(slots_[i]);
    }
    slots_.swap(kept);
    row_cells_.clear();
    for (const Slot &slot : slots_)
        ++row_cells_[int(slot.key / 65536)];
    settled_ = true;
}

// The binary search needs sorted slots, hence the settling. The pointer is good only until the
// next write or sort.
const SheetData::Slot *SheetData::find(qint64 key) const
{
    settle();
    const auto it =
        std::lower_bound(slots_.begin(), slots_.end(), key, [](const Slot &slot, qint64 k) { return slot.key < k; });
    return it != slots_.end() && it->key == key ? &*it : nullptr;
}

// Turns a day count with a fraction of a day into a date and time. Serials that are negative, not
// finite or too large give an invalid QDateTime, which parse_sheet takes as a sign to keep the
// plain number.
QDateTime sheet_serial_to_datetime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return {};
    double day = std::floor(serial);
    qint64 seconds = qint64(std::llround((serial - day) * 86400.0));
    // Rounding can reach a full day: 44562.999999 gives 86400 seconds and becomes day 44563 at
    // 00:00. Without the carry, addSecs would wrap to midnight of the day just ended.
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
    // The 1900 count includes a 29 February that did not exist, so the base shifts at 61. Serial
    // 59 is 28 February 1900 from the first base and 61 is 1 March from the second; 60 falls on 1
    // March as well. In the 1904 system serial 0 is 1 January 1904.
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (day < 61)
        base = QDate(1899, 12, 31); // before the phantom 29 Feb 1900
    else
        base = QDate(1899, 12, 30);
    const QDate d = base.addDays(qint64(day));
    // The seconds lie between 0 and 86399 here, so the time cannot wrap past midnight.
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds)));
}

// Base 26 with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28 and "XFD" is 16384. The result
// is 0 for anything that is not one to three Latin letters, in either case.
int sheet_column_number(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return 0;
        n = n * 26 + (c - u'A' + 1);
    }
    return n;
}

// Splits a reference after its letters: "BC12" is column 2 * 26 + 3 = 55, row 12. "$A$1" fails for
// want of a leading letter, and "A1:B2" because its tail is no number. The outputs are written
// only on success.
bool parse_cell_reference(const QString &ref, int *row, int *column)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    if (i == 0 || i == ref.size())
        return false;
    const int c = sheet_column_number(ref.left(i));
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c <= 0 || r <= 0)
        return false;
    *row = r;
    *column = c;
    return true;
}

namespace {

// ---------------------------------------------------------------- .xlsx

// Watches a part's XML as it is unpacked, before any parser sees it. The XML
// reader hands each text, attribute, comment or CDATA section over whole,
// so one run of a hundred million characters would cost gigabytes before
// the cell cap could refuse it; here such a run is refused once it outgrows
// what a cell can hold, with no more of it in memory than that. Document
// type declarations (entities) never occur in a workbook and are refused.
class XmlRunGuard {
public:
    // Both limits are in bytes: text_limit for one run of character data or one CDATA section,
    // markup_limit for one tag with its attributes or one comment.
    XmlRunGuard(qint64 text_limit, qint64 markup_limit) : text_limit_(text_limit), markup_limit_(markup_limit) {}
    // False once the bytes so far are refused; refusal() then says why.
    bool feed(const char *p, qint64 n)
    {
        // State carries over between calls, so a run split across buffers is still measured whole.
        // After a refusal no further byte is looked at.
        for (qint64 i = 0; i < n && refusal_.isEmpty(); ++i)
            step(p[i]);
        return refusal_.isEmpty();
    }
    const QString &refusal() const { return refusal_; }

private:
    // Opening lasts from a '<' until the bytes after it show a tag, a CDATA section or a comment.
    // Quoted is an attribute value, in which '>' does not end the tag.
    enum class State { Content, Opening, Tag, Quoted, Cdata, Comment };

    void step(char c)
    {
        switch (state_) {
        case State::Content:
            // Text is counted in raw bytes, before character references are decoded; the next '<'
            // ends the run.
            if (c == '<') {
                state_ = State::Opening;
                opening_.clear();
                run_ = 1;
            } else if (++run_ > text_limit_) {
                refusal_ = kTextRunTooLong;
            }
            return;
        case State::Opening: {
            opening_.append(c);
            static const QByteArray cdata("![CDATA["), comment("!--");
            if (opening_ == cdata) {
                enter(State::Cdata);
            } else if (opening_ == comment) {
                enter(State::Comment);
            } else if (opening_.at(0) == '!') {
                // Waits as long as the bytes could still become one of the two openers.
                // "<!DOCTYPE" is refused at its D, since neither begins with "!D".
                if (!cdata.startsWith(opening_) && !comment.startsWith(opening_))
                    refusal_ = kDeclaration;
            } else {
                // Any first byte but '!' settles that this is a tag. That byte goes through
                // step_tag so that it is counted like the rest.
                state_ = State::Tag;
                run_ = opening_.size() - 1;
                step_tag(c);
            }
            return;
        }
        case State::Tag:
            step_tag(c);
            return;
        case State::Quoted:
            // Only the quote that opened the value closes it, so the apostrophe in "it's" is data.
            // The run is not reset, and all attributes of a tag count towards one limit.
            if (c == quote_)
                state_ = State::Tag;
            grow(markup_limit_);
            return;
        case State::Cdata:
            step_end(c, ']', kText);
            return;
        case State::Comment:
            step_end(c, '-', kMarkup);
            return;
        }
    }
    // Reached only outside quotes, where '>' really ends the tag.
    void step_tag(char c)
    {
        if (c == '>') {
            enter(State::Content);
            return;
        }
        if (c == '"' || c == '\'') {
            state_ = State::Quoted;
            quote_ = c;
        }
        grow(markup_limit_);
    }
    // "]]>" ends a CDATA section, "-->" a comment.
    enum Limit { kText, kMarkup };
    // Counts the closing characters just seen, up to two. In "]]]>" the count goes 1, 2, 2 and the
    // '>' ends the section; in "]]x>" the x sets it back to 0.
    void step_end(char c, char twice, Limit limit)
    {
        if (c == '>' && closing_ >= 2) {
            enter(State::Content);
            return;
        }
        closing_ = c == twice ? std::min(closing_ + 1, 2) : 0;
        grow(limit == kText ? text_limit_ : markup_limit_);
    }
    // Starts a fresh run with no closing characters seen, so nothing carries over from the section
    // before.
    void enter(State s)
    {
        state_ = s;
        run_ = 0;
        closing_ = 0;
    }
    void grow(qint64 limit)
    {
        // Also reached from tags, quoted values and comments, so the state decides which message
        // applies.
        if (++run_ > limit)
            refusal_ = state_ == State::Cdata ? kTextRunTooLong : kMarkupTooLong;
    }

    static inline const QString kTextRunTooLong = QStringLiteral("文字过长");
    static inline const QString kMarkupTooLong = QStringLiteral("标记过长");
    static inline const QString kDeclaration = QStringLiteral("含有文档类型声明");

    const qint64 text_limit_;
    const qint64 markup_limit_;
    State state_ = State::Content;
    QByteArray opening_;
    char quote_ = 0;
    qint64 run_ = 0;
    int closing_ = 0;
    QString refusal_;

public:
    // Lets read_open tell the user the character limit for an overlong text, and name the part for
    // the other refusals.
    bool refused_for_text() const { return refusal_ == kTextRunTooLong; }
};

// Gives access to one part at a time: open it, then call read_open until it returns 0 or -1.
// Opening another part closes the one before.
class ZipArchive {
public:
    ZipArchive(const QString &path, const SheetLimits &limits) : limits_(limits)
    {
        const QByteArray name = QFile::encodeName(path);
        // Null when the file cannot be opened as an archive; is_open must be asked before parts
        // are expected.
        zip_ = unzOpen64(name.constData());
    }
    ~ZipArchive()
    {
        close();
        if (zip_)
            unzClose(zip_);
    }
    bool is_open() const { return zip_ != nullptr; }

    // The 2 makes minizip compare part names without regard to case.
    bool has(const QString &part) const { return zip_ && unzLocateFile(zip_, part.toUtf8().constData(), 2) == UNZ_OK; }

    // Opens one part to be read in pieces (read_open); refuses parts (and
    // archives) larger than the limits, whatever sizes the archive claims.
    // `progress_from` .. `progress_to` is the share of the read (in parts of
    // 1000) its unpacking stands for.
    Outcome open(const QString &part, int progress_from = 0, int progress_to = 300)
    {
        // The part before may still be open, for instance when its parser stopped before the end.
        close();
        part_ = part;
        if (!zip_ || unzLocateFile(zip_, part.toUtf8().constData(), 2) != UNZ_OK)
            return Outcome::failure(kNotWorkbook.arg(part));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Outcome::failure(kNotWorkbook.arg(part));
        // The size the archive claims allows an early refusal, before anything is unpacked. It is
        // not relied on: read_open counts the real bytes against the same limits.
        if (qint64(info.uncompressed_size) > limits_.max_part_bytes
            || total_ + qint64(info.uncompressed_size) > limits_.max_total_bytes)
            return Outcome::failure(kTooLarge.arg(part));
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            return Outcome::failure(kNotWorkbook.arg(part));
        open_ = true;
        claimed_ = qint64(info.uncompressed_size);
        part_read_ = 0;
        chunks_ = 0;
        progress_from_ = progress_from;
        progress_to_ = progress_to;
        // From here error() speaks of the part being opened, not of an earlier one.
        error_.clear();
        // A cell's characters take at most 10 bytes each ("&#1114111;").
        const qint64 text_limit = 10LL * limits_.max_cell_chars + 64;
        // Each part starts with a new guard. If max_cell_chars were 32767, a text run could take
        // 327734 bytes, and a tag or comment 4194304, the larger of the two figures.
        guard_.emplace(text_limit, std::max<qint64>(text_limit, 4LL * 1024 * 1024));
        return Outcome::success();
    }
    // The next bytes of the open part: 0 at its end, -1 on a refusal (error()).
    qint64 read_open(char *buffer, qint64 size)
    {
        // Once the part has ended or been refused, further calls give -1 until another part is
        // opened.
        if (!open_ || !error_.isEmpty())
            return -1;
        // minizip returns the count as an int, so a single request stays at 2^30 bytes or less.
        const int n = unzReadCurrentFile(zip_, buffer, unsigned(std::min<qint64>(size, 1 << 30)));
        if (n < 0)
            return fail(kNotWorkbook.arg(part_));
        if (n == 0) {
            // minizip reports a checksum mismatch when the part is closed, so a damaged part can
            // still fail after its last byte. open_ is cleared first, so that fail does not close
            // it a second time.
            const int closed = unzCloseCurrentFile(zip_);
            open_ = false;
            return closed == UNZ_OK ? 0 : fail(kNotWorkbook.arg(part_));
        }
        // Checked for each chunk, so a cancel takes effect even while one large part is being
        // unpacked.
        if (limits_.cancel && limits_.cancel->load())
            return fail(kReadCancelled);
        part_read_ += n;
        total_ += n;
        // Reported every 64 chunks, one short of the upper end at most: with a range of 300 to
        // 1000, half the claimed bytes give 650 and all of them 999. A claimed size of 0 is left
        // out, as it would be the divisor.
        if (limits_.progress && claimed_ > 0 && ++chunks_ % 64 == 0)
            limits_.progress(progress_from_
                             + int(std::min<qint64>(progress_to_ - progress_from_ - 1,
                                                    part_read_ * (progress_to_ - progress_from_) / claimed_)));
        if (part_read_ > limits_.max_part_bytes || total_ > limits_.max_total_bytes)
            return fail(kTooLarge.arg(part_));
        // The guard sees the bytes before they are handed on, so a refused chunk does not reach
        // the parser.
        if (!guard_->feed(buffer, n))
            return fail(guard_->refused_for_text() ? kStringTooLong.arg(limits_.max_cell_chars)
                                                   : kBadPart.arg(part_, guard_->refusal()));
        return n;
    }
    // Why the open part was refused; empty when it was not.
    const QString &error() const { return error_; }

    // Unpacks one part whole (the small ones: workbook, relations, styles, strings).
    Fetched<QByteArray> read(const QString &part)
    {
        if (const Outcome opened = open(part); !opened)
            return Fetched<QByteArray>::failed(opened.message);
        QByteArray out;
        char buffer[64 * 1024];
        qint64 n = 0;
        while ((n = read_open(buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        // The loop ended on a refusal, and what was unpacked up to then is dropped.
        if (n < 0)
            return Fetched<QByteArray>::failed(error_);
        return Fetched<QByteArray>::found(std::move(out));
    }

private:
    // Records the reason before closing and returns -1, so that read_open can end with it. Later
    // calls stop on the recorded reason, which keeps the first one.
    qint64 fail(const QString &why)
    {
        error_ = why;
        close();
        return -1;
    }
    // Does nothing when no part is open, so it may be called at any time.
    void close()
    {
        if (open_)
            unzCloseCurrentFile(zip_);
        open_ = false;
    }

    unzFile zip_ = nullptr;
    SheetLimits limits_;
    // Not reset between parts: the parts of one read share max_total_bytes.
    qint64 total_ = 0;
    // The open part.
    QString part_;
    bool open_ = false;
    qint64 claimed_ = 0;
    qint64 part_read_ = 0;
    int chunks_ = 0;
    int progress_from_ = 0;
    int progress_to_ = 300;
    std::optional<XmlRunGuard> guard_;
    QString error_;
};

// The open part of an archive as a device, so the XML reader takes it in
// pieces as it parses: a sheet is never unpacked whole.
class ZipPartDevice : public QIODevice {
public:
    // Opens only the Qt side. The archive must already have a part open, and must outlive the
    // device.
    explicit ZipPartDevice(ZipArchive &zip) : zip_(zip) { QIODevice::open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The XML reader asks for more only while the device says more may come.
    bool atEnd() const override { return at_end_ && QIODevice::bytesAvailable() == 0; }

protected:
    // QIODevice takes -1 as the end and 0 as nothing for now, so the archive's 0 becomes -1. A
    // refusal also looks like an end to the XML reader, and whoever uses the device has to ask the
    // archive's error() afterwards.
    qint64 readData(char *data, qint64 size) override
    {
        if (at_end_)
            return -1;
        if (size <= 0)
            return 0;
        const qint64 n = zip_.read_open(data, size);
        if (n <= 0)
            at_end_ = true;
        return n == 0 ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive &zip_;
    bool at_end_ = false;
};

QString xml_error(const QString &part, const QXmlStreamReader &xml)
{
    return kBadXml.arg(part).arg(xml.lineNumber()).arg(xml.errorString());
}

// Compares names without their prefix, so "id" finds r:id whatever prefix the file uses. A missing
// attribute gives an empty string.
QString attribute(const QXmlStreamReader &xml, QStringView local_name)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == local_name)
            return a.value().toString();
    }
    return {};
}

// Relationship id -> part name, for the workbook's own relations.
struct Relations {
    QHash<QString, QString> by_id;
    QString shared_strings;
    QString styles;
};

// Archive names have no leading slash and targets are relative to xl/. "/xl/styles.xml" and
// "styles.xml" both become "xl/styles.xml", and "../custom/a.xml" becomes "custom/a.xml".
QString resolve_target(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// Walks every element; `on_start` sees each start element.
// `source`: the bytes of a part, or a device that gives them piece by piece.
template <typename Source, typename F>
Outcome walk(Source source, const QString &part, F on_start)
{
    QXmlStreamReader xml(source);
    while (!xml.atEnd()) {
        xml.readNext();
        // The callback may read further into the element itself. Returning false stops the walk
        // without an error, so a caller that stops on purpose must keep its own reason.
        if (xml.isStartElement() && !on_start(xml))
            break;
    }
    if (xml.hasError())
        return Outcome::failure(xml_error(part, xml));
    return Outcome::success();
}

// The value when the walk went through, else why not.
template <typename T>
Fetched<T> walked(const Outcome &walk, T value)
{
    return walk ? Fetched<T>::found(std::move(value)) : Fetched<T>::failed(walk.message);
}

Fetched<Relations> parse_relations(const QByteArray &bytes)
{
    Relations found;
    Relations *rels = &found;
    const Outcome done = walk(bytes, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader &xml) {
        if (xml.name() == u"Relationship") {
            const QString id = attribute(xml, u"Id");
            const QString target = resolve_target(attribute(xml, u"Target"));
            const QString type = attribute(xml, u"Type");
            if (!id.isEmpty())
                rels->by_id.insert(id, target);
            // Only the end of the type is compared, which makes the namespace in front of it
            // irrelevant.
            if (type.endsWith(QStringLiteral("/sharedStrings")))
                rels->shared_strings = target;
            else if (type.endsWith(QStringLiteral("/styles")))
                rels->styles = target;
        }
        return true;
    });
    return walked(done, std::move(found));
}

// names and rel_ids run in parallel: both get one entry per sheet element, so one index serves for
// both.
struct WorkbookInfo {
    QStringList names;
    QStringList rel_ids;
    bool date1904 = false;
};

Fetched<WorkbookInfo> parse_workbook(const QByteArray &bytes)
{
    WorkbookInfo found;
    WorkbookInfo *info = &found;
    const Outcome done = walk(bytes, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader &xml) {
        if (xml.name() == u"workbookPr") {
            const QString v = attribute(xml, u"date1904");
            // XML booleans may be written as a digit or as a word; a missing attribute means the
            // 1900 system.
            info->date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (xml.name() == u"sheet") {
            info->names << attribute(xml, u"name");
            info->rel_ids << attribute(xml, u"id");
        }
        return true;
    });
    return walked(done, std::move(found));
}

// Text of an <si> or <is> element: its <t> runs, phonetic runs left out.
// Stops early once the text is longer than max_chars (the caller refuses it).
QString read_rich_text(QXmlStreamReader &xml, qint64 max_chars)
{
    QString text;
    // Copied, because the name the reader gives changes as it moves on. The reader must stand on
    // the start element here, and stands on the matching end element after a full read.
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // The guard bounds one run of characters, but an element may have many <t> runs,
                // so their sum is checked as it grows.
                if (text.size() > max_chars)
                    break;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// The shared strings, kept in the sheet's own text pool as they are read:
// their indexes there, in the file's order.
Fetched<QList<qint32>> parse_shared_strings(QIODevice *device, const QString &part, const SheetLimits &limits,
                                            SheetData *data)
{
    QList<qint32> found;
    QList<qint32> *strings = &found;
    qint64 chars = 0;
    QString refusal;
    const Outcome done = walk(device, part, [&](QXmlStreamReader &xml) {
        if (xml.name() != u"si")
            return true;
        const QString text = read_rich_text(xml, limits.max_cell_chars);
        // Counts each entry, repeated ones too, although the pool stores equal texts once.
        chars += text.size();
        if (text.size() > limits.max_cell_chars)
            refusal = kStringTooLong.arg(limits.max_cell_chars);
        else if (strings->size() >= limits.max_shared_strings)
            refusal = kTooManyStrings;
        else if (chars > limits.max_text_chars)
            refusal = kTooMuchText;
        if (!refusal.isEmpty())
            return false;
        // Equal texts get the same pool index but keep their own positions: "A", "B", "A" as the
        // first texts of a new pool give 0, 1, 0. Cells refer to the position, so an entry must
        // not be left out.
        strings->append(data->keep_text(text));
        return true;
    });
    // Tested before the walk's outcome, because stopping for a refusal leaves the reader without
    // an error.
    if (!refusal.isEmpty())
        return Fetched<QList<qint32>>::failed(refusal);
    return walked(done, std::move(found));
}

// Asked only for format ids for which the styles part has no format code of its own.
bool is_builtin_date_format(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A number format shows a date when it has date or time parts outside
// quoted texts, escapes and bracketed colour or condition sections.
bool is_date_format_code(const QString &code)
{
    // "yyyy-mm" is a date at its first letter and "[h]:mm" at the m after the brackets.
    // "[Red]0.00" and a number followed by "days" in quotes are not, as their letters are skipped.
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three act on the character after them, which is therefore passed over: in
            // "\d0" the d is plain text.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            // A closing bracket without an opening one must not push the count below zero, or the
            // letters after it would be ignored.
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

// Style index -> shows a date.
Fetched<QList<bool>> parse_styles(const QByteArray &bytes, const QString &part)
{
    QList<bool> date_styles;
    QHash<int, QString> custom;
    QList<int> xf_formats;
    // xf elements also occur in other lists of the styles part. Only those in cellXfs are numbered
    // by a cell's style, and others would shift the positions.
    bool in_cell_xfs = false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                custom.insert(attribute(xml, u"numFmtId").toInt(), attribute(xml, u"formatCode"));
            else if (xml.name() == u"cellXfs")
                in_cell_xfs = true;
            else if (in_cell_xfs && xml.name() == u"xf")
                xf_formats << attribute(xml, u"numFmtId").toInt();
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            in_cell_xfs = false;
        }
    }
    if (xml.hasError())
        return Fetched<QList<bool>>::failed(xml_error(part, xml));
    // Decided after the whole part is read, so the order of formats and styles in the file does
    // not matter. The file's own code goes before the built-in ranges.
    for (int id : xf_formats) {
        const auto it = custom.constFind(id);
        date_styles.append(it != custom.constEnd() ? is_date_format_code(it.value()) : is_builtin_date_format(id));
    }
    return Fetched<QList<bool>>::found(std::move(date_styles));
}

// Parses the sheet as the device gives it, piece by piece.
// `shared`: the shared strings, kept in `data` already.
Outcome parse_sheet(QIODevice *device, const QString &part, const QList<qint32> &shared, const QList<bool> &date_styles,
                    bool date1904, const SheetLimits &limits, SheetData &data)
{
    QXmlStreamReader xml(device);
    int row = 0;
    int column = 0;
    qint64 cells = 0;
    TextBudget budget(limits);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const QString r = attribute(xml, u"r");
            bool ok = false;
            const int n = r.toInt(&ok);
            // A row without a usable number follows the one before it: after row 7 comes 8.
            row = ok && n > 0 ? n : row + 1;
            column = 0;
            if (row > limits.max_rows)
                return Outcome::failure(kTooManyCells);
            continue;
        }
        if (xml.name() != u"c")
            continue;
        // Puts a cell that comes before any row element into row 1, since positions count from 1.
        if (row == 0)
            row = 1;
        const QString ref = attribute(xml, u"r");
        int ref_row = 0;
        int ref_column = 0;
        // A reference moves the position and a cell without one goes one column on: after C5, an
        // unmarked cell is D5.
        if (!ref.isEmpty() && parse_cell_reference(ref, &ref_row, &ref_column)) {
            row = ref_row;
            column = ref_column;
        } else {
            ++column;
        }
        // Checked before the cell's contents are read. Every c element counts towards max_cells,
        // even one without a value.
        if (row > limits.max_rows || column > limits.max_columns || ++cells > limits.max_cells)
            return Outcome::failure(kTooManyCells);
        if (cells % 16384 == 0 && limits.cancel && limits.cancel->load())
            return Outcome::failure(kReadCancelled);
        const QString type = attribute(xml, u"t");
        const QString style_text = attribute(xml, u"s");
        // -1 stands for no style, and keeps the lookup in date_styles below from taking the first
        // entry.
        const int style = style_text.isEmpty() ? -1 : style_text.toInt();
        QString value;
        bool has_value = false;
        QString inline_text;
        bool has_inline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    has_value = true;
                } else if (xml.name() == u"is") {
                    // A text cut short here is already over the limit, so budget.take refuses it
                    // further down.
                    inline_text = read_rich_text(xml, limits.max_cell_chars);
                    has_inline = true;
                } else {
                    // Passes over other children with all they contain, such as a formula; the
                    // cell takes the stored result in <v>.
                    xml.skipCurrentElement();
                }
            } else if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
        }
        // Leaves the half-read cell out; the error is turned into a message after the loop.
        if (xml.hasError())
            break;
        SheetCell cell;
        if (type == u"s") {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            if (has_value) {
                // The index comes from the file, so it is checked before it is used on the list.
                if (!ok || i < 0 || i >= shared.size())
                    return Outcome::failure(
                        kBadXml.arg(part).arg(xml.lineNumber()).arg(QStringLiteral("shared string index")));
                // The length is asked of the pool, so no copy of the text is made just to count
                // it.
                if (Outcome taken = budget.take(row, column, data.kept_text_size(shared.at(i))); !taken)
                    return Outcome::failure(taken.message);
                data.set_kept_text(row, column, shared.at(i));
                // The cell is already stored and counted, so the general path at the end must not
                // run for it.
                continue;
            }
        } else if (type == u"inlineStr") {
            if (has_inline) {
                cell.kind = SheetCell::Kind::Text;
                cell.text = inline_text;
            }
        } else if (type == u"str") {
            if (has_value) {
                cell.kind = SheetCell::Kind::Text;
                cell.text = value;
            }
        } else if (type == u"b") {
            if (has_value) {
                cell.kind = SheetCell::Kind::Boolean;
                cell.number = value.trimmed() == u"1" ? 1.0 : 0.0;
            }
        } else if (type == u"e") {
            if (has_value) {
                cell.kind = SheetCell::Kind::Error;
                cell.text = value;
            }
        } else if (type == u"d") {
            if (has_value) {
                // This type holds an ISO date as text, not a serial. One that does not parse is
                // kept as the text it is.
                const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                if (dt.isValid()) {
                    cell.kind = SheetCell::Kind::Date;
                    cell.date = dt;
                } else {
                    cell.kind = SheetCell::Kind::Text;
                    cell.text = value;
                }
            }
        } else if (has_value && !value.trimmed().isEmpty()) {
            // The default for cells with no type or another one: a number if it parses, otherwise
            // kept as text.
            bool ok = false;
            const double d = value.trimmed().toDouble(&ok);
            if (!ok) {
                cell.kind = SheetCell::Kind::Text;
                cell.text = value;
            } else if (style >= 0 && style < date_styles.size() && date_styles.at(style)) {
                cell.kind = SheetCell::Kind::Date;
                cell.number = d;
                cell.date = sheet_serial_to_datetime(d, date1904);
                // A number in a date style may be no possible date, such as -1. It then stays the
                // number it was, already stored in cell.number.
                if (!cell.date.isValid())
                    cell.kind = SheetCell::Kind::Number;
            } else {
                cell.kind = SheetCell::Kind::Number;
                cell.number = d;
                if (std::fabs(d) >= 9007199254740992.0) // from 2^53 on the double may have lost digits
                    cell.source = value;
            }
        }
        if (Outcome taken = budget.take(row, column, cell); !taken)
            return Outcome::failure(taken.message);
        data.set(row, column, cell);
    }
    if (xml.hasError())
        return Outcome::failure(xml_error(part, xml));
    return Outcome::success();
}

} // namespace

// Runs in a fixed order, because each step needs the one before: the workbook gives the sheet's
// relation id, the relations give the part names, and strings and styles must be at hand before
// the cells.
SheetReadResult read_xlsx_sheet(const QString &path, const QString &sheet_name, const SheetLimits &limits)
{
    SheetReadResult result;
    if (!QFileInfo(path).isFile()) {
        result.message = kCannotOpen.arg(path);
        return result;
    }
    ZipArchive zip(path, limits);
    if (!zip.is_open()) {
        result.message = kNotWorkbook.arg(path);
        return result;
    }
    // Each part is unpacked, then parsed; the first failure is the message.
    auto parsed = [&](const QString &part, auto parse) -> decltype(parse(QByteArray())) {
        const Fetched<QByteArray> bytes = zip.read(part);
        // The parser's own return type carries the unpacking error too, so callers check one
        // result for both steps. Inside decltype the parser is not run.
        if (!bytes.has_value())
            return decltype(parse(QByteArray()))::failed(bytes.error);
        return parse(*bytes);
    };
    const Fetched<WorkbookInfo> read_workbook = parsed(QStringLiteral("xl/workbook.xml"), parse_workbook);
    if (!read_workbook.has_value()) {
        result.message = read_workbook.error;
        return result;
    }
    const WorkbookInfo &workbook = *read_workbook;
    Relations rels;
    // The relations may be missing; the usual part names are then used instead.
    if (zip.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        const Fetched<Relations> read = parsed(QStringLiteral("xl/_rels/workbook.xml.rels"), parse_relations);
        if (!read.has_value()) {
            result.message = read.error;
            return result;
        }
        rels = *read;
    }
    result.sheet_names = workbook.names;
    int index = 0;
    // An empty name asks for the first sheet. Otherwise the match is exact, and the first of equal
    // names is taken.
    if (!sheet_name.isEmpty()) {
        index = int(workbook.names.indexOf(sheet_name));
        if (index < 0) {
            result.message = kNoSheet.arg(sheet_name);
            return result;
        }
    }
    QString sheet_part;
    // Without a relation the part name is made from the position: index 0 gives sheet1.xml.
    if (index < workbook.rel_ids.size())
        sheet_part = rels.by_id.value(workbook.rel_ids.at(index));
    if (sheet_part.isEmpty())
        sheet_part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1);
    result.sheet_name = index < workbook.names.size() ? workbook.names.at(index) : QString();

    // The shared strings go straight into the sheet's text pool, read as they are unpacked.
    SheetData data;
    QList<qint32> shared;
    const QString strings_part =
        rels.shared_strings.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : rels.shared_strings;
    if (zip.has(strings_part)) {
        if (const Outcome opened = zip.open(strings_part); !opened) {
            result.message = opened.message;
            return result;
        }
        ZipPartDevice device(zip);
        const Fetched<QList<qint32>> read = parse_shared_strings(&device, strings_part, limits, &data);
        // The archive's reason goes first: after a refusal the parser sees a part that merely
        // stops, and its complaint would hide the cause.
        if (!zip.error().isEmpty() || !read.has_value()) {
            result.message = zip.error().isEmpty() ? read.error : zip.error();
            return result;
        }
        shared = *read;
    }
    QList<bool> date_styles;
    const QString styles_part = rels.styles.isEmpty() ? QStringLiteral("xl/styles.xml") : rels.styles;
    // Without a styles part date_styles stays empty, and date serials come out as plain numbers.
    if (zip.has(styles_part)) {
        const Fetched<QList<bool>> read =
            parsed(styles_part, [&](const QByteArray &bytes) { return parse_styles(bytes, styles_part); });
        if (!read.has_value()) {
            result.message = read.error;
            return result;
        }
        date_styles = *read;
    }
    // The sheet, the one part that grows with the cells, is parsed as it is
    // unpacked: its progress is the rest of the read.
    if (const Outcome opened = zip.open(sheet_part, 300, 1000); !opened) {
        result.message = opened.message;
        return result;
    }
    ZipPartDevice device(zip);
    const Outcome sheet = parse_sheet(&device, sheet_part, shared, date_styles, workbook.date1904, limits, data);
    // A refusal while unpacking (too large, cancelled, a hostile run) is the reason, not the XML cut short.
    if (!zip.error().isEmpty()) {
        result.message = zip.error();
        return result;
    }
    if (!sheet) {
        result.message = sheet.message;
        return result;
    }
    // Handed over only when all went well, so a failed result carries a message but no cells.
    result.data = std::move(data);
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------- .xls

SheetReadResult read_xls_sheet(const QString &path, const QString &sheet_name, const SheetLimits &limits)
{
    SheetReadResult result;
    if (!QFileInfo(path).isFile()) {
        result.message = kCannotOpen.arg(path);
        return result;
    }
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle) != FREEXL_OK) {
        // FreeXL may have set the handle even though opening failed, and it then has to be
        // released.
        if (handle)
            freexl_close(handle);
        result.message = kNotWorkbook.arg(path);
        return result;
    }
    // Closes the workbook on each return below, so none of them needs to do it.
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};

    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        result.message = kNotWorkbook.arg(path);
        return result;
    }
    // An unreadable name still takes its place as an empty string, because the position in this
    // list is the number FreeXL selects the sheet by.
    for (unsigned int i = 0; i < sheets && i < 65535; ++i) {
        const char *n = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &n) == FREEXL_OK && n)
            result.sheet_names << QString::fromUtf8(n);
        else
            result.sheet_names << QString();
    }
    int index = 0;
    if (!sheet_name.isEmpty()) {
        index = int(result.sheet_names.indexOf(sheet_name));
        if (index < 0) {
            result.message = kNoSheet.arg(sheet_name);
            return result;
        }
    }
    if (sheets == 0 || freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK) {
        result.message = kNotWorkbook.arg(path);
        return result;
    }
    result.sheet_name = result.sheet_names.value(index);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        result.message = kNotWorkbook.arg(path);
        return result;
    }
    // The declared size is refused before the loop, which visits each position in it whether or
    // not a cell is there.
    if (rows > unsigned(limits.max_rows) || columns > limits.max_columns) {
        result.message = kTooManyCells;
        return result;
    }
    qint64 cells = 0;
    TextBudget budget(limits);
    for (unsigned int r = 0; r < rows; ++r) {
        // Asked once per row. The cells read so far are dropped, as on the refusals below, so a
        // failed result holds no partial sheet.
        if (limits.cancel && limits.cancel->load()) {
            result.message = kReadCancelled;
            result.data = SheetData();
            return result;
        }
        // In parts of 1000: row 512 of 2048 reports 250. The loop does not run with no rows, so
        // the divisor is not zero.
        if (limits.progress && r % 256 == 0)
            limits.progress(int(qint64(r) * 1000 / rows));
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = SheetCell::Kind::Number;
                // No source text is set for .xls numbers, so as_text shows large ones as
                // approximations and digits_unknown reports them.
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = SheetCell::Kind::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = SheetCell::Kind::Text;
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // FreeXL gives dates as formatted text, so they are parsed back, with the pattern
                // chosen by the type. Text that does not parse stays a text cell.
                const QString t = QString::fromUtf8(v.value.text_value);
                cell.date =
                    QDateTime::fromString(t, v.type == FREEXL_CELL_DATE ? QStringLiteral("yyyy-MM-dd")
                                                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                cell.kind = cell.date.isValid() ? SheetCell::Kind::Date : SheetCell::Kind::Text;
                cell.text = t;
                break;
            }
            // A time without a day cannot be a date cell, so it is kept as text.
            case FREEXL_CELL_TIME:
                cell.kind = SheetCell::Kind::Text;
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
            // Empty positions are skipped before counting, so max_cells applies to cells with
            // content.
            if (cell.is_empty())
                continue;
            if (++cells > limits.max_cells) {
                result.message = kTooManyCells;
                result.data = SheetData();
                return result;
            }
            // FreeXL counts rows and columns from 0, SheetData and the messages from 1.
            if (const Outcome taken = budget.take(int(r) + 1, int(c) + 1, cell); !taken) {
                result.message = taken.message;
                result.data = SheetData();
                return result;
            }
            result.data.set(int(r) + 1, int(c) + 1, cell);
        }
    }
    result.ok = true;
    return result;
}

// Only the suffix decides, in either case of letters; the contents are not looked at. Any other
// suffix, or none, goes to the .xlsx reader, which refuses a file that is no archive.
SheetReadResult read_sheet(const QString &path, const QString &sheet_name, const SheetLimits &limits)
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0)
        return read_xls_sheet(path, sheet_name, limits);
    return read_xlsx_sheet(path, sheet_name, limits);
}

} // namespace manudesk
