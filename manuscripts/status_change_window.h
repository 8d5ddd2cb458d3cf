#pragma once
// The 改变稿件状态, 批量修改字段值 and 作者文章简明列表 dialogs. Each takes
// the manuscripts it works on when it opens.

#include "engine/stored_state.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace manudesk {

class StatusChangeWindow : public QDialog {
    Q_OBJECT
public:
    // Works on the given manuscript only.
    explicit StatusChangeWindow(QWidget *parent = nullptr, const QString &article_number = {},
                                const QString &article_title = {});

    const QString &article_number() const { return number_; }

private:
    void save();

    QString number_;
    QString title_;
    ArticlesSeen seen_;
    QComboBox *status_ = nullptr;
};

class BatchFieldWindow : public QDialog {
    Q_OBJECT
public:
    // Works on the given manuscripts only.
    explicit BatchFieldWindow(QWidget *parent = nullptr, const QStringList &numbers = {});

    // False when the connection guard failed: the window is not shown.
    bool ready() const { return usable_; }
    const QStringList &numbers() const { return numbers_; }

private:
    void apply();

    QStringList numbers_;
    ArticlesSeen seen_;
    bool usable_ = false;
    QComboBox *column_ = nullptr;
    QLineEdit *value_ = nullptr;
};

class AuthorArticlesWindow : public QDialog {
    Q_OBJECT
public:
    explicit AuthorArticlesWindow(QWidget *parent = nullptr, const QStringList &numbers = {});

private:
    QPlainTextEdit *text_ = nullptr;
};

} // namespace manudesk
