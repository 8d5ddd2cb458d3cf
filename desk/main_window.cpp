/*
 * Builds the program's main window and routes its commands. Two static tables describe the menus
 * and picture buttons; the constructor turns them into actions and buttons whose clicks all reach
 * run_command(), which handles reconnect and quit itself and passes the rest to the opener
 * registry. The constructor also registers the window as owner and host for module windows, and
 * the destructor withdraws both. Positions come from compute_main_layout(), applied again whenever
 * the client area is resized. Openers must be registered before the window is built, since
 * commands are enabled once, at that time.
 */
#include "desk/main_window.h"

#include "desk/dialogs.h"
#include "desk/openers.h"
#include "engine/app_state.h"
#include "engine/connection.h"
#include "engine/db.h"
#include "engine/startup.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace manudesk {

namespace {
const QString kReconnected = QStringLiteral("数据库连接成功，可继续进行其他操作。");
const QString kReconnectFailed = QStringLiteral("数据库连接失败！有可能现在网络正忙，请稍后再试。");
// The online time and the connection state can lag behind by up to these five seconds.
constexpr int kStatusPeriodMs = 5000;
const QSize kButtonSize(120, 112);

// Not owning: the constructor sets it and the destructor clears it. Null means that there is no
// main window.
MainWindow *g_instance = nullptr;

MainCommand item(const QString &text, const QString &opener)
{
    return {text, opener};
}

// The picture buttons' commands; menu items that name a button run these.
const MainCommand kJournals = item(QStringLiteral("期刊管理"), door::期刊查看管理);
const MainCommand kWriters = item(QStringLiteral("写手管理"), door::写手管理);
const MainCommand kOverview = item(QStringLiteral("文稿总览"), door::文稿总览);
const MainCommand kUploads = item(QStringLiteral("上传管理"), door::上传文档浏览管理);
const MainCommand kRegistration = item(QStringLiteral("收稿登记"), door::新稿件管理);
const MainCommand kGhostWriting = item(QStringLiteral("代写管理"), door::代写管理);
const MainCommand kReview = item(QStringLiteral("审稿管理"), door::审稿管理);
const MainCommand kPublication = item(QStringLiteral("出刊管理"), door::出刊管理);
const MainCommand kAuthors = item(QStringLiteral("作者管理"), door::作者管理);
const MainCommand kFinance = item(QStringLiteral("财务管理"), door::财务管理);
const MainCommand kAgents = item(QStringLiteral("代理管理"), door::代理管理);
const MainCommand kStatistics = item(QStringLiteral("统计分析"), door::利润统计分析);

// Gives a command another caption with the same opener. The parameter is a copy, so the shared
// constant keeps its own text: kUploads stays 上传管理 on its button and reads 上传文档管理 in the menu.
MainCommand as(const QString &text, MainCommand command)
{
    command.text = text;
    return command;
}

// The client area: paints the background picture, reports size changes.
class BackgroundArea : public QWidget {
public:
    explicit BackgroundArea(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("图片框1"));
        picture_.load(QStringLiteral(":/pictures/background.png"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A missing picture leaves a plain light fill; otherwise the picture is stretched to the
        // area without keeping its proportions.
        if (picture_.isNull())
            p.fillRect(rect(), QColor(0xdd, 0xe8, 0xf4));
        else
            p.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
};
} // namespace

// Built at the first call and kept for the whole run, so references into the list stay valid.
// Reconnect and quit have an empty opener and are recognised by their text, so their captions must
// come from the two constants in the header.
const QList<MainMenu> &main_menus()
{
    static const QList<MainMenu> menus = {
        {QStringLiteral("系统功能"),
         {item(QStringLiteral("数据备份"), door::备份数据), item(QStringLiteral("数据恢复"), door::数据恢复),
          item(QStringLiteral("系统初始化"), door::系统初始化), item(QStringLiteral("FTP连接设置"), door::FTP账号设置),
          item(QStringLiteral("员工授权管理"), door::员工管理), item(QStringLiteral("用户密码修改"), door::密码修改),
          item(QStringLiteral("系统皮肤设置"), door::设置皮肤),
          item(QStringLiteral("系统配置管理"), door::系统配置管理), item(kReconnectCommand, {}),
          item(kQuitCommand, {})}},
        {QStringLiteral("文稿管理"),
         {item(QStringLiteral("文稿员工提成规则设置"), door::员工提成规则设置),
          item(QStringLiteral("代写计费类别管理"), door::代写费类别管理), kRegistration, kGhostWriting, kReview,
          kPublication, kOverview, item(QStringLiteral("从excel导入文稿信息"), door::从EXCEL表格导入文章信息),
          as(QStringLiteral("上传文档管理"), kUploads)}},
        {QStringLiteral("期刊管理"),
         {as(QStringLiteral("期刊详情管理"), kJournals),
          item(QStringLiteral("从excel导入期刊信息"), door::从EXCEL表格导入期刊信息),
          item(QStringLiteral("期刊联系人管理"), door::期刊联系人管理)}},
        {QStringLiteral("数据统计"),
         {item(QStringLiteral("利润统计分析"), door::利润统计分析),
          item(QStringLiteral("日常征稿情况统计"), door::日常征稿统计)}},
        {QStringLiteral("辅助功能"),
         {item(QStringLiteral("快递单打印配置"), door::快递单配置管理),
          item(QStringLiteral("日常征稿统计"), door::日常征稿统计)}},
        {QStringLiteral("系统帮助"), {item(QStringLiteral("关于软件"), door::系统信息)}},
    };
    return menus;
}

// The order matters: entry i gets rectangle i of the layout, four to a row. Moving an entry moves
// its button on screen.
const QList<PictureButton> &picture_buttons()
{
    // The object name is derived from the caption, so 期刊管理 becomes 图形按钮_期刊管理; changing a caption
    // also changes the name by which the button can be found.
    auto button = [](const QString &picture, const MainCommand &c) {
        return PictureButton{QStringLiteral("图形按钮_") + c.text, c.text,
                             QStringLiteral(":/pictures/%1.png").arg(picture), c};
    };
    static const QList<PictureButton> buttons = {
        button(QStringLiteral("journals"), kJournals),
        button(QStringLiteral("writers"), kWriters),
        button(QStringLiteral("overview"), kOverview),
        button(QStringLiteral("uploads"), kUploads),
        button(QStringLiteral("registration"), kRegistration),
        button(QStringLiteral("ghost_writing"), kGhostWriting),
        button(QStringLiteral("review"), kReview),
        button(QStringLiteral("publication"), kPublication),
        button(QStringLiteral("authors"), kAuthors),
        button(QStringLiteral("finance"), kFinance),
        button(QStringLiteral("agents"), kAgents),
        button(QStringLiteral("statistics"), kStatistics),
    };
    return buttons;
}

// Pure arithmetic without widgets. For a client area of 1000 by 660, h is 640, a is 480, top0 is
// 110 and g is 80, so the rows centre at 190, 350 and 510 and the columns at 200, 400, 600 and
// 800. A button of 120 by 112 in the first place then starts at (140,134).
MainLayout compute_main_layout(int w, int hw, QSize title_size, QSize version_size, QSize button_size)
{
    MainLayout out;
    const double W = w;
    const int title_w = w - 20;
    // The title spans the width less 10 pixels on each side, so its text is centred by the label's
    // alignment, not by its own width.
    out.title = QRect(int(W / 2 - title_w / 2.0), 24, title_w, title_size.height());
    // QRect::bottom() is top plus height minus one: a title 40 high ends at 63 and the version
    // starts at 71.
    out.version = QRect(int(W / 2 - version_size.width() / 2.0), out.title.bottom() + 8, version_size.width(),
                        version_size.height());

    const int h = hw - 20;
    // The button band takes three quarters of the height, rounded down, and ends 50 pixels above
    // h.
    const int a = int(std::floor(h / 4.0 * 3));
    const int top0 = h - a - 50;
    // Half a row's height, so the centres lie at one, three and five times g below top0.
    const double g = a / 6.0;
    for (int row = 1; row <= 3; ++row) {
        const double cy = top0 + (2 * row - 1) * g;
        for (int col = 1; col <= 4; ++col) {
            // Fifths of the width leave the same distance between columns as from the outer
            // centres to the edges.
            const double cx = W / 5 * col;
            out.centres << QPointF(cx, cy);
            out.buttons << QRect(int(cx - button_size.width() / 2.0), int(cy - button_size.height() / 2.0),
                                 button_size.width(), button_size.height());
        }
    }
    return out;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("主窗口"));
    resize(1000, 720);

    area_ = new BackgroundArea(this);
    // The area is watched rather than the window, because its size is what remains after the menu
    // bar and status bar.
    area_->installEventFilter(this);
    setCentralWidget(area_);

    title_ = new QLabel(app_state().system_title, area_);
    title_->setObjectName(QStringLiteral("透明标签1"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color:#1d3f6e;font-size:34px;font-weight:bold;background:transparent;"));
    version_ = new QLabel(area_);
    version_->setObjectName(QStringLiteral("透明标签2"));
    version_->setAlignment(Qt::AlignCenter);
    version_->setStyleSheet(QStringLiteral("color:#3a5f8f;font-size:15px;background:transparent;"));

    build_menus();
    build_buttons(area_);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("状态条1"));
    setStatusBar(bar);
    const AppState &s = app_state();
    // The first two panels sit on the left; the third is permanent, on the right, where temporary
    // status messages do not cover it.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("状态条1_面板%1").arg(i));
        if (i < 2)
            bar->addWidget(panels_[i]);
        else
            bar->addPermanentWidget(panels_[i]);
    }
    // Written once, so the user must be signed in before the window is built. refresh_status()
    // updates just the other two panels.
    panels_[0]->setText(QStringLiteral("当前用户：") + s.current_user_name + QStringLiteral("【")
                        + s.current_user_number + QStringLiteral("】"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟1"));
    timer_->setInterval(kStatusPeriodMs);
    connect(timer_, &QTimer::timeout, this, &MainWindow::refresh_status);
    timer_->start();
    // The first tick comes only after a full period; this call fills the panels at once and needs
    // them to exist.
    refresh_status();

    // Module windows open as windows of their own beside the main window,
    // and belong to it.
    set_main_window_owner(this);
    // show_window() hands its windows to this function after placing them. The window flag is set
    // before show(), since changing flags hides a widget.
    set_window_host([](QWidget *window) {
        if (!window->isWindow())
            window->setWindowFlag(Qt::Window, true);
        window->show();
        window->raise();
        window->activateWindow();
    });

    update_main_caption();
    apply_layout();
}

// Withdraws what the constructor registered. Windows owned by this one are deleted by the base
// class after this body, so their destructors already meet a closed connection.
MainWindow::~MainWindow()
{
    // A main window created later may have taken the pointer; its entry must survive.
    if (g_instance == this)
        g_instance = nullptr;
    // With an empty host, show_window() shows, raises and activates windows itself.
    set_window_host({});
    set_main_window_owner(nullptr);
    // The main window owns the shared connection.
    SharedDatabase::close();
}

MainWindow *MainWindow::instance()
{
    return g_instance;
}

// Tells whether a command leads anywhere, not whether the user may run it; rights are tested on
// the click. An empty opener counts only for reconnect and quit.
bool MainWindow::command_available(const MainCommand &command) const
{
    if (command.opener.isEmpty())
        return command.text == kReconnectCommand || command.text == kQuitCommand;
    return WindowOpeners::has(command.opener);
}

void MainWindow::build_menus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("菜单栏"));
    for (const MainMenu &menu : main_menus()) {
        QMenu *m = bar->addMenu(menu.title);
        m->setObjectName(QStringLiteral("菜单_") + menu.title);
        for (const MainCommand &c : menu.items) {
            QAction *action = m->addAction(c.text);
            action->setObjectName(QStringLiteral("菜单项_") + c.text);
            // A window that comes with a later subsystem shows, greyed.
            action->setEnabled(command_available(c));
            connect(action, &QAction::triggered, this, [this, c] { run_command(c); });
        }
    }
}

void MainWindow::build_buttons(QWidget *area)
{
    for (const PictureButton &b : picture_buttons()) {
        auto *button = new QToolButton(area);
        button->setObjectName(b.name);
        button->setText(b.text);
        button->setIcon(QIcon(b.picture));
        button->setIconSize(QSize(72, 72));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(kButtonSize);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton{font-size:15px;color:#1d3f6e;}"
                                             "QToolButton:disabled{color:#8c97a6;}"));
        button->setEnabled(command_available(b.command));
        const MainCommand c = b.command;
        // Captures a copy of the command, as the handler runs long after the loop has ended.
        connect(button, &QToolButton::clicked, this, [this, c] { run_command(c); });
        // Appended in table order, which apply_layout() relies on to pair buttons with rectangles.
        buttons_ << button;
    }
}

void MainWindow::apply_layout()
{
    const int w = area_->width();
    const int h = area_->height();
    // Brings the labels to their current text before their size hints feed the calculation.
    title_->adjustSize();
    version_->adjustSize();
    const MainLayout layout = compute_main_layout(w, h, title_->sizeHint(), version_->sizeHint(), kButtonSize);
    title_->setGeometry(layout.title);
    version_->setGeometry(layout.version);
    // Pairs by index and stops at the shorter list, so a button beyond the twelve places would
    // stay where it is.
    for (int i = 0; i < buttons_.size() && i < layout.buttons.size(); ++i)
        buttons_[i]->setGeometry(layout.buttons[i]);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == area_ && event->type() == QEvent::Resize)
        apply_layout();
    // The base result lets the resize event continue to the area itself.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Windows opened from other windows first, so an editor is asked before
    // the list that opened it; a window that keeps its edits or postpones its
    // close (an upload still waits) leaves the main window and the program as
    // they are. Closed without asking, it would end the program under it or
    // leave a process without a window.
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    // Closing one window may delete others in the list; a guarded pointer then turns null and is
    // skipped instead of dangling.
    QList<QPointer<QWidget>> owned;
    // findChildren lists a parent before its descendants, so walking backwards reaches the nested
    // ones first: a list window and its editor are found in that order and closed editor first.
    for (auto it = descendants.crbegin(); it != descendants.crend(); ++it) {
        if ((*it)->isWindow())
            owned << *it;
    }
    for (const QPointer<QWidget> &w : owned) {
        if (!w || !w->isVisible())
            continue;
        // close() returns false when the window ignored its close event. Windows closed earlier in
        // the loop stay closed.
        if (!w->close()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::update_main_caption()
{
    const QString title = app_state().system_title;
    title_->setText(title);
    version_->setText(kVersionText);
    setWindowTitle(title + QLatin1Char(' ') + kVersionText);
    // A new title can change the labels' size hints, so they are placed again.
    apply_layout();
}

void MainWindow::refresh_status()
{
    const AppState &s = app_state();
    // Whole minutes, rounded down: 119 seconds show as 1. Without a valid login time the count
    // stays 0.
    const qint64 minutes = s.login_time.isValid() ? s.login_time.secsTo(QDateTime::currentDateTime()) / 60 : 0;
    panels_[1]->setText(QStringLiteral("在线时长：%1分钟").arg(minutes));
    panels_[2]->setText(SharedDatabase::is_open() ? QStringLiteral("当前数据连接状态：正常")
                                                  : QStringLiteral("当前数据连接状态：掉线"));
}

void MainWindow::run_command(const MainCommand &c)
{
    // The rights test of a window is the registry's (openers.h), the same
    // for every door to it.
    if (c.text == kReconnectCommand) {
        if (reconnect_database())
            Dialogs::information(this, kReconnected);
        else
            Dialogs::warning(this, kReconnectFailed);
        // Shows the new connection state at once instead of at the next tick.
        refresh_status();
        return;
    }
    if (c.text == kQuitCommand) {
        // Goes through closeEvent(), so an owned window can still refuse and keep the program
        // running.
        close();
        return;
    }
    WindowOpeners::open(c.opener, this);
}

// Does nothing while no main window exists, so callers need not check.
void update_main_caption()
{
    if (MainWindow *w = MainWindow::instance())
        w->update_main_caption();
}

} // namespace manudesk
