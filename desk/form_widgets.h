#pragma once
// Pieces every window builds on, so that each rule lives in one place:
// named controls, labelled boxes in a grid and forms bound to columns, the
// date box with its picker, money boxes, drop-downs that refill themselves,
// the close rule of editors, the suggestion list of a typing box and a
// picture box that keeps the file's bytes unchanged.

#include <QByteArray>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QCompleter;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QDateEdit;
class QDateTimeEdit;
class QStringListModel;

namespace manudesk {

// Ties a picker to the box beside it: choosing a date in the picker writes
// its text into the box, also when the chosen date is the one the picker
// already shows. Sizes both so the date text is never cut off.
// `text` writes the date (default: the unpadded date text).
void link_date_picker(QDateEdit *picker, QLineEdit *box, std::function<QString(const QDate &)> text = {});
// A picker as the date boxes use it (calendar pop-up), showing today.
QDateEdit *new_date_picker(const QString &name, QWidget *parent);
// A date-and-minute picker (calendar pop-up) showing now, wide enough for
// its whole text.
QDateTimeEdit *new_date_time_picker(const QString &name, QWidget *parent);
// Ties a date-and-minute picker to its box both ways: the picker shows the
// box's date (also one the window filled in) and a date chosen in the
// picker is written into the box as `text` makes it.
void link_date_time_picker(QDateTimeEdit *picker, QLineEdit *box, std::function<QString(const QDateTime &)> text);
// A picker beside `box`: starts at the box's date (today when it has none)
// and writes a picked date into the box.
QDateEdit *make_date_picker(QLineEdit *box, const QString &name, QWidget *parent);
// Moves a picker to the date of its box's text, without writing back.
void sync_date_picker(QDateEdit *picker, const QString &text);
// The box's text, or the date the picker shows when the box is empty.
QString shown_date_text(const QLineEdit *box, const QDateEdit *picker);
// The dates of a 起始日期/终止日期 pair of boxes beside their pickers (found by
// the names 日期框_起始日期 and 日期框_终止日期 under `owner`): an empty box takes
// its picker's date; false, after a message naming the box, when a text
// cannot be read. A date is invalid when its box stays empty.
bool read_period_boxes(QWidget *owner, QLineEdit *start, QLineEdit *end, QDate *from, QDate *to);
// Width at which a box shows a whole date text.
int date_box_min_width(const QWidget *box);
// The 起始日期/终止日期 boxes of a period search with their pickers, named as
// read_period_boxes finds them; each box takes only date text.
struct PeriodBoxes {
    QLineEdit *start = nullptr;
    QLineEdit *end = nullptr;
    QDateEdit *start_picker = nullptr;
    QDateEdit *end_picker = nullptr;
};
PeriodBoxes make_period_boxes(QWidget *parent);

// An edit box with a date picker beside it.
class DateBox : public QWidget {
    Q_OBJECT
public:
    DateBox(const QString &edit_name, const QString &picker_name, QWidget *parent = nullptr);
    QLineEdit *edit() const { return edit_; }
    QDateEdit *picker() const { return picker_; }
    QString text() const;
    // Sets the box; a readable date also moves the picker to it.
    void set_text(const QString &text);
    // The box, or the picker's date when the box is empty.
    QString shown_text() const;

private:
    QLineEdit *edit_ = nullptr;
    QDateEdit *picker_ = nullptr;
};

// An editor whose Esc key and close button ask the same question, and whose
// openers ask it too before they close while it holds unsaved edits.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditorDialog(QWidget *parent = nullptr);
    // True when closing now would lose something typed.
    virtual bool has_unsaved_edits() const { return false; }
    // Asks before closing; false keeps the editor open.
    virtual bool confirm_close() { return true; }
    // Esc and the close button both land here.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void watch_openers();
    QList<QPointer<QWidget>> watched_;
};

// A small drop-down beside a typing box that offers matching values while
// the user types. The list shows without taking the keyboard: typing goes on
// in the box; picking a value writes it into the box.
class SuggestionCombo : public QComboBox {
    Q_OBJECT
public:
    using Matcher = std::function<QStringList(const QString &typed)>;
    SuggestionCombo(const QString &name, QLineEdit *box, Matcher matcher, QWidget *parent = nullptr);
    QCompleter *completer_of_box() const { return completer_; }
    // Refills the suggestions for the box's text and shows them.
    void suggest();

private:
    QLineEdit *box_ = nullptr;
    Matcher matcher_;
    QCompleter *completer_ = nullptr;
    QStringListModel *model_ = nullptr;
};

// A drop-down whose items come from its source each time it drops down.
// The text it shows stays as it was (an editable one keeps what was typed);
// a source that answers nothing leaves the items as they were. With a buddy
// box, picking an item writes it into the box and gives the box the keyboard.
class RefillCombo : public QComboBox {
    Q_OBJECT
public:
    using Source = std::function<std::optional<QStringList>()>;
    explicit RefillCombo(const QString &name, QWidget *parent = nullptr);
    void set_source(Source source) { source_ = std::move(source); }
    void set_buddy(QLineEdit *box);
    QLineEdit *buddy() const { return buddy_; }
    // Refills from the source now.
    void refill();
    void showPopup() override;

private:
    Source source_;
    QLineEdit *buddy_ = nullptr;
};

// A box with a narrow pick list beside it: the list holds `items`, or
// what its source gives when it drops down; only the box is read.
class SuggestField : public QWidget {
    Q_OBJECT
public:
    SuggestField(const QString &edit_name, const QString &combo_name, QWidget *parent = nullptr,
                 const QStringList &items = {});
    QLineEdit *edit() const { return edit_; }
    RefillCombo *combo() const { return combo_; }

private:
    QLineEdit *edit_ = nullptr;
    RefillCombo *combo_ = nullptr;
};

// A box for amounts, wide enough for 15 significant digits and a sign. An
// amount set here shows as money_text and reads back exactly as long as the
// box is left as it was; a changed text is read as typed.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(const QString &name, QWidget *parent = nullptr);
    void set_amount(double value);
    // The amount the box holds (0 when its text cannot be read).
    double amount() const;

private:
    std::optional<double> shown_;
};
void fit_money_box(QLineEdit *box);

// A form of labelled boxes bound to columns, `columns` pairs to a row.
struct FormField {
    QString column;
    QString name; // objectName of the box
    QString label;
};

class RecordForm : public QWidget {
    Q_OBJECT
public:
    RecordForm(const QList<FormField> &fields, int columns, QWidget *parent = nullptr);
    QLineEdit *edit(const QString &column) const { return edits_.value(column); }
    void set_values(const QVariantMap &values);
    QVariantMap values() const;
    void clear(const QStringList &keep = {});
    void set_read_only(bool on);
    void set_fields_enabled(bool on, const QStringList &except = {});
    // The boxes of every field but `except`, for an edit panel to lock.
    QList<QWidget *> field_boxes(const QStringList &except = {}) const;

private:
    QList<FormField> fields_;
    QHash<QString, QLineEdit *> edits_;
};

// A pick list beside its value box: picking an item writes it into the box,
// and the list always shows the box's value (nothing when the box holds
// none of its items), never a default the box does not hold.
void pair_pick_list(QComboBox *combo, QLineEdit *box);

// Keeps a box at least wide enough for `chars` digits, however crowded
// its row.
void set_min_chars(QWidget *box, int chars);

// A combo shown as a bare drop-down button beside a box: as narrow as its
// style allows, never narrower.
void narrow_drop_down(QComboBox *combo);

// A picture that fills its box, keeping its proportions, at any box size.
class ScaledPicture : public QLabel {
    Q_OBJECT
public:
    explicit ScaledPicture(QWidget *parent = nullptr);
    void set_picture(const QPixmap &picture);
    const QPixmap &picture() const { return picture_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();
    QPixmap picture_;
};

// The program's language: Chinese dates, numbers and calendar pop-ups.
void apply_program_locale();
// The program's look of locked boxes: a read-only box (a key, a masked value,
// a form after its save) has the background of a disabled one, so nobody
// types into a box that takes nothing; its text stays readable.
void apply_program_look();
// Whether `box` wears the locked look.
bool shows_locked(const QWidget *box);

template <typename W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// Sizes a window to `wanted`, at most the screen's available area less its
// frame; a height of QWIDGETSIZE_MAX takes the whole available height.
void fit_to_screen(QWidget *window, const QSize &wanted);

// A push button with its control name. In a dialog, Enter presses the
// default button; `enter_presses` false keeps this one out of that.
QPushButton *make_button(const QString &name, const QString &caption, QWidget *parent = nullptr,
                         bool enter_presses = true);
QLineEdit *make_edit(const QString &name, QWidget *parent = nullptr);
QLineEdit *make_read_only_edit(const QString &name, QWidget *parent = nullptr);
QLabel *make_label(const QString &name, const QString &text, QWidget *parent = nullptr);
// A row of buttons pushed to its right end.
QHBoxLayout *right_aligned_row(const QList<QWidget *> &buttons);
// A label and an edit box in row `row`, starting at grid column `column`.
QLineEdit *add_labelled_edit(QGridLayout *grid, int row, int column, const QString &label, const QString &name,
                             QWidget *parent);

// Puts a narrow drop-down beside an edit box already in `grid`; picking an
// item copies it into the box, and only the box is read.
RefillCombo *attach_suggestions(QGridLayout *grid, QLineEdit *edit, const QString &name, const QStringList &items,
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

// The 新增/修改/保存/撤销 buttons of an edit window and what each state
// allows. Idle: the fields are locked, 新增 and 修改 (and 删除) can be
// pressed. Adding or modifying: the fields are open, 保存 and 撤销 can be
// pressed. The window says what each button does through the hooks; the
// panel keeps the state and the buttons and fields in step with it.
class EditPanel : public QObject {
    Q_OBJECT
public:
    enum class Mode { Idle, Adding, Modifying };
    struct Buttons {
        QPushButton *add = nullptr;
        QPushButton *modify = nullptr;
        QPushButton *save = nullptr;
        QPushButton *undo = nullptr;
        QPushButton *remove = nullptr;
    };
    struct Hooks {
        // Fills the fields for a new record (the panel is already adding).
        std::function<void()> add;
        // False keeps the panel idle (nothing chosen to change).
        std::function<bool()> modify;
        // Writes the fields; true when saved (the panel then goes idle).
        std::function<bool()> save;
        // After a save, once idle: reload, move the focus.
        std::function<void()> saved;
        // Puts back what the fields held before (the panel then goes idle).
        std::function<void()> undo;
        // Any change of state, after the buttons and fields follow it.
        std::function<void(Mode)> changed;
    };

    EditPanel(const Buttons &buttons, const QList<QWidget *> &fields, Hooks hooks, QObject *parent);
    Mode mode() const { return mode_; }
    bool editing() const { return mode_ != Mode::Idle; }
    bool adding() const { return mode_ == Mode::Adding; }
    // Buttons that stay usable whatever the state.
    void keep_enabled(const QList<QPushButton *> &buttons)
    {
        always_ = buttons;
        apply();
    }
    void set_mode(Mode mode);
    // What the buttons do.
    void press_add();
    void press_modify();
    bool press_save();
    void press_undo();

private:
    void apply();
    Buttons buttons_;
    QList<QPointer<QWidget>> fields_;
    Hooks hooks_;
    QList<QPushButton *> always_;
    Mode mode_ = Mode::Idle;
};
// The label a form shows for `box`: the label whose buddy it is, else the
// label left of it (or of the widget holding it) in a grid or form layout,
// without the marks of a required box (" *", "："). Empty when it has none.
QString box_label(const QWidget *box);
// Column -> label of its box for a form's (column, box objectName) pairs,
// for BoxLabels; a box without a label is named by its column.
QHash<QString, QString> box_labels(const QWidget *form, const QList<QPair<QString, QString>> &column_boxes);
// The same for boxes named "编辑框_" + column.
QHash<QString, QString> box_labels(const QWidget *form, const QStringList &columns);

// Fills a combo box with the search fields the signed-in user may see and shows the first.
void fill_search_field_combo(QComboBox *combo);

} // namespace manudesk
