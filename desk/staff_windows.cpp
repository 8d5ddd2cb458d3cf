/*
 * Gives the desk its two employee windows: a list with a read-only card beside it, and a modal
 * editor for adding or changing one employee. Picking a row stores the employee number, and the
 * card is then read from the database by that number, not from the list item. The editor gets the
 * same number, works in an add, modify or idle mode, and reports a save by signal so the list
 * behind it can read again. A change is saved together with the record as it was loaded, so a form
 * without a loaded record cannot be saved as a change. Both windows build their rights check boxes
 * with the same helpers, and the Chinese column and right names double as labels, object name
 * parts and map keys.
 */
#include "desk/staff_windows.h"
#include "desk/form_widgets.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/export_dialog.h"
#include "desk/openers.h"
#include "engine/date_text.h"
#include "engine/rights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Each text is the check box's caption, part of its object name and the key handed to the record's
// rights.get() and rights.set(). Rewording one here therefore changes which right is read and
// stored, not just the label.
const QStringList kModuleRights = {QStringLiteral("系统管理"), QStringLiteral("客户管理"), QStringLiteral("期刊管理"),
                                   QStringLiteral("写手管理"), QStringLiteral("财务管理"), QStringLiteral("作者管理"),
                                   QStringLiteral("代理管理")};
const QStringList kFlowRights = {QStringLiteral("收稿登记"), QStringLiteral("代写管理"), QStringLiteral("审稿管理"),
                                 QStringLiteral("出刊管理"), QStringLiteral("文稿转让")};
// These two fill row 0 of their group. rights_panel() puts the explanation in row 1, so a fifth
// entry would land on top of it.
const QStringList kScopeRights = {QStringLiteral("总览文稿"), QStringLiteral("查看出手价")};
const QString kScopeExplanation =
    QStringLiteral("对于管理员（admin）以外的用户，文稿处理范围默认为仅限于自己所收的稿子。如果需要某员工在流程中具有处"
                   "理全部文稿的权限，请赋予其总览文稿的权限。");
const QString kHiddenColumn = QStringLiteral("对其屏蔽的文稿信息项");

RefillCombo *named_combo(const QString &column, const QStringList &items, QWidget *parent)
{
    auto *c = new RefillCombo(QStringLiteral("组合框_") + column, parent);
    c->addItems(items);
    return c;
}

// Adds its boxes to `boxes` instead of returning them, so repeated calls with one map collect the
// rights of several groups. The grid is four wide: of the seven module rights, index 3 ends row 0
// at column 3 and index 6 goes to row 1, column 2.
QGroupBox *rights_group(const QString &title, const QStringList &rights, QMap<QString, QCheckBox *> &boxes,
                        QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < rights.size(); ++i) {
        auto *box = new QCheckBox(rights.at(i), group);
        box->setObjectName(QStringLiteral("选择框_") + rights.at(i));
        boxes.insert(rights.at(i), box);
        grid->addWidget(box, i / 4, i % 4);
    }
    return group;
}

// The three groups of rights; the hidden-column row goes into the third.
QWidget *rights_panel(QMap<QString, QCheckBox *> &boxes, QWidget *hidden_row, QGroupBox **scope_out, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rights_group(QStringLiteral("功能模块权限"), kModuleRights, boxes, panel));
    layout->addWidget(rights_group(QStringLiteral("文章流程管理权限"), kFlowRights, boxes, panel));
    QGroupBox *scope = rights_group(QStringLiteral("文稿处理范围权限"), kScopeRights, boxes, panel);
    // The cast holds because rights_group() gives its group a QGridLayout; a different layout
    // there would break this line.
    auto *grid = static_cast<QGridLayout *>(scope->layout());
    auto *explanation = new QLabel(kScopeExplanation, scope);
    explanation->setWordWrap(true);
    grid->addWidget(explanation, 1, 0, 1, 4);
    grid->addWidget(hidden_row, 2, 0, 1, 4);
    layout->addWidget(scope);
    layout->addStretch();
    // The card passes null here. The editor keeps the group because toggle_chooser() positions its
    // panel against it.
    if (scope_out)
        *scope_out = scope;
    return panel;
}

// Shows a scaled copy fitted into the label, so a 600 x 600 picture becomes 120 x 120 in the 120 x
// 150 box. Empty bytes and bytes Qt cannot decode both clear the label, which keeps the previous
// employee's photo from staying on show.
void show_photo_in(QLabel *label, const QByteArray &bytes)
{
    QPixmap pix;
    if (!bytes.isEmpty() && pix.loadFromData(bytes))
        label->setPixmap(pix.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        label->setPixmap(QPixmap());
}

QLabel *photo_box(QWidget *parent)
{
    auto *photo = new QLabel(parent);
    photo->setObjectName(QStringLiteral("图片框_照片"));
    // The size has to be fixed: show_photo_in() scales to label->size(), and the editor's
    // constructor already loads a photo before the window has been laid out.
    photo->setFixedSize(120, 150);
    photo->setFrameShape(QFrame::Box);
    photo->setAlignment(Qt::AlignCenter);
    return photo;
}

} // namespace

// The list is split once, on the first call, and shared afterwards; callers get a reference to
// that static list. The editor's preset nation is the first entry, so reordering the list calls
// for a look at that default too.
const QStringList &nation_items()
{
    static const QStringList items =
        QStringLiteral(
            "阿昌族,白族,保安族,布依族,朝鲜族,藏族,达翰尔族,德昂族,侗族,独龙族,俄罗斯族,鄂伦春族,鄂温克族,高山族,"
            "哈尼族,合萨克族,傣族,汉族,赫哲族,回族,基诺族,京族,塔塔尔族,景颇族,柯尔克孜族,拉祜族,黎族,珞巴族,满族,"
            "毛南族,门巴族,蒙古族,苗族,仫佬族,纳西族,普米族,羌族,布朗族,撒拉族,畲族,水族,东乡族,傈僳族,塔吉克族,"
            "怒族,土家族,土族,佤族,维吾尔族,乌孜别克族,锡伯族,瑶族,彝族,仡佬族,裕固族,壮族")
            .split(QLatin1Char(','));
    return items;
}

// --- 员工管理 -----------------------------------------------------------------------

StaffListWindow::StaffListWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(staff_texts::kListTitle);
    setWindowTitle(staff_texts::kListTitle);

    // Search bar.
    sort_ = new QComboBox(this);
    sort_->setObjectName(QStringLiteral("组合框_排序"));
    sort_->addItems(staff_sort_fields());
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("组合框_查询字段"));
    field_->addItems(staff_search_fields());
    word_ = make_edit(QStringLiteral("编辑框_查询关键词"), this);
    auto *search = make_button(QStringLiteral("按钮_查询"), QStringLiteral("查询"), this, false);
    auto *refresh = make_button(QStringLiteral("按钮_刷新数据"), QStringLiteral("刷新数据"), this, false);
    auto *add = make_button(QStringLiteral("按钮_添加员工"), QStringLiteral("添加员工"), this, false);
    auto *modify = make_button(QStringLiteral("按钮_修改员工"), QStringLiteral("修改员工"), this, false);
    auto *excel = make_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("To EXCEL"), this, false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("选择排序方式"), this));
    bar->addWidget(sort_);
    bar->addSpacing(12);
    bar->addWidget(field_);
    bar->addWidget(word_, 1);
    bar->addWidget(search);
    bar->addWidget(refresh);
    bar->addSpacing(12);
    bar->addWidget(add);
    bar->addWidget(modify);
    bar->addWidget(excel);

    // The list.
    auto *list_group = new QGroupBox(QStringLiteral("作者列表"), this);
    list_ = new QListWidget(list_group);
    list_->setObjectName(QStringLiteral("列表框_员工列表"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses in an item view arrive at its viewport, not at the list widget, so the filter
    // has to sit there for eventFilter() to see them.
    list_->viewport()->installEventFilter(this);
    auto *list_layout = new QVBoxLayout(list_group);
    list_layout->addWidget(list_);
    list_group->setMinimumWidth(200);

    // The card.
    auto *card = new QWidget(this);
    auto *card_grid = new QGridLayout(card);
    const QStringList card_columns = {
        QStringLiteral("编号"),     QStringLiteral("姓名"),         QStringLiteral("性别"),
        QStringLiteral("出生日期"), QStringLiteral("身份证号"),     QStringLiteral("民族"),
        QStringLiteral("学历"),     QStringLiteral("学位"),         QStringLiteral("专业"),
        QStringLiteral("工作岗位"), QStringLiteral("现居住地"),     QStringLiteral("手机号"),
        QStringLiteral("QQ号"),     QStringLiteral("其他联系方式"), QStringLiteral("备注")};
    // Two label and box pairs per row: index 5 gives row 2 and col 2, so its label is in column 2
    // and its box in column 3. Column 4 stays free for the photo.
    for (int i = 0; i < card_columns.size(); ++i) {
        QLineEdit *e = make_edit(QStringLiteral("编辑框_") + card_columns.at(i), card);
        e->setReadOnly(true);
        // show_staff_record() and the buttons look boxes up by exactly these names and use the
        // pointer without a test. A name that is changed or dropped here but not there yields a
        // null pointer.
        card_.insert(card_columns.at(i), e);
        const int row = i / 2;
        const int col = (i % 2) * 2;
        card_grid->addWidget(new QLabel(card_columns.at(i), card), row, col);
        card_grid->addWidget(e, row, col + 1);
    }
    photo_ = photo_box(card);
    card_grid->addWidget(photo_, 0, 4, 5, 1, Qt::AlignTop);

    hidden_ = make_edit(QStringLiteral("编辑框_") + kHiddenColumn, this);
    hidden_->setReadOnly(true);
    auto *hidden_row = new QWidget(this);
    auto *hidden_layout = new QHBoxLayout(hidden_row);
    hidden_layout->setContentsMargins(0, 0, 0, 0);
    hidden_layout->addWidget(new QLabel(QStringLiteral("屏蔽信息项"), hidden_row));
    hidden_layout->addWidget(hidden_, 1);
    QWidget *rights = rights_panel(rights_, hidden_row, nullptr, this);
    for (QCheckBox *box : std::as_const(rights_)) {
        // The card only shows the rights.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring the mouse is not enough: a box that takes the focus could still be toggled with
        // the space bar.
        box->setFocusPolicy(Qt::NoFocus);
    }

    auto *right = new QVBoxLayout;
    right->addWidget(card);
    right->addWidget(rights, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(list_group);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(body, 1);
    resize(980, 640);

    // Row -1 means that no item is current. It is ignored, so the card and the remembered employee
    // stay as they are.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            select_row(row);
    });
    // The position is in viewport coordinates, hence the mapping through the viewport. Dismissing
    // the menu returns null, which differs from `del`. The deletion works on the employee in the
    // card; `pos` serves only to place the menu.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *del = menu.addAction(QStringLiteral("删除"));
        if (menu.exec(list_->viewport()->mapToGlobal(pos)) == del)
            delete_current();
    });
    // keyword_mode_ records whether the list was last filled by a search. A new sort order leaves
    // it alone, so sorting keeps the search, while refreshing drops it.
    connect(refresh, &QPushButton::clicked, this, [this] {
        keyword_mode_ = false;
        reload_staff_list();
        // reload_staff_list() refreshes the card only through the remembered row. This call covers
        // the case where no row is remembered or the shorter list no longer has it.
        show_staff_record();
    });
    connect(search, &QPushButton::clicked, this, [this] {
        keyword_mode_ = true;
        reload_staff_list();
        show_staff_record();
    });
    connect(sort_, &QComboBox::activated, this, [this] {
        reload_staff_list();
        show_staff_record();
    });
    connect(add, &QPushButton::clicked, this, [this] { open_editor(StaffEditMode::Add); });
    // The test looks at the card's number, not at current_number_. The card's box is blank when
    // the record could not be read or is gone, even though a number is still remembered.
    connect(modify, &QPushButton::clicked, this, [this] {
        if (card_.value(QStringLiteral("编号"))->text().isEmpty()) {
            Dialogs::information(this, staff_texts::kNothingToModify);
            return;
        }
        open_editor(StaffEditMode::Modify);
    });
    connect(excel, &QPushButton::clicked, this, [this] { export_to_excel(); });

    // Centres the window over its parent, which needs the size set by resize() above. A parent at
    // x 100 and 1200 wide gives 100 + (1200 - 980) / 2 = 210.
    if (parent) {
        const QRect p = parent->geometry();
        move(p.x() + (p.width() - width()) / 2, p.y() + (p.height() - height()) / 2);
    }
    SharedDatabase::ensure_open();
    reload_staff_list();
    show_staff_record();
}

// Shows the hint 15 pixels above the cursor on a left press. The event is passed on to the base
// class instead of being swallowed, so the press still selects the row.
bool StaffListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            QToolTip::showText(me->globalPosition().toPoint() - QPoint(0, 15), staff_texts::kListTip, list_);
    }
    return QWidget::eventFilter(watched, event);
}

void StaffListWindow::reload_staff_list()
{
    SharedDatabase::ensure_open();
    StaffQuery q;
    q.keyword = keyword_mode_;
    q.field = field_->currentText();
    q.word = word_->text();
    q.sort = sort_->currentText();
    // An unreadable list stays as it was, after saying why.
    const std::optional<QList<StaffListItem>> items = shown_read(this, list_staff(SharedDatabase::db(), q));
    if (!items)
        return;
    {
        // Row changes during the refill must not reach select_row(), which would overwrite the
        // remembered row and read records from a half-filled list.
        const QSignalBlocker block(list_);
        list_->clear();
        for (const StaffListItem &item : *items) {
            auto *li = new QListWidgetItem(item.text(), list_);
            // The number itself, whatever its length.
            li->setData(Qt::UserRole, item.number);
        }
    }
    // The selection is kept by position, not by employee number. With row 2 remembered, a new sort
    // order selects whoever is now in row 2, and select_row() takes over that employee's number.
    // If the list has become too short, nothing is selected and the old number stays.
    if (remembered_row_ >= 0 && remembered_row_ < list_->count()) {
        // Signals are blocked and select_row() is called by hand, so the record is read once here,
        // and also when the row number did not change and no signal would come.
        const QSignalBlocker block(list_);
        list_->setCurrentRow(remembered_row_);
        select_row(remembered_row_);
    }
}

// Moves the remembered row and the employee number together. The number comes from the item's
// data, so the wording of the item's text can change without affecting the lookup.
void StaffListWindow::select_row(int row)
{
    QListWidgetItem *item = list_->item(row);
    if (!item)
        return;
    remembered_row_ = row;
    current_number_ = item->data(Qt::UserRole).toString();
    show_staff_record();
}

// Reads the current employee afresh and fills the card. Without a number or an open database no
// load is attempted, and the card is filled from a default record.
void StaffListWindow::show_staff_record()
{
    Fetched<StaffRecord> loaded;
    if (!current_number_.isEmpty() && SharedDatabase::ensure_open())
        loaded = load_staff(SharedDatabase::db(), current_number_);
    // A card that cannot be read shows empty, after saying why.
    const bool found = read_worked(this, loaded) && loaded.has_value();
    // An empty record stands in for a missing one, so the assignments below also wipe what an
    // earlier employee left in the card.
    const StaffRecord r = found ? *loaded : StaffRecord();
    // A blank number box is the sign for "no employee shown" that delete_current() and the modify
    // button test, so it must be blank whenever nothing was found.
    card_.value(QStringLiteral("编号"))->setText(found ? r.number : QString());
    card_.value(QStringLiteral("姓名"))->setText(r.name);
    card_.value(QStringLiteral("性别"))->setText(r.sex);
    card_.value(QStringLiteral("出生日期"))->setText(day_text(r.birth));
    card_.value(QStringLiteral("身份证号"))->setText(r.id_card);
    card_.value(QStringLiteral("民族"))->setText(r.nation);
    card_.value(QStringLiteral("学历"))->setText(r.education);
    card_.value(QStringLiteral("学位"))->setText(r.degree);
    card_.value(QStringLiteral("专业"))->setText(r.major);
    card_.value(QStringLiteral("工作岗位"))->setText(r.post);
    card_.value(QStringLiteral("现居住地"))->setText(r.residence);
    card_.value(QStringLiteral("手机号"))->setText(r.mobile);
    card_.value(QStringLiteral("QQ号"))->setText(r.qq);
    card_.value(QStringLiteral("其他联系方式"))->setText(r.other_contact);
    card_.value(QStringLiteral("备注"))->setText(r.remarks);
    hidden_->setText(r.hidden_columns);
    for (auto it = rights_.begin(); it != rights_.end(); ++it)
        it.value()->setChecked(r.rights.get(it.key()));
    show_photo_in(photo_, r.photo);
}

// Deletes the employee the card shows, taking number and name from its boxes so that the question
// names the person on screen. It does nothing when the card is empty or the database cannot be
// opened.
void StaffListWindow::delete_current()
{
    const QString number = card_.value(QStringLiteral("编号"))->text();
    if (number.isEmpty() || !SharedDatabase::ensure_open())
        return;
    // The member as the card shows him: number and name.
    if (ask_and_delete(this, SharedDatabase::db(), staff_delete_table(),
                       {ShownRow{number, {}, card_.value(QStringLiteral("姓名"))->text()}},
                       staff_texts::kDeleteQuestion, staff_texts::kDeleteFailed + QLatin1Char('\n'),
                       delete_texts::kNothingToDelete, staff_texts::kDeleteTitle)
        == DeleteAnswer::Cancelled)
        return;
    // Reached for every answer but a cancelled one. The search is dropped and the full list read
    // again, so the employee who moved up into the remembered row is selected.
    keyword_mode_ = false;
    reload_staff_list();
    // Needed after deleting the last row: with row 4 of five deleted, the count is 4, row 4 is out
    // of range and nothing is selected. The card is then read with the deleted number, finds no
    // record and goes blank.
    show_staff_record();
}

// Runs the editor modally on the stack. It stays open after a save, so staff_saved refreshes the
// list behind it meanwhile, and the list is read once more after it closes.
void StaffListWindow::open_editor(StaffEditMode mode)
{
    StaffEditorWindow editor(mode, current_number_, this);
    connect(&editor, &StaffEditorWindow::staff_saved, this, [this] {
        reload_staff_list();
        show_staff_record();
    });
    editor.exec();
    reload_staff_list();
    show_staff_record();
}

// Exports what staff_export_sql() selects. The search word and sort order of this window are not
// passed to it. `q` must live until the dialog call returns, since the dialog works on its query.
void StaffListWindow::export_to_excel()
{
    if (!SharedDatabase::ensure_open())
        return;
    Sql q(SharedDatabase::db());
    if (!q.exec(staff_export_sql())) {
        Dialogs::critical(this, q.error_text());
        return;
    }
    export_query_with_dialog(this, q.query());
}

// --- 添加或修改员工信息 -------------------------------------------------------------

StaffEditorWindow::StaffEditorWindow(StaffEditMode mode, const QString &number, QWidget *parent)
    : QDialog(parent)
    , mode_(mode)
    , number_(mode == StaffEditMode::Modify ? number : QString())
{
    setObjectName(staff_texts::kEditorTitle);
    setWindowTitle(mode == StaffEditMode::Modify ? staff_texts::kModifyCaption : staff_texts::kAddCaption);

    number_label_ = new QLabel(staff_texts::kNoNumber, this);
    number_label_->setObjectName(QStringLiteral("标签_编号"));

    auto *form = new QGridLayout;
    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("编号"), this), row, 0);
    form->addWidget(number_label_, row++, 1);
    // Adds one form line: label, box and an optional widget in column 2. It captures `row` by
    // reference and advances it, so the order of the calls is the order on screen. The box is
    // returned for further setup.
    auto add_edit = [&](const QString &column, QWidget *extra = nullptr) {
        QLineEdit *e = make_edit(QStringLiteral("编辑框_") + column, this);
        e->setMinimumWidth(170);
        edits_.insert(column, e);
        form->addWidget(new QLabel(column, this), row, 0);
        form->addWidget(e, row, 1);
        if (extra)
            form->addWidget(extra, row, 2);
        ++row;
        return e;
    };
    add_edit(QStringLiteral("姓名"));
    QLineEdit *password = add_edit(QStringLiteral("密码"));
    password->setEchoMode(QLineEdit::Password);
    if (mode == StaffEditMode::Modify)
        password->setPlaceholderText(QStringLiteral("不修改密码请留空"));
    sex_combo_ = named_combo(QStringLiteral("性别"), {QStringLiteral("男"), QStringLiteral("女")}, this);
    add_edit(QStringLiteral("性别"), sex_combo_);
    birth_picker_ = new_date_picker(QStringLiteral("日期框_出生日期"), this);
    // Typing is blocked, so the text comes from the picker or from a loaded record. read_form()
    // later parses this text back into a date.
    add_edit(QStringLiteral("出生日期"), birth_picker_)->setReadOnly(true);
    add_edit(QStringLiteral("身份证号"));
    nation_combo_ = named_combo(QStringLiteral("民族"), nation_items(), this);
    add_edit(QStringLiteral("民族"), nation_combo_);
    education_combo_ =
        named_combo(QStringLiteral("学历"),
                    {QStringLiteral("研究生"), QStringLiteral("本科"), QStringLiteral("专科"), QStringLiteral("高中"),
                     QStringLiteral("初中"), QStringLiteral("小学"), QStringLiteral("无")},
                    this);
    add_edit(QStringLiteral("学历"), education_combo_);
    degree_combo_ = named_combo(
        QStringLiteral("学位"),
        {QStringLiteral("博士"), QStringLiteral("硕士"), QStringLiteral("学士"), QStringLiteral("无")}, this);
    add_edit(QStringLiteral("学位"), degree_combo_);
    for (const QString &c :
         {QStringLiteral("专业"), QStringLiteral("工作岗位"), QStringLiteral("现居住地"), QStringLiteral("手机号"),
          QStringLiteral("QQ号"), QStringLiteral("其他联系方式"), QStringLiteral("备注")})
        add_edit(c);
    // These presets equal the first entries of their pick lists. When a record is being modified,
    // loading it replaces them.
    edits_.value(QStringLiteral("学历"))->setText(QStringLiteral("研究生"));
    edits_.value(QStringLiteral("学位"))->setText(QStringLiteral("博士"));
    edits_.value(QStringLiteral("性别"))->setText(QStringLiteral("男"));
    edits_.value(QStringLiteral("民族"))->setText(QStringLiteral("阿昌族"));

    photo_ = photo_box(this);
    photo_button_ = make_button(QStringLiteral("按钮_添加照片"),
                                mode == StaffEditMode::Modify ? QStringLiteral("更换照片") : QStringLiteral("添加照片"),
                                this, false);
    auto *photo_column = new QVBoxLayout;
    photo_column->addWidget(photo_);
    photo_column->addWidget(photo_button_);
    photo_column->addStretch();

    // Hidden columns and their chooser.
    hidden_ = make_edit(QStringLiteral("编辑框_") + kHiddenColumn, this);
    // The list changes through the chooser, the clear button or a loaded record, not by typing,
    // which keeps its format consistent for saving.
    hidden_->setReadOnly(true);
    chooser_button_ = make_button(QStringLiteral("按钮_选择屏蔽项"), QStringLiteral("选择屏蔽项"), this, false);
    auto *clear_hidden = make_button(QStringLiteral("按钮_清除屏蔽项"), QStringLiteral("清除屏蔽项"), this, false);
    // The box has a line of its own, so what will be saved shows; the tip
    // holds the whole list when even that is too short.
    auto *hidden_row = new QWidget(this);
    auto *hidden_layout = new QGridLayout(hidden_row);
    hidden_layout->setContentsMargins(0, 0, 0, 0);
    hidden_layout->addWidget(hidden_, 0, 0, 1, 3);
    // However long the list, all of it shows: wrapped under the box, item by item.
    auto *hidden_all = make_label(QStringLiteral("标签_屏蔽项全部"), QString(), hidden_row);
    hidden_all->setWordWrap(true);
    hidden_all->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long list (every item hidden) wraps and scrolls inside the window
    // instead of growing it past the screen.
    auto *hidden_scroll = new QScrollArea(hidden_row);
    hidden_scroll->setObjectName(QStringLiteral("滚动框_屏蔽项全部"));
    hidden_scroll->setWidgetResizable(true);
    hidden_scroll->setFrameShape(QFrame::NoFrame);
    hidden_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for five lines and a small margin: a line spacing of 16 gives 86 pixels. Longer lists
    // scroll.
    hidden_scroll->setMaximumHeight(hidden_all->fontMetrics().lineSpacing() * 5 + 6);
    hidden_scroll->setWidget(hidden_all);
    hidden_layout->addWidget(hidden_scroll, 1, 0, 1, 3);
    hidden_layout->addWidget(chooser_button_, 2, 1);
    hidden_layout->addWidget(clear_hidden, 2, 2);
    hidden_layout->setColumnStretch(0, 1);
    hidden_->setMinimumWidth(
        hidden_->fontMetrics().horizontalAdvance(QStringLiteral("[文章标题],[作者姓名],[联系电话],[作者单位]")));
    // textChanged also fires for setText() and clear(), so the tip and the label follow every
    // source of change. The zero-width spaces go into the label alone; hidden_ keeps the plain
    // text that read_form() saves.
    connect(hidden_, &QLineEdit::textChanged, hidden_, [this, hidden_all](const QString &t) {
        hidden_->setToolTip(t);
        // A break may fall after each comma.
        hidden_all->setText(QString(t).replace(QLatin1Char(','), QStringLiteral(",\u200b")));
    });
    // hidden_row must exist by now, since the panel places it in the third group.
    QWidget *rights = rights_panel(rights_, hidden_row, &scope_group_, this);

    // Command buttons.
    add_ = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this, false);
    modify_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this, false);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this, false);
    undo_ = make_button(QStringLiteral("按钮_撤销"), QStringLiteral("撤销"), this, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {add_, modify_, save_, undo_})
        buttons->addWidget(b);

    form->setColumnStretch(1, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(photo_column);
    top->addWidget(rights, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The chooser floats over the form, next to the rights.
    chooser_ = new QFrame(this);
    chooser_->setObjectName(QStringLiteral("外形框_屏蔽选择面板"));
    chooser_->setFrameShape(QFrame::Box);
    chooser_->setAutoFillBackground(true);
    choices_ = new QListWidget(chooser_);
    choices_->setObjectName(QStringLiteral("选择列表框1"));
    for (const QString &c : hidden_column_choices()) {
        auto *item = new QListWidgetItem(c, choices_);
        // Leaving out the selectable flag means an item can only be ticked. The items keep the
        // order of hidden_column_choices(), on which accept_chooser() relies.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *ok_choice = make_button(QStringLiteral("按钮_确定选择"), QStringLiteral("确定选择"), chooser_, false);
    auto *cancel_choice = make_button(QStringLiteral("按钮_取消选择"), QStringLiteral("取消选择"), chooser_, false);
    auto *exit_choice = make_button(QStringLiteral("按钮_退出选择"), QStringLiteral("退出选择"), chooser_, false);
    auto *chooser_layout = new QVBoxLayout(chooser_);
    chooser_layout->addWidget(new QLabel(QStringLiteral("在以下列表选择要对当前用户屏蔽显示的信息项目"), chooser_));
    chooser_layout->addWidget(choices_, 1);
    auto *chooser_buttons = new QHBoxLayout;
    chooser_buttons->addWidget(ok_choice);
    chooser_buttons->addWidget(cancel_choice);
    chooser_buttons->addWidget(exit_choice);
    chooser_layout->addLayout(chooser_buttons);
    // The panel belongs to no layout, so its size is set by hand; toggle_chooser() computes its
    // position from it.
    chooser_->resize(340, 440);
    chooser_->hide();

    // Pick lists copy into their boxes.
    sex_combo_->set_buddy(edits_.value(QStringLiteral("性别")));
    education_combo_->set_buddy(edits_.value(QStringLiteral("学历")));
    degree_combo_->set_buddy(edits_.value(QStringLiteral("学位")));
    nation_combo_->set_buddy(edits_.value(QStringLiteral("民族")));
    link_date_picker(birth_picker_, edits_.value(QStringLiteral("出生日期")), day_text);
    connect(photo_button_, &QPushButton::clicked, this, [this] { choose_photo(); });
    connect(chooser_button_, &QPushButton::clicked, this, [this] { toggle_chooser(); });
    connect(clear_hidden, &QPushButton::clicked, this, [this] { hidden_->clear(); });
    connect(ok_choice, &QPushButton::clicked, this, [this] { accept_chooser(); });
    // Only removes the ticks. The panel stays open and the list already in the form is untouched.
    connect(cancel_choice, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < choices_->count(); ++i)
            choices_->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(exit_choice, &QPushButton::clicked, this, [this] { hide_chooser(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(undo_, &QPushButton::clicked, this, [this] { undo(); });
    connect(modify_, &QPushButton::clicked, this, [this] { start_modify(); });
    connect(add_, &QPushButton::clicked, this, [this] { start_add(); });

    // An unsaved form makes confirm_close() ask before the window closes; set_locked(true) later
    // lifts that.
    saved_ = false;
    SharedDatabase::ensure_open();
    if (mode == StaffEditMode::Modify) {
        add_->hide();
        load_record();
    } else {
        modify_->hide();
        propose_number();
    }
}

QString StaffEditorWindow::number_text() const
{
    return number_label_->text();
}

// Switches between editing and idle. The add and modify buttons are enabled exactly when saving is
// not. `saved_` follows the lock because an idle form has nothing to lose, so it closes without a
// question.
void StaffEditorWindow::set_locked(bool locked)
{
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        it.value()->setEnabled(!locked);
    birth_picker_->setEnabled(!locked);
    education_combo_->setEnabled(!locked);
    degree_combo_->setEnabled(!locked);
    photo_button_->setEnabled(!locked);
    for (QCheckBox *box : std::as_const(rights_))
        box->setEnabled(!locked);
    save_->setEnabled(!locked);
    add_->setEnabled(locked);
    modify_->setEnabled(locked);
    saved_ = locked;
}

// Empties what is on screen and the photo bytes. It leaves mode_, number_ and loaded_ alone, so
// callers must set those themselves.
void StaffEditorWindow::clear_form()
{
    number_label_->setText(staff_texts::kNoNumber);
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        it.value()->clear();
    hidden_->clear();
    photo_bytes_.clear();
    show_photo();
    for (QCheckBox *box : std::as_const(rights_))
        box->setChecked(false);
}

// Puts the proposed number into the label and nowhere else; number_ is not set before a save
// succeeds. Without a proposal the label shows the "no number" text, with a warning if there is a
// message.
void StaffEditorWindow::propose_number()
{
    const KeyResult key = propose_staff_number(SharedDatabase::db());
    if (!key.ok) {
        number_label_->setText(staff_texts::kNoNumber);
        if (!key.message.isEmpty())
            Dialogs::warning(this, key.message);
        return;
    }
    number_label_->setText(key.key);
}

void StaffEditorWindow::load_record()
{
    // Both are reset before the read. If it then fails or finds nothing, loaded_ stays empty and
    // save() refuses, although the form may still show older values.
    reads_.reset();
    loaded_.reset();
    const Fetched<StaffRecord> loaded = load_staff(SharedDatabase::db(), number_);
    if (!reads_.worked(this, loaded))
        return;
    // The read worked but the employee no longer exists. reads_ is not marked as failed in this
    // case; the empty loaded_ is what stops a later save.
    if (!loaded.has_value()) {
        Dialogs::warning(this, staff_texts::kRowGone);
        return;
    }
    loaded_ = *loaded;
    show_record(*loaded);
}

void StaffEditorWindow::show_record(const StaffRecord &r)
{
    number_label_->setText(r.number);
    edits_.value(QStringLiteral("姓名"))->setText(r.name);
    // The stored hash cannot be shown; an empty box keeps it.
    edits_.value(QStringLiteral("密码"))->clear();
    edits_.value(QStringLiteral("身份证号"))->setText(r.id_card);
    edits_.value(QStringLiteral("性别"))->setText(r.sex);
    edits_.value(QStringLiteral("出生日期"))->setText(day_text(r.birth));
    if (r.birth.isValid()) {
        // Blocks the picker's change signal, so setting its date does not run the link that writes
        // into the text box.
        const QSignalBlocker block(birth_picker_);
        birth_picker_->setDate(r.birth);
    }
    edits_.value(QStringLiteral("民族"))->setText(r.nation);
    edits_.value(QStringLiteral("学历"))->setText(r.education);
    edits_.value(QStringLiteral("学位"))->setText(r.degree);
    edits_.value(QStringLiteral("专业"))->setText(r.major);
    edits_.value(QStringLiteral("工作岗位"))->setText(r.post);
    edits_.value(QStringLiteral("现居住地"))->setText(r.residence);
    edits_.value(QStringLiteral("手机号"))->setText(r.mobile);
    edits_.value(QStringLiteral("QQ号"))->setText(r.qq);
    edits_.value(QStringLiteral("其他联系方式"))->setText(r.other_contact);
    edits_.value(QStringLiteral("备注"))->setText(r.remarks);
    // The original bytes are kept beside the scaled picture in the label, because these bytes are
    // what read_form() saves.
    photo_bytes_ = r.photo;
    show_photo();
    for (auto it = rights_.begin(); it != rights_.end(); ++it)
        it.value()->setChecked(r.rights.get(it.key()));
    hidden_->setText(r.hidden_columns);
}

// Makes the stored record the new base after a conflict, keeping what the user typed. One callback
// fills the form with the old base, the other with the record as stored now. If that second read
// fails, loaded_ is left empty and the next save is refused.
void StaffEditorWindow::load_latest()
{
    if (!loaded_)
        return;
    // Copies are needed: load_record() resets loaded_, and show_record() overwrites photo_bytes_.
    const StaffRecord base = *loaded_;
    const QByteArray photo = photo_bytes_;
    QList<QWidget *> boxes = as_widgets(edits_.values());
    boxes << as_widgets(rights_.values()) << hidden_;
    refill_keeping_typing(
        boxes, [&] { show_record(base); }, [&] { load_record(); });
    // A photo the user chose stays too.
    if (photo != base.photo) {
        // The photo is not among the boxes handed over above, so it is compared by hand. Bytes
        // equal to the old base mean the user left it alone, and the newly loaded photo stays.
        photo_bytes_ = photo;
        show_photo();
    }
}

// Collects the form into a record. The password is not part of it; save() passes that separately.
StaffRecord StaffEditorWindow::read_form() const
{
    StaffRecord r;
    // Taken from number_, not from the label, because the label may hold a mere proposal.
    r.number = number_;
    r.name = edits_.value(QStringLiteral("姓名"))->text();
    r.id_card = edits_.value(QStringLiteral("身份证号"))->text();
    r.sex = edits_.value(QStringLiteral("性别"))->text();
    r.birth = date_from_text(edits_.value(QStringLiteral("出生日期"))->text()).date();
    r.photo = photo_bytes_;
    r.nation = edits_.value(QStringLiteral("民族"))->text();
    r.education = edits_.value(QStringLiteral("学历"))->text();
    r.degree = edits_.value(QStringLiteral("学位"))->text();
    r.major = edits_.value(QStringLiteral("专业"))->text();
    r.post = edits_.value(QStringLiteral("工作岗位"))->text();
    r.residence = edits_.value(QStringLiteral("现居住地"))->text();
    r.mobile = edits_.value(QStringLiteral("手机号"))->text();
    r.qq = edits_.value(QStringLiteral("QQ号"))->text();
    r.other_contact = edits_.value(QStringLiteral("其他联系方式"))->text();
    r.remarks = edits_.value(QStringLiteral("备注"))->text();
    for (auto it = rights_.begin(); it != rights_.end(); ++it)
        r.rights.set(it.key(), it.value()->isChecked());
    r.hidden_columns = hidden_->text();
    return r;
}

void StaffEditorWindow::show_photo()
{
    show_photo_in(photo_, photo_bytes_);
}

void StaffEditorWindow::save()
{
    if (mode_ == StaffEditMode::None) {
        Dialogs::information(this, staff_texts::kNoSaveMode);
        return;
    }
    // A record shown from a failed read is never saved over the stored one.
    if (mode_ == StaffEditMode::Modify && !reads_.may_save(this))
        return;
    SharedDatabase::ensure_open();
    // A change merges with what is stored against the employee as read.
    if (mode_ == StaffEditMode::Modify && !loaded_) {
        // may_save() catches a failed read; this catches a read that worked but found no employee,
        // so there is no base to merge against.
        Dialogs::warning(this, kReadFailedNoSave);
        return;
    }
    // The loaded record goes along as the base of a change, while a new employee has none. In a
    // change, an empty password box keeps the stored password.
    const StaffSaveResult r =
        save_staff(SharedDatabase::db(), mode_, read_form(), edits_.value(QStringLiteral("密码"))->text(),
                   mode_ == StaffEditMode::Modify ? &*loaded_ : nullptr);
    if (!r.ok) {
        // Nothing was stored: the form stays open for another try; a
        // conflict offers the stored employee as the new base.
        if (r.conflict) {
            // Either answer leaves the form in modify mode. After loading the latest record the
            // user has to press save again.
            if (ask_load_latest(this, r.message))
                load_latest();
        } else if (r.gone) {
            // Deleted elsewhere: the typing becomes a new employee under a
            // fresh number, or the form goes back to the list's employee.
            if (ask_keep_as_new(this, r.message, windowTitle())) {
                // From here on a save adds a record, so the base is dropped. The boxes are not
                // cleared; they hold the typing the user chose to keep.
                mode_ = StaffEditMode::Add;
                loaded_.reset();
                propose_number();
            } else {
                // The typing is given up: the form goes idle, blank and locked, and can be closed
                // without a question.
                mode_ = StaffEditMode::None;
                clear_form();
                set_locked(true);
            }
        } else {
            Dialogs::critical(this, r.message);
        }
        return;
    }
    // The number reported by the save replaces the proposal. start_modify() depends on it, since
    // load_record() reads by number_.
    number_ = r.number;
    number_label_->setText(r.number);
    // An empty box means "keep the password", so clearing it stops a later change from setting the
    // same password again.
    edits_.value(QStringLiteral("密码"))->clear();
    mode_ = StaffEditMode::None;
    set_locked(true);
    // Sent last, when the form is already idle and the record stored, so the list reads the new
    // state.
    emit staff_saved(r.number);
}

// Undoing an addition blanks and locks the form. Undoing a change reads the record again and stays
// in modify mode, so the user can go on editing.
void StaffEditorWindow::undo()
{
    switch (mode_) {
    case StaffEditMode::None:
        Dialogs::information(this, staff_texts::kNoEditMode);
        return;
    case StaffEditMode::Add:
        mode_ = StaffEditMode::None;
        clear_form();
        set_locked(true);
        return;
    case StaffEditMode::Modify:
        load_record();
        return;
    }
}

void StaffEditorWindow::start_modify()
{
    mode_ = StaffEditMode::Modify;
    set_locked(false);
    // Reading again is essential after a save: loaded_ still holds the employee as he was before
    // it, and the next change would be merged against that old state.
    load_record();
}

void StaffEditorWindow::start_add()
{
    if (mode_ == StaffEditMode::Add) {
        Dialogs::information(this, staff_texts::kAlreadyAdding);
        return;
    }
    mode_ = StaffEditMode::Add;
    // Otherwise read_form() would carry the previous employee's number into the new record.
    number_.clear();
    set_locked(false);
    clear_form();
    // Must follow clear_form(), which sets the label back to the "no number" text.
    propose_number();
}

// Takes the file's bytes unchanged into the form; they reach the database with the next save. A
// cancelled dialog gives an empty path and leaves the present photo as it is.
void StaffEditorWindow::choose_photo()
{
    const QString path = Dialogs::open_file(this, photo_button_->text());
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Dialogs::warning(this, QStringLiteral("无法读取文件：") + path);
        return;
    }
    photo_bytes_ = f.readAll();
    show_photo();
}

void StaffEditorWindow::toggle_chooser()
{
    if (chooser_->isVisible()) {
        hide_chooser();
        return;
    }
    // Bottom edge level with the scope group's bottom, right edge at its left.
    const QRect g(scope_group_->mapTo(this, QPoint(0, 0)), scope_group_->size());
    // `g` is in the dialog's coordinates, which are also the panel's, as its parent is the dialog.
    // With the group's left at 700 and its bottom at 600, the 340 x 440 panel goes to x 360, y
    // 160.
    int x = g.left() - chooser_->width();
    int y = g.bottom() - chooser_->height();
    // Keeps the panel inside the dialog: a group at 300 would give x -40, which becomes 0. The
    // inner qMax keeps the upper limit from going negative when the dialog is smaller than the
    // panel.
    x = qBound(0, x, qMax(0, width() - chooser_->width()));
    y = qBound(0, y, qMax(0, height() - chooser_->height()));
    chooser_->move(x, y);
    chooser_->raise();
    chooser_->show();
    chooser_button_->setText(QStringLiteral("关闭选择面板"));
}

// The button's caption tells whether the panel is open, so hiding the panel anywhere else must go
// through here. The ticks are kept for the next opening.
void StaffEditorWindow::hide_chooser()
{
    chooser_->hide();
    chooser_button_->setText(QStringLiteral("选择屏蔽项"));
}

// Turns the ticks into the list text by position: tick i belongs to entry i of
// hidden_column_choices(). With nothing ticked the user is told so and the panel stays open;
// emptying the list is the clear button's job.
void StaffEditorWindow::accept_chooser()
{
    QList<bool> ticked;
    for (int i = 0; i < choices_->count(); ++i)
        ticked << (choices_->item(i)->checkState() == Qt::Checked);
    if (!ticked.contains(true)) {
        Dialogs::information(this, staff_texts::kNothingTicked);
        return;
    }
    // Replaces the earlier list instead of adding to it.
    hidden_->setText(join_hidden_choice(hidden_column_choices(), ticked));
    hide_chooser();
}

// Asks only when the form is unsaved and closing has not been confirmed before.
bool StaffEditorWindow::confirm_close()
{
    if (closing_confirmed_ || saved_)
        return true;
    return Dialogs::ok_cancel(this, staff_texts::kCloseQuestion, staff_texts::kCloseTitle);
}

// accept() and reject() both end in done(), so one override guards every such way out. Returning
// without calling the base class keeps the dialog open and exec() running.
void StaffEditorWindow::done(int result)
{
    // Esc and the close box both come here.
    if (!confirm_close())
        return;
    // Set before the base call, so that another pass through done() while closing does not ask a
    // second time.
    closing_confirmed_ = true;
    mode_ = StaffEditMode::None;
    QDialog::done(result);
}

} // namespace manudesk
