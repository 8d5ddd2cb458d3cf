#pragma once
// The boxes of the stage dialogs (review, publication, mailing,
// ghost-writing) for columns the user may not see.

#include "desk/form_widgets.h"
#include "desk/typed_boxes.h"
#include "stages/review_fields.h"

#include <QList>
#include <QString>

class QWidget;

namespace manudesk {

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
