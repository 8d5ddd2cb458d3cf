// A restore beside an open record editor: the restored file is older than
// what the editor opened, and a manuscript registered afterwards takes the
// number the editor holds. It must not take its identity too, or the
// editor's save would write into the new manuscript.

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/backup.h"
#include "engine/db.h"
#include "engine/stored_state.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/registration.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QDir>
#include <QtTest>

using namespace manudesk;
using namespace ui_driver;

namespace {

// Plays through a restore under an open editor: register, back up, register again, edit, restore,
// register once more and save the stale editor. The helpers register articles the way the program
// does, with a proposed number, and read single columns back. The order of the steps carries the
// test: the edited article must be registered after the backup, so that the restore removes it and
// frees its number while the editor still holds it.
RegistrationEntry entry_of(const QString &author)
{
    RegistrationEntry e;
    e.values = {{QStringLiteral("作者姓名"), author},
                {QStringLiteral("文章标题"), author + QStringLiteral("的文章")},
                {QStringLiteral("合作类型"), QStringLiteral("代发")}};
    return e;
}

// Proposes a number from what the database holds at that moment and saves under it, so a number
// whose article vanished in a restore can be proposed again. The number really given comes back in
// the result.
RegistrationSave register_article(const QString &author)
{
    const QString proposal = propose_article_number(SharedDatabase::db()).key;
    return save_registration(SharedDatabase::db(), entry_of(author), false, proposal, QStringLiteral("admin-admin"),
                             {});
}

QVariant column(const QString &number, const QString &name)
{
    return test_db::article_value(number, name);
}

} // namespace

class TestRestoreBesideEditor : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(test_db::open(dir_, QStringLiteral("restore.db")));
        Dialogs::set_test_mode(true);
        test_db::sign_in_admin();
    }
    void cleanup() { close_top_levels(QList<QWidget *>{}); }

    void registration_after_a_restore_beside_an_open_editor()
    {
        // Saved before the backup, so this article survives the restore and is one of the two
        // counted at the end.
        QVERIFY(register_article(QStringLiteral("甲")).ok);
        const BackupResult backup = backup_database(dir_.filePath(QStringLiteral("backups")));
        QVERIFY2(backup.ok, qPrintable(backup.message));

        const RegistrationSave qian = register_article(QStringLiteral("钱七"));
        QVERIFY2(qian.ok, qPrintable(qian.message));
        ArticleEditorWindow editor(nullptr, qian.number);
        QVERIFY(editor.ready());
        editor.press_modify();
        // An unsaved remark gives the later save something to write, and something to look for in
        // the wrong article.
        QVERIFY(set_text(&editor, QStringLiteral("编辑框_文章备注"), QStringLiteral("钱七的备注")));

        const BackupResult restored = restore_database(backup.path);
        QVERIFY2(restored.ok, qPrintable(restored.message));
        // 钱七 went with the restore; 赵六 gets his number, not his identity.
        const RegistrationSave zhao = register_article(QStringLiteral("赵六"));
        QVERIFY2(zhao.ok, qPrintable(zhao.message));
        // The rest proves something only if the number is really reused; with a different number
        // the editor could not hit the new article anyway.
        QCOMPARE(zhao.number, qian.number);

        Dialogs::clear_shown();
        editor.press_save();
        const QStringList shown = Dialogs::shown_texts();
        QVERIFY(!shown.isEmpty());
        // The save must say that its article is gone; the checks after it show that the new
        // article kept its author and received no remark.
        QVERIFY2(shown.join(QLatin1Char('\n')).contains(stored_texts::kArticleGone), qPrintable(shown.last()));
        QCOMPARE(column(zhao.number, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
        QVERIFY(column(zhao.number, QStringLiteral("文章备注")).toString().isEmpty());
        // 甲 from the backup and 赵六: the refused save has not put 钱七 back as a third row.
        QCOMPARE(test_db::count(QStringLiteral("文章信息表")), 2);
    }
};

QTEST_MAIN(TestRestoreBesideEditor)
#include "test_restore_beside_editor.moc"
