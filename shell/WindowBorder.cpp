/*
 * Maps a point to the window edges under it, and such edges to a resize cursor; neither function
 * keeps any state.
 */
#include "WindowBorder.h"

namespace windowborder {

Qt::Edges hitTest(const QPoint &pos, const QSize &size, bool maximized)
{
    if (maximized)
        return {};
    const int x = pos.x();
    const int y = pos.y();
    const int w = size.width();
    const int h = size.height();
    Qt::Edges edges;
    // Left is tested first, so left and right are never both set, even in a window narrower than 9
    // pixels. At 1100 × 700, (1097, 2) gives right and top.
    if (x >= 0 && x < kBorderWidth)
        edges |= Qt::LeftEdge;
    else if (x >= w - (kBorderWidth - 1) && x <= w - 1)
        edges |= Qt::RightEdge;
    if (y >= 0 && y < kBorderWidth)
        edges |= Qt::TopEdge;
    else if (y >= h - (kBorderWidth - 1) && y <= h - 1)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    // Corners come first, since each also satisfies a side test below.
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    if (top || bottom)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace windowborder
