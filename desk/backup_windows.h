#pragma once
// Windows of the backup, the restore and the system initialisation.

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace manudesk {

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("备份数据");
    explicit BackupWindow(QWidget *parent = nullptr);

private:
    void choose_folder();
    void run_backup();

    QLineEdit *folder_ = nullptr;
};

class RestoreWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("数据恢复");
    explicit RestoreWindow(QWidget *parent = nullptr);

private:
    void choose_file();
    void run_restore();

    QLineEdit *file_ = nullptr;
    QLabel *busy_ = nullptr;
};

// The untitled pop-up with the initialisation's progress bar.
class InitialisationProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit InitialisationProgressWindow(int total, QWidget *parent = nullptr);
    void set_position(int done);

private:
    QProgressBar *bar_ = nullptr;
};

// The menu command 系统初始化: rights test, question, progress, closing message.
void run_system_initialisation(QWidget *parent);

} // namespace manudesk
