#include "printing/printing_register.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/openers.h"
#include "core/rights.h"
#include "printing/certificate_window.h"
#include "printing/envelope_window.h"
#include "printing/notice_window.h"
#include "printing/waybill_windows.h"

#include <QVariantMap>

namespace manudesk {

namespace {

const QString kNumber = QStringLiteral("文章编号");
const QString kNumbers = QStringLiteral("文章编号列表");

// The caller hands the manuscript over; the process-wide value is the fallback.
QString article_from(const QVariantMap &args)
{
    return arg_or_handed_over(args, kNumber, app_state().current_article_number);
}

QStringList articles_from(const QVariantMap &args)
{
    return args_or_handed_over(args, kNumbers, app_state().selected_article_numbers);
}

// Windows that read the shared database close silently when it is gone.
bool guard()
{
    return SharedDatabase::ensure_open();
}

} // namespace

void register_printing_windows()
{
    init_printing_resources();
    WindowOpeners::add(waybill_texts::kManagerTitle, [](QWidget *parent, const QVariantMap &) {
        // Every door to the template manager applies the administrator test.
        // On the heap: the owner may close while the window waits.
        exec_guarded(new WaybillManagerWindow(parent), parent);
    }, cmd::快递单打印配置);
    WindowOpeners::add(waybill_texts::kPrintTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        exec_guarded(new WaybillPrintWindow(article_from(args), parent), parent);
    });
    WindowOpeners::add(envelope_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        auto *w = new EnvelopeWindow(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    });
    WindowOpeners::add(certificate_texts::kTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        auto *w = new CertificateWindow(articles_from(args), parent);
        if (w->ready())
            exec_guarded(w, parent);
        else
            delete w;
    });
    WindowOpeners::add(notice_texts::kTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        exec_guarded(new NoticeWindow(article_from(args), parent), parent);
    });
}

} // namespace manudesk
