/*
 * Chooses the disks to show and composes their texts. rowText brings the sizes, given in MiB, to
 * GiB, takes the queued bytes off the free space and derives the bar from what remains, so the bar
 * counts queued downloads as used.
 */
#include "DiskSpaceText.h"

namespace diskspace {

QVector<int> shownDisks(const QVector<DiskRecord> &disks)
{
    for (int i = 0; i < disks.size(); ++i) {
        if (disks.at(i).disktype == DiskRecord::kDownloadDisk)
            return {i};
    }
    QVector<int> shown;
    for (int i = 0; i < disks.size(); ++i) {
        if (disks.at(i).disktype == DiskRecord::kGameDisk)
            shown.append(i);
    }
    return shown;
}

QString sizeText(double gib)
{
    // 1536 gives 1.5TB and 512 gives 512.0GB.
    if (gib >= 1024.0)
        return QString::number(gib / 1024.0, 'f', 1) + QLatin1String("TB");
    return QString::number(gib, 'f', 1) + QLatin1String("GB");
}

RowText rowText(const DiskRecord &disk, qint64 queued)
{
    // A free figure beyond 2^44 MiB would not fit in bytes: counted as that much.
    const quint64 freeBytes = disk.diskfreesize >= (quint64(1) << 44) ? ~quint64(0) : disk.diskfreesize << 20;
    // A negative queued figure counts as nothing queued.
    const bool room = queued < 0 || freeBytes > quint64(queued);
    // Nothing left shows as 0.01 bytes, so that the bar stays short of full.
    const double available =
        (room ? double(freeBytes - (queued < 0 ? 0 : quint64(queued))) : 0.01) / 1024.0 / 1024.0 / 1024.0;
    const double total = double(disk.disksize) / 1024.0;

    RowText text;
    const bool download = disk.disktype == DiskRecord::kDownloadDisk;
    // The low byte of diskdriver is the letter's character code: 68 gives D.
    text.title = QStringLiteral("%1(%2:)%3 (共%4)")
                     .arg(disk.diskname, QString(QChar(ushort(disk.diskdriver & 0xFF))),
                          download ? QStringLiteral("下载盘") : QStringLiteral("游戏盘"), sizeText(total));
    text.freeText = sizeText(available) + QStringLiteral(" 可用");
    // With a total of 1000 and 250 available the bar stands at 75; more available than the total
    // gives 0.
    if (total > 0)
        text.barValue = qBound(0, int((total - available) * 100.0 / total), 100);
    return text;
}

} // namespace diskspace
