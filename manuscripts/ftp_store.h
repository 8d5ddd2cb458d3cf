#pragma once
// The FTP document store as every window uses it: the settings in main.ini,
// the one shared connection, one download and one upload task with their
// waits, the browser's folder state, and opening a manuscript's document.
// No widgets here; the transfer window follows the store's signals.

#include "engine/app_state.h"
#include "manuscripts/ftp_connection.h"
#include "manuscripts/ftp_transfer.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <thread>
#include <vector>

class QWidget;

namespace manudesk {

// --- settings -------------------------------------------------------------------------

// What the settings window holds; the port as typed.
struct FtpSettingsInput {
    QString host;
    QString port_text;
    QString user;
    QString password;
    int name_conversion = 0; // 0 无需转换, 1 UTF8到GB2312
};

// The flag "shift" of section FTP in main.ini; missing reads as 0.
int read_ftp_name_conversion();
FtpSettings ftp_settings_from(const FtpSettingsInput &input);
// True when host, user and password were left empty: the window shows no
// stored values, so that is a change of the encoding alone.
bool ftp_settings_keep_account(const FtpSettingsInput &input);
// Sets `state.ftp_settings` and writes section FTP of main.ini, owner-only:
// "shift" plain, the rest enciphered; with the boxes left empty the stored
// account stays and only the encoding and a changed port are written. The
// message says what was saved. Fails when the file could not be written.
Outcome save_ftp_settings(const FtpSettingsInput &input, AppState &state = app_state());
// Runs blocking FTP work in a worker thread while the events run.
FtpResult run_ftp_in_background(const std::function<FtpResult()> &work);

// A connection of its own with the typed values, closed again (in the background).
FtpResult test_ftp_settings(const FtpSettingsInput &input);

// --- names ----------------------------------------------------------------------------

// Size text of the browser's info line: "999 B", "0 KB", "1 KB", "0.98 Mb", "-1 B".
QString ftp_size_text(qint64 size);
// A folder as the browser shows it: "/" or "/a/b/".
QString ftp_folder_text(const QString &folder);

// What failed, said once: "<what>失败：<why>" with the server's reply (or the
// library's note) on a line of its own. A failure found before anything was
// sent has no parts: its message is the why.
QString ftp_failure_text(const QString &what, const QString &reason, const QString &detail, const QString &message);
QString ftp_failure_text(const QString &what, const FtpResult &result);
// A connect that failed: a busy shared connection says it is busy; otherwise
// the window's own `text`, with the connection's message as the detail.
QString ftp_connect_failure_text(const QString &text, const FtpResult &result);

// --- the store --------------------------------------------------------------------------

// Outcome of a wait for a transfer: `ok` when it completed.
struct FtpWaitResult : Outcome {
    FtpTransfer::State state = FtpTransfer::State::Idle;
    QString reason; // the failure's parts, as FtpResult has them
    QString detail;
    bool completed() const { return state == FtpTransfer::State::Finished; }
    bool stopped() const { return state == FtpTransfer::State::Stopped; }
};

// Process-wide: the connection every command uses, one download and one
// upload task, and the transfer state the waits and the transfer window read.
class FtpStore : public QObject {
    Q_OBJECT
public:
    // Created on first use, owned by the application object.
    static FtpStore &instance();
    ~FtpStore() override;

    FtpConnection &connection() { return connection_; }
    FtpTransfer &download_task() { return *download_; }
    FtpTransfer &upload_task() { return *upload_; }

    // Runs a command on the shared connection in a worker thread while the
    // events run. Refused while another command runs (a window that waits
    // lets the user click elsewhere).
    FtpResult run_command(const std::function<FtpResult(FtpConnection &)> &command);
    bool command_running() const { return command_running_; }

    // "", "开始下载...", "下载完成"; "", "上传开始", "上传完成".
    QString download_state_text() const { return download_state_text_; }
    QString upload_state_text() const { return upload_state_text_; }
    QString downloaded_file_path() const { return downloaded_file_path_; }
    void reset_download_state();

    // The download's size when the server does not tell it (a listing's size).
    void set_download_total(qint64 bytes) { download_total_ = bytes; }
    // Which transfer the progress bar follows, and how far it is: 0..100,
    // or -1 while the total is unknown (or an empty file).
    FtpTransfer::Kind followed() const { return followed_; }
    int progress_percent() const;

    // Hands a transfer to its task; the transfer window opens on the signal.
    Outcome start_download(const QString &remote_path, const QString &local_folder, const QString &local_name);
    Outcome start_upload(const QString &local_path, const QString &remote_path);

    // Until the transfer completes, fails or is stopped; the events run.
    // `check_ms` is how often the wait looks at the task besides its signals.
    FtpWaitResult wait(FtpTransfer::Kind kind, int check_ms);

    // Deletes a file in the background, on a connection of its own, without
    // a word on failure (a staged upload nobody needs); waited for at exit.
    void discard_later(const QString &remote_path);

signals:
    void transfer_handed_over(manudesk::FtpTransfer::Kind kind);
    void transfer_started(manudesk::FtpTransfer::Kind kind);
    void transfer_ended(manudesk::FtpTransfer::Kind kind, manudesk::FtpTransfer::State state, const QString &message);
    void log_line(manudesk::FtpTransfer::Kind kind, const QString &line);

private:
    explicit FtpStore(QObject *parent);
    void follow(FtpTransfer *task, FtpTransfer::Kind kind);

    FtpConnection connection_;
    FtpTransfer *download_ = nullptr;
    FtpTransfer *upload_ = nullptr;
    bool command_running_ = false;
    QString download_state_text_;
    QString upload_state_text_;
    QString downloaded_file_path_;
    qint64 download_total_ = 0;
    FtpTransfer::Kind followed_ = FtpTransfer::Kind::Download;
    std::vector<std::thread> discards_;
};

FtpConnection &ftp_connection();
// Disconnects the shared connection and connects it with `ftp_settings`.
bool reconnect_ftp();
FtpResult reconnect_ftp_result();

// Downloads `remote_path` (absolute on the server) into `local_folder` under
// `local_name` (the remote file name when empty; cleaned, and kept inside the
// folder). Returns at once; fails when nothing started.
Outcome start_download_task(const QString &remote_path, const QString &local_folder, const QString &local_name = {});
// Uploads a local file into `remote_folder` (below the login folder) under
// `remote_name` (the local file name when empty), replacing a file of that
// name there once the whole file has arrived. Returns at once.
Outcome upload_document(const QString &local_path, const QString &remote_name = {},
                        const QString &remote_folder = QStringLiteral("/"));
// The waits: a download checks every 500 ms (a document being opened) or
// 1000 ms; `total_size` > 0 stands in for a size the server does not tell.
FtpWaitResult wait_for_download(int check_ms = 1000, qint64 total_size = 0);
FtpWaitResult wait_for_upload(int check_ms = 1000);

// What the registration and the record editor say when a document's file
// and its stored name would part.
inline const QString kDocumentRenameFailed = QStringLiteral("FTP服务器上的文稿未能改名，文档名称仍为“%1”。\n%2");
inline const QString kDocumentNameNotStored = QStringLiteral("文稿已在FTP服务器上改名为“%1”，但文档名称未能保存：\n%2");

// --- the browser's folder -------------------------------------------------------------

// The folder the browser shows and its entries, on the shared connection.
// Every path it sends is absolute, built from the listed names.
class FtpFolderView {
public:
    // Connects anew with `ftp_settings` and lists the login folder.
    FtpResult connect();
    FtpResult reload();
    FtpResult open_folder(int index);
    FtpResult go_up();

    FtpResult remove_file(int index);
    FtpResult remove_folder(int index);
    // A new name in the same folder; a name with "/" is refused.
    FtpResult rename(int index, const QString &new_name);

    bool connected() const { return connected_; }
    QString folder() const { return folder_; } // "/" or "/a/b"
    QString folder_text() const { return ftp_folder_text(folder_); }
    bool at_root() const { return folder_ == QLatin1String("/"); }
    const QList<FtpEntry> &entries() const { return entries_; }
    bool valid(int index) const { return index >= 0 && index < entries_.size(); }
    QString entry_path(int index) const;
    // "修改时间：... 文件大小：..."
    QString info_text(int index) const;

private:
    // The folder and its entries, both or neither: a listing that fails
    // leaves the folder shown the current one.
    FtpResult list_folder(const QString &folder);
    void forget(const FtpEntry &entry, const FtpResult &removed);

    bool connected_ = false;
    QString folder_ = QStringLiteral("/");
    QList<FtpEntry> entries_;
};

} // namespace manudesk
