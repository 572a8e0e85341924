/*
 * Runs one peer: a server thread polls the listeners, accepts connections and gives each a
 * PeerConnection, while callers steer it from other threads. Answers and faults are left to the
 * responder, and received requests go to the log. Stopping goes through one pipe and changes of
 * the listening state through another, which makes the server thread apply them itself. m_mutex
 * guards the listeners, the control state and the observer; m_connectionsMutex guards the
 * connection list; m_acceptMutex ties taking a connection to counting it.
 */
#include "TestPeer.h"

#include "PeerConnection.h"
#include "PeerDatabase.h"
#include "SocketIo.h"
#include "WireFormat.h"

#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testpeer {

namespace {

// Longest wait of a caller for the server thread to apply a listening change.
constexpr int ControlWaitMs = 2000;
// With no event at all, the server loop still checks m_running and collects finished connections
// this often.
constexpr int PollSliceMs = 200;

// Ends because the pipe is non-blocking: once it is empty, read returns -1 instead of waiting.
void drain(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

TestPeer::TestPeer(const PeerConfig &config)
    : m_config(config)
    , m_responder(config)
{
    for (const PortId &id : allPorts()) {
        Listener &l = m_listeners[portIndex(id)];
        l.id = id;
        l.port = config.port(id.service, id.kind);
    }
}

TestPeer::TestPeer(const QString &address)
    : TestPeer(PeerConfig(address))
{
}

TestPeer::~TestPeer()
{
    stop();
}

// Opens everything or nothing: each failure closes what was opened before it and returns false.
// Calling it on a running peer succeeds without doing anything.
bool TestPeer::start(QString *error)
{
    if (m_running)
        return true;
    const QString dbError = m_responder.databaseError();
    if (!dbError.isEmpty()) {
        if (error)
            *error = dbError;
        return false;
    }
    if (!io::makePipe(m_stopPipe) || !io::makePipe(m_controlPipe)) {
        if (error)
            *error = QStringLiteral("cannot start peer %1: no pipe").arg(m_config.address);
        // The control pipe needs no closing here: it either failed itself or was not tried.
        io::closeFd(&m_stopPipe[0]);
        io::closeFd(&m_stopPipe[1]);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Listener &l : m_listeners) {
            // Listeners switched off before the start stay closed, and resumeListening() can open
            // them later.
            if (!l.wanted)
                continue;
            QString why;
            // The bound port is written back, so a port picked by the system is asked for again
            // after a restart.
            l.fd = io::openListener(m_config.address, l.port, &l.port, &why);
            if (l.fd < 0) {
                if (error)
                    *error = QStringLiteral("%1 (%2)").arg(why, portName(l.id));
                closeListeners();
                io::closeFd(&m_stopPipe[0]);
                io::closeFd(&m_stopPipe[1]);
                io::closeFd(&m_controlPipe[0]);
                io::closeFd(&m_controlPipe[1]);
                return false;
            }
        }
    }
    // Must be set before the thread starts, since serverLoop() leaves as soon as it sees false.
    m_running = true;
    m_serverThread = std::thread([this] { serverLoop(); });
    return true;
}

// Ends the server thread first, so that no connection can be added, then the connections, and
// closes the pipes last because the threads were polling them. A peer that was not started, or was
// already stopped, is left alone.
void TestPeer::stop()
{
    if (!m_serverThread.joinable())
        return;
    // Every thread of the peer polls the stop pipe; it is never drained, so one byte wakes them all.
    // Should the write fail, the server thread still sees m_running within one poll slice.
    const char byte = 1;
    if (::write(m_stopPipe[1], &byte, 1) < 0) {
    }
    m_running = false;
    m_serverThread.join();

    std::list<std::unique_ptr<PeerConnection>> connections;
    {
        // The list is moved out so that the joins below run without the lock.
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        connections.swap(m_connections);
    }
    // All are shut down before the first join, so they wind down side by side and not one after
    // another.
    for (auto &c : connections)
        c->shutdownSocket();
    for (auto &c : connections)
        c->join();
    connections.clear();

    {
        // changeListening() writes to the control pipe under this lock, so the descriptor cannot
        // be closed in the middle of that.
        std::lock_guard<std::mutex> lock(m_mutex);
        io::closeFd(&m_stopPipe[0]);
        io::closeFd(&m_stopPipe[1]);
        io::closeFd(&m_controlPipe[0]);
        io::closeFd(&m_controlPipe[1]);
    }
    // Wakes a caller still waiting in changeListening(), which then sees that the peer no longer
    // runs.
    m_controlDone.notify_all();
}

bool TestPeer::restart(QString *error)
{
    stop();
    return start(error);
}

bool TestPeer::isRunning() const
{
    return m_running;
}

QString TestPeer::address() const
{
    return m_config.address;
}

std::uint32_t TestPeer::addressValue() const
{
    return wire::ipValue(m_config.address);
}

std::uint16_t TestPeer::port(Service service, PortKind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners[portIndex({service, kind})].port;
}

// Port 0 matches nothing, as it marks a listener whose number is not chosen yet. If two listeners
// have the same number, the first in index order is returned.
std::optional<PortId> TestPeer::portId(std::uint16_t port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Listener &l : m_listeners) {
        if (l.port == port && port != 0)
            return l.id;
    }
    return std::nullopt;
}

bool TestPeer::exec(Service service, const QString &sql, QString *error)
{
    return m_responder.database(service).exec(sql, error);
}

QVector<QVariantList> TestPeer::query(Service service, const QString &sql, QString *error)
{
    return m_responder.database(service).query(sql, error);
}

// Really runs the SQL, changes included, and gives the reply that answer() would give for it when
// no handler takes the command.
Reply TestPeer::sqlReply(Service service, const QString &sql) const
{
    QByteArray body;
    QString error;
    if (!m_responder.database(service).replyBody(sql, &body, &error))
        return Reply::error(1, error);
    return Reply::plain(body);
}

bool TestPeer::seedIpMgr(const QVector<IpMgrRow> &rows, QString *error)
{
    return m_responder.seedIpMgr(rows, error);
}

void TestPeer::setHandler(std::uint32_t command, Handler handler)
{
    m_responder.setHandler(std::nullopt, command, std::move(handler));
}

void TestPeer::setHandler(Service service, PortKind kind, std::uint32_t command, Handler handler)
{
    m_responder.setHandler(PortId{service, kind}, command, std::move(handler));
}

// Needs a port that is already known: one configured as 0 can be found by number only after it was
// opened.
bool TestPeer::setHandler(std::uint16_t port, std::uint32_t command, Handler handler)
{
    const std::optional<PortId> id = portId(port);
    if (!id)
        return false;
    m_responder.setHandler(id, command, std::move(handler));
    return true;
}

void TestPeer::clearHandlers()
{
    m_responder.clearHandlers();
}

void TestPeer::setFaults(const Faults &faults)
{
    m_responder.setFaults(std::nullopt, faults);
}

void TestPeer::setFaults(Service service, PortKind kind, const Faults &faults)
{
    m_responder.setFaults(PortId{service, kind}, faults);
}

void TestPeer::clearFaults()
{
    m_responder.clearFaults();
}

// Closes listeners and leaves accepted connections open; dropConnections() deals with those.
bool TestPeer::stopListening()
{
    return changeListening(std::nullopt, false);
}

bool TestPeer::stopListening(Service service, PortKind kind)
{
    return changeListening(PortId{service, kind}, false);
}

bool TestPeer::resumeListening()
{
    return changeListening(std::nullopt, true);
}

bool TestPeer::resumeListening(Service service, PortKind kind)
{
    return changeListening(PortId{service, kind}, true);
}

bool TestPeer::isListening(Service service, PortKind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners[portIndex({service, kind})].fd >= 0;
}

// Records the wish, then wakes the server thread and waits until it has applied it. It must not be
// called on the server thread, which would be waiting for itself.
bool TestPeer::changeListening(const std::optional<PortId> &which, bool on)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (Listener &l : m_listeners) {
        if (!which || *which == l.id)
            l.wanted = on;
    }
    if (!m_running)
        return true; // start() honours the wish
    // The ticket tells this caller's change from earlier ones: with ticket 6, a pass that applied
    // up to 5 does not end the wait.
    const std::uint64_t ticket = ++m_controlRequested;
    const char byte = 1;
    // EAGAIN means the pipe is full, so enough bytes are waiting to wake the server thread anyway.
    if (::write(m_controlPipe[1], &byte, 1) < 0 && errno != EAGAIN)
        return false;
    // wait_for releases m_mutex while it sleeps, which lets the server thread take it and apply
    // the change.
    const bool done = m_controlDone.wait_for(lock, std::chrono::milliseconds(ControlWaitMs),
                                             [&] { return m_controlApplied >= ticket || !m_running; });
    return done && m_running && m_controlError.isEmpty();
}

// On the server thread, under m_mutex.
void TestPeer::applyListenState()
{
    // The error describes the latest pass alone; if several listeners fail in it, the last one's
    // text remains.
    m_controlError.clear();
    for (Listener &l : m_listeners) {
        if (l.wanted && l.fd < 0) {
            QString why;
            l.fd = io::openListener(m_config.address, l.port, &l.port, &why);
            if (l.fd < 0)
                m_controlError = QStringLiteral("%1 (%2)").arg(why, portName(l.id));
        } else if (!l.wanted && l.fd >= 0) {
            io::closeFd(&l.fd);
        }
    }
    // One pass serves all requests made so far: if tickets 5, 6 and 7 came in before it, all three
    // callers are released.
    m_controlApplied = m_controlRequested;
}

// Under m_mutex.
void TestPeer::closeListeners()
{
    for (Listener &l : m_listeners)
        io::closeFd(&l.fd);
}

void TestPeer::dropConnections()
{
    dropMatching(std::nullopt);
}

void TestPeer::dropConnections(Service service, PortKind kind)
{
    dropMatching(PortId{service, kind});
}

// Shuts the sockets down but keeps the entries; the server thread joins and removes them in
// reapConnections() once they are done.
void TestPeer::dropMatching(const std::optional<PortId> &which)
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    for (auto &c : m_connections) {
        if (!which || *which == c->portId())
            c->shutdownSocket();
    }
}

int TestPeer::openConnections() const
{
    return m_open;
}

std::uint64_t TestPeer::acceptedConnections() const
{
    return m_accepted;
}

// A client's connect can succeed while its connection still waits in the listener's queue, not yet
// counted. This polls until no listener has one waiting, then returns the count; at the deadline
// it returns the count as it stands.
std::uint64_t TestPeer::settledAcceptedConnections(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<pollfd> fds;
        {
            // Collected anew at each turn, because listeners may open or close in between.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Listener &l : m_listeners) {
                if (l.fd >= 0)
                    fds.push_back({l.fd, POLLIN, 0});
            }
        }
        {
            // Under the accept lock no connection is between the queue and the count.
            std::lock_guard<std::mutex> accepting(m_acceptMutex);
            if (::poll(fds.data(), fds.size(), 0) == 0 || std::chrono::steady_clock::now() >= deadline)
                return m_accepted;
        }
        // The server loop takes the waiting connection at its next turn.
        ::poll(nullptr, 0, 1);
    }
}

// Joins finished connections outside the lock, so dropConnections() is not held up by a join.
void TestPeer::reapConnections()
{
    std::list<std::unique_ptr<PeerConnection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // The iterator moves on before splice takes its node into the other list.
            if ((*it)->isDone())
                finished.splice(finished.end(), m_connections, it++);
            else
                ++it;
        }
    }
    for (auto &c : finished)
        c->join();
}

// The body of the server thread, and the one place where a running peer's listeners are opened,
// closed and accepted from. Each turn polls, checks for stop, collects finished connections,
// accepts, and applies listening changes last.
void TestPeer::serverLoop()
{
    for (;;) {
        std::vector<pollfd> fds;
        // Copies in step with fds, whose first two entries are the pipes: polled[0] belongs to
        // fds[2].
        std::vector<Listener> polled;
        fds.push_back({m_stopPipe[0], POLLIN, 0});
        fds.push_back({m_controlPipe[0], POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Listener &l : m_listeners) {
                if (l.fd >= 0) {
                    fds.push_back({l.fd, POLLIN, 0});
                    polled.push_back(l);
                }
            }
        }
        const int n = ::poll(fds.data(), fds.size(), PollSliceMs);
        if (fds[0].revents || !m_running)
            break;
        // Comes before the test for a timeout, so that an idle peer collects its finished
        // connections too.
        reapConnections();
        if (n <= 0)
            continue;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (!fds[i + 2].revents)
                continue;
            // Held from accept to count, so settledAcceptedConnections() cannot look between the
            // two.
            std::unique_lock<std::mutex> accepting(m_acceptMutex);
            const int fd = ::accept4(polled[i].fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            // The waiting connection may have gone again since the poll; the non-blocking listener
            // then returns an error instead of stalling the loop.
            if (fd < 0)
                continue;
            const std::uint64_t id = ++m_accepted;
            accepting.unlock();
            ++m_open;
            auto connection = std::make_unique<PeerConnection>(*this, fd, id, polled[i].id, polled[i].port);
            PeerConnection *raw = connection.get();
            {
                // Listed before it starts, so dropConnections() can find it from its first moment.
                // The raw pointer stays valid, since entries are removed on this thread or by
                // stop() after joining it.
                std::lock_guard<std::mutex> lock(m_connectionsMutex);
                m_connections.push_back(std::move(connection));
            }
            raw->start();
        }
        // Handled after accepting, because applying a change may close descriptors that this
        // turn's poll results refer to.
        if (fds[1].revents) {
            // Drained before applying: the other way round, the byte of a request made just after
            // the pass could be swallowed and its caller would wait in vain.
            drain(m_controlPipe[0]);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                applyListenState();
            }
            m_controlDone.notify_all();
        }
    }
    {
        // Closes the ports but keeps each wanted flag, so the next start() opens the same set.
        std::lock_guard<std::mutex> lock(m_mutex);
        closeListeners();
    }
    m_controlDone.notify_all();
}

QVector<Request> TestPeer::requests() const
{
    return m_log.all();
}

QVector<Request> TestPeer::requests(const RequestMatch &match) const
{
    return m_log.matching(match);
}

void TestPeer::clearRequests()
{
    m_log.clear();
}

bool TestPeer::waitForRequests(int count, const RequestMatch &match, int timeoutMs) const
{
    return m_log.waitFor(count, match, timeoutMs);
}

void TestPeer::setObserver(Observer observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

// Logs first, so an observer already finds the request in the log. The observer is copied and
// called without m_mutex, which lets it call methods that take that lock, such as setObserver().
void TestPeer::logRequest(const Request &request)
{
    m_log.append(request);
    Observer observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observer = m_observer;
    }
    if (observer)
        observer(request);
}

} // namespace testpeer
