/*
 * Lets the user edit waybill templates, manage the list of them, and preview and print a waybill
 * for one article. Positions pass between the store and the windows as a map keyed by column name,
 * which WaybillNumberBoxes shows and reads back. The print window gathers texts, positions and
 * background path into a page, builds a report from it and keeps that report for the session.
 * Printing uses the kept report, so new input reaches the paper only after a successful preview.
 * Both list windows create their store before filling the list, and create it anew after an
 * accepted edit.
 */
#include "printing/waybill_windows.h"
#include "printing/pages_print.h"

#include "desk/form_widgets.h"
#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/settings.h"

#include <QDir>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// The waybill page lives for the session: printing before a preview prints
// what the last preview built.
Report &waybill_report()
{
    // Created on the first call and shared by the print windows through the reference.
    // build_preview overwrites it and print reads it, so it holds the last page that was built
    // successfully, whichever window built it.
    static Report report;
    return report;
}

// Gives the short label for a box by dropping as many characters as the item name has: with a
// three-character item, the label starts at the column's fourth character. It relies on the column
// name beginning with the item name and does not check this.
QString suffix_of(const QString &column, const QString &item)
{
    return column.mid(item.size());
}

QGroupBox *group(const QString &title, const QString &name, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(name);
    return g;
}

} // namespace

// Makes one zero-filled edit per column of the item and registers each in boxes_ under its column
// name. The widgets belong to the returned group, and boxes_ only points at them, so it must not
// be used once the group is destroyed. Call it once per item: a second call would replace the
// earlier entries, and set_values and values would no longer reach the first edits.
QWidget *WaybillNumberBoxes::make_group(const QString &item, QWidget *parent)
{
    auto *g = new QGroupBox(item, parent);
    g->setObjectName(QStringLiteral("分组框_") + item);
    auto *grid = new QGridLayout(g);
    int i = 0;
    for (const QString &column : waybill_item_columns(item)) {
        auto *edit = new QLineEdit(QStringLiteral("0"), g);
        edit->setObjectName(QStringLiteral("编辑框_") + column);
        auto *validator = new QDoubleValidator(edit);
        // Standard notation keeps out exponent forms such as 1e3, which the validator's default
        // notation would accept.
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        // Room for a position such as "13.5" at any window size.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000.00")) + 14);
        // The upper limit is 70 pixels unless a wide font makes the minimum larger. Then both
        // limits are equal, so the maximum never falls below the minimum.
        edit->setMaximumWidth(qMax(70, edit->minimumWidth()));
        // Three label and edit pairs make a row, so the grid has six columns. The fifth column of
        // an item, i = 4, gets its label at row 1, column 2 and its edit at row 1, column 3.
        grid->addWidget(new QLabel(suffix_of(column, item), g), i / 3, (i % 3) * 2);
        grid->addWidget(edit, i / 3, (i % 3) * 2 + 1);
        boxes_.insert(column, edit);
        ++i;
    }
    return g;
}

// Goes through the boxes rather than the given map: a column missing from the map is shown as
// zero, so nothing of the previous template remains, and a number without a box is ignored.
void WaybillNumberBoxes::set_values(const QMap<QString, double> &numbers)
{
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it)
        it.value()->setText(number_text(numbers.value(it.key(), 0.0)));
}

// Returns an entry for every registered box, including those on a tab that is not in front, so the
// result covers the whole layout and not just the edited fields.
QMap<QString, double> WaybillNumberBoxes::values() const
{
    QMap<QString, double> out;
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it)
        out.insert(it.key(), number_from_text(it.value()->text()));
    return out;
}

// Reaches only the boxes made so far, so it has to follow the make_group calls. set_values still
// works afterwards, because read-only stops typing and not setText.
void WaybillNumberBoxes::set_read_only(bool on)
{
    for (QLineEdit *e : boxes_)
        e->setReadOnly(on);
}

// ---------------------------------------------------------------- editor

WaybillEditorDialog::WaybillEditorDialog(bool adding, const QString &key, QWidget *parent)
    : QDialog(parent)
    , adding_(adding)
    , key_(key)
{
    // The form and its connections are finished before the store is looked at, so the dialog can
    // still be shown when the store did not open. It then starts with blank texts and zeros.
    setObjectName(waybill_texts::kEditorTitle);
    setWindowTitle(waybill_texts::kEditorTitle);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    number_ = make_edit(QStringLiteral("编辑框_编号"), this);
    // The number is not typed: it comes from next_number for a new template, or from the loaded
    // one.
    number_->setReadOnly(true);
    name_ = make_edit(QStringLiteral("编辑框_快递单名称"), this);
    order_ = new QLineEdit(QStringLiteral("0"), this);
    order_->setObjectName(QStringLiteral("编辑框_序号"));
    // This validator acts on typing; the range of 0 to 999999 is checked in save.
    order_->setValidator(new TypedValidator(TypedKind::WholeNumber, order_));
    picture_ = make_edit(QStringLiteral("编辑框_快递单样图"), this);
    picture_->setReadOnly(true);
    auto *pick = make_button(QStringLiteral("按钮_选择样图"), QStringLiteral("选择"), this);
    form->addWidget(new QLabel(QStringLiteral("编号"), this), 0, 0);
    form->addWidget(number_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("快递单名称"), this), 0, 2);
    form->addWidget(name_, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("排序序号"), this), 1, 0);
    form->addWidget(order_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("请输入自然数作为排序号，在快递单打印界面的顺序以此为据"), this), 1, 2, 1,
                    2);
    form->addWidget(new QLabel(QStringLiteral("加入快递单样图"), this), 2, 0);
    form->addWidget(picture_, 2, 1, 1, 2);
    form->addWidget(pick, 2, 3);
    auto *hint = new QLabel(
        QStringLiteral("请用JPG格式图片作为样图。为确保预览准确，请用快递单扫描成图，并保持长宽比例不变。"), this);
    hint->setWordWrap(true);
    form->addWidget(hint, 3, 0, 1, 4);
    layout->addLayout(form);

    auto *positions = new QGroupBox(QStringLiteral("输出位置设置（单位为厘米CM）"), this);
    auto *pgrid = new QGridLayout(positions);
    int i = 0;
    for (const QString &item : waybill_items()) {
        pgrid->addWidget(boxes_.make_group(item, positions), i / 4, i % 4);
        ++i;
    }
    auto *explain = new QLabel(
        QStringLiteral("[左]指由左边沿起往右量测的长度；[上]指由上边沿起往下量测的长度。请按实际测量所得的数值填写。"),
        positions);
    explain->setWordWrap(true);
    // Four groups make a row, so eight items fill rows 0 and 1 (the last, i = 7, lands at row 1,
    // column 3) and row 2 is free for this text. A ninth item would land in the same cell, and the
    // text would have to move down.
    pgrid->addWidget(explain, 2, 0, 1, 4);
    layout->addWidget(positions);

    auto *buttons = new QHBoxLayout;
    new_button_ = make_button(QStringLiteral("按钮_新增模板"), QStringLiteral("新增模板"), this);
    auto *save_button = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存快递单模板"), this);
    buttons->addStretch();
    buttons->addWidget(new_button_);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);

    connect(pick, &QPushButton::clicked, this, &WaybillEditorDialog::pick_picture);
    connect(new_button_, &QPushButton::clicked, this, &WaybillEditorDialog::new_template);
    connect(save_button, &QPushButton::clicked, this, &WaybillEditorDialog::save);

    if (!store_.is_open()) {
        Dialogs::warning(this, waybill_texts::kOpenFailed);
        return;
    }
    if (adding_) {
        new_template();
    } else {
        // When an existing template is changed, a click on this button would run new_template,
        // which sets adding_, and save would then add a template instead of changing the one under
        // key_.
        new_button_->hide();
        if (const auto t = store_.load(key_)) {
            number_->setText(t->number);
            order_->setText(QString::number(t->order));
            name_->setText(t->name);
            boxes_.set_values(t->numbers);
            picture_->setText(t->picture);
            // Remembers the name as loaded, because save hands it to the store beside the name now
            // in the box, which may have been changed.
            current_name_ = t->name;
        }
    }
}

// Runs both when the dialog opens for adding and on the button. It takes a fresh number from the
// store and empties the name and picture, but leaves the position boxes alone, so their numbers
// carry over to the new template.
void WaybillEditorDialog::new_template()
{
    number_->setText(store_.next_number());
    name_->clear();
    picture_->clear();
    order_->setText(QStringLiteral("0"));
    // Makes the next save an addition; save passes this flag on to the store.
    adding_ = true;
}

// Puts only the path in the box; the picture itself is neither loaded nor copied here. Cancelling
// gives an empty path and keeps the earlier choice.
void WaybillEditorDialog::pick_picture()
{
    const QString path =
        Dialogs::open_file(this, QStringLiteral("选择快递单样图"), QStringLiteral("JPG图片 (*.jpg *.jpeg)"));
    if (!path.isEmpty())
        picture_->setText(path);
}

// Checks the order number first, then collects the form into one template and hands it to the
// store. A failed check or a refused save returns early, so the dialog stays open with everything
// typed still in it.
void WaybillEditorDialog::save()
{
    if (!typed_boxes_readable(this, {TypedBox{order_, QStringLiteral("序号"), TypedKind::WholeNumber, 0, 999999}}))
        return;
    WaybillTemplate t;
    t.number = number_->text();
    t.name = name_->text();
    t.order = whole_from_text(order_->text());
    t.picture = picture_->text();
    t.numbers = boxes_.values();
    // The new values travel with the old key and old name, so the store is told both what to write
    // and which template was opened.
    const WaybillResult r = store_.save(t, adding_, key_, current_name_);
    if (!r.ok) {
        // A failure without a message of its own is reported with the text for a store that could
        // not be opened.
        Dialogs::warning(this, r.message.isEmpty() ? waybill_texts::kOpenFailed : r.message);
        return;
    }
    saved_ = true;
    accept();
}

// ---------------------------------------------------------------- manager

WaybillManagerWindow::WaybillManagerWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(waybill_texts::kManagerTitle);
    setWindowTitle(waybill_texts::kManagerTitle);
    resize(1000, 640);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("列表框1"));
    left->addWidget(list_);
    auto *add_button = make_button(QStringLiteral("按钮_添加快递单"), QStringLiteral("添加"), this);
    auto *modify_button = make_button(QStringLiteral("按钮_修改快递单"), QStringLiteral("修改"), this);
    auto *delete_button = make_button(QStringLiteral("按钮_删除快递单"), QStringLiteral("删除"), this, false);
    auto *row = new QHBoxLayout;
    row->addWidget(add_button);
    row->addWidget(modify_button);
    row->addWidget(delete_button);
    left->addLayout(row);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *positions = new QGroupBox(QStringLiteral("输出位置设置（单位为 厘米CM）"), this);
    auto *pgrid = new QGridLayout(positions);
    int i = 0;
    for (const QString &item : waybill_items()) {
        // Three a row: the picture beside them keeps its room.
        pgrid->addWidget(boxes_.make_group(item, positions), i / 3, i % 3);
        ++i;
    }
    // The manager only displays positions; changing them goes through the editor. This has to come
    // after the loop above, since it affects only boxes that already exist.
    boxes_.set_read_only(true);
    right->addWidget(positions);
    auto *sample = new QGroupBox(QStringLiteral("快递单样图"), this);
    auto *sl = new QVBoxLayout(sample);
    picture_ = new ScaledPicture(sample);
    picture_->setObjectName(QStringLiteral("图片框1"));
    picture_->setMinimumHeight(200);
    sl->addWidget(picture_);
    right->addWidget(sample, 1);
    auto *reminder = new QLabel(waybill_texts::kReminder, this);
    reminder->setWordWrap(true);
    right->addWidget(reminder);
    layout->addLayout(right, 4);

    // The row argument is ignored because show_selected asks the list for its current item, which
    // also lets fill_list call it directly.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int) { show_selected(); });
    connect(add_button, &QPushButton::clicked, this, &WaybillManagerWindow::add);
    connect(modify_button, &QPushButton::clicked, this, &WaybillManagerWindow::modify);
    connect(delete_button, &QPushButton::clicked, this, &WaybillManagerWindow::remove);

    // The store must exist before fill_list, which uses the pointer without a check. After a
    // failed opening the object is still there and the list is still asked for.
    store_ = std::make_unique<WaybillStore>();
    if (!store_->is_open())
        Dialogs::warning(this, waybill_texts::kOpenFailed);
    fill_list();
}

void WaybillManagerWindow::reopen()
{
    // Destroys the old store before the new one is constructed. Assigning directly would construct
    // the new one first, and for a moment both would exist.
    store_.reset();
    store_ = std::make_unique<WaybillStore>();
    if (!store_->is_open())
        Dialogs::warning(this, waybill_texts::kOpenFailed);
    fill_list();
}

// Rebuilds the list and selects the first row, so a selection made earlier is not kept.
void WaybillManagerWindow::fill_list()
{
    // Clearing and refilling change the current row. Without the blocker, show_selected would run
    // on half-built states, and a second time for the row set below.
    QSignalBlocker block(list_);
    list_->clear();
    // Forgotten before the refill, so that with an empty list modify and remove find no key and do
    // nothing.
    selected_name_.clear();
    selected_key_.clear();
    for (const auto &[number, name] : store_->list()) {
        auto *item = new QListWidgetItem(name, list_);
        // The row shows only the name, while the number travels along as item data. Templates with
        // equal names therefore stay distinct, since loading and removing go by number.
        item->setData(Qt::UserRole, number);
    }
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
        show_selected();
    }
}

void WaybillManagerWindow::show_selected()
{
    QListWidgetItem *item = list_->currentItem();
    if (!item)
        return;
    selected_name_ = item->text();
    selected_key_ = item->data(Qt::UserRole).toString();
    const auto t = store_->load(selected_key_);
    if (!t)
        return;
    boxes_.set_values(t->numbers);
    // The stored picture is a path read at this moment. If the file is missing or unreadable,
    // QPixmap is null rather than an error.
    picture_->set_picture(QPixmap(t->picture));
}

// Passes an empty key, since an added template has none yet. reopen uses this window's members, so
// it runs only when exec_guarded returns true.
void WaybillManagerWindow::add()
{
    // The window may be closed while the editor waits.
    if (exec_guarded(new WaybillEditorDialog(true, {}, this), this))
        reopen();
}

void WaybillManagerWindow::modify()
{
    if (selected_key_.isEmpty())
        return;
    // The window may be closed while the editor waits.
    if (exec_guarded(new WaybillEditorDialog(false, selected_key_, this), this))
        reopen();
}

// Removes the selected template after a confirmation. The list is refilled whether or not the
// store agreed, so it shows what the store now holds.
void WaybillManagerWindow::remove()
{
    if (selected_key_.isEmpty())
        return;
    if (!Dialogs::ok_cancel(this, waybill_texts::kAskDelete))
        return;
    const WaybillResult r = store_->remove(selected_key_);
    if (!r.ok)
        Dialogs::warning(this, r.message);
    fill_list();
}

// ---------------------------------------------------------------- print window

WaybillPrintWindow::WaybillPrintWindow(const QString &article_number, QWidget *parent)
    : QDialog(parent)
    , article_number_(article_number)
{
    setObjectName(waybill_texts::kPrintTitle);
    setWindowTitle(waybill_texts::kPrintTitle);
    resize(1200, 760);
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    // Left column: templates and positions.
    auto *left = group(QString(), QStringLiteral("分组框_左"), this);
    auto *ll = new QVBoxLayout(left);
    auto *menu = new QWidget(left);
    menu->setObjectName(QStringLiteral("外形框_模板列表菜单框"));
    auto *ml = new QHBoxLayout(menu);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(QStringLiteral("快递单模板列表"), menu));
    // Adds each button to the menu row as it is made, so the order of the calls below is the order
    // on screen.
    auto tool = [&](const QString &name, const QString &tip, const QString &text) {
        auto *b = new QToolButton(menu);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setText(text);
        ml->addWidget(b);
        return b;
    };
    auto *add_b = tool(QStringLiteral("超级按钮_添加模板"), QStringLiteral("添加新模板"), QStringLiteral("添加"));
    auto *mod_b = tool(QStringLiteral("超级按钮_修改模板"), QStringLiteral("修改当前选中模板"), QStringLiteral("修改"));
    auto *del_b = tool(QStringLiteral("超级按钮_删除模板"), QStringLiteral("删除当前选中模板"), QStringLiteral("删除"));
    auto *ref_b = tool(QStringLiteral("超级按钮_刷新模板"), QStringLiteral("刷新模板列表"), QStringLiteral("刷新"));
    auto *sav_b = tool(QStringLiteral("超级按钮_保存模板"), QStringLiteral("保存配置信息"), QStringLiteral("保存"));
    auto *help_b = tool(QStringLiteral("超级按钮_帮助"), QStringLiteral("查看帮助信息"), QStringLiteral("?"));
    help_b->setEnabled(false);
    ll->addWidget(menu);
    auto *list_frame = new QWidget(left);
    list_frame->setObjectName(QStringLiteral("外形框_快递单列表外框"));
    auto *lf = new QVBoxLayout(list_frame);
    lf->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(list_frame);
    list_->setObjectName(QStringLiteral("列表框1"));
    lf->addWidget(list_);
    ll->addWidget(list_frame, 1);
    auto *positions =
        group(QStringLiteral("快递单项目输出位置（单位：厘米）"), QStringLiteral("分组框_快递单位置"), left);
    auto *pl = new QVBoxLayout(positions);
    auto *tabs = new QTabWidget(positions);
    tabs->setObjectName(QStringLiteral("高级选择夹_快递单项目位置"));
    // Spreads the items over three tabs, but all their boxes register in the same boxes_, so
    // loading, previewing and saving treat the tabs as one layout. An item left out here would
    // have no boxes, and values would not return its columns.
    const QList<QPair<QString, QStringList>> pages = {
        {QStringLiteral("收件项目"),
         {QStringLiteral("收件人"), QStringLiteral("收件电话"), QStringLiteral("收件地址")}},
        {QStringLiteral("寄件项目"),
         {QStringLiteral("寄件人"), QStringLiteral("寄件电话"), QStringLiteral("寄件地址")}},
        {QStringLiteral("其他项目"), {QStringLiteral("内件品名"), QStringLiteral("内件数量")}}};
    for (const auto &[title, items] : pages) {
        auto *page = new QWidget(tabs);
        auto *vl = new QVBoxLayout(page);
        for (const QString &item : items)
            vl->addWidget(boxes_.make_group(item, page));
        vl->addStretch();
        tabs->addTab(page, title);
    }
    pl->addWidget(tabs);
    ll->addWidget(positions);
    columns->addWidget(left, 2);

    // Right column: texts, background, commands, preview.
    auto *right = group(QString(), QStringLiteral("分组框_右"), this);
    auto *rl = new QVBoxLayout(right);
    auto *info = group(QString(), QStringLiteral("分组框_文章信息"), right);
    auto *il = new QHBoxLayout(info);
    auto *number_label = new QLabel(info);
    number_label->setObjectName(QStringLiteral("标签_文章编号"));
    auto *title_label = new QLabel(info);
    title_label->setObjectName(QStringLiteral("标签_文章标题"));
    il->addWidget(new QLabel(QStringLiteral("文章编号："), info));
    il->addWidget(number_label);
    il->addSpacing(20);
    il->addWidget(new QLabel(QStringLiteral("文章标题："), info));
    il->addWidget(title_label, 1);
    rl->addWidget(info);

    auto *content = group(QStringLiteral("快递单项目内容"), QStringLiteral("分组框_快递单内容"), right);
    auto *cl = new QGridLayout(content);
    // label, report box, row, column (a column of -1 spans the whole row)
    struct Field {
        const char *label;
        const char *box;
        int row;
        int column;
    };
    // Label and box name differ for the sender's phone and address: the label 寄件电话 belongs to the
    // box 寄件人电话. The box name is the key in texts_ and in the page given to the report, so
    // look-ups must use it and not the label.
    const Field fields[] = {{"收件人", "收件人", 0, 0},       {"收件电话", "收件电话", 0, 2},
                            {"收件地址", "收件地址", 1, -1},  {"寄件人", "寄件人", 2, 0},
                            {"寄件电话", "寄件人电话", 2, 2}, {"寄件地址", "寄件人地址", 3, -1},
                            {"内件品名", "内件品名", 4, 0},   {"内件数量", "内件数量", 4, 2}};
    for (const Field &f : fields) {
        const QString box = QString::fromUtf8(f.box);
        auto *edit = make_edit(QStringLiteral("编辑框_") + box, content);
        texts_.insert(box, edit);
        // A column of -1 puts the label in column 0 and lets the edit span columns 1 to 3. A
        // column of 2 puts the label in column 2 and the edit in column 3.
        const int col = f.column < 0 ? 0 : f.column;
        cl->addWidget(new QLabel(QString::fromUtf8(f.label), content), f.row, col);
        cl->addWidget(edit, f.row, col + 1, 1, f.column < 0 ? 3 : 1);
    }
    // Starting contents that the user can overwrite. value returns a null pointer for an unknown
    // key, so the names here and below must match the box names in the table exactly.
    texts_.value(QStringLiteral("内件品名"))->setText(QStringLiteral("杂志"));
    texts_.value(QStringLiteral("内件数量"))->setText(QStringLiteral("1"));
    rl->addWidget(content);

    auto *bg = group(QString(), QStringLiteral("分组框_背景图"), right);
    auto *bl = new QHBoxLayout(bg);
    background_ = make_edit(QStringLiteral("编辑框_快递单背景图"), bg);
    background_->setReadOnly(true);
    auto *pick_bg = new QToolButton(bg);
    pick_bg->setObjectName(QStringLiteral("超级按钮_选择背景图"));
    pick_bg->setText(QStringLiteral("选择要作为背景参考图的图片"));
    bl->addWidget(new QLabel(QStringLiteral("快递单背景图"), bg));
    bl->addWidget(background_, 1);
    bl->addWidget(pick_bg);
    rl->addWidget(bg);

    auto *cmds = group(QString(), QStringLiteral("分组框_打印按钮区"), right);
    auto *cml = new QHBoxLayout(cmds);
    auto *preview_b = make_button(QStringLiteral("按钮_预览效果"), QStringLiteral("预览效果"), cmds);
    auto *sender_b = make_button(QStringLiteral("按钮_保存寄刊信息"), QStringLiteral("保存寄件人信息"), cmds);
    auto *layout_b = make_button(QStringLiteral("按钮_保存配置"), QStringLiteral("保存配置信息"), cmds);
    auto *print_b = make_button(QStringLiteral("按钮_打印"), QStringLiteral("打印快递单"), cmds);
    for (QPushButton *b : {preview_b, sender_b, layout_b, print_b})
        cml->addWidget(b);
    rl->addWidget(cmds);

    auto *frame = new QWidget(right);
    frame->setObjectName(QStringLiteral("外形框_预览区"));
    auto *fl = new QVBoxLayout(frame);
    fl->setContentsMargins(0, 0, 0, 0);
    view_ = new ReportView(frame);
    view_->setObjectName(QStringLiteral("打印显示器1"));
    fl->addWidget(view_);
    rl->addWidget(frame, 1);
    columns->addWidget(right, 3);

    auto *bottom = group(QString(), QStringLiteral("分组框_底"), this);
    auto *bol = new QHBoxLayout(bottom);
    bol->addWidget(new QLabel(waybill_texts::kReminder, bottom));
    outer->addWidget(bottom);

    // The row is -1 when the list has no current item; there is nothing to load then.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            select_template();
    });
    connect(add_b, &QToolButton::clicked, this, [this] { open_editor(true); });
    connect(mod_b, &QToolButton::clicked, this, [this] { open_editor(false); });
    connect(del_b, &QToolButton::clicked, this, &WaybillPrintWindow::remove_template);
    connect(ref_b, &QToolButton::clicked, this, &WaybillPrintWindow::reopen);
    connect(sav_b, &QToolButton::clicked, this, &WaybillPrintWindow::save_layout);
    connect(pick_bg, &QToolButton::clicked, this, &WaybillPrintWindow::pick_background);
    connect(preview_b, &QPushButton::clicked, this, &WaybillPrintWindow::build_preview);
    connect(sender_b, &QPushButton::clicked, this, &WaybillPrintWindow::save_sender);
    connect(layout_b, &QPushButton::clicked, this, &WaybillPrintWindow::save_layout);
    connect(print_b, &QPushButton::clicked, this, &WaybillPrintWindow::print);

    // Opening: template file, manuscript, sender, template list.
    store_ = std::make_unique<WaybillStore>();
    if (!store_->is_open())
        Dialogs::warning(this, waybill_texts::kOpenFailed);
    number_label->setText(article_number_);
    // The receiver comes from the shared database by article number. A field missing from the map
    // gives an empty text, which the user can fill in by hand.
    const QMap<QString, QString> receiver = read_waybill_receiver(SharedDatabase::db(), article_number_);
    title_label->setText(receiver.value(QStringLiteral("文章标题")));
    texts_.value(QStringLiteral("收件人"))->setText(receiver.value(QStringLiteral("收刊人")));
    texts_.value(QStringLiteral("收件电话"))->setText(receiver.value(QStringLiteral("联系电话")));
    texts_.value(QStringLiteral("收件地址"))->setText(receiver.value(QStringLiteral("寄刊地址")));
    const WaybillSender sender = load_waybill_sender();
    texts_.value(QStringLiteral("寄件人"))->setText(sender.name);
    texts_.value(QStringLiteral("寄件人电话"))->setText(sender.phone);
    texts_.value(QStringLiteral("寄件人地址"))->setText(sender.address);
    // Comes last because selecting the first template builds a preview at once, and that preview
    // reads the receiver and sender texts set above.
    fill_list();
}

const Report &WaybillPrintWindow::report() const
{
    return waybill_report();
}

// Serves both the refresh button and the return from the editor. When the new list has rows, the
// first one is selected, and its stored positions and background replace what was in the boxes.
void WaybillPrintWindow::reopen()
{
    store_.reset();
    store_ = std::make_unique<WaybillStore>();
    if (!store_->is_open())
        Dialogs::warning(this, waybill_texts::kOpenFailed);
    fill_list();
}

// Writes each row as number*name, the form from which select_template takes the key, so the two
// must change together.
void WaybillPrintWindow::fill_list()
{
    {
        QSignalBlocker block(list_);
        list_->clear();
        for (const auto &[number, name] : store_->list())
            list_->addItem(number + QLatin1Char('*') + name);
    }
    if (list_->count() > 0) {
        // Keeps setCurrentRow from calling select_template through the signal; the direct call
        // below then loads the template and builds the preview once instead of twice.
        QSignalBlocker block(list_);
        list_->setCurrentRow(0);
        select_template();
    }
}

void WaybillPrintWindow::select_template()
{
    QListWidgetItem *item = list_->currentItem();
    if (!item)
        return;
    // Takes the text before the first asterisk: "3*A*B" gives "3". A name may therefore contain an
    // asterisk, but a number may not.
    key_ = item->text().section(QLatin1Char('*'), 0, 0);
    if (const auto t = store_->load(key_)) {
        boxes_.set_values(t->numbers);
        background_->setText(t->picture);
    }
    // Built even when the template could not be loaded, from whatever the boxes hold.
    build_preview();
}

// Collects the present contents of the boxes, saved or not, so a layout can be tried out before it
// is stored.
void WaybillPrintWindow::build_preview()
{
    WaybillPage page;
    for (auto it = texts_.begin(); it != texts_.end(); ++it)
        page.texts.insert(it.key(), it.value()->text());
    page.numbers = boxes_.values();
    page.background = background_->text();
    // Built in a local report first. If building fails, the shared report and the view both keep
    // the previous page.
    Report report;
    if (const Outcome built = build_waybill_report(report, page); !built) {
        Dialogs::warning(this, built.message);
        return;
    }
    // Printing and the view receive the same report, so the paper follows what was last previewed.
    waybill_report() = report;
    view_->set_report(report);
}

// Starts in the 快递单 folder of the data directory. The choice affects the preview at once, but
// reaches the template only through save_layout.
void WaybillPrintWindow::pick_background()
{
    const QString dir = QDir(data_dir()).filePath(QStringLiteral("快递单"));
    const QString path = Dialogs::open_file(this, QStringLiteral("选择要作为背景参考图的图片"),
                                            QStringLiteral("JPG图片 (*.jpg *.jpeg)"), dir);
    if (path.isEmpty())
        return;
    background_->setText(path);
    build_preview();
}

// Stores the positions and the background path under the selected key. The receiver, sender and
// content texts are not part of it.
void WaybillPrintWindow::save_layout()
{
    if (!check_command(this, cmd::快递单打印配置))
        return;
    if (key_.isEmpty())
        return;
    const WaybillResult r = store_->save_layout(key_, boxes_.values(), background_->text());
    if (!r.ok) {
        Dialogs::warning(this, r.message.isEmpty() ? waybill_texts::kOpenFailed : r.message);
        return;
    }
    Dialogs::information(this, waybill_texts::kLayoutSaved);
    // Refilling selects the first row again, so after saving another template the window shows the
    // first one.
    fill_list();
}

// Independent of the templates: it needs no selected key and takes only the three sender boxes,
// passed in the order name, phone, address. The next print window starts with what
// load_waybill_sender returns.
void WaybillPrintWindow::save_sender()
{
    const Outcome saved = save_waybill_sender({texts_.value(QStringLiteral("寄件人"))->text(),
                                               texts_.value(QStringLiteral("寄件人电话"))->text(),
                                               texts_.value(QStringLiteral("寄件人地址"))->text()});
    if (!saved) {
        Dialogs::warning(this, saved.message);
        return;
    }
    Dialogs::information(this, waybill_texts::kSenderSaved);
}

// Does not build anything itself, so text or positions changed since the last successful preview
// are not printed until the preview is built again.
void WaybillPrintWindow::print()
{
    print_report(this, waybill_report(), true);
}

void WaybillPrintWindow::open_editor(bool adding)
{
    // The templates are shared: changed only by those the template manager admits.
    if (!check_command(this, cmd::快递单打印配置))
        return;
    // Adding needs no selection; changing does, because the editor loads the template by this key.
    if (!adding && key_.isEmpty())
        return;
    // The window may be closed while the editor waits.
    if (exec_guarded(new WaybillEditorDialog(adding, key_, this), this))
        reopen();
}

// Checks the right and the selection before it asks, so the question appears only when a removal
// can be attempted.
void WaybillPrintWindow::remove_template()
{
    if (!check_command(this, cmd::快递单打印配置))
        return;
    if (key_.isEmpty())
        return;
    if (!Dialogs::ok_cancel(this, waybill_texts::kAskDelete))
        return;
    const WaybillResult r = store_->remove(key_);
    if (!r.ok)
        Dialogs::warning(this, r.message);
    // fill_list sets a new key only when a row remains. Without clearing it here, removing the
    // last template would leave its key in place for later commands.
    key_.clear();
    fill_list();
}

} // namespace manudesk
