#include "manuscripts/ftp_connection.h"

#include "engine/app_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>

#ifdef __linux__
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace manudesk {

namespace {

constexpr qint64 kMaxListingBytes = 64LL * 1024 * 1024;
constexpr int kMaxFolderDepth = 32;

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long seconds_from_ms(int ms)
{
    return ms <= 0 ? 0L : static_cast<long>((ms + 999) / 1000);
}

// A name of our own beside `raw_path`: in the same folder, so a rename
// stays within it; plain ASCII, so it needs no spelling in the server's encoding.
QByteArray sibling_name(const QByteArray &raw_path, const char *kind)
{
    return raw_path.left(raw_path.lastIndexOf('/') + 1) + '.' + kind + '-'
         + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
}

bool is_unknown_command_reply(int code)
{
    return code == 500 || code == 501 || code == 502 || code == 504;
}

qint64 monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Temporary files of our uploads; one whose upload was cut off (the program
// or the server killed) is swept once it is this old.
constexpr qint64 kStaleUploadSecs = 3600;
bool is_upload_temp_name(const QByteArray &name)
{
    return name.startsWith(".upload-") && name.endsWith(".part");
}

// True when the server has said something (or closed) on an idle control
// connection: a 421 before it hung up, as servers with an idle limit do.
bool has_pending_input(curl_socket_t socket)
{
    if (socket == CURL_SOCKET_BAD)
        return false;
    pollfd p{};
    p.fd = socket;
    p.events = POLLIN;
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Bytes written to a socket that its peer has not acknowledged yet; -1 when
// that cannot be told.
qint64 unacknowledged_bytes(curl_socket_t socket)
{
#ifdef __linux__
    int queued = 0;
    if (socket != CURL_SOCKET_BAD && ioctl(socket, SIOCOUTQ, &queued) == 0 && queued >= 0)
        return queued;
#else
    Q_UNUSED(socket);
#endif
    return -1;
}

// Runs one request. Our own loop rather than curl_easy_perform: a wait is
// capped at 50 ms, so a missed socket event (seen with passive data
// connections) costs no more than that instead of a whole second.
// `control` receives the socket of the connection the request leaves
// behind, read while the handle still knows it.
CURLcode perform(CURLM *multi, CURL *easy, curl_socket_t *control)
{
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (running && curl_multi_poll(multi, nullptr, 0, 50, nullptr) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
    }
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            rc = msg->data.result;
    }
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, control) != CURLE_OK)
        *control = CURL_SOCKET_BAD;
    curl_multi_remove_handle(multi, easy);
    return rc;
}

} // namespace

FtpAccount ftp_account_from(const FtpSettings &settings)
{
    FtpAccount a;
    a.host = settings.host;
    a.port = settings.port > 0 ? settings.port : 21;
    a.user = settings.user;
    a.password = settings.password;
    a.name_conversion = settings.name_conversion;
    return a;
}

// What one request needs and what it collects.
struct FtpConnection::Call {
    FtpConnection *self = nullptr;
    QByteArray url;
    bool nobody = false;
    QByteArray custom_request;
    bool filetime = false; // asks MDTM
    QList<QByteArray> quote;
    // Download or listing sink; answers false when it cannot take the data.
    std::function<bool(const char *, size_t)> sink;
    QIODevice *source = nullptr;
    qint64 source_size = -1;
    FtpProgress progress;
    bool transfer = false;
    bool upload = false;
    bool ignore_stop = false; // clean-up after a stopped call

    int replies = 0; // reply lines seen
    int first_reply_code = 0;
    qint64 moved = 0; // data bytes either way
    int last_error_code = 0;
    QString last_error_reply;
    bool sink_failed = false;
    bool source_failed = false;
    QByteArray pending_in; // a reply line split across callbacks
    // The socket opened last: during an upload, its data connection.
    curl_socket_t last_socket = CURL_SOCKET_BAD;
    qint64 confirmed = 0; // upload bytes the server has acknowledged
    // The size of the upload's file on the server, as last asked; null when not watched.
    const std::atomic<qint64> *server_size = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};
};

namespace {

size_t write_cb(char *data, size_t size, size_t count, void *user)
{
    auto *call = static_cast<FtpConnection::Call *>(user);
    const size_t bytes = size * count;
    // Without a sink only the library's made-up header lines arrive.
    if (!call->sink)
        return bytes;
    if (!call->sink(data, bytes)) {
        call->sink_failed = true;
        return 0;
    }
    call->moved += qint64(bytes);
    return bytes;
}

size_t read_cb(char *buffer, size_t size, size_t count, void *user)
{
    auto *call = static_cast<FtpConnection::Call *>(user);
    const qint64 n = call->source->read(buffer, static_cast<qint64>(size * count));
    if (n < 0) {
        call->source_failed = true;
        return CURL_READFUNC_ABORT;
    }
    call->moved += n;
    return static_cast<size_t>(n);
}

} // namespace

// Callbacks of the transfer library; a friend of the connection.
struct FtpCallbacks {
    static int progress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
    {
        auto *call = static_cast<FtpConnection::Call *>(user);
        if (!call)
            return 0;
        if (call->self->stop_requested_ && !call->ignore_stop)
            return 1;
        if (call->upload) {
            // What went into the socket is not yet with the server: counted
            // is only what it acknowledged. Once all is handed over the data
            // socket closes; the count then waits for the server's final word.
            if (ulnow < ultotal || ultotal <= 0) {
                const qint64 queued = unacknowledged_bytes(call->last_socket);
                const qint64 acknowledged = queued < 0 ? qint64(ulnow) : std::max<qint64>(0, ulnow - queued);
                call->confirmed = std::max(call->confirmed, acknowledged);
            }
            // Once the data socket has closed, only the server's file tells
            // how far it is; the library still calls here while it waits.
            if (call->server_size)
                call->confirmed = std::max(call->confirmed, call->server_size->load());
        }
        if (call->progress) {
            const bool go_on = call->upload ? call->progress(std::min<qint64>(call->confirmed, ulnow), ultotal)
                                            : call->progress(dlnow, dltotal);
            if (!go_on)
                return 1;
        }
        return 0;
    }

    static int sockopt(void *user, curl_socket_t socket, curlsocktype)
    {
        if (auto *call = static_cast<FtpConnection::Call *>(user))
            call->last_socket = socket;
        return CURL_SOCKOPT_OK;
    }

    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        auto *call = static_cast<FtpConnection::Call *>(user);
        // Nothing of a call is left once it returned.
        if (!call || !data)
            return 0;
        const FtpNameEncoding encoding = ftp_name_encoding(call->self->account_.name_conversion);
        auto text_of = [encoding](const QByteArray &bytes) {
            return ftp_display_name(ftp_decode_name(bytes, encoding));
        };
        QByteArray chunk(data, static_cast<qsizetype>(size));
        switch (type) {
        case CURLINFO_TEXT:
            // Notes may quote a path in the server's spelling.
            for (const QByteArray &line : chunk.split('\n')) {
                const QByteArray l = line.trimmed();
                if (!l.isEmpty())
                    call->self->emit_log(QStringLiteral("* ") + text_of(l));
            }
            break;
        case CURLINFO_HEADER_OUT:
            for (QByteArray line : chunk.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty())
                    continue;
                // The password stays out of every log.
                if (line.left(5).toUpper() == "PASS " || line.toUpper() == "PASS")
                    line = "PASS ****";
                call->self->emit_log(QStringLiteral("> ") + text_of(line));
            }
            break;
        case CURLINFO_HEADER_IN: {
            call->pending_in += chunk;
            qsizetype nl;
            while ((nl = call->pending_in.indexOf('\n')) >= 0) {
                QByteArray line = call->pending_in.left(nl);
                call->pending_in.remove(0, nl + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty())
                    continue;
                const QString text = text_of(line);
                call->self->emit_log(QStringLiteral("< ") + text);
                bool ok = false;
                const int code = line.left(3).toInt(&ok);
                if (ok && line.size() >= 3 && call->replies++ == 0)
                    call->first_reply_code = code;
                if (ok && line.size() >= 3 && code >= 400) {
                    call->last_error_code = code;
                    call->last_error_reply = text;
                }
            }
            break;
        }
        default:
            break;
        }
        return 0;
    }
};

// Names what a public call does, for the message of its failure; a call
// made inside another keeps the outer one's name.
class FtpConnection::Action {
public:
    Action(FtpConnection *self, const char *what) : self_(self), outer_(self->action_.isEmpty())
    {
        if (outer_)
            self_->action_ = QString::fromUtf8(what);
    }
    ~Action()
    {
        if (outer_)
            self_->action_.clear();
    }
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

private:
    FtpConnection *self_;
    bool outer_;
};

// Asks the size of an upload's file on the server about twice a second,
// on a connection of its own, until stopped. A server that refuses a
// second login leaves the count to the socket.
class FtpUploadWatch {
public:
    FtpUploadWatch(const FtpAccount &account, const QByteArray &raw_path, std::function<void(qint64)> told)
        : side_(account)
    {
        thread_ = std::thread([this, raw_path, told = std::move(told)] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!cv_.wait_for(lock, std::chrono::milliseconds(400), [this] { return done_; })) {
                lock.unlock();
                const qint64 size = side_.remote_size(raw_path);
                if (size > size_.load()) {
                    size_.store(size);
                    if (told)
                        told(size);
                }
                lock.lock();
            }
        });
    }
    ~FtpUploadWatch() { stop(); }
    FtpUploadWatch(const FtpUploadWatch &) = delete;
    FtpUploadWatch &operator=(const FtpUploadWatch &) = delete;

    const std::atomic<qint64> *size() const { return &size_; }
    void stop()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        side_.stop(); // ends a question under way
        thread_.join();
    }

private:
    FtpConnection side_;
    std::atomic<qint64> size_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

FtpConnection::FtpConnection()
{
    global_init();
}

FtpConnection::FtpConnection(const FtpAccount &account) : account_(account)
{
    global_init();
}

FtpConnection::~FtpConnection()
{
    disconnect();
}

void FtpConnection::set_account(const FtpAccount &account)
{
    disconnect();
    account_ = account;
}

void FtpConnection::disconnect()
{
    if (multi_)
        curl_multi_cleanup(static_cast<CURLM *>(multi_)); // closes the connection
    multi_ = nullptr;
    if (curl_)
        curl_easy_cleanup(static_cast<CURL *>(curl_));
    curl_ = nullptr;
    connected_ = false;
    mlsd_supported_ = true;
    list_offset_known_ = false;
    list_offset_valid_ = false;
    list_offset_ = 0;
    last_used_ms_ = -1;
    control_socket_ = -1;
    root_.clear();
    current_folder_ = QStringLiteral("/");
}

void FtpConnection::emit_log(const QString &line) const
{
    if (log_)
        log_(line);
}

QString FtpConnection::resolve(const QString &path) const
{
    return ftp_resolve_path(current_folder_, path);
}

bool FtpConnection::server_path(const QString &path, QByteArray *out, FtpResult *error) const
{
    QByteArray below;
    if (ftp_server_path(path, ftp_name_encoding(account_.name_conversion), &below)) {
        // Below the login folder.
        *out = root_.isEmpty() ? below : below == "/" ? root_ : root_ + below;
        return true;
    }
    if (error) {
        *error = FtpResult::failure(ftp_name_is_sendable(path)
                                        ? QStringLiteral("名称“%1”含有FTP服务器编码无法表示的字符").arg(path)
                                        : QStringLiteral("名称含有不允许的控制字符"));
    }
    return false;
}

FtpResult FtpConnection::run(Call &call)
{
    const QString host = account_.host.trimmed();
    if (host.isEmpty())
        return FtpResult::failure(QStringLiteral("没有设置FTP服务器地址"));
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("/\\@?#%").contains(c))
            return FtpResult::failure(QStringLiteral("FTP服务器地址“%1”无效").arg(host));
    }
    if (!ftp_name_is_sendable(account_.user) || !ftp_name_is_sendable(account_.password))
        return FtpResult::failure(QStringLiteral("FTP用户名或密码含有不允许的控制字符"));

    if (!curl_)
        curl_ = curl_easy_init();
    if (!multi_)
        multi_ = curl_multi_init();
    CURL *c = static_cast<CURL *>(curl_);
    CURLM *m = static_cast<CURLM *>(multi_);
    if (!c || !m)
        return FtpResult::failure(QStringLiteral("无法建立FTP会话"));
    curl_easy_reset(c); // keeps the live control connection

    call.self = this;
    // Account texts in the server's spelling too.
    const FtpNameEncoding encoding = ftp_name_encoding(account_.name_conversion);
    QByteArray user, password;
    if (!ftp_encode_name(account_.user, encoding, &user))
        user = account_.user.toUtf8();
    if (!ftp_encode_name(account_.password, encoding, &password))
        password = account_.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, call.url.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // A PASV reply naming another host is ignored: data goes to the server we chose.
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(account_.connect_timeout_ms));
    // The reply limit also covers the wait for the server's word after a
    // transfer's last byte, so a transfer gets the longer one; a transfer
    // that stalls is caught by the low-speed limit.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     seconds_from_ms(call.transfer
                                         ? std::max(account_.final_reply_timeout_ms, account_.response_timeout_ms)
                                         : account_.response_timeout_ms));
    if (call.transfer && account_.idle_timeout_ms > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds_from_ms(account_.idle_timeout_ms));
    }
    // A kept connection idle for a few seconds, or one on which the server
    // has spoken unasked (its 421 before hanging up), may be one the server
    // has dropped: libcurl then closes it unused, as dead (no QUIT into a
    // socket the server no longer reads), and opens a new one. Reusing such
    // a connection has libcurl read freed memory.
    const bool suspect = has_pending_input(control_socket_);
    if (suspect) {
        emit_log(QStringLiteral("* FTP服务器已关闭空闲连接，改用新的连接"));
        // libcurl counts idle time in whole seconds: one is waited out, so
        // the connection is closed, not merely passed over and kept.
        const qint64 idle_ms = last_used_ms_ < 0 ? 0 : monotonic_ms() - last_used_ms_;
        if (idle_ms < 1050)
            std::this_thread::sleep_for(std::chrono::milliseconds(1050 - idle_ms));
    }
    curl_easy_setopt(c, CURLOPT_MAXAGE_CONN,
                     suspect ? 0L : static_cast<long>(std::max(0, account_.reuse_idle_ms / 1000)));
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &FtpCallbacks::sockopt);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &call);
    if (call.filetime)
        curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, call.error_buffer);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &FtpCallbacks::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &call);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &call);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &write_cb);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &call);
    if (call.nobody)
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (!call.custom_request.isEmpty())
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, call.custom_request.constData());
    if (call.source) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &read_cb);
        curl_easy_setopt(c, CURLOPT_READDATA, &call);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(call.source_size));
    }
    curl_slist *quote = nullptr;
    for (const QByteArray &command : call.quote)
        quote = curl_slist_append(quote, command.constData());
    if (quote)
        curl_easy_setopt(c, CURLOPT_QUOTE, quote);

    curl_socket_t control = CURL_SOCKET_BAD;
    CURLcode rc = perform(m, c, &control);
    long new_connections = 0;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &new_connections);
    // A control connection kept from an earlier call may have died or idled
    // out meanwhile (the server, a router, or the reply clock of the
    // transfer library running since its last reply). When such a call
    // failed before the server answered anything (or answered only 421,
    // closing) and before any data moved, it is run once more on a new
    // connection.
    if (rc != CURLE_OK && rc != CURLE_ABORTED_BY_CALLBACK && new_connections == 0 && call.moved == 0
        && (call.replies == 0 || call.first_reply_code == 421) && !call.sink_failed && !call.source_failed
        && (!call.source || call.source->seek(0))) {
        emit_log(QStringLiteral("* 与FTP服务器的连接已断开，重新连接"));
        call.replies = 0;
        call.first_reply_code = 0;
        call.last_error_code = 0;
        call.last_error_reply.clear();
        call.pending_in.clear();
        call.error_buffer[0] = '\0';
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
        rc = perform(m, c, &control);
    }
    last_used_ms_ = monotonic_ms();
    control_socket_ = control;
    curl_slist_free_all(quote);
    // Nothing of this call may be reached once it returns: libcurl keeps the
    // connection and may still talk on it (closing it, say) outside a call.
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, nullptr);

    if (rc == CURLE_OK)
        return FtpResult::success();

    FtpResult r;
    r.reply = call.last_error_reply;
    QString detail = QString::fromUtf8(call.error_buffer).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(rc));
    // What failed, in our words, then why; the server's own reply (or the
    // transfer library's note) on a line of its own.
    const QString action = action_.isEmpty() ? QStringLiteral("FTP操作") : action_;
    QString what = action;
    QString why;
    switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK:
        r.stopped = true;
        r.message = QStringLiteral("传输已停止");
        return r;
    case CURLE_COULDNT_RESOLVE_HOST:
        what = QStringLiteral("连接FTP服务器");
        why = QStringLiteral("找不到服务器地址");
        break;
    case CURLE_COULDNT_CONNECT:
        what = call.replies == 0 ? QStringLiteral("连接FTP服务器") : action;
        why = QStringLiteral("无法连接到服务器");
        break;
    case CURLE_WEIRD_SERVER_REPLY:
        what = QStringLiteral("连接FTP服务器");
        why = QStringLiteral("服务器的应答无法识别");
        break;
    case CURLE_LOGIN_DENIED:
        what = QStringLiteral("登录FTP服务器");
        why = QStringLiteral("用户名或密码不正确");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        why = QStringLiteral("服务器响应超时");
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        why = QStringLiteral("与服务器的连接中断");
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        why = QStringLiteral("服务器拒绝访问");
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        why = QStringLiteral("服务器上没有这个文件");
        break;
    case CURLE_UPLOAD_FAILED:
        why = QStringLiteral("服务器没有接收文件");
        break;
    case CURLE_WRITE_ERROR:
        why = call.sink_failed ? QStringLiteral("写入本地文件失败") : QStringLiteral("传输出错");
        break;
    case CURLE_READ_ERROR:
        why = QStringLiteral("读取本地文件失败");
        break;
    default:
        why = r.reply.isEmpty() ? QStringLiteral("传输出错") : QStringLiteral("服务器拒绝了此操作");
        break;
    }
    if (call.source_failed)
        why = QStringLiteral("读取本地文件失败");
    if (r.reply.startsWith(QLatin1String("421")))
        why = QStringLiteral("服务器关闭了连接");
    r.reason = why;
    r.detail = r.reply.isEmpty() ? QStringLiteral("详细信息：") + detail : QStringLiteral("服务器回复：") + r.reply;
    r.message = what + QStringLiteral("失败：") + why + QLatin1Char('\n') + r.detail;
    return r;
}

FtpResult FtpConnection::connect(const FtpAccount &account)
{
    set_account(account);
    return connect();
}

FtpResult FtpConnection::connect()
{
    disconnect();
    stop_requested_ = false;
    Action action(this, "连接FTP服务器");
    Call call;
    // No folder in the URL: the session stays where the server put it.
    call.url = ftp_url(account_.host, account_.port, "/", true);
    call.url.chop(3); // "%2F"
    call.nobody = true;
    FtpResult r = run(call);
    if (!r.ok) {
        disconnect();
        return r;
    }
    connected_ = true;
    char *entry = nullptr;
    curl_easy_getinfo(static_cast<CURL *>(curl_), CURLINFO_FTP_ENTRY_PATH, &entry);
    // Kept as the server's bytes: it goes back unchanged in every path.
    QByteArray root = entry ? QByteArray(entry) : QByteArray();
    while (root.endsWith('/'))
        root.chop(1);
    root_ = root.startsWith('/') ? root : QByteArray();
    current_folder_ = QStringLiteral("/");
    return r;
}

FtpResult FtpConnection::change_folder(const QString &path)
{
    stop_requested_ = false;
    Action action(this, "打开文件夹");
    const QString target = resolve(path);
    FtpResult r;
    QByteArray raw;
    if (!server_path(target, &raw, &r))
        return r;
    Call call;
    call.url = ftp_url(account_.host, account_.port, raw, true);
    call.nobody = true;
    r = run(call);
    if (r.ok)
        current_folder_ = target;
    return r;
}

FtpResult FtpConnection::list(QList<FtpEntry> *entries, const QString &path)
{
    stop_requested_ = false;
    Action action(this, "列目录");
    entries->clear();
    const QString target = path.isEmpty() ? current_folder_ : resolve(path);
    FtpResult r;
    QByteArray raw;
    if (!server_path(target, &raw, &r))
        return r;
    r = list_raw(raw, entries);
    if (r.ok)
        convert_list_times(raw, entries);
    const FtpNameEncoding encoding = ftp_name_encoding(account_.name_conversion);
    for (FtpEntry &e : *entries)
        e.name = ftp_decode_name(e.raw_name, encoding);
    return r;
}

void FtpConnection::convert_list_times(const QByteArray &raw_folder, QList<FtpEntry> *entries)
{
    if (!list_offset_known_) {
        // One listed file with a time to the minute, asked again with MDTM
        // (always UTC): the difference is the offset of the LIST clock.
        const FtpEntry *probe = nullptr;
        for (const FtpEntry &e : std::as_const(*entries)) {
            if (!e.modified_is_utc && e.modified_has_time && !e.is_folder && !e.is_link && !e.raw_name.contains('/')) {
                probe = &e;
                break;
            }
        }
        if (!probe)
            return; // learnt from a later listing
        list_offset_known_ = true;
        Call call;
        call.url = ftp_url(account_.host, account_.port,
                           (raw_folder.endsWith('/') ? raw_folder : raw_folder + '/') + probe->raw_name, false);
        call.nobody = true;
        call.filetime = true;
        curl_off_t stamp = -1;
        if (run(call).ok)
            curl_easy_getinfo(static_cast<CURL *>(curl_), CURLINFO_FILETIME_T, &stamp);
        if (stamp >= 0) {
            const qint64 seconds = probe->modified.toSecsSinceEpoch() - qint64(stamp);
            // Listed to the minute: the offset is whole quarter hours.
            const qint64 offset = qint64(std::llround(double(seconds) / 900.0)) * 900;
            if (std::abs(offset) <= 14 * 3600) {
                list_offset_ = offset;
                list_offset_valid_ = true;
                emit_log(QStringLiteral("* 服务器列表时间与UTC相差 %1 分钟").arg(offset / 60));
            }
        }
    }
    if (!list_offset_valid_)
        return;
    for (FtpEntry &e : *entries) {
        if (e.modified_is_utc || !e.modified.isValid())
            continue;
        e.modified = e.modified.addSecs(-list_offset_);
        e.modified_is_utc = true;
    }
}

FtpResult FtpConnection::list_raw(const QByteArray &raw_folder, QList<FtpEntry> *entries, bool hidden)
{
    FtpResult r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool mlsd = mlsd_supported_;
        QByteArray data;
        Call call;
        call.url = ftp_url(account_.host, account_.port, raw_folder, true);
        call.transfer = true;
        if (mlsd)
            call.custom_request = "MLSD";
        else if (hidden)
            call.custom_request = "LIST -a";
        call.sink = [&data](const char *bytes, size_t n) {
            if (data.size() + qint64(n) > kMaxListingBytes)
                return false;
            data.append(bytes, qsizetype(n));
            return true;
        };
        r = run(call);
        if (!r.ok && mlsd && !r.stopped && is_unknown_command_reply(call.last_error_code)) {
            mlsd_supported_ = false; // an older server: ask with LIST from now on
            continue;
        }
        if (!r.ok && !mlsd && hidden && !r.stopped && call.last_error_code >= 500) {
            hidden = false; // a server that takes "-a" for a name
            continue;
        }
        if (r.ok)
            *entries = ftp_parse_listing(data, mlsd);
        break;
    }
    return r;
}

FtpResult FtpConnection::exists(const QByteArray &raw_path, bool *found)
{
    *found = false;
    const qsizetype slash = raw_path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : raw_path.left(slash);
    const QByteArray name = raw_path.mid(slash + 1);
    QList<FtpEntry> entries;
    const FtpResult r = list_raw(folder, &entries);
    for (const FtpEntry &e : entries)
        *found = *found || e.raw_name == name;
    return r;
}

qint64 FtpConnection::remote_size(const QByteArray &raw_path)
{
    Call call;
    call.url = ftp_url(account_.host, account_.port, raw_path, false);
    call.nobody = true;
    if (!run(call).ok)
        return -1;
    curl_off_t size = -1;
    curl_easy_getinfo(static_cast<CURL *>(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

FtpResult FtpConnection::quote(const QList<QByteArray> &commands, bool ignore_stop)
{
    Call call;
    call.url = ftp_url(account_.host, account_.port, root_.isEmpty() ? QByteArray("/") : root_, true);
    call.nobody = true;
    call.quote = commands;
    call.ignore_stop = ignore_stop;
    return run(call);
}

FtpResult FtpConnection::rename(const QString &from, const QString &to)
{
    stop_requested_ = false;
    Action action(this, "改名");
    if (to.trimmed().isEmpty() || ftp_file_name(from).isEmpty())
        return FtpResult::failure(QStringLiteral("名称不能为空"));
    const QString source = resolve(from);
    const QString target = to.contains(QLatin1Char('/')) ? resolve(to) : ftp_join(ftp_parent_folder(source), to);
    FtpResult r;
    QByteArray raw_from, raw_to;
    if (!server_path(source, &raw_from, &r) || !server_path(target, &raw_to, &r))
        return r;
    if (raw_from == raw_to)
        return FtpResult::success();
    // Many servers let RNTO replace what is there: ask first.
    bool taken = false;
    r = exists(raw_to, &taken);
    if (!r.ok)
        return r;
    if (taken) {
        r = FtpResult::failure(QStringLiteral("“%1”已经存在，不能改成这个名称").arg(ftp_display_name(target)));
        r.exists = true;
        return r;
    }
    return quote({"RNFR " + raw_from, "RNTO " + raw_to});
}

FtpResult FtpConnection::command_on(const QByteArray &verb, const QString &path)
{
    FtpResult r;
    QByteArray raw;
    if (!server_path(path, &raw, &r))
        return r;
    return quote({verb + ' ' + raw});
}

FtpResult FtpConnection::remove_file(const QString &path)
{
    stop_requested_ = false;
    Action action(this, "删除文件");
    const QString target = resolve(path);
    if (ftp_file_name(target).isEmpty())
        return FtpResult::failure(QStringLiteral("没有指定要删除的文件"));
    return command_on("DELE", target);
}

FtpResult FtpConnection::make_folder(const QString &path)
{
    stop_requested_ = false;
    Action action(this, "新建文件夹");
    return command_on("MKD", resolve(path));
}

FtpResult FtpConnection::remove_folder(const QString &path)
{
    stop_requested_ = false;
    Action action(this, "删除文件夹");
    const QString target = resolve(path);
    if (target == QLatin1String("/"))
        return FtpResult::failure(QStringLiteral("不能删除根目录"));
    // The whole tree is read first, hidden entries included: what could not
    // be removed is known before anything is deleted.
    QList<QByteArray> commands;
    FtpResult r = collect_tree(target, 0, &commands);
    if (!r.ok)
        return r;
    // One command at a time: the first refusal stops the rest.
    for (const QByteArray &command : std::as_const(commands)) {
        if (stop_requested_) {
            r = FtpResult::failure(QStringLiteral("操作已停止"));
            r.stopped = true;
            return r;
        }
        r = quote({command});
        if (!r.ok)
            return r;
    }
    return r;
}

FtpResult FtpConnection::collect_tree(const QString &path, int depth, QList<QByteArray> *commands)
{
    if (depth > kMaxFolderDepth)
        return FtpResult::failure(QStringLiteral("删除文件夹失败：目录层次过深，未删除任何内容"));
    if (stop_requested_) {
        FtpResult r = FtpResult::failure(QStringLiteral("操作已停止"));
        r.stopped = true;
        return r;
    }
    FtpResult r;
    QByteArray raw_folder;
    if (!server_path(path, &raw_folder, &r))
        return r;
    QList<FtpEntry> entries;
    r = list_raw(raw_folder, &entries, true);
    if (!r.ok)
        return r;
    const FtpNameEncoding encoding = ftp_name_encoding(account_.name_conversion);
    for (FtpEntry &e : entries) {
        e.name = ftp_decode_name(e.raw_name, encoding);
        // A name that is not one plain segment cannot be addressed safely.
        if (e.name.isEmpty() || e.name.contains(QLatin1Char('/')) || e.name == QLatin1String(".")
            || e.name == QLatin1String(".."))
            return FtpResult::failure(QStringLiteral("删除文件夹失败：“%1”中有无法删除的项目“%2”，未删除任何内容")
                                          .arg(ftp_display_name(path), e.display_name()));
        const QString child = ftp_join(path, e.name);
        // A link goes as a file: never into what it points at.
        if (e.is_folder && !e.is_link) {
            r = collect_tree(child, depth + 1, commands);
            if (!r.ok)
                return r;
        } else {
            QByteArray raw;
            if (!server_path(child, &raw, &r))
                return r;
            commands->append("DELE " + raw);
        }
    }
    commands->append("RMD " + raw_folder);
    return r;
}

FtpResult FtpConnection::download(const QString &remote_path, const QString &local_file, const FtpProgress &progress)
{
    stop_requested_ = false;
    Action action(this, "下载");
    const QString source = resolve(remote_path);
    FtpResult r;
    QByteArray raw;
    if (!server_path(source, &raw, &r))
        return r;
    if (local_file.isEmpty())
        return FtpResult::failure(QStringLiteral("没有指定本地文件"));
    QDir().mkpath(QFileInfo(local_file).absolutePath());

    // Written beside the target and put in place only when complete.
    QSaveFile file(local_file);
    if (!file.open(QIODevice::WriteOnly))
        return FtpResult::failure(QStringLiteral("无法写入本地文件：%1").arg(file.errorString()));

    Call call;
    call.url = ftp_url(account_.host, account_.port, raw, false);
    call.transfer = true;
    call.progress = progress;
    call.sink = [&file](const char *bytes, size_t n) { return file.write(bytes, qint64(n)) == qint64(n); };
    r = run(call);
    if (!r.ok) {
        file.cancelWriting();
        return r;
    }
    if (!file.commit())
        return FtpResult::failure(QStringLiteral("写入本地文件失败：%1").arg(file.errorString()));
    return r;
}

FtpResult FtpConnection::upload(const QString &local_file, const QString &remote_path, const FtpProgress &progress)
{
    stop_requested_ = false;
    Action action(this, "上传");
    const QString target = resolve(remote_path);
    if (ftp_file_name(target).isEmpty())
        return FtpResult::failure(QStringLiteral("没有指定服务器上的文件名"));
    FtpResult r;
    QByteArray raw;
    if (!server_path(target, &raw, &r))
        return r;
    QFile file(local_file);
    if (!file.open(QIODevice::ReadOnly))
        return FtpResult::failure(QStringLiteral("无法读取本地文件：%1").arg(file.errorString()));

    sweep_stale_uploads(raw.left(raw.lastIndexOf('/') + 1));
    const QByteArray temp = sibling_name(raw, "upload");
    Call call;
    call.url = ftp_url(account_.host, account_.port, temp, false);
    call.transfer = true;
    call.upload = true;
    call.progress = progress;
    call.source = &file;
    call.source_size = file.size();
    if (progress) {
        FtpUploadWatch watch(account_, temp, server_size_watch_);
        call.server_size = watch.size();
        r = run(call);
        watch.stop();
        call.server_size = nullptr;
    } else {
        r = run(call);
    }
    if (r.ok) {
        // A server that confirmed less than it was sent holds no document.
        const qint64 stored = remote_size(temp);
        if (stored >= 0 && stored != file.size())
            r = FtpResult::failure(QStringLiteral("服务器上的文件不完整（%1 / %2 字节）").arg(stored).arg(file.size()));
    }
    if (r.ok) {
        r = quote({"RNFR " + temp, "RNTO " + raw});
        // Some servers do not rename onto an existing file: the old one is
        // moved aside first and back again should the new one not follow.
        const QByteArray aside = sibling_name(raw, "replaced");
        if (!r.ok && !r.stopped && quote({"RNFR " + raw, "RNTO " + aside}).ok) {
            r = quote({"RNFR " + temp, "RNTO " + raw});
            if (!(r.ok ? quote({"DELE " + aside}, true) : quote({"RNFR " + aside, "RNTO " + raw}, true)).ok)
                emit_log(QStringLiteral("* 未能清理服务器上替换下来的文件"));
        }
    }
    if (!r.ok) {
        const bool stopped = r.stopped;
        if (!quote({"DELE " + temp}, true).ok)
            emit_log(QStringLiteral("* 未能删除服务器上的临时文件"));
        r.stopped = stopped;
    }
    return r;
}

void FtpConnection::sweep_stale_uploads(const QByteArray &raw_folder)
{
    QList<FtpEntry> entries;
    const QByteArray folder = raw_folder.isEmpty() ? QByteArray("/") : raw_folder;
    if (!list_raw(folder, &entries, true).ok)
        return;
    convert_list_times(folder, &entries);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QByteArray> deletions;
    for (const FtpEntry &e : std::as_const(entries)) {
        // Only ours, and only old ones: another client's upload may be
        // running into a young one. A time of an unknown clock may be off
        // by up to 14 hours.
        const qint64 slack = e.modified_is_utc ? 0 : 14 * 3600;
        if (e.is_folder || !is_upload_temp_name(e.raw_name) || !e.modified.isValid()
            || e.modified.secsTo(now) < kStaleUploadSecs + slack)
            continue;
        deletions.append("DELE " + (folder.endsWith('/') ? folder : folder + '/') + e.raw_name);
    }
    for (const QByteArray &command : std::as_const(deletions)) {
        if (quote({command}, true).ok)
            emit_log(QStringLiteral("* 已清理中断上传留下的临时文件"));
    }
}

FtpResult ftp_test_connection(const FtpAccount &account)
{
    FtpConnection connection(account);
    FtpResult r = connection.connect();
    connection.disconnect();
    return r;
}

} // namespace manudesk
