#pragma once

#include "ADBase.h"

#include "dataaccess/AdRadarLogRecord.h"

#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class ADDesktop;
}

class ADDesktopModel;
class AdLogThread;
class QItemSelection;
class QMenu;
class VnAbstractTableView;

// The desktop-icon tab of the ad radar: the security centre's log of
// suspected advertising on the client machines, read by a thread of the tab
// at once and then every 3000 ms, shown as a sortable table whose selection
// survives the refreshes. A context menu on the selected rows deletes them,
// or, after a confirmation, the whole log on the server; a delete that fails
// is reported. The deletes are short exchanges on the GUI thread, bounded by
// the connection layer's time-outs.
class ADDesktop : public ADBase
{
    Q_OBJECT
public:
    explicit ADDesktop(QWidget *parent = nullptr);
    // Stops the log thread; a pass under way ends after its current exchange.
    ~ADDesktop() override;

    ADDesktopModel *model() const { return m_model; }
    VnAbstractTableView *table() const;
    QMenu *menu() const { return m_menu; }
    // The records of the selected rows, in selection order.
    QVector<AdRadarLogRecord> selectedRecords() const { return m_selected; }

    // Runs the context menu; by default modally at the pointer. Tests pick an action.
    using MenuRunner = std::function<void(QMenu &menu)>;
    void setMenuRunnerForTest(MenuRunner runner);

signals:
    // After every pass of the log thread, on the GUI thread.
    void flush();

public slots:
    void flushSection();
    void onDeleteRecord();
    void onDeleteAllRecord();
    void onTable_customContextMenuRequested(const QPoint &pos);
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void modelRefreshSelect();

private slots:
    // A pass of the log thread ended (queued to this thread).
    void onPassEnded();

private:
    void updateTable();
    void collectSelection();
    void initTable();
    void initMenu();

    std::unique_ptr<Ui::ADDesktop> ui;
    ADDesktopModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    QVector<AdRadarLogRecord> m_selected;
    // The records the open menu acts on, taken when it opened: a refresh
    // while the menu runs may reorder or replace the rows.
    QVector<AdRadarLogRecord> m_menuRecords;
    MenuRunner m_menuRunner;
    std::unique_ptr<AdLogThread> m_thread;
};
