#pragma once
// The list window every management list is built on, configured by data:
// tag, tabs with their conditions and joins, default columns, search fields,
// date types, messages, buttons and menu items. It holds the search panel,
// the paged grid, the pager and the display settings in ini/sys.ini.

#include "desk/doors.h"
#include "engine/list_query.h"
#include "engine/list_settings.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableView;
class QDateEdit;

namespace manudesk {

class ListModel;
class ListWindow;

using ListAction = std::function<void(ListWindow &)>;

struct ListButton {
    QString name; // objectName, e.g. "按钮_出刊登记"
    QString caption;
    ListAction action;
    QStringList tabs; // shown on these tabs only; empty: always
    QString group;    // page of a button area (e.g. "经费处理"); empty: the button row
};

struct ListMenuItem {
    QString text;
    ListAction action;
    QStringList tabs; // offered on these tabs only; empty: always
};

struct ListMessages {
    QString no_selection = QStringLiteral("没有数据被选择，不能执行此操作！");
    QString no_current = QStringLiteral("当前没有数据被选择，不能执行此操作！");
    QString keyword_empty = QStringLiteral("请输入要查询的关键词！");
    QString period_empty = QStringLiteral("请选择好起始日期、截止日期！");
    QString period_order; // empty: the order of the dates is not checked
    QString batch_notice =
        QStringLiteral("现在即将进入批量处理界面，为避免信息处理错误，请确保现在选中的多个项目均要作相同的处理！");
};

struct ListWindowConfig {
    QString tag;              // the window title; prefixes the settings sections
    QString tab_control_name; // e.g. "高级选择夹_出刊管理"
    QString grid_name = QStringLiteral("高级表格1");
    QString command_strip_name = QStringLiteral("高级选择夹_功能按钮区");
    // Buttons to a row of a button page: more rows cost the grid its rows.
    int buttons_per_row = 6;
    ListSource source;
    QList<ListTabConfig> tabs;    // at least one; a single untitled tab hides the strip
    QStringList default_columns;  // shown when no column set is stored
    QStringList search_fields;    // empty: the 25 search fields
    QString initial_search_field; // empty: the first
    QString keyword_group_title;  // caption of the first keyword group; empty: none
    QStringList sort_fields;      // empty: the search fields
    QString initial_sort_field;   // empty: the first
    bool initial_descending = false;
    bool fixed_sort = false; // no sort combos: initial sort always
    bool sort_change_requeries = false;
    QStringList date_types;  // empty: no period search
    QString own_rows_column; // empty: no own-rows rule
    bool tick_column = true;
    bool totals = true;
    bool multi_condition = true; // second and third conditions with their toggle
    bool keyword_required = true;
    QStringList first_condition_only_fields; // fields allowed in the first condition only
    bool column_settings = true;             // shown columns and widths per tab
    bool tab_height_setting = false;
    QString keyword_button_name = QStringLiteral("按钮_关键词查询");
    QString display_items_button_name = QStringLiteral("按钮_表单显示项配置"); // empty: none
    QString display_items_caption = QStringLiteral("表单显示项配置");
    QString width_menu_text = QStringLiteral("保存表单列宽配置");
    QStringList candidate_columns; // display-item candidates; empty: by tag
    QString detail_window;         // opened on double click; empty: none
    bool menu_needs_current_row = false;
    QStringList deciphered_columns;
    ListMessages messages;
    QList<ListButton> buttons;
    QList<ListMenuItem> menu_items;
    ListAction before_menu;                                       // adjusts the menu before it pops up
    std::function<QList<SqlPart>(ListWindow &)> extra_conditions; // the list's own filters
    std::function<void(ListWindow &, int row)> on_row_captured;
    ListAction after_page; // after every page step

    // The manuscript lists: author, title and status shown by default, a
    // staff member without 总览文稿 sees the rows he received, the current row
    // is the manuscript the list hands on and a double click opens the detail
    // view.
    static ListWindowConfig manuscript_list()
    {
        ListWindowConfig c;
        c.default_columns = {QStringLiteral("作者姓名"), QStringLiteral("文章标题"), QStringLiteral("处理情况")};
        c.own_rows_column = QStringLiteral("收稿人");
        c.detail_window = door::文稿信息明细;
        return c;
    }
};

class ListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ListWindow(ListWindowConfig config, QWidget *parent = nullptr);
    ~ListWindow() override;

    const ListWindowConfig &config() const { return config_; }
    ListModel *model() const { return model_; }
    QTableView *grid() const { return grid_; }
    QTabBar *tab_bar() const { return tabs_; }
    QMenu *menu() const { return menu_; }
    const ListSettings &settings() const { return settings_; }

    // Runs the first query; called once the list is set up (opening).
    void start();
    bool is_started() const { return started_; }
    // Replaces the tabs (lists whose tabs come from the database).
    void set_tabs(const QList<ListTabConfig> &tabs);

    int current_tab() const;
    QString current_tab_title() const;
    int current_row() const;
    int page() const { return page_; }
    int page_count() const { return pages_; }
    qint64 row_count() const { return count_; }
    int page_size() const { return page_size_; }
    SearchMode search_mode() const { return mode_; }
    int keyword_kind() const { return keyword_kind_; }
    const QStringList &visible_columns() const { return visible_; }
    const SqlPart &conditions() const { return where_; }
    QString caption_text() const;
    QString last_error() const { return last_error_; }

    // Query step: columns, conditions, count and totals, page 1, page step.
    void build_list_query();
    // After a change of data: count and totals again, the current page again.
    void refresh_list_page();
    // Page step: the current page with the current query.
    void load_page();
    void read_sort_settings();
    void apply_saved_column_widths();
    // Runs the list's own row hook (on_row_captured) for the current row.
    void capture_current_row();
    bool grid_has_current_article() const;
    // What the list hands its doors: the manuscript of the current data row
    // (empty without one) and the title its grid shows for it (empty when
    // the grid does not show the title).
    QString current_article() const;
    QString current_article_title() const;
    // The ticked manuscripts, else the current one.
    QStringList selected_articles() const;

    // The opening rule: nothing selected gives the no-selection message;
    // one number the single dialog, several the notice and the batch dialog;
    // afterwards the page again. False when nothing opened.
    bool open_single_or_batch(const std::function<void(const QString &)> &single,
                              const std::function<void(const QStringList &)> &batch);
    bool open_single_or_batch(const QString &single_window, const QString &batch_window);
    // Opens the display-column configuration for this list.
    void open_display_items();

    // Search commands, as their buttons run them.
    void search_keyword();
    void search_two();
    void search_three();
    void search_period();
    void search_period_and_keyword();
    void search_reset();
    void toggle_multi_condition();
    void first_page();
    void previous_page();
    void next_page();
    void last_page();
    void go_to_page(int page);
    void save_page_size();
    void save_column_widths();
    void save_tab_height();

    QPushButton *button(const QString &name) const;
    QAction *menu_action(const QString &text) const;

signals:
    void page_loaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build_ui();
    QWidget *build_search_panel();
    QWidget *build_pager();
    void update_tab_buttons();
    void show_menu(const QPoint &pos);
    void grid_double_clicked();
    bool read_period(QDate *start, QDate *end);
    QString field_text(QComboBox *combo) const;
    ListSource tab_source() const;
    void set_caption();
    void message(const QString &text);

    ListWindowConfig config_;
    ListSettings settings_;
    ListModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QMenu *menu_ = nullptr;
    QTabWidget *button_area_ = nullptr;
    QGroupBox *search_group_ = nullptr;
    QGroupBox *first_group_ = nullptr;
    QGroupBox *second_group_ = nullptr;
    QGroupBox *third_group_ = nullptr;
    QPushButton *multi_button_ = nullptr;
    QComboBox *field1_ = nullptr, *field2_ = nullptr, *field3_ = nullptr;
    QLineEdit *word1_ = nullptr, *word2_ = nullptr, *word3_ = nullptr;
    QComboBox *date_type_ = nullptr;
    QLineEdit *start_edit_ = nullptr, *end_edit_ = nullptr;
    QDateEdit *start_picker_ = nullptr, *end_picker_ = nullptr;
    QComboBox *sort_field_ = nullptr, *sort_dir_ = nullptr;
    QLabel *caption_ = nullptr;
    QLineEdit *page_size_edit_ = nullptr;
    QLineEdit *tab_height_edit_ = nullptr;
    QList<QPair<QPushButton *, QStringList>> tab_buttons_;
    QList<QPair<QAction *, QStringList>> tab_actions_;

    // Query state.
    SearchMode mode_ = SearchMode::None;
    int keyword_kind_ = 10;
    QStringList words_{QString(), QString(), QString()};
    QDate start_, end_;
    QStringList visible_;
    SqlPart where_;
    ListPager pager_;
    ListSource current_source_;
    QString order_column_;
    bool descending_ = false;
    int page_size_ = kDefaultPageSize;
    int page_ = 1;
    int pages_ = 0;
    qint64 count_ = 0;
    QString last_error_;
    bool started_ = false;
};

// What every list opener does: the connection guard before the window is
// made, then its first query. With the connection lost the window never
// shows: the user gets the reason (or the failed query's message) and the
// window is deleted. `make` builds the window, started or not. Returns the
// shown window (deleted on close), or nullptr.
ListWindow *open_list_window(const std::function<ListWindow *()> &make, QWidget *parent = nullptr);
inline const QString kListConnectionLost =
    QStringLiteral("数据库连接已断开，窗口无法打开。请使用“重新连接数据库”功能重新连接后再试。\n%1");

// The candidates of the display-column configuration by the caller's tag:
// journal columns for the journal browser, manuscript columns (with the
// mailing columns for 文稿总览 and 出刊管理) for the others; bracketed names.
QStringList default_candidate_columns(const QString &tag);

} // namespace manudesk
