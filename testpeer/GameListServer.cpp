/*
 * Plays the game-list service on a test peer: one command tells the list's MD5 and length, the
 * other hands the list out in blocks by byte offset. The setters and both handlers share one State
 * under its mutex, so list and faults can change while requests are served. Faults bend the
 * answers on purpose: the info reply through its digest, length or status, and one chosen block
 * through its size, content or status.
 */
#include "GameListServer.h"

#include "PeerMessages.h"
#include "TestPeer.h"

#include "vgamemgr/publicmsg.pb.h"

#include <QCryptographicHash>

#include <mutex>

namespace testpeer::gamemgr {

namespace msg = vn_msg::vgamemgr::publicmsg;

namespace {
constexpr std::uint32_t kInfoCommand = 21;
constexpr std::uint32_t kBlockCommand = 22;
} // namespace

struct GameListServer::State
{
    std::mutex lock;
    QByteArray blob;
    QByteArray md5;
    Faults faults;

    Reply info()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (faults.infoErrorStatus != 0)
            return Reply::error(faults.infoErrorStatus, faults.infoErrorText);
        msg::gamelistinfo_ack ack;
        // The digest is cut or padded to digestSize: at 20, the 16 MD5 bytes are followed by four
        // of 0x5a. Before the first setList() it is all filler.
        QByteArray digest = md5.left(faults.digestSize);
        if (digest.size() < faults.digestSize)
            digest.append(QByteArray(faults.digestSize - digest.size(), '\x5a'));
        ack.set_md5(digest.constData(), std::size_t(digest.size()));
        ack.set_length(faults.announcedLength ? *faults.announcedLength : std::uint32_t(blob.size()));
        return messageReply(ack);
    }

    Reply block(const Request &request)
    {
        msg::gamelistblock_req req;
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("block request does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        const qint64 offset = req.blockoffset();
        // mid() shortens the last block: of a 2500-byte list, offset 2000 with size 1000 gives 500
        // bytes. An offset at or past the end gives none.
        QByteArray data = offset < blob.size() ? blob.mid(int(offset), int(req.blocksize())) : QByteArray();
        std::uint32_t size = std::uint32_t(data.size());
        const bool hit = faults.blockFault != BlockFault::None && req.blockindex() == faults.faultBlock
            && faults.faultCount != 0;
        if (hit) {
            // A count of 2 spoils the first two requests for the block and leaves the third
            // intact; a negative count is never used up.
            if (faults.faultCount > 0)
                --faults.faultCount;
            switch (faults.blockFault) {
            case BlockFault::SizeAboveData:
                // size keeps the full length: for a block of 1000 bytes, 1000 are announced and
                // 500 sent.
                data.truncate(data.size() / 2);
                break;
            case BlockFault::Empty:
                data.clear();
                size = 0;
                break;
            case BlockFault::AboveMissing:
                data.append(QByteArray(1000, '\x7e'));
                // The size covers the filler, so it agrees with the data and only exceeds what the
                // list holds there.
                size = std::uint32_t(data.size());
                break;
            case BlockFault::ErrorStatus:
                return Reply::error(5, QStringLiteral("block %1 is not ready").arg(req.blockindex()));
            case BlockFault::None:
                break;
            }
        }
        msg::gamelistblock_ack ack;
        ack.set_blockindex(req.blockindex());
        ack.set_blocksize(size);
        ack.set_blockdata(data.constData(), std::size_t(data.size()));
        return messageReply(ack);
    }
};

GameListServer::GameListServer(TestPeer &peer)
    : m_state(std::make_shared<State>())
{
    // The handlers hold the state itself and not this object, so they can still answer after the
    // GameListServer is gone.
    std::shared_ptr<State> state = m_state;
    peer.setHandler(Service::GameManager, PortKind::Extern, kInfoCommand,
                    [state](const Request &) { return state->info(); });
    peer.setHandler(Service::GameManager, PortKind::Extern, kBlockCommand,
                    [state](const Request &r) { return state->block(r); });
}

void GameListServer::setList(const QByteArray &blob)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // List and digest change under one lock, so an info reply cannot pair a new list with the old
    // MD5. A client that fetches blocks across the change can still get parts of both lists.
    m_state->blob = blob;
    m_state->md5 = QCryptographicHash::hash(blob, QCryptographicHash::Md5);
}

QByteArray GameListServer::list() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->blob;
}

QByteArray GameListServer::digest() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->md5;
}

void GameListServer::setFaults(const Faults &faults)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->faults = faults;
}

void GameListServer::clearFaults()
{
    // Takes no lock here: setFaults() does, and a std::mutex must not be locked twice by one
    // thread.
    setFaults(Faults());
}

} // namespace testpeer::gamemgr
