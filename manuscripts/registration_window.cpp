#include "manuscripts/registration_window.h"
#include "desk/form_widgets.h"

#include "desk/dialogs.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/typed_values.h"
#include "manuscripts/article_editor.h"
#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_store.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace manudesk {

namespace {

namespace T = registration_texts;

// What an upload's failure message says failed.
const QString kUploadWhat = QStringLiteral("上传");

const QStringList kUnits = {QStringLiteral("版"), QStringLiteral("千字符"), QStringLiteral("篇")};

// Boxes the lock leaves alone: the two pick lists and the category display.
bool lock_exempt(const QString &name)
{
    return name == QStringLiteral("组合框_代写计价类别") || name == QStringLiteral("组合框_推荐人")
        || name == QStringLiteral("编辑框_代写计价类别");
}

} // namespace

ArticleRegistrationWindow::ArticleRegistrationWindow(ListWindow *list, QWidget *parent)
    : QWidget(parent)
    , list_(list)
    , model_(registration_model())
{
    setWindowTitle(T::kTitle);
    setObjectName(QStringLiteral("新稿登记"));
    build_ui();
    bind_fields();

    // Fee categories once per opening.
    if (guard()) {
        if (const auto items = shown_read(this, client_fee_category_items(SharedDatabase::db())))
            combo(QStringLiteral("组合框_代写计价类别"))->addItems(*items);
        combo(QStringLiteral("组合框_代写计价类别"))->setCurrentIndex(-1);
    }
    set_locked(false);
    propose_number();
    if (list_) {
        const QRect g = list_->geometry();
        move(g.x() + g.width() / 2 - width() / 2, g.y() + g.height() / 2 - height() / 2);
    }
}

ArticleRegistrationWindow::~ArticleRegistrationWindow()
{
    // An upload never saved with a manuscript is not kept.
    discard_staged_document(uploaded_file_);
}

void ArticleRegistrationWindow::build_ui()
{
    auto *decimal = new TypedValidator(TypedKind::Amount, this);

    auto line = [this](const QString &name, bool number = false, bool read_only = false) {
        QLineEdit *e = make_edit(name, this);
        e->setReadOnly(read_only);
        fields_.insert(name, e);
        Q_UNUSED(number);
        return e;
    };
    auto box = [this](const QString &name, const QStringList &items, bool editable) {
        auto *c = new RefillCombo(name, this);
        c->setEditable(editable);
        c->addItems(items);
        fields_.insert(name, c);
        return c;
    };

    QLineEdit *number = line(QStringLiteral("编辑框_文章编号"), false, true);
    QLineEdit *author = line(QStringLiteral("编辑框_作者"));
    QLineEdit *referrer = line(QStringLiteral("编辑框_推荐人"));
    RefillCombo *referrer_list = box(QStringLiteral("组合框_推荐人"), {}, false);
    QLineEdit *title = line(QStringLiteral("编辑框_文章标题"));
    RefillCombo *cooperation = box(QStringLiteral("组合框_合作类型"),
                                   {QStringLiteral("代写代发"), QStringLiteral("代写"), QStringLiteral("代发")}, false);
    QLineEdit *chars = line(QStringLiteral("编辑框_总字符数"), true);
    RefillCombo *province = box(QStringLiteral("组合框_所属省份"), {QStringLiteral("北京")}, true);
    RefillCombo *city = box(QStringLiteral("组合框_所属市县"), {}, true);
    QLineEdit *organisation = line(QStringLiteral("编辑框_作者单位"));
    QLineEdit *postcode = line(QStringLiteral("编辑框_邮编"));
    QLineEdit *contact = line(QStringLiteral("编辑框_作者通联"));
    QLineEdit *mailing = line(QStringLiteral("编辑框_寄刊地址"));
    QLineEdit *recipient = line(QStringLiteral("编辑框_收刊人"));
    QLineEdit *phone = line(QStringLiteral("编辑框_联系电话"));
    QLineEdit *journal = line(QStringLiteral("编辑框_发表刊物"));
    RefillCombo *journal_list = box(QStringLiteral("组合框_发表刊物"), {}, false);
    RefillCombo *page_unit = box(QStringLiteral("组合框_版费计价单位"), kUnits, true);
    QLineEdit *page_qty = line(QStringLiteral("编辑框_版费计价数量"), true);
    QLineEdit *page_price = line(QStringLiteral("编辑框_版费单价"), true);
    QLineEdit *page_total = line(QStringLiteral("编辑框_版费合计"), true);
    RefillCombo *category = box(QStringLiteral("组合框_代写计价类别"), {}, false);
    QLineEdit *category_text = line(QStringLiteral("编辑框_代写计价类别"), false, true);
    RefillCombo *writing_unit = box(QStringLiteral("组合框_代写计价单位"), kUnits, true);
    QLineEdit *writing_qty = line(QStringLiteral("编辑框_代写计价数量"), true);
    QLineEdit *writing_price = line(QStringLiteral("编辑框_代写单价"), true);
    QLineEdit *writing_total = line(QStringLiteral("编辑框_代写费合计"), true);
    QLineEdit *other = line(QStringLiteral("编辑框_其他应收费"), true);
    QLineEdit *discount = line(QStringLiteral("编辑框_优惠金额"), true);
    QLineEdit *receivable = line(QStringLiteral("编辑框_应收款合计"), true);
    QLineEdit *money_note = line(QStringLiteral("编辑框_经费说明"));
    QLineEdit *note = line(QStringLiteral("编辑框_文章备注"));
    QLineEdit *doc_name = line(QStringLiteral("编辑框_文档名称"));
    QLineEdit *local_file = line(QStringLiteral("编辑框_拟传文稿"), false, true);
    for (QLineEdit *e : {chars, page_qty, page_price, page_total, writing_qty, writing_price, writing_total, other,
                         discount, receivable})
        e->setValidator(decimal);
    for (QComboBox *c : {page_unit, writing_unit})
        c->setCurrentIndex(0);
    cooperation->setCurrentIndex(0);
    narrow_drop_down(referrer_list);
    narrow_drop_down(journal_list);

    add_ = make_button(QStringLiteral("按钮_新增"), QStringLiteral("新增"), this);
    copy_ = make_button(QStringLiteral("按钮_复制新增"), QStringLiteral("复制新增"), this);
    modify_button_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    load_ = make_button(QStringLiteral("按钮_载入作者"), QStringLiteral("载入"), this);
    choose_ = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), this);
    upload_ = make_button(QStringLiteral("按钮_上传文稿"), QStringLiteral("上传"), this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("进度条"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_timer_ = new QTimer(this);
    progress_timer_->setObjectName(QStringLiteral("上传速度时钟"));
    progress_timer_->setInterval(500);
    connect(progress_timer_, &QTimer::timeout, this, &ArticleRegistrationWindow::update_progress);

    // Layout: basic data, contact group, page fee, ghost-writing fee, totals, document.
    auto *basic = new QGroupBox(this);
    auto *bg = new QGridLayout(basic);
    auto pair = [](QWidget *a, QWidget *b) {
        auto *w = new QWidget;
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(a, 1);
        l->addWidget(b);
        return w;
    };
    bg->addWidget(new QLabel(QStringLiteral("文章编号")), 0, 0);
    bg->addWidget(number, 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("作者名 *")), 0, 2);
    bg->addWidget(pair(author, load_), 0, 3);
    bg->addWidget(new QLabel(QStringLiteral("推荐人")), 0, 4);
    bg->addWidget(pair(referrer, referrer_list), 0, 5);
    bg->addWidget(new QLabel(QStringLiteral("文章标题*")), 1, 0);
    bg->addWidget(title, 1, 1, 1, 3);
    bg->addWidget(new QLabel(QStringLiteral("合作类型")), 1, 4);
    bg->addWidget(cooperation, 1, 5);
    bg->addWidget(new QLabel(QStringLiteral("所属省份")), 2, 0);
    bg->addWidget(province, 2, 1);
    bg->addWidget(new QLabel(QStringLiteral("所属市县")), 2, 2);
    bg->addWidget(city, 2, 3);
    bg->addWidget(new QLabel(QStringLiteral("总字符数")), 2, 4);
    bg->addWidget(chars, 2, 5);
    bg->addWidget(new QLabel(QStringLiteral("作者单位")), 3, 0);
    bg->addWidget(organisation, 3, 1, 1, 3);
    bg->addWidget(new QLabel(QStringLiteral("邮 编")), 3, 4);
    bg->addWidget(postcode, 3, 5);

    auto *contact_box = new QGroupBox(QStringLiteral("通联信息"), this);
    auto *cg = new QGridLayout(contact_box);
    cg->addWidget(new QLabel(QStringLiteral("作者通联")), 0, 0);
    cg->addWidget(contact, 0, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("寄刊地址")), 1, 0);
    cg->addWidget(mailing, 1, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("收刊人")), 2, 0);
    cg->addWidget(recipient, 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("收刊电话")), 2, 2);
    cg->addWidget(phone, 2, 3);

    auto *page_box = new QGroupBox(QStringLiteral("版面费"), this);
    auto *pg = new QGridLayout(page_box);
    pg->addWidget(new QLabel(QStringLiteral("拟发刊物")), 0, 0);
    pg->addWidget(pair(journal, journal_list), 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("计价单位")), 1, 0);
    pg->addWidget(page_unit, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("计价数量")), 1, 2);
    pg->addWidget(page_qty, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("版费单价")), 2, 0);
    pg->addWidget(page_price, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("版费合计")), 2, 2);
    pg->addWidget(page_total, 2, 3);

    auto *writing_box = new QGroupBox(QStringLiteral("代写费"), this);
    auto *wg = new QGridLayout(writing_box);
    wg->addWidget(new QLabel(QStringLiteral("代写计费类别")), 0, 0);
    wg->addWidget(pair(category_text, category), 0, 1, 1, 3);
    narrow_drop_down(category);
    wg->addWidget(new QLabel(QStringLiteral("计价单位")), 1, 0);
    wg->addWidget(writing_unit, 1, 1);
    wg->addWidget(new QLabel(QStringLiteral("计价数量")), 1, 2);
    wg->addWidget(writing_qty, 1, 3);
    wg->addWidget(new QLabel(QStringLiteral("代写单价")), 2, 0);
    wg->addWidget(writing_price, 2, 1);
    wg->addWidget(new QLabel(QStringLiteral("代写费合计")), 2, 2);
    wg->addWidget(writing_total, 2, 3);

    auto *totals = new QGroupBox(this);
    auto *tg = new QGridLayout(totals);
    tg->addWidget(new QLabel(QStringLiteral("其他应收费")), 0, 0);
    tg->addWidget(other, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("优惠金额")), 0, 2);
    tg->addWidget(discount, 0, 3);
    tg->addWidget(new QLabel(QStringLiteral("应收款合计（元）")), 0, 4);
    tg->addWidget(receivable, 0, 5);
    tg->addWidget(new QLabel(QStringLiteral("经费说明")), 1, 0);
    tg->addWidget(money_note, 1, 1, 1, 5);
    tg->addWidget(new QLabel(QStringLiteral("文章备注")), 2, 0);
    tg->addWidget(note, 2, 1, 1, 5);

    auto *doc_box = new QGroupBox(QStringLiteral("将文稿上传到服务器"), this);
    auto *dg = new QGridLayout(doc_box);
    dg->addWidget(new QLabel(QStringLiteral("文档名称")), 0, 0);
    dg->addWidget(doc_name, 0, 1, 1, 3);
    dg->addWidget(new QLabel(QStringLiteral("所上传文档在FTP服务器中将按以上文档名称命名")), 1, 1, 1, 3);
    dg->addWidget(new QLabel(QStringLiteral("拟上传文稿")), 2, 0);
    dg->addWidget(local_file, 2, 1);
    dg->addWidget(choose_, 2, 2);
    dg->addWidget(upload_, 2, 3);
    dg->addWidget(progress_, 3, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {add_, copy_, modify_button_, save_})
        buttons->addWidget(b);

    auto *fees = new QHBoxLayout;
    fees->addWidget(page_box);
    fees->addWidget(writing_box);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(contact_box);
    layout->addLayout(fees);
    layout->addWidget(totals);
    layout->addWidget(doc_box);
    layout->addLayout(buttons);

    // What the lock disables: the field boxes but the pick lists and the category display.
    for (const RegistrationField &f : registration_fields()) {
        if (!lock_exempt(f.control))
            lockable_ << fields_.value(f.control);
    }
    lockable_ << journal_list << local_file;

    // Buttons.
    connect(add_, &QPushButton::clicked, this, &ArticleRegistrationWindow::add_new);
    connect(copy_, &QPushButton::clicked, this, &ArticleRegistrationWindow::copy_new);
    connect(modify_button_, &QPushButton::clicked, this, &ArticleRegistrationWindow::modify);
    connect(save_, &QPushButton::clicked, this, &ArticleRegistrationWindow::save);
    connect(load_, &QPushButton::clicked, this, &ArticleRegistrationWindow::load_author);
    connect(choose_, &QPushButton::clicked, this, &ArticleRegistrationWindow::choose_file);
    connect(upload_, &QPushButton::clicked, this, &ArticleRegistrationWindow::upload);

    // Document name follows the author, the title and the journal.
    for (QLineEdit *e : {author, title, journal})
        connect(e, &QLineEdit::textChanged, this, [this] { rebuild_document_name(); });

    // Fee formulas: every trigger box of this form.
    QStringList triggers;
    for (const FeeFormula &f : fee_formulas()) {
        if (f.forms & kRegistrationForm)
            triggers += f.triggers;
    }
    triggers.removeDuplicates();
    for (const QString &name : triggers) {
        if (QLineEdit *e = edit(name))
            connect(e, &QLineEdit::textChanged, this, [this, name] { money_changed(name); });
    }

    // Pick lists.
    // Lists of stored values follow the mask of their column.
    referrer_list->set_source([this]() -> std::optional<QStringList> {
        if (is_column_masked(QStringLiteral("推荐人")))
            return QStringList();
        if (!guard())
            return std::nullopt;
        return shown_read(this, referrer_items(SharedDatabase::db()));
    });
    connect(referrer_list, &QComboBox::activated, this, [this, referrer_list](int index) {
        set_text(QStringLiteral("编辑框_推荐人"), referrer_list->itemText(index));
        referrer_data();
    });
    journal_list->set_source([this]() -> std::optional<QStringList> {
        if (is_column_masked(QStringLiteral("期刊名称")))
            return QStringList();
        if (!guard())
            return std::nullopt;
        const std::optional<QList<JournalItem>> journals = shown_read(this, journal_items(SharedDatabase::db()));
        if (!journals)
            return std::nullopt;
        QStringList names;
        for (const JournalItem &j : *journals)
            names << j.name;
        return names;
    });
    connect(journal_list, &QComboBox::activated, this, [this, journal_list](int index) {
        const QString name = journal_list->itemText(index);
        set_text(QStringLiteral("编辑框_发表刊物"), name);
        journal_chosen(name);
    });
    connect(category, &QComboBox::activated, this,
            [this, category](int index) { category_chosen(category->itemText(index)); });
    province->set_source([] { return diqu_provinces(); });
    city->set_source([this] { return diqu_cities(combo(QStringLiteral("组合框_所属省份"))->currentText()); });

    // Focus helpers.
    for (QWidget *w :
         {static_cast<QWidget *>(journal), static_cast<QWidget *>(referrer), static_cast<QWidget *>(organisation),
          static_cast<QWidget *>(recipient), static_cast<QWidget *>(mailing)})
        w->installEventFilter(this);

    const bool picker = WindowOpeners::has(door::选择作者对话窗);
    load_->setProperty("available", picker);
    resize(900, 680);
}

void ArticleRegistrationWindow::bind_fields()
{
    binder_ = new EditBinder(QStringLiteral("文章信息表"), this);
    for (const RegistrationField &f : registration_fields()) {
        if (f.column == QStringLiteral("文章编号"))
            continue;
        if (QComboBox *c = combo(f.control)) {
            binder_->bind(f.column, c);
        } else if (f.column == QStringLiteral("代写计费类别")) {
            // The box shows 编号*写费类名; the manuscript keeps the 编号.
            binder_->bind(
                f.column, edit(f.control),
                [](const QVariant &v) {
                    return SharedDatabase::is_open() ? editor_category_text(SharedDatabase::db(), v.toString())
                                                     : QString();
                },
                [](const QString &text, QString *) { return QVariant(fee_category_code(text)); });
        } else {
            binder_->bind(f.column, edit(f.control));
        }
    }
    // Every box of a new registration is the user's input, hidden column or
    // not; only a looked-up price he may not see is held (set_price). Typing
    // into such a box makes it his again.
    for (const RegistrationField &f : registration_fields()) {
        if (QLineEdit *e = edit(f.control); e && f.number)
            connect(e, &QLineEdit::textEdited, this, [this, column = f.column] { drop_hold(column); });
    }
    // A box over a stored value he may not see is write-only: what he types
    // there replaces the value and is his to see.
    for (const RegistrationField &f : registration_fields()) {
        const auto own = [this, column = f.column] { own_value(column); };
        if (QLineEdit *e = edit(f.control))
            connect(e, &QLineEdit::textEdited, this, own);
        if (QComboBox *c = combo(f.control)) {
            connect(c, &QComboBox::activated, this, own);
            if (c->lineEdit())
                connect(c->lineEdit(), &QLineEdit::textEdited, this, own);
        }
    }
    connect(combo(QStringLiteral("组合框_代写计价类别")), &QComboBox::activated, this,
            [this] { own_value(QStringLiteral("代写计费类别")); });
}

void ArticleRegistrationWindow::hide_stored(const QString &column)
{
    foreign_.insert(column);
    const QString mask = mask_of(column);
    const QString control = control_of(column);
    binder_->show_value(column, QVariant());
    if (QLineEdit *e = edit(control))
        e->setPlaceholderText(mask);
    else if (QComboBox *c = combo(control); c && c->lineEdit())
        c->lineEdit()->setPlaceholderText(mask);
    else if (c)
        c->setPlaceholderText(mask);
}

void ArticleRegistrationWindow::own_value(const QString &column)
{
    if (!foreign_.remove(column))
        return;
    const QString control = control_of(column);
    if (QLineEdit *e = edit(control); e && !held_.contains(column))
        e->setPlaceholderText(QString());
    else if (QComboBox *c = combo(control); c && c->lineEdit())
        c->lineEdit()->setPlaceholderText(QString());
    else if (c)
        c->setPlaceholderText(QString());
}

QString ArticleRegistrationWindow::control_of(const QString &column) const
{
    for (const RegistrationField &f : registration_fields())
        if (f.column == column)
            return f.control;
    return {};
}

QHash<QString, QString> ArticleRegistrationWindow::box_texts() const
{
    QHash<QString, QString> out;
    for (const RegistrationField &f : registration_fields())
        out.insert(f.column, text_of(f.control));
    return out;
}

void ArticleRegistrationWindow::hide_foreign_values(const QHash<QString, QString> &before)
{
    // After a refill from the stored row: a masked column whose stored value
    // is not what this form held (another window changed it) is not his to
    // see. Its box goes empty over it; what he typed stays. The document
    // name goes with a part.
    for (const RegistrationField &f : registration_fields()) {
        if (f.column == QStringLiteral("文章编号") || f.column == QStringLiteral("文档名称") || held_.contains(f.column)
            || !is_column_masked(f.column))
            continue;
        const QString now = text_of(f.control), was = before.value(f.column);
        // A number box reads as its number (an empty one stored as 0).
        const bool same = f.number ? money_is_zero(money_from_text(now) - money_from_text(was)) : now == was;
        if (foreign_.contains(f.column) || !same)
            hide_stored(f.column);
    }
    for (const QString &part : {QStringLiteral("发表刊物"), QStringLiteral("作者姓名"), QStringLiteral("文章标题")}) {
        if (foreign_.contains(part)) {
            hide_stored(QStringLiteral("文档名称"));
            break;
        }
    }
}

void ArticleRegistrationWindow::show_document_name(const QVariant &name)
{
    for (const QString &part : {QStringLiteral("发表刊物"), QStringLiteral("作者姓名"), QStringLiteral("文章标题")}) {
        if (foreign_.contains(part)) {
            hide_stored(QStringLiteral("文档名称"));
            return;
        }
    }
    own_value(QStringLiteral("文档名称"));
    binder_->show_value(QStringLiteral("文档名称"), name);
}

QString ArticleRegistrationWindow::part_value(const QString &column) const
{
    // What the user may not see of the stored row counts with its stored value.
    if (foreign_.contains(column))
        return model_.base().text(column);
    return text_of(control_of(column));
}

void ArticleRegistrationWindow::set_price(const QString &column, double value)
{
    if (is_column_masked(column)) {
        hold(column, value);
    } else {
        drop_hold(column);
        set_text(QStringLiteral("编辑框_") + column, money_text(value));
    }
}

void ArticleRegistrationWindow::hold(const QString &column, double value)
{
    held_.insert(column, value);
    QLineEdit *e = edit(QStringLiteral("编辑框_") + column);
    if (!e)
        return;
    e->setPlaceholderText(mask_of(column));
    // Emptied as a fill, not as the user's change; the formulas follow.
    if (!e->text().isEmpty())
        binder_->show_value(column, QVariant());
    money_changed(e->objectName());
}

void ArticleRegistrationWindow::drop_hold(const QString &column)
{
    if (!held_.remove(column))
        return;
    if (QLineEdit *e = edit(QStringLiteral("编辑框_") + column))
        e->setPlaceholderText(QString());
}

void ArticleRegistrationWindow::show_holds()
{
    // A refill from the stored row would show what is held.
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        binder_->show_value(it.key(), QVariant());
    for (const QString &column : std::as_const(foreign_))
        binder_->show_value(column, QVariant());
}

QLineEdit *ArticleRegistrationWindow::edit(const QString &name) const
{
    return qobject_cast<QLineEdit *>(fields_.value(name));
}

QComboBox *ArticleRegistrationWindow::combo(const QString &name) const
{
    return qobject_cast<QComboBox *>(fields_.value(name));
}

QString ArticleRegistrationWindow::text_of(const QString &name) const
{
    if (QLineEdit *e = edit(name))
        return e->text();
    if (QComboBox *c = combo(name))
        return c->currentText();
    return {};
}

void ArticleRegistrationWindow::set_text(const QString &name, const QString &text)
{
    if (QLineEdit *e = edit(name)) {
        e->setText(text);
        return;
    }
    if (QComboBox *c = combo(name)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            const int i = c->findText(text);
            c->setCurrentIndex(i);
        }
    }
}

RegistrationEntry ArticleRegistrationWindow::entry() const
{
    RegistrationEntry e;
    for (const RegistrationField &f : registration_fields()) {
        QString text = text_of(f.control);
        // A held price goes in as looked up; the box never showed it. A
        // stored value he may not see goes in as stored.
        if (text.isEmpty() && held_.contains(f.column))
            text = money_text(held_.value(f.column));
        else if (foreign_.contains(f.column))
            text = model_.base().text(f.column);
        e.values.insert(f.column, text);
    }
    // The manuscript keeps the category's code only.
    if (!foreign_.contains(QStringLiteral("代写计费类别")))
        e.values.insert(QStringLiteral("代写计费类别"),
                        fee_category_code(text_of(QStringLiteral("编辑框_代写计价类别"))));
    if (foreign_.contains(QStringLiteral("文档名称")))
        e.values.insert(QStringLiteral("文档名称"),
                        document_name(text_of(QStringLiteral("编辑框_文章编号")),
                                      part_value(QStringLiteral("发表刊物")), part_value(QStringLiteral("作者姓名")),
                                      part_value(QStringLiteral("文章标题"))));
    e.extension = extension_;
    return e;
}

bool ArticleRegistrationWindow::guard()
{
    if (SharedDatabase::ensure_open())
        return true;
    // The connection guard: no connection, no form.
    closing_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
    return false;
}

void ArticleRegistrationWindow::set_locked(bool locked)
{
    for (QWidget *w : lockable_)
        w->setEnabled(!locked);
    for (const RegistrationField &f : registration_fields()) {
        if (QComboBox *c = combo(f.control); c && binder_ && binder_->masked(f.column))
            c->setEnabled(false);
    }
    load_->setEnabled(!locked && load_->property("available").toBool());
    add_->setEnabled(locked);
    copy_->setEnabled(locked);
    saved_ = locked;
    update_buttons();
}

void ArticleRegistrationWindow::update_buttons()
{
    // While an upload runs nothing may be saved: its extension is not known yet.
    const bool entry = !saved_ && waiting_ == 0;
    choose_->setEnabled(entry);
    upload_->setEnabled(entry);
    save_->setEnabled(entry);
    // 修改 corrects the row this form saved; a number never saved has none.
    modify_button_->setEnabled(waiting_ == 0 && !saved_number_.isEmpty()
                               && saved_number_ == text_of(QStringLiteral("编辑框_文章编号")));
}

void ArticleRegistrationWindow::propose_number()
{
    if (!guard())
        return;
    const KeyResult proposed = propose_article_number(SharedDatabase::db());
    const QString number = proposed.ok ? proposed.key : QString();
    set_text(QStringLiteral("编辑框_文章编号"), number);
    if (number.isEmpty() && !proposed.message.isEmpty())
        Dialogs::warning(this, proposed.message);
}

void ArticleRegistrationWindow::rebuild_document_name()
{
    // A stored row shown again keeps the name it has.
    if (binder_ && binder_->filling())
        return;
    // A name made with a stored part he may not see is not his to see
    // either: the box stays empty and the save builds it (entry()).
    for (const QString &part : {QStringLiteral("发表刊物"), QStringLiteral("作者姓名"), QStringLiteral("文章标题")}) {
        if (foreign_.contains(part)) {
            hide_stored(QStringLiteral("文档名称"));
            return;
        }
    }
    own_value(QStringLiteral("文档名称"));
    set_text(QStringLiteral("编辑框_文档名称"),
             document_name(text_of(QStringLiteral("编辑框_文章编号")), text_of(QStringLiteral("编辑框_发表刊物")),
                           text_of(QStringLiteral("编辑框_作者")), text_of(QStringLiteral("编辑框_文章标题"))));
}

void ArticleRegistrationWindow::money_changed(const QString &box)
{
    if (applying_formulas_ || (binder_ && binder_->filling()))
        return;
    QHash<QString, QString> boxes;
    for (const FeeFormula &f : fee_formulas()) {
        if (!(f.forms & kRegistrationForm))
            continue;
        for (const QString &t : f.triggers)
            boxes.insert(t, text_of(t));
        boxes.insert(f.result, text_of(f.result));
    }
    auto column_of = [](const QString &name) { return name.mid(name.indexOf(QLatin1Char('_')) + 1); };
    // A held part counts with its looked-up value; a stored one he may not
    // see with its stored value.
    for (auto it = boxes.begin(); it != boxes.end(); ++it) {
        const QString column = column_of(it.key());
        if (foreign_.contains(column))
            *it = money_text(model_.loaded() ? model_.base().amount(column) : 0.0);
        else if (it->isEmpty() && held_.contains(column))
            *it = money_text(held_.value(column));
    }
    const QStringList written = apply_fee_formulas(kRegistrationForm, box, boxes);
    applying_formulas_ = true;
    for (const QString &name : written) {
        const QString column = column_of(name);
        // A total the user may not see, worked out from a held part or a
        // stored one he may not see, is held: it would tell the part. From
        // his own figures it is his to see.
        bool from_held = false;
        for (const FeeFormula &f : fee_formulas()) {
            if ((f.forms & kRegistrationForm) && f.result == name)
                for (const QString &t : f.triggers)
                    from_held = from_held || (held_.contains(column_of(t)) && text_of(t).isEmpty())
                             || foreign_.contains(column_of(t));
        }
        if (from_held && is_column_masked(column)) {
            held_.insert(column, money_from_text(boxes.value(name)));
            edit(name)->setPlaceholderText(mask_of(column));
            binder_->show_value(column, QVariant());
            continue;
        }
        drop_hold(column);
        own_value(column);
        set_text(name, boxes.value(name));
        // Shown for the user; a 修改 has the logic work it out from the stored row.
        binder_->forget_edit(name.mid(name.indexOf(QLatin1Char('_')) + 1));
    }
    applying_formulas_ = false;
}

void ArticleRegistrationWindow::journal_chosen(const QString &journal)
{
    if (journal.isEmpty() || !guard())
        return;
    const double price =
        unit_page_price(SharedDatabase::db(), journal, !text_of(QStringLiteral("编辑框_推荐人")).isEmpty());
    set_price(QStringLiteral("版费单价"), price);
    rebuild_document_name();
}

void ArticleRegistrationWindow::referrer_data()
{
    const QString referrer = text_of(QStringLiteral("编辑框_推荐人"));
    const QString mailing = text_of(QStringLiteral("编辑框_寄刊地址"));
    if (referrer.isEmpty() || !mailing.isEmpty() || !guard())
        return;
    const ReferrerContact c =
        referrer_contact(SharedDatabase::db(), referrer, mailing, text_of(QStringLiteral("编辑框_联系电话")));
    if (!c.applies)
        return;
    set_text(QStringLiteral("编辑框_寄刊地址"), c.mailing_address);
    set_text(QStringLiteral("编辑框_联系电话"), c.phone);
}

void ArticleRegistrationWindow::category_chosen(const QString &item)
{
    set_text(QStringLiteral("编辑框_代写计价类别"), item);
    if (!guard())
        return;
    const std::optional<FeeCategoryPrice> p = shown_read(this, fee_category_price(SharedDatabase::db(), item));
    if (!p)
        return;
    set_price(QStringLiteral("代写单价"), p->unit_price);
    set_text(QStringLiteral("组合框_代写计价单位"), p->unit);
}

void ArticleRegistrationWindow::add_new()
{
    modify_ = false;
    // A new record is the user's input throughout.
    binder_->clear_masks();
    discard_upload();
    set_locked(false);
    static const QStringList cleared = {QStringLiteral("编辑框_作者"),         QStringLiteral("编辑框_推荐人"),
                                        QStringLiteral("编辑框_文章标题"),     QStringLiteral("组合框_所属省份"),
                                        QStringLiteral("组合框_所属市县"),     QStringLiteral("编辑框_作者单位"),
                                        QStringLiteral("编辑框_作者通联"),     QStringLiteral("编辑框_邮编"),
                                        QStringLiteral("编辑框_寄刊地址"),     QStringLiteral("编辑框_收刊人"),
                                        QStringLiteral("编辑框_联系电话"),     QStringLiteral("组合框_合作类型"),
                                        QStringLiteral("编辑框_总字符数"),     QStringLiteral("编辑框_发表刊物"),
                                        QStringLiteral("组合框_版费计价单位"), QStringLiteral("编辑框_版费计价数量"),
                                        QStringLiteral("编辑框_版费单价"),     QStringLiteral("编辑框_版费合计"),
                                        QStringLiteral("编辑框_代写单价"),     QStringLiteral("编辑框_代写费合计"),
                                        QStringLiteral("编辑框_代写计价数量"), QStringLiteral("编辑框_其他应收费"),
                                        QStringLiteral("编辑框_应收款合计"),   QStringLiteral("编辑框_优惠金额"),
                                        QStringLiteral("编辑框_文章备注"),     QStringLiteral("编辑框_文档名称"),
                                        QStringLiteral("编辑框_经费说明"),     QStringLiteral("编辑框_拟传文稿")};
    // The boxes are emptied, not recomputed.
    applying_formulas_ = true;
    for (const QString &name : cleared)
        set_text(name, QString());
    for (const QString &column : held_.keys())
        drop_hold(column);
    for (const QString &column : foreign_.values())
        own_value(column);
    applying_formulas_ = false;
    propose_number();
    // Clearing the author and title rebuilt the name; the new form starts without one.
    set_text(QStringLiteral("编辑框_文档名称"), QString());
    update_buttons();
    // The bar belongs to the last manuscript's upload, not to the new one.
    if (!progress_timer_->isActive()) {
        progress_->setFormat(QStringLiteral("%p%"));
        progress_->setValue(0);
    }
}

void ArticleRegistrationWindow::copy_new()
{
    modify_ = false;
    // Every entry is kept, the held ones too (entry()).
    // The uploaded document belongs to the copied manuscript, under its name:
    // the copy has none, and nothing is chosen for it yet.
    discard_upload();
    set_locked(false);
    set_text(QStringLiteral("编辑框_文章编号"), copied_article_number(text_of(QStringLiteral("编辑框_文章编号"))));
    set_text(QStringLiteral("编辑框_拟传文稿"), QString());
    if (!progress_timer_->isActive()) {
        progress_->setFormat(QStringLiteral("%p%"));
        progress_->setValue(0);
    }
    rebuild_document_name();
    update_buttons();
}

void ArticleRegistrationWindow::modify()
{
    if (!modify_button_->isEnabled())
        return;
    modify_ = true;
    if (!guard())
        return;
    set_locked(false);
    // The row is the user's own: the boxes keep what he typed, and what he
    // did not (a looked-up price he may not see, a total worked from it)
    // stays held. The save writes only what he changes now.
}

void ArticleRegistrationWindow::save()
{
    QList<TypedBox> typed;
    for (const RegistrationField &f : registration_fields()) {
        if (f.number && !binder_->masked(f.column))
            typed << TypedBox{findChild<QLineEdit *>(f.control), f.column, TypedKind::Amount};
    }
    if (!typed_boxes_readable(this, typed))
        return;
    RegistrationEntry e = entry();
    const QString shown = text_of(QStringLiteral("编辑框_文章编号"));
    const QString missing = check_registration(shown, e);
    if (!missing.isEmpty()) {
        Dialogs::information(this, missing);
        return;
    }
    if (!guard())
        return;
    if (saved_) {
        Dialogs::information(this, T::kAlreadySaved);
        refresh_list();
        return;
    }
    // The row is written first; the document takes its name afterwards.
    const QString wanted = e.value(QStringLiteral("文档名称"));
    QPointer<ArticleRegistrationWindow> self(this);
    QStringList notices;
    if (modify_) {
        // 修改 merges what the user changed since the save into the row as
        // stored now; a conflict offers 载入最新数据 and the next 保存 goes through.
        if (!model_.loaded()) {
            const Fetched<Row> base = model_.load(SharedDatabase::db(), saved_number_);
            if (!base.has_value()) {
                Dialogs::warning(this, base.ok() ? T::kArticleGone : base.error);
                return;
            }
        }
        // The document is renamed only when the user changed its name or
        // what the name is made from; otherwise it keeps the stored name
        // (another window may have renamed it since this form read it).
        bool name_changed = false;
        for (const QString &column : {QStringLiteral("文档名称"), QStringLiteral("作者姓名"),
                                      QStringLiteral("文章标题"), QStringLiteral("发表刊物")})
            name_changed = name_changed || std::as_const(*binder_).edited(column);
        const QHash<QString, QString> before = box_texts();
        std::optional<bool> gone_keep;
        const EditSave s = save_edits(
            this, T::kTitle, &model_, binder_,
            [this](const RowValues &changes) {
                // The document columns keep what is stored until the file has its new name.
                // A price held for a picked journal or category is looked up again
                // by the save from what is stored; the logic derives its totals.
                RowValues held;
                for (const auto &c : changes) {
                    if (c.first != QStringLiteral("文档名称") && c.first != QStringLiteral("后缀名")
                        && !held_.contains(c.first))
                        held << c;
                }
                return modify_registration(SharedDatabase::db(), &model_, held, QString(), app_state().commission_rule);
            },
            [&gone_keep](bool keep) { gone_keep = keep; });
        if (self) {
            show_holds();
            hide_foreign_values(before);
        }
        if (self && gone_keep) {
            // Deleted elsewhere: the entries become a new registration (as
            // 复制新增 makes one), or the form closes.
            if (*gone_keep)
                copy_new();
            else
                close();
            return;
        }
        if (!self || !s.ok)
            return;
        set_locked(true);
        const QString stored_name = model_.base().text(QStringLiteral("文档名称"));
        const QString name = name_changed || stored_name.isEmpty() ? wanted : stored_name;
        if (const QString problem = settle_document(saved_number_, name); !problem.isEmpty())
            notices << problem;
        if (!self)
            return;
        show_document_name(model_.base().value(QStringLiteral("文档名称")));
        refresh_list();
        if (!notices.isEmpty())
            Dialogs::warning(this, notices.join(QLatin1Char('\n')));
        return;
    }
    hold_document_columns(&e);
    QList<QPair<QString, QString>> boxes;
    for (const RegistrationField &f : registration_fields())
        boxes << qMakePair(f.column, f.control);
    const BoxLabels labels(box_labels(this, boxes));
    const RegistrationSave r = save_registration(SharedDatabase::db(), e, false, shown, app_state().receiver_text(),
                                                 app_state().commission_rule);
    if (!r.ok) {
        // Nothing was stored and nothing renamed: the form stays open for another try.
        Dialogs::warning(this, r.message);
        return;
    }
    set_text(QStringLiteral("编辑框_文章编号"), r.number);
    saved_number_ = r.number;
    if (r.stored.columns().isEmpty())
        model_.clear();
    else
        model_.set_base(r.number, r.stored);
    binder_->forget_edits();
    set_locked(true);

    // Another client took the proposed number: the name built from it
    // follows the stored number, and so does the document.
    const bool moved = r.number != shown;
    const QString final_name = moved ? document_name_for_number(wanted, shown, r.number) : wanted;
    if (const QString problem = settle_document(r.number, final_name); !problem.isEmpty())
        notices << problem;
    if (!self)
        return;
    const QString now = model_.loaded() ? model_.base().text(QStringLiteral("文档名称")) : final_name;
    binder_->show_value(QStringLiteral("文档名称"), now);
    if (moved)
        notices.prepend((now == wanted ? T::kNumberMovedNameKept : T::kNumberMoved).arg(shown, r.number, now));
    refresh_list();
    if (!notices.isEmpty())
        Dialogs::warning(this, notices.join(QLatin1Char('\n')));
}

void ArticleRegistrationWindow::hold_document_columns(RegistrationEntry *e) const
{
    // A new row names no document until its file has the final name.
    e->extension.clear();
}

QString ArticleRegistrationWindow::settle_document(const QString &number, const QString &wanted)
{
    const QSqlDatabase db = SharedDatabase::db();
    const QStringList columns = {QStringLiteral("文档名称"), QStringLiteral("后缀名")};
    const Fetched<Row> read = read_row(db, QStringLiteral("文章信息表"), number, columns, QStringLiteral("文章编号"));
    if (!read.has_value())
        return read.ok() ? T::kArticleGone : read.error;
    const QString stored_name = read->text(QStringLiteral("文档名称"));
    const QString stored_extension = read->text(QStringLiteral("后缀名"));
    // With a file, the name stored is the one the store lists it under.
    const bool staged = is_staged_document_file_name(uploaded_file_);
    const QString extension = staged ? extension_ : stored_extension;
    const QString name = extension.isEmpty() ? wanted : document_name_on_store(wanted, extension);
    QPointer<ArticleRegistrationWindow> self(this);
    QString problem;
    if (staged) {
        problem = place_upload(number, name, stored_name, stored_extension);
    } else if (!stored_extension.isEmpty() && name != stored_name) {
        problem = rename_document(number, name, stored_name, stored_extension);
    } else if (name != stored_name) {
        // No document: the name alone.
        if (const Outcome stored = store_document(db, number, name, stored_extension); !stored)
            problem = stored.message;
    }
    if (!self)
        return {};
    // The stored name is part of the base of a later 修改.
    if (model_.loaded()) {
        const Fetched<Row> now =
            read_row(db, QStringLiteral("文章信息表"), number, model_.columns(), QStringLiteral("文章编号"));
        if (now.has_value())
            model_.set_base(number, *now);
    }
    return problem;
}

QString ArticleRegistrationWindow::place_upload(const QString &number, const QString &name, const QString &stored_name,
                                                const QString &stored_extension)
{
    const QString target = ftp_document_file_name(name, extension_);
    if (target.isEmpty())
        return kDocumentNotPlaced.arg(name, QStringLiteral("文档名称不能用作文件名"));
    const QSqlDatabase db = SharedDatabase::db();
    if (const Outcome free = check_document_name_free(db, number, name, extension_); !free)
        return kDocumentNotPlaced.arg(target, free.message);
    // Only the document this row names may give way to the new upload.
    const QString own = stored_extension.isEmpty() ? QString() : ftp_document_file_name(stored_name, stored_extension);
    const QString staged = uploaded_file_;
    FtpResult placed;
    if (!run_on_store([&] { return place_document_on_store(staged, target, own); }, &placed))
        return {};
    if (!placed.ok)
        return kDocumentNotPlaced.arg(target, placed.message);
    if (const Outcome stored = store_document(db, number, name, extension_); !stored) {
        // Unnamed by any row, the file goes back to this form's own name.
        FtpResult back;
        if (run_on_store([&] { return place_document_on_store(target, staged); }, &back) && !back.ok)
            uploaded_file_ = target;
        return kDocumentNameNotStored.arg(name, stored.message);
    }
    uploaded_file_ = target;
    uploaded_name_ = name;
    return {};
}

QString ArticleRegistrationWindow::rename_document(const QString &number, const QString &name,
                                                   const QString &stored_name, const QString &stored_extension)
{
    const QString from = ftp_document_file_name(stored_name, stored_extension);
    const QString to = ftp_document_file_name(name, stored_extension);
    const QSqlDatabase db = SharedDatabase::db();
    if (const Outcome free = check_document_name_free(db, number, name, stored_extension); !free)
        return kDocumentRenameFailed.arg(stored_name, free.message);
    FtpResult renamed;
    if (!run_on_store([&] { return place_document_on_store(from, to, {}, true); }, &renamed))
        return {};
    if (!renamed.ok)
        return kDocumentRenameFailed.arg(stored_name, renamed.message);
    if (const Outcome stored = store_document(db, number, name, stored_extension); !stored) {
        FtpResult back;
        run_on_store([&] { return place_document_on_store(to, from); }, &back);
        return kDocumentRenameFailed.arg(stored_name, stored.message);
    }
    if (uploaded_file_ == from) {
        uploaded_file_ = to;
        uploaded_name_ = name;
    }
    return {};
}

bool ArticleRegistrationWindow::run_on_store(const std::function<FtpResult()> &step, FtpResult *result)
{
    QPointer<ArticleRegistrationWindow> self(this);
    ++waiting_;
    update_buttons();
    *result = step();
    if (!self)
        return false;
    --waiting_;
    update_buttons();
    // A close asked for meanwhile waits for the save to end.
    if (close_pending_)
        QTimer::singleShot(0, this, [this] { finish_pending_close(); });
    return true;
}

void ArticleRegistrationWindow::discard_upload()
{
    // A staged upload of a manuscript never saved with it.
    discard_staged_document(uploaded_file_);
    extension_.clear();
    uploaded_file_.clear();
    uploaded_name_.clear();
}

void ArticleRegistrationWindow::refresh_list()
{
    if (list_)
        list_->refresh_list_page();
}

void ArticleRegistrationWindow::load_author()
{
    const QString name = text_of(QStringLiteral("编辑框_作者"));
    if (name.isEmpty()) {
        Dialogs::information(this, T::kAuthorFirst);
        return;
    }
    if (!guard())
        return;
    const Fetched<int> counted = count_authors_named(SharedDatabase::db(), name);
    if (!read_worked(this, counted) || !counted.has_value())
        return;
    const int n = *counted;
    if (n > 0) {
        WindowOpeners::open(door::选择作者对话窗, this, AuthorPickerArgs{name});
        return;
    }
    if (!WindowOpeners::has(door::添加或修改作者信息))
        return;
    if (!Dialogs::ok_cancel(this, T::kAddAuthor))
        return;
    AuthorEditorArgs args;
    args.for_registration = true;
    args.name = name;
    WindowOpeners::open(door::添加或修改作者信息, this, args);
}

void ArticleRegistrationWindow::fill_author(const QVariantMap &author)
{
    const AuthorFill f = manudesk::author_fill(author, text_of(QStringLiteral("编辑框_寄刊地址")));
    set_text(QStringLiteral("编辑框_作者单位"), f.organisation);
    set_text(QStringLiteral("编辑框_邮编"), f.postcode);
    set_text(QStringLiteral("编辑框_作者通联"), f.contact);
    if (f.sets_mailing) {
        set_text(QStringLiteral("编辑框_寄刊地址"), f.mailing_address);
        set_text(QStringLiteral("编辑框_联系电话"), f.phone);
    }
}

void ArticleRegistrationWindow::choose_file()
{
    const QString path = Dialogs::open_file(this, QStringLiteral("选择"));
    if (!path.isEmpty())
        set_text(QStringLiteral("编辑框_拟传文稿"), path);
}

void ArticleRegistrationWindow::upload()
{
    const QString path = text_of(QStringLiteral("编辑框_拟传文稿"));
    if (path.isEmpty()) {
        Dialogs::information(this, T::kChooseFile);
        return;
    }
    // The waits below run the events: the window may be closed or even
    // destroyed meanwhile, so `this` is checked after each of them.
    QPointer<ArticleRegistrationWindow> self(this);
    ++waiting_;
    update_buttons();
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setValue(0);
    auto wait_ended = [this] {
        --waiting_;
        update_buttons();
        return finish_pending_close();
    };

    const FtpResult connected = reconnect_ftp_result();
    if (!self)
        return;
    // A close asked for during the connect: nothing is sent any more.
    if (!connected.ok || close_pending_) {
        if (!wait_ended())
            Dialogs::warning(this, ftp_connect_failure_text(T::kFtpConnectFailed, connected));
        return;
    }
    // A name of this form's own until the row is written: never another
    // manuscript's document, nor another form's upload.
    const QString extension = ftp_document_extension(path);
    const QString remote = staged_document_file_name(extension);
    const Outcome started = upload_document(path, remote, QStringLiteral("/"));
    if (!started) {
        if (!wait_ended())
            Dialogs::warning(this, ftp_failure_text(kUploadWhat, {}, {}, started.message));
        return;
    }
    progress_timer_->start();
    const FtpWaitResult w = wait_for_upload(1000);
    if (!self)
        return;
    progress_timer_->stop();
    if (w.completed()) {
        // Only a document that reached the store names the extension saved
        // with the manuscript; an earlier upload never saved gives way.
        // Known before a close asked for meanwhile ends the form, which
        // then discards it too.
        discard_upload();
        extension_ = extension;
        uploaded_file_ = remote;
    }
    if (wait_ended())
        return;
    if (w.completed()) {
        progress_->setValue(100);
        Dialogs::information(this, T::kUploadDone);
    } else {
        progress_->setValue(0);
        progress_->setFormat(T::kUploadFailed);
        Dialogs::warning(this, w.message.isEmpty() ? T::kUploadFailed
                                                   : ftp_failure_text(kUploadWhat, w.reason, w.detail, w.message));
    }
}

bool ArticleRegistrationWindow::finish_pending_close()
{
    if (!close_pending_ || waiting_ > 0)
        return false;
    close_pending_ = false;
    closing_ = true;
    close();
    return true;
}

void ArticleRegistrationWindow::update_progress()
{
    const FtpStore &store = FtpStore::instance();
    if (store.followed() != FtpTransfer::Kind::Upload)
        return;
    const int percent = store.progress_percent();
    if (percent >= 0)
        progress_->setValue(percent);
}

bool ArticleRegistrationWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::FocusOut) {
        if (name == QStringLiteral("编辑框_发表刊物")) {
            journal_chosen(text_of(name));
        } else if (name == QStringLiteral("编辑框_推荐人")) {
            referrer_data();
        } else if (name == QStringLiteral("编辑框_作者单位")) {
            if (text_of(QStringLiteral("编辑框_寄刊地址")).isEmpty())
                set_text(QStringLiteral("编辑框_寄刊地址"), text_of(name));
        }
    } else if (event->type() == QEvent::FocusIn && name == QStringLiteral("编辑框_收刊人")) {
        if (text_of(name).isEmpty())
            set_text(name, default_recipient(text_of(QStringLiteral("编辑框_推荐人")),
                                             text_of(QStringLiteral("编辑框_作者"))));
    } else if (event->type() == QEvent::MouseButtonPress && name == QStringLiteral("编辑框_寄刊地址")) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            QToolTip::showText(mouse->globalPosition().toPoint(), T::kMailingTip, edit(name));
    }
    return QWidget::eventFilter(watched, event);
}

void ArticleRegistrationWindow::closeEvent(QCloseEvent *event)
{
    if (!closing_ && !saved_ && !Dialogs::ok_cancel(this, T::kCloseQuestion)) {
        event->ignore();
        return;
    }
    if (waiting_ > 0) {
        // The upload still waits inside this window: it goes out of sight now
        // and closes once the transfer has ended.
        close_pending_ = true;
        event->ignore();
        hide();
        return;
    }
    discard_upload();
    event->accept();
}

} // namespace manudesk
