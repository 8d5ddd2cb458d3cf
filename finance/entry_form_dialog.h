#pragma once
// The entry fields and the detail grid that the finance registration and
// the ledger entry editor share.

#include "finance/finance_widgets.h"
#include "finance/ledger.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace manudesk {

class LedgerEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit LedgerEntryDialog(QWidget *parent = nullptr);

    QLineEdit *box(const QString &name) const { return boxes_.value(name); }
    QTableWidget *grid() const { return grid_; }

    // Detail rows of the grid (without the totals row).
    int detail_count() const;
    QList<DetailLine> lines(int from = 0) const;
    double detail_total() const;
    // Appends detail rows before the totals row.
    void append_lines(const QList<DetailLine> &lines);
    void set_lines(const QList<DetailLine> &lines, const QStringList &headers, const QString &totals_label);
    void remove_detail_row(int row);
    // The grid's current row when it is a detail row, else -1.
    int current_detail_row() const;
    QString last_detail_number() const;
    // Column 0 "明细合计值" and the detail total; the amount box of the side
    // follows (both masked while a line holds a masked open amount).
    void total_step();
    // The detail row still shows the mask of its open amount (not typed over).
    bool amount_held(int row) const;
    // The entry as the boxes give it; occurred invalid when the date does not read.
    LedgerEntry entry_from_boxes() const;
    // Column -> label of the entry's text boxes, for the refusals of a save (BoxLabels).
    QHash<QString, QString> entry_box_labels() const;
    // Refuses, naming the box or cell and focusing it, the first date or
    // amount (the side's box, the detail amounts) that does not read; false
    // then, and nothing may be written.
    bool typed_inputs_readable();
    void fill_boxes(const LedgerEntry &e);
    void set_entry_editable(bool on);
    // Rows above `rows` are stored: their cells can no longer be changed here.
    void lock_rows(int rows);
    int locked_rows() const { return locked_rows_; }

protected:
    // The last steps before booking `e`: the check's question when it asks,
    // the entry's date and the database (without it the dialog closes).
    // False when the save stops, also when the dialog went meanwhile.
    bool may_book(const SaveCheck &c, const LedgerEntry &e);
    // Builds the entry group and the detail group into the dialog's layout.
    void build_form(const QStringList &transfer_methods, bool counterparty_recall);
    QLineEdit *amount_box() const;
    // What total_step puts in the amount box for a detail total.
    virtual double amount_for_total(double total) const { return total; }
    // Amount boxes: what was put in reads back unrounded until it is changed.
    void set_money(QLineEdit *box, double value);
    double money(const QString &box_name) const;
    int locked_rows_ = 0;
    bool income_side_ = true;
    // The entry the boxes show was stored without a date: left so, it is no error.
    bool stored_date_unset_ = false;
    QGroupBox *entry_group_ = nullptr;
    QGroupBox *detail_group_ = nullptr;
    QHash<QString, QLineEdit *> boxes_;
    QList<QWidget *> entry_inputs_; // drop-downs and the date box
    QTableWidget *grid_ = nullptr;
    QComboBox *reason_combo_ = nullptr;
    QCheckBox *all_reasons_ = nullptr;
    QDateTimeEdit *date_box_ = nullptr;
    QLabel *income_label_ = nullptr;
    QLabel *expense_label_ = nullptr;
    bool filling_ = false;
    // The amount box masks a total of held open amounts.
    bool amount_held_ = false;
    // The mask of a stored entry's amount the user may not see: the box stays
    // empty with the mask, and left so the save keeps what is stored.
    QString stored_amount_mask_;

private:
    // The mask of the first held line, empty when none.
    QString held_mask() const;
    void reason_picked(const QString &reason);
    void set_row(int row, int number, const DetailLine &l);
};

} // namespace manudesk
