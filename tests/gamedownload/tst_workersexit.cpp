// The program's worker holders are statics, as is the socket table their
// threads send through, and either may be made first. Their threads must have
// ended when the application object goes, before any static ends.

#include "common/TempSettings.h"
#include "common/Waits.h"
#include "connection/ConfigFile.h"
#include "dataaccess/ClientDataThObj.h"
#include "gamedownload/data/SrcMgr.h"

#include <QtTest>

#include <functional>
#include <memory>

class TestWorkersExit : public QObject
{
    Q_OBJECT
private slots:
    void threadsEndWithTheApplication();
};

void TestWorkersExit::threadsEndWithTheApplication()
{
    TempSettings settings;
    // No server: each pass fails at once and the threads go on.
    QVERIFY(WriteConfigString(ConfigKey::ServerIp, QStringLiteral("none")));
    int argc = 1;
    char name[] = "tst_workersexit";
    char *argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);

    SrcMgr *holder = SrcMgr::instance();
    holder->start();
    ClientDataThObj *clients = ClientDataThObj::instance();
    clients->setInterval(50);
    clients->start();
    QVERIFY(holder->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(clients->isLoopRunning(), kLoadedWaitMs);

    app.reset();
    QVERIFY(holder->isFinished());
    QVERIFY(!clients->isLoopRunning());
}

QTEST_APPLESS_MAIN(TestWorkersExit)
#include "tst_workersexit.moc"
