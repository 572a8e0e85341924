/*
 * Plain integer geometry without state: the results depend only on the arguments and kMargin. The
 * arrow's base lies on the body's top edge because both add the same arrowHeight + kMargin, so the
 * two must change together.
 */
#include "TipGeometry.h"

namespace tipgeometry {

namespace {
constexpr int kMargin = 15;
} // namespace

// For a 180 x 74 tip and an arrow 10 high the body starts at (15, 25) and measures 150 x 34.
QRect arrowTipBody(const QSize &tip, int arrowHeight)
{
    return QRect(kMargin, arrowHeight + kMargin, tip.width() - 2 * kMargin,
                 tip.height() - arrowHeight - 2 * kMargin);
}

QPolygon arrowTipArrow(int offset, int arrowWidth, int arrowHeight)
{
    // The apex uses whole-number halving: offset 20 and width 15 put it at x = 27.
    QPolygon arrow;
    arrow << QPoint(offset, arrowHeight + kMargin) << QPoint(offset + arrowWidth / 2, kMargin)
          << QPoint(offset + arrowWidth, arrowHeight + kMargin);
    return arrow;
}

QPainterPath arrowTipPath(const QSize &tip, int offset, int arrowWidth, int arrowHeight)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(arrowTipBody(tip, arrowHeight)), 5, 5, Qt::AbsoluteSize);
    path.addPolygon(QPolygonF(arrowTipArrow(offset, arrowWidth, arrowHeight)));
    return path;
}

QSize arrowTipInitialSize(int arrowHeight)
{
    return QSize(180, arrowHeight + 64);
}

QSize arrowTipResetSize(int arrowHeight)
{
    return QSize(360, arrowHeight + 90);
}

QSize arrowTipSizeFor(const QSize &content, int arrowHeight)
{
    // The height adds 40 where the body takes off 30, so the body ends up 10 pixels taller than
    // the content.
    return QSize(content.width() + 2 * kMargin, content.height() + arrowHeight + 40);
}

int arrowTipTopMargin(int arrowHeight)
{
    return arrowHeight + kMargin;
}

QString airTipImagePath(int direction)
{
    if (direction == 1)
        return QStringLiteral(":/PcMoni/images/PcMoni/right-tip.png");
    if (direction == 0)
        return QStringLiteral(":/PcMoni/images/PcMoni/left-tip.png");
    return QString();
}

QRect placeholderRect(const QSize &label, const QSize &image)
{
    // Both comparisons are strict; a 200 x 100 label places a 100 x 40 image at (50, 30).
    if (label.height() > image.height() && label.width() > image.width()) {
        const QPoint topLeft((label.width() - image.width()) / 2,
                             (label.height() - image.height()) / 2);
        return QRect(topLeft, image);
    }
    return QRect(QPoint(0, 0), label);
}

// A child larger than its parent gets negative coordinates.
QPoint centredIn(const QSize &parent, const QSize &child)
{
    return QPoint((parent.width() - child.width()) / 2, (parent.height() - child.height()) / 2);
}

} // namespace tipgeometry
