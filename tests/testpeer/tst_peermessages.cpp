// The peer's protobuf helpers: a handler reads the request's message and answers
// with a message, as the login and statistics handlers of later tests do.

#include "common/Loopback.h"

#include "RawClient.h"

#include "PeerMessages.h"
#include "TestPeer.h"
#include "WireFormat.h"
#include "vservice/vservice.pb.h"

#include <QtTest>

using namespace testpeer;

namespace {
// Both the peer and the client use this one address, and the port is asked from the peer after it
// has started.
const QString kAddress = loopback::address(1);
constexpr uint32_t kLogin = 0x0301; // any command: the peer routes by its handler table
} // namespace

class TestPeerMessages : public QObject
{
    Q_OBJECT
private slots:
    void handlerReadsAndAnswersMessages_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("expected");
        QTest::newRow("right password") << QStringLiteral("demo1234") << 1;
        QTest::newRow("wrong password") << QStringLiteral("nope") << -3;
        // A null QString becomes an empty std::string, so this row takes the same -3 path as a
        // wrong password.
        QTest::newRow("empty password") << QString() << -3;
    }

    // The handler is registered after start but before the client connects, so the request finds
    // it in place. The client side builds and reads its bytes through the wire helpers and
    // protobuf directly, so readMessage and messageReply are checked from the outside.
    void handlerReadsAndAnswersMessages()
    {
        QFETCH(QString, password);
        QFETCH(int, expected);

        TestPeer peer(kAddress);
        QString error;
        QVERIFY2(peer.start(&error), qPrintable(error));
        peer.setHandler(Service::Management, PortKind::Extern, kLogin, [](const Request &r) {
            vn_msg::vservice::com::loginaccount_req req;
            if (!readMessage(r, &req))
                return Reply::error(1, QStringLiteral("bad login message"));
            vn_msg::vservice::com::loginaccount_ack ack;
            // A wrong password is still an ordinary message reply: the status stays 0 and only
            // loginsuccess carries -3. Reply::error is kept for a body that does not parse.
            ack.set_loginsuccess(req.password() == "demo1234" ? 1 : -3);
            return messageReply(ack);
        });

        vn_msg::vservice::com::loginaccount_req req;
        req.set_password(password.toStdString());
        std::string bytes;
        req.SerializeToString(&bytes);
        const QByteArray body = wire::messageBody(QByteArray::fromStdString(bytes));
        wire::Header h;
        h.command = kLogin;
        h.flag = 6;

        RawClient client;
        QVERIFY(client.connectTo(kAddress, peer.port(Service::Management, PortKind::Extern)));
        const QByteArray reply = client.exchange(wire::packet(h, body));
        // The fields at offsets 20 and 40 lie in the first 44 bytes, so these must be there before
        // either is read.
        QVERIFY(reply.size() >= 44);
        QCOMPARE(wire::readU32(reply, 20), 0u); // status
        const quint32 n = wire::readU32(reply, 40);
        // The field at offset 40 counts the bytes after the first 44, so the reply must end
        // exactly with the message. Checking this first also keeps the parse below inside the
        // buffer.
        QCOMPARE(int(44 + n), reply.size());
        vn_msg::vservice::com::loginaccount_ack ack;
        QVERIFY(ack.ParseFromArray(reply.constData() + 44, int(n)));
        QCOMPARE(ack.loginsuccess(), expected);
    }
};

QTEST_GUILESS_MAIN(TestPeerMessages)
#include "tst_peermessages.moc"
