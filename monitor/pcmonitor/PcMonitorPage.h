#pragma once

#include "PcMonitorPageModel.h"

#include "widgets/PageBase.h"

#include <QModelIndex>
#include <QPersistentModelIndex>

#include <memory>

namespace Ui {
class PcMonitorPage;
}

class BlAbstractTableView;
class WidgetAirTipBase;
class computerDelegate;

// The PC monitor page "客户机在线查看": every client machine as one cell of a
// grid (its picture tells online, offline, or offline for 48 hours or more),
// with the three counts above it and a picture tip over a long-offline
// machine. It sends nothing itself: it shows what each pass of the client-data
// worker gathered, taken while the page is shown or when it shows again.
class PcMonitorPage : public PageBase
{
    Q_OBJECT
public:
    explicit PcMonitorPage(QWidget *parent = nullptr);
    ~PcMonitorPage() override;

    void init();
    // Sets the three counters, asking every machine's state.
    void updateCounts();

    PcMonitorPageModel *model() const { return m_model; }
    WidgetAirTipBase *tip() const { return m_tip; }
    BlAbstractTableView *table() const;
    // The cell the tip stands beside: the long-offline machine under the pointer.
    QModelIndex tipCell() const { return m_tipCell; }

public slots:
    void _reloadSection();
    void _reloaded(int status);
    void _updateSection(bool b);
    void onShowTip(const QModelIndex &index);
    void onHideTip(const QModelIndex &index);
    void onCellEntered(int row, int col);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A pass of the worker ended: reloads now when shown, else once shown.
    void onClientFlush(int status);
    // The grid's width by the panel's, and columns by the grid's width: a
    // hundred pixels each, at least 10.
    void fitColumns();
    void showCounts(const PcMonitorPageModel::Counts &counts);
    // Repaints one cell of the grid.
    void repaintCell(const QModelIndex &index);

    std::unique_ptr<Ui::PcMonitorPage> ui;
    PcMonitorPageModel *m_model = nullptr;
    WidgetAirTipBase *m_tip = nullptr;
    std::unique_ptr<computerDelegate> m_delegate;
    bool m_flushWhileHidden = false;
    int m_hiddenStatus = 0;
    QPersistentModelIndex m_tipCell; // the cell the tip stands beside
};
