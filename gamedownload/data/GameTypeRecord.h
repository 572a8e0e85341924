#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <tuple>

// One game category of the central list with the counts of its games,
// recomputed on every refresh.
struct GameTypeRecord
{
    quint32 tkey = 0;
    QString tname;
    bool tshow = false; // games of this category may be listed

    qint32 listedCount = 0;    // tshow set and idcdelete 0
    qint32 localCount = 0;     // present, idcdelete 0 or 1
    qint32 withdrawnCount = 0; // present and withdrawn
    qint32 recentCount = 0;    // listed and updated within the last 7 days
    qint64 listedSize = 0;     // gsize of the listed games with an update time
};

inline bool operator==(const GameTypeRecord &a, const GameTypeRecord &b)
{
    return std::tie(a.tkey, a.tname, a.tshow, a.listedCount, a.localCount, a.withdrawnCount, a.recentCount,
                    a.listedSize)
           == std::tie(b.tkey, b.tname, b.tshow, b.listedCount, b.localCount, b.withdrawnCount, b.recentCount,
                       b.listedSize);
}

// tkey -> category, ascending.
using GameTypeMap = QMap<quint32, GameTypeRecord>;
