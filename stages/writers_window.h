#pragma once
// 写手管理: the writer roster with the selected writer's data and tasks, and
// the writer editor 添加修改写手.

#include "stages/writers.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTableView;

namespace manudesk {
class EditPanel;

class ListModel;

inline const QString kWritersTitle = QStringLiteral("写手管理");
inline const QString kWriterEditorTitle = QStringLiteral("添加修改写手");

class WritersWindow : public QWidget {
    Q_OBJECT
public:
    explicit WritersWindow(QWidget *parent = nullptr);
    bool ready() const { return opened_; }

    QString current_writer_number() const { return writer_number_; }
    QString current_task_number() const { return task_number_; }
    ListModel *task_model() const { return model_; }

    // False, after saying why, when the roster cannot be read.
    bool reload_writer_list();
    void load_writer_tasks();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill_writer_list(const QStringList &entries);
    void show_writer_record();
    void apply_task_column_widths();
    void task_row_changed();
    void search_roster();
    void refresh_roster();
    void detail_search();
    void toggle_all();
    void add_task();
    void modify_task();
    // The task editor for the chosen writer (a new task when `task_number` is empty).
    void open_task_editor(const QString &task_number);
    void delete_task_row();
    void complete_task();
    void settle_tasks();
    void pay_fees();
    void open_writer_editor(bool modify);
    void delete_writer_row();
    QStringList ticked_task_articles() const;

    bool opened_ = false;
    bool detail_search_ = false;
    QString writer_number_, writer_name_;
    QString task_number_, task_article_;
    QComboBox *field_ = nullptr;
    QLineEdit *word_ = nullptr;
    QCheckBox *show_tasks_ = nullptr;
    QListWidget *roster_ = nullptr;
    QList<QLineEdit *> details_;
    QTabBar *tabs_ = nullptr;
    QComboBox *detail_field_ = nullptr;
    QLineEdit *detail_word_ = nullptr;
    QPushButton *tick_all_ = nullptr;
    QTableView *grid_ = nullptr;
    ListModel *model_ = nullptr;
};

class WriterEditor : public QWidget {
    Q_OBJECT
public:
    // modify: loads the writer `number`; add: proposes a new number.
    WriterEditor(bool modify, const QString &number, QWidget *parent = nullptr);
    bool ready() const { return opened_; }
    bool modify_mode() const { return modify_; }
    // What 新增, 修改 and 保存 do.
    void start_new();
    void start_modify();
    bool save();

signals:
    void changed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fill_new();
    bool write();
    QLineEdit *box(const QString &column) const;

    bool opened_ = false;
    bool modify_ = false;
    EditPanel *edit_ = nullptr;
    void show_writer(const WriterRecord &r);
    // After a refused save: the stored writer as the base, the typing kept.
    void load_latest();
    WriterRecord loaded_; // the writer as read: the base of a change
    bool has_loaded_ = false;
    QHash<QString, QLineEdit *> boxes_;
    QLineEdit *category_ = nullptr;
    QPushButton *new_ = nullptr;
    QPushButton *modify_button_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace manudesk
