#pragma once
// One FTP connection to the document store, on libcurl. Blocking calls, no
// Qt event loop needed: use it from the GUI thread for short commands or from
// a worker thread for transfers, but from one thread at a time.

#include "manuscripts/ftp_names.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace manudesk {

struct FtpSettings;

// Where and how to reach the store.
struct FtpAccount {
    QString host;
    int port = 21;
    QString user;
    QString password;
    int name_conversion = 0;         // settings flag "shift"; see ftp_name_encoding()
    int connect_timeout_ms = 10000;  // reaching the server and logging in
    int response_timeout_ms = 30000; // waiting for the reply to a command
    int idle_timeout_ms = 30000;     // a transfer that moves nothing this long fails
    // The server's word after a transfer's last byte: a slow server may
    // still be writing what the network buffered.
    int final_reply_timeout_ms = 120000;
    // A kept control connection idle longer than this is not reused: servers
    // drop idle ones (some after 15 s, answering 421 and leaving the socket
    // half open), so the next command goes out on a fresh connection.
    int reuse_idle_ms = 5000;
};
FtpAccount ftp_account_from(const FtpSettings &settings);

// Outcome of one call: a flag and the text to show. `stopped` marks a call
// ended by stop(); `reply` is the server's last error reply, if any.
struct FtpResult : Outcome {
    bool stopped = false;
    QString reply;
    bool exists = false; // refused: the target name is taken
    bool busy = false;   // refused: the shared connection runs another command
    // The parts of `message` for a caller that says in its own words what
    // failed: why (without the action), and the server's reply or the
    // library's note. Empty for failures found before anything was sent.
    QString reason;
    QString detail;
    static FtpResult success()
    {
        FtpResult r;
        r.ok = true;
        return r;
    }
    static FtpResult failure(const QString &message)
    {
        FtpResult r;
        r.message = message;
        return r;
    }
};

// Called with bytes done and the total (0 while unknown); answering false stops.
using FtpProgress = std::function<bool(qint64 done, qint64 total)>;
// One line of the session's log: "> " sent, "< " received, "* " notes.
// The password is never in it.
using FtpLog = std::function<void(const QString &line)>;

class FtpConnection {
public:
    FtpConnection();
    explicit FtpConnection(const FtpAccount &account);
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    void set_account(const FtpAccount &account); // disconnects
    const FtpAccount &account() const { return account_; }
    void set_log(FtpLog log) { log_ = std::move(log); }
    // Told, from a thread of its own, each larger size an upload's file has
    // reached on the server (between the progress calls, which may come only
    // once a second while the server's final word is awaited).
    void set_server_size_watch(std::function<void(qint64 size)> watch) { server_size_watch_ = std::move(watch); }

    // Logs in. Every path of this connection is relative to the folder the
    // server puts the account in (its login folder): "/" is that folder,
    // whether the server shows it as "/" (chroot) or as "/home/user".
    FtpResult connect();
    FtpResult connect(const FtpAccount &account);
    void disconnect();
    bool is_connected() const { return connected_; }
    // The login folder as the server spells it ("" for the server's "/").
    QByteArray login_folder() const { return root_; }

    // "/" or "/a/b" (no trailing "/"), below the login folder.
    QString current_folder() const { return current_folder_; }
    // Absolute, or relative to the current folder; ".." goes up.
    FtpResult change_folder(const QString &path);

    // Entries of a folder (the current one when `path` is empty), in the
    // server's order. MLSD where the server has it, else LIST.
    FtpResult list(QList<FtpEntry> *entries, const QString &path = {});

    // `to` without "/" is a new name in the folder of `from`; otherwise a path
    // (absolute, or relative to the current folder). Refused when something
    // of that name is there already: nothing is overwritten by a rename.
    FtpResult rename(const QString &from, const QString &to);
    FtpResult move(const QString &from, const QString &to) { return rename(from, to); }
    FtpResult remove_file(const QString &path);
    // The folder with everything in it.
    // Hidden entries (as "LIST -a" shows them) go too; a tree holding an
    // entry that cannot be addressed is refused before anything is deleted.
    FtpResult remove_folder(const QString &path);
    FtpResult make_folder(const QString &path);

    // One file each way. A download goes to `local_file` only when complete
    // (an existing file is replaced then). An upload goes to a temporary name
    // beside `remote_path` and replaces it only once the server has
    // confirmed the whole file; a failed or stopped upload removes the
    // temporary file and leaves the remote file as it was. Temporary files
    // of uploads into the same folder that were cut off (older than an
    // hour) are removed first. Progress counts what the server took in:
    // what it acknowledged, and the size its file has reached, asked on a
    // connection of its own while the data flows.
    FtpResult download(const QString &remote_path, const QString &local_file, const FtpProgress &progress = {});
    FtpResult upload(const QString &local_file, const QString &remote_path, const FtpProgress &progress = {});

    // Ends the running call soon; safe from any thread.
    void stop() { stop_requested_ = true; }

    // Used by the callbacks of the transfer library.
    struct Call;

private:
    friend struct FtpCallbacks;
    friend class FtpUploadWatch;
    class Action;
    FtpResult run(Call &call);
    FtpResult run_once(Call &call);
    FtpResult quote(const QList<QByteArray> &commands, bool ignore_stop = false);
    // One command (DELE, MKD, RMD) on a resolved path.
    FtpResult command_on(const QByteArray &verb, const QString &path);
    // `hidden`: asks a LIST server for hidden entries too ("LIST -a").
    FtpResult list_raw(const QByteArray &raw_folder, QList<FtpEntry> *entries, bool hidden = false);
    // LIST times in the server's clock turned into UTC (see list_offset_).
    void convert_list_times(const QByteArray &raw_folder, QList<FtpEntry> *entries);
    void sweep_stale_uploads(const QByteArray &raw_folder);
    FtpResult collect_tree(const QString &path, int depth, QList<QByteArray> *commands);
    FtpResult exists(const QByteArray &raw_path, bool *found);
    qint64 remote_size(const QByteArray &raw_path);
    bool server_path(const QString &path, QByteArray *out, FtpResult *error) const;
    QString resolve(const QString &path) const;
    void emit_log(const QString &line) const;

    FtpAccount account_;
    FtpLog log_;
    std::function<void(qint64)> server_size_watch_;
    void *curl_ = nullptr;  // easy handle
    void *multi_ = nullptr; // holds the control connection between calls
    bool connected_ = false;
    bool mlsd_supported_ = true;
    QByteArray root_; // login folder, no trailing "/"
    QString current_folder_ = QStringLiteral("/");
    QString action_;           // what the running call does, for its message
    qint64 last_used_ms_ = -1; // monotonic clock at the end of the last request
    int control_socket_ = -1;  // the kept control connection's socket, while known
    // Seconds the server's LIST clock runs ahead of UTC, learnt once per
    // connection from the MDTM of one listed file.
    bool list_offset_known_ = false;
    bool list_offset_valid_ = false;
    qint64 list_offset_ = 0;
    std::atomic<bool> stop_requested_{false};
};

// Connects with a connection of its own and closes it again.
FtpResult ftp_test_connection(const FtpAccount &account);

} // namespace manudesk
