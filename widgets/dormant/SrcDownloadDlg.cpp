/*
 * Lets one server disk be picked for downloads and works out what follows from it: the disks left
 * as targets on each server and a path for each game. The setters store the caller's records,
 * rebuild their own part of the box and then call _onLoadDirChanged, which a change of the
 * selection also reaches. setServerDisks must come before setDownloadServer, because the
 * download-disk box is filled from the disks stored by then.
 */
#include "SrcDownloadDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Masks off the higher bytes: 68 gives 'D', and so does 324 (256 + 68).
QChar driveLetter(quint32 diskdriver)
{
    return QLatin1Char(static_cast<char>(diskdriver & 0xFF));
}

} // namespace

SrcDownloadDlg::SrcDownloadDlg(QWidget *parent)
    : LTBox(parent)
{
    setTitle(QStringLiteral("下载游戏"));
    setBoxSize(650, 420);

    auto *layout = new QVBoxLayout(ui.body);
    auto *loadRow = new QHBoxLayout;
    loadRow->addWidget(new QLabel(QStringLiteral("下载盘:"), ui.body));
    m_downloadDiskBox = new QComboBox(ui.body);
    m_downloadDiskBox->setObjectName(QStringLiteral("loadDirBox"));
    loadRow->addWidget(m_downloadDiskBox, 1);
    layout->addLayout(loadRow);

    m_serverTable = new QTableWidget(0, 2, ui.body);
    m_serverTable->setObjectName(QStringLiteral("serverTable"));
    m_serverTable->setHorizontalHeaderLabels({QStringLiteral("服务器"), QStringLiteral("目标盘")});
    m_serverTable->verticalHeader()->hide();
    layout->addWidget(m_serverTable);

    m_gameTable = new QTableWidget(0, 4, ui.body);
    m_gameTable->setObjectName(QStringLiteral("gameTable"));
    m_gameTable->setHorizontalHeaderLabels({QStringLiteral("游戏名称"), QStringLiteral("分类"),
                                            QStringLiteral("游戏ID"), QStringLiteral("存放路径")});
    m_gameTable->verticalHeader()->hide();
    m_gameTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_gameTable);

    // QOverload names the int version, since this signal can also have a text overload. The box is
    // still empty here, so nothing is refilled during construction.
    connect(m_downloadDiskBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SrcDownloadDlg::_onLoadDirChanged);
}

SrcDownloadDlg::~SrcDownloadDlg() = default;

// The division drops the remainder: 2047 MiB shows as 1GB and 1023 MiB as 0GB.
QString SrcDownloadDlg::diskEntryText(const DormantDiskInfo &disk)
{
    return QString(driveLetter(disk.diskdriver)) + QLatin1Char('(') + disk.diskname
           + QStringLiteral(")(可用") + QString::number(disk.diskleftsize / 1024)
           + QStringLiteral("GB)");
}

void SrcDownloadDlg::setServerDisks(const QMap<QString, QVector<DormantDiskInfo>> &disks)
{
    m_serverDisks = disks;
    // Going down to zero rows first removes the old cell widgets, so no row keeps a label or box
    // of the previous servers.
    m_serverTable->setRowCount(0);
    m_serverTable->setRowCount(disks.size());
    int row = 0;
    for (auto it = disks.cbegin(); it != disks.cend(); ++it, ++row) {
        // Names come from the servers: shown as they are, never as markup.
        auto *name = new QLabel(it.key());
        name->setTextFormat(Qt::PlainText);
        m_serverTable->setCellWidget(row, 0, name);
        // Left empty here; the call after the loop fills the boxes of all rows, once each row has
        // its label. The table takes ownership of both cell widgets.
        m_serverTable->setCellWidget(row, 1, new QComboBox);
    }
    _onLoadDirChanged(m_downloadDiskBox->currentIndex());
}

void SrcDownloadDlg::setDownloadServer(const QString &server)
{
    m_downloadServer = server;
    // clear() and the first addItem() change the current index, and each change would refill
    // everything. With the signals blocked, the one call at the end does it.
    const QSignalBlocker blocker(m_downloadDiskBox);
    m_downloadDiskBox->clear();
    // A server without stored disks gives an empty list, and the box then stays empty. Each item
    // carries its drive letter as data, which _onLoadDirChanged reads back.
    for (const DormantDiskInfo &disk : m_serverDisks.value(server))
        m_downloadDiskBox->addItem(diskEntryText(disk), driveLetter(disk.diskdriver));
    _onLoadDirChanged(m_downloadDiskBox->currentIndex());
}

void SrcDownloadDlg::setGames(const QVector<quint32> &gameIds,
                              const QMap<quint32, DormantGameInfo> &games,
                              const QMap<quint32, DormantGameTypeInfo> &types)
{
    m_gameIds = gameIds;
    m_games = games;
    m_gameTypes = types;
    m_gameTable->setRowCount(0);
    m_gameTable->setRowCount(gameIds.size());
    for (int row = 0; row < gameIds.size(); ++row) {
        // An id without a record gives a default one with an empty name, so the row is still there
        // and shows its id.
        const DormantGameInfo game = games.value(gameIds.at(row));
        m_gameTable->setItem(row, 0, new QTableWidgetItem(game.gname));
        m_gameTable->setItem(row, 1, new QTableWidgetItem(types.value(game.cid).tname));
        m_gameTable->setItem(row, 2, new QTableWidgetItem(QString::number(gameIds.at(row))));
        m_gameTable->setItem(row, kPathColumn, new QTableWidgetItem);
    }
    // The path cells were created empty; this fills them for the download disk chosen now.
    _onLoadDirChanged(m_downloadDiskBox->currentIndex());
}

void SrcDownloadDlg::_onLoadDirChanged(int index)
{
    Q_UNUSED(index)
    const QVariant loadDir = m_downloadDiskBox->currentData();

    for (int row = 0; row < m_serverTable->rowCount(); ++row) {
        auto *nameLabel = qobject_cast<QLabel *>(m_serverTable->cellWidget(row, 0));
        auto *diskBox = qobject_cast<QComboBox *>(m_serverTable->cellWidget(row, 1));
        if (!nameLabel || !diskBox)
            continue;
        // The label doubles as the key into m_serverDisks, so its text must stay exactly the
        // server's name.
        const QString server = nameLabel->text();
        // Refilling drops the earlier choice, and the first disk added becomes the current one.
        diskBox->clear();
        for (const DormantDiskInfo &disk : m_serverDisks.value(server)) {
            if (disk.disktype == kDownloadDiskType)
                continue;
            // Only the download server loses the chosen disk as a target. The letter converts to
            // its character code, so with 'D' chosen its disk 68 is left out, while disk 68 of
            // another server stays in the list.
            if (server == m_downloadServer
                && static_cast<qint64>(disk.diskdriver) == loadDir.toInt())
                continue;
            diskBox->addItem(diskEntryText(disk), driveLetter(disk.diskdriver));
        }
    }

    if (m_gameTable->rowCount() == 0)
        return;
    const QString drive = loadDir.toString();
    // Only rows that exist get a path: the table may hold fewer rows than games.
    const int rows = qMin(m_gameTable->rowCount(), m_gameIds.size());
    for (int i = 0; i < rows; ++i) {
        // With drive D, a category named Action and a game named Foo, the path becomes
        // "D:/Action/Foo".
        const DormantGameInfo game = m_games.value(m_gameIds.at(i));
        const QString path = drive + QStringLiteral(":/") + m_gameTypes.value(game.cid).tname
                             + QLatin1Char('/') + game.gname;
        QTableWidgetItem *item = m_gameTable->item(i, kPathColumn);
        // gameTable() hands the table out, so a cell may have lost its item since setGames.
        if (!item) {
            item = new QTableWidgetItem;
            m_gameTable->setItem(i, kPathColumn, item);
        }
        item->setText(path);
    }
}
