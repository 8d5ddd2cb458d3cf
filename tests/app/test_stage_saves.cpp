// Linked like the program (every subsystem library): the save of every single
// and batch dialog of the ghost-writing, review, publication and mailing
// stages and of registration, driven through the real dialogs on a small
// database, with the rows they write checked.

#include "core/app_state.h"
#include "core/dialogs.h"
#include "manuscripts/registration_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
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
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], [处理情况], "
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
        QVERIFY(test_db::exec(QStringLiteral(
            "INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别]) VALUES ('QK0001', '测试期刊', '省级')")));
        QVERIFY(test_db::exec(QStringLiteral(
            "INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', '李四')")));
    }

    void init() { Dialogs::clear_shown(); }

    void ghost_writing_saves()
    {
        QVERIFY(add_article(n(1), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(2), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(3), QStringLiteral("新稿件"), QStringLiteral("代写代发")));
        {
            ArrangeDialog d({n(1)}, false);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("100")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] = ?"), {n(1)}), 1);
        QCOMPARE(column(n(1), QStringLiteral("处理情况")).toString(), QStringLiteral("在写稿件"));
        {
            ArrangeDialog d({n(2), n(3)}, true);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_任务金额"), QStringLiteral("120")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [代写任务明细表] WHERE [文章编号] IN (?, ?)"), {n(2), n(3)}),
                 2);
        {
            CompleteDialog d({n(1)}, false);
            QVERIFY(d.ready());
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(!column(n(1), QStringLiteral("代写完成时间")).isNull());
        {
            CompleteDialog d({n(2), n(3)}, true);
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
            SubmissionDialog d(false, {n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("赵审")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("处理情况")).toString(), QStringLiteral("在审稿件"));
        QCOMPARE(column(n(11), QStringLiteral("审稿人")).toString(), QStringLiteral("赵审"));
        {
            SubmissionDialog d(true, batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿人"), QStringLiteral("钱审")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("审稿人")).toString(), QStringLiteral("钱审"));
        {
            ConclusionDialog d(false, {n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿结果"), QStringLiteral("审稿通过")));
            child<QPlainTextEdit>(&d, QStringLiteral("编辑框_审稿意见"))->setPlainText(QStringLiteral("可用"));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("审稿意见")).toString(), QStringLiteral("可用"));
        {
            ConclusionDialog d(true, batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_审稿结果"), QStringLiteral("审稿通过")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("审稿结果")).toString(), QStringLiteral("审稿通过"));
        {
            ScheduleDialog d(false, {n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排刊期"), QStringLiteral("2024年第5期")));
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排页码"), QStringLiteral("12-14")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(column(n(11), QStringLiteral("安排刊期")).toString(), QStringLiteral("2024年第5期"));
        QCOMPARE(column(n(11), QStringLiteral("处理情况")).toString(), QStringLiteral("待出刊稿件"));
        {
            ScheduleDialog d(true, batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_安排刊期"), QStringLiteral("2024年第6期")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QCOMPARE(column(k, QStringLiteral("安排刊期")).toString(), QStringLiteral("2024年第6期"));
        {
            PublicationDialog d(false, {n(11)});
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("2")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QVERIFY(!column(n(11), QStringLiteral("出刊时间")).isNull());
        {
            PublicationDialog d(true, batch);
            QVERIFY(d.ready());
            QVERIFY(set_text(&d, QStringLiteral("编辑框_样刊数量"), QStringLiteral("3")));
            QVERIFY(click(&d, QStringLiteral("按钮_保存")));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        for (const QString &k : batch)
            QVERIFY(!column(k, QStringLiteral("出刊时间")).isNull());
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
        QCOMPARE(count_rows(QStringLiteral("SELECT COUNT(*) FROM [寄刊登记表] WHERE [文章编号] IN (?, ?)"), {n(22), n(23)}),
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
