/*
 * Builds the shared pieces of data entry windows: text boxes paired with date pickers or
 * suggestion lists, record grids, pictures, the add/modify/save/undo cycle, the grey look of
 * locked boxes and the lookup of a box's label. In the pairings the text box holds the value, and
 * the picker or list writes into it. Where a picker follows its box, its signals are blocked so
 * the change does not come back as new text. Some helpers find widgets by object name, so the
 * names given at creation matter. The translator and the locked look are installed on the
 * application object, which must exist by then.
 */
#include "desk/form_widgets.h"

#include "desk/typed_boxes.h"
#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/typed_values.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBrush>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextEdit>
#include <QTranslator>

namespace manudesk {

int date_box_min_width(const QWidget *box)
{
    // A padded date with room for the frame and the cursor.
    return box->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16;
}

// Ties the two both ways: the user's choice in the picker becomes text in the box, and readable
// text in the box moves the picker. Text already in the box is not taken over here;
// make_date_picker does that first.
void link_date_picker(QDateEdit *picker, QLineEdit *box, std::function<QString(const QDate &)> text)
{
    // Must come before calendarWidget() below, which gives null while the calendar pop-up is off.
    picker->setCalendarPopup(true);
    if (!text)
        text = day_text;
    auto fill = [box, text](const QDate &d) {
        if (d.isValid())
            box->setText(text(d));
    };
    // A date stepped or typed in the picker itself; a date the program
    // sets (dateChanged fires for both) leaves the box alone.
    QObject::connect(picker, &QDateEdit::dateChanged, box, [picker, fill](const QDate &d) {
        if (picker->hasFocus())
            fill(d);
    });
    // The pop-up reports a click also on the date already shown, which
    // changes nothing in the picker but must still fill an empty box.
    QCalendarWidget *calendar = picker->calendarWidget();
    QObject::connect(calendar, &QCalendarWidget::clicked, box, fill);
    QObject::connect(calendar, &QCalendarWidget::activated, box, fill);
    // The picker shows the box's date, also one the window filled in.
    QObject::connect(box, &QLineEdit::textChanged, picker,
                     [picker](const QString &text) { sync_date_picker(picker, text); });
    // Only ever raises the minimum, so a wider one set earlier by the window stays.
    box->setMinimumWidth(qMax(box->minimumWidth(), date_box_min_width(box)));
    picker->setMinimumWidth(qMax(picker->minimumWidth(), picker->minimumSizeHint().width()));
}

QDateEdit *new_date_picker(const QString &name, QWidget *parent)
{
    auto *picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setMinimumWidth(32 + picker->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")));
    return picker;
}

PeriodBoxes make_period_boxes(QWidget *parent)
{
    PeriodBoxes p;
    p.start = make_edit(QStringLiteral("编辑框_起始日期"), parent);
    p.end = make_edit(QStringLiteral("编辑框_终止日期"), parent);
    // read_period_boxes looks the pickers up by these two names; renaming them here alone would
    // stop empty boxes from taking the picker's date.
    p.start_picker = new_date_picker(QStringLiteral("日期框_起始日期"), parent);
    p.end_picker = new_date_picker(QStringLiteral("日期框_终止日期"), parent);
    link_date_picker(p.start_picker, p.start);
    link_date_picker(p.end_picker, p.end);
    for (QLineEdit *e : {p.start, p.end})
        e->setValidator(new TypedValidator(TypedKind::Date, e));
    return p;
}

QDateTimeEdit *new_date_time_picker(const QString &name, QWidget *parent)
{
    auto *picker = named(new QDateTimeEdit(QDateTime::currentDateTime(), parent), name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    picker->setFixedWidth(qMax(32 + picker->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")),
                               picker->minimumSizeHint().width()));
    return picker;
}

// Every change of the picker is written to the box, whether or not the picker has the focus,
// unlike link_date_picker. `text` has no default here and must be callable.
void link_date_time_picker(QDateTimeEdit *picker, QLineEdit *box, std::function<QString(const QDateTime &)> text)
{
    QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, box,
                     [box, text](const QDateTime &dt) { box->setText(text(dt)); });
    auto sync = [picker](const QString &shown) {
        const Typed<QDateTime> d = read_typed_date(shown);
        if (d.ok && !d.empty) {
            // Without the block, each readable text typed into the box would come back reformatted
            // through dateTimeChanged, while the user is still typing.
            const QSignalBlocker block(picker);
            picker->setDateTime(d.value);
        }
    };
    QObject::connect(box, &QLineEdit::textChanged, picker, sync);
    // The connection hears later changes only, so a date already in the box is taken over once by
    // hand.
    sync(box->text());
}

QDateEdit *make_date_picker(QLineEdit *box, const QString &name, QWidget *parent)
{
    QDateEdit *picker = new_date_picker(name, parent);
    // Before linking, because link_date_picker does not read the box's present text. An empty box
    // leaves the picker on today.
    sync_date_picker(picker, box->text());
    link_date_picker(picker, box);
    return picker;
}

// Empty or unreadable text, such as a date typed halfway, leaves the picker on its last date.
void sync_date_picker(QDateEdit *picker, const QString &text)
{
    const Typed<QDateTime> d = read_typed_date(text);
    if (d.ok && !d.empty) {
        // A dateChanged from here would write the box again if the picker had the focus.
        const QSignalBlocker block(picker);
        picker->setDate(d.value.date());
    }
}

// An empty box is first filled with the date its picker shows, so the user sees which period is
// used. When the check fails, *from and *to stay untouched, but the boxes may already have been
// filled.
bool read_period_boxes(QWidget *owner, QLineEdit *start, QLineEdit *end, QDate *from, QDate *to)
{
    start->setText(shown_date_text(start, owner->findChild<QDateEdit *>(QStringLiteral("日期框_起始日期"))));
    end->setText(shown_date_text(end, owner->findChild<QDateEdit *>(QStringLiteral("日期框_终止日期"))));
    if (!typed_boxes_readable(owner, {{start, QStringLiteral("起始日期"), TypedKind::Date},
                                      {end, QStringLiteral("终止日期"), TypedKind::Date}}))
        return false;
    *from = read_typed_date(start->text()).value.date();
    *to = read_typed_date(end->text()).value.date();
    return true;
}

// Typed text wins even if it is no readable date; the picker's date stands in only for an empty
// box. Without a picker an empty box gives empty text.
QString shown_date_text(const QLineEdit *box, const QDateEdit *picker)
{
    const QString typed = box->text().trimmed();
    if (!typed.isEmpty() || !picker)
        return typed;
    return day_text(picker->date());
}

DateBox::DateBox(const QString &edit_name, const QString &picker_name, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(edit_name);
    edit_->setValidator(new TypedValidator(TypedKind::Date, edit_));
    picker_ = new_date_picker(picker_name, this);
    link_date_picker(picker_, edit_);
    layout->addWidget(edit_, 1);
    layout->addWidget(picker_);
}

QString DateBox::text() const
{
    return edit_->text();
}

void DateBox::set_text(const QString &text)
{
    edit_->setText(text);
    // setText with the text already shown emits no textChanged, so the picker is moved here as
    // well in case it had drifted from the box.
    sync_date_picker(picker_, text);
}

QString DateBox::shown_text() const
{
    return shown_date_text(edit_, picker_);
}

EditorDialog::EditorDialog(QWidget *parent) : QDialog(parent)
{
}

// Returning without the base call keeps the dialog visible. QDialog::closeEvent then ignores the
// close, so close() returns false, which eventFilter relies on.
void EditorDialog::reject()
{
    // The close button reaches here through QDialog::closeEvent.
    if (!confirm_close())
        return;
    QDialog::reject();
}

void EditorDialog::showEvent(QShowEvent *event)
{
    // Repeated at each show, so windows that have joined the parent chain since the last one are
    // watched too.
    watch_openers();
    QDialog::showEvent(event);
}

void EditorDialog::watch_openers()
{
    // Every window above this one: closing any of them would destroy it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (!w->isWindow())
            continue;
        bool known = false;
        // The entries are QPointers: a destroyed window's entry turns null, so a new window at the
        // same address is not taken for a known one.
        for (const QPointer<QWidget> &p : std::as_const(watched_))
            known = known || p == w;
        if (!known) {
            w->installEventFilter(this);
            watched_ << QPointer<QWidget>(w);
        }
    }
}

// When a watched window is about to close, a visible non-modal editor with unsaved edits comes to
// the front and goes through its own close first. If the user keeps it open, the opener's close
// event is ignored and swallowed, so the opener stays as well. If the editor does close, the event
// goes on to the opener.
bool EditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched != this && isVisible() && !isModal() && has_unsaved_edits()) {
        raise();
        activateWindow();
        if (!close()) {
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Typing in the box runs the matcher, whose results fill both this combo's list and the
// completer's pop-up. A choice from either goes to the box through setText. That emits textChanged
// but not textEdited, so a choice does not start another search.
SuggestionCombo::SuggestionCombo(const QString &name, QLineEdit *box, Matcher matcher, QWidget *parent)
    : QComboBox(parent)
    , box_(box)
    , matcher_(std::move(matcher))
{
    setObjectName(name);
    narrow_drop_down(this);
    // Opening the list by mouse leaves the focus, and with it the typing, in the box.
    setFocusPolicy(Qt::NoFocus);
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Not the box's own completer: the box keeps its text while the list
    // shows, and keys typed with the list open go on into the box.
    completer_->setWidget(box_);
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), box_, &QLineEdit::setText);
    connect(this, &QComboBox::textActivated, box_, &QLineEdit::setText);
    connect(box_, &QLineEdit::textEdited, this, &SuggestionCombo::suggest);
}

void SuggestionCombo::suggest()
{
    const QStringList found = matcher_ ? matcher_(box_->text()) : QStringList();
    // Refilling may change the current index, but textActivated answers only to the user, so the
    // box keeps its text.
    clear();
    addItems(found);
    model_->setStringList(found);
    if (found.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    // A pop-up makes no sense beside a box that is not on screen; the lists are updated all the
    // same.
    if (box_->isVisible())
        completer_->complete();
}

RefillCombo::RefillCombo(const QString &name, QWidget *parent) : QComboBox(parent)
{
    setObjectName(name);
}

void RefillCombo::set_buddy(QLineEdit *box)
{
    buddy_ = box;
    // With the box as context object, the connection ends when the box is destroyed, so the
    // captured pointer is not used after that.
    connect(this, &QComboBox::textActivated, box, [box](const QString &text) {
        box->setText(text);
        box->setFocus();
    });
}

// Without a source, or when the source returns nothing, the old items stay. An empty list is a
// valid answer and does clear them.
void RefillCombo::refill()
{
    if (!source_)
        return;
    const std::optional<QStringList> items = source_();
    if (!items)
        return;
    const QString shown = currentText();
    // Refilling is no choice of the user's: nothing connected hears it.
    const QSignalBlocker block(this);
    clear();
    addItems(*items);
    // The choice is kept by text, not by position. With "B" shown, a new list A, B, C selects
    // index 1, while A, C gives -1 and selects nothing.
    setCurrentIndex(findText(shown));
    if (isEditable())
        setEditText(shown);
}

void RefillCombo::showPopup()
{
    // The items are fetched just before the list drops down, so each opening shows the source's
    // present answer.
    refill();
    QComboBox::showPopup();
}

SuggestField::SuggestField(const QString &edit_name, const QString &combo_name, QWidget *parent,
                           const QStringList &items)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = make_edit(edit_name, this);
    combo_ = new RefillCombo(combo_name, this);
    combo_->addItems(items);
    // Adding items to an empty combo selects the first one; -1 undoes that, so nothing counts as
    // chosen.
    combo_->setCurrentIndex(-1);
    combo_->set_buddy(edit_);
    narrow_drop_down(combo_);
    layout->addWidget(edit_, 1);
    layout->addWidget(combo_);
}

MoneyEdit::MoneyEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    setValidator(new TypedValidator(TypedKind::Amount, this));
    fit_money_box(this);
}

void MoneyEdit::set_amount(double value)
{
    // Keeps the number as given, before money_text turns it into text. amount() hands it to
    // money_from_box together with the text; if no amount was ever set, the text alone is read.
    shown_ = value;
    setText(money_text(value));
}

double MoneyEdit::amount() const
{
    return shown_ ? money_from_box(text(), *shown_) : money_from_text(text());
}

void fit_money_box(QLineEdit *box)
{
    const int text = box->fontMetrics().horizontalAdvance(QStringLiteral("-000000000000.000"));
    // Replaces the minimum width rather than raising it, so a caller wanting a wider box must set
    // that afterwards.
    box->setMinimumWidth(text + 16);
}

RecordForm::RecordForm(const QList<FormField> &fields, int columns, QWidget *parent) : QWidget(parent), fields_(fields)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < fields.size(); ++i) {
        const FormField &f = fields.at(i);
        // Each field takes two grid columns, label then box. With `columns` 3, field 4 goes to row
        // 1, its label in grid column 2 and its box in column 3. `columns` must not be 0. The
        // column name is the key by which the other methods find the box, so it must be unique
        // among the fields.
        edits_.insert(f.column, add_labelled_edit(grid, i / columns, (i % columns) * 2, f.label, f.name, this));
    }
}

// Writes every field: a column missing from `values` blanks its box instead of keeping the old
// text.
void RecordForm::set_values(const QVariantMap &values)
{
    for (const FormField &f : fields_)
        edits_.value(f.column)->setText(values.value(f.column).toString());
}

QVariantMap RecordForm::values() const
{
    QVariantMap out;
    for (const FormField &f : fields_)
        out.insert(f.column, edits_.value(f.column)->text());
    return out;
}

// Columns named in `keep` retain their text, for example those carried over to the next record.
void RecordForm::clear(const QStringList &keep)
{
    for (const FormField &f : fields_) {
        if (!keep.contains(f.column))
            edits_.value(f.column)->clear();
    }
}

void RecordForm::set_read_only(bool on)
{
    for (QLineEdit *e : std::as_const(edits_))
        e->setReadOnly(on);
}

void RecordForm::set_fields_enabled(bool on, const QStringList &except)
{
    for (const FormField &f : fields_) {
        if (!except.contains(f.column))
            edits_.value(f.column)->setEnabled(on);
    }
}

QList<QWidget *> RecordForm::field_boxes(const QStringList &except) const
{
    QList<QWidget *> boxes;
    for (const FormField &f : fields_) {
        if (!except.contains(f.column))
            boxes << edits_.value(f.column);
    }
    return boxes;
}

// A choice in the list is copied to the box, and the list then follows the box's text. `activated`
// fires only for the user's own choice, so the follow step cannot loop back.
void pair_pick_list(QComboBox *combo, QLineEdit *box)
{
    QObject::connect(combo, &QComboBox::activated, box, [combo, box](int) { box->setText(combo->currentText()); });
    auto follow = [combo, box] {
        if (!combo->isEditable())
            combo->setCurrentIndex(combo->findText(box->text()));
    };
    QObject::connect(box, &QLineEdit::textChanged, combo, follow);
    follow();
}

// Widens only. With 10 characters of 7 pixels, `need` is 10 * 7 + 14 = 84; a minimum of 60 rises
// to 84, while one of 100 stays.
void set_min_chars(QWidget *box, int chars)
{
    const int need = box->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
    box->setMinimumWidth(qMax(box->minimumWidth(), need));
    // A box with a fixed or capped width would otherwise keep a maximum below its new minimum.
    if (box->maximumWidth() < need)
        box->setMaximumWidth(need);
}

namespace {
// Paints a pick list's frame and arrow only: a sliver of the picked text
// ("a" of "admin") beside its box would read as a value of its own.
class ArrowOnly : public QObject {
public:
    using QObject::QObject;
    // Returning true for the paint event keeps the combo from painting itself, text included. An
    // editable combo is left to paint as usual.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *combo = qobject_cast<QComboBox *>(o);
        if (e->type() != QEvent::Paint || !combo || combo->isEditable())
            return false;
        QStylePainter p(combo);
        QStyleOptionComboBox opt;
        // initFrom fills only the general widget state; the combo's own parts have to be set by
        // hand below.
        opt.initFrom(combo);
        opt.frame = combo->hasFrame();
        opt.editable = false;
        opt.subControls = QStyle::SC_All;
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        return true;
    }
};
} // namespace

void narrow_drop_down(QComboBox *combo)
{
    combo->installEventFilter(new ArrowOnly(combo));
    // Under this policy with a length of 0, the size hint no longer depends on the items, so the
    // width fixed below holds whatever is added later. Both settings must come before the hint is
    // read.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(0);
    combo->setFixedWidth(qMax(24, combo->minimumSizeHint().width()));
    // The list itself is as wide as its texts.
    combo->view()->setMinimumWidth(200);
}

ScaledPicture::ScaledPicture(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScaledPicture::set_picture(const QPixmap &picture)
{
    picture_ = picture;
    rescale();
}

QSize ScaledPicture::sizeHint() const
{
    return QSize(320, 200);
}

QSize ScaledPicture::minimumSizeHint() const
{
    // Fixed hints replace those of QLabel, which follow the pixmap. With those, a picture scaled
    // up once would keep the window from shrinking again.
    return QSize(80, 60);
}

void ScaledPicture::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void ScaledPicture::rescale()
{
    if (picture_.isNull()) {
        // Also covers a picture replaced by a null one: the old pixmap is taken off the label.
        clear();
        return;
    }
    // Scaled from the original each time, so growing stays sharp.
    setPixmap(picture_.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Without an application object only the default locale is set; a later call can still add the
// translator.
void apply_program_locale()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own texts (calendar, standard buttons, file choosers) in Chinese.
    static QPointer<QTranslator> translator;
    // The translator belongs to the application, so the pointer turns null when that is destroyed,
    // and a new application gets its own. Repeated calls install nothing twice.
    if (!translator && QCoreApplication::instance()) {
        translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
}

namespace {
// Dynamic property present only while a box wears the locked look. It holds the two brushes to
// restore, and shows_locked tests for its presence.
const char *const kOpenBase = "manudesk_open_base";

// Whether a box takes no typing; false for what is no box.
bool read_only_box(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->isReadOnly();
    return false;
}

void show_locked(QWidget *w, bool locked)
{
    const bool shown = w->property(kOpenBase).isValid();
    // Nothing to do if the look already fits. Locking twice would otherwise save the grey as the
    // open colour, and the box could never get its own back.
    if (locked == shown)
        return;
    QPalette p = w->palette();
    if (locked) {
        w->setProperty(kOpenBase, QVariant::fromValue(QList<QBrush>{p.brush(QPalette::Active, QPalette::Base),
                                                                    p.brush(QPalette::Inactive, QPalette::Base)}));
        // The grey is the palette's own disabled background, so a locked box matches disabled ones
        // under the current style.
        const QBrush grey = p.brush(QPalette::Disabled, QPalette::Base);
        p.setBrush(QPalette::Active, QPalette::Base, grey);
        p.setBrush(QPalette::Inactive, QPalette::Base, grey);
    } else {
        const QList<QBrush> open = w->property(kOpenBase).value<QList<QBrush>>();
        // An invalid value removes the property, so the brushes must have been read before this
        // line.
        w->setProperty(kOpenBase, QVariant());
        if (open.size() == 2) {
            p.setBrush(QPalette::Active, QPalette::Base, open.at(0));
            p.setBrush(QPalette::Inactive, QPalette::Base, open.at(1));
        }
    }
    w->setPalette(p);
}

// Follows every box of the program as it is shown and as it is locked or
// opened, wherever the window sets read-only (masks, keys, saved forms).
class LockedLook : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, so it sees the events of all its objects. Polish catches a box
    // before it is first shown, ReadOnlyChange each later switch. Returning false lets the box
    // handle the event as usual.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() == QEvent::Polish || e->type() == QEvent::ReadOnlyChange) && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w)
                || qobject_cast<QPlainTextEdit *>(w))
                show_locked(w, read_only_box(w));
        }
        return false;
    }
};
} // namespace

void apply_program_look()
{
    static QPointer<LockedLook> look;
    // Needs the application object; a call before it exists does nothing and can be repeated
    // later.
    if (!look && QCoreApplication::instance()) {
        look = new LockedLook(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(look);
    }
}

bool shows_locked(const QWidget *box)
{
    return box->property(kOpenBase).isValid();
}

// Resizes to the wanted size as far as the screen allows. With 1366 x 728 available, a wish of
// 1400 x 900 becomes 1350 x 680. The window's minimum size is applied last and wins even over the
// screen limit.
void fit_to_screen(QWidget *window, const QSize &wanted)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QSize size = wanted;
    if (screen) {
        // Room for the window frame and its title bar.
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    } else {
        size = size.boundedTo(QSize(1264, 752));
    }
    window->resize(size.expandedTo(window->minimumSize()));
}

QPushButton *make_button(const QString &name, const QString &caption, QWidget *parent, bool enter_presses)
{
    auto *b = named(new QPushButton(caption, parent), name);
    if (!enter_presses)
        b->setAutoDefault(false);
    return b;
}

QLineEdit *make_edit(const QString &name, QWidget *parent)
{
    return named(new QLineEdit(parent), name);
}

QLineEdit *make_read_only_edit(const QString &name, QWidget *parent)
{
    QLineEdit *e = make_edit(name, parent);
    e->setReadOnly(true);
    return e;
}

QLabel *make_label(const QString &name, const QString &text, QWidget *parent)
{
    return named(new QLabel(text, parent), name);
}

QHBoxLayout *right_aligned_row(const QList<QWidget *> &buttons)
{
    // Made without a parent: the caller must put it into a layout, which then takes it over.
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

QLineEdit *add_labelled_edit(QGridLayout *grid, int row, int column, const QString &label, const QString &name,
                             QWidget *parent)
{
    QLineEdit *edit = make_edit(name, parent);
    grid->addWidget(new QLabel(label, parent), row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

// Puts a suggestion list beside an edit that already sits in `grid`, by moving both into a small
// wrapper widget that takes the edit's cell. The edit's pointer and object name stay valid, but
// its parent is now the wrapper.
RefillCombo *attach_suggestions(QGridLayout *grid, QLineEdit *edit, const QString &name, const QStringList &items,
                                QWidget *parent)
{
    auto *combo = new RefillCombo(name, parent);
    combo->addItems(items);
    narrow_drop_down(combo);
    combo->set_buddy(edit);
    int row = 0, column = 0, rows = 0, columns = 0;
    // Read before the edit is removed below, since its place in the grid is lost then.
    grid->getItemPosition(grid->indexOf(edit), &row, &column, &rows, &columns);
    auto *box = new QWidget(parent);
    auto *hl = new QHBoxLayout(box);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    grid->removeWidget(edit);
    edit->setParent(box);
    hl->addWidget(edit, 1);
    hl->addWidget(combo);
    grid->addWidget(box, row, column);
    return combo;
}

PictureBox::PictureBox(const QString &name, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(120, 120);
    setMaximumSize(200, 200);
}

// The bytes are kept even if they are no readable picture; only the display is cleared then. A
// picture is fitted to the maximum size of 200 x 200, so 400 x 300 becomes 200 x 150, and a
// smaller one is enlarged.
void PictureBox::set_bytes(const QByteArray &bytes)
{
    bytes_ = bytes;
    QPixmap pm;
    if (!bytes.isEmpty() && pm.loadFromData(bytes))
        setPixmap(pm.scaled(maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        clear();
}

void fill_search_field_combo(QComboBox *combo)
{
    combo->clear();
    combo->addItems(visible_search_fields());
    combo->setCurrentIndex(0);
}

// --- edit panel --------------------------------------------------------------

EditPanel::EditPanel(const Buttons &buttons, const QList<QWidget *> &fields, Hooks hooks, QObject *parent)
    : QObject(parent)
    , buttons_(buttons)
    , hooks_(std::move(hooks))
{
    for (QWidget *w : fields)
        fields_ << w;
    if (buttons_.add)
        connect(buttons_.add, &QPushButton::clicked, this, &EditPanel::press_add);
    if (buttons_.modify)
        connect(buttons_.modify, &QPushButton::clicked, this, &EditPanel::press_modify);
    if (buttons_.save)
        connect(buttons_.save, &QPushButton::clicked, this, [this] { press_save(); });
    if (buttons_.undo)
        connect(buttons_.undo, &QPushButton::clicked, this, &EditPanel::press_undo);
    // Sets the widgets for the starting mode without set_mode, so the `changed` hook is not called
    // during construction.
    apply();
}

void EditPanel::set_mode(Mode mode)
{
    mode_ = mode;
    apply();
    // Called after the widgets have been switched, so the hook may adjust them and its changes
    // last until the next apply().
    if (hooks_.changed)
        hooks_.changed(mode_);
}

// Fields, save and undo are usable while editing; add, modify and remove are usable otherwise.
// Buttons in always_ stay enabled in both states, and fields destroyed meanwhile are skipped.
void EditPanel::apply()
{
    const bool on = editing();
    for (const QPointer<QWidget> &w : std::as_const(fields_))
        if (w)
            w->setEnabled(on);
    const auto enable = [this](QPushButton *b, bool state) {
        if (b)
            b->setEnabled(state || always_.contains(b));
    };
    enable(buttons_.add, !on);
    enable(buttons_.modify, !on);
    enable(buttons_.remove, !on);
    enable(buttons_.save, on);
    enable(buttons_.undo, on);
}

void EditPanel::press_add()
{
    // The mode changes before the hook runs, so the hook finds the fields enabled and can, for
    // instance, give one the focus.
    set_mode(Mode::Adding);
    if (hooks_.add)
        hooks_.add();
}

void EditPanel::press_modify()
{
    // The hook is asked first and can refuse by returning false, which leaves the mode and the
    // fields as they were.
    if (hooks_.modify && !hooks_.modify())
        return;
    set_mode(Mode::Modifying);
}

// True only after a successful save. If the save hook is missing or returns false, the panel stays
// in its mode and the user's input remains editable. The `saved` hook runs last, when the panel is
// idle again.
bool EditPanel::press_save()
{
    if (!editing() || !hooks_.save || !hooks_.save())
        return false;
    set_mode(Mode::Idle);
    if (hooks_.saved)
        hooks_.saved();
    return true;
}

void EditPanel::press_undo()
{
    // Runs while the mode is still adding or modifying, so the hook can tell which of the two is
    // being undone.
    if (hooks_.undo)
        hooks_.undo();
    set_mode(Mode::Idle);
}

namespace {

// Drops every "&" and strips marks from both ends, but not from the middle: "&Name *:" becomes
// "Name", while "A: B" stays as it is.
QString cleaned_label(QString text)
{
    text.remove(QLatin1Char('&'));
    static const QString marks = QStringLiteral(" *＊:：\t");
    while (!text.isEmpty() && marks.contains(text.back()))
        text.chop(1);
    while (!text.isEmpty() && marks.contains(text.front()))
        text.remove(0, 1);
    return text;
}

// The label left of `item` (a widget or a row layout) in `layout`, or null.
const QLabel *label_left_of(QLayout *layout, int at)
{
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        // A box in the first column has nothing to its left. If the neighbouring cell holds
        // something other than a label, the cast gives null.
        QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
        return left ? qobject_cast<const QLabel *>(left->widget()) : nullptr;
    }
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role;
        form->getItemPosition(at, &row, &role);
        QLayoutItem *label = row >= 0 ? form->itemAt(row, QFormLayout::LabelRole) : nullptr;
        // An item that is itself in the label place has no label of its own.
        return label && role != QFormLayout::LabelRole ? qobject_cast<const QLabel *>(label->widget()) : nullptr;
    }
    // In other layouts, such as a row, the item just before counts as the left neighbour.
    QLayoutItem *left = at > 0 ? layout->itemAt(at - 1) : nullptr;
    return left ? qobject_cast<const QLabel *>(left->widget()) : nullptr;
}

// The label beside `w` in the layouts of its parent (or beside the row
// layout that holds it first), or null.
const QLabel *label_beside(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    if (!parent || !parent->layout())
        return nullptr;
    // Each layout with the layout that holds it and its place there.
    struct Step {
        QLayout *layout;
        QLayout *outer;
        int at;
    };
    // The search goes level by level: each layout is tried for `w` before the layouts nested in
    // it. `outer` and `at` remember where a nested layout sits, so its row's label can be found
    // from there.
    QList<Step> steps{{parent->layout(), nullptr, -1}};
    while (!steps.isEmpty()) {
        const Step step = steps.takeFirst();
        const int at = step.layout->indexOf(const_cast<QWidget *>(w));
        if (at >= 0) {
            if (const QLabel *l = label_left_of(step.layout, at))
                return l;
            // First in a row of its own: the row's label.
            return at == 0 && step.outer ? label_left_of(step.outer, step.at) : nullptr;
        }
        for (int i = 0; i < step.layout->count(); ++i)
            if (QLayout *inner = step.layout->itemAt(i)->layout())
                steps << Step{inner, step.layout, i};
    }
    return nullptr;
}

} // namespace

// A label that names the box as its buddy wins, wherever it is in the window. Otherwise the search
// climbs from the box through its parents, so the edit inside a DateBox or SuggestField gets the
// label beside the whole widget. The result is empty for null or when no label is found.
QString box_label(const QWidget *box)
{
    if (!box)
        return {};
    for (const QWidget *top = box->window(); const QLabel *l : top->findChildren<const QLabel *>())
        if (l->buddy() == box)
            return cleaned_label(l->text());
    for (const QWidget *w = box; w && !w->isWindow(); w = w->parentWidget())
        if (const QLabel *l = label_beside(w))
            return cleaned_label(l->text());
    return {};
}

QHash<QString, QString> box_labels(const QWidget *form, const QList<QPair<QString, QString>> &column_boxes)
{
    QHash<QString, QString> out;
    for (const auto &[column, name] : column_boxes) {
        const QString label = box_label(form->findChild<QWidget *>(name));
        // A box that is missing or has no label falls back to the column name, so every column
        // asked for has an entry.
        out.insert(column, label.isEmpty() ? column : label);
    }
    return out;
}

QHash<QString, QString> box_labels(const QWidget *form, const QStringList &columns)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &c : columns)
        pairs << qMakePair(c, QStringLiteral("编辑框_") + c);
    return box_labels(form, pairs);
}

} // namespace manudesk
