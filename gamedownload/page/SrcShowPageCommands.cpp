// The page's commands that talk to the servers: the download command and the
// disk pop-up, each on a thread of its own.
#include "SrcShowPage.h"

#include "BackgroundCall.h"
#include "CShowPageModel.h"
#include "FreeDiskInfoDlg.h"
#include "SrcDownLineDelegate.h"
#include "ui_SrcShowPage.h"

#include "connection/LSignals.h"
#include "gamedownload/data/SrcMgr.h"
#include "widgets/PageWait.h"
#include "widgets/TipGeometry.h"
#include "widgets/VnMessageBox.h"

#include <QGuiApplication>

#include <ctime>
#include <random>

// ---------------------------------------------------------------- download command

bool SrcShowPage::downloadRunning() const
{
    return m_command->isRunning();
}

// Each download command builds a new generator, so with a fixed seed every run draws the same
// sequence. Without one, the clock in seconds is the seed.
void SrcShowPage::setRandomSeedForTest(quint32 seed)
{
    m_seededForTest = true;
    m_seedForTest = seed;
}

void SrcShowPage::showMessage(const QString &text)
{
    VnMessageBox::information(QStringLiteral("提示"), text, this);
}

// Redoes the usual Shift and Ctrl click rules by hand. The model indexes name column 0 only; the
// Rows flag widens them to whole rows.
void SrcShowPage::selectClickedRow(const QModelIndex &index)
{
    QItemSelectionModel *selection = m_ui->table->selectionModel();
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const QModelIndex current = selection->currentIndex();
    if (modifiers & Qt::ShiftModifier && current.isValid()) {
        // The range runs either way: with row 5 current and row 2 clicked it covers 2 to 5.
        // select() leaves the current index where it was, so a further Shift click extends from
        // row 5 again.
        const QItemSelection range(m_model->index(qMin(current.row(), index.row()), 0),
                                   m_model->index(qMax(current.row(), index.row()), 0));
        selection->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // A Shift click with no current row also ends here and, without Ctrl, counts as a plain click.
    const auto flags = modifiers & Qt::ControlModifier ? QItemSelectionModel::Toggle
                                                       : QItemSelectionModel::ClearAndSelect;
    selection->setCurrentIndex(index, flags | QItemSelectionModel::Rows);
}

void SrcShowPage::slotSelectRowAndClicked(const QModelIndex &index)
{
    if (downloadRunning())
        return;
    // The game id is read from column 0, whichever cell of the row was clicked.
    const QModelIndex first = index.isValid() ? m_model->index(index.row(), 0) : QModelIndex();
    if (!first.isValid())
        return;
    const quint32 gid = first.data(Qt::UserRole).toUInt();
    const GameMap games = m_mgr->games();
    const auto game = games.constFind(gid);
    // A game already queued only gets the message: the selection stays as it was and no command
    // starts.
    if (game != games.constEnd() && game->localState == GameRecord::kQueued) {
        showMessage(downloadcommand::queuedMessage(game->gname));
        return;
    }
    selectClickedRow(first);
    startDownload();
}

// Checks the selection, the console server and its disks in that order, then hands a
// self-contained request to the worker. downloadFinished follows only if the worker was started,
// not after an early return.
void SrcShowPage::startDownload()
{
    if (downloadRunning())
        return;
    // Decided on a copy of the holder's picture: no lock is held from here on.
    const SrcData data = m_mgr->data();
    const downloadplan::Selection selection = downloadplan::collect(selectionRowGids(), data.games, true);
    m_selectedGids = selection.gids;
    m_selectedSize = selection.size;
    m_selectionHasNew = selection.hasNew;
    if (selection.gids.isEmpty()) {
        showMessage(QString::fromUtf8(downloadcommand::kNoSelection));
        return;
    }
    QString console;
    // The first server marked as console wins.
    for (const ServerRecord &server : data.servers) {
        if (server.isconsole) {
            console = server.SERVER;
            break;
        }
    }
    if (console.isEmpty())
        return;
    // value() gives an empty list for a server without an entry, so unknown disks and no disks end
    // in the same message.
    if (data.serverDisks.value(console).isEmpty()) {
        showMessage(QString::fromUtf8(downloadcommand::kNoDisk));
        return;
    }

    downloadcommand::Request request;
    request.gids = selection.gids;
    request.selectedSize = selection.size;
    request.games = data.games;
    request.servers = data.servers;
    request.serverDisks = data.serverDisks;
    request.consoleName = console;
    SrcMgr *mgr = m_mgr;
    request.queued = [mgr](int drive) { return mgr->queuedBytesOnDrive(drive); };
    const quint32 seed = m_seededForTest ? m_seedForTest : quint32(std::time(nullptr));
    // Shared because the request is copied into the worker's closure: all copies of draw advance
    // one sequence.
    auto generator = std::make_shared<std::mt19937>(seed);
    // Gives a number from 0 to n - 1, for example 17 % 5 = 2; n must be above zero.
    request.draw = [generator](int n) { return int((*generator)() % quint32(n)); };

    // Written by the worker and read by the completion call; shared ownership keeps it alive for
    // both.
    auto outcome = std::make_shared<downloadcommand::Outcome>();
    m_wait->move(tipgeometry::centredIn(size(), m_wait->size()));
    m_wait->raise();
    m_wait->show();
    m_command->start([request, outcome] { *outcome = downloadcommand::run(request); },
                     [this, outcome] { onDownloadDone(*outcome); });
}

// Touches widgets, so it has to run on the GUI thread. The outcome is stored before the signals go
// out, so that their receivers can already read it.
void SrcShowPage::onDownloadDone(const downloadcommand::Outcome &outcome)
{
    m_wait->hide();
    m_lastDownload = outcome;
    for (const QString &text : outcome.messages)
        showMessage(text);
    if (outcome.p2pAccepted)
        emit LSignals::instance()->_gameListChange();
    emit downloadFinished();
}

// ---------------------------------------------------------------- disk pop-up

void SrcShowPage::resetDiskHover()
{
    m_diskButtonHovered = false;
}

bool SrcShowPage::diskQueryRunning() const
{
    return m_diskQuery->isRunning();
}

// Needs an existing pop-up. With a page 1000 wide, a pop-up 300 wide and a button 30 high at y 40,
// it lands at (690, 60), overlapping the button by 10 pixels. It uses the pop-up's current width,
// so call it again after a change of content.
void SrcShowPage::placeDiskPopup()
{
    const QWidget *button = m_ui->toolButton_diskInfo;
    const QPoint buttonTop = button->mapTo(this, QPoint(0, 0));
    m_diskPopup->move(width() - m_diskPopup->width() - 10, buttonTop.y() + button->height() - 10);
}

void SrcShowPage::onTBMouseEnter()
{
    if (!m_diskPopup) {
        m_diskPopup = new FreeDiskInfoDlg(this);
        SrcMgr *mgr = m_mgr;
        m_diskPopup->setQueuedBytesSource([mgr](int drive) { return mgr->queuedBytesOnDrive(drive); });
    }
    if (m_diskPopup->isVisible())
        m_diskPopup->hide();
    // At once what the last refresh read; the fresh figures when they come.
    const SrcData data = m_mgr->data();
    m_diskPopup->setDisks(data.serverDisks.value(data.consoleServerName));
    m_diskPopup->setArrowOffset(265);
    m_diskPopup->setArrowSize(30, 24);
    placeDiskPopup();
    if (!m_diskPopup->isVisible())
        m_diskPopup->show();

    // One query at a time: the one under way will fill this pop-up too, if it is still visible
    // when the figures come.
    if (m_diskQuery->isRunning())
        return;
    auto disks = std::make_shared<QVector<DiskRecord>>();
    SrcMgr *mgr = m_mgr;
    m_diskQuery->start([mgr, disks] { *disks = mgr->getConsoleDiskInfo(); },
                       [this, disks] {
                           // If the pointer has left meanwhile the figures are dropped, but
                           // diskInfoArrived is emitted all the same.
                           if (m_diskPopup && m_diskPopup->isVisible()) {
                               m_diskPopup->setDisks(*disks);
                               placeDiskPopup();
                           }
                           emit diskInfoArrived();
                       });
}

// A running query is not cancelled; its completion finds the pop-up hidden and leaves it alone.
void SrcShowPage::onTBMouseLeave()
{
    if (m_diskPopup && m_diskPopup->isVisible()) {
        m_diskPopup->clearContent();
        m_diskPopup->hide();
    }
}
