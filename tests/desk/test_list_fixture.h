/*
 * Opens, empties and fills the manuscript and mailing tables that the list tests query.
 * open_database() has to come first; clear_articles() then empties both tables between tests, and
 * the add functions insert rows one at a time. Failure comes back as false, so the caller has to
 * check each result. An Article left at its defaults is a settled manuscript of one receiver, and
 * a test sets just the fields it is about.
 */
#pragma once
// A small manuscript database for the list tests, on the shared test
// database.

#include "engine/app_state.h"
#include "engine/db.h"
#include "tests/common/test_db.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

namespace list_fixture {

using test_db::db;
using test_db::kSeesAll;
using test_db::sign_in_admin;
using test_db::sign_in_as;

struct Article {
    QString number;
    QString author;
    QString title;
    QString status;
    QString receiver = QStringLiteral("YG0001-张三");
    QString registered = QStringLiteral("2024-03-10 00:00:00");
    double page_fee = 0;   // 版费合计
    double receivable = 0; // 应收款合计
    QString income_status = QStringLiteral("已清账");
    QString expense_status = QStringLiteral("已清账");
    QString commission_status = QStringLiteral("已付清");
    QString cooperation = QStringLiteral("代发");
    QString phone = QStringLiteral("13800000000");
    QString review_result;
};

inline bool open_database(QTemporaryDir &dir)
{
    return test_db::open(dir, QStringLiteral("list.db"));
}

// Both tables go together: a mailing left behind would join to the next test's manuscript of the
// same number.
inline bool clear_articles()
{
    return test_db::clear({QStringLiteral("文章信息表"), QStringLiteral("寄刊登记表")});
}

inline bool add_article(const Article &a)
{
    // Values are bound by position, so their order must stay that of the column names.
    return test_db::exec(
        QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[处理情况],[收稿人],[登记时间],"
                       "[版费合计],[应收款合计],[财务收入状态],[财务支出状态],[提成支付状态],[合作类型],[联系电话],"
                       "[审稿结果]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {a.number, a.author, a.title, a.status, a.receiver, a.registered, a.page_fee, a.receivable, a.income_status,
         a.expense_status, a.commission_status, a.cooperation, a.phone, a.review_result});
}

inline bool add_mailing(const QString &number, const QString &article, const QString &when)
{
    return test_db::exec(QStringLiteral("INSERT INTO [寄刊登记表] ([寄刊编号],[文章编号],[寄刊时间]) VALUES (?,?,?)"),
                         {number, article, when});
}

// Padded to four digits, so text order is number order up to 9999: 7 gives WG2024030007.
inline QString number_of(int i)
{
    return QStringLiteral("WG202403%1").arg(i, 4, 10, QLatin1Char('0'));
}

// n plain manuscripts WG2024030001.. in status 新稿件.
inline bool add_articles(int n, const QString &status = QStringLiteral("新稿件"))
{
    // commit() is reached after all n inserts succeeded; with n = 0 it is reached at once.
    manudesk::Transaction tx(manudesk::SharedDatabase::db());
    for (int i = 1; i <= n; ++i) {
        Article a;
        a.number = number_of(i);
        a.author = QStringLiteral("作者%1").arg(i);
        a.title = QStringLiteral("标题%1").arg(i);
        a.status = status;
        a.page_fee = i;
        if (!add_article(a))
            return false;
    }
    return tx.commit();
}

} // namespace list_fixture
