#pragma once
// 寄刊登记 (one manuscript's mailing history: add, change, delete) and
// 批量寄刊 (one mailing for several manuscripts).

#include "desk/stage_dialog.h"
#include "stages/mailing.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace manudesk {

class DateBox;
class EditPanel;
class ListModel;
class SuggestField;
class RefillCombo;

namespace mailing_dialog_titles {
inline const QString kSingle = QStringLiteral("寄刊登记");
inline const QString kBatch = QStringLiteral("批量寄刊");
} // namespace mailing_dialog_titles

// The boxes both dialogs share.
struct MailingBoxes {
    DateBox *date = nullptr;
    SuggestField *sender = nullptr;
    SuggestField *courier = nullptr;
    QLineEdit *waybill = nullptr;
    QLineEdit *count = nullptr;
    QLineEdit *enclosed = nullptr;
    SuggestField *receiver = nullptr;
    QLineEdit *address = nullptr;
    RefillCombo *address_pick = nullptr;
    QComboBox *suggestions = nullptr;
    QLineEdit *phone = nullptr;
    QLineEdit *remark = nullptr;
};

class MailingDialog : public QDialog {
    Q_OBJECT
public:
    explicit MailingDialog(const QString &article_number = {}, QWidget *parent = nullptr);
    bool ready() const { return ready_; }
    bool editing() const;
    QString current_mailing() const { return current_; }
    ListModel *history() const { return model_; }

    void remove();
    void load_history();
    void show_mailing(const QString &mail_number);

private:
    void add_new();
    bool modify();
    bool save();
    void saved();
    void undo();
    void clear_boxes();
    MailingFields read_boxes() const;
    void recall_waybill_receiver();
    // The boxes of one mailing as `f` holds it.
    void show_fields(const MailingFields &f);

    QString article_;
    ArticlesSeen seen_;
    // The mailing shown, as read: what a correction merges with.
    EditModel mailing_ = mailing_model();
    bool ready_ = false;
    EditPanel *edit_ = nullptr;
    bool new_flag_ = false;
    bool modify_flag_ = false;
    QString current_;
    ArticleReceiver receiver_;
    QStringList addresses_;
    QLineEdit *number_ = nullptr;
    MailingBoxes boxes_;
    QTableView *grid_ = nullptr;
    ListModel *model_ = nullptr;
    QLabel *count_label_ = nullptr;
    QPushButton *new_ = nullptr, *modify_ = nullptr, *save_ = nullptr, *undo_ = nullptr, *delete_ = nullptr;
};

// A save is told and closes the dialog; anything else keeps the entries.
class BatchMailingDialog : public StageDialog {
    Q_OBJECT
public:
    explicit BatchMailingDialog(const QStringList &article_numbers = {}, QWidget *parent = nullptr);

protected:
    void commit() override;

private:
    void recall_waybill_receiver();

    QStringList numbers_;
    ArticlesSeen seen_;
    QStringList addresses_;
    MailingBoxes boxes_;
};

} // namespace manudesk
