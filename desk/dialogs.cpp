/*
 * Message boxes and file dialogs first go through record(), which notes them in one list and tells
 * the caller whether to skip the real window. In test mode questions then take their result from
 * g_answers and file dialogs from g_paths, both first in, first out; otherwise run_box() or a
 * QFileDialog supplies it. The state is shared by the whole process and has no lock, so calls
 * belong on the GUI thread.
 */
#include "desk/dialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QQueue>
#include <QUrl>

namespace manudesk {

namespace {
bool g_test_mode = false;
QQueue<bool> g_answers;
QQueue<QString> g_paths;

QString title_or_default(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("提示") : title;
}

// Appends to the list in either mode; a true result, given in test mode, tells the caller to skip
// the real window. The hook runs before the caller takes its answer, so it can still queue one for
// the very question it is told about.
bool record(Dialogs::Kind kind, const QString &text)
{
    Dialogs::Shown s{kind, text};
    Dialogs::shown().append(s);
    if (Dialogs::on_shown)
        Dialogs::on_shown(s);
    return g_test_mode;
}

// Chinese button texts whatever translations are installed.
int run_box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button = QMessageBox::NoButton)
{
    QMessageBox box(icon, title_or_default(title), text, buttons, parent);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
    // button() gives null for a button this box was not built with, so one table serves every
    // combination used here.
    for (const auto &[button, name] : names)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf8(name));
    return box.exec();
}

bool next_answer()
{
    // An empty queue means yes: with a single false queued, the first question gets false and the
    // second true.
    return g_answers.isEmpty() ? true : g_answers.dequeue();
}

QString next_path()
{
    return g_paths.isEmpty() ? QString() : g_paths.dequeue();
}
} // namespace

std::function<void(const Dialogs::Shown &)> Dialogs::on_shown;

QList<Dialogs::Shown> &Dialogs::shown()
{
    static QList<Shown> list;
    return list;
}

QStringList Dialogs::shown_texts()
{
    QStringList out;
    for (const auto &s : shown())
        out << s.text;
    return out;
}

void Dialogs::clear_shown()
{
    shown().clear();
}

void Dialogs::set_test_mode(bool on)
{
    // Both queues are emptied whichever way the mode is set, so answers and paths must be queued
    // after this call. shown() and opened_paths() keep their entries.
    g_test_mode = on;
    g_answers.clear();
    g_paths.clear();
}

bool Dialogs::test_mode()
{
    return g_test_mode;
}

void Dialogs::queue_answer(bool answer)
{
    g_answers.enqueue(answer);
}

void Dialogs::queue_path(const QString &path)
{
    g_paths.enqueue(path);
}

QStringList &Dialogs::opened_paths()
{
    static QStringList list;
    return list;
}

void Dialogs::information(QWidget *parent, const QString &text, const QString &title)
{
    if (record(Kind::Information, text))
        return;
    run_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

void Dialogs::warning(QWidget *parent, const QString &text, const QString &title)
{
    if (record(Kind::Warning, text))
        return;
    run_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

void Dialogs::critical(QWidget *parent, const QString &text, const QString &title)
{
    if (record(Kind::Critical, text))
        return;
    run_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

bool Dialogs::question(QWidget *parent, const QString &text, const QString &title)
{
    if (record(Kind::Question, text))
        return next_answer();
    return run_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool Dialogs::question_default_no(QWidget *parent, const QString &text, const QString &title)
{
    // Reads the queue directly because next_answer() would turn an empty queue into yes.
    if (record(Kind::Question, text))
        return g_answers.isEmpty() ? false : g_answers.dequeue();
    return run_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool Dialogs::ok_cancel(QWidget *parent, const QString &text, const QString &title)
{
    if (record(Kind::OkCancel, text))
        return next_answer();
    return run_box(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

namespace {

// Qt's own file dialog writes the modification dates in the system's
// language; the program's language is Chinese.
class ProgramLocaleDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 3 of QFileSystemModel holds the modification date. Only its display text is
        // replaced; other roles, other columns and invalid dates fall through to the base class.
        if (role == Qt::DisplayRole && index.column() == 3) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                // The index belongs to this proxy, so it is mapped before the file model can look
                // it up.
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return QLocale().toString(modified, QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QString run_file_dialog(QWidget *parent, const QString &caption, const QString &filter, const QString &dir,
                        QFileDialog::AcceptMode accept)
{
    QFileDialog d(parent, caption, dir, filter);
    d.setAcceptMode(accept);
    // Opening needs a file that exists, while saving must accept a name not there yet.
    d.setFileMode(accept == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The dialog sets its own file model as the proxy's source, which the cast in data() relies
    // on. As a child of d, the proxy is destroyed with it.
    d.setProxyModel(new ProgramLocaleDates(&d));
    if (d.exec() != QDialog::Accepted)
        return {};
    return d.selectedFiles().value(0);
}

} // namespace

QString Dialogs::open_file(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (record(Kind::OpenFile, caption))
        return next_path();
    return run_file_dialog(parent, caption, filter, dir, QFileDialog::AcceptOpen);
}

QString Dialogs::save_file(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (record(Kind::SaveFile, caption))
        return next_path();
    return run_file_dialog(parent, caption, filter, dir, QFileDialog::AcceptSave);
}

QString Dialogs::folder(QWidget *parent, const QString &caption, const QString &dir)
{
    if (record(Kind::Folder, caption))
        return next_path();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool Dialogs::open_with_system(const QString &path)
{
    // Does not go through record(), so these paths appear in opened_paths() and not in shown(); in
    // test mode the result is always success.
    if (g_test_mode) {
        opened_paths().append(path);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace manudesk
