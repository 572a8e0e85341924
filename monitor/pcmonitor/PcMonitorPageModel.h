#pragma once

#include "dataaccess/ClientRecord.h"
#include "widgets/TableModelBase.h"

#include <QSharedPointer>
#include <QVector>

#include <functional>

// The client machines laid out row by row in a grid whose column count follows
// the page's width: cell (row, column) holds machine row * columns + column,
// in the machine-name order of the worker's table; the cells after the last
// machine are empty. The model keeps no machine's state: counting, painting
// and the tip each ask GetClientState again, so a machine that passes 48 hours
// offline between two worker passes shows it at the next paint. A reload
// tells the view only the cells whose machine or state differ from what it
// last announced. The grid keeps the machines' order: it has no headers and
// nothing to sort.
class PcMonitorPageModel : public TableModelBase
{
    Q_OBJECT
public:
    using StateFunction = std::function<int(const ClientRecord &)>;

    struct Counts
    {
        int online = 0;
        int offline = 0;
        int longOffline = 0; // 48 hours or more
    };

    explicit PcMonitorPageModel(QObject *parent = nullptr);

    // Where the states come from; GetClientState unless a test sets another.
    void setStateFunction(StateFunction stateOf);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Repaints the grid; the machines keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The machines of a worker pass, in key order.
    void reload(const ClientMap &clients);
    // A new column count lays the grid out anew (a model reset); the same count changes nothing.
    void setColumns(int columns);
    int columns() const { return m_columns; }
    // Tells the view that every cell changed.
    void refreshAll();

    // The cell's machine; null for an empty cell.
    QSharedPointer<const ClientRecord> itemAt(const QModelIndex &index) const;
    // The cell machine's state now; -1 for an empty cell.
    int stateAt(const QModelIndex &index) const;
    // The tip of a machine offline for 48 hours or more; empty for every other cell.
    QString tipText(const QModelIndex &index) const;
    // The machines by their states now.
    Counts counts() const;
    // The machines by the states the last reload asked.
    Counts loadedCounts() const { return m_loadedCounts; }
    int machineCount() const { return m_items.size(); }
    bool loaded() const { return m_loaded; }

signals:
    // After every reload, column change and full refresh.
    void refreshSelect();

protected:
    QVariant cellData(int row, int column, int role) const override;
    // The grid is never reordered.
    void permuteRows(const QVector<int> &) override {}

private:
    // A machine and the state the view was last told of; the state serves
    // only to find the cells to repaint.
    struct Item
    {
        QSharedPointer<const ClientRecord> record;
        int announcedState = -1;
    };

    int itemNumber(const QModelIndex &index) const;
    static void tally(Counts &counts, int state);
    // Emits dataChanged for the cells whose machine or state differ, a span per row.
    void announceChanges(const QVector<Item> &before, int rows);

    QVector<Item> m_items;
    ClientMap m_clients; // the table of the last reload (shared with the worker's)
    Counts m_loadedCounts;
    bool m_sorted = false;
    int m_sortColumn = -1;
    int m_columns = 10;
    int m_sortOrder = 0;
    bool m_loaded = false;
    StateFunction m_stateOf;
};
