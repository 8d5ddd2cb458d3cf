// The writer, staff, ledger entry and task editors driven through their real
// windows while another client (a second connection, or a process of its
// own) changes, deletes or renumbers the record they hold. Every save
// merges column by column: a change elsewhere to another column is kept, a
// change to the user's column refuses naming the stored value and offers
// 载入最新数据 (the next save goes through), and a record gone or replaced
// under its number is never written.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/staff_windows.h"
#include "engine/db.h"
#include "engine/secrets.h"
#include "engine/staff.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/ledger.h"
#include "stages/task_editor_window.h"
#include "stages/writers_window.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"
#include "tests/finance/finance_fixture.h"

#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace manudesk;
using namespace ui_driver;

namespace {

// Connection name shared by initTestCase, which opens the second client under it, and by the tests
// that fetch it with QSqlDatabase::database. Both sides must use this one constant, or the lookup
// finds no open connection.
const QString kOther = QStringLiteral("other");

// One editor kind: how its record is made, how the window opens on it, and
// two of its boxes with their columns.
struct EditorKind {
    // Table and column names are held bare. The tests pass them through quote_identifier when they
    // build SQL text, but hand them unquoted to test_db::value and test_db::count as the table
    // name.
    QString table;
    QString key_column;
    QString key;
    // Inserts the record under key and returns false when an insert fails. The number is fixed, so
    // the table must not already hold it; init() clears the tables before each run.
    std::function<bool()> seed;
    // Returns the window ready for typing into box_a. The caller owns it, and it must be called
    // after seed, since the window is opened on the seeded number.
    std::function<std::unique_ptr<QWidget>()> open;
    QString save_button;
    // The one box the tests type into, with the column its text is saved to. Its seeded value
    // differs from the texts the tests use, so a row holding such a text was written by a save.
    QString box_a, column_a; // the user's box
    QString box_b, column_b; // a column only the other client changes
    // Two statements parted by "; ", the mark elsewhere() splits on, with the values written in
    // and no placeholders. The new row leaves column_a unset, so the user's text can get there
    // only through a save from the old window.
    QString replace_sql;     // deletes the record and makes another under its number
};

// Empty when nothing was shown, because last() may not be called on an empty list. A check that a
// text is contained then fails with an empty message; a check that a text is absent passes.
QString last_message()
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

bool seed_sql(const QString &sql, const QVariantList &params = {})
{
    return test_db::exec(sql, params);
}

// The table of editor kinds, keyed by the same strings the _data functions put in their "kind"
// column. A key that is not here makes value() return a default EditorKind, whose empty seed
// throws std::bad_function_call when called, so a new kind needs its entry here first.
QHash<QString, EditorKind> kinds()
{
    QHash<QString, EditorKind> k;
    k.insert(QStringLiteral("writer"),
             EditorKind{QStringLiteral("写手信息表"), QStringLiteral("写手编号"), QStringLiteral("XS0001"),
                        [] {
                            return seed_sql(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名],[联系手机],"
                                                           "[联系QQ]) VALUES ('XS0001','李四','1','q')"));
                        },
                        [] { return std::make_unique<WriterEditor>(true, QStringLiteral("XS0001")); },
                        QStringLiteral("按钮_保存"), QStringLiteral("编辑框_联系手机"), QStringLiteral("联系手机"),
                        QStringLiteral("编辑框_联系QQ"), QStringLiteral("联系QQ"),
                        QStringLiteral("DELETE FROM [写手信息表]; INSERT INTO [写手信息表] ([写手编号],[写手姓名]) "
                                       "VALUES ('XS0001','王五')")});
    k.insert(QStringLiteral("staff"),
             EditorKind{QStringLiteral("员工信息表"), QStringLiteral("编号"), QStringLiteral("YG0001"),
                        [] {
                            return seed_sql(QStringLiteral("INSERT INTO [员工信息表] ([编号],[姓名],[手机号],[QQ号]) "
                                                           "VALUES ('YG0001','张三','1','q')"));
                        },
                        []() -> std::unique_ptr<QWidget> {
                            auto w =
                                std::make_unique<StaffEditorWindow>(StaffEditMode::Modify, QStringLiteral("YG0001"));
                            // The staff window needs this click before its boxes are used, even
                            // though it is opened with StaffEditMode::Modify. It is done here so
                            // that the tests can treat all kinds alike.
                            click(w.get(), QStringLiteral("按钮_修改"));
                            return w;
                        },
                        QStringLiteral("按钮_保存"), QStringLiteral("编辑框_手机号"), QStringLiteral("手机号"),
                        QStringLiteral("编辑框_QQ号"), QStringLiteral("QQ号"),
                        QStringLiteral("DELETE FROM [员工信息表] WHERE [编号] = 'YG0001'; INSERT INTO [员工信息表] "
                                       "([编号],[姓名]) VALUES ('YG0001','王五')")});
    k.insert(QStringLiteral("ledger entry"),
             EditorKind{QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), QStringLiteral("ZZ2026120001"),
                        [] {
                            // An income entry of 100 with no detail lines. The replacement in
                            // replace_sql keeps the same amounts but has another counterparty and
                            // date, so the two records differ although number and figures agree.
                            return seed_sql(
                                QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[账务责任人],[记账人],"
                                               "[对方联系人],[摘要],[收入],[支出],[发生时间]) VALUES ('ZZ2026120001',"
                                               "'admin【admin】','admin','付款人','s',100,0,'2026-12-01 09:00:00')"));
                        },
                        [] { return std::make_unique<EntryEditorWindow>(true, true, QStringLiteral("ZZ2026120001")); },
                        QStringLiteral("按钮_保存总账"), QStringLiteral("编辑框_摘要"), QStringLiteral("摘要"),
                        QStringLiteral("编辑框_对方联系人"), QStringLiteral("对方联系人"),
                        QStringLiteral("DELETE FROM [财务总账收支表]; INSERT INTO [财务总账收支表] ([总账编号],"
                                       "[账务责任人],[对方联系人],[收入],[支出],[发生时间]) VALUES ('ZZ2026120001',"
                                       "'admin【admin】','另一人',100,0,'2026-12-02 09:00:00')")});
    k.insert(QStringLiteral("task"),
             EditorKind{QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"),
                        QStringLiteral("XS0001-202612001"),
                        [] {
                            // The article and the writer go in before the task that names both.
                            // The && chain stops at the first insert that fails, and seed then
                            // reports false to the test.
                            return seed_sql(QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],"
                                                           "[处理情况],[合作类型]) VALUES ('WG2026120001','钱七',"
                                                           "'钱七的文章','在写稿件','代写')"))
                                && seed_sql(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES "
                                                           "('XS0001','李四')"))
                                && seed_sql(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],"
                                                           "[写手编号],[文章标题],[任务说明],[任务金额],[任务状态]) "
                                                           "VALUES ('XS0001-202612001','WG2026120001','XS0001',"
                                                           "'钱七的文章','d',300,'在写稿件')"));
                        },
                        [] {
                            // The task editor is opened for a writer as well as a task number. The
                            // replacement task keeps the number but belongs to XS0002 and another
                            // article, so it no longer fits what this window was opened on.
                            return std::make_unique<TaskEditor>(QStringLiteral("XS0001"), QStringLiteral("李四"),
                                                                QStringLiteral("XS0001-202612001"));
                        },
                        QStringLiteral("按钮_保存"), QStringLiteral("编辑框_任务说明"), QStringLiteral("任务说明"),
                        QStringLiteral("编辑框_文章标题"), QStringLiteral("文章标题"),
                        QStringLiteral("DELETE FROM [代写任务明细表]; INSERT INTO [代写任务明细表] ([任务编号],"
                                       "[文章编号],[写手编号],[文章标题],[任务金额]) VALUES ('XS0001-202612001',"
                                       "'WG2026120009','XS0002','另一篇',100)")});
    return k;
}

const QString kArticleA = QStringLiteral("WG2026120101");
const QString kArticleB = QStringLiteral("WG2026120102");

// Manuscripts A (owes 1000) and B (owes 2150), and an income entry booking
// A's receipt, fully itemised.
QString booked_entry(const QSqlDatabase &on)
{
    // Both manuscripts are stored here although only A is booked below; B has to exist for adds_b
    // later. An empty return stands for failure at any checked step, and callers test for it.
    for (const auto &[number, owed] : {qMakePair(kArticleA, 1000.0), qMakePair(kArticleB, 2150.0)})
        if (!finance_fixture::add_article(
                number, {{QStringLiteral("作者姓名"), QStringLiteral("钱七")}, {QStringLiteral("应收款合计"), owed}}))
            return {};
    const QString e = propose_ledger_entry_number(on).key;
    const QList<DetailLine> lines = *registration_lines(on, e, {kArticleA}, MoneyKind::Receipt);
    LedgerEntry entry;
    entry.responsible = QStringLiteral("admin【admin】");
    entry.counterparty = QStringLiteral("付款人");
    // Equal to what A owes, so the single line made from A covers the whole amount. Any later
    // detail has to raise the entry's income with it.
    entry.income = 1000;
    entry.occurred = QDateTime::currentDateTime();
    const BookingResult r = book_ledger_entry(on, entry, lines);
    // The number the booking reports is returned, not the proposed e, so callers open the entry
    // under the number it was really given.
    return r.ok ? r.entry_number : QString();
}

// B's receipt added to the entry through the detail save: the amount follows.
bool adds_b(const QSqlDatabase &on, const QString &entry)
{
    // The entry is read afresh through the given connection, because the new total is built on its
    // stored income. Passing the test's own connection or kOther decides which client makes the
    // change.
    const auto e = load_entry(on, entry);
    if (!e.has_value())
        return false;
    DetailEdit edit;
    edit.entry_number = entry;
    edit.detail_number = propose_detail_number(on, entry).key;
    edit.article = kArticleB;
    edit.reason = QStringLiteral("代写代发费");
    edit.income = 2150;
    // The detail save takes the entry's new total along with the line: 1000 from the booking plus
    // 2150 gives 3150, the figure the ledger tests compare with afterwards.
    edit.entry_income = e->income + 2150;
    const DetailSaveResult r = save_ledger_detail(on, edit);
    // The message goes to the test log, since the caller's QVERIFY only sees false and could not
    // tell why the save was turned down.
    if (!r.ok)
        qWarning() << r.message;
    return r.ok;
}

// Read from the table and not from a window, so it shows what was really saved. A missing entry or
// a NULL amount comes out as 0, which fails the comparisons with 3150.
double entry_income(const QString &entry)
{
    return test_db::value(QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), entry, QStringLiteral("收入"))
        .toDouble();
}

} // namespace

// Qt Test calls the private slots: initTestCase once, init before each test and each data row, and
// a slot ending in _data to supply the rows of the test it is named after. The database and
// sign-in last for the whole run, while records and shown messages start fresh for each row.
class TestMergeEditors : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Path of the database file, set once in initTestCase. elsewhere() hands it to the other
    // process, which has to open the same file as the windows under test.
    QString path_;

    // The other client's statements: a second connection, or a process of its own.
    bool elsewhere(bool process, const QString &statements, const QStringList &params = {})
    {
        // Each part runs by itself and gets the same params, so text with several statements must
        // come without placeholders, as replace_sql does. A literal containing "; " would be cut
        // in two. The first failure ends the loop, and statements already run stay in effect.
        for (const QString &sql : statements.split(QStringLiteral("; "))) {
            // One call of other_process for each statement, with the values as plain string
            // arguments. The other branch binds the same strings on kOther, so both routes carry
            // the same SQL and differ in who runs it.
            if (process) {
                if (!other_process(path_, QStringList{QStringLiteral("sql"), sql} + params))
                    return false;
                continue;
            }
            QVariantList bound;
            for (const QString &p : params)
                bound << p;
            if (!test_db::exec(QSqlDatabase::database(kOther), sql, bound))
                return false;
        }
        return true;
    }

    // Reads the seeded record's column from the table, past any editor. NULL and a missing row
    // both give an empty string, so it cannot tell those two apart.
    QString stored(const EditorKind &k, const QString &column)
    {
        return test_db::value(k.table, k.key_column, k.key, column).toString();
    }

private slots:
    // A failure here makes Qt Test skip all the tests. Test mode is switched on before any window
    // exists, because the tests answer questions through queue_answer and read what was shown
    // through messages().
    void initTestCase()
    {
        path_ = open_beside_other_client(dir_, QStringLiteral("merge.db"), kOther);
        QVERIFY(!path_.isEmpty());
        Dialogs::set_test_mode(true);
        register_all_windows();
        test_db::sign_in_admin();
    }

    // The seeds use fixed numbers and several tests count rows over a whole table, so rows left by
    // an earlier run would collide or be counted. Old messages go too, or last_message() could
    // return one from another test.
    void init()
    {
        QVERIFY(test_db::clear({QStringLiteral("写手信息表"), QStringLiteral("员工信息表"),
                                QStringLiteral("财务总账收支表"), QStringLiteral("文稿财务明细表"),
                                QStringLiteral("代写任务明细表"), QStringLiteral("文章信息表")}));
        Dialogs::clear_shown();
    }

    void merges_beside_another_client_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("process");
        // Eight rows: the four kinds, once through the second connection and once through a
        // process of its own.
        for (const QString &kind : {QStringLiteral("writer"), QStringLiteral("staff"), QStringLiteral("ledger entry"),
                                    QStringLiteral("task")}) {
            QTest::newRow(qPrintable(kind)) << kind << false;
            QTest::newRow(qPrintable(kind + QStringLiteral(", other process"))) << kind << true;
        }
    }

    // Different columns: both kept. The same column: refused with the
    // stored value, 载入最新数据 keeps the typing, the second save keeps the
    // user's value. Then the user's own save, a change elsewhere to another
    // column and another save: no refusal.
    void merges_beside_another_client()
    {
        QFETCH(QString, kind);
        QFETCH(bool, process);
        const EditorKind k = kinds().value(kind);
        QVERIFY(k.seed());
        std::unique_ptr<QWidget> w = k.open();
        QVERIFY(w);

        // First round, different columns. For the writer, 联系QQ goes from q to 他改 elsewhere while
        // the window still shows q, and the user changes 联系手机 from 1 to 我改. If the save wrote back
        // the stale box, 他改 would be lost.
        QVERIFY(
            elsewhere(process,
                      QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                          .arg(quote_identifier(k.table), quote_identifier(k.column_b), quote_identifier(k.key_column)),
                      {QStringLiteral("他改"), k.key}));
        QVERIFY(set_text(w.get(), k.box_a, QStringLiteral("我改")));
        QVERIFY(click(w.get(), k.save_button));
        QCOMPARE(stored(k, k.column_a), QStringLiteral("我改"));
        QCOMPARE(stored(k, k.column_b), QStringLiteral("他改"));

        // The editor goes on from what it saved: the stale box of the other
        // column is no change of the user's.
        if (kind == QStringLiteral("task"))
            w = k.open(); // the task editor closes after a save
        // Windows that stay open after a save are put back into editing by their own button before
        // the next typing. The task editor was opened anew above and needs no click.
        if (kind == QStringLiteral("staff") || kind == QStringLiteral("writer"))
            QVERIFY(click(w.get(), QStringLiteral("按钮_修改")));
        if (kind == QStringLiteral("ledger entry"))
            QVERIFY(click(w.get(), QStringLiteral("按钮_修改总账")));
        // Second round, the same column. The editor last saved 我改, the table now holds 他的值 and the
        // user types 我的值, so three different values meet and the save has to ask.
        QVERIFY(
            elsewhere(process,
                      QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                          .arg(quote_identifier(k.table), quote_identifier(k.column_a), quote_identifier(k.key_column)),
                      {QStringLiteral("他的值"), k.key}));
        QVERIFY(set_text(w.get(), k.box_a, QStringLiteral("我的值")));
        // Messages of the first save are dropped, so that last_message() below belongs to this
        // one. The answer has to be queued before the click, because the question comes up while
        // the click is still being handled.
        Dialogs::clear_shown();
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(w.get(), k.save_button));
        QVERIFY2(last_message().contains(QStringLiteral("【%1】现为：他的值").arg(k.column_a)),
                 qPrintable(last_message()));
        QVERIFY2(!last_message().contains(QStringLiteral("其他用户修改")), qPrintable(last_message()));
        // The refused save wrote nothing. Loading the latest data kept the typed 我的值 in the user's
        // box and shows 他改 in the other one.
        QCOMPARE(stored(k, k.column_a), QStringLiteral("他的值"));
        QCOMPARE(text_of(w.get(), k.box_a), QStringLiteral("我的值"));
        QCOMPARE(text_of(w.get(), k.box_b), QStringLiteral("他改"));
        // No answer is queued and nothing changes elsewhere in between. The editor now compares
        // with 他的值, which it loaded, so 我的值 counts as a plain change and is stored.
        QVERIFY(click(w.get(), k.save_button));
        QCOMPARE(stored(k, k.column_a), QStringLiteral("我的值"));
        QCOMPARE(stored(k, k.column_b), QStringLiteral("他改"));
    }

    void refuses_a_record_gone_or_replaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("process");
        // Three rows for each kind, twelve in all. The record is deleted outright, or deleted and
        // made again under its number, the latter by a second connection and by another process.
        for (const QString &kind : {QStringLiteral("writer"), QStringLiteral("staff"), QStringLiteral("ledger entry"),
                                    QStringLiteral("task")}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(" deleted"))) << kind << false << false;
            QTest::newRow(qPrintable(kind + QStringLiteral(" number reused"))) << kind << true << false;
            QTest::newRow(qPrintable(kind + QStringLiteral(" number reused, other process"))) << kind << true << true;
        }
    }

    void refuses_a_record_gone_or_replaced()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replace);
        QFETCH(bool, process);
        const EditorKind k = kinds().value(kind);
        QVERIFY(k.seed());
        std::unique_ptr<QWidget> w = k.open();
        // The values must match the placeholders: the plain delete has one for the key, while
        // replace_sql has none and gets an empty list.
        QVERIFY(elsewhere(process,
                          replace ? k.replace_sql
                                  : QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                        .arg(quote_identifier(k.table), quote_identifier(k.key_column)),
                          replace ? QStringList{} : QStringList{k.key}));
        QVERIFY(set_text(w.get(), k.box_a, QStringLiteral("旧窗口")));
        Dialogs::clear_shown();
        // The result of the click is not the point here. The test looks at the message and the
        // table instead, which hold whether or not the window stays open.
        click(w.get(), k.save_button);
        QVERIFY2(!messages().isEmpty(), "the refusal is said");
        // Counted over the whole table and not just under the old number, so the typed text is
        // also found if the save had put it into the replacement or into a new row.
        QCOMPARE(
            test_db::count(k.table, quote_identifier(k.column_a) + QStringLiteral(" = ?"), {QStringLiteral("旧窗口")}),
            0);
    }

    void way_on_after_a_record_gone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keep");
        // The ledger entry is not among these kinds. The other three run once with each answer,
        // six rows in all.
        for (const QString &kind : {QStringLiteral("writer"), QStringLiteral("staff"), QStringLiteral("task")}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(", kept as new"))) << kind << true;
            QTest::newRow(qPrintable(kind + QStringLiteral(", dropped"))) << kind << false;
        }
    }

    // The record deleted by another process while the editor is open: the
    // refusal asks, and says what it did. Kept, the next save adds a record
    // with what the user typed; dropped, the editor is out of its edit (its
    // 保存 off, or the editor closed) and nothing is written.
    void way_on_after_a_record_gone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, keep);
        const EditorKind k = kinds().value(kind);
        QVERIFY(k.seed());
        std::unique_ptr<QWidget> w = k.open();
        // Shown because the last check reads isVisible(). A window that was never shown is not
        // visible either, and the dropped case would then pass without the editor having closed.
        w->show();
        QVERIFY(elsewhere(true,
                          QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                              .arg(quote_identifier(k.table), quote_identifier(k.key_column)),
                          {k.key}));
        QVERIFY(set_text(w.get(), k.box_a, QStringLiteral("旧窗口")));
        Dialogs::clear_shown();
        // True keeps the typing as a new record, false drops it. The same flag picks the closing
        // text expected below.
        Dialogs::queue_answer(keep);
        click(w.get(), k.save_button);
        // At least two messages: the refusal with its question, then the one saying what was done.
        // The last of them has to be the text for the chosen answer.
        QVERIFY2(messages().size() >= 2, qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(last_message(), keep ? gone_texts::kKeptAsNew : gone_texts::kDropped);
        // Counts afresh at each call, so the same check serves before and after the second save.
        const auto typed_rows = [&] {
            return test_db::count(k.table, quote_identifier(k.column_a) + QStringLiteral(" = ?"),
                                  {QStringLiteral("旧窗口")});
        };
        // Holds for both answers: choosing to keep the typing writes nothing yet. The record is
        // added by the next save, and then exactly once. It is looked for by its text, so it may
        // carry any number.
        QCOMPARE(typed_rows(), 0);
        if (keep) {
            click(w.get(), k.save_button);
            QCOMPARE(typed_rows(), 1);
            return;
        }
        auto *save = w->findChild<QPushButton *>(k.save_button);
        // Either outcome will do: the window is gone, or it is still there with its save button
        // off. A visible window in which the button cannot be found fails.
        QVERIFY(!w->isVisible() || (save && !save->isEnabled()));
    }

    // Writers and staff have no identity column: numbers are handed out
    // again, so a name changed elsewhere is a conflict naming it, never
    // "deleted". 载入最新数据 shows it and the next save keeps both changes
    // (or the user's name when both renamed).
    void rename_elsewhere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("both");
        QTest::addColumn<bool>("process");
        // Four rows. A rename on one side comes from another process, a rename on both sides from
        // the second connection.
        for (const QString &kind : {QStringLiteral("writer"), QStringLiteral("staff")}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(", renamed, other process"))) << kind << false << true;
            QTest::newRow(qPrintable(kind + QStringLiteral(", renamed on both sides"))) << kind << true << false;
        }
    }
    void rename_elsewhere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, both);
        QFETCH(bool, process);
        const EditorKind k = kinds().value(kind);
        const QString name = kind == QStringLiteral("writer") ? QStringLiteral("写手姓名") : QStringLiteral("姓名");
        // The name box is called 编辑框_ plus its column, for both kinds, so one string yields both.
        const QString name_box = QStringLiteral("编辑框_") + name;
        QVERIFY(k.seed());
        std::unique_ptr<QWidget> w = k.open();
        QVERIFY(elsewhere(process,
                          QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                              .arg(quote_identifier(k.table), quote_identifier(name), quote_identifier(k.key_column)),
                          {QStringLiteral("改正名"), k.key}));
        QVERIFY(set_text(w.get(), k.box_a, QStringLiteral("我改")));
        if (both)
            QVERIFY(set_text(w.get(), name_box, QStringLiteral("我的名")));
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(w.get(), k.save_button));
        // The name is a conflict even when the user never touched it, unlike the other columns,
        // where a change elsewhere is merged without a question. For an editor the name helps tell
        // whether the number still means the same person.
        QVERIFY2(last_message().contains(QStringLiteral("【%1】现为：改正名").arg(name)), qPrintable(last_message()));
        QVERIFY2(!last_message().contains(QStringLiteral("已被删除"))
                     && !last_message().contains(QStringLiteral("不存在")),
                 qPrintable(last_message()));
        QCOMPARE(stored(k, name), QStringLiteral("改正名"));
        // The refusal holds back the whole save, not just the name: the phone number the user
        // typed has not reached the table yet either.
        QVERIFY(stored(k, k.column_a) != QStringLiteral("我改"));
        // Loading fills in the new name where the user left the box alone, and keeps 我的名 where the
        // user typed one. The phone number stays as typed in both cases.
        QCOMPARE(text_of(w.get(), name_box), both ? QStringLiteral("我的名") : QStringLiteral("改正名"));
        QCOMPARE(text_of(w.get(), k.box_a), QStringLiteral("我改"));
        Dialogs::clear_shown();
        QVERIFY(click(w.get(), k.save_button));
        // After the reload the name agrees with the stored one or is the user's own change, so
        // this save must go through without showing anything at all.
        QVERIFY2(messages().isEmpty(), qPrintable(last_message()));
        QCOMPARE(stored(k, name), both ? QStringLiteral("我的名") : QStringLiteral("改正名"));
        QCOMPARE(stored(k, k.column_a), QStringLiteral("我改"));
    }

    // Two staff editors that both set a new password: the second is a
    // conflict that never shows the hash; after 载入最新数据 its password is
    // stored.
    void staff_passwords_conflict()
    {
        const EditorKind k = kinds().value(QStringLiteral("staff"));
        QVERIFY(k.seed());
        std::unique_ptr<QWidget> w = k.open();
        // The other client stores a finished hash straight into the column, as a saved password
        // would look. The same string is used below to check that no message contains it.
        const QString theirs = hash_password(QStringLiteral("他的密码"));
        QVERIFY(
            elsewhere(true, QStringLiteral("UPDATE [员工信息表] SET [密码] = ? WHERE [编号] = ?"), {theirs, k.key}));
        QVERIFY(set_text(w.get(), QStringLiteral("编辑框_密码"), QStringLiteral("我的密码")));
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(w.get(), k.save_button));
        QVERIFY2(last_message().contains(QStringLiteral("【密码】")), qPrintable(last_message()));
        QVERIFY2(!last_message().contains(theirs), qPrintable(last_message()));
        // Their hash is still stored after the refusal, and the password box still holds what the
        // user typed, so it need not be entered again.
        QCOMPARE(stored(k, QStringLiteral("密码")), theirs);
        QCOMPARE(text_of(w.get(), QStringLiteral("编辑框_密码")), QStringLiteral("我的密码"));
        QVERIFY(click(w.get(), k.save_button));
        // The column holds a hash, so the result is checked with verify_password and not by
        // comparing strings.
        QVERIFY(verify_password(stored(k, QStringLiteral("密码")), QStringLiteral("我的密码")));
    }

    // One user, one client: the desk adds a detail while 修改账目 is open;
    // 修改总账 reloads the details with the entry, so an amount below them
    // is refused, and the rule holds inside the save whatever a grid shows.
    void entry_amount_below_a_detail_added_meanwhile()
    {
        const QString entry = booked_entry(test_db::db());
        QVERIFY(!entry.isEmpty());
        EntryEditorWindow w(true, true, entry);
        QVERIFY(w.ready());
        // A first save takes the window out of its edit while it stays open. The detail is added
        // after that, so the window's own figures are still those of one line of 1000.
        QVERIFY(set_text(&w, QStringLiteral("编辑框_摘要"), QStringLiteral("先存一次")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY(adds_b(test_db::db(), entry));
        VERIFY_LEDGER();
        QVERIFY(click(&w, QStringLiteral("按钮_修改总账")));
        // 2000 would have covered the old line of 1000 but lies below the two lines together, 1000
        // + 2150 = 3150. It is refused only if the new detail is taken into account.
        QVERIFY(set_text(&w, QStringLiteral("编辑框_收入"), QStringLiteral("2000")));
        // Yes to any question, so the amount cannot stay at 3150 merely because a confirmation was
        // declined.
        Dialogs::queue_answer(true); // whatever is asked
        click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(entry_income(entry), 3150.0);
        VERIFY_LEDGER();
        // The same change once more without a window: the entry is loaded fresh, lowered to 2000
        // and passed to the save with no lines. It has to come back as a refusal, not just as not
        // ok.
        LedgerEntry lower = *load_entry(test_db::db(), entry);
        lower.income = 2000;
        const BookingResult r = update_ledger_entry(test_db::db(), lower, {});
        QVERIFY(!r.ok && r.is_refused());
        QCOMPARE(entry_income(entry), 3150.0);
        VERIFY_LEDGER();
    }

    // The entry and detail editors refused once because another client
    // added a detail: 载入最新数据 renews entry and details, keeps the typing,
    // and the second save goes through with the ledger intact.
    void ledger_editors_renew_after_a_refusal_data()
    {
        QTest::addColumn<bool>("detail_editor");
        QTest::newRow("entry editor") << false;
        QTest::newRow("detail editor") << true;
    }
    void ledger_editors_renew_after_a_refusal()
    {
        QFETCH(bool, detail_editor);
        const QString entry = booked_entry(test_db::db());
        QVERIFY(!entry.isEmpty());
        // The number of the entry's first detail, which is A's line, as the booking had no other.
        // For an entry ZZ2026120001 it would be ZZ2026120001MX001.
        const QString detail = entry + QStringLiteral("MX001");
        std::unique_ptr<QWidget> w;
        QString save_button;
        if (detail_editor) {
            w = std::make_unique<DetailEditorWindow>(true, entry, detail);
            save_button = QStringLiteral("按钮_保存明细");
            // Another reason: no figure depends on it.
            QVERIFY(set_text(w.get(), QStringLiteral("编辑框_转账事由"), QStringLiteral("版面费")));
        } else {
            w = std::make_unique<EntryEditorWindow>(true, true, entry);
            save_button = QStringLiteral("按钮_保存总账");
            QVERIFY(set_text(w.get(), QStringLiteral("编辑框_摘要"), QStringLiteral("我的摘要")));
        }
        // Added after the window was opened and typed in, so the editor holds an entry of 1000
        // with one line while the table has 3150 with two.
        QVERIFY(adds_b(QSqlDatabase::database(kOther), entry));
        Dialogs::clear_shown();
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(w.get(), save_button));
        QVERIFY2(last_message().contains(QStringLiteral("载入最新数据")), qPrintable(last_message()));
        VERIFY_LEDGER();
        // Still 3150: the refused save did not put the old 1000 back. The same figure is checked
        // after the second save, which has to work from the renewed entry.
        QCOMPARE(entry_income(entry), 3150.0);
        Dialogs::clear_shown();
        QVERIFY(click(w.get(), save_button));
        // A message is allowed here, or none; what must not appear is one saying that the save
        // failed.
        QVERIFY2(!last_message().contains(QStringLiteral("失败")), qPrintable(last_message()));
        VERIFY_LEDGER();
        QCOMPARE(entry_income(entry), 3150.0);
        if (detail_editor)
            QCOMPARE(load_detail(test_db::db(), detail)->reason, QStringLiteral("版面费"));
        else
            QCOMPARE(test_db::value(QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), entry,
                                    QStringLiteral("摘要"))
                         .toString(),
                     QStringLiteral("我的摘要"));
    }

    void entry_date_kept_as_stored_data()
    {
        // A QVariant column, so that a row can carry a NULL. The undated row uses a null QString,
        // which is bound as NULL and not as an empty text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1999") << QVariant(QStringLiteral("1999-05-06 08:30:00")) << QStringLiteral("1999-5-6 8:30:0");
        QTest::newRow("undated") << QVariant(QMetaType::fromType<QString>()) << QString();
    }

    // An entry dated before 2000, or undated, shows its date as stored, and
    // a save that leaves the date alone keeps it.
    void entry_date_kept_as_stored()
    {
        // This local hides the member function stored() for the rest of the method, which is why
        // the values below are read with test_db::value.
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        // Inserted directly and not booked, so that the date column holds exactly the value of the
        // row, NULL included.
        QVERIFY(
            test_db::exec(QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[账务责任人],[对方联系人],[摘要],"
                                         "[收入],[支出],[发生时间]) VALUES ('ZZ1999050001','admin【admin】',"
                                         "'付款人','s',100,0,?)"),
                          {stored}));
        EntryEditorWindow w(true, true, QStringLiteral("ZZ1999050001"));
        QVERIFY(w.ready());
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_发生时间")).isEmpty(), shown.isEmpty());
        QVERIFY(set_text(&w, QStringLiteral("编辑框_摘要"), QStringLiteral("改摘要")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        const QString key = QStringLiteral("ZZ1999050001");
        QCOMPARE(
            test_db::value(QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), key, QStringLiteral("摘要"))
                .toString(),
            QStringLiteral("改摘要"));
        const QVariant date = test_db::value(QStringLiteral("财务总账收支表"), QStringLiteral("总账编号"), key,
                                             QStringLiteral("发生时间"));
        // NULL is compared first, so an undated entry must not gain a date from the save. Dates go
        // through read_date on both sides, so they are compared as dates and not by how their text
        // is written.
        QCOMPARE(date.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(read_date(date), read_date(stored));
    }
};

// Supplies main() with the application object that the windows need. The .moc include below
// belongs to it, because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(TestMergeEditors)
#include "test_merge_editors.moc"
