#pragma once
// A small ghost-writing database for the stage tests: a real SQLite file
// made from the schema registry, opened as the shared connection.

#include "core/app_state.h"
#include "core/db.h"
#include "core/dialogs.h"
#include "core/schema.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace ghost_fixture {

inline QSqlDatabase db()
{
    return manudesk::SharedDatabase::db();
}

inline bool open_database(QTemporaryDir &dir)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString path = dir.filePath(QStringLiteral("ghost.db"));
    QString error;
    if (!manudesk::create_embedded_database(path, QStringLiteral("pw-for-tests"), &error)) {
        qWarning() << error;
        return false;
    }
    manudesk::ConnectionParams p;
    p.sqlite_path = path;
    if (!manudesk::SharedDatabase::open(p, &error)) {
        qWarning() << error;
        return false;
    }
    manudesk::Dialogs::set_test_mode(true);
    return true;
}

inline bool clear_tables()
{
    for (const char *t : {"文章信息表", "代写任务明细表", "写手信息表", "代写计费类别表", "文稿财务明细表",
                          "财务总账收支表"}) {
        if (!manudesk::exec_sql(db(), QStringLiteral("DELETE FROM [%1]").arg(QString::fromUtf8(t))))
            return false;
    }
    return true;
}

struct Article {
    QString number;
    QString status = QStringLiteral("待写稿件");
    QString cooperation = QStringLiteral("代写");
    QString title = QStringLiteral("标题");
    QString author = QStringLiteral("作者");
    QString writer;                 // 代写稿人
    double page_fee = 0;            // 应交版面费
    double quantity = 0;            // 代写计价数量
    QString income = QStringLiteral("已清账");
    QString expense = QStringLiteral("已清账");
    QString registered = QStringLiteral("2024-03-10 09:00:00");
};

inline bool add_article(const Article &a)
{
    QString error;
    const bool ok = manudesk::exec_sql(
        db(),
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[处理情况],[合作类型],[文章标题],[作者姓名],[代写稿人],"
                       "[应交版面费],[代写计价数量],[财务收入状态],[财务支出状态],[登记时间],[收稿人]) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        {a.number, a.status, a.cooperation, a.title, a.author, a.writer, a.page_fee, a.quantity, a.income,
         a.expense, a.registered, QStringLiteral("YG0001-张三")},
        &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

inline bool add_writer(const QString &number, const QString &name, const QString &category = {})
{
    return manudesk::exec_sql(db(),
                              QStringLiteral("INSERT INTO [写手信息表] ([写手编号],[写手姓名],[代写计费类别]) VALUES (?,?,?)"),
                              {number, name, category});
}

inline bool add_category(const QString &code, const QString &name, const QString &target, double price, int sort)
{
    return manudesk::exec_sql(db(),
                              QStringLiteral("INSERT INTO [代写计费类别表] ([编号],[写费类名],[对象类别],[单价],[计价单位],"
                                             "[排序号]) VALUES (?,?,?,?,?,?)"),
                              {code, name, target, price, QStringLiteral("篇"), sort});
}

inline QVariant article_value(const QString &number, const QString &column)
{
    return manudesk::query_scalar(db(),
                                  QStringLiteral("SELECT [%1] FROM [文章信息表] WHERE [文章编号] = ?").arg(column),
                                  {number});
}

inline QStringList tasks_of(const QString &article)
{
    manudesk::Sql q(db());
    q.exec(QStringLiteral("SELECT [任务编号] FROM [代写任务明细表] WHERE [文章编号] = ? ORDER BY [任务编号]"), {article});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

inline QVariant task_value(const QString &task, const QString &column)
{
    return manudesk::query_scalar(db(),
                                  QStringLiteral("SELECT [%1] FROM [代写任务明细表] WHERE [任务编号] = ?").arg(column),
                                  {task});
}

inline QString month_stem(const QString &writer)
{
    return writer + QLatin1Char('-') + QDate::currentDate().toString(QStringLiteral("yyyyMM"));
}

inline void sign_in_admin()
{
    manudesk::AppState &s = manudesk::app_state();
    s.reset();
    s.signed_in = true;
    s.current_user_number = QStringLiteral("admin");
    s.current_user_name = QStringLiteral("admin");
}

template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning() << "missing" << name;
    return c;
}

} // namespace ghost_fixture
