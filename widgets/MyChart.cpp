/*
 * Turns hover events into signals carrying the event's position. Each signal is emitted before
 * QChart's own handler, so directly connected slots run first.
 */
#include "MyChart.h"

#include <QGraphicsSceneHoverEvent>

MyChart::MyChart(QGraphicsItem *parent)
    : QtCharts::QChart(parent)
{
}

void MyChart::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    emit hoverEnter(event->pos());
    QtCharts::QChart::hoverEnterEvent(event);
}

void MyChart::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    emit hoverMove(event->pos());
    QtCharts::QChart::hoverMoveEvent(event);
}

void MyChart::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    emit hoverLeave(event->pos());
    QtCharts::QChart::hoverLeaveEvent(event);
}
