/*
 * Lets the user search, tick or select manuscripts with open money and keeps the pick for the
 * caller to read after the dialog closes. Each search button checks its input, writes mode,
 * keywords and dates into one stored query and relists; changing the tab relists with that same
 * query, so a search carries over from tab to tab. Confirming ends either with the ticked numbers
 * or with one manuscript, its reason and its amount or mask. The caller should test ready() first,
 * since the dialog stays unlisted when the database cannot be opened.
 */
#include "finance/unsettled_picker_dialog.h"
#include "desk/form_widgets.h"

#include "finance/finance_widgets.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/shown_reads.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kTitle = QStringLiteral("未清账文章");
// These two captions also hold the state of the multi-condition area: toggle_multi() compares the
// button's text with them to learn whether it is open.
const QString kOpenMulti = QStringLiteral("多条件组合查询");
const QString kCloseMulti = QStringLiteral("关闭组合查询");
} // namespace

UnsettledPicker::UnsettledPicker(Mode mode, bool income_side, QWidget *parent)
    : QDialog(parent)
    , mode_(mode)
    , income_side_(income_side)
{
    setWindowTitle(kTitle);
    setObjectName(kTitle);

    auto *top = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *confirm_button =
        make_button(QStringLiteral("按钮_确定进入明细"), QStringLiteral("确定当前选中文稿进入明细账"), top);
    auto *tl = new QHBoxLayout(top);
    tl->addWidget(confirm_button);
    tl->addStretch();

    search_group_ = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *sl = new QGridLayout(search_group_);
    // Builds one condition row and stores the new widgets through the two pointers, so that each
    // call fills its own pair of members, which search() reads later.
    auto pair = [this](QGroupBox *group, const QString &combo, const QString &edit, QComboBox **c, QLineEdit **e) {
        *c = named(new QComboBox(group), combo);
        fill_search_field_combo(*c);
        *e = make_edit(edit, group);
        (*e)->setMinimumWidth(140);
        auto *l = new QHBoxLayout(group);
        l->addWidget(*c);
        l->addWidget(*e);
    };
    first_group_ = named(new QGroupBox(search_group_), QStringLiteral("分组框_第一条件"));
    second_group_ = named(new QGroupBox(QStringLiteral("第二条件"), search_group_), QStringLiteral("分组框4"));
    third_group_ = named(new QGroupBox(QStringLiteral("第三条件"), search_group_), QStringLiteral("分组框5"));
    pair(first_group_, QStringLiteral("组合框_查询字段"), QStringLiteral("编辑框_关键词"), &field1_, &word1_);
    pair(second_group_, QStringLiteral("组合框_查询字段2"), QStringLiteral("编辑框_关键词2"), &field2_, &word2_);
    pair(third_group_, QStringLiteral("组合框_查询字段3"), QStringLiteral("编辑框_关键词3"), &field3_, &word3_);
    second_group_->hide();
    third_group_->hide();

    sort_field_ = named(new QComboBox(search_group_), QStringLiteral("组合框_排序字段"));
    fill_search_field_combo(sort_field_);
    sort_dir_ = named(new QComboBox(search_group_), QStringLiteral("组合框_排序方式"));
    sort_dir_->addItems({QStringLiteral("正序"), QStringLiteral("倒序")});
    date_type_ = named(new QComboBox(search_group_), QStringLiteral("组合框_日期类型"));
    // The date column of the query is taken from this text, so an entry must be a column name, not
    // just a label.
    date_type_->addItem(QStringLiteral("登记时间"));
    const PeriodBoxes period = make_period_boxes(search_group_);
    start_ = period.start;
    end_ = period.end;

    QPushButton *b_keyword =
        make_button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"), search_group_);
    QPushButton *b_period = make_button(QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), search_group_);
    QPushButton *b_both =
        make_button(QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"), search_group_);
    QPushButton *b_two = make_button(QStringLiteral("按钮_双组合查询"), QStringLiteral("双组合查询"), search_group_);
    QPushButton *b_three = make_button(QStringLiteral("按钮_三组合查询"), QStringLiteral("三组合查询"), search_group_);
    multi_button_ = make_button(QStringLiteral("按钮_多条件组合查询"), kOpenMulti, search_group_);
    QPushButton *b_refresh = make_button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), search_group_);
    QPushButton *b_all = make_button(QStringLiteral("按钮_执行全选"), QStringLiteral("全选"), search_group_);
    QPushButton *b_none = make_button(QStringLiteral("按钮_清除全选"), QStringLiteral("清除全选"), search_group_);

    sl->addWidget(first_group_, 0, 0, 1, 2);
    sl->addWidget(second_group_, 1, 0);
    sl->addWidget(third_group_, 1, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(b_keyword);
    row->addWidget(date_type_);
    row->addWidget(start_);
    row->addWidget(period.start_picker);
    row->addWidget(new QLabel(QStringLiteral("至"), search_group_));
    row->addWidget(end_);
    row->addWidget(period.end_picker);
    row->addWidget(b_period);
    row->addWidget(b_both);
    sl->addLayout(row, 0, 2);
    auto *row2 = new QHBoxLayout;
    for (QWidget *w :
         {static_cast<QWidget *>(b_two), static_cast<QWidget *>(b_three), static_cast<QWidget *>(multi_button_),
          static_cast<QWidget *>(sort_field_), static_cast<QWidget *>(sort_dir_), static_cast<QWidget *>(b_refresh),
          static_cast<QWidget *>(b_all), static_cast<QWidget *>(b_none)})
        row2->addWidget(w);
    sl->addLayout(row2, 1, 2);

    auto *data = named(new QGroupBox(this), QStringLiteral("分组框3"));
    tabs_ = named(new QTabBar(data), QStringLiteral("高级选择夹_未清账"));
    // All tabs are added in list order and those of the other side are only disabled. Skipping
    // them would shift the positions, and list_tab() uses the tab bar's index directly as the
    // index into unsettled_tabs().
    for (const UnsettledTab &t : unsettled_tabs()) {
        const int i = tabs_->addTab(t.title);
        tabs_->setTabEnabled(i, t.income == income_side_);
    }
    model_ = new ListModel(this);
    grid_ = named(new QTableView(data), QStringLiteral("高级表格1"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    // The selection model exists only after setModel(), so the connection must come later. The row
    // is kept in the application state, which outlives this dialog; an invalid current index
    // stores -1 there, and list_tab() allows for that.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) { app_state().remembered_grid_row = i.row(); });
    auto *dl = new QVBoxLayout(data);
    dl->addWidget(tabs_);
    dl->addWidget(grid_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(search_group_);
    layout->addWidget(data, 1);
    resize(1000, 620);

    connect(confirm_button, &QPushButton::clicked, this, &UnsettledPicker::confirm);
    connect(b_keyword, &QPushButton::clicked, this, [this] {
        if (word1_->text().isEmpty()) {
            Dialogs::information(this, QStringLiteral("请输入要查询的关键词！"));
            return;
        }
        search(1, SearchMode::Keyword);
    });
    connect(b_two, &QPushButton::clicked, this, [this] {
        // The two conditions must name different columns and both need a word. The checks read the
        // fields directly, whether or not the second group is shown at the moment.
        if (field1_->currentText() == field2_->currentText()) {
            Dialogs::information(this, QStringLiteral("第一条件和条二条件查询字段不能相同！"));
            return;
        }
        if (word1_->text().isEmpty() || word2_->text().isEmpty()) {
            Dialogs::information(this, QStringLiteral("第一条件和第二条件关键词都必须填写！"));
            return;
        }
        search(2, SearchMode::Keyword);
    });
    connect(b_three, &QPushButton::clicked, this, [this] {
        const QString f1 = field1_->currentText(), f2 = field2_->currentText(), f3 = field3_->currentText();
        QString msg;
        // The three comparisons cover every pair of fields, and only the first problem found is
        // reported.
        if (f1 == f2)
            msg = QStringLiteral("第一条件和第二条件查询字段不能相同！");
        else if (f2 == f3)
            msg = QStringLiteral("第二条件和第三条件查询字段不能相同！");
        else if (f1 == f3)
            msg = QStringLiteral("第一条件和第三条件查询字段不能相同！");
        else if (word1_->text().isEmpty() || word2_->text().isEmpty() || word3_->text().isEmpty())
            msg = QStringLiteral("第一条件\\第二条件\\第三条件 关键词 都必须填写！");
        if (!msg.isEmpty()) {
            Dialogs::information(this, msg);
            return;
        }
        search(3, SearchMode::Keyword);
    });
    connect(b_period, &QPushButton::clicked, this, [this] {
        // The dates have to be in the query before search() runs, because search() sets only the
        // mode and the keywords.
        if (!read_dates())
            return;
        search(0, SearchMode::Period);
    });
    connect(b_both, &QPushButton::clicked, this, [this] {
        if (word1_->text().isEmpty()) {
            Dialogs::information(this, QStringLiteral("请输入要查询的关键词！"));
            return;
        }
        if (!read_dates())
            return;
        search(1, SearchMode::KeywordAndPeriod);
    });
    // Kind 0 drops the keywords and mode None ends the search, so the tab is listed without the
    // user's conditions. The sort boxes still apply.
    connect(b_refresh, &QPushButton::clicked, this, [this] { search(0, SearchMode::None); });
    connect(multi_button_, &QPushButton::clicked, this, &UnsettledPicker::toggle_multi);
    connect(b_all, &QPushButton::clicked, this, [this] { model_->tick_all(); });
    connect(b_none, &QPushButton::clicked, this, [this] { model_->untick_all(); });

    // The widgets and button connections exist by now, so a failed open leaves a complete but
    // empty dialog with ready() false.
    if (!SharedDatabase::ensure_open()) {
        failed_ = true;
        return;
    }
    // Index 0 is the first income tab and 2 the first one of the other side. The tab is chosen
    // before the signal is connected and then listed explicitly: the signal would not fire if the
    // index were already right, and connecting earlier could list twice.
    tabs_->setCurrentIndex(income_side_ ? 0 : 2);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { list_tab(); });
    list_tab();
}

// Tabs 0 and 1 are the ones flagged as income in unsettled_tabs(), so this limit must move with
// that list. Before a single pick it answers true, because the stored tab starts at 0; ask
// has_single_pick() first.
bool UnsettledPicker::single_income() const
{
    return single_tab_ < 2;
}

bool UnsettledPicker::read_dates()
{
    QDate s, e;
    if (!read_period_boxes(this, start_, end_, &s, &e))
        return false;
    // Reading the boxes can succeed and still leave a date invalid, so both are tested. The query
    // changes only after both pass, which leaves the earlier period in place when the input is
    // refused.
    if (!s.isValid() || !e.isValid()) {
        Dialogs::information(this, QStringLiteral("请选择好起始日期、截止日期！"));
        return false;
    }
    query_.start = s;
    query_.end = e;
    return true;
}

// The kind is the number of condition rows to use: 2 takes the first and second pair, 0 takes
// none. The old keywords are cleared first, otherwise terms would pile up from one search to the
// next.
void UnsettledPicker::search(int kind, SearchMode mode)
{
    query_.mode = mode;
    query_.keywords.clear();
    if (kind >= 1)
        query_.keywords << KeywordTerm{field1_->currentText(), word1_->text()};
    if (kind >= 2)
        query_.keywords << KeywordTerm{field2_->currentText(), word2_->text()};
    if (kind >= 3)
        query_.keywords << KeywordTerm{field3_->currentText(), word3_->text()};
    list_tab();
}

void UnsettledPicker::toggle_multi()
{
    // Opening is decided from the caption before it is changed. The first field is also set to a
    // different default each way, while hiding the other two groups keeps what was typed in them.
    const bool open = multi_button_->text() == kOpenMulti;
    multi_button_->setText(open ? kCloseMulti : kOpenMulti);
    first_group_->setTitle(open ? QStringLiteral("第一条件") : QString());
    field1_->setCurrentText(open ? QStringLiteral("发表刊物") : QStringLiteral("作者姓名"));
    second_group_->setVisible(open);
    third_group_->setVisible(open);
}

void UnsettledPicker::list_tab()
{
    const int tab = tabs_->currentIndex();
    // Refreshed at each listing, so the batch caller gets the title of the tab listed last, and
    // confirm() looks up the reason by it.
    category_ = tabs_->tabText(tab);
    query_.tab = tab;
    query_.date_column = date_type_->currentText();
    // The sort boxes have no signal of their own; a new choice takes effect at the next search,
    // refresh or tab change.
    query_.sort_field = sort_field_->currentText();
    query_.descending = sort_dir_->currentText() != QStringLiteral("正序");
    if (const Outcome loaded = load_unsettled_tab(SharedDatabase::db(), query_, model_);
        !loaded && !loaded.message.isEmpty())
        Dialogs::warning(this, loaded.message);
    apply_standard_column_widths(grid_);
    const int rows = model_->rowCount();
    if (rows > 0) {
        // This is a reference, so the correction is stored as well. With 5 rows a remembered 9
        // becomes 4, and a remembered -1 selects row 0. Column 1 is used because column 0 holds
        // the ticks.
        int &r = app_state().remembered_grid_row;
        if (r >= rows)
            r = rows - 1;
        grid_->setCurrentIndex(model_->index(qMax(0, r), 1));
    }
}

void UnsettledPicker::confirm()
{
    if (mode_ == Batch) {
        // An empty tick list asks whether to leave. OK closes the dialog as accepted with no
        // numbers, so the caller must handle an empty list; Cancel keeps it open.
        picked_ = model_->ticked_keys();
        if (picked_.isEmpty() && !Dialogs::ok_cancel(this, QStringLiteral("当前没有数据被选择，是否要退出选择？")))
            return;
        accept();
        return;
    }
    const int row = grid_->currentIndex().row();
    // With nothing selected the row is -1, so this test has to come before the key is read.
    if (!model_->has_current_article(row)) {
        Dialogs::information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    single_article_ = model_->key_at(row);
    single_tab_ = tabs_->currentIndex();
    single_reason_ = unsettled_reason(category_);
    // An amount the user may not see is not read: he types what he books.
    single_amount_mask_ = unsettled_amount_mask(single_tab_);
    // The pick counts as made although the amount is 0. The caller must look at the mask to tell
    // this from a real zero.
    if (!single_amount_mask_.isEmpty()) {
        single_amount_ = 0;
        single_picked_ = true;
        accept();
        return;
    }
    const std::optional<double> amount =
        shown_read(this, unsettled_amount(SharedDatabase::db(), single_article_, single_tab_));
    // Without an amount the dialog stays open. The article and reason are already stored by then,
    // so only has_single_pick() shows whether a pick was completed.
    if (!amount)
        return;
    single_amount_ = *amount;
    single_picked_ = true;
    accept();
}

} // namespace manudesk
