#pragma once
// What a save compares with what is stored now: several windows and clients
// work on the same rows, so the row a window opened may have been deleted
// (and its number reused) or moved on meanwhile. Here are the texts of those
// refusals, the one identity check (check_row_identity), what a window saw
// of its manuscripts, and how stored values compare. An editor merges its
// columns through the edit model (engine/edit_model.h); a manuscript's status
// is checked and moved only through the table of moves (engine/stage_moves.h).

#include "engine/outcome.h"
#include "engine/rows.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace manudesk {

namespace stored_texts {
inline const QString kArticleGone = QStringLiteral("该文稿已被删除（或编号已被其他文稿使用），未保存。");
inline const QString kStatusChanged = QStringLiteral("稿件状态已在别处改变（其他用户或其他窗口）");
// Another client, or this user's own other window: the text claims neither.
inline const QString kChangedMeanwhile =
    QStringLiteral("以下内容在打开本窗口后已被修改（其他用户或其他窗口），未保存：");
// "该<record>已被删除，未保存。"
QString record_gone(const QString &record);
} // namespace stored_texts

// The identity of the (first) row whose `key_column` (the table's key when
// empty) is `key`; missing() when there is none.
Fetched<QVariant> read_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key,
                                    const QString &key_column = {});

// Whether the identity a row holds now is the one a window saw: the one
// comparison every identity check makes (also those that read the identity
// with columns they need anyway). A window that saw none (`seen` invalid or
// NULL) takes any row of that number.
bool same_identity(const QVariant &now, const QVariant &seen);

// The one check that row `key` is still the row a window opened: refused
// with `gone` when it is no longer there or, when `identity` is valid, its
// number now names a later row; failed when the read failed. A batch that
// leaves out a deleted row tells the two apart by the kind. Run it inside
// the save's transaction.
Outcome check_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key, const QVariant &identity,
                           const QString &gone, const QString &key_column = {});
// The same for a manuscript, refused with kArticleGone; a window that read
// it through read_articles_seen passes `seen.identities.value(number)`.
Outcome check_article_identity(const QSqlDatabase &db, const QString &article_number, const QVariant &identity = {});

// One status a move accepts: the 处理情况, and for a list tab that shows only
// some manuscripts of it, the column value the tab asks for too (none: any).
struct StatusTest {
    QString status;
    QString column;
    QString value;
};

// The SQL condition that a manuscript passes one of `from` (any, when empty),
// its parameters appended to `params`.
QString status_condition(const QList<StatusTest> &from, QVariantList *params);

// What a window saw of each manuscript when it read it: its 处理情况 and its
// identity (文章ID). A missing manuscript is left out of both.
struct ArticlesSeen {
    QHash<QString, QString> statuses;
    QHash<QString, QVariant> identities;
    // Where the window's own last save left a manuscript: its next save
    // starts from there.
    QHash<QString, QString> left;
    // The columns a single dialog showed of a manuscript, as stored when it
    // read them: a box left as shown is not written over a value another
    // client stored meanwhile, a changed one written over it is a conflict.
    QHash<QString, Row> shown;
    void moved(const QStringList &numbers, const QString &status);
};
ArticlesSeen read_articles_seen(const QSqlDatabase &db, const QStringList &article_numbers);

// The columns `columns` of `row` (those it holds), as a row of their own.
Row row_subset(const Row &row, const QStringList &columns);

// A stored value as a refusal names it ("（空）" for NULL or empty text).
QString stored_value_text(const QVariant &value);

// True when two stored values mean the same (amounts within the money
// tolerance, dates by their moment, NULL and empty text alike).
bool same_stored_value(const QVariant &a, const QVariant &b);

} // namespace manudesk
