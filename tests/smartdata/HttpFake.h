/*
 * Each connection carries one request: accept() collects its bytes until head and body are
 * complete, records the request, looks up the answer and passes both to respond(). A held request
 * waits in a list until release() sends it through respond() again. Everything runs from socket
 * signals, so the thread that owns the object needs a running event loop, and nothing is locked.
 */
#pragma once

// An in-process HTTP service for the web requests of the smart-data page: a
// QTcpServer on a loopback address that records every request and answers it
// with the reply set for its path, or holds it, or closes without answering.

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

struct HttpRequest
{
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QByteArray body;
};

class HttpFake : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body = "{}";
        bool hold = false;  // answer only at release()
        bool close = false; // close without answering
    };

    explicit HttpFake(const QString &address)
        : m_address(address)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    // Port 0 lets the system pick a free port; host() gives a usable address only after this has
    // succeeded.
    bool listen() { return m_server.listen(QHostAddress(m_address), 0); }
    // host:port for the settings.
    QString host() const { return QStringLiteral("%1:%2").arg(m_address).arg(m_server.serverPort()); }

    void setAnswer(const QByteArray &pathPrefix, const Answer &answer) { m_answers[pathPrefix] = answer; }
    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    // Counts replies written, not requests closed without one, so it can stay below
    // requestCount().
    int answered() const { return m_answered; }

    // Answers every held request with the answer now set for its path.
    void release()
    {
        // Works on a copy, with the list cleared first, so requests held from now on wait for the
        // next release().
        const auto held = m_held;
        m_held.clear();
        for (const auto &h : held) {
            // The pointer is null once the client has gone and its socket was deleted. Passing
            // true overrides a hold still set in the answer, but a close setting still applies.
            if (h.first)
                respond(h.first, h.second, answerFor(h.second.path), true);
        }
    }

private:
    Answer answerFor(const QByteArray &path) const
    {
        // The map runs in ascending key order and the first matching prefix wins, so with "/a" and
        // "/a/b" set, a request for "/a/b" gets the answer of "/a".
        for (auto it = m_answers.constBegin(); it != m_answers.constEnd(); ++it) {
            if (path.startsWith(it.key()))
                return it.value();
        }
        Answer notFound;
        notFound.status = 404;
        return notFound;
    }

    void accept(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A request may arrive in several pieces, so they are gathered per socket and parsed
            // from the start each time.
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            HttpRequest request;
            // Stays 0 without a Content-Length header, so a plain GET is complete at the blank
            // line.
            int length = 0;
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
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
            // The 4 is the blank line's "\r\n\r\n". With the head ending at 80 and a length of 10,
            // nothing is recorded before 94 bytes are in.
            if (buffer.size() < headEnd + 4 + length)
                return;
            request.body = buffer.mid(headEnd + 4, length);
            // Ends the life of the buffer reference, so the body has to be copied out before this.
            m_buffers.remove(socket);
            m_requests.append(request);
            const Answer answer = answerFor(request.path);
            respond(socket, request, answer, false);
        });
    }

    void respond(QTcpSocket *socket, const HttpRequest &request, const Answer &answer, bool released)
    {
        if (answer.hold && !released) {
            m_held.append({QPointer<QTcpSocket>(socket), request});
            return;
        }
        if (answer.close) {
            // abort() drops the connection at once, which the client sees as a failure without any
            // reply.
            socket->abort();
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(answer.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + answer.body);
        // Closes only after the written bytes have been sent, unlike abort() above.
        socket->disconnectFromHost();
        ++m_answered;
    }

    QString m_address;
    QTcpServer m_server;
    QMap<QByteArray, Answer> m_answers;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, HttpRequest>> m_held;
    QList<HttpRequest> m_requests;
    int m_answered = 0;
};
