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
// Over nothing stored (`shows_stored` false) there is nothing to hide: the
// box stays as every user gets it.
bool mask_stored_box(QWidget *box, const QString &column, bool shows_stored = true);
// A box of the move's own value (a date, an opinion, a reviewer): when the
// column is masked its pick lists of stored values go, and a box that shows
// a stored value (`shows_stored`) starts empty with the mask as its
// placeholder: left empty the stored value stays, what is typed is saved.
// A box holding the move's default (today, nothing) stays as it is. True
// when masked.
bool make_write_only(QWidget *box, const QString &column, bool shows_stored);
// The text a save reads from a box: empty for a box mask_stored_box masked.
QString unmasked_text(const QWidget *box);
// The typed boxes a save checks, less those mask_stored_box masked (the box
// itself or the box holding it).
QList<TypedBox> unmasked_boxes(const QList<TypedBox> &boxes);

} // namespace manudesk
