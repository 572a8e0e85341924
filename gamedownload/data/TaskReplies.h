#pragma once

#include "GameRecord.h"

#include <QMap>
#include <QtGlobal>

namespace vn_msg::vgamemgr::publicmsg {
class P2P_SM_GETALLTASK_res;
class UPDATE_SM_ALLTASKSTATUS_res;
} // namespace vn_msg::vgamemgr::publicmsg

// How the game manager's two task queues land in the game maps.
namespace taskreplies {

// A task queue as read, before it lands in a game map: kept so that a refresh
// whose query fails can apply the last good one again.
struct TaskQueue
{
    quint32 sendSpeed = 0;           // P2P only
    quint32 summedSpeed = 0;         // P2P only: the entries' speeds added up
    GameIdList taskIds;              // one id per entry, in reply order
    QMap<quint32, TaskRecord> tasks; // each game's last entry
};

bool operator==(const TaskQueue &a, const TaskQueue &b);
inline bool operator!=(const TaskQueue &a, const TaskQueue &b)
{
    return !(a == b);
}

TaskQueue ReadP2PQueue(const vn_msg::vgamemgr::publicmsg::P2P_SM_GETALLTASK_res &reply);
TaskQueue ReadUpdateQueue(const vn_msg::vgamemgr::publicmsg::UPDATE_SM_ALLTASKSTATUS_res &reply);

// The P2P queue into the game map: a game not downloaded becomes queued, a
// present one gets p2pTask 1; ids without a game change nothing.
void ApplyP2PQueue(const TaskQueue &queue, GameMap &games);
// A server's update queue into that server's game map: updateTask of every
// copy is cleared, then set (with the task) for each game that has one.
void ApplyUpdateQueue(const TaskQueue &queue, GameMap &serverGames);

// Read and apply in one: speeds and ids handed out (taskIds appended to).
void ApplyP2PTasks(const vn_msg::vgamemgr::publicmsg::P2P_SM_GETALLTASK_res &reply, quint32 &sendSpeed,
                   quint32 &summedSpeed, GameMap &games, GameIdList &taskIds);
void ApplyUpdateTasks(const vn_msg::vgamemgr::publicmsg::UPDATE_SM_ALLTASKSTATUS_res &reply,
                      GameMap &serverGames, GameIdList &taskIds);

} // namespace taskreplies
