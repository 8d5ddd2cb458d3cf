#pragma once
// The main window: background picture with the system title, the menus,
// the 12 picture buttons and the status bar. Every command opens its window
// through the opener registry, which runs the window's rights test.

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QTimer;
class QToolButton;

namespace manudesk {

// Where a command leads: a registered window (by title) or one of the
// main window's own commands.
struct MainCommand {
    QString text;   // menu item or picture-button caption
    QString opener; // window title in the opener registry; empty for own commands
};

struct MainMenu {
    QString title;
    QList<MainCommand> items;
};

struct PictureButton {
    QString name; // objectName, 图形按钮_...
    QString text;
    QString picture; // resource path
    MainCommand command;
};

// The menus in menu-bar order, and the picture buttons row by row.
const QList<MainMenu> &main_menus();
const QList<PictureButton> &picture_buttons();

inline const QString kReconnectCommand = QStringLiteral("重新连接数据库");
inline const QString kQuitCommand = QStringLiteral("退出系统");

// Positions of the title labels and the picture buttons for a client area
// of width w and height h.
struct MainLayout {
    QRect title;            // 透明标签1
    QRect version;          // 透明标签2
    QList<QPointF> centres; // button centres, row by row
    QList<QRect> buttons;   // button rectangles, row by row
};
MainLayout compute_main_layout(int w, int h, QSize title_size, QSize version_size, QSize button_size);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Sets the version label and the caption from the system title.
    void update_main_caption();
    // The status panels 1 and 2 (online time, connection state).
    void refresh_status();
    // Runs a command: rights test, then its window or own action.
    void run_command(const MainCommand &command);

    static MainWindow *instance();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Asks every window it owns first; one that refuses keeps the program.
    void closeEvent(QCloseEvent *event) override;

private:
    void build_menus();
    void build_buttons(QWidget *area);
    void apply_layout();
    bool command_available(const MainCommand &command) const;

    QWidget *area_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *version_ = nullptr;
    QList<QToolButton *> buttons_;
    QLabel *panels_[3] = {nullptr, nullptr, nullptr};
    QTimer *timer_ = nullptr;
};

// update_main_caption of the main window, when there is one (the system
// configuration window calls it after saving a new title).
void update_main_caption();

} // namespace manudesk
