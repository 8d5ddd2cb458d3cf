#pragma once
// Checks a save makes against what is stored now, inside its own write
// transaction: several windows and clients work on the same rows, so the row
// a window opened may have been deleted (and its number reused), moved on to
// another status, or changed column by column meanwhile.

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
// "该<record>已被删除（或编号已被其他<record>使用），未保存。"
QString record_gone(const QString &record);
} // namespace stored_texts

// What a window read of the row it works on (and the row's identity): the
// base its next change is compared with.
struct OpenedRow {
    Row row;
    QVariant identity;
    bool valid() const { return !row.columns().isEmpty(); }
};

// The identity of the (first) row whose `key_column` (the table's key when
// empty) is `key`; missing() when there is none.
Fetched<QVariant> read_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key,
                                    const QString &key_column = {});

// Refuses with `gone` unless the row `key` still exists and, when `identity`
// is valid, is still the row the window opened (not a later row that took
// its number). Run it inside the save's transaction.
Outcome check_row_identity(const QSqlDatabase &db, const QString &table, const QVariant &key, const QVariant &identity,
                           const QString &gone, const QString &key_column = {});
// The same for a manuscript, with the manuscript's refusal.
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

// Sets `values` of the manuscript only while it passes one of `from` (any
// status, when `from` is empty); without values it only checks. A manuscript
// that is gone refuses with kArticleGone, one that no longer passes with
// kStatusChanged.
Outcome move_article_status(const QSqlDatabase &db, const QString &article_number, const QList<StatusTest> &from,
                            const RowValues &values);
// The same for plain statuses.
Outcome move_article_status(const QSqlDatabase &db, const QString &article_number, const QStringList &from,
                            const RowValues &values);

// What a window saw of each manuscript when it read it: its 处理情况 and its
// identity (文章ID). A missing manuscript is left out of both.
struct ArticlesSeen {
    QHash<QString, QString> statuses;
    QHash<QString, QVariant> identities;
    // Where the window's own last save left a manuscript: its next save
    // starts from there.
    QHash<QString, QString> left;
    void moved(const QStringList &numbers, const QString &status);
};
ArticlesSeen read_articles_seen(const QSqlDatabase &db, const QStringList &article_numbers);

// Whether manuscript `number` is still there and, when the window saw it,
// still the manuscript it saw (false: deleted, or its number given to another).
Fetched<bool> article_still_seen(const QSqlDatabase &db, const ArticlesSeen &seen, const QString &number);
// The same as a refusal (kArticleGone).
Outcome check_article_seen(const QSqlDatabase &db, const ArticlesSeen &seen, const QString &number);

// Compares the stored row `key` with what the window read (`read`, only the
// columns it names): refuses naming each changed column with its stored
// value. A row that is gone refuses with `gone`.
Outcome check_row_unchanged(const QSqlDatabase &db, const QString &table, const QVariant &key, const Row &read,
                            const QString &gone, const QString &key_column = {});

// The compare-and-set update of one row a window opened: inside one
// transaction it checks that row `key` is still the one the window opened
// (`identity`, unchecked when invalid), writes only the columns of `values`
// that differ from what the window read (`read`), and refuses naming the
// stored values when one of those columns changed meanwhile. `changed` is 0
// when nothing differed. A row that is gone refuses with `gone`. A table
// without an identity names in `identifying` the columns that tell its row
// from a later one given the same number (a name): when they differ the row
// counts as gone. `relied` names columns the save relies on beyond those it
// writes (a whole form): they are compared as the written ones are.
RowWrite update_changed_columns(const QSqlDatabase &db, const QString &table, const QVariant &key,
                                const QVariant &identity, const Row &read, const RowValues &values, const QString &gone,
                                const QString &key_column = {}, const QStringList &identifying = {},
                                const QStringList &relied = {});

// The columns `columns` of `row` (those it holds), as a row of their own.
Row row_subset(const Row &row, const QStringList &columns);

// Of `values`, those that differ from what the window read in `read`
// (a column `read` does not hold counts as changed).
RowValues changed_values(const Row &read, const RowValues &values);

// A stored value as a refusal names it ("（空）" for NULL or empty text).
QString stored_value_text(const QVariant &value);

// True when two stored values mean the same (amounts within the money
// tolerance, dates by their moment, NULL and empty text alike).
bool same_stored_value(const QVariant &a, const QVariant &b);

} // namespace manudesk
