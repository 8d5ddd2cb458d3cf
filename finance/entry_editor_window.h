#pragma once
// 添加修改总账: a new ledger entry with details picked in batches, or an
// existing entry changed and given further details.

#include "finance/entry_form_dialog.h"

#include "desk/shown_reads.h"

class QLabel;

namespace manudesk {

class EntryEditorWindow : public LedgerEntryDialog {
    Q_OBJECT
public:
    // modify: work on entry_number; else a new entry on the given side.
    EntryEditorWindow(bool modify, bool income_side, const QString &entry_number, QWidget *parent = nullptr);
    bool ready() const { return !failed_; }
    QString entry_number() const { return entry_number_; }
    int stored_rows() const { return stored_rows_; }
    // The entry's amount and detail sum as stored (after opening or a save).
    double booked_amount() const { return booked_amount_; }

    void new_entry();
    void modify_again();
    // After a refused save: the stored entry as the base, the typing kept.
    void load_latest();
    void batch_add();
    // Adds picked manuscripts as the batch add does after the picker.
    void add_picked(const QStringList &articles, const QString &category);
    void delete_detail();
    void renumber();
    void save();

protected:
    double amount_for_total(double total) const override;

private:
    void load_entry_fields();
    void load_details();
    // The stored details anew, the rows not saved yet after them.
    void reload_stored_details();
    // Keeps the stored entry and its detail sums as the base of the next save.
    void remember_stored();
    QStringList headers() const;
    // The mask of the side's stored amounts for the user, empty when he sees them.
    QString side_mask() const;

    bool modify_ = false;
    bool stored_ = false; // the entry exists in the database
    bool failed_ = false;
    FormReads reads_;
    QString entry_number_;
    int stored_rows_ = 0;
    double booked_amount_ = 0;
    double booked_sum_ = 0;
    OpenedEntry opened_;
    bool has_opened_ = false;
    QPushButton *add_button_ = nullptr;
    QPushButton *modify_button_ = nullptr;
    QPushButton *save_button_ = nullptr;
    QPushButton *renumber_button_ = nullptr;
    QLabel *save_hint_ = nullptr;
};

} // namespace manudesk
