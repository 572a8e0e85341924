// Service table, header, keepalive, echo checks, SQL request and message packets.

#include "ByteWriter.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/ServiceTable.h"
#include "connection/SqlPacket.h"

#include <QtTest>

#include <algorithm>

#include <stdexcept>
#include <vector>

// Pins down packet layouts and the service table by comparing the code under test with bytes and
// values written out by hand. Each data-driven test fetches one row, builds the expected packet
// from a hex string or ByteWriter, and compares whole packets, so a shifted or byte-swapped field
// shows up. Replies are passed in as heap copies of the exact size, which makes a read past the
// end visible to AddressSanitizer. The service table is also checked against the settings table,
// because both hold port defaults. Declaring ConfigKey as a metatype lets it be a test column,
// since Qt Test carries column values by metatype.
Q_DECLARE_METATYPE(ConfigKey)

class TestPacketFormats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot named x_data first, to fill the table, and then runs x once per row.
    // The pairing is by name alone, so the two must be renamed together. A slot without a _data
    // partner runs once.
    void serviceTable_data();
    void serviceTable();
    void portSettingsAreTheServiceTable();
    void unknownService_data();
    void unknownService();
    void servicePort_data();
    void servicePort();
    void keepalive_data();
    void keepalive();
    void echo_data();
    void echo();
    void sqlRequest_data();
    void sqlRequest();
    void messagePacket_data();
    void messagePacket();
    void readMessage_data();
    void readMessage();
};

// The expected key holds the service in its high byte and the port kind in its low byte: service 8
// with kind 2 gives 0x0802. Rows of kind 2 expect section key "dbtport" and keepalive 0x101, rows
// of kind 1 expect "externtport".
void TestPacketFormats::serviceTable_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("port");
    QTest::addColumn<uint>("keepalive");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<ConfigKey>("portKey");

    using C = ConfigKey;
    QTest::newRow("vservice db") << 8 << 2 << 0x0802 << 8001u << 0x101u << "vservice" << "dbtport" << C::VServiceDbPort;
    QTest::newRow("vgamemgr db") << 4 << 2 << 0x0402 << 7001u << 0x101u << "vgamemgr" << "dbtport" << C::VGameMgrDbPort;
    QTest::newRow("vdiskless db") << 5 << 2 << 0x0502 << 6001u << 0x101u << "vdiskless" << "dbtport"
                                  << C::VDisklessDbPort;
    QTest::newRow("vsafecenter db") << 9 << 2 << 0x0902 << 9401u << 0x101u << "vsafecenter" << "dbtport"
                                    << C::VSafeCenterDbPort;
    // The keepalive here is 0, where the other three rows of kind 1 expect 1, so the command can't
    // be derived from the port kind alone.
    QTest::newRow("vservice ext") << 8 << 1 << 0x0801 << 8000u << 0u << "vservice" << "externtport"
                                  << C::VServiceExternPort;
    QTest::newRow("vgamemgr ext") << 4 << 1 << 0x0401 << 7000u << 1u << "vgamemgr" << "externtport"
                                  << C::VGameMgrExternPort;
    QTest::newRow("vdiskless ext") << 5 << 1 << 0x0501 << 6000u << 1u << "vdiskless" << "externtport"
                                   << C::VDisklessExternPort;
    QTest::newRow("vsafecenter ext") << 9 << 1 << 0x0901 << 9400u << 1u << "vsafecenter" << "externtport"
                                     << C::VSafeCenterExternPort;
}

void TestPacketFormats::serviceTable()
{
    QFETCH(int, service);
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(uint, port);
    QFETCH(uint, keepalive);
    QFETCH(QString, section);
    QFETCH(QString, keyName);
    QFETCH(ConfigKey, portKey);

    const auto id = ServiceId(service);
    const auto pk = PortKind(kind);
    // The key is checked first because the lookup below relies on the same packing.
    QCOMPARE(int(ServiceKey(id, pk)), key);
    const ServiceInfo *info = FindServiceInfo(id, pk);
    QVERIFY(info != nullptr);
    // This compares pointers, not contents: looking up by service and kind and looking up by
    // packed key must reach the same row object.
    QCOMPARE(info, FindServiceInfo(quint16(key)));
    QCOMPARE(info->defaultPort, port);
    QCOMPARE(info->keepaliveCommand, keepalive);
    QCOMPARE(info->section, section);
    QCOMPARE(info->key, keyName);
    // The data function lists eight different keys and each must be found, so a size of eight also
    // proves that the table has no further rows.
    QCOMPARE(g_serviceTable.size(), size_t(8));
    // The settings table holds the same port under the same section and name.
    QCOMPARE(info->portKey, portKey);
    const ConfigKeyInfo &setting = configKeyInfo(portKey);
    QCOMPARE(QString(setting.section), section);
    QCOMPARE(QString(setting.key), keyName);
    QVERIFY(setting.isNumber);
    QCOMPARE(uint(setting.defaultNumber), port);
}

void TestPacketFormats::portSettingsAreTheServiceTable()
{
    // Every port the settings table knows (a key named like a service port) is a
    // row of the service table, and every row's port is a settings key: one list
    // of port defaults, read from both sides.
    int portKeys = 0;
    // Walks every setting by index, so ConfigKey values must run from 0 without gaps and Count
    // must stay last.
    for (int i = 0; i < int(ConfigKey::Count); ++i) {
        const ConfigKeyInfo &setting = configKeyTable()[i];
        const QString key(setting.key);
        if (key != QLatin1String("dbtport") && key != QLatin1String("externtport"))
            continue;
        ++portKeys;
        const auto row = std::find_if(g_serviceTable.begin(), g_serviceTable.end(),
                                      [&](const auto &r) { return r.second.portKey == setting.id; });
        // QVERIFY2 returns from the test on failure, so the end iterator is not dereferenced on
        // the next line. The message gives section and key, for example "vdiskless.dbtport".
        QVERIFY2(row != g_serviceTable.end(), qPrintable(QString(setting.section) + QLatin1Char('.') + key));
        QCOMPARE(row->second.defaultPort, quint32(setting.defaultNumber));
    }
    // The loop only proves that each port setting has a row. Equal counts supply the other
    // direction: a row whose port setting is missing, or is named differently, would leave
    // portKeys smaller than the table.
    QCOMPARE(portKeys, int(g_serviceTable.size()));
}

void TestPacketFormats::unknownService_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("kind");
    QTest::newRow("service 7 db") << 7 << 2;
    QTest::newRow("service 7 ext") << 7 << 1;
    QTest::newRow("kind 0") << 8 << 0;
    QTest::newRow("kind 3") << 8 << 3;
    // Service 2 with kind 8 packs to 0x0208, the byte-swapped form of the valid 0x0802. It must
    // find nothing, which guards the order of the two bytes in the key.
    QTest::newRow("swapped bytes") << 2 << 8;
}

void TestPacketFormats::unknownService()
{
    QFETCH(int, service);
    QFETCH(int, kind);
    QVERIFY(FindServiceInfo(ServiceId(service), PortKind(kind)) == nullptr);
}

// A configured number is reduced to its low 16 bits, neither clamped nor rejected: 70000 - 65536 =
// 4464, 65536 becomes 0 and -1 becomes 65535.
void TestPacketFormats::servicePort_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << 8001 << 8001;
    QTest::newRow("highest") << 65535 << 65535;
    QTest::newRow("above 16 bits") << 70000 << 4464;
    QTest::newRow("exactly 65536") << 65536 << 0;
    QTest::newRow("negative") << -1 << 65535;
}

void TestPacketFormats::servicePort()
{
    QFETCH(int, configured);
    QFETCH(int, port);
    QCOMPARE(int(ServicePort(configured)), port);

    // The hook is asked with the row's section, key and default port.
    const ServiceInfo *info = FindServiceInfo(ServiceId::VDiskless, PortKind::DbtPort);
    QVERIFY(info != nullptr);
    QString seenSection, seenKey;
    int seenDefault = 0;
    // The hook ignores the default it is offered and returns the row's configured number, so the
    // result shows that a hook's answer is narrowed to 16 bits just like a plain number. The
    // captured arguments show what it was asked.
    const quint16 got = ServicePort(*info, [&](const QString &s, const QString &k, int d) {
        seenSection = s;
        seenKey = k;
        seenDefault = d;
        return configured;
    });
    QCOMPARE(int(got), port);
    QCOMPARE(seenSection, QStringLiteral("vdiskless"));
    QCOMPARE(seenKey, QStringLiteral("dbtport"));
    QCOMPARE(seenDefault, 6001);
}

// The bytes are spelled out as hex rather than made with ByteWriter. Read in little-endian groups
// of four after the magic "btr.", they are length 0x28 = 40, the command, flag 1, version 256 and
// status 0, followed by 16 zero bytes.
void TestPacketFormats::keepalive_data()
{
    QTest::addColumn<uint>("command");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("dbtport 0x101") << 0x101u
        << QByteArray("6274722e28000000010100000100000000010000000000000000000000000000"
                      "0000000000000000");
    QTest::newRow("vservice externtport 0") << 0u
        << QByteArray("6274722e28000000000000000100000000010000000000000000000000000000"
                      "0000000000000000");
    QTest::newRow("externtport 1") << 1u
        << QByteArray("6274722e28000000010000000100000000010000000000000000000000000000"
                      "0000000000000000");
}

void TestPacketFormats::keepalive()
{
    QFETCH(uint, command);
    QFETCH(QByteArray, hex);
    const QByteArray expected = QByteArray::fromHex(hex);
    QCOMPARE(expected.size(), 40);
    QCOMPARE(BuildKeepalive(command), expected);

    // The buffer is larger than a header and filled with 0x5A, so a write beyond byte 39 would
    // change buffer[40].
    std::vector<char> buffer(64, '\x5A');
    WriteKeepalive(buffer.data(), command);
    QCOMPARE(QByteArray(buffer.data(), 40), expected);
    QCOMPARE(buffer[40], '\x5A');   // writes exactly the header
}

// The two checks differ in what they ignore. EchoesHeader compares magic, command, flag and
// version but tolerates a different length (bytes 4 to 7) or status (20 to 23), so a reply with an
// error status still counts as an echo. EchoesFirst24 accepts no difference in bytes 0 to 23. Both
// ignore the reserved bytes from 24 on.
void TestPacketFormats::echo_data()
{
    QTest::addColumn<int>("offset");     // byte of the reply that differs; -1 none
    QTest::addColumn<int>("replySize");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("first24");

    QTest::newRow("identical") << -1 << 40 << true << true;
    QTest::newRow("magic") << 0 << 40 << false << false;
    QTest::newRow("magic last byte") << 3 << 40 << false << false;
    QTest::newRow("length") << 4 << 40 << true << false;
    QTest::newRow("command") << 8 << 40 << false << false;
    QTest::newRow("command high byte") << 11 << 40 << false << false;
    QTest::newRow("flag") << 12 << 40 << false << false;
    QTest::newRow("version") << 16 << 40 << false << false;
    QTest::newRow("status") << 20 << 40 << true << false;
    QTest::newRow("status high byte") << 23 << 40 << true << false;
    QTest::newRow("reserved first") << 24 << 40 << true << true;
    QTest::newRow("reserved last") << 39 << 40 << true << true;
    QTest::newRow("reply of 24 bytes") << -1 << 24 << true << true;
    // The sizes separate the two checks: at 23 bytes the fields EchoesHeader compares, which end
    // at byte 19, are complete, but EchoesFirst24 lacks one byte. At 19 bytes the version is cut
    // as well and both must refuse.
    QTest::newRow("reply of 23 bytes") << -1 << 23 << true << false;
    QTest::newRow("reply of 19 bytes") << -1 << 19 << false << false;
}

void TestPacketFormats::echo()
{
    QFETCH(int, offset);
    QFETCH(int, replySize);
    QFETCH(bool, header);
    QFETCH(bool, first24);

    const QByteArray request = ByteWriter().header(0x102).bytes();
    QByteArray reply = request;
    // Flipping the lowest bit guarantees a changed byte whatever its value, and touches no other
    // byte.
    if (offset >= 0)
        reply[offset] = char(reply[offset] ^ 0x01);
    const auto exact = exactCopy(reply, replySize);
    QCOMPARE(EchoesHeader(request.constData(), 40, exact.get(), size_t(replySize)), header);
    QCOMPARE(EchoesFirst24(request.constData(), 40, exact.get(), size_t(replySize)), first24);
}

void TestPacketFormats::sqlRequest_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QByteArray>("expected");

    // An empty statement still carries its count of 0 and the two-byte terminator, so the length
    // field is 0x2e = 46.
    QTest::newRow("empty")
        << QString()
        << QByteArray::fromHex("6274722e2e000000020100000100000000010000000000000000000000000000"
                               "0000000000000000" "00000000" "0000");
    // The statement has 57 units, which gives the count 0x39 and the total 46 + 2 * 57 = 160, the
    // 0xa0 in the length field.
    const QByteArray serverList = QByteArray::fromHex(
        "6274722ea0000000020100000100000000010000000000000000000000000000"
        "000000000000000039000000730065006c0065006300740020005b0073006500"
        "72007600650072005d002c005b00690070005d002c005b006d00610063005d00"
        "2c005b006d00610073006b005d002c005b0065006e00610062006c0065006400"
        "5d002000660072006f006d0020005b007400490070004d00670072005d000000");
    QTest::newRow("server list") << QStringLiteral(
        "select [server],[ip],[mac],[mask],[enabled] from [tIpMgr]") << serverList;

    // CJK and a character outside the BMP (two units, counted as two).
    const QString wide = QString::fromUtf8("select * from [t表] where n='\xF0\x9F\x98\x80'");
    QTest::newRow("wide") << wide << ByteWriter().header(0x102).text(wide).bytes();
}

void TestPacketFormats::sqlRequest()
{
    QFETCH(QString, statement);
    QFETCH(QByteArray, expected);
    const QByteArray packet = BuildSqlRequest(statement);
    QCOMPARE(packet.toHex(), expected.toHex());
    // The fixed 46 bytes are the 40-byte header, the 4-byte count and the 2-byte terminator.
    // QString::size() counts UTF-16 units, so a surrogate pair adds four bytes.
    QCOMPARE(packet.size(), 46 + 2 * statement.size());
}

void TestPacketFormats::messagePacket_data()
{
    QTest::addColumn<uint>("command");
    QTest::addColumn<uint>("flag");
    QTest::addColumn<QByteArray>("message");

    // The literal is split because a hex escape takes every hex digit that follows it: "\x03abc"
    // would be read as one escape instead of byte 3 and three letters.
    QTest::newRow("login, flag 6") << 0x2001u << 6u << QByteArray("\x0a\x03" "abc", 5);
    QTest::newRow("empty message") << 0x3005u << 1u << QByteArray();
    // The explicit size is needed here, as without it the byte array would end at the first zero.
    // The packet must carry zero bytes through unchanged.
    QTest::newRow("zero bytes inside") << 0x10u << 1u << QByteArray("\0\0\x01\0", 4);
}

void TestPacketFormats::messagePacket()
{
    QFETCH(uint, command);
    QFETCH(uint, flag);
    QFETCH(QByteArray, message);

    ByteWriter w;
    w.header(command, 0, flag).u32(quint32(message.size()));
    // The message is appended after bytes() has patched the length, so the total has to be passed
    // in: 40 for the header, 4 for the byte count, plus the message. The login row gives 49.
    // Unlike SQL text, a message has no terminator.
    const QByteArray expected = w.bytes(44 + message.size()) + message;

    QCOMPARE(BuildMessagePacket(command, flag, message).toHex(), expected.toHex());
    // Built with an explicit size so that zero bytes survive. The std::string form must yield the
    // same packet as the QByteArray form.
    const std::string asString(message.constData(), size_t(message.size()));
    QCOMPARE(BuildMessagePacket(command, flag, asString).toHex(), expected.toHex());

    // A bare request: only the header, length 40.
    const QByteArray bare = BuildBareRequest(command, flag);
    QCOMPARE(bare.toHex(), ByteWriter().header(command, 0, flag).bytes().toHex());
}

void TestPacketFormats::readMessage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error");

    const QByteArray body("\x08\x96\x01", 3);
    // The length 47 is 40 + 4 + 3 and is passed explicitly because the body is added afterwards.
    const QByteArray good = ByteWriter().header(0x2001).u32(3).bytes(47) + body;
    QTest::newRow("message") << good << body << QString();
    QTest::newRow("empty message") << ByteWriter().header(0x2001).u32(0).bytes() << QByteArray()
                                   << QString();
    // These sizes cut into the four count bytes. The length field is set to the same size, so both
    // ends agree and only the incomplete count can cause the error.
    for (int size = 40; size <= 43; ++size) {
        const QByteArray shortReply = ByteWriter().header(0x2001).u32(0).bytes(size).left(size);
        QTest::newRow(qPrintable(QStringLiteral("reply of %1 bytes").arg(size)))
            << shortReply << QByteArray() << "packageex out of range";
    }
    // A count of 4 would end at byte 48, one past the 47 that are present.
    QTest::newRow("count one past the end")
        << ByteWriter().header(0x2001).u32(4).bytes(47) + body << QByteArray()
        << "packageex out of range";
    // In 32-bit arithmetic 44 + 0xFFFFFFFF wraps to 43, which would look as if it fitted into 47
    // bytes. The row requires a bound check that does not wrap.
    QTest::newRow("count 0xFFFFFFFF")
        << ByteWriter().header(0x2001).u32(0xFFFFFFFFu).bytes(47) + body << QByteArray()
        << "packageex out of range";
    // The two rows from here on make the two ends disagree, once with 46 bytes arrived and a field
    // of 47, once the other way round. The message needs 47 bytes, so whichever end is smaller
    // must decide.
    QTest::newRow("length field above the bytes that arrived")
        << ByteWriter().header(0x2001).u32(3).bytes(47) + body.left(2) << QByteArray()
        << "packageex out of range";
    QTest::newRow("length field below the bytes that arrived")
        << ByteWriter().header(0x2001).u32(3).bytes(46) + body << QByteArray()
        << "packageex out of range";
}

void TestPacketFormats::readMessage()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, message);
    QFETCH(QString, error);

    const auto exact = exactCopy(reply, reply.size());
    // Both outcomes are checked: a read that succeeds where an error was expected stops at
    // QVERIFY2, and an unexpected out_of_range fails the comparison of its text with the empty
    // error. The handler takes no other exception type.
    try {
        const QByteArray got = ReadMessageBytes(exact.get(), size_t(reply.size()));
        QVERIFY2(error.isEmpty(), "the read should have failed");
        QCOMPARE(got, message);
    } catch (const std::out_of_range &e) {
        QCOMPARE(QString::fromLatin1(e.what()), error);
    }
}

// The guiless main creates no GUI application, so the test runs without a display. The generated
// .moc must be included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPacketFormats)
#include "tst_packetformats.moc"
