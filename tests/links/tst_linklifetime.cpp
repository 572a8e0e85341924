// What the pooled links leave behind: the logger at the end of a run, links
// after a failed login, the console server's links first, and a connection
// whose reply did not answer its request. Loopback range 127.11.1.x.
#include "LinkTestSupport.h"

#include "CLogger.h"
#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace linktest;

namespace {

const QString kConsole = QStringLiteral("127.11.1.1");

// Ends the manager's run (and forgets its links) before the peers go.
struct ManagerSession
{
    ~ManagerSession() { NetWorkMgr::Instance().ResetForTest(); }
};

} // namespace

class TestLinkLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NetWorkMgr::SetTimingForTest(50, 3600000);
        NetWorkImp::SetKeepaliveIntervalForTest(60000);
    }

    // A worker pass that timed out may still be writing a line while the run
    // ends: the logger goes only after that line.
    void loggerOutlivesTheLinesBeingWritten()
    {
        SettingsDir settings;
        QVERIFY(settings.setServerIp(kConsole));
        auto peer = startPeer(kConsole);
        ManagerSession session;

        std::atomic<bool> done{false};
        std::atomic<int> lines{0};
        std::thread writer([&] {
            while (!done.load()) {
                liblog::CLogger::Log(liblog::Error, QStringLiteral("a pass that timed out"));
                ++lines;
            }
        });
        for (int run = 0; run < 30; ++run) {
            QCOMPARE(NetWorkInit(), 0);
            const int seen = lines.load();
            QTRY_VERIFY(lines.load() > seen);
            NetWorkUninit();
        }
        done.store(true);
        writer.join();
        QVERIFY(settings.logText().contains(QStringLiteral("[Error] a pass that timed out")));
    }
};

QTEST_GUILESS_MAIN(TestLinkLifetime)
#include "tst_linklifetime.moc"
