#pragma once
// The review stage dialogs: submission (送审登记, 批量送审), conclusion
// (审结登记, 批量审结登记) and issue and page scheduling (刊期排版登记,
// 批量刊期排版登记). Each captures the manuscripts it works on when it opens.
// A single and a batch dialog share their form through a base of the pair.

#include "desk/stage_dialog.h"
#include "desk/typed_boxes.h"
#include "engine/stored_state.h"
#include "engine/typed_values.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace manudesk {

class DateBox;
class SuggestField;
class RefillCombo;
struct ReviewArticle;
struct StageResult;
struct SubmissionInput;
struct ConclusionInput;
struct ScheduleInput;

namespace review_dialog_titles {
inline const QString kSubmission = QStringLiteral("送审登记");
inline const QString kBatchSubmission = QStringLiteral("批量送审");
inline const QString kConclusion = QStringLiteral("审结登记");
inline const QString kBatchConclusion = QStringLiteral("批量审结登记");
inline const QString kSchedule = QStringLiteral("刊期排版登记");
inline const QString kBatchSchedule = QStringLiteral("批量刊期排版登记");
} // namespace review_dialog_titles

// Base of the six: the manuscripts, the reference fee and the fee box. A
// save tells its outcome; a refusal closes the dialog as a save does, a
// failed write keeps the entries.
class ReviewStageDialog : public StageDialog {
    Q_OBJECT
public:
    // One manuscript (single) or the list (batch), as the opener passes them.
    ReviewStageDialog(const QString &title, const QStringList &numbers, QWidget *parent);
    const QStringList &numbers() const { return numbers_; }
    double reference_fee() const { return reference_fee_; }

protected:
    // The dialog's layout and the form in it.
    QFormLayout *start_layout();
    // The labels of the one manuscript a single dialog works on.
    void add_article_labels(QFormLayout *form, const ReviewArticle &a);
    // The first manuscript as stored: its fee becomes the reference fee; a
    // failed read leaves the dialog not ready.
    ReviewArticle open_article();
    // The layout and the first manuscript read (with its labels for a single
    // dialog); none when the dialog is not ready or the read failed.
    std::optional<ReviewArticle> start_form(QFormLayout **form, bool with_labels);
    // The fee box in its row, showing the reference fee.
    QLineEdit *add_fee_row(QFormLayout *form);
    QVBoxLayout *layout_ = nullptr;
    QStringList numbers_;
    // Each manuscript as the dialog read it, renewed by its own saves.
    ArticlesSeen seen_;
    double reference_fee_ = 0;
    // The fee as the save reads it, and its box for the typed check. A fee
    // masked from the user is a box he may type into but that shows nothing.
    QString fee_text() const;
    QList<TypedBox> fee_box() const;
    QLineEdit *fee_ = nullptr;
    bool fee_masked_ = false;
};

// --- submission --------------------------------------------------------------

class SubmissionForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    SubmissionForm(const QString &title, const QStringList &numbers, QWidget *parent);
    // Journal, contact, date, `reviewer_row` (holding reviewer_) and fee.
    void build_form(QFormLayout *form, const ReviewArticle &a, const QString &journal_label, QWidget *reviewer_row);
    // False, after a message naming the box, when a typed box cannot be read.
    bool boxes_readable();
    SubmissionInput input() const;

    RefillCombo *journal_ = nullptr;
    SuggestField *contact_ = nullptr;
    DateBox *date_ = nullptr;
    QLineEdit *reviewer_ = nullptr;
};

class SubmissionDialog : public SubmissionForm {
    Q_OBJECT
public:
    explicit SubmissionDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    void commit() override;
};

// Stays open after a save: the result box tells each manuscript's outcome.
class BatchSubmissionDialog : public SubmissionForm {
    Q_OBJECT
public:
    explicit BatchSubmissionDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);
    QString result_text() const { return result_buffer_; }

protected:
    void commit() override;

private:
    QPlainTextEdit *result_ = nullptr;
    QString result_buffer_;
};

// --- conclusion --------------------------------------------------------------

class ConclusionForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    ConclusionForm(const QString &title, const QStringList &numbers, QWidget *parent);
    void build_form(QFormLayout *form, const ReviewArticle &a);
    void commit() override;
    // The write of the single or the batch dialog.
    virtual StageResult write(const ConclusionInput &in) = 0;

    QLineEdit *submitted_ = nullptr;
    QLineEdit *reviewer_ = nullptr;
    DateBox *date_ = nullptr;
    QLineEdit *result_ = nullptr;
    QComboBox *result_pick_ = nullptr;
    QPlainTextEdit *opinion_ = nullptr;
};

class ConclusionDialog : public ConclusionForm {
    Q_OBJECT
public:
    explicit ConclusionDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const ConclusionInput &in) override;
};

class BatchConclusionDialog : public ConclusionForm {
    Q_OBJECT
public:
    explicit BatchConclusionDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const ConclusionInput &in) override;
};

// --- scheduling --------------------------------------------------------------

class ScheduleForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    ScheduleForm(const QString &title, const QStringList &numbers, QWidget *parent);
    // Journal and contact as stored, issue, pages and fee.
    void build_form(QFormLayout *form, const ReviewArticle &a);
    // The boxes of columns hidden from the user, once they are filled.
    void mask_boxes();
    void commit() override;
    virtual StageResult write(const ScheduleInput &in) = 0;

    RefillCombo *journal_ = nullptr;
    SuggestField *contact_ = nullptr;
    QLineEdit *issue_ = nullptr;
    QLineEdit *pages_ = nullptr;
    QString journal_at_open_;
    QString contact_at_open_;
};

class ScheduleDialog : public ScheduleForm {
    Q_OBJECT
public:
    explicit ScheduleDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const ScheduleInput &in) override;
};

class BatchScheduleDialog : public ScheduleForm {
    Q_OBJECT
public:
    explicit BatchScheduleDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const ScheduleInput &in) override;
};

} // namespace manudesk
