/*
 * Connects each door of the processing stages to a function that builds its window and runs or
 * shows it. Arguments arrive as a QVariantMap and are unpacked through ArticleArgs or ArticlesArgs
 * before a dialog sees them. Dialogs live inside their opener's call and run modally if they
 * report ready; the management lists and the writers window outlast that call. Those longer-lived
 * windows are also registered with a cmd value, which the dialogs are not.
 */
#include "stages/stages_register.h"

#include "desk/openers.h"
#include "engine/rights.h"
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

// The numbers a dialog works on: what its caller passes.
QString article_arg(const QVariantMap &args)
{
    // Unpacked by the same struct the review list fills when it opens a door, so no key name is
    // repeated here.
    return ArticleArgs::from(args).number;
}

QStringList articles_arg(const QVariantMap &args)
{
    return ArticlesArgs::from(args).numbers;
}

namespace ghost {

// A template because ready() belongs to the concrete dialog classes; QDialog has no such method to
// call through a base reference.
template <typename D>
void run_modal(D &d)
{
    if (d.ready())
        d.exec();
}

void register_ghost_windows()
{
    WindowOpeners::add(
        door::代写管理,
        [](QWidget *parent, const QVariantMap &) {
            // A factory is handed over instead of a finished window, so open_list_window controls
            // when the list is created. It captures parent by value.
            open_list_window([parent] { return create_ghost_writing_window(parent); }, parent);
        },
        cmd::代写管理);
    WindowOpeners::add(door::文章代写安排, [](QWidget *parent, const QVariantMap &args) {
        // The dialog can sit on the stack because exec() returns only after it has closed.
        ArrangeDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(door::批量代写安排, [](QWidget *parent, const QVariantMap &args) {
        BatchArrangeDialog d(articles_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(door::文章代写完成登记, [](QWidget *parent, const QVariantMap &args) {
        CompleteDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(door::批量代写完成登记, [](QWidget *parent, const QVariantMap &args) {
        BatchCompleteDialog d(articles_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(door::生成代写信息, [](QWidget *parent, const QVariantMap &args) {
        GhostInfoDialog d(article_arg(args), parent);
        run_modal(d);
    });
    WindowOpeners::add(
        door::写手管理,
        [](QWidget *parent, const QVariantMap &) {
            auto *w = new WritersWindow(parent);
            // A window that is not ready is never shown, so it would never be closed and
            // WA_DeleteOnClose could not free it; it is deleted by hand.
            if (!w->ready()) {
                delete w;
                return;
            }
            w->setAttribute(Qt::WA_DeleteOnClose);
            show_window(w);
        },
        cmd::写手管理);
    WindowOpeners::add(door::代写费类别管理, [](QWidget *parent, const QVariantMap &) {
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
    WindowOpeners::add(
        door::审稿管理,
        [](QWidget *parent, const QVariantMap &) {
            open_list_window([parent] { return create_review_list(parent); }, parent);
        },
        cmd::审稿管理);
    WindowOpeners::add(
        door::出刊管理,
        [](QWidget *parent, const QVariantMap &) {
            open_list_window([parent] { return create_publication_list(parent); }, parent);
        },
        cmd::出刊管理);
    WindowOpeners::add(door::生成核对信息, [](QWidget *parent, const QVariantMap &args) {
        // The number is passed on as it came, even when empty; ready() alone decides whether the
        // window runs.
        CheckInfoWindow w(article_arg(args), parent);
        if (w.ready())
            w.exec();
    });

    // Adapts a dialog that takes a list to a door that passes one number: "A1" becomes a list of
    // one, and an empty number an empty list. make is captured by copy because the stored opener
    // outlives this function.
    const auto single = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            const QString n = article_arg(args);
            auto d = make(n.isEmpty() ? QStringList() : QStringList{n}, parent);
            run_modal(*d);
        });
    };
    // Passes the whole list through unchanged, including an empty one, and leaves judging it to
    // the dialog's ready().
    const auto batch = [](const QString &title, auto make) {
        WindowOpeners::add(title, [make](QWidget *parent, const QVariantMap &args) {
            auto d = make(articles_arg(args), parent);
            run_modal(*d);
        });
    };
    using Numbers = const QStringList &;
    single(door::送审登记, [](Numbers n, QWidget *p) { return std::make_unique<SubmissionDialog>(n, p); });
    batch(door::批量送审, [](Numbers n, QWidget *p) { return std::make_unique<BatchSubmissionDialog>(n, p); });
    single(door::审结登记, [](Numbers n, QWidget *p) { return std::make_unique<ConclusionDialog>(n, p); });
    batch(door::批量审结登记, [](Numbers n, QWidget *p) { return std::make_unique<BatchConclusionDialog>(n, p); });
    single(door::刊期排版登记, [](Numbers n, QWidget *p) { return std::make_unique<ScheduleDialog>(n, p); });
    batch(door::批量刊期排版登记, [](Numbers n, QWidget *p) { return std::make_unique<BatchScheduleDialog>(n, p); });
    single(door::出刊登记, [](Numbers n, QWidget *p) { return std::make_unique<PublicationDialog>(n, p); });
    batch(door::批量出刊登记, [](Numbers n, QWidget *p) { return std::make_unique<BatchPublicationDialog>(n, p); });
    // MailingDialog takes a single number, so the list built by single is opened again; value(0)
    // turns an empty list back into an empty string.
    single(door::寄刊登记, [](Numbers n, QWidget *p) { return std::make_unique<MailingDialog>(n.value(0), p); });
    batch(door::批量寄刊, [](Numbers n, QWidget *p) { return std::make_unique<BatchMailingDialog>(n, p); });
}

} // namespace review

} // namespace

// Has to run before a list such as the review list is created, since that list asks WindowOpeners
// once which doors exist and disables the buttons of the others.
void register_stages_windows()
{
    ghost::register_ghost_windows();
    review::register_review_windows();
}

} // namespace manudesk
