// The SQL Server path through Qt's ODBC driver and FreeTDS, checked at the
// protocol level against a capture listener (no server): what the login
// carries, how parameters travel, which statements a step sends.

#include "../common/tds_listener.h"

#include "desk/list_model.h"
#include "engine/backup.h"
#include "engine/connection.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/rows.h"
#include "engine/schema.h"

#include <QJsonArray>
#include <QStandardPaths>
#include <QtTest>

using namespace manudesk;
using tds_fixture::Listener;

namespace {

// Name of the connection used by the tests that go through open_on(). cleanup() closes it between
// tests. The tests on SharedDatabase don't touch this name and end with SharedDatabase::release()
// instead.
const QString kConn = QStringLiteral("wire");

// Opens kConn with the listener's own parameters. A test that passes another password must have
// built the listener with the same one, or the login is refused. The result is
// open_connection()'s, so a test can also expect false here.
bool open_on(const Listener &l, QString *error = nullptr, const QString &password = tds_fixture::kPassword)
{
    return open_connection(kConn, l.params(password), error);
}

// The parameters of one logged statement, in the order of its "?" marks; each is an object with
// "value", "type" and "null". A statement without "params" gives an empty array, so it can be
// checked for having none.
QJsonArray params_of(const QJsonObject &statement)
{
    return statement.value("params").toArray();
}

} // namespace

// Each test builds its own Listener, some with canned answers chosen by a regular expression on
// the SQL, runs engine code against it and then reads the listener's log. Where a test counts the
// statements of one step, it calls clear() just before that step, because opening a connection
// already puts a login and batches in the log. The state left between tests is the connection
// kConn and SharedDatabase, so both have to be closed before the next test.
class TestSqlServerWire : public QObject {
    Q_OBJECT

private slots:
    // In test mode QStandardPaths hands out separate test folders, so nothing written through it
    // lands among the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // QtTest calls this after every test function and every data row, also after a failed one. A
    // failing QVERIFY returns from the test at once, so a close at the end of the test body would
    // be skipped.
    void cleanup()
    {
        // Some tests never create kConn, hence the check by name. The false passed to database()
        // keeps Qt from opening a closed connection again just to close it.
        if (QSqlDatabase::contains(kConn))
            QSqlDatabase::database(kConn, false).close();
    }

    // These characters have a meaning in an ODBC connection string. A value holding them has to
    // stand in braces with each closing brace doubled: p;w{d}x is written {p;w{d}}x}. Without that
    // the password would end at the semicolon or at the first closing brace.
    void login_carries_the_password_whole_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("brace inside") << tds_fixture::kPassword;
        QTest::newRow("semicolon and braces") << "p;w{d}x";
        QTest::newRow("trailing brace") << "密码}";
        // The spaces at both ends show that the value isn't trimmed on its way to the login.
        QTest::newRow("equals and spaces") << " a=b c ";
    }
    void login_carries_the_password_whole()
    {
        QFETCH(QString, password);
        // The listener is given the password it has to receive, so a login with an altered one
        // fails at the open, before the comparison of the logged fields.
        Listener l(QStringLiteral("chinese"), {}, password);
        QVERIFY(l.started());
        QString error;
        QVERIFY2(open_on(l, &error, password), qPrintable(error));
        // value(0) yields an empty object when nothing was logged, so a missing login shows as a
        // failed comparison and not as an index out of range.
        const QJsonObject login = l.requests().value(0);
        QCOMPARE(login.value("type").toString(), QString("login"));
        QCOMPARE(login.value("password").toString(), password);
        QCOMPARE(login.value("user").toString(), QString("sa"));
        QCOMPARE(login.value("database").toString(), QString("velderdb_test"));
        QCOMPARE(login.value("language").toString(), QString("us_english"));
        QCOMPARE(login.value("tds_version").toString(), QString("74000004"));
        // The lock time-out is set as a plain batch right after the login.
        const QList<QJsonObject> batches = l.matching("^SET LOCK_TIMEOUT");
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.first().value("type").toString(), QString("batch"));
    }

    // The server takes the login here; it is the catalog's collation that makes open_connection()
    // refuse. The message has to name the collation that is required.
    void catalog_that_cannot_hold_chinese_is_refused()
    {
        Listener l(QStringLiteral("latin1"));
        QVERIFY(l.started());
        QString error;
        QVERIFY(!open_on(l, &error));
        QVERIFY2(error.contains(QLatin1String(kSqlServerCollation)), qPrintable(error));
        // A refused open must not leave a usable connection under the name, or later code could
        // write Chinese text through it. The false argument matters: without it database() would
        // try to open the connection and change the state being checked.
        QVERIFY(!QSqlDatabase::database(kConn, false).isOpen());
    }

    void a_driver_that_cannot_load_is_a_refusal_not_an_unreached_server()
    {
        Listener l;
        QVERIFY(l.started());
        ConnectionParams p = l.params();
        p.odbc_driver = QStringLiteral("/nonexistent/libtdsodbc.so");
        QString error;
        // Starts as true so that the check below proves open_connection() wrote false, and didn't
        // merely leave the variable alone.
        bool unreachable = true;
        QVERIFY(!open_connection(kConn, p, &error, &unreachable));
        QVERIFY(!unreachable);
        QVERIFY2(error.contains("ODBC"), qPrintable(error));
        // An empty log shows that the attempt failed while loading the driver, before anything
        // went to the server.
        QVERIFY(l.requests().isEmpty());
        // A server that answers no is not unreached either; one that is not there is.
        QVERIFY(!open_connection(kConn, l.params("wrong-pw"), &error, &unreachable));
        QVERIFY(!unreachable);
        // Takes fresh parameters to drop the bad driver path, so that the address is the one thing
        // wrong in the next attempt.
        p = l.params();
        p.server = QStringLiteral("127.0.0.1,1");
        QVERIFY(!open_connection(kConn, p, &error, &unreachable));
        // The flag was false after the two refusals above, so true here comes from this call.
        QVERIFY(unreachable);
    }

    void chinese_text_arrives_intact_data()
    {
        QTest::addColumn<QString>("collation");
        QTest::addColumn<QString>("text");
        QTest::newRow("gbk catalog") << "chinese" << QString("新稿件·张三");
        // Both 𠀀 and 😀 lie outside the basic plane: two UTF-16 units and four UTF-8 bytes each.
        // The row fails if either is split or replaced on the way.
        QTest::newRow("utf-8 catalog") << "utf8" << QString("新稿件𠀀😀");
    }
    void chinese_text_arrives_intact()
    {
        QFETCH(QString, collation);
        QFETCH(QString, text);
        Listener l(collation);
        QVERIFY(l.started());
        QString error;
        QVERIFY2(open_on(l, &error), qPrintable(error));
        QVERIFY2(exec_sql(QSqlDatabase::database(kConn), "UPDATE [文章信息表] SET [作者姓名] = ? WHERE [文章编号] = ?",
                          {text, QString("WG2024010001")}, &error),
                 qPrintable(error));
        const QList<QJsonObject> sent = l.matching("^UPDATE");
        // One UPDATE in the log means the text wasn't sent a second time in another form.
        QCOMPARE(sent.size(), 1);
        const QJsonObject p = params_of(sent.first()).at(0).toObject();
        QCOMPARE(p.value("value").toString(), text);
        // Accepts VARCHAR and NVARCHAR alike. What counts is that the text goes as a character
        // type; the comparison above has already checked its content.
        QVERIFY2(p.value("type").toString().endsWith("VARCHAR"), qPrintable(p.value("type").toString()));
    }

    // The refusal happens on the client: the statement must not reach the log, because a code page
    // conversion would otherwise store a substitute character without an error.
    void text_a_gbk_catalog_cannot_hold_is_refused_before_sending()
    {
        Listener l(QStringLiteral("chinese"));
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        QString error;
        QVERIFY(!exec_sql(db, "UPDATE [文章信息表] SET [作者姓名] = ?", {QString("王𠀀")}, &error));
        // The message names the offending character. It must not mention GB18030, since that cause
        // is kept for characters the code page has but the driver writes differently, such as "€"
        // in the next test.
        QVERIFY2(error.contains(QString("𠀀")) && !error.contains("GB18030"), qPrintable(error));
        QVERIFY(l.matching("^UPDATE").isEmpty());
        // The row writer names the column, as the box that holds it.
        const RowWrite w = update_row(db, "文章信息表", QString("WG2024010001"), {{"作者姓名", QString("王😀")}});
        QVERIFY(!w.ok);
        QVERIFY2(w.message.contains("作者姓名") && w.message.contains(QString("😀")), qPrintable(w.message));
        QVERIFY(l.matching("^UPDATE").isEmpty());
        // An empty string is the answer for text that can be stored, so callers can test the
        // result with isEmpty().
        QCOMPARE(unstorable_text_refusal("作者姓名", "王五", db), QString());
    }

    void text_is_refused_unless_the_catalog_gives_it_back_data()
    {
        QTest::addColumn<QString>("collation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        // FreeTDS writes GB18030: "€" becomes a2e3, which code page 936 reads as another character.
        QTest::newRow("euro, gbk catalog") << "chinese" << QString("价格€5") << false;
        // The same text as in the row before, now accepted: the decision depends on the catalog's
        // encoding and not on the character alone.
        QTest::newRow("euro, utf-8 catalog") << "utf8" << QString("价格€5") << true;
        // This row and the next are the counterweight to "€": symbols that are no Chinese
        // characters either but come back unchanged, so the check must not refuse symbols as such.
        QTest::newRow("middle dot, gbk catalog") << "chinese" << QString("阿依·古丽") << true;
        QTest::newRow("yen, gbk catalog") << "chinese" << QString("￥5") << true;
    }
    void text_is_refused_unless_the_catalog_gives_it_back()
    {
        QFETCH(QString, collation);
        QFETCH(QString, text);
        QFETCH(bool, sent);
        Listener l(collation);
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        QString error;
        // The return value and the log have to agree. A refused text gives false and no UPDATE; an
        // accepted one gives true and exactly one.
        QCOMPARE(exec_sql(QSqlDatabase::database(kConn), "UPDATE [文章信息表] SET [文章备注] = ?", {text}, &error),
                 sent);
        const QList<QJsonObject> updates = l.matching("^UPDATE");
        QCOMPARE(updates.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(params_of(updates.first()).at(0).toObject().value("value").toString(), text);
        else // GBK has "€": the cause said is the driver's form of it
            QVERIFY2(error.contains(QString("€")) && error.contains("GB18030"), qPrintable(error));
    }

    // A search treats such text differently from a write: a write is refused with a message, while
    // a search succeeds and finds nothing, because no stored row can hold the word.
    void a_search_word_outside_the_code_page_finds_nothing()
    {
        Listener l;
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        const ListSource source = article_list_source();
        ListFilter filter;
        filter.mode = SearchMode::Keyword;
        // The dot in this name looks like the middle dot of the test above but is another
        // character, one the code page doesn't hold.
        filter.keywords = {{QString("作者姓名"), QString("阿依・古丽")}};
        const ConditionResult c = build_conditions(source, filter, dialect_of(SharedDatabase::db()), {});
        QVERIFY2(c.ok, qPrintable(c.message));
        // The word must not travel as a parameter, where the conversion could turn it into another
        // word that does match rows.
        QVERIFY(c.where.params.isEmpty());
        ListModel model;
        // Drops what opening the connection logged, so that the first statement read below belongs
        // to the page query.
        l.clear();
        const Outcome page = run_paged_query(SharedDatabase::db(), source, {"文章编号", "作者姓名"}, c.where,
                                             "文章编号", true, 20, 1, &model, 0);
        QVERIFY2(page.ok, qPrintable(page.message));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!l.statements().value(0).value("sql").toString().contains("LIKE"));
        // A word the catalog holds is searched as typed.
        filter.keywords = {{QString("作者姓名"), QString("古丽")}};
        // The word is wrapped for a substring match: 古丽 becomes %古丽%. The wildcards are part of
        // the bound value.
        QCOMPARE(build_conditions(source, filter, dialect_of(SharedDatabase::db()), {}).where.params,
                 QVariantList{QString("%古丽%")});
        // cleanup() closes kConn only, so the shared connection has to be let go here, while its
        // listener still exists.
        SharedDatabase::release();
    }

    // Binds one null of each kind in a single statement. The date goes through the dialect's
    // bind_date() with an invalid QDateTime; the others are QVariants that carry a type but no
    // value.
    void nulls_travel_with_their_type()
    {
        Listener l;
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        QVERIFY(exec_sql(db,
                         "UPDATE [文章信息表] SET [版费单价] = ?, [样刊数量] = ?, [审稿结果] = ?, [登记时间] = ?, "
                         "[作者姓名] = ?",
                         {QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<int>()),
                          QVariant(QMetaType::fromType<bool>()), dialect_of(db).bind_date(QDateTime()),
                          QVariant(QMetaType::fromType<QString>())}));
        const QList<QJsonObject> sent = l.matching("^UPDATE");
        QCOMPARE(sent.size(), 1);
        const QJsonArray ps = params_of(sent.first());
        // Also guards the loop below, which uses the same index for the list of expected types.
        QCOMPARE(ps.size(), 5);
        // In the order of the "?" marks in the statement: price, count, flag, date, name.
        const QStringList expected{"FLOAT", "INT", "BIT", "DATETIME", "VARCHAR"};
        for (int i = 0; i < ps.size(); ++i) {
            const QJsonObject p = ps.at(i).toObject();
            QVERIFY(p.value("null").toBool());
            // SQL Server doesn't convert varbinary to every type implicitly, float among them, so
            // a null sent as VARBINARY can be refused although it carries no data.
            QVERIFY2(p.value("type").toString() != "VARBINARY", qPrintable(p.value("type").toString()));
            // Compares with contains() because the logged name may be a variant of the expected
            // one, as NVARCHAR is of VARCHAR.
            QVERIFY2(p.value("type").toString().contains(expected.at(i)) || (i == 3 && p.value("type") == "DATETIME2"),
                     qPrintable(QString("%1: %2").arg(i).arg(p.value("type").toString())));
        }
    }

    void a_query_finished_early_lets_the_next_statement_run()
    {
        // Two canned rows for any statement that reads 文章信息表. The test fetches just the first, so
        // a result is still pending when finish() is called.
        Listener l(QStringLiteral("chinese"),
                   {tds_fixture::rows("FROM \\[文章信息表\\]", {{"文章标题", "text"}, {"代写稿人", "text"}},
                                      {{"题一", "XS0001-李"}, {"题二", "XS0002-赵"}})});
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        Sql first(db);
        QVERIFY(first.exec("SELECT [文章标题], [代写稿人] FROM [文章信息表] WHERE [文章编号] = ?",
                           {QString("WG2024010001")}));
        QVERIFY(first.next());
        QCOMPARE(first.value(0).toString(), QString("题一"));
        // Gives up the unread second row. A connection without multiple active result sets can't
        // run another statement while a result is pending, so the UPDATE below would fail without
        // this call.
        first.finish();
        Sql second(db);
        QVERIFY2(second.exec("UPDATE [代写任务明细表] SET [任务说明] = ? WHERE [任务编号] = ?",
                             {QString("说明"), QString("XS0001-202401001")}),
                 qPrintable(second.error_text()));
        QCOMPARE(l.matching("^UPDATE \\[代写任务明细表\\]").size(), 1);
        // A transaction starts only once no query is open.
        Transaction tx(db);
        // Relies on both queries above being done: the first through finish(), the second because
        // an UPDATE leaves no rows to fetch.
        QVERIFY(tx.started());
        QVERIFY(exec_sql(db, "DELETE FROM [代写任务明细表] WHERE [任务编号] = ?", {QString("x")}));
        QVERIFY(tx.commit());
    }

    void duplicate_keys_are_recognised_by_number()
    {
        // A server answers a duplicate with 2627 (or 2601) and then 3621, in
        // its own language: the number counts wherever it comes.
        Listener l(
            QStringLiteral("chinese"),
            {
                tds_fixture::errors(
                    "^INSERT INTO \\[作者信息表\\]",
                    {{2627, "违反了 PRIMARY KEY 约束“PK_作者信息表”。不能在对象“dbo.作者信息表”中插入重复键。", 14},
                     {3621, "语句已终止。", 0}}),
                tds_fixture::errors("^INSERT INTO \\[写手信息表\\]",
                                    {{2601,
                                      "Cannot insert duplicate key row in object 'dbo.写手信息表' with unique "
                                      "index 'UX_写手信息表_写手编号'. The duplicate key value is (XS0001).",
                                      14},
                                     {3621, "The statement has been terminated.", 0}}),
            });
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        // Takes both numbers in turn: the first table answers 2627 with a Chinese text, the second
        // 2601 with an English one. Recognition therefore can't rest on the wording.
        for (const QString &table : {QString("作者信息表"), QString("写手信息表")}) {
            Sql dup(db);
            QVERIFY(!dup.exec(QString("INSERT INTO [%1] ([编号]) VALUES (?)").arg(table), {QString("ZZ202400001")}));
            QVERIFY2(dialect_of(db).is_unique_violation(dup.error()), qPrintable(dup.error().nativeErrorCode()));
            // All numbers of the answer are kept, not just one. If only the closing 3621 survived,
            // the duplicate could not be told from any other terminated statement.
            QVERIFY2(server_error_codes(dup.error()).contains(3621), qPrintable(dup.error().nativeErrorCode()));
            QVERIFY2(dup.error_text().startsWith("数据库操作失败：数据重复"), qPrintable(dup.error_text()));
        }

        // Another constraint is no duplicate, whatever its SQLSTATE.
        QVERIFY(!dialect_of(db).is_unique_violation(QSqlError("QODBC: Unable to execute statement",
                                                              "Cannot insert the value NULL into column '写手编号'.",
                                                              QSqlError::StatementError, "515")));
    }

    // Each row pairs a server error number and its English text with the Chinese sentence the user
    // should read.
    void server_errors_are_said_in_chinese_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("said");
        QTest::newRow("lock time-out") << 1222 << "Lock request time out period exceeded."
                                       << "数据正被其他用户占用，等待超时，请稍后再试";
        QTest::newRow("deadlock")
            << 1205 << "Transaction (Process ID 53) was deadlocked on lock resources with another process."
            << "与其他用户的操作相互冲突，本次操作已撤销，请重试";
        QTest::newRow("truncation") << 8152 << "String or binary data would be truncated."
                                    << "输入的内容超出了数据库允许的长度";
        QTest::newRow("date out of range")
            << 242 << "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."
            << "日期超出了数据库允许的范围（1753年至9999年）";
        QTest::newRow("duplicate key") << 2627 << "Violation of PRIMARY KEY constraint 'PK_x'."
                                       << "数据重复：该编号（或其他不能重复的值）已存在，请刷新后重试";
    }
    void server_errors_are_said_in_chinese()
    {
        QFETCH(int, number);
        QFETCH(QString, server);
        QFETCH(QString, said);
        // Sends 3621 after the error under test, as a server does, so the translation has to pick
        // the number that tells the cause.
        Listener l(
            QStringLiteral("chinese"),
            {tds_fixture::errors("^UPDATE", {{number, server, 16}, {3621, "The statement has been terminated.", 0}})});
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        Sql q(QSqlDatabase::database(kConn));
        QVERIFY(!q.exec("UPDATE [文章信息表] SET [作者姓名] = ?", {QString("张三")}));
        const QString text = q.error_text();
        // The text starts with a fixed prefix, then the Chinese sentence, then an opening bracket.
        // For 1222 that is 数据库操作失败：数据正被其他用户占用，等待超时，请稍后再试（. The server's own words must still be in
        // the text, for whoever looks into the cause.
        QVERIFY2(text.startsWith("数据库操作失败：" + said + "（"), qPrintable(text));
        QVERIFY2(text.contains(server), qPrintable(text));
        QVERIFY2(!text.contains("[FreeTDS]"), qPrintable(text));
        // A server that refuses a statement is still there. Taking this for a lost link would mark
        // a working connection as dead.
        QVERIFY(!is_connection_lost(q.error()));
    }

    void identity_comes_back_from_the_insert_itself()
    {
        // The row with 4711 is given only to an INSERT into 文章信息表 that has an OUTPUT INSERTED
        // clause, so the number can't reach the result by another way.
        Listener l(QStringLiteral("chinese"), {tds_fixture::rows("^INSERT INTO \\[文章信息表\\].*OUTPUT INSERTED",
                                                                 {{"文章ID", "int"}}, {{4711}})});
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        const RowWrite with_identity = insert_row(db, "文章信息表", {{"文章编号", QString("WG2024010001")}});
        QVERIFY2(with_identity.ok, qPrintable(with_identity.message));
        QCOMPARE(with_identity.identity.toInt(), 4711);
        // This table's INSERT must go out without an OUTPUT clause. The counts below check it: two
        // inserts, one OUTPUT INSERTED.
        const RowWrite without = insert_row(db, "员工信息表", {{"编号", QString("YG0001")}});
        QVERIFY2(without.ok, qPrintable(without.message));
        QCOMPARE(l.matching("OUTPUT INSERTED").size(), 1);
        QCOMPARE(l.matching("^INSERT INTO \\[员工信息表\\] \\(\\[编号\\]\\) VALUES").size(), 1);
        // Rules out a second query for the number, such as SCOPE_IDENTITY() or @@IDENTITY.
        QVERIFY(l.matching("IDENTITY").isEmpty());
    }

    // The listener reports ZZ202600041 as the stored key. With a date in 2026 the scope is ZZ2026,
    // and the running number 00041 goes up by one, which gives ZZ202600042.
    void a_key_reservation_reads_and_inserts_in_one_transaction()
    {
        Listener l(QStringLiteral("chinese"),
                   {tds_fixture::rows("^SELECT .*\\[作者信息表\\]", {{"编号", "text"}}, {{"ZZ202600041"}})});
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        // insert_with_new_key() finds the key and hands it to the callback, which does the INSERT.
        // The callback returns false and fills in the error when it fails, so the caller can see
        // the reason.
        const KeyResult k = insert_with_new_key(
            db, key_formats::author(),
            [&](const QString &key, QSqlError *error) {
                Sql q(db);
                if (q.exec("INSERT INTO [作者信息表] ([编号]) VALUES (?)", {key}))
                    return true;
                *error = q.error();
                return false;
            },
            25, QDate(2026, 5, 1));
        QVERIFY2(k.ok, qPrintable(k.message));
        QCOMPARE(k.key, QString("ZZ202600042"));
        const QList<QJsonObject> inserts = l.matching("^INSERT INTO \\[作者信息表\\]");
        // A key that is accepted at once is inserted once; there is no further attempt after a
        // success.
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(params_of(inserts.first()).at(0).toObject().value("value").toString(), QString("ZZ202600042"));
        // The read locks the scope's keys only: its pattern is this year's.
        const QList<QJsonObject> reads = l.matching("^SELECT .*\\[作者信息表\\]");
        QVERIFY(!reads.isEmpty());
        const QJsonArray ps = params_of(reads.first());
        // Looks through all parameters of the read, so the test doesn't depend on where in the
        // statement the key pattern stands.
        bool scoped = false;
        for (const QJsonValue &p : ps)
            scoped = scoped || p.toObject().value("value").toString().startsWith("ZZ2026");
        QVERIFY2(scoped, qPrintable(QJsonDocument(reads.first()).toJson()));
    }

    void a_page_step_reads_one_page_and_one_count()
    {
        Listener l;
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const QSqlDatabase db = QSqlDatabase::database(kConn);
        const ListSource source = article_list_source();
        const QStringList visible{"文章编号", "作者姓名"};
        ListModel model;
        // The value is bound, and ESCAPE names the backslash as the sign that makes a wildcard in
        // a search word literal.
        const SqlPart where{QStringLiteral("[文章信息表].[作者姓名] LIKE ? ESCAPE '\\'"), {QString("%张%")}};
        l.clear();
        const Outcome page = run_paged_query(db, source, visible, where, "文章编号", true, 20, 3, &model, 100);
        QVERIFY2(page.ok, qPrintable(page.message));
        const QList<QJsonObject> sent = l.statements();
        // One statement for the whole step; a count sent on its own would make it two.
        QCOMPARE(sent.size(), 1);
        const QString sql = sent.first().value("sql").toString();
        // With OFFSET and FETCH the server cuts out the page, so the rows before it are never
        // transferred.
        QVERIFY2(sql.contains("OFFSET") && sql.contains("FETCH"), qPrintable(sql));
        // The filter's value comes first among the parameters. Binding goes by position, so any
        // paging values have to follow it.
        QCOMPARE(params_of(sent.first()).at(0).toObject().value("value").toString(), QString("%张%"));
    }

    void a_backup_sends_one_statement_with_the_server_path()
    {
        Listener l;
        QVERIFY(l.started());
        QVERIFY(open_on(l));
        const BoundStatement s = sqlserver_backup_statement("velderdb_test", "D:\\备份\\velderdb_test20260501.bak");
        // Leaves out the statements sent while opening, so the count below is that of the backup
        // alone.
        l.clear();
        const Outcome done = exec_draining(QSqlDatabase::database(kConn), s);
        QVERIFY2(done.ok, qPrintable(done.message));
        const QList<QJsonObject> sent = l.statements();
        QCOMPARE(sent.size(), 1);
        // The path is a Unicode literal (N'...') inside the statement, and its Chinese folder name
        // has to arrive unchanged. Checking only the start leaves the options after the path open.
        QVERIFY(sent.first().value("sql").toString().startsWith(
            "BACKUP DATABASE [velderdb_test] TO DISK = N'D:\\备份\\velderdb_test20260501.bak'"));
    }

    void a_restore_runs_on_a_master_of_another_collation()
    {
        // The catalog is Chinese but master is Latin. The collation check that refuses a Latin
        // catalog must not stop the restore when it moves over to master.
        Listener l(QStringLiteral("chinese"), {}, tds_fixture::kPassword, QJsonObject{{"master_collation", "latin1"}});
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        // A backup names the file the server wrote, and 数据恢复 starts with it.
        QCOMPARE(restore_file_proposal(), QString());
        // The time becomes part of the file name: 2026-05-01 08:00:00 gives 20260501080000.bak.
        const BackupResult backup = backup_database("D:\\备份", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        QVERIFY2(backup.path.startsWith("D:\\备份\\") && backup.path.endsWith("20260501080000.bak"),
                 qPrintable(backup.path));
        QCOMPARE(backup.messages, (QStringList{backup_texts::kBackupDone, backup_texts::kBackupFileIs + backup.path}));
        // The proposal was empty before the backup and is now its path, so backup_database() keeps
        // the path for a later restore. The order of these calls matters to the test.
        QCOMPARE(restore_file_proposal(), backup.path);
        // Separates the restore's requests from those of the opening and the backup, so the counts
        // below are the restore's own.
        l.clear();
        // A folder a Latin master has no form for: the path travels as Unicode text.
        const BackupResult done = restore_database("D:\\备份\\velderdb_test20260501.bak");
        QVERIFY2(done.ok, qPrintable(done.message));
        QCOMPARE(done.messages.value(0), backup_texts::kRestoreDone);
        // The catalog's identity sequences are read first; the restore itself runs on master.
        bool on_master = false;
        // Reads all requests, not just statements. One entry that names master as its database is
        // enough.
        for (const QJsonObject &r : l.requests())
            on_master = on_master || r.value("database").toString() == QString("master");
        QVERIFY(on_master);
        const QList<QJsonObject> restore = l.matching("^RESTORE DATABASE \\[velderdb_test\\]");
        QCOMPARE(restore.size(), 1);
        QVERIFY2(
            restore.first().value("sql").toString().contains("FROM DISK = N'D:\\备份\\velderdb_test20260501.bak' WITH"),
            qPrintable(restore.first().value("sql").toString()));
        // No parameters: the path stands in the statement text itself, as in the backup.
        QVERIFY(params_of(restore.first()).isEmpty());
        // The database is taken offline for the restore, so it has to be brought back exactly
        // once.
        QCOMPARE(l.matching("SET ONLINE").size(), 1);
        // Back on the catalog, which keeps its own check.
        QVERIFY(SharedDatabase::is_open());
        // 936 is the code page of Chinese GBK text. Getting it here shows the shared connection is
        // on the catalog again and not still on the Latin master.
        QCOMPARE(sqlserver_code_page(SharedDatabase::db()), 936);

        // The paths are typed (the server's own), so an empty box asks for one to be typed.
        QCOMPARE(backup_database(QString()).messages, QStringList{backup_texts::kNoServerFolder});
        // A path of blanks counts as empty, and the refusal is the message that asks for a file.
        QCOMPARE(restore_database("  ").messages, QStringList{backup_texts::kNoServerFile});
        SharedDatabase::release();
    }

    // A refused step says the server's reason after its own message, as a
    // refused backup does.
    void a_refused_restore_says_why_data()
    {
        // Each row lets another step fail: taking the database offline, or the restore itself. In
        // "said" the first entry is the program's own message for that step, the second a piece of
        // the server's text.
        QTest::addColumn<QJsonArray>("answers");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("offline") << QJsonArray{tds_fixture::errors(
            "SET OFFLINE", {{5011, "User does not have permission to alter database 'velderdb_test'.", 14},
                            {5069, "ALTER DATABASE statement failed.", 16}})}
                                 << QStringList{backup_texts::kOfflineFailed, "User does not have permission"};
        QTest::newRow("restore") << QJsonArray{tds_fixture::errors(
            "^RESTORE", {{3110, "User does not have permission to RESTORE database 'velderdb_test'.", 14},
                         {3013, "RESTORE DATABASE is terminating abnormally.", 16}})}
                                 << QStringList{backup_texts::kRestoreFailed, "RESTORE database"};
    }
    void a_refused_restore_says_why()
    {
        QFETCH(QJsonArray, answers);
        QFETCH(QStringList, said);
        Listener l(QStringLiteral("chinese"), answers);
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        const BackupResult refused = restore_database("D:\\备份\\velderdb_test.bak");
        QVERIFY(!refused.ok);
        // The program's message comes first in the list, while the joined message holds both
        // parts.
        QCOMPARE(refused.messages.value(0), said.first());
        for (const QString &part : said)
            QVERIFY2(refused.message.contains(part), qPrintable(refused.message));
        // Every way out ends back on the catalog.
        QVERIFY(SharedDatabase::is_open());
        SharedDatabase::release();
    }

    // The dialog's retry after every failure: a default instance that refuses
    // the login (wrong password there) beside an Express instance that takes
    // it. The two listeners stand for the two instances of one host.
    void the_retry_follows_every_failure_data()
    {
        QTest::addColumn<QString>("express_password"); // what the Express instance takes
        QTest::addColumn<bool>("ok");
        QTest::newRow("express takes the login") << tds_fixture::kPassword << true;
        QTest::newRow("both refuse") << "another" << false;
    }
    void the_retry_follows_every_failure()
    {
        QFETCH(QString, express_password);
        QFETCH(bool, ok);
        // The connector below logs in with the fixture's default password, which this listener
        // doesn't take, so the first attempt fails in both rows. The Express listener takes it
        // only in the first row.
        Listener standard(QStringLiteral("chinese"), {}, QStringLiteral("not-this-one"));
        Listener express(QStringLiteral("chinese"), {}, express_password);
        QVERIFY(standard.started() && express.started());
        QStringList tried;
        // Stands in for the real connector. It notes the server name it was asked for and then
        // connects to one of the two listeners, chosen by the suffix, so the name "srv" never has
        // to resolve.
        const ReasonedConnector connect = [&](const ConnectionParams &p) {
            tried << p.server;
            return connect_database((p.server.contains(kSqlExpressSuffix) ? express : standard).params());
        };
        ConnectionParams typed = standard.params();
        typed.server = QStringLiteral("srv");
        const Outcome done = connect_with_retry(&typed, connect);
        QCOMPARE(done.ok, ok);
        // Exactly two attempts in this order: the name as typed, then the same name with the
        // Express suffix. A failed retry isn't followed by a third.
        QCOMPARE(tried, (QStringList{"srv", "srv\\SQLEXPRESS"}));
        // The retry writes its server name back into the caller's parameters, also when it fails
        // too.
        QCOMPARE(typed.server, QString("srv\\SQLEXPRESS"));
        // Shows that the second attempt really reached the Express listener, in the row where it
        // is refused as well.
        QCOMPARE(express.requests().value(0).value("type").toString(), QString("login"));
        if (!ok) {
            // The first reason comes first, the retry's after it.
            const QStringList lines = done.message.split('\n');
            QVERIFY2(lines.size() >= 2, qPrintable(done.message));
            QVERIFY2(!lines.first().contains("SQLEXPRESS"), qPrintable(done.message));
            QVERIFY2(lines.last().contains("srv\\SQLEXPRESS"), qPrintable(done.message));
        }
        SharedDatabase::release();
    }

    // The commit has the last word: once it is through, commit() returns true even though the
    // rollback that follows fails. Reporting a failure would lead the user to enter stored data
    // again.
    void a_commit_stands_when_the_rollback_after_it_fails()
    {
        Listener l(QStringLiteral("chinese"), {}, tds_fixture::kPassword, QJsonObject{{"fail_rollback", true}});
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        {
            // The inner block ends the transaction object before the log is read, so whatever its
            // destructor sends is included.
            Transaction tx;
            QVERIFY(tx.started());
            QVERIFY(exec_sql(SharedDatabase::db(), "UPDATE [系统配置表] SET [使用单位] = ?", {QString("甲")}));
            QString error;
            QVERIFY2(tx.commit(&error), qPrintable(error));
        }
        QList<int> requests;
        for (const QJsonObject &r : l.requests())
            if (r.value("type") == "transaction")
                requests << r.value("request").toInt();
        // The commit went out, and the failing rollback after it.
        QVERIFY(requests.contains(7));
        QVERIFY(requests.indexOf(8, requests.indexOf(7)) > 0);
        // The next statement runs on a connection in autocommit again: the
        // guard opens it afresh when the switch back failed.
        QVERIFY(SharedDatabase::ensure_open());
        // Drops the begin of the first transaction and the reconnect, so the loop below sees only
        // what the second UPDATE causes.
        l.clear();
        QVERIFY(exec_sql(SharedDatabase::db(), "UPDATE [系统配置表] SET [使用单位] = ?", {QString("乙")}));
        // Request 5 is a begin. With autocommit still off, the driver would open a transaction for
        // this plain UPDATE, and without a commit the change would be lost.
        for (const QJsonObject &r : l.requests())
            QVERIFY2(r.value("type") != "transaction" || r.value("request").toInt() != 5, "no transaction opened");
        SharedDatabase::release();
    }

    // A deadlock victim's transaction is gone on the server, which refuses
    // the rollback that follows (3903). The connection is left as the unit
    // found it: each later save begins a transaction before its INSERT,
    // commits it and is reported saved, and each row goes out once (a row
    // written outside a transaction and then reported failed is retried by
    // its user and stored twice).
    void saves_after_a_refused_rollback_run_in_transactions()
    {
        // The answer is used once, so only the first INSERT becomes the victim and the later ones
        // go through. "rollback" makes the listener end its open transaction, as a server does for
        // a deadlock victim.
        Listener l(QStringLiteral("chinese"),
                   {QJsonObject{{"match", "^INSERT INTO \\[作者信息表\\]"},
                                {"times", 1},
                                {"rollback", true},
                                {"errors", QJsonArray{QJsonArray{1205,
                                                                 "Transaction (Process ID 53) was deadlocked on lock "
                                                                 "resources with another process and has been chosen "
                                                                 "as the deadlock victim. Rerun the transaction.",
                                                                 13}}}}});
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        // Saves one author the way the program does, with a new key and a fixed date, so that
        // every key begins with ZZ2026.
        auto save = [](const QString &name) {
            return insert_row_with_new_key(SharedDatabase::db(), "作者信息表", key_formats::author(), {{"姓名", name}},
                                           QDate(2026, 5, 1));
        };
        // Has to be the first save, because the canned deadlock goes to the first matching INSERT.
        const RowWrite victim = save("甲");
        QVERIFY(!victim.ok);
        QVERIFY2(victim.message.contains("与其他用户的操作相互冲突"), qPrintable(victim.message));
        QVERIFY(save("乙").ok);
        QVERIFY(save("丙").ok);

        // The log as one line per step: "5", "7", "8" for begin, commit and
        // rollback, "I<name>@<open transactions>" for an INSERT.
        QStringList steps;
        // Other statements, such as the reads for the key, are left out. Neighbours in the list
        // are therefore neighbours among begins, commits, rollbacks and author inserts only.
        for (const QJsonObject &r : l.requests()) {
            if (r.value("type") == "transaction")
                steps << QString::number(r.value("request").toInt());
            else if (r.value("sql").toString().startsWith("INSERT INTO [作者信息表]")) {
                // The INSERT carries the key and the name. The value that doesn't start with ZZ is
                // the name, whatever the order of the columns.
                QString name;
                for (const QJsonValue &p : params_of(r))
                    if (!p.toObject().value("value").toString().startsWith("ZZ"))
                        name = p.toObject().value("value").toString();
                steps << QStringLiteral("I%1@%2").arg(name).arg(r.value("trancount").toInt());
            }
        }
        const QString log = steps.join(' ');
        // The victim's rollback went out (and was refused).
        QVERIFY2(steps.indexOf("8", steps.indexOf("I甲@1")) > 0, qPrintable(log));
        for (const char *name : {"乙", "丙"}) {
            const QString insert = QStringLiteral("I%1@1").arg(QString::fromUtf8(name));
            // Counts the INSERT with one open transaction. The next check counts it with any
            // number, so a further copy such as "I乙@0", written outside a transaction, fails the
            // test.
            QCOMPARE(steps.count(insert), 1);
            QVERIFY2(steps.filter(QRegularExpression(QStringLiteral("^I%1").arg(QString::fromUtf8(name)))).size() == 1,
                     qPrintable(log));
            const qsizetype at = steps.indexOf(insert);
            // A begin since the unit before ended, and a commit after it.
            qsizetype begin = at - 1;
            // Goes back to the nearest begin but stops at an earlier INSERT. In a log such as "5
            // I乙@1 7 I丙@1 7", the search from 丙 ends at I乙@1, so the begin of 乙 isn't counted for
            // 丙.
            while (begin >= 0 && steps.at(begin) != "5" && !steps.at(begin).startsWith('I'))
                --begin;
            QVERIFY2(begin >= 0 && steps.at(begin) == "5", qPrintable(log));
            // The commit has to be the very next step. A rollback or another INSERT in between
            // would mean that this row was not committed on its own.
            QVERIFY2(at + 1 < steps.size() && steps.at(at + 1) == "7", qPrintable(log));
        }
        SharedDatabase::release();
    }

    void a_dropped_server_marks_the_shared_connection_lost()
    {
        // Held by pointer so that the test can end the server while the connection to it is still
        // open.
        auto l = std::make_unique<Listener>();
        QVERIFY(l->started());
        QVERIFY(SharedDatabase::open(l->params()));
        QVERIFY(SharedDatabase::is_open());
        // Succeeds while the server is there, so the failure of the same statement further down is
        // due to the drop alone.
        QVERIFY(exec_sql(SharedDatabase::db(), "UPDATE [系统配置表] SET [使用单位] = ?", {QString("甲")}));
        l.reset();
        Sql q(SharedDatabase::db());
        // The driver reports the write on the dead link as done without a
        // row count; the probe tells it failed.
        QVERIFY(!q.exec("UPDATE [系统配置表] SET [使用单位] = ?", {QString("乙")}));
        // This is the counterpart of the server errors above, where a refused statement must not
        // count as a lost link.
        QVERIFY(is_connection_lost(q.error()));
        // Nothing has closed the connection here; the failed statement alone makes is_open()
        // answer false, so the next user of the shared connection knows it has to be opened again.
        QVERIFY(!SharedDatabase::is_open());
        SharedDatabase::release();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed, although the list model comes
// from the desk part.
QTEST_GUILESS_MAIN(TestSqlServerWire)
#include "test_sqlserver_wire.moc"
