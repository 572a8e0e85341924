#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the cell painters put things inside a cell rectangle.
namespace cellgeometry {

// Plain and red text: 3 pixels of room at the aligned edge for exactly
// left+vcenter (129) and right+vcenter (130); other alignments use the cell.
QRect textRect(const QRect &cell, int alignment);

// "%i" cells: the image 4 pixels in from the left, centred vertically, and
// the text 4 pixels after the image.
QPoint iconPos(const QRect &cell, const QSize &image);
QRect iconTextRect(const QRect &cell, int imageWidth);

// "%p" cells: the bar is the cell inset by 4 on every side; the done part
// starts at the bar's left edge and covers value percent of it (0..100).
QRect progressRect(const QRect &cell);
QRect progressDoneRect(const QRect &bar, int value);

} // namespace cellgeometry
