/*
 * Writes a query result to a one-sheet workbook through libxlsxwriter. export_query_to_xlsx picks
 * the visible columns, converts each value by its column kind and hands it to an XlsxSheetWriter,
 * which chooses the cell type. Writing does not stop at a failed cell: the writer keeps the first
 * error and close() reports it, so the result of close() is what tells whether the export worked.
 * Rows must be written from top to bottom, as the workbook runs in constant memory mode.
 */
#include "engine/xlsx_export.h"
#include "engine/grid_rows.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "engine/typed_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <xlsxwriter.h>

namespace manudesk {

namespace {
// Excel refuses longer texts in one cell.
constexpr int kMaxCellText = 32767;
} // namespace

// A non-null workbook means the file is still open. The sheet and the formats belong to the
// workbook and are released by workbook_close, so none of them may be used or freed after it.
struct XlsxSheetWriter::Impl {
    QString path;
    QByteArray tmpdir;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *text_format = nullptr;
    lxw_format *date_format = nullptr; // date cells without a time
    lxw_format *datetime_format = nullptr;
    lxw_error first_error = LXW_NO_ERROR;
};

XlsxSheetWriter::XlsxSheetWriter(const QString &path) : d(new Impl)
{
    d->path = path;
    // Held as a member so that the pointer given in options.tmpdir stays valid for the writer's
    // whole life.
    d->tmpdir = QDir::tempPath().toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go straight to a temporary file
    options.tmpdir = d->tmpdir.data();
    d->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // If the workbook could not be created, the other pointers stay null, the write calls do
    // nothing and close() returns the failure.
    if (d->workbook) {
        d->sheet = workbook_add_worksheet(d->workbook, nullptr);
        d->text_format = workbook_add_format(d->workbook);
        format_set_num_format(d->text_format, "@");
        // The system's unpadded date text, as a real date cell.
        d->date_format = workbook_add_format(d->workbook);
        format_set_num_format(d->date_format, "yyyy-m-d");
        d->datetime_format = workbook_add_format(d->workbook);
        format_set_num_format(d->datetime_format, "yyyy-m-d h:mm:ss");
    }
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    // Covers a writer dropped without close(); its error is then lost. After close() the pointer
    // is null, so the workbook is not closed twice.
    if (d->workbook)
        workbook_close(d->workbook);
    delete d;
}

bool XlsxSheetWriter::is_open() const
{
    return d->workbook && d->sheet;
}

void XlsxSheetWriter::write_text(int row, int column, const QString &text)
{
    if (!is_open() || text.isEmpty())
        return;
    // The cut is made before the conversion to UTF-8, so a Chinese character counts as one against
    // the limit and not as three bytes.
    const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
    // Always a string cell: "=1+1" or "0012" stay as typed.
    const lxw_error e =
        worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), d->text_format);
    if (e != LXW_NO_ERROR && d->first_error == LXW_NO_ERROR)
        d->first_error = e;
}

void XlsxSheetWriter::write(int row, int column, const QVariant &value)
{
    // A NULL leaves the cell unwritten rather than writing a 0 or an empty text.
    if (!is_open() || value.isNull() || !value.isValid())
        return;
    lxw_error e = LXW_NO_ERROR;
    if (is_number_value(value)) {
        e = worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value.toDouble(), nullptr);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            e = worksheet_write_boolean(d->sheet, lxw_row_t(row), lxw_col_t(column), value.toBool() ? 1 : 0, nullptr);
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime dt =
                value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
            // Placeholder dates (1899 and before) stay empty.
            if (!dt.isValid() || dt.date().year() <= 1899 || dt.date().year() > 9999)
                return;
            const QTime t = dt.time();
            // Milliseconds travel as a fraction of the second: 5 s and 250 ms become 5.25.
            lxw_datetime when{dt.date().year(), dt.date().month(), dt.date().day(),
                              t.hour(),         t.minute(),        double(t.second()) + t.msec() / 1000.0};
            // A moment at exactly midnight gets the format without a time, whether it came from a
            // date or a date-time column.
            e = worksheet_write_datetime(d->sheet, lxw_row_t(row), lxw_col_t(column), &when,
                                         t == QTime(0, 0) ? d->date_format : d->datetime_format);
            break;
        }
        case QMetaType::QByteArray:
            return; // pictures stay out of the sheet
        default:
            // write_text records its own error, so returning here skips nothing.
            write_text(row, column, value.toString());
            return;
        }
    }
    if (e != LXW_NO_ERROR && d->first_error == LXW_NO_ERROR)
        d->first_error = e;
}

Outcome XlsxSheetWriter::close()
{
    // A second close() also ends here and reports a failure, as the first one cleared the pointer.
    if (!d->workbook)
        return Outcome::failure(QStringLiteral("cannot create the workbook"));
    // Closing is needed even after a failed cell, because it writes the file and frees the
    // workbook. Its own error takes precedence over the first cell error.
    const lxw_error e = workbook_close(d->workbook);
    d->workbook = nullptr;
    d->sheet = nullptr;
    const lxw_error failure = e != LXW_NO_ERROR ? e : d->first_error;
    if (failure != LXW_NO_ERROR)
        return Outcome::failure(QString::fromUtf8(lxw_strerror(failure)));
    return Outcome::success();
}

namespace {

// Converts by the column's kind and not by the type the driver returned, so a number delivered as
// text still becomes a number cell.
QVariant export_value(const QVariant &v, ColumnKind kind)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Text that does not convert is exported as it stands instead of turning into 0.
        return ok ? QVariant(d) : QVariant(v.toString());
    }
    case ColumnKind::Integer:
    case ColumnKind::Identity: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(v.toString());
    }
    case ColumnKind::DateTime:
        // An invalid date is dropped later by write(), which leaves the cell empty.
        return read_date(v);
    case ColumnKind::Boolean:
        return v.toBool();
    case ColumnKind::Picture:
        return {};
    case ColumnKind::Text:
        break;
    }
    return v.toString();
}

} // namespace

// The query must already have been executed; reading goes on from its current position.
Outcome export_query_to_xlsx(QSqlQuery &query, const QString &path, const ExportProgress &progress)
{
    XlsxSheetWriter w(path);
    if (!w.is_open())
        return w.close();
    const QSqlRecord rec = query.record();
    const QStringList hidden = masked_columns();
    // `fields` maps sheet columns to query columns, so hidden ones leave no gap: with column 1 of
    // 0, 1, 2 hidden it holds 0 and 2, and sheet column 1 shows query column 2. `kinds` runs
    // parallel to it.
    QList<int> fields;
    QList<ColumnKind> kinds;
    for (int i = 0; i < rec.count(); ++i) {
        if (hidden.contains(rec.fieldName(i)))
            continue;
        fields << i;
        kinds << result_column_kind(rec.fieldName(i), rec.field(i).metaType());
    }
    for (int c = 0; c < fields.size(); ++c)
        w.write_text(0, c, rec.fieldName(fields.at(c)));
    // size() is -1 when the driver cannot tell the number of rows, so a progress callback must
    // cope with an unknown total.
    const int total = query.isActive() && query.isSelect() ? query.size() : -1;
    int row = 0;
    while (query.next()) {
        // Counting up first puts the first record in row 1, below the headings in row 0.
        ++row;
        for (int c = 0; c < fields.size(); ++c)
            w.write(row, c, export_value(query.value(fields.at(c)), kinds.at(c)));
        if (progress && row % 200 == 0)
            progress(row, total);
    }
    // The last call passes the real count as both values, so progress ends complete even for an
    // unknown total or fewer than 200 rows.
    if (progress)
        progress(row, row);
    return w.close();
}

QString export_failure_text(const QString &path)
{
    return QStringLiteral("文件写入失败，不能导出到：") + QDir::toNativeSeparators(path);
}

// For an export that succeeded: the file exists, and the path lets the user open it by hand.
QString export_not_opened_text(const QString &path)
{
    return QStringLiteral("文件已导出到：") + QDir::toNativeSeparators(path)
         + QStringLiteral("\n但未能打开它，请到该位置手动打开。");
}

} // namespace manudesk
