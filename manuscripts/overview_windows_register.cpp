/*
 * Puts four windows into the opener registry, each under its title with a lambda that builds or
 * raises it. The overview ignores the arguments; the three dialogs live on the lambda's stack and
 * run modally, so each call gets a fresh one that is gone when it closes.
 */
#include "manuscripts/overview_windows_register.h"

#include "core/openers.h"
#include "core/rights.h"
#include "manuscripts/overview.h"
#include "manuscripts/overview_window.h"
#include "manuscripts/status_change.h"
#include "manuscripts/status_change_window.h"

#include <QVariantMap>

namespace manudesk {

namespace {
const QString kNumber = QStringLiteral("文章编号");
const QString kTitle = QStringLiteral("文章标题");
const QString kNumbers = QStringLiteral("文章编号列表");
} // namespace

void register_overview_windows()
{
    WindowOpeners::add(overview_texts::kTitle, [](QWidget *parent, const QVariantMap &) {
        open_overview_window(parent);
    }, cmd::文稿总览);
    // The dialogs take what the caller hands over, else the hand-over values.
    WindowOpeners::add(status_change_texts::kStatusTitle, [](QWidget *parent, const QVariantMap &args) {
        StatusChangeWindow w(parent, args.value(kNumber).toString(), args.value(kTitle).toString());
        w.exec();
    });
    // An absent list arrives as an empty QStringList. The window is built first and then asked
    // whether it is usable; if not, it is dropped without being shown.
    WindowOpeners::add(status_change_texts::kBatchTitle, [](QWidget *parent, const QVariantMap &args) {
        BatchFieldWindow w(parent, args.value(kNumbers).toStringList());
        if (w.usable())
            w.exec();
    });
    WindowOpeners::add(status_change_texts::kAuthorListTitle, [](QWidget *parent, const QVariantMap &args) {
        AuthorArticlesWindow w(parent, args.value(kNumbers).toStringList());
        w.exec();
    });
}

} // namespace manudesk
