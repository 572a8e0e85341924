// The assistant's entry: crash report, single instance, application, login
// step, main window, and the orderly end when the event loop returns.
#include "AppWiring.h"
#include "BenchProbe.h"
#include "DemoShots.h"
#include "LoginStep.h"
#include "MainWindow.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/NetWork.h"
#include "platform/CrashReport.h"
#include "resources/BlResources.h"
#include "shell/platform/SingleInstance.h"
#include "widgets/TopLevelWindow.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include <memory>

namespace {

// The login step ended without an accepted login.
constexpr int kExitNotLoggedIn = -3;

int runAssistant(QApplication &app, SingleInstance &instance)
{
    instance.setRaiseHandler([] { return bringWindowForward(assistantWindowTitle()); });
    // Without the socket a second start finds no window and ends; this one goes on.
    instance.listen();

    // Neither file is in the bundle: both translators stay empty and the texts show as written.
    QTranslator widgets;
    (void)widgets.load(QStringLiteral(":/lang/images/lang/widgets.qm"));
    app.installTranslator(&widgets);
    QTranslator qtTexts;
    (void)qtTexts.load(QStringLiteral(":/lang/images/lang/qt_zh_CN.qm"));
    app.installTranslator(&qtTexts);

    ResolveSRWLockApi();

    loginstep::setServices(appLoginServices());
    if (RunLoginStep() != 1)
        return kExitNotLoggedIn;

    LNetWork::instance()->reload();

    {
        MainWindow window(nullptr, appMainWindowServices());
        window.show();
        DemoShots::startFromEnvironment(&window); // the demo's pictures of the pages
        BenchProbe::startFromEnvironment(&window); // the scale benchmark's figures
        app.exec();
    } // the window's end stops the heartbeat and pauses the client-data worker

    // No pass may use the connection layer once it is stopped.
    stopClientData();
    NetWorkUninit();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::installCrashReport();

    auto instance = std::make_unique<SingleInstance>();
    const SingleInstance::Claim claim = instance->claim();
    if (claim == SingleInstance::Claim::NoLock)
        return SingleInstance::kExitNoLock;

    // Nothing here draws with OpenGL, yet the X11 platform would load the GL
    // drivers (some 50 MB resident) for its integration. A user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    initBlResources();
    app.setWindowIcon(QIcon(QStringLiteral(":/blassistant.ico")));

    if (claim == SingleInstance::Claim::Other)
        return instance->askOtherToRaise();

    const int code = runAssistant(app, *instance);
    instance.reset(); // its local socket goes while the application still exists
    return code;
}
