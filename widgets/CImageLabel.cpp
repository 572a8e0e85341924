/*
 * Paints a resource picture over the label, on white, in the rectangle that
 * tipgeometry::placeholderRect chooses.
 */
#include "CImageLabel.h"

#include "TipGeometry.h"

#include <QPainter>

CImageLabel::CImageLabel(QWidget *parent)
    : QLabel(parent)
    , m_image(QStringLiteral(":/window/images/window/hint.png"))
{
}

void CImageLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // Without a picture, what QLabel painted stays visible.
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Opaque white covers whatever QLabel has just drawn.
    painter.fillRect(rect(), QColor(255, 255, 255, 255));
    const QRect target = tipgeometry::placeholderRect(size(), m_image.size());
    // An unchanged size needs no smooth scaling on this repaint.
    if (target.size() == m_image.size()) {
        painter.drawImage(target.topLeft(), m_image);
    } else {
        painter.drawImage(target, m_image.scaled(target.size(), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation));
    }
}
