/*
 * Copies what the table shows of a game into a row and compares such rows. The state text is
 * worked out at the copy, so a row needs neither the game nor its task afterwards.
 */
#include "GameRow.h"

#include "gamedownload/data/StateNames.h"
#include "widgets/CellMarkup.h"

#include <limits>

GameRow GameRow::from(const GameRecord &game, const GameTypeMap &types, bool inTaskQueue)
{
    GameRow row;
    row.gid = game.gid;
    row.gname = game.gname;
    const auto type = types.constFind(game.cid);
    if (type != types.constEnd())
        row.category = type->tname;
    row.gsize = game.gsize;
    row.idcclick = game.idcclick;
    row.localState = game.localState;
    row.state = gamerow::stateText(game, inTaskQueue);
    return row;
}

namespace {

// Texts of one game usually share their data from one refresh to the next.
bool sameText(const QString &a, const QString &b)
{
    // Same buffer and same length prove equality without reading a character; otherwise the
    // contents decide.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool GameRow::operator==(const GameRow &other) const
{
    // The numbers go first: texts are compared only when all of them match.
    return gid == other.gid && gsize == other.gsize && idcclick == other.idcclick
           && localState == other.localState && sameText(gname, other.gname)
           && sameText(category, other.category) && sameText(state, other.state);
}

namespace gamerow {

int taskProgress(const TaskRecord &task)
{
    switch (task.status) {
    case 1:
    case 2:
        // The figure is unsigned; one above 2147483647 would not fit the int, so it counts as no
        // progress.
        return task.progress <= quint32(std::numeric_limits<int>::max()) ? int(task.progress) : -1;
    case 3: {
        // Rounded down: 300 of 1200 bytes give 30000 / 1200 = 25. A total of 0 is caught before
        // the division, and more bytes than the total give over 100.
        const quint64 percent = task.bytestotal == 0 ? 0 : task.bytestransferred * 100 / task.bytestotal;
        // A figure that does not fit a signed 32-bit number is no progress.
        return percent <= quint64(std::numeric_limits<int>::max()) ? int(percent) : -1;
    }
    default:
        return -1;
    }
}

QString stateText(const GameRecord &game, bool inTaskQueue)
{
    if (!inTaskQueue)
        return LocalStateNames().value(game.localState);
    QString status = DownloadStateNames().value(game.task.status);
    if (status.isEmpty())
        status = QStringLiteral("--");
    const int progress = taskProgress(game.task);
    // A progress of 0 still gets the markup; only -1 leaves the bare status.
    return progress >= 0 ? cellmarkup::progress(progress, status) : status;
}

} // namespace gamerow
