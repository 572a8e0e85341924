#pragma once

#include <QtCharts/QChart>

// The online-history chart: reports the pointer's position, in the chart's
// own item coordinates, while it hovers. Hover events arrive only after
// setAcceptHoverEvents(true).
class MyChart : public QtCharts::QChart
{
    Q_OBJECT
public:
    explicit MyChart(QGraphicsItem *parent = nullptr);

signals:
    void hoverMove(QPointF pos);
    void hoverEnter(QPointF pos);
    void hoverLeave(QPointF pos);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};
