/*
 * Runs the connect, exchange, close and address primitives against real loopback sockets. In the
 * exchange tests a FakePeer plays a scripted server in its own thread while the test sends a
 * request and checks the returned code: 0 for a complete reply, -1 when the peer closes early,
 * otherwise an error number. Time limits are counted in idle steps whose length is a process-wide
 * setting, so init() sets it before each row and cleanup() resets it. Whatever a script records is
 * read only after the peer has been joined.
 */
#include "FakePeer.h"

#include "common/Loopback.h"

#include "connection/SocketPrimitives.h"
#include "platform/LocalAddresses.h"

#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>

using namespace fakepeer;

namespace {

// Short, so that rows that must time out end quickly: ten steps take 500 ms.
constexpr int kStepMs = 50;
// Steps for a reply that must arrive within its limit, in pieces or after pauses, and for
// an exchange that must end on its idle steps before its overall deadline: a loaded
// machine's scheduling delays stay well inside them.
constexpr int kSlackStepMs = 400;
// A pause that lasts until the exchange has returned: longer than any step count.
constexpr int kHeld = -1;

// A reply or request header: "btr.", length, command, flag 1, version 256, status 0.
QByteArray header(quint32 length, quint32 command = 0x101)
{
    // Bytes 20 to 39 stay zero. The length written at offset 4 counts these 40 header bytes too,
    // so a packet without a body has length 40.
    QByteArray h(40, '\0');
    std::memcpy(h.data(), "btr.", 4);
    qToLittleEndian<quint32>(length, h.data() + 4);
    qToLittleEndian<quint32>(command, h.data() + 8);
    qToLittleEndian<quint32>(1, h.data() + 12);
    qToLittleEndian<quint32>(256, h.data() + 16);
    return h;
}

// Gives a header and filler, length bytes in all; for 40 or less, just the 40-byte header. The
// filler depends on the position, so lost or shifted bytes show up in a comparison: byte 40 is
// 'o', as 40 % 26 is 14.
QByteArray packet(quint32 length)
{
    QByteArray p = header(length);
    const int start = p.size();
    if (int(length) > start) {
        p.resize(int(length));
        char *bytes = p.data();
        for (int i = start; i < int(length); ++i)
            bytes[i] = char('a' + i % 26);
    }
    return p;
}

// The last piece may be shorter. 56 bytes in pieces of 14 give four chunks and so three pauses.
// The size must be above 0, or the loop would not end.
QByteArrayList chunks(const QByteArray &data, int size)
{
    QByteArrayList out;
    for (int i = 0; i < data.size(); i += size)
        out << data.mid(i, size);
    return out;
}

int connectTo(const char *ip, quint16 port)
{
    return ConnectHost(QString::fromLatin1(ip), port, 1);
}

} // namespace

class TestSocketPrimitives : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetSocketIdleStepForTest(kStepMs); }
    // Runs even after a failed check, so neither a changed step nor a fake interface list reaches
    // the next row.
    void cleanup()
    {
        SetSocketIdleStepForTest(0);
        platform::setLocalAddressProviderForTest({});
    }

    void exchange_data();
    void exchange();
    void parameterRefusedBeforeSending_data();
    void parameterRefusedBeforeSending();
    void peerThatStopsReadingTimesOut();
    void peerGoneWhileSendingRaisesNoSignal();
    void closedSocketFailsAtOnce();
    void connectHost_data();
    void connectHost();
    void connectAddr_data();
    void connectAddr();
    void connectTimesOutOnFullBacklog();
    void closeSocket();
    void isLocalAddress_data();
    void isLocalAddress();
    void realInterfaceListIsReadable();
    void ipToString_data();
    void ipToString();
};

void TestSocketPrimitives::exchange_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("idleSteps"); // -1: SendRecvPacket's own 10
    QTest::addColumn<QByteArrayList>("replyChunks");
    QTest::addColumn<int>("pauseSteps"); // before each chunk after the first, or kHeld
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("idleRun"); // the idle steps in a row that ended it; -1: not checked

    // 40 bytes of header and 16 of filler.
    const QByteArray r56 = packet(56);
    QTest::newRow("whole reply") << 100 << -1 << QByteArrayList{r56} << 0 << false << 0 << -1;
    QTest::newRow("bare header") << 40 << -1 << QByteArrayList{packet(40)} << 0 << false << 0 << -1;
    // The announced length may fill the buffer exactly; the next row, with 55 for 56, is refused
    // with 8.
    QTest::newRow("length equals capacity") << 56 << -1 << QByteArrayList{r56} << 0 << false << 0 << -1;
    QTest::newRow("length one above capacity") << 55 << -1 << QByteArrayList{r56} << 0 << false << 8 << -1;
    // A full 40-byte header arrives, but it claims a total of 39, less than the header itself.
    QTest::newRow("length inside header") << 100 << -1 << QByteArrayList{header(39)} << 0 << false << 13 << -1;
    QTest::newRow("length of 8") << 100 << -1 << QByteArrayList{header(8)} << 0 << false << 13 << -1;
    // The length field covers bytes 4 to 7, so it arrives in two pieces and cannot be used before
    // the second.
    QTest::newRow("header in 2-byte chunks") << 100 << -1 << chunks(packet(44), 2) << 0 << false << 0 << -1;
    // The cut after 6 bytes splits the length field, and the pause of five steps is within the
    // limit of ten.
    QTest::newRow("6 bytes, pause, rest") << 100 << -1 << QByteArrayList{r56.left(6), r56.mid(6)} << 5
                                          << false << 0 << -1;
    // Four chunks make three pauses of 2 steps, 6 in all.
    QTest::newRow("pauses add up to less than the limit")
        << 100 << -1 << chunks(r56, 14) << 2 << false << 0 << -1;
    // Each pause is short, but a reply gets ten steps in all: a peer that
    // trickles never holds an exchange (and a channel lock) for days.
    QTest::newRow("pauses add up beyond the limit")
        << 100 << -1 << chunks(r56, 14) << 5 << false << 1460 << -1;
    // 56 chunks need 55 steps. Some data arrives about every step, so only the limit on the whole
    // reply can end this.
    QTest::newRow("one byte a step") << 100 << -1 << chunks(r56, 1) << 1 << false << 1460 << -1;
    // The idle limit of 3 is not what ends this row, since bytes keep coming; the ten steps
    // overall do.
    QTest::newRow("ex 3, trickle beyond ten steps") << 100 << 3 << chunks(r56, 1) << 1 << false << 1460 << -1;
    QTest::newRow("peer closes after request") << 100 << -1 << QByteArrayList{} << 0 << true << -1 << -1;
    QTest::newRow("peer closes mid-reply") << 100 << -1 << QByteArrayList{r56.left(20)} << 0 << true << -1 << -1;
    QTest::newRow("silent peer") << 100 << -1 << QByteArrayList{} << 0 << false << 1460 << -1;
    // 10 bytes include the whole length field, so the exchange knows that 46 more are due and must
    // still give up.
    QTest::newRow("silent after length known") << 100 << -1 << QByteArrayList{r56.left(10)} << 0 << false
                                               << 1460 << -1;
    // Held until it gives up: a load that stretches its steps cannot let the rest arrive in time.
    QTest::newRow("ex 3, pause beyond its steps")
        << 100 << 3 << QByteArrayList{r56.left(6), r56.mid(6)} << kHeld << false << 1460 << 3;
    QTest::newRow("ex 3, pause of 1") << 100 << 3 << QByteArrayList{r56.left(6), r56.mid(6)} << 1 << false
                                      << 0 << -1;
    // An idle limit of 0 acts like 1: both rows end after a single idle step.
    QTest::newRow("ex 0, silent") << 100 << 0 << QByteArrayList{} << 0 << false << 1460  << 1;
    QTest::newRow("ex 1, silent") << 100 << 1 << QByteArrayList{} << 0 << false << 1460  << 1;
}

void TestSocketPrimitives::exchange()
{
    QFETCH(int, capacity);
    QFETCH(int, idleSteps);
    QFETCH(QByteArrayList, replyChunks);
    QFETCH(int, pauseSteps);
    QFETCH(bool, closeAfter);
    QFETCH(int, expected);
    QFETCH(int, idleRun);

    // With the long step, three idle steps end the held row after about 1200 ms, well before its
    // ten steps at 4000 ms, so the idle limit is clearly what ended it.
    const int stepMs = expected == 0 || pauseSteps == kHeld ? kSlackStepMs : kStepMs;
    SetSocketIdleStepForTest(stepMs);
    // Tells a held peer that the exchange has returned. What the script captures is declared
    // before the peer, whose destructor joins the thread, so it outlives the script even if a
    // check returns early.
    std::promise<void> exchangeDone;
    std::shared_future<void> returned = exchangeDone.get_future().share();
    const QByteArray address = loopback::latin1(1);
    const char *ip = address.constData();
    const QByteArray request = packet(48);
    QByteArray seenRequest;
    FakePeer peer(ip, [&](int fd) {
        seenRequest = readExactly(fd, request.size());
        // Chunks without a pause are still sent 5 ms apart, so that they tend to arrive in
        // separate receives.
        for (int i = 0; i < replyChunks.size(); ++i) {
            if (i > 0 && pauseSteps == kHeld)
                returned.wait_for(std::chrono::seconds(60)); // a bound, should the exchange hang
            else if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseSteps > 0 ? pauseSteps * stepMs : 5));
            // Fails in rows where the exchange gives up and the socket is closed before the last
            // chunk; the script then simply ends.
            if (!writeAll(fd, replyChunks.at(i)))
                return;
        }
        // Keeps the connection open until the test closes it. Otherwise the silent rows would see
        // the end of the connection instead of a timeout.
        if (!closeAfter)
            drainToEof(fd);
    });
    QVERIFY(peer.ok());
    int s = connectTo(ip, peer.port());
    QVERIFY(s >= 0);

    // Stale bytes from an earlier reply must never be taken for this one's.
    QByteArray reply(capacity, char(0xEE));
    // Both calls pass 4, the offset of the length field in the header; a negative idleSteps only
    // selects the function and is not passed on.
    const int r = idleSteps < 0
        ? SendRecvPacket(s, request.constData(), request.size(), reply.data(), capacity, 4)
        : SendRecvPacketEx(s, request.constData(), request.size(), reply.data(), capacity, 4, idleSteps);
    const int lastIdleRun = SocketLastIdleRunForTest();
    // Must come before the join, or a held peer would keep the test waiting for up to 60 seconds.
    exchangeDone.set_value();
    CloseSocket(&s);
    peer.join();

    QCOMPARE(r, expected);
    // The request must have arrived whole in every row, also where the reply fails.
    QCOMPARE(seenRequest, request);
    if (idleRun >= 0)
        QCOMPARE(lastIdleRun, idleRun);
    // The buffer may be larger than the reply, 100 for 56 bytes, so only the reply's part is
    // compared.
    if (expected == 0) {
        const QByteArray whole = replyChunks.join();
        QCOMPARE(reply.left(whole.size()), whole);
    }
}

void TestSocketPrimitives::parameterRefusedBeforeSending_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("offset");

    QTest::newRow("capacity 3, offset 4") << 3 << 4;
    // The length field takes 4 bytes from offset 4, so the buffer needs at least 8; 7 is one
    // short.
    QTest::newRow("length field does not fit") << 7 << 4;
    QTest::newRow("negative offset") << 100 << -1;
}

void TestSocketPrimitives::parameterRefusedBeforeSending()
{
    QFETCH(int, capacity);
    QFETCH(int, offset);

    const QByteArray address = loopback::latin1(2);
    const char *ip = address.constData();
    // Starts at -1 so that 0 at the end proves the peer ran and counted nothing, rather than never
    // having got that far.
    std::atomic<qint64> arrived{-1};
    FakePeer peer(ip, [&](int fd) { arrived = drainToEof(fd); });
    QVERIFY(peer.ok());
    int s = connectTo(ip, peer.port());
    QVERIFY(s >= 0);
    const QByteArray request = packet(40);
    QByteArray reply(128, '\0');
    // 87 is the answer to a bad capacity or offset. The connection is good, so a request sent
    // before the check would show up in the peer's count.
    QCOMPARE(SendRecvPacket(s, request.constData(), request.size(), reply.data(), capacity, offset), 87);
    CloseSocket(&s);
    peer.join();
    QCOMPARE(arrived.load(), qint64(0));
}

void TestSocketPrimitives::peerThatStopsReadingTimesOut()
{
    // Made before the peer accepts: under a sanitizer on a loaded machine it takes seconds.
    const QByteArray request = packet(8 * 1024 * 1024);
    const QByteArray address = loopback::latin1(3);
    const char *ip = address.constData();
    std::atomic<bool> release{false};
    // The peer holds the connection unread until the exchange has ended (a minute at most,
    // should it hang): closing earlier would end the exchange with a reset.
    FakePeer peer(ip, [&](int) {
        for (int i = 0; i < 2400 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }, 4096);
    QVERIFY(peer.ok());
    int s = connectTo(ip, peer.port());
    QVERIFY(s >= 0);
    // Together with the peer's 4096-byte receive buffer this leaves room for only a small part of
    // the 8 MiB, even though the kernel enlarges such sizes, so the send has to stall.
    const int small = 4096;
    QCOMPARE(::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    QByteArray reply(64, '\0');
    const int r = SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4);
    // Lets the peer go before the join, which would otherwise wait out the rest of its minute.
    release = true;
    CloseSocket(&s);
    peer.join();
    QCOMPARE(r, 1460);
}

void TestSocketPrimitives::peerGoneWhileSendingRaisesNoSignal()
{
    // With the default action a broken pipe would end this process.
    std::signal(SIGPIPE, SIG_DFL);
    const QByteArray address = loopback::latin1(4);
    const char *ip = address.constData();
    // An empty script makes the peer close the connection as soon as it has accepted it.
    FakePeer peer(ip, [](int) {});
    QVERIFY(peer.ok());
    int s = connectTo(ip, peer.port());
    QVERIFY(s >= 0);
    peer.join();
    QVERIFY(waitIn(s, kBoundMs)); // the peer's close has arrived

    const QByteArray request = packet(1024 * 1024);
    QByteArray reply(64, '\0');
    // Timing decides which error a send meets first: a reset gives ECONNRESET, and sending on the
    // connection after that gives EPIPE. Three tries make sure that EPIPE, the case that could
    // raise the signal, really occurs.
    QList<int> results;
    for (int i = 0; i < 3; ++i)
        results << SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4);
    CloseSocket(&s);
    for (int r : results)
        QVERIFY2(r == EPIPE || r == ECONNRESET, qPrintable(QString::number(r)));
    QVERIFY(results.contains(EPIPE));
}

void TestSocketPrimitives::closedSocketFailsAtOnce()
{
    // The idle step stays at one second: a closed socket must not wait for it.
    SetSocketIdleStepForTest(1000);
    QByteArray reply(64, '\0');
    const QByteArray request = packet(40);
    QCOMPARE(SendRecvPacket(-1, request.constData(), request.size(), reply.data(), reply.size(), 4), EBADF);
    // The descriptor decides the result even with a null request of no bytes.
    QCOMPARE(SendRecvPacketEx(-1, nullptr, 0, reply.data(), reply.size(), 4, 3), EBADF);
}

void TestSocketPrimitives::connectHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("target"); // listening, refused, zero port
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("error"); // what a failed connect says

    const QString ip = loopback::address(5);
    QTest::newRow("listening") << ip << "listening" << true << 0;
    QTest::newRow("refused") << ip << "refused" << false << ECONNREFUSED;
    QTest::newRow("port 0") << ip << "zero port" << false << EINVAL;
    QTest::newRow("broadcast") << QStringLiteral("255.255.255.255") << "listening" << false << EINVAL;
    // Zero gets an error of its own here, while ConnectAddr answers address 0 with EINVAL like its
    // other bad arguments.
    QTest::newRow("any address") << QStringLiteral("0.0.0.0") << "listening" << false << EADDRNOTAVAIL;
    QTest::newRow("no address") << QStringLiteral("not an address") << "listening" << false << EINVAL;
    QTest::newRow("empty") << QString(QLatin1String("")) << "listening" << false << EINVAL;
    QTest::newRow("null") << QString() << "listening" << false << EINVAL;
}

void TestSocketPrimitives::connectHost()
{
    QFETCH(QString, address);
    QFETCH(QString, target);
    QFETCH(bool, connects);
    QFETCH(int, error);

    quint16 listenPort = 0;
    const int listener = listenOn(loopback::latin1(5).constData(), 8, &listenPort);
    QVERIFY(listener >= 0);
    // Bound but not listening: a connect to it is refused.
    quint16 closedPort = 0;
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = loopback::value(5);
    socklen_t len = sizeof sa;
    QCOMPARE(::bind(bound, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    QCOMPARE(::getsockname(bound, reinterpret_cast<sockaddr *>(&sa), &len), 0);
    closedPort = ntohs(sa.sin_port);

    // Rows with a bad address get the port of a live listener, so the address alone can be the
    // reason for the failure.
    const quint16 port = target == "listening" ? listenPort : target == "refused" ? closedPort : 0;
    int failure = 0;
    int s = ConnectHost(address, port, 2, &failure);
    const bool connected = s >= 0;
    if (connected) {
        // Linger on with a time of 0 makes close drop the connection with a reset, so it leaves no
        // TIME_WAIT behind.
        linger l{};
        socklen_t llen = sizeof l;
        QCOMPARE(::getsockopt(s, SOL_SOCKET, SO_LINGER, &l, &llen), 0);
        QCOMPARE(l.l_onoff, 1);
        QCOMPARE(l.l_linger, 0);
        // The connect has a time limit, yet the caller must get a blocking socket back, and one
        // that is not passed on to programs started later.
        QCOMPARE(::fcntl(s, F_GETFL) & O_NONBLOCK, 0);
        QVERIFY(::fcntl(s, F_GETFD) & FD_CLOEXEC);
        CloseSocket(&s);
    }
    ::close(bound);
    ::close(listener);
    // Compared only after all sockets are closed, because a failed check leaves the function at
    // once.
    QCOMPARE(connected, connects);
    if (!connected)
        QCOMPARE(failure, error);
}

void TestSocketPrimitives::connectAddr_data()
{
    QTest::addColumn<quint32>("addr");
    QTest::addColumn<bool>("zeroPort");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("error");

    QTest::newRow("listening") << loopback::value(6) << false << true << 0;
    QTest::newRow("address 0") << quint32(0) << false << false << EINVAL;
    QTest::newRow("port 0") << loopback::value(6) << true << false << EINVAL;
    QTest::newRow("all bits set") << quint32(0xFFFFFFFF) << false << false << EINVAL;
    // The listener is bound to another loopback address, so its port is closed on this one.
    QTest::newRow("nobody there") << loopback::value(9) << false << false << ECONNREFUSED;
}

void TestSocketPrimitives::connectAddr()
{
    QFETCH(quint32, addr);
    QFETCH(bool, zeroPort);
    QFETCH(bool, connects);
    QFETCH(int, error);

    quint16 port = 0;
    const int listener = listenOn(loopback::latin1(6).constData(), 8, &port);
    QVERIFY(listener >= 0);
    int failure = 0;
    // Address and port are both in network byte order here, unlike ConnectHost, which takes the
    // port in host order.
    int s = ConnectAddr(addr, zeroPort ? 0 : htons(port), &failure);
    const bool connected = s >= 0;
    // Needs no test for a failed connect, since CloseSocket leaves -1 as it is.
    CloseSocket(&s);
    ::close(listener);
    QCOMPARE(connected, connects);
    if (!connected)
        QCOMPARE(failure, error);
}

void TestSocketPrimitives::connectTimesOutOnFullBacklog()
{
    const QByteArray address = loopback::latin1(7);
    const char *ip = address.constData();
    quint16 port = 0;
    const int listener = listenOn(ip, 0, &port);
    QVERIFY(listener >= 0);

    // One connection that is never accepted fills a backlog of 0; later SYNs are dropped.
    QList<int> fillers;
    // Non-blocking, so that connect returns at once although nobody will accept.
    const int first = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    fillers << first;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addrOf(ip);
    ::connect(first, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    // The first connection must be in the queue before the others start, so that they find it
    // full. The result is checked only after the cleanup.
    const bool queued = waitIn(listener, kBoundMs);
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers << fd;
    }

    int failure = 0;
    int s = ConnectHost(QString::fromLatin1(ip), port, 1, &failure);
    const bool connected = s >= 0;
    CloseSocket(&s);
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
    QVERIFY(queued);
    QVERIFY(!connected);
    // A connect that runs out of time reports ETIMEDOUT, not the 1460 of an exchange.
    QCOMPARE(failure, ETIMEDOUT);
}

void TestSocketPrimitives::closeSocket()
{
    int none = -1;
    CloseSocket(&none);
    QCOMPARE(none, -1);
    CloseSocket(nullptr);

    const QByteArray address = loopback::latin1(8);
    const char *ip = address.constData();
    std::atomic<qint64> arrived{-1};
    FakePeer peer(ip, [&](int fd) { arrived = drainToEof(fd); });
    QVERIFY(peer.ok());
    int s = connectTo(ip, peer.port());
    QVERIFY(s >= 0);
    CloseSocket(&s);
    // With the variable at -1, a second close cannot hit a new socket that was given the same
    // number.
    QCOMPARE(s, -1);
    peer.join(); // the peer saw the end of the connection within its bound
    // The peer's receive may end with 0 or with a reset; drainToEof stops on either, and no byte
    // may have come before it.
    QCOMPARE(arrived.load(), qint64(0));
}

void TestSocketPrimitives::isLocalAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loopbackAllowed");
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("asksInterfaces");

    const QStringList none;
    const QStringList lan{"10.0.0.1", "192.168.1.10"};
    // Zero is not local even when the list contains it, and the list is not even asked.
    QTest::newRow("0") << "0.0.0.0" << true << QStringList{"0.0.0.0"} << false << false;
    QTest::newRow("loopback allowed") << "127.0.0.1" << true << none << true << false;
    // All of 127.x.x.x counts as loopback, not just 127.0.0.1.
    QTest::newRow("other 127 allowed") << "127.5.6.7" << true << none << true << false;
    QTest::newRow("loopback not allowed") << "127.0.0.1" << false << none << false << true;
    // Without loopbackAllowed only the shortcut is gone; an address on the interface list still
    // counts.
    QTest::newRow("loopback not allowed, on lo") << "127.0.0.1" << false << QStringList{"127.0.0.1"} << true
                                                 << true;
    // Catches a check that looks at the wrong end of the network-order value.
    QTest::newRow("127 in last octet") << "1.2.3.127" << true << lan << false << true;
    QTest::newRow("interface address") << "192.168.1.10" << true << lan << true << true;
    QTest::newRow("neighbour") << "192.168.1.11" << true << lan << false << true;
    // A list that cannot be read arrives as an empty one, and the address then counts as not
    // local.
    QTest::newRow("list unreadable") << "10.0.0.1" << true << none << false << true;
}

void TestSocketPrimitives::isLocalAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, loopbackAllowed);
    QFETCH(QStringList, interfaces);
    QFETCH(bool, local);
    QFETCH(bool, asksInterfaces);

    std::vector<std::uint32_t> list;
    for (const QString &text : interfaces)
        list.push_back(addrOf(text.toLatin1().constData()));
    std::atomic<int> asked{0};
    // Refers to locals of this function, so it must not be called once the row is over; cleanup()
    // replaces it.
    platform::setLocalAddressProviderForTest([&] {
        ++asked;
        return list;
    });
    QCOMPARE(IsLocalAddress(addrOf(address.toLatin1().constData()), loopbackAllowed), local);
    // Only whether the list was asked matters, not how often.
    QCOMPARE(asked.load() > 0, asksInterfaces);
}

void TestSocketPrimitives::realInterfaceListIsReadable()
{
    // The list depends on the machine and may be empty, so all that can be checked is that it
    // holds no zero address.
    for (std::uint32_t addr : platform::localIPv4Addresses())
        QVERIFY(addr != 0);
}

void TestSocketPrimitives::ipToString_data()
{
    QTest::addColumn<quint32>("addr");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("expected"); // empty: buffer untouched

    QTest::newRow("192.168.1.10") << addrOf("192.168.1.10") << 260 << "192.168.1.10";
    QTest::newRow("all ones") << quint32(0xFFFFFFFF) << 260 << "255.255.255.255";
    // Seven characters and the terminator need exactly 8 units.
    QTest::newRow("exact fit") << addrOf("1.2.3.4") << 8 << "1.2.3.4";
    // Of 4 units one goes to the terminator, which leaves the three characters "1.2".
    QTest::newRow("cut short") << addrOf("1.2.3.4") << 4 << "1.2";
    // One unit has room for the terminator alone, so the buffer does change, unlike in the two
    // rows below.
    QTest::newRow("one unit") << addrOf("1.2.3.4") << 1 << "";
    QTest::newRow("zero address") << quint32(0) << 260 << QString();
    QTest::newRow("zero units") << addrOf("1.2.3.4") << 0 << QString();
}

void TestSocketPrimitives::ipToString()
{
    QFETCH(quint32, addr);
    QFETCH(int, units);
    QFETCH(QString, expected);

    // Longer than the largest size passed, 260, and filled with a marker, so that any write beyond
    // the given size shows.
    std::vector<char16_t> buffer(300, u'x');
    char16_t *r = IpToString(addr, buffer.data(), quint32(units));
    // The buffer is returned even when nothing was written to it.
    QCOMPARE(r, buffer.data());
    if (expected.isNull()) {
        QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](char16_t c) { return c == u'x'; }));
        return;
    }
    QCOMPARE(QString::fromUtf16(buffer.data()), expected);
    // Nothing is written past the given size.
    QVERIFY(std::all_of(buffer.begin() + units, buffer.end(), [](char16_t c) { return c == u'x'; }));
}

QTEST_GUILESS_MAIN(TestSocketPrimitives)
#include "tst_socketprimitives.moc"
