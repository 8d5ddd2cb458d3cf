/*
 * Shows the acceptance notice as editable boxes beside a preview and prints it. The constructor
 * builds the boxes, connects the buttons and prefills from fill_notice_fields; from then on the
 * boxes alone decide what the page says. build_preview copies them into a NoticePage, builds the
 * report shared by all notice windows and shows it, and print runs that same step first. The body
 * file has to be chosen before either works, since its box starts empty.
 */
#include "printing/notice_window.h"
#include "printing/pages_print.h"

#include "desk/form_widgets.h"
#include "desk/typed_boxes.h"
#include "engine/typed_values.h"

#include "desk/dialogs.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "printing/certificates.h"
#include "printing/local_store.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// The notice page lives for the session: printing before a preview prints
// what the last preview built.
Report &notice_report()
{
    // Constructed on first use, not at program start. Each build works on this same object,
    // whichever window asks for it.
    static Report report;
    return report;
}

const QString kInstructions = QStringLiteral(
    "说明：\n"
    "1、用稿通知正文模板可个性化修改，但其中方括号和井号及所括的内容（如[#作者姓名#]"
    "）为系统识别参数，不能删除或改变。\n"
    "2、可用WORD制作用稿通知正文模板并保存为RTF格式文档，然后供系统调用，但所制作的模板中必须包含全部参数（即全部方括号"
    "和井号括引的内容，如[#作者姓名#]）。\n"
    "3、印章最好是白色背景的JPG格式图片，如果图片制作中背景有杂质或格式生成不规范，预览时看到的印章可能会有黑块。");

} // namespace

// The box starts as a child of the dialog; Qt hands it to the group box when its layout is
// installed there.
QLineEdit *NoticeWindow::edit(const QString &name)
{
    auto *e = make_edit(name, this);
    return e;
}

NoticeWindow::NoticeWindow(const QString &article_number, QWidget *parent)
    : QDialog(parent)
    , article_number_(article_number)
{
    setObjectName(notice_texts::kTitle);
    setWindowTitle(notice_texts::kTitle);
    resize(1150, 760);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QGroupBox(this);
    left->setObjectName(QStringLiteral("分组框_左"));
    auto *ll = new QVBoxLayout(left);
    auto *grid = new QGridLayout;
    number_ = edit(QStringLiteral("编辑框_文章编号"));
    author_ = edit(QStringLiteral("编辑框_作者姓名"));
    title_ = edit(QStringLiteral("编辑框_文章标题"));
    issue_ = edit(QStringLiteral("编辑框_拟排刊期"));
    sign_name_ = edit(QStringLiteral("编辑框_落款名称"));
    sign_date_ = edit(QStringLiteral("编辑框_落款时间"));
    QDateEdit *date = new_date_picker(QStringLiteral("日期框_落款时间"), this);
    // The signature date has to stay last, at index 5: the date picker is placed in row 5 by a
    // fixed number further down.
    const QList<QPair<QString, QLineEdit *>> rows = {
        {QStringLiteral("文章编号"), number_},    {QStringLiteral("作者姓名"), author_},
        {QStringLiteral("文章标题"), title_},     {QStringLiteral("拟排刊期"), issue_},
        {QStringLiteral("落款名称"), sign_name_}, {QStringLiteral("落款时间"), sign_date_}};
    int r = 0;
    for (const auto &[label, box] : rows) {
        auto *l = new QLabel(label, this);
        l->setObjectName(QStringLiteral("标签%1").arg(r + 1));
        grid->addWidget(l, r, 0);
        // The date box spans one column and leaves column 2 to the picker; the other boxes span
        // both.
        grid->addWidget(box, r, 1, 1, box == sign_date_ ? 1 : 2);
        ++r;
    }
    grid->addWidget(date, 5, 2);
    ll->addLayout(grid);

    auto *title_group = new QGroupBox(QStringLiteral("用稿顶部标题栏"), left);
    title_group->setObjectName(QStringLiteral("分组框1"));
    auto *tg = new QGridLayout(title_group);
    // Both radio buttons have title_group as parent, which makes them exclude each other. That is
    // why only text_title_ is kept: unchecked means the picture title is chosen.
    text_title_ = new QRadioButton(QStringLiteral("文字式标题"), title_group);
    text_title_->setObjectName(QStringLiteral("单选框1"));
    text_title_->setChecked(true);
    auto *picture_title = new QRadioButton(QStringLiteral("图片式标题"), title_group);
    picture_title->setObjectName(QStringLiteral("单选框2"));
    top_title_ = edit(QStringLiteral("编辑框_顶部标题"));
    font_ = new QComboBox(title_group);
    font_->setObjectName(QStringLiteral("组合框_标题字体"));
    font_->setEditable(true);
    // Lists the installed font families. The box is editable, so 黑体 can stand in it even on a
    // machine that lacks that font.
    font_->addItems(QFontDatabase::families());
    font_->setCurrentText(QStringLiteral("黑体"));
    title_size_ = edit(QStringLiteral("编辑框_标题字号"));
    title_size_->setText(QStringLiteral("30"));
    // The validator only restrains typing and lets unfinished input such as an empty box through,
    // so build_preview checks the size again.
    title_size_->setValidator(new TypedValidator(TypedKind::WholeNumber, title_size_));
    set_min_chars(title_size_, 5);
    color_button_ = new QPushButton(title_group);
    color_button_->setObjectName(QStringLiteral("颜色选择器_标题颜色"));
    // Has to follow the creation of color_button_, which set_title_color paints.
    set_title_color(Qt::red);
    title_picture_ = edit(QStringLiteral("编辑框_标题图片"));
    auto *pick_title = make_button(QStringLiteral("按钮_选择标题图片"), QStringLiteral("选择"), title_group);
    tg->addWidget(text_title_, 0, 0);
    tg->addWidget(top_title_, 0, 1, 1, 5);
    tg->addWidget(new QLabel(QStringLiteral("标题字体"), title_group), 1, 0);
    tg->addWidget(font_, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("字号"), title_group), 1, 2);
    tg->addWidget(title_size_, 1, 3);
    tg->addWidget(new QLabel(QStringLiteral("字色"), title_group), 1, 4);
    tg->addWidget(color_button_, 1, 5);
    tg->addWidget(picture_title, 2, 0);
    tg->addWidget(title_picture_, 2, 1, 1, 4);
    tg->addWidget(pick_title, 2, 5);
    ll->addWidget(title_group);

    auto *tpl = new QGridLayout;
    body_ = edit(QStringLiteral("编辑框_调用模板"));
    auto *pick_body = make_button(QStringLiteral("按钮_选择模板"), QStringLiteral("选择"), left);
    auto *edit_body = make_button(QStringLiteral("按钮_修改模板"), QStringLiteral("修改"), left);
    tpl->addWidget(new QLabel(QStringLiteral("调用模板"), left), 0, 0);
    tpl->addWidget(body_, 0, 1, 1, 3);
    tpl->addWidget(pick_body, 0, 4);
    tpl->addWidget(edit_body, 0, 5);
    seal_ = edit(QStringLiteral("编辑框_图章路径"));
    auto *pick_seal = make_button(QStringLiteral("按钮_选择印章"), QStringLiteral("选择"), left);
    tpl->addWidget(new QLabel(QStringLiteral("加盖印章"), left), 1, 0);
    tpl->addWidget(seal_, 1, 1, 1, 4);
    tpl->addWidget(pick_seal, 1, 5);
    seal_left_ = edit(QStringLiteral("编辑框_印章左"));
    // 14 cm from the left and top edges is the starting position; it is not read from the
    // manuscript or the journal.
    seal_left_->setText(QStringLiteral("14"));
    seal_top_ = edit(QStringLiteral("编辑框_印章上"));
    seal_top_->setText(QStringLiteral("14"));
    for (QLineEdit *e : {seal_left_, seal_top_}) {
        auto *v = new QDoubleValidator(e);
        // Standard notation refuses exponents, so "1e3" cannot be typed as a distance.
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
    }
    tpl->addWidget(new QLabel(QStringLiteral("印章左起位置"), left), 2, 0);
    tpl->addWidget(seal_left_, 2, 1);
    tpl->addWidget(new QLabel(QStringLiteral("印章上起位置"), left), 2, 2);
    tpl->addWidget(seal_top_, 2, 3);
    tpl->addWidget(new QLabel(QStringLiteral("单位为cm，指从左边沿或上边沿开始量起的距离"), left), 3, 0, 1, 6);
    ll->addLayout(tpl);

    auto *help = new QPlainTextEdit(kInstructions, left);
    help->setObjectName(QStringLiteral("编辑框1"));
    help->setReadOnly(true);
    // The stretch of 1 lets the instructions take the spare height, while the boxes above keep
    // their own.
    ll->addWidget(help, 1);

    auto *cmds = new QGroupBox(left);
    cmds->setObjectName(QStringLiteral("分组框3"));
    auto *cl = new QHBoxLayout(cmds);
    auto *preview_b = make_button(QStringLiteral("按钮_预览效果"), QStringLiteral("预览效果"), cmds);
    auto *print_b = make_button(QStringLiteral("按钮_打印用稿"), QStringLiteral("打印用稿"), cmds);
    cl->addWidget(preview_b);
    cl->addWidget(print_b);
    ll->addWidget(cmds);
    outer->addWidget(left, 2);

    auto *right = new QGroupBox(this);
    right->setObjectName(QStringLiteral("分组框_右"));
    auto *rl = new QVBoxLayout(right);
    view_ = new ReportView(right);
    view_->setObjectName(QStringLiteral("打印显示器1"));
    rl->addWidget(view_);
    // Stretch 3 against the left side's 2 gives the preview about three fifths of the width.
    outer->addWidget(right, 3);

    // Every date the picker takes, also one set by the program, is the signature's.
    connect(date, &QDateEdit::dateChanged, this, [this](const QDate &d) { sign_date_->setText(chinese_date_text(d)); });
    connect(color_button_, &QPushButton::clicked, this, [this] {
        // Starts from the present color. Cancelling returns an invalid color, which leaves the old
        // one in place.
        const QColor c = QColorDialog::getColor(color_, this);
        if (c.isValid())
            set_title_color(c);
    });
    connect(pick_title, &QPushButton::clicked, this, [this] {
        // Cancelling returns an empty path, and the box then keeps its text; the other two pickers
        // work the same way.
        const QString p =
            Dialogs::open_file(this, QStringLiteral("选择标题图片"),
                               QStringLiteral("jpg图片 (*.jpg);;png图片 (*.png);;bmp图片 (*.bmp)"), report_folder());
        if (!p.isEmpty())
            title_picture_->setText(p);
    });
    connect(pick_body, &QPushButton::clicked, this, [this] {
        // Called for its effect, not its result: it copies the shipped body into the report folder
        // on first use, so the dialog opening there has something to offer. The user still has to
        // pick it.
        notice_default_body();
        const QString p =
            Dialogs::open_file(this, QStringLiteral("选择用稿通知正文模板"), body_file_filter(), report_folder());
        if (!p.isEmpty())
            body_->setText(p);
    });
    connect(edit_body, &QPushButton::clicked, this, [this] {
        if (body_->text().isEmpty()) {
            Dialogs::information(this, notice_texts::kNoBodyToEdit);
            return;
        }
        // Opens the file named in the box itself, so changes saved there show up at the next
        // preview.
        open_document_or_say(this, body_->text());
    });
    connect(pick_seal, &QPushButton::clicked, this, [this] {
        // Asking for the default seal also puts the shipped one in its folder on first use, and
        // the dialog starts in that folder.
        const QString p =
            Dialogs::open_file(this, QStringLiteral("选择印章图片"), QStringLiteral("JPG图片印章 (*.jpg)"),
                               QFileInfo(certificate_default_seal()).absolutePath());
        if (!p.isEmpty())
            seal_->setText(p);
    });
    connect(preview_b, &QPushButton::clicked, this, &NoticeWindow::build_preview);
    connect(print_b, &QPushButton::clicked, this, &NoticeWindow::print);

    // Opening: the fields of the current manuscript; no preview yet.
    const NoticeFields f = fill_notice_fields(SharedDatabase::db(), article_number_);
    number_->setText(f.article_number);
    author_->setText(f.author);
    title_->setText(f.title);
    issue_->setText(f.issue);
    sign_name_->setText(f.sign_name);
    sign_date_->setText(f.sign_date);
    top_title_->setText(f.top_title);
    // Empty when the journal has no seal or it could not be written; the box then stays blank for
    // the user to choose one.
    if (!f.seal_path.isEmpty())
        seal_->setText(f.seal_path);
}

// Keeps the color and its display together, so call this instead of assigning color_. Qt::red
// becomes "#ff0000" in the style sheet.
void NoticeWindow::set_title_color(const QColor &c)
{
    color_ = c;
    color_button_->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

// Returns false when the page was not attempted, because no body file is given or the title size
// cannot be read; the user has been told by then and the earlier preview stays.
bool NoticeWindow::build_preview()
{
    // The boxes are the user's: a hidden column never prefilled them, so what
    // prints is what he typed.
    if (body_->text().isEmpty()) {
        Dialogs::information(this, notice_texts::kNoBody);
        return false;
    }
    // Checked before whole_from_text converts the size below, with 0 and 999 as bounds.
    if (!typed_boxes_readable(this,
                              {TypedBox{title_size_, QStringLiteral("标题字号"), TypedKind::WholeNumber, 0, 999}}))
        return false;
    NoticePage page;
    // Both the title text and the picture path are passed on, whichever title is chosen; this flag
    // tells the report which to use.
    page.text_title = text_title_->isChecked();
    page.title_text = top_title_->text();
    page.title_font = font_->currentText();
    page.title_size = whole_from_text(title_size_->text());
    page.title_color = color_;
    page.title_picture = title_picture_->text();
    page.number = number_->text();
    page.author = author_->text();
    page.title = title_->text();
    page.issue = issue_->text();
    page.sign_name = sign_name_->text();
    // Taken from the text box, not the picker, so a date typed by hand in any form is printed as
    // it stands.
    page.sign_date = sign_date_->text();
    page.body_path = body_->text();
    page.seal_path = seal_->text();
    // The boxes and the page both use centimetres, so 14 is passed on as 14.
    page.seal_left_cm = number_from_text(seal_left_->text());
    page.seal_top_cm = number_from_text(seal_top_->text());
    if (!build_notice_report(notice_report(), page))
        Dialogs::warning(this, notice_texts::kReportFailed);
    // The view is given the report again after each build, so that it shows the new page.
    view_->set_report(notice_report());
    return true;
}

void NoticeWindow::print()
{
    // Built afresh: the session's page may still hold another manuscript.
    if (!build_preview())
        return;
    print_report(this, notice_report(), true);
}

} // namespace manudesk
