// Ledger deletes and the recomputation while a second connection (another
// client) books, deletes manuscripts or adds details to the same rows.

#include "finance/ledger.h"
#include "finance/ledger_desk_window.h"
#include "tests/common/ui_driver.h"
#include "tests/finance/finance_fixture.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QtTest>

using namespace manudesk;
using namespace finance_fixture;
using namespace ui_driver;

namespace {

const QString kOther = QStringLiteral("ledger_other_client");
const QString kA = QStringLiteral("WG2024030001");
const QString kB = QStringLiteral("WG2024030002");
const QString kC = QStringLiteral("WG2024030003");
const QString kGone = QStringLiteral("WG2024030009");

QSqlDatabase other()
{
    return QSqlDatabase::database(kOther);
}

// An income entry booking the open receipts of `articles`, fully itemised.
QString book(const QSqlDatabase &on, const QStringList &articles)
{
    const QString e = propose_ledger_entry_number(on).key;
    const QList<DetailLine> lines = *registration_lines(on, e, articles, MoneyKind::Receipt);
    LedgerEntry entry;
    entry.responsible = QStringLiteral("admin【admin】");
    entry.counterparty = QStringLiteral("李四");
    for (const DetailLine &l : lines)
        entry.income += l.amount;
    entry.occurred = QDateTime::currentDateTime();
    const BookingResult r = book_ledger_entry(on, entry, lines);
    return r.ok ? r.entry_number : QString();
}

// The other client adds a detail for C of 200 to the entry through the
// detail editor's save: the entry amount follows it.
bool other_adds_c(const QString &entry)
{
    const auto e = load_entry(other(), entry);
    if (!e.has_value())
        return false;
    DetailEdit edit;
    edit.entry_number = entry;
    edit.detail_number = propose_detail_number(other(), entry).key;
    edit.article = kC;
    edit.reason = QStringLiteral("代写代发费");
    edit.income = 200;
    edit.entry_income = e->income + 200;
    const DetailSaveResult r = save_ledger_detail(other(), edit);
    if (!r.ok)
        qWarning() << r.message;
    return r.ok;
}

double received(const QString &article)
{
    return article_value(article, QStringLiteral("实收款合计")).toDouble();
}

} // namespace

class TestLedgerShared : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
        ConnectionParams p;
        p.sqlite_path = dir_.filePath(QStringLiteral("finance.db"));
        QString error;
        QVERIFY2(open_connection(kOther, p, &error), qPrintable(error));
        Dialogs::set_test_mode(true);
    }
    void init()
    {
        QVERIFY(clear());
        sign_in_admin();
        Dialogs::clear_shown();
        Dialogs::on_shown = nullptr;
        QVERIFY(add_article(kA, {{QStringLiteral("应收款合计"), 500}}));
        QVERIFY(add_article(kB, {{QStringLiteral("应收款合计"), 800}}));
        QVERIFY(add_article(kC, {{QStringLiteral("应收款合计"), 200}}));
    }
    void cleanup() { Dialogs::on_shown = nullptr; }

    // The question was made from the entry as it was; another client's
    // detail added after it makes the delete refuse with the stored figures
    // and leaves its booking whole. Asked again, the delete goes through and
    // the entry still equals its details.
    void delete_beside_a_booking_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("detail, the entry amount follows") << 0;
        QTest::newRow("detail, the entry amount stays") << 1;
        QTest::newRow("last detail with its entry") << 2;
        QTest::newRow("entry with its details") << 3;
    }
    void delete_beside_a_booking()
    {
        QFETCH(int, which);
        const QString entry = which == 2 ? book(db(), {kA}) : book(db(), {kA, kB});
        QVERIFY(!entry.isEmpty());
        const double before = load_entry(db(), entry)->income;
        const QString detail = entry + QStringLiteral("MX001");
        LedgerDeletion r;
        if (which == 3) {
            const EntryDeletePlan plan = plan_entry_delete(db(), entry);
            QVERIFY2(plan.ok, qPrintable(plan.message));
            QVERIFY(plan.question.contains(QStringLiteral("收入%1元").arg(money_text(before))));
            QVERIFY(other_adds_c(entry));
            r = delete_ledger_entry(db(), entry, &plan.seen);
        } else {
            const DetailDeletePlan plan = plan_detail_delete(db(), detail);
            QVERIFY2(plan.ok, qPrintable(plan.message));
            QCOMPARE(plan.entry_question.isEmpty(), which != 2);
            QVERIFY(other_adds_c(entry));
            const DetailDeleteChoice choice[] = {DetailDeleteChoice::AmountFollows, DetailDeleteChoice::AmountStays,
                                                 DetailDeleteChoice::DeleteEntry};
            r = run_detail_delete(db(), plan, choice[which]);
        }
        QVERIFY(!r.ok);
        QVERIFY(r.is_refused());
        QVERIFY2(r.message.contains(QStringLiteral("已在别处修改")), qPrintable(r.message));
        // The stored figures, not the ones the question showed.
        QVERIFY2(r.message.contains(QStringLiteral("收入%1元").arg(money_text(before + 200))), qPrintable(r.message));
        QCOMPARE(received(kC), 200.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), which == 2 ? 2 : 3);
        QCOMPARE(load_entry(db(), entry)->income, before + 200);
        VERIFY_LEDGER();

        // Asked again on what is stored now: C's detail and booking stay.
        const DetailDeletePlan again = plan_detail_delete(db(), detail);
        QVERIFY(again.ok);
        QVERIFY(run_detail_delete(db(), again, DetailDeleteChoice::AmountFollows).ok);
        QCOMPARE(received(kA), 0.0);
        QCOMPARE(received(kC), 200.0);
        QCOMPARE(load_entry(db(), entry)->income, before + 200 - 500);
        VERIFY_LEDGER();
    }

    // The same through the desk: the other client books while the delete
    // question is up.
    void desk_delete_while_the_question_is_up()
    {
        const QString entry = book(db(), {kA, kB});
        LedgerDesk desk;
        QVERIFY(desk.ready());
        desk.detail_grid()->setCurrentIndex(desk.detail_model()->index(0, 0));
        QCOMPARE(desk.current_detail_number(), entry + QStringLiteral("MX001"));
        bool booked = false;
        Dialogs::on_shown = [&](const Dialogs::Shown &s) {
            if (!booked && s.text.contains(QStringLiteral("确定要删除当前选中的数据么")))
                booked = other_adds_c(entry);
        };
        Dialogs::queue_answer(true);
        Dialogs::queue_answer(true);
        click(&desk, QStringLiteral("按钮_删除明细账"));
        QVERIFY(booked);
        const QStringList shown = Dialogs::shown_texts();
        QVERIFY2(shown.last().startsWith(QStringLiteral("执行删除失败！")), qPrintable(shown.last()));
        QVERIFY(shown.last().contains(QStringLiteral("总账收入1500元")));
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 3);
        QCOMPARE(received(kA), 500.0);
        QCOMPARE(received(kC), 200.0);
        // The desk shows what is stored now.
        QCOMPARE(desk.detail_model()->data_row_count(), 3);
        VERIFY_LEDGER();
    }

    // Rows naming a manuscript that another client deleted (or that older
    // data left behind) can be deleted; the recomputation skips it and says so.
    void delete_naming_a_missing_manuscript_data()
    {
        QTest::addColumn<bool>("whole_entry");
        QTest::newRow("detail") << false;
        QTest::newRow("entry") << true;
    }
    void delete_naming_a_missing_manuscript()
    {
        QFETCH(bool, whole_entry);
        QVERIFY(add_article(kGone, {{QStringLiteral("应收款合计"), 300}}));
        const QString entry = book(db(), {kA, kGone});
        QVERIFY(!entry.isEmpty());
        QVERIFY(exec_sql(other(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kGone}));
        LedgerDeletion r;
        if (whole_entry) {
            const EntryDeletePlan plan = plan_entry_delete(db(), entry);
            r = delete_ledger_entry(db(), entry, &plan.seen);
        } else {
            const DetailDeletePlan plan = plan_detail_delete(db(), entry + QStringLiteral("MX002"));
            QVERIFY(plan.ok);
            r = run_detail_delete(db(), plan, DetailDeleteChoice::AmountFollows);
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.missing, QStringList{kGone});
        QVERIFY(r.message.contains(kGone));
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[文章编号] = ?"), {kGone}), 0);
        QCOMPARE(received(kA), whole_entry ? 0.0 : 500.0);
        if (!whole_entry)
            QCOMPARE(load_entry(db(), entry)->income, 500.0);
        VERIFY_LEDGER();
    }

    // 财务清算 over a selection in which another client deleted one
    // manuscript: the others are recomputed, the missing one is named.
    void settle_with_a_deleted_manuscript()
    {
        QVERIFY(add_article(kGone, {{QStringLiteral("应收款合计"), 300}}));
        QVERIFY(!book(db(), {kA, kGone, kB}).isEmpty());
        // Stale totals the recomputation puts right.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [实收款合计] = 1, [财务收入状态] = '待收款'")));
        QVERIFY(exec_sql(other(), QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kGone}));
        const SettleButtonResult r = settle_button_action(db(), {kA, kGone, kB});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(int(r.outcome), int(ButtonOutcome::Done));
        QCOMPARE(r.missing, QStringList{kGone});
        QCOMPARE(r.settled, 2);
        QVERIFY(r.message.startsWith(money_texts::kSettleDone));
        QVERIFY(r.message.contains(kGone));
        QCOMPARE(received(kA), 500.0);
        QCOMPARE(received(kB), 800.0);
        QCOMPARE(article_value(kB, QStringLiteral("财务收入状态")).toString(), QStringLiteral("已清账"));
        // A booking for the deleted manuscript is still refused.
        QVERIFY(!settle_article_money(db(), kGone));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [实收款合计] = 0 WHERE [文章编号] = ?"), {kC}));
        VERIFY_LEDGER();
    }

    // 添加修改明细账 open on A's detail: the user changes its reason while
    // the other client changes the entry amount, replaces the entry under
    // its number, or moves the detail to another manuscript. Each refuses
    // naming what is stored (masked for a user who may not see receipts)
    // and writes nothing; with nothing changed elsewhere the save goes through.
    void detail_save_beside_another_client_data()
    {
        QTest::addColumn<int>("elsewhere");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("unsaid");
        QTest::newRow("nothing") << 0 << false << QString() << QString();
        QTest::newRow("entry amount") << 1 << false << QStringLiteral("【收入】现为：1400") << QString();
        QTest::newRow("entry amount, masked")
            << 1 << true << QStringLiteral("【收入】现为：") + kMaskedText << QStringLiteral("1400");
        QTest::newRow("entry replaced") << 2 << false << QStringLiteral("该总账记录已不存在，无法保存！") << QString();
        // The manuscript and the reason merge: no figure the window shows was computed from them.
        QTest::newRow("detail moved: merged") << 3 << false << QString() << QString();
    }
    void detail_save_beside_another_client()
    {
        QFETCH(int, elsewhere);
        QFETCH(bool, masked);
        QFETCH(QString, said);
        QFETCH(QString, unsaid);
        const QString entry = book(db(), {kA, kB});
        QVERIFY(!entry.isEmpty());
        const QString detail = entry + QStringLiteral("MX001");
        if (masked)
            sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {QStringLiteral("财务管理")},
                       QStringLiteral("[实收款合计]"));
        const StoredDetail stored = *load_detail(db(), detail);
        // What the window read, and the user's new reason.
        const DetailEdit edit{.modify = true,
                              .entry_number = entry,
                              .detail_number = detail,
                              .article = kA,
                              .reason = QStringLiteral("代写费"),
                              .income = stored.income,
                              .entry_income = 1300,
                              .read_entry = *load_entry(db(), entry),
                              .read_sums = *entry_detail_sums(db(), entry),
                              .read_detail = stored,
                              .read_article = *read_article_booked(db(), kA)};
        switch (elsewhere) {
        case 1:
            QVERIFY(exec_sql(other(), QStringLiteral("UPDATE [财务总账收支表] SET [收入] = 1400")));
            break;
        case 2:
            QVERIFY(exec_sql(other(), QStringLiteral("DELETE FROM [财务总账收支表]")));
            QVERIFY(exec_sql(
                other(), QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[收入]) VALUES (?, 1300)"), {entry}));
            break;
        case 3:
            QVERIFY(exec_sql(other(), QStringLiteral("UPDATE [文稿财务明细表] SET [文章编号] = ? WHERE [明细编号] = ?"),
                             {kC, detail}));
            break;
        }
        const DetailSaveResult r = save_ledger_detail(db(), edit);
        const QString reason = load_detail(db(), detail)->reason;
        if (said.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(reason, QStringLiteral("代写费"));
            QCOMPARE(load_detail(db(), detail)->article, elsewhere == 3 ? kC : kA);
            VERIFY_LEDGER();
            return;
        }
        QVERIFY(!r.ok);
        QVERIFY(r.is_refused());
        QVERIFY2(r.message.contains(said), qPrintable(r.message));
        if (!unsaid.isEmpty())
            QVERIFY2(!r.message.contains(unsaid), qPrintable(r.message));
        QCOMPARE(reason, stored.reason);
        QCOMPARE(load_entry(db(), entry)->income, elsewhere == 1 ? 1400.0 : 1300.0);
    }

    // A user who may not see a side sees its figures masked in every
    // question and refusal of a delete.
    void delete_texts_follow_the_masking()
    {
        const QString entry = book(db(), {kA, kB});
        sign_in_as(QStringLiteral("YG0001"), QStringLiteral("张三"), {QStringLiteral("财务管理")},
                   QStringLiteral("[实收款合计]"));
        const DetailDeletePlan plan = plan_detail_delete(db(), entry + QStringLiteral("MX001"));
        QVERIFY(plan.ok);
        QVERIFY2(!plan.question.contains(QStringLiteral("500")), qPrintable(plan.question));
        QVERIFY2(!plan.amount_question.contains(QStringLiteral("1300")), qPrintable(plan.amount_question));
        const EntryDeletePlan entry_plan = plan_entry_delete(db(), entry);
        QVERIFY2(!entry_plan.question.contains(QStringLiteral("1300")), qPrintable(entry_plan.question));
        QVERIFY(entry_plan.question.contains(kMaskedText));
        VERIFY_LEDGER();
    }
};

QTEST_MAIN(TestLedgerShared)
#include "test_ledger_shared.moc"
