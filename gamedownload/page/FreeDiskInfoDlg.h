#pragma once

#include "dataaccess/DiskRecord.h"

#include "widgets/WidgetArrowTipBase.h"

#include <QVector>

#include <functional>

class QVBoxLayout;

// The game-download page's pop-up with the console server's disk space: for
// its first download disk (or, without one, each game disk) an icon, a title
// with name, drive, kind and total size, a bar of the used share and the room
// left once the bytes queued for that drive are taken off.
class FreeDiskInfoDlg : public WidgetArrowTipBase
{
    Q_OBJECT
public:
    using QueuedBytes = std::function<qint64(int drive)>;

    explicit FreeDiskInfoDlg(QWidget *parent = nullptr);

    // Where the bytes still queued per drive come from; none: 0 everywhere.
    void setQueuedBytesSource(QueuedBytes queued);
    // Replaces the rows with those of the disks and sizes the pop-up; neither
    // shows nor moves it.
    void setDisks(const QVector<DiskRecord> &disks);

    const QVector<DiskRecord> &disks() const { return m_disks; }
    int rowCount() const { return m_rowCount; }

protected:
    void leaveEvent(QEvent *event) override;

private:
    void buildRows();
    void addDiskRow(const DiskRecord &disk);

    QWidget *m_page; // not owned
    QueuedBytes m_queued;
    QVBoxLayout *m_contentLayout = nullptr; // on the content label
    QVector<DiskRecord> m_disks;
    int m_rowCount = 0;
};
