/*
 * Stateless arithmetic for the PC monitor grid: a panel width leads to a table width, a column
 * count and a column width, and the cell functions place a picture, a name and a tip.
 */
#include "PcMonitorGeometry.h"

#include <algorithm>

namespace pcmonitor {

int tableWidth(int panelWidth)
{
    return std::max(0, panelWidth - 20);
}

int columnsForWidth(int tableWidth)
{
    return std::max(kMinColumns, tableWidth / kPixelsPerColumn);
}

int columnWidth(int tableWidth, int columns)
{
    return columns > 0 ? (tableWidth - 20) / columns : 0;
}

int rowsFor(int machines, int columns)
{
    if (machines <= 0 || columns <= 0)
        return 0;
    // 25 machines in 10 columns fill 2 rows and leave 5 over, which makes 3.
    return machines / columns + (machines % columns ? 1 : 0);
}

QRect pictureRect(const QRect &cell, bool hoveredLongOffline)
{
    if (hoveredLongOffline)
        return QRect(cell.left() + (cell.width() - 59) / 2, cell.top() + 10, 59, 77);
    return QRect(cell.left() + (cell.width() - 58) / 2, cell.top() + 37, 58, 50);
}

QPoint namePosition(const QRect &cell, qreal textWidth)
{
    return QPoint(int(cell.left() + (cell.width() - textWidth) * 0.5), cell.top() + 107);
}

TipPlace placeTip(int direction, int tableWidth, int pointerX, const QRect &cell, const QSize &tip)
{
    TipPlace place;
    // With the default tip, 164 + 60 = 224 pixels must lie between the pointer and the table's
    // edge on the tip's present side, or it changes over.
    if (direction == 1)
        place.direction = tableWidth - pointerX < tip.width() + kTipEdgeRoom ? 0 : 1;
    else
        place.direction = pointerX - kTipEdgeRoom < tip.width() ? 1 : 0;
    const int left = place.direction == 1 ? cell.right() : cell.left() - tip.width();
    place.topLeft = QPoint(left, cell.top() - tip.height() / 3);
    return place;
}

} // namespace pcmonitor
