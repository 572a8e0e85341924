#pragma once

#include "DormantRecords.h"
#include "widgets/LTBox.h"

#include <QMap>
#include <QVector>

class QComboBox;
class QTableWidget;

// The box in which the chosen games get a download disk and, on every cafe
// server, a target disk. Servers, disks and games are handed in by the caller
// as plain records (DormantRecords.h).
class SrcDownloadDlg : public LTBox
{
    Q_OBJECT
public:
    static constexpr quint32 kDownloadDiskType = 4;
    static constexpr int kPathColumn = 3;

    explicit SrcDownloadDlg(QWidget *parent);
    ~SrcDownloadDlg() override;

    // One row per server, in name order: its name and a box of target disks.
    void setServerDisks(const QMap<QString, QVector<DormantDiskInfo>> &disks);
    // The download-disk box lists this server's disks in their stored order.
    void setDownloadServer(const QString &server);
    // One game-table row per chosen game; the maps give each game its path.
    void setGames(const QVector<quint32> &gameIds, const QMap<quint32, DormantGameInfo> &games,
                  const QMap<quint32, DormantGameTypeInfo> &types);

    QTableWidget *serverTable() const { return m_serverTable; }
    QComboBox *downloadDiskBox() const { return m_downloadDiskBox; }
    QTableWidget *gameTable() const { return m_gameTable; }

    // "D(name)(可用nGB)": drive letter, name and free GiB of a disk.
    static QString diskEntryText(const DormantDiskInfo &disk);

signals:
    void printLogSignal(QString strData);

private slots:
    // Refills every server's target-disk box and the games' target paths.
    void _onLoadDirChanged(int index);

private:
    QTableWidget *m_serverTable = nullptr;
    QComboBox *m_downloadDiskBox = nullptr;
    QTableWidget *m_gameTable = nullptr;
    QString m_downloadServer;
    QMap<QString, QVector<DormantDiskInfo>> m_serverDisks;
    QVector<quint32> m_gameIds;
    QMap<quint32, DormantGameInfo> m_games;
    QMap<quint32, DormantGameTypeInfo> m_gameTypes;
};
