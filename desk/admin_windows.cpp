/*
 * Builds four administration dialogs and the skin functions that colour the running application.
 * The configuration window reads two texts into locked boxes, unlocks them on request and locks
 * them again after a successful save. The password window keeps its new-password boxes shut until
 * the old password has matched, and the enabled state of those boxes is its record of that. The
 * skin window turns a list choice into a saved number, an application palette and a colour sample,
 * and start-up applies the saved number through the same palette function. The information window
 * shows label and value pairs in read-only boxes.
 */
#include "desk/admin_windows.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "engine/admin.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace manudesk {

namespace {

} // namespace

// --- 系统配置管理 ---------------------------------------------------------------

SystemConfigWindow::SystemConfigWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    organisation_ = make_edit(QStringLiteral("编辑框_使用单位"), this);
    title_ = make_edit(QStringLiteral("编辑框_系统标题"), this);
    modify_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this, false);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this, false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("使用单位"), organisation_);
    form->addRow(QStringLiteral("系统标题"), title_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(modify_);
    buttons->addWidget(save_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(modify_, &QPushButton::clicked, this, [this] { set_locked(false); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Loading comes after the widgets exist, because it locks and fills them; its result is what
    // ready() reports to whoever opened the window.
    ready_ = load();
}

bool SystemConfigWindow::is_locked() const
{
    // No separate flag holds the lock: set_locked() switches the save button together with the two
    // boxes, so the button's state stands for all of them.
    return !save_->isEnabled();
}

void SystemConfigWindow::set_locked(bool locked)
{
    organisation_->setEnabled(!locked);
    title_->setEnabled(!locked);
    save_->setEnabled(!locked);
    modify_->setEnabled(locked);
}

bool SystemConfigWindow::load()
{
    // Locking comes before the read, so the boxes are disabled whichever way the read ends.
    set_locked(true);
    const std::optional<SystemConfig> stored = shown_read(this, read_system_config(SharedDatabase::db()));
    if (!stored)
        return false;
    // The boxes get the display form of the record, which need not be the same texts as the stored
    // ones.
    const SystemConfig shown = displayed_system_config(*stored);
    organisation_->setText(shown.organisation);
    title_->setText(shown.title);
    return true;
}

void SystemConfigWindow::save()
{
    SharedDatabase::ensure_open();
    const Outcome r = save_system_config(SharedDatabase::db(), organisation_->text(), title_->text());
    if (!r.ok) {
        // The window stays unlocked so the texts can be saved again.
        Dialogs::critical(this, r.message);
        return;
    }
    // Reached only after a successful save: the texts are locked again, and the main window's
    // caption is refreshed because the system title may have changed.
    set_locked(true);
    update_main_caption();
}

// --- 密码修改 -----------------------------------------------------------------------

PasswordWindow::PasswordWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    old_ = make_edit(QStringLiteral("编辑框_输入原密码"), this);
    new_ = make_edit(QStringLiteral("编辑框_输入新密码"), this);
    confirm_box_ = make_edit(QStringLiteral("编辑框_确认新密码"), this);
    for (QLineEdit *e : {old_, new_, confirm_box_})
        e->setEchoMode(QLineEdit::Password);
    ok_ = make_button(QStringLiteral("按钮_确定修改"), QStringLiteral("确定修改"), this, false);

    auto *hint = new QLabel(QStringLiteral("输入原密码后按回车键，即可解开新密码输入锁定"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("输入原密码"), old_);
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("输入新密码"), new_);
    form->addRow(QStringLiteral("确认新密码"), confirm_box_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(old_, &QLineEdit::returnPressed, this, [this] { check_old_password(); });
    connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    // The window starts with the new-password boxes shut; Enter in the old-password box is the way
    // to open them.
    set_new_boxes_unlocked(false);
}

void PasswordWindow::set_new_boxes_unlocked(bool unlocked)
{
    for (QLineEdit *e : {new_, confirm_box_}) {
        e->setEnabled(unlocked);
        QPalette p = e->palette();
        // Setting a colour without naming a group covers the disabled group too, so a locked box
        // takes the dialog's own background and an unlocked one turns white.
        p.setColor(QPalette::Base, unlocked ? QColor(255, 255, 255) : palette().color(QPalette::Window));
        e->setPalette(p);
    }
}

void PasswordWindow::check_old_password()
{
    // A wrong entry shuts the boxes again, so an earlier correct one does not keep them open after
    // a later mistake.
    if (!old_password_matches(old_->text())) {
        Dialogs::warning(this, admin_texts::kWrongOldPassword);
        set_new_boxes_unlocked(false);
        return;
    }
    set_new_boxes_unlocked(true);
    new_->setFocus();
}

void PasswordWindow::confirm()
{
    // Read back from the boxes, which check_old_password() opened or left shut. The database is
    // opened only when they are open, while change_password() gets the flag in both cases and its
    // outcome picks the message.
    const bool unlocked = new_->isEnabled() && confirm_box_->isEnabled();
    if (unlocked)
        SharedDatabase::ensure_open();
    const Outcome r = change_password(SharedDatabase::db(), unlocked, new_->text(), confirm_box_->text());
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    Dialogs::information(this, r.message);
    // After a change the old password has to be entered again before another one can be made.
    set_new_boxes_unlocked(false);
}

// --- 设置皮肤 -----------------------------------------------------------------------

SkinWindow::SkinWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("组合框1"));
    for (int i = 1; i <= kSkinCount; ++i)
        combo_->addItem(QString::number(i));
    // Skins count from 1 and list rows from 0: saved skin 3 selects row 2, whose text is "3". The
    // same shift is undone below when the sample is first painted.
    combo_->setCurrentIndex(saved_skin() - 1);
    colour_ = new QLabel(this);
    colour_->setObjectName(QStringLiteral("颜色选择器1"));
    colour_->setFixedSize(64, 22);
    colour_->setFrameShape(QFrame::Box);
    // Without this the label would not paint the Window colour that show_colour() gives it.
    colour_->setAutoFillBackground(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("选择皮肤序号"), this), 0, 0);
    grid->addWidget(combo_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("选择皮肤颜色"), this), 1, 0);
    grid->addWidget(colour_, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(260);

    // Only a user's choice writes the setting, not filling the list.
    connect(combo_, &QComboBox::activated, this, [this](int index) { choose(index); });
    show_colour(combo_->currentIndex() + 1);
}

void SkinWindow::choose(int index)
{
    // The skin number is taken from the row's text, so no shift by one is needed here. A failed
    // save is only warned about: the skin is still applied to the running program, but has not
    // been stored for the next start.
    const int skin = combo_->itemText(index).toInt();
    if (!save_skin(skin))
        Dialogs::warning(this, QStringLiteral("皮肤设置保存失败！"));
    apply_skin(skin);
    show_colour(skin);
}

void SkinWindow::show_colour(int skin)
{
    QPalette p = colour_->palette();
    // The sample takes the window colour of the finished palette, not skin_colour(), so it shows
    // the pale tint that windows will have instead of the stronger base colour.
    p.setColor(QPalette::Window, skin_palette(skin).color(QPalette::Window));
    colour_->setPalette(p);
}

// --- 系统信息 -----------------------------------------------------------------------

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    auto *form = new QFormLayout(this);
    const QList<AboutText> texts = about_texts();
    for (int i = 0; i < texts.size(); ++i) {
        const AboutText &t = texts.at(i);
        QWidget *box;
        // The last text gets a multi-line box with room for several lines; the ones before it fit
        // in single-line edits. An empty list runs no pass and leaves an empty form.
        if (i == texts.size() - 1) {
            auto *text = new QPlainTextEdit(t.value, this);
            text->setReadOnly(true);
            text->setMinimumHeight(140);
            box = text;
        } else {
            auto *line = new QLineEdit(t.value, this);
            line->setReadOnly(true);
            box = line;
        }
        box->setObjectName(QStringLiteral("编辑框_") + t.label);
        form->addRow(t.label, box);
    }
    setMinimumWidth(480);
}

QColor skin_colour(int skin)
{
    const int hue = skin_hue(skin);
    // A negative hue means a skin without a tint. The invalid colour returned then makes
    // skin_palette() stop at the plain Fusion palette.
    return hue < 0 ? QColor() : QColor::fromHsv(hue, 150, 200);
}

QPalette skin_palette(int skin)
{
    const QColor c = skin_colour(skin);
    // The style is created just to read its standard palette. The caller owns it, and the palette
    // is a value, so deleting the style afterwards leaves the copy intact.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette p = fusion ? fusion->standardPalette() : QPalette();
    delete fusion;
    // A disabled box, empty or not, must not look like one to type into.
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Window).darker(104));
    if (!c.isValid())
        return p;
    // Only the hue comes from the skin. Saturation and brightness are fixed for each role, which
    // keeps windows and buttons pale and makes the highlight dark enough for white text.
    const QColor window = QColor::fromHsv(c.hue(), 40, 240);
    const QColor button = QColor::fromHsv(c.hue(), 55, 232);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::AlternateBase, QColor::fromHsv(c.hue(), 20, 248));
    p.setColor(QPalette::Highlight, QColor::fromHsv(c.hue(), 190, 170));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor::fromHsv(c.hue(), 220, 150));
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    // Replaces the disabled colour set above, which was derived from Fusion's untinted window.
    // Dividing by 1.04 takes a brightness of 240 to about 231, just darker than the window around
    // the box.
    p.setColor(QPalette::Disabled, QPalette::Base, window.darker(104));
    return p;
}

void apply_skin(int skin)
{
    // A number outside 1 to kSkinCount, such as 0, falls back to skin 1.
    if (skin < 1 || skin > kSkinCount)
        skin = 1;
    // A program running without a QApplication has no widgets to colour, so the call does nothing
    // there.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The palette is built for Fusion, so that style is put in place first and the palette last.
    // The name test avoids setting the style anew on each change of skin.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(skin_palette(skin));
}

void apply_saved_skin()
{
    apply_skin(saved_skin());
}

} // namespace manudesk
