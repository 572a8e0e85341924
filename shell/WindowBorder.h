#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

namespace windowborder {

constexpr int kBorderWidth = 5;

// The resize edges under pos (window coordinates) of a frameless window of
// the given size: left and top bands are 5 pixels wide, right and bottom 4
// (x from w - 4, y from h - 4). A maximized window has no edges.
Qt::Edges hitTest(const QPoint &pos, const QSize &size, bool maximized);

// The cursor shown over the edges; Qt::ArrowCursor when there are none.
Qt::CursorShape cursorFor(Qt::Edges edges);

} // namespace windowborder
