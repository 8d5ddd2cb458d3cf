#include "manuscripts/article_windows_register.h"

#include "manuscripts/article_detail_window.h"
#include "manuscripts/article_editor_window.h"
#include "manuscripts/article_transfer_window.h"

#include "core/openers.h"

#include <QVariantMap>

namespace manudesk {

void register_article_windows()
{
    WindowOpeners::add(ArticleDetailWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        ArticleDetailWindow w(parent, args.value(QStringLiteral("article_number")).toString());
        if (w.loaded())
            w.exec();
    });
    WindowOpeners::add(ArticleEditorWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        ArticleEditorWindow w(parent, args.value(QStringLiteral("article_number")).toString());
        if (w.loaded())
            w.exec();
    });
    WindowOpeners::add(ArticleTransferWindow::kTitle, [](QWidget *parent, const QVariantMap &args) {
        ArticleTransferWindow w(parent, args.value(QStringLiteral("article_number")).toString(),
                                args.value(QStringLiteral("article_title")).toString());
        if (w.loaded())
            w.exec();
    });
}

} // namespace manudesk
