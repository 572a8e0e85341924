#pragma once

#include <QRect>
#include <QVector>

namespace platform {

// The monitor nearest to a window: the one that shares the largest area with
// it; when none does (the window lies off every screen), the one closest to it.
// Ties go to the earlier monitor. -1 only for an empty list.
int nearestMonitor(const QVector<QRect> &monitors, const QRect &window);

} // namespace platform
