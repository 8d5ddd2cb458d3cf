/*
 * Shows the journals in a ListWindow between two folding panels: categories on the left narrow the
 * list, and the right one shows the current journal's prices and quotations. The list calls back
 * twice: extra_conditions adds the category and, while price_active_ is on, the price range to its
 * query, and on_row_captured moves current_journal_ and reloads the right panel. The command
 * buttons work on current_journal_ or on the ticked rows; has_current_journal() checks the number
 * against the database for commands that need one. Both panels must exist before the list starts,
 * because its callbacks use them.
 */
#include "partners/journal_browser_window.h"

#include "desk/form_widgets.h"
#include "partners/journals.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/export_dialog.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kTitle = QStringLiteral("期刊查看管理");
const QString kNoJournal = QStringLiteral("当前没有选中期刊信息！");
} // namespace

// Works in a fixed order: the list's configuration with its callbacks, the two side panels, the
// ListWindow, the price search box, and then the replaced search commands. Connections that use
// list_ come after it is created, and start() comes last.
JournalBrowserWindow::JournalBrowserWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(kTitle);
    setObjectName(kTitle);
    const QSqlDatabase db = SharedDatabase::db();

    ListWindowConfig c;
    c.tag = kTitle;
    c.tab_control_name = QStringLiteral("高级选择夹_期刊级别");
    c.command_strip_name = QStringLiteral("高级选择夹1");
    c.source = journal_list_source();
    c.default_columns = journal_default_columns();
    c.search_fields = journal_search_fields();
    c.initial_search_field = QStringLiteral("期刊名称");
    c.keyword_group_title = QStringLiteral("关键词查询");
    c.sort_fields = journal_sort_fields();
    c.initial_sort_field = QStringLiteral("期刊编号");
    c.sort_change_requeries = true;
    c.multi_condition = false;
    c.tab_height_setting = true;
    c.display_items_button_name = QStringLiteral("超级按钮_表单项目配置");
    c.display_items_caption = QStringLiteral("表单项目配置");
    c.messages.keyword_empty = QStringLiteral("请填写关键词！");
    c.messages.no_current = kNoJournal;
    const QString basic = QStringLiteral("基本操作"), data = QStringLiteral("数据处理");
    // Drops the ListWindow argument that these commands do not need. `fn` is captured by value
    // because the buttons call it long after this constructor has returned. Every button must be
    // added before the ListWindow is built from `c`.
    auto button = [&](const QString &name, const QString &caption, const QString &group, std::function<void()> fn) {
        c.buttons << ListButton{name, caption, [fn](ListWindow &) { fn(); }, {}, group};
    };
    button(QStringLiteral("超级按钮_收录管理"), QStringLiteral("收录管理"), basic,
           [this] { open_journal_window(door::期刊收录平台, true); });
    // The registry runs each window's rights test (openers.h).
    button(QStringLiteral("超级按钮_员工自定价"), QStringLiteral("员工自定价"), basic,
           [this] { WindowOpeners::open(door::自定价管理, this, JournalArgs{current_journal_}); });
    button(QStringLiteral("超级按钮_期刊联系人管理"), QStringLiteral("期刊联系人管理"), basic,
           [this] { open_journal_window(door::期刊联系人管理, false); });
    button(QStringLiteral("超级按钮_添加期刊1"), QStringLiteral("期刊基础配置"), basic,
           [this] { WindowOpeners::open(door::期刊基础信息配置, this); });
    button(QStringLiteral("超级按钮_删除期刊"), QStringLiteral("删除期刊"), basic, [this] { delete_ticked(); });
    button(QStringLiteral("超级按钮_查看期刊详情"), QStringLiteral("期刊详情"), basic, [this] {
        if (has_current_journal())
            WindowOpeners::open(door::期刊详情, this, JournalArgs{current_journal_});
    });
    button(QStringLiteral("超级按钮_添加期刊"), QStringLiteral("添加期刊"), basic, [this] {
        WindowOpeners::open(door::期刊信息编辑窗, this, JournalEditorArgs{true, {}});
        list_->refresh_list_page();
    });
    button(QStringLiteral("超级按钮_修改期刊"), QStringLiteral("修改期刊"), basic, [this] {
        // The rights test comes first, so a refused user gets that notice and not the one about a
        // missing journal.
        if (!WindowOpeners::check(door::期刊信息编辑窗, this) || !has_current_journal())
            return;
        WindowOpeners::open(door::期刊信息编辑窗, this, JournalEditorArgs{false, current_journal_});
        list_->load_page();
    });
    button(QStringLiteral("超级按钮_添改期刊账号"), QStringLiteral("添改期刊账号"), basic,
           [this] { open_journal_window(door::添加修改期刊账户, true); });
    button(QStringLiteral("超级按钮_查看期刊账号"), QStringLiteral("查看期刊账号"), basic,
           [this] { open_journal_window(door::期刊账号管理, true); });
    button(QStringLiteral("超级按钮_报价查看"), QStringLiteral("联系人报价管理"), basic,
           [this] { open_journal_window(door::期刊报价查看, true); });
    button(QStringLiteral("超级按钮_清空期刊信息"), QStringLiteral("清空期刊信息"), data, [this] { clear_all(); });
    button(QStringLiteral("超级按钮_从EXCEL导入"), QStringLiteral("从EXCEL导入"), data,
           [this] { WindowOpeners::open(door::从EXCEL表格导入期刊信息, this); });
    button(QStringLiteral("超级按钮_导出到EXCEL"), QStringLiteral("表单到EXCEL"), data,
           [this] { export_grid_with_dialog(this, *list_->model()); });
    button(QStringLiteral("超级按钮_导出所选"), QStringLiteral("导出所选数据"), data, [this] {
        if (list_->model()->count_ticked() == 0) {
            Dialogs::information(this, QStringLiteral("请至少选择一项！"));
            return;
        }
        export_ticked_rows_with_dialog(this, *list_->model());
    });
    button(QStringLiteral("超级按钮_自定义导出"), QStringLiteral("自定义字段导出"), data,
           [this] { WindowOpeners::open(door::自定义选择导出期刊信息, this); });
    if (WindowOpeners::has(door::期刊信息报表))
        button(QStringLiteral("超级按钮_打印表单"), QStringLiteral("打印"), data,
               [this] { WindowOpeners::open(door::期刊信息报表, this); });

    // Returns one category condition, for all categories when none is selected, and a price
    // condition only while a price search is on.
    c.extra_conditions = [this](ListWindow &) {
        QList<SqlPart> parts;
        parts << journal_category_condition(
            categories_ && categories_->currentItem() ? categories_->currentItem()->text() : kAllCategories);
        if (price_active_) {
            // Starts from the last accepted range, which stays in force when the boxes cannot be
            // read. If 100 to 300 was accepted and the check rejects what has been typed since,
            // the query still runs with 100 to 300. The read is quiet, so a query raises no
            // notices about the boxes.
            double low = low_value_, high = high_value_;
            // The price boxes are read again at every query step.
            if (read_price_range(true, &low, &high)) {
                low_value_ = low;
                high_value_ = high;
            }
            // The price item is taken from the box at query time and is not stored with the range,
            // so a new choice takes effect at the next query.
            parts << journal_price_condition(price_item_->currentText(), low_value_, high_value_,
                                             app_state().current_user_number);
        }
        return parts;
    };
    // A negative row means that no row is captured. While the list still has data rows, the
    // current journal and its panel then stay as they were.
    c.on_row_captured = [this](ListWindow &w, int row) {
        if (row < 0) {
            // An emptied list has no current journal, and its panel shows no
            // journal's prices.
            if (w.model()->data_row_count() < 1) {
                current_journal_.clear();
                show_price_panel();
                load_quotation_tab(quote_tabs_ ? quote_tabs_->currentIndex() : 0);
            }
            return;
        }
        // A row that holds no data gives an empty number. It is set before the two calls below
        // because both read current_journal_.
        current_journal_ = w.model()->is_data_row(row) ? w.model()->key_at(row) : QString();
        show_price_panel();
        load_quotation_tab(quote_tabs_ ? quote_tabs_->currentIndex() : 0);
    };

    // The first tab has an empty condition and so is not limited to a level; each stored level
    // then adds a tab with its own condition.
    QList<ListTabConfig> tabs{ListTabConfig{kAllLevels, {}, {}, {}, {}}};
    for (const QString &level : journal_levels(db))
        tabs << ListTabConfig{level, journal_level_condition(level), {}, {}, {}};

    // Side panels first: the list's first query fills them.
    left_ = named(new QGroupBox(QStringLiteral("期刊类别"), this), QStringLiteral("分组框_期刊类别"));
    auto *ll = new QVBoxLayout(left_);
    left_fold_ = make_button(QStringLiteral("按钮_左缩进"), QStringLiteral("<<"), left_);
    ll->addWidget(left_fold_, 0, Qt::AlignRight);
    categories_ = named(new QListWidget(left_), QStringLiteral("列表框1"));
    categories_->addItem(kAllCategories);
    categories_->addItems(journal_categories(db));
    // Selected before currentRowChanged is connected, because that handler uses list_, which does
    // not exist yet.
    categories_->setCurrentRow(0);
    ll->addWidget(categories_);
    left_->setMaximumWidth(160);
    connect(left_fold_, &QPushButton::clicked, this, &JournalBrowserWindow::toggle_left_panel);

    right_ = named(new QGroupBox(QStringLiteral("期刊报价信息"), this), QStringLiteral("分组框_期刊详情"));
    // The tab bar does not exist yet, so this sets only the base width; the second call below
    // measures the tab names.
    set_right_width(false);
    auto *rl = new QVBoxLayout(right_);
    right_fold_ = make_button(QStringLiteral("按钮_右缩进"), QStringLiteral(">>"), right_);
    rl->addWidget(right_fold_, 0, Qt::AlignLeft);
    right_body_ = new QWidget(right_);
    auto *body = new QVBoxLayout(right_body_);
    body->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(right_body_, 1);
    // From here on `rl` is the inner layout. What is added to it hides with right_body_ when the
    // panel folds, while the fold button stays outside and visible.
    rl = body;
    connect(right_fold_, &QPushButton::clicked, this, &JournalBrowserWindow::toggle_right_panel);
    auto *prices = new QGridLayout;
    author_price_ =
        add_labelled_edit(prices, 0, 0, QStringLiteral("本级对作者价"), QStringLiteral("编辑框_对作者价格"), right_);
    agent_price_ = add_labelled_edit(prices, 1, 0, QStringLiteral("本级对下级代理价"),
                                     QStringLiteral("编辑框_对下级代理价格"), right_);
    platforms_ = add_labelled_edit(prices, 2, 0, QStringLiteral("收录情况"), QStringLiteral("编辑框_收录情况"), right_);
    note_ = add_labelled_edit(prices, 3, 0, QStringLiteral("备注"), QStringLiteral("编辑框_备注"), right_);
    for (QLineEdit *e : {author_price_, agent_price_, platforms_, note_})
        e->setReadOnly(true);
    // The edit boxes were created as children of right_; adding their layout here moves them to
    // right_body_, so that they fold with it.
    rl->addLayout(prices);
    quote_tabs_ = named(new QTabBar(right_body_), QStringLiteral("高级选择夹2"));
    quote_tabs_->addTab(QStringLiteral("上级期刊联系人报价"));
    quote_tabs_->addTab(QStringLiteral("本机构员工对外报价"));
    quote_model_ = new ListModel(this);
    quote_grid_ = named(new QTableView(right_body_), QStringLiteral("高级表格2"));
    quote_grid_->setModel(quote_model_);
    quote_grid_->verticalHeader()->setVisible(false);
    quote_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keep_columns_in_view(quote_grid_);
    masked_ = named(new QLabel(QStringLiteral("你无权查看此信息"), right_body_), QStringLiteral("透明标签_屏蔽提示"));
    masked_->setAlignment(Qt::AlignCenter);
    rl->addWidget(quote_tabs_);
    rl->addWidget(quote_grid_, 1);
    rl->addWidget(masked_);
    // Administrators see the grid and other users the label in its place. This is settled once
    // here; load_quotation_tab() asks again at every load.
    const bool admin = app_state().is_admin();
    masked_->setVisible(!admin);
    quote_grid_->setVisible(admin);
    // Connected after both tabs are added, because the first addTab() makes tab 0 current and
    // would set off a load during construction.
    connect(quote_tabs_, &QTabBar::currentChanged, this, [this](int t) { load_quotation_tab(t); });
    keep_columns_in_view(quote_grid_, 48);
    set_right_width(false);

    list_ = new ListWindow(c, this);
    list_->set_tabs(tabs);

    // Price search panel beside the list's keyword search.
    auto *price_box = new QGroupBox(QStringLiteral("价格区间查询"), this);
    auto *pl = new QHBoxLayout(price_box);
    price_item_ = named(new QComboBox(price_box), QStringLiteral("组合框_价格类别"));
    price_item_->addItems(user_journal_price_items());
    // The box is not editable, so if this text is not among the items, the selection stays on the
    // first one.
    price_item_->setCurrentText(QStringLiteral("编辑对代理价"));
    low_ = make_edit(QStringLiteral("编辑框_最低价"), price_box);
    high_ = make_edit(QStringLiteral("编辑框_最高价"), price_box);
    for (QLineEdit *e : {low_, high_}) {
        e->setValidator(new TypedValidator(TypedKind::Amount, e));
        e->setMaximumWidth(80);
    }
    pl->addWidget(price_item_);
    pl->addWidget(new QLabel(QStringLiteral("最低价："), price_box));
    pl->addWidget(low_);
    pl->addWidget(new QLabel(QStringLiteral("--最高价："), price_box));
    pl->addWidget(high_);
    auto *by_price = make_button(QStringLiteral("按钮_价格查询"), QStringLiteral("价格查询"), price_box);
    auto *both =
        make_button(QStringLiteral("按钮_关键词价格组合查询"), QStringLiteral("关键词价格组合查询"), price_box);
    pl->addWidget(by_price);
    pl->addWidget(both);
    pl->addStretch();
    connect(by_price, &QPushButton::clicked, this, &JournalBrowserWindow::price_search);
    connect(both, &QPushButton::clicked, this, &JournalBrowserWindow::keyword_price_search);

    // The keyword and refresh commands of the list also end a price search.
    if (QPushButton *k = list_->button(QStringLiteral("按钮_关键词查询"))) {
        // Drops every connection of the button, the list's own included; otherwise one click would
        // run both searches. keyword_search() calls the list's search itself after ending the
        // price search.
        k->disconnect();
        connect(k, &QPushButton::clicked, this, &JournalBrowserWindow::keyword_search);
    }
    if (auto *word = list_->findChild<QLineEdit *>(QStringLiteral("编辑框_关键词"))) {
        // Only returnPressed is cut here, so other connections of the box keep working.
        disconnect(word, &QLineEdit::returnPressed, nullptr, nullptr);
        connect(word, &QLineEdit::returnPressed, this, &JournalBrowserWindow::keyword_search);
    }
    if (QPushButton *r = list_->button(QStringLiteral("按钮_刷新"))) {
        // Replaced for the same reason: reset_search() must turn the price range off before the
        // list queries again.
        r->disconnect();
        connect(r, &QPushButton::clicked, this, &JournalBrowserWindow::reset_search);
    }
    // Targets that another part has not registered stay disabled.
    for (const auto &p : {qMakePair(QStringLiteral("超级按钮_员工自定价"), door::自定价管理),
                          qMakePair(QStringLiteral("超级按钮_从EXCEL导入"), door::从EXCEL表格导入期刊信息),
                          qMakePair(QStringLiteral("超级按钮_自定义导出"), door::自定义选择导出期刊信息)}) {
        if (QPushButton *b = list_->button(p.first))
            b->setEnabled(WindowOpeners::has(p.second));
    }

    auto *centre = named(new QGroupBox(this), QStringLiteral("分组框_期刊列表"));
    auto *cl = new QVBoxLayout(centre);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(price_box);
    cl->addWidget(list_, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(left_);
    layout->addWidget(centre, 1);
    layout->addWidget(right_);

    // The new category is not passed along; extra_conditions reads it from categories_ when the
    // query is built.
    connect(categories_, &QListWidget::currentRowChanged, this, [this] { list_->build_list_query(); });
    connect(list_->grid(), &QTableView::doubleClicked, this, [this] {
        // An empty or other number without this prefix is passed over silently, unlike the
        // buttons, which show a notice.
        if (current_journal_.startsWith(QStringLiteral("QK")))
            WindowOpeners::open(door::期刊详情, this, JournalArgs{current_journal_});
    });
    // Wider screens give the price panel room for its tab names and 合作价格.
    fit_to_screen(this, QSize(1420, 860));
    list_->start();
}

// A folded panel shows only its fold button.
void JournalBrowserWindow::toggle_left_panel()
{
    // The list's own visibility is the fold state, so there is no separate flag to keep in step.
    const bool fold = categories_->isVisible();
    categories_->setVisible(!fold);
    left_fold_->setText(fold ? QStringLiteral(">>") : QStringLiteral("<<"));
    // Folded, the panel is as wide as its button plus a margin of 16; unfolded, it returns to the
    // 160 set in the constructor.
    left_->setMaximumWidth(fold ? left_fold_->sizeHint().width() + 16 : 160);
}

void JournalBrowserWindow::toggle_right_panel()
{
    const bool fold = right_body_->isVisible();
    right_body_->setVisible(!fold);
    right_fold_->setText(fold ? QStringLiteral("<<") : QStringLiteral(">>"));
    // The new state is passed on because the width depends on it; the arrows are the mirror image
    // of the left panel's.
    set_right_width(fold);
}

void JournalBrowserWindow::set_right_width(bool folded)
{
    if (folded) {
        // This fixes both the minimum and the maximum width, so the unfolded branch has to set
        // both again.
        right_->setFixedWidth(right_fold_->sizeHint().width() + 16);
        return;
    }
    // Up to wide enough for both quotation tab names and the grid's
    // 合作价格 where the screen has room; the list keeps its own.
    int need = 220;
    if (quote_tabs_) {
        quote_tabs_->setElideMode(Qt::ElideNone);
        // A tab bar hint of 250 gives 280. The minimum is then 280 on a screen at least 1400 wide
        // and 220 on a narrower one, and the maximum is 420. A hint of 450 gives 480, which raises
        // the maximum to 480 as well.
        need = std::max(need, quote_tabs_->sizeHint().width() + 30);
    }
    const QScreen *screen = this->screen();
    const bool roomy = screen && screen->availableGeometry().width() >= 1400;
    right_->setMinimumWidth(roomy ? need : 220);
    right_->setMaximumWidth(std::max(need, 420));
}

// Reads the two price boxes and writes *low and *high only on success, so a caller's earlier
// values survive a refusal. A quiet call, used while a query is being built, skips the first check
// and shows no message.
bool JournalBrowserWindow::read_price_range(bool quiet, double *low, double *high)
{
    if (!quiet
        && !typed_boxes_readable(this, {{low_, QStringLiteral("最低价"), TypedKind::Amount},
                                        {high_, QStringLiteral("最高价"), TypedKind::Amount}}))
        return false;
    const PriceRange r = check_price_range(low_->text(), high_->text());
    if (!r.ok) {
        if (!quiet)
            Dialogs::information(this, r.message);
        return false;
    }
    *low = r.low;
    *high = r.high;
    return true;
}

void JournalBrowserWindow::keyword_search()
{
    // Must come before the search, whose query reads this flag through extra_conditions.
    price_active_ = false;
    list_->search_keyword();
}

void JournalBrowserWindow::price_search()
{
    if (!take_price_range())
        return;
    // The same call as the refresh command makes, but with price_active_ on, so extra_conditions
    // adds the price range to the query.
    list_->search_reset();
}

// Reads the boxes into locals and takes them over only when they are accepted. A refused entry
// therefore leaves the previous range and price_active_ untouched, and both price commands stop
// before querying.
bool JournalBrowserWindow::take_price_range()
{
    double low = 0, high = 0;
    if (!read_price_range(false, &low, &high))
        return false;
    low_value_ = low;
    high_value_ = high;
    price_active_ = true;
    return true;
}

void JournalBrowserWindow::keyword_price_search()
{
    auto *word = list_->findChild<QLineEdit *>(QStringLiteral("编辑框_关键词"));
    // Tested before the prices, so an empty keyword leaves the stored range unchanged and brings
    // up only its own notice.
    if (!word || word->text().isEmpty()) {
        Dialogs::information(this, QStringLiteral("请填写关键词！"));
        return;
    }
    if (!take_price_range())
        return;
    // Calls the list directly, because keyword_search() would turn the price range off again.
    list_->search_keyword();
}

void JournalBrowserWindow::reset_search()
{
    price_active_ = false;
    list_->search_reset();
}

// Returns true when the current number has the journal prefix and is still stored. Otherwise it
// shows the notice, so callers just return. It may clear current_journal_, so callers must read
// the number after this call, not before.
bool JournalBrowserWindow::has_current_journal()
{
    // A journal deleted since it was picked (here or by another client) is
    // no current journal: its number may go to the next journal added.
    QString &current = current_journal_;
    // The database is asked only for a number with the prefix; clearing a missing one makes the
    // test below fail and leads to the notice.
    if (current.startsWith(QStringLiteral("QK")) && !check_journal_exists(SharedDatabase::db(), current))
        current.clear();
    if (current.startsWith(QStringLiteral("QK")))
        return true;
    Dialogs::information(this, kNoJournal);
    return false;
}

// Opens a window by its title after the rights test and, if `needs_journal` is set, the journal
// check. Only then is the current number handed over; otherwise the window opens without
// arguments, even while a journal is selected.
void JournalBrowserWindow::open_journal_window(const QString &title, bool needs_journal)
{
    // Refused users hear the window's refusal before any notice about the row.
    if (!WindowOpeners::check(title, this) || (needs_journal && !has_current_journal()))
        return;
    if (needs_journal)
        WindowOpeners::open(title, this, JournalArgs{current_journal_});
    else
        WindowOpeners::open(title, this);
}

void JournalBrowserWindow::delete_ticked()
{
    if (!check_command(this, cmd::期刊信息维护))
        return;
    QList<ShownRow> shown = list_->model()->ticked_shown(QStringLiteral("期刊名称"));
    QStringList numbers;
    for (ShownRow &s : shown) {
        // `s` is a reference, so the spaces go from the rows handed to the delete as well as from
        // `numbers`: a key "QK 12" becomes "QK12" in both.
        s.key.remove(QLatin1Char(' '));
        numbers << s.key;
    }
    if (numbers.isEmpty()) {
        Dialogs::information(this, QStringLiteral("请先选择要删除的期刊！"));
        return;
    }
    // Each journal as the list showed it (期刊ID): one deleted elsewhere and
    // its number given to another is left, and named.
    if (ask_and_delete(this, SharedDatabase::db(), journal_delete_table(), shown,
                       QStringLiteral("确定要删除当前选中的全部期刊数据么？"))
            == DeleteAnswer::Deleted
        && numbers.contains(current_journal_))
        current_journal_.clear();
    // Runs after a cancel or a failure too, so the list is read again whatever the answer was.
    list_->refresh_list_page();
}

// Rights come first, then the confirmation, then the delete. A failure returns before the current
// journal is touched, so the window keeps its state.
void JournalBrowserWindow::clear_all()
{
    if (!check_command(this, cmd::清空期刊信息))
        return;
    if (!Dialogs::ok_cancel(
            this,
            QStringLiteral("此操作将清空当前系统中的所有期刊信息，建议执行前备份数据或将全部期刊数据导出到EXCEL中保存。"
                           "现在确定要继续执行清空操作么？")))
        return;
    const Outcome cleared = clear_journals(SharedDatabase::db());
    if (!cleared) {
        Dialogs::warning(this, QStringLiteral("删除失败！") + cleared.message);
        return;
    }
    // Nothing is left to be the current journal, nor to show prices of.
    current_journal_.clear();
    // Both loaders now get an empty number, which replaces what the panel showed for the last
    // journal.
    show_price_panel();
    load_quotation_tab(quote_tabs_ ? quote_tabs_->currentIndex() : 0);
    list_->refresh_list_page();
}

// All four boxes are overwritten on every call, so no text of the previous journal remains beside
// the new one.
void JournalBrowserWindow::show_price_panel()
{
    const JournalPricePanel p = journal_price_panel(SharedDatabase::db(), current_journal_, app_state());
    author_price_->setText(p.author_price);
    agent_price_->setText(p.agent_price);
    note_->setText(p.note);
    platforms_->setText(p.platforms);
}

void JournalBrowserWindow::load_quotation_tab(int tab)
{
    // For users who are not administrators the rows are cleared and nothing is queried, so no
    // quotations enter the model behind the label.
    if (!app_state().is_admin()) {
        quote_model_->clear_rows();
        return;
    }
    // `tab` is the index in quote_tabs_: 0 for the contacts' quotations and 1 for the staff's
    // prices, in the order the constructor added them.
    load_journal_quotation_tab(SharedDatabase::db(), current_journal_, tab, quote_model_);
    // The identity is never shown; in the narrow panel the texts give way
    // so the price shows whole.
    quote_grid_->setColumnHidden(1, true);
    fit_columns_in_view(quote_grid_);
}

} // namespace manudesk
