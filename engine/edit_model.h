#pragma once
// The edit model every window that edits one stored record uses. Several
// windows and clients work on the same rows, so a save is a merge, column by
// column, against what is stored now:
//
//  - the model keeps the row the window read (the base, with the row's
//    identity); the window hands the save only the columns the user changed;
//  - inside its write transaction the save refuses as gone when the row is
//    gone or its identity column says another row took its number; it counts
//    a conflict where a column the user changed was changed elsewhere too
//    (stored value neither the base's nor the user's), or where an
//    identifying column (the name of a table without identity: numbers are
//    handed out again, so a new name may be a correction or another row, and
//    the user decides) or a relied-on column was changed elsewhere at all;
//  - it writes the user's columns and the derived ones the record's logic
//    computes from the stored row with the user's changes applied (totals,
//    statuses), never from a box, so a masked value stays stored and unseen;
//  - on success the stored row becomes the new base; on a conflict the
//    refusal names the columns with their stored values and carries the
//    stored row, which the window takes as its base (载入最新数据) while the
//    user's typing stays: the next save goes through.
//
//     EditModel model(EditTable::of(QStringLiteral("合作期刊信息表"), kJournalGone), columns);
//     model.load(db, number);            // base
//     ...
//     const EditSave s = model.save(db, binder.changes(...));
//     if (s.conflict) ask 载入最新数据 -> model.adopt(s.stored), binder.refill(...)

#include "engine/outcome.h"
#include "engine/rows.h"
#include "engine/stored_state.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace manudesk {

namespace edit_texts {
// Said for a conflict: another client, or this user's own other window.
inline const QString &kChangedElsewhere = stored_texts::kChangedMeanwhile;
inline const QString kLoadLatest = QStringLiteral("载入最新数据");
inline const QString kLoadLatestQuestion =
    QStringLiteral("是否载入最新数据？已修改的内容将保留在编辑框中，其余内容显示为最新数据，然后可再次保存。");
} // namespace edit_texts

// Which stored row an editor works on, and how it tells that row from a
// later one given the same number.
struct EditTable {
    QString table;
    QString key_column;      // the column the window finds the row by (the table's key when empty)
    QStringList identifying; // for a table without identity: columns whose change elsewhere is always a conflict
    QString gone;            // the refusal for a row that is gone or whose number was reused
    // Columns the window computed its other figures from (a detail's amounts
    // and the entry amount it shows with them): changed elsewhere, they are
    // a conflict though the user left them as they were.
    QStringList relied;

    static EditTable of(const QString &table, const QString &gone, const QString &key_column = {},
                        const QStringList &identifying = {}, const QStringList &relied = {})
    {
        return EditTable{table, key_column, identifying, gone, relied};
    }
};

// One column the user changed that was changed elsewhere too.
struct EditConflict {
    QString column;
    QVariant stored;
};

// What a save did.
struct EditSave : Outcome {
    bool gone = false;             // the row is gone or its identity names another row
    QList<EditConflict> conflicts; // refused: the user's columns changed elsewhere
    Row stored;                    // the row as stored now (after the write when saved)
    RowValues written;             // the columns written
    bool conflict() const { return !conflicts.isEmpty(); }
};

// Carries a merge's outcome into an editor's own result (an Outcome with a
// `conflict` flag): saved, or refused or failed as the merge was, with the
// merge's reason on the line after `failed`. Whether the stored row is
// shown again is the caller's: `shows_stored(s)` says when it is.
template <class Result>
void take_merge(Result &r, const EditSave &s, const QString &failed)
{
    r.ok = s.ok;
    r.refusal = s.refusal;
    r.conflict = s.conflict();
    if (!s.ok)
        r.message = failed + QLatin1Char('\n') + s.message;
}
// Saved, or refused by a conflict: the window shows the row as stored now.
inline bool shows_stored(const EditSave &s)
{
    return s.ok || s.conflict();
}

// A record's save that went through the merge, as its own result `Result`
// (an Outcome with the saved `number` and whether a `conflict` refused it):
// saved under `number`, or refused or failed as the merge was, with the
// merge's reason on the line after `failed`.
template <class Result>
Result merged_save_result(const EditSave &s, const QString &failed, const QString &number)
{
    Result r;
    if (!s.ok) {
        r.message = failed + QLatin1Char('\n') + s.message;
        r.refusal = s.refusal;
        r.conflict = s.conflict();
        return r;
    }
    r.ok = true;
    r.number = number;
    return r;
}

// A record's save that wrote its row itself (an insert, or an update outside
// the merge), as its own result `Result`: saved under the row's key, or
// failed (also when an update found no row) with `failed` and the write's
// reason, when it gives one, on the line after it.
template <class Result>
Result written_save_result(const RowWrite &w, const QString &failed)
{
    Result r;
    if (!w.ok || w.changed < 1) {
        r.message = w.message.isEmpty() ? failed : failed + QLatin1Char('\n') + w.message;
        return r;
    }
    r.ok = true;
    r.number = w.key;
    return r;
}

// Derived columns of a record: computed from the stored row with the user's
// changes applied (`merged`); only those that differ from the stored row are
// written. Return a refusal in `why` to stop the save.
using EditDerive = std::function<RowValues(const Row &merged, QString *why)>;

class EditModel {
public:
    EditModel() = default;
    // `columns`: what the window shows and edits (the base holds these, the
    // table's identity column when it has one, and its identifying and
    // relied columns).
    EditModel(EditTable table, QStringList columns);

    // Reads row `key` as the base. missing() when there is none.
    Fetched<Row> load(const QSqlDatabase &db, const QVariant &key);
    // Takes `row` (a full read of the columns) as the base, for a window that
    // read the row itself; the identity is the one the row holds.
    void set_base(const QVariant &key, const Row &row);
    // After a refusal or another save: the stored row becomes the base.
    void adopt(const Row &stored) { set_base(key_, stored); }
    void clear();

    bool loaded() const { return loaded_; }
    const Row &base() const { return base_; }
    const QVariant &key() const { return key_; }
    QVariant identity() const;
    const EditTable &table() const { return table_; }
    const QStringList &columns() const { return columns_; }

    // Of `values`, those that differ from the base.
    RowValues changed_from_base(const RowValues &values) const;

    // The merge: see the top of this file. `changes` are the columns the
    // user changed (those equal to the base are dropped). Joins the caller's
    // transaction when one is open. On success the base is the stored row.
    EditSave save(const QSqlDatabase &db, const RowValues &changes, const EditDerive &derive = {});

    // Inside the caller's transaction: the stored row (missing when it is
    // gone), and whether it is still the row the base was read from (its
    // identity; always so for a table without one).
    Fetched<Row> read_stored(const QSqlDatabase &db, bool *same_row) const;

private:
    EditTable table_;
    QStringList columns_;
    QVariant key_;
    Row base_;
    bool loaded_ = false;
};

// The merge for a window that keeps what it read as values instead of a
// model (a grid row, a small form): `opened` is the base, `now` what the
// boxes hold; a column equal in both is no change. The row is found by
// `key` in the table's key column, or its identity when the key is one.
EditSave save_against(const QSqlDatabase &db, const EditTable &table, const QVariant &key, const RowValues &opened,
                      const RowValues &now, const EditDerive &derive = {});

// The refusal text of a conflict: kChangedElsewhere and a line
// "【column】现为：value" per column (`shown` gives a value's text; by
// default the stored text, masked for a column the user may not see).
QString conflict_message(const QList<EditConflict> &conflicts,
                         const std::function<QString(const QString &column, const QVariant &value)> &shown = {});

// `row` with `changes` applied (columns it lacks are added).
Row merged_row(const Row &row, const RowValues &changes);

} // namespace manudesk
