/*
 * Configures the publication list: three tabs that each filter by one processing status, plus
 * buttons and menu entries whose handlers receive the window they act on. A handler takes the
 * selection or the current row from that window, then opens a dialog through its door or calls a
 * shared stage function; marking as finished writes without a dialog of its own. The factory
 * builds the window from this configuration, disables entries whose door is not registered, and
 * starts the list last.
 */
#include "stages/publication_window.h"

#include "stages/mailing_dialogs.h"
#include "stages/publication.h"
#include "stages/publication_dialogs.h"
#include "stages/review_window.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/money.h"

namespace manudesk {

namespace {

// Each text is both a tab's title and the status value stored in 处理情况. Handlers and menu entries
// also compare or name tabs by it, so changing one changes which rows its tab finds.
const QString kTabWaiting = QStringLiteral("待出刊稿件");
const QString kTabToMail = QStringLiteral("待寄刊稿件");
const QString kTabMailed = QStringLiteral("已寄刊稿件");

ListTabConfig status_tab(const QString &title)
{
    ListTabConfig t;
    t.title = title;
    // The title is bound as the parameter: the tab 待出刊稿件 lists the rows whose 处理情况 equals 待出刊稿件.
    // The column carries its table's name because the mailed tab joins a further table.
    t.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {title}};
    return t;
}

ListAction money(MoneyKind kind, const QString &refusal = money_texts::kNothingOpen)
{
    // Captures kind and refusal by value, because the handler is stored in the configuration and
    // runs long after this function has returned.
    return [kind, refusal](ListWindow &w) { stage_list::money_button(w, int(kind), refusal); };
}

} // namespace

// Shared by the button and the menu entry. The tab's title is passed on as the status the
// manuscripts must be in, and those whose two money statuses do not both read 已清账 are left as they
// are.
void mark_finished_command(ListWindow &w)
{
    using namespace publication_list_texts;
    // The button's entry names no tab, unlike the menu's, so the tab has to be checked here.
    if (w.current_tab_title() != kTabMailed) {
        Dialogs::information(&w, kFinishOnlyMailed);
        return;
    }
    // Told before the selection is read, so the hint appears even when nothing turns out to be
    // selected.
    Dialogs::information(&w, kFinishHint);
    const QStringList numbers = w.selected_articles();
    if (numbers.isEmpty()) {
        Dialogs::information(&w, w.config().messages.no_current);
        return;
    }
    // Must precede SharedDatabase::db() below; without an open database the window is closed and
    // nothing is written.
    if (!SharedDatabase::ensure_open()) {
        w.close();
        return;
    }
    const FinishResult r = mark_articles_finished(SharedDatabase::db(), numbers, w.current_tab_title());
    if (!r.ok)
        Dialogs::warning(&w, review_texts::kSaveFailed + QLatin1Char('\n') + r.message);
    // Runs after a failure as well as a success. A finished manuscript no longer has this tab's
    // status, so it drops out of the list.
    w.refresh_list_page();
}

// The handlers capture no window but get it as an argument, so the configuration can be complete
// before the window exists.
ListWindowConfig publication_list_config()
{
    using namespace stage_list;
    using namespace publication_list_texts;
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.sort_change_requeries = true;
    c.tag = kTitle;
    c.tab_control_name = QStringLiteral("高级选择夹_出刊管理");
    c.source = article_list_source();
    ListTabConfig mailed = status_tab(kTabMailed);
    // Listed once per mailing: a manuscript mailed twice shows two rows.
    const ListSource joined = article_list_source(true);
    // Only the joins and tie breakers come from the joined source; the other two tabs keep the
    // plain one and list no mailing columns.
    mailed.joins = joined.joins;
    mailed.tie_breakers = joined.tie_breakers;
    mailed.extra_columns = table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
    c.tabs = {status_tab(kTabWaiting), status_tab(kTabToMail), mailed};
    c.date_types = {QStringLiteral("登记时间"), QStringLiteral("送审时间"), QStringLiteral("审结时间"),
                    QStringLiteral("寄刊时间")};
    c.messages.no_selection = QStringLiteral("没有数据被选择，不能执行此项！");

    c.buttons = {
        {QStringLiteral("按钮_出刊登记"),
         QStringLiteral("出刊登记"),
         [](ListWindow &w) {
             // Compares the tab's title, which equals the status its rows were filtered by, so
             // other stages are turned away before a dialog opens.
             if (w.current_tab_title() != kTabWaiting) {
                 Dialogs::information(&w, kPublishOnlyWaiting);
                 return;
             }
             open_stage_dialogs(w, door::出刊登记, door::批量出刊登记);
         },
         {},
         {}},
        {QStringLiteral("按钮_寄刊登记"),
         QStringLiteral("寄刊登记"),
         [](ListWindow &w) { open_stage_dialogs(w, door::寄刊登记, door::批量寄刊); },
         {},
         {}},
        {QStringLiteral("按钮_文稿完结标注"), QStringLiteral("文稿完结标注"), mark_finished_command, {}, {}},
        {QStringLiteral("按钮_文稿信息修改"),
         QStringLiteral("文稿信息修改"),
         [](ListWindow &w) { open_editor(w); },
         {},
         {}},
        {QStringLiteral("按钮_查看经费明细"), QStringLiteral("查看经费收支明细"), open_money_statement, {}, {}},
        {QStringLiteral("按钮_收款登记"), QStringLiteral("收款登记"), money(MoneyKind::Receipt), {}, {}},
        {QStringLiteral("按钮_版费支出登记"), QStringLiteral("版费支出登记"), money(MoneyKind::PageFee), {}, {}},
        {QStringLiteral("按钮_写费支出登记"), QStringLiteral("写费支出登记"), money(MoneyKind::WritingFee), {}, {}},
        {QStringLiteral("按钮_退款登记"), QStringLiteral("退款登记"), money(MoneyKind::Refund), {}, {}},
        {QStringLiteral("按钮_其他支出"),
         QStringLiteral("其他支出"),
         money(MoneyKind::Other, kNothingOtherOpen),
         {},
         {}},
        {QStringLiteral("按钮_财务清算"), QStringLiteral("财务清算"), settle_button, {}, {}},
        {QStringLiteral("按钮_批量改指定字段值"),
         QStringLiteral("批量改指定字段值"),
         [](ListWindow &w) {
             // Read once, so the list tested for being empty is the same one handed to the dialog.
             const QStringList numbers = w.selected_articles();
             if (numbers.isEmpty()) {
                 Dialogs::information(&w, kBatchFieldNeedsRows);
                 return;
             }
             WindowOpeners::open(door::批量修改字段值, &w, ArticlesArgs{numbers});
             // The changed field may be one the list shows or filters by, so the page is read
             // again.
             w.refresh_list_page();
         },
         {},
         {}},
    };
    // The last field of an entry names the tabs it is tied to: finishing has the mailed tab, the
    // express slip both mailing tabs, and the others leave it empty.
    c.menu_items = {
        {QStringLiteral("下载并打开文稿"), open_document, {}},
        {QStringLiteral("制作荣誉证书"),
         [](ListWindow &w) {
             const QStringList numbers = w.selected_articles();
             if (numbers.isEmpty()) {
                 Dialogs::information(&w, kCertificateNothing);
                 return;
             }
             WindowOpeners::open(door::证书制作和打印, &w, ArticlesArgs{numbers});
         },
         {}},
        {QStringLiteral("生成核对信息"), open_check_info, {}},
        {QStringLiteral("查看文稿经费收支明细"), open_money_statement, {}},
        {QStringLiteral("标注为已完结稿件"), mark_finished_command, {kTabMailed}},
        {QStringLiteral("生成用稿通知"), open_acceptance_notice, {}},
        {QStringLiteral("打印快递单"),
         [](ListWindow &w) {
             // Works on the grid's current row, not on the selection, because the slip takes a
             // single manuscript; the certificate entry above passes the whole selection.
             if (!w.grid_has_current_article()) {
                 Dialogs::information(&w, w.config().messages.no_current);
                 return;
             }
             WindowOpeners::open(door::打印快递单, &w, ArticleArgs{w.current_article()});
         },
         {kTabToMail, kTabMailed}},
        {QStringLiteral("生成作者文章简明列表"), open_author_list, {}},
    };
    return c;
}

ListWindow *create_publication_list(QWidget *parent)
{
    auto *w = new ListWindow(publication_list_config(), parent);
    w->setObjectName(publication_list_texts::kTitle);
    // Buttons are paired with doors by control name, menu entries by their visible text. Both must
    // match the configuration exactly, so a rename there has to be repeated here. The five money
    // buttons share the door 财务登记.
    stage_list::disable_unregistered(*w,
                                     {{QStringLiteral("按钮_文稿信息修改"), door::文稿信息修改},
                                      {QStringLiteral("按钮_查看经费明细"), door::文稿经费收支明细},
                                      {QStringLiteral("按钮_收款登记"), door::财务登记},
                                      {QStringLiteral("按钮_版费支出登记"), door::财务登记},
                                      {QStringLiteral("按钮_写费支出登记"), door::财务登记},
                                      {QStringLiteral("按钮_退款登记"), door::财务登记},
                                      {QStringLiteral("按钮_其他支出"), door::财务登记},
                                      {QStringLiteral("按钮_批量改指定字段值"), door::批量修改字段值}},
                                     {{QStringLiteral("制作荣誉证书"), door::证书制作和打印},
                                      {QStringLiteral("查看文稿经费收支明细"), door::文稿经费收支明细},
                                      {QStringLiteral("生成用稿通知"), door::生成用稿通知},
                                      {QStringLiteral("打印快递单"), door::打印快递单},
                                      {QStringLiteral("生成作者文章简明列表"), door::作者文章简明列表}});
    // Comes last, so the window has its name and its disabled entries before the list is queried.
    w->start();
    return w;
}

} // namespace manudesk
