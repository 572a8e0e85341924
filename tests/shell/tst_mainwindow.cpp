// The main window: its form, page switching, hover styles, dragging, the menu,
// the exit question and the process ending.
#include "common/TempSettings.h"

#include "connection/ConfigFile.h"
#include "platform/MonitorChoice.h"
#include "platform/ProcessExit.h"
#include "resources/BlResources.h"
#include "shell/ConsoleHeartbeat.h"
#include "shell/MainWindow.h"
#include "shell/WindowBorder.h"
#include "widgets/VnMessageBox.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The style sheets are compared as whole strings, so spaces, line ends and semicolons in these
// constants count. A change to the window's style text has to be repeated here exactly.
const QString kHot = QStringLiteral(
    "background-image:url(:/toolBar/images/toolBar/background-hot.png) center no-repeat;\ncolor:#ffffff;\n");
const QString kIdle = QStringLiteral("background:none;color:#a9a9a9;\n");
const QString kHover = QStringLiteral("background:rgba(23, 62, 217, 1); \nwidth:18px;height:14px;border-radius:1px;");

// The position in this array is the page's index in the stacked widget. formAndPageOrder() and
// toolButtonsSwitchPages() both index it that way, so the order must follow the pages.
const char *const kContainers[] = {"tool_srcdownWidget", "tool_bigaiWidget", "tool_advertiseWidget",
                                   "tool_pcmonitorWidget"};

// Searches the whole tree below the window. A missing name, or a widget of another type than T,
// aborts the run through qFatal, so callers can use the result without a null check.
template <typename T = QWidget>
T *child(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

QAction *action(QWidget &window, const QString &name)
{
    auto *found = window.findChild<QAction *>(name);
    if (!found)
        qFatal("no action %s", qPrintable(name));
    return found;
}

// Delivers the event directly, without moving the pointer, so the window has handled it when the
// call returns and the style can be compared at once.
void sendEnterLeave(QWidget *target, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(target, &event);
}

// Builds the event as Qt would for a left-button drag. A move names no button of its own but
// reports the left one as held; a release names the left button and reports none held. The local
// point is worked out afresh on each call, because the window moves under the pointer during a
// drag.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global)
{
    const QPoint local = target->mapFromGlobal(global);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Runs code in a child process; returns its exit code and what it wrote to stdout.
int runChild(const std::function<void()> &code, QByteArray *out)
{
    int fds[2];
    // Negative results stand apart from exit codes, which run from 0 to 255: -1000 for no pipe, -1
    // for a child that did not exit normally.
    if (::pipe(fds) != 0)
        return -1000;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        // The child is a copy of the test process, so it must not run on into the remaining tests.
        // Should the code return, _exit(99) ends the child with a code that no data row expects.
        code();
        ::_exit(99); // code was expected not to return
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now; with it open, read() would never report the
    // end of the data. Reading to the end before waitpid() also keeps a child with more output
    // than the pipe holds from blocking for good.
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out->append(buffer, int(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Tests that need a window build a fresh one with makeWindow(), which fills in a harmless process
// ending, and reach its parts by object name through child() and action(). Injected services write
// to m_calls, so the order of calls can be compared as a list. init() resets the settings and that
// list, and cleanup() takes away the message box handler. The monitor choice and the border hit
// test are plain functions checked without a window, and the real process ending runs in a forked
// child.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAndPageOrder();
    void pagesFitTheWindow();
    void shadowSameForAnyRegion_data();
    void shadowSameForAnyRegion();
    void centredInWorkArea();
    void nearestMonitor_data();
    void nearestMonitor();
    void startState();
    void toolButtonsSwitchPages_data();
    void toolButtonsSwitchPages();
    void hoverStyles_data();
    void hoverStyles();
    void clickedButtonStaysHotAfterLeave();
    void titleIconDragsAndToggles();
    void servicesInOrder();
    void exitQuestion_data();
    void exitQuestion();
    void logoutEntry_data();
    void logoutEntry();
    void aboutOpensEachTime();
    void borderHitTest_data();
    void borderHitTest();
    void borderCursor();
    void endOwnProcessFlushes_data();
    void endOwnProcessFlushes();

private:
    std::unique_ptr<MainWindow> makeWindow(MainWindowServices services = MainWindowServices());

    std::unique_ptr<TempSettings> m_settings;
    QStringList m_calls;
};

void TestMainWindow::initTestCase()
{
    initBlResources();
    m_settings = std::make_unique<TempSettings>();
    QVERIFY(m_settings->isValid());
}

void TestMainWindow::init()
{
    // Clearing comes first because it removes the whole file, the address included. Each test then
    // starts with the address as its one setting, which the "missing" row of logoutEntry() relies
    // on.
    m_settings->clear();
    // No console here: the window's heartbeat finds no address to dial.
    QVERIFY(WriteConfigString(ConfigKey::ServerIp, QStringLiteral("none")));
    m_calls.clear();
}

void TestMainWindow::cleanup()
{
    // The handlers capture local variables of a test by reference, so none may stay installed
    // after that test returns.
    VnMessageBox::setAnswerHandlerForTest({});
}

// Takes the services by value, so the ending is filled in on a copy and the caller's struct stays
// as it was. An ending set by the test itself is kept; otherwise a confirmed exit shows up in
// m_calls as "exit 0".
std::unique_ptr<MainWindow> TestMainWindow::makeWindow(MainWindowServices services)
{
    // A confirmed exit must never end the test process.
    if (!services.endProcess)
        services.endProcess = [this](int code) { m_calls << QStringLiteral("exit %1").arg(code); };
    return std::make_unique<MainWindow>(nullptr, std::move(services));
}

void TestMainWindow::formAndPageOrder()
{
    auto window = makeWindow();
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("柏岭助手"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->minimumSize(), QSize(1100, 700));
    // Equal minimum and maximum fix the normal size at 1100x700. The shadow regions, the centring
    // and the border tests below use these numbers directly.
    QCOMPARE(window->maximumSize(), QSize(1100, 700));
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralWidget"));

    auto *stack = child<QStackedWidget>(*window, "userWidget");
    const QStringList names = {"SrcShowPage", "BigAIPage", "AdRadarPage", "PcMonitorPage"};
    const QStringList titles = {"游戏下载", "智慧数据", "广告雷达", "疑似故障"};
    QCOMPARE(stack->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QWidget *page = stack->widget(i);
        QCOMPARE(page->objectName(), names[i]);
        QCOMPARE(page->parentWidget(), stack);
        // inherits() compares the class name as text, so the page classes need no headers here. It
        // also ties each object name to the class of the same name.
        QVERIFY(page->inherits(qPrintable(names[i])));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("hintLable")));
    }

    const QStringList buttons = {"tool_srcdownBtn", "tool_bigaiBtn", "tool_advertiseBtn", "tool_pcmonitorBtn"};
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = child<QToolButton>(*window, buttons[i]);
        QCOMPARE(button->text(), titles[i]);
        QCOMPARE(button->parentWidget()->objectName(), QString::fromLatin1(kContainers[i]));
        QCOMPARE(button->iconSize(), QSize(50, 50));
        QVERIFY(!button->icon().isNull());
    }
    for (const char *name : {"title_listBtn", "title_minBtn", "title_maxBtn", "title_closeBtn"})
        QVERIFY(!child<QToolButton>(*window, name)->icon().isNull());
    QCOMPARE(child<QToolButton>(*window, "title_listBtn")->toolTip(), QStringLiteral("更多操作"));
    QVERIFY(!child<QLabel>(*window, "titleIcon")->pixmap(Qt::ReturnByValue).isNull());
}

void TestMainWindow::pagesFitTheWindow()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Nothing of a page runs past the window's bottom: a table's last row and
    // the end of its scroll bar stay in sight.
    auto *stack = child<QStackedWidget>(*window, "userWidget");
    // The stack's own position is relative to its parent, so its corner is mapped to window
    // coordinates before the two rectangles are compared.
    const QRect pages(stack->mapTo(window.get(), QPoint(0, 0)), stack->size());
    QVERIFY2(window->rect().contains(pages),
             qPrintable(QStringLiteral("pages at %1,%2 %3x%4 in a window of %5x%6")
                            .arg(pages.x())
                            .arg(pages.y())
                            .arg(pages.width())
                            .arg(pages.height())
                            .arg(window->width())
                            .arg(window->height())));
}

void TestMainWindow::shadowSameForAnyRegion_data()
{
    QTest::addColumn<QRegion>("region");
    // Together the two rectangles reach the last row and column: 30 + 670 and 120 + 580 both give
    // 700, and 200 + 900 gives 1100.
    QRegion pageSwitch(0, 30, 200, 670);
    pageSwitch += QRect(200, 120, 900, 580);
    QTest::newRow("toolbar and page to the edges") << pageSwitch;
    // Stays 10 pixels clear of the left, right and bottom edges: 10 + 1080 = 1090 of 1100, and 120
    // + 570 = 690 of 700.
    QTest::newRow("inside the page") << QRegion(10, 120, 1080, 570);
    QRegion corners(0, 0, 10, 10);
    corners += QRect(1090, 690, 10, 10);
    corners += QRect(1095, 20, 5, 600);
    corners += QRect(40, 0, 3, 3);
    QTest::newRow("corners and edge strips") << corners;
    QRegion crossing(1078, 170, 22, 510);
    crossing += QRect(500, 2, 30, 698);
    QTest::newRow("crossing the shadow") << crossing;
}

// The window paints its frame and shadow line by the rectangles of the update
// region; every pixel comes out as in a paint of the whole window.
void TestMainWindow::shadowSameForAnyRegion()
{
    QFETCH(QRegion, region);
    auto window = makeWindow();
    // Renders the window's own background without its child widgets, since DrawChildren is not
    // among the flags. The transparent fill leaves unpainted pixels at 0, so a part the window
    // fails to paint differs from the whole picture.
    const auto paint = [&](const QRegion &part) {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The region's corner goes to the offset: the same place in both images.
        window->render(&image, part.boundingRect().topLeft(), part, QWidget::DrawWindowBackground);
        return image;
    };
    const QImage whole = paint(QRegion(window->rect()));
    const QImage parts = paint(region);
    QVERIFY(whole.pixel(1, 350) != 0); // the shadow is there to compare
    int differing = 0;
    // Only pixels inside the region are compared, as the partial image is blank elsewhere. QRect's
    // bottom() and right() are the last row and column inside the rectangle, hence the <= in the
    // loops.
    for (const QRect &rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                differing += whole.pixel(x, y) != parts.pixel(x, y);
        }
    }
    QCOMPARE(differing, 0);
}

void TestMainWindow::centredInWorkArea()
{
    auto window = makeWindow();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Truncating toward zero, also when the window is larger than the screen.
    const QPoint expected(work.left() + (work.width() - 1100) / 2, work.top() + (work.height() - 700) / 2);
    QCOMPARE(window->pos(), expected);
}

// The window is centred on the monitor nearest to it: the largest shared area,
// else the shortest distance; never simply the primary one.
void TestMainWindow::nearestMonitor_data()
{
    QTest::addColumn<QVector<QRect>>("monitors");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("chosen");
    const QRect primary(0, 0, 1920, 1080);
    // With no monitors there is no index to return, so the answer is -1.
    QTest::newRow("none") << QVector<QRect>() << QRect(0, 0, 1100, 700) << -1;
    QTest::newRow("one, window outside") << QVector<QRect>{primary} << QRect(-3000, -3000, 1100, 700) << 0;
    QTest::newRow("inside the second")
        << QVector<QRect>{primary, {1920, 0, 1920, 1080}} << QRect(2000, 100, 1100, 700) << 1;
    // The second monitor ends at x = 3200, 100 short of the window; the first ends at 1920, 1380
    // short of it.
    QTest::newRow("right of the second, on none")
        << QVector<QRect>{primary, {1920, 0, 1280, 1024}} << QRect(3300, 50, 1100, 700) << 1;
    // Both monitors end 120 above the window, but the window lies within the second one's columns
    // and 580 to the right of the first.
    QTest::newRow("below the second, on none")
        << QVector<QRect>{primary, {1920, 0, 1920, 1080}} << QRect(2500, 1200, 1100, 700) << 1;
    // The first shares 300 x 700 = 210000 pixels, the second 800 x 300 = 240000. The window's
    // centre, (1250, 350), lies below the second monitor, so a choice by centre would find
    // neither.
    QTest::newRow("centre on none, larger share on the second")
        << QVector<QRect>{{0, 0, 1000, 1000}, {1000, 0, 1000, 300}} << QRect(700, 0, 1100, 700) << 1;
    // The centre, (1001, 450), is on the second monitor, yet the first shares 549 x 700 = 384300
    // pixels against 551 x 200 = 110200.
    QTest::newRow("centre on the second, larger share on the first")
        << QVector<QRect>{{0, 0, 1000, 1000}, {1000, 400, 1000, 200}} << QRect(451, 100, 1100, 700) << 0;
    // Each monitor shares 500 x 700 pixels. The list has the right-hand one first, so the tie is
    // settled by list order and not by position.
    QTest::newRow("equal shares: the earlier")
        << QVector<QRect>{{1000, 0, 1000, 1000}, {0, 0, 1000, 1000}} << QRect(500, 0, 1000, 700) << 0;
    // The window spans y = 1025 to 1075, which leaves a gap of 25 to the monitor above and 25 to
    // the one below.
    QTest::newRow("equal distances: the earlier")
        << QVector<QRect>{{0, 0, 1000, 1000}, {0, 1100, 1000, 1000}} << QRect(0, 1025, 500, 50) << 0;
    // The window begins at x = 2000, exactly where the second monitor ends. The shared area is
    // zero, so distance decides: 0 for the second, 1000 for the first.
    QTest::newRow("touching edges share nothing")
        << QVector<QRect>{{0, 0, 1000, 1000}, {1000, 0, 1000, 1000}} << QRect(2000, 0, 500, 500) << 1;
}

void TestMainWindow::nearestMonitor()
{
    QFETCH(QVector<QRect>, monitors);
    QFETCH(QRect, window);
    QFETCH(int, chosen);
    QCOMPARE(platform::nearestMonitor(monitors, window), chosen);
}

void TestMainWindow::startState()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(child<QStackedWidget>(*window, "userWidget")->currentIndex(), 0);
    QCOMPARE(child(*window, "tool_srcdownWidget")->styleSheet(), kHot);
    for (const char *name : {"tool_bigaiWidget", "tool_advertiseWidget", "tool_pcmonitorWidget"})
        QCOMPARE(child(*window, name)->styleSheet(), kIdle);
    // The ad radar button and its container exist but stay hidden; the page can still be reached
    // by a click made in code.
    QVERIFY(!child(*window, "tool_advertiseBtn")->isVisible());
    QVERIFY(!child(*window, "tool_advertiseWidget")->isVisible());
    for (const char *name : {"tool_srcdownBtn", "tool_bigaiBtn", "tool_pcmonitorBtn"})
        QVERIFY(child(*window, name)->isVisible());
}

void TestMainWindow::toolButtonsSwitchPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::newRow("game download") << "tool_srcdownBtn" << 0;
    QTest::newRow("smart data") << "tool_bigaiBtn" << 1;
    QTest::newRow("ad radar (hidden button)") << "tool_advertiseBtn" << 2;
    QTest::newRow("pc monitor") << "tool_pcmonitorBtn" << 3;
}

void TestMainWindow::toolButtonsSwitchPages()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    auto window = makeWindow();
    auto *stack = child<QStackedWidget>(*window, "userWidget");
    // Start from another page, so that the click has something to change.
    child<QToolButton>(*window, index == 1 ? "tool_pcmonitorBtn" : "tool_bigaiBtn")->click();
    // Without this check the row for page 0, the start page, would pass even if the click did
    // nothing. Page 1 is approached from page 3, the others from page 1.
    QVERIFY(stack->currentIndex() != index);

    // click() acts on a button that is not shown, which the ad radar row needs.
    child<QToolButton>(*window, button)->click();
    QCOMPARE(stack->currentIndex(), index);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(child(*window, kContainers[i])->styleSheet(), i == index ? kHot : kIdle);
}

void TestMainWindow::hoverStyles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("styled"); // the widget whose style sheet changes
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("before");
    QTest::newRow("tool button") << "tool_bigaiBtn" << "tool_bigaiWidget" << kHot << kIdle;
    // The current page's button is hot before, during and after the hover, so leaving it must not
    // turn it idle.
    QTest::newRow("current tool button") << "tool_srcdownBtn" << "tool_srcdownWidget" << kHot << kHot;
    // The idle style here ends in a line break, unlike those of the two buttons below, and the
    // exact comparison keeps them apart.
    QTest::newRow("menu button") << "title_listBtn" << "title_listBtn" << kHover << "border:none;\n";
    QTest::newRow("minimize") << "title_minBtn" << "title_minBtn" << kHover << "border:none;";
    QTest::newRow("maximize") << "title_maxBtn" << "title_maxBtn" << kHover << "border:none;";
}

void TestMainWindow::hoverStyles()
{
    QFETCH(QString, target);
    QFETCH(QString, styled);
    QFETCH(QString, hover);
    QFETCH(QString, before);
    auto window = makeWindow();
    QWidget *styledWidget = child(*window, styled);
    QCOMPARE(styledWidget->styleSheet(), before);
    sendEnterLeave(child(*window, target), QEvent::Enter);
    QCOMPARE(styledWidget->styleSheet(), hover);
    sendEnterLeave(child(*window, target), QEvent::Leave);
    QCOMPARE(styledWidget->styleSheet(), before);
}

// The click falls between enter and leave, so the style on leaving has to follow the page that is
// current by then. Putting back the style from before the hover would leave the new page's button
// idle.
void TestMainWindow::clickedButtonStaysHotAfterLeave()
{
    auto window = makeWindow();
    auto *button = child<QToolButton>(*window, "tool_pcmonitorBtn");
    sendEnterLeave(button, QEvent::Enter);
    button->click();
    sendEnterLeave(button, QEvent::Leave);
    QCOMPARE(child(*window, "tool_pcmonitorWidget")->styleSheet(), kHot);
    QCOMPARE(child(*window, "tool_srcdownWidget")->styleSheet(), kIdle);
}

void TestMainWindow::titleIconDragsAndToggles()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *icon = child<QLabel>(*window, "titleIcon");
    const QPoint start = window->pos();
    const QPoint grab = icon->mapToGlobal(QPoint(40, 15));
    sendMouse(icon, QEvent::MouseButtonPress, grab);
    sendMouse(icon, QEvent::MouseMove, grab + QPoint(30, 20));
    sendMouse(icon, QEvent::MouseMove, grab + QPoint(25, 50));
    sendMouse(icon, QEvent::MouseButtonRelease, grab + QPoint(25, 50));
    // The window follows the pointer's distance from the press, not the sum of the moves: the
    // points (30, 20) and (25, 50) end at (25, 50), not (55, 70).
    QCOMPARE(window->pos(), start + QPoint(25, 50));

    sendMouse(icon, QEvent::MouseButtonDblClick, icon->mapToGlobal(QPoint(40, 15)));
    QVERIFY(window->isMaximized());
    // A drag starts by bringing the window back to normal.
    sendMouse(icon, QEvent::MouseButtonPress, icon->mapToGlobal(QPoint(40, 15)));
    // The icon's global position is asked for again, since maximizing may have moved it and the
    // earlier grab point no longer applies.
    sendMouse(icon, QEvent::MouseMove, icon->mapToGlobal(QPoint(45, 15)));
    QVERIFY(!window->isMaximized());

    child<QToolButton>(*window, "title_maxBtn")->click();
    QVERIFY(window->isMaximized());
    child<QToolButton>(*window, "title_maxBtn")->click();
    QVERIFY(!window->isMaximized());
}

void TestMainWindow::servicesInOrder()
{
    MainWindowServices services;
    services.createResourceCentre = [this] { m_calls << "resource centre"; };
    services.createPages = [this](QWidget *parent) {
        m_calls << "pages";
        // The real pages are still created and handed back; the wrapper only notes when the window
        // asks for them.
        return createMainPages(parent);
    };
    services.startClientData = [this] { m_calls << "start client data"; };
    services.pauseClientData = [this] { m_calls << "pause client data"; };
    services.stopResourceCentre = [this] { m_calls << "stop resource centre"; };
    auto window = makeWindow(services);
    QCOMPARE(m_calls, QStringList({"resource centre", "pages", "start client data"}));
    window.reset();
    // Destroying the window pauses the client data but does not stop the resource centre. That
    // call belongs to a confirmed exit, as exitQuestion() shows.
    QCOMPARE(m_calls, QStringList({"resource centre", "pages", "start client data", "pause client data"}));
}

void TestMainWindow::exitQuestion_data()
{
    QTest::addColumn<bool>("closeButton"); // the title bar's button, else a close request
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("calls");
    // Answer 1 confirms and 0 cancels. The resource centre must be stopped first, because the real
    // ending does not return and nothing after it would run. "exit 0" comes from the ending
    // makeWindow() fills in.
    QTest::newRow("close button, OK") << true << 1 << QStringList({"stop resource centre", "exit 0"});
    QTest::newRow("close request, OK") << false << 1 << QStringList({"stop resource centre", "exit 0"});
    QTest::newRow("close button, cancel") << true << 0 << QStringList();
    QTest::newRow("close request, cancel") << false << 0 << QStringList();
}

void TestMainWindow::exitQuestion()
{
    QFETCH(bool, closeButton);
    QFETCH(int, answer);
    QFETCH(QStringList, calls);
    MainWindowServices services;
    services.stopResourceCentre = [this] { m_calls << "stop resource centre"; };
    auto window = makeWindow(services);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QStringList asked;
    // Answers in the user's place and notes what was asked. Title and text go in through one arg()
    // call, so a percent sign in the title could not be taken for a placeholder.
    VnMessageBox::setAnswerHandlerForTest([&](VnMessageBox &box) {
        asked << QStringLiteral("%1|%2|%3").arg(int(box.kind())).arg(box.title(), box.text());
        return answer;
    });
    if (closeButton)
        child<QToolButton>(*window, "title_closeBtn")->click();
    else
        window->close();

    // A list of exactly one entry also proves that neither way of closing asks twice.
    QCOMPARE(asked, QStringList(QStringLiteral("%1|退出程序|是否结束操作退出?").arg(int(VnMessageBox::Kind::Question))));
    QCOMPARE(m_calls, calls);
    // The injected ending returns, as a failed one would: then the window closes.
    QCOMPARE(window->isVisible(), answer != 1);
    QCOMPARE(child<QStackedWidget>(*window, "userWidget")->count(), 4);
    window.reset();
    QCOMPARE(asked.size(), 1); // no second question on the way out
}

void TestMainWindow::logoutEntry_data()
{
    QTest::addColumn<QString>("stored"); // enable_autologin at start; empty: missing
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on") << "1" << true;
    QTest::newRow("other non-zero") << "2" << true;
    QTest::newRow("off") << "0" << false;
    QTest::newRow("missing") << "" << false;
}

void TestMainWindow::logoutEntry()
{
    QFETCH(QString, stored);
    QFETCH(bool, enabled);
    // Written before the window is built, because the entry's state is read during construction.
    // The empty row writes nothing and leaves the key absent.
    if (!stored.isEmpty())
        QVERIFY(WriteConfigString(QStringLiteral("config"), QStringLiteral("enable_autologin"), stored));
    auto window = makeWindow();
    QAction *logout = action(*window, "logoutAction");
    QCOMPARE(logout->text(), QStringLiteral("取消自动登录"));
    QCOMPARE(logout->isEnabled(), enabled);
    QCOMPARE(action(*window, "aboutAction")->text(), QStringLiteral("关于"));
    QVERIFY(action(*window, "aboutAction")->isEnabled());
    if (!enabled)
        return;

    QStringList shown;
    VnMessageBox::setAnswerHandlerForTest([&](VnMessageBox &box) {
        shown << box.title() + QLatin1Char('|') + box.text();
        return 1;
    });
    logout->trigger();
    QCOMPARE(ReadConfigInt(ConfigKey::EnableAutoLogin), 0);
    // A read as a number may not tell a stored 0 from an absent key. Reading the text with
    // "missing" as the fallback shows that "0" was really written.
    QCOMPARE(ReadConfigString(QStringLiteral("config"), QStringLiteral("enable_autologin"), 260, "missing"),
             QStringLiteral("0"));
    QCOMPARE(shown, QStringList(QStringLiteral("提示|自动登陆已取消")));
    QVERIFY(logout->isEnabled()); // decided once, at construction
}

void TestMainWindow::aboutOpensEachTime()
{
    QList<QWidget *> parents;
    MainWindowServices services;
    services.showAbout = [&](QWidget *parent) { parents << parent; };
    auto window = makeWindow(services);
    QAction *about = action(*window, "aboutAction");
    about->trigger();
    about->trigger();
    // Two triggers give two calls, each with the window as parent, so the first opening does not
    // block the second.
    QCOMPARE(parents, QList<QWidget *>({window.get(), window.get()}));
}

// The strips differ in width: left and top take 0 to 4, five pixels, while right and bottom take
// the last four, 1096 to 1099 and 696 to 699. The rows probe both sides of these limits. Where two
// strips meet, the edges are combined.
void TestMainWindow::borderHitTest_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("edges");
    const int w = 1100;
    const int h = 700;
    const int none = 0;
    QTest::newRow("x = w - 4: right") << QPoint(w - 4, h / 2) << false << int(Qt::RightEdge);
    QTest::newRow("x = w - 5: none") << QPoint(w - 5, h / 2) << false << none;
    QTest::newRow("x = 4: left") << QPoint(4, h / 2) << false << int(Qt::LeftEdge);
    QTest::newRow("x = 5: none") << QPoint(5, h / 2) << false << none;
    QTest::newRow("y = 4: top") << QPoint(w / 2, 4) << false << int(Qt::TopEdge);
    QTest::newRow("y = h - 4: bottom") << QPoint(w / 2, h - 4) << false << int(Qt::BottomEdge);
    QTest::newRow("y = h - 5: none") << QPoint(w / 2, h - 5) << false << none;
    QTest::newRow("top left") << QPoint(0, 0) << false << int(Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("top right") << QPoint(w - 1, 4) << false << int(Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("bottom left") << QPoint(4, h - 1) << false << int(Qt::BottomEdge | Qt::LeftEdge);
    QTest::newRow("bottom right") << QPoint(w - 1, h - 1) << false << int(Qt::BottomEdge | Qt::RightEdge);
    // x = 1100 is the first column past the window, so it counts as no edge even though it is
    // beyond the right limit.
    QTest::newRow("outside") << QPoint(w, h / 2) << false << none;
    // A maximized window has no border to drag, so points that would hit an edge at normal size
    // give none.
    QTest::newRow("maximized, corner") << QPoint(0, 0) << true << none;
    QTest::newRow("maximized, right") << QPoint(w - 4, h / 2) << true << none;
}

void TestMainWindow::borderHitTest()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, maximized);
    QFETCH(int, edges);
    QCOMPARE(int(windowborder::hitTest(pos, QSize(1100, 700), maximized)), edges);
}

void TestMainWindow::borderCursor()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWindow *handle = window->windowHandle();
    QTest::mouseMove(handle, QPoint(1100 - 2, 350));
    // The move reaches the window through the event loop, so the cursor is polled instead of
    // compared once.
    QTRY_COMPARE(handle->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(handle, QPoint(2, 2));
    QTRY_COMPARE(handle->cursor().shape(), Qt::SizeFDiagCursor);
    // Going back to the middle checks that the resize cursor is taken away again, not just set.
    QTest::mouseMove(handle, QPoint(550, 350));
    QTRY_COMPARE(handle->cursor().shape(), Qt::ArrowCursor);
}

void TestMainWindow::endOwnProcessFlushes_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("confirmed exit") << 0;
    QTest::newRow("other code") << 3;
}

void TestMainWindow::endOwnProcessFlushes()
{
    QFETCH(int, code);
    QByteArray out;
    const int status = runChild(
        [code] {
            // Standard output is a pipe in the child, so the C library holds the text back until a
            // flush. An ending that skipped the flush would leave the parent with an empty array.
            std::printf("written before the end"); // no line end: still in the buffer
            platform::endProcessNow(code);
        },
        &out);
    // Also rules out a return from endProcessNow(), which would give 99, and a death by signal,
    // which would give -1.
    QCOMPARE(status, code);
    QCOMPARE(out, QByteArray("written before the end"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
