#pragma once
// Fixture helpers of the review, publication and mailing tests: a real
// SQLite file from the schema registry with a few manuscripts.

#include "tests/desk/test_list_fixture.h"

#include "engine/db.h"

#include <QtTest>

namespace review_fixture {

using namespace list_fixture;
using test_db::db;

inline QVariant field(const QString &number, const QString &column)
{
    return test_db::article_value(number, column);
}

inline bool set_field(const QString &number, const QString &column, const QVariant &value)
{
    return manudesk::exec_sql(db(), QStringLiteral("UPDATE [文章信息表] SET [%1] = ? WHERE [文章编号] = ?").arg(column),
                              {value, number});
}

// A manuscript with its page fee owed to the journal and a ghost-writing
// task of `writing` yuan (so the recomputation keeps its 应交代写费).
inline bool add_review_article(const QString &number, const QString &status, double page_fee = 0, double writing = 0,
                               const QString &cooperation = QStringLiteral("代发"), const QString &result = {})
{
    Article a;
    a.number = number;
    a.author = QStringLiteral("作者") + number.right(2);
    a.title = QStringLiteral("标题") + number.right(2);
    a.status = status;
    a.cooperation = cooperation;
    a.review_result = result;
    if (!add_article(a))
        return false;
    if (!manudesk::exec_sql(
            db(),
            QStringLiteral("UPDATE [文章信息表] SET [应交版面费] = ?, [应交代写费] = ?, "
                           "[应交款合计] = ?, [发表刊物] = ?, [期刊联系人] = ? WHERE [文章编号] = ?"),
            {page_fee, writing, page_fee + writing, QStringLiteral("刊物甲"), QStringLiteral("联系人甲"), number}))
        return false;
    if (writing > 0)
        return manudesk::exec_sql(db(),
                                  QStringLiteral("INSERT INTO [代写任务明细表] ([任务编号],[文章编号],[任务金额]) "
                                                 "VALUES (?,?,?)"),
                                  {QStringLiteral("XS0001-202403") + number.right(3), number, writing});
    return true;
}

inline bool clear_all()
{
    return clear_articles() && manudesk::exec_sql(db(), QStringLiteral("DELETE FROM [代写任务明细表]"));
}

} // namespace review_fixture
