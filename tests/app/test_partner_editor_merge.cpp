// Every partner editor, driven through its real window, beside another
// client working on the same row: a second connection to the same file or
// a process of its own. A save merges column by column: what both changed
// in different columns is kept, the same column refuses with the stored
// value and 载入最新数据 lets the next save through, a save after the
// window's own save counts no stale box as a change, and a row deleted or
// given to another under its number is never written.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/stored_state.h"
#include "partners/contact_windows.h"
#include "partners/contacts.h"
#include "partners/journal_lookups.h"
#include "partners/journal_windows.h"
#include "partners/people.h"
#include "partners/people_windows.h"
#include "partners/records.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace manudesk;
using namespace ui_driver;

namespace {

// Names the second connection to the same file. open_beside_other_client gets it in initTestCase
// and other() looks it up again by this name, so both must use the same text. Runs with process_
// set go past it and start a process instead.
const QString kOther = QStringLiteral("partner_other_client");

// One editor kind: the row it opens, two of its columns with their boxes,
// and how the window is opened, made ready to type again and saved.
struct EditorKind {
    QString table;
    QString key_column;
    // Kept as text even where the key is a number (7 for the quotation, 5 for the platform),
    // because the other client passes its parameters as strings and the same value also serves
    // stored().
    QString key;
    QStringList seed;        // the rows the editor works on
    QString mine;            // the column the user changes
    QString theirs;          // a column the other client changes
    // Quotation and platform name no key in this statement, so the table numbers the new row
    // itself. The other five insert the very key that was just deleted.
    QString reinsert;        // another row under the key, after a delete
    QString gone;            // the refusal for a row gone or renumbered
    QString name;            // what names the row (a rename elsewhere)
    QString reinserted_name; // the name of the row the reinsert makes
    // Chooses the expected outcome twice. With it, a row inserted after the delete still counts as
    // the old one gone, and a rename elsewhere merges with a change to another column. Without it,
    // a changed name makes the save stop and ask, since the row might be a different one.
    bool identity = false;   // the table tells a later row by an identity column
    // The caller owns the dialog returned. The seed rows must be in the store first, as the
    // windows load their row by the key written into each lambda.
    std::function<QDialog *()> open;
    // Empty for contact and quotation. Calling an empty std::function throws, so
    // editors_merge_data gives these two no AfterOwnSave row.
    std::function<void(QDialog *)> again; // ready to type after a save; none: the window locks for good
    // True means saved, false means refused. The lambdas cast with static_cast, which checks
    // nothing at run time, so a dialog may be passed only to the functions of the kind whose open
    // made it.
    std::function<bool(QDialog *)> save;

    // Builds the object name by which the driver finds a column's edit box: 备注 gives 编辑框_备注.
    QString box(const QString &column) const { return QStringLiteral("编辑框_") + column; }
};

// The position in the returned list is part of the contract: the test data carries it as an index,
// kKindNames is read by the same index, and one_editor_per_record picks kinds 0, 1, 2 and 4. A new
// kind belongs at the end, with its name added to kKindNames.
QList<EditorKind> editor_kinds()
{
    EditorKind journal;
    journal.table = QStringLiteral("合作期刊信息表");
    journal.key_column = QStringLiteral("期刊编号");
    journal.key = QStringLiteral("QK0001");
    journal.seed = {QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[联系电话],[期刊备注]) "
                                   "VALUES ('QK0001','甲刊','010-1234','旧备注')")};
    journal.mine = QStringLiteral("联系电话");
    journal.theirs = QStringLiteral("期刊备注");
    journal.reinsert = QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','乙刊')");
    journal.gone = kJournalGone;
    journal.name = QStringLiteral("期刊名称");
    // The reinsert takes QK0001 again, yet the save is expected to report the journal as gone.
    // That is also why reinserted_name stays empty here: it is compared only for kinds without
    // identity.
    journal.identity = true;
    journal.open = [] { return new JournalEditorWindow(false, QStringLiteral("QK0001")); };
    journal.again = [](QDialog *w) { static_cast<JournalEditorWindow *>(w)->start_edit(); };
    journal.save = [](QDialog *w) { return static_cast<JournalEditorWindow *>(w)->save(); };

    EditorKind contact;
    contact.table = QStringLiteral("期刊联系人信息表");
    contact.key_column = QStringLiteral("联系人编号");
    contact.key = QStringLiteral("20260001");
    contact.seed = {QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名],[联系手机1],[备注]) "
                                   "VALUES ('20260001','赵主任','13900000001','旧备注')")};
    contact.mine = QStringLiteral("联系手机1");
    contact.theirs = QStringLiteral("备注");
    contact.reinsert =
        QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名]) VALUES ('20260001','钱新人')");
    contact.gone = kContactGone;
    contact.name = QStringLiteral("联系人姓名");
    contact.reinserted_name = QStringLiteral("钱新人");
    contact.open = [] { return new ContactEditorWindow(false, QStringLiteral("20260001")); };
    contact.save = [](QDialog *w) { return static_cast<ContactEditorWindow *>(w)->save(); };

    EditorKind account;
    account.table = QStringLiteral("期刊收款账户表");
    account.key_column = QStringLiteral("账户编号");
    account.key = QStringLiteral("QK0001ZH01");
    // The journal comes first and the account last. one_editor_per_record relies on this order: it
    // takes only the last statement, because the journal QK0001 is already in the table by then.
    account.seed = {QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')"),
                    QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名],[账号],[备注]) "
                                   "VALUES ('QK0001ZH01','QK0001','某杂志社','6222021234567891','旧备注')")};
    account.mine = QStringLiteral("账号");
    account.theirs = QStringLiteral("备注");
    account.reinsert = QStringLiteral("INSERT INTO [期刊收款账户表] ([账户编号],[期刊编号],[户名],[账号]) "
                                      "VALUES ('QK0001ZH01','QK0001','新户名','9999-NEW')");
    account.gone = kAccountGone;
    account.name = QStringLiteral("户名");
    account.reinserted_name = QStringLiteral("新户名");
    account.open = [] {
        // Opened by the journal's number, not the account's, so the seed gives QK0001 a single
        // account and the boxes can only belong to that one. start_edit has to follow before
        // anything is typed.
        auto *w = new AccountEditorWindow(QStringLiteral("QK0001"));
        w->start_edit();
        return w;
    };
    account.again = [](QDialog *w) { static_cast<AccountEditorWindow *>(w)->start_edit(); };
    account.save = [](QDialog *w) { return static_cast<AccountEditorWindow *>(w)->save(); };

    EditorKind author;
    author.table = QStringLiteral("作者信息表");
    author.key_column = QStringLiteral("编号");
    author.key = QStringLiteral("ZZ202600001");
    author.seed = {
        QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员],[手机1],[备注],[出生日期]) "
                       "VALUES ('ZZ202600001','李作者','admin','13900000001','旧备注','1899-12-30 00:00:00')")};
    author.mine = QStringLiteral("手机1");
    author.theirs = QStringLiteral("备注");
    author.reinsert =
        QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ202600001','张作者','admin')");
    author.gone = stored_texts::record_gone(QStringLiteral("作者"));
    author.name = QStringLiteral("姓名");
    author.reinserted_name = QStringLiteral("张作者");
    author.open = [] { return new AuthorEditorWindow(false, QStringLiteral("ZZ202600001"), false, QString()); };
    author.again = [](QDialog *w) { static_cast<AuthorEditorWindow *>(w)->start_edit(); };
    author.save = [](QDialog *w) { return static_cast<AuthorEditorWindow *>(w)->save(); };

    EditorKind agent;
    agent.table = QStringLiteral("下级代理信息表");
    agent.key_column = QStringLiteral("编号");
    agent.key = QStringLiteral("HZR0001");
    agent.seed = {QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名],[手机1],[备注]) "
                                 "VALUES ('HZR0001','周代理','13900000001','旧备注')")};
    agent.mine = QStringLiteral("手机1");
    agent.theirs = QStringLiteral("备注");
    agent.reinsert = QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名]) VALUES ('HZR0001','吴代理')");
    agent.gone = stored_texts::record_gone(QStringLiteral("合作人"));
    agent.name = QStringLiteral("姓名");
    agent.reinserted_name = QStringLiteral("吴代理");
    agent.open = [] { return new AgentEditorWindow(false, QStringLiteral("HZR0001")); };
    agent.again = [](QDialog *w) { static_cast<AgentEditorWindow *>(w)->start_edit(); };
    agent.save = [](QDialog *w) { return static_cast<AgentEditorWindow *>(w)->save(); };

    // Quotations and platforms are keyed by their identity: a later row
    // never takes the number.
    EditorKind quotation;
    quotation.table = QStringLiteral("期刊联系人报价表");
    quotation.key_column = QStringLiteral("报价ID");
    quotation.key = QStringLiteral("7");
    quotation.seed = {QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')"),
                      QStringLiteral("INSERT INTO [期刊联系人报价表] ([报价ID],[期刊编号],[联系人编号],[联系人姓名],"
                                     "[计价标准],[合作价格],[备注]) VALUES (7,'QK0001','20260001','赵主任','按篇',600,"
                                     "'旧备注')")};
    quotation.mine = QStringLiteral("计价标准");
    quotation.theirs = QStringLiteral("备注");
    // Without a 报价ID the new row does not ask for number 7. NumberReused therefore ends in the
    // same refusal as Deleted, only with one foreign row left in the table.
    quotation.reinsert = QStringLiteral("INSERT INTO [期刊联系人报价表] ([期刊编号],[联系人编号],[联系人姓名]) "
                                        "VALUES ('QK0001','20260002','钱新人')");
    quotation.gone = kQuotationGone;
    quotation.name = QStringLiteral("联系人姓名");
    quotation.identity = true;
    quotation.open = [] { return new QuotationEditorWindow(false, QStringLiteral("QK0001"), 7); };
    quotation.save = [](QDialog *w) { return static_cast<QuotationEditorWindow *>(w)->save(); };

    EditorKind platform;
    platform.table = QStringLiteral("合作期刊收录平台表");
    platform.key_column = QStringLiteral("收录ID");
    platform.key = QStringLiteral("5");
    platform.seed = {QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')"),
                     QStringLiteral("INSERT INTO [合作期刊收录平台表] ([收录ID],[期刊编号],[平台名称],[收录网址],"
                                    "[备注说明]) VALUES (5,'QK0001','知网','http://a','旧备注')")};
    platform.mine = QStringLiteral("收录网址");
    platform.theirs = QStringLiteral("备注说明");
    platform.reinsert =
        QStringLiteral("INSERT INTO [合作期刊收录平台表] ([期刊编号],[平台名称]) VALUES ('QK0001','万方')");
    platform.gone = kPlatformGone;
    platform.name = QStringLiteral("平台名称");
    platform.identity = true;
    platform.open = [] {
        // The window takes the journal's number and edits its platforms in place, so the test
        // presses the buttons a user would. The seed holds one platform, which leaves no doubt
        // about the row that 按钮_修改 opens.
        auto *w = new PlatformsWindow(QStringLiteral("QK0001"));
        click(w, QStringLiteral("按钮_修改"));
        return w;
    };
    platform.again = [](QDialog *w) { click(w, QStringLiteral("按钮_修改")); };
    // Saved: nothing is said.
    platform.save = [](QDialog *w) {
        // A click returns no result, so success is read from the message count. Only messages
        // added by this click matter: with one refusal already listed, 1 before and 1 after is a
        // save, 1 before and 2 after is another refusal.
        const qsizetype said = messages().size();
        click(w, QStringLiteral("按钮_保存"));
        return messages().size() == said;
    };

    return {journal, contact, account, author, agent, quotation, platform};
}

// Parallel to the list from editor_kinds and indexed with the same number. The names appear only
// in the titles of the test rows, so a wrong order would mislabel results without failing a test.
const QStringList kKindNames = {QStringLiteral("journal"), QStringLiteral("contact"), QStringLiteral("account"),
                                QStringLiteral("author"),  QStringLiteral("agent"),   QStringLiteral("quotation"),
                                QStringLiteral("platform")};

// Travels through the test data as a plain int and is cast back in editors_merge. Deleted and
// NumberReused share one branch there, as do Renamed and BothRenamed.
enum class Case { DifferentColumns, SameColumn, AfterOwnSave, Deleted, NumberReused, Renamed, BothRenamed };

// Gives an empty string when nothing was said, since last() must not be called on an empty list.
// The test uses that to check that opening a window is silent, and elsewhere as the explanation
// printed with a failed save.
QString last_message()
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

// Looks through everything said since init cleared the list. A refusal can be followed by a second
// message, as when a gone row is then kept as new, so the last message alone would miss it.
bool any_message_contains(const QString &text)
{
    for (const QString &m : messages())
        if (m.contains(text))
            return true;
    return false;
}

} // namespace

// The database file and both connections live for the whole run, while rows, sign-in, messages and
// the kind of other client are set afresh before each test. A test can therefore insert its fixed
// keys without regard to what ran before it.
class TestPartnerEditorMerge : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Set once in initTestCase and handed to each separate process, which has to open the same
    // file as the windows under test.
    QString path_;
    bool process_ = false; // the other client is a process of its own

    // The other client runs one statement, through its connection or its process.
    bool other(const QString &sql, const QStringList &params = {})
    {
        // The process receives the word sql, the statement, then the values for its placeholders
        // in order. Arguments are strings, and the connection branch below binds strings too, so a
        // scenario sends the same values either way.
        if (process_)
            return other_process(path_, QStringList{QStringLiteral("sql"), sql} + params);
        QVariantList bound;
        for (const QString &p : params)
            bound << p;
        QString error;
        const bool ok = exec_sql(QSqlDatabase::database(kOther), sql, bound, &error);
        if (!ok)
            qWarning() << error << sql;
        return ok;
    }

    // Table and column names cannot be bound, so they are quoted into the statement, while the
    // value and the key fill the two placeholders in that order. For the agent's 备注 this updates
    // 下级代理信息表 where 编号 is HZR0001.
    bool other_sets(const EditorKind &k, const QString &column, const QString &value)
    {
        return other(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                         .arg(quote_identifier(k.table), quote_identifier(column), quote_identifier(k.key_column)),
                     {value, k.key});
    }

    // Reads the store itself, not the window, so a box that merely looks right cannot pass for a
    // saved value. A null value turns into an empty string here.
    QString stored(const EditorKind &k, const QString &column)
    {
        return test_db::value(k.table, k.key_column, k.key, column).toString();
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so none of them
        // runs without the shared file. Test mode is switched on before any window opens, and the
        // windows are registered because one_editor_per_record opens them by door name.
        path_ = open_beside_other_client(dir_, QStringLiteral("partners.db"), kOther);
        QVERIFY(!path_.isEmpty());
        Dialogs::set_test_mode(true);
        register_all_windows();
    }

    void init()
    {
        // Runs before each data row as well as each plain test. Clearing the tables frees the
        // fixed keys, signing in again undoes the staff member of the masking test, and clearing
        // the messages keeps an earlier refusal from satisfying any_message_contains.
        QVERIFY(test_db::clear({QStringLiteral("合作期刊信息表"), QStringLiteral("期刊联系人信息表"),
                                QStringLiteral("期刊收款账户表"), QStringLiteral("作者信息表"),
                                QStringLiteral("下级代理信息表"), QStringLiteral("期刊联系人报价表"),
                                QStringLiteral("合作期刊收录平台表")}));
        test_db::sign_in_admin();
        Dialogs::clear_shown();
        process_ = false;
    }

    // Runs after a failed check too. QVERIFY leaves a test function at once, so a window still
    // open at that point is closed here and not carried into the next test.
    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    void editors_merge_data()
    {
        // Crosses the kinds with the scenarios. Seven kinds by seven cases less the two skipped
        // AfterOwnSave rows make 47, and four cases per kind against a separate process add 28, 75
        // rows in total.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<bool>("process");
        const QList<EditorKind> kinds = editor_kinds();
        const QList<QPair<Case, const char *>> cases = {
            {Case::DifferentColumns, "different columns: both kept"},
            {Case::SameColumn, "same column: refused, 载入最新数据, saved"},
            {Case::AfterOwnSave, "own save, a change elsewhere, another save"},
            {Case::Deleted, "row deleted: refused"},
            {Case::NumberReused, "number given to another row: refused"},
            {Case::Renamed, "renamed elsewhere, another column here"},
            {Case::BothRenamed, "renamed on both sides"}};
        for (int k = 0; k < kinds.size(); ++k) {
            for (const auto &[c, name] : cases) {
                // The contact editor locks for good after its save.
                if (c == Case::AfterOwnSave && !kinds.at(k).again)
                    continue;
                QTest::addRow("%s, %s", qPrintable(kKindNames.at(k)), name) << k << int(c) << false;
            }
            // The separate process repeats the conflicts and the missing rows but not the plain
            // merges. For Deleted and NumberReused the flag also decides the user's answer, so
            // these rows are the ones that cover dropping the typing.
            for (const auto &[c, name] : QList<QPair<Case, const char *>>{{Case::SameColumn, "same column"},
                                                                          {Case::NumberReused, "number reused"},
                                                                          {Case::Renamed, "renamed"},
                                                                          {Case::Deleted, "deleted"}})
                QTest::addRow("%s, %s, other process", qPrintable(kKindNames.at(k)), name) << k << int(c) << true;
        }
    }
    // Each scenario follows the same path: seed, open the window so that it loads the old row, let
    // both sides change something, save, then compare the store with the boxes. The other client
    // must write after the window has opened, or the window would load the new value and there
    // would be nothing to merge.
    void editors_merge()
    {
        QFETCH(int, kind);
        QFETCH(int, scenario);
        QFETCH(bool, process);
        process_ = process;
        const EditorKind k = editor_kinds().at(kind);
        for (const QString &sql : k.seed)
            QVERIFY(test_db::exec(sql));
        // The smart pointer deletes the window on each way out, including the early return of a
        // failed check.
        const std::unique_ptr<QDialog> w(k.open());
        QVERIFY(last_message().isEmpty());
        auto box_text = [&](const QString &column) { return text_of(w.get(), k.box(column)); };

        switch (Case(scenario)) {
        case Case::DifferentColumns:
            QVERIFY(set_text(w.get(), k.box(k.mine), QStringLiteral("我改")));
            QVERIFY(other_sets(k, k.theirs, QStringLiteral("他改")));
            QVERIFY2(k.save(w.get()), qPrintable(last_message()));
            QCOMPARE(stored(k, k.mine), QStringLiteral("我改"));
            QCOMPARE(stored(k, k.theirs), QStringLiteral("他改"));
            QCOMPARE(box_text(k.theirs), QStringLiteral("他改")); // the untouched box shows the store
            // A stored date the user did not touch is saved as it was, whatever its year.
            if (k.table == QStringLiteral("作者信息表")) {
                QCOMPARE(read_date(test_db::value(k.table, k.key_column, k.key, QStringLiteral("出生日期"))).date(),
                         QDate(1899, 12, 30));
                QCOMPARE(box_text(QStringLiteral("出生日期")), QStringLiteral("1899-12-30"));
            }
            break;
        case Case::SameColumn:
            QVERIFY(set_text(w.get(), k.box(k.mine), QStringLiteral("我改")));
            QVERIFY(other_sets(k, k.mine, QStringLiteral("他改")));
            QVERIFY(other_sets(k, k.theirs, QStringLiteral("他备注")));
            // Queued before the save because the question comes up inside that call. Even with
            // this answer the save returns false: loading the latest data only prepares the next
            // save.
            Dialogs::queue_answer(true); // 载入最新数据
            QVERIFY(!k.save(w.get()));
            QVERIFY2(any_message_contains(QStringLiteral("【%1】现为：他改").arg(k.mine)), qPrintable(last_message()));
            QVERIFY(!any_message_contains(QStringLiteral("已被其他用户"))); // it may be this user's other window
            QCOMPARE(stored(k, k.mine), QStringLiteral("他改"));
            // The typing stays, the rest shows the store; the next save goes through.
            QCOMPARE(box_text(k.mine), QStringLiteral("我改"));
            QCOMPARE(box_text(k.theirs), QStringLiteral("他备注"));
            // No question is expected now. The window has seen 他改 in the store, so 我改 is an
            // ordinary change to a known value and may replace it.
            QVERIFY2(k.save(w.get()), qPrintable(last_message()));
            QCOMPARE(stored(k, k.mine), QStringLiteral("我改"));
            QCOMPARE(stored(k, k.theirs), QStringLiteral("他备注"));
            break;
        case Case::AfterOwnSave:
            QVERIFY(set_text(w.get(), k.box(k.mine), QStringLiteral("我改")));
            QVERIFY2(k.save(w.get()), qPrintable(last_message()));
            k.again(w.get());
            // Another client sets the column this window saved; a save of
            // another column must not set it back from a stale box.
            QVERIFY(other_sets(k, k.mine, QStringLiteral("他改")));
            QVERIFY(set_text(w.get(), k.box(k.theirs), QStringLiteral("我备注")));
            QVERIFY2(k.save(w.get()), qPrintable(last_message()));
            QCOMPARE(stored(k, k.mine), QStringLiteral("他改"));
            QCOMPARE(stored(k, k.theirs), QStringLiteral("我备注"));
            QCOMPARE(box_text(k.mine), QStringLiteral("他改"));
            // Only a real conflict refuses.
            k.again(w.get());
            QVERIFY(other_sets(k, k.theirs, QStringLiteral("他备注")));
            QVERIFY(set_text(w.get(), k.box(k.theirs), QStringLiteral("我备注2")));
            // Here the user declines to load the latest data. The refused save must then leave
            // both columns as the other client set them.
            Dialogs::queue_answer(false);
            QVERIFY(!k.save(w.get()));
            QVERIFY2(any_message_contains(QStringLiteral("【%1】现为：他备注").arg(k.theirs)),
                     qPrintable(last_message()));
            QCOMPARE(stored(k, k.theirs), QStringLiteral("他备注"));
            QCOMPARE(stored(k, k.mine), QStringLiteral("他改"));
            break;
        case Case::Deleted:
        case Case::NumberReused: {
            // The window was opened before this delete and still shows the row, so only its save
            // can discover that the row is gone. The reinsert has to come after the delete, while
            // the old key is free.
            QVERIFY(other(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                              .arg(quote_identifier(k.table), quote_identifier(k.key_column)),
                          {k.key}));
            if (Case(scenario) == Case::NumberReused)
                QVERIFY(other(k.reinsert));
            QVERIFY(set_text(w.get(), k.box(k.mine), QStringLiteral("我改")));
            // A row gone is no dead end: the user keeps his typing as a new
            // row (here: this client's runs) or drops it and goes back to
            // the list (the other process's runs).
            const bool gone = Case(scenario) == Case::Deleted || k.identity;
            const bool keep = !process;
            // Needed for the dropping branch, which accepts a window that is no longer visible. A
            // window that was never shown would pass that check without having closed.
            w->show();
            if (gone)
                Dialogs::queue_answer(keep);
            QVERIFY(!k.save(w.get()));
            // Without an identity a row under the number is no proof of
            // another: its name is named, the user decides.
            if (!gone)
                QVERIFY2(last_message().contains(QStringLiteral("【%1】现为：%2").arg(k.name, k.reinserted_name)),
                         qPrintable(last_message()));
            else
                QVERIFY2(any_message_contains(k.gone), qPrintable(messages().join(QLatin1Char('|'))));
            // Counts by the typed text and not by key, because a row kept as new need not carry
            // the old number. Zero after the refusal and one after the second save shows that the
            // typing was written once, in one row.
            const auto mine_rows = [&] {
                return test_db::count(k.table, quote_identifier(k.mine) + QStringLiteral(" = ?"),
                                      {QStringLiteral("我改")});
            };
            QCOMPARE(mine_rows(), qint64(0));
            // Counts the whole table: a reinserted row must still be there alone, and after a
            // plain delete the refused save must not have brought the row back.
            QCOMPARE(test_db::count(k.table), qint64(Case(scenario) == Case::NumberReused ? 1 : 0));
            if (!gone)
                break;
            // The outcome is announced after the user's answer, so it is the last message, while
            // the refusal itself came earlier and was looked for among all of them.
            QCOMPARE(last_message(), keep ? gone_texts::kKeptAsNew : gone_texts::kDropped);
            if (keep) {
                QVERIFY2(k.save(w.get()), qPrintable(last_message()));
                QCOMPARE(mine_rows(), qint64(1));
            } else {
                // Dropping may end in two ways: the window closes, or it stays open with saving
                // disabled. findChild returns null when there is no such button, and an open
                // window without one fails the check.
                auto *save = w->findChild<QPushButton *>(QStringLiteral("按钮_保存"));
                QVERIFY(!w->isVisible() || (save && !save->isEnabled()));
                QCOMPARE(mine_rows(), qint64(0));
            }
            break;
        }
        case Case::Renamed:
        case Case::BothRenamed: {
            const bool both = Case(scenario) == Case::BothRenamed;
            // The other client changes only the name; the key stays. With identity that is one
            // more column to merge. Without it, the same key under a different name could be
            // another row, so the save has to ask even though the user touched a different column.
            QVERIFY(other_sets(k, k.name, QStringLiteral("他的名")));
            QVERIFY(set_text(w.get(), k.box(k.mine), QStringLiteral("我改")));
            if (both)
                QVERIFY(set_text(w.get(), k.box(k.name), QStringLiteral("我的名")));
            // A table with identity merges a rename with another column.
            if (k.identity && !both) {
                QVERIFY2(k.save(w.get()), qPrintable(last_message()));
                QCOMPARE(stored(k, k.name), QStringLiteral("他的名"));
                QCOMPARE(stored(k, k.mine), QStringLiteral("我改"));
                break;
            }
            Dialogs::queue_answer(true); // 载入最新数据
            QVERIFY(!k.save(w.get()));
            QVERIFY2(any_message_contains(QStringLiteral("【%1】现为：他的名").arg(k.name)),
                     qPrintable(last_message()));
            QVERIFY(!any_message_contains(k.gone));
            // A refusal is whole: the user's other column had no conflict, yet it must not be
            // written while the name is still in question.
            QVERIFY(stored(k, k.mine) != QStringLiteral("我改"));
            // Loading the latest data keeps what the user typed and refreshes the rest. In
            // BothRenamed the box keeps 我的名, which the next save then stores; in Renamed it takes
            // over 他的名.
            QCOMPARE(box_text(k.name), both ? QStringLiteral("我的名") : QStringLiteral("他的名"));
            QVERIFY2(k.save(w.get()), qPrintable(last_message()));
            QCOMPARE(stored(k, k.name), both ? QStringLiteral("我的名") : QStringLiteral("他的名"));
            QCOMPARE(stored(k, k.mine), QStringLiteral("我改"));
            break;
        }
        }
    }

    // A staff member who hides journal columns sees "***" in their boxes,
    // cannot change them, and his save leaves them as stored.
    void journal_editor_masks_hidden_columns()
    {
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称],[联系电话],[本级对代理价],[期刊备注]) "
                           "VALUES ('QK0001','甲刊','13912345678',321.5,'旧备注')")));
        // Signs in after the row is inserted and before the window opens, since the window must
        // load as this user. The last argument lists the hidden columns in brackets.
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("钱一"), {},
                            QStringLiteral("[联系电话],[本级对代理价]"));
        JournalEditorWindow w(false, QStringLiteral("QK0001"));
        QVERIFY(w.ready());
        for (const QString &c : {QStringLiteral("联系电话"), QStringLiteral("本级对代理价")}) {
            QCOMPARE(w.box(c)->text(), kMaskedText);
            // Read-only and disabled both count as locked, so the test does not depend on which of
            // the two the window uses.
            QVERIFY(w.box(c)->isReadOnly() || !w.box(c)->isEnabled());
        }
        // Searches the texts shown anywhere in the window, so a hidden value also fails the test
        // if it turns up outside its own box.
        QVERIFY2(leaks(shown_texts(&w), {QStringLiteral("13912345678"), QStringLiteral("321.5")}).isEmpty(),
                 qPrintable(leaks(shown_texts(&w), {QStringLiteral("13912345678")}).join(QLatin1Char(';'))));
        // Changes a visible column so that the save has something to write. If it also wrote the
        // boxes it did not need to, the phone would come back as the mask and the comparisons
        // below would fail.
        QVERIFY(set_text(w, QStringLiteral("编辑框_期刊备注"), QStringLiteral("新备注")));
        QVERIFY(w.save());
        auto stored = [](const QString &column) {
            return test_db::value(QStringLiteral("合作期刊信息表"), QStringLiteral("期刊编号"),
                                  QStringLiteral("QK0001"), column);
        };
        QCOMPARE(stored(QStringLiteral("联系电话")).toString(), QStringLiteral("13912345678"));
        QCOMPARE(stored(QStringLiteral("本级对代理价")).toDouble(), 321.5);
        QCOMPARE(stored(QStringLiteral("期刊备注")).toString(), QStringLiteral("新备注"));
        // Still masked after the save's refill.
        QCOMPARE(w.box(QStringLiteral("联系电话"))->text(), kMaskedText);
    }

    // A second door to a contact, a journal's accounts or an agent that an
    // editor already edits raises that editor instead of opening another.
    void one_editor_per_record_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QVariantMap>("args");
        QTest::newRow("contact") << door::添加修改期刊联系人
                                 << ContactEditorArgs{false, QStringLiteral("20260001")}.to_map();
        QTest::newRow("accounts") << door::添加修改期刊账户 << JournalArgs{QStringLiteral("QK0001")}.to_map();
        QTest::newRow("agent") << door::添加修改下级合作人
                               << AgentEditorArgs{false, QStringLiteral("HZR0001")}.to_map();
    }
    void one_editor_per_record()
    {
        QFETCH(QString, door);
        QFETCH(QVariantMap, args);
        const QList<EditorKind> kinds = editor_kinds();
        // Kinds 0, 1 and 4 are journal, contact and agent. The account row is added separately
        // below, because its own seed would insert journal QK0001 a second time.
        for (const EditorKind &k : {kinds.at(0), kinds.at(1), kinds.at(4)})
            for (const QString &sql : k.seed)
                QVERIFY(test_db::exec(sql));
        QVERIFY(test_db::exec(kinds.at(2).seed.last()));
        // An editor is recognised by an object name equal to the door's name, and only visible
        // ones count, so a closed window that still exists is not mistaken for a second editor.
        auto editors = [&door] {
            QList<QDialog *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == door && w->isVisible())
                    out << static_cast<QDialog *>(w);
            return out;
        };
        // Starts at zero, so the test also fails if the timers never get to count.
        int seen = 0;
        // The first open holds the test in its event loop, where this timer fires and knocks on
        // the same door again. The inner timer is queued before that second call, so it runs
        // whether the call returns at once or starts a loop of its own. A second editor would make
        // the count 2. Rejecting the editors found ends the waiting and lets the outer open
        // return.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                seen = int(editors().size());
                for (QDialog *d : editors())
                    d->reject();
            });
            QVERIFY(WindowOpeners::open(door, nullptr, args));
        });
        QVERIFY(WindowOpeners::open(door, nullptr, args));
        QCOMPARE(seen, 1);
        QVERIFY(editors().isEmpty());
    }
};

// Supplies main with the QApplication that the windows need. The moc include must stay, since the
// Q_OBJECT class is declared in a source file and has no header of its own.
QTEST_MAIN(TestPartnerEditorMerge)
#include "test_partner_editor_merge.moc"
