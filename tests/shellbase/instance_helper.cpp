// Child process of tst_singleinstance, one start of the program as far as the
// single-instance guard goes:
//   shellbase_instance_helper <lock> <socket> first <window> [busy]
//       window: normal, minimized, maximized or hidden. Prints "ready", then
//       "answered 0|1" or "dropped" per request; answers the stdin line "state"
//       with "state <normal|minimized|maximized> <visible|hidden>"; ends when
//       stdin closes. "busy" blocks the GUI thread after "ready" until a first
//       line arrives on stdin, as a long login would.
//   shellbase_instance_helper <lock> <socket> second <timeoutMs>
//       Exits with the program's code; prints "first" and exits 2 when it got
//       the lock itself.
#include "shell/platform/SingleInstance.h"
#include "widgets/TopLevelWindow.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QByteArray stateOf(const QWidget &window)
{
    QByteArray state = "state ";
    if (window.isMinimized())
        state += "minimized";
    else if (window.isMaximized())
        state += "maximized";
    else
        state += "normal";
    return state + (window.isVisible() ? " visible" : " hidden");
}

int runFirst(SingleInstance &instance, const QString &windowMode, bool busy)
{
    if (!instance.listen()) {
        say("listen failed");
        return 3;
    }
    QWidget window;
    window.setWindowTitle(assistantWindowTitle());
    window.resize(300, 200);
    if (windowMode == QLatin1String("minimized"))
        window.showMinimized();
    else if (windowMode == QLatin1String("maximized"))
        window.showMaximized();
    else if (windowMode == QLatin1String("normal"))
        window.show();
    // A window by that title that is not shown is never brought forward.
    QWidget otherWindow;
    otherWindow.setWindowTitle(QStringLiteral("其他窗口"));
    otherWindow.show();

    instance.setRaiseHandler([] { return bringWindowForward(assistantWindowTitle()); });
    QObject::connect(&instance, &SingleInstance::requestAnswered,
                     [](bool raised) { say(raised ? "answered 1" : "answered 0"); });
    QObject::connect(&instance, &SingleInstance::requestDropped, [] { say("dropped"); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&window, &input] {
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        if (QByteArray(buf, static_cast<int>(n)).contains("state"))
            say(stateOf(window));
    });

    say("ready");
    if (busy) {
        char buf[64];
        if (::read(STDIN_FILENO, buf, sizeof(buf)) <= 0)
            return 4;
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    SingleInstance instance({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});
    const SingleInstance::Claim claim = instance.claim();
    if (claim == SingleInstance::Claim::NoLock)
        return SingleInstance::kExitNoLock;

    QApplication app(argc, argv);
    const QByteArray mode = argv[3];
    if (mode == "second") {
        if (claim == SingleInstance::Claim::First) {
            say("first");
            return 2;
        }
        return instance.askOtherToRaise(QByteArray(argv[4]).toInt());
    }
    if (claim != SingleInstance::Claim::First) {
        say("not first");
        return 2;
    }
    const bool busy = argc > 5 && QByteArray(argv[5]) == "busy";
    return runFirst(instance, QString::fromLocal8Bit(argv[4]), busy);
}
