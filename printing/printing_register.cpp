/*
 * Registers one callback per printing window with WindowOpeners, so a window can be opened by its
 * door name. The waybill, certificate and notice doors take their article numbers from the
 * argument map and build no window when guard() fails; the template manager and the envelope
 * settings open without that check. Windows that wait go through exec_guarded, while the envelope
 * window is handed to show_window.
 */
#include "printing/printing_register.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "printing/certificate_window.h"
#include "printing/envelope_window.h"
#include "printing/notice.h"
#include "printing/notice_window.h"
#include "printing/waybill_windows.h"

#include <QVariantMap>

namespace manudesk {

namespace {

// Windows that read the shared database close silently when it is gone.
bool guard()
{
    return SharedDatabase::ensure_open();
}

} // namespace

void register_printing_windows()
{
    // The report forms must be reachable before a window loads one; calling this again does no
    // harm.
    init_printing_resources();
    WindowOpeners::add(
        door::快递单配置管理,
        [](QWidget *parent, const QVariantMap &) {
            // Every door to the template manager applies the administrator test.
            // On the heap: the owner may close while the window waits.
            exec_guarded(new WaybillManagerWindow(parent), parent);
        },
        cmd::快递单打印配置);
    WindowOpeners::add(door::打印快递单, [](QWidget *parent, const QVariantMap &args) {
        const QString article = ArticleArgs::from(args).number;
        if (!guard())
            return;
        exec_guarded(new WaybillPrintWindow(article, parent), parent);
    });
    WindowOpeners::add(door::信封参数设置, [](QWidget *parent, const QVariantMap &) {
        auto *w = new EnvelopeWindow(parent);
        // No pointer to the window is kept here, so it has to delete itself on closing.
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    });
    WindowOpeners::add(door::证书制作和打印, [](QWidget *parent, const QVariantMap &args) {
        const QStringList articles = ArticlesArgs::from(args).numbers;
        if (!guard())
            return;
        auto *w = new CertificateWindow(articles, parent);
        // A window that is not ready never reaches exec_guarded, so it is deleted here.
        if (w->ready())
            exec_guarded(w, parent);
        else
            delete w;
    });
    WindowOpeners::add(door::生成用稿通知, [](QWidget *parent, const QVariantMap &args) {
        const QString article = ArticleArgs::from(args).number;
        if (!guard())
            return;
        exec_guarded(new NoticeWindow(article, parent), parent);
    });
}

} // namespace manudesk
