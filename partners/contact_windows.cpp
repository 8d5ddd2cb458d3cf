/*
 * Implements the windows for journal contacts, their quotations and the journals' payment
 * accounts. The two directory windows hand a configuration of callbacks to DirectoryWindow and
 * refill their list after an editor returns. The contact and account editors share one pattern: an
 * edit model holds the row as it was read, a binder ties columns to boxes, and an EditPanel turns
 * button presses into calls of fill_new() and write(). The quotation editor instead keeps the
 * loaded quotation in opened_ and passes it along as the base of a change. Windows that belong to
 * a journal read its identity when they open and send it with their saves, so a save is tied to
 * that journal and not just to its number.
 */
#include "partners/contact_windows.h"

#include "partners/journal_lookups.h"
#include "partners/records.h"

#include "desk/delete_door.h"
#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/export_dialog.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/typed_values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

using namespace contact_titles;

namespace {

// Texts (the window titles are in the header).
const QString kNoDatabase = QStringLiteral("数据库未打开，不能新增！");
const QString kSaveFailed = QStringLiteral("数据保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kContactDeleteQuestion = QStringLiteral("确定要删除当前选中的 期刊联系人么？");
const QString kQuoteNone = QStringLiteral("请选择要删除的数据！");
const QString kQuoteDeleteQuestion = QStringLiteral("确定要删除当前选择的数据么？");
const QString kQuoteHint = QStringLiteral("提示：双击表单可查看联系人详情。");
const QString kAccountNothingToChange = QStringLiteral("当前没有数据可修改！如要添加交款记录，请单击新增按钮！");
const QString kAccountNothingToDelete = QStringLiteral("当前没有数据可删除！");
const QString kAccountDeleteQuestion = QStringLiteral("敬告：删除后不可恢复，确定要删除当前数据么？");
const QString kAccountHint = QStringLiteral("提示：录入新记录前请点“新增”按钮，欲修改当前记录，请点“修改”按钮");

// Expects its literals as UTF-8 bytes. Some loops below name their variable c, which hides this
// helper inside their bodies.
QString c(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Directory boxes of a contact (the editor names some of them differently).
QList<FormField> contact_detail_fields()
{
    // Each entry holds the column, the object name of its box and the caption. ContactCardWindow
    // cuts this list by position, so inserting or moving an entry also changes which boxes land in
    // which group of the card.
    return {{c("联系人编号"), c("编辑框_联系人编号"), c("联系人编号：")},
            {c("联系人姓名"), c("编辑框_联系人姓名"), c("联系人姓名：")},
            {c("联系手机1"), c("编辑框_手机1"), c("手机1：")},
            {c("联系手机2"), c("编辑框_手机2"), c("手机2：")},
            {c("联系座机"), c("编辑框_座机"), c("座机：")},
            {c("联系QQ1"), c("编辑框_QQ1"), c("QQ号1：")},
            {c("联系QQ2"), c("编辑框_QQ2"), c("QQ号2：")},
            {c("电子邮箱1"), c("编辑框_邮箱1"), c("邮箱1：")},
            {c("电子邮箱2"), c("编辑框_邮箱2"), c("邮箱2：")},
            {c("微信号"), c("编辑框_微信号"), c("微信号：")},
            {c("备注"), c("编辑框_备注"), c("备注：")}};
}

// The column name is the key by which RecordForm::edit() and values() address a box. Each column
// the editor binds from contact_edit_columns() needs an entry here, and 诚信情况 must be present
// because the constructor attaches its suggestion list to that box.
QList<FormField> contact_editor_fields()
{
    return {{c("联系人编号"), c("编辑框_联系人编号"), c("联系人编号：")},
            {c("联系人姓名"), c("编辑框_联系人姓名"), c("联系人姓名：")},
            {c("联系手机1"), c("编辑框_联系手机1"), c("联系手机1：")},
            {c("联系手机2"), c("编辑框_联系手机2"), c("联系手机2：")},
            {c("联系座机"), c("编辑框_联系座机"), c("联系座机：")},
            {c("联系QQ1"), c("编辑框_联系QQ1"), c("联系QQ1：")},
            {c("联系QQ2"), c("编辑框_联系QQ2"), c("联系QQ2：")},
            {c("电子邮箱1"), c("编辑框_邮箱1"), c("邮箱1：")},
            {c("电子邮箱2"), c("编辑框_邮箱2"), c("邮箱2：")},
            {c("微信号"), c("编辑框_微信号"), c("微信号：")},
            {c("诚信情况"), c("编辑框_诚信情况"), c("诚信情况：")},
            {c("备注"), c("编辑框_备注"), c("备  注：")}};
}

// The directory and the editor use the same columns and box names and differ only in the caption
// of 备注, which is why that caption is a parameter.
QList<FormField> account_fields(const QString &note_label)
{
    return {{c("账户编号"), c("编辑框_账户编号"), c("账户编号：")},
            {c("户名"), c("编辑框_户名"), c("户名：")},
            {c("账号"), c("编辑框_账号"), c("账号：")},
            {c("开户单位"), c("编辑框_开户单位"), c("开户单位：")},
            {c("开户地"), c("编辑框_开户地"), c("开户地：")},
            {c("备注"), c("编辑框_备注"), note_label}};
}

// The model is set here, before the callers connect to selectionModel(). Setting another model
// later would give the view a new selection model, and the row handlers connected to the old one
// would no longer fire. Whole-row single selection lets the windows treat the current row as the
// chosen record.
QTableView *make_grid(QWidget *parent, ListModel *model)
{
    auto *grid = named(new QTableView(parent), QStringLiteral("高级表格1"));
    grid->setModel(model);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// The given parent owns the model. The windows below read a row's key from column 1, not from
// column 0.
ListModel *make_model(QObject *parent)
{
    auto *m = new ListModel(parent);
    m->set_tick_column(false);
    m->set_money_columns({});
    return m;
}

// A read-only box with its caption, for the journal heads of the windows.
QLabel *add_caption_label(QGridLayout *grid, int row, int column, const QString &caption, const QString &name,
                          const QString &text, QWidget *parent)
{
    // Fills two neighbouring cells, the caption at column and the text at column + 1. A second
    // pair in the same row therefore starts at column 2.
    grid->addWidget(new QLabel(caption, parent), row, column);
    auto *label = named(new QLabel(text, parent), name);
    grid->addWidget(label, row, column + 1);
    return label;
}

// Runs the statement before handing it to the export dialog, so a failing read is reported without
// the dialog coming up. The local q has to stay alive until export_query_with_dialog() returns,
// because the result is read through it. False means no connection, a failed statement or a false
// result from the dialog.
bool export_sql(QWidget *parent, const QString &sql)
{
    if (!SharedDatabase::ensure_open())
        return false;
    Sql q(SharedDatabase::db());
    if (!q.exec(sql)) {
        Dialogs::warning(parent, q.error_text());
        return false;
    }
    return export_query_with_dialog(parent, q.query());
}

} // namespace

// --- contact directory ---

ContactDirectoryWindow::ContactDirectoryWindow(QWidget *parent)
    : DirectoryWindow(
        [] {
            // The configuration is built by a lambda called in the initialiser list, since the
            // base class needs it before any member of this window exists. It must not touch this.
            // The shown callback does need members and is therefore added in the constructor body.
            DirectoryConfig d;
            d.title = kContactDirectory;
            d.list_name = QStringLiteral("列表框_姓名");
            d.list_group = QStringLiteral("期刊联系人列表");
            d.search_fields = contact_search_fields();
            d.initial_search = QStringLiteral("联系人姓名");
            d.sort_fields = contact_sort_fields();
            d.initial_sort = QStringLiteral("联系人编号");
            d.detail = contact_detail_fields();
            // The callbacks ask SharedDatabase for its connection on each call instead of holding
            // one captured when the window was built.
            d.list = [](const DirectorySearch &s) { return list_contacts(SharedDatabase::db(), s); };
            d.load = [](const QString &key) { return load_contact(SharedDatabase::db(), key); };
            d.delete_table = [] { return contact_delete_table(); };
            d.delete_question = kContactDeleteQuestion;
            d.delete_title.clear();
            return d;
        }(),
        parent)
{
    auto *trust_box = new QWidget(this);
    auto *tl = new QHBoxLayout(trust_box);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel(QStringLiteral("诚信情况："), trust_box));
    trust_ = named(new QLabel(trust_box), QStringLiteral("标签_诚信"));
    tl->addWidget(trust_, 1);
    add_panel(trust_box);

    auto *journals = new QGroupBox(QStringLiteral("经手刊物"), this);
    auto *jl = new QVBoxLayout(journals);
    journals_ = make_model(this);
    journals_grid_ = make_grid(journals, journals_);
    jl->addWidget(journals_grid_);
    add_panel(journals);

    // Runs for the contact being shown, and an empty key means there is none. The journal rows
    // must then be cleared, or those of the previous contact would stay on screen. The hidden
    // column and the widths are set again after each fill.
    config_.shown = [this](const QString &key, const QVariantMap &row) {
        trust_->setText(row.value(QStringLiteral("诚信情况")).toString());
        if (key.isEmpty())
            journals_->clear_rows();
        else
            load_contact_journals(SharedDatabase::db(), key, journals_);
        journals_grid_->setColumnHidden(1, true);
        journals_grid_->setColumnWidth(2, 90);
        journals_grid_->setColumnWidth(3, 60);
        journals_grid_->setColumnWidth(4, 70);
        fit_number_columns(journals_grid_);
    };

    // open_contact_editor() returns once the modal editor has closed, so the refill picks up a
    // contact stored in it. It also refills when nothing was saved.
    add_button(QStringLiteral("按钮_添加联系人"), QStringLiteral("添加联系人"), [this] {
        open_contact_editor(this, true, QString());
        refill();
    });
    add_button(QStringLiteral("按钮_修改联系人"), QStringLiteral("修改联系人"), [this] {
        open_contact_editor(this, false, current_key());
        // A changed name shows in the list at once.
        refill();
    });
    add_button(QStringLiteral("按钮_删除联系人"), QStringLiteral("删除联系人"), [this] { delete_current(); });
    add_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"), [this] { export_all(); });
    // Comes last, so that a row shown by this first search finds config_.shown set and trust_,
    // journals_ and the grid already built.
    reset_search();
}

void ContactDirectoryWindow::export_all()
{
    // Every contact, whatever the list shows.
    export_sql(this,
               QStringLiteral("SELECT [联系人编号],[联系人姓名],[联系手机1],[联系手机2],[联系座机],[联系QQ1],[联系QQ2],"
                              "[电子邮箱1],[电子邮箱2],[合作价格],[诚信情况],[备注] FROM [期刊联系人信息表] "
                              "ORDER BY [联系人编号]"));
}

// --- contact editor ---

ContactEditorWindow::ContactEditorWindow(bool adding, const QString &number, QWidget *parent)
    : QDialog(parent)
    , number_(number)
{
    setWindowTitle(kContactEditor);
    setObjectName(kContactEditor);
    auto *layout = new QVBoxLayout(this);
    form_ = new RecordForm(contact_editor_fields(), 2, this);
    form_->edit(QStringLiteral("联系人编号"))->setReadOnly(true);
    // Relies on RecordForm using a QGridLayout. With another layout class this static_cast would
    // be undefined behaviour, and nothing would report it.
    auto *grid = static_cast<QGridLayout *>(form_->layout());
    trust_ = attach_suggestions(grid, form_->edit(QStringLiteral("诚信情况")), QStringLiteral("组合框_诚信情况"),
                                trust_values(), form_);
    trust_->setCurrentText(QStringLiteral("诚信待定"));
    layout->addWidget(form_);
    auto *buttons = new QHBoxLayout;
    auto *new_b = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    auto *save_b = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    buttons->addStretch();
    buttons->addWidget(new_b);
    buttons->addWidget(save_b);
    layout->addLayout(buttons);
    model_ = contact_edit_model();
    binder_ = new EditBinder(kContactTable, this);
    // The first edit column is skipped. 联系人编号 is not filled through the binder; its box is set by
    // hand after opening, proposing a number and adding.
    for (const QString &c : contact_edit_columns().mid(1))
        binder_->bind(c, form_->edit(c));
    binder_->apply_masks();
    EditPanel::Hooks hooks;
    hooks.add = [this] { fill_new(); };
    hooks.save = [this] { return write(); };
    // The slot for a modify button is empty because an existing contact is put straight into
    // Modifying mode below. The trust_ combo is added to the boxes by hand, as it is not one of
    // the form's own fields.
    edit_ =
        new EditPanel({new_b, nullptr, save_b},
                      binder_->unlockable(form_->field_boxes({QStringLiteral("联系人编号")}) << trust_), hooks, this);

    // A new contact goes through the same path as a press of 新增. For an existing one that button
    // is hidden, so the editor stays with the contact it was opened for.
    if (adding) {
        start_new();
    } else {
        new_b->hide();
        form_->edit(QStringLiteral("联系人编号"))->setText(number_);
        // There are three outcomes. A row found fills the boxes. A read that worked but found no
        // row clears opened_ and warns. A failed read leaves opened_ alone and model_ unloaded,
        // and write() then refuses to save the empty form over the contact.
        const Fetched<Row> read = model_.load(SharedDatabase::db(), number_);
        if (read.has_value()) {
            binder_->fill(*read);
        } else if (reads_.worked(this, read)) {
            // Deleted by another window or client since the list showed it.
            opened_ = false;
            Dialogs::warning(this, QStringLiteral("该联系人已不存在，无法修改！"));
        }
        edit_->set_mode(EditPanel::Mode::Modifying);
    }
}

// Goes through the panel rather than calling fill_new() directly, so the panel's mode changes just
// as it does for a click on the button.
void ContactEditorWindow::start_new()
{
    edit_->press_add();
}

// Goes through the panel, which calls write() by way of the save hook. Calling write() directly
// would store the data without the panel learning of it.
bool ContactEditorWindow::save()
{
    return edit_->press_save();
}

// The model and the binder are cleared along with the boxes, so nothing of an earlier contact is
// left as the base of a merge. If no number can be proposed, the number box stays empty and
// write() refuses the form because of it.
void ContactEditorWindow::fill_new()
{
    model_.clear();
    binder_->clear();
    form_->clear();
    const KeyResult k = propose_contact_number(SharedDatabase::db());
    if (!k.ok) {
        Dialogs::information(this, k.message.isEmpty() ? kNoDatabase : k.message);
        return;
    }
    form_->edit(QStringLiteral("联系人编号"))->setText(k.key);
}

// Returns true only when the contact was stored. The panel mode picks the path: Adding inserts
// through add_contact(), while any other mode merges the changes through save_edits(). Both need a
// number and a name first, and the check does not trim, so a blank counts as text.
bool ContactEditorWindow::write()
{
    const QVariantMap values = form_->values();
    if (values.value(QStringLiteral("联系人编号")).toString().isEmpty()
        || values.value(QStringLiteral("联系人姓名")).toString().isEmpty()) {
        Dialogs::information(this, QStringLiteral("联系人编号 和 联系人姓名 不能为空！"));
        return false;
    }
    if (!edit_->adding()) {
        // Only what the user changed, merged with what is stored now.
        // A form from a failed read is not saved over the contact.
        if (!model_.loaded()) {
            // The model can be unloaded because the read failed or because the contact no longer
            // existed. After a failed read may_save() returns false and this warning is left out.
            // Nothing is saved in either case.
            if (reads_.may_save(this))
                Dialogs::warning(this, kContactGone);
            return false;
        }
        // Deleted elsewhere: the typing becomes a new contact under a fresh
        // number, or the editor closes back to the list.
        return save_edits(this, windowTitle(), &model_, binder_, EditDerive(),
                          [this](bool keep) {
                              if (!keep) {
                                  reject();
                                  return;
                              }
                              // Turns the form into a new contact while keeping what was typed.
                              // set_mode() is used instead of press_add(), whose hook fill_new()
                              // would clear the boxes. The old base and the masks belong to the
                              // deleted row and have to go. Nothing is inserted here: in Adding
                              // mode the next save takes the add_contact() path. If no number is
                              // proposed, the box is emptied and that save is refused.
                              model_.clear();
                              binder_->clear_masks();
                              edit_->set_mode(EditPanel::Mode::Adding);
                              const KeyResult k = propose_contact_number(SharedDatabase::db());
                              form_->edit(QStringLiteral("联系人编号"))->setText(k.ok ? k.key : QString());
                          })
            .ok;
    }
    // A named local, so that it lives until add_contact() has returned. As a temporary it would be
    // gone at the end of this line.
    const BoxLabels labels(binder_->labels());
    const RecordSave r = add_contact(SharedDatabase::db(), values);
    if (!r.ok) {
        // Nothing stored: the boxes stay open for another try.
        Dialogs::warning(this, r.message.isEmpty() ? kSaveFailed : r.message);
        return false;
    }
    // The stored number (another client may have taken the proposal).
    number_ = r.key;
    form_->edit(QStringLiteral("联系人编号"))->setText(r.key);
    return true;
}

void open_contact_editor(QWidget *parent, bool adding, const QString &number)
{
    // An existing contact gets at most one editor: if one is already registered under this number,
    // it is raised and no second window is built. A new contact has no number to look up yet.
    if (!adding && raise_record_editor(door::添加修改期刊联系人, number))
        return;
    ContactEditorWindow w(adding, number, parent);
    // Checked before registering, so an editor that found no contact is neither listed as open nor
    // shown.
    if (!w.ready())
        return;
    // The registration takes the address of a local window, which stays valid during exec()
    // because that call blocks until the window closes.
    if (!adding)
        register_record_editor(&w, door::添加修改期刊联系人, number);
    w.exec();
}

// --- contact card ---

ContactCardWindow::ContactCardWindow(const QString &number, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kContactCard);
    setObjectName(kContactCard);
    // When no row can be read, an empty map takes its place and the card still opens.
    const QVariantMap row = shown_read(this, load_contact(SharedDatabase::db(), number)).value_or(QVariantMap());
    auto *layout = new QVBoxLayout(this);
    auto *basic = new QGroupBox(QStringLiteral("基本信息区"), this);
    auto *bl = new QVBoxLayout(basic);
    const QList<FormField> all = contact_detail_fields();
    auto *head = new RecordForm(all.mid(0, 2), 2, basic);
    bl->addWidget(head);
    layout->addWidget(basic);
    auto *contact = new QGroupBox(QStringLiteral("通联信息区"), this);
    auto *cl = new QVBoxLayout(contact);
    // Takes the seven entries from index 2 to 8 of the detail list, that is 联系手机1 to 电子邮箱2.
    // Entries 0 and 1 went into the group above.
    auto *ways = new RecordForm(all.mid(2, 7), 2, contact);
    cl->addWidget(ways);
    layout->addWidget(contact);
    auto *rest = new QGridLayout;
    add_caption_label(rest, 0, 0, QStringLiteral("诚信情况："), QStringLiteral("标签_诚信"),
                      row.value(QStringLiteral("诚信情况")).toString(), this);
    add_caption_label(rest, 0, 2, QStringLiteral("合作价格："), QStringLiteral("标签_合作价格"),
                      number_text(row.value(QStringLiteral("合作价格"))), this);
    // 计价标准 and 有关要求 are not in the detail list, so this form names its own fields. 备注 is listed
    // again to stand beside them.
    auto *more =
        new RecordForm({{QStringLiteral("计价标准"), QStringLiteral("编辑框_计价标准"), QStringLiteral("计价标准：")},
                        {QStringLiteral("有关要求"), QStringLiteral("编辑框_有关要求"), QStringLiteral("有关要求：")},
                        {QStringLiteral("备注"), QStringLiteral("编辑框_备注"), QStringLiteral("备注：")}},
                       1, this);
    layout->addLayout(rest);
    layout->addWidget(more);
    for (RecordForm *f : {head, ways, more}) {
        f->set_values(row);
        f->set_read_only(true);
    }
    // Set after set_values(), so the card shows the number it was asked for even when the row came
    // back empty.
    head->edit(QStringLiteral("联系人编号"))->setText(number);
}

// --- quotations ---

QuotationWindow::QuotationWindow(const QString &journal, QWidget *parent)
    : QDialog(parent)
    , journal_(journal)
    , journal_identity_(read_journal_identity(SharedDatabase::db(), journal))
{
    // journal_identity_ was read once in the initialiser list, and each quotation editor opened
    // from here receives that value. A save is thus tied to the journal this window was opened on,
    // even if the number is given to another journal meanwhile.
    setWindowTitle(kQuotations);
    setObjectName(kQuotations);
    auto *layout = new QVBoxLayout(this);
    auto *head = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *hl = new QGridLayout(head);
    QLineEdit *number =
        add_labelled_edit(hl, 0, 0, QStringLiteral("期刊编号"), QStringLiteral("编辑框_期刊编号"), head);
    QLineEdit *name = add_labelled_edit(hl, 0, 2, QStringLiteral("期刊名称"), QStringLiteral("编辑框_期刊名称"), head);
    number->setReadOnly(true);
    name->setReadOnly(true);
    number->setText(journal_);
    name->setText(journal_name_of(SharedDatabase::db(), journal_));
    layout->addWidget(head);
    auto *grid_box = named(new QGroupBox(this), QStringLiteral("分组框2"));
    auto *gl = new QVBoxLayout(grid_box);
    model_ = make_model(this);
    grid_ = make_grid(grid_box, model_);
    gl->addWidget(grid_);
    layout->addWidget(grid_box, 1);
    layout->addWidget(named(new QLabel(kQuoteHint, this), QStringLiteral("标签3")));
    auto *commands = named(new QGroupBox(this), QStringLiteral("分组框3"));
    auto *cl = new QHBoxLayout(commands);
    auto *add = make_button(QStringLiteral("按钮_新增报价"), QStringLiteral("新增报价"), commands);
    auto *change = make_button(QStringLiteral("按钮_修改报价"), QStringLiteral("修改报价"), commands);
    auto *remove = make_button(QStringLiteral("按钮_删除报价"), QStringLiteral("删除报价"), commands, false);
    for (QPushButton *b : {add, change, remove})
        cl->addWidget(b);
    layout->addWidget(commands);
    connect(add, &QPushButton::clicked, this, [this] { open_editor(true); });
    connect(change, &QPushButton::clicked, this, [this] { open_editor(false); });
    connect(remove, &QPushButton::clicked, this, [this] { delete_current(); });
    // Keeps the chosen quotation in two members for the buttons and the double click. Column 1
    // holds the 报价ID and column 2 the contact number. A row showing 17 and 5 gives quote_id_ 17
    // and contact_ "5". An invalid index has row -1, which is no data row, so the members go back
    // to 0 and empty, meaning nothing is chosen.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        const bool row = model_->is_data_row(cur.row());
        quote_id_ = row ? model_->text(cur.row(), 1).toInt() : 0;
        contact_ = row ? model_->text(cur.row(), 2) : QString();
    });
    // The first press of a double click has already made the row current, so contact_ belongs to
    // the clicked row. A quotation without a contact number opens no card.
    connect(grid_, &QTableView::doubleClicked, this, [this] {
        if (contact_.isEmpty())
            return;
        ContactCardWindow card(contact_, this);
        card.exec();
    });
    resize(820, 420);
    reload();
}

void QuotationWindow::reload()
{
    for (const QString &c : {QStringLiteral("计价标准"), QStringLiteral("合作价格")})
        model_->set_column_background(c, QColor(255, 168, 255));
    load_quotation_grid(SharedDatabase::db(), journal_, model_);
    // Nothing is current until the user picks a row.
    grid_->setCurrentIndex({});
    grid_->clearSelection();
    // Reset by hand because currentRowChanged is not emitted when no row was current before, nor
    // when a model reset clears the selection. Without this, the delete button could act on a
    // quotation chosen before the reload.
    quote_id_ = 0;
    contact_.clear();
    grid_->setColumnWidth(1, 40);
}

void QuotationWindow::open_editor(bool adding)
{
    QuotationEditorWindow w(adding, journal_, adding ? 0 : quote_id_, this);
    // Replaces the identity the editor read in its own constructor. That read took place later
    // than the one of this window, and the earlier value is the one that matches the list the user
    // chose from.
    w.set_journal_identity(journal_identity_);
    // Called by the editor after each successful save, so the grid is refreshed while the editor
    // is still open. The reload clears quote_id_ here, but the editor works on its own copy.
    w.on_saved = [this] { reload(); };
    w.exec();
}

void QuotationWindow::delete_current()
{
    // 0 stands for no choice. toInt() also gives 0 for a cell that holds no number, so such a row
    // cannot be deleted either.
    if (quote_id_ <= 0) {
        Dialogs::information(this, kQuoteNone);
        return;
    }
    // The quotation as the grid shows it: its 报价ID with its contact.
    ask_and_delete(this, SharedDatabase::db(), quotation_delete_table(),
                   {ShownRow{QString::number(quote_id_), quote_id_, {}}}, kQuoteDeleteQuestion, kDeleteFailed);
    // Reloads whatever the outcome was, so a refused or cancelled deletion also brings the grid up
    // to date and clears the choice.
    reload();
}

QuotationEditorWindow::QuotationEditorWindow(bool adding, const QString &journal, int quote_id, QWidget *parent)
    : QDialog(parent)
    , adding_(adding)
    , journal_(journal)
    , journal_identity_(read_journal_identity(SharedDatabase::db(), journal))
    , quote_id_(quote_id)
{
    setWindowTitle(kQuotationEditor);
    setObjectName(kQuotationEditor);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    QLineEdit *name =
        add_labelled_edit(grid, 0, 0, QStringLiteral("联系人"), QStringLiteral("编辑框_联系人姓名"), this);
    // The name and number boxes are both read-only and change together through the contact list.
    // Typing into one alone could pair a name with another contact's number.
    name->setReadOnly(true);
    auto *contacts = attach_suggestions(grid, name, QStringLiteral("组合框_联系人列表"),
                                        contact_choices(SharedDatabase::db()), this);
    // Starts with no entry selected, so the list does not suggest a contact that the boxes do not
    // hold.
    contacts->setCurrentIndex(-1);
    QLineEdit *number =
        add_labelled_edit(grid, 1, 0, QStringLiteral("联系人编号"), QStringLiteral("编辑框_联系人编号"), this);
    number->setReadOnly(true);
    QLineEdit *basis =
        add_labelled_edit(grid, 2, 0, QStringLiteral("计价标准"), QStringLiteral("编辑框_计价标准"), this);
    QLineEdit *price =
        add_labelled_edit(grid, 3, 0, QStringLiteral("合作价格"), QStringLiteral("编辑框_合作价格"), this);
    price->setValidator(new TypedValidator(TypedKind::Amount, price));
    QLineEdit *requirements =
        add_labelled_edit(grid, 4, 0, QStringLiteral("有关要求"), QStringLiteral("编辑框_有关要求"), this);
    QLineEdit *note = add_labelled_edit(grid, 5, 0, QStringLiteral("备  注"), QStringLiteral("编辑框_备注"), this);
    layout->addLayout(grid);
    // "姓名*编号": the name box takes the first part, the number box the second.
    connect(contacts, &QComboBox::textActivated, this, [name, number](const QString &item) {
        // For "甲*12" the star is at index 1, so left(1) gives "甲" and mid(2) gives "12". An entry
        // without a star goes whole into the name box, and the number box is emptied so that the
        // previous contact's number does not stay beside the new name. textActivated fires only
        // for a choice made by the user, not when code changes the list.
        const int star = item.indexOf(QLatin1Char('*'));
        name->setText(star < 0 ? item : item.left(star));
        number->setText(star < 0 ? QString() : item.mid(star + 1));
    });
    auto *buttons = new QHBoxLayout;
    auto *add = make_button(QStringLiteral("按钮_添加"), QStringLiteral("添加"), this);
    auto *save_b = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(save_b);
    layout->addLayout(buttons);
    EditPanel::Hooks hooks;
    // Captures the box pointers by value, because the local variables end with the constructor
    // while the hook is called later. The boxes belong to this dialog and live as long as it does.
    hooks.add = [name, number, basis, price, requirements, note] {
        for (QLineEdit *e : {name, number, basis, price, requirements, note})
            e->clear();
    };
    hooks.save = [this] { return write(); };
    edit_ = new EditPanel({add, nullptr, save_b}, {name, contacts, basis, price, requirements, note}, hooks, this);
    // Opened ready to type, a new quotation or the chosen one.
    edit_->set_mode(adding_ ? EditPanel::Mode::Adding : EditPanel::Mode::Modifying);
    if (!adding_) {
        add->hide();
        // opened_ keeps the quotation as loaded and is the base that write() passes to
        // save_quotation(). It must change only together with what counts as stored, never with
        // what is typed.
        opened_ = load_quotation(SharedDatabase::db(), quote_id_);
        show_quotation(opened_);
    }
}

// Finds the boxes by object name, so these names must match those given in the constructor. A name
// that matches nothing makes findChild() return null, which is used here without a check.
void QuotationEditorWindow::show_quotation(const Quotation &q)
{
    auto put = [this](const char *name, const QString &text) {
        findChild<QLineEdit *>(QString::fromUtf8(name))->setText(text);
    };
    put("编辑框_联系人姓名", q.contact_name);
    put("编辑框_联系人编号", q.contact_number);
    put("编辑框_计价标准", q.basis);
    // A quotation with id 0 stands for none loaded, and its price box is left empty.
    put("编辑框_合作价格", q.id > 0 ? q.price_text : QString());
    put("编辑框_有关要求", q.requirements);
    put("编辑框_备注", q.note);
}

bool QuotationEditorWindow::save()
{
    return edit_->press_save();
}

bool QuotationEditorWindow::write()
{
    // Stops a price that cannot be read as an amount before anything is collected. The text itself
    // is passed on in price_text, not a converted number.
    if (!typed_boxes_readable(this, {{findChild<QLineEdit *>(QStringLiteral("编辑框_合作价格")),
                                      QStringLiteral("合作价格"), TypedKind::Amount}}))
        return false;
    auto text = [this](const char *name) { return findChild<QLineEdit *>(QString::fromUtf8(name))->text(); };
    Quotation q;
    q.id = quote_id_;
    q.journal = journal_;
    q.journal_identity = journal_identity_;
    q.contact_name = text("编辑框_联系人姓名");
    q.contact_number = text("编辑框_联系人编号");
    q.basis = text("编辑框_计价标准");
    q.price_text = text("编辑框_合作价格");
    q.requirements = text("编辑框_有关要求");
    q.note = text("编辑框_备注");
    // A new quotation has no earlier state, so it passes no base. A change passes opened_, against
    // which the stored row can be compared to notice that somebody else altered it.
    const QuotationSave saved = save_quotation(SharedDatabase::db(), q, adding_, adding_ ? nullptr : &opened_);
    if (saved.conflict) {
        // The stored quotation becomes the base; what the user typed stays.
        if (ask_load_latest(this, saved.message)) {
            // The two callbacks fill the boxes once from the old base and once from the stored
            // quotation, so typed text can be told from loaded text. For example, with a loaded
            // price of 500, a typed 600 and a 备注 changed by another client, the box keeps 600
            // while 备注 shows the new text.
            const QList<QWidget *> boxes = as_widgets(findChildren<QLineEdit *>());
            const Quotation base = opened_;
            refill_keeping_typing(
                boxes, [&] { show_quotation(base); }, [&] { show_quotation(saved.stored); });
            opened_ = saved.stored;
        }
        // The save has not happened, even after the latest quotation was loaded. The user has to
        // save again, and that attempt is compared with the updated opened_. If the user declined,
        // opened_ is still the old base.
        return false;
    }
    if (saved.gone) {
        // Deleted elsewhere: the typing becomes a new quotation of the
        // journal, or the editor closes back to the list.
        if (ask_keep_as_new(this, saved.message, windowTitle())) {
            // write() chooses between adding and changing by adding_, not by the panel mode.
            // Setting these two members is enough for the next save to pass no base and insert a
            // new quotation with the text still in the boxes.
            adding_ = true;
            quote_id_ = 0;
        } else {
            edit_->set_mode(EditPanel::Mode::Idle);
            close();
        }
        return false;
    }
    // Shown before the result is tested, because save_quotation() supplies the text for a success
    // as well as for a failure.
    Dialogs::information(this, saved.message);
    if (!saved)
        return false;
    // After a change the stored quotation becomes the new base. Otherwise a second save from this
    // window would be compared with the state from before the first one and meet the user's own
    // change as a conflict.
    if (!adding_) {
        // The boxes show what is stored now, others' changes too.
        opened_ = saved.stored;
        show_quotation(opened_);
    }
    if (on_saved)
        on_saved();
    return true;
}

// --- payment accounts ---

AccountDirectoryWindow::AccountDirectoryWindow(const QString &journal, QWidget *parent)
    : DirectoryWindow(
        [journal] {
            // Captures the constructor's parameter journal, because journal_ is initialised only
            // after the base class has been built. The list callback takes its own copy, as it
            // outlives this constructor.
            DirectoryConfig d;
            d.title = kAccountDirectory;
            d.list_name = QStringLiteral("列表框_姓名");
            d.list_group = QStringLiteral("期刊联系人列表");
            d.detail_group = QString();
            d.search_fields = account_search_fields();
            d.initial_search = QStringLiteral("户名");
            d.sort_fields = {QStringLiteral("账户编号")};
            d.initial_sort = QStringLiteral("账户编号");
            d.detail = account_fields(QStringLiteral("备注："));
            d.list = [journal](const DirectorySearch &s) { return list_accounts(SharedDatabase::db(), journal, s); };
            d.load = [](const QString &key) { return load_account(SharedDatabase::db(), key); };
            d.delete_table = [] { return account_delete_table(); };
            return d;
        }(),
        parent)
    , journal_(journal)
    , journal_identity_(read_journal_identity(SharedDatabase::db(), journal))
{
    auto *head = new QGroupBox(this);
    auto *hl = new QGridLayout(head);
    add_caption_label(hl, 0, 0, QStringLiteral("期刊编号："), QStringLiteral("标签_期刊编号"), journal_, head);
    add_caption_label(hl, 0, 2, QStringLiteral("期刊名称："), QStringLiteral("标签_期刊名称"),
                      journal_name_of(SharedDatabase::db(), journal_), head);
    add_panel(head, true);
    // One button serves for adding and changing, since the account editor has its own list and its
    // own buttons for both. It passes on the identity read when this directory was opened. The
    // list is refilled once the editor has closed.
    add_button(QStringLiteral("按钮_添加联系人"), QStringLiteral("添加或修改账户"), [this] {
        open_account_editor(this, journal_, journal_identity_);
        refill();
    });
    add_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"), [this] { export_all(); });
    reset_search();
}

// The statement has no condition on the journal, so the export covers the accounts of all journals
// while the list in the window is limited to journal_.
void AccountDirectoryWindow::export_all()
{
    export_sql(this, QStringLiteral("SELECT [账户编号],[户名],[账号],[开户单位],[开户地],[备注] FROM [期刊收款账户表] "
                                    "ORDER BY [账户编号]"));
}

AccountEditorWindow::AccountEditorWindow(const QString &journal, QWidget *parent)
    : QDialog(parent)
    , journal_(journal)
    , journal_identity_(read_journal_identity(SharedDatabase::db(), journal))
{
    setWindowTitle(kAccountEditor);
    setObjectName(kAccountEditor);
    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    add_caption_label(head, 0, 0, QStringLiteral("期刊编号："), QStringLiteral("标签_期刊编号"), journal_, this);
    add_caption_label(head, 0, 2, QStringLiteral("期刊名称："), QStringLiteral("标签_期刊名称"),
                      journal_name_of(SharedDatabase::db(), journal_), this);
    layout->addLayout(head);
    form_ = new RecordForm(account_fields(QStringLiteral("备  注：")), 2, this);
    form_->edit(QStringLiteral("账户编号"))->setReadOnly(true);
    layout->addWidget(form_);
    auto *buttons = new QHBoxLayout;
    auto *new_b = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    auto *edit_b = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    auto *save_b = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    auto *del_b = make_button(QStringLiteral("按钮_删除"), QStringLiteral("删除"), this, false);
    for (QPushButton *b : {new_b, edit_b, save_b, del_b})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("期刊账户列表"), this));
    model_ = make_model(this);
    grid_ = make_grid(this, model_);
    layout->addWidget(grid_, 1);
    // The widths follow the rows: a name gets its room before an empty
    // column keeps a share of its own.
    keep_columns_in_view(grid_);
    layout->addWidget(named(new QLabel(kAccountHint, this), QStringLiteral("标签16")));
    account_ = account_edit_model();
    binder_ = new EditBinder(kAccountTable, this);
    // Here each edit column is bound, unlike in the contact editor, and every one of them needs an
    // entry in account_fields().
    for (const QString &c : account_edit_columns())
        binder_->bind(c, form_->edit(c));
    binder_->apply_masks();
    EditPanel::Hooks hooks;
    hooks.add = [this] { fill_new(); };
    // This hook returns a bool: can_edit() says whether there is an account to change at all.
    hooks.modify = [this] { return can_edit(); };
    hooks.save = [this] { return write(); };
    edit_ =
        new EditPanel({new_b, edit_b, save_b, nullptr, del_b}, binder_->unlockable(form_->field_boxes()), hooks, this);
    // The panel is given del_b among its buttons but has no hook for deleting, so the click is
    // connected here.
    connect(del_b, &QPushButton::clicked, this, [this] { delete_shown(); });
    // Moving to another row loads that account into the boxes and replaces the base held in
    // account_.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { show_row(cur.row()); });
    resize(760, 460);
    reload();
}

// Empties the base, the binder and the boxes first, so a row that is not a data row leaves a blank
// form. can_edit() and delete_shown() recognise that state by the empty number box.
void AccountEditorWindow::show_row(int row)
{
    account_.clear();
    binder_->clear();
    form_->clear();
    if (!model_->is_data_row(row))
        return;
    const QString number = model_->text(row, 1);
    form_->edit(QStringLiteral("账户编号"))->setText(number);
    // The base of a change; an account that cannot be read is not changed.
    reads_.reset();
    // If the read fails or finds nothing, only the number is shown and account_ stays unloaded.
    // write() then refuses to save, so the blank boxes cannot overwrite the account.
    const Fetched<Row> read = account_.load(SharedDatabase::db(), number);
    if (read.has_value())
        binder_->fill(*read);
    else
        reads_.worked(this, read);
}

void AccountEditorWindow::reload()
{
    load_account_grid(SharedDatabase::db(), journal_, model_);
    if (model_->data_row_count() > 0) {
        // The direct call of show_row() is needed because currentRowChanged stays silent when row
        // 0 is already the current one. The first account would then not be read again after a
        // save.
        grid_->setCurrentIndex(model_->index(0, 1));
        show_row(0);
    } else {
        form_->clear();
    }
}

void AccountEditorWindow::start_new()
{
    edit_->press_add();
}

void AccountEditorWindow::start_edit()
{
    edit_->press_modify();
}

bool AccountEditorWindow::save()
{
    return edit_->press_save();
}

// Works like its counterpart in the contact editor, except that the number is proposed for this
// journal. Without a proposal the number box stays empty, and write() stops there.
void AccountEditorWindow::fill_new()
{
    account_.clear();
    binder_->clear();
    form_->clear();
    const KeyResult k = propose_account_number(SharedDatabase::db(), journal_);
    if (!k.ok) {
        Dialogs::information(this, k.message.isEmpty() ? kNoDatabase : k.message);
        return;
    }
    form_->edit(QStringLiteral("账户编号"))->setText(k.key);
}

// Called by the panel before it goes into Modifying mode. An empty number box means that no
// account is shown.
bool AccountEditorWindow::can_edit()
{
    if (form_->edit(QStringLiteral("账户编号"))->text().isEmpty()) {
        Dialogs::information(this, kAccountNothingToChange);
        return false;
    }
    return true;
}

// Both successful paths end in reload(), which puts the first account of the journal back on show,
// whichever one was just saved.
bool AccountEditorWindow::write()
{
    const QVariantMap values = form_->values();
    const QString number = values.value(QStringLiteral("账户编号")).toString();
    if (number.isEmpty() || values.value(QStringLiteral("户名")).toString().isEmpty()) {
        Dialogs::information(this, QStringLiteral("联系人编号 和 联系人姓名 不能为空！"));
        return false;
    }
    if (!edit_->adding()) {
        // Only what the user changed, merged with what is stored now; the
        // journal must still be the one this window opened on.
        if (!account_.loaded()) {
            // A failed read makes may_save() return false and ends the save without this warning.
            // Otherwise the account had already been deleted when its row was chosen.
            if (reads_.may_save(this))
                Dialogs::warning(this, kAccountGone);
            return false;
        }
        // Deleted elsewhere: the typing becomes a new account of the journal,
        // or the panel goes back to the list as stored.
        if (!save_edits(this, windowTitle(), &account_, binder_,
                        account_journal_check(SharedDatabase::db(), journal_, journal_identity_),
                        [this](bool keep) {
                            if (!keep) {
                                // The edit is ended before reload() replaces the boxes with the
                                // first stored account.
                                edit_->set_mode(EditPanel::Mode::Idle);
                                reload();
                                return;
                            }
                            // Keeps the typed text for a new account. The base and masks of the
                            // deleted row are dropped, the panel is moved to Adding without
                            // running fill_new(), and a fresh number is proposed. The next save
                            // then goes to add_account().
                            account_.clear();
                            binder_->clear_masks();
                            edit_->set_mode(EditPanel::Mode::Adding);
                            const KeyResult k = propose_account_number(SharedDatabase::db(), journal_);
                            form_->edit(QStringLiteral("账户编号"))->setText(k.ok ? k.key : QString());
                        })
                 .ok)
            return false;
        reload();
        return true;
    }
    // Has to stay in scope until add_account() has returned, hence the named variable that is not
    // used again.
    const BoxLabels labels(binder_->labels());
    const RecordSave r = add_account(SharedDatabase::db(), journal_, values, journal_identity_);
    if (!r.ok) {
        Dialogs::warning(this, r.message.isEmpty() ? kSaveFailed : r.message);
        return false;
    }
    reload();
    return true;
}

void AccountEditorWindow::delete_shown()
{
    // The number box identifies the account to delete. It is read-only, so it can only hold what
    // show_row() or fill_new() put there.
    const QString number = form_->edit(QStringLiteral("账户编号"))->text();
    if (number.isEmpty()) {
        Dialogs::information(this, kAccountNothingToDelete);
        return;
    }
    // The account as the window read it: its number with its 户名.
    ask_and_delete(this, SharedDatabase::db(), account_delete_table(),
                   {ShownRow{number, {}, account_.base().text(QStringLiteral("户名"))}}, kAccountDeleteQuestion,
                   kDeleteFailed, kAccountNothingToDelete, QStringLiteral("提示"));
    // Runs after a cancelled or failed deletion too, so the boxes return to the first stored
    // account.
    reload();
}

void open_account_editor(QWidget *parent, const QString &journal, const QVariant &journal_identity)
{
    // Editors are registered by journal and not by account, because one window handles all
    // accounts of its journal. A second request for the same journal raises the open window.
    if (raise_record_editor(door::添加修改期刊账户, journal))
        return;
    AccountEditorWindow w(journal, parent);
    // An invalid value means the caller knows no identity, and the editor keeps the one it read in
    // its constructor. A valid one comes from the window the user started in and takes its place.
    if (journal_identity.isValid())
        w.set_journal_identity(journal_identity);
    register_record_editor(&w, door::添加修改期刊账户, journal);
    w.exec();
}

} // namespace manudesk
