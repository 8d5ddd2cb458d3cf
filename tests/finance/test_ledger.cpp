// Ledger bookings, detail edits and deletes against a real SQLite file.

#include "finance/ledger.h"
#include "tests/finance/finance_fixture.h"

#include "engine/keys.h"
#include "engine/money.h"

#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;

// Qt Test cases run the ledger functions on one shared connection and then read the tables back to
// compare amounts, numbers and statuses. The database is opened once in a temporary folder, and
// init calls clear before each test function and each data row, so every case builds its own
// manuscripts. The usual path is to propose an entry number, build detail lines under it, book
// them, and let VERIFY_LEDGER compare entries with their details. The order matters because detail
// numbers start with the entry number. The save checks and the amount rule need no stored rows and
// are driven by tables of values.
Q_DECLARE_METATYPE(manudesk::MoneyKind)

namespace {

const QString kA = QStringLiteral("WG2024030001");
// The triggers in failed_booking_rolls_back_data spell this number out as text, so both places
// must change together or the planned failure never happens.
const QString kB = QStringLiteral("WG2024030002");
const QString kC = QStringLiteral("WG2024030003");

// Builds the part of an entry number that all entries of one month share; callers append five
// digits, as in the stem followed by 00013. It reads the clock on each call, so expected and
// proposed numbers agree only while both fall in the same month.
QString month_stem()
{
    return QStringLiteral("ZZ") + QString::number(QDate::currentDate().year()) + current_month_text();
}

// Callers pass a nonzero amount on one side only. The number is not filled in here: a booking
// reports the number it used, and the update case sets it before saving. The single-digit month,
// day, hour and minute exercise the unpadded date text when an entry is stored and loaded.
LedgerEntry entry_with(double income, double expense)
{
    LedgerEntry e;
    e.responsible = QStringLiteral("admin【admin】");
    e.bookkeeper = QStringLiteral("admin");
    e.counterparty = QStringLiteral("李四");
    e.counterparty_account = QStringLiteral("6222 0001");
    e.transfer_method = QStringLiteral("网银转账");
    e.income = income;
    e.expense = expense;
    e.occurred = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 0));
    return e;
}

// One more line for a manuscript already in `lines` (an entry booked before
// the one-line-per-manuscript rule, or split by the detail editor).
void add_second_line(QList<DetailLine> &lines, int of, const QString &entry, double amount)
{
    // The copy keeps the manuscript, reason and the rest of the chosen line; just the number and
    // amount change.
    DetailLine l = lines.at(of);
    l.number = next_grid_detail_number(entry, lines.last().number);
    l.amount = amount;
    lines << l;
}

// Adds plain doubles in list order without rounding, so a booking built from it carries the same
// sum as its lines; an empty list gives 0.
double total(const QList<DetailLine> &lines)
{
    double t = 0;
    for (const DetailLine &l : lines)
        t += l.amount;
    return t;
}

} // namespace

// The private slots are the tests, and a slot ending in _data supplies the rows for the slot of
// the same name. The temporary folder is a member so that the database file outlives the single
// cases and goes away with the test object.
class TestLedger : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Runs once before the first test. If a check fails here, Qt Test runs none of the cases,
    // since they all rely on the open connection and the signed-in user.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        sign_in_admin();
    }
    // Runs again for each data row, not just for each function, so rows of one table cannot see
    // each other's bookings.
    void init() { QVERIFY(clear()); }

    // The sequence belongs to the month: an empty table gives 00001. At the end two rows are
    // stored and the proposal is 00013, which shows that the highest number of the month counts
    // and not the number of rows.
    void entry_number_proposal()
    {
        QCOMPARE(propose_ledger_entry_number(db()).key, month_stem() + QStringLiteral("00001"));
        // An older month does not continue; the current month's 12 gives 13.
        QVERIFY(exec(QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES ('ZZ20000100077')")));
        QCOMPARE(propose_ledger_entry_number(db()).key, month_stem() + QStringLiteral("00001"));
        QVERIFY(exec(QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES (?)"),
                     {month_stem() + QStringLiteral("00012")}));
        QCOMPARE(propose_ledger_entry_number(db()).key, month_stem() + QStringLiteral("00013"));
    }

    void grid_detail_numbers()
    {
        const QString e = QStringLiteral("ZZ20240300001");
        QCOMPARE(next_grid_detail_number(e, {}), e + QStringLiteral("MX001"));
        // The suffix is read as a number and written with three digits, so 099 is followed by 100
        // without a change of width.
        QCOMPARE(next_grid_detail_number(e, e + QStringLiteral("MX099")), e + QStringLiteral("MX100"));
        QCOMPARE(next_grid_detail_number(e, e + QStringLiteral("MX100")), e + QStringLiteral("MX101"));
        // After the editor's two-digit renumbering the sequence goes on with three.
        QCOMPARE(renumbered_detail_number(e, 5), e + QStringLiteral("MX05"));
        // The two number formats share one sequence: MX05 is read as 5, and the grid continues
        // with 6 in its own three-digit form.
        QCOMPARE(next_grid_detail_number(e, e + QStringLiteral("MX05")), e + QStringLiteral("MX006"));
        // The last number belongs to entry 00009, not to this one, so its 4 is not carried over
        // and counting starts at 1.
        QCOMPARE(next_grid_detail_number(e, QStringLiteral("ZZ20240300009MX004")), e + QStringLiteral("MX001"));
    }

    // Writing drops leading zeros, while reading takes dashes or slashes, padded or unpadded
    // parts, and a time with or without seconds. A date alone means midnight. Text that does not
    // fit gives an invalid QDateTime, which callers have to test for.
    void date_text()
    {
        const QDateTime dt(QDate(2024, 3, 5), QTime(9, 5, 0));
        QCOMPARE(ledger_date_text(dt), QStringLiteral("2024-3-5 9:5:0"));
        QCOMPARE(date_from_text(QStringLiteral("2024-3-5 9:5:0")), dt);
        QCOMPARE(date_from_text(QStringLiteral("2024/3/5 9:05")), dt);
        // Milliseconds are not part of the accepted forms, so the whole text is rejected instead
        // of being cut after the seconds.
        QVERIFY(!date_from_text(QStringLiteral("2024-3-5 9:5:0.000")).isValid());
        QCOMPARE(date_from_text(QStringLiteral("2024-03-05")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QVERIFY(!date_from_text(QStringLiteral("昨天")).isValid());
    }

    void registration_checks_data()
    {
        QTest::addColumn<double>("income");
        QTest::addColumn<double>("expense");
        QTest::addColumn<QString>("responsible");
        QTest::addColumn<double>("details");
        // The outcome travels as an int, so SaveCheck's enumeration needs no metatype declaration
        // of its own.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        const QString who = QStringLiteral("admin【admin】");
        QTest::newRow("no amount") << 0.0 << 0.0 << who << 0.0 << int(SaveCheck::Refuse)
                                   << QStringLiteral("请填写收入或支出金额！单位为【元】");
        QTest::newRow("no people") << 10.0 << 0.0 << QString() << 10.0 << int(SaveCheck::Refuse)
                                   << QStringLiteral("请填写收支责任人和对方户名！");
        // Income has to equal its details: 90 against 100 is refused outright. The expense rows
        // below are milder, where a shortfall only asks and just an excess is refused.
        QTest::newRow("income unequal") << 100.0 << 0.0 << who << 90.0 << int(SaveCheck::Refuse)
                                        << QStringLiteral("当前总账收入金额与明细账收入合计不一致，请修改！");
        // The difference of 0.0000001 counts as equal; an exact comparison of doubles would refuse
        // sums that differ only in their binary tails.
        QTest::newRow("income within tolerance")
            << 100.0 << 0.0 << who << 100.0000001 << int(SaveCheck::Ok) << QString();
        QTest::newRow("expense short asks") << 0.0 << 100.0 << who << 0.0 << int(SaveCheck::Ask)
                                            << QStringLiteral("当前明细账支出合计尚小于总账支出金额，确定要先保存么？");
        QTest::newRow("expense over") << 0.0 << 100.0 << who << 100.5 << int(SaveCheck::Refuse)
                                      << QStringLiteral("明细账支出合计不能大于总账支出金额！");
    }
    void registration_checks()
    {
        QFETCH(double, income);
        QFETCH(double, expense);
        QFETCH(QString, responsible);
        QFETCH(double, details);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // The counterparty is the same for all rows, so the row without people shows that a
        // missing responsible person alone is enough to refuse.
        const SaveCheck c = check_registration_save(income, expense, responsible, QStringLiteral("李四"), details);
        QCOMPARE(int(c.outcome), outcome);
        QCOMPARE(c.message, message);
    }

    // One booking per money category over several manuscripts: amounts,
    // sides, reasons, detail numbers and the statuses after recomputation.
    void booking_data()
    {
        QTest::addColumn<MoneyKind>("kind");
        // The column names are written out here instead of being taken from money_category, so a
        // wrong column in that table shows up as a mismatch.
        QTest::addColumn<QString>("paid_column");
        QTest::addColumn<QString>("status_column");
        QTest::addColumn<QString>("status_after");
        QTest::newRow("receipt") << MoneyKind::Receipt << QStringLiteral("实收款合计") << QStringLiteral("财务收入状态")
                                 << QStringLiteral("已清账");
        QTest::newRow("page fee") << MoneyKind::PageFee << QStringLiteral("实交版面费")
                                  << QStringLiteral("财务支出状态") << QStringLiteral("已清账");
        QTest::newRow("writing fee") << MoneyKind::WritingFee << QStringLiteral("实交代写费")
                                     << QStringLiteral("财务支出状态") << QStringLiteral("已清账");
        QTest::newRow("refund") << MoneyKind::Refund << QStringLiteral("实退款额") << QStringLiteral("财务支出状态")
                                << QStringLiteral("已清账");
        // Commission is the one category with its own status column and its own word for fully
        // paid; the other expenses share one status column.
        QTest::newRow("commission") << MoneyKind::Commission << QStringLiteral("实付员工提成")
                                    << QStringLiteral("提成支付状态") << QStringLiteral("已付清");
        QTest::newRow("other") << MoneyKind::Other << QStringLiteral("其他实付款") << QStringLiteral("财务支出状态")
                               << QStringLiteral("已清账");
    }
    // Books three manuscripts in one entry and follows the money from the owed column, through the
    // detail lines and the stored entry, back to the recomputed paid columns and statuses.
    void booking()
    {
        QFETCH(MoneyKind, kind);
        QFETCH(QString, paid_column);
        QFETCH(QString, status_column);
        QFETCH(QString, status_after);
        const MoneyCategory &c = money_category(kind);
        // Writing fees due come from the tasks (the recomputation derives them).
        const bool writing = kind == MoneyKind::WritingFee;
        // 1000.1 and 0.3 have no exact binary form, so they exercise sums with inexact doubles,
        // while 250 is exact.
        const double owed[] = {1000.1, 0.3, 250};
        const QStringList numbers{kA, kB, kC};
        for (int i = 0; i < 3; ++i) {
            QVariantMap cols{{QStringLiteral("作者姓名"), QStringLiteral("作者%1").arg(i)},
                             {QStringLiteral("收稿人"), QStringLiteral("YG0001-张三")}};
            if (!writing)
                cols.insert(c.owed_column, owed[i]);
            QVERIFY(add_article(numbers.at(i), cols));
            if (writing)
                QVERIFY(exec(
                    QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额]) VALUES (?,?,?)"),
                    {QStringLiteral("XS0001-202403%1").arg(i + 1, 3, 10, QLatin1Char('0')), numbers.at(i), owed[i]}));
            // Settling brings the derived columns up to date before the lines are read. For
            // writing fees this is the step that turns the task amount into an owed amount on the
            // manuscript.
            QVERIFY(settle_article_money(db(), numbers.at(i)));
        }
        // A paid part on B: its open amount is what is left.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET %1 = 0.1 WHERE [文章编号] = ?")
                         .arg(quote_identifier(c.paid_column)),
                     {kB}));

        // The proposal has to come first because each line's number is built from it.
        const QString proposed = propose_ledger_entry_number(db()).key;
        // A number that no longer exists is left out.
        const auto read = registration_lines(db(), proposed, {kA, QStringLiteral("WG-GONE"), kB, kC}, kind);
        QVERIFY2(read.ok() && read.has_value(), qPrintable(read.error));
        const QList<DetailLine> lines = *read;
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).number, proposed + QStringLiteral("MX001"));
        // The missing number stood second in the request, yet C is MX003 and not MX004: numbers go
        // only to manuscripts that were found, so no gap is left.
        QCOMPARE(lines.at(2).number, proposed + QStringLiteral("MX003"));
        QCOMPARE(lines.at(0).author, QStringLiteral("作者0"));
        QCOMPARE(lines.at(1).amount, 0.3 - 0.1); // never rounded
        QCOMPARE(lines.at(2).reason, c.reason);

        // The open amounts are 1000.1, 0.2 and 250, so the entry comes to 1250.3.
        const double amount = total(lines);
        // The category decides the side, and the other side stays 0.
        const LedgerEntry e = entry_with(c.income ? amount : 0, c.income ? 0 : amount);
        QCOMPARE(check_registration_save(e.income, e.expense, e.responsible, e.counterparty, amount).outcome,
                 SaveCheck::Ok);
        const BookingResult r = book_ledger_entry(db(), e, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Nothing else was booked in between, so the proposed number is still free and is used as
        // it stands.
        QCOMPARE(r.entry_number, proposed);
        QCOMPARE(r.detail_numbers, QStringList({proposed + QStringLiteral("MX001"), proposed + QStringLiteral("MX002"),
                                                proposed + QStringLiteral("MX003")}));

        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        const auto stored = load_entry(db(), proposed);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->income, e.income);
        QCOMPARE(stored->expense, e.expense);
        QCOMPARE(stored->occurred, e.occurred);
        QCOMPARE(stored->counterparty_account, e.counterparty_account);
        const DetailSums sums = *entry_detail_sums(db(), proposed);
        // Looks at the side the category does not use: a detail written to the wrong side would
        // leave a sum other than 0 here.
        QCOMPARE(c.income ? sums.expense : sums.income, 0.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[转账事由] = ?"), {c.reason}), 3);

        // Recomputed: each manuscript has paid what it owed.
        QCOMPARE(article_value(kA, paid_column).toDouble(), 1000.1);
        // The 0.1 was written straight into the manuscript with no detail behind it. Recomputing
        // from the details replaces it, so the result is 0.2 and not 0.3.
        QCOMPARE(article_value(kB, paid_column).toDouble(), 0.3 - 0.1); // the booked part only
        QCOMPARE(article_value(kC, paid_column).toDouble(), 250.0);
        // A and C are compared because they are paid in full; B stands at 0.2 of 0.3 owed.
        QCOMPARE(article_value(kA, status_column).toString(), status_after);
        QCOMPARE(article_value(kC, status_column).toString(), status_after);
        VERIFY_LEDGER();
    }

    // A proposal reserves nothing. Booking must cope with lines whose numbers were built on an
    // entry number that has been taken since.
    void taken_entry_number_gives_next()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        const QString proposed = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), proposed, {kA}, MoneyKind::Receipt);
        // Another client books first with the same proposal.
        QVERIFY(exec(QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号]) VALUES (?)"), {proposed}));
        const BookingResult r = book_ledger_entry(db(), entry_with(100, 0), lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.entry_number, month_stem() + QStringLiteral("00002"));
        // The details are renumbered along with the entry. Keeping the numbers from the grid would
        // attach this detail to the other client's entry 00001.
        QCOMPARE(r.detail_numbers, QStringList{r.entry_number + QStringLiteral("MX001")});
    }

    // Covers the step past 99, both for numbers made in the grid and for the next number read back
    // from the stored details.
    void hundred_and_one_details()
    {
        QStringList numbers;
        for (int i = 1; i <= 101; ++i) {
            // Padding to three digits gives 101 distinct manuscripts, from 001 to 101, each owing
            // 1, which is why the entry is booked with 101.
            numbers << QStringLiteral("WG20240399%1").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(add_article(numbers.last(), {{QStringLiteral("应收款合计"), 1}}));
        }
        const QString e = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), e, numbers, MoneyKind::Receipt);
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines.at(99).number, e + QStringLiteral("MX100"));
        QCOMPARE(lines.at(100).number, e + QStringLiteral("MX101"));
        const BookingResult r = book_ledger_entry(db(), entry_with(101, 0), lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The set drops duplicates, so its size of 101 proves that no two details were stored
        // under one number.
        QCOMPARE(QSet<QString>(r.detail_numbers.begin(), r.detail_numbers.end()).size(), 101);
        QCOMPARE(propose_detail_number(db(), e).key, e + QStringLiteral("MX102"));
    }

    void expense_entry_without_details()
    {
        const BookingResult r = book_ledger_entry(db(), entry_with(0, 100), {});
        QVERIFY(r.ok);
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        // The map names the entries whose amount is expected to exceed their details, and by how
        // much. Here the whole 100 has no detail; without the map, entry and details have to
        // agree.
        VERIFY_LEDGER({{r.entry_number, 100}});
    }

    // A manuscript is booked once per entry: picked twice, or picked while
    // already in the grid, it is not added again.
    void manuscript_booked_once()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 40}}));
        QStringList skipped;
        // The first list is the new picks and the second what the grid already holds. A is kept
        // once and its repeat skipped, C is skipped because it is in the grid. The function works
        // on the numbers alone, so C need not exist in the database.
        QCOMPARE(fresh_articles({kA, kB, kA, kC}, {kC}, &skipped), QStringList({kA, kB}));
        // Skipped numbers are listed in the order they were met, and the repeated A appears
        // although its first pick was accepted.
        QCOMPARE(skipped, QStringList({kA, kC}));
        QVERIFY(skipped_articles_notice(skipped).contains(kC));
        const QString e = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), e, {kA, kA, kB}, MoneyKind::Receipt);
        // registration_lines drops repeats by itself too, so a caller that passes A twice still
        // gets one line for it.
        QCOMPARE(lines.size(), 2);
        const BookingResult r = book_ledger_entry(db(), entry_with(total(lines), 0), lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Received exactly what was owed: no hidden overpayment.
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 100.0);
        QCOMPARE(article_value(kA, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        VERIFY_LEDGER();
    }

    // Booking reports each row as it is written, then as it is settled.
    void booking_reports_progress()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 40}}));
        const QString e = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), e, {kA, kB}, MoneyKind::Receipt);
        QStringList steps;
        // The callback gets the phase and a row number that starts at 1. It runs before the
        // booking returns, so capturing the local list by reference is sound.
        const BookingResult r = book_ledger_entry(db(), entry_with(140, 0), lines, [&](bool settling, int row) {
            steps << (settling ? QStringLiteral("清算") : QStringLiteral("保存")) + QString::number(row);
        });
        QVERIFY(r.ok);
        // All rows are saved before the first one is settled; settling each row right after saving
        // it would give a different order.
        QCOMPARE(steps, QStringList({QStringLiteral("保存1"), QStringLiteral("保存2"), QStringLiteral("清算1"),
                                     QStringLiteral("清算2")}));
    }

    // A write that fails half-way leaves neither the entry, nor a detail,
    // nor a recomputed manuscript behind.
    void failed_booking_rolls_back_data()
    {
        QTest::addColumn<QString>("trigger");
        // By the time this fires, the entry and the detail for A have already been written inside
        // the transaction.
        QTest::newRow("second detail refused")
            << QStringLiteral("CREATE TRIGGER [fail_trigger] BEFORE INSERT ON [文稿财务明细表] "
                              "WHEN NEW.[文章编号] = 'WG2024030002' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // This one fires later: both details are in and A has been settled first, so its new paid
        // amount and status have to be undone as well.
        QTest::newRow("recomputation refused")
            << QStringLiteral("CREATE TRIGGER [fail_trigger] BEFORE UPDATE ON [文章信息表] "
                              "WHEN NEW.[文章编号] = 'WG2024030002' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    void failed_booking_rolls_back()
    {
        QFETCH(QString, trigger);
        // A gets a status up front so that the check after the failure can tell an untouched value
        // from a recomputed one.
        QVERIFY(add_article(
            kA, {{QStringLiteral("应收款合计"), 100}, {QStringLiteral("财务收入状态"), QStringLiteral("待收款")}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        // Added after the manuscripts are in place, so that setting them up cannot set it off.
        QVERIFY(exec(trigger));
        const QString e = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), e, {kA, kB}, MoneyKind::Receipt);
        const BookingResult r = book_ledger_entry(db(), entry_with(150, 0), lines);
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        QCOMPARE(article_value(kA, QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
        // The connection is usable afterwards.
        QVERIFY(exec(QStringLiteral("DROP TRIGGER [fail_trigger]")));
        // The same lines can be booked again because the rollback released the entry and detail
        // numbers they carry.
        QVERIFY(book_ledger_entry(db(), entry_with(150, 0), lines).ok);
        QCOMPARE(article_value(kA, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
    }

    void entry_editor_update_adds_only_new_lines()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 300}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 200}}));
        const QString e = propose_ledger_entry_number(db()).key;
        // Books 500 with a single detail of 300, which leaves room for the 200 that is added later
        // in the editor.
        BookingResult r =
            book_ledger_entry(db(), entry_with(0, 500), *registration_lines(db(), e, {kA}, MoneyKind::PageFee));
        QVERIFY(r.ok);
        const QList<DetailLine> stored = *load_entry_lines(db(), e, false);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).amount, 300.0);
        // Numbering continues from the last stored detail, so the new line becomes MX002 and does
        // not collide with MX001.
        const QList<DetailLine> added = *picked_lines(db(), e, stored.last().number, {kB}, MoneyKind::PageFee, false);
        QCOMPARE(added.at(0).number, e + QStringLiteral("MX002"));
        LedgerEntry changed = entry_with(0, 500);
        // An update finds its entry by this number, which entry_with does not supply.
        changed.number = e;
        changed.summary = QStringLiteral("改过");
        // Only the new lines are handed over. The stored detail is neither passed nor removed, so
        // two details exist afterwards, and B is settled by the update just as a booking would do
        // it.
        r = update_ledger_entry(db(), changed, added);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
        QCOMPARE(load_entry(db(), e)->summary, QStringLiteral("改过"));
        QCOMPARE(article_value(kB, QStringLiteral("实交版面费")).toDouble(), 200.0);
        // A second save without new lines writes no detail again.
        QVERIFY(update_ledger_entry(db(), changed, {}).ok);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 2);
    }

    // The first argument selects the income side. The editor is more lenient than registration:
    // income of 100 with details of 60 only asks, where a new registration would refuse the
    // difference. Details above the entry, such as 160, are still refused.
    void entry_editor_checks()
    {
        QCOMPARE(check_entry_editor_save(true, 0, QStringLiteral("x"), QStringLiteral("y"), 0).message,
                 QStringLiteral("收入金额应当大于0！单位为【元】"));
        QCOMPARE(check_entry_editor_save(false, 100, QStringLiteral("x"), QStringLiteral("y"), 0).outcome,
                 SaveCheck::Ask);
        QCOMPARE(check_entry_editor_save(true, 100, QStringLiteral("x"), QStringLiteral("y"), 60).outcome,
                 SaveCheck::Ask);
        QCOMPARE(check_entry_editor_save(true, 100, QStringLiteral("x"), QStringLiteral("y"), 160).message,
                 QStringLiteral("明细合计值不能大于总账收入金额，请核对！"));
        QCOMPARE(check_entry_editor_save(true, 100, QString(), QStringLiteral("y"), 100).message,
                 QStringLiteral("请填写财务责任人和对方联系人！"));
    }

    void detail_add_rewrites_entry_and_settles()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 200}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 50}}));
        const QString e = propose_ledger_entry_number(db()).key;
        QList<DetailLine> lines = *registration_lines(db(), e, {kA}, MoneyKind::Receipt);
        // Lowering the line to 60 under an entry of 100 leaves a rest of 40 without a detail.
        lines[0].amount = 60;
        // Booking itself does not insist on equal sums; that rule sits in check_registration_save,
        // which is not called here.
        QVERIFY(book_ledger_entry(db(), entry_with(100, 0), lines).ok);
        QCOMPARE(propose_detail_number(db(), e).key, e + QStringLiteral("MX002"));

        DetailEdit edit;
        edit.entry_number = e;
        edit.detail_number = propose_detail_number(db(), e).key;
        edit.article = kB;
        edit.reason = QStringLiteral("代写代发费");
        edit.income = 50;
        // The sums are read before the new detail is saved, because the coupling adds the typed
        // amount on top of what is stored.
        const DetailSums sums = *entry_detail_sums(db(), e);
        QCOMPARE(sums.income, 60.0);
        // The confirmed rest of 40 stays while the details fit: 60 + 30.
        QCOMPARE(coupled_entry_amount(100, sums.income, 30, 0), 100.0);
        // They outgrow the entry: 60 stored + 50 typed.
        edit.entry_income = coupled_entry_amount(100, sums.income, edit.income, 0);
        // The stored 60 plus the typed 50 exceed 100, so the amount rises to the new sum. The last
        // argument of the coupling is the amount being replaced, which is 0 for an added detail.
        QCOMPARE(edit.entry_income, 110.0);
        QCOMPARE(check_detail_save(edit, sums).outcome, SaveCheck::Ok);
        const DetailSaveResult r = save_ledger_detail(db(), edit);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.detail_number, e + QStringLiteral("MX002"));
        // Saving the detail also writes the entry amount carried in the edit, so the two cannot
        // drift apart.
        QCOMPARE(load_entry(db(), e)->income, 110.0);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 50.0);
        QCOMPARE(article_value(kB, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        VERIFY_LEDGER();
    }

    // When a booked entry amount follows its details: only a fully itemised
    // entry, or one its details outgrow; a confirmed rest stays.
    void entry_amount_follows_details_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("old_sum");
        QTest::addColumn<double>("new_sum");
        QTest::addColumn<double>("after");
        QTest::newRow("rest kept on add") << 1000.0 << 600.0 << 700.0 << 1000.0;
        QTest::newRow("rest kept on delete") << 1000.0 << 600.0 << 500.0 << 1000.0;
        QTest::newRow("itemised grows") << 600.0 << 600.0 << 700.0 << 700.0;
        // The one row that rests on the entry being itemised alone: 90 equals the old sum, so it
        // falls to 80. The growing rows would also come out right just because the new sum exceeds
        // the amount.
        QTest::newRow("itemised shrinks") << 90.0 << 90.0 << 80.0 << 80.0;
        QTest::newRow("outgrown") << 100.0 << 60.0 << 110.0 << 110.0;
        QTest::newRow("unchanged") << 1000.0 << 600.0 << 600.0 << 1000.0;
        QTest::newRow("sum in doubles") << 300.3 << 100.1 + 200.2 << 400.4 << 400.4;
    }
    void entry_amount_follows_details()
    {
        QFETCH(double, amount);
        QFETCH(double, old_sum);
        QFETCH(double, new_sum);
        // QTEST compares the result with the named column directly, so "after" needs no fetch of
        // its own.
        QTEST(entry_amount_after(amount, old_sum, new_sum), "after");
    }

    void detail_checks_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<double>("income");
        QTest::addColumn<double>("expense");
        QTest::addColumn<QString>("article");
        QTest::addColumn<double>("entry_expense");
        QTest::addColumn<QString>("message");
        QTest::newRow("no amount") << false << 0.0 << 0.0 << kA << 100.0 << detail_texts::kNoAmount;
        QTest::newRow("both") << false << 1.0 << 1.0 << kA << 100.0 << detail_texts::kBoth;
        QTest::newRow("no article") << false << 0.0 << 5.0 << QString() << 100.0 << detail_texts::kNoArticle;
        // The test body sets 60 as already stored, so 60 + 50 = 110 goes over the entry's 100.
        QTest::newRow("over the entry") << false << 0.0 << 50.0 << kA << 100.0 << detail_texts::kExpenseOver;
        // 60 + 40 gives exactly 100, so the limit itself is allowed. An empty message stands for a
        // detail that may be saved.
        QTest::newRow("fits") << false << 0.0 << 40.0 << kA << 100.0 << QString();
        QTest::newRow("modify has no sum check") << true << 0.0 << 50.0 << kA << 100.0 << QString();
    }
    void detail_checks()
    {
        QFETCH(bool, modify);
        QFETCH(double, income);
        QFETCH(double, expense);
        QFETCH(QString, article);
        QFETCH(double, entry_expense);
        QFETCH(QString, message);
        DetailEdit e;
        e.modify = modify;
        e.income = income;
        e.expense = expense;
        e.article = article;
        e.reason = QStringLiteral("版面费");
        e.entry_expense = entry_expense;
        DetailSums stored;
        stored.expense = 60;
        QCOMPARE(check_detail_save(e, stored).message, message);
    }

    void detail_modify_moves_and_settles_both()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应交版面费"), 90}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应交版面费"), 90}}));
        const QString e = propose_ledger_entry_number(db()).key;
        QList<DetailLine> lines = *registration_lines(db(), e, {kA}, MoneyKind::PageFee);
        // A gets two details, 30 and 60, which together fill the entry of 90. Moving just one of
        // them later shows whether A keeps the other.
        lines[0].amount = 30;
        add_second_line(lines, 0, e, 60);
        QVERIFY(book_ledger_entry(db(), entry_with(0, 90), lines).ok);
        QCOMPARE(article_value(kA, QStringLiteral("实交版面费")).toDouble(), 90.0);

        // The stored detail of 30 becomes 20 for manuscript B: entry 90 - 30 + 20.
        DetailEdit edit;
        edit.modify = true;
        edit.entry_number = e;
        edit.detail_number = e + QStringLiteral("MX001");
        edit.article = kB;
        edit.reason = QStringLiteral("版面费");
        edit.expense = 20;
        // Fully itemised, so the entry follows (after the user's word).
        edit.entry_expense = coupled_entry_amount(90, entry_detail_sums(db(), e)->expense, 20, 30);
        QCOMPARE(edit.entry_expense, 80.0);
        const DetailSaveResult r = save_ledger_detail(db(), edit);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(load_entry(db(), e)->expense, 80.0);
        // The edit names only B, so the save has to settle the manuscript the detail belonged to
        // before as well: 90 - 30 leaves 60. Otherwise A would go on showing money that now counts
        // for B.
        QCOMPARE(article_value(kA, QStringLiteral("实交版面费")).toDouble(), 60.0);
        QCOMPARE(article_value(kB, QStringLiteral("实交版面费")).toDouble(), 20.0);
        VERIFY_LEDGER();

        // A detail deleted meanwhile is not silently recreated.
        QVERIFY(exec(QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [明细编号] = ?"), {edit.detail_number}));
        // The edit is sent again unchanged, still marked as a modification, but its detail number
        // no longer matches a row.
        const DetailSaveResult gone = save_ledger_detail(db(), edit);
        QVERIFY(!gone.ok);
        QCOMPARE(gone.message, detail_texts::kDetailGone);
    }

    void delete_detail_keeps_entry_amount()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 100}}));
        const QString e = propose_ledger_entry_number(db()).key;
        QVERIFY(
            book_ledger_entry(db(), entry_with(200, 0), *registration_lines(db(), e, {kA, kB}, MoneyKind::Receipt)).ok);
        // This call takes only the detail number and never touches the entry amount; lowering that
        // is the job of the planned delete.
        const LedgerDeletion deleted = delete_ledger_detail(db(), e + QStringLiteral("MX002"));
        QVERIFY2(deleted.ok, qPrintable(deleted.message));
        // The result names the manuscript that lost the detail, and the next checks show that it
        // has been settled back to nothing received.
        QCOMPARE(deleted.articles, QStringList{kB});
        QCOMPARE(load_entry(db(), e)->income, 200.0);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);
        QCOMPARE(article_value(kB, QStringLiteral("财务收入状态")).toString(), QStringLiteral("待收款"));
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 100.0);
        // The rest of 100 is what the user confirmed by deleting without
        // changing the amount.
        VERIFY_LEDGER({{e, 100}});
    }

    // The delete the editors and the desk ask about: it names the detail and
    // its entry, and a fully itemised entry's amount goes down with it, in
    // the same transaction.
    void planned_detail_delete()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100.1}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 200.2}}));
        const QString e = propose_ledger_entry_number(db()).key;
        const QList<DetailLine> lines = *registration_lines(db(), e, {kA, kB}, MoneyKind::Receipt);
        QVERIFY(book_ledger_entry(db(), entry_with(total(lines), 0), lines).ok);
        VERIFY_LEDGER();
        // The plan works out the questions and the possible new amount in advance; nothing is
        // deleted until it is run with a choice.
        DetailDeletePlan p = plan_detail_delete(db(), e + QStringLiteral("MX002"));
        QVERIFY2(p.ok, qPrintable(p.message));
        QVERIFY(p.income_side);
        QVERIFY(p.new_amount);
        // 300.3 less the deleted 200.2. The value is optional, so its presence has to be checked
        // before it is read.
        QCOMPARE(*p.new_amount, 100.1);
        QVERIFY(p.follows_by_default);
        // Another detail remains after this delete, so there is no reason to offer deleting the
        // entry too.
        QVERIFY(p.entry_question.isEmpty());
        QVERIFY(p.question.contains(e + QStringLiteral("MX002")));
        // The amount is asked about apart from the delete.
        QVERIFY(!p.question.contains(QStringLiteral("将由")));
        // Amounts as typed, not as the doubles' binary tails.
        QVERIFY2(p.amount_question.contains(QStringLiteral("总账收入金额将由【300.3】元改为【100.1】元")),
                 qPrintable(p.amount_question));
        QVERIFY(run_detail_delete(db(), p, DetailDeleteChoice::AmountFollows).ok);
        QCOMPARE(load_entry(db(), e)->income, 100.1);
        VERIFY_LEDGER();

        // With a confirmed rest the amount stays unless the user lowers it.
        QVERIFY(exec(QStringLiteral("UPDATE [财务总账收支表] SET [收入] = 500 WHERE [总账编号] = ?"), {e}));
        // A fresh plan is needed because the entry amount has changed since the first one and the
        // other detail is gone.
        p = plan_detail_delete(db(), e + QStringLiteral("MX001"));
        QVERIFY(p.ok);
        QVERIFY(!p.follows_by_default);
        // This is the last detail, yet a lower amount is still offered: 500 - 100.1 leaves 399.9,
        // so the entry would keep a nonzero side.
        QVERIFY(p.new_amount);
        QVERIFY2(p.amount_question.contains(QStringLiteral("由【500】元改为【399.9】元")),
                 qPrintable(p.amount_question));
        QVERIFY(run_detail_delete(db(), p, DetailDeleteChoice::AmountStays).ok);
        QCOMPARE(load_entry(db(), e)->income, 500.0);
        // No detail is left, so the whole 500 is the expected difference and not just the 399.9
        // that was open before.
        VERIFY_LEDGER({{e, 500}});
        QVERIFY(!plan_detail_delete(db(), e + QStringLiteral("MX001")).ok);
    }

    // The last detail of a fully itemised entry: following would leave an
    // entry with neither side, so the amount never follows; the entry is
    // offered for deletion instead.
    void last_detail_never_leaves_an_empty_entry_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("entry_kept");
        QTest::newRow("amount stays") << int(DetailDeleteChoice::AmountStays) << true;
        QTest::newRow("entry deleted too") << int(DetailDeleteChoice::DeleteEntry) << false;
        QTest::newRow("follow refused") << int(DetailDeleteChoice::AmountFollows) << true;
    }
    void last_detail_never_leaves_an_empty_entry()
    {
        QFETCH(int, choice);
        QFETCH(bool, entry_kept);
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        const QString e = propose_ledger_entry_number(db()).key;
        QVERIFY(book_ledger_entry(db(), entry_with(100, 0), *registration_lines(db(), e, {kA}, MoneyKind::Receipt)).ok);
        const DetailDeletePlan p = plan_detail_delete(db(), e + QStringLiteral("MX001"));
        QVERIFY2(p.ok, qPrintable(p.message));
        // 100 - 100 would be 0, so no new amount is offered and the question about it stays empty.
        QVERIFY(!p.new_amount);
        QVERIFY(p.amount_question.isEmpty());
        QCOMPARE(p.entry_question, ledger_texts::last_detail_question(e, true, 100));
        const LedgerDeletion r = run_detail_delete(db(), p, DetailDeleteChoice(choice));
        const bool follow = DetailDeleteChoice(choice) == DetailDeleteChoice::AmountFollows;
        QCOMPARE(r.ok, !follow);
        // The refused choice must leave the detail in place; the other two remove it.
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), follow ? 1 : 0);
        QCOMPARE(load_entry(db(), e).has_value(), entry_kept);
        if (entry_kept)
            QCOMPARE(load_entry(db(), e)->income, 100.0);
        // A difference of 100 is expected only where the entry stays without its detail. After the
        // refusal the detail still covers the entry, and after the full delete there is no entry
        // to compare.
        VERIFY_LEDGER(follow || !entry_kept ? QHash<QString, double>{} : QHash<QString, double>{{e, 100}});
    }

    void delete_entry_with_details()
    {
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 100}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 100}}));
        const QString e = propose_ledger_entry_number(db()).key;
        QList<DetailLine> lines = *registration_lines(db(), e, {kA, kB}, MoneyKind::Receipt);
        // A ends up with 40 and 60 around B's 100, which adds up to the 200 booked.
        lines[0].amount = 40;
        add_second_line(lines, 0, e, 60);
        QVERIFY(book_ledger_entry(db(), entry_with(200, 0), lines).ok);
        // A second entry stays untouched.
        const QString other = propose_ledger_entry_number(db()).key;
        // A is already paid in full by the first entry but still yields a line, whose amount is
        // then set to 10 by hand.
        QList<DetailLine> more = *registration_lines(db(), other, {kA}, MoneyKind::Receipt);
        more[0].amount = 10;
        QVERIFY(book_ledger_entry(db(), entry_with(10, 0), more).ok);

        const LedgerDeletion deleted = delete_ledger_entry(db(), e);
        QVERIFY2(deleted.ok, qPrintable(deleted.message));
        // There is one item per deleted detail in detail order, so A appears twice; callers must
        // not take this as a list of distinct manuscripts.
        QCOMPARE(deleted.articles, QStringList({kA, kB, kA}));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
        // The first entry's 40 and 60 are gone, and what remains is the 10 booked under the second
        // entry.
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 10.0);
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 0.0);
        VERIFY_LEDGER();
    }

    void counterparty_recall_and_cache()
    {
        LedgerEntry e = entry_with(0, 5);
        e.counterparty_account = QStringLiteral("旧账户");
        QVERIFY(book_ledger_entry(db(), e, {}).ok);
        e.counterparty_account = QStringLiteral("新账户");
        QVERIFY(book_ledger_entry(db(), e, {}).ok);
        // Both entries carry the same date and time, so that cannot decide between them; the one
        // booked later wins.
        QCOMPARE(recall_counterparty_account(db(), QStringLiteral("李四")), QStringLiteral("新账户"));
        // The quote is treated as part of a name and not as SQL, so no counterparty matches and
        // the result is empty.
        QCOMPARE(recall_counterparty_account(db(), QStringLiteral("' OR 1=1 --")), QString());

        // The cache lives in the application state, not in the database, so it is emptied here to
        // make the next call fill it from the stored entries.
        app_state().counterparty_account_cache.clear();
        // The most recently booked account comes first.
        QCOMPARE(counterparty_accounts(db()), QStringList({QStringLiteral("新账户"), QStringLiteral("旧账户")}));
        remember_counterparty_account(QStringLiteral("新")); // contained in an entry: not added
        remember_counterparty_account(QStringLiteral("第三"));
        // Two accounts came from the entries and one was added.
        QCOMPARE(app_state().counterparty_account_cache.size(), 3);
        // The column name is screened before it gets into a query, and a name that fails gives an
        // empty list instead of running the text.
        QVERIFY(entry_column_values(db(), QStringLiteral("[摘要]; DROP TABLE x")).isEmpty());
    }
};

// Starts the tests with a QCoreApplication, so they run without a display. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
