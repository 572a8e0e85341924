#pragma once

#include "GameRecord.h"

#include <QtGlobal>

// The game maps that refreshes merge the console's games and tasks into. A
// refresh starts from the parsed central list; copying that whole map on the
// first change would cost more than the rest of the refresh, so the map of two
// refreshes ago is taken back once nobody else holds it (the pages have moved
// on to newer copies), its merged records put back to what the list says.
// Used by one thread.
class MergedGameMaps
{
public:
    // The map to merge into: equal to `central`. buildId names the build of
    // `central` (GameListParser::buildId).
    GameMap start(const GameMap &central, quint64 buildId);
    // Remembers a map that was merged and published.
    void keep(const GameMap &games, quint64 buildId);

private:
    struct Kept
    {
        GameMap games;
        GameIdList merged; // the records a merge may have changed
        quint64 buildId = 0;
    };

    Kept m_last;  // published last
    Kept m_spare; // published before it
};
