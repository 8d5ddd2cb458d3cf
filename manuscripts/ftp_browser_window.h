#pragma once
// 上传文档浏览管理: a browser of the FTP document store for the administrator,
// and its 上传文件 dialog.

#include "manuscripts/ftp_store.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace manudesk {

class FtpBrowserWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("上传文档浏览管理");
    explicit FtpBrowserWindow(QWidget *parent = nullptr);

    const FtpFolderView &view() const { return *view_; }
    QMenu *context_menu() const { return menu_; }

    // The commands, as the buttons and the menu run them.
    void connect_server();
    void go_up();
    void open_current_folder();
    void download_current();
    void upload();
    void delete_current_file();
    void delete_current_folder();
    void rename_current();
    void open_settings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class Busy;
    // Runs a command of the folder view with the window busy: false when the
    // window went or is closing meanwhile, and nothing more may be done.
    bool run_view(const std::function<FtpResult(FtpFolderView &)> &command, FtpResult *result);
    // After a command that changed folder: its failure, then the list.
    void show_folder(const FtpResult &result, const QString &failure = {});
    void fill_list();
    void show_info();
    void item_edited(QListWidgetItem *item);
    void show_menu(const QPoint &pos);
    int current_index() const; // -1 without a selected entry

    // Shared with the command that runs, so a window deleted during a wait
    // never pulls the folder from under it.
    std::shared_ptr<FtpFolderView> view_ = std::make_shared<FtpFolderView>();
    int busy_ = 0;
    bool close_pending_ = false; // closed while a command ran: closes after it
    bool downloading_ = false;
    bool filling_ = false;

    QGroupBox *commands_ = nullptr;
    QGroupBox *files_ = nullptr;
    QPushButton *connect_ = nullptr;
    QPushButton *up_ = nullptr;
    QPushButton *upload_ = nullptr;
    QPushButton *download_ = nullptr;
    QListWidget *list_ = nullptr;
    QLabel *info_ = nullptr;
    QPushButton *settings_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *open_folder_action_ = nullptr;
    QAction *up_action_ = nullptr;
};

// 上传文件: uploads one local file into the folder the browser shows.
class FtpUploadWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("上传文件");
    // Asked before an upload replaces a manuscript's document: the file,
    // the manuscript's number and title.
    static inline const QString kReplaceDocument =
        QStringLiteral("FTP服务器上的“%1”是稿件【%2】《%3》的文稿，上传将替换它。\n是否仍要上传？");
    FtpUploadWindow(const QString &target_folder, QWidget *parent = nullptr);

    QString target_folder() const { return target_folder_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void choose();
    void run_upload();

    QString target_folder_;
    bool uploading_ = false;
    bool close_pending_ = false;
    QLineEdit *file_ = nullptr;
};

// The icon of a listed entry, by folder or by the name's extension.
QIcon ftp_entry_icon(const FtpEntry &entry);

} // namespace manudesk
