#pragma once
// The window half of the edit model (engine/edit_model.h): binds each box of an
// editor to its column, fills the boxes from a stored row, and knows which
// boxes the user changed. A box counts as changed when its content changes
// other than through the binder's own fill (typing, a pick from its list, a
// date picked beside it); a fill never counts. Columns the user may not see
// show their mask, are locked and never count; derived columns (totals a
// formula keeps) are shown, never read back: the logic computes them.
//
//     EditBinder binder(QStringLiteral("合作期刊信息表"), this);
//     binder.bind(QStringLiteral("期刊名称"), name_box);
//     binder.bind(QStringLiteral("创刊时间"), date_box);
//     binder.fill(model.base());
//     ...
//     const Outcome saved = save_edits(this, title, &model, &binder);

#include "engine/edit_model.h"
#include "engine/outcome.h"
#include "engine/rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace manudesk {

class DateBox;
class PictureBox;

class EditBinder : public QObject {
    Q_OBJECT
public:
    // How a stored value shows in a box, and how a box's text reads back as
    // the value to store (empty `why` when readable).
    using Shown = std::function<QString(const QVariant &stored)>;
    using Read = std::function<QVariant(const QString &text, QString *why)>;

    EditBinder(const QString &table, QObject *parent);

    // Boxes of a column. The value is read by the column's kind (text,
    // amount, whole number, date) unless `read` is given.
    void bind(const QString &column, QLineEdit *box, Shown shown = {}, Read read = {});
    void bind(const QString &column, DateBox *box);
    // The combo's text (an editable one: what is typed or picked).
    void bind(const QString &column, QComboBox *box, Shown shown = {}, Read read = {});
    void bind(const QString &column, QPlainTextEdit *box);
    void bind(const QString &column, QTextEdit *box);
    // A yes/no column: ticked stores 1, else 0.
    void bind(const QString &column, QCheckBox *box);
    // A picture column: the bytes as stored. A picture changes only when the
    // window says so (mark_edited after the user chose a file).
    void bind(const QString &column, PictureBox *box);
    // Columns shown but computed by the logic: never read back, never changed.
    void set_derived(const QStringList &columns);
    // Locks the boxes of the columns the signed-in user may not see and
    // shows their mask; they never count as changed. Call once after binding.
    void apply_masks();
    // Undoes apply_masks: the boxes are empty and the user's again (a window
    // that goes from a stored record to a new one).
    void clear_masks();
    bool masked(const QString &column) const { return masked_.contains(column); }

    // Every box from `row`; forgets what the user changed.
    void fill(const Row &row);
    // The boxes the user did not change from `row` (after a save or 载入最新数据).
    void refill_untouched(const Row &row);
    // Sets a box from the window's code without counting it as the user's
    // change (a shown total, a default).
    void show_value(const QString &column, const QVariant &value);
    // Clears every box (a new record); forgets what the user changed.
    void clear();

    // A box the window filled on the user's behalf (a picker it opened).
    void mark_edited(const QString &column);
    bool edited(const QString &column) const { return edited_.contains(column); }
    QStringList edited_columns() const;
    void forget_edits() { edited_.clear(); }
    // One column back to untouched (a total a formula has written anew).
    void forget_edit(const QString &column) { edited_.remove(column); }
    bool filling() const { return filling_ > 0; }

    // The value a box holds now, read as stored (`why` names the box when
    // its text cannot be read). A masked box answers nothing (an invalid
    // value, `why` empty): its mask is painted, never data; a caller takes
    // the stored value instead.
    QVariant value(const QString &column, QString *why) const;
    // The columns the user changed with their values; failed(message naming
    // the box) when a text cannot be read. Masked and derived columns never.
    Fetched<RowValues> changes() const;
    // Every bound column that is neither masked nor derived, with its value
    // (a new record's insert).
    Fetched<RowValues> all_values() const;
    QStringList columns() const { return order_; }
    QWidget *box(const QString &column) const;
    // The label a refusal names for a column: its box's label, else the column.
    QString label(const QString &column) const;
    // Column -> label of every bound column (for BoxLabels around a write).
    QHash<QString, QString> labels() const;
    // Of `widgets`, those an edit panel may unlock: not the box of a masked
    // column, nor a pick list that writes into one.
    QList<QWidget *> unlockable(const QList<QWidget *> &widgets) const;

signals:
    void edited(const QString &column);

private:
    struct Binding {
        QPointer<QWidget> box;
        QLineEdit *line = nullptr;
        DateBox *date = nullptr;
        QComboBox *combo = nullptr;
        QPlainTextEdit *plain = nullptr;
        QTextEdit *rich = nullptr;
        QCheckBox *check = nullptr;
        PictureBox *picture = nullptr;
        Shown shown = {};
        Read read = {};
    };
    void add(const QString &column, Binding b);
    void put(const QString &column, const QString &text);
    // Locks a masked column's controls (nothing typed there is read), or frees them.
    static void set_masked_look(const Binding &b, bool masked);
    void put_value(const QString &column, const QVariant &value);
    QString text_of(const QString &column) const;
    QString shown_text(const QString &column, const QVariant &value) const;
    void changed_by_user(const QString &column);
    // The readable bound columns with their values: only the user's changes
    // when `edited_only`, else all (a new record's insert).
    Fetched<RowValues> read_values(bool edited_only) const;

    QString table_;
    QStringList order_;
    QHash<QString, Binding> bindings_;
    QSet<QString> edited_;
    QSet<QString> derived_;
    QSet<QString> masked_;
    int filling_ = 0;
};

// 载入最新数据 for a window that fills its boxes itself: `show_base` shows
// the base the window read, `show_stored` the row stored now; a box whose
// text (a check box: its tick) differed from the base, the user's change,
// gets it back.
template <class W>
QList<QWidget *> as_widgets(const QList<W *> &boxes)
{
    return QList<QWidget *>(boxes.begin(), boxes.end());
}
void refill_keeping_typing(const QList<QWidget *> &boxes, const std::function<void()> &show_base,
                           const std::function<void()> &show_stored);

// Says a save's conflict (`message`, naming the stored values) and asks
// whether to 载入最新数据; true when the user agrees.
bool ask_load_latest(QWidget *parent, const QString &message, const QString &title = {});

namespace gone_texts {
inline const QString kAskKeep =
    QStringLiteral("是否将已填写的内容保留为新记录？\n选“是”：保留已填写的内容作为一条新记录，再点“保存”即新增；\n"
                   "选“否”：放弃已填写的内容，回到列表。");
inline const QString kKeptAsNew = QStringLiteral("已填写的内容已保留为新记录，点“保存”即新增。");
inline const QString kDropped = QStringLiteral("已放弃填写的内容，回到列表。");
} // namespace gone_texts

// A save refused because its row was deleted elsewhere (`message`, the
// refusal): says so and asks whether to keep the typing as a new record or
// drop it and go back to the list, then says which was done. True: keep
// (the window turns its boxes into a new record), false: drop (the window
// leaves its edit and shows the list as stored).
bool ask_keep_as_new(QWidget *parent, const QString &message, const QString &title = {});

// The save of a window on the edit model: reads the user's changes (a box
// that cannot be read stops it, named), merges them through `model`, and on
// success refills the boxes from the stored row and forgets the edits. A
// conflict is said with the stored values and offers 载入最新数据: the stored
// row becomes the base, untouched boxes show it, the typing stays, and the
// next save goes through. Other refusals and failures are said as they are.
// `derive` computes the record's derived columns (see EditDerive). A row
// deleted elsewhere is never a dead end: with `gone` given, the user chooses
// (ask_keep_as_new) and `gone` gets the choice (true: keep the typing as a
// new record).
using EditGone = std::function<void(bool keep)>;
EditSave save_edits(QWidget *parent, const QString &title, EditModel *model, EditBinder *binder,
                    const EditDerive &derive = {}, const EditGone &gone = {});
// The same flow for a record whose save does more than the merge (side
// effects in the same transaction): `saver` gets the user's changes, merges
// them through `model` and returns what the merge did.
using EditSaver = std::function<EditSave(const RowValues &changes)>;
EditSave save_edits(QWidget *parent, const QString &title, EditModel *model, EditBinder *binder, const EditSaver &saver,
                    const EditGone &gone = {});

} // namespace manudesk
