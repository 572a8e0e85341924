/*
 * Tests the platform socket layer: IPv4 text in both directions, waits for readiness, partial
 * sends and receives, and the errors of a non-blocking connect. Addresses are 32-bit values in
 * network byte order, so on a little-endian machine the first octet is the lowest byte. The wait
 * tests use local socket pairs, where the test itself decides when an end becomes readable, and
 * the connect tests use real TCP sockets.
 */
#include "platform/Socket.h"

#include "common/Loopback.h"

#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class TestPlatformSocket : public QObject
{
    Q_OBJECT

private slots:
    void parseIPv4_data();
    void parseIPv4();
    void formatIPv4_data();
    void formatIPv4();
    void waitReadable();
    void waitOnInvalidSocket();
    void interruptedWaitKeepsWaiting();
    void refusedConnectShowsAsError();
    void anyAddressIsNoDestination();
};

void TestPlatformSocket::parseIPv4_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("expected");

    // 192, 168, 1 and 10 are C0, A8, 01 and 0A; with the first octet lowest the number reads
    // backwards, 0x0A01A8C0.
    QTest::newRow("dotted") << QByteArray("192.168.1.10") << quint32(0x0A01A8C0);
    QTest::newRow("loopback") << QByteArray("127.0.0.1") << quint32(0x0100007F);
    // The broadcast address shares its value with the failure result, so a caller cannot tell the
    // two apart.
    QTest::newRow("broadcast") << QByteArray("255.255.255.255") << platform::kAddressNone;
    QTest::newRow("words") << QByteArray("not an address") << platform::kAddressNone;
    QTest::newRow("octet too big") << QByteArray("1.2.3.256") << platform::kAddressNone;
    QTest::newRow("empty") << QByteArray("") << platform::kAddressNone;
    QTest::newRow("zero parts") << QByteArray("10.0.0.1") << quint32(0x0100000A);
    // inet_addr reads these as octal, hex or short forms and reaches another host.
    QTest::newRow("leading zero") << QByteArray("192.168.1.010") << platform::kAddressNone;
    // Read as octal, 010 is 8, and the address would become 8.0.0.1.
    QTest::newRow("leading zero first") << QByteArray("010.0.0.1") << platform::kAddressNone;
    QTest::newRow("double zero") << QByteArray("10.00.0.1") << platform::kAddressNone;
    QTest::newRow("hex") << QByteArray("0x7f.0.0.1") << platform::kAddressNone;
    QTest::newRow("three parts") << QByteArray("127.0.1") << platform::kAddressNone;
    QTest::newRow("one number") << QByteArray("2130706433") << platform::kAddressNone;
    QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << platform::kAddressNone;
    QTest::newRow("empty part") << QByteArray("1..3.4") << platform::kAddressNone;
    QTest::newRow("trailing dot") << QByteArray("1.2.3.4.") << platform::kAddressNone;
    QTest::newRow("blank after") << QByteArray("1.2.3.4 ") << platform::kAddressNone;
    QTest::newRow("blank before") << QByteArray(" 1.2.3.4") << platform::kAddressNone;
    QTest::newRow("sign") << QByteArray("1.2.+3.4") << platform::kAddressNone;
    QTest::newRow("four digits") << QByteArray("1.2.3.0255") << platform::kAddressNone;
}

void TestPlatformSocket::parseIPv4()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, expected);
    QCOMPARE(platform::parseIPv4(text.constData()), expected);
    QCOMPARE(platform::parseIPv4(nullptr), platform::kAddressNone);
    QCOMPARE(platform::parseIPv4(QString::fromLatin1(text)), expected);
}

void TestPlatformSocket::formatIPv4_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("zeroEmptyText");

    QTest::newRow("first octet in the lowest byte") << quint32(0x0A01A8C0) << "192.168.1.10" << "192.168.1.10";
    // Zero is the one row where the two formats differ: ZeroAddress::Empty turns it into an empty
    // text.
    QTest::newRow("zero") << quint32(0) << "0.0.0.0" << "";
    QTest::newRow("all ones") << quint32(0xFFFFFFFF) << "255.255.255.255" << "255.255.255.255";
}

void TestPlatformSocket::formatIPv4()
{
    QFETCH(quint32, address);
    QFETCH(QString, text);
    QFETCH(QString, zeroEmptyText);
    QCOMPARE(platform::formatIPv4(address), text);
    QCOMPARE(platform::formatIPv4(address, platform::ZeroAddress::Empty), zeroEmptyText);
    // All ones is left out of the round trip, because parsing it gives the value that also means
    // failure.
    if (address != platform::kAddressNone)
        QCOMPARE(platform::parseIPv4(text), address);
}

void TestPlatformSocket::waitReadable()
{
    int sv[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    // Nothing has been sent yet, so the short wait must run out, while the same end is writable at
    // once because its send buffer is empty.
    QVERIFY(platform::waitReadable(sv[0], 20) == platform::WaitResult::TimedOut);
    QVERIFY(platform::waitWritable(sv[0], 5000) == platform::WaitResult::Ready);
    int error = 0;
    QCOMPARE(platform::sendSome(sv[1], "abc", 3, &error), 3L);
    QVERIFY(platform::waitReadable(sv[0], 5000) == platform::WaitResult::Ready);
    char buf[8];
    QCOMPARE(platform::recvSome(sv[0], buf, sizeof buf, &error), 3L);
    // The three bytes are already taken. The pair was created blocking, so coming back with -1
    // instead of hanging shows that recvSome itself does not block.
    QCOMPARE(platform::recvSome(sv[0], buf, sizeof buf, &error), -1L);
    QVERIFY(error == EAGAIN || error == EWOULDBLOCK);
    ::close(sv[1]);
    // A closed peer counts as readable; the receive then reports it.
    QVERIFY(platform::waitReadable(sv[0], 5000) == platform::WaitResult::Ready);
    // 0 means the peer has closed, as opposed to the -1 above for nothing to read yet.
    QCOMPARE(platform::recvSome(sv[0], buf, sizeof buf, &error), 0L);
    ::close(sv[0]);
}

void TestPlatformSocket::waitOnInvalidSocket()
{
    int error = 0;
    // poll skips a negative descriptor, so passing -1 straight to it would look like a timeout
    // after 5000 ms instead of an error.
    QVERIFY(platform::waitReadable(-1, 5000, &error) == platform::WaitResult::Failed);
    QCOMPARE(error, EBADF);
}

namespace {
// An empty handler is enough, but there must be one: the default action of SIGUSR1 ends the
// process, and an ignored signal would not interrupt poll.
void onSignal(int)
{
}
} // namespace

void TestPlatformSocket::interruptedWaitKeepsWaiting()
{
    struct sigaction sa{};
    sa.sa_handler = &onSignal; // no SA_RESTART: poll ends with EINTR
    struct sigaction old{};
    QCOMPARE(::sigaction(SIGUSR1, &sa, &old), 0);

    int sv[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    std::atomic<int> error{0};
    std::thread waiter([&] {
        waiting = true;
        int e = 0;
        result = int(platform::waitReadable(sv[0], 400, &e));
        error = e;
    });
    // The flag only says that the thread has started. The sleep after it gives the thread time to
    // enter the wait, so the signal lands about 50 ms into the 400 ms.
    while (!waiting)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(waiter.native_handle(), SIGUSR1);
    // The waiter still uses the socket pair, so it must end before the pair is closed.
    waiter.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    ::close(sv[0]);
    ::close(sv[1]);
    // The interruption must not show: the wait ends as a plain timeout and leaves no EINTR behind.
    QCOMPARE(result.load(), int(platform::WaitResult::TimedOut));
    QCOMPARE(error.load(), 0);
}

void TestPlatformSocket::refusedConnectShowsAsError()
{
    // Bound, not listening: the connect is refused.
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = loopback::value(1);
    socklen_t len = sizeof sa;
    QCOMPARE(::bind(bound, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    // Port 0 let the kernel choose, so the port is read back here. The socket stays open until the
    // connect has ended, which keeps others from taking the port.
    QCOMPARE(::getsockname(bound, reinterpret_cast<sockaddr *>(&sa), &len), 0);

    const int fd = platform::tcpSocket();
    QVERIFY(fd >= 0);
    QVERIFY(platform::setNonBlocking(fd, true));
    int error = platform::startConnect(fd, sa.sin_addr.s_addr, sa.sin_port);
    // A refusal can come back at once or later. In the second case the failed connect makes the
    // socket writable, and the reason is fetched from the socket; both ways must end in
    // ECONNREFUSED.
    if (error == 0) {
        QVERIFY(platform::waitWritable(fd, 5000) == platform::WaitResult::Ready);
        error = platform::pendingError(fd);
    }
    platform::closeSocket(fd);
    ::close(bound);
    QCOMPARE(error, ECONNREFUSED);
}

void TestPlatformSocket::anyAddressIsNoDestination()
{
    const int fd = platform::tcpSocket();
    QVERIFY(fd >= 0);
    QVERIFY(platform::setNonBlocking(fd, true));
    const int error = platform::startConnect(fd, 0, htons(9));
    platform::closeSocket(fd);
    QCOMPARE(error, EADDRNOTAVAIL);
}

QTEST_GUILESS_MAIN(TestPlatformSocket)
#include "tst_platformsocket.moc"
