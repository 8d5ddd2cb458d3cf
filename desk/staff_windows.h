#pragma once
// The staff windows: 员工管理 (list and card) and 添加或修改员工信息 (editor).

#include "desk/shown_reads.h"
#include "engine/staff.h"

#include <QDialog>
#include <QMap>

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace manudesk {

class RefillCombo;

class StaffListWindow : public QWidget {
    Q_OBJECT
public:
    explicit StaffListWindow(QWidget *parent = nullptr);

    // The employee selected in the list (captured when an item is chosen).
    QString current_staff_number() const { return current_number_; }

    void reload_staff_list();
    void show_staff_record();
    // The list menu's 删除: the member the card shows.
    void delete_current();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select_row(int row);
    void open_editor(StaffEditMode mode);
    void export_to_excel();

    QListWidget *list_ = nullptr;
    QComboBox *sort_ = nullptr;
    QComboBox *field_ = nullptr;
    QLineEdit *word_ = nullptr;
    QMap<QString, QLineEdit *> card_; // by column name
    QLineEdit *hidden_ = nullptr;
    QLabel *photo_ = nullptr;
    QMap<QString, QCheckBox *> rights_;
    bool keyword_mode_ = false;
    int remembered_row_ = 0;
    QString current_number_;
};

class StaffEditorWindow : public QDialog {
    Q_OBJECT
public:
    // Modify mode edits `number`; add mode proposes a new number.
    StaffEditorWindow(StaffEditMode mode, const QString &number, QWidget *parent = nullptr);

    StaffEditMode mode() const { return mode_; }
    bool is_saved() const { return saved_; }
    QString number_text() const;

    void done(int result) override;

signals:
    // A save went through; the list refreshes.
    void staff_saved(const QString &number);

private:
    bool confirm_close();
    void set_locked(bool locked);
    void clear_form();
    void load_record();
    void show_record(const StaffRecord &r);
    // After a refused save: the stored employee as the base, the typing kept.
    void load_latest();
    void propose_number();
    StaffRecord read_form() const;
    void show_photo();
    void save();
    void undo();
    void start_modify();
    void start_add();
    void choose_photo();
    void toggle_chooser();
    void hide_chooser();
    void accept_chooser();

    StaffEditMode mode_;
    bool saved_ = false;
    bool closing_confirmed_ = false;
    QString number_;                    // the employee this editor works on
    std::optional<StaffRecord> loaded_; // as read: the base of a change
    FormReads reads_;

    QLabel *number_label_ = nullptr;
    QMap<QString, QLineEdit *> edits_; // by column name, and "密码"
    RefillCombo *sex_combo_ = nullptr;
    RefillCombo *education_combo_ = nullptr;
    RefillCombo *degree_combo_ = nullptr;
    RefillCombo *nation_combo_ = nullptr;
    QDateEdit *birth_picker_ = nullptr;
    QLabel *photo_ = nullptr;
    QByteArray photo_bytes_;
    QPushButton *photo_button_ = nullptr;
    QMap<QString, QCheckBox *> rights_;
    QGroupBox *scope_group_ = nullptr;
    QLineEdit *hidden_ = nullptr;
    QPushButton *chooser_button_ = nullptr;
    QFrame *chooser_ = nullptr;
    QListWidget *choices_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *modify_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *undo_ = nullptr;
};

// The 56 items of the nationality pick list.
const QStringList &nation_items();

} // namespace manudesk
