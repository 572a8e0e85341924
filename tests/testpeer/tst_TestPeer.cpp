// The fake cafe server, checked byte by byte with a raw socket client.
#include "RawClient.h"

#include "common/Loopback.h"
#include "common/Waits.h"

#include "TestPeer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using namespace testpeer;

// Lets Faults travel inside a QVariant, which addColumn and QFETCH need for the data tables. It
// stands at global scope because the macro specialises a Qt template, and ahead of the first
// function that relies on it.
Q_DECLARE_METATYPE(testpeer::Faults)

namespace {

// Wire bytes written out here by hand, apart from the peer's own framing code.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    // Lowest byte first, whatever the byte order of the host: 0x102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// The reverse of u32. Reading the bytes as unsigned keeps a byte of 0x80 or more from being
// sign-extended over the higher ones. The caller makes sure that four bytes exist at offset.
quint32 le32(const QByteArray &b, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + offset);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A count of UTF-16 units, the units with their low byte first, then two zero bytes that the count
// leaves out: 6 + 2n bytes in all. The text ab gives 02 00 00 00, 61 00, 62 00, 00 00.
QByteArray text(const QString &s)
{
    QByteArray b = u32(quint32(s.size()));
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xff));
        b.append(char(c.unicode() >> 8));
    }
    return b + QByteArray(2, '\0');
}

// Builds the 40 fixed bytes: the tag, five u32 fields at offsets 4 to 20 and 16 zero bytes. The
// length means the whole packet, header included, and is written as given, so a test can announce
// bytes that it never sends.
QByteArray header(quint32 length, quint32 command, quint32 flag = 1, quint32 status = 0)
{
    return QByteArray("btr.") + u32(length) + u32(command) + u32(flag) + u32(256) + u32(status) +
           QByteArray(16, '\0');
}

// Keeps the length field true to the bytes: a body of 12 gives a length of 52.
QByteArray packet(quint32 command, const QByteArray &body, quint32 flag = 1, quint32 status = 0)
{
    return header(quint32(40 + body.size()), command, flag, status) + body;
}

QByteArray sqlPacket(const QString &sql)
{
    return packet(0x102, text(sql));
}

// The message is counted in bytes and has no terminator, unlike text(): abc makes a body of 7
// bytes and a packet of 47.
QByteArray messagePacket(quint32 command, const QByteArray &message)
{
    return packet(command, u32(quint32(message.size())) + message);
}

// An error keeps the command of the request. It differs from a result in its nonzero status and in
// its body, which is one text without row and column counts.
QByteArray errorReply(quint32 command, quint32 status, const QString &message)
{
    return packet(command, text(message), 1, status);
}

// Expected SQL reply; a QString cell is a text cell, anything else a u32.
QByteArray rowsReply(int columns, const QList<QVariantList> &rows)
{
    // The row count comes before the column count, then the cells row by row with no type tag
    // between them. A cell of the wrong kind therefore shifts all bytes after it. One row with the
    // single number 1 makes a body of 12 bytes: 1, 1, 1.
    QByteArray body = u32(quint32(rows.size())) + u32(quint32(columns));
    for (const QVariantList &row : rows) {
        for (const QVariant &cell : row)
            body += cell.userType() == QMetaType::QString ? text(cell.toString()) : u32(cell.toUInt());
    }
    return packet(0x102, body);
}

// QVERIFY2 returns from the enclosing function on failure, so this belongs directly in a test
// method; inside a helper only the helper would end. The do-while makes it one statement and gives
// startError_ a scope of its own.
#define START(peer)                                                                                                    \
    do {                                                                                                               \
        QString startError_;                                                                                           \
        QVERIFY2((peer).start(&startError_), qPrintable(startError_));                                                 \
    } while (false)

// The port is asked of the peer at each use, which also suits a peer that picked a free port at
// start, so START comes first. The arguments are expanded more than once and should have no side
// effects.
#define CONNECT(client, peer, service, kind)                                                                           \
    QVERIFY2((client).connectTo((peer).address(), (peer).port(service, kind)),                                         \
             qPrintable(QStringLiteral("connect %1:%2").arg((peer).address()).arg((peer).port(service, kind))))

// What the client should observe under a fault. It passes through the data table as an int, so it
// needs no metatype of its own.
enum Outcome { Answered, Silent, ClosedAfterRequest, ClosedMidReply, WrongEcho, Oversize, ErrorText, Delayed };

} // namespace

// Each test builds its peers on loopback addresses that no other test here uses, so equal default
// ports do not collide; a new test should take a fresh address too. A slot ending in _data fills a
// table, and Qt runs the slot it is named after once per row.
class TestPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void serverListQuery();
    void selectEncodesCells_data();
    void selectEncodesCells();
    void writeStatementsAnswerNoRows();
    void sqlErrorAnswersStatusAndText_data();
    void sqlErrorAnswersStatusAndText();
    void keepaliveIsEchoed_data();
    void keepaliveIsEchoed();
    void handlersAnswerMessages_data();
    void handlersAnswerMessages();
    void faultSwitches_data();
    void faultSwitches();
    void faultCountAndPredicate();
    void badLengthIsRejected_data();
    void badLengthIsRejected();
    void requestLogRecordsRequests();
    void listeningCanBeRefusedAndResumed();
    void twoPeersShareDefaultPorts();
    void freePortsArePicked();
    void startFailsOnTakenPort();
    void stopEndsBusyAndIdleConnections_data();
    void stopEndsBusyAndIdleConnections();
};

void TestPeerTest::serverListQuery()
{
    TestPeer peer(loopback::address(11));
    // The second name holds a quote, which would end an SQL string literal early if it were pasted
    // in as it is, and characters that need both bytes of a UTF-16 unit.
    QVERIFY(peer.seedIpMgr({
        {QStringLiteral("SERVER1"), loopback::address(11), QStringLiteral("00-16-3E-00-00-01"),
         QStringLiteral("255.255.255.0"), 1},
        {QStringLiteral("服务器'二"), QStringLiteral("192.168.1.10"), QStringLiteral("AA-BB-CC-DD-EE-FF"),
         QStringLiteral("255.255.0.0"), 0},
    }));
    START(peer);

    const QString sql = QStringLiteral("select [server],[ip],[mac],[mask],[enabled] from [tIpMgr]");
    const QByteArray request = sqlPacket(sql);
    // The statement has 57 characters: 40 + 4 + 2 * 57 + 2 = 160.
    QCOMPARE(request.size(), 160);

    const QByteArray expected =
        packet(0x102, u32(2) + u32(5) + text(QStringLiteral("SERVER1")) + u32(loopback::value(11)) +
                          text(QStringLiteral("00-16-3E-00-00-01")) + u32(0x00FFFFFFu) + u32(1) +
                          text(QStringLiteral("服务器'二")) + u32(0x0A01A8C0u) +
                          text(QStringLiteral("AA-BB-CC-DD-EE-FF")) + u32(0x0000FFFFu) + u32(0));
    RawClient client;
    CONNECT(client, peer, Service::Management, PortKind::Db);
    QCOMPARE(client.exchange(request).toHex(), expected.toHex());
}

// The expected cells follow from the two rows that selectEncodesCells inserts, so a change to
// either needs a change to the other. A QString stands for a text cell and an unsigned value for a
// u32, as rowsReply reads them.
void TestPeerTest::selectEncodesCells_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QVariantList>>("rows");

    // The price 2.5 is cut to 2. A null follows the declared type of its column: empty text for
    // [note] in the first row, 0 for [num] in the second.
    QTest::newRow("declared types") << QStringLiteral("select [name],[num],[flag],[seen],[price],[note] from [tMix]")
                                    << 6
                                    << QList<QVariantList>{
                                           {QStringLiteral("abc"), 7u, 1u, 1700000000u, 2u, QStringLiteral("")},
                                           {QStringLiteral(""), 0u, 0u, 0u, 0u, QStringLiteral("x")},
                                       };
    // The table holds -1 and 4294967295, two different values that share the same low 32 bits,
    // hence two equal rows.
    QTest::newRow("u32 wrap of big and negative") << QStringLiteral("select [big] from [tMix]") << 1
                                                  << QList<QVariantList>{{0xFFFFFFFFu}, {4294967295u}};
    QTest::newRow("count") << QStringLiteral("select count(*) from [tMix]") << 1 << QList<QVariantList>{{2u}};
    // An expression has no declared column type to go by. The joined text is still expected as
    // text, and null + 1, which is null in SQL, as 0.
    QTest::newRow("text expression") << QStringLiteral("select 'n:' || [name], [num] + 1 from [tMix]") << 2
                                     << QList<QVariantList>{{QStringLiteral("n:abc"), 8u}, {QStringLiteral("n:"), 0u}};
    // An aggregate over no rows still yields one row, here holding null. It is expected as the
    // number 0, not as empty text.
    QTest::newRow("null expression is a number") << QStringLiteral("select max([num]) from [tMix] where 0") << 1
                                                 << QList<QVariantList>{{0u}};
    // The body is still 8 bytes long: 0 rows, then 2 columns.
    QTest::newRow("no rows keeps the column count") << QStringLiteral("select [name],[num] from [tMix] where 0") << 2
                                                    << QList<QVariantList>{};
    QTest::newRow("chinese text") << QStringLiteral("select '网吧' as [t]") << 1
                                  << QList<QVariantList>{{QStringLiteral("网吧")}};
    // An empty statement is answered like a result with nothing in it, not with an error.
    QTest::newRow("empty statement") << QString() << 0 << QList<QVariantList>{};
}

void TestPeerTest::selectEncodesCells()
{
    QFETCH(QString, sql);
    QFETCH(int, columns);
    QFETCH(QList<QVariantList>, rows);

    TestPeer peer(loopback::address(12));
    QString error;
    // The table is made directly in the peer's diskless database, so the select under test is the
    // only statement that crosses the wire.
    QVERIFY2(peer.exec(Service::Diskless,
                       QStringLiteral("create table [tMix] ([name] varchar(32), [num] integer, [flag] bool, "
                                      "[seen] datetime, [price] real, [note] text, [big] int);"
                                      "insert into [tMix] values ('abc', 7, 1, 1700000000, 2.5, null, -1);"
                                      "insert into [tMix] values ('', null, 0, 0, 0, 'x', 4294967295);"),
                       &error),
             qPrintable(error));
    START(peer);

    RawClient client;
    CONNECT(client, peer, Service::Diskless, PortKind::Db);
    QCOMPARE(client.exchange(sqlPacket(sql)).toHex(), rowsReply(columns, rows).toHex());
}

// Inserts, updates and deletes answer like a select without rows or columns: 48 bytes with both
// counts 0. The number of changed rows is not reported.
void TestPeerTest::writeStatementsAnswerNoRows()
{
    TestPeer peer(loopback::address(13));
    QVERIFY(peer.exec(Service::GameManager, QStringLiteral("create table [tOption] ([name] text, [value] text)")));
    START(peer);
    RawClient client;
    CONNECT(client, peer, Service::GameManager, PortKind::Db);

    // The order matters for the check at the end: a=1 and b=2 go in, b becomes 3, then a is
    // removed, which leaves one row.
    const QStringList statements = {
        QStringLiteral("insert into [tOption] ([name],[value]) values ('a','1'),('b','2')"),
        QStringLiteral("update [tOption] set [value]='3' where [name]='b'"),
        QStringLiteral("delete from [tOption] where [name]='a'"),
    };
    for (const QString &sql : statements)
        QCOMPARE(client.exchange(sqlPacket(sql)).toHex(), rowsReply(0, {}).toHex());

    // Asked of the peer itself and not over the socket, so a well-formed reply to a statement that
    // changed nothing would still fail the test.
    const QVector<QVariantList> left = peer.query(Service::GameManager, QStringLiteral("select * from [tOption]"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0], (QVariantList{QStringLiteral("b"), QStringLiteral("3")}));
}

// The first three texts are SQLite's own messages, passed on word for word, so the test depends on
// that wording.
void TestPeerTest::sqlErrorAnswersStatusAndText_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such table") << sqlPacket(QStringLiteral("select * from [tNope]"))
                                   << QStringLiteral("no such table: tNope");
    QTest::newRow("syntax") << sqlPacket(QStringLiteral("selec 1")) << QStringLiteral("near \"selec\": syntax error");
    // Each service has its own database: the diskless table is not seen here.
    QTest::newRow("other service's table") << sqlPacket(QStringLiteral("select * from [tLNPnp]"))
                                           << QStringLiteral("no such table: tLNPnp");
    // The count promises 100 characters, which is 200 bytes, but 4 bytes follow. The header's own
    // length of 48 is right, so the mistake lies in the body alone and earns an error reply
    // instead of a closed connection.
    QTest::newRow("count beyond the packet") << packet(0x102, u32(100) + QByteArray(4, 'a'))
                                             << QStringLiteral("malformed SQL request: 8 bytes of body");
}

void TestPeerTest::sqlErrorAnswersStatusAndText()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, message);

    TestPeer peer(loopback::address(14));
    // Exists for the diskless service alone, while the client below talks to the management
    // service.
    QVERIFY(peer.exec(Service::Diskless, QStringLiteral("create table [tLNPnp] ([id] integer)")));
    START(peer);
    RawClient client;
    CONNECT(client, peer, Service::Management, PortKind::Db);

    const QByteArray reply = client.exchange(request);
    QCOMPARE(reply.toHex(), errorReply(0x102, 1, message).toHex());
    // Checks the length field by arithmetic as well: 40 + 4 + 2, plus 2 for each character. The
    // message for tNope has 20 characters, which gives 86.
    QCOMPARE(int(le32(reply, 4)), 46 + 2 * message.size());
    // The connection goes on after an error.
    QCOMPARE(client.exchange(sqlPacket(QStringLiteral("select 5"))).toHex(), rowsReply(1, {{5u}}).toHex());
}

// Bare headers with several commands, services and port kinds. The last row has a command without
// a handler and a flag of 6, and still comes back as sent; an unhandled packet with a body gets an
// error instead, as a row of handlersAnswerMessages_data shows.
void TestPeerTest::keepaliveIsEchoed_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("0x101 on vservice dbtport") << int(Service::Management) << int(PortKind::Db) << header(40, 0x101);
    QTest::newRow("0 on vservice externtport") << int(Service::Management) << int(PortKind::Extern) << header(40, 0);
    QTest::newRow("1 on vgamemgr externtport") << int(Service::GameManager) << int(PortKind::Extern) << header(40, 1);
    QTest::newRow("0x101 on vsafecenter dbtport")
        << int(Service::SecurityCentre) << int(PortKind::Db) << header(40, 0x101);
    QTest::newRow("unhandled bare command, flag 6")
        << int(Service::Diskless) << int(PortKind::Extern) << header(40, 0x4d2, 6);
}

void TestPeerTest::keepaliveIsEchoed()
{
    QFETCH(int, service);
    QFETCH(int, kind);
    QFETCH(QByteArray, request);

    TestPeer peer(loopback::address(15));
    START(peer);
    RawClient client;
    CONNECT(client, peer, Service(service), PortKind(kind));
    // Three rounds on one connection show that an echo leaves it open and in step: a stray byte
    // after one reply would spoil the next.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client.exchange(request).toHex(), request.toHex());
}

// The expected replies match the handlers that handlersAnswerMessages installs, so the two have to
// be changed together.
void TestPeerTest::handlersAnswerMessages_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    const int mgmt = int(Service::Management);
    const int ext = int(PortKind::Extern);
    QTest::newRow("port handler, message reply")
        << mgmt << ext << messagePacket(0x20, "abc") << messagePacket(0x20, "cba");
    // The 0x20 handler belongs to the management extern port. The same packet on another service's
    // port finds no handler and is answered with status 1.
    QTest::newRow("port handler not on another port")
        << int(Service::Diskless) << ext << messagePacket(0x20, "abc")
        << errorReply(0x20, 1, QStringLiteral("no handler for command 0x20 on vdiskless.externtport"));
    // This handler was set without a port, so it is reached on a Db port too. Its reply is a lone
    // header with 3 in the status field.
    QTest::newRow("any-port handler, bare reply with status")
        << int(Service::GameManager) << int(PortKind::Db) << header(40, 0x21) << header(40, 0x21, 1, 3);
    QTest::newRow("error reply") << mgmt << ext << messagePacket(0x22, "") << errorReply(0x22, 2, QStringLiteral("不行"));
    // A raw reply goes out untouched: its command 0x99 and flag 6 differ from the 0x23 and 1 of
    // the request, which the other kinds of reply repeat.
    QTest::newRow("raw reply") << mgmt << ext << header(40, 0x23) << header(44, 0x99, 6) + u32(0);
    // Without the handler the statement would give a table of one row and one column, 52 bytes;
    // here the body is the single number 9, 44 bytes in all.
    QTest::newRow("handler by port number takes the place of SQL")
        << int(Service::GameManager) << int(PortKind::Db) << sqlPacket(QStringLiteral("select 1"))
        << packet(0x102, u32(9));
    // An exception does not cost the client its connection: it becomes an error reply with status
    // 1 and the exception's text at the end.
    QTest::newRow("throwing handler")
        << mgmt << ext << header(40, 0x24)
        << errorReply(0x24, 1, QStringLiteral("handler of command 0x24 failed: nope"));
    // The same body that messagePacket would build, put together by hand because that helper has
    // no parameter for the flag.
    QTest::newRow("request flag echoed") << mgmt << ext << packet(0x20, u32(2) + "xy", 6) << packet(0x20, u32(2) + "yx", 6);
}

void TestPeerTest::handlersAnswerMessages()
{
    QFETCH(int, service);
    QFETCH(int, kind);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);

    TestPeer peer(loopback::address(16));
    START(peer);
    // The peer is running already; handlers set now hold for the requests that follow.
    peer.setHandler(Service::Management, PortKind::Extern, 0x20, [](const Request &r) {
        QByteArray reversed;
        for (int i = r.message.size() - 1; i >= 0; --i)
            reversed.append(r.message[i]);
        return Reply::message(reversed);
    });
    peer.setHandler(0x21, [](const Request &) { return Reply::bare(3); });
    peer.setHandler(0x22, [](const Request &) { return Reply::error(2, QStringLiteral("不行")); });
    peer.setHandler(0x23, [](const Request &) { return Reply::raw(header(44, 0x99, 6) + u32(0)); });
    peer.setHandler(0x24, [](const Request &) -> Reply { throw std::runtime_error("nope"); });
    // The form that takes a port number reports whether the number is one of the peer's ports, so
    // it can fail, as the call with port 1 does below.
    QVERIFY(peer.setHandler(peer.port(Service::GameManager, PortKind::Db), 0x102,
                            [](const Request &) { return Reply::plain(u32(9)); }));
    QVERIFY(!peer.setHandler(std::uint16_t(1), 0x102, [](const Request &) { return Reply::bare(); }));

    RawClient client;
    CONNECT(client, peer, Service(service), PortKind(kind));
    QCOMPARE(client.exchange(request).toHex(), expected.toHex());
}

// Seven faults, each tried on the whole peer and on one port, give 14 rows. Setting f back to
// Faults() between them keeps each row to a single kind of fault.
void TestPeerTest::faultSwitches_data()
{
    QTest::addColumn<bool>("wholePeer");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("outcome");

    struct Row {
        const char *name;
        Outcome outcome;
        Faults faults;
    };
    QVector<Row> kinds;
    Faults f;
    f.silent = true;
    kinds.append({"silent", Silent, f});
    f = Faults();
    f.closeAfterRequest = true;
    kinds.append({"close after request", ClosedAfterRequest, f});
    f = Faults();
    f.closeMidReply = true;
    kinds.append({"close mid reply", ClosedMidReply, f});
    f = Faults();
    f.wrongEcho = true;
    kinds.append({"wrong echo", WrongEcho, f});
    f = Faults();
    f.oversizeReply = true;
    kinds.append({"oversize reply", Oversize, f});
    f = Faults();
    f.errorStatus = 7;
    f.errorText = QStringLiteral("boom");
    kinds.append({"error status", ErrorText, f});
    f = Faults();
    f.delayMs = 300;
    kinds.append({"delay", Delayed, f});

    // qAsConst keeps the loop from detaching the Qt container, which a plain range-for over a
    // non-const one may do.
    for (const Row &row : qAsConst(kinds)) {
        QTest::newRow(qPrintable(QStringLiteral("peer: %1").arg(QLatin1String(row.name))))
            << true << row.faults << int(row.outcome);
        QTest::newRow(qPrintable(QStringLiteral("port: %1").arg(QLatin1String(row.name))))
            << false << row.faults << int(row.outcome);
    }
}

// Sends one select to two ports. The management Db port has the fault in both modes; the game
// manager's Db port has it only in the whole-peer mode, which shows how far a fault reaches.
void TestPeerTest::faultSwitches()
{
    QFETCH(bool, wholePeer);
    QFETCH(Faults, faults);
    QFETCH(int, outcome);

    TestPeer peer(loopback::address(17));
    START(peer);
    if (wholePeer)
        peer.setFaults(faults);
    else
        peer.setFaults(Service::Management, PortKind::Db, faults);

    const QByteArray request = sqlPacket(QStringLiteral("select 1"));
    // 40 + 8 + 4 = 52 bytes, the yardstick for the disturbed replies below.
    const QByteArray normal = rowsReply(1, {{1u}});

    // The faulty port.
    RawClient client;
    CONNECT(client, peer, Service::Management, PortKind::Db);
    switch (Outcome(outcome)) {
    case Answered: break;
    case Silent: {
        QVERIFY(client.send(request));
        // Proves that the request arrived. Without this, an empty read could just mean that the
        // peer had not got to it yet.
        QVERIFY(peer.waitForRequests(1));
        QVERIFY(client.readFor(300).isEmpty());
        QVERIFY(!client.peerClosed());
        QVERIFY(client.send(request)); // still read, still not answered
        QVERIFY(peer.waitForRequests(2));
        QVERIFY(client.readFor(100).isEmpty());
        QVERIFY(!client.peerClosed());
        break;
    }
    case ClosedAfterRequest: {
        QByteArray received;
        QVERIFY(client.send(request));
        QVERIFY(client.waitClosed(5000, &received));
        QCOMPARE(received.toHex(), QByteArray());
        // The request is in the log even though it was never answered.
        QCOMPARE(peer.requests().size(), 1);
        break;
    }
    case ClosedMidReply: {
        QByteArray received;
        QVERIFY(client.send(request));
        QVERIFY(client.waitClosed(5000, &received));
        // Between 9 and 51 of the 52 bytes: past the length field, yet short of the whole. What
        // did arrive must be a true beginning of the normal reply.
        QVERIFY(received.size() > 8);
        QVERIFY(received.size() < normal.size());
        QCOMPARE(received.toHex(), normal.left(received.size()).toHex());
        break;
    }
    case WrongEcho: {
        const QByteArray reply = client.exchange(request);
        // The command at offset 8 comes back one too high, 0x103 for 0x102. Cutting out bytes 8 to
        // 11 then shows that the rest of the reply is unchanged.
        QCOMPARE(le32(reply, 8), 0x103u);
        QCOMPARE(reply.left(8) + reply.mid(12), normal.left(8) + normal.mid(12));
        break;
    }
    case Oversize: {
        const QByteArray reply = client.exchange(request);
        // The length field is true to what is sent, so the packet can be read whole; it is just
        // larger than 64 KiB. From offset 8 it begins like the normal reply, and the bytes after
        // that part are not compared.
        QVERIFY(le32(reply, 4) > 65536u);
        QCOMPARE(quint32(reply.size()), le32(reply, 4));
        QCOMPARE(reply.mid(8, normal.size() - 8).toHex(), normal.mid(8).toHex());
        break;
    }
    case ErrorText:
        QCOMPARE(client.exchange(request).toHex(), errorReply(0x102, 7, QStringLiteral("boom")).toHex());
        break;
    case Delayed: {
        QElapsedTimer timer;
        // Started before the send, so the delay is measured in full. The reply itself is the
        // normal one.
        timer.start();
        QCOMPARE(client.exchange(request).toHex(), normal.toHex());
        QVERIFY(timer.elapsed() >= 300);
        break;
    }
    }

    // Another port: faulty only when the faults are the whole peer's.
    RawClient other;
    CONNECT(other, peer, Service::GameManager, PortKind::Db);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(other.send(request));
    // A silent peer uses up the whole time limit, so that case waits 300 ms instead of 5 seconds.
    const QByteArray reply = other.readPacket(outcome == Silent ? 300 : 5000);
    if (!wholePeer) {
        QCOMPARE(reply.toHex(), normal.toHex());
    } else if (outcome == Delayed) {
        QCOMPARE(reply.toHex(), normal.toHex());
        QVERIFY(timer.elapsed() >= 300);
    } else {
        // A difference is enough here, as the exact form was checked on the first port. The empty
        // result from a silent or closed connection counts as different too.
        QVERIFY(reply != normal);
    }
}

// One peer passes through three settings in turn: a counted fault, a fault with a predicate, then
// none. Each stage relies on the one before having ended as described.
void TestPeerTest::faultCountAndPredicate()
{
    TestPeer peer(loopback::address(18));
    START(peer);
    const QByteArray sql = sqlPacket(QStringLiteral("select 1"));
    const QByteArray normal = rowsReply(1, {{1u}});

    // A counted fault hits that many requests, then is gone.
    Faults once;
    once.closeAfterRequest = true;
    once.count = 1;
    peer.setFaults(once);
    RawClient first;
    CONNECT(first, peer, Service::Management, PortKind::Db);
    QVERIFY(first.send(sql));
    QVERIFY(first.waitClosed());
    RawClient second;
    CONNECT(second, peer, Service::Management, PortKind::Db);
    // Needs a new connection because the fault closed the first. Two normal answers in a row show
    // that the count was spent by that one request and does not start again with each connection.
    QCOMPARE(second.exchange(sql).toHex(), normal.toHex());
    QCOMPARE(second.exchange(sql).toHex(), normal.toHex());

    // A predicate limits a fault to the requests it accepts: keepalives still pass.
    Faults sqlOnly;
    sqlOnly.errorStatus = 4;
    sqlOnly.errorText = QStringLiteral("busy");
    sqlOnly.when = [](const Request &r) { return r.command == 0x102; };
    peer.setFaults(Service::Management, PortKind::Db, sqlOnly);
    // Command 0x101 fails the predicate and is echoed as usual; 0x102 passes it and gets status 4,
    // on the same connection.
    QCOMPARE(second.exchange(header(40, 0x101)).toHex(), header(40, 0x101).toHex());
    QCOMPARE(second.exchange(sql).toHex(), errorReply(0x102, 4, QStringLiteral("busy")).toHex());

    // Takes away the fault of a single port as well, not just one set for the whole peer.
    peer.clearFaults();
    QCOMPARE(second.exchange(sql).toHex(), normal.toHex());
}

// Values just outside the bounds: 39 is below the 40 bytes of a header, 16 MiB + 1 above the usual
// limit, 1001 above a configured 1000. A cap of 0 leaves the limit in the config as it is.
void TestPeerTest::badLengthIsRejected_data()
{
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("cap");

    QTest::newRow("zero") << 0u << 0u;
    QTest::newRow("39") << 39u << 0u;
    QTest::newRow("16 MiB + 1") << quint32(16 * 1024 * 1024 + 1) << 0u;
    QTest::newRow("all bits") << 0xFFFFFFFFu << 0u;
    QTest::newRow("above a configured cap") << 1001u << 1000u;
}

void TestPeerTest::badLengthIsRejected()
{
    QFETCH(quint32, length);
    QFETCH(quint32, cap);

    PeerConfig config(loopback::address(19));
    if (cap)
        config.maxRequestLength = cap;
    TestPeer peer(config);
    START(peer);
    RawClient client;
    CONNECT(client, peer, Service::Management, PortKind::Extern);

    // Only the header goes out: the peer must judge it before waiting for a body.
    QByteArray bad = header(40, 0x20);
    // Overwrites bytes 4 to 7 of a good header, so that the length is the only thing wrong with
    // it.
    bad.replace(4, 4, u32(length));
    QVERIFY(client.send(bad));
    QByteArray received;
    QVERIFY(client.waitClosed(5000, &received));
    QCOMPARE(received, QByteArray());

    const QVector<Request> log = peer.requests();
    // A rejected request is logged all the same, with the length it announced and the 40 bytes
    // that came.
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].rejected);
    QCOMPARE(log[0].length, length);
    QCOMPARE(log[0].command, 0x20u);
    QCOMPARE(log[0].packet, bad);

    // The peer goes on serving others.
    RawClient next;
    CONNECT(next, peer, Service::Management, PortKind::Extern);
    QCOMPARE(next.exchange(header(40, 0)).toHex(), header(40, 0).toHex());
}

void TestPeerTest::requestLogRecordsRequests()
{
    TestPeer peer(loopback::address(21));
    peer.setHandler(0x30, [](const Request &) { return Reply::message("ok"); });
    START(peer);
    // A lower bound for the logged times, so it has to be taken before the first request.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    RawClient db;
    CONNECT(db, peer, Service::Management, PortKind::Db);
    RawClient ext;
    CONNECT(ext, peer, Service::Diskless, PortKind::Extern);
    const QString sql = QStringLiteral("select '一', 2");
    // Each reply is awaited before the next request goes out. That fixes the order of the three
    // log entries, though they come over two connections.
    QVERIFY(!db.exchange(sqlPacket(sql)).isEmpty());
    QVERIFY(!ext.exchange(packet(0x30, u32(3) + "\x01\x02\x03", 6)).isEmpty());
    QVERIFY(!db.exchange(header(40, 0x101)).isEmpty());

    const QVector<Request> log = peer.requests();
    QCOMPARE(log.size(), 3);
    for (const Request &r : log) {
        QCOMPARE(r.serverAddress, loopback::address(21));
        QVERIFY(r.time >= before);
        QVERIFY(!r.rejected);
    }
    QCOMPARE(log[0].port, std::uint16_t(8001));
    QVERIFY(log[0].portId == (PortId{Service::Management, PortKind::Db}));
    QCOMPARE(log[0].command, 0x102u);
    QCOMPARE(log[0].flag, 1u);
    QCOMPARE(log[0].sql, sql);
    QCOMPARE(log[0].packet, sqlPacket(sql));

    QCOMPARE(log[1].port, std::uint16_t(6000));
    QVERIFY(log[1].portId == (PortId{Service::Diskless, PortKind::Extern}));
    QCOMPARE(log[1].command, 0x30u);
    QCOMPARE(log[1].flag, 6u);
    // The message is logged without its 4-byte count, whereas the packet field, checked for the
    // first entry, keeps the bytes as they were sent.
    QCOMPARE(log[1].message, QByteArray("\x01\x02\x03"));
    QVERIFY(log[1].sql.isEmpty());

    QCOMPARE(log[2].command, 0x101u);
    QVERIFY(log[2].isBare());
    QVERIFY(log[2].time >= log[0].time);
    // One id per connection.
    QCOMPARE(log[2].connectionId, log[0].connectionId);
    QVERIFY(log[1].connectionId != log[0].connectionId);

    // Both requests to port 8001 are in the log by now, so past entries must count here. A third
    // never comes, and the second call gives up after 100 ms.
    QVERIFY(peer.waitForRequests(2, [](const Request &r) { return r.port == 8001; }, 1000));
    QVERIFY(!peer.waitForRequests(3, [](const Request &r) { return r.port == 8001; }, 100));
    QCOMPARE(peer.requests([](const Request &r) { return r.command == 0x30; }).size(), 1);

    // The observer sees each request once it is logged.
    std::atomic<int> observed{0};
    // The lambda holds a reference to a local that is destroyed before peer is, so the observer is
    // taken off again at the end.
    peer.setObserver([&](const Request &) { ++observed; });
    peer.clearRequests();
    QVERIFY(peer.requests().isEmpty());
    QVERIFY(!db.exchange(header(40, 0x101)).isEmpty());
    QCOMPARE(peer.requests().size(), 1);
    // The observer may run slightly after the client has its reply, so its count is waited for,
    // while the log is compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(observed.load(), 1, kLoadedWaitMs);
    peer.setObserver(nullptr);
}

// Takes one peer through refusing, resuming, dropping and restarting. Accepted connections are
// counted over the whole test, so a connection added anywhere here changes the totals near the
// end.
void TestPeerTest::listeningCanBeRefusedAndResumed()
{
    TestPeer peer(loopback::address(22));
    QVERIFY(peer.exec(Service::Management, QStringLiteral("create table [t] ([v] integer); insert into [t] values (42)")));
    START(peer);
    const QByteArray keepalive = header(40, 0x101);
    const QByteArray select = sqlPacket(QStringLiteral("select [v] from [t]"));

    RawClient kept;
    CONNECT(kept, peer, Service::Management, PortKind::Db);
    QVERIFY(peer.stopListening());
    QVERIFY(!peer.isListening(Service::Management, PortKind::Db));
    RawClient refused;
    // Without arguments stopListening() covers the whole peer, which is why ports of two different
    // services are tried.
    QVERIFY(!refused.connectTo(peer.address(), peer.port(Service::Management, PortKind::Db)));
    QVERIFY(!refused.connectTo(peer.address(), peer.port(Service::GameManager, PortKind::Extern)));
    // Accepted connections stay until dropped.
    QCOMPARE(kept.exchange(keepalive).toHex(), keepalive.toHex());
    QCOMPARE(peer.openConnections(), 1);
    peer.dropConnections();
    QVERIFY(kept.waitClosed());
    // The peer's own count may lag behind what the client has seen, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(peer.openConnections(), 0, kLoadedWaitMs);

    QVERIFY(peer.resumeListening());
    RawClient again;
    CONNECT(again, peer, Service::Management, PortKind::Db);
    QCOMPARE(again.exchange(select).toHex(), rowsReply(1, {{42u}}).toHex());

    // One port alone.
    QVERIFY(peer.stopListening(Service::GameManager, PortKind::Db));
    QVERIFY(!refused.connectTo(peer.address(), peer.port(Service::GameManager, PortKind::Db)));
    RawClient stillUp;
    CONNECT(stillUp, peer, Service::GameManager, PortKind::Extern);
    QVERIFY(peer.resumeListening(Service::GameManager, PortKind::Db));
    RawClient back;
    CONNECT(back, peer, Service::GameManager, PortKind::Db);

    // Dropping one port's connections leaves the others.
    QTRY_COMPARE_WITH_TIMEOUT(peer.openConnections(), 3, kLoadedWaitMs);
    peer.dropConnections(Service::GameManager, PortKind::Db);
    QVERIFY(back.waitClosed());
    QCOMPARE(again.exchange(keepalive).toHex(), keepalive.toHex());

    // A restart keeps ports and data.
    QString error;
    QVERIFY2(peer.restart(&error), qPrintable(error));
    // The restart ends the old connections, so a client has to connect anew even though the port
    // is the same.
    QVERIFY(again.waitClosed());
    RawClient afterRestart;
    CONNECT(afterRestart, peer, Service::Management, PortKind::Db);
    QCOMPARE(afterRestart.exchange(select).toHex(), rowsReply(1, {{42u}}).toHex());
    // Counts kept, again, stillUp, back and afterRestart. Refused attempts add nothing, and the
    // restart does not set the total back to 0.
    QCOMPARE(peer.acceptedConnections(), std::uint64_t(5));

    // A burst of connects is counted whole once the peer has taken every one.
    std::vector<std::unique_ptr<RawClient>> burst(8);
    for (auto &c : burst) {
        c = std::make_unique<RawClient>();
        CONNECT(*c, peer, Service::Management, PortKind::Db);
    }
    // 5 + 8 = 13. The eight connects may return before the peer has accepted them, so the plain
    // counter could still be short here.
    QCOMPARE(peer.settledAcceptedConnections(), std::uint64_t(13));
}

// Two peers in one process listen on the same port numbers, which works because each binds to its
// own loopback address. Their databases and request logs are separate too.
void TestPeerTest::twoPeersShareDefaultPorts()
{
    TestPeer console(loopback::address(1));
    TestPeer second(loopback::address(2));
    QVERIFY(console.seedIpMgr({{QStringLiteral("CONSOLE"), console.address(), QStringLiteral("m1")},
                               {QStringLiteral("SECOND"), second.address(), QStringLiteral("m2")}}));
    // The same table name, left empty: a count of 2 against 0 tells which database gave the
    // answer.
    QVERIFY(second.exec(Service::Management, QStringLiteral("create table [tIpMgr] ([server] text, [ip] integer)")));
    START(console);
    START(second);

    for (const PortId &id : allPorts()) {
        QCOMPARE(console.port(id.service, id.kind), defaultPort(id));
        QCOMPARE(second.port(id.service, id.kind), defaultPort(id));
    }
    QCOMPARE(console.addressValue(), loopback::value(1));

    const QByteArray count = sqlPacket(QStringLiteral("select count(*) from [tIpMgr]"));
    RawClient a;
    CONNECT(a, console, Service::Management, PortKind::Db);
    RawClient b;
    CONNECT(b, second, Service::Management, PortKind::Db);
    QCOMPARE(a.exchange(count).toHex(), rowsReply(1, {{2u}}).toHex());
    QCOMPARE(b.exchange(count).toHex(), rowsReply(1, {{0u}}).toHex());
    QCOMPARE(console.requests().size(), 1);
    QCOMPARE(second.requests().size(), 1);
}

// Port 0 stands for any free port. One port is fixed at 6000 to show that fixed and picked ports
// can be mixed in one config.
void TestPeerTest::freePortsArePicked()
{
    PeerConfig config(loopback::address(23));
    config.setAllPorts(0);
    config.setPort(Service::Diskless, PortKind::Extern, 6000);
    TestPeer peer(config);
    START(peer);

    QSet<quint16> seen;
    for (const PortId &id : allPorts()) {
        const quint16 port = peer.port(id.service, id.kind);
        QVERIFY(port != 0);
        seen.insert(port);
        // The lookup from number back to service and kind has to agree with the one used above.
        QVERIFY(peer.portId(port) == id);
        RawClient client;
        CONNECT(client, peer, id.service, id.kind);
        QCOMPARE(client.exchange(header(40, 1)).toHex(), header(40, 1).toHex());
    }
    // A set drops duplicates, so its size reaches PortCount only if no two ports got the same
    // number.
    QCOMPARE(seen.size(), PortCount);
    QCOMPARE(peer.port(Service::Diskless, PortKind::Extern), quint16(6000));

    const quint16 picked = peer.port(Service::SecurityCentre, PortKind::Db);
    QString error;
    QVERIFY2(peer.restart(&error), qPrintable(error));
    // A picked number is kept over a restart instead of being picked afresh, so clients that know
    // it can reconnect.
    QCOMPARE(peer.port(Service::SecurityCentre, PortKind::Db), picked);
}

void TestPeerTest::startFailsOnTakenPort()
{
    TestPeer first(loopback::address(24));
    START(first);
    TestPeer second(loopback::address(24));
    QString error;
    // Both peers have the same address and default ports, so the bind has to fail while first is
    // running. The message must name the address, the number and the port's name.
    QVERIFY(!second.start(&error));
    QVERIFY2(error.contains(loopback::address(24) + QStringLiteral(":8000"))
                 && error.contains(QStringLiteral("vservice.externtport")),
             qPrintable(error));
    QVERIFY(!second.isRunning());

    first.stop();
    RawClient refused;
    QVERIFY(!refused.connectTo(first.address(), 8000));
    // A failed start leaves the object usable: second itself starts once first has given up the
    // ports.
    START(second);
    RawClient client;
    CONNECT(client, second, Service::Management, PortKind::Extern);
    QCOMPARE(client.exchange(header(40, 0)).toHex(), header(40, 0).toHex());
}

// The states a connection can be in when stop() comes: nothing sent, a request partly sent, or a
// whole request held back by a fault.
void TestPeerTest::stopEndsBusyAndIdleConnections_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<Faults>("faults");

    Faults delay;
    // A full minute, so that a stop() which sat out the delay would be plain to see.
    delay.delayMs = 60000;
    Faults silent;
    silent.silent = true;
    QTest::newRow("idle") << QByteArray() << Faults();
    // 20 of the 40 bytes, so the header is still incomplete.
    QTest::newRow("half a header") << header(40, 1).left(20) << Faults();
    // Announces 960 bytes of body that never follow.
    QTest::newRow("waiting for a body") << header(1000, 0x20) << Faults();
    QTest::newRow("in a long delay") << header(40, 1) << delay;
    QTest::newRow("silent") << header(40, 1) << silent;
}

void TestPeerTest::stopEndsBusyAndIdleConnections()
{
    QFETCH(QByteArray, sent);
    QFETCH(Faults, faults);

    auto peer = std::make_unique<TestPeer>(loopback::address(25));
    START(*peer);
    peer->setFaults(faults);
    RawClient clients[3];
    for (RawClient &c : clients) {
        CONNECT(c, *peer, Service::GameManager, PortKind::Extern);
        QVERIFY(sent.isEmpty() || c.send(sent));
    }
    // All three must be accepted before the stop, or there would be connections the test never put
    // into the intended state.
    QTRY_COMPARE_WITH_TIMEOUT(peer->openConnections(), 3, kLoadedWaitMs);
    // True for the two fault rows, where 40 bytes were sent with a length of 40. The other rows
    // send no complete request, so waiting for one would fail. The size is tested first because
    // le32 needs the bytes to be there.
    if (sent.size() >= 40 && sent.size() == int(le32(sent, 4)))
        QVERIFY(peer->waitForRequests(3));

    // Bounded by the test's own time-out: stop() must not wait on the clients.
    peer->stop();
    QVERIFY(!peer->isRunning());
    QCOMPARE(peer->openConnections(), 0);
    // The peer's count being 0 is not enough: each client must see its own connection end, also
    // one whose request was never answered.
    for (RawClient &c : clients)
        QVERIFY(c.waitClosed());
    RawClient refused;
    QVERIFY(!refused.connectTo(loopback::address(25), 7000));
    // Destroys the stopped peer while the clients still exist, so its destructor has to cope with
    // a stop() that was already done.
    peer.reset();
}

// Sets up a core application without a GUI, so the test also runs where there is no display.
QTEST_GUILESS_MAIN(TestPeerTest)
#include "tst_TestPeer.moc"
