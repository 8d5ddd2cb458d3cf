// The rights table: every command for the administrator, a staff member with
// and without the right, and a staff member whose name is "admin".

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/rights.h"
#include "tests/common/test_db.h"

#include <QtTest>

using namespace manudesk;

namespace {
AppState administrator()
{
    return test_db::session(QStringLiteral("admin"), QStringLiteral("admin"));
}

AppState staff(const QStringList &rights, const QString &name = QStringLiteral("李四"))
{
    return test_db::session(QStringLiteral("YG0007"), name, rights);
}

const QString kOnlyAdmin = QStringLiteral("对不起，只有系统管理员admin有此权限！");
const QString kAdminOperation = QStringLiteral("只有管理员admin具有此操作权限！");
const QString kAdminFeature = QStringLiteral("只有管理员有权操作此功能！");
const QString kModule = QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！");
} // namespace

class TestRights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Dialogs::set_test_mode(true); }
    void init() { Dialogs::clear_shown(); }

    void every_command_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("granting"); // rights that let staff in; "" none
        QTest::addColumn<bool>("admin_only");
        QTest::addColumn<QString>("refusal");

        auto admin_only = [](const QString &c, const QString &refusal) {
            QTest::newRow(qPrintable(c)) << c << QStringList() << true << refusal;
        };
        auto right = [](const QString &c, const QStringList &rights, const QString &refusal) {
            QTest::newRow(qPrintable(c)) << c << rights << false << refusal;
        };
        admin_only("数据备份", kOnlyAdmin);
        admin_only("数据恢复", kOnlyAdmin);
        admin_only("系统初始化", kOnlyAdmin);
        admin_only("文稿员工提成规则设置", kOnlyAdmin);
        admin_only("员工授权管理", "只有系统管理员admin有此操作权限！");
        right("文稿总览", {"总览文稿"}, "对不起，只有系统管理员admin或有文稿总览权的人有此操作权限！");
        admin_only("系统配置管理", kAdminOperation);
        admin_only("快递单打印配置", kAdminOperation);
        admin_only("从excel导入期刊信息", kAdminOperation);
        admin_only("利润统计分析", kAdminFeature);
        admin_only("上传文档管理", kAdminFeature);
        for (const char *module : {"期刊管理", "写手管理", "收稿登记", "代写管理", "审稿管理", "出刊管理", "作者管理",
                                   "财务管理", "代理管理"})
            right(QString::fromUtf8(module), {QString::fromUtf8(module)}, kModule);
        right("财务登记", {"财务管理"}, kModule);
        right("财务清算", {"总览文稿", "财务管理"},
              "此操作需管理员身份，如果不是管理员，需获得文稿总览权或财务管理权，请联系管理员授权！");
        admin_only("删除当前选择数据", kOnlyAdmin);
        admin_only("期刊信息维护", "只有管理员有此操作权限！");
        admin_only("清空期刊信息", "只有admin用户有此权限！");
        admin_only("从EXCEL导入作者", kAdminOperation);
    }

    void every_command()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, granting);
        QFETCH(bool, admin_only);
        QFETCH(QString, refusal);

        QCOMPARE(command_rule(command).refusal, refusal);
        QVERIFY(check_command(nullptr, command, administrator()));

        // Without the right: refused with the command's text.
        QVERIFY(!check_command(nullptr, command, staff({})));
        QCOMPARE(Dialogs::shown_texts(), QStringList{refusal});

        // With each granting right alone; an administrator-only command stays
        // refused even with all 14 rights.
        if (admin_only) {
            QVERIFY(!command_allowed(staff(UserRights::column_names()), command));
        } else {
            for (const QString &r : granting)
                QVERIFY2(command_allowed(staff({r}), command), qPrintable(r));
            QStringList others = UserRights::column_names();
            for (const QString &r : granting)
                others.removeAll(r);
            QVERIFY(!command_allowed(staff(others), command));
        }

        // A staff member named "admin" is not the administrator.
        QVERIFY(!command_allowed(staff({}, "admin"), command));
        // Nobody signed in passes nothing.
        QVERIFY(!command_allowed(AppState(), command));
    }

    void table_has_no_untested_command()
    {
        // Every rule is covered by every_command's rows plus the one below.
        QCOMPARE(command_rules().size(), 27);
    }

    void staff_only_command()
    {
        QVERIFY(!check_command(nullptr, cmd::员工自定价, administrator()));
        QCOMPARE(Dialogs::shown_texts(), QStringList{"只有员工可操作此项！"});
        QVERIFY(command_allowed(staff({}), cmd::员工自定价));
        QVERIFY(command_allowed(staff({}, "admin"), cmd::员工自定价));
    }

    void untested_commands_are_open()
    {
        for (const QString &c :
             QStringList{"统计分析", "FTP连接设置", "用户密码修改", "重新连接数据库", "期刊联系人管理"}) {
            QVERIFY(command_allowed(staff({}), c));
            QCOMPARE(command_rule(c).test, RightTest::None);
        }
        QVERIFY(Dialogs::shown_texts().isEmpty());
    }

    void other_rules_go_by_number()
    {
        const AppState named_admin = staff({}, "admin");
        QVERIFY(!named_admin.sees_all_articles());
        QVERIFY(!sees_selling_prices(named_admin));
        QVERIFY(administrator().sees_all_articles());
        QVERIFY(sees_selling_prices(administrator()));
        QVERIFY(sees_selling_prices(staff({"查看出手价"})));
        QVERIFY(staff({"总览文稿"}).sees_all_articles());

        AppState hidden = named_admin;
        hidden.hidden_article_columns = "[作者姓名],[联系电话]";
        QCOMPARE(hidden.hidden_columns(), (QStringList{"作者姓名", "联系电话"}));
    }

    // One decision for every window: the hidden list, plus the payables for
    // a user without 查看出手价.
    void masking_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("masked");
        QTest::addColumn<QStringList>("shown");
        const QStringList payables = payable_columns();
        QTest::newRow("administrator, whatever his list")
            << "admin" << QStringList() << payables + QStringList{"作者姓名"};
        // What was paid out against a payable is one too, and 文档名称 names
        // the hidden author.
        QTest::newRow("staff without 查看出手价") << "staff" << payables + QStringList{"作者姓名", "文档名称"}
                                                  << QStringList{"应收款合计", "实收款合计", "文章标题"};
        QTest::newRow("staff with 查看出手价") << "prices" << QStringList{"作者姓名", "文档名称"} << payables;
    }
    void masking()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, masked);
        QFETCH(QStringList, shown);
        AppState s =
            who == "admin" ? administrator() : staff(who == "prices" ? QStringList{"查看出手价"} : QStringList{});
        s.hidden_article_columns = "[作者姓名]";
        for (const QString &c : masked) {
            QVERIFY2(is_column_masked(c, s), qPrintable(c));
            QVERIFY(masked_columns(s).contains(c));
            // A hidden column shows "***", a payable "****".
            QCOMPARE(masked_text(c, "x", s), is_payable_column(c) ? kPayableMaskText : kMaskedText);
            QCOMPARE(prefill_text(c, "x", s), QString());
        }
        for (const QString &c : shown) {
            QVERIFY2(!is_column_masked(c, s), qPrintable(c));
            QCOMPARE(masked_text(c, "x", s), QStringLiteral("x"));
        }
        QCOMPARE(unmasked_columns(masked + shown, s), shown);
        QCOMPARE(payable_columns().size(), 14);
        for (const char *paid :
             {"实交版面费", "实交代写费", "实退款额", "其他实付款", "应付员工提成", "实付员工提成", "任务金额"})
            QVERIFY(payable_columns().contains(QString::fromUtf8(paid)));
        // A payable on the hidden list reads as hidden.
        s.hidden_article_columns = "[作者姓名],[应交版面费]";
        if (who != "admin")
            QCOMPARE(masked_text("应交版面费", "x", s), kMaskedText);
        // 文档名称 names the journal as well as the author and the title.
        for (const char *part : {"[发表刊物]", "[文章标题]"}) {
            s.hidden_article_columns = QString::fromUtf8(part);
            QCOMPARE(is_column_masked("文档名称", s), who != "admin");
        }
    }

    // The ledger's figures follow the same decision: the 支出 side is a
    // payable, the 收入 side adds up to 实收款合计; a balance next to one
    // known side would give the other away. A hidden column never refuses a
    // booking: receipts, new or stored, are booked and changed by anyone.
    void ledger_figures_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("books_expense");
        QTest::newRow("sees everything") << QStringList{"查看出手价"} << QString()
                                         << "总收入500元，总支出300元，结余200元" << true;
        QTest::newRow("without 查看出手价")
            << QStringList() << QString() << "总收入500元，总支出****元，结余****元" << false;
        QTest::newRow("实收款合计 hidden") << QStringList{"查看出手价"} << "[实收款合计]"
                                           << "总收入***元，总支出300元，结余***元" << true;
        QTest::newRow("both") << QStringList() << "[实收款合计]"
                              << "总收入***元，总支出****元，结余****元" << false;
    }
    void ledger_figures()
    {
        QFETCH(QStringList, rights);
        QFETCH(QString, hidden);
        QFETCH(QString, balance);
        QFETCH(bool, books_expense);
        AppState s = staff(rights);
        s.hidden_article_columns = hidden;
        QCOMPARE(ledger_balance_shown(500, 300, s), balance);
        QVERIFY(ledger_side_refusal(true, s).isEmpty());
        QCOMPARE(ledger_side_refusal(false, s).isEmpty(), books_expense);
        QCOMPARE(ledger_balance_shown(500, 300, administrator()),
                 QStringLiteral("总收入500元，总支出300元，结余200元"));
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
