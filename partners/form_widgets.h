#pragma once
// Small building blocks of the partner windows: named controls, labelled
// boxes in a grid, and a picture box that keeps the file's bytes unchanged.

#include <QByteArray>
#include <QLabel>
#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace manudesk {

template <typename W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QPushButton *make_named_button(const QString &name, const QString &caption, QWidget *parent);
// A label and an edit box in row `row`, starting at grid column `column`.
QLineEdit *add_labelled_edit(QGridLayout *grid, int row, int column, const QString &label,
                             const QString &name, QWidget *parent);

// Puts a narrow drop-down beside an edit box already in `grid`; picking an
// item copies it into the box, and only the box is read.
QComboBox *attach_suggestions(QGridLayout *grid, QLineEdit *edit, const QString &name, const QStringList &items,
                              QWidget *parent);

// Shows a picture from bytes and hands the same bytes back.
class PictureBox : public QLabel {
public:
    explicit PictureBox(const QString &name, QWidget *parent = nullptr);
    void set_bytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return bytes_; }
    bool has_picture() const { return !bytes_.isEmpty(); }

private:
    QByteArray bytes_;
};

} // namespace manudesk
