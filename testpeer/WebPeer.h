#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace testpeer {

// One answer of the web peer, for the requests whose path begins with a prefix.
struct WebAnswer {
    enum class Mode {
        Normal,            // status, headers and body
        Silent,            // read the request, never answer (the connection stays open)
        CloseAfterRequest, // read the request, then close without answering
        Reset,             // read the request, then reset the connection
        CutMidBody,        // announce the whole body, send its first half, close
        NoLength,          // no Content-Length: the body ends with the connection
        HeadersOnly,       // status and headers, then nothing more (connection stays open)
        Hold,              // answer only at release(), with the answer then set for the path
    };
    int status = 200;
    QByteArray body = "{}";
    Mode mode = Mode::Normal;
    qint64 announcedLength = -1; // the Content-Length sent; -1: the body's size
};

struct WebRequest {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QByteArray body;
};

// The maker's web services as a test needs them: an HTTP/1.1 server on a
// loopback address and a thread of its own (a large reply is written while the
// test's GUI thread goes on), answering each path with the answer set for it.
// Every request is logged. Unknown paths get 404.
class WebPeer
{
public:
    explicit WebPeer(const QString &address);
    ~WebPeer();
    WebPeer(const WebPeer &) = delete;
    WebPeer &operator=(const WebPeer &) = delete;

    bool start(QString *error);
    // "address:port" for the settings.
    QString host() const;

    void setAnswer(const QByteArray &pathPrefix, const WebAnswer &answer);
    QList<WebRequest> requests() const;
    // Requests whose path begins with pathPrefix.
    int requestCount(const QByteArray &pathPrefix = QByteArray()) const;
    // Replies begun with a status line.
    int answered() const;
    // Replies whose body had not all gone out when the client closed the connection.
    int cutShort() const;
    // Answers every held request; returns once they are under way.
    void release();

private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace testpeer
