#include "GameRowsBuilder.h"

#include "CShowPageModel.h"
#include "GameFilter.h"

#include "platform/ThreadName.h"

#include <algorithm>

GameRowsBuilder::GameRowsBuilder(QObject *parent)
    : QObject(parent)
{
}

GameRowsBuilder::~GameRowsBuilder()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_hasNext = false;
        m_next = GameRowsJob();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void GameRowsBuilder::build(GameRowsJob job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_next = std::move(job);
        m_hasNext = true;
    }
    if (!m_thread.joinable())
        m_thread = std::thread(&GameRowsBuilder::loop, this);
    m_wake.notify_one();
}

void GameRowsBuilder::loop()
{
    platform::setCurrentThreadName(QStringLiteral("gamerows"));
    for (;;) {
        GameRowsJob job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || m_hasNext; });
            if (m_stop)
                return;
            job = std::move(m_next);
            m_next = GameRowsJob();
            m_hasNext = false;
        }
        GameRows rows = run(job);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = std::move(rows);
            m_hasDone = true;
        }
        emit ready();
    }
}

bool GameRowsBuilder::take(GameRows &rows)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_hasDone)
        return false;
    rows = std::move(m_done);
    m_done = GameRows();
    m_hasDone = false;
    return true;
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
