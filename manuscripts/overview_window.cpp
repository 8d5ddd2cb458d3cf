/*
 * Builds the overview list window and ties its buttons and menu items to their commands.
 * overview_config supplies handlers that are plain functions or come from on_current, open_plain
 * and money_button; create_overview_window switches off those whose target windows have no opener,
 * and open_overview_window keeps a single instance. Handlers pick their manuscripts in one of
 * three ways: the current row, the ticks alone, or the ticks with the current row as fallback.
 * Deleting, emptying, marking and settling pass guard() before they touch the database.
 */
#include "manuscripts/overview_window.h"

#include "desk/dialogs.h"
#include "desk/export_dialog.h"
#include "desk/list_model.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "manuscripts/document_dialogs.h"
#include "manuscripts/overview.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

namespace manudesk {

namespace {

void info(ListWindow &w, const QString &text)
{
    Dialogs::information(&w, text);
}

// The connection guard: a window without its database closes.
bool guard(ListWindow &w)
{
    if (SharedDatabase::ensure_open())
        return true;
    // The window has been told to close at this point, so callers return at once on false.
    w.close();
    return false;
}

// The ticked (or else the current) manuscripts, each once: a manuscript
// mailed twice is two rows of this list.
QStringList collect_unique(ListWindow &w)
{
    // An empty result means there is neither a tick nor a current manuscript, which is what the
    // callers test for.
    return unique_numbers(w.selected_articles());
}

// Commands on the current row; a titled door also gets the title the grid shows.
ListAction on_current(const QString &target, bool refresh, bool titled = false)
{
    // The captures are copies because the action outlives this call and runs on later clicks.
    // `refresh` is true for the transfer, edit and status windows, and false for the 生成 ones.
    return [target, refresh, titled](ListWindow &w) {
        if (!w.grid_has_current_article()) {
            info(w, overview_texts::kNoCurrent);
            return;
        }
        if (titled)
            WindowOpeners::open(target, &w, TitledArticleArgs{w.current_article(), w.current_article_title()});
        else
            WindowOpeners::open(target, &w, ArticleArgs{w.current_article()});
        if (refresh)
            w.refresh_list_page();
    };
}

void delete_selected(ListWindow &w)
{
    // Rights and ticks are settled before guard(), so a refused or empty request never needs the
    // connection.
    const DeleteCheck c = check_delete_articles(app_state(), w.model()->ticked_keys());
    if (c.step == DeleteStep::Refused) {
        Dialogs::warning(&w, c.message);
        return;
    }
    if (c.step == DeleteStep::NothingSelected) {
        info(w, c.message);
        return;
    }
    if (!guard(w))
        return;
    // The question names the manuscripts as stored now; the delete takes
    // only those that are still the rows the list showed.
    const DeletePlan plan =
        plan_article_delete(SharedDatabase::db(), w.model()->ticked_shown(QStringLiteral("文章标题")));
    // A plan that cannot go ahead has no question to ask. The list is refreshed because the rows
    // it shows may be out of date.
    if (!plan) {
        Dialogs::warning(&w, plan.message);
        w.refresh_list_page();
        return;
    }
    if (!Dialogs::ok_cancel(&w, plan.question))
        return;
    const OverviewResult r = delete_articles(SharedDatabase::db(), plan);
    // The delete runs the very plan whose question was confirmed. A success can still carry text,
    // about manuscripts that were left out; an empty message means there is nothing to report.
    if (!r.ok)
        Dialogs::warning(&w, r.message);
    else if (!r.message.isEmpty())
        info(w, r.message);
    w.refresh_list_page();
}

void empty_table(ListWindow &w)
{
    // Emptying every manuscript is at least as grave as deleting the ticked
    // ones, so it takes the same administrator test.
    if (!check_command(&w, cmd::删除当前选择数据))
        return;
    // guard() stands after the question, so the connection is tested right before the delete and a
    // cancel does not touch it.
    if (!Dialogs::ok_cancel(&w, overview_texts::kEmptyConfirm) || !guard(w))
        return;
    const OverviewResult r = empty_article_table(SharedDatabase::db());
    if (r.ok)
        info(w, r.message);
    else
        Dialogs::warning(&w, r.message);
    w.refresh_list_page();
}

void batch_field(ListWindow &w)
{
    const QStringList selected = collect_unique(w);
    if (selected.isEmpty()) {
        info(w, overview_texts::kBatchNone);
        return;
    }
    WindowOpeners::open(door::批量修改字段值, &w, ArticlesArgs{selected});
    w.refresh_list_page();
}

void certificates(ListWindow &w)
{
    const QStringList selected = collect_unique(w);
    if (selected.isEmpty()) {
        info(w, overview_texts::kCertificateNone);
        return;
    }
    WindowOpeners::open(door::证书制作和打印, &w, ArticlesArgs{selected});
}

void export_ticked(ListWindow &w)
{
    // Counts rows, not manuscripts: one mailed twice and ticked on both rows is two here. The
    // current row does not stand in for a missing tick.
    if (w.model()->count_ticked() == 0) {
        info(w, overview_texts::kExportNone);
        return;
    }
    export_ticked_rows_with_dialog(&w, *w.model());
}

void money_statement(ListWindow &w)
{
    // Read before the test but used only after it has passed, so an empty number never reaches the
    // window.
    const QString current = w.current_article();
    if (w.model()->data_row_count() < 1 || !w.grid_has_current_article()) {
        info(w, overview_texts::kMoneyDetailNone);
        return;
    }
    WindowOpeners::open(door::文稿经费收支明细, &w, ArticleArgs{current});
}

void settle_ticked(ListWindow &w)
{
    // Comes before the ticks are looked at, so without a connection the window closes even when
    // nothing is ticked.
    if (!guard(w))
        return;
    // Only the opening test of the window applies here.
    const SettleButtonResult r =
        settle_button_action(SharedDatabase::db(), w.model()->ticked_keys(), false, overview_texts::kSettleNone);
    // Failed is the one outcome shown as a warning; the others share the information box. Only
    // Done refreshes the list.
    if (r.outcome == ButtonOutcome::Failed)
        Dialogs::warning(&w, r.message);
    else
        info(w, r.message);
    if (r.outcome == ButtonOutcome::Done)
        w.refresh_list_page();
}

// Makes the handlers of six buttons that differ in `kind` and in one text. `nothing_open` goes on
// to money_button_action; the texts given by overview_config cover both an empty selection and one
// where everything is already settled.
ListAction money_button(MoneyKind kind, const QString &nothing_open)
{
    return [kind, nothing_open](ListWindow &w) {
        if (!guard(w))
            return;
        const MoneyButtonResult r =
            money_button_action(SharedDatabase::db(), kind, w.model()->ticked_keys(), nothing_open);
        switch (r.outcome) {
        // Passes on r.kind from the result, not the captured `kind`, as an int because the
        // arguments carry it that way.
        case ButtonOutcome::OpenRegistration:
            WindowOpeners::open(door::财务登记, &w, MoneyRegistrationArgs{r.selected, int(r.kind)});
            w.refresh_list_page();
            break;
        case ButtonOutcome::Refused:
        case ButtonOutcome::Failed:
            Dialogs::warning(&w, r.message);
            break;
        // Takes the outcomes without a case of their own, such as Done, and shows them as plain
        // information.
        default:
            info(w, r.message);
            break;
        }
    };
}

void commission(ListWindow &w)
{
    const QStringList selected = collect_unique(w);
    if (selected.isEmpty()) {
        info(w, overview_texts::kCommissionNone);
        return;
    }
    // The size is taken after repeats are removed: two ticked rows of one manuscript mailed twice
    // give 1 and open the single window, not the batch one.
    if (selected.size() == 1) {
        WindowOpeners::open(door::文稿提成设置, &w, ArticleArgs{selected.first()});
    } else {
        WindowOpeners::open(door::批量文稿提成计算, &w, ArticlesArgs{selected});
    }
    w.refresh_list_page();
}

void open_document(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        info(w, overview_texts::kNoCurrent);
        return;
    }
    open_article_document(&w, w.current_article(), SharedDatabase::db());
}

void waybill(ListWindow &w)
{
    if (!w.grid_has_current_article()) {
        info(w, overview_texts::kNoCurrent);
        return;
    }
    // Does the same as on_current(door::打印快递单, false) would: the current number, no title and no
    // refresh.
    WindowOpeners::open(door::打印快递单, &w, ArticleArgs{w.current_article()});
}

void mark_finished(ListWindow &w)
{
    // The keys may hold a number twice when both its mailing rows are ticked;
    // mark_finished_articles removes the repeats itself.
    const QStringList ticked = w.model()->ticked_keys();
    if (ticked.isEmpty()) {
        info(w, overview_texts::kFinishNone);
        return;
    }
    if (!guard(w))
        return;
    // Manuscripts not settled on both sides stay as they are, without a word.
    const OverviewResult r =
        mark_finished_articles(SharedDatabase::db(), ticked, read_articles_seen(SharedDatabase::db(), ticked));
    if (!r.ok)
        Dialogs::warning(&w, r.message);
    // The menu item belongs to the 待寄刊稿件 tab, so a manuscript just marked drops out of the rows
    // shown there.
    w.refresh_list_page();
}

void author_list(ListWindow &w)
{
    const QStringList selected = collect_unique(w);
    WindowOpeners::open(door::作者文章简明列表, &w, ArticlesArgs{selected});
}

// For windows that work on no particular manuscript: no current row is required and no arguments
// are sent.
ListAction open_plain(const QString &target)
{
    return [target](ListWindow &w) { WindowOpeners::open(target, &w); };
}

// Buttons and menu items whose windows belong to other parts.
const QList<QPair<QString, QStringList>> &button_targets()
{
    // The names must equal those in overview_config, since a button that is not found is passed
    // over. Buttons whose work is done from this window, such as 删除文稿 or 文稿财务清算, are left out and
    // stay enabled. 提成设置 lists two windows because commission() chooses between them by the number
    // of manuscripts.
    static const QList<QPair<QString, QStringList>> t = {
        {QStringLiteral("超级按钮_文稿转让"), {door::文章转让登记}},
        {QStringLiteral("超级按钮_文稿修改"), {door::文稿信息修改}},
        {QStringLiteral("超级按钮_修改稿件状态"), {door::改变稿件状态}},
        {QStringLiteral("超级按钮_批量修改字段值"), {door::批量修改字段值}},
        {QStringLiteral("超级按钮_打印证书"), {door::证书制作和打印}},
        {QStringLiteral("超级按钮_从EXCEL导入"), {door::从EXCEL表格导入文章信息}},
        {QStringLiteral("超级按钮_自定义导出"), {door::自定义选择导出文章信息}},
        {QStringLiteral("超级按钮_文稿经费明细"), {door::文稿经费收支明细}},
        {QStringLiteral("超级按钮_收款登记"), {door::财务登记}},
        {QStringLiteral("超级按钮_版费支出登记"), {door::财务登记}},
        {QStringLiteral("超级按钮_写费支出登记"), {door::财务登记}},
        {QStringLiteral("超级按钮_退款登记"), {door::财务登记}},
        {QStringLiteral("超级按钮_提成设置"), {door::文稿提成设置, door::批量文稿提成计算}},
        {QStringLiteral("超级按钮_提成支出登记"), {door::财务登记}},
        {QStringLiteral("超级按钮_其他支出登记"), {door::财务登记}},
    };
    return t;
}

const QList<QPair<QString, QStringList>> &menu_targets()
{
    // Keyed by the menu text, so a changed caption in overview_config has to be changed here too.
    // 下载并打开文稿, 删除当前选择数据 and 文稿完结标注 have no window of their own and are not listed.
    static const QList<QPair<QString, QStringList>> t = {
        {QStringLiteral("制作荣誉证书"), {door::证书制作和打印}},
        {QStringLiteral("生成代写信息"), {door::生成代写信息}},
        {QStringLiteral("生成核对信息"), {door::生成核对信息}},
        {QStringLiteral("查看文稿经费收支明细"), {door::文稿经费收支明细}},
        {QStringLiteral("生成用稿通知"), {door::生成用稿通知}},
        {QStringLiteral("打印快递单"), {door::打印快递单}},
        {QStringLiteral("生成作者文章简明列表"), {door::作者文章简明列表}},
    };
    return t;
}

bool all_registered(const QStringList &titles)
{
    // One missing title is enough for false, so 提成设置 is enabled only when both its windows are
    // registered. An empty list gives true.
    for (const QString &t : titles)
        if (!WindowOpeners::has(t))
            return false;
    return true;
}

// Turns null by itself when the window is destroyed, so the next opening builds a new one instead
// of raising a dead pointer.
QPointer<ListWindow> g_overview;

} // namespace

ListWindowConfig overview_config()
{
    // Starts from the settings shared with the new-manuscripts list; the lines below set what this
    // window needs on top of them.
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = overview_texts::kTitle;
    // Each button page one row, so a page and its 合计 row stay in view with
    // every search condition open.
    c.buttons_per_row = 9;
    c.tab_control_name = QStringLiteral("高级选择夹_文稿总览");
    c.source = overview_source();
    c.tabs = overview_tabs();
    c.date_types = overview_date_types();
    c.initial_search_field = QStringLiteral("文章编号");
    c.initial_sort_field = QStringLiteral("文章编号");
    c.initial_descending = true;
    c.sort_change_requeries = true;
    c.first_condition_only_fields = overview_first_condition_only_fields();
    c.tab_height_setting = true;
    c.display_items_button_name.clear(); // 表项配置 sits in the button area
    c.width_menu_text = QStringLiteral("保存当前表单列宽配置");
    c.detail_window = door::文稿信息明细;
    c.menu_needs_current_row = true;

    // The group names split the buttons into pages of 7, 7 and 9. Nine per row is thus just enough
    // for 经费处理; a tenth button there would need a second row.
    const QString docs = QStringLiteral("文稿处理");
    const QString data = QStringLiteral("数据处理");
    const QString money = QStringLiteral("经费处理");
    // Sets the fields by name, so members of ListButton not mentioned here keep their defaults.
    // The action is taken by value and moved in, which saves a second copy of the captured texts.
    auto b = [](const QString &name, const QString &caption, ListAction action, const QString &group) {
        ListButton button;
        button.name = name;
        button.caption = caption;
        button.action = std::move(action);
        button.group = group;
        return button;
    };
    // 表项配置 and 表单项目配置 both call open_display_items(), once in the document group and once in the
    // data group, so a change to one handler has to be made in both.
    c.buttons = {
        b(QStringLiteral("超级按钮_文稿转让"), QStringLiteral("文稿转让"), on_current(door::文章转让登记, true, true),
          docs),
        b(QStringLiteral("超级按钮_文稿修改"), QStringLiteral("文稿修改"), on_current(door::文稿信息修改, true), docs),
        b(QStringLiteral("超级按钮_删除文稿"), QStringLiteral("删除文稿"), delete_selected, docs),
        b(QStringLiteral("超级按钮_修改稿件状态"), QStringLiteral("修改稿件状态"),
          on_current(door::改变稿件状态, true, true), docs),
        b(QStringLiteral("超级按钮_批量修改字段值"), QStringLiteral("批量修改"), batch_field, docs),
        b(QStringLiteral("超级按钮_打印证书"), QStringLiteral("打印证书"), certificates, docs),
        b(
            QStringLiteral("超级按钮_表项配置"), QStringLiteral("表项配置"),
            [](ListWindow &w) { w.open_display_items(); }, docs),

        b(QStringLiteral("超级按钮_清空文章信息"), QStringLiteral("清空文章信息"), empty_table, data),
        b(QStringLiteral("超级按钮_从EXCEL导入"), QStringLiteral("从EXCEL导入"),
          open_plain(door::从EXCEL表格导入文章信息), data),
        b(
            QStringLiteral("超级按钮_导出到EXCEL"), QStringLiteral("表单到EXCEL"),
            [](ListWindow &w) { export_grid_with_dialog(&w, *w.model()); }, data),
        b(QStringLiteral("超级按钮_导出所选"), QStringLiteral("导出所选数据"), export_ticked, data),
        b(QStringLiteral("超级按钮_自定义导出"), QStringLiteral("自定义字段导出"),
          open_plain(door::自定义选择导出文章信息), data),
        b(
            QStringLiteral("超级按钮_表单项目配置"), QStringLiteral("表单项目配置"),
            [](ListWindow &w) { w.open_display_items(); }, data),
        b(
            QStringLiteral("超级按钮_表单列宽配置"), QStringLiteral("表单列宽配置"),
            [](ListWindow &w) { w.save_column_widths(); }, data),

        b(QStringLiteral("超级按钮_文稿经费明细"), QStringLiteral("文稿经费明细"), money_statement, money),
        b(QStringLiteral("超级按钮_文稿财务清算"), QStringLiteral("文稿财务清算"), settle_ticked, money),
        b(QStringLiteral("超级按钮_收款登记"), QStringLiteral("收款登记"),
          money_button(MoneyKind::Receipt,
                       QStringLiteral("请在表单最左侧选择列选中要操作的文稿！已清费的文稿不能执行此操作。")),
          money),
        b(QStringLiteral("超级按钮_版费支出登记"), QStringLiteral("版费支出登记"),
          money_button(MoneyKind::PageFee,
                       QStringLiteral("当前没有选择相应的记录或所选记录版费均已清账，不能继续执行此操作。")),
          money),
        b(QStringLiteral("超级按钮_写费支出登记"), QStringLiteral("写费支出登记"),
          money_button(MoneyKind::WritingFee,
                       QStringLiteral("当前没有选择相应的记录或所选记录写费支出状态均已清账，不能继续执行此操作。")),
          money),
        b(QStringLiteral("超级按钮_退款登记"), QStringLiteral("退款登记"),
          money_button(MoneyKind::Refund,
                       QStringLiteral("当前没有选择相应的记录或所选记录退款均已清账，不能继续执行此操作。")),
          money),
        b(QStringLiteral("超级按钮_提成设置"), QStringLiteral("提成设置"), commission, money),
        b(QStringLiteral("超级按钮_提成支出登记"), QStringLiteral("提成支出登记"),
          money_button(MoneyKind::Commission,
                       QStringLiteral("当前没有选择相应的记录或所选记录提成支出状态均已清账，不能继续执行此操作。")),
          money),
        b(QStringLiteral("超级按钮_其他支出登记"), QStringLiteral("其他支出登记"),
          money_button(MoneyKind::Other,
                       QStringLiteral("当前没有选择相应的记录或所选记录其他支出费均已清账，不能继续执行此操作。")),
          money),
    };

    auto m = [](const QString &text, ListAction action, const QStringList &tabs = {}) {
        ListMenuItem item;
        item.text = text;
        item.action = std::move(action);
        // An empty list, the default, ties the item to no particular tab. 生成代写信息 names three tabs
        // and 文稿完结标注 one; these must equal titles from overview_tabs.
        item.tabs = tabs;
        return item;
    };
    // 删除当前选择数据 shares delete_selected with the button, so it too acts on the ticked rows and not
    // on the row under the mouse. 制作荣誉证书 and 查看文稿经费收支明细 likewise reuse their buttons' handlers.
    c.menu_items = {
        m(QStringLiteral("下载并打开文稿"), open_document),
        m(QStringLiteral("制作荣誉证书"), certificates),
        m(QStringLiteral("生成代写信息"), on_current(door::生成代写信息, false),
          {QStringLiteral("新稿件"), QStringLiteral("待写稿件"), QStringLiteral("在写稿件")}),
        m(QStringLiteral("生成核对信息"), on_current(door::生成核对信息, false)),
        m(QStringLiteral("查看文稿经费收支明细"), money_statement),
        m(QStringLiteral("删除当前选择数据"), delete_selected),
        m(QStringLiteral("生成用稿通知"), on_current(door::生成用稿通知, false)),
        m(QStringLiteral("打印快递单"), waybill),
        m(QStringLiteral("文稿完结标注"), mark_finished, {QStringLiteral("待寄刊稿件")}),
        m(QStringLiteral("生成作者文章简明列表"), author_list),
    };
    return c;
}

ListWindow *create_overview_window(QWidget *parent)
{
    auto *w = new ListWindow(overview_config(), parent);
    // Never a dummy window: what is not there is not offered.
    for (const auto &p : button_targets()) {
        // Decided once, while the window is being built: an opener registered later has no effect
        // on a window already open, so registration has to come first.
        if (QPushButton *button = w->button(p.first))
            button->setEnabled(all_registered(p.second));
    }
    for (const auto &p : menu_targets()) {
        if (QAction *a = w->menu_action(p.first))
            a->setEnabled(all_registered(p.second));
    }
    return w;
}

// The overview is one window of its own, whatever door opens it.
void open_overview_window(QWidget *parent)
{
    // With a window already there, `parent` is not used; the existing one is brought to the front
    // with its tab and search left alone.
    if (g_overview) {
        g_overview->raise();
        g_overview->activateWindow();
        return;
    }
    // The window is created without a parent inside the function passed here, while `parent` goes
    // to open_list_window. The result is kept in g_overview so that the test above finds it next
    // time.
    g_overview = open_list_window([] { return create_overview_window(); }, parent);
}

} // namespace manudesk
