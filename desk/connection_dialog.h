#pragma once
// The connection dialog, its help window, the "connecting" notice and the
// administrator password prompt for a new embedded database.

#include "engine/connection.h"
#include "engine/startup.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace manudesk {

// Untitled notice shown while a connection is attempted.
class ConnectingNotice : public QWidget {
    Q_OBJECT
public:
    explicit ConnectingNotice(QWidget *parent = nullptr);
    void show_now();
};

class ConnectionHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionHelpWindow(QWidget *parent = nullptr);
    static QString help_text();
};

// Asks for the administrator password of a new database, twice.
class AdminPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminPasswordDialog(QWidget *parent = nullptr);
    QString password() const;
    // The password, or "" when cancelled.
    static QString ask(QWidget *parent);

public slots:
    void accept() override;

private:
    QLineEdit *first_;
    QLineEdit *second_;
};

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionDialog(QWidget *parent = nullptr);
    ~ConnectionDialog() override;

    ConnectionDialogEnd end() const { return end_; }

    // Replaceable for tests: the connect call (empty: connect_database) and
    // the password prompt.
    Connector connector;
    std::function<QString(QWidget *)> ask_admin_password;

    // Runs the dialog modal and tells how it ended.
    static ConnectionDialogEnd run(QWidget *parent = nullptr);

public slots:
    void reject() override; // Escape does not close it

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_connect();
    void on_cancel();
    void on_help();
    void on_kind_changed();
    void on_choose_file();

private:
    bool embedded() const;
    bool connect_embedded(ConnectionParams *params);
    // False when the database still has no administrator (declined or failed).
    bool offer_administrator();
    void finish(ConnectionDialogEnd end);

    QComboBox *kind_;
    QLabel *server_label_;
    QLineEdit *server_;
    QLineEdit *user_;
    QLineEdit *password_;
    QPushButton *help_button_;
    QPushButton *choose_file_;
    QPointer<ConnectionHelpWindow> help_;
    bool help_shown_ = false;
    bool closing_ = false;
    bool attempting_ = false; // a connection attempt runs
    ConnectionDialogEnd end_ = ConnectionDialogEnd::Closed;
    // The box keeps one text per kind, so switching back restores it.
    QString sqlite_text_;
    QString server_text_;
};

} // namespace manudesk
