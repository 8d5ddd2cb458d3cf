#pragma once
// A manuscript's document on the store follows its row. An upload from a
// form waits under a name of that form's own until the row is written; the
// save then writes the row, gives the file its final name and stores that
// name. Nothing here replaces a file that another manuscript's row names or
// that the form did not upload. No widgets here.

#include "engine/outcome.h"
#include "manuscripts/ftp_connection.h"

#include <QSqlDatabase>
#include <QString>

namespace manudesk {

// Said when a document cannot take the name the row is to hold.
inline const QString kDocumentNameTaken = QStringLiteral(
    "FTP服务器上已有文件“%1”，它不是本稿上传的文稿，不能使用这个名称。请修改文档名称（或文章编号）后再保存。");
inline const QString kDocumentNotPlaced =
    QStringLiteral("上传的文稿未能命名为“%1”，本稿的文档名称和后缀名未改变，文稿留待下次保存。\n%2");

// A name in the store's root that belongs to one form's upload alone: hidden,
// random, never a manuscript's document name. `extension` as the upload has
// it (kFtpNoExtension for none).
QString staged_document_file_name(const QString &extension);
bool is_staged_document_file_name(const QString &file_name);

// The manuscript other than `article_number` whose row names the document
// `name` + `extension`; missing() when none does.
Fetched<QString> document_name_owner(const QSqlDatabase &db, const QString &article_number, const QString &name,
                                     const QString &extension);
// Refuses, naming the file, when another manuscript's row names it.
Outcome check_document_name_free(const QSqlDatabase &db, const QString &article_number, const QString &name,
                                 const QString &extension);

// Gives the store's root file `from_file` the name `to_file`, on a
// connection of its own (the browser may be using the shared one). A file
// already called `to_file` is replaced only when it is `own_file`, the
// document the manuscript's stored row names; anything else refuses with
// `exists` set and the file's name. With `missing_ok`, a store without
// `from_file` counts as done.
FtpResult place_document_on_store(const QString &from_file, const QString &to_file, const QString &own_file = {},
                                  bool missing_ok = false);

// The 文档名称 to store for a document `name` + `extension`: the name its
// file is listed under with the current settings' encoding.
QString document_name_on_store(const QString &name, const QString &extension);

// The manuscript whose row names `file_name` in the store's root.
struct DocumentOwner {
    QString number;
    QString title;
};
// missing() when no row names it.
Fetched<DocumentOwner> document_file_owner(const QSqlDatabase &db, const QString &file_name);

// Writes 文档名称 and 后缀名 together, once the store holds the file.
Outcome store_document(const QSqlDatabase &db, const QString &article_number, const QString &name,
                       const QString &extension);

// A staged upload no form needs any more is deleted from the store in the
// background; the store's object waits for it at exit.
void discard_staged_document(const QString &file_name);

} // namespace manudesk
