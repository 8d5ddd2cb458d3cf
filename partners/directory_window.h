#pragma once
// The directory window the small partner directories share: list, search,
// sort, read-only detail form (a RecordForm), delete through the list's
// pop-up menu.

#include "desk/form_widgets.h"
#include "partners/contacts.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QVBoxLayout;

namespace manudesk {

struct DirectoryConfig {
    QString title;
    QString list_name;
    QStringList search_fields;
    QString initial_search;
    QString sort_name = QStringLiteral("组合框_排序字段");
    QStringList sort_fields;
    QString initial_sort;
    QString refresh_name = QStringLiteral("按钮_更新数据");
    QString refresh_caption = QStringLiteral("刷新数据");
    QList<FormField> detail;
    bool photo = false;
    std::function<Fetched<QList<DirectoryEntry>>(const DirectorySearch &)> list;
    std::function<Fetched<QVariantMap>(const QString &key)> load;
    // What a delete takes: the entry shown is told from a later row of its number by its name.
    std::function<DeleteTable()> delete_table;
    QString delete_question = QStringLiteral("数据删除后不可恢复，确定要删除当前选中联系人及其信息么？");
    QString delete_title = QStringLiteral("郑重提示：");
    QString menu_title = QStringLiteral("编辑");
    QString list_hint = QStringLiteral("通过鼠标右键可以删除数据！");
    QString list_group;
    QString detail_group = QStringLiteral("基本信息区");
    // Runs after every display of an entry (empty key and row when none).
    std::function<void(const QString &key, const QVariantMap &row)> shown;
};

class DirectoryWindow : public QDialog {
public:
    explicit DirectoryWindow(DirectoryConfig config, QWidget *parent = nullptr);

    // Refills the list, re-selects the remembered position and shows it.
    void refill();
    void search();
    void reset_search();
    QString current_key() const { return current_key_; }
    QListWidget *list() const { return list_; }
    RecordForm *form() const { return form_; }
    QPushButton *add_button(const QString &name, const QString &caption, const std::function<void()> &action);
    void delete_current();
    // A panel of the window's own beside the detail form (above it when `top`).
    void add_panel(QWidget *panel, bool top = false);

protected:
    void show_current();

    DirectoryConfig config_;
    QListWidget *list_ = nullptr;
    QComboBox *field_ = nullptr;
    QComboBox *sort_ = nullptr;
    QLineEdit *word_ = nullptr;
    RecordForm *form_ = nullptr;
    PictureBox *photo_ = nullptr;
    QHBoxLayout *buttons_ = nullptr;
    QVBoxLayout *right_ = nullptr;
    QMenu *menu_ = nullptr;
    bool searching_ = false;
    QString current_key_;
};

} // namespace manudesk
