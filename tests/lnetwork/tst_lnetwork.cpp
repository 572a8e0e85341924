// The socket table against a fake cafe server: statements, retries, losses,
// background reconnects, the console server's name and reloads.
#include "common/ListCompare.h"
#include "common/Loopback.h"
#include "common/TempSettings.h"
#include "common/ThreadNames.h"
#include "common/UnansweredHost.h"
#include "common/Waits.h"

#include "CLogger.h"
#include "CommonUtil.h"
#include "ConfigFile.h"
#include "LNetWork.h"
#include "LSignals.h"
#include "LinkFaultLog.h"
#include "MessagePacket.h"
#include "PacketHeader.h"
#include "SocketPrimitives.h"
#include "SqlPacket.h"
#include "TestPeer.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using testpeer::IpMgrRow;
using testpeer::Request;
using testpeer::Service;
using testpeer::TestPeer;
using PeerPort = testpeer::PortKind;
using AddressMap = QMap<QString, QVector<quint32>>;

// Runs an LNetWork against a TestPeer on a loopback address and judges it by what callers get back
// and by what the peer logged. init gives every test new settings and a started peer. A typical
// test then seeds tServer and tIpMgr in the peer's database, calls reload to fill the table and
// sends statements or pings through it. Seeding has to come before reload, because the table
// learns its servers and addresses from those rows. Connection ids and counts in the peer's log
// show whether a socket was kept, replaced or never opened.
Q_DECLARE_METATYPE(QVector<IpMgrRow>)
Q_DECLARE_METATYPE(AddressMap)

namespace {

// The ids that sendDb and sendExt take. ports_data ties 8 to ports 8001 and 8000 and 4 to 7001 and
// 7000, and the number returns in the worker thread names, as in "LNet d8 CONSOLE".
constexpr int kVService = 8;
constexpr int kVGameMgr = 4;
constexpr quint32 kPingCommand = 0x30;

// Loopback addresses that nothing listens on, for listed servers the tests never dial.
const QString kQuietA = loopback::address(201);
// init counts its addresses up from 1, one for each test or data row, so numbers from 201 upwards
// stay clear of them as long as a run has fewer than 201 of those.
const QString kQuietB = loopback::address(202);

// Turns dotted text into the quint32 form in which the address map and the ServerIpList rows hold
// addresses, so expected values can be written readably.
quint32 ip(const QString &text)
{
    return CommonUtil::stringToIp(text);
}

// Rows go in in the order of the list, and the "last match wins" row depends on that order.
// Nothing is deleted first, so a second call for the same database adds to the rows already there.
QString tServerSql(const QStringList &servers)
{
    QString sql = QStringLiteral(
        "create table if not exists tServer (SERVER text, loadbalance integer, cpu text, mainboard text, "
        "netcard text, netspeed integer, memory integer, osver text, osbit integer, softversion text, "
        "laststarttime integer);");
    for (QString server : servers) {
        // A quote inside the SQL literal has to be doubled or the insert would end early: O'Brien
        // becomes 'O''Brien' in the statement and is stored as O'Brien.
        server.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql += QStringLiteral("insert into tServer values ('%1', 1, 'cpu', 'board', 'nic', 1000, 16384, "
                              "'os', 64, '1.0', 1700000000);")
                   .arg(server);
    }
    return sql;
}

testpeer::RequestMatch sqlContaining(const QString &needle)
{
    // The needle is captured by value, because the peer may use the matcher after the caller's
    // string is gone. The command test comes first so that only SQL requests, command 0x102, are
    // searched for text.
    return [needle](const Request &r) { return r.command == 0x102 && r.sql.contains(needle); };
}

testpeer::RequestMatch onPort(std::uint16_t port)
{
    // Matches by the peer port a request came in on, whatever its command, so a count made with it
    // includes the list statements of a reload as well as the test's own requests.
    return [port](const Request &r) { return r.port == port; };
}

// One request through the table and the value of its single cell; -1 for a failed send.
qint64 selectValue(LNetWork &table, int channelOrService, const QString &server, int value)
{
    // The value travels to the peer's database and back, so a distinct number per call identifies
    // both the statement in the log and the reply that belongs to it.
    const QByteArray request = BuildSqlRequest(QStringLiteral("select %1").arg(value));
    // sendDb is given only a pointer for the reply and no length, so the buffer must have the full
    // kReplyCapacity.
    std::vector<char> reply(LNetWork::kReplyCapacity);
    if (table.sendDb(server, channelOrService, request.constData(), request.size(), reply.data()) != 0)
        return -1;
    // A reply that arrived but is not a good single row gives -2, apart from -1 for a failed send.
    // A real value is read as an unsigned 32-bit number and can never be mistaken for either.
    SqlReply rows(reply.data(), reply.size());
    if (!rows.ok() || rows.rowCount() != 1)
        return -2;
    return rows.readU32();
}

// A message request on the externtport channel; 0 when the reply echoes it.
int ping(LNetWork &table, const QString &server)
{
    const QByteArray request = BuildBareRequest(kPingCommand);
    std::vector<char> reply(LNetWork::kReplyCapacity);
    const int result = table.sendExt(server, kVService, request.constData(), request.size(), reply.data());
    if (result != 0)
        return result;
    // Only the header is compared, not the text of the reply. The -3 keeps a reply to some other
    // request apart from the send results, which are passed on unchanged.
    return EchoesHeader(request.constData(), std::size_t(request.size()), reply.data(), reply.size()) ? 0 : -3;
}

// Repeats the request every 20 ms until it gives `expected` or the wait's limit
// passed; the last result. Each try is one request, so the peer's log counts them.
template <typename Request>
qint64 retryUntil(qint64 expected, Request request)
{
    // The first try is made before the deadline is looked at, so there is at least one request.
    // After a time-out the last wrong result is returned, and the caller's comparison then shows
    // it.
    const QDeadlineTimer deadline(kLoadedWaitMs);
    qint64 result = request();
    while (result != expected && !deadline.hasExpired()) {
        // qWait runs the event loop while it waits, so timers and queued calls of the main thread
        // still get their turn between two tries.
        QTest::qWait(20);
        result = request();
    }
    return result;
}

} // namespace

// One object serves all tests of the run, so whatever a test needs fresh is made in init and
// dropped in cleanup, and process-wide settings have to be put back by hand.
class TestLNetWork : public QObject
{
    Q_OBJECT

private:
    // Declared before the peer, so that on destruction the peer goes first and the settings after
    // it, the same order that cleanup follows.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<TestPeer> m_peer;
    QString m_address; // the console server, one per test
    const QString m_name = QStringLiteral("CONSOLE");

    // The console with its own name listed at its own address.
    void seedConsole(const QStringList &servers, const QVector<IpMgrRow> &rows)
    {
        // Seeding does not show in the request log: reloadSendsTheListStatements seeds two servers
        // and still counts exactly three requests. A failed check here marks the test as failed
        // but returns only from this helper, so the calling test runs on.
        QString error;
        QVERIFY2(m_peer->exec(Service::Management, tServerSql(servers), &error), qPrintable(error));
        QVERIFY2(m_peer->seedIpMgr(rows, &error), qPrintable(error));
    }

    void seedSingleConsole()
    {
        seedConsole({m_name}, {IpMgrRow{m_name, m_address, QStringLiteral("00-11-22-33-44-55")}});
    }

    std::uint16_t port(Service service, PeerPort kind) const { return m_peer->port(service, kind); }

    // The causes of the logged lines that begin with failure, in order.
    QStringList loggedCauses(const QString &failure) const
    {
        // The failure text is looked for anywhere in a line, so whatever the logger writes before
        // it does not matter. The cause is what follows up to the next full stop: "failed: closed
        // by peer. More" gives "closed by peer". The dots of the address do no harm, because they
        // lie inside the failure text that is skipped.
        QStringList found;
        const QStringList lines = m_settings->logText().split(QStringLiteral("\r\n"));
        for (const QString &line : lines) {
            const int at = line.indexOf(failure);
            if (at >= 0)
                found.append(line.mid(at + failure.size()).section(QLatin1Char('.'), 0, 0));
        }
        return found;
    }

    void addPingHandler()
    {
        // Registered for the management service's extern port, which is where ping sends with
        // kVService. A ping to another service would not reach this handler.
        m_peer->setHandler(Service::Management, PeerPort::Extern, kPingCommand,
                           [](const Request &) { return testpeer::Reply::message("pong"); });
    }

private slots:
    // The intervals are static and hold for every table of the run; cleanup leaves them alone.
    // With short ones, a lost entry's worker tries again quickly enough for retryUntil to see the
    // new connection.
    void initTestCase() { LNetWork::setReconnectIntervalsForTest(20, 20); }

    void init()
    {
        // A new address for each test and data row keeps connections and workers left from the one
        // before away from the new peer, although the peers listen on the same default ports.
        static int next = 0;
        m_address = loopback::address(++next);
        m_settings = std::make_unique<TempSettings>();
        QVERIFY(m_settings->isValid());
        // The table is never told the address directly: LNetWork is built without arguments and
        // takes the console address from these settings, so they must be written before a test
        // calls reload.
        QVERIFY(m_settings->setServerIp(m_address));
        m_peer = std::make_unique<TestPeer>(m_address);
        QString error;
        QVERIFY2(m_peer->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        // These overrides are process-wide, so one left in place would change the timing of later
        // tests. Tests that set them need no cleanup of their own, even when a check ends them
        // early.
        SetSocketIdleStepForTest(0);
        LNetWork::setReloadRetryIntervalForTest(0);
        // The logger is taken away while m_settings still exists, because its log is read through
        // the settings object. The fault log's memory is cleared too, so an episode from one test
        // cannot keep a line out of the next.
        liblog::setProcessLogger(nullptr);
        LinkFaultLog::resetForTest();
        m_peer.reset();
        m_settings.reset();
    }

    // The list statements word for word, on one-shot connections to vservice's dbtport.
    void reloadSendsTheListStatements()
    {
        // GAME sits at an address where nothing listens, and the reload still succeeds: both
        // servers' rows are asked of the console's database, never of the listed server.
        seedConsole({m_name, QStringLiteral("GAME")},
                    {IpMgrRow{m_name, m_address, QStringLiteral("mac")},
                     IpMgrRow{QStringLiteral("GAME"), kQuietA, QStringLiteral("mac")}});
        LNetWork table;
        QVERIFY(table.reload());

        const QVector<Request> log = m_peer->requests();
        // One statement for tServer and then one for each of the two listed servers, in list
        // order, which makes three.
        QCOMPARE(log.size(), 3);
        QStringList statements;
        QSet<std::uint64_t> connections;
        for (const Request &r : log) {
            QCOMPARE(r.port, std::uint16_t(8001));
            QCOMPARE(r.command, 0x102u);
            QCOMPARE(r.flag, 1u);
            QCOMPARE(r.version, 256u);
            QCOMPARE(r.status, 0u);
            statements << r.sql;
            connections << r.connectionId;
        }
        QCOMPARE(statements,
                 QStringList({QStringLiteral("select SERVER,loadbalance,cpu,mainboard,netcard,netspeed,memory,"
                                             "osver,osbit,softversion,laststarttime from tServer"),
                              QStringLiteral("select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER='CONSOLE'"),
                              QStringLiteral("select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER='GAME'")}));
        // Three different connection ids for three statements show that no list connection was
        // used twice.
        QCOMPARE(connections.size(), 3);
        QCOMPARE(table.serverName(), m_name);
        QCOMPARE(table.consoleAddress(), m_address);
        QCOMPARE(table.addressMap(), AddressMap({{m_name, {ip(m_address)}}, {QStringLiteral("GAME"), {ip(kQuietA)}}}));
    }

    void serverIpsAreReadAsRecords()
    {
        // The second address is disabled and still comes back from queryServerIps, marked as such.
        // The address map leaves such rows out, so the two calls differ on purpose-built data like
        // this.
        seedConsole({m_name}, {IpMgrRow{m_name, m_address, QStringLiteral("AA-BB"), QStringLiteral("255.255.0.0"), 1},
                               IpMgrRow{m_name, kQuietA, QStringLiteral("CC-DD"), QStringLiteral("255.0.0.0"), 0}});
        LNetWork table;
        QVERIFY(table.loadServerList());
        ServerIpList rows;
        QVERIFY(table.queryServerIps(m_name, rows));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].server, m_name);
        QCOMPARE(rows[0].ip, ip(m_address));
        QCOMPARE(rows[0].enabled, true);
        QCOMPARE(rows[0].mac, QStringLiteral("AA-BB"));
        QCOMPARE(rows[0].mask, ip(QStringLiteral("255.255.0.0")));
        QCOMPARE(rows[1].ip, ip(kQuietA));
        QCOMPARE(rows[1].enabled, false);
        QCOMPARE(rows[1].mask, ip(QStringLiteral("255.0.0.0")));
    }

    // The name goes into the statement as a literal with its quote doubled.
    void serverNameWithQuote()
    {
        const QString name = QStringLiteral("O'Brien");
        seedConsole({name}, {IpMgrRow{name, m_address, QStringLiteral("mac")}});
        LNetWork table;
        QVERIFY(table.reload());
        QVERIFY(m_peer->waitForRequests(
            1, [](const Request &r) {
                return r.sql == QStringLiteral("select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER='O''Brien'");
            }));
        // The doubled quote exists only inside the statement. The name, the map key and the entry
        // that selectValue asks for all use O'Brien with a single quote.
        QCOMPARE(table.serverName(), name);
        COMPARE_LISTS(table.addressMap().value(name), QVector<quint32>{ip(m_address)});
        QCOMPARE(selectValue(table, kVService, name, 5), qint64(5));
    }

    void consoleServerName_data()
    {
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QVector<IpMgrRow>>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<AddressMap>("addresses");

        // Qt Test calls the data function before init has run for the row, so the test's address
        // is not known yet. "@console" stands for it in the rows, and the number 0 stands for it
        // in the expected address map.
        const QString console = QStringLiteral("@console"); // replaced by the test's address
        // The match is on the server's second address: all its enabled rows count, not just the
        // first, and both end up in the map in row order.
        QTest::newRow("enabled address matches")
            << QStringList{"A"} << QVector<IpMgrRow>{{"A", kQuietA, "m"}, {"A", console, "m"}} << "A"
            << AddressMap{{"A", {ip(kQuietA), 0}}};
        // The console's own row is disabled, so no server matches and the name stays empty, though
        // the load itself succeeds and the other address is listed.
        QTest::newRow("disabled address ignored")
            << QStringList{"A"} << QVector<IpMgrRow>{{"A", console, "m", "255.0.0.0", 0}, {"A", kQuietA, "m"}}
            << "" << AddressMap{{"A", {ip(kQuietA)}}};
        // Both servers carry the console's address. The tServer order B, A decides and gives A;
        // the tIpMgr rows stand in the opposite order and would have given B.
        QTest::newRow("last match wins")
            << QStringList{"B", "A"} << QVector<IpMgrRow>{{"A", console, "m"}, {"B", console, "m"}} << "A"
            << AddressMap{{"A", {0}}, {"B", {0}}};
        // B keeps its key with an empty list instead of being left out, so a caller can tell a
        // server without a usable address from one that is not listed.
        QTest::newRow("server without enabled address listed empty")
            << QStringList{"A", "B"}
            << QVector<IpMgrRow>{{"A", console, "m"}, {"B", kQuietB, "m", "255.0.0.0", 0}} << "A"
            << AddressMap{{"A", {0}}, {"B", {}}};
    }

    void consoleServerName()
    {
        QFETCH(QStringList, servers);
        QFETCH(QVector<IpMgrRow>, rows);
        QFETCH(QString, name);
        QFETCH(AddressMap, addresses);
        for (IpMgrRow &row : rows) {
            if (row.ip == QStringLiteral("@console"))
                row.ip = m_address;
        }
        for (QVector<quint32> &list : addresses) {
            for (quint32 &value : list) {
                if (value == 0)
                    value = ip(m_address);
            }
        }
        seedConsole(servers, rows);
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(table.serverName(), name);
        QCOMPARE(table.addressMap(), addresses);
    }

    // A cafe database that compares names without regard to case answers the
    // tIpMgr statement with its own spelling; the address map and the entries are
    // keyed by the tServer name, so the console's name must be that one too.
    void consoleNameIsTheServerListName()
    {
        // This table has to exist before seedConsole runs, so that the seeded row lands in a
        // column that compares without case. The row stored as "console" then answers the
        // statement for SERVER='CONSOLE'.
        QString error;
        QVERIFY2(m_peer->exec(Service::Management,
                              QStringLiteral("create table tIpMgr (server text collate nocase, ip integer, "
                                             "mac text, mask integer, enabled integer)"),
                              &error),
                 qPrintable(error));
        seedConsole({m_name}, {IpMgrRow{m_name.toLower(), m_address, QStringLiteral("mac")}});
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(table.serverName(), m_name);
        QCOMPARE(table.addressMap(), AddressMap({{m_name, {ip(m_address)}}}));
        // A request under the reported name must find its entry. If the table had taken over the
        // spelling "console", this lookup would fail, because names are matched by case.
        QCOMPARE(selectValue(table, kVService, table.serverName(), 7), qint64(7));
    }

    void loadWithoutMatchKeepsTheEarlierName()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(table.serverName(), m_name);
        // With its only row disabled the console matches nothing. The reload still counts as good
        // and replaces the address map, but the name found by the first load is kept.
        QVERIFY(m_peer->exec(Service::Management, QStringLiteral("update tIpMgr set enabled = 0")));
        QVERIFY(table.reload());
        QCOMPARE(table.serverName(), m_name);
        QCOMPARE(table.addressMap(), AddressMap({{m_name, {}}}));
    }

    // A list that cannot be read leaves no listed server and resets no entry;
    // a malformed one raises nothing, also through the signal hub's slot.
    void unreadableServerList_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<bool>("viaSignal");
        QTest::newRow("error status") << false << false;
        QTest::newRow("malformed rows") << true << false;
        QTest::newRow("malformed rows, server change signal") << true << true;
    }

    void unreadableServerList()
    {
        QFETCH(bool, malformed);
        QFETCH(bool, viaSignal);
        // The failed load's retry would load the mended list and reset every entry: on a
        // loaded machine its 5 s can pass before the entry is asked again.
        LNetWork::setReloadRetryIntervalForTest(600000);
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));
        // The connection id marks the entry's socket. Finding the same id at the end proves that
        // the failed load neither closed nor reset it.
        const std::uint64_t kept = m_peer->requests(sqlContaining(QStringLiteral("select 1"))).value(0).connectionId;

        if (malformed) {
            // Five rows announced, none there.
            QByteArray body(8, '\0');
            body[0] = 5;
            // The second count is eleven, the number of columns in the tServer statement, so the
            // row count of five is the part that the empty body contradicts.
            body[4] = 11;
            // This handler answers every SQL request, not only the list statement, so it has to be
            // cleared before "select 2" is sent.
            m_peer->setHandler(0x102, [body](const Request &) { return testpeer::Reply::plain(body); });
        } else {
            testpeer::Faults faults;
            faults.errorStatus = 1;
            faults.errorText = QStringLiteral("no such table");
            // Limited to one statement on tServer, so the error hits the list read alone and the
            // later "select 2" gets a normal answer.
            faults.when = sqlContaining(QStringLiteral("from tServer"));
            faults.count = 1;
            m_peer->setFaults(faults);
        }
        if (viaSignal) {
            // The table lives in the same thread, so its slot has finished when emit returns and
            // the map can be checked at once. A slot hands back no result, so the emptied map is
            // the only sign of the failed load.
            emit LSignals::instance()->_serverChange();
            QVERIFY(table.addressMap().isEmpty());
        } else {
            QVERIFY(!table.reload());
        }
        m_peer->clearHandlers();
        QVERIFY(table.addressMap().isEmpty());
        QCOMPARE(table.serverName(), m_name);

        // The entry kept its socket.
        QCOMPARE(selectValue(table, kVService, m_name, 2), qint64(2));
        const QVector<Request> after = m_peer->requests(sqlContaining(QStringLiteral("select 2")));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].connectionId, kept);
    }

    void serverChangeSignalReloads()
    {
        // The table is built first and reload is never called, so the name and the entry can only
        // have come from the signal.
        LNetWork table;
        seedSingleConsole();
        emit LSignals::instance()->_serverChange();
        QCOMPARE(table.serverName(), m_name);
        QCOMPARE(selectValue(table, kVService, m_name, 3), qint64(3));
    }

    // One connection at the first request, then reused.
    void firstRequestConnectsAndKeepsTheSocket()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        // Drops the reload's list statements, so that the two selects are the whole log and sit at
        // positions 0 and 1.
        m_peer->clearRequests();
        QCOMPARE(selectValue(table, kVService, m_name, 7), qint64(7));
        QCOMPARE(selectValue(table, kVService, m_name, 8), qint64(8));
        const QVector<Request> log = m_peer->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].sql, QStringLiteral("select 7"));
        QCOMPARE(log[0].port, std::uint16_t(8001));
        QCOMPARE(log[0].flag, 1u);
        QCOMPARE(log[1].connectionId, log[0].connectionId);

        // The other services' dbtport entries are their own sockets.
        QCOMPARE(selectValue(table, kVGameMgr, m_name, 9), qint64(9));
        QCOMPARE(m_peer->requests(onPort(7001)).size(), 1);
    }

    // A status other than 0 is the caller's business: the send succeeded.
    void replyWithErrorStatusIsSent()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        testpeer::Faults faults;
        faults.errorStatus = 1;
        faults.errorText = QStringLiteral("syntax error");
        // Set only after the reload, whose own list statements would otherwise be answered with
        // the error as well.
        m_peer->setFaults(faults);
        const QByteArray request = BuildSqlRequest(QStringLiteral("select nonsense"));
        std::vector<char> reply(LNetWork::kReplyCapacity);
        // The return value speaks for the exchange and the status inside the reply for the
        // statement, so a caller has to look at both.
        QCOMPARE(table.sendDb(m_name, kVService, request.constData(), request.size(), reply.data()), 0);
        SqlReply rows(reply.data(), reply.size());
        QCOMPARE(rows.status(), 1u);
        QCOMPARE(rows.errorText(), QStringLiteral("syntax error"));
    }

    void lostSocketIsRetriedOnceOnAFreshConnection()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));
        testpeer::Faults faults;
        // The peer takes the request and then closes without a reply. The request is therefore in
        // its log even though the sender got nothing, and with a count of 1 the resend goes
        // through.
        faults.closeAfterRequest = true;
        faults.count = 1;
        m_peer->setFaults(faults);
        QCOMPARE(selectValue(table, kVService, m_name, 2), qint64(2));

        // The list statements contain "from" and are filtered out. That leaves "select 1", "select
        // 2" on the old connection and "select 2" again on the new one: a statement cut off in
        // mid-exchange can reach the server twice.
        const QVector<Request> mine = m_peer->requests(
            [](const Request &r) { return r.sql.startsWith("select ") && !r.sql.contains("from"); });
        QCOMPARE(mine.size(), 3);
        QCOMPARE(mine[1].sql, QStringLiteral("select 2"));
        QCOMPARE(mine[2].sql, QStringLiteral("select 2"));
        QCOMPARE(mine[1].connectionId, mine[0].connectionId);
        QVERIFY(mine[2].connectionId != mine[1].connectionId);
    }

    // A lost entry is logged once per episode, naming the server, port and
    // cause: the dropped connection, not each refused reconnect of its worker;
    // after a good exchange the next failure is logged again.
    void linkFaultsLoggedOncePerEpisode()
    {
        liblog::setProcessLogger(
            std::make_shared<liblog::CLogger>(QStringLiteral("vconsole"), 7, false, liblog::EchoFunction()));
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));
        const QString failure = QStringLiteral("server[%1] [%2:%3] failed: ")
                                    .arg(m_name, m_address)
                                    .arg(port(Service::Management, PeerPort::Db));
        const auto causes = [&] { return loggedCauses(failure); };
        // Which of these is logged depends on how the system reports the dropped connection to the
        // sender, so any one of them is accepted.
        const QStringList dropped = {QStringLiteral("closed by peer"),
                                     QStringLiteral("connection reset by peer"),
                                     QStringLiteral("closed by peer (broken pipe)")};

        // Listening stops before the connections are dropped. The other way round, the table could
        // connect again in between and the entry would not be lost.
        QVERIFY(m_peer->stopListening(Service::Management, PeerPort::Db));
        m_peer->dropConnections(Service::Management, PeerPort::Db);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, kLoadedWaitMs);
        QCOMPARE(selectValue(table, kVService, m_name, 2), qint64(-1));
        // The thread name holds the channel (d for dbtport, e for externtport), the service id and
        // the server. Waiting for it makes sure the worker is running against the refusing port
        // before the port opens again.
        QTRY_VERIFY_WITH_TIMEOUT(threadnames::current().contains(QStringLiteral("LNet d8 CONSOLE")),
                                 kLoadedWaitMs);
        QVERIFY(m_peer->resumeListening(Service::Management, PeerPort::Db));
        QCOMPARE(retryUntil(3, [&] { return selectValue(table, kVService, m_name, 3); }), qint64(3));
        QStringList logged = causes();
        // One line for the drop, although the resend and the worker also failed to connect before
        // the port came back.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(dropped.contains(logged.first()), qPrintable(logged.first()));

        testpeer::Faults faults;
        faults.closeAfterRequest = true;
        // Two closes use up the first exchange and its resend, so the call fails. With a count of
        // 1 the resend would have hidden the loss.
        faults.count = 2;
        m_peer->setFaults(faults);
        QCOMPARE(selectValue(table, kVService, m_name, 4), qint64(-1));
        logged = causes();
        QCOMPARE(logged.size(), 2);
        QCOMPARE(logged.last(), QStringLiteral("closed by peer"));

        // A reply that does not echo its request reaches the caller, but shows
        // no working link: one line for the run, until a reply echoes again.
        QCOMPARE(retryUntil(5, [&] { return selectValue(table, kVService, m_name, 5); }), qint64(5));
        const QString wrongEcho = QStringLiteral("wrong echo, the reply answers another request");
        // Starts from defaults, so that closeAfterRequest and its count from the step before do
        // not carry over.
        faults = testpeer::Faults();
        faults.wrongEcho = true;
        // The loop variable is also the expected number of lines: the drop and the double close
        // gave two, and each run of wrong echoes adds one, up to four. The three bad replies
        // inside a run share a line, and the good select of 9 ends it.
        for (int episode = 3; episode <= 4; ++episode) {
            m_peer->setFaults(faults);
            for (int value = 6; value < 9; ++value)
                QCOMPARE(selectValue(table, kVService, m_name, value), qint64(value));
            logged = causes();
            QCOMPARE(logged.size(), episode);
            QCOMPARE(logged.last(), wrongEcho);
            m_peer->clearFaults();
            QCOMPARE(selectValue(table, kVService, m_name, 9), qint64(9));
        }
    }

    // A connect that fails names what happened: a port that refuses, a
    // server that does not answer within the connect's time-out.
    void connectFailureNamesItsCause_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("cause");
        // The flag picks the server that is asked: the console with its port closed refuses, while
        // QUIET stays silent until the connect gives up.
        QTest::newRow("refused") << true << "connect refused";
        QTest::newRow("no answer") << false << "connect timed out, no answer within its time-out";
    }

    void connectFailureNamesItsCause()
    {
        QFETCH(bool, answers);
        QFETCH(QString, cause);
        liblog::setProcessLogger(
            std::make_shared<liblog::CLogger>(QStringLiteral("vconsole"), 7, false, liblog::EchoFunction()));
        // QUIET's port never answers a connect.
        const QString quiet = loopback::address(204);
        UnansweredHost deaf(quiet, {std::uint16_t(port(Service::GameManager, PeerPort::Db))});
        QVERIFY(deaf.ok());
        seedConsole({m_name, QStringLiteral("QUIET")},
                    {IpMgrRow{m_name, m_address, QStringLiteral("mac")},
                     IpMgrRow{QStringLiteral("QUIET"), quiet, QStringLiteral("mac")}});
        LNetWork table;
        QVERIFY(table.reload());
        // Only the game manager's database port is closed. The list statements use the management
        // service, so the load is not affected.
        QVERIFY(m_peer->stopListening(Service::GameManager, PeerPort::Db));
        const QString server = answers ? m_name : QStringLiteral("QUIET");
        QCOMPARE(selectValue(table, kVGameMgr, server, 1), qint64(-1));
        const QString failure = QStringLiteral("server[%1] [%2:%3] failed: ")
                                    .arg(server, answers ? m_address : quiet)
                                    .arg(port(Service::GameManager, PeerPort::Db));
        // The whole list is compared, so a second line for the same failed request would also fail
        // the test.
        COMPARE_LISTS(loggedCauses(failure), QStringList{cause});
    }

    // Both attempts fail: the entry is lost and fails at once without traffic
    // until its worker has connected again in the background.
    void lostEntryIsRebuiltInTheBackground_data()
    {
        QTest::addColumn<int>("channel");
        QTest::newRow("dbtport") << LNetWork::kDbChannel;
        QTest::newRow("externtport") << LNetWork::kExtChannel;
    }

    void lostEntryIsRebuiltInTheBackground()
    {
        QFETCH(int, channel);
        seedSingleConsole();
        addPingHandler();
        LNetWork table;
        QVERIFY(table.reload());
        // Brings both channels to one int: success is 4 for the select and 0 for the ping, and a
        // failed send is -1 for both.
        const auto request = [&] {
            return channel == LNetWork::kDbChannel ? int(selectValue(table, kVService, m_name, 4))
                                                   : ping(table, m_name);
        };
        const int good = channel == LNetWork::kDbChannel ? 4 : 0;
        const PeerPort kind = channel == LNetWork::kDbChannel ? PeerPort::Db : PeerPort::Extern;
        QCOMPARE(request(), good);

        QVERIFY(m_peer->stopListening(Service::Management, kind));
        m_peer->dropConnections(Service::Management, kind);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, kLoadedWaitMs);
        QCOMPARE(request(), -1);
        // The entry's reconnect worker, by channel, service and server.
        const QString worker = channel == LNetWork::kDbChannel ? "LNet d8 CONSOLE" : "LNet e8 CONSOLE";
        QTRY_VERIFY2_WITH_TIMEOUT(threadnames::current().contains(worker), qPrintable(threadnames::current().join(", ")),
                                  kLoadedWaitMs);

        // Both counts are taken once the worker is running and the port is closed. The five
        // failing requests must leave them unchanged, and the checks after the port reopens start
        // from the same numbers.
        const int logged = m_peer->requests().size();
        const std::uint64_t accepted = m_peer->settledAcceptedConnections();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(request(), -1);
        QCOMPARE(m_peer->requests().size(), logged);
        QCOMPARE(m_peer->settledAcceptedConnections(), accepted);

        QVERIFY(m_peer->resumeListening(Service::Management, kind));
        QCOMPARE(retryUntil(good, request), qint64(good));
        // The request went over the worker's connection: the only one since.
        QCOMPARE(m_peer->settledAcceptedConnections(), accepted + 1);
        // Tries made before the worker had its connection failed without being sent, so of all the
        // calls made by retryUntil only the last, good one is logged.
        QCOMPARE(m_peer->requests().size(), logged + 1);
    }

    // Reconnected, but the resend fails too: lost, and rebuilt by the worker.
    void resendFailsToo()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));
        testpeer::Faults faults;
        faults.closeAfterRequest = true;
        faults.count = 2;
        m_peer->setFaults(faults);
        m_peer->clearRequests();
        QCOMPARE(selectValue(table, kVService, m_name, 2), qint64(-1));
        const QVector<Request> log = m_peer->requests();
        // The first send and its resend, on two different connections. A third request would mean
        // that more than one resend had been made.
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].connectionId != log[1].connectionId);
        QCOMPARE(retryUntil(3, [&] { return selectValue(table, kVService, m_name, 3); }), qint64(3));
    }

    void requestsThatNeverLeave_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("serviceId");
        // No port belongs to service 6, as ports_data shows, so there is nothing to connect to
        // even though the server is listed.
        QTest::newRow("service 6") << "CONSOLE" << 6;
        QTest::newRow("service 0") << "CONSOLE" << 0;
        QTest::newRow("empty server name") << "" << kVService;
        QTest::newRow("unlisted server") << "OTHER" << kVService;
        QTest::newRow("name differs in case") << "console" << kVService;
    }

    void requestsThatNeverLeave()
    {
        QFETCH(QString, server);
        QFETCH(int, serviceId);
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        m_peer->clearRequests();
        // Counted after the reload, whose one-shot connections would otherwise be included. An
        // unchanged count shows that the refused calls did not even open a connection.
        const std::uint64_t accepted = m_peer->settledAcceptedConnections();
        const QByteArray request = BuildSqlRequest(QStringLiteral("select 1"));
        std::vector<char> reply(LNetWork::kReplyCapacity);
        QCOMPARE(table.sendDb(server, serviceId, request.constData(), request.size(), reply.data()), -1);
        QCOMPARE(table.sendExt(server, serviceId, request.constData(), request.size(), reply.data()), -1);
        QCOMPARE(m_peer->settledAcceptedConnections(), accepted);
        QVERIFY(m_peer->requests().isEmpty());
    }

    void ports_data()
    {
        QTest::addColumn<int>("serviceId");
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("ext");
        QTest::newRow("vservice") << 8 << 8001 << 8000;
        QTest::newRow("vdiskless") << 5 << 6001 << 6000;
        QTest::newRow("vgamemgr") << 4 << 7001 << 7000;
        QTest::newRow("vsafecenter") << 9 << 9401 << 9400;
        // An id without a service gives 0 on both channels rather than an error value of its own.
        QTest::newRow("other") << 6 << 0 << 0;
    }

    void ports()
    {
        QFETCH(int, serviceId);
        QFETCH(int, db);
        QFETCH(int, ext);
        QCOMPARE(LNetWork::dbPort(serviceId), db);
        QCOMPARE(LNetWork::externPort(serviceId), ext);
    }

    // Read anew at every connection attempt.
    void portIsReadFromConfigAtEveryConnect()
    {
        // Written while no table exists: dbPort is static and must return 7011 straight from the
        // settings.
        QVERIFY(WriteConfigInt(QStringLiteral("vgamemgr"), QStringLiteral("dbtport"), 7011));
        QCOMPARE(LNetWork::dbPort(kVGameMgr), 7011);
        testpeer::PeerConfig config(m_address);
        config.setPort(Service::GameManager, PeerPort::Db, 7011);
        config.setPort(Service::Management, PeerPort::Db, 8101);
        config.setPort(Service::Management, PeerPort::Extern, 8100);
        config.setPort(Service::GameManager, PeerPort::Extern, 7010);
        config.setPort(Service::Diskless, PeerPort::Db, 6101);
        config.setPort(Service::Diskless, PeerPort::Extern, 6100);
        config.setPort(Service::SecurityCentre, PeerPort::Db, 9411);
        config.setPort(Service::SecurityCentre, PeerPort::Extern, 9410);
        // All eight ports of this second peer differ from those of the first, so a request that
        // went to a default port could not be answered by it.
        TestPeer moved(config);
        QString error;
        m_peer->stop();
        QVERIFY2(moved.start(&error), qPrintable(error));
        // The reload reads its lists over the management database port, so the new number has to
        // be in the settings before the table is loaded.
        QVERIFY(WriteConfigInt(QStringLiteral("vservice"), QStringLiteral("dbtport"), 8101));
        QVERIFY(moved.exec(Service::Management, tServerSql({m_name})));
        QVERIFY(moved.seedIpMgr({IpMgrRow{m_name, m_address, QStringLiteral("mac")}}));
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVGameMgr, m_name, 6), qint64(6));
        QCOMPARE(moved.requests(onPort(7011)).size(), 1);
    }

    void queryConsole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("answered");
        QTest::newRow("rows") << "" << true;
        // The reply comes back with its status of 3 for the caller to judge. Only a failed
        // exchange gives a null array.
        QTest::newRow("error status is not looked at") << "errorStatus" << true;
        QTest::newRow("reply does not echo") << "wrongEcho" << false;
        QTest::newRow("peer closes") << "closeAfterRequest" << false;
        QTest::newRow("reply too long") << "oversizeReply" << false;
    }

    void queryConsole()
    {
        QFETCH(QString, fault);
        QFETCH(bool, answered);
        testpeer::Faults faults;
        faults.errorStatus = fault == "errorStatus" ? 3 : 0;
        faults.errorText = QStringLiteral("bad");
        faults.wrongEcho = fault == "wrongEcho";
        faults.closeAfterRequest = fault == "closeAfterRequest";
        faults.oversizeReply = fault == "oversizeReply";
        m_peer->setFaults(faults);
        LNetWork table;
        // Works on a table that was never loaded, since the address is passed in and no entry is
        // needed.
        const QByteArray reply = table.queryConsole(m_address, QStringLiteral("select 42"));
        QCOMPARE(!reply.isNull(), answered);
        if (answered) {
            // An answered reply has the size of the whole buffer, however short the message in it
            // is, so the size says nothing about the content.
            QCOMPARE(reply.size(), LNetWork::kReplyCapacity);
            QCOMPARE(SqlReply(reply).status(), quint32(faults.errorStatus));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, kLoadedWaitMs); // one-shot
        // Nothing listens at this address, so a failed connect gives the same null array as a
        // failed exchange.
        QCOMPARE(table.queryConsole(loopback::address(203), QStringLiteral("select 1")).isNull(), true);
    }

    // A second reload closes the kept sockets and stops the reconnect workers.
    void secondReloadLeavesNothingBehind()
    {
        seedSingleConsole();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));
        // The one connection left is the vservice entry's kept socket; the reload's own
        // connections have closed by then.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 1, kLoadedWaitMs);

        // Lose the game manager's entry while its port refuses connections.
        QVERIFY(m_peer->stopListening(Service::GameManager, PeerPort::Db));
        // This entry had never connected. A refused first connect is enough to lose it and start
        // its worker.
        QCOMPARE(selectValue(table, kVGameMgr, m_name, 1), qint64(-1));
        const QString worker = QStringLiteral("LNet d4 CONSOLE");
        QTRY_VERIFY2_WITH_TIMEOUT(threadnames::current().contains(worker), qPrintable(threadnames::current().join(", ")),
                                  kLoadedWaitMs);

        QVERIFY(table.reload());
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->openConnections(), 0, kLoadedWaitMs);
        // The lost entry's reconnect worker went with its thread.
        QTRY_VERIFY2_WITH_TIMEOUT(!threadnames::current().contains(worker), qPrintable(threadnames::current().join(", ")),
                                  kLoadedWaitMs);
        QVERIFY(m_peer->resumeListening(Service::GameManager, PeerPort::Db));

        // Reset entries connect at their next request.
        QCOMPARE(selectValue(table, kVGameMgr, m_name, 2), qint64(2));
        QCOMPARE(selectValue(table, kVService, m_name, 3), qint64(3));
    }

    void destroyedWithRunningWorker()
    {
        seedSingleConsole();
        auto table = std::make_unique<LNetWork>();
        QVERIFY(table->reload());
        QVERIFY(m_peer->stopListening(Service::GameManager, PeerPort::Extern));
        const QByteArray request = BuildBareRequest(1);
        std::vector<char> reply(LNetWork::kReplyCapacity);
        // The port is closed, so the connect is refused and the request never leaves. The call
        // only serves to lose the entry and get a worker running.
        QCOMPARE(table->sendExt(m_name, kVGameMgr, request.constData(), request.size(), reply.data()), -1);
        const QString worker = QStringLiteral("LNet e4 CONSOLE");
        QTRY_VERIFY2_WITH_TIMEOUT(threadnames::current().contains(worker), qPrintable(threadnames::current().join(", ")),
                                  kLoadedWaitMs);
        // The port stays closed, so the worker is still without a connection at this point and has
        // to be ended by the destructor, not by its own success.
        table.reset();
        // The worker went with its thread.
        QTRY_VERIFY2_WITH_TIMEOUT(!threadnames::current().contains(worker), qPrintable(threadnames::current().join(", ")),
                                  kLoadedWaitMs);
    }

    // Requests from several threads share a socket one exchange at a time.
    void concurrentRequestsKeepTheirReplies()
    {
        seedSingleConsole();
        addPingHandler();
        LNetWork table;
        QVERIFY(table.reload());
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    // Values do not repeat between threads: thread 3 ends at 3024 and thread 2 at
                    // 2024. A reply handed to the wrong thread therefore shows up as a wrong
                    // value.
                    const int value = t * 1000 + i;
                    // Threads 1 and 3 share the vservice entry and threads 0 and 2 the game
                    // manager's, while all four share the single externtport entry for their
                    // pings.
                    if (selectValue(table, t % 2 ? kVService : kVGameMgr, m_name, value) != value)
                        ++wrong;
                    if (ping(table, m_name) != 0)
                        ++wrong;
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
        // Two list statements from the reload plus 25 selects from each of two threads. The exact
        // count also shows that no request was sent a second time.
        QCOMPARE(m_peer->requests(onPort(8001)).size(), 2 + 50);
        // Four threads with 25 pings each. The reload sends nothing to this port.
        QCOMPARE(m_peer->requests(onPort(8000)).size(), 100);
    }

    // A silent server holds its own entry for the length of its time-outs, and
    // nothing else: the console's entries, on both channels, answer meanwhile.
    void silentServerHoldsUpNoOtherEntry()
    {
        const QString otherAddress = loopback::address(204);
        TestPeer other(otherAddress);
        QString error;
        QVERIFY2(other.start(&error), qPrintable(error));
        testpeer::Faults silent;
        silent.silent = true;
        // Only this peer's management database port is silent. The list statements go to the
        // console's own peer, so the reload does not wait for it.
        other.setFaults(Service::Management, PeerPort::Db, silent);
        seedConsole({m_name, QStringLiteral("OTHER")},
                    {IpMgrRow{m_name, m_address, QStringLiteral("mac")},
                     IpMgrRow{QStringLiteral("OTHER"), otherAddress, QStringLiteral("mac")}});
        addPingHandler();
        LNetWork table;
        QVERIFY(table.reload());
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(1));

        SetSocketIdleStepForTest(300); // the silent exchange and its resend take six seconds
        std::atomic<bool> otherDone{false};
        std::atomic<qint64> otherResult{0};
        std::thread asker([&] {
            otherResult.store(selectValue(table, kVService, QStringLiteral("OTHER"), 5));
            otherDone.store(true);
        });
        // Makes sure the silent exchange is under way before the console is asked; otherwise the
        // three requests could be over before OTHER holds anything.
        QVERIFY(other.waitForRequests(1));

        QCOMPARE(selectValue(table, kVService, m_name, 2), qint64(2));
        QCOMPARE(selectValue(table, kVGameMgr, m_name, 3), qint64(3));
        QCOMPARE(ping(table, m_name), 0);
        // Read before the join, after which the flag would be true in any case. False means that
        // all three console replies came while OTHER was still waiting.
        const bool heldUp = otherDone.load();
        asker.join();
        QVERIFY2(!heldUp, "the console's requests waited for the silent server");
        QCOMPARE(otherResult.load(), qint64(-1));
        other.stop();
    }

    // A server list that could not be read is read again in the background
    // until it can, instead of leaving the table without servers for good.
    void failedLoadIsRetriedInTheBackground()
    {
        LNetWork::setReloadRetryIntervalForTest(50);
        seedSingleConsole();
        testpeer::Faults busy;
        busy.errorStatus = 1;
        busy.errorText = QStringLiteral("database busy");
        busy.when = sqlContaining(QStringLiteral("from tServer"));
        // The direct reload uses up the first refusal and two background retries the others, so
        // the third retry is the one that loads the list.
        busy.count = 3;
        m_peer->setFaults(busy);
        LNetWork table;
        QVERIFY(!table.reload());
        QVERIFY(table.serverName().isEmpty());
        // Without a list there is no entry for the name, so the send fails although the peer
        // itself is up and answering.
        QCOMPARE(selectValue(table, kVService, m_name, 1), qint64(-1));

        QTRY_COMPARE(table.serverName(), m_name);
        QCOMPARE(retryUntil(7, [&] { return selectValue(table, kVService, m_name, 7); }), qint64(7));
        // Read four times in all (three refused, one good), then left alone.
        QVERIFY(m_peer->waitForRequests(4, sqlContaining(QStringLiteral("from tServer"))));
        // The 300 is six times the retry interval of 50 set above, long enough for a retry that
        // had not been stopped to show up as a fifth read.
        QVERIFY(!m_peer->waitForRequests(5, sqlContaining(QStringLiteral("from tServer")), 300));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it or the program would not link.
QTEST_MAIN(TestLNetWork)
#include "tst_lnetwork.moc"
