/*
 * Lets the user choose an envelope size and the sender's details, then prints one envelope for the
 * author shown in the author directory. The constructor builds the boxes and fills the sender from
 * the saved settings; the chosen size lives in size_, apart from the text in the size box.
 * Addressee details are read from the directory's edit boxes at the moment of printing, so the
 * envelope follows whichever author is shown then. Printing passes addressee, sender and size
 * through envelope_layout and envelope_report to print_report.
 */
#include "printing/envelope_window.h"
#include "printing/pages_print.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kAuthorWindow = QStringLiteral("作者管理");

// Searches all widgets of the application by object name, hidden ones included, and returns the
// first match.
QWidget *find_author_window()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == kAuthorWindow)
            return w;
    return nullptr;
}
} // namespace

EnvelopeWindow::EnvelopeWindow(QWidget *author_window, QWidget *parent) : QDialog(parent), author_window_(author_window)
{
    setObjectName(envelope_texts::kTitle);
    setWindowTitle(envelope_texts::kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    sizes_ = new QComboBox(this);
    sizes_->setObjectName(QStringLiteral("组合框1"));
    sizes_->addItems(envelope_size_items());
    sizes_->setEditable(true);
    // Set after addItems, which would otherwise leave the first item's text showing. The text
    // agrees with size_'s default of 1100 by 1800, so printing without touching the box uses the
    // size shown.
    sizes_->setEditText(envelope_texts::kDefaultSize);
    signature_ = make_edit(QStringLiteral("编辑框_信封落款"), this);
    postcode_ = make_edit(QStringLiteral("编辑框_寄信邮编"), this);
    form->addRow(QStringLiteral("信封规格"), sizes_);
    form->addRow(QStringLiteral("信封落款"), signature_);
    form->addRow(QStringLiteral("寄信地邮编"), postcode_);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *save_b = make_button(QStringLiteral("按钮_保存落款"), QStringLiteral("保存落款"), this);
    auto *print_b = make_button(QStringLiteral("按钮_确定打印"), QStringLiteral("确定打印"), this);
    auto *cancel_b = make_button(QStringLiteral("按钮_取消打印"), QStringLiteral("取消打印"), this);
    buttons->addWidget(save_b);
    buttons->addStretch();
    buttons->addWidget(print_b);
    buttons->addWidget(cancel_b);
    layout->addLayout(buttons);

    // size_ changes when an item is activated; text merely typed into the box leaves it alone. An
    // item whose first character names no size keeps the previous one.
    connect(sizes_, &QComboBox::activated, this,
            [this](int index) { size_ = envelope_size_for(sizes_->itemText(index), size_); });
    connect(save_b, &QPushButton::clicked, this, &EnvelopeWindow::save_sender);
    connect(print_b, &QPushButton::clicked, this, &EnvelopeWindow::print);
    connect(cancel_b, &QPushButton::clicked, this, &EnvelopeWindow::ask_quit);

    const EnvelopeSender sender = load_envelope_sender();
    signature_->setText(sender.signature);
    postcode_->setText(sender.postcode);
}

EnvelopeAddressee EnvelopeWindow::current_addressee() const
{
    // The QPointer turns null when the directory is destroyed, so a closed window leads to the
    // lookup, not to a dangling pointer.
    QWidget *w = author_window_ ? author_window_.data() : find_author_window();
    auto text = [w](const QString &name) {
        if (!w)
            return QString();
        auto *e = w->findChild<QLineEdit *>(name);
        return e ? e->text() : QString();
    };
    // The order must match the fields of EnvelopeAddressee: postcode, address, employer, name. A
    // missing window or box gives an empty text.
    return {text(QStringLiteral("编辑框_邮政编码")), text(QStringLiteral("编辑框_通联地址")),
            text(QStringLiteral("编辑框_工作单位")), text(QStringLiteral("编辑框_姓名"))};
}

void EnvelopeWindow::save_sender()
{
    if (const Outcome saved = save_envelope_sender({signature_->text(), postcode_->text()}); !saved) {
        Dialogs::warning(this, saved.message);
        return;
    }
    Dialogs::information(this, envelope_texts::kSaved);
}

void EnvelopeWindow::print()
{
    // Uses the sender boxes as they stand, so edits print even when they were not saved.
    const auto texts = envelope_layout(current_addressee(), {signature_->text(), postcode_->text()}, size_);
    print_report(this, envelope_report(texts, size_), true);
}

// Asks only for the cancel button; closing the window by its frame does not come through here.
void EnvelopeWindow::ask_quit()
{
    if (Dialogs::question(this, envelope_texts::kAskQuit))
        close();
}

} // namespace manudesk
