#pragma once
// 期刊查看管理: the journal list with level tabs, category list, keyword and
// price searches, the price panel and the quotation tabs.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTabBar;
class QTableView;
class QLabel;
class QPushButton;

namespace manudesk {

class ListModel;
class ListWindow;

class JournalBrowserWindow : public QWidget {
public:
    explicit JournalBrowserWindow(QWidget *parent = nullptr);
    ListWindow *list() const { return list_; }

    void keyword_search();
    void price_search();
    void keyword_price_search();
    void reset_search();
    void delete_ticked();
    void clear_all();
    void show_price_panel();
    void load_quotation_tab(int tab);
    void toggle_left_panel();
    void toggle_right_panel();
    void set_right_width(bool folded);

private:
    bool read_price_range(bool quiet, double *low, double *high);
    // The typed price range becomes the filter; false when it does not read.
    bool take_price_range();
    bool has_current_journal();
    void open_journal_window(const QString &title, bool needs_journal);

    ListWindow *list_ = nullptr;
    QListWidget *categories_ = nullptr;
    QComboBox *price_item_ = nullptr;
    QLineEdit *low_ = nullptr;
    QLineEdit *high_ = nullptr;
    QLineEdit *author_price_ = nullptr;
    QLineEdit *agent_price_ = nullptr;
    QLineEdit *platforms_ = nullptr;
    QLineEdit *note_ = nullptr;
    QTabBar *quote_tabs_ = nullptr;
    QTableView *quote_grid_ = nullptr;
    ListModel *quote_model_ = nullptr;
    QLabel *masked_ = nullptr;
    QGroupBox *left_ = nullptr;
    QGroupBox *right_ = nullptr;
    QWidget *right_body_ = nullptr;
    QPushButton *left_fold_ = nullptr;
    QPushButton *right_fold_ = nullptr;
    QString current_journal_; // the list's current row, handed to the journal doors
    bool price_active_ = false;
    double low_value_ = 0;
    double high_value_ = 0;
};

} // namespace manudesk
