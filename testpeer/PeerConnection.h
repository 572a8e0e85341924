#pragma once

#include "Faults.h"
#include "Reply.h"
#include "Request.h"
#include "ServicePorts.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace testpeer {

class TestPeer;

// One accepted connection, served on a thread of its own: read a request, log it,
// answer it (or misbehave as the faults say), until either side closes or the
// peer stops.
class PeerConnection
{
public:
    PeerConnection(TestPeer &peer, int fd, std::uint64_t id, PortId portId, std::uint16_t port);
    ~PeerConnection();
    PeerConnection(const PeerConnection &) = delete;
    PeerConnection &operator=(const PeerConnection &) = delete;

    void start();
    // From another thread: wakes the connection's thread, which then ends.
    void shutdownSocket();
    bool isDone() const { return m_done; }
    void join();
    PortId portId() const { return m_portId; }

    // The reply packet for a request: header echoing magic, command, flag, version.
    static QByteArray frame(const Request &request, const Reply &reply);

private:
    void run();
    // One exchange; false ends the connection.
    bool serveOne();
    Request readRequest(bool *ok);
    bool send(const QByteArray &bytes);

    TestPeer &m_peer;
    int m_fd;
    std::mutex m_fdMutex;
    const std::uint64_t m_id;
    const PortId m_portId;
    const std::uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    // The faults taken for the request just read (connection thread only).
    Faults m_faults;
    bool m_faulty = false;
};

} // namespace testpeer
