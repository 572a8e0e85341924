/*
 * Draws a white tip with an arrow and manages the one label inside it. The arrow's height goes
 * into the layout's top margin, the tip's fixed size and the painted outline, so these must agree.
 * Set the arrow first and the content size after it, because setArrowSize renews the margin but
 * leaves the tip's size alone.
 */
#include "WidgetArrowTipBase.h"

#include "TipGeometry.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

WidgetArrowTipBase::WidgetArrowTipBase(QWidget *parent)
    : QDialog(parent)
{
    initUi();
}

void WidgetArrowTipBase::initUi()
{
    // Exactly frameless: no window type, so the tip is drawn inside its parent.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("border-radius:15px"));

    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(0, 0);
    m_shadow->setColor(Qt::gray);
    m_shadow->setBlurRadius(15);
    // The widget takes ownership of the effect, which derives the shadow from what the tip paints.
    setGraphicsEffect(m_shadow);

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(15, tipgeometry::arrowTipTopMargin(m_arrowHeight), 15, 15);

    setFixedSize(tipgeometry::arrowTipInitialSize(m_arrowHeight));
}

void WidgetArrowTipBase::setArrowOffset(int x)
{
    m_arrowOffset = x;
}

void WidgetArrowTipBase::setArrowSize(int width, int height)
{
    m_arrowWidth = width;
    m_arrowHeight = height;
    m_layout->setContentsMargins(15, tipgeometry::arrowTipTopMargin(height), 15, 15);
}

void WidgetArrowTipBase::setContentSize(int width, int height)
{
    setFixedSize(tipgeometry::arrowTipSizeFor(QSize(width, height), m_arrowHeight));
}

// Taking item 0 until none is left empties the layout, as the rest move up each time. A layout
// item does not own its widget, so the two are dealt with separately.
void WidgetArrowTipBase::clearContent()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (widget == m_content) {
                // Made by resetContent, so ours: it stays our child until it
                // goes, and goes with us if no event loop runs before.
                widget->hide();
                widget->deleteLater();
                m_content = nullptr;
            } else {
                widget->setParent(nullptr);
            }
        }
        delete item;
    }
}

bool WidgetArrowTipBase::resetContent()
{
    // Must come first: it recognises the old label by m_content, which is overwritten below.
    clearContent();
    setFixedSize(tipgeometry::arrowTipResetSize(m_arrowHeight));
    m_content = new QLabel(this);
    m_content->setStyleSheet(QStringLiteral("background-color:rgb(255,255,255)"));
    m_layout->addWidget(m_content);
    return true;
}

void WidgetArrowTipBase::hideTip()
{
    hide();
    close();
}

void WidgetArrowTipBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // No outline is drawn; only the shadow sets the white shape off from its surroundings.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 255));
    painter.drawPath(tipgeometry::arrowTipPath(size(), m_arrowOffset, m_arrowWidth,
                                               m_arrowHeight));
}
