#pragma once

#include <QRect>
#include <QVector>

namespace platform {

// The monitor a window belongs to, as the window manager of the original
// platform picks it for "the nearest monitor": the one that shares the largest
// area with the window; when none does, the one closest to it. Ties go to the
// earlier monitor. -1 only for an empty list.
int nearestMonitor(const QVector<QRect> &monitors, const QRect &window);

} // namespace platform
