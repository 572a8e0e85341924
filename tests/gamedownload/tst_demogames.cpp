// The demo cafe's resource centre, served on three loopback addresses and read
// by the real synchronisation and data holder: what the page will show, and
// that the demo answers every request they send without an error.
#include "DemoCafeServers.h"
#include "DemoData.h"
#include "DemoGames.h"

#include "testpeer/RawClient.h"

#include "TestPeer.h"

#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "connection/SocketPrimitives.h"
#include "gamedownload/data/GameListBuffer.h"
#include "gamedownload/data/SrcDataAccess.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/data/StateNames.h"
#include "gamedownload/data/SyncGameList.h"
#include "platform/ExecutablePath.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using testpeer::TestPeer;

namespace {

// Thirty seconds, in milliseconds, passed to the start of the demo servers as its limit.
constexpr int kWaitMs = 30000;

} // namespace

// The slots run in the order they are declared, and they share one cafe. everyRequestAnswered has
// to stay last: it replays what the peers recorded while resourceCentre and settings ran, so a
// test added after it would not be covered.
class TestDemoGames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theList_data();
    void theList();
    void resourceCentre();
    void settings();
    void everyRequestAnswered();

private:
    // Started once for the whole class rather than before each test, so the recorded requests pile
    // up for everyRequestAnswered.
    DemoCafeServers m_cafe;
};

// Seeds the peers through the callback. If this check fails, Qt Test skips the test functions, so
// none of them runs against half-filled servers.
void TestDemoGames::initTestCase()
{
    QString error;
    QVERIFY2(m_cafe.start([](const QVector<TestPeer *> &peers, QString *e) { return seedDemoData(peers, e); },
                          kWaitMs, &error),
             qPrintable(error));
}

void TestDemoGames::cleanupTestCase()
{
    m_cafe.stop();
}

void TestDemoGames::theList_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("default") << 1200;
    QTest::newRow("large cafe") << 20000; // names past every edition of the pools
}

void TestDemoGames::theList()
{
    QFETCH(int, count);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QVector<DemoGame> games = demoGames(now, count);
    // The count is a target, not an exact size, with 4% allowed either way: 1200 may give 1152 to
    // 1248 games, 20000 may give 19200 to 20800.
    QVERIFY(games.size() >= count * 96 / 100 && games.size() <= count * 104 / 100);
    QSet<quint32> ids;
    QSet<QString> names;
    int withdrawn = 0;
    int huge = 0;
    for (const DemoGame &g : games) {
        ids.insert(g.gid);
        names.insert(g.name);
        withdrawn += g.withdrawn;
        // Counts games above 4 GiB, whose size no longer fits in 32 bits. The comparison adds 1 or
        // 0, as does the withdrawn flag above.
        huge += g.size > (4ull << 30);
        QVERIFY(g.gid > 10000);
    }
    // A set drops duplicates, so equal sizes prove that no id and no name occurs twice.
    QCOMPARE(ids.size(), games.size());
    QCOMPARE(names.size(), games.size());
    QVERIFY(withdrawn > 0);
    QVERIFY(huge > 0);
    QCOMPARE(demoCategories().size(), 8);
}

void TestDemoGames::resourceCentre()
{
    SrcMgr mgr;
    // The refresh has to succeed first; the checks below read one copy of the data it gathered.
    QVERIFY(mgr.refreshOnce());
    const SrcData d = mgr.data();
    QCOMPARE(d.types.size(), 8);
    QVERIFY(d.types.contains(77) && d.types.contains(78));
    int central = 0;
    int custom = 0;
    int present = 0;
    int withdrawnPresent = 0;
    QSet<QString> stages;
    for (const GameRecord &g : d.games) {
        central += !g.isCustom();
        custom += g.isCustom();
        present += g.localState == GameRecord::kPresent;
        withdrawnPresent += g.localState == GameRecord::kPresent && g.idcdelete == 1;
        // Only queued games and those with a P2P task contribute a stage name. The set keeps
        // distinct names, so the check for six below counts different stages, not games.
        if (g.localState == GameRecord::kQueued || g.p2pTask)
            stages.insert(DownloadStateNames().value(g.task.status));
    }
    QVERIFY(central >= 1150);
    QCOMPARE(custom, 6);
    QVERIFY(present >= 160);
    QVERIFY(withdrawnPresent > 0);
    QVERIFY2(stages.size() >= 6, qPrintable(QStringList(stages.values()).join(QLatin1Char(','))));
    QVERIFY(stages.contains(QStringLiteral("下载错误")));
    QVERIFY(d.queuedBytes.value(QLatin1Char('E')) > 0);
    QCOMPARE(d.servers.size(), 3);
    for (const ServerRecord &server : d.servers) {
        // An unknown server name would give an empty list here. The size check then ends the test
        // before disks[0] is touched.
        const QVector<DiskRecord> disks = d.serverDisks.value(server.SERVER);
        QCOMPARE(disks.size(), 2);
        QCOMPARE(disks[0].disktype, 4u);
        // The drive is stored as the character code of its letter, so 'E' is compared as 69.
        QCOMPARE(disks[0].diskdriver, quint32('E'));
        QCOMPARE(disks[1].disktype, 1u);
        QVERIFY(d.serverGames.value(server.SERVER).size() > 100);
        QVERIFY(!d.serverUpdateTasks.value(server.SERVER).isEmpty());
    }
    QVERIFY(d.reachable);
    QCOMPARE(d.consoleServerName, QStringLiteral("SERVER1"));
}

void TestDemoGames::settings()
{
    SrcDataAccess access;
    P2PSettings s;
    QCOMPARE(access.getP2PSettings(s), 0);
    QCOMPARE(s.p2ptasknum, 3);
    QVERIFY(s.enablep2ptimespeed);
    SpeedLimitDay day;
    QCOMPARE(access.getSpeedLimits(day), 0);
    // The index is the hour. Hour 9 is limited to 2 * 1024 * 1024 = 2097152, and hour 20 has its
    // switch off.
    QCOMPARE(day[9].speed, 2097152);
    QVERIFY(!day[20].enableupdate);
}

void TestDemoGames::everyRequestAnswered()
{
    // Each distinct request the tests above sent, sent again: status 0 every time.
    int checked = 0;
    for (auto &peer : m_cafe.peers()) {
        QSet<QByteArray> seen;
        for (const testpeer::Request &r : peer->requests()) {
            // Packets the peer rejected are left out, and a byte-identical packet is replayed once
            // per peer.
            if (r.rejected || seen.contains(r.packet))
                continue;
            seen.insert(r.packet);
            // A new connection for each packet, so no answer depends on what an earlier replay
            // left behind.
            RawClient client;
            QVERIFY(client.connectTo(peer->address(), r.port));
            const QByteArray reply = client.exchange(r.packet);
            // The length check also guarantees that the status bytes read next, 20 to 23, exist.
            QVERIFY2(reply.size() >= 40, qPrintable(QStringLiteral("command 0x%1").arg(r.command, 0, 16)));
            // The status is a little-endian 32-bit number: bytes 03 00 00 00 give 3. Each byte
            // goes through quint8 first, because a signed char such as 0xFF would otherwise be
            // widened to a negative number and spoil the upper bits.
            const quint32 status = quint32(quint8(reply[20])) | quint32(quint8(reply[21])) << 8
                | quint32(quint8(reply[22])) << 16 | quint32(quint8(reply[23])) << 24;
            QVERIFY2(status == 0,
                     qPrintable(QStringLiteral("%1: command 0x%2 %3")
                                    .arg(peer->address())
                                    .arg(r.command, 0, 16)
                                    .arg(r.sql)));
            ++checked;
        }
    }
    // Without a lower bound the test would also pass when nothing had been recorded and the loop
    // had replayed nothing.
    QVERIFY2(checked > 30, qPrintable(QString::number(checked)));
}

QTEST_GUILESS_MAIN(TestDemoGames)
#include "tst_demogames.moc"
