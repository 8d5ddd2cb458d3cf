#pragma once
// A finance database for the tests, on the shared test database, with
// helpers to add rows and check the ledger.

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/schema.h"
#include "tests/common/test_db.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace finance_fixture {

using test_db::article_value;
using test_db::count;
using test_db::db;
using test_db::exec;
using test_db::sign_in_admin;
using test_db::sign_in_as;

inline bool open_database(QTemporaryDir &dir)
{
    return test_db::open(dir, QStringLiteral("finance.db"));
}

inline bool clear()
{
    return test_db::clear({QStringLiteral("文章信息表"), QStringLiteral("代写任务明细表"),
                           QStringLiteral("文稿财务明细表"), QStringLiteral("财务总账收支表"),
                           QStringLiteral("员工文稿提成规则表"), QStringLiteral("期刊员工自定价信息表"),
                           QStringLiteral("合作期刊信息表")})
        && exec(QStringLiteral("DROP TRIGGER IF EXISTS [fail_trigger]"));
}

// A manuscript with the given columns.
inline bool add_article(const QString &number, QVariantMap columns = {})
{
    columns.insert(QStringLiteral("文章编号"), number);
    return test_db::add_row(QStringLiteral("文章信息表"), columns);
}

// The ledger invariant: every entry's amount equals the sum of its details
// on its side, except for the unitemised rest the user confirmed
// (`confirmed`: entry number -> that rest); every manuscript's received and
// paid totals are what its details give. Returns the breaches found.
inline QStringList ledger_breaches(const QHash<QString, double> &confirmed = {})
{
    QStringList out;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT e.[总账编号], e.[收入], e.[支出], "
            "(SELECT COALESCE(SUM(d.[收入]), 0) FROM [文稿财务明细表] d WHERE d.[总账编号] = e.[总账编号]), "
            "(SELECT COALESCE(SUM(d.[支出]), 0) FROM [文稿财务明细表] d WHERE d.[总账编号] = e.[总账编号]) "
            "FROM [财务总账收支表] e")))
        return {q.lastError().text()};
    while (q.next()) {
        const QString n = q.value(0).toString();
        const bool income = q.value(1).toDouble() > manudesk::kMoneyTolerance;
        const double amount = income ? q.value(1).toDouble() : q.value(2).toDouble();
        const double side = income ? q.value(3).toDouble() : q.value(4).toDouble();
        const double other = income ? q.value(4).toDouble() : q.value(3).toDouble();
        if (!manudesk::money_is_zero(amount - side - confirmed.value(n, 0)))
            out << QStringLiteral("%1: amount %2, details %3, confirmed rest %4")
                       .arg(n, manudesk::money_text(amount), manudesk::money_text(side),
                            manudesk::money_text(confirmed.value(n, 0)));
        if (!manudesk::money_is_zero(other))
            out << QStringLiteral("%1: details on the other side").arg(n);
        // An entry with neither side can be neither modified nor given a detail.
        if (manudesk::money_is_zero(q.value(1).toDouble()) && manudesk::money_is_zero(q.value(2).toDouble()))
            out << QStringLiteral("%1: neither income nor expense").arg(n);
    }
    QSqlQuery a(db());
    if (!a.exec(QStringLiteral(
            "SELECT m.[文章编号], m.[实收款合计], m.[支出合计], "
            "(SELECT COALESCE(SUM(d.[收入]), 0) FROM [文稿财务明细表] d WHERE d.[文章编号] = m.[文章编号]), "
            "(SELECT COALESCE(SUM(d.[支出]), 0) FROM [文稿财务明细表] d WHERE d.[文章编号] = m.[文章编号]) "
            "FROM [文章信息表] m")))
        return out << a.lastError().text();
    while (a.next()) {
        if (!manudesk::money_is_zero(a.value(1).toDouble() - a.value(3).toDouble())
            || !manudesk::money_is_zero(a.value(2).toDouble() - a.value(4).toDouble()))
            out << QStringLiteral("%1: not settled").arg(a.value(0).toString());
    }
    return out;
}

#define VERIFY_LEDGER(...)                                                            \
    do {                                                                              \
        const QStringList breaches_ = finance_fixture::ledger_breaches(__VA_ARGS__);  \
        QVERIFY2(breaches_.isEmpty(), qPrintable(breaches_.join(QLatin1Char('\n')))); \
    } while (false)

} // namespace finance_fixture
