// Key numbering, date texts and LIKE escaping against a real SQLite file.

#include "desk/form_widgets.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/schema.h"
#include "tests/common/test_db.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace manudesk;

namespace {
// Fixed day handed to the numbering calls whose result is compared with a literal key, so expected
// texts with 202403 or 2024 in them hold whenever the tests run.
const QDate kMarch2024(2024, 3, 15);

// The data tables carry a format as a plain word because several formats can only be built once
// the row's scope is known. Formats without a scope ignore that argument, and their rows pass an
// empty text.
KeyFormat format_by_name(const QString &name, const QString &scope)
{
    using namespace key_formats;
    if (name == "article")
        return article();
    if (name == "task")
        return writer_task(scope);
    if (name == "ledger")
        return ledger_entry();
    if (name == "detail")
        return ledger_detail(scope);
    if (name == "mailing")
        return mailing(scope);
    if (name == "transfer")
        return transfer(scope);
    if (name == "account")
        return journal_account(scope);
    if (name == "contact")
        return contact();
    if (name == "author")
        return author();
    if (name == "writer")
        return writer();
    if (name == "fee")
        return fee_category();
    if (name == "journal")
        return journal();
    if (name == "agent")
        return agent();
    if (name == "staff")
        return staff();
    return {};
}
} // namespace

// Checks key numbering, date texts, LIKE escaping and the search field list. One database file and
// one connection are set up before the first test and shared by the rest, while cleanup() empties
// the key tables after every test function and every data row, so each starts with no keys. The
// two concurrency tests open further connections to the same file and then count the result
// through the shared one.
class TestKeys : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Kept beyond setup because the client threads and processes open the file themselves by this
    // path.
    QString db_path_;
    QSqlDatabase db_;

    // Stores a row with nothing but its key, which is all the numbering reads. Table and column
    // names cannot be bound as parameters, so they are quoted into the statement, while the key is
    // bound. A failed QVERIFY2 marks the test as failed but returns only from this helper; the
    // calling test runs on.
    void insert_key(const KeyFormat &f, const QString &key)
    {
        QVERIFY2(exec_sql(db_,
                          QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                              .arg(quote_identifier(f.table), quote_identifier(f.column)),
                          {key}),
                 qPrintable(key));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        db_path_ = dir_.filePath("keys.db");
        QVERIFY(test_db::create(db_path_, "secret"));
        QString error;
        ConnectionParams p;
        p.sqlite_path = db_path_;
        QVERIFY2(open_connection("keys", p, &error), qPrintable(error));
        db_ = QSqlDatabase::database("keys");
    }

    // Runs after each data row too. Without it the row "article next" would leave WG2024030012
    // behind and "article month restart" would get WG2024030013 in place of WG2024030001. A format
    // added to format_by_name() needs its table in this list for the same reason.
    void cleanup()
    {
        for (const char *t : {"文章信息表", "代写任务明细表", "财务总账收支表", "文稿财务明细表", "寄刊登记表",
                              "文章转让信息表", "期刊收款账户表", "期刊联系人信息表", "作者信息表", "写手信息表",
                              "代写计费类别表", "合作期刊信息表", "下级代理信息表", "员工信息表"})
            exec_sql(db_, QStringLiteral("DELETE FROM [%1]").arg(QString::fromUtf8(t)));
    }

    void padded_number_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("width");
        // The last number already used, not the one wanted: 0 gives 0001 and 12 gives 0013.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of month") << "WG202403" << 4 << qint64(0) << "WG2024030001";
        QTest::newRow("writer") << "XS" << 4 << qint64(12) << "XS0013";
        // The width is a minimum. 99 plus 1 needs three digits at width 2, and all three are kept.
        QTest::newRow("not cut") << "YD" << 2 << qint64(99) << "YD100";
        QTest::newRow("no prefix") << "" << 3 << qint64(41) << "042";
    }
    void padded_number()
    {
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(next_padded_number(prefix, width, n), expected);
    }

    // Every key format: the first key of an empty scope, then the key after
    // the existing ones (and after keys of other scopes or months).
    void next_keys_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("scope");
        // Keys put in the table before the call. Several rows mix in keys of another scope, month
        // or year, which must not influence the result.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");

        // Reads as WG, then year and month 202403, then a four digit sequence that starts at 1.
        QTest::newRow("article empty") << "article"
                                       << "" << QStringList{} << "WG2024030001";
        QTest::newRow("article next") << "article"
                                      << "" << QStringList{"WG2024030007", "WG2024030012"} << "WG2024030013";
        QTest::newRow("article month restart") << "article"
                                               << "" << QStringList{"WG2024020999"} << "WG2024030001";
        // The April key is the highest in the table, but only keys with the March stem count, so
        // 0002 is followed by 0003.
        QTest::newRow("article later month ignored")
            << "article"
            << "" << QStringList{"WG2024040005", "WG2024030002"} << "WG2024030003";
        // The sequence belongs to one writer and one month: the 005 held by XS0002 leaves XS0001
        // starting at 001.
        QTest::newRow("task first of writer") << "task"
                                              << "XS0001" << QStringList{"XS0002-202403005"} << "XS0001-202403001";
        QTest::newRow("task next") << "task"
                                   << "XS0001" << QStringList{"XS0001-202403004", "XS0001-202402009"}
                                   << "XS0001-202403005";
        // The ledger sequence has five digits after the month, so ZZ202403 and 00041 give 00042.
        QTest::newRow("ledger") << "ledger"
                                << "" << QStringList{"ZZ20240300041"} << "ZZ20240300042";
        QTest::newRow("ledger month restart") << "ledger"
                                              << "" << QStringList{"ZZ20231200041"} << "ZZ20240300001";
        // The scope is a whole ledger key, and the detail number is appended to it after MX. The
        // 009 under the neighbouring ledger key is not counted.
        QTest::newRow("detail") << "detail"
                                << "ZZ20240300041" << QStringList{"ZZ20240300041MX001", "ZZ20240300040MX009"}
                                << "ZZ20240300041MX002";
        QTest::newRow("mailing empty") << "mailing"
                                       << "WG2024030001" << QStringList{} << "WG2024030001YD01";
        QTest::newRow("mailing next") << "mailing"
                                      << "WG2024030001" << QStringList{"WG2024030001YD01", "WG2024030002YD07"}
                                      << "WG2024030001YD02";
        QTest::newRow("transfer") << "transfer"
                                  << "WG2024030001" << QStringList{"WG2024030001ZR03"} << "WG2024030001ZR04";
        QTest::newRow("account") << "account"
                                 << "QK0003" << QStringList{"QK0003ZH01", "QK0004ZH05"} << "QK0003ZH02";
        QTest::newRow("contact") << "contact"
                                 << "" << QStringList{"20240017"} << "20240018";
        // Contact keys have no letters and restart by year, not by month: 2023 with 0017 is
        // followed by 2024 with 0001.
        QTest::newRow("contact year restart") << "contact"
                                              << "" << QStringList{"20230017"} << "20240001";
        // Author keys begin with ZZ like ledger keys but carry only the year, followed by five
        // digits: 00099 becomes 00100.
        QTest::newRow("author") << "author"
                                << "" << QStringList{"ZZ202400099"} << "ZZ202400100";
        QTest::newRow("author year restart") << "author"
                                             << "" << QStringList{"ZZ202300099"} << "ZZ202400001";
        QTest::newRow("writer") << "writer"
                                << "" << QStringList{"XS0012"} << "XS0013";
        QTest::newRow("fee") << "fee"
                             << "" << QStringList{} << "DXF0001";
        QTest::newRow("journal") << "journal"
                                 << "" << QStringList{"QK0009"} << "QK0010";
        QTest::newRow("agent") << "agent"
                               << "" << QStringList{"HZR0001"} << "HZR0002";
        QTest::newRow("staff") << "staff"
                               << "" << QStringList{"YG0001", "YG0009"} << "YG0010";
        // Text order puts YG0010 before YG009x-style oddities; numbers decide.
        QTest::newRow("numeric not text order")
            << "mailing"
            << "WG2024030001" << QStringList{"WG2024030001YD9", "WG2024030001YD10"} << "WG2024030001YD11";
        // A key counts only if everything after the prefix is digits. YGX123 and YG00a9 are passed
        // over, which leaves YG0004 as the highest.
        QTest::newRow("foreign tail ignored") << "staff"
                                              << "" << QStringList{"YG0004", "YGX123", "YG00a9"} << "YG0005";
    }
    void next_keys()
    {
        QFETCH(QString, format);
        QFETCH(QString, scope);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const KeyFormat f = format_by_name(format, scope);
        for (const QString &k : existing)
            insert_key(f, k);
        // next_key() works from the rows already stored, so the existing keys have to be inserted
        // first.
        const KeyResult r = next_key(db_, f, kMarch2024);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.key, expected);
    }

    // A sequence past its width takes one more digit, and the key after that
    // one continues from it (in text order "…9999" would still sort last).
    void past_width_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("grown");
        QTest::addColumn<QString>("after");
        QTest::newRow("article") << "article"
                                 << ""
                                 << "WG2024039999"
                                 << "WG20240310000"
                                 << "WG20240310001";
        QTest::newRow("mailing") << "mailing"
                                 << "WG2024030001"
                                 << "WG2024030001YD99"
                                 << "WG2024030001YD100"
                                 << "WG2024030001YD101";
        QTest::newRow("journal") << "journal"
                                 << ""
                                 << "QK9999"
                                 << "QK10000"
                                 << "QK10001";
    }
    // Walks one sequence over its width in three steps: ask for the key, store it, ask again. For
    // journals that is QK9999 stored, QK10000 offered and then inserted, and QK10001 offered last.
    void past_width()
    {
        QFETCH(QString, format);
        QFETCH(QString, scope);
        QFETCH(QString, last);
        QFETCH(QString, grown);
        QFETCH(QString, after);
        const KeyFormat f = format_by_name(format, scope);
        insert_key(f, last);
        KeyResult r = next_key(db_, f, kMarch2024);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.key, grown);
        // Gives the same key as the call before it, because next_key() only proposes a number and
        // reserves nothing until a row is stored.
        r = insert_with_new_key(
            db_, f,
            [&](const QString &key, QSqlError *err) {
                Sql q(db_);
                const bool ok = q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                                           .arg(quote_identifier(f.table), quote_identifier(f.column)),
                                       {key});
                // The callback reports through both its return value and this error.
                // insert_with_new_key() needs the error to tell a number already taken, which is
                // worth another try, from a failure that is not.
                if (!ok)
                    *err = q.error();
                return ok;
            },
            25, kMarch2024);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.key, grown);
        r = next_key(db_, f, kMarch2024);
        QCOMPARE(r.key, after);
    }

    // With XS0001 stored, the first attempt is offered XS0002. The callback stores that key
    // itself, so its own INSERT hits a duplicate. The second attempt must then look up the highest
    // key afresh and get XS0003, not retry the old number.
    void insert_retries_on_conflict()
    {
        const KeyFormat f = key_formats::writer();
        insert_key(f, "XS0001");
        int calls = 0;
        // The first attempt collides as if another client had just taken the number.
        const KeyResult r = insert_with_new_key(db_, f, [&](const QString &key, QSqlError *err) {
            ++calls;
            // Only the first attempt is sabotaged; doing it on each call would make every retry
            // collide as well.
            if (calls == 1)
                insert_key(f, key);
            Sql q(db_);
            const bool ok = q.exec("INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES (?, ?)", {key, "甲"});
            if (!ok)
                *err = q.error();
            return ok;
        });
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(calls, 2);
        QCOMPARE(r.key, QString("XS0003"));
    }

    // The INSERT names a column the table does not have, so no other number could make it succeed.
    // The caller must get a failed result with a message to show.
    void insert_reports_other_errors()
    {
        const KeyResult r = insert_with_new_key(db_, key_formats::writer(), [&](const QString &key, QSqlError *err) {
            Sql q(db_);
            const bool ok = q.exec("INSERT INTO [写手信息表] ([没有这一列]) VALUES (?)", {key});
            *err = q.error();
            return ok;
        });
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
    }

    // Two clients on one file take keys at the same time: all succeed, no key twice.
    void two_connections_at_once()
    {
        // Atomic because both threads may add to it while the other is running.
        std::atomic<int> failures{0};
        // Failures are counted instead of checked with QVERIFY, which would only return from this
        // lambda; the main thread compares the total at the end.
        auto worker = [&](const QString &name) {
            {
                // Each thread opens its own named connection, since Qt allows a connection to be
                // used only from the thread that created it.
                ConnectionParams p;
                p.sqlite_path = db_path_;
                QString error;
                if (!open_connection(name, p, &error)) {
                    ++failures;
                    return;
                }
                // This handle lives in the inner block so that it is destroyed before
                // removeDatabase(), which expects no handle to the connection to be still in use.
                QSqlDatabase db = QSqlDatabase::database(name);
                for (int i = 0; i < 40; ++i) {
                    // Opened before the number is chosen, so looking up the highest key and
                    // inserting the new one belong to the same transaction.
                    Transaction tx(db);
                    const KeyResult r =
                        insert_with_new_key(db, key_formats::article(), [&](const QString &key, QSqlError *err) {
                            Sql q(db);
                            const bool ok =
                                q.exec("INSERT INTO [文章信息表] ([文章编号], [文章标题]) VALUES (?, ?)", {key, name});
                            if (!ok)
                                *err = q.error();
                            return ok;
                        });
                    // A failed insert skips the commit, and either kind of failure adds one to the
                    // count.
                    if (!r.ok || !tx.commit())
                        ++failures;
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        QThread *a = QThread::create(worker, QStringLiteral("client_a"));
        QThread *b = QThread::create(worker, QStringLiteral("client_b"));
        a->start();
        b->start();
        // Both threads must have ended before they are deleted, as destroying a running QThread
        // aborts the program.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        QCOMPARE(failures.load(), 0);
        // Two clients with 40 inserts each make 80 rows. The distinct count that follows must be
        // the same, or two rows share a number.
        QCOMPARE(query_scalar(db_, "SELECT COUNT(*) FROM [文章信息表]").toInt(), 80);
        QCOMPARE(query_scalar(db_, "SELECT COUNT(DISTINCT [文章编号]) FROM [文章信息表]").toInt(), 80);
    }

    // Several client processes take manuscript and ledger numbers on one file
    // at the same time: every insert succeeds, no key twice, no gaps.
    void processes_at_once()
    {
        // Four clients for each of two kinds make eight processes, and each table should end up
        // with 4 × 200 = 800 keys.
        const int per_client = 200;
        const int clients = 4;
        // Path of a file that does not exist while the clients are being started. It is passed to
        // each of them and created only once all eight are known to be running.
        const QString gate = dir_.filePath("go");
        QList<QProcess *> procs;
        for (const char *kind : {"article", "ledger"}) {
            for (int i = 0; i < clients; ++i) {
                auto *p = new QProcess(this);
                // Error output joins normal output, so the text read later and shown on a failure
                // holds both.
                p->setProcessChannelMode(QProcess::MergedChannels);
                p->start(QStringLiteral(KEY_CLIENT_PATH),
                         {db_path_, QString::fromLatin1(kind), QString::number(per_client), gate});
                QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
                procs << p;
            }
        }
        QFile go(gate);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        for (QProcess *p : procs) {
            // Waiting in turn does not serialise the clients: the others keep working while one is
            // waited for.
            QVERIFY(p->waitForFinished(120000));
            const QString out = QString::fromUtf8(p->readAll());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(out));
            QVERIFY2(out.contains("failures: 0"), qPrintable(out));
            delete p;
        }
        // The widths repeat those of the two key formats and are needed to rebuild the expected
        // keys below.
        const struct {
            const char *table;
            const char *column;
            int width;
        } kinds[] = {{"文章信息表", "文章编号", 4}, {"财务总账收支表", "总账编号", 5}};
        for (const auto &k : kinds) {
            Sql q(db_);
            // Sorting as text equals sorting by number here, because 800 keys fit within four or
            // five digits and so all have the same length.
            QVERIFY(q.exec(QStringLiteral("SELECT [%1] FROM [%2] ORDER BY [%1]")
                               .arg(QString::fromUtf8(k.column), QString::fromUtf8(k.table))));
            QStringList keys;
            while (q.next())
                keys << q.value(0).toString();
            // Checked before the first key is read, so an empty table fails here rather than in
            // first().
            QCOMPARE(keys.size(), clients * per_client);
            // One month's sequence, 1 to N, each number once (the list is sorted).
            const QString stem = keys.first().left(8);
            // The stem is the two letters plus year and month, eight characters for both kinds.
            // next_padded_number() adds one to its argument, so index 0 must hold number 1 and
            // index 799 number 800; a gap or a duplicate shifts the list and fails at that place.
            for (int i = 0; i < keys.size(); ++i)
                QCOMPARE(keys.at(i), next_padded_number(stem, k.width, i));
        }
    }

    // Neither date form pads with zeros, so 09:07:00 on 5 March reads "2024-3-5 9:7:0". The flag
    // set to true drops the time; without it even midnight is written out. An invalid date gives
    // an empty text.
    void date_texts()
    {
        QCOMPARE(format_date_text(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 0)), false), QString("2024-3-5 9:7:0"));
        QCOMPARE(format_date_text(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 0)), true), QString("2024-3-5"));
        QCOMPARE(format_date_text(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), false), QString("2025-1-1 0:0:0"));
        QCOMPARE(format_date_text(QDateTime(), true), QString());
        QCOMPARE(chinese_date_text(QDate(2016, 11, 29)), QString("2016年11月29日"));
        QCOMPARE(chinese_date_text(QDate(2024, 3, 5)), QString("2024年3月5日"));
        QCOMPARE(chinese_date_text(QDate()), QString());
        // Read back: both shown forms, and nothing for what is no date.
        QCOMPARE(date_from_text(QString("2024年3月5日")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // Writing and reading back must keep the time of day to the second.
        QCOMPARE(date_from_text(format_date_text(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 0)), false)),
                 QDateTime(QDate(2024, 3, 5), QTime(9, 7, 0)));
        QVERIFY(!date_from_text(QString("昨天")).isValid());
        QVERIFY(!date_from_text(QString()).isValid());
        // Unlike the date texts, the month alone is padded to two digits.
        QCOMPARE(month_text(QDate(2024, 9, 1)), QString("09"));
        QCOMPARE(month_text(QDate(2024, 11, 1)), QString("11"));
        // Depends on the day of the run, so only the length can be checked.
        QCOMPARE(current_month_text().size(), 2);
    }

    void like_escaping_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("matches");
        // Rows: each word must find exactly the titles that contain it literally.
        QTest::newRow("percent") << "50%" << QStringList{"涨价50%"};
        // An unescaped underscore stands for any one character and would find "axb" as well.
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        // Some SQL dialects read [b] as a set of characters, which would find "xby" and miss the
        // literal brackets.
        QTest::newRow("bracket") << "[b]" << QStringList{"x[b]y"};
        QTest::newRow("backslash") << "c\\d" << QStringList{"c\\d"};
        QTest::newRow("caret") << "^e" << QStringList{"^e"};
        // A word without special characters must still match as a substring, so both titles are
        // expected.
        QTest::newRow("plain") << "涨价" << QStringList{"涨价50%", "涨价500"};
    }
    void like_escaping()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, matches);
        // The titles come in near pairs: beside each literal match stands one that would be found
        // if the special character acted as a wildcard or vanished.
        const QStringList titles = {"涨价50%", "涨价500", "a_b", "axb", "x[b]y", "xby", "c\\d", "cxd", "^e", "e"};
        for (const QString &t : titles)
            QVERIFY(exec_sql(db_, "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES (?, ?)",
                             {"XS" + QString::number(qHash(t) % 100000), t}));
        Sql q(db_);
        // kLikeEscaped supplies the comparison with its placeholder and like_contains_pattern()
        // the bound value. They belong together, since the pattern's escapes mean something only
        // under that comparison.
        QVERIFY(q.exec("SELECT [写手姓名] FROM [写手信息表] WHERE [写手姓名] " + kLikeEscaped + " ORDER BY [写手姓名]",
                       {like_contains_pattern(word)}));
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        // Both lists are sorted the same way in Qt, so the comparison does not depend on the
        // collation of the database.
        QStringList want = matches;
        want.sort();
        got.sort();
        QCOMPARE(got, want);
        exec_sql(db_, "DELETE FROM [写手信息表]");
    }

    // The item added beforehand must be gone after the fill: if it stayed, the count would be 26
    // and "old" would still be the current text.
    void search_combo()
    {
        QComboBox combo;
        combo.addItem("old");
        fill_search_field_combo(&combo);
        QCOMPARE(combo.count(), 25);
        QCOMPARE(combo.currentText(), QString("文章编号"));
        QCOMPARE(combo.itemText(24), QString("文章备注"));
    }
};

// Supplies main() with the application object that the combo box tests need. The include after it
// brings in the generated meta-object code, required because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestKeys)
#include "test_keys.moc"
