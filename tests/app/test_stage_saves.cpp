// Linked like the program (every subsystem library): the save of every single
// and batch dialog of the ghost-writing, review, publication and mailing
// stages and of registration, driven through the real dialogs on a small
// database, with the rows they write checked. Each stage dialog is driven
// three ways: a save that moves the manuscripts, an input it refuses (nothing
// written) and a write the database turns down (nothing written either).

#include "core/app_state.h"
#include "core/dialogs.h"
#include "core/form_widgets.h"
#include "core/stage_dialog.h"
#include "manuscripts/registration_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

QString n(int i)
{
    return QStringLiteral("WG202403%1").arg(i, 4, 10, QLatin1Char('0'));
}

bool add_article(const QString &number, const QString &status, const QString &cooperation = QStringLiteral("代发"))
{
    return test_db::exec(
        QStringLiteral(
            "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], [处理情况], "
            "[财务收入状态], [财务支出状态], [应收款合计], [应交版面费], [发表刊物], [收刊人], [寄刊地址], "
            "[联系电话], [登记时间]) VALUES (?, '张三', ?, 'admin-admin', ?, ?, '待收款', '待交款', 1000, 300, "
            "'测试期刊', '张三', '北京海淀', '13800000000', '2024-03-05 00:00:00')"),
        {number, QStringLiteral("标题") + number, cooperation, status});
}

QVariant column(const QString &number, const QString &name)
{
    return test_db::article_value(number, name);
}

int count_rows(const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(SharedDatabase::db());
    q.prepare(sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// One stage dialog as the table drives it.
struct StageCase {
    QString before; // 处理情况 when the dialog opens
    QString after;  // 处理情况 once saved
    bool batch = false;
    std::function<std::unique_ptr<StageDialog>(const QStringList &)> make;
    std::function<bool(QWidget *)> fill;   // entries that save
    std::function<bool(QWidget *)> refuse; // entries the dialog refuses
    QString failing_write;                 // a trigger body's table and event, e.g. "UPDATE ON [文章信息表]"
};

const QString kUpdateArticles = QStringLiteral("BEFORE UPDATE ON [文章信息表]");
const QString kInsertMailing = QStringLiteral("BEFORE INSERT ON [寄刊登记表]");

bool fill_reviewer(QWidget *d)
{
    return set_text(d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审"));
}

bool bad_date(QWidget *d, const QString &box)
{
    return set_text(d, box, QStringLiteral("2024-13-45"));
}

bool fill_result(QWidget *d)
{
    return set_text(d, QStringLiteral("编辑框_审稿结果"), QStringLiteral("审稿通过"));
}

bool fill_issue(QWidget *d)
{
    return set_text(d, QStringLiteral("编辑框_安排刊期"), QStringLiteral("2024年第5期"));
}

bool fill_receiver(QWidget *d)
{
    return set_text(d, QStringLiteral("编辑框_收件人"), QStringLiteral("张三"))
        && set_text(d, QStringLiteral("编辑框_收件地址"), QStringLiteral("北京海淀"))
        && set_text(d, QStringLiteral("编辑框_收件电话"), QStringLiteral("13800000000"));
}

template <typename D>
std::function<std::unique_ptr<StageDialog>(const QStringList &)> maker()
{
    return [](const QStringList &numbers) { return std::make_unique<D>(numbers); };
}

const QHash<QString, StageCase> &stage_cases()
{
    static const QHash<QString, StageCase> cases = [] {
        QHash<QString, StageCase> c;
        const QString waiting = QStringLiteral("待审稿件");
        const QString in_review = QStringLiteral("在审稿件");
        const QString concluded = QStringLiteral("审结稿件");
        const QString to_publish = QStringLiteral("待出刊稿件");
        const QString to_mail = QStringLiteral("待寄刊稿件");
        const auto empty_reviewer = [](QWidget *d) { return set_text(d, QStringLiteral("编辑框_审稿人"), {}); };
        const auto no_issue = [](QWidget *d) { return set_text(d, QStringLiteral("编辑框_安排刊期"), {}); };
        const auto no_result = [](QWidget *d) { return set_text(d, QStringLiteral("编辑框_审稿结果"), {}); };
        c.insert(QStringLiteral("送审登记"), {waiting, in_review, false, maker<SubmissionDialog>(), fill_reviewer,
                                              empty_reviewer, kUpdateArticles});
        c.insert(QStringLiteral("批量送审"),
                 {waiting, in_review, true, maker<BatchSubmissionDialog>(), fill_reviewer,
                  [](QWidget *d) { return fill_reviewer(d) && bad_date(d, QStringLiteral("编辑框_送审时间")); },
                  kUpdateArticles});
        c.insert(QStringLiteral("审结登记"),
                 {in_review, concluded, false, maker<ConclusionDialog>(), fill_result, no_result, kUpdateArticles});
        c.insert(QStringLiteral("批量审结登记"),
                 {in_review, concluded, true, maker<BatchConclusionDialog>(), fill_result, no_result, kUpdateArticles});
        c.insert(QStringLiteral("刊期排版登记"),
                 {concluded, to_publish, false, maker<ScheduleDialog>(), fill_issue, no_issue, kUpdateArticles});
        c.insert(QStringLiteral("批量刊期排版登记"),
                 {concluded, to_publish, true, maker<BatchScheduleDialog>(), fill_issue, no_issue, kUpdateArticles});
        c.insert(QStringLiteral("出刊登记"),
                 {to_publish, to_mail, false, maker<PublicationDialog>(), [](QWidget *) { return true; },
                  [](QWidget *d) { return set_text(d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("0")); },
                  kUpdateArticles});
        c.insert(QStringLiteral("批量出刊登记"),
                 {to_publish, to_mail, true, maker<BatchPublicationDialog>(), [](QWidget *) { return true; },
                  [](QWidget *d) { return bad_date(d, QStringLiteral("编辑框_出刊时间")); }, kUpdateArticles});
        c.insert(QStringLiteral("批量寄刊"),
                 {to_mail, QStringLiteral("已寄刊稿件"), true, maker<BatchMailingDialog>(), fill_receiver,
                  [](QWidget *d) { return fill_receiver(d) && set_text(d, QStringLiteral("编辑框_寄刊人"), {}); },
                  kInsertMailing});
        // Ghost-writing: the single dialogs work on one number.
        const QString fresh = QStringLiteral("新稿件");
        const QString writing = QStringLiteral("在写稿件");
        const QString written = QStringLiteral("写就稿件");
        const auto fill_writer = [](QWidget *d) {
            return set_text(d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四"))
                && set_text(d, QStringLiteral("编辑框_任务金额"), QStringLiteral("100"));
        };
        const auto no_writer = [](QWidget *d) { return set_text(d, QStringLiteral("编辑框_代写稿人"), {}); };
        const QString insert_task = QStringLiteral("BEFORE INSERT ON [代写任务明细表]");
        c.insert(QStringLiteral("文章代写安排"),
                 {fresh, writing, false,
                  [](const QStringList &n) { return std::make_unique<ArrangeDialog>(n.first()); }, fill_writer,
                  no_writer, insert_task});
        c.insert(QStringLiteral("批量代写安排"),
                 {fresh, writing, true, maker<BatchArrangeDialog>(), fill_writer, no_writer, insert_task});
        c.insert(QStringLiteral("文章代写完成登记"),
                 {writing, written, false,
                  [](const QStringList &n) { return std::make_unique<CompleteDialog>(n.first()); },
                  [](QWidget *) { return true; },
                  [](QWidget *d) { return bad_date(d, QStringLiteral("编辑框_代写完成时间")); }, kUpdateArticles});
        c.insert(QStringLiteral("批量代写完成登记"),
                 {writing, written, true, maker<BatchCompleteDialog>(),
                  [](QWidget *d) {
                      auto *mark = child<QCheckBox>(d, QStringLiteral("选择框1"));
                      if (mark)
                          mark->setChecked(true);
                      return mark != nullptr;
                  },
                  [](QWidget *d) { return bad_date(d, QStringLiteral("编辑框_写就时间")); }, kUpdateArticles});
        return c;
    }();
    return cases;
}

// What the database holds of the columns a stage dialog writes.
QString stored_state(const QString &number)
{
    QSqlQuery q(SharedDatabase::db());
    q.prepare(QStringLiteral("SELECT * FROM [文章信息表] WHERE [文章编号] = ?"));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return QStringLiteral("<missing>");
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
        values << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
    QSqlQuery m(SharedDatabase::db());
    m.prepare(QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [文章编号] = ?"));
    m.addBindValue(number);
    if (m.exec() && m.next())
        values << QStringLiteral("mailings=") + m.value(0).toString();
    return values.join(QLatin1Char('|'));
}

} // namespace

class TestStageSaves : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("saves.db")));
        Dialogs::set_test_mode(true);
        test_db::sign_in_admin();
        QVERIFY(test_db::exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别]) VALUES "
                                             "('QK0001', '测试期刊', '省级')")));
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', '李四')")));
    }

    void init() { Dialogs::clear_shown(); }

    void ghost_writing_saves()
    {
        QVERIFY(add_article(n(1), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(2), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(3), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        {
            ArrangeDialog d(n(1));
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("100")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] = ?"), {n(1)}), 1);
        QCOMPARE(column(n(1), QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
        {
            BatchArrangeDialog d({n(2), n(3)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("120")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] IN (?, ?)"),
                            {n(2), n(3)}),
                 2);
        {
            CompleteDialog d(n(1));
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(!column(n(1), QStringLiteral("代写完成时间")).isNull());
        {
            BatchCompleteDialog d({n(2), n(3)});
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(!column(n(3), QStringLiteral("代写完成时间")).isNull());
    }

    void review_and_publication_saves()
    {
        for (int i = 11; i <= 14; ++i)
            QVERIFY(add_article(n(i), QStringLiteral("待审稿件")));
        const QStringList batch = {n(13), n(14)};
        {
            SubmissionDialog d({n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        QCOMPARE(column(n(11), QStringLiteral("审稿人")).toString(), QStringLiteral("赵审"));
        {
            BatchSubmissionDialog d(batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("钱审")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("审稿人")).toString(), QStringLiteral("钱审"));
        {
            ConclusionDialog d({n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿结果"), QStringLiteral("审稿通过")));
            child<QPlainTextEdit>(&d, QStringLiteral("编辑框_审稿意见"))->setPlainText(QStringLiteral("可用"));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("审稿意见")).toString(), QStringLiteral("可用"));
        {
            BatchConclusionDialog d(batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿结果"), QStringLiteral("审稿通过")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("审稿结果")).toString(), QStringLiteral("审稿通过"));
        {
            ScheduleDialog d({n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排刊期"), QStringLiteral("2024年第5期")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排页码"), QStringLiteral("12-14")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("安排刊期")).toString(), QStringLiteral("2024年第5期"));
        QCOMPARE(column(n(11), QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
        {
            BatchScheduleDialog d(batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排刊期"), QStringLiteral("2024年第6期")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("安排刊期")).toString(), QStringLiteral("2024年第6期"));
        {
            PublicationDialog d({n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("2")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(!column(n(11), QStringLiteral("出刊时间")).isNull());
        {
            BatchPublicationDialog d(batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("3")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QVERIFY(!column(k, QStringLiteral("出刊时间")).isNull());
    }

    void stage_dialog_moves_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("move");
        QStringList ids = stage_cases().keys();
        ids.sort();
        for (const QString &id : std::as_const(ids)) {
            QTest::newRow(qPrintable(id + QStringLiteral(" saved"))) << id << int(Outcome::Kind::Saved);
            QTest::newRow(qPrintable(id + QStringLiteral(" refused"))) << id << int(Outcome::Kind::Refused);
            QTest::newRow(qPrintable(id + QStringLiteral(" failed"))) << id << int(Outcome::Kind::Failed);
        }
    }

    // A save through the real dialog moves the manuscripts and says saved;
    // a refused input and a turned-down write leave every row as it was.
    void stage_dialog_moves()
    {
        QFETCH(QString, dialog);
        QFETCH(int, move);
        const StageCase &c = stage_cases()[dialog];
        static int next = 100;
        const QStringList numbers = c.batch ? QStringList{n(next), n(next + 1)} : QStringList{n(next)};
        next += 2;
        for (const QString &k : numbers)
            QVERIFY(add_article(k, c.before, QStringLiteral("代写代发")));
        QStringList before;
        for (const QString &k : numbers)
            before << stored_state(k);
        const auto kind = Outcome::Kind(move);
        if (kind == Outcome::Kind::Failed)
            QVERIFY(test_db::exec(
                QStringLiteral("CREATE TRIGGER [test_fail] %1 BEGIN SELECT RAISE(ABORT, 'turned down'); END")
                    .arg(c.failing_write)));
        {
            const std::unique_ptr<StageDialog> d = c.make(numbers);
            QVERIFY(d->ready());
            QVERIFY(c.fill(d.get()));
            if (kind == Outcome::Kind::Refused)
                QVERIFY(c.refuse(d.get()));
            QVERIFY(click(d.get(), QStringLiteral("按钮_保存")));
            QVERIFY(d->last_outcome().has_value());
            QVERIFY2(d->last_outcome()->kind() == kind, qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
            if (kind == Outcome::Kind::Saved && dialog != QStringLiteral("批量送审"))
                QCOMPARE(d->result(), int(QDialog::Accepted));
            if (kind != Outcome::Kind::Saved)
                QVERIFY(d->result() != int(QDialog::Accepted));
        }
        if (kind == Outcome::Kind::Failed)
            QVERIFY(test_db::exec(QStringLiteral("DROP TRIGGER [test_fail]")));
        for (int i = 0; i < numbers.size(); ++i) {
            if (kind == Outcome::Kind::Saved)
                QCOMPARE(column(numbers.at(i), QStringLiteral("处理情况")).toString(), c.after);
            else
                QCOMPARE(stored_state(numbers.at(i)), before.at(i));
        }
    }

    // The buttons and fields of an edit window follow its state, and only a
    // save that succeeds ends the editing.
    void edit_panel_states()
    {
        QWidget w;
        auto *add = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), &w);
        auto *modify = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), &w);
        auto *save = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), &w);
        auto *undo = make_button(QStringLiteral("按钮_撤销"), QStringLiteral("撤销"), &w);
        auto *remove = make_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), &w);
        auto *box = make_edit(QStringLiteral("编辑框_名称"), &w);
        bool chosen = false;
        bool save_works = false;
        QStringList calls;
        EditPanel::Hooks hooks;
        hooks.add = [&] {
            calls << QStringLiteral("add");
            box->setText(QStringLiteral("新"));
        };
        hooks.modify = [&] { return chosen; };
        hooks.save = [&] { return save_works; };
        hooks.saved = [&] { calls << QStringLiteral("saved"); };
        hooks.undo = [&] {
            calls << QStringLiteral("undo");
            box->setText(QStringLiteral("旧"));
        };
        EditPanel panel({add, modify, save, undo, remove}, {box}, hooks, &w);
        const auto enabled = [&] {
            QString s;
            for (QWidget *x : std::initializer_list<QWidget *>{add, modify, save, undo, remove, box})
                s += x->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return s;
        };
        QCOMPARE(enabled(), QStringLiteral("110010"));
        QCOMPARE(panel.mode(), EditPanel::Mode::Idle);

        add->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Adding);
        QCOMPARE(enabled(), QStringLiteral("001101"));
        QCOMPARE(box->text(), QStringLiteral("新"));
        // A save that fails keeps the entries open.
        save->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Adding);
        QVERIFY(!calls.contains(QStringLiteral("saved")));
        save_works = true;
        save->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Idle);
        QCOMPARE(calls, QStringList({QStringLiteral("add"), QStringLiteral("saved")}));
        QCOMPARE(enabled(), QStringLiteral("110010"));

        // Nothing chosen: 修改 leaves the panel idle.
        modify->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Idle);
        chosen = true;
        modify->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Modifying);
        QVERIFY(panel.editing() && !panel.adding());
        undo->click();
        QCOMPARE(panel.mode(), EditPanel::Mode::Idle);
        QCOMPARE(box->text(), QStringLiteral("旧"));
        // A save pressed while idle writes nothing.
        QVERIFY(!panel.press_save());

        // Buttons kept usable stay so while editing.
        panel.keep_enabled({modify, remove});
        panel.press_add();
        QCOMPARE(enabled(), QStringLiteral("011111"));
    }

    void mailing_saves()
    {
        QVERIFY(add_article(n(21), QStringLiteral("待寄刊稿件")));
        QVERIFY(add_article(n(22), QStringLiteral("待寄刊稿件")));
        QVERIFY(add_article(n(23), QStringLiteral("待寄刊稿件")));
        {
            MailingDialog d(n(21));
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_新增")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件人"), QStringLiteral("张三")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件地址"), QStringLiteral("北京海淀")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件电话"), QStringLiteral("13800000000")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_寄刊数量"), QStringLiteral("2")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QVERIFY2(!d.editing(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        }
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [文章编号] = ?"), {n(21)}), 1);
        {
            BatchMailingDialog d({n(22), n(23)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件人"), QStringLiteral("张三")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件地址"), QStringLiteral("北京海淀")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_收件电话"), QStringLiteral("13800000000")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("1")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(
            count_rows(QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [文章编号] IN (?, ?)"), {n(22), n(23)}),
            2);
    }

    void registration_save()
    {
        const int before = count_rows(QStringLiteral("SELECT COUNT(*) FROM [文章信息表]"));
        ArticleRegistrationWindow w;
        QVERIFY(set_text(&w, QStringLiteral("编辑框_作者"), QStringLiteral("孙六")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_文章标题"), QStringLiteral("一篇新稿")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(w.saved(), qPrintable(Dialogs::shown_texts().join(QLatin1Char('|'))));
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [文章信息表]")), before + 1);
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [文章信息表] WHERE [作者姓名] = ? AND [文章标题] = ?"),
                            {QStringLiteral("孙六"), QStringLiteral("一篇新稿")}),
                 1);
    }
};

QTEST_MAIN(TestStageSaves)
#include "test_stage_saves.moc"
