#include "stages/publication_window.h"

#include "stages/mailing_dialogs.h"
#include "stages/publication.h"
#include "stages/publication_dialogs.h"
#include "stages/review_window.h"

#include "core/app_state.h"
#include "core/dialogs.h"
#include "core/list_model.h"
#include "core/money.h"
#include "core/openers.h"

namespace manudesk {

namespace {

const QString kTabWaiting = QStringLiteral("待出刊稿件");
const QString kTabToMail = QStringLiteral("待寄刊稿件");
const QString kTabMailed = QStringLiteral("已寄刊稿件");

const QString kEditor = QStringLiteral("文稿信息修改");
const QString kStatement = QStringLiteral("文稿经费收支明细");
const QString kRegistration = QStringLiteral("财务登记");
const QString kBatchField = QStringLiteral("批量修改字段值");
const QString kCertificates = QStringLiteral("证书制作和打印");
const QString kWaybill = QStringLiteral("打印快递单");
const QString kNotice = QStringLiteral("生成用稿通知");
const QString kAuthorList = QStringLiteral("作者文章简明列表");

ListTabConfig status_tab(const QString &title)
{
    ListTabConfig t;
    t.title = title;
    t.condition = {QStringLiteral("[文章信息表].[处理情况] = ?"), {title}};
    return t;
}

ListAction money(MoneyKind kind, const QString &refusal = money_texts::kNothingOpen)
{
    return [kind, refusal](ListWindow &w) { stage_list::money_button(w, int(kind), refusal); };
}

} // namespace

void mark_finished_command(ListWindow &w)
{
    using namespace publication_list_texts;
    if (w.current_tab_title() != kTabMailed) {
        Dialogs::information(&w, kFinishOnlyMailed);
        return;
    }
    Dialogs::information(&w, kFinishHint);
    w.collect_ticked_articles();
    const QStringList numbers = app_state().selected_article_numbers;
    if (numbers.isEmpty()) {
        Dialogs::information(&w, w.config().messages.no_current);
        return;
    }
    if (!SharedDatabase::ensure_open()) {
        w.close();
        return;
    }
    const FinishResult r = mark_articles_finished(SharedDatabase::db(), numbers);
    if (!r.ok)
        Dialogs::warning(&w, review_texts::kSaveFailed + QLatin1Char('\n') + r.message);
    w.refresh_list_page();
}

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
    mailed.joins = joined.joins;
    mailed.tie_breakers = joined.tie_breakers;
    mailed.extra_columns = table_list_columns(QStringLiteral("寄刊登记表"), mailing_columns());
    c.tabs = {status_tab(kTabWaiting), status_tab(kTabToMail), mailed};
    c.date_types = {QStringLiteral("登记时间"), QStringLiteral("送审时间"), QStringLiteral("审结时间"),
                    QStringLiteral("寄刊时间")};
    c.messages.no_selection = QStringLiteral("没有数据被选择，不能执行此项！");

    c.buttons = {
        {QStringLiteral("按钮_出刊登记"), QStringLiteral("出刊登记"),
         [](ListWindow &w) {
             if (w.current_tab_title() != kTabWaiting) {
                 Dialogs::information(&w, kPublishOnlyWaiting);
                 return;
             }
             open_stage_dialogs(w, publication_dialog_titles::kSingle, publication_dialog_titles::kBatch);
         }, {}, {}},
        {QStringLiteral("按钮_寄刊登记"), QStringLiteral("寄刊登记"),
         [](ListWindow &w) { open_stage_dialogs(w, mailing_dialog_titles::kSingle, mailing_dialog_titles::kBatch); },
         {}, {}},
        {QStringLiteral("按钮_文稿完结标注"), QStringLiteral("文稿完结标注"), mark_finished_command, {}, {}},
        {QStringLiteral("按钮_文稿信息修改"), QStringLiteral("文稿信息修改"),
         [](ListWindow &w) { open_editor(w); }, {}, {}},
        {QStringLiteral("按钮_查看经费明细"), QStringLiteral("查看经费收支明细"), open_money_statement, {}, {}},
        {QStringLiteral("按钮_收款登记"), QStringLiteral("收款登记"), money(MoneyKind::Receipt), {}, {}},
        {QStringLiteral("按钮_版费支出登记"), QStringLiteral("版费支出登记"), money(MoneyKind::PageFee), {}, {}},
        {QStringLiteral("按钮_写费支出登记"), QStringLiteral("写费支出登记"), money(MoneyKind::WritingFee), {}, {}},
        {QStringLiteral("按钮_退款登记"), QStringLiteral("退款登记"), money(MoneyKind::Refund), {}, {}},
        {QStringLiteral("按钮_其他支出"), QStringLiteral("其他支出"), money(MoneyKind::Other, kNothingOtherOpen), {}, {}},
        {QStringLiteral("按钮_财务清算"), QStringLiteral("财务清算"), settle_button, {}, {}},
        {QStringLiteral("按钮_批量改指定字段值"), QStringLiteral("批量改指定字段值"),
         [](ListWindow &w) {
             app_state().selected_article_numbers.clear();
             w.collect_ticked_articles();
             if (app_state().selected_article_numbers.isEmpty()) {
                 Dialogs::information(&w, kBatchFieldNeedsRows);
                 return;
             }
             WindowOpeners::open(kBatchField, &w,
                                 {{QStringLiteral("文章编号列表"), app_state().selected_article_numbers}});
             w.refresh_list_page();
         }, {}, {}},
    };
    c.menu_items = {
        {QStringLiteral("下载并打开文稿"), open_document, {}},
        {QStringLiteral("制作荣誉证书"),
         [](ListWindow &w) {
             w.collect_ticked_articles();
             if (app_state().selected_article_numbers.isEmpty()) {
                 Dialogs::information(&w, kCertificateNothing);
                 return;
             }
             WindowOpeners::open(kCertificates, &w,
                                 {{QStringLiteral("文章编号列表"), app_state().selected_article_numbers}});
         }, {}},
        {QStringLiteral("生成核对信息"), open_check_info, {}},
        {QStringLiteral("查看文稿经费收支明细"), open_money_statement, {}},
        {QStringLiteral("标注为已完结稿件"), mark_finished_command, {kTabMailed}},
        {QStringLiteral("生成用稿通知"), open_acceptance_notice, {}},
        {QStringLiteral("打印快递单"),
         [](ListWindow &w) {
             w.capture_current_row();
             if (!w.grid_has_current_article()) {
                 Dialogs::information(&w, w.config().messages.no_current);
                 return;
             }
             WindowOpeners::open(kWaybill, &w, {{QStringLiteral("文章编号"), app_state().current_article_number}});
         }, {kTabToMail, kTabMailed}},
        {QStringLiteral("生成作者文章简明列表"), open_author_list, {}},
    };
    return c;
}

ListWindow *create_publication_list(QWidget *parent)
{
    auto *w = new ListWindow(publication_list_config(), parent);
    w->setObjectName(publication_list_texts::kTitle);
    stage_list::disable_unregistered(
        *w,
        {{QStringLiteral("按钮_文稿信息修改"), kEditor},
         {QStringLiteral("按钮_查看经费明细"), kStatement},
         {QStringLiteral("按钮_收款登记"), kRegistration},
         {QStringLiteral("按钮_版费支出登记"), kRegistration},
         {QStringLiteral("按钮_写费支出登记"), kRegistration},
         {QStringLiteral("按钮_退款登记"), kRegistration},
         {QStringLiteral("按钮_其他支出"), kRegistration},
         {QStringLiteral("按钮_批量改指定字段值"), kBatchField}},
        {{QStringLiteral("制作荣誉证书"), kCertificates},
         {QStringLiteral("查看文稿经费收支明细"), kStatement},
         {QStringLiteral("生成用稿通知"), kNotice},
         {QStringLiteral("打印快递单"), kWaybill},
         {QStringLiteral("生成作者文章简明列表"), kAuthorList}});
    w->start();
    return w;
}

} // namespace manudesk
