#pragma once
// 添加修改明细账: adds one detail row to a stored entry, or changes one.

#include "finance/ledger.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace manudesk {

class DetailEditorWindow : public QDialog {
    Q_OBJECT
public:
    // modify: the stored detail detail_number; else a new detail of entry_number.
    DetailEditorWindow(bool modify, const QString &entry_number, const QString &detail_number,
                       QWidget *parent = nullptr);
    bool ready() const { return !failed_; }
    QLineEdit *box(const QString &name) const { return boxes_.value(name); }

    void new_detail();
    void load_the_detail();
    void choose();
    // What the picker hands back in single mode.
    void apply_pick(const QString &article, const QString &reason, double amount, bool income,
                    const QString &mask = QString());
    void couple_income();
    void couple_expense();
    void save();
    // After a refused save: the stored entry, its detail sums and the detail
    // as the base, the typing kept; the entry amounts follow from them.
    void load_latest();

private:
    void show_entry_amounts(const LedgerEntry &e);
    // An entry amount of one side, kept here and shown, or its mask.
    void put_entry_amount(bool income, double value);
    // A detail amount box: the amount, or empty with the mask when the user
    // may not see that side.
    void put_detail_amount(QLineEdit *box, bool income, double value);
    // The detail's receipt: a stored one left masked and untyped stays as stored.
    double detail_income() const;
    void set_detail_editable(bool on);
    // The entry's detail sums as stored; nothing, after saying why, when unreadable.
    std::optional<DetailSums> stored_sums();
    // Amount boxes: what was put in (money_text) reads back unrounded.
    void set_money(QLineEdit *box, double value);
    double money(const char *box_name) const;
    // What the save compares with what is stored then: the entry and its
    // detail sums (read at opening and after each save), the detail (as
    // loaded) and the manuscript it books against (as loaded or picked).
    void read_entry_base();
    void read_article_base(const QString &article);

    bool modify_ = false;
    bool failed_ = false;
    QString entry_number_;
    QString detail_number_;
    double stored_income_ = 0;
    double stored_expense_ = 0;
    double booked_income_ = 0; // the entry's amounts as stored
    double booked_expense_ = 0;
    double entry_income_ = 0; // the entry's amounts as the save writes them
    double entry_expense_ = 0;
    QString receipt_mask_; // the 收入 side is masked for the user
    std::optional<LedgerEntry> read_entry_;
    std::optional<DetailSums> read_sums_;
    std::optional<StoredDetail> read_detail_;
    ArticleBooked read_article_;
    QHash<QString, QLineEdit *> boxes_;
    QComboBox *reason_combo_ = nullptr;
    QPushButton *add_button_ = nullptr;
    QPushButton *modify_button_ = nullptr;
    QPushButton *save_button_ = nullptr;
};

} // namespace manudesk
