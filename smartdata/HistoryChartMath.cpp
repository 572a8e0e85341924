/*
 * Computes axis steps, day positions, the marked point and the tip's place for the history chart
 * from plain values, keeping no state. Positions are days counted from axisStart.
 */
#include "HistoryChartMath.h"

#include <QtMath>

#include <cmath>
#include <limits>

namespace historychart {

CountAxis countAxis(int maximum)
{
    const qint64 m = maximum == -1 ? 10 : qMax(maximum, 0);
    CountAxis axis;
    // The smallest step 1 + 10k with m / step at most 10, found without
    // counting up (a reply may carry a huge number).
    if (m > 10)
        axis.step = 1 + 10 * ((m / 11 + 9) / 10);
    // For 25 the step is 11, q is 2, the top 33 and the ticks 4 (0, 11, 22, 33). For 121 the step
    // is 21, as 11 would leave 11 steps.
    const qint64 q = m / axis.step;
    axis.max = axis.step * (q + 1);
    axis.ticks = int(q + 2);
    return axis;
}

QDate axisStart(const QDate &today)
{
    // On 31 January this is 1 January, so day 29 is the 30th, yesterday.
    return today.addDays(-kAxisDays);
}

QVector<QPair<int, QString>> dateLabels(const QDate &start)
{
    QVector<QPair<int, QString>> labels;
    for (int day : {0, 5, 10, 15, 20, 25, kAxisDays - 1})
        labels.append({day, start.addDays(day).toString(QStringLiteral("yy-MM-dd"))});
    return labels;
}

int dayPosition(const QDate &start, const QString &dateText)
{
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return 0;
    // Days before start come out negative.
    const qint64 days = start.daysTo(date);
    return int(qBound<qint64>(std::numeric_limits<int>::min(), days, std::numeric_limits<int>::max()));
}

namespace {

// Whole days between a point and x, truncated toward zero.
qreal wholeDays(const QPointF &point, qreal x)
{
    return std::trunc(std::fabs(point.x() - x));
}

} // namespace

int pointOnEnter(const QVector<QPointF> &points, qreal x)
{
    int found = -1;
    for (int i = 0; i < points.size(); ++i) {
        // No break: with points at 4 and 5 and x at 4.5, both are 0 whole days away and the later
        // one wins.
        if (wholeDays(points[i], x) <= 0)
            found = i;
    }
    return found;
}

int pointOnMove(const QVector<QPointF> &points, qreal x)
{
    int found = -1;
    qreal nearest = 99999;
    for (int i = 0; i < points.size(); ++i) {
        const qreal d = wholeDays(points[i], x);
        // The strict comparison keeps the first of equally near points, so here x at 4.5 gives the
        // point at 4.
        if (d < nearest) {
            nearest = d;
            found = i;
        }
    }
    return found;
}

int tipLeft(int cursorX, int tipWidth, qreal x)
{
    if (x < 4)
        return cursorX;
    if (x > kAxisDays - 4)
        return cursorX - tipWidth;
    return cursorX - tipWidth / 2;
}

int tipTop(int cursorY, int tipHeight)
{
    return int(cursorY - 1.5 * tipHeight);
}

} // namespace historychart
