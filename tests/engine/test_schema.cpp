// The schema registry against a real SQLite file: tables, kinds, unique keys,
// value round trips, the seed, and the checked-in DDL scripts.

#include "engine/db.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/secrets.h"
#include "tests/common/test_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace manudesk;

namespace {

// The mix of non-ASCII letters, a space, a single quote and a double quote makes the password
// checks fail if creation narrows the text to Latin-1 or splices it unescaped into SQL.
const QString kPassword = QStringLiteral("Ad1n-密码 'x\"");

// Compares the stored representation, not the numeric value. QCOMPARE on doubles is fuzzy and
// would accept 0.3 for 0.1 + 0.2, which is 0.30000000000000004; here a single differing bit fails.
// It also tells 0.0 from -0.0.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value for column i of a table; depends on i so that swapped columns show.
QVariant sample_value(const ColumnDef &c, int i, const Dialect &dialect)
{
    // The result depends on nothing but the arguments, because rows_round_trip calls this once to
    // write a value and again to work out what it should read back. A random or clock-based value
    // would break that.
    switch (c.kind) {
    case ColumnKind::Text:
        // Quotes test binding, while % _ and [ are LIKE wildcards or name brackets that must be
        // stored as plain characters. The "%_" is no place marker for arg(), so it survives: a
        // column named a at index 5 gives a-5 '引号' "x" 100%_[a].
        return QStringLiteral("%1-%2 '引号' \"x\" 100%_[a]").arg(c.name).arg(i);
    case ColumnKind::Amount:
        // The odd branch needs 17 significant digits to survive, so a store that rounds to 15
        // would return 0.3 and fail same_bits. The even branch has digits on both sides of the
        // point.
        return i % 2 ? 0.1 + 0.2 : 1234567.891011 + i;
    case ColumnKind::Number:
        // Covers a very small magnitude and a fraction with no finite binary form: index 1 gives
        // 3.0e-7, index 2 gives 2.333...
        return i % 2 ? 3.0e-7 * i : 1.0 / 3.0 + i;
    case ColumnKind::Integer:
        return 1000 + i;
    case ColumnKind::Boolean:
        return i % 2 == 0;
    case ColumnKind::DateTime:
        // The remainder keeps the seconds within 0 to 59, since QTime is invalid at 60. Index 68
        // gives 09:07:08.
        return dialect.bind_date(QDateTime(QDate(2024, 3, 5), QTime(9, 7, i % 60)));
    case ColumnKind::Picture: {
        // The explicit length is needed because the literal holds zero bytes; without it
        // QByteArray would stop at the first one and keep 4 of the 8 bytes.
        QByteArray bytes("\x89PNG\x00\x00\x01\xff", 8);
        bytes.append(char(i));
        // A zero as the last byte shows up storage that treats the picture as a C string or trims
        // its end.
        bytes.append('\0');
        return bytes;
    }
    case ColumnKind::Identity:
        // The database assigns identities, so there is no sample: the caller leaves the column out
        // of its INSERT and checks just that the value read is positive.
        break;
    }
    return {};
}

} // namespace

// Runs the schema code against one seeded SQLite file that the tests share through db_. Qt Test
// calls initTestCase first, then the private slots in declaration order, then cleanupTestCase.
// Tests that write to the shared database roll back or delete their rows, and must go on doing so:
// seed_rows runs after several of them and expects every table but the three seeded ones to be
// empty. Tests that need a damaged, second or fresh database make their own file in dir_ under a
// connection name of their own.
class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void registry_is_consistent();
    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills a table,
    // and the test then runs once for each row. Renaming one of the pair breaks the link.
    void known_columns_data();
    void known_columns();
    void new_database_has_every_table_and_column();
    void article_table_order();
    void generated_keys_are_unique();
    void rows_round_trip();
    void row_insert_update_read();
    void row_refuses_unknown_columns_data();
    void row_refuses_unknown_columns();
    void run_batch_is_all_or_nothing();
    void seed_rows();
    void seed_adds_only_what_is_missing();
    void create_refuses_existing_file();
    void create_refuses_empty_password();
    void missing_table_is_reported();
    void sqlserver_ddl();
    void sqlserver_script_sets_what_filtered_indexes_need();
    void checked_in_scripts_match_generator_data();
    void checked_in_scripts_match_generator();

private:
    // The name must be unique among the connections open at the time, as Qt replaces an existing
    // connection when the same name is added again.
    QSqlDatabase open_db(const QString &path, const QString &name);

    // Deletes the folder and its databases when destroyed. Members are destroyed in reverse order,
    // so being declared before db_ means the folder outlives the connection handle.
    QTemporaryDir dir_;
    QString db_path_;
    // A handle to the connection registered as schema_test, not the connection itself. Copies
    // share that connection.
    QSqlDatabase db_;
};

void TestSchema::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Nothing here makes the sub folder, and SQLite does not create folders, so the creation path
    // has to.
    db_path_ = dir_.filePath(QStringLiteral("sub/manudesk.db"));
    QVERIFY(test_db::create(db_path_, kPassword));
    db_ = open_db(db_path_, QStringLiteral("schema_test"));
    // open_db hands back a handle even after a failure, so this check is what stops the run when
    // the file cannot be opened.
    QVERIFY(db_.isOpen());
}

void TestSchema::cleanupTestCase()
{
    // The order matters: Qt warns that a connection is still in use if removeDatabase runs while a
    // handle to it exists, so db_ is overwritten with an empty handle first.
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("schema_test"));
}

// Opens a SQLite file under the given connection name. A failure is logged and not returned, so
// callers must test isOpen() on the result.
QSqlDatabase TestSchema::open_db(const QString &path, const QString &name)
{
    ConnectionParams params;
    params.kind = DatabaseKind::Sqlite;
    params.sqlite_path = path;
    QString error;
    if (!open_connection(name, params, &error))
        qWarning() << error;
    // Passing false keeps Qt from trying to open the connection again, so after a failure the
    // handle stays closed and isOpen() tells the truth.
    return QSqlDatabase::database(name, false);
}

// Checks the table definitions against each other without touching the database. The other tests
// rely on these rules, for example when they dereference the result of t.column(t.key).
void TestSchema::registry_is_consistent()
{
    const QList<TableDef> &tables = schema_tables();
    // The table count is pinned here, in new_database_has_every_table_and_column and in
    // sqlserver_ddl. A new table means changing the three together.
    QCOMPARE(tables.size(), 24);
    QSet<QString> table_names;
    int generated = 0;
    for (const TableDef &t : tables) {
        QVERIFY2(!table_names.contains(t.name), qPrintable(t.name));
        table_names.insert(t.name);
        QSet<QString> names;
        int identities = 0;
        for (const ColumnDef &c : t.columns) {
            QVERIFY2(!names.contains(c.name), qPrintable(t.name + "." + c.name));
            // Column names are written between square brackets in SQL, where a closing bracket
            // would end the name early.
            QVERIFY(!c.name.contains(QLatin1Char(']')));
            names.insert(c.name);
            if (c.kind == ColumnKind::Identity) {
                ++identities;
                // The identity name is kept twice, as a column kind and as a field of the table,
                // and both must agree.
                QCOMPARE(c.name, t.identity);
            }
            QVERIFY(!c.long_text || c.kind == ColumnKind::Text);
        }
        // With the comparison above, this allows at most one identity column, and none when
        // t.identity is empty.
        QCOMPARE(identities, t.identity.isEmpty() ? 0 : 1);
        if (!t.key.isEmpty())
            QVERIFY2(t.has_column(t.key), qPrintable(t.name));
        // A table's key is one of two sorts: a generated text key backed by a unique index, or the
        // identity column itself. A table may also have no key.
        if (t.generated_key) {
            ++generated;
            QCOMPARE(t.column(t.key)->kind, ColumnKind::Text);
        } else if (!t.key.isEmpty()) {
            QCOMPARE(t.key, t.identity);
        }
        // Compares addresses: the lookup must return the entry inside the registry's own list, not
        // a copy with the same content.
        QCOMPARE(schema_table(t.name), &t);
    }
    // Every generated key format of the shared database.
    QCOMPARE(generated, 14);
    // Pins the width of four tables, so that a dropped or doubled line in a long column list is
    // noticed.
    QCOMPARE(schema_table(QStringLiteral("合作期刊信息表"))->columns.size(), 45);
    QCOMPARE(schema_table(QStringLiteral("员工信息表"))->columns.size(), 32);
    QCOMPARE(schema_table(QStringLiteral("作者信息表"))->columns.size(), 26);
    QCOMPARE(schema_table(QStringLiteral("下级代理信息表"))->columns.size(), 17);
    QVERIFY(schema_table(QStringLiteral("不存在的表")) == nullptr);
}

// The refused rows stay close to real names, to show that the lookup is an exact match on the pair
// of table and column.
void TestSchema::known_columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("known");
    QTest::newRow("article column") << "文章信息表"
                                    << "作者姓名" << true;
    QTest::newRow("last article column") << "文章信息表"
                                         << "样刊数量" << true;
    QTest::newRow("latin table") << "sysenpw"
                                 << "dbpw" << true;
    // The column name is checked within its own table; being known somewhere else in the schema is
    // not enough.
    QTest::newRow("column of another table") << "文章信息表"
                                             << "期刊名称" << false;
    // The same name without brackets is accepted in the first row, so brackets must not be
    // stripped before the lookup.
    QTest::newRow("bracketed") << "文章信息表"
                               << "[作者姓名]" << false;
    QTest::newRow("injection") << "文章信息表"
                               << "作者姓名] FROM x; --" << false;
    QTest::newRow("unknown table") << "文章信息表;"
                                   << "作者姓名" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    // One blank at the end is enough to refuse a name, so callers must pass it untrimmed errors
    // and all as unknown.
    QTest::newRow("trailing blank") << "文章信息表"
                                    << "作者姓名 " << false;
}

void TestSchema::known_columns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, known);
    QCOMPARE(is_known_column(table, column), known);
}

// Compares the database's own catalog with the registry: number of tables, then names, types and
// primary key of the columns, in order.
void TestSchema::new_database_has_every_table_and_column()
{
    const Dialect &dialect = dialect_for(DatabaseKind::Sqlite);
    QVERIFY(looks_like_manudesk_database(db_));

    Sql count(db_);
    // SQLite keeps tables of its own, such as sqlite_sequence for AUTOINCREMENT, under the sqlite_
    // prefix. Counting them would spoil the total.
    QVERIFY(count.exec(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 24);
    // Releases the statement, so that it does not hold a read open on the shared connection.
    count.finish();

    // The application id is an integer in the header of a SQLite file, so it marks the file
    // independently of its tables.
    QCOMPARE(query_scalar(db_, QStringLiteral("PRAGMA application_id")).toInt(), kSqliteApplicationId);

    for (const TableDef &t : schema_tables()) {
        Sql info(db_);
        QVERIFY2(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quote_identifier(t.name))),
                 qPrintable(info.error_text()));
        int i = 0;
        while (info.next()) {
            // Guards the at() below, which must not be called past the end when the table has more
            // columns than the registry.
            QVERIFY2(i < t.columns.size(), qPrintable(t.name));
            const ColumnDef &c = t.columns.at(i);
            QCOMPARE(info.value(QStringLiteral("name")).toString(), c.name);
            QCOMPARE(info.value(QStringLiteral("type")).toString(), dialect.column_type(c.kind, c.long_text));
            // pk is 0 for a column outside the primary key and otherwise its position in it, so 1
            // means the identity is the first key column.
            QCOMPARE(info.value(QStringLiteral("pk")).toInt(), c.kind == ColumnKind::Identity ? 1 : 0);
            ++i;
        }
        // Catches the opposite case to the check in the loop: a table with fewer columns than the
        // registry.
        QCOMPARE(i, t.columns.size());
    }
}

// Pins positions in the widest table checked here. Inserting a column in the middle shifts the
// later ones, so the spot checks after it fail even if the total were adjusted.
void TestSchema::article_table_order()
{
    const TableDef *t = schema_table(QStringLiteral("文章信息表"));
    QVERIFY(t);
    QCOMPARE(t->columns.size(), 69);
    QCOMPARE(t->identity, QStringLiteral("文章ID"));
    QCOMPARE(t->key, QStringLiteral("文章编号"));
    // Spot checks along the displayable order.
    QCOMPARE(t->column_index(QStringLiteral("文章ID")), 0);
    QCOMPARE(t->column_index(QStringLiteral("收稿人")), 15);
    QCOMPARE(t->column_index(QStringLiteral("应交款合计")), 38);
    QCOMPARE(t->column_index(QStringLiteral("代写稿人")), 45);
    QCOMPARE(t->column_index(QStringLiteral("处理情况")), 66);
    QCOMPARE(t->column_index(QStringLiteral("文章备注")), 67);
    QCOMPARE(t->column_index(QStringLiteral("样刊数量")), 68);
    QCOMPARE(t->column(QStringLiteral("样刊数量"))->kind, ColumnKind::Integer);
    QCOMPARE(t->column_index(QStringLiteral("没有")), -1);

    Sql q(db_);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM [文章信息表]")));
    // record() describes the result columns whether or not there is a row, so this works on an
    // empty table.
    const QSqlRecord rec = q.query().record();
    QCOMPARE(rec.count(), 69);
    for (int i = 0; i < rec.count(); ++i)
        QCOMPARE(rec.fieldName(i), t->columns.at(i).name);
}

// Proves uniqueness twice for each generated key: from the index list, and by inserting the same
// key again.
void TestSchema::generated_keys_are_unique()
{
    const Dialect &dialect = dialect_of(db_);
    int indexes = 0;
    for (const TableDef &t : schema_tables()) {
        if (!t.generated_key)
            continue;
        ++indexes;
        QCOMPARE(query_scalar(db_, QStringLiteral("SELECT [unique] FROM pragma_index_list(?) WHERE name = ?"),
                              {t.name, t.unique_index_name()})
                     .toInt(),
                 1);

        // One transaction per table, undone at the end of the pass, so the DUP keys do not reach
        // later tests.
        Transaction tx(db_);
        QVERIFY(tx.started());
        // Names just the key column, so it also requires the remaining columns to accept a row in
        // which they are not given.
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quote_identifier(t.name), quote_identifier(t.key));
        QVERIFY(exec_sql(db_, insert, {QStringLiteral("DUP0001")}));
        // Run through Sql and not exec_sql because the error object is needed afterwards to tell a
        // duplicate key from another failure.
        Sql again(db_);
        QVERIFY2(!again.exec(insert, {QStringLiteral("DUP0001")}), qPrintable(t.name));
        QVERIFY(dialect.is_unique_violation(again.error()));
        // Another key goes in.
        QVERIFY(exec_sql(db_, insert, {QStringLiteral("DUP0002")}));
        tx.rollback();
    }
    QCOMPARE(indexes, 14);
}

// Writes one full row to each table and reads it back by column name, comparing by kind. A single
// transaction spans the tables, so the deletes of seed rows are undone together.
void TestSchema::rows_round_trip()
{
    const Dialect &dialect = dialect_of(db_);
    Transaction tx(db_);
    QVERIFY(tx.started());
    for (const TableDef &t : schema_tables()) {
        QStringList names, marks;
        QVariantList values;
        for (int i = 0; i < t.columns.size(); ++i) {
            const ColumnDef &c = t.columns.at(i);
            // Skipping the identity keeps names, marks and values the same length, and i remains
            // the column's index in the table, not in the INSERT list.
            if (c.kind == ColumnKind::Identity)
                continue;
            names << quote_identifier(c.name);
            marks << QStringLiteral("?");
            values << sample_value(c, i, dialect);
        }
        // Only our row in the table; the rollback below brings the seed rows back.
        QVERIFY(exec_sql(db_, QStringLiteral("DELETE FROM %1").arg(quote_identifier(t.name))));
        QString error;
        QVERIFY2(exec_sql(db_,
                          QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quote_identifier(t.name), names.join(QStringLiteral(", ")),
                                   marks.join(QStringLiteral(", "))),
                          values, &error),
                 qPrintable(t.name + ": " + error));

        Sql read(db_);
        QVERIFY(read.exec(QStringLiteral("SELECT * FROM %1").arg(quote_identifier(t.name))));
        QVERIFY(read.next());
        for (int i = 0; i < t.columns.size(); ++i) {
            const ColumnDef &c = t.columns.at(i);
            const QVariant got = read.value(c.name);
            const QVariant want = sample_value(c, i, dialect);
            // Names the table and column in the failure text; without it a failure inside this
            // loop would not say which value was wrong.
            const QByteArray where = (t.name + "." + c.name).toUtf8();
            switch (c.kind) {
            case ColumnKind::Identity:
                QVERIFY2(got.toLongLong() > 0, where);
                break;
            case ColumnKind::Text:
                QVERIFY2(got.toString() == want.toString(), where);
                break;
            case ColumnKind::Amount:
            case ColumnKind::Number:
                // Exact bits are required, so a detour through rounded text on the way in or out
                // would fail.
                QVERIFY2(same_bits(got.toDouble(), want.toDouble()), where);
                break;
            case ColumnKind::Integer:
                QVERIFY2(got.toLongLong() == want.toLongLong(), where);
                break;
            case ColumnKind::Boolean:
                QVERIFY2(got.toBool() == want.toBool(), where);
                break;
            case ColumnKind::DateTime:
                // The expected time is built here and not taken from sample_value, whose value is
                // in the form bind_date gives for storage. That way bind_date and read_date are
                // checked as a pair.
                QVERIFY2(read_date(got) == QDateTime(QDate(2024, 3, 5), QTime(9, 7, i % 60)), where);
                break;
            case ColumnKind::Picture:
                QVERIFY2(got.toByteArray() == want.toByteArray(), where);
                break;
            }
        }
        // The table was emptied before the insert, so a second row would mean the insert stored
        // more than one.
        QVERIFY(!read.next());
    }
    tx.rollback();
    // The rollback restored the seed and nothing else.
    QCOMPARE(query_scalar(db_, QStringLiteral("SELECT [管理员名] FROM [管理员表]")).toString(), kAdminNumber);
    QCOMPARE(query_scalar(db_, QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")).toInt(), 0);
}

// Follows rows of one table through insert, update and read, then checks the typed readers. The
// steps depend on each other: later ones reuse the keys the first two inserts returned.
void TestSchema::row_insert_update_read()
{
    const KeyFormat format = key_formats::ledger_entry();
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 0));
    const RowWrite added = insert_row_with_new_key(db_, QStringLiteral("财务总账收支表"), format,
                                                   {{QStringLiteral("账务责任人"), QStringLiteral("张'三")},
                                                    {QStringLiteral("收入"), 0.1 + 0.2},
                                                    {QStringLiteral("支出"), 0.0},
                                                    {QStringLiteral("发生时间"), when},
                                                    {QStringLiteral("摘要"), QStringLiteral("x'); DROP TABLE y; --")}});
    QVERIFY2(added.ok, qPrintable(added.message));
    // The stem is the part of the key the format derives from the date, so a new key must start
    // with today's.
    QVERIFY(added.key.startsWith(format.stem(QDate::currentDate())));
    QCOMPARE(added.changed, 1);
    QVERIFY(added.identity.isValid());

    // A second row under the same format takes the next number.
    const RowWrite second = insert_row_with_new_key(db_, QStringLiteral("财务总账收支表"), format,
                                                    {{QStringLiteral("账务责任人"), QStringLiteral("李四")}});
    QVERIFY2(second.ok, qPrintable(second.message));
    // This is a text comparison. It holds because both keys share the stem and the later number
    // sorts after the earlier one.
    QVERIFY(second.key > added.key);

    // A key given by hand that is taken is told apart from other failures.
    const RowWrite taken = insert_row(db_, QStringLiteral("财务总账收支表"), {{QStringLiteral("总账编号"), added.key}});
    QVERIFY(!taken.ok);
    // key_taken is separate from ok so that a caller can react to a duplicate key without reading
    // the message.
    QVERIFY(taken.key_taken);

    // Only the given column changes.
    const RowWrite updated = update_row(db_, QStringLiteral("财务总账收支表"), added.key,
                                        {{QStringLiteral("摘要"), QStringLiteral("改过")}});
    QVERIFY2(updated.ok, qPrintable(updated.message));
    QCOMPARE(updated.changed, 1);
    // A key that matches no row changes nothing, and changed is how a caller can see that.
    QCOMPARE(update_row(db_, QStringLiteral("财务总账收支表"), QStringLiteral("ZZ-none"),
                        {{QStringLiteral("摘要"), QStringLiteral("x")}})
                 .changed,
             0);

    // Two questions are asked of the result: ok() says whether the read worked, has_value()
    // whether a row was found. The missing key further down gives true for the first and false for
    // the second.
    const Fetched<Row> read = read_row(db_, QStringLiteral("财务总账收支表"), added.key);
    QVERIFY2(read.ok() && read.has_value(), qPrintable(read.error));
    QCOMPARE(read->text(QStringLiteral("总账编号")), added.key);
    QCOMPARE(read->text(QStringLiteral("账务责任人")), QStringLiteral("张'三"));
    // The update touched one other column, so this amount must still have the bits it was inserted
    // with.
    QVERIFY(same_bits(read->amount(QStringLiteral("收入")), 0.1 + 0.2));
    QCOMPARE(read->date(QStringLiteral("发生时间")), when);
    QCOMPARE(read->text(QStringLiteral("摘要")), QStringLiteral("改过"));
    QCOMPARE(read->whole(QStringLiteral("总账ID")), added.identity.toLongLong());
    // This column was left out of the insert and must read as null, not as an empty text.
    QVERIFY(read->is_null(QStringLiteral("本方账户")));

    // The named columns only; a missing key is no failure.
    const Fetched<Row> some = read_row(db_, QStringLiteral("财务总账收支表"), second.key, {QStringLiteral("支出")});
    QVERIFY(some.has_value());
    QCOMPARE(some->columns(), QStringList{QStringLiteral("支出")});
    // The second row was inserted without this amount, and amount() still gives 0.0.
    QCOMPARE(some->amount(QStringLiteral("支出")), 0.0);
    // A column that was not asked for reads as a null date instead of failing, so a misspelt or
    // forgotten column name shows up as an empty value.
    QVERIFY(some->date(QStringLiteral("发生时间")).isNull());
    const Fetched<Row> none = read_row(db_, QStringLiteral("财务总账收支表"), QStringLiteral("ZZ-none"));
    QVERIFY(none.ok());
    QVERIFY(!none.has_value());

    // A table keyed by its identity hands the new identity back as the key.
    const RowWrite priced =
        insert_row(db_, QStringLiteral("期刊员工自定价信息表"),
                   {{QStringLiteral("定价员工"), QStringLiteral("YG0001")}, {QStringLiteral("对作者价"), 900.5}});
    QVERIFY2(priced.ok, qPrintable(priced.message));
    QVERIFY(!priced.key.isEmpty());
    // Reading back by priced.key shows that the returned key is usable as it stands, although it
    // came from the database and not from a key format.
    QCOMPARE(read_row(db_, QStringLiteral("期刊员工自定价信息表"), priced.key)->amount(QStringLiteral("对作者价")),
             900.5);
    QVERIFY(
        exec_sql(db_, QStringLiteral("DELETE FROM [期刊员工自定价信息表] WHERE [自定价ID] = ?"), {priced.identity}));

    // Text stored in a number column reads through the typed readers.
    const Row typed({QStringLiteral("a"), QStringLiteral("w")}, {QStringLiteral("1,234.5元"), QStringLiteral("12")});
    // The reader drops the grouping comma and the unit after the digits: "1,234.5元" becomes
    // 1234.5.
    QCOMPARE(typed.amount(QStringLiteral("a")), 1234.5);
    QCOMPARE(typed.whole(QStringLiteral("w")), 12);
    QCOMPARE(typed.amount(QStringLiteral("missing")), 0.0);

    // Takes out both rows; seed_rows later expects this table to be empty.
    QVERIFY(exec_sql(db_, QStringLiteral("DELETE FROM [财务总账收支表] WHERE [总账编号] IN (?, ?)"),
                     {added.key, second.key}));
}

// One row per reason for refusal: a column that does not exist, a real column that may not be
// written, and a table that does not exist.
void TestSchema::row_refuses_unknown_columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("unknown column") << QStringLiteral("文稿财务明细表") << QStringLiteral("收入] = 1; --");
    QTest::newRow("identity") << QStringLiteral("财务总账收支表") << QStringLiteral("总账ID");
    QTest::newRow("unknown table") << QStringLiteral("文稿财务明细表]; --") << QStringLiteral("收入");
}

// Checks that names are matched against the registry before a statement changes data: the write
// reports failure with a message and the row count stays the same.
void TestSchema::row_refuses_unknown_columns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    // An unknown table counts as 0 without a query, because its name must not be put into SQL.
    // Before and after are then equal.
    const auto count = [this](const QString &t) {
        return schema_table(t)
                 ? query_scalar(db_, QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(t)).toInt()
                 : 0;
    };
    const int before = count(table);
    const RowWrite inserted = insert_row(db_, table, {{column, 1}});
    QVERIFY(!inserted.ok);
    QVERIFY(!inserted.message.isEmpty());
    QCOMPARE(count(table), before);
    QVERIFY(!update_row(db_, table, QStringLiteral("x"), {{column, 1}}).ok);
    // The identity may be read, never written.
    const TableDef *t = schema_table(table);
    // For the identity row the column exists, so the read succeeds although no row has key x. For
    // the unknown column has_column is false, and for the unknown table t is null, so both reads
    // must fail.
    QCOMPARE(read_row(db_, table, QStringLiteral("x"), {column}).ok(), t && t->has_column(column));
    // Named twice, nothing at all, or by an unknown key column.
    QVERIFY(
        !insert_row(db_, QStringLiteral("文稿财务明细表"), {{QStringLiteral("收入"), 1}, {QStringLiteral("收入"), 2}})
             .ok);
    QVERIFY(!insert_row(db_, QStringLiteral("文稿财务明细表"), {}).ok);
    // The last argument names the key column. Table and written column are valid here, so the
    // refusal can come from nothing but that name.
    QVERIFY(!update_row(db_, QStringLiteral("文稿财务明细表"), 1, {{QStringLiteral("收入"), 1}},
                        QStringLiteral("明细编号] = 1 OR [明细编号"))
                 .ok);
}

// Runs batches that fail by a returned outcome, by a database error and inside an outer
// transaction, then one that succeeds. The RB- prefix lets stored() count this test's rows alone.
void TestSchema::run_batch_is_all_or_nothing()
{
    const QStringList numbers = {QStringLiteral("RB-1"), QStringLiteral("RB-2"), QStringLiteral("RB-3")};
    const auto stored = [this] {
        return query_scalar(db_, QStringLiteral("SELECT COUNT(*) FROM [文稿财务明细表] WHERE [明细编号] LIKE 'RB-%'"))
            .toInt();
    };
    // Adapts insert_row to the step form run_batch expects, passing the message on so that the
    // cause of a failure is kept.
    const auto insert = [this](const QString &number) -> Outcome {
        const RowWrite w = insert_row(db_, QStringLiteral("文稿财务明细表"),
                                      {{QStringLiteral("明细编号"), number}, {QStringLiteral("收入"), 1.5}});
        return w.ok ? Outcome::success() : Outcome::failure(w.message);
    };

    // The third step fails: the first two are rolled back with it.
    QStringList seen;
    const Outcome failed = run_batch(
        db_, numbers,
        [&](const QString &number) {
            // RB-1 and RB-2 are really inserted before RB-3 fails, so the count of 0 below proves
            // a rollback and not merely an early stop.
            return number == numbers.last() ? Outcome::failure(QStringLiteral("第三条失败")) : insert(number);
        },
        [&](int position, int total, const QString &number) {
            QCOMPARE(total, 3);
            seen << QStringLiteral("%1:%2").arg(position).arg(number);
        });
    QVERIFY(!failed.ok);
    QCOMPARE(failed.message, QStringLiteral("第三条失败"));
    // Positions start at 1, and the failing third step is reported as well.
    QCOMPARE(seen, (QStringList{QStringLiteral("1:RB-1"), QStringLiteral("2:RB-2"), QStringLiteral("3:RB-3")}));
    QCOMPARE(stored(), 0);

    // A failing statement inside a step (a taken key) does the same.
    QVERIFY(insert(QStringLiteral("RB-2")).ok);
    // RB-1 goes in, then RB-2 collides with the row stored just before. The rollback takes RB-1
    // back but not the earlier RB-2, which was not part of the batch, so 1 row remains.
    QVERIFY(!run_batch(db_, numbers, insert).ok);
    QCOMPARE(stored(), 1);
    QVERIFY(exec_sql(db_, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [明细编号] = 'RB-2'")));

    // Inside a caller's transaction the batch joins it: a failure dooms the whole unit.
    {
        Transaction outer(db_);
        QVERIFY(outer.started());
        QVERIFY(insert(QStringLiteral("RB-0")).ok);
        QVERIFY(!run_batch(db_, numbers, [](const QString &) { return Outcome::failure(QStringLiteral("x")); }).ok);
        // The commit must report failure although RB-0 itself was inserted without error.
        // Otherwise a caller could keep half of a unit whose batch had failed.
        QVERIFY(!outer.commit());
    }
    QCOMPARE(stored(), 0);

    // The same three numbers now succeed, which also shows that the failed runs left no key behind
    // and no transaction open.
    const Outcome done = run_batch(db_, numbers, insert);
    QVERIFY2(done.ok, qPrintable(done.message));
    QCOMPARE(stored(), 3);
    QVERIFY(exec_sql(db_, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [明细编号] LIKE 'RB-%'")));
}

// Checks the rows a new database starts with: one administrator, one data key, one configuration
// row.
void TestSchema::seed_rows()
{
    Sql admin(db_);
    QVERIFY(admin.exec(QStringLiteral("SELECT [管理员名], [管理员密码] FROM [管理员表]")));
    QVERIFY(admin.next());
    QCOMPARE(admin.value(0).toString(), kAdminNumber);
    const QString hash = admin.value(1).toString();
    QVERIFY(!hash.contains(kPassword));
    QVERIFY(verify_password(hash, kPassword));
    // A check with a wrong password is needed too, since a verify function that accepted
    // everything would pass the line above.
    QVERIFY(!verify_password(hash, kPassword + QStringLiteral("x")));
    QVERIFY(!admin.next());

    Sql key(db_);
    QVERIFY(key.exec(QStringLiteral("SELECT [dbpw] FROM [sysenpw]")));
    QVERIFY(key.next());
    // A failed decipher becomes an empty string, so the next check covers both a failure and an
    // empty key.
    const QString data_key =
        decipher_text(key.value(0).toString(), data_key_password(), kCipherDataKey).value_or(QString());
    QVERIFY(!data_key.isEmpty());
    QVERIFY(!key.next());

    Sql config(db_);
    QVERIFY(config.exec(QStringLiteral("SELECT [使用单位], [系统标题] FROM [系统配置表]")));
    QVERIFY(config.next());
    QCOMPARE(config.value(0).toString(), kDefaultUsingOrganisation);
    QCOMPARE(config.value(1).toString(), kDefaultSystemTitle);
    QVERIFY(!config.next());

    // Every other table starts empty.
    for (const TableDef &t : schema_tables()) {
        // These three tables hold the seed and were checked above. The loop also fails if an
        // earlier test left rows behind.
        if (t.name == QStringLiteral("管理员表") || t.name == QStringLiteral("sysenpw")
            || t.name == QStringLiteral("系统配置表"))
            continue;
        QVERIFY2(query_scalar(db_, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quote_identifier(t.name))).toInt()
                     == 0,
                 qPrintable(t.name));
    }
}

void TestSchema::seed_adds_only_what_is_missing()
{
    // A second database: seeding twice keeps one row of each.
    const QString path = dir_.filePath(QStringLiteral("twice.db"));
    const Outcome created = create_embedded_database(path, kPassword);
    QVERIFY2(created.ok, qPrintable(created.message));
    {
        // The inner scope destroys this handle before removeDatabase is called on its connection.
        QSqlDatabase db = open_db(path, QStringLiteral("schema_twice"));
        QVERIFY(db.isOpen());
        const QString first_key = query_scalar(db, QStringLiteral("SELECT [dbpw] FROM [sysenpw]")).toString();
        // Uses a different password on purpose: if seeding replaced the administrator's row, the
        // check against kPassword below would fail.
        const Outcome seeded = seed_database(db, QStringLiteral("other"));
        QVERIFY2(seeded, qPrintable(seeded.message));
        QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [管理员表]")).toInt(), 1);
        QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [sysenpw]")).toInt(), 1);
        QCOMPARE(query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [系统配置表]")).toInt(), 1);
        // Compares the stored text, since a row count of 1 would also fit a key that had been
        // replaced.
        QCOMPARE(query_scalar(db, QStringLiteral("SELECT [dbpw] FROM [sysenpw]")).toString(), first_key);
        // The administrator keeps the password chosen at creation.
        const QString hash = query_scalar(db, QStringLiteral("SELECT [管理员密码] FROM [管理员表]")).toString();
        QVERIFY(verify_password(hash, kPassword));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema_twice"));
}

// Creation must leave an existing file alone, whether it is foreign content or a database already
// in use.
void TestSchema::create_refuses_existing_file()
{
    const QString path = dir_.filePath(QStringLiteral("existing.db"));
    {
        // The scope closes the file, so its content is written out before creation is tried on the
        // same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const Outcome refused = create_embedded_database(path, kPassword);
    QVERIFY(!refused.ok);
    QVERIFY(!refused.message.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));

    // The open database itself is not overwritten either.
    QVERIFY(!create_embedded_database(db_path_, kPassword).ok);
    QVERIFY(looks_like_manudesk_database(db_));
}

// Besides the refusal, no file may remain, since a leftover would make the next attempt at this
// path fail as already existing.
void TestSchema::create_refuses_empty_password()
{
    const QString path = dir_.filePath(QStringLiteral("nopw.db"));
    const Outcome refused = create_embedded_database(path, QString());
    QVERIFY(!refused.ok);
    QVERIFY(!refused.message.isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestSchema::missing_table_is_reported()
{
    const QString path = dir_.filePath(QStringLiteral("partial.db"));
    const Outcome created = create_embedded_database(path, kPassword);
    QVERIFY2(created.ok, qPrintable(created.message));
    {
        QSqlDatabase db = open_db(path, QStringLiteral("schema_partial"));
        QVERIFY(db.isOpen());
        QVERIFY(looks_like_manudesk_database(db));
        // Dropped in the opposite order to the one in the message expected below, so the list does
        // not simply follow the order of removal.
        QVERIFY(exec_sql(db, QStringLiteral("DROP TABLE [期刊级别表]")));
        QVERIFY(exec_sql(db, QStringLiteral("DROP TABLE [sysenpw]")));
        const Outcome complete = looks_like_manudesk_database(db);
        QVERIFY(!complete);
        // The message names the missing tables, joined by the Chinese enumeration comma, so a user
        // can see what is absent.
        QCOMPARE(complete.message, QStringLiteral("sysenpw、期刊级别表"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema_partial"));

    // An empty SQLite file is not ours.
    {
        // Nothing has written this file: SQLite opens a missing path as a new database without
        // tables.
        QSqlDatabase db = open_db(dir_.filePath(QStringLiteral("empty.db")), QStringLiteral("schema_empty"));
        QVERIFY(db.isOpen());
        QVERIFY(!looks_like_manudesk_database(db));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema_empty"));
}

// Checks the SQL Server script as text, as no server is involved. Samples cover the column types,
// the unique index and the length limits.
void TestSchema::sqlserver_ddl()
{
    const QStringList statements = schema_statements(DatabaseKind::SqlServer);
    // One statement per table, one per unique key index, plus the further indexes the registry
    // lists.
    QCOMPARE(statements.size(), 24 + 14 + schema_indexes().size());
    const QString ddl = schema_ddl(DatabaseKind::SqlServer);
    QVERIFY(ddl.contains(QStringLiteral("CREATE TABLE [文章信息表] (\n    [文章ID] INT IDENTITY(1,1) NOT NULL")));
    QVERIFY(ddl.contains(QStringLiteral("    [文章编号] NVARCHAR(255),\n")));
    QVERIFY(ddl.contains(QStringLiteral("    [审稿意见] NVARCHAR(MAX),\n")));
    QVERIFY(ddl.contains(QStringLiteral("    [版费单价] FLOAT,\n")));
    QVERIFY(ddl.contains(QStringLiteral("    [登记时间] DATETIME,\n")));
    // The last column of the table, so a closing parenthesis follows it and not a comma.
    QVERIFY(ddl.contains(QStringLiteral("    [样刊数量] INT\n)")));
    QVERIFY(ddl.contains(QStringLiteral("    [是否开具发票] BIT,\n")));
    QVERIFY(ddl.contains(QStringLiteral("    [期刊公章] VARBINARY(MAX),\n")));
    // SQL Server treats nulls as equal in a unique index. Without the WHERE clause a table could
    // hold no more than one row lacking a key.
    QVERIFY(ddl.contains(QStringLiteral("CREATE UNIQUE INDEX [UX_文章信息表_文章编号] ON [文章信息表] ([文章编号]) "
                                        "WHERE [文章编号] IS NOT NULL;\nGO\n")));
    // Texts no index covers are unbounded (SQLite stores any length); the
    // catalog is made with a Chinese collation.
    QVERIFY(ddl.contains(QStringLiteral("    [作者姓名] NVARCHAR(MAX),\n")));
    QVERIFY(ddl.contains(QStringLiteral("    [处理情况] NVARCHAR(255),\n")));
    QVERIFY(ddl.contains(QStringLiteral("CREATE DATABASE [velderdb_test] COLLATE Chinese_PRC_CI_AS;")));
    QCOMPARE(text_column_limit(*schema_table("文章信息表"), "文章编号", DatabaseKind::SqlServer), 255);
    // Here 0 stands for no limit, matching the NVARCHAR(MAX) this column gets above, and SQLite
    // gives 0 even for the indexed key.
    QCOMPARE(text_column_limit(*schema_table("文章信息表"), "作者姓名", DatabaseKind::SqlServer), 0);
    QCOMPARE(text_column_limit(*schema_table("文章信息表"), "文章编号", DatabaseKind::Sqlite), 0);
    // Keys in a unique index must stay within the index key size.
    for (const TableDef &t : schema_tables()) {
        // SQL Server does not accept NVARCHAR(MAX) as an index key column. NVARCHAR(255) takes at
        // most 510 bytes, which fits its key size limit.
        if (t.generated_key)
            QVERIFY2(!t.column(t.key)->long_text, qPrintable(t.name));
    }
    // No catalog-qualified names, and the output is stable.
    QVERIFY(!ddl.contains(QStringLiteral("velderdb_test].")));
    // The checked-in scripts are compared byte for byte with this output, so it must not vary
    // between calls, for instance through hash order.
    QCOMPARE(schema_ddl(DatabaseKind::SqlServer), ddl);
}

// Reads the script as sqlcmd runs it (batches ended by GO, session SET
// options kept from batch to batch) and checks every filtered index is made
// with the options SQL Server requires for one; sqlcmd's own defaults are
// assumed otherwise (QUOTED_IDENTIFIER off unless -I is given).
void TestSchema::sqlserver_script_sets_what_filtered_indexes_need()
{
    QFile in(QStringLiteral(MANUDESK_SOURCE_DIR "/resources/schema/sqlserver.sql"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(in.readAll());
    // The value is the state each option must have: six on, NUMERIC_ROUNDABORT off.
    const QHash<QString, bool> needed = {
        {"ANSI_NULLS", true},          {"ANSI_PADDING", true},      {"ANSI_WARNINGS", true},
        {"ARITHABORT", true},          {"QUOTED_IDENTIFIER", true}, {"CONCAT_NULL_YIELDS_NULL", true},
        {"NUMERIC_ROUNDABORT", false},
    };
    // Kept outside the batch loop because SET options last for the session, so a setting made in
    // one batch still holds after GO.
    QHash<QString, bool> session = {{"QUOTED_IDENTIFIER", false}, {"ARITHABORT", false}};
    // Accepts several options in one statement: "SET ANSI_NULLS, ANSI_PADDING ON" captures the
    // list and ON, and the list is split at the commas below.
    static const QRegularExpression set(QStringLiteral("^SET\\s+([A-Z_,\\s]+?)\\s+(ON|OFF)\\s*;?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Matched against one line at a time, so CREATE INDEX and its WHERE must stand on the same
    // line to be counted.
    static const QRegularExpression filtered(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?(NONCLUSTERED\\s+)?INDEX\\b.*\\bWHERE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    int indexes = 0;
    int batches = 0;
    for (const QString &batch :
         script.split(QRegularExpression(QStringLiteral("^GO\\s*$"), QRegularExpression::MultilineOption))) {
        ++batches;
        for (QString line : batch.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("--")))
                continue;
            const QRegularExpressionMatch m = set.match(line);
            if (m.hasMatch()) {
                for (const QString &option : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    session.insert(option.trimmed().toUpper(), m.captured(2).toUpper() == QLatin1String("ON"));
                continue;
            }
            if (!filtered.match(line).hasMatch())
                continue;
            ++indexes;
            // The fallback is the opposite of the needed state, so an option the script has not
            // set counts as wrong. The script must therefore set all seven itself before the first
            // filtered index.
            for (auto it = needed.begin(); it != needed.end(); ++it)
                QVERIFY2(session.value(it.key(), !it.value()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(" not set for: ") + line));
        }
    }
    // Guards against a pass with nothing checked: if the pattern stopped matching, the loop above
    // would find no index and no fault.
    QCOMPARE(indexes, 14);
    QVERIFY(batches > indexes);
}

void TestSchema::checked_in_scripts_match_generator_data()
{
    // The enum travels as an int and is cast back in the test, so it needs no metatype
    // declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("sqlite") << int(DatabaseKind::Sqlite) << "sqlite.sql";
    QTest::newRow("sqlserver") << int(DatabaseKind::SqlServer) << "sqlserver.sql";
}

// Compares the script in the source tree with freshly generated DDL. For SQLite it then also runs
// the script on a new file.
void TestSchema::checked_in_scripts_match_generator()
{
    QFETCH(int, kind);
    QFETCH(QString, file);
    const QString path = QStringLiteral(MANUDESK_SOURCE_DIR "/resources/schema/") + file;
    const QByteArray generated = schema_ddl(DatabaseKind(kind)).toUtf8();
    // With the variable set to 1 the test writes the script and returns as passed, without
    // comparing. Another value, or none, leaves the source tree untouched.
    if (qEnvironmentVariableIntValue("MANUDESK_REGENERATE_SCHEMA") == 1) {
        QFile out(path);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        QCOMPARE(out.write(generated), qint64(generated.size()));
        return;
    }
    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
    // Read without the text flag, so line endings count in the comparison.
    const QByteArray stored = in.readAll();
    QVERIFY2(stored == generated, qPrintable(path
                                             + QStringLiteral(" differs from the schema registry; regenerate it "
                                                              "with MANUDESK_REGENERATE_SCHEMA=1")));

    if (DatabaseKind(kind) == DatabaseKind::Sqlite) {
        // The script a DBA runs builds the same tables.
        const QString db_path = dir_.filePath(QStringLiteral("from_script.db"));
        {
            QSqlDatabase db = open_db(db_path, QStringLiteral("schema_script"));
            QVERIFY(db.isOpen());
            // Cuts the script where a semicolon ends a line, because the statements are executed
            // one at a time.
            for (const QString &statement : QString::fromUtf8(stored).split(QStringLiteral(";\n"))) {
                QString sql;
                for (const QString &line : statement.split(QLatin1Char('\n'))) {
                    // Drops comment lines but keeps the statement that follows them in the same
                    // piece. A piece of nothing but comments becomes blank and is skipped below.
                    if (!line.startsWith(QLatin1String("--")))
                        sql += line + QLatin1Char('\n');
                }
                if (!sql.trimmed().isEmpty())
                    QVERIFY2(exec_sql(db, sql), qPrintable(sql));
            }
            QVERIFY(looks_like_manudesk_database(db));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("schema_script"));
    }
}

// Creates a QCoreApplication without a GUI, which Qt needs to find its SQL driver plugins. The
// .moc include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
