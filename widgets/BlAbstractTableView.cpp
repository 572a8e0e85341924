#include "BlAbstractTableView.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>

BlAbstractTableView::BlAbstractTableView(QWidget *parent)
    : QTableView(parent)
{
}

void BlAbstractTableView::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void BlAbstractTableView::setSortingEnabled(bool enable)
{
    QTableView::setSortingEnabled(enable);
    // Qt wires the indicator straight to the model's sort, past the slot; a page's
    // own slot must see every click, and an indicator of -1 must not sort.
    QHeaderView *header = horizontalHeader();
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, nullptr);
    if (enable)
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column) { sortByColumn(column); });
}

void BlAbstractTableView::sortByColumn(int column)
{
    if (column == -1 || !model())
        return;
    model()->sort(column, horizontalHeader()->sortIndicatorOrder());
}

void BlAbstractTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex current = currentIndex();
    if (event->button() == Qt::LeftButton && current.isValid())
        emit doubleClicked(current);
}

// The global cursor, in the viewport's coordinates, where indexAt and
// visualRect measure; the event's own position is not used.
QPoint BlAbstractTableView::cursorPos() const
{
    return viewport()->mapFromGlobal(QCursor::pos());
}

void BlAbstractTableView::emitAll(const QVector<CellHoverTracker::Event> &events)
{
    for (const CellHoverTracker::Event &event : events) {
        switch (event.type) {
        case CellHoverTracker::Event::Enter:
            emit BlMouseEnter(event.index);
            break;
        case CellHoverTracker::Event::Leave:
            emit BlMouseLeave(event.index);
            break;
        case CellHoverTracker::Event::Move:
            emit BlMouseMove(event.index);
            break;
        }
    }
}

void BlAbstractTableView::mouseMoveEvent(QMouseEvent *)
{
    // No drag selection and no entered(): the grid only reports hovering.
    const QPoint pos = cursorPos();
    const QModelIndex cell = indexAt(pos);
    emitAll(m_hover.moveTo(cell, visualRect(cell), pos));
}

void BlAbstractTableView::enterEvent(QEvent *)
{
    setMouseTracking(true);
}

void BlAbstractTableView::leaveEvent(QEvent *)
{
    const QPoint pos = cursorPos();
    emitAll(m_hover.leave(indexAt(pos), pos));
    setMouseTracking(false);
}

void BlAbstractTableView::resizeEvent(QResizeEvent *)
{
    // The page lays the grid out itself on a resize.
}
