#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

namespace testpeer {

class TestPeer;

namespace gamemgr {

// One entry of the P2P queue (P2P_SM_GETALLTASK_res.queue).
struct P2PTask
{
    std::uint32_t gid = 0;
    std::uint32_t type = 0; // 0 run, 1 suspend, 2 wait
    QString path;
    QString name;
    std::uint32_t status = 0;
    std::uint32_t progress = 0;
    std::uint64_t bytestotal = 0;
    std::uint64_t updatesize = 0;
    std::uint64_t bytestransferred = 0;
    std::uint32_t speed = 0;
    std::uint32_t timeelapsed = 0;
    std::uint32_t timeleft = 0; // milliseconds
    std::uint32_t connections = 0;
    QString info;
};

// One entry of a server's update queue (UPDATE_SM_ALLTASKSTATUS_res.info).
struct UpdateTask
{
    std::uint32_t gid = 0;
    std::uint32_t type = 0; // 0 run, 1 wait, 2 finish
    QString name;
    std::uint32_t status = 0;
    std::uint64_t needsupdatebytes = 0;
    std::uint64_t updatedbytes = 0;
    std::uint32_t speed = 0;
    std::uint32_t letftime = 0;
};

// The game manager's task commands on a peer's vgamemgr externtport: 0x1007
// answers the P2P queue and 0x2004 the update queue as set here; 0x1001,
// 0x1002, 0x2001 and 0x4003 answer status 0. A game added with 0x1002 joins the
// P2P queue waiting (on the drive 0x1001 named for it, D otherwise), and one
// added with 0x2001 joins the update queue waiting, unless it is there already.
// Errors and silence come from the peer's fault switches. Thread-safe.
class GameTaskQueues
{
public:
    explicit GameTaskQueues(TestPeer &peer);

    void setP2PQueue(std::uint32_t sendspeed, const QVector<P2PTask> &tasks);
    void setUpdateQueue(const QVector<UpdateTask> &tasks);
    QVector<P2PTask> p2pQueue() const;
    QVector<UpdateTask> updateQueue() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace gamemgr
} // namespace testpeer
