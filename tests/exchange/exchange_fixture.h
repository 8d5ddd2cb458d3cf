/*
 * Gives the exchange tests a shared database to fill and spreadsheet files to read back. The names
 * pulled in from test_db open the database, empty its tables, add rows and sign a user in. Two
 * writers take the same grid of Cells: one builds an .xlsx in this process, the other passes the
 * grid as JSON to a Python child process that saves an .xls. A test opens the database before it
 * clears or fills it, and it checks the bool that each writer returns.
 */
#pragma once
// The shared test database, and real .xlsx workbooks written with
// libxlsxwriter, for the exchange tests.

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"
#include "tests/common/test_db.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QVariant>

#include <xlsxwriter.h>

namespace exchange_fixture {

using test_db::add_row;
using test_db::db;
using test_db::exec;
using test_db::kSeesAll;
using test_db::scalar;
using test_db::sign_in_admin;
using test_db::sign_in_as;

inline bool open_database(QTemporaryDir &dir)
{
    return test_db::open(dir, QStringLiteral("exchange.db"));
}

// Empties the three tables the exchange tests fill, so that row counts in one test do not include
// rows from another.
inline bool clear()
{
    return test_db::clear(
        {QStringLiteral("文章信息表"), QStringLiteral("合作期刊信息表"), QStringLiteral("作者信息表")});
}

// A workbook cell by cell: QString -> string cell, double/int -> number,
// bool -> boolean, QDateTime -> date cell (serial number with a date format).
using Cells = QList<QVariantList>; // rows of values from A1; invalid QVariant = empty

// A value's place in the lists is its place in the sheet, so {{"A", 1}, {QVariant(), 2}} fills A1,
// B1 and B2 and leaves A2 out. An empty second_sheet adds no second sheet, and an empty sheet_name
// leaves the naming to the library.
inline bool write_workbook(const QString &path, const Cells &rows, bool inline_strings = false,
                           const QString &sheet_name = {}, const Cells &second_sheet = {})
{
    lxw_workbook_options options{};
    // In constant memory mode the library lets go of each row once a later one begins, so cells
    // must arrive row by row. The row-first loop in fill keeps to that.
    options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE; // inline strings vs shared strings
    // The options hold just a pointer to these bytes, so they need a name of their own: a
    // temporary would be gone before workbook_new_opt reads it.
    const QByteArray tmp = QDir::tempPath().toUtf8();
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb)
        return false;
    lxw_format *date_format = workbook_add_format(wb);
    format_set_num_format(date_format, "yyyy-mm-dd hh:mm");
    auto fill = [&](lxw_worksheet *ws, const Cells &cells) {
        for (int r = 0; r < cells.size(); ++r) {
            for (int c = 0; c < cells.at(r).size(); ++c) {
                const QVariant v = cells.at(r).at(c);
                if (!v.isValid())
                    continue;
                switch (v.metaType().id()) {
                case QMetaType::Double:
                case QMetaType::Int:
                    worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
                    break;
                case QMetaType::Bool:
                    worksheet_write_boolean(ws, r, c, v.toBool(), nullptr);
                    break;
                case QMetaType::QDateTime: {
                    const QDateTime dt = v.toDateTime();
                    // The library takes seconds as a double, hence the cast; milliseconds are
                    // dropped.
                    lxw_datetime d{dt.date().year(), dt.date().month(),  dt.date().day(),
                                   dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                    worksheet_write_datetime(ws, r, c, &d, date_format);
                    break;
                }
                // Text such as "0012" ends up here and stays a string cell with its zeros.
                default:
                    worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
                }
            }
        }
    };
    const QByteArray name = sheet_name.toUtf8();
    fill(workbook_add_worksheet(wb, sheet_name.isEmpty() ? nullptr : name.constData()), rows);
    if (!second_sheet.isEmpty())
        fill(workbook_add_worksheet(wb, "第二页"), second_sheet);
    // The file is put together on close, so a path that cannot be written shows up here. Closing
    // also frees the workbook and its formats.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A legacy .xls (BIFF8) workbook written by python3-xlwt: QString -> text,
// numbers -> numbers, QDateTime -> a number with a date format. False when
// the writer is missing or fails.
inline bool write_xls(const QString &path, const Cells &rows)
{
    QJsonArray json_rows;
    for (const QVariantList &row : rows) {
        QJsonArray cells;
        for (const QVariant &v : row) {
            // JSON has no date type, so a date travels as a one-element array. The script reads a
            // list as a date, null as a cell to skip, and anything else as a plain value.
            if (!v.isValid())
                cells.append(QJsonValue());
            else if (v.metaType().id() == QMetaType::QDateTime)
                cells.append(QJsonArray{v.toDateTime().toString(Qt::ISODate)});
            else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int)
                cells.append(v.toDouble());
            else
                cells.append(v.toString());
        }
        json_rows.append(cells);
    }
    const char *script = R"(
import datetime, json, sys
import xlwt
rows = json.loads(sys.argv[2])
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('导入')
date_style = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm')
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is None:
            continue
        if isinstance(v, list):
            ws.write(r, c, datetime.datetime.fromisoformat(v[0]), date_style)
        else:
            ws.write(r, c, v)
wb.save(sys.argv[1])
)";
    QProcess p;
    // No shell is involved, so path and JSON need no quoting. After -c the script sees the path as
    // argv[1] and the rows as argv[2].
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path,
             QString::fromUtf8(QJsonDocument(json_rows).toJson(QJsonDocument::Compact))});
    // The wait also fails when the process never started, so a missing interpreter ends here like
    // a script error does.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace exchange_fixture
