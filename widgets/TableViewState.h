#pragma once

#include <QVariant>
#include <QVariantList>

class QTableView;

// What the operator looks at in a table view, by row key (TableModelBase::
// rowKey): the selected rows, the current cell and the top visible row.
// A reload through RecordTableModel::setRecords keeps the selection by itself,
// but rows coming or going above the visible ones shift the view; a swap
// (a model reset) loses both. A page wraps either in save and restore:
//     const TableViewState state = TableViewState::save(m_view);
//     m_model->setRecords(std::move(rows));
//     state.restore(m_view);
// Keys the model no longer holds are left out; without keys nothing happens.
struct TableViewState
{
    QVariantList selectedKeys; // in row order
    QVariant currentKey;
    int currentColumn = 0;
    QVariant topKey;

    static TableViewState save(const QTableView *view);
    void restore(QTableView *view) const;
};
