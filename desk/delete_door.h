#pragma once
// The window half of the one delete (engine/delete_plan.h): the plan read at
// the press, its question asked, the rows still as the list showed them
// deleted, and the rows left named.

#include "engine/delete_plan.h"

#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace manudesk {

// What came of a delete door: the user said no, rows were deleted (the rows
// left are said), or nothing was (a refusal or failure, said).
enum class DeleteAnswer { Cancelled, Deleted, NotDeleted };

// Asks `question` (with the rows named) and deletes. A refusal or a failure
// is said (a failure after `failure`), and so are the rows left.
DeleteAnswer ask_and_delete(QWidget *parent, const QSqlDatabase &db, const DeleteTable &table,
                            const QList<ShownRow> &shown, const QString &question,
                            const QString &failure = QStringLiteral("删除失败！"),
                            const QString &nothing = delete_texts::kNothingToDelete, const QString &title = {});

} // namespace manudesk
