/*
 * Declares the dialog that edits the FTP account and name encoding; its buttons test or save a
 * snapshot of the boxes.
 */
#pragma once
// FTP账号设置: the FTP account and the name-conversion flag.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace manudesk {

struct FtpSettingsInput;

class FtpSettingsWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("FTP账号设置");
    explicit FtpSettingsWindow(QWidget *parent = nullptr);

private:
    // Reads the boxes at the moment of the call; nothing is cached between a test and a save.
    FtpSettingsInput input() const;
    void check();
    void save();

    QLineEdit *host_ = nullptr;
    QLineEdit *port_ = nullptr;
    QLineEdit *user_ = nullptr;
    QLineEdit *password_ = nullptr;
    QRadioButton *plain_ = nullptr;
    QRadioButton *utf8_ = nullptr;
    QPushButton *check_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace manudesk
