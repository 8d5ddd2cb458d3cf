#pragma once
// 添加修改代写任务 (the task editor) and 拟安排代写的文章 (its article picker).

#include "stages/task_editor.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabBar;
class QTableView;

namespace manudesk {

class ListModel;
class MoneyEdit;

inline const QString kTaskEditorTitle = QStringLiteral("添加修改代写任务");
inline const QString kArticlePickerTitle = QStringLiteral("拟安排代写的文章");

class TaskEditor : public QWidget {
    Q_OBJECT
public:
    // Empty task_number: add mode.
    TaskEditor(const QString &writer_number, const QString &writer_name, const QString &task_number,
               QWidget *parent = nullptr);
    bool ready() const { return opened_; }
    bool modify_mode() const { return !task_number_.isEmpty(); }
    void pick_article();
    void save();
    void set_article(const QString &number, const QString &title);

signals:
    void saved();

private:
    bool opened_ = false;
    QString writer_number_, writer_name_, task_number_;
    void show_task(const TaskValues &t);
    // After a refused save: the stored task as the base, the typing kept.
    void load_latest();
    TaskValues loaded_;
    QString picked_number_; // the manuscript last picked, and its 文章ID, 处理情况 and 代写稿人 then
    QVariant picked_identity_;
    QString picked_status_;
    QString picked_writer_;
    QLineEdit *article_ = nullptr;
    QLineEdit *title_ = nullptr;
    QLineEdit *description_ = nullptr;
    QLineEdit *start_ = nullptr;
    MoneyEdit *amount_ = nullptr;
    // Masked from the user: shown "***"/"****", never typed, the stored
    // value kept.
    bool title_masked_ = false;
    bool amount_masked_ = false;
    // The stored start is hidden from the user: an empty box keeps it.
    bool start_masked_ = false;
};

class ArticlePicker : public QDialog {
    Q_OBJECT
public:
    explicit ArticlePicker(QWidget *parent = nullptr);
    bool ready() const { return opened_; }
    ListModel *model() const { return model_; }
    QTableView *grid() const { return grid_; }
    void list_step();
    QString picked_number() const { return picked_number_; }
    QString picked_title() const { return picked_title_; }

private:
    void search(int mode);
    void pick();

    bool opened_ = false;
    PickerQuery query_;
    QString picked_number_, picked_title_;
    QTabBar *tabs_ = nullptr;
    QTableView *grid_ = nullptr;
    ListModel *model_ = nullptr;
    QComboBox *field_ = nullptr, *sort_field_ = nullptr, *sort_dir_ = nullptr, *date_type_ = nullptr;
    QLineEdit *word_ = nullptr, *start_ = nullptr, *end_ = nullptr;
    QDateEdit *start_pick_ = nullptr, *end_pick_ = nullptr;
};

} // namespace manudesk
