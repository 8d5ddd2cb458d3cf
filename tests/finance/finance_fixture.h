#pragma once
// A finance database for the tests: a real SQLite file made from the schema
// registry, opened as the shared connection, with helpers to add rows.

#include "core/app_state.h"
#include "core/db.h"
#include "core/schema.h"
#include "tests/common/shared_test_db.h"

#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace finance_fixture {

inline QSqlDatabase db()
{
    return manudesk::SharedDatabase::db();
}

inline bool open_database(QTemporaryDir &dir)
{
    return shared_test_db::open(dir, QStringLiteral("finance.db"));
}

inline bool exec(const QString &sql, const QVariantList &params = {})
{
    return shared_test_db::exec(sql, params);
}

inline bool clear()
{
    for (const char *t : {"文章信息表", "代写任务明细表", "文稿财务明细表", "财务总账收支表", "员工文稿提成规则表",
                          "期刊员工自定价信息表", "合作期刊信息表"}) {
        if (!exec(QStringLiteral("DELETE FROM [%1]").arg(QString::fromUtf8(t))))
            return false;
    }
    return exec(QStringLiteral("DROP TRIGGER IF EXISTS [fail_trigger]"));
}

// A manuscript with the given columns.
inline bool add_article(const QString &number, const QVariantMap &columns = {})
{
    QStringList names = {QStringLiteral("[文章编号]")};
    QStringList marks = {QStringLiteral("?")};
    QVariantList params = {number};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << manudesk::quote_identifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    return exec(QStringLiteral("INSERT INTO [文章信息表] (%1) VALUES (%2)")
                    .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                params);
}

inline QVariant article_value(const QString &number, const QString &column)
{
    return manudesk::query_scalar(db(),
                                  QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?")
                                      .arg(manudesk::quote_identifier(column)),
                                  {number});
}

inline qint64 count(const QString &table, const QString &where = {}, const QVariantList &params = {})
{
    return manudesk::query_scalar(db(),
                                  QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                      .arg(manudesk::quote_identifier(table),
                                           where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                                  params)
        .toLongLong();
}

inline void sign_in(const QString &number, const QString &name)
{
    manudesk::AppState &s = manudesk::app_state();
    s.reset();
    s.signed_in = true;
    s.current_user_number = number;
    s.current_user_name = name;
}

} // namespace finance_fixture
