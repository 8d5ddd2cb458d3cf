#pragma once
// 财务管理: the desk of the general ledger.

#include "finance/ledger.h"
#include "finance/ledger_list.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace manudesk {

class ListModel;
class EntryEditorWindow;
class DetailEditorWindow;

// What a detail delete did.
struct DetailDeleteDone {
    DetailDeletePlan plan;
    DetailDeleteChoice choice = DetailDeleteChoice::AmountStays;
};
// Asks before deleting one booked detail (naming it and its entry), then
// separately whether the entry amount follows (or, for the entry's last
// detail, whether the entry goes too), deletes and reports a failure; what
// was carried out, or nothing when the user said no, it failed or the
// window went away meanwhile.
std::optional<DetailDeleteDone> delete_detail_asking(QWidget *window, const QString &number);

class LedgerDesk : public QWidget {
    Q_OBJECT
public:
    explicit LedgerDesk(QWidget *parent = nullptr);
    bool ready() const { return !failed_; }

    ListModel *entry_model() const { return entries_; }
    ListModel *detail_model() const { return details_; }
    QTableView *entry_grid() const { return entry_grid_; }
    QTableView *detail_grid() const { return detail_grid_; }
    // This desk's current entry and detail; another desk has its own.
    QString current_entry_number() const { return current_entry_; }
    QString current_detail_number() const { return current_detail_; }
    // Entry editors opened from this desk that are still open.
    QList<EntryEditorWindow *> open_editors() const;

    // Count, page 1, page step.
    void filter_step();
    // The current page again, the remembered row, its details.
    void page_step();
    void select_entry_row(int row);

    void search_keyword();
    void search_period();
    void search_both();
    void refresh();
    void add_entry(bool income);
    void modify_entry();
    void delete_entry();
    void add_detail();
    void modify_detail();
    void delete_detail();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool read_period();
    void run_detail_editor(DetailEditorWindow *w);
    void show_entry(const QString &number);
    void list_details();
    void message(const QString &text);

    bool failed_ = false;
    QString current_entry_;
    QString current_detail_;
    QList<QPointer<EntryEditorWindow>> editors_;
    LedgerFilter filter_;
    LedgerPage page_;
    SqlPart where_;
    ListModel *entries_ = nullptr;
    ListModel *details_ = nullptr;
    QTableView *entry_grid_ = nullptr;
    QTableView *detail_grid_ = nullptr;
    QComboBox *field_ = nullptr;
    QLineEdit *word_ = nullptr, *start_ = nullptr, *end_ = nullptr, *page_size_ = nullptr;
    QLabel *caption_ = nullptr, *balance_ = nullptr, *detail_count_ = nullptr;
    QHash<QString, QLineEdit *> boxes_;
};

} // namespace manudesk
