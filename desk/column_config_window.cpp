/*
 * Lets the user choose and order the columns that a list shows on each of its tabs. Two list boxes
 * hold the state: the shown columns, read from the settings of the current tab, and the
 * candidates, which are the offered names not yet shown. Buttons move items between the two or
 * reorder the shown ones, and nothing is written until the save joins the shown texts in row
 * order. Changing the tab reads both lists anew, shown ones first, because the candidates are
 * filtered against them. Key columns and masked columns are kept out of both.
 */
#include "desk/column_config_window.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/app_state.h"
#include "engine/list_query.h"
#include "engine/list_settings.h"
#include "engine/rights.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Key columns that are never offered or shown. They are compared as whole texts, so each spelling
// that may occur, with or without the table name, needs its own entry. The list is built on first
// use and then shared by reference.
const QStringList &key_items()
{
    static const QStringList keys = {QStringLiteral("[文章ID]"), QStringLiteral("[文章信息表].[文章编号]"),
                                     QStringLiteral("[期刊ID]"), QStringLiteral("[合作期刊信息表].[期刊编号]")};
    return keys;
}

// Returns the texts in row order; for the shown list this is the order that gets saved.
QStringList items_of(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

bool holds(const QListWidget *list, const QString &text)
{
    return !list->findItems(text, Qt::MatchExactly).isEmpty();
}

} // namespace

ColumnConfigWindow::ColumnConfigWindow(ColumnConfigTarget target, QWidget *parent)
    : QDialog(parent)
    , target_(std::move(target))
{
    setWindowTitle(kTitle);
    setModal(true);

    auto *options = new QGroupBox(QStringLiteral("配置选项"), this);
    auto *label = new QLabel(QStringLiteral("选择拟配置的选项卡"), options);
    label->setObjectName(QStringLiteral("标签3"));
    tab_combo_ = new QComboBox(options);
    tab_combo_->setObjectName(QStringLiteral("组合框_选项卡名称"));
    auto *ol = new QHBoxLayout(options);
    ol->addWidget(label);
    ol->addWidget(tab_combo_, 1);

    shown_group_ = new QGroupBox(this);
    shown_group_->setObjectName(QStringLiteral("分组框6"));
    shown_ = new QListWidget(shown_group_);
    shown_->setObjectName(QStringLiteral("列表框_表单显示项目"));
    (new QVBoxLayout(shown_group_))->addWidget(shown_);

    auto *cand_group = new QGroupBox(QStringLiteral("待选择项目"), this);
    candidates_ = new QListWidget(cand_group);
    candidates_->setObjectName(QStringLiteral("列表框_待选择项目"));
    (new QVBoxLayout(cand_group))->addWidget(candidates_);

    auto *left = make_button(QStringLiteral("按钮_左移"), QStringLiteral("<<<"), this);
    auto *right = make_button(QStringLiteral("按钮_右移"), QStringLiteral(">>>"), this);
    auto *up = make_button(QStringLiteral("按钮_上移"), QStringLiteral("上移"), this);
    auto *down = make_button(QStringLiteral("按钮_下移"), QStringLiteral("下移"), this);
    auto *clear = make_button(QStringLiteral("按钮_清空"), QStringLiteral("清空"), this);
    auto *all = make_button(QStringLiteral("按钮_全选"), QStringLiteral("全选"), this);
    auto *save_button = make_button(QStringLiteral("按钮_保存配置"), QStringLiteral("保存配置"), this);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {left, right, up, down, clear, all})
        middle->addWidget(b);
    middle->addStretch();

    auto *lists = new QHBoxLayout;
    lists->addWidget(shown_group_, 1);
    lists->addLayout(middle);
    lists->addWidget(cand_group, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(save_button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(620, 480);

    connect(left, &QPushButton::clicked, this, &ColumnConfigWindow::move_left);
    connect(right, &QPushButton::clicked, this, &ColumnConfigWindow::move_right);
    connect(up, &QPushButton::clicked, this, &ColumnConfigWindow::move_up);
    connect(down, &QPushButton::clicked, this, &ColumnConfigWindow::move_down);
    connect(clear, &QPushButton::clicked, this, &ColumnConfigWindow::clear_shown);
    connect(all, &QPushButton::clicked, this, &ColumnConfigWindow::select_all);
    connect(save_button, &QPushButton::clicked, this, &ColumnConfigWindow::save);

    for (int i = 0; i < target_.tab_titles.size(); ++i)
        tab_combo_->addItem(target_.tab_titles.at(i), i);
    // Another tab drops unsaved changes of the previous one.
    connect(tab_combo_, &QComboBox::currentIndexChanged, this, [this](int) {
        // The order matters: load_candidates() leaves out what shown_ holds, so the shown list
        // must already belong to the new tab.
        load_shown();
        load_candidates();
    });
    // The tabs were added before the signal was connected, and the first one added became current
    // by itself. This call then changes nothing and sends no signal, so both lists are loaded by
    // hand below.
    tab_combo_->setCurrentIndex(target_.tab_titles.isEmpty() ? -1 : 0);
    load_shown();
    load_candidates();
}

QStringList ColumnConfigWindow::shown_items() const
{
    return items_of(shown_);
}

QStringList ColumnConfigWindow::candidate_items() const
{
    return items_of(candidates_);
}

QString ColumnConfigWindow::current_tab() const
{
    return tab_combo_->currentText();
}

void ColumnConfigWindow::select_tab(int index)
{
    tab_combo_->setCurrentIndex(index);
}

// Used on stored columns as well as offered ones, so a barred name that stands in the settings
// file is dropped on loading and is gone from the file after the next save of that tab.
bool ColumnConfigWindow::allowed(const QString &item) const
{
    if (key_items().contains(item))
        return false;
    // The first column name in the item is looked up among the masked ones. An item in which no
    // name is found counts as allowed.
    const QStringList names = parse_column_list(item);
    // Hidden columns by exact name, never by a part of the hidden text.
    return names.isEmpty() || !masked_columns().contains(names.first());
}

void ColumnConfigWindow::load_shown()
{
    shown_->clear();
    const QString stored = ListSettings(target_.tag, target_.settings_path).columns(current_tab());
    // Blanks, empty parts and repeats are dropped: a stored "[A], [B],,[A]" gives the two rows [A]
    // and [B], the first occurrence fixing the place.
    for (const QString &raw : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        if (!item.isEmpty() && allowed(item) && !holds(shown_, item))
            shown_->addItem(item);
    }
    update_count();
}

void ColumnConfigWindow::load_candidates()
{
    candidates_->clear();
    for (const QString &raw : target_.candidates) {
        const QString item = raw.trimmed();
        // Skips names already in either list, which keeps a column from appearing on both sides or
        // twice among the candidates.
        if (item.isEmpty() || holds(shown_, item) || !allowed(item) || holds(candidates_, item))
            continue;
        candidates_->addItem(item);
    }
}

void ColumnConfigWindow::update_count()
{
    shown_group_->setTitle(QStringLiteral("表单显示项目(%1)").arg(shown_->count()));
}

namespace {
void select_first(QListWidget *list)
{
    // With two or more rows the first becomes current; a list with one row or none is left as it
    // is.
    if (list->count() > 1)
        list->setCurrentRow(0);
}
} // namespace

void ColumnConfigWindow::move_right()
{
    // Does nothing without a current row, or when the text is already shown. The column is
    // appended at the end of the shown list, from where it can be moved up.
    QListWidgetItem *item = candidates_->currentItem();
    if (!item || holds(shown_, item->text()))
        return;
    shown_->addItem(item->text());
    // takeItem() hands the item over to the caller, so it has to be deleted here. The text was
    // copied into a new row before that, and the pointer is not used again.
    delete candidates_->takeItem(candidates_->row(item));
    select_first(shown_);
    select_first(candidates_);
    update_count();
}

void ColumnConfigWindow::move_left()
{
    QListWidgetItem *item = shown_->currentItem();
    if (!item || holds(candidates_, item->text()))
        return;
    // A returned column goes to the end of the candidates; the offered order comes back when
    // load_candidates() runs again.
    candidates_->addItem(item->text());
    delete shown_->takeItem(shown_->row(item));
    select_first(shown_);
    select_first(candidates_);
    update_count();
}

void ColumnConfigWindow::move_up()
{
    // The row is -1 when nothing is selected and 0 at the top; there is nothing to move in either
    // case.
    const int row = shown_->currentRow();
    if (row <= 0)
        return;
    // The item is taken out before it is inserted: in A, B, C with row 2 current, C leaves and
    // goes in at 1, giving A, C, B. The selection follows it, so repeated clicks carry on with the
    // same column.
    shown_->insertItem(row - 1, shown_->takeItem(row));
    shown_->setCurrentRow(row - 1);
}

void ColumnConfigWindow::move_down()
{
    const int row = shown_->currentRow();
    if (row < 0 || row >= shown_->count() - 1)
        return;
    // After the removal the rows below move up by one, so row + 1 lands behind the former
    // neighbour: A in A, B, C goes in at 1 and gives B, A, C.
    shown_->insertItem(row + 1, shown_->takeItem(row));
    shown_->setCurrentRow(row + 1);
}

void ColumnConfigWindow::clear_shown()
{
    // The shown list must be empty before the candidates are rebuilt, or its columns would be
    // filtered out. They come back in the offered order; a stored column that is not offered does
    // not.
    shown_->clear();
    load_candidates();
    update_count();
}

void ColumnConfigWindow::select_all()
{
    // Every allowed column ends up shown: the shown ones first, then the rest.
    for (const QString &item : candidate_items())
        shown_->addItem(item);
    // Each candidate now has a row in the shown list, so the copies on this side go; otherwise the
    // columns would stand in both.
    candidates_->clear();
    update_count();
}

bool ColumnConfigWindow::save()
{
    // The tab's title is the key for saving, as it is for loading. With no column shown, an empty
    // text is saved.
    const QString tab = current_tab();
    const bool ok =
        ListSettings(target_.tag, target_.settings_path).save_columns(tab, shown_items().join(QLatin1Char(',')));
    if (ok)
        Dialogs::information(this, tab + QStringLiteral("表单显示项目保存完毕！刷新后可显示新配置效果！"));
    else
        Dialogs::warning(this, tab + QStringLiteral("表单显示项目保存失败！"));
    return ok;
}

} // namespace manudesk
