#pragma once

#include "ColumnRecord.h"

#include <QHeaderView>
#include <QTableView>

class QAbstractTableModel;
class VnTableDelegate;

// The list table of the pages: setTableModel attaches the model with the
// standard settings and a VnTableDelegate, which the pages then replace with
// their own LineDelegate; setColumnWidths takes the widths from the column map.
class VnAbstractTableView : public QTableView
{
    Q_OBJECT
public:
    explicit VnAbstractTableView(QWidget *parent = nullptr);
    // The width a column's shown cells ask for; pages fit their columns by it.
    using QTableView::sizeHintForColumn;

    void setTableModel(QAbstractTableModel *model);
    QAbstractTableModel *tableModel() const { return m_model; }

    void setColumnWidths(const ColumnMap &columns);
    void setHeaderResizeMode(QHeaderView::ResizeMode mode);
    // Height of every row; the header ignores values below 0 or above 1048575.
    void setRowHeight(int height);
    using QTableView::setRowHeight;

    using QTableView::sortByColumn;

    // As QTableView's, but every change of the header's sort indicator then goes
    // through the slot sortByColumn(int), which the pages override. Call it
    // through this class: QTableView's own connects the header to the model.
    void setSortingEnabled(bool enable);

public slots:
    // Sorts by the column in the header's indicator order; -1 does nothing.
    virtual void sortByColumn(int column);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    VnTableDelegate *m_delegate = nullptr; // child of the view
    QAbstractTableModel *m_model = nullptr; // not owned
};
