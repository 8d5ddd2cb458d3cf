/*
 * Builds the list of manuscripts whose 处理情况 is 新稿件, and the dialog that moves one of them on.
 * new_articles_config wires the buttons and menu items to handlers that take the ListWindow, and
 * create_new_articles_window disables those whose target window has no opener. Handlers reach
 * other windows through WindowOpeners, and some refresh the list page afterwards. A status change,
 * from the menu or the dialog, reads the stored state first, asks the user, then writes through
 * move_to_next_stage with that earlier state.
 */
#include "manuscripts/new_articles_window.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "desk/list_model.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "manuscripts/document_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {

namespace T = new_articles_texts;

// The captions double as lookup keys: create_new_articles_window finds two of these actions by
// their text, so both places have to use the same constant.
const QString kMenuCheckInfo = QStringLiteral("生成核对信息");
const QString kMenuToWrite = QStringLiteral("标注为 待写稿件");
const QString kMenuToReview = QStringLiteral("标注为 待审稿件");
const QString kMenuNotice = QStringLiteral("生成用稿通知");
const QString kMenuDownload = QStringLiteral("下载打开文稿");

// False (with the list's message) when this grid has no current manuscript.
bool current_article(ListWindow &w)
{
    if (w.grid_has_current_article())
        return true;
    Dialogs::information(&w, w.config().messages.no_current);
    return false;
}

void receipt(ListWindow &w)
{
    // Works on the ticked rows alone; the current row is not passed. The registration window then
    // gets r.selected from the result, not the ticked keys themselves.
    const MoneyButtonResult r = money_button_action(SharedDatabase::db(), MoneyKind::Receipt, w.model()->ticked_keys());
    if (r.outcome == ButtonOutcome::Refused) {
        Dialogs::warning(&w, r.message);
        return;
    }
    if (r.outcome != ButtonOutcome::OpenRegistration) {
        Dialogs::information(&w, r.message);
        return;
    }
    WindowOpeners::open(door::财务登记, &w, MoneyRegistrationArgs{r.selected, int(r.kind)});
    w.refresh_list_page();
}

void edit_article(ListWindow &w)
{
    if (!current_article(w))
        return;
    WindowOpeners::open(door::文稿信息修改, &w, ArticleArgs{w.current_article()});
    w.refresh_list_page();
}

void next_stage(ListWindow &w)
{
    const QString number = w.current_article();
    // A number that does not begin with WG gets the same message as having no current manuscript.
    // The comparison is case-sensitive, so "wg12" is turned away.
    if (!w.grid_has_current_article() || !number.startsWith(QStringLiteral("WG"))) {
        Dialogs::information(&w, T::kChooseFirst);
        return;
    }
    WindowOpeners::open(door::新稿件到下一流程, &w, TitledArticleArgs{number, w.current_article_title()});
    w.refresh_list_page();
}

void mark(ListWindow &w, const QString &status, const QString &question)
{
    // Takes the ticked manuscripts or else the current one, whereas receipt() looks at the ticks
    // alone.
    const QStringList numbers = w.selected_articles();
    if (numbers.isEmpty()) {
        Dialogs::information(&w, T::kChooseFirst);
        return;
    }
    if (!SharedDatabase::ensure_open())
        return;
    // What the manuscripts hold while the question is open is what moves.
    const ArticlesSeen seen = read_articles_seen(SharedDatabase::db(), numbers);
    if (!Dialogs::ok_cancel(&w, question))
        return;
    // The question may have stood open for a long time, so the connection is tested again before
    // the write.
    if (!SharedDatabase::ensure_open())
        return;
    const StageMove r = move_to_next_stage(SharedDatabase::db(), numbers, status, seen);
    if (!r.ok)
        Dialogs::warning(&w, r.message);
    // Runs after a failed move as well as a good one. Moved manuscripts no longer meet the tab's
    // condition on 处理情况.
    w.build_list_query();
}

} // namespace

ListWindowConfig new_articles_config()
{
    ListWindowConfig c = ListWindowConfig::manuscript_list();
    c.tag = T::kTitle;
    c.tab_control_name = QStringLiteral("高级选择夹_新稿件");
    c.source = article_list_source();
    ListTabConfig tab;
    tab.title = T::kTab;
    // The tab title is also the bound status value, so changing kTab would change which
    // manuscripts are found, not just the caption.
    tab.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {T::kTab}};
    c.tabs = {tab};
    c.initial_search_field = QStringLiteral("作者姓名");
    c.initial_sort_field = QStringLiteral("文章编号");
    c.date_types = {QStringLiteral("登记时间")};
    c.multi_condition = false;
    c.width_menu_text = QStringLiteral("保存列宽配置");
    c.buttons = {
        {QStringLiteral("按钮_收款登记"), QStringLiteral("收款登记"), receipt, {}, {}},
        {QStringLiteral("按钮_信息修改"), QStringLiteral("文稿信息修改"), edit_article, {}, {}},
        {QStringLiteral("按钮_稿件到下一流程"), QStringLiteral("稿件到下一流程"), next_stage, {}, {}},
        {QStringLiteral("按钮_添加新稿件"),
         QStringLiteral("添加新稿件"),
         [](ListWindow &w) { WindowOpeners::open(door::新稿登记, &w); },
         {},
         {}},
    };
    c.menu_items = {
        {kMenuCheckInfo,
         [](ListWindow &w) {
             if (current_article(w))
                 WindowOpeners::open(door::生成核对信息, &w, ArticleArgs{w.current_article()});
         },
         {}},
        {kMenuToWrite, [](ListWindow &w) { mark(w, T::kToWrite, T::kMarkToWrite); }, {}},
        {kMenuToReview, [](ListWindow &w) { mark(w, T::kToReview, T::kMarkToReview); }, {}},
        {kMenuNotice,
         [](ListWindow &w) {
             if (current_article(w))
                 WindowOpeners::open(door::生成用稿通知, &w, ArticleArgs{w.current_article()});
         },
         {}},
        {kMenuDownload,
         [](ListWindow &w) {
             if (current_article(w))
                 open_article_document(&w, w.current_article());
         },
         {}},
    };
    return c;
}

ListWindow *create_new_articles_window(QWidget *parent)
{
    auto *w = new ListWindow(new_articles_config(), parent);
    // Commands whose window no subsystem registered stay disabled.
    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("按钮_收款登记"), door::财务登记},
        {QStringLiteral("按钮_信息修改"), door::文稿信息修改},
        {QStringLiteral("按钮_稿件到下一流程"), door::新稿件到下一流程},
        {QStringLiteral("按钮_添加新稿件"), door::新稿登记},
    };
    // The names must equal those in new_articles_config. For a name that is not found the lookup
    // is passed over, and that button keeps its state.
    for (const auto &[name, window] : buttons) {
        if (QPushButton *b = w->button(name))
            b->setEnabled(WindowOpeners::has(window));
    }
    // The two marking items and the download are not in this table because their handlers call
    // functions directly and need no opener.
    for (const auto &[text, window] :
         QList<QPair<QString, QString>>{{kMenuCheckInfo, door::生成核对信息}, {kMenuNotice, door::生成用稿通知}}) {
        if (QAction *a = w->menu_action(text))
            a->setEnabled(WindowOpeners::has(window));
    }
    return w;
}

NextStageDialog::NextStageDialog(const QString &number, const QString &title, QWidget *parent)
    : QDialog(parent)
    , number_(number)
{
    setWindowTitle(T::kNextStageTitle);
    // Reads the state while the dialog is being built, so a change made elsewhere before 确定 can be
    // noticed. Without a connection seen_ stays empty and the dialog still appears; confirm()
    // tries the connection again.
    if (SharedDatabase::ensure_open())
        seen_ = read_articles_seen(SharedDatabase::db(), {number_});
    auto *number_label = new QLabel(QStringLiteral("编号：") + number, this);
    number_label->setObjectName(QStringLiteral("标签2"));
    auto *title_label = new QLabel(QStringLiteral("题目：") + title, this);
    title_label->setObjectName(QStringLiteral("标签3"));
    title_label->setWordWrap(true);
    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("组合框1"));
    // Filled from the move rule, so the text that confirm() reads back is one move_to_next_stage
    // accepts.
    status_->addItems(next_stage_statuses());
    status_->setCurrentIndex(0);
    auto *ok = make_button(QStringLiteral("按钮1"), QStringLiteral("确定"), this);
    connect(ok, &QPushButton::clicked, this, &NextStageDialog::confirm);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("拟修改成的状态："), this));
    row->addWidget(status_, 1);
    row->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(number_label);
    layout->addWidget(title_label);
    layout->addLayout(row);
    resize(380, 140);
}

void NextStageDialog::confirm()
{
    const QString status = status_->currentText();
    if (!Dialogs::ok_cancel(this, T::change_question(status)))
        return;
    // A lost connection closes the dialog as rejected, while a failed write further down leaves it
    // open for another try or a cancel.
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    const StageMove r = move_to_next_stage(SharedDatabase::db(), {number_}, status, seen_);
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    // Brings seen_ in line with the row just written, so that it does not keep the old status
    // after the move.
    seen_.moved({number_}, status);
    accept();
}

} // namespace manudesk
