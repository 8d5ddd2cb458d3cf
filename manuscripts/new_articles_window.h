#pragma once
// 新稿件管理: the list of new manuscripts (a configured ListWindow) and its
// 新稿件到下一流程 dialog.

#include "manuscripts/new_articles.h"

#include <QDialog>

class QComboBox;

namespace manudesk {

class ListWindow;
struct ListWindowConfig;

// The list's configuration: tab, search, buttons and menu.
ListWindowConfig new_articles_config();
// A new, not yet started list window (the caller shows it and runs start()).
ListWindow *create_new_articles_window(QWidget *parent = nullptr);

// Moves one manuscript, captured when the dialog opens, to the next stage.
class NextStageDialog : public QDialog {
    Q_OBJECT
public:
    NextStageDialog(const QString &number, const QString &title, QWidget *parent = nullptr);

    QString number() const { return number_; }
    // 确定: asks, then writes; the dialog closes after a successful write.
    void confirm();

private:
    QString number_;
    ArticlesSeen seen_;
    QComboBox *status_ = nullptr;
};

} // namespace manudesk
