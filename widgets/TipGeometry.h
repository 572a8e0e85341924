#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

// Shapes and places of the pop-up tips, the placeholder picture and the busy
// indicator.
namespace tipgeometry {

// WidgetArrowTipBase: a rounded white body with a 15-pixel margin for the
// shadow and an arrow of width w and height h on its top edge, its base
// starting offset pixels from the tip's left edge.
QRect arrowTipBody(const QSize &tip, int arrowHeight);
QPolygon arrowTipArrow(int offset, int arrowWidth, int arrowHeight);
QPainterPath arrowTipPath(const QSize &tip, int offset, int arrowWidth, int arrowHeight);
QSize arrowTipInitialSize(int arrowHeight);
QSize arrowTipResetSize(int arrowHeight);
QSize arrowTipSizeFor(const QSize &content, int arrowHeight);
int arrowTipTopMargin(int arrowHeight);

// WidgetAirTipBase: the bubble picture of a direction (1 right, 0 left);
// empty for any other direction.
QString airTipImagePath(int direction);

// CImageLabel: the picture at its own size, centred, when the label is
// larger both ways; otherwise stretched over the whole label.
QRect placeholderRect(const QSize &label, const QSize &image);

// PageWait: the top-left corner that centres a child of this size.
QPoint centredIn(const QSize &parent, const QSize &child);

} // namespace tipgeometry
