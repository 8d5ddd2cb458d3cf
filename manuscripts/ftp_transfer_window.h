#pragma once
// The untitled transfer window: the transfer log and a progress bar, opened
// whenever a download or an upload is handed over. A window of its own,
// owned by the main window rather than by whichever window started the
// transfer, so a failure's log stays until the user closes it.

#include "manuscripts/ftp_transfer.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace manudesk {

class FtpTransferWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kName = QStringLiteral("FTP传输窗口");
    explicit FtpTransferWindow(QWidget *parent = nullptr);

    // The open window, or a new one.
    static FtpTransferWindow *open();
    static FtpTransferWindow *current();

private:
    void started();
    void ended(FtpTransfer::Kind kind, FtpTransfer::State state, const QString &message);
    void tick();

    QLabel *label_ = nullptr;
    QPlainTextEdit *log_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QPushButton *close_ = nullptr;
    QTimer *timer_ = nullptr;
};

} // namespace manudesk
