#pragma once
// The modal dialogs of the ghost-writing stage: 文章代写安排 / 批量代写安排,
// 文章代写完成登记 / 批量代写完成登记 and 生成代写信息. Each captures the
// manuscript numbers it works on when it opens.

#include "core/stored_state.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace manudesk {

class MoneyEdit;

class ArrangeDialog : public QDialog {
    Q_OBJECT
public:
    // One manuscript (single) or several (batch).
    ArrangeDialog(const QStringList &article_numbers, bool batch, QWidget *parent = nullptr);
    bool ready() const { return opened_; }

private:
    void toggle_writer_choice();
    void confirm_writer();
    void update_amount();
    void save();
    void cancel();

    QStringList numbers_;
    bool batch_ = false;
    bool opened_ = false;
    bool rearrangement_ = false;
    double unit_price_ = 0;
    // What the boxes were filled with, read back unrounded while unchanged.
    double shown_quantity_ = 0;
    QString title_;
    QLabel *number_label_ = nullptr;
    QLabel *title_label_ = nullptr;
    QLineEdit *writer_ = nullptr;
    QPushButton *choose_ = nullptr;
    QGroupBox *choice_group_ = nullptr;
    QListWidget *writers_ = nullptr;
    QLineEdit *start_ = nullptr;
    QLineEdit *quantity_ = nullptr;
    MoneyEdit *amount_ = nullptr;
    // 任务金额 is a payable: a user who may not see it gets "****", and each
    // manuscript keeps its stored fee.
    bool amount_masked_ = false;
    QLineEdit *description_ = nullptr;
};

class CompleteDialog : public QDialog {
    Q_OBJECT
public:
    CompleteDialog(const QStringList &article_numbers, bool batch, QWidget *parent = nullptr);
    bool ready() const { return opened_; }

private:
    void save();
    void cancel();

    QStringList numbers_;
    ArticlesSeen seen_;
    bool batch_ = false;
    bool opened_ = false;
    QLineEdit *completed_ = nullptr;
    QLineEdit *handed_over_ = nullptr;
    QCheckBox *mark_written_ = nullptr;
    QCheckBox *mark_finished_ = nullptr;
};

class GhostInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit GhostInfoDialog(const QString &article_number, QWidget *parent = nullptr);
    bool ready() const { return opened_; }
    void copy_text();

private:
    bool opened_ = false;
    QPlainTextEdit *text_ = nullptr;
};

} // namespace manudesk
