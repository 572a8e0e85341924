/*
 * Serves one accepted socket on its own thread, one request at a time. A request is read, matched
 * against pending faults and logged; then the fault or the responder decides the reply, which is
 * framed and sent. Any step that returns false ends the loop, after which the thread closes the
 * socket. Another thread may only shut the socket down and join, and a mutex guards the descriptor
 * between the two.
 */
#include "PeerConnection.h"

#include "Faults.h"
#include "SocketIo.h"
#include "TestPeer.h"
#include "WireFormat.h"

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace testpeer {

namespace {

constexpr int OversizeLength = 65536 + wire::HeaderSize;

// The statement of an SQL request: u32 unit count, then the units.
bool parseSql(const QByteArray &body, QString *sql)
{
    if (body.size() < 4)
        return false;
    const quint64 units = wire::readU32(body, 0);
    // Computed in 64 bits so that a huge count cannot wrap: 0xFFFFFFFF units need 8589934594 bytes
    // and are refused. Two units need a body of at least 8 bytes; each is read low byte first.
    if (4 + 2 * units > quint64(body.size()))
        return false;
    QString text(int(units), Qt::Uninitialized);
    const char *p = body.constData() + 4;
    for (int i = 0; i < int(units); ++i)
        text[i] = QChar(ushort(uchar(p[2 * i]) | (uchar(p[2 * i + 1]) << 8)));
    *sql = text;
    return true;
}

} // namespace

PeerConnection::PeerConnection(TestPeer &peer, int fd, std::uint64_t id, PortId portId, std::uint16_t port)
    : m_peer(peer)
    , m_fd(fd)
    , m_id(id)
    , m_portId(portId)
    , m_port(port)
{
}

PeerConnection::~PeerConnection()
{
    // The shutdown comes first, because join() would otherwise wait for a thread still blocked on
    // the socket.
    shutdownSocket();
    join();
}

void PeerConnection::start()
{
    m_thread = std::thread([this] { run(); });
}

void PeerConnection::shutdownSocket()
{
    // run() closes the descriptor and sets it to -1 under this mutex, so the shutdown cannot hit a
    // number the system has since given to another socket.
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void PeerConnection::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void PeerConnection::run()
{
    while (serveOne()) {
    }
    {
        std::lock_guard<std::mutex> lock(m_fdMutex);
        ::close(m_fd);
        m_fd = -1;
    }
    // The peer is told before m_done is set, so whoever sees isDone() can rely on that. The thread
    // still has to be joined.
    m_peer.connectionClosed();
    m_done = true;
}

Request PeerConnection::readRequest(bool *ok)
{
    *ok = false;
    Request r;
    r.serverAddress = m_peer.address();
    r.port = m_port;
    r.portId = m_portId;
    r.connectionId = m_id;

    char header[wire::HeaderSize];
    // A header cut short by a close or a stop ends the connection without a log entry.
    if (io::readExact(m_fd, header, sizeof header, m_peer.stopFd()) != io::Result::Ok)
        return r;
    const wire::Header h = wire::parseHeader(header);
    r.magic = h.magic;
    r.length = h.length;
    r.command = h.command;
    r.flag = h.flag;
    r.version = h.version;
    r.status = h.status;
    r.packet = QByteArray(header, sizeof header);

    // A bad length is refused before any body is read.
    if (h.length < std::uint32_t(wire::HeaderSize) || h.length > m_peer.maxRequestLength()) {
        r.rejected = true;
        r.time = QDateTime::currentDateTimeUtc();
        m_peer.logRequest(r);
        return r;
    }
    // The length counts the header too, so a length equal to the header size means an empty body.
    r.body = QByteArray(int(h.length) - wire::HeaderSize, Qt::Uninitialized);
    if (!r.body.isEmpty() &&
        io::readExact(m_fd, r.body.data(), std::size_t(r.body.size()), m_peer.stopFd()) != io::Result::Ok)
        return r;
    r.packet += r.body;
    r.time = QDateTime::currentDateTimeUtc();

    if (r.command == wire::SqlCommand) {
        // If the statement does not parse, sql stays unset and the request is still logged and
        // answered.
        parseSql(r.body, &r.sql);
    } else if (r.body.size() >= 4) {
        // A message body is a u32 length and then that many bytes. Bytes behind them are ignored,
        // and a length beyond the body leaves message unset.
        const quint64 n = wire::readU32(r.body, 0);
        if (4 + n <= quint64(r.body.size()))
            r.message = r.body.mid(4, int(n));
    }
    // The fault is taken before the request is logged: a request that a test
    // cleared from the log can then never use up a fault the test sets later.
    m_faulty = m_peer.responder().takeFaults(r, &m_faults);
    m_peer.logRequest(r);
    *ok = true;
    return r;
}

bool PeerConnection::send(const QByteArray &bytes)
{
    return io::sendAll(m_fd, bytes.constData(), std::size_t(bytes.size()), m_peer.stopFd()) == io::Result::Ok;
}

bool PeerConnection::serveOne()
{
    bool ok = false;
    const Request request = readRequest(&ok);
    if (!ok)
        return false;

    const Faults faults = m_faults;
    const bool faulty = m_faulty;
    // The delay is applied first, so it combines with the faults below. Being stopped during the
    // wait ends the connection.
    if (faulty && faults.delayMs > 0 && io::waitForStop(m_peer.stopFd(), faults.delayMs))
        return false;
    // Sends nothing but keeps the connection open for the next request.
    if (faulty && faults.silent)
        return true;
    if (faulty && faults.closeAfterRequest)
        return false;

    Reply reply;
    // The responder is not asked, so a handler's side effects do not happen for this request.
    if (faulty && faults.errorStatus != 0)
        reply = Reply::error(faults.errorStatus, faults.errorText);
    else
        reply = m_peer.responder().answer(request);
    if (reply.kind == Reply::Kind::Silent)
        return true;
    if (reply.kind == Reply::Kind::Close)
        return false;

    QByteArray out = frame(request, reply);
    // The command sits at offset 8: a request 21 is answered as 22. A raw reply can be too short
    // to hold that field.
    if (faulty && faults.wrongEcho && out.size() >= 12)
        wire::putU32(out, 8, request.command + 1);
    // Pads with zero bytes and rewrites the length at offset 4, so the packet is large but
    // consistent.
    if (faulty && faults.oversizeReply && out.size() < OversizeLength) {
        out.append(OversizeLength - out.size(), '\0');
        wire::putU32(out, 4, std::uint32_t(out.size()));
    }
    if (faulty && faults.closeMidReply) {
        // Comes after the other changes, so it halves the final packet: 40 bytes become 20. A
        // one-byte reply is still sent.
        send(out.left(std::max(1, out.size() / 2)));
        return false;
    }
    return send(out);
}

QByteArray PeerConnection::frame(const Request &request, const Reply &reply)
{
    wire::Header h;
    h.magic = request.magic;
    h.command = request.command;
    h.flag = request.flag;
    h.version = request.version;
    h.status = reply.status;
    switch (reply.kind) {
    case Reply::Kind::Message: return wire::packet(h, wire::messageBody(reply.body));
    case Reply::Kind::Plain: return wire::packet(h, reply.body);
    case Reply::Kind::Bare: return wire::packet(h, QByteArray());
    case Reply::Kind::Error: return wire::packet(h, wire::textBody(reply.errorText));
    // A raw body is the whole packet, with no header added.
    case Reply::Kind::Raw: return reply.body;
    case Reply::Kind::Silent:
    case Reply::Kind::Close: break;
    }
    return QByteArray();
}

} // namespace testpeer
