#include "stages/stages_register.h"

#include "core/app_state.h"
#include "core/openers.h"
#include "core/rights.h"
#include "stages/fee_categories_window.h"
#include "stages/ghost_dialogs.h"
#include "stages/ghost_writing_window.h"
#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/publication_window.h"
#include "stages/review_dialogs.h"
#include "stages/review_window.h"
#include "stages/writers_window.h"

#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace manudesk {

namespace {

// The numbers a dialog works on: what the caller passes in args; a door that
// passes none opens the dialog for what its stage list handed over.
QString article_arg(const QVariantMap &args)
{
    return arg_or_handed_over(args, QStringLiteral("文章编号"), app_state().current_article_number);
}

QStringList articles_arg(const QVariantMap &args)
{
    return args_or_handed_over(args, QStringLiteral("文章编号列表"), app_state().selected_article_numbers);
}

namespace ghost {

template <typename D>
void run_modal(D &d)
{
    if (d.opened())
        d.exec();
}

void register_ghost_windows()
{
    WindowOpeners::add(kGhostWritingTitle, [](QWidget *parent, const QVariantMap &) {
        open_list_window([parent] { return create_ghost_writing_window(parent); }, parent);
    }, cmd::代写管理);
    WindowOpeners::add(QStringLiteral("文章代写安排"), [](QWidget *parent, const QVariantMap &args) {
        ArrangeDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("批量代写安排"), [](QWidget *parent, const QVariantMap &args) {
        BatchArrangeDialog d(articles_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("文章代写完成登记"), [](QWidget *parent, const QVariantMap &args) {
        CompleteDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("批量代写完成登记"), [](QWidget *parent, const QVariantMap &args) {
        BatchCompleteDialog d(articles_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(QStringLiteral("生成代写信息"), [](QWidget *parent, const QVariantMap &args) {
        GhostInfoDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(kWritersTitle, [](QWidget *parent, const QVariantMap &) {
        auto *w = new WritersWindow(parent);
        if (!w->opened()) {
            delete w;
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::写手管理);
    WindowOpeners::add(kFeeCategoriesTitle, [](QWidget *parent, const QVariantMap &) {
        FeeCategoriesWindow d(parent);
        run_modal(d);
    });
}

} // namespace ghost

namespace review {

template <typename Dialog>
void run_modal(Dialog &d)
{
    if (d.ready())
        d.exec();
}

void register_review_windows()
{
    WindowOpeners::add(review_list_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        open_list_window([parent] { return create_review_list(parent); }, parent);
    }, cmd::审稿管理);
    WindowOpeners::add(publication_list_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        open_list_window([parent] { return create_publication_list(parent); }, parent);
    }, cmd::出刊管理);
    WindowOpeners::add(CheckInfoWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        CheckInfoWindow w(article_arg(args), parent);
        if (w.loaded())
            w.exec();
    });

    const auto single = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            const QString n = article_arg(args);
            auto d = make(n.isEmpty() ? QStringList() : QStringList{n}, parent);
            run_modal(*d);
        });
    };
    const auto batch = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            auto d = make(articles_arg(args), parent);
            run_modal(*d);
        });
    };
    using Numbers = const QStringList &;
    single(review_dialog_titles::kSubmission,
           [](Numbers n, QWidget *p) { return std::make_unique<SubmissionDialog>(n, p); });
    batch(review_dialog_titles::kBatchSubmission,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchSubmissionDialog>(n, p); });
    single(review_dialog_titles::kConclusion,
           [](Numbers n, QWidget *p) { return std::make_unique<ConclusionDialog>(n, p); });
    batch(review_dialog_titles::kBatchConclusion,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchConclusionDialog>(n, p); });
    single(review_dialog_titles::kSchedule,
           [](Numbers n, QWidget *p) { return std::make_unique<ScheduleDialog>(n, p); });
    batch(review_dialog_titles::kBatchSchedule,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchScheduleDialog>(n, p); });
    single(publication_dialog_titles::kSingle,
           [](Numbers n, QWidget *p) { return std::make_unique<PublicationDialog>(n, p); });
    batch(publication_dialog_titles::kBatch,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchPublicationDialog>(n, p); });
    single(mailing_dialog_titles::kSingle,
           [](Numbers n, QWidget *p) { return std::make_unique<MailingDialog>(n.value(0), p); });
    batch(mailing_dialog_titles::kBatch,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchMailingDialog>(n, p); });
}

} // namespace review

} // namespace

void register_stages_windows()
{
    ghost::register_ghost_windows();
    review::register_review_windows();
}

} // namespace manudesk
