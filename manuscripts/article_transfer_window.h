#pragma once
// 文章转让登记: the transfers of one manuscript, with its history grid.

#include <QDialog>
#include <QString>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace manudesk {

class ListModel;

class ArticleTransferWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("文章转让登记");

    // Works on the manuscript its opener passes; nothing is read from the
    // hand-over values here.
    explicit ArticleTransferWindow(QWidget *parent = nullptr, const QString &article_number = {},
                                   const QString &article_title = {});

    bool ready() const { return loaded_; }
    bool adding() const { return adding_; }
    bool modifying() const { return modifying_; }
    ListModel *history_model() const { return model_; }

    void show_transfer_history();
    void show_transfer(const QString &number);
    // Shows the transfer of a grid row; the header and totals rows change nothing.
    void select_row(int row);

public slots:
    void start_new_transfer();
    void press_modify();
    void store_transfer();
    void press_undo();
    void delete_transfer();

private:
    void build();
    void set_boxes_locked(bool locked);
    void clear_boxes();
    QLineEdit *box(const QString &name) const;

    QString article_number_;
    QVariant article_identity_; // 文章ID when the window opened
    QString article_title_;
    QString modify_number_;
    bool loaded_ = false;
    bool adding_ = false;
    bool modifying_ = false;

    ListModel *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QLabel *count_label_ = nullptr;
    QList<QWidget *> lockable_;
};

} // namespace manudesk
