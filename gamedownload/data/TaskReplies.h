#pragma once

#include "GameRecord.h"

#include <QtGlobal>

namespace vn_msg::vgamemgr::publicmsg {
class P2P_SM_GETALLTASK_res;
class UPDATE_SM_ALLTASKSTATUS_res;
} // namespace vn_msg::vgamemgr::publicmsg

// How the game manager's two task queues land in the game maps.
namespace taskreplies {

// The P2P queue: send speed and the summed speed of the entries; one id per
// entry in taskIds (in reply order); each game's task is its last entry. A game
// not downloaded becomes queued, a present one gets p2pTask 1; ids without a
// game change nothing else.
void ApplyP2PTasks(const vn_msg::vgamemgr::publicmsg::P2P_SM_GETALLTASK_res &reply, quint32 &sendSpeed,
                   quint32 &summedSpeed, GameMap &games, GameIdList &taskIds);

// A server's update queue into that server's game map: updateTask of every
// copy is cleared, then set (with the task) for each game that has one.
void ApplyUpdateTasks(const vn_msg::vgamemgr::publicmsg::UPDATE_SM_ALLTASKSTATUS_res &reply,
                      GameMap &serverGames, GameIdList &taskIds);

} // namespace taskreplies
