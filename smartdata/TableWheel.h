#pragma once

class QTableView;
class QWheelEvent;

namespace tablewheel {

// A wheel event that reached the page instead of its table moves the table by
// one row: down for a turn toward the user, up otherwise; near the end it
// snaps to the end.
void scroll(QTableView *table, const QWheelEvent *event);

} // namespace tablewheel
