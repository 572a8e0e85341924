/*
 * Shows a tip either as a bubble picture or as a plain label, fixed at construction. In image mode
 * setDirection leads to updateMask, which cuts the widget to the picture's shape, and paintEvent
 * then draws the same picture. The constructor sets no mask, and a change of size does not renew
 * it, so call setDirection or updateMask after either.
 */
#include "WidgetAirTipBase.h"

#include "TipGeometry.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// The bubble of a direction at the given size; null when there is none.
QPixmap bubble(int direction, const QSize &size)
{
    const QString path = tipgeometry::airTipImagePath(direction);
    if (path.isEmpty())
        return QPixmap();
    const QPixmap image(path);
    if (image.isNull())
        return QPixmap();
    // Stretched to the exact size, even out of proportion, so mask and picture cover the whole
    // tip.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

WidgetAirTipBase::WidgetAirTipBase(QWidget *parent, bool imageMode)
    : QDialog(parent)
    , m_imageMode(imageMode)
{
    // Exactly frameless: no window type, so the tip is drawn inside its parent.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!m_imageMode) {
        m_content = new QLabel(this);
        m_content->setTextFormat(Qt::PlainText);
        m_layout = new QHBoxLayout(this);
        m_layout->setSpacing(0);
        m_layout->setContentsMargins(15, 15, 15, 15);
        m_layout->addWidget(m_content);
    }
    setFixedSize(164, 108);
}

void WidgetAirTipBase::setDirection(int direction)
{
    m_direction = direction;
    if (m_imageMode)
        updateMask();
}

// Without a picture for the direction, the earlier mask and palette stay in force.
void WidgetAirTipBase::updateMask()
{
    const QPixmap scaled = bubble(m_direction, size());
    if (scaled.isNull())
        return;
    setMask(scaled.mask());
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(scaled));
    setPalette(palette);
    resize(scaled.size());
    setMask(scaled.mask());
}

void WidgetAirTipBase::paintEvent(QPaintEvent *)
{
    if (!m_imageMode)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::Antialiasing);
    // Scaled again at each paint, so the picture follows the current size.
    const QPixmap scaled = bubble(m_direction, size());
    if (!scaled.isNull())
        painter.drawPixmap(rect(), scaled, scaled.rect());
}
