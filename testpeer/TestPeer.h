#pragma once

#include "Faults.h"
#include "IpMgrRow.h"
#include "PeerConfig.h"
#include "PeerResponder.h"
#include "Reply.h"
#include "Request.h"
#include "RequestLog.h"
#include "ServicePorts.h"

#include <QString>
#include <QVariantList>
#include <QVector>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace testpeer {

class PeerConnection;

// A fake cafe server: the eight service ports on one loopback address, an SQLite
// database per service answering SQL text, echoed keepalives, handlers for message
// commands, a request log and fault switches. Several peers on different
// addresses make a cafe.
//
// start(), stop() and restart() belong to one controlling thread; everything else
// may be called from any thread. Handlers, fault predicates and the observer run
// on the peer's connection threads.
class TestPeer
{
public:
    using Handler = testpeer::Handler;
    using Observer = std::function<void(const Request &)>;

    explicit TestPeer(const PeerConfig &config = PeerConfig());
    explicit TestPeer(const QString &address); // default ports
    ~TestPeer();
    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    // Binds every port that is not switched off by stopListening and starts
    // serving. False (and *error) when a port cannot be bound or a database
    // did not open; nothing stays bound then.
    bool start(QString *error = nullptr);
    // Closes listeners and connections and joins every thread.
    void stop();
    // stop() then start() on the same port numbers (those picked for port 0 too).
    bool restart(QString *error = nullptr);
    bool isRunning() const;

    QString address() const;
    std::uint32_t addressValue() const; // inet_addr form
    // The configured port, or after start the one bound (for port 0: the one picked).
    std::uint16_t port(Service service, PortKind kind) const;
    std::optional<PortId> portId(std::uint16_t port) const;

    // The service's database (seeding and checks).
    bool exec(Service service, const QString &sql, QString *error = nullptr);
    QVector<QVariantList> query(Service service, const QString &sql, QString *error = nullptr);
    // What the service's database answers to the SQL text; for handlers that
    // answer a few statements themselves and leave the rest to the database.
    Reply sqlReply(Service service, const QString &sql) const;
    // Creates tIpMgr in the management service's database when missing and adds the rows.
    bool seedIpMgr(const QVector<IpMgrRow> &rows, QString *error = nullptr);

    // Handlers answer a command; a port's own handler comes before one for any port.
    // A handler registered for 0x102 takes the place of the database.
    void setHandler(std::uint32_t command, Handler handler);
    void setHandler(Service service, PortKind kind, std::uint32_t command, Handler handler);
    // By port number as bound now; false when the peer has no such port.
    bool setHandler(std::uint16_t port, std::uint32_t command, Handler handler);
    void clearHandlers();

    void setFaults(const Faults &faults);
    void setFaults(Service service, PortKind kind, const Faults &faults);
    void clearFaults();

    // Closes the listeners (connects are refused) or opens them again on the same
    // ports. Accepted connections stay; dropConnections() ends them. The calls
    // return once the change is made (false when it failed or timed out).
    bool stopListening();
    bool stopListening(Service service, PortKind kind);
    bool resumeListening();
    bool resumeListening(Service service, PortKind kind);
    bool isListening(Service service, PortKind kind) const;
    // Ends the connections accepted so far (one that the kernel took but the peer
    // has not accepted yet is not among them: wait for openConnections() first).
    void dropConnections();
    void dropConnections(Service service, PortKind kind);
    int openConnections() const;
    std::uint64_t acceptedConnections() const; // since construction, across restarts

    // The request log.
    QVector<Request> requests() const;
    QVector<Request> requests(const RequestMatch &match) const;
    void clearRequests();
    // Waits at most timeoutMs until `count` logged requests satisfy `match`
    // (any request when empty). The predicate runs under the log's lock. The
    // default allows for a loaded machine; it only counts when the requests
    // never come.
    bool waitForRequests(int count, const RequestMatch &match = RequestMatch(), int timeoutMs = 20000) const;
    // Called for each request after it was logged.
    void setObserver(Observer observer);

private:
    friend class PeerConnection;

    struct Listener {
        PortId id;
        std::uint16_t port = 0;
        int fd = -1;
        bool wanted = true;
    };

    void serverLoop();
    void applyListenState();
    void closeListeners();
    void reapConnections();
    void dropMatching(const std::optional<PortId> &which);
    bool changeListening(const std::optional<PortId> &which, bool on);

    // Used by the connection threads.
    int stopFd() const { return m_stopPipe[0]; }
    std::uint32_t maxRequestLength() const { return m_config.maxRequestLength; }
    void logRequest(const Request &request);
    PeerResponder &responder() { return m_responder; }
    void connectionClosed() { --m_open; }

    PeerConfig m_config;
    PeerResponder m_responder;

    mutable std::mutex m_mutex; // listeners, control state, observer
    std::condition_variable m_controlDone;
    std::array<Listener, PortCount> m_listeners;
    std::uint64_t m_controlRequested = 0;
    std::uint64_t m_controlApplied = 0;
    QString m_controlError;
    Observer m_observer;

    RequestLog m_log;

    std::thread m_serverThread;
    std::atomic<bool> m_running{false};
    int m_stopPipe[2] = {-1, -1};
    int m_controlPipe[2] = {-1, -1};

    std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<PeerConnection>> m_connections;
    std::atomic<std::uint64_t> m_accepted{0};
    std::atomic<int> m_open{0};
};

} // namespace testpeer
