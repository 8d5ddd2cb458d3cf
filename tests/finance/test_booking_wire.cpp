// A booking (the ledger entry, its details and the recomputation of the
// manuscript) as it travels to SQL Server through Qt's ODBC driver and
// FreeTDS, checked against the capture listener: one transaction, the key
// read under lock, typed parameters, and nothing committed when the server
// refuses a statement or goes away in the middle.

#include "../common/tds_listener.h"

#include "engine/db.h"
#include "engine/money.h"
#include "finance/ledger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

using namespace manudesk;
using tds_fixture::Listener;

namespace {

const QString kArticle = QStringLiteral("WG2026050001");

// What the server holds for the booked manuscript: its open receipt (read
// before the booking) and the sums the recomputation reads.
QJsonArray manuscript_answers()
{
    QList<QPair<QString, QString>> settle_columns;
    for (int i = 0; i < 12; ++i)
        settle_columns << qMakePair(QStringLiteral("v%1").arg(i), QStringLiteral("float"));
    settle_columns << qMakePair(QStringLiteral("task"), QStringLiteral("text"))
                   << qMakePair(QStringLiteral("task_amount"), QStringLiteral("float"));
    QVariantList settle_row;
    for (int i = 0; i < 12; ++i)
        settle_row << (i == 0 ? 300.0 : 0.0);
    settle_row << QVariant() << QVariant();
    return {
        tds_fixture::rows("^SELECT TOP 1 \\[作者姓名\\], \\[收稿人\\]",
                          {{"作者姓名", "text"},
                           {"收稿人", "text"},
                           {"应收款合计", "float"},
                           {"实收款合计", "float"},
                           {"文章ID", "int"}},
                          {{"张三", "admin", 300.0, 0.0, 11}}),
        tds_fixture::rows("^INSERT INTO \\[财务总账收支表\\].*OUTPUT INSERTED", {{"总账ID", "int"}}, {{7}}),
        tds_fixture::rows("FROM \\[文章信息表\\] m WHERE", settle_columns, {settle_row}),
    };
}

LedgerEntry entry()
{
    LedgerEntry e;
    e.responsible = QStringLiteral("admin【admin】");
    e.bookkeeper = QStringLiteral("admin");
    e.counterparty = QStringLiteral("李四");
    e.transfer_method = QStringLiteral("网银转账");
    e.summary = QStringLiteral("稿费·五月");
    e.income = 300;
    e.occurred = QDateTime(QDate(2026, 5, 4), QTime(9, 30));
    return e;
}

QList<DetailLine> lines()
{
    DetailLine l;
    l.number = QStringLiteral("ZZ20260500001MX001");
    l.article = kArticle;
    l.amount = 300;
    l.reason = QStringLiteral("代写代发费");
    l.open_when_picked = 300.0;
    l.open_kind = MoneyKind::Receipt;
    l.article_identity = 11;
    return {l};
}

// The position of the first request after `from` that satisfies `is`, or -1.
int find(const QList<QJsonObject> &requests, const std::function<bool(const QJsonObject &)> &is, int from = 0)
{
    for (int i = from; i < requests.size(); ++i)
        if (is(requests.at(i)))
            return i;
    return -1;
}

std::function<bool(const QJsonObject &)> statement(const QString &pattern)
{
    return [re = QRegularExpression(pattern)](const QJsonObject &r) {
        return re.match(r.value("sql").toString()).hasMatch();
    };
}

// The transaction manager's requests (FreeTDS ends a unit with one) or the
// same as a batch.
bool is_commit(const QJsonObject &r)
{
    return (r.value("type") == "transaction" && r.value("request").toInt() == 7)
        || r.value("sql").toString().contains(QLatin1String("COMMIT"), Qt::CaseInsensitive);
}
bool is_rollback(const QJsonObject &r)
{
    return (r.value("type") == "transaction" && r.value("request").toInt() == 8)
        || r.value("sql").toString().contains(QLatin1String("ROLLBACK"), Qt::CaseInsensitive);
}

// What the listener received, logged line by line for a failing check.
QString dump(const QList<QJsonObject> &requests)
{
    for (const QJsonObject &r : requests)
        qWarning("%s", QJsonDocument(r).toJson(QJsonDocument::Compact).left(1000).constData());
    return QStringLiteral("(the requests are logged above)");
}

} // namespace

class TestBookingWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { SharedDatabase::release(); }

    void a_booking_travels_as_one_unit()
    {
        Listener l(QStringLiteral("chinese"), manuscript_answers());
        QVERIFY(l.started());
        QString error;
        QVERIFY2(SharedDatabase::open(l.params(), &error), qPrintable(error));
        l.clear();
        const BookingResult r = book_ledger_entry(SharedDatabase::db(), entry(), lines());
        QVERIFY2(r.ok, qPrintable(r.message + QLatin1Char('\n') + dump(l.requests())));
        QCOMPARE(r.detail_numbers, QStringList{r.entry_number + QStringLiteral("MX001")});
        const QList<QJsonObject> sent = l.requests();

        // In order: the open amount, the entry's key read under lock, the
        // entry, its detail, the recomputation's read and write, then one commit.
        const int open = find(sent, statement("^SELECT TOP 1 \\[作者姓名\\].*FROM \\[文章信息表\\]"));
        const int key = find(sent, statement("FROM \\[财务总账收支表\\] WITH \\(UPDLOCK, HOLDLOCK\\)"), open);
        const int insert = find(sent, statement("^INSERT INTO \\[财务总账收支表\\]"), key);
        const int detail = find(sent, statement("^INSERT INTO \\[文稿财务明细表\\]"), insert);
        const int read = find(sent, statement("FROM \\[文章信息表\\] m WHERE"), detail);
        const int write = find(sent, statement("^UPDATE \\[文章信息表\\] SET \\[实付员工提成\\]"), read);
        const int commit = find(sent, is_commit, write);
        QVERIFY2(open >= 0 && key > open && insert > key && detail > insert && read > detail && write > read
                     && commit > write,
                 qPrintable(dump(sent)));
        QCOMPARE(find(sent, is_commit), commit);
        // (The driver may end an empty unit after the commit when it turns autocommit back on.)
        const int rollback = find(sent, is_rollback);
        QVERIFY2(rollback < 0 || rollback > commit, qPrintable(dump(sent)));
        // The unit was open before its first statement: nothing ran on its own.
        const int begin = find(sent, [](const QJsonObject &r) {
            return (r.value("type") == "transaction" && r.value("request").toInt() == 5)
                || r.value("sql").toString().contains(QLatin1String("IMPLICIT_TRANSACTIONS ON"), Qt::CaseInsensitive);
        });
        QVERIFY2(begin >= 0 && begin < open, qPrintable(dump(sent)));

        // Texts arrive as typed, in a character type; NULLs carry their type.
        const QJsonArray entry_params = sent.at(insert).value("params").toArray();
        bool summary = false;
        for (const QJsonValue &p : entry_params) {
            const QJsonObject o = p.toObject();
            if (o.value("value").toString() == QStringLiteral("稿费·五月"))
                summary = o.value("type").toString().endsWith("VARCHAR");
        }
        QVERIFY2(summary, qPrintable(dump({sent.at(insert)})));
        bool reason = false;
        for (const QJsonValue &p : sent.at(detail).value("params").toArray())
            reason = reason || p.toObject().value("value").toString() == QStringLiteral("代写代发费");
        QVERIFY2(reason, qPrintable(dump({sent.at(detail)})));
        int nulls = 0;
        for (const QJsonObject &s : sent) {
            for (const QJsonValue &p : s.value("params").toArray()) {
                const QJsonObject o = p.toObject();
                QVERIFY2(o.value("type").toString() != "VARBINARY", qPrintable(dump({s})));
                nulls += o.value("null").toBool() ? 1 : 0;
            }
        }
        // The statuses the rules leave open go as typed NULLs.
        QVERIFY(nulls > 0);
    }

    void a_failure_mid_booking_commits_nothing_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("link_stays");
        QTest::newRow("lock time-out on the detail")
            << tds_fixture::error("^INSERT INTO \\[文稿财务明细表\\]", 1222, "Lock request time out period exceeded.")
            << true;
        QTest::newRow("recomputation refused")
            << tds_fixture::error("^UPDATE \\[文章信息表\\] SET \\[实付员工提成\\]", 8115,
                                  "Arithmetic overflow error converting expression to data type float.")
            << true;
        QTest::newRow("server gone at the detail") << tds_fixture::drop("^INSERT INTO \\[文稿财务明细表\\]") << false;
    }
    void a_failure_mid_booking_commits_nothing()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, link_stays);
        QJsonArray answers{answer};
        for (const QJsonValue &a : manuscript_answers())
            answers.append(a);
        Listener l(QStringLiteral("chinese"), answers);
        QVERIFY(l.started());
        QVERIFY(SharedDatabase::open(l.params()));
        l.clear();
        const BookingResult r = book_ledger_entry(SharedDatabase::db(), entry(), lines());
        QVERIFY(!r.ok);
        QVERIFY2(!r.message.isEmpty(), "a failure says why");
        const QList<QJsonObject> sent = l.requests();
        QCOMPARE(find(sent, is_commit), -1);
        if (link_stays) {
            // The statement was refused, not the link: the unit is rolled back.
            QVERIFY2(find(sent, is_rollback, find(sent, statement("^INSERT INTO \\[财务总账收支表\\]"))) > 0,
                     qPrintable(dump(sent)));
        } else {
            QVERIFY(r.detail_numbers.isEmpty());
            QCOMPARE(find(sent, statement("^UPDATE \\[文章信息表\\]")), -1);
        }
        // The guard knows a lost connection and reconnects before the next window works.
        QCOMPARE(SharedDatabase::is_open(), link_stays);
    }
};

QTEST_GUILESS_MAIN(TestBookingWire)
#include "test_booking_wire.moc"
