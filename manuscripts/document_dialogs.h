#pragma once
// 打开文档 of the lists: the manuscript's document fetched from the store and
// handed to the associated program, with every question and message on the
// way. The window side of the document store.

#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace manudesk {

enum class OpenDocumentEnd {
    Opened,     // downloaded (or the existing copy kept) and handed to the opener
    NoDatabase, // the connection guard failed, or the record could not be read
    NoDocument, // the record has no document
    ConnectFailed,
    DownloadFailed,
    Stopped, // the user stopped the download
    Refused, // a name that gives no usable local file
};

// Downloads the manuscript's document from the store's root into `file/` of
// the per-user data folder and opens it with the associated program; all
// messages are shown here.
OpenDocumentEnd open_article_document(QWidget *parent, const QString &article_number,
                                      const QSqlDatabase &db = QSqlDatabase());

} // namespace manudesk
