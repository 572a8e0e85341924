#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace testpeer {

class TestPeer;

namespace gamemgr {

// The game manager's game-list transfer on a peer's vgamemgr externtport
// (7000 by default): command 21 answers the list's MD5 digest and length
// (gamelistinfo_ack), command 22 the block the request asks for
// (gamelistblock_ack); keepalives (command 1) are echoed by the peer itself.
// Thread-safe; the handlers share the server's state and outlive it safely.
class GameListServer
{
public:
    enum class BlockFault {
        None,
        SizeAboveData, // blocksize as asked, but only half the bytes
        Empty,         // blocksize 0 and no bytes
        AboveMissing,  // blocksize and bytes 1000 more than asked (junk behind the real bytes)
        ErrorStatus,   // status 5 and an error text instead of the block
    };

    struct Faults
    {
        int digestSize = 16;                          // bytes of the digest sent (cut or padded)
        std::optional<std::uint32_t> announcedLength; // sent instead of the list's length
        std::uint32_t infoErrorStatus = 0; // not 0: the list info fails with this and infoErrorText
        QString infoErrorText;
        BlockFault blockFault = BlockFault::None;
        std::uint32_t faultBlock = 0; // the block index the fault hits
        int faultCount = 1;           // how many requests of that block it hits (-1: all)
    };

    // Installs the handlers on the peer (before or after it starts).
    explicit GameListServer(TestPeer &peer);

    void setList(const QByteArray &blob);
    QByteArray list() const;
    QByteArray digest() const;
    void setFaults(const Faults &faults);
    void clearFaults();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace gamemgr
} // namespace testpeer
