#pragma once

#include <QtGlobal>

#include <map>
#include <memory>

// One live diskless connection as a server's diskless service reports it.
struct tagStatistics
{
    quint32 mirrorid = 0;
    quint32 configid = 0;
    quint32 restoreid = 0;
    quint32 svrip = 0;
    quint32 clientip = 0;      // the table's key
    quint32 onlineSeconds = 0; // the reply's svrtime minus acceptime, modulo 2^32
    quint32 sendspeed = 0;
    quint32 recvspeed = 0;
    quint32 maxsendspeed = 0;
    quint32 maxrecvspeed = 0;
    quint32 writedriver = 0;
    quint64 totalsendbytes = 0;
    quint64 totalrecvbytes = 0;
};

using StatisticsPtr = std::shared_ptr<const tagStatistics>;
// Client address -> its connection.
using StatisticsMap = std::map<quint32, StatisticsPtr>;
