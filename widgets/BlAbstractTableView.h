#pragma once

#include "CellHoverTracker.h"

#include <QTableView>

// The grid of the PC monitor page: reports by signals which cell the cursor
// enters, moves in and leaves.
class BlAbstractTableView : public QTableView
{
    Q_OBJECT
public:
    explicit BlAbstractTableView(QWidget *parent = nullptr);

    // Height of every row; the header ignores values below 0 or above 1048575.
    void setRowHeight(int height);
    using QTableView::setRowHeight;
    using QTableView::sortByColumn;

    // As VnAbstractTableView's: the header's sort indicator goes through the slot.
    void setSortingEnabled(bool enable);

signals:
    void BlMouseEnter(const QModelIndex &index);
    void BlMouseLeave(const QModelIndex &index);
    void BlMouseMove(const QModelIndex &index);

public slots:
    virtual void sortByColumn(int column);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint cursorPos() const;
    void emitAll(const QVector<CellHoverTracker::Event> &events);

    CellHoverTracker m_hover;
};
