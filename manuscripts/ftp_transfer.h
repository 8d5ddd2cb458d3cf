#pragma once
// One background transfer (a download or an upload) of the document store.
// The work runs in a thread of its own; state, progress and log lines come
// back as signals of this object, in the thread it lives in (the GUI thread).

#include "manuscripts/ftp_connection.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace manudesk {

class FtpTransfer : public QObject {
    Q_OBJECT
public:
    enum class Kind { Download, Upload };
    Q_ENUM(Kind)
    // Idle -> Started -> Finished, Failed or Stopped.
    enum class State { Idle, Started, Finished, Failed, Stopped };
    Q_ENUM(State)

    explicit FtpTransfer(QObject *parent = nullptr);
    ~FtpTransfer() override; // stops a running transfer and waits for it

    // Downloads `remote_path` into `local_folder` under `local_name` (the
    // remote file's name when empty). The name is cleaned and must stay in
    // the folder. False, with message(), when nothing was started: another
    // transfer is running or the target is unusable.
    bool start_download(const FtpAccount &account, const QString &remote_path, const QString &local_folder,
                        const QString &local_name = {});
    // Uploads `local_file` to `remote_path` (below the login folder),
    // replacing a file of that name once the whole file has arrived.
    bool start_upload(const FtpAccount &account, const QString &local_file, const QString &remote_path);

    // Ends the running transfer; it then finishes as Stopped.
    void stop();

    bool is_running() const { return running_; }
    Kind kind() const { return kind_; }
    State state() const { return state_; }
    qint64 bytes_done() const;
    qint64 bytes_total() const; // 0 while unknown
    QString local_path() const { return local_path_; }
    QString remote_path() const { return remote_path_; }
    QString message() const { return message_; }
    // The failure's parts (FtpResult::reason and detail).
    QString reason() const { return reason_; }
    QString detail() const { return detail_; }

signals:
    void state_changed(manudesk::FtpTransfer::State state);
    void progress(qint64 bytes, qint64 total);
    void log_line(const QString &line);
    void finished(bool ok, const QString &message);

private:
    struct Shared;
    bool begin(Kind kind, const FtpAccount &account);
    void launch(std::function<FtpResult(FtpConnection &, const FtpProgress &)> work);
    void set_state(State state);
    void join();

    std::shared_ptr<Shared> shared_;
    QThread *thread_ = nullptr;
    bool running_ = false;
    Kind kind_ = Kind::Download;
    State state_ = State::Idle;
    FtpAccount account_;
    QString local_path_;
    QString remote_path_;
    QString message_;
    QString reason_;
    QString detail_;
};

} // namespace manudesk
