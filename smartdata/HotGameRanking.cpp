/*
 * Picks the games for the hot-game table and names their categories. A snapshot is first cut down
 * to its listed games, then the top of that list is sorted out, and both parts go back together
 * with the order used and the category names. Nothing is kept between calls.
 */
#include "HotGameRanking.h"

#include <algorithm>

namespace hotgames {

bool isListed(const HotGame &game)
{
    return game.cid != kHiddenCategoryA && game.cid != kHiddenCategoryB;
}

QVector<HotGame> rank(const QVector<HotGame> &games, Qt::SortOrder order)
{
    // Pointers are sorted so that no HotGame moves; they point into the caller's vector, which has
    // to stay unchanged until the copies are made below.
    QVector<const HotGame *> listed;
    listed.reserve(games.size());
    for (const HotGame &game : games) {
        if (isListed(game))
            listed.append(&game);
    }
    const bool ascending = order == Qt::AscendingOrder;
    // Equal counts by id: the order in which the holder's map hands them over.
    const auto before = [ascending](const HotGame *a, const HotGame *b) {
        // Descending, counts 5, 9, 9 with ids 3, 8, 2 come out as ids 2, 8, 3: the id rule ignores
        // the order asked for.
        if (a->svrclick != b->svrclick)
            return ascending ? a->svrclick < b->svrclick : a->svrclick > b->svrclick;
        return a->gid < b->gid;
    };
    const int shown = qMin(kShownGames, listed.size());
    // With fewer than kShownGames listed games this sorts them all; with none it does nothing and
    // the result is empty.
    std::partial_sort(listed.begin(), listed.begin() + shown, listed.end(), before);
    QVector<HotGame> top;
    top.reserve(shown);
    for (int i = 0; i < shown; ++i)
        top.append(*listed[i]);
    return top;
}

RankedGames ranked(const HotGameSnapshot &snapshot, Qt::SortOrder order)
{
    RankedGames out;
    out.listed.reserve(snapshot.games.size());
    for (const HotGame &game : snapshot.games) {
        if (isListed(game))
            out.listed.append(game);
    }
    // The filter in rank drops nothing here, as the list holds listed games already.
    out.top = rank(out.listed, order);
    out.order = order;
    out.categories = snapshot.categories;
    return out;
}

QString categoryText(const HotGame &game, const CategoryNames &categories)
{
    // Id 10000 still counts as the cafe's own, whatever its cid; 10001 is the first to be looked
    // up.
    if (game.gid > kLastOwnGameId) {
        const auto found = categories.constFind(game.cid);
        if (found != categories.constEnd())
            return *found;
    }
    return QStringLiteral("自定义");
}

} // namespace hotgames
