/*
 * Builds the windows for authors and agents: a searchable directory and an editor for both, and a
 * picker that hands an author to another form. A directory window is a DirectoryWindow set up by
 * person_directory; its buttons open editors, which report back through on_changed so the list is
 * read again. Both editors share PersonEditor: lay_out makes the boxes, an EditBinder ties them to
 * columns, and model_ holds the row as read, so a change is merged through save_edits while a new
 * person goes through add_author or add_agent. The layout must exist before the binding, and the
 * binding before start_new or start_edit.
 */
#include "partners/people_windows.h"
#include "desk/form_widgets.h"
#include "engine/author_fill.h"

#include "partners/records.h"

#include "desk/dialogs.h"
#include "desk/edit_binder.h"
#include "desk/export_dialog.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/typed_values.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace manudesk {

using namespace people_titles;

namespace {

// Texts (the window titles are in the header).
const QString kNothingToChangeAuthor = QStringLiteral("当前没有信息可以修改！");
const QString kNothingToChangeAgent = QStringLiteral("当前没有数据可修改！");
const QString kCloseQuestion = QStringLiteral("关闭前请确认是否有需要保存的数据。确定要关闭窗体么？");
const QString kCloseTitle = QStringLiteral("温馨提示：");
const QString kNothingToLoad = QStringLiteral("当前没有数据可载入！请选择要载入的作者");
const QString kCancelLoad = QStringLiteral("确定要取消载入作者信息么？");
// Stands in the number label until a number has been proposed or a record loaded, and again when
// no number could be proposed.
const QString kNoNumber = QStringLiteral("无编号");
// Staff also get this text for an author kept by someone else, because load_person reports a row
// that fails its ownership test as missing.
const QString kAuthorMissing = QStringLiteral("该作者已不存在，无法修改！");
const QString kAgentMissing = QStringLiteral("该合作人已不存在，无法修改！");

// The last entry is empty, so a blank education can be chosen from the list as well.
const QStringList kEducation{
    QStringLiteral("研究生"), QStringLiteral("本科"), QStringLiteral("专科"), QStringLiteral("高中"),
    QStringLiteral("初中"),   QStringLiteral("小学"), QStringLiteral("无"),   QString()};
const QStringList kDegrees{QStringLiteral("博士"), QStringLiteral("硕士"), QStringLiteral("学士"),
                           QStringLiteral("无")};
const QStringList kSexes{QStringLiteral("男"), QStringLiteral("女")};

// The list is built on the first call and shared afterwards. An empty entry is added after the
// split: the 民族 box is read-only in the editor, so a blank cannot be typed there and has to be
// offered as a choice.
const QStringList &ethnic_groups()
{
    static const QStringList items = [] {
        QStringList l =
            QStringLiteral(
                "阿昌族,白族,保安族,布依族,朝鲜族,藏族,达翰尔族,德昂族,侗族,独龙族,俄罗斯族,鄂伦春族,鄂温克族,高山族,"
                "哈尼族,合萨克族,傣族,汉族,赫哲族,回族,基诺族,京族,塔塔尔族,景颇族,柯尔克孜族,拉祜族,黎族,珞巴族,"
                "满族,毛南族,门巴族,蒙古族,苗族,仫佬族,纳西族,普米族,羌族,布朗族,撒拉族,畲族,水族,东乡族,傈僳族,"
                "塔吉克族,怒族,土家族,土族,佤族,维吾尔族,乌孜别克族,锡伯族,瑶族,彝族,仡佬族,裕固族,壮族")
                .split(QLatin1Char(','));
        l << QString();
        return l;
    }();
    return items;
}

// A cancelled dialog, a file that cannot be opened and a file of zero bytes give the same empty
// result. The photo button ignores an empty result, so in these cases the picture shown before
// stays.
QByteArray pick_file_bytes(QWidget *parent)
{
    const QString path = Dialogs::open_file(parent, {});
    if (path.isEmpty())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Dates of the year 1899 or earlier mean "no date".
// The 通联信息 group of a person's editor: a box per column, two to a row.
QGroupBox *contact_group(const QStringList &columns, QWidget *parent)
{
    auto *contact = new QGroupBox(QStringLiteral("通联信息"), parent);
    auto *grid = new QGridLayout(contact);
    // Row i / 2 and column 0 or 2: the fourth column (i = 3) goes to row 1, column 2. The object
    // name 编辑框_ plus the column is what PersonEditor::box later searches for, so it must keep this
    // form.
    for (int i = 0; i < columns.size(); ++i)
        add_labelled_edit(grid, i / 2, (i % 2) * 2, columns.at(i), QStringLiteral("编辑框_") + columns.at(i), contact);
    return contact;
}

// The 新增/修改/保存/添加照片 row of a person's editor; the photo button puts
// the chosen picture into the editor (set_photo). `wire` connects the other three to the
// editor's start_new, start_edit and save.
template <typename Editor>
QHBoxLayout *person_buttons(Editor *editor, bool adding, bool wire = true)
{
    // The buttons are children of the editor and carry fixed object names, since the editors fetch
    // them again with findChild to enable, disable or lock them. The photo button is named 按钮_添加照片
    // even when its caption reads 更换照片.
    auto *buttons = new QHBoxLayout;
    auto *new_b = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), editor);
    auto *edit_b = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), editor);
    auto *save_b = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), editor);
    auto *photo_b = make_button(QStringLiteral("按钮_添加照片"),
                                adding ? QStringLiteral("添加照片") : QStringLiteral("更换照片"), editor);
    for (QPushButton *b : {new_b, edit_b, save_b, photo_b})
        buttons->addWidget(b);
    // Adding starts on a new record; editing starts on the one opened.
    (adding ? edit_b : new_b)->hide();
    // The author editor lets the clicks be wired here. The agent editor passes false and hands the
    // same three buttons to its EditPanel, which reaches the editor through hooks instead.
    if (wire) {
        QObject::connect(new_b, &QPushButton::clicked, editor, [editor] { editor->start_new(); });
        QObject::connect(edit_b, &QPushButton::clicked, editor, [editor] { editor->start_edit(); });
        QObject::connect(save_b, &QPushButton::clicked, editor, [editor] { editor->save(); });
    }
    // A chosen file is the user's change of the photo.
    QObject::connect(photo_b, &QPushButton::clicked, editor, [editor] {
        const QByteArray b = pick_file_bytes(editor);
        if (!b.isEmpty())
            editor->set_photo(b);
    });
    return buttons;
}

// Gives the text for a stored date, empty when it is no valid date. With keep_old false, the year
// 1899 and earlier also give empty: 1899-12-30 shows blank in the directory, 1900-01-01 shows. The
// editor passes true, because its reader turns a blank box into 1980-1-1 and an old date shown as
// blank would read back as that.
QString shown_date(const QVariant &value, bool keep_old)
{
    const QDateTime dt = read_date(value);
    if (!dt.isValid() || (!keep_old && dt.date().year() <= 1899))
        return {};
    return format_date_text(dt, true);
}

// 出生日期 is not among author_text_columns, so it is slipped in right after 性别. If 性别 left that list,
// the birth date would vanish from the detail without an error.
QList<FormField> author_detail_fields()
{
    QList<FormField> f{{QStringLiteral("编号"), QStringLiteral("编辑框_编号"), QStringLiteral("编号")}};
    for (const QString &c : author_text_columns()) {
        f << FormField{c, QStringLiteral("编辑框_") + c, c};
        if (c == QStringLiteral("性别"))
            f << FormField{QStringLiteral("出生日期"), QStringLiteral("编辑框_出生日期"), QStringLiteral("出生日期")};
    }
    return f;
}

// The box for 邮政编码 is named 编辑框_邮编 here, while in the agent editor it is 编辑框_邮政编码. Code that looks
// a box up by name has to know which of the two windows it is in.
QList<FormField> agent_detail_fields()
{
    QList<FormField> f{{QStringLiteral("编号"), QStringLiteral("编辑框_编号"), QStringLiteral("编号")}};
    for (const char *col : {"姓名", "所在单位", "通联地址", "邮政编码", "手机1", "手机2", "座机", "QQ号1", "QQ号2",
                            "邮箱1", "邮箱2", "微信号", "诚信等级", "备注"}) {
        const QString c = QString::fromUtf8(col);
        f << FormField{
            c, c == QStringLiteral("邮政编码") ? QStringLiteral("编辑框_邮编") : QStringLiteral("编辑框_") + c, c};
    }
    return f;
}

// The author and the agent directories: one list of a person's kind, found
// by 姓名 and sorted by 编号 at first, with a photo beside the detail.
DirectoryConfig person_directory(bool agents)
{
    // The agent branch returns early; what follows it is for authors. The list, load and
    // delete_table functions capture no user or connection but ask for them at each call, so a
    // directory works with the user signed in at that moment.
    DirectoryConfig d;
    d.title = agents ? kAgentDirectory : kAuthorDirectory;
    d.list_name = agents ? QStringLiteral("列表框_下级合作人列表") : QStringLiteral("列表框_作者列表");
    d.list_group = agents ? QStringLiteral("下级合作人列表") : QStringLiteral("作者列表");
    d.list_hint = agents ? QStringLiteral("通过右键菜单可以删除数据！") : QStringLiteral("可通过右键菜单删除数据！");
    if (agents)
        d.detail_group = QStringLiteral("常用通迅信息");
    d.search_fields = agents ? agent_search_fields() : author_search_items();
    d.initial_search = QStringLiteral("姓名");
    d.sort_name = agents ? QStringLiteral("组合框_排序方式") : QStringLiteral("组合框_排序");
    d.sort_fields = agents ? agent_sort_fields() : author_sort_fields();
    d.initial_sort = QStringLiteral("编号");
    d.refresh_name = agents ? QStringLiteral("按钮_刷新显示数据") : QStringLiteral("按钮_刷新数据");
    if (agents)
        d.refresh_caption = QStringLiteral("刷新");
    d.detail = agents ? agent_detail_fields() : author_detail_fields();
    d.photo = true;
    d.menu_title = agents ? QStringLiteral("编辑菜单") : QStringLiteral("删除作者");
    if (agents) {
        d.list = [](const DirectorySearch &s) { return list_agents(SharedDatabase::db(), s); };
        d.load = [](const QString &key) { return load_agent(SharedDatabase::db(), key); };
        d.delete_table = [] { return agent_delete_table(); };
        return d;
    }
    // Staff see and delete only their own authors.
    d.list = [](const DirectorySearch &s) { return list_authors(SharedDatabase::db(), app_state(), s); };
    d.load = [](const QString &key) {
        // The date is replaced by its display text before the row reaches the detail form. The
        // has_value test must come first, since there is no row to change when the read failed or
        // the author may not be seen.
        Fetched<QVariantMap> row = load_author(SharedDatabase::db(), key, app_state());
        if (row.has_value())
            row->insert(QStringLiteral("出生日期"), shown_date(row->value(QStringLiteral("出生日期")), false));
        return row;
    };
    d.delete_table = [] { return author_delete_table(app_state()); };
    return d;
}

} // namespace

// --- author directory ---

AuthorDirectoryWindow::AuthorDirectoryWindow(QWidget *parent) : DirectoryWindow(person_directory(false), parent)
{
    // Buttons whose window is opened through WindowOpeners are greyed out when no opener is known
    // for that door. The answer is taken once, here, so openers have to be registered before this
    // window is created.
    add_button(QStringLiteral("按钮_添加作者"), QStringLiteral("添加作者"), [this] { open_editor(true); });
    add_button(QStringLiteral("按钮_修改作者"), QStringLiteral("修改作者"), [this] { open_editor(false); });
    add_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("To EXCEL"), [this] { export_own(); });
    QPushButton *import = add_button(QStringLiteral("按钮_从EXCEL导入作者"), QStringLiteral("From EXCEL"),
                                     [this] { WindowOpeners::open(door::从EXCEL表格导入作者信息, this); });
    import->setEnabled(WindowOpeners::has(door::从EXCEL表格导入作者信息));
    QPushButton *envelope = add_button(QStringLiteral("按钮_打印信封"), QStringLiteral("打印信封"),
                                       [this] { WindowOpeners::open(door::信封参数设置, this); });
    envelope->setEnabled(WindowOpeners::has(door::信封参数设置));
    // Comes last, once the buttons are in place, to start the window from its initial search.
    reset_search();
}

void AuthorDirectoryWindow::open_editor(bool adding)
{
    // The number comes from the detail form, not from the list, so the editor opens on the author
    // whose details are on screen. An empty box means that there is nothing to change.
    const QString number = form()->edit(QStringLiteral("编号"))->text();
    if (!adding && number.isEmpty()) {
        Dialogs::information(this, kNothingToChangeAuthor);
        return;
    }
    // An author already open in an editor is brought to the front instead of opened twice. A new
    // author has no number yet, so adding skips both this test and the registration below, and
    // several such editors can be open together.
    if (!adding && raise_record_editor(door::添加或修改作者信息, number))
        return;
    auto *w = new AuthorEditorWindow(adding, adding ? QString() : number, false, QString(), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The constructor has already tried to load the author and shown its warning. The window was
    // never shown, so closing cannot delete it and it is deleted by hand; the refill lets an
    // author that has gone drop out of the list.
    if (!w->ready()) {
        delete w;
        refill();
        return;
    }
    if (!adding)
        register_record_editor(w, door::添加或修改作者信息, number);
    // The editor is not modal and reports later. Should the directory be gone by then, the
    // QPointer reads null and the refill is skipped instead of reaching a destroyed window.
    QPointer<AuthorDirectoryWindow> self(this);
    w->on_changed = [self] {
        if (self)
            self->refill();
    };
    w->show();
}

void AuthorDirectoryWindow::export_own()
{
    if (!SharedDatabase::ensure_open())
        return;
    QString sql =
        QStringLiteral("SELECT [编号],[姓名],[性别],[出生日期],[籍贯],[民族],[学历],[学位],[专业],[研究方向],[职称],"
                       "[工作单位],[通联地址],[邮政编码],[手机1],[手机2],[座机],[QQ号1],[QQ号2],[邮箱1],[邮箱2],"
                       "[微信号],[其他联系方式],[备注] FROM [作者信息表]");
    Sql q(SharedDatabase::db());
    const bool admin = app_state().is_admin();
    QVariantList params;
    // Staff export the authors they keep, the same limit that list_authors sets. The number is
    // bound as a parameter, and the condition has to be added before ORDER BY for the statement to
    // be valid SQL.
    if (!admin) {
        sql += QStringLiteral(" WHERE [操作员] = ?");
        params << app_state().current_user_number;
    }
    sql += QStringLiteral(" ORDER BY [编号]");
    if (!q.exec(sql, params)) {
        Dialogs::warning(this, q.error_text());
        return;
    }
    export_query_with_dialog(this, q.query());
}

// --- the editors' shared part ---

template <class Dialog>
void PersonEditor<Dialog>::lay_out(const std::function<void(QGroupBox *basic, QGridLayout *grid)> &fill_basic,
                                   const QStringList &contact_columns, bool adding, bool wire)
{
    // The basic group is made a child of the editor before fill_basic runs, so fill_basic may
    // already call box() for the edits it has just added. Row 0 of the grid holds the number, so
    // fill_basic starts at row 1. number_label_ and photo_ are set here, and nothing that uses
    // them may run earlier.
    auto *layout = new QVBoxLayout(this);
    auto *basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto *bg = new QGridLayout(basic);
    bg->addWidget(new QLabel(QStringLiteral("当前编号"), basic), 0, 0);
    number_label_ = named(new QLabel(kNoNumber, basic), QStringLiteral("标签_编号"));
    bg->addWidget(number_label_, 0, 1);
    fill_basic(basic, bg);
    photo_ = new PictureBox(QStringLiteral("图片框_照片"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(basic, 1);
    top->addWidget(photo_);
    layout->addLayout(top);
    layout->addWidget(contact_group(contact_columns, this));
    layout->addLayout(person_buttons(this, adding, wire));
}

template <class Dialog>
QLineEdit *PersonEditor<Dialog>::box(const QString &column) const
{
    // Finds an edit by its object name and gives null when there is none. The callers use the
    // result unchecked, so a column added to a list of columns needs a box named after it in the
    // layout. The word template is required because the base class depends on Dialog.
    return this->template findChild<QLineEdit *>(QStringLiteral("编辑框_") + column);
}

template <class Dialog>
void PersonEditor<Dialog>::set_photo(const QByteArray &bytes)
{
    // The mark belongs to a picture the user chose. start_person empties photo_ directly and so
    // leaves no mark.
    photo_->set_bytes(bytes);
    binder_->mark_edited(QStringLiteral("照片"));
}

template <class Dialog>
void PersonEditor<Dialog>::start_person(const QStringList &cleared, const KeyResult &proposed)
{
    // Forgets the record read before, so that the form stands for a new person. Boxes not listed
    // in cleared keep their text, which is how an editor carries values over to the next person.
    // The number shown is a proposal; the key that counts is the one the add returns, which
    // go_on_with then puts in the label.
    model_.clear();
    for (const QString &c : cleared)
        box(c)->clear();
    photo_->set_bytes({});
    number_label_->setText(proposed.ok ? proposed.key : kNoNumber);
    if (!proposed.ok && !proposed.message.isEmpty())
        Dialogs::information(this, proposed.message);
}

template <class Dialog>
void PersonEditor<Dialog>::keep_as_new(const KeyResult &proposed)
{
    // Unlike start_person, this keeps the texts and the photo, because they are what the user
    // wants to save as a new person. The old row and the masks belong to the deleted record and
    // are dropped. number_ stays as it was until go_on_with takes the new key.
    model_.clear();
    binder_->clear_masks();
    number_label_->setText(proposed.ok ? proposed.key : kNoNumber);
}

template <class Dialog>
bool PersonEditor<Dialog>::load_person(const QString &missing, const std::function<bool(const Row &)> &mine)
{
    const Fetched<Row> read = model_.load(SharedDatabase::db(), number_);
    // Three cases end here: the read failed, the row is gone, or mine rejects it. A failed read
    // shows its own error; the other two show the missing text. An empty mine, as the agent editor
    // passes, accepts whatever was read. The model may already hold a rejected row, so the caller
    // has to clear it.
    if (!read.has_value() || (mine && !mine(*read))) {
        opened_ = false;
        Dialogs::warning(this, read.ok() ? missing : read.error);
        return false;
    }
    number_label_->setText(number_);
    binder_->fill(*read);
    return true;
}

template <class Dialog>
void PersonEditor<Dialog>::go_on_with(const QString &key)
{
    // Called after an add has succeeded. Reading the row again makes the stored values the base
    // for the next change, including those the save filled in itself. If the read works but finds
    // no row, the form is left as typed, without a message.
    number_ = key;
    number_label_->setText(key);
    const Fetched<Row> stored = model_.load(SharedDatabase::db(), number_);
    if (stored.has_value())
        binder_->fill(*stored);
    else if (!stored.ok())
        Dialogs::warning(this, stored.error);
}

// The member templates are defined in this source file, so the two forms in use are instantiated
// here for other files to link against. A third dialog base would need its own line.
template class PersonEditor<QDialog>;
template class PersonEditor<EditorDialog>;

// --- author editor ---

AuthorEditorWindow::AuthorEditorWindow(bool adding, const QString &number, bool registration,
                                       const QString &prefill_name, QWidget *parent)
    : PersonEditor(number, parent)
    , adding_(adding || registration)
    , registration_(registration)
    , prefill_name_(prefill_name)
{
    setObjectName(kAuthorEditor);
    setWindowTitle(adding_ ? QStringLiteral("添加新作者") : QStringLiteral("修改当前作者信息"));
    const auto fill_basic = [this](QGroupBox *basic, QGridLayout *bg) {
        // Counting starts at 2 so that the first pair lands in row 1, under the number: 姓名 (i = 2)
        // at row 1, column 0, 性别 (i = 3) at row 1, column 2. After eleven columns i is 13, so the
        // date picker and the owner go to row 13 / 2 + 1 = 7, below 工作单位 in row 6.
        const QStringList basic_columns =
            QStringLiteral("姓名,性别,出生日期,籍贯,民族,职称,学历,学位,专业,研究方向,工作单位")
                .split(QLatin1Char(','));
        int i = 2;
        for (const QString &c : basic_columns) {
            add_labelled_edit(bg, i / 2, (i % 2) * 2, c, QStringLiteral("编辑框_") + c, basic);
            ++i;
        }
        // Read-only stops typing but not setText, so these two boxes can still be filled from
        // code, such as from a stored row.
        box(QStringLiteral("性别"))->setReadOnly(true);
        box(QStringLiteral("民族"))->setReadOnly(true);
        attach_suggestions(bg, box(QStringLiteral("性别")), QStringLiteral("组合框_性别"), kSexes, basic);
        attach_suggestions(bg, box(QStringLiteral("民族")), QStringLiteral("组合框_民族"), ethnic_groups(), basic);
        attach_suggestions(bg, box(QStringLiteral("学历")), QStringLiteral("组合框_学历"), kEducation, basic);
        attach_suggestions(bg, box(QStringLiteral("学位")), QStringLiteral("组合框_学位"), kDegrees, basic);
        QLineEdit *birth = box(QStringLiteral("出生日期"));
        birth->setValidator(new TypedValidator(TypedKind::Date, birth));
        auto *date = make_date_picker(birth, QStringLiteral("日期框_出生日期"), basic);
        date->setDate(QDate(1980, 1, 1));
        bg->addWidget(date, (i / 2) + 1, 0, 1, 2);
        auto *owner_label = named(new QLabel(QStringLiteral("操作员"), basic), QStringLiteral("标签_操作员"));
        owner_ = named(new QComboBox(basic), QStringLiteral("组合框_操作员"));
        {
            // If this query fails, the combo stays empty and the window opens all the same;
            // start_new then adds the signed-in user's number itself.
            Sql q(SharedDatabase::db());
            if (q.exec(QStringLiteral("SELECT [编号] FROM [员工信息表] ORDER BY [编号]")))
                while (q.next())
                    owner_->addItem(q.value(0).toString());
        }
        bg->addWidget(owner_label, (i / 2) + 1, 2);
        bg->addWidget(owner_, (i / 2) + 1, 3);
        // For staff the owner is hidden but still created, because bind_boxes ties it to 操作员 and
        // start_new sets it for every user.
        const bool admin = app_state().is_admin();
        owner_label->setVisible(admin);
        owner_->setVisible(admin);
    };
    lay_out(fill_basic,
            QStringLiteral("通联地址,邮政编码,手机1,手机2,座机,QQ号1,QQ号2,邮箱1,邮箱2,微信号,其他联系方式,备注")
                .split(QLatin1Char(',')),
            adding_, true);
    bind_boxes();
    // Runs however the dialog ends, also when nothing was saved. on_changed is set by the opener
    // after construction, so it may still be empty. An editor opened for a registration does not
    // report at all.
    connect(this, &QDialog::finished, this, [this] {
        if (!registration_ && on_changed)
            on_changed();
    });

    if (adding_)
        start_new();
    else
        start_edit();
}

AuthorEditorWindow::~AuthorEditorWindow() = default;

void AuthorEditorWindow::bind_boxes()
{
    // The model, with its rule for staff, is made for the user signed in when the editor opens.
    // The boxes, owner_ and photo_ must exist by now, and binder_ must be set before start_edit,
    // which fills the form through it.
    model_ = author_edit_model(app_state());
    binder_ = new EditBinder(kAuthorTable, this);
    for (const QString &c : author_text_columns())
        binder_->bind(c, box(c));
    // A stored date shows as stored, whatever its year; an empty box stores 1980-1-1.
    binder_->bind(
        QStringLiteral("出生日期"), box(QStringLiteral("出生日期")),
        [](const QVariant &stored) { return shown_date(stored, true); },
        [](const QString &text, QString *why) -> QVariant {
            if (text.trimmed().isEmpty())
                return QDate(1980, 1, 1).startOfDay();
            // Unreadable text is refused with a reason in why rather than stored as some other
            // date. The time of day is dropped, so the stored value is the start of the day typed.
            const Typed<QDateTime> d = read_typed_date(text);
            if (!d.ok || !d.value.isValid()) {
                *why = typed_refusal_message(QStringLiteral("出生日期"), TypedKind::Date);
                return {};
            }
            return d.value.date().startOfDay();
        });
    binder_->bind(QStringLiteral("操作员"), owner_);
    binder_->bind(QStringLiteral("照片"), photo_);
    binder_->apply_masks();
}

void AuthorEditorWindow::start_new()
{
    adding_ = true;
    // 性别, 民族 and 微信号 keep their text for the next author.
    QStringList cleared;
    for (const QString &c : author_text_columns()) {
        if (c != QStringLiteral("性别") && c != QStringLiteral("民族") && c != QStringLiteral("微信号"))
            cleared << c;
    }
    cleared << QStringLiteral("出生日期");
    start_person(cleared, propose_author_number(SharedDatabase::db()));
    // Must follow start_person, which clears 姓名 along with the other boxes.
    if (registration_)
        box(QStringLiteral("姓名"))->setText(prefill_name_);
    // A new author is saved as the current user's, admin's too: the combo shows
    // that number, also when it is no staff number.
    const QString me = app_state().current_user_number;
    // On a combo that is not editable, setCurrentText can only select an entry that exists, so an
    // unknown number is added first. Without this the combo would go on showing another number.
    if (!me.isEmpty() && owner_->findText(me) < 0)
        owner_->addItem(me);
    owner_->setCurrentText(me);
    // The enabled state of 保存 doubles as the sign of unsaved work that has_unsaved_edits reads, so
    // these button changes are more than looks.
    findChild<QPushButton *>(QStringLiteral("按钮_新增"))->setEnabled(false);
    findChild<QPushButton *>(QStringLiteral("按钮_保存"))->setEnabled(true);
}

void AuthorEditorWindow::start_edit()
{
    if (!SharedDatabase::ensure_open()) {
        close();
        return;
    }
    adding_ = false;
    // Staff change only their own authors: another's is as good as none.
    const auto mine = [](const Row &read) {
        return app_state().is_admin() || read.text(QStringLiteral("操作员")) == app_state().current_user_number;
    };
    // The load also fails for another keeper's author, whose row the model has read by then.
    // Clearing the model makes save() stop at its loaded() test, so that row cannot be written
    // from here.
    if (!load_person(kAuthorMissing, mine)) {
        // Deleted by another window or client since it was listed.
        model_.clear();
        return;
    }
    findChild<QPushButton *>(QStringLiteral("按钮_修改"))->setEnabled(false);
    findChild<QPushButton *>(QStringLiteral("按钮_保存"))->setEnabled(true);
}

// Values for a new author only, as typed; a change goes through the binder instead. The birth date
// is still text here and add_author gets it in that form.
QVariantMap AuthorEditorWindow::read_form() const
{
    QVariantMap v;
    for (const QString &c : author_text_columns())
        v.insert(c, box(c)->text());
    v.insert(QStringLiteral("出生日期"), box(QStringLiteral("出生日期"))->text());
    return v;
}

bool AuthorEditorWindow::save()
{
    bool saved = false;
    if (adding_) {
        // Checked before the add, because a typed text that is no date would otherwise be stored
        // as NULL. An empty box passes this step and is stored as 1980-1-1.
        if (!typed_boxes_readable(this,
                                  {{box(QStringLiteral("出生日期")), QStringLiteral("出生日期"), TypedKind::Date}}))
            return false;
        const BoxLabels labels(binder_->labels());
        const RecordSave r = add_author(SharedDatabase::db(), app_state(), read_form(), photo_->bytes());
        if (!r.ok) {
            Dialogs::warning(this, r.message);
            return false;
        }
        saved = true;
        adding_ = false;
        // What is stored is the base of the next change (1980-1-1 for an empty date).
        go_on_with(r.key);
    } else {
        // Nothing read to change (gone, or another's author): nothing written.
        if (!model_.loaded()) {
            Dialogs::warning(this, QStringLiteral("修改作者失败！"));
            return false;
        }
        // Only what the user changed, merged with what is stored now; a
        // refusal keeps 保存 open for the next try.
        // Deleted elsewhere: the typing becomes a new author, or the editor
        // closes back to the list.
        saved = save_edits(this, windowTitle(), &model_, binder_, author_owner_check(app_state()), [this](bool keep) {
                    // With keep, adding_ is set so that the next 保存 takes the add branch, under a
                    // newly proposed number. Without it, done() ends the dialog, and the finished
                    // handler has the opener read its list again.
                    if (keep) {
                        adding_ = true;
                        keep_as_new(propose_author_number(SharedDatabase::db()));
                        return;
                    }
                    // Chosen already: no second question on the way out.
                    findChild<QPushButton *>(QStringLiteral("按钮_保存"))->setEnabled(false);
                    done(QDialog::Rejected);
                }).ok;
        if (!saved)
            return false;
    }
    // Reached only after a successful save. 保存 goes off, which marks the form as saved, until 新增
    // or 修改 starts the next round. number_ is filled by go_on_with after an add, so 修改 then has an
    // author to load.
    findChild<QPushButton *>(QStringLiteral("按钮_保存"))->setEnabled(false);
    findChild<QPushButton *>(QStringLiteral("按钮_新增"))->setEnabled(true);
    findChild<QPushButton *>(QStringLiteral("按钮_修改"))->setEnabled(!number_.isEmpty());
    if (!registration_ && on_changed)
        on_changed();
    return saved;
}

bool AuthorEditorWindow::has_unsaved_edits() const
{
    // Looks at the button, not at the texts: the answer is yes from start_new or a successful
    // start_edit until the next save, even if nothing was typed.
    const auto *save = findChild<QPushButton *>(QStringLiteral("按钮_保存"));
    return save && save->isEnabled();
}

bool AuthorEditorWindow::confirm_close()
{
    return Dialogs::ok_cancel(this, kCloseQuestion, kCloseTitle);
}

// --- author picker ---

AuthorPickerWindow::AuthorPickerWindow(const QString &name, QWidget *target, QWidget *parent)
    : QDialog(parent)
    , target_(target)
{
    setWindowTitle(kPicker);
    setObjectName(kPicker);
    auto *layout = new QVBoxLayout(this);
    list_ = named(new QListWidget(this), QStringLiteral("选择列表框1"));
    layout->addWidget(list_, 1);
    auto *grid = new QGridLayout;
    const QList<QPair<QString, QString>> labels{{QStringLiteral("姓名："), QStringLiteral("标签_姓名")},
                                                {QStringLiteral("单位："), QStringLiteral("标签_所在单位")},
                                                {QStringLiteral("通联地址："), QStringLiteral("标签_通联地址")}};
    for (int i = 0; i < labels.size(); ++i) {
        grid->addWidget(new QLabel(labels.at(i).first, this), i, 0);
        grid->addWidget(named(new QLabel(this), labels.at(i).second), i, 1);
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *ok = make_button(QStringLiteral("按钮_确定载入"), QStringLiteral("确定载入"), this);
    auto *cancel_b = make_button(QStringLiteral("按钮_取消载入"), QStringLiteral("取消载入"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel_b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { load_picked(); });
    connect(cancel_b, &QPushButton::clicked, this, [this] { cancel(); });

    // If the read fails, the constructor stops here and ready_ is not set, so the opener can tell
    // that the picker is not usable. An empty result is no failure: the list is then empty and
    // loading reports that there is nothing to load.
    const std::optional<QList<DirectoryEntry>> authors = shown_read(this, authors_named(SharedDatabase::db(), name));
    if (!authors)
        return;
    for (const DirectoryEntry &e : *authors) {
        auto *item = new QListWidgetItem(e.text, list_);
        item->setData(Qt::UserRole, e.key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected before the first row is made current, so that this selection already runs
    // show_picked and fills the labels and picked_.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { show_picked(); });
    if (list_->count() > 0) {
        list_->item(0)->setCheckState(Qt::Checked);
        list_->setCurrentRow(0);
    }
    resize(420, 360);
    ready_ = true;
}

void AuthorPickerWindow::show_picked()
{
    QListWidgetItem *item = list_->currentItem();
    // Without a current row picked_ becomes an empty author, which also blanks the three labels.
    picked_ = item ? read_picked_author(SharedDatabase::db(), item->data(Qt::UserRole).toString()) : PickedAuthor();
    findChild<QLabel *>(QStringLiteral("标签_姓名"))->setText(picked_.name);
    findChild<QLabel *>(QStringLiteral("标签_所在单位"))->setText(picked_.unit);
    findChild<QLabel *>(QStringLiteral("标签_通联地址"))->setText(picked_.address);
}

void AuthorPickerWindow::load_picked()
{
    // Read again: the author may have gone since it was shown.
    if (!picked_.number.isEmpty())
        picked_ = read_picked_author(SharedDatabase::db(), picked_.number);
    // An empty name covers both nothing picked and an author the second read no longer found. The
    // picker then closes as rejected and the target form is left untouched.
    if (picked_.name.isEmpty()) {
        Dialogs::information(this, kNothingToLoad);
        reject();
        return;
    }
    if (target_) {
        const QVariantMap author = picked_author_columns(picked_);
        // The signature must be written exactly so, without spaces or a parameter name, to match
        // what Qt's meta-object stores. A form that declares fill_author as a slot or invokable
        // method decides itself how to fill its boxes.
        if (target_->metaObject()->indexOfMethod("fill_author(QVariantMap)") >= 0) {
            QMetaObject::invokeMethod(target_, "fill_author", Q_ARG(QVariantMap, author));
        } else {
            // A form without the hand-over method: its boxes by name.
            auto set = [this](const QString &name, const QString &text) {
                if (auto *e = target_->findChild<QLineEdit *>(name))
                    e->setText(text);
            };
            // The present mailing address goes into author_fill, which reports in sets_mailing
            // whether the address and phone may be set. When it is false both boxes keep their
            // text. A box the target does not have is passed over by set.
            auto *mail = target_->findChild<QLineEdit *>(QStringLiteral("编辑框_寄刊地址"));
            const AuthorFill f = author_fill(author, mail ? mail->text() : QString());
            set(QStringLiteral("编辑框_作者单位"), f.organisation);
            set(QStringLiteral("编辑框_邮编"), f.postcode);
            set(QStringLiteral("编辑框_作者通联"), f.contact);
            if (f.sets_mailing) {
                set(QStringLiteral("编辑框_寄刊地址"), f.mailing_address);
                set(QStringLiteral("编辑框_联系电话"), f.phone);
            }
        }
    }
    accept();
}

void AuthorPickerWindow::cancel()
{
    if (Dialogs::ok_cancel(this, kCancelLoad))
        reject();
}

// --- agents ---

AgentDirectoryWindow::AgentDirectoryWindow(QWidget *parent) : DirectoryWindow(person_directory(true), parent)
{
    auto *other_box = new QGroupBox(QStringLiteral("其他个人信息"), this);
    auto *ol = new QVBoxLayout(other_box);
    other_ = named(new QPlainTextEdit(other_box), QStringLiteral("超级编辑框_其他个人信息"));
    other_->setReadOnly(true);
    other_->setMaximumHeight(90);
    ol->addWidget(other_);
    add_panel(other_box);
    // 其他个人信息 is not among the detail fields, so it gets its own panel, filled through this hook
    // when a row is shown. The hook is set before reset_search below, so that it is in place for
    // the first row too.
    config_.shown = [this](const QString &, const QVariantMap &row) {
        other_->setPlainText(row.value(QStringLiteral("其他个人信息")).toString());
    };
    add_button(QStringLiteral("按钮_添加下级合作人"), QStringLiteral("添加下级合作人"), [this] { open_editor(true); });
    add_button(QStringLiteral("按钮_修改下级合作人"), QStringLiteral("修改下级合作人"), [this] { open_editor(false); });
    add_button(QStringLiteral("按钮_导出到EXCEL"), QStringLiteral("导出到EXCEL"), [this] {
        if (!SharedDatabase::ensure_open())
            return;
        Sql q(SharedDatabase::db());
        if (!q.exec(
                QStringLiteral("SELECT [编号],[姓名],[所在单位],[通联地址],[邮政编码],[手机1],[手机2],[座机],[QQ号1],"
                               "[QQ号2],[邮箱1],[邮箱2],[诚信等级],[备注] FROM [下级代理信息表] ORDER BY [编号]"))) {
            Dialogs::warning(this, q.error_text());
            return;
        }
        export_query_with_dialog(this, q.query());
    });
    reset_search();
}

void AgentDirectoryWindow::open_editor(bool adding)
{
    // The agent's number is the key of the current list entry, whereas the author directory takes
    // it from the detail form.
    if (!adding && current_key().isEmpty()) {
        Dialogs::information(this, kNothingToChangeAgent);
        return;
    }
    open_agent_editor(this, adding, adding ? QString() : current_key(), [this] { reset_search(); });
    reset_search();
}

void open_agent_editor(QWidget *parent, bool adding, const QString &number, std::function<void()> changed)
{
    if (!adding && raise_record_editor(door::添加修改下级合作人, number))
        return;
    // The editor lives on the stack and exec() blocks until it is closed, so the registered
    // pointer is used only while the window exists. changed is attached after construction, which
    // means that a failed load ends here without calling it.
    AgentEditorWindow w(adding, number, parent);
    w.on_changed = std::move(changed);
    if (!w.ready())
        return;
    if (!adding)
        register_record_editor(&w, door::添加修改下级合作人, number);
    w.exec();
}

AgentEditorWindow::AgentEditorWindow(bool adding, const QString &number, QWidget *parent) : PersonEditor(number, parent)
{
    setObjectName(kAgentEditor);
    setWindowTitle(adding ? QStringLiteral("添加下级合作人") : QStringLiteral("修改当前合作人信息"));
    QComboBox *trust = nullptr;
    // trust is captured by reference and set while lay_out runs fill_basic. It is null before that
    // call, so the list of lockable widgets can only be put together afterwards.
    const auto fill_basic = [this, &trust](QGroupBox *basic, QGridLayout *bg) {
        add_labelled_edit(bg, 1, 0, QStringLiteral("姓名"), QStringLiteral("编辑框_姓名"), basic);
        add_labelled_edit(bg, 1, 2, QStringLiteral("诚信等级"), QStringLiteral("编辑框_诚信等级"), basic);
        trust = attach_suggestions(bg, box(QStringLiteral("诚信等级")), QStringLiteral("组合框_诚信等级"),
                                   agent_trust_values(), basic);
        add_labelled_edit(bg, 2, 0, QStringLiteral("所在单位"), QStringLiteral("编辑框_所在单位"), basic);
    };
    lay_out(fill_basic,
            QStringLiteral("通联地址,邮政编码,手机1,手机2,座机,QQ号1,QQ号2,邮箱1,邮箱2,微信号,备注")
                .split(QLatin1Char(',')),
            adding, false);
    connect(this, &QDialog::finished, this, [this] {
        if (on_changed)
            on_changed();
    });
    // 微信号 is in neither set and stays editable.
    QList<QWidget *> lockable;
    for (const char *col : {"姓名", "诚信等级", "所在单位", "通联地址", "邮政编码", "手机1", "手机2", "座机", "QQ号1",
                            "QQ号2", "邮箱1", "邮箱2", "备注"})
        lockable << box(QString::fromUtf8(col));
    lockable << trust << findChild<QPushButton *>(QStringLiteral("按钮_添加照片"));
    // The panel drives this editor through three hooks: add fills an empty form, modify loads the
    // stored agent, save writes. load and write return false to tell the panel that the step did
    // not succeed.
    EditPanel::Hooks hooks;
    hooks.add = [this] { fill_new(); };
    hooks.modify = [this] { return load(); };
    hooks.save = [this] { return write(); };
    edit_ = new EditPanel({findChild<QPushButton *>(QStringLiteral("按钮_新增")),
                           findChild<QPushButton *>(QStringLiteral("按钮_修改")),
                           findChild<QPushButton *>(QStringLiteral("按钮_保存"))},
                          lockable, hooks, this);
    resize(725, height());

    // Has to come before start_new or start_edit below: the hooks they lead to clear or load
    // model_ and fill the boxes through binder_.
    model_ = agent_edit_model();
    binder_ = new EditBinder(kAgentTable, this);
    for (const QString &c : agent_edit_columns())
        binder_->bind(c, box(c));
    binder_->bind(QStringLiteral("照片"), photo_);
    binder_->apply_masks();

    if (adding)
        start_new();
    else
        start_edit();
}

AgentEditorWindow::~AgentEditorWindow() = default;

// The public calls go through the panel rather than straight to fill_new, load and write, so that
// a call from code takes the same path as the buttons and the panel's mode stays in step.
void AgentEditorWindow::start_new()
{
    edit_->press_add();
}

void AgentEditorWindow::start_edit()
{
    edit_->press_modify();
}

bool AgentEditorWindow::save()
{
    return edit_->press_save();
}

void AgentEditorWindow::fill_new()
{
    // 诚信等级 and 微信号 keep their text for the next agent.
    QStringList cleared;
    for (const char *col : {"姓名", "所在单位", "通联地址", "邮政编码", "手机1", "手机2", "座机", "QQ号1", "QQ号2",
                            "邮箱1", "邮箱2", "备注"})
        cleared << QString::fromUtf8(col);
    start_person(cleared, propose_agent_number(SharedDatabase::db()));
}

bool AgentEditorWindow::load()
{
    // No ownership test is passed: unlike authors, agents are not tied to a staff member here.
    return load_person(kAgentMissing);
}

bool AgentEditorWindow::write()
{
    // The panel's mode, not a flag of the window, decides between changing and adding. An add that
    // succeeds leaves its key in number_, so a later 修改 loads that agent.
    if (!edit_->adding()) {
        // Only what the user changed, merged with what is stored now; a
        // refusal leaves the editor unlocked for the next try.
        if (!model_.loaded()) {
            Dialogs::warning(this, QStringLiteral("数据保存失败！"));
            return false;
        }
        // Deleted elsewhere: the typing becomes a new agent, or the editor
        // closes back to the list.
        if (!save_edits(this, windowTitle(), &model_, binder_, EditDerive(), [this](bool keep) {
                 // Switching the panel to Adding makes the next save take the branch for new
                 // agents; keep_as_new leaves the typed texts in place. Otherwise the panel is set
                 // to Idle before the window closes, so that it is no longer in the middle of a
                 // change.
                 if (keep) {
                     edit_->set_mode(EditPanel::Mode::Adding);
                     keep_as_new(propose_agent_number(SharedDatabase::db()));
                     return;
                 }
                 edit_->set_mode(EditPanel::Mode::Idle);
                 close();
             }).ok)
            return false;
    } else {
        QVariantMap values;
        for (const QString &c : agent_edit_columns())
            values.insert(c, box(c)->text());
        const BoxLabels labels(binder_->labels());
        const RecordSave r = add_agent(SharedDatabase::db(), values, photo_->bytes());
        if (!r.ok) {
            // Still unlocked: the user may correct and save again.
            Dialogs::warning(this, r.message);
            return false;
        }
        // 修改 goes on with the agent just saved, from what is stored now.
        go_on_with(r.key);
    }
    // Called after a change as well as after an add, while the editor is still open, so the
    // opener's list is up to date before the window closes. The finished handler calls it once
    // more at the end.
    if (on_changed)
        on_changed();
    return true;
}

} // namespace manudesk
