#pragma once
// 出刊登记 and 批量出刊登记: publication date and sample count.

#include "core/stored_state.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;

namespace manudesk {

class DateBox;

namespace publication_dialog_titles {
inline const QString kSingle = QStringLiteral("出刊登记");
inline const QString kBatch = QStringLiteral("批量出刊登记");
} // namespace publication_dialog_titles

class PublicationDialog : public QDialog {
    Q_OBJECT
public:
    // Works on the numbers its opener passes; empty: not ready.
    PublicationDialog(bool batch, const QStringList &numbers = {}, QWidget *parent = nullptr);
    bool ready() const { return ready_; }
    void save();

private:
    bool batch_ = false;
    bool ready_ = false;
    QStringList numbers_;
    ArticlesSeen seen_;
    DateBox *date_ = nullptr;
    QLineEdit *count_ = nullptr;
};

} // namespace manudesk
