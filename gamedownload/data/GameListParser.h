#pragma once

#include "GameListBuffer.h"
#include "GameRecord.h"
#include "GameTypeRecord.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The most entries a central list may hold. Real lists hold tens of thousands
// of games. An entry costs 2 bytes in the list but about 460 once parsed, so
// the 64 MiB a list may take could ask for gigabytes and pass Qt's 2 GiB limit
// on one container; 500 000 leaves room tenfold above real lists and keeps a
// parsed list near 230 MB.
constexpr quint64 kMaxListEntries = 500000;

// The top-level fields of a serialized pl_msg: its categories and games, and
// whatever else it carries, counted without parsing as far as the wire format
// holds (a group's fields count as they come).
quint64 CountListEntries(const QByteArray &blob);

// Logs once per list that a list of more than kMaxListEntries entries was
// refused (md5: the list's digest). True when it logs.
bool ReportOversizeList(const QByteArray &md5, quint64 entries);

// The central list as read from one blob, before it meets the type map.
struct ParsedGameList
{
    struct Type
    {
        quint32 tkey = 0;
        QString tname;
        bool tshow = false;
    };
    QVector<Type> types;       // the entries with a name, in list order
    QVector<GameRecord> games; // central fields and pinyin initials, in list order
    // More than kMaxListEntries entries: nothing was read.
    bool refused = false;
    quint64 entries = 0; // counted when refused
};

// Reads a serialized pl_msg. A parse error is not reported: whatever the
// message holds afterwards is used. A list of more entries than a list may
// hold is refused unread.
ParsedGameList ParseGameListBlob(const QByteArray &blob);

// Updates the type map from the parsed list (names and tshow set, counters
// reset) and rebuilds the game map, the ranking and the listed counters from
// it (its records are moved out). Games of an unknown category are dropped.
// now: Unix seconds.
void ApplyGameList(ParsedGameList parsed, GameTypeMap &types, GameMap &games, GameIdList &ranking,
                   qint64 now);

// Rebuilds the game map and the ranking from the published list and updates
// the type map (no list: both empty; a refused list changes nothing). Returns 0.
int ParseGameList(GameTypeMap &types, GameMap &games, GameIdList &ranking);

// ParseGameList for a caller that refreshes repeatedly: the blob is parsed and
// its initials computed once per published list, and the game map and ranking
// are reused while the list and the categories stay the same. A refused list
// leaves the last good one in use.
class GameListParser
{
public:
    int parse(GameTypeMap &types, GameMap &games, GameIdList &ranking, qint64 now);
    // Changes whenever parse() hands out a game map built anew; 0 before.
    quint64 buildId() const { return m_buildId; }

    // What the listed counters need of one entry of the list.
    struct ListedEntry
    {
        quint32 cid = 0;
        quint32 idcdelete = 0;
        quint32 idcuptime = 0;
        quint64 gsize = 0;
    };

private:
    quint64 m_generation = 0; // of m_blob; 0: no list read
    quint64 m_refusedGeneration = 0;
    QByteArray m_blob;
    QVector<ParsedGameList::Type> m_types;
    QVector<ListedEntry> m_entries;
    // The game map and ranking built from m_blob against these categories.
    QMap<quint32, bool> m_builtAgainst;
    GameMap m_games;
    GameIdList m_ranking;
    bool m_built = false;
    quint64 m_buildId = 0;

    // The listed counters as last counted: they hold for the same list and
    // categories from m_countedAt until m_countsChangeAt.
    struct ListedCounts
    {
        qint32 listed = 0;
        qint32 recent = 0;
        qint64 size = 0;
    };
    QMap<quint32, ListedCounts> m_counts;
    quint64 m_countedGeneration = 0;
    QMap<quint32, bool> m_countedAgainst;
    qint64 m_countedAt = 0;
    qint64 m_countsChangeAt = 0;
};
