/*
 * Holds the FTP settings logic, the shared store and the folder view behind the browser. Short
 * commands go through FtpStore::run_command(), which lends the one shared connection to a worker
 * thread while a nested event loop keeps the caller's thread responsive. Downloads and uploads run
 * in their own FtpTransfer objects, whose signals the store turns into state texts and progress.
 * FtpFolderView keeps a folder path and its entries and changes them after the server has
 * answered. Because events are handled during a command, callers must expect other code to run
 * before it returns.
 */
#include "manuscripts/ftp_store.h"

#include "engine/db.h"
#include "engine/secrets.h"
#include "engine/settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace manudesk {

namespace {
const QString kFtpSection = QStringLiteral("FTP");

const QString kBusy = QStringLiteral("FTP服务器正在执行其他指令，请稍候再试");
const QString kBadName = QStringLiteral("名称“%1”无法在FTP服务器上定位");

// A listed name the browser may address: one plain path segment.
bool addressable(const QString &name)
{
    // A "/" would lead into another folder, "." and ".." would resolve to a different path, and
    // CR, LF or NUL would break the command line.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && ftp_name_is_sendable(name);
}

FtpAccount current_account()
{
    // Built anew at each call, so settings saved in the meantime apply to the next transfer or
    // reconnect.
    return ftp_account_from(app_state().ftp_settings);
}
} // namespace

// --- settings -------------------------------------------------------------------------

int read_ftp_name_conversion()
{
    // A missing key or text that is no number gives 0, the GBK choice. Unlike the account values,
    // this one is stored in plain form.
    return ini_read(settings_path(kMainIni), kFtpSection, QStringLiteral("shift"), QStringLiteral("0"))
        .trimmed()
        .toInt();
}

FtpSettings ftp_settings_from(const FtpSettingsInput &input)
{
    FtpSettings s;
    s.host = input.host;
    // Text that is no number, an empty box included, becomes port 0.
    s.port = input.port_text.trimmed().toInt();
    s.user = input.user;
    s.password = input.password;
    s.name_conversion = input.name_conversion;
    return s;
}

bool ftp_settings_keep_account(const FtpSettingsInput &input)
{
    // Port and encoding are left out on purpose: either can be changed while the account boxes
    // stay blank. A blank typed as user or password does count as input.
    return input.host.trimmed().isEmpty() && input.user.isEmpty() && input.password.isEmpty();
}

Outcome save_ftp_settings(const FtpSettingsInput &input, AppState &state)
{
    IniFile ini(settings_path(kMainIni));
    const QString pw = config_cipher_password();
    // Changes the ini object in memory; the file is written by ini.save() below.
    auto put = [&](const QString &key, const QString &plain) {
        ini.set_value(kFtpSection, key, encipher_text(plain, pw, kCipherFtp));
    };
    QStringList saved;
    // Work on a copy, so that the fields not entered keep their stored values and a failed write
    // leaves the running settings as they were.
    FtpSettings next = state.ftp_settings;
    const QString port = input.port_text.trimmed();
    if (ftp_settings_keep_account(input)) {
        // A port other than the stored one goes with the stored account;
        // compared with what is stored, not with the box at opening, so a
        // second save in the same window changes it back too.
        const int stored = state.ftp_settings.port > 0 ? state.ftp_settings.port : 21;
        // With 21 stored, "21" writes nothing and "2121" is saved. After that, "21" differs from
        // the stored 2121 and is written again.
        if (port != QString::number(stored)) {
            next.port = port.toInt();
            put(QStringLiteral("port"), port);
            saved << QStringLiteral("端口号%1").arg(port);
        }
    } else {
        // Once one account box is filled, all four values are replaced together, blank ones too,
        // so the old and new accounts never mix.
        next = ftp_settings_from(input);
        put(QStringLiteral("IP"), input.host);
        put(QStringLiteral("port"), port);
        put(QStringLiteral("username"), input.user);
        put(QStringLiteral("userpw"), input.password);
        saved << QStringLiteral("主机IP %1").arg(input.host) << QStringLiteral("端口号%1").arg(port)
              << QStringLiteral("FTP用户名") << QStringLiteral("FTP密码");
    }
    next.name_conversion = input.name_conversion;
    ini.set_value(kFtpSection, QStringLiteral("shift"), QString::number(input.name_conversion));
    saved << QStringLiteral("中文编码转换方案（%1）")
                 .arg(input.name_conversion == 1 ? QStringLiteral("UTF8到GB2312") : QStringLiteral("无需转换"));
    // Credentials inside: owner-only.
    if (!ini.save(true))
        return Outcome::failure(QStringLiteral("FTP配置保存失败！无法写入文件：%1").arg(ini.path()));
    // Taken over after the file is written, so memory and disk agree on success.
    state.ftp_settings = next;
    QString what = QStringLiteral("已保存：") + saved.join(QStringLiteral("、"));
    if (ftp_settings_keep_account(input))
        what += QStringLiteral("；原有的FTP账号未改变");
    return Outcome::success(what);
}

FtpResult test_ftp_settings(const FtpSettingsInput &input)
{
    // Uses the typed values and changes neither the stored settings nor the shared connection. The
    // account is copied into the worker's function.
    const FtpAccount account = ftp_account_from(ftp_settings_from(input));
    return run_ftp_in_background([account] { return ftp_test_connection(account); });
}

// --- names ----------------------------------------------------------------------------

QString ftp_size_text(qint64 size)
{
    // The unit follows the number of digits: up to three digits stay bytes, and a KB count of up
    // to three digits stays KB. 2048 gives "2 KB", as the division drops the remainder.
    const QString bytes = QString::number(size);
    if (bytes.size() < 4)
        return bytes + QStringLiteral(" B");
    const qint64 kb = size / 1024;
    const QString kb_text = QString::number(kb);
    if (kb_text.size() > 3) {
        // Rounded to two decimals, then printed without trailing zeros: 1572864 bytes are 1536 KB
        // and show as "1.5 Mb"; 1024000 bytes are 1000 KB and show as "0.98 Mb".
        const double mb = std::round(double(kb) / 1024.0 * 100.0) / 100.0;
        return QString::number(mb, 'f', QLocale::FloatingPointShortest) + QStringLiteral(" Mb");
    }
    return kb_text + QStringLiteral(" KB");
}

QString ftp_folder_text(const QString &folder)
{
    // Resolved against the root first, so "2024//x" becomes "/2024/x" and shows as "/2024/x/". The
    // root already ends with its slash and gets no second one.
    const QString f = ftp_resolve_path(QStringLiteral("/"), folder);
    return f == QLatin1String("/") ? f : f + QLatin1Char('/');
}

QString ftp_failure_text(const QString &what, const QString &reason, const QString &detail, const QString &message)
{
    QString text = what + QStringLiteral("失败：");
    // Without a separate reason the general message has to serve, and the detail is left out.
    if (reason.isEmpty())
        return text + message;
    text += reason;
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

QString ftp_failure_text(const QString &what, const FtpResult &result)
{
    return ftp_failure_text(what, result.reason, result.detail, result.message);
}

QString ftp_connect_failure_text(const QString &text, const FtpResult &result)
{
    // A busy answer means no connection was tried, so the caller's text about a failed connection
    // would be untrue and is dropped.
    if (result.busy)
        return result.message;
    return result.message.isEmpty() ? text : text + QLatin1Char('\n') + result.message;
}

// --- the store --------------------------------------------------------------------------

FtpStore &FtpStore::instance()
{
    // The application object owns the store and deletes it at its own end, which sets this pointer
    // to null. Transfers and threads are thus wound up along with the application, not during
    // static destruction.
    static QPointer<FtpStore> store;
    if (!store)
        store = new FtpStore(QCoreApplication::instance());
    return *store;
}

// Two separate transfer objects let one download and one upload run side by side.
FtpStore::FtpStore(QObject *parent) : QObject(parent), download_(new FtpTransfer(this)), upload_(new FtpTransfer(this))
{
    follow(download_, FtpTransfer::Kind::Download);
    follow(upload_, FtpTransfer::Kind::Upload);
}

FtpStore::~FtpStore()
{
    // Destroying a std::thread that has not been joined ends the program, so shutdown waits here
    // for removals still under way.
    for (std::thread &t : discards_)
        t.join();
}

void FtpStore::discard_later(const QString &remote_path)
{
    const FtpAccount account = current_account();
    // Opens a connection of its own, so the removal can overlap a command on the shared one.
    // Nobody learns the result: if connecting or removing fails, the remote file stays. Finished
    // threads remain in discards_ until the destructor joins them.
    discards_.emplace_back([account, remote_path] {
        FtpConnection c(account);
        if (c.connect().ok)
            c.remove_file(remote_path);
    });
}

void FtpStore::follow(FtpTransfer *task, FtpTransfer::Kind kind)
{
    const bool download = kind == FtpTransfer::Kind::Download;
    connect(task, &FtpTransfer::state_changed, this, [this, task, kind, download](FtpTransfer::State state) {
        // The texts and followed_ are set before the signal goes out, so a slot that asks for them
        // sees the new transfer.
        if (state == FtpTransfer::State::Started) {
            (download ? download_state_text_ : upload_state_text_) =
                download ? QStringLiteral("开始下载...") : QStringLiteral("上传开始");
            // progress_percent() reports on whichever transfer started last.
            followed_ = kind;
            emit transfer_started(kind);
        } else if (state == FtpTransfer::State::Finished) {
            if (download) {
                // Set on completion alone; as start_download() clears it first, a failed download
                // leaves it empty.
                downloaded_file_path_ = task->local_path();
                download_state_text_ = QStringLiteral("下载完成");
            } else {
                upload_state_text_ = QStringLiteral("上传完成");
            }
        }
    });
    connect(task, &FtpTransfer::finished, this,
            [this, task, kind](bool, const QString &message) { emit transfer_ended(kind, task->state(), message); });
    connect(task, &FtpTransfer::log_line, this, [this, kind](const QString &line) { emit log_line(kind, line); });
}

void FtpStore::reset_download_state()
{
    download_state_text_.clear();
    downloaded_file_path_.clear();
    // A size left from the previous download would give false percentages for the next one.
    download_total_ = 0;
}

int FtpStore::progress_percent() const
{
    const bool download = followed_ == FtpTransfer::Kind::Download;
    const FtpTransfer *task = download ? download_ : upload_;
    qint64 total = task->bytes_total();
    // The transfer's own total comes first; the size handed to wait_for_download() fills in when
    // there is none.
    if (total <= 0 && download)
        total = download_total_;
    // -1 means the share is unknown, as distinct from 0 percent.
    if (total <= 0)
        return -1;
    const double percent = double(task->bytes_done()) / double(total) * 100.0;
    // Rounded to the nearest whole: 1 of 3 bytes gives 33, 995 of 1000 gives 100, so 100 can
    // appear before the transfer has ended. The clamp covers a total that was too small.
    return std::clamp(int(std::lround(percent)), 0, 100);
}

// Runs blocking work on a new thread and returns its result as if called directly. The caller's
// event loop goes on meanwhile, so its windows may be used, or even destroyed, before this
// returns.
FtpResult run_ftp_in_background(const std::function<FtpResult()> &work)
{
    FtpResult result;
    QEventLoop loop;
    QThread *thread = QThread::create([&work, &result] { result = work(); });
    // Queued so that a quit from very fast work waits as an event until exec() runs; a direct
    // quit() before exec() would be lost and the loop would never end.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // The loop can also end early, when the application quits. The thread still uses `work` and
    // `result`, which live in this call and its caller, and a running QThread must not be deleted.
    thread->wait();
    delete thread;
    return result;
}

FtpResult FtpStore::run_command(const std::function<FtpResult(FtpConnection &)> &command)
{
    // Events handled during a command can ask for another one. It is refused, not queued, because
    // two commands must not share the connection, and waiting here would hold up the outer call
    // that has to finish first.
    if (command_running_) {
        FtpResult busy = FtpResult::failure(kBusy);
        busy.busy = true;
        return busy;
    }
    command_running_ = true;
    // The command runs on the worker thread, so it must not touch widgets. It may capture the
    // caller's locals by reference, since this call blocks until it is done.
    const FtpResult result = run_ftp_in_background([this, &command] { return command(connection_); });
    command_running_ = false;
    return result;
}

Outcome FtpStore::start_download(const QString &remote_path, const QString &local_folder, const QString &local_name)
{
    // Tested before the reset, so a refused request does not wipe the state of the download in
    // progress.
    if (download_->is_running())
        return Outcome::failure(QStringLiteral("已有一个下载任务正在进行，请等它结束后再试"));
    reset_download_state();
    if (!download_->start_download(current_account(), remote_path, local_folder, local_name))
        return Outcome::failure(download_->message());
    emit transfer_handed_over(FtpTransfer::Kind::Download);
    return Outcome::success();
}

Outcome FtpStore::start_upload(const QString &local_path, const QString &remote_path)
{
    if (upload_->is_running())
        return Outcome::failure(QStringLiteral("已有一个上传任务正在进行，请等它结束后再试"));
    upload_state_text_.clear();
    if (!upload_->start_upload(current_account(), local_path, remote_path))
        return Outcome::failure(upload_->message());
    emit transfer_handed_over(FtpTransfer::Kind::Upload);
    return Outcome::success();
}

FtpWaitResult FtpStore::wait(FtpTransfer::Kind kind, int check_ms)
{
    FtpTransfer *task = kind == FtpTransfer::Kind::Download ? download_ : upload_;
    // A transfer that has already ended sends no further signal; waiting for one would hang, so
    // its result is read at once.
    if (task->is_running()) {
        // Ends on the task's signal; the timer only guards against a missed one.
        QEventLoop loop;
        connect(task, &FtpTransfer::finished, &loop, &QEventLoop::quit);
        QTimer check;
        // Zero or a negative interval falls back to one second.
        check.setInterval(check_ms > 0 ? check_ms : 1000);
        connect(&check, &QTimer::timeout, &loop, [task, &loop] {
            if (!task->is_running())
                loop.quit();
        });
        check.start();
        loop.exec();
    }
    // Filled from the task after the loop, so a finished, failed or earlier ended transfer is
    // reported in the same way.
    FtpWaitResult r;
    r.state = task->state();
    r.ok = r.completed();
    r.message = task->message();
    r.reason = task->reason();
    r.detail = task->detail();
    return r;
}

FtpConnection &ftp_connection()
{
    return FtpStore::instance().connection();
}

FtpResult reconnect_ftp_result()
{
    const FtpAccount account = current_account();
    return FtpStore::instance().run_command([account](FtpConnection &c) {
        // Closed first, so the login starts afresh with the account read just now.
        c.disconnect();
        return c.connect(account);
    });
}

bool reconnect_ftp()
{
    return reconnect_ftp_result().ok;
}

Outcome start_download_task(const QString &remote_path, const QString &local_folder, const QString &local_name)
{
    return FtpStore::instance().start_download(remote_path, local_folder, local_name);
}

Outcome upload_document(const QString &local_path, const QString &remote_name, const QString &remote_folder)
{
    // Without a remote name the document keeps its local file name, stripped of the local folder.
    const QString name = remote_name.isEmpty() ? QFileInfo(local_path).fileName() : remote_name;
    // One name inside the folder, never a path of its own.
    if (!addressable(name))
        return Outcome::failure(QStringLiteral("上传文件名“%1”无效").arg(name));
    // The folder may be given loosely: "2024/" with "a.doc" becomes "/2024/a.doc".
    const QString remote = ftp_join(ftp_resolve_path(QStringLiteral("/"), remote_folder), name);
    return FtpStore::instance().start_upload(local_path, remote);
}

FtpWaitResult wait_for_download(int check_ms, qint64 total_size)
{
    FtpStore &store = FtpStore::instance();
    // Call this after the download was started, since starting clears the total. A size of 0 or
    // less leaves the stored one alone.
    if (total_size > 0)
        store.set_download_total(total_size);
    return store.wait(FtpTransfer::Kind::Download, check_ms);
}

FtpWaitResult wait_for_upload(int check_ms)
{
    return FtpStore::instance().wait(FtpTransfer::Kind::Upload, check_ms);
}

// --- the browser's folder -------------------------------------------------------------

namespace {
// Links are listed as files; one that opens as a folder is shown and
// opened as a folder (but deleted as a link). Asked for a few at most.
constexpr int kMaxLinkProbes = 50;
// Finds out by trying to enter each link, which moves the server's current folder; the last step
// moves it back.
void mark_folder_links(FtpConnection &c, const QString &folder, QList<FtpEntry> *entries)
{
    int probes = 0;
    for (FtpEntry &e : *entries) {
        // The counter stands last in the chain, so entries ruled out earlier use up no probe. From
        // the 51st candidate on, links stay listed as files.
        if (!e.is_link || e.is_folder || !addressable(e.name) || probes++ >= kMaxLinkProbes)
            continue;
        // The joined path is absolute, so an earlier probe that succeeded does not affect this
        // one.
        if (c.change_folder(ftp_join(folder, e.name)).ok) {
            e.is_folder = true;
            e.size = -1;
        }
    }
    // Without probes the server never left the folder, and the extra command is saved.
    if (probes > 0)
        c.change_folder(folder);
}
} // namespace

FtpResult FtpFolderView::connect()
{
    const FtpAccount account = current_account();
    QList<FtpEntry> entries;
    QString folder;
    const FtpResult r = FtpStore::instance().run_command([&](FtpConnection &c) {
        c.disconnect();
        FtpResult result = c.connect(account);
        if (!result.ok)
            return result;
        // Set as soon as the login worked, so after the command an empty `folder` means no
        // connection, even where `r` failed merely in the listing.
        folder = c.current_folder();
        result = c.list(&entries);
        if (result.ok)
            mark_folder_links(c, folder, &entries);
        return result;
    });
    if (folder.isEmpty()) {
        connected_ = false; // the browser keeps what it showed
        return r;
    }
    // Connected: the login folder is shown, empty when its listing failed.
    connected_ = true;
    // The caller still gets the failed result, although the view now stands in the login folder.
    folder_ = folder;
    entries_ = r.ok ? entries : QList<FtpEntry>();
    return r;
}

FtpResult FtpFolderView::list_folder(const QString &target)
{
    QList<FtpEntry> entries;
    QString folder;
    // Remembered so that a failed listing can send the server back to the folder on screen.
    const QString previous = folder_;
    const FtpResult r = FtpStore::instance().run_command([&](FtpConnection &c) {
        FtpResult result = c.change_folder(target);
        if (!result.ok)
            return result;
        result = c.list(&entries);
        if (!result.ok) {
            // The folder shown stays the current one, on the server too.
            c.change_folder(previous);
            return result;
        }
        // Asked of the connection instead of taken from `target`, so the view holds the path the
        // connection reports. It is also where the link probes return to.
        folder = c.current_folder();
        mark_folder_links(c, folder, &entries);
        return result;
    });
    // Folder and entries change together or not at all.
    if (r.ok) {
        folder_ = folder;
        entries_ = entries;
    }
    return r;
}

FtpResult FtpFolderView::reload()
{
    // Enters the folder again before listing it, which puts the server's current folder back in
    // step with the view.
    return list_folder(folder_);
}

QString FtpFolderView::entry_path(int index) const
{
    // Empty stands for two cases, a bad index and a name that is no plain segment; callers use
    // valid() to choose the message.
    if (!valid(index) || !addressable(entries_.at(index).name))
        return {};
    return ftp_join(folder_, entries_.at(index).name);
}

FtpResult FtpFolderView::open_folder(int index)
{
    if (!valid(index) || !entries_.at(index).is_folder)
        return FtpResult::failure(QStringLiteral("请选择要打开的文件夹"));
    // A folder can be listed and still have a name that cannot be addressed, so the path is
    // checked as well.
    const QString path = entry_path(index);
    if (path.isEmpty())
        return FtpResult::failure(kBadName.arg(entries_.at(index).display_name()));
    return list_folder(path);
}

FtpResult FtpFolderView::go_up()
{
    return list_folder(ftp_parent_folder(folder_));
}

FtpResult FtpFolderView::remove_file(int index)
{
    const QString path = entry_path(index);
    if (path.isEmpty())
        return FtpResult::failure(valid(index) ? kBadName.arg(entries_.at(index).display_name())
                                               : QStringLiteral("请选择要删除的文件！"));
    // Copied before the command, because the list may be replaced while events are handled.
    const FtpEntry removed = entries_.at(index);
    const FtpResult r = FtpStore::instance().run_command([path](FtpConnection &c) { return c.remove_file(path); });
    forget(removed, r);
    return r;
}

void FtpFolderView::forget(const FtpEntry &entry, const FtpResult &removed)
{
    // What is gone leaves the list even when the reload after it fails.
    if (!removed.ok)
        return;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        // Matched by the server's own bytes, not by the old index, which may no longer fit. An
        // entry already gone is simply not found.
        if (entries_.at(i).raw_name == entry.raw_name) {
            entries_.removeAt(i);
            return;
        }
    }
}

FtpResult FtpFolderView::remove_folder(int index)
{
    const QString path = entry_path(index);
    if (path.isEmpty())
        return FtpResult::failure(valid(index) ? kBadName.arg(entries_.at(index).display_name())
                                               : QStringLiteral("请选择要删除的文件夹（文件目录）！"));
    // Copied for the same reason as in remove_file().
    const FtpEntry removed = entries_.at(index);
    // A link goes as a link, never with what it points at.
    const bool link = removed.is_link;
    // mark_folder_links() sets is_folder but leaves is_link alone, so a link that opens as a
    // folder still takes the file removal and its target keeps its contents.
    const FtpResult r = FtpStore::instance().run_command(
        [path, link](FtpConnection &c) { return link ? c.remove_file(path) : c.remove_folder(path); });
    forget(removed, r);
    return r;
}

FtpResult FtpFolderView::rename(int index, const QString &new_name)
{
    const QString path = entry_path(index);
    if (path.isEmpty())
        return FtpResult::failure(valid(index) ? kBadName.arg(entries_.at(index).display_name())
                                               : QStringLiteral("请选择要重命名的文件"));
    // Tested on the trimmed text, but the name is sent as typed, with its outer blanks.
    if (new_name.trimmed().isEmpty())
        return FtpResult::failure(QStringLiteral("名称不能为空"));
    if (!addressable(new_name))
        return FtpResult::failure(QStringLiteral("名称“%1”中不能含有“/”或控制字符").arg(new_name));
    // Unchanged, also as shown (a name with unreadable bytes shows U+FFFD).
    if (new_name == entries_.at(index).name || new_name == entries_.at(index).display_name())
        return FtpResult::success();
    // The old name goes as a full path and does not depend on the server's current folder.
    const FtpResult r =
        FtpStore::instance().run_command([path, new_name](FtpConnection &c) { return c.rename(path, new_name); });
    if (r.ok) {
        FtpEntry &e = entries_[index];
        // The entry is updated in place without a new listing. Text and bytes have to change
        // together, because forget() looks entries up by raw_name.
        e.name = new_name;
        ftp_encode_name(new_name, ftp_name_encoding(current_account().name_conversion), &e.raw_name);
    }
    return r;
}

QString FtpFolderView::info_text(int index) const
{
    if (!valid(index))
        return {};
    const FtpEntry &e = entries_.at(index);
    // Time and size come from the last listing; the server is not asked again.
    return QStringLiteral("修改时间：") + ftp_time_text(e) + QStringLiteral("    文件大小：") + ftp_size_text(e.size);
}

} // namespace manudesk
