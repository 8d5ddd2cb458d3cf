/*
 * Shows the roster of writers with the selected writer's details and tasks, and holds the editor
 * for a single writer. Selecting a roster row drives the rest: it sets the current writer, fills
 * the detail boxes and, if the tick box is on, loads his tasks for the current tab. The current
 * grid row in turn sets the task number and manuscript that the task commands work on. The editor
 * keeps the writer as last read as the base of its next save, and its changed signal makes the
 * window reload the roster. Database work is left to the functions of stages/writers.
 */
#include "stages/writers_window.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "stages/ghost_dialogs.h"
#include "stages/ghost_widgets.h"
#include "stages/task_editor_window.h"
#include "stages/writers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

using namespace ghost_ui;

namespace {
// The roster entry selected last; survives the window.
int g_writer_list_index = 0;

const QString kNoRight = QStringLiteral("你不具备此模块操作权限，请联系管理员admin授予！");

} // namespace

// Widgets are built first, then connected, and the roster is read last, because filling it selects
// a row and that selection must already reach show_writer_record.
WritersWindow::WritersWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(kWritersTitle);
    setObjectName(kWritersTitle);

    // Search bar.
    auto *search = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *sl = new QHBoxLayout(search);
    field_ = named(new QComboBox(search), QStringLiteral("组合框_查询字段"));
    field_->addItems(writer_search_fields());
    // On a combo box that cannot be typed in, setCurrentText picks a matching entry and does
    // nothing if there is none.
    field_->setCurrentText(QStringLiteral("写手姓名"));
    word_ = make_edit(QStringLiteral("编辑框_关键词"), search);
    auto *find = make_button(QStringLiteral("按钮_查询"), QStringLiteral("查询"), search);
    auto *refresh = make_button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), search);
    show_tasks_ = named(new QCheckBox(QStringLiteral("载入代写稿记录"), search), QStringLiteral("选择框_显示代写记录"));
    sl->addWidget(field_);
    sl->addWidget(word_, 1);
    sl->addWidget(find);
    sl->addWidget(refresh);
    sl->addWidget(show_tasks_);

    // Roster.
    auto *left = new QWidget(this);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    roster_ = named(new QListWidget(left), QStringLiteral("列表框_写手列表"));
    auto *add_writer = make_button(QStringLiteral("按钮_添加写手"), QStringLiteral("添加写手"), left);
    auto *edit_writer = make_button(QStringLiteral("按钮_修改写手"), QStringLiteral("修改写手"), left);
    auto *del_writer = make_button(QStringLiteral("按钮_删除写手"), QStringLiteral("删除写手"), left, false);
    ll->addWidget(roster_, 1);
    auto *rb = new QHBoxLayout;
    rb->addWidget(add_writer);
    rb->addWidget(edit_writer);
    rb->addWidget(del_writer);
    ll->addLayout(rb);
    left->setMaximumWidth(260);

    // Details.
    auto *detail = named(new QGroupBox(QStringLiteral("写手信息"), this), QStringLiteral("分组框2"));
    auto *dl = new QGridLayout(detail);
    const QStringList cols = writer_columns();
    for (int i = 0; i < cols.size(); ++i) {
        auto *e = make_edit(QStringLiteral("编辑框_") + cols.at(i), detail);
        e->setReadOnly(true);
        details_ << e;
        dl->addWidget(new QLabel(cols.at(i), detail), i / 4, (i % 4) * 2);
        dl->addWidget(e, i / 4, (i % 4) * 2 + 1);
    }

    // Tasks.
    auto *task_bar = new QHBoxLayout;
    detail_field_ = named(new QComboBox(this), QStringLiteral("组合框_明细查询字段"));
    // Masked columns are not offered here, and load_writer_tasks refuses them again should one be
    // passed. If 结款状态 is masked, the first remaining field stays selected.
    detail_field_->addItems(unmasked_columns(task_detail_fields()));
    detail_field_->setCurrentText(QStringLiteral("结款状态"));
    detail_word_ = make_edit(QStringLiteral("编辑框_明细关键词"), this);
    set_min_chars(detail_word_, 12);
    auto *detail_find = make_button(QStringLiteral("按钮_明细查询"), QStringLiteral("明细查询"), this);
    tick_all_ = make_button(QStringLiteral("按钮_全选"), QStringLiteral("全选"), this);
    auto *add = make_button(QStringLiteral("按钮_添加任务"), QStringLiteral("添加任务"), this);
    auto *modify = make_button(QStringLiteral("按钮_修改任务"), QStringLiteral("修改任务"), this);
    auto *del = make_button(QStringLiteral("按钮_删除任务"), QStringLiteral("删除任务"), this, false);
    auto *done = make_button(QStringLiteral("按钮_任务完成登记"), QStringLiteral("任务完成登记"), this);
    auto *settle = make_button(QStringLiteral("按钮_稿件费用清算"), QStringLiteral("稿件费用清算"), this);
    auto *pay = make_button(QStringLiteral("按钮_写费支出登记"), QStringLiteral("写费支出登记"), this);
    for (QWidget *wdg : std::initializer_list<QWidget *>{detail_field_, detail_word_, detail_find, tick_all_, add,
                                                         modify, del, done, settle, pay})
        task_bar->addWidget(wdg);
    // Both buttons depend on whether an opener is registered for their target. This is asked once,
    // so an opener registered later does not enable them in a window already built.
    done->setEnabled(WindowOpeners::has(door::文章代写完成登记));
    pay->setEnabled(WindowOpeners::has(door::财务登记));

    // The tab index goes straight to the task query, where 1 means 写就稿件, so the order of the tabs
    // is fixed. Adding the first tab already changes the current one; the signal is connected
    // further down, so no load starts here.
    tabs_ = named(new QTabBar(this), QStringLiteral("高级选择夹1"));
    tabs_->addTab(QStringLiteral("在写稿件"));
    tabs_->addTab(QStringLiteral("写就稿件"));
    tabs_->setExpanding(false);
    model_ = new ListModel(this);
    model_->set_money_columns({QStringLiteral("任务金额")});
    grid_ = named(new QTableView(this), QStringLiteral("高级表格1"));
    // The view gets a new selection model with setModel, so the connection to selectionModel below
    // has to come after this.
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);

    auto *right = new QVBoxLayout;
    right->addWidget(detail);
    right->addLayout(task_bar);
    right->addWidget(tabs_);
    right->addWidget(grid_, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(left);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addLayout(body, 1);
    fit_to_screen(this, QSize(1240, 720));
    keep_columns_in_view(grid_);

    // Ticking 载入代写稿记录 loads the shown writer's tasks at once.
    connect(show_tasks_, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !writer_number_.isEmpty())
            load_writer_tasks();
    });
    connect(find, &QPushButton::clicked, this, &WritersWindow::search_roster);
    connect(refresh, &QPushButton::clicked, this, &WritersWindow::refresh_roster);
    // The row is -1 when nothing is current, and then there is no record to show.
    connect(roster_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            show_writer_record();
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this] { load_writer_tasks(); });
    connect(detail_find, &QPushButton::clicked, this, &WritersWindow::detail_search);
    connect(tick_all_, &QPushButton::clicked, this, &WritersWindow::toggle_all);
    connect(add, &QPushButton::clicked, this, &WritersWindow::add_task);
    connect(modify, &QPushButton::clicked, this, &WritersWindow::modify_task);
    connect(del, &QPushButton::clicked, this, &WritersWindow::delete_task_row);
    connect(done, &QPushButton::clicked, this, &WritersWindow::complete_task);
    connect(settle, &QPushButton::clicked, this, &WritersWindow::settle_tasks);
    connect(pay, &QPushButton::clicked, this, &WritersWindow::pay_fees);
    connect(add_writer, &QPushButton::clicked, this, [this] { open_writer_editor(false); });
    connect(edit_writer, &QPushButton::clicked, this, [this] { open_writer_editor(true); });
    connect(del_writer, &QPushButton::clicked, this, &WritersWindow::delete_writer_row);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &WritersWindow::task_row_changed);

    // Without a connection the window stays built but empty, and opened_ is not set by a read.
    if (!SharedDatabase::ensure_open())
        return;
    opened_ = reload_writer_list();
}

// A failed read leaves the list as it was and returns false. An empty roster is a successful read
// and returns true.
bool WritersWindow::reload_writer_list()
{
    const std::optional<QStringList> roster = shown_read(this, writer_roster(SharedDatabase::db()));
    if (roster)
        fill_writer_list(*roster);
    return roster.has_value();
}

void WritersWindow::fill_writer_list(const QStringList &entries)
{
    // The index is taken before the list is emptied. Signals are blocked during the refill so that
    // no half-filled list loads a record or overwrites the remembered index. They are back on
    // before the row is set, since that change is what shows the writer. With index 7 kept and 3
    // entries left, row 2 is selected.
    const int keep = g_writer_list_index;
    roster_->blockSignals(true);
    roster_->clear();
    roster_->addItems(entries);
    roster_->blockSignals(false);
    if (entries.isEmpty())
        return;
    // An index beyond a shorter list shows the last writer.
    roster_->setCurrentRow(qBound(0, keep, int(entries.size()) - 1));
}

void WritersWindow::show_writer_record()
{
    QListWidgetItem *item = roster_->currentItem();
    if (!item)
        return;
    // Number and name are taken from the entry's text before the record is read, so they stay set
    // even when the read brings nothing. A delete then still names the writer as the roster shows
    // him.
    g_writer_list_index = roster_->currentRow();
    writer_number_ = roster_number(item->text());
    writer_name_ = roster_name(item->text());
    const std::optional<WriterRecord> read = shown_read(this, load_writer(SharedDatabase::db(), writer_number_));
    // The boxes are cleared so the former writer's details do not stand under the new selection,
    // and his tasks are not loaded.
    if (!read) {
        for (QLineEdit *e : std::as_const(details_))
            e->clear();
        return;
    }
    const WriterRecord &r = *read;
    // Must follow the order of writer_columns. The last value is the text with the class name, not
    // the bare category number.
    const QStringList values{r.number,    r.name,   r.qq,    r.phone, r.mail,    r.wechat,           r.residence,
                             r.education, r.degree, r.major, r.scope, r.account, r.fee_category_text};
    for (int i = 0; i < details_.size(); ++i)
        details_.at(i)->setText(values.value(i));
    load_writer_tasks();
}

void WritersWindow::load_writer_tasks()
{
    // The tick box gates every reload, so callers may call this after any command without asking
    // first.
    if (!show_tasks_->isChecked())
        return;
    // An emptied word ends the search for good: later tab changes and reloads list all tasks until
    // 明细查询 is pressed again.
    if (detail_word_->text().isEmpty())
        detail_search_ = false;
    // The namespace is needed because the member of the same name hides the free function. An
    // empty field name switches the search off, whatever the word box holds.
    const Outcome loaded = manudesk::load_writer_tasks(SharedDatabase::db(), writer_number_, tabs_->currentIndex(),
                                                       detail_search_ ? detail_field_->currentText() : QString(),
                                                       detail_word_->text(), model_);
    if (!loaded) {
        Dialogs::warning(this, loaded.message);
        return;
    }
    apply_task_column_widths();
    // The rows are new, so the task remembered from the old ones is dropped. Modify, delete and
    // complete then wait until a row is made current again.
    task_number_.clear();
    task_article_.clear();
}

// Every task column in sight, 结款状态 and the amounts included: each gets
// what its header and cells need, the long texts give way first.
void WritersWindow::apply_task_column_widths()
{
    fit_columns_in_view(grid_);
}

void WritersWindow::resizeEvent(QResizeEvent *event)
{
    // A resize can arrive before any tasks were loaded, when there are no columns to fit.
    QWidget::resizeEvent(event);
    if (model_ && model_->columnCount() > 0)
        apply_task_column_widths();
}

void WritersWindow::task_row_changed()
{
    const int row = grid_->currentIndex().row();
    // Columns 2 and 3 are 任务编号 and 文章编号: the query gives them after 序号, and the tick column stands
    // in front.
    if (model_->is_data_row(row)) {
        task_number_ = model_->text(row, 2);
        task_article_ = model_->text(row, 3);
    } else {
        // The totals row reads as such.
        task_number_ = model_->is_totals_row(row) ? model_->text(row, 2) : QString();
        task_article_ = model_->is_totals_row(row) ? QStringLiteral("合计") : QString();
    }
}

void WritersWindow::search_roster()
{
    // The remembered index applies to the found list as well: with index 5 kept and two matches,
    // the second is shown, and index 1 is remembered from then on.
    const std::optional<QStringList> found =
        shown_read(this, writer_roster(SharedDatabase::db(), field_->currentText(), word_->text()));
    if (found)
        fill_writer_list(*found);
}

void WritersWindow::refresh_roster()
{
    // Reset before the reload, because selecting the writer there loads his tasks and would still
    // use the old search. The roster comes back whole, whatever stands in the search word box.
    detail_search_ = false;
    reload_writer_list();
}

void WritersWindow::detail_search()
{
    // The flag stays on through tab and writer changes. It goes off when the word is emptied or 刷新
    // is pressed.
    detail_search_ = true;
    load_writer_tasks();
}

void WritersWindow::toggle_all()
{
    // The caption itself is the state: it names what the next click does, so changing the text
    // elsewhere changes the behaviour.
    if (tick_all_->text() == QStringLiteral("全选")) {
        model_->tick_all();
        tick_all_->setText(QStringLiteral("全消"));
    } else {
        model_->untick_all();
        tick_all_->setText(QStringLiteral("全选"));
    }
}

void WritersWindow::add_task()
{
    if (roster_->currentRow() < 0) {
        Dialogs::information(this, QStringLiteral("添加任务前需要先选中写手！"));
        return;
    }
    // An empty task number asks for a new task; modify_task passes the current one.
    open_task_editor(QString());
}

void WritersWindow::modify_task()
{
    if (task_article_.isEmpty() || task_article_ == QStringLiteral("合计") || task_number_.isEmpty()) {
        Dialogs::information(this, QStringLiteral("对不起，当前没有数据可以修改！"));
        return;
    }
    open_task_editor(task_number_);
}

void WritersWindow::open_task_editor(const QString &task_number)
{
    if (writer_number_.isEmpty()) {
        Dialogs::information(this, QStringLiteral("请选择要安排的写手！"));
        return;
    }
    // The editor has no parent and is its own window. Until WA_DeleteOnClose is set it belongs to
    // this function, so one that is not ready must be deleted here.
    auto *editor = new TaskEditor(writer_number_, writer_name_, task_number);
    if (!editor->ready()) {
        delete editor;
        return;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The roster reload also selects the writer again. This window is the context of the
    // connection, so an editor that outlives it no longer calls into it.
    connect(editor, &TaskEditor::saved, this, [this] {
        reload_writer_list();
        load_writer_tasks();
    });
    show_window(editor);
    load_writer_tasks();
}

void WritersWindow::delete_task_row()
{
    // The number is empty after each load until a row becomes current, and on the totals row it is
    // that row's own text. The prefix test keeps both from being deleted as a task.
    if (!task_number_.startsWith(QStringLiteral("XS")))
        return; // no task row is current
    // The task as the grid shows it: its number with its manuscript.
    ask_and_delete(this, SharedDatabase::db(), task_delete_table(), {ShownRow{task_number_, {}, task_article_}},
                   QStringLiteral("确定要删除当前选中的数据么？"), writer_texts::kDeleteFailed);
    // Reloaded whatever the answer was, so the grid also shows what others changed in the
    // meantime.
    load_writer_tasks();
}

void WritersWindow::complete_task()
{
    if (!task_number_.startsWith(QStringLiteral("XS"))) {
        Dialogs::information(this, QStringLiteral("当前可能没有选中可操作的数据！"));
        return;
    }
    // The task's own completion: its manuscript may have moved on meanwhile.
    CompleteDialog d(task_article_, this, task_number_);
    // A dialog that is not ready is never shown, but the tasks are still reloaded.
    if (d.ready())
        d.exec();
    load_writer_tasks();
}

// One entry for each ticked task, so a manuscript with two ticked tasks appears twice. Settling
// removes the repeats itself.
QStringList WritersWindow::ticked_task_articles() const
{
    QStringList out;
    for (int row : model_->ticked_rows())
        out << model_->text(row, 3);
    return out;
}

void WritersWindow::settle_tasks()
{
    const QStringList articles = ticked_task_articles();
    if (articles.isEmpty()) {
        Dialogs::information(this, QStringLiteral("请在表单左侧选中要操作的数据！"));
    } else {
        // The batch is one transaction and reports one outcome, so a failure is told once and not
        // per manuscript.
        const Outcome settled = settle_articles(SharedDatabase::db(), articles);
        if (!settled)
            Dialogs::warning(this, money_texts::kSettleFailed + settled.message);
    }
    load_writer_tasks();
}

void WritersWindow::pay_fees()
{
    // Each manuscript once, even when two of its tasks are ticked.
    const MoneyButtonResult r =
        money_button_action(SharedDatabase::db(), MoneyKind::WritingFee, ticked_task_articles());
    // Only OpenRegistration goes on to the registration window. Every other outcome ends with its
    // message, and the tasks are not reloaded.
    if (r.outcome != ButtonOutcome::OpenRegistration) {
        Dialogs::information(this, r.message);
        return;
    }
    // Passes the manuscripts the check returned in r.selected, not the ticked list it was given.
    WindowOpeners::open(door::财务登记, this, MoneyRegistrationArgs{r.selected, int(r.kind)});
    load_writer_tasks();
}

void WritersWindow::open_writer_editor(bool modify)
{
    if (modify && writer_number_.isEmpty()) {
        Dialogs::information(this, QStringLiteral("请选择要修改的写手！"));
        return;
    }
    // A second editor for the same writer would work from a base of its own, so an open one is
    // brought forward instead. This comes before the new editor is built and reads the record.
    if (modify && raise_record_editor(kWriterEditorTitle, writer_number_))
        return;
    auto *editor = new WriterEditor(modify, writer_number_);
    // One reason is a writer deleted since he was listed; the editor has already said so. The
    // roster is reloaded so that his entry goes.
    if (!editor->ready()) {
        delete editor;
        reload_writer_list();
        return;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Only a modifying editor is registered, since a new writer has no settled number to find it
    // by.
    if (modify)
        register_record_editor(editor, kWriterEditorTitle, writer_number_);
    // The signal comes after each save and again on closing, so the roster is reloaded both times.
    connect(editor, &WriterEditor::changed, this, &WritersWindow::reload_writer_list);
    show_window(editor);
}

void WritersWindow::delete_writer_row()
{
    if (writer_number_.isEmpty())
        return;
    // The writer as the roster shows him: number and name.
    const DeleteAnswer answer =
        ask_and_delete(this, SharedDatabase::db(), writer_delete_table(), {ShownRow{writer_number_, {}, writer_name_}},
                       QStringLiteral("确定要删除当前选中的数据么？"), writer_texts::kDeleteFailed);
    // A cancelled question changes nothing. After any other answer, a refusal included, the roster
    // is read again.
    if (answer == DeleteAnswer::Cancelled)
        return;
    // The deleted writer must not stay the target of later commands. The reload selects a
    // remaining writer and sets both again; with an empty roster they stay empty.
    if (answer == DeleteAnswer::Deleted) {
        writer_number_.clear();
        writer_name_.clear();
    }
    reload_writer_list();
}

// ---------------------------------------------------------------------------

WriterEditor::WriterEditor(bool modify, const QString &number, QWidget *parent) : QWidget(parent), modify_(modify)
{
    setWindowTitle(kWriterEditorTitle);
    setObjectName(kWriterEditorTitle);
    auto *form = new QFormLayout;
    const QStringList cols = writer_columns();
    // The last column, 代写计费类别, is left out: its box shows number and class name together and is
    // built separately below. The other boxes are found by column name through boxes_.
    for (const QString &c : cols.mid(0, cols.size() - 1)) {
        auto *e = make_edit(QStringLiteral("编辑框_") + c, this);
        boxes_.insert(c, e);
        if (c == QStringLiteral("当前学历") || c == QStringLiteral("当前学位")) {
            auto *combo = new RefillCombo(QStringLiteral("组合框_") + c, this);
            combo->addItems(c == QStringLiteral("当前学历")
                                ? QStringList{QStringLiteral("研究生"), QStringLiteral("本科"), QStringLiteral("专科"),
                                              QStringLiteral("高中")}
                                : QStringList{QStringLiteral("博士"), QStringLiteral("硕士"), QStringLiteral("学士"),
                                              QStringLiteral("无")});
            // Nothing is preselected, because the value that gets saved is the text of the box,
            // never the combo's own choice.
            combo->setCurrentIndex(-1);
            combo->set_buddy(e);
            auto *row = new QHBoxLayout;
            row->addWidget(e, 1);
            row->addWidget(combo);
            form->addRow(c, row);
        } else {
            form->addRow(c, e);
        }
    }
    // The number comes from the key proposal or the stored record, so it is not typed.
    box(QStringLiteral("写手编号"))->setReadOnly(true);
    category_ = make_edit(QStringLiteral("编辑框_代写计价类别"), this);
    auto *category_combo = new RefillCombo(QStringLiteral("组合框_代写计价类别"), this);
    category_combo->set_buddy(category_);
    auto *crow = new QHBoxLayout;
    crow->addWidget(category_, 1);
    crow->addWidget(category_combo);
    form->addRow(QStringLiteral("代写计费类别"), crow);

    new_ = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    modify_button_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new_);
    buttons->addWidget(modify_button_);
    buttons->addWidget(save_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The panel runs the modes and buttons and calls back here for the work. The modify hook only
    // turns modify_ on, which makes the next write an update instead of an insert.
    EditPanel::Hooks hooks;
    hooks.add = [this] { fill_new(); };
    hooks.modify = [this] {
        modify_ = true;
        return true;
    };
    hooks.save = [this] { return write(); };
    QList<QWidget *> fields;
    for (QLineEdit *e : std::as_const(boxes_))
        fields << e;
    // The category box is not in boxes_ and has to be added by hand to be handled with the other
    // fields.
    fields << category_;
    edit_ = new EditPanel({new_, modify_button_, save_}, fields, hooks, this);

    if (!SharedDatabase::ensure_open())
        return;
    const QSqlDatabase db = SharedDatabase::db();
    category_combo->addItems(writer_fee_category_items(db));
    category_combo->setCurrentIndex(-1);
    // Set before the writer is read and taken back if that read brings none, so the caller can
    // drop the editor instead of showing it empty.
    opened_ = true;
    if (modify) {
        new_->hide();
        // No value means one of two things: with ok() the query worked and the writer is gone,
        // without it the read failed and the error is shown.
        const Fetched<WriterRecord> found = load_writer(db, number);
        if (!found.has_value()) {
            // Deleted by another window or client since it was listed.
            opened_ = false;
            Dialogs::warning(this, found.ok() ? QStringLiteral("该写手已不存在，无法修改！") : found.error);
            return;
        }
        loaded_ = *found;
        has_loaded_ = true;
        show_writer(loaded_);
        edit_->set_mode(EditPanel::Mode::Modifying);
    } else {
        // There is no saved writer to modify yet; write shows the button after the first
        // successful save.
        modify_button_->hide();
        edit_->press_add();
    }
}

void WriterEditor::show_writer(const WriterRecord &r)
{
    // Twelve values for thirteen columns: the loop runs over the values, so the last column never
    // reaches box, which has no entry for it. Its text goes to category_ instead.
    const QStringList values{r.number,    r.name,      r.qq,     r.phone, r.mail,  r.wechat,
                             r.residence, r.education, r.degree, r.major, r.scope, r.account};
    const QStringList cols = writer_columns();
    for (int i = 0; i < values.size(); ++i)
        box(cols.at(i))->setText(values.at(i));
    category_->setText(r.fee_category_text);
}

void WriterEditor::load_latest()
{
    // A copy, because the second step overwrites loaded_ while the first still has to show the old
    // base. The first fills the boxes with that base, the second with the writer as stored now.
    const WriterRecord base = loaded_;
    QList<QWidget *> boxes = as_widgets(boxes_.values());
    boxes << category_;
    refill_keeping_typing(
        boxes, [&] { show_writer(base); },
        [&] {
            const Fetched<WriterRecord> stored = load_writer(SharedDatabase::db(), base.number);
            // If the read fails or the writer is gone, the old record is shown again and
            // has_loaded_ goes false, so write refuses the next change.
            has_loaded_ = read_worked(this, stored) && stored.has_value();
            if (has_loaded_)
                loaded_ = *stored;
            show_writer(loaded_);
        });
}

QLineEdit *WriterEditor::box(const QString &column) const
{
    // An unknown column gives a null pointer, and callers use the result at once. Pass only names
    // from writer_columns other than the last.
    return boxes_.value(column);
}

void WriterEditor::start_new()
{
    edit_->press_add();
}

void WriterEditor::start_modify()
{
    edit_->press_modify();
}

bool WriterEditor::save()
{
    return edit_->press_save();
}

void WriterEditor::fill_new()
{
    // The next write is now an insert, even if this editor had a writer open before.
    modify_ = false;
    for (QLineEdit *e : boxes_)
        e->clear();
    category_->clear();
    // The number is a proposal, not a reservation. Another client may take it first, so write puts
    // the key really used into the box after saving.
    const KeyResult k = next_writer_number(SharedDatabase::db());
    if (!k.ok)
        Dialogs::warning(this, k.message);
    box(QStringLiteral("写手编号"))->setText(k.key);
}

bool WriterEditor::write()
{
    WriterRecord r;
    auto t = [this](const char *c) { return box(QString::fromUtf8(c))->text(); };
    r.number = t("写手编号");
    r.name = t("写手姓名");
    r.qq = t("联系QQ");
    r.phone = t("联系手机");
    r.mail = t("联系邮箱");
    r.wechat = t("微信号");
    r.residence = t("现居住地");
    r.education = t("当前学历");
    r.degree = t("当前学位");
    r.major = t("毕业专业");
    r.scope = t("写作范围");
    r.account = t("收款账号");
    // The whole box text, such as "3*A", is handed over; save_writer cuts it down to the number.
    r.fee_category = category_->text();
    if (!SharedDatabase::ensure_open())
        return false;
    // A change is written against the writer as last read; without it, not at all.
    if (modify_ && !has_loaded_) {
        Dialogs::warning(this, kReadFailedNoSave);
        return false;
    }
    const BoxLabels labels(box_labels(this, boxes_.keys()));
    // Only a change gets the base to compare with. For a new writer the pointer is null and the
    // record is inserted.
    const WriterSaveResult res =
        save_writer(SharedDatabase::db(), r, !modify_, modify_ && has_loaded_ ? &loaded_ : nullptr);
    if (!res.ok) {
        // A conflict is no dead end: the stored writer becomes the base, the typing stays.
        if (res.conflict) {
            // Nothing is saved in this branch. After loading, the user sees the merged boxes and
            // has to save again, now against the newer base.
            if (ask_load_latest(this, res.message))
                load_latest();
        } else if (res.gone) {
            // Deleted elsewhere: the typing becomes a new writer under a
            // fresh number, or the editor closes back to the roster.
            if (ask_keep_as_new(this, res.message, windowTitle())) {
                // Both flags go off together: the next save inserts, and the deleted writer's
                // record no longer serves as a base. Nothing is written until the user saves
                // again.
                modify_ = false;
                has_loaded_ = false;
                const KeyResult k = next_writer_number(SharedDatabase::db());
                // If no number can be proposed, the deleted writer's number is cleared from the
                // box rather than left standing.
                box(QStringLiteral("写手编号"))->setText(k.ok ? k.key : QString());
                edit_->set_mode(EditPanel::Mode::Adding);
            } else {
                edit_->set_mode(EditPanel::Mode::Idle);
                // Closing emits changed, so the roster is reloaded and the deleted writer drops
                // out of it.
                close();
            }
        } else {
            Dialogs::warning(this, res.message);
        }
        return false;
    }
    box(QStringLiteral("写手编号"))->setText(res.number);
    // What is stored now is the base of the next change.
    const Fetched<WriterRecord> stored = load_writer(SharedDatabase::db(), res.number);
    // The save has worked whatever this read brings, so the function still returns true. Without a
    // fresh base, though, has_loaded_ is false and a further change is refused.
    has_loaded_ = read_worked(this, stored) && stored.has_value();
    if (has_loaded_) {
        // The boxes show it too: a stale box would count as a change next time.
        loaded_ = *stored;
        show_writer(loaded_);
    }
    // Saved: a later 修改 edits this writer.
    modify_ = true;
    // Asks isHidden and not isVisible, since a button also counts as not visible while its window
    // is not shown. An editor opened for modifying never hid it.
    if (modify_button_->isHidden())
        modify_button_->show();
    emit changed();
    return true;
}

void WriterEditor::closeEvent(QCloseEvent *event)
{
    // Emitted even when nothing was saved, so the roster also catches up with changes made
    // elsewhere while the editor was open.
    emit changed();
    QWidget::closeEvent(event);
}

} // namespace manudesk
