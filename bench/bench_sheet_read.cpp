// Sheet reader memory benchmark: three small .xlsx files of millions of
// cells (4.9 million by default, just under the cell cap), the same texts as
// inline strings and as shared strings, and numbers, each read in a process
// of its own; the time and the peak memory the read added are printed side
// by side as "name: value" lines. The reader streams the sheet and keeps
// every text once, so an inline-string sheet costs about what its
// shared-string twin costs, and the peak follows the cells kept.
//
//   BENCH_SHEET_CELLS=<n>  cells to write (default 4900000)

#include "exchange/sheet_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// 1000 columns a row, streamed into the zip: `kind` is "inline", "shared"
// (the same 100 author names) or "number".
bool write_workbook(const QString &path, qint64 cells, const QString &kind)
{
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "path, cells, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
        "names = [('作者%d' % i).encode() for i in range(100)]\n"
        "z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
        "z.writestr('xl/workbook.xml', \"<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
        "<sheets><sheet name='S' sheetId='1'/></sheets></workbook>\")\n"
        "if kind == 'shared':\n"
        "    z.writestr('xl/sharedStrings.xml', b'<sst>' + b''.join(b'<si><t>' + n + b'</t></si>' for n in names)"
        " + b'</sst>')\n"
        "    cell = lambda c: b'<c t=\"s\"><v>%d</v></c>' % (c % 100)\n"
        "elif kind == 'inline':\n"
        "    cell = lambda c: b'<c t=\"inlineStr\"><is><t>' + names[c % 100] + b'</t></is></c>'\n"
        "else:\n"
        "    cell = lambda c: b'<c><v>%d</v></c>' % (c % 10)\n"
        "with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
        "    f.write(b'<worksheet><sheetData>')\n"
        "    row = b''.join(cell(c) for c in range(1000))\n"
        "    for r in range(cells // 1000):\n"
        "        f.write(b'<row>' + row + b'</row>')\n"
        "    f.write(b'</sheetData></worksheet>')\n"
        "z.close()\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(cells), kind});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// In the child: reads one file and prints its figures prefixed with `kind`.
int read_one(const QString &path, const QString &kind)
{
    const QByteArray prefix = kind.toUtf8() + '_';
    auto line = [&](const char *name, const QString &value) { print((prefix + name).constData(), value); };
    const qint64 before = peak_memory_kb(true);
    QElapsedTimer timer;
    timer.start();
    const SheetReadResult r = read_sheet(path);
    const qint64 ms = timer.elapsed();
    const qint64 peak = peak_memory_kb(false);
    line("read_ok", r.ok ? QStringLiteral("yes") : QStringLiteral("no: ") + r.message);
    line("cells_kept", QString::number(r.data.cell_count()));
    line("read_ms", QString::number(ms));
    if (before > 0 && peak > 0) {
        line("peak_added_mb", QString::number((peak - before) / 1024));
        line("bytes_per_cell",
             QString::number(double(peak - before) * 1024 / std::max<qint64>(1, r.data.cell_count()), 'f', 1));
    }
    return r.ok ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--read")
        return read_one(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const qint64 cells =
        qEnvironmentVariableIsSet("BENCH_SHEET_CELLS") ? qEnvironmentVariableIntValue("BENCH_SHEET_CELLS") : 4900000;
    print("cells", QString::number(cells));
    QTemporaryDir dir;
    QHash<QString, qint64> peaks;
    int status = 0;
    for (const QString kind : {QStringLiteral("inline"), QStringLiteral("shared"), QStringLiteral("number")}) {
        const QString path = dir.filePath(kind + QStringLiteral(".xlsx"));
        if (!write_workbook(path, cells, kind)) {
            print("error", QStringLiteral("the workbook could not be written (python3)"));
            return 1;
        }
        print(qPrintable(kind + QStringLiteral("_file_kb")), QString::number(QFileInfo(path).size() / 1024));
        // A process of its own: memory freed by one read is not the next one's.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path, kind});
        child.waitForFinished(-1);
        const QByteArray out = child.readAllStandardOutput();
        std::fputs(out.constData(), stdout);
        for (const QByteArray &l : out.split('\n'))
            if (l.startsWith(kind.toUtf8() + "_peak_added_mb: "))
                peaks.insert(kind, l.mid(l.indexOf(':') + 2).toLongLong());
        if (child.exitCode() != 0)
            status = 2;
    }
    if (peaks.value(QStringLiteral("shared")) > 0)
        print("inline_to_shared_peak",
              QString::number(double(peaks.value(QStringLiteral("inline"))) / peaks.value(QStringLiteral("shared")),
                              'f', 2));
    return status;
}
