#pragma once
// Helpers shared by the review, publication and mailing dialogs: the date
// texts of the dialogs and the values their pick lists offer.

#include "core/date_text.h"
#include "core/form_widgets.h"
#include "core/typed_boxes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;
class QWidget;

namespace manudesk {

// Today's date as a dialog shows it.
QString today_text();

// Distinct stored values of one column, grouped by it (pick lists). The
// table and column must be known to the schema; empty otherwise.
QStringList distinct_column_values(const QSqlDatabase &db, const QString &table, const QString &column);
// Every 期刊名称 of 合作期刊信息表.
QStringList journal_names(const QSqlDatabase &db);

// --- boxes of columns the user may not see (the stage dialogs) ---
// A box (edit, text, combo, date box or box with a pick list) of `column`:
// when the column is masked for the user it shows the mask, read-only, with
// its pick lists off, and the save keeps the stored value. True when masked.
bool mask_stored_box(QWidget *box, const QString &column);
// A box the user must fill in for the move: when the column is masked it
// starts empty with the mask as its placeholder; what is typed is saved,
// nothing stored is shown. True when masked.
bool make_write_only(QWidget *box, const QString &column);
// The text a save reads from a box: empty for a box mask_stored_box masked.
QString unmasked_text(const QWidget *box);
// The typed boxes a save checks, less those mask_stored_box masked (the box
// itself or the box holding it).
QList<TypedBox> unmasked_boxes(const QList<TypedBox> &boxes);

} // namespace manudesk
