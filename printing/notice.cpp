/*
 * Collects what an acceptance notice needs from the manuscript's row and then from the row of its
 * journal. The journal name links the two steps: it forms the publisher line and is the key for
 * finding the seal, whose bytes are written to one fixed file. Every early return hands back the
 * fields gathered so far, so a missing manuscript, journal or seal still gives a usable result.
 */
#include "printing/notice.h"
#include "printing/report_files.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/settings.h"
#include "printing/local_store.h"

#include <QDir>
#include <QSaveFile>

namespace manudesk {

QString notice_seal_path()
{
    return QDir(report_folder()).filePath(QStringLiteral("tmp.jpg"));
}

NoticeFields fill_notice_fields(const QSqlDatabase &db, const QString &article_number, const QDate &today)
{
    NoticeFields f;
    f.article_number = article_number;
    QString journal;
    const Fetched<Row> article = read_row(db, QStringLiteral("文章信息表"), article_number,
                                          {QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
                                           QStringLiteral("安排刊期"), QStringLiteral("发表刊物")});
    if (article.has_value()) {
        // These prefill the window's boxes: a hidden column leaves its box empty.
        auto value = [&](const QString &column) { return prefill_text(column, article->text(column)); };
        f.author = value(QStringLiteral("作者姓名"));
        f.title = value(QStringLiteral("文章标题"));
        f.issue = value(QStringLiteral("安排刊期"));
        // Read raw, not through prefill_text, because it serves as the lookup key below. A masked
        // name is cleared, which keeps it out of the publisher line and also stops the seal
        // lookup.
        journal = article->text(QStringLiteral("发表刊物"));
        if (is_column_masked(QStringLiteral("发表刊物")))
            journal.clear();
    }
    // Without a journal this is just the suffix 杂志社.
    f.sign_name = journal + notice_texts::kPublisherSuffix;
    f.top_title = f.sign_name;
    f.sign_date = chinese_date_text(today);

    if (journal.isEmpty())
        return f;
    // The first journal of that name.
    const Fetched<Row> row = read_row(db, QStringLiteral("合作期刊信息表"), journal, {QStringLiteral("期刊公章")},
                                      QStringLiteral("期刊名称"));
    if (!row.has_value())
        return f;
    const QByteArray seal = row->value(QStringLiteral("期刊公章")).toByteArray();
    if (seal.isEmpty())
        return f;
    // Written unchanged, whatever picture format the journal editor stored.
    const QString path = notice_seal_path();
    QSaveFile out(path);
    // The order matters: open, write every byte, then commit, which puts the new file in place. A
    // failure at any step leaves the earlier file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(seal) != seal.size() || !out.commit()) {
        f.seal_message = out.errorString();
        return f;
    }
    // Set only after the commit, so a seal left in the file by another journal is not passed on as
    // this one's.
    f.seal_path = path;
    return f;
}

} // namespace manudesk
