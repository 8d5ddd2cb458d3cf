#pragma once
// The review stage dialogs: submission (送审登记, 批量送审), conclusion
// (审结登记, 批量审结登记) and issue and page scheduling (刊期排版登记,
// 批量刊期排版登记). Each captures the manuscripts it works on when it opens.
// A single and a batch dialog share their form through a base of the pair.

#include "stages/review.h"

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

namespace review_dialog_titles {
inline const QString kSubmission = QStringLiteral("送审登记");
inline const QString kBatchSubmission = QStringLiteral("批量送审");
inline const QString kConclusion = QStringLiteral("审结登记");
inline const QString kBatchConclusion = QStringLiteral("批量审结登记");
inline const QString kSchedule = QStringLiteral("刊期排版登记");
inline const QString kBatchSchedule = QStringLiteral("批量刊期排版登记");
} // namespace review_dialog_titles

// Base of the six: the manuscripts, the one read (with its labels in a
// single dialog), the reference fee and the fee box. A save tells its
// outcome; a refusal closes the dialog as a save does, a failed write keeps
// the entries.
class ReviewStageDialog : public StageDialog {
    Q_OBJECT
public:
    // One manuscript (`single`) or the list (batch), as the opener passes them.
    ReviewStageDialog(const QString &title, const QStringList &numbers, bool single, QWidget *parent);
    const QStringList &numbers() const { return numbers_; }
    double reference_fee() const { return reference_fee_; }

protected:
    // The fee box in its row, showing the reference fee.
    QLineEdit *add_fee_row(QFormLayout *form);
    // The note under the form (none when `note` is empty) and the save button.
    void end_form(const QString &note_name = {}, const QString &note = {});
    // False, after a message naming the box and with the dialog kept open,
    // when one of `boxes` or the fee box cannot be read.
    bool boxes_readable(const QList<TypedBox> &boxes);
    // An input of the dialog's save, holding what every one carries: the
    // manuscripts as seen and the fee.
    template <class Input>
    Input fee_input() const
    {
        Input in;
        in.seen = seen_;
        in.fee_text = fee_->text();
        in.reference_fee = reference_fee_;
        return in;
    }
    // Tells a write's result; a written one moves what the dialog saw of its
    // manuscripts to `status`.
    void finish_move(const StageResult &r, const QString &status, std::optional<Close> close = std::nullopt);
    // A single dialog's boxes that show stored `columns`: what it writes of
    // them merges with what another client stored meanwhile (see ArticlesSeen::shown).
    void keep_shown(const QStringList &columns);
    // 载入最新数据 shows `a` in the boxes keep_shown covers; a masked box
    // (the mask, or write-only) is left as it is.
    virtual void show_article(const ReviewArticle &) {}
    virtual QList<QWidget *> shown_boxes() const { return {}; }
    void show_fee(const ReviewArticle &a);

    const bool single_;
    QVBoxLayout *layout_ = nullptr;
    QFormLayout *form_ = nullptr;
    QStringList numbers_;
    // The first manuscript as the dialog opened it.
    ReviewArticle article_;
    // Each manuscript as the dialog read it, renewed by its own saves.
    ArticlesSeen seen_;
    double reference_fee_ = 0;
    // A fee masked from the user is a box he may type into but that shows nothing.
    QLineEdit *fee_ = nullptr;
    bool fee_masked_ = false;

private:
    // The labels of the one manuscript a single dialog works on.
    void add_article_labels();
    // The first manuscript as stored: its fee becomes the reference fee; a
    // failed read leaves the dialog not ready.
    void open_article();
    // What keep_shown covers, as stored now.
    void read_shown();
    // 载入最新数据: the boxes the user left show what is stored now.
    void load_latest();
    QStringList shown_columns_;
};

// --- submission --------------------------------------------------------------

class SubmissionForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    SubmissionForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent);
    // Journal, contact, date, `reviewer_row` (holding reviewer_) and fee.
    void build_form(const QString &journal_label, QWidget *reviewer_row);
    // The boxes as the save reads them; none, the refusal told, when a typed
    // box cannot be read.
    std::optional<SubmissionInput> input();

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
    void show_article(const ReviewArticle &a) override;
    QList<QWidget *> shown_boxes() const override;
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

// The single and the batch conclusion differ only in what they work on and
// the note under the form.
class ConclusionForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    ConclusionForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent);
    void commit() override;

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
    void show_article(const ReviewArticle &a) override;
    QList<QWidget *> shown_boxes() const override;
};

class BatchConclusionDialog : public ConclusionForm {
    Q_OBJECT
public:
    explicit BatchConclusionDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);
};

// --- scheduling --------------------------------------------------------------

class ScheduleForm : public ReviewStageDialog {
    Q_OBJECT
protected:
    // Journal and contact as stored, issue, pages and fee.
    ScheduleForm(const QString &title, const QStringList &numbers, bool single, QWidget *parent);
    // The boxes of columns hidden from the user, once they are filled.
    void mask_boxes();
    void commit() override;

    RefillCombo *journal_ = nullptr;
    SuggestField *contact_ = nullptr;
    QLineEdit *issue_ = nullptr;
    QLineEdit *pages_ = nullptr;
};

class ScheduleDialog : public ScheduleForm {
    Q_OBJECT
public:
    explicit ScheduleDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    void show_article(const ReviewArticle &a) override;
    QList<QWidget *> shown_boxes() const override;
};

class BatchScheduleDialog : public ScheduleForm {
    Q_OBJECT
public:
    explicit BatchScheduleDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);
};

} // namespace manudesk
