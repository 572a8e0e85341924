/*
 * Runs the frameless, fixed-size main window: title bar, tool buttons, page stack, border and
 * closing. The constructor builds the form, creates the pages and starts the background services,
 * and the destructor pauses those again. Since the system draws no frame, eventFilter takes its
 * place: it hands widget events to the hover and drag helpers and the platform window's events to
 * filterBorder. Hovering and page switching share m_savedStyleSheet, the style that the next leave
 * event puts back, so a change to one affects the other. Closing asks first and then normally ends
 * the process at once.
 */
#include "MainWindow.h"

#include "WindowBorder.h"
#include "connection/ConfigFile.h"
#include "platform/MonitorChoice.h"
#include "platform/ProcessExit.h"
#include "ui_MainWindow.h"
#include "widgets/VnMessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <cmath>

namespace {

const char kHotStyle[] =
    "background-image:url(:/toolBar/images/toolBar/background-hot.png) center no-repeat;\ncolor:#ffffff;\n";
const char kIdleStyle[] = "background:none;color:#a9a9a9;\n";
const char kHoverStyle[] = "background:rgba(23, 62, 217, 1); \nwidth:18px;height:14px;border-radius:1px;";

// Indexed by page number, so the order must match the stack and the arrays in showPage.
const char *const kToolIcons[] = {
    ":/toolBar/images/toolBar/gamedown.png",
    ":/toolBar/images/toolBar/AIData.png",
    ":/toolBar/images/toolBar/adradar.png",
    ":/toolBar/images/toolBar/pcwatch.png",
};

} // namespace

MainWindow::MainWindow(QWidget *parent, MainWindowServices services)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_form(std::make_unique<Ui::MainWindow>())
{
    m_form->setupUi(this);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/blassistant.ico")));
    setWindowTitle(QStringLiteral("柏岭助手"));
    centreOnScreen();

    // The close button is not among them and so gets no hover style from here; titleIcon is
    // watched for dragging.
    const std::array<QObject *, 8> watched = {
        m_form->titleIcon,       m_form->title_maxBtn,  m_form->title_minBtn,       m_form->title_listBtn,
        m_form->tool_srcdownBtn, m_form->tool_bigaiBtn, m_form->tool_advertiseBtn, m_form->tool_pcmonitorBtn,
    };
    for (QObject *object : watched)
        object->installEventFilter(this);

    // The resource-centre holder must exist before the game-download page attaches to it.
    if (m_services.createResourceCentre)
        m_services.createResourceCentre();
    m_pages = m_services.createPages ? m_services.createPages(this) : createMainPages(this);
    // A missing page gets an empty widget in its place so that the indexes hold: without bigAI,
    // adRadar still sits at 2, where showPage expects it.
    for (QWidget *page : {m_pages.srcShow, m_pages.bigAI, m_pages.adRadar, m_pages.pcMonitor})
        m_form->userWidget->addWidget(page ? page : new QWidget(this));

    connect(m_form->tool_srcdownBtn, &QToolButton::clicked, this, &MainWindow::onTool_srcdownBtnClicked);
    connect(m_form->tool_bigaiBtn, &QToolButton::clicked, this, &MainWindow::onTool_bigaiBtnClicked);
    connect(m_form->tool_pcmonitorBtn, &QToolButton::clicked, this, &MainWindow::onTool_pcmonitorBtnClicked);
    connect(m_form->tool_advertiseBtn, &QToolButton::clicked, this, &MainWindow::onTool_advertiseBtnClicked);
    connect(m_form->title_listBtn, &QToolButton::clicked, this, &MainWindow::onTitle_listBtnClicked);
    connect(m_form->title_minBtn, &QToolButton::clicked, this, &MainWindow::onTitle_minBtnClicked);
    connect(m_form->title_maxBtn, &QToolButton::clicked, this, &MainWindow::onTitle_maxBtnClicked);
    connect(m_form->title_closeBtn, &QToolButton::clicked, this, &MainWindow::onTitle_closeBtnClicked);

    buildMenu();
    m_heartbeat.start();
    if (m_services.startClientData)
        m_services.startClientData();
    // Selected only now, because showPage needs the filled stack; it also gives every tool
    // container its first style.
    onTool_srcdownBtnClicked();
    // Hides the button's container only. The page stays in the stack, so the PC monitor keeps
    // index 3.
    m_form->tool_advertiseWidget->hide();
}

// Undoes the constructor's last two starts in reverse order. The pages are children of the window
// and are deleted later, by the base class, so they still exist while the client data is paused.
MainWindow::~MainWindow()
{
    if (m_services.pauseClientData)
        m_services.pauseClientData();
    m_heartbeat.stop();
}

void MainWindow::centreOnScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVector<QRect> monitors;
    for (const QScreen *screen : screens)
        monitors.append(screen->geometry());
    // The rectangles were added in the order of screens, so the index found here is valid for that
    // list as well; a negative one means no monitor, and the window stays where it is.
    const int nearest = platform::nearestMonitor(monitors, frameGeometry());
    if (nearest < 0)
        return;
    const QRect work = screens.at(nearest)->availableGeometry();
    // Integer division truncates toward zero, also for a window larger than the work area.
    move(work.left() + (work.width() - width()) / 2, work.top() + (work.height() - height()) / 2);
}

void MainWindow::buildMenu()
{
    // The menu has no parent and belongs to m_menu; the actions are children of the window, and
    // the menu only refers to them.
    m_menu = std::make_unique<QMenu>();
    auto *logout = new QAction(QIcon(QStringLiteral(":/title/images/title/license.png")),
                               QStringLiteral("取消自动登录"), this);
    logout->setObjectName(QStringLiteral("logoutAction"));
    // Decided once: the entry is not updated after it was used.
    logout->setEnabled(ReadConfigInt(ConfigKey::EnableAutoLogin) != 0);
    auto *about = new QAction(QIcon(QStringLiteral(":/window/images/window/about.png")), QStringLiteral("关于"), this);
    about->setObjectName(QStringLiteral("aboutAction"));
    m_menu->addAction(logout);
    m_menu->addAction(about);
    connect(logout, &QAction::triggered, this, &MainWindow::onLogoutActionTriggered);
    connect(about, &QAction::triggered, this, &MainWindow::onAboutActionTriggered);
}

void MainWindow::onTitle_closeBtnClicked()
{
    close();
}

void MainWindow::onTitle_minBtnClicked()
{
    showMinimized();
}

void MainWindow::onTitle_maxBtnClicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    // The same icon is set for both states.
    m_form->title_maxBtn->setIcon(QIcon(QStringLiteral(":/title/images/title/max.png")));
}

void MainWindow::onTitle_listBtnClicked()
{
    QToolButton *button = m_form->title_listBtn;
    // Opens at the button's lower left corner and blocks in an event loop of its own until the
    // menu closes.
    m_menu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void MainWindow::onTool_srcdownBtnClicked()
{
    showPage(0);
}

void MainWindow::onTool_bigaiBtnClicked()
{
    showPage(1);
}

void MainWindow::onTool_advertiseBtnClicked()
{
    showPage(2);
}

void MainWindow::onTool_pcmonitorBtnClicked()
{
    showPage(3);
}

// The index, 0 to 3, counts the stack, both arrays and kToolIcons alike, and is not checked. A new
// page therefore needs the same position in all of them.
void MainWindow::showPage(int index)
{
    const std::array<QToolButton *, 4> buttons = {m_form->tool_srcdownBtn, m_form->tool_bigaiBtn,
                                                  m_form->tool_advertiseBtn, m_form->tool_pcmonitorBtn};
    const std::array<QWidget *, 4> containers = {m_form->tool_srcdownWidget, m_form->tool_bigaiWidget,
                                                 m_form->tool_advertiseWidget, m_form->tool_pcmonitorWidget};
    QWidget *container = containers[std::size_t(index)];
    container->setStyleSheet(QString::fromUtf8(kHotStyle));
    // The leave event that follows the click restores this, so the button stays highlighted.
    m_savedStyleSheet = container->styleSheet();
    buttons[std::size_t(index)]->setIcon(QIcon(QString::fromUtf8(kToolIcons[index])));
    m_form->userWidget->setCurrentIndex(index);
    for (std::size_t i = 0; i < containers.size(); ++i) {
        if (int(i) != index)
            containers[i]->setStyleSheet(QString::fromUtf8(kIdleStyle));
    }
}

void MainWindow::onAboutActionTriggered(bool)
{
    if (m_services.showAbout)
        m_services.showAbout(this);
}

// Changes the setting only: the running session goes on, and RunLoginStep finds the 0 at the next
// start.
void MainWindow::onLogoutActionTriggered(bool)
{
    WriteConfigInt(ConfigKey::EnableAutoLogin, 0);
    VnMessageBox::information(QStringLiteral("提示"), QStringLiteral("自动登陆已取消"), this);
}

// Only filterBorder can swallow an event. The result of filterHover is dropped on purpose of the
// final false, so the buttons still receive their own enter and leave events and keep working
// normally.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle())
        return filterBorder(event);
    filterHover(watched, event);
    if (watched == m_form->titleIcon)
        filterTitleDrag(event);
    return false;
}

// A single saved style is enough because Qt sends the leave for one button before the enter for
// the next. Entering saves the style and sets the hover one, leaving restores it. Title buttons
// are styled themselves, tool buttons through their parent widget.
bool MainWindow::filterHover(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave)
        return false;
    const bool enter = event->type() == QEvent::Enter;
    QWidget *target = nullptr;
    if (watched == m_form->title_listBtn || watched == m_form->title_minBtn || watched == m_form->title_maxBtn) {
        target = static_cast<QWidget *>(watched);
        if (enter) {
            m_savedStyleSheet = target->styleSheet();
            target->setStyleSheet(QString::fromUtf8(kHoverStyle));
            return true;
        }
    } else if (watched == m_form->tool_srcdownBtn || watched == m_form->tool_bigaiBtn
               || watched == m_form->tool_advertiseBtn || watched == m_form->tool_pcmonitorBtn) {
        target = static_cast<QWidget *>(watched)->parentWidget();
        if (enter) {
            m_savedStyleSheet = target->styleSheet();
            target->setStyleSheet(QString::fromUtf8(kHotStyle));
            return true;
        }
    }
    // A leave from any other watched object, such as titleIcon, ends here without touching a
    // style.
    if (!target)
        return false;
    target->setStyleSheet(m_savedStyleSheet);
    return true;
}

void MainWindow::filterTitleDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Global coordinates, because positions relative to the widget would shift along with the
        // window being dragged.
        m_pressPos = static_cast<QMouseEvent *>(event)->globalPos();
        break;
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
        if (isMaximized())
            showNormal();
        // Moves by the step since the last event, not since the press. From (500, 20) to (510, 25)
        // the window shifts by (10, 5), and the new point becomes the base of the next step;
        // without that update the shifts would add up too far.
        move(pos() + (global - m_pressPos));
        m_pressPos = global;
        break;
    }
    case QEvent::MouseButtonDblClick:
        onTitle_maxBtnClicked();
        break;
    default:
        break;
    }
}

// The platform window's own mouse events: within the border bands a press is
// the system's (a resize, which the fixed size turns into nothing) and the
// cursor shows the resize shape, as the native border of a framed window does.
bool MainWindow::filterBorder(QEvent *event)
{
    QWindow *window = windowHandle();
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges = windowborder::hitTest(mouse->pos(), size(), isMaximized());
    if (event->type() == QEvent::MouseButtonPress) {
        // A press inside the page, or with another button, goes on to the widgets.
        if (!edges || mouse->button() != Qt::LeftButton)
            return false;
        window->startSystemResize(edges);
        return true;
    }
    // With a button held a drag may be under way, so the move passes through and the cursor stays
    // as it is, even over the border.
    if (mouse->buttons() != Qt::NoButton)
        return false;
    if (edges) {
        // Like the native border, the band is not the widgets' area: they get no move.
        window->setCursor(windowborder::cursorFor(edges));
        return true;
    }
    // The resize shape was set on the platform window and would remain after the pointer leaves
    // the border, so the cursor of the widget below, or the window's own, is put back here.
    QWidget *under = childAt(mouse->pos());
    window->setCursor(under ? under->cursor() : cursor());
    return false;
}

// The platform window may not exist before the first show, so its filter is installed here rather
// than in the constructor.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (QWindow *window = windowHandle())
        window->installEventFilter(this); // installing again moves it to the front only
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(3, 3, w - 6, h - 6), Qt::white);
    // A faint shadow line around the page, fading outward. Its pixels lie
    // within 4 of the edges. Drawn part by part of the update region: a page
    // switch repaints several rectangles, and under such a clip the lines took
    // milliseconds, where under one rectangle they are cut to it first. The
    // parts do not overlap, so each pixel is drawn once, as before.
    const QRect inner(8, 8, w - 16, h - 16);
    for (const QRect &part : event->region()) {
        // A part wholly inside inner cannot touch the lines: inner starts 8 pixels in, the lines
        // stay within 4.
        if (inner.contains(part))
            continue;
        painter.setClipRect(part);
        for (int i = 0; i < 3; ++i) {
            QColor color(0, 0, 0);
            // The alpha is 3, 2 and 1 for i = 0, 1 and 2 (3 - 1.41 is cut to 1), while each
            // rectangle lies one pixel further out than the last.
            color.setAlpha(int(3 - std::sqrt(double(i))));
            painter.setPen(color);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(3 - i, 3 - i, w - 6 + 2 * i, h - 6 + 2 * i);
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Only the answer 1 closes; any other keeps the window open with nothing stopped.
    if (VnMessageBox::question(QStringLiteral("退出程序"), QStringLiteral("是否结束操作退出?"), this) != 1) {
        event->ignore();
        return;
    }
    // Has to come before the process ends, since an immediate end runs no destructors that could
    // do it later.
    if (m_services.stopResourceCentre)
        m_services.stopResourceCentre();
    if (m_services.endProcess)
        m_services.endProcess(0);
    else
        platform::endProcessNow(0);
    // Still here: the process could not be ended; close and let main shut down in order.
    event->accept();
}
