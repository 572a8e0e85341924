#pragma once

#include "gamedownload/data/GameRecord.h"
#include "gamedownload/data/GameTypeRecord.h"

#include <QString>
#include <QtGlobal>

// One row of the game-download table: what the table shows of a game, taken
// from the resource centre's picture at a reload. The model keeps these copies
// between reloads, so a refresh changes nothing on screen until the page
// reloads the model.
struct GameRow
{
    quint32 gid = 0;
    QString gname;    // outside text: always shown plain
    QString category; // the category's name; empty when the category is unknown
    quint64 gsize = 0; // bytes
    quint32 idcclick = 0;
    quint32 localState = GameRecord::kNotDownloaded;
    QString state; // the state cell's text; progress markup for a game in the P2P queue

    static GameRow from(const GameRecord &game, const GameTypeMap &types, bool inTaskQueue);

    bool operator==(const GameRow &other) const;
    bool operator!=(const GameRow &other) const { return !(*this == other); }
};

namespace gamerow {

// The state cell of a game: the local state's name when the game has no P2P
// task; otherwise the task status's name ("--" without one), as progress
// markup while the task reports a progress (statuses 1 to 3).
QString stateText(const GameRecord &game, bool inTaskQueue);

// A task's progress in percent, -1 when its status has none: statuses 1 and 2
// report it, status 3 is worked out from the bytes (0 without a total).
int taskProgress(const TaskRecord &task);

} // namespace gamerow
