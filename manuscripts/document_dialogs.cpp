#include "manuscripts/document_dialogs.h"

#include "manuscripts/ftp_names.h"
#include "manuscripts/ftp_store.h"

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/settings.h"

#include <QFileInfo>

namespace manudesk {

namespace {
const QString kNoDocument = QStringLiteral("当前记录没有上传过文档！");
const QString kAlreadyDownloaded = QStringLiteral("当前要下载的文件已经存在于指定目录，是否要重新下载？");
const QString kServerFailed = QStringLiteral("文稿所在FTP服务器打开失败，请检查相关配置是否正确！");
const QString kDownloadFailed = QStringLiteral("文稿下载");
const QString kOpenFailed = QStringLiteral("没有找到打开此文件的程序：");
} // namespace

OpenDocumentEnd open_article_document(QWidget *parent, const QString &article_number, const QSqlDatabase &db_in)
{
    FtpStore &store = FtpStore::instance();
    store.reset_download_state();

    QSqlDatabase db = db_in;
    if (!db.isValid()) {
        if (!SharedDatabase::ensure_open())
            return OpenDocumentEnd::NoDatabase;
        db = SharedDatabase::db();
    }
    const QString &number = article_number;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [文档名称],[后缀名] FROM [文章信息表] WHERE [文章编号]=?"), {number})) {
        Dialogs::critical(parent, q.error_text());
        return OpenDocumentEnd::NoDatabase;
    }
    QString name;
    QString extension;
    if (q.next()) {
        name = q.value(0).toString();
        extension = q.value(1).toString();
    }
    // The download waits in an event loop where other windows run statements.
    q.finish();
    if (extension.trimmed().isEmpty()) {
        Dialogs::information(parent, kNoDocument);
        return OpenDocumentEnd::NoDocument;
    }

    // The name the upload gave it; locally it must stay inside file/ too.
    const QString file_name = ftp_document_file_name(name, extension);
    const QString folder = downloads_dir();
    const Fetched<QString> target = ftp_local_target(folder, file_name);
    if (!target.has_value()) {
        Dialogs::warning(parent, target.error);
        return OpenDocumentEnd::Refused;
    }
    const QString local = *target;
    auto open_local = [parent](const QString &path) {
        if (!Dialogs::open_with_system(path))
            Dialogs::warning(parent, kOpenFailed + path);
        return OpenDocumentEnd::Opened;
    };
    // An existing copy is replaced only once the new one is complete.
    if (QFileInfo::exists(local) && !Dialogs::ok_cancel(parent, kAlreadyDownloaded))
        return open_local(local);

    // The browser may be running a command on the shared connection: that
    // is said as such, not as a fault of the settings.
    if (const FtpResult connected = reconnect_ftp_result(); !connected.ok) {
        Dialogs::warning(parent, ftp_connect_failure_text(kServerFailed, connected));
        return OpenDocumentEnd::ConnectFailed;
    }
    const Outcome started =
        store.start_download(ftp_join(QStringLiteral("/"), file_name), folder, QFileInfo(local).fileName());
    if (!started) {
        Dialogs::warning(parent, ftp_failure_text(kDownloadFailed, {}, {}, started.message));
        return OpenDocumentEnd::DownloadFailed;
    }
    const FtpWaitResult w = store.wait(FtpTransfer::Kind::Download, 500);
    if (w.stopped())
        return OpenDocumentEnd::Stopped;
    if (!w.completed()) {
        Dialogs::warning(parent, ftp_failure_text(kDownloadFailed, w.reason, w.detail, w.message));
        return OpenDocumentEnd::DownloadFailed;
    }
    return open_local(store.downloaded_file_path());
}

} // namespace manudesk
