// Ghost-writing fee categories: key proposals, checks, save, delete, the
// list order, and the window driven offscreen by objectName.

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/list_model.h"
#include "engine/typed_values.h"
#include "stages/fee_categories.h"
#include "stages/fee_categories_window.h"
#include "tests/stages/test_ghost_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace manudesk;
using namespace ghost_fixture;

// The slots share one database file in dir_, opened once and emptied before each slot and each
// data row. Half the tests call the check, save, load and delete functions directly and read the
// table back with SQL; the others drive FeeCategoriesWindow through its child widgets. A question
// raised by a click takes its answer from Dialogs::queue_answer, so the answer is queued before
// the click.
class TestFeeCategories : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Qt Test runs this once, before the other slots; if a QVERIFY fails here, none of the tests
    // run.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(open_database(dir_));
    }
    // Runs before every test function and again before every data row. The emptied tables are what
    // let a test expect DXF0001 as the first code, and clearing the shown texts keeps an earlier
    // test's message out of shown_texts().last().
    void init()
    {
        QVERIFY(clear_tables());
        sign_in_admin();
        Dialogs::clear_shown();
    }

    void checks_data()
    {
        // Each row gives the typed fields and the message expected for them; an empty message
        // means the input is accepted. A refused row breaks one field and fills the others
        // properly, so the message can come from that field alone.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("message");
        QTest::newRow("name") << ""
                              << "写手"
                              << "篇"
                              << "1" << fee_category_texts::kNameMissing;
        QTest::newRow("target") << "类"
                                << ""
                                << "篇"
                                << "1" << fee_category_texts::kTargetMissing;
        QTest::newRow("unit") << "类"
                              << "写手"
                              << ""
                              << "1" << fee_category_texts::kUnitMissing;
        QTest::newRow("sort") << "类"
                              << "写手"
                              << "篇"
                              << "-1" << fee_category_texts::kNegativeSort;
        // An empty sort number is allowed and is not the same case as a bad one;
        // keys_save_update_delete shows that it is stored as 0.
        QTest::newRow("ok, empty sort") << "类"
                                        << "写手"
                                        << "篇"
                                        << "" << QString();
        // 3000000000 fits a 64-bit integer but is above 2147483647, the value the last row
        // accepts. The next row's twenty nines do not fit even 64 bits, yet both must give the
        // same range message, so a failed conversion may not be reported as some other fault.
        QTest::newRow("sort beyond the column")
            << "类"
            << "写手"
            << "篇"
            << "3000000000" << whole_range_message(QStringLiteral("排序号"), kWholeMin, kWholeMax);
        QTest::newRow("sort beyond 64 bits")
            << "类"
            << "写手"
            << "篇"
            << "99999999999999999999" << whole_range_message(QStringLiteral("排序号"), kWholeMin, kWholeMax);
        // 2.5 is a readable number but not a whole one: it is refused with the message for the
        // kind of value, not rounded and not reported as out of range.
        QTest::newRow("sort with a point")
            << "类"
            << "写手"
            << "篇"
            << "2.5" << typed_refusal_message(QStringLiteral("排序号"), TypedKind::WholeNumber);
        // The upper edge itself is accepted: 2147483647 is the greatest signed 32-bit integer.
        QTest::newRow("ok, greatest") << "类"
                                      << "写手"
                                      << "篇"
                                      << "2147483647" << QString();
    }
    // Puts the same input through the check alone and then through the save. The save must reach
    // the same verdict by itself, so a caller that skips check_fee_category still cannot store a
    // bad category.
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(QString, unit);
        QFETCH(QString, sort);
        QFETCH(QString, message);
        // Filled by position: code, name, target, unit price, unit, description, sort number. The
        // values given here are all strings, so swapping two members of FeeCategoryInput would
        // still compile and would quietly test the wrong field.
        FeeCategoryInput in{{}, name, target, {}, unit, {}, sort};
        QCOMPARE(check_fee_category(in), message);
        const FeeCategorySaveResult r = save_fee_category(db(), in, true);
        QCOMPARE(r.ok, message.isEmpty());
        // A refused save leaves the table empty and an accepted one adds exactly one row.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写计费类别表]")).toInt(), r.ok ? 1 : 0);
    }

    // Follows one category through its whole life: proposed code, insert, update, update of a code
    // that is not stored, listing, refused deletes and the final delete. The steps build on each
    // other's rows, so their order matters.
    void keys_save_update_delete()
    {
        // Asking for the next code does not use it up: the table is empty, so DXF0001 is proposed
        // here, and the save below is still given DXF0001.
        QCOMPARE(next_fee_category_code(db()).key, QStringLiteral("DXF0001"));
        // The code is left empty for a new category; the save picks it and hands it back in
        // r.code.
        FeeCategoryInput in{{},        QStringLiteral("普通"), QStringLiteral("写手"),
                            QString(), QStringLiteral("篇"),   QStringLiteral("说明"),
                            QString()};
        FeeCategorySaveResult r = save_fee_category(db(), in, true);
        QVERIFY(r.ok);
        QCOMPARE(r.code, QStringLiteral("DXF0001"));
        // Empty price and sort number store 0.
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [单价] FROM [代写计费类别表]")).toDouble(), 0.0);
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [排序号] FROM [代写计费类别表]")).toInt(), 0);
        // The proposal moves on only now that DXF0001 is stored.
        QCOMPARE(next_fee_category_code(db()).key, QStringLiteral("DXF0002"));

        // From here the input names a stored row, and the last argument false makes the save an
        // update of that row instead of an insert.
        in.code = r.code;
        in.unit_price = QStringLiteral("0.1");
        in.sort = QStringLiteral("5");
        QVERIFY(save_fee_category(db(), in, false).ok);
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [单价] FROM [代写计费类别表]")).toDouble(), 0.1);
        // An update whose code matches no row must count as a failure, not as a success that
        // changed nothing. The message opens with the general failure text and also carries the
        // reason, kCategoryGone.
        in.code = QStringLiteral("DXF0099");
        const FeeCategorySaveResult gone = save_fee_category(db(), in, false);
        QVERIFY(!gone.ok && gone.message.startsWith(fee_category_texts::kSaveFailed)
                && gone.message.contains(kCategoryGone));

        // Sort number 1 puts this row ahead of DXF0001, which was updated to 5, although its code
        // is the greater one. A list ordered by code would therefore fail the key check below.
        QVERIFY(add_category(QStringLiteral("DXF0002"), QStringLiteral("客户价"), QStringLiteral("客户"), 80, 1));
        ListModel model;
        QVERIFY(load_fee_categories(db(), &model));
        QCOMPARE(model.data_row_count(), 2);
        QCOMPARE(model.key_at(0), QStringLiteral("DXF0002")); // by 排序号
        QVERIFY(!model.has_totals_row());

        // A category a writer or manuscript still names stays.
        QVERIFY(exec_sql(
            db(), QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[代写计费类别]) VALUES ('XS0001','DXF0001')")));
        const Outcome in_use = delete_fee_category(db(), QStringLiteral("DXF0001"));
        QVERIFY(!in_use);
        QCOMPARE(in_use.message, fee_category_texts::kInUse);
        // The writer's reference is taken away before the manuscript's is added, so the second
        // refusal can only come from 文章信息表. Each table is thus shown to block the delete without
        // the other.
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [写手信息表]")));
        QVERIFY(exec_sql(
            db(),
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[代写计费类别]) VALUES ('WG2024030001','DXF0001')")));
        QVERIFY(!delete_fee_category(db(), QStringLiteral("DXF0001")));
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [文章信息表]")));
        QVERIFY(delete_fee_category(db(), QStringLiteral("DXF0001")));
        QVERIFY(delete_fee_category(db(), QString())); // nothing chosen: nothing deleted
        QVERIFY(load_fee_categories(db(), &model));
        // One row is left, DXF0002: the delete with an empty code reported success but took
        // nothing.
        QCOMPARE(model.data_row_count(), 1);
    }

    // One window is taken from the empty list through a refused save, two added categories and
    // their deletion. Codes and row counts carry over from step to step, so a step cannot be moved
    // or dropped alone.
    void window_browse_and_edit()
    {
        FeeCategoriesWindow w;
        QVERIFY(w.ready());
        QCOMPARE(w.windowTitle(), QStringLiteral("代写费类别管理"));
        QCOMPARE(w.model()->data_row_count(), 0);
        // The edit panel stays disabled while the window is only browsing.
        QVERIFY(!child<QGroupBox>(&w, QStringLiteral("分组框_编辑面板"))->isEnabled());
        // With no category in the list there is nothing to change, so 修改 answers with a message.
        child<QPushButton>(&w, QStringLiteral("按钮_修改"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), fee_category_texts::kNothingToEdit);

        child<QPushButton>(&w, QStringLiteral("按钮_新增"))->click();
        QVERIFY(w.editing());
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("DXF0001"));
        // The name is still empty, so the save is refused. The window must stay in editing,
        // otherwise the user would lose what was typed so far.
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        QCOMPARE(Dialogs::shown_texts().last(), fee_category_texts::kNameMissing);
        QVERIFY(w.editing());
        child<QLineEdit>(&w, QStringLiteral("编辑框_写费类名"))->setText(QStringLiteral("普通"));
        // QComboBox emits textActivated only for a user's pick, not for setCurrentIndex. The test
        // therefore emits the signal itself to make the window take the choice over.
        child<QComboBox>(&w, QStringLiteral("组合框_对象类别"))->setCurrentIndex(1);
        emit child<QComboBox>(&w, QStringLiteral("组合框_对象类别"))->textActivated(QStringLiteral("写手"));
        emit child<QComboBox>(&w, QStringLiteral("组合框_计价单位"))->textActivated(QStringLiteral("篇"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_单价"))->setText(QStringLiteral("50"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        QVERIFY(!w.editing());
        QCOMPARE(w.model()->data_row_count(), 1);
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_对象类别"))->text(), QStringLiteral("写手"));
        // The picture is a by-product that nothing compares; it goes with the temporary directory.
        w.grab().save(dir_.filePath(QStringLiteral("ghost_fee_categories.png")));

        // Clicking a row while adding keeps the typed entries: 保存 adds
        // the new category, not a second copy of the clicked one.
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_计价单位"))->currentText(), QStringLiteral("篇"));
        child<QPushButton>(&w, QStringLiteral("按钮_新增"))->click();
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("DXF0002"));
        // The pick lists are emptied with their boxes: no last pick beside an empty box.
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_对象类别"))->currentText(), QString());
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("组合框_计价单位"))->currentText(), QString());
        child<QLineEdit>(&w, QStringLiteral("编辑框_写费类名"))->setText(QStringLiteral("加急"));
        emit child<QComboBox>(&w, QStringLiteral("组合框_对象类别"))->textActivated(QStringLiteral("客户"));
        emit child<QComboBox>(&w, QStringLiteral("组合框_计价单位"))->textActivated(QStringLiteral("版"));
        child<QLineEdit>(&w, QStringLiteral("编辑框_单价"))->setText(QStringLiteral("80"));
        auto *grid = child<QTableView>(&w, QStringLiteral("高级表格1"));
        QVERIFY(grid);
        // Moves the grid to the stored DXF0001 while DXF0002 is being added. The next two checks
        // fail if the row change loads the clicked category into the edit boxes.
        grid->setCurrentIndex(w.model()->index(0, 2));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("DXF0002"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_写费类名"))->text(), QStringLiteral("加急"));
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        // On failure the dialog texts are printed, since the reason for a refused save is found
        // there.
        QVERIFY2(!w.editing(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(w.model()->data_row_count(), 2);
        // The confirmation is asked inside the click on 删除, so the answer has to be waiting before
        // it. Row 1 is the second category.
        Dialogs::queue_answer(true);
        grid->setCurrentIndex(w.model()->index(1, 2));
        child<QPushButton>(&w, QStringLiteral("按钮_删除"))->click();
        QCOMPARE(w.model()->data_row_count(), 1);
        grid->setCurrentIndex(w.model()->index(0, 2));

        // Answering no keeps the row. The same click is then repeated with yes, so the only
        // difference between the two results is the answer.
        Dialogs::queue_answer(false);
        child<QPushButton>(&w, QStringLiteral("按钮_删除"))->click();
        QCOMPARE(w.model()->data_row_count(), 1);
        Dialogs::queue_answer(true);
        child<QPushButton>(&w, QStringLiteral("按钮_删除"))->click();
        QCOMPARE(w.model()->data_row_count(), 0);
    }

    // The flag is the answer given when the window asks whether to keep the typed entries of a
    // category that is gone.
    void deleted_elsewhere_has_a_way_on_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept as a new category") << true;
        QTest::newRow("dropped, back to the list") << false;
    }

    // 修改 open on a category another window deletes: the save is refused
    // and the user chooses; either way the window leaves the dead end as
    // the message says (a new category saved from the typing, or the list
    // with 新增 and 修改 usable again).
    void deleted_elsewhere_has_a_way_on()
    {
        QFETCH(bool, keep);
        // Two categories are stored so that one is left to show after DXF0001 disappears.
        QVERIFY(
            exec_sql(db(), QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[对象类别],[单价],"
                                          "[计价单位],[说明],[排序号]) VALUES ('DXF0001','普通','写手',50,'篇','',1),"
                                          "('DXF0002','加急','客户',80,'版','',2)")));
        FeeCategoriesWindow w;
        QVERIFY(w.ready());
        // No row was clicked before this: the window has already chosen the first one, and 修改
        // opens DXF0001.
        child<QPushButton>(&w, QStringLiteral("按钮_修改"))->click();
        QVERIFY(w.editing());
        child<QLineEdit>(&w, QStringLiteral("编辑框_说明"))->setText(QStringLiteral("我的说明"));
        // Plain SQL plays the other window. The open window is not told, so it learns of the loss
        // only when its save finds no row.
        QVERIFY(exec_sql(db(), QStringLiteral("DELETE FROM [代写计费类别表] WHERE [编号] = 'DXF0001'")));
        // Cleared so that the texts read below all come from the save.
        Dialogs::clear_shown();
        Dialogs::queue_answer(keep);
        child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
        const QStringList said = Dialogs::shown_texts();
        QVERIFY2(said.join(QLatin1Char('|')).contains(kCategoryGone), qPrintable(said.join(QLatin1Char('|'))));
        // The question mentions kCategoryGone, while the last text is the notice about what was
        // done with the user's answer.
        QCOMPARE(said.last(), keep ? gone_texts::kKeptAsNew : gone_texts::kDropped);
        const auto count = [] {
            return query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写计费类别表]")).toInt();
        };
        // One row in both cases: keeping the entries does not store them yet, it only turns the
        // edit into a new category that still needs 保存.
        QCOMPARE(count(), 1);
        if (keep) {
            QVERIFY(w.editing());
            QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_写费类名"))->text(), QStringLiteral("普通"));
            child<QPushButton>(&w, QStringLiteral("按钮_保存"))->click();
            QVERIFY2(!w.editing(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            QCOMPARE(count(), 2);
            // Looks the row up by its description, which was typed before the refused save, so
            // finding it shows that the typing survived. The name next to it shows that the
            // untouched boxes were kept too.
            QCOMPARE(query_scalar(db(), QStringLiteral("SELECT [写费类名] FROM [代写计费类别表] WHERE [说明] = ?"),
                                  {QStringLiteral("我的说明")})
                         .toString(),
                     QStringLiteral("普通"));
            return;
        }
        QVERIFY(!w.editing());
        for (const char *b : {"按钮_新增", "按钮_修改", "按钮_删除"})
            QVERIFY(child<QPushButton>(&w, QString::fromUtf8(b))->isEnabled());
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("按钮_保存"))->isEnabled());
        // The edit boxes have moved on to the remaining category and no longer show the deleted
        // one.
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("编辑框_编号"))->text(), QStringLiteral("DXF0002"));
    }

    // After a save Enter goes to 新增, never to 删除.
    void enter_after_save_never_deletes()
    {
        FeeCategoriesWindow w;
        QVERIFY(w.ready());
        // The keyboard focus belongs to the active window, so QApplication::focusWidget() is of
        // use only once this one is shown and active.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *remove = child<QPushButton>(&w, QStringLiteral("按钮_删除"));
        // An auto-default or default button in a dialog can be pressed by Enter while another
        // widget has the focus, so 删除 must be neither.
        QVERIFY(!remove->autoDefault() && !remove->isDefault());
        // A simulated mouse click goes through Qt's focus handling as a user's would; click()
        // would press the button without moving the focus.
        QTest::mouseClick(child<QPushButton>(&w, QStringLiteral("按钮_新增")), Qt::LeftButton);
        child<QLineEdit>(&w, QStringLiteral("编辑框_写费类名"))->setText(QStringLiteral("普通"));
        emit child<QComboBox>(&w, QStringLiteral("组合框_对象类别"))->textActivated(QStringLiteral("写手"));
        emit child<QComboBox>(&w, QStringLiteral("组合框_计价单位"))->textActivated(QStringLiteral("篇"));
        QTest::mouseClick(child<QPushButton>(&w, QStringLiteral("按钮_保存")), Qt::LeftButton);
        QVERIFY(!w.editing());
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&w, QStringLiteral("按钮_新增")));
        // Two yes answers are queued on purpose: if either Return reached 删除, its question would
        // be confirmed and the count at the end would drop to 0.
        Dialogs::queue_answer(true);
        Dialogs::queue_answer(true);
        // The focus is asked for again before each key, because the first Return may move it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(query_scalar(db(), QStringLiteral("SELECT COUNT(*) FROM [代写计费类别表]")).toInt(), 1);
    }
};

QTEST_MAIN(TestFeeCategories)
#include "test_fee_categories.moc"
