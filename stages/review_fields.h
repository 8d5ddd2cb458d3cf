#pragma once
// Helpers shared by the review, publication and mailing moves and their
// dialogs: the date texts of the dialogs and the values their pick lists
// offer (the boxes themselves: stages/stage_widgets.h).

#include "engine/date_text.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;

namespace manudesk {

// Today's date as a dialog shows it.
QString today_text();

// Distinct stored values of one column, grouped by it (pick lists). The
// table and column must be known to the schema; empty otherwise.
QStringList distinct_column_values(const QSqlDatabase &db, const QString &table, const QString &column);
// Every 期刊名称 of 合作期刊信息表.
QStringList journal_names(const QSqlDatabase &db);

} // namespace manudesk
