#include "GameRowsBuilder.h"

#include "CShowPageModel.h"
#include "GameFilter.h"

#include <algorithm>

GameRowsBuilder::GameRowsBuilder(QObject *parent)
    : QObject(parent)
    , m_worker(QStringLiteral("gamerows"), &GameRowsBuilder::run, [this] { emit ready(); })
{
}

GameRowsBuilder::~GameRowsBuilder()
{
    // The thread emits our ready(): it ends here, before any part of us goes.
    m_worker.stop();
}

void GameRowsBuilder::build(GameRowsJob job)
{
    m_worker.post(std::move(job));
}

bool GameRowsBuilder::take(GameRows &rows)
{
    return m_worker.take(rows);
}

GameRows GameRowsBuilder::run(const GameRowsJob &job)
{
    GameRows out;
    out.serial = job.serial;
    out.refreshCount = job.data.refreshCount;
    out.search = job.search;
    out.gamesVersion = job.data.gamesVersion;
    out.types = job.data.types;
    out.taskIds = job.data.p2pTaskIds;
    out.sortColumn = job.sortColumn;
    out.sortOrder = job.sortOrder;
    // A refresh that changed nothing the rows show costs a comparison, not a
    // filter and sort of every game; whether the games changed the refresh
    // found out on its own thread.
    out.same = job.compareWithShown && job.data.p2pTaskIds == job.shownTaskIds
        && job.data.types == job.shownTypes && job.data.gamesVersion == job.shownGamesVersion;
    if (out.same)
        return out;
    out.rows = gamefilter::rows(job.data, job.search);
    out.gids.reserve(out.rows.size());
    for (const GameRow &row : qAsConst(out.rows))
        out.gids.append(row.gid);
    // The rows come by ascending id, each game once: only the sort is left.
    CShowPageModel::sortRows(out.rows, job.sortColumn, job.sortOrder);
    return out;
}

void GameRowsBuilder::resort(GameRows &built, int column, Qt::SortOrder order)
{
    // Back to the filter's order, ascending ids, so that ties fall as in a build.
    std::sort(built.rows.begin(), built.rows.end(),
              [](const GameRow &a, const GameRow &b) { return a.gid < b.gid; });
    CShowPageModel::sortRows(built.rows, column, order);
    built.sortColumn = column;
    built.sortOrder = order;
}
