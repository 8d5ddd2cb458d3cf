// Several clients on one database: a window opened on a row saves while a
// second connection to the same file (another client) has deleted the row
// and given its number to another, booked it, moved it on or changed it.
// Each case fails when the save writes what the window read at opening.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/stored_state.h"
#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/ledger.h"
#include "finance/registration_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/article_transfer.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "partners/contact_windows.h"
#include "partners/contacts.h"
#include "partners/journal_windows.h"
#include "partners/people.h"
#include "partners/people_windows.h"
#include "partners/records.h"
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
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace manudesk;
using namespace ui_driver;
using test_db::article_value;
using test_db::count;
using test_db::exec;

namespace {

const QString kOther = QStringLiteral("other_client");
const QString kA = QStringLiteral("WG2026120003");

// The other client's connection to the same file.
QSqlDatabase other()
{
    return QSqlDatabase::database(kOther);
}

bool other_exec(const QString &sql, const QVariantList &params = {})
{
    QString error;
    const bool ok = exec_sql(other(), sql, params, &error);
    if (!ok)
        qWarning() << error << sql;
    return ok;
}

QVariant mailing_value(const QString &mail_number, const QString &column)
{
    return test_db::value(test_db::db(), QStringLiteral("寄刊登记表"), QStringLiteral("寄刊编号"), mail_number, column);
}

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
    return other_exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {number})
        && other_exec(
               QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[应收款合计],[处理情况],"
                              "[合作类型],[财务收入状态],[财务支出状态]) VALUES (?,?,?,?,?,'代发','待收款','待交款')"),
               {number, author, author + QStringLiteral("的文章"), receivable, status});
}

QString last_message()
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

void fill_people(QWidget *w)
{
    set_text(w, QStringLiteral("编辑框_账务责任人"), QStringLiteral("admin【admin】"));
    set_text(w, QStringLiteral("编辑框_对方联系人"), QStringLiteral("付款人"));
}

} // namespace

class TestSharedDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path_;

private slots:
    void initTestCase()
    {
        path_ = open_beside_other_client(dir_, QStringLiteral("shared.db"), kOther);
        QVERIFY(!path_.isEmpty());
        Dialogs::set_test_mode(true);
        register_all_windows();
    }

    void init()
    {
        QVERIFY(finance_fixture::clear());
        QVERIFY(test_db::clear({QStringLiteral("寄刊登记表"), QStringLiteral("文章转让信息表"),
                                QStringLiteral("作者信息表"), QStringLiteral("写手信息表"),
                                QStringLiteral("期刊收款账户表"), QStringLiteral("期刊联系人报价表"),
                                QStringLiteral("合作期刊收录平台表"), QStringLiteral("代写任务明细表")}));
        test_db::sign_in_admin();
        Dialogs::clear_shown();
    }

    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    // --- one case per fault: the other client acts while the window is open --

    void two_connection_cases_data()
    {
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
        int next = 26;
        for (const char *w : {"文章代写安排", "批量代写安排", "添加任务"}) {
            QTest::newRow(qPrintable(QString::fromUtf8(w) + QStringLiteral(" for a writer deleted meanwhile")))
                << next++;
            QTest::newRow(
                qPrintable(QString::fromUtf8(w) + QStringLiteral(" for a writer whose number went to another")))
                << next++;
        }
        QTest::newRow("a correction of an earlier task keeps the manuscript's writer") << next++;
        QTest::newRow("a second mailing after another window's mailing") << next++;
        QTest::newRow("batch field change on a number given to another manuscript") << next++;
        QTest::newRow("batch field change offers what the editor types") << next++;
        QTest::newRow("task completion after the manuscript moved on") << next++;
    }
    void two_connection_cases()
    {
        QFETCH(int, which);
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
        };
        cases[which]();
    }

    // A second door to a record that an editor already edits raises it.
    void one_editor_per_record()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        const QVariantMap args{{QStringLiteral("新增"), false}, {QStringLiteral("期刊编号"), QStringLiteral("QK0001")}};
        auto editors = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (dynamic_cast<JournalEditorWindow *>(w) && w->isVisible())
                    ++n;
            return n;
        };
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊信息编辑窗"), nullptr, args));
        QCOMPARE(editors(), 1);
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊信息编辑窗"), nullptr, args));
        QCOMPARE(editors(), 1);
        // Another journal gets an editor of its own.
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0002','丙刊')")));
        QVERIFY(WindowOpeners::open(
            QStringLiteral("期刊信息编辑窗"), nullptr,
            {{QStringLiteral("新增"), false}, {QStringLiteral("期刊编号"), QStringLiteral("QK0002")}}));
        QCOMPARE(editors(), 2);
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
        auto editors = [] {
            QList<QDialog *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (dynamic_cast<ArticleEditorWindow *>(w) && w->isVisible())
                    out << static_cast<QDialog *>(w);
            return out;
        };
        int seen = 0;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                seen = int(editors().size());
                for (QDialog *d : editors())
                    d->reject();
            });
            QVERIFY(WindowOpeners::open(ArticleEditorWindow::kTitle, nullptr, args));
        });
        QVERIFY(WindowOpeners::open(ArticleEditorWindow::kTitle, nullptr, args));
        QCOMPARE(seen, 1);
        QVERIFY(editors().isEmpty());
    }

    // An editor opened on a row that is gone says so and does not open.
    void editor_on_missing_row_does_not_open()
    {
        ArticleEditorWindow editor(nullptr, QStringLiteral("WG2026129999"));
        QVERIFY(!editor.ready());
        QVERIFY(last_message().contains(QStringLiteral("不存在")));
        JournalEditorWindow journal(false, QStringLiteral("QK0404"));
        QVERIFY(!journal.ready());
        WriterEditor writer(true, QStringLiteral("XS0404"));
        QVERIFY(!writer.ready());
        AuthorEditorWindow author(false, QStringLiteral("ZZ0404"), false, QString());
        QVERIFY(!author.ready());
    }

    // The same cases with the other client in a process of its own.
    void two_process_cases_data()
    {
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
        QFETCH(int, which);
        if (which == 0) {
            QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
            ArticleEditorWindow w(nullptr, kA);
            QVERIFY(w.ready());
            w.press_modify();
            QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("钱七的备注")));
            QVERIFY(other_process({QStringLiteral("replace"), kA, QStringLiteral("赵六"), QStringLiteral("300"),
                                   QStringLiteral("待审稿件")}));
            w.press_save();
            QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
            QVERIFY(article_value(kA, QStringLiteral("文章备注")).toString().isEmpty());
            QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
        } else if (which == 1) {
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
            submission_merges_journal({}, QStringLiteral("乙刊"));
        } else if (which == 4) {
            submission_merges_journal(QStringLiteral("丙刊"), QStringLiteral("丙刊"));
        } else if (which == 5) {
            mailing_correction_merges();
        } else {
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

    // The other client holds the write lock past the busy timeout: the
    // booking writes nothing, says so, and a retry books once.
    void booking_while_another_client_holds_the_lock()
    {
        ConnectionParams p;
        p.sqlite_path = path_;
        p.busy_timeout_ms = 200;
        QVERIFY(SharedDatabase::open(p));
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        RegistrationWindow w({kA}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        fill_people(&w);
        QVERIFY(other_exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY(last_message().contains(QStringLiteral("未写入任何数据")));
        QVERIFY(other_exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        // The retry books the 500 once.
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        VERIFY_LEDGER();
        p.busy_timeout_ms = 10000;
        QVERIFY(SharedDatabase::open(p));
    }

    void network_filesystem_types_data()
    {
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
        QFETCH(qint64, magic);
        QFETCH(bool, network);
        QCOMPARE(is_network_filesystem_type(magic), network);
    }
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
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 2000));
        RegistrationWindow w({kA}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        fill_people(&w);
        QVERIFY(replace_article(kA, QStringLiteral("孙八"), 500));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 0.0);
        VERIFY_LEDGER();
    }

    // Two registrations opened on one manuscript: the second must not book
    // the open amount again.
    void booked_twice()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 500));
        RegistrationWindow first({kA}, MoneyKind::Receipt);
        RegistrationWindow second({kA}, MoneyKind::Receipt);
        fill_people(&first);
        fill_people(&second);
        QVERIFY(click(&first, QStringLiteral("按钮_保存总账")));
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        QVERIFY(click(&second, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(QStringLiteral("未结金额已在别处改变")), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("财务总账收支表")), 1);
        QCOMPARE(article_value(kA, QStringLiteral("实收款合计")).toDouble(), 500.0);
        VERIFY_LEDGER();
    }

    void editor_on_reused_number()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        ArticleEditorWindow w(nullptr, kA);
        QVERIFY(w.ready());
        w.press_modify();
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("钱七的备注")));
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 300));
        w.press_save();
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QVERIFY(article_value(kA, QStringLiteral("文章备注")).toString().isEmpty());
        QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
    }

    // The window shows 应收款合计 from its own boxes; another client set
    // 版费合计 meanwhile. The save keeps both changes and the total follows
    // the stored parts, not the window's stale figure.
    void editor_stale_formula()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 800));
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 800 WHERE [文章编号] = ?"), {kA}));
        ArticleEditorWindow w(nullptr, kA);
        w.press_modify();
        QVERIFY(other_exec(
            QStringLiteral("UPDATE [文章信息表] SET [版费合计] = 1500, [应收款合计] = 1500 WHERE [文章编号] = ?"),
            {kA}));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_代写费合计"), QStringLiteral("100")));
        w.press_save();
        QVERIFY2(w.last_save().ok, qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("版费合计")).toDouble(), 1500.0);
        QCOMPARE(article_value(kA, QStringLiteral("代写费合计")).toDouble(), 100.0);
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
        ArticleRegistrationWindow w;
        QVERIFY(set_text(&w, QStringLiteral("编辑框_作者"), QStringLiteral("孙六")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章标题"), QStringLiteral("一篇新稿")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(w.saved(), qPrintable(messages().join(QLatin1Char('|'))));
        const QString number = text_of(&w, QStringLiteral("编辑框_文章编号"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = '甲刊' WHERE [文章编号] = ?"), {number}));
        QVERIFY(click(&w, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章备注"), QStringLiteral("补充说明")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(w.saved(), qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(article_value(number, QStringLiteral("发表刊物")).toString(), QStringLiteral("甲刊"));
        QCOMPARE(article_value(number, QStringLiteral("文章备注")).toString(), QStringLiteral("补充说明"));
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_发表刊物")), QStringLiteral("甲刊"));
    }

    void journal_editor_on_reused_number()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        JournalEditorWindow w(false, QStringLiteral("QK0001"));
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0001'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')")));
        w.box(QStringLiteral("联系电话"))->setText(QStringLiteral("010-1"));
        QVERIFY(!w.save());
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"), QStringLiteral("QK0001"),
                                QStringLiteral("期刊名称"))
                     .toString(),
                 QStringLiteral("甲刊"));
        QVERIFY(test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"), QStringLiteral("QK0001"),
                               QStringLiteral("联系电话"))
                    .toString()
                    .isEmpty());
    }

    // Two editors of one journal change different columns: neither resets
    // the other's; a column both changed is refused to the later one.
    void journal_editors_merge()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')")));
        JournalEditorWindow a(false, QStringLiteral("QK0001"));
        JournalEditorWindow b(false, QStringLiteral("QK0001"));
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
        JournalEditorWindow c(false, QStringLiteral("QK0001"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [合作期刊信息表] SET [联系电话] = '020-2' WHERE [期刊编号] = 'QK0001'")));
        c.box(QStringLiteral("联系电话"))->setText(QStringLiteral("030-3"));
        QVERIFY(!c.save());
        QVERIFY(last_message().contains(QStringLiteral("【联系电话】现为：020-2")));
        QCOMPARE(stored(QStringLiteral("联系电话")), QStringLiteral("020-2"));
    }

    void author_editor_on_reused_number()
    {
        QVERIFY(exec(
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0001','李作者','admin')")));
        AuthorEditorWindow w(false, QStringLiteral("ZZ0001"), false, QString());
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [作者信息表] WHERE [编号] = 'ZZ0001'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0001','张作者','admin')")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_手机1"), QStringLiteral("13900000000")));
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
        QVERIFY(exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','赵写手')")));
        WriterEditor w(true, QStringLiteral("XS0001"));
        QVERIFY(w.ready());
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = 'XS0001'")));
        QVERIFY(
            other_exec(QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES ('XS0001','王写手')")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_联系QQ"), QStringLiteral("12345")));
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
        ArrangeDialog first(kA);
        ArrangeDialog second(kA);
        BatchArrangeDialog batch({kA});
        QVERIFY(first.ready() && second.ready() && batch.ready());
        QVERIFY(set_text(&first, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
        QVERIFY(set_text(&first, QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
        QVERIFY(click(&first, QStringLiteral("按钮_保存")));
        // Neither window replaces the writer arranged since it opened: each says who it is.
        for (ArrangeForm *d : std::initializer_list<ArrangeForm *>{&second, &batch}) {
            QVERIFY(set_text(d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0002|王五")));
            QVERIFY(set_text(d, QStringLiteral("编辑框_任务金额"), QStringLiteral("500")));
            QVERIFY(click(d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(arranged_elsewhere_text(QStringLiteral("XS0001|李四"))),
                     qPrintable(last_message()));
        }
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0001|李四"));
        QCOMPARE(article_value(kA, QStringLiteral("应交代写费")).toDouble(), 300.0);
        // The first window arranges again from where its own save left it.
        QVERIFY(set_text(&first, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0002|王五")));
        QVERIFY(click(&first, QStringLiteral("按钮_保存")));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 1);
    }

    // 送审登记 opened on a manuscript in review (to send it again); the
    // review concluded elsewhere meanwhile: it stays concluded.
    void resubmission_after_conclusion()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在审稿件")));
        SubmissionDialog d({kA});
        QVERIFY(d.ready());
        QVERIFY(other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '审结稿件', [审稿结果] = '审稿通过' "
                                          "WHERE [文章编号] = ?"),
                           {kA}));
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
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = '甲刊' WHERE [文章编号] = ?"), {kA}));
        SubmissionDialog d({kA});
        QVERIFY(d.ready());
        QVERIFY(other_process({QStringLiteral("sql"),
                               QStringLiteral("UPDATE [文章信息表] SET [发表刊物] = ? WHERE [文章编号] = ?"),
                               QStringLiteral("乙刊"), kA}));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审")));
        auto *journal = d.findChild<QComboBox *>(QStringLiteral("组合框_发表刊物"));
        QVERIFY(journal);
        if (!typed.isEmpty()) {
            journal->setEditText(typed);
            Dialogs::queue_answer(true); // 载入最新数据
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(QStringLiteral("【发表刊物】现为：乙刊")), qPrintable(last_message()));
            QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
            QCOMPARE(journal->currentText(), typed);
            Dialogs::clear_shown();
        }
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
        MailingFields f;
        f.date_text = QStringLiteral("2026-12-1");
        f.sender = QStringLiteral("张三");
        f.count_text = QStringLiteral("1");
        f.receiver = QStringLiteral("钱七");
        f.address = QStringLiteral("北京");
        f.phone = QStringLiteral("139");
        const StageResult added = add_mailing(test_db::db(), kA, f);
        QVERIFY2(added.ok, qPrintable(added.message));
        const QString mail = added.keys.value(0);
        const QString set_column = QStringLiteral("UPDATE [寄刊登记表] SET %1 = ? WHERE [寄刊编号] = ?");
        MailingDialog d(kA);
        QVERIFY(d.ready());
        QCOMPARE(d.current_mailing(), mail);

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
        QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("4")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 4);

        QVERIFY(other_process(
            {QStringLiteral("sql"), set_column.arg(QStringLiteral("[邮件编号]")), QStringLiteral("他的单号"), mail}));
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_邮件编号"), QStringLiteral("我的单号")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_备注"), QStringLiteral("我改")));
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(QStringLiteral("【邮件编号】现为：他的单号")), qPrintable(last_message()));
        QVERIFY(d.editing());
        QCOMPARE(mailing_value(mail, QStringLiteral("邮件编号")).toString(), QStringLiteral("他的单号"));
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("他改"));
        Dialogs::clear_shown();
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(!d.editing(), qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("邮件编号")).toString(), QStringLiteral("我的单号"));
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("我改"));

        // Deleted elsewhere and the number given to another mailing.
        QVERIFY(other_process(
            {QStringLiteral("sql"), QStringLiteral("DELETE FROM [寄刊登记表] WHERE [寄刊编号] = ?"), mail}));
        QVERIFY(other_process({QStringLiteral("sql"),
                               QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[寄刊数量],[备注]) "
                                              "VALUES (?,?,7,'另一次')"),
                               mail, kA}));
        QVERIFY(click(&d, QStringLiteral("按钮_修改")));
        QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("9")));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::record_gone(QStringLiteral("寄刊信息"))),
                 qPrintable(last_message()));
        QCOMPARE(mailing_value(mail, QStringLiteral("寄刊数量")).toInt(), 7);
        QCOMPARE(mailing_value(mail, QStringLiteral("备注")).toString(), QStringLiteral("另一次"));
    }

    void new_manuscript_moved_on()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("新稿件")));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在写稿件' WHERE [文章编号] = ?"), {kA}));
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
        e.income = 1200.3;
        e.occurred = QDateTime::currentDateTime();
        const auto lines = registration_lines(test_db::db(), QStringLiteral("ZZ"), {kA, kB}, MoneyKind::Receipt);
        const BookingResult booked = book_ledger_entry(test_db::db(), e, *lines);
        QVERIFY2(booked.ok, qPrintable(booked.message));
        EntryEditorWindow w(true, true, booked.entry_number);
        QVERIFY(w.ready());
        const LedgerDeletion gone = delete_ledger_detail(other(), booked.detail_numbers.first(), 200.2);
        QVERIFY2(gone.ok, qPrintable(gone.message));
        w.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("改摘要"));
        QVERIFY(click(&w, QStringLiteral("按钮_保存总账")));
        QVERIFY2(last_message().contains(QStringLiteral("明细已在别处修改")), qPrintable(last_message()));
        QCOMPARE(load_entry(test_db::db(), booked.entry_number)->income, 200.2);
        VERIFY_LEDGER();
    }

    void mailing_of_deleted_manuscript()
    {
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
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0));
        const QVariant identity =
            read_row_identity(test_db::db(), QStringLiteral("文章信息表"), kA, QStringLiteral("文章编号")).value_or({});
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("待审稿件")));
        TransferRecord t;
        t.article = kA;
        t.article_identity = identity;
        t.transferor = QStringLiteral("甲");
        t.receiver = QStringLiteral("乙");
        const TransferSaveResult r = store_transfer(test_db::db(), t, QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, stored_texts::kArticleGone);
        QCOMPARE(count(QStringLiteral("文章转让信息表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
    }

    void account_of_deleted_journal()
    {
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
        QVERIFY(article_value(kA, QStringLiteral("代写完成时间")).isNull());
        QCOMPARE(
            test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("文章编号"), kA, QStringLiteral("任务状态"))
                .toString(),
            QStringLiteral("在写稿件"));
    }

    void completion_of_reused_number()
    {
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
        const QString kB = QStringLiteral("WG2026120004");
        const QString kC = QStringLiteral("WG2026120005");
        for (const QString &n : {kA, kB, kC})
            QVERIFY(add_article(n, n, 0, QStringLiteral("在写稿件")));
        {
            BatchCompleteDialog d({kA, kB, kC});
            QVERIFY(d.ready());
            QVERIFY(other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待审稿件' WHERE [文章编号] = ?"),
                               {kC}));
            QVERIFY(child<QCheckBox>(&d, QStringLiteral("选择框1")));
            child<QCheckBox>(&d, QStringLiteral("选择框1"))->setChecked(true);
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(kC + QStringLiteral("：") + stored_texts::kStatusChanged),
                     qPrintable(last_message()));
            for (const QString &n : {kA, kB})
                QCOMPARE(article_value(n, QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
            QCOMPARE(article_value(kC, QStringLiteral("处理情况")).toString(), QStringLiteral("待审稿件"));
        }
        BatchCompleteDialog d({kA, kB});
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {kB}));
        child<QCheckBox>(&d, QStringLiteral("选择框1"))->setChecked(true);
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QCOMPARE(last_message(), ghost_texts::kBatchCompleted);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("写就稿件"));
        QCOMPARE(count(QStringLiteral("文章信息表"), QStringLiteral("[文章编号] = ?"), {kB}), 0);
    }

    // 改变稿件状态 open; another client moves the manuscript meanwhile.
    void status_change_after_move()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待审稿件")));
        StatusChangeWindow w(nullptr, kA, QStringLiteral("钱七的文章"));
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在审稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(click(&w, QStringLiteral("按钮1")));
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        // Read afresh, the move goes through.
        StatusChangeWindow again(nullptr, kA, QStringLiteral("钱七的文章"));
        QVERIFY(click(&again, QStringLiteral("按钮1")));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), kInitialOfferedStatus);
    }

    // 出刊登记, 批量寄刊 and 新稿件's next stage open; the other client deletes
    // the manuscript and registers another under its number, in the very
    // status the window's tab lists. None of them moves the newcomer.
    void stage_moves_of_reused_number()
    {
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("待出刊稿件")));
        PublicationDialog publication({kA});
        QVERIFY(publication.ready());
        QVERIFY(replace_article(kA, QStringLiteral("赵六"), 0, QStringLiteral("待出刊稿件")));
        QVERIFY(click(&publication, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));

        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待寄刊稿件' WHERE [文章编号] = ?"), {kA}));
        BatchMailingDialog mailing({kA});
        QVERIFY(mailing.ready());
        QVERIFY(set_text(&mailing, QStringLiteral("编辑框_收件人"), QStringLiteral("钱七")));
        QVERIFY(replace_article(kA, QStringLiteral("孙八"), 0, QStringLiteral("待寄刊稿件")));
        QVERIFY(click(&mailing, QStringLiteral("按钮_保存")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待寄刊稿件"));

        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '新稿件' WHERE [文章编号] = ?"), {kA}));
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
        const RecordSave r =
            add_account(test_db::db(), QStringLiteral("QK0777"),
                        {{QStringLiteral("户名"), QStringLiteral("甲")}, {QStringLiteral("账号"), QStringLiteral("1")}},
                        read_journal_identity(test_db::db(), QStringLiteral("QK0777")));
        QVERIFY2(r.ok, qPrintable(r.message));
        AccountEditorWindow accounts(QStringLiteral("QK0777"));
        QuotationEditorWindow quotation(true, QStringLiteral("QK0777"), 0);
        PlatformsWindow platforms(QStringLiteral("QK0777"));
        QVERIFY(other_exec(QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK0777'")));
        QVERIFY(other_exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0777','新刊')")));

        QVERIFY(click(&accounts, QStringLiteral("按钮_新增")));
        QVERIFY(set_text(&accounts, QStringLiteral("编辑框_户名"), QStringLiteral("StaleHolder")));
        QVERIFY(!accounts.save());
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("期刊收款账户表")), 1);

        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_联系人姓名"), QStringLiteral("王联系")));
        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_联系人编号"), QStringLiteral("LX0001")));
        QVERIFY(set_text(&quotation, QStringLiteral("编辑框_合作价格"), QStringLiteral("100")));
        QVERIFY(!quotation.save());
        QVERIFY2(last_message().contains(kJournalGone), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("期刊联系人报价表")), 0);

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
        const QString kTask = QStringLiteral("XS0001-202612001");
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
            QVERIFY(other_exec(QStringLiteral("DELETE FROM [代写任务明细表] WHERE [任务编号] = ?"), {kTask}));
            QVERIFY(set_text(&w, QStringLiteral("编辑框_任务金额"), QStringLiteral("400")));
            QVERIFY(click(&w, QStringLiteral("按钮_保存")));
            QVERIFY2(last_message().contains(stored_texts::record_gone(QStringLiteral("代写任务"))),
                     qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("代写任务明细表")), 0);
        }
        QVERIFY(make_task());
        {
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
        QVERIFY(set_text(w.get(), QStringLiteral("编辑框_任务金额"), QStringLiteral("300")));
        QVERIFY(other_process(
            {QStringLiteral("sql"), QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = 'XS0001'")}));
        if (renumbered)
            QVERIFY(other_process(
                {QStringLiteral("sql"), QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名]) VALUES "
                                                       "('XS0001','王五')")}));
        QVERIFY(click(w.get(), QStringLiteral("按钮_保存")));
        const QString said = last_message();
        QVERIFY2(said.contains(renumbered ? QStringLiteral("【写手姓名】现为：王五")
                                          : stored_texts::record_gone(QStringLiteral("写手"))),
                 qPrintable(said));
        QCOMPARE(count(QStringLiteral("代写任务明细表")), 0);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("待写稿件"));
        QVERIFY(article_value(kA, QStringLiteral("代写稿人")).toString().isEmpty());
        // The writer as stored now saves.
        if (renumbered && window != QStringLiteral("添加任务")) {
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
        const auto add = [&](const QString &number, const QString &name, const QString &start) {
            TaskEditor e(number, name, QString());
            e.set_article(kA, QStringLiteral("钱七的文章"));
            set_text(&e, QStringLiteral("编辑框_开始时间"), start);
            set_text(&e, QStringLiteral("编辑框_任务金额"), QStringLiteral("100"));
            click(&e, QStringLiteral("按钮_保存"));
        };
        add(QStringLiteral("XS0001"), QStringLiteral("李四"), QStringLiteral("2024-3-1"));
        add(QStringLiteral("XS0002"), QStringLiteral("王五"), QStringLiteral("2024-4-1"));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        QCOMPARE(count(QStringLiteral("代写任务明细表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        const auto task_of = [&](const QString &writer) {
            return query_scalar(test_db::db(),
                                QStringLiteral("SELECT [任务编号] FROM [代写任务明细表] WHERE [写手编号] = ?"),
                                {writer})
                .toString();
        };
        {
            TaskEditor old(QStringLiteral("XS0001"), QStringLiteral("李四"), task_of(QStringLiteral("XS0001")));
            QVERIFY(old.ready());
            QVERIFY(set_text(&old, QStringLiteral("编辑框_任务说明"), QStringLiteral("补充参考文献")));
            QVERIFY(click(&old, QStringLiteral("按钮_保存")));
        }
        QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("写手编号"), QStringLiteral("XS0001"),
                                QStringLiteral("任务说明"))
                     .toString(),
                 QStringLiteral("补充参考文献"));
        QCOMPARE(article_value(kA, QStringLiteral("代写稿人")).toString(), QStringLiteral("XS0002|王五"));
        QCOMPARE(article_value(kA, QStringLiteral("代写开始时间")).toString(), QStringLiteral("2024-04-01 00:00:00"));
        {
            TaskEditor current(QStringLiteral("XS0002"), QStringLiteral("王五"), task_of(QStringLiteral("XS0002")));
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
        MailingDialog first(kA);
        MailingDialog second(kA);
        QVERIFY(first.ready() && second.ready());
        const auto mail = [](MailingDialog &d) {
            click(&d, QStringLiteral("按钮_新增"));
            set_text(&d, QStringLiteral("编辑框_收件人"), QStringLiteral("钱七"));
            set_text(&d, QStringLiteral("编辑框_收件地址"), QStringLiteral("北京海淀"));
            set_text(&d, QStringLiteral("编辑框_收件电话"), QStringLiteral("13800000000"));
            click(&d, QStringLiteral("按钮_保存"));
        };
        mail(first);
        QVERIFY2(!first.editing(), qPrintable(last_message()));
        click(&second, QStringLiteral("按钮_新增"));
        click(&second, QStringLiteral("按钮_撤销"));
        mail(second);
        QVERIFY2(!second.editing(), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("已寄刊稿件"));
        // Moved elsewhere to another status meanwhile, it is still refused.
        MailingDialog third(kA);
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '已撤退稿件' WHERE [文章编号] = ?"), {kA}));
        mail(third);
        QVERIFY2(last_message().contains(stored_texts::kStatusChanged), qPrintable(last_message()));
        QCOMPARE(count(QStringLiteral("寄刊登记表"), QStringLiteral("[文章编号] = ?"), {kA}), 2);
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
        child<QComboBox>(&w, QStringLiteral("组合框_字段名称"))->setCurrentText(QStringLiteral("审稿人"));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_字段值"), QStringLiteral("钱七的审稿人")));
        QVERIFY(click(&w, QStringLiteral("按钮_确定修改")));
        QVERIFY2(last_message().contains(stored_texts::kArticleGone), qPrintable(last_message()));
        QVERIFY(article_value(kA, QStringLiteral("审稿人")).toString().isEmpty());
        QCOMPARE(article_value(kA, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
        // Opened on the manuscript stored now, the same change saves.
        BatchFieldWindow again(nullptr, {kA});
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
        for (const char *c : {"财务收入状态", "财务支出状态", "实收款合计", "应交款合计", "支出合计", "文章利润"})
            QVERIFY2(!offered.contains(QString::fromUtf8(c)), c);
        for (const char *c : {"文章编号", "审稿人", "应收款合计", "应交版面费"})
            QVERIFY2(offered.contains(QString::fromUtf8(c)), c);
        const QStringList totals = fee_totals_following(kEditorForm, QStringLiteral("应交版面费"));
        QVERIFY(!totals.isEmpty());
        child<QComboBox>(&w, QStringLiteral("组合框_字段名称"))->setCurrentText(QStringLiteral("应交版面费"));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_字段值"), QStringLiteral("450")));
        QVERIFY(click(&w, QStringLiteral("按钮_确定修改")));
        QCOMPARE(article_value(kA, QStringLiteral("应交版面费")).toDouble(), 450.0);
        // The totals the editor's formulas keep from it follow.
        for (const QString &t : totals)
            QVERIFY2(!article_value(kA, t).isNull(), qPrintable(t));
        if (totals.contains(QStringLiteral("应交款合计")))
            QCOMPARE(article_value(kA, QStringLiteral("应交款合计")).toDouble(),
                     450.0 + article_value(kA, QStringLiteral("应交代写费")).toDouble());
    }

    // 任务完成登记 of a writer's task whose manuscript moved on (改变稿件状态
    // put it in review): the task is completed, the manuscript left as it
    // is, and the dialog says so. One moved meanwhile by another client is
    // still refused as before.
    void task_completion_after_the_manuscript_moved_on()
    {
        const QString kTask = QStringLiteral("XS0001-202612001");
        QVERIFY(add_article(kA, QStringLiteral("钱七"), 0, QStringLiteral("在审稿件")));
        QVERIFY(exec(QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[写手编号],[任务状态]) "
                                    "VALUES (?, ?, 'XS0001', '在写稿件')"),
                     {kTask, kA}));
        {
            CompleteDialog d(kA, nullptr, kTask);
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY(d.last_outcome() && d.last_outcome()->ok);
            QCOMPARE(last_message(), ghost_texts::task_completed_article_kept(QStringLiteral("在审稿件")));
        }
        QCOMPARE(test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                QStringLiteral("任务状态"))
                     .toString(),
                 QStringLiteral("写就稿件"));
        QVERIFY(!test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), kTask,
                                QStringLiteral("完成时间"))
                     .isNull());
        QCOMPARE(article_value(kA, QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        QVERIFY(article_value(kA, QStringLiteral("代写完成时间")).isNull());
        // A refusal says why, not that an update failed.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '在写稿件' WHERE [文章编号] = ?"), {kA}));
        CompleteDialog d(kA, nullptr, kTask);
        QVERIFY(
            other_exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '待审稿件' WHERE [文章编号] = ?"), {kA}));
        QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        QCOMPARE(last_message(), stored_texts::kStatusChanged);
    }

    // A receipt of `amount` booked for the open amounts of `articles`.
    BookingResult book_receipt(const QStringList &articles, double amount)
    {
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
            DetailEditorWindow w(true, booked.entry_number, detail);
            const LedgerDeletion gone = delete_ledger_detail(other(), detail, 300);
            QVERIFY2(gone.ok, qPrintable(gone.message));
            w.box(QStringLiteral("编辑框_明细收入"))->setText(QStringLiteral("400"));
            Dialogs::queue_answer(true);
            QVERIFY(click(&w, QStringLiteral("按钮_保存明细")));
            QVERIFY2(last_message().contains(QStringLiteral("未写入任何数据")), qPrintable(last_message()));
            QCOMPARE(count(QStringLiteral("文稿财务明细表")), 1);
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
        const BookingResult booked = book_receipt({kA}, 800);
        QVERIFY2(booked.ok, qPrintable(booked.message));
        DetailEditorWindow w(false, booked.entry_number, QString());
        QVERIFY(w.ready());
        w.apply_pick(kB, QStringLiteral("代写代发费"), 300, true);
        LedgerEntry e;
        e.responsible = QStringLiteral("admin【admin】");
        e.counterparty = QStringLiteral("孙八");
        e.income = 300;
        e.occurred = QDateTime::currentDateTime();
        const auto lines = registration_lines(other(), QStringLiteral("ZZ"), {kB}, MoneyKind::Receipt);
        QVERIFY(book_ledger_entry(other(), e, *lines).ok);
        QVERIFY(click(&w, QStringLiteral("按钮_保存明细")));
        QVERIFY2(last_message().contains(QStringLiteral("已记账金额已在别处改变")), qPrintable(last_message()));
        QCOMPARE(article_value(kB, QStringLiteral("实收款合计")).toDouble(), 300.0);
        QCOMPARE(count(QStringLiteral("文稿财务明细表"), QStringLiteral("[文章编号] = ?"), {kB}), 1);
        // The entry keeps its confirmed rest of 300 for a later detail.
        VERIFY_LEDGER({{booked.entry_number, 300}});
    }

    void settle_missing_manuscript()
    {
        const Outcome r = settle_article_money(test_db::db(), QStringLiteral("WG2026129999"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, stored_texts::kArticleGone);
    }
};

QTEST_MAIN(TestSharedDatabase)
#include "test_shared_database.moc"
