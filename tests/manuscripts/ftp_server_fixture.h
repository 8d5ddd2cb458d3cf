#pragma once
// A real FTP server for the tests: pyftpdlib on 127.0.0.1 with a free port,
// started by the test and ended with it, plus small file helpers.

#include "engine/app_state.h"
#include "manuscripts/ftp_connection.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>

namespace ftp_fixture {

using manudesk::FtpAccount;
using manudesk::FtpEntry;

inline const QString kUser = QStringLiteral("editor");
inline const QString kPassword = QStringLiteral("Pw#9-secret");

// The server. The mode is a kind with options joined by ",":
// "utf8" (MLSD, names in UTF-8, a folder "hostile" whose listing carries names
// with path steps; names that are not UTF-8 on disk go out as their bytes),
// "gbk" (names in GBK, no MLSD, as older servers), "throttle" (data at
// 64 KiB/s), "silent" (accepts, never answers); options "rate=<bytes/s>"
// (throttled data, taken in bursts), "steady=<bytes/s>" (uploads taken in
// at an even pace), "home=<folder>" (the login folder, below the server's
// "/", as a server without chroot), "idle=<s>" (drops an idle control
// connection, as servers with an idle time-out do), "halfclose=<s>" (after
// that idle time answers 421 and stops sending, the socket left half open,
// as vsftpd does), "keep" (RNTO onto an existing name fails, as on Windows
// servers), "hide" (LIST leaves out names starting with "." unless asked
// with "LIST -a", as vsftpd does). In every mode a folder named "locked"
// opens but its listing is refused.
inline const char kServerScript[] = R"PY(
import logging, os, sys, threading
from pyftpdlib import handlers as H
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer

root, spec, user, password = sys.argv[1:5]
mode, *options = spec.split(',')
options = dict((o.split('=', 1) + [''])[:2] for o in options)

# Ends with the test: its end closes our standard input.
def watch_parent():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()

if mode == 'silent':
    # Takes connections and never answers.
    import socket
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    held = []
    while True:
        held.append(listener.accept()[0])
logging.basicConfig(level=logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm='elradfmwMT')

HOSTILE = ['../../evil.txt']

class FS(AbstractedFS):
    def _hostile(self, basedir):
        return mode == 'utf8' and basedir.rstrip('/').endswith('/hostile')
    def format_list(self, basedir, listing, ignore_err=True):
        for line in AbstractedFS.format_list(self, basedir, listing, ignore_err):
            yield self._out(line)
        if self._hostile(basedir):
            for name in HOSTILE:
                yield ('-rw-r--r--   1 owner    group           5 Jan 01  2024 %s\r\n' % name).encode()
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        for line in AbstractedFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err):
            yield self._out(line)
        if self._hostile(basedir):
            for name in HOSTILE:
                yield ('modify=20240101000000;size=5;type=file; %s\r\n' % name).encode()
    def _out(self, line):
        if mode != 'gbk':
            return line
        return line.decode('utf8', 'surrogateescape').encode('gbk', 'surrogateescape')

class Handler(H.FTPHandler):
    abstracted_fs = FS
    authorizer = auth
    auth_failed_timeout = 0
    banner = 'manudesk test server'
    # Names are bytes on disk: what is not UTF-8 travels as it is, both ways.
    unicode_errors = 'surrogateescape'
    def on_login(self, username):
        if 'home' in options:
            self.fs.cwd = options['home']

if 'idle' in options:
    Handler.timeout = int(options['idle'])

if 'halfclose' in options:
    import socket
    Handler.timeout = float(options['halfclose'])
    def half_close(self):
        try:
            self.socket.sendall(b'421 Timeout.\r\n')
            self.socket.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        self.dropped = True
    def ignore_when_dropped(self):
        if getattr(self, 'dropped', False):
            self._in_buffer = []
            self._in_buffer_len = 0
            return
        return H.FTPHandler.found_terminator(self)
    Handler.handle_timeout = half_close
    Handler.found_terminator = ignore_when_dropped

def refuse_locked(command):
    plain = getattr(H.FTPHandler, command)
    def refusing(self, path, *rest):
        if os.path.basename(path.rstrip('/')) == 'locked':
            self.respond('550 Permission denied.')
            return
        return plain(self, path, *rest)
    setattr(Handler, command, refusing)
for command in ('ftp_LIST', 'ftp_MLSD', 'ftp_NLST'):
    refuse_locked(command)

if 'hide' in options:
    def noting_list_all(self, line, cmd, arg):
        self.list_all = cmd == 'LIST' and '-a' in arg.lower().split()
        return H.FTPHandler.pre_process_command(self, line, cmd, arg)
    Handler.pre_process_command = noting_list_all
    shown_list = FS.format_list
    def hiding_list(self, basedir, listing, ignore_err=True):
        if not getattr(self.cmd_channel, 'list_all', False):
            listing = [n for n in listing if not n.startswith('.')]
        return shown_list(self, basedir, listing, ignore_err)
    FS.format_list = hiding_list

if 'keep' in options:
    def rnto_keeping(self, path):
        if self._rnfr and os.path.exists(path):
            self._rnfr = None
            self.respond('550 Cannot create a file when that file already exists.')
            return
        return H.FTPHandler.ftp_RNTO(self, path)
    Handler.ftp_RNTO = rnto_keeping

if mode == 'gbk':
    cmds = dict(H.proto_cmds)
    del cmds['MLSD']
    del cmds['MLST']
    Handler.proto_cmds = cmds
    Handler.decode = lambda self, b: b.decode('gbk', self.unicode_errors)
    Handler.push = lambda self, s: super(H.FTPHandler, self).push(s.encode('gbk', 'replace'))

if 'steady' in options:
    class Steady(H.ThrottledDTPHandler):
        # Takes data in at an even pace, as a slow disk would: a pause
        # after every chunk, in proportion to its size.
        read_limit = int(options['steady'])
        ac_in_buffer_size = 32768
        def _throttle_bandwidth(self, len_chunk, max_speed):
            if len_chunk <= 0:
                return
            def unsleep():
                self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)
            self.del_channel()
            self._cancel_throttler()
            self._throttler = self.ioloop.call_later(len_chunk / float(max_speed), unsleep,
                                                     _errback=self.handle_error)
    Handler.dtp_handler = Steady
elif mode == 'throttle' or 'rate' in options:
    class Slow(H.ThrottledDTPHandler):
        read_limit = int(options.get('rate', 64 * 1024))
        write_limit = read_limit
    Handler.dtp_handler = Slow

server = FTPServer(('127.0.0.1', 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

inline QString python_with_pyftpdlib()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

class FtpServer {
public:
    ~FtpServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool start(const QString &python, const QString &script, const QString &folder, const QString &mode)
    {
        root = folder;
        python_ = python;
        script_ = script;
        mode_ = mode;
        QDir().mkpath(root);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(python, {script, root, mode, kUser, kPassword});
        return process.waitForStarted(10000);
    }

    // Ends the server at once, as a crash or a pulled cable would.
    void kill()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // The same server again, on the same folder (a new port).
    bool restart()
    {
        kill();
        return start(python_, script_, root, mode_) && wait_ready();
    }

    // The server prints its port once it listens.
    bool wait_ready()
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < 20000) {
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(200);
        }
        if (!process.canReadLine()) {
            qWarning() << "ftp server did not start:" << process.readAllStandardError();
            return false;
        }
        port = process.readLine().trimmed().toInt();
        return port > 0;
    }

    FtpAccount account(int name_conversion = 1) const
    {
        FtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = port;
        a.user = kUser;
        a.password = kPassword;
        a.name_conversion = name_conversion;
        return a;
    }

    QString disk(const QString &relative) const { return QDir(root).filePath(relative); }

    QProcess process;
    QString root;
    int port = 0;

private:
    QString python_;
    QString script_;
    QString mode_;
};

inline QByteArray random_bytes(qsizetype size)
{
    QList<quint32> words((size + 3) / 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

inline bool write_file(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file whose name is the given bytes, whatever they spell.
inline bool write_raw_named_file(const QString &folder, const QByteArray &name, const QByteArray &data)
{
    // Qt would turn bytes that are not UTF-8 into U+FFFD: the C library keeps them.
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    std::FILE *f = std::fopen(path.constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), f) == size_t(data.size());
    return std::fclose(f) == 0 && ok;
}

inline QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline const FtpEntry *find_entry(const QList<FtpEntry> &entries, const QString &name)
{
    for (const FtpEntry &e : entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

inline QStringList files_under(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A server to start: its root folder, its mode, and a folder to make under
// the root first (a login home), if any.
struct ServerPlan {
    FtpServer *server;
    QString root;
    QString mode;
    QString home = {};
};

// Writes the server script into `work` and starts every planned server at
// once, then waits for each to listen. False, with the reason logged, when
// python3 with pyftpdlib is missing or a server does not start.
inline bool start_servers(const QString &work, const QList<ServerPlan> &plans)
{
    const QString python = python_with_pyftpdlib();
    if (python.isEmpty()) {
        qWarning("python3 with pyftpdlib is needed (Debian package python3-pyftpdlib)");
        return false;
    }
    const QString script = QDir(work).filePath(QStringLiteral("ftp_server.py"));
    if (!write_file(script, kServerScript))
        return false;
    for (const ServerPlan &p : plans) {
        if (!p.home.isEmpty() && !QDir().mkpath(QDir(p.root).filePath(p.home)))
            return false;
        if (!p.server->start(python, script, p.root, p.mode)) {
            qWarning() << "ftp server did not start in" << p.root;
            return false;
        }
    }
    for (const ServerPlan &p : plans)
        if (!p.server->wait_ready())
            return false;
    return true;
}

// Starts the server in `mode`, its script and root under `folder`, and points
// the program's FTP settings at it.
inline bool start_for_program(FtpServer &server, const QString &python, const QString &folder, const QString &mode)
{
    const QString script = QDir(folder).filePath(QStringLiteral("ftp_server.py"));
    if (!write_file(script, kServerScript)
        || !server.start(python, script, QDir(folder).filePath(QStringLiteral("ftproot_") + mode), mode)
        || !server.wait_ready())
        return false;
    manudesk::app_state().ftp_settings = {QStringLiteral("127.0.0.1"), server.port, kUser, kPassword, 1};
    return true;
}

} // namespace ftp_fixture
