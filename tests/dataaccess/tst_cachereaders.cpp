// Readers of the caches' replies and the login mapping, over hand-written bytes.
#include "packets/ByteWriter.h"

#include "ClientInfoReplies.h"
#include "DbServiceReplies.h"
#include "DynamicReplies.h"
#include "LoginResult.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/PacketReader.h"
#include "vdiskless/vdiskless.pb.h"
#include "vservice/vservice.pb.h"

#include "common/OutOfRange.h"

#include <QtTest>

#include <stdexcept>

namespace {

using outofrange::kOverrun;
using outofrange::kTooLong;

using outofrange::textOf;

// Puts a packet at the front of a zeroed 64 KiB array, so the array's size says nothing about
// where the packet ends. The packet must fit in 65536 bytes, since the copy does not check it.
QByteArray buffer(const QByteArray &packet)
{
    QByteArray b(65536, '\0');
    std::memcpy(b.data(), packet.constData(), size_t(packet.size()));
    return b;
}

// Wraps a serialized protobuf message as a reply. The login rows pass flag 6, the value
// loginRequest finds in the request; the others keep 1.
QByteArray messageReply(quint32 command, const std::string &message, quint32 flag = 1)
{
    return buffer(BuildMessagePacket(command, flag, message));
}

// A reply whose header carries 3 and whose body is a text instead of a message. The tail is joined
// on after the writer has finished, so the writer cannot count it in the packet.
QByteArray errorReply(quint32 command, const QString &text, const QByteArray &tail = QByteArray())
{
    return buffer(ByteWriter().header(command, 3).text(text).bytes() + tail);
}

// One diskless client row: MACHINE, mac, then the 39 numbers.
ByteWriter &disklessRow(ByteWriter &w, const QString &machine, const QVector<quint32> &numbers)
{
    // Two texts and 39 numbers make the 41 columns that the callers state in front of their rows.
    // Numbers not given are written as 0, so an empty vector still makes a full row.
    w.text(machine).text(QStringLiteral("00-11"));
    for (int i = 0; i < 39; ++i)
        w.u32(i < numbers.size() ? numbers[i] : 0);
    return w;
}

} // namespace

// The tests call the readers and builders directly on values and byte arrays made here, so no
// server or connection is needed. A function ending in _data fills the rows for the test of the
// same name.
class TestCacheReaders : public QObject
{
    Q_OBJECT

private slots:
    void loginMapping_data();
    void loginMapping();
    void loginRequest();
    void loginReply_data();
    void loginReply();
    void shortMessageReply_data();
    void shortMessageReply();
    void maxOnlineCount_data();
    void maxOnlineCount();
    void statistics();
    void mirrors();
    void areas();
    void options();
    void longNames_data();
    void longNames();
    void disklessClientCells();
    void disklessNameLimit_data();
    void disklessNameLimit();
    void disklessPageStatement();
};

void TestCacheReaders::loginMapping_data()
{
    // The two scales share numbers with different meanings: -1 going in is a remote refusal, while
    // -1 coming out stands for no usable answer. The one success, 0, comes out as 1.
    QTest::addColumn<int>("loginsuccess");
    QTest::addColumn<int>("outcome");
    QTest::newRow("accepted") << 0 << 1;
    QTest::newRow("remote refused") << -1 << -2;
    QTest::newRow("wrong password") << -2 << -3;
    QTest::newRow("no reply") << -3 << -1;
    // A positive value is not a success; it falls to -1 like any other number without a case of
    // its own.
    QTest::newRow("one") << 1 << -1;
    QTest::newRow("other") << 42 << -1;
}

void TestCacheReaders::loginMapping()
{
    QFETCH(int, loginsuccess);
    QFETCH(int, outcome);
    QCOMPARE(MapLoginResult(loginsuccess), outcome);
}

void TestCacheReaders::loginRequest()
{
    // Non-Latin characters and a quote show that the password travels as UTF-8 and without SQL
    // escaping.
    const QByteArray packet = dynamicreplies::LoginRequest(QStringLiteral("密码'1"));
    // The command lies at offset 8, the flag at 12 and the length of the whole packet, header
    // included, at 4.
    QCOMPARE(GetU32(packet.constData() + 8), 13u);
    QCOMPARE(GetU32(packet.constData() + 12), 6u);
    QCOMPARE(GetU32(packet.constData() + 4), quint32(packet.size()));
    vn_msg::vservice::com::loginaccount_req req;
    const QByteArray body = ReadMessageBytes(packet);
    QVERIFY(req.ParseFromArray(body.constData(), body.size()));
    QCOMPARE(QString::fromStdString(req.password()), QStringLiteral("密码'1"));
    // Only the password is filled in; the other two fields must stay at their defaults.
    QVERIFY(req.username().empty());
    QVERIFY(!req.modifypassword());
}

void TestCacheReaders::loginReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    vn_msg::vservice::com::loginaccount_ack ack;
    // Zero bytes are a valid protobuf message with every field at its default, so loginsuccess
    // reads as 0, which counts as accepted.
    QTest::newRow("empty body") << messageReply(13, std::string(), 6) << 0;
    ack.set_loginsuccess(-2);
    ack.set_errmsg("wrong");
    QTest::newRow("wrong password") << messageReply(13, ack.SerializeAsString(), 6) << -2;
    QTest::newRow("error status") << errorReply(13, QStringLiteral("x"), QByteArray(8, '\x01')) << -3;
    QTest::newRow("no reply") << QByteArray() << -3;
    // Each 0xff byte announces a further byte of the field tag, so the tag never ends and parsing
    // fails. The result is the same -3 as for no reply, which MapLoginResult turns into -1.
    QTest::newRow("unparsable body") << messageReply(13, std::string("\xff\xff\xff", 3), 6) << -3;
}

void TestCacheReaders::loginReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QCOMPARE(dynamicreplies::ReadLogin(reply), result);
}

void TestCacheReaders::shortMessageReply_data()
{
    QTest::addColumn<int>("stated");
    // Four lengths one byte apart, each too short for a message reply.
    for (int n = 40; n <= 43; ++n)
        QTest::addRow("%d bytes", n) << n;
}

void TestCacheReaders::shortMessageReply()
{
    QFETCH(int, stated);
    // The packet states its length as 40 to 43 although the array behind it holds 64 KiB, so a
    // reader that checked against the array's size would not notice the end.
    const QByteArray reply = buffer(ByteWriter().header(19).u32(0).bytes(stated));
    QString text;
    StatisticsMap table;
    OnlineMap online;
    // All four readers get the same bytes and must throw, not return their failure value: a
    // cut-off packet is kept apart from an error reply.
    QCOMPARE(textOf([&] { dynamicreplies::ReadLogin(reply); }), kOverrun);
    QCOMPARE(textOf([&] { dynamicreplies::ReadMaxOnlineCount(reply, text); }), kOverrun);
    QCOMPARE(textOf([&] { dynamicreplies::ReadStatistics(reply, table); }), kOverrun);
    QCOMPARE(textOf([&] { dbservicereplies::ReadOnlineMachines(reply, online); }), kOverrun);
}

void TestCacheReaders::maxOnlineCount_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    vn_msg::vservice::com::querymaxonlinecount_ack ack;
    ack.set_onlinecount(173);
    // "unchanged" is what the test puts into the text beforehand, so this row also checks that a
    // success leaves the caller's text alone.
    QTest::newRow("count") << messageReply(19, ack.SerializeAsString()) << 173 << "unchanged";
    ack.set_onlinecount(0x7FFFFFFFu);
    QTest::newRow("2^31-1") << messageReply(19, ack.SerializeAsString()) << 0x7FFFFFFF << "unchanged";
    ack.set_onlinecount(0x80000000u);
    // One more than a signed int can hold. It is refused with -1, not returned as a negative
    // count, and the text stays untouched, so -1 does not always come with a message.
    QTest::newRow("2^31") << messageReply(19, ack.SerializeAsString()) << -1 << "unchanged";
    // The server's own text is handed on; with no reply at all, the next row expects a fixed text
    // from the reader.
    QTest::newRow("error status") << errorReply(19, QStringLiteral("没有数据")) << -1 << "没有数据";
    QTest::newRow("no reply") << QByteArray() << -1 << "执行命令失败.";
}

void TestCacheReaders::maxOnlineCount()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QString, text);
    QString errorText = QStringLiteral("unchanged");
    QCOMPARE(dynamicreplies::ReadMaxOnlineCount(reply, errorText), result);
    QCOMPARE(errorText, text);
}

void TestCacheReaders::statistics()
{
    // Two replies are read into one table, as from two servers: entries are keyed by clientip and
    // add up over the calls. The online time is svrtime minus acceptime.
    vn_msg::vdiskless::com::getclientstatistic_ack first;
    first.set_svrtime(100);
    auto *a = first.add_tstatistic();
    a->set_clientip(0x0A01A8C0);
    a->set_acceptime(160); // wraps: 100 - 160 modulo 2^32
    a->set_svrip(1);
    // 2^40 does not fit in 32 bits; cut down to them it would be 0.
    a->set_totalsendbytes(1ull << 40);
    a->set_writedriver(3);
    auto *b = first.add_tstatistic();
    b->set_clientip(0x0B01A8C0);
    b->set_acceptime(40);
    vn_msg::vdiskless::com::getclientstatistic_ack second;
    second.set_svrtime(5000);
    auto *c = second.add_tstatistic();
    c->set_clientip(0x0A01A8C0);
    c->set_acceptime(1000);
    c->set_svrip(2);

    StatisticsMap table;
    QVERIFY(dynamicreplies::ReadStatistics(messageReply(14, first.SerializeAsString()), table));
    QCOMPARE(table.size(), size_t(2));
    // -60 in unsigned arithmetic is 4294967236; the reader neither clamps it to 0 nor rejects the
    // entry.
    QCOMPARE(table[0x0A01A8C0]->onlineSeconds, quint32(100 - 160));
    QCOMPARE(table[0x0A01A8C0]->totalsendbytes, 1ull << 40);
    QCOMPARE(table[0x0B01A8C0]->onlineSeconds, 60u);
    QVERIFY(dynamicreplies::ReadStatistics(messageReply(14, second.SerializeAsString()), table));
    QCOMPARE(table[0x0A01A8C0]->svrip, 2u); // the later server's entry replaces
    // 5000 - 1000, from the second reply's own svrtime and not the first one's 100.
    QCOMPARE(table[0x0A01A8C0]->onlineSeconds, 4000u);
    // A failed read returns false and leaves the table as it was, so the two entries must still be
    // there afterwards.
    QVERIFY(!dynamicreplies::ReadStatistics(errorReply(14, QStringLiteral("x")), table));
    QVERIFY(!dynamicreplies::ReadStatistics(QByteArray(), table));
    QCOMPARE(table.size(), size_t(2));
}

void TestCacheReaders::mirrors()
{
    vn_msg::vdiskless::com::getallmirrorinfo_ack ack;
    auto *m = ack.add_tmirrorinfo();
    m->set_mirrorid(7);
    m->set_mirrorname(u8"win10 镜像");
    m->set_confignum(1);
    auto *cfg = m->add_vmirrorconfig();
    cfg->set_mirrorconfigid(70);
    // States 5, while the lists below hold 4, 3 and 4 entries. The three lists are read side by
    // side, so only the first 3 places have an id, a time and a name; going by the 5 would run
    // past their ends.
    cfg->set_restorenum(5);
    for (quint32 k = 0; k < 4; ++k)
        cfg->add_restoreid(k + 1);
    for (quint32 k = 0; k < 3; ++k)
        cfg->add_rstupdatetime(1000 + k);
    for (quint32 k = 0; k < 4; ++k)
        cfg->add_restorename("p" + std::to_string(k));
    // The same id twice in one reply: the later entry wins, so "new" is expected and the map has
    // one record for 9.
    auto *dup = ack.add_tmirrorinfo();
    dup->set_mirrorid(9);
    dup->set_mirrorname("old");
    auto *later = ack.add_tmirrorinfo();
    later->set_mirrorid(9);
    later->set_mirrorname("new");

    MirrorMap mirrors;
    // An entry from before the read that the reply does not name. It must be gone afterwards:
    // unlike the statistics table, the map is replaced, and the size of 2 counts only ids 7 and 9.
    mirrors[1].mirrorname = QStringLiteral("gone");
    QVERIFY(dynamicreplies::ReadMirrors(messageReply(16, ack.SerializeAsString()), mirrors));
    QCOMPARE(mirrors.size(), size_t(2));
    const MirrorRecord seven = mirrors[7];
    QCOMPARE(seven.mirrorname, QStringLiteral("win10 镜像"));
    // The reply does not set a port; it is worked out from the mirror's id, here 6067.
    QCOMPARE(seven.startport, quint16(6060 + 7));
    QCOMPARE(seven.configs.size(), 1);
    QCOMPARE(seven.configs[0].restoreids, (QList<quint32>{1, 2, 3})); // the shortest list holds 3
    QCOMPARE(seven.configs[0].restoreupdatetimes, (QList<quint32>{1000, 1001, 1002}));
    QCOMPARE(seven.configs[0].restorenames, (QList<QString>{"p0", "p1", "p2"}));
    QCOMPARE(mirrors[9].mirrorname, QStringLiteral("new"));

    // The old content is given up only for a good reply; after an error the two mirrors are still
    // there.
    QVERIFY(!dynamicreplies::ReadMirrors(errorReply(16, QStringLiteral("x")), mirrors));
    QCOMPARE(mirrors.size(), size_t(2));
}

void TestCacheReaders::areas()
{
    ByteWriter w;
    // After the header come the number of rows and the number of columns, then the cells row by
    // row.
    w.header(0x102).u32(3).u32(2);
    w.text(QStringLiteral("{A1}")).text(QStringLiteral("一区"));
    // The reader skips the row with this fixed id, so three rows give two records, and the row
    // behind it must still be read from the right place.
    w.text(QStringLiteral("{3907ba13-3f08-4b07-bfc9-20759cf80bb9}")).text(QStringLiteral("reserved"));
    w.text(QStringLiteral("{A0}")).text(QStringLiteral("零区"));
    QList<AreaRecord> areas;
    QCOMPARE(dbservicereplies::ReadAreas(buffer(w.bytes()), [&](const AreaRecord &a) { areas.append(a); }), 0);
    QCOMPARE(areas.size(), 2);
    QCOMPARE(areas[0].AID, QStringLiteral("{A1}"));
    QCOMPARE(areas[1].name, QStringLiteral("零区"));
}

// For a repeated name the first value stays, the opposite of the mirrors. Names differ by case, so
// four rows leave three options.
void TestCacheReaders::options()
{
    ByteWriter w;
    w.header(0x102).u32(4).u32(2);
    w.text(QStringLiteral("userid")).text(QStringLiteral("first"));
    w.text(QStringLiteral("userid")).text(QStringLiteral("second"));
    w.text(QStringLiteral("UserId")).text(QStringLiteral("case"));
    // The longest value still accepted; longNames shows that 1040 units throw.
    w.text(QStringLiteral("long")).longText(1039);
    OptionMap options;
    QCOMPARE(dbservicereplies::ReadOptions(buffer(w.bytes()), options, PacketReader::kOptionValueLimit), 0);
    QCOMPARE(options.size(), size_t(3));
    QCOMPARE(options[QStringLiteral("userid")], QStringLiteral("first"));
    QCOMPARE(options[QStringLiteral("UserId")], QStringLiteral("case"));
    QCOMPARE(options[QStringLiteral("long")].size(), 1039);
}

void TestCacheReaders::longNames_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("error");
    // The last length that passes and the first that throws. One row of this table serves three
    // readers, the third with its length shifted to a higher limit.
    QTest::newRow("63") << 63 << QString();
    QTest::newRow("64") << 64 << kTooLong;
}

void TestCacheReaders::longNames()
{
    QFETCH(int, units);
    QFETCH(QString, error);
    ByteWriter clients;
    // One row of five columns, with the long text in the first.
    clients.header(0x102).u32(1).u32(5).longText(quint32(units)).text(QString()).text(QString()).u32(1).u32(2);
    ServiceClientMap map;
    QString text;
    QCOMPARE(textOf([&] { dbservicereplies::ReadClientPage(buffer(clients.bytes()), map, text); }), error);

    ByteWriter addresses;
    addresses.header(0x102).u32(1).u32(4).longText(quint32(units)).u32(0x0100A8C0).u32(1).u32(1);
    QVector<ServerAddressRecord> list;
    QCOMPARE(textOf([&] { dbservicereplies::ReadAddresses(buffer(addresses.bytes()), list); }), error);
    // Only the accepted length is expected to leave a record. The lowest byte of the number is the
    // first part of the address: C0 is 192, A8 is 168, then 0 and 1.
    if (error.isEmpty())
        QCOMPARE(list[0].ipText, QStringLiteral("192.168.0.1"));

    ByteWriter option;
    // Moves the same two cases to the option limit: 63 becomes 1039 and passes, 64 becomes 1040
    // and throws.
    option.header(0x102).u32(1).u32(2).text(QStringLiteral("v")).longText(quint32(units + 1040 - 64));
    OptionMap options;
    QCOMPARE(textOf([&] {
                 dbservicereplies::ReadOptions(buffer(option.bytes()), options, PacketReader::kOptionValueLimit);
             }),
             error);
}

void TestCacheReaders::disklessClientCells()
{
    // Each number tells its own place, so a field filled from a neighbouring column shows a wrong
    // value. The entries set by hand below test the narrowing to smaller types.
    QVector<quint32> numbers(39);
    for (int i = 0; i < 39; ++i)
        numbers[i] = quint32(1000 + i);
    numbers[0] = 0x0A01A8C0; // ip
    // 258 is 0x102; the field keeps the low byte, 2.
    numbers[5] = 258;        // boottype
    // Any number but 0 has to read as true, not just 1.
    numbers[7] = 7;          // dhcp
    numbers[8] = 0;          // admin
    // One step above the 16-bit range: the field keeps the lower 16 bits, 1920.
    numbers[24] = 65536 + 1920; // resolutionx
    ByteWriter w;
    w.header(0x102).u32(2).u32(41);
    disklessRow(w, QStringLiteral("PC01"), numbers);
    // The second row, all zeros, shows that the first was read to its exact end.
    disklessRow(w, QStringLiteral("PC02"), {});
    QVector<ClientInfoPtr> rows;
    QCOMPARE(clientinforeplies::ReadPage(buffer(w.bytes()), [&](ClientInfoPtr c) { rows.append(c); }), 0);
    QCOMPARE(rows.size(), 2);
    const CLIENT_INFO &c = *rows[0];
    QCOMPARE(c.MACHINE, QStringLiteral("PC01"));
    QCOMPARE(c.ip, 0x0A01A8C0u);
    QCOMPARE(c.boottype, quint8(2));
    QCOMPARE(c.dhcp, true);
    QCOMPARE(c.admin, false);
    QCOMPARE(c.resolutionx, quint16(1920));
    // Each field from its column of the select (1000 + position - 3).
    QCOMPARE(c.cachesize, 1022u);
    QCOMPARE(c.ssdimageid, 1017u);
    QCOMPARE(c.dpiscaling, 1027u);
    QCOMPARE(c.gpuscaling, 1033u);
    QCOMPARE(c.set3ddisplay, 1038u);
    QCOMPARE(c.pnpoption, 1032u);
    QCOMPARE(rows[1]->ip, 0u);
}

void TestCacheReaders::disklessNameLimit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("error");
    // The machine name of a diskless client may have up to 259 units, far more than the 63 of the
    // names in longNames.
    QTest::newRow("259") << 259 << QString();
    QTest::newRow("260") << 260 << kTooLong;
}

void TestCacheReaders::disklessNameLimit()
{
    QFETCH(int, units);
    QFETCH(QString, error);
    ByteWriter w;
    // The count of 41 columns has to match the cells written: two texts and the 39 zeros of the
    // loop.
    w.header(0x102).u32(1).u32(41).longText(quint32(units)).text(QString());
    for (int i = 0; i < 39; ++i)
        w.u32(0);
    int rows = 0;
    QCOMPARE(textOf([&] { clientinforeplies::ReadPage(buffer(w.bytes()), [&](ClientInfoPtr) { ++rows; }); }),
             error);
    // A name that is too long throws before its row is handed over, so the callback must not have
    // run.
    QCOMPARE(rows, error.isEmpty() ? 1 : 0);
}

void TestCacheReaders::disklessPageStatement()
{
    // The statement is compared down to its tabs, so tidying its white space breaks this test. The
    // first argument is the limit, the second the offset.
    const QString s = clientinforeplies::PageStatement(100, 200).toString();
    QVERIFY(s.startsWith(QLatin1String("select MACHINE,mac,ip,mark,gate,dns,dns2,boottype,bootmethod,dhcp,\t")));
    QVERIFY(s.endsWith(QLatin1String("physx,set3ddisplay\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tfrom tClient limit 100 offset 200")));
    QCOMPARE(s.count(QLatin1Char('\t')), 80);
    // Five runs of 16 tabs make up the 80. QString::count also finds overlapping matches, so a run
    // of 17 would count twice.
    QCOMPARE(s.count(QStringLiteral("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t")), 5);
}

QTEST_GUILESS_MAIN(TestCacheReaders)
#include "tst_cachereaders.moc"
