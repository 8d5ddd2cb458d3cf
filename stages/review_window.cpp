/*
 * Builds the review list from one configuration, carries out its button and menu commands, and
 * shows one manuscript's check text for copying. create_review_list gives the configuration to a
 * ListWindow, switches off commands whose target window is not registered, and then starts the
 * list. A command receives that ListWindow, reads from it the manuscripts to work on, and hands
 * them to an opener, a dialog rule or a database action. The commands in stage_list keep no state
 * of their own, so they work for whichever list is passed in.
 */
#include "stages/review_window.h"

#include "stages/review.h"
#include "stages/review_dialogs.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "manuscripts/document_dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

// These texts are more than captions. The button guards compare some of them with the current
// tab's title, and the first two are also bound as values of 处理情况, so rewording one of those two
// changes which rows its tab finds.
const QString kTabWaiting = QStringLiteral("待审稿件");
const QString kTabInReview = QStringLiteral("在审稿件");
const QString kTabPassed = QStringLiteral("审过稿件");
const QString kTabFailed = QStringLiteral("未审过稿件");

void say(ListWindow &w, const QString &text)
{
    Dialogs::information(&w, text);
}

// The parameters fill the question marks of the condition by position, so their order must follow
// the text.
ListTabConfig status_tab(const QString &title, const QString &sql, const QVariantList &params)
{
    ListTabConfig t;
    t.title = title;
    t.condition = {sql, params};
    return t;
}

} // namespace

namespace stage_list {

// Works on the ticked manuscripts. money_button_action decides whether registration may open; with
// any outcome but OpenRegistration the user sees its message and nothing is opened or refreshed.
void money_button(ListWindow &w, int kind, const QString &nothing_open_message)
{
    if (!SharedDatabase::ensure_open()) {
        w.close();
        return;
    }
    const MoneyButtonResult r =
        money_button_action(SharedDatabase::db(), MoneyKind(kind), w.model()->ticked_keys(), nothing_open_message);
    if (r.outcome != ButtonOutcome::OpenRegistration) {
        say(w, r.message);
        return;
    }
    // Keys and kind are taken from the result, not from the ticks and the argument, so
    // registration receives what the action settled on.
    WindowOpeners::open(door::财务登记, &w, MoneyRegistrationArgs{r.selected, int(r.kind)});
    w.refresh_list_page();
}

// Takes selected_articles() where the money buttons take the ticked keys. The message is shown for
// success and refusal alike, but the list is refreshed only after Done.
void settle_button(ListWindow &w)
{
    if (!SharedDatabase::ensure_open()) {
        w.close();
        return;
    }
    const SettleButtonResult r = settle_button_action(SharedDatabase::db(), w.selected_articles());
    say(w, r.message);
    if (r.outcome == ButtonOutcome::Done)
        w.refresh_list_page();
}

// Each command works on this list's own current row.
void open_money_statement(ListWindow &w)
{
    // An empty list and a list without a current row end in the same message; current_article() is
    // read only once both tests have passed.
    if (w.model()->data_row_count() < 1 || !w.grid_has_current_article()) {
        say(w, review_list_texts::kNothingToShow);
        return;
    }
    WindowOpeners::open(door::文稿经费收支明细, &w, ArticleArgs{w.current_article()});
}

void open_editor(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        say(w, w.config().messages.no_current);
        return;
    }
    // The result of the opening is not examined, so the refresh follows even when the user changed
    // nothing.
    WindowOpeners::open(door::文稿信息修改, &w, ArticleArgs{w.current_article()});
    w.refresh_list_page();
}

void open_document(ListWindow &w)
{
    // Checked here because the connection itself is handed on below; the commands that pass only
    // manuscript numbers to an opener do without it.
    if (!SharedDatabase::ensure_open()) {
        w.close();
        return;
    }
    if (!w.grid_has_current_article()) {
        say(w, w.config().messages.no_current);
        return;
    }
    open_article_document(&w, w.current_article(), SharedDatabase::db());
}

void open_acceptance_notice(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        say(w, w.config().messages.no_current);
        return;
    }
    WindowOpeners::open(door::生成用稿通知, &w, ArticleArgs{w.current_article()});
}

// No current row is required: the whole selection goes along, and an empty one is left to the
// receiving window.
void open_author_list(ListWindow &w)
{
    WindowOpeners::open(door::作者文章简明列表, &w, ArticlesArgs{w.selected_articles()});
}

void open_check_info(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        say(w, w.config().messages.no_current);
        return;
    }
    WindowOpeners::open(door::生成核对信息, &w, ArticleArgs{w.current_article()});
}

void open_stage_dialogs(ListWindow &w, const QString &single_title, const QString &batch_title)
{
    w.open_single_or_batch(single_title, batch_title);
}

// Each pair joins a control's name to the door it opens. A name the list does not have gives a
// null pointer and is skipped. The test is made once, at the call, so a door registered later does
// not enable its button again.
void disable_unregistered(ListWindow &w, const QList<QPair<QString, QString>> &buttons,
                          const QList<QPair<QString, QString>> &menu_items)
{
    for (const auto &b : buttons) {
        if (QPushButton *button = w.button(b.first))
            button->setEnabled(WindowOpeners::has(b.second));
    }
    for (const auto &m : menu_items) {
        if (QAction *a = w.menu_action(m.first))
            a->setEnabled(WindowOpeners::has(m.second));
    }
}

} // namespace stage_list

// The tabs split manuscripts by stored status and, once concluded, by result. For example, 审结稿件
// with 审稿通过 meets only the third condition and 审结稿件 with 审稿不过 only the fourth; a concluded
// manuscript with some other result appears in no tab.
ListWindowConfig review_list_config()
{
    using namespace stage_list;
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = review_list_texts::kTitle;
    c.tab_control_name = QStringLiteral("高级选择夹_审稿管理");
    c.source = article_list_source();
    // Tab 0 is one disjunction, so search conditions apply to both halves:
    // a "代写代发" manuscript is ready for review once its writing is done.
    c.tabs = {
        status_tab(kTabWaiting,
                   QStringLiteral("[文章信息表].[处理情况] = ? OR ([文章信息表].[处理情况] = ? "
                                  "AND [文章信息表].[合作类型] = ?)"),
                   {kTabWaiting, QStringLiteral("写就稿件"), QStringLiteral("代写代发")}),
        status_tab(kTabInReview, QStringLiteral("[文章信息表].[处理情况] = ?"), {kTabInReview}),
        status_tab(kTabPassed, QStringLiteral("[文章信息表].[处理情况] = ? AND [文章信息表].[审稿结果] = ?"),
                   {QStringLiteral("审结稿件"), QStringLiteral("审稿通过")}),
        status_tab(kTabFailed, QStringLiteral("[文章信息表].[处理情况] = ? AND [文章信息表].[审稿结果] = ?"),
                   {QStringLiteral("审结稿件"), QStringLiteral("审稿不过")}),
    };
    c.date_types = {QStringLiteral("登记时间"), QStringLiteral("送审时间"), QStringLiteral("审结时间")};
    c.menu_needs_current_row = true;

    const QString no_current = c.messages.no_current;
    c.buttons = {
        {QStringLiteral("按钮_送审安排"),
         QStringLiteral("送审安排"),
         [](ListWindow &w) {
             // Only the passed tab is barred here, so manuscripts of the failed tab can go on to
             // another review arrangement.
             if (w.current_tab_title() == kTabPassed) {
                 say(w, review_list_texts::kNoSubmitPassed);
                 return;
             }
             open_stage_dialogs(w, door::送审登记, door::批量送审);
         },
         {},
         {}},
        {QStringLiteral("按钮_审结登记"),
         QStringLiteral("审结登记"),
         [](ListWindow &w) {
             // The guard looks at the tab, not at each manuscript; it relies on the tab's
             // condition having limited the rows to 在审稿件.
             if (w.current_tab_title() != kTabInReview) {
                 say(w, review_list_texts::kConcludeOnlyInReview);
                 return;
             }
             open_stage_dialogs(w, door::审结登记, door::批量审结登记);
         },
         {},
         {}},
        {QStringLiteral("按钮_刊期排版登记"),
         QStringLiteral("刊期排版登记"),
         [](ListWindow &w) {
             // The passed tab's condition demands both 审结稿件 and 审稿通过, which is why testing the tab
             // is enough to keep failed manuscripts out of scheduling.
             if (w.current_tab_title() != kTabPassed) {
                 say(w, review_list_texts::kScheduleOnlyPassed);
                 return;
             }
             open_stage_dialogs(w, door::刊期排版登记, door::批量刊期排版登记);
         },
         {},
         {}},
        {QStringLiteral("按钮_文稿信息修改"),
         QStringLiteral("文稿信息修改"),
         [](ListWindow &w) { open_editor(w); },
         {},
         {}},
        {QStringLiteral("按钮_查看当前文稿经费明细"), QStringLiteral("查看经费收支明细"), open_money_statement, {}, {}},
        {QStringLiteral("按钮_收款登记"),
         QStringLiteral("收款登记"),
         [](ListWindow &w) { money_button(w, int(MoneyKind::Receipt), money_texts::kNothingOpen); },
         {},
         {}},
        {QStringLiteral("按钮_版费支出登记"),
         QStringLiteral("版费支出登记"),
         [](ListWindow &w) { money_button(w, int(MoneyKind::PageFee), money_texts::kNothingOpen); },
         {},
         {}},
        {QStringLiteral("按钮_写费支出登记"),
         QStringLiteral("写费支出登记"),
         [](ListWindow &w) { money_button(w, int(MoneyKind::WritingFee), money_texts::kNothingOpen); },
         {},
         {}},
        {QStringLiteral("按钮_文稿财务清算"), QStringLiteral("文稿财务清算"), settle_button, {}, {}},
    };
    c.menu_items = {
        {QStringLiteral("下载并打开文稿"), open_document, {}},
        {QStringLiteral("生成核对信息"), open_check_info, {}},
        {QStringLiteral("查看文稿收支明细"), open_money_statement, {}},
        {QStringLiteral("生成用稿通知"), open_acceptance_notice, {}},
        {QStringLiteral("生成作者文章简明列表"), open_author_list, {}},
    };
    return c;
}

ListWindow *create_review_list(QWidget *parent)
{
    auto *w = new ListWindow(review_list_config(), parent);
    w->setObjectName(QStringLiteral("审稿管理"));
    // Must follow construction, because the controls are looked up by name in the finished window.
    // The three money buttons share the door 财务登记 and so are enabled or disabled together.
    stage_list::disable_unregistered(*w,
                                     {{QStringLiteral("按钮_文稿信息修改"), door::文稿信息修改},
                                      {QStringLiteral("按钮_查看当前文稿经费明细"), door::文稿经费收支明细},
                                      {QStringLiteral("按钮_收款登记"), door::财务登记},
                                      {QStringLiteral("按钮_版费支出登记"), door::财务登记},
                                      {QStringLiteral("按钮_写费支出登记"), door::财务登记}},
                                     {{QStringLiteral("查看文稿收支明细"), door::文稿经费收支明细},
                                      {QStringLiteral("生成用稿通知"), door::生成用稿通知},
                                      {QStringLiteral("生成作者文章简明列表"), door::作者文章简明列表}});
    w->start();
    return w;
}

// --- 生成核对信息 --------------------------------------------------------------

CheckInfoWindow::CheckInfoWindow(const QString &article_number, QWidget *parent)
    : QDialog(parent)
    , number_(article_number)
{
    setWindowTitle(kTitle);
    setObjectName(kTitle);
    auto *layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("编辑框1"));
    layout->addWidget(text_);
    auto *row = new QHBoxLayout;
    auto *copy = make_button(QStringLiteral("按钮1"), QStringLiteral("复制信息"), this);
    row->addStretch();
    row->addWidget(copy);
    layout->addLayout(row);
    connect(copy, &QPushButton::clicked, this, &CheckInfoWindow::copy_text);
    resize(420, 360);

    // The widgets are complete by now. Without a database the box stays empty and loaded_ stays
    // false, so ready() can tell an opener not to run the window.
    if (!SharedDatabase::ensure_open())
        return;
    text_->setPlainText(check_info_text(SharedDatabase::db(), number_));
    loaded_ = true;
}

void CheckInfoWindow::copy_text()
{
    // The edit box shows "\n"; the copied text keeps the system's "\r\n".
    QString text = text_->toPlainText();
    // toPlainText() separates lines with a bare "\n", whatever the loaded text used, so no "\r" is
    // doubled: "a\nb" becomes "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // setText() returns no result, so the clipboard is read back and compared with the converted
    // text to choose the message.
    Dialogs::information(this, clipboard && clipboard->text() == text ? kCopied : kCopyFailed);
}

} // namespace manudesk
