#pragma once

#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QVector>

// Which cell of a grid the cursor is over, fed with the cursor's positions;
// BlAbstractTableView turns the events it returns into signals.
class CellHoverTracker
{
public:
    struct Event
    {
        enum Type { Enter, Leave, Move };
        Type type;
        QModelIndex index;
    };

    // The cursor moved to pos, over cell (invalid when over no cell), whose
    // rectangle is cellRect; rectangle tests include the edges.
    QVector<Event> moveTo(const QModelIndex &cell, const QRect &cellRect, const QPoint &pos);
    // The cursor left the grid; cell is the one at pos, normally invalid.
    QVector<Event> leave(const QModelIndex &cell, const QPoint &pos);

    QModelIndex hovered() const { return m_hovered; }
    QPoint lastPos() const { return m_lastPos; }

    static constexpr QPoint noPosition() { return QPoint(-99, -99); }

private:
    QPoint m_lastPos = noPosition();
    QModelIndex m_hovered;
};
