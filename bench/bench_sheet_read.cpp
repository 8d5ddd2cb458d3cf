// Sheet reader memory benchmark: a small .xlsx holding millions of number
// cells (4.9 million by default, just under the cell cap) is read, and the
// time and the peak memory the read added are printed as "name: value"
// lines. The cells are kept compactly, so the peak follows the cells kept
// and the unpacked sheet, not a per-cell object.
//
//   BENCH_SHEET_CELLS=<n>  cells to write (default 4900000)

#include "exchange/sheet_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace manudesk;

namespace {

void print(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
    std::fflush(stdout);
}

// The process's peak resident memory in KB (VmHWM); reset to the present
// first when asked. -1 where the system does not tell.
qint64 peak_memory_kb(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// 1000 columns a row of small numbers, streamed into the zip.
bool write_workbook(const QString &path, qint64 cells)
{
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "cells = int(sys.argv[2])\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
        "z.writestr('xl/workbook.xml', \"<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
        "<sheets><sheet name='S' sheetId='1'/></sheets></workbook>\")\n"
        "with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
        "    f.write(b'<worksheet><sheetData>')\n"
        "    row = b''.join(b'<c><v>%d</v></c>' % (c % 10) for c in range(1000))\n"
        "    for r in range(cells // 1000):\n"
        "        f.write(b'<row>' + row + b'</row>')\n"
        "    f.write(b'</sheetData></worksheet>')\n"
        "z.close()\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(cells)});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 cells =
        qEnvironmentVariableIsSet("BENCH_SHEET_CELLS") ? qEnvironmentVariableIntValue("BENCH_SHEET_CELLS") : 4900000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    if (!write_workbook(path, cells)) {
        print("error", QStringLiteral("the workbook could not be written (python3)"));
        return 1;
    }
    print("cells", QString::number(cells));
    print("file_kb", QString::number(QFileInfo(path).size() / 1024));

    const qint64 before = peak_memory_kb(true);
    QElapsedTimer timer;
    timer.start();
    const SheetReadResult r = read_sheet(path);
    const qint64 ms = timer.elapsed();
    const qint64 peak = peak_memory_kb(false);
    print("read_ok", r.ok ? QStringLiteral("yes") : QStringLiteral("no: ") + r.message);
    print("cells_kept", QString::number(r.data.cell_count()));
    print("read_ms", QString::number(ms));
    if (before > 0 && peak > 0) {
        print("peak_added_mb", QString::number((peak - before) / 1024));
        print("bytes_per_cell", QString::number(double(peak - before) * 1024 / std::max<qint64>(1, cells), 'f', 1));
    }
    return r.ok ? 0 : 2;
}
