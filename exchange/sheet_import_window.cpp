/*
 * Runs a dialog that copies worksheet rows into a database table. The user names a workbook and
 * its header row, loads the header texts and the table's columns into two lists, and moves entries
 * into two chosen lists whose order forms the pairs. Both the header step and the import get the
 * sheet from one cached read, done on a worker thread while a local event loop keeps the window
 * painting. The import itself runs on the window's own thread and reports through a callback that
 * moves the bars. While either job runs, a shared flag disables the buttons and blocks closing.
 */
#include "exchange/sheet_import_window.h"

#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/db.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace manudesk {

namespace {
// The %1 takes the current number of items in the chosen list, filled in by update_captions.
const QString kChosenSources = QStringLiteral("拟导出字段(%1)");
const QString kChosenColumns = QStringLiteral("拟接收字段(%1)");
const QString kReading = QStringLiteral("正在读取EXCEL文档……");

QListWidget *make_list(const QString &name)
{
    auto *l = new QListWidget;
    l->setObjectName(name);
    // A long column name ("作者通联地址及邮政编码") reads whole, beside the scroll bar.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("作者通联地址及邮政编码")) + 40);
    return l;
}

// The busy cursor for as long as the object lives.
struct BusyCursor {
    // Override cursors stack in Qt, so each object must undo exactly the one it pushed; that is
    // also why copying is disabled, as a copy would pop twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Reads the workbook on a worker thread. A modal progress box shows how far
// it is and its 取消 ends the read; `bar` follows it.
SheetReadResult read_sheet_aside(const QString &path, QProgressBar *bar, QWidget *parent)
{
    const BusyCursor busy;
    // The bar is borrowed from the window, so its range and value are kept here and put back once
    // the read is over.
    const int min = bar->minimum(), max = bar->maximum(), value = bar->value();
    bar->setRange(0, 1000);
    bar->setValue(0);
    // These two are the only values both threads touch while the read runs, hence atomic: the
    // window side sets cancel, the worker sets permille. The worker holds references to them, so
    // this function must not return before it ends.
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
    SheetLimits limits;
    limits.cancel = &cancel;
    // Called from the read on the worker thread, so it only stores a number; widgets may be
    // touched on the window's thread alone, and the timer below does that.
    limits.progress = [&permille](int p) { permille = p; };
    // The parent owns the box and may be destroyed while the loop runs, taking the box with it;
    // QPointer then turns null instead of dangling.
    QPointer<QProgressDialog> box = new QProgressDialog(kReading, QStringLiteral("取消"), 0, 1000, parent);
    box->setObjectName(QStringLiteral("进度框_读取EXCEL"));
    box->setWindowModality(Qt::WindowModal);
    // Without these two settings the box would reset and hide itself on reaching 1000, giving
    // input back to the window before the worker has finished.
    box->setAutoClose(false);
    box->setAutoReset(false);
    // Zero makes the box appear at once rather than after Qt's default delay.
    box->setMinimumDuration(0);
    QObject::connect(box, &QProgressDialog::canceled, box, [&cancel] { cancel = true; });
    box->setValue(0);
    SheetReadResult result;
    QPointer<QProgressBar> guard(bar);
    // The path is copied into the thread, while result and limits are references to locals.
    // Nothing here reads result until wait() has returned.
    std::unique_ptr<QThread> worker(
        QThread::create([&result, path, &limits] { result = read_sheet(path, QString(), limits); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Progress is polled ten times a second, so the worker never has to post anything to the
    // window, however often it reports.
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Esc and the close button cancel too, without the canceled signal.
        if (box && box->wasCanceled())
            cancel = true;
        else if (box)
            box->setValue(permille);
        // Tested after the box is updated, because setValue on a modal progress dialog can process
        // events, and those may destroy the bar.
        if (guard)
            guard->setValue(permille);
    });
    worker->start();
    tick.start();
    // Input reaches only the progress box, which holds the window meanwhile.
    loop.exec();
    // The finished signal comes slightly before the thread has really ended; waiting makes result
    // complete and lets the QThread be destroyed.
    worker->wait();
    // Deleting is harmless when the parent has already destroyed the box, since the pointer is
    // then null.
    delete box.data();
    if (guard) {
        bar->setRange(min, max);
        bar->setValue(value);
    }
    return result;
}

// The layout hands the child to the group box, which from then on owns and deletes it.
QGroupBox *group_with(const QString &name, const QString &title, QWidget *child)
{
    auto *g = new QGroupBox(title);
    g->setObjectName(name);
    auto *v = new QVBoxLayout(g);
    v->addWidget(child);
    return g;
}

} // namespace

namespace {
// The header row as a sheet row number (1 to 1048576); 0 after naming the box when it holds none.
int header_row_of_box(QWidget *parent, QLineEdit *box)
{
    // Valid rows start at 1, which leaves 0 free as the failure value, and the upper bound keeps
    // the later cast to int lossless.
    const WholeNumberRead r = read_whole_number_box(box->text(), QStringLiteral("EXCEL列名所在行号"), 1, 1048576);
    if (!r.ok) {
        Dialogs::warning(parent, r.message);
        box->setFocus();
        return 0;
    }
    return int(r.value);
}
} // namespace

// Builds the widgets without parents; they gain their owner when their layouts are installed on
// this dialog or on a group box. The lists start empty and fill only when the two read buttons are
// pressed.
SheetImportWindow::SheetImportWindow(ImportTarget target, QWidget *parent)
    : QDialog(parent)
    , target_(target)
    , spec_(import_spec(target))
{
    setWindowTitle(spec_.window_title);
    setObjectName(spec_.window_title);

    path_ = new QLineEdit;
    path_->setObjectName(QStringLiteral("编辑框_EXCEL文档"));
    header_row_box_ = new QLineEdit;
    header_row_box_->setObjectName(QStringLiteral("编辑框_EXCEL列名所在行号"));
    // The box is passed as parent so that it owns the validator; setValidator does not take
    // ownership.
    header_row_box_->setValidator(new TypedValidator(TypedKind::WholeNumber, header_row_box_));
    auto *choose = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), nullptr, false);
    auto *read_sources = make_button(QStringLiteral("按钮_读入源字段"), QStringLiteral("读入源字段"), nullptr, false);
    auto *read_columns =
        make_button(QStringLiteral("按钮_读入接收字段"), QStringLiteral("读入接收字段"), nullptr, false);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("EXCEL文档")), 0, 0);
    top->addWidget(path_, 0, 1);
    top->addWidget(choose, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("EXCEL列名所在行号")), 1, 0);
    top->addWidget(header_row_box_, 1, 1);
    auto *reads = new QHBoxLayout;
    reads->addWidget(read_sources);
    reads->addWidget(read_columns);
    top->addLayout(reads, 1, 2);

    sources_ = make_list(QStringLiteral("列表框_可导出字段"));
    chosen_sources_ = make_list(QStringLiteral("列表框_拟导出字段"));
    columns_ = make_list(QStringLiteral("列表框_可接收字段"));
    chosen_columns_ = make_list(QStringLiteral("列表框_拟接收字段"));

    auto *src_add = make_button(QStringLiteral("按钮_导出字段选择"), QStringLiteral(">>>"), nullptr, false);
    auto *src_remove = make_button(QStringLiteral("按钮_导出字段取消"), QStringLiteral("<<<"), nullptr, false);
    auto *src_up = make_button(QStringLiteral("按钮_上移导出字段"), QStringLiteral("上移"), nullptr, false);
    auto *src_down = make_button(QStringLiteral("按钮_下移导出字段"), QStringLiteral("下移"), nullptr, false);
    // The arrows are mirrored against the source side, because here the chosen list stands to the
    // left of the available one.
    auto *col_add = make_button(QStringLiteral("按钮_接收字段选择"), QStringLiteral("<<<"), nullptr, false);
    auto *col_remove = make_button(QStringLiteral("按钮_接收字段取消"), QStringLiteral(">>>"), nullptr, false);
    auto *col_up = make_button(QStringLiteral("按钮_上移接收字段"), QStringLiteral("上移"), nullptr, false);
    auto *col_down = make_button(QStringLiteral("按钮_下移接收字段"), QStringLiteral("下移"), nullptr, false);

    // Source side: available | arrows | chosen.
    auto *source_group = new QGroupBox(QStringLiteral("数据源头"));
    source_group->setObjectName(QStringLiteral("分组框3"));
    auto *sh = new QHBoxLayout(source_group);
    sh->addWidget(group_with(QStringLiteral("分组框5"), QStringLiteral("可导出字段"), sources_));
    auto *sa = new QVBoxLayout;
    sa->addStretch();
    sa->addWidget(src_add);
    sa->addWidget(src_remove);
    sa->addStretch();
    sh->addLayout(sa);
    chosen_sources_group_ = group_with(QStringLiteral("分组框6"), QStringLiteral("拟导出字段"), chosen_sources_);
    sh->addWidget(chosen_sources_group_);
    auto *su = new QVBoxLayout;
    su->addStretch();
    su->addWidget(src_up);
    su->addWidget(src_down);
    su->addStretch();
    sh->addLayout(su);

    // Target side: the chosen list stands on the left.
    auto *target_group = new QGroupBox(QStringLiteral("数据目标"));
    target_group->setObjectName(QStringLiteral("分组框4"));
    auto *th = new QHBoxLayout(target_group);
    auto *tu = new QVBoxLayout;
    tu->addStretch();
    tu->addWidget(col_up);
    tu->addWidget(col_down);
    tu->addStretch();
    th->addLayout(tu);
    chosen_columns_group_ = group_with(QStringLiteral("分组框8"), QStringLiteral("拟接收字段"), chosen_columns_);
    th->addWidget(chosen_columns_group_);
    auto *ta = new QVBoxLayout;
    ta->addStretch();
    ta->addWidget(col_add);
    ta->addWidget(col_remove);
    ta->addStretch();
    th->addLayout(ta);
    th->addWidget(group_with(QStringLiteral("分组框7"), QStringLiteral("可接收字段"), columns_));

    auto *lists = new QHBoxLayout;
    lists->addWidget(source_group);
    lists->addWidget(target_group);

    rows_bar_ = new QProgressBar;
    rows_bar_->setObjectName(QStringLiteral("进度条1"));
    pairs_bar_ = new QProgressBar;
    pairs_bar_->setObjectName(QStringLiteral("进度条2"));
    columns_bar_ = new QProgressBar;
    columns_bar_->setObjectName(QStringLiteral("进度条3"));
    // The range is 0 to 1 because Qt draws a bar with range 0 to 0 as a moving busy indicator.
    for (QProgressBar *b : {rows_bar_, pairs_bar_, columns_bar_}) {
        b->setRange(0, 1);
        b->setValue(0);
    }
    run_button_ = make_button(QStringLiteral("按钮_执行导入"), QStringLiteral("执行导入"), nullptr, false);
    auto *bottom = new QHBoxLayout;
    auto *bars = new QVBoxLayout;
    bars->addWidget(rows_bar_);
    bars->addWidget(pairs_bar_);
    bars->addWidget(columns_bar_);
    bottom->addLayout(bars, 1);
    bottom->addWidget(run_button_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(900, 560);

    connect(choose, &QPushButton::clicked, this, &SheetImportWindow::choose_file);
    connect(read_sources, &QPushButton::clicked, this, &SheetImportWindow::read_sheet_headers);
    connect(read_columns, &QPushButton::clicked, this, &SheetImportWindow::read_table_columns);
    connect(src_add, &QPushButton::clicked, this, [this] { move_forward(sources_, chosen_sources_); });
    connect(src_remove, &QPushButton::clicked, this, [this] { move_back(chosen_sources_, sources_); });
    connect(col_add, &QPushButton::clicked, this, [this] { move_forward(columns_, chosen_columns_); });
    connect(col_remove, &QPushButton::clicked, this, [this] { move_back(chosen_columns_, columns_); });
    connect(src_up, &QPushButton::clicked, this, [this] { move_within(chosen_sources_, -1); });
    connect(src_down, &QPushButton::clicked, this, [this] { move_within(chosen_sources_, 1); });
    connect(col_up, &QPushButton::clicked, this, [this] { move_within(chosen_columns_, -1); });
    connect(col_down, &QPushButton::clicked, this, [this] { move_within(chosen_columns_, 1); });
    connect(run_button_, &QPushButton::clicked, this, &SheetImportWindow::run_sheet_import);
}

// Only fills the path box, which can also be typed into; a cancelled dialog gives an empty path
// and leaves the old text.
void SheetImportWindow::choose_file()
{
    const QString path = Dialogs::open_file(this, spec_.window_title, import_texts::kFileFilter);
    if (!path.isEmpty())
        path_->setText(path);
}

// Loads the header texts as available source fields. Every early return leaves the lists and the
// remembered header row untouched, so a cancelled or failed read does not lose the user's
// selection.
void SheetImportWindow::read_sheet_headers()
{
    if (header_row_box_->text().trimmed().isEmpty()) {
        Dialogs::information(this, import_texts::kHeaderRowMissing);
        return;
    }
    const int header_row = header_row_of_box(this, header_row_box_);
    if (header_row <= 0)
        return;
    const std::shared_ptr<const SheetReadResult> sheet = read_chosen_sheet();
    if (!sheet)
        return;
    // Remembered so that the import starts below the row these fields came from, even if the box
    // is edited afterwards.
    header_row_ = header_row;
    sources_->clear();
    chosen_sources_->clear();
    for (const SourceField &f : sheet_source_fields(sheet->data, header_row, spec_.excluded_header)) {
        auto *item = new QListWidgetItem(f.text);
        item->setData(Qt::UserRole, f.column);
        sources_->addItem(item);
    }
    update_captions();
}

// Starts the target side afresh: columns already chosen are dropped too, otherwise they would
// appear in both lists.
void SheetImportWindow::read_table_columns()
{
    columns_->clear();
    chosen_columns_->clear();
    columns_->addItems(receiving_columns(target_));
    update_captions();
}

// Moves the current item unless the target already holds the same text. Pairs carry only header
// text, so two equal entries could not be told apart: with two headers of the same name, the
// second stays behind.
void SheetImportWindow::move_forward(QListWidget *from, QListWidget *to)
{
    QListWidgetItem *item = from->currentItem();
    if (item && to->findItems(item->text(), Qt::MatchExactly).isEmpty()) {
        // takeItem releases the item from its list and addItem gives it to the other, so it has an
        // owner again at once and keeps its data.
        to->addItem(from->takeItem(from->row(item)));
        // The count is taken after the removal. Taking B from A, B, C leaves two items and makes A
        // current, so the next click moves A.
        if (from->count() > 1)
            from->setCurrentRow(0);
    }
    update_captions();
}

// The item returns to the end of the available list, not to its former place.
void SheetImportWindow::move_back(QListWidget *from, QListWidget *to)
{
    QListWidgetItem *item = from->currentItem();
    if (item && to->findItems(item->text(), Qt::MatchExactly).isEmpty())
        to->addItem(from->takeItem(from->row(item)));
    update_captions();
}

// Shifts the current item by delta, which matters because sources and columns are paired by
// position. Nothing happens without a current item (row -1) or at either end of the list.
void SheetImportWindow::move_within(QListWidget *list, int delta)
{
    const int row = list->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // The target index holds for the list after removal: moving B down in A, B, C takes row 1,
    // leaving A, C, and inserting at 2 gives A, C, B.
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(target, item);
    // Keeps the moved item current, so repeated clicks carry it further.
    list->setCurrentRow(target);
}

// Shows both counts, which must be equal before an import may run; call it after any change to the
// number of chosen items.
void SheetImportWindow::update_captions()
{
    chosen_sources_group_->setTitle(kChosenSources.arg(chosen_sources_->count()));
    chosen_columns_group_->setTitle(kChosenColumns.arg(chosen_columns_->count()));
}

// Gives the sheet for the path in the box, or null when the read failed or the window is gone.
// Callers just return on null, as a failure has already been shown.
std::shared_ptr<const SheetReadResult> SheetImportWindow::read_chosen_sheet()
{
    // Both steps use one read while the file stays as it was: a large sheet
    // is neither read twice nor held twice.
    const QString path = path_->text().trimmed();
    const QFileInfo info(path);
    // Path, size and modification time must all match; a workbook saved again between the two
    // steps is therefore read anew.
    if (sheet_ && sheet_path_ == path && sheet_size_ == info.size() && sheet_time_ == info.lastModified())
        return sheet_;
    // Released before the new read so the old sheet does not occupy memory beside it; after a
    // failed read the cache stays empty.
    sheet_.reset();
    // The window may be closed, and deleted, while the sheet is read.
    QPointer<SheetImportWindow> self(this);
    // Must come before the read creates its progress box: set_running disables every push button
    // below this window, and the box's cancel button would be among them.
    set_running(true);
    auto sheet = std::make_shared<SheetReadResult>(read_sheet_aside(path, rows_bar_, this));
    // The object no longer exists here, so no member may be touched, not even to clear the running
    // flag.
    if (!self)
        return nullptr;
    set_running(false);
    if (!sheet->ok) {
        Dialogs::warning(this, sheet->message);
        return nullptr;
    }
    sheet_ = sheet;
    sheet_path_ = path;
    sheet_size_ = info.size();
    sheet_time_ = info.lastModified();
    return sheet_;
}

// Switches all push buttons, found recursively, together with the flag closeEvent checks. Each
// call with true needs one with false on every path where the window survives.
void SheetImportWindow::set_running(bool running)
{
    running_ = running;
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setEnabled(!running);
}

void SheetImportWindow::run_sheet_import()
{
    if (chosen_sources_->count() != chosen_columns_->count()) {
        Dialogs::information(this, import_texts::kPairCountMismatch);
        return;
    }
    // The row of the last header read takes precedence; the box is consulted only when no headers
    // have been read.
    int header_row = header_row_;
    if (header_row <= 0) {
        if (header_row_box_->text().trimmed().isEmpty()) {
            Dialogs::information(this, import_texts::kHeaderRowMissing);
            return;
        }
        header_row = header_row_of_box(this, header_row_box_);
        if (header_row <= 0)
            return;
    }
    QList<ImportPair> pairs;
    // Pairs by position: sources A, B and columns X, Y give A to X and B to Y. The equal counts
    // checked above keep item(j) from being null in the second list.
    for (int j = 0; j < chosen_sources_->count(); ++j)
        pairs << ImportPair{chosen_sources_->item(j)->text(), chosen_columns_->item(j)->text()};
    if (!SharedDatabase::ensure_open())
        return;
    // This local pointer keeps the sheet alive through the whole import, whatever happens to the
    // cached one while events are processed.
    const std::shared_ptr<const SheetReadResult> read = read_chosen_sheet();
    if (!read)
        return;
    const SheetReadResult &sheet = *read;
    const BusyCursor busy;
    // Rows count from 1, so the header's number is also the number of rows to skip: 10 rows with
    // the header in row 2 leave 8. A header beyond the end gives 0, and the bar's range then still
    // gets a maximum of 1.
    const int total = std::max(0, sheet.data.row_count() - header_row);
    rows_bar_->setRange(0, std::max(1, total));
    rows_bar_->setValue(0);
    pairs_bar_->setRange(0, std::max<int>(1, int(pairs.size())));
    pairs_bar_->setValue(0);
    columns_bar_->setRange(0, std::max(1, sheet.data.column_count()));
    columns_bar_->setValue(0);
    set_running(true);
    // The callback uses window members, which is sound only while the window exists; the running
    // flag makes closeEvent refuse for that time.
    last_result_ =
        import_sheet(SharedDatabase::db(), target_, sheet.data, header_row, pairs, {}, [this, &pairs](int done, int) {
            rows_bar_->setValue(done);
            // A row goes in with all its values at once, so there is no progress within a row and
            // these two bars simply jump to full.
            pairs_bar_->setValue(int(pairs.size()));
            columns_bar_->setValue(columns_bar_->maximum());
            // Repaint and keep the window alive; input waits for the end.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    set_running(false);
    // Full bars only when the rows were kept; a failed import saved nothing.
    for (QProgressBar *b : {rows_bar_, pairs_bar_, columns_bar_})
        b->setValue(last_result_.ok ? b->maximum() : 0);
    // An import that was committed but left rows out is shown as a warning too, so the user
    // notices the failures in the summary.
    if (last_result_.ok && last_result_.failures.isEmpty())
        Dialogs::information(this, last_result_.summary());
    else
        Dialogs::warning(this, last_result_.summary());
}

// Ignoring the event keeps the window open during a read or import, both of which still use its
// bars and members.
void SheetImportWindow::closeEvent(QCloseEvent *event)
{
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace manudesk
