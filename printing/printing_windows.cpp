/*
 * Registers the printing windows with WindowOpeners under their titles. A callback receives a
 * parent and an argument map, picks the article or articles from the map or else from app_state(),
 * and runs the window. Windows that need the shared database are built only after guard()
 * succeeds.
 */
#include "printing/printing_windows.h"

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

// Callers must use exactly these keys; a value under another key is ignored and the fallback
// applies.
const QString kNumber = QStringLiteral("文章编号");
const QString kNumbers = QStringLiteral("文章编号列表");

// The caller hands the manuscript over; the process-wide value is the fallback.
QString article_from(const QVariantMap &args)
{
    // A missing key and an empty value both read as an empty string, so both fall back to the
    // current article.
    const QString n = args.value(kNumber).toString();
    return n.isEmpty() ? app_state().current_article_number : n;
}

QStringList articles_from(const QVariantMap &args)
{
    const QStringList list = args.value(kNumbers).toStringList();
    return list.isEmpty() ? app_state().selected_article_numbers : list;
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
        WaybillManagerWindow w(parent);
        // exec() blocks until the window closes, so a local object lives long enough.
        w.exec();
    }, cmd::快递单打印配置);
    WindowOpeners::add(waybill_texts::kPrintTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        WaybillPrintWindow w(article_from(args), parent);
        w.exec();
    });
    WindowOpeners::add(envelope_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        auto *w = new EnvelopeWindow(parent);
        // This window outlives the callback, so it is on the heap and deletes itself on closing.
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    });
    WindowOpeners::add(certificate_texts::kTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        CertificateWindow w(articles_from(args), parent);
        if (w.usable())
            w.exec();
    });
    WindowOpeners::add(notice_texts::kTitle, [](QWidget *parent, const QVariantMap &args) {
        if (!guard())
            return;
        NoticeWindow w(article_from(args), parent);
        w.exec();
    });
}

} // namespace manudesk
