#pragma once

#include "DownloadCommand.h"
#include "GameRowsBuilder.h"

#include "gamedownload/data/GameRecord.h"
#include "gamedownload/data/GameTypeRecord.h"

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class BackgroundCall;
class CShowPageModel;
class FreeDiskInfoDlg;
class PageWait;
class QAction;
class QMenu;
class SrcDownLineDelegate;
class SrcMgr;
class Ui_SrcShowPage;
class VnAbstractTableView;

// Page 0 of the main window, the resource centre: the games of the central
// list that the cafe may download, searchable by name, alias and pinyin
// initials, each with category, size, popularity and a state cell that offers
// a download button, shows the P2P progress or marks the game as present. The
// disk button shows the console server's disk space while the pointer rests on
// it; the settings button opens the download settings.
//
// The page holds no game data of its own: after every refresh the data holder
// (SrcMgr) signals it, and the page reloads its model from a copy of the
// holder's picture, the rows built on a thread of its own (GameRowsBuilder);
// a search builds them at once. The download command and the disk pop-up's query talk to
// the servers on threads of their own; the page never waits for them.
class SrcShowPage : public QWidget
{
    Q_OBJECT
public:
    // On the program's data holder, whose refresh thread it starts.
    explicit SrcShowPage(QWidget *parent = nullptr);
    // On the given holder (tests); its thread is started only when asked.
    SrcShowPage(SrcMgr *mgr, QWidget *parent, bool startRefresh);
    ~SrcShowPage() override;

    // The pointer left the disk pop-up: the next entry onto the button opens it again.
    void resetDiskHover();
    // Rebuilds the rows from the holder's picture with the search text, at once.
    void applyFilter(const QString &search);
    // Rebuilds the selected game ids, their size and whether one is new.
    void collectSelection();

    CShowPageModel *model() const { return m_model; }
    VnAbstractTableView *table() const;
    QWidget *hintLabel() const;
    SrcDownLineDelegate *delegate() const { return m_delegate; }
    FreeDiskInfoDlg *diskPopup() const { return m_diskPopup; }
    PageWait *waitIndicator() const { return m_wait; }
    QMenu *tableMenu() const { return m_tableMenu; }
    const QVector<quint32> &selectedGids() const { return m_selectedGids; }
    quint64 selectedSize() const { return m_selectedSize; }
    bool selectionHasNew() const { return m_selectionHasNew; }
    const QVector<quint32> &filteredGids() const { return m_filteredGids; }
    // The refresh of the holder's picture the page took last (its refreshCount).
    quint64 shownRefresh() const { return m_shownRefresh; }
    bool downloadRunning() const;
    // What the last download command did.
    const downloadcommand::Outcome &lastDownload() const { return m_lastDownload; }
    bool diskQueryRunning() const;

    // Test seam: the sync target's draws come from a generator with this seed
    // (std::mt19937, each draw its next number modulo the count) instead of one
    // seeded with the time.
    void setRandomSeedForTest(quint32 seed);

signals:
    void TBMouseEnter();
    void TBMouseLeave();
    // The download command's requests ended and its messages were shown.
    void downloadFinished();
    // The disk pop-up got the console server's fresh disks.
    void diskInfoArrived();

public slots:
    void onUpdateSection();
    void onTBMouseEnter();
    void onTBMouseLeave();
    void _onBtnSetClicke();
    void _onBtnUpdateClicke();
    void _onSoBtnClicke();
    void _onSoEditChanged(const QString &text);
    void onTextChanged(const QString &text);
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onTable_customContextMenuRequested(const QPoint &pos);
    void modelRefreshSelect();
    void slotSelectRowAndClicked(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp(bool startRefresh);
    GameRowsJob rowsJob(const QString &search);
    void applyRows(const GameRows &built);
    void onRowsReady();
    QVector<quint32> selectionRowGids() const;
    void selectClickedRow(const QModelIndex &index);
    void startDownload();
    void onDownloadDone(const downloadcommand::Outcome &outcome);
    void placeDiskPopup();
    void showMessage(const QString &text);

    SrcMgr *m_mgr;
    std::unique_ptr<Ui_SrcShowPage> m_ui;
    CShowPageModel *m_model = nullptr;
    SrcDownLineDelegate *m_delegate = nullptr;
    PageWait *m_wait = nullptr;
    QMenu *m_tableMenu = nullptr;
    QAction *m_downloadAction = nullptr;
    BackgroundCall *m_command = nullptr;
    BackgroundCall *m_diskQuery = nullptr;
    GameRowsBuilder *m_rowsBuilder = nullptr;
    quint64 m_rowsSerial = 0; // of the latest rows job

    QVector<quint32> m_selectedGids;
    quint64 m_selectedSize = 0;
    bool m_selectionHasNew = false;
    QVector<quint32> m_filteredGids;
    QVector<quint32> m_taskIds;
    QString m_appliedSearch;
    bool m_filtered = false;
    // What the rows were built from (the types shared with the holder's picture).
    quint64 m_shownGamesVersion = 0;
    GameTypeMap m_shownTypes;
    quint64 m_shownRefresh = 0;

    FreeDiskInfoDlg *m_diskPopup = nullptr;
    bool m_diskButtonHovered = false;

    downloadcommand::Outcome m_lastDownload;
    bool m_seededForTest = false;
    quint32 m_seedForTest = 0;
};
