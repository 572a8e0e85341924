#pragma once

#include "ThreadEx.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// A pooled link to one port of one service on one cafe server: a few TCP
// connections that requests take in turn, and a keepalive thread that sends a
// bare header on the next connection of the turn. A connection that fails is
// closed and dropped from the pool at a later pick; when none is left the link
// is exhausted and its owner replaces it. Requests may come from any thread.
class NetWorkImp : public vn_common::ThreadEx
{
public:
    static constexpr quint32 kKeepaliveSize = 40;
    static constexpr int kDefaultKeepaliveMs = 5000;

    NetWorkImp();
    ~NetWorkImp() override;

    // When Connect logs its success: always, or only while the link is in no
    // failure episode (a link that keeps failing is connected anew quietly).
    enum class SuccessLog { Always, UnlessFailing };

    // Opens up to connectionCount connections one after another (1 s each);
    // false when none opened. cancel, when given and set, stops further attempts.
    // portNet is in network byte order, address in inet_addr form.
    bool Connect(const QString &serverName, quint32 address, quint16 portNet, quint32 keepaliveCommand,
                 quint8 service, quint8 connectionCount, const std::atomic<bool> *cancel = nullptr,
                 SuccessLog successLog = SuccessLog::UnlessFailing);

    // What a reply must do besides arriving whole.
    enum class ReplyCheck {
        None,   // nothing: whether it answers the request is the caller's judgement
        Echoed, // repeat the request's magic, command, flag and version
    };

    // One exchange on the next connection of the turn. 0 done; -1 no live
    // connection; -2 the exchange failed or the reply failed the check (that
    // connection is closed: what follows on it would belong to no request).
    int Request(const char *request, int length, char *reply, int capacity,
                ReplyCheck check = ReplyCheck::None);

    // The slot of the next turn, or -1 when the pool is exhausted.
    int PickSocket();

    // Number of slots still in the pool (some may have failed but not been dropped yet).
    quint8 LiveCount() const;

    QString ServerName() const { return m_serverName; }
    quint32 Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    quint32 KeepaliveCommand() const { return m_keepaliveCommand; }
    quint32 Service() const { return m_service; }

    // The keepalive interval of links connected from now on (5000 ms normally).
    static void SetKeepaliveIntervalForTest(int ms);

protected:
    // One keepalive; false ends the keepalive thread (pool exhausted).
    bool OnTimer() override;

private:
    // One TCP connection of the pool. `exchange` is held for a whole exchange, and
    // only its holder closes the descriptor; `fdLock` guards the descriptor number
    // against a shutdown from the stopping thread while it is being closed.
    struct Connection
    {
        explicit Connection(int socket) : fd(socket) {}
        ~Connection();
        std::mutex exchange;
        std::mutex fdLock;
        int fd;
        std::atomic<bool> dead{false};
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    ConnectionPtr pick(int *slot);
    // Runs one exchange on the connection; false when it failed (and closed it).
    // A keepalive also fails when the reply's first 24 bytes differ from the
    // request's, a checked request when the reply does not echo it.
    bool exchange(Connection &connection, const char *request, int length, char *reply,
                  int capacity, bool keepalive, ReplyCheck check);
    void wakeAll();
    // Tells the fault log how an exchange went (result of SendRecvPacket);
    // echoed: the reply answers the request.
    void noteOutcome(int result, bool echoed, bool keepalive);

    quint32 m_address = 0;
    quint16 m_port = 0;
    QString m_serverName;
    quint32 m_keepaliveCommand = 0;
    quint32 m_service = 0;
    std::array<char, kKeepaliveSize> m_keepaliveRequest{};
    QString m_linkName;                 // for the fault log
    std::atomic<bool> m_closing{false}; // failures from here on are our own shutdown

    mutable std::mutex m_tableLock; // the turn, the live count and the slots' order
    quint32 m_turn = 0;
    quint8 m_liveCount = 0;
    std::vector<ConnectionPtr> m_slots;
};
