#pragma once
// Reads one worksheet of an .xlsx (zip + XML) or .xls (BIFF) workbook into
// memory. Cells keep their kind: text, number, boolean or date. Hostile
// files are refused with a clear reason instead of being read without end.

#include "engine/outcome.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace manudesk {

// Whole numbers below this are exact in a double.
inline constexpr double kSheetExactWhole = 9007199254740992.0; // 2^53

struct SheetCell {
    enum class Kind { Empty, Text, Number, Boolean, Date, Error };
    Kind kind = Kind::Empty;
    QString text;        // Text and Error cells
    double number = 0.0; // Number and Boolean (0/1) cells; Date cells: the serial number
    QDateTime date;      // Date cells
    QString source;      // Number cells of .xlsx: the value as the file writes it

    bool is_empty() const { return kind == Kind::Empty; }
    // The cell as the user sees it: numbers in shortest form ("12", "1.5"),
    // whole numbers with all their digits (up to 2^53 exactly, beyond that
    // as the file writes them, or in exponent form when the file holds no
    // text for them), dates as "2024-3-5" (with the time when it has one),
    // TRUE / FALSE.
    QString as_text() const;
    // A whole number at or beyond 2^53 that the file gives only as a double
    // (.xls): its digits are not known.
    bool digits_unknown() const;
};

// One worksheet; rows and columns count from 1 like the sheet's own numbers.
// Cells are kept compactly: 24 bytes a cell, and every text (a cell's text,
// an error, the digits of a huge number) once, however many cells hold it,
// as its characters in one pool; so memory follows what the sheet holds,
// whatever kind of cell holds it.
class SheetData {
public:
    // The last row and column that hold a value (0 when the sheet is empty).
    int row_count() const { return rows_; }
    int column_count() const { return columns_; }
    SheetCell cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).as_text(); }

    // True when no cell of the row holds a value.
    bool row_is_empty(int row) const;

    void set(int row, int column, const SheetCell &cell);
    // A text is kept once: keep it, then place its index in each cell that
    // holds it. Keeping the same text again gives the same index.
    qint32 keep_text(QStringView text);
    void set_kept_text(int row, int column, qint32 text_index);
    // The length of a kept text.
    qsizetype kept_text_size(qint32 text_index) const { return text_at(text_index).size(); }
    qsizetype cell_count() const;

private:
    struct Slot {
        qint64 key = 0;
        double number = 0.0;
        qint32 aux = -1; // text, source or date index
        quint8 kind = 0; // SheetCell::Kind
    };
    static qint64 index(int row, int column) { return qint64(row) * 65536 + column; }
    void place(const Slot &slot, bool has_value);
    // Sorts and settles what was placed out of order; counts the rows.
    void settle() const;
    const Slot *find(qint64 key) const;

    // A deque grows without copying what it holds (a vector would hold
    // twice the cells while it grows).
    mutable std::deque<Slot> slots_;
    mutable bool settled_ = true;
    mutable QHash<int, int> row_cells_; // row -> number of cells with a value
    // The kept texts: characters in blocks that never move, each text's place
    // (start << 24 | length), and an open-addressing table of text indexes
    // by their characters' hash (-1 free).
    QStringView text_at(qint32 index) const;
    qint32 find_text(QStringView text, size_t hash, qsizetype *slot) const;
    void grow_text_table();
    std::deque<QList<char16_t>> text_blocks_;
    std::deque<quint64> text_places_;
    std::vector<qint32> text_table_;
    QList<QDateTime> dates_;
    int rows_ = 0;
    int columns_ = 0;
};

// Limits for reading untrusted workbooks.
struct SheetLimits {
    qint64 max_part_bytes = 256LL * 1024 * 1024;  // one unpacked part (sheet, strings, styles)
    qint64 max_total_bytes = 512LL * 1024 * 1024; // all parts read together
    qint64 max_cells = 5'000'000;
    int max_rows = 1'048'576;
    int max_columns = 16'384;
    // The spreadsheet format's own limit for one cell.
    int max_cell_chars = 32'767;
    qint64 max_shared_strings = 1'000'000;
    // All texts of the sheet as placed in its cells (a shared string counts
    // once per cell that uses it).
    qint64 max_text_chars = 32LL * 1024 * 1024;
    // Set from another thread to end a long read: it then fails with kReadCancelled.
    const std::atomic<bool> *cancel = nullptr;
    // Told now and then how far the read is (parts of 1000), from the reading thread.
    std::function<void(int permille)> progress;
};
inline const QString kReadCancelled = QStringLiteral("已取消读取EXCEL文档");

// On failure `message` says why the workbook could not be read.
struct SheetReadResult : Outcome {
    QStringList sheet_names;
    QString sheet_name; // the sheet that was read
    SheetData data;
};

// Reads a sheet of the workbook at path; the kind follows the extension
// (.xls is BIFF, everything else is tried as .xlsx). An empty sheet name
// reads the first sheet.
SheetReadResult read_sheet(const QString &path, const QString &sheet_name = {}, const SheetLimits &limits = {});
SheetReadResult read_xlsx_sheet(const QString &path, const QString &sheet_name = {}, const SheetLimits &limits = {});
SheetReadResult read_xls_sheet(const QString &path, const QString &sheet_name = {}, const SheetLimits &limits = {});

// A date serial number of the 1900 date system (with its phantom 29 Feb
// 1900) or of the 1904 system, as a date-time; invalid when out of range.
QDateTime sheet_serial_to_datetime(double serial, bool date1904 = false);

// "A" -> 1, "AB" -> 28; 0 when the text is no column.
int sheet_column_number(const QString &letters);
// Cell reference "B12" -> row 12, column 2; false when malformed.
bool parse_cell_reference(const QString &ref, int *row, int *column);

} // namespace manudesk
