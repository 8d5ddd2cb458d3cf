#pragma once
// 文稿经费收支明细: the read-only money statement of one manuscript.

#include <QDialog>

class QLabel;
class QTableView;

namespace manudesk {

class ListModel;

class StatementWindow : public QDialog {
    Q_OBJECT
public:
    StatementWindow(const QString &article, QWidget *parent = nullptr);
    bool ready() const { return !failed_; }
    ListModel *model() const { return model_; }

private:
    bool failed_ = false;
    ListModel *model_ = nullptr;
};

} // namespace manudesk
