/*
 * Works out positions inside a cell by plain arithmetic, keeping no state.
 */
#include "CellGeometry.h"

#include <QtGlobal>

namespace cellgeometry {

namespace {
constexpr int kLeftVCenter = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightVCenter = Qt::AlignRight | Qt::AlignVCenter;
} // namespace

QRect textRect(const QRect &cell, int alignment)
{
    // The whole value is compared, so one extra flag, such as Qt::TextWordWrap, gives the full
    // cell.
    if (alignment == kLeftVCenter)
        return cell.adjusted(3, 0, 0, 0);
    if (alignment == kRightVCenter)
        return cell.adjusted(0, 0, -3, 0);
    return cell;
}

QPoint iconPos(const QRect &cell, const QSize &image)
{
    return QPoint(cell.left() + 4, cell.top() + (cell.height() - image.height()) / 2);
}

QRect iconTextRect(const QRect &cell, int imageWidth)
{
    // 4 pixels before the image and 4 after: a 16 pixel image puts the text at left + 24.
    return cell.adjusted(imageWidth + 8, 0, 0, 0);
}

QRect progressRect(const QRect &cell)
{
    return cell.adjusted(4, 4, -4, -4);
}

QRect progressDoneRect(const QRect &bar, int value)
{
    const int clamped = qBound(0, value, 100);
    // The fraction is cut off: a bar 150 wide at 33 gives 49.5, so 49 pixels.
    const float width = float(bar.width()) / 100.0f * float(clamped);
    return QRect(bar.left(), bar.top(), int(width), bar.height());
}

} // namespace cellgeometry
