/*
 * Lets a user add or change one writing task of a writer and pick the manuscript it covers.
 * Opening the editor fills its boxes, from the stored task when a task number was given, and keeps
 * that task as the base for later comparison. Picking runs a modal dialog and hands the chosen
 * number and title back, with the manuscript's state read at that moment. Saving gathers the
 * boxes, the base and the picked state into one TaskValues and passes it to add_task or
 * modify_task. The picker turns its boxes into a PickerQuery and reloads its list from it. Both
 * windows report through ready() whether they opened, which is to be asked before they are used.
 */
#include "stages/task_editor_window.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/list_model.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/stored_state.h"
#include "stages/ghost_widgets.h"
#include "stages/ghost_writing.h"
#include "stages/stage_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

using namespace ghost_ui;

TaskEditor::TaskEditor(const QString &writer_number, const QString &writer_name, const QString &task_number,
                       QWidget *parent)
    : QWidget(parent)
    , writer_number_(writer_number)
    , writer_name_(writer_name)
    , task_number_(task_number)
{
    // All widgets are built and connected before the database is touched, so an early return below
    // still leaves a complete window, with opened_ false for ready() to report.
    setWindowTitle(kTaskEditorTitle);
    setObjectName(kTaskEditorTitle);
    auto *form = new QFormLayout;
    auto *number = named(new QLineEdit(writer_number, this), QStringLiteral("编辑框_写手编号"));
    auto *name = named(new QLineEdit(writer_name, this), QStringLiteral("编辑框_写手姓名"));
    number->setReadOnly(true);
    name->setReadOnly(true);
    form->addRow(QStringLiteral("写手编号："), number);
    form->addRow(QStringLiteral("写手姓名："), name);
    article_ = make_edit(QStringLiteral("编辑框_文章编号"), this);
    article_->setReadOnly(true);
    auto *pick = make_button(QStringLiteral("按钮_选择需代写文章"), QStringLiteral("选择需代写的文稿"), this);
    auto *arow = new QHBoxLayout;
    arow->addWidget(article_, 1);
    arow->addWidget(pick);
    form->addRow(QStringLiteral("文章编号："), arow);
    title_ = make_edit(QStringLiteral("编辑框_文章标题"), this);
    form->addRow(QStringLiteral("文章标题："), title_);
    description_ = make_edit(QStringLiteral("编辑框_任务说明"), this);
    form->addRow(QStringLiteral("任务说明："), description_);
    form->addRow(QStringLiteral("开始时间："),
                 date_box(this, QStringLiteral("编辑框_开始时间"), QStringLiteral("日期框_开始时间"), &start_));
    amount_ = new MoneyEdit(QStringLiteral("编辑框_任务金额"), this);
    form->addRow(QStringLiteral("任务金额："), amount_);
    // Both flags must be set before show_task first runs, since it skips masked boxes on their
    // account and would otherwise write the stored value over the mask.
    title_masked_ = is_column_masked(QStringLiteral("文章标题"));
    amount_masked_ = is_column_masked(QStringLiteral("任务金额"));
    if (title_masked_) {
        title_->setReadOnly(true);
        title_->setText(mask_of(QStringLiteral("文章标题")));
    }
    if (amount_masked_) {
        amount_->setReadOnly(true);
        amount_->setText(mask_of(QStringLiteral("任务金额")));
    }
    auto *save_button = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(save_button, 0, Qt::AlignRight);
    connect(pick, &QPushButton::clicked, this, &TaskEditor::pick_article);
    connect(save_button, &QPushButton::clicked, this, &TaskEditor::save);

    if (!SharedDatabase::ensure_open())
        return;
    // The writer as the roster names him now: a name corrected since the
    // writer window listed him is no change made while this editor is open.
    if (const Fetched<QString> roster = read_writer_name(SharedDatabase::db(), writer_number_); roster.has_value()) {
        // The member is replaced along with the box, because save() passes writer_name_ on and not
        // the text shown.
        writer_name_ = *roster;
        name->setText(writer_name_);
    }
    // Today is the start of a new task; in modify mode show_task replaces it with the stored date.
    start_->setText(day_text(QDate::currentDate()));
    if (modify_mode()) {
        const Fetched<TaskValues> task = load_task(SharedDatabase::db(), task_number_);
        // No value covers both a failed read and a missing task; either way the editor stays not
        // ready.
        if (!task.has_value()) {
            Dialogs::warning(this, QStringLiteral("对不起，当前没有数据可以修改！"));
            return;
        }
        loaded_ = *task;
        // start_masked_ is still false during this call, so the stored start goes into the box
        // first. Later calls of show_task leave a masked start alone.
        show_task(loaded_);
        // A start the user may not see is typed afresh or left as stored.
        start_masked_ = make_write_only(start_->parentWidget(), QStringLiteral("开始时间"), true);
    }
    opened_ = true;
}

// Fills the boxes from a task but leaves masked ones untouched, so a mask text is never replaced
// by the value it hides. It does not change loaded_; callers set that themselves.
void TaskEditor::show_task(const TaskValues &t)
{
    article_->setText(t.article_number);
    if (!title_masked_)
        title_->setText(t.title);
    description_->setText(t.description);
    if (!start_masked_)
        start_->setText(day_text(t.start));
    if (!amount_masked_)
        amount_->set_amount(t.amount);
}

void TaskEditor::load_latest()
{
    // A copy is needed because the second callback overwrites loaded_, while the first has to show
    // the task as it was before the reload.
    const TaskValues base = loaded_;
    refill_keeping_typing(
        {article_, title_, description_, start_, amount_}, [&] { show_task(base); },
        [&] {
            const Fetched<TaskValues> task = load_task(SharedDatabase::db(), task_number_);
            // When the task cannot be read, loaded_ keeps the old base and the boxes are refilled
            // from that. ok() without a value means the read worked but found no task, which gets
            // its own message.
            if (task.has_value())
                loaded_ = *task;
            else
                Dialogs::warning(this, task.ok() ? QStringLiteral("对不起，当前没有数据可以修改！") : task.error);
            show_task(loaded_);
        });
}

// Number, identity, status and writer are remembered as one set. save() uses the set only while
// the article box still holds picked_number_.
void TaskEditor::set_article(const QString &number, const QString &title)
{
    // The save writes under this manuscript only while it is the one picked,
    // where it was picked.
    const ArrangementSeen seen = read_arrangement_seen(SharedDatabase::db(), {number});
    picked_identity_ = seen.articles.identities.value(number);
    picked_status_ = seen.articles.statuses.contains(number) ? seen.articles.statuses.value(number) : QString();
    // A null status means "not seen" in TaskValues. A manuscript that was found but has a null
    // status therefore gets an empty, non-null string; one that was not found stays null.
    if (seen.articles.statuses.contains(number) && picked_status_.isNull())
        picked_status_ = QLatin1String("");
    picked_writer_ = seen.writers.value(number);
    picked_number_ = number;
    article_->setText(number);
    if (!title_masked_)
        title_->setText(title);
}

void TaskEditor::pick_article()
{
    // The editor may be closed (and deleted) while the picker waits: the
    // picker lives on the heap and both are checked after the wait.
    QPointer<TaskEditor> self(this);
    QPointer<ArticlePicker> picker(new ArticlePicker(this));
    // A picker without a database has already returned early from its constructor, so it is
    // dropped without being run.
    if (!picker->ready()) {
        delete picker.data();
        return;
    }
    const int result = picker->exec();
    // The picker is a child of the editor, so deleting the editor during exec() deletes both, and
    // the guarded pointers turn null. No member may be touched after that.
    if (!self || !picker)
        return;
    // The picked values are read before the picker is deleted below.
    if (result == QDialog::Accepted)
        set_article(picker->picked_number(), picker->picked_title());
    delete picker.data();
}

// Checks the boxes, builds the values, then writes. Each refusal returns before saved() is
// emitted, and so leaves the typed text in place.
void TaskEditor::save()
{
    if (article_->text().isEmpty()) {
        Dialogs::information(this, task_texts::kArticleMissing);
        return;
    }
    // A masked amount box holds the mask and no number, so it is left out of the check.
    QList<TypedBox> typed{{start_, QStringLiteral("开始时间"), TypedKind::Date}};
    if (!amount_masked_)
        typed << TypedBox{amount_, QStringLiteral("任务金额"), TypedKind::Amount};
    if (!typed_boxes_readable(this, typed))
        return;
    if (!SharedDatabase::ensure_open())
        return;
    TaskValues v;
    v.article_number = article_->text();
    const QSqlDatabase db = SharedDatabase::db();
    // A new task copies the manuscript's title as stored; a changed one keeps its own.
    v.title = !title_masked_ ? title_->text()
            : modify_mode() && v.article_number == loaded_.article_number
                ? loaded_.title
                : query_scalar(db, QStringLiteral("SELECT [文章标题] FROM [文章信息表] WHERE [文章编号] = ?"),
                               {v.article_number})
                      .toString();
    v.description = description_->text();
    // In add mode start_masked_ is false, so the box is always used. With a masked start, an empty
    // box gives loaded_.start and a typed date replaces it.
    v.start = start_masked_ && start_->text().trimmed().isEmpty() ? loaded_.start : typed_date(start_);
    // For a new task with a masked amount this is a placeholder, which the pricing below replaces
    // or the save stops.
    v.amount = amount_masked_ ? loaded_.amount : amount_->amount();
    // A user who may not see the amount has a new task priced from the
    // writer's category and the manuscript's quantity; a changed one keeps
    // its stored amount.
    if (amount_masked_ && !modify_mode()) {
        const TaskPrice price = price_writer_task(db, writer_number_, v.article_number);
        if (!price) {
            Dialogs::warning(this, price.message);
            return;
        }
        v.amount = price.amount;
    }
    // The pick is tested first, so picking the task's own manuscript again uses the identity read
    // at that pick. If the manuscript was never picked, status and writer stay null, meaning not
    // seen.
    if (v.article_number == picked_number_) {
        v.article_identity = picked_identity_;
        v.article_status = picked_status_;
        v.article_writer = picked_writer_;
    } else if (v.article_number == loaded_.article_number)
        v.article_identity = loaded_.article_identity;
    const TaskSaveResult r = modify_mode() ? modify_task(db, task_number_, writer_number_, writer_name_, loaded_, v)
                                           : add_task(db, writer_number_, writer_name_, v);
    if (!r.ok) {
        // A failed save keeps the editor open with what was typed; a
        // conflict offers the stored task as the new base.
        if (r.conflict) {
            // Declining leaves loaded_ unchanged, so the next save is compared with the same old
            // base.
            if (ask_load_latest(this, r.message))
                load_latest();
        } else if (r.gone) {
            // Deleted elsewhere: the typing becomes a new task of the writer,
            // or the editor closes back to the writer's tasks.
            if (ask_keep_as_new(this, r.message, windowTitle())) {
                // An empty number makes modify_mode() false. Nothing is written yet: the next
                // press of save goes to add_task with what the boxes then hold.
                task_number_.clear();
            } else {
                close();
            }
        } else {
            Dialogs::warning(this, r.message);
        }
        return;
    }
    emit saved();
    close();
}

// ---------------------------------------------------------------------------

ArticlePicker::ArticlePicker(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kArticlePickerTitle);
    setObjectName(kArticlePickerTitle);
    auto *search_box = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *sl = new QHBoxLayout(search_box);
    field_ = named(new QComboBox(search_box), QStringLiteral("组合框_查询字段"));
    field_->addItems(unmasked_columns(picker_search_fields()));
    // A non-editable combo box ignores a text it does not list, so if the filter above dropped
    // this column the first remaining one stays selected.
    field_->setCurrentText(QStringLiteral("作者姓名"));
    word_ = make_edit(QStringLiteral("编辑框_关键词"), search_box);
    auto *by_word = make_button(QStringLiteral("按钮_关键词查询"), QStringLiteral("关键词查询"), search_box);
    sort_field_ = named(new QComboBox(search_box), QStringLiteral("组合框_排序字段"));
    sort_field_->addItems(unmasked_columns(picker_sort_fields()));
    sort_dir_ = named(new QComboBox(search_box), QStringLiteral("组合框_排序方式"));
    // The order matters: index 1 is read as descending in search() and in the refresh handler.
    sort_dir_->addItems({QStringLiteral("正序"), QStringLiteral("倒序")});
    auto *refresh = make_button(QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), search_box);
    for (QWidget *w : std::initializer_list<QWidget *>{field_, word_, by_word, sort_field_, sort_dir_, refresh})
        sl->addWidget(w);

    auto *period = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *pl = new QHBoxLayout(period);
    date_type_ = named(new QComboBox(period), QStringLiteral("组合框_日期类型"));
    date_type_->addItem(QStringLiteral("登记时间"));
    pl->addWidget(date_type_);
    pl->addWidget(
        date_box(period, QStringLiteral("编辑框_起始日期"), QStringLiteral("日期框_起始日期"), &start_, &start_pick_));
    pl->addWidget(new QLabel(QStringLiteral("至"), period));
    pl->addWidget(
        date_box(period, QStringLiteral("编辑框_终止日期"), QStringLiteral("日期框_终止日期"), &end_, &end_pick_));
    auto *by_period = make_button(QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), period);
    auto *by_both =
        make_button(QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"), period);
    pl->addWidget(by_period);
    pl->addWidget(by_both);

    auto *data = named(new QGroupBox(this), QStringLiteral("分组框3"));
    auto *dl = new QVBoxLayout(data);
    tabs_ = named(new QTabBar(data), QStringLiteral("高级选择夹_拟代写"));
    // The tab order must match PickerQuery::tab, where 0 is 待写文稿 and 1 is 在写文稿, because list_step
    // passes the index on as it is.
    tabs_->addTab(QStringLiteral("待写文稿"));
    tabs_->addTab(QStringLiteral("在写文稿"));
    tabs_->setExpanding(false);
    model_ = new ListModel(this);
    grid_ = named(new QTableView(data), QStringLiteral("高级表格_拟代写"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Laid out again on every refill, when shown and when resized.
    keep_columns_in_view(grid_);
    auto *ok = make_button(QStringLiteral("按钮_确定代写"), QStringLiteral("确定当前文稿由当前写手代写"), data);
    dl->addWidget(tabs_);
    dl->addWidget(grid_, 1);
    dl->addWidget(ok, 0, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search_box);
    layout->addWidget(period);
    layout->addWidget(data, 1);
    fit_to_screen(this, QSize(1100, 620));

    // The numbers are PickerQuery modes: 1 keyword, 2 dates, 3 both.
    connect(by_word, &QPushButton::clicked, this, [this] { search(1); });
    connect(by_period, &QPushButton::clicked, this, [this] { search(2); });
    connect(by_both, &QPushButton::clicked, this, [this] { search(3); });
    connect(refresh, &QPushButton::clicked, this, [this] {
        // Mode 0 drops the filter. The last word and dates stay in query_ but no longer count.
        query_.mode = 0;
        query_.descending = sort_dir_->currentIndex() == 1;
        list_step();
    });
    // Connected after the tabs were added, since adding the first tab to a QTabBar already emits
    // currentChanged and would load the list too early.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { list_step(); });
    connect(ok, &QPushButton::clicked, this, &ArticlePicker::pick);
    connect(grid_, &QTableView::doubleClicked, this, &ArticlePicker::pick);

    if (!SharedDatabase::ensure_open())
        return;
    opened_ = true;
    list_step();
}

// Tab, sort field and date column are read afresh each time, while mode, word, dates and direction
// stay as last set. After a keyword search on the first tab, switching to the second therefore
// lists it under the same keyword.
void ArticlePicker::list_step()
{
    query_.tab = tabs_->currentIndex();
    query_.sort_field = sort_field_->currentText();
    query_.date_column = date_type_->currentText();
    const Outcome loaded = load_picker_rows(SharedDatabase::db(), query_, model_);
    if (!loaded)
        Dialogs::warning(this, loaded.message);
}

// Mode, field, word and dates enter query_ only once every check has passed, so a refused search
// leaves the current filter in force for later tab changes.
void ArticlePicker::search(int mode)
{
    query_.descending = sort_dir_->currentIndex() == 1;
    const bool needs_word = mode == 1 || mode == 3;
    const bool needs_dates = mode == 2 || mode == 3;
    if (needs_word && word_->text().isEmpty()) {
        Dialogs::information(this, QStringLiteral("请输入要查询的关键词！"));
        return;
    }
    if (needs_dates) {
        // An empty box takes the date its picker shows.
        start_->setText(shown_date_text(start_, start_pick_));
        end_->setText(shown_date_text(end_, end_pick_));
    }
    if (needs_dates
        && !typed_boxes_readable(this, {{start_, QStringLiteral("起始日期"), TypedKind::Date},
                                        {end_, QStringLiteral("终止日期"), TypedKind::Date}}))
        return;
    // Both dates are read in every mode, but a keyword search does not require them to be valid.
    const QDate start = typed_date(start_);
    const QDate end = typed_date(end_);
    if (needs_dates && (!start.isValid() || !end.isValid())) {
        Dialogs::information(this, QStringLiteral("请选择好起始日期、截止日期！"));
        return;
    }
    query_.mode = mode;
    query_.field = field_->currentText();
    query_.word = word_->text();
    query_.start = start;
    query_.end = end;
    list_step();
}

void ArticlePicker::pick()
{
    // With no current cell the index is invalid and its row is -1, which has_current_article has
    // to turn down.
    const int row = grid_->currentIndex().row();
    if (!model_->has_current_article(row)) {
        Dialogs::information(this, QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    picked_number_ = model_->key_at(row);
    // A masked title stays unknown to the user: the task's title is left to type.
    const int title_column = model_->column_of(QStringLiteral("文章标题"));
    // The column test comes first so that is_masked and text are not called with column -1.
    picked_title_ =
        title_column < 0 || model_->is_masked(row, title_column) ? QString() : model_->text(row, title_column);
    // Ends exec() with Accepted, so both picked values must be set by now.
    accept();
}

} // namespace manudesk
