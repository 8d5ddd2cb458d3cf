// The database layer: transactions, dialects, connection strings, the guard.

#include "engine/connection.h"
#include "engine/db.h"
#include "engine/schema.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace manudesk;

// Runs the database layer against SQLite files in a temporary directory, while the SQL Server side
// is checked only through the SQL and strings it builds and the values it refuses. initTestCase
// opens the connection that db_ uses for the whole run, and init empties the table [t] before each
// test, so row counts start from zero. Lock tests open a second connection on the same file or
// start a helper process. Tests that lose or hand over a database use files of their own, because
// db_ has to stay open. A slot ending in _data supplies the rows for the slot it is named after.
class TestDb : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // QSqlDatabase is a handle: copies of it share one underlying connection, so passing db_ by
    // value does not open another.
    QSqlDatabase db_;

    // Reads through db_, so rows written by another connection count only once that connection has
    // committed.
    int count() { return query_scalar(db_, "SELECT COUNT(*) FROM [t]").toInt(); }

private slots:
    void initTestCase()
    {
        // Redirects the standard paths to test locations. It has to come before any code that asks
        // for such a path, or the run could touch the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        ConnectionParams p;
        p.sqlite_path = dir_.filePath("db.sqlite");
        QString error;
        QVERIFY2(open_connection("t", p, &error), qPrintable(error));
        db_ = QSqlDatabase::database("t");
        QCOMPARE(query_scalar(db_, "PRAGMA journal_mode").toString(), QString("wal"));
        // UNIQUE on [v] is what unique_violation_recognised relies on, and it also means one test
        // cannot store the same [v] twice. [id] has no AUTOINCREMENT, so numbering starts at 1
        // again once the table is empty.
        QVERIFY(exec_sql(db_, "CREATE TABLE [t] ([id] INTEGER PRIMARY KEY, [v] TEXT UNIQUE, [d] TEXT)"));
    }

    // Qt Test calls this before each test function and again before each data row.
    void init() { exec_sql(db_, "DELETE FROM [t]"); }

    void values_are_bound_not_pasted()
    {
        // Pasted into the SQL, this text would close the literal and drop the table. Bound, it
        // comes back unchanged, and count() still finds the table with one row.
        const QString hostile = "x'); DROP TABLE [t]; --";
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES (?)", {hostile}));
        QCOMPARE(query_scalar(db_, "SELECT [v] FROM [t] WHERE [v] = ?", {hostile}).toString(), hostile);
        QCOMPARE(count(), 1);
    }

    // Prepared once, run many times; running again ends the former result first.
    void a_prepared_statement_runs_again()
    {
        Sql insert(db_);
        QVERIFY(insert.prepare("INSERT INTO [t] ([v]) VALUES (?)"));
        // The table is empty at the start, so these rows get the ids 1, 2 and 3, which the queries
        // below depend on.
        for (const QString &v : {QString("一"), QString("二"), QString("三")})
            QVERIFY2(insert.run({v}), qPrintable(insert.error_text()));
        QCOMPARE(count(), 3);
        Sql read(db_);
        QVERIFY(read.prepare("SELECT [v] FROM [t] WHERE [id] >= ? ORDER BY [id]"));
        // The condition [id] >= 2 matches 二 and 三 but only 二 is read, so a row is still unread
        // when run({3}) starts.
        QVERIFY(read.run({2}));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toString(), QString("二"));
        QVERIFY(read.run({3}));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toString(), QString("三"));
        QVERIFY(!read.next());
        // Nothing prepared: nothing runs.
        Sql none(db_);
        QVERIFY(!none.run());
        // A failed preparation leaves nothing to run.
        QVERIFY(!none.prepare("SELECT [nope] FROM [t]"));
        QVERIFY(!none.run());
    }

    // A statement, a prepared one or a unit started while a query on the
    // connection still has unread rows stops a debug build: FreeTDS would
    // fail it on SQL Server.
    void statement_beside_an_open_query_is_caught_data()
    {
        // The mode is handed to the client program and also names its database file, so no two
        // rows share a file.
        QTest::addColumn<QString>("mode");
        QTest::newRow("statement") << "plain";
        QTest::newRow("prepared statement") << "prepared";
        QTest::newRow("transaction") << "transaction";
    }
    // The check ends the whole process, so it is provoked in a separate program; inside this one
    // it would end the test run.
    void statement_beside_an_open_query_is_caught()
    {
#ifdef NDEBUG
        // QSKIP returns from the function, so the client is not started in a release build.
        QSKIP("the check is compiled into debug builds only");
#endif
        QFETCH(QString, mode);
        QProcess client;
        client.start(OPEN_QUERY_CLIENT_PATH, {dir_.filePath("open_" + mode + ".sqlite"), mode});
        QVERIFY(client.waitForFinished(30000));
        const QByteArray said = client.readAllStandardError();
        QVERIFY2(client.exitStatus() == QProcess::CrashExit || client.exitCode() != 0, said.constData());
        // A bad exit alone could have another cause, such as a database that did not open. The
        // message ties it to the check.
        QVERIFY2(said.contains("while a query is still open"), said.constData());
    }

    // The braces matter: each Transaction must be destroyed before the next step. 'a' is committed
    // and 'b' is undone by the destructor, which leaves one row.
    void transaction_commit_and_rollback()
    {
        {
            Transaction tx(db_);
            QVERIFY(tx.started());
            QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('a')"));
            QVERIFY(tx.commit());
        }
        {
            Transaction tx(db_);
            QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('b')"));
            // leaving the scope without commit undoes the insert
        }
        QCOMPARE(count(), 1);
    }

    // A failed inner step dooms the whole unit of work.
    void nested_inner_failure_dooms_outer()
    {
        Transaction outer(db_);
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('a')"));
        {
            Transaction inner(db_);
            QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('b')"));
            inner.rollback();
        }
        QString error;
        // commit must refuse rather than save 'a' alone. The count runs while outer is still in
        // scope, and this connection would see its own uncommitted rows, so 0 shows that the work
        // was already undone when commit returned.
        QVERIFY(!outer.commit(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(count(), 0);
    }

    // An inner commit only reports success to the unit around it. The row counts as saved after
    // the outer commit, and both calls must return true.
    void nested_commit_joins_outer()
    {
        {
            Transaction outer(db_);
            {
                Transaction inner(db_);
                QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('b')"));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(count(), 1);
    }

    // A connection on the same file that gives up waiting for the write lock
    // after a short time.
    QSqlDatabase impatient()
    {
        ConnectionParams p;
        p.sqlite_path = dir_.filePath("db.sqlite");
        p.busy_timeout_ms = 200;
        QString error;
        // QVERIFY cannot be used here, because it expands to a return without a value and this
        // function returns one. A failure is only logged, and the callers notice it through their
        // own checks.
        if (!open_connection("impatient", p, &error))
            qWarning() << error;
        return QSqlDatabase::database("impatient");
    }

    // While the unit failed to begin, nothing it runs reaches the file: not
    // its statements, not an inner scope, and commit says nothing was written.
    void unit_that_did_not_begin_writes_nothing()
    {
        QSqlDatabase other = impatient();
        // IMMEDIATE takes the write lock at once, without waiting for a first write, so the other
        // connection cannot begin its unit and gives up after 200 ms.
        QVERIFY(exec_sql(db_, "BEGIN IMMEDIATE"));
        {
            Transaction tx(other);
            QVERIFY(!tx.started());
            QVERIFY(!tx.begin_error().isEmpty());
            QVERIFY(!exec_sql(other, "INSERT INTO [t] ([v]) VALUES ('lost')"));
            {
                Transaction inner(other);
                QVERIFY(!inner.started());
            }
            // The holder lets go: a statement of the failed unit still does not run.
            QVERIFY(exec_sql(db_, "ROLLBACK"));
            // The lock is free now, so SQLite itself would accept this insert and commit it on its
            // own. Only the memory of the failed begin stops it, which the 'lost' insert above
            // could not show because the lock was still held.
            QVERIFY(!exec_sql(other, "INSERT INTO [t] ([v]) VALUES ('late')"));
            {
                Transaction inner(other);
                QVERIFY(!inner.started());
            }
            QString error;
            QVERIFY(!tx.commit(&error));
            QVERIFY2(error.contains("未写入任何数据"), qPrintable(error));
        }
        QCOMPARE(count(), 0);
        // Once the failed unit is gone the connection works again.
        {
            Transaction tx(other);
            QVERIFY(tx.started());
            QVERIFY(exec_sql(other, "INSERT INTO [t] ([v]) VALUES ('ok')"));
            QVERIFY(tx.commit());
        }
        QCOMPARE(count(), 1);
    }

    // After an inner scope failed, the unit's later steps fail too.
    void doomed_unit_runs_no_later_step()
    {
        Transaction outer(db_);
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('a')"));
        {
            Transaction inner(db_);
            inner.rollback();
        }
        // The insert is valid in itself and must still be refused: after the inner rollback, 'b'
        // could otherwise be written without 'a'.
        QVERIFY(!exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('b')"));
        {
            Transaction inner(db_);
            QVERIFY(!inner.started());
        }
        QVERIFY(!outer.commit());
        QCOMPARE(count(), 0);
        // outer is still in scope, so it is the refused commit, not the destructor, that makes the
        // connection usable again. 'c' is then the only row.
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('c')"));
        QCOMPARE(count(), 1);
    }

    // Another process holds the write lock past the busy timeout.
    void lock_held_by_another_process()
    {
        // The two processes signal each other through files: held appears when the holder has the
        // lock, and creating release tells it to let go.
        const QString held = dir_.filePath("held");
        const QString release = dir_.filePath("release");
        QProcess holder;
        holder.start(LOCK_HOLDER_PATH, {dir_.filePath("db.sqlite"), held, release});
        QVERIFY(holder.waitForStarted());
        // A started process need not have the lock yet, so the test polls for the file for up to
        // 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(held), 20000);
        QSqlDatabase other = impatient();
        {
            // This unit needs its own scope, since it must be gone before the same connection can
            // begin the next one below.
            Transaction tx(other);
            QVERIFY(!tx.started());
            QVERIFY(!exec_sql(other, "INSERT INTO [t] ([v]) VALUES ('lost')"));
            QString error;
            QVERIFY(!tx.commit(&error));
            QVERIFY2(error.contains("未写入任何数据"), qPrintable(error));
        }
        // Creating the file is the whole signal; it stays empty.
        QFile f(release);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Waiting for the holder to exit makes sure the lock is gone before the next unit begins
        // with its short timeout.
        QVERIFY(holder.waitForFinished(20000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(count(), 0);
        Transaction tx(other);
        QVERIFY(tx.started());
        QVERIFY(exec_sql(other, "INSERT INTO [t] ([v]) VALUES ('after')"));
        QVERIFY(tx.commit());
        QCOMPARE(count(), 1);
    }

    void unique_violation_recognised()
    {
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('a')"));
        Sql q(db_);
        QVERIFY(!q.exec("INSERT INTO [t] ([v]) VALUES ('a')"));
        // The two failures must be told apart: a repeated [v] is a unique violation, while the
        // missing table below is an error of another kind.
        QVERIFY(dialect_of(db_).is_unique_violation(q.error()));
        QVERIFY2(q.error_text().startsWith("数据库操作失败"),
                 qPrintable(q.error_text() + QString::number(q.error().type())));
        Sql q2(db_);
        QVERIFY(!q2.exec("INSERT INTO [nope] VALUES (1)"));
        QVERIFY(!dialect_of(db_).is_unique_violation(q2.error()));
    }

    void dates_round_trip()
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 0));
        const Dialect &d = dialect_of(db_);
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v], [d]) VALUES ('a', ?)", {d.bind_date(when)}));
        // An invalid date must be stored as NULL, not as empty text; the isNull check below
        // depends on it.
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v], [d]) VALUES ('b', ?)", {d.bind_date(QDateTime())}));
        // SQLite keeps the date as text with zero padding, so 9:07 becomes 09:07:00 and text order
        // equals time order.
        QCOMPARE(query_scalar(db_, "SELECT [d] FROM [t] WHERE [v]='a'").toString(), QString("2024-03-05 09:07:00"));
        QCOMPARE(read_date(query_scalar(db_, "SELECT [d] FROM [t] WHERE [v]='a'")), when);
        QVERIFY(query_scalar(db_, "SELECT [d] FROM [t] WHERE [v]='b'").isNull());
        QVERIFY(!read_date(QVariant()).isValid());
        // Reading is more lenient than writing: parts without padding are accepted, and a date
        // without a time means midnight.
        QCOMPARE(read_date(QString("2024-3-5 9:7:0")), when);
        QCOMPARE(read_date(QString("2024-3-5")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    }

    void first_row_per_dialect()
    {
        const QString sel = "SELECT [v] FROM [t] ORDER BY [v] DESC";
        QCOMPARE(dialect_for(DatabaseKind::Sqlite).first_row(sel), sel + " LIMIT 1");
        // SQL Server has no LIMIT, so the restriction goes right after SELECT instead of at the
        // end.
        QCOMPARE(dialect_for(DatabaseKind::SqlServer).first_row(sel),
                 QString("SELECT TOP 1 [v] FROM [t] ORDER BY [v] DESC"));
        // Two rows make the choice visible: descending order puts 'b' first, while insertion order
        // would give 'a'.
        QVERIFY(exec_sql(db_, "INSERT INTO [t] ([v]) VALUES ('a'), ('b')"));
        QCOMPARE(query_scalar(db_, dialect_of(db_).first_row(sel)).toString(), QString("b"));
    }

    void odbc_quoting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        // FreeTDS takes a braced value verbatim up to "};" or the end: no doubling.
        QTest::newRow("plain") << "sa"
                               << "{sa}";
        QTest::newRow("semicolon and brace") << "p;w}d{"
                                             << "{p;w}d{}";
        // The value's own brace stays single and the closing one follows it, so pw} becomes {pw}}.
        QTest::newRow("trailing brace") << "pw}"
                                        << "{pw}}";
        QTest::newRow("empty") << ""
                               << "{}";
    }
    void odbc_quoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(odbc_quote(value), quoted);
    }

    void sqlserver_connection_string_keeps_password_whole()
    {
        ConnectionParams p;
        p.kind = DatabaseKind::SqlServer;
        p.server = "db.local\\SQLEXPRESS";
        p.user = "sa";
        // Each of the signs ; } and = has a meaning in a connection string. The } is harmless here
        // because c follows it, not a semicolon.
        p.password = "a;b}c=d";
        p.odbc_driver = "FreeTDS";
        const QString s = sqlserver_connection_string(p);
        QVERIFY(s.contains("PWD={a;b}c=d};"));
        QVERIFY(s.contains("SERVER={db.local\\SQLEXPRESS};"));
        // The test sets no database name, so the expected one is a default.
        QVERIFY(s.contains("DATABASE={velderdb_test};"));
        QVERIFY(s.contains("ClientCharset=UTF-8"));
        QVERIFY(s.contains("TDS_Version=7.4"));
        QVERIFY(s.contains("Language=us_english"));
        QVERIFY(sqlserver_params_refusal(p).isEmpty());
        // An address written as host,port is split at the comma into the separate keys SERVER and
        // PORT.
        p.server = "10.0.0.5,1499";
        QVERIFY(sqlserver_connection_string(p).contains("SERVER={10.0.0.5};PORT={1499};"));
    }

    void connection_values_the_driver_cannot_carry_are_refused_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("named");
        // Inside braces the "};" would end the value after a, and b would be read as a new key.
        // There is no way to escape it, so the value is refused.
        QTest::newRow("brace before semicolon") << "db"
                                                << "a};b"
                                                << "数据库密码";
        QTest::newRow("file dsn in password") << "db"
                                              << "x.DSN"
                                              << "数据库密码";
        // Together with the row above this covers both fields and both spellings, .DSN and .dsn.
        QTest::newRow("file dsn in server") << "/tmp/a.dsn"
                                            << "pw"
                                            << "服务器地址";
    }
    void connection_values_the_driver_cannot_carry_are_refused()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, named);
        ConnectionParams p;
        p.kind = DatabaseKind::SqlServer;
        p.server = server;
        p.user = "sa";
        p.password = password;
        QString error;
        QVERIFY(!open_connection("refused", p, &error));
        // Opening could also fail because no such server answers. Finding the field's name in the
        // message shows that the value itself was refused.
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    void guard_reopens_after_connection_error()
    {
        ConnectionParams p;
        p.sqlite_path = dir_.filePath("shared.sqlite");
        QVERIFY(create_embedded_database(p.sqlite_path, "pw").ok);
        QVERIFY(SharedDatabase::open(p));
        QVERIFY(SharedDatabase::is_open());
        // The error is made by hand; its type ConnectionError is what marks the shared connection
        // as lost.
        SharedDatabase::note_error(QSqlError("gone", "gone", QSqlError::ConnectionError));
        QVERIFY(!SharedDatabase::is_open());
        QVERIFY(SharedDatabase::ensure_open());
        QVERIFY(SharedDatabase::is_open());
        // A failed statement does not mean the link is down, so the connection has to stay open.
        SharedDatabase::note_error(QSqlError("x", "x", QSqlError::StatementError));
        QVERIFY(SharedDatabase::is_open());
        // SharedDatabase is shared by the whole process, so it is closed here for the next test.
        SharedDatabase::close();
    }

    // The file went away (a failed reconnect, or an error counted as a lost
    // connection): the guard must not make an empty database in its place.
    void guard_after_a_missing_file_stays_lost_data()
    {
        QTest::addColumn<bool>("reconnect_first");
        QTest::addColumn<bool>("folder_gone");
        QTest::newRow("after a failed reconnect") << true << false;
        QTest::newRow("after a lost-connection error") << false << false;
        QTest::newRow("folder gone too") << false << true;
    }

    void guard_after_a_missing_file_stays_lost()
    {
        QFETCH(bool, reconnect_first);
        QFETCH(bool, folder_gone);
        // Each row gets its own folder, because a row ends with a database put back in place.
        const QString folder = dir_.filePath(QString("lost-%1").arg(QTest::currentDataTag()));
        ConnectionParams p;
        p.sqlite_path = folder + "/manudesk.db";
        QVERIFY(create_embedded_database(p.sqlite_path, "pw").ok);
        QVERIFY(connect_database(p));
        SharedDatabase::close(); // the file is released before it goes
        if (folder_gone)
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QFile::remove(p.sqlite_path));
        if (reconnect_first)
            QVERIFY(!reconnect_database());
        else
            SharedDatabase::note_error(QSqlError("gone", "gone", QSqlError::ConnectionError));

        // SQLite normally creates a missing file on opening. The second round would find such a
        // file if the first had left one.
        for (int window = 0; window < 2; ++window) {
            QString error;
            QVERIFY(!SharedDatabase::ensure_open(&error));
            QCOMPARE(error, QStringLiteral("数据库文件不存在。"));
        }
        QVERIFY(!SharedDatabase::is_open());
        QVERIFY(SharedDatabase::marked_closed());
        QVERIFY(!QFile::exists(p.sqlite_path));
        QCOMPARE(QFileInfo::exists(folder), !folder_gone);
        // Hidden files are listed too, so a leftover journal or partial file would also show up.
        if (!folder_gone)
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Put back, the same guard connects again.
        QVERIFY(create_embedded_database(p.sqlite_path, "pw").ok);
        QVERIFY(SharedDatabase::ensure_open());
        QVERIFY(SharedDatabase::is_open());
        SharedDatabase::close();
    }

    // A login made on a worker thread is used by this thread afterwards.
    void connection_opened_on_a_worker_is_handed_over()
    {
        ConnectionParams p;
        p.sqlite_path = dir_.filePath("handed.sqlite");
        QThread *const gui = QThread::currentThread();
        bool opened = false, handed = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            // A Qt connection may be used only by the thread that owns it, so the worker must give
            // it away itself before it ends.
            opened = open_connection("handed", p);
            handed = hand_over_connection("handed", gui);
        }));
        worker->start();
        // Both flags are written by the worker without a lock. They may be read only after wait()
        // has confirmed that the thread ended.
        QVERIFY(worker->wait(10000));
        QVERIFY(opened);
        QVERIFY(handed);
        {
            // The false means the connection is not opened on request, so isOpen() proves that the
            // worker's login survived.
            QSqlDatabase db = QSqlDatabase::database("handed", false);
            QVERIFY(db.isValid());
            QVERIFY(db.isOpen());
            QVERIFY(exec_sql(db, "CREATE TABLE [h] ([x])"));
            QVERIFY(exec_sql(db, "INSERT INTO [h] VALUES (1)"));
            QCOMPARE(query_scalar(db, "SELECT COUNT(*) FROM [h]").toInt(), 1);
            db.close();
        }
        // The block above ends first so that its handle is gone; Qt warns and breaks queries when
        // a connection is removed while in use.
        QSqlDatabase::removeDatabase("handed");
        QVERIFY(!hand_over_connection("handed", gui));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
