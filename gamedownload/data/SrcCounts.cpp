/*
 * Turns a merged game map into the figures shown beside it: bytes queued per drive, category and
 * overall game counts, and the room left on a drive. The functions share no state. QueuedBytes
 * gives per-drive sums in the form FreeRoomBytes takes as its second argument, and both cap at the
 * largest signed 64-bit value instead of wrapping.
 */
#include "SrcCounts.h"

#include <algorithm>
#include <limits>

namespace srccounts {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

qint64 clamped(quint64 value)
{
    return qint64(std::min<quint64>(value, quint64(kMax)));
}

// Neither operand may be negative: with a negative b the subtraction kMax - b would itself
// overflow.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > kMax - b ? kMax : a + b;
}

// What a task still has to fetch: total less transferred, 0 when it reports more.
quint64 remainingOf(const TaskRecord &task)
{
    return task.bytestotal > task.bytestransferred ? task.bytestotal - task.bytestransferred : 0;
}

} // namespace

QMap<QChar, qint64> QueuedBytes(const GameIdList &p2pTaskIds, const GameMap &games)
{
    QMap<QChar, qint64> queued;
    for (quint32 id : p2pTaskIds) {
        const auto game = games.constFind(id);
        // The lookup result is tested before it is dereferenced, and the path must not be empty
        // because its first character becomes the key below.
        if (game == games.cend() || game->localState != GameRecord::kQueued || game->task.path.isEmpty())
            continue;
        const quint64 bytes = game->task.type == 0 ? remainingOf(game->task) : game->gsize;
        // A drive seen for the first time starts at 0 here, so it gets an entry even when nothing
        // is left to fetch.
        qint64 &entry = queued[game->task.path.at(0)];
        entry = saturatingAdd(entry, clamped(bytes));
    }
    return queued;
}

Totals Recount(const GameMap &games, GameTypeMap &types)
{
    Totals totals;
    for (GameTypeRecord &type : types) {
        type.localCount = 0;
        type.withdrawnCount = 0;
    }
    for (const GameRecord &game : games) {
        // A present custom game ends here, so it enters neither the download figures nor any
        // category.
        if (game.isCustom() && game.localState == GameRecord::kPresent) {
            ++totals.customGameCount;
            continue;
        }
        if (game.localState == GameRecord::kQueued || game.p2pTask == 1) {
            ++totals.downloadingCount;
            const quint64 remaining = remainingOf(game.task);
            // The test keeps the unsigned subtraction from wrapping: updatesize 500 with 200
            // remaining adds 300, with 600 remaining adds nothing.
            if (game.task.updatesize > remaining)
                totals.taskByteSum += game.task.updatesize - remaining;
        }
        const auto type = types.find(game.cid);
        // A game with idcdelete above 1 is left out of its category; one with exactly 1 counts as
        // both local and withdrawn.
        if (type == types.end() || game.idcdelete > 1 || game.localState != GameRecord::kPresent)
            continue;
        ++type->localCount;
        if (game.idcdelete == 1)
            ++type->withdrawnCount;
    }
    return totals;
}

qint64 FreeRoomBytes(quint64 freeMiB, qint64 queuedBytes)
{
    // A MiB is 2^20 bytes, so anything above kMax >> 20 would overflow the shift and is capped
    // first.
    const qint64 free = freeMiB > quint64(kMax >> 20) ? kMax : qint64(freeMiB) << 20;
    const qint64 queued = std::max<qint64>(queuedBytes, 0);
    return free > queued ? free - queued : 0;
}

} // namespace srccounts
