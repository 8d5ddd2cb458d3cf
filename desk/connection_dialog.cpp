/*
 * Asks for the database, tries to connect and stores the parameters that worked. An embedded file
 * that does not exist can be created on the way, with an administrator password asked for first; a
 * server attempt needs address, user and password. Once the shared connection is open, the dialog
 * makes sure that an administrator exists before it stores anything and ends. Flags keep the steps
 * apart: one blocks the buttons during an attempt, another lets the dialog close only through its
 * own ending. A painted notice, a help window and a password dialog serve these steps.
 */
#include "desk/connection_dialog.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/schema.h"
#include "engine/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kTitle = QStringLiteral("n");
const QString kServerLabel = QStringLiteral("服务器地址");
const QString kFileLabel = QStringLiteral("数据库文件");
const QString kShowHelp = QStringLiteral("显示帮助");
const QString kHideHelp = QStringLiteral("关闭帮助");
const QString kCloseHelpFirst = QStringLiteral("请先关闭数据库接接帮助说明");
const QString kNoServer = QStringLiteral("请填写服务器名称或IP地址！");
const QString kNoFile = QStringLiteral("请填写数据库文件的路径！");
const QString kNoUser = QStringLiteral("请填写数据库用户名！");
const QString kNoPassword = QStringLiteral("请填写数据库密码！");
const QString kConnectFailed = QStringLiteral("数据库连接失败，请检查相关设置是否正确。");
const QString kCancelQuestion = QStringLiteral("确定要取消登录么？");
const QString kCreateQuestion = QStringLiteral("数据库文件不存在，是否在此位置创建新的数据库？\n%1");
const QString kCreateFailed = QStringLiteral("数据库创建失败：%1");
const QString kSeedQuestion = QStringLiteral("数据库中还没有管理员账号，是否现在设置管理员(admin)的密码？");
const QString kSeedFailed = QStringLiteral("管理员账号设置失败：%1");
const QString kNoAdministrator =
    QStringLiteral("数据库中没有管理员账号，无法登录。连接信息未保存，请设置管理员(admin)的密码后再连接。");
const QString kChooseFileCaption = QStringLiteral("选择数据库文件");
const QString kDatabaseFilter = QStringLiteral("数据库文件 (*.db *.sqlite *.sqlite3);;所有文件 (*)");
const QString kStoreFailed = QStringLiteral("数据库连接信息未能保存，下次启动时需重新填写。");
} // namespace

// ---- notice ----

ConnectingNotice::ConnectingNotice(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("数据库连接提示"));
    auto *label = new QLabel(QStringLiteral("正在努力登录服务器......"), this);
    label->setObjectName(QStringLiteral("标签1"));
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 24, 36, 24);
    layout->addWidget(label);
    // In a Qt style sheet the :: of a namespaced class is written as --, so this selector matches
    // the notice itself and not its label.
    setStyleSheet(QStringLiteral("manudesk--ConnectingNotice{background:#fdfdf6;border:1px solid #8a9bb0;}"
                                 "QLabel{font-size:15px;}"));
    // A plain QWidget subclass draws the background and border of a style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
}

void ConnectingNotice::show_now()
{
    // The size must be final before the window is centred, because the position is worked out from
    // its own rectangle. With a parent centred at (500, 400) and a notice of 300 by 100, whose
    // centre is (149, 49), the corner goes to (351, 351). Without a visible parent the primary
    // screen is used.
    adjustSize();
    if (const QWidget *p = parentWidget(); p && p->isVisible())
        move(p->geometry().center() - rect().center());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Painted before the attempt starts, so it never shows up empty.
    repaint();
    // Lets the window system's events through while clicks and keys stay queued, so no button of
    // the dialog can act between the notice and the attempt.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

// ---- help ----

ConnectionHelpWindow::ConnectionHelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window hints give a title bar without a close button; the dialog's help button opens and
    // closes this window and keeps its own text in step.
    setObjectName(QStringLiteral("数据库连接说明窗口"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("数据库连接说明"), this);
    label->setObjectName(QStringLiteral("标签1"));
    auto *box = new QPlainTextEdit(this);
    box->setObjectName(QStringLiteral("编辑框1"));
    box->setReadOnly(true);
    box->setPlainText(help_text());
    layout->addWidget(label);
    layout->addWidget(box);
    resize(420, 360);
}

QString ConnectionHelpWindow::help_text()
{
    // The text is a resource built into the program; an empty text is returned if it cannot be
    // opened.
    QFile f(QStringLiteral(":/conhelp.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// ---- administrator password ----

AdminPasswordDialog::AdminPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置管理员密码"));
    setObjectName(QStringLiteral("设置管理员密码"));
    first_ = make_edit(QStringLiteral("编辑框_管理员密码"), this);
    first_->setEchoMode(QLineEdit::Password);
    second_ = make_edit(QStringLiteral("编辑框_确认密码"), this);
    second_->setEchoMode(QLineEdit::Password);
    auto *ok = make_button(QStringLiteral("按钮_确定"), QStringLiteral("确定"), this);
    ok->setDefault(true);
    auto *cancel = make_button(QStringLiteral("按钮_取消"), QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &AdminPasswordDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("管理员(admin)密码"), first_);
    form->addRow(QStringLiteral("再次输入密码"), second_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("新数据库的管理员用户编号为 admin，请设置其登录密码。"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
}

QString AdminPasswordDialog::password() const
{
    return first_->text();
}

// Overrides the slot behind the confirm button, so the dialog closes as accepted only with a
// password that is not empty and was typed the same twice. Returning early leaves it open.
void AdminPasswordDialog::accept()
{
    if (first_->text().isEmpty()) {
        Dialogs::warning(this, QStringLiteral("请输入管理员密码！"));
        return;
    }
    if (first_->text() != second_->text()) {
        Dialogs::warning(this, QStringLiteral("两次输入的密码不一致，请重新输入！"));
        // Only the repetition is cleared; the first entry stays for another try.
        second_->clear();
        return;
    }
    QDialog::accept();
}

// An empty result means that the dialog was cancelled. The two cannot be confused, since accept()
// refuses an empty password.
QString AdminPasswordDialog::ask(QWidget *parent)
{
    AdminPasswordDialog d(parent);
    return d.exec() == QDialog::Accepted ? d.password() : QString();
}

// ---- connection dialog ----

ConnectionDialog::ConnectionDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("数据库连接"));
    // The password question is a replaceable function with the dialog as its default. Where it is
    // called, an unset function counts as an empty answer, which is a cancellation.
    ask_admin_password = &AdminPasswordDialog::ask;

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("组合框_数据库类型"));
    // embedded() reads the kind from the item's data, but the loading of stored values further
    // down selects the server by row 1, so the order of these two items matters.
    kind_->addItem(QStringLiteral("嵌入式数据库（本机文件）"), int(DatabaseKind::Sqlite));
    kind_->addItem(QStringLiteral("SQL Server 数据库服务器"), int(DatabaseKind::SqlServer));

    server_label_ = new QLabel(kServerLabel, this);
    server_ = make_edit(QStringLiteral("编辑框_服务器地址"), this);
    server_->setMinimumWidth(440);
    user_ = make_edit(QStringLiteral("编辑框_数据库用户名"), this);
    password_ = make_edit(QStringLiteral("编辑框_数据库密码"), this);
    password_->setEchoMode(QLineEdit::Password);
    choose_file_ = make_button(QStringLiteral("按钮_选择文件"), QStringLiteral("选择..."), this, false);

    auto *connect_button = make_button(QStringLiteral("按钮_连接"), QStringLiteral("连接"), this);
    connect_button->setDefault(true);
    auto *cancel_button = make_button(QStringLiteral("按钮_取消"), QStringLiteral("取消"), this);
    // Cancel and help are taken out of the choice for Enter, which leaves it to the connect
    // button.
    cancel_button->setAutoDefault(false);
    help_button_ = make_button(QStringLiteral("按钮_帮助"), kShowHelp, this);
    help_button_->setAutoDefault(false);

    auto *info = new QLabel(QStringLiteral("请选择数据库并填写连接信息，连接成功后将保存，下次启动自动连接。"), this);
    info->setObjectName(QStringLiteral("透明标签2"));
    info->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("数据库类型"), kind_);
    auto *path_row = new QHBoxLayout;
    path_row->addWidget(server_, 1);
    path_row->addWidget(choose_file_);
    form->addRow(server_label_, path_row);
    form->addRow(QStringLiteral("数据库用户名"), user_);
    form->addRow(QStringLiteral("数据库密码"), password_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help_button_);
    buttons->addStretch();
    buttons->addWidget(connect_button);
    buttons->addWidget(cancel_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(connect_button, &QPushButton::clicked, this, &ConnectionDialog::on_connect);
    connect(cancel_button, &QPushButton::clicked, this, &ConnectionDialog::on_cancel);
    connect(help_button_, &QPushButton::clicked, this, &ConnectionDialog::on_help);
    connect(choose_file_, &QPushButton::clicked, this, &ConnectionDialog::on_choose_file);

    // Stored values first; on a first start the embedded file in the data folder.
    sqlite_text_ = QDir::toNativeSeparators(default_database_path());
    // The row is chosen here before its change signal is connected, so no swap of texts takes
    // place while the boxes are still being filled. A stored embedded connection with an empty
    // path keeps the default path.
    if (stored_connection_exists()) {
        const ConnectionParams stored = read_stored_connection();
        if (stored.kind == DatabaseKind::Sqlite) {
            if (!stored.sqlite_path.isEmpty())
                sqlite_text_ = stored.sqlite_path;
        } else {
            kind_->setCurrentIndex(1);
            server_text_ = stored.server;
            user_->setText(stored.user);
            password_->setText(stored.password);
        }
    }
    // One box serves both kinds: the texts of file and server are kept in two members, and the one
    // for the current kind is shown.
    server_->setText(embedded() ? sqlite_text_ : server_text_);
    server_->setCursorPosition(0);
    // Called by hand, since no handler was connected when the kind was selected.
    on_kind_changed();
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] {
        // Keep what was typed for the other kind.
        if (embedded()) {
            // The combo box already names the new kind here, while the box still holds the text of
            // the kind being left. Switching to the file therefore saves the text as the server
            // address first and then brings back the path.
            server_text_ = server_->text();
            server_->setText(sqlite_text_);
        } else {
            sqlite_text_ = server_->text();
            server_->setText(server_text_);
        }
        on_kind_changed();
    });
}

ConnectionDialog::~ConnectionDialog()
{
    if (help_)
        help_->deleteLater();
}

bool ConnectionDialog::embedded() const
{
    return kind_->currentData().toInt() == int(DatabaseKind::Sqlite);
}

// Adapts the label and the boxes but does not touch the address text, so the constructor can call
// it without a swap. User and password are disabled for a file, yet keep their contents.
void ConnectionDialog::on_kind_changed()
{
    const bool file = embedded();
    server_label_->setText(file ? kFileLabel : kServerLabel);
    user_->setEnabled(!file);
    password_->setEnabled(!file);
    choose_file_->setVisible(file);
}

void ConnectionDialog::on_choose_file()
{
    if (attempting_ || !embedded())
        return;
    // The chooser opens in the folder of the path in the box: for D:\data\a.db that is D:/data on
    // Windows. An empty box leads to the folder of the default database.
    const QString current = QDir::fromNativeSeparators(server_->text().trimmed());
    const QString start =
        current.isEmpty() ? QFileInfo(default_database_path()).absolutePath() : QFileInfo(current).absolutePath();
    const QString chosen = Dialogs::open_file(this, kChooseFileCaption, kDatabaseFilter, start);
    if (chosen.isEmpty())
        return;
    server_->setText(QDir::toNativeSeparators(chosen));
    server_->setCursorPosition(0);
}

void ConnectionDialog::on_help()
{
    if (attempting_)
        return;
    // The help window is created on first use and shown again later. It is placed at the right
    // edge of the dialog's frame, level with its top, each time it opens.
    if (!help_shown_) {
        if (!help_)
            help_ = new ConnectionHelpWindow(this);
        help_->move(frameGeometry().left() + frameGeometry().width(), frameGeometry().top());
        help_->show();
        help_shown_ = true;
        help_button_->setText(kHideHelp);
    } else {
        if (help_)
            help_->close();
        help_shown_ = false;
        help_button_->setText(kShowHelp);
    }
}

// Fills the parameters for an embedded file and returns true when the file exists or has just been
// created. False covers both a refusal by the user, which passes silently, and a failure that has
// already been shown; the caller just stops.
bool ConnectionDialog::connect_embedded(ConnectionParams *params)
{
    const QString path = QDir::fromNativeSeparators(server_->text().trimmed());
    params->kind = DatabaseKind::Sqlite;
    // Made absolute, so that the stored connection does not depend on the working directory of the
    // next start.
    params->sqlite_path = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(params->sqlite_path)) {
        if (!Dialogs::ok_cancel(this, kCreateQuestion.arg(QDir::toNativeSeparators(params->sqlite_path))))
            return false;
        // Known before a password is asked for.
        const Outcome place = check_new_database_place(params->sqlite_path);
        if (!place) {
            Dialogs::critical(this, kCreateFailed.arg(place.message));
            return false;
        }
        const QString admin_password = ask_admin_password ? ask_admin_password(this) : QString();
        // No file has been created by this function up to here, so a cancelled password question
        // ends it without anything to undo.
        if (admin_password.isEmpty())
            return false;
        const Outcome created = create_embedded_database(params->sqlite_path, admin_password);
        if (!created) {
            Dialogs::critical(this, kCreateFailed.arg(created.message));
            return false;
        }
    }
    return true;
}

// Checks the input, connects, makes sure of an administrator, stores the parameters and ends the
// dialog, in that order. A step that fails returns to the open dialog; a failed store is the
// exception and only gives a warning.
void ConnectionDialog::on_connect()
{
    if (attempting_)
        return;
    // The help must be closed before an attempt starts, which also means that it does not stand
    // beside the modal notice.
    if (help_shown_) {
        Dialogs::warning(this, kCloseHelpFirst);
        return;
    }
    ConnectionParams params;
    if (embedded()) {
        if (server_->text().trimmed().isEmpty()) {
            Dialogs::warning(this, kNoFile);
            return;
        }
        // Creating a missing file, with its questions, happens before the notice appears, so these
        // message boxes do not compete with it.
        if (!connect_embedded(&params))
            return;
    } else {
        if (server_->text().isEmpty()) {
            Dialogs::warning(this, kNoServer);
            return;
        }
        if (user_->text().isEmpty()) {
            Dialogs::warning(this, kNoUser);
            return;
        }
        if (password_->text().isEmpty()) {
            Dialogs::warning(this, kNoPassword);
            return;
        }
        params.kind = DatabaseKind::SqlServer;
        params.server = server_->text();
        params.user = user_->text();
        params.password = password_->text();
    }

    // The notice stays painted while a server attempt runs in the background;
    // being modal it keeps input from the dialog, which cannot be closed
    // (closing_) and ignores its buttons meanwhile.
    QPointer<ConnectionDialog> self(this);
    QPointer<ConnectingNotice> notice = new ConnectingNotice(this);
    notice->setWindowModality(Qt::ApplicationModal);
    notice->show_now();
    // Set before the attempt and cleared after it; connect, cancel, help and the file chooser
    // return at once in between.
    attempting_ = true;
    // A connector that has been set replaces the normal one, wrapped so that it has the same form
    // as connect_database().
    const ReasonedConnector connect = connector ? with_reasons(connector) : ReasonedConnector(&connect_database);
    // The shared connection is given up before the new attempt, so a failed one does not leave the
    // program working on the previous database.
    SharedDatabase::close();
    const Outcome ok = attempt_connection(&params, connect, true);
    // The dialog may have been destroyed while the attempt ran. The guarded pointer is null then,
    // and no member may be touched any more.
    if (!self)
        return;
    attempting_ = false;
    // The notice goes before any message is shown. It is a child of the dialog, and its guarded
    // pointer would be null if it were already gone; deleting null does nothing.
    delete notice.data();
    if (!ok) {
        // Every refusal says why: an embedded file (unwritable, not ours), a
        // server (login, collation, driver, not reached).
        const QString why = ok.message;
        // The general sentence comes first, with the reason on a second line when there is one.
        Dialogs::warning(this, why.isEmpty() ? kConnectFailed : kConnectFailed + QLatin1Char('\n') + why);
        return;
    }
    // Without an administrator nobody can sign in: such a database is not
    // stored as the connection, and the dialog stays.
    if (!offer_administrator()) {
        // The connection did open, so it has to be closed again before the dialog goes on waiting
        // for other input.
        SharedDatabase::close();
        Dialogs::warning(this, kNoAdministrator);
        return;
    }
    // The address is stored as it connected, with or without the suffix.
    if (!write_stored_connection(params))
        Dialogs::warning(this, kStoreFailed);
    // Also reached when storing failed: the connection is open and usable, and just has to be
    // entered again at the next start.
    finish(ConnectionDialogEnd::Connected);
}

bool ConnectionDialog::offer_administrator()
{
    // A server catalog prepared from the schema script has no accounts yet.
    bool ok = false;
    const QVariant admins =
        query_scalar(SharedDatabase::db(), QStringLiteral("SELECT COUNT(*) FROM [管理员表]"), {}, &ok);
    // True also when the count could not be read, so a failed query does not stop the connection
    // here. The offer is made only for a count that was read and is zero.
    if (!ok || admins.toInt() > 0)
        return true;
    // Declining this question, or the password after it, returns false; the caller then closes the
    // connection and stores nothing.
    if (!Dialogs::ok_cancel(this, kSeedQuestion))
        return false;
    const QString admin_password = ask_admin_password ? ask_admin_password(this) : QString();
    if (admin_password.isEmpty())
        return false;
    const Outcome seeded = seed_database(SharedDatabase::db(), admin_password);
    if (!seeded) {
        Dialogs::critical(this, kSeedFailed.arg(seeded.message));
        return false;
    }
    return true;
}

void ConnectionDialog::on_cancel()
{
    if (attempting_)
        return;
    if (Dialogs::ok_cancel(this, kCancelQuestion))
        finish(ConnectionDialogEnd::Exit);
}

void ConnectionDialog::finish(ConnectionDialogEnd end)
{
    // The result is kept in a member because run() reads it after exec() has returned.
    end_ = end;
    if (help_)
        help_->close();
    // Must be raised before done(), since reject() and closeEvent() let an ending through only
    // when it is set.
    closing_ = true;
    done(end == ConnectionDialogEnd::Connected ? QDialog::Accepted : QDialog::Rejected);
}

// Escape arrives here as well. While closing_ is false the call has no effect, so neither the
// question of on_cancel() nor a running attempt can be bypassed.
void ConnectionDialog::reject()
{
    // Only the buttons end the dialog.
    if (closing_)
        QDialog::reject();
}

// Turns away a close request from the window system in the same way; the ignored event leaves the
// window open.
void ConnectionDialog::closeEvent(QCloseEvent *event)
{
    if (closing_)
        event->accept();
    else
        event->ignore();
}

// The return value of exec() is not needed, because end() tells a made connection from leaving the
// program.
ConnectionDialogEnd ConnectionDialog::run(QWidget *parent)
{
    ConnectionDialog d(parent);
    d.exec();
    return d.end();
}

} // namespace manudesk
