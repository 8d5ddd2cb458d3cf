#pragma once
// The review stage dialogs: submission (送审登记, 批量送审), conclusion
// (审结登记, 批量审结登记) and issue and page scheduling (刊期排版登记,
// 批量刊期排版登记). Each captures the manuscripts it works on when it opens.

#include "core/typed_boxes.h"
#include "core/typed_values.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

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

namespace review_dialog_titles {
inline const QString kSubmission = QStringLiteral("送审登记");
inline const QString kBatchSubmission = QStringLiteral("批量送审");
inline const QString kConclusion = QStringLiteral("审结登记");
inline const QString kBatchConclusion = QStringLiteral("批量审结登记");
inline const QString kSchedule = QStringLiteral("刊期排版登记");
inline const QString kBatchSchedule = QStringLiteral("批量刊期排版登记");
} // namespace review_dialog_titles

// Base of the six: the manuscripts, the reference fee and the database check.
class ReviewStageDialog : public QDialog {
    Q_OBJECT
public:
    // One manuscript (single) or the list (batch), as the opener passes them.
    ReviewStageDialog(bool batch, const QStringList &numbers, QWidget *parent);
    bool batch() const { return batch_; }
    const QStringList &numbers() const { return numbers_; }
    // False when the connection guard failed: the dialog is not shown.
    bool ready() const { return ready_; }
    double reference_fee() const { return reference_fee_; }

protected:
    // Title and object name, the dialog's layout and the form in it.
    QFormLayout *start_layout(const QString &title);
    void add_article_labels(QFormLayout *form, const ReviewArticle &a);
    // The first manuscript as stored: its fee becomes the reference fee, and
    // a single dialog shows its labels.
    ReviewArticle open_article(QFormLayout *form);
    // The fee box in its row, showing the reference fee.
    QLineEdit *add_fee_row(QFormLayout *form);
    // The save button at the right end, under everything else.
    QPushButton *add_save_button();
    // False, and the dialog closed, when the database cannot be reached.
    bool database_reachable();
    // Tells the outcome of a save and closes the dialog where it should.
    void finish_save(const StageResult &r);
    QVBoxLayout *layout_ = nullptr;
    bool batch_ = false;
    bool ready_ = false;
    QStringList numbers_;
    // 处理情况 of each manuscript when the dialog opened.
    QHash<QString, QString> statuses_at_open_;
    double reference_fee_ = 0;
    // The fee as the save reads it, and its box for the typed check (none
    // when the fee is masked from the user).
    QString fee_text() const;
    QList<TypedBox> fee_box() const;
    QLineEdit *fee_ = nullptr;
    bool fee_masked_ = false;
};

class SubmissionDialog : public ReviewStageDialog {
    Q_OBJECT
public:
    SubmissionDialog(bool batch, const QStringList &numbers = {}, QWidget *parent = nullptr);
    void save();
    QString result_text() const { return result_buffer_; }

private:
    RefillCombo *journal_ = nullptr;
    SuggestField *contact_ = nullptr;
    DateBox *date_ = nullptr;
    SuggestField *reviewer_pick_ = nullptr;
    QLineEdit *reviewer_ = nullptr;
    QPlainTextEdit *result_ = nullptr;
    QString result_buffer_;
};

class ConclusionDialog : public ReviewStageDialog {
    Q_OBJECT
public:
    ConclusionDialog(bool batch, const QStringList &numbers = {}, QWidget *parent = nullptr);
    void save();

private:
    QLineEdit *submitted_ = nullptr;
    QLineEdit *reviewer_ = nullptr;
    DateBox *date_ = nullptr;
    QLineEdit *result_ = nullptr;
    QComboBox *result_pick_ = nullptr;
    QPlainTextEdit *opinion_ = nullptr;
};

class ScheduleDialog : public ReviewStageDialog {
    Q_OBJECT
public:
    ScheduleDialog(bool batch, const QStringList &numbers = {}, QWidget *parent = nullptr);
    void save();

private:
    RefillCombo *journal_ = nullptr;
    SuggestField *contact_ = nullptr;
    QLineEdit *issue_ = nullptr;
    QLineEdit *pages_ = nullptr;
    QString journal_at_open_;
    QString contact_at_open_;
};

} // namespace manudesk
