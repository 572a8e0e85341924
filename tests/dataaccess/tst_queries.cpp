// The free queries against a fake cafe through the socket table: the exact SQL
// texts, both results of failures, paging, and the derived values.
#include "common/CafeFixture.h"
#include "common/ListCompare.h"
#include "common/LogLines.h"
#include "common/Loopback.h"

#include "AdRadarLog.h"
#include "ClientQueries.h"
#include "DiskQueries.h"
#include "HardwareQueries.h"
#include "ReplyProblemLog.h"
#include "ServerQueries.h"
#include "TextPool.h"

#include "connection/CommonUtil.h"
#include "connection/LNetWork.h"
#include "connection/ReplyStatusLog.h"
#include "vservice/vservice.pb.h"

#include "WireFormat.h"

#include <QtTest>

using testpeer::Faults;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;

// Lets the _data functions put whole fault descriptions, matcher included, into a column; Qt Test
// keeps column values in QVariant.
Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

// setUp() names the servers in this order: srv1 at the first address is the console, whose tables
// the SQL queries read; srv2 at the second supplies the live disk figures.
const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);

// Matches by substring and with regard to case, which the needles depend on: the count statements
// say "from tPcHdInfo", the page statements "FROM tPcHdInfo". A needle that ends at the table name
// also fits tPcHdInfoChange. The needle is captured by value because the matcher outlives the
// call.
testpeer::RequestMatch sqlContaining(const QString &needle)
{
    return [needle](const Request &r) { return r.command == 0x102 && r.sql.contains(needle); };
}

// count keeps its default, under which the fault applies to repeated requests until clearFaults().
// The status 7 does not surface: QueryClientList(), for one, returns 1 for it and hands on the
// text, while QueryAdRadarLogs() returns -1.
Faults errorFor(const QString &needle, const QString &text)
{
    Faults f;
    f.errorStatus = 7;
    f.errorText = text;
    f.when = sqlContaining(needle);
    return f;
}

// The request and its one retry are both closed unanswered.
Faults silenceFor(const QString &needle)
{
    Faults f;
    f.closeAfterRequest = true;
    f.when = sqlContaining(needle);
    f.count = 2;
    return f;
}

// The number in the name and the offline time run in step: PC0000 has 1000, PC0249 has 1249. Four
// padded digits make the sorted map keep the order in which the rows were added.
QVector<QVariantList> clientRows(int n, int first = 0)
{
    QVector<QVariantList> rows;
    for (int i = first; i < first + n; ++i)
        rows.append(testpeer::cafe::clientRow(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')), 1000 + i));
    return rows;
}

// Named like clientRows(), so with fewer hardware rows than clients the clients at the end have no
// hardware.
QVector<QVariantList> hardwareRows(int n)
{
    QVector<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows.append(testpeer::cafe::hardwareRow(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'))));
    return rows;
}

// Offsets stay below count: 0 gives no page, 100 gives one, 101 gives two. The select text has to
// end in a blank, as the clause is appended directly.
QStringList pages(const char *select, int count)
{
    QStringList texts;
    for (int offset = 0; offset < count; offset += 100)
        texts.append(QLatin1String(select) + QStringLiteral("limit %1,100").arg(offset));
    return texts;
}

// A text cell over the reader's 260-unit limit.
const QString kOverlong(300, QLatin1Char('x'));

// The live figures of one disk, numbered 3, as srv2's management service reports them.
void serveOneDisk(testpeer::TestPeer &peer)
{
    vn_msg::vservice::com::querydiskinfo_ack ack;
    auto *d = ack.add_tdiskinfo();
    d->set_disk(3);
    d->set_disksize(quint64(1) << 30);
    const QByteArray message = QByteArray::fromStdString(ack.SerializeAsString());
    peer.setHandler(Service::Management, testpeer::PortKind::Extern, 7,
                    [message](const Request &) { return Reply::message(message); });
}

// These page texts stop short of the paging clause. pages() completes them for exact comparison,
// and sqlContaining() takes them as they are to count page requests at whatever offset.
const char kClientPage[] = "select MACHINE,AID,clientver,onlineat,menuclick,offlinetime from tClient ";
const char kHardwarePage[] = "SELECT MACHINE, os, osbit, cpu, mainboard, memory, disk, video, netcard, netspeed, "
                             "camera, updatetime FROM tPcHdInfo ";
const char kChangePage[] = "SELECT MACHINE, cpu, mainboard, memory, disk, video, netcard, camera, modifytime "
                           "FROM tPcHdInfoChange ";
const char kAdPage[] = "select pcname,title,type,processpath,happentime,inserttime from tAdRadarLog ";

// The service answers `countSql` with this count and every other statement from its tables.
testpeer::Handler countingAs(testpeer::TestPeer &peer, Service service, const QString &countSql, quint32 count)
{
    // The peer is held by reference and asked for the regular answer to other statements, so it
    // must outlive the handler.
    return [&peer, service, countSql, count](const Request &r) {
        if (r.sql != countSql)
            return peer.sqlReply(service, r.sql);
        QByteArray body;
        // A result set is the row count, the column count and then the cells: here one row with
        // one column.
        testpeer::wire::appendU32(body, 1);
        testpeer::wire::appendU32(body, 1);
        testpeer::wire::appendU32(body, count);
        return Reply::plain(body);
    };
}

} // namespace

// The queries are free functions that reach the fake servers through the links of LNetWork. A test
// seeds the console's tables, may install a fault or a handler, calls a query and compares the
// return value, the rows delivered and the statements the console received. As a rule 0 means
// success, 1 an error status whose text is handed on, and -1 that there was no usable reply.
class TestQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientListPaging_data();
    void clientListPaging();
    void clientListFailures_data();
    void clientListFailures();
    void heldClientListReadsAsAPlainOne_data();
    void heldClientListReadsAsAPlainOne();
    void hardwareTextsAreShared();
    void hardwareFailureKeepsLastHardware_data();
    void hardwareFailureKeepsLastHardware();
    void malformedHardwareEndsTheClientList();
    void hardwareListMerge();
    void hardwareListErrorStatus_data();
    void hardwareListErrorStatus();
    void malformedHardwareEndsTheHardwareList();
    void updateAndDeleteQuoteValues();
    void failedWritesReport();
    void overlongStatementIsRefused();
    void servers();
    void serversFailure_data();
    void serversFailure();
    void malformedAddressesEndTheServerList();
    void serverDisks();
    void malformedCacheEndsTheDiskList();
    void cacheErrorFailsTheDiskList();
    void serverDisksWithoutLiveFigures();
    void adRadarPaging_data();
    void adRadarPaging();
    void adRadarFailures_data();
    void adRadarFailures();
    void adRadarDeletes();
    void oversizePageIsLoggedOnce();
    void noCurrentServer();
    void pagedReadTrustsNoCount_data();
    void pagedReadTrustsNoCount();
    void errorRepliesAreLoggedOncePerEpisode();

private:
    void seed(const char *what, int service, const QString &table, const QStringList &columns,
              const QVector<QVariantList> &rows);
    void reload();
    QStringList sent(Service service = Service::Management)
    {
        return CafeFixture::statements(m_cafe.console(), service);
    }

    CafeFixture m_cafe;
};

void TestQueries::initTestCase()
{
    // Done once, ahead of the first reload() that opens links.
    LNetWork::setReconnectIntervalsForTest(20, 20);
}

void TestQueries::init()
{
    // Both logs suppress repeats, so what an earlier test reported would otherwise silence the
    // line a later one waits for.
    ReplyProblemLog::resetForTest();
    ReplyStatusLog::resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    // Comes last: it looks up the servers at the console address of the settings, so the fixture
    // has to be running by then.
    reload();
}

void TestQueries::cleanup()
{
    // Reconnect workers read the settings folder: they end before it goes.
    LNetWork::instance()->closeDbLinks();
    LNetWork::instance()->closeExtLinks();
    m_cafe.tearDown();
}

// Renews the links and requires srv1 as the current server, because the tests seed the console and
// read through that server. Recorded requests are dropped, so sent() starts with the test's first
// statement.
void TestQueries::reload()
{
    QVERIFY(LNetWork::instance()->reload());
    QCOMPARE(LNetWork::instance()->serverName(), QStringLiteral("srv1"));
    for (int i = 0; i < m_cafe.size(); ++i)
        m_cafe.peer(i).clearRequests();
}

void TestQueries::seed(const char *what, int service, const QString &table, const QStringList &columns,
                       const QVector<QVariantList> &rows)
{
    QString error;
    // A failed check returns from seed() only and the test runs on; what then tells in the log
    // which seeding went wrong.
    QVERIFY2(testpeer::cafe::insertRows(m_cafe.console(), service, table, columns, rows, &error),
             qPrintable(QLatin1String(what) + QStringLiteral(": ") + error));
}

void TestQueries::clientListPaging_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("hardware");
    // With no clients the five hardware rows must not be asked for.
    QTest::newRow("0") << 0 << 5;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("101") << 101 << 0;
    // Two hardware pages and three client pages; machines from PC0101 on have no hardware.
    QTest::newRow("250") << 250 << 101;
}

void TestQueries::clientListPaging()
{
    QFETCH(int, clients);
    QFETCH(int, hardware);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(clients), &error));
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(hardware), &error));

    ClientMap map;
    // An entry the caller already had must vanish: the size check below fails if the list is added
    // to instead of replaced.
    map.insert(QStringLiteral("stale"), ClientRecord());
    QString text = QStringLiteral("untouched");
    QCOMPARE(QueryClientList(map, text), 0);
    QCOMPARE(text, QStringLiteral("untouched"));
    QCOMPARE(map.size(), clients);

    QStringList expected = {QStringLiteral("select count(*) from tClient")};
    // Without clients the count is the only statement. Otherwise the hardware is read completely
    // ahead of the first client page, which is why malformedHardwareEndsTheClientList() finds no
    // page request.
    if (clients > 0) {
        expected << QStringLiteral("select count(*) from tPcHdInfo") << pages(kHardwarePage, hardware)
                 << pages(kClientPage, clients);
    }
    COMPARE_LISTS(sent(), expected);
    if (clients > 0) {
        const ClientRecord first = map.first();
        QCOMPARE(first.MACHINE, QStringLiteral("PC0000"));
        QCOMPARE(first.offlinetime, 1000u);
        QCOMPARE(first.hardware.MACHINE.isEmpty(), hardware == 0);
        const ClientRecord last = map.last();
        // The last client has hardware only if the table has as many rows as there are clients:
        // true for 100 and 100, false for 101 and 0 and for 250 and 101.
        QCOMPARE(last.hardware.cpu.isEmpty(), hardware < clients);
    }
}

void TestQueries::clientListFailures_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pagesAsked");
    QTest::addColumn<bool>("held");
    const QString untouched = QStringLiteral("untouched");
    // Held against a good read, the read keeps its pages' rows back until the fault.
    for (const bool held : {false, true}) {
        // Returns a pointer because a lambda's deduced return type drops the reference newRow()
        // gives, and QTestData cannot be copied.
        const auto row = [held](const char *name) {
            return &QTest::newRow(
                qPrintable(QLatin1String(name) + (held ? QStringLiteral(", held") : QString())));
        };
        // An error status fails the read: no empty or cut-short table stands for the answer.
        *row("count error status") << errorFor("count(*) from tClient", "locked") << 1 << 0 << "locked" << 0
                                   << held;
        *row("count without reply") << silenceFor("count(*) from tClient") << -1 << 0 << untouched << 0
                                    << held;
        *row("middle page error") << errorFor("tClient limit 100,100", "busy") << 1 << 100 << "busy" << 2
                                  << held;
        *row("last page error") << errorFor("tClient limit 200,100", "busy") << 1 << 200 << "busy" << 3
                                << held;
        *row("middle page without reply")
            << silenceFor("tClient limit 100,100") << -1 << 100 << untouched << 2 << held;
    }
}

void TestQueries::clientListFailures()
{
    QFETCH(Faults, faults);
    QFETCH(int, result);
    QFETCH(int, rows);
    QFETCH(QString, text);
    QFETCH(int, pagesAsked);
    QFETCH(bool, held);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(250), &error));
    // The braces matter: with parentheses this line would declare a function instead of an object.
    // The pass starts from empty digests and collects those of this read, for a later read to be
    // held against.
    ReplyPass good{ReplyDigests()};
    if (held) {
        ClientMap first;
        QCOMPARE(QueryClientList(first, error, nullptr, good), 0);
        m_cafe.console().clearRequests();
    }
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, faults);

    ClientMap map;
    QString errorText = QStringLiteral("untouched");
    ReplyPass pass = held ? ReplyPass(good.digests()) : ReplyPass();
    QCOMPARE(QueryClientList(map, errorText, nullptr, pass), result);
    // A failed read must not pass for a repeated one, or the caller would go on with its old table
    // as if it had been confirmed.
    QVERIFY(!pass.repeated());
    QCOMPARE(errorText, text);
    QCOMPARE(map.size(), rows);
    // A silenced page is recorded twice, request and retry, so one is taken off. For the middle
    // page without reply: offset 0, offset 100 and its retry make 3, less 1 gives 2. When the
    // count is silenced no page is asked for and nothing is subtracted.
    QCOMPARE(m_cafe.console().requests(sqlContaining(QLatin1String(kClientPage))).size() -
                 (faults.closeAfterRequest && pagesAsked ? 1 : 0),
             pagesAsked);
}

void TestQueries::heldClientListReadsAsAPlainOne_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("nothing") << QString() << true;
    // The first two client pages answer as they did and only the third differs: the rows held back
    // from the first two must still reach the map.
    QTest::newRow("a client of the last page")
        << "update tClient set offlinetime = 7 where MACHINE = 'PC0249'" << false;
    QTest::newRow("a hardware row") << "update tPcHdInfo set cpu = 'i9' where MACHINE = 'PC0000'" << false;
    // Changes the count reply from 250 to 251 while the number of client pages stays three.
    QTest::newRow("a client more") << "insert into tClient (MACHINE, offlinetime) values ('PC9999', 9)"
                                   << false;
    // The count drops to 0, so the held read makes one request where the first made seven.
    QTest::newRow("no client left") << "delete from tClient" << false;
}

// A read held against the last good one: nothing read when the replies are
// the same; otherwise the table of a plain read, the rows held back included.
void TestQueries::heldClientListReadsAsAPlainOne()
{
    QFETCH(QString, change);
    QFETCH(bool, repeated);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(250), &error));
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(150), &error));
    ReplyPass first{ReplyDigests()};
    ClientMap firstMap;
    QCOMPARE(QueryClientList(firstMap, error, nullptr, first), 0);
    QVERIFY(!first.repeated());
    QCOMPARE(firstMap.size(), 250);
    if (!change.isEmpty())
        QVERIFY2(m_cafe.console().exec(Service::Management, change, &error), qPrintable(error));
    m_cafe.console().clearRequests();

    ReplyPass pass(first.digests());
    ClientMap map;
    QString text = QStringLiteral("untouched");
    QCOMPARE(QueryClientList(map, text, nullptr, pass), 0);
    QCOMPARE(pass.repeated(), repeated);
    QCOMPARE(text, QStringLiteral("untouched"));
    const QStringList asked = sent();
    // One digest per reply. For 250 clients and 150 hardware rows that is 7: two counts, two
    // hardware pages and three client pages.
    QCOMPARE(pass.digests().size(), asked.size());

    ClientMap plain;
    QCOMPARE(QueryClientList(plain, text), 0);
    // A plain read on the same tables must ask exactly what the held read asked: holding back rows
    // saves work on replies, not requests.
    COMPARE_LISTS(sent().mid(asked.size()), asked);
    const auto rows = [](const ClientMap &clients) {
        QStringList lines;
        // The line holds just the fields that the changes above touch, together with the keys.
        for (const ClientRecord &c : clients)
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(c.MACHINE)
                         .arg(c.offlinetime)
                         .arg(c.hardware.MACHINE, c.hardware.cpu);
        return lines;
    };
    // A repeated read delivers nothing, so the table of the first read stands for it and has to
    // equal a fresh plain read.
    COMPARE_LISTS(rows(repeated ? firstMap : map), rows(plain));
    if (repeated)
        QVERIFY(map.isEmpty());
}

// The machines' equal hardware texts are one string, within a table and
// across the tables that hold them.
void TestQueries::hardwareTextsAreShared()
{
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(150), &error));
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(150), &error));
    ClientMap clients;
    QCOMPARE(QueryClientList(clients, error), 0);
    HardwareMap list;
    QCOMPARE(QueryHardwareList(list, error), 0);
    const QString &first = clients.first().hardware.cpu;
    // Checked first because empty QStrings share one static buffer anyway, which would make the
    // pointer comparisons below meaningless.
    QVERIFY(!first.isEmpty());
    // Compares addresses, not characters: equal constData() means that both records refer to the
    // same buffer. clients and list come from two separate queries.
    QCOMPARE(clients.last().hardware.cpu.constData(), first.constData());
    QCOMPARE(list.last().cpu.constData(), first.constData());
    QCOMPARE(list.first().mainboard.constData(), clients.last().hardware.mainboard.constData());
}

void TestQueries::hardwareFailureKeepsLastHardware_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("count") << QStringLiteral("count(*) from tPcHdInfo");
    QTest::newRow("page") << QStringLiteral("FROM tPcHdInfo limit 0,100");
}

// The hardware read fails: the client rows are still read, and each machine
// keeps the hardware of the caller's last good list (none without one).
void TestQueries::hardwareFailureKeepsLastHardware()
{
    QFETCH(QString, failing);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(3), &error));
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(3), &error));
    ClientMap lastGood;
    QCOMPARE(QueryClientList(lastGood, error), 0);
    QCOMPARE(lastGood.first().hardware.cpu, QStringLiteral("i5-12400F"));
    // The table now differs from lastGood, so an i5-12400F found further down can have come only
    // from the caller's last list.
    QVERIFY(m_cafe.console().exec(Service::Management, QStringLiteral("update tPcHdInfo set cpu='changed'"), &error));
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db,
                               errorFor(failing, QStringLiteral("hardware table locked")));

    ClientMap map;
    QString text;
    // The client read counts as a success although the hardware failed; the text tells the caller
    // about it.
    QCOMPARE(QueryClientList(map, text), 0);
    QCOMPARE(map.size(), 3);
    QCOMPARE(text, QStringLiteral("hardware table locked"));
    QVERIFY(map.first().hardware.MACHINE.isEmpty());

    ReplyPass pass;
    map.clear();
    QCOMPARE(QueryClientList(map, text, nullptr, pass, &lastGood), 0);
    QCOMPARE(map.size(), 3);
    for (const ClientRecord &client : qAsConst(map)) {
        QCOMPARE(client.hardware.MACHINE, client.MACHINE);
        QCOMPARE(client.hardware.cpu, QStringLiteral("i5-12400F"));
    }

    PcHardwareMap hardware;
    text.clear();
    // Asked directly, the same failure is an error: 1 instead of 0.
    QCOMPARE(QueryClientHardware(hardware, text), 1);
    QCOMPARE(text, QStringLiteral("hardware table locked"));
}

// A broken reply inside the hardware read ends the client list: -1, and no
// client page is asked for (before, the list "succeeded" without hardware).
void TestQueries::malformedHardwareEndsTheClientList()
{
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(3), &error));
    // The broken row comes second, which separates what was read ahead of the break from what was
    // not.
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(),
                                        {testpeer::cafe::hardwareRow(QStringLiteral("PC0000")),
                                         testpeer::cafe::hardwareRow(QStringLiteral("PC0001"), kOverlong)},
                                        &error));
    ClientMap map;
    map.insert(QStringLiteral("OLD"), ClientRecord());
    QString text = QStringLiteral("untouched");
    QCOMPARE(QueryClientList(map, text), -1);
    // The caller's old entry is gone although no new row took its place: a failed read does not
    // bring back what the map held.
    QVERIFY(map.isEmpty());
    QCOMPARE(text, QStringLiteral("untouched"));
    QVERIFY(m_cafe.console().requests(sqlContaining(QLatin1String(kClientPage))).isEmpty());
    // The report carries the name of the outer query, although the reply that broke belonged to
    // its hardware read.
    QVERIFY(ReplyProblemLog::wasReported(QStringLiteral("malformed:QueryClientList:package out of range")));

    // Read on its own, the hardware gives -1 with the row read before the break.
    PcHardwareMap hardware;
    QCOMPARE(QueryClientHardware(hardware, text), -1);
    QCOMPARE(hardware.keys(), QStringList({QStringLiteral("PC0000")}));
}

void TestQueries::hardwareListMerge()
{
    QString error;
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(2), &error));
    const QStringList columns = {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard", "camera",
                                 "modifytime"};
    // PC0000 has two changes and the later row is the one delivered. PC0001 has a row with empty
    // texts: its time is taken but it does not count as changed. GHOST has no row in tPcHdInfo and
    // adds no record.
    seed("changes", int(Service::Management), QStringLiteral("tPcHdInfoChange"), columns,
         {{"PC0000", "i7-13700", "", "", "", "", "", "", 10},
          {"PC0000", "i5-12400F", "", "", "", "", "", "", 20},
          {"PC0001", "", "", "", "", "", "", "", 30},
          {"GHOST", "x", "", "", "", "", "", "", 40}});
    HardwareMap records;
    QString text;
    QCOMPARE(QueryHardwareList(records, text), 0);
    QCOMPARE(records.size(), 2);
    const HardwareRecord a = records[QStringLiteral("PC0000")];
    QVERIFY(a.changed);
    QCOMPARE(a.changecpu, QStringLiteral("i5-12400F"));
    QCOMPARE(a.modifytime, 20u);
    QCOMPARE(a.memory, QStringLiteral("16384"));
    QCOMPARE(a.netspeed, 1000u);
    QVERIFY(!records[QStringLiteral("PC0001")].changed);
    QCOMPARE(records[QStringLiteral("PC0001")].modifytime, 30u);
    // Hardware is read completely ahead of the changes, so a change finds its machine's record if
    // there is one.
    COMPARE_LISTS(sent(), QStringList({QStringLiteral("select count(*) from tPcHdInfo")}) + pages(kHardwarePage, 2) +
                         QStringList({QStringLiteral("select count(*) from tPcHdInfoChange")}) +
                         pages(kChangePage, 4));
}

void TestQueries::hardwareListErrorStatus_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("changeRequests");
    // changeRequests counts statements that name tPcHdInfoChange: none if the hardware read fails,
    // the count alone, or the count and one page. This needle would fit the change count too, but
    // the list ends at the first failure.
    QTest::newRow("hardware count") << QStringLiteral("count(*) from tPcHdInfo") << 0;
    // The blank and limit after the table name keep this needle from matching the change table.
    QTest::newRow("hardware page") << QStringLiteral("FROM tPcHdInfo limit") << 0;
    QTest::newRow("change count") << QStringLiteral("count(*) from tPcHdInfoChange") << 1;
    QTest::newRow("change page") << QStringLiteral("FROM tPcHdInfoChange limit") << 2;
}

// A table answered with an error status fails the list: no changes are merged
// into a list that was not read, and a list without its changes is no answer.
void TestQueries::hardwareListErrorStatus()
{
    QFETCH(QString, failing);
    QFETCH(int, changeRequests);
    QString error;
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardwareRows(2), &error));
    seed("changes", int(Service::Management), QStringLiteral("tPcHdInfoChange"), {"MACHINE", "cpu", "modifytime"},
         {{"PC0000", "i7-13700", 10}});
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, errorFor(failing, "locked"));
    HardwareMap records;
    QString text;
    QCOMPARE(QueryHardwareList(records, text), 1);
    QCOMPARE(text, QStringLiteral("locked"));
    QCOMPARE(m_cafe.console().requests(sqlContaining(QStringLiteral("tPcHdInfoChange"))).size(), changeRequests);
}

// A broken tPcHdInfo reply ends the hardware list before the changes are merged.
void TestQueries::malformedHardwareEndsTheHardwareList()
{
    QString error;
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(),
                                        {testpeer::cafe::hardwareRow(QStringLiteral("PC0000")),
                                         testpeer::cafe::hardwareRow(QStringLiteral("PC0001"), kOverlong)},
                                        &error));
    seed("changes", int(Service::Management), QStringLiteral("tPcHdInfoChange"), {"MACHINE", "cpu", "modifytime"},
         {{"PC0000", "i7-13700", 10}});
    HardwareMap records;
    QString text;
    QCOMPARE(QueryHardwareList(records, text), -1);
    QCOMPARE(records.keys(), QStringList({QStringLiteral("PC0000")}));
    // The seeded change for PC0000 would have set this flag had the merge run.
    QVERIFY(!records.first().changed);
    QVERIFY(m_cafe.console().requests(sqlContaining(QStringLiteral("tPcHdInfoChange"))).isEmpty());
}

void TestQueries::updateAndDeleteQuoteValues()
{
    QString error;
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), {testpeer::cafe::hardwareRow(QStringLiteral("PC'7"))},
                                        &error));
    // PC7 is the neighbour that must survive: a delete that lost the quote would hit it instead.
    seed("change", int(Service::Management), QStringLiteral("tPcHdInfoChange"), {"MACHINE", "cpu"},
         {{"PC'7", "i9"}, {"PC7", "i9"}});
    HardwareRecord r;
    r.MACHINE = QStringLiteral("PC'7");
    r.cpu = QStringLiteral("Intel(R) 'i9'");
    r.memory = QStringLiteral("65536");
    r.updatetime = 1720000000;
    QString text;
    QCOMPARE(UpdatePcHdInfo(r, text), 0);
    QVERIFY(DeletePcHdInfoChange(r.MACHINE));
    // A quote inside a value is doubled: PC'7 becomes 'PC''7'. Fields left empty in the record are
    // written as empty texts, so an update replaces the whole hardware description except for os,
    // osbit and netspeed, which the statement does not name.
    COMPARE_LISTS(sent(),
                  QStringList({
                      QStringLiteral("UPDATE tPcHdInfo SET cpu='Intel(R) ''i9''',mainboard='',memory='65536',"
                                     "disk='',video='',netcard='',camera='',updatetime=1720000000 "
                                     "WHERE MACHINE='PC''7'"),
                      QStringLiteral("delete from tPcHdInfoChange  where MACHINE='PC''7'"),
                  }));
    // Reading the row back shows that the doubled quotes are resolved to the original text.
    const auto row = m_cafe.console().query(Service::Management,
                                            QStringLiteral("select cpu, memory, updatetime from tPcHdInfo"));
    QCOMPARE(row.value(0), (QVariantList{r.cpu, r.memory, qlonglong(r.updatetime)}));
    const auto left = m_cafe.console().query(Service::Management, QStringLiteral("select MACHINE from tPcHdInfoChange"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0][0].toString(), QStringLiteral("PC7"));
}

void TestQueries::failedWritesReport()
{
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, errorFor("tPcHdInfo", "read only"));
    HardwareRecord r;
    r.MACHINE = QStringLiteral("PC1");
    QString text;
    QCOMPARE(UpdatePcHdInfo(r, text), 1);
    QCOMPARE(text, QStringLiteral("read only"));
    text.clear();
    // DeletePcHdInfoChange() has no text parameter; its caller learns only that it failed.
    QVERIFY(!DeletePcHdInfoChange(r.MACHINE));
    QVERIFY(text.isEmpty());

    m_cafe.console().clearFaults();
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, silenceFor("tPcHdInfo"));
    QCOMPARE(UpdatePcHdInfo(r, text), -1);
}

void TestQueries::overlongStatementIsRefused()
{
    HardwareRecord r;
    r.MACHINE = QStringLiteral("PC1");
    // The value alone is as long as a whole statement may be, so with the SQL around it the limit
    // is exceeded.
    r.cpu = QString(SqlStatement::kMaxUnits, QLatin1Char('c'));
    QString text;
    QCOMPARE(UpdatePcHdInfo(r, text), -1);
    QVERIFY2(text.contains(QLatin1String("longer than")), qPrintable(text));
    r.cpu = QStringLiteral("ok") + QChar(0);
    QCOMPARE(UpdatePcHdInfo(r, text), -1);
    QVERIFY2(text.contains(QLatin1String("NUL")), qPrintable(text));
    QVERIFY(!DeletePcHdInfoChange(QStringLiteral("PC") + QChar(0)));
    // None of the three statements reached the console: length and NUL are checked ahead of
    // sending.
    QVERIFY(sent().isEmpty());
}

void TestQueries::servers()
{
    QString error;
    // Adds two addresses for srv2 beside the one the fixture gave it; the last has enabled set to
    // 0.
    QVERIFY(m_cafe.console().seedIpMgr({{QStringLiteral("srv2"), QStringLiteral("192.168.1.2"), QStringLiteral("AA")},
                                        {QStringLiteral("srv2"), QStringLiteral("10.0.0.1"), QStringLiteral("BB"),
                                         QStringLiteral("255.0.0.0"), 0}},
                                       &error));
    QVector<ServerRecord> servers;
    QString text;
    QCOMPARE(QueryServers(servers, text), 0);
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers[0].SERVER, QStringLiteral("srv1"));
    QVERIFY(servers[0].isconsole);
    QCOMPARE(servers[0].enabledips, kConsole);
    QVERIFY(!servers[0].loadbalance);
    QCOMPARE(servers[0].memory, 32768u);
    QCOMPARE(servers[0].osver, QStringLiteral("Windows Server 2016"));
    QCOMPARE(servers[1].SERVER, QStringLiteral("srv2"));
    QVERIFY(!servers[1].isconsole);
    QVERIFY(servers[1].loadbalance);
    // enabledips joins the enabled addresses with commas and skips the disabled one, while iplist
    // below holds all three.
    QCOMPARE(servers[1].enabledips, kSecond + QStringLiteral(",192.168.1.2"));
    QCOMPARE(servers[1].iplist.size(), 3);
    QCOMPARE(servers[1].iplist[2].mask, CommonUtil::stringToIp(QStringLiteral("255.0.0.0")));
    // One statement for the servers and then one for the addresses of each server, in list order.
    COMPARE_LISTS(sent(), QStringList({
                         QStringLiteral("select SERVER,loadbalance,cpu,mainboard,netcard,netspeed,memory,osver,osbit,"
                                        "softversion,laststarttime from tServer"),
                         QStringLiteral("select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER='srv1'"),
                         QStringLiteral("select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER='srv2'"),
                     }));
}

void TestQueries::serversFailure_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("server list") << QStringLiteral("from tServer");
    // A server without its addresses would lose its console flag.
    QTest::newRow("a server's addresses") << QStringLiteral("from tIpMgr where SERVER='srv2'");
}

void TestQueries::serversFailure()
{
    QFETCH(QString, failing);
    // A filled list goes in because the query may replace it only on success. In the second row
    // the addresses of srv1 have already been read when srv2 fails, and still nothing of that may
    // reach the caller.
    QVector<ServerRecord> servers(1);
    servers[0].SERVER = QStringLiteral("kept");
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, errorFor(failing, "gone"));
    QString text;
    QCOMPARE(QueryServers(servers, text), 1);
    QCOMPARE(text, QStringLiteral("gone"));
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers[0].SERVER, QStringLiteral("kept"));
}

// A broken tIpMgr reply ends the server list with -1 and leaves the caller's
// list as it was (before, a cut-short list replaced it and the console could
// lose isconsole).
void TestQueries::malformedAddressesEndTheServerList()
{
    QString error;
    // The overlong text sits in the row after the fixture's own address for srv2, so one row
    // precedes the break.
    QVERIFY(m_cafe.console().seedIpMgr({{QStringLiteral("srv2"), QStringLiteral("192.168.1.2"), kOverlong}}, &error));
    QVector<ServerRecord> servers(1);
    servers[0].SERVER = QStringLiteral("kept");
    servers[0].isconsole = true;
    QString text = QStringLiteral("untouched");
    QCOMPARE(QueryServers(servers, text), -1);
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers[0].SERVER, QStringLiteral("kept"));
    QVERIFY(servers[0].isconsole);
    QCOMPARE(text, QStringLiteral("untouched"));

    // Read on its own, the address list gives -1 with the rows before the break.
    ServerRecord second;
    second.SERVER = QStringLiteral("srv2");
    QVector<ServerIpRecord> addresses;
    QCOMPARE(QueryIpMgr(second, addresses, text), -1);
    QCOMPARE(addresses.size(), 1);
    QCOMPARE(addresses[0].ip, CommonUtil::stringToIp(kSecond));
}

void TestQueries::serverDisks()
{
    vn_msg::vservice::com::querydiskinfo_ack ack;
    // The live list arrives unsorted; the results below are expected in ascending disk order.
    for (quint32 disk : {5u, 3u, 4u, 6u}) {
        auto *d = ack.add_tdiskinfo();
        d->set_disk(disk);
        d->set_diskname("disk" + std::to_string(disk));
        d->set_disksize(quint64(disk) << 30);
        d->set_diskfreesize(quint64(disk) << 29);
    }
    const QByteArray message = QByteArray::fromStdString(ack.SerializeAsString());
    m_cafe.peer(1).setHandler(Service::Management, testpeer::PortKind::Extern, 7,
                              [message](const Request &) { return Reply::message(message); });
    // Rows are looked up under the upper-case server name. Disk 9 has a row but no live figures
    // and is not listed; disk 6 has live figures but its row is filed under srv2, so
    // QueryDiskMgr() lists it without table values and QueryServerDisks() leaves it out.
    seed("disks", int(Service::Management), QStringLiteral("tDiskMgr"),
         {"SERVER", "diskdriver", "diskname", "disktype", "disksize", "diskleftsize", "vdiskletter", "cacheid"},
         {{"SRV2", 5, "E", 1, 0, 0, 69, 15}, {"SRV2", 3, "C", 4, 0, 0, 67, 13}, {"SRV2", 4, "D", 1, 0, 0, 68, 14},
          {"SRV2", 9, "Z", 1, 0, 0, 90, 19}, {"srv2", 6, "F", 1, 0, 0, 70, 16}});
    seed("cache", int(Service::Management), QStringLiteral("tCache"),
         {"SERVER", "ID", "cachesize", "dcachesize", "ssddriver", "ssdsize", "dssdsize", "blocksize", "disktype"},
         {{"SRV2", 3, 77, 1, 2, 3, 4, 5, 4}, {"srv2", 4, 99, 0, 0, 0, 0, 0, 1}});

    ServerRecord server;
    server.SERVER = QStringLiteral("srv2");
    QVector<DiskRecord> all;
    QString text;
    QCOMPARE(QueryDiskMgr(server.SERVER, all, text), 0);
    QList<quint32> drivers;
    for (const DiskRecord &d : all)
        drivers.append(d.diskdriver);
    COMPARE_LISTS(drivers, (QList<quint32>{3, 4, 5, 6}));
    QCOMPARE(all[3].disktype, 0u); // no tDiskMgr row under the upper-case name
    QCOMPARE(all[0].SERVER, QStringLiteral("SRV2"));
    QCOMPARE(all[0].cache.cachesize, 77u);
    QCOMPARE(all[0].cache.disktype, 4u);
    QCOMPARE(all[0].vdiskletter, 67u);
    QCOMPARE(all[0].cacheid, 13u);
    // The live size is in bytes and the record holds units of 2^20 bytes: (3 << 30) / 2^20 = 3 <<
    // 10 = 3072.
    QCOMPARE(all[0].disksize, quint64(3) << 10);
    // When no cache row is found, the record keeps the id asked for and the disk's own type, 1,
    // with the size at 0. The cache is looked up by the disk's number, 4, not by its cacheid, 14.
    QCOMPARE(all[1].cache.ID, 4u); // looked up as SRV2: no row
    QCOMPARE(all[1].cache.cachesize, 0u);
    QCOMPARE(all[1].cache.disktype, 1u);

    QVector<DiskRecord> disks;
    m_cafe.console().clearRequests();
    QCOMPARE(QueryServerDisks(server, disks, text), 0);
    drivers.clear();
    for (const DiskRecord &d : disks)
        drivers.append(d.diskdriver);
    COMPARE_LISTS(drivers, (QList<quint32>{3, 4, 5}));
    QStringList expected = {QStringLiteral("select SERVER,diskdriver,diskname,disktype,disksize,diskleftsize,"
                                           "vdiskletter,cacheid from tDiskMgr where SERVER='SRV2'")};
    // The order is that of the tDiskMgr rows, and disk 9 is included although it is dropped from
    // the result.
    for (int id : {5, 3, 4, 9}) {
        expected << QStringLiteral("select ID,cachesize,dcachesize,ssddriver,ssdsize,dssdsize,blocksize,disktype "
                                   "from tCache where SERVER='SRV2' and ID=%1 limit 1")
                        .arg(id);
    }
    COMPARE_LISTS(sent(), expected);
    // peer(1) was not cleared between the two queries, so their one request each adds up to 2.
    QCOMPARE(m_cafe.peer(1).requests([](const Request &r) { return r.command == 7 && r.isBare(); }).size(), 2);
}

// A tCache reply cut after its first cell ends the disk list with -1 instead of
// listing the disk with a half-read cache.
void TestQueries::malformedCacheEndsTheDiskList()
{
    serveOneDisk(m_cafe.peer(1));
    seed("disk", int(Service::Management), QStringLiteral("tDiskMgr"),
         {"SERVER", "diskdriver", "diskname", "disktype", "disksize", "diskleftsize", "vdiskletter", "cacheid"},
         {{"SRV2", 3, "C", 4, 0, 0, 67, 13}});
    // One row of eight columns announced, one cell sent.
    QByteArray cut;
    testpeer::wire::appendU32(cut, 1);
    testpeer::wire::appendU32(cut, 8);
    testpeer::wire::appendU32(cut, 3);
    // A handler replaces the database for this command, so it has to serve tDiskMgr as well and
    // writes query results in the wire form itself: row count, column count, then cells row by
    // row.
    m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Db, 0x102, [this, cut](const Request &r) {
        if (r.sql.contains(QLatin1String("from tCache")))
            return Reply::plain(cut);
        // Everything else from the tables: the handler stands in for the database.
        QByteArray rows;
        const auto table = m_cafe.console().query(Service::Management, r.sql);
        testpeer::wire::appendU32(rows, quint32(table.size()));
        // value(0) yields an empty list for an empty table, so the column count becomes 0 instead
        // of an access past the end.
        testpeer::wire::appendU32(rows, quint32(table.value(0).size()));
        for (const QVariantList &row : table) {
            for (const QVariant &cell : row) {
                if (cell.userType() == QMetaType::QString)
                    testpeer::wire::appendText(rows, cell.toString());
                else
                    testpeer::wire::appendU32(rows, quint32(cell.toLongLong()));
            }
        }
        return Reply::plain(rows);
    });

    QVector<DiskRecord> disks(2);
    QString text;
    QCOMPARE(QueryDiskMgr(QStringLiteral("srv2"), disks, text), -1);
    // The two records passed in are removed as well, so the caller is not left with disks from a
    // failed read.
    QVERIFY(disks.isEmpty());
    ServerRecord server;
    server.SERVER = QStringLiteral("srv2");
    disks.resize(2);
    QCOMPARE(QueryServerDisks(server, disks, text), -1);
    QVERIFY(disks.isEmpty());

    // Read on its own, the cache gives -1 with the cell read before the break.
    CacheRecord cache;
    cache.disktype = 4;
    QCOMPARE(QueryCache(QStringLiteral("SRV2"), 3, cache, text), -1);
    // The first cell was stored as it was read and the rest did not arrive, so after -1 the record
    // may be partly filled.
    QCOMPARE(cache.ID, 3u);
    QCOMPARE(cache.cachesize, 0u);
}

// A cache answered with an error status fails the disk list rather than
// listing the disk without its cache.
void TestQueries::cacheErrorFailsTheDiskList()
{
    serveOneDisk(m_cafe.peer(1));
    seed("disk", int(Service::Management), QStringLiteral("tDiskMgr"),
         {"SERVER", "diskdriver", "diskname", "disktype", "disksize", "diskleftsize", "vdiskletter", "cacheid"},
         {{"SRV2", 3, "C", 4, 0, 0, 67, 13}});
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db, errorFor("from tCache", "locked"));
    ServerRecord server;
    server.SERVER = QStringLiteral("srv2");
    QVector<DiskRecord> disks(2);
    QString text;
    QCOMPARE(QueryServerDisks(server, disks, text), 1);
    QVERIFY(disks.isEmpty());
    QCOMPARE(text, QStringLiteral("locked"));
}

void TestQueries::serverDisksWithoutLiveFigures()
{
    m_cafe.peer(1).setHandler(Service::Management, testpeer::PortKind::Extern, 7,
                              [](const Request &) { return Reply::error(5, QStringLiteral("disk service stopped")); });
    ServerRecord server;
    server.SERVER = QStringLiteral("srv2");
    QVector<DiskRecord> disks(2);
    QString text;
    QCOMPARE(QueryServerDisks(server, disks, text), 1);
    QVERIFY(disks.isEmpty());
    QCOMPARE(text, QStringLiteral("disk service stopped"));
    // The live figures are asked for first; without them the tables are not read at all, as the
    // empty statement list shows.
    QVERIFY(sent().isEmpty());

    // Without a handler the console echoes the bare header: shorter than a message
    // reply, so the reader's range error ends the query with -1.
    DiskMap live;
    QCOMPARE(QueryDiskInfo(QString(), live, text), -1);
    QCOMPARE(m_cafe.console().requests([](const Request &r) { return r.command == 7; }).size(), 1);
    QVERIFY(ReplyProblemLog::wasReported(QStringLiteral("malformed:QueryDiskInfo:packageex out of range")));
}

void TestQueries::adRadarPaging_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("0") << 0;
    QTest::newRow("100") << 100;
    QTest::newRow("101") << 101;
    QTest::newRow("250") << 250;
}

void TestQueries::adRadarPaging()
{
    QFETCH(int, rows);
    QVector<QVariantList> log;
    for (int i = 0; i < rows; ++i)
        log.append({i % 3, QStringLiteral("PC%1").arg(i), QStringLiteral("title %1").arg(i), "C:\\ad.exe", 1700000000 + i, 7});
    seed("log", int(Service::SecurityCentre), QStringLiteral("tAdRadarLog"),
         {"type", "pcname", "title", "processpath", "happentime", "inserttime"}, log);
    QVector<AdRadarLogRecord> records;
    QCOMPARE(QueryAdRadarLogs(records), 0);
    QCOMPARE(records.size(), rows);
    for (int i = 0; i < rows; ++i) {
        // index is not a column of the table: it numbers the records across pages, so the first
        // row of the second page has 100.
        QCOMPARE(records[i].index, i);
        QCOMPARE(records[i].title, QStringLiteral("title %1").arg(i));
        QCOMPARE(records[i].happentime, quint32(1700000000 + i));
    }
    COMPARE_LISTS(sent(Service::SecurityCentre),
             QStringList({QStringLiteral("select count(*) from tAdRadarLog")}) + pages(kAdPage, rows));
    // The log belongs to the security centre's database; the management service must see no
    // statement.
    QVERIFY(sent().isEmpty());
}

void TestQueries::adRadarFailures_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pageRequests");
    // Unlike the client list, this query has no text to hand back and returns -1 for an error
    // status as well.
    QTest::newRow("count error status") << errorFor("count(*)", "x") << -1 << 0 << 0;
    QTest::newRow("count without reply") << silenceFor("count(*)") << -1 << 0 << 0;
    QTest::newRow("second page without reply") << silenceFor("limit 100,100") << -1 << 100 << 3; // one retry
    // A page answered with an error is not asked for again, hence 2 requests where silence costs
    // 3. The third page is not tried either way, though 250 rows would call for it.
    QTest::newRow("second page error status") << errorFor("limit 100,100", "x") << -1 << 100 << 2;
}

void TestQueries::adRadarFailures()
{
    QFETCH(Faults, faults);
    QFETCH(int, result);
    QFETCH(int, records);
    QFETCH(int, pageRequests);
    QVector<QVariantList> log;
    for (int i = 0; i < 250; ++i)
        log.append({1, "PC", QStringLiteral("t%1").arg(i), "p", i, i});
    seed("log", int(Service::SecurityCentre), QStringLiteral("tAdRadarLog"),
         {"type", "pcname", "title", "processpath", "happentime", "inserttime"}, log);
    m_cafe.console().setFaults(Service::SecurityCentre, testpeer::PortKind::Db, faults);
    QVector<AdRadarLogRecord> read;
    QCOMPARE(QueryAdRadarLogs(read), result);
    QCOMPARE(read.size(), records);
    QCOMPARE(m_cafe.console().requests(sqlContaining(QLatin1String(kAdPage))).size(), pageRequests);
}

void TestQueries::adRadarDeletes()
{
    // The first two rows are equal in every column, the third differs in inserttime alone.
    seed("log", int(Service::SecurityCentre), QStringLiteral("tAdRadarLog"),
         {"type", "pcname", "title", "processpath", "happentime", "inserttime"},
         {{2, "PC1", "Bob's deal", "C:\\x.exe", 5, 6}, {2, "PC1", "Bob's deal", "C:\\x.exe", 5, 6},
          {2, "PC1", "Bob's deal", "C:\\x.exe", 5, 7}});
    QVector<AdRadarLogRecord> read;
    QCOMPARE(QueryAdRadarLogs(read), 0);
    QCOMPARE(read.size(), 3);
    // The delete compares all six columns and involves no row id, so both equal rows go and the
    // third stays.
    QCOMPARE(DeleteAdRadarLog(read[0]), 0);
    QCOMPARE(sent(Service::SecurityCentre).last(),
             QStringLiteral("delete from tAdRadarLog where pcname='PC1' and title='Bob''s deal' and type=2 and "
                            "processpath='C:\\x.exe' and happentime=5 and inserttime=6"));
    read.clear();
    QCOMPARE(QueryAdRadarLogs(read), 0);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].inserttime, 7u);

    // The needle fits both forms of delete, for one record and for the whole log.
    m_cafe.console().setFaults(Service::SecurityCentre, testpeer::PortKind::Db, errorFor("delete", "denied"));
    QCOMPARE(DeleteAllAdRadarLogs(), 1);
    QCOMPARE(DeleteAdRadarLog(read[0]), 1);
    m_cafe.console().clearFaults();
    QCOMPARE(DeleteAllAdRadarLogs(), 0);
    QCOMPARE(sent(Service::SecurityCentre).last(), QStringLiteral("delete from tAdRadarLog"));
    read.clear();
    QCOMPARE(QueryAdRadarLogs(read), 0);
    QVERIFY(read.isEmpty());
}

void TestQueries::oversizePageIsLoggedOnce()
{
    // 100 machines whose hardware texts fill the 260-unit cells: about 400 KB in one page.
    QVector<QVariantList> rows;
    // One unit below the 260-unit cell limit, so the cells are acceptable one by one and only the
    // page as a whole is too large: 8 texts of 259 units at 2 bytes are 4144 bytes a row, 414400
    // for 100 rows.
    const QString longText(259, QChar(0x4E2D));
    for (int i = 0; i < 100; ++i) {
        rows.append({QStringLiteral("PC%1").arg(i), longText, 64, longText, longText, longText, longText, longText,
                     longText, 1000, longText, 1});
    }
    QString error;
    QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), rows, &error));
    const LogLines log;
    // The second pass meets the same oversize page and must add no line.
    for (int pass = 0; pass < 2; ++pass) {
        PcHardwareMap hardware;
        QString text;
        QCOMPARE(QueryClientHardware(hardware, text), -1);
        QVERIFY(hardware.isEmpty());
        reload(); // the failed channel is rebuilt for the next pass
    }
    const QStringList oversize = log.holding(QStringLiteral("more than the 65536-byte reply buffer"));
    QCOMPARE(oversize.size(), 1);
    // The closing quote directly after the table name shows that the logged statement is cut
    // there, without the paging clause.
    QVERIFY2(oversize[0].contains(QLatin1String("FROM tPcHdInfo\"")), qPrintable(oversize[0]));
}

void TestQueries::noCurrentServer()
{
    QVERIFY(WriteConfigString(ConfigKey::ServerIp, loopback::address(9)));
    // The result is not checked and the helper reload() is not used, since that one insists on
    // srv1 as the current server.
    LNetWork::instance()->reload(); // the console address lists no server now
    m_cafe.console().clearRequests();
    ClientMap map;
    QString text;
    QCOMPARE(QueryClientList(map, text), -1);
    QVector<AdRadarLogRecord> log;
    QCOMPARE(QueryAdRadarLogs(log), -1);
    // Both queries have to give up without sending anything to the console.
    QVERIFY(m_cafe.console().requests().isEmpty());
}


void TestQueries::pagedReadTrustsNoCount_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pagesAsked");
    // The second page holds 50 rows: nothing is left behind it.
    QTest::newRow("count above the rows") << 1000u << 0 << 150 << 2;
    // 21 million pages, on the GUI thread at login and in every pass: refused.
    QTest::newRow("count above any cafe") << 0x7FFFFFFFu << -1 << 0 << 0;
}

void TestQueries::pagedReadTrustsNoCount()
{
    QFETCH(quint32, count);
    QFETCH(int, result);
    QFETCH(int, rows);
    QFETCH(int, pagesAsked);
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(150), &error));
    // Only the count is forged; the pages still come from the 150 seeded rows.
    m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Db, 0x102,
                                countingAs(m_cafe.console(), Service::Management,
                                           QStringLiteral("select count(*) from tClient"), count));
    const LogLines log;
    for (int pass = 0; pass < 2; ++pass) {
        ClientMap map;
        QString text;
        QCOMPARE(QueryClientList(map, text), result);
        QCOMPARE(map.size(), rows);
    }
    // Total for both passes. With 1000 announced, ten pages would be due, but the read stops after
    // the second, which holds 50 rows, making 2 * 2 = 4.
    QCOMPARE(m_cafe.console().requests(sqlContaining(QLatin1String(kClientPage))).size(), 2 * pagesAsked);
    const QStringList refused = log.holding(QStringLiteral("QueryClientList"));
    QCOMPARE(refused.size(), result < 0 ? 1 : 0); // once, however many passes
    if (result < 0)
        QVERIFY2(refused[0].contains(QStringLiteral("2147483647")), qPrintable(refused[0]));
}

// The service's error replies are logged once per episode, naming the server,
// the service, the table (or the message's command) and the error text; an
// answer without an error ends the episode.
void TestQueries::errorRepliesAreLoggedOncePerEpisode()
{
    QString error;
    QVERIFY(testpeer::cafe::addClients(m_cafe.console(), clientRows(3), &error));
    const LogLines log;
    const auto logged = [&](const QString &needle) { return log.holding(needle).size(); };
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db,
                               errorFor("count(*) from tClient", "database is locked"));
    m_cafe.peer(1).setHandler(Service::Management, testpeer::PortKind::Extern, 7,
                              [](const Request &) { return Reply::error(5, QStringLiteral("disk service stopped")); });
    for (int pass = 0; pass < 3; ++pass) {
        ClientMap map;
        QString text;
        QCOMPARE(QueryClientList(map, text), 1);
        DiskMap disks;
        QCOMPARE(QueryDiskInfo(QStringLiteral("srv2"), disks, text), 1);
    }
    // Three passes with two failing requests each give 2 lines, not 6.
    QCOMPARE(logged(QStringLiteral("error status")), 2);
    // value(0) gives an empty string if no line was logged, so the checks fail with a message
    // instead of reading past the end.
    const QString line = log.holding(QStringLiteral("tClient")).value(0);
    for (const char *part : {"[Error]", "server[srv1]", "vservice", "tClient", "database is locked"})
        QVERIFY2(line.contains(QLatin1String(part)), qPrintable(line));
    const QString message = log.holding(QStringLiteral("command 0x7")).value(0);
    for (const char *part : {"server[srv2]", "vservice", "disk service stopped"})
        QVERIFY2(message.contains(QLatin1String(part)), qPrintable(message));

    // Answered without an error, then failing again: a new episode, a new line.
    m_cafe.console().clearFaults();
    ClientMap map;
    QCOMPARE(QueryClientList(map, error), 0);
    QCOMPARE(map.size(), 3);
    // The good read adds no line; it only ends the episode, which the next failure shows by
    // raising the number to 2.
    QCOMPARE(logged(QStringLiteral("tClient")), 1);
    m_cafe.console().setFaults(Service::Management, testpeer::PortKind::Db,
                               errorFor("count(*) from tClient", "database is locked"));
    QCOMPARE(QueryClientList(map, error), 1);
    QCOMPARE(logged(QStringLiteral("tClient")), 2);
}

QTEST_GUILESS_MAIN(TestQueries)
#include "tst_queries.moc"
