/*
 * Turns the resource centre's data into table rows: rows() walks the games once and copies those
 * that pass both listed() and matches() into GameRows.
 */
#include "GameFilter.h"

#include <QSet>

namespace gamefilter {

bool listed(const GameRecord &game)
{
    return game.idcdelete == 0 && game.categoryShown && !game.isCustom();
}

bool matches(const GameRecord &game, const QString &search)
{
    return search.isEmpty() || game.nameInitials.contains(search, Qt::CaseInsensitive)
           || game.gname.contains(search, Qt::CaseInsensitive) || game.galias.contains(search, Qt::CaseInsensitive);
}

QVector<GameRow> rows(const SrcData &data, const QString &search)
{
    // A set, so that the queue test of each game kept does not search the id list again.
    QSet<quint32> inQueue;
    inQueue.reserve(data.p2pTaskIds.size());
    for (quint32 gid : data.p2pTaskIds)
        inQueue.insert(gid);
    QVector<GameRow> out;
    // Room for all games is reserved only without a search, which may leave few.
    out.reserve(search.isEmpty() ? data.games.size() : 0);
    for (const GameRecord &game : data.games) {
        if (listed(game) && matches(game, search))
            out.append(GameRow::from(game, data.types, inQueue.contains(game.gid)));
    }
    return out;
}

} // namespace gamefilter
