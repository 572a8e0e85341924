/*
 * Turns successive cursor positions into Enter, Move and Leave events. Each call is judged against
 * the hovered cell and the last position, which earlier calls left behind.
 */
#include "CellHoverTracker.h"

QVector<CellHoverTracker::Event> CellHoverTracker::moveTo(const QModelIndex &cell,
                                                          const QRect &cellRect,
                                                          const QPoint &pos)
{
    QVector<Event> events;
    if (!cell.isValid()) {
        // Clearing m_hovered makes Leave come once, however long the cursor stays off the cells.
        if (m_hovered.isValid()) {
            events.append({Event::Leave, m_hovered});
            m_lastPos = pos;
            m_hovered = QModelIndex();
        }
        return events;
    }
    const bool inside = cellRect.contains(pos);
    const bool cameFromOutside = m_lastPos == noPosition() || !cellRect.contains(m_lastPos);
    // Going from cell A to cell B returns Leave A, then Enter B; the next position inside B
    // returns Move B.
    if (cell != m_hovered && inside && cameFromOutside) {
        if (m_hovered.isValid())
            events.append({Event::Leave, m_hovered});
        events.append({Event::Enter, cell});
        m_hovered = cell;
    } else if (cell == m_hovered && inside && cellRect.contains(m_lastPos)) {
        events.append({Event::Move, cell});
    }
    // Stored only after the tests above, which need the previous position.
    m_lastPos = pos;
    return events;
}

QVector<CellHoverTracker::Event> CellHoverTracker::leave(const QModelIndex &cell,
                                                         const QPoint &pos)
{
    m_lastPos = pos;
    m_hovered = QModelIndex();
    return {{Event::Leave, cell}};
}
