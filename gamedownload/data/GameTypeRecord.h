#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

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

// tkey -> category, ascending.
using GameTypeMap = QMap<quint32, GameTypeRecord>;
