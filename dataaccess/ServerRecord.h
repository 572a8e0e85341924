#pragma once

#include "connection/ServerIpRecord.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// One cafe server from tServer with its tIpMgr rows.
struct ServerRecord
{
    QString SERVER;
    QString cpu;
    QString mainboard;
    QString netcard;
    quint32 netspeed = 0;
    quint32 memory = 0;
    QString osver;
    quint32 osbit = 0;
    QString softversion;
    quint32 laststarttime = 0;
    bool loadbalance = false;
    bool isconsole = false;  // an enabled address equals the configured console address
    QString enabledips;      // enabled addresses, dotted, joined by ","
    QVector<ServerIpRecord> iplist;
};
