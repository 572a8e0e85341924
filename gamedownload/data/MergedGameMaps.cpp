#include "MergedGameMaps.h"

GameMap MergedGameMaps::start(const GameMap &central, quint64 buildId)
{
    GameMap games;
    // Held here only: nobody can be reading or copying it.
    if (m_spare.buildId == buildId && !m_spare.games.isEmpty() && m_spare.games.isDetached()) {
        for (quint32 gid : qAsConst(m_spare.merged)) {
            const auto listed = central.constFind(gid);
            if (listed != central.cend())
                m_spare.games[gid] = *listed;
            else
                m_spare.games.remove(gid);
        }
        games.swap(m_spare.games);
    } else {
        games = central;
    }
    m_spare = Kept();
    return games;
}

void MergedGameMaps::keep(const GameMap &games, quint64 buildId)
{
    m_spare = std::move(m_last);
    m_last.games = games;
    m_last.buildId = buildId;
    m_last.merged.clear();
    // A merge leaves every record it touches queued or present; the rest are as listed.
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        if (it->localState != GameRecord::kNotDownloaded)
            m_last.merged.append(it.key());
    }
}
