// Several clients on one database: a window opened on a row saves while a
// second connection to the same file (another client) has deleted the row
// and given its number to another, booked it, moved it on or changed it.
// Each case fails when the save writes what the window read at opening.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "desk/staff_windows.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/delete_plan.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/stored_state.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/ledger.h"
#include "finance/own_price_window.h"
#include "finance/registration_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/article_transfer.h"
#include "manuscripts/article_transfer_window.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/overview_window.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "partners/contact_windows.h"
#include "partners/contacts.h"
#include "partners/journal_browser_window.h"
#include "partners/journal_windows.h"
#include "partners/people.h"
#include "partners/people_windows.h"
#include "partners/records.h"
#include "stages/fee_categories_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/ghost_writing.h"
#include "stages/mailing.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "stages/task_editor_window.h"
#include "stages/writers.h"
#include "stages/writers_window.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"
#include "tests/finance/finance_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace manudesk;
using namespace ui_driver;
using test_db::article_value;
using test_db::count;
using test_db::exec;

namespace {

// Name under which the second connection is registered with Qt. Queries through this name run on a
// connection separate from the one behind test_db::db(), so they act as another client would, with
// transactions and locks of their own.
const QString kOther = QStringLiteral("other_client");
// The manuscript number that most cases register, delete and register again. Because so many cases
// share it, a row left by one case would change what the next one counts.
const QString kA = QStringLiteral("WG2026120003");

// The other client's connection to the same file.
QSqlDatabase other()
{
    // QSqlDatabase objects taken by the same name share one underlying connection, so separate
    // calls of other() continue the same session. The lock test needs this: its BEGIN IMMEDIATE
    // and its later ROLLBACK come from two different calls.
    return QSqlDatabase::database(kOther);
}

// Runs one statement as the other client and returns whether it succeeded. The error and the SQL
// are printed here because callers wrap the call in QVERIFY, which by itself would report only the
// expression that was false.
bool other_exec(const QString &sql, const QVariantList &params = {})
{
    QString error;
    const bool ok = exec_sql(other(), sql, params, &error);
    if (!ok)
        qWarning() << error << sql;
    return ok;
}

// Reads one column of a mailing by its mailing number on the test's own connection, so a change
// made by the other client shows up here once it is committed.
QVariant mailing_value(const QString &mail_number, const QString &column)
{
    return test_db::value(test_db::db(), QStringLiteral("寄刊登记表"), QStringLiteral("寄刊编号"), mail_number, column);
}

// Registers a manuscript on the test's own connection. The title is built from the author, so 钱七
// gives 钱七的文章, the title several cases hand to the windows. `receivable` is what the author owes;
// no received amount is set, so the full sum is still open when a registration window reads it.
// The money parts stay unset too, and a case that depends on them must store them itself.
bool add_article(const QString &number, const QString &author, double receivable,
                 const QString &status = QStringLiteral("待审稿件"))
{
    return exec(
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[应收款合计],[处理情况],[合作类型],"
                       "[财务收入状态],[财务支出状态]) VALUES (?,?,?,?,?,'代发','待收款','待交款')"),
        {number, author, author + QStringLiteral("的文章"), receivable, status});
}

// The other client deletes manuscript `number` and registers another under it.
bool replace_article(const QString &number, const QString &author, double receivable,
                     const QString &status = QStringLiteral("待审稿件"))
{
    // The insert runs only if the delete succeeded. It fills the same columns as add_article(), so
    // a case can make the new row match the old one in number and status and leave only its
    // identity to tell them apart.
    return other_exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        && other_exec(
               QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[应收款合计],[处理情况],"
                              "[合作类型],[财务收入状态],[财务支出状态]) VALUES (?,?,?,?,?,'代发','待收款','待交款')"),
               {number, author, author + QStringLiteral("的文章"), receivable, status});
}

// Text of the latest message, or an empty string when nothing was shown, because
// QStringList::last() must not be called on an empty list. A refusal may be followed by another
// notice, for example that the typing was kept as a new record; such cases look for the refusal
// with said() instead.
QString last_message()
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

// Whether any message since the last clear says `text`.
bool said(const QString &text)
{
    return messages().join(QLatin1Char('\n')).contains(text);
}

// Fills in the responsible person and the counterparty of a registration window, the same two
// values the cases put into a LedgerEntry when they book directly. The results of set_text are
// dropped, so a box that was not found shows up only in the checks after the save.
void fill_people(QWidget *w)
{
    set_text(w, QStringLiteral("编辑框_账务责任人"), QStringLiteral("admin【admin】"));
    set_text(w, QStringLiteral("编辑框_对方联系人"), QStringLiteral("付款人"));
}

} // namespace

// Test class built around one database file that all its cases share. QtTest runs only the private
// slots, so the helpers under `private:` are reached through the data-driven slots
// two_connection_cases() and two_process_cases(). A typical case opens a window, lets the other
// client write, saves, and then checks both the message and the stored rows. A failing QVERIFY
// leaves only the function or lambda it stands in: the caller goes on, although the failure stays
// recorded.
class TestSharedDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Path of the database file inside dir_. The other process gets it as its first argument, and
    // the lock test reopens the shared connection on it.
    QString path_;

private slots:
    // Runs once before the other slots; if it fails, QtTest runs none of them. Test mode has to be
    // on before a window can ask something, so that messages are recorded and questions take
    // queued answers instead of waiting for a user. The windows are registered because some tests
    // open them by name through WindowOpeners.
    void initTestCase()
    {
        path_ = open_beside_other_client(dir_, QStringLiteral("shared.db"), kOther);
        QVERIFY(!path_.isEmpty());
        Dialogs::set_test_mode(true);
        register_all_windows();
    }

    // Runs before each data row, not only before each slot, so every row of a data-driven test
    // starts on emptied tables. Tables that only stale_list_deletes() fills are cleared there.
    void init()
    {
        QVERIFY(finance_fixture::clear());
        QVERIFY(test_db::clear({QStringLiteral("寄刊登记表"), QStringLiteral("文章转让信息表"),
                                QStringLiteral("作者信息表"), QStringLiteral("写手信息表"),
                                QStringLiteral("期刊收款账户表"), QStringLiteral("期刊联系人报价表"),
                                QStringLiteral("合作期刊收录平台表"), QStringLiteral("代写任务明细表")}));
        // Some cases sign in as staff member YG0001 and return to admin at their end. A check that
        // fails in between skips that return, so the admin is signed in again here before the next
        // case.
        test_db::sign_in_admin();
        Dialogs::clear_shown();
    }

    // Closes windows that a case left open, also after a failed check. With the empty list even
    // record editors are closed, which one_editor_per_record() relies on when it makes the same
    // call halfway through.
    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    // --- one case per fault: the other client acts while the window is open --

    void two_connection_cases_data()
    {
        // `which` is the position of the case in the cases[] array of two_connection_cases(). The
        // row names and that array are two separate lists, so a new case has to be added at the
        // same place in both, otherwise a row runs another case than its name says.
        QTest::addColumn<int>("which");
        QTest::newRow("booking for a number given to another manuscript") << 0;
        QTest::newRow("manuscript booked twice by two registrations") << 1;
        QTest::newRow("record editor on a number given to another manuscript") << 2;
        QTest::newRow("record editor amount from a stale formula input") << 3;
        QTest::newRow("registration 修改 over a column set elsewhere") << 4;
        QTest::newRow("journal editor on a number given to another journal") << 5;
        QTest::newRow("two journal editors change different columns") << 6;
        QTest::newRow("author editor on a number given to another author") << 7;
        QTest::newRow("writer editor on a number given to another writer") << 8;
        QTest::newRow("two ghost-writing arrangements of one manuscript") << 9;
        QTest::newRow("resubmission after the review concluded elsewhere") << 10;
        QTest::newRow("new manuscript moved on while the list showed it") << 11;
        QTest::newRow("entry editor after a detail was deleted elsewhere") << 12;
        QTest::newRow("mailing of a deleted manuscript") << 13;
        QTest::newRow("transfer of a number given to another manuscript") << 14;
        QTest::newRow("account of a deleted journal") << 15;
        QTest::newRow("recomputation of a missing manuscript") << 16;
        QTest::newRow("ghost-writing completion after the manuscript moved on") << 17;
        QTest::newRow("ghost-writing completion of a number given to another manuscript") << 18;
        QTest::newRow("batch completion with a deleted and a moved manuscript") << 19;
        QTest::newRow("status change after the manuscript moved on") << 20;
        QTest::newRow("stage moves of a number given to another manuscript in the same status") << 21;
        QTest::newRow("journal tool windows on a number given to another journal") << 22;
        QTest::newRow("task editor after its task changed, went or lost its manuscript") << 23;
        QTest::newRow("detail editor after the detail was deleted or changed elsewhere") << 24;
        QTest::newRow("detail editor after the picked manuscript was booked elsewhere") << 25;
        // From here on the numbers are counted instead of written out. The loop uses two numbers
        // for each of its three windows: 26 and 27 for 文章代写安排, 28 and 29 for 批量代写安排, 30 and 31 for
        // 添加任务. The first row after the loop therefore gets 32, which is
        // earlier_task_keeps_the_writer() in cases[].
        int next = 26;
        for (const char *w : {"文章代写安排", "批量代写安排", "添加任务"}) {
            QTest::newRow(qPrintable(QString::fromUtf8(w) + QStringLiteral(" for a writer deleted meanwhile")))
                << next++;
            // For every window the plain deletion comes first and the renumbered writer second.
            // cases[] passes false and then true in the same order.
            QTest::newRow(
                qPrintable(QString::fromUtf8(w) + QStringLiteral(" for a writer whose number went to another")))
                << next++;
        }
        QTest::newRow("a correction of an earlier task keeps the manuscript's writer") << next++;
        QTest::newRow("a second mailing after another window's mailing") << next++;
        QTest::newRow("batch field change on a number given to another manuscript") << next++;
        QTest::newRow("batch field change offers what the editor types") << next++;
        QTest::newRow("task completion after the manuscript moved on") << next++;
        QTest::newRow("own prices: another client's remark survives two saves") << next++;
        QTest::newRow("own prices deleted elsewhere, the typing kept as new") << next++;
        QTest::newRow("own prices deleted elsewhere, dropped") << next++;
        QTest::newRow("代写安排 and the task editor after a writer's rename in 写手管理") << next++;
        QTest::newRow("task completion of a user hiding its date, manuscript moved on") << next++;
    }
    void two_connection_cases()
    {
        QFETCH(int, which);
        // The position in this array is the `which` of the data row, so the order is part of the
        // test. Lambdas are used because several entries call one helper with different arguments,
        // such as task_for_writer_gone_meanwhile() six times and own_price_deleted_elsewhere()
        // twice.
        const std::function<void()> cases[] = {
            [this] { booking_for_reused_number(); },
            [this] { booked_twice(); },
            [this] { editor_on_reused_number(); },
            [this] { editor_stale_formula(); },
            [this] { registration_modify_keeps_other_change(); },
            [this] { journal_editor_on_reused_number(); },
            [this] { journal_editors_merge(); },
            [this] { author_editor_on_reused_number(); },
            [this] { writer_editor_on_reused_number(); },
            [this] { arranged_twice(); },
            [this] { resubmission_after_conclusion(); },
            [this] { new_manuscript_moved_on(); },
            [this] { entry_editor_after_detail_deleted(); },
            [this] { mailing_of_deleted_manuscript(); },
            [this] { transfer_of_reused_number(); },
            [this] { account_of_deleted_journal(); },
            [this] { settle_missing_manuscript(); },
            [this] { completion_after_move(); },
            [this] { completion_of_reused_number(); },
            [this] { batch_completion(); },
            [this] { status_change_after_move(); },
            [this] { stage_moves_of_reused_number(); },
            [this] { journal_tools_on_reused_number(); },
            [this] { task_editor_beside_other_client(); },
            [this] { detail_editor_after_detail_changed(); },
            [this] { detail_editor_after_booking_elsewhere(); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("文章代写安排"), false); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("文章代写安排"), true); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("批量代写安排"), false); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("批量代写安排"), true); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("添加任务"), false); },
            [this] { task_for_writer_gone_meanwhile(QStringLiteral("添加任务"), true); },
            [this] { earlier_task_keeps_the_writer(); },
            [this] { second_mailing_saves(); },
            [this] { batch_field_on_reused_number(); },
            [this] { batch_field_offers_what_the_editor_types(); },
            [this] { task_completion_after_the_manuscript_moved_on(); },
            [this] { own_price_keeps_other_remark(); },
            [this] { own_price_deleted_elsewhere(true); },
            [this] { own_price_deleted_elsewhere(false); },
            [this] { arrangement_after_writer_rename(); },
            [this] { task_completion_hiding_its_date(); },
        };
        // `which` must be below the number of entries, now 42, so the last valid value is 41, the
        // last row of the data function.
        cases[which]();
    }

    // A second door to a record that an editor already edits raises it.
    void one_editor_per_record()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        const QVariantMap args{{QStringLiteral("新增"), false}, {QStringLiteral("期刊编号"), QStringLiteral("QK0001")}};
        // Counts the visible journal editors only. A closed window can stay among the top-level
        // widgets until it is destroyed, and it must not count as an open editor.
        auto editors = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (dynamic_cast<JournalEditorWindow *>(w) && w->isVisible())
                    ++n;
            return n;
        };
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊信息编辑窗"), nullptr, args));
        QCOMPARE(editors(), 1);
        // Opening the same journal again still has to report success, while the number of editors
        // stays at 1: the caller gets the editor that is already there.
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊信息编辑窗"), nullptr, args));
        QCOMPARE(editors(), 1);
        // Another journal gets an editor of its own.
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0002','丙刊')")));
        QVERIFY(WindowOpeners::open(
            QStringLiteral("期刊信息编辑窗"), nullptr,
            {{QStringLiteral("新增"), false}, {QStringLiteral("期刊编号"), QStringLiteral("QK0002")}}));
        QCOMPARE(editors(), 2);
        // Closing has to end the editor's claim on its record. If the record still counted as
        // open, the next call would raise a window nobody can see and the last count would be 0
        // instead of 1.
        close_top_levels(QList<QWidget *>{});
        // Closed, the record opens again.
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊信息编辑窗"), nullptr, args));
        QCOMPARE(editors(), 1);
    }

    // The record editor runs modal; a door reached while it runs (from a
    // window it opened) raises it instead of stacking a second editor.
    void one_modal_record_editor_per_manuscript()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0));
        const QVariantMap args{{QStringLiteral("文章编号"), kA}};
        // Returns the visible record editors as a list of its own, so the loop that rejects them
        // below does not depend on the top-level widgets changing while it runs.
        auto editors = [] {
            QList<QDialog *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (dynamic_cast<ArticleEditorWindow *>(w) && w->isVisible())
                    out << static_cast<QDialog *>(w);
            return out;
        };
        // Filled in by the inner timer. It starts at 0, so the final comparison also fails when
        // that timer did not run before the editor closed.
        int seen = 0;
        // The open call below runs the editor modally and returns only when it is closed, so the
        // second attempt has to be scheduled first. A zero timer fires as soon as the editor's own
        // event loop runs, which is the moment at which a door in a child window could be used.
        QTimer::singleShot(0, [&] {
            // Scheduled before the second open, because that call would block if it did stack
            // another modal editor. The timer fires in whichever loop is running then, counts the
            // editors and rejects them, so the test ends in either case: with 1 when the editor
            // was raised, with 2 when a second one was stacked.
            QTimer::singleShot(0, [&] {
                seen = int(editors().size());
                for (QDialog *d : editors())
                    d->reject();
            });
            QVERIFY(WindowOpeners::open(ArticleEditorWindow::kTitle, nullptr, args));
        });
        // Blocks until the inner timer has rejected the editor. Only then can the count be checked
        // and the list of open editors be empty.
        QVERIFY(WindowOpeners::open(ArticleEditorWindow::kTitle, nullptr, args));
        QCOMPARE(seen, 1);
        QVERIFY(editors().isEmpty());
    }

    // An editor opened on a row that is gone says so and does not open.
    void editor_on_missing_row_does_not_open()
    {
        // The windows are built directly, without the openers, to look at ready(): construction
        // goes through even for a row that is gone, so a caller has to ask ready() before showing
        // the window. The message is checked for the manuscript only.
        ArticleEditorWindow editor(nullptr, QStringLiteral("WG2026129999"));
        QVERIFY(!editor.ready());
        QVERIFY(last_message().contains(QStringLiteral("不存在")));
        JournalEditorWindow journal(false, QStringLiteral("QK0404"));
        QVERIFY(!journal.ready());
        // The leading flag differs between these constructors. `true` opens an existing writer
        // here, while the journal and author editors open an existing row with `false`. Swapping
        // it would test a new record instead of a missing one.
        WriterEditor writer(true, QStringLiteral("XS0404"));
        QVERIFY(!writer.ready());
        AuthorEditorWindow author(false, QStringLiteral("ZZ0404"), false, QString());
        QVERIFY(!author.ready());
    }

    // The same cases with the other client in a process of its own.
    void two_process_cases_data()
    {
        // The numbers select a branch in two_process_cases(). Row 2, the stage move, has no
        // comparison of its own there and runs in the final else.
        QTest::addColumn<int>("which");
        QTest::newRow("record editor after another process re-registered the number") << 0;
        QTest::newRow("one manuscript booked through two processes") << 1;
        QTest::newRow("stage move after another process moved the manuscript") << 2;
        QTest::newRow("送审登记 leaves a journal another process set") << 3;
        QTest::newRow("送审登记 journal changed on both sides: conflict, then saved") << 4;
        QTest::newRow("寄刊 correction merges, conflicts and refuses a mailing gone") << 5;
    }
    void two_process_cases()
    {
        // The branches are not in numeric order, and a value without a branch of its own would run
        // the publication case in the final else. A new row therefore needs its own comparison
        // before that else.
        QFETCH(int, which);
        if (which == 0) {
            // 钱七's manuscript is open for editing with a typed remark when the other process
            // replaces it by 赵六's. The remark has to stay out of the new row, and the author
            // stored there has to remain 赵六.
            QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
            ArticleEditorWindow w(nullptr, kA);
            QVERIFY(w.ready());
            w.press_modify();
            QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("钱七的备注")));
            // The arguments after the command are the manuscript number, the author, the
            // receivable and the status, in the order replace_article() uses.
            QVERIFY(other_process({QStringLiteral("replace"), kA, QStringLiteral("赵六"), QStringLiteral("300"),
                                   QStringLiteral("待审稿件")}));
            // The replacement is already committed at this point, so the number still finds a row.
            // Only a check of the row's identity can refuse this save.
            w.press_save();
            QVERIFY2(said(stored_texts::kArticleGone), qPrintable(last_message()));
            QVERIFY(article_value(kA, QStringLiteral("文章备注")).toString().isEmpty());
            QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
        } else if (which == 1) {
            // The window has read 500 as open before the other process books the same manuscript.
            // A save that trusted the window would create a second entry and raise the received
            // total to 1000; the checks ask for one entry and 500.
            QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
            RegistrationWindow w({kA}, MoneyKind::Receipt);
            QVERIFY(w.ready());
            fill_people(&w);
            QVERIFY(other_process({QStringLiteral("book"), kA}));
            QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
            QVERIFY2(last_message().contains(QStringLiteral("未结金额已在别处改变")), qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
            QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
            VERIFY_LEDGER();
        } else if (which == 3) {
            // An empty first argument means that the journal box is left as the dialog showed it,
            // so the journal set by the other process has to survive.
            submission_merges_journal({}, QStringLiteral("乙刊"));
        } else if (which == 4) {
            // The user types 丙刊 while the other process stores 乙刊. The first save is a conflict,
            // and after loading the latest data the second one stores 丙刊.
            submission_merges_journal(QStringLiteral("丙刊"), QStringLiteral("丙刊"));
        } else if (which == 5) {
            mailing_correction_merges();
        } else {
            // The dialog is opened on 待出刊稿件 and the other process withdraws the manuscript. Saving
            // anyway would turn a withdrawn manuscript into a published one, so neither the status
            // nor 出刊时间 may be written.
            QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待出刊稿件")));
            PublicationDialog d({kA});
            QVERIFY(d.ready());
            QVERIFY(other_process({QStringLiteral("move"), kA, QStringLiteral("已撤退稿件")}));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
            QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("已撤退稿件"));
            QVERIFY(article_value(kA, QStringLiteral("出刊时间")).isNull());
        }
    }

    // Every delete door of a list, the other client in a process of its
    // own: it deletes the row the list shows and registers another under
    // its number (with a row that belongs to it); the delete from the stale
    // list leaves the new record and its dependants and says so. Left alone,
    // the same delete deletes the row and what belongs to it. A manuscript
    // and a journal registered again under the same name are told apart by
    // their identity alone.
    void stale_list_deletes_data()
    {
        // `door` is the position in the doors list of stale_list_deletes(), and the sixteen names
        // below have to stand in the same order as its entries. `stale` tells whether the other
        // client replaces the row before the delete.
        QTest::addColumn<int>("door");
        QTest::addColumn<bool>("stale");
        const char *doors[] = {"文稿总览 删除文稿", "写手管理 删除写手", "写手管理 删除任务", "期刊查看管理 删除期刊",
                               "期刊联系人 删除",   "期刊报价 删除报价", "期刊账户 删除",     "作者管理 删除",
                               "代理管理 删除",     "员工管理 删除",     "代写计费类别 删除", "文稿转让 删除",
                               "收录平台 删除",     "寄刊登记 删除",     "期刊账户编辑 删除", "期刊基础信息配置 删除"};
        // Two rows for each door, 32 in all. The run where nothing changed proves that the delete
        // works at all; without it, a door that deleted nothing would pass the stale run.
        for (int i = 0; i < int(std::size(doors)); ++i) {
            QTest::newRow(qPrintable(QString::fromUtf8(doors[i]) + QStringLiteral(" from a stale list"))) << i << true;
            QTest::newRow(qPrintable(QString::fromUtf8(doors[i]) + QStringLiteral(", nothing changed"))) << i << false;
        }
    }
    void stale_list_deletes()
    {
        QFETCH(int, door);
        QFETCH(bool, stale);
        // These four tables are not in the list init() clears, but the doors count rows in them.
        // The last door counts the whole of 期刊类别表 and expects exactly one row, so leftovers would
        // break it.
        QVERIFY(test_db::clear({QStringLiteral("期刊联系人信息表"), QStringLiteral("下级代理信息表"),
                                QStringLiteral("代写计费类别表"), QStringLiteral("期刊类别表")}));
        // Only the staff row this test adds is removed. The table is not emptied, so other staff
        // entries stay.
        QVERIFY(exec(QStringLiteral("DELETE FROM [员工信息表] WHERE [编号] = 'YG0901'")));
        // Fixed numbers shared by the seeds, the replacements and the windows. The task number
        // begins with the writer's number, and kB is a second manuscript that the replaced task
        // points to.
        const QString kJ = QStringLiteral("QK0901");
        const QString kW = QStringLiteral("XS0901");
        const QString kB = QStringLiteral("WG2026120004");
        const QString kT = QStringLiteral("XS0901-202612001");
        // A journal the partner doors work under.
        const QString journal = QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES "
                                               "('QK0901','甲刊')");
        // One way to delete a record, described as data so that the same checks run for each.
        // `kept` is worked out by hand from `replace`: for the journal door the other client
        // leaves one journal, one platform and one own price and no account, which makes 3. When
        // nothing changed, `all` has to be 0, so it must count the dependants that the delete
        // should take along.
        struct Door {
            QStringList seed;    // the row the list shows, with what belongs to it
            QStringList replace; // the other client: that row deleted, another under its number
            QString all;         // rows under the number, dependants included
            int kept = 0;        // what `all` counts after the stale delete
            QString renamed;     // the other client's row (1 when it is left)
            std::function<void(const std::function<void()> &)> press; // opens, selects, meanwhile, deletes
        };
        // Shared steps of the doors that are directory windows. The row is found by the key in its
        // user data, not by its text. The QCOMPARE stops the lambda when the key was not found, so
        // that another row is not deleted by mistake. `meanwhile` has to run after the selection,
        // since only then is the list out of date, and the answer has to be queued before the
        // delete asks.
        auto press_directory = [](DirectoryWindow &d, const QString &key, const std::function<void()> &meanwhile) {
            for (int i = 0; i < d.list()->count(); ++i)
                if (d.list()->item(i)->data(Qt::UserRole).toString() == key)
                    d.list()->setCurrentRow(i);
            QCOMPARE(d.current_key(), key);
            meanwhile();
            Dialogs::queue_answer(true);
            d.delete_current();
        };
        // Row of the first entry whose text in `column` equals `key`, or -1 when there is none.
        // Callers check for -1 before they tick or select the row.
        auto row_of = [](const ListModel *m, int column, const QString &key) {
            for (int r = 0; r < m->data_row_count(); ++r)
                if (m->text(r, column).trimmed() == key)
                    return r;
            return -1;
        };
        // The entries stand in the order of the names in stale_list_deletes_data(). The list is
        // built anew for each data row and one entry of it is used. The lambdas capture the local
        // constants by reference, which holds because they run before this function returns. In
        // the SQL, a repeated %1 is filled in at every place by a single arg().
        const QList<Door> doors = {
            {{QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[处理情况]) VALUES "
                             "('%1','钱七','钱七的文章','在写稿件')")
                  .arg(kA),
              QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号]) VALUES ('%1','%2','%3')")
                  .arg(kT, kA, kW)},
             {QStringLiteral("DELETE FROM [代写任务明细表] WHERE [文章编号] = '%1'").arg(kA),
              QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = '%1'").arg(kA),
              QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[处理情况]) VALUES "
                             "('%1','钱七','钱七的文章','待审稿件')")
                  .arg(kA),
              QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号]) VALUES "
                             "('XS0901-202612002','%1','%2')")
                  .arg(kA, kW)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [文章信息表] WHERE [文章编号] = '%1') + (SELECT COUNT(*) "
                            "FROM [代写任务明细表] WHERE [文章编号] = '%1')")
                 .arg(kA),
             2,
             QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [文章编号] = '%1' AND [处理情况] = '待审稿件'")
                 .arg(kA),
             [&](const std::function<void()> &meanwhile) {
                 // The new manuscript has the same author and title as the old one, so nothing the
                 // user sees in those columns differs; the identity has to decide. The row is
                 // ticked before the replacement, because a tick set afterwards could belong to
                 // freshly read data. Two rows stay: the new manuscript and its task.
                 std::unique_ptr<ListWindow> w(create_overview_window());
                 w->start();
                 const int row = row_of(w->model(), w->model()->key_column(), kA);
                 QVERIFY(row >= 0);
                 w->model()->set_ticked(row, true);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 w->button(QStringLiteral("超级按钮_删除文稿"))->click();
             }},
            {{QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('%1','李四')").arg(kW)},
             {QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = '%1'").arg(kW),
              QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('%1','王五')").arg(kW),
              QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号]) VALUES ('%1','%2','%3')")
                  .arg(kT, kA, kW)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [写手信息表] WHERE [写手编号] = '%1') + (SELECT COUNT(*) "
                            "FROM [代写任务明细表] WHERE [写手编号] = '%1')")
                 .arg(kW),
             2,
             QStringLiteral("SELECT COUNT(*) FROM [写手信息表] WHERE [写手编号] = '%1' AND [写手姓名] = '王五'")
                 .arg(kW),
             [&](const std::function<void()> &meanwhile) {
                 // Entries of the roster begin with the writer's number, so the row is found by
                 // its prefix. The current number is compared before the delete, because a missed
                 // selection would otherwise look like a refused one. The new writer 王五 and the
                 // task booked for him have to remain, which makes 2.
                 WritersWindow w;
                 QVERIFY(w.ready());
                 auto *roster = w.findChild<QListWidget *>(QStringLiteral("列表框_写手列表"));
                 for (int i = 0; i < roster->count(); ++i)
                     if (roster->item(i)->text().startsWith(kW))
                         roster->setCurrentRow(i);
                 QCOMPARE(w.current_writer_number(), kW);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除写手")));
             }},
            {{QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('%1','李四')").arg(kW),
              QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) VALUES "
                             "('%1','%2','%3','在写稿件')")
                  .arg(kT, kA, kW)},
             {QStringLiteral("DELETE FROM [代写任务明细表] WHERE [任务编号] = '%1'").arg(kT),
              QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) VALUES "
                             "('%1','%2','%3','在写稿件')")
                  .arg(kT, kB, kW)},
             QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [任务编号] = '%1'").arg(kT),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [任务编号] = '%1' AND [文章编号] = '%2'")
                 .arg(kT, kB),
             [&](const std::function<void()> &meanwhile) {
                 // The task keeps its number and writer but belongs to another manuscript
                 // afterwards, so those two values cannot tell the rows apart. The records are
                 // switched on and loaded explicitly, because the task table has to hold the row
                 // before it can be selected. Column 2 holds the task number.
                 WritersWindow w;
                 QVERIFY(w.ready());
                 w.findChild<QCheckBox *>(QStringLiteral("选择框_显示代写记录"))->setChecked(true);
                 auto *roster = w.findChild<QListWidget *>(QStringLiteral("列表框_写手列表"));
                 for (int i = 0; i < roster->count(); ++i)
                     if (roster->item(i)->text().startsWith(kW))
                         roster->setCurrentRow(i);
                 w.load_writer_tasks();
                 const int row = row_of(w.task_model(), 2, kT);
                 QVERIFY(row >= 0);
                 w.findChild<QTableView *>(QStringLiteral("高级表格1"))->setCurrentIndex(w.task_model()->index(row, 2));
                 QCOMPARE(w.current_task_number(), kT);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除任务")));
             }},
            {{journal,
              QStringLiteral(
                  "INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES ('QK0901ZH01','%1','甲刊')")
                  .arg(kJ),
              QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊]) VALUES ('YG0001','%1')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊收款账户表] WHERE [期刊编号] = '%1'").arg(kJ),
              QStringLiteral("DELETE FROM [期刊员工自定价信息表] WHERE [定价期刊] = '%1'").arg(kJ),
              QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = '%1'").arg(kJ),
              QStringLiteral(
                  "INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[主管单位]) VALUES ('%1','甲刊','乙部')")
                  .arg(kJ),
              QStringLiteral("INSERT INTO [合作期刊收录平台表] ([期刊编号],[平台名称]) VALUES ('%1','知网')").arg(kJ),
              QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊]) VALUES ('YG0001','%1')")
                  .arg(kJ)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [合作期刊信息表] WHERE [期刊编号] = '%1') + (SELECT "
                            "COUNT(*) FROM [期刊收款账户表] WHERE [期刊编号] = '%1') + (SELECT COUNT(*) FROM "
                            "[合作期刊收录平台表] WHERE [期刊编号] = '%1') + (SELECT COUNT(*) FROM "
                            "[期刊员工自定价信息表] WHERE [定价期刊] = '%1')")
                 .arg(kJ),
             3,
             QStringLiteral("SELECT COUNT(*) FROM [合作期刊信息表] WHERE [期刊编号] = '%1' AND [主管单位] = '乙部'")
                 .arg(kJ),
             [&](const std::function<void()> &meanwhile) {
                 // The old journal has an account and an own price, the new one a platform and an
                 // own price. The stale delete must leave the three rows of the new one, while the
                 // unchanged run also has to remove the account and the price. 主管单位 marks the new
                 // journal, since both are named 甲刊.
                 JournalBrowserWindow w;
                 ListModel *m = w.list()->model();
                 const int row = row_of(m, m->key_column(), kJ);
                 QVERIFY(row >= 0);
                 m->set_ticked(row, true);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 w.delete_ticked();
             }},
            {{journal,
              QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名],[期刊编号]) VALUES "
                             "('20990001','王联系','%1')")
                  .arg(kJ),
              QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名]) VALUES "
                             "('%1','20990001','王联系')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊联系人报价表] WHERE [联系人编号] = '20990001'"),
              QStringLiteral("DELETE FROM [期刊联系人信息表] WHERE [联系人编号] = '20990001'"),
              QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名],[期刊编号]) VALUES "
                             "('20990001','孙联系','%1')")
                  .arg(kJ),
              QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名]) VALUES "
                             "('%1','20990001','孙联系')")
                  .arg(kJ)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [期刊联系人信息表] WHERE [联系人编号] = '20990001') + "
                            "(SELECT COUNT(*) FROM [期刊联系人报价表] WHERE [联系人编号] = '20990001')"),
             2,
             QStringLiteral("SELECT COUNT(*) FROM [期刊联系人信息表] WHERE [联系人姓名] = '孙联系'"),
             [&](const std::function<void()> &meanwhile) {
                 // The contact's quotation goes with the contact, so the query adds up both
                 // tables. After the replacement it finds the new contact and the new quotation,
                 // which makes 2.
                 ContactDirectoryWindow d;
                 press_directory(d, QStringLiteral("20990001"), meanwhile);
             }},
            {{journal,
              QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名],[期刊编号]) VALUES "
                             "('20990001','王联系','%1')")
                  .arg(kJ),
              QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名]) VALUES "
                             "('%1','20990001','王联系')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊联系人报价表] WHERE [期刊编号] = '%1'").arg(kJ),
              QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名],[备注]) VALUES "
                             "('%1','20990001','王联系','另一份')")
                  .arg(kJ)},
             QStringLiteral("SELECT COUNT(*) FROM [期刊联系人报价表] WHERE [期刊编号] = '%1'").arg(kJ),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [期刊联系人报价表] WHERE [备注] = '另一份'"),
             [&](const std::function<void()> &meanwhile) {
                 // Here only the quotation is replaced; the contact and the journal stay the same.
                 // The remark 另一份 is what marks the new quotation. The row count is checked first,
                 // so that row 0 is known to be the seeded one.
                 QuotationWindow w(kJ);
                 QCOMPARE(w.model()->data_row_count(), 1);
                 w.findChild<QTableView *>()->setCurrentIndex(w.model()->index(0, 2));
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除报价")));
             }},
            {{journal,
              QStringLiteral(
                  "INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES ('QK0901ZH01','%1','甲刊')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊收款账户表] WHERE [账户编号] = 'QK0901ZH01'"),
              QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES "
                             "('QK0901ZH01','%1','甲刊编辑部')")
                  .arg(kJ)},
             QStringLiteral("SELECT COUNT(*) FROM [期刊收款账户表] WHERE [账户编号] = 'QK0901ZH01'"),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [期刊收款账户表] WHERE [户名] = '甲刊编辑部'"),
             [&](const std::function<void()> &meanwhile) {
                 // The journal stays and only its account is replaced under the same account
                 // number. The holder's name shows which of the two is left.
                 AccountDirectoryWindow d(kJ);
                 press_directory(d, QStringLiteral("QK0901ZH01"), meanwhile);
             }},
            {{QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0901','周作者','admin')")},
             {QStringLiteral("DELETE FROM [作者信息表] WHERE [编号] = 'ZZ0901'"),
              QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0901','吴作者','admin')")},
             QStringLiteral("SELECT COUNT(*) FROM [作者信息表] WHERE [编号] = 'ZZ0901'"),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [作者信息表] WHERE [姓名] = '吴作者'"),
             [&](const std::function<void()> &meanwhile) {
                 // The author row carries admin as its operator, the user signed in for this test.
                 // The replacement has the same number and another name.
                 AuthorDirectoryWindow d;
                 press_directory(d, QStringLiteral("ZZ0901"), meanwhile);
             }},
            {{QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名]) VALUES ('DL0901','郑代理')")},
             {QStringLiteral("DELETE FROM [下级代理信息表] WHERE [编号] = 'DL0901'"),
              QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名]) VALUES ('DL0901','冯代理')")},
             QStringLiteral("SELECT COUNT(*) FROM [下级代理信息表] WHERE [编号] = 'DL0901'"),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [下级代理信息表] WHERE [姓名] = '冯代理'"),
             [&](const std::function<void()> &meanwhile) {
                 // The same steps as for the author, on the table of agents: number kept, name
                 // changed, one row expected to remain.
                 AgentDirectoryWindow d;
                 press_directory(d, QStringLiteral("DL0901"), meanwhile);
             }},
            {{QStringLiteral("INSERT INTO [员工信息表] ([编号],[姓名]) VALUES ('YG0901','陈员工')"),
              QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊]) VALUES ('YG0901','%1')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊员工自定价信息表] WHERE [定价员工] = 'YG0901'"),
              QStringLiteral("DELETE FROM [员工信息表] WHERE [编号] = 'YG0901'"),
              QStringLiteral("INSERT INTO [员工信息表] ([编号],[姓名]) VALUES ('YG0901','褚员工')"),
              QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊]) VALUES ('YG0901','%1')")
                  .arg(kJ)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [员工信息表] WHERE [编号] = 'YG0901') + (SELECT COUNT(*) "
                            "FROM [期刊员工自定价信息表] WHERE [定价员工] = 'YG0901')"),
             2,
             QStringLiteral("SELECT COUNT(*) FROM [员工信息表] WHERE [姓名] = '褚员工'"),
             [&](const std::function<void()> &meanwhile) {
                 // A staff member's own prices belong to him, so the query counts them along with
                 // the staff row. The replacement brings a price of its own, hence 2 rows after
                 // the refused delete.
                 StaffListWindow w;
                 auto *list = w.findChild<QListWidget *>(QStringLiteral("列表框_员工列表"));
                 for (int i = 0; i < list->count(); ++i)
                     if (list->item(i)->text().startsWith(QStringLiteral("YG0901")))
                         list->setCurrentRow(i);
                 QCOMPARE(w.current_staff_number(), QStringLiteral("YG0901"));
                 meanwhile();
                 Dialogs::queue_answer(true);
                 w.delete_current();
             }},
            {{QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[排序号]) VALUES ('DXF0901','加急',1)")},
             {QStringLiteral("DELETE FROM [代写计费类别表] WHERE [编号] = 'DXF0901'"),
              QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[排序号]) VALUES ('DXF0901','普通',1)"),
              QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名],[代写计费类别]) VALUES "
                             "('%1','王五','DXF0901')")
                  .arg(kW)},
             QStringLiteral("SELECT (SELECT COUNT(*) FROM [代写计费类别表] WHERE [编号] = 'DXF0901') + (SELECT "
                            "COUNT(*) FROM [写手信息表] WHERE [代写计费类别] = 'DXF0901')"),
             2,
             QStringLiteral("SELECT COUNT(*) FROM [代写计费类别表] WHERE [写费类名] = '普通'"),
             [&](const std::function<void()> &meanwhile) {
                 // The new category is already used by a writer when the stale delete comes. Both
                 // the category and the writer's reference to it have to remain, which makes 2. In
                 // the unchanged run no writer uses the category, so the sum falls to 0.
                 FeeCategoriesWindow w;
                 const int row = row_of(w.model(), w.model()->key_column(), QStringLiteral("DXF0901"));
                 QVERIFY(row >= 0);
                 w.findChild<QTableView *>(QStringLiteral("高级表格1"))->setCurrentIndex(w.model()->index(row, 2));
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除")));
             }},
            {{QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题]) VALUES ('%1','钱七','论文')")
                  .arg(kA),
              QStringLiteral(
                  "INSERT INTO [文章转让信息表] ([转让编号],[文章编号],[接收人]) VALUES ('%1ZR01','%1','甲')")
                  .arg(kA)},
             {QStringLiteral("DELETE FROM [文章转让信息表] WHERE [转让编号] = '%1ZR01'").arg(kA),
              QStringLiteral(
                  "INSERT INTO [文章转让信息表] ([转让编号],[文章编号],[接收人]) VALUES ('%1ZR01','%1','乙')")
                  .arg(kA)},
             QStringLiteral("SELECT COUNT(*) FROM [文章转让信息表] WHERE [转让编号] = '%1ZR01'").arg(kA),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [文章转让信息表] WHERE [接收人] = '乙'"),
             [&](const std::function<void()> &meanwhile) {
                 // The transfer number is the manuscript number with ZR01 added, and it stands in
                 // the first column of the history. The manuscript is the same before and after;
                 // only the transfer row was replaced, with another receiver.
                 ArticleTransferWindow w(nullptr, kA, QStringLiteral("论文"));
                 const int row = row_of(w.history_model(), 0, kA + QStringLiteral("ZR01"));
                 QVERIFY(row >= 0);
                 w.findChild<QTableView *>(QStringLiteral("高级表格1"))
                     ->setCurrentIndex(w.history_model()->index(row, 0));
                 meanwhile();
                 Dialogs::queue_answer(true);
                 w.delete_transfer();
             }},
            {{journal,
              QStringLiteral("INSERT INTO [合作期刊收录平台表] ([期刊编号],[平台名称]) VALUES ('%1','知网')").arg(kJ)},
             {QStringLiteral("DELETE FROM [合作期刊收录平台表] WHERE [期刊编号] = '%1'").arg(kJ),
              QStringLiteral("INSERT INTO [合作期刊收录平台表] ([期刊编号],[平台名称]) VALUES ('%1','万方')").arg(kJ)},
             QStringLiteral("SELECT COUNT(*) FROM [合作期刊收录平台表] WHERE [期刊编号] = '%1'").arg(kJ),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [合作期刊收录平台表] WHERE [平台名称] = '万方'"),
             [&](const std::function<void()> &meanwhile) {
                 // Nothing is selected here before the button is pressed. The unchanged run still
                 // expects the single platform to be deleted, so the window has to treat it as the
                 // current one on opening.
                 PlatformsWindow w(kJ);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除")));
             }},
            {{QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[处理情况]) VALUES "
                             "('%1','钱七','论文','已寄刊稿件')")
                  .arg(kA),
              QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[收件人]) VALUES ('%1YD01','%1','甲')")
                  .arg(kA)},
             {QStringLiteral("DELETE FROM [寄刊登记表] WHERE [寄刊编号] = '%1YD01'").arg(kA),
              QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[收件人]) VALUES ('%1YD01','%1','乙')")
                  .arg(kA)},
             QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [寄刊编号] = '%1YD01'").arg(kA),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [收件人] = '乙'"),
             [&](const std::function<void()> &meanwhile) {
                 // As with the platforms, the dialog opens with the stored mailing as the current
                 // one and the delete applies to it. The receiver tells the old mailing from the
                 // new.
                 MailingDialog d(kA);
                 QVERIFY(d.ready());
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&d, QStringLiteral("按钮_删除")));
             }},
            {{journal,
              QStringLiteral(
                  "INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES ('QK0901ZH01','%1','甲刊')")
                  .arg(kJ)},
             {QStringLiteral("DELETE FROM [期刊收款账户表] WHERE [账户编号] = 'QK0901ZH01'"),
              QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名]) VALUES "
                             "('QK0901ZH01','%1','甲刊编辑部')")
                  .arg(kJ)},
             QStringLiteral("SELECT COUNT(*) FROM [期刊收款账户表] WHERE [账户编号] = 'QK0901ZH01'"),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [期刊收款账户表] WHERE [户名] = '甲刊编辑部'"),
             [&](const std::function<void()> &meanwhile) {
                 // The same replacement as for the account directory, but through the account
                 // editor. It is loaded before the other client acts, so it holds the old account
                 // when the button is pressed.
                 AccountEditorWindow e(kJ);
                 e.reload();
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&e, QStringLiteral("按钮_删除")));
             }},
            {{QStringLiteral("INSERT INTO [期刊类别表] ([期刊类别]) VALUES ('核心类')")},
             {QStringLiteral("DELETE FROM [期刊类别表] WHERE [期刊类别] = '核心类'"),
              QStringLiteral("INSERT INTO [期刊类别表] ([期刊类别]) VALUES ('普通类')")},
             QStringLiteral("SELECT COUNT(*) FROM [期刊类别表]"),
             1,
             QStringLiteral("SELECT COUNT(*) FROM [期刊类别表] WHERE [期刊类别] = '普通类'"),
             [&](const std::function<void()> &meanwhile) {
                 // An entry of this list has no number; its text is all there is. The replacement
                 // therefore brings a different text, and the query counts the whole table: 1 row
                 // after the stale delete, 0 when nothing changed.
                 LookupListsWindow w;
                 QCOMPARE(w.findChild<QListWidget *>(QStringLiteral("列表框_期刊类别"))->count(), 1);
                 meanwhile();
                 Dialogs::queue_answer(true);
                 QVERIFY(click(&w, QStringLiteral("按钮_删除期刊类别")));
             }},
        };
        // Stops with a clear failure when the data function lists more names than there are
        // entries here.
        QVERIFY(door < doors.size());
        const Door &d = doors.at(door);
        // The seed statements run in the order given and on the test's own connection, so the rows
        // a window needs exist before it is built. A statement that fails is shown as the failure
        // text.
        for (const QString &statement : d.seed)
            QVERIFY2(exec(statement), qPrintable(statement));
        // Both queries of a door return a single count, read here as a number. An empty result
        // would read as 0.
        auto scalar = [](const QString &sql) { return query_scalar(test_db::db(), sql).toInt(); };
        // Only messages from the delete itself may count in the checks below.
        Dialogs::clear_shown();
        // The lambda is the moment `meanwhile` stands for: it does nothing in the unchanged run
        // and replaces the row in the stale one. The statements go to the other process in one
        // batch. A failed check inside it leaves only the lambda, so the delete still runs and the
        // failure is recorded.
        d.press([&] {
            if (stale)
                QVERIFY(other_process(QStringList{QStringLiteral("batch")} + d.replace));
        });
        // This variable hides the helper said() for the rest of the function. The messages are
        // joined because the question and the notice are separate ones and either may be the last.
        const QString said = messages().join(QLatin1Char('|'));
        if (stale) {
            // The other client's record and what belongs to it are left, and the user is told.
            QCOMPARE(scalar(d.all), d.kept);
            // `renamed` selects the other client's row by a value the seeded row did not have, so
            // a count of 1 means that the right row survived and not merely one with the same
            // number.
            QCOMPARE(scalar(d.renamed), 1);
            QVERIFY2(said.contains(delete_texts::kSkipped), qPrintable(said));
        } else {
            // The question named the row; the row went with what belongs to it.
            QVERIFY2(said.contains(QStringLiteral("共【1】条：")), qPrintable(said));
            // Dependants are part of this count, so a delete that left an account, a task or a
            // price behind fails here.
            QCOMPARE(scalar(d.all), 0);
        }
    }

    // The other client holds the write lock past the busy timeout: the
    // booking writes nothing, says so, and a retry books once.
    void booking_while_another_client_holds_the_lock()
    {
        // The shared connection is reopened with a wait of 200 ms, so the blocked save gives up
        // quickly instead of holding the test for the usual time. This has to come before the
        // window is built and the manuscript added, so that both work on the new connection.
        ConnectionParams p;
        p.sqlite_path = path_;
        p.busy_timeout_ms = 200;
        QVERIFY(SharedDatabase::open(p));
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        RegistrationWindow w({kA}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        fill_people(&w);
        // In SQLite BEGIN IMMEDIATE takes the write lock at once, without writing anything. Until
        // the ROLLBACK the window can still read, but its save cannot start to write.
        QVERIFY(other_exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        // Checked while the lock is still held: the user has to hear that nothing was written, not
        // that the booking went through.
        QVERIFY(last_message().contains(QStringLiteral("未写入任何数据")));
        // Frees the lock for the retry. The other client wrote nothing, so the counts below
        // concern only what the window's failed save might have left: no entry, no detail and no
        // received amount.
        QVERIFY(other_exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        // The retry books the 500 once.
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        // The second click is made in the same window with the same boxes. One entry and 500 show
        // that the failed attempt left nothing behind that is counted again; otherwise there would
        // be two entries or 1000.
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        VERIFY_LEDGER();
        // Puts back a wait of 10 seconds for the cases that follow, since the connection is shared
        // by the whole test class.
        p.busy_timeout_ms = 10000;
        QVERIFY(SharedDatabase::open(p));
    }

    void network_filesystem_types_data()
    {
        // The type is a 64-bit integer because some values do not fit a signed 32-bit one:
        // 0xFF534D42 is larger than 0x7FFFFFFF and would turn negative there, after which the
        // comparison with the positive constant would fail.
        QTest::addColumn<qint64>("magic");
        QTest::addColumn<bool>("network");
        QTest::newRow("nfs") << qint64(0x6969) << true;
        QTest::newRow("smb") << qint64(0x517B) << true;
        QTest::newRow("cifs") << qint64(0xFF534D42) << true;
        QTest::newRow("smb2") << qint64(0xFE534D42) << true;
        QTest::newRow("ext4") << qint64(0xEF53) << false;
        QTest::newRow("tmpfs") << qint64(0x01021994) << false;
    }
    void network_filesystem_types()
    {
        // Tests only the classification of a given number, so it runs without a network share. The
        // two local types guard against a function that answers yes to everything.
        QFETCH(qint64, magic);
        QFETCH(bool, network);
        QCOMPARE(is_network_filesystem_type(magic), network);
    }
    // The file lies in a temporary directory, so this holds when the system keeps such directories
    // on a local disk. Both the check of the path and the warning text made from the connection
    // settings are tested.
    void local_file_gives_no_warning()
    {
        ConnectionParams p;
        p.sqlite_path = path_;
        QVERIFY(!on_network_filesystem(path_));
        QVERIFY(network_folder_warning(p).isEmpty());
    }

private:
    // Runs the other client as a process of its own on the same file.
    bool other_process(const QStringList &args) { return ::other_process(path_, args); }

    // 财务登记 open for 钱七 (owes 2000); the other client deletes the
    // manuscript and registers 孙八 (owes 500) under the same number.
    void booking_for_reused_number()
    {
        // The window reads 2000 as open, while the row stored under the number at the time of
        // saving owes 500 and belongs to 孙八. Without a check of the identity the 2000 paid by 钱七
        // would be credited to 孙八.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 2000));
        RegistrationWindow w({kA}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        fill_people(&w);
        QVERIFY(replace_article(kA, QStringLiteral("孙八"), 500));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        // The received amount is read by number and therefore belongs to 孙八's row now. It has to
        // stay 0, and no ledger entry may exist either.
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        VERIFY_LEDGER();
    }

    // Two registrations opened on one manuscript: the second must not book
    // the open amount again.
    void booked_twice()
    {
        // Both windows are built before the first save, so both hold 500 as the open amount. This
        // is the same situation as two clients, here on a single connection.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        RegistrationWindow first({kA}, MoneyKind::Receipt);
        RegistrationWindow second({kA}, MoneyKind::Receipt);
        fill_people(&first);
        fill_people(&second);
        QVERIFY(click(&first, QStringLiteral("按钮_保存总账")));
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        // After the first save nothing is open any more, yet this window still shows 500. Booking
        // it would give two entries and 1000 received, so the amount read at opening has to be
        // compared with the stored one before writing.
        QVERIFY(click(&second, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(QStringLiteral("未结金额已在别处改变")), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        VERIFY_LEDGER();
    }

    void editor_on_reused_number()
    {
        // The same steps as row 0 of two_process_cases(), with the replacement made through the
        // second connection of this process. A failure in only one of the two points to how the
        // clients are connected and not to the check itself.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        ArticleEditorWindow w(nullptr, kA);
        QVERIFY(w.ready());
        w.press_modify();
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("钱七的备注")));
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 300));
        // The remark was typed for 钱七's manuscript. The new row has no remark, so an empty value
        // afterwards shows that nothing was carried over.
        w.press_save();
        QVERIFY2(said(stored_texts::kArticleGone), qPrintable(last_message()));
        QVERIFY(article_value(kA, QStringLiteral("文章备注")).toString().isEmpty());
        QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
    }

    // The window shows 应收款合计 from its own boxes; another client set
    // 版费合计 meanwhile. The save keeps both changes and the total follows
    // the stored parts, not the window's stale figure.
    void editor_stale_formula()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        // add_article() stores only the total. The part is set to 800 as well, so that part and
        // total agree when the window reads them.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 800 WHERE [文章编号] = ?"), {kA}));
        ArticleEditorWindow w(nullptr, kA);
        w.press_modify();
        QVERIFY(other_exec(
            QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 1500, [应收款合计] = 1500 WHERE [文章编号] = ?"),
            {kA}));
        // A change to another part of the same total. The window adds it to its own old figure,
        // 800 + 100 = 900, while the stored parts give 1500 + 100 = 1600.
        QVERIFY(set_text(&w, QStringLiteral("编辑框_代写费合计"), QStringLiteral("100")));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("版费合计")).toDouble(), 1500.0);
        QCOMPARE(article_value(kA, QStringLiteral("代写费合计")).toDouble(), 100.0);
        // The expected total is built from the stored columns. 其他应收费 and 优惠金额 were not set and
        // read as 0, so it comes to 1600. A save that wrote the window's own total would leave 900
        // next to a part of 1500.
        QCOMPARE(article_value(kA, QStringLiteral("应收款合计")).toDouble(),
                 1500.0 + 100.0 + article_value(kA, QStringLiteral("其他应收费")).toDouble()
                     - article_value(kA, QStringLiteral("优惠金额")).toDouble());
        // The window shows what is stored now.
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_版费合计")), QStringLiteral("1500"));
    }

    // 新稿登记 saved a manuscript; 送审登记 elsewhere set its journal; the
    // form's 修改 of another column keeps it and saves.
    void registration_modify_keeps_other_change()
    {
        // Starts from an empty form, because the case is about the form that created the
        // manuscript and still shows it after saving.
        ArticleRegistrationWindow w;
        QVERIFY(set_text(&w, QStringLiteral("编辑框_作者"), QStringLiteral("孙六")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章标题"), QStringLiteral("一篇新稿")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(w.saved(), qPrintable(messages().join(QLatin1Char('|'))));
        // The form assigns the number, so it is read back from its box. The other client's change
        // and the checks below need it.
        const QString number = text_of(&w, QStringLiteral("编辑框_文章编号"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = '甲刊' WHERE [文章编号] = ?"), {number}));
        // The journal was set after the form had read its row, so the form's box does not show it
        // yet. The save may write only the remark the user typed; writing every box would empty
        // 发表刊物 again.
        QVERIFY(click(&w, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("补充说明")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(w.saved(), qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(article_value(number, QStringLiteral("发表刊物")).toString(), QStringLiteral("甲刊"));
        QCOMPARE(article_value(number, QStringLiteral("文章备注")).toString(), QStringLiteral("补充说明"));
        // After the save the form has to show the other client's journal too. Otherwise a later
        // save would start from a value that is no longer stored.
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_发表刊物")), QStringLiteral("甲刊"));
    }

    void journal_editor_on_reused_number()
    {
        // 乙刊 is replaced by 甲刊 under the same number while its editor is open. The phone number
        // typed for 乙刊 must not reach 甲刊, neither now nor when the typing is saved as a new
        // journal.
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        JournalEditorWindow w(false, QStringLiteral("QK0001"));
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0001'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')")));
        w.box(QStringLiteral("联系电话"))->setText(QStringLiteral("010-1"));
        // save() returns false here although the user keeps his typing: a refusal with the text
        // kept does not count as saved. No answer is queued, and the check of the last message
        // shows that the typing is kept in that case.
        QVERIFY(!w.save());
        QVERIFY2(said(kJournalGone), qPrintable(last_message()));
        QCOMPARE(test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"), QStringLiteral("QK0001"),
                                QStringLiteral("期刊名称"))
                     .toString(),
                 QStringLiteral("甲刊"));
        QVERIFY(test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"), QStringLiteral("QK0001"),
                               QStringLiteral("联系电话"))
                    .toString()
                    .isEmpty());
        // The typing kept as a new journal (the answer given): the next save
        // adds it under a number of its own.
        QCOMPARE(last_message(), gone_texts::kKeptAsNew);
        // The second save of the same window now inserts instead of updating. The count looks for
        // the phone number under any number but QK0001, so it fails both when nothing was added
        // and when 甲刊 was overwritten.
        QVERIFY2(w.save(), qPrintable(last_message()));
        QCOMPARE(
            count(QStringLiteral("合作期刊信息表"), QStringLiteral("[联系电话] = '010-1' AND [期刊编号] <> 'QK0001'")),
            1);
    }

    // Two editors of one journal change different columns: neither resets
    // the other's; a column both changed is refused to the later one.
    void journal_editors_merge()
    {
        // The editors are constructed directly, because the openers would raise the first editor
        // instead of giving a second one on the same journal.
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        JournalEditorWindow a(false, QStringLiteral("QK0001"));
        JournalEditorWindow b(false, QStringLiteral("QK0001"));
        // The second editor was built before this save and still holds an empty phone number. Its
        // own save must leave that column alone, since its user did not touch it.
        a.box(QStringLiteral("联系电话"))->setText(QStringLiteral("010-1"));
        QVERIFY(a.save());
        b.box(QStringLiteral("期刊备注"))->setText(QStringLiteral("核心"));
        QVERIFY(b.save());
        auto stored = [](const QString &column) {
            return test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"),
                                  QStringLiteral("QK0001"), column)
                .toString();
        };
        QCOMPARE(stored(QStringLiteral("联系电话")), QStringLiteral("010-1"));
        QCOMPARE(stored(QStringLiteral("期刊备注")), QStringLiteral("核心"));
        // This editor reads 010-1. The other client then stores 020-2 and the user types 030-3, so
        // what was read, what is stored and what was typed all differ. That makes it a conflict;
        // had the user left the box alone, 020-2 would simply stay.
        JournalEditorWindow c(false, QStringLiteral("QK0001"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [合作期刊信息表] SET [联系电话] = '020-2' WHERE [期刊编号] = 'QK0001'")));
        c.box(QStringLiteral("联系电话"))->setText(QStringLiteral("030-3"));
        QVERIFY(!c.save());
        // The message has to name the column and the value stored now, so that the user can
        // decide. The stored value stays as the other client left it.
        QVERIFY(last_message().contains(QStringLiteral("【联系电话】现为：020-2")));
        QCOMPARE(stored(QStringLiteral("联系电话")), QStringLiteral("020-2"));
    }

    void author_editor_on_reused_number()
    {
        // The row is replaced by another author with the same number while the editor is open. The
        // user changes only the phone number, yet the save has to be refused because the stored
        // name is no longer the one that was read.
        QVERIFY(exec(
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0001','李作者','admin')")));
        AuthorEditorWindow w(false, QStringLiteral("ZZ0001"), false, QString());
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [作者信息表] WHERE [编号] = 'ZZ0001'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0001','张作者','admin')")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_手机1"), QStringLiteral("13900000000")));
        // In the journal editors an untouched column changed elsewhere is quietly kept. The name
        // is treated differently: it stands for the person, so a difference refuses the whole save
        // even though the user did not edit it.
        QVERIFY(!w.save());
        // No identity tells another author from a corrected one: the stored name is named.
        QVERIFY2(last_message().contains(QStringLiteral("【姓名】现为：张作者")), qPrintable(last_message()));
        QVERIFY(test_db::value(QStringLiteral("作者信息表"), QStringLiteral("编号"), QStringLiteral("ZZ0001"),
                               QStringLiteral("手机1"))
                    .toString()
                    .isEmpty());
    }

    void writer_editor_on_reused_number()
    {
        // The same rule as for the author, applied to the writer roster: 赵写手 was read, 王写手 is
        // stored, and a QQ number typed for the first must not end up with the second.
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','赵写手')")));
        WriterEditor w(true, QStringLiteral("XS0001"));
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = 'XS0001'")));
        QVERIFY(
            other_exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','王写手')")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_联系QQ"), QStringLiteral("12345")));
        // The outcome is judged by the message and by the stored row below, which still has to be
        // without a QQ number.
        w.save();
        QVERIFY2(last_message().contains(QStringLiteral("【写手姓名】现为：王写手")), qPrintable(last_message()));
        QVERIFY(test_db::value(QStringLiteral("写手信息表"), QStringLiteral("写手编号"), QStringLiteral("XS0001"),
                               QStringLiteral("联系QQ"))
                    .toString()
                    .isEmpty());
    }

    // Two 文章代写安排 opened on one 待写 manuscript: one task, 300 due.
    void arranged_twice()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','李四')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0002','王五')")));
        // All three forms are built before the first save, so each has read a manuscript without a
        // writer. The batch form takes part to show that it follows the same rule as the single
        // one.
        ArrangeDialog first(kA);
        ArrangeDialog second(kA);
        BatchArrangeDialog batch({kA});
        QVERIFY(first.ready() && second.ready() && batch.ready());
        // The box holds the writer's number and name joined by a bar. The same text is stored in
        // 代写稿人, and the refusal quotes it.
        QVERIFY(set_text(&first, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
        QVERIFY(set_text(&first, QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
        QVERIFY(click(&first, QStringLiteral("按钮_保存")));
        // Neither window replaces the writer arranged since it opened: each says who it is.
        for (ArrangeForm *d : std::initializer_list<ArrangeForm *>{&second, &batch}) {
            // Another writer and another amount, so that a save that slipped through would be
            // visible: the writer would be 王五 and the fee 500 instead of 300.
            QVERIFY(set_text(d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0002|王五")));
            QVERIFY(set_text(d, QStringLiteral("编辑框_任务金额"), QStringLiteral("500")));
            QVERIFY(click(d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(arranged_elsewhere_text(QStringLiteral("XS0001|李四"))),
                     qPrintable(last_message()));
        }
        // One task for the three attempts. The writer and the fee are still those of the first
        // save.
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|李四"));
        QCOMPARE(article_value(kA, QStringLiteral("应交代写费")).toDouble(), 300.0);
        // The first window arranges again from where its own save left it.
        QVERIFY(set_text(&first, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0002|王五")));
        // The first form is allowed to change the writer because the stored one comes from its own
        // save. The task count stays at 1, so arranging again replaces the open task and does not
        // add a second one.
        QVERIFY(click(&first, QStringLiteral("按钮_保存")));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
    }

    // 送审登记 opened on a manuscript in review (to send it again); the
    // review concluded elsewhere meanwhile: it stays concluded.
    void resubmission_after_conclusion()
    {
        // The dialog accepts a manuscript that is already in review, since it may be sent out
        // again. The status it sets is also 在审稿件, so a save that did not compare the status would
        // undo the conclusion without anyone noticing.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在审稿件")));
        SubmissionDialog d({kA});
        QVERIFY(d.ready());
        QVERIFY(other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '审结稿件', [审稿结果] = '审稿通过' "
                                          "WHERE [文章编号] = ?"),
                           {kA}));
        // The reviewer is typed to make a partial write visible. He has to be missing afterwards,
        // because the refusal covers the whole save.
        QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("审结稿件"));
        QVERIFY(article_value(kA, QStringLiteral("审稿人")).toString().isEmpty());
    }

    // 送审登记 open showing 甲刊; another process sets 乙刊. Left as shown, the
    // journal stays 乙刊 and the submission saves; typed as 丙刊 it is a
    // conflict naming 乙刊, and after 载入最新数据 the next save stores 丙刊.
    void submission_merges_journal(const QString &typed, const QString &stored)
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待审稿件")));
        // add_article() does not set a journal, so the one that the dialog shows on opening is
        // stored here first.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = '甲刊' WHERE [文章编号] = ?"), {kA}));
        SubmissionDialog d({kA});
        QVERIFY(d.ready());
        // The `sql` command takes a statement and then the values for its placeholders in order:
        // the journal, then the manuscript number.
        QVERIFY(other_process({QStringLiteral("sql"),
                               QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = ? WHERE [文章编号] = ?"),
                               QStringLiteral("乙刊"), kA}));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审")));
        auto *journal = d.findChild<QComboBox *>(QStringLiteral("组合框_发表刊物"));
        QVERIFY(journal);
        // Only the run with a typed journal is a conflict: 甲刊 was read, 乙刊 is stored and 丙刊 is
        // typed. In the other run the box still equals what was read, so the save has nothing to
        // write for this column.
        if (!typed.isEmpty()) {
            journal->setEditText(typed);
            // The answer has to be queued before the click, because the question comes up during
            // the save.
            Dialogs::queue_answer(true); // 载入最新数据
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(QStringLiteral("【发表刊物】现为：乙刊")), qPrintable(last_message()));
            // The submission did not go through in part either: the status is still the one before
            // the review. The typed journal stays in the box after loading, so the user does not
            // have to enter it again.
            QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
            QCOMPARE(journal->currentText(), typed);
            // Empties the message list, so that the check of the last message below concerns the
            // second save.
            Dialogs::clear_shown();
        }
        // In the conflict run this is the second save. It now starts from 乙刊 as the value read, so
        // the typed 丙刊 counts as a change the user wants and is stored.
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(review_texts::kSaved), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("发表刊物")).toString(), stored);
        QCOMPARE(article_value(kA, QStringLiteral("审稿人")).toString(), QStringLiteral("赵审"));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
    }

    // The 寄刊 correction merges on the mailing it shows: a box left as read
    // keeps what another process stored, a box changed on both sides is a
    // conflict (载入最新数据, then saved), and a mailing deleted and its
    // number given to another row is refused, that row untouched.
    void mailing_correction_merges()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待寄刊稿件")));
        // The mailing is added through the function and not through the dialog, so the dialog
        // below opens on a row it did not write itself. The fields are text because they stand for
        // what a user types.
        MailingFields f;
        f.date_text = QStringLiteral("2026-12-1");
        f.sender = QStringLiteral("张三");
        f.count_text = QStringLiteral("1");
        f.receiver = QStringLiteral("钱七");
        f.address = QStringLiteral("北京");
        f.phone = QStringLiteral("139");
        const StageResult added = add_mailing(test_db::db(), kA, f);
        QVERIFY2(added.ok, qPrintable(added.message));
        // The new mailing's number, which all later statements and checks use. It would be an
        // empty string if the result carried no key, and the comparison with the dialog's current
        // mailing would then fail.
        const QString mail = added.keys.value(0);
        // arg() fills in the column name; the value and the mailing number go in through the
        // placeholders.
        const QString set_column = QStringLiteral("UPDATE [寄刊登记表] SET %1 = ? WHERE [寄刊编号] = ?");
        MailingDialog d(kA);
        QVERIFY(d.ready());
        QCOMPARE(d.current_mailing(), mail);

        // The remark changes after the dialog was opened, so its box is out of date. The user then
        // changes only the number of copies, from 1 to 3, and both changes have to be stored.
        QVERIFY(other_process(
            {QStringLiteral("sql"), set_column.arg(QStringLiteral("[备注]")), QStringLiteral("他改"), mail}));
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("3")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 3);
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("他改"));

        // A second correction of the same dialog saves from its own last save.
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        // The values the dialog compares with have to move on after its own save. If it still
        // compared with the 1 read on opening, the 3 it stored itself would look like another
        // client's change and this save would be refused.
        QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("4")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 4);

        // Now both sides change the same column, 邮件编号. The remark is changed by the user only, to
        // see whether it is held back together with the column in conflict.
        QVERIFY(other_process(
            {QStringLiteral("sql"), set_column.arg(QStringLiteral("[邮件编号]")), QStringLiteral("他的单号"), mail}));
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_邮件编号"), QStringLiteral("我的单号")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_备注"), QStringLiteral("我改")));
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(QStringLiteral("【邮件编号】现为：他的单号")), qPrintable(last_message()));
        // A conflict leaves the dialog in editing. Neither of the user's two columns is stored,
        // not even the remark that nobody else touched: the save writes everything or nothing.
        QVERIFY(d.editing());
        QCOMPARE(mailing_value(mail, QStringLiteral("邮件编号")).toString(), QStringLiteral("他的单号"));
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("他改"));
        Dialogs::clear_shown();
        // The same typing is saved again without further input. The latest data is loaded now, so
        // the user's values replace the other client's and both columns are stored.
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("邮件编号")).toString(), QStringLiteral("我的单号"));
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("我改"));

        // Deleted elsewhere and the number given to another mailing.
        QVERIFY(other_process(
            {QStringLiteral("sql"), QStringLiteral("DELETE FROM [寄刊登记表] WHERE [寄刊编号] = ?"), mail}));
        // The new row differs from the old one in its number of copies, 7, and its remark. These
        // two values show later whether the correction touched it.
        QVERIFY(other_process({QStringLiteral("sql"),
                               QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[寄刊数量],[备注]) "
                                              "VALUES (?,?,7,'另一次')"),
                               mail, kA}));
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("9")));
        // The user typed 9 for the deleted mailing. Under the same number there is now a mailing
        // of 7 copies, and an update by number alone would turn it into 9.
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(said(stored_texts::record_gone(QStringLiteral("寄刊信息"))), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 7);
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("另一次"));
        // Kept as a new mailing (the answer given): the next save adds it
        // under the next number and leaves the other one as it is.
        QCOMPARE(last_message(), gone_texts::kKeptAsNew);
        // The dialog is still in editing, so the button is pressed again without starting a new
        // correction. There must be one mailing with 9 copies, and the one under the old number
        // must still have 7.
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ? AND [寄刊数量] = 9"), {kA}), 1);
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 7);
    }

    void new_manuscript_moved_on()
    {
        // The function is called directly with the status name the list would pass. The list
        // showed 新稿件, but the writing has already begun elsewhere, so a move to review has to be
        // refused.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("新稿件")));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在写稿件' WHERE [文章编号] = ?"), {kA}));
        // The manuscript exists and is the same one; only its status differs. The message
        // therefore has to be the one about a changed status, not the one about a manuscript that
        // is gone.
        const StageMove r = move_to_next_stage(test_db::db(), {kA}, new_articles_texts::kToReview);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(stored_texts::kStatusChanged));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
    }

    // 修改账目 open on an entry of 1200.3 itemised as 1000.1 + 200.2; another
    // client deletes the 1000.1 detail (the entry follows to 200.2). The
    // editor's save must not put 1200.3 back.
    void entry_editor_after_detail_deleted()
    {
        const QString kB = QStringLiteral("WG2026120004");
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 1000.1));
        QVERIFY(add_article(kB, QStringLiteral("孙八"), 200.2));
        LedgerEntry e;
        e.responsible = QStringLiteral("admin【admin】");
        e.counterparty = QStringLiteral("付款人");
        // The amounts have decimals on purpose: the entry is 1000.1 + 200.2 = 1200.3, and the
        // lines built below for the two manuscripts have to add up to it.
        e.income = 1200.3;
        e.occurred = QDateTime::currentDateTime();
        const auto lines = registration_lines(test_db::db(), QStringLiteral("ZZ"), {kA, kB}, MoneyKind::Receipt);
        const BookingResult booked = book_ledger_entry(test_db::db(), e, *lines);
        QVERIFY2(booked.ok, qPrintable(booked.message));
        EntryEditorWindow w(true, true, booked.entry_number);
        QVERIFY(w.ready());
        // Deleted through the second connection, as the other client would do it. The last
        // argument is what the entry has to amount to afterwards: 1200.3 - 1000.1 = 200.2.
        const LedgerDeletion gone = delete_ledger_detail(other(), booked.detail_numbers.first(), 200.2);
        QVERIFY2(gone.ok, qPrintable(gone.message));
        // The user changes the summary only and does not touch the amount. The window still holds
        // 1200.3, and writing it back would leave an entry larger than its one remaining detail.
        w.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("改摘要"));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(QStringLiteral("明细已在别处修改")), qPrintable(last_message()));
        // The entry keeps the reduced amount, so the refusal left the other client's deletion in
        // force.
        QCOMPARE(load_entry(test_db::db(), booked.entry_number)->income, 200.2);
        VERIFY_LEDGER();
    }

    void mailing_of_deleted_manuscript()
    {
        // The manuscript is deleted and its number not given out again, so no row is found at all.
        // The mailing must not be stored either, or it would belong to a manuscript that does not
        // exist.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待寄刊稿件")));
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kA}));
        MailingFields f;
        f.date_text = QStringLiteral("2026-12-1");
        f.sender = QStringLiteral("张三");
        f.count_text = QStringLiteral("1");
        f.receiver = QStringLiteral("李四");
        f.address = QStringLiteral("北京");
        f.phone = QStringLiteral("139");
        const StageResult r = add_mailing(test_db::db(), kA, f);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(stored_texts::kArticleGone), qPrintable(r.message));
        QCOMPARE(count(QStringLiteral("寄刊登记表")), 0);
    }

    void transfer_of_reused_number()
    {
        // The identity is read before the replacement, as a window does on opening. Number and
        // status are the same afterwards, so the identity passed with the record is the only thing
        // that can show the difference.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0));
        const QVariant identity =
            read_row_identity(test_db::db(), QStringLiteral("文章信息表"), kA, QStringLiteral("文章编号")).value_or({});
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("待审稿件")));
        TransferRecord t;
        t.article = kA;
        t.article_identity = identity;
        t.transferor = QStringLiteral("甲");
        t.receiver = QStringLiteral("乙");
        // The refusal has to leave the new manuscript's status alone as well as the transfer
        // table.
        const TransferSaveResult r = store_transfer(test_db::db(), t, QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, stored_texts::kArticleGone);
        QCOMPARE(count(QStringLiteral("文章转让信息表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
    }

    void account_of_deleted_journal()
    {
        // The journal is removed without a successor. The call passes no identity here, so the
        // refusal has to come from the missing row; the account would otherwise be left without a
        // journal.
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0777','旧刊')")));
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [合作期刊信息表]")));
        const RecordSave r = add_account(test_db::db(), QStringLiteral("QK0777"),
                                         {{QStringLiteral("户名"), QStringLiteral("StaleHolder")},
                                          {QStringLiteral("账号"), QStringLiteral("777-STALE")}});
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(kJournalGone));
        QCOMPARE(count(QStringLiteral("期刊收款账户表")), 0);
    }

    // 文章代写完成登记 open on a manuscript being written; another client
    // sends it to review meanwhile.
    void completion_after_move()
    {
        // The dialog is opened for the manuscript, without a task number. In that form a moved
        // manuscript refuses the whole completion, the task included. Opened for a certain task,
        // the dialog finishes the task and leaves the manuscript, as
        // task_completion_after_the_manuscript_moved_on() shows.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) "
                                    "VALUES ('XS0001-202612001', ?, 'XS0001', '在写稿件')"),
                     {kA}));
        CompleteDialog d(kA);
        QVERIFY(d.ready());
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待审稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        // Neither the manuscript nor the task may carry a trace of the completion: no finishing
        // time here, and the task below still in writing.
        QVERIFY(article_value(kA, QStringLiteral("代写完成时间")).isNull());
        QCOMPARE(
            test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("文章编号"), kA, QStringLiteral("任务状态"))
                .toString(),
            QStringLiteral("在写稿件"));
    }

    void completion_of_reused_number()
    {
        // The new manuscript has the same status as the old one, so a check of the status alone
        // would let the completion through and mark 赵六's manuscript as written.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在写稿件")));
        CompleteDialog d(kA);
        QVERIFY(d.ready());
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("在写稿件")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
        QVERIFY(article_value(kA, QStringLiteral("代写完成时间")).isNull());
    }

    // 批量代写完成登记 over three manuscripts: one deleted meanwhile is left
    // out; one moved on stops the batch and nothing is written.
    void batch_completion()
    {
        // The numbers also serve as author names in the loop below, so each manuscript gets a
        // title of its own.
        const QString kB = QStringLiteral("WG2026120004");
        const QString kC = QStringLiteral("WG2026120005");
        for (const QString &n : {kA, kB, kC})
            QVERIFY(add_article(n, n, 0, QStringLiteral("在写稿件")));
        {
            // The inner block destroys the first dialog before the second one is opened on the two
            // manuscripts that are left.
            BatchCompleteDialog d({kA, kB, kC});
            QVERIFY(d.ready());
            QVERIFY(other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待审稿件' WHERE [文章编号] = ?"),
                               {kC}));
            // Checked before it is used, because the next line would otherwise work on a null
            // pointer when the box is missing.
            QVERIFY(child<QCheckBox>(&d, QStringLiteral("选择框1")));
            child<QCheckBox>(&d, QStringLiteral("选择框1"))->setChecked(true);
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            // The message has to begin with the number of the manuscript that stopped the batch,
            // since the user sees three of them and has to know which one moved.
            QVERIFY2(last_message().contains(kC + QStringLiteral("：") + stored_texts::kStatusChanged),
                     qPrintable(last_message()));
            // The first two were ready to be completed and still stay in writing. One manuscript
            // that moved on holds back the whole batch.
            for (const QString &n : {kA, kB})
                QCOMPARE(article_value(n, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
            QCOMPARE(article_value(kC, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        }
        BatchCompleteDialog d({kA, kB});
        // A deletion is handled differently from a move: there is nothing left to complete for
        // this number, so the batch goes on without it.
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kB}));
        child<QCheckBox>(&d, QStringLiteral("选择框1"))->setChecked(true);
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QCOMPARE(last_message(), ghost_texts::kBatchCompleted);
        // The remaining manuscript is completed. The count below shows that the deleted one was
        // not created again by the save.
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
        QCOMPARE(count(QStringLiteral("文章信息表"), QStringLiteral("[文章编号] = ?"), {kB}), 0);
    }

    // 改变稿件状态 open; another client moves the manuscript meanwhile.
    void status_change_after_move()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待审稿件")));
        // The window reads 待审稿件 on opening. The other client moves the manuscript to 在审稿件, and the
        // user confirms without choosing anything.
        StatusChangeWindow w(nullptr, kA, QStringLiteral("钱七的文章"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在审稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(click(&w, QStringLiteral("按钮1")));
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        // Read afresh, the move goes through.
        StatusChangeWindow again(nullptr, kA, QStringLiteral("钱七的文章"));
        // A window opened on the current status may make the same move. Nothing was picked in it,
        // so the status stored is the one offered first, kInitialOfferedStatus.
        QVERIFY(click(&again, QStringLiteral("按钮1")));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), kInitialOfferedStatus);
    }

    // 出刊登记, 批量寄刊 and 新稿件's next stage open; the other client deletes
    // the manuscript and registers another under its number, in the very
    // status the window's tab lists. None of them moves the newcomer.
    void stage_moves_of_reused_number()
    {
        // Three windows are tested one after the other on the same number. Each time the new
        // manuscript gets exactly the status the window expects, so comparing the status would not
        // be enough.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待出刊稿件")));
        PublicationDialog publication({kA});
        QVERIFY(publication.ready());
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("待出刊稿件")));
        QVERIFY(click(&publication, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));

        // Moves the row that is stored now, 赵六's, on to the status the mailing dialog lists. The
        // next dialog opens on that row and sees it replaced in turn.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待寄刊稿件' WHERE [文章编号] = ?"), {kA}));
        BatchMailingDialog mailing({kA});
        QVERIFY(mailing.ready());
        // The receiver belongs to the manuscript the dialog was opened on. He must not become the
        // receiver of a mailing for the new one, so the mailing table has to stay empty.
        QVERIFY(set_text(&mailing, QStringLiteral("编辑框_收件人"), QStringLiteral("钱七")));
        QVERIFY(replace_article(kA, QStringLiteral("孙八"), 0, QStringLiteral("待寄刊稿件")));
        QVERIFY(click(&mailing, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待寄刊稿件"));

        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '新稿件' WHERE [文章编号] = ?"), {kA}));
        // This last window is judged by the stored status alone: the new manuscript has to be a
        // 新稿件 still.
        NextStageDialog next(kA, QStringLiteral("孙八的文章"));
        QVERIFY(replace_article(kA, QStringLiteral("周九"), 0, QStringLiteral("新稿件")));
        QVERIFY(click(&next, QStringLiteral("按钮1")));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("新稿件"));
    }

    // 添加修改期刊账户, 期刊报价编辑 and 期刊收录平台 open on a journal; the other
    // client deletes it and adds another journal under its number.
    void journal_tools_on_reused_number()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0777','旧刊')")));
        // The account is added for the old journal, with the journal's identity read just before.
        // It gives the account window a row to show, and the count below starts from 1 because of
        // it.
        const RecordSave r =
            add_account(test_db::db(), QStringLiteral("QK0777"),
                        {{QStringLiteral("户名"), QStringLiteral("甲")}, {QStringLiteral("账号"), QStringLiteral("1")}},
                        read_journal_identity(test_db::db(), QStringLiteral("QK0777")));
        QVERIFY2(r.ok, qPrintable(r.message));
        // All three windows are opened on the old journal before it is replaced, so one
        // replacement serves for the three checks.
        AccountEditorWindow accounts(QStringLiteral("QK0777"));
        QuotationEditorWindow quotation(true, QStringLiteral("QK0777"), 0);
        PlatformsWindow platforms(QStringLiteral("QK0777"));
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0777'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0777','新刊')")));

        // A new account, so there is no old account row that could reveal the change; the window
        // has to check the journal itself. The count stays at the one account stored before.
        QVERIFY(click(&accounts, QStringLiteral("按钮_新增")));
        QVERIFY(set_text(&accounts, QStringLiteral("编辑框_户名"), QStringLiteral("StaleHolder")));
        QVERIFY(!accounts.save());
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("期刊收款账户表")), 1);

        // The quotation is filled in with contact and price first, so that the refusal comes from
        // the journal and not from an empty box.
        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_联系人姓名"), QStringLiteral("王联系")));
        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_联系人编号"), QStringLiteral("LX0001")));
        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_合作价格"), QStringLiteral("100")));
        QVERIFY(!quotation.save());
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 0);

        // The third window on the same terms: a platform entered for the old journal must not be
        // listed under the new one.
        QVERIFY(click(&platforms, QStringLiteral("按钮_新增")));
        QVERIFY(set_text(&platforms, QStringLiteral("编辑框_平台名称"), QStringLiteral("知网")));
        QVERIFY(click(&platforms, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("合作期刊收录平台表")), 0);
    }

    // 添加修改代写任务 open on a task: the other client changes its amount,
    // deletes it, or gives its manuscript's number to another manuscript.
    void task_editor_beside_other_client()
    {
        // The task number begins with the number of its writer, XS0001, the writer the editors
        // below are opened for.
        const QString kTask = QStringLiteral("XS0001-202612001");
        // Empties the task table and stores the task with its amount of 300, so a block can start
        // from the same state after an earlier one deleted the task.
        auto make_task = [&] {
            return test_db::clear({QStringLiteral("代写任务明细表")})
                && exec(QStringLiteral(
                            "INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[文章标题],[任务金额],"
                            "[任务状态]) VALUES (?, ?, 'XS0001', '钱七的文章', 300, '在写稿件')"),
                        {kTask, kA});
        };
        auto task_amount = [&] {
            return test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                  QStringLiteral("任务金额"));
        };
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','李四')")));
        QVERIFY(make_task());
        {
            // Read 300, stored 500, typed 400: both sides changed the amount. The save is refused,
            // the message names 500, and 500 stays.
            TaskEditor w(QStringLiteral("XS0001"), QStringLiteral("李四"), kTask);
            QVERIFY(w.ready());
            QVERIFY(other_exec(QStringLiteral("UPDATE [代写任务明细表] SET [任务金额] = 500 WHERE [任务编号] = ?"),
                               {kTask}));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(stored_texts::kChangedMeanwhile), qPrintable(last_message()));
            QVERIFY(last_message().contains(QStringLiteral("【任务金额】现为：500")));
            QCOMPARE(task_amount().toDouble(), 500.0);
        }
        {
            // A column nobody else touched is saved beside the other change.
            TaskEditor w(QStringLiteral("XS0001"), QStringLiteral("李四"), kTask);
            // This editor was opened after the first block and read 500. The amount changes to
            // 600, but the user edits only the description, so both values have to be stored side
            // by side.
            QVERIFY(other_exec(QStringLiteral("UPDATE [代写任务明细表] SET [任务金额] = 600 WHERE [任务编号] = ?"),
                               {kTask}));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务说明"), QStringLiteral("三千字")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QCOMPARE(task_amount().toDouble(), 600.0);
            QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                    QStringLiteral("任务说明"))
                         .toString(),
                     QStringLiteral("三千字"));
        }
        {
            TaskEditor w(QStringLiteral("XS0001"), QStringLiteral("李四"), kTask);
            // The manuscript and the writer still exist; only the task is gone. The refused save
            // must not bring it back, hence the count of 0.
            QVERIFY(other_exec(QStringLiteral("DELETE FROM [代写任务明细表] WHERE [任务编号] = ?"), {kTask}));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QVERIFY2(said(stored_texts::record_gone(QStringLiteral("代写任务"))), qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("代写任务明细表")), 0);
        }
        QVERIFY(make_task());
        {
            // Here the task row itself is untouched, but its manuscript was replaced. Saving a
            // task also writes to the manuscript, which would make 李四 the writer of 赵六's text, so
            // the amount stays at 300 and the new manuscript gets no writer.
            TaskEditor w(QStringLiteral("XS0001"), QStringLiteral("李四"), kTask);
            QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("待审稿件")));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
            QCOMPARE(task_amount().toDouble(), 300.0);
            QVERIFY(article_value(kA, QStringLiteral("代写稿人")).toString().isEmpty());
            QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        }
        {
            // A new task for a picked manuscript whose number went to another.
            QVERIFY(test_db::clear({QStringLiteral("代写任务明细表")}));
            // An empty task number opens the editor for a new task. The manuscript is picked while
            // it belongs to 赵六 and has gone to 周九 when the save comes, so the identity has to be
            // taken at the moment of picking.
            TaskEditor w(QStringLiteral("XS0001"), QStringLiteral("李四"), QString());
            QVERIFY(w.ready());
            w.set_article(kA, QStringLiteral("赵六的文章"));
            QVERIFY(replace_article(kA, QStringLiteral("周九"), 0, QStringLiteral("待写稿件")));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("代写任务明细表")), 0);
            QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待写稿件"));
        }
    }

    // A window picks writer XS0001 李四; another process deletes him (and
    // registers 王五 under his number): no task is saved, the manuscript stays
    // as it was, so no later writer inherits a task or its fee.
    void task_for_writer_gone_meanwhile(const QString &window, bool renumbered)
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','李四')")));
        // Holds whichever window the case asks for as a plain widget, since the task editor and
        // the two arranging forms are handled alike from here on. What needs the real type, such
        // as ready() or set_article(), is done before the window is moved in.
        std::unique_ptr<QWidget> w;
        if (window == QStringLiteral("添加任务")) {
            auto e = std::make_unique<TaskEditor>(QStringLiteral("XS0001"), QStringLiteral("李四"), QString());
            QVERIFY(e->ready());
            e->set_article(kA, QStringLiteral("钱七的文章"));
            w = std::move(e);
        } else {
            std::unique_ptr<ArrangeForm> d;
            if (window == QStringLiteral("文章代写安排"))
                d = std::make_unique<ArrangeDialog>(kA);
            else
                d = std::make_unique<BatchArrangeDialog>(QStringList{kA});
            QVERIFY(d->ready());
            QVERIFY(set_text(d.get(), QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
            w = std::move(d);
        }
        // The amount box has the same name in all three windows. The 300 is the fee that a later
        // writer under the same number would inherit if the save went through.
        QVERIFY(set_text(w.get(), QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
        QVERIFY(other_process(
            {QStringLiteral("sql"), QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = 'XS0001'")}));
        if (renumbered)
            QVERIFY(other_process(
                {QStringLiteral("sql"), QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES "
                                                       "('XS0001','王五')")}));
        QVERIFY(click(w.get(), QStringLiteral("按钮_保存")));
        const QString said = last_message();
        // The two runs need different messages. With a new writer under the number, the name
        // differs from the one picked and the stored name is given; with no writer there, the
        // record is reported as gone.
        QVERIFY2(said.contains(renumbered ? QStringLiteral("【写手姓名】现为：王五")
                                          : stored_texts::record_gone(QStringLiteral("写手"))),
                 qPrintable(said));
        // Nothing may be written in part: no task, no new status and no writer on the manuscript.
        QCOMPARE(count(QStringLiteral("代写任务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待写稿件"));
        QVERIFY(article_value(kA, QStringLiteral("代写稿人")).toString().isEmpty());
        // The writer as stored now saves.
        if (renumbered && window != QStringLiteral("添加任务")) {
            // 添加任务 is left out of this step because its writer is fixed by the constructor and
            // cannot be typed in. In the two arranging forms the user can enter the writer stored
            // now, and the same open window then saves.
            QVERIFY(set_text(w.get(), QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|王五")));
            QVERIFY(click(w.get(), QStringLiteral("按钮_保存")));
            QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|王五"));
            QCOMPARE(count(QStringLiteral("代写任务明细表")), 1);
        }
    }

    // 李四's task, then 王五's task added (the manuscript is 王五's now); a
    // correction of 李四's old task leaves the manuscript with 王五. A
    // correction of 王五's task, the current one, still sets its start.
    void earlier_task_keeps_the_writer()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','李四')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0002','王五')")));
        // Adds a task the way a user does, through the editor. The results are not checked inside;
        // the writer and the count of 2 below show whether both tasks were stored.
        const auto add = [&](const QString &number, const QString &name, const QString &start) {
            TaskEditor e(number, name, QString());
            e.set_article(kA, QStringLiteral("钱七的文章"));
            set_text(&e, QStringLiteral("编辑框_开始时间"), start);
            set_text(&e, QStringLiteral("编辑框_任务金额"), QStringLiteral("100"));
            click(&e, QStringLiteral("按钮_保存"));
        };
        // The order matters: the task added last decides whose manuscript it is. The start dates
        // differ, so the manuscript's start shows which of the two tasks was written through.
        add(QStringLiteral("XS0001"), QStringLiteral("李四"), QStringLiteral("2024-3-1"));
        add(QStringLiteral("XS0002"), QStringLiteral("王五"), QStringLiteral("2024-4-1"));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        // Finds the task number by the writer. This is clear-cut here because each of the two
        // writers has one task.
        const auto task_of = [&](const QString &writer) {
            return query_scalar(test_db::db(),
                                QStringLiteral("SELECT [任务编号] FROM [代写任务明细表] WHERE [写手编号] = ?"),
                                {writer})
                .toString();
        };
        {
            TaskEditor old(QStringLiteral("XS0001"), QStringLiteral("李四"), task_of(QStringLiteral("XS0001")));
            QVERIFY(old.ready());
            // Only the description changes. The correction has to be stored on the old task
            // without passing the old writer or start date on to the manuscript.
            QVERIFY(set_text(&old, QStringLiteral("编辑框_任务说明"), QStringLiteral("补充参考文献")));
            QVERIFY(click(&old, QStringLiteral("按钮_保存")));
        }
        QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("写手编号"), QStringLiteral("XS0001"),
                                QStringLiteral("任务说明"))
                     .toString(),
                 QStringLiteral("补充参考文献"));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        // 1 April is the start of the second task. If the correction of the first one had been
        // passed on, 1 March would stand here.
        QCOMPARE(article_value(kA, QStringLiteral("代写开始时间")).toString(), QStringLiteral("2024-04-01 00:00:00"));
        {
            TaskEditor current(QStringLiteral("XS0002"), QStringLiteral("王五"), task_of(QStringLiteral("XS0002")));
            // The other side of the rule: a change to the current task still has to reach the
            // manuscript, so its start moves from 1 to 5 April.
            QVERIFY(set_text(&current, QStringLiteral("编辑框_开始时间"), QStringLiteral("2024-4-5")));
            QVERIFY(click(&current, QStringLiteral("按钮_保存")));
        }
        QCOMPARE(article_value(kA, QStringLiteral("代写开始时间")).toString(), QStringLiteral("2024-04-05 00:00:00"));
    }

    // Two 寄刊登记 open on one manuscript: the first saves, then the second
    // (also after 撤销 and 新增, which proposes the next number) saves too:
    // the manuscript already holds the status the mailing sets.
    void second_mailing_saves()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待寄刊稿件")));
        // Both dialogs read 待寄刊稿件. After the first save the manuscript stands at 已寄刊稿件, which
        // differs from what the second one read but is the very status the second one would set.
        MailingDialog first(kA);
        MailingDialog second(kA);
        QVERIFY(first.ready() && second.ready());
        // Starts a new mailing, fills in the receiver's data and saves. The results are ignored
        // here; callers look at editing(), which stays true after a refusal.
        const auto mail = [](MailingDialog &d) {
            click(&d, QStringLiteral("按钮_新增"));
            set_text(&d, QStringLiteral("编辑框_收件人"), QStringLiteral("钱七"));
            set_text(&d, QStringLiteral("编辑框_收件地址"), QStringLiteral("北京海淀"));
            set_text(&d, QStringLiteral("编辑框_收件电话"), QStringLiteral("13800000000"));
            click(&d, QStringLiteral("按钮_保存"));
        };
        mail(first);
        QVERIFY2(!first.editing(), qPrintable(last_message()));
        // Starts and cancels once before the real attempt, so that the proposed number is asked
        // for a second time after the first dialog has used one.
        click(&second, QStringLiteral("按钮_新增"));
        click(&second, QStringLiteral("按钮_撤销"));
        mail(second);
        QVERIFY2(!second.editing(), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        // Moved elsewhere to another status meanwhile, it is still refused.
        MailingDialog third(kA);
        // The third dialog was opened at 已寄刊稿件, and this change takes the manuscript back to
        // 待寄刊稿件. The status is then neither the one read nor the one the mailing sets, so the save
        // has to be refused.
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待寄刊稿件' WHERE [文章编号] = ?"), {kA}));
        mail(third);
        // The refusal names its cause, not a failure, and says where the
        // manuscript stands; the next 保存 of the same dialog goes through.
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QVERIFY2(!last_message().contains(QStringLiteral("失败")), qPrintable(last_message()));
        QVERIFY2(last_message().contains(QStringLiteral("待寄刊稿件")), qPrintable(last_message()));
        // Still the two mailings from before: the refused one left no row.
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        QVERIFY(third.editing());
        // Pressed without starting a new mailing, so the typed receiver is used again. The refusal
        // has to bring the dialog up to date with the stored status, or this save would be refused
        // for ever.
        click(&third, QStringLiteral("按钮_保存"));
        QVERIFY2(!third.editing(), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 3);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        // The batch dialog, on the same terms.
        BatchMailingDialog batch({kA});
        QVERIFY(batch.ready());
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待寄刊稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(set_text(&batch, QStringLiteral("编辑框_收件人"), QStringLiteral("钱七")));
        QVERIFY(click(&batch, QStringLiteral("按钮_保存")));
        // A refusal is a result of its own, apart from a failed write, and the user must not read
        // the word 失败 for it. The second click then saves the fourth mailing.
        QVERIFY(batch.last_outcome() && batch.last_outcome()->is_refused());
        QVERIFY2(!last_message().contains(QStringLiteral("失败")), qPrintable(last_message()));
        QVERIFY(click(&batch, QStringLiteral("按钮_保存")));
        QVERIFY2(batch.last_outcome() && batch.last_outcome()->ok, qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 4);
    }

    // 批量修改字段值 open on 钱七's manuscript; another process deletes it and
    // registers 赵六's under the number: nothing is written.
    void batch_field_on_reused_number()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        BatchFieldWindow w(nullptr, {kA});
        QVERIFY(w.ready());
        QVERIFY(other_process({QStringLiteral("replace"), kA, QStringLiteral("赵六"), QStringLiteral("300"),
                               QStringLiteral("待审稿件")}));
        // The field and the value are chosen after the replacement, with the window still holding
        // 钱七's manuscript. The reviewer typed for it must not be stored with 赵六's.
        child<QComboBox>(&w, QStringLiteral("组合框_字段名称"))->setCurrentText(QStringLiteral("审稿人"));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_字段值"), QStringLiteral("钱七的审稿人")));
        QVERIFY(click(&w, QStringLiteral("按钮_确定修改")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QVERIFY(article_value(kA, QStringLiteral("审稿人")).toString().isEmpty());
        QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
        // Opened on the manuscript stored now, the same change saves.
        BatchFieldWindow again(nullptr, {kA});
        // Shows that the refusal came from the outdated window and not from the field or the
        // number: a window opened now makes the same kind of change.
        child<QComboBox>(&again, QStringLiteral("组合框_字段名称"))->setCurrentText(QStringLiteral("审稿人"));
        QVERIFY(set_text(&again, QStringLiteral("编辑框_字段值"), QStringLiteral("赵审")));
        QVERIFY(click(&again, QStringLiteral("按钮_确定修改")));
        QCOMPARE(article_value(kA, QStringLiteral("审稿人")).toString(), QStringLiteral("赵审"));
    }

    // The batch offers what the record editor lets the user type: never a
    // figure or status the ledger derives. A money part carries its totals.
    void batch_field_offers_what_the_editor_types()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        BatchFieldWindow w(nullptr, {kA});
        const QStringList offered = items_of(&w, QStringLiteral("组合框_字段名称"));
        // These columns are worked out from bookings or other amounts. Typing them in a batch
        // would set them apart from the figures they are derived from, so they must not be in the
        // list.
        for (const char *c : {"财务收入状态", "财务支出状态", "实收款合计", "应交款合计", "支出合计", "文章利润"})
            QVERIFY2(!offered.contains(QString::fromUtf8(c)), c);
        for (const char *c : {"文章编号", "审稿人", "应收款合计", "应交版面费"})
            QVERIFY2(offered.contains(QString::fromUtf8(c)), c);
        // Asks the same formulas the record editor uses which totals depend on 应交版面费. The list
        // must not be empty, or the loop below would check nothing.
        const QStringList totals = fee_totals_following(kEditorForm, QStringLiteral("应交版面费"));
        QVERIFY(!totals.isEmpty());
        child<QComboBox>(&w, QStringLiteral("组合框_字段名称"))->setCurrentText(QStringLiteral("应交版面费"));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_字段值"), QStringLiteral("450")));
        QVERIFY(click(&w, QStringLiteral("按钮_确定修改")));
        QCOMPARE(article_value(kA, QStringLiteral("应交版面费")).toDouble(), 450.0);
        // The totals the editor's formulas keep from it follow.
        for (const QString &t : totals)
            QVERIFY2(!article_value(kA, t).isNull(), qPrintable(t));
        // The total consists of the page fee and the writing fee. The writing fee was not set and
        // reads as 0, so 450 is expected. 应交款合计 is not offered for typing, yet it has to be
        // written here.
        if (totals.contains(QStringLiteral("应交款合计")))
            QCOMPARE(article_value(kA, QStringLiteral("应交款合计")).toDouble(),
                     450.0 + article_value(kA, QStringLiteral("应交代写费")).toDouble());
    }

    // 任务完成登记 of a writer's task whose manuscript moved on (改变稿件状态
    // put it in review): the task is completed, the manuscript left as it
    // is, and the dialog says so. A move made by another client while the
    // dialog is open ends the same way as one made before it opened.
    void task_completion_after_the_manuscript_moved_on()
    {
        const QString kTask = QStringLiteral("XS0001-202612001");
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在审稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) "
                                    "VALUES (?, ?, 'XS0001', '在写稿件')"),
                     {kTask, kA}));
        {
            // The third argument makes this the completion of a certain task. The manuscript is
            // already in review, and unlike the dialog opened for a manuscript alone, this one has
            // to open and save.
            CompleteDialog d(kA, nullptr, kTask);
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY(d.last_outcome() && d.last_outcome()->ok);
            QCOMPARE(last_message(), ghost_texts::task_completed_article_kept(QStringLiteral("在审稿件")));
        }
        // The task is finished and has its finishing time, while the manuscript keeps both its
        // status and its empty finishing time.
        QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                QStringLiteral("任务状态"))
                     .toString(),
                 QStringLiteral("写就稿件"));
        QVERIFY(!test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                QStringLiteral("完成时间"))
                     .isNull());
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        QVERIFY(article_value(kA, QStringLiteral("代写完成时间")).isNull());
        // Moved on while the dialog is open: the task is completed, the
        // manuscript left where the other client put it.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在写稿件' WHERE [文章编号] = ?"), {kA}));
        // Takes the task back to the state before the completion. No condition is needed, because
        // it is the only task in the table.
        QVERIFY(exec(QStringLiteral("UPDATE [代写任务明细表] SET [任务状态] = '在写稿件', [完成时间] = NULL")));
        {
            CompleteDialog d(kA, nullptr, kTask);
            // The dialog was opened while the manuscript was in writing; the move comes after
            // that. The message has to name the status stored now, 待审稿件, and not the one the
            // dialog read.
            QVERIFY(other_process({QStringLiteral("move"), kA, QStringLiteral("待审稿件")}));
            // A date other than today is typed, so the check of the stored day cannot be met by a
            // time filled in on its own.
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写完成时间"), QStringLiteral("2026-11-5")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(d.last_outcome() && d.last_outcome()->ok, qPrintable(last_message()));
            QCOMPARE(last_message(), ghost_texts::task_completed_article_kept(QStringLiteral("待审稿件")));
        }
        QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                QStringLiteral("任务状态"))
                     .toString(),
                 QStringLiteral("写就稿件"));
        QCOMPARE(read_date(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                          QStringLiteral("完成时间")))
                     .date(),
                 QDate(2026, 11, 5));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        // Moved meanwhile to where a completion starts: the manuscript is
        // completed as it would be after reopening.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在写稿件' WHERE [文章编号] = ?"), {kA}));
        // The task was not taken back this time and is still finished from the step before. What
        // is tested here is the manuscript: from 待写稿件 a completion is possible, so it goes on to
        // 写就稿件 and gets its finishing time.
        CompleteDialog d(kA, nullptr, kTask);
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待写稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(d.last_outcome() && d.last_outcome()->ok, qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
        QVERIFY(!article_value(kA, QStringLiteral("代写完成时间")).isNull());
    }

    // A staff user hiding 代写完成时间 registers a task's completion while the
    // manuscript has moved on: the date he typed is stored on the task.
    void task_completion_hiding_its_date()
    {
        const QString kTask = QStringLiteral("XS0001-202612001");
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在写稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) "
                                    "VALUES (?, ?, 'XS0001', '在写稿件')"),
                     {kTask, kA}));
        // The third argument lists the rights of the user, the last one the columns hidden from
        // him. 代写完成时间 is a column of the manuscript; the task has its own 完成时间, which is not
        // hidden.
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"), {QStringLiteral("写手管理")},
                            QStringLiteral("[代写完成时间],[代写稿交作者时间]"));
        {
            CompleteDialog d(kA, nullptr, kTask);
            QVERIFY(d.ready());
            QVERIFY(other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在审稿件' WHERE [文章编号] = ?"),
                               {kA}));
            // The box can still be filled although the manuscript's column is hidden. The date
            // must not be dropped with that column, because here it is the only source for the
            // task's finishing time.
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写完成时间"), QStringLiteral("2026-11-6")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(d.last_outcome() && d.last_outcome()->ok, qPrintable(last_message()));
        }
        // Returns to the admin before the results are read, so the checks and the next case do not
        // run as the restricted user.
        test_db::sign_in_admin();
        QCOMPARE(read_date(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                          QStringLiteral("完成时间")))
                     .date(),
                 QDate(2026, 11, 6));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
    }

    // 自定价管理 of a staff member; its note is changed by another process
    // after the window read it. Two saves of the prices keep that note,
    // and the boxes show it after the first.
    void own_price_keeps_other_remark()
    {
        QVERIFY(seed_own_price());
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"));
        // Built after the sign-in, because the window shows the prices of the user who is signed
        // in: 900 and 800 with the remark 旧备注.
        OwnPriceWindow w(QStringLiteral("QK0001"));
        QVERIFY(w.ready());
        // The statement has no condition, since the seed left a single row in the table.
        QVERIFY(other_process(
            {QStringLiteral("sql"), QStringLiteral("UPDATE [期刊员工自定价信息表] SET [备注] = '他的备注'")}));
        // Only one price is changed, from 900 to 950. The remark box still shows the old text, and
        // writing it along would undo the other client's remark.
        QVERIFY(set_text(&w, QStringLiteral("编辑框_对作者价"), QStringLiteral("950")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存自定价")));
        QCOMPARE(last_message(), own_price_texts::kSaved);
        // The box has to take over the stored remark. Otherwise it would still show 旧备注 at the
        // second save, which could then be taken for something the user typed.
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_备注")), QStringLiteral("他的备注"));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_对代理价"), QStringLiteral("850")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存自定价")));
        QCOMPARE(last_message(), own_price_texts::kSaved);
        test_db::sign_in_admin();
        // Reads a column without naming the row. The count at the end confirms that there is only
        // one row, so both saves updated it and neither added another.
        const auto stored = [](const char *column) {
            return query_scalar(
                test_db::db(),
                QStringLiteral("SELECT [%1] FROM [期刊员工自定价信息表]").arg(QString::fromUtf8(column)));
        };
        QCOMPARE(stored("备注").toString(), QStringLiteral("他的备注"));
        QCOMPARE(stored("对作者价").toDouble(), 950.0);
        QCOMPARE(stored("对代理价").toDouble(), 850.0);
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表")), 1);
    }

    // The row deleted by another client: the save is refused and the user
    // chooses; kept, the next save adds a row of his with what he typed;
    // dropped, the window closes back to the journal list.
    void own_price_deleted_elsewhere(bool keep)
    {
        QVERIFY(seed_own_price());
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("王五"));
        OwnPriceWindow w(QStringLiteral("QK0001"));
        QVERIFY(w.ready());
        // Shown explicitly, because the checks below use isVisible() to tell a window that stayed
        // open from one that closed itself.
        w.show();
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [期刊员工自定价信息表]")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_备注"), QStringLiteral("我的备注")));
        Dialogs::clear_shown();
        // The one answer that separates the two runs: true keeps the typing for a new row, false
        // drops it. It is queued after the list is cleared and before the save that asks.
        Dialogs::queue_answer(keep);
        QVERIFY(click(&w, QStringLiteral("按钮_保存自定价")));
        QVERIFY2(messages().join(QLatin1Char('|')).contains(own_price_texts::kGone),
                 qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(last_message(), keep ? gone_texts::kKeptAsNew : gone_texts::kDropped);
        // Even when the typing is kept, the refused save adds nothing yet. The row comes back only
        // through another click by the user.
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表")), 0);
        // After dropping, the window has closed itself and there is nothing left to save, so this
        // run ends here. The admin is signed in again on this path too.
        if (!keep) {
            QVERIFY(!w.isVisible());
            test_db::sign_in_admin();
            return;
        }
        QVERIFY(w.isVisible());
        // 0 means that the window has no stored row, so the next save inserts one instead of
        // updating the row that was deleted.
        QCOMPARE(w.row_id(), 0);
        QVERIFY(click(&w, QStringLiteral("按钮_保存自定价")));
        QCOMPARE(last_message(), own_price_texts::kSaved);
        test_db::sign_in_admin();
        // The new row combines the typed remark with the price of 900 read from the deleted row,
        // which the user had not touched. What he saw in the window is what is stored.
        QCOMPARE(count(QStringLiteral("期刊员工自定价信息表"),
                       QStringLiteral("[定价员工] = 'YG0001' AND [备注] = '我的备注' AND [对作者价] = 900")),
                 1);
        QVERIFY(w.row_id() > 0);
    }

    // Leaves one journal and one own price of YG0001 for it, whatever an earlier case stored. The
    // statements stop at the first failure and the result is checked by the caller. The own prices
    // 900 and 800 differ from the journal's 500, so a check can tell which of them was used.
    bool seed_own_price()
    {
        return exec(QStringLiteral("DELETE FROM [期刊员工自定价信息表]"))
            && exec(QStringLiteral("DELETE FROM [合作期刊信息表]"))
            && exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[本级对代理价]) "
                                   "VALUES ('QK0001','期刊甲',500)"))
            && exec(QStringLiteral("INSERT INTO [期刊员工自定价信息表] ([定价员工],[定价期刊],[对作者价],[对代理价],"
                                   "[备注]) VALUES ('YG0001','QK0001',900,800,'旧备注')"));
    }

    // 修改写手 corrects 李四 to 李肆 (one user, one client); 文章代写安排 of a
    // manuscript he is writing, and the task editor opened with the name
    // the writer window handed over before, save: a name corrected before a
    // window opened is no change made while it was open. The manuscript's
    // entry keeps the name of its arrangement (the writer editor writes the
    // roster only). A rename while the dialog is open is still named.
    void arrangement_after_writer_rename()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在写稿件")));
        // Stores the entry of an earlier arrangement, with the writer's name as it was then. It is
        // this old name that the dialog reads after the correction.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [代写稿人] = 'XS0001|李四', [合作类型] = '代写' "
                                    "WHERE [文章编号] = ?"),
                     {kA}));
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','李四')")));
        {
            // The correction is made through the writer editor and not by a statement, because the
            // case is about what that editor writes and what it leaves alone.
            WriterEditor e(true, QStringLiteral("XS0001"));
            QVERIFY(e.ready());
            QVERIFY(set_text(&e, QStringLiteral("编辑框_写手姓名"), QStringLiteral("李肆")));
            QVERIFY(click(&e, QStringLiteral("按钮_保存")));
        }
        QCOMPARE(test_db::value(QStringLiteral("写手信息表"), QStringLiteral("写手编号"), QStringLiteral("XS0001"),
                                QStringLiteral("写手姓名"))
                     .toString(),
                 QStringLiteral("李肆"));
        {
            // The manuscript's entry still says 李四 while the roster says 李肆. The number is the
            // same and the roster did not change while this dialog was open, so the save must go
            // through without a conflict.
            ArrangeDialog d(kA);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(d.last_outcome() && d.last_outcome()->ok, qPrintable(last_message()));
        }
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
        QCOMPARE(article_value(kA, QStringLiteral("应交代写费")).toDouble(), 300.0);
        {
            // The batch, with the writer picked from its list as read now.
            BatchArrangeDialog d({kA});
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_选择代写人")));
            auto *list = d.findChild<QListWidget *>(QStringLiteral("选择列表框_选择代写人"));
            // Exactly one writer is in the roster, so the first row is the right one.
            QVERIFY(list && list->count() == 1);
            list->setCurrentRow(0);
            QVERIFY(click(&d, QStringLiteral("按钮_确定选择")));
            // The text picked from the list carries the corrected name. It differs from the name
            // in the manuscript's entry, but it is the same writer and must not count as another
            // one.
            QCOMPARE(text_of(&d, QStringLiteral("编辑框_代写稿人")), QStringLiteral("XS0001|李肆"));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(d.last_outcome() && d.last_outcome()->ok, qPrintable(last_message()));
        }
        // Still one task: the batch saved over the arrangement made just before and added none of
        // its own.
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
        {
            // The name passed in is outdated on purpose. The editor has to take the roster's name
            // at opening as its starting point, not this argument, or it would report a change
            // nobody made meanwhile.
            TaskEditor e(QStringLiteral("XS0001"), QStringLiteral("李四"), QString());
            QVERIFY(e.ready());
            e.set_article(kA, QStringLiteral("钱七的文章"));
            QVERIFY(set_text(&e, QStringLiteral("编辑框_任务金额"), QStringLiteral("200")));
            QVERIFY(click(&e, QStringLiteral("按钮_保存")));
            QVERIFY2(!said(QStringLiteral("现为")), qPrintable(last_message()));
        }
        // Unlike the arrangements, the task editor opened without a task number adds a task, so
        // there are two now. The manuscript's entry shows the corrected name.
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|李肆"));
        // Renamed while the dialog is open: named, nothing written.
        const double due = article_value(kA, QStringLiteral("应交代写费")).toDouble();
        // Opened at 李肆; the rename to 李思 follows while the dialog is open. This is the case in
        // which the difference must be reported.
        ArrangeDialog d(kA);
        QVERIFY(d.ready());
        QVERIFY(
            other_process({QStringLiteral("sql"),
                           QStringLiteral("UPDATE [写手信息表] SET [写手姓名] = '李思' WHERE [写手编号] = 'XS0001'")}));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(said(QStringLiteral("【写手姓名】现为：李思")), qPrintable(last_message()));
        // Compared with the fee read before the dialog opened, not with a fixed sum, so the check
        // says only that the refused save did not change it.
        QCOMPARE(article_value(kA, QStringLiteral("应交代写费")).toDouble(), due);
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
    }

    // A receipt of `amount` booked for the open amounts of `articles`.
    BookingResult book_receipt(const QStringList &articles, double amount)
    {
        // `amount` may be more than the manuscripts owe. detail_editor_after_booking_elsewhere()
        // uses this: 800 for a manuscript with 500 open leaves 300 of the entry without a detail.
        // The manuscripts have to exist, since the lines are used without a check.
        LedgerEntry e;
        e.responsible = QStringLiteral("admin【admin】");
        e.counterparty = QStringLiteral("付款人");
        e.income = amount;
        e.occurred = QDateTime::currentDateTime();
        const auto lines = registration_lines(test_db::db(), QStringLiteral("ZZ"), articles, MoneyKind::Receipt);
        return book_ledger_entry(test_db::db(), e, *lines);
    }

    // 添加修改明细账 open on a detail; the other client deletes it (the entry
    // follows), or changes its reason. The save writes nothing.
    void detail_editor_after_detail_changed()
    {
        // Two manuscripts with 500 and 300 open make one entry of 800. The first detail is the one
        // edited, and the second shows that the rest of the entry stays in order.
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        QVERIFY(add_article(QStringLiteral("WG2026120004"), QStringLiteral("孙八"), 300));
        const BookingResult booked = book_receipt({kA, QStringLiteral("WG2026120004")}, 800);
        QVERIFY2(booked.ok, qPrintable(booked.message));
        const QString detail = booked.detail_numbers.first();
        {
            DetailEditorWindow w(true, booked.entry_number, detail);
            QVERIFY(w.ready());
            QVERIFY(other_exec(
                QStringLiteral("UPDATE [文稿财务明细表] SET [转账事由] = '其他收入' WHERE [明细编号] = ?"), {detail}));
            // The detail goes from 500 to 400. Together with the other detail of 300 the entry has
            // to follow to 700, which the queued answer agrees to.
            w.box(QStringLiteral("编辑框_明细收入"))->setText(QStringLiteral("400"));
            w.couple_income();
            Dialogs::clear_shown();
            Dialogs::queue_answer(true); // the entry amount follows
            QVERIFY(click(&w, QStringLiteral("按钮_保存明细")));
            // No figure the window shows depends on the reason: both changes are kept.
            QVERIFY2(!last_message().contains(QStringLiteral("未写入任何数据")), qPrintable(last_message()));
            const auto stored = [&detail](const QString &column) {
                return test_db::value(QStringLiteral("文稿财务明细表"), QStringLiteral("明细编号"), detail, column);
            };
            QCOMPARE(stored(QStringLiteral("收入")).toDouble(), 400.0);
            QCOMPARE(stored(QStringLiteral("转账事由")).toString(), QStringLiteral("其他收入"));
            QCOMPARE(load_entry(test_db::db(), booked.entry_number)->income, 700.0);
            VERIFY_LEDGER();
        }
        {
            // The detail stands at 400 and the entry at 700 now. The other client deletes the
            // detail, and the entry falls to 700 - 400 = 300, the amount passed as the last
            // argument.
            DetailEditorWindow w(true, booked.entry_number, detail);
            const LedgerDeletion gone = delete_ledger_detail(other(), detail, 300);
            QVERIFY2(gone.ok, qPrintable(gone.message));
            w.box(QStringLiteral("编辑框_明细收入"))->setText(QStringLiteral("400"));
            Dialogs::queue_answer(true);
            QVERIFY(click(&w, QStringLiteral("按钮_保存明细")));
            // The editor still shows the deleted detail. Saving must neither create it again nor
            // raise the entry.
            QVERIFY2(last_message().contains(QStringLiteral("未写入任何数据")), qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
            // With its detail deleted, the manuscript has received nothing any more. The entry of
            // 300 is carried by the other manuscript's detail alone.
            QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
            QCOMPARE(load_entry(test_db::db(), booked.entry_number)->income, 300.0);
            VERIFY_LEDGER();
        }
    }

    // A new detail for 孙八's manuscript picked with its open 300; the other
    // client books that manuscript meanwhile. No second booking.
    void detail_editor_after_booking_elsewhere()
    {
        const QString kB = QStringLiteral("WG2026120004");
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        QVERIFY(add_article(kB, QStringLiteral("孙八"), 300));
        // Books 800 for a manuscript with 500 open, so 300 of the entry remain without a detail.
        // The new detail below is meant to use up that rest.
        const BookingResult booked = book_receipt({kA}, 800);
        QVERIFY2(booked.ok, qPrintable(booked.message));
        DetailEditorWindow w(false, booked.entry_number, QString());
        QVERIFY(w.ready());
        // Passes on what the pick list would return: the manuscript, the reason and its open
        // amount of 300 at that moment. The save has to compare that amount with the stored one.
        w.apply_pick(kB, QStringLiteral("代写代发费"), 300, true);
        LedgerEntry e;
        e.responsible = QStringLiteral("admin【admin】");
        e.counterparty = QStringLiteral("孙八");
        e.income = 300;
        e.occurred = QDateTime::currentDateTime();
        // The other client books the same 300 in an entry of its own, with the lines read and
        // written on the second connection. Afterwards nothing is open on the manuscript.
        const auto lines = registration_lines(other(), QStringLiteral("ZZ"), {kB}, MoneyKind::Receipt);
        QVERIFY(book_ledger_entry(other(), e, *lines).ok);
        QVERIFY(click(&w, QStringLiteral("按钮_保存明细")));
        QVERIFY2(last_message().contains(QStringLiteral("已记账金额已在别处改变")), qPrintable(last_message()));
        // 300 and one detail come from the other client's booking. A second booking would show as
        // 600 and two details.
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 300.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[文章编号] = ?"), {kB}), 1);
        // The entry keeps its confirmed rest of 300 for a later detail.
        VERIFY_LEDGER({{booked.entry_number, 300}});
    }

    void settle_missing_manuscript()
    {
        // No row exists under this number, so there is nothing to recompute. The function has to
        // report that instead of passing an update that matched no row as a success.
        const Outcome r = settle_article_money(test_db::db(), QStringLiteral("WG2026129999"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, stored_texts::kArticleGone);
    }
};

// Supplies main(), which creates the application object and runs the slots of the class. The
// generated moc file is included after it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestSharedDatabase)
#include "test_shared_database.moc"
