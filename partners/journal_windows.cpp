/*
 * Builds four dialogs around a journal: its editor, its detail card, the window that maintains the
 * three look-up lists, and the list of its indexing platforms. In the editor a binder ties boxes
 * to columns, while a panel handles the buttons and calls back into fill_new() and write(). The
 * two list windows keep their state in small shared flags that the button handlers capture, and
 * read their list again after a successful save. Columns hidden from the user are shown masked or
 * left empty.
 */
#include "partners/journal_windows.h"

#include "partners/journal_browser_window.h"
#include "partners/journal_lookups.h"
#include "partners/records.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/typed_values.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// Each name is at once the database column, the key in boxes_ and the tail of the widget name, and
// the order sets the place in the grid. A new name here therefore gets a box and a binding without
// further code.
const QStringList kFormColumns = QStringLiteral("期刊编号,期刊名称,主管单位,主办单位,国内刊号,国际刊号,邮发代号,"
                                                "期刊荣誉,期刊类别,期刊级别,发行周期,主要栏目,单期页数,"
                                                "收稿范围,版数要求,字数要求,对稿件内容要求,对作者职称要求,"
                                                "对作者学历要求,对作者单位要求,计价标准,收款方式,本级对代理价,"
                                                "本级对作者价,确定用稿方式,发票费用,证书费用,期刊联系人,联系电话,"
                                                "联系QQ,联系邮箱,其他联系方式,当前刊期,期刊备注")
                                     .split(QLatin1Char(','));

// Changes the caption only; the key and the bound column keep the name given in kFormColumns.
QString label_of(const QString &column)
{
    if (column == QStringLiteral("期刊联系人"))
        return QStringLiteral("主要联系人");
    if (column == QStringLiteral("期刊备注"))
        return QStringLiteral("备注");
    return column;
}

// An empty result covers a cancelled dialog, a file that does not open and an empty file. The
// callers treat them alike and leave the picture as it was.
QByteArray read_file_bytes(QWidget *parent, const QString &filter)
{
    const QString path = Dialogs::open_file(parent, {}, filter);
    if (path.isEmpty())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Boxes of the editor that hold a number rather than a text.
const QList<QPair<QString, TypedKind>> &journal_typed_columns()
{
    static const QList<QPair<QString, TypedKind>> columns = {{QStringLiteral("单期页数"), TypedKind::WholeNumber},
                                                             {QStringLiteral("本级对代理价"), TypedKind::Amount},
                                                             {QStringLiteral("本级对作者价"), TypedKind::Amount}};
    return columns;
}

} // namespace

// The order matters: the boxes and combos exist before the binder binds them, the masks are
// applied before the unlockable widgets are worked out, and the panel exists before start_new() or
// start_edit() uses it.
JournalEditorWindow::JournalEditorWindow(bool adding, const QString &number, QWidget *parent)
    : EditorDialog(parent)
    , number_(number)
{
    setWindowTitle(QStringLiteral("期刊信息编辑窗"));
    auto *layout = new QVBoxLayout(this);
    auto *box = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *grid = new QGridLayout(box);
    // Three label and box pairs to a row: index 7 lands in row 2, grid column 2. The number box
    // stays out of data_widgets_, so the panel is not given it to unlock.
    for (int i = 0; i < kFormColumns.size(); ++i) {
        const QString &c = kFormColumns.at(i);
        QLineEdit *e = add_labelled_edit(grid, i / 3, (i % 3) * 2, label_of(c), QStringLiteral("编辑框_") + c, box);
        boxes_.insert(c, e);
        if (c != QStringLiteral("期刊编号"))
            data_widgets_ << e;
    }
    // Proposed or loaded; the saved number is the one the save reports.
    boxes_.value(QStringLiteral("期刊编号"))->setReadOnly(true);
    for (const auto &[column, kind] : journal_typed_columns())
        boxes_.value(column)->setValidator(new TypedValidator(kind, boxes_.value(column)));
    // The first row below the boxes: 34 columns fill rows 0 to 11, and 34 / 3 + 1 gives 12.
    int row = kFormColumns.size() / 3 + 1;
    for (const auto &lk : {qMakePair(QStringLiteral("期刊类别"), LookupKind::Category),
                           qMakePair(QStringLiteral("期刊级别"), LookupKind::Level),
                           qMakePair(QStringLiteral("发行周期"), LookupKind::Cycle)}) {
        auto *combo = new RefillCombo(QStringLiteral("组合框_") + lk.first, box);
        // Refilled each time it drops down: another window may have added to the list.
        const LookupKind kind = lk.second;
        // No value means the read failed, which is different from an empty list: that one still
        // offers the blank entry, so a choice can be taken back.
        combo->set_source([kind]() -> std::optional<QStringList> {
            const auto items = load_lookup_items(SharedDatabase::db(), kind);
            if (!items.has_value())
                return std::nullopt;
            QStringList out{QString()};
            for (const LookupItem &item : *items)
                out << item.value;
            return out;
        });
        // The box, not the combo, is bound to the column further down, so a value that is no
        // longer in the look-up list can still be shown and kept.
        QLineEdit *target = boxes_.value(lk.first);
        lookup_combos_ << qMakePair(combo, lk.second);
        combo->set_buddy(target);
        grid->addWidget(new QLabel(lk.first, box), row, 0);
        grid->addWidget(combo, row++, 1);
        data_widgets_ << combo;
    }
    refill_lookup_combos();
    invoice_ = named(new QCheckBox(QStringLiteral("是否开具发票"), box), QStringLiteral("选择框_是否开具发票"));
    certificate_ = named(new QCheckBox(QStringLiteral("是否配发证书"), box), QStringLiteral("选择框_是否配发证书"));
    grid->addWidget(invoice_, row, 0);
    grid->addWidget(certificate_, row, 1);
    data_widgets_ << invoice_ << certificate_;
    layout->addWidget(box);

    auto *pictures = new QHBoxLayout;
    picture_ = new PictureBox(QStringLiteral("图片框_期刊图片"), this);
    seal_ = new PictureBox(QStringLiteral("图片框_期刊公章"), this);
    auto *add_picture = make_button(QStringLiteral("按钮_添加期刊图片"),
                                    adding ? QStringLiteral("添加期刊图片") : QStringLiteral("更换期刊图片"), this);
    auto *add_seal = make_button(QStringLiteral("按钮_添加期刊公章"),
                                 adding ? QStringLiteral("添加期刊公章") : QStringLiteral("更换期刊公章图片"), this);
    // A chosen file is the user's change of the picture.
    connect(add_picture, &QPushButton::clicked, this, [this] {
        // binder_ is created later in this constructor, which is fine because the handler runs
        // only on a click.
        const QByteArray b = read_file_bytes(this, QStringLiteral("jpg文件 (*.jpg);;bmp文件 (*.bmp)"));
        if (!b.isEmpty()) {
            picture_->set_bytes(b);
            binder_->mark_edited(QStringLiteral("期刊图片"));
        }
    });
    connect(add_seal, &QPushButton::clicked, this, [this] {
        const QByteArray b =
            read_file_bytes(this, QStringLiteral("jpg图片 (*.jpg);;bmp图片 (*.bmp);;png图片 (*.png);;所有文件 (*)"));
        if (!b.isEmpty()) {
            seal_->set_bytes(b);
            binder_->mark_edited(QStringLiteral("期刊公章"));
        }
    });
    data_widgets_ << picture_ << seal_ << add_picture << add_seal;
    pictures->addWidget(picture_);
    pictures->addWidget(add_picture);
    pictures->addWidget(seal_);
    pictures->addWidget(add_seal);
    layout->addLayout(pictures);

    auto *commands = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *cl = new QHBoxLayout(commands);
    auto *save_b = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), commands);
    auto *edit_b = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), commands);
    auto *new_b = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), commands);
    auto *lookups = make_button(QStringLiteral("按钮_期刊基础配置"), QStringLiteral("期刊基础配置"), commands);
    // Enabled only when an opener is registered under this name.
    lookups->setEnabled(WindowOpeners::has(door::期刊基础信息配置));
    connect(lookups, &QPushButton::clicked, this, [this] {
        WindowOpeners::open(door::期刊基础信息配置, this);
        // Entries added there are offered at once.
        refill_lookup_combos();
    });
    for (QPushButton *b : {save_b, edit_b, new_b, lookups})
        cl->addWidget(b);
    layout->addWidget(commands);

    // Each box is bound to its column; the user's hidden columns show their
    // mask and stay locked, also when the panel unlocks the form.
    model_ = journal_edit_model();
    binder_ = new EditBinder(kJournalTable, this);
    for (const QString &c : kFormColumns) {
        // The number is not bound, so it is neither read nor filled by the binder. Each place that
        // changes it sets the box itself.
        if (c == QStringLiteral("期刊编号"))
            continue;
        // The one column with a reader of its own. A text that does not read as a whole number
        // hands its message back through why.
        if (c == QStringLiteral("单期页数")) {
            // An empty page count stores 0.
            binder_->bind(c, boxes_.value(c), {}, [](const QString &text, QString *why) -> QVariant {
                const WholeNumberRead n = read_whole_number_box(text, QStringLiteral("单期页数"));
                if (!n.ok)
                    *why = n.message;
                return n.empty ? QVariant(0) : QVariant(n.value);
            });
        } else {
            binder_->bind(c, boxes_.value(c));
        }
    }
    binder_->bind(QStringLiteral("是否开具发票"), invoice_);
    binder_->bind(QStringLiteral("是否配发证书"), certificate_);
    binder_->bind(QStringLiteral("期刊图片"), picture_);
    binder_->bind(QStringLiteral("期刊公章"), seal_);
    // Has to follow the binds and come before unlockable(), which leaves out what the masks lock.
    binder_->apply_masks();
    QList<QWidget *> unlocked = binder_->unlockable(data_widgets_);
    // The two buttons are not bound to a column, so the mask does not reach them. Left in the
    // list, they would let the user replace a picture that is hidden from them.
    if (binder_->masked(QStringLiteral("期刊图片")))
        unlocked.removeAll(add_picture);
    if (binder_->masked(QStringLiteral("期刊公章")))
        unlocked.removeAll(add_seal);
    // The panel is handed only the unlocked widgets, so the rest must be disabled here once and
    // for all.
    for (QWidget *w : data_widgets_) {
        if (!unlocked.contains(w))
            w->setEnabled(false);
    }

    // The panel reaches the window only through these two calls: fill_new() prepares an empty
    // form, write() stores it and reports whether that worked.
    EditPanel::Hooks hooks;
    hooks.add = [this] { fill_new(); };
    hooks.save = [this] { return write(); };
    edit_ = new EditPanel({new_b, edit_b, save_b}, unlocked, hooks, this);
    // An add starts with a proposed number. A change needs the stored row first, because the save
    // later compares with it.
    if (adding) {
        start_new();
    } else {
        new_b->hide();
        const Fetched<Row> read = model_.load(SharedDatabase::db(), number_);
        // Covers both a journal that is gone and a failed read, told apart by read.ok(). opened_
        // records that there is nothing to edit, and the form is left unfilled.
        if (!read.has_value()) {
            // Deleted by another window or client since the list showed it.
            opened_ = false;
            Dialogs::warning(this, read.ok() ? QStringLiteral("该期刊已被删除，无法修改！") : read.error);
            return;
        }
        // The number is set by hand since the binder does not know it; the other boxes are filled
        // before editing starts.
        boxes_.value(QStringLiteral("期刊编号"))->setText(number_);
        binder_->fill(*read);
        start_edit();
    }
}

// Keeps each combo's choice across a refill. If the chosen text was deleted from the list,
// findText gives -1, and qMax turns that into 0, the blank entry.
void JournalEditorWindow::refill_lookup_combos()
{
    for (const auto &p : lookup_combos_) {
        QComboBox *combo = p.first;
        const QString shown = combo->currentText();
        // An unreadable list keeps what it offered, after saying why once.
        const std::optional<QList<LookupItem>> items =
            shown_read(this, load_lookup_items(SharedDatabase::db(), p.second));
        // Leaves the whole loop, not just this combo, so a lost connection brings one message and
        // not three.
        if (!items)
            return;
        combo->clear();
        combo->addItem(QString());
        for (const LookupItem &item : *items)
            combo->addItem(item.value);
        combo->setCurrentIndex(qMax(0, combo->findText(shown)));
    }
}

// Goes through the panel like a click on 新增, so the buttons, the mode and the form change
// together.
void JournalEditorWindow::start_new()
{
    edit_->press_add();
}

void JournalEditorWindow::start_edit()
{
    edit_->press_modify();
}

// The panel runs write() through its save hook; calling write() directly would leave the panel in
// its editing mode.
bool JournalEditorWindow::save()
{
    return edit_->press_save();
}

void JournalEditorWindow::fill_new()
{
    // The loaded row goes as well as the typing, so nothing of the previous journal can serve as
    // the base of a merge.
    model_.clear();
    binder_->clear();
    const KeyResult k = propose_journal_number(SharedDatabase::db());
    // Set on failure too: an empty key then clears the number of the journal shown before.
    boxes_.value(QStringLiteral("期刊编号"))->setText(k.key);
    if (!k.ok && !k.message.isEmpty())
        Dialogs::warning(this, k.message);
}

// Stores the form in one of two ways. A change goes through save_edits against the row held in
// model_; an add reads the boxes and inserts. False keeps the user in the form with the typing in
// place.
bool JournalEditorWindow::write()
{
    const QString name = QStringLiteral("期刊名称");
    // A masked name is not checked, because the box then shows the mask and not the stored name.
    if (!binder_->masked(name) && boxes_.value(name)->text().isEmpty()) {
        Dialogs::information(this, QStringLiteral("期刊名称不能为空！"));
        return false;
    }
    // A named local on purpose: it has to live until write() returns, so that it covers both ways
    // of saving.
    const BoxLabels labels(binder_->labels());
    // adding() is asked afresh at each save. After a deleted journal has been kept as a new one,
    // the next save therefore takes the insert path below.
    if (!edit_->adding()) {
        // Only the columns the user changed, merged with what is stored now.
        if (!model_.loaded()) {
            Dialogs::warning(this, kJournalGone);
            return false;
        }
        // Deleted elsewhere: the typing becomes a new journal under a fresh
        // number, or the editor closes back to the list.
        return save_edits(this, windowTitle(), &model_, binder_, EditDerive(),
                          [this](bool keep) {
                              if (!keep) {
                                  edit_->set_mode(EditPanel::Mode::Idle);
                                  close();
                                  return;
                              }
                              // Forgets the deleted row and switches the panel to adding, while
                              // the typing stays in the boxes. The save that led here still
                              // reports its own result; the new journal is stored by the next one.
                              model_.clear();
                              binder_->clear_masks();
                              edit_->set_mode(EditPanel::Mode::Adding);
                              const KeyResult k = propose_journal_number(SharedDatabase::db());
                              // Without a proposal the box is emptied, so the number of the
                              // deleted journal does not stay on show.
                              boxes_.value(QStringLiteral("期刊编号"))->setText(k.ok ? k.key : QString());
                          })
            .ok;
    }
    // An insert takes all bound columns, unlike the change above. A box that does not read stops
    // the save with its message before the database is touched.
    const Fetched<RowValues> values = binder_->all_values();
    if (!values.ok()) {
        Dialogs::warning(this, values.error);
        return false;
    }
    // The key that comes back, not the one shown while typing, is the journal's number, so number_
    // and the box take it over.
    const RecordSave r = add_journal(SharedDatabase::db(), *values);
    if (!r.ok) {
        Dialogs::information(this, r.message);
        return false;
    }
    // After an insert, 修改 changes the journal just saved, from what is stored.
    number_ = r.key;
    boxes_.value(QStringLiteral("期刊编号"))->setText(r.key);
    // Read back so that a later change is compared with what the database really holds. A failure
    // here only warns: the journal is already stored, and the result stays true.
    const Fetched<Row> stored = model_.load(SharedDatabase::db(), number_);
    if (stored.has_value())
        binder_->fill(*stored);
    else if (!stored.ok())
        Dialogs::warning(this, stored.error);
    return true;
}

// edit_ is created late in the constructor, hence the test before it is used.
bool JournalEditorWindow::has_unsaved_edits() const
{
    return edit_ && edit_->editing();
}

// Asks only while the form is being edited; otherwise the window may close at once.
bool JournalEditorWindow::confirm_close()
{
    return !has_unsaved_edits()
        || Dialogs::question(this, QStringLiteral("当前窗口有数据尚未保存，是否取消保存并关闭窗口？"),
                             QStringLiteral("提示"));
}

// Shows one journal and writes nothing back. When the read fails, the constructor returns before
// it builds a layout, and ready_ is set only at the very end, so it tells a complete card from an
// empty one.
JournalCardWindow::JournalCardWindow(const QString &number, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("期刊详情"));
    const std::optional<JournalRecord> read = shown_read(this, load_journal(SharedDatabase::db(), number));
    if (!read)
        return;
    const JournalRecord &r = *read;
    const bool admin = app_state().is_admin();
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("期刊信息明细卡"), this);
    auto *grid = new QGridLayout(box);
    const QStringList contact_only{QStringLiteral("联系电话"), QStringLiteral("联系QQ"), QStringLiteral("联系邮箱"),
                                   QStringLiteral("其他联系方式")};
    const QStringList requirements{QStringLiteral("版数要求"),       QStringLiteral("字数要求"),
                                   QStringLiteral("对稿件内容要求"), QStringLiteral("对作者职称要求"),
                                   QStringLiteral("对作者学历要求"), QStringLiteral("对作者单位要求")};
    const QStringList shown =
        QStringLiteral("期刊编号,期刊名称,主管单位,主办单位,国内刊号,国际刊号,邮发代号,期刊类别,期刊级别,"
                       "发行周期,单期页数,收稿范围,主要栏目,联系电话,联系QQ,联系邮箱,其他联系方式,期刊荣誉,"
                       "确定用稿方式,发票费用,证书费用,期刊备注,当前刊期,版数要求,字数要求,对稿件内容要求,"
                       "对作者职称要求,对作者学历要求,对作者单位要求")
            .split(QLatin1Char(','));
    // Counts the boxes placed and is used again after the loop to find the first free row.
    int i = 0;
    for (const QString &c : shown) {
        QLineEdit *e =
            add_labelled_edit(grid, i / 3, (i % 3) * 2, c + QStringLiteral("："), QStringLiteral("编辑框_") + c, box);
        ++i;
        e->setReadOnly(!requirements.contains(c));
        // Tested before the mask, so a user who is not an administrator sees these boxes blank,
        // not masked. The box itself is still there and the layout is the same for both.
        if (contact_only.contains(c) && !admin)
            continue;
        // The user's hidden columns keep their place, masked.
        if (c != QStringLiteral("期刊编号") && is_column_masked(c)) {
            // The mask replaces the value before it is ever put into the box. The number is
            // exempt, since it identifies the card.
            e->setText(kMaskedText);
            e->setReadOnly(true);
            continue;
        }
        // Number and page count are fields of their own in the record; the remaining columns come
        // out of its texts by name. A record without a number shows no page count, where it would
        // otherwise show a 0.
        if (c == QStringLiteral("期刊编号"))
            e->setText(r.number);
        else if (c == QStringLiteral("单期页数"))
            e->setText(r.number.isEmpty() ? QString() : QString::number(r.pages));
        else
            e->setText(r.texts.value(c));
    }
    // The 29 boxes above fill rows 0 to 9, so the contacts go to row 10 and the prices, from i / 3
    // + 2, to row 11. Only an administrator gets the names looked up.
    QLineEdit *persons =
        add_labelled_edit(grid, i / 3 + 1, 0, QStringLiteral("期刊联系人："), QStringLiteral("编辑框_期刊联系人"), box);
    persons->setReadOnly(true);
    if (admin)
        persons->setText(journal_contact_names(SharedDatabase::db(), number));
    const int row = i / 3 + 2;
    grid->addWidget(
        named(new QLabel(QStringLiteral("计价标准：")
                             + masked_text(QStringLiteral("计价标准"), r.texts.value(QStringLiteral("计价标准"))),
                         box),
              QStringLiteral("标签_计价标准")),
        row, 0, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("本级对代理价：")
                                         + masked_text(QStringLiteral("本级对代理价"), number_text(r.agent_price)),
                                     box),
                          QStringLiteral("标签_本级对代理价")),
                    row, 2, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("本级对作者价：")
                                         + masked_text(QStringLiteral("本级对作者价"), number_text(r.author_price)),
                                     box),
                          QStringLiteral("标签_本级对作者价")),
                    row, 4, 1, 2);
    auto *invoice = named(new QCheckBox(QStringLiteral("是否开具发票"), box), QStringLiteral("选择框_是否开具发票"));
    auto *cert = named(new QCheckBox(QStringLiteral("是否配发证书"), box), QStringLiteral("选择框_是否配发证书"));
    // A tick box has no room for a mask, so a hidden column looks unticked whatever is stored.
    invoice->setChecked(r.invoice && !is_column_masked(QStringLiteral("是否开具发票")));
    cert->setChecked(r.certificate && !is_column_masked(QStringLiteral("是否配发证书")));
    invoice->setEnabled(false);
    cert->setEnabled(false);
    grid->addWidget(invoice, row + 1, 0);
    grid->addWidget(cert, row + 1, 2);
    layout->addWidget(box);
    auto *pics = new QHBoxLayout;
    auto *picture = new PictureBox(QStringLiteral("图片框_期刊图片"), this);
    auto *seal = new PictureBox(QStringLiteral("图片框_期刊公章"), this);
    // A hidden picture leaves its box empty, as the bytes are not handed over at all.
    if (!is_column_masked(QStringLiteral("期刊图片")))
        picture->set_bytes(r.picture);
    if (!is_column_masked(QStringLiteral("期刊公章")))
        seal->set_bytes(r.seal);
    pics->addWidget(picture);
    pics->addWidget(seal);
    layout->addLayout(pics);
    ready_ = true;
}

// One loop builds three equal groups, one per look-up list. Each pass makes its own widgets, flag
// and handlers, so editing in one group does not lock or reload the others.
LookupListsWindow::LookupListsWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("期刊基础信息配置"));
    auto *outer = new QVBoxLayout(this);
    auto *caption = named(new QLabel(QStringLiteral("期刊基础信息配置"), this), QStringLiteral("透明标签1"));
    caption->setAlignment(Qt::AlignCenter);
    outer->addWidget(caption);
    auto *layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    // caption is what the user reads, the other texts are widget names. They are kept apart
    // because they differ for the cycle: its caption is 发行周期, but its buttons end in 出刊周期.
    struct Group {
        LookupKind kind;
        QString box, caption, list, edit, suffix;
    };
    const QList<Group> groups{
        {LookupKind::Category, QStringLiteral("分组框3"), QStringLiteral("期刊类别"), QStringLiteral("列表框_期刊类别"),
         QStringLiteral("编辑框_期刊类别"), QStringLiteral("期刊类别")},
        {LookupKind::Level, QStringLiteral("分组框4"), QStringLiteral("期刊级别"), QStringLiteral("列表框_期刊级别"),
         QStringLiteral("编辑框_期刊级别"), QStringLiteral("期刊级别")},
        {LookupKind::Cycle, QStringLiteral("分组框5"), QStringLiteral("发行周期"), QStringLiteral("列表框_出刊周期"),
         QStringLiteral("编辑框_出刊周期"), QStringLiteral("出刊周期")}};
    for (const Group &g : groups) {
        auto *box = named(new QGroupBox(g.caption, this), g.box);
        auto *bl = new QVBoxLayout(box);
        auto *list = named(new QListWidget(box), g.list);
        auto *edit = make_edit(g.edit, box);
        auto *buttons = new QHBoxLayout;
        auto *add = make_button(QStringLiteral("按钮_添加") + g.suffix, QStringLiteral("添加"), box);
        auto *change = make_button(QStringLiteral("按钮_修改") + g.suffix, QStringLiteral("修改"), box);
        auto *save = make_button(QStringLiteral("按钮_保存") + g.suffix, QStringLiteral("保存"), box);
        auto *remove = make_button(QStringLiteral("按钮_删除") + g.suffix, QStringLiteral("删除"), box, false);
        for (QPushButton *b : {add, change, save, remove})
            buttons->addWidget(b);
        bl->addWidget(list, 1);
        bl->addWidget(edit);
        bl->addLayout(buttons);
        layout->addWidget(box);
        // The handlers copy what they capture and outlive this pass of the loop. The shared
        // pointer gives the copies one flag; a plain bool would be copied into each of them and
        // drift apart.
        auto adding = std::make_shared<bool>(false);
        const LookupKind kind = g.kind;
        // Two states only: while an entry is edited, the box and 保存 are open and the other three
        // buttons are closed, and the reverse otherwise.
        auto set_editing = [=](bool on) {
            add->setEnabled(!on);
            change->setEnabled(!on);
            remove->setEnabled(!on);
            save->setEnabled(on);
            edit->setEnabled(on);
        };
        // A failed read returns before the list is cleared, so the old entries stay. On success
        // the last row is selected, the one with the highest ID, which is where an entry just
        // added normally stands.
        auto load = [=] {
            const std::optional<QList<LookupItem>> items =
                shown_read(list, load_lookup_items(SharedDatabase::db(), kind));
            if (!items)
                return;
            list->clear();
            for (const LookupItem &item : *items) {
                auto *it = new QListWidgetItem(item.value, list);
                it->setData(Qt::UserRole, item.id);
            }
            if (list->count() > 0) {
                list->setCurrentRow(list->count() - 1);
                edit->setText(list->currentItem()->text());
            } else {
                edit->clear();
            }
        };
        // Without a current item, as while the list is emptied, the text is left alone; load()
        // sets or clears it afterwards.
        connect(list, &QListWidget::currentItemChanged, edit, [edit](QListWidgetItem *it) {
            if (it)
                edit->setText(it->text());
        });
        // Puts a blank entry with ID 0 at the end of the list. The 0 marks it as not stored: if
        // the insert fails the entry stays, and 删除 then drops it by reading the list again,
        // without a database delete. The box is cleared after the selection, which has just
        // written to it.
        connect(add, &QPushButton::clicked, this, [=, this] {
            *adding = true;
            auto *it = new QListWidgetItem(QString(), list);
            it->setData(Qt::UserRole, 0);
            list->setCurrentItem(it);
            edit->clear();
            set_editing(true);
        });
        connect(change, &QPushButton::clicked, this, [=, this] {
            *adding = false;
            set_editing(true);
        });
        connect(save, &QPushButton::clicked, this, [=, this] {
            // Returns before set_editing(false), so the group stays open for typing.
            if (edit->text().isEmpty()) {
                Dialogs::information(this, lookup_empty_message(kind));
                if (kind != LookupKind::Category)
                    edit->setFocus();
                return;
            }
            // Read at the moment of saving, from the entry selected then. Only the update uses it;
            // the insert passes no ID.
            const int id = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : 0;
            const Outcome saved = *adding ? insert_lookup_item(SharedDatabase::db(), kind, edit->text())
                                          : update_lookup_item(SharedDatabase::db(), kind, id, edit->text());
            if (saved)
                load();
            else
                Dialogs::warning(this, lookup_save_failed_message(kind));
            set_editing(false);
        });
        connect(remove, &QPushButton::clicked, this, [=, this] {
            const int id = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : 0;
            // The answer is asked for even so, and a reload is enough to make the blank entry
            // disappear.
            if (id <= 0) {
                // An item never saved: nothing stored to delete.
                if (Dialogs::ok_cancel(this, QStringLiteral("确定要删除当前选中的项目？")))
                    load();
                return;
            }
            // The item as the list shows it: its identity with its text.
            ask_and_delete(this, SharedDatabase::db(), lookup_delete_table(kind),
                           {ShownRow{QString::number(id), id, list->currentItem()->text()}},
                           QStringLiteral("确定要删除当前选中的项目？"));
            // Runs whatever came of the question, so the list shows what is stored now.
            load();
        });
        set_editing(false);
        load();
    }
}

// Lists the platforms of one journal above which one of them can be edited. The journal's identity
// is read once at the start and travels with each save, so the save can check the number and the
// identity together and not the number alone.
PlatformsWindow::PlatformsWindow(const QString &journal, QWidget *parent)
    : QDialog(parent)
    , journal_(journal)
    , journal_identity_(read_journal_identity(SharedDatabase::db(), journal))
{
    setWindowTitle(QStringLiteral("期刊收录平台"));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    QLineEdit *number =
        add_labelled_edit(head, 0, 0, QStringLiteral("期刊编号"), QStringLiteral("编辑框_期刊编号"), this);
    QLineEdit *name =
        add_labelled_edit(head, 0, 2, QStringLiteral("期刊名称"), QStringLiteral("编辑框_期刊名称"), this);
    number->setReadOnly(true);
    name->setReadOnly(true);
    number->setText(journal);
    name->setText(masked_text(QStringLiteral("期刊名称"), journal_name_of(SharedDatabase::db(), journal)));
    layout->addLayout(head);
    auto *form = new QGridLayout;
    QLineEdit *platform =
        add_labelled_edit(form, 0, 0, QStringLiteral("平台名称"), QStringLiteral("编辑框_平台名称"), this);
    QLineEdit *address =
        add_labelled_edit(form, 1, 0, QStringLiteral("收录网址"), QStringLiteral("编辑框_收录网址"), this);
    QLineEdit *note =
        add_labelled_edit(form, 2, 0, QStringLiteral("备注说明"), QStringLiteral("编辑框_备注说明"), this);
    // Holds the 收录ID of the platform in the boxes. It is never shown; the change and delete
    // handlers read it to know which row is meant.
    auto *id = make_edit(QStringLiteral("编辑框_收录ID"), this);
    id->hide();
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *add = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    auto *change = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    auto *save = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    auto *remove = make_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), this, false);
    for (QPushButton *b : {add, change, save, remove})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    model_ = new ListModel(this);
    model_->set_tick_column(false);
    model_->set_money_columns({});
    grid_ = named(new QTableView(this), QStringLiteral("高级表格1"));
    grid_->setModel(model_);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);
    // Wide enough for the whole grid, 收录网址 included.
    keep_columns_in_view(grid_);
    fit_to_screen(this, QSize(760, 480));

    // Shared between the handlers, which each hold a copy of the pointer: 新增 and 修改 set it, 保存
    // reads it.
    auto adding = std::make_shared<bool>(false);
    // The platform as shown when 修改 was pressed: the base of the change.
    auto opened = std::make_shared<Platform>();
    auto show = [=](const Platform &p) {
        platform->setText(p.name);
        address->setText(p.address);
        note->setText(p.note);
    };
    auto set_editing = [=](bool on) {
        for (QLineEdit *e : {platform, address, note})
            e->setEnabled(on);
        add->setEnabled(!on);
        change->setEnabled(!on);
        remove->setEnabled(!on);
        save->setEnabled(on);
    };
    // Copies the selected row into the boxes. The column numbers follow the SELECT in reload(): 0
    // is 序号, 1 is 收录ID, then name, address and note. A change of that order has to be made in both
    // places, and in the delete handler.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [=, this](const QModelIndex &cur) {
        if (!model_->is_data_row(cur.row()))
            return;
        id->setText(model_->text(cur.row(), 1));
        platform->setText(model_->text(cur.row(), 2));
        address->setText(model_->text(cur.row(), 3));
        note->setText(model_->text(cur.row(), 4));
    });
    // The hidden ID keeps its old value here. That does no harm, because save_platform does not
    // look at the ID when it adds.
    connect(add, &QPushButton::clicked, this, [=, this] {
        *adding = true;
        for (QLineEdit *e : {platform, address, note})
            e->clear();
        set_editing(true);
    });
    connect(change, &QPushButton::clicked, this, [=, this] {
        // A platform cannot be saved without a name, so an empty name box means that no platform
        // is shown.
        if (platform->text().isEmpty()) {
            Dialogs::information(this, QStringLiteral("没有可修改的数据"));
            return;
        }
        *adding = false;
        *opened = {id->text().toInt(), journal_, platform->text(), address->text(), note->text(), journal_identity_};
        set_editing(true);
    });
    // The order of the tests matters. A conflict and a deleted platform are refusals too, so both
    // must be handled before the general test for a failed save, which would only show the
    // message.
    connect(save, &QPushButton::clicked, this, [=, this] {
        const PlatformSave saved = save_platform(
            SharedDatabase::db(),
            {id->text().toInt(), journal_, platform->text(), address->text(), note->text(), journal_identity_}, *adding,
            opened.get());
        if (saved.conflict) {
            // The stored platform becomes the base; what the user typed stays.
            if (ask_load_latest(this, saved.message)) {
                // The helper is given both states, the platform as opened and as stored now, so it
                // can tell a box the user typed in from one left alone. The copy keeps the old
                // base apart from *opened, which is replaced right after.
                const Platform base = *opened;
                refill_keeping_typing(
                    {platform, address, note}, [&] { show(base); }, [&] { show(saved.stored); });
                *opened = saved.stored;
            }
            // Editing stays on after either answer. Once the latest values are taken, the next
            // save compares with them and does not meet the same conflict again.
            return;
        }
        if (saved.gone) {
            // Deleted elsewhere: the typing becomes a new platform of the
            // journal, or the panel goes back to the list read anew.
            if (ask_keep_as_new(this, saved.message, windowTitle())) {
                *adding = true;
                // With the flag set and the ID gone, the next 保存 inserts the typed platform as a
                // new row; the boxes stay open until then.
                id->clear();
            } else {
                set_editing(false);
                reload();
            }
            return;
        }
        if (!saved) {
            Dialogs::information(this, saved.message);
            return;
        }
        set_editing(false);
        reload();
    });
    connect(remove, &QPushButton::clicked, this, [=, this] {
        if (id->text().isEmpty()) {
            Dialogs::information(this, QStringLiteral("没有可删除的数据"));
            return;
        }
        // The hidden ID can outlast the row it came from, for example once the grid is empty. The
        // current row is therefore tested as well, and the ID and name to delete are taken from
        // the grid.
        const int row = grid_->currentIndex().row();
        if (!model_->is_data_row(row)) {
            Dialogs::information(this, QStringLiteral("没有记录被选择，不能执行此操作！"));
            return;
        }
        // The platform as the grid shows it: its 收录ID with its name.
        ask_and_delete(this, SharedDatabase::db(), platform_delete_table(),
                       {ShownRow{model_->text(row, 1), model_->text(row, 1).toLongLong(), model_->text(row, 2)}},
                       QStringLiteral("确定要删除所选记录么？"));
        // Read again whether or not the delete went through, so the grid matches the database.
        reload();
    });
    set_editing(false);
    reload();
}

// Loads the journal's platforms into the grid. Numbering and sorting both use 收录ID, so 序号 runs 1,
// 2, 3 from the top. If the query fails the grid keeps its rows. Selecting the first row makes the
// selection handler fill the boxes; without rows the boxes are not touched.
void PlatformsWindow::reload()
{
    Sql q(SharedDatabase::db());
    if (q.exec(QStringLiteral(
                   "SELECT ROW_NUMBER() OVER (ORDER BY [收录ID]) AS [序号],[收录ID],[平台名称],[收录网址],[备注说明] "
                   "FROM [合作期刊收录平台表] WHERE [期刊编号] = ? ORDER BY [收录ID]"),
               {journal_}))
        model_->load(q.query());
    // Ends the read once the model has taken its rows, so that the statement does not stay open on
    // the shared connection.
    q.finish();
    // The widths follow the rows (keep_columns_in_view), after a save as at the first show.
    if (model_->data_row_count() > 0)
        grid_->setCurrentIndex(model_->index(0, 1));
}

} // namespace manudesk
