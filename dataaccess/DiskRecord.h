#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// A disk's tCache row; without a row: the id asked for, size 0 and the disk's type.
struct CacheRecord
{
    quint32 ID = 0;
    quint32 cachesize = 0;
    quint32 disktype = 0;
};

// One disk of a server: the live figures joined with its tDiskMgr and tCache rows.
struct DiskRecord
{
    static constexpr quint32 kDownloadDisk = 4;
    static constexpr quint32 kGameDisk = 1;

    QString SERVER; // as the server's last tDiskMgr row spells it
    QString diskname;
    quint32 diskdriver = 0; // the disk's number; its low byte is the drive letter
    quint32 disktype = 0;   // 0 without a tDiskMgr row
    quint64 disksize = 0;   // MiB
    quint64 diskfreesize = 0; // MiB
    quint32 vdiskletter = 0;
    quint32 cacheid = 0;
    float diskRate = 0;
    double diskRead = 0;
    double diskWrite = 0;
    CacheRecord cache;

    void clear() { *this = DiskRecord(); }
};

// diskdriver -> disk, ascending.
using DiskMap = QMap<quint32, DiskRecord>;
