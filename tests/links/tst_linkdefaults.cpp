// The pooled links' timing as the program runs it. No test hook for intervals is
// set in this program: the other link tests set their own, which would hide a
// wrong default.
#include "common/LinkTestSupport.h"
#include "common/Waits.h"

#include "NetWork.h"
#include "NetWorkImp.h"
#include "NetWorkMgr.h"

#include <QtEndian>
#include <QtTest>

using namespace linktest;

class LinkDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // The manager ticks every 5000 ms and each link sends a keepalive every 5000 ms.
    void defaultIntervals()
    {
        ResolveSRWLockApi();
        TempSettings settings;
        QVERIFY(settings.setServerIp(loopback::address(1)));
        auto console = startPeer(1);
        QVERIFY(console->seedIpMgr({row("CON", 1)}));
        ManagerSession session;
        QCOMPARE(NetWorkInit(), 0);
        QCOMPARE(NetWorkWaitReady(kLoadedWaitMs), 0);
        QCOMPARE(NetWorkMgr::Instance().Interval(), 5000u);

        NetWorkImp link;
        QVERIFY(link.Connect(QStringLiteral("CON"), console->addressValue(), qToBigEndian(quint16(7000)), 1, 4, 1));
        QCOMPARE(link.Interval(), 5000u);
    }
};

QTEST_GUILESS_MAIN(LinkDefaultsTest)
#include "tst_linkdefaults.moc"
