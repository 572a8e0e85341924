#include "TableWheel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

namespace tablewheel {

void scroll(QTableView *table, const QWheelEvent *event)
{
    QScrollBar *bar = table->verticalScrollBar();
    const int step = table->verticalHeader()->defaultSectionSize();
    const int value = bar->value();
    int target = event->angleDelta().y() < 0 ? value + step : value - step;
    if (target > bar->maximum() - step / 2)
        target = bar->maximum();
    bar->setValue(target); // the bar keeps it at least at its minimum
}

} // namespace tablewheel
