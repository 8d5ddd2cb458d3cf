/*
 * Runs a list-and-detail dialog from a DirectoryConfig, whose callbacks fetch the entries, load
 * one record and supply the table to delete from. refill() reads the entries, selects the
 * remembered row and calls show_current(), which loads that record into the form and the photo box
 * and then calls the config's `shown` hook. Searching and resetting only switch searching_ and go
 * through refill(). The constructor leaves the list empty, so it shows nothing until refill() has
 * run.
 */
#include "partners/directory_window.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/shown_reads.h"
#include "engine/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// The last selected position of each directory lives for the whole run.
QHash<QString, int> &remembered_positions()
{
    // Keyed by window title, so directories with the same title share one position.
    static QHash<QString, int> positions;
    return positions;
}
} // namespace

DirectoryWindow::DirectoryWindow(DirectoryConfig config, QWidget *parent) : QDialog(parent), config_(std::move(config))
{
    setWindowTitle(config_.title);
    auto *layout = new QHBoxLayout(this);

    auto *list_box = new QGroupBox(config_.list_group, this);
    auto *ll = new QVBoxLayout(list_box);
    list_ = named(new QListWidget(list_box), config_.list_name);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setToolTip(config_.list_hint);
    sort_ = named(new QComboBox(list_box), config_.sort_name);
    sort_->addItems(config_.sort_fields);
    // indexOf() gives -1 for a field that is not offered; qMax turns that into 0, the first item.
    sort_->setCurrentIndex(qMax(0, config_.sort_fields.indexOf(config_.initial_sort)));
    ll->addWidget(list_, 1);
    ll->addWidget(sort_);
    layout->addWidget(list_box);

    auto *right = new QVBoxLayout;
    // Kept because add_panel() inserts into this column later.
    right_ = right;
    auto *detail = new QGroupBox(config_.detail_group, this);
    auto *dl = new QHBoxLayout(detail);
    form_ = new RecordForm(config_.detail, 2, detail);
    form_->set_read_only(true);
    dl->addWidget(form_, 1);
    if (config_.photo) {
        photo_ = new PictureBox(QStringLiteral("图片框_照片"), detail);
        dl->addWidget(photo_);
    }
    right->addWidget(detail, 1);

    auto *commands = new QGroupBox(this);
    auto *cl = new QVBoxLayout(commands);
    auto *search_row = new QHBoxLayout;
    field_ = named(new QComboBox(commands), QStringLiteral("组合框_查询字段"));
    field_->addItems(config_.search_fields);
    field_->setCurrentIndex(qMax(0, config_.search_fields.indexOf(config_.initial_search)));
    word_ = make_edit(QStringLiteral("编辑框_查询关键词"), commands);
    search_row->addWidget(new QLabel(QStringLiteral("查询字段"), commands));
    search_row->addWidget(field_);
    search_row->addWidget(new QLabel(QStringLiteral("查询关键词"), commands));
    search_row->addWidget(word_, 1);
    cl->addLayout(search_row);
    buttons_ = new QHBoxLayout;
    cl->addLayout(buttons_);
    right->addWidget(commands);
    layout->addLayout(right, 1);

    add_button(QStringLiteral("按钮_查询"), QStringLiteral("查询"), [this] { search(); });
    add_button(config_.refresh_name, config_.refresh_caption, [this] { reset_search(); });

    menu_ = new QMenu(config_.menu_title, this);
    connect(menu_->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this] { delete_current(); });
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport and not through the list.
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { menu_->popup(list_->viewport()->mapToGlobal(pos)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        remembered_positions()[config_.title] = row;
        show_current();
    });
    // `activated` fires only on the user's choice, so the preselection above causes no read.
    connect(sort_, &QComboBox::activated, this, [this] { refill(); });
    resize(860, 480);
}

QPushButton *DirectoryWindow::add_button(const QString &name, const QString &caption,
                                         const std::function<void()> &action)
{
    QPushButton *b = make_button(name, caption, this);
    connect(b, &QPushButton::clicked, this, action);
    buttons_->addWidget(b);
    return b;
}

void DirectoryWindow::refill()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    DirectorySearch s;
    // The field and word are passed even when no search is on; `active` carries that difference to
    // the list callback.
    s.active = searching_;
    s.field = field_->currentText();
    s.word = word_->text();
    s.sort = sort_->currentText();
    // A failed read leaves the list as it was, after saying why.
    const std::optional<QList<DirectoryEntry>> entries =
        config_.list ? shown_read(this, config_.list(s)) : QList<DirectoryEntry>();
    if (!entries)
        return;
    const int position = remembered_positions().value(config_.title, 0);
    // Row changes made while refilling must not reach the currentRowChanged handler, which stores
    // the position and shows the entry. That is why show_current() is called by hand at the end.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const DirectoryEntry &e : *entries) {
        auto *item = new QListWidgetItem(e.text, list_);
        item->setData(Qt::UserRole, e.key);
        item->setData(Qt::UserRole + 1, e.name);
    }
    // A position beyond the list selects nothing; the position itself is
    // kept, so the list selects it again once it has that many entries.
    list_->setCurrentRow(position < list_->count() ? position : -1);
    show_current();
}

void DirectoryWindow::search()
{
    // Stays on until reset_search(), so a change of sort order keeps the search.
    searching_ = true;
    refill();
}

void DirectoryWindow::reset_search()
{
    searching_ = false;
    refill();
}

void DirectoryWindow::show_current()
{
    QListWidgetItem *item = list_->currentItem();
    // Empty when nothing is selected; delete_current() then does nothing.
    current_key_ = item ? item->data(Qt::UserRole).toString() : QString();
    // A failed read is said, and the detail shows nothing rather than a wrong record.
    const QVariantMap row = current_key_.isEmpty() || !config_.load
                              ? QVariantMap()
                              : shown_read(this, config_.load(current_key_)).value_or(QVariantMap());
    form_->set_values(row);
    if (photo_)
        photo_->set_bytes(row.value(QStringLiteral("照片")).toByteArray());
    // Runs last, so the form and photo already show the entry when the hook is called.
    if (config_.shown)
        config_.shown(current_key_, row);
}

void DirectoryWindow::add_panel(QWidget *panel, bool top)
{
    // Above the detail form, or between it and the command group.
    right_->insertWidget(top ? 0 : right_->count() - 1, panel);
}

void DirectoryWindow::delete_current()
{
    if (current_key_.isEmpty() || !config_.delete_table)
        return;
    // The entry as the list shows it: its number and name.
    const QListWidgetItem *item = list_->currentItem();
    const QString name = item ? item->data(Qt::UserRole + 1).toString() : QString();
    if (ask_and_delete(this, SharedDatabase::db(), config_.delete_table(), {ShownRow{current_key_, {}, name}},
                       config_.delete_question, QStringLiteral("删除失败！"), delete_texts::kNothingToDelete,
                       config_.delete_title)
        == DeleteAnswer::Cancelled)
        return;
    // Every answer but a cancel rereads the list, a failed delete included; this also ends a
    // running search.
    reset_search();
}

} // namespace manudesk
