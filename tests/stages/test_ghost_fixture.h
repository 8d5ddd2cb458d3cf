/*
 * Opens and empties the shared test database and fills it with manuscripts, writers and fee
 * categories for the stage tests. A test program calls open_database once and clear_tables before
 * each test, then adds the rows it needs; the inserts return false on failure, so callers wrap
 * them in QVERIFY. The readers tasks_of and task_value look at the stored rows directly, so that a
 * test does not depend on the code it is testing to see the result.
 */
#pragma once
// A small ghost-writing database for the stage tests, on the shared test
// database.

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "tests/common/test_db.h"
#include "tests/common/ui_driver.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace ghost_fixture {

using test_db::article_value;
using test_db::db;
using test_db::sign_in_admin;
using ui_driver::child;

// Test mode is switched on first, so that windows opened later take their answers from the queue
// instead of waiting for a user.
inline bool open_database(QTemporaryDir &dir)
{
    manudesk::Dialogs::set_test_mode(true);
    return test_db::open(dir, QStringLiteral("ghost.db"));
}

// A table that a test writes to has to be listed here, or its rows carry over into the next test.
// The writers go as well, so tests that need them add them again afterwards.
inline bool clear_tables()
{
    return test_db::clear({QStringLiteral("文章信息表"), QStringLiteral("代写任务明细表"), QStringLiteral("写手信息表"),
                           QStringLiteral("代写计费类别表"), QStringLiteral("文稿财务明细表"),
                           QStringLiteral("财务总账收支表")});
}

// The defaults describe a ghost-written manuscript that waits for a writer and owes nothing either
// way. A test sets the number, which has no default, and whatever its case is about.
struct Article {
    QString number;
    QString status = QStringLiteral("待写稿件");
    QString cooperation = QStringLiteral("代写");
    QString title = QStringLiteral("标题");
    QString author = QStringLiteral("作者");
    QString writer;      // 代写稿人
    double page_fee = 0; // 应交版面费
    double quantity = 0; // 代写计价数量
    QString income = QStringLiteral("已清账");
    QString expense = QStringLiteral("已清账");
    QString registered = QStringLiteral("2024-03-10 09:00:00");
};

// The twelve values are bound by position and must keep the order of the column list; the last
// one, 收稿人, is the same for every manuscript.
inline bool add_article(const Article &a)
{
    return test_db::exec(
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[处理情况],[合作类型],[文章标题],[作者姓名],[代写稿人],"
                       "[应交版面费],[代写计价数量],[财务收入状态],[财务支出状态],[登记时间],[收稿人]) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        {a.number, a.status, a.cooperation, a.title, a.author, a.writer, a.page_fee, a.quantity, a.income, a.expense,
         a.registered, QStringLiteral("YG0001-张三")});
}

// A writer under `number`, replacing one stored there.
inline bool add_writer(const QString &number, const QString &name, const QString &category = {})
{
    return manudesk::exec_sql(db(), QStringLiteral("DELETE FROM [写手信息表] WHERE [写手编号] = ?"), {number})
        && manudesk::exec_sql(
               db(), QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名],[代写计费类别]) VALUES (?,?,?)"),
               {number, name, category});
}

// The writers the ghost-writing tests give tasks to: a task is saved only
// for a writer stored.
inline bool add_task_writers()
{
    return add_writer(QStringLiteral("XS0001"), QStringLiteral("张三"))
        && add_writer(QStringLiteral("XS0002"), QStringLiteral("李四"))
        && add_writer(QStringLiteral("XS0003"), QStringLiteral("王五"));
}

// The unit is always 篇 and the description is not set.
inline bool add_category(const QString &code, const QString &name, const QString &target, double price, int sort)
{
    return manudesk::exec_sql(
        db(),
        QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[对象类别],[单价],[计价单位],"
                       "[排序号]) VALUES (?,?,?,?,?,?)"),
        {code, name, target, price, QStringLiteral("篇"), sort});
}

// Sorted by task number, so the result can be compared with a fixed list; a manuscript without
// tasks gives an empty one.
inline QStringList tasks_of(const QString &article)
{
    manudesk::Sql q(db());
    q.exec(QStringLiteral("SELECT [任务编号] FROM [代写任务明细表] WHERE [文章编号] = ? ORDER BY [任务编号]"),
           {article});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

inline QVariant task_value(const QString &task, const QString &column)
{
    return test_db::value(QStringLiteral("代写任务明细表"), QStringLiteral("任务编号"), task, column);
}

// The part of a task number before its three-digit counter, for example XS0001-202403 in March
// 2024. It follows the clock, so tests build their expected numbers from it instead of writing
// them out.
inline QString month_stem(const QString &writer)
{
    return writer + QLatin1Char('-') + QDate::currentDate().toString(QStringLiteral("yyyyMM"));
}

} // namespace ghost_fixture
