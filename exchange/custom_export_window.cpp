/*
 * Lets the user move column items between an available and a chosen list, and exports the chosen
 * ones in their order. The list widgets are themselves the state: request() reads them together
 * with the category and keyword controls, and export_to_excel() passes the result to the query
 * builder. Moves take an item out of one list and put it into the other, so a column normally sits
 * in just one of them. The category box exists for manuscripts only.
 */
#include "exchange/custom_export_window.h"

#include "desk/dialogs.h"
#include "desk/export_dialog.h"
#include "desk/form_widgets.h"
#include "engine/app_state.h"
#include "engine/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kAvailable = QStringLiteral("数据表字段(%1)");
const QString kChosen = QStringLiteral("自定义导出字段(%1)");

} // namespace

// Widgets are created without a parent; adding them to layouts that end up under this dialog hands
// them over to it, so no destructor has to delete them. The lists are filled last, once their
// group boxes exist to show the counts.
CustomExportWindow::CustomExportWindow(ExportTarget target, QWidget *parent)
    : QDialog(parent)
    , target_(target)
    , spec_(custom_export_spec(target))
{
    setWindowTitle(spec_.window_title);
    setObjectName(spec_.window_title);

    available_ = new QListWidget;
    available_->setObjectName(QStringLiteral("列表框_数据表字段"));
    chosen_ = new QListWidget;
    chosen_->setObjectName(QStringLiteral("列表框_自定义导出字段"));
    available_group_ = new QGroupBox(QStringLiteral("数据表字段"));
    available_group_->setObjectName(QStringLiteral("分组框5"));
    (new QVBoxLayout(available_group_))->addWidget(available_);
    chosen_group_ = new QGroupBox(QStringLiteral("自定义导出字段"));
    chosen_group_->setObjectName(QStringLiteral("分组框6"));
    (new QVBoxLayout(chosen_group_))->addWidget(chosen_);

    auto *right = make_button(QStringLiteral("按钮_右移"), QStringLiteral(">>>"), nullptr, false);
    auto *left = make_button(QStringLiteral("按钮_左移"), QStringLiteral("<<<"), nullptr, false);
    auto *up = make_button(QStringLiteral("按钮_上移"), QStringLiteral("上移"), nullptr, false);
    auto *down = make_button(QStringLiteral("按钮_下移"), QStringLiteral("下移"), nullptr, false);
    auto *all = make_button(QStringLiteral("按钮_全选"), QStringLiteral("全选"), nullptr, false);
    auto *clear = make_button(QStringLiteral("按钮_清空"), QStringLiteral("清空"), nullptr, false);
    auto *run = make_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"), nullptr, false);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {right, left, up, down, all, clear})
        moves->addWidget(b);
    moves->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(available_group_, 1);
    lists->addLayout(moves);
    lists->addWidget(chosen_group_, 1);

    keyword_on_ = new QCheckBox(QStringLiteral("附加"));
    keyword_on_->setObjectName(QStringLiteral("选择框_附加"));
    field_ = new QComboBox;
    field_->setObjectName(QStringLiteral("组合框_查询字段"));
    field_->addItems(custom_export_query_fields(target));
    // The box is not editable, so this only selects an existing entry. If the fallback field is
    // masked for the user, it is not in the list and the first entry stays selected.
    field_->setCurrentText(spec_.fallback_field);
    keyword_ = new QLineEdit;
    keyword_->setObjectName(QStringLiteral("编辑框_关键词"));
    auto *keyword_group = new QGroupBox(QStringLiteral("附加关键词条件"));
    auto *kg = new QHBoxLayout(keyword_group);
    kg->addWidget(keyword_on_);
    kg->addWidget(new QLabel(QStringLiteral("查询字段")));
    kg->addWidget(field_);
    kg->addWidget(new QLabel(QStringLiteral("查询关键词")));
    kg->addWidget(keyword_, 1);

    auto *options = new QHBoxLayout;
    if (target == ExportTarget::Articles) {
        // For journals category_ stays null, which request() relies on.
        category_ = new QComboBox;
        category_->setObjectName(QStringLiteral("组合框_拟导出类别"));
        // Free text is allowed, so a category outside the list, such as 收款未清稿, can reach the query
        // builder.
        category_->setEditable(true);
        category_->addItems(custom_export_categories());
        category_->setCurrentText(QStringLiteral("全部稿件"));
        auto *category_group = new QGroupBox(QStringLiteral("类别选项"));
        auto *cg = new QHBoxLayout(category_group);
        cg->addWidget(new QLabel(QStringLiteral("选择拟导出类别")));
        cg->addWidget(category_, 1);
        options->addWidget(category_group);
    }
    options->addWidget(keyword_group, 1);
    options->addWidget(run);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(options);
    resize(760, 560);

    connect(right, &QPushButton::clicked, this, &CustomExportWindow::move_right);
    connect(left, &QPushButton::clicked, this, &CustomExportWindow::move_left);
    connect(up, &QPushButton::clicked, this, [this] { move_within(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_within(1); });
    connect(all, &QPushButton::clicked, this, &CustomExportWindow::select_all);
    connect(clear, &QPushButton::clicked, this, [this] {
        chosen_->clear();
        fill_available();
    });
    connect(run, &QPushButton::clicked, this, &CustomExportWindow::export_to_excel);

    fill_available();
    update_captions();
}

// Loads the full offered list in its original order without looking at chosen_. Call it only while
// chosen_ is empty, or a column would appear on both sides.
void CustomExportWindow::fill_available()
{
    available_->clear();
    available_->addItems(custom_export_columns(target_, app_state()));
    available_group_->setTitle(kAvailable.arg(available_->count()));
}

void CustomExportWindow::update_captions()
{
    available_group_->setTitle(kAvailable.arg(available_->count()));
    chosen_group_->setTitle(kChosen.arg(chosen_->count()));
}

// takeItem() gives up ownership of the item and addItem() passes it to the other list, so nothing
// is copied or deleted. With no current item, or with the same text already chosen, the lists stay
// as they are.
void CustomExportWindow::move_right()
{
    QListWidgetItem *item = available_->currentItem();
    if (item && chosen_->findItems(item->text(), Qt::MatchExactly).isEmpty())
        chosen_->addItem(available_->takeItem(available_->row(item)));
    update_captions();
}

// The item goes to the end of the available list, not back to its former place.
void CustomExportWindow::move_left()
{
    QListWidgetItem *item = chosen_->currentItem();
    if (item)
        available_->addItem(chosen_->takeItem(chosen_->row(item)));
    update_captions();
}

// Moves the current item by one step, -1 up or 1 down. It does nothing without a current item (row
// -1) or at either end of the list.
void CustomExportWindow::move_within(int delta)
{
    const int row = chosen_->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= chosen_->count())
        return;
    // The item is taken out before the insert, so the target counts in the shortened list. With A,
    // B, C, row 0 and delta 1, taking A leaves B, C, and inserting at 1 gives B, A, C.
    chosen_->insertItem(target, chosen_->takeItem(row));
    // Keeps the moved item current, so repeated clicks carry the same column further.
    chosen_->setCurrentRow(target);
}

void CustomExportWindow::select_all()
{
    // The columns already chosen keep their places; the rest follow.
    while (available_->count() > 0)
        chosen_->addItem(available_->takeItem(0));
    update_captions();
}

CustomExportRequest CustomExportWindow::request() const
{
    CustomExportRequest r;
    r.target = target_;
    for (int i = 0; i < chosen_->count(); ++i)
        r.items << chosen_->item(i)->text();
    // Journals keep the request's default category, which the query builder reads for manuscripts
    // only.
    if (category_)
        r.category = category_->currentText();
    r.keyword_on = keyword_on_->isChecked();
    // The text is empty when the box has no entries; the fallback then goes through the builder's
    // own mask test.
    r.field = field_->currentText().isEmpty() ? spec_.fallback_field : field_->currentText();
    r.keyword = keyword_->text();
    return r;
}

// The statement is built before a file name is asked for, so a missing column or keyword is
// reported first. Neither a refused request nor a failed connection gets as far as the file
// dialog.
void CustomExportWindow::export_to_excel()
{
    const CustomExportQuery query = build_custom_export_query(request(), app_state());
    if (!query.ok) {
        Dialogs::information(this, query.message);
        return;
    }
    if (!SharedDatabase::ensure_open())
        return;
    // The writer holds the query by reference, so it must run before this function returns. The
    // connection is fetched when writing starts, not when the dialog opens.
    export_with_file_dialog(this, [&query](const QString &path, const ExportProgress &progress) {
        return write_custom_export(SharedDatabase::db(), query, path, progress);
    });
}

} // namespace manudesk
