// A text the database cannot hold (a character outside GBK on a Chinese
// catalog, or longer than its column) is refused through each window's save
// with the label of the box it was typed into, and nothing is written. The
// embedded file stands in for such a catalog here.

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "engine/app_state.h"
#include "engine/money.h"
#include "engine/rows.h"
#include "engine/staff.h"
#include "exchange/custom_export.h"
#include "exchange/statistics.h"
#include "finance/registration_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/registration_window.h"
#include "partners/contacts.h"
#include "partners/journal_windows.h"
#include "partners/people.h"
#include "partners/people_windows.h"
#include "stages/writers.h"
#include "stages/writers_window.h"
#include "tests/common/tds_listener.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace manudesk;
using ui_driver::child;

namespace {

// A character GBK has no form for.
const QString kOutsideGbk = QStringLiteral("𠀀");
// record_editor() inserts this article; without_a_form_the_column_is_named() later aims its update
// at the same number.
const QString kArticle = QStringLiteral("WG2024010001");

// The last message names the box by its label and says why.
bool refused_naming(const QString &label, const QString &why)
{
    // The label is looked for inside its full-width quotes, so expecting “姓名” is not met by a
    // message about “作者姓名”. With no message shown, last stays empty and the check fails.
    const QStringList shown = Dialogs::shown_texts();
    const QString last = shown.isEmpty() ? QString() : shown.last();
    if (last.contains(QStringLiteral("“%1”").arg(label)) && last.contains(why))
        return true;
    // QVERIFY reports just the failed expression, so the messages that were shown are printed
    // here.
    qWarning() << "expected a refusal naming" << label << "got" << shown;
    return false;
}

} // namespace

// The cases share one database file and run in declaration order, so rows stored by one are still
// there for the next. That is why most of them compare a table's count with the one taken at their
// start. finance_registration() compares with fixed counts instead, and a booking stored by an
// earlier case would break it.
class TestBoxRefusals : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("refusals.db")));
        Dialogs::set_test_mode(true);
        test_db::sign_in_admin();
        // 936 is the Windows code page for GBK. It is set once, so the setup rows the cases add
        // are written under the pretended catalog too.
        pretend_sqlserver_catalog(SharedDatabase::kName, 936);
    }
    void cleanupTestCase() { pretend_sqlserver_catalog(SharedDatabase::kName, 0); }
    // Runs before each test function and each data row. refused_naming() reads the last message,
    // so a refusal left from an earlier case could otherwise pass for the present one.
    void init() { Dialogs::clear_shown(); }

    // The label a form shows beside a box, wherever the box sits.
    void box_labels_come_from_the_layout()
    {
        // Four placements are covered: a box nested in a widget in a grid cell, a box inside a
        // layout used as a form row's field, a box that is itself the field, and a box with
        // nothing beside it.
        QWidget form;
        auto *grid = new QGridLayout(&form);
        // The label carries a required mark, which the expected name lacks: "作者名 *" must come back
        // as "作者名".
        grid->addWidget(new QLabel(QStringLiteral("作者名 *")), 0, 0);
        auto *pair = new QWidget;
        auto *row = new QHBoxLayout(pair);
        row->addWidget(make_edit(QStringLiteral("编辑框_作者"), pair));
        grid->addWidget(pair, 0, 1);
        auto *rows = new QFormLayout;
        auto *inner = new QHBoxLayout;
        inner->addWidget(make_edit(QStringLiteral("编辑框_学历"), &form));
        // Here a full-width colon ends the label and must be dropped as well: "当前学历：" gives
        // "当前学历".
        rows->addRow(QStringLiteral("当前学历："), inner);
        rows->addRow(QStringLiteral("收款账号"), make_edit(QStringLiteral("编辑框_收款账号"), &form));
        grid->addLayout(rows, 1, 0, 1, 2);
        // Row 2 has no widget in column 0, so there is no label to find for this box.
        grid->addWidget(make_edit(QStringLiteral("编辑框_无名"), &form), 2, 1);
        // The pairs map a column to the object name of its box; the result maps the same column to
        // the label found on screen.
        const QHash<QString, QString> labels =
            box_labels(&form, {{QStringLiteral("作者姓名"), QStringLiteral("编辑框_作者")},
                               {QStringLiteral("当前学历"), QStringLiteral("编辑框_学历")},
                               {QStringLiteral("收款账号"), QStringLiteral("编辑框_收款账号")},
                               {QStringLiteral("备注"), QStringLiteral("编辑框_无名")}});
        // Column and label differ here, so this value can have come from the layout and not from
        // the fallback to the column name.
        QCOMPARE(labels.value(QStringLiteral("作者姓名")), QStringLiteral("作者名"));
        QCOMPARE(labels.value(QStringLiteral("当前学历")), QStringLiteral("当前学历"));
        QCOMPARE(labels.value(QStringLiteral("收款账号")), QStringLiteral("收款账号"));
        // No label: the column names it.
        QCOMPARE(labels.value(QStringLiteral("备注")), QStringLiteral("备注"));
    }

    void registration()
    {
        ArticleRegistrationWindow w;
        const qint64 before = test_db::count(QStringLiteral("文章信息表"));
        ui_driver::set_text(&w, QStringLiteral("编辑框_作者"), QStringLiteral("王五"));
        ui_driver::set_text(&w, QStringLiteral("编辑框_文章标题"), QStringLiteral("题目"));
        // The other two boxes hold plain text, so the phone is the one value the catalog cannot
        // take. Its column is 联系电话 but the window shows 收刊电话, and the refusal has to use the
        // latter.
        ui_driver::set_text(&w, QStringLiteral("编辑框_联系电话"), QStringLiteral("电话") + kOutsideGbk);
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QVERIFY(refused_naming(QStringLiteral("收刊电话"), kOutsideGbk));
        QCOMPARE(test_db::count(QStringLiteral("文章信息表")), before);
        // Corrected, the same form saves.
        ui_driver::set_text(&w, QStringLiteral("编辑框_联系电话"), QStringLiteral("电话"));
        // The same window object is used again, so a refused save must leave the form able to save
        // and the other boxes filled.
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QCOMPARE(test_db::count(QStringLiteral("文章信息表")), before + 1);
    }

    void record_editor()
    {
        QVERIFY(test_db::add_row(QStringLiteral("文章信息表"), {{QStringLiteral("文章编号"), kArticle},
                                                                {QStringLiteral("作者姓名"), QStringLiteral("张三")},
                                                                {QStringLiteral("联系电话"), QStringLiteral("123")}}));
        ArticleEditorWindow w(nullptr, kArticle);
        QVERIFY(w.ready());
        // The editor is switched to modifying before the text is typed and saved.
        w.press_modify();
        ui_driver::set_text(&w, QStringLiteral("编辑框_联系电话"), QStringLiteral("123") + kOutsideGbk);
        w.press_save();
        QVERIFY(!w.last_save().ok);
        QVERIFY(refused_naming(QStringLiteral("收刊电话"), kOutsideGbk));
        // A row count would not reveal a changed record, so the stored value is read back: it must
        // still be the 123 inserted above.
        QCOMPARE(test_db::article_value(kArticle, QStringLiteral("联系电话")).toString(), QStringLiteral("123"));
    }

    void journal_editor_data()
    {
        // column picks the box, text is typed into it, and label and why are the two parts the
        // refusal must contain. The long text is 256 characters, one over the limit of 255, and
        // its character is in GBK, so length alone can refuse it.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("why");
        QTest::newRow("outside gbk") << "期刊联系人" << QString("赵") + kOutsideGbk << "主要联系人" << kOutsideGbk;
        // An indexed text keeps a bounded column.
        QTest::newRow("too long") << "期刊类别" << QString(256, QChar(u'类')) << "期刊类别"
                                  << "最多 255 个字符";
    }
    void journal_editor()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, why);
        const qint64 before = test_db::count(QStringLiteral("合作期刊信息表"));
        JournalEditorWindow w(true, {});
        w.box(QStringLiteral("期刊名称"))->setText(QStringLiteral("新刊"));
        // This window's box() is asked by column name, while the finance window below is asked by
        // the box's object name.
        w.box(column)->setText(text);
        ui_driver::click(&w, QStringLiteral("按钮_保存"));
        QVERIFY(refused_naming(label, why));
        QCOMPARE(test_db::count(QStringLiteral("合作期刊信息表")), before);
    }

    void author_and_agent_editors()
    {
        const qint64 authors = test_db::count(QStringLiteral("作者信息表"));
        AuthorEditorWindow author(true, QString(), false, QString());
        ui_driver::set_text(&author, QStringLiteral("编辑框_姓名"), QStringLiteral("王") + kOutsideGbk);
        QVERIFY(!author.save());
        QVERIFY(refused_naming(QStringLiteral("姓名"), kOutsideGbk));
        QCOMPARE(test_db::count(QStringLiteral("作者信息表")), authors);

        // init() ran once for the whole function, so the author's refusal is cleared by hand
        // before the second editor is tried.
        Dialogs::clear_shown();
        const qint64 agents = test_db::count(QStringLiteral("下级代理信息表"));
        AgentEditorWindow agent(true, QString());
        ui_driver::set_text(&agent, QStringLiteral("编辑框_姓名"), QStringLiteral("周代理"));
        // The first box is valid and the second is not, so the message must single out the failing
        // box and not simply the first one filled.
        ui_driver::set_text(&agent, QStringLiteral("编辑框_所在单位"), QStringLiteral("一中") + kOutsideGbk);
        QVERIFY(!agent.save());
        QVERIFY(refused_naming(QStringLiteral("所在单位"), kOutsideGbk));
        QCOMPARE(test_db::count(QStringLiteral("下级代理信息表")), agents);
    }

    void writer_editor()
    {
        const qint64 before = test_db::count(QStringLiteral("写手信息表"));
        WriterEditor e(false, {});
        QVERIFY(e.ready());
        ui_driver::set_text(&e, QStringLiteral("编辑框_写手姓名"), QStringLiteral("李四"));
        ui_driver::set_text(&e, QStringLiteral("编辑框_当前学历"), QStringLiteral("本科") + kOutsideGbk);
        ui_driver::click(&e, QStringLiteral("按钮_保存"));
        // Here the label matches the column name, unlike the phone boxes above.
        QVERIFY(refused_naming(QStringLiteral("当前学历"), kOutsideGbk));
        QCOMPARE(test_db::count(QStringLiteral("写手信息表")), before);
    }

    // The booking stops before anything of it is stored: entry, details and
    // the manuscript's money stay as they were.
    void finance_registration()
    {
        // A separate article with 300 due and nothing received, so the totals checked below belong
        // to this booking alone.
        const QString number = QStringLiteral("WG2024010002");
        QVERIFY(test_db::add_row(QStringLiteral("文章信息表"),
                                 {{QStringLiteral("文章编号"), number}, {QStringLiteral("应收款合计"), 300.0}}));
        RegistrationWindow w({number}, MoneyKind::Receipt);
        QVERIFY(w.ready());
        // These two values stay as they are for the second save, which succeeds with them; the
        // summary is therefore what stops the first.
        w.box(QStringLiteral("编辑框_账务责任人"))->setText(QStringLiteral("admin【admin】"));
        w.box(QStringLiteral("编辑框_对方联系人"))->setText(QStringLiteral("李四"));
        w.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("稿费") + kOutsideGbk);
        ui_driver::click(&w, QStringLiteral("按钮_保存总账"));
        QVERIFY(refused_naming(QStringLiteral("账务摘要"), kOutsideGbk));
        QCOMPARE(test_db::count(QStringLiteral("财务总账收支表")), 0);
        QCOMPARE(test_db::count(QStringLiteral("文稿财务明细表")), 0);
        QCOMPARE(test_db::article_value(number, QStringLiteral("实收款合计")).toDouble(), 0.0);
        // The save may be tried again once corrected.
        w.box(QStringLiteral("编辑框_摘要"))->setText(QStringLiteral("稿费"));
        ui_driver::click(&w, QStringLiteral("按钮_保存总账"));
        QCOMPARE(test_db::count(QStringLiteral("财务总账收支表")), 1);
        // No amount is typed in this case: the 300 received follows from the 300 due on the seeded
        // article.
        QCOMPARE(test_db::article_value(number, QStringLiteral("实收款合计")).toDouble(), 300.0);
    }

    // Outside a window's save the column names the value.
    // Every search box on a GBK catalog, through the real driver: a word the
    // catalog cannot hold is in no row, so the search finds nothing, says
    // nothing, and the word never travels.
    void a_search_word_the_catalog_cannot_hold_finds_nothing_data()
    {
        QTest::addColumn<int>("box");
        // The position in this list is the case number in the switch below: "写手名单" is at index 4
        // and runs case 4. A new name needs its case at the same position, or found stays -1 and
        // the row fails.
        const QStringList names{"作者管理", "下级代理", "期刊联系人", "收款账户",  "写手名单",
                                "写手任务", "员工管理", "统计",       "自定义导出"};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << i;
    }
    void a_search_word_the_catalog_cannot_hold_finds_nothing()
    {
        QFETCH(int, box);
        // A fresh listener for each data row, so the statements it has recorded come from this one
        // search.
        tds_fixture::Listener l;
        QVERIFY(l.started());
        const QString name = QStringLiteral("search_wire");
        QString error;
        QVERIFY2(open_connection(name, l.params(), &error), qPrintable(error));
        const QSqlDatabase db = QSqlDatabase::database(name);
        // The characters around the dot are ordinary GBK Chinese; the dot is what the catalog
        // cannot hold.
        const QString word = QStringLiteral("阿依・古丽");
        const DirectorySearch search{true, QString(), word, QString()};
        // Copies the shared search and fills in its field, since each directory is searched by a
        // field of its own.
        auto with_field = [&search](const QString &field) {
            DirectorySearch s = search;
            s.field = field;
            return s;
        };
        Outcome searched;
        // Starts at -1 so that a search that failed or never ran cannot be mistaken for one that
        // found no rows.
        qsizetype found = -1;
        // A generic lambda, because the list functions return different row types; it needs just
        // has_value(), error and a value with size().
        auto take = [&](const auto &fetched) {
            searched = fetched.has_value() ? Outcome::success() : Outcome::failure(fetched.error);
            found = fetched.has_value() ? fetched.value->size() : -1;
        };
        ListModel grid;
        switch (box) {
        case 0:
            take(list_authors(db, app_state(), with_field(QStringLiteral("专业方向"))));
            break;
        case 1:
            take(list_agents(db, with_field(agent_search_fields().first())));
            break;
        case 2:
            take(list_contacts(db, with_field(contact_search_fields().first())));
            break;
        case 3:
            take(list_accounts(db, QStringLiteral("QK0001"), with_field(account_search_fields().first())));
            break;
        case 4:
            take(writer_roster(db, writer_search_fields().first(), word));
            break;
        case 5:
            // The tasks are loaded into a list model instead of being returned, so the number
            // found is the model's row count.
            searched = load_writer_tasks(db, QStringLiteral("XS0001"), 0, task_detail_fields().first(), word, &grid);
            found = grid.rowCount();
            break;
        case 6:
            take(list_staff(db, StaffQuery{true, QStringLiteral("姓名"), word, QStringLiteral("编号")}));
            break;
        case 7: {
            StatisticsRequest r;
            r.mode = StatisticsMode::Keyword;
            r.keyword = word;
            const StatisticsResult result = run_statistics(db, r);
            searched = result;
            found = result.rows.size();
            break;
        }
        case 8: {
            CustomExportRequest r;
            // One column is enough to build a query with.
            r.items = custom_export_columns(ExportTarget::Articles, app_state()).mid(0, 1);
            r.keyword_on = true;
            r.field = QStringLiteral("作者姓名");
            r.keyword = word;
            const CustomExportQuery q = build_custom_export_query(r, app_state(), db);
            searched = q;
            // The export query is built but not run, so found is set by hand. The proof is in the
            // two checks that follow: the condition 1 = 0 is true for no row, and the %word%
            // pattern is not among the parameters.
            found = 0;
            QVERIFY2(q.sql.contains(QStringLiteral("1 = 0")), qPrintable(q.sql + q.message));
            QVERIFY(!q.params.contains(QVariant(QStringLiteral("%") + word + QStringLiteral("%"))));
            break;
        }
        }
        QVERIFY2(searched.ok, qPrintable(searched.message));
        QCOMPARE(found, qsizetype(0));
        // The search is for 古丽 and not the whole word: had the dot been replaced on the way, the
        // rest of the word would still give it away. Values that are not strings read as empty
        // here and pass.
        for (const QJsonObject &statement : l.statements())
            for (const QJsonValue &p : statement.value("params").toArray())
                QVERIFY2(!p.toObject().value("value").toString().contains(QStringLiteral("古丽")),
                         qPrintable(statement.value("sql").toString()));
        QVERIFY(Dialogs::shown_texts().isEmpty());
        // Passing false fetches the connection without opening it again. The handle above is
        // const, so close() cannot be called on it.
        QSqlDatabase::database(name, false).close();
    }

    void without_a_form_the_column_is_named()
    {
        // update_row() is called with no window around it, so no labels are in force and the
        // message falls back to the column.
        const RowWrite w = update_row(SharedDatabase::db(), QStringLiteral("文章信息表"), kArticle,
                                      {{QStringLiteral("联系电话"), QStringLiteral("9") + kOutsideGbk}});
        QVERIFY(!w.ok);
        QVERIFY2(w.message.contains(QStringLiteral("“联系电话”")), qPrintable(w.message));
        {
            // Labels hold for the lifetime of the object, and the innermost wins: 联系电话 gives 电话
            // while inner lives. Once both are destroyed at the closing brace, the lookup returns
            // an empty string.
            const BoxLabels outer({{QStringLiteral("联系电话"), QStringLiteral("收刊电话")}});
            const BoxLabels inner({{QStringLiteral("联系电话"), QStringLiteral("电话")}});
            QCOMPARE(BoxLabels::of(QStringLiteral("联系电话")), QStringLiteral("电话"));
        }
        QCOMPARE(BoxLabels::of(QStringLiteral("联系电话")), QString());
    }
};

QTEST_MAIN(TestBoxRefusals)
#include "test_box_refusals.moc"
