// The column table of a record: what to_values writes, from_row reads back
// unchanged, on a real SQLite file; a table naming a column the schema does
// not know, or a member that cannot hold its column, is refused.

#include "engine/columns.h"

#include "../common/test_db.h"

#include <QtTest>

using namespace manudesk;

namespace {

const QString kJournals = QStringLiteral("合作期刊信息表");
const QString kTasks = QStringLiteral("代写任务明细表");

// Every member type but dates, on the journal table.
struct Journal {
    QString number;
    // Holds several text columns in one member, keyed by column name, so more than one entry of
    // the column table can point to it.
    TextsByColumn texts;
    int pages = 0;
    double price = 0;
    bool invoice = false;
    QByteArray picture;
};

// The order of the entries is also the order of the values from to_values: 是否开具发票 is the sixth
// entry and so index 5, which the round-trip test uses.
const Columns<Journal> &probe_columns()
{
    static const Columns<Journal> c = {
        {QStringLiteral("期刊编号"), &Journal::number},    {QStringLiteral("期刊名称"), &Journal::texts},
        {QStringLiteral("主管单位"), &Journal::texts},     {QStringLiteral("单期页数"), &Journal::pages},
        {QStringLiteral("本级对作者价"), &Journal::price}, {QStringLiteral("是否开具发票"), &Journal::invoice},
        {QStringLiteral("期刊图片"), &Journal::picture},
    };
    return c;
}

// Dates, whole numbers and a date shown as text, on the task table.
struct Task {
    QString number;
    QDateTime done;
    QDate start;
    // Wider than int, so that a value beyond 32 bits can make the trip.
    qlonglong serial = 0;
    // Filled only through shown_columns(), from the same database column that start takes as a
    // date.
    QString start_text;
};

// The converter for a date shown as text. M and d give no leading zeros, so 2024-02-29 becomes
// 2024年2月29日. A null or unreadable date gives an empty string.
QString shown_day(const QVariant &stored)
{
    const QDateTime d = read_date(stored);
    return d.isValid() ? d.toString(QStringLiteral("yyyy年M月d日")) : QString();
}

const Columns<Task> &dated_columns()
{
    static const Columns<Task> c = {
        {QStringLiteral("任务编号"), &Task::number},
        {QStringLiteral("完成时间"), &Task::done},
        {QStringLiteral("开始时间"), &Task::start},
        {QStringLiteral("任务金额"), &Task::serial},
    };
    return c;
}

// The third part of an entry is a converter from the stored value to the member. It works in one
// direction only, so such a column is read but left out by to_values.
const Columns<Task> &shown_columns()
{
    static const Columns<Task> c = {
        {QStringLiteral("任务编号"), &Task::number},
        {QStringLiteral("开始时间"), &Task::start_text, shown_day},
    };
    return c;
}

// Tables that must be refused, by what is wrong with them.
const QList<QPair<const char *, Columns<Journal>>> &unfit_tables()
{
    // Each table breaks one rule. The first three pair a member with a column of another kind.
    // 期刊ID would fit an int, but the identity is refused for being the identity. In the last,
    // either entry would do alone and only the repetition is wrong.
    static const QList<QPair<const char *, Columns<Journal>>> cases = {
        {"amount into text", {{QStringLiteral("期刊名称"), &Journal::price}}},
        {"text into whole number", {{QStringLiteral("单期页数"), &Journal::number}}},
        {"flag into picture", {{QStringLiteral("期刊图片"), &Journal::invoice}}},
        {"the identity", {{QStringLiteral("期刊ID"), &Journal::pages}}},
        {"named twice", {{QStringLiteral("期刊名称"), &Journal::texts}, {QStringLiteral("期刊名称"), &Journal::texts}}},
    };
    return cases;
}

} // namespace

// The tests share one database file without clearing it between them, so each uses record numbers
// of its own: QK0001 and QK0002 for journals, XS0001RW01 and XS0001RW02 for tasks. A record goes
// through check_columns, to_values and insert_row, then comes back through read_record and is
// compared member by member.
class TestColumns : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QSqlDatabase db() const { return SharedDatabase::db(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("columns.db")));
    }

    // Closes the connection while the file still exists; dir_ removes its folder later, when the
    // test object is destroyed.
    void cleanupTestCase() { SharedDatabase::close(); }

    void round_trip_gives_the_record_back()
    {
        Journal j;
        j.number = QStringLiteral("QK0001");
        // The second text is null. Qt treats null and empty strings as equal, so the comparison
        // below accepts either, but the key must be there again after reading.
        j.texts = {{QStringLiteral("期刊名称"), QStringLiteral("教育研究")}, {QStringLiteral("主管单位"), QString()}};
        j.pages = 96;
        j.price = 300.3;
        j.invoice = true;
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end. All six must come back.
        j.picture = QByteArray("\x89PNG\0\x01", 6);
        QVERIFY(check_columns(kJournals, probe_columns()));
        const RowValues values = to_values(j, probe_columns());
        QCOMPARE(values.size(), probe_columns().size());
        QCOMPARE(values.at(5).second, QVariant(1)); // a flag is stored as 1 or 0
        QVERIFY(insert_row(db(), kJournals, values).ok);

        const Fetched<Journal> read = read_record(db(), kJournals, j.number, probe_columns());
        QVERIFY(read.has_value());
        QCOMPARE(read->number, j.number);
        QCOMPARE(read->texts, j.texts);
        QCOMPARE(read->pages, j.pages);
        QCOMPARE(read->price, j.price);
        QCOMPARE(read->invoice, j.invoice);
        QCOMPARE(read->picture, j.picture);
        // The record as a row is what was written: the base of a compare-and-set change.
        const Row opened = as_row(j, probe_columns());
        QCOMPARE(opened.columns(), column_names(probe_columns()));
        // A number that is not stored gives a result without a value.
        QCOMPARE(read_record(db(), kJournals, QStringLiteral("QK9999"), probe_columns()).has_value(), false);

        // A column left out is not written: the update keeps the stored name.
        Journal changed = *read;
        // Changed in the record but named in the left-out list below, so the stored name must
        // survive the update.
        changed.texts[QStringLiteral("期刊名称")] = QStringLiteral("别的名称");
        // Zero and false are real values to be written, not signs of an unset member; the checks
        // at the end would otherwise find 96 and true.
        changed.pages = 0;
        changed.invoice = false;
        const RowWrite w =
            update_row(db(), kJournals, j.number,
                       to_values(changed, probe_columns(), {QStringLiteral("期刊编号"), QStringLiteral("期刊名称")}));
        QVERIFY2(w.ok, qPrintable(w.message));
        // If the row were not found, this would be a default record whose zero pages and false
        // flag pass anyway. The check of the name is the one that shows the row was really read.
        const Journal after = read_record(db(), kJournals, j.number, probe_columns()).value_or({});
        QCOMPARE(after.texts.value(QStringLiteral("期刊名称")), QStringLiteral("教育研究"));
        QCOMPARE(after.pages, 0);
        QCOMPARE(after.invoice, false);
    }

    void dates_round_trip_and_unset_dates_are_null()
    {
        Task t;
        t.number = QStringLiteral("XS0001RW01");
        t.done = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7));
        // A leap day, stored from a member that has a date but no time.
        t.start = QDate(2024, 2, 29);
        // Too large for a 32-bit integer, so a narrowing on the way in or out would show.
        t.serial = 1234567890123;
        QVERIFY(check_columns(kTasks, dated_columns()));
        QVERIFY(insert_row(db(), kTasks, to_values(t, dated_columns())).ok);
        // The task calls name their key column as the last argument, while the journal calls leave
        // it to the default.
        const Fetched<Task> read = read_record(db(), kTasks, t.number, dated_columns(), QStringLiteral("任务编号"));
        QVERIFY(read.has_value());
        QCOMPARE(read->done, t.done);
        QCOMPARE(read->start, t.start);
        QCOMPARE(read->serial, t.serial);
        // A shown text is read through its converter and never written.
        QVERIFY(check_columns(kTasks, shown_columns()));
        QCOMPARE(read_record(db(), kTasks, t.number, shown_columns(), QStringLiteral("任务编号"))->start_text,
                 QStringLiteral("2024年2月29日"));
        // Two columns in the table, but the one with a converter is not written, which leaves the
        // number alone.
        QCOMPARE(to_values(t, shown_columns()).size(), 1);

        // Both dates are left at their defaults, which are invalid in Qt, and must be stored as
        // NULL.
        Task unset;
        unset.number = QStringLiteral("XS0001RW02");
        QVERIFY(insert_row(db(), kTasks, to_values(unset, dated_columns())).ok);
        // Read as a raw row, since a record would show an invalid date for NULL and for unreadable
        // content alike.
        const Row stored =
            read_row(db(), kTasks, unset.number, {QStringLiteral("完成时间"), QStringLiteral("开始时间")},
                     QStringLiteral("任务编号"))
                .value_or({});
        QVERIFY(stored.is_null(QStringLiteral("完成时间")));
        QVERIFY(stored.is_null(QStringLiteral("开始时间")));
        const Task back =
            read_record(db(), kTasks, unset.number, dated_columns(), QStringLiteral("任务编号")).value_or({});
        QVERIFY(!back.done.isValid());
        QVERIFY(!back.start.isValid());
        // The converter also has to cope with NULL, and gives an empty text for it.
        QCOMPARE(read_record(db(), kTasks, unset.number, shown_columns(), QStringLiteral("任务编号"))->start_text,
                 QString());
    }

    void a_column_unknown_to_the_schema_is_refused()
    {
        // A copy, so the static table used by the other tests keeps its right columns.
        Columns<Journal> columns = probe_columns();
        columns << Column<Journal>{QStringLiteral("没有的字段"), &Journal::texts};
        const Outcome checked = check_columns(kJournals, columns);
        QVERIFY(!checked);
        QVERIFY(checked.message.contains(QStringLiteral("没有的字段")));

        // Neither read nor written: the name never reaches a statement.
        const Fetched<Journal> read = read_record(db(), kJournals, QStringLiteral("QK0001"), columns);
        // Not ok is a refusal with a reason, unlike a record that is merely not found.
        QVERIFY(!read.ok());
        QVERIFY(read.error.contains(QStringLiteral("没有的字段")));
        Journal j;
        j.number = QStringLiteral("QK0002");
        // to_values does not look at the schema and passes the unknown name on; insert_row is what
        // refuses it.
        const RowWrite w = insert_row(db(), kJournals, to_values(j, columns));
        QVERIFY(!w.ok);
        QVERIFY(w.message.contains(QStringLiteral("没有的字段")));
        // Read with the valid table, to show that the refused insert did not leave a row with the
        // known columns behind.
        QCOMPARE(read_record(db(), kJournals, j.number, probe_columns()).has_value(), false);
    }

    void a_member_that_cannot_hold_its_column_is_refused_data()
    {
        // Only the index goes through the test data; the test function looks up the table itself.
        // Each row carries the name of its case, so a failure says which rule was not kept.
        QTest::addColumn<int>("at");
        for (int i = 0; i < unfit_tables().size(); ++i)
            QTest::newRow(unfit_tables().at(i).first) << i;
    }

    void a_member_that_cannot_hold_its_column_is_refused()
    {
        QFETCH(int, at);
        QVERIFY(!check_columns(kJournals, unfit_tables().at(at).second));
    }
};

// Nothing here draws, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestColumns)
#include "test_columns.moc"
