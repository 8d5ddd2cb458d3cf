/*
 * Builds the configuration of the 代写管理 list and turns it into a started window. The configuration
 * binds tabs to conditions on 处理情况, and buttons and menu entries to small functions that receive
 * the ListWindow and keep no state of their own. Such a function looks at the tab, the selection
 * or the current row, then opens another window through WindowOpeners or calls the stage and money
 * logic on the shared database. Buttons are found again by control name and menu entries by their
 * text, so these strings must agree between the configuration and the enabling tables of
 * create_ghost_writing_window.
 */
#include "stages/ghost_writing_window.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "manuscripts/document_dialogs.h"
#include "stages/ghost_writing.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

using namespace ghost_texts;

namespace {

const QString kNoSelection = QStringLiteral("没有数据被选择，不能执行此项！");
const QString kNoCurrent = QStringLiteral("当前没有数据被选择，不能执行此操作！");

// `refresh` reloads the list page after the open call returns, when changes saved by the opened
// window can be picked up. Of the callers here only the one for 文稿信息修改 passes true.
void open_modal(ListWindow &w, const QString &title, bool refresh)
{
    WindowOpeners::open(title, &w, ArticleArgs{w.current_article()});
    if (refresh)
        w.refresh_list_page();
}

// With a current manuscript opens the window for it.
void open_for_current(ListWindow &w, const QString &title, bool refresh)
{
    if (!w.grid_has_current_article()) {
        Dialogs::information(&w, kNoCurrent);
        return;
    }
    open_modal(w, title, refresh);
}

// The tab title stands in for the manuscripts' status, as each tab filters on 处理情况. On 在写稿件 and
// 写就稿件 a writer was arranged before, so the user must confirm; on 待写稿件 the condition ends before
// the question and the dialog opens at once.
void arrange(ListWindow &w)
{
    const QString tab = w.current_tab_title();
    if ((tab == kWriting || tab == kWritten)
        && !Dialogs::ok_cancel(&w, QStringLiteral("当前文章已安排写手代写过了，需要重新安排么？")))
        return;
    w.open_single_or_batch(door::文章代写安排, door::批量代写安排);
}

// The question is a confirmation and no bar: from 待写稿件 or 写就稿件 the user can still go on with OK.
// On 在写稿件 the first operand is false and nothing is asked.
void complete(ListWindow &w)
{
    if (w.current_tab_title() != kWriting
        && !Dialogs::ok_cancel(&w, QStringLiteral("只有代写中的稿子可以作代写完结操作？")))
        return;
    w.open_single_or_batch(door::文章代写完成登记, door::批量代写完成登记);
}

void show_money_statement(ListWindow &w)
{
    if (w.model()->data_row_count() < 1 || !w.grid_has_current_article()) {
        Dialogs::information(&w, QStringLiteral("当前没有数据可操作！"));
        return;
    }
    open_modal(w, door::文稿经费收支明细, false);
}

// The list is reloaded after a failure as well as after a success, so the rows shown follow the
// database either way. The success text is fixed and does not say how many manuscripts were
// skipped.
void mark_finished(ListWindow &w)
{
    const QStringList numbers = w.selected_articles();
    if (numbers.isEmpty()) {
        Dialogs::information(&w, money_texts::kNothingSelected);
        return;
    }
    if (!SharedDatabase::ensure_open())
        return;
    const FinishResult finished = mark_finished_ghost_articles(SharedDatabase::db(), numbers);
    if (!finished)
        Dialogs::warning(&w, finished.message);
    else
        Dialogs::information(&w, kFinishedDone);
    w.refresh_list_page();
}

// An empty selection is not tested here but handed on to settle_button_action. Its outcome picks
// the reaction: Failed gives a warning, any other outcome a plain message, and only Done reloads
// the list.
void settle(ListWindow &w)
{
    const QStringList selected = w.selected_articles();
    if (!SharedDatabase::ensure_open())
        return;
    const SettleButtonResult r = settle_button_action(SharedDatabase::db(), selected);
    if (r.outcome == ButtonOutcome::Failed)
        Dialogs::warning(&w, r.message);
    else
        Dialogs::information(&w, r.message);
    if (r.outcome == ButtonOutcome::Done)
        w.refresh_list_page();
}

// money_button_action examines the ticked manuscripts first, and only its OpenRegistration outcome
// leads to 财务登记; any other ends with its message. The window is given `r.selected` and `r.kind`,
// not the ticked keys and the kind passed in, so the result of the check decides what gets
// registered.
void book_money(ListWindow &w, MoneyKind kind)
{
    // Only the writing fee is tied to the tab; a receipt skips this test. It runs before the
    // database is opened because it needs nothing stored.
    if (kind == MoneyKind::WritingFee && w.current_tab_title() == kWaiting) {
        Dialogs::information(&w, QStringLiteral("代写中 或 已写就 的稿件 才能进行代写费支出登记！"));
        return;
    }
    if (!SharedDatabase::ensure_open())
        return;
    const QStringList ticked = w.model()->ticked_keys();
    const MoneyButtonResult r =
        kind == MoneyKind::WritingFee ? money_button_action(
            SharedDatabase::db(), kind, ticked, QStringLiteral("当前没有文稿被选择，或者所选文稿相应费用为清费状态！"))
                                      : money_button_action(SharedDatabase::db(), kind, ticked);
    if (r.outcome != ButtonOutcome::OpenRegistration) {
        Dialogs::information(&w, r.message);
        return;
    }
    WindowOpeners::open(door::财务登记, &w, MoneyRegistrationArgs{r.selected, int(r.kind)});
    w.refresh_list_page();
}

void open_document(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        Dialogs::information(&w, kNoCurrent);
        return;
    }
    open_article_document(&w, w.current_article());
}

void author_list(ListWindow &w)
{
    WindowOpeners::open(door::作者文章简明列表, &w, ArticlesArgs{w.selected_articles()});
}

} // namespace

// The commands are stored as callables that take the ListWindow, so the configuration can be built
// before any window exists.
ListWindowConfig ghost_writing_list_config()
{
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = kGhostWritingTitle;
    c.tab_control_name = QStringLiteral("高级选择夹_代写管理");
    c.source = article_list_source();
    // The title is used twice, as the label of the tab and as the value bound to the "?". For 在写稿件
    // the tab lists the rows whose 处理情况 equals 在写稿件, so rewording a title without changing the
    // stored statuses would empty its tab.
    auto status_tab = [](const QString &title) {
        ListTabConfig t;
        t.title = title;
        t.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {title}};
        return t;
    };
    // Replaces the condition made by status_tab with a narrower one that also asks for 合作类型 "代写".
    // The bound values must stay in the order of the two "?".
    ListTabConfig written = status_tab(kWritten);
    written.condition = {QStringLiteral("[文章信息表].[处理情况] = ? AND [文章信息表].[合作类型] = ?"),
                         {kWritten, QStringLiteral("代写")}};
    c.tabs = {status_tab(kWaiting), status_tab(kWriting), written};
    c.default_columns = {QStringLiteral("作者姓名"), QStringLiteral("文章标题"), QStringLiteral("处理情况")};
    c.date_types = {QStringLiteral("登记时间")};
    c.messages.no_selection = kNoSelection;
    c.messages.no_current = kNoCurrent;

    c.buttons = {
        {QStringLiteral("按钮_代写安排"), QStringLiteral("代写安排"), arrange, {}, {}},
        {QStringLiteral("按钮_代写完成登记"), QStringLiteral("代写完成登记"), complete, {}, {}},
        {QStringLiteral("按钮_信息修改"),
         QStringLiteral("文稿信息修改"),
         [](ListWindow &w) { open_for_current(w, door::文稿信息修改, true); },
         {},
         {}},
        {QStringLiteral("按钮_查看代写稿经费明细"), QStringLiteral("查看经费收支明细"), show_money_statement, {}, {}},
        {QStringLiteral("按钮_收款登记"),
         QStringLiteral("收款登记"),
         [](ListWindow &w) { book_money(w, MoneyKind::Receipt); },
         {},
         {}},
        {QStringLiteral("按钮_代写费支出登记"),
         QStringLiteral("代写费支出登记"),
         [](ListWindow &w) { book_money(w, MoneyKind::WritingFee); },
         {},
         {}},
        {QStringLiteral("按钮_文稿财务清算"), QStringLiteral("文稿财务清算"), settle, {}, {}},
    };
    c.menu_items = {
        {QStringLiteral("下载并打开文稿"), open_document, {}},
        {QStringLiteral("生成代写信息"),
         [](ListWindow &w) { open_for_current(w, door::生成代写信息, false); },
         {kWriting, kWritten}},
        {QStringLiteral("生成核对信息"), [](ListWindow &w) { open_for_current(w, door::生成核对信息, false); }, {}},
        {QStringLiteral("查看文稿经费收支明细"), show_money_statement, {}},
        {QStringLiteral("标注为完结稿件"), mark_finished, {kWritten}},
        {QStringLiteral("生成用稿通知"), [](ListWindow &w) { open_for_current(w, door::生成用稿通知, false); }, {}},
        {QStringLiteral("生成作者文章简明列表"), author_list, {}},
    };
    return c;
}

// start() comes last, after the note is in the layout and the commands have been enabled or
// disabled.
ListWindow *create_ghost_writing_window(QWidget *parent)
{
    auto *w = new ListWindow(ghost_writing_list_config(), parent);
    auto *note = new QLabel(QStringLiteral("【写就稿件】只含 合作类型为“代写”且已作代写完成登记的稿件"), w);
    note->setObjectName(QStringLiteral("标签6"));
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    // Index 2 puts the note below the first two items of the layout. With any other kind of layout
    // the cast gives null and the label stays a child of the window without a place in the layout.
    if (auto *layout = qobject_cast<QVBoxLayout *>(w->layout()))
        layout->insertWidget(2, note);

    // Commands whose window no subsystem registered stay disabled.
    const QList<QPair<QString, QString>> button_targets{
        {QStringLiteral("按钮_信息修改"), door::文稿信息修改},
        {QStringLiteral("按钮_查看代写稿经费明细"), door::文稿经费收支明细},
        {QStringLiteral("按钮_收款登记"), door::财务登记},
        {QStringLiteral("按钮_代写费支出登记"), door::财务登记},
        {QStringLiteral("按钮_代写安排"), door::文章代写安排},
        {QStringLiteral("按钮_代写完成登记"), door::文章代写完成登记},
    };
    // The registry is asked once, at creation, so a target registered later does not enable its
    // button: openers must be registered before this function runs. 文稿财务清算 has no entry because
    // settle opens no window of its own.
    for (const auto &p : button_targets) {
        if (QPushButton *b = w->button(p.first))
            b->setEnabled(WindowOpeners::has(p.second));
    }
    const QList<QPair<QString, QString>> menu_targets{
        {QStringLiteral("生成代写信息"), door::生成代写信息},
        {QStringLiteral("生成核对信息"), door::生成核对信息},
        {QStringLiteral("查看文稿经费收支明细"), door::文稿经费收支明细},
        {QStringLiteral("生成用稿通知"), door::生成用稿通知},
        {QStringLiteral("生成作者文章简明列表"), door::作者文章简明列表},
    };
    // Each text must match an entry of `menu_items` exactly; one that is not found is passed over
    // and its action keeps its state. 下载并打开文稿 and 标注为完结稿件 are not listed, since neither goes
    // through WindowOpeners.
    for (const auto &[text, target] : menu_targets) {
        if (QAction *a = w->menu_action(text))
            a->setEnabled(WindowOpeners::has(target));
    }
    w->start();
    return w;
}

} // namespace manudesk
