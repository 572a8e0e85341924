#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <Qt>

// One game as the hot-game ranking reads it from the resource centre.
struct HotGame
{
    quint32 gid = 0;
    quint32 cid = 0;      // category id
    QString gname;
    quint32 svrclick = 0; // the game manager's popularity count
};

// Category id to its name.
using CategoryNames = QMap<quint32, QString>;

// What a refresh of the ranking reads: the holder's games and category names.
struct HotGameSnapshot
{
    QVector<HotGame> games; // in ascending order of id
    CategoryNames categories;
};

// A snapshot as the hot-game table shows it.
struct RankedGames
{
    QVector<HotGame> listed; // the snapshot's listed games, in its order
    QVector<HotGame> top;    // rank(listed, order)
    Qt::SortOrder order = Qt::DescendingOrder;
    CategoryNames categories;
};

// The cafe's most played games.
namespace hotgames {

constexpr int kShownGames = 10;
// Categories that never enter the ranking.
constexpr quint32 kHiddenCategoryA = 77;
constexpr quint32 kHiddenCategoryB = 78;
// Games with ids up to this one are the cafe's own.
constexpr quint32 kLastOwnGameId = 10000;

// Whether a game enters the ranking at all.
bool isListed(const HotGame &game);

// The first kShownGames listed games by svrclick (unsigned), highest first
// for a descending order; games with equal counts in ascending order of id.
QVector<HotGame> rank(const QVector<HotGame> &games, Qt::SortOrder order = Qt::DescendingOrder);

// The snapshot's listed games and their top ranks in the order.
RankedGames ranked(const HotGameSnapshot &snapshot, Qt::SortOrder order);

// "自定义" for the cafe's own games and for a category the map lacks, else
// the category's name.
QString categoryText(const HotGame &game, const CategoryNames &categories);

} // namespace hotgames
