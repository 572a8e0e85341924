/*
 * Picks a monitor for a window in one pass that tracks both the largest shared area and the
 * smallest distance; the distance decides only when no area is shared.
 */
#include "MonitorChoice.h"

#include <limits>

namespace platform {

namespace {

// The gap between two half-open ranges [a0, a1) and [b0, b1); 0 when they meet.
qint64 gap(qint64 a0, qint64 a1, qint64 b0, qint64 b1)
{
    if (a1 <= b0)
        return b0 - a1;
    if (b1 <= a0)
        return a0 - b1;
    return 0;
}

} // namespace

int nearestMonitor(const QVector<QRect> &monitors, const QRect &window)
{
    int largest = -1;
    qint64 largestArea = 0;
    int closest = -1;
    qint64 closestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect &m = monitors[i];
        const QRect shared = m.intersected(window);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        // Strictly greater, so the earlier monitor keeps a tie and an area of 0 never counts.
        if (area > largestArea) {
            largestArea = area;
            largest = i;
        }
        // Widened before adding, as position plus width can exceed an int. A window over 0 to 100
        // and a monitor from 300 give a gap of 200.
        const qint64 dx = gap(window.x(), qint64(window.x()) + window.width(), m.x(), qint64(m.x()) + m.width());
        const qint64 dy = gap(window.y(), qint64(window.y()) + window.height(), m.y(), qint64(m.y()) + m.height());
        const qint64 distance = dx * dx + dy * dy;
        if (distance < closestDistance) {
            closestDistance = distance;
            closest = i;
        }
    }
    return largest >= 0 ? largest : closest;
}

} // namespace platform
