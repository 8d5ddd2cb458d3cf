#pragma once
// 表单显示项目配置: which columns a list shows on each of its tabs, and in
// which order. Edits the tag + "表单项目" section of ini/sys.ini.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QListWidget;

namespace manudesk {

struct ColumnConfigTarget {
    QString tag;            // the calling list's tag
    QStringList tab_titles; // its tabs
    QStringList candidates; // bracketed column names offered
    QString settings_path;  // empty: ini/sys.ini
};

class ColumnConfigWindow : public QDialog {
    Q_OBJECT
public:
    explicit ColumnConfigWindow(ColumnConfigTarget target, QWidget *parent = nullptr);

    QStringList shown_items() const;
    QStringList candidate_items() const;
    QString current_tab() const;

    void select_tab(int index);
    void move_right(); // ">>>": candidate to the shown list
    void move_left();  // "<<<": shown item back to the candidates
    void move_up();
    void move_down();
    void clear_shown(); // "清空"
    void select_all();  // "全选"
    bool save();        // "保存配置"

    static inline const QString kTitle = QStringLiteral("表单显示项目配置");

private:
    void load_shown();
    void load_candidates();
    void update_count();
    bool allowed(const QString &item) const;

    ColumnConfigTarget target_;
    QComboBox *tab_combo_ = nullptr;
    QGroupBox *shown_group_ = nullptr;
    QListWidget *shown_ = nullptr;
    QListWidget *candidates_ = nullptr;
};

} // namespace manudesk
