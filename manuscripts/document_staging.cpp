#include "manuscripts/document_staging.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rows.h"
#include "engine/settings.h"
#include "manuscripts/ftp_names.h"
#include "manuscripts/ftp_store.h"

#include <QRandomGenerator>

namespace manudesk {

namespace {
const QString kStagedPrefix = QStringLiteral(".staged-");

QString random_hex()
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool listed(FtpConnection &c, const QString &file_name)
{
    QList<FtpEntry> entries;
    if (!c.list(&entries, QStringLiteral("/")).ok)
        return true; // not known to be missing
    for (const FtpEntry &e : std::as_const(entries)) {
        if (e.name == file_name)
            return true;
    }
    return false;
}
} // namespace

QString staged_document_file_name(const QString &extension)
{
    const QString base = kStagedPrefix + random_hex();
    if (extension.isEmpty() || extension == kFtpNoExtension)
        return base;
    return clean_file_name(base.mid(1) + QLatin1Char('.') + extension).prepend(QLatin1Char('.'));
}

bool is_staged_document_file_name(const QString &file_name)
{
    return file_name.startsWith(kStagedPrefix);
}

Fetched<QString> document_name_owner(const QSqlDatabase &db, const QString &article_number, const QString &name,
                                     const QString &extension)
{
    if (name.isEmpty() || extension.isEmpty())
        return Fetched<QString>::missing();
    bool good = false;
    QString error;
    const QVariant owner = query_scalar(db,
                                        QStringLiteral("SELECT [文章编号] FROM [文章信息表] WHERE [文档名称] = ? "
                                                       "AND [后缀名] = ? AND [文章编号] <> ?"),
                                        {name, extension, article_number}, &good, &error);
    if (!good)
        return Fetched<QString>::failed(error);
    if (!owner.isValid() || owner.isNull())
        return Fetched<QString>::missing();
    return Fetched<QString>::found(owner.toString());
}

Outcome check_document_name_free(const QSqlDatabase &db, const QString &article_number, const QString &name,
                                 const QString &extension)
{
    const Fetched<QString> owner = document_name_owner(db, article_number, name, extension);
    if (!owner.ok())
        return Outcome::failure(owner.error);
    if (owner.has_value())
        return Outcome::failure(kDocumentNameTaken.arg(ftp_document_file_name(name, extension)));
    return Outcome::success();
}

FtpResult place_document_on_store(const QString &from_file, const QString &to_file, const QString &own_file,
                                  bool missing_ok)
{
    if (from_file == to_file)
        return FtpResult::success();
    if (to_file.isEmpty())
        return FtpResult::failure(QStringLiteral("文档名称不能用作文件名"));
    const FtpAccount account = ftp_account_from(app_state().ftp_settings);
    if (account.host.trimmed().isEmpty())
        return FtpResult::failure(QStringLiteral("连接FTP服务器失败：没有设置FTP服务器地址"));
    return run_ftp_in_background([account, from_file, to_file, own_file, missing_ok] {
        FtpConnection c(account);
        FtpResult r = c.connect();
        if (!r.ok)
            return r;
        const QString from = ftp_join(QStringLiteral("/"), from_file);
        const QString to = ftp_join(QStringLiteral("/"), to_file);
        r = c.rename(from, to_file);
        if (r.ok)
            return r;
        if (r.exists) {
            if (own_file.isEmpty() || own_file != to_file) {
                FtpResult taken = FtpResult::failure(kDocumentNameTaken.arg(to_file));
                taken.exists = true;
                return taken;
            }
            // The manuscript's own document gives way to its new upload; it
            // is put back should the new one not take its place. A name the
            // interrupted swap leaves behind is swept like a cut-off upload.
            const QString aside = QStringLiteral(".upload-replaced-") + random_hex() + QStringLiteral(".part");
            r = c.rename(to, aside);
            if (!r.ok)
                return r;
            r = c.rename(from, to_file);
            if (r.ok) {
                c.remove_file(ftp_join(QStringLiteral("/"), aside));
                return r;
            }
            c.rename(ftp_join(QStringLiteral("/"), aside), to_file);
            return r;
        }
        // No document under the old name: nothing to rename.
        if (missing_ok && !listed(c, from_file))
            return FtpResult::success();
        return r;
    });
}

QString document_name_on_store(const QString &name, const QString &extension)
{
    return ftp_listed_document_name(name, extension, ftp_name_encoding(app_state().ftp_settings.name_conversion));
}

Fetched<DocumentOwner> document_file_owner(const QSqlDatabase &db, const QString &file_name)
{
    if (file_name.isEmpty())
        return Fetched<DocumentOwner>::missing();
    // The row's file name is its 文档名称 and 后缀名 cleaned and joined: look
    // the split name up, and the whole name for a document without extension.
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? file_name.left(dot) : file_name;
    const QString extension = dot > 0 ? file_name.mid(dot + 1) : kFtpNoExtension;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [文章编号],[文章标题],[文档名称],[后缀名] FROM [文章信息表] WHERE "
                               "([文档名称] = ? AND [后缀名] = ?) OR ([文档名称] = ? AND [后缀名] = ?) "
                               "ORDER BY [文章编号]"),
                {base, extension, file_name, kFtpNoExtension}))
        return Fetched<DocumentOwner>::failed(q.error_text());
    while (q.next()) {
        if (ftp_document_file_name(q.value(2).toString(), q.value(3).toString()) != file_name)
            continue;
        return Fetched<DocumentOwner>::found(DocumentOwner{q.value(0).toString(), q.value(1).toString()});
    }
    return Fetched<DocumentOwner>::missing();
}

Outcome store_document(const QSqlDatabase &db, const QString &article_number, const QString &name,
                       const QString &extension)
{
    const RowWrite w = update_row(db, QStringLiteral("文章信息表"), article_number,
                                  {{QStringLiteral("文档名称"), name}, {QStringLiteral("后缀名"), extension}},
                                  QStringLiteral("文章编号"));
    if (!w.ok)
        return w;
    if (w.changed == 0)
        return Outcome::failure(QStringLiteral("文稿【%1】已不存在").arg(article_number));
    return Outcome::success();
}

void discard_staged_document(const QString &file_name)
{
    if (!is_staged_document_file_name(file_name))
        return;
    FtpStore::instance().discard_later(ftp_join(QStringLiteral("/"), file_name));
}

} // namespace manudesk
