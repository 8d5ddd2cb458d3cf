/*
 * Runs the fee category dialog: a grid of the stored categories above an edit panel that shows the
 * current one. The edit panel object holds the mode (idle, adding or changing) and calls back into
 * the window through hooks for starting, saving and refreshing. Starting a change stores the shown
 * values in base_, and a save sends the boxes together with that base so that edits made elsewhere
 * can be detected. A conflict or a deletion elsewhere is settled with the user inside save(),
 * after which the user has to save again. While editing, moving through the grid leaves the boxes
 * alone.
 */
#include "stages/fee_categories_window.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/typed_values.h"
#include "stages/fee_categories.h"
#include "stages/ghost_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

using namespace ghost_ui;
using namespace fee_category_texts;

FeeCategoriesWindow::FeeCategoriesWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kFeeCategoriesTitle);
    setObjectName(kFeeCategoriesTitle);
    model_ = new ListModel(this);
    model_->set_tick_column(false);
    model_->set_money_columns({});
    grid_ = named(new QTableView(this), QStringLiteral("高级表格1"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);

    panel_ = named(new QGroupBox(this), QStringLiteral("分组框_编辑面板"));
    auto *pl = new QGridLayout(panel_);
    // Each field takes three grid columns: label, box and a spare one for a pick list. With col =
    // 1 the label goes to column 3 and the box to column 4.
    auto add_box = [&](const QString &column, int row, int col) {
        auto *e = make_edit(QStringLiteral("编辑框_") + column, panel_);
        pl->addWidget(new QLabel(column, panel_), row, col * 3);
        pl->addWidget(e, row, col * 3 + 1);
        return e;
    };
    code_ = add_box(QStringLiteral("编号"), 0, 0);
    name_ = add_box(QStringLiteral("写费类名"), 0, 1);
    target_ = add_box(QStringLiteral("对象类别"), 1, 0);
    price_ = add_box(QStringLiteral("单价"), 1, 1);
    unit_ = add_box(QStringLiteral("计价单位"), 2, 0);
    sort_ = add_box(QStringLiteral("排序号"), 2, 1);
    note_ = add_box(QStringLiteral("说明"), 3, 0);
    // The number comes from the key proposal, and the two boxes below it are filled from their
    // pick lists, so none of the three accepts typing.
    code_->setReadOnly(true);
    target_->setReadOnly(true);
    unit_->setReadOnly(true);
    // Each validator has its box as parent, so Qt deletes them together.
    price_->setValidator(new TypedValidator(TypedKind::Amount, price_));
    sort_->setValidator(new TypedValidator(TypedKind::WholeNumber, sort_));
    auto *target_combo = new RefillCombo(QStringLiteral("组合框_对象类别"), panel_);
    target_combo->addItems({QStringLiteral("客户"), QStringLiteral("写手")});
    target_combo->set_buddy(target_);
    // The list shows what its box holds: nothing once 新增 empties the box.
    pair_pick_list(target_combo, target_);
    pl->addWidget(target_combo, 1, 2);
    auto *unit_combo = new RefillCombo(QStringLiteral("组合框_计价单位"), panel_);
    unit_combo->addItems({QStringLiteral("千字符"), QStringLiteral("版"), QStringLiteral("篇")});
    unit_combo->set_buddy(unit_);
    pair_pick_list(unit_combo, unit_);
    pl->addWidget(unit_combo, 2, 2);

    new_ = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    modify_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    delete_ = make_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), this, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {new_, modify_, save_, delete_})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(panel_);
    layout->addLayout(buttons);
    resize(820, 520);

    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        // While adding or changing, the boxes hold the user's entries.
        if (!edit_->editing())
            show_row(i.row());
    });
    EditPanel::Hooks hooks;
    hooks.add = [this] { start_new(); };
    hooks.modify = [this] { return start_modify(); };
    hooks.save = [this] { return save(); };
    hooks.saved = [this] { saved(); };
    hooks.changed = [this](EditPanel::Mode) {
        // A locked panel shows grey.
        panel_->setStyleSheet(
            edit_->editing() ? QString() : QStringLiteral("QGroupBox#分组框_编辑面板 { background: rgb(96,96,96); }"));
    };
    edit_ = new EditPanel({new_, modify_, save_, nullptr, delete_}, {panel_}, hooks, this);
    connect(delete_, &QPushButton::clicked, this, &FeeCategoriesWindow::remove);

    // Without a database the window is built but stays empty: opened_ is not set and nothing is
    // loaded.
    if (!SharedDatabase::ensure_open())
        return;
    opened_ = true;
    // The panel needs a mode before reload(), because selecting the first row runs the handler
    // above, which asks whether the user is editing.
    edit_->set_mode(EditPanel::Mode::Idle);
    reload();
}

bool FeeCategoriesWindow::editing() const
{
    return edit_->editing();
}

void FeeCategoriesWindow::reload()
{
    const Outcome loaded = load_fee_categories(SharedDatabase::db(), model_);
    if (!loaded)
        Dialogs::warning(this, loaded.message);
    const QList<int> widths{40, 60, 140, 80, 80, 80, 180, 60};
    // The second bound keeps the loop within the model's columns, which may be fewer than the
    // widths after a failed load.
    for (int i = 0; i < widths.size() && i < model_->columnCount(); ++i)
        grid_->setColumnWidth(i, widths.at(i));
    fit_key_columns(grid_);
    if (model_->data_row_count() > 0) {
        // Selecting the row fills the boxes only if the current row really changes and nobody is
        // editing. The direct show_row(0) fills them in the other cases too.
        grid_->setCurrentIndex(model_->index(0, 0));
        show_row(0);
    }
}

void FeeCategoriesWindow::clear_boxes()
{
    for (QLineEdit *e : {code_, name_, target_, price_, unit_, note_})
        e->clear();
}

void FeeCategoriesWindow::show_row(int row)
{
    clear_boxes();
    if (!model_->is_data_row(row))
        return;
    // Box i takes grid column i + 1, because column 0 is the running number: code_ reads column 1
    // and sort_ column 7. The order must follow the SELECT in load_fee_categories().
    QList<QLineEdit *> boxes{code_, name_, target_, price_, unit_, note_, sort_};
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setText(model_->text(row, i + 1));
}

// The number shown is a proposal. The insert may settle on another one if this has been taken by
// the time the user saves.
void FeeCategoriesWindow::start_new()
{
    clear_boxes();
    const KeyResult k = next_fee_category_code(SharedDatabase::db());
    if (!k.ok)
        Dialogs::warning(this, k.message);
    code_->setText(k.key);
}

bool FeeCategoriesWindow::start_modify()
{
    if (code_->text().isEmpty()) {
        Dialogs::information(this, kNothingToEdit);
        return false;
    }
    // Must be taken before the user types: save() tells the user's changes from others' by
    // comparing with this snapshot.
    base_ = shown();
    return true;
}

// Fills the struct by position, so the boxes must stay in the order of its fields. The texts are
// passed as typed, without parsing.
FeeCategoryInput FeeCategoriesWindow::shown() const
{
    return FeeCategoryInput{code_->text(), name_->text(), target_->text(), price_->text(),
                            unit_->text(), note_->text(), sort_->text()};
}

// Leaves the number box out, since a merge never changes which category is being edited.
void FeeCategoriesWindow::show_category(const FeeCategoryInput &c)
{
    const QList<QPair<QLineEdit *, QString>> boxes{{name_, c.name}, {target_, c.target}, {price_, c.unit_price},
                                                   {unit_, c.unit}, {note_, c.note},     {sort_, c.sort}};
    for (const auto &[box, text] : boxes)
        box->setText(text);
}

bool FeeCategoriesWindow::save()
{
    // Texts that cannot be read stop the save before the database is touched.
    if (!typed_boxes_readable(this, {{price_, QStringLiteral("单价"), TypedKind::Amount},
                                     {sort_, QStringLiteral("排序号"), TypedKind::WholeNumber}}))
        return false;
    const FeeCategoryInput in = shown();
    if (!SharedDatabase::ensure_open())
        return false;
    // A new category has nothing to compare with, so no base is passed; a change passes the
    // snapshot from start_modify().
    const FeeCategorySaveResult r =
        save_fee_category(SharedDatabase::db(), in, edit_->adding(), edit_->adding() ? nullptr : &base_);
    if (r.conflict) {
        // The stored category becomes the base; what the user typed stays.
        if (ask_load_latest(this, r.message)) {
            // A copy is kept for the refill, which needs both the old base and the stored values
            // to tell typed boxes from untouched ones. Say the price was 10, the user typed 12 and
            // 15 is stored now: the box keeps 12, and the next save compares it with 15. If the
            // user declines, base_ stays as it was.
            const FeeCategoryInput base = base_;
            refill_keeping_typing(
                as_widgets(QList<QLineEdit *>{name_, target_, price_, unit_, note_, sort_}),
                [&] { show_category(base); }, [&] { show_category(r.stored); });
            base_ = r.stored;
        }
        // Nothing has been written yet, even when the boxes were refreshed, so this must not count
        // as a save.
        return false;
    }
    if (r.gone) {
        // Deleted elsewhere: the typing becomes a new category, or the panel
        // goes back to the list as stored.
        if (ask_keep_as_new(this, r.message, windowTitle())) {
            // In this mode the next save inserts instead of updating the deleted row. A failed
            // proposal leaves the number box empty, which does no harm because the insert finds
            // its own key.
            edit_->set_mode(EditPanel::Mode::Adding);
            const KeyResult k = next_fee_category_code(SharedDatabase::db());
            code_->setText(k.ok ? k.key : QString());
        } else {
            edit_->set_mode(EditPanel::Mode::Idle);
            // reload() fills the boxes only when the list has a row. If the deleted category was
            // the last one, its texts would otherwise remain.
            clear_boxes();
            reload();
        }
        return false;
    }
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return false;
    }
    return true;
}

// Reading the list again replaces the typed texts with stored values and moves the selection to
// the first row.
void FeeCategoriesWindow::saved()
{
    reload();
    // Enter after a save starts the next category, never reaches 删除.
    new_->setDefault(true);
    new_->setFocus();
}

void FeeCategoriesWindow::remove()
{
    // The question is asked even with nothing chosen, and agreeing only refreshes the list.
    if (code_->text().isEmpty()) {
        // Nothing chosen: nothing to delete.
        if (Dialogs::ok_cancel(this, kConfirmDelete))
            reload();
        return;
    }
    // The category as the boxes show it: number and name.
    ask_and_delete(this, SharedDatabase::db(), fee_category_delete_table(),
                   {ShownRow{code_->text(), {}, name_->text()}}, kConfirmDelete, kDeleteFailed);
    // Runs whatever the outcome, so a category that someone else deleted also disappears from the
    // list.
    reload();
}

} // namespace manudesk
