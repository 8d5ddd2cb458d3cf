/*
 * Sets up what a list test needs: a database file, rows in it and a signed-in user. A test first
 * calls open_database, which creates the file and opens it as the connection the other database
 * helpers fetch from SharedDatabase. Rows then go in through add_articles or add_article, and
 * add_mailing ties a mailing to an article by its number. The sign-in helpers touch only the
 * global AppState, so they can run before or after the rows are added.
 */
#pragma once
// A small manuscript database for the list tests: a real SQLite file made
// from the schema registry, opened as the shared connection.

#include "core/app_state.h"
#include "core/db.h"
#include "core/schema.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

namespace list_fixture {

// The defaults describe a settled manuscript with a receiver, so a test sets only the fields it
// cares about. The number has no default and has to be filled in.
struct Article {
    QString number;
    QString author;
    QString title;
    QString status;
    QString receiver = QStringLiteral("YG0001-张三");
    QString registered = QStringLiteral("2024-03-10 00:00:00");
    double page_fee = 0;          // 版费合计
    double receivable = 0;        // 应收款合计
    QString income_status = QStringLiteral("已清账");
    QString expense_status = QStringLiteral("已清账");
    QString commission_status = QStringLiteral("已付清");
    QString cooperation = QStringLiteral("代发");
    QString phone = QStringLiteral("13800000000");
    QString review_result;
};

// Any failure is logged and returned as false, and the shared connection is opened only once the
// file has been created.
inline bool open_database(QTemporaryDir &dir)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString path = dir.filePath(QStringLiteral("list.db"));
    QString error;
    if (!manudesk::create_embedded_database(path, QStringLiteral("pw-for-tests"), &error)) {
        qWarning() << error;
        return false;
    }
    manudesk::ConnectionParams p;
    p.kind = manudesk::DatabaseKind::Sqlite;
    p.sqlite_path = path;
    if (!manudesk::SharedDatabase::open(p, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

// The second DELETE runs only if the first succeeded, so false can mean that just the articles are
// gone.
inline bool clear_articles()
{
    const QSqlDatabase db = manudesk::SharedDatabase::db();
    return manudesk::exec_sql(db, QStringLiteral("DELETE FROM [文章信息表]"))
        && manudesk::exec_sql(db, QStringLiteral("DELETE FROM [寄刊登记表]"));
}

// The values are bound by position: the list must keep the order of the fourteen columns named in
// the statement.
inline bool add_article(const Article &a)
{
    QString error;
    const bool ok = manudesk::exec_sql(
        manudesk::SharedDatabase::db(),
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[处理情况],[收稿人],[登记时间],"
                       "[版费合计],[应收款合计],[财务收入状态],[财务支出状态],[提成支付状态],[合作类型],[联系电话],"
                       "[审稿结果]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {a.number, a.author, a.title, a.status, a.receiver, a.registered, a.page_fee, a.receivable,
         a.income_status, a.expense_status, a.commission_status, a.cooperation, a.phone, a.review_result},
        &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

inline bool add_mailing(const QString &number, const QString &article, const QString &when)
{
    return manudesk::exec_sql(manudesk::SharedDatabase::db(),
                              QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[寄刊时间]) VALUES (?,?,?)"),
                              {number, article, when});
}

// Pads to four digits: 7 gives WG2024030007, and 10000 would make the number one digit longer.
inline QString number_of(int i)
{
    return QStringLiteral("WG202403%1").arg(i, 4, 10, QLatin1Char('0'));
}

// n plain manuscripts WG2024030001.. in status 新稿件.
inline bool add_articles(int n, const QString &status = QStringLiteral("新稿件"))
{
    manudesk::Transaction tx(manudesk::SharedDatabase::db());
    // Each page fee equals the row's index, so sums and sort orders are predictable: three rows
    // have fees 1, 2 and 3.
    for (int i = 1; i <= n; ++i) {
        Article a;
        a.number = number_of(i);
        a.author = QStringLiteral("作者%1").arg(i);
        a.title = QStringLiteral("标题%1").arg(i);
        a.status = status;
        a.page_fee = i;
        // A failed row leaves before commit() is reached.
        if (!add_article(a))
            return false;
    }
    return tx.commit();
}

inline void sign_in_admin()
{
    manudesk::AppState &s = manudesk::app_state();
    // The reset comes first so that no rights or hidden columns of the previous user stay behind.
    s.reset();
    s.signed_in = true;
    s.current_user_number = QStringLiteral("admin");
    s.current_user_name = QStringLiteral("admin");
}

inline void sign_in_staff(const QString &number, const QString &name, bool overview = false,
                          const QString &hidden = {})
{
    manudesk::AppState &s = manudesk::app_state();
    s.reset();
    s.signed_in = true;
    s.current_user_number = number;
    s.current_user_name = name;
    s.user_rights.总览文稿 = overview;
    s.hidden_article_columns = hidden;
}

} // namespace list_fixture
