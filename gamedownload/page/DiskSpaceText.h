#pragma once

#include "dataaccess/DiskRecord.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// What the disk-space pop-up writes for one disk.
namespace diskspace {

struct RowText
{
    QString title;    // "Data(D:)下载盘 (共1.8TB)"
    QString freeText; // "1.2TB 可用"
    int barValue = -1; // used share in percent; -1: no value (a total of 0)
};

// The disks the pop-up shows, by their place in the list: the first download
// disk alone, or, without one, every game disk in list order.
QVector<int> shownDisks(const QVector<DiskRecord> &disks);

// One disk's texts; `queued` is what the download queue still has to fetch to
// the disk's drive.
RowText rowText(const DiskRecord &disk, qint64 queued);

// A size in GiB as "%.1f" with GB, or TB from 1024 GB on.
QString sizeText(double gib);

} // namespace diskspace
