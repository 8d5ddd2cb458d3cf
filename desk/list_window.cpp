/*
 * Runs a window that shows database records page by page, laid out and steered by a
 * ListWindowConfig. A search slot stores its keywords, period and mode, then calls
 * build_list_query, which turns them and the current tab into a source, visible columns and a
 * where clause. refresh_list_page counts the matching records, and load_page fills the model
 * shared by the grid, the tick buttons and the selection methods. The paging buttons go straight
 * to load_page and reuse the stored clause, so a query must have been built first. Tab changes run
 * no query until start() has been called.
 */
#include "desk/list_window.h"
#include "desk/form_widgets.h"

#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "desk/column_config_window.h"
#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/rights.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Pages from this size on take long enough to load that the wait cursor shows.
constexpr int kWaitCursorPageSize = 1000;

// The wait cursor for the scope, where `on`.
class WaitCursor {
public:
    explicit WaitCursor(bool on) : on_(on)
    {
        // Qt keeps override cursors on a stack, so this push needs exactly one restore. on_ is
        // fixed at construction, which keeps the pair matched on early returns too.
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and pop one set by somebody else.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on_;
};

// read_sort_settings compares the direction box with kAsc; any other text sorts descending.
const QString kAsc = QStringLiteral("正序");
const QString kDesc = QStringLiteral("倒序");

} // namespace

// The journal list gets its own columns alone. Other tags get the article columns, and two of them
// the mailing columns after those. Used only where the config names no candidates.
QStringList default_candidate_columns(const QString &tag)
{
    if (tag == QStringLiteral("期刊查看管理"))
        return journal_list_columns().split(QLatin1Char(','));
    QStringList out = article_list_columns().split(QLatin1Char(','));
    if (tag == QStringLiteral("文稿总览") || tag == QStringLiteral("出刊管理"))
        out += join_column_list(mailing_columns()).split(QLatin1Char(','));
    return out;
}

// The tag is read from config_ because the parameter has already been moved from; config_ must
// therefore be declared before settings_ in the class. The empty parts of the config are filled in
// first, then the hidden columns are taken out, so the defaults are filtered as well.
ListWindow::ListWindow(ListWindowConfig config, QWidget *parent)
    : QWidget(parent)
    , config_(std::move(config))
    , settings_(config_.tag)
{
    if (config_.search_fields.isEmpty())
        config_.search_fields = search_field_names();
    // Must follow the search field default above, or a config with neither list would end up with
    // no sort fields.
    if (config_.sort_fields.isEmpty())
        config_.sort_fields = config_.search_fields;
    // At least one tab, even an untitled one: tab_source and build_list_query index the list with
    // at(), and build_ui calls first() on it.
    if (config_.tabs.isEmpty())
        config_.tabs << ListTabConfig{};
    if (config_.candidate_columns.isEmpty())
        config_.candidate_columns = default_candidate_columns(config_.tag);

    // Hidden columns leave every combo of the user by exact name.
    const QStringList hidden = masked_columns();
    auto drop_hidden = [&hidden](QStringList &list) {
        // remove_if only moves the kept names to the front; erase then cuts off the tail left
        // behind.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const QString &n) { return hidden.contains(n); }),
                   list.end());
    };
    drop_hidden(config_.search_fields);
    drop_hidden(config_.sort_fields);
    drop_hidden(config_.date_types);

    setWindowTitle(config_.tag);
    setProperty("tag", config_.tag);
    // Closing only hides the window until open_list_window turns this on. refresh_list_page may
    // close it during start(), while the opener still holds the pointer.
    setAttribute(Qt::WA_DeleteOnClose, false);

    model_ = new ListModel(this);
    model_->set_tick_column(config_.tick_column);
    // An empty list of money columns is how the model is told to show no totals row.
    model_->set_money_columns(config_.totals ? money_total_columns() : QStringList());
    model_->set_deciphered_columns(config_.deciphered_columns);
    // Comes after the model is set up, since the grid and the tick buttons are connected to model_
    // while the widgets are built.
    build_ui();
}

ListWindow::~ListWindow() = default;

// Creates the widgets in an order that differs from their place on screen: the data area with
// tabs_ comes before build_search_panel, because that panel may set a style sheet on tabs_. The
// final layout then puts buttons, search and data from top to bottom.
void ListWindow::build_ui()
{
    // Buttons of the list: one row, or a button area with pages.
    auto *buttons_box = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *buttons_layout = new QHBoxLayout(buttons_box);
    // Pages of many buttons wrap onto rows, so the window stays narrow.
    const int per_row = qMax(1, config_.buttons_per_row);
    // Button group name to the grid of its page, so buttons of one group share a page even when
    // the config lists them apart.
    QHash<QString, QGridLayout *> pages;
    for (const ListButton &b : config_.buttons) {
        QPushButton *button = make_button(b.name, b.caption, this);
        const ListAction action = b.action;
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action)
                action(*this);
        });
        // Only buttons that name tabs are recorded; the others are left alone by
        // update_tab_buttons and stay visible on all tabs.
        if (!b.tabs.isEmpty())
            tab_buttons_ << qMakePair(button, b.tabs);
        if (b.group.isEmpty()) {
            buttons_layout->addWidget(button);
            continue;
        }
        // Created with the first grouped button, so a list without groups gets no button area.
        if (!button_area_) {
            button_area_ = named(new QTabWidget(buttons_box), config_.command_strip_name);
            // Its rows of buttons and no more: the height is the grid's.
            button_area_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
            buttons_layout->addWidget(button_area_, 1);
        }
        if (!pages.contains(b.group)) {
            auto *page = new QWidget(button_area_);
            auto *grid = new QGridLayout(page);
            grid->setContentsMargins(6, 4, 6, 4);
            grid->setVerticalSpacing(2);
            pages.insert(b.group, grid);
            button_area_->addTab(page, b.group);
        }
        QGridLayout *page = pages.value(b.group);
        // The count before adding is the index of the new button. With 5 per row, the eighth
        // button has n = 7 and lands in row 1, column 2. per_row is at least 1, so the division is
        // defined.
        const int n = page->count();
        page->addWidget(button, n / per_row, n % per_row);
    }
    if (!config_.display_items_button_name.isEmpty()) {
        QPushButton *b = make_button(config_.display_items_button_name, config_.display_items_caption, this);
        connect(b, &QPushButton::clicked, this, &ListWindow::open_display_items);
        buttons_layout->addWidget(b);
    }
    // Buttons fill columns 0 to per_row - 1; the empty column after them takes the spare width and
    // keeps the buttons together on the left.
    for (QGridLayout *page : std::as_const(pages))
        page->setColumnStretch(per_row, 1);
    buttons_layout->addStretch();

    // Data area: status tabs, grid, pager.
    auto *data_box = named(new QGroupBox(this), QStringLiteral("分组框3"));
    tabs_ = named(new QTabBar(data_box),
                  config_.tab_control_name.isEmpty() ? QStringLiteral("选项卡") : config_.tab_control_name);
    tabs_->setExpanding(false);
    for (const ListTabConfig &t : config_.tabs)
        tabs_->addTab(t.title);
    // A single untitled tab is only a placeholder, so the bar is hidden for it.
    tabs_->setVisible(config_.tabs.size() > 1 || !config_.tabs.first().title.isEmpty());
    // Connected after the tabs are added, so filling the bar does not call it. Before start() a
    // change only updates the buttons; afterwards it also queries again from page 1.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) {
        update_tab_buttons();
        if (started_)
            build_list_query();
    });

    grid_ = named(new QTableView(data_box), config_.grid_name);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops cell editors from opening. A click on a checkable cell still reaches the model through
    // the delegate, which does not depend on these triggers.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->setAlternatingRowColors(true);
    grid_->setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: #f4f4f4; "
                                        "gridline-color: silver; }"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // setModel gives the view a new selection model, so this connection has to come after it. An
    // invalid index stores row -1, which load_page raises to 0.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        app_state().remembered_grid_row = current.row();
        capture_current_row();
    });
    connect(grid_, &QTableView::doubleClicked, this, &ListWindow::grid_double_clicked);
    connect(grid_, &QWidget::customContextMenuRequested, this, &ListWindow::show_menu);

    menu_ = named(new QMenu(this), QStringLiteral("右键菜单"));
    for (const ListMenuItem &m : config_.menu_items) {
        QAction *a = menu_->addAction(m.text);
        const ListAction action = m.action;
        connect(a, &QAction::triggered, this, [this, action] {
            if (action)
                action(*this);
        });
        // As with the buttons: an entry that names no tabs is not recorded and show_menu leaves
        // its visibility alone.
        if (!m.tabs.isEmpty())
            tab_actions_ << qMakePair(a, m.tabs);
    }
    if (config_.column_settings) {
        QAction *a = menu_->addAction(config_.width_menu_text);
        connect(a, &QAction::triggered, this, &ListWindow::save_column_widths);
    }

    auto *data_layout = new QVBoxLayout(data_box);
    data_layout->addWidget(tabs_);
    data_layout->addWidget(grid_, 1);
    data_layout->addWidget(build_pager(), 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buttons_box);
    layout->addWidget(build_search_panel());
    layout->addWidget(data_box, 1);
    // The stretch counts as one layout item, so a count of 1 means that no button or button area
    // was added.
    if (buttons_layout->count() <= 1)
        buttons_box->hide();

    // Sets the visibility for the first tab, which was added before the tab signal was connected.
    update_tab_buttons();
    // As tall as the screen allows: a page of rows and the totals row show
    // without scrolling.
    fit_to_screen(this, QSize(1240, QWIDGETSIZE_MAX));
}

namespace {
// A keyword box shows a dozen characters however crowded its row.
int keyword_box_width(const QWidget *box)
{
    return box->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 12;
}
} // namespace

// Lays the panel out on a two-column grid: first condition and period in row 0, the optional
// second and third conditions in row 1, the tools across row 3. The keyword button slots validate
// and store the input; the query itself is put together in build_list_query.
QWidget *ListWindow::build_search_panel()
{
    search_group_ = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *grid = new QGridLayout(search_group_);
    // Tight: every pixel the panel takes is a row of the page less.
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(2);

    auto fill = [this](QComboBox *combo, const QStringList &items, const QString &initial) {
        combo->addItems(items);
        // indexOf gives -1 for a name that is not in the list, for example an empty one or a
        // column hidden from the user; qMax then picks the first item.
        combo->setCurrentIndex(qMax(0, items.indexOf(initial)));
        Q_UNUSED(this);
    };

    // First condition.
    first_group_ = new QGroupBox(config_.keyword_group_title, search_group_);
    auto *g1 = new QHBoxLayout(first_group_);
    g1->setContentsMargins(6, 2, 6, 2);
    field1_ = named(new QComboBox(first_group_), QStringLiteral("组合框_查询字段"));
    fill(field1_, config_.search_fields, config_.initial_search_field);
    word1_ = make_edit(QStringLiteral("编辑框_关键词"), first_group_);
    word1_->setMinimumWidth(keyword_box_width(word1_));
    QPushButton *keyword = make_button(config_.keyword_button_name, QStringLiteral("关键词查询"), first_group_);
    connect(keyword, &QPushButton::clicked, this, &ListWindow::search_keyword);
    connect(word1_, &QLineEdit::returnPressed, this, &ListWindow::search_keyword);
    g1->addWidget(field1_);
    g1->addWidget(word1_, 1);
    g1->addWidget(keyword);
    grid->addWidget(first_group_, 0, 0);

    // The second and third combos and keyword boxes exist only with this option. Code that reads
    // the combos goes through field_text, which accepts a null one.
    if (config_.multi_condition) {
        second_group_ = named(new QGroupBox(QStringLiteral("第二条件"), search_group_), QStringLiteral("分组框4"));
        auto *g2 = new QHBoxLayout(second_group_);
        g2->setContentsMargins(6, 2, 6, 2);
        field2_ = named(new QComboBox(second_group_), QStringLiteral("组合框_查询字段2"));
        fill(field2_, config_.search_fields, QString());
        word2_ = make_edit(QStringLiteral("编辑框_关键词2"), second_group_);
        word2_->setMinimumWidth(keyword_box_width(word2_));
        QPushButton *two = make_button(QStringLiteral("按钮_双组合查询"), QStringLiteral("双组合查询"), second_group_);
        connect(two, &QPushButton::clicked, this, &ListWindow::search_two);
        g2->addWidget(field2_);
        g2->addWidget(word2_, 1);
        g2->addWidget(two);

        third_group_ = named(new QGroupBox(QStringLiteral("第三条件"), search_group_), QStringLiteral("分组框5"));
        auto *g3 = new QHBoxLayout(third_group_);
        g3->setContentsMargins(6, 2, 6, 2);
        field3_ = named(new QComboBox(third_group_), QStringLiteral("组合框_查询字段3"));
        fill(field3_, config_.search_fields, QString());
        word3_ = make_edit(QStringLiteral("编辑框_关键词3"), third_group_);
        word3_->setMinimumWidth(keyword_box_width(word3_));
        QPushButton *three = make_button(QStringLiteral("按钮_三组合查询"), QStringLiteral("三组合查询"), third_group_);
        connect(three, &QPushButton::clicked, this, &ListWindow::search_three);
        g3->addWidget(field3_);
        g3->addWidget(word3_, 1);
        g3->addWidget(three);
        // Side by side under the first condition and the period: opened, the
        // panel grows by one row only, so a page and its 合计 row still fit.
        grid->addWidget(second_group_, 1, 0);
        grid->addWidget(third_group_, 1, 1);
        second_group_->hide();
        third_group_->hide();

        multi_button_ =
            make_button(QStringLiteral("按钮_多条件组合查询"), QStringLiteral("多条件组合查询"), search_group_);
        connect(multi_button_, &QPushButton::clicked, this, &ListWindow::toggle_multi_condition);
    }

    // Period.
    auto *period = new QWidget(search_group_);
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    date_type_ = named(new QComboBox(period), QStringLiteral("组合框_日期类型"));
    date_type_->addItems(config_.date_types);
    const PeriodBoxes boxes = make_period_boxes(period);
    start_edit_ = boxes.start;
    end_edit_ = boxes.end;
    start_picker_ = boxes.start_picker;
    end_picker_ = boxes.end_picker;
    QPushButton *by_period = make_button(QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), period);
    QPushButton *both =
        make_button(QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"), period);
    connect(by_period, &QPushButton::clicked, this, &ListWindow::search_period);
    connect(both, &QPushButton::clicked, this, &ListWindow::search_period_and_keyword);
    pl->addWidget(date_type_);
    pl->addWidget(start_edit_);
    pl->addWidget(start_picker_);
    pl->addWidget(new QLabel(QStringLiteral("至"), period));
    pl->addWidget(end_edit_);
    pl->addWidget(end_picker_);
    pl->addWidget(by_period);
    pl->addWidget(both);
    // Without date types the period is hidden but still built, because build_list_query reads
    // date_type_ whatever the mode.
    period->setVisible(!config_.date_types.isEmpty());
    grid->addWidget(period, 0, 1);

    // Sort, refresh, ticks.
    auto *tools = new QWidget(search_group_);
    auto *tl = new QHBoxLayout(tools);
    tl->setContentsMargins(0, 0, 0, 0);
    sort_field_ = named(new QComboBox(tools), QStringLiteral("组合框_排序字段"));
    fill(sort_field_, config_.sort_fields, config_.initial_sort_field);
    sort_dir_ = named(new QComboBox(tools), QStringLiteral("组合框_排序方式"));
    sort_dir_->addItems({kAsc, kDesc});
    sort_dir_->setCurrentIndex(config_.initial_descending ? 1 : 0);
    // activated fires on a choice by the user and not when code sets the index, so filling the
    // boxes above starts no query. A choice goes back to page 1.
    if (config_.sort_change_requeries) {
        connect(sort_field_, &QComboBox::activated, this, [this] { build_list_query(); });
        connect(sort_dir_, &QComboBox::activated, this, [this] { build_list_query(); });
    }
    // With a fixed sort the boxes are hidden and read_sort_settings takes the order from the
    // config instead.
    sort_field_->setVisible(!config_.fixed_sort);
    sort_dir_->setVisible(!config_.fixed_sort);
    QPushButton *refresh = make_button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), tools);
    connect(refresh, &QPushButton::clicked, this, &ListWindow::search_reset);
    tl->addWidget(sort_field_);
    tl->addWidget(sort_dir_);
    tl->addWidget(refresh);
    if (config_.tick_column) {
        QPushButton *tick = make_button(QStringLiteral("按钮_执行全选"), QStringLiteral("执行全选"), tools);
        QPushButton *untick = make_button(QStringLiteral("按钮_清除全选"), QStringLiteral("清除全选"), tools);
        // Wired straight to the model, so ticking covers the rows it holds, which is the page
        // loaded and not the whole result.
        connect(tick, &QPushButton::clicked, model_, &ListModel::tick_all);
        connect(untick, &QPushButton::clicked, model_, &ListModel::untick_all);
        tl->addWidget(tick);
        tl->addWidget(untick);
    }
    if (multi_button_)
        tl->addWidget(multi_button_);
    if (config_.tab_height_setting) {
        tl->addWidget(new QLabel(QStringLiteral("表单顶部选项卡高度"), tools));
        tab_height_edit_ =
            named(new QLineEdit(settings_.tab_height_text(), tools), QStringLiteral("编辑框_表单顶部选项卡高度"));
        tab_height_edit_->setValidator(new QIntValidator(10, 200, tab_height_edit_));
        tab_height_edit_->setMaximumWidth(50);
        set_min_chars(tab_height_edit_, 5);
        QPushButton *save_height =
            make_button(QStringLiteral("按钮_保存期刊级别选项卡高度配置"), QStringLiteral("保存配置"), tools);
        connect(save_height, &QPushButton::clicked, this, &ListWindow::save_tab_height);
        tl->addWidget(tab_height_edit_);
        tl->addWidget(save_height);
        // The sheet gets the stored height less 4, so a setting of 30 gives 26px. save_tab_height
        // uses the same formula; change both together or the tabs will jump after saving.
        tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; }").arg(settings_.tab_height() - 4));
    }
    tl->addStretch();
    // Below both search rows, so the panel stays as narrow as its widest row.
    grid->addWidget(tools, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return search_group_;
}

// The four page buttons move within the current result. The size box is read by build_list_query,
// so a new number takes effect with the next query; the save button only stores it.
QWidget *ListWindow::build_pager()
{
    auto *frame = named(new QWidget(this), QStringLiteral("外形框1"));
    auto *l = new QHBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    caption_ = named(new QLabel(frame), QStringLiteral("透明标签_数据页面提示"));
    QPushButton *first = make_button(QStringLiteral("第一页按钮"), QStringLiteral("第一页"), frame);
    QPushButton *prev = make_button(QStringLiteral("上一页按钮"), QStringLiteral("上一页"), frame);
    QPushButton *next = make_button(QStringLiteral("下一页按钮"), QStringLiteral("下一页"), frame);
    QPushButton *last = make_button(QStringLiteral("最后一页按钮"), QStringLiteral("最后一页"), frame);
    page_size_edit_ = named(new QLineEdit(settings_.page_size_text(), frame), QStringLiteral("编辑框_每页记录数"));
    // A validator still lets an unfinished entry such as an empty box stand, so build_list_query
    // and save_page_size check the text again.
    page_size_edit_->setValidator(new QIntValidator(1, 100000, page_size_edit_));
    page_size_edit_->setMaximumWidth(50);
    set_min_chars(page_size_edit_, 5);
    QPushButton *save = make_button(QStringLiteral("按钮_保存每页记录数设置"), QStringLiteral("保存设置"), frame);
    connect(first, &QPushButton::clicked, this, &ListWindow::first_page);
    connect(prev, &QPushButton::clicked, this, &ListWindow::previous_page);
    connect(next, &QPushButton::clicked, this, &ListWindow::next_page);
    connect(last, &QPushButton::clicked, this, &ListWindow::last_page);
    connect(save, &QPushButton::clicked, this, &ListWindow::save_page_size);
    l->addWidget(caption_);
    for (QPushButton *b : {first, prev, next, last})
        l->addWidget(b);
    l->addWidget(new QLabel(QStringLiteral("每页显示记录数"), frame));
    l->addWidget(page_size_edit_);
    l->addWidget(save);
    return frame;
}

// Runs the first query. setCurrentIndex emits nothing when tab 0 is already current, so the query
// is called here and not left to the tab handler.
void ListWindow::start()
{
    started_ = true;
    tabs_->setCurrentIndex(0);
    build_list_query();
}

// Returns null when the database cannot be opened, when `make` yields nothing or when the
// connection is lost during the first query. A window that is returned has been shown and deletes
// itself on close, so the caller must not keep the pointer beyond that.
ListWindow *open_list_window(const std::function<ListWindow *()> &make, QWidget *parent)
{
    QString why;
    if (!SharedDatabase::ensure_open(&why)) {
        Dialogs::warning(parent, kListConnectionLost.arg(why));
        return nullptr;
    }
    ListWindow *w = make();
    if (!w)
        return nullptr;
    // `make` may hand over a window it has started itself; a second start would put it back on tab
    // 0 and query again.
    if (!w->is_started())
        w->start();
    // The first query found the connection gone: its message was the answer.
    if (!SharedDatabase::is_open()) {
        // The window has not been shown and does not delete itself yet, so it is freed here.
        delete w;
        return nullptr;
    }
    // Set only now: up to this point the function owns the window and may have to delete it
    // itself.
    w->setAttribute(Qt::WA_DeleteOnClose);
    show_window(w);
    return w;
}

// Swaps the tabs without querying: started_ is off while the bar is rebuilt, since removing and
// adding tabs emits currentChanged. The caller has to run the query for the new tabs. An empty
// list becomes one untitled tab, which keeps the rule that config_.tabs has an entry.
void ListWindow::set_tabs(const QList<ListTabConfig> &tabs)
{
    const bool was = started_;
    started_ = false;
    config_.tabs = tabs.isEmpty() ? QList<ListTabConfig>{ListTabConfig{}} : tabs;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    for (const ListTabConfig &t : config_.tabs)
        tabs_->addTab(t.title);
    tabs_->setVisible(config_.tabs.size() > 1 || !config_.tabs.first().title.isEmpty());
    started_ = was;
}

int ListWindow::current_tab() const
{
    // The bar reports -1 while it has no tabs, as in the middle of set_tabs; that counts as tab 0.
    return qMax(0, tabs_->currentIndex());
}

QString ListWindow::current_tab_title() const
{
    // value() gives an untitled tab for an index past the end. set_tabs needs this: it replaces
    // the list first, so while the old tabs are being removed the index can lie beyond the new
    // one.
    return config_.tabs.value(current_tab()).title;
}

// Gives -1 when the grid has no current cell. The row may also be the totals row, so callers that
// need a record check has_current_article.
int ListWindow::current_row() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

QString ListWindow::caption_text() const
{
    return caption_->text();
}

void ListWindow::message(const QString &text)
{
    Dialogs::information(this, text);
}

void ListWindow::update_tab_buttons()
{
    const QString tab = current_tab_title();
    // Matching is by title, so the names listed with a button must equal the tab titles exactly.
    for (auto &p : tab_buttons_)
        p.first->setVisible(p.second.contains(tab));
}

// Works on a copy of the shared source, so the joins, tie breakers and columns of one tab do not
// pile up in config_ when the user switches tabs.
ListSource ListWindow::tab_source() const
{
    ListSource s = config_.source;
    const ListTabConfig &t = config_.tabs.at(current_tab());
    if (!t.joins.isEmpty())
        s.joins = s.joins.isEmpty() ? t.joins : s.joins + QLatin1Char(' ') + t.joins;
    s.tie_breakers += t.tie_breakers;
    s.columns += t.extra_columns;
    return s;
}

QString ListWindow::field_text(QComboBox *combo) const
{
    return combo ? combo->currentText() : QString();
}

// Called before the count and before a page load, so both use the order that the boxes show at
// that moment.
void ListWindow::read_sort_settings()
{
    order_column_ = config_.fixed_sort ? config_.initial_sort_field : sort_field_->currentText();
    descending_ = config_.fixed_sort ? config_.initial_descending : sort_dir_->currentText() != kAsc;
}

// Gathers tab, user rights, search state and extra conditions into current_source_, visible_ and
// where_, which the later page loads reuse. Keywords and period come from the values stored by the
// search slots, while the field and date type combos are read afresh, so a tab or sort change
// repeats the last search with the fields now chosen.
void ListWindow::build_list_query()
{
    const AppState &state = app_state();
    const QStringList hidden = masked_columns(state);
    current_source_ = tab_source();
    const ListTabConfig &tab = config_.tabs.at(current_tab());

    const QString stored = config_.column_settings ? settings_.columns(tab.title) : QString();
    // Without column settings the stored text is empty, leaving the default columns and the hidden
    // list to decide.
    visible_ = resolve_visible_columns(current_source_, stored, config_.default_columns, hidden);

    ListFilter f;
    f.status = tab.condition;
    f.own_rows_column = config_.own_rows_column;
    f.own_rows_value = own_rows_value_for(state);
    f.mode = mode_;
    f.keywords << KeywordTerm{field_text(field1_), words_.at(0)};
    // keyword_kind_ is 10, 11 or 12 for one, two or three conditions. With 11 the filter carries
    // terms one and two; a third word left from an earlier search is not added.
    if (keyword_kind_ >= 11)
        f.keywords << KeywordTerm{field_text(field2_), words_.at(1)};
    if (keyword_kind_ >= 12)
        f.keywords << KeywordTerm{field_text(field3_), words_.at(2)};
    f.date_column = date_type_->currentText();
    f.start = start_;
    f.end = end_;
    if (config_.extra_conditions)
        f.extra = config_.extra_conditions(*this);

    const ConditionResult c = build_conditions(current_source_, f, dialect_of(SharedDatabase::db()), hidden);
    if (!c.ok) {
        // A field this tab cannot filter on (a joined column on an unjoined tab): no rows.
        where_ = {QStringLiteral("1 = 0"), {}};
    } else {
        where_ = c.where;
    }
    // Taken from the box and not from the settings, so a size that was typed but not saved applies
    // to this query.
    page_size_ = normalise_page_size(page_size_edit_->text());
    // The box shows the size the pages use, not a text they ignore.
    if (QString::number(page_size_) != page_size_edit_->text().trimmed())
        page_size_edit_->setText(QString::number(page_size_));
    // A new filter may have fewer pages than the old one, so the old position means nothing.
    page_ = 1;
    refresh_list_page();
}

// Counts again under the stored where clause and reloads, keeping the current page where it still
// exists. open_single_or_batch uses it after a dialog, so the user stays at the same place in the
// list.
void ListWindow::refresh_list_page()
{
    // Without a connection there is nothing to show: the window closes and no query follows.
    // open_list_window then finds the database closed and drops the window.
    if (!SharedDatabase::ensure_open(&last_error_)) {
        close();
        return;
    }
    // One pass for the count (keeping a filtered list's rows); the totals
    // row sums the page shown.
    read_sort_settings();
    const ListCount n =
        pager_.count(SharedDatabase::db(), current_source_, where_, order_column_, descending_, page_size_);
    if (!n.ok) {
        last_error_ = n.message;
        Dialogs::warning(this, n.message);
    }
    count_ = n.count;
    pages_ = n.pages;
    // If the user was on page 5 and deletions leave 4 pages, page 4 is shown. With no pages at all
    // it is page 1.
    if (page_ > pages_)
        page_ = qMax(1, pages_);
    load_page();
}

// Fills the grid with page_ of the result described by current_source_, visible_ and where_, then
// restores widths, caption and current row. Callers set page_ first.
void ListWindow::load_page()
{
    read_sort_settings();
    // Lasts until the function returns, so it also covers the after_page callback and the slots
    // connected directly to page_loaded.
    const WaitCursor wait(page_size_ >= kWaitCursorPageSize);
    // The count of the query step lets a page near the end be read from the end.
    ListCount recount;
    Outcome loaded = pager_.load_page(SharedDatabase::db(), current_source_, visible_, where_, order_column_,
                                      descending_, page_size_, page_, model_, count_, &recount);
    if (recount.ok) {
        // The rows changed since the query step: the count and pages follow.
        count_ = recount.count;
        pages_ = recount.pages;
        // The page asked for may be gone after the recount: on page 8 with 7 pages left, page 7 is
        // loaded instead, and the result of that second load is the one checked below.
        if (page_ > qMax(1, pages_)) {
            page_ = qMax(1, pages_);
            loaded = pager_.load_page(SharedDatabase::db(), current_source_, visible_, where_, order_column_,
                                      descending_, page_size_, page_, model_, count_);
        }
    }
    if (!loaded)
        last_error_ = loaded.message;
    // Needs the rows in place, since the sums are taken from the page just loaded.
    model_->compute_totals_from_rows();
    // Standard widths first, stored ones over them: columns beyond the stored list keep the
    // standard width. showEvent relies on the same order.
    apply_standard_column_widths(grid_);
    apply_saved_column_widths();
    set_caption();
    // One remembered row for all lists, clamped to this grid.
    const int rows = model_->rowCount();
    if (rows > 0) {
        // With 10 rows, a remembered row 12 becomes row 9 and a remembered -1 becomes row 0.
        const int r = app_state().remembered_grid_row < rows ? qMax(0, app_state().remembered_grid_row) : rows - 1;
        // Column 1 keeps the current cell off the tick column; a grid with a single column falls
        // back to column 0. A change of current row here runs the row callback before after_page.
        grid_->setCurrentIndex(model_->index(r, qMin(1, model_->columnCount() - 1)));
    }
    if (config_.after_page)
        config_.after_page(*this);
    emit page_loaded();
}

void ListWindow::set_caption()
{
    caption_->setText(page_caption(count_, pages_, page_));
}

void ListWindow::apply_saved_column_widths()
{
    if (config_.column_settings)
        apply_column_widths(grid_, settings_.widths(current_tab_title()));
}

// Runs when the current cell changes and on a double click. The row can be -1 or the totals row,
// so the callback has to check it.
void ListWindow::capture_current_row()
{
    if (config_.on_row_captured)
        config_.on_row_captured(*this, current_row());
}

// Empty unless the current row is a data row with a key, so the totals row gives no article.
QString ListWindow::current_article() const
{
    const int row = current_row();
    return model_->has_current_article(row) ? model_->key_at(row) : QString();
}

QString ListWindow::current_article_title() const
{
    const int row = current_row();
    const int column = model_->column_of(QStringLiteral("文章标题"));
    // A masked title holds nothing to hand over.
    if (current_article().isEmpty() || column < 0 || model_->is_masked(row, column))
        return {};
    return model_->text(row, column);
}

bool ListWindow::grid_has_current_article() const
{
    return model_->has_current_article(current_row());
}

// Ticks win over the current row; the current row counts only when nothing is ticked.
QStringList ListWindow::selected_articles() const
{
    return ticked_or_current_articles(*model_, current_row());
}

// One article goes to `single`, two or more to `batch` after a notice; with none the user is told
// and false is returned. The list is refreshed as soon as the callback returns, so it should block
// until its dialog is done, or later changes will not show.
bool ListWindow::open_single_or_batch(const std::function<void(const QString &)> &single,
                                      const std::function<void(const QStringList &)> &batch)
{
    // Only this list's ticks or current row count.
    const QStringList selected = selected_articles();
    if (selected.isEmpty()) {
        message(config_.messages.no_selection);
        return false;
    }
    if (selected.size() < 2) {
        if (single)
            single(selected.first());
    } else {
        message(config_.messages.batch_notice);
        if (batch)
            batch(selected);
    }
    // The dialog may have changed rows: count, totals and page again.
    refresh_list_page();
    return true;
}

// Same choice, with the windows given by name: the single one receives one number, the batch one
// the whole list.
bool ListWindow::open_single_or_batch(const QString &single_window, const QString &batch_window)
{
    return open_single_or_batch(
        [this, single_window](const QString &number) { WindowOpeners::open(single_window, this, ArticleArgs{number}); },
        [this, batch_window](const QStringList &numbers) {
            WindowOpeners::open(batch_window, this, ArticlesArgs{numbers});
        });
}

// Runs the column dialog modally for all tabs of this list. The grid is not reloaded here: visible
// columns are worked out in build_list_query, so a new choice shows with the next query.
void ListWindow::open_display_items()
{
    ColumnConfigTarget t;
    t.tag = config_.tag;
    for (const ListTabConfig &tab : config_.tabs)
        t.tab_titles << tab.title;
    t.candidates = config_.candidate_columns;
    t.settings_path = settings_.path();
    ColumnConfigWindow w(t, this);
    w.exec();
}

// Writes both dates only when it returns true; on refusal the caller's values and the stored
// search stay as they were.
bool ListWindow::read_period(QDate *start, QDate *end)
{
    // Both ends are the user's choice: an empty box is asked for, never
    // taken as today (the picker's own start).
    if (start_edit_->text().trimmed().isEmpty() || end_edit_->text().trimmed().isEmpty()) {
        message(config_.messages.period_empty);
        return false;
    }
    if (!typed_boxes_readable(this, {{start_edit_, QStringLiteral("起始日期"), TypedKind::Date},
                                     {end_edit_, QStringLiteral("终止日期"), TypedKind::Date}}))
        return false;
    const QDateTime s = read_typed_date(start_edit_->text()).value;
    const QDateTime e = read_typed_date(end_edit_->text()).value;
    if (start_edit_->text().trimmed().isEmpty() || end_edit_->text().trimmed().isEmpty() || !s.isValid()
        || !e.isValid()) {
        message(config_.messages.period_empty);
        return false;
    }
    // The order is checked only where the config has a message for it. Equal dates pass, giving a
    // period of one day.
    if (!config_.messages.period_order.isEmpty() && s.date() > e.date()) {
        message(config_.messages.period_order);
        return false;
    }
    *start = s.date();
    *end = e.date();
    return true;
}

// Searches by the first condition alone. The word is stored, so text typed later has no effect on
// tab changes or sorting until the next search.
void ListWindow::search_keyword()
{
    if (config_.keyword_required && word1_->text().isEmpty()) {
        message(config_.messages.keyword_empty);
        return;
    }
    words_[0] = word1_->text();
    mode_ = SearchMode::Keyword;
    keyword_kind_ = 10;
    build_list_query();
}

// Searches by two conditions on different fields. Both words are required here whatever
// keyword_required says. Nothing is stored until all checks pass, so a refused search leaves the
// previous one in force.
void ListWindow::search_two()
{
    const QString f1 = field_text(field1_), f2 = field_text(field2_);
    if (f1 == f2) {
        message(QStringLiteral("第一条件和条二条件查询字段不能相同！"));
        return;
    }
    // These fields are accepted in the first condition only, so just the second field is tested.
    if (config_.first_condition_only_fields.contains(f2)) {
        message(
            QStringLiteral("[") + f2
            + QStringLiteral("]字段为加密字段，只能在第一条件中出现，不能出现在第二条件中，请重新选择查询条件字段！"));
        return;
    }
    if (word1_->text().isEmpty() || word2_->text().isEmpty()) {
        message(QStringLiteral("第一条件和第二条件关键词都必须填写！"));
        return;
    }
    words_[0] = word1_->text();
    words_[1] = word2_->text();
    mode_ = SearchMode::Keyword;
    keyword_kind_ = 11;
    build_list_query();
}

// Like search_two with a third condition: the fields are compared pair by pair so that the message
// can name the two that clash.
void ListWindow::search_three()
{
    const QString f1 = field_text(field1_), f2 = field_text(field2_), f3 = field_text(field3_);
    if (f1 == f2) {
        message(QStringLiteral("第一条件和第二条件查询字段不能相同！"));
        return;
    }
    if (f2 == f3) {
        message(QStringLiteral("第二条件和第三条件查询字段不能相同！"));
        return;
    }
    if (f1 == f3) {
        message(QStringLiteral("第一条件和第三条件查询字段不能相同！"));
        return;
    }
    for (const QString &f : {f2, f3}) {
        if (config_.first_condition_only_fields.contains(f)) {
            message(QStringLiteral("[") + f
                    + QStringLiteral(
                        "]字段为加密字段，只能在第一条件中出现，不能出现在第二和第三条件中，请重新选择查询条件字段！"));
            return;
        }
    }
    if (word1_->text().isEmpty() || word2_->text().isEmpty() || word3_->text().isEmpty()) {
        message(QStringLiteral("第一条件\\第二条件\\第三条件 关键词 都必须填写！"));
        return;
    }
    words_ = {word1_->text(), word2_->text(), word3_->text()};
    mode_ = SearchMode::Keyword;
    keyword_kind_ = 12;
    build_list_query();
}

// Leaves the stored words and keyword_kind_ alone; the mode tells build_conditions that this is a
// search by period.
void ListWindow::search_period()
{
    QDate s, e;
    if (!read_period(&s, &e))
        return;
    start_ = s;
    end_ = e;
    mode_ = SearchMode::Period;
    build_list_query();
}

void ListWindow::search_period_and_keyword()
{
    if (config_.keyword_required && word1_->text().isEmpty()) {
        message(config_.messages.keyword_empty);
        return;
    }
    QDate s, e;
    if (!read_period(&s, &e))
        return;
    start_ = s;
    end_ = e;
    words_[0] = word1_->text();
    mode_ = SearchMode::KeywordAndPeriod;
    // Back to one condition: only the first word is combined with the period, even after a search
    // with two or three.
    keyword_kind_ = 10;
    build_list_query();
}

// Drops the search by mode alone and returns to page 1. The texts in the boxes and the current tab
// stay.
void ListWindow::search_reset()
{
    mode_ = SearchMode::None;
    build_list_query();
}

// Opens or closes the second and third conditions without querying. The caption of the button is
// the state, so the text compared here must equal the one given in build_search_panel.
void ListWindow::toggle_multi_condition()
{
    if (!multi_button_)
        return;
    const bool open = multi_button_->text() == QStringLiteral("多条件组合查询");
    multi_button_->setText(open ? QStringLiteral("关闭组合查询") : QStringLiteral("多条件组合查询"));
    first_group_->setTitle(open ? QStringLiteral("第一条件") : QString());
    const QString field = open ? QStringLiteral("发表刊物") : QStringLiteral("作者姓名");
    // The field may be missing from this list or hidden from the user; the choice then stays as it
    // was.
    if (field1_->findText(field) >= 0)
        field1_->setCurrentText(field);
    second_group_->setVisible(open);
    third_group_->setVisible(open);
    // The hidden conditions must not go on filtering: with 10, the next query built takes the
    // first term only.
    if (!open)
        keyword_kind_ = 10;
}

void ListWindow::first_page()
{
    page_ = 1;
    load_page();
}

void ListWindow::previous_page()
{
    // Keeps page_ from falling below 1; the grid is not reloaded.
    if (page_ < 2) {
        message(QStringLiteral("已是第一页！"));
        return;
    }
    --page_;
    load_page();
}

void ListWindow::next_page()
{
    // With no pages the test fails as well, so an empty list gives the last-page message.
    if (page_ < pages_) {
        ++page_;
        load_page();
    } else {
        message(QStringLiteral("已是最后一页！"));
    }
}

void ListWindow::last_page()
{
    page_ = pages_;
    load_page();
}

void ListWindow::go_to_page(int page)
{
    // With 5 pages, a request for 9 gives 5 and one for 0 gives 1. With no pages the lower bound
    // drops to 0, because qBound needs its minimum not to exceed its maximum.
    page_ = qBound(qMin(1, pages_), page, pages_);
    load_page();
}

// Stores the size for later windows without reloading the grid. A non-empty refusal text is shown
// and nothing is written.
void ListWindow::save_page_size()
{
    if (const QString why = ListSettings::page_size_refusal(page_size_edit_->text()); !why.isEmpty()) {
        message(why);
        return;
    }
    message(settings_.save_page_size(page_size_edit_->text()) ? QStringLiteral("【成功】每页显示记录数配置保存成功！")
                                                              : QStringLiteral("【失败】每页显示记录数配置保存失败！"));
}

// Widths are stored under the title of the current tab and run from column 0, the tick column
// included; apply_saved_column_widths reads them back under the same title.
void ListWindow::save_column_widths()
{
    message(settings_.save_widths(current_tab_title(), column_widths(grid_))
                ? QStringLiteral("【成功】表单自定义列宽保存成功！")
                : QStringLiteral("【失败】表单自定义列宽保存失败！"));
}

void ListWindow::save_tab_height()
{
    // The box exists only with the tab height option.
    if (!tab_height_edit_)
        return;
    const bool ok = settings_.save_tab_height(tab_height_edit_->text());
    if (ok)
        tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; }").arg(settings_.tab_height() - 4));
    message(ok ? QStringLiteral("【成功】表单顶部选项卡配置保存成功！")
               : QStringLiteral("【失败】表单顶部选项卡配置配置保存失败！"));
}

// The row callback runs first, so it also sees the double click in lists that have no detail
// window. Rows without an article, such as the totals row, get a message instead of a window.
void ListWindow::grid_double_clicked()
{
    capture_current_row();
    // A list without a detail window handles its double click itself.
    if (config_.detail_window.isEmpty())
        return;
    if (!grid_has_current_article()) {
        message(config_.messages.no_current);
        return;
    }
    WindowOpeners::open(config_.detail_window, this, ArticleArgs{current_article()});
}

void ListWindow::show_menu(const QPoint &pos)
{
    if (config_.menu_needs_current_row && !grid_has_current_article())
        return;
    const QString tab = current_tab_title();
    // Adjusted at each opening, because a tab change updates the buttons only. before_menu runs
    // afterwards and can therefore override these settings.
    for (auto &p : tab_actions_)
        p.first->setVisible(p.second.contains(tab));
    if (config_.before_menu)
        config_.before_menu(*this);
    // The position of the signal is relative to the viewport of the table, not to the table with
    // its header.
    menu_->popup(grid_->viewport()->mapToGlobal(pos));
}

// Searches all descendants by object name, so buttons inside group pages are found too; null when
// there is none.
QPushButton *ListWindow::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

// Gives the first entry whose text matches exactly, or null.
QAction *ListWindow::menu_action(const QString &text) const
{
    for (QAction *a : menu_->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Widths are applied again here because open_list_window loads the first page before the window is
// shown.
void ListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The shared width of the other columns depends on the grid's real width.
    apply_standard_column_widths(grid_);
    apply_saved_column_widths();
}

// The object may outlive its close, so the search mode is cleared and the pager let go; a later
// query then starts without the old search.
void ListWindow::closeEvent(QCloseEvent *event)
{
    mode_ = SearchMode::None;
    pager_.release();
    QWidget::closeEvent(event);
}

} // namespace manudesk
