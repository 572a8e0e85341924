#pragma once

// The records of the management-data cache (DbServiceManager).

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <map>
#include <memory>

struct AreaRecord
{
    QString AID;
    QString name;
    int reserved = 0; // 0 for every loaded row
};

// One row of the management service's tClient as the cache keeps it.
struct tServiceClient
{
    QString MACHINE; // at most 63 units
    QString AID;
    QString clientver;
    quint32 onlineat = 0;
    quint32 offlinetime = 0;
};

// One tPcHdInfo row as the cache keeps it.
struct tPcHdInfo
{
    QString machine;
    QString os;
    quint32 osbit = 0;
    QString cpu;
    QString mainboard;
    QString memory;
    QString disk;
    QString video;
    QString netcard;
    quint32 netspeed = 0;
    QString camera;
    quint32 updatetime = 0;
};

// One machine that a server's management service reports online.
struct tagClientOnline
{
    QString machine;
    quint32 modeflag = 0;
    quint32 onlinetime = 0;
};

// One address of a server (tServer joined with tIpMgr).
struct ServerAddressRecord
{
    QString server; // at most 63 units
    QString ipText; // dotted, first octet from the lowest byte; empty for 0
    quint32 ip = 0;
    quint32 loadbalance = 0;
    quint32 enabled = 0;
};

using ServiceClientMap = QMap<QString, std::shared_ptr<const tServiceClient>>;
using PcHdInfoMap = QMap<QString, std::shared_ptr<const tPcHdInfo>>;
using OnlineMap = QMap<QString, std::shared_ptr<const tagClientOnline>>;
using OptionMap = std::map<QString, QString>;
