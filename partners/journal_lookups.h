#pragma once
// The look-up lists of the journal record (category, level, publication
// cycle) and the indexing platforms of a journal.

#include "engine/delete_plan.h"
#include "engine/outcome.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace manudesk {

enum class LookupKind { Category = 1, Level = 2, Cycle = 3 };

struct LookupItem {
    int id = 0;
    QString value;
};

QString lookup_table(LookupKind kind);
QString lookup_id_column(LookupKind kind);
QString lookup_value_column(LookupKind kind);

Fetched<QList<LookupItem>> load_lookup_items(const QSqlDatabase &db, LookupKind kind);
Outcome insert_lookup_item(const QSqlDatabase &db, LookupKind kind, const QString &value);
Outcome update_lookup_item(const QSqlDatabase &db, LookupKind kind, int id, const QString &value);
Outcome delete_lookup_item(const QSqlDatabase &db, LookupKind kind, int id);
// Keyed by its identity, never handed out twice; named by its value.
DeleteTable lookup_delete_table(LookupKind kind);
// The empty-value and save-failure messages of a list.
QString lookup_empty_message(LookupKind kind);
QString lookup_save_failed_message(LookupKind kind);

struct Platform {
    int id = 0;
    QString journal;
    QString name;
    QString address;
    QString note;
    QVariant journal_identity; // 期刊ID read when the window opened
};

QString journal_name_of(const QSqlDatabase &db, const QString &number);
Fetched<QList<Platform>> load_platforms(const QSqlDatabase &db, const QString &journal);
inline const QString kPlatformGone = QStringLiteral("该收录平台已被删除，未保存。");
struct PlatformSave : Outcome {
    bool conflict = false; // refused: a column the user changed was changed elsewhere too
    bool gone = false;     // refused: the platform was deleted meanwhile
    Platform stored;       // the platform as stored now (saved, or refused by a conflict)
};
// Adds (id 0) or changes a platform; the name is required. A change merges
// with what is stored against `opened` (the platform as the window showed
// it; without it every column counts as changed): only the columns the
// user changed are written; a platform deleted meanwhile is refused.
PlatformSave save_platform(const QSqlDatabase &db, const Platform &platform, bool adding,
                           const Platform *opened = nullptr);
Outcome delete_platform(const QSqlDatabase &db, int id);
// Keyed by its 收录ID, never handed out twice; named by its platform.
DeleteTable platform_delete_table();

} // namespace manudesk
