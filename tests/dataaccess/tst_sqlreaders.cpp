// Readers of SQL and message replies of the free queries, over hand-written bytes.
#include "packets/ByteWriter.h"

#include "ClientQueries.h"
#include "DiskQueries.h"
#include "HardwareQueries.h"
#include "ReplyPass.h"
#include "ServerQueries.h"
#include "SqlQueryFrame.h"

#include "connection/CommonUtil.h"
#include "connection/MessagePacket.h"
#include "platform/Event.h"
#include "vservice/vservice.pb.h"

#include "common/OutOfRange.h"

#include <QtTest>

#include <stdexcept>

// Declaring the record makes QVector<ServerIpRecord> a metatype too, which enabledAddresses_data
// needs for its column of address lists.
Q_DECLARE_METATYPE(ServerIpRecord)

namespace {

using outofrange::kOverrun;
using outofrange::kTooLong;

using outofrange::textOf;

// A reply as the socket table hands it over: the packet in a 65536-byte zeroed buffer.
QByteArray buffer(const QByteArray &packet)
{
    // The zeros behind the packet mean that a reader going past its end finds readable bytes.
    // Tests of short replies expect kOverrun all the same, so the bound has to come from the
    // packet and not from the size of this buffer.
    QByteArray b(65536, '\0');
    // Needs a packet of at most 65536 bytes, as the copy goes straight into b.
    std::memcpy(b.data(), packet.constData(), size_t(packet.size()));
    return b;
}

// The second header argument is the reply's status. Here it is 1, so the readers return 1 and take
// the text that follows as the message.
QByteArray errorReply(const QString &text)
{
    return buffer(ByteWriter().header(0x102, 1).text(text).bytes());
}

// One hardware change row: MACHINE, the seven texts, modifytime.
void changeRow(ByteWriter &w, const QString &machine, const QStringList &texts, quint32 modifytime)
{
    // The fields go out in the order of the select list in ChangePageStatement. The first eight
    // are all texts, so a swap would not fail to read but would land in the wrong field of the
    // record.
    w.text(machine);
    for (const QString &t : texts)
        w.text(t);
    w.u32(modifytime);
}

// These texts must stay equal to the list `same` in changeMerge_data, or the "all equal" row would
// report a change. The null camera matches the empty text there, since QString compares null and
// empty as equal.
HardwareRecord current(const QString &machine)
{
    HardwareRecord r;
    r.MACHINE = machine;
    r.cpu = QStringLiteral("i5");
    r.mainboard = QStringLiteral("B660");
    r.memory = QStringLiteral("16384");
    r.disk = QStringLiteral("SSD");
    r.video = QStringLiteral("RTX");
    r.netcard = QStringLiteral("GbE");
    r.camera = QString();
    return r;
}

// The address goes through the same stringToIp as the console address in enabledAddresses, so both
// sides of the comparison have one byte order.
ServerIpRecord address(const QString &ip, bool enabled)
{
    ServerIpRecord a;
    a.server = QStringLiteral("SRV");
    a.ip = CommonUtil::stringToIp(ip);
    a.enabled = enabled;
    return a;
}

// Wraps the serialized message as a message packet with the first argument 7, the same value that
// diskInfoShortReply puts in its hand-written header.
QByteArray diskInfoReply(const vn_msg::vservice::com::querydiskinfo_ack &ack)
{
    return buffer(BuildMessagePacket(7, 1, ack.SerializeAsString()));
}

} // namespace

// Each slot ending in _data fills the rows for the slot it is named after, which QTest runs once
// per row. Column names and types must agree between addColumn and QFETCH, because a mismatch
// shows up when the test runs and not when it compiles.
class TestSqlReaders : public QObject
{
    Q_OBJECT

private slots:
    void replyDigest_data();
    void replyDigest();
    void countBounds_data();
    void countBounds();
    void errorTextLimit_data();
    void errorTextLimit();
    void rowsResults();
    void pagedReadOffsets_data();
    void pagedReadOffsets();
    void pagedReadEnds_data();
    void pagedReadEnds();
    void pagedReadUpToACap_data();
    void pagedReadUpToACap();
    void pageStatement();
    void clientPageTakesHardware();
    void memoryValue_data();
    void memoryValue();
    void changeMerge_data();
    void changeMerge();
    void enabledAddresses_data();
    void enabledAddresses();
    void diskInfo();
    void diskInfoShortReply_data();
    void diskInfoShortReply();
    void diskOrder();
};

// A count reply is 52 bytes: a 40-byte header and three 4-byte words. A length from 40 to 51 cuts
// into one of the words, so each must end in an overrun. At 48, for example, the two counts are
// there but the value is not.
void TestSqlReaders::countBounds_data()
{
    QTest::addColumn<int>("stated");
    QTest::addColumn<QString>("error");
    for (int n = 40; n <= 51; ++n)
        QTest::addRow("%d bytes", n) << n << kOverrun;
    QTest::newRow("52 bytes") << 52 << QString();
}

void TestSqlReaders::countBounds()
{
    QFETCH(int, stated);
    QFETCH(QString, error);
    // One row of one field, holding 250. The length passed to bytes() varies while the words
    // written stay the same.
    const QByteArray reply = buffer(ByteWriter().header(0x102).u32(1).u32(1).u32(250).bytes(stated));
    // Neither -5 nor 99 is an expected outcome, so the checks below can pass only if ReadCount
    // wrote the count and returned a result.
    int count = -5;
    int result = 99;
    // textOf runs the lambda and gives the text of the error that ended it, or an empty string if
    // the read came to its normal end.
    QCOMPARE(textOf([&] { result = sqlframe::ReadCount(reply, count, nullptr); }), error);
    if (error.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(count, 250);
    }
}

// The two rows sit on either side of the limit: an error text of 259 units is read whole, and one
// of 260 is refused.
void TestSqlReaders::errorTextLimit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("error");
    QTest::newRow("259") << 259 << QString();
    QTest::newRow("260") << 260 << kTooLong;
}

void TestSqlReaders::errorTextLimit()
{
    QFETCH(int, units);
    QFETCH(QString, error);
    // The status is 5 here, yet the expected result below is 1. The return value tells that the
    // server reported an error, not which one.
    const QByteArray reply = buffer(ByteWriter().header(0x102, 5).longText(quint32(units)).bytes());
    // A refused text must leave the caller's string as it was, so it starts with a value that can
    // be recognised afterwards.
    QString text = QStringLiteral("before");
    int result = 99;
    QCOMPARE(textOf([&] { result = sqlframe::ReadRows(reply, &text, [](SqlReply &) {}); }), error);
    if (error.isEmpty()) {
        QCOMPARE(result, 1);
        QCOMPARE(text, QString(units, QLatin1Char('x')));
    } else {
        QCOMPARE(text, QStringLiteral("before"));
    }
}

// Covers the three results callers must tell apart: -1 for no reply, 0 for a good one and 1 for an
// error status. The message string changes only in the last case, so it may still hold an older
// text after -1 or 0.
void TestSqlReaders::rowsResults()
{
    QString text = QStringLiteral("kept");
    int calls = 0;
    const auto count = [&](SqlReply &) { ++calls; };
    QCOMPARE(sqlframe::ReadRows(QByteArray(), &text, count), -1);
    // No rows of six fields. This is a success, and the row callback must not run at all.
    QCOMPARE(sqlframe::ReadRows(buffer(ByteWriter().header(0x102).u32(0).u32(6).bytes()), &text, count), 0);
    QCOMPARE(calls, 0);
    QCOMPARE(text, QStringLiteral("kept"));
    QCOMPARE(sqlframe::ReadRows(errorReply(QStringLiteral("no such table")), &text, count), 1);
    QCOMPARE(text, QStringLiteral("no such table"));
    QCOMPARE(sqlframe::ReadStatus(errorReply(QStringLiteral("locked")), nullptr), 1);
    // ReadStatus is content with a bare header. No row and field counts need to follow it, and the
    // message pointer may be null.
    QCOMPARE(sqlframe::ReadStatus(buffer(ByteWriter().header(0x102).bytes()), nullptr), 0);
}

// A page holds 100 rows and the last one may be partly filled, so 101 rows need pages 0 and 1, and
// 250 need 0, 1 and 2. The numbers are page indexes, not row offsets. A zero or negative count
// asks for nothing.
void TestSqlReaders::pagedReadOffsets_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("pages");
    QTest::newRow("0") << 0 << QList<quint32>{};
    QTest::newRow("100") << 100 << QList<quint32>{0};
    QTest::newRow("101") << 101 << QList<quint32>{0, 1};
    QTest::newRow("250") << 250 << QList<quint32>{0, 1, 2};
    QTest::newRow("negative") << -3 << QList<quint32>{};
}

void TestSqlReaders::pagedReadOffsets()
{
    QFETCH(int, count);
    QFETCH(QList<quint32>, pages);
    QList<quint32> asked;
    // The lambda returns 0 without reading a reply, so the count alone decides how many pages are
    // asked for.
    QCOMPARE(sqlframe::PagedRead(count, [&](quint32 page) { asked.append(page); return 0; }), 0);
    QCOMPARE(asked, pages);

    // A page answered with an error status fails the read there, as a page without a reply does.
    for (const int failure : {1, -1}) {
        asked.clear();
        const int result = sqlframe::PagedRead(count, [&](quint32 page) {
            asked.append(page);
            return page == 0 ? failure : 0;
        });
        // The failure comes on page 0, so one page is asked for at most. With no pages the lambda
        // does not run, and the result stays 0 whatever the failure value.
        QCOMPARE(asked.size(), std::min(pages.size(), 1));
        QCOMPARE(result, pages.isEmpty() ? 0 : failure);
    }
}

// The count is 500, so five pages are asked for unless something ends the read sooner. A page of
// fewer than 100 rows is taken as the end of the table: with 100 then 40 rows, pages 0 and 1 are
// asked for and page 2 is not.
void TestSqlReaders::pagedReadEnds_data()
{
    QTest::addColumn<QList<int>>("rowsPerPage"); // -1: the page is answered with an error status
    QTest::addColumn<int>("stopAfterPage");      // -1: never
    QTest::addColumn<int>("pagesAsked");
    QTest::newRow("full pages") << QList<int>{100, 100, 100, 100, 100} << -1 << 5;
    QTest::newRow("short second page") << QList<int>{100, 40, 100, 100, 100} << -1 << 2;
    QTest::newRow("empty first page") << QList<int>{0, 100, 100, 100, 100} << -1 << 1;
    QTest::newRow("error page fails the read") << QList<int>{100, -1, 100, 7, 100} << -1 << 2;
    QTest::newRow("stop between pages") << QList<int>{100, 100, 100, 100, 100} << 1 << 2;
}

void TestSqlReaders::pagedReadEnds()
{
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(int, stopAfterPage);
    QFETCH(int, pagesAsked);
    platform::Event stop;
    QList<quint32> asked;
    const auto readPage = [&](quint32 page) {
        asked.append(page);
        // The stop is set while page 1 is being answered. That page still counts as asked, and the
        // read ends before page 2.
        if (int(page) == stopAfterPage)
            stop.set();
        // value() gives 0 for an index outside the list, so a read that went too far would get an
        // empty page instead of an assertion.
        const int rows = rowsPerPage.value(int(page));
        if (rows < 0)
            return sqlframe::ReadRows(errorReply(QStringLiteral("busy")), nullptr, [](SqlReply &) {});
        ByteWriter reply;
        reply.header(0x102).u32(quint32(rows)).u32(1);
        for (int i = 0; i < rows; ++i)
            reply.u32(quint32(i));
        // The callback takes the row's one field, which leaves the reader at the start of the next
        // row. The return value is a status and carries no row count, so PagedRead learns of a
        // short page by another way than this result.
        return sqlframe::ReadRows(buffer(reply.bytes()), nullptr, [](SqlReply &row) { row.readU32(); });
    };
    sqlframe::PagedRead(500, readPage, "test", &stop);
    QCOMPARE(asked.size(), pagesAsked);

    // The same ends for a table that may be larger than any refused count.
    asked.clear();
    // The "stop between pages" row leaves the event set, and the second read must not begin with
    // it set.
    stop.reset();
    sqlframe::PagedReadUpTo(500, 1000000, readPage, [&] { return stop.isSet(); });
    QCOMPARE(asked.size(), pagesAsked);
}

// The pages asked for follow from the smaller of count and cap, in hundreds rounded up. A count of
// 2000000000 under the cap of 150000 gives 1500 pages. One row above kMaxPagedRows still gives
// 1001, so that limit does not hold for this reader.
void TestSqlReaders::pagedReadUpToACap_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pagesAsked");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("250") << 250 << 3;
    QTest::newRow("above the refused count") << int(sqlframe::kMaxPagedRows) + 1 << 1001;
    QTest::newRow("above the cap") << 2000000000 << 1500;
}

void TestSqlReaders::pagedReadUpToACap()
{
    QFETCH(int, count);
    QFETCH(int, pagesAsked);
    int asked = 0;
    // Pages that say nothing of their rows: only the count and the cap end the read.
    QCOMPARE(sqlframe::PagedReadUpTo(count, 150000, [&](quint32) { ++asked; return 0; }, {}), 0);
    QCOMPARE(asked, pagesAsked);
}

// Page 2 becomes "limit 200,100": the offset is the page index times 100. The order of the columns
// matters as much as their names, since the page readers take fields by position.
// clientPageTakesHardware writes its client rows in just this order.
void TestSqlReaders::pageStatement()
{
    QCOMPARE(clientqueries::ClientPageStatement(2).toString(),
             QStringLiteral("select MACHINE,AID,clientver,onlineat,menuclick,offlinetime from tClient limit 200,100"));
    QCOMPARE(hardwarequeries::ChangePageStatement(0).toString(),
             QStringLiteral("SELECT MACHINE, cpu, mainboard, memory, disk, video, netcard, camera, modifytime "
                            "FROM tPcHdInfoChange limit 0,100"));
}

// The hardware page has to be read before the client page, because ReadClientPage looks up each
// client's hardware in the map it is given.
void TestSqlReaders::clientPageTakesHardware()
{
    ByteWriter hw;
    // Two rows of twelve fields. The loop below must write exactly twelve for each machine, or the
    // second row would start in the wrong place.
    hw.header(0x102).u32(2).u32(12);
    for (const char *machine : {"PC01", "PC09"}) {
        hw.text(QLatin1String(machine)).text(QStringLiteral("Win10")).u32(64).text(QStringLiteral("i7"));
        hw.text(QStringLiteral("Z690")).text(QStringLiteral("8192")).text(QStringLiteral("SSD"));
        hw.text(QStringLiteral("RTX")).text(QStringLiteral("I225")).u32(2500).text(QString()).u32(1700000000);
    }
    PcHardwareMap hardware;
    QString text;
    QCOMPARE(clientqueries::ReadHardwarePage(buffer(hw.bytes()), hardware, text), 0);
    QCOMPARE(hardware.size(), 2);
    // The memory arrives as the text "8192" and is stored as a number; memoryValue covers the
    // texts that do not convert.
    QCOMPARE(hardware[QStringLiteral("PC01")].memory, 8192.0f);
    // The card name and its speed are two fields of the row but become one entry of the netcards
    // list.
    QCOMPARE(hardware[QStringLiteral("PC01")].netcards.size(), 1);
    QCOMPARE(hardware[QStringLiteral("PC01")].netcards[0].netcard, QStringLiteral("I225"));
    QCOMPARE(hardware[QStringLiteral("PC01")].netcards[0].netspeed, quint64(2500));

    ByteWriter clients;
    // Three rows give two map entries: "PC01" comes twice, while "pc01" differs in case and is a
    // key of its own.
    clients.header(0x102).u32(3).u32(6);
    clients.text(QStringLiteral("PC01")).text(QStringLiteral("A")).text(QStringLiteral("1.0")).u32(1).u32(2).u32(3);
    clients.text(QStringLiteral("pc01")).text(QStringLiteral("B")).text(QStringLiteral("1.0")).u32(4).u32(5).u32(6);
    clients.text(QStringLiteral("PC01")).text(QStringLiteral("C")).text(QStringLiteral("2.0")).u32(7).u32(8).u32(9);
    ClientMap map;
    QCOMPARE(clientqueries::ReadClientPage(buffer(clients.bytes()), map, hardware, text), 0);
    QCOMPARE(map.size(), 2);
    const ClientRecord pc01 = map[QStringLiteral("PC01")];
    QCOMPARE(pc01.AID, QStringLiteral("C")); // the later row replaced the earlier
    QCOMPARE(pc01.offlinetime, 9u);
    QCOMPARE(pc01.hardware.cpu, QStringLiteral("i7"));
    QVERIFY(map[QStringLiteral("pc01")].hardware.MACHINE.isEmpty()); // exact names only
    QCOMPARE(map[QStringLiteral("pc01")].hardware.netcards.size(), 0);
}

// Only a text that is a whole number as it stands has a value. "8G" gives 0 and not 8, and "7.5"
// gives 0 and not 7.
void TestSqlReaders::memoryValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");
    QTest::newRow("whole") << "8192" << 8192.0f;
    QTest::newRow("unit") << "8G" << 0.0f;
    QTest::newRow("fraction") << "7.5" << 0.0f;
    QTest::newRow("empty") << "" << 0.0f;
}

void TestSqlReaders::memoryValue()
{
    QFETCH(QString, text);
    QFETCH(float, value);
    QCOMPARE(clientqueries::MemoryValue(text), value);
}

// An empty change row counts as no change although its texts differ from the current ones. The
// flag also stays set once a row differs: in "differs then equal" the second row matches the
// current texts again, and the record is still marked changed.
void TestSqlReaders::changeMerge_data()
{
    QTest::addColumn<QList<QStringList>>("changes"); // texts of each change row of PC01, in order
    QTest::addColumn<bool>("changed");
    const QStringList same = {"i5", "B660", "16384", "SSD", "RTX", "GbE", ""};
    const QStringList empty = {"", "", "", "", "", "", ""};
    QStringList cpu = same;
    cpu[0] = QStringLiteral("i7");
    QStringList cpuCase = same;
    cpuCase[0] = QStringLiteral("I5");
    QStringList camera = same;
    camera[6] = QStringLiteral("USB cam");
    QTest::newRow("all empty") << QList<QStringList>{empty} << false;
    QTest::newRow("all equal") << QList<QStringList>{same} << false;
    QTest::newRow("cpu differs") << QList<QStringList>{cpu} << true;
    QTest::newRow("case differs") << QList<QStringList>{cpuCase} << true;
    QTest::newRow("new camera") << QList<QStringList>{camera} << true;
    QTest::newRow("differs then equal") << QList<QStringList>{cpu, same} << true;
}

void TestSqlReaders::changeMerge()
{
    QFETCH(QList<QStringList>, changes);
    QFETCH(bool, changed);
    HardwareMap records;
    records.insert(QStringLiteral("PC01"), current(QStringLiteral("PC01")));
    ByteWriter w;
    // One row more than `changes` holds, for the GHOST row, and nine fields: the name, seven texts
    // and the time.
    w.header(0x102).u32(quint32(changes.size() + 1)).u32(9);
    changeRow(w, QStringLiteral("GHOST"), changes.first(), 5); // no tPcHdInfo row: dropped
    // Each row gets its own time, so the check can tell which row was kept. Two changes get 100
    // and 101, and the loop leaves `time` at 102, hence time - 1 below.
    quint32 time = 100;
    for (const QStringList &texts : changes)
        changeRow(w, QStringLiteral("PC01"), texts, time++);
    QString text;
    QCOMPARE(hardwarequeries::ReadChangePage(buffer(w.bytes()), records, text), 0);
    QCOMPARE(records.size(), 1);
    const HardwareRecord r = records.first();
    QCOMPARE(r.changed, changed);
    const QStringList last = changes.last();
    // The last row's texts are kept even when they equal the current ones, so these fields alone
    // do not tell whether something changed.
    QCOMPARE((QStringList{r.changecpu, r.changemainboard, r.changememory, r.changedisk, r.changevideo,
                          r.changenetcard, r.changecamera}),
             last);
    QCOMPARE(r.modifytime, time - 1);
    QCOMPARE(r.cpu, QStringLiteral("i5")); // the current texts stay
}

// The enabled addresses are joined by commas in list order, not sorted. isconsole needs an entry
// that both equals the console address and is enabled, so the "console disabled" row gives false.
void TestSqlReaders::enabledAddresses_data()
{
    QTest::addColumn<QVector<ServerIpRecord>>("addresses");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("enabledips");
    QTest::addColumn<bool>("isconsole");
    const auto a = address(QStringLiteral("192.168.1.2"), true);
    const auto b = address(QStringLiteral("10.0.0.1"), false);
    const auto bOn = address(QStringLiteral("10.0.0.1"), true);
    QTest::newRow("one enabled") << QVector<ServerIpRecord>{a, b} << "127.0.0.1" << "192.168.1.2" << false;
    QTest::newRow("both enabled") << QVector<ServerIpRecord>{a, bOn} << "10.0.0.1" << "192.168.1.2,10.0.0.1" << true;
    QTest::newRow("console disabled") << QVector<ServerIpRecord>{b} << "10.0.0.1" << "" << false;
    QTest::newRow("none") << QVector<ServerIpRecord>{} << "127.0.0.1" << "" << false;
    QTest::newRow("console enabled") << QVector<ServerIpRecord>{b, a} << "192.168.1.2" << "192.168.1.2" << true;
}

void TestSqlReaders::enabledAddresses()
{
    QFETCH(QVector<ServerIpRecord>, addresses);
    QFETCH(QString, console);
    QFETCH(QString, enabledips);
    QFETCH(bool, isconsole);
    ServerRecord server;
    server.iplist = addresses;
    serverqueries::DeriveAddresses(server, CommonUtil::stringToIp(console));
    QCOMPARE(server.enabledips, enabledips);
    QCOMPARE(server.isconsole, isconsole);
}

// Disk 68 is sent twice, and the later entry must win. Disk 67 is sent second but comes first in
// keys(), because the map sorts its keys.
void TestSqlReaders::diskInfo()
{
    vn_msg::vservice::com::querydiskinfo_ack ack;
    auto *d = ack.add_tdiskinfo();
    d->set_disk(68);
    d->set_diskname("first");
    auto *e = ack.add_tdiskinfo();
    e->set_disk(67);
    e->set_diskname(u8"游戏盘");
    e->set_disksize(1073741824ull);
    e->set_diskfreesize(536870912ull);
    e->set_diskrate(0.5f);
    e->set_diskread(12.25);
    e->set_diskwrite(3.5);
    auto *f = ack.add_tdiskinfo();
    f->set_disk(68);
    f->set_diskname("second");
    DiskMap disks;
    QString text;
    QCOMPARE(diskqueries::ReadDiskInfo(diskInfoReply(ack), disks, text), 0);
    QCOMPARE(disks.keys(), (QList<quint32>{67, 68}));
    const DiskRecord c = disks[67];
    QCOMPARE(c.diskname, QStringLiteral("游戏盘"));
    // Sizes arrive in bytes and are stored divided by 1048576: 1073741824 becomes 1024 and
    // 536870912 becomes 512.
    QCOMPARE(c.disksize, quint64(1024));
    QCOMPARE(c.diskfreesize, quint64(512));
    QCOMPARE(c.diskRate, 0.5f);
    QCOMPARE(c.diskRead, 12.25);
    QCOMPARE(c.diskWrite, 3.5);
    // The type and the server name are not set from this message, so a new record keeps its empty
    // values for them.
    QCOMPARE(c.disktype, 0u);
    QVERIFY(c.SERVER.isEmpty());
    QCOMPARE(disks[68].diskname, QStringLiteral("second"));

    QCOMPARE(diskqueries::ReadDiskInfo(errorReply(QStringLiteral("busy")), disks, text), 1);
    QCOMPARE(text, QStringLiteral("busy"));
    QCOMPARE(diskqueries::ReadDiskInfo(QByteArray(), disks, text), -1);
}

// A 4-byte body count follows the 40-byte header, so lengths of 40 to 43 end inside it. In the
// last row the count is complete, but 44 bytes and a body of 7 make 51, one more than the 50
// stated.
void TestSqlReaders::diskInfoShortReply_data()
{
    QTest::addColumn<int>("stated");
    QTest::addColumn<int>("bodyCount");
    for (int n = 40; n <= 43; ++n)
        QTest::addRow("%d bytes", n) << n << 0;
    QTest::newRow("body past the end") << 50 << 7;
}

void TestSqlReaders::diskInfoShortReply()
{
    QFETCH(int, stated);
    QFETCH(int, bodyCount);
    const QByteArray reply = buffer(ByteWriter().header(7).u32(quint32(bodyCount)).bytes(stated));
    DiskMap disks;
    QString text;
    QCOMPARE(textOf([&] { diskqueries::ReadDiskInfo(reply, disks, text); }), kOverrun);
}

// Disks of type 4 come first, then those of type 1, each group in its original order; types 0 and
// 2 are left out. Drivers 3 and 8 therefore move ahead of 4 and 5.
void TestSqlReaders::diskOrder()
{
    QVector<DiskRecord> disks;
    for (auto [driver, type] : {std::pair<quint32, quint32>{3, 4}, {4, 1}, {5, 1}, {6, 0}, {7, 2}, {8, 4}}) {
        DiskRecord d;
        d.diskdriver = driver;
        d.disktype = type;
        disks.append(d);
    }
    QList<quint32> order;
    for (const DiskRecord &d : diskqueries::DownloadThenGameDisks(disks))
        order.append(d.diskdriver);
    QCOMPARE(order, (QList<quint32>{3, 8, 4, 5}));
}

// A missing reply gives an empty digest, while a reply of no bytes gives sixteen zero bytes, so
// the two stay distinct. The long text has 43 bytes, which makes two 16-byte blocks and a tail of
// 11; "hello" is all tail.
void TestSqlReaders::replyDigest_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("digest");
    // MurmurHash3 x64 128 with seed 0, h1 then h2, each little-endian.
    QTest::newRow("missing") << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QByteArray(16, '\0');
    QTest::newRow("short") << QByteArray("hello") << QByteArray::fromHex("029bbd41b3a7d8cb191dae486a901e5b");
    QTest::newRow("blocks and a tail") << QByteArray("The quick brown fox jumps over the lazy dog")
                                       << QByteArray::fromHex("6c1b07bc7bbc4be347939ac4a93c437a");
}

void TestSqlReaders::replyDigest()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, digest);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::replyDigest(reply), digest);
}

QTEST_GUILESS_MAIN(TestSqlReaders)
#include "tst_sqlreaders.moc"
