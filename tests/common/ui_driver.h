#pragma once
// Drives windows offscreen as a user would: finds controls by their
// objectName, clicks buttons, fills boxes, and answers or closes what comes
// up modally. A control that is missing or cannot be used fails the test.

#include "desk/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>
#include <source_location>

namespace ui_driver {

// Before the QApplication: offscreen, the windows open on one screen of
// `width` x `height` (the file lives in `dir`, kept until the test ends).
inline void use_offscreen_screen(const QTemporaryDir &dir, int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral(R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// The named control of `root`, or null (logged).
template <typename T>
T *child(QWidget *root, const QString &name)
{
    T *c = root ? root->findChild<T *>(name) : nullptr;
    if (!c)
        qWarning() << "missing" << name << "in" << (root ? root->objectName() : QStringLiteral("<none>"));
    return c;
}

template <typename T>
T *child(QWidget &root, const QString &name)
{
    return child<T>(&root, name);
}

// With SCREEN_SHOTS=<folder> (under xvfb-run, QT_QPA_PLATFORM=xcb), the
// window is shown at the size it takes by itself and the whole screen is
// saved there as <name>-<width>x<height>.png with `import -window root`.
inline void shoot_screen(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("SCREEN_SHOTS");
    if (folder.isEmpty() || !w)
        return;
    w->show();
    w->raise();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning() << name << "was not shown";
    QTest::qWait(500);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString file =
        QDir(folder).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
}

// Clicks the named button; it must be there and enabled. A failure is
// reported at the caller's line.
inline bool click(QWidget *root, const QString &name, std::source_location at = std::source_location::current())
{
    auto *b = child<QAbstractButton>(root, name);
    if (!QTest::qVerify(b != nullptr, "button found", qPrintable(name), at.file_name(), int(at.line())))
        return false;
    if (!QTest::qVerify(b->isEnabled(), "button enabled", qPrintable(name), at.file_name(), int(at.line())))
        return false;
    b->click();
    return true;
}

inline bool click(QWidget &root, const QString &name, std::source_location at = std::source_location::current())
{
    return click(&root, name, at);
}

// Puts `text` into the named box: a line edit, a text edit, an editable
// combo, or a composite box holding one line edit (the date box).
inline bool set_text(QWidget *root, const QString &name, const QString &text,
                     std::source_location at = std::source_location::current())
{
    auto *w = child<QWidget>(root, name);
    if (!QTest::qVerify(w != nullptr, "box found", qPrintable(name), at.file_name(), int(at.line())))
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w); c && c->isEditable())
        c->setEditText(text);
    else if (auto *inner = w->findChild<QLineEdit *>())
        inner->setText(text);
    else
        return QTest::qVerify(false, "box takes text", qPrintable(name), at.file_name(), int(at.line()));
    return true;
}

inline bool set_text(QWidget &root, const QString &name, const QString &text,
                     std::source_location at = std::source_location::current())
{
    return set_text(&root, name, text, at);
}

// The text of the named line edit, "<missing>" when there is none.
inline QString text_of(QWidget *root, const QString &name)
{
    auto *e = root ? root->findChild<QLineEdit *>(name) : nullptr;
    return e ? e->text() : QStringLiteral("<missing>");
}

inline QString text_of(QWidget &root, const QString &name)
{
    return text_of(&root, name);
}

// Message boxes in Dialogs' test mode are recorded, and questions take the
// answers queued with Dialogs::queue_answer.

// The texts of the messages shown so far, oldest first; file and folder
// dialogs left out.
inline QStringList messages()
{
    using Kind = manudesk::Dialogs::Kind;
    QStringList out;
    for (const manudesk::Dialogs::Shown &s : manudesk::Dialogs::shown())
        if (s.kind != Kind::OpenFile && s.kind != Kind::SaveFile && s.kind != Kind::Folder)
            out << s.text;
    return out;
}

// Hands the modal window `w` to `before`, then closes it unless `before`
// did, so the exec() that shows it returns.
inline void handle_modal(QWidget *w, const std::function<void(QWidget *)> &before)
{
    QPointer<QWidget> modal(w);
    if (before)
        before(w);
    if (!modal || !modal->isVisible())
        return;
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

// Handles every modal window that comes up while it lives.
class ModalCloser : public QObject {
public:
    explicit ModalCloser(std::function<void(QWidget *)> before = {})
    {
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [before] {
            if (QWidget *w = QApplication::activeModalWidget())
                handle_modal(w, before);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Handles the next modal window once it is up.
inline void close_next_modal(std::function<void(QWidget *)> before = {}, QObject *context = qApp)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        handle_modal(w, before);
    });
    timer->start();
}

// Closes every visible top-level window but `keep`; a window that asks
// before closing gets "yes".
inline void close_top_levels(const QList<QWidget *> &keep)
{
    manudesk::Dialogs::set_test_mode(true);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!keep.contains(w) && w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void close_top_levels(QWidget *keep)
{
    close_top_levels(QList<QWidget *>{keep});
}

} // namespace ui_driver
