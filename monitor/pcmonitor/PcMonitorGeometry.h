#pragma once

#include <QRect>
#include <QSize>

// The PC monitor grid's measures: how many machines a row holds at a width,
// where a cell's picture and name go, and on which side of a cell the tip stands.
namespace pcmonitor {

constexpr int kMinColumns = 10;
constexpr int kPixelsPerColumn = 100;
constexpr int kRowHeight = 110;
constexpr QSize kTipSize(164, 108);
// Room the tip keeps from the table's edges before it changes sides.
constexpr int kTipEdgeRoom = 60;

// The grid's fixed width in the panel widget_parent: the panel's width - 20.
int tableWidth(int panelWidth);
// The table's width divided by 100, at least 10.
int columnsForWidth(int tableWidth);
// (width - 20) / columns.
int columnWidth(int tableWidth, int columns);
// Grid rows for the machines: the last row may be partly empty.
int rowsFor(int machines, int columns);

// The computer picture's place in a cell: 58 x 50, 37 below the top; the
// hovered picture of a long-offline machine 59 x 77, 10 below the top.
QRect pictureRect(const QRect &cell, bool hoveredLongOffline);
// Where the machine name's baseline starts, for a name textWidth wide.
QPoint namePosition(const QRect &cell, qreal textWidth);

// The tip beside a cell: its side (1 right of the cell, 0 left) and its
// top-left corner, in the table's coordinates. The tip keeps its side until
// the room on that side runs out.
struct TipPlace
{
    int direction = 1;
    QPoint topLeft;
};
TipPlace placeTip(int direction, int tableWidth, int pointerX, const QRect &cell, const QSize &tip = kTipSize);

} // namespace pcmonitor
