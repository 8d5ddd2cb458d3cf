#include "manuscripts/article_editor_window.h"
#include "desk/form_widgets.h"

#include "manuscripts/document_staging.h"
#include "manuscripts/ftp_store.h"

#include "desk/dialogs.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/app_state.h"
#include "engine/date_text.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/typed_values.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace manudesk {

namespace {
// Texts of this window.
const QString kLockedSave =
    QStringLiteral("当前状态不允许保存！\n如需要保存已修改的数据，请先点修改按钮，然后再点保存！");
const QString kNumbersOnly = QStringLiteral("此编辑框只能输入数字！");
const QString kCloseQuestion = QStringLiteral("关闭前请确认是否有需要保存的数据。确定要关闭窗体么？");
const QString kCloseTitle = QStringLiteral("温馨提示：");
const QString kGoneClose =
    QStringLiteral("该文稿已在别处删除，修改无处保存。是否关闭本窗口？\n（选“否”则窗口保留所填内容。）");
const QString kChooseFile = QStringLiteral("请选择要上传的文件！");
const QString kFtpFailed = QStringLiteral("FTP连接不成功，请检查FTP服务器是否正常运行，或检查FTP连接配置是否正确！");
const QString kUploadDone = QStringLiteral("上传完成！");
const QString kUploadFailed = QStringLiteral("上传失败！");
const QString kUploadWhat = QStringLiteral("上传");
const QString kNumberLabel = QStringLiteral("文章编号：");
const QString kProfitLabel = QStringLiteral("净利润(元)：");
const QString kStatusLabel = QStringLiteral("稿件处理情况：");

const QStringList kCooperationItems = {QStringLiteral("代写"), QStringLiteral("代发"), QStringLiteral("代写代发")};
const QStringList kUnitItems = {QStringLiteral("版"), QStringLiteral("篇"), QStringLiteral("千字符")};

const QString kQuantityBox = QStringLiteral("编辑框_版费计价数量");
const QStringList kAlwaysReadOnly = {QStringLiteral("编辑框_收稿人"), QStringLiteral("编辑框_实收款合计"),
                                     QStringLiteral("编辑框_应交款合计"), QStringLiteral("编辑框_支出合计"),
                                     QStringLiteral("编辑框_稿件处理情况")};
} // namespace

ArticleEditorWindow::ArticleEditorWindow(QWidget *parent, const QString &article_number)
    : QDialog(parent)
    , article_number_(article_number)
    , rights_(editor_rights())
    , model_(editor_model())
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("文稿信息修改"));
    build();
    bind_boxes();
    if (!SharedDatabase::ensure_open())
        return;
    if (!load_editor_record())
        return;
    lock_editor();
    fill_editor_fee_categories();
    loaded_ = true;
}

QLineEdit *ArticleEditorWindow::add_box(const QString &name, bool number)
{
    QLineEdit *box = make_edit(name, this);
    if (number && name != kQuantityBox) {
        box->setValidator(new TypedValidator(TypedKind::Amount, box));
    }
    if (kAlwaysReadOnly.contains(name))
        box->setReadOnly(true);
    boxes_.insert(name, box);
    lockable_ << box;
    return box;
}

RefillCombo *ArticleEditorWindow::add_picker(const QString &name, const QStringList &items)
{
    auto *combo = new RefillCombo(name, this);
    combo->addItems(items);
    lockable_ << combo;
    return combo;
}

QDateEdit *ArticleEditorWindow::add_date_picker(const QString &name, QLineEdit *box)
{
    QDateEdit *picker = new_date_picker(name, this);
    box->setValidator(new TypedValidator(TypedKind::Date, box));
    picker->installEventFilter(this);
    date_boxes_.insert(picker, box);
    lockable_ << picker;
    // Only a user's choice writes the box, also a click on the date shown.
    link_date_picker(picker, box);
    return picker;
}

void ArticleEditorWindow::build()
{
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(kNumberLabel, this));
    number_label_ = new QLabel(article_number_, this);
    number_label_->setObjectName(QStringLiteral("标签_文章编号"));
    top->addWidget(number_label_);
    top->addStretch();
    outer->addLayout(top);

    // Copies a picked item into its value box.
    auto copy_into = [this](QComboBox *combo, const QString &box) { pair_pick_list(combo, boxes_.value(box)); };

    auto grid_group = [&](const QString &title) {
        auto *group = new QGroupBox(title, this);
        auto *grid = new QGridLayout(group);
        outer->addWidget(group);
        return grid;
    };
    // Adds label + box (+ picker) at the next free cell of a grid with `per_row` fields a row.
    struct Cursor {
        QGridLayout *grid;
        int per_row;
        int i = 0;
    };
    auto place = [this](Cursor &c, const QString &label, QWidget *value, QWidget *picker = nullptr) {
        const int row = c.i / c.per_row;
        const int col = (c.i % c.per_row) * 3;
        ++c.i;
        c.grid->addWidget(new QLabel(label, this), row, col);
        c.grid->addWidget(value, row, col + 1);
        // The boxes share the width alike; labels and pickers keep their own.
        c.grid->setColumnStretch(col + 1, 1);
        if (picker)
            c.grid->addWidget(picker, row, col + 2);
    };
    // A long value on a row of its own, across the fields' columns, so its
    // width is not forced onto the column it would share.
    auto place_wide = [this](Cursor &c, const QString &label, QWidget *value) {
        c.i = (c.i + c.per_row - 1) / c.per_row * c.per_row;
        const int row = c.i / c.per_row;
        c.i += c.per_row;
        c.grid->addWidget(new QLabel(label, this), row, 0);
        c.grid->addWidget(value, row, 1, 1, c.per_row * 3 - 1);
    };

    // Registration data.
    Cursor base{grid_group(QStringLiteral("基本信息")), 3};
    QLineEdit *registered = add_box(QStringLiteral("编辑框_登记时间"));
    place(base, QStringLiteral("登记时间"), registered, add_date_picker(QStringLiteral("日期框_登记时间"), registered));
    place(base, QStringLiteral("文章标题"), add_box(QStringLiteral("编辑框_文章标题")));
    place(base, QStringLiteral("推荐人"), add_box(QStringLiteral("编辑框_推荐人")));
    RefillCombo *province = add_picker(QStringLiteral("组合框_所属省份"));
    province->setEditable(true);
    province->set_source([] { return province_items(); });
    place(base, QStringLiteral("所属省份"), province);
    RefillCombo *city = add_picker(QStringLiteral("组合框_所属市县"));
    city->setEditable(true);
    city->set_source([province] { return city_items(province->currentText()); });
    place(base, QStringLiteral("所属市县"), city);
    place(base, QStringLiteral("作者姓名"), add_box(QStringLiteral("编辑框_作者名")));
    place(base, QStringLiteral("作者单位"), add_box(QStringLiteral("编辑框_作者单位")));
    place(base, QStringLiteral("邮编"), add_box(QStringLiteral("编辑框_邮编")));
    place(base, QStringLiteral("总字符数"), add_box(QStringLiteral("编辑框_总字符数"), true));
    RefillCombo *coop = add_picker(QStringLiteral("组合框_合作类型"), kCooperationItems);
    place(base, QStringLiteral("合作类型"), add_box(QStringLiteral("编辑框_合作类型")), coop);
    copy_into(coop, QStringLiteral("编辑框_合作类型"));
    RefillCombo *receiver = add_picker(QStringLiteral("组合框_收稿人"));
    receiver->set_source([] {
        if (SharedDatabase::ensure_open())
            return editor_receiver_items(SharedDatabase::db());
        return QStringList{QStringLiteral("admin-admin")};
    });
    place(base, QStringLiteral("收稿人"), add_box(QStringLiteral("编辑框_收稿人")), receiver);
    copy_into(receiver, QStringLiteral("编辑框_收稿人"));
    place(base, QStringLiteral("文章备注"), add_box(QStringLiteral("编辑框_文章备注")));
    QLineEdit *document_name = add_box(QStringLiteral("编辑框_文档名称"));
    // A document name runs to author, title and number: a row of its own to read it.
    document_name->setMinimumWidth(document_name->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36);
    place_wide(base, QStringLiteral("文档名称"), document_name);
    auto *file_box = make_edit(QStringLiteral("编辑框_拟传文稿"), this);
    auto *choose = make_button(QStringLiteral("按钮_选择"), QStringLiteral("选择"), this);
    // The file to upload is part of the edit: locked with the other boxes.
    lockable_ << file_box << choose;
    place(base, QStringLiteral("拟传文稿"), file_box, choose);
    auto *upload = make_button(QStringLiteral("按钮_上传"), QStringLiteral("上传"), this);
    upload_ = upload;
    lockable_ << upload;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("进度条"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    place(base, QString(), progress_, upload);
    connect(choose, &QPushButton::clicked, this, &ArticleEditorWindow::press_choose);
    connect(upload, &QPushButton::clicked, this, &ArticleEditorWindow::press_upload);
    progress_timer_ = new QTimer(this);
    progress_timer_->setObjectName(QStringLiteral("上传速度时钟"));
    progress_timer_->setInterval(500);
    connect(progress_timer_, &QTimer::timeout, this, [this] {
        const int percent = FtpStore::instance().progress_percent();
        if (percent >= 0)
            progress_->setValue(percent);
    });

    // Contact data.
    Cursor contact{grid_group(QStringLiteral("通联信息")), 2};
    place(contact, QStringLiteral("作者通联"), add_box(QStringLiteral("编辑框_作者通联")));
    place(contact, QStringLiteral("收刊电话"), add_box(QStringLiteral("编辑框_联系电话")));
    place(contact, QStringLiteral("收刊人"), add_box(QStringLiteral("编辑框_收刊人")));
    place(contact, QStringLiteral("寄刊地址"), add_box(QStringLiteral("编辑框_寄刊地址")));

    // Journal and review.
    Cursor journal{grid_group(QStringLiteral("刊物安排")), 3};
    RefillCombo *journals = add_picker(QStringLiteral("组合框_发表刊物"));
    journals->set_source([this]() -> std::optional<QStringList> {
        QStringList names;
        if (!SharedDatabase::ensure_open())
            return names;
        const std::optional<QList<JournalItem>> items = shown_read(this, journal_items(SharedDatabase::db()));
        if (!items)
            return std::nullopt;
        for (const JournalItem &item : *items)
            names << item.name;
        return names;
    });
    place(journal, QStringLiteral("发表刊物"), add_box(QStringLiteral("编辑框_发表刊物")), journals);
    copy_into(journals, QStringLiteral("编辑框_发表刊物"));
    place(journal, QStringLiteral("期刊联系人"), add_box(QStringLiteral("编辑框_期刊联系人")));
    place(journal, QStringLiteral("安排刊期"), add_box(QStringLiteral("编辑框_安排刊期")));
    QLineEdit *sent = add_box(QStringLiteral("编辑框_送审时间"));
    place(journal, QStringLiteral("送审时间"), sent, add_date_picker(QStringLiteral("日期框_送审时间"), sent));
    QLineEdit *issued = add_box(QStringLiteral("编辑框_出刊时间"));
    place(journal, QStringLiteral("出刊时间"), issued, add_date_picker(QStringLiteral("日期框_出刊时间"), issued));
    RefillCombo *result = add_picker(QStringLiteral("组合框_审稿结果"), values::review_results_editor);
    place(journal, QStringLiteral("审稿结果"), add_box(QStringLiteral("编辑框_审稿结果")), result);
    copy_into(result, QStringLiteral("编辑框_审稿结果"));

    // Money.
    Cursor money{grid_group(QStringLiteral("文稿经费（元）")), 3};
    RefillCombo *page_unit = add_picker(QStringLiteral("组合框_版费计价单位"), kUnitItems);
    place(money, QStringLiteral("版费计价单位"), add_box(QStringLiteral("编辑框_版费计价单位")), page_unit);
    copy_into(page_unit, QStringLiteral("编辑框_版费计价单位"));
    QLineEdit *quantity = add_box(kQuantityBox, true);
    quantity->installEventFilter(this);
    place(money, QStringLiteral("版费计价数量"), quantity);
    place(money, QStringLiteral("版费单价"), add_box(QStringLiteral("编辑框_版费单价"), true));
    place(money, QStringLiteral("版费合计"), add_box(QStringLiteral("编辑框_版费合计"), true));
    RefillCombo *category = add_picker(QStringLiteral("组合框_代写计价类别"));
    place(money, QStringLiteral("代写计费类别"), add_box(QStringLiteral("编辑框_代写计价类别")), category);
    connect(category, &QComboBox::activated, this, [this, category](int) {
        const QString item = category->currentText();
        boxes_.value(QStringLiteral("编辑框_代写计价类别"))->setText(item);
        if (!SharedDatabase::ensure_open())
            return;
        const Fetched<FeeCategoryPrice> price = fee_category_price(SharedDatabase::db(), item);
        if (!read_worked(this, price) || !price.has_value())
            return;
        // A box the user may not see keeps its mask: the price never shows.
        // The totals count with it here; the save looks it up itself.
        if (!binder_->masked(QStringLiteral("代写计价单位")))
            boxes_.value(QStringLiteral("编辑框_代写计价单位"))->setText(price->unit);
        if (!binder_->masked(QStringLiteral("代写单价"))) {
            boxes_.value(QStringLiteral("编辑框_代写单价"))->setText(money_text(price->unit_price));
        } else {
            held_writing_price_ = price->unit_price;
            box_changed(QStringLiteral("代写单价"));
        }
    });
    RefillCombo *writing_unit = add_picker(QStringLiteral("组合框_代写计价单位"), kUnitItems);
    place(money, QStringLiteral("代写计价单位"), add_box(QStringLiteral("编辑框_代写计价单位")), writing_unit);
    copy_into(writing_unit, QStringLiteral("编辑框_代写计价单位"));
    place(money, QStringLiteral("代写计价数量"), add_box(QStringLiteral("编辑框_代写计价数量"), true));
    place(money, QStringLiteral("代写单价"), add_box(QStringLiteral("编辑框_代写单价"), true));
    place(money, QStringLiteral("代写费合计"), add_box(QStringLiteral("编辑框_代写费合计"), true));
    place(money, QStringLiteral("其他应收费"), add_box(QStringLiteral("编辑框_其他应收费"), true));
    place(money, QStringLiteral("优惠金额"), add_box(QStringLiteral("编辑框_优惠金额"), true));
    place(money, QStringLiteral("应收款合计"), add_box(QStringLiteral("编辑框_应收款合计"), true));
    place(money, QStringLiteral("实收款合计"), add_box(QStringLiteral("编辑框_实收款合计"), true));
    place(money, QStringLiteral("应交代写费"), add_box(QStringLiteral("编辑框_应交代写费"), true));
    place(money, QStringLiteral("应交版面费"), add_box(QStringLiteral("编辑框_应交版面费"), true));
    place(money, QStringLiteral("应退款额"), add_box(QStringLiteral("编辑框_应退款额"), true));
    place(money, QStringLiteral("其他应付款"), add_box(QStringLiteral("编辑框_其他应付款"), true));
    place(money, QStringLiteral("应交款合计"), add_box(QStringLiteral("编辑框_应交款合计"), true));
    place(money, QStringLiteral("实际支出合计"), add_box(QStringLiteral("编辑框_支出合计"), true));
    place(money, QStringLiteral("经费说明"), add_box(QStringLiteral("编辑框_经费说明")));
    profit_label_ = new QLabel(this);
    profit_label_->setObjectName(QStringLiteral("标签_文章利润"));
    place(money, kProfitLabel, profit_label_);

    // Status and buttons.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(kStatusLabel, this));
    bottom->addWidget(add_box(QStringLiteral("编辑框_稿件处理情况")));
    RefillCombo *status = add_picker(QStringLiteral("组合框_处理情况"), editor_status_items(rights_.withdraw));
    bottom->addWidget(status);
    copy_into(status, QStringLiteral("编辑框_稿件处理情况"));
    bottom->addStretch();
    modify_ = make_button(QStringLiteral("按钮_修改"), QStringLiteral("修改"), this);
    save_ = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    lockable_ << save_;
    bottom->addWidget(modify_);
    bottom->addWidget(save_);
    outer->addLayout(bottom);
    connect(modify_, &QPushButton::clicked, this, &ArticleEditorWindow::press_modify);
    connect(save_, &QPushButton::clicked, this, &ArticleEditorWindow::press_save);
    // As wide as the screen lets it (titles and notes are long), as tall as it needs.
    fit_to_screen(this, QSize(1240, sizeHint().height()));
}

void ArticleEditorWindow::bind_boxes()
{
    binder_ = new EditBinder(QStringLiteral("文章信息表"), this);
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (r.box.isEmpty() || r.column == QStringLiteral("文章利润"))
            continue;
        if (auto *combo = findChild<QComboBox *>(r.box)) {
            binder_->bind(r.column, combo);
            continue;
        }
        QLineEdit *box = boxes_.value(r.box);
        if (r.kind == EditorValueKind::Date || r.kind == EditorValueKind::Number) {
            // An amount never set shows 0, as the recomputation counts it.
            binder_->bind(r.column, box, [kind = r.kind](const QVariant &v) { return editor_display_text(kind, v); });
        } else if (r.kind == EditorValueKind::Category) {
            // The box shows 编号*写费类名; the manuscript keeps the 编号.
            binder_->bind(
                r.column, box,
                [](const QVariant &v) {
                    return SharedDatabase::is_open() ? editor_category_text(SharedDatabase::db(), v.toString())
                                                     : QString();
                },
                [](const QString &text, QString *) { return QVariant(fee_category_code(text)); });
        } else {
            binder_->bind(r.column, box);
        }
    }
    // Kept by the bookings and the recomputation: shown, never read back.
    binder_->set_derived({QStringLiteral("实收款合计"), QStringLiteral("应交款合计"), QStringLiteral("支出合计")});
    // Hidden columns and, without 查看出手价, the payables show their mask and are never written.
    binder_->apply_masks();
    connect(binder_, static_cast<void (EditBinder::*)(const QString &)>(&EditBinder::edited), this,
            &ArticleEditorWindow::box_changed);
}

bool ArticleEditorWindow::load_editor_record()
{
    const Fetched<Row> loaded = model_.load(SharedDatabase::db(), article_number_);
    if (!loaded.ok()) {
        Dialogs::warning(this, loaded.error);
        return false;
    }
    if (!loaded.has_value()) {
        // Deleted by another window or client since it was listed.
        Dialogs::warning(this, QStringLiteral("文稿【%1】已不存在！").arg(article_number_));
        return false;
    }
    binder_->fill(model_.base());
    show_profit();
    for (QLineEdit *box : std::as_const(boxes_))
        box->setCursorPosition(0);
    return true;
}

void ArticleEditorWindow::show_profit()
{
    const QString profit = QStringLiteral("文章利润");
    profit_label_->setText(is_column_masked(profit) ? mask_of(profit) : money_text(model_.base().amount(profit)));
    show_stored_category();
}

void ArticleEditorWindow::show_stored_category()
{
    // The pick list names the stored category, or none for a user who may
    // not see it: its first item is no category of this manuscript.
    auto *combo = findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"));
    const QString column = QStringLiteral("代写计费类别");
    const QString code = binder_->masked(column) ? QString() : model_.base().text(column);
    int at = -1;
    for (int i = 0; !code.isEmpty() && i < combo->count() && at < 0; ++i)
        if (fee_category_code(combo->itemText(i)) == code)
            at = i;
    combo->setCurrentIndex(at);
}

void ArticleEditorWindow::fill_editor_fee_categories()
{
    auto *combo = findChild<QComboBox *>(QStringLiteral("组合框_代写计价类别"));
    const std::optional<QStringList> items = shown_read(this, client_fee_category_items(SharedDatabase::db()));
    if (!items)
        return;
    combo->clear();
    combo->addItems(*items);
    show_stored_category();
}

void ArticleEditorWindow::lock_editor()
{
    for (QWidget *w : std::as_const(lockable_))
        w->setEnabled(false);
    locked_ = true;
}

void ArticleEditorWindow::unlock_editor()
{
    for (QWidget *w : std::as_const(lockable_))
        w->setEnabled(true);
    const bool receiver = rights_.change_receiver;
    boxes_.value(QStringLiteral("编辑框_收稿人"))->setEnabled(receiver);
    findChild<QComboBox *>(QStringLiteral("组合框_收稿人"))->setEnabled(receiver);
    // A masked box takes nothing from its pick list or date picker either.
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (!binder_->masked(r.column) || r.box.isEmpty())
            continue;
        QString stem = r.box.mid(r.box.indexOf(QLatin1Char('_')) + 1);
        if (stem == QStringLiteral("稿件处理情况"))
            stem = QStringLiteral("处理情况");
        for (const QString &prefix : {QStringLiteral("组合框_"), QStringLiteral("日期框_")})
            if (QWidget *w = findChild<QWidget *>(prefix + stem))
                w->setEnabled(false);
        if (auto *combo = findChild<QComboBox *>(r.box))
            combo->setEnabled(false);
    }
    locked_ = false;
}

void ArticleEditorWindow::rebuild_document_name()
{
    if (rights_.hides_document_name())
        return;
    // A masked part holds nothing to read: the name takes its stored value.
    auto part = [this](const QString &column, const QString &box) {
        return binder_->masked(column) ? model_.base().text(column) : boxes_.value(box)->text();
    };
    boxes_.value(QStringLiteral("编辑框_文档名称"))
        ->setText(editor_document_name(article_number_,
                                       part(QStringLiteral("发表刊物"), QStringLiteral("编辑框_发表刊物")),
                                       part(QStringLiteral("作者姓名"), QStringLiteral("编辑框_作者名")),
                                       part(QStringLiteral("文章标题"), QStringLiteral("编辑框_文章标题"))));
}

QString ArticleEditorWindow::upload_document_name() const
{
    if (!rights_.hides_document_name())
        return boxes_.value(QStringLiteral("编辑框_文档名称"))->text();
    // The box shows "***": the document keeps its stored name, or is named
    // from the record, which the user cannot have changed where it is hidden.
    auto value = [this](const char *column) { return model_.base().text(QString::fromUtf8(column)); };
    if (!value("文档名称").isEmpty())
        return value("文档名称");
    const QString journal_box = boxes_.value(QStringLiteral("编辑框_发表刊物"))->text();
    return editor_document_name(article_number_,
                                rights_.hides(QStringLiteral("发表刊物")) ? value("发表刊物") : journal_box,
                                value("作者姓名"), value("文章标题"));
}

void ArticleEditorWindow::box_changed(const QString &column)
{
    // The name follows author, title and journal as the user changes them.
    if (column == QStringLiteral("发表刊物") || column == QStringLiteral("作者姓名")
        || column == QStringLiteral("文章标题")) {
        rebuild_document_name();
        return;
    }
    const QStringList totals = fee_totals_following(kEditorForm, column);
    if (totals.isEmpty())
        return;
    // A total the user typed stands until one of its parts changes again.
    for (const QString &t : totals)
        binder_->forget_edit(t);
    show_totals();
}

void ArticleEditorWindow::show_totals()
{
    RowValues edits;
    for (const QString &c : binder_->edited_columns()) {
        QString why;
        const QVariant v = binder_->value(c, &why);
        if (why.isEmpty())
            edits << qMakePair(c, v);
    }
    // A hidden price looked up for the picked category counts as picked.
    if (held_writing_price_ && !binder_->edited_columns().contains(QStringLiteral("代写单价")))
        edits << qMakePair(QStringLiteral("代写单价"), QVariant(*held_writing_price_));
    QStringList changed;
    for (const auto &e : edits)
        changed << e.first;
    // A masked total shows its mask; a masked part takes its stored value.
    for (const auto &[column, value] : fee_totals_derived(kEditorForm, merged_row(model_.base(), edits), changed))
        binder_->show_value(column, value);
}

void ArticleEditorWindow::press_modify()
{
    if (!SharedDatabase::ensure_open()) {
        // The guard closes the window when the connection is gone for good.
        locked_ = true;
        QDialog::reject();
        return;
    }
    unlock_editor();
}

void ArticleEditorWindow::press_save()
{
    if (!SharedDatabase::ensure_open()) {
        locked_ = true;
        QDialog::reject();
        return;
    }
    if (locked_) {
        Dialogs::information(this, kLockedSave);
        return;
    }
    // Unreadable dates and amounts the user typed are refused at their box
    // before anything is written.
    QList<TypedBox> typed;
    for (const EditorSaveRow &r : editor_save_rows()) {
        if (!std::as_const(*binder_).edited(r.column))
            continue;
        if (r.kind == EditorValueKind::Date || r.kind == EditorValueKind::Number)
            typed << TypedBox{boxes_.value(r.box), r.column,
                              r.kind == EditorValueKind::Date ? TypedKind::Date : TypedKind::Amount};
    }
    if (!typed_boxes_readable(this, typed))
        return;
    // An upload waits under this window's own name: the row is written
    // first, and the document columns follow once the file has its name.
    const bool staged = is_staged_document_file_name(uploaded_name_);
    const QString desired_name = upload_document_name();
    last_save_ = EditorSaveResult();
    const EditSave merged = save_edits(this, kTitle, &model_, binder_, [this, staged](const RowValues &changes) {
        RowValues held;
        for (const auto &c : changes) {
            if (!staged || c.first != QStringLiteral("文档名称"))
                held << c;
        }
        last_save_ =
            save_editor_changes(SharedDatabase::db(), &model_, held, rights_, staged ? QString() : upload_extension_,
                                staged ? QString() : uploaded_name_, staged ? QString() : uploaded_document_name_);
        EditSave s = last_save_.merge;
        s.ok = last_save_.ok;
        s.refusal = last_save_.refusal;
        s.message = last_save_.message;
        return s;
    });
    if (!merged.ok) {
        // Nothing was written; the window stays open for another try (a
        // conflict offered the stored row as the next base).
        if (last_save_.message.isEmpty())
            last_save_.message = merged.message;
        // A manuscript deleted elsewhere takes no edit: the way on is back
        // to the list, or the typing stays in sight.
        if (merged.gone && Dialogs::question(this, kGoneClose, kTitle))
            leave();
        return;
    }
    show_profit();
    if (last_save_.rename_document) {
        // The column follows the store: a name the store did not take is not written.
        QPointer<ArticleEditorWindow> self(this);
        const EditorSaveResult saved = last_save_;
        begin_wait();
        const QString problem = rename_on_store(saved);
        if (!self)
            return;
        QString message;
        Outcome stored = Outcome::success();
        if (!problem.isEmpty()) {
            // The name of the file that is there stays (or becomes) the stored one.
            message = kDocumentRenameFailed.arg(saved.stored_document_name, problem);
            if (saved.store_fallback) {
                stored = store_document_name(SharedDatabase::db(), article_number_, saved.stored_document_name);
                if (stored)
                    last_save_.written << QStringLiteral("文档名称");
                else
                    message += QLatin1Char('\n') + stored.message;
            }
        } else if ((stored = store_document_name(SharedDatabase::db(), article_number_, saved.document_name))) {
            last_save_.written << QStringLiteral("文档名称");
        } else {
            // The store holds the new name; the next save tries the column again.
            message = kDocumentNameNotStored.arg(saved.document_name, stored.message);
        }
        // The name as stored now is the base of the next save.
        const Fetched<Row> now = model_.load(SharedDatabase::db(), article_number_);
        if (now.has_value())
            binder_->fill(model_.base());
        if (!stored && now.has_value())
            binder_->show_value(QStringLiteral("文档名称"), saved.document_name);
        if (!end_wait())
            return;
        if (!message.isEmpty())
            Dialogs::warning(this, message);
    }
    if (staged) {
        QPointer<ArticleEditorWindow> self(this);
        begin_wait();
        const QString problem = place_upload(desired_name);
        if (!self || !end_wait())
            return;
        if (!problem.isEmpty())
            Dialogs::warning(this, problem);
    }
    // What was uploaded is the stored document now: the next save starts
    // from there. An upload that could not take its name waits for the next.
    if (!is_staged_document_file_name(uploaded_name_)) {
        upload_extension_.clear();
        uploaded_name_.clear();
        uploaded_document_name_.clear();
    }
    lock_editor();
}

QString ArticleEditorWindow::rename_on_store(const EditorSaveResult &result)
{
    if (const Outcome free = check_document_name_free(SharedDatabase::db(), article_number_, result.document_name,
                                                      model_.base().text(QStringLiteral("后缀名")));
        !free)
        return free.message;
    const FtpResult renamed =
        place_document_on_store(result.rename_from.mid(1), result.rename_to, {}, result.missing_ok);
    return renamed.ok ? QString() : renamed.message;
}

QString ArticleEditorWindow::place_upload(const QString &wanted)
{
    // The name stored is the one the store lists the file under.
    const QString name = document_name_on_store(wanted, upload_extension_);
    const QSqlDatabase db = SharedDatabase::db();
    const QStringList columns = {QStringLiteral("文档名称"), QStringLiteral("后缀名")};
    const Fetched<Row> read =
        read_row(db, QStringLiteral("文章信息表"), article_number_, columns, QStringLiteral("文章编号"));
    if (!read.has_value())
        return read.ok() ? QStringLiteral("文稿【%1】已不存在").arg(article_number_) : read.error;
    const QString stored_name = read->text(QStringLiteral("文档名称"));
    const QString stored_extension = read->text(QStringLiteral("后缀名"));
    auto keep_stored = [&](const QString &why) {
        binder_->show_value(QStringLiteral("文档名称"), stored_name);
        return why;
    };
    const QString target = ftp_document_file_name(name, upload_extension_);
    if (target.isEmpty())
        return keep_stored(kDocumentNotPlaced.arg(name, QStringLiteral("文档名称不能用作文件名")));
    if (const Outcome free = check_document_name_free(db, article_number_, name, upload_extension_); !free)
        return keep_stored(kDocumentNotPlaced.arg(target, free.message));
    // Only the document this row names may give way to the new upload.
    const QString own = stored_extension.isEmpty() ? QString() : ftp_document_file_name(stored_name, stored_extension);
    const QString staged = uploaded_name_;
    QPointer<ArticleEditorWindow> self(this);
    const FtpResult placed = place_document_on_store(staged, target, own);
    if (!self)
        return {};
    if (!placed.ok)
        return keep_stored(kDocumentNotPlaced.arg(target, placed.message));
    if (const Outcome stored = store_document(db, article_number_, name, upload_extension_); !stored) {
        // Unnamed by the row, the file goes back to this window's own name.
        if (!place_document_on_store(target, staged).ok && self)
            uploaded_name_ = target;
        return self ? keep_stored(kDocumentNameNotStored.arg(name, stored.message)) : QString();
    }
    uploaded_name_ = target;
    last_save_.written << QStringLiteral("文档名称") << QStringLiteral("后缀名");
    // The stored name is the base of the next save.
    if (model_.load(db, article_number_).has_value())
        binder_->refill_untouched(model_.base());
    binder_->show_value(QStringLiteral("文档名称"), name);
    return {};
}

void ArticleEditorWindow::begin_wait()
{
    // Nothing is saved or uploaded again while the store works for this window.
    ++waiting_;
    save_->setEnabled(false);
    upload_->setEnabled(false);
    modify_->setEnabled(false);
}

bool ArticleEditorWindow::end_wait()
{
    if (--waiting_ > 0)
        return true;
    save_->setEnabled(!locked_);
    upload_->setEnabled(!locked_);
    modify_->setEnabled(true);
    if (!close_pending_)
        return true;
    close_pending_ = false;
    locked_ = true;
    discard_staged_document(uploaded_name_);
    QDialog::reject();
    return false;
}

void ArticleEditorWindow::press_choose()
{
    const QString path = Dialogs::open_file(this, QStringLiteral("选择文稿"));
    if (!path.isEmpty())
        findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->setText(path);
}

void ArticleEditorWindow::press_upload()
{
    const QString path = findChild<QLineEdit *>(QStringLiteral("编辑框_拟传文稿"))->text();
    if (path.isEmpty()) {
        Dialogs::information(this, kChooseFile);
        return;
    }
    // The waits run the events: check `this` after each of them.
    QPointer<ArticleEditorWindow> self(this);
    begin_wait();
    const FtpSettings &s = app_state().ftp_settings;
    FtpSettingsInput input{s.host, QString::number(s.port), s.user, s.password, s.name_conversion};
    const bool reachable = test_ftp_settings(input).ok;
    if (!self)
        return;
    if (!reachable || close_pending_) {
        if (end_wait())
            Dialogs::warning(this, kFtpFailed);
        return;
    }
    // A name of this window's own until the row is written: never another
    // manuscript's document, and the stored one stays until the save.
    const QString extension = ftp_document_extension(path);
    const QString remote = staged_document_file_name(extension);
    const Outcome started = upload_document(path, remote, QStringLiteral("/"));
    if (!started) {
        if (end_wait())
            Dialogs::warning(this, ftp_failure_text(kUploadWhat, {}, {}, started.message));
        return;
    }
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setValue(0);
    progress_timer_->start();
    const FtpWaitResult waited = wait_for_upload(1000);
    if (!self)
        return;
    progress_timer_->stop();
    if (waited.completed()) {
        // Only a file that reached the store changes the stored extension;
        // an earlier upload never saved gives way.
        discard_staged_document(uploaded_name_);
        upload_extension_ = extension;
        uploaded_name_ = remote;
        uploaded_document_name_.clear();
        progress_->setValue(100);
    } else {
        progress_->setValue(0);
        progress_->setFormat(kUploadFailed);
    }
    if (!end_wait())
        return;
    if (waited.completed())
        Dialogs::information(this, kUploadDone);
    else
        Dialogs::warning(this, waited.message.isEmpty()
                                   ? kUploadFailed
                                   : ftp_failure_text(kUploadWhat, waited.reason, waited.detail, waited.message));
}

void ArticleEditorWindow::reject()
{
    // The close button and Escape both end here.
    if (close_pending_ || (!locked_ && !Dialogs::ok_cancel(this, kCloseQuestion, kCloseTitle)))
        return;
    leave();
}

void ArticleEditorWindow::leave()
{
    if (waiting_ > 0) {
        // The store still works for this window: it goes out of sight now and
        // closes once the wait has ended.
        close_pending_ = true;
        hide();
        return;
    }
    // An upload never saved with the manuscript is not kept.
    discard_staged_document(uploaded_name_);
    QDialog::reject();
}

bool ArticleEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->objectName() == kQuantityBox) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint() && !editor_quantity_char_allowed(text.at(0))) {
            Dialogs::information(this, kNumbersOnly);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        auto *picker = qobject_cast<QDateEdit *>(watched);
        QLineEdit *box = picker ? date_boxes_.value(picker) : nullptr;
        if (box && !box->text().isEmpty()) {
            const QDateTime date = date_from_text(box->text());
            if (date.isValid()) {
                setting_picker_ = true;
                picker->setDate(date.date());
                setting_picker_ = false;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace manudesk
