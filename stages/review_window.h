#pragma once
// The review list 审稿管理 and the check-info window 生成核对信息.

#include "desk/list_window.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace manudesk {

namespace review_list_texts {
inline const QString kTitle = QStringLiteral("审稿管理");
inline const QString kNoSubmitPassed = QStringLiteral("已审结并通过的稿件不能再作审稿安排！");
inline const QString kConcludeOnlyInReview = QStringLiteral("只有【在审稿件】 可以进行审结登记！");
inline const QString kScheduleOnlyPassed = QStringLiteral("只有【审过稿件】 可以进行此操作！");
inline const QString kNothingToShow = QStringLiteral("当前没有数据可操作！");
} // namespace review_list_texts

// The list configuration (tabs, conditions, buttons, menu).
ListWindowConfig review_list_config();
// A new review list, set up and queried (not shown).
ListWindow *create_review_list(QWidget *parent = nullptr);

// Shared by the stage lists: the money buttons, 财务清算 and a few menu commands.
namespace stage_list {
void money_button(ListWindow &w, int kind, const QString &nothing_open_message);
void settle_button(ListWindow &w);
void open_money_statement(ListWindow &w);
void open_editor(ListWindow &w);
void open_document(ListWindow &w);
void open_acceptance_notice(ListWindow &w);
void open_author_list(ListWindow &w);
void open_check_info(ListWindow &w);
// Stage dialogs by the opening rule, with the hand-over values emptied first.
void open_stage_dialogs(ListWindow &w, const QString &single_title, const QString &batch_title);
// Disables the buttons and menu items whose window nobody registered.
void disable_unregistered(ListWindow &w, const QList<QPair<QString, QString>> &buttons,
                          const QList<QPair<QString, QString>> &menu_items);
} // namespace stage_list

// 生成核对信息: the check-info text of one manuscript, to the clipboard.
class CheckInfoWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("生成核对信息");
    static inline const QString kCopied = QStringLiteral("复制核对内容成功！");
    static inline const QString kCopyFailed = QStringLiteral("复制核对内容失败！");

    explicit CheckInfoWindow(const QString &article_number, QWidget *parent = nullptr);
    bool ready() const { return loaded_; }
    void copy_text();

private:
    QString number_;
    QPlainTextEdit *text_ = nullptr;
    bool loaded_ = false;
};

} // namespace manudesk
