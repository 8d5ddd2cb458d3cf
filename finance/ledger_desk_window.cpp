/*
 * Runs the general ledger screen, where the user filters entries, pages through them and sees the
 * selected entry's fields and details beside the list. A search method fills filter_ and calls
 * filter_step, which turns it into where_ and starts at page 1. page_step then reloads the current
 * page and picks a row, and select_entry_row loads that entry's fields and details. current_entry_
 * and current_detail_ carry the selection to the commands, while ledger_state() keeps the
 * remembered row outside the window. filter_step, page_step and the deletes call
 * SharedDatabase::ensure_open before they touch data, and a ledger_changed signal leads back to
 * page_step.
 */
#include "finance/ledger_desk_window.h"
#include "desk/form_widgets.h"

#include "finance/detail_editor_window.h"
#include "finance/entry_editor_window.h"
#include "finance/finance_widgets.h"
#include "finance/ledger.h"

#include "desk/dialogs.h"
#include "desk/doors.h"
#include "desk/export_dialog.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/list_settings.h"
#include "engine/money.h"
#include "engine/typed_values.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// Also the name under which ListSettings saves and reads the page size, so another title would
// look for the setting elsewhere.
const QString kTitle = QStringLiteral("财务管理");
const QString kNothingToDelete = QStringLiteral("当前没有数据可删除！");

// Both grids are built here so that they behave alike: whole rows, one at a time, with no editing
// in place. The model is set first because the column helpers and the later selectionModel()
// connections need it.
QTableView *make_grid(QWidget *parent, const QString &name, ListModel *model)
{
    auto *g = named(new QTableView(parent), name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    keep_key_columns_readable(g);
    // Amounts stay in sight after every refill; long texts give way.
    keep_columns_in_view(g);
    return g;
}
} // namespace

LedgerDesk::LedgerDesk(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(kTitle);
    setObjectName(kTitle);
    // Closing destroys the desk, so code that waits on a dialog has to check that the desk still
    // exists before it touches members.
    setAttribute(Qt::WA_DeleteOnClose);

    // Filters.
    auto *filters = named(new QGroupBox(this), QStringLiteral("分组框1"));
    field_ = named(new QComboBox(filters), QStringLiteral("组合框_查询字段"));
    field_->addItems(ledger_search_fields());
    // On a combo box that is not editable this picks an existing item, so the text has to be one
    // of ledger_search_fields().
    field_->setCurrentText(QStringLiteral("对方联系人"));
    word_ = make_edit(QStringLiteral("编辑框_关键词"), filters);
    const PeriodBoxes period = make_period_boxes(filters);
    start_ = period.start;
    end_ = period.end;
    // Serves slots without arguments. add_entry needs the income flag and the exports need a
    // model, so those buttons are connected with their own lambdas.
    auto button = [this](QWidget *parent, const QString &name, const QString &caption, void (LedgerDesk::*slot)()) {
        // The last argument is false just for names that begin with 按钮_删除, which here are the two
        // delete buttons, so a delete button's name decides how it is made.
        QPushButton *b = make_button(name, caption, parent, !name.startsWith(QStringLiteral("按钮_删除")));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *fl = new QHBoxLayout(filters);
    fl->addWidget(field_);
    fl->addWidget(word_);
    fl->addWidget(button(filters, QStringLiteral("按钮_查询"), QStringLiteral("查询"), &LedgerDesk::search_keyword));
    fl->addWidget(named(new QLabel(QStringLiteral("按转账发生时间查询"), filters), QStringLiteral("标签10")));
    fl->addWidget(start_);
    fl->addWidget(period.start_picker);
    fl->addWidget(end_);
    fl->addWidget(period.end_picker);
    fl->addWidget(
        button(filters, QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), &LedgerDesk::search_period));
    fl->addWidget(button(filters, QStringLiteral("按钮_时段和关键词组合查询"), QStringLiteral("时段和关键词组合查询"),
                         &LedgerDesk::search_both));
    fl->addWidget(button(filters, QStringLiteral("按钮_刷新"), QStringLiteral("刷新"), &LedgerDesk::refresh));

    // Commands.
    auto *commands = named(new QGroupBox(this), QStringLiteral("分组框5"));
    auto *cl = new QHBoxLayout(commands);
    auto *add_income = make_button(QStringLiteral("按钮_添加总账"), QStringLiteral("添加收入账"), commands);
    auto *add_expense = make_button(QStringLiteral("按钮_添加总账1"), QStringLiteral("添加支出账"), commands);
    connect(add_income, &QPushButton::clicked, this, [this] { add_entry(true); });
    connect(add_expense, &QPushButton::clicked, this, [this] { add_entry(false); });
    cl->addWidget(add_income);
    cl->addWidget(add_expense);
    cl->addWidget(
        button(commands, QStringLiteral("按钮_修改总账"), QStringLiteral("修改账目"), &LedgerDesk::modify_entry));
    cl->addWidget(
        button(commands, QStringLiteral("按钮_删除总账"), QStringLiteral("删除账目"), &LedgerDesk::delete_entry));
    auto *export_entries =
        make_button(QStringLiteral("按钮_导出总账到EXCEL"), QStringLiteral("导出账目到EXCEL"), commands);
    auto *export_details =
        make_button(QStringLiteral("按钮_导出明细到EXCEL"), QStringLiteral("导出明细到EXCEL"), commands);
    connect(export_entries, &QPushButton::clicked, this, [this] { export_grid_with_dialog(this, *entries_); });
    connect(export_details, &QPushButton::clicked, this, [this] { export_grid_with_dialog(this, *details_); });
    cl->addWidget(export_entries);
    cl->addWidget(export_details);
    cl->addStretch();

    auto *balance_box = named(new QGroupBox(this), QStringLiteral("分组框6"));
    balance_ = named(new QLabel(balance_box), QStringLiteral("透明标签_总账结余"));
    (new QHBoxLayout(balance_box))->addWidget(balance_);

    // Entries and details.
    auto *main = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *entry_box = named(new QGroupBox(main), QStringLiteral("分组框3"));
    auto *detail_box = named(new QGroupBox(main), QStringLiteral("分组框4"));
    // The models come before the grids because make_grid attaches them. The desk is their parent
    // and frees them.
    entries_ = new ListModel(this);
    details_ = new ListModel(this);
    entry_grid_ = make_grid(entry_box, QStringLiteral("高级表格_总账"), entries_);
    detail_grid_ = make_grid(detail_box, QStringLiteral("高级表格_明细"), details_);
    auto *el = new QVBoxLayout(entry_box);
    el->addWidget(named(new QLabel(QStringLiteral("总账列表"), entry_box), QStringLiteral("透明标签_总账")), 0,
                  Qt::AlignHCenter);
    el->addWidget(entry_grid_, 1);

    auto *dl = new QVBoxLayout(detail_box);
    auto *eb = new QGridLayout;
    // The first text of each pair forms the box's object name and its key in boxes_, the second is
    // the caption. show_entry looks the boxes up by that key and uses the result unchecked, so a
    // name changed here must change there too.
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("本方联系人"), QStringLiteral("本方联系人")},
                                                   {QStringLiteral("本方账户"), QStringLiteral("本方账户")},
                                                   {QStringLiteral("对方联系人"), QStringLiteral("对方联系人")},
                                                   {QStringLiteral("对方账户"), QStringLiteral("对方账户")},
                                                   {QStringLiteral("转账方式"), QStringLiteral("转账方式")},
                                                   {QStringLiteral("发生时间"), QStringLiteral("发生时间")},
                                                   {QStringLiteral("记账人"), QStringLiteral("记账人")},
                                                   {QStringLiteral("摘要"), QStringLiteral("摘要")}};
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = QStringLiteral("编辑框_") + fields.at(i).first;
        QLineEdit *e = make_read_only_edit(name, detail_box);
        boxes_.insert(name, e);
        // Two fields share a row, each taking a label column and an edit column. Field 5 lands in
        // row 2, with its label in column 2 and its box in column 3.
        eb->addWidget(new QLabel(fields.at(i).second, detail_box), i / 2, (i % 2) * 2);
        eb->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    dl->addLayout(eb);
    dl->addWidget(named(new QLabel(detail_box), QStringLiteral("标签_分隔")));
    auto *title_row = new QHBoxLayout;
    title_row->addStretch();
    title_row->addWidget(
        named(new QLabel(QStringLiteral("明细账列表"), detail_box), QStringLiteral("透明标签_明细列表")));
    title_row->addStretch();
    detail_count_ = named(new QLabel(detail_box), QStringLiteral("标签_明细条数"));
    title_row->addWidget(detail_count_);
    dl->addLayout(title_row);
    dl->addWidget(detail_grid_, 1);
    auto *db_row = new QHBoxLayout;
    db_row->addStretch();
    db_row->addWidget(
        button(detail_box, QStringLiteral("按钮_添加明细账"), QStringLiteral("添加一条明细"), &LedgerDesk::add_detail));
    db_row->addSpacing(30);
    db_row->addWidget(button(detail_box, QStringLiteral("按钮_修改明细账"), QStringLiteral("修改选中明细"),
                             &LedgerDesk::modify_detail));
    db_row->addSpacing(30);
    db_row->addWidget(button(detail_box, QStringLiteral("按钮_删除明细账"), QStringLiteral("删除选中明细"),
                             &LedgerDesk::delete_detail));
    db_row->addStretch();
    dl->addLayout(db_row);
    auto *ml = new QHBoxLayout(main);
    // The details have more columns to show than the entries.
    ml->addWidget(entry_box, 2);
    ml->addWidget(detail_box, 3);

    // Pager.
    auto *pager = named(new QWidget(this), QStringLiteral("外形框1"));
    auto *pl = new QHBoxLayout(pager);
    caption_ = named(new QLabel(pager), QStringLiteral("透明标签_数据页面提示"));
    pl->addWidget(caption_);
    // The pager handlers only move page_.page and leave the loading to page_step, which reads it.
    // Each button joins the layout at once, so the order of these calls is the order on screen.
    auto pager_button = [&](const QString &name, const QString &caption, std::function<void()> f) {
        auto *b = make_button(name, caption, pager);
        connect(b, &QPushButton::clicked, this, f);
        pl->addWidget(b);
    };
    pager_button(QStringLiteral("第一页按钮"), QStringLiteral("第一页"), [this] {
        page_.page = 1;
        page_step();
    });
    pager_button(QStringLiteral("上一页按钮"), QStringLiteral("上一页"), [this] {
        if (page_.page <= 1) {
            message(QStringLiteral("已是第一页！"));
            return;
        }
        --page_.page;
        page_step();
    });
    pager_button(QStringLiteral("下一页按钮"), QStringLiteral("下一页"), [this] {
        // Also covers a list without pages: page 1 of 0 counts as the last page.
        if (page_.page >= page_.pages) {
            message(QStringLiteral("已是最后一页！"));
            return;
        }
        ++page_.page;
        page_step();
    });
    pager_button(QStringLiteral("最后一页按钮"), QStringLiteral("最后一页"), [this] {
        // With no pages this still gives page 1, the lowest page number the loader returns.
        page_.page = qMax(1, page_.pages);
        page_step();
    });
    page_size_ = make_edit(QStringLiteral("编辑框_每页记录数"), pager);
    page_size_->setFixedWidth(50);
    pl->addWidget(new QLabel(QStringLiteral("每页显示记录数"), pager));
    pl->addWidget(page_size_);
    pager_button(QStringLiteral("按钮_保存每页记录数设置"), QStringLiteral("保存设置"), [this] {
        // The typed text is checked before it is stored, and a non-empty answer is the reason to
        // show. Saving does not reload the list; the next filter_step or page_step reads the box.
        if (const QString why = ListSettings::page_size_refusal(page_size_->text()); !why.isEmpty()) {
            message(why);
            return;
        }
        const bool ok = ListSettings(kTitle).save_page_size(page_size_->text());
        message(ok ? QStringLiteral("【成功】每页显示记录数配置保存成功！")
                   : QStringLiteral("【失败】每页显示记录数配置保存失败！"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters);
    layout->addWidget(commands);
    layout->addWidget(balance_box);
    layout->addWidget(main, 1);
    layout->addWidget(pager, 0, Qt::AlignHCenter);
    // Wide enough on 1440x900 for the entries' keys and amounts side by side;
    // a smaller screen keeps the amounts, the keys give way.
    fit_to_screen(this, QSize(1420, 800));

    connect(entry_grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) { select_entry_row(i.row()); });
    // A row that is not a data row leaves current_detail_ empty, which modify_detail and
    // delete_detail treat as nothing selected. The number is copied to ledger_state() as well,
    // outside this desk.
    connect(detail_grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        current_detail_ = details_->is_data_row(i.row()) ? details_->key_at(i.row()) : QString();
        ledger_state().current_detail_number = current_detail_;
    });
    // Goes to page_step and not filter_step, so a change booked elsewhere keeps the user's page
    // and remembered row.
    connect(&LedgerNotifier::instance(), &LedgerNotifier::ledger_changed, this, &LedgerDesk::page_step);

    // Has to come before filter_step, which takes the page size from this box.
    page_size_->setText(ListSettings(kTitle).page_size_text());
    if (!SharedDatabase::ensure_open()) {
        // ready() turns false. The widgets exist by now, but no balance and no rows have been
        // loaded.
        failed_ = true;
        return;
    }
    balance_->setText(ledger_balance_text(SharedDatabase::db()));
    filter_step();
}

void LedgerDesk::message(const QString &text)
{
    Dialogs::information(this, text);
}

// Starts a list afresh: builds where_ from filter_, loads page 1 and hands over to page_step. The
// callers set the mode, word and dates beforehand; the field is read here on each run.
void LedgerDesk::filter_step()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    filter_.field = field_->currentText();
    const ConditionResult c = ledger_conditions(SharedDatabase::db(), filter_);
    // Conditions that could not be built become a test that is never true, so the list comes out
    // empty instead of showing every entry. where_ is kept because page_step reuses it for each
    // page.
    where_ = c.ok ? c.where : SqlPart{QStringLiteral("1 = 0"), {}};
    // The box shows the size the pages use, not a text they ignore.
    if (const QString used = QString::number(normalise_page_size(page_size_->text()));
        used != page_size_->text().trimmed())
        page_size_->setText(used);
    page_ = load_ledger_page(SharedDatabase::db(), where_, normalise_page_size(page_size_->text()), 1, entries_);
    // A failed load is reported here, since page_step loads again without showing a message.
    if (!page_.ok && !page_.message.isEmpty())
        Dialogs::warning(this, page_.message);
    page_step();
}

// Reloads the page in page_.page under the unchanged where_, then restores the selection. The
// pager, filter_step and ledger_changed all end here, so it must work from any earlier state,
// including an empty list.
void LedgerDesk::page_step()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    // Counts again too: a booking may have added a row.
    page_ = load_ledger_page(SharedDatabase::db(), where_, normalise_page_size(page_size_->text()), page_.page,
                             entries_, true, page_);
    // Every column in sight: the key whole, long texts giving way.
    fit_columns_in_view(entry_grid_);
    caption_->setText(page_caption(page_.count, page_.pages, page_.page));
    // A reference into the shared state, counted from 1, while model rows count from 0. Zero or
    // less means nothing is remembered yet and becomes the first row.
    int &row = ledger_state().remembered_entry_row;
    if (row <= 0)
        row = 1;
    if (entries_->data_row_count() > 0) {
        // Keeps the remembered row within the page: with 8 remembered and 5 rows loaded, r is
        // min(7, 4) = 4. It is worked out before the selection changes, because select_entry_row
        // writes to the same state that row refers to.
        const int r = qMin(row - 1, entries_->data_row_count() - 1);
        entry_grid_->setCurrentIndex(entries_->index(r, 0));
        // Called directly as well, since currentChanged is emitted only when the index really
        // changes and the entry's details must be read again in any case.
        select_entry_row(r);
    } else {
        // With no entry to select, the numbers are cleared so that the modify and delete commands
        // cannot act on an entry that is no longer listed.
        current_entry_.clear();
        current_detail_.clear();
        details_->clear_rows();
        detail_count_->setText(QStringLiteral("明细账条数：0"));
    }
}

// Makes one row the current entry, for a click as well as for page_step. A row without data, such
// as an invalid index with row -1, clears both numbers, so the commands that depend on them
// refuse.
void LedgerDesk::select_entry_row(int row)
{
    LedgerState &s = ledger_state();
    if (!entries_->is_data_row(row)) {
        current_entry_.clear();
        current_detail_.clear();
        return;
    }
    // Stored counting from 1, as page_step expects: model row 0 is remembered as 1.
    s.remembered_entry_row = row + 1;
    current_entry_ = entries_->key_at(row);
    s.current_entry_number = current_entry_;
    show_entry(current_entry_);
    // Reads current_entry_, so it has to run after the assignment above.
    list_details();
}

// Reads the entry from the database because most of these boxes show fields that the list does not
// carry, such as the accounts and the summary.
void LedgerDesk::show_entry(const QString &number)
{
    const auto e = load_entry(SharedDatabase::db(), number);
    if (!read_worked(this, e) || !e.has_value())
        return;
    boxes_.value(QStringLiteral("编辑框_本方联系人"))->setText(e->own_contact);
    boxes_.value(QStringLiteral("编辑框_本方账户"))->setText(e->own_account);
    boxes_.value(QStringLiteral("编辑框_对方联系人"))->setText(e->counterparty);
    boxes_.value(QStringLiteral("编辑框_对方账户"))->setText(e->counterparty_account);
    boxes_.value(QStringLiteral("编辑框_转账方式"))->setText(e->transfer_method);
    boxes_.value(QStringLiteral("编辑框_摘要"))->setText(e->summary);
    boxes_.value(QStringLiteral("编辑框_记账人"))->setText(e->bookkeeper);
    // An entry without a valid date shows an empty box.
    boxes_.value(QStringLiteral("编辑框_发生时间"))
        ->setText(e->occurred.isValid() ? ledger_date_text(e->occurred) : QString());
}

// Fills the detail grid for current_entry_ and selects its first row. When the load fails the
// loader has emptied the model, so details of the entry shown before do not stay under this one.
void LedgerDesk::list_details()
{
    if (const Outcome loaded = load_ledger_details(SharedDatabase::db(), current_entry_, details_); !loaded)
        Dialogs::warning(this, loaded.message);
    detail_count_->setText(QStringLiteral("明细账条数：") + QString::number(details_->data_row_count()));
    // Cleared before the selection below, whose currentChanged handler fills it again. In the
    // other order the new number would be wiped; with no details it stays empty.
    current_detail_.clear();
    if (details_->data_row_count() > 0)
        detail_grid_->setCurrentIndex(details_->index(0, 0));
}

// Copies the two dates into filter_ once every check has passed, so a refused period leaves the
// earlier one in place. Equal dates are accepted and mean a single day.
bool LedgerDesk::read_period()
{
    QDate s, e;
    if (!read_period_boxes(this, start_, end_, &s, &e))
        return false;
    if (!s.isValid() || !e.isValid()) {
        message(QStringLiteral("请选择起始日期 和  终止日期！"));
        return false;
    }
    if (s > e) {
        message(QStringLiteral("起始日期 不能大于  终止日期！"));
        return false;
    }
    filter_.start = s;
    filter_.end = e;
    return true;
}

// The word is taken from the box only when a keyword search runs, so typing alone does not change
// what the pager shows.
void LedgerDesk::search_keyword()
{
    filter_.mode = SearchMode::Keyword;
    filter_.word = word_->text();
    filter_step();
}

void LedgerDesk::search_period()
{
    // Checked before the mode is set: after a refused period the list and its filter stay as they
    // were.
    if (!read_period())
        return;
    filter_.mode = SearchMode::Period;
    filter_step();
}

void LedgerDesk::search_both()
{
    if (!read_period())
        return;
    filter_.mode = SearchMode::KeywordAndPeriod;
    filter_.word = word_->text();
    filter_step();
}

// Resets the mode but not the boxes, so the user can repeat the last search with its button.
void LedgerDesk::refresh()
{
    filter_.mode = SearchMode::None;
    filter_step();
}

// An editor that is not ready is deleted here, as it never reaches exec_owned. Nothing is reloaded
// afterwards; the desk reloads when LedgerNotifier emits ledger_changed.
void LedgerDesk::add_entry(bool income)
{
    auto *w = new EntryEditorWindow(false, income, QString(), this);
    if (!w->ready()) {
        delete w;
        return;
    }
    exec_owned(w);
}

// Opens the editor without waiting for it, so several entries can be edited side by side while the
// desk stays usable. The row comes from the grid's current index.
void LedgerDesk::modify_entry()
{
    const int row = entry_grid_->currentIndex().row();
    if (!entries_->is_data_row(row)) {
        message(QStringLiteral("请在账目列表中选择要修改的账目！"));
        return;
    }
    // The editor takes the side from the stored entry: a masked amount cell
    // holds nothing to read.
    const int income_col = entries_->column_of(QStringLiteral("收入"));
    // An unmasked income has to exceed kMoneyTolerance to count, so an entry with 0 in that cell
    // opens as an expense. A masked cell passes true.
    const bool income =
        entries_->is_masked(row, income_col) || entries_->raw_value(row, income_col).toDouble() > kMoneyTolerance;
    // One editor per entry, whichever door opened it: a second click raises it.
    const QString number = entries_->key_at(row);
    if (raise_record_editor(door::添加修改总账, number))
        return;
    auto *w = new EntryEditorWindow(true, income, number, this);
    // With this attribute close() also frees the editor, which is why the branch below closes it
    // and does not delete it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    if (!w->ready()) {
        w->close();
        return;
    }
    // Registered only once the editor is ready, so that raise_record_editor does not find one that
    // failed to open.
    register_record_editor(w, door::添加修改总账, number);
    editors_ << w;
    w->show();
}

// editors_ holds QPointers, which turn null when an editor is deleted. Closed editors are skipped
// here and stay in the list until closeEvent clears it.
QList<EntryEditorWindow *> LedgerDesk::open_editors() const
{
    QList<EntryEditorWindow *> out;
    for (const QPointer<EntryEditorWindow> &e : editors_)
        if (e)
            out << e.data();
    return out;
}

void LedgerDesk::closeEvent(QCloseEvent *event)
{
    // An open entry editor may hold unsaved rows: it outlives the desk, owned
    // by the desk's own owner (the main window) when there is one.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    for (EntryEditorWindow *e : open_editors()) {
        const QRect at = e->geometry();
        // Without a new parent the editor would be destroyed together with the desk. setParent
        // hides a widget and may move it, hence the saved geometry and the show() that follow.
        // Qt::Window keeps it a separate window under the new owner.
        e->setParent(owner, e->windowFlags() | Qt::Window);
        e->setGeometry(at);
        e->show();
    }
    editors_.clear();
    QWidget::closeEvent(event);
}

void LedgerDesk::delete_entry()
{
    // A copy, because the dialogs below let events run and a ledger_changed arriving meanwhile can
    // move current_entry_ to another row. The entry the user was asked about is the one deleted.
    const QString number = current_entry_;
    if (number.isEmpty()) {
        message(kNothingToDelete);
        return;
    }
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    // The question names the amounts and detail sums it was made from; the
    // delete refuses when another client changed them meanwhile.
    const EntryDeletePlan plan = plan_entry_delete(SharedDatabase::db(), number);
    if (!plan.ok) {
        Dialogs::warning(this, plan.message);
        return;
    }
    const QPointer<LedgerDesk> self(this);
    const bool yes = Dialogs::ok_cancel(this, plan.question);
    // self is tested first: if the desk was closed during the question, no member may be touched.
    if (!self || !yes)
        return;
    // Tested again because the question can stay open for a long time and the connection may be
    // lost meanwhile.
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    LedgerDeletion r;
    {
        // Gone before the message that follows it.
        const SettleNotice notice(this);
        r = delete_ledger_entry(SharedDatabase::db(), number, &plan.seen);
    }
    if (!r.ok) {
        Dialogs::warning(this, QStringLiteral("执行删除失败！") + r.message);
        // Runs after a refusal too, so the user sees the present rows before trying again.
        filter_step();
        return;
    }
    message(r.message.isEmpty() ? QStringLiteral("执行删除成功！")
                                : QStringLiteral("执行删除成功！") + QStringLiteral("\n") + r.message);
    filter_step();
}

void LedgerDesk::add_detail()
{
    const QString entry = current_entry_;
    // Covers both no selection and a foreign key: an empty number does not start with ZZ either.
    if (!entry.startsWith(QStringLiteral("ZZ"))) {
        message(QStringLiteral("添加明细账以前请选中相应的总账记录！"));
        return;
    }
    run_detail_editor(new DetailEditorWindow(false, entry, QString(), this));
}

void LedgerDesk::modify_detail()
{
    if (current_detail_.isEmpty()) {
        message(QStringLiteral("当前没有数据被选择，不能执行此操作！"));
        return;
    }
    run_detail_editor(new DetailEditorWindow(true, current_entry_, current_detail_, this));
}

// Takes over the editor made by add_detail or modify_detail. One that is not ready is deleted here
// and the list read afresh, since the rows shown may be out of date.
void LedgerDesk::run_detail_editor(DetailEditorWindow *w)
{
    if (!w->ready()) {
        delete w;
        filter_step();
        return;
    }
    // The desk may be closed while the editor waits.
    if (exec_owned(w) >= 0)
        filter_step();
}

// The reload goes through the notifier, so other listeners learn of the change along with this
// desk. An empty result means nothing more to do here: after a failed delete, delete_detail_asking
// has notified already.
void LedgerDesk::delete_detail()
{
    const QString number = current_detail_;
    if (number.isEmpty()) {
        message(kNothingToDelete);
        return;
    }
    if (delete_detail_asking(this, number))
        LedgerNotifier::instance().notify();
}

// Works on any window, not just the desk. It plans the delete, asks up to two questions, then
// passes the same plan with the chosen outcome to run_detail_delete.
std::optional<DetailDeleteDone> delete_detail_asking(QWidget *window, const QString &number)
{
    if (!SharedDatabase::ensure_open()) {
        window->close();
        return std::nullopt;
    }
    const DetailDeletePlan plan = plan_detail_delete(SharedDatabase::db(), number);
    if (!plan.ok) {
        Dialogs::warning(window, plan.message);
        return std::nullopt;
    }
    const QPointer<QWidget> alive(window);
    // alive is read after the dialog returns, so it tells whether the window survived the
    // question.
    if (!Dialogs::ok_cancel(window, plan.question) || !alive)
        return std::nullopt;
    // The amount stays unless a later answer says otherwise, which also covers a plan without a
    // second question.
    DetailDeleteDone done{plan, DetailDeleteChoice::AmountStays};
    // The entry question takes precedence, and the amount question is not asked beside it.
    // Answering no keeps the entry and its amount, but the detail is still deleted.
    if (!plan.entry_question.isEmpty()) {
        if (Dialogs::question_default_no(window, plan.entry_question))
            done.choice = DetailDeleteChoice::DeleteEntry;
    } else if (!plan.amount_question.isEmpty()) {
        // A fully itemised entry follows its details unless the user says
        // no; a partly itemised one keeps the rest he confirmed unless he says yes.
        const bool follows = plan.follows_by_default ? Dialogs::question(window, plan.amount_question)
                                                     : Dialogs::question_default_no(window, plan.amount_question);
        if (follows)
            done.choice = DetailDeleteChoice::AmountFollows;
    }
    // One check serves whichever second question was shown.
    if (!alive)
        return std::nullopt;
    if (!SharedDatabase::ensure_open()) {
        window->close();
        return std::nullopt;
    }
    const LedgerDeletion r = run_detail_delete(SharedDatabase::db(), plan, done.choice);
    if (!r.ok) {
        Dialogs::warning(window, QStringLiteral("执行删除失败！") + r.message);
        // What was refused may have changed the rows shown.
        LedgerNotifier::instance().notify();
        return std::nullopt;
    }
    // A success is announced only when r.missing has something to report; otherwise the caller's
    // reload shows the result.
    if (!r.missing.isEmpty())
        Dialogs::information(window, r.message);
    return done;
}

} // namespace manudesk
