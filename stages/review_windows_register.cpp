/*
 * Ties window titles to functions that build the windows, so that they can be opened by title with
 * a QVariantMap of arguments. The two lists are created on the heap and live until they are
 * closed, while the check window and the dialogs last only for their opener's call. Manuscript
 * numbers travel under the keys 文章编号 and 文章编号列表, which callers must spell exactly.
 */
#include "stages/review_windows_register.h"

#include "stages/mailing_dialogs.h"
#include "stages/publication_dialogs.h"
#include "stages/publication_window.h"
#include "stages/review_dialogs.h"
#include "stages/review_window.h"

#include "core/app_state.h"
#include "core/openers.h"
#include "core/rights.h"

#include <QVariantMap>

#include <memory>

namespace manudesk {

namespace {

// A missing key gives an invalid QVariant and so an empty string, which the openers below test
// for.
QString number_arg(const QVariantMap &args)
{
    return args.value(QStringLiteral("文章编号")).toString();
}

QStringList numbers_arg(const QVariantMap &args)
{
    return args.value(QStringLiteral("文章编号列表")).toStringList();
}

// A dialog that is not ready is never shown; the opener that owns it destroys it on return.
template <typename Dialog>
void run_modal(Dialog &d)
{
    if (d.ready())
        d.exec();
}

} // namespace

void register_review_windows()
{
    WindowOpeners::add(review_list_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        ListWindow *w = create_review_list(parent);
        // No pointer to the list is kept here, so closing has to delete it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::审稿管理);
    WindowOpeners::add(publication_list_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        ListWindow *w = create_publication_list(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::出刊管理);
    WindowOpeners::add(CheckInfoWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        // Without a number in the arguments, the application's current manuscript is used.
        CheckInfoWindow w(number_arg(args).isEmpty() ? app_state().current_article_number : number_arg(args), parent);
        if (w.loaded())
            w.exec();
    });

    const auto single = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            const QString n = number_arg(args);
            // An empty number becomes an empty list, not a list of one empty string, so the dialog
            // does not count it as a manuscript.
            auto d = make(n.isEmpty() ? QStringList() : QStringList{n}, parent);
            run_modal(*d);
        });
    };
    const auto batch = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            auto d = make(numbers_arg(args), parent);
            run_modal(*d);
        });
    };
    using Numbers = const QStringList &;
    // The first argument separates the two uses of one dialog class: false for a single
    // manuscript, true for a batch.
    single(review_dialog_titles::kSubmission,
           [](Numbers n, QWidget *p) { return std::make_unique<SubmissionDialog>(false, n, p); });
    batch(review_dialog_titles::kBatchSubmission,
          [](Numbers n, QWidget *p) { return std::make_unique<SubmissionDialog>(true, n, p); });
    single(review_dialog_titles::kConclusion,
           [](Numbers n, QWidget *p) { return std::make_unique<ConclusionDialog>(false, n, p); });
    batch(review_dialog_titles::kBatchConclusion,
          [](Numbers n, QWidget *p) { return std::make_unique<ConclusionDialog>(true, n, p); });
    single(review_dialog_titles::kSchedule,
           [](Numbers n, QWidget *p) { return std::make_unique<ScheduleDialog>(false, n, p); });
    batch(review_dialog_titles::kBatchSchedule,
          [](Numbers n, QWidget *p) { return std::make_unique<ScheduleDialog>(true, n, p); });
    single(publication_dialog_titles::kSingle,
           [](Numbers n, QWidget *p) { return std::make_unique<PublicationDialog>(false, n, p); });
    batch(publication_dialog_titles::kBatch,
          [](Numbers n, QWidget *p) { return std::make_unique<PublicationDialog>(true, n, p); });
    // This dialog takes one number; value(0) gives an empty string when the list is empty, where
    // indexing would be out of range.
    single(mailing_dialog_titles::kSingle,
           [](Numbers n, QWidget *p) { return std::make_unique<MailingDialog>(n.value(0), p); });
    batch(mailing_dialog_titles::kBatch,
          [](Numbers n, QWidget *p) { return std::make_unique<BatchMailingDialog>(n, p); });
}

} // namespace manudesk
