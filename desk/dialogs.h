#pragma once
// Message boxes and file dialogs go through here, so tests can answer them.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace manudesk {

class Dialogs {
public:
    enum class Kind { Information, Warning, Critical, Question, OkCancel, OpenFile, SaveFile, Folder };

    // Shows a message with an OK button.
    static void information(QWidget *parent, const QString &text, const QString &title = {});
    static void warning(QWidget *parent, const QString &text, const QString &title = {});
    static void critical(QWidget *parent, const QString &text, const QString &title = {});
    // Yes / No question; true for Yes.
    static bool question(QWidget *parent, const QString &text, const QString &title = {});
    // Yes / No question whose default (Enter, and in test mode an answer not
    // queued) is No; true for Yes.
    static bool question_default_no(QWidget *parent, const QString &text, const QString &title = {});
    // OK / Cancel question; true for OK.
    static bool ok_cancel(QWidget *parent, const QString &text, const QString &title = {});

    // File dialogs; empty when cancelled.
    static QString open_file(QWidget *parent, const QString &caption, const QString &filter = {},
                             const QString &dir = {});
    static QString save_file(QWidget *parent, const QString &caption, const QString &filter = {},
                             const QString &dir = {});
    static QString folder(QWidget *parent, const QString &caption, const QString &dir = {});

    // Opens a file or URL with the associated program.
    static bool open_with_system(const QString &path);

    // --- test hooks ---
    struct Shown {
        Kind kind;
        QString text;
    };
    // Every message shown while recording, oldest first.
    static QList<Shown> &shown();
    static QStringList shown_texts();
    static void clear_shown();
    // When set, no real dialog appears: messages are recorded, questions get
    // the queued answers (default: true / empty path), files the queued paths.
    static void set_test_mode(bool on);
    static bool test_mode();
    static void queue_answer(bool answer);
    static void queue_path(const QString &path);
    // Called for every message in test mode (may be empty).
    static std::function<void(const Shown &)> on_shown;
    // In test mode: the paths passed to open_with_system.
    static QStringList &opened_paths();
};

// Runs a modal dialog made on the heap as a child of its opener. The opener
// may be destroyed while the dialog waits; the dialog then goes with it and
// `after` is not called. `after` reads the dialog once it has closed.
// Returns the dialog's result, -1 when it is gone.
template <typename D, typename After>
int exec_owned(D *dialog, After after)
{
    QPointer<D> d(dialog);
    const int result = d->exec();
    if (!d)
        return -1;
    after(*d);
    delete d.data();
    return result;
}
template <typename D>
int exec_owned(D *dialog)
{
    return exec_owned(dialog, [](D &) {});
}

} // namespace manudesk
