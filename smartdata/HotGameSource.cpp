/*
 * Feeds the hot-game tab from the resource centre's holder. A refresh takes the holder's data
 * first and returns a function that turns this copy into a snapshot later, so that the two steps
 * can run on different threads.
 */
#include "HotGameSource.h"

#include "gamedownload/data/SrcMgr.h"

#include <QPointer>

namespace hotgamesource {

GameHotAnalyse::Snapshot snapshot(const GameMap &games, const GameTypeMap &types)
{
    GameHotAnalyse::Snapshot out;
    out.games.reserve(games.size());
    for (const GameRecord &record : games) {
        HotGame game;
        game.gid = record.gid;
        game.cid = record.cid;
        game.gname = record.gname;
        game.svrclick = record.svrclick;
        out.games.append(game);
    }
    // Of two types with the same tkey the later one gives the name, as insert replaces the entry.
    for (const GameTypeRecord &type : types)
        out.categories.insert(type.tkey, type.tname);
    return out;
}

void attach(GameHotAnalyse *tab, SrcMgr *holder)
{
    // The tab keeps these functions and may outlive the holder; the QPointer then reads null, and
    // they return an empty function or an empty map.
    QPointer<SrcMgr> source(holder);
    tab->setSource([source]() -> GameHotAnalyse::SnapshotRead {
        if (!source)
            return {};
        // The holder's containers, shared: the games are read on the tab's
        // builder thread, which never touches the holder itself.
        const SrcData data = source->data();
        // The containers are captured by value, so the returned function needs neither the holder
        // nor the tab.
        return [games = data.games, types = data.types] { return snapshot(games, types); };
    });
    tab->setRecordSource([source] { return source ? source->games() : GameMap(); });
    holder->setGameHotPage(tab);
}

} // namespace hotgamesource
