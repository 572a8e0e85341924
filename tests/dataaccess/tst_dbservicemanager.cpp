// The management-data cache against a fake cafe through the pooled links.
#include "common/CafeFixture.h"
#include "common/ListCompare.h"
#include "common/Loopback.h"
#include "common/PooledLinks.h"

#include "DbServiceManager.h"
#include "ReplyProblemLog.h"

#include "platform/Event.h"

#include <QtTest>

using testpeer::Faults;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;
using testpeer::cafe::OnlineMachine;

namespace {

// The order in which init() hands these two to setUp() fixes the names the tests rely on: the
// first is the console, srv1, the second srv2.
const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);

QVector<QVariantList> machines(int n)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows.append(testpeer::cafe::clientRow(QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0'))));
    return rows;
}

// Uses the naming of machines(), so the row at index i describes the client at index i; asking for
// fewer rows than clients leaves the last clients without hardware.
QVector<QVariantList> hardware(int n)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows.append(testpeer::cafe::hardwareRow(QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0'))));
    return rows;
}

} // namespace

// The tests share the process-wide DbServiceManager. init() empties it and brings up two fake
// servers with the links to them; a test may then seed the console's tables or give the servers
// machines to report, calls load() or refreshOnlineMachines(), and checks the cached data as well
// as the requests the servers recorded.
class TestDbServiceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PooledLinks::configure(); }
    void init();
    void cleanup();

    void loadStatements_data();
    void loadStatements();
    void emptyClientTableKeepsCache();
    void areasAndOptions();
    void serverAddresses();
    void longMachineNameEndsLoad();
    void onlineMachines();
    void onlineWithoutAnswers_data();
    void onlineWithoutAnswers();

private:
    DbServiceManager *cache() { return DbServiceManager::instance(); }
    QStringList sent() { return CafeFixture::statements(m_cafe.console(), Service::Management); }

    // Declared ahead of m_links so that, as members are destroyed in reverse order, the links go
    // first, as they do in cleanup().
    CafeFixture m_cafe;
    PooledLinks m_links;
};

void TestDbServiceManager::init()
{
    // The log remembers reports across tests; without the reset, wasReported() in
    // longMachineNameEndsLoad() could be met by an earlier test.
    ReplyProblemLog::resetForTest();
    cache()->resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    QVERIFY(m_links.start());
    // Starting the links may already have sent requests. They are dropped so that sent() begins
    // with the test's own first statement.
    for (int i = 0; i < m_cafe.size(); ++i)
        m_cafe.peer(i).clearRequests();
}

void TestDbServiceManager::cleanup()
{
    m_links.stop();
    m_cafe.tearDown();
    cache()->resetForTest();
}

void TestDbServiceManager::loadStatements_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<QStringList>("clientPages");
    QTest::addColumn<QStringList>("hardwareOffsets");
    // The two tables are paged by different rules. Clients are asked for at offsets below their
    // count: 250 gives 0, 100 and 200. Hardware is also asked for at the offset equal to its
    // count, so 200 rows give a third page at 200, which is empty.
    QTest::newRow("250 and 200") << 250 << 200 << QStringList{"0", "100", "200"} << QStringList{"0", "100", "200"};
    // 100 clients fill one page and no second is asked for, while an empty hardware table still
    // costs one request at offset 0.
    QTest::newRow("100 and 0") << 100 << 0 << QStringList{"0"} << QStringList{"0"};
    QTest::newRow("101 and 101") << 101 << 101 << QStringList{"0", "100"} << QStringList{"0", "100"};
}

void TestDbServiceManager::loadStatements()
{
    QFETCH(int, clients);
    QFETCH(int, hardware);
    QFETCH(QStringList, clientPages);
    QFETCH(QStringList, hardwareOffsets);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), machines(clients), &error));
    // The local int hides the helper of the same name, hence the leading ::.
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), ::hardware(hardware), &error));

    QVERIFY(cache()->load());
    QStringList expected = {QStringLiteral("select AID,name from tPcArea"),
                            QStringLiteral("select count(*) from tClient")};
    for (const QString &offset : clientPages) {
        expected << QStringLiteral("select MACHINE,AID,clientver,onlineat,offlinetime from tClient limit %1,100")
                        .arg(offset);
    }
    expected << QStringLiteral("select count(*) from tPcHdInfo");
    for (const QString &offset : hardwareOffsets) {
        expected << QStringLiteral("select machine,os,osbit,cpu,mainboard,memory,disk,video,netcard,netspeed,camera,"
                                   "updatetime from tPcHdInfo limit 100 offset %1")
                        .arg(offset);
    }
    expected << QStringLiteral("SELECT tServer.[server],tIpMgr.[ip],tServer.[loadbalance],tIpMgr.enabled FROM "
                               "tServer, tIpMgr WHERE tServer.server = tIpMgr.server")
             << QStringLiteral("select [name],[value] from tOption");
    COMPARE_LISTS(sent(), expected);
    QCOMPARE(cache()->clients().size(), clients);
    QCOMPARE(cache()->hardware().size(), hardware);
    if (hardware > 0)
        QCOMPARE(cache()->hardware().first()->memory, QStringLiteral("16384"));
}

void TestDbServiceManager::emptyClientTableKeepsCache()
{
    QVERIFY(cache()->load());
    // A count of 0 ends the client part: the count is the sole statement naming tClient, and no
    // page follows.
    COMPARE_LISTS(sent().filter(QStringLiteral("tClient")), QStringList{QStringLiteral("select count(*) from tClient")});
    QVERIFY(cache()->clients().isEmpty());
}

void TestDbServiceManager::areasAndOptions()
{
    QString error;
    QVERIFY(testpeer::cafe::insertRows(m_cafe.console(), int(Service::Management), QStringLiteral("tPcArea"),
                                       {"AID", "name"},
                                       {{"{B}", "二区"}, {"{3907ba13-3f08-4b07-bfc9-20759cf80bb9}", "hidden"},
                                        {"{A}", "一区"}},
                                       &error));
    QVERIFY(testpeer::cafe::insertRows(m_cafe.console(), int(Service::Management), QStringLiteral("tOption"),
                                       {"name", "value"},
                                       {{"userid", "U-1001"}, {"userid", "U-2002"}, {"UserID", "other"},
                                        {"long", QString(1039, QLatin1Char('v'))}},
                                       &error));
    QVERIFY(cache()->load());
    const QList<AreaRecord> areas = cache()->areas();
    // Three rows go in and two come out: the row named hidden is left out, and the others keep the
    // table's order, {B} ahead of {A}, without sorting.
    QCOMPARE(areas.size(), 2);
    QCOMPARE(areas[0].AID, QStringLiteral("{B}"));
    QCOMPARE(areas[1].name, QStringLiteral("一区"));
    QString value;
    // userid is seeded twice and the first row wins; UserID is a name of its own because the
    // lookup respects case.
    cache()->option(QStringLiteral("userid"), value, QString());
    QCOMPARE(value, QStringLiteral("U-1001"));
    cache()->option(QStringLiteral("UserID"), value, QString());
    QCOMPARE(value, QStringLiteral("other"));
    // value still holds the text of the previous lookup, so this also shows that a missing name
    // overwrites it with the given default.
    cache()->option(QStringLiteral("missing"), value, QStringLiteral("default"));
    QCOMPARE(value, QStringLiteral("default"));
    cache()->option(QStringLiteral("long"), value, QString());
    QCOMPARE(value.size(), 1039);
}

void TestDbServiceManager::serverAddresses()
{
    QVERIFY(cache()->load());
    const QVector<ServerAddressRecord> addresses = cache()->serverAddresses();
    QCOMPARE(addresses.size(), 2);
    QCOMPARE(addresses[0].server, QStringLiteral("srv1"));
    QCOMPARE(addresses[0].ipText, kConsole);
    QCOMPARE(addresses[1].loadbalance, 1u);
    QCOMPARE(addresses[1].enabled, 1u);
}

void TestDbServiceManager::longMachineNameEndsLoad()
{
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(),
                                       {testpeer::cafe::clientRow(QStringLiteral("ok")),
                                        testpeer::cafe::clientRow(QString(64, QLatin1Char('m')))},
                                       &error));
    QVERIFY(!cache()->load());
    // The row named ok comes ahead of the 64-character name that breaks the reply, yet it is not
    // published: a failed load leaves no partial client list.
    QVERIFY(cache()->clients().isEmpty());
    // The tables after the client table are not asked for.
    QVERIFY(sent().filter(QStringLiteral("tPcHdInfo")).isEmpty());
    QVERIFY(sent().filter(QStringLiteral("tOption")).isEmpty());
    QVERIFY(ReplyProblemLog::wasReported(QStringLiteral("malformed:DbServiceManager::load:package out of range")));
}

void TestDbServiceManager::onlineMachines()
{
    // PC2 is reported by both servers with different times, which settles whose entry wins when
    // the answers are merged.
    testpeer::cafe::serveOnlineMachines(m_cafe.peer(0), {{QStringLiteral("PC1"), 1, 100},
                                                         {QStringLiteral("PC2"), 1, 200}});
    testpeer::cafe::serveOnlineMachines(m_cafe.peer(1), {{QStringLiteral("PC2"), 2, 300},
                                                         {QStringLiteral("网吧-3"), 0, 400}});
    QVERIFY(cache()->load());
    platform::Event never;
    QVERIFY(cache()->refreshOnlineMachines(&never));
    const OnlineMap online = cache()->onlineMachines();
    QCOMPARE(online.keys(), (QStringList{"PC1", "PC2", "网吧-3"}));
    QCOMPARE(online[QStringLiteral("PC2")]->onlinetime, 300u); // srv2 comes after srv1
    QVERIFY(cache()->isOnline(QStringLiteral("网吧-3")));
    // Machine names are matched with regard to case.
    QVERIFY(!cache()->isOnline(QStringLiteral("pc1")));
    for (int i = 0; i < 2; ++i) {
        const auto asked = m_cafe.peer(i).requests([](const Request &r) { return r.command == 16; });
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].isBare());
        QCOMPARE(asked[0].portId.kind, testpeer::PortKind::Extern);
        QCOMPARE(asked[0].portId.service, Service::Management);
    }
}

void TestDbServiceManager::onlineWithoutAnswers_data()
{
    QTest::addColumn<bool>("stopSet");
    QTest::addColumn<bool>("nullEvent");
    QTest::addColumn<bool>("errors");
    QTest::addColumn<int>("asked");
    // asked is the total over both servers, counted for the second refresh alone.
    QTest::newRow("every server fails") << false << false << true << 2;
    QTest::newRow("stop event set") << true << false << false << 0;
    QTest::newRow("no stop event") << false << true << false << 0;
}

void TestDbServiceManager::onlineWithoutAnswers()
{
    QFETCH(bool, stopSet);
    QFETCH(bool, nullEvent);
    QFETCH(bool, errors);
    QFETCH(int, asked);
    QVERIFY(cache()->load());
    platform::Event stop;
    // Each server reports a machine of its own, PC0 and PC1, so the first refresh leaves a known
    // state of two entries for the second one to keep or drop.
    for (int i = 0; i < 2; ++i)
        testpeer::cafe::serveOnlineMachines(m_cafe.peer(i), {{QStringLiteral("PC%1").arg(i), 1, 1}});
    QVERIFY(cache()->refreshOnlineMachines(&stop));
    QCOMPARE(cache()->onlineMachines().size(), 2);
    for (int i = 0; i < 2; ++i) {
        m_cafe.peer(i).clearRequests();
        // Without errors the handlers of the first refresh stay in place and would answer, so a
        // total of 0 means that the servers were not asked.
        if (errors) {
            m_cafe.peer(i).setHandler(Service::Management, testpeer::PortKind::Extern, 16,
                                      [](const Request &) { return Reply::error(3, QStringLiteral("down")); });
        }
    }
    if (stopSet)
        stop.set();
    // True in all three cases: failing servers, a set event and a missing event do not count as a
    // failed refresh.
    QVERIFY(cache()->refreshOnlineMachines(nullEvent ? nullptr : &stop));
    // A server asked in vain keeps its machines' last known state; one not asked
    // at all (the program ends) has none.
    QCOMPARE(cache()->onlineMachines().size(), errors ? 2 : 0);
    QCOMPARE(cache()->isOnline(QStringLiteral("PC0")), errors);
    int total = 0;
    for (int i = 0; i < 2; ++i)
        total += m_cafe.peer(i).requests([](const Request &r) { return r.command == 16; }).size();
    QCOMPARE(total, asked);
}

// QCoreApplication is enough, as nothing here draws. The generated .moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDbServiceManager)
#include "tst_dbservicemanager.moc"
