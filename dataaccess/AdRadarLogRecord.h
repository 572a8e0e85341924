#pragma once

#include <QString>
#include <QtGlobal>

// One row of the security centre's tAdRadarLog.
struct AdRadarLogRecord
{
    int index = 0; // page * 100 + place in the page: the row's identity within one read
    quint32 type = 0;
    QString pcname;
    QString title;
    QString processpath;
    quint32 happentime = 0; // seconds since 1970
    quint32 inserttime = 0;
};
