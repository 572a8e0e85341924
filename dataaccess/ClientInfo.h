#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <memory>

// One row of the diskless service's tClient. Only MACHINE and ip are read by the
// rest of the program; the others keep the service's values as read. Byte and
// u16 fields take the low bits of their cell, a bool is a non-zero cell.
struct CLIENT_INFO
{
    QString MACHINE;
    QString mac;
    quint32 ip = 0; // the form the diskless statistics use for their client address
    quint32 mark = 0;
    quint32 gate = 0;
    quint32 dns = 0;
    quint32 dns2 = 0;
    quint8 boottype = 0;
    quint8 bootmethod = 0;
    bool dhcp = false;
    bool admin = false;
    quint32 imageid0 = 0;
    quint32 configid0 = 0;
    quint32 imageid1 = 0;
    quint32 configid1 = 0;
    quint32 imageid2 = 0;
    quint32 configid2 = 0;
    quint32 imageid3 = 0;
    quint32 configid3 = 0;
    quint32 cachesize = 0;
    quint32 ssdimageid = 0;
    quint32 ssdconfigid = 0;
    quint32 ssdrestoreid = 0;
    quint32 ssddeploy = 0;
    quint32 ssdinit = 0;
    bool deletewritebackfile = false;
    quint16 resolutionx = 0;
    quint16 resolutiony = 0;
    quint32 refreshrate = 0;
    quint32 gpuscaling = 0;
    quint32 dpiscaling = 0;
    quint32 verticalsync = 0;
    quint32 dynamicrange = 0;
    quint32 digitvb = 0;
    quint32 physx = 0;
    quint32 set3ddisplay = 0;
    quint32 superimageid = 0;
    quint32 superconfigid = 0;
    quint32 gameserverip = 0;
    quint32 bootserverip = 0;
    quint32 pnpoption = 0;
};

using ClientInfoPtr = std::shared_ptr<const CLIENT_INFO>;
using ClientInfoMap = QMap<QString, ClientInfoPtr>;
