// The record editor and 新稿登记's 修改, driven through their windows while
// another client (a second connection, or a second process) changes the
// same manuscript: every save merges column by column, refuses only a real
// conflict, is never a dead end, never writes into a manuscript that took
// the number, and never stores or shows a figure its user may not see.

#include "app/registrations.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/edit_model.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/stored_state.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/registration_window.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace manudesk;
using namespace ui_driver;
using test_db::article_value;
using test_db::exec;

namespace {

const QString kOther = QStringLiteral("merge_other_client");
const QString kEditor = QStringLiteral("record editor");
const QString kModify = QStringLiteral("修改");

// One of the two editors, behind the same few steps.
class Editor {
public:
    virtual ~Editor() = default;
    virtual QWidget *window() = 0;
    virtual QString number() const = 0;
    // Unlocks for the next edit (the editors lock after a save).
    virtual void modify() = 0;
    // Presses 保存; true when the window saved (it locks again).
    virtual bool save() = 0;
    bool type(const QString &box, const QString &text) { return set_text(window(), box, text); }
    QString shown(const QString &box) { return text_of(window(), box); }
};

class RecordEditor : public Editor {
public:
    explicit RecordEditor(const QString &number) : w_(nullptr, number) {}
    QWidget *window() override { return &w_; }
    QString number() const override { return w_.article_number(); }
    bool ready() const { return w_.ready(); }
    void modify() override { w_.press_modify(); }
    bool save() override
    {
        w_.press_save();
        return w_.is_locked();
    }

private:
    ArticleEditorWindow w_;
};

// 新稿登记 after its first save: 修改 corrects the row it stored.
class RegistrationModify : public Editor {
public:
    QWidget *window() override { return &w_; }
    QString number() const override { return text_of(const_cast<ArticleRegistrationWindow *>(&w_), box_number); }
    bool register_new()
    {
        const QList<QPair<QString, QString>> entries = {{QStringLiteral("编辑框_作者"), QStringLiteral("孙六")},
                                                        {QStringLiteral("编辑框_文章标题"), QStringLiteral("一篇新稿")},
                                                        {QStringLiteral("编辑框_版费计价数量"), QStringLiteral("3")},
                                                        {QStringLiteral("编辑框_版费单价"), QStringLiteral("200")},
                                                        {QStringLiteral("编辑框_其他应收费"), QStringLiteral("100")}};
        for (const auto &[box, text] : entries) {
            // A box the user may not see is not typed into.
            if (!w_.findChild<QLineEdit *>(box)->isReadOnly() && !set_text(w_, box, text))
                return false;
        }
        return save();
    }
    void modify() override { click(w_, QStringLiteral("按钮_修改")); }
    bool save() override
    {
        click(w_, QStringLiteral("按钮_保存"));
        return w_.saved();
    }

private:
    inline static const QString box_number = QStringLiteral("编辑框_文章编号");
    ArticleRegistrationWindow w_;
};

QString last_message()
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

// The receivable total worked out from the parts as stored.
double receivable_from_parts(const QString &number)
{
    auto v = [&number](const char *column) { return article_value(number, QString::fromUtf8(column)).toDouble(); };
    return v("版费合计") + v("代写费合计") + v("其他应收费") - v("优惠金额");
}

} // namespace

class TestEditorMerge : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString path_;

    // The other client's change: through the second connection, or a
    // second process on the same file.
    bool elsewhere(bool process, const QString &sql, const QStringList &params = {})
    {
        if (process)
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

    // An editor of a fresh manuscript, saved once by 新稿登记 or inserted
    // for the record editor.
    std::unique_ptr<Editor> open_editor(const QString &kind)
    {
        if (kind == kModify) {
            auto r = std::make_unique<RegistrationModify>();
            if (!r->register_new())
                return nullptr;
            r->modify();
            return r;
        }
        const QString number = QStringLiteral("WG2026120001");
        if (!exec(QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[文档名称],[合作类型],"
                                 "[处理情况],[财务收入状态],[财务支出状态],[版费计价数量],[版费单价],[版费合计],"
                                 "[其他应收费],[应收款合计],[发表刊物]) "
                                 "VALUES (?,'孙六','一篇新稿',?,'代写代发','新稿件','待收款','待交款',3,200,600,100,"
                                 "700,'')"),
                  {number, number + QStringLiteral("-孙六-一篇新稿")}))
            return nullptr;
        auto e = std::make_unique<RecordEditor>(number);
        if (!e->ready())
            return nullptr;
        e->modify();
        return e;
    }

private slots:
    void initTestCase()
    {
        path_ = open_beside_other_client(dir_, QStringLiteral("merge.db"), kOther);
        QVERIFY(!path_.isEmpty());
        Dialogs::set_test_mode(true);
        register_all_windows();
    }

    void init()
    {
        test_db::sign_in_admin();
        QVERIFY(test_db::clear({QStringLiteral("文章信息表"), QStringLiteral("代写任务明细表")}));
        Dialogs::clear_shown();
    }

    void cleanupTestCase()
    {
        app_state().reset();
        SharedDatabase::close();
    }

    void merges_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("process");
        for (const QString &editor : {kEditor, kModify}) {
            QTest::addRow("%s, second connection", qPrintable(editor)) << editor << false;
            QTest::addRow("%s, second process", qPrintable(editor)) << editor << true;
        }
    }

    // Different columns changed by both: both kept, and the untouched box
    // shows the other's value after the save.
    void merges()
    {
        QFETCH(QString, editor);
        QFETCH(bool, process);
        const std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("我的备注")));
        QVERIFY(elsewhere(process, QStringLiteral("UPDATE [文章信息表] SET [作者单位] = ? WHERE [文章编号] = ?"),
                          {QStringLiteral("他的单位"), n}));
        QVERIFY2(e->save(), qPrintable(last_message()));
        QCOMPARE(article_value(n, QStringLiteral("文章备注")).toString(), QStringLiteral("我的备注"));
        QCOMPARE(article_value(n, QStringLiteral("作者单位")).toString(), QStringLiteral("他的单位"));
        QCOMPARE(e->shown(QStringLiteral("编辑框_作者单位")), QStringLiteral("他的单位"));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
    }

    void conflicts_data() { merges_data(); }

    // The same column changed by both: refused naming the stored value, no
    // claim of another user; 载入最新数据 keeps the typing, shows the rest as
    // stored, and the next save keeps the user's value.
    void conflicts()
    {
        QFETCH(QString, editor);
        QFETCH(bool, process);
        const std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("我改")));
        QVERIFY(elsewhere(process,
                          QStringLiteral("UPDATE [文章信息表] SET [文章备注] = ?, [作者单位] = ? WHERE [文章编号] = ?"),
                          {QStringLiteral("他改"), QStringLiteral("他的单位"), n}));
        Dialogs::queue_answer(true); // 载入最新数据
        QVERIFY(!e->save());
        QVERIFY2(last_message().contains(QStringLiteral("【文章备注】现为：他改")), qPrintable(last_message()));
        QVERIFY(last_message().contains(edit_texts::kLoadLatestQuestion));
        QVERIFY(!last_message().contains(QStringLiteral("其他用户修改")));
        QCOMPARE(article_value(n, QStringLiteral("文章备注")).toString(), QStringLiteral("他改"));
        QCOMPARE(e->shown(QStringLiteral("编辑框_文章备注")), QStringLiteral("我改"));
        QCOMPARE(e->shown(QStringLiteral("编辑框_作者单位")), QStringLiteral("他的单位"));
        Dialogs::clear_shown();
        QVERIFY2(e->save(), qPrintable(last_message()));
        QCOMPARE(article_value(n, QStringLiteral("文章备注")).toString(), QStringLiteral("我改"));
        QCOMPARE(article_value(n, QStringLiteral("作者单位")).toString(), QStringLiteral("他的单位"));
    }

    void saves_again_data() { merges_data(); }

    // Own save, a change elsewhere, another save: only a real conflict refuses.
    void saves_again()
    {
        QFETCH(QString, editor);
        QFETCH(bool, process);
        const std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("一")));
        QVERIFY(e->save());
        QVERIFY(elsewhere(process, QStringLiteral("UPDATE [文章信息表] SET [作者单位] = ? WHERE [文章编号] = ?"),
                          {QStringLiteral("他的单位"), n}));
        e->modify();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("二")));
        QVERIFY2(e->save(), qPrintable(last_message()));
        QCOMPARE(article_value(n, QStringLiteral("作者单位")).toString(), QStringLiteral("他的单位"));
        QVERIFY(messages().isEmpty());
        // The user's own earlier save is no conflict; a change elsewhere of his column is.
        QVERIFY(elsewhere(process, QStringLiteral("UPDATE [文章信息表] SET [文章备注] = ? WHERE [文章编号] = ?"),
                          {QStringLiteral("他改"), n}));
        e->modify();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("三")));
        Dialogs::queue_answer(false);
        QVERIFY(!e->save());
        QVERIFY(last_message().contains(QStringLiteral("【文章备注】现为：他改")));
        QCOMPARE(article_value(n, QStringLiteral("文章备注")).toString(), QStringLiteral("他改"));
    }

    void after_next_stage_data() { merges_data(); }

    // The ordinary move on to 待写稿件 and the same user's change of 文章备注
    // in the record editor: 修改 (and the editor) still save.
    void after_next_stage()
    {
        QFETCH(QString, editor);
        QFETCH(bool, process);
        const std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        if (process) {
            QVERIFY(other_process(path_, {QStringLiteral("move"), n, QStringLiteral("待写稿件")}));
        } else {
            const StageMove moved = move_to_next_stage(QSqlDatabase::database(kOther), {n}, QStringLiteral("待写稿件"));
            QVERIFY2(moved.ok, qPrintable(moved.message));
        }
        if (editor == kModify) {
            RecordEditor other(n);
            QVERIFY(other.ready());
            other.modify();
            QVERIFY(other.type(QStringLiteral("编辑框_文章备注"), QStringLiteral("编辑器里的备注")));
            QVERIFY2(other.save(), qPrintable(last_message()));
        }
        QVERIFY(e->type(QStringLiteral("编辑框_文章标题"), QStringLiteral("改过的标题")));
        QVERIFY2(e->save(), qPrintable(messages().join(QLatin1Char('|'))));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
        QCOMPARE(article_value(n, QStringLiteral("文章标题")).toString(), QStringLiteral("改过的标题"));
        QCOMPARE(article_value(n, QStringLiteral("处理情况")).toString(), QStringLiteral("待写稿件"));
        if (editor == kModify)
            QCOMPARE(article_value(n, QStringLiteral("文章备注")).toString(), QStringLiteral("编辑器里的备注"));
    }

    void gone_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("process");
        QTest::addColumn<bool>("reused");
        for (const QString &editor : {kEditor, kModify}) {
            QTest::addRow("%s, deleted", qPrintable(editor)) << editor << false << false;
            QTest::addRow("%s, number reused", qPrintable(editor)) << editor << false << true;
            QTest::addRow("%s, number reused by another process", qPrintable(editor)) << editor << true << true;
        }
    }

    // The manuscript deleted, or its number given to another: refused,
    // nothing written into the other manuscript.
    void gone()
    {
        QFETCH(QString, editor);
        QFETCH(bool, process);
        QFETCH(bool, reused);
        const std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        QVERIFY(e->type(QStringLiteral("编辑框_文章备注"), QStringLiteral("旧稿的备注")));
        QVERIFY(e->type(QStringLiteral("编辑框_其他应收费"), QStringLiteral("150")));
        QVERIFY(elsewhere(process, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {n}));
        if (reused)
            QVERIFY(elsewhere(process,
                              QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[应收款合计],[处理情况]) "
                                             "VALUES (?,?,?,?)"),
                              {n, QStringLiteral("赵六"), QStringLiteral("300"), QStringLiteral("待审稿件")}));
        // The refusal offers a way on: 修改 keeps the typing as a new
        // registration, the record editor goes back to the list.
        Dialogs::queue_answer(true);
        e->window()->show();
        QVERIFY(!e->save());
        const QString gone = editor == kModify ? registration_texts::kArticleGone : stored_texts::kArticleGone;
        QVERIFY2(messages().join(QLatin1Char('\n')).contains(gone), qPrintable(messages().join(QLatin1Char('|'))));
        if (editor == kModify) {
            QCOMPARE(last_message(), gone_texts::kKeptAsNew);
            QCOMPARE(e->shown(QStringLiteral("编辑框_文章备注")), QStringLiteral("旧稿的备注"));
        } else {
            QVERIFY(!e->window()->isVisible());
        }
        QCOMPARE(test_db::count(QStringLiteral("文章信息表"), QStringLiteral("[文章备注] = ?"),
                                {QStringLiteral("旧稿的备注")}),
                 0);
        if (reused) {
            QCOMPARE(article_value(n, QStringLiteral("作者姓名")).toString(), QStringLiteral("赵六"));
            QCOMPARE(article_value(n, QStringLiteral("应收款合计")).toDouble(), 300.0);
        }
    }

    void masked_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<double>("secret");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        for (const QString &editor : {kEditor, kModify}) {
            QTest::addRow("%s, hides 版费合计, sets 其他应收费", qPrintable(editor))
                << editor << "版费合计" << 654.5 << "编辑框_其他应收费"
                << "50";
            QTest::addRow("%s, hides 应收款合计, sets 其他应收费", qPrintable(editor))
                << editor << "应收款合计" << 777.75 << "编辑框_其他应收费"
                << "150";
            QTest::addRow("%s, hides 其他应收费, sets 版费单价", qPrintable(editor))
                << editor << "其他应收费" << 87.25 << "编辑框_版费单价"
                << "300";
        }
    }

    // A user who hides a part or a total changes another figure: the stored
    // totals are the formula over the stored parts, the hidden figure keeps
    // its stored value, and the window never shows it.
    void masked()
    {
        QFETCH(QString, editor);
        QFETCH(QString, hidden);
        QFETCH(double, secret);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        test_db::sign_in_as(QStringLiteral("YG0001"), QStringLiteral("李四"),
                            {QStringLiteral("查看出手价"), test_db::kSeesAll},
                            QLatin1Char('[') + hidden + QLatin1Char(']'));
        std::unique_ptr<Editor> e = open_editor(editor);
        QVERIFY(e);
        const QString n = e->number();
        // Another window stored the hidden figure; the record editor opens on it.
        QVERIFY(exec(QStringLiteral("UPDATE [文章信息表] SET [%1] = ? WHERE [文章编号] = ?").arg(hidden), {secret, n}));
        if (editor == kEditor) {
            e = std::make_unique<RecordEditor>(n);
            e->modify();
        }
        const QString masked_box = QStringLiteral("编辑框_") + hidden;
        // The record editor masks the stored figure; 新稿登记's 修改 corrects
        // the user's own row: its box holds what he entered, never the
        // figure stored elsewhere, nor the mask as text.
        auto shows_no_figure = [&] {
            const QString shown = e->shown(masked_box);
            if (editor == kEditor)
                return shown == kMaskedText;
            return shown != kMaskedText && shown != money_text(secret);
        };
        QVERIFY2(shows_no_figure(), qPrintable(e->shown(masked_box)));
        QVERIFY(e->type(box, typed));
        QVERIFY2(shows_no_figure(), qPrintable(e->shown(masked_box)));
        QVERIFY2(e->save(), qPrintable(messages().join(QLatin1Char('|'))));
        QVERIFY2(shows_no_figure(), qPrintable(e->shown(masked_box)));
        if (editor == kModify && hidden != QStringLiteral("应收款合计")) {
            // Stored by another window, not his: empty over it, the mask as placeholder.
            auto *b = e->window()->findChild<QLineEdit *>(masked_box);
            QCOMPARE(b->text(), QString());
            QCOMPARE(b->placeholderText(), kMaskedText);
        }
        if (hidden != QStringLiteral("应收款合计"))
            QCOMPARE(article_value(n, hidden).toDouble(), secret);
        if (box == QStringLiteral("编辑框_版费单价"))
            QCOMPARE(article_value(n, QStringLiteral("版费合计")).toDouble(),
                     article_value(n, QStringLiteral("版费计价数量")).toDouble() * 300.0);
        QCOMPARE(article_value(n, QStringLiteral("应收款合计")).toDouble(), receivable_from_parts(n));
        if (editor == kModify && hidden == QStringLiteral("应收款合计")) {
            // Worked out from the figures he entered himself, the total is his
            // to see in his own form; the figure stored elsewhere is gone.
            QCOMPARE(e->shown(masked_box), money_text(receivable_from_parts(n)));
            QVERIFY(!shown_texts(e->window()).contains(money_text(secret)));
            return;
        }
        // No box or label holds the hidden figure (a visible total may contain it as a part).
        const QString figure = money_text(article_value(n, hidden).toDouble());
        QVERIFY2(!shown_texts(e->window()).contains(figure), qPrintable(figure));
    }
};

QTEST_MAIN(TestEditorMerge)
#include "test_editor_merge.moc"
