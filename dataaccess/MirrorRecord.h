#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>

// One configuration of an image with its restore points.
struct MirrorConfigRecord
{
    quint32 mirrorconfigid = 0;
    QString mirrorconfigname;
    QString mirrorconfigmemo;
    quint32 configupdatetime = 0;
    quint32 restorenum = 0;
    quint32 userestorepointid = 0;
    QList<quint32> restoreids;
    QList<quint32> restoreupdatetimes;
    QList<QString> restorenames;
};

// One image of the diskless service.
struct MirrorRecord
{
    quint32 mirrorid = 0;
    QString mirrorname;
    QString mirrordirname;
    quint32 autoupdate = 0;
    quint32 updatetime = 0;
    quint32 mirrorsize = 0;
    quint16 startport = 0; // GetImageStartPort(mirrorid)
    quint32 mirroros = 0;
    QString memo;
    quint32 imagetype = 0;
    quint32 confignum = 0;
    QList<MirrorConfigRecord> configs;
};

using MirrorMap = std::map<quint32, MirrorRecord>;

// imagestarttport of section vdiskless (default 6060) plus the image id, modulo 65536.
quint16 GetImageStartPort(quint32 mirrorid);
