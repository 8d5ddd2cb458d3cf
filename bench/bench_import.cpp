// Manuscript import benchmark: 10,000 sheet rows imported into a month whose
// sequence already stands at 9,000, as one transaction on an embedded file.
// Prints "name: value" lines.

#include "bench/bench_db.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/schema.h"
#include "exchange/sheet_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace manudesk;

namespace {

const QString kConn = QStringLiteral("bench_import");
// Only an unset variable selects the 10000; a value that is set but is not a number reads as 0 and
// gives a sheet with headers alone.
const int kRows =
    qEnvironmentVariableIsSet("BENCH_IMPORT_ROWS") ? qEnvironmentVariableIntValue("BENCH_IMPORT_ROWS") : 10000;
// With the default 10000 rows, a sequence continuing from here passes 9999, the largest number
// that fits the width of 4 used for seeding.
const int kExisting = 9000;

void print(const char *name, const QString &value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
}

SheetCell text_cell(const QString &text)
{
    SheetCell c;
    c.kind = SheetCell::Kind::Text;
    c.text = text;
    return c;
}

SheetCell number_cell(double n)
{
    SheetCell c;
    c.kind = SheetCell::Kind::Number;
    c.number = n;
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QString path;
    QString error;
    // An unusable temporary folder is reported here too, because create_bench_database checks it
    // before making the file.
    const Outcome created = create_bench_database(dir, QStringLiteral("import.db"), &path);
    if (!created) {
        print("error", created.message);
        return 1;
    }
    ConnectionParams p;
    p.sqlite_path = path;
    if (!open_connection(kConn, p, &error)) {
        print("error", error);
        return 1;
    }
    const QSqlDatabase db = QSqlDatabase::database(kConn);
    // Read once and used for both the seeded stem and the import, so a run that crosses midnight
    // at the end of a month still works on one sequence.
    const QDate today = QDate::currentDate();
    const QString stem = QStringLiteral("WG") + QString::number(today.year()) + month_text(today);
    {
        // One transaction spares a commit for each of the 9000 seeded rows, and it is finished
        // before the timer starts.
        Transaction tx(db);
        for (int i = 0; i < kExisting; ++i) {
            if (!exec_sql(db, QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[文章标题]) VALUES (?,?)"),
                          {next_padded_number(stem, 4, i), QStringLiteral("旧稿")}, &error)) {
                print("error", error);
                return 1;
            }
        }
        if (!tx.commit(&error)) {
            print("error", error);
            return 1;
        }
    }

    // A sheet as users bring them: title, author, fee and registration date.
    SheetData sheet;
    const QStringList headers = {QStringLiteral("文章标题"), QStringLiteral("作者姓名"), QStringLiteral("版费合计"),
                                 QStringLiteral("登记时间"), QStringLiteral("文章备注")};
    for (int c = 0; c < headers.size(); ++c)
        sheet.set(1, c + 1, text_cell(headers.at(c)));
    // Row 1 holds the headers, so the data runs from row 2 to kRows + 1, which is 10001 by
    // default.
    for (int r = 2; r <= kRows + 1; ++r) {
        sheet.set(r, 1, text_cell(QStringLiteral("关于第%1号课题的研究").arg(r)));
        sheet.set(r, 2, text_cell(QStringLiteral("作者%1").arg(r % 977)));
        sheet.set(r, 3, number_cell(1000 + r % 300));
        // The remainder keeps the day within 1 to 28; row 2 gives "2026-3-3", a text cell without
        // zero padding.
        sheet.set(r, 4, text_cell(QStringLiteral("2026-3-%1").arg(1 + r % 28)));
        sheet.set(r, 5, text_cell(QString()));
    }
    QList<ImportPair> pairs;
    for (const QString &h : headers)
        pairs << ImportPair{h, h};

    QElapsedTimer timer;
    timer.start();
    const ImportResult r = import_sheet(db, ImportTarget::Articles, sheet, 1, pairs, today);
    // Read before the count query below, so that only import_sheet is timed.
    const qint64 ms = timer.elapsed();
    // When every row is imported with the default sizes, this is 9000 + 10000 = 19000.
    const int stored = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt();

    print("import_rows", QString::number(kRows));
    print("import_existing_sequence", QString::number(kExisting));
    print("import_ok", r.ok ? QStringLiteral("1") : QStringLiteral("0"));
    print("import_imported", QString::number(r.imported));
    print("import_failed_rows", QString::number(r.failures.size()));
    print("import_last_key", r.keys.isEmpty() ? QString() : r.keys.last());
    print("import_stored_total", QString::number(stored));
    print("import_ms", QString::number(ms));
    if (!r.ok)
        print("import_message", r.message);
    // A partial import also ends with code 1, even when r.ok is set; the time taken has no
    // influence on the exit code.
    return r.ok && r.imported == kRows ? 0 : 1;
}
