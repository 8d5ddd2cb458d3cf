#pragma once
// The look-up lists of the journal record (category, level, publication
// cycle) and the indexing platforms of a journal.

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
// Adds (id 0) or changes a platform; the name is required.
Outcome save_platform(const QSqlDatabase &db, const Platform &platform, bool adding);
Outcome delete_platform(const QSqlDatabase &db, int id);

} // namespace manudesk
