#pragma once
// The login window: an untitled picture-shaped window in front of the main
// window; it signs the user in through login.h.

#include "engine/startup.h"

#include <QComboBox>
#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QToolButton;

namespace manudesk {

class RefillCombo;

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);

    LoginWindowEnd end() const { return end_; }
    static LoginWindowEnd run(QWidget *parent = nullptr);

public slots:
    void reject() override; // Escape does not close it

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_login();
    void on_cancel();
    void on_back();
    void on_hot_key();

private:
    void finish(LoginWindowEnd end);

    QPixmap picture_;
    QLabel *title_;
    QLineEdit *user_;
    RefillCombo *users_;
    QLineEdit *password_;
    bool closing_ = false;
    QPoint drag_offset_;
    LoginWindowEnd end_ = LoginWindowEnd::Closed;
};

} // namespace manudesk
