/*
 * Creates named controls for the partner windows' grids, joins an edit box to a drop-down of
 * suggestions, and shows a picture while keeping its original bytes.
 */
#include "form_widgets.h"
#include "core/shared_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace manudesk {

QPushButton *make_named_button(const QString &name, const QString &caption, QWidget *parent)
{
    return named(new QPushButton(caption, parent), name);
}

QLineEdit *add_labelled_edit(QGridLayout *grid, int row, int column, const QString &label, const QString &name,
                             QWidget *parent)
{
    auto *edit = named(new QLineEdit(parent), name);
    grid->addWidget(new QLabel(label, parent), row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QComboBox *attach_suggestions(QGridLayout *grid, QLineEdit *edit, const QString &name, const QStringList &items,
                              QWidget *parent)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->addItems(items);
    narrow_drop_down(combo);
    // textActivated fires only when the user picks an item, so filling the drop-down leaves the
    // edit box's text alone.
    QObject::connect(combo, &QComboBox::textActivated, edit, &QLineEdit::setText);
    int row = 0, column = 0, rows = 0, columns = 0;
    // The cell must be read before removeWidget(), after which the grid no longer knows the edit
    // box.
    grid->getItemPosition(grid->indexOf(edit), &row, &column, &rows, &columns);
    auto *box = new QWidget(parent);
    auto *hl = new QHBoxLayout(box);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    grid->removeWidget(edit);
    edit->setParent(box);
    hl->addWidget(edit, 1);
    hl->addWidget(combo);
    // Takes over the edit box's cell with a span of one row and one column, whatever the box
    // spanned before.
    grid->addWidget(box, row, column);
    return combo;
}

PictureBox::PictureBox(const QString &name, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(120, 120);
    setMaximumSize(200, 200);
}

void PictureBox::set_bytes(const QByteArray &bytes)
{
    // Kept even when they cannot be decoded, so has_picture() tells of stored bytes, not of a
    // visible image.
    bytes_ = bytes;
    QPixmap pm;
    if (!bytes.isEmpty() && pm.loadFromData(bytes))
        setPixmap(pm.scaled(maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        clear();
}

} // namespace manudesk
