#pragma once

#include "HotGameRanking.h"

#include "gamedownload/data/GameRecord.h"

#include <QItemSelection>
#include <QVector>
#include <QWidget>

#include <functional>

class GameHotAnalyseModel;
class HotGameBuilder;
class HotGameCommands;
class QAction;
class QMenu;

namespace Ui {
class GameHotAnalyse;
}

// The hot-game tab: the cafe's ten most played games under the title
// "本网吧热门游戏排行榜". It reads nothing from the network: it copies what the
// resource-centre data holder keeps, whenever the holder reports a refresh, and
// reads and ranks it on a thread of its own (HotGameBuilder). Its context menu
// repairs the selected games or sets their update mode; the requests run in the
// background (HotGameCommands).
class GameHotAnalyse : public QWidget
{
    Q_OBJECT
public:
    // What the tab reads: the holder's games and category names, copied.
    using Snapshot = HotGameSnapshot;
    // Reads a refresh's snapshot on the builder's thread, from copies it holds.
    using SnapshotRead = std::function<Snapshot()>;
    // Called on the GUI thread at each refresh: takes its copies (containers
    // shared with the holder's, so no game is copied here) and returns the read.
    using Source = std::function<SnapshotRead()>;
    // The holder's game map, copied under its lock, for the commands.
    using RecordSource = std::function<GameMap()>;

    explicit GameHotAnalyse(QWidget *parent = nullptr);
    ~GameHotAnalyse() override;

    // Where onUpdateSection reads from; set when the page is attached to the
    // holder. Without a source a refresh does nothing.
    void setSource(Source source);
    void setRecordSource(RecordSource source);
    // Shows the listed games of a snapshot at once, ranked on the calling
    // thread; the table, or the hint picture when no game is listed. A refresh
    // still being built is older: its result is dropped.
    void reload(const Snapshot &snapshot);

    GameHotAnalyseModel *model() const { return m_model; }
    QVector<quint32> selectedIds() const { return m_selectedIds; }
    QMenu *contextMenu() const { return m_menu; }
    QMenu *updateModeMenu() const { return m_updateMenu; }

    // Sets the menu entries' enabled states for the selected games; false when
    // no menu is to be shown. The context-menu handler shows it after this.
    bool prepareContextMenu();

public slots:
    // Reads and ranks the source's games on the builder's thread; the result
    // of the latest refresh or reload is shown, an older one never.
    void onUpdateSection();
    void onTable_customContextMenuRequested(const QPoint &pos);
    // The tab has no column chooser, search box or login check: these stay as
    // the page's other tabs have them, and do nothing here.
    void _onBtnColShowSet() {}
    void _onColShowSetFinished() {}
    void _onSoBtnClicke() {}
    // Clears the selection and refills from the holder; the key is not used.
    void _onSoEditChanged(const QString &key);
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void slotRowDoubleClicked(const QModelIndex &) {}
    void _onActionRepair();
    void _onActionSetUpdate(QAction *action);
    // Clears the selection only.
    void onTextChanged(const QString &text);
    void onLoginCheck() {}
    void modelRefreshSelect();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildContextMenu();
    void onRanked();
    void showRanked(const RankedGames &ranked);
    // The game ids of the table's selected rows, in the selection's order.
    QVector<quint32> idsOfSelectedRows() const;
    GameMap records() const;

    Ui::GameHotAnalyse *ui;
    GameHotAnalyseModel *m_model;
    QMenu *m_menu;
    QMenu *m_updateMenu;
    HotGameCommands *m_commands;
    HotGameBuilder *m_builder;
    quint64 m_serial = 0; // of the latest refresh or reload
    Source m_source;
    RecordSource m_recordSource;
    QVector<quint32> m_selectedIds;
};
