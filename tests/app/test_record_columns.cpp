// Every record's column table names columns its table has, each once, with
// a member that can hold the column's kind: a renamed or mistyped column
// fails here, not in a user's save.

#include "engine/columns.h"
#include "finance/ledger.h"
#include "manuscripts/article_transfer.h"
#include "partners/journals.h"
#include "stages/mailing.h"
#include "stages/review.h"
#include "stages/task_editor.h"
#include "stages/writers.h"

#include <QtTest>

#include <functional>

using namespace manudesk;

namespace {

// Pairs the name of a record with a call that checks its column table against a database table,
// and runs each pair as a test row of its own. The list is built once; the data function hands out
// positions in it, and the test looks up the position, runs the check and reports the message of
// its Outcome. A new record type is covered by adding one entry to the list.
struct TableCheck {
    const char *record;
    std::function<Outcome()> check;
};

// Built at the first call and unchanged after it, so a position taken by the data function still
// means the same entry when the test runs.
const QList<TableCheck> &table_checks()
{
    static const QList<TableCheck> checks = {
        {"transfer", [] { return check_columns(QStringLiteral("文章转让信息表"), transfer_record_columns()); }},
        {"review row", [] { return check_columns(QStringLiteral("文章信息表"), review_article_columns()); }},
        {"mailing", [] { return check_columns(QStringLiteral("寄刊登记表"), mailing_record_columns()); }},
        {"ledger entry", [] { return check_columns(QStringLiteral("财务总账收支表"), ledger_entry_columns()); }},
        {"ledger detail", [] { return check_columns(QStringLiteral("文稿财务明细表"), ledger_detail_columns()); }},
        {"journal", [] { return check_columns(kJournalTable, journal_record_columns()); }},
        {"writer", [] { return check_columns(QStringLiteral("写手信息表"), writer_record_columns()); }},
        {"task", [] { return check_columns(QStringLiteral("代写任务明细表"), task_record_columns()); }},
    };
    return checks;
}

} // namespace

class TestRecordColumns : public QObject {
    Q_OBJECT

private slots:
    void every_table_fits_the_schema_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < table_checks().size(); ++i)
            QTest::newRow(table_checks().at(i).record) << i;
    }

    void every_table_fits_the_schema()
    {
        QFETCH(int, at);
        // The check runs here and not while the rows are made, so a mismatch fails only its own
        // record.
        const Outcome checked = table_checks().at(at).check();
        QVERIFY2(checked.ok, qPrintable(checked.message));
    }
};

QTEST_GUILESS_MAIN(TestRecordColumns)
#include "test_record_columns.moc"
