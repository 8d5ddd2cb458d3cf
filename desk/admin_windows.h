#pragma once
// The four small administration windows: 系统配置管理, 密码修改, 设置皮肤, 系统信息.

#include <QColor>
#include <QDialog>
#include <QPalette>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace manudesk {

// The colour a skin is built from (invalid for skin 1).
QColor skin_colour(int skin);
QPalette skin_palette(int skin);
// Applies a skin to the running application.
void apply_skin(int skin);
// Applies the remembered skin; called once at start-up.
void apply_saved_skin();

class SystemConfigWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("系统配置管理");
    explicit SystemConfigWindow(QWidget *parent = nullptr);
    bool is_locked() const;
    // False when the stored configuration could not be read.
    bool ready() const { return ready_; }

private:
    void set_locked(bool locked);
    bool load();
    void save();

    bool ready_ = false;

    QLineEdit *organisation_ = nullptr;
    QLineEdit *title_ = nullptr;
    QPushButton *modify_ = nullptr;
    QPushButton *save_ = nullptr;
};

class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("密码修改");
    explicit PasswordWindow(QWidget *parent = nullptr);

private:
    void set_new_boxes_unlocked(bool unlocked);
    void check_old_password();
    void confirm();

    QLineEdit *old_ = nullptr;
    QLineEdit *new_ = nullptr;
    QLineEdit *confirm_box_ = nullptr;
    QPushButton *ok_ = nullptr;
};

class SkinWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("设置皮肤");
    explicit SkinWindow(QWidget *parent = nullptr);

private:
    void choose(int index);
    void show_colour(int skin);

    QComboBox *combo_ = nullptr;
    QLabel *colour_ = nullptr;
};

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("系统信息");
    explicit AboutWindow(QWidget *parent = nullptr);
};

} // namespace manudesk
