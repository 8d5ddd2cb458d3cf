#include "manuscripts/ftp_browser_window.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/db.h"
#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_settings_window.h"

#include <QAbstractFileIconProvider>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kWaitText = QStringLiteral("正在执行指令。如果已上传的文档较多，可能要多花些时间，请耐心等待。");
const QString kHint =
    QStringLiteral("【提示】如果中文文件名出现乱码或空白等非正常现象，请在FTP连接设置中选择编码转换方案");
const QString kConnectFailed = QStringLiteral("连接失败");
const QString kChooseDownload = QStringLiteral("请选择要下载的文件！");
const QString kChooseFile = QStringLiteral("请选择要删除的文件！");
const QString kChooseFolder = QStringLiteral("请选择要删除的文件夹（文件目录）！");
const QString kConfirmFile = QStringLiteral("确定要删除当前选中的文件么？");
const QString kConfirmFolder = QStringLiteral("确定要删除当前选中的文件目录及其中的全部文件么？");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kDeleteFolderFailed = QStringLiteral("删除文件夹失败！");
const QString kDownloaded = QStringLiteral("文件下载完成！");
const QString kDownloadFailed = QStringLiteral("文件下载失败：");
// What failed, for messages that add the connection's reason.
const QString kDownloadWhat = QStringLiteral("文件下载");
const QString kRenameWhat = QStringLiteral("重命名");
const QString kUploadWhat = QStringLiteral("上传");
const QString kChooseUpload = QStringLiteral("请选择要上传的文件");
const QString kUploaded = QStringLiteral("上传完成！");

QAction *named_action(QMenu *menu, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(text);
    return a;
}

// The untitled notice shown while a command runs.
class WaitNotice : public QWidget {
public:
    explicit WaitNotice(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("FTP等待提示"));
        auto *label = new QLabel(kWaitText, this);
        label->setWordWrap(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->addWidget(label);
        setFixedWidth(360);
        setStyleSheet(QStringLiteral("QWidget{background:#fffbe6;}"));
        adjustSize();
        if (parent)
            move(parent->geometry().center() - rect().center());
        show();
    }
};

} // namespace

QIcon ftp_entry_icon(const FtpEntry &entry)
{
    static QFileIconProvider provider;
    if (entry.is_folder)
        return provider.icon(QAbstractFileIconProvider::Folder);
    const QIcon fallback = provider.icon(QAbstractFileIconProvider::File);
    const QString extension = file_extension_of(entry.name);
    if (extension.isEmpty())
        return fallback;
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

// --- 上传文档浏览管理 ---------------------------------------------------------------------

// Held while a command or a transfer runs with the events going: the
// commands do not overlap, and a close asked for meanwhile waits for the end.
// Only the contents are disabled: a disabled window would disable the
// transfer window and the dialogs it owns too.
class FtpBrowserWindow::Busy {
public:
    explicit Busy(FtpBrowserWindow *window) : window_(window)
    {
        if (window_->busy_++ == 0)
            set(false);
    }
    ~Busy()
    {
        if (!window_ || --window_->busy_ > 0)
            return;
        set(true);
        if (window_->close_pending_)
            QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    void set(bool enabled)
    {
        window_->commands_->setEnabled(enabled);
        window_->files_->setEnabled(enabled);
    }
    QPointer<FtpBrowserWindow> window_;
};

FtpBrowserWindow::FtpBrowserWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kTitle);
    setWindowTitle(kTitle);

    auto *commands = commands_ = new QGroupBox(this);
    commands->setObjectName(QStringLiteral("分组框1"));
    connect_ = make_button(QStringLiteral("按钮_连接FTP"), QStringLiteral("连接服务器并载入文档"), commands, false);
    up_ = make_button(QStringLiteral("按钮_回上级目录"), QStringLiteral("回到上级目录"), commands, false);
    upload_ = make_button(QStringLiteral("按钮_上传文档"), QStringLiteral("上传新文档"), commands, false);
    download_ = make_button(QStringLiteral("按钮_下载文档"), QStringLiteral("下载选中文档"), commands, false);
    auto *command_layout = new QHBoxLayout(commands);
    command_layout->addWidget(connect_);
    command_layout->addWidget(up_);
    command_layout->addWidget(upload_);
    command_layout->addWidget(download_);
    command_layout->addStretch();

    auto *files = files_ = new QGroupBox(QStringLiteral("文件浏览"), this);
    files->setObjectName(QStringLiteral("分组框2"));
    list_ = new QListWidget(files);
    list_->setObjectName(QStringLiteral("超级列表框1"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setGridSize(QSize(110, 72));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers); // renaming starts from the menu
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    info_ = new QLabel(files);
    info_->setObjectName(QStringLiteral("透明标签1"));
    auto *hint = new QLabel(kHint, files);
    hint->setObjectName(QStringLiteral("透明标签2"));
    hint->setWordWrap(true);
    settings_ = make_button(QStringLiteral("按钮_打开设置"), QStringLiteral("打开设置"), files, false);
    auto *hint_row = new QHBoxLayout;
    hint_row->addWidget(hint, 1);
    hint_row->addWidget(settings_);
    auto *files_layout = new QVBoxLayout(files);
    files_layout->addWidget(list_, 1);
    files_layout->addWidget(info_);
    files_layout->addLayout(hint_row);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(commands);
    layout->addWidget(files, 1);
    resize(760, 540);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("右键菜单"));
    open_folder_action_ = named_action(menu_, QStringLiteral("打开文件夹"));
    QAction *download_action = named_action(menu_, QStringLiteral("下载文件到本机"));
    up_action_ = named_action(menu_, QStringLiteral("回到上级目录"));
    QAction *delete_file_action = named_action(menu_, QStringLiteral("删除选中文件"));
    QAction *delete_folder_action = named_action(menu_, QStringLiteral("删除选中目录"));
    QAction *rename_action = named_action(menu_, QStringLiteral("重命名"));

    connect(connect_, &QPushButton::clicked, this, &FtpBrowserWindow::connect_server);
    connect(up_, &QPushButton::clicked, this, &FtpBrowserWindow::go_up);
    connect(upload_, &QPushButton::clicked, this, &FtpBrowserWindow::upload);
    connect(download_, &QPushButton::clicked, this, &FtpBrowserWindow::download_current);
    connect(settings_, &QPushButton::clicked, this, &FtpBrowserWindow::open_settings);
    connect(open_folder_action_, &QAction::triggered, this, &FtpBrowserWindow::open_current_folder);
    connect(download_action, &QAction::triggered, this, &FtpBrowserWindow::download_current);
    connect(up_action_, &QAction::triggered, this, &FtpBrowserWindow::go_up);
    connect(delete_file_action, &QAction::triggered, this, &FtpBrowserWindow::delete_current_file);
    connect(delete_folder_action, &QAction::triggered, this, &FtpBrowserWindow::delete_current_folder);
    connect(rename_action, &QAction::triggered, this, &FtpBrowserWindow::rename_current);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { show_info(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { open_current_folder(); });
    connect(list_, &QListWidget::itemChanged, this, &FtpBrowserWindow::item_edited);
    connect(list_, &QListWidget::customContextMenuRequested, this, &FtpBrowserWindow::show_menu);

    // Disconnected until the user connects: no way up yet.
    up_->setVisible(false);
    up_action_->setVisible(false);
}

void FtpBrowserWindow::closeEvent(QCloseEvent *event)
{
    // A command of this window is still waiting on the stack: it ends first
    // (a download of ours is stopped), then the window closes.
    if (busy_ > 0) {
        event->ignore();
        close_pending_ = true;
        if (downloading_)
            FtpStore::instance().download_task().stop();
        return;
    }
    QWidget::closeEvent(event);
}

int FtpBrowserWindow::current_index() const
{
    const QListWidgetItem *item = list_->currentItem();
    if (!item || !item->isSelected())
        return -1;
    const int row = list_->row(item);
    return view_->valid(row) ? row : -1;
}

void FtpBrowserWindow::fill_list()
{
    filling_ = true;
    list_->clear();
    for (const FtpEntry &e : view_->entries()) {
        auto *item = new QListWidgetItem(ftp_entry_icon(e), e.display_name(), list_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setToolTip(e.display_name());
    }
    filling_ = false;
    info_->clear();
    const bool below_root = !view_->at_root();
    up_->setVisible(below_root);
    up_action_->setVisible(below_root);
}

void FtpBrowserWindow::show_info()
{
    const int index = list_->currentRow();
    if (view_->valid(index))
        info_->setText(view_->info_text(index));
}

bool FtpBrowserWindow::run_view(const std::function<FtpResult(FtpFolderView &)> &command, FtpResult *result)
{
    // The command keeps the folder view alive by its own reference.
    const auto view = view_;
    QPointer<FtpBrowserWindow> self(this);
    Busy busy(this);
    *result = command(*view);
    return self && !close_pending_;
}

void FtpBrowserWindow::show_folder(const FtpResult &result, const QString &failure)
{
    if (!result.ok)
        Dialogs::warning(this, failure.isEmpty() ? result.message : failure);
    fill_list();
}

void FtpBrowserWindow::connect_server()
{
    FtpResult r;
    // On the heap: should the browser go first, it takes the notice along.
    QPointer<WaitNotice> notice = new WaitNotice(this);
    const bool here = run_view([](FtpFolderView &v) { return v.connect(); }, &r);
    delete notice;
    if (!here)
        return;
    if (!r.ok && !view_->connected()) {
        Dialogs::warning(this, kConnectFailed + QLatin1Char('\n') + r.message); // the list keeps what it showed
        return;
    }
    // Connected: the login folder shows, empty when its listing failed.
    show_folder(r);
}

void FtpBrowserWindow::go_up()
{
    FtpResult r;
    if (!view_->at_root() && run_view([](FtpFolderView &v) { return v.go_up(); }, &r))
        show_folder(r);
}

void FtpBrowserWindow::open_current_folder()
{
    const int index = list_->currentRow();
    if (!view_->valid(index) || !view_->entries().at(index).is_folder)
        return; // a file: nothing to open here
    FtpResult r;
    if (run_view([index](FtpFolderView &v) { return v.open_folder(index); }, &r))
        show_folder(r);
}

void FtpBrowserWindow::show_menu(const QPoint &pos)
{
    if (list_->selectedItems().isEmpty())
        return;
    const int index = list_->currentRow();
    open_folder_action_->setVisible(view_->valid(index) && view_->entries().at(index).is_folder);
    up_action_->setVisible(!view_->at_root());
    menu_->popup(list_->viewport()->mapToGlobal(pos));
}

void FtpBrowserWindow::download_current()
{
    const int index = current_index();
    if (index < 0 || view_->entries().at(index).is_folder) {
        Dialogs::information(this, kChooseDownload);
        return;
    }
    const QString folder = Dialogs::folder(this, QStringLiteral("选择保存路径"));
    if (folder.isEmpty() || index >= view_->entries().size())
        return;
    const FtpEntry entry = view_->entries().at(index);
    const QString remote = view_->entry_path(index);
    if (remote.isEmpty()) {
        Dialogs::warning(this,
                         kDownloadFailed + QStringLiteral("名称“%1”无法在FTP服务器上定位").arg(entry.display_name()));
        return;
    }
    QPointer<FtpBrowserWindow> self(this);
    Busy busy(this);
    const Outcome started = start_download_task(remote, folder, entry.display_name());
    if (!started) {
        Dialogs::warning(this, ftp_failure_text(kDownloadWhat, {}, {}, started.message));
        return;
    }
    downloading_ = true;
    const FtpWaitResult w = wait_for_download(1000, entry.size);
    if (!self)
        return;
    downloading_ = false;
    if (close_pending_)
        return;
    if (w.completed())
        Dialogs::information(this, kDownloaded);
    else if (!w.stopped())
        Dialogs::warning(this, ftp_failure_text(kDownloadWhat, w.reason, w.detail, w.message));
}

void FtpBrowserWindow::upload()
{
    QPointer<FtpBrowserWindow> self(this);
    {
        Busy busy(this);
        // On the heap: should the browser go first, it takes the dialog along.
        QPointer<FtpUploadWindow> w = new FtpUploadWindow(view_->folder(), this);
        w->exec();
        delete w;
    }
    FtpResult r;
    if (self && !close_pending_ && view_->connected() && run_view([](FtpFolderView &v) { return v.reload(); }, &r))
        show_folder(r);
}

void FtpBrowserWindow::delete_current_file()
{
    const int index = current_index();
    if (index < 0) {
        Dialogs::information(this, kChooseFile);
        return;
    }
    if (!Dialogs::ok_cancel(this, kConfirmFile))
        return;
    FtpResult r;
    const bool here = run_view(
        [index](FtpFolderView &v) {
            const FtpResult removed = v.remove_file(index);
            if (removed.ok)
                v.reload();
            return removed;
        },
        &r);
    if (!here)
        return;
    if (!r.ok)
        Dialogs::warning(this, kDeleteFailed + QLatin1Char('\n') + r.message); // the list stays
    else
        fill_list();
}

void FtpBrowserWindow::delete_current_folder()
{
    const int index = current_index();
    if (index < 0 || !view_->entries().at(index).is_folder) {
        Dialogs::information(this, kChooseFolder);
        return;
    }
    if (!Dialogs::ok_cancel(this, kConfirmFolder))
        return;
    FtpResult r;
    // Some of the tree may be gone even after a failure: reloaded either way.
    if (run_view(
            [index](FtpFolderView &v) {
                const FtpResult removed = v.remove_folder(index);
                v.reload();
                return removed;
            },
            &r))
        show_folder(r, kDeleteFolderFailed + QLatin1Char('\n') + r.message);
}

void FtpBrowserWindow::rename_current()
{
    QListWidgetItem *item = list_->currentItem();
    if (item)
        list_->editItem(item);
}

void FtpBrowserWindow::item_edited(QListWidgetItem *item)
{
    if (filling_)
        return;
    const int index = list_->row(item);
    if (!view_->valid(index))
        return;
    const QString old_name = view_->entries().at(index).display_name();
    const QString new_name = item->text();
    if (new_name == old_name)
        return;
    FtpResult r;
    // While busy nothing refills the list: the item outlives the wait unless
    // the window goes.
    if (!run_view([index, new_name](FtpFolderView &v) { return v.rename(index, new_name); }, &r))
        return;
    if (r.ok) {
        item->setIcon(ftp_entry_icon(view_->entries().at(index)));
        item->setToolTip(new_name);
        return;
    }
    // Not renamed on the server: the list says so too.
    filling_ = true;
    item->setText(old_name);
    filling_ = false;
    Dialogs::warning(this, ftp_failure_text(kRenameWhat, r));
}

void FtpBrowserWindow::open_settings()
{
    Busy busy(this);
    QPointer<FtpSettingsWindow> w = new FtpSettingsWindow(this);
    w->exec();
    delete w;
}

// --- 上传文件 ---------------------------------------------------------------------------

FtpUploadWindow::FtpUploadWindow(const QString &target_folder, QWidget *parent)
    : QDialog(parent)
    , target_folder_(target_folder)
{
    setObjectName(kTitle);
    setWindowTitle(kTitle);
    file_ = make_edit(QStringLiteral("编辑框_拟上传文件"), this);
    auto *choose = make_button(QStringLiteral("按钮_选择上传文件"), QStringLiteral("选择"), this, false);
    auto *run = make_button(QStringLiteral("按钮_执行上传"), QStringLiteral("执行上传"), this, false);
    auto *close = make_button(QStringLiteral("按钮_关闭窗口"), QStringLiteral("关闭窗口"), this, false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("拟上传文件"), this));
    row->addWidget(file_, 1);
    row->addWidget(choose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(choose, &QPushButton::clicked, this, &FtpUploadWindow::choose);
    connect(run, &QPushButton::clicked, this, &FtpUploadWindow::run_upload);
    connect(close, &QPushButton::clicked, this, &FtpUploadWindow::reject);
}

// An upload goes on when the window closes; the window waits for its end.
void FtpUploadWindow::closeEvent(QCloseEvent *event)
{
    if (uploading_) {
        event->ignore();
        close_pending_ = true;
        return;
    }
    QDialog::closeEvent(event);
}

void FtpUploadWindow::reject()
{
    if (uploading_) {
        close_pending_ = true;
        return;
    }
    QDialog::reject();
}

void FtpUploadWindow::choose()
{
    const QString path = Dialogs::open_file(this, QStringLiteral("选择要上传的文件"));
    if (!path.isEmpty())
        file_->setText(path);
}

void FtpUploadWindow::run_upload()
{
    const QString path = file_->text().trimmed();
    if (path.isEmpty()) {
        Dialogs::information(this, kChooseUpload);
        return;
    }
    // A manuscript's document lives in the store's root: one of the same
    // name there is replaced only when the user says so.
    if (target_folder_ == QLatin1String("/")) {
        const QString name = QFileInfo(path).fileName();
        const Fetched<DocumentOwner> owner = document_file_owner(SharedDatabase::db(), name);
        if (!owner.ok()) {
            Dialogs::warning(this, ftp_failure_text(kUploadWhat, {}, {}, owner.error));
            return;
        }
        if (owner.has_value()
            && !Dialogs::question_default_no(this, kReplaceDocument.arg(name, owner->number, owner->title)))
            return;
    }
    // Straight into the folder being browsed.
    const Outcome started = upload_document(path, {}, target_folder_);
    if (!started) {
        Dialogs::warning(this, ftp_failure_text(kUploadWhat, {}, {}, started.message));
        return;
    }
    uploading_ = true;
    QPointer<FtpUploadWindow> self(this);
    const FtpWaitResult w = wait_for_upload(1000);
    if (!self)
        return;
    uploading_ = false;
    if (close_pending_) {
        reject();
        return;
    }
    if (w.completed())
        Dialogs::information(this, kUploaded);
    else
        Dialogs::warning(this, ftp_failure_text(kUploadWhat, w.reason, w.detail, w.message));
}

} // namespace manudesk
