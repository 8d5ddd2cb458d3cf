// Another client in a process of its own, for the two-process cases: it opens
// the same embedded file and changes a manuscript the test's window holds.
//
//   app_other_client <database file> replace <number> <author> <receivable> <status>
//       deletes the manuscript and registers another under its number
//   app_other_client <database file> book <number>
//       books the manuscript's open receipt in a ledger entry of its own
//   app_other_client <database file> move <number> <status>
//       sets the manuscript's 处理情况
//   app_other_client <database file> sql <statement> [<text parameter> ...]
//       runs one statement with its parameters bound as texts (any record
//       an editor holds: a column changed, a row deleted or renumbered)
//   app_other_client <database file> batch <statement> [<statement> ...]
//       runs the statements in one transaction (a row deleted and another
//       registered under its number, with its dependants)
//
// Exit code 0 when the change was written; the failure is printed otherwise.

#include "engine/db.h"
#include "finance/ledger.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace manudesk;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

int run(const QSqlDatabase &db, const QStringList &args)
{
    const QString command = args.value(2);
    const QString number = args.value(3);
    QString error;
    if (command == QLatin1String("replace") && args.size() >= 7) {
        Transaction tx(db);
        if (!tx.started())
            return fail(tx.begin_error());
        if (!exec_sql(db, QStringLiteral("DELETE FROM [文章信息表] WHERE [文章编号] = ?"), {number}, &error)
            || !exec_sql(
                db,
                QStringLiteral("INSERT INTO [文章信息表] ([文章编号],[作者姓名],[文章标题],[应收款合计],[处理情况],"
                               "[合作类型],[财务收入状态],[财务支出状态]) "
                               "VALUES (?,?,?,?,?,'代发','待收款','待交款')"),
                {number, args.at(4), args.at(4) + QStringLiteral("的文章"), args.at(5).toDouble(), args.at(6)}, &error)
            || !tx.commit(&error))
            return fail(error);
        return 0;
    }
    if (command == QLatin1String("book") && args.size() >= 4) {
        const auto lines = registration_lines(db, QStringLiteral("ZZ"), {number}, MoneyKind::Receipt);
        if (!lines.has_value() || lines->isEmpty())
            return fail(lines.ok() ? QStringLiteral("no open receipt") : lines.error);
        LedgerEntry e;
        e.responsible = QStringLiteral("admin【admin】");
        e.counterparty = QStringLiteral("付款人");
        e.income = lines->first().amount;
        e.occurred = QDateTime::currentDateTime();
        const BookingResult booked = book_ledger_entry(db, e, *lines);
        return booked.ok ? 0 : fail(booked.message);
    }
    if (command == QLatin1String("move") && args.size() >= 5) {
        Sql q(db);
        if (!q.exec(QStringLiteral("UPDATE [文章信息表] SET [处理情况] = ? WHERE [文章编号] = ?"),
                    {args.at(4), number}))
            return fail(q.error_text());
        return q.rows_affected() == 1 ? 0 : fail(QStringLiteral("no such manuscript"));
    }
    if (command == QLatin1String("batch")) {
        Transaction tx(db);
        if (!tx.started())
            return fail(tx.begin_error());
        for (const QString &statement : args.mid(3))
            if (!exec_sql(db, statement, {}, &error))
                return fail(error + QStringLiteral(": ") + statement);
        return tx.commit(&error) ? 0 : fail(error);
    }
    if (command == QLatin1String("sql")) {
        QVariantList params;
        for (const QString &a : args.mid(4))
            params << a;
        Sql q(db);
        return q.exec(number, params) ? 0 : fail(q.error_text());
    }
    return fail(QStringLiteral("usage: app_other_client <db> replace|book|move|sql|batch <number|statement> ..."));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return run({}, args);
    ConnectionParams p;
    p.sqlite_path = args.at(1);
    QString error;
    if (!open_connection(QStringLiteral("other_process"), p, &error))
        return fail(error);
    return run(QSqlDatabase::database(QStringLiteral("other_process")), args);
}
