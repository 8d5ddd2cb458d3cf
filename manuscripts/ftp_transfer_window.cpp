/*
 * Shows the log and progress of the store's transfers in a single window. open() creates it or
 * reuses it with the bar reset, while the log keeps growing. Store signals bring the log lines,
 * starts and ends; the percentage is polled by a timer that runs from started() until neither task
 * is running. A finished transfer closes the window, a failed or stopped one leaves it open.
 */
#include "manuscripts/ftp_transfer_window.h"

#include "desk/form_widgets.h"
#include "desk/main_window.h"
#include "manuscripts/ftp_store.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// Turns null by itself when the window is deleted, which makes open() build a new one.
QPointer<FtpTransferWindow> g_window;
} // namespace

FtpTransferWindow::FtpTransferWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Never what keeps the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(kName);
    setWindowTitle(QStringLiteral(" "));

    label_ = new QLabel(QStringLiteral("数据传输中，请耐心等待......"), this);
    label_->setObjectName(QStringLiteral("标签1"));
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("编辑框_日志框"));
    log_->setReadOnly(true);
    // The log runs on over several transfers; beyond 5000 lines the oldest are dropped.
    log_->setMaximumBlockCount(5000);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("进度条1"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    close_ = make_button(QStringLiteral("按钮_关闭"), QStringLiteral("关闭"), this);
    close_->setAutoDefault(false);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟1"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(bar_, 1);
    bottom->addWidget(close_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(log_, 1);
    layout->addLayout(bottom);
    resize(520, 320);

    FtpStore &store = FtpStore::instance();
    // With `this` as the context, the connections end with the window, so a transfer that goes on
    // without it calls nothing deleted.
    connect(&store, &FtpStore::log_line, this,
            [this](FtpTransfer::Kind, const QString &line) { log_->appendPlainText(line); });
    connect(&store, &FtpStore::transfer_started, this, [this] { started(); });
    connect(&store, &FtpStore::transfer_ended, this, &FtpTransferWindow::ended);
    connect(timer_, &QTimer::timeout, this, &FtpTransferWindow::tick);
    // Stops a download only; an upload goes on without the window.
    connect(close_, &QPushButton::clicked, this, [this] {
        FtpStore::instance().download_task().stop();
        close();
    });
}

FtpTransferWindow *FtpTransferWindow::open()
{
    if (!g_window) {
        g_window = new FtpTransferWindow(MainWindow::instance());
        g_window->show();
    }
    // A new transfer: fresh progress, the log goes on.
    g_window->label_->setText(QStringLiteral("数据传输中，请耐心等待......"));
    g_window->bar_->setValue(0);
    g_window->raise();
    return g_window;
}

FtpTransferWindow *FtpTransferWindow::current()
{
    return g_window;
}

void FtpTransferWindow::started()
{
    // Starting a timer that already runs just restarts its interval, so a second transfer may
    // begin during the first.
    timer_->start(500);
    tick();
}

void FtpTransferWindow::tick()
{
    const int percent = FtpStore::instance().progress_percent();
    // With -1 the bar stays where it was, which is 0 right after open().
    if (percent >= 0)
        bar_->setValue(percent);
}

void FtpTransferWindow::ended(FtpTransfer::Kind kind, FtpTransfer::State state, const QString &message)
{
    FtpStore &store = FtpStore::instance();
    // The timer serves both tasks: when a download ends during an upload, it has to go on ticking
    // for the upload.
    const FtpTransfer &other = kind == FtpTransfer::Kind::Download ? store.upload_task() : store.download_task();
    if (!other.is_running())
        timer_->stop();
    // Picks up the final percentage, which may have changed since the last timer tick.
    tick();
    if (state == FtpTransfer::State::Finished) {
        close();
        return;
    }
    // A failed or stopped transfer leaves its log for the user to read.
    // The message already says what failed.
    log_->appendPlainText(QStringLiteral("* ") + message);
    label_->setText(message);
}

} // namespace manudesk
