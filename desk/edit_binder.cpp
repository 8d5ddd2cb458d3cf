/*
 * Keeps the boxes of an editor in step with the columns of a row and tells the user's changes
 * apart from the program's. Binding a box connects its change signal to changed_by_user, which
 * ignores changes made while filling_ is above zero and otherwise records the column in edited_.
 * Values go out through shown_text and put, and come back through value, both guided by the
 * column's schema kind unless a custom function is given. save_edits joins the steps: read the
 * changes, pass them to the saver, then refill the boxes or settle a conflict or a deleted row
 * with the user.
 */
#include "desk/edit_binder.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace manudesk {

namespace {

// A table or column the schema does not know counts as Text, so its value is shown and read
// unconverted.
ColumnKind kind_of(const QString &table, const QString &column)
{
    const TableDef *t = schema_table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->kind : ColumnKind::Text;
}

// A stored date as a box shows it, whatever its year: the day, and the time
// when it has one.
QString stored_date_text(const QVariant &stored)
{
    const QDateTime d = read_date(stored);
    if (!d.isValid())
        return {};
    // Midnight stands for no time of day, so a value stored at exactly 00:00 shows only its day.
    return format_date_text(d, d.time() == QTime(0, 0));
}

} // namespace

EditBinder::EditBinder(const QString &table, QObject *parent) : QObject(parent), table_(table)
{
}

void EditBinder::add(const QString &column, Binding b)
{
    // Binding a column again replaces its boxes but keeps its place in order_, which sets the
    // sequence of fills and reads.
    if (!bindings_.contains(column))
        order_ << column;
    bindings_.insert(column, b);
    // What the user does to the box; a picture changes only through mark_edited.
    const auto changed = [this, column] { changed_by_user(column); };
    if (b.line)
        connect(b.line, &QLineEdit::textChanged, this, changed);
    if (b.combo) {
        connect(b.combo, &QComboBox::currentTextChanged, this, changed);
        // Typing in an editable combo can arrive through both signals. edited_ is a set, so the
        // column still counts once, though the edited signal is emitted for each arrival.
        if (b.combo->isEditable() && b.combo->lineEdit())
            connect(b.combo->lineEdit(), &QLineEdit::textChanged, this, changed);
    }
    if (b.plain)
        connect(b.plain, &QPlainTextEdit::textChanged, this, changed);
    if (b.rich)
        connect(b.rich, &QTextEdit::textChanged, this, changed);
    if (b.check)
        connect(b.check, &QCheckBox::toggled, this, changed);
}

void EditBinder::changed_by_user(const QString &column)
{
    // Setting a box from code fires the same Qt signals as typing, so code that fills a box must
    // raise filling_ around it or the value would be saved as the user's change.
    if (filling_ > 0 || derived_.contains(column) || masked_.contains(column))
        return;
    edited_.insert(column);
    emit edited(column);
}

void EditBinder::bind(const QString &column, QLineEdit *box, Shown shown, Read read)
{
    add(column, {.box = box, .line = box, .shown = std::move(shown), .read = std::move(read)});
}

void EditBinder::bind(const QString &column, DateBox *box)
{
    add(column, {.box = box, .line = box->edit(), .date = box});
}

void EditBinder::bind(const QString &column, QComboBox *box, Shown shown, Read read)
{
    add(column, {.box = box, .combo = box, .shown = std::move(shown), .read = std::move(read)});
}

void EditBinder::bind(const QString &column, QPlainTextEdit *box)
{
    add(column, {.box = box, .plain = box});
}

void EditBinder::bind(const QString &column, QTextEdit *box)
{
    add(column, {.box = box, .rich = box});
}

void EditBinder::bind(const QString &column, QCheckBox *box)
{
    add(column, {.box = box, .check = box});
}

void EditBinder::bind(const QString &column, PictureBox *box)
{
    add(column, {.box = box, .picture = box});
}

void EditBinder::set_derived(const QStringList &columns)
{
    for (const QString &c : columns) {
        derived_.insert(c);
        edited_.remove(c);
    }
}

void EditBinder::set_masked_look(const Binding &b, bool masked)
{
    if (b.line)
        b.line->setReadOnly(masked);
    if (b.date)
        b.date->picker()->setEnabled(!masked);
    if (b.combo)
        b.combo->setEnabled(!masked);
    if (b.plain)
        b.plain->setReadOnly(masked);
    if (b.rich)
        b.rich->setReadOnly(masked);
    if (b.check)
        b.check->setEnabled(!masked);
    if (b.picture)
        b.picture->setEnabled(!masked);
}

void EditBinder::apply_masks()
{
    for (const QString &c : order_) {
        if (!is_column_masked(c))
            continue;
        // Once in masked_, the column is skipped by reads, and later fills show its mask again.
        // Only columns bound by now are visited, so one bound afterwards would stay open.
        masked_.insert(c);
        edited_.remove(c);
        set_masked_look(bindings_[c], true);
        ++filling_;
        put(c, mask_of(c));
        --filling_;
    }
}

void EditBinder::clear_masks()
{
    for (const QString &c : std::as_const(masked_)) {
        set_masked_look(bindings_[c], false);
        ++filling_;
        put(c, QString());
        --filling_;
    }
    // Emptied after the loop, which walks this same set.
    masked_.clear();
}

QString EditBinder::shown_text(const QString &column, const QVariant &value) const
{
    if (masked_.contains(column))
        return mask_of(column);
    const Binding &b = bindings_[column];
    // A custom function is asked before the null test below, so it must cope with a null value
    // itself. Without one, a null amount shows as blank, not as zero.
    if (b.shown)
        return b.shown(value);
    if (b.check)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind_of(table_, column)) {
    case ColumnKind::Amount:
    case ColumnKind::Number:
        return money_text(value.toDouble());
    case ColumnKind::DateTime:
        return stored_date_text(value);
    default:
        return value.toString();
    }
}

void EditBinder::put(const QString &column, const QString &text)
{
    const Binding &b = bindings_[column];
    if (!b.box)
        return;
    // A date binding has both date and line set, so date is tested first to write through the
    // DateBox. The raw pointers are used only after the check that the box still exists.
    if (b.date)
        b.date->set_text(text);
    else if (b.line)
        b.line->setText(text);
    else if (b.combo) {
        if (b.combo->isEditable()) {
            b.combo->setEditText(text);
        } else {
            // A fixed list cannot show a text it lacks, so the text is added: with items A and B,
            // a stored C becomes the third item and is selected. An empty text selects a blank
            // item if there is one, else nothing (index -1).
            const int at = b.combo->findText(text);
            if (at < 0 && !text.isEmpty())
                b.combo->addItem(text);
            b.combo->setCurrentIndex(text.isEmpty() ? at : b.combo->findText(text));
        }
    } else if (b.plain)
        b.plain->setPlainText(text);
    else if (b.rich)
        b.rich->setPlainText(text);
    else if (b.check)
        b.check->setChecked(text == QLatin1String("1"));
    else if (b.picture)
        b.picture->set_bytes({}); // a mask, or a new record: no picture
}

void EditBinder::put_value(const QString &column, const QVariant &value)
{
    const Binding &b = bindings_[column];
    // Bytes cannot pass through put, which takes text and empties a picture. A masked picture goes
    // that way on purpose.
    if (b.picture && b.box && !masked_.contains(column))
        b.picture->set_bytes(value.toByteArray());
    else
        put(column, shown_text(column, value));
}

QString EditBinder::text_of(const QString &column) const
{
    const Binding &b = bindings_[column];
    // A masked box shows its mask and holds nothing to read.
    if (!b.box || masked_.contains(column))
        return {};
    if (b.line)
        return b.line->text();
    if (b.combo)
        return b.combo->currentText();
    if (b.plain)
        return b.plain->toPlainText();
    if (b.rich)
        return b.rich->toPlainText();
    return {};
}

void EditBinder::fill(const Row &row)
{
    // A counter rather than a flag, so a show_value called from a slot during this fill does not
    // end the filling state early.
    ++filling_;
    for (const QString &c : order_)
        put_value(c, row.value(c));
    --filling_;
    edited_.clear();
}

void EditBinder::refill_untouched(const Row &row)
{
    ++filling_;
    for (const QString &c : order_) {
        // If the user typed 12 over a base of 10 and the stored row now holds 15, the box keeps 12
        // and stays in edited_, so the next changes() still sends it.
        if (!edited_.contains(c))
            put_value(c, row.value(c));
    }
    --filling_;
}

void EditBinder::show_value(const QString &column, const QVariant &value)
{
    // put_value indexes bindings_ with operator[], which would insert an empty binding for an
    // unknown column. A later bind would then find the column present and never add it to order_.
    if (!bindings_.contains(column))
        return;
    ++filling_;
    put_value(column, value);
    --filling_;
}

void EditBinder::clear()
{
    ++filling_;
    for (const QString &c : order_)
        put(c, masked_.contains(c) ? mask_of(c) : QString());
    --filling_;
    edited_.clear();
}

void EditBinder::mark_edited(const QString &column)
{
    changed_by_user(column);
}

QStringList EditBinder::edited_columns() const
{
    QStringList out;
    for (const QString &c : order_) {
        // Walking order_ gives binding order, which the set lacks, and leaves out a column marked
        // as edited but never bound.
        if (edited_.contains(c))
            out << c;
    }
    return out;
}

QWidget *EditBinder::box(const QString &column) const
{
    return bindings_.value(column).box;
}

QString EditBinder::label(const QString &column) const
{
    const Binding b = bindings_.value(column);
    QWidget *w = b.date ? static_cast<QWidget *>(b.date) : b.box.data();
    QString l = w ? box_label(w) : QString();
    if (l.isEmpty() && b.line && b.line != w)
        l = box_label(b.line);
    return l.isEmpty() ? column : l;
}

QHash<QString, QString> EditBinder::labels() const
{
    QHash<QString, QString> out;
    for (const QString &c : order_)
        out.insert(c, label(c));
    return out;
}

QList<QWidget *> EditBinder::unlockable(const QList<QWidget *> &widgets) const
{
    QSet<const QWidget *> locked;
    for (const QString &c : masked_) {
        const Binding &b = bindings_[c];
        // A date column locks two widgets, the DateBox and its inner line edit, so neither can be
        // unlocked by itself.
        locked << b.box.data() << b.line;
    }
    QList<QWidget *> out;
    for (QWidget *w : widgets) {
        const auto *pick = qobject_cast<const RefillCombo *>(w);
        if (!locked.contains(w) && !(pick && locked.contains(pick->buddy())))
            out << w;
    }
    return out;
}

QVariant EditBinder::value(const QString &column, QString *why) const
{
    // Callers must test why, not the result: an invalid value comes back both for a refused text
    // and for a masked column, and only the refusal sets why.
    why->clear();
    if (masked_.contains(column))
        return {};
    const Binding &b = bindings_[column];
    if (b.check)
        return QVariant(b.check->isChecked() ? 1 : 0);
    if (b.picture)
        return QVariant(b.picture->bytes());
    const QString text = text_of(column);
    if (b.read)
        return b.read(text, why);
    // Blank boxes differ by kind: an amount or number gives 0.0, a whole number or a date gives a
    // typed null, and text stays the empty string.
    switch (kind_of(table_, column)) {
    case ColumnKind::Amount:
    case ColumnKind::Number: {
        const Typed<double> a = read_typed_amount(text);
        if (!a.ok) {
            *why = typed_refusal_message(label(column), TypedKind::Amount);
            return {};
        }
        return a.empty ? QVariant(0.0) : QVariant(a.value);
    }
    case ColumnKind::Integer: {
        const WholeNumberRead n = read_whole_number_box(text, label(column));
        if (!n.ok) {
            *why = n.message;
            return {};
        }
        return n.empty ? QVariant(QMetaType::fromType<int>()) : QVariant(int(n.value));
    }
    case ColumnKind::DateTime: {
        if (text.trimmed().isEmpty())
            return QVariant(QMetaType::fromType<QDateTime>());
        const Typed<QDateTime> d = read_typed_date(text);
        if (!d.ok) {
            *why = typed_refusal_message(label(column), TypedKind::Date);
            return {};
        }
        return d.value;
    }
    default:
        return text;
    }
}

Fetched<RowValues> EditBinder::changes() const
{
    return read_values(true);
}

Fetched<RowValues> EditBinder::all_values() const
{
    return read_values(false);
}

Fetched<RowValues> EditBinder::read_values(bool edited_only) const
{
    RowValues out;
    for (const QString &c : order_) {
        if ((edited_only && !edited_.contains(c)) || masked_.contains(c) || derived_.contains(c))
            continue;
        QString why;
        const QVariant v = value(c, &why);
        // The first unreadable box in binding order ends the read, so the user hears of one box at
        // a time and no partial list is returned.
        if (!why.isEmpty())
            return Fetched<RowValues>::failed(why);
        out << qMakePair(c, v);
    }
    return Fetched<RowValues>::found(out);
}

void refill_keeping_typing(const QList<QWidget *> &boxes, const std::function<void()> &show_base,
                           const std::function<void()> &show_stored)
{
    auto state = [](QWidget *w) -> QVariant {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text();
        if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            return p->toPlainText();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return b->isChecked();
        return {};
    };
    // Must be read before show_base overwrites the boxes. Comparing what the boxes display, not
    // raw values, keeps formatting from looking like a change. With base 10, typed 12 and stored
    // 15, 12 is put back; with typed 10, the box keeps 15. Widgets that state does not know, such
    // as combo boxes, compare equal and keep the stored content.
    QHash<QWidget *, QVariant> typed;
    for (QWidget *w : boxes)
        typed.insert(w, state(w));
    show_base();
    QHash<QWidget *, QVariant> based;
    for (QWidget *w : boxes)
        based.insert(w, state(w));
    show_stored();
    for (QWidget *w : boxes) {
        if (typed.value(w) == based.value(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(typed.value(w).toString());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setPlainText(typed.value(w).toString());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setChecked(typed.value(w).toBool());
    }
}

bool ask_load_latest(QWidget *parent, const QString &message, const QString &title)
{
    return Dialogs::question(parent, message + QStringLiteral("\n\n") + edit_texts::kLoadLatestQuestion, title);
}

bool ask_keep_as_new(QWidget *parent, const QString &message, const QString &title)
{
    // The second message names the outcome before anything has happened; the caller has to carry
    // out the returned choice.
    const bool keep = Dialogs::question(parent, message + QStringLiteral("\n\n") + gone_texts::kAskKeep, title);
    Dialogs::information(parent, keep ? gone_texts::kKeptAsNew : gone_texts::kDropped, title);
    return keep;
}

EditSave save_edits(QWidget *parent, const QString &title, EditModel *model, EditBinder *binder,
                    const EditDerive &derive, const EditGone &gone)
{
    return save_edits(
        parent, title, model, binder,
        [model, &derive](const RowValues &changes) { return model->save(SharedDatabase::db(), changes, derive); },
        gone);
}

EditSave save_edits(QWidget *parent, const QString &title, EditModel *model, EditBinder *binder, const EditSaver &saver,
                    const EditGone &gone)
{
    EditSave s;
    const Fetched<RowValues> changes = binder->changes();
    if (!changes.ok()) {
        s.refusal = true;
        s.message = changes.error;
        Dialogs::warning(parent, s.message, title);
        return s;
    }
    // A refusal for a text the catalog cannot hold names the box.
    const BoxLabels scope(binder->labels());
    s = saver(*changes);
    if (s.ok) {
        binder->forget_edits();
        // The boxes are refilled from the model's base, so a custom saver must have merged through
        // this model for them to show the saved row.
        binder->fill(model->base());
        return s;
    }
    if (s.gone && gone) {
        // The handler replaces the plain warning. With no handler given, the result goes on to the
        // tests below.
        gone(ask_keep_as_new(parent, s.message, title));
        return s;
    }
    if (!s.conflict()) {
        Dialogs::warning(parent, s.message, title);
        return s;
    }
    if (ask_load_latest(parent, s.message, title)) {
        // The stored row becomes the base while edited_ is kept, so the next save sends the same
        // typing against the newer row. The returned result is still not ok: nothing has been
        // saved yet. If the user declines, base and boxes stay as they were.
        model->adopt(s.stored);
        binder->refill_untouched(s.stored);
    }
    return s;
}

} // namespace manudesk
