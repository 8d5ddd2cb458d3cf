#pragma once
// A SQL Server stand-in for the tests: tds_listener.py on 127.0.0.1 with a free
// port, started by the test and ended with it. It answers the login and canned
// results and records what the client sent, so the real QODBC + FreeTDS path
// is tested at the protocol level without a server.

#include "engine/db.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace tds_fixture {

inline const QString kPassword = QStringLiteral("Sa#pw-9}x");

// One canned answer: statements matching `pattern` get these rows.
inline QJsonObject rows(const QString &pattern, const QList<QPair<QString, QString>> &columns,
                        const QList<QVariantList> &values)
{
    QJsonArray cols;
    for (const auto &c : columns)
        cols.append(QJsonArray{c.first, c.second});
    QJsonArray rs;
    for (const QVariantList &r : values)
        rs.append(QJsonArray::fromVariantList(r));
    return QJsonObject{{"match", pattern}, {"columns", cols}, {"rows", rs}};
}

inline QJsonObject error(const QString &pattern, int number, const QString &text)
{
    return QJsonObject{{"match", pattern}, {"error", QJsonArray{number, text}}};
}

// Several messages in one reply: {number, text, class}; class 10 and below is information.
inline QJsonObject errors(const QString &pattern, const QList<std::tuple<int, QString, int>> &messages)
{
    QJsonArray list;
    for (const auto &[number, text, cls] : messages)
        list.append(QJsonArray{number, text, cls});
    return QJsonObject{{"match", pattern}, {"errors", list}};
}

// Statements matching `pattern` find the server gone: the connection closes unanswered.
inline QJsonObject drop(const QString &pattern)
{
    return QJsonObject{{"match", pattern}, {"drop", true}};
}

inline QJsonObject count(const QString &pattern, int n)
{
    return QJsonObject{{"match", pattern}, {"count", n}};
}

class Listener {
public:
    // `collation`: "chinese" (code page 936), "latin1" or "utf8".
    // `options`: further settings ("master_collation", "fail_rollback").
    explicit Listener(const QString &collation = QStringLiteral("chinese"), const QJsonArray &results = {},
                      const QString &password = kPassword, const QJsonObject &options = {})
    {
        log_ = dir_.filePath(QStringLiteral("requests.jsonl"));
        QJsonObject config{{"collation", collation}, {"results", results}, {"password", password}};
        for (auto it = options.begin(); it != options.end(); ++it)
            config.insert(it.key(), it.value());
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(MANUDESK_SOURCE_DIR "/tests/common/tds_listener.py"), log_,
                               QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~Listener()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool started() const { return port_ > 0; }

    manudesk::ConnectionParams params(const QString &password = kPassword) const
    {
        manudesk::ConnectionParams p;
        p.kind = manudesk::DatabaseKind::SqlServer;
        p.server = QStringLiteral("127.0.0.1,%1").arg(port_);
        p.user = QStringLiteral("sa");
        p.password = password;
        p.login_timeout_seconds = 5;
        return p;
    }

    // Every request so far, oldest first.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
        return out;
    }
    // The statements (batches and procedure calls with a text) after the login.
    QList<QJsonObject> statements() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : requests())
            if ((r.value("type") == "batch" || r.value("type") == "rpc") && !r.value("sql").toString().isEmpty())
                out << r;
        return out;
    }
    // The statements whose text matches `pattern`.
    QList<QJsonObject> matching(const QString &pattern) const
    {
        QList<QJsonObject> out;
        const QRegularExpression re(pattern);
        for (const QJsonObject &r : statements())
            if (re.match(r.value("sql").toString()).hasMatch())
                out << r;
        return out;
    }
    void clear() { QFile::remove(log_); }

private:
    QTemporaryDir dir_;
    QString log_;
    QProcess process_;
    int port_ = 0;
};

} // namespace tds_fixture
