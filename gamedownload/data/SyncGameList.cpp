#include "SyncGameList.h"

#include "GameListBuffer.h"
#include "GameListParser.h"

#include "connection/ConfigFile.h"
#include "connection/PacketHeader.h"
#include "connection/SocketPrimitives.h"
#include "platform/Socket.h"
#include "platform/ThreadName.h"

#include <QCryptographicHash>

#include <algorithm>

using namespace gamelisttransfer;

namespace {

using Clock = std::chrono::steady_clock;

const QString &connectFailedText()
{
    static const QString text = QStringLiteral("同步资源中心游戏数据失败：连接柏岭更新服务管理器不成功.");
    return text;
}

const QString &failedText()
{
    static const QString text = QStringLiteral("同步资源中心游戏数据失败.");
    return text;
}

qint64 msSince(Clock::time_point then)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

} // namespace

SyncGameList *SyncGameList::instance()
{
    static SyncGameList sync;
    return &sync;
}

SyncGameList::SyncGameList(QObject *parent)
    : QThread(parent)
    , m_reply(kReplyCapacity, '\0')
{
    setObjectName(platform::threadName(QStringLiteral("gamelist")));
}

SyncGameList::~SyncGameList()
{
    stopSync();
}

void SyncGameList::setPortForTest(quint16 port)
{
    m_port = port != 0 ? port : kPort;
}

void SyncGameList::setTimingForTest(int keepaliveIntervalMs, int retryDelayMs)
{
    m_keepaliveIntervalMs = keepaliveIntervalMs > 0 ? keepaliveIntervalMs : kKeepaliveIntervalMs;
    m_retryDelayMs = retryDelayMs > 0 ? retryDelayMs : kRetryDelayMs;
}

void SyncGameList::startSync(int intervalMs)
{
    if (isRunning())
        return;
    m_intervalMs = intervalMs;
    m_address = ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits);
    m_force = true;
    m_stop = false;
    m_lastCycle = Clock::now();
    start();
}

bool SyncGameList::stopSync(int timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_stop = true;
    }
    m_wake.notify_all();
    {
        // Wakes an exchange blocked on the server.
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (m_socket != -1)
            platform::shutdownBoth(m_socket);
    }
    return wait(QDeadlineTimer(std::max(timeoutMs, 0)));
}

bool SyncGameList::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return m_stop.load(); });
    return !m_stop;
}

void SyncGameList::run()
{
    m_lastKeepalive = Clock::now();
    while (!m_stop) {
        if (m_force || msSince(m_lastCycle) > m_intervalMs) {
            m_force = false;
            m_lastCycle = Clock::now();
            runCycle();
        } else if (msSince(m_lastKeepalive) > m_keepaliveIntervalMs && m_connected) {
            if (keepalive())
                m_lastKeepalive = Clock::now();
        }
        // A closed connection waits for the next cycle: nothing to keep alive.
        qint64 wait = m_intervalMs - msSince(m_lastCycle);
        if (m_connected)
            wait = std::min<qint64>(wait, m_keepaliveIntervalMs - msSince(m_lastKeepalive));
        // Both deadlines are passed by more than their interval.
        pause(int(std::max<qint64>(wait + 1, 1)));
    }
    closeConnection();
}

void SyncGameList::runCycle()
{
    if (!connectToServer())
        return;
    while (!m_stop) {
        ListInfo info;
        if (!queryInfo(info))
            return;
        const GameListCopy held = CopyGameListBuffer();
        if (!held.bytes.isEmpty() && held.md5 == info.md5)
            return;
        // A list refused for its size would be refused again: only a new one is fetched.
        if (info.md5 == m_refusedMd5)
            return;
        switch (fetch(info)) {
        case FetchResult::Restart:
            // The server could not hand out a block: start over after a pause,
            // never in a tight loop.
            if (!pause(m_retryDelayMs))
                return;
            continue;
        default:
            return;
        }
    }
}

bool SyncGameList::connectToServer()
{
    if (m_connected)
        return true;
    int s = ConnectHost(m_address, m_port, kConnectTimeoutSeconds);
    if (s == -1) {
        fail(connectFailedText());
        return false;
    }
    std::lock_guard<std::mutex> lock(m_socketLock);
    // stopSync may have passed its shutdown while we connected.
    if (m_stop) {
        CloseSocket(&s);
        return false;
    }
    m_socket = s;
    m_connected = true;
    return true;
}

bool SyncGameList::exchange(const QByteArray &request, int idleSeconds)
{
    return send(request) && receive(idleSeconds);
}

bool SyncGameList::send(const QByteArray &request)
{
    if (SendPacketEx(m_socket, request.constData(), request.size(), 10) == 0)
        return true;
    closeConnection();
    return false;
}

bool SyncGameList::receive(int idleSeconds)
{
    // Readers stop at the length the reply states: only a header left from an
    // earlier reply could mislead, and a failed receive is never read.
    std::fill_n(m_reply.begin(), PacketHeader::kSize, '\0');
    if (SendRecvPacketEx(m_socket, nullptr, 0, m_reply.data(), kReplyCapacity, kLengthOffset, idleSeconds)
        == 0)
        return true;
    // A reply that comes late would be read as the answer to the next request.
    closeConnection();
    return false;
}

bool SyncGameList::queryInfo(ListInfo &info)
{
    if (!exchange(InfoRequest(), 10)) {
        fail(failedText());
        return false;
    }
    QString text;
    switch (ReadInfo(m_reply.constData(), std::size_t(m_reply.size()), info, text)) {
    case Outcome::ServiceError:
        fail(text);
        return false;
    case Outcome::Malformed:
        closeConnection();
        fail(failedText());
        return false;
    case Outcome::Ok:
        break;
    }
    if (!CheckInfo(info).isEmpty()) {
        fail(failedText());
        return false;
    }
    return true;
}

SyncGameList::FetchResult SyncGameList::fetch(const ListInfo &info)
{
    GameListAssembly assembly;
    assembly.reset(info.length);
    QCryptographicHash digest(QCryptographicHash::Md5);
    quint32 index = 0;
    const auto askNext = [&] {
        return send(
            BlockRequest(info.md5, index, assembly.used(), std::min(assembly.missing(), kMaxBlockSize)));
    };
    if (!askNext()) {
        fail(failedText());
        return FetchResult::Failed;
    }
    for (;;) {
        if (!receive(10)) {
            fail(failedText());
            return FetchResult::Failed;
        }
        Block block;
        QString text;
        const Outcome outcome = ReadBlock(m_reply.constData(), std::size_t(m_reply.size()), block, text);
        if (outcome == Outcome::ServiceError)
            return FetchResult::Restart;
        const quint32 n = outcome == Outcome::Ok ? BlockBytes(block, assembly.missing()) : 0;
        if (n == 0) {
            // A malformed or empty block would never finish the transfer.
            if (outcome == Outcome::Malformed)
                closeConnection();
            fail(failedText());
            return FetchResult::Failed;
        }
        const quint32 offset = assembly.used();
        assembly.append(block.data.data(), n);
        ++index;
        const bool more = !assembly.complete();
        if (more && m_stop)
            return FetchResult::Stopped;
        // The next block is asked for first: the digest is taken while the
        // server prepares it.
        if (more && !askNext()) {
            fail(failedText());
            return FetchResult::Failed;
        }
        digest.addData(assembly.bytes().constData() + offset, int(n));
        if (!more)
            break;
    }
    if (digest.result() != info.md5) {
        fail(failedText());
        return FetchResult::Failed;
    }
    // A list of more entries than a list may hold would take gigabytes once
    // parsed: refused as a list that fails its digest, the last good one stays.
    const quint64 entries = CountListEntries(assembly.bytes());
    if (entries > kMaxListEntries) {
        ReportOversizeList(info.md5, entries);
        m_refusedMd5 = info.md5;
        fail(failedText());
        return FetchResult::Failed;
    }
    GameListBuffer::instance().publish(assembly.take(), info.md5);
    emit syncDataOfGameList();
    return FetchResult::Done;
}

bool SyncGameList::keepalive()
{
    return exchange(KeepaliveRequest(), kKeepaliveIdleSeconds);
}

void SyncGameList::closeConnection()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    CloseSocket(&m_socket);
    m_connected = false;
}

void SyncGameList::fail(const QString &message)
{
    emit syncErrorOfGameList(message);
}
