/*
 * Declares the dialog that lists the categories in a grid and works on one of them through seven
 * text boxes and four buttons. The boxes are read and filled as one FeeCategoryInput, so a row, a
 * new entry and a modification pass through the same pair of methods, shown() and show_category().
 */
#pragma once
// 代写费类别管理: the ghost-writing fee categories, a grid and an edit panel.

#include "stages/fee_categories.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace manudesk {

class EditPanel;
class ListModel;

inline const QString kFeeCategoriesTitle = QStringLiteral("代写费类别管理");

class FeeCategoriesWindow : public QDialog {
    Q_OBJECT
public:
    explicit FeeCategoriesWindow(QWidget *parent = nullptr);
    bool ready() const { return opened_; }
    bool editing() const;
    ListModel *model() const { return model_; }
    QTableView *grid() const { return grid_; }
    void reload();

private:
    void show_row(int row);
    void start_new();
    bool start_modify();
    bool save();
    void saved();
    void remove();
    void clear_boxes();
    FeeCategoryInput shown() const;
    void show_category(const FeeCategoryInput &c);

    // Starts false, so ready() answers no until opening the window has set it.
    bool opened_ = false;
    FeeCategoryInput base_; // the category as shown when 修改 was pressed
    EditPanel *edit_ = nullptr;
    QGroupBox *panel_ = nullptr;
    QLineEdit *code_ = nullptr, *name_ = nullptr, *target_ = nullptr, *price_ = nullptr, *unit_ = nullptr,
              *note_ = nullptr, *sort_ = nullptr;
    QPushButton *new_ = nullptr, *modify_ = nullptr, *save_ = nullptr, *delete_ = nullptr;
    QTableView *grid_ = nullptr;
    ListModel *model_ = nullptr;
};

} // namespace manudesk
