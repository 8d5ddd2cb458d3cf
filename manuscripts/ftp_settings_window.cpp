/*
 * Builds the dialog for the FTP account and the name encoding, and hands what is typed to the
 * store's settings functions. The constructor fills the port box and the encoding choice from
 * stored values and leaves the account boxes blank. Both buttons take a fresh snapshot through
 * input(): check() tries to connect with it, save() writes it and updates app_state(). A blank
 * host, user and password tell the save to keep the stored account.
 */
#include "manuscripts/ftp_settings_window.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/app_state.h"
#include "manuscripts/ftp_store.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kExplanation = QStringLiteral(
    "如果采用FileZilla等作为FTP服务配置管理工具，由于文件传送时采用UTF-8编码，而中国大陆客户端电脑大多采用GB2312编码，"
    "就需要选择相应的编码转换方案。");
const QString kConnects = QStringLiteral("当前FTP配置能正常连接！");
const QString kConnectFailed = QStringLiteral("FTP服务器连接失败！");
const QString kSaved = QStringLiteral("FTP配置保存完毕！");

} // namespace

FtpSettingsWindow::FtpSettingsWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);

    host_ = make_edit(QStringLiteral("编辑框_主机IP"), this);
    port_ = make_edit(QStringLiteral("编辑框_端口号"), this);
    port_->setValidator(new QIntValidator(0, 65535, port_));
    // The port is no secret: the stored one shows, so any other, 21 included,
    // is a change the save can tell from an untouched box.
    const int stored_port = app_state().ftp_settings.port;
    // A stored port of 0 shows as "21", the same default save_ftp_settings() compares with, so an
    // untouched box counts as unchanged.
    port_->setText(stored_port > 0 ? QString::number(stored_port) : QStringLiteral("21"));
    user_ = make_edit(QStringLiteral("编辑框_FTP用户名"), this);
    password_ = make_edit(QStringLiteral("编辑框_FTP密码"), this);
    password_->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("主机IP"), host_);
    form->addRow(QStringLiteral("端口号"), port_);
    form->addRow(QStringLiteral("FTP用户名"), user_);
    form->addRow(QStringLiteral("FTP密码"), password_);

    auto *scheme = new QGroupBox(QStringLiteral("中文编码转换方案"), this);
    plain_ = new QRadioButton(QStringLiteral("无需转换"), scheme);
    plain_->setObjectName(QStringLiteral("单选框0"));
    utf8_ = new QRadioButton(QStringLiteral("UTF8到GB2312"), scheme);
    utf8_->setObjectName(QStringLiteral("单选框1"));
    auto *group = new QButtonGroup(scheme);
    // The ids equal the flag values input() returns: 0 for names taken as GBK, 1 for UTF-8.
    group->addButton(plain_, 0);
    group->addButton(utf8_, 1);
    auto *scheme_layout = new QHBoxLayout(scheme);
    scheme_layout->addWidget(plain_);
    scheme_layout->addWidget(utf8_);
    scheme_layout->addStretch();

    auto *note = new QGroupBox(QStringLiteral("说明"), this);
    auto *note_text = new QLabel(kExplanation, note);
    note_text->setWordWrap(true);
    auto *note_layout = new QVBoxLayout(note);
    note_layout->addWidget(note_text);

    check_ = make_button(QStringLiteral("按钮_检测"), QStringLiteral("检测账号连通情况"), this, false);
    save_ = make_button(QStringLiteral("按钮_保存设置"), QStringLiteral("保存设置"), this, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(check_);
    buttons->addWidget(save_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(scheme);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // The stored account is not shown; only the flag is.
    (read_ftp_name_conversion() == 1 ? utf8_ : plain_)->setChecked(true);

    connect(check_, &QPushButton::clicked, this, [this] { check(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

FtpSettingsInput FtpSettingsWindow::input() const
{
    FtpSettingsInput in;
    // Blanks around the host and port are dropped, while user and password stay exactly as typed,
    // since a space may belong to them.
    in.host = host_->text().trimmed();
    in.port_text = port_->text().trimmed();
    in.user = user_->text();
    in.password = password_->text();
    in.name_conversion = utf8_->isChecked() ? 1 : 0;
    return in;
}

void FtpSettingsWindow::check()
{
    // The test runs a nested event loop, so clicks still arrive; the disabled button keeps a
    // second test from starting inside the first.
    check_->setEnabled(false);
    // The window can be destroyed while that loop runs. The guarded pointer then turns null, and
    // no member may be touched after it.
    QPointer<FtpSettingsWindow> self(this);
    const FtpResult r = test_ftp_settings(input());
    if (!self)
        return; // gone with its owner during the test
    check_->setEnabled(true);
    if (r.ok)
        Dialogs::information(this, kConnects);
    else
        Dialogs::warning(this, kConnectFailed);
}

void FtpSettingsWindow::save()
{
    // The outcome carries the text for both cases: what was stored, or why writing failed. The
    // window stays open with its boxes unchanged, so another save starts from the same input.
    const Outcome saved = save_ftp_settings(input(), app_state());
    if (saved)
        Dialogs::information(this, kSaved + QLatin1Char('\n') + saved.message);
    else
        Dialogs::critical(this, saved.message);
}

} // namespace manudesk
