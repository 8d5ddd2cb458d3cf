// Linked like the program (every subsystem library): the save of every single
// and batch dialog of the ghost-writing, review, publication and mailing
// stages and of registration, driven through the real dialogs on a small
// database, with the rows they write checked. Each stage dialog is driven
// three ways: a save that moves the manuscripts, an input it refuses (nothing
// written) and a write the database turns down (nothing written either).

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/stage_dialog.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/schema.h"
#include "engine/stage_moves.h"
#include "engine/stored_state.h"
#include "manuscripts/new_articles.h"
#include "manuscripts/new_articles_window.h"
#include "manuscripts/overview.h"
#include "manuscripts/registration_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication.h"
#include "stages/publication_dialogs.h"
#include "stages/review_dialogs.h"
#include "stages/task_editor_window.h"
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

// A manuscript in `status`; one concluded has passed its review unless `result` says otherwise.
bool add_article(const QString &number, const QString &status, const QString &cooperation = QStringLiteral("代发"),
                 const QString &result = {}, const QSqlDatabase &on = SharedDatabase::db())
{
    const QString review = !result.isEmpty()                    ? result
                         : status == QStringLiteral("审结稿件") ? QStringLiteral("审稿通过")
                                                                : QString();
    return test_db::exec(
        on,
        QStringLiteral(
            "INSERT INTO [文章信息表] ([文章编号], [作者姓名], [文章标题], [收稿人], [合作类型], [处理情况], "
            "[财务收入状态], [财务支出状态], [应收款合计], [应交版面费], [发表刊物], [收刊人], [寄刊地址], "
            "[联系电话], [登记时间], [审稿结果]) VALUES (?, '张三', ?, 'admin-admin', ?, ?, '待收款', '待交款', "
            "1000, 300, '测试期刊', '张三', '北京海淀', '13800000000', '2024-03-05 00:00:00', ?)"),
        {number, QStringLiteral("标题") + number, cooperation, status, review});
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
        const QString fresh = QStringLiteral("待写稿件");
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
    QStringList values;
    if (!q.exec() || !q.next())
        values << QStringLiteral("<missing>");
    else
        for (int i = 0; i < q.record().count(); ++i)
            values << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
    // The rows a move adds under the number: mailings and writer tasks.
    for (const QString &table : {QStringLiteral("寄刊登记表"), QStringLiteral("代写任务明细表")}) {
        QSqlQuery m(SharedDatabase::db());
        m.prepare(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [文章编号] = ?").arg(table));
        m.addBindValue(number);
        if (m.exec() && m.next())
            values << table + QLatin1Char('=') + m.value(0).toString();
    }
    return values.join(QLatin1Char('|'));
}

// --- the table of moves, driven from every status ------------------------------------------

// A manuscript as a list tab shows it: its status and, where a tab shows only
// some of a status, the cooperation or review result that tells them apart.
struct Seed {
    QString name;
    QString status;
    QString cooperation;
    QString result;
};

const QList<Seed> &seeds()
{
    static const QList<Seed> list = [] {
        QList<Seed> out;
        for (const QString &status : values::article_status) {
            if (status == QStringLiteral("写就稿件")) {
                out << Seed{status + QStringLiteral("/代写"), status, QStringLiteral("代写"), {}}
                    << Seed{status + QStringLiteral("/代写代发"), status, QStringLiteral("代写代发"), {}};
            } else if (status == QStringLiteral("审结稿件")) {
                out << Seed{status + QStringLiteral("/审稿通过"), status, QStringLiteral("代写代发"),
                            QStringLiteral("审稿通过")}
                    << Seed{status + QStringLiteral("/审稿不过"), status, QStringLiteral("代写代发"),
                            QStringLiteral("审稿不过")};
            } else {
                out << Seed{status, status, QStringLiteral("代写代发"), {}};
            }
        }
        return out;
    }();
    return list;
}

const Seed &seed(const QString &name)
{
    for (const Seed &s : seeds())
        if (s.name == name)
            return s;
    return seeds().first();
}

// One command that moves manuscripts, as a user drives it.
struct MoveCase {
    MoveKind kind;
    QString target;          // the status a save leaves
    QStringList starts;      // the seeds it is offered on (empty: every one)
    bool batch = false;      // works on two manuscripts
    bool second = true;      // a second save of the same window
    bool skips_gone = false; // a manuscript deleted meanwhile is left out without a word
    std::function<std::unique_ptr<QWidget>(const QStringList &)> open;
    std::function<void(QWidget *)> press; // one save
};

template <typename D>
std::unique_ptr<QWidget> stage(D *d, const std::function<bool(QWidget *)> &fill = {})
{
    std::unique_ptr<QWidget> w(d);
    if (!d->ready() || (fill && !fill(d)))
        return nullptr;
    return w;
}

void press_save(QWidget *w)
{
    click(w, QStringLiteral("按钮_保存"));
}

// What a list command's grid showed when it was opened.
ArticlesSeen list_seen;

// A list command, not a window: the numbers travel with a bare widget.
std::unique_ptr<QWidget> numbers_holder(const QStringList &numbers)
{
    auto w = std::make_unique<QWidget>();
    list_seen = read_articles_seen(SharedDatabase::db(), numbers);
    w->setProperty("numbers", numbers);
    w->setProperty(
        "seen", QVariant::fromValue(read_articles_seen(SharedDatabase::db(), numbers).statuses.value(numbers.first())));
    return w;
}

// The finish marking's manuscripts, settled on both sides first.
std::unique_ptr<QWidget> settled_holder(const QStringList &numbers)
{
    for (const QString &k : numbers)
        if (!test_db::exec(QStringLiteral("UPDATE [文章信息表] SET [财务收入状态] = '已清账', [财务支出状态] = "
                                          "'已清账' WHERE [文章编号] = ?"),
                           {k}))
            return nullptr;
    return numbers_holder(numbers);
}

QStringList held(QWidget *w)
{
    return w->property("numbers").toStringList();
}

const QList<QPair<QString, MoveCase>> &move_cases()
{
    static const QList<QPair<QString, MoveCase>> cases = [] {
        const QString to_write = QStringLiteral("待写稿件"), writing = QStringLiteral("在写稿件");
        const QString written_ghost = QStringLiteral("写就稿件/代写"),
                      written_both = QStringLiteral("写就稿件/代写代发");
        const QString to_review = QStringLiteral("待审稿件"), in_review = QStringLiteral("在审稿件");
        const QString passed = QStringLiteral("审结稿件/审稿通过"), failed = QStringLiteral("审结稿件/审稿不过");
        const QString to_publish = QStringLiteral("待出刊稿件"), to_mail = QStringLiteral("待寄刊稿件");
        const QString mailed = QStringLiteral("已寄刊稿件");
        const auto writer = [](QWidget *d) {
            return set_text(d, QStringLiteral("编辑框_代写稿人"), QStringLiteral("XS0001|李四"))
                && set_text(d, QStringLiteral("编辑框_任务金额"), QStringLiteral("100"));
        };
        const auto mark_written = [](QWidget *d) {
            auto *mark = child<QCheckBox>(d, QStringLiteral("选择框1"));
            if (mark)
                mark->setChecked(true);
            return mark != nullptr;
        };
        QList<QPair<QString, MoveCase>> c;
        c << qMakePair(QStringLiteral("新稿件到下一流程"),
                       MoveCase{MoveKind::NextStage,
                                to_write,
                                {QStringLiteral("新稿件")},
                                false,
                                true,
                                true,
                                [](const QStringList &n) -> std::unique_ptr<QWidget> {
                                    return std::make_unique<NextStageDialog>(n.first(), QString());
                                },
                                [](QWidget *w) { click(w, QStringLiteral("按钮1")); }});
        c << qMakePair(QStringLiteral("标注为 待写稿件"),
                       MoveCase{MoveKind::NextStage,
                                to_write,
                                {QStringLiteral("新稿件")},
                                true,
                                false,
                                true,
                                numbers_holder,
                                [](QWidget *w) {
                                    const QStringList n = held(w);
                                    const StageMove r = move_to_next_stage(SharedDatabase::db(), n,
                                                                           QStringLiteral("待写稿件"), list_seen);
                                    if (!r.ok)
                                        Dialogs::warning(nullptr, r.message);
                                }});
        c << qMakePair(QStringLiteral("文章代写安排"),
                       MoveCase{MoveKind::Arrange,
                                writing,
                                {to_write, writing, written_ghost},
                                false,
                                true,
                                false,
                                [writer](const QStringList &n) { return stage(new ArrangeDialog(n.first()), writer); },
                                press_save});
        c << qMakePair(QStringLiteral("批量代写安排"),
                       MoveCase{MoveKind::Arrange,
                                writing,
                                {to_write, writing, written_ghost},
                                true,
                                true,
                                false,
                                [writer](const QStringList &n) { return stage(new BatchArrangeDialog(n), writer); },
                                press_save});
        c << qMakePair(QStringLiteral("文章代写完成登记"),
                       MoveCase{MoveKind::Complete,
                                QStringLiteral("写就稿件"),
                                {to_write, writing, written_ghost, written_both},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new CompleteDialog(n.first())); },
                                press_save});
        c << qMakePair(
            QStringLiteral("批量代写完成登记"),
            MoveCase{MoveKind::Complete,
                     QStringLiteral("写就稿件"),
                     {to_write, writing, written_ghost, written_both},
                     true,
                     true,
                     true,
                     [mark_written](const QStringList &n) { return stage(new BatchCompleteDialog(n), mark_written); },
                     press_save});
        c << qMakePair(QStringLiteral("添加任务"),
                       MoveCase{MoveKind::AddTask,
                                writing,
                                {to_write, writing},
                                false,
                                false,
                                false,
                                [](const QStringList &n) -> std::unique_ptr<QWidget> {
                                    auto e = std::make_unique<TaskEditor>(QStringLiteral("XS0001"),
                                                                          QStringLiteral("李四"), QString());
                                    if (!e->ready())
                                        return nullptr;
                                    e->set_article(n.first(), QStringLiteral("标题"));
                                    set_text(e.get(), QStringLiteral("编辑框_任务金额"), QStringLiteral("80"));
                                    return e;
                                },
                                press_save});
        c << qMakePair(QStringLiteral("送审登记"),
                       MoveCase{MoveKind::Submit,
                                in_review,
                                {to_review, written_both, in_review, failed},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new SubmissionDialog(n), fill_reviewer); },
                                press_save});
        c << qMakePair(QStringLiteral("批量送审"),
                       MoveCase{MoveKind::Submit,
                                in_review,
                                {to_review, written_both, in_review, failed},
                                true,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new BatchSubmissionDialog(n), fill_reviewer); },
                                press_save});
        c << qMakePair(QStringLiteral("审结登记"),
                       MoveCase{MoveKind::Conclude,
                                QStringLiteral("审结稿件"),
                                {in_review},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new ConclusionDialog(n), fill_result); },
                                press_save});
        c << qMakePair(QStringLiteral("批量审结登记"),
                       MoveCase{MoveKind::Conclude,
                                QStringLiteral("审结稿件"),
                                {in_review},
                                true,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new BatchConclusionDialog(n), fill_result); },
                                press_save});
        c << qMakePair(QStringLiteral("刊期排版登记"),
                       MoveCase{MoveKind::Schedule,
                                to_publish,
                                {passed},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new ScheduleDialog(n), fill_issue); },
                                press_save});
        c << qMakePair(QStringLiteral("批量刊期排版登记"),
                       MoveCase{MoveKind::Schedule,
                                to_publish,
                                {passed},
                                true,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new BatchScheduleDialog(n), fill_issue); },
                                press_save});
        c << qMakePair(QStringLiteral("出刊登记"),
                       MoveCase{MoveKind::Publish,
                                to_mail,
                                {to_publish},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new PublicationDialog(n)); },
                                press_save});
        c << qMakePair(QStringLiteral("批量出刊登记"),
                       MoveCase{MoveKind::Publish,
                                to_mail,
                                {to_publish},
                                true,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new BatchPublicationDialog(n)); },
                                press_save});
        c << qMakePair(QStringLiteral("寄刊登记 新增"),
                       MoveCase{MoveKind::Mail,
                                mailed,
                                {to_publish, to_mail, mailed},
                                false,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new MailingDialog(n.first())); },
                                [](QWidget *w) {
                                    click(w, QStringLiteral("按钮_新增"));
                                    click(w, QStringLiteral("按钮_保存"));
                                }});
        c << qMakePair(
            QStringLiteral("寄刊登记 修改"),
            MoveCase{MoveKind::Mail,
                     mailed,
                     {to_publish, to_mail, mailed},
                     false,
                     true,
                     false,
                     [](const QStringList &n) -> std::unique_ptr<QWidget> {
                         // The manuscript's earlier mailing is the one corrected.
                         if (!test_db::exec(QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号], [文章编号], "
                                                           "[收件人], [收件地址], [收件电话], [寄刊数量], [寄刊时间]) "
                                                           "VALUES (?, ?, '张三', '北京', '139', 1, "
                                                           "'2024-05-06 00:00:00')"),
                                            {n.first() + QStringLiteral("YD01"), n.first()}))
                             return nullptr;
                         return stage(new MailingDialog(n.first()));
                     },
                     [](QWidget *w) {
                         click(w, QStringLiteral("按钮_修改"));
                         set_text(w, QStringLiteral("编辑框_备注"), QStringLiteral("补寄"));
                         click(w, QStringLiteral("按钮_保存"));
                     }});
        c << qMakePair(QStringLiteral("批量寄刊"),
                       MoveCase{MoveKind::Mail,
                                mailed,
                                {to_publish, to_mail, mailed},
                                true,
                                true,
                                false,
                                [](const QStringList &n) { return stage(new BatchMailingDialog(n), fill_receiver); },
                                press_save});
        c << qMakePair(QStringLiteral("文稿完结标注"),
                       MoveCase{MoveKind::Finish,
                                QStringLiteral("已完结稿件"),
                                {mailed, written_ghost},
                                true,
                                false,
                                true,
                                settled_holder,
                                [](QWidget *w) {
                                    // The list's tab is the status the manuscripts showed in.
                                    const FinishResult r = mark_articles_finished(SharedDatabase::db(), held(w),
                                                                                  w->property("seen").toString());
                                    if (!r.ok)
                                        Dialogs::warning(nullptr, r.message);
                                }});
        // The overview's marking: any ticked manuscript settled on both sides, whatever its tab.
        c << qMakePair(QStringLiteral("文稿完结标注 文稿总览"),
                       MoveCase{MoveKind::FinishAny,
                                QStringLiteral("已完结稿件"),
                                {},
                                true,
                                false,
                                true,
                                settled_holder,
                                [](QWidget *w) {
                                    const OverviewResult r =
                                        mark_finished_articles(SharedDatabase::db(), held(w), list_seen);
                                    if (!r.ok)
                                        Dialogs::warning(nullptr, r.message);
                                }});
        c << qMakePair(QStringLiteral("改变稿件状态"),
                       MoveCase{MoveKind::ChangeStatus,
                                kInitialOfferedStatus,
                                {},
                                false,
                                true,
                                false,
                                [](const QStringList &n) -> std::unique_ptr<QWidget> {
                                    return std::make_unique<StatusChangeWindow>(nullptr, n.first(), QString());
                                },
                                [](QWidget *w) { click(w, QStringLiteral("按钮1")); }});
        return c;
    }();
    return cases;
}

const MoveCase &move_case(const QString &name)
{
    for (const auto &c : move_cases())
        if (c.first == name)
            return c.second;
    return move_cases().first().second;
}

int next_number = 1000;

// Fresh manuscripts for one case, as the seed shows them.
QStringList seed_articles(const MoveCase &c, const Seed &s, const QSqlDatabase &on = SharedDatabase::db())
{
    QStringList numbers{n(next_number++)};
    if (c.batch)
        numbers << n(next_number++);
    for (const QString &k : numbers)
        if (!add_article(k, s.status, s.cooperation, s.result, on))
            return {};
    return numbers;
}

// The messages shown since `from`, joined, with what a result box of the window says.
QString messages_since(int from, QWidget *w = nullptr)
{
    QStringList out = messages().mid(from);
    if (auto *result = w ? w->findChild<QPlainTextEdit *>(QStringLiteral("编辑框_结果")) : nullptr)
        out << result->toPlainText();
    return out.join(QLatin1Char('|'));
}

bool says_refused(const QString &shown)
{
    return shown.contains(stored_texts::kStatusChanged) || shown.contains(stored_texts::kArticleGone)
        || shown.contains(QStringLiteral("不能进行")) || shown.contains(QStringLiteral("失败"));
}

// What another client does to the manuscripts while the window is open.
enum class Elsewhere { Moved, Deleted, Replaced };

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
        // Another client on the same file.
        ConnectionParams p;
        p.sqlite_path = dir_.filePath(QStringLiteral("saves.db"));
        QString error;
        QVERIFY2(open_connection(QStringLiteral("other_client"), p, &error), qPrintable(error));
        QVERIFY(test_db::exec(QStringLiteral("INSERT INTO [合作期刊信息表] ([期刊编号], [期刊名称], [期刊级别]) VALUES "
                                             "('QK0001', '测试期刊', '省级')")));
        QVERIFY(test_db::exec(
            QStringLiteral("INSERT INTO [写手信息表] ([写手编号], [写手姓名]) VALUES ('XS0001', '李四')")));
    }

    void init() { Dialogs::clear_shown(); }

    void ghost_writing_saves()
    {
        QVERIFY(add_article(n(1), QStringLiteral("待写稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(2), QStringLiteral("待写稿件"), QStringLiteral("代写代发")));
        QVERIFY(add_article(n(3), QStringLiteral("待写稿件"), QStringLiteral("代写代发")));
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

    void every_move_from_every_status_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("from");
        for (const auto &c : move_cases())
            for (const Seed &s : seeds())
                QTest::newRow(qPrintable(c.first + QStringLiteral(" from ") + s.name)) << c.first << s.name;
    }

    // Every move through its window, single and batch, from every status as
    // a tab shows it: where the command is offered it saves (and saves again
    // from where its own save left the manuscripts); elsewhere it refuses
    // saying why, and nothing is written.
    void every_move_from_every_status()
    {
        QFETCH(QString, move);
        QFETCH(QString, from);
        const MoveCase &c = move_case(move);
        const Seed &s = seed(from);
        const bool allowed = c.starts.isEmpty() || c.starts.contains(from);
        const QStringList numbers = seed_articles(c, s);
        QVERIFY(!numbers.isEmpty());
        std::unique_ptr<QWidget> w = c.open(numbers);
        QVERIFY(w);
        QStringList before;
        for (const QString &k : numbers)
            before << stored_state(k);
        const int shown = int(messages().size());
        c.press(w.get());
        const QString said = messages_since(shown, w.get());
        if (!allowed) {
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(stored_state(numbers.at(i)), before.at(i));
            // A list command skips what its tab does not show without a word.
            // The reason: the status (as the tab tells it) the move does not start from.
            if (c.kind != MoveKind::Finish)
                QVERIFY2(said.contains(QStringLiteral("当前稿件为【") + s.status)
                             && said.contains(QStringLiteral("不能进行【") + move_rule(c.kind).name),
                         qPrintable(said));
            return;
        }
        QVERIFY2(!says_refused(said), qPrintable(said));
        for (const QString &k : numbers)
            QCOMPARE(column(k, QStringLiteral("处理情况")).toString(), c.target);
        if (!c.second)
            return;
        const int again = int(messages().size());
        c.press(w.get());
        QVERIFY2(!says_refused(messages_since(again, w.get())), qPrintable(messages_since(again, w.get())));
        for (const QString &k : numbers)
            QCOMPARE(column(k, QStringLiteral("处理情况")).toString(), c.target);
    }

    void moves_after_another_client_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("elsewhere");
        for (const auto &c : move_cases()) {
            QTest::newRow(qPrintable(c.first + QStringLiteral(" moved"))) << c.first << int(Elsewhere::Moved);
            QTest::newRow(qPrintable(c.first + QStringLiteral(" deleted"))) << c.first << int(Elsewhere::Deleted);
            QTest::newRow(qPrintable(c.first + QStringLiteral(" re-registered")))
                << c.first << int(Elsewhere::Replaced);
        }
    }

    // The same windows opened, then a second connection moves, deletes, or
    // deletes and registers anew the manuscripts: the save writes nothing,
    // and says why (a deleted one is left out where the command does so
    // silently).
    void moves_after_another_client()
    {
        QFETCH(QString, move);
        QFETCH(int, elsewhere);
        const MoveCase &c = move_case(move);
        const Seed &s = seed(c.starts.isEmpty() ? QStringLiteral("待寄刊稿件") : c.starts.first());
        const QStringList numbers = seed_articles(c, s);
        QVERIFY(!numbers.isEmpty());
        std::unique_ptr<QWidget> w = c.open(numbers);
        QVERIFY(w);
        const QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other_client"));
        for (const QString &k : numbers) {
            if (Elsewhere(elsewhere) == Elsewhere::Moved) {
                QVERIFY(test_db::exec(
                    other, QStringLiteral("UPDATE [文章信息表] SET [处理情况] = '已撤退稿件' WHERE [文章编号] = ?"),
                    {k}));
            } else {
                QVERIFY(test_db::exec(other, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {k}));
                if (Elsewhere(elsewhere) == Elsewhere::Replaced)
                    QVERIFY(add_article(k, s.status, s.cooperation, s.result, other));
            }
        }
        QStringList before;
        for (const QString &k : numbers)
            before << stored_state(k);
        const int shown = int(messages().size());
        c.press(w.get());
        const QString said = messages_since(shown, w.get());
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(stored_state(numbers.at(i)), before.at(i));
        if (c.kind == MoveKind::Finish || (c.skips_gone && Elsewhere(elsewhere) != Elsewhere::Moved))
            return;
        const QString reason =
            Elsewhere(elsewhere) == Elsewhere::Moved ? stored_texts::kStatusChanged : stored_texts::kArticleGone;
        QVERIFY2(said.contains(reason), qPrintable(said));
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
