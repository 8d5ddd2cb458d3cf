#pragma once
// 未清账文章: picks manuscripts with open money for a ledger booking, several
// at once (batch) or one with its open amount (single).

#include "finance/unsettled.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;

namespace manudesk {

class ListModel;

class UnsettledPicker : public QDialog {
    Q_OBJECT
public:
    enum Mode { Single = 0, Batch = 1 };
    UnsettledPicker(Mode mode, bool income_side, QWidget *parent = nullptr);
    bool ready() const { return !failed_; }

    // Batch result: the ticked numbers in grid order, and the tab listed last.
    const QStringList &picked_articles() const { return picked_; }
    const QString &picked_category() const { return category_; }
    // Single result.
    bool has_single_pick() const { return single_picked_; }
    QString single_article() const { return single_article_; }
    QString single_reason() const { return single_reason_; }
    double single_amount() const { return single_amount_; }
    // Not empty when the amount would reveal a hidden column: none is handed.
    QString single_amount_mask() const { return single_amount_mask_; }
    bool single_income() const;

    ListModel *model() const { return model_; }
    QTabBar *tab_bar() const { return tabs_; }
    QTableView *grid() const { return grid_; }

    void list_tab();
    void confirm();

private:
    void search(int kind, SearchMode mode);
    bool read_dates();
    void toggle_multi();

    Mode mode_;
    bool income_side_;
    bool failed_ = false;
    QStringList picked_;
    QString category_;
    bool single_picked_ = false;
    QString single_article_, single_reason_;
    double single_amount_ = 0;
    QString single_amount_mask_;
    int single_tab_ = 0;

    UnsettledQuery query_;
    ListModel *model_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QTableView *grid_ = nullptr;
    QGroupBox *search_group_ = nullptr, *first_group_ = nullptr, *second_group_ = nullptr, *third_group_ = nullptr;
    QComboBox *field1_ = nullptr, *field2_ = nullptr, *field3_ = nullptr, *sort_field_ = nullptr, *sort_dir_ = nullptr;
    QComboBox *date_type_ = nullptr;
    QLineEdit *word1_ = nullptr, *word2_ = nullptr, *word3_ = nullptr, *start_ = nullptr, *end_ = nullptr;
    QPushButton *multi_button_ = nullptr;
};

} // namespace manudesk
