/*
 * Checks BLHttpRequest::post against a small HTTP server that lives in the same thread. The tests
 * rely on post running an event loop until the reply has finished: the server accepts, reads and
 * answers inside that wait, so one thread plays both sides. A test sets the server's body, chunk
 * count or hold flag first, then posts and looks at the reply and at what the server recorded. The
 * returned reply goes into a unique_ptr, so the test deletes it.
 */
#include "common/Loopback.h"

#include "BLHttpRequest.h"

#include <QHash>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QHostAddress kHost(loopback::address(1));

// A tiny HTTP peer: records each request, then answers it at once, in timed
// chunks, or only when released.
class HttpResponder : public QObject
{
    Q_OBJECT

public:
    HttpResponder()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HttpResponder::onConnection);
    }

    // Port 0 lets the system pick a free port, so url() gives a usable address only after this has
    // succeeded.
    bool listen() { return m_server.listen(kHost, 0); }
    QString url(const QString &path) const
    {
        // The path is put in last, so a percent sequence inside it cannot be taken for one of the
        // other markers.
        return QStringLiteral("http://%1:%2%3").arg(kHost.toString()).arg(m_server.serverPort()).arg(path);
    }

    QByteArray responseBody = QByteArrayLiteral("{\"code\":0}");
    int chunks = 1;     // the body goes out in this many writes, 20 ms apart
    bool hold = false;  // keep the request unanswered until release()

    // Filled by onData once a request is complete. A later request overwrites the line, headers
    // and body, while the counter goes on: after two posts it is 2 and only the second body is
    // left.
    QByteArray requestLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray requestBody;
    int requests = 0;

    // Names are compared without regard to case, as HTTP has it, and the first match wins. A
    // missing header gives the same empty bytes as one with an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }

    void release()
    {
        // Cleared first, so a request that has not arrived yet is answered by onData as soon as it
        // is complete.
        hold = false;
        if (m_waiting)
            answer(m_waiting);
        // Forgetting the socket keeps a second release() from answering the same request twice.
        m_waiting = nullptr;
    }

private:
    void onConnection()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            // The signal comes from within the socket's own code, so deletion has to wait for the
            // event loop.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void onData(QTcpSocket *socket)
    {
        // TCP may deliver a request in several pieces. The bytes are kept for each socket, and the
        // early returns below wait for the next readyRead.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // Stays 0 without a Content-Length header; the request then counts as complete at the
        // blank line.
        int length = 0;
        QList<QPair<QByteArray, QByteArray>> fields;
        for (int i = 1; i < lines.size(); ++i) {
            // The split was at the line feed alone, so trimming also takes off the carriage
            // return.
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (fields.last().first.compare("content-length", Qt::CaseInsensitive) == 0)
                length = fields.last().second.toInt();
        }
        // The 4 is the blank-line mark itself. With the mark at offset 100 and the body "id=x",
        // 108 bytes must be in.
        if (buffer.size() < headEnd + 4 + length)
            return;
        requestLine = lines.first().trimmed();
        headers = fields;
        requestBody = buffer.mid(headEnd + 4, length);
        // This ends the life of the buffer reference, so the body has to be copied out before it.
        m_buffers.remove(socket);
        ++requests;
        if (hold)
            m_waiting = socket;
        else
            answer(socket);
    }

    // The head goes out at once and the body follows from timers, even a single chunk, so the
    // event loop must keep running. Content-Length tells the client where the body ends without
    // the server closing the socket.
    void answer(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(responseBody.size()) + "\r\n\r\n");
        // Rounded up so that no tail is lost: 10 bytes in 4 chunks go out as 3, 3, 3 and 1. The
        // chunk count must be at least 1.
        const int step = (responseBody.size() + chunks - 1) / chunks;
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < chunks; ++i) {
            const QByteArray chunk = responseBody.mid(i * step, step);
            // With the responder as context, chunks still due are dropped when it is destroyed.
            // The guard covers a client that has disconnected in the meantime.
            QTimer::singleShot(20 * i, this, [guard, chunk] {
                if (guard)
                    guard->write(chunk);
            });
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Becomes null when the client gives up and its socket is deleted, and release() then has
    // nothing to answer.
    QPointer<QTcpSocket> m_waiting;
};

class Pinger : public QObject
{
    Q_OBJECT
signals:
    void ping();
};

} // namespace

class TestBLHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    // Keeps a proxy set on the machine from taking the requests meant for the local peer.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void sendsTheFormBodyAsGiven_data()
    {
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("empty form") << QByteArray();
        QTest::newRow("encoded fields") << QByteArray("cpu=Intel%20i5&gpu=GTX%201060&id=YWI%2Bcw%3D%3D");
        QTest::newRow("raw plus and blank pass unchanged") << QByteArray("id=YWI+cw== x");
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("zero byte inside") << QByteArray("a\0b", 3);
    }

    void sendsTheFormBodyAsGiven()
    {
        QFETCH(QByteArray, body);
        HttpResponder peer;
        QVERIFY(peer.listen());
        BLHttpRequest http;
        std::unique_ptr<QNetworkReply> reply(http.post(peer.url(QStringLiteral("/rank?")), body));
        QVERIFY(reply);
        // No event loop runs between the post and this line, so the reply must have finished
        // inside post.
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(peer.requests, 1);
        QCOMPARE(peer.requestLine, QByteArray("POST /rank? HTTP/1.1"));
        QCOMPARE(peer.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // For the empty form this wants a header that says "0"; a missing one would read as empty
        // bytes and fail.
        QCOMPARE(peer.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(peer.requestBody, body);
    }

    void wholeReplyIsThereAtReturn_data()
    {
        QTest::addColumn<QByteArray>("responseBody");
        QTest::addColumn<int>("chunks");

        QTest::newRow("small") << QByteArray("{\"code\":0,\"data\":[]}") << 1;
        // Four pieces of 64 KiB, due at 0, 20, 40 and 60 ms. A post that returned at the head or
        // the first piece would come up short in readAll.
        QTest::newRow("large, in timed chunks") << QByteArray(256 * 1024, 'j') << 4;
    }

    void wholeReplyIsThereAtReturn()
    {
        QFETCH(QByteArray, responseBody);
        QFETCH(int, chunks);
        HttpResponder peer;
        peer.responseBody = responseBody;
        peer.chunks = chunks;
        QVERIFY(peer.listen());
        BLHttpRequest http;
        std::unique_ptr<QNetworkReply> reply(http.post(peer.url(QStringLiteral("/netbar?")), "id=x"));
        QVERIFY(reply);
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), responseBody);
    }

    void refusedConnectionGivesAFinishedReply()
    {
        quint16 port = 0;
        {
            // The probe finds a free port and gives it up at the end of the block, so the post
            // meets a port with no listener.
            QTcpServer probe;
            QVERIFY(probe.listen(kHost, 0));
            port = probe.serverPort();
        }
        BLHttpRequest http;
        std::unique_ptr<QNetworkReply> reply(
            http.post(QStringLiteral("http://%1:%2/rank?").arg(loopback::address(1)).arg(port), "cpu=a&gpu=b"));
        QVERIFY(reply);
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    }

    void silentServerEndsWithTheTransferTimeout()
    {
        HttpResponder peer;
        peer.hold = true;
        QVERIFY(peer.listen());
        BLHttpRequest http;
        // Pins the default of 30 seconds before shortening it for this test.
        QCOMPARE(http.transferTimeout(), 30000);
        http.setTransferTimeout(300);
        std::unique_ptr<QNetworkReply> reply(http.post(peer.url(QStringLiteral("/netbar?")), "id=x"));
        QVERIFY(reply);
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // On a loaded machine the time-out may come before the peer read it.
        QVERIFY(peer.requests <= 1);
    }

    // The reply is held back until queued signals have run inside the wait: a
    // post that blocked the thread's events would end in its time-out instead.
    void queuedSignalsRunDuringThePost()
    {
        HttpResponder peer;
        peer.hold = true;
        QVERIFY(peer.listen());

        Pinger pinger;
        int pings = 0;
        // Queued to the local pinger: its pending calls go with it, never into
        // the next test's event loop.
        connect(&pinger, &Pinger::ping, &pinger, [&] {
            // Equality makes the release happen once, though later pings go on counting.
            if (++pings == 3)
                peer.release();
        }, Qt::QueuedConnection);
        QTimer timer;
        timer.setInterval(10);
        // The timer emits ping directly; the queued step is the one from ping to the lambda, and
        // that is what must get through during the post.
        connect(&timer, &QTimer::timeout, &pinger, &Pinger::ping);
        timer.start();

        BLHttpRequest http;
        http.setTransferTimeout(20000);
        std::unique_ptr<QNetworkReply> reply(http.post(peer.url(QStringLiteral("/netbar?")), "id=x"));
        timer.stop();
        QVERIFY(reply);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(pings >= 3);
        QCOMPARE(reply->readAll(), peer.responseBody);
    }

    void secondPostOnTheSameObject()
    {
        HttpResponder peer;
        QVERIFY(peer.listen());
        BLHttpRequest http;
        // The first reply is kept alive across the second post, which must leave its result
        // intact.
        std::unique_ptr<QNetworkReply> first(http.post(peer.url(QStringLiteral("/a?")), "n=1"));
        std::unique_ptr<QNetworkReply> second(http.post(peer.url(QStringLiteral("/b?")), "n=2"));
        QCOMPARE(first->error(), QNetworkReply::NoError);
        QCOMPARE(second->error(), QNetworkReply::NoError);
        QCOMPARE(peer.requests, 2);
        QCOMPARE(peer.requestBody, QByteArray("n=2"));
    }
};

QTEST_GUILESS_MAIN(TestBLHttpRequest)
#include "tst_blhttprequest.moc"
