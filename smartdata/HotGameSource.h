#pragma once

#include "GameHotAnalyse.h"

#include "gamedownload/data/GameRecord.h"
#include "gamedownload/data/GameTypeRecord.h"

class SrcMgr;

// The hot-game tab's view of the resource centre's data.
namespace hotgamesource {

// The games (in ascending order of id) and category names the tab reads.
GameHotAnalyse::Snapshot snapshot(const GameMap &games, const GameTypeMap &types);

// Makes the tab read from the holder and attaches it, so that the holder's
// hot-game signal reaches the tab's onUpdateSection (queued, from the holder's
// thread). Each refresh, and each command's look-up of the games, copies the
// holder's data under its lock on the GUI thread; the refresh's snapshot is
// made from that copy on the tab's builder thread.
void attach(GameHotAnalyse *tab, SrcMgr *holder);

} // namespace hotgamesource
