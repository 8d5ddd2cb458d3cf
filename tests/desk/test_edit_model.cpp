// The edit model on a real file beside a second connection: a save merges
// column by column, refuses only a real conflict, is never a dead end, and
// never writes into a row that took the number of the one it opened.

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/form_widgets.h"
#include "engine/delete_plan.h"
#include "engine/edit_model.h"
#include "engine/rights.h"

#include "tests/common/test_db.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using namespace manudesk;

namespace {

const QString kJournals = QStringLiteral("合作期刊信息表");
const QString kContacts = QStringLiteral("期刊联系人信息表");
const QString kOther = QStringLiteral("other");

QSqlDatabase other()
{
    return QSqlDatabase::database(kOther);
}

// The stored value of journal QK1's `column`.
QVariant stored_journal(const QString &column)
{
    return test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), column);
}

EditModel journal_model()
{
    return EditModel(EditTable::of(kJournals, QStringLiteral("gone"), QStringLiteral("期刊编号")),
                     {QStringLiteral("期刊名称"), QStringLiteral("主管单位"), QStringLiteral("单期页数")});
}

} // namespace

class TestEditModel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(test_db::open(dir_, QStringLiteral("edit.db")));
        ConnectionParams p;
        p.kind = DatabaseKind::Sqlite;
        p.sqlite_path = dir_.filePath(QStringLiteral("edit.db"));
        QString error;
        QVERIFY2(open_connection(kOther, p, &error), qPrintable(error));
        test_db::sign_in_admin();
    }

    void init()
    {
        QVERIFY(test_db::clear({kJournals, kContacts}));
        QVERIFY(test_db::add_row(kJournals, {{QStringLiteral("期刊编号"), QStringLiteral("QK1")},
                                             {QStringLiteral("期刊名称"), QStringLiteral("甲刊")},
                                             {QStringLiteral("主管单位"), QStringLiteral("甲部")},
                                             {QStringLiteral("单期页数"), 100}}));
    }

    // The delete plan: the question names what it reads at the press; a row
    // the other client replaced between the question and the answer (a new
    // 期刊ID, or a contact of another name under the number) is left and
    // named, the others go.
    void delete_plan_leaves_a_row_replaced_after_the_question_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::newRow("identity column") << true;
        QTest::newRow("number with name") << false;
    }
    void delete_plan_leaves_a_row_replaced_after_the_question()
    {
        QFETCH(bool, journal);
        for (int i = 1; i <= 6; ++i)
            QVERIFY(test_db::add_row(kContacts, {{QStringLiteral("联系人编号"), QStringLiteral("LX%1").arg(i)},
                                                 {QStringLiteral("联系人姓名"), QStringLiteral("联系人%1").arg(i)}}));
        QVERIFY(test_db::add_row(kJournals, {{QStringLiteral("期刊编号"), QStringLiteral("QK2")},
                                             {QStringLiteral("期刊名称"), QStringLiteral("乙刊")}}));
        DeleteTable table;
        QList<ShownRow> shown;
        if (journal) {
            table.table = kJournals;
            table.name_columns = {QStringLiteral("期刊名称")};
            for (const QString &n : {QStringLiteral("QK1"), QStringLiteral("QK2")})
                shown << ShownRow{
                    n, test_db::value(kJournals, QStringLiteral("期刊编号"), n, QStringLiteral("期刊ID")), {}};
        } else {
            table.table = kContacts;
            table.key_column = QStringLiteral("联系人编号");
            table.name_columns = {QStringLiteral("联系人姓名")};
            for (int i = 1; i <= 6; ++i)
                shown << ShownRow{QStringLiteral("LX%1").arg(i), {}, QStringLiteral("联系人%1").arg(i)};
        }
        const DeletePlan plan = plan_delete(test_db::db(), table, shown, QStringLiteral("确定么？"));
        QVERIFY2(plan.ok, qPrintable(plan.message));
        if (journal) {
            QCOMPARE(plan.question, QStringLiteral("确定么？\r\n共【2】条：QK1（甲刊）、QK2（乙刊）"));
            QString error;
            QVERIFY(
                exec_sql(other(), QStringLiteral("DELETE FROM [合作期刊信息表] WHERE [期刊编号] = 'QK1'"), {}, &error));
            QVERIFY(exec_sql(
                other(), QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK1','甲刊')"),
                {}, &error));
        } else {
            QVERIFY2(plan.question.endsWith(QStringLiteral("LX5（联系人5）等6条")), qPrintable(plan.question));
            QVERIFY(exec_sql(other(), QStringLiteral("UPDATE [期刊联系人信息表] SET [联系人姓名] = '别人' WHERE "
                                                     "[联系人编号] = 'LX1'")));
        }
        const DeleteDone done = run_delete(test_db::db(), plan);
        QVERIFY2(done.ok, qPrintable(done.message));
        QCOMPARE(done.message,
                 delete_texts::kSkipped + (journal ? QStringLiteral("QK1（甲刊）") : QStringLiteral("LX1（联系人1）")));
        QCOMPARE(test_db::count(journal ? kJournals : kContacts), qint64(1));
        // Nothing left to delete: refused, naming the row.
        const DeletePlan again = plan_delete(test_db::db(), table, shown.mid(0, 1), QStringLiteral("确定么？"));
        QVERIFY(again.is_refused());
        QVERIFY(again.message.startsWith(delete_texts::kSkipped));
    }

    // The second client's change and the user's change of another column
    // are both kept; the same column changed by both refuses naming the
    // stored value, and after 载入最新数据 the user's value is saved.
    void merges_column_by_column()
    {
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [主管单位] = '他改'")));

        EditSave s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("乙刊")}});
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("主管单位"))
                .toString(),
            QStringLiteral("他改"));
        QCOMPARE(m.base().text(QStringLiteral("主管单位")), QStringLiteral("他改")); // the base follows the store

        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [期刊名称] = '丙刊'")));
        s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("丁刊")}});
        QVERIFY(!s.ok);
        QVERIFY(s.conflict());
        QVERIFY(s.is_refused());
        QVERIFY2(s.message.contains(QStringLiteral("【期刊名称】现为：丙刊")), qPrintable(s.message));
        QVERIFY(!s.message.contains(QStringLiteral("其他用户修改")));
        // Retyping still refuses until the stored row is taken...
        QVERIFY(!m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("丁刊")}}).ok);
        m.adopt(s.stored);
        s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("丁刊")}});
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("期刊名称"))
                .toString(),
            QStringLiteral("丁刊"));
    }

    // A value typed back to what the window read is no change, and a change
    // elsewhere to the same value as the user's is no conflict.
    void no_false_conflicts()
    {
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [期刊名称] = '乙刊', "
                                                              "[单期页数] = 120")));
        const EditSave s = m.save(
            test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("乙刊")}, {QStringLiteral("单期页数"), 100}});
        QVERIFY2(s.ok, qPrintable(s.message));
        QVERIFY(s.written.isEmpty());
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("单期页数"))
                .toInt(),
            120);
    }

    void refuses_a_row_gone_or_renumbered_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM [合作期刊信息表]");
        QTest::newRow("number reused") << QStringLiteral(
            "DELETE FROM [合作期刊信息表]; INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) "
            "VALUES ('QK1','新刊')");
    }
    void refuses_a_row_gone_or_renumbered()
    {
        QFETCH(QString, elsewhere);
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        for (const QString &sql : elsewhere.split(QStringLiteral("; ")))
            QVERIFY(test_db::exec_or_fail(other(), sql));
        const EditSave s = m.save(test_db::db(), {{QStringLiteral("主管单位"), QStringLiteral("旧改")}});
        QVERIFY(!s.ok);
        QVERIFY(s.gone);
        QCOMPARE(s.message, QStringLiteral("gone"));
        QCOMPARE(test_db::count(kJournals, QStringLiteral("[主管单位] = ?"), {QStringLiteral("旧改")}), 0);
    }

    // A table without identity cannot tell a corrected name from another
    // row under the number: a name changed elsewhere is a conflict naming the
    // stored name (never "gone" for a row that is there), 载入最新数据 lets
    // the next save through with both changes; a row that is gone is gone.
    void identifying_columns_refuse_as_a_conflict_data()
    {
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QString>("my_name"); // empty: the user leaves the name
        QTest::addColumn<bool>("gone");
        const QString rename = QStringLiteral("UPDATE [期刊联系人信息表] SET [联系人姓名] = '钱新人'");
        QTest::newRow("renamed") << QStringList{rename} << QString() << false;
        QTest::newRow("both renamed") << QStringList{rename} << QStringLiteral("赵主任改") << false;
        QTest::newRow("number reused") << QStringList{QStringLiteral("DELETE FROM [期刊联系人信息表]"),
                                                      QStringLiteral(
                                                          "INSERT INTO [期刊联系人信息表] "
                                                          "([联系人编号],[联系人姓名]) VALUES ('LX1','钱新人')")}
                                       << QString() << false;
        QTest::newRow("deleted") << QStringList{QStringLiteral("DELETE FROM [期刊联系人信息表]")} << QString() << true;
    }
    void identifying_columns_refuse_as_a_conflict()
    {
        QFETCH(QStringList, elsewhere);
        QFETCH(QString, my_name);
        QFETCH(bool, gone);
        QVERIFY(test_db::add_row(kContacts, {{QStringLiteral("联系人编号"), QStringLiteral("LX1")},
                                             {QStringLiteral("联系人姓名"), QStringLiteral("赵主任")}}));
        EditModel m(EditTable::of(kContacts, QStringLiteral("gone"), QStringLiteral("联系人编号"),
                                  {QStringLiteral("联系人姓名")}),
                    {QStringLiteral("联系人姓名"), QStringLiteral("联系手机1")});
        QVERIFY(m.load(test_db::db(), QStringLiteral("LX1")).has_value());
        for (const QString &sql : elsewhere)
            QVERIFY(test_db::exec_or_fail(other(), sql));
        RowValues mine{{QStringLiteral("联系手机1"), QStringLiteral("13900000002")}};
        if (!my_name.isEmpty())
            mine << qMakePair(QStringLiteral("联系人姓名"), QVariant(my_name));
        const auto stored = [](const QString &column) {
            return test_db::value(kContacts, QStringLiteral("联系人编号"), QStringLiteral("LX1"), column).toString();
        };
        EditSave s = m.save(test_db::db(), mine);
        QVERIFY(s.is_refused());
        QCOMPARE(s.gone, gone);
        if (gone) {
            QCOMPARE(s.message, QStringLiteral("gone"));
            QCOMPARE(test_db::count(kContacts), 0);
            return;
        }
        QVERIFY2(s.conflict() && s.message.contains(QStringLiteral("【联系人姓名】现为：钱新人")),
                 qPrintable(s.message));
        QVERIFY(stored(QStringLiteral("联系手机1")).isEmpty());
        m.adopt(s.stored);
        s = m.save(test_db::db(), mine);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(stored(QStringLiteral("联系手机1")), QStringLiteral("13900000002"));
        QCOMPARE(stored(QStringLiteral("联系人姓名")), my_name.isEmpty() ? QStringLiteral("钱新人") : my_name);
    }

    // A column the window computed its figures from counts though the user
    // left it: changed elsewhere it refuses naming the stored value, and
    // after 载入最新数据 the save goes through. Other columns still merge.
    void relied_columns_refuse_when_changed_elsewhere()
    {
        EditModel m(EditTable::of(kJournals, QStringLiteral("gone"), QStringLiteral("期刊编号"), {},
                                  {QStringLiteral("单期页数")}),
                    {QStringLiteral("期刊名称")});
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        QVERIFY(m.base().has(QStringLiteral("单期页数")));
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [主管单位] = '乙部'")));
        EditSave s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("乙刊")}});
        QVERIFY2(s.ok, qPrintable(s.message));

        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [单期页数] = 80")));
        s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("丙刊")}});
        QVERIFY2(s.is_refused() && s.conflict() && s.message.contains(QStringLiteral("【单期页数】现为：80")),
                 qPrintable(s.message));
        QCOMPARE(stored_journal(QStringLiteral("期刊名称")).toString(), QStringLiteral("乙刊"));
        m.adopt(s.stored);
        s = m.save(test_db::db(), {{QStringLiteral("期刊名称"), QStringLiteral("丙刊")}});
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(stored_journal(QStringLiteral("期刊名称")).toString(), QStringLiteral("丙刊"));
    }

    // Derived columns come from the stored row with the user's change.
    void derived_columns_from_the_stored_row()
    {
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [主管单位] = '乙部'")));
        const EditSave s = m.save(test_db::db(), {{QStringLiteral("单期页数"), 5}}, [](const Row &merged, QString *) {
            return RowValues{
                {QStringLiteral("期刊名称"),
                 merged.text(QStringLiteral("主管单位")) + QString::number(merged.whole(QStringLiteral("单期页数")))}};
        });
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("期刊名称"))
                .toString(),
            QStringLiteral("乙部5"));
    }

    // The window half: a fill is no change, typing is; after 载入最新数据
    // the typing stays and the next save goes through.
    void binder_counts_only_the_users_changes()
    {
        QWidget form;
        auto *name = new QLineEdit(&form);
        auto *unit = new QLineEdit(&form);
        auto *pages = new QLineEdit(&form);
        EditBinder binder(kJournals, &form);
        binder.bind(QStringLiteral("期刊名称"), name);
        binder.bind(QStringLiteral("主管单位"), unit);
        binder.bind(QStringLiteral("单期页数"), pages);
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        binder.fill(m.base());
        QCOMPARE(name->text(), QStringLiteral("甲刊"));
        QVERIFY(binder.edited_columns().isEmpty());

        QTest::keyClicks(pages, QStringLiteral("x"));
        QVERIFY(!binder.changes().ok()); // "100x" is no whole number: named, not stored
        pages->setText(QStringLiteral("100"));
        QTest::keyClicks(name, QStringLiteral("X"));
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [期刊名称] = '他刊', "
                                                              "[主管单位] = '他部'")));
        Dialogs::set_test_mode(true);
        Dialogs::queue_answer(true); // 载入最新数据
        EditSave s = save_edits(nullptr, QStringLiteral("t"), &m, &binder);
        QVERIFY(s.conflict());
        QCOMPARE(name->text(), QStringLiteral("甲刊X")); // the typing stays
        QCOMPARE(unit->text(), QStringLiteral("他部"));  // the rest shows the store
        s = save_edits(nullptr, QStringLiteral("t"), &m, &binder);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("期刊名称"))
                .toString(),
            QStringLiteral("甲刊X"));
        QVERIFY(binder.edited_columns().isEmpty());
    }

    // A record whose save does more than the merge runs its own saver in
    // the same window flow: a conflict still offers 载入最新数据, and a
    // column a formula wrote anew is no longer the user's.
    void saver_in_the_window_flow()
    {
        QWidget form;
        auto *name = new QLineEdit(&form);
        auto *pages = new QLineEdit(&form);
        EditBinder binder(kJournals, &form);
        binder.bind(QStringLiteral("期刊名称"), name);
        binder.bind(QStringLiteral("单期页数"), pages);
        EditModel m = journal_model();
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        binder.fill(m.base());
        pages->setText(QStringLiteral("7"));
        binder.forget_edit(QStringLiteral("单期页数"));
        QTest::keyClicks(name, QStringLiteral("X"));
        QCOMPARE(binder.edited_columns(), QStringList{QStringLiteral("期刊名称")});
        QVERIFY(test_db::exec_or_fail(other(), QStringLiteral("UPDATE [合作期刊信息表] SET [期刊名称] = '他刊'")));
        int saves = 0;
        const EditSaver saver = [&](const RowValues &changes) {
            ++saves;
            return m.save(test_db::db(), changes);
        };
        Dialogs::set_test_mode(true);
        Dialogs::queue_answer(true); // 载入最新数据
        EditSave s = save_edits(nullptr, QStringLiteral("t"), &m, &binder, saver);
        QVERIFY(s.conflict());
        QCOMPARE(name->text(), QStringLiteral("甲刊X"));
        s = save_edits(nullptr, QStringLiteral("t"), &m, &binder, saver);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(saves, 2);
        QCOMPARE(pages->text(), QStringLiteral("100")); // not the user's: the stored value shows
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("单期页数"))
                .toInt(),
            100);
    }

    // Check boxes and pictures: a fill is no change, a tick or a chosen
    // picture is; a masked one is locked, shows nothing and is never read.
    void binder_check_boxes_and_pictures()
    {
        QVERIFY(test_db::exec_or_fail(test_db::db(),
                                      QStringLiteral("UPDATE [合作期刊信息表] SET [是否开具发票] = 1, "
                                                     "[期刊公章] = ?"),
                                      {QByteArray("seal")}));
        QWidget form;
        auto *invoice = new QCheckBox(&form);
        auto *certificate = new QCheckBox(&form);
        auto *seal = new PictureBox(QStringLiteral("图片框_期刊公章"), &form);
        auto *picture = new PictureBox(QStringLiteral("图片框_期刊图片"), &form);
        auto *phone = new QLineEdit(&form);
        auto *pick = new RefillCombo(QStringLiteral("组合框_联系电话"), &form);
        pick->set_buddy(phone);
        EditBinder binder(kJournals, &form);
        binder.bind(QStringLiteral("是否开具发票"), invoice);
        binder.bind(QStringLiteral("是否配发证书"), certificate);
        binder.bind(QStringLiteral("期刊公章"), seal);
        binder.bind(QStringLiteral("期刊图片"), picture);
        binder.bind(QStringLiteral("联系电话"), phone);
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("钱一"), {},
                            QStringLiteral("[是否配发证书],[期刊图片],[联系电话]"));
        binder.apply_masks();
        EditModel m(EditTable::of(kJournals, QStringLiteral("gone"), QStringLiteral("期刊编号")),
                    {QStringLiteral("是否开具发票"), QStringLiteral("是否配发证书"), QStringLiteral("期刊公章"),
                     QStringLiteral("期刊图片"), QStringLiteral("联系电话")});
        QVERIFY(m.load(test_db::db(), QStringLiteral("QK1")).has_value());
        binder.fill(m.base());
        QVERIFY(invoice->isChecked());
        QCOMPARE(seal->bytes(), QByteArray("seal"));
        QVERIFY(binder.edited_columns().isEmpty());
        QVERIFY(!certificate->isEnabled() && !picture->isEnabled());
        QCOMPARE(phone->text(), kMaskedText);
        QCOMPARE(binder.unlockable({invoice, certificate, seal, picture, phone, pick}),
                 (QList<QWidget *>{invoice, seal}));

        invoice->setChecked(false);
        seal->set_bytes(QByteArray("new seal"));
        binder.mark_edited(QStringLiteral("期刊公章"));
        certificate->setChecked(true); // locked: never the user's
        const Fetched<RowValues> changes = binder.changes();
        QVERIFY(changes.ok());
        QCOMPARE(*changes, (RowValues{{QStringLiteral("是否开具发票"), 0},
                                      {QStringLiteral("期刊公章"), QByteArray("new seal")}}));
        const EditSave s = m.save(test_db::db(), *changes);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(
            test_db::value(kJournals, QStringLiteral("期刊编号"), QStringLiteral("QK1"), QStringLiteral("期刊公章"))
                .toByteArray(),
            QByteArray("new seal"));
        const Fetched<RowValues> all = binder.all_values();
        QVERIFY(all.ok());
        for (const auto &v : *all)
            QVERIFY2(!binder.masked(v.first), qPrintable(v.first)); // a new record leaves them out too
        test_db::sign_in_admin();
    }
};

QTEST_MAIN(TestEditModel)
#include "test_edit_model.moc"
