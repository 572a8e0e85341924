/*
 * Runs a small HTTP server on a thread with its own event loop and gives other threads a locked
 * view of it. run() owns the listening server and its sockets; accept() gathers a request, logs it
 * and hands it to respond(), which acts out the answer that answerFor() finds. Answers, log,
 * counters and held requests are shared under one mutex. start() must come before host() is
 * useful, because the port is chosen only when the thread listens.
 */
#include "WebPeer.h"

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/socket.h>

#include <condition_variable>
#include <mutex>

namespace testpeer {

// The QThread object belongs to the thread that created it; only run() and the slots it sets off
// execute on the new one. Sockets are touched there alone, which is why release() posts its work
// instead of calling respond() directly.
class WebPeer::Thread : public QThread
{
public:
    explicit Thread(const QString &address)
        : address(address)
    {
    }

    ~Thread() override
    {
        quit();
        wait();
        // QThread::wait synchronises inside Qt, where ThreadSanitizer cannot see
        // it: the lock the thread took last orders its writes before the members go.
        std::lock_guard<std::mutex> lock(m_mutex);
    }

    // Blocks until run() has tried to listen. Port 0 doubles as the failure mark, since a
    // listening server has a real port by then.
    bool begin(QString *error)
    {
        start();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_started; });
        if (m_port == 0 && error)
            *error = m_error;
        return m_port != 0;
    }

    quint16 port() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_port;
    }

    void setAnswer(const QByteArray &prefix, const WebAnswer &answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[prefix] = answer;
    }

    QList<WebRequest> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    int answered() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }

    int cutShort() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cutShort;
    }

    void release()
    {
        QObject *context = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            context = m_context;
        }
        // There is no context before the event loop is set up, after a failed listen or once the
        // loop has ended, so nothing could run the call.
        if (!context)
            return;
        // The peer's thread never waits on the caller, so this cannot deadlock.
        QMetaObject::invokeMethod(
            context,
            [this] {
                // The list is swapped out under the lock and worked through without it, because
                // answerFor() and respond() take the same non-recursive mutex.
                QList<QPair<QPointer<QTcpSocket>, QByteArray>> held;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    held.swap(m_held);
                }
                for (const auto &h : held) {
                    // The pointer turned null when the client hung up and its socket was deleted.
                    if (!h.first)
                        continue;
                    WebAnswer answer = answerFor(h.second);
                    // If the path is still set to Hold, respond() would only queue the request
                    // again.
                    if (answer.mode == WebAnswer::Mode::Hold)
                        answer.mode = WebAnswer::Mode::Normal;
                    respond(h.first, h.second, answer);
                }
            },
            Qt::BlockingQueuedConnection);
    }

protected:
    void run() override
    {
        QTcpServer server;
        const bool listening = server.listen(QHostAddress(address), 0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_port = listening ? server.serverPort() : 0;
            m_error = server.errorString();
            m_started = true;
        }
        // Also reached after a failed listen, otherwise begin() would wait for good.
        m_cv.notify_all();
        if (!listening)
            return;
        // Created on this thread, so calls queued to it run in this event loop. Its address is
        // withdrawn under the lock before it goes out of scope.
        QObject context;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_context = &context;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                accept(socket);
        });
        exec();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_context = nullptr;
        // Sockets are children of the server and go with it.
    }

private:
    // Returns the first match in the map's key order, where a prefix sorts before its extensions:
    // with "/a" and "/a/b" both set, "/a/b/c" gets the answer of "/a". Takes the mutex, so the
    // caller must not hold it.
    WebAnswer answerFor(const QByteArray &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_answers.constBegin(); it != m_answers.constEnd(); ++it) {
            if (path.startsWith(it.key()))
                return it.value();
        }
        WebAnswer notFound;
        notFound.status = 404;
        return notFound;
    }

    void accept(QTcpSocket *socket)
    {
        // Shared with the slot below, so the bytes gathered so far outlive this call and last as
        // long as the connection.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int headEnd = buffer->indexOf("\r\n\r\n");
            // A request may arrive in several pieces; each readyRead parses again from the start
            // until it is complete.
            if (headEnd < 0)
                return;
            WebRequest request;
            int length = 0;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (const QByteArray &line : lines.mid(1)) {
                const int colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                if (name == "content-length")
                    length = line.mid(colon + 1).trimmed().toInt();
                else if (name == "content-type")
                    request.contentType = line.mid(colon + 1).trimmed();
            }
            // The 4 is the blank line after the head. With headEnd at 100 and a Content-Length of
            // 20, 124 bytes are needed; without that header the length stays 0.
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            {
                // Logged before any answer goes out, so a client that has its reply finds the
                // request in the log, and unanswered requests are there too.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.append(request);
            }
            respond(socket, request.path, answerFor(request.path));
        });
    }

    void respond(QTcpSocket *socket, const QByteArray &path, const WebAnswer &answer)
    {
        using Mode = WebAnswer::Mode;
        switch (answer.mode) {
        case Mode::Silent:
            return;
        case Mode::Hold: {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the path is kept; release() looks up the answer afresh.
            m_held.append({QPointer<QTcpSocket>(socket), path});
        }
            return;
        case Mode::CloseAfterRequest:
            socket->disconnectFromHost();
            return;
        case Mode::Reset:
        {
            // A linger of 0 makes the close a reset.
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            socket->abort();
        }
            return;
        default:
            break;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\n";
        if (answer.mode != Mode::NoLength) {
            // An explicit announcedLength wins even where it differs from the bytes sent.
            // Otherwise the full size is announced, also for CutMidBody.
            const qint64 length = answer.announcedLength >= 0 ? answer.announcedLength : answer.body.size();
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counts once the head is queued, whatever becomes of the body.
            ++m_answered;
        }
        if (answer.mode == Mode::HeadersOnly)
            return;
        // The body goes in pieces as the client takes them: the peer shares the
        // test's process, whose memory a test may weigh.
        const QByteArray body = answer.mode == Mode::CutMidBody ? answer.body.left(answer.body.size() / 2) : answer.body;
        // Shared by both slots below, which run after this function has returned.
        auto sent = std::make_shared<int>(0);
        auto done = std::make_shared<bool>(false);
        // Keeps less than two pieces waiting in the socket. A body of 150000 bytes goes as 65536,
        // 65536 and 18928, each written when less than 65536 is pending. The connection closes
        // only when the head has drained as well, which also covers an empty body.
        const auto more = [socket, body, sent, done] {
            while (*sent < body.size() && socket->bytesToWrite() < kPiece) {
                const int n = qMin(kPiece, body.size() - *sent);
                socket->write(body.constData() + *sent, n);
                *sent += n;
            }
            if (*sent == body.size() && socket->bytesToWrite() == 0) {
                *done = true;
                socket->disconnectFromHost();
            }
        };
        // A CutMidBody reply is not counted here: its shortened body did go out in full.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, done] {
            if (*done)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_cutShort;
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // Queues the first piece; bytesWritten drives the rest.
        more();
    }

    static constexpr int kPiece = 64 * 1024;

public:
    // Constant, so both threads read it without the lock.
    const QString address;

private:
    // Guards every member below it.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_started = false;
    quint16 m_port = 0;
    QString m_error;
    QMap<QByteArray, WebAnswer> m_answers;
    QList<WebRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
    QObject *m_context = nullptr;
    int m_answered = 0;
    int m_cutShort = 0;
};

WebPeer::WebPeer(const QString &address)
    : m_thread(new Thread(address))
{
}

// Defined here, where Thread is a complete type, as the unique_ptr needs to delete it.
WebPeer::~WebPeer() = default;

bool WebPeer::start(QString *error)
{
    return m_thread->begin(error);
}

// The port reads 0 until start() has succeeded.
QString WebPeer::host() const
{
    return QStringLiteral("%1:%2").arg(m_thread->address).arg(m_thread->port());
}

void WebPeer::setAnswer(const QByteArray &pathPrefix, const WebAnswer &answer)
{
    m_thread->setAnswer(pathPrefix, answer);
}

QList<WebRequest> WebPeer::requests() const
{
    return m_thread->requests();
}

int WebPeer::answered() const
{
    return m_thread->answered();
}

int WebPeer::cutShort() const
{
    return m_thread->cutShort();
}

void WebPeer::release()
{
    m_thread->release();
}

int WebPeer::requestCount(const QByteArray &pathPrefix) const
{
    // Works on a copy of the log, so the server thread is not held up while counting.
    const QList<WebRequest> all = requests();
    int count = 0;
    for (const WebRequest &request : all)
        count += request.path.startsWith(pathPrefix) ? 1 : 0;
    return count;
}

} // namespace testpeer
