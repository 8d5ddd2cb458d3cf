// A read a window shows is never swallowed: when it fails (here the other
// client has renamed the table away) the window says why and does not open,
// and a form filled from a failed read does not save over the record.

#include "app/registrations.h"
#include "desk/admin_windows.h"
#include "desk/dialogs.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "desk/staff_windows.h"
#include "engine/db.h"
#include "engine/staff.h"
#include "finance/own_price_window.h"
#include "finance/registration_window.h"
#include "manuscripts/article_transfer_window.h"
#include "partners/contact_windows.h"
#include "partners/journal_windows.h"
#include "partners/people_windows.h"
#include "stages/publication_dialogs.h"
#include "stages/writers_window.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace manudesk;
using namespace ui_driver;

namespace {

const QString kOther = QStringLiteral("other_client");
const QString kAway = QStringLiteral("_away");

bool other_exec(const QString &sql)
{
    return test_db::exec(QSqlDatabase::database(kOther), sql);
}

// The other client renames `table` away for as long as this lives.
class TableAway {
public:
    explicit TableAway(const QString &table) : table_(table)
    {
        ok_ = other_exec(QStringLiteral("ALTER TABLE [%1] RENAME TO [%1%2]").arg(table_, kAway));
    }
    ~TableAway() { back(); }
    void back()
    {
        if (ok_)
            other_exec(QStringLiteral("ALTER TABLE [%1%2] RENAME TO [%1]").arg(table_, kAway));
        ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    QString table_;
    bool ok_ = false;
};

} // namespace

class TestShownReads : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("reads.db"));
        QVERIFY(test_db::create(path));
        QVERIFY(test_db::open_shared(path));
        ConnectionParams p;
        p.sqlite_path = path;
        QString error;
        QVERIFY2(open_connection(kOther, p, &error), qPrintable(error));
        Dialogs::set_test_mode(true);
        register_all_windows();
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号],[期刊名称]) VALUES ('QK0001','甲刊')")));
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[应收款合计],"
                           "[处理情况],[合作类型],[财务收入状态],[财务支出状态]) "
                           "VALUES ('WG2026120001','赵六','赵六的文章',300,'待审稿件','代发','待收款','待交款')")));
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [作者信息表] ([编号],[姓名],[操作员]) VALUES ('ZZ0001','赵六','admin')")));
        QVERIFY(test_db::exec(QStringLiteral("INSERT INTO [下级代理信息表] ([编号],[姓名]) VALUES ('DL0001','孙八')")));
        QVERIFY(test_db::exec(QStringLiteral("INSERT INTO [期刊联系人信息表] ([联系人编号],[联系人姓名],[备注]) "
                                             "VALUES ('LX0001','周九','老备注')")));
    }

    void init()
    {
        test_db::sign_in_admin();
        Dialogs::clear_shown();
    }

    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    // Each window opens while its table is there, and with the table gone
    // shows the read's error and stays shut.
    void failed_read_keeps_the_window_shut_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("which");
        QTest::newRow("journal card") << QStringLiteral("合作期刊信息表") << 0;
        QTest::newRow("system configuration") << QStringLiteral("系统配置表") << 1;
        QTest::newRow("writers") << QStringLiteral("写手信息表") << 2;
        QTest::newRow("transfer registration") << QStringLiteral("文章信息表") << 3;
        QTest::newRow("finance registration") << QStringLiteral("文章信息表") << 4;
        QTest::newRow("author picker") << QStringLiteral("作者信息表") << 5;
        QTest::newRow("own prices") << QStringLiteral("合作期刊信息表") << 6;
        QTest::newRow("author editor") << QStringLiteral("作者信息表") << 7;
        QTest::newRow("agent editor") << QStringLiteral("下级代理信息表") << 8;
        QTest::newRow("publication") << QStringLiteral("文章信息表") << 9;
    }
    void failed_read_keeps_the_window_shut()
    {
        QFETCH(QString, table);
        QFETCH(int, which);
        const QString article = QStringLiteral("WG2026120001");
        const std::function<bool()> ready_of[] = {
            [] { return JournalCardWindow(QStringLiteral("QK0001")).ready(); },
            [] { return SystemConfigWindow().ready(); },
            [] { return WritersWindow().ready(); },
            [article] { return ArticleTransferWindow(nullptr, article, QString()).ready(); },
            [article] { return RegistrationWindow({article}, MoneyKind::Receipt).ready(); },
            [] {
                QWidget target;
                return AuthorPickerWindow(QStringLiteral("赵六"), &target).ready();
            },
            [] { return OwnPriceWindow(QStringLiteral("QK0001")).ready(); },
            [] { return AuthorEditorWindow(false, QStringLiteral("ZZ0001"), false, QString()).ready(); },
            [] { return AgentEditorWindow(false, QStringLiteral("DL0001")).ready(); },
            [article] { return PublicationDialog({article}).ready(); },
        };
        QVERIFY2(ready_of[which](), qPrintable(messages().join('\n')));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));

        TableAway away(table);
        QVERIFY(away.ok());
        QVERIFY(!ready_of[which]());
        const QStringList shown = messages();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().contains(table), qPrintable(shown.join('\n')));
    }

    // The door refuses the same way: the modal card would wait here were it
    // to open; only the error is shown.
    void door_keeps_a_failed_window_shut()
    {
        TableAway away(QStringLiteral("合作期刊信息表"));
        QVERIFY(away.ok());
        QVERIFY(WindowOpeners::open(QStringLiteral("期刊详情"), nullptr,
                                    {{QStringLiteral("期刊编号"), QStringLiteral("QK0001")}}));
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().contains(QStringLiteral("合作期刊信息表")));
    }

    // A staff record whose reload failed is not saved over the stored one,
    // even once the table is back; a reload that works lets it save again.
    void form_from_a_failed_read_does_not_save()
    {
        StaffRecord r;
        r.name = QStringLiteral("钱七");
        r.post = QStringLiteral("编辑");
        const StaffSaveResult added = save_staff(SharedDatabase::db(), StaffEditMode::Add, r, QStringLiteral("pw"));
        QVERIFY2(added.ok, qPrintable(added.message));
        const QString number = added.number;
        auto stored_post = [number] {
            return test_db::value(QStringLiteral("员工信息表"), QStringLiteral("编号"), number,
                                  QStringLiteral("工作岗位"))
                .toString();
        };

        StaffEditorWindow w(StaffEditMode::Modify, number);
        QCOMPARE(text_of(&w, QStringLiteral("编辑框_工作岗位")), QStringLiteral("编辑"));
        {
            TableAway away(QStringLiteral("员工信息表"));
            QVERIFY(away.ok());
            QVERIFY(click(&w, QStringLiteral("按钮_撤销"))); // reloads the record: the read fails
            QVERIFY(messages().value(0).contains(QStringLiteral("员工信息表")));
        }
        Dialogs::clear_shown();
        QVERIFY(set_text(&w, QStringLiteral("编辑框_工作岗位"), QStringLiteral("校对")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QCOMPARE(messages(), QStringList{kReadFailedNoSave});
        QCOMPARE(stored_post(), QStringLiteral("编辑"));

        // Read again, the record saves.
        Dialogs::clear_shown();
        QVERIFY(click(&w, QStringLiteral("按钮_撤销")));
        QVERIFY(set_text(&w, QStringLiteral("编辑框_工作岗位"), QStringLiteral("校对")));
        QVERIFY(click(&w, QStringLiteral("按钮_保存")));
        QVERIFY2(!messages().contains(kReadFailedNoSave), qPrintable(messages().join('\n')));
        QCOMPARE(stored_post(), QStringLiteral("校对"));
    }

    // A contact editor filled from a failed read does not blank the stored
    // contact when it saves, even once the table is back.
    void contact_from_a_failed_read_does_not_save()
    {
        std::unique_ptr<ContactEditorWindow> w;
        {
            TableAway away(QStringLiteral("期刊联系人信息表"));
            QVERIFY(away.ok());
            w = std::make_unique<ContactEditorWindow>(false, QStringLiteral("LX0001"));
            QVERIFY(messages().value(0).contains(QStringLiteral("期刊联系人信息表")));
        }
        Dialogs::clear_shown();
        QVERIFY(set_text(w.get(), QStringLiteral("编辑框_联系人姓名"), QStringLiteral("周九")));
        QVERIFY(!w->save());
        QCOMPARE(messages(), QStringList{kReadFailedNoSave});
        QCOMPARE(test_db::value(QStringLiteral("期刊联系人信息表"), QStringLiteral("联系人编号"),
                                QStringLiteral("LX0001"), QStringLiteral("备注"))
                     .toString(),
                 QStringLiteral("老备注"));
    }

    // The helpers themselves: an empty find is a value, a failure is not.
    void shown_read_tells_failure_from_nothing_found()
    {
        const std::optional<QStringList> none = shown_read(nullptr, Fetched<QStringList>::missing());
        QVERIFY(none && none->isEmpty());
        QVERIFY(messages().isEmpty());
        QVERIFY(!shown_read(nullptr, Fetched<QStringList>::failed(QStringLiteral("读不到"))));
        QCOMPARE(messages(), QStringList{QStringLiteral("读不到")});

        FormReads reads;
        QVERIFY(reads.take(nullptr, Fetched<int>::found(3)) == 3);
        QVERIFY(reads.may_save(nullptr));
        QVERIFY(!reads.worked(nullptr, Fetched<int>::failed(QStringLiteral("坏了"))));
        QVERIFY(!reads.may_save(nullptr));
        QCOMPARE(messages().last(), kReadFailedNoSave);
        reads.reset();
        QVERIFY(reads.may_save(nullptr));
    }
};

QTEST_MAIN(TestShownReads)
#include "test_shown_reads.moc"
