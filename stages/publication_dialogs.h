#pragma once
// 出刊登记 and 批量出刊登记: publication date and sample count.

#include "desk/stage_dialog.h"
#include "engine/stored_state.h"

#include <QStringList>

class QFormLayout;
class QLineEdit;

namespace manudesk {

class DateBox;
struct StageResult;

namespace publication_dialog_titles {
inline const QString kSingle = QStringLiteral("出刊登记");
inline const QString kBatch = QStringLiteral("批量出刊登记");
} // namespace publication_dialog_titles

// The form both share; a save is told and closes the dialog, anything else
// keeps it open.
class PublicationForm : public StageDialog {
    Q_OBJECT
protected:
    // Works on the numbers its opener passes; empty: not ready.
    PublicationForm(const QString &title, const QStringList &numbers, QWidget *parent);
    // The date and count boxes under `form` and the save button.
    void build_form(QFormLayout *form);
    void commit() override;
    virtual StageResult write(const QString &date_text, const QString &count_text) = 0;

    QStringList numbers_;
    ArticlesSeen seen_;
    QFormLayout *form_ = nullptr;
    DateBox *date_ = nullptr;
    QLineEdit *count_ = nullptr;
};

class PublicationDialog : public PublicationForm {
    Q_OBJECT
public:
    explicit PublicationDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const QString &date_text, const QString &count_text) override;
};

class BatchPublicationDialog : public PublicationForm {
    Q_OBJECT
public:
    explicit BatchPublicationDialog(const QStringList &numbers = {}, QWidget *parent = nullptr);

protected:
    StageResult write(const QString &date_text, const QString &count_text) override;
};

} // namespace manudesk
