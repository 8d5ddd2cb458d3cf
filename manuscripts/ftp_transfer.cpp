/*
 * Runs one FTP download or upload at a time in a worker thread, over a connection of its own. A
 * start method calls begin() to refuse or reset, checks its file, then hands launch() the one call
 * that differs. Owner and worker share the atomics in Shared: the stop flag goes in, the byte
 * counts come out. State, log lines and the result travel back as queued calls, so the owner's
 * thread needs a running event loop to see a transfer end.
 */
#include "manuscripts/ftp_transfer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace manudesk {

// What the worker and the owner share while a transfer runs.
struct FtpTransfer::Shared {
    // Set by the owner and read by the worker; a stop is a request that the worker notices at its
    // next check.
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
};

FtpTransfer::FtpTransfer(QObject *parent) : QObject(parent)
{
}

FtpTransfer::~FtpTransfer()
{
    // The flag has to be set before join(), which would otherwise wait for the whole transfer.
    // Calls still queued are dropped with the object, so no finished() follows.
    if (shared_)
        shared_->stop = true;
    join();
}

qint64 FtpTransfer::bytes_done() const
{
    return shared_ ? shared_->done.load() : 0;
}

qint64 FtpTransfer::bytes_total() const
{
    return shared_ ? shared_->total.load() : 0;
}

void FtpTransfer::stop()
{
    if (shared_)
        shared_->stop = true;
}

void FtpTransfer::join()
{
    if (!thread_)
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void FtpTransfer::set_state(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit state_changed(state);
}

bool FtpTransfer::begin(Kind kind, const FtpAccount &account)
{
    if (running_) {
        message_ = QStringLiteral("已有一个传输任务正在进行");
        return false;
    }
    // running_ is cleared by the worker's last posted call, so the old thread is at most about to
    // return and this wait is short.
    join();
    // A new block for each transfer, so a stop() meant for the previous one cannot end this one.
    shared_ = std::make_shared<Shared>();
    kind_ = kind;
    account_ = account;
    // Assigned directly, so going back to Idle sends no state_changed.
    state_ = State::Idle;
    message_.clear();
    reason_.clear();
    detail_.clear();
    local_path_.clear();
    remote_path_.clear();
    return true;
}

bool FtpTransfer::start_download(const FtpAccount &account, const QString &remote_path, const QString &local_folder,
                                 const QString &local_name)
{
    if (!begin(Kind::Download, account))
        return false;
    const QString name = local_name.isEmpty() ? ftp_file_name(remote_path) : local_name;
    const Fetched<QString> local = ftp_local_target(local_folder, name);
    if (!local.has_value()) {
        message_ = local.error;
        return false;
    }
    const QString target = *local;
    local_path_ = target;
    remote_path_ = remote_path;
    launch([remote_path, target](FtpConnection &connection, const FtpProgress &progress) {
        return connection.download(remote_path, target, progress);
    });
    return true;
}

bool FtpTransfer::start_upload(const FtpAccount &account, const QString &local_file, const QString &remote_path)
{
    if (!begin(Kind::Upload, account))
        return false;
    if (!QFileInfo(local_file).isFile()) {
        message_ = QStringLiteral("要上传的文件不存在：%1").arg(local_file);
        return false;
    }
    local_path_ = local_file;
    remote_path_ = remote_path;
    // Known before connecting; a download's total stays 0 until a progress call brings one.
    shared_->total = QFileInfo(local_file).size();
    launch([local_file, remote_path](FtpConnection &connection, const FtpProgress &progress) {
        return connection.upload(local_file, remote_path, progress);
    });
    return true;
}

void FtpTransfer::launch(std::function<FtpResult(FtpConnection &, const FtpProgress &)> work)
{
    // Set here rather than with Started, which arrives later through the queue; a second start in
    // between is refused.
    running_ = true;
    const std::shared_ptr<Shared> shared = shared_;
    const FtpAccount account = account_;
    const Kind kind = kind_;

    // Everything the worker reports is posted to this object's thread, so the
    // signals arrive there in order and the members are only touched there.
    thread_ = QThread::create([this, shared, account, kind, work = std::move(work)] {
        auto post = [this](auto fn) { QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection); };

        // Counts only grow while the transfer runs: the progress calls and
        // the watch of the server's file report from different threads.
        auto raise_done = [shared](qint64 done) {
            // A failed exchange reloads `now`. With 800 stored, a late 600 ends the loop at once
            // and the count stays 800.
            qint64 now = shared->done.load();
            while (done > now && !shared->done.compare_exchange_weak(now, done)) {
            }
        };
        FtpConnection connection(account);
        connection.set_server_size_watch(raise_done);
        connection.set_log([this, post](const QString &line) { post([this, line] { emit log_line(line); }); });
        post([this] { set_state(State::Started); });

        QElapsedTimer since_report;
        since_report.start();
        const FtpProgress on_progress = [&](qint64 done, qint64 total) {
            if (shared->stop)
                return false;
            raise_done(done);
            if (total > 0)
                shared->total = total;
            // At most about ten signals a second, however often the connection reports; the last
            // counts are posted at the end in any case.
            if (since_report.elapsed() >= 100) {
                since_report.restart();
                const qint64 t = shared->total;
                const qint64 d = shared->done;
                post([this, d, t] { emit progress(d, t); });
            }
            return true;
        };

        FtpResult result = connection.connect();
        // A stop during connect() is caught here, before the work begins.
        if (result.ok && shared->stop) {
            result = FtpResult::failure(QStringLiteral("传输已停止"));
            result.stopped = true;
        }
        if (result.ok)
            result = work(connection, on_progress);
        // A stop that comes after the work has succeeded changes nothing: the result stays ok and
        // ends as Finished.
        if (!result.ok && shared->stop)
            result.stopped = true;
        connection.disconnect();

        if (result.ok) {
            result.message = kind == Kind::Download ? QStringLiteral("下载完成") : QStringLiteral("上传完成");
            if (shared->total > 0)
                shared->done = shared->total.load();
        } else {
            // Nothing of a failed transfer counts: the bar starts over.
            shared->done = 0;
        }
        const qint64 done = shared->done;
        const qint64 total = shared->total;
        post([this, result, done, total] {
            // Cleared before the signals, so a slot that asks is_running() already gets false.
            running_ = false;
            message_ = result.message;
            reason_ = result.reason;
            detail_ = result.detail;
            emit progress(done, total);
            set_state(result.ok ? State::Finished : result.stopped ? State::Stopped : State::Failed);
            emit finished(result.ok, result.message);
        });
    });
    thread_->start();
}

} // namespace manudesk
