#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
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

// A game as the game manager knows it from the central list.
struct CatalogueGame
{
    QString name;
    std::uint64_t size = 0; // bytes
    QString folder;         // below the drive, e.g. 网络游戏\英雄联盟
};

// How the games the commands queued move on, as a real game manager's do:
// waiting for waitMs after they joined, then running with a progress growing
// evenly over runMs, then done (P2P status 0xFF000000, update type 2) and
// handed once to the finished function, which writes the game's local row;
// doneMs later they leave the queue. The clock (milliseconds) is read when a
// queue is asked for, so a test turns it by hand and needs no sleeps.
struct Progression
{
    std::function<std::int64_t()> clockMs;
    std::int64_t waitMs = 15000;
    std::int64_t runMs = 75000;
    std::int64_t doneMs = 10000;
    std::function<void(const P2PTask &)> p2pFinished;
    std::function<void(const UpdateTask &)> updateFinished;
};

// The game manager's task commands on a peer's vgamemgr externtport: 0x1007
// answers the P2P queue and 0x2004 the update queue as set here; 0x1001,
// 0x1002, 0x2001 and 0x4003 answer status 0. A game added with 0x1001 or 0x1002
// joins the P2P queue waiting (on the drive 0x1001 named for it, D otherwise),
// and one added with 0x2001 joins the update queue waiting, unless it is there
// already; with a progression set, such games then move on. Errors and silence
// come from the peer's fault switches. Thread-safe.
class GameTaskQueues
{
public:
    explicit GameTaskQueues(TestPeer &peer);

    void setP2PQueue(std::uint32_t sendspeed, const QVector<P2PTask> &tasks);
    void setUpdateQueue(const QVector<UpdateTask> &tasks);
    // Names, sizes and folders of the games the commands add.
    void setCatalogue(const QHash<std::uint32_t, CatalogueGame> &games);
    void setProgression(const Progression &progression);
    QVector<P2PTask> p2pQueue() const;
    QVector<UpdateTask> updateQueue() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace gamemgr
} // namespace testpeer
