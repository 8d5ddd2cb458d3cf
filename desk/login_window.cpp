/*
 * Runs the login dialog and tells the caller how it ended. run() builds the window, blocks in
 * exec() and returns end_, which is richer than the dialog's accepted or rejected result. The
 * constructor opens the shared connection first, because the title, the remembered user and the
 * user list are read from the program's data. The button and shortcut slots end in finish(), which
 * stores the result and sets closing_. reject() and closeEvent() test that flag, so Escape is
 * ignored while a close from the window manager counts as Exit. Painting and dragging are done
 * here because the window has no frame.
 */
#include "desk/login_window.h"
#include "desk/form_widgets.h"

#include "desk/dialogs.h"
#include "engine/db.h"
#include "engine/login.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kCancelQuestion = QStringLiteral("确定要取消登录么？");
const QSize kPictureSize(600, 400);

QToolButton *picture_button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(110, 36);
    return b;
}
} // namespace

LoginWindow::LoginWindow(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("登录窗口"));
    // Lets transparent parts of the picture show the desktop; whatever paintEvent leaves unpainted
    // stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    picture_.load(QStringLiteral(":/pictures/login.png"));
    setFixedSize(kPictureSize);

    // The shared connection, if it is not open yet; a failure shows at login.
    SharedDatabase::ensure_open();
    // Has to run before title_ is made, which copies system_title once and is not updated
    // afterwards.
    load_system_texts(SharedDatabase::db(), app_state());

    title_ = new QLabel(app_state().system_title + QLatin1Char(' ') + kVersionText, this);
    title_->setObjectName(QStringLiteral("透明标签1"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color:white;font-size:26px;font-weight:bold;"));
    auto *info = new QLabel(QStringLiteral("请输入用户编号和密码登录系统"), this);
    info->setObjectName(QStringLiteral("透明标签2"));
    info->setAlignment(Qt::AlignCenter);
    info->setStyleSheet(QStringLiteral("color:#e8f0ff;font-size:14px;"));
    // Receives the window's Alt+F4.
    auto *hot_key_label = new QLabel(this);
    hot_key_label->setObjectName(QStringLiteral("标签1"));
    // One pixel rather than hidden: Qt does not fire a shortcut whose parent widget is invisible.
    hot_key_label->setFixedSize(1, 1);

    user_ = make_edit(QStringLiteral("编辑框_用户编号"), this);
    user_->setText(last_login_user());
    users_ = new RefillCombo(QStringLiteral("组合框_用户编号"), this);
    // Asks for the connection on each call instead of keeping a handle, so a reopened connection
    // is picked up.
    users_->set_source([] { return login_user_choices(SharedDatabase::db()); });
    narrow_drop_down(users_);
    users_->view()->setMinimumWidth(160);
    password_ = make_edit(QStringLiteral("编辑框_登录密码"), this);
    password_->setEchoMode(QLineEdit::Password);

    auto *login = picture_button(QStringLiteral("图形按钮_登录"), QStringLiteral("登录"), this);
    auto *back = picture_button(QStringLiteral("图形按钮_回数据库连接"), QStringLiteral("数据库设置"), this);
    auto *cancel = picture_button(QStringLiteral("图形按钮_取消登录"), QStringLiteral("取消登录"), this);

    auto *user_row = new QHBoxLayout;
    user_row->setSpacing(2);
    user_row->addWidget(user_);
    user_row->addWidget(users_);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(14);
    form->addWidget(new QLabel(QStringLiteral("用户编号"), this), 0, 0);
    form->addLayout(user_row, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("登录密码"), this), 1, 0);
    form->addWidget(password_, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(back);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 36, 60, 40);
    layout->addWidget(title_);
    layout->addWidget(info);
    layout->addSpacing(70);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(hot_key_label);
    setStyleSheet(
        QStringLiteral("QLineEdit{font-size:15px;padding:4px;}"
                       "QLabel{font-size:15px;}"
                       "QToolButton{background:#2f6db5;color:white;border-radius:6px;font-size:15px;padding:4px 10px;}"
                       "QToolButton:hover{background:#3c82d4;}"));

    connect(login, &QToolButton::clicked, this, &LoginWindow::on_login);
    connect(back, &QToolButton::clicked, this, &LoginWindow::on_back);
    connect(cancel, &QToolButton::clicked, this, &LoginWindow::on_cancel);
    // Tool buttons cannot be a dialog's default button, so Enter in the password field needs its
    // own connection.
    connect(password_, &QLineEdit::returnPressed, this, &LoginWindow::on_login);
    // activated comes from a choice by the user, not from filling the list by code, so a refill
    // does not overwrite a typed number.
    connect(users_, &QComboBox::activated, this, [this](int index) { user_->setText(users_->itemText(index)); });
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), hot_key_label);
    // The label never gets the focus, so the shortcut must be valid for the whole window.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &LoginWindow::on_hot_key);

    if (user_->text().isEmpty())
        user_->setFocus();
    else
        password_->setFocus();
}

// Signs in at most twice. The second attempt needs a failed first one, a connection now found
// closed and a successful reopening, so a refusal over a live connection is not repeated.
void LoginWindow::on_login()
{
    // The connection guard: a connection the server dropped is opened afresh.
    SharedDatabase::ensure_open();
    Outcome outcome = sign_in(SharedDatabase::db(), user_->text(), password_->text(), app_state());
    // A drop is only found by the statement that meets it: once reopened,
    // the same click signs in.
    if (!outcome.ok && !SharedDatabase::is_open() && SharedDatabase::ensure_open())
        outcome = sign_in(SharedDatabase::db(), user_->text(), password_->text(), app_state());
    // Judges the last attempt made. The window stays open with both fields as typed.
    if (!outcome.ok) {
        Dialogs::warning(this, outcome.message);
        return;
    }
    finish(LoginWindowEnd::SignedIn);
}

void LoginWindow::on_cancel()
{
    if (Dialogs::ok_cancel(this, kCancelQuestion))
        finish(LoginWindowEnd::Exit);
}

void LoginWindow::on_back()
{
    finish(LoginWindowEnd::BackToConnection);
}

void LoginWindow::on_hot_key()
{
    finish(LoginWindowEnd::Exit);
}

// Both Exit and BackToConnection give Rejected, so the caller has to read end_ to tell them apart.
// The two fields are set before done(), which makes exec() return and must find the guards already
// open.
void LoginWindow::finish(LoginWindowEnd end)
{
    end_ = end;
    closing_ = true;
    done(end == LoginWindowEnd::SignedIn ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog calls this for Escape and also from its own closeEvent. While closing_ is false the call
// is swallowed and the dialog stays.
void LoginWindow::reject()
{
    if (closing_)
        QDialog::reject();
}

void LoginWindow::closeEvent(QCloseEvent *event)
{
    // The window has no close button; a close from the window manager is
    // its Alt+F4, which ends the program at once.
    if (!closing_) {
        // Without this, run() would return the initial Closed. closing_ must be set before the
        // base handler, which calls reject() and ignores the event if the dialog is still visible.
        end_ = LoginWindowEnd::Exit;
        closing_ = true;
    }
    QDialog::closeEvent(event);
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture is stretched to the window. The plain fill replaces a picture that failed to
    // load, as the translucent window would otherwise have no background.
    if (!picture_.isNull())
        p.drawPixmap(rect(), picture_);
    else
        p.fillRect(rect(), QColor(0x2f, 0x6d, 0xb5));
}

void LoginWindow::mousePressEvent(QMouseEvent *event)
{
    // Keeps the distance from the window's corner to the pointer. Pressed at (500,300) with the
    // window at (400,250), it is (100,50); a move to (520,310) then puts the window at (420,260).
    if (event->button() == Qt::LeftButton)
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void LoginWindow::mouseMoveEvent(QMouseEvent *event)
{
    // No title bar: the picture itself moves the window.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - drag_offset_);
    QDialog::mouseMoveEvent(event);
}

LoginWindowEnd LoginWindow::run(QWidget *parent)
{
    // Lives on the stack, so end() is read before the window is destroyed on return.
    LoginWindow w(parent);
    w.exec();
    return w.end();
}

} // namespace manudesk
