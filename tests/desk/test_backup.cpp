// Backup, restore and initialisation: SQLite round trips on real files, the
// SQL Server statements and restore sequence, the initialisation's tables.

#include "desk/backup_windows.h"
#include "desk/desk_register.h"
#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/admin.h"
#include "engine/app_state.h"
#include "engine/backup.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/login.h"
#include "engine/schema.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

// Returns -1 when the query fails, so that a missing table or a closed connection can't pass for
// an empty table.
int count_rows(const QString &table, const QSqlDatabase &db = SharedDatabase::db())
{
    bool ok = false;
    const int n = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table), {}, &ok).toInt();
    return ok ? n : -1;
}

// One row in a table, in its first text column.
bool add_row(const QString &table, const QString &value)
{
    // The schema registry supplies the column, so the helper works for tables whose columns the
    // test doesn't know. An unknown table, or one without a text column, gives false.
    const TableDef *t = schema_table(table);
    if (!t)
        return false;
    for (const ColumnDef &c : t->columns)
        if (c.kind == ColumnKind::Text)
            return exec_sql(
                SharedDatabase::db(),
                QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quote_identifier(table), quote_identifier(c.name)),
                {value});
    return false;
}

// Reads through the shared connection, so after a restore it shows what the program itself would
// see.
QString article_title(const QString &number)
{
    return query_scalar(SharedDatabase::db(),
                        QStringLiteral("SELECT [文章标题] FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        .toString();
}

// Records what the restore sequence asks of the server and fails at one step.
class FakeSession : public RestoreSession {
public:
    // Compared with the whole word; an empty text lets each step succeed. The values "identities"
    // and "raise" work too: they stop the reading and the raising of the identity sequences.
    QString fail_at; // "master", "USE", "OFFLINE", "RESTORE", "ONLINE", "reopen"
    QStringList steps;
    QList<BoundStatement> statements;

    // The server's reason for a refused step.
    static QString reason(const QString &step) { return QStringLiteral("server refused ") + step; }
    // Turns a step's name into its outcome. The reason contains the name, so a test can tell which
    // refusal ended up in the messages.
    Outcome answer(const QString &step) const
    {
        return fail_at == step ? Outcome::failure(reason(step)) : Outcome::success();
    }

    Outcome open_master() override
    {
        // The step is noted before it is answered, here and in the methods below, so a refused
        // step still appears in the list.
        steps << QStringLiteral("master");
        return answer(QStringLiteral("master"));
    }
    Outcome exec(const BoundStatement &s) override
    {
        statements << s;
        // The first word names the step, as in "USE" or "RESTORE". Taking the database off line
        // and bringing it back would begin alike, so these two are recognised by a word inside the
        // statement. The order of the two tests doesn't matter, because "OFFLINE" does not contain
        // "ONLINE".
        QString word = s.sql.section(QLatin1Char(' '), 0, 0).trimmed();
        if (s.sql.contains(QLatin1String("OFFLINE")))
            word = QStringLiteral("OFFLINE");
        else if (s.sql.contains(QLatin1String("ONLINE")))
            word = QStringLiteral("ONLINE");
        steps << word;
        return answer(word);
    }
    // Unlike the other steps this one gives only yes or no, so no server reason follows the
    // reconnect message.
    bool reopen_catalog() override
    {
        steps << QStringLiteral("reopen");
        return fail_at != QLatin1String("reopen");
    }
    // The sequences the catalog held before, and what the restored one was raised to.
    IdentitySequences held = {{QStringLiteral("文章信息表"), 41}};
    // Stays empty until raise_identities() is called, so a test can tell "never asked" from "asked
    // with an empty list".
    std::optional<IdentitySequences> raised;
    // Adds nothing to `steps`. That is why the "identities" case expects an empty list: the
    // sequence gave up before it asked the server for anything else.
    Fetched<IdentitySequences> identity_sequences() override
    {
        if (fail_at == QLatin1String("identities"))
            return Fetched<IdentitySequences>::failed(QStringLiteral("cannot read"));
        return Fetched<IdentitySequences>::found(held);
    }
    Outcome raise_identities(const IdentitySequences &floor) override
    {
        // Kept even when the answer is a refusal, so the "raise" case can still check what was
        // asked for.
        raised = floor;
        return answer(QStringLiteral("raise"));
    }
};

// The messages shown, without the file dialogs.

} // namespace

// The tests work on one live database that is opened in initTestCase and replaced in place by each
// restore. They run in the order of declaration, and those that add rows mostly delete them again,
// because later tests count rows from zero.
class TestBackup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The file behind the shared connection, kept so that a test can open a second connection to
    // it.
    QString live_path_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        live_path_ = dir_.filePath(QStringLiteral("live/manudesk.db"));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("live"))));
        // Creating and opening are separate steps: the file has to exist with its tables before
        // the shared connection is opened on it.
        QVERIFY(test_db::create(live_path_, QStringLiteral("pw")));
        QVERIFY(test_db::open_shared(live_path_));
        Dialogs::set_test_mode(true);
        // Done once, ahead of the tests that open windows by their title through WindowOpeners.
        register_desk_windows();
        // Before any backup of this run the restore looks where a backup would go.
        QVERIFY(!default_backup_folder().isEmpty());
        // This can only be checked here, since a backup made by a later test changes the folder in
        // which the restore starts.
        QCOMPARE(restore_start_folder(), default_backup_folder());
    }

    // Runs before each test. Test mode is switched on again because one test turns it off and may
    // fail before it turns it back on; the fresh administrator session undoes a user number
    // changed by a test.
    void init()
    {
        Dialogs::set_test_mode(true);
        Dialogs::clear_shown();
        test_db::sign_in_admin();
    }

    // --- names and SQL Server statements ---

    void file_names_data()
    {
        // The folder may belong to a server on another system, so the separator follows the
        // folder's own style and not the platform the client runs on. A separator already at the
        // end is not doubled.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows") << "D:\\bak"
                                 << "D:\\bak\\velderdb_test20240305090705.bak";
        QTest::newRow("trailing") << "D:\\bak\\"
                                  << "D:\\bak\\velderdb_test20240305090705.bak";
        QTest::newRow("linux server") << "/var/opt/mssql/backup/"
                                      << "/var/opt/mssql/backup/velderdb_test20240305090705.bak";
    }

    void file_names()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // Single-digit parts are padded with zeros: 5 March 2024, 9:07:05 becomes 20240305090705.
        // This keeps the names sortable by time.
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 5));
        QCOMPARE(backup_file_name(folder, QStringLiteral("velderdb_test"), when), expected);
    }

    // The path is one Unicode literal whatever it holds: a quote in it is
    // doubled, so nothing of it can end the literal and run as a statement.
    void sqlserver_statements_quote_the_path()
    {
        // The path contains a quote followed by a complete statement. If the quote were copied as
        // it is, the literal would end after x and the DROP would be executed.
        const QString path = QStringLiteral("D:\\备份\\x'; DROP DATABASE [y]; --\\a.bak");
        const QString literal = QStringLiteral("N'D:\\备份\\x''; DROP DATABASE [y]; --\\a.bak'");
        QCOMPARE(unicode_literal(path), literal);
        // Two quotes are doubled to four, and the pair around them makes six after the N.
        QCOMPARE(unicode_literal(QStringLiteral("''")), QStringLiteral("N''''''"));
        // The closing bracket is the character that could end a bracketed name, so it must come
        // out as ]] inside the brackets.
        const QString db = QStringLiteral("velder]db");
        const QList<BoundStatement> with_path = {sqlserver_backup_statement(db, path),
                                                 sqlserver_restore_statement(db, path)};
        for (const BoundStatement &s : with_path) {
            QVERIFY2(s.sql.contains(QStringLiteral("DISK = ") + literal), qPrintable(s.sql));
            // No parameters are bound, which is why the path has to be quoted correctly in the
            // text itself.
            QVERIFY(s.params.isEmpty());
            QVERIFY(s.sql.contains(QLatin1String("[velder]]db]")));
        }
        QVERIFY(with_path[0].sql.startsWith(QLatin1String("BACKUP DATABASE [velder]]db] TO DISK = N'")));
        // The same name inside a string literal keeps its single bracket: there only quotes are
        // doubled.
        QVERIFY(with_path[0].sql.contains(QStringLiteral("NAME = N'velder]db-完整 数据库 备份'")));
        // With NOINIT an existing file is added to and not overwritten.
        QVERIFY(with_path[0].sql.contains(QLatin1String("NOFORMAT, NOINIT")));
        // Lets the restore go over the catalog that already exists under this name.
        QVERIFY(with_path[1].sql.contains(QLatin1String("REPLACE")));
        for (const BoundStatement &s : {sqlserver_offline_statement(db), sqlserver_online_statement(db)}) {
            QVERIFY(s.params.isEmpty());
            QVERIFY(s.sql.contains(QLatin1String("[velder]]db]")));
        }
        // Ends the open transactions of other connections; without it, taking the database off
        // line would wait for them.
        QVERIFY(sqlserver_offline_statement(db).sql.contains(QLatin1String("ROLLBACK IMMEDIATE")));
    }

    // Each row names the step that fails, the steps that must still be made, the messages in order
    // and the result. The result depends on the RESTORE itself: what fails before or at it gives
    // false, while trouble after it adds a message and leaves true.
    void sqlserver_restore_sequence_data()
    {
        QTest::addColumn<QString>("fail_at");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("ok");
        using namespace backup_texts;
        // The complete way through. The rows that fail early have their own, shorter lists.
        const QStringList full = {"master", "USE", "OFFLINE", "RESTORE", "ONLINE", "reopen"};
        QTest::newRow("success") << "" << full << QStringList{kRestoreDone} << true;
        // Each refusal with the server's reason after it.
        const auto why = &FakeSession::reason;
        // Nothing was taken off line yet, so the sequence only goes back to the catalog.
        QTest::newRow("master") << "master" << QStringList{"master", "reopen"}
                                << QStringList{kMasterConnectFailed, why("master")} << false;
        QTest::newRow("use") << "USE" << QStringList{"master", "USE", "reopen"}
                             << QStringList{kUseMasterFailed, why("USE")} << false;
        // The database did not go off line, so there is no attempt to bring it back on line.
        QTest::newRow("offline") << "OFFLINE" << QStringList{"master", "USE", "OFFLINE", "reopen"}
                                 << QStringList{kOfflineFailed, why("OFFLINE")} << false;
        // A refused restore still runs every later step: the database is off line by then and
        // would stay so for all clients if the sequence stopped.
        QTest::newRow("restore") << "RESTORE" << full << QStringList{kRestoreFailed, why("RESTORE")} << false;
        // The data is restored at this point, so the success message comes first and the trouble
        // after it.
        QTest::newRow("online") << "ONLINE" << full << QStringList{kRestoreDone, kOnlineFailed, why("ONLINE")} << true;
        // Without a connection to the catalog the sequences can't be raised, so nothing is
        // expected about them.
        QTest::newRow("reopen") << "reopen" << full << QStringList{kRestoreDone, kReconnectFailed} << true;
        // Without the sequences it held, a restore could hand identities out twice.
        QTest::newRow("identities") << "identities" << QStringList() << QStringList{kRestoreFailed, "cannot read"}
                                    << false;
        QTest::newRow("raise") << "raise" << full << QStringList{kRestoreDone, kIdentitiesFailed, why("raise")} << true;
    }

    // Runs the sequence against the fake session and compares its steps, messages and result with
    // the row. The identity sequences must be raised exactly when the restore succeeded and the
    // catalog was reopened; that includes the "ONLINE" case, where the refusal didn't prevent the
    // reopening.
    void sqlserver_restore_sequence()
    {
        QFETCH(QString, fail_at);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        QFETCH(bool, ok);
        FakeSession s;
        s.fail_at = fail_at;
        const BackupResult r = run_sqlserver_restore(s, QStringLiteral("velderdb_test"), QStringLiteral("E:\\b.bak"));
        QCOMPARE(s.steps, steps);
        QCOMPARE(r.messages, messages);
        QCOMPARE(r.ok, ok);
        // A restored catalog, back on line, gets the sequences it held before.
        QCOMPARE(s.raised.has_value(), r.ok && fail_at != QLatin1String("reopen"));
        if (s.raised)
            QCOMPARE(*s.raised, s.held);
        // Only the "identities" case has no steps. It ended before the connection left the
        // catalog, so there is nothing to reopen.
        if (steps.isEmpty())
            return;
        // Every path ends back on the catalog, exactly once.
        QCOMPARE(s.steps.count(QStringLiteral("reopen")), 1);
        QCOMPARE(s.steps.last(), QStringLiteral("reopen"));
        // Only the restore names the file.
        for (const BoundStatement &st : s.statements)
            QCOMPARE(st.sql.contains(QLatin1String("N'E:\\b.bak'")), st.sql.startsWith(QLatin1String("RESTORE")));
    }

    // --- SQLite backup and restore ---

    void sqlite_backup_change_restore_round_trip()
    {
        // The one row in the backup. Its title tells the states apart later: it is changed after
        // the backup and has to read as before once restored.
        QVERIFY(exec_sql(
            SharedDatabase::db(),
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [文章标题]) VALUES ('WG2024030001', '备份前')")));
        const QString folder = dir_.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        // A fixed time makes the file name predictable, here manudesk20240305090705.bak, and lets
        // the second backup collide with the first.
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 5));
        // The folder is given with native separators here and with forward slashes in the second
        // call; both have to work.
        const BackupResult b = backup_database(QDir::toNativeSeparators(folder), when);
        QVERIFY2(b.ok, qPrintable(b.message));
        QCOMPARE(b.messages.value(0), backup_texts::kBackupDone);
        QCOMPARE(QFileInfo(b.path).fileName(), QStringLiteral("manudesk20240305090705.bak"));
        QVERIFY(QFileInfo(b.path).isFile());
        QVERIFY(sqlite_check_backup(b.path).ok);

        // A second backup in the same second gets a file of its own.
        const BackupResult b2 = backup_database(folder, when);
        QVERIFY(b2.ok);
        // The same folder and the same second would give the same name, and the first backup must
        // not be overwritten.
        QVERIFY(b2.path != b.path);
        QVERIFY(QFileInfo(b2.path).isFile());

        // Another client on the machine, connected before the restore.
        ConnectionParams p;
        p.sqlite_path = live_path_;
        QVERIFY(open_connection(QStringLiteral("other_client"), p));
        // The false keeps Qt from opening the connection at this point; it only fetches the one
        // opened above.
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other_client"), false);
        QCOMPARE(count_rows(QStringLiteral("文章信息表"), other), 1);

        // One row is changed and another added after the backup, so the restore has to undo both
        // kinds of change: the count goes from 2 back to 1 and the title returns.
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("UPDATE [文章信息表] SET [文章标题] = '改过'")));
        QVERIFY(exec_sql(
            SharedDatabase::db(),
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [文章标题]) VALUES ('WG2024030002', '备份后')")));
        QCOMPARE(count_rows(QStringLiteral("文章信息表")), 2);

        const BackupResult r = restore_database(b.path);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Exactly one message is expected, so a restore that worked but had trouble reconnecting
        // would fail here.
        QCOMPARE(r.messages, QStringList{backup_texts::kRestoreDone});
        QCOMPARE(count_rows(QStringLiteral("文章信息表")), 1);
        QCOMPARE(article_title(QStringLiteral("WG2024030001")), QStringLiteral("备份前"));
        // The other client reads the restored data through its open connection.
        QCOMPARE(count_rows(QStringLiteral("文章信息表"), other), 1);
        QCOMPARE(query_scalar(other, QStringLiteral("SELECT [文章标题] FROM [文章信息表]")).toString(),
                 QStringLiteral("备份前"));
        // Writes through the other client and counts through the shared connection. Both must
        // still be on the same file: if the restore had put a new file in its place, the other
        // client could be left writing to the old one and the count would stay at 1.
        QVERIFY(exec_sql(other, QStringLiteral("INSERT INTO [文章信息表] ([文章编号]) VALUES ('WG2024030009')")));
        QCOMPARE(count_rows(QStringLiteral("文章信息表")), 2);
        // The journal mode is stored in the database file, so a restore could bring back another
        // one with the backup's contents.
        QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        other.close();
        // Qt wants no handle to a connection left when it is removed, so the variable is emptied
        // before removeDatabase().
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other_client"));
        // Later tests count the rows of this table from zero.
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表]")));
    }

    // An older file brings older identity sequences: after the restore no
    // table hands out an identity it handed out before. And the restore is
    // this client's own change: its kept list rows are rebuilt at the next
    // page step, as after another client's write.
    void restore_keeps_identities_and_rebuilds_kept_lists()
    {
        const QSqlDatabase db = SharedDatabase::db();
        auto add_article = [&](const QString &number) {
            return exec_sql(
                db, QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [处理情况]) VALUES (?, '新稿件')"), {number});
        };
        // Two manuscripts go into the backup; the three added after it are lost in the restore,
        // but their identities count as used.
        QVERIFY(add_article(QStringLiteral("WG2024030001")));
        QVERIFY(add_article(QStringLiteral("WG2024030002")));
        // A second table shows that the sequences are kept for more than the article table.
        QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES ('ZZ20240300001')")));
        const QString folder = dir_.filePath(QStringLiteral("identities"));
        QVERIFY(QDir().mkpath(folder));
        const BackupResult b = backup_database(folder);
        QVERIFY2(b.ok, qPrintable(b.message));
        for (const char *n : {"WG2024030003", "WG2024030004", "WG2024030005"})
            QVERIFY(add_article(QString::fromLatin1(n)));
        QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES ('ZZ20240300002')")));
        // Deleted rows handed their identities out too.
        QVERIFY(exec_sql(db, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = 'WG2024030005'")));
        // Taken right before the restore, as the lower limit for each table afterwards.
        const IdentitySequences before = *read_identity_sequences(db);
        const qint64 last_article = before.value(QStringLiteral("文章信息表"));
        // Five manuscripts were inserted in this test, and earlier tests may have used identities
        // as well, so the value is a minimum.
        QVERIFY(last_article >= 5);

        const ListSource src = article_list_source();
        const SqlPart where{QStringLiteral("[文章信息表].[处理情况] = ?"), {QStringLiteral("新稿件")}};
        const QStringList visible = {QStringLiteral("文章编号")};
        ListPager pager;
        // Of five manuscripts one was deleted, which leaves 4. The count also gives the pager its
        // kept rows, which the restore below has to make stale.
        QCOMPARE(pager.count(db, src, where, QStringLiteral("文章编号"), false, 20).count, 4);

        const BackupResult r = restore_database(b.path);
        QVERIFY2(r.ok, qPrintable(r.message));
        const IdentitySequences after = *read_identity_sequences(SharedDatabase::db());
        // Each sequence may be higher than before but not lower. With the backup's article
        // sequence at 2 and the live one at 5, for instance, the restored database must continue
        // from 5.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) >= it.value(), qPrintable(it.key()));

        ListModel model;
        ListCount recount;
        // The page is asked for with the old count of 4, as a list that was open during the
        // restore would do. The pager has to notice the change, load the rows again and report the
        // new count of 2, which are the two manuscripts from the backup.
        QVERIFY(pager.load_page(SharedDatabase::db(), src, visible, where, QStringLiteral("文章编号"), false, 20, 1,
                                &model, 4, &recount));
        QVERIFY(recount.ok);
        QCOMPARE(recount.count, 2);
        QCOMPARE(model.data_row_count(), 2);

        // The number WG2024030003 was in use before the restore and is free again. The row may
        // take the number, but its identity has to be a new one.
        QVERIFY(add_article(QStringLiteral("WG2024030003")));
        QVERIFY(query_scalar(SharedDatabase::db(),
                             QStringLiteral("SELECT [文章ID] FROM [文章信息表] WHERE [文章编号] = 'WG2024030003'"))
                    .toLongLong()
                > last_article);
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [财务总账收支表]")));
    }

    // Each kind is refused for a different reason: no database at all, the wrong tables, the wrong
    // application id, a damaged file and no file.
    void sqlite_restore_refuses_foreign_files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("other sqlite database") << "foreign";
        QTest::newRow("other program's id") << "appid";
        QTest::newRow("truncated backup") << "truncated";
        QTest::newRow("missing file") << "missing";
    }

    // Builds the candidate file for the row, then checks that it is refused and that the live data
    // stays as it was.
    void sqlite_restore_refuses_foreign_files()
    {
        QFETCH(QString, kind);
        QVERIFY(exec_sql(
            SharedDatabase::db(),
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [文章标题]) VALUES ('WG2024030005', '现有数据')")));
        const QString file = dir_.filePath(QStringLiteral("candidate_%1.bak").arg(kind));
        // For the "missing" kind this is the whole preparation: no branch below creates the file.
        QFile::remove(file);
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a database at all\n");
        } else if (kind == QLatin1String("foreign") || kind == QLatin1String("appid")) {
            {
                // The inner block makes the connection and its query go out of scope before
                // removeDatabase() is called, because Qt complains about a connection still in
                // use.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (kind == QLatin1String("appid")) {
                    // Every table of ours, but stamped by another program.
                    for (const QString &s : schema_statements(DatabaseKind::Sqlite))
                        QVERIFY(q.exec(s));
                    // The tables are all there, so only the id in the file's header can give it
                    // away.
                    QVERIFY(q.exec(QStringLiteral("PRAGMA application_id = 12345")));
                } else {
                    QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (a)")));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (kind == QLatin1String("truncated")) {
            const QString good = dir_.filePath(QStringLiteral("good_for_truncation.bak"));
            QFile::remove(good);
            // Starts from a real, complete backup, so that the damage is the only thing wrong with
            // the file.
            QVERIFY(sqlite_backup_to(SharedDatabase::db(), good).ok);
            QFile in(good);
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QByteArray bytes = in.readAll();
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Half of the bytes keep a valid header at the start, so looking at the header alone
            // would not be enough. The file is closed at the end of this branch, before it is
            // checked.
            out.write(bytes.left(bytes.size() / 2));
        }
        // The check has to refuse the file by itself; restore_database() is then expected to give
        // the same verdict before it touches the live data.
        QVERIFY(!sqlite_check_backup(file).ok);
        const BackupResult r = restore_database(file);
        QVERIFY(!r.ok);
        // All kinds end in the same message, the missing file included.
        QCOMPARE(r.messages.value(0), backup_texts::kNotOurDatabase);
        // The live data is untouched and still sound.
        QCOMPARE(article_title(QStringLiteral("WG2024030005")), QStringLiteral("现有数据"));
        // The shared connection must still be open on the program's own database after the
        // refusal.
        QVERIFY(looks_like_manudesk_database(SharedDatabase::db()));
        QCOMPARE(query_scalar(SharedDatabase::db(), QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        // The next row inserts the same manuscript number again.
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [文章信息表]")));
    }

    void empty_paths_are_refused()
    {
        QCOMPARE(backup_database(QString()).messages, QStringList{backup_texts::kNoFolder});
        // A path of blanks counts as empty.
        QCOMPARE(restore_database(QStringLiteral("  ")).messages, QStringList{backup_texts::kNoFile});
    }

    // Makes a backup and restores it using only the buttons of the two windows. The single author
    // row is the evidence: it is deleted in between and has to return.
    void backup_and_restore_windows()
    {
        const QString folder = dir_.filePath(QStringLiteral("window_backups"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(add_row(QStringLiteral("作者信息表"), QStringLiteral("窗口测试")));

        BackupWindow bw;
        bw.show();
        auto *box = bw.findChild<QLineEdit *>(QStringLiteral("编辑框_备份目录"));
        QVERIFY(box);
        QVERIFY(box->isReadOnly());
        // The path must be queued before the click, because the click opens the folder choice that
        // takes it from the queue.
        Dialogs::queue_path(folder);
        bw.findChild<QPushButton *>(QStringLiteral("按钮_选择"))->click();
        // The box shows the path with native separators, so it is converted back before the
        // comparison.
        QCOMPARE(QDir::fromNativeSeparators(box->text()), folder);
        bw.findChild<QPushButton *>(QStringLiteral("按钮_执行备份"))->click();
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files);
        // The folder is new, so the only .bak file in it is the one this click produced.
        QCOMPARE(files.size(), 1);
        // The message names the file written.
        QCOMPARE(messages(), QStringList{backup_texts::kBackupDone + QLatin1Char('\n') + backup_texts::kBackupFileIs
                                         + QDir::toNativeSeparators(QDir(folder).filePath(files.first()))});
        bw.grab().save(dir_.filePath(QStringLiteral("backup_window.png")));
        // A backup also decides where the next restore starts to look.
        QCOMPARE(QDir::fromNativeSeparators(restore_start_folder()), folder);

        // Without the deletion the row would be found at the end even if the restore had done
        // nothing.
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [作者信息表]")));
        // The backup's message has to go, because the list is compared as a whole again further
        // down.
        Dialogs::clear_shown();
        RestoreWindow rw;
        rw.show();
        // The label is hidden before the restore and must be hidden again after it.
        QVERIFY(!rw.findChild<QWidget *>(QStringLiteral("透明标签1"))->isVisible());
        Dialogs::queue_path(QDir(folder).filePath(files.first()));
        rw.findChild<QPushButton *>(QStringLiteral("按钮_选择"))->click();
        rw.findChild<QPushButton *>(QStringLiteral("按钮_执行恢复"))->click();
        QCOMPARE(messages(), QStringList{backup_texts::kRestoreDone});
        QCOMPARE(count_rows(QStringLiteral("作者信息表")), 1);
        QVERIFY(!rw.findChild<QWidget *>(QStringLiteral("透明标签1"))->isVisible());
        rw.grab().save(dir_.filePath(QStringLiteral("restore_window.png")));
        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DELETE FROM [作者信息表]")));
    }

    // The real file dialog of 数据恢复 opens in the folder of the backups.
    void restore_file_dialog_starts_in_the_backup_folder()
    {
        const QString folder = dir_.filePath(QStringLiteral("dialog_backups"));
        QVERIFY(QDir().mkpath(folder));
        // Makes this folder the one used last, which the dialog below is expected to open in.
        QVERIFY(backup_database(folder).ok);
        RestoreWindow rw;
        rw.show();
        // In test mode the dialog would be answered from the queue and never appear, so the real
        // one needs the mode switched off.
        Dialogs::set_test_mode(false);
        QString opened_in;
        QTimer poll;
        poll.setInterval(20);
        // The click below doesn't return while the dialog is open, so a timer has to look for it
        // from inside the dialog's own event loop. It notes the folder and cancels the dialog,
        // which lets the click return.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *fd = qobject_cast<QFileDialog *>(w); fd && fd->isVisible()) {
                    opened_in = fd->directory().absolutePath();
                    fd->reject();
                }
            }
        });
        poll.start();
        rw.findChild<QPushButton *>(QStringLiteral("按钮_选择"))->click();
        poll.stop();
        // Comes before the checks, so a failing one can't leave real dialogs switched on.
        Dialogs::set_test_mode(true);
        QCOMPARE(opened_in, QDir(folder).absolutePath());
        // A cancelled dialog must not put anything into the box.
        QVERIFY(rw.findChild<QLineEdit *>(QStringLiteral("编辑框_备份文件"))->text().isEmpty());
    }

    // The restored tables carry another administrator hash, data key and
    // title; what the login loaded follows them, so a password change checks
    // against the restored password.
    void restore_then_password_change()
    {
        AppState &state = app_state();
        state.reset();
        // A real sign-in is needed here in place of the test helper, because it loads the data key
        // that the restore has to replace.
        QVERIFY(sign_in(SharedDatabase::db(), kAdminNumber, QStringLiteral("pw"), state).ok);
        // A copy, since the restore writes the new key into the same state.
        const QString live_key = state.data_key;
        QVERIFY(!live_key.isEmpty());

        const QString other = dir_.filePath(QStringLiteral("other/other.bak"));
        // Another installation of the program with its own password, which also serves as the
        // backup file to restore.
        QVERIFY(test_db::create(other, QStringLiteral("恢复前的密码")));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(other);
            QVERIFY(db.open());
            // Gives the title and the commission rule values that the live database doesn't have,
            // so finding them in the session later means they came from the restored file.
            QVERIFY(exec_sql(db, QStringLiteral("UPDATE [系统配置表] SET [系统标题] = '恢复后的标题'")));
            QVERIFY(exec_sql(db, QStringLiteral("INSERT INTO [员工文稿提成规则表] ([提成方式],[基数来源],[提成百分比]) "
                                                "VALUES ('比例提成','文稿总价',7.5)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));

        RestoreWindow rw;
        Dialogs::queue_path(other);
        rw.findChild<QPushButton *>(QStringLiteral("按钮_选择"))->click();
        rw.findChild<QPushButton *>(QStringLiteral("按钮_执行恢复"))->click();
        // The clicks return only when the restore is done, so its message can be checked directly.
        QCOMPARE(messages(), QStringList{backup_texts::kRestoreDone});

        // Two checks are needed: the session's key is the one in the restored database, and it is
        // not simply the old one left in place.
        QCOMPARE(state.data_key, load_data_key(SharedDatabase::db()));
        QVERIFY(state.data_key != live_key);
        QCOMPARE(state.system_title, QStringLiteral("恢复后的标题"));
        QCOMPARE(state.commission_rule.提成百分比, 7.5);
        // The administrator stays signed in across the restore.
        QVERIFY(state.is_admin());
        // The password used for signing in above belongs to the database that was replaced, so it
        // no longer counts.
        QVERIFY(!old_password_matches(QStringLiteral("pw")));
        QVERIFY(old_password_matches(QStringLiteral("恢复前的密码")));
        const Outcome changed =
            change_password(SharedDatabase::db(), true, QStringLiteral("新密码"), QStringLiteral("新密码"));
        QVERIFY2(changed.ok, qPrintable(changed.message));
        AppState fresh;
        // Signs in from scratch to show that the change reached the restored database and not only
        // the session.
        QVERIFY(sign_in(SharedDatabase::db(), kAdminNumber, QStringLiteral("新密码"), fresh).ok);
        QVERIFY(!sign_in(SharedDatabase::db(), kAdminNumber, QStringLiteral("恢复前的密码"), fresh).ok);
    }

    // --- initialisation ---

    void initialisation_table_list()
    {
        // Pins down the size and some positions of the list, because the tables are emptied in
        // this order and a wrong entry would delete data that should stay.
        const QStringList &t = initialisation_tables();
        QCOMPARE(t.size(), 16);
        QCOMPARE(t.first(), QStringLiteral("财务总账收支表"));
        QCOMPARE(t.at(13), QStringLiteral("作者信息表"));
        QVERIFY(t.contains(QStringLiteral("期刊员工自定价信息表")));
        QVERIFY(t.contains(QStringLiteral("合作期刊收录平台表")));
        for (const QString &name : t)
            QVERIFY2(schema_table(name), qPrintable(name));
    }

    // Puts a row into each table of the schema, makes one deletion fail and then compares every
    // table with what should have happened to it.
    void initialisation_empties_exactly_its_tables_and_goes_on_past_a_failure()
    {
        for (const TableDef &t : schema_tables())
            QVERIFY2(add_row(t.name, QStringLiteral("x")), qPrintable(t.name));
        // Deleting from this one table aborts, as it would with a locked table. The tables after
        // it in the list must be emptied all the same.
        QVERIFY(
            exec_sql(SharedDatabase::db(), QStringLiteral("CREATE TRIGGER [keep_mail] BEFORE DELETE ON [寄刊登记表] "
                                                          "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
        QList<int> positions;
        // The callback gets the number of tables done and the total. It must be called for the
        // failed table as well, otherwise the progress would stop short of 16.
        const InitialisationResult r = initialise_tables(SharedDatabase::db(), [&](int done, int total) {
            QCOMPARE(total, 16);
            positions << done;
        });
        QVERIFY(!r.ok);
        QCOMPARE(r.failed, QStringList{QStringLiteral("寄刊登记表")});
        QVERIFY(r.message.contains(QStringLiteral("寄刊登记表 初始化失败！")));
        // The success text must not appear next to the failure, even though most tables were
        // emptied.
        QVERIFY(!r.message.contains(backup_texts::kInitDone));
        QCOMPARE(positions.size(), 16);
        QCOMPARE(positions.last(), 16);
        for (const TableDef &t : schema_tables()) {
            // A table must be empty exactly when it is in the list and isn't the blocked one. The
            // comparison works in both directions, so it also catches a table that was emptied
            // without being listed.
            const bool emptied = initialisation_tables().contains(t.name) && t.name != QStringLiteral("寄刊登记表");
            QVERIFY2((count_rows(t.name) == 0) == emptied, qPrintable(t.name + QString::number(count_rows(t.name))));
        }

        QVERIFY(exec_sql(SharedDatabase::db(), QStringLiteral("DROP TRIGGER [keep_mail]")));
        // The second run finds all but one of its tables empty already, and that is no failure. No
        // progress callback is given, so it is optional.
        const InitialisationResult again = initialise_tables(SharedDatabase::db());
        QVERIFY(again.ok);
        QCOMPARE(again.message, backup_texts::kInitDone);
        QCOMPARE(count_rows(QStringLiteral("寄刊登记表")), 0);
        // The administrator's account isn't among the tables, so signing in stays possible after
        // an initialisation.
        QVERIFY(count_rows(QStringLiteral("管理员表")) > 0);
    }

    void initialisation_command_refusal_and_cancel()
    {
        QVERIFY(add_row(QStringLiteral("作者信息表"), QStringLiteral("保留")));
        // A staff user, even one named admin, is refused.
        app_state().current_user_number = QStringLiteral("YG0001");
        // The name equals the administrator's number while the number is a staff one: the right
        // depends on the number alone.
        app_state().current_user_name = kAdminNumber;
        // The opener returns true although the user is turned away, so the return value doesn't
        // say whether the command was carried out.
        QVERIFY(WindowOpeners::open(QStringLiteral("系统初始化"), nullptr));
        QCOMPARE(Dialogs::shown_texts(), QStringList{backup_texts::kOnlyAdmin});
        QCOMPARE(count_rows(QStringLiteral("作者信息表")), 1);

        Dialogs::clear_shown();
        app_state().current_user_number = kAdminNumber;
        // The answer is queued before the call because the question is asked and answered inside
        // it. After a "no" only the question may appear, and the row stays.
        Dialogs::queue_answer(false);
        run_system_initialisation(nullptr);
        QCOMPARE(Dialogs::shown_texts(), QStringList{backup_texts::kInitQuestion});
        QCOMPARE(count_rows(QStringLiteral("作者信息表")), 1);

        Dialogs::clear_shown();
        Dialogs::queue_answer(true);
        run_system_initialisation(nullptr);
        // The question comes first and the result second; the order is part of the comparison.
        QCOMPARE(Dialogs::shown_texts(), (QStringList{backup_texts::kInitQuestion, backup_texts::kInitDone}));
        QCOMPARE(count_rows(QStringLiteral("作者信息表")), 0);
    }

    // Both windows are opened by title as a staff user, and each time the refusal has to be the
    // only thing shown.
    void backup_windows_refuse_staff()
    {
        app_state().current_user_number = QStringLiteral("YG0001");
        for (const QString &title : {QStringLiteral("备份数据"), QStringLiteral("数据恢复")}) {
            // Cleared for each title, so the second window is compared with its own message and
            // not with both.
            Dialogs::clear_shown();
            QVERIFY(WindowOpeners::open(title, nullptr));
            QCOMPARE(Dialogs::shown_texts(), QStringList{backup_texts::kOnlyAdmin});
        }
    }
};

// Creates the QApplication and runs the class. The moc include has to follow in this same source
// file, since the Q_OBJECT class is declared in no header.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
