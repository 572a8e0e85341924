#pragma once

// A server's disks: the management service's live figures (querydiskinfo_ack)
// joined with the disk's tDiskMgr and tCache rows.
// Results: 0, 1 (the service's error text in errorText), -1.

#include "DiskRecord.h"
#include "ServerRecord.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Download disks (type 4), then game disks (type 1), each by ascending diskdriver.
int QueryServerDisks(const ServerRecord &server, QVector<DiskRecord> &disks, QString &errorText);
// Every live disk by ascending diskdriver, joined with its rows.
int QueryDiskMgr(const QString &server, QVector<DiskRecord> &disks, QString &errorText);
// The live figures of the named server, or of the current server for an empty name.
int QueryDiskInfo(const QString &server, DiskMap &disks, QString &errorText);
int QueryCache(const QString &server, quint32 id, CacheRecord &cache, QString &errorText);

namespace diskqueries {

constexpr quint32 kDiskInfoCommand = 7;

SqlStatement DiskMgrStatement(const QString &server);
SqlStatement CacheStatement(const QString &server, quint32 id);

// The columns of a tDiskMgr row that the join uses.
struct DiskMgrRow
{
    QString SERVER;
    quint32 diskdriver = 0;
    quint32 disktype = 0;
    quint32 vdiskletter = 0;
    quint32 cacheid = 0;
};

int ReadDiskInfo(const QByteArray &reply, DiskMap &disks, QString &errorText);
int ReadCache(const QByteArray &reply, CacheRecord &cache, QString &errorText);
// The rows of the disk-table select, in reply order.
int ReadDiskMgr(const QByteArray &reply, QVector<DiskMgrRow> &rows, QString &errorText);
// The download disks, then the game disks, each in the order given.
QVector<DiskRecord> DownloadThenGameDisks(const QVector<DiskRecord> &disks);

} // namespace diskqueries
