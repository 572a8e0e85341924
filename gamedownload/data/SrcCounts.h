#pragma once

#include "GameRecord.h"
#include "GameTypeRecord.h"

#include <QChar>
#include <QMap>
#include <QtGlobal>

// The figures the data holder derives from a refreshed picture.
namespace srccounts {

// Bytes still to fetch per target drive (the first character of the task's
// path), over the P2P queue's ids whose game is queued: a running task's
// remaining bytes, the game's whole size for a suspended or waiting one. An id
// listed twice counts twice. Never negative.
QMap<QChar, qint64> QueuedBytes(const GameIdList &p2pTaskIds, const GameMap &games);

struct Totals
{
    quint32 customGameCount = 0;
    quint32 downloadingCount = 0;
    quint64 taskByteSum = 0;
};

// Resets the categories' local counters and counts the present, withdrawn,
// custom and downloading games.
Totals Recount(const GameMap &games, GameTypeMap &types);

// Room left on a drive: its free space (MiB) less what the queue still has to
// fetch to it, in bytes; 0 when more is queued than is free.
qint64 FreeRoomBytes(quint64 freeMiB, qint64 queuedBytes);

} // namespace srccounts
