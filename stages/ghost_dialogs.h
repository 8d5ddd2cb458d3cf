#pragma once
// The modal dialogs of the ghost-writing stage: 文章代写安排 / 批量代写安排,
// 文章代写完成登记 / 批量代写完成登记 and 生成代写信息. Each captures the
// manuscript numbers it works on when it opens. A single and a batch dialog
// share their form through a base of the pair.

#include "desk/stage_dialog.h"

#include "engine/stored_state.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace manudesk {

class DateBox;
struct StageResult;

class MoneyEdit;
struct Arrangement;
struct ArrangementSeen;

// The writer, the start date, the amount and the description of an
// arrangement, with the writer picker.
class ArrangeForm : public StageDialog {
    Q_OBJECT
public:
    ~ArrangeForm() override;

protected:
    ArrangeForm(const QString &title, const QStringList &article_numbers, QWidget *parent);
    // The writer box with its picker.
    void add_writer_rows(QFormLayout *form);
    // 任务金额 (masked for a user who may not see it) and 任务说明.
    void add_amount_rows(QFormLayout *form);
    // 保存 and 取消 under the form.
    void add_buttons(QFormLayout *form);
    // The arrangement the boxes hold; none, after finish(), when they are
    // refused. `writer_missing` names the writer as the dialog does.
    std::optional<Arrangement> read_arrangement(const QString &writer_missing);
    // A writer was picked from the list.
    virtual void writer_confirmed() {}
    // The writer and start boxes of a user who may not see them stored.
    // Masked writer and start: write-only where the box shows a stored one.
    void mask_boxes();
    // 取消: closes, after asking where the dialog asks.
    virtual void cancel() { reject(); }

    // Ends a save: tells it and, when saved, renews what the dialog saw.
    void finish_arrangement(const StageResult &r, const Arrangement &a);

    QStringList numbers_;
    // Each manuscript as the dialog read it (status, identity and writer),
    // renewed by its own saves.
    std::unique_ptr<ArrangementSeen> seen_;
    QLineEdit *writer_ = nullptr;
    DateBox *start_box_ = nullptr;
    QLineEdit *start_ = nullptr;
    QLineEdit *quantity_ = nullptr;
    // What the boxes were filled with, read back unrounded while unchanged.
    double shown_quantity_ = 0;
    MoneyEdit *amount_ = nullptr;
    // 任务金额 is a payable: a user who may not see it gets "****", and each
    // manuscript keeps its stored fee.
    bool amount_masked_ = false;
    // The stored writer and start of a re-arrangement: a masked box left
    // blank keeps them (never shown).
    QString stored_writer_;
    QDate stored_start_;
    QLineEdit *description_ = nullptr;

private:
    void toggle_writer_choice();
    void confirm_writer();
    // Shows or hides the writer list with its row.
    void show_writer_choice(bool on);

    QPushButton *choose_ = nullptr;
    QGroupBox *choice_group_ = nullptr;
    QFormLayout *form_ = nullptr;
    QListWidget *writers_ = nullptr;
};

// One manuscript: its title, a billed quantity that prices the task at the
// writer's unit price. A save closes the dialog quietly, anything else after
// a warning.
class ArrangeDialog : public ArrangeForm {
    Q_OBJECT
public:
    explicit ArrangeDialog(const QString &article_number, QWidget *parent = nullptr);

protected:
    void commit() override;
    void writer_confirmed() override;

private:
    void update_amount();

    bool rearrangement_ = false;
    double unit_price_ = 0;
    QString title_;
    QLabel *title_label_ = nullptr;
};

// Several manuscripts at the same amount; a refusal or a failed write keeps
// the entries, and 取消 asks first.
class BatchArrangeDialog : public ArrangeForm {
    Q_OBJECT
public:
    explicit BatchArrangeDialog(const QStringList &article_numbers, QWidget *parent = nullptr);

protected:
    void commit() override;
    void cancel() override;
};

// The completion and hand-over dates and the status marks.
class CompleteForm : public StageDialog {
    Q_OBJECT
protected:
    CompleteForm(const QString &title, const QStringList &article_numbers, QWidget *parent);
    // The two marks in a row, then 保存 and 取消 under the form.
    void add_marks_and_buttons(QFormLayout *form);
    // The completion and hand-over date boxes, in their rows.
    void add_date_rows(QFormLayout *form, const QString &completed_label, const QString &completed_edit,
                       const QString &completed_picker, const QString &handed_edit, const QString &handed_picker);
    // The two dates of a user who may not see them.
    // Masked dates: write-only where the box shows a stored date.
    void mask_dates(bool completed_stored, bool handed_over_stored);
    // False, after finish(), when a date box cannot be read.
    bool dates_readable(const QString &completed_label);
    // Ends a save; a saved one renews what the dialog saw (`status`: what it set, empty: kept).
    void finish_completion(const StageResult &r, const QString &status);

    QStringList numbers_;
    // What each manuscript held when the dialog read it; the save moves it only from there.
    ArticlesSeen seen_;
    DateBox *completed_box_ = nullptr;
    DateBox *handed_over_box_ = nullptr;
    QLineEdit *completed_ = nullptr;
    QLineEdit *handed_over_ = nullptr;
    QCheckBox *mark_written_ = nullptr;
    QCheckBox *mark_finished_ = nullptr;
};

class CompleteDialog : public CompleteForm {
    Q_OBJECT
public:
    // `task_number`: opened on a writer's task (任务完成登记), whose
    // manuscript may have moved on.
    explicit CompleteDialog(const QString &article_number, QWidget *parent = nullptr, const QString &task_number = {});

protected:
    void commit() override;

private:
    QString task_;
};

class BatchCompleteDialog : public CompleteForm {
    Q_OBJECT
public:
    explicit BatchCompleteDialog(const QStringList &article_numbers, QWidget *parent = nullptr);

protected:
    void commit() override;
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
