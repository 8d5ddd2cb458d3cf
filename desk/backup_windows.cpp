/*
 * Runs the backup, the restore and the emptying of the tables from small dialogs, leaving the
 * database work to the engine and showing its result in a message box. Both file windows have two
 * modes: when the server handles the file, the path is typed as the server sees it and the chooser
 * is hidden; otherwise the box is read-only and filled by a chooser. The engine calls hold up the
 * event loop, so the waiting signs are put on screen before them. The initialisation checks the
 * right, asks, opens the database and then moves a modal progress bar table by table.
 */
#include "desk/backup_windows.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/main_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/backup.h"
#include "engine/db.h"
#include "engine/rights.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Shows a result: its first line decides the kind of box.
void show_result(QWidget *parent, const BackupResult &r)
{
    if (r.ok)
        Dialogs::information(parent, r.message);
    else
        Dialogs::critical(parent, r.message);
}

// Shows the wait cursor for as long as the object lives. Qt keeps override cursors on a stack, so
// each set needs its restore; the destructor gives it on every way out of the scope.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kServerPathHint = QStringLiteral("数据库服务器上的路径");

} // namespace

// --- 备份数据 -----------------------------------------------------------------------

BackupWindow::BackupWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    folder_ = make_edit(QStringLiteral("编辑框_备份目录"), this);
    auto *choose = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), this, false);
    auto *run = make_button(QStringLiteral("按钮_执行备份"), QStringLiteral("执行备份"), this, false);

    if (backup_on_server()) {
        // The server writes the file: the folder is one on its machine, typed
        // here; a chooser would browse this client's disk.
        folder_->setPlaceholderText(kServerPathHint);
        choose->setEnabled(false);
        choose->hide();
    } else {
        // Here the folder comes from the default or from the chooser, so the box refuses typing.
        folder_->setReadOnly(true);
        folder_->setText(default_backup_folder());
    }

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("备份文件保存目录"), this), 0, 0);
    grid->addWidget(folder_, 0, 1);
    grid->addWidget(choose, 0, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(choose, &QPushButton::clicked, this, [this] { choose_folder(); });
    connect(run, &QPushButton::clicked, this, [this] { run_backup(); });
}

void BackupWindow::choose_folder()
{
    const QString folder = Dialogs::folder(this, QStringLiteral("存放目录"), folder_->text());
    // An empty name means the chooser was cancelled; the folder already in the box stays.
    if (!folder.isEmpty())
        folder_->setText(QDir::toNativeSeparators(folder));
}

void BackupWindow::run_backup()
{
    BackupResult r;
    {
        // The inner block ends the wait cursor before the result is shown; otherwise the message
        // box would appear under it.
        BusyCursor busy;
        r = backup_database(folder_->text());
    }
    show_result(this, r);
}

// --- 数据恢复 -----------------------------------------------------------------------

RestoreWindow::RestoreWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    file_ = make_edit(QStringLiteral("编辑框_备份文件"), this);
    auto *choose = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), this, false);
    auto *run = make_button(QStringLiteral("按钮_执行恢复"), QStringLiteral("执行恢复"), this, false);
    busy_ = new QLabel(QStringLiteral("数据恢复中，请稍候....."), this);
    busy_->setObjectName(QStringLiteral("透明标签1"));
    busy_->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("请选择备份文件"), this), 0, 0);
    grid->addWidget(file_, 0, 1);
    grid->addWidget(choose, 0, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    if (backup_on_server()) {
        file_->setPlaceholderText(kServerPathHint);
        // A server path cannot be browsed for from this client, so the box starts with a proposal
        // that can be edited, and an extra line tells where the file has to be placed.
        file_->setText(restore_file_proposal());
        choose->setEnabled(false);
        choose->hide();
        layout->addWidget(new QLabel(QStringLiteral("请将备份文件放到数据库服务器上 C盘（系统盘）和桌面以外的目录中，"
                                                    "然后在上面填写它在服务器上的完整路径"),
                                     this));
    } else {
        // The box stays empty until a file is chosen, since no proposal is made in this mode.
        file_->setReadOnly(true);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(busy_);
    buttons->addStretch();
    buttons->addWidget(run);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(choose, &QPushButton::clicked, this, [this] { choose_file(); });
    connect(run, &QPushButton::clicked, this, [this] { run_restore(); });
}

void RestoreWindow::choose_file()
{
    // Start where 备份数据 writes, not in the working directory.
    const QString file = Dialogs::open_file(this, QStringLiteral("请选择备份文件"),
                                            QStringLiteral("SQL备份文件 (*.bak)"), restore_start_folder());
    if (!file.isEmpty())
        file_->setText(QDir::toNativeSeparators(file));
}

void RestoreWindow::run_restore()
{
    // The label must be painted before restore_database() takes over the thread; without a turn of
    // the event loop it would be shown only after the work was done.
    busy_->show();
    QApplication::processEvents();
    BackupResult r;
    {
        BusyCursor busy;
        // A server path is passed on exactly as typed, because it belongs to another machine. A
        // local path was put in native form for display and is turned back: on Windows,
        // D:\bak\a.bak becomes D:/bak/a.bak.
        const QString file = backup_on_server() ? file_->text() : QDir::fromNativeSeparators(file_->text());
        r = restore_database(file);
    }
    // The label goes before the message box opens, so it no longer says that the restore is
    // running while the result is being read.
    busy_->hide();
    if (r.ok)
        update_main_caption(); // the restored configuration may name another title
    show_result(this, r);
}

// --- 系统初始化 ---------------------------------------------------------------------

InitialisationProgressWindow::InitialisationProgressWindow(int total, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("系统初始化进度"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("进度条1"));
    // The total is the number of tables, and set_position() takes the count of those done, so the
    // bar is full when the last one is reported.
    bar_->setRange(0, total);
    bar_->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    setMinimumWidth(360);
}

void InitialisationProgressWindow::set_position(int done)
{
    bar_->setValue(done);
}

void run_system_initialisation(QWidget *parent)
{
    using namespace backup_texts;
    // The checks run from cheap to final: the right, then the question, then the connection.
    // Nothing has been changed when one of them ends the command.
    if (!app_state().is_admin()) {
        Dialogs::warning(parent, kOnlyAdmin);
        return;
    }
    if (!Dialogs::ok_cancel(parent, kInitQuestion))
        return;
    QString error;
    if (!SharedDatabase::ensure_open(&error)) {
        Dialogs::critical(parent, error);
        return;
    }
    // Modal, and only painting while the tables are emptied: no other window
    // (not even the one that owns this progress) can be closed under the loop.
    InitialisationProgressWindow progress(initialisation_tables().size(), parent);
    // Modality has to be set before show(); Qt does not apply a change to a window that is already
    // visible.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    // Lets the bar appear before the first table, while clicks and keys wait in the queue.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The callback borrows the local progress window, so it must not be kept beyond this call. Its
    // second argument is ignored because the bar's range was set from the table list. Painting
    // happens here since the loop over the tables does not return to the event loop by itself.
    const InitialisationResult r = initialise_tables(SharedDatabase::db(), [&progress](int done, int) {
        progress.set_position(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (r.ok)
        Dialogs::information(parent, r.message);
    else
        Dialogs::warning(parent, r.message);
    // The bar stays visible behind the closing message and goes once that has been answered.
    progress.close();
}

} // namespace manudesk
