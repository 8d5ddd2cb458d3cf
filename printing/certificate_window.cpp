/*
 * Lays out the certificate form, fills it from a stored template and an article, and shows or
 * prints the resulting report. Choosing a template or an article refreshes the item boxes and then
 * rebuilds the preview, which reads everything back from the boxes, so the form and not the stored
 * template decides what is drawn. The current template, its list position and the current article
 * live in a state object that outlasts the window. A batch sends each ticked article through the
 * same steps and runs the event loop between prints, so it has to expect the window to close at
 * those points.
 */
#include "printing/certificate_window.h"
#include "printing/pages_print.h"

#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/settings.h"
#include "printing/local_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manudesk {

// There is one state for the whole process, created on first use. A window opened later therefore
// starts from the template position an earlier one left behind.
CertificateWindowState &certificate_window_state()
{
    static CertificateWindowState state;
    return state;
}

namespace {

// Two items have combo names that do not follow the pattern. The rest are built from the item
// name: 正文1 gives 组合框_正文1数据字段.
QString field_combo_name(const QString &item)
{
    if (item == QStringLiteral("抬头内容"))
        return QStringLiteral("组合框_抬头数据字段");
    if (item == QStringLiteral("抬头称谓"))
        return QStringLiteral("组合框_称谓数据字段");
    return QStringLiteral("组合框_") + item + QStringLiteral("数据字段");
}

// The sample certificate the form starts with.
const QMap<QString, QString> &sample_items()
{
    // Keyed by the same item names as the tab pages. The constructor looks the texts up with
    // value(), so an item without an entry here would start empty.
    static const QMap<QString, QString> sample = {
        {QStringLiteral("抬头内容"), QStringLiteral("张明")},
        {QStringLiteral("抬头称谓"), QStringLiteral("老师")},
        {QStringLiteral("落款名称"), QStringLiteral("《教育研究与实践》杂志社")},
        {QStringLiteral("落款时间"), QStringLiteral("2016年11月29日")},
        {QStringLiteral("正文1"), QStringLiteral("您的作品《")},
        {QStringLiteral("正文2"), QStringLiteral("浅谈小学语文阅读教学的有效性")},
        {QStringLiteral("正文3"), QStringLiteral("》发表于《")},
        {QStringLiteral("正文4"), QStringLiteral("教育研究与实践")},
        {QStringLiteral("正文5"), QStringLiteral("》")},
        {QStringLiteral("正文6"), QStringLiteral("2016年1月")},
        {QStringLiteral("正文7"), QStringLiteral("，在当前评奖中荣获一等奖。特颁此证，以资纪念。")},
        {QStringLiteral("正文8"), QString()},
        {QStringLiteral("附加内容1"), QStringLiteral("《教育研究与实践》为国内公开发行的教育类学术期刊。")},
        {QStringLiteral("附加内容2"), QString()}};
    return sample;
}

QLineEdit *number_box(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    // The box owns its validator, so both go together. The validator guards typing; build_preview
    // and the saving methods still check the whole set through lengths_readable.
    e->setValidator(new TypedValidator(TypedKind::WholeNumber, e));
    e->setMaximumWidth(60);
    return e;
}

QToolButton *tool(const QString &name, const QString &tip, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setText(text);
    return b;
}

} // namespace

// ---------------------------------------------------------------- dialogs

CertificateAddDialog::CertificateAddDialog(const QString &proposed_number, QWidget *parent) : QDialog(parent)
{
    setObjectName(certificate_texts::kAddTitle);
    setWindowTitle(certificate_texts::kAddTitle);
    auto *grid = new QGridLayout(this);
    number_ = new QLineEdit(proposed_number, this);
    number_->setObjectName(QStringLiteral("编辑框_新模板编号"));
    // The number was fixed by the caller before the dialog opened, and the caller reads it back
    // unchanged through number(). The user supplies just the name.
    number_->setReadOnly(true);
    name_ = make_edit(QStringLiteral("编辑框_新模板名称"), this);
    auto *l1 = new QLabel(QStringLiteral("新模板编号"), this);
    l1->setObjectName(QStringLiteral("标签1"));
    auto *l2 = new QLabel(QStringLiteral("新模板名称"), this);
    l2->setObjectName(QStringLiteral("标签2"));
    auto *ok = make_button(QStringLiteral("按钮_确定并保存"), QStringLiteral("确定并保存"), this);
    auto *cancel = make_button(QStringLiteral("按钮_取消"), QStringLiteral("取消"), this);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(number_, 0, 1, 1, 2);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(name_, 1, 1, 1, 2);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, [this] {
        // An empty name keeps the dialog open with confirmed_ untouched. The text is not trimmed,
        // so a name made of spaces passes this test.
        if (name_->text().isEmpty()) {
            Dialogs::information(this, certificate_texts::kNameNeeded);
            return;
        }
        confirmed_ = true;
        accept();
    });
    // 取消 withdraws a confirmation and closes the dialog.
    connect(cancel, &QPushButton::clicked, this, [this] {
        confirmed_ = false;
        reject();
    });
}

QString CertificateAddDialog::number() const
{
    return number_->text();
}
QString CertificateAddDialog::name() const
{
    return name_->text();
}

CertificateRenameDialog::CertificateRenameDialog(CertificateStore &store, const QString &number, QWidget *parent)
    : QDialog(parent)
    , store_(store)
    , number_(number)
{
    setObjectName(certificate_texts::kRenameTitle);
    setWindowTitle(certificate_texts::kRenameTitle);
    auto *grid = new QGridLayout(this);
    auto *l1 = new QLabel(QStringLiteral("当前名称"), this);
    l1->setObjectName(QStringLiteral("标签1"));
    name_ = make_edit(QStringLiteral("编辑框_当前名称"), this);
    auto *ok = make_button(QStringLiteral("按钮_确定修改"), QStringLiteral("确定修改"), this);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(ok, 1, 1);
    // The name as stored at opening is kept beside the editable one, because rename takes both the
    // old and the new name. If the template cannot be loaded, both start empty. The dialog holds a
    // reference to the store, which must outlive it.
    if (const auto t = store_.load(number_))
        old_name_ = t->name;
    name_->setText(old_name_);
    connect(ok, &QPushButton::clicked, this, [this] {
        const CertificateResult r = store_.rename(number_, old_name_, name_->text());
        // A refused rename leaves the dialog open with the typed name, so the user can change it
        // and press again. Accepting comes only after success and its message.
        if (!r.ok) {
            Dialogs::information(this, r.message);
            return;
        }
        Dialogs::information(this, r.message);
        accept();
    });
}

// ---------------------------------------------------------------- window

CertificateWindow::CertificateWindow(const QStringList &article_numbers, QWidget *parent) : QDialog(parent)
{
    setObjectName(certificate_texts::kTitle);
    setWindowTitle(certificate_texts::kTitle);
    resize(1240, 740);
    auto *outer = new QHBoxLayout(this);

    // Left panel.
    auto *left = new QGroupBox(this);
    left->setObjectName(QStringLiteral("分组框_左侧"));
    auto *ll = new QVBoxLayout(left);
    auto *strip = new QWidget(left);
    strip->setObjectName(QStringLiteral("外形框_模板列表菜单框"));
    auto *sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    auto *l19 = new QLabel(QStringLiteral("模板列表"), strip);
    l19->setObjectName(QStringLiteral("标签19"));
    sl->addWidget(l19);
    auto *add_b =
        tool(QStringLiteral("超级按钮_添加模板"), QStringLiteral("添加新模板"), QStringLiteral("添加"), strip);
    auto *mod_b =
        tool(QStringLiteral("超级按钮_修改模板"), QStringLiteral("修改当前选中模板"), QStringLiteral("改名"), strip);
    auto *del_b =
        tool(QStringLiteral("超级按钮_删除模板"), QStringLiteral("删除当前选中模板"), QStringLiteral("删除"), strip);
    auto *sav_b =
        tool(QStringLiteral("超级按钮_保存模板"), QStringLiteral("保存当前选中模板"), QStringLiteral("保存"), strip);
    auto *ref_b =
        tool(QStringLiteral("超级按钮_刷新模板"), QStringLiteral("刷新模板列表"), QStringLiteral("刷新"), strip);
    auto *help_b = tool(QStringLiteral("超级按钮_帮助"), QStringLiteral("查看帮助信息"), QStringLiteral("?"), strip);
    for (QToolButton *b : {add_b, mod_b, del_b, sav_b, ref_b, help_b})
        sl->addWidget(b);
    ll->addWidget(strip);
    templates_ = new QListWidget(left);
    templates_->setObjectName(QStringLiteral("列表框_证书模板列表"));
    ll->addWidget(templates_, 1);
    auto *alist = new QWidget(left);
    alist->setObjectName(QStringLiteral("外形框_待打印文章列表"));
    auto *al = new QVBoxLayout(alist);
    al->setContentsMargins(0, 0, 0, 0);
    auto *ah = new QHBoxLayout;
    auto *l50 = new QLabel(QStringLiteral("待打印文章列表"), alist);
    l50->setObjectName(QStringLiteral("标签50"));
    toggle_ = make_button(QStringLiteral("按钮_全选控制"), QStringLiteral("全选"), alist);
    ah->addWidget(l50);
    ah->addStretch();
    ah->addWidget(toggle_);
    al->addLayout(ah);
    articles_ = new QTableWidget(alist);
    articles_->setObjectName(QStringLiteral("高级表格_待打印文章列表"));
    articles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    articles_->setSelectionMode(QAbstractItemView::SingleSelection);
    articles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    articles_->verticalHeader()->hide();
    al->addWidget(articles_);
    ll->addWidget(alist, 1);

    auto *paper_group = new QGroupBox(QStringLiteral("纸张设置"), left);
    paper_group->setObjectName(QStringLiteral("分组框_纸张设置"));
    auto *pg = new QGridLayout(paper_group);
    paper_ = new QComboBox(paper_group);
    paper_->setObjectName(QStringLiteral("组合框_证书纸型"));
    for (const PaperSize &p : certificate_paper_sizes())
        paper_->addItem(p.text);
    // The starting paper, width and height belong together: 238 by 170 mm. Setting the combo from
    // code does not run apply_paper_size, so the two boxes are given their numbers separately.
    paper_->setCurrentText(QStringLiteral("大20开 238*170 mm"));
    width_ = number_box(QStringLiteral("编辑框_打印宽度"), QStringLiteral("238"), paper_group);
    height_ = number_box(QStringLiteral("编辑框_打印高度"), QStringLiteral("170"), paper_group);
    orientation_ = new QComboBox(paper_group);
    orientation_->setObjectName(QStringLiteral("组合框_纸张方向"));
    orientation_->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    orientation_->setCurrentText(QStringLiteral("横向"));
    print_background_ = new QCheckBox(QStringLiteral("连证书背景一同打印"), paper_group);
    print_background_->setObjectName(QStringLiteral("选择框_背景打印"));
    content_left_ = number_box(QStringLiteral("编辑框_内容左起"), QStringLiteral("20"), paper_group);
    content_top_ = number_box(QStringLiteral("编辑框_内容上起"), QStringLiteral("50"), paper_group);
    content_width_ = number_box(QStringLiteral("编辑框_内容宽度"), QStringLiteral("150"), paper_group);
    content_height_ = number_box(QStringLiteral("编辑框_内容高度"), QStringLiteral("100"), paper_group);
    pg->addWidget(new QLabel(QStringLiteral("纸型"), paper_group), 0, 0);
    pg->addWidget(paper_, 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("纸张方向"), paper_group), 0, 4);
    pg->addWidget(orientation_, 0, 5);
    const QList<QPair<QString, QLineEdit *>> lengths = {
        {QStringLiteral("纸宽"), width_},           {QStringLiteral("纸高"), height_},
        {QStringLiteral("内容左"), content_left_},  {QStringLiteral("内容上"), content_top_},
        {QStringLiteral("内容宽"), content_width_}, {QStringLiteral("内容高"), content_height_}};
    int i = 0;
    for (const auto &[label, box] : lengths) {
        // Three lengths fit in a row, each taking a label column and a box column. 内容宽 has index
        // 4: row 1 + 4 / 3 = 2, label in column 2, box in column 3.
        const int row = 1 + i / 3, col = (i % 3) * 2;
        auto *cell = new QHBoxLayout;
        cell->addWidget(box);
        cell->addWidget(new QLabel(QStringLiteral("mm"), paper_group));
        pg->addWidget(new QLabel(label, paper_group), row, col);
        pg->addLayout(cell, row, col + 1);
        ++i;
    }
    // The six lengths fill rows 1 and 2, so a seventh would land in row 3 and collide with this
    // check box.
    pg->addWidget(print_background_, 3, 0, 1, 6);
    ll->addWidget(paper_group);

    auto *tabs = new QTabWidget(left);
    tabs->setObjectName(QStringLiteral("高级选择夹_证书内容"));
    const QList<QPair<QString, QStringList>> pages = {
        {QStringLiteral("抬头与落款"),
         {QStringLiteral("抬头内容"), QStringLiteral("抬头称谓"), QStringLiteral("落款名称"),
          QStringLiteral("落款时间")}},
        {QStringLiteral("正文项目组1"),
         {QStringLiteral("正文1"), QStringLiteral("正文2"), QStringLiteral("正文3"), QStringLiteral("正文4")}},
        {QStringLiteral("正文项目项2"),
         {QStringLiteral("正文5"), QStringLiteral("正文6"), QStringLiteral("正文7"), QStringLiteral("正文8")}},
        {QStringLiteral("附加内容"), {QStringLiteral("附加内容1"), QStringLiteral("附加内容2")}}};
    bool first_page = true;
    for (const auto &[title, items] : pages) {
        auto *page = new QWidget(tabs);
        auto *g = new QGridLayout(page);
        int row = 0;
        for (const QString &item : items) {
            auto *edit = new QLineEdit(sample_items().value(item), page);
            edit->setObjectName(QStringLiteral("编辑框_") + item);
            auto *combo = new QComboBox(page);
            combo->setObjectName(field_combo_name(item));
            // Being editable also matters for loading: setCurrentText then shows a stored field
            // name that is not in the list, where a fixed combo would ignore it.
            combo->setEditable(true);
            combo->addItems(certificate_data_fields());
            combo->setCurrentText(certificate_texts::kNone);
            // An emptied field reads 无 again.
            connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [combo] {
                if (combo->currentText().isEmpty())
                    combo->setEditText(certificate_texts::kNone);
            });
            g->addWidget(new QLabel(item, page), row, 0);
            g->addWidget(edit, row, 1);
            // The first page labels each field plainly 数据字段, while later pages put the item's name
            // in front, as in 正文5数据字段.
            g->addWidget(new QLabel(first_page ? QStringLiteral("数据字段") : item + QStringLiteral("数据字段"), page),
                         row, 2);
            g->addWidget(combo, row, 3);
            // load_items and item_values look boxes up by name and use the result without a null
            // test. Each name that the store's items or certificate_item_names can yield must
            // therefore have an entry in `pages`.
            item_boxes_.insert(item, edit);
            field_boxes_.insert(item, combo);
            ++row;
        }
        // The empty row below the last item takes the spare height, so a page with two items keeps
        // them at the top instead of spreading them out.
        g->setRowStretch(row, 1);
        tabs->addTab(page, title);
        first_page = false;
    }
    ll->addWidget(tabs);
    outer->addWidget(left, 2);

    // Right column.
    auto *right = new QVBoxLayout;
    auto *top = new QGroupBox(this);
    top->setObjectName(QStringLiteral("分组框_右上"));
    auto *tg = new QGridLayout(top);
    body_ = make_edit(QStringLiteral("编辑框_RTF模板"), top);
    auto *pick_body = make_button(QStringLiteral("按钮_选择模板"), QStringLiteral("选择RTF"), top);
    auto *edit_body = make_button(QStringLiteral("按钮_编辑RTF模板"), QStringLiteral("编辑RTF"), top);
    auto *preview_b = make_button(QStringLiteral("按钮_预览效果"), QStringLiteral("预览效果"), top);
    auto *batch_b = make_button(QStringLiteral("按钮_批量打印"), QStringLiteral("批量打印"), top);
    auto *l14 = new QLabel(QStringLiteral("RTF模板"), top);
    l14->setObjectName(QStringLiteral("标签14"));
    tg->addWidget(l14, 0, 0);
    tg->addWidget(body_, 0, 1, 1, 3);
    auto *band = new QHBoxLayout;
    for (QPushButton *b : {pick_body, edit_body, preview_b, batch_b})
        band->addWidget(b);
    tg->addLayout(band, 0, 4);
    picture_ = make_edit(QStringLiteral("编辑框_证书图片"), top);
    auto *pick_picture = tool(QStringLiteral("超级按钮_选择证书背景图"), QStringLiteral("选择要作为背景参考图的图片"),
                              QStringLiteral("..."), top);
    auto *l43 = new QLabel(QStringLiteral("证书参考背景图"), top);
    l43->setObjectName(QStringLiteral("标签43"));
    tg->addWidget(l43, 1, 0);
    tg->addWidget(picture_, 1, 1, 1, 3);
    tg->addWidget(pick_picture, 1, 4, Qt::AlignLeft);
    seal_ = make_edit(QStringLiteral("编辑框_印章路径"), top);
    seal_diameter_ = number_box(QStringLiteral("编辑框_印章直径"), QStringLiteral("40"), top);
    seal_left_ = number_box(QStringLiteral("编辑框_印章左起位"), QStringLiteral("120"), top);
    seal_top_ = number_box(QStringLiteral("编辑框_印章上起位"), QStringLiteral("120"), top);
    auto *pick_seal = tool(QStringLiteral("超级按钮_选择印章图"), QStringLiteral("选择要作为背景参考图的图片"),
                           QStringLiteral("..."), top);
    auto *l20 = new QLabel(QStringLiteral("印章图片"), top);
    l20->setObjectName(QStringLiteral("标签20"));
    tg->addWidget(l20, 2, 0);
    tg->addWidget(seal_, 2, 1, 1, 3);
    auto *seal_area = new QHBoxLayout;
    for (const auto &[label, box] : QList<QPair<QString, QLineEdit *>>{{QStringLiteral("印章直径"), seal_diameter_},
                                                                       {QStringLiteral("左起位"), seal_left_},
                                                                       {QStringLiteral("上起位"), seal_top_}}) {
        seal_area->addWidget(new QLabel(label, top));
        seal_area->addWidget(box);
        seal_area->addWidget(new QLabel(QStringLiteral("mm"), top));
    }
    seal_area->addWidget(pick_seal);
    tg->addLayout(seal_area, 2, 4);
    right->addWidget(top);
    auto *main_group = new QGroupBox(this);
    main_group->setObjectName(QStringLiteral("分组框_右主"));
    auto *ml = new QVBoxLayout(main_group);
    view_ = new ReportView(main_group);
    view_->setObjectName(QStringLiteral("打印显示器1"));
    ml->addWidget(view_);
    progress_ = new QProgressBar(main_group);
    progress_->setObjectName(QStringLiteral("进度条_批量打印"));
    // %v is the number of certificates handled so far and %m the number ticked, as in 3/10.
    progress_->setFormat(QStringLiteral("批量打印 %v/%m"));
    progress_->hide();
    ml->addWidget(progress_);
    right->addWidget(main_group, 1);
    outer->addLayout(right, 3);

    // Events.
    connect(templates_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list loses its current item, and there is no template to load
        // then.
        if (row >= 0)
            load_template();
    });
    // The signal also comes when the current cell moves sideways within one row, so that too
    // reloads the article's items and redraws.
    connect(articles_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { select_article(row); });
    connect(preview_b, &QPushButton::clicked, this, &CertificateWindow::build_preview);
    // `activated` and `clicked` report the user's actions, not changes made by code. load_template
    // can thus set these controls one after another and draw once at the end.
    connect(orientation_, &QComboBox::activated, this, [this](int) { build_preview(); });
    connect(print_background_, &QCheckBox::clicked, this, [this] { build_preview(); });
    connect(paper_, &QComboBox::activated, this, [this](int index) { apply_paper_size(paper_->itemText(index)); });
    connect(batch_b, &QPushButton::clicked, this, &CertificateWindow::batch_print);
    connect(toggle_, &QPushButton::clicked, this, &CertificateWindow::toggle_all);
    connect(ref_b, &QToolButton::clicked, this, &CertificateWindow::fill_template_list);
    connect(add_b, &QToolButton::clicked, this, &CertificateWindow::add_template);
    connect(sav_b, &QToolButton::clicked, this, &CertificateWindow::save_template);
    connect(del_b, &QToolButton::clicked, this, &CertificateWindow::delete_template);
    connect(mod_b, &QToolButton::clicked, this, &CertificateWindow::rename_template);
    connect(help_b, &QToolButton::clicked, this, [this] { open_document_or_say(this, certificate_help_path()); });
    connect(pick_body, &QPushButton::clicked, this, [this] {
        certificate_default_body();
        pick(body_, QStringLiteral("选择证书正文模板"), body_file_filter());
    });
    connect(edit_body, &QPushButton::clicked, this, [this] {
        // The path is tested for being empty here; a path that cannot be opened is left to
        // open_document_or_say.
        if (body_->text().isEmpty()) {
            Dialogs::information(this, certificate_texts::kNoBody);
            return;
        }
        open_document_or_say(this, body_->text());
    });
    connect(pick_picture, &QToolButton::clicked, this, [this] {
        pick(picture_, QStringLiteral("选择证书背景图"), QStringLiteral("JPG图片 (*.jpg *.jpeg)"),
             QFileInfo(certificate_default_picture()).absolutePath());
    });
    connect(pick_seal, &QToolButton::clicked, this, [this] {
        pick(seal_, QStringLiteral("选择印章图片"), QStringLiteral("JPG图片 (*.jpg *.jpeg)"),
             QFileInfo(certificate_default_seal()).absolutePath());
    });

    // Opening.
    store_ = std::make_unique<CertificateStore>();
    // A new installation starts with our certificate.
    if (store_->created() && store_->is_open())
        store_->add_shipped_template();
    // The article list goes first because it records the current article, which the template's
    // bound items need when fill_template_list loads them.
    build_article_list(article_numbers);
    if (usable_)
        fill_template_list();
}

void CertificateWindow::pick(QLineEdit *box, const QString &caption, const QString &filter, const QString &folder)
{
    const QString path = Dialogs::open_file(this, caption, filter, folder.isEmpty() ? report_folder() : folder);
    // An empty path means nothing was chosen: the box keeps its text and the preview is not
    // rebuilt.
    if (path.isEmpty())
        return;
    box->setText(path);
    build_preview();
}

void CertificateWindow::build_article_list(const QStringList &numbers)
{
    // Blocked to the end of the method, so setCurrentCell below does not start select_article.
    // Otherwise items would be loaded and a preview drawn before the template list is filled.
    QSignalBlocker block(articles_);
    articles_->clear();
    articles_->setColumnCount(4);
    articles_->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("文章编号"), QStringLiteral("作者姓名")});
    articles_->setRowCount(int(numbers.size()));
    for (int row = 0; row < numbers.size(); ++row) {
        auto *tick = new QTableWidgetItem;
        // The flags leave out editing but keep the tick box usable, which the table's
        // NoEditTriggers setting does not affect.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        articles_->setItem(row, 0, tick);
        articles_->setItem(row, 1, new QTableWidgetItem(QString::number(row + 1)));
        articles_->setItem(row, 2, new QTableWidgetItem(numbers.at(row)));
        // The author is read separately for each article, so opening the window costs one lookup
        // per row.
        articles_->setItem(row, 3, new QTableWidgetItem(article_author(SharedDatabase::db(), numbers.at(row))));
    }
    articles_->setColumnWidth(0, 40);
    articles_->setColumnWidth(1, 40);
    articles_->setColumnWidth(2, 120);
    articles_->setColumnWidth(3, 100);
    fit_key_columns(articles_);
    if (!numbers.isEmpty()) {
        articles_->setCurrentCell(0, 1);
        // With the table's signals blocked, the selected article has to be recorded by hand.
        certificate_window_state().article_number = numbers.first();
    }
}

void CertificateWindow::select_article(int row)
{
    // The row is -1 when the table has no current cell, and item() would give a null pointer for
    // it.
    if (row < 0 || row >= articles_->rowCount())
        return;
    certificate_window_state().article_number = articles_->item(row, 2)->text();
    // The item boxes must hold the new article's texts before the preview is built, because
    // build_preview takes them from the boxes.
    load_items();
    build_preview();
}

void CertificateWindow::fill_template_list()
{
    CertificateWindowState &s = certificate_window_state();
    {
        // Clearing and refilling would otherwise report passing current rows, and load_template
        // would overwrite the remembered position with them. The inner braces end this block
        // before the rest of the method runs.
        QSignalBlocker block(templates_);
        templates_->clear();
        for (const auto &[number, name] : store_->list()) {
            // The key rides with the item: past MB999 it is longer than five characters.
            auto *item = new QListWidgetItem(number + QLatin1Char('*') + name, templates_);
            item->setData(Qt::UserRole, number);
        }
    }
    // With no templates the items are still loaded, for an empty template number, so the preview
    // matches a state in which nothing is selected.
    if (templates_->count() == 0) {
        s.current_template.clear();
        load_items();
        build_preview();
        return;
    }
    // Selection goes by position, not by number. With position 3 remembered and three templates
    // left (0 to 2), nothing is selected. With position 1 remembered and that template deleted
    // from four, 1 is still in range and whichever template now stands there is loaded.
    if (s.remembered_position >= templates_->count()) {
        // The remembered template is gone: nothing is selected.
        s.current_template.clear();
        load_items();
        build_preview();
        return;
    }
    // Blocked so that the row change does not load the template as well; the direct call below
    // does it exactly once.
    QSignalBlocker block(templates_);
    templates_->setCurrentRow(s.remembered_position);
    load_template();
}

void CertificateWindow::load_template()
{
    CertificateWindowState &s = certificate_window_state();
    QListWidgetItem *item = templates_->currentItem();
    if (!item)
        return;
    // Position and number are recorded before anything is loaded: load_items reads the current
    // template from the state, and form_values, save_template and delete_template later act on the
    // same number.
    s.remembered_position = templates_->currentRow();
    s.current_template = item->data(Qt::UserRole).toString();
    if (const auto t = store_->load(s.current_template)) {
        body_->setText(t->body_path);
        picture_->setText(t->picture);
        seal_->setText(t->seal);
        content_width_->setText(QString::number(t->content_width));
        content_height_->setText(QString::number(t->content_height));
        content_left_->setText(QString::number(t->content_left));
        content_top_->setText(QString::number(t->content_top));
        // These two combos are not editable, so a stored text that is missing from their lists
        // leaves the present choice as it is.
        paper_->setCurrentText(t->paper);
        orientation_->setCurrentText(t->orientation);
        width_->setText(QString::number(t->print_width));
        height_->setText(QString::number(t->print_height));
        seal_left_->setText(QString::number(t->seal_left));
        seal_top_->setText(QString::number(t->seal_top));
        seal_diameter_->setText(QString::number(t->seal_diameter));
    }
    // Empty paths show the shipped files (saved only by a later save).
    if (body_->text().isEmpty())
        body_->setText(certificate_default_body());
    if (picture_->text().isEmpty())
        picture_->setText(certificate_default_picture());
    if (seal_->text().isEmpty())
        seal_->setText(certificate_default_seal());
    // Comes after the form is filled, as the preview uses both the form's values and the item
    // texts.
    load_items();
    build_preview();
}

void CertificateWindow::load_items()
{
    const CertificateWindowState &s = certificate_window_state();
    const QList<CertificateItem> items = store_->items(s.current_template);
    for (const CertificateItem &item : items) {
        // The text comes from the item and the current article together, so it changes with the
        // article for bound items. What the user typed into an item box without saving is replaced
        // here, also during a batch, which calls this method for each row.
        item_boxes_.value(item.name)->setText(certificate_item_text(SharedDatabase::db(), item, s.article_number));
        field_boxes_.value(item.name)->setCurrentText(item.field.isEmpty() ? certificate_texts::kNone : item.field);
    }
    // Placed after the loop so that today's date wins over a stored text or a bound column for
    // 落款时间. A date typed by hand lasts until the next template, article or batch row is loaded.
    item_boxes_.value(QStringLiteral("落款时间"))->setText(chinese_date_text(QDate::currentDate()));
}

CertificateTemplate CertificateWindow::form_values() const
{
    // The template's name is not on the form and stays unset here; add_template puts in its own
    // number and name. Callers run lengths_readable first, because the conversions below cannot
    // report a text they fail to read.
    CertificateTemplate t;
    t.number = certificate_window_state().current_template;
    t.body_path = body_->text();
    t.picture = picture_->text();
    t.seal = seal_->text();
    t.content_width = whole_from_text(content_width_->text());
    t.content_height = whole_from_text(content_height_->text());
    t.content_left = whole_from_text(content_left_->text());
    t.content_top = whole_from_text(content_top_->text());
    t.paper = paper_->currentText();
    t.orientation = orientation_->currentText();
    t.print_width = whole_from_text(width_->text());
    t.print_height = whole_from_text(height_->text());
    t.seal_left = whole_from_text(seal_left_->text());
    t.seal_top = whole_from_text(seal_top_->text());
    t.seal_diameter = whole_from_text(seal_diameter_->text());
    return t;
}

QList<CertificateItem> CertificateWindow::item_values() const
{
    QList<CertificateItem> out;
    // The list follows the order of certificate_item_names, not that of the tabs. The combo text
    // goes out as shown, so an item without a field is passed on with 无.
    for (const QString &name : certificate_item_names())
        out.append({name, item_boxes_.value(name)->text(), field_boxes_.value(name)->currentText()});
    return out;
}

bool CertificateWindow::build_preview()
{
    // Once a report has failed, the window is on its way out, and events that still arrive must
    // not draw or show the error again.
    if (!usable_)
        return false;
    // Every length is read by its reader here, not only when saving: "23.8" is
    // named, never drawn as 0.
    if (!lengths_readable())
        return false;
    // A bound column the user may not see puts nothing on paper (its item
    // text is empty), never "***".
    CertificatePage page;
    page.form = form_values();
    page.print_background = print_background_->isChecked();
    // Only the contents are needed here: the field bindings were already turned into text by
    // load_items.
    for (const CertificateItem &item : item_values())
        page.item_texts.insert(item.name, item.content);
    page.body_path = body_->text();
    Report report;
    if (!build_certificate_report(report, page)) {
        Dialogs::critical(this, certificate_texts::kReportFailed);
        usable_ = false;
        // The close is queued rather than done at once. This method can run inside the
        // constructor, before the dialog is shown, or inside a batch; the timer lets those callers
        // finish first, and it is dropped if the window is destroyed before then.
        QTimer::singleShot(0, this, &QDialog::reject);
        return false;
    }
    // Replaced only after a successful build, so report_ still holds the last good report after a
    // failure. batch_print prints from report_.
    report_ = report;
    view_->set_report(report_);
    return true;
}

void CertificateWindow::batch_print()
{
    // The pauses run the event loop: a second press must not start another batch.
    if (printing_)
        return;
    // The ticked rows are collected before the first print, so ticks changed during a pause do not
    // alter the running batch.
    QList<int> rows;
    for (int row = 0; row < articles_->rowCount(); ++row)
        if (articles_->item(row, 0)->checkState() == Qt::Checked)
            rows << row;
    if (rows.isEmpty()) {
        Dialogs::information(this, certificate_texts::kNoTicked);
        return;
    }
    // Set only after the empty check, because the early return above would otherwise leave the
    // window refusing later batches.
    printing_ = true;
    stop_batch_ = false;
    progress_->setRange(0, int(rows.size()));
    progress_->setValue(0);
    progress_->show();
    // The window may be closed, and deleted, while a dialog or a pause waits.
    QPointer<CertificateWindow> self(this);
    int done = 0;
    // -1 means not yet determined, 0 means the output does not go to a file, and a positive value
    // is the next file's number.
    int file_number = -1;
    int failed = 0;
    for (int row : rows) {
        // The article is switched through the shared state, and the table's current row does not
        // move. load_items and build_preview then work as they do for a selected article.
        certificate_window_state().article_number = articles_->item(row, 2)->text();
        load_items();
        // A refused length or a failed report ends the batch, but through the common clean-up
        // below the loop.
        if (!build_preview())
            break;
        // The printer dialog comes with the list's first row only; 取消 there
        // ends the whole batch.
        if (row == 0) {
            const bool chosen = choose_printer(this, report_);
            if (!self)
                return;
            if (!chosen)
                break;
        }
        // Printed to a file, every certificate gets a numbered file of its
        // own, numbered past the files of earlier batches.
        if (file_number < 0) {
            // Asked once per batch, after the printer dialog has had its turn. If the first free
            // number is 3, three certificates get 3, 4 and 5, as the counter rises after each use.
            const QString file = session_printer().outputFileName();
            file_number = file.isEmpty() ? 0 : first_free_file_number(file);
        }
        const bool printed = print_report(this, report_, false, file_number > 0 ? file_number++ : 0);
        // After a print the window may be gone, and even progress_ or printing_ would then be
        // freed memory. The returns for this case therefore touch no member.
        if (!self)
            return;
        // Counts attempts, not successes: a failed print moves the bar on and the batch continues
        // with the next row. Failures are reported together at the end.
        ++done;
        if (!printed)
            ++failed;
        progress_->setValue(done);
        // Read anew for each certificate, so a changed gap takes effect within a running batch.
        const int gap = certificate_window_state().batch_gap_ms;
        // Tested before the pause so that a closed window does not wait out the gap; the second
        // test after it catches a close during the pause itself.
        if (stop_batch_)
            break;
        if (gap > 0 && row != rows.last()) {
            // A local event loop keeps the window responsive during the gap, where a plain sleep
            // would freeze it. The price is that the user can press buttons or close the window
            // meanwhile.
            QEventLoop wait;
            QTimer::singleShot(gap, &wait, &QEventLoop::quit);
            wait.exec();
            if (!self)
                return;
        }
        if (stop_batch_)
            break;
    }
    // Every break leads here, so the bar is hidden and the next batch is allowed whether the loop
    // finished, was cancelled or failed.
    progress_->hide();
    printing_ = false;
    if (failed > 0)
        Dialogs::warning(this, certificate_texts::kSomeNotPrinted.arg(failed));
}

void CertificateWindow::done(int result)
{
    // Closing ends a running batch after the certificate at hand.
    if (printing_)
        stop_batch_ = true;
    QDialog::done(result);
}

void CertificateWindow::toggle_all()
{
    // The button's caption is the only record of which way the next press goes. Rows ticked by
    // hand do not change it, so a press on 全选 ticks all rows even if some already are.
    const bool tick = toggle_->text() == QStringLiteral("全选");
    for (int row = 0; row < articles_->rowCount(); ++row)
        articles_->item(row, 0)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    toggle_->setText(tick ? QStringLiteral("取消") : QStringLiteral("全选"));
}

bool CertificateWindow::lengths_readable()
{
    // Millimetres on the page: a length the reader refuses is named, never taken as 0.
    QList<TypedBox> boxes;
    // The labels name the box at fault to the user. The seal's positions carry 印章 here, unlike on
    // the form, because the message appears away from the boxes.
    for (const auto &[box, label] : QList<QPair<QLineEdit *, QString>>{{width_, QStringLiteral("纸宽")},
                                                                       {height_, QStringLiteral("纸高")},
                                                                       {content_left_, QStringLiteral("内容左")},
                                                                       {content_top_, QStringLiteral("内容上")},
                                                                       {content_width_, QStringLiteral("内容宽")},
                                                                       {content_height_, QStringLiteral("内容高")},
                                                                       {seal_diameter_, QStringLiteral("印章直径")},
                                                                       {seal_left_, QStringLiteral("印章左起位")},
                                                                       {seal_top_, QStringLiteral("印章上起位")}})
        boxes << TypedBox{box, label, TypedKind::WholeNumber, 0, 99999};
    return typed_boxes_readable(this, boxes);
}

void CertificateWindow::add_template()
{
    // Checked before the dialog opens, so the user is not asked to name a template whose lengths
    // could not be read.
    if (!lengths_readable())
        return;
    bool confirmed = false;
    QString number, name;
    // The window may be closed while the dialog waits.
    if (!exec_guarded<CertificateAddDialog>(new CertificateAddDialog(store_->next_number(), this), this,
                                            [&](CertificateAddDialog &d) {
                                                // The answers are copied into locals here, and the
                                                // dialog itself is not used once exec_guarded has
                                                // returned.
                                                confirmed = d.confirmed();
                                                number = d.number();
                                                name = d.name();
                                            })
        || !confirmed)
        return;
    // The new template starts as a copy of the form as it stands, unsaved changes included.
    // form_values puts in the current template's number, which has to be replaced, or the new
    // entry would carry the old key.
    CertificateTemplate t = form_values();
    t.number = number;
    t.name = name;
    const CertificateResult r = store_->add(t, item_values());
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    // The remembered position is not moved to the new template. The refill selects by that
    // position and loads the form from the store again.
    fill_template_list();
}

void CertificateWindow::save_template()
{
    if (!lengths_readable())
        return;
    // The target is the template recorded in the state when it was loaded, which stays the same
    // however the form was changed since.
    const CertificateResult r = store_->save(certificate_window_state().current_template, form_values(), item_values());
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    Dialogs::information(this, certificate_texts::kSaved);
    // Loads the saved template back, so the form then shows what the store holds.
    fill_template_list();
}

void CertificateWindow::delete_template()
{
    if (!Dialogs::ok_cancel(this, certificate_texts::kAskDelete))
        return;
    const CertificateResult r = store_->remove(certificate_window_state().current_template);
    // A failure without a message passes silently. The list is filled again either way, and the
    // remembered position decides what is selected next.
    if (!r.ok && !r.message.isEmpty())
        Dialogs::warning(this, r.message);
    fill_template_list();
}

void CertificateWindow::rename_template()
{
    // The list is refilled only when exec_guarded returns true; its entries contain the names, so
    // a rename must rebuild them.
    if (exec_guarded(new CertificateRenameDialog(*store_, certificate_window_state().current_template, this), this))
        fill_template_list();
}

void CertificateWindow::apply_paper_size(const QString &text)
{
    // A paper text without a known size leaves the typed width and height alone. The preview is
    // redrawn in both cases, since the chosen paper is part of the form's values.
    if (const auto p = certificate_paper_size(text)) {
        width_->setText(QString::number(p->width_mm));
        height_->setText(QString::number(p->height_mm));
    }
    build_preview();
}

} // namespace manudesk
